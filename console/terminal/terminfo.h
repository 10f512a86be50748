// What the terminal description says, looked up before anything is sent to the terminal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/terminal/capabilities.h"
#include "console/terminal/renderer.h"

namespace console {

// What the take-over sends (takeover.h pairs them), padded; empty where absent.
struct TerminalStrings {
  std::string enter_screen, leave_screen;  // smcup, rmcup
  std::string enter_keypad, leave_keypad;  // smkx, rmkx
  std::string normal_colours;              // sgr0
  std::string clear;                       // clear
  std::string show_cursor;                 // cnorm
  std::string cursor_style;                // the PC's cursor, where it is never hidden (see add_cursor_style)
  std::string own_cursor_style;            // the terminal's own
  int height = 0, width = 0;  // the description's size, for a terminal that reports none
};

// Loads the description of `term` for the terminal on `fd` and checks that it can
// move the cursor: as ncurses' setupterm, it refuses a generic (gn) or hard-copy (hc)
// terminal. Prints nothing. On failure returns false, with nothing loaded, and sets
// `error` to one line (errno kept where a file could not be read for want of files
// or memory). On success the description stays loaded until unload_terminal().
bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error);

// The loaded description's capabilities; null when none is loaded.
const Capabilities* loaded_capabilities();

// What only the extended part of a description says, as its strings stand there.
struct ExtendedCaps {
  bool direct_colour = false;  // the RGB flag, or setrgbf
  std::string cursor_style;    // Ss, DECSCUSR: takes the style
  std::string cursor_style_reset;  // Se, the terminal's own style
};

// The blinking underline of the PC's cursor where the terminal sets cursor styles:
// set with each showing of the cursor (cnorm may stop a cursor's blinking), and the
// terminal's own style given back with the rest of the take-over.
void add_cursor_style(TerminalStrings& strings, TerminalCaps& caps, const ExtendedCaps& extended);

// What the environment says of colours, beside the description.
struct ColourEnvironment {
  bool truecolor = false;  // COLORTERM=truecolor or 24bit
  bool no_color = false;   // NO_COLOR set and not empty: no colours at all
  static ColourEnvironment from_environment();
};

void unload_terminal();

// The capabilities beside the keys that only an extended part holds.
ExtendedCaps extended_caps(const Capabilities& description);

// What the renderer needs, from the loaded description; `glyphs` are the bytes that
// show each CP866 byte there. A string that cannot be used safely is taken as absent.
// Colours in the VGA palette where the terminal can show them exactly (direct
// colour) or nearly (256 colours), else in its own palette of 16 or 8.
TerminalCaps load_caps(const std::array<std::string, 256>& glyphs, const ExtendedCaps& extended = {},
                       const ColourEnvironment& environment = {});
// The same from any description, padded for a terminal at `baud`.
TerminalCaps load_caps(const Capabilities& description, long baud, const std::array<std::string, 256>& glyphs,
                       const ExtendedCaps& extended = {}, const ColourEnvironment& environment = {});

// The pieces below are pure, and tested on their own.

// `text` fit to show in a message: control characters and every byte that is not
// printable ASCII as \xHH, and a backslash doubled.
std::string printable(std::string_view text);

}  // namespace console
