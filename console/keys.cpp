#include "console/keys.h"

#include "console/cp866.h"

namespace console {

namespace {

using Bytes = std::span<const unsigned char>;

// Escape sequences longer than this are junk, not keys; they are skipped.
constexpr std::size_t kLongestSequence = 64;

constexpr DecodedKey key(std::size_t length, int code) { return {Decode::Key, length, false, code}; }
constexpr DecodedKey scan(std::size_t length, int code) { return {Decode::Key, length, true, code}; }
constexpr DecodedKey skip(std::size_t length) { return {Decode::Skip, length, false, 0}; }
constexpr DecodedKey need_more() { return {Decode::NeedMore, 0, false, 0}; }

// What the rest of a sequence cut short at `length` bytes decodes to.
DecodedKey cut_short(std::size_t length, bool at_end) { return at_end ? skip(length) : need_more(); }

// The scan code of a cursor key's final letter, 0 for none.
int letter_scan(unsigned char final) {
  switch (final) {
    case 'A': return 72;
    case 'B': return 80;
    case 'C': return 77;
    case 'D': return 75;
    case 'H': return 71;
    case 'F': return 79;
    case 'P': return 59;
    case 'Q': return 60;
    case 'R': return 61;
    case 'S': return 62;
    default: return 0;
  }
}

// The scan code of "ESC [ n ~", 0 for none.
int tilde_scan(int n) {
  switch (n) {
    case 1: case 7: return 71;
    case 2: return 82;
    case 3: return 83;
    case 4: case 8: return 79;
    case 5: return 73;
    case 6: return 81;
    case 11: case 12: case 13: case 14: case 15: return 59 + (n - 11);
    case 17: case 18: case 19: case 20: case 21: return 64 + (n - 17);
    case 23: return 133;
    case 24: return 134;
    default: return 0;
  }
}

// Pre: bytes begin with "ESC [ M". An X10 mouse report: three raw bytes follow.
DecodedKey x10_mouse(Bytes bytes, bool at_end) {
  if (bytes.size() < 6) return cut_short(bytes.size(), at_end);
  return skip(6);
}

// Pre: bytes begin with "ESC [ [". The linux console's F1 to F5.
DecodedKey linux_function_key(Bytes bytes, bool at_end) {
  if (bytes.size() < 4) return cut_short(bytes.size(), at_end);
  const unsigned char c = bytes[3];
  if (c >= 'A' && c <= 'E') return scan(4, 59 + (c - 'A'));
  return skip(4);
}

// Pre: bytes begin with "ESC [". Parameters, intermediates and a final byte.
DecodedKey csi(Bytes bytes, bool at_end) {
  if (bytes.size() < 3) return cut_short(bytes.size(), at_end);
  if (bytes[2] == 'M') return x10_mouse(bytes, at_end);
  if (bytes[2] == '[') return linux_function_key(bytes, at_end);

  bool plain = true;  // only digits and ';', no private marker or intermediate
  int first = -1;     // the first parameter, -1 when absent
  bool in_first = true;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x40 && c <= 0x7E) {
      const std::size_t length = i + 1;
      if (!plain) return skip(length);
      if (c == '~') {
        const int code = tilde_scan(first);
        return code ? scan(length, code) : skip(length);
      }
      // A modifier such as "1;5C" still means the plain key.
      const int code = letter_scan(c);
      if (code && (first == -1 || first == 1)) return scan(length, code);
      return skip(length);
    }
    if (c >= '0' && c <= '9') {
      if (in_first) first = (first < 0 ? 0 : first) * 10 + (c - '0');
      if (first > 1000) first = 1000;
    } else if (c == ';') {
      in_first = false;
    } else if (c >= 0x20 && c <= 0x3F) {
      plain = false;  // '<' of a mouse report, '?' of a reply, intermediates
    } else {
      return skip(i);  // a byte that cannot stand in a sequence ends it here
    }
    if (i + 1 >= kLongestSequence) return skip(i + 1);
  }
  return cut_short(bytes.size(), at_end);
}

// Pre: bytes begin with "ESC O". One final letter, perhaps after a modifier digit.
DecodedKey ss3(Bytes bytes, bool at_end) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if ((c >= '0' && c <= '9') || c == ';') {
      if (i + 1 >= kLongestSequence) return skip(i + 1);
      continue;
    }
    if (c < 0x40 || c > 0x7E) return skip(i);
    if (c == 'M') return key(i + 1, 13);  // Enter on the keypad
    const int code = letter_scan(c);
    return code ? scan(i + 1, code) : skip(i + 1);
  }
  return cut_short(bytes.size(), at_end);
}

// Pre: bytes begin with "ESC ]". Ends with BEL or with ESC backslash.
DecodedKey osc(Bytes bytes, bool at_end) {
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    if (bytes[i] == 0x07) return skip(i + 1);
    if (bytes[i] == 0x1B) {
      if (i + 1 >= bytes.size()) return cut_short(bytes.size(), at_end);
      return skip(bytes[i + 1] == '\\' ? i + 2 : i);
    }
    if (i + 1 >= 4 * kLongestSequence) return skip(i + 1);
  }
  return cut_short(bytes.size(), at_end);
}

DecodedKey escape(Bytes bytes, bool at_end) {
  if (bytes.size() < 2) return at_end ? key(1, 27) : need_more();
  switch (bytes[1]) {
    case '[': return csi(bytes, at_end);
    case 'O': return ss3(bytes, at_end);
    case ']': return osc(bytes, at_end);
    default: return key(1, 27);
  }
}

// A typed character as its CP866 byte; one the code page lacks is no key.
DecodedKey character(std::size_t length, char32_t c) {
  const int byte = c == 0 ? -1 : from_unicode(c);
  return byte < 0 ? skip(length) : key(length, byte);
}

// Pre: bytes[0] >= 0x80.
DecodedKey utf8(Bytes bytes, bool at_end) {
  const unsigned char lead = bytes[0];
  std::size_t extra;
  char32_t c;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return skip(1);
  }
  for (std::size_t i = 1; i <= extra; ++i) {
    if (i >= bytes.size()) return cut_short(bytes.size(), at_end);
    const unsigned char b = bytes[i];
    const bool fits = i == 1 ? (b >= low && b <= high) : (b & 0xC0) == 0x80;
    if (!fits) return skip(i);
    c = (c << 6) | (b & 0x3F);
  }
  return character(extra + 1, c);
}

}  // namespace

DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const HighHalf* high_half) {
  if (bytes.empty()) return at_end ? skip(0) : need_more();
  const unsigned char b = bytes[0];
  switch (b) {
    case 0x00: return scan(1, 3);  // Ctrl-@, as the PC reports it
    case 0x1B: return escape(bytes, at_end);
    case '\r': case '\n': return key(1, 13);
    case 0x7F: case 0x08: return key(1, 8);
    default: break;
  }
  if (b < 0x80) return key(1, b);
  if (high_half) return character(1, (*high_half)[b - 0x80]);
  return utf8(bytes, at_end);
}

}  // namespace console
