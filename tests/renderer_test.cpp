// The renderer against an emulated terminal: whatever the screen goes through, the
// bytes it sends make the terminal show that screen, with the cursor in its place,
// and they stay few.
#include "console/terminal/renderer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp866.h"
#include "console/screen.h"
#include "console/terminal/terminfo.h"
#include "scenario.h"
#include "tests/descriptions.h"
#include "tests/support/cost.h"
#include "tests/support/headless.h"
#include "tests/support/terminal_variants.h"
#include "tests/support/vt.h"
#include "tests/support/vterm_screen.h"
#include "tests/support/xterm_caps.h"
#include "tests/sanitizers.h"

namespace {

// Messages of a terminal too small for the screen.
const console::Renderer::Placed kTooSmall[] = {{"The terminal is too small", 28, 13}};
const console::Renderer::Placed kTooSmallShort[] = {{"Too small", 36, 13}};

using console::kColumns;
using console::kRows;
using console::Renderer;
using console::Screen;
using console::TerminalCaps;
using namespace console::literals;

// Escapes spelled out, so that a failure shows what was sent.
std::string spelled(std::string_view bytes, std::size_t limit = 600) {
  std::string out;
  for (unsigned char b : bytes.substr(0, limit)) {
    if (b == 0x1B) {
      out += "\\e";
    } else if (b < 0x20 || b == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

// A test's name from its case's description: its letters and digits.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

// ---- Terminals: what the renderer is told, and the emulator that plays it ----

struct Variant {
  const char* name;
  std::function<variants::Variant()> make;
};

variants::Variant eight_colours() {
  variants::Variant v;
  variants::eight_colours(v);
  return v;
}

variants::Variant last_cell_scrolls(bool margins) {
  variants::Variant v;
  variants::last_cell_scrolls(v);
  if (!margins) variants::fixed_margins(v, false, false);
  return v;
}

// ansi: eight colours, erases to the terminal's own, the last cell scrolls and auto
// margins stay on; a cell can be inserted, by "ich 1" or in insert mode.
variants::Variant ansi_like(bool insert_mode) {
  variants::Variant v = eight_colours();
  variants::last_cell_scrolls(v);
  variants::erase_to_default_colours(v);
  variants::fixed_margins(v, !insert_mode, insert_mode);
  v.caps.step_left = "\x1b[D";
  if (!insert_mode) v.caps.insert_blank = "\x1b[1@";
  return v;
}

// vt220: no colours at all, so light gray behind is reverse video.
variants::Variant monochrome() {
  variants::Variant v;
  variants::no_colours(v);
  variants::erase_to_default_colours(v);
  return v;
}

variants::Variant without_erases_and_steps() {
  variants::Variant v;
  variants::without_erases_and_steps(v, false);
  return v;
}

variants::Variant erase_to_default_colours() {
  variants::Variant v;
  variants::erase_to_default_colours(v);
  return v;
}

variants::Variant plain_reset() {
  variants::Variant v;
  variants::plain_reset(v);
  return v;
}

template <void (*Change)(variants::Variant&)>
variants::Variant xterm_with() {
  variants::Variant v;
  Change(v);
  return v;
}

// A larger terminal, the picture in its middle.
template <int Columns, int Rows>
void larger(variants::Variant& v) {
  variants::larger(v, Columns, Rows);
}

// Without bce the border is written cell by cell; ansi's corner is pushed in.
variants::Variant erase_to_default_colours_larger() {
  variants::Variant v = erase_to_default_colours();
  variants::larger(v, 101, 30);
  return v;
}

variants::Variant ansi_like_larger() {
  variants::Variant v = ansi_like(false);
  variants::larger(v, 100, 31);
  return v;
}

variants::Variant monochrome_larger() {
  variants::Variant v = monochrome();
  variants::larger(v, 100, 26);
  return v;
}

variants::Variant poorest() {
  variants::Variant v = eight_colours();
  variants::last_cell_scrolls(v);
  variants::erase_to_default_colours(v);
  variants::without_erases_and_steps(v, true);
  return v;
}

const std::vector<Variant>& all_variants() {
  static const std::vector<Variant> all = {
      {"xterm", [] { return variants::Variant{}; }},
      {"eight_colours", eight_colours},
      {"last_cell_scrolls", [] { return last_cell_scrolls(true); }},
      {"last_cell_scrolls_no_margins", [] { return last_cell_scrolls(false); }},
      {"without_erases_and_steps", without_erases_and_steps},
      {"erase_to_default_colours", erase_to_default_colours},
      {"plain_reset", plain_reset},
      {"poorest", poorest},
      {"ansi_like", [] { return ansi_like(false); }},
      {"ansi_like_insert_mode", [] { return ansi_like(true); }},
      {"monochrome", monochrome},
      {"colours_256", xterm_with<variants::colours_256>},
      {"direct_colours", xterm_with<variants::direct_colours>},
      {"cursor_always_shown", xterm_with<variants::cursor_always_shown>},
      {"larger", xterm_with<larger<100, 31>>},
      {"one_column_and_row_more", xterm_with<larger<81, 26>>},
      {"erase_to_default_colours_larger", erase_to_default_colours_larger},
      {"ansi_like_larger", ansi_like_larger},
      {"monochrome_larger", monochrome_larger},
  };
  return all;
}

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// A renderer and the terminal it draws on, played by our emulator and, where it
// plays that terminal too, by libvterm.
struct Player {
  explicit Player(const Variant& v)
      : variant(v.make()), renderer(variant.caps), terminal(variant.quirks, variant.columns, variant.rows) {
    renderer.resize(variant.columns, variant.rows);
    if (vt::Libvterm::plays(variant.quirks)) libvterm.emplace(variant.columns, variant.rows);
  }

  void feed(std::string_view bytes) {
    terminal.feed(bytes);
    if (libvterm) libvterm->feed(bytes);
  }

  std::string show(const Screen& screen) {
    std::string bytes = renderer.update(screen);
    feed(bytes);
    return bytes;
  }

  testing::AssertionResult shows(const Screen& screen) const {
    const std::string difference = variants::difference(variant, terminal.shown(), screen);
    if (!difference.empty()) return testing::AssertionFailure() << difference;
    if (libvterm) {
      const std::string judged = variants::difference(variant, libvterm->shown(), screen);
      if (!judged.empty()) return testing::AssertionFailure() << "libvterm: " << judged;
    }
    return testing::AssertionSuccess();
  }

  const variants::Variant variant;
  Renderer renderer;
  vt::Terminal terminal;
  std::optional<vt::Libvterm> libvterm;
};

// ---- Random screens ----

// Seeded sequences of what a program does to the screen, its odd corners included.
class Scribbler {
 public:
  explicit Scribbler(unsigned seed) : rng_(seed) {}

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  unsigned char byte() {
    switch (pick(0, 9)) {
      case 0:
        return ' ';
      case 1:
        return chance(50) ? 0x00 : 0xFF;  // blanks that are not spaces
      case 2:
        return static_cast<unsigned char>(pick(0xB0, 0xDF));  // shades and box lines
      case 3:
        return static_cast<unsigned char>(chance(60) ? pick(0x80, 0xAF) : pick(0xE0, 0xF7));  // Cyrillic
      case 4:
        // Pictures on low bytes, and the few bytes put() acts on (bell, backspace, CR, LF).
        return static_cast<unsigned char>(chance(85) ? pick(1, 31) : 0x7F);
      case 5:
        return static_cast<unsigned char>(pick(0xF8, 0xFE));
      default:
        return static_cast<unsigned char>(pick(0x21, 0x7E));
    }
  }

  std::string bytes(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(byte());
    return out;
  }

  void colours(Screen& s) {
    s.textcolor(pick(0, 15) | (chance(15) ? 0x80 : 0));
    if (chance(60)) s.textbackground(pick(0, 7));
  }

  void step(Screen& s) {
    switch (pick(0, 14)) {
      case 0: {  // a window, now and then one the screen refuses
        const int left = pick(0, kColumns), top = pick(0, kRows);
        s.window(left, top, left + pick(-1, 40), top + pick(-1, 12));
        break;
      }
      case 1:  // the whole screen, or a window against its right or bottom edge
        s.window(chance(50) ? 1 : pick(1, kColumns), chance(50) ? 1 : pick(1, kRows), kColumns - pick(0, 1),
                 kRows - pick(0, 1));
        break;
      case 2:
        colours(s);
        s.clrscr();
        break;
      case 3:
        s.gotoxy(pick(0, 81), pick(0, 26));
        break;
      case 4:
      case 5:
        colours(s);
        break;
      case 6:
      case 7:
        s.write(bytes(pick(1, 30)));
        break;
      case 8:
        s.write(bytes(pick(60, 200)));  // wraps, and at a window's bottom scrolls it
        break;
      case 9:
        s.poke(pick(kColumns - 2, kColumns + 1), pick(kRows - 2, kRows + 1), byte());
        break;
      case 10: {  // the bottom-right cell of the whole screen, which scrolls it
        s.window(1, 1, kColumns, kRows);
        s.gotoxy(kColumns, kRows);
        s.put(byte());
        break;
      }
      case 11:
        s.set_cursor_visible(chance(60));
        break;
      case 12: {  // a menu bar's highlight moving: ten cells change colour
        const int at = pick(0, 6) * 10 + 1;
        s.window(1, 1, kColumns, kRows);
        colours(s);
        s.gotoxy(at, pick(1, kRows - 1));
        s.write(bytes(10));
        break;
      }
      case 13: {  // cells on both sides of the cursor change, and the cursor stays
        const int column = s.cursor_column(), row = s.cursor_row();
        colours(s);
        for (int n = pick(1, 3); n > 0; --n) s.poke(column + pick(-4, 4), row, chance(50) ? ' ' : byte());
        break;
      }
      default: {  // a framed box
        const int left = pick(1, 50), top = pick(1, 15), right = left + pick(2, 29),
                  bottom = top + pick(2, 9);
        s.window(left, top, right, bottom);
        colours(s);
        s.clrscr();
        for (int x = left; x <= right; ++x) s.poke(x, top, 0xCD), s.poke(x, bottom, 0xCD);
        for (int y = top; y <= bottom; ++y) s.poke(left, y, 0xBA), s.poke(right, y, 0xBA);
        s.window(left + 1, top + 1, right - 1, bottom - 1);
        break;
      }
    }
  }

  // What something else may leave on the terminal: text, colours and attributes,
  // another cursor place and visibility, a wrap waiting at the right edge.
  std::string junk() {
    std::string out;
    for (int n = pick(1, 6); n > 0; --n) {
      out += "\x1b[" + std::to_string(pick(1, 24)) + ";" + std::to_string(pick(1, 80)) + "H";
      static const char* const attributes[] = {"\x1b[1m", "\x1b[5m", "\x1b[7m", "\x1b[31;46m", "\x1b[94;43m"};
      out += attributes[pick(0, 4)];
      out += chance(50) ? "junk" : "\x1b[K";
    }
    out += chance(50) ? "\x1b[?25h" : "\x1b[?25l";
    out += "\x1b[7;80H*";
    return out;
  }

 private:
  std::mt19937 rng_;
};

enum class Interruption { None, Forget, Message };

// Under the sanitizers, which look for memory faults rather than wrong screens,
// a quarter of the seeds: each still plays every kind of step on every terminal.
#ifdef VEMO_ASAN
constexpr int kSeeds = 10, kSteps = 60;
#else
constexpr int kSeeds = 40, kSteps = 60;
#endif

void play(const Variant& variant, Interruption interruption, unsigned seed) {
  Scribbler scribbler(seed);
  Screen screen;
  Player player(variant);
  for (int step = 0; step < kSteps; ++step) {
    for (int ops = scribbler.pick(1, 3); ops > 0; --ops) scribbler.step(screen);
    if (interruption == Interruption::Forget && scribbler.chance(15)) {
      player.feed(scribbler.junk());
      player.renderer.forget();
    } else if (interruption == Interruption::Message && scribbler.chance(15)) {
      player.feed(player.renderer.message(kTooSmall));
    }
    const std::string sent = player.show(screen);
    ASSERT_TRUE(player.shows(screen)) << "seed " << seed << ", step " << step << ", sent " << spelled(sent);
    const std::string again = player.renderer.update(screen);
    ASSERT_EQ(again, "") << "seed " << seed << ", step " << step << ": an unchanged screen sends "
                         << spelled(again);
  }
}

class RendererOnTerminals : public testing::TestWithParam<Variant> {};

TEST_P(RendererOnTerminals, ShowsEveryRandomScreen) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    play(GetParam(), Interruption::None, seed);
    if (HasFatalFailure()) return;
  }
}

TEST_P(RendererOnTerminals, ShowsEveryRandomScreenAfterSomethingElseDrew) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    play(GetParam(), Interruption::Forget, 1000 + seed);
    if (HasFatalFailure()) return;
  }
}

