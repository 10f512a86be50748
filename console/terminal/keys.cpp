#include "console/terminal/keys.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "console/cp866.h"
#include "console/utf8.h"

namespace console {

namespace {

using Bytes = std::span<const unsigned char>;

constexpr unsigned char kEsc = 0x1B, kBel = 0x07, kCan = 0x18, kSub = 0x1A;
using Dropping = KeyState::Dropping;
using Awaiting = KeyContext::Awaiting;

// ---- What a sequence names, before it becomes the PC's code ----

// A key is a character (Tab, Enter, Esc and Backspace among them) or, past Unicode, a Key.
constexpr char32_t kNamed = 0x110000;
constexpr char32_t kBackspace = 0x7F;
constexpr char32_t named(Key key) { return kNamed + static_cast<char32_t>(key); }

struct Found {
  Decode status = Decode::Skip;
  std::size_t length = 0;
  char32_t key = 0;
  int modifiers = 0;
  int wait_ms = 0;
  KeyState state;
  Reply reply;
};

Found found(Decode status, std::size_t length) {
  Found f;
  f.status = status;
  f.length = length;
  return f;
}
Found press(std::size_t length, char32_t key, int modifiers = 0) {
  Found f = found(Decode::Key, length);
  f.key = key;
  f.modifiers = modifiers;
  return f;
}
Found skip(std::size_t length, KeyState state = {}) {
  Found f = found(Decode::Skip, length);
  f.state = state;
  return f;
}
Found need_more(int wait_ms, KeyState state = {}) {
  Found f = found(Decode::NeedMore, 0);
  f.wait_ms = wait_ms;
  f.state = state;
  return f;
}
Reply reply_of(Reply::Kind kind, int number, int value) {
  Reply r;
  r.kind = kind;
  r.number = number;
  r.value = value;
  return r;
}

Found replied(std::size_t length, Reply reply) {
  Found f = found(Decode::Reply, length);
  f.reply = std::move(reply);
  return f;
}

// What the rest of a sequence cut short at `length` bytes decodes to.
Found cut_short(std::size_t length, bool at_end, int wait_ms = kSequenceWaitMs) {
  return at_end ? skip(length) : need_more(wait_ms);
}

// The same key behind `prefix` more bytes that say Alt.
Found with_alt(Found found, std::size_t prefix) {
  if (found.status == Decode::NeedMore) return found;
  found.length += prefix;
  found.modifiers |= kAlt;
  return found;
}

// The modifier parameter: 1 plus the bits. Meta counts as Alt: xterm's 8, the kitty
// protocol's 32, whose 8 and 16 (Super, Hyper) and 64 and 128 (Caps and Num Lock)
// a PC has no code for.
int modifiers_of(int parameter, bool kitty) {
  if (parameter < 2) return 0;
  const int bits = parameter - 1;
  const int meta = kitty ? 32 : 8;
  return (bits & 7) | ((bits & meta) ? kAlt : 0);
}

// ---- From a key to the PC's code ----

DecodedKey decoded(Decode status, std::size_t length, bool extended, int code) {
  DecodedKey k;
  k.status = status;
  k.length = length;
  k.extended = extended;
  k.code = code;
  return k;
}
DecodedKey plain_code(std::size_t length, int code) { return decoded(Decode::Key, length, false, code); }
DecodedKey scan(std::size_t length, int code) { return decoded(Decode::Key, length, true, code); }
DecodedKey no_code(std::size_t length) { return decoded(Decode::Skip, length, false, 0); }

// A scan code names a key, not a letter: the standard Russian layout's letters, and
// the US character on the same key.
constexpr std::u32string_view kRussianLetters = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
constexpr std::string_view kRussianKeys = "qwertyuiop[]asdfghjkl;'zxcvbnm,.`";

char32_t upper(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'а' && c <= U'я')) return c - 0x20;
  return c == U'ё' ? U'Ё' : c;
}

