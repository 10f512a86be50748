/*
 * Checks the CP866 table both ways, from byte to character and back. The static_asserts cover
 * literals and from_unicode as constants, so a wrong one stops the build, while the tests go
 * through the table at run time.
 */
#include "console/cp866.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "tests/support/headless.h"

namespace {

using namespace console::literals;

// Literals are turned into CP866 as the program is compiled: one byte a cell.
static_assert(std::string_view("  Данные  "_cp866).size() == 10);
static_assert(std::string_view("  О программе  "_cp866).size() == 15);
static_assert(std::string_view("Выберите пункт меню и нажмите "_cp866).size() == 30);
// CP866 splits the lowercase letters: а to п sit at A0 to AF, р to я at E0 to EF, so п and р check
// both sides of the gap.
static_assert(std::string_view("АЯаяпрёЁ"_cp866) == "\x80\x9F\xA0\xEF\xAF\xE0\xF1\xF0");
static_assert(std::string_view("░█─"_cp866) == "\xB0\xDB\xC4");
static_assert(std::string_view("< Enter >"_cp866) == "< Enter >");

static_assert(console::from_unicode(U' ') == 0x20);
static_assert(console::from_unicode(U'€') == -1);

TEST(Cp866, TableShowsWhatAPcScreenShows) {
  struct Case {
    unsigned char byte;
    char32_t shown;
  };
  const Case cases[] = {{0x01, U'☺'}, {0x10, U'►'}, {0x41, U'A'}, {0x7F, U'⌂'}, {0x80, U'А'},
                        {0xA0, U'а'}, {0xAF, U'п'}, {0xB0, U'░'}, {0xC4, U'─'}, {0xDB, U'█'},
                        {0xE0, U'р'}, {0xEF, U'я'}, {0xF0, U'Ё'}, {0xFC, U'№'}, {0xFE, U'■'}};
  for (const auto& c : cases) EXPECT_EQ(console::kCp866[c.byte], c.shown) << int(c.byte);
}

TEST(Cp866, EveryByteRoundTripsAndNoCharacterIsShownTwice) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(console::from_unicode(console::kCp866[b]), b) << b;
    // insert().second is false on a repeat; a character under two bytes would leave from_unicode
    // no single answer.
    EXPECT_TRUE(seen.insert(console::kCp866[b]).second) << b;
  }
}

TEST(Cp866, ToUtf8) {
  EXPECT_EQ(console::cp866_to_utf8("\x8D\xA0\xA6\xAC\xA8\xE2\xA5 "), "Нажмите ");
  EXPECT_EQ(console::cp866_to_utf8("\xB0\xDB"), "░█");
}

}  // namespace
