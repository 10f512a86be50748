#!/usr/bin/perl
# One tmux client in control mode for a whole test, asked through two fifos: a
# test reads the pane hundreds of times, and a tmux process started for each
# read cost more than the test's own work. Also answers how many bytes wait in a
# terminal, which would else be a perl of its own each time.
#   TMUX_CLIENT_FILES="REQUESTS REPLIES OUTPUT" tmux_client.pl SOCKET
# (the files named apart from the command line, which a test's look for what
# it left running must not find)
# A request is one line: "t COMMAND" (a tmux command line) or "q TTY". The reply
# is one line, "ok" or "error", with what the command printed in OUTPUT; "gone"
# once the server has ended, and the client ends with it.
# Only perl's own functions: a module such as IO::Handle took longer to load
# than the rest of the start.
use strict;
use warnings;

my $socket = $ARGV[0];
my ($requests, $replies, $output) = split(' ', $ENV{TMUX_CLIENT_FILES});
# A server gone under a command is a reply, not this client's end.
$SIG{PIPE} = 'IGNORE';
sub unbuffered { my $old = select($_[0]); $| = 1; select($old); }

pipe(my $from, my $client_out) or die "pipe: $!";
pipe(my $client_in, my $to) or die "pipe: $!";
my $tmux_pid = fork();
die "fork: $!" unless defined $tmux_pid;
if ($tmux_pid == 0) {
  close $from;
  close $to;
  open(STDIN, '<&', $client_in) or die "stdin: $!";
  open(STDOUT, '>&', $client_out) or die "stdout: $!";
  exec('tmux', '-L', $socket, '-f', '/dev/null', '-C', 'attach-session', '-t', 'e2e') or die "tmux: $!";
}
close $client_in;
close $client_out;
unbuffered($to);
# The client must be gone before the test ends its server: a server on its way
# out waits for its clients, and one whose parent is gone might never leave.
sub end_client {
  kill 'TERM', $tmux_pid;
  waitpid($tmux_pid, 0);
  exit 0;
}
$SIG{TERM} = \&end_client;
open(my $in, '<', $requests) or die "$requests: $!";
open(my $out, '>', $replies) or die "$replies: $!";
unbuffered($out);

my $gone = 0;

# The lines of the next command's block, and whether it ended well; nothing once
# the client has ended. Notifications come only between blocks; a block whose
# flags are 0 is not for a command sent here (the attach's own, which can come
# after the first of these).
sub block {
  for (;;) {
    my $line;
    while (defined($line = <$from>)) { last if $line =~ /^%begin /; }
    return () unless defined $line;
    my $ours = $line =~ /^%begin \S+ \S+ 1$/;
    my @lines;
    while (defined($line = <$from>)) {
      last if $line =~ /^%(end|error) /;
      push @lines, $line;
    }
    return () unless defined $line;
    next unless $ours;
    return (\@lines, $line =~ /^%end / ? 1 : 0);
  }
}

# The pane's output is not wanted here; then every block up to a marker's own.
print $to "refresh-client -f no-output\ndisplay-message -p tmux-client-ready\n";
for (;;) {
  my ($lines) = block();
  if (!$lines) { $gone = 1; last; }
  last if grep { $_ eq "tmux-client-ready\n" } @$lines;
}

sub answer {
  my ($status, $text) = @_;
  open(my $o, '>', $output) or die "$output: $!";
  print $o $text;
  close $o;
  print $out "$status\n";
}

while (defined(my $request = <$in>)) {
  chomp $request;
  if ($request =~ /^q (.*)$/) {
    my ($path, $i, $o, $tty) = ($1, pack('i', 0), pack('i', 0));
    if (open($tty, '<', $path) && ioctl($tty, 0x541B, $i) && ioctl($tty, 0x5411, $o)) {
      answer('ok', unpack('i', $i) . ' ' . unpack('i', $o));
    } else {
      answer('error', "$path: $!\n");
    }
  } elsif ($request =~ /^t (.*)$/) {
    if ($gone) { answer('gone', ''); next; }
    print $to "$1\n";
    my ($lines, $ok) = block();
    if (!$lines) { $gone = 1; answer('gone', ''); next; }
    answer($ok ? 'ok' : 'error', join('', @$lines));
  }
}
end_client();