// The US character of the key that gives `c`, 0 for none.
char32_t key_of(char32_t c) {
  if (c < 0x80) return c;
  const std::size_t at = kRussianLetters.find(upper(c));
  return at == std::u32string_view::npos ? 0 : static_cast<unsigned char>(kRussianKeys[at]);
}

// A typed character as its CP866 byte; one the code page lacks is no key.
DecodedKey character(std::size_t length, char32_t c) {
  const int byte = c == 0 ? -1 : from_unicode(c);
  return byte < 0 ? no_code(length) : plain_code(length, byte);
}

DecodedKey with_ctrl(std::size_t length, char32_t c) {
  const char32_t k = key_of(c);
  if ((k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z')) return plain_code(length, static_cast<int>(k & 0x1F));
  if (c >= 0x80) return no_code(length);  // a Cyrillic key's punctuation stays its own
  switch (c) {
    case '@': case '2': return scan(length, 3);
    case '[': case '{': return plain_code(length, 27);
    case '\\': case '|': return plain_code(length, 28);
    case ']': case '}': return plain_code(length, 29);
    case '^': case '6': return plain_code(length, 30);
    case '_': case '-': return plain_code(length, 31);
    default: return no_code(length);
  }
}

DecodedKey named_code(std::size_t length, Key key, int m) {
  const PcCode code = pc_code(key, (m & kShift) != 0, (m & kCtrl) != 0, (m & kAlt) != 0);
  return code.extended ? scan(length, code.code) : plain_code(length, code.code);
}

DecodedKey code_of(const Found& found) {
  const std::size_t n = found.length;
  const int m = found.modifiers;
  const char32_t key = found.key;
  if (key >= kNamed) return named_code(n, static_cast<Key>(key - kNamed), m);
  switch (key) {
    case '\t': return named_code(n, Key::Tab, m);
    case '\r': return named_code(n, Key::Enter, m);
    case kBackspace: return named_code(n, Key::Backspace, m);
    case 0x1B: return named_code(n, Key::Escape, m);
    case ' ': return plain_code(n, ' ');
    default: break;
  }
  if (m & kAlt) {
    const char32_t k = key_of(key);
    const int code = k < 0x80 ? kAltCodes[k] : 0;
    return code ? scan(n, code) : no_code(n);
  }
  if (m & kCtrl) return with_ctrl(n, key);
  return character(n, (m & kShift) ? upper(key) : key);
}

DecodedKey finish(Found found) {
  if (found.status == Decode::Key) return code_of(found);
  DecodedKey k = decoded(found.status, found.length, false, 0);
  k.wait_ms = found.wait_ms;
  k.state = found.state;
  k.reply = std::move(found.reply);
  return k;
}

// ---- Bytes that are not escape sequences ----

// Pre: bytes[0] is neither Esc nor past ASCII.
Found ascii(unsigned char b, const KeyContext& context) {
  if (b == context.backspace) return press(1, kBackspace);
  if (b == 0x08 || b == 0x7F) return press(1, kBackspace, kCtrl);
  switch (b) {
    case '\t': return press(1, '\t');
    case '\r': return press(1, '\r');
    case '\n': return press(1, '\r', kCtrl);  // Ctrl-Enter and Ctrl-J
    case 0x00: return press(1, '@', kCtrl);
    default: break;
  }
  if (b < 0x1B) return press(1, U'a' + b - 1, kCtrl);
  if (b < 0x20) return press(1, U"\\]^_"[b - 0x1C], kCtrl);
  return press(1, b);
}

Found typed(Bytes bytes, bool at_end, const KeyContext& context) {
  if (bytes[0] < 0x80) return ascii(bytes[0], context);
  const TypedChar c = context.characters ? context.characters(bytes) : decode_utf8(bytes);
  switch (c.status) {
    case Decode::Key: return press(c.length, c.ch);
    case Decode::NeedMore: return cut_short(bytes.size(), at_end, kCharacterWaitMs);
    case Decode::Skip: case Decode::Reply: break;
  }
  return skip(std::max<std::size_t>(c.length, 1));
}

// ---- The terminal's description ----

// Whether the first `n` bytes of both agree.
bool same_start(Bytes bytes, const std::string& s, std::size_t n) {
  return std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), s.begin(),
                    [](unsigned char b, char c) { return b == static_cast<unsigned char>(c); });
}

