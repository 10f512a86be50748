// Typed keys in a locale that is not UTF-8: multibyte (GB18030, EUC-JP) and single-byte
// (KOI8-R) characters reach the program as their CP866 codes, through the C library.
#include "console/terminal/locale_keys.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/terminal/keys.h"
#include "tests/key_codes.h"

namespace {

using console::Decode;
using console::KeyContext;
using key_codes::codes;

// LC_CTYPE set to one of the locales the build made from the C library's sources.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) : old_(std::setlocale(LC_CTYPE, nullptr)) {
    ::setenv("LOCPATH", VEMOLARINTA_TEST_LOCALES, 1);
    ok_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  ~LocaleScope() {
    std::setlocale(LC_CTYPE, old_.c_str());
    ::unsetenv("LOCPATH");
  }
  bool ok() const { return ok_; }

 private:
  std::string old_;
  bool ok_ = false;
};

// The decoder of one of those locales; a test of it stops when the locale is missing.
KeyContext in_locale(const LocaleScope& locale) {
  KeyContext context;
  EXPECT_TRUE(locale.ok());
  if (locale.ok()) context.characters = console::locale_characters();
  return context;
}

// What typed bytes give in each locale: characters as their CP866 codes, and Alt with
// a Cyrillic letter as the key it sits on.
struct Typed {
  std::string bytes;
  std::vector<int> codes;
  const char* what;
};

struct LocaleCase {
  const char* locale;
  std::vector<Typed> typed;
};

const LocaleCase kLocaleCases[] = {
    {"ru_RU.GB18030",
     {{"\xa7\xa8\xa7\xd8 \xa7\xa7\xa7\xd7\x81\x37\x99\x34\xa9\xa4", {0x86, 0xA6, ' ', 0xF0, 0xF1, 0xB0, 0xC4},
       "Ж ж Ё ё, then ░ in four bytes and ─ in two"},
      {"\x1b\xa7\xab", {0, 16}, "Alt-Й"},
      {"\xa2\xe3z", {'z'}, "€, which CP866 lacks"},
      {"\xff" "a", {'a'}, "a byte that begins no character"}}},
    {"ru_RU.EUC-JP",
     {{"\xa7\xa5\xa7\xd5\x8f\xa2\xf0\x8f\xa2\xf1\xa8\xa1", {0x84, 0xA4, 0xFD, 0xFC, 0xC4},
       "Д д in two bytes, ¤ and № in three (JIS X 0212), ─ in two"},
      {"\x1b\xa7\xd8", {0, 39}, "Alt-ж: the ; key"}}},
    {"ru_RU.KOI8-R",
     {{"\xf6\xd6\xb3\xa3\x90\x80", {0x86, 0xA6, 0xF0, 0xF1, 0xB0, 0xC4}, "Ж ж Ё ё ░ ─"},
      {"\x1b\xea", {0, 16}, "Alt-Й"}}},
};

TEST(LocaleKeys, TypedCharactersAreTheirCodes) {
  for (const LocaleCase& lc : kLocaleCases) {
    SCOPED_TRACE(lc.locale);
    const LocaleScope locale(lc.locale);
    const KeyContext c = in_locale(locale);
    ASSERT_TRUE(c.characters);
    for (const Typed& t : lc.typed) EXPECT_EQ(codes(t.bytes, c), t.codes) << t.what;
  }
}

TEST(LocaleKeys, PartsOfAMultibyteCharacterWaitForTheRest) {
  const LocaleScope locale("ru_RU.GB18030");
  const KeyContext c = in_locale(locale);
  ASSERT_TRUE(c.characters);
  // Parts of a four-byte character wait for the rest, and are nothing at the end.
  for (const std::string part : {"\x81", "\x81\x37", "\x81\x37\x99"}) {
    EXPECT_EQ(key_codes::decode(part, false, c).status, Decode::NeedMore);
    EXPECT_EQ(key_codes::decode(part, true, c).status, Decode::Skip);
  }
}

TEST(LocaleKeys, Utf8IsTheDecodersOwn) {
  const LocaleScope locale("C.UTF-8");
  EXPECT_FALSE(in_locale(locale).characters);
  EXPECT_EQ(codes("Жж", in_locale(locale)), (std::vector<int>{0x86, 0xA6}));
}

}  // namespace
