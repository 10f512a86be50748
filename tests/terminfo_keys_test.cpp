// What the key decoder takes from real terminal descriptions: the keys their strings
// name, with the modifiers, and what their Backspace sends.
#include "console/terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal/terminfo.h"
#include "tests/descriptions.h"
#include "tests/key_codes.h"

namespace {

using console::Key;
using console::KeyContext;
using console::kAlt;
using console::kCtrl;
using console::kShift;
using key_codes::codes;

// The description of `term` loaded as the terminal backend has it, and what the
// decoder takes from it.
KeyContext context_of(const char* term) {
  const descriptions::Loaded description(term);
  EXPECT_TRUE(description.ok()) << term;
  return console::load_key_context();
}

std::optional<std::pair<Key, int>> named_by(const KeyContext& context, const std::string& bytes) {
  for (const console::KeyString& s : context.strings)
    if (s.bytes == bytes) return std::pair{s.key, s.modifiers};
  return std::nullopt;
}

struct Named {
  std::string bytes;
  Key key;
  int modifiers;
};

void expect_named(const char* term, const std::vector<Named>& expected) {
  const KeyContext context = context_of(term);
  for (const Named& n : expected)
    EXPECT_EQ(named_by(context, n.bytes), std::pair(n.key, n.modifiers)) << term << " " << testing::PrintToString(n.bytes);
}

TEST(TerminfoKeys, XtermCountsF13FromShiftF1) {
  expect_named("xterm-256color", {{"\x1b[1;5D", Key::Left, kCtrl},      // kLFT5
                                  {"\x1b[1;3C", Key::Right, kAlt},      // kRIT3
                                  {"\x1b[3;5~", Key::Delete, kCtrl},    // kDC5
                                  {"\x1b[1;2A", Key::Up, kShift},       // kri and kUP
                                  {"\x1b[1;2P", Key::F1, kShift},       // kf13
                                  {"\x1b[24;5~", Key::F12, kCtrl},      // kf36
                                  {"\x1b[1;6P", Key::F1, kCtrl | kShift},  // kf37
                                  {"\x1b[1;3P", Key::F1, kAlt},         // kf49
                                  {"\x1b[1;4R", Key::F3, kAlt | kShift},   // kf63
                                  {"\x1b[Z", Key::Tab, kShift},         // kcbt
                                  {"\x1bOM", Key::Enter, 0}});          // kent
  EXPECT_EQ(context_of("xterm-256color").backspace, 0x7F);
}

TEST(TerminfoKeys, RxvtAndTheLinuxConsoleCountF13FromShiftF3) {
  expect_named("rxvt", {{"\x1b[25~", Key::F3, kShift},    // kf13
                        {"\x1b[34~", Key::F10, kShift},   // kf20
                        {"\x1b[23$", Key::F11, kShift},   // kf21
                        {"\x1b[11^", Key::F1, kCtrl},     // kf23
                        {"\x1b[24^", Key::F12, kCtrl},    // kf34
                        {"\x1b[25^", Key::F3, kCtrl | kShift},   // kf35
                        {"\x1b[24@", Key::F12, kCtrl | kShift},  // kf44
                        {"\x1bOa", Key::Up, kCtrl},       // kUP5
                        {"\x1b[7$", Key::Home, kShift}}); // kHOM
  expect_named("linux", {{"\x1b[[A", Key::F1, 0}, {"\x1b[25~", Key::F3, kShift}, {"\x1b\t", Key::Tab, kShift}});
}

// The FreeBSD console: F1 is "ESC [ M", Backspace BS and Delete DEL.
TEST(TerminfoKeys, TheDescriptionOutranksTheBuiltInFamilies) {
  const KeyContext cons25 = context_of("cons25");
  EXPECT_EQ(cons25.backspace, 0x08);
  EXPECT_EQ(codes("\x1b[M\x1b[P\x1b[Y\x1b[a\x08\x7f", cons25), (std::vector<int>{0, 59, 0, 62, 0, 84, 0, 86, 8, 0, 83}));
  // ansi: Insert is "ESC [ L", and DEL is Ctrl-Backspace beside its BS.
  const KeyContext ansi = context_of("ansi");
  EXPECT_EQ(codes("\x1b[L\x08\x7f", ansi), (std::vector<int>{0, 82, 8, 127}));
  // vt100 names its keypad's "ESC O x" F10.
  EXPECT_EQ(codes("\x1bOx", context_of("vt100")), (std::vector<int>{0, 68}));
  // sun: its own function keys, and DEL for Delete too.
  EXPECT_EQ(codes("\x1b[224z\x1b[214z\x7f", context_of("sun")), (std::vector<int>{0, 59, 0, 71, 0, 83}));
}

TEST(TerminfoKeys, OnlyEscapeSequencesAndTheOtherOfBsAndDelAreTaken) {
  for (const char* term : {"xterm-256color", "rxvt", "linux", "cons25", "ansi", "vt100", "vt220", "screen",
                           "tmux-256color", "Eterm", "pcansi", "sun", "vt52"}) {
    const KeyContext context = context_of(term);
    EXPECT_FALSE(context.strings.empty()) << term;
    for (const console::KeyString& s : context.strings) {
      const bool sequence = s.bytes.size() >= 2 && s.bytes[0] == '\x1b';
      const bool other_backspace =
          s.bytes.size() == 1 && (s.bytes == "\b" || s.bytes == "\x7f") && s.bytes[0] != char(context.backspace);
      EXPECT_TRUE(sequence || other_backspace) << term << " " << testing::PrintToString(s.bytes);
    }
  }
}

// The extended key names come with the standard ones, from the one description
// the probe loaded; without one, there is none to read.
TEST(TerminfoKeys, TheExtendedNamesComeWithTheLoadedDescription) {
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(-1, "xterm-256color", strings, error)) << error;
  const KeyContext own = console::load_key_context();
  const std::optional<KeyContext> read = console::read_key_context("xterm-256color", error);
  console::unload_terminal();
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(named_by(own, "\x1b[1;5D"), std::pair(Key::Left, kCtrl));
  EXPECT_EQ(named_by(*read, "\x1b[1;5D"), std::pair(Key::Left, kCtrl));
  EXPECT_EQ(named_by(*read, "\x1bOA"), std::pair(Key::Up, 0));
  EXPECT_EQ(read->strings.size(), own.strings.size());
  EXPECT_FALSE(console::read_key_context("xterm-256color", error));
  EXPECT_NE(error.find("no terminal description is loaded"), std::string::npos) << error;
  EXPECT_TRUE(console::load_key_context().strings.empty());
}