TEST_P(RendererOnTerminals, ShowsEveryRandomScreenAfterAMessage) {
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    play(GetParam(), Interruption::Message, 2000 + seed);
    if (HasFatalFailure()) return;
  }
}

// A renderer shown a copy of the screen each time takes it for another screen and
// looks at every cell; one shown the screen itself looks only at the rows that
// changed since. Both must send the same bytes, byte for byte, whatever happens to
// the screen and to the terminal.
struct EveryCellBeside {
  explicit EveryCellBeside(const variants::Variant& v) : kept(v.caps), fresh(v.caps) { resize(v.columns, v.rows); }

  void resize(int columns, int rows) {
    kept.resize(columns, rows);
    fresh.resize(columns, rows);
  }

  testing::AssertionResult same_bytes(const Screen& screen) {
    const std::string sent = kept.update(screen);
    const std::string expected = fresh.update(Screen(screen));
    if (sent == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sent " << spelled(sent) << "\n  where every cell looked at sends "
                                       << spelled(expected);
  }

  Renderer kept, fresh;
};

void play_beside_every_cell_looked_at(const Variant& variant, unsigned seed) {
  Scribbler scribbler(seed);
  const variants::Variant v = variant.make();
  Screen screen;
  EveryCellBeside beside(v);
  Renderer& kept = beside.kept;
  Renderer& fresh = beside.fresh;
  for (int step = 0; step < kSteps; ++step) {
    for (int ops = scribbler.pick(0, 3); ops > 0; --ops) scribbler.step(screen);
    if (scribbler.chance(8)) {
      kept.forget();
      fresh.forget();
    } else if (scribbler.chance(4)) {
      ASSERT_EQ(kept.message(kTooSmall), fresh.message(kTooSmall));
    } else if (scribbler.chance(4)) {
      const int wider = scribbler.chance(50) ? 0 : scribbler.pick(1, 20), taller = scribbler.pick(0, 6);
      beside.resize(v.columns + wider, v.rows + taller);
    }
    for (int again = 0; again < 2; ++again)
      ASSERT_TRUE(beside.same_bytes(screen))
          << "seed " << seed << ", step " << step << (again ? ", the same screen again" : "");
  }
}

TEST_P(RendererOnTerminals, DrawsWhatChangedWithTheBytesOfEveryCellLookedAt) {
  // Half the seeds of the plays above: each step here is two updates of two renderers.
  for (unsigned seed = 1; seed <= kSeeds / 2; ++seed) {
    play_beside_every_cell_looked_at(GetParam(), 3000 + seed);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Caps, RendererOnTerminals, testing::ValuesIn(all_variants()),
                         [](const testing::TestParamInfo<Variant>& info) {
                           return std::string(info.param.name);
                         });

// Where only a few rows change, the update looks at no other; these are the cases
// where what it must send still depends on them.
TEST(RendererRows, ThirteenRowsChangedToTheBlankOfTheRestClearTheScreen) {
  const variants::Variant xterm;
  Screen screen;
  screen.textbackground(1);
  screen.clrscr();
  for (int row = 1; row <= 13; ++row) {
    screen.gotoxy(1, row);
    screen.write(std::string(kColumns, 'x'));
  }
  EveryCellBeside beside(xterm);
  ASSERT_TRUE(beside.same_bytes(screen));
  // 1040 cells change, to the blank that all 2000 then show: a clear is cheapest.
  screen.clrscr();
  const std::string sent = beside.kept.update(screen);
  EXPECT_NE(sent.find(xterm.caps.erase_all), std::string::npos) << spelled(sent);
  EXPECT_EQ(spelled(sent), spelled(beside.fresh.update(Screen(screen))));
}

TEST(RendererRows, ACornerLeftUnerasedUnderTheCursorIsErasedOnceTheCursorLeaves) {
  // The bottom-right cell scrolls when written and can be neither written with the
  // margins off nor inserted: only an erase draws it, and never under the cursor.
  const variants::Variant v = last_cell_scrolls(false);
  Screen screen;
  screen.textbackground(1);
  screen.clrscr();
  EveryCellBeside beside(v);
  ASSERT_TRUE(beside.same_bytes(screen));
  screen.textbackground(2);
  screen.poke(kColumns, kRows, ' ');
  screen.gotoxy(kColumns, kRows);
  ASSERT_TRUE(beside.same_bytes(screen));
  screen.gotoxy(1, 1);
  const std::string sent = beside.kept.update(screen);
  EXPECT_EQ(spelled(sent), spelled(beside.fresh.update(Screen(screen))));
  EXPECT_NE(sent.find(v.caps.background[2]), std::string::npos) << spelled(sent);
}

// The emulator must play the terminals the variants describe, or their runs prove nothing.
TEST(RendererEmulator, PlaysTheTerminalsTheVariantsDescribe) {
  vt::Terminal eager({.wraps_at_once = true});
  eager.feed("\x1b[25;80Hx");
  EXPECT_EQ(eager.cell(80, 24).ch, U'x') << "the last cell scrolls the screen";
  eager.feed("\x1b[?7l\x1b[25;80Hy\x1b[?7h");
  EXPECT_EQ(eager.cell(80, 25).ch, U'y') << "without margins it stays";

  vt::Terminal plain({.erase_uses_background = false});
  plain.feed("\x1b[44m\x1b[H\x1b[2J\x1b[3;1H\x1b[K\x1b[4;1H\x1b[5X");
  EXPECT_EQ(plain.cell(1, 1).bg, -1);
  EXPECT_EQ(plain.cell(80, 3).bg, -1);
  EXPECT_EQ(plain.cell(3, 4).bg, -1);

  vt::Terminal xterm;
  xterm.feed("\x1b[44m\x1b[3;1H\x1b[K\x1b[?25l\x1b[9;7H");
  EXPECT_EQ(xterm.cell(80, 3).bg, 4);
  EXPECT_FALSE(xterm.cursor_visible());
  EXPECT_EQ(xterm.cursor_column(), 7);
  EXPECT_EQ(xterm.cursor_row(), 9);
  xterm.feed("\x1b[?12l\x1b[?25h\x1b[9;7H\x1b[3Cab");
  EXPECT_TRUE(xterm.cursor_visible());
  EXPECT_EQ(xterm.cursor_column(), 12);

  vt::Terminal ansi(vt::Terminal::quirks_of("ansi"));
  ansi.feed("\x1b[24;1Hq\x1b[?7l\x1b[25;80Hx");
  EXPECT_EQ(ansi.cell(1, 23).ch, U'q') << "its margins cannot be switched off";
  EXPECT_EQ(ansi.cell(80, 24).ch, U'x');
  ansi.feed("\x1b[25;79Hb\x1b[D\x1b[1@a");
  EXPECT_EQ(ansi.cell(79, 25).ch, U'a') << "an inserted cell pushes the one before it into the corner";
  EXPECT_EQ(ansi.cell(80, 25).ch, U'b');
  EXPECT_EQ(ansi.cell(80, 24).ch, U'x') << "and nothing scrolls";
  ansi.feed("\x1b[25;79Hd\x1b[D\x1b[4hc\x1b[4l");
  EXPECT_EQ(ansi.cell(79, 25).ch, U'c') << "so does insert mode";
  EXPECT_EQ(ansi.cell(80, 25).ch, U'd');

  vt::Terminal mono(vt::Terminal::quirks_of("vt220"));
  mono.feed("\x1b[31;44;7mr\x1b[0;1;93mb");
  EXPECT_EQ(mono.cell(1, 1).fg, -1) << "no colours";
  EXPECT_EQ(mono.cell(1, 1).bg, -1);
  EXPECT_TRUE(mono.cell(1, 1).reverse);
  EXPECT_TRUE(mono.cell(2, 1).bold);
}

// libvterm judges only where it plays what the variant describes, and it must see
// what our emulator sees there.
TEST(RendererEmulator, LibvtermPlaysTheTerminalsItJudges) {
  vt::Libvterm libvterm;
  libvterm.feed("\x1b[44m\x1b[H\x1b[2J\x1b[3;1H\x1b[93;41mab\x1b[K\x1b[1;33m\x1b[4;2H\x1b[3X");
  vt::Shown shown = libvterm.shown();
  EXPECT_EQ(shown.cell(1, 1).bg, 4) << "erased with the background";
  EXPECT_EQ(shown.cell(80, 3).bg, 1);
  EXPECT_EQ(shown.cell(2, 3).ch, U'b');
  EXPECT_EQ(shown.cell(2, 3).fg, 11);
  EXPECT_EQ(shown.cell(4, 4).bg, 1);
  EXPECT_EQ(shown.cursor_column, 2);
  EXPECT_EQ(shown.cursor_row, 4);
  EXPECT_TRUE(shown.cursor_visible);
  libvterm.feed("\x1b[?25l\x1b[1;1H\xd0\x94\x1b[0m\x1b[25;80Hz");
  shown = libvterm.shown();
  EXPECT_FALSE(shown.cursor_visible);
  EXPECT_EQ(shown.cell(1, 1).ch, U'Д');
  EXPECT_TRUE(shown.cell(1, 1).bold);
  EXPECT_EQ(shown.cell(80, 25).ch, U'z') << "the wrap waits for the next character";
  EXPECT_EQ(shown.cell(80, 25).bg, -1);

  for (const Variant& v : all_variants()) {
    const variants::Variant variant = v.make();
    const bool libvterm_judges = vt::Libvterm::plays(variant.quirks);
    const std::string_view name = v.name;
    EXPECT_EQ(libvterm_judges, name == "xterm" || name == "eight_colours" || name == "without_erases_and_steps" ||
                                   name == "plain_reset" || name == "colours_256" || name == "direct_colours" ||
                                   name == "larger" ||
                                   name == "one_column_and_row_more")
        << v.name;
  }
}

// ---- Scripted steps around the cursor ----

// Where what the terminal holds in a blank matters: under the cursor, which shows the
// blank's foreground. Each step changes the screen and is shown on xterm.
struct StepsCase {
  const char* name;
  std::vector<std::function<void(Screen&)>> steps;
};

void PrintTo(const StepsCase& c, std::ostream* os) { *os << c.name; }

const StepsCase kStepsCases[] = {
    {"a blank under the cursor is stepped over, not written in another colour",
     {[](Screen& s) {
        s.gotoxy(2, 3);
        s.set_cursor_visible(true);
      },
      [](Screen& s) {
        s.textcolor(12);
        s.poke(1, 3, 'A');
        s.poke(3, 3, 'C');
      }}},
    {"a blank written again on the way keeps the colour it was written in",
     {[](Screen& s) {
        s.set_cursor_visible(false);
        s.poke(1, 3, 'a'), s.poke(2, 3, 'b'), s.poke(3, 3, 'c');
      },
      [](Screen& s) { s.poke(2, 3, ' '); },
      [](Screen& s) {
        s.textcolor(12);
        s.poke(1, 3, 'A');
        s.poke(3, 3, 'C');
      },
      [](Screen& s) {
        s.gotoxy(2, 3);
        s.set_cursor_visible(true);
      }}},
    {"the cursor moves onto erased blanks as a line is typed",
     {[](Screen& s) {
        s.textbackground(1);
        s.textcolor(14);
        s.clrscr();
        s.gotoxy(5, 8);
      },
      [](Screen& s) { s.write("p = "); }, [](Screen& s) { s.write("1"); },
      [](Screen& s) {
        s.textcolor(15);
        s.write("3");
      },
      [](Screen& s) { s.write("\b \b"); }}},
};

class RendererSteps : public testing::TestWithParam<StepsCase> {};

TEST_P(RendererSteps, ShowTheCellUnderTheCursorExactly) {
  Player player(all_variants().front());
  Screen screen;
  for (std::size_t i = 0; i < GetParam().steps.size(); ++i) {
    GetParam().steps[i](screen);
    const std::string sent = player.show(screen);
    EXPECT_TRUE(player.shows(screen)) << "step " << i << ", sent " << spelled(sent);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererSteps, testing::ValuesIn(kStepsCases), case_name<StepsCase>);

// ---- Exact bytes for small changes ----

enum class CapsKind { Xterm, Eight, None, Ansi, AnsiInsertMode, NoCorner, Colours256, Direct, NoHiding };

TerminalCaps caps_of(CapsKind kind) {
  switch (kind) {
    case CapsKind::Eight: return eight_colours().caps;
    case CapsKind::None: return monochrome().caps;
    case CapsKind::Ansi: return ansi_like(false).caps;
    case CapsKind::AnsiInsertMode: return ansi_like(true).caps;
    case CapsKind::NoCorner: return last_cell_scrolls(false).caps;
    case CapsKind::Colours256: return xterm_with<variants::colours_256>().caps;
    case CapsKind::Direct: return xterm_with<variants::direct_colours>().caps;
    case CapsKind::NoHiding: return xterm_with<variants::cursor_always_shown>().caps;
    default: return console::xterm_caps();
  }
}

void fill_row(Screen& s, int row, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    s.poke(static_cast<int>(i) + 1, row, static_cast<unsigned char>(text[i]));
}

void blank_columns(Screen& s, int row, int from, int to) {
  for (int c = from; c <= to; ++c) s.poke(c, row, ' ');
}

struct BytesCase {
  const char* name;
  CapsKind caps;
  std::function<void(Screen&)> before;  // drawn by the first update, with the cursor hidden
  std::function<void(Screen&)> change;
  std::string expected;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

const std::string kRowOfX(80, 'x');

const BytesCase kBytesCases[] = {
    {"nothing changed", CapsKind::Xterm, [](Screen&) {}, [](Screen&) {}, ""},
    {"blanks whose foreground only changed", CapsKind::Xterm, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(14);
       s.poke(5, 5, ' ');
       s.poke(6, 5, 0x00);
       s.poke(7, 5, 0xFF);
     },
     ""},
    {"one cell: a move, one merged colour change, the glyph", CapsKind::Xterm, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(14);
       s.textbackground(1);
       s.poke(10, 3, 'A');
     },
     "\x1b[3;10H\x1b[93;44mA"},
    {"256 colours: the nearest fixed entries, in one SGR", CapsKind::Colours256, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(14);
       s.textbackground(1);
       s.poke(10, 3, 'A');
       s.textcolor(6);
       s.poke(11, 3, 'B');
     },
     "\x1b[3;10H\x1b[38;5;227;48;5;19mA\x1b[38;5;130mB"},
    {"256 colours: the grays from the gray ramp, black and white from the cube", CapsKind::Colours256,
     [](Screen&) {},
     [](Screen& s) {
       s.textbackground(7);
       s.textcolor(8);
       s.poke(1, 2, 'g');
       s.textbackground(0);
       s.textcolor(15);
       s.poke(2, 2, 'w');
     },
     "\x1b[2;1H\x1b[38;5;240;48;5;248mg\x1b[38;5;231;48;5;16mw"},
    {"direct colour: the VGA values themselves", CapsKind::Direct, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(6);
       s.textbackground(7);
       s.poke(10, 3, 'A');
     },
     "\x1b[3;10H\x1b[38;2;170;85;0;48;2;170;170;170mA"},
    {"direct colour: blink goes off with a reset joined to the colours", CapsKind::Direct,
     [](Screen& s) {
       s.textcolor(14 | 0x80);
       s.poke(1, 1, 'Z');
     },
     [](Screen& s) {
       s.textcolor(14);
       s.poke(2, 1, 'Y');
     },
     "\x1b(B\x1b[0;38;2;255;255;85;48;2;0;0;0mY"},
    {"the cursor that cannot be hidden waits in the last cell", CapsKind::NoHiding,
     [](Screen& s) { s.set_cursor_visible(true); },
     [](Screen& s) {
       s.set_cursor_visible(false);
       s.poke(3, 3, 'x');
     },
     "\x1b[3;3Hx\x1b[25;80H"},
    {"after a clear the cursor is known to be home", CapsKind::Xterm, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(4);
       s.textbackground(2);
       s.poke(1, 1, 0x84);  // Д
     },
     "\x1b[31;42m\xD0\x94"},
    {"the cursor shown at its place", CapsKind::Xterm, [](Screen& s) { s.poke(7, 4, 'c'); },
     [](Screen& s) {
       s.gotoxy(7, 4);
       s.set_cursor_visible(true);
     },
     // The terminal's cursor is just past the 'c': one step back.
     "\b\x1b[?12l\x1b[?25h"},
    {"the cursor hidden", CapsKind::Xterm, [](Screen& s) { s.set_cursor_visible(true); },
     [](Screen& s) { s.set_cursor_visible(false); }, "\x1b[?25l"},
    {"bells since the last update ring once", CapsKind::Xterm, [](Screen&) {},
     [](Screen& s) { s.write("\a\a\a"); }, "\a"},
    {"a row's blank tail is erased to the end", CapsKind::Xterm, [](Screen& s) { fill_row(s, 5, kRowOfX); },
     [](Screen& s) { blank_columns(s, 5, 30, 80); }, "\x1b[5;30H\x1b[K"},
    {"a long blank run inside a row is erased by count", CapsKind::Xterm,
     [](Screen& s) { fill_row(s, 5, kRowOfX); }, [](Screen& s) { blank_columns(s, 5, 10, 29); },
     "\x1b[5;10H\x1b[20X"},
    {"a blank run that stops short of the row's end is erased by count", CapsKind::Xterm,
     [](Screen& s) { fill_row(s, 5, kRowOfX); }, [](Screen& s) { blank_columns(s, 5, 30, 79); },
     "\x1b[5;30H\x1b[50X"},
    {"a short blank run is written", CapsKind::Xterm, [](Screen& s) { fill_row(s, 5, kRowOfX); },
     [](Screen& s) { blank_columns(s, 5, 10, 14); }, "\x1b[5;10H     "},
    {"a short gap is written again instead of a move", CapsKind::Xterm,
     [](Screen& s) { fill_row(s, 3, "abcdefgh"); },
     [](Screen& s) {
       s.poke(2, 3, 'B');
       s.poke(5, 3, 'E');
     },
     "\x1b[3;2HBcdE"},
    {"a longer gap is stepped over", CapsKind::Xterm,
     [](Screen& s) { fill_row(s, 3, "abcdefghijklmnopqrstuvwxyz"); },
     [](Screen& s) {
       s.poke(2, 3, 'B');
       s.poke(20, 3, 'T');
     },
     "\x1b[3;2HB\x1b[17CT"},
    {"a gap is counted in bytes, not cells", CapsKind::Xterm,
     [](Screen& s) { fill_row(s, 3, "абвгд"_cp866); },
     [](Screen& s) {
       s.poke(1, 3, 'X');
       s.poke(4, 3, 'Y');
     },
     // Five steps back from after the last letter are cheaper than CUP.
     "\b\b\b\b\bX\x1b[2CY"},
    {"a gap in other colours is not written again", CapsKind::Xterm,
     [](Screen& s) {
       fill_row(s, 3, "ab");
       s.textcolor(12);
       s.poke(3, 3, 'c');
       s.textcolor(7);
       s.poke(4, 3, 'd');
     },
     [](Screen& s) {
       s.poke(2, 3, 'B');
       s.poke(4, 3, 'D');
     },
     "\b\b\bB\x1b[1CD"},
    {"a long way back is a cursor move", CapsKind::Xterm, [](Screen& s) { fill_row(s, 3, "abcdefgh"); },
     [](Screen& s) { s.poke(1, 3, 'X'); }, "\x1b[3;1HX"},
    {"a blinking cell", CapsKind::Xterm, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(14 | 0x80);
       s.poke(1, 1, 'Z');
     },
     "\x1b[5;93mZ"},
    {"blink goes off only with a reset", CapsKind::Xterm,
     [](Screen& s) {
       s.textcolor(14 | 0x80);
       s.poke(1, 1, 'Z');
     },
     [](Screen& s) {
       s.textcolor(14);
       s.poke(2, 1, 'Y');
     },
     "\x1b(B\x1b[0;93;40mY"},
    {"eight colours: bright is bold", CapsKind::Eight, [](Screen&) {},
     [](Screen& s) {
       s.textcolor(11);
       s.poke(1, 1, 'C');
     },
     "\x1b[1;36mC"},
    {"eight colours: bold goes off only with a reset", CapsKind::Eight,
     [](Screen& s) {
       s.textcolor(14);
       s.poke(1, 1, 'A');
     },
     [](Screen& s) {
       s.textcolor(6);
       s.poke(1, 2, 'B');
     },
     "\x1b[2;1H\x1b(B\x1b[0;33;40mB"},
    {"no colours: light gray behind is reverse", CapsKind::None, [](Screen&) {},
     [](Screen& s) {
       s.textbackground(7);
       s.textcolor(1);
       s.poke(1, 1, 'R');
     },
     "\x1b[7mR"},
    {"no colours: another background is not", CapsKind::None, [](Screen&) {},
     [](Screen& s) {
       s.textbackground(1);
       s.textcolor(14);
       s.poke(1, 1, 'N');
       s.textcolor(6);
       s.poke(2, 1, 'n');
     },
     "\x1b[1mN\x1b(B\x1b[mn"},
    {"no colours: a reversed blank is written, not erased", CapsKind::None,
     [](Screen& s) { fill_row(s, 5, kRowOfX); },
     [](Screen& s) {
       s.textbackground(7);
       blank_columns(s, 5, 30, 80);
     },
     "\x1b[5;30H\x1b[7m" + std::string(51, ' ')},
    {"ansi: the corner is written one to the left and pushed in by an inserted cell", CapsKind::Ansi,
     [](Screen& s) { fill_row(s, 25, kRowOfX); }, [](Screen& s) { s.poke(80, 25, 'Z'); },
     "\x1b[DZ\x1b[D\x1b[1@x"},
    {"ansi: the same in insert mode", CapsKind::AnsiInsertMode, [](Screen& s) { fill_row(s, 25, kRowOfX); },
     [](Screen& s) { s.poke(80, 25, 'Z'); }, "\x1b[DZ\x1b[D\x1b[4hx\x1b[4l"},
    {"a corner that can be neither written nor inserted is erased", CapsKind::NoCorner,
     [](Screen& s) { fill_row(s, 25, kRowOfX); },
     [](Screen& s) {
       s.textbackground(4);
       s.poke(80, 25, ' ');
     },
     "\x1b[41m\x1b[K"},
};

class RendererBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(RendererBytes, SendsExactly) {
  const BytesCase& c = GetParam();
  Screen screen;
  screen.set_cursor_visible(false);
  c.before(screen);
  Renderer renderer(caps_of(c.caps));
  renderer.update(screen);
  c.change(screen);
  EXPECT_EQ(spelled(renderer.update(screen)), spelled(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, RendererBytes, testing::ValuesIn(kBytesCases), case_name<BytesCase>);

TEST(RendererBytes, AMessageClearsAndTheNextUpdateDrawsEverything) {
  Renderer renderer(console::xterm_caps());
  Screen screen;
  screen.textbackground(1);
  screen.clrscr();
  screen.write("Данные"_cp866);
  vt::Terminal terminal;
  terminal.feed(renderer.update(screen));
  const std::string message = renderer.message(kTooSmallShort);
  EXPECT_EQ(spelled(message), spelled("\x1b[?25l\x1b(B\x1b[m\x1b[H\x1b[2J\x1b[13;36HToo small"));
  terminal.feed(message);
  terminal.feed(renderer.update(screen));
  EXPECT_EQ(terminal.difference(screen), "");
  EXPECT_TRUE(terminal.cursor_visible());
  EXPECT_EQ(terminal.cursor_column(), 7);
}

// A terminal that turns out to take 256 colours, though its description says 16:
// everything is drawn again, in the nearest fixed entries.
TEST(RendererColours, ChangedColoursRepaintEverythingInThem) {
  Renderer renderer(console::xterm_caps());
  Screen screen;
  screen.textbackground(1);
  screen.textcolor(14);
  screen.clrscr();
  screen.write("p = 11");
  vt::Terminal terminal;
  terminal.feed(renderer.update(screen));
  ASSERT_EQ(terminal.difference(screen), "");
  terminal.feed("\x1b[m\x1b[H\x1b[2J");  // the user's palette, say, and nothing else known
  renderer.change_colours(console::vga_256_colours());
  const std::string again = renderer.update(screen);
  terminal.feed(again);
  EXPECT_EQ(terminal.difference(screen), "");
  EXPECT_NE(again.find("48;5;19m"), std::string::npos) << spelled(again);
  EXPECT_NE(again.find("\x1b[38;5;227m"), std::string::npos) << spelled(again);
  EXPECT_EQ(again.find("\x1b[93"), std::string::npos) << spelled(again);
  EXPECT_EQ(renderer.update(screen), "");
}

// ---- A terminal larger than the screen ----

// All of the terminal but the picture, which must be black blanks.
std::string border_of(const vt::Terminal& t, int columns, int rows, int left, int top) {
  std::string out;
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= columns; ++column) {
      if (column > left && column <= left + kColumns && row > top && row <= top + kRows) continue;
      const vt::Terminal::Cell& c = t.cell(column, row);
      if (c.ch != U' ' || c.bg != 0) return std::to_string(column) + "," + std::to_string(row);
    }
  return {};
}

// The picture in the middle of the window, black around it after each clear, the
// cursor moved with the picture; the border is painted once, not with each update.
TEST(RendererLarger, CentresThePictureInABlackBorderPaintedOncePerClear) {
  const struct {
    const char* name;
    variants::Variant variant;
    int columns, rows, left, top;
  } cases[] = {
      {"xterm", variants::Variant{}, 100, 31, 10, 3},
      {"xterm, odd sizes", variants::Variant{}, 121, 26, 20, 0},
      {"no bce", erase_to_default_colours(), 100, 31, 10, 3},
      {"ansi", ansi_like(false), 90, 40, 5, 7},
  };
  for (const auto& c : cases) {
    Renderer renderer(c.variant.caps);
    renderer.resize(c.columns, c.rows);
    vt::Terminal terminal(c.variant.quirks, c.columns, c.rows);
    terminal.feed("\x1b[47m\x1b[2J");  // a light gray clear left by something else
    Screen screen;
    screen.textbackground(1);
    screen.clrscr();
    screen.write("Данные"_cp866);
    terminal.feed(renderer.update(screen));
    EXPECT_EQ(terminal.difference(screen), "") << c.name;
    EXPECT_EQ(border_of(terminal, c.columns, c.rows, c.left, c.top), "") << c.name;
    EXPECT_EQ(terminal.cell(c.left + 1, c.top + 1).ch, U'Д') << c.name;
    EXPECT_EQ(terminal.cursor_column(), c.left + 7) << c.name;
    EXPECT_EQ(terminal.cursor_row(), c.top + 1) << c.name;

    // A mark in the border, behind the renderer's back, stays through updates that
    // change every cell; a forgotten terminal is cleared and its border painted again.
    terminal.feed("\x1b" "7\x1b[1;1H#\x1b" "8");
    screen.textbackground(7);
    screen.clrscr();
    const std::string changed = renderer.update(screen);
    terminal.feed(changed);
    EXPECT_EQ(terminal.cell(1, 1).ch, U'#') << c.name << ": " << spelled(changed);
    EXPECT_TRUE(terminal.difference(screen).starts_with("column 1, row 1 of the terminal")) << c.name;
    renderer.forget();
    terminal.feed(renderer.update(screen));
    EXPECT_EQ(terminal.difference(screen), "") << c.name;
  }
}

// The picture's bottom-right cell is an ordinary one once it is not the terminal's.
TEST(RendererLarger, TheLastCellRulesApplyOnlyWhereThePictureTouchesTheCorner) {
  Renderer renderer(ansi_like(false).caps);
  renderer.resize(81, 25);
  Screen screen;
  screen.set_cursor_visible(false);
  renderer.update(screen);
  screen.poke(kColumns, kRows, 'Z');
  EXPECT_EQ(spelled(renderer.update(screen)), spelled("\x1b[25;80H\x1b[37mZ"));
}

// A new size paints everything again, in the new place.
TEST(RendererLarger, AResizeRepaintsInTheNewMiddle) {
  Renderer renderer(console::xterm_caps());
  Screen screen;
  screen.textbackground(2);
  screen.clrscr();
  screen.poke(1, 1, 'a');
  renderer.resize(100, 31);
  renderer.update(screen);
  renderer.resize(120, 41);
  vt::Terminal terminal({}, 120, 41);
  terminal.feed(renderer.update(screen));
  EXPECT_EQ(terminal.difference(screen), "");
  EXPECT_EQ(terminal.cell(21, 9).ch, U'a');
  EXPECT_EQ(border_of(terminal, 120, 41, 20, 8), "");
  renderer.resize(120, 41);
  EXPECT_EQ(renderer.update(screen), "") << "the same size again is no change";
}

// ---- What realistic steps cost ----

struct CostCase {
  const char* name;
  std::function<void(Screen&)> before;  // on top of the menu screen
  std::function<void(Screen&)> change;
};

void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

// The menu of the program: a bar of ten-cell items over a framed page.
void menu_screen(Screen& s) {
  s.set_cursor_visible(false);
  s.textbackground(1);
  s.textcolor(14);
  s.clrscr();
  s.textbackground(3);
  s.textcolor(0);
  s.window(1, 1, kColumns, 1);
  s.clrscr();
  s.write("  Данные   Ключи     Шифр      Запуск    Выход"_cp866);
  s.window(1, 1, kColumns, kRows);
  s.textbackground(1);
  s.textcolor(15);
  for (int x = 2; x < kColumns; ++x) s.poke(x, 3, 0xCD), s.poke(x, 24, 0xCD);
  for (int y = 3; y <= 24; ++y) s.poke(1, y, 0xBA), s.poke(kColumns, y, 0xBA);
  s.gotoxy(5, 6);
  s.write("Открытый ключ (e, n) и закрытый ключ (d, n)"_cp866);
}

void paint(Screen& s, int column, int row, int width, int attr) {
  s.textcolor(attr & 0x8F);
  s.textbackground((attr >> 4) & 7);
  for (int x = column; x < column + width; ++x) s.poke(x, row, s.cell(x, row).ch);
}

const CostCase kCostCases[] = {
    {"a menu highlight moves", [](Screen&) {},
     [](Screen& s) {
       paint(s, 1, 1, 10, 0x1E);
       paint(s, 11, 1, 10, 0x30);
     }},
    {"a typed digit and the cursor after it",
     [](Screen& s) {
       s.textbackground(1);
       s.textcolor(15);
       s.gotoxy(5, 8);
       s.write("p = 1");
       s.set_cursor_visible(true);
     },
     [](Screen& s) { s.write("7"); }},
    {"a box opens over the page", [](Screen&) {},
     [](Screen& s) {
       s.window(20, 9, 60, 16);
       s.textbackground(7);
       s.textcolor(0);
       s.clrscr();
       s.gotoxy(3, 2);
       s.write("Простое число p:"_cp866);
       s.window(1, 1, kColumns, kRows);
     }},
    {"a status line is rewritten", [](Screen&) {},
     [](Screen& s) {
       s.textbackground(3);
       s.textcolor(0);
       s.gotoxy(1, 25);
       s.write(" Esc - выход   Enter - выбор"_cp866);
     }},
};

class RendererCost : public testing::TestWithParam<CostCase> {};

TEST_P(RendererCost, StaysNearTheLeastItCouldBe) {
  Screen before;
  menu_screen(before);
  paint(before, 11, 1, 10, 0x1E);
  GetParam().before(before);
  Screen after = before;
  GetParam().change(after);

  Renderer renderer(console::xterm_caps());
  vt::Terminal terminal;
  terminal.feed(renderer.update(before));
  vt::Pen pen;
  vt::lower_bound(nullptr, before, pen);
  const std::size_t least = vt::lower_bound(&before, after, pen);
  ASSERT_GT(least, 0u);
  const std::string sent = renderer.update(after);
  terminal.feed(sent);
  EXPECT_EQ(terminal.difference(after), "");
  EXPECT_LE(sent.size(), least * 11 / 10 + 16) << "least " << least << ", sent " << spelled(sent);
}

INSTANTIATE_TEST_SUITE_P(Steps, RendererCost, testing::ValuesIn(kCostCases), case_name<CostCase>);

// ---- The program's screens on real descriptions ----

// The screens at the program's key waits on its way through the menu, the about box
// and a data dialog to the exit.
std::vector<Screen> program_screens() {
  console::HeadlessBackend b;
  b.extended(77), b.extended(77), b.key(13);  // the about box
  b.key(' '), b.key(' ');
  b.extended(75), b.extended(75), b.key(13);  // the data dialog
  b.input = "3\n11\n";
  b.key(' '), b.key('a'), b.key(27), b.key(' ');
  b.extended(75), b.key(13);  // the exit item
  scenario::run(b);
  return b.key_waits;
}

// The first of them that shows `text`.
const Screen& first_with(const std::vector<Screen>& screens, const std::string& text) {
  for (const Screen& s : screens)
    if (console::screen_text(s).find(text) != std::string::npos) return s;
  ADD_FAILURE() << "no screen shows " << text;
  return screens.front();
}

std::array<std::string, 256> utf8_glyphs() {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) glyphs[b] = console::to_utf8(console::kCp866[b]);
  return glyphs;
}

