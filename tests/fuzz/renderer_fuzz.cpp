// Arbitrary screen operations, shown every few operations on an emulated terminal of
// one of several kinds: the terminal shows the screen, with the cursor in its place,
// and an update with nothing changed sends nothing.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "console/cp866.h"
#include "console/renderer.h"
#include "console/screen.h"
#include "tests/support/vt.h"
#include "tests/support/xterm_caps.h"

namespace {

using console::kColumns;
using console::kRows;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The first byte picks the terminal: each bit takes something away from xterm (some
// bits mean more than one thing, under different others).
struct Kind {
  console::TerminalCaps caps = console::xterm_caps();
  vt::Terminal::Quirks quirks;
  bool last_cell_unwritable = false;
};

Kind kind_of(std::uint8_t bits) {
  Kind k;
  if ((bits & 1) && (bits & 128)) {  // no colours at all (vt220)
    k.caps.colours = console::TerminalCaps::Colours::None;
    for (std::string& s : k.caps.foreground) s.clear();
    for (std::string& s : k.caps.background) s.clear();
    k.quirks.monochrome = true;
  } else if (bits & 1) {
    k.caps.colours = console::TerminalCaps::Colours::Eight;
    for (int i = 8; i < 16; ++i) k.caps.foreground[i].clear();
  }
  if (bits & 2) {
    k.caps.last_cell_scrolls = true;
    k.quirks.wraps_at_once = true;
    if (bits & 16) {  // ansi: the margins stay; bits 5 and 6 say how a cell is inserted
      k.caps.margins_off.clear();
      k.caps.margins_on.clear();
      k.quirks.fixed_margins = true;
      if (!(bits & 32)) k.caps.insert_blank.clear();
      if (!(bits & 64)) k.caps.insert_on.clear(), k.caps.insert_off.clear();
      k.last_cell_unwritable = k.caps.insert_blank.empty() && k.caps.insert_on.empty();
    }
  }
  if (bits & 4) {
    k.caps.erase_characters = nullptr;
    k.caps.move_right = nullptr;
    k.caps.erase_all.clear();
    if (bits & 32) k.caps.clear_to_line_end.clear();
  }
  if (bits & 8) {
    k.caps.erase_uses_background = false;
    k.quirks.erase_uses_background = false;
  }
  if (bits & 64) k.caps.reset = "\x1b[0m";
  return k;
}

// What something else may leave on the terminal before the renderer is told to forget.
constexpr std::string_view kJunk[] = {
    "\x1b[1;5;7;31;46m\x1b[3;9Hjunk",
    "\x1b[?25h\x1b[7;80H*",
    "\x1b[?25l\x1b[44m\x1b[2J",
    "\x1b[94;43m\x1b[20;70Hxyz\x1b[K",
};

void check_shown(const Kind& k, const vt::Terminal& t, const console::Screen& s) {
  const std::string difference = t.difference(s);
  check(difference.empty() ||
        (k.last_cell_unwritable && std::string_view(difference).starts_with("column 80, row 25:")));
  check(t.cursor_visible() == s.cursor_visible());
  if (!s.cursor_visible()) return;
  const int column = s.cursor_column(), row = s.cursor_row();
  check(t.cursor_column() == column && t.cursor_row() == row);
  // The cursor shows the foreground of the cell under it, a blank's too.
  const console::Cell& want = s.cell(column, row);
  if (console::is_blank(want.ch) && !k.quirks.monochrome &&
      !(k.last_cell_unwritable && column == kColumns && row == kRows)) {
    const vt::Terminal::Cell& got = t.cell(column, row);
    int fg = got.fg < 0 ? 7 : got.fg;
    if (got.bold && fg < 8) fg += 8;
    check(fg == console::ansi_colour(want.attr & 15));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Kind k = kind_of(data[0]);
  console::Renderer renderer(k.caps);
  vt::Terminal terminal(k.quirks);
  console::Screen s;
  std::size_t i = 1;
  auto next = [&]() -> int { return i < size ? data[i++] : 0; };
  auto show = [&] {
    terminal.feed(renderer.update(s));
    check_shown(k, terminal, s);
    check(renderer.update(s).empty());
  };
  while (i < size) {
    // The low six bits pick the operation; the top two, both set, show the screen after it.
    const int op = next();
    switch ((op & 0x3F) % 13) {
      case 0: {
        const int l = next() % 82, t = next() % 27, r = next() % 82, b = next() % 27;
        s.window(l, t, r, b);
        break;
      }
      case 1:
        s.clrscr();
        break;
      case 2: {
        const int x = next() % 83, y = next() % 28;
        s.gotoxy(x, y);
        break;
      }
      case 3:
        s.textcolor(next());
        break;
      case 4:
        s.textbackground(next());
        break;
      case 5: {
        const int n = next() % 120;
        for (int j = 0; j < n && i < size; ++j) s.put(static_cast<unsigned char>(next()));
        break;
      }
      case 6: {
        const int x = next() % 82, y = next() % 27;
        s.poke(x, y, static_cast<unsigned char>(next()));
        break;
      }
      case 7:
        s.set_cursor_visible((next() & 1) != 0);
        break;
      case 8:  // the bottom-right cell, which scrolls the whole screen
        s.window(1, 1, kColumns, kRows);
        s.gotoxy(kColumns, kRows);
        s.put(static_cast<unsigned char>(next()));
        break;
      case 9:
        terminal.feed(kJunk[next() % std::size(kJunk)]);
        renderer.forget();
        break;
      case 10:
        terminal.feed(renderer.message("The terminal is too small", 28, 13));
        break;
      case 11: {  // a cell beside the cursor, which stays
        const int dx = next() % 9 - 4;
        s.poke(s.cursor_column() + dx, s.cursor_row(), static_cast<unsigned char>(next()));
        break;
      }
      default:
        break;
    }
    if ((op & 0xC0) == 0xC0 || (op & 0x3F) % 13 == 12) show();
  }
  show();
  return 0;
}
