// The reader of compiled descriptions: what it takes from real and crafted files,
// where it looks, and that it reads every description installed here, and each cut
// of one, as ncurses itself does.
#include "console/terminal/terminfo_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/terminal/capabilities.h"
#include "console/terminal/parameters.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_keys.h"
#include "tests/support/ncurses_oracle.h"

namespace {

namespace fs = std::filesystem;
using console::terminfo_file::Description;
using console::terminfo_file::Status;
using namespace std::string_literals;

std::optional<Description> parse(std::string_view bytes) {
  Description d;
  if (!console::terminfo_file::parse(bytes, d)) return std::nullopt;
  return d;
}

const char* const kInstalled[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string installed(const std::string& term) {
  for (const char* dir : kInstalled) {
    const fs::path path = fs::path(dir) / term.substr(0, 1) / term;
    if (fs::exists(path)) return contents(path);
  }
  ADD_FAILURE() << term << " is not installed";
  return {};
}

std::optional<std::string> extended_string(const Description& d, const std::string& name) {
  for (const auto& e : d.extended_strings)
    if (d.name_of(e) == name) return e.value < 0 ? std::nullopt : std::optional<std::string>(d.string_at(e.value));
  return std::nullopt;
}

// The description of `term` found as the program finds it.
std::optional<Description> found(const std::string& term) {
  Description d;
  std::string error;
  const Status status = console::terminfo_file::read(term, d, error);
  EXPECT_NE(status, Status::Failed) << error;
  if (status != Status::Found) return std::nullopt;
  return d;
}

// What the program reads for `term` beside what ncurses loads: both written out,
// or "nothing" where none is found.
std::pair<std::string, std::string> both_read(const std::string& term) {
  const std::optional<Description> ours = found(term);
  const bool theirs = ncurses_oracle::load(term);
  std::pair<std::string, std::string> out{ours ? ncurses_oracle::written(*ours) : "nothing",
                                          theirs ? ncurses_oracle::written() : "nothing"};
  ncurses_oracle::unload();
  return out;
}

// The environment ncurses and the reader look at, set for one test and put back.
class Environment {
 public:
  Environment() {
    for (const char* name : kNames)
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    std::string pattern = (fs::temp_directory_path() / "vemo-terminfo-file.XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    for (const char* name : kNames) ::unsetenv(name);
    ::setenv("HOME", (dir_ / "home").c_str(), 1);
  }
  ~Environment() {
    for (const char* name : kNames) ::unsetenv(name);
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  // A directory of the test's own, made.
  std::string dir(const std::string& name) const {
    fs::create_directories(dir_ / name);
    return (dir_ / name).string();
  }
  // A compiled entry put in `dir` as it is, under the leaf directory given.
  void put(const std::string& dir, const std::string& leaf, const std::string& term, const std::string& bytes) const {
    fs::create_directories(fs::path(dir) / leaf);
    std::ofstream(fs::path(dir) / leaf / term, std::ios::binary) << bytes;
  }
  // `source` compiled by tic into `dir`.
  void compile(const std::string& dir, const std::string& source) const {
    const std::string file = (dir_ / "source.ti").string();
    std::ofstream(file) << source;
    const std::string command = "tic -x -o '" + dir + "' '" + file + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << source;
  }

 private:
  static constexpr const char* kNames[] = {"TERMINFO", "TERMINFO_DIRS", "HOME", "LINES", "COLUMNS"};
  std::vector<std::pair<std::string, std::string>> saved_;
  fs::path dir_;
};

const char* const kEntry =
    "vemo-keys|a terminal with modified arrows,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J, kcub1=\\EOD,\n"
    "\tkLFT5=\\E[1;5D, kUP5=\\E[1;5A, XT, Ms=\\E]52;%p1%s;%p2%s\\007, U8#1,\n";

// Where the extended header of a compiled file starts, from its standard header.
// (Past its string table, then past the byte that evens it.)
std::size_t standard_end(const std::string& f) {
  const auto at = [&f](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(f[i]) | static_cast<unsigned char>(f[i + 1]) << 8);
  };
  const std::size_t number_size = at(0) == 01036 ? 4 : 2;
  std::size_t end = 12 + at(2) + at(4);
  return end + end % 2 + at(6) * number_size + at(8) * 2 + at(10);
}
std::size_t extended_header(const std::string& f) { return standard_end(f) + standard_end(f) % 2; }

void set_short(std::string& f, std::size_t i, int value) {
  f[i] = static_cast<char>(value & 0xFF);
  f[i + 1] = static_cast<char>((value >> 8) & 0xFF);
}

// A compiled description put together byte by byte, for what tic never writes.
struct Crafted {
  int magic = 0432;
  std::string names = "vemo-crafted|a crafted description";
  std::vector<char> booleans;
  std::vector<int> numbers;
  std::vector<std::optional<std::string>> strings;
  std::vector<std::pair<std::string, char>> extended_booleans;
  std::vector<std::pair<std::string, int>> extended_numbers;
  std::vector<std::pair<std::string, std::string>> extended_strings;

  std::string bytes() const {
    std::string out;
    const auto put_short = [&out](int v) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto put_number = [&](int v) {
      put_short(v);
      if (magic == 01036) put_short(v >> 16);
    };
    const auto even = [&out] {
      if (out.size() % 2) out += '\0';
    };
    std::string table;
    std::vector<int> offsets;
    for (const auto& s : strings) {
      offsets.push_back(s ? static_cast<int>(table.size()) : -1);
      if (s) table += *s + '\0';
    }
    for (int v : {magic, static_cast<int>(names.size() + 1), static_cast<int>(booleans.size()),
                  static_cast<int>(numbers.size()), static_cast<int>(strings.size()), static_cast<int>(table.size())})
      put_short(v);
    out += names + '\0';
    for (char b : booleans) out += b;
    even();
    for (int n : numbers) put_number(n);
    for (int o : offsets) put_short(o);
    out += table;
    const std::size_t names_count = extended_booleans.size() + extended_numbers.size() + extended_strings.size();
    if (names_count == 0) return out;
    even();
    std::string values, name_table;
    std::vector<int> value_offsets, name_offsets;
    for (const auto& [n, v] : extended_strings) {
      value_offsets.push_back(static_cast<int>(values.size()));
      values += v + '\0';
    }
    const auto name = [&](const std::string& n) {
      name_offsets.push_back(static_cast<int>(name_table.size()));
      name_table += n + '\0';
    };
    for (const auto& e : extended_booleans) name(e.first);
    for (const auto& e : extended_numbers) name(e.first);
    for (const auto& e : extended_strings) name(e.first);
    for (int v : {static_cast<int>(extended_booleans.size()), static_cast<int>(extended_numbers.size()),
                  static_cast<int>(extended_strings.size()), static_cast<int>(extended_strings.size() + names_count),
                  static_cast<int>(values.size() + name_table.size())})
      put_short(v);
    for (const auto& e : extended_booleans) out += e.second;
    even();
    for (const auto& e : extended_numbers) put_number(e.second);
    for (int o : value_offsets) put_short(o);
    for (int o : name_offsets) put_short(o);
    out += values + name_table;
    return out;
  }
};

// ---- Reading ----

TEST(TerminfoFile, ReadsTheStandardAndExtendedCapabilitiesOfBothFormats) {
  const auto xterm = parse(installed("xterm-256color"));
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->names.substr(0, 15), "xterm-256color|");
  const console::DescribedCapabilities caps(*xterm);
  EXPECT_STREQ(caps.string("cup"), "\x1b[%i%p1%d;%p2%dH");
  EXPECT_STREQ(caps.string("kf63"), "\x1b[1;4R");
  EXPECT_EQ(caps.number("colors"), 256);
  EXPECT_TRUE(caps.flag("am"));
  EXPECT_FALSE(caps.flag("hc"));
  EXPECT_EQ(extended_string(*xterm, "kLFT5"), "\x1b[1;5D");
  EXPECT_EQ(extended_string(*xterm, "kDC3"), "\x1b[3;3~");
  EXPECT_EQ(extended_string(*xterm, "kcub1"), std::nullopt) << "a standard name among the extended ones";
  // Its colour count does not fit 16 bits, so tic writes the 32-bit format.
  const std::string direct = installed("xterm-direct");
  ASSERT_EQ(direct.substr(0, 2), "\x1e\x02"s);
  const auto parsed = parse(direct);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->names.substr(0, 13), "xterm-direct|");
  EXPECT_EQ(console::DescribedCapabilities(*parsed).number("colors"), 0x1000000);
  EXPECT_EQ(extended_string(*parsed, "kLFT5"), "\x1b[1;5D");
  // One without an extended part at all.
  const auto vt100 = parse(installed("vt100"));
  ASSERT_TRUE(vt100);
  EXPECT_TRUE(vt100->extended_strings.empty());
  EXPECT_STREQ(console::DescribedCapabilities(*vt100).string("kcub1"), "\x1bOD");
}

// Crafted descriptions ncurses reads soundly, each read as it reads it: put first
// in the search, where a damaged one is passed over.
TEST(TerminfoFile, CraftedFilesAreReadAsNcursesReadsThem) {
  Environment env;
  const std::string dir = env.dir("db");
  ::setenv("TERMINFO", dir.c_str(), 1);
  env.compile(dir, kEntry);
  const std::string good = contents(fs::path(dir) / "v" / "vemo-keys");
  const std::size_t x = extended_header(good);
  const int booleans = good[x], numbers = good[x + 2], strings = good[x + 4];
  const std::size_t offsets = x + 10 + booleans + booleans % 2 + 2 * numbers;
  const auto changed = [&good](std::size_t at, int value) {
    std::string f = good;
    set_short(f, at, value);
    return f;
  };
  // The offset of cup, the eleventh standard string.
  const std::size_t names_and_flags = 12 + std::size_t(good[2]) + std::size_t(good[4]);
  const std::size_t cup = names_and_flags + names_and_flags % 2 + 2 * std::size_t(good[6]) + 2 * 10;
  ASSERT_STREQ(console::DescribedCapabilities(*parse(good)).string("cup"), "\x1b[%i%p1%d;%p2%dH");
  ASSERT_EQ(console::DescribedCapabilities(*parse(changed(cup, -1))).string("cup"), nullptr);
  Crafted more;  // more of each standard kind than ncurses knows, with extended flags and numbers
  more.booleans.assign(console::terminfo_file::kBooleans + 3, 1);
  more.numbers.assign(console::terminfo_file::kNumbers + 2, 7);
  more.strings.assign(console::terminfo_file::kStrings + 5, "\x1b[x");
  more.extended_booleans = {{"XT", 1}, {"AX", 0}};
  more.extended_numbers = {{"U8", 1}};
  Crafted fewer;  // fewer, with extended strings and odd values
  fewer.booleans = {1, 0, 2, -2, 1};
  fewer.numbers = {80, -1, -2, -7};
  fewer.strings = {std::nullopt, "\x07", "", "\x1b[H\x1b[2J"};
  fewer.extended_booleans = {{"XT", 1}, {"XX", 5}};
  fewer.extended_numbers = {{"Big", 40000}, {"Neg", -5}};
  fewer.extended_strings = {{"kLFT5", "\x1b[1;5D"}, {"Ss", "\x1b[%p1%d q"}, {"kLFT5", "second"}};
  Crafted long_names;  // longer names than ncurses keeps: it reads on after the part it kept
  long_names.names = "vemo-keys|" + std::string(600, 'n');
  long_names.booleans.assign(30, 1);
  long_names.numbers = {80, 24};
  long_names.strings = {"\x1b[Z", std::nullopt, "\x07"};
  Crafted wide = fewer;  // the 32-bit format: numbers past 16 bits
  wide.magic = 01036;
  wide.numbers = {0x1000000, 70000, -1, -2};
  wide.extended_numbers = {{"Big", 0x7fffffff}};
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"as tic wrote it", good},
      {"the item count as twice the strings", changed(x + 6, 2 * strings)},
      {"one item more", changed(x + 6, good[x + 6] + 1)},
      {"a string past the table", changed(offsets, 0x7000)},
      {"a string before the table", changed(offsets, -3)},
      {"a string cancelled", changed(offsets, -2)},
      {"a name past the table", changed(offsets + 2 * strings, 0x7000)},
      {"a name absent", changed(offsets + 2 * strings, -1)},
      {"cup past its table", changed(cup, 0x7000)},
      {"cup just past its table", changed(cup, good[10] | good[11] << 8)},
      {"cup cancelled", changed(cup, -2)},
      {"cup negative", changed(cup, -9)},
      {"a negative count", changed(x, -5)},
      {"a negative extended header", changed(x, -5) .replace(x + 2, 8, std::string(8, '\xff'))},
      {"a header of zeros", good.substr(0, x) + std::string(10, '\0')},
      {"more strings than the file holds", changed(x + 4, strings + 1)},
      {"a larger table than the file holds", changed(x + 8, good[x + 8] + 2)},
      {"another magic", changed(0, 0433)},
      {"bytes left over", good + "xyz"},
      {"the names cut short", changed(2, good.size() + 5).substr(0, 14)},
      {"more capabilities than ncurses knows", more.bytes()},
      {"fewer capabilities", fewer.bytes()},
      {"a names field longer than ncurses keeps", long_names.bytes()},
      {"the 32-bit format", wide.bytes()},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    env.put(dir, "v", "vemo-keys", c.file);
    const auto [ours, theirs] = both_read("vemo-keys");
    EXPECT_EQ(ours, theirs) << c.what;
  }
  env.put(dir, "v", "vemo-keys", more.bytes());
  const auto read = found("vemo-keys");
  ASSERT_TRUE(read);
  EXPECT_STREQ(read->string_at(read->strings[console::terminfo_file::kStrings - 1]), "\x1b[x");
}

