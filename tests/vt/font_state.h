// On the test machine: what a virtual console holds of the user's settings, as
// one line to compare before and after the program: the font's size and a hash
// of its glyphs, the console's Unicode map, and its switching mode.
#pragma once

// Prints the line for the console `path` on stdout: 0, or 1 once the failing
// call is named on stderr.
int print_font_state(const char* path);