// A row as a monochrome terminal shows it: r reversed, n normal; capitals where a
// character (not a blank) is bold.
std::string looks(const vt::Terminal& t, int row) {
  std::string out;
  for (int column = 1; column <= kColumns; ++column) {
    const vt::Terminal::Cell& c = t.cell(column, row);
    const char letter = c.reverse ? 'r' : 'n';
    out += c.bold && c.ch != U' ' ? static_cast<char>(letter - 'a' + 'A') : letter;
  }
  return out;
}

// vt220 has no colours: the highlighted item, the boxes and the prompt stand out
// from what is around them as on a monochrome PC display.
TEST(RendererOnDescriptions, Vt220ShowsLightGrayAsReverseAndBrightAsBold) {
  const descriptions::Loaded vt220("vt220");
  ASSERT_TRUE(vt220.ok());
  Renderer renderer(console::load_caps(utf8_glyphs()));
  vt::Terminal terminal(vt::Terminal::quirks_of("vt220"));
  const std::vector<Screen> screens = program_screens();
  for (const Screen& s : screens) {
    terminal.feed(renderer.update(s));
    EXPECT_EQ(terminal.difference(s), "");
  }
  const auto show = [&](const std::string& text) {
    const Screen& s = first_with(screens, text);
    terminal.feed(renderer.update(s));
    ASSERT_EQ(terminal.difference(s), "");
  };
  using scenario::runs;
  show("Выберите");
  EXPECT_EQ(looks(terminal, 1), runs({{10, 'n'}, {70, 'r'}})) << "the highlighted item, the others, the blocks";
  EXPECT_EQ(looks(terminal, 2), std::string(80, 'r')) << "the shade on light gray";
  show("Vemolarinta");
  EXPECT_EQ(looks(terminal, 12), runs({{13, 'n'}, {51, 'r'}, {16, 'n'}})) << "the about box on magenta";
  show("Vvodite");
  EXPECT_EQ(looks(terminal, 10), runs({{19, 'n'}, {2, 'r'}, {7, 'R'}, {1, 'r'}, {4, 'R'}, {1, 'r'}, {4, 'R'}, {1, 'r'},
                                       {3, 'R'}, {1, 'r'}, {13, 'R'}, {2, 'r'}, {22, 'n'}}))
      << "the prompt in bright yellow on the box, the shadow, the blue screen";
  EXPECT_EQ(looks(terminal, 15), runs({{19, 'n'}, {39, 'r'}, {22, 'n'}})) << "the box's last row and its shadow";
}