// Where ncurses itself reads past a table, the reader stops at its end: the
// capability is nameless, and left out.
TEST(TerminfoFile, ANameWithoutItsEndIsLeftOut) {
  Environment env;
  const std::string dir = env.dir("db");
  env.compile(dir, kEntry);
  const std::string good = contents(fs::path(dir) / "v" / "vemo-keys");
  const auto whole = parse(good);
  const auto cut = parse(good.substr(0, good.size() - 1) + "x");
  ASSERT_TRUE(whole && cut);
  ASSERT_EQ(cut->extended_strings.size() + 1, whole->extended_strings.size());
  EXPECT_EQ(extended_string(*cut, "kLFT5"), "\x1b[1;5D");
  // ncurses 6.4 frees this one's extended part twice; it is no description to use.
  const auto crashed = parse("\x1a\x01"s + std::string(16, '\0') + "\x01\x01\x01\x00\x01"s);
  ASSERT_TRUE(crashed);
  EXPECT_TRUE(crashed->extended_strings.empty());
  EXPECT_EQ(console::DescribedCapabilities(*crashed).string("cup"), nullptr);
}

// Each cut of a real file put first in the search: ncurses takes one that ends
// inside the standard part's tail or before a whole extended header, and passes
// over the others to the system's own; so must the reader. Every fourth cut in each
// of four shards, for each format.
struct CutCase {
  const char* term;
  int shard;
};
constexpr int kCutShards = 4;

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.term << " shard " << c.shard; }

