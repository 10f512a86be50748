// The reader of compiled descriptions: what it takes from real and crafted files,
// what it refuses, where it looks, and that it reads the extended key names as
// ncurses itself does on every description installed here.
#include "console/terminal/terminfo_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_keys.h"
#include "tests/support/child_key_context.h"

// Last: it defines lower-case macros such as `lines`.
#include <curses.h>
#include <term.h>

namespace {

namespace fs = std::filesystem;
using console::terminfo_file::parse;
using namespace std::string_literals;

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

std::optional<std::string> extended_string(const console::terminfo_file::Description& d, const std::string& name) {
  for (const auto& [n, value] : d.strings)
    if (n == name) return value;
  return std::nullopt;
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
  static constexpr const char* kNames[] = {"TERMINFO", "TERMINFO_DIRS", "HOME"};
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

// ---- Reading ----

TEST(TerminfoFile, ReadsTheExtendedStringsOfBothFormats) {
  const auto xterm = parse(installed("xterm-256color"));
  ASSERT_TRUE(xterm);
  EXPECT_EQ(xterm->names.substr(0, 15), "xterm-256color|");
  EXPECT_EQ(extended_string(*xterm, "kLFT5"), "\x1b[1;5D");
  EXPECT_EQ(extended_string(*xterm, "kDC3"), "\x1b[3;3~");
  EXPECT_EQ(extended_string(*xterm, "kcub1"), std::nullopt) << "a standard name among the extended ones";
  // Its colour count does not fit 16 bits, so tic writes the 32-bit format.
  const std::string direct = installed("xterm-direct");
  ASSERT_EQ(direct.substr(0, 2), "\x1e\x02"s);
  const auto parsed = parse(direct);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->names.substr(0, 13), "xterm-direct|");
  EXPECT_EQ(extended_string(*parsed, "kLFT5"), "\x1b[1;5D");
  // One without an extended part at all.
  const auto vt100 = parse(installed("vt100"));
  ASSERT_TRUE(vt100);
  EXPECT_TRUE(vt100->strings.empty());
}

// Each prefix of a real file is refused, but for the one that ends with the
// standard part, which is a whole description of its own.
TEST(TerminfoFile, EveryCutFileIsRefused) {
  for (const char* term : {"xterm-256color", "xterm-direct", "linux"}) {
    const std::string file = installed(term);
    for (std::size_t n = 0; n < file.size(); ++n) {
      const auto parsed = parse(std::string_view(file).substr(0, n));
      if (n == standard_end(file) || n == extended_header(file)) {
        ASSERT_TRUE(parsed) << term << " cut at " << n;
        EXPECT_TRUE(parsed->strings.empty());
      } else {
        EXPECT_FALSE(parsed) << term << " cut at " << n << " of " << file.size();
      }
    }
  }
}

TEST(TerminfoFile, DamagedAndOddFilesAreRefused) {
  Environment env;
  const std::string dir = env.dir("compiled");
  env.compile(dir, kEntry);
  const std::string good = contents(fs::path(dir) / "v" / "vemo-keys");
  const std::size_t x = extended_header(good);
  ASSERT_TRUE(parse(good));
  ASSERT_EQ(extended_string(*parse(good), "kUP5"), "\x1b[1;5A");
  const int booleans = good[x], numbers = good[x + 2], strings = good[x + 4];
  const std::size_t offsets = x + 10 + booleans + booleans % 2 + 2 * numbers;
  const auto changed = [&good](std::size_t at, int value) {
    std::string f = good;
    set_short(f, at, value);
    return f;
  };
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"the item count as twice the strings", changed(x + 6, 2 * strings)},
      {"one item more", changed(x + 6, good[x + 6] + 1)},
      {"a string past the table", changed(offsets, 0x7000)},
      {"a string before the table", changed(offsets, -3)},
      {"a name past the table", changed(offsets + 2 * strings, 0x7000)},
      {"a name absent", changed(offsets + 2 * strings, -1)},
      {"a negative count", changed(x, -5)},
      {"more strings than the file holds", changed(x + 4, strings + 1)},
      {"a larger table than the file holds", changed(x + 8, good[x + 8] + 2)},
      {"more standard strings than ncurses knows", changed(8, console::terminfo_file::kStrings + 1)},
      {"a names field longer than ncurses keeps", changed(2, 513)},
      {"another magic", changed(0, 0433)},
      {"the table's last NUL gone", good.substr(0, good.size() - 1) + "x"},
      {"a byte left over", good + "x"},
      // ncurses 6.4 reads this one's names past its end and frees them twice.
      {"the damaged extended part that crashed ncurses", "\x1a\x01"s + std::string(16, '\0') + "\x01\x01\x01\x00\x01"s},
  };
  for (const auto& c : cases) EXPECT_FALSE(parse(c.file)) << c.what;
}

