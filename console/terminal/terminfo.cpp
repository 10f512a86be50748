#include "console/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/terminal/colours.h"

namespace console {

namespace {

// ncurses finds a description by a file of the terminal's name, so a longer name
// is no terminal's; setupterm would report it as a missing database.
constexpr std::size_t kLongestName = 255;
// Of a TERM too long to be one, a message shows only the start.
constexpr std::size_t kNameShown = 64;
// No terminal needs longer; a crafted description must not make each string megabytes.
constexpr long long kLongestDelayMs = 1000;
// An expansion longer than this is a crafted string, not a terminal's.
constexpr std::size_t kLongestExpansion = 4096;
// ncurses counts a byte as nine bits on the line.
constexpr long long kBitsPerByte = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

const char* raw_capability(const char* name) {
  // tigetstr is declared taking a plain char* in older headers.
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return nullptr;
  return s;
}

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

// What the string asks of tparm, as tparm reads it.
struct Codes {
  bool uses_text = false;        // a %s or %l
  bool names_parameters = false;  // a %p1..%p9; without one, parameters are taken in order
  int in_order = 0;               // how many, then: tparm's count of pops, at most two
};

// Past the flags, width and precision that may follow a '%': [:][-# ][digits][.digits].
struct Conversion {
  std::string spec;  // for snprintf, without the conversion character
  std::size_t end;   // at the conversion character (or whatever ends the flags)
};

Conversion read_conversion(std::string_view s, std::size_t i) {
  Conversion c{"%", i};
  bool minus_allowed = false, dot = false, bad = false;
  int value = 0;
  for (; c.end < s.size(); ++c.end) {
    const char ch = s[c.end];
    if (ch == ':') {
      minus_allowed = true;
    } else if (ch == '#' || ch == ' ' || (ch == '-' && minus_allowed)) {
      c.spec += ch;
    } else if (ch == '.') {
      bad = bad || dot;
      dot = true;
      value = 0;
      c.spec += ch;
    } else if (is_digit(ch)) {
      value = value * 10 + (ch - '0');
      bad = bad || value > 10000;
      if (value > 10000) value = 0;
      c.spec += ch;
    } else {
      break;
    }
  }
  if (bad) c.spec = "%";  // as tparm does: the flags dropped, the conversion kept
  return c;
}

// Steps over the string the way tparm does, calling `code(c, next)` at each code c
// and skipping what belongs to it.
template <typename F>
void for_each_code(std::string_view s, F&& code) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') continue;
    i = read_conversion(s, i + 1).end;
    if (i >= s.size()) break;
    code(s[i], i + 1 < s.size() ? s[i + 1] : '\0');
    switch (s[i]) {
      case 'p': case 'P': case 'g': ++i; break;
      case '\'': i += 2; break;
      case '{':
        while (i + 1 < s.size() && is_digit(s[i + 1])) ++i;
        ++i;
        break;
      default: break;
    }
  }
}

Codes codes_of(std::string_view format) {
  Codes codes;
  // tparm counts the pops of what nothing pushed before, and which parameter was
  // pushed last; so must we, to take parameters in order as it does.
  int depth = -1, last_pushed = -1;
  const auto popped = [&] {
    if (depth < 0 && codes.in_order < 2) ++codes.in_order;
  };
  for_each_code(format, [&](char c, char next) {
    switch (c) {
      case 'd': case 'o': case 'x': case 'X': case 'c':
        if (last_pushed <= 0) popped();
        --depth;
        last_pushed = -1;
        break;
      case 's': case 'l':
        codes.uses_text = true;
        if (last_pushed > 0) --depth;
        popped();
        break;
      case 'p':
        if (next >= '0' && next <= '9') {
          ++depth;
          last_pushed = next - '0';
          codes.names_parameters = codes.names_parameters || last_pushed > 0;
        }
        break;
      case 'g': case '{': ++depth; break;
      case '\'':
        ++depth;
        last_pushed = -1;
        break;
      case '+': case '-': case '*': case '/': case 'm': case 'A': case 'O':
      case '&': case '|': case '^': case '=': case '<': case '>':
        popped();
        --depth;
        last_pushed = -1;
        break;
      case '!': case '~':
        popped();
        last_pushed = -1;
        break;
      default: break;
    }
  });
  return codes;
}

