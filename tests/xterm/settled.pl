# Waits until the program has drawn all it had to and taken every key typed:
# asleep in poll with nothing left in its tty (FIONREAD), at three looks in a
# row 0.05 s apart, since one alone may fall between a key's arrival and its
# read. A program that is not running (any more) has nothing to settle. One
# process for all the looks: a look made of several small processes each cost
# more than the look itself, and most of the time of a test under load.
# Usage: perl settled.pl WORK SECONDS [SOCKET PATTERN]
#   WORK: the folder with the program's pid, pid.stat (its start) and tty files
# Ends 0 once settled or gone, 1 when SECONDS pass without it.
# With kitty's remote control SOCKET and a PATTERN (a regular expression, of
# the extended kind the tests give): ends 0 only once kitty's text, read while
# the program is settled (or gone), matches it. A wait for a screen in kitty is
# then this one process rather than two or three a round.
use strict;
use warnings;
use Encode qw(decode);
use Fcntl qw(O_RDONLY O_NOCTTY O_NONBLOCK);
use FindBin;
use lib $FindBin::Bin;
use Time::HiRes qw(sleep time);

my ($work, $seconds, $socket, $pattern) = @ARGV;
my $deadline = time + $seconds;

sub slurp {
  open(my $f, "<", $_[0]) or return undef;
  local $/;
  my $text = <$f>;
  return $text;
}
# A process's start time, the 22nd field of its stat, counted after the name.
sub start_time {
  my ($stat) = @_;
  return undef unless defined $stat && $stat =~ /\)\s+(.*)/s;
  return (split ' ', $1)[19];
}

my $pid = slurp("$work/pid");
exit 0 unless defined $pid;
chomp $pid;
my $started = start_time(slurp("$work/pid.stat"));
my $tty_name = slurp("$work/tty") // die "no tty noted in $work\n";
chomp $tty_name;
sysopen(my $tty, $tty_name, O_RDONLY | O_NOCTTY | O_NONBLOCK) or die "$tty_name: $!\n";

# Another process may have taken the pid since: its start time tells them apart.
sub running {
  my $now = start_time(slurp("/proc/$pid/stat"));
  return defined $now && (!defined $started || $now eq $started);
}
sub idle {
  my $wchan = slurp("/proc/$pid/wchan") // "";
  return 0 unless $wchan =~ /poll/;
  my $queued = pack("i", 0);
  ioctl($tty, 0x541B, $queued) or die "FIONREAD on $tty_name: $!\n";
  return unpack("i", $queued) == 0;
}

# Whether kitty's text matches the pattern; what kitty said when it could not
# be asked is kept for the failure, and the next round asks again.
my ($wanted, $trouble);
if (defined $pattern) {
  require KittyText;
  $wanted = decode("UTF-8", $pattern);
}
sub shows {
  return 1 unless defined $wanted;
  my $text = eval { KittyText::kitty_text($socket) };
  $trouble = $@, return 0 unless defined $text;
  return $text =~ /$wanted/;
}

# Once settled, each look that finds the program still calm reads the text again.
my $calm = 0;
while (1) {
  my $gone = !running();
  $calm = !$gone && idle() ? $calm + 1 : 0;
  exit 0 if ($gone || $calm >= 3) && shows();
  if (time > $deadline) {
    print STDERR $trouble if defined $trouble;
    exit 1;
  }
  sleep 0.05;
}
