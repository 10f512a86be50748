// Terminal descriptions, real and crafted: what the program takes from them, what it
// refuses and says, and how their delays reach the terminal.
#include "console/terminal/padding.h"
#include "console/terminal/parameters.h"
#include "console/terminal/takeover.h"
#include "console/terminal/terminfo.h"
#include "console/terminal/terminfo_keys.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/renderer.h"
#include "console/screen.h"
#include "tests/support/vt.h"

// Last: it defines lower-case macros such as `lines`.
#include <curses.h>
#include <term.h>

namespace {

namespace fs = std::filesystem;
using console::Padding;
using namespace std::string_literals;

std::string repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The bare terminal the entries of these tests build on (use=), each with the
// flags and strings that make it what it tests.
const char* const kBaseEntry =
    "vemo-base|the bare terminal of these tests,\n"
    "\tcup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[2J, el=\\E[K, sgr0=\\E[m, bold=\\E[1m, rev=\\E[7m,\n"
    "\tcivis=\\E[?25l, cnorm=\\E[?25h, bel=^G, cub1=^H, cuf=\\E[%p1%dC, ech=\\E[%p1%dX, colors#8,\n"
    "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm,\n";

// A TERMINFO directory of the test's own, filled by tic from description sources.
class Descriptions {
 public:
  Descriptions() {
    std::string pattern = (fs::temp_directory_path() / "vemo-terminfo.XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    ::setenv("TERMINFO", dir_.c_str(), 1);
  }
  ~Descriptions() {
    ::unsetenv("TERMINFO");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Descriptions(const Descriptions&) = delete;
  Descriptions& operator=(const Descriptions&) = delete;

  // Puts a compiled entry in place as it is, as a crafted one would be.
  void put(const std::string& name, std::string_view compiled) {
    fs::create_directories(dir_ + "/" + name.substr(0, 1));
    std::ofstream(dir_ + "/" + name.substr(0, 1) + "/" + name, std::ios::binary) << compiled;
  }

  // Compiles `source`, one or more entries in tic's source form, beside the base
  // entry they build on.
  void add(const std::string& source) {
    const std::string file = dir_ + "/source.ti";
    std::ofstream(file) << kBaseEntry << source;
    const std::string command = "tic -x -o '" + dir_ + "' '" + file + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << source;
  }

 private:
  std::string dir_;
};

std::string entry(const std::string& name, const std::string& extra) {
  return name + "|a test terminal,\n\t" + extra + ", use=vemo-base,\n";
}

// A pseudo-terminal at a chosen speed, to load descriptions for as the program does.
class Pty {
 public:
  explicit Pty(speed_t speed = B9600) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) std::abort();
    termios modes{};
    ::tcgetattr(slave_, &modes);
    ::cfsetospeed(&modes, speed);
    ::cfsetispeed(&modes, speed);
    ::tcsetattr(slave_, TCSANOW, &modes);
  }
  ~Pty() {
    ::close(slave_);
    ::close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  int fd() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
};

// Loads `term` for `fd` as the current terminal, for load_caps.
void load(const std::string& term, int fd) {
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(fd, term, strings, error)) << term << ": " << error;
}

void unload() { console::unload_terminal(); }

bool all_printable(std::string_view s) {
  for (const char c : s)
    if (c < 0x20 || c >= 0x7f) return false;
  return true;
}

// A screen with something in every row, in several colours.
console::Screen busy_screen() {
  console::Screen s;
  for (int row = 1; row <= console::kRows; ++row) {
    s.textbackground(row % 8);
    s.textcolor(15 - row % 16);
    s.gotoxy(1 + row % 7, row);
    s.write("row " + std::to_string(row) + " of the screen");
    s.gotoxy(50 + row % 11, row);
    s.write("and more");
  }
  return s;
}

std::array<std::string, 256> ascii_glyphs() {
  std::array<std::string, 256> glyphs;
  for (int b = 0; b < 256; ++b) glyphs[b] = std::string(1, b >= 0x20 && b < 0x7f ? static_cast<char>(b) : '?');
  return glyphs;
}

// ---- Delays ----

struct PaddingCase {
  const char* name;
  std::string_view string;
  Padding padding;
  int affected;
  bool always;
  std::string expected;
};

const Padding kNormal{9600, '\0', true};
const Padding kMandatoryOnly{9600, '\0', false};
const std::string k10(10, '\0');  // 10 ms at 9600 baud, nine bits a byte

const PaddingCase kPaddingCases[] = {
    {"normal delay applies", "\x1b[K$<10>", kNormal, 1, false, "\x1b[K" + k10},
    {"normal delay left out", "\x1b[K$<10>", kMandatoryOnly, 1, false, "\x1b[K"},
    {"mandatory delay", "\x1b[K$<10/>", kMandatoryOnly, 1, false, "\x1b[K" + k10},
    {"bell always", "\a$<10>", kMandatoryOnly, 1, true, "\a" + k10},
    {"delay in the middle", "\x1b[H$<10>\x1b[J", kNormal, 1, false, "\x1b[H" + k10 + "\x1b[J"},
    {"per line", "\x1b[L$<2.5*>", kNormal, 4, false, "\x1b[L" + k10},
    {"per line and mandatory", "$<5*/>", kMandatoryOnly, 2, false, k10},
    {"pad character", "x$<5>", Padding{9600, '*', true}, 1, false, "x*****"},
    {"fraction below a millisecond", "x$<.5/>", kNormal, 1, false, "x"},
    {"no speed", "x$<10/>", Padding{0, '\0', true}, 1, true, "x"},
    {"capped at a second", "$<99999999999/>", kMandatoryOnly, 1, false, std::string(1066, '\0')},
    {"dollar alone", "a$b$", kNormal, 1, false, "a$b$"},
    {"not a number", "$<x>", kNormal, 1, false, "$<x>"},
    {"never closed", "$<5", kNormal, 1, false, "$<5"},
    {"ends on another byte", "$<5x>y", Padding{9600, '*', true}, 1, false, "*****>y"},
    {"two delays", "$<5/>a$<5/>", kMandatoryOnly, 1, false, "\0\0\0\0\0a\0\0\0\0\0"s},
};

void PrintTo(const PaddingCase& c, std::ostream* os) { *os << c.name; }

class Delays : public testing::TestWithParam<PaddingCase> {};

TEST_P(Delays, BecomePadBytesWhereTheyApply) {
  const PaddingCase& c = GetParam();
  EXPECT_EQ(console::with_padding(c.string, c.padding, c.affected, c.always), c.expected);
}

std::string case_name(const testing::TestParamInfo<PaddingCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p)
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Delays, testing::ValuesIn(kPaddingCases), case_name);

