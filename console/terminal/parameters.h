// The parameterized strings of a terminal description (cup, setaf...), expanded as
// tiparm expands them, by our own interpreter: tiparm traps on crafted strings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// `format` expanded with numbers `a` and `b`, in arithmetic that cannot trap
// (tiparm divides INT_MIN by -1 when a string asks it to). Null when the result is
// too long to be meant.
std::optional<std::string> expand_parameters(std::string_view format, int a, int b = 0);

// Whether a parameterized string takes text: a %s or %l would make tiparm read a
// number as a pointer to text.
bool takes_text(std::string_view format);

}  // namespace console