// NO_COLOR on a terminal of 256 colours: the monochrome screen, without a colour sent.
TEST(RendererOnDescriptions, NoColorDrawsTheMonochromeScreen) {
  const descriptions::Loaded xterm("xterm-256color");
  ASSERT_TRUE(xterm.ok());
  Renderer renderer(console::load_caps(utf8_glyphs(), {}, {.no_color = true}));
  vt::Terminal terminal({.monochrome = true}), in_colour;
  const std::vector<Screen> screens = program_screens();
  for (const Screen& s : screens) {
    const std::string sent = renderer.update(s);
    terminal.feed(sent);
    in_colour.feed(sent);
    EXPECT_EQ(terminal.difference(s), "");
    for (int row = 1; row <= kRows; ++row)
      for (int column = 1; column <= kColumns; ++column) {
        const vt::Terminal::Cell& c = in_colour.cell(column, row);
        ASSERT_TRUE(c.fg == -1 && c.bg == -1) << "a colour at " << column << "," << row << ": " << spelled(sent);
      }
  }
  terminal.feed(renderer.update(first_with(screens, "Выберите")));
  EXPECT_EQ(looks(terminal, 1), scenario::runs({{10, 'n'}, {70, 'r'}}));
}

// Terminals whose last cell scrolls (am without xenl), and how the emulator must
// play each: every screen is drawn and nothing scrolls. The bottom-right cell is
// written with the margins off (qansi), inserted from the cell before it (ansi),
// or erased where an erase leaves it (cons25, whose erases take the background);
// pcansi cannot draw the light gray one at all. qansi counts colours as the PC
// does (setf).
struct LastCellCase {
  const char* name;  // the terminal's, as TERM gives it
  vt::Terminal::Quirks quirks;
  bool corner_drawn;
};

