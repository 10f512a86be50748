// Terminal bytes of any kind, fed in chunks as reads bring them, the state carried
// from call to call: decoding always makes progress, only codes 0 to 255 come out,
// an extended key has a scan code, nothing waits once input has ended, no more than
// a string's bound is ever held, and where the bytes are cut makes no difference
// while no wait runs out. With the built-in families alone, with a description's
// strings first, with a locale's own decoder of characters, and with answers awaited.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/terminal/keys.h"

namespace {
void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool known_wait(int ms) {
  return ms == console::kEscapeDelayMs || ms == console::kCharacterWaitMs || ms == console::kSequenceWaitMs;
}

// What came out, keys as getch gives them and each reply as its kind.
struct Out {
  std::vector<int> codes;
  bool operator==(const Out&) const = default;
};

void note(Out& out, const console::DecodedKey& k) {
  if (k.status == console::Decode::Reply) out.codes.push_back(1000 + static_cast<int>(k.reply.kind));
  if (k.status != console::Decode::Key) return;
  check(k.code >= 0 && k.code <= 255);
  if (k.extended) check(k.code != 0);
  if (k.extended) out.codes.push_back(0);
  out.codes.push_back(k.code);
}

// Feeds the bytes in chunks of the sizes `sizes` cycles through; where `pauses` has
// a bit set for a wait, it runs out before the next chunk comes.
Out feed(std::span<const unsigned char> bytes, const console::KeyContext& context,
         const std::vector<std::size_t>& sizes, unsigned pauses) {
  Out out;
  std::string pending;
  console::KeyState state;
  std::size_t pos = 0, chunk = 0, waits = 0;
  bool at_end = false;
  for (;;) {
    const auto* p = reinterpret_cast<const unsigned char*>(pending.data());
    const console::DecodedKey k = console::decode_key({p, pending.size()}, at_end, context, state);
    if (k.status == console::Decode::NeedMore) {
      check(!at_end);
      check(pending.size() < console::kLongestString);
      check(pending.empty() && state == console::KeyState{} ? k.wait_ms == -1 : known_wait(k.wait_ms));
      const bool pause = k.wait_ms >= 0 && ((pauses >> (waits++ % 32)) & 1);
      if (pos < bytes.size() && !pause) {
        const std::size_t n = std::min(sizes[chunk++ % sizes.size()], bytes.size() - pos);
        pending.append(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
      } else if (k.wait_ms < 0) {
        return out;
      } else {
        at_end = true;
      }
      continue;
    }
    check(k.length <= pending.size());
    check(k.length > 0 || !(k.state == state) || (pending.empty() && at_end));
    pending.erase(0, k.length);
    state = k.state;
    at_end = false;
    note(out, k);
  }
}

void drain(std::span<const unsigned char> bytes, const console::KeyContext& context) {
  if (bytes.empty()) return;
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0; i < 4 && i < bytes.size(); ++i) sizes.push_back(1 + bytes[i] % 40);
  const Out at_once = feed(bytes, context, {bytes.size()}, 0);
  check(feed(bytes, context, sizes, 0) == at_once);
  feed(bytes, context, sizes, bytes[0] * 0x01010101u);
}

// Two-byte characters after a lead of 0x81 to 0xFE, as GB18030 and EUC-JP have them;
// some the code page has, most not.
console::TypedChar pairs(std::span<const unsigned char> bytes) {
  if (bytes[0] == 0x80 || bytes[0] == 0xFF) return {console::Decode::Skip, 1, 0};
  if (bytes.size() < 2) return {console::Decode::NeedMore, 0, 0};
  if (bytes[1] < 0x30) return {console::Decode::Skip, 1, 0};
  return {console::Decode::Key, 2, static_cast<char32_t>(0x0400 + ((bytes[0] ^ bytes[1]) & 0x7F))};
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);
  drain(bytes, {});
  console::KeyContext described;
  described.backspace = 0x08;
  described.strings = {{"\x1b[M", console::Key::F1, 0},
                       {"\x1b[1;5", console::Key::F12, console::kAlt},
                       {"\x1b[1;5Q", console::Key::Tab, console::kCtrl},
                       {"\x1bOx", console::Key::F10, 0},
                       {"\x7f", console::Key::Delete, 0}};
  described.characters = pairs;
  described.kitty = true;
  drain(bytes, described);
  // While the start-up answers are awaited, with a description whose Enter is the
  // start of every answer.
  described.strings.push_back({"\x1b[", console::Key::Enter, 0});
  described.awaiting = console::KeyContext::Awaiting::AttributesAndColours;
  drain(bytes, described);
  return 0;
}
