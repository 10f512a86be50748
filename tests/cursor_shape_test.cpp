// Which terminals get the PC's underline cursor though their description has no Ss.
#include "console/terminal/cursor_shape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(CursorShape, OnlyTerminalsKnownByNameToTakeIt) {
  const struct {
    const char* term;
    bool known;
    const char* own = "";  // what gives back the terminal's own shape
  } cases[] = {
      // urxvt's CSI 0 SP q is a blinking block; its own is steady.
      {"rxvt-unicode", true, "\x1b[2 q"},
      {"rxvt-unicode-256color", true, "\x1b[2 q"},
      {"xterm-kitty", true, "\x1b[0 q"},
      // Other rxvts may show the sequence as text.
      {"rxvt", false},
      {"rxvt-256color", false},
      {"rxvt-unicodeX", false},
      {"kitty", false},
      {"xterm-kitty-direct", false},
      // GNU screen passes it on raw, even to a Linux console; tmux goes by the same names.
      {"screen", false},
      {"screen-256color", false},
      {"linux", false},
      {"putty", false},
      {"", false},
      {"xyzzy", false},
  };
  for (const auto& c : cases) {
    const std::optional<console::CursorShapeStrings> shape = console::known_cursor_shape(c.term);
    ASSERT_EQ(shape.has_value(), c.known) << c.term;
    if (!shape) continue;
    EXPECT_EQ(shape->set, "\x1b[%p1%d q") << c.term;
    EXPECT_EQ(shape->own, std::string(c.own)) << c.term;
  }
}

TEST(CursorShape, ADescriptionsOwnStringsStand) {
  console::ExtendedCaps extended;
  extended.cursor_style = "\x1b[%p1%d q";
  extended.cursor_style_reset = "\x1b[2 q";
  console::add_known_cursor_shape("xterm-kitty", extended);
  EXPECT_EQ(extended.cursor_style_reset, "\x1b[2 q");

  console::ExtendedCaps none;
  console::add_known_cursor_shape("rxvt-unicode-256color", none);
  EXPECT_EQ(none.cursor_style, "\x1b[%p1%d q");
  EXPECT_EQ(none.cursor_style_reset, "\x1b[2 q");
  console::ExtendedCaps unknown;
  console::add_known_cursor_shape("linux", unknown);
  EXPECT_TRUE(unknown.cursor_style.empty() && unknown.cursor_style_reset.empty());
}

}  // namespace