// ---- Parameterized strings ----

TEST(Formats, TextParametersAreFound) {
  const struct {
    std::string_view format;
    bool numbers_only;
  } cases[] = {
      {"\\E[%p1%dm", true},          {"\x1b[%p1%sm", false},      {"%p1%l%d", false},
      {"%p1%:-5s", false},           {"%p1%5.2s", false},         {"%{5}%s", false},
      {"%%s and %%l", true},         {"%%%p1%s", false},          {"%'s'%'l'%c", true},
      {"%p1%Ps%gs%gl%d", true},      {"%{12}%d", true},           {"%p1%d%", true},
      {"", true},
  };
  for (const auto& c : cases) EXPECT_EQ(!console::takes_text(c.format), c.numbers_only) << c.format;
}

// Formats that tiparm itself expands safely: ours must give the very same bytes.
const char* const kFormats[] = {
    "\x1b[%i%p1%d;%p2%dH",
    "\x1b=%p1%' '%+%c%p2%' '%+%c",
    "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
    "\x1b[%?%p1%{8}%<%t4%p1%d%e48;5;%p1%d%;m",
    "%p1%02d|%p2%03x|%p1%X|%p2%o|%p1%#x|%p2%#o",
    "%p1%:-5d|%p2%:-4x|%p1% d|%p2%.3d|%p1%5.3d|%p2%10001d",
    "%p1%{10}%/%d %p1%{10}%m%d %p1%{0}%/%d %p2%{0}%m%d",
    "%p1%p2%>%t>%e%p1%p2%<%t<%e=%;",
    "%p1%Pa%ga%ga%*%d,%gb%d",
    "%p1%!%d %p1%~%d %p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%p2%A%d %p1%p2%O%d %p1%p2%=%d",
    "%p1%c%p2%c",
    "%%%p1%d%%",
    "%d;%dH",
    "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%ethree%;",
    "%?%p1%t%?%p2%tA%eB%;%eC%;|",
    "%p1%{2147483647}%+%d %p2%{100000}%*%{100000}%*%d",
    "%p9%p3%d%d%p0%d",
    "%p1%d%p2%;%e%t%?",
    "%{300}%c%'x'%c",
    "%p1%{",
    "%p1%5",
};

TEST(Formats, ExpandAsTiparmDoes) {
  const std::pair<int, int> params[] = {{0, 0}, {1, 2}, {24, 79}, {7, 0}, {15, 255}, {-1, 5}, {9, 1}, {256, 2}};
  for (const char* format : kFormats) {
    for (const auto& [a, b] : params) {
      const char* want = tiparm(format, a, b, 0, 0, 0, 0, 0, 0, 0);
      ASSERT_NE(want, nullptr) << format;
      const std::optional<std::string> got = console::expand_parameters(format, a, b);
      ASSERT_TRUE(got.has_value()) << format;
      EXPECT_EQ(*got, want) << format << " with " << a << ", " << b;
    }
  }
}

