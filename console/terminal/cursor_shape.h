// The cursor's shape for terminals that set it with DECSCUSR (CSI Ps SP q) although
// their description says nothing of it.
#pragma once

#include <optional>
#include <string_view>

#include "console/terminal/terminfo.h"

namespace console {

// What a terminal's description would say, had it Ss and Se: the string that sets
// a shape (its parameter the shape's number) and the one that gives back the
// terminal's own.
struct CursorShapeStrings {
  std::string_view set, own;
};

// The strings for a terminal known by its TERM to obey DECSCUSR; none for any
// other, the Linux console and an unknown name among them, which could show the
// sequence as text or take it for something else.
std::optional<CursorShapeStrings> known_cursor_shape(std::string_view term);

// Where the description has no Ss, the known terminal's strings instead.
void add_known_cursor_shape(std::string_view term, ExtendedCaps& extended);

}  // namespace console
