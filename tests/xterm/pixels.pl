# Samples a screenshot of a terminal window cell by cell.
# Usage: perl pixels.pl SHOT.ppm BORDER CELL_WIDTH CELL_HEIGHT < queries
# One query a line, one line of output each, cells numbered from 1:
#   cell C R            the colours of the cell's pixels
#   area C1 R1 C2 R2    the colours of all the pixels of those cells
#   rows C R Y0 Y1      the colours of the cell's pixel rows Y0 up to Y1 (from 0)
# as rrggbb:count words, the most common first.
use strict;
use warnings;

my ($file, $border, $cw, $ch) = @ARGV;
open(my $in, '<:raw', $file) or die "$file: $!";
my $data = do { local $/; <$in> };
# A binary PPM: "P6", width, height, maximum, each after blanks, then one blank.
$data =~ s/\AP6\s+(\d+)\s+(\d+)\s+(\d+)\s//s or die "$file: not a binary PPM";
my ($width, $height, $max) = ($1, $2, $3);
die "$file: not 8 bits a channel" unless $max == 255;

# The colours of the pixels from x0,y0 up to, not including, x1,y1.
sub colours {
  my ($x0, $y0, $x1, $y1) = @_;
  die "pixels $x0,$y0 to $x1,$y1 lie outside the ${width}x$height picture\n"
    if $x0 < 0 || $y0 < 0 || $x1 > $width || $y1 > $height || $x0 >= $x1 || $y0 >= $y1;
  my %count;
  for my $y ($y0 .. $y1 - 1) {
    my $row = substr($data, 3 * ($y * $width + $x0), 3 * ($x1 - $x0));
    $count{unpack('H6', $_)}++ for unpack('(a3)*', $row);
  }
  return join(' ', map { "$_:$count{$_}" } sort { $count{$b} <=> $count{$a} || $a cmp $b } keys %count);
}

# The top-left pixel of a cell.
sub corner { my ($c, $r) = @_; return ($border + ($c - 1) * $cw, $border + ($r - 1) * $ch) }

while (my $line = <STDIN>) {
  my ($what, @n) = split(' ', $line);
  if ($what eq 'cell' && @n == 2) {
    my ($x, $y) = corner(@n);
    print colours($x, $y, $x + $cw, $y + $ch), "\n";
  } elsif ($what eq 'area' && @n == 4) {
    my ($x0, $y0) = corner(@n[0, 1]);
    my ($x1, $y1) = corner($n[2] + 1, $n[3] + 1);
    print colours($x0, $y0, $x1, $y1), "\n";
  } elsif ($what eq 'rows' && @n == 4) {
    my ($x, $y) = corner(@n[0, 1]);
    print colours($x, $y + $n[2], $x + $cw, $y + $n[3]), "\n";
  } else {
    die "unknown query: $line";
  }
}