// The longest string of the description that begins the bytes; more wanted while
// the bytes so far begin a longer one.
std::optional<Found> described(Bytes bytes, bool at_end, const KeyContext& context) {
  const KeyString* best = nullptr;
  for (const KeyString& s : context.strings) {
    if (s.bytes.empty() || !same_start(bytes, s.bytes, std::min(s.bytes.size(), bytes.size()))) continue;
    if (s.bytes.size() > bytes.size()) {
      if (!at_end) return need_more(kEscapeDelayMs);
    } else if (!best || s.bytes.size() > best->bytes.size()) {
      best = &s;
    }
  }
  if (!best) return std::nullopt;
  return press(best->bytes.size(), named(best->key), best->modifiers);
}

// ---- Escape sequences, one small function for each family ----

// The key of xterm's "ESC [ A" and "ESC O A" and of their modified forms, by final letter.
std::optional<Key> letter_key(unsigned char final) {
  switch (final) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'P': return Key::F1;
    case 'Q': return Key::F2;
    case 'R': return Key::F3;
    case 'S': return Key::F4;
    default: return std::nullopt;
  }
}

// rxvt's lower-case arrows: "ESC [ a" is Shift-Up, "ESC O a" Ctrl-Up.
std::optional<Key> rxvt_arrow(unsigned char final) {
  if (final < 'a' || final > 'd') return std::nullopt;
  return letter_key(static_cast<unsigned char>(final - 'a' + 'A'));
}

struct Tilde {
  int n;
  Key key;
  int modifiers;
};

// "ESC [ n ~": the VT220's numbers, gaps and all. Its F11 and F12 are rxvt's and the
// Linux console's Shift-F1 and Shift-F2, so their F13 to F20 (25 to 34) are
// Shift-F3 to Shift-F10.
constexpr Tilde kTildeKeys[] = {
    {1, Key::Home, 0},       {2, Key::Insert, 0},     {3, Key::Delete, 0},     {4, Key::End, 0},
    {5, Key::PageUp, 0},     {6, Key::PageDown, 0},   {7, Key::Home, 0},       {8, Key::End, 0},
    {11, Key::F1, 0},        {12, Key::F2, 0},        {13, Key::F3, 0},        {14, Key::F4, 0},
    {15, Key::F5, 0},        {17, Key::F6, 0},        {18, Key::F7, 0},        {19, Key::F8, 0},
    {20, Key::F9, 0},        {21, Key::F10, 0},       {23, Key::F11, 0},       {24, Key::F12, 0},
    {25, Key::F3, kShift},   {26, Key::F4, kShift},   {28, Key::F5, kShift},   {29, Key::F6, kShift},
    {31, Key::F7, kShift},   {32, Key::F8, kShift},   {33, Key::F9, kShift},   {34, Key::F10, kShift},
};

std::optional<Tilde> tilde_key(int n) {
  for (const Tilde& tilde : kTildeKeys)
    if (tilde.n == n) return tilde;
  return std::nullopt;
}

// The numbers of a CSI sequence; sub-parameters after ':' are not looked at.
struct Parameters {
  static constexpr int kKept = 4;
  std::array<int, kKept> values{-1, -1, -1, -1};  // -1: absent
  int count = 1;
  bool in_sub = false;

  int operator[](int i) const { return i < kKept ? values[i] : -1; }
  void digit(unsigned char c) {
    if (in_sub || count > kKept) return;
    int& v = values[count - 1];
    v = std::min((v < 0 ? 0 : v) * 10 + (c - '0'), 0x200000);
  }
  void next() { ++count, in_sub = false; }
};

