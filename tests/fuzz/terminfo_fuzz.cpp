// Compiled terminal descriptions of any kind, loaded as the program loads them (the
// probe, the renderer's strings and the key names of the file's extended part) for a
// pseudo-terminal at 9600 baud, and a few screens drawn with them: nothing crashes,
// leaks or grows without bound.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "console/cp866.h"
#include "console/terminal/renderer.h"
#include "console/screen.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_file.h"
#include "console/terminal/terminfo_keys.h"

namespace {

const console::Renderer::Placed kNotice[] = {{"Need 80x25, now 60x20", 20, 10}};

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// A TERMINFO directory of the fuzzer's own, where each input becomes the entry
// "fuzz", and the terminal it is loaded for.
struct Place {
  std::string dir, entry;
  int master = -1, slave = -1;

  Place() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vemo-terminfo-fuzz.XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    std::filesystem::create_directory(dir + "/f");
    entry = dir + "/f/fuzz";
    ::setenv("TERMINFO", dir.c_str(), 1);
    ::unsetenv("TERMINFO_DIRS");
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    termios modes{};
    ::tcgetattr(slave, &modes);
    ::cfsetospeed(&modes, B9600);
    ::tcsetattr(slave, TCSANOW, &modes);
  }
  ~Place() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
};

std::array<std::string, 256> utf8_glyphs() {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) glyphs[b] = console::to_utf8(console::kCp866[b]);
  return glyphs;
}

// A few rows of text in colours, and the bottom-right cell, which may scroll.
console::Screen some_screen() {
  console::Screen s;
  for (int row = 1; row <= console::kRows; row += 6) {
    s.textbackground(row % 8);
    s.textcolor(row % 16 | (row % 4 == 1 ? 0x80 : 0));
    s.gotoxy(1 + row % 9, row);
    s.write("\xb0\xb1\xb2 text on row " + std::to_string(row));
  }
  s.gotoxy(console::kColumns, console::kRows);
  s.put('#');
  s.put(7);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Place place;
  static const std::array<std::string, 256> glyphs = utf8_glyphs();
  std::ofstream(place.entry, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  // The reader on its own, which must hold what ncurses may refuse.
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  console::terminfo_file::Description parsed;
  if (console::terminfo_file::parse(bytes, parsed)) {
    check(parsed.names.size() <= 512 && parsed.table.size() <= size);
    for (const auto* list : {&parsed.extended_booleans, &parsed.extended_numbers, &parsed.extended_strings})
      for (const auto& e : *list) check(e.name < static_cast<int>(parsed.table.size()) && parsed.name_of(e).size() < size);
    for (const auto& e : parsed.extended_strings) check(e.value < static_cast<int>(parsed.table.size()));
  }

  console::TerminalStrings strings;
  std::string error;
  if (!console::probe_terminal(place.slave, "fuzz", strings, error)) {
    check(!error.empty());
    return 0;
  }
  console::TerminalCaps caps = console::load_caps(glyphs);
  const std::optional<console::KeyContext> keys = console::read_key_context("fuzz", error);
  check(keys.has_value());
  for (const console::KeyString& k : keys->strings) check(!k.bytes.empty() && k.bytes.size() < size);
  console::unload_terminal();

  // An expansion is bounded, and so are its pad bytes: a second's worth at 9600 baud.
  check(caps.move_to(console::kColumns, console::kRows).size() <= 4096 + 9600 / 9);
  console::Renderer renderer(std::move(caps));
  console::Screen s = some_screen();
  renderer.update(s);
  renderer.message(kNotice);
  s.set_cursor_visible(false);
  renderer.update(s);
  return 0;
}
