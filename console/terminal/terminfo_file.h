// The compiled form of a terminal description, read without ncurses: where ncurses
// finds the file, and the extended string capabilities (kLFT5 and the like) in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console::terminfo_file {

// As many standard capabilities as ncurses 6 knows: it refuses a file with more.
constexpr int kBooleans = 44, kNumbers = 39, kStrings = 414;

struct Description {
  std::string names;  // "xterm-256color|xterm with 256 colors", as ncurses keeps it
  // The extended strings that are set, in the file's order: name, then value.
  std::vector<std::pair<std::string, std::string>> strings;
  std::vector<std::string> booleans;  // the names of the extended flags that are set
};

// A compiled description in either format (16-bit numbers, magic 0432, or 32-bit,
// 01036). Null when the bytes are not one, or are damaged or odd anywhere: a count or
// offset past the end, a string without its end, bytes left over, an extended header
// whose item count is not its set strings plus its names.
std::optional<Description> parse(std::string_view file);

// The directories ncurses searches, in its order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty entry is the built-in default), then the built-in list;
// each once, and only those that exist. The variables are ignored in a set-user-ID
// or set-group-ID program, as ncurses ignores them.
std::vector<std::string> search_directories();

// The description of `term`, from the first file of its name in those directories
// (in the directory of its first letter, or of that letter's hex code). Null when
// there is none, or it is damaged or odd. False, with `error` set, when a file
// could not be opened or read for any reason but its absence (EMFILE, EIO...).
bool read(const std::string& term, std::optional<Description>& description, std::string& error);

}  // namespace console::terminfo_file
