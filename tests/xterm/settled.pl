# Waits until the program has drawn all it had to and taken every key typed:
# asleep in poll with nothing left in its tty (FIONREAD), at three looks in a
# row 0.05 s apart, since one alone may fall between a key's arrival and its
# read. A program that is not running (any more) has nothing to settle. One
# process for all the looks: a look made of several small processes each cost
# more than the look itself, and most of the time of a test under load. It is
# started for every wait, so it loads no module it can do without: those it
# left out took 25 ms of each start, most of a wait.
# Usage: perl settled.pl WORK SECONDS [PATTERN HOW...]
#   WORK: the folder with the program's pid, pid.stat (its start) and tty files
# Ends 0 once settled or gone, 1 when SECONDS pass without it.
# With a PATTERN (a regular expression, of the extended kind the tests give):
# ends 0 only once the screen's text, read while the program is settled (or
# gone), matches it. HOW the text is read:
#   kitty SOCKET         kitty's remote control (KittyText.pm)
#   print TTY LOG        xterm's print screen asked on TTY, added to WORK/prints
#                        and ended by a form feed (lib.sh's print_screen);
#                        LOG: xterm's log of what it was sent (xterm -l -lf)
#   run FILE PROGRAM...  what the program prints from FILE
# The text from LOG or FILE can change only as that file grows: it is read
# again only once the file has grown since, so the looks can be close (0.01 s)
# without a print or a process each time.
# A wait for a screen is then this one process rather than two or three a round.
use strict;
use Fcntl qw(O_RDONLY O_WRONLY O_NOCTTY O_NONBLOCK);

my ($work, $seconds, $pattern, $how, @from) = @ARGV;
# Whole seconds are close enough for a bound of several.
my $deadline = time + $seconds;
sub nap { select(undef, undef, undef, $_[0]); }
# Text as characters, where it is UTF-8.
sub decoded { my ($text) = @_; utf8::decode($text); return $text; }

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

# No program yet has nothing to settle either.
my $pid = slurp("$work/pid");
exit 0 unless defined $pid || defined $pattern;
chomp $pid if defined $pid;
my $started = start_time(slurp("$work/pid.stat"));
my $tty_name = slurp("$work/tty") // die "no tty noted in $work\n";
chomp $tty_name;
sysopen(my $tty, $tty_name, O_RDONLY | O_NOCTTY | O_NONBLOCK) or die "$tty_name: $!\n";

# Another process may have taken the pid since: its start time tells them apart.
sub running {
  return 0 unless defined $pid;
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

# The file the text is made from, and its size when the text was last read;
# undefined where the text is read every time.
my ($watch, $watched);
sub grown {
  return 1 unless defined $watch && defined $watched;
  my $size = -s $watch;
  return !defined $size || $size != $watched;
}

# The screen's text as HOW reads it, decoded; dies when it cannot be read.
my $prints = 0;
# The print added to WORK/prints after its first $_[0] bytes, once whole.
sub print_after {
  my ($offset) = @_;
  open(my $f, "<", "$work/prints") or return undef;
  seek($f, $offset, 0) or return undef;
  local $/;
  my $added = <$f> // "";
  return $added =~ /\A([^\f]*)\f/ ? $1 : undef;
}
sub printed {
  my ($tty) = @_;
  my $ask = "\e[i";
  my $offset = -s "$work/prints" // 0;
  my $logged = -s $watch;
  sysopen(my $out, $tty, O_WRONLY | O_NOCTTY) or die "$tty: $!\n";
  syswrite($out, $ask) or die "$tty: $!\n";
  close $out;
  # A wait the deadline cuts after other prints came is no fault of the printing.
  my $print;
  until (defined($print = print_after($offset))) {
    if (time > $deadline) {
      die "xterm printed no screen\n" unless $prints;
      return undef;
    }
    nap(0.01);
  }
  $prints++;
  # The print shows at least all that came before the question, which the log
  # then holds with the question: more than that is looked at again.
  my $after = -s $watch;
  $watched = defined $logged && defined $after ? ($after < $logged + length $ask ? $after : $logged + length $ask)
                                               : undef;
  my $text = decoded($print);
  # 256-colour and RGB colours come with colons (38:5:16).
  $text =~ s/\e\[[0-9;:]*m//g;
  $text =~ s/\e#5//g;
  $text =~ s/\r$//mg;
  return $text;
}
sub run_text {
  $watched = -s $watch;
  open(my $p, "-|", @_) or die "$_[0]: $!\n";
  local $/;
  my $text = <$p>;
  close $p or die "$_[0] failed\n";
  return decoded($text // "");
}
sub text {
  return KittyText::kitty_text($from[0]) if $how eq "kitty";
  return printed($from[0]) if $how eq "print";
  return run_text(@from[1 .. $#from]) if $how eq "run";
  die "no way to read the screen: $how\n";
}

# Whether the text matches the pattern; why it could not be read is kept for
# the failure, and the next round reads again.
my ($wanted, $trouble);
if (defined $pattern) {
  require(($0 =~ m{^/} ? "" : "./") . ($0 =~ s{[^/]*$}{KittyText.pm}r)) if $how eq "kitty";
  $wanted = decoded($pattern);
  $watch = $how eq "print" ? $from[1] : $how eq "run" ? $from[0] : undef;
}
sub shows {
  return 1 unless defined $wanted;
  return 0 unless grown();
  my $text = eval { text() };
  unless (defined $text) {
    $trouble = $@ if $@;
    return 0;
  }
  return $text =~ /$wanted/;
}

# With a pattern, the text itself tells that what was typed has been taken: it
# is read at every calm look. xterm's print screen too, though it is asked on
# the terminal: the program writes each picture whole, in one write, which a
# print asked on the same tty cannot fall inside; one asked while a key's
# answer is drawn shows the picture before or after it, and a picture that
# matches had been drawn. Each read is a process or a request: 0.05 s apart,
# but where a file tells when the text can have changed.
my $looks = defined $pattern ? 1 : 3;
my $spacing = defined $watch ? 0.01 : 0.05;
my $calm = 0;
while (1) {
  my $gone = !running();
  $calm = !$gone && idle() ? $calm + 1 : 0;
  exit 0 if ($gone || $calm >= $looks) && shows();
  if (time > $deadline) {
    print STDERR $trouble if defined $trouble;
    exit 1;
  }
  nap($spacing);
}
