// Numbers read from arbitrary standard input, in chunks of any size: no crash, no
// hang, and every value equals a small reference model of the reading.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "console/streams.h"
#include "rsa/arithmetic.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// The reference: the same rules, written the plain way over the whole string.
struct Reference {
  const std::string& s;
  std::size_t i = 0;

  int at(std::size_t k) const { return k < s.size() ? static_cast<unsigned char>(s[k]) : -1; }
  static int digit(int c, unsigned base) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return v < static_cast<int>(base) ? v : -1;
  }

  rsa::ReadResult next() {
    while (at(i) == ' ' || (at(i) >= 9 && at(i) <= 13)) ++i;
    if (at(i) < 0) return {rsa::Read::End, 0};
    bool negative = false;
    if (at(i) == '+' || at(i) == '-') negative = at(i++) == '-';
    unsigned base = 10;
    std::uint32_t acc = 0;
    if (at(i) == '0') {
      ++i;
      if (at(i) == 'x' || at(i) == 'X') {
        base = 16;
        ++i;
      } else if (digit(at(i), 8) >= 0) {
        base = 8;
      } else {
        return {rsa::Read::Number, 0};
      }
    } else if (digit(at(i), 10) < 0) {
      while (at(i) >= 0 && at(i) != '\n') ++i;  // the rest of the line is dropped
      if (at(i) == '\n') ++i;
      return {rsa::Read::NotANumber, 0};
    }
    while (digit(at(i), base) >= 0) acc = acc * base + static_cast<std::uint32_t>(digit(at(i++), base));
    const std::uint32_t low = (negative ? 0u - acc : acc) & 0xFFFFu;
    return {rsa::Read::Number, static_cast<rsa::Number>(low)};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t chunk = 1 + data[0] % 16;  // the stream must not care where chunks end
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t pos = 0;
  console::InputStream in = console::InputStream::from_chunks([&](char* buf, std::size_t n) {
    const std::size_t k = std::min({n, chunk, text.size() - pos});
    std::memcpy(buf, text.data() + pos, k);
    pos += k;
    return k;
  });
  Reference ref{text};
  for (std::size_t reads = 0;; ++reads) {
    check(reads <= text.size() + 1);  // every read but the last takes something
    const rsa::ReadResult got = rsa::read_number(in);
    const rsa::ReadResult want = ref.next();
    check(got.status == want.status);
    check(got.value == want.value);
    if (got.status == rsa::Read::End) break;
  }
  return 0;
}