// The kitty protocol's own numbers for the keypad, from KP_DECIMAL (57409) to
// KP_DELETE (57426); its digits KP_0 to KP_9 (57399 to 57408) come before them.
constexpr char32_t kKittyKeypad[] = {
    '.', '/', '*', '-', '+', '\r', '=', ',', named(Key::Left), named(Key::Right), named(Key::Up),
    named(Key::Down), named(Key::PageUp), named(Key::PageDown), named(Key::Home), named(Key::End),
    named(Key::Insert), named(Key::Delete)};
constexpr int kKittyKp0 = 57399, kKittyKpDecimal = 57409;
static_assert(std::size(kKittyKeypad) == 57426 - kKittyKpDecimal + 1);

// Keys that xterm's modifyOtherKeys ("CSI 27 ; m ; k ~") and the CSI u form name by
// their character: Tab, Enter and the rest with the modifiers the plain forms lose.
Found other_key(std::size_t length, int k, int modifiers) {
  if (k == 8 || k == 127) return press(length, kBackspace, modifiers);
  if (k == '\t' || k == '\r' || k == 0x1B) return press(length, static_cast<char32_t>(k), modifiers);
  if (k >= kKittyKp0 && k < kKittyKpDecimal) return press(length, U'0' + (k - kKittyKp0), modifiers);
  if (k >= kKittyKpDecimal && k < kKittyKpDecimal + static_cast<int>(std::size(kKittyKeypad)))
    return press(length, kKittyKeypad[k - kKittyKpDecimal], modifiers);
  // Other controls, the other private-use keys of the kitty protocol (F13 and up, the
  // keypad's 5, media keys, lone modifiers) and beyond Unicode.
  if (k < 0x20 || (k >= 0xE000 && k < 0xF900) || k > 0x10FFFF) return skip(length);
  return press(length, static_cast<char32_t>(k), modifiers);
}

// "ESC [ n ~" of xterm and VTE (with ";m" for modifiers), and rxvt's "$" (Shift),
// "^" (Ctrl) and "@" (Ctrl and Shift) in place of the tilde.
Found tilde_family(std::size_t length, const Parameters& p, unsigned char final, bool kitty) {
  if (final == '~' && p[0] == 27 && p.count >= 3) return other_key(length, p[2], modifiers_of(p[1], kitty));
  const std::optional<Tilde> t = tilde_key(p[0]);
  if (!t) return skip(length);
  int m = t->modifiers | modifiers_of(p[1], kitty);
  if (final == '$') m |= kShift;
  if (final == '^') m |= kCtrl;
  if (final == '@') m |= kCtrl | kShift;
  return press(length, named(t->key), m);
}

// Pre: a complete CSI sequence of plain parameters ends at `length` with `final`.
Found csi_key(std::size_t length, const Parameters& p, unsigned char final, bool kitty) {
  if (final == '~' || final == '^' || final == '@') return tilde_family(length, p, final, kitty);
  if (final == 'u') return p[0] < 0 ? skip(length) : other_key(length, p[0], modifiers_of(p[1], kitty));
  if (final == 'Z') return press(length, '\t', kShift | modifiers_of(p[1], kitty));
  if (const auto key = letter_key(final); key && (p[0] == -1 || p[0] == 1))
    return press(length, named(*key), modifiers_of(p[1], kitty));
  if (const auto key = rxvt_arrow(final); key && p.count == 1 && p[0] == -1)
    return press(length, named(*key), kShift);
  return skip(length);
}

// Pre: bytes begin with "ESC [ M". An X10 mouse report: three raw bytes follow.
Found x10_mouse(Bytes bytes, bool at_end) {
  if (bytes.size() < 6) return cut_short(bytes.size(), at_end);
  return skip(6);
}

// Pre: bytes begin with "ESC [ [". The Linux console's F1 to F5.
Found linux_function_key(Bytes bytes, bool at_end) {
  if (bytes.size() < 4) return cut_short(bytes.size(), at_end);
  const unsigned char c = bytes[3];
  if (c >= 'A' && c <= 'E') return press(4, named(kFunctionKeys[static_cast<std::size_t>(c - 'A')]));
  return skip(4);
}

