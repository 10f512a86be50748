#!/usr/bin/perl
# Draws a captured terminal screen as an SVG picture in the colours of a VGA
# text screen. Reads what `tmux capture-pane -p -e -N` prints (UTF-8 text with
# SGR colour escapes, one line a row) and writes the SVG to standard output.
#   screen-to-svg.pl [TITLE] < capture > picture.svg
# Blocks and shades are drawn as shapes, so they tile as on the screen whatever
# font shows the rest.
use strict;
use warnings;

binmode STDIN, ':utf8';
binmode STDOUT, ':utf8';

my $title = shift // 'screen';
my ($cell_w, $cell_h, $font_size, $baseline) = (10, 20, 16, 15);

# ANSI colour numbers 0 to 15 as a VGA card shows them.
my @vga = qw(000000 aa0000 00aa00 aa5500 0000aa aa00aa 00aaaa aaaaaa
             555555 ff5555 55ff55 ffff55 5555ff ff55ff 55ffff ffffff);
my @palette = map { "#$_" } @vga;

sub colour_of { $palette[$_[0]] }

# The colour of one of the 256 above 15, or given as RGB, is the one of the
# sixteen nearest to it: the program sends the VGA colours so where it can.
sub nearest {
  my ($r, $g, $b) = @_;
  my ($best, $least);
  for my $i (0 .. 15) {
    my ($vr, $vg, $vb) = map { hex } unpack '(A2)3', $vga[$i];
    my $d = ($r - $vr)**2 + ($g - $vg)**2 + ($b - $vb)**2;
    ($best, $least) = ($i, $d) if !defined $least || $d < $least;
  }
  return $best;
}

sub of_256 {
  my ($n) = @_;
  return $n if $n < 16;
  if ($n < 232) {
    my @level = (0, 0x5f, 0x87, 0xaf, 0xd7, 0xff);
    $n -= 16;
    return nearest($level[int($n / 36)], $level[int($n / 6) % 6], $level[$n % 6]);
  }
  my $gray = 8 + 10 * ($n - 232);
  return nearest($gray, $gray, $gray);
}