void PrintTo(const LastCellCase& c, std::ostream* os) { *os << c.name; }

const LastCellCase kLastCellCases[] = {
    {"ansi", vt::Terminal::quirks_of("ansi"), true},
    {"cons25", {.erase_uses_background = true, .wraps_at_once = true, .fixed_margins = true}, true},
    {"pcansi", {.erase_uses_background = false, .wraps_at_once = true, .fixed_margins = true}, false},
    {"qansi", {.erase_uses_background = false, .wraps_at_once = true}, true},
};

class RendererOnLastCellScrolling : public testing::TestWithParam<LastCellCase> {};

TEST_P(RendererOnLastCellScrolling, DrawsEveryScreenWithoutScrolling) {
  const LastCellCase& c = GetParam();
  const descriptions::Loaded loaded(c.name);
  ASSERT_TRUE(loaded.ok());
  const TerminalCaps caps = console::load_caps(utf8_glyphs());
  ASSERT_TRUE(caps.last_cell_scrolls);
  Renderer renderer(caps);
  vt::Terminal terminal(c.quirks);
  const std::vector<Screen> screens = program_screens();
  for (std::size_t i = 0; i < screens.size(); ++i) {
    terminal.feed(renderer.update(screens[i]));
    const std::string difference = terminal.difference(screens[i]);
    const bool only_the_corner = !c.corner_drawn && difference.starts_with("column 80, row 25:");
    EXPECT_TRUE(difference.empty() || only_the_corner) << "key wait " << i << ": " << difference;
  }
  // The menu's status line runs to the corner in light gray.
  terminal.feed(renderer.update(screens.front()));
  if (c.corner_drawn) {
    EXPECT_EQ(terminal.cell(80, 25).bg, 7);
  }
  EXPECT_EQ(terminal.cell(80, 24).ch, U'░') << "nothing scrolled";
}

INSTANTIATE_TEST_SUITE_P(Descriptions, RendererOnLastCellScrolling, testing::ValuesIn(kLastCellCases),
                         case_name<LastCellCase>);

}  // namespace
