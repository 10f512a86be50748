#include "console/terminal/glyphs.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "console/cp866.h"
#include "console/terminal/locale_keys.h"
#include "console/utf8.h"

extern char** environ;

namespace {

// Runs a program found on PATH and waits for it: whether it exited with 0.
bool run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

// An environment variable set until the end of the scope, then put back.
class SetEnv {
 public:
  SetEnv(const char* name, const std::string& value) : name_(name), saved_(env(name)) {
    setenv(name, value.c_str(), 1);
  }
  ~SetEnv() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  SetEnv(const SetEnv&) = delete;
  SetEnv& operator=(const SetEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// The whole process in one locale until the end of the scope. A locale the system
// lacks is made from glibc's sources into a directory of its own, where LOCPATH
// points setlocale.
class InLocale {
 public:
  InLocale(const std::string& name, const std::string& source, const std::string& charmap)
      : saved_(std::setlocale(LC_ALL, nullptr)) {
    if (std::setlocale(LC_ALL, name.c_str())) return;
    std::string dir = (std::filesystem::temp_directory_path() / "vemolarinta-locale-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
      error_ = "no temporary directory for " + name;
      return;
    }
    dir_ = dir;
    if (!run({"localedef", "-f", charmap, "-i", source, (dir_ / name).string()})) {
      error_ = "localedef cannot make " + name + " (Debian's locales package has its sources)";
      return;
    }
    locpath_.emplace("LOCPATH", dir_.string());
    if (!std::setlocale(LC_ALL, name.c_str())) error_ = "setlocale refuses " + name + " as made";
  }
  ~InLocale() {
    locpath_.reset();  // first, so that the locale put back is looked for where it was found
    std::setlocale(LC_ALL, saved_.c_str());
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  InLocale(const InLocale&) = delete;
  InLocale& operator=(const InLocale&) = delete;

  const std::string& error() const { return error_; }

 private:
  std::string saved_;
  std::filesystem::path dir_;
  std::optional<SetEnv> locpath_;
  std::string error_;
};

// The character a glyph shows in the current locale, or nothing when its bytes are
// not exactly one character.
std::optional<wchar_t> decode(const std::string& bytes) {
  wchar_t wc = 0;
  std::mbstate_t state{};
  const std::size_t n = std::mbrtowc(&wc, bytes.data(), bytes.size(), &state);
  if (n != bytes.size()) return std::nullopt;
  return wc;
}

// What a terminal in the current locale shows for each character of a PC's row.
std::string shown(const std::array<std::string, 256>& glyphs, std::string_view pc_row) {
  std::string out;
  for (std::size_t i = 0; i < pc_row.size();) {
    const console::Utf8Char c = console::utf8_char(pc_row.substr(i));
    i += c.length;
    const int byte = console::from_unicode(c.ch);
    const std::optional<wchar_t> wc = decode(glyphs[static_cast<std::size_t>(byte)]);
    out += wc ? console::to_utf8(static_cast<char32_t>(*wc)) : "<not one character>";
  }
  return out;
}

// Lines, corners, blocks and shades, Cyrillic, symbols of the low half and the
// high, and the no-break space last.
const std::string kPcRow = "A─═│║┌╔┼╬╡█▓▀▌■АяЁёЄ☺►°√№\u00A0";

struct GlyphCase {
  const char* name;
  const char* source;  // for localedef, where the system lacks the locale
  const char* charmap;
  std::string shown;  // what the terminal shows for kPcRow
  bool single_byte;
  std::vector<std::pair<unsigned char, char32_t>> typed;  // a typed byte and the character it is
};

void PrintTo(const GlyphCase& c, std::ostream* os) { *os << c.name; }

class Glyphs : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(Glyphs, EachCellShowsItselfOrAnAsciiStandIn) {
  const GlyphCase& c = GetParam();
  const std::string before = std::setlocale(LC_ALL, nullptr);
  const std::optional<std::string> path_before = env("LOCPATH");
  {
    InLocale locale(c.name, c.source, c.charmap);
    ASSERT_EQ(locale.error(), "");
    const std::array<std::string, 256> glyphs = console::prepare_glyphs();

    EXPECT_EQ(shown(glyphs, kPcRow), c.shown);
    // No cell is left blank or takes other than one column.
    for (int b = 0; b < 256; ++b) {
      const std::string& bytes = glyphs[static_cast<std::size_t>(b)];
      const std::optional<wchar_t> wc = decode(bytes);
      ASSERT_TRUE(wc.has_value()) << b;
      EXPECT_EQ(::wcwidth(*wc), 1) << b;
      EXPECT_TRUE(!c.single_byte || bytes.size() == 1) << b << ": " << bytes.size() << " bytes";
    }

    // A typed byte of the high half is a character of the locale's own set.
    const console::CharacterDecoder typed = console::locale_characters();
    if (!c.typed.empty()) {
      ASSERT_TRUE(typed);
    }
    for (auto [byte, character] : c.typed) {
      const unsigned char bytes[] = {byte};
      const console::TypedChar got = typed(bytes);
      if (character == 0) {  // no character of the set
        EXPECT_NE(got.status, console::Decode::Key) << int(byte);
        continue;
      }
      EXPECT_EQ(got.status, console::Decode::Key) << int(byte);
      EXPECT_EQ(got.ch, character) << int(byte);
    }
  }
  // The other tests of this process run in the locale they started in.
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
  EXPECT_EQ(env("LOCPATH"), path_before);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, Glyphs,
    ::testing::Values(
        GlyphCase{"en_US.ISO-8859-1", "en_US", "ISO-8859-1",
                  "A--||+++++#####???????°??\u00A0", true, {{0xE9, U'é'}, {0xA0, 0xA0}}},
        GlyphCase{"ru_RU.ISO-8859-5", "ru_RU", "ISO-8859-5",
                  "A--||+++++#####АяЁёЄ????№\u00A0", true, {{0xB0, U'А'}, {0xEF, U'я'}, {0xF0, U'№'}}},
        // KOI8-R has the box lines and blocks as well as the Cyrillic.
        GlyphCase{"ru_RU.KOI8-R", "ru_RU", "KOI8-R",
                  "A─═│║┌╔┼╬╡█▓▀▌■АяЁё???°√?\u00A0", true,
                  {{0xE1, U'А'}, {0xC1, U'а'}, {0xA3, U'ё'}, {0x80, U'─'}}},
        // ASCII alone: the no-break space too needs a stand-in.
        GlyphCase{"C", "C", "ANSI_X3.4-1968", "A--||+++++#####?????????? ", true, {{0x80, 0}, {0xFF, 0}}},
        GlyphCase{"C.UTF-8", "C", "UTF-8", kPcRow, false, {}},
        // Multibyte, with lines and Cyrillic that take two columns each.
        GlyphCase{"ja_JP.EUC-JP", "ja_JP", "EUC-JP", "A--||+++++#####?????????? ", false, {}}),
    [](const ::testing::TestParamInfo<GlyphCase>& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

// The user's locale is kept when it can show something of the PC's screen; only
// ASCII alone gives way to UTF-8.
TEST(ChooseLocale, KeepsASingleByteLocaleAndTurnsCIntoUtf8) {
  {
    InLocale locale("ru_RU.KOI8-R", "ru_RU", "KOI8-R");
    ASSERT_EQ(locale.error(), "");
    SetEnv user("LC_ALL", "ru_RU.KOI8-R");
    console::choose_locale();
    EXPECT_STREQ(nl_langinfo(CODESET), "KOI8-R");
  }
  for (const char* user_locale : {"C", "POSIX"}) {
    InLocale locale("C", "C", "ANSI_X3.4-1968");
    SetEnv user("LC_ALL", user_locale);
    console::choose_locale();
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << user_locale;
  }
}

}  // namespace
