// What the program asks of the terminal's keyboard at the start, and the words that
// give it back: the same on every terminal, which ignores what it does not know.
#pragma once

#include <string_view>

namespace console::keyboard_modes {

// xterm's meta-sends-Escape (DEC mode 1036), its own setting saved first, so that
// Alt with a key arrives as Esc and the key, not as an eight-bit character; and
// xterm's modifyOtherKeys at level 2, so that Ctrl-Enter, Ctrl-Tab and the like
// arrive as sequences of their own.
inline constexpr std::string_view kOn = "\x1b[?1036s\x1b[?1036h\x1b[>4;2m";
// modifyOtherKeys back to the terminal's own resource value (it is no DEC mode, so
// it cannot be saved), and mode 1036 as it was saved.
inline constexpr std::string_view kOff = "\x1b[>4m\x1b[?1036r";

// The kitty keyboard protocol's flags asked for, and the primary device attributes
// behind the questions: every terminal answers those, and in order, so once they
// come no other answer is on its way.
inline constexpr std::string_view kAskKitty = "\x1b[?u";
inline constexpr std::string_view kAskAttributes = "\x1b[c";
// Whether the terminal takes more colours than its description says (Debian's
// xterm says 8 and takes 256): xterm's XTGETTCAP for "colors", which it answers
// only where its allowTcapOps is set, and palette entry 255, which it has only with
// 256 colours and tells as it stands.
inline constexpr std::string_view kAskColours = "\x1bP+q636f6c6f7273\x1b\\\x1b]4;255;?\x1b\\";

// kitty keeps one stack of keyboard modes per screen: the disambiguation pushed on
// the program's screen, and popped before the program leaves it.
inline constexpr std::string_view kKittyPush = "\x1b[>1u";
inline constexpr std::string_view kKittyPop = "\x1b[<u";

}  // namespace console::keyboard_modes
