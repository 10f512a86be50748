// What the terminal description says, looked up before anything is sent to the terminal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/renderer.h"

namespace console {

struct TerminalStrings {
  std::string enter;  // the program's screen and keypad, at the start and after a stop
  std::string leave;  // the user's screen and keypad, normal colours and a visible cursor
  int height = 0, width = 0;  // the description's size, for a terminal that reports none
};

// Loads the description of `term` for the terminal on `fd` and checks that it can
// move the cursor. Prints nothing. On failure returns false, with nothing loaded,
// and sets `error` to one line. On success the description stays loaded until
// unload_terminal(). Its extended part (key names such as kLFT5) is not read.
bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error);

// What only the extended part of a description says (read apart, as the extended
// key names are: see read_key_context), as its strings stand there.
struct ExtendedCaps {
  bool direct_colour = false;  // the RGB flag, or setrgbf
  std::string cursor_style;    // Ss, DECSCUSR: takes the style
  std::string cursor_style_reset;  // Se, the terminal's own style
};

// The blinking underline of the PC's cursor where the terminal sets cursor styles:
// set with each showing of the cursor (cnorm may stop a cursor's blinking), and the
// terminal's own style given back with the rest of `strings.leave`.
void add_cursor_style(TerminalStrings& strings, TerminalCaps& caps, const ExtendedCaps& extended);

// What the environment says of colours, beside the description.
struct ColourEnvironment {
  bool truecolor = false;  // COLORTERM=truecolor or 24bit
  bool no_color = false;   // NO_COLOR set and not empty: no colours at all
  static ColourEnvironment from_environment();
};

void unload_terminal();

// What the renderer needs, from the description ncurses has loaded for the current
// terminal; `glyphs` are the bytes that show each CP866 byte there. A string that
// cannot be used safely is taken as absent.
// Colours in the VGA palette where the terminal can show them exactly (direct
// colour) or nearly (256 colours), else in its own palette of 16 or 8.
TerminalCaps load_caps(const std::array<std::string, 256>& glyphs, const ExtendedCaps& extended = {},
                       const ColourEnvironment& environment = {});

// A string of the loaded description as it is sent, its delays as pad bytes;
// empty when the terminal has none.
std::string ready_string(const char* name);

// The pieces below are pure, and tested on their own.

// How the terminal takes the delays its strings ask for ($<5>, $<2*>, $<100/>):
// as pad bytes at its baud rate, as tputs sends them, never by sleeping. Strings
// are padded once, when they are expanded, so what the renderer compares and
// builds is what it sends, and a string it throws away costs no time.
struct Padding {
  long baud = 0;        // 0: no pad bytes at all (no pad character, or no speed)
  char byte = '\0';     // the terminal's pad character
  bool normal = false;  // whether delays that are not mandatory (/) apply
};

// `s` with each delay replaced by the pad bytes it needs. A delay per line (*) is
// multiplied by the lines `affected`; `always` applies every delay (bell, flash).
std::string with_padding(std::string_view s, const Padding& padding, int affected = 1, bool always = false);

// A parameterized string (cup, setaf...) expanded with numbers `a` and `b` as tiparm
// expands it, but in arithmetic that cannot trap (tiparm divides INT_MIN by -1
// when a string asks it to). Null when the result is too long to be meant.
std::optional<std::string> expand_parameters(std::string_view format, int a, int b = 0);

// Whether a parameterized string takes numbers only: a %s or %l would make tiparm
// read a number as a pointer to text.
bool takes_only_numbers(std::string_view format);

// `text` fit to show in a message: control characters and every byte that is not
// printable ASCII as \xHH, and a backslash doubled.
std::string printable(std::string_view text);

}  // namespace console
