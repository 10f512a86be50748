# The text of kitty's window, as `kitty @ get-text` prints it, from kitty's remote
# control socket: the same words, without starting kitty's own client (most of a
# second each time).
# Usage: perl kitty_text.pl SOCKET VERSION [ansi]   (VERSION as kitty names it: 0.26.5)
use strict;
use warnings;
use IO::Socket::UNIX;
use JSON::PP;

my ($socket, $version, $ansi) = @ARGV;
my $kitty = IO::Socket::UNIX->new(Peer => $socket) or die "kitty's socket $socket: $!\n";
my $command = {cmd => "get-text", version => [map { $_ + 0 } split /\./, $version],
               payload => {ansi => $ansi ? JSON::PP::true : JSON::PP::false}};
print $kitty "\eP\@kitty-cmd" . encode_json($command) . "\e\\";
my $reply = "";
while ($reply !~ /\e\\\z/) {
  my $got = sysread($kitty, my $chunk, 65536);
  die "kitty's socket: " . (defined $got ? "closed" : $!) . "\n" unless $got;
  $reply .= $chunk;
}
$reply =~ s/^\eP\@kitty-cmd//;
$reply =~ s/\e\\\z//;
my $answer = decode_json($reply);
die "kitty: $answer->{error}\n" unless $answer->{ok};
binmode STDOUT, ":encoding(UTF-8)";
print $answer->{data}, "\n";