// The other extended capabilities come from the same file: direct colour, and the
// strings that set the cursor's style and give the terminal's own back.
TEST(TerminfoKeys, TheFileGivesTheExtendedCapabilitiesToo) {
  const struct {
    const char* term;
    bool direct;
    std::string style, own;
  } cases[] = {
      {"xterm-256color", false, "\x1b[%p1%d q", "\x1b[2 q"},
      {"xterm-direct", true, "\x1b[%p1%d q", "\x1b[2 q"},
      {"vte-256color", false, "\x1b[%p1%d q", "\x1b[1 q"},
      {"vt100", false, "", ""},
      {"linux", false, "", ""},
  };
  for (const auto& c : cases) {
    console::TerminalStrings strings;
    std::string error;
    ASSERT_TRUE(console::probe_terminal(-1, c.term, strings, error)) << error;
    console::ExtendedCaps extended;
    extended.cursor_style = "left over";
    ASSERT_TRUE(console::read_key_context(c.term, error, &extended)) << error;
    console::unload_terminal();
    EXPECT_EQ(extended.direct_colour, c.direct) << c.term;
    EXPECT_EQ(extended.cursor_style, c.style) << c.term;
    EXPECT_EQ(extended.cursor_style_reset, c.own) << c.term;
  }
}

}  // namespace