bool is_marker(unsigned char c) { return c >= 0x3C && c <= 0x3F; }  // '<' '=' '>' '?'

// The first `length` bytes of a sequence, which is no key, are dropped; the device
// attributes' answer is still one, though its parameters are lost.
Found dropped_csi(std::size_t length, unsigned char marker, unsigned char final) {
  if (final == 'c' && marker == '?') return replied(length, reply_of(Reply::Kind::PrimaryAttributes, -1, -1));
  return skip(length);
}

Found dropping_csi(std::size_t length, unsigned char marker) {
  return skip(length, {Dropping::Csi, marker});
}

// Pre: bytes begin with "ESC [". Parameters, intermediates and a final byte.
Found csi(Bytes bytes, bool at_end, bool kitty) {
  if (bytes.size() < 3) return at_end ? press(2, '[', kAlt) : need_more(kEscapeDelayMs);
  if (bytes[2] == 'M') return x10_mouse(bytes, at_end);
  if (bytes[2] == '[') return linux_function_key(bytes, at_end);
  if (bytes[2] < 0x20 || bytes[2] > 0x7E) return press(2, '[', kAlt);  // Alt-[, then another key

  const unsigned char marker = is_marker(bytes[2]) ? bytes[2] : 0;
  Parameters p;
  bool plain = true;  // only digits, ';' and ':', no private marker or intermediate
  bool digits = false;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x40 && c <= 0x7E) {
      if (plain) return csi_key(i + 1, p, c, kitty);
      if (auto reply = parse_reply(bytes.first(i + 1))) return replied(i + 1, std::move(*reply));
      return skip(i + 1);
    }
    if (c >= '0' && c <= '9') {
      p.digit(c);
      digits = true;
    } else if (c == ';') {
      p.next();
    } else if (c == ':') {
      p.in_sub = true;
    } else if (c == '$' && plain && digits && p.count == 1) {
      return tilde_family(i + 1, p, c, kitty);  // rxvt ends Shift-keys so
    } else if (c >= 0x20 && c <= 0x3F) {
      plain = false;  // '<' of a mouse report, '?' of a reply, intermediates
    } else if (c == kCan || c == kSub) {
      return skip(i + 1);  // the sequence is cancelled
    } else {
      return skip(i);  // a byte that cannot stand in a sequence ends it here
    }
    if (i + 1 >= kLongestSequence) return dropping_csi(i + 1, marker);
  }
  return cut_short(bytes.size(), at_end);
}

// The keypad in application mode: "ESC O p" is 0 and so on.
char32_t keypad_character(unsigned char final) {
  if (final >= 'p' && final <= 'y') return U'0' + (final - 'p');
  switch (final) {
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    case 'M': return '\r';
    case 'I': return '\t';
    default: return 0;
  }
}

// Pre: bytes begin with "ESC O". One final letter, perhaps after modifier digits.
Found ss3(Bytes bytes, bool at_end, bool kitty) {
  if (bytes.size() < 3) return at_end ? press(2, 'O', kAlt) : need_more(kEscapeDelayMs);
  Parameters p;
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if (c >= '0' && c <= '9') {
      p.digit(c);
    } else if (c == ';') {
      p.next();
    } else if (c < 0x40 || c > 0x7E) {
      return i == 2 ? press(2, 'O', kAlt) : skip(i);  // Alt-O, then another key
    } else {
      // Older xterms put the modifier alone ("ESC O 5 A"), VTE after a 1 ("ESC O 1;5 A").
      const int m = modifiers_of(p[p.count - 1], kitty);
      if (const auto key = letter_key(c)) return press(i + 1, named(*key), m);
      if (const auto key = rxvt_arrow(c)) return press(i + 1, named(*key), kCtrl);
      const char32_t k = keypad_character(c);
      return k ? press(i + 1, k, m) : skip(i + 1);
    }
    if (i + 1 >= kLongestSequence) return dropping_csi(i + 1, 0);
  }
  return cut_short(bytes.size(), at_end);
}