class EveryCut : public testing::TestWithParam<CutCase> {};

TEST_P(EveryCut, IsReadAsNcursesReadsIt) {
  const CutCase& c = GetParam();
  Environment env;
  const std::string dir = env.dir("db");
  ::setenv("TERMINFO", dir.c_str(), 1);
  const std::string term = c.term, file = installed(term);
  int taken = 0, passed_over = 0;
  for (std::size_t n = static_cast<std::size_t>(c.shard); n <= file.size(); n += kCutShards) {
    env.put(dir, term.substr(0, 1), term, file.substr(0, n));
    const auto [ours, theirs] = both_read(term);
    ASSERT_EQ(ours, theirs) << term << " cut at " << n << " of " << file.size();
    if (n == file.size()) continue;
    if (ours.find("extended kLFT5") == std::string::npos) ++taken;
    else ++passed_over;
  }
  // The cuts just past the standard part are taken; most are passed over.
  EXPECT_GT(taken, 0);
  EXPECT_GT(passed_over, static_cast<int>(file.size()) / kCutShards / 2);
}

INSTANTIATE_TEST_SUITE_P(Cuts, EveryCut,
                         testing::Values(CutCase{"xterm-256color", 0}, CutCase{"xterm-256color", 1},
                                         CutCase{"xterm-256color", 2}, CutCase{"xterm-256color", 3},
                                         CutCase{"xterm-direct", 0}, CutCase{"xterm-direct", 1},
                                         CutCase{"xterm-direct", 2}, CutCase{"xterm-direct", 3}),
                         [](const testing::TestParamInfo<CutCase>& info) {
                           std::string name = info.param.term;
                           std::erase(name, '-');
                           return name + "_" + std::to_string(info.param.shard);
                         });

