#include "console/terminal/terminfo.h"

#include <termios.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>

#include "console/terminal/colours.h"
#include "console/terminal/padding.h"
#include "console/terminal/parameters.h"
#include "console/terminal/terminfo_file.h"

namespace console {

namespace {

// ncurses finds a description by a file of the terminal's name, so a longer name
// is no terminal's; setupterm would report it as unknown.
constexpr std::size_t kLongestName = 255;
// Of a TERM too long to be one, a message shows only the start.
constexpr std::size_t kNameShown = 64;

// The description probe_terminal loaded, and the speed of its terminal.
struct Loaded {
  terminfo_file::Description description;
  DescribedCapabilities capabilities{description};
  long baud = 0;

  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

std::optional<Loaded>& loaded() {
  static std::optional<Loaded> description;
  return description;
}

std::string capability(const Capabilities& d, const char* name) {
  const char* s = d.string(name);
  return s ? s : "";
}

// The rules tputs pads by: mandatory delays always; the others only where the
// terminal has no flow control and runs at least at its padding speed; none where
// it takes no pad character (tputs would sleep there instead, which we never do).
Padding padding_of(const Capabilities& d, long baud) {
  Padding padding;
  if (d.flag("npc")) return padding;
  padding.baud = baud > 0 ? baud : 0;
  const char* pad = d.string("pad");
  padding.byte = pad != nullptr ? pad[0] : '\0';
  const int pb = d.number("pb");
  padding.normal = !d.flag("xon") && pb != 0 && baud >= pb && std::getenv("NCURSES_NO_PADDING") == nullptr;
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
std::string usable_format(const Capabilities& d, const char* name) {
  std::string format = capability(d, name);
  return check_format(format) == Format::Usable ? format : std::string();
}

std::string expanded(const std::string& format, const Padding& padding, int a, int b = 0) {
  if (format.empty()) return {};
  const std::optional<std::string> s = expand_parameters(format, a, b);
  return s ? with_padding(*s, padding) : std::string();
}

// ncurses' own choices of what a delay applies to: the bell and flash always, a
// clear for every line it clears.
std::string ready(const Capabilities& d, const char* name, const Padding& padding) {
  const std::string_view n = name;
  const char* s = d.string(name);
  if (s == nullptr) return {};
  return with_padding(s, padding, n == "clear" ? kRows : 1, n == "bel" || n == "flash");
}

// The cursor movement of nearly every terminal in use (xterm's and its kin's, the
// Linux console's, screen's and tmux's), made without the interpreter: the renderer
// weighs a move of it for every run of cells it writes. Without a delay it expands
// to the two numbers, each one more, as the interpreter gives it.
constexpr std::string_view kAnsiCursorMove = "\x1b[%i%p1%d;%p2%dH";

std::string ansi_cursor_move(int row, int column) {
  char row_digits[11], column_digits[11];  // an int's, its sign included
  char* row_end = std::to_chars(std::begin(row_digits), std::end(row_digits), row).ptr;
  char* column_end = std::to_chars(std::begin(column_digits), std::end(column_digits), column).ptr;
  std::string move = "\x1b[";
  move.append(row_digits, row_end);
  move += ';';
  move.append(column_digits, column_end);
  move += 'H';
  return move;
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

namespace {

// The output speed of the terminal on `fd` in bits per second, for padding; 0 where
// it is no terminal.
long terminal_baud(int fd) {
  // The speeds termios names, as ncurses' baudrate counts them.
  static constexpr std::pair<speed_t, long> kSpeeds[] = {
      {B0, 0},           {B50, 50},           {B75, 75},           {B110, 110},         {B134, 134},
      {B150, 150},       {B200, 200},         {B300, 300},         {B600, 600},         {B1200, 1200},
      {B1800, 1800},     {B2400, 2400},       {B4800, 4800},       {B9600, 9600},       {B19200, 19200},
      {B38400, 38400},   {B57600, 57600},     {B115200, 115200},   {B230400, 230400},   {B460800, 460800},
      {B500000, 500000}, {B576000, 576000},   {B921600, 921600},   {B1000000, 1000000}, {B1152000, 1152000},
      {B1500000, 1500000}, {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000}, {B3500000, 3500000},
      {B4000000, 4000000},
  };
  termios modes{};
  if (fd < 0 || ::tcgetattr(fd, &modes) != 0) return 0;
  const speed_t speed = ::cfgetospeed(&modes);
  for (const auto& [constant, baud] : kSpeeds)
    if (constant == speed) return baud;
  return 0;
}

}  // namespace

const Capabilities* loaded_capabilities() { return loaded() ? &loaded()->capabilities : nullptr; }

void unload_terminal() { loaded().reset(); }

bool probe_terminal(int fd, const std::string& term, TerminalStrings& strings, std::string& error) {
  unload_terminal();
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
  terminfo_file::Description description;
  switch (terminfo_file::read(term, description, error)) {
    case terminfo_file::Status::Found: break;
    case terminfo_file::Status::Failed: return false;
    case terminfo_file::Status::NoDatabase:
      error = "no terminal descriptions found (terminfo); " + needed;
      return false;
    case terminfo_file::Status::Unknown: error = unknown; return false;
  }
  const DescribedCapabilities d(description);
  const auto has = [&d](const char* cap) { return d.string(cap) != nullptr; };
  // setupterm's refusals: a generic entry (gn) counts as unknown where it could not
  // move the cursor and clear anyway, else as generic; a hard-copy one (hc) always.
  if (d.flag("gn") && !((has("cup") || (has("cud1") && has("home"))) && has("clear"))) {
    error = unknown;
    return false;
  }
  if (d.flag("gn") || d.flag("hc")) {
    error = "TERM=" + name + " is a generic or printing terminal; " + needed;
    return false;
  }
  const Format cup = check_format(capability(d, "cup"));
  if (cup != Format::Usable) {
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
  Loaded& now = loaded().emplace();
  now.description = std::move(description);
  now.baud = terminal_baud(fd);
  const Capabilities& caps = now.capabilities;
  const Padding padding = padding_of(caps, now.baud);
  const auto ready_here = [&](const char* cap) { return ready(caps, cap, padding); };
  strings.enter_screen = ready_here("smcup");
  strings.leave_screen = ready_here("rmcup");
  strings.enter_keypad = ready_here("smkx");
  strings.leave_keypad = ready_here("rmkx");
  strings.normal_colours = ready_here("sgr0");
  strings.clear = ready_here("clear");
  strings.show_cursor = ready_here("cnorm");
  strings.height = caps.number("lines");
  strings.width = caps.number("cols");
  return true;
}

void add_cursor_style(TerminalStrings& strings, TerminalCaps& caps, const ExtendedCaps& extended) {
  // DECSCUSR's styles: 3 is a blinking underline, 0 the terminal's own.
  constexpr int kBlinkingUnderline = 3, kOwn = 0;
  if (check_format(extended.cursor_style) != Format::Usable || !loaded()) return;
  const Padding padding = padding_of(loaded()->capabilities, loaded()->baud);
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

ExtendedCaps extended_caps(const Capabilities& d) {
  return {.direct_colour = d.flag("RGB") || d.string("setrgbf") != nullptr,
          .cursor_style = capability(d, "Ss"),
          .cursor_style_reset = capability(d, "Se")};
}

TerminalCaps load_caps(const std::array<std::string, 256>& glyphs, const ExtendedCaps& extended,
                       const ColourEnvironment& environment) {
  if (!loaded()) return {};
  return load_caps(loaded()->capabilities, loaded()->baud, glyphs, extended, environment);
}

TerminalCaps load_caps(const Capabilities& d, long baud, const std::array<std::string, 256>& glyphs,
                       const ExtendedCaps& extended, const ColourEnvironment& environment) {
  TerminalCaps caps;
  caps.glyphs = glyphs;
  const Padding padding = padding_of(d, baud);
  const int colours = d.number("colors");
  const std::string setaf = usable_format(d, "setaf"), setab = usable_format(d, "setab");
  const std::string setf = usable_format(d, "setf"), setb = usable_format(d, "setb");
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
  const auto ready_here = [&](const char* name) { return ready(d, name, padding); };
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
  caps.erase_uses_background = d.flag("bce");
  caps.last_cell_scrolls = d.flag("am") && !d.flag("xenl");
  caps.margins_off = ready_here("rmam");
  caps.margins_on = ready_here("smam");
  if (caps.margins_on.empty()) caps.margins_off.clear();
  caps.insert_blank = ready_here("ich1");
  const std::string ich = usable_format(d, "ich");
  if (caps.insert_blank.empty() && !ich.empty()) caps.insert_blank = expanded(ich, padding, 1);
  caps.insert_on = ready_here("smir");
  caps.insert_off = ready_here("rmir");
  if (caps.insert_on.empty() || caps.insert_off.empty()) caps.insert_on.clear(), caps.insert_off.clear();
  // A probed terminal's cup can be used; these move candidates are padded as built
  // and cost no time when the renderer throws them away.
  const std::string cup = usable_format(d, "cup"), ech = usable_format(d, "ech"), cuf = usable_format(d, "cuf");
  if (cup == kAnsiCursorMove) {
    caps.move_to = [](int column, int row) { return ansi_cursor_move(row, column); };
  } else {
    caps.move_to = [cup, padding](int column, int row) { return expanded(cup, padding, row - 1, column - 1); };
  }
  if (!ech.empty()) caps.erase_characters = [ech, padding](int count) { return expanded(ech, padding, count); };
  if (!cuf.empty()) caps.move_right = [cuf, padding](int count) { return expanded(cuf, padding, count); };
  caps.step_left = ready_here("cub1");
  return caps;
}

}  // namespace console