// ---- Strings: DCS, OSC, APC, PM and SOS ----

struct StringEnd {
  enum { Ended, EndsBefore, RunsOn } how;
  std::size_t at;  // Ended: the string's length; EndsBefore: where the next sequence begins;
                   // RunsOn: the bytes that may be dropped now (an Esc at the end may begin ST)
};

// Where a string's bytes from `from` end, looking at the first `limit` of them.
// ST, or BEL for an OSC, ends it; CAN and SUB cancel it; an Esc before anything but
// a backslash ends it and begins what follows.
StringEnd string_end(Bytes bytes, std::size_t from, bool osc, std::size_t limit) {
  const std::size_t end = std::min(bytes.size(), limit);
  for (std::size_t i = from; i < end; ++i) {
    const unsigned char b = bytes[i];
    if ((b == kBel && osc) || b == kCan || b == kSub) return {StringEnd::Ended, i + 1};
    if (b != kEsc) continue;
    if (i + 1 >= bytes.size() || i + 1 >= limit) return {StringEnd::RunsOn, i};
    return bytes[i + 1] == '\\' ? StringEnd{StringEnd::Ended, i + 2} : StringEnd{StringEnd::EndsBefore, i};
  }
  return {StringEnd::RunsOn, end};
}

bool introduces_string(unsigned char c) { return c == 'P' || c == ']' || c == '_' || c == '^' || c == 'X'; }

// Pre: bytes begin with Esc and a string's introducer. Read whole when it is short,
// else its first bytes are skipped and the rest dropped as it comes.
Found string(Bytes bytes, bool at_end) {
  const unsigned char introducer = bytes[1];
  if (bytes.size() < 3) return at_end ? press(2, introducer, kAlt) : need_more(kEscapeDelayMs);
  // Strings begin with text; anything else is Alt with the introducer's key, then another.
  if (bytes[2] < 0x20 || bytes[2] > 0x7E) return press(2, introducer, kAlt);
  const bool osc = introducer == ']';
  const StringEnd end = string_end(bytes, 2, osc, kLongestString);
  switch (end.how) {
    case StringEnd::Ended:
      if (introducer == 'P' || introducer == ']')
        if (auto reply = parse_reply(bytes.first(end.at))) return replied(end.at, std::move(*reply));
      return skip(end.at);
    case StringEnd::EndsBefore: return skip(end.at);
    case StringEnd::RunsOn: break;
  }
  if (bytes.size() < kLongestString) return cut_short(bytes.size(), at_end);
  return skip(end.at, {osc ? Dropping::Osc : Dropping::String, 0});
}

Found idle(Bytes bytes, bool at_end, const KeyContext& context);

// Pre: `state` drops the rest of a long string, bytes not empty.
Found rest_of_string(Bytes bytes, bool at_end, const KeyContext& context, KeyState state) {
  const StringEnd end = string_end(bytes, 0, state.dropping == Dropping::Osc, bytes.size());
  if (end.how == StringEnd::Ended) return skip(end.at);
  if (end.how == StringEnd::EndsBefore) return end.at == 0 ? idle(bytes, at_end, context) : skip(end.at);
  if (end.at > 0) return skip(end.at, at_end ? KeyState{} : state);
  if (at_end) return skip(1);  // an Esc alone: the terminator cut short
  return need_more(kSequenceWaitMs, state);
}

// Pre: `state` drops the rest of a long CSI sequence, bytes not empty.
Found rest_of_csi(Bytes bytes, bool at_end, const KeyContext& context, KeyState state) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = bytes[i];
    if (c >= 0x40 && c <= 0x7E) return dropped_csi(i + 1, state.marker, c);
    if (c >= 0x20 && c <= 0x3F) continue;
    if (c == kCan || c == kSub) return skip(i + 1);
    return i == 0 ? idle(bytes, at_end, context) : skip(i);
  }
  return skip(bytes.size(), at_end ? KeyState{} : state);
}

// ---- Escape sequences that are keys ----

Found sequence(Bytes bytes, bool at_end, const KeyContext& context);

