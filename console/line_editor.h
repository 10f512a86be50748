// The console's own line editing for standard input typed at the keyboard.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace console {

enum class LineEnd { Enter, EndOfInput, Interrupt };

struct EditedLine {
  std::string text;  // ends in '\n' when the line ended with Enter
  LineEnd end = LineEnd::Enter;
};

inline constexpr std::size_t kLineLimit = 127;

// Reads keys until Enter, echoing at the cursor as cputs writes. Backspace erases
// back to the line's start; a key past the limit rings the bell and is dropped;
// Ctrl-D or Ctrl-Z alone at the start is the end of input; Ctrl-C interrupts.
// As DOS's buffered input, `last` (the line entered before, without its line feed)
// is a template: F1 and Right copy its next character, F3 all the rest of it; Esc
// drops what was typed, shows "\" and goes on below, at the column the line began.
EditedLine edit_line(Screen& screen, const std::function<int()>& next_key, std::string_view last = {},
                     std::size_t limit = kLineLimit);

}  // namespace console
