#include "console/terminal/padding.h"

#include <algorithm>

namespace console {

namespace {

// No terminal needs longer; a crafted description must not make each string megabytes.
constexpr long long kLongestDelayMs = 1000;
// ncurses counts a byte as nine bits on the line.
constexpr long long kBitsPerByte = 9;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string with_padding(std::string_view s, const Padding& padding, int affected, bool always) {
  std::string out;
  long long left_ms = kLongestDelayMs;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] != '$') {
      const std::size_t end = std::min(s.find('$', i), s.size());
      out.append(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (i + 1 >= s.size() || s[i + 1] != '<') {
      // tputs sends a '$' that begins no delay, and the byte after it, as they are.
      out.append(s.substr(i, 2));
      i += 2;
      continue;
    }
    std::size_t j = i + 2;
    if (j >= s.size() || !(is_digit(s[j]) || s[j] == '.') || s.find('>', j) == std::string_view::npos) {
      out += "$<";
      i = j;
      continue;
    }
    // Tenths of a millisecond, as tputs counts them.
    constexpr long long kMost = 100000000;
    long long tenths = 0;
    while (j < s.size() && is_digit(s[j])) tenths = std::min(tenths * 10 + (s[j++] - '0'), kMost);
    tenths *= 10;
    if (j < s.size() && s[j] == '.' && ++j < s.size() && is_digit(s[j])) tenths += s[j++] - '0';
    while (j < s.size() && is_digit(s[j])) ++j;
    bool mandatory = false;
    for (; j < s.size() && (s[j] == '*' || s[j] == '/'); ++j) {
      if (s[j] == '*') tenths = std::min(tenths * std::max(affected, 0), kMost);
      else mandatory = true;
    }
    if (tenths > 0 && (always || mandatory || padding.normal)) {
      const long long ms = std::min(tenths / 10, left_ms);
      left_ms -= ms;
      out.append(static_cast<std::size_t>(ms * padding.baud / (kBitsPerByte * 1000)), padding.byte);
    }
    i = j + 1;  // past the '>' (tputs steps over whatever byte ends the delay)
  }
  return out;
}

}  // namespace console