TEST(TerminfoFile, CancelledAndAbsentStringsAreCountedAsNcursesWritesThem) {
  Environment env;
  const std::string dir = env.dir("compiled");
  // kUP5 cancelled in the entry that uses the other: tic keeps its place as absent.
  env.compile(dir, std::string(kEntry) + "vemo-less|fewer keys,\n\tkUP5@, kDN5=\\E[1;5B, use=vemo-keys,\n");
  const auto less = parse(contents(fs::path(dir) / "v" / "vemo-less"));
  ASSERT_TRUE(less);
  EXPECT_EQ(extended_string(*less, "kUP5"), std::nullopt);
  EXPECT_EQ(extended_string(*less, "kDN5"), "\x1b[1;5B");
  EXPECT_EQ(extended_string(*less, "kLFT5"), "\x1b[1;5D");
}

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

TEST(TerminfoFile, FindsTheLetterDirectoryFirstThenTheHexOne) {
  Environment env;
  const std::string compiled = env.dir("compiled"), first = env.dir("first"), second = env.dir("second");
  env.compile(compiled, kEntry);
  const std::string file = contents(fs::path(compiled) / "v" / "vemo-keys");
  ::setenv("TERMINFO_DIRS", (first + ":" + second).c_str(), 1);
  env.put(second, "v", "vemo-keys", "not a description");
  env.put(first, "76", "vemo-keys", file);
  std::optional<console::terminfo_file::Description> found;
  std::string error;
  ASSERT_TRUE(console::terminfo_file::read("vemo-keys", found, error)) << error;
  ASSERT_TRUE(found) << "the hex directory of the first";
  EXPECT_EQ(extended_string(*found, "kLFT5"), "\x1b[1;5D");
  env.put(first, "v", "vemo-keys", "damaged");
  ASSERT_TRUE(console::terminfo_file::read("vemo-keys", found, error)) << error;
  EXPECT_FALSE(found) << "the letter directory comes first, and its file is damaged";
  for (const char* name : {"", ".", "..", "../v/vemo-keys", "a:b"}) {
    ASSERT_TRUE(console::terminfo_file::read(name, found, error)) << name;
    EXPECT_FALSE(found) << name;
  }
}

TEST(TerminfoFile, AFailingOpenNamesItsCause) {
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  const rlimit few{64, files.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::vector<int> taken;
  for (int fd; (fd = ::dup(0)) >= 0;) taken.push_back(fd);
  const int cause = errno;
  std::optional<console::terminfo_file::Description> found;
  std::string error;
  const bool ok = console::terminfo_file::read("xterm-256color", found, error);
  for (const int fd : taken) ::close(fd);
  ::setrlimit(RLIMIT_NOFILE, &files);
  ASSERT_EQ(cause, EMFILE);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("xterm-256color: Too many open files"), std::string::npos) << error;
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

TEST(TerminfoFile, OnlyTheFileOfTheLoadedDescriptionIsTaken) {
  Environment env;
  const std::string dir = env.dir("db"), other = env.dir("other");
  ::setenv("TERMINFO", dir.c_str(), 1);
  env.compile(dir, kEntry);
  EXPECT_TRUE(names(program_keys("vemo-keys"), "\x1b[1;5D"));
  // The file changed under the loaded description: another names field.
  env.compile(other, std::string(kEntry).replace(0, 9, "vemo-keys|another"));
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(-1, "vemo-keys", strings, error)) << error;
  ::setenv("TERMINFO", other.c_str(), 1);
  const std::optional<console::KeyContext> keys = console::read_key_context("vemo-keys", error);
  console::unload_terminal();
  ASSERT_TRUE(keys) << error;
  EXPECT_FALSE(names(keys, "\x1b[1;5D"));
  EXPECT_TRUE(names(keys, "\x1bOD")) << "the standard names stay";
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

// ncurses' own reading of the extended names, in a child, against the reader's.
TEST(TerminfoFile, ReadsTheKeysAsNcursesDoesForEveryInstalledDescription) {
  Environment env;
  std::set<std::string> seen;
  int compared = 0, with_extended = 0;
  for (const char* dir : kInstalled) {
    std::error_code error;
    for (const auto& file : fs::recursive_directory_iterator(dir, error)) {
      const std::string term = file.path().filename().string();
      if (!file.is_regular_file() || !seen.insert(term).second) continue;
      const std::optional<console::KeyContext> ours = program_keys(term);
      if (!ours) continue;
      int status = 0;
      use_extended_names(FALSE);
      ASSERT_EQ(setupterm(term.c_str(), -1, &status), OK) << term;
      const console::KeyContext theirs = child_key_context::read(term, -1);
      console::unload_terminal();
      ASSERT_EQ(described(*ours), described(theirs)) << term;
      ++compared;
      if (names(ours, "\x1b[1;5D")) ++with_extended;
    }
  }
  EXPECT_GT(compared, 1000) << "too few descriptions installed to compare";
  EXPECT_GT(with_extended, 100);
}

}  // namespace
