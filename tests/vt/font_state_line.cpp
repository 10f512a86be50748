// What a virtual console holds of the user's settings, as one line: see font_state.h.
#include "font_state.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Xors each byte in and then multiplies modulo 2^64, so the order of the bytes counts too; with
// `n` at 0 it returns `h` and never reads `p`.
std::uint64_t fnv(const unsigned char* p, std::size_t n, std::uint64_t h = 1469598103934665603ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

int print_of(int fd) {
  static unsigned char glyphs[512 * 32 * 4];
  // Going in, the sizes tell the room in `glyphs`: 512 glyphs of 32 rows, 4 bytes a row. The call
  // replaces them with the font's own.
  console_font_op font{KD_FONT_OP_GET, 0, 32, 32, 512, glyphs};
  if (::ioctl(fd, KDFONTOP, &font) != 0) return std::perror("KDFONTOP"), 1;
  static unipair entries[0xFFFF];
  unimapdesc map{0xFFFF, entries};
  if (::ioctl(fd, GIO_UNIMAP, &map) != 0) return std::perror("GIO_UNIMAP"), 1;
  // Sorting makes the hash depend on which pairs the map holds, not on the order the kernel lists
  // them in.
  std::vector<std::uint32_t> sorted;
  for (unsigned i = 0; i < map.entry_ct; ++i) sorted.push_back(entries[i].unicode << 16 | entries[i].fontpos);
  std::sort(sorted.begin(), sorted.end());
  vt_mode mode{};
  if (::ioctl(fd, VT_GETMODE, &mode) != 0) return std::perror("VT_GETMODE"), 1;
  // The kernel pads each glyph to 32 rows whatever the font's height: 256 glyphs of 8x16 take 1 *
  // 32 * 256 = 8192 bytes.
  const std::size_t size = (font.width + 7) / 8 * 32 * font.charcount;
  std::printf("font %ux%u*%u %016llx map %u %016llx switching %s\n", font.width, font.height, font.charcount,
              static_cast<unsigned long long>(fnv(glyphs, size)), map.entry_ct,
              static_cast<unsigned long long>(
                  fnv(reinterpret_cast<const unsigned char*>(sorted.data()), sorted.size() * 4)),
              mode.mode == VT_AUTO ? "auto" : "process");
  return 0;
}

}  // namespace

int print_font_state(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY);
  if (fd < 0) return std::perror(path), 1;
  // The console reader asks again and again: the descriptor is not left open.
  const int status = print_of(fd);
  ::close(fd);
  return status;
}