// Arithmetic that wraps rather than traps: a crafted entry may divide INT_MIN by -1.
int wrap(unsigned x) { return static_cast<int>(x); }
int add(int x, int y) { return wrap(static_cast<unsigned>(x) + static_cast<unsigned>(y)); }
int subtract(int x, int y) { return wrap(static_cast<unsigned>(x) - static_cast<unsigned>(y)); }
int multiply(int x, int y) { return wrap(static_cast<unsigned>(x) * static_cast<unsigned>(y)); }
int divide(int x, int y) { return y == 0 ? 0 : y == -1 ? subtract(0, x) : x / y; }
int modulo(int x, int y) { return y == 0 || y == -1 ? 0 : x % y; }

// The operators whose order matters: x below y on the stack.
int binary(char op, int x, int y) {
  switch (op) {
    case '-': return subtract(x, y);
    case '/': return divide(x, y);
    case 'm': return modulo(x, y);
    case 'A': return x && y;
    case 'O': return x || y;
    case '=': return x == y;
    case '<': return x < y;
    default: return x > y;
  }
}

class Stack {
 public:
  void push(int x) {
    if (size_ < values_.size()) values_[size_++] = x;
  }
  int pop() { return size_ > 0 ? values_[--size_] : 0; }
  int& at(std::size_t i) { return values_[i]; }

 private:
  std::array<int, 20> values_{};  // as deep as tparm's
  std::size_t size_ = 0;
};

// Where the scan for the end of a %t's then-part (or, with `to_else` false, of an
// %e's else-part) stops: at the 'e' or ';' of the code that ends it.
std::size_t skip_branch(std::string_view s, std::size_t i, bool to_else) {
  int level = 0;
  for (; i < s.size(); ++i) {
    if (s[i] != '%' || ++i >= s.size()) continue;
    if (s[i] == '?') {
      ++level;
    } else if (s[i] == ';') {
      if (level == 0) return i;
      --level;
    } else if (s[i] == 'e' && level == 0 && to_else) {
      return i;
    }
  }
  return s.size();
}

void append_number(std::string& out, const std::string& spec, char conversion, int value) {
  const std::string format = spec + conversion;
  const int n = std::snprintf(nullptr, 0, format.c_str(), value);
  if (n <= 0) return;
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), format.c_str(), value);
  text.pop_back();
  out += text;
}

void append_text(std::string& out, const std::string& spec) {
  const std::string format = spec + 's';
  const int n = std::snprintf(nullptr, 0, format.c_str(), "");
  if (n > 0) out.append(static_cast<std::size_t>(n), ' ');
}

}  // namespace

// (Variables %PA..%PZ last only for one expansion here, not from one to the next.)
std::optional<std::string> expand_parameters(std::string_view s, int a, int b) {
  std::array<int, 9> p{a, b};
  Stack stack;
  const Codes codes = codes_of(s);
  const bool in_order = !codes.names_parameters;
  if (in_order)
    for (int i = codes.in_order; i-- > 0;) stack.push(p[static_cast<std::size_t>(i)]);
  std::array<int, 52> variables{};
  bool incremented = false;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (out.size() > kLongestExpansion) return std::nullopt;
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    const Conversion c = read_conversion(s, i + 1);
    i = c.end;
    if (i >= s.size()) break;
    const char code = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    const auto variable = [&](char name) -> int* {
      if (name >= 'a' && name <= 'z') return &variables[name - 'a'];
      if (name >= 'A' && name <= 'Z') return &variables[26 + name - 'A'];
      return nullptr;
    };
    int x = 0, y = 0;
    switch (code) {
      case '%': out += '%'; break;
      case 'd': case 'o': case 'x': case 'X': append_number(out, c.spec, code, stack.pop()); break;
      case 'c': {
        const int ch = stack.pop();
        out += static_cast<char>(ch == 0 ? 0200 : ch);  // a NUL would end the string
        break;
      }
      case 's':  // a number has no text: only the width shows
        stack.pop();
        append_text(out, c.spec);
        break;
      case 'l':
        stack.pop();
        stack.push(0);
        break;
      case 'p':
        if (next >= '1' && next <= '9') stack.push(p[static_cast<std::size_t>(next - '1')]);
        ++i;
        break;
      case 'P':
        if (int* v = variable(next)) *v = stack.pop();
        ++i;
        break;
      case 'g':
        if (int* v = variable(next)) stack.push(*v);
        ++i;
        break;
      case '\'':
        stack.push(static_cast<unsigned char>(next));
        i += 2;
        break;
      case '{': {
        unsigned n = 0;
        while (i + 1 < s.size() && is_digit(s[i + 1])) n = n * 10 + static_cast<unsigned>(s[++i] - '0');
        stack.push(wrap(n));
        ++i;
        break;
      }
      case '+': stack.push(add(stack.pop(), stack.pop())); break;
      case '*': stack.push(multiply(stack.pop(), stack.pop())); break;
      case '&': stack.push(stack.pop() & stack.pop()); break;
      case '|': stack.push(stack.pop() | stack.pop()); break;
      case '^': stack.push(stack.pop() ^ stack.pop()); break;
      case '!': stack.push(!stack.pop()); break;
      case '~': stack.push(~stack.pop()); break;
      case '-': case '/': case 'm': case 'A': case 'O': case '=': case '<': case '>':
        y = stack.pop();
        x = stack.pop();
        stack.push(binary(code, x, y));
        break;
      case 'i':
        if (!incremented) {
          incremented = true;
          p[0] = add(p[0], 1), p[1] = add(p[1], 1);
          // Taken in order, they are on the stack too, where tparm puts them back:
          // at its bottom, swapping the two (u6 of many descriptions relies on it).
          if (in_order) stack.at(0) = p[0], stack.at(1) = p[1];
        }
        break;
      case 't':
        if (stack.pop() == 0) i = skip_branch(s, i + 1, true);
        break;
      case 'e': i = skip_branch(s, i + 1, false); break;
      default: break;  // %? and %; mark places only; anything else means nothing
    }
  }
  if (out.size() > kLongestExpansion) return std::nullopt;
  // tiparm's result is a C string: a %c of 256 ends it.
  out.resize(std::min(out.size(), out.find('\0')));
  return out;
}

