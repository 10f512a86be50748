# Samples a screenshot of a terminal window cell by cell.
# Usage: perl pixels.pl SHOT.ppm BORDER CELL_WIDTH CELL_HEIGHT < queries
# One query a line, one line of output each, cells numbered from 1:
#   cell C R            the colours of the cell's pixels
#   area C1 R1 C2 R2    the colours of all the pixels of those cells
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

sub colours {
  my ($c1, $r1, $c2, $r2) = @_;
  my %count;
  my ($x0, $y0) = ($border + ($c1 - 1) * $cw, $border + ($r1 - 1) * $ch);
  my ($x1, $y1) = ($border + $c2 * $cw, $border + $r2 * $ch);
  die "cells $c1,$r1 to $c2,$r2 lie outside the ${width}x$height picture\n"
    if $c1 < 1 || $r1 < 1 || $x1 > $width || $y1 > $height || $x0 >= $x1 || $y0 >= $y1;
  for my $y ($y0 .. $y1 - 1) {
    my $row = substr($data, 3 * ($y * $width + $x0), 3 * ($x1 - $x0));
    $count{unpack('H6', $_)}++ for unpack('(a3)*', $row);
  }
  return join(' ', map { "$_:$count{$_}" } sort { $count{$b} <=> $count{$a} || $a cmp $b } keys %count);
}

while (my $line = <STDIN>) {
  my ($what, @n) = split(' ', $line);
  if ($what eq 'cell' && @n == 2) {
    print colours(@n, @n), "\n";
  } elsif ($what eq 'area' && @n == 4) {
    print colours(@n), "\n";
  } else {
    die "unknown query: $line";
  }
}
