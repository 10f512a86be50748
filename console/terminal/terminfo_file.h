// The compiled form of a terminal description, read without ncurses and as ncurses
// 6.4 reads it: where the file is found, and every capability in it, the standard
// ones by their fixed terminfo order and the extended ones (kLFT5, Ss...) by name.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace console::terminfo_file {

// As many standard capabilities as ncurses 6 knows; a file's further ones are not read.
constexpr int kBooleans = 44, kNumbers = 39, kStrings = 414;
constexpr int kAbsent = -1, kCancelled = -2;

struct Extended {
  int name;   // its offset in the description's table
  int value;  // a flag's 0 or 1; a number; a string's offset in the table, or kAbsent
};

struct Description {
  std::string names;  // "xterm-256color|xterm with 256 colors"
  std::array<bool, kBooleans> booleans{};
  std::array<int, kNumbers> numbers{};  // kAbsent or kCancelled where not given
  std::array<int, kStrings> strings{};  // offsets in `table`; kAbsent where absent or cancelled
  // In the file's order; one whose name cannot be read is left out.
  std::vector<Extended> extended_booleans, extended_numbers, extended_strings;
  std::string table;  // the file's string tables, the standard one and the extended one

  const char* string_at(int offset) const { return offset < 0 ? nullptr : table.data() + offset; }
  std::string_view name_of(const Extended& e) const { return string_at(e.name); }
};

// A compiled description in either format (16-bit numbers, magic 0432, or 32-bit,
// 01036), read as ncurses reads it: false where ncurses counts the bytes as no
// description (a short header, piece or table; a count out of range). Bytes past
// what the header counts are not looked at. A string whose offset points outside
// its table, or that runs to its end without a NUL, is absent.
bool parse(std::string_view file, Description& out);

// The directories ncurses searches, in its order: $TERMINFO, ~/.terminfo,
// $TERMINFO_DIRS (an empty entry is the built-in default), then the built-in list;
// each once, and only those that exist. An inline description ("hex:..." or
// "b64:...") stands in the list as it is. The variables are ignored in a set-user-ID
// or set-group-ID program, as ncurses ignores them.
std::vector<std::string> search_directories();

enum class Status {
  Found,
  Unknown,     // no usable description of the name anywhere
  NoDatabase,  // no directory to look in at all
  Failed,      // a file could not be opened or read for want of files or memory, or an I/O error
};

// The description of `term`: from each directory in turn, the regular file of its
// name in the directory of its first letter; one that is missing, no regular file
// or damaged is passed over. On Failed, `error` is one line and errno is kept.
Status read(const std::string& term, Description& out, std::string& error);

}  // namespace console::terminfo_file
