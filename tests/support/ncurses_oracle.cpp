/*
 * Prints a terminal description as text in two ways, once as ncurses has it loaded and once as the
 * program parsed it, so that the two texts can be compared. load puts one description in ncurses'
 * global cur_term; the written without arguments and the Capabilities lookups read that global, so
 * they need a load that returned true and no unload since. The written that takes a Description
 * reads its values from its argument, and must keep the order and format of the other one, line
 * for line.
 */
#include "tests/support/ncurses_oracle.h"

#include <curses.h>
#include <term.h>

#include <sstream>
#include <string>
#include <vector>

namespace ncurses_oracle {

namespace {

using console::terminfo_file::kBooleans;
using console::terminfo_file::kNumbers;
using console::terminfo_file::kStrings;

// Bytes outside 0x20 to 0x7e become \xNN, so ESC [ m prints as \x1b[m. The backslash is escaped
// too, so a literal one can't be mistaken for the start of an escape.
std::string shown(const char* s) {
  std::string out;
  for (const char* p = s; *p; ++p) {
    // Where char is signed, a byte such as 0x9b would be negative and %02x would print it
    // sign-extended.
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x20 && b < 0x7f && b != '\\') {
      out += *p;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

// What setupterm puts in lines and cols for no terminal.
int screen_size(int value, int fallback) { return value > 0 ? value : fallback; }

}  // namespace

bool load(const std::string& term) {
  // The earlier terminal goes first, so that cur_term tells afterwards about this load alone.
  unload();
  // This has to precede setupterm, since extended names are kept or dropped while the entry is
  // read.
  use_extended_names(TRUE);
  int status = 0;
  // With a status pointer given, setupterm returns on an error instead of printing a message and
  // ending the process.
  setupterm(term.c_str(), -1, &status);
  return cur_term != nullptr;
}

void unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

std::string written() {
  std::ostringstream out;
  const TERMTYPE& t = cur_term->type;
  out << "names " << shown(t.term_names) << "\n";
  for (int i = 0; i < kBooleans; ++i)
    if (t.Booleans[i]) out << boolnames[i] << "\n";
  for (int i = 0; i < kNumbers; ++i) {
    // Asked for by name, not read from the table in t, as with the extended numbers below.
    const int n = tigetnum(const_cast<char*>(numnames[i]));
    if (n != console::terminfo_file::kAbsent) out << numnames[i] << "#" << n << "\n";
  }
  for (int i = 0; i < kStrings; ++i)
    if (t.Strings[i] != nullptr) out << strnames[i] << "=" << shown(t.Strings[i]) << "\n";
  // ncurses keeps an extended capability without a readable name; the program
  // leaves it out, and its name could be looked up by no one.
  const auto named = [&t](int i) {
    const char* n = t.ext_Names[i];
    return n != nullptr && n != reinterpret_cast<const char*>(-1);
  };
  // ext_Names is one run of boolean, number and string names, while the values sit at the tail of
  // each value array. With 2 booleans and 3 numbers, the first string's name is ext_Names[5]; with
  // 420 strings of which 6 are extended, its value is Strings[414].
  const int booleans = t.ext_Booleans, numbers = t.ext_Numbers, strings = t.ext_Strings;
  for (int i = 0; i < booleans; ++i)
    if (named(i)) out << "extended " << t.ext_Names[i] << " " << int(t.Booleans[t.num_Booleans - booleans + i]) << "\n";
  // Its numbers by name, where its own table of them keeps only 16 bits.
  for (int i = 0; i < numbers; ++i)
    if (named(booleans + i))
      out << "extended " << t.ext_Names[booleans + i] << "#" << tigetnum(t.ext_Names[booleans + i]) << "\n";
  for (int i = 0; i < strings; ++i) {
    const int at = booleans + numbers + i;
    if (!named(at)) continue;
    const char* s = t.Strings[t.num_Strings - strings + i];
    // "@" marks a name without a string, which "=" alone would confuse with an empty string.
    out << "extended " << t.ext_Names[at] << (s ? "=" + shown(s) : std::string("@")) << "\n";
  }
  return out.str();
}

std::string written(const console::terminfo_file::Description& d) {
  std::ostringstream out;
  const console::DescribedCapabilities caps(d);
  out << "names " << shown(d.names.c_str()) << "\n";
  for (int i = 0; i < kBooleans; ++i)
    if (d.booleans[static_cast<std::size_t>(i)]) out << boolnames[i] << "\n";
  for (int i = 0; i < kNumbers; ++i) {
    const std::string_view name = numnames[i];
    // tigetnum counts a negative number absent.
    int n = d.numbers[static_cast<std::size_t>(i)];
    if (n < 0) n = console::terminfo_file::kAbsent;
    // The size is put in after negatives are folded, so a description without lines still prints
    // lines#24, as does one that gives 0.
    if (name == "lines") n = screen_size(n, 24);
    if (name == "cols") n = screen_size(n, 80);
    if (n != console::terminfo_file::kAbsent) out << name << "#" << n << "\n";
  }
  for (int i = 0; i < kStrings; ++i)
    if (const char* s = d.string_at(d.strings[static_cast<std::size_t>(i)])) out << strnames[i] << "=" << shown(s) << "\n";
  for (const auto& e : d.extended_booleans) out << "extended " << d.name_of(e) << " " << e.value << "\n";
  // Looked up by name through caps, the counterpart of tigetnum in the other written.
  for (const auto& e : d.extended_numbers) out << "extended " << d.name_of(e) << "#" << caps.number(d.name_of(e)) << "\n";
  for (const auto& e : d.extended_strings) {
    const char* s = d.string_at(e.value);
    out << "extended " << d.name_of(e) << (s ? "=" + shown(s) : std::string("@")) << "\n";
  }
  return out.str();
}

// tigetflag gives -1 for a name that is no boolean capability, which counts as false here. The
// view is copied because ncurses needs a terminated string.
bool Capabilities::flag(std::string_view name) const { return tigetflag(std::string(name).c_str()) > 0; }

int Capabilities::number(std::string_view name) const { return tigetnum(std::string(name).c_str()); }

// tigetstr returns (char*)-1 for a name that is no string capability and null for an absent one;
// both come out as null. The text belongs to ncurses.
const char* Capabilities::string(std::string_view name) const {
  const char* s = tigetstr(std::string(name).c_str());
  return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

const char* standard_name(console::standard_names::Kind kind, int index) {
  using enum console::standard_names::Kind;
  const int count = kind == Flag ? kBooleans : kind == Number ? kNumbers : kStrings;
  // Negative indexes give null too. Nothing need be loaded, as the names come from ncurses' fixed
  // tables.
  if (index < 0 || index >= count) return nullptr;
  return kind == Flag ? boolnames[index] : kind == Number ? numnames[index] : strnames[index];
}

}  // namespace ncurses_oracle