// Pre: bytes begin with two Escs. rxvt sends Alt with a key as an Esc before the
// key's sequence; otherwise it is Alt-Esc.
Found alt_sequence(Bytes bytes, bool at_end, const KeyContext& context) {
  const Bytes rest = bytes.subspan(1);
  if (rest.size() < 2) return at_end ? press(2, 0x1B, kAlt) : need_more(kEscapeDelayMs);
  if (const auto found = described(rest, at_end, context)) return with_alt(*found, 1);
  if (rest[1] == '[' || rest[1] == 'O') return with_alt(sequence(rest, at_end, context), 1);
  return press(2, 0x1B, kAlt);
}

// Pre: bytes begin with Esc and a key that begins no sequence: Alt with that key.
Found alt_key(Bytes bytes, bool at_end, const KeyContext& context) {
  const Found key = typed(bytes.subspan(1), at_end, context);
  if (key.status == Decode::Key) return with_alt(key, 1);
  if (key.status == Decode::NeedMore) return key;
  return press(1, 0x1B);  // an Esc before bytes that are no key
}

Found sequence(Bytes bytes, bool at_end, const KeyContext& context) {
  if (bytes.size() < 2) return at_end ? press(1, 0x1B) : need_more(kEscapeDelayMs);
  if (introduces_string(bytes[1])) return string(bytes, at_end);
  switch (bytes[1]) {
    case '[': return csi(bytes, at_end, context.kitty);
    case 'O': return ss3(bytes, at_end, context.kitty);
    case 0x1B: return alt_sequence(bytes, at_end, context);
    default: return alt_key(bytes, at_end, context);
  }
}

// Whether the bytes begin, or may begin, an answer the program awaits: those are
// read as answers before any key string of the description (att4418's Enter is
// "ESC [", the start of every answer).
bool awaited(Bytes bytes, const KeyContext& context) {
  if (context.awaiting == Awaiting::Nothing || bytes.size() < 2 || bytes[0] != kEsc) return false;
  if (bytes[1] == '[') return bytes.size() == 2 || bytes[2] == '?';
  return context.awaiting == Awaiting::AttributesAndColours && (bytes[1] == 'P' || bytes[1] == ']');
}

// Pre: bytes not empty; nothing is being dropped.
Found idle(Bytes bytes, bool at_end, const KeyContext& context) {
  if (awaited(bytes, context)) {
    if (bytes.size() >= 3) return sequence(bytes, at_end, context);
    if (!at_end) return need_more(kEscapeDelayMs);
  }
  if (const auto found = described(bytes, at_end, context)) return *found;
  if (bytes[0] == 0x1B) return sequence(bytes, at_end, context);
  return typed(bytes, at_end, context);
}

}  // namespace

TypedChar decode_utf8(std::span<const unsigned char> bytes) {
  const Utf8Char c = utf8_char(bytes);
  switch (c.status) {
    case Utf8Char::Status::Char: return {Decode::Key, c.length, c.ch};
    case Utf8Char::Status::NeedMore: return {Decode::NeedMore, 0, 0};
    case Utf8Char::Status::Invalid: break;
  }
  return {Decode::Skip, c.length, 0};
}

DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const KeyContext& context,
                      KeyState state) {
  if (bytes.empty()) {
    if (at_end) return no_code(0);  // and whatever was being dropped is over
    return finish(need_more(state.dropping == Dropping::Nothing ? -1 : kSequenceWaitMs, state));
  }
  switch (state.dropping) {
    case Dropping::Nothing: break;
    case Dropping::Csi: return finish(rest_of_csi(bytes, at_end, context, state));
    case Dropping::String: case Dropping::Osc: return finish(rest_of_string(bytes, at_end, context, state));
  }
  return finish(idle(bytes, at_end, context));
}

DecodedKey decode_key(std::span<const unsigned char> bytes, bool at_end, const KeyContext& context) {
  return decode_key(bytes, at_end, context, KeyState{});
}

}  // namespace console
