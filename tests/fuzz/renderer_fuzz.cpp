// Arbitrary screen operations, shown every few operations on an emulated terminal of
// one of several kinds: the terminal shows the screen, with the cursor in its place,
// in our emulator and in libvterm where it plays that kind, and an update with
// nothing changed sends nothing.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp866.h"
#include "console/terminal/renderer.h"
#include "console/screen.h"
#include "tests/support/terminal_variants.h"
#include "tests/support/vt.h"
#include "tests/support/vterm_screen.h"
#include "screen_ops.h"

namespace {

const console::Renderer::Placed kTooSmall[] = {{"The terminal is too small", 28, 13}};

using console::kColumns;
using console::kRows;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The first byte picks the terminal: each bit takes something away from xterm (some
// bits mean more than one thing, under different others).
variants::Variant kind_of(std::uint8_t bits) {
  variants::Variant v;
  if ((bits & 1) && (bits & 128))  // no colours at all (vt220)
    variants::no_colours(v);
  else if (bits & 1)
    variants::eight_colours(v);
  if (bits & 2) {
    variants::last_cell_scrolls(v);
    // ansi: the margins stay; bits 5 and 6 say how a cell is inserted
    if (bits & 16) variants::fixed_margins(v, bits & 32, bits & 64);
  }
  if (bits & 4) variants::without_erases_and_steps(v, bits & 32);
  if (bits & 8) variants::erase_to_default_colours(v);
  if (bits & 64) variants::plain_reset(v);
  return v;
}

// What something else may leave on the terminal before the renderer is told to forget.
constexpr std::string_view kJunk[] = {
    "\x1b[1;5;7;31;46m\x1b[3;9Hjunk",
    "\x1b[?25h\x1b[7;80H*",
    "\x1b[?25l\x1b[44m\x1b[2J",
    "\x1b[94;43m\x1b[20;70Hxyz\x1b[K",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const variants::Variant k = kind_of(data[0]);
  console::Renderer renderer(k.caps);
  vt::Terminal terminal(k.quirks);
  // libvterm judges too, where it plays the terminal.
  std::optional<vt::Libvterm> libvterm;
  if (vt::Libvterm::plays(k.quirks)) libvterm.emplace();
  auto feed = [&](std::string_view bytes) {
    terminal.feed(bytes);
    if (libvterm) libvterm->feed(bytes);
  };
  console::Screen s;
  fuzz::Input in(data + 1, size - 1);
  auto show = [&] {
    feed(renderer.update(s));
    check(variants::difference(k, terminal.shown(), s).empty());
    if (libvterm) check(variants::difference(k, libvterm->shown(), s).empty());
    check(renderer.update(s).empty());
  };
  while (in.more()) {
    // The low six bits pick the operation; the top two, both set, show the screen after it.
    const int op = in.byte(), which = (op & 0x3F) % 13;
    switch (which) {
      case fuzz::kWindow:
      case fuzz::kClear:
      case fuzz::kGoto:
      case fuzz::kTextColour:
      case fuzz::kTextBackground:
      case fuzz::kWrite:
        fuzz::screen_op(s, which, in, fuzz::Args::Near, 120);
        break;
      case 6: {
        const int x = in.byte() % 82, y = in.byte() % 27;
        s.poke(x, y, static_cast<unsigned char>(in.byte()));
        break;
      }
      case 7:
        s.set_cursor_visible((in.byte() & 1) != 0);
        break;
      case 8:  // the bottom-right cell, which scrolls the whole screen
        s.window(1, 1, kColumns, kRows);
        s.gotoxy(kColumns, kRows);
        s.put(static_cast<unsigned char>(in.byte()));
        break;
      case 9:
        feed(kJunk[in.byte() % std::size(kJunk)]);
        renderer.forget();
        break;
      case 10:
        feed(renderer.message(kTooSmall));
        break;
      case 11: {  // a cell beside the cursor, which stays
        const int dx = in.byte() % 9 - 4;
        s.poke(s.cursor_column() + dx, s.cursor_row(), static_cast<unsigned char>(in.byte()));
        break;
      }
      default:
        break;
    }
    if ((op & 0xC0) == 0xC0 || which == 12) show();
  }
  show();
  return 0;
}
