#include "console/terminal/cursor_shape.h"

#include <array>

namespace console {

namespace {

struct Known {
  std::string_view term;  // a TERM, or the start of the names of one terminal's family
  bool family;
  CursorShapeStrings strings;
};

// Tried under Xvfb: each shows a blinking underline for CSI 3 SP q. urxvt takes
// CSI 0 SP q for a blinking block, so its own steady block is asked for by name;
// kitty takes 0 for the shape its settings give.
constexpr std::array kKnown{
    Known{"rxvt-unicode", true, {"\x1b[%p1%d q", "\x1b[2 q"}},  // urxvt 9.30, and its -256color
    Known{"xterm-kitty", false, {"\x1b[%p1%d q", "\x1b[0 q"}},  // kitty 0.26
};

bool matches(const Known& known, std::string_view term) {
  if (term == known.term) return true;
  return known.family && term.starts_with(known.term) && term[known.term.size()] == '-';
}

}  // namespace

std::optional<CursorShapeStrings> known_cursor_shape(std::string_view term) {
  for (const Known& known : kKnown)
    if (matches(known, term)) return known.strings;
  return std::nullopt;
}

void add_known_cursor_shape(std::string_view term, ExtendedCaps& extended) {
  if (!extended.cursor_style.empty()) return;
  const std::optional<CursorShapeStrings> known = known_cursor_shape(term);
  if (!known) return;
  extended.cursor_style = known->set;
  extended.cursor_style_reset = known->own;
}

}  // namespace console