namespace {

enum class Format { Absent, Usable, TakesText, TooLong };

// Whether a parameterized string of the description can be used, tried on the
// widest numbers the program gives it.
Format check_format(const std::string& format) {
  if (format.empty()) return Format::Absent;
  if (codes_of(format).uses_text) return Format::TakesText;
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

std::string with_padding(std::string_view s, const Padding& padding, int affected, bool always) {
  std::string out;
  long long left_ms = kLongestDelayMs;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '$') {
      const std::size_t end = std::min(s.find('$', i), s.size());
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (i + 1 >= s.size() || s[i + 1] != '<') {
      // tputs sends a '$' that begins no delay, and the byte after it, as they are.
      out.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    std::size_t j = i + 2;
    if (j >= s.size() || !(is_digit(s[j]) || s[j] == '.') || s.find('>', j) == std::string_view::npos) {
      out += "$<";
      i = j;
      continue;
    }
    // Tenths of a millisecond, as tputs counts them.
    constexpr long long kMost = 100000000;
    long long tenths = 0;
    while (j < s.size() && is_digit(s[j])) tenths = std::min(tenths * 10 + (s[j++] - '0'), kMost);
    tenths *= 10;
    if (j < s.size() && s[j] == '.' && ++j < s.size() && is_digit(s[j])) tenths += s[j++] - '0';
    while (j < s.size() && is_digit(s[j])) ++j;
    bool mandatory = false;
    for (; j < s.size() && (s[j] == '*' || s[j] == '/'); ++j) {
      if (s[j] == '*') tenths = std::min(tenths * std::max(affected, 0), kMost);
      else mandatory = true;
    }
    if (tenths > 0 && (always || mandatory || padding.normal)) {
      const long long ms = std::min(tenths / 10, left_ms);
      left_ms -= ms;
      out.append(static_cast<std::size_t>(ms * padding.baud / (kBitsPerByte * 1000)), padding.byte);
    }
    i = j + 1;  // past the '>' (tputs steps over whatever byte ends the delay)
  }
  return out;
}

bool takes_only_numbers(std::string_view format) { return !codes_of(format).uses_text; }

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

void unload_terminal() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::string ready_string(const char* name) { return ready(name, padding_of_terminal()); }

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
  strings.enter = ready("smcup", padding) + ready("smkx", padding);
  const std::string leave_screen = ready("rmcup", padding);
  // Without a second screen, a cleared one is better than the program's last picture.
  strings.leave = ready("sgr0", padding) + ready("cnorm", padding) + ready("rmkx", padding) +
                  (leave_screen.empty() ? ready("clear", padding) : leave_screen);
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
    strings.enter += style;  // a cursor that is always shown
  } else {
    caps.show_cursor += style;
  }
  strings.leave = own + strings.leave;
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