// Every description installed here, every string of it that takes numbers.
TEST(Formats, ExpandAsTiparmDoesForEveryInstalledDescription) {
  // tiparm keeps the static variables (%PA, %gA and so on) from call to call.
  const auto uses_static_variable = [](std::string_view format) {
    for (std::size_t i = 0; i + 2 < format.size(); ++i)
      if (format[i] == '%' && (format[i + 1] == 'P' || format[i + 1] == 'g') &&
          std::isupper(static_cast<unsigned char>(format[i + 2])))
        return true;
    return false;
  };
  int compared = 0;
  for (const char* dir : {"/lib/terminfo", "/usr/share/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (const auto& file : fs::recursive_directory_iterator(dir, error)) {
      if (!file.is_regular_file()) continue;
      int status = 0;
      if (setupterm(file.path().filename().c_str(), -1, &status) != OK) {
        // A generic or printing terminal is refused, yet loaded.
        if (cur_term != nullptr) del_curterm(cur_term);
        continue;
      }
      for (int i = 0; strnames[i] != nullptr; ++i) {
        const char* format = tigetstr(const_cast<char*>(strnames[i]));
        if (format == nullptr || format == reinterpret_cast<char*>(-1) || std::strchr(format, '%') == nullptr)
          continue;
        if (console::takes_text(format) || uses_static_variable(format)) continue;
        for (const auto& [a, b] : {std::pair{0, 0}, {1, 1}, {24, 79}, {5, 0}, {15, 7}, {0, 255}, {-3, 8}}) {
          const char* want = tiparm(format, a, b, 0, 0, 0, 0, 0, 0, 0);
          ASSERT_NE(want, nullptr) << file.path() << " " << strnames[i];
          EXPECT_EQ(console::expand_parameters(format, a, b), std::string(want))
              << file.path() << " " << strnames[i] << " with " << a << ", " << b;
          ++compared;
        }
      }
      del_curterm(cur_term);
    }
  }
  EXPECT_GT(compared, 1000) << "too few descriptions installed to compare";
}

TEST(Formats, WithoutParameterNamesTakeTheParametersInOrder) {
  EXPECT_EQ(console::expand_parameters("\x1b[%d;%dH", 4, 7), "\x1b[4;7H");
  // Counted from 1, and swapped, as tiparm has them (the u6 of many descriptions).
  EXPECT_EQ(console::expand_parameters("\x1b[%i%d;%dR", 4, 7), "\x1b[8;5R");
  EXPECT_EQ(console::expand_parameters("%i%d", 4, 7), "5");
}

TEST(Formats, ArithmeticThatWouldTrapWraps) {
  // tiparm itself dies of SIGFPE here.
  EXPECT_EQ(console::expand_parameters("%{2147483647}%{1}%+%{0}%{1}%-%/%d", 0), "-2147483648");
  EXPECT_EQ(console::expand_parameters("%{2147483648}%{0}%{1}%-%m%d", 0), "0");
  EXPECT_EQ(console::expand_parameters("%p1%{0}%/%d%p1%{0}%m%d", 7), "00");
}

TEST(Formats, AnExpansionTooLongToBeMeantFails) {
  EXPECT_FALSE(console::expand_parameters("%p1%9999d%p1%9999d", 1).has_value());
  EXPECT_FALSE(console::expand_parameters(repeated("%p1%999d", 10), 1).has_value());
  EXPECT_TRUE(console::expand_parameters(repeated("%p1%99d", 10), 1).has_value());
}

// ---- Messages ----

TEST(Messages, ShowOnlyPrintableBytes) {
  EXPECT_EQ(console::printable("xterm-256color"), "xterm-256color");
  EXPECT_EQ(console::printable("x\x1b[31mred\a"), "x\\x1b[31mred\\x07");
  EXPECT_EQ(console::printable("back\\slash"), "back\\\\slash");
  EXPECT_EQ(console::printable("\x7f\x80\xff\n"), "\\x7f\\x80\\xff\\x0a");
  EXPECT_EQ(console::printable("ж"), "\\xd0\\xb6");
}

