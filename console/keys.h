// Terminal bytes to PC key codes: a pure function over a byte buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace console {

// How long a lone Esc waits for the rest of an escape sequence.
inline constexpr int kEscapeDelayMs = 50;

enum class Decode {
  Key,       // `length` bytes make one key
  NeedMore,  // the bytes so far begin a key; wait for more (or call again with at_end)
  Skip,      // `length` bytes make nothing the program sees (mouse, unknown sequences)
};

struct DecodedKey {
  Decode status = Decode::Skip;
  std::size_t length = 0;
  bool extended = false;  // true: getch gives 0, then `code` as the scan code
  int code = 0;           // 0 to 255
};

// The keys a terminal sends as sequences, as its description names them.
enum class Key {
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Tab, Enter,
};

// Modifier bits, as xterm counts them in its sequences (less one).
inline constexpr int kShift = 1, kAlt = 2, kCtrl = 4;

struct KeyString {
  std::string bytes;
  Key key;
  int modifiers = 0;
};

// What the bytes of one typed character make, in the terminal's own encoding.
struct TypedChar {
  Decode status = Decode::Skip;  // Key: `ch`; Skip: `length` bytes are no character
  std::size_t length = 0;
  char32_t ch = 0;
};

// Pre: bytes[0] >= 0x80 (the lower half is ASCII in every encoding a locale may have).
using CharacterDecoder = std::function<TypedChar(std::span<const unsigned char> bytes)>;

// What the decoder knows of the terminal at hand.
struct KeyContext {
  std::vector<KeyString> strings;  // from its description; looked up before the built-in families
  unsigned char backspace = 0x7F;  // what Backspace sends; the other of BS and DEL is Ctrl-Backspace
  CharacterDecoder characters;     // empty: UTF-8
};

// Decodes the key at the start of `bytes`. `at_end`: no more bytes will come for now,
// so a lone Esc is Esc, "ESC [" and "ESC O" are Alt-[ and Alt-O, and a cut sequence is
// skipped. Never returns NeedMore when at_end is set.
DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const KeyContext& context = {});

// The UTF-8 character at the start of `bytes`, the decoder's default.
TypedChar decode_utf8(std::span<const unsigned char> bytes);

}  // namespace console
