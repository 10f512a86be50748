# The text of kitty's window, as `kitty @ get-text` gives it, asked over kitty's
# remote control socket: the same words, without starting kitty's own client
# (most of a second each time).
package KittyText;
use strict;
use warnings;
use IO::Socket::UNIX;
use JSON::PP;
use Exporter 'import';
our @EXPORT_OK = qw(kitty_text);

# The window's text, decoded; with $ansi, its colours as escape sequences too.
# Dies when kitty cannot be asked or answers with an error.
sub kitty_text {
  my ($socket, $ansi) = @_;
  my $kitty = IO::Socket::UNIX->new(Peer => $socket) or die "kitty's socket $socket: $!\n";
  # kitty turns away only a client newer than itself, so the client names the
  # release that brought the keyboard protocol these tests are about, 0.20.0:
  # asking the kitty at hand its version took most of a second each time.
  my $command = {cmd => "get-text", version => [0, 20, 0],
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
  return $answer->{data};
}

1;
