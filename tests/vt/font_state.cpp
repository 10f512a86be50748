// On the test machine: prints what a virtual console holds of the user's
// settings, as one line to compare before and after the program: the font's size
// and a hash of its glyphs, the console's Unicode map, and its switching mode.
#include "font_state.h"

int main(int argc, char** argv) { return print_font_state(argc > 1 ? argv[1] : "/dev/tty1"); }
