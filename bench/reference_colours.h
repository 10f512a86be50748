// The colours the reference draws on a terminal of 256 colours: those the program
// sends there, the VGA colours as the nearest entries of 16-255. Plain numbers, so
// that the reference stays a C program of ncursesw alone; a test holds them to the
// program's own choice.
#pragma once

// By curses colour number (COLOR_BLACK to COLOR_WHITE, the ANSI order).
inline constexpr short kReference256[8] = {16, 124, 34, 130, 19, 127, 37, 248};