TEST(Probe, RefusesWhatItCannotUseInOnePrintableLine) {
  Descriptions descriptions;
  descriptions.add(entry("vemo-cup-text", "cup=\\E[%p1%s;%p2%dH") +
                   entry("vemo-cup-length", "cup=\\E[%p1%9999d;%p2%9999dH") +
                   entry("vemo-no-cup", "cup@") + entry("vemo-printer", "hc") + entry("vemo-generic", "gn") +
                   entry("vemo-generic-bare", "gn, clear@"));
  const std::string long_name(600, 'a');
  const struct {
    std::string term;
    std::string says;
  } cases[] = {
      {"", "TERM is not set"},
      {"no-such-terminal-here", "unknown terminal type TERM=no-such-terminal-here;"},
      {long_name, "unknown terminal type TERM=" + std::string(64, 'a') + "...;"},
      {std::string(300, 'b'), "unknown terminal type TERM="},
      {"x\x1b[31mred\x1b]0;title\a", "unknown terminal type TERM=x\\x1b[31mred\\x1b]0;title\\x07;"},
      {"../../etc/passwd", "unknown terminal type TERM=../../etc/passwd;"},
      {"vemo-no-cup", "TERM=vemo-no-cup cannot move the cursor"},
      {"vemo-printer", "TERM=vemo-printer is a generic or printing terminal"},
      {"vemo-generic", "TERM=vemo-generic is a generic or printing terminal"},
      // setupterm takes a generic entry that cannot clear for none at all.
      {"vemo-generic-bare", "unknown terminal type TERM=vemo-generic-bare;"},
      {"vemo-cup-text", "TERM=vemo-cup-text: its cursor movement (cup) takes text where numbers belong"},
      {"vemo-cup-length", "TERM=vemo-cup-length: its cursor movement (cup) expands to thousands of bytes"},
  };
  for (const auto& c : cases) {
    console::TerminalStrings strings;
    std::string error;
    EXPECT_FALSE(console::probe_terminal(-1, c.term, strings, error)) << c.term;
    EXPECT_EQ(console::loaded_capabilities(), nullptr) << c.term << ": left loaded";
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_NE(error.find("needs a terminal that can move the cursor"), std::string::npos) << error;
    EXPECT_TRUE(all_printable(error)) << error;
    EXPECT_LT(error.size(), 250u) << error;
  }
}

TEST(Probe, ADamagedExtendedPartIsNoCrash) {
  // ncurses 6.4 frees this one's extended part twice when asked to read it.
  const std::string damaged = "\x1a\x01"s + std::string(16, '\0') + "\x01\x01\x01\x00\x01"s;
  Descriptions descriptions;
  descriptions.put("vemo-damaged", damaged);
  for (int i = 0; i < 2; ++i) {
    console::TerminalStrings strings;
    std::string error;
    if (console::probe_terminal(-1, "vemo-damaged", strings, error)) {
      load("vemo-damaged", -1);
      console::load_caps(ascii_glyphs());
      unload();
    }
    EXPECT_EQ(console::loaded_capabilities(), nullptr);
  }
}

// Bytes past what the description's header counts are not looked at, as ncurses
// does not: the extended part before them is read.
TEST(Probe, BytesPastTheDescriptionAreLeftAlone) {
  Descriptions descriptions;
  descriptions.add(entry("vemo-keys", "kcub1=\\EOD, kLFT5=\\E[1;5D"));
  const std::string file = std::string(std::getenv("TERMINFO")) + "/v/vemo-keys";
  std::ifstream in(file, std::ios::binary);
  std::string compiled((std::istreambuf_iterator<char>(in)), {});
  compiled += "\x01\x02";  // past the extended part's table
  descriptions.put("vemo-keys", compiled);
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(-1, "vemo-keys", strings, error)) << error;
  const std::optional<console::KeyContext> keys = console::read_key_context("vemo-keys", error);
  unload();
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->strings.size(), 2u);
  EXPECT_EQ(keys->strings[0].bytes, "\x1bOD");
  EXPECT_EQ(keys->strings[1].bytes, "\x1b[1;5D");
}

TEST(Probe, LongStringsComeThroughWhole) {
  const std::string sgr0 = repeated("\x1b[0;1;2;3;4;5;6;7;8;9m", 40) + "\x1b[m";
  const std::string rmcup = repeated("\x1b[39;49m", 80) + "\x1b[?1049l";
  ASSERT_GT(sgr0.size(), 800u);
  ASSERT_GT(rmcup.size(), 600u);
  const auto source = [](const std::string& s) {
    std::string out;
    for (const char c : s) out += c == '\x1b' ? std::string("\\E") : std::string(1, c);
    return out;
  };
  Descriptions descriptions;
  descriptions.add(entry("vemo-long", "sgr0=" + source(sgr0) + ", rmcup=" + source(rmcup) + ", smcup=\\E[?1049h"));
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(-1, "vemo-long", strings, error)) << error;
  EXPECT_EQ(strings.normal_colours, sgr0);
  EXPECT_EQ(strings.leave_screen, rmcup);
  EXPECT_EQ(strings.enter_screen, "\x1b[?1049h");
  load("vemo-long", -1);
  EXPECT_EQ(console::load_caps(ascii_glyphs()).reset, sgr0);
  unload();
}

// ---- Strings that cannot be used safely ----

struct BrokenCase {
  const char* name;
  std::string strings;
  console::TerminalCaps::Colours colours;
  bool erases, moves_right;
};

