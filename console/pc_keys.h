// The PC's keyboard as getch reports it: the keys that terminals send as sequences,
// and the codes a PC gives for each of them, plain and with Shift, Ctrl or Alt.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace console {

enum class Key : unsigned char {
  Home, Up, PageUp, Left, Right, End, Down, PageDown, Insert, Delete,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Tab, Enter, Backspace, Escape,
  Count,
};
inline constexpr std::size_t kKeyCount = static_cast<std::size_t>(Key::Count);

// What getch gives for a key: one code, or 0 and then a scan code.
struct PcCode {
  bool extended = false;
  unsigned char code = 0;
};

// One key's codes. With several modifiers the PC's own order decides: Alt, then
// Ctrl, then Shift.
struct PcKey {
  Key key;
  PcCode plain, shift, ctrl, alt;
};

namespace pc_keys_detail {
constexpr PcCode plain(int c) { return {false, static_cast<unsigned char>(c)}; }
constexpr PcCode scan(int c) { return {true, static_cast<unsigned char>(c)}; }
}  // namespace pc_keys_detail

// Shift with an arrow or an editing key gives its plain code, so Shift-Left still
// moves in the menu.
inline constexpr std::array<PcKey, kKeyCount> kPcKeys = [] {
  using namespace pc_keys_detail;
  return std::array<PcKey, kKeyCount>{{
      {Key::Home, scan(71), scan(71), scan(119), scan(151)},
      {Key::Up, scan(72), scan(72), scan(141), scan(152)},
      {Key::PageUp, scan(73), scan(73), scan(132), scan(153)},
      {Key::Left, scan(75), scan(75), scan(115), scan(155)},
      {Key::Right, scan(77), scan(77), scan(116), scan(157)},
      {Key::End, scan(79), scan(79), scan(117), scan(159)},
      {Key::Down, scan(80), scan(80), scan(145), scan(160)},
      {Key::PageDown, scan(81), scan(81), scan(118), scan(161)},
      {Key::Insert, scan(82), scan(82), scan(146), scan(162)},
      {Key::Delete, scan(83), scan(83), scan(147), scan(163)},
      {Key::F1, scan(59), scan(84), scan(94), scan(104)},
      {Key::F2, scan(60), scan(85), scan(95), scan(105)},
      {Key::F3, scan(61), scan(86), scan(96), scan(106)},
      {Key::F4, scan(62), scan(87), scan(97), scan(107)},
      {Key::F5, scan(63), scan(88), scan(98), scan(108)},
      {Key::F6, scan(64), scan(89), scan(99), scan(109)},
      {Key::F7, scan(65), scan(90), scan(100), scan(110)},
      {Key::F8, scan(66), scan(91), scan(101), scan(111)},
      {Key::F9, scan(67), scan(92), scan(102), scan(112)},
      {Key::F10, scan(68), scan(93), scan(103), scan(113)},
      {Key::F11, scan(133), scan(135), scan(137), scan(139)},
      {Key::F12, scan(134), scan(136), scan(138), scan(140)},
      {Key::Tab, plain(9), scan(15), scan(148), scan(165)},
      {Key::Enter, plain(13), plain(13), plain(10), scan(28)},
      {Key::Backspace, plain(8), plain(8), plain(127), scan(14)},
      {Key::Escape, plain(27), plain(27), plain(27), scan(1)},
  }};
}();

constexpr bool rows_in_key_order() {
  for (std::size_t i = 0; i < kKeyCount; ++i)
    if (kPcKeys[i].key != static_cast<Key>(i)) return false;
  return true;
}
static_assert(rows_in_key_order(), "one row for every key, in the order of Key");

constexpr PcCode pc_code(Key key, bool shift, bool ctrl, bool alt) {
  const PcKey& k = kPcKeys[static_cast<std::size_t>(key)];
  return alt ? k.alt : ctrl ? k.ctrl : shift ? k.shift : k.plain;
}

// Ctrl with a letter: the letter's place in the alphabet (Ctrl-C is 3), in either case.
constexpr int ctrl_letter(char letter) { return letter & 0x1F; }

// The function keys by number, F1 to F12.
inline constexpr std::array<Key, 12> kFunctionKeys = {Key::F1, Key::F2, Key::F3, Key::F4,  Key::F5,  Key::F6,
                                                      Key::F7, Key::F8, Key::F9, Key::F10, Key::F11, Key::F12};

// The scan codes of Alt with each key of a US keyboard, by the ASCII character of
// either of its cases; 0 for none.
inline constexpr std::array<unsigned char, 128> kAltCodes = [] {
  std::array<unsigned char, 128> codes{};
  const auto row = [&codes](std::string_view plain, std::string_view shifted, int first) {
    for (std::size_t i = 0; i < plain.size(); ++i)
      codes[static_cast<unsigned char>(plain[i])] = codes[static_cast<unsigned char>(shifted[i])] =
          static_cast<unsigned char>(first + static_cast<int>(i));
  };
  row("1234567890-=", "!@#$%^&*()_+", 120);
  row("qwertyuiop[]", "QWERTYUIOP{}", 16);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 30);
  row("\\", "|", 43);
  row("zxcvbnm,./", "ZXCVBNM<>?", 44);
  return codes;
}();

}  // namespace console