# "38;5;n" or "38;2;r;g;b" (of 48 too), taken off the front of @_'s list.
sub extended_colour {
  my ($p) = @_;
  my $kind = shift(@$p) // 0;
  return of_256(shift(@$p) // 0) if $kind == 5;
  return nearest(map { shift(@$p) // 0 } 1 .. 3) if $kind == 2;
  die "screen-to-svg: an unknown colour\n";
}

# Each row: a list of cells [character, foreground, background, bold]. The
# terminal's own default colours are taken as light gray on black.
my ($fg, $bg, $bold) = (7, 0, 0);
my @rows;
while (my $line = <STDIN>) {
  chomp $line;
  my @cells;
  for my $piece (split /(\e\[[0-9;:]*m)/, $line) {
    if ($piece =~ /^\e\[([0-9;:]*)m$/) {
      my @p = split /[;:]/, ($1 eq '' ? '0' : $1);
      while (@p) {
        my $c = shift(@p) || 0;
        if ($c == 0) { ($fg, $bg, $bold) = (7, 0, 0) }
        elsif ($c == 1) { $bold = 1 }
        elsif ($c == 22) { $bold = 0 }
        elsif ($c >= 30 && $c <= 37) { $fg = $c - 30 }
        elsif ($c >= 90 && $c <= 97) { $fg = $c - 90 + 8 }
        elsif ($c == 39) { $fg = 7 }
        elsif ($c >= 40 && $c <= 47) { $bg = $c - 40 }
        elsif ($c >= 100 && $c <= 107) { $bg = $c - 100 + 8 }
        elsif ($c == 49) { $bg = 0 }
        elsif ($c == 38) { $fg = extended_colour(\@p) }
        elsif ($c == 48) { $bg = extended_colour(\@p) }
      }
      next;
    }
    push @cells, map { [$_, $fg, $bg, $bold] } split //, $piece;
  }
  push @rows, \@cells;
}

my $columns = 0;
for (@rows) { $columns = @$_ if @$_ > $columns }
my ($width, $height) = ($columns * $cell_w, @rows * $cell_h);

sub xml { my ($s) = @_; $s =~ s/&/&amp;/g; $s =~ s/</&lt;/g; $s =~ s/>/&gt;/g; $s =~ s/"/&quot;/g; $s }

# Runs of neighbouring cells for which $key gives the same defined value.
sub runs {
  my ($cells, $key) = @_;
  my @out;
  for my $x (0 .. $#$cells) {
    my $k = $key->($cells->[$x]);
    if (defined $k && @out && $out[-1][2] eq $k && $out[-1][0] + $out[-1][1] == $x) {
      $out[-1][1]++;
    } elsif (defined $k) {
      push @out, [$x, 1, $k];
    }
  }
  return @out;
}

# The light shade covers a quarter of its cell with the foreground, in dots.
my %shade = ("\x{2591}" => 'light');
my %pattern_cells = (light => [[0, 0], [2, 1]]);
my (%patterns, @body);

for my $y (0 .. $#rows) {
  my $cells = $rows[$y];
  my $top = $y * $cell_h;
  for my $run (runs($cells, sub { colour_of($_[0][2]) })) {
    my ($x, $n, $colour) = @$run;
    push @body, sprintf '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>',
      $x * $cell_w, $top, $n * $cell_w, $cell_h, $colour;
  }
  for my $run (runs($cells, sub { $_[0][0] eq "\x{2588}" ? colour_of($_[0][1]) : undef })) {
    my ($x, $n, $colour) = @$run;
    push @body, sprintf '<rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>',
      $x * $cell_w, $top, $n * $cell_w, $cell_h, $colour;
  }
  for my $run (runs($cells, sub { $shade{$_[0][0]} ? "$shade{$_[0][0]} " . colour_of($_[0][1]) : undef })) {
    my ($x, $n, $key) = @$run;
    my ($kind, $colour) = split / /, $key;
    (my $id = "$kind-$colour") =~ s/#//;
    $patterns{$id} //= join '', qq(<pattern id="$id" width="4" height="2" patternUnits="userSpaceOnUse">),
      (map { qq(<rect x="$_->[0]" y="$_->[1]" width="1" height="1" fill="$colour"/>) } @{$pattern_cells{$kind}}),
      '</pattern>';
    push @body, sprintf '<rect x="%d" y="%d" width="%d" height="%d" fill="url(#%s)"/>',
      $x * $cell_w, $top, $n * $cell_w, $cell_h, $id;
  }
  for my $run (runs($cells, sub { $_[0][0] eq "\x{2500}" ? colour_of($_[0][1]) : undef })) {
    my ($x, $n, $colour) = @$run;
    push @body, sprintf '<rect x="%d" y="%d" width="%d" height="2" fill="%s"/>',
      $x * $cell_w, $top + $cell_h / 2 - 1, $n * $cell_w, $colour;
  }
  # The rest as text, a run of one colour at a time, stretched to its cells.
  my $textual = sub {
    my ($ch, $f, undef, $b) = @{$_[0]};
    return undef if $ch =~ /^\s$/ || $ch eq "\x{2588}" || $ch eq "\x{2500}" || $shade{$ch};
    return colour_of($f) . ($b ? ' bold' : '');
  };
  for my $run (runs($cells, $textual)) {
    my ($x, $n, $style) = @$run;
    my ($colour, $weight) = split / /, $style;
    my $text = join '', map { $_->[0] } @$cells[$x .. $x + $n - 1];
    push @body, sprintf '<text x="%d" y="%d" textLength="%d" lengthAdjust="spacingAndGlyphs" fill="%s"%s>%s</text>',
      $x * $cell_w, $top + $baseline, $n * $cell_w, $colour,
      ($weight ? ' font-weight="bold"' : ''), xml($text);
  }
}

print qq(<svg xmlns="http://www.w3.org/2000/svg" width="$width" height="$height" viewBox="0 0 $width $height"),
  qq( font-family="DejaVu Sans Mono, Liberation Mono, Menlo, Consolas, monospace" font-size="$font_size">\n);
print '<title>', xml($title), "</title>\n";
print "<defs>\n", (map { "$patterns{$_}\n" } sort keys %patterns), "</defs>\n" if %patterns;
print qq(<rect width="$width" height="$height" fill="$palette[0]"/>\n);
print "$_\n" for @body;
print "</svg>\n";
