# The text of kitty's window, as `kitty @ get-text` prints it (KittyText.pm).
# Usage: perl kitty_text.pl SOCKET [ansi]
use strict;
use warnings;
use FindBin;
use lib $FindBin::Bin;
use KittyText qw(kitty_text);

my ($socket, $ansi) = @ARGV;
binmode STDOUT, ":encoding(UTF-8)";
print kitty_text($socket, $ansi), "\n";