// ---- Finding ----

TEST(TerminfoFile, SearchesWhereNcursesDoes) {
  Environment env;
  const std::string a = env.dir("a"), b = env.dir("b"), c = env.dir("c"), home = env.dir("home/.terminfo");
  const std::string link = a + "/../b-again";
  fs::create_directory_symlink(b, link);
  ::setenv("TERMINFO", a.c_str(), 1);
  ::setenv("TERMINFO_DIRS", (b + "::" + c + ":" + link + ":/vemo/none:" + a).c_str(), 1);
  const std::vector<std::string> dirs = console::terminfo_file::search_directories();
  ASSERT_GE(dirs.size(), 4u);
  EXPECT_EQ(std::vector(dirs.begin(), dirs.begin() + 3), (std::vector{a, home, b}));
  // The empty entry is the built-in default, itself one of the built-in list.
  const auto at = [&dirs](const std::string& d) { return std::find(dirs.begin(), dirs.end(), d) - dirs.begin(); };
  EXPECT_LT(at(c), static_cast<long>(dirs.size()));
  EXPECT_EQ(std::set(dirs.begin(), dirs.end()).size(), dirs.size()) << "a directory twice";
  EXPECT_EQ(at(link), static_cast<long>(dirs.size())) << "the same directory by another name";
  for (const std::string& d : dirs) EXPECT_TRUE(fs::is_directory(d)) << d;
  for (const char* d : kInstalled) {
    if (!fs::is_directory(d)) continue;
    EXPECT_LT(at(d), static_cast<long>(dirs.size())) << d;
  }
}

