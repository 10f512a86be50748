// Terminal bytes to PC key codes: a pure function over a byte buffer.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/pc_keys.h"
#include "console/terminal/answers.h"

namespace console {

// How long a lone Esc waits for the rest of an escape sequence: an Esc and a key
// within it are Alt with that key.
inline constexpr int kEscapeDelayMs = 50;
// How long the first bytes of a multibyte character wait for the rest: a slow link
// may part them, and no key begins with a continuation byte.
inline constexpr int kCharacterWaitMs = 1000;
// How long a sequence or string already begun waits for its end.
inline constexpr int kSequenceWaitMs = 1000;

// A CSI or SS3 sequence longer than this is no key: its first bytes are skipped and
// the rest is dropped as it comes, so that no more than this is held.
inline constexpr std::size_t kLongestSequence = 64;
// Likewise for DCS, OSC, APC, PM and SOS strings. The replies read from them
// (XTGETTCAP's, for one capability) are far shorter.
inline constexpr std::size_t kLongestString = 256;

enum class Decode {
  Key,       // `length` bytes make one key
  NeedMore,  // the bytes so far begin a key; wait `wait_ms` for more, then call again with at_end
  Skip,      // `length` bytes make nothing the program sees (mouse, unknown sequences, strings)
  Reply,     // `length` bytes are the terminal's answer to a query, in `reply`
};

// What the decoder carries from one call to the next: a sequence or string that
// outgrew its bound, whose rest is dropped as it comes.
struct KeyState {
  enum class Dropping : unsigned char {
    Nothing,
    Csi,     // up to and with its final byte
    String,  // DCS, APC, PM or SOS: up to ST, or CAN or SUB
    Osc,     // up to ST or BEL, or CAN or SUB
  };
  Dropping dropping = Dropping::Nothing;
  unsigned char marker = 0;  // Csi: its private marker ('?' or '>'), so that a long DA reply still counts
  bool operator==(const KeyState&) const = default;
};

struct DecodedKey {
  Decode status = Decode::Skip;
  std::size_t length = 0;
  bool extended = false;  // true: getch gives 0, then `code` as the scan code
  int code = 0;           // 0 to 255
  int wait_ms = 0;        // NeedMore: how long to wait for more bytes; -1: as long as it takes
  KeyState state;         // to pass to the next call
  Reply reply;            // Reply: what the terminal said
};

// The VT220's F13 and up (and those of rxvt and the Linux console), whose F11 and
// F12 are Shift-F1 and Shift-F2: F13 to F22 are Shift with F3 to F12.
constexpr Key vt220_shifted_key(int f) { return kFunctionKeys[static_cast<std::size_t>(f - 11)]; }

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
  // The kitty keyboard protocol is on: its modifier bits, where 8 is Super (ignored)
  // and 32 Meta (Alt). Otherwise xterm's, where 8 is Meta.
  bool kitty = false;
  // Answers the program still awaits: while it does, what begins one is read as one
  // before the description's strings.
  enum class Awaiting : unsigned char { Nothing, Attributes, AttributesAndColours } awaiting = Awaiting::Nothing;
};

// Decodes the key at the start of `bytes`, `state` being what the call before
// returned. `at_end`: the wait the last NeedMore asked for has passed with nothing
// more, so a lone Esc is Esc, "ESC [", "ESC O", "ESC P", "ESC ]", "ESC _", "ESC ^"
// and "ESC X" are Alt with their key, and a cut sequence or character is skipped.
// Never returns NeedMore when at_end is set. With empty bytes and a string being
// dropped it answers NeedMore, and at_end then ends the string (a Skip of length 0).
DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const KeyContext& context,
                      KeyState state);
// The same from the state where nothing is being dropped.
DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const KeyContext& context = {});

// The UTF-8 character at the start of `bytes`, the decoder's default.
TypedChar decode_utf8(std::span<const unsigned char> bytes);

}  // namespace console
