# The text of kitty's window, as `kitty @ get-text` prints it (KittyText.pm).
# Usage: perl kitty_text.pl SOCKET [ansi]
use strict;
require(($0 =~ m{^/} ? "" : "./") . ($0 =~ s{[^/]*$}{KittyText.pm}r));

my ($socket, $ansi) = @ARGV;
binmode STDOUT, ":utf8";
print KittyText::kitty_text($socket, $ansi), "\n";
