#include "console/terminal/capabilities.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <utility>

namespace console {

namespace standard_names {

namespace {

using enum Kind;

struct Name {
  std::string_view name;  // its length known, so most names differ without a look at their bytes
  Kind kind;
  int index;
};

// In terminfo's fixed order (ncurses' term.h): only what the program reads.
constexpr Name kNames[] = {
    {"am", Flag, 1},          {"xenl", Flag, 4},       {"gn", Flag, 6},         {"hc", Flag, 7},
    {"xon", Flag, 20},        {"npc", Flag, 25},       {"bce", Flag, 28},       {"cols", Number, 0},
    {"lines", Number, 2},     {"pb", Number, 5},       {"colors", Number, 13},  {"bel", String, 1},
    {"clear", String, 5},     {"el", String, 6},       {"cup", String, 10},     {"cud1", String, 11},
    {"home", String, 12},     {"civis", String, 13},   {"cub1", String, 14},    {"cnorm", String, 16},
    {"blink", String, 26},    {"bold", String, 27},    {"smcup", String, 28},   {"smir", String, 31},
    {"rev", String, 34},      {"ech", String, 37},     {"sgr0", String, 39},    {"rmcup", String, 40},
    {"rmir", String, 42},     {"flash", String, 45},   {"ich1", String, 52},    {"kbs", String, 55},
    {"kdch1", String, 59},    {"kcud1", String, 61},   {"khome", String, 76},   {"kich1", String, 77},
    {"kcub1", String, 79},    {"knp", String, 81},     {"kpp", String, 82},     {"kcuf1", String, 83},
    {"kind", String, 84},     {"kri", String, 85},     {"kcuu1", String, 87},   {"rmkx", String, 88},
    {"smkx", String, 89},     {"pad", String, 104},    {"ich", String, 108},    {"cuf", String, 112},
    {"kcbt", String, 148},    {"smam", String, 151},   {"rmam", String, 152},   {"kend", String, 164},
    {"kent", String, 165},    {"kDC", String, 191},    {"kEND", String, 194},   {"kHOM", String, 199},
    {"kIC", String, 200},     {"kLFT", String, 201},   {"kNXT", String, 204},   {"kPRV", String, 206},
    {"kRIT", String, 210},    {"setf", String, 302},   {"setb", String, 303},   {"setaf", String, 359},
    {"setab", String, 360},
};

// kf0 to kf63: kf0, kf1 and kf10 come first, then kf2 to kf9; kf11 on much later.
int function_key_index(std::string_view name) {
  if (!name.starts_with("kf") || name.size() < 3 || name.size() > 4 || (name.size() == 4 && name[2] == '0'))
    return -1;
  int n = 0;
  const auto [end, failed] = std::from_chars(name.data() + 2, name.data() + name.size(), n);
  if (failed != std::errc() || end != name.data() + name.size() || n > 63) return -1;
  if (n == 0 || n == 1) return 65 + n;
  if (n == 10) return 67;
  if (n <= 9) return 66 + n;
  return 205 + n;
}


// The same names by kind and name, for a binary search: the start looks up some
// 140 names, most of them not here.
constexpr auto kSorted = [] {
  std::array<Name, std::size(kNames)> sorted{};
  std::copy(std::begin(kNames), std::end(kNames), sorted.begin());
  std::sort(sorted.begin(), sorted.end(), [](const Name& a, const Name& b) {
    return std::pair(a.kind, a.name) < std::pair(b.kind, b.name);
  });
  return sorted;
}();

}  // namespace

int index_of(Kind kind, std::string_view name) {
  if (kind == String)
    if (const int f = function_key_index(name); f >= 0) return f;
  const auto at = std::lower_bound(kSorted.begin(), kSorted.end(), std::pair(kind, name),
                                   [](const Name& n, const auto& key) { return std::pair(n.kind, n.name) < key; });
  return at != kSorted.end() && at->kind == kind && at->name == name ? at->index : -1;
}

}  // namespace standard_names

namespace {

using standard_names::index_of;
using standard_names::Kind;

using Names = std::vector<std::pair<std::string_view, const terminfo_file::Extended*>>;

const terminfo_file::Extended* first_named(const Names& names, std::string_view name) {
  const auto at = std::lower_bound(names.begin(), names.end(), name,
                                   [](const auto& entry, std::string_view key) { return entry.first < key; });
  return at != names.end() && at->first == name ? at->second : nullptr;
}

}  // namespace

// Some 140 names are looked up at the start, half of them among xterm's hundred
// and more extended ones and not there: sorting the names once cost less than a
// walk through them for each.
const DescribedCapabilities::Index& DescribedCapabilities::index() const {
  if (index_) return *index_;
  const auto sorted = [this](const std::vector<terminfo_file::Extended>& list) {
    Names names;
    names.reserve(list.size());
    for (const auto& e : list) names.emplace_back(description_.name_of(e), &e);
    // Stable, so that of two of a name the first in the file is found, as ncurses finds it.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return names;
  };
  index_ = std::make_unique<const Index>(Index{sorted(description_.extended_booleans),
                                               sorted(description_.extended_numbers),
                                               sorted(description_.extended_strings)});
  return *index_;
}

bool DescribedCapabilities::flag(std::string_view name) const {
  if (const int i = index_of(Kind::Flag, name); i >= 0) return description_.booleans[static_cast<std::size_t>(i)];
  const auto* e = first_named(index().booleans, name);
  return e != nullptr && e->value == 1;
}

int DescribedCapabilities::number(std::string_view name) const {
  const terminfo_file::Extended* e = nullptr;
  const int i = index_of(Kind::Number, name);
  if (i < 0 && (e = first_named(index().numbers, name)) == nullptr)
    return terminfo_file::kCancelled;  // no capability of the name: what tigetnum says of one
  const int value = i >= 0 ? description_.numbers[static_cast<std::size_t>(i)] : e->value;
  // Any other negative number is absent too.
  return value >= 0 ? value : terminfo_file::kAbsent;
}

const char* DescribedCapabilities::string(std::string_view name) const {
  if (const int i = index_of(Kind::String, name); i >= 0)
    return description_.string_at(description_.strings[static_cast<std::size_t>(i)]);
  const auto* e = first_named(index().strings, name);
  return e != nullptr ? description_.string_at(e->value) : nullptr;
}

}  // namespace console