// Whether the reader finds `term` and how, in a child that a blocking open would
// hold: it is killed after 10 s, thousands of times what a search takes.
std::optional<std::string> found_in_child(const std::string& term) {
  int ends[2];
  if (::pipe(ends) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    ::alarm(10);
    const auto d = found(term);
    const std::string what = d ? ncurses_oracle::written(*d) : "nothing";
    const bool sent = ::write(ends[1], what.data(), what.size()) == static_cast<ssize_t>(what.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(ends[1]);
  std::string got;
  char buffer[4096];
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ends[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return got;
}

// Only the directory of the first letter, as Debian's ncurses reads; only regular
// files in it, opened without blocking; a damaged one passed over.
TEST(TerminfoFile, FindsOnlyRegularFilesInTheLetterDirectory) {
  Environment env;
  const std::string compiled = env.dir("compiled"), first = env.dir("first"), second = env.dir("second");
  env.compile(compiled, kEntry);
  const std::string file = contents(fs::path(compiled) / "v" / "vemo-keys");
  ::setenv("TERMINFO_DIRS", (first + ":" + second).c_str(), 1);
  env.put(first, "76", "vemo-keys", file);
  EXPECT_FALSE(found("vemo-keys")) << "the hex directory is read";
  env.put(second, "v", "vemo-keys", file);
  env.put(first, "v", "vemo-keys", "damaged");
  const auto d = found("vemo-keys");
  ASSERT_TRUE(d) << "the damaged entry first in the search stops it";
  EXPECT_EQ(extended_string(*d, "kLFT5"), "\x1b[1;5D");
  EXPECT_EQ(both_read("vemo-keys").first, both_read("vemo-keys").second);
  // A FIFO of the name, in either leaf directory, holds up nothing and is passed over.
  fs::remove(fs::path(first) / "v" / "vemo-keys");
  fs::remove(fs::path(first) / "76" / "vemo-keys");
  for (const char* leaf : {"v", "76"}) {
    ASSERT_EQ(::mkfifo((fs::path(first) / leaf / "vemo-keys").c_str(), 0644), 0) << leaf;
    EXPECT_EQ(found_in_child("vemo-keys"), ncurses_oracle::written(*d)) << "a FIFO in " << leaf;
  }
  fs::create_directory(fs::path(second) / "v" / "vemo-dir");
  EXPECT_EQ(found_in_child("vemo-dir"), "nothing");
  for (const char* name : {"", ".", "..", "../v/vemo-keys", "a:b"}) EXPECT_FALSE(found(name)) << name;
}

// A FIFO where the program looked before, in $TERMINFO's hex directory: the start
// goes on, with the system's description, as ncurses finds it.
TEST(TerminfoFile, AFifoInTheHexDirectoryDoesNotBlock) {
  Environment env;
  const std::string dir = env.dir("db");
  ::setenv("TERMINFO", dir.c_str(), 1);
  fs::create_directories(fs::path(dir) / "78");
  ASSERT_EQ(::mkfifo((fs::path(dir) / "78" / "xterm-256color").c_str(), 0644), 0);
  const std::optional<std::string> ours = found_in_child("xterm-256color");
  ASSERT_TRUE(ours) << "the search blocked or failed";
  ASSERT_TRUE(ncurses_oracle::load("xterm-256color"));
  EXPECT_EQ(*ours, ncurses_oracle::written());
  ncurses_oracle::unload();
}

TEST(TerminfoFile, AnInlineDescriptionIsReadAsNcursesReadsIt) {
  Environment env;
  const std::string dir = env.dir("compiled");
  env.compile(dir, kEntry);
  const std::string file = contents(fs::path(dir) / "v" / "vemo-keys");
  std::string hex = "hex:";
  for (const char c : file) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
    hex += pair;
  }
  for (const std::string& value : {hex, hex.substr(0, hex.size() - 1), "hex:zz"s}) {
    ::setenv("TERMINFO", value.c_str(), 1);
    const auto [ours, theirs] = both_read("vemo-keys");
    EXPECT_EQ(ours, theirs) << value.size();
  }
  ::setenv("TERMINFO", hex.c_str(), 1);
  EXPECT_TRUE(found("vemo-keys"));
  EXPECT_FALSE(found("vemo-other")) << "an inline description of another name";
}

TEST(TerminfoFile, AFailingOpenNamesItsCause) {
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit few{64, files.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  const int cause = errno;
  Description d;
  std::string error;
  const Status status = console::terminfo_file::read("xterm-256color", d, error);
  const int left = errno;
  for (const int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_EQ(cause, EMFILE);
  EXPECT_EQ(status, Status::Failed);
  EXPECT_EQ(left, EMFILE);
  EXPECT_NE(error.find("xterm-256color: Too many open files"), std::string::npos) << error;
}

// The standard names the program knows where ncurses has them: every name of
// ncurses' is either unknown to the program or in the same place. (A name the
// program looks up and misplaces, or takes for an extended one, shows in the
// comparisons over every installed description.)
TEST(TerminfoFile, TheStandardNamesAreInNcursesOrder) {
  using console::standard_names::Kind;
  int known = 0;
  for (const Kind kind : {Kind::Flag, Kind::Number, Kind::String})
    for (int i = 0; const char* name = ncurses_oracle::standard_name(kind, i); ++i) {
      const int at = console::standard_names::index_of(kind, name);
      if (at < 0) continue;
      EXPECT_EQ(at, i) << name;
      ++known;
    }
  EXPECT_GE(known, 60 + 64) << "names the program looks up are missing";
  for (int f = 0; f <= 63; ++f) {
    const std::string name = "kf" + std::to_string(f);
    EXPECT_STREQ(ncurses_oracle::standard_name(Kind::String, console::standard_names::index_of(Kind::String, name)),
                 name.c_str());
  }
  for (const char* other : {"kf64", "kf01", "kf", "kfx", "kUP", "kLFT5", "Ss", "RGB"})
    EXPECT_EQ(console::standard_names::index_of(Kind::String, other), -1) << other;
  EXPECT_EQ(console::standard_names::index_of(Kind::Flag, "cup"), -1);
}

// ---- The key context ----

std::string described(const console::KeyContext& context) {
  std::ostringstream out;
  out << "backspace " << int(context.backspace) << "\n";
  for (const console::KeyString& s : context.strings)
    out << testing::PrintToString(s.bytes) << " " << int(s.key) << " " << s.modifiers << "\n";
  return out.str();
}

// The key context of the description loaded as the program loads it.
std::optional<console::KeyContext> program_keys(const std::string& term) {
  console::TerminalStrings strings;
  std::string error;
  if (!console::probe_terminal(-1, term, strings, error)) return std::nullopt;
  std::optional<console::KeyContext> keys = console::read_key_context(term, error);
  EXPECT_TRUE(keys) << error;
  console::unload_terminal();
  return keys;
}

bool names(const std::optional<console::KeyContext>& keys, const std::string& bytes) {
  if (!keys) return false;
  for (const console::KeyString& s : keys->strings)
    if (s.bytes == bytes) return true;
  return false;
}

// The program starts no process: no limit on processes keeps it from its keys.
TEST(TerminfoFile, NoProcessLimitMatters) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_NPROC, &none);
    // The limit binds no one who may raise it: as root, become nobody.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    const pid_t grandchild = ::fork();
    if (grandchild == 0) ::_exit(0);
    if (grandchild > 0) ::_exit(4);  // the limit cannot be set here
    ::_exit(names(program_keys("xterm-256color"), "\x1b[1;5D") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3 || WEXITSTATUS(status) == 4) GTEST_SKIP() << "cannot stop this process forking";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "kLFT5 not read with no processes allowed";
}

// What a terminal's description gives the renderer, written out.
std::string described(const console::TerminalCaps& caps) {
  std::ostringstream out;
  out << int(caps.colours) << caps.palette << caps.erase_uses_background << caps.last_cell_scrolls << "\n";
  for (const auto& s : caps.foreground) out << testing::PrintToString(s);
  for (const auto& s : caps.background) out << testing::PrintToString(s);
  for (const std::string* s : {&caps.reset, &caps.bold, &caps.blink, &caps.reverse, &caps.hide_cursor,
                               &caps.show_cursor, &caps.erase_all, &caps.clear_to_line_end, &caps.alert,
                               &caps.margins_off, &caps.margins_on, &caps.insert_blank, &caps.insert_on,
                               &caps.insert_off, &caps.step_left})
    out << testing::PrintToString(*s) << "\n";
  out << testing::PrintToString(caps.move_to(80, 25)) << testing::PrintToString(caps.move_to(1, 1));
  if (caps.erase_characters) out << testing::PrintToString(caps.erase_characters(7));
  if (caps.move_right) out << testing::PrintToString(caps.move_right(7));
  return out.str();
}

// Every description installed here, in one of several shards: read as ncurses
// reads it, and what the program takes of it the same through ncurses' lookups.
class EveryInstalledDescription : public testing::TestWithParam<int> {};
constexpr int kShards = 4;

TEST_P(EveryInstalledDescription, IsReadAsNcursesReadsIt) {
  Environment env;
  const std::array<std::string, 256> glyphs{};
  std::set<std::string> seen;
  int compared = 0, with_extended = 0;
  for (const char* dir : kInstalled) {
    std::error_code error;
    for (const auto& file : fs::recursive_directory_iterator(dir, error)) {
      const std::string term = file.path().filename().string();
      if (!file.is_regular_file() || !seen.insert(term).second) continue;
      if (std::hash<std::string>{}(term) % kShards != static_cast<std::size_t>(GetParam())) continue;
      const std::optional<Description> ours = found(term);
      const bool loaded = ncurses_oracle::load(term);
      // setupterm drops a generic entry that could not be used anyway.
      if (ours && !loaded) {
        EXPECT_TRUE(console::DescribedCapabilities(*ours).flag("gn")) << term;
        continue;
      }
      ASSERT_EQ(ours.has_value(), loaded) << term;
      if (!ours) continue;
      ASSERT_EQ(ncurses_oracle::written(*ours), ncurses_oracle::written()) << term;
      const console::DescribedCapabilities mine(*ours);
      const ncurses_oracle::Capabilities theirs;
      ASSERT_EQ(described(console::load_key_context(mine)), described(console::load_key_context(theirs))) << term;
      EXPECT_EQ(console::extended_caps(mine).cursor_style, console::extended_caps(theirs).cursor_style) << term;
      EXPECT_EQ(console::extended_caps(mine).direct_colour, console::extended_caps(theirs).direct_colour) << term;
      ASSERT_EQ(described(console::load_caps(mine, 9600, glyphs)), described(console::load_caps(theirs, 9600, glyphs)))
          << term;
      ncurses_oracle::unload();
      ++compared;
      if (!ours->extended_strings.empty()) ++with_extended;
    }
  }
  EXPECT_GT(compared, 1000 / kShards) << "too few descriptions installed to compare";
  EXPECT_GT(with_extended, 100 / kShards);
}

INSTANTIATE_TEST_SUITE_P(Shards, EveryInstalledDescription, testing::Range(0, kShards));

}  // namespace