const BrokenCase kBrokenCases[] = {
    {"setaf takes text", "setaf=\\E[3%p1%sm", console::TerminalCaps::Colours::None, true, true},
    {"setab takes its length", "setab=\\E[4%p1%l%dm", console::TerminalCaps::Colours::None, true, true},
    {"setaf broken, setf fine", "setaf=\\E[3%p1%sm, setf=\\E[3%p1%dm, setb=\\E[4%p1%dm",
     console::TerminalCaps::Colours::Eight, true, true},
    {"setaf traps tiparm", "setaf=\\E[3%{2147483647}%{1}%+%{0}%{1}%-%/%dm", console::TerminalCaps::Colours::Eight,
     true, true},
    {"setab too long", "setab=\\E[4%p1%9999d%p1%9999dm", console::TerminalCaps::Colours::None, true, true},
    {"ech takes text", "ech=\\E[%p1%sX", console::TerminalCaps::Colours::Eight, false, true},
    {"cuf takes text", "cuf=\\E[%p1%sC", console::TerminalCaps::Colours::Eight, true, false},
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenStrings : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStrings, AreLeftOutAndTheScreenStillDraws) {
  const BrokenCase& c = GetParam();
  Descriptions descriptions;
  descriptions.add(entry("vemo-broken", c.strings));
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(-1, "vemo-broken", strings, error)) << error;
  load("vemo-broken", -1);
  const console::TerminalCaps caps = console::load_caps(ascii_glyphs());
  unload();
  EXPECT_EQ(caps.colours, c.colours);
  EXPECT_EQ(static_cast<bool>(caps.erase_characters), c.erases);
  EXPECT_EQ(static_cast<bool>(caps.move_right), c.moves_right);
  console::Renderer renderer(caps);
  const std::string out = renderer.update(busy_screen());
  EXPECT_NE(out.find("row 25 of the screen"), std::string::npos);
}

