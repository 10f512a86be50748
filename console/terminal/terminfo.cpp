#include "console/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/terminal/colours.h"
#include "console/terminal/padding.h"
#include "console/terminal/parameters.h"

namespace console {

namespace {

// ncurses finds a description by a file of the terminal's name, so a longer name
// is no terminal's; setupterm would report it as a missing database.
constexpr std::size_t kLongestName = 255;
// Of a TERM too long to be one, a message shows only the start.
constexpr std::size_t kNameShown = 64;
const char* raw_capability(const char* name) { return string_capability(name); }

std::string capability(const char* name) {
  const char* s = raw_capability(name);
  return s ? s : "";
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

int number(const char* name) { return tigetnum(const_cast<char*>(name)); }

// The rules tputs pads by: mandatory delays always; the others only where the
// terminal has no flow control and runs at least at its padding speed; none where
// it takes no pad character (tputs would sleep there instead, which we never do).
Padding padding_of_terminal() {
  Padding padding;
  if (flag("npc")) return padding;
  const int baud = baudrate();
  padding.baud = baud > 0 ? baud : 0;
  const char* pad = raw_capability("pad");
  padding.byte = pad != nullptr ? pad[0] : '\0';
  const int pb = number("pb");
  padding.normal = !flag("xon") && pb != 0 && baud >= pb && std::getenv("NCURSES_NO_PADDING") == nullptr;
  return padding;
}

enum class Format { Absent, Usable, TakesText, TooLong };

// Whether a parameterized string of the description can be used, tried on the
// widest numbers the program gives it.
Format check_format(const std::string& format) {
  if (format.empty()) return Format::Absent;
  if (takes_text(format)) return Format::TakesText;
  for (int n : {0, 1, 255, kRows - 1, kColumns})
    if (!expand_parameters(format, n, n)) return Format::TooLong;
  return Format::Usable;
}

// A parameterized string that can be used, or empty as if the terminal had none.
std::string usable_format(const char* name) {
  std::string format = capability(name);
  return check_format(format) == Format::Usable ? format : std::string();
}

std::string expanded(const std::string& format, const Padding& padding, int a, int b = 0) {
  if (format.empty()) return {};
  const std::optional<std::string> s = expand_parameters(format, a, b);
  return s ? with_padding(*s, padding) : std::string();
}

// ncurses' own choices of what a delay applies to: the bell and flash always, a
// clear for every line it clears.
std::string ready(const char* name, const Padding& padding) {
  const std::string_view n = name;
  const char* s = raw_capability(name);
  if (s == nullptr) return {};
  return with_padding(s, padding, n == "clear" ? kRows : 1, n == "bel" || n == "flash");
}

std::string shown_name(const std::string& term) {
  if (term.size() <= kNameShown) return printable(term);
  return printable(std::string_view(term).substr(0, kNameShown)) + "...";
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out += ch;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

const char* string_capability(const char* name, bool* standard) {
  // tigetstr is declared taking a plain char* in older headers.
  const char* s = tigetstr(const_cast<char*>(name));
  const bool unknown = s == reinterpret_cast<const char*>(-1);
  if (standard) *standard = !unknown;
  return unknown ? nullptr : s;
}

void unload_terminal() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error) {
  const std::string needed = "needs a terminal that can move the cursor (such as xterm-256color)";
  if (term.empty()) {
    error = "TERM is not set; " + needed;
    return false;
  }
  const std::string name = shown_name(term);
  const std::string unknown = "unknown terminal type TERM=" + name + "; " + needed;
  if (term.size() > kLongestName) {
    error = unknown;
    return false;
  }
  // ncurses 6.4 reads a damaged extended part of a description past its end, and
  // frees it twice. The extended key names are read apart (read_key_context).
  use_extended_names(FALSE);
  int status = 0;
  // With a status to fill in, setupterm reports instead of printing.
  if (setupterm(term.c_str(), fd, &status) != OK) {
    // It refuses a generic or printing terminal, but keeps it loaded.
    unload_terminal();
    error = status == -1  ? "no terminal descriptions found (terminfo); " + needed
            : status == 1 ? "TERM=" + name + " is a generic or printing terminal; " + needed
                          : unknown;
    return false;
  }
  const Format cup = check_format(capability("cup"));
  if (cup != Format::Usable) {
    unload_terminal();
    switch (cup) {
      case Format::Usable: break;
      case Format::Absent: error = "TERM=" + name + " cannot move the cursor; " + needed; break;
      case Format::TakesText:
        error = "TERM=" + name + ": its cursor movement (cup) takes text where numbers belong; " + needed;
        break;
      case Format::TooLong:
        error = "TERM=" + name + ": its cursor movement (cup) expands to thousands of bytes; " + needed;
        break;
    }
    return false;
  }
  const Padding padding = padding_of_terminal();
  strings.enter_screen = ready("smcup", padding);
  strings.leave_screen = ready("rmcup", padding);
  strings.enter_keypad = ready("smkx", padding);
  strings.leave_keypad = ready("rmkx", padding);
  strings.normal_colours = ready("sgr0", padding);
  strings.clear = ready("clear", padding);
  strings.show_cursor = ready("cnorm", padding);
  strings.height = number("lines");
  strings.width = number("cols");
  return true;
}

void add_cursor_style(TerminalStrings& strings, TerminalCaps& caps, const ExtendedCaps& extended) {
  // DECSCUSR's styles: 3 is a blinking underline, 0 the terminal's own.
  constexpr int kBlinkingUnderline = 3, kOwn = 0;
  if (check_format(extended.cursor_style) != Format::Usable) return;
  const Padding padding = padding_of_terminal();
  const std::string style = expanded(extended.cursor_style, padding, kBlinkingUnderline);
  const std::string own = !extended.cursor_style_reset.empty() ? with_padding(extended.cursor_style_reset, padding)
                                                                : expanded(extended.cursor_style, padding, kOwn);
  if (style.empty() || own.empty()) return;
  if (caps.show_cursor.empty()) {
    strings.cursor_style = style;  // a cursor that is always shown
  } else {
    caps.show_cursor += style;
  }
  strings.own_cursor_style = own;
}

ColourEnvironment ColourEnvironment::from_environment() {
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string_view(v ? v : "");
  };
  return {.truecolor = value("COLORTERM") == "truecolor" || value("COLORTERM") == "24bit",
          .no_color = !value("NO_COLOR").empty()};
}

TerminalCaps load_caps(const std::array<std::string, 256>& glyphs, const ExtendedCaps& extended,
                       const ColourEnvironment& environment) {
  TerminalCaps caps;
  caps.glyphs = glyphs;
  const Padding padding = padding_of_terminal();
  const int colours = number("colors");
  const std::string setaf = usable_format("setaf"), setab = usable_format("setab");
  const std::string setf = usable_format("setf"), setb = usable_format("setb");
  // setaf counts colours the ANSI way; the older setf the PC way. One that cannot be
  // used counts as missing, so a broken setaf costs the colours, not the program.
  const bool ansi = !setaf.empty() && !setab.empty();
  const bool pc = !ansi && !setf.empty() && !setb.empty();
  // Direct colour as the standard's SGR, sent by the program itself: xterm-direct's
  // setaf takes the colours below 8 for palette entries.
  const bool direct = ansi && (extended.direct_colour || (environment.truecolor && colours >= 256));
  if (environment.no_color) {
    caps.colours = TerminalCaps::Colours::None;
  } else if (colours >= 8 && direct) {
    caps.colours = TerminalCaps::Colours::Sixteen;
    const ColourStrings vga = vga_direct_colours();
    caps.foreground = vga.foreground;
    caps.background = vga.background;
  } else if (colours >= 256 && ansi) {
    caps.colours = TerminalCaps::Colours::Sixteen;
    for (int i = 0; i < 16; ++i) caps.foreground[i] = expanded(setaf, padding, nearest_256(i));
    for (int i = 0; i < 8; ++i) caps.background[i] = expanded(setab, padding, nearest_256(i));
  } else if (colours >= 8 && (ansi || pc)) {
    caps.colours = colours >= 16 ? TerminalCaps::Colours::Sixteen : TerminalCaps::Colours::Eight;
    caps.palette = ansi;
    const int reach = colours >= 16 ? 16 : 8;
    for (int i = 0; i < reach; ++i)
      caps.foreground[i] = ansi ? expanded(setaf, padding, ansi_colour(i)) : expanded(setf, padding, i);
    for (int i = 0; i < 8; ++i)
      caps.background[i] = ansi ? expanded(setab, padding, ansi_colour(i)) : expanded(setb, padding, i);
  } else {
    caps.colours = TerminalCaps::Colours::None;
  }
  const auto ready_here = [&](const char* name) { return ready(name, padding); };
  caps.reset = ready_here("sgr0");
  caps.bold = ready_here("bold");
  caps.blink = ready_here("blink");
  caps.reverse = ready_here("rev");
  caps.hide_cursor = ready_here("civis");
  caps.show_cursor = ready_here("cnorm");
  caps.erase_all = ready_here("clear");
  caps.clear_to_line_end = ready_here("el");
  caps.alert = ready_here("bel");
  if (caps.alert.empty()) caps.alert = ready_here("flash");
  caps.erase_uses_background = flag("bce");
  caps.last_cell_scrolls = flag("am") && !flag("xenl");
  caps.margins_off = ready_here("rmam");
  caps.margins_on = ready_here("smam");
  if (caps.margins_on.empty()) caps.margins_off.clear();
  caps.insert_blank = ready_here("ich1");
  const std::string ich = usable_format("ich");
  if (caps.insert_blank.empty() && !ich.empty()) caps.insert_blank = expanded(ich, padding, 1);
  caps.insert_on = ready_here("smir");
  caps.insert_off = ready_here("rmir");
  if (caps.insert_on.empty() || caps.insert_off.empty()) caps.insert_on.clear(), caps.insert_off.clear();
  // A probed terminal's cup can be used; these move candidates are padded as built
  // and cost no time when the renderer throws them away.
  const std::string cup = usable_format("cup"), ech = usable_format("ech"), cuf = usable_format("cuf");
  caps.move_to = [cup, padding](int column, int row) { return expanded(cup, padding, row - 1, column - 1); };
  if (!ech.empty()) caps.erase_characters = [ech, padding](int count) { return expanded(ech, padding, count); };
  if (!cuf.empty()) caps.move_right = [cuf, padding](int count) { return expanded(cuf, padding, count); };
  caps.step_left = ready_here("cub1");
  return caps;
}

}  // namespace console
