# The text of kitty's window, as `kitty @ get-text` gives it, asked over kitty's
# remote control socket: the same words, without starting kitty's own client
# (most of a second each time). Loaded for every wait on kitty's screen, so it
# takes the quickest of the JSON modules at hand (the XS one lintian brings, else
# perl's own) and the socket functions perl has built in: IO::Socket and
# JSON::PP took 35 ms to load, most of a wait.
package KittyText;
use strict;
use Socket qw(PF_UNIX SOCK_STREAM pack_sockaddr_un);
use Exporter 'import';
our @EXPORT_OK = qw(kitty_text);

my $json = (eval { require Cpanel::JSON::XS; Cpanel::JSON::XS->new } // do { require JSON::PP; JSON::PP->new })->utf8;

# The window's text, decoded; with $ansi, its colours as escape sequences too.
# Dies when kitty cannot be asked or answers with an error.
sub kitty_text {
  my ($socket, $ansi) = @_;
  socket(my $kitty, PF_UNIX, SOCK_STREAM, 0) or die "a socket: $!\n";
  connect($kitty, pack_sockaddr_un($socket)) or die "kitty's socket $socket: $!\n";
  # kitty turns away only a client newer than itself, so the client names the
  # release that brought the keyboard protocol these tests are about, 0.20.0:
  # asking the kitty at hand its version took most of a second each time.
  my $command = {cmd => "get-text", version => [0, 20, 0],
                 payload => {ansi => $ansi ? $json->true : $json->false}};
  my $request = "\eP\@kitty-cmd" . $json->encode($command) . "\e\\";
  syswrite($kitty, $request) == length $request or die "kitty's socket: $!\n";
  my $reply = "";
  while ($reply !~ /\e\\\z/) {
    my $got = sysread($kitty, my $chunk, 65536);
    die "kitty's socket: " . (defined $got ? "closed" : $!) . "\n" unless $got;
    $reply .= $chunk;
  }
  $reply =~ s/^\eP\@kitty-cmd//;
  $reply =~ s/\e\\\z//;
  my $answer = $json->decode($reply);
  die "kitty: $answer->{error}\n" unless $answer->{ok};
  return $answer->{data};
}

1;