const char* broken_name(const testing::TestParamInfo<BrokenCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, BrokenStrings, testing::ValuesIn(kBrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) {
                           std::string name;
                           for (const char* p = broken_name(info); *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

// ---- Real descriptions ----

// The description of `term` as the program loads it: probed, then read.
console::TerminalCaps caps_of(const char* term) {
  console::TerminalStrings strings;
  std::string error;
  EXPECT_TRUE(console::probe_terminal(-1, term, strings, error)) << error;
  console::TerminalCaps caps = console::load_caps(ascii_glyphs());
  unload();
  return caps;
}

// With auto margins and no deferred wrap (am without xenl) the bottom-right cell
// scrolls the screen when written; the renderer keeps it from doing so by turning
// the margins off, or by inserting the cell where it cannot.
TEST(RealDescriptions, TellWhetherTheLastCellScrolls) {
  const struct {
    const char* term;
    bool scrolls;
    std::string margins_off, insert_blank;
  } cases[] = {
      {"ansi", true, "", "\x1b[1@"},
      {"pcansi", true, "", ""},
      {"cons25", true, "", "\x1b[@"},
      {"qansi", true, "\x1b[?7l", "\x1b[1@"},
      {"xterm-256color", false, "\x1b[?7l", "\x1b[1@"},
      {"linux", false, "\x1b[?7l", "\x1b[@"},
  };
  for (const auto& c : cases) {
    const console::TerminalCaps caps = caps_of(c.term);
    EXPECT_EQ(caps.last_cell_scrolls, c.scrolls) << c.term;
    EXPECT_EQ(caps.margins_off, c.margins_off) << c.term;
    EXPECT_EQ(caps.insert_blank, c.insert_blank) << c.term;
  }
}

// setaf counts colours the ANSI way (red 1, blue 4), the older setf as the PC does
// (blue 1, red 4): a PC colour goes to setf as it is, and to setaf swapped. qansi's
// setf turns the PC's numbers into ANSI ones itself; mgterm's sends them as they are.
TEST(RealDescriptions, SendEachColourInTheOrderItsStringCounts) {
  const struct {
    const char* term;
    std::string red, blue, red_behind, blue_behind;
  } cases[] = {
      {"ansi", "\x1b[31m", "\x1b[34m", "\x1b[41m", "\x1b[44m"},
      {"xterm-16color", "\x1b[31m", "\x1b[34m", "\x1b[41m", "\x1b[44m"},
      {"qansi", "\x1b[31m", "\x1b[34m", "\x1b[41m", "\x1b[44m"},
      {"mgterm", "\x1b[34m", "\x1b[31m", "\x1b[44m", "\x1b[41m"},
  };
  constexpr int kBlue = 1, kRed = 4;
  for (const auto& c : cases) {
    const console::TerminalCaps caps = caps_of(c.term);
    EXPECT_EQ(caps.foreground[kRed], c.red) << c.term;
    EXPECT_EQ(caps.foreground[kBlue], c.blue) << c.term;
    EXPECT_EQ(caps.background[kRed], c.red_behind) << c.term;
    EXPECT_EQ(caps.background[kBlue], c.blue_behind) << c.term;
  }
}

// The VGA palette where the terminal shows it: exactly with direct colour (the
// description's RGB flag, or COLORTERM with 256 colours), nearly with 256 (the
// nearest of the fixed entries 16-255); else the terminal's own palette, and no
// colours at all where NO_COLOR says so.
TEST(RealDescriptions, DrawInTheVgaColoursWhereTheTerminalCan) {
  using Colours = console::TerminalCaps::Colours;
  const struct {
    const char* term;
    console::ColourEnvironment environment;
    Colours colours;
    std::string yellow, brown, light_gray, dark_gray, black, blue_behind;
  } cases[] = {
      {"xterm-direct", {}, Colours::Sixteen, "\x1b[38;2;255;255;85m", "\x1b[38;2;170;85;0m",
       "\x1b[38;2;170;170;170m", "\x1b[38;2;85;85;85m", "\x1b[38;2;0;0;0m", "\x1b[48;2;0;0;170m"},
      {"xterm-256color", {.truecolor = true}, Colours::Sixteen, "\x1b[38;2;255;255;85m", "\x1b[38;2;170;85;0m",
       "\x1b[38;2;170;170;170m", "\x1b[38;2;85;85;85m", "\x1b[38;2;0;0;0m", "\x1b[48;2;0;0;170m"},
      {"xterm-256color", {}, Colours::Sixteen, "\x1b[38;5;227m", "\x1b[38;5;130m", "\x1b[38;5;248m",
       "\x1b[38;5;240m", "\x1b[38;5;16m", "\x1b[48;5;19m"},
      {"xterm-16color", {.truecolor = true}, Colours::Sixteen, "\x1b[93m", "\x1b[33m", "\x1b[37m", "\x1b[90m",
       "\x1b[30m", "\x1b[44m"},
      {"xterm", {}, Colours::Eight, "", "\x1b[33m", "\x1b[37m", "", "\x1b[30m", "\x1b[44m"},
      {"xterm-256color", {.truecolor = true, .no_color = true}, Colours::None, "", "", "", "", "", ""},
      {"vt100", {.truecolor = true}, Colours::None, "", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    console::TerminalStrings strings;
    std::string error;
    ASSERT_TRUE(console::probe_terminal(-1, c.term, strings, error)) << error;
    console::ExtendedCaps extended;
    ASSERT_TRUE(console::read_key_context(c.term, error, &extended)) << error;
    const console::TerminalCaps caps = console::load_caps(ascii_glyphs(), extended, c.environment);
    unload();
    const std::string name = std::string(c.term) + (c.environment.truecolor ? " truecolor" : "") +
                             (c.environment.no_color ? " NO_COLOR" : "");
    EXPECT_EQ(caps.colours, c.colours) << name;
    EXPECT_EQ(caps.foreground[14], c.yellow) << name;
    EXPECT_EQ(caps.foreground[6], c.brown) << name;
    EXPECT_EQ(caps.foreground[7], c.light_gray) << name;
    EXPECT_EQ(caps.foreground[8], c.dark_gray) << name;
    EXPECT_EQ(caps.foreground[0], c.black) << name;
    EXPECT_EQ(caps.background[1], c.blue_behind) << name;
  }
}

TEST(RealDescriptions, TheEnvironmentSaysWhatColoursItWants) {
  const struct {
    const char* colorterm;
    const char* no_color;
    bool truecolor, no_colours;
  } cases[] = {
      {"truecolor", nullptr, true, false}, {"24bit", "", true, false},  {"yes", nullptr, false, false},
      {nullptr, "1", false, true},         {"", "0", false, true},
  };
  const auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const auto& c : cases) {
    set("COLORTERM", c.colorterm);
    set("NO_COLOR", c.no_color);
    const console::ColourEnvironment e = console::ColourEnvironment::from_environment();
    EXPECT_EQ(e.truecolor, c.truecolor) << (c.colorterm ? c.colorterm : "(unset)");
    EXPECT_EQ(e.no_color, c.no_colours) << (c.no_color ? c.no_color : "(unset)");
  }
  ::unsetenv("COLORTERM");
  ::unsetenv("NO_COLOR");
}

// The PC's cursor, a blinking underline, where the terminal takes DECSCUSR: with
// every showing of the cursor (xterm's cnorm stops its blinking), and the
// terminal's own style given back first thing on the way out.
TEST(RealDescriptions, ShowThePcsCursorAndGiveTheTerminalsOwnBack) {
  const struct {
    const char* term;
    std::string show, own;
  } cases[] = {
      {"xterm-256color", "\x1b[?12l\x1b[?25h\x1b[3 q", "\x1b[2 q"},
      {"vte-256color", "\x1b[?25h\x1b[3 q", "\x1b[1 q"},
      {"linux", "\x1b[?25h\x1b[?0c", ""},
      {"vt100", "", ""},
  };
  for (const auto& c : cases) {
    console::TerminalStrings strings;
    std::string error;
    ASSERT_TRUE(console::probe_terminal(-1, c.term, strings, error)) << error;
    console::ExtendedCaps extended;
    ASSERT_TRUE(console::read_key_context(c.term, error, &extended)) << error;
    console::TerminalCaps caps = console::load_caps(ascii_glyphs(), extended);
    console::add_cursor_style(strings, caps, extended);
    unload();
    EXPECT_EQ(caps.show_cursor, c.show) << c.term;
    EXPECT_EQ(strings.own_cursor_style, c.own) << c.term;
    EXPECT_EQ(strings.cursor_style, "") << c.term << ": the cursor is shown with the style";
    // Given back first of the description's strings, after the keyboard's modes.
    const std::string leave = console::give_bytes(console::take_over_steps(strings));
    EXPECT_TRUE(leave.starts_with("\x1b[>4m\x1b[?1036r" + c.own + strings.show_cursor))
        << c.term << ": " << testing::PrintToString(leave);
  }
}

// ---- Padding as it reaches the terminal ----

TEST(Padding, FollowsTheTerminalsRules) {
  const struct {
    const char* name;
    std::string extra;
    const char* string;
    std::string expected;
    bool no_padding_set = false;
  } cases[] = {
      {"no flow control", "el=\\E[K$<10>", "el", "\x1b[K" + k10},
      {"flow control", "xon, el=\\E[K$<10>", "el", "\x1b[K"},
      {"flow control, mandatory", "xon, el=\\E[K$<10/>", "el", "\x1b[K" + k10},
      {"below the padding speed", "pb#19200, el=\\E[K$<10>", "el", "\x1b[K"},
      {"at the padding speed", "pb#9600, el=\\E[K$<10>", "el", "\x1b[K" + k10},
      {"no pad character", "npc, el=\\E[K$<10/>", "el", "\x1b[K"},
      {"its own pad character", "pad=\\001, el=\\E[K$<10>", "el", "\x1b[K" + std::string(10, '\x01')},
      {"bell with flow control", "xon, bel=^G$<10>", "bel", "\a" + k10},
      {"a clear for each line", "xon, clear=\\E[2J$<1*/>", "clear", "\x1b[2J" + std::string(25 * 9600 / 9000, '\0')},
      {"told not to pad", "el=\\E[K$<10>", "el", "\x1b[K", true},
      {"told not to pad, mandatory", "el=\\E[K$<10/>", "el", "\x1b[K" + k10, true},
  };
  Pty pty(B9600);
  int n = 0;
  for (const auto& c : cases) {
    Descriptions descriptions;
    const std::string name = "vemo-pad-" + std::to_string(n++);
    descriptions.add(entry(name, c.extra));
    if (c.no_padding_set) ::setenv("NCURSES_NO_PADDING", "1", 1);
    load(name, pty.fd());
    // As the renderer gets them: erase to the line's end, the bell, the clear.
    const console::TerminalCaps caps = console::load_caps(ascii_glyphs());
    const std::string_view which = c.string;
    const std::string& got = which == "el" ? caps.clear_to_line_end : which == "bel" ? caps.alert : caps.erase_all;
    EXPECT_EQ(got, c.expected) << c.name;
    unload();
    ::unsetenv("NCURSES_NO_PADDING");
  }
}

// The cursor movement most terminals share is made without the interpreter: it
// must come out as the interpreter makes it, and a form near it, or one with a
// delay, must still go through the interpreter.
TEST(Capabilities, CursorMovesAreTheInterpretersOwn) {
  Descriptions descriptions;
  descriptions.add(entry("vemo-padded-cup", "cup=\\E[%i%p1%d;%p2%dH$<5/>") +
                   entry("vemo-swapped-cup", "cup=\\E[%i%p2%d;%p1%dH"));
  Pty pty;
  load("vemo-base", pty.fd());
  const std::string cup = console::loaded_capabilities()->string("cup");
  ASSERT_EQ(cup, "\x1b[%i%p1%d;%p2%dH");
  console::TerminalCaps caps = console::load_caps(ascii_glyphs());
  unload();
  for (int row = 0; row <= 130; ++row)
    for (int column = 0; column <= 130; ++column)
      ASSERT_EQ(caps.move_to(column, row), console::expand_parameters(cup, row - 1, column - 1).value())
          << column << "," << row;
  EXPECT_EQ(caps.move_to(80, 25), "\x1b[25;80H");
  EXPECT_EQ(caps.move_to(1000, 2000), "\x1b[2000;1000H");

  load("vemo-padded-cup", pty.fd());
  caps = console::load_caps(ascii_glyphs());
  unload();
  EXPECT_EQ(caps.move_to(80, 25), "\x1b[25;80H" + std::string(5, '\0'));  // 5 ms at 9600 baud

  load("vemo-swapped-cup", pty.fd());
  caps = console::load_caps(ascii_glyphs());
  unload();
  EXPECT_EQ(caps.move_to(80, 25), "\x1b[80;25H");
}

TEST(Padding, TheFirstScreenIsBuiltWithoutSleeping) {
  // Where the terminal takes no pad character, tputs sleeps for each delay.
  Descriptions descriptions;
  descriptions.add(entry("vemo-slow", "npc, cup=\\E[%i%p1%d;%p2%dH$<50/>, cuf=\\E[%p1%dC$<50/>, "
                                      "ech=\\E[%p1%dX$<50/>, el=\\E[K$<50/>, setaf=\\E[3%p1%dm$<50/>"));
  Pty pty;
  load("vemo-slow", pty.fd());
  const auto start = std::chrono::steady_clock::now();
  console::Renderer renderer(console::load_caps(ascii_glyphs()));
  const std::string out = renderer.update(busy_screen());
  const auto took = std::chrono::steady_clock::now() - start;
  unload();
  EXPECT_LT(took, std::chrono::milliseconds(500));
  EXPECT_NE(out.find("row 25 of the screen"), std::string::npos);
  EXPECT_EQ(out.find("$<"), std::string::npos);
}

// A colour change is sent as one SGR where its pieces allow, but a piece with a
// delay ends in its pad bytes: joined to its neighbours, the delay would follow
// the wrong change, or none.
TEST(Padding, APaddedColourPieceIsNotJoinedToItsNeighbours) {
  Descriptions descriptions;
  descriptions.add(entry("vemo-padded-colours", "setaf=\\E[3%p1%dm$<5/>, sgr0=\\E[m$<5/>"));
  Pty pty;
  load("vemo-padded-colours", pty.fd());
  console::Renderer renderer(console::load_caps(ascii_glyphs()));
  unload();
  const std::string pad(5, '\0');
  console::Screen screen;
  screen.set_cursor_visible(false);
  renderer.update(screen);
  screen.textcolor(14);
  screen.textbackground(1);
  screen.poke(10, 3, 'A');
  EXPECT_EQ(renderer.update(screen), "\x1b[3;10H\x1b[1m\x1b[33m" + pad + "\x1b[44mA");
  // Bold goes off only with a reset, which has a delay of its own.
  screen.textcolor(2);
  screen.poke(11, 3, 'b');
  EXPECT_EQ(renderer.update(screen), "\x1b[m" + pad + "\x1b[32m" + pad + "\x1b[44mb");
}

TEST(Padding, PadBytesFollowEachStringSentOnce) {
  Descriptions descriptions;
  descriptions.add(entry("vemo-padded", "xon, cup=\\E[%i%p1%d;%p2%dH$<10/>, el=\\E[K$<20/>, "
                                        "setab=\\E[4%p1%dm$<5>, sgr0=\\E[m$<10/>"));
  Pty pty;
  console::TerminalStrings strings;
  std::string error;
  ASSERT_TRUE(console::probe_terminal(pty.fd(), "vemo-padded", strings, error)) << error;
  EXPECT_EQ(strings.normal_colours, "\x1b[m" + k10);
  EXPECT_EQ(strings.show_cursor + strings.clear, "\x1b[?25h\x1b[H\x1b[2J");
  load("vemo-padded", pty.fd());
  console::Renderer renderer(console::load_caps(ascii_glyphs()));
  unload();
  const console::Screen screen = busy_screen();
  const std::string out = renderer.update(screen);
  // Each move (ESC [ row ; column H) and each reset (ESC [ m) carries its 10 pad
  // bytes, each erase to the line's end (ESC [ K) its 21, the colours (whose delay is
  // not mandatory here) none, nothing else any: the pad bytes after each, by kind.
  std::vector<std::size_t> move, erase, reset;
  for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    const auto digits = [&] {
      const std::size_t from = end;
      while (end < out.size() && std::isdigit(static_cast<unsigned char>(out[end]))) ++end;
      return end > from;
    };
    std::vector<std::size_t>* kind = nullptr;
    if (end < out.size() && out[end] == 'K') {
      kind = &erase;
    } else if (end < out.size() && out[end] == 'm') {
      kind = &reset;
    } else if (digits() && end < out.size() && out[end] == ';' && (++end, digits()) && end < out.size() &&
               out[end] == 'H') {
      kind = &move;
    }
    if (kind == nullptr) continue;
    const std::size_t pads = out.find_first_not_of('\0', end + 1);
    kind->push_back((pads == std::string::npos ? out.size() : pads) - (end + 1));
  }
  ASSERT_GT(move.size(), 20u);
  ASSERT_GT(reset.size(), 0u);
  EXPECT_EQ(std::count(move.begin(), move.end(), 10u), std::ssize(move)) << "moves with 10 pad bytes";
  EXPECT_EQ(std::count(erase.begin(), erase.end(), 21u), std::ssize(erase)) << "erases with 21 pad bytes";
  EXPECT_EQ(std::count(reset.begin(), reset.end(), 10u), std::ssize(reset)) << "resets with 10 pad bytes";
  EXPECT_EQ(std::count(out.begin(), out.end(), '\0'),
            10 * std::ssize(move) + 21 * std::ssize(erase) + 10 * std::ssize(reset));
  EXPECT_EQ(out.find("$<"), std::string::npos);
  // And the pad bytes leave the screen as it must be.
  vt::Terminal terminal;
  terminal.feed(out);
  EXPECT_EQ(terminal.difference(screen), "");
}

}  // namespace
