#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace {

using console::Decode;
using console::decode_key;
using console::DecodedKey;

DecodedKey decode(const std::string& s, bool at_end = false,
                  const console::HighHalf* high_half = nullptr) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return decode_key({p, s.size()}, at_end, high_half);
}

// What getch gives for a whole byte string, decoded key by key as the terminal does.
std::vector<int> codes(const std::string& s, const console::HighHalf* high_half = nullptr) {
  std::vector<int> out;
  std::size_t at = 0;
  while (at < s.size()) {
    const DecodedKey k = decode(s.substr(at), true, high_half);
    EXPECT_NE(k.status, Decode::NeedMore);
    EXPECT_GT(k.length, 0u) << "no progress at byte " << at;
    if (k.length == 0) break;
    at += k.length;
    if (k.status != Decode::Key) continue;
    if (k.extended) out.push_back(0);
    out.push_back(k.code);
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<int> expected;
};

TEST(Keys, WholeByteStringsGiveThePcKeyCodes) {
  const Case cases[] = {
      {"letters and digits", "aZ9 ", {'a', 'Z', '9', ' '}},
      {"Enter from CR and from LF", "\r\n", {13, 13}},
      {"Backspace from DEL and from BS", "\x7f\x08", {8, 8}},
      {"Ctrl-A, Ctrl-C, Ctrl-Q, Ctrl-S, Ctrl-Z", "\x01\x03\x11\x13\x1a", {1, 3, 17, 19, 26}},
      {"Tab stays 9", "\t", {9}},
      {"NUL is the PC's Ctrl-@", std::string(1, '\0'), {0, 3}},
      {"lone Esc", "\x1b", {27}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {0, 72, 0, 80, 0, 77, 0, 75}},
      {"Home and End, CSI and SS3", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1-F5 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6-F10 tilde", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"F11 F12", "\x1b[23~\x1b[24~", {0, 133, 0, 134}},
      {"Home Ins Del End PgUp PgDn tilde", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
       {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81}},
      {"rxvt Home and End", "\x1b[7~\x1b[8~", {0, 71, 0, 79}},
      {"linux console F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"modifiers give the plain key", "\x1b[1;5C\x1b[1;2D\x1b[3;5~\x1b[1;3P\x1bO5A",
       {0, 77, 0, 75, 0, 83, 0, 59, 0, 72}},
      {"keypad Enter", "\x1bOM", {13}},
      {"unknown tilde numbers are skipped", "\x1b[9~\x1b[16~\x1b[22~\x1b[99~x", {'x'}},
      {"X10 mouse report skipped whole", "\x1b[M !!a", {'a'}},
      {"X10 mouse report with any bytes", "\x1b[M\x1b\x7f\xffq", {'q'}},
      {"SGR mouse press and release", "\x1b[<0;12;5M\x1b[<0;12;5mb", {'b'}},
      {"bracketed paste markers", "\x1b[200~hi\x1b[201~", {'h', 'i'}},
      {"private and intermediate CSI", "\x1b[?1;2c\x1b[>0;276;0c\x1b[2 qz", {'z'}},
      {"unknown CSI and SS3 finals", "\x1b[5A\x1b[Z\x1b[u\x1bOx\x1bO~k", {'k'}},
      {"OSC ended by BEL and by ST", "\x1b]11;rgb:0/0/0\x07\x1b]0;t\x1b\\c", {'c'}},
      {"Esc then another byte is a lone Esc", "\x1bx\x1b\x1b", {27, 'x', 27, 27}},
      {"Cyrillic UTF-8 to CP866", "Жж Ёё", {0x86, 0xA6, ' ', 0xF0, 0xF1}},
      {"box and shade characters", "─░█", {0xC4, 0xB0, 0xDB}},
      {"characters CP866 lacks are skipped", "é€😀z", {'z'}},
      {"overlong and broken UTF-8 skipped", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\xffy", {'y'}},
      {"a cut UTF-8 character does not swallow the next key", "\xd0" "a", {'a'}},
      {"a cut CSI does not swallow the next key", "\x1b[1\x1bOA", {0, 72}},
  };
  for (const Case& c : cases) EXPECT_EQ(codes(c.bytes), c.expected) << c.name;
}

TEST(Keys, WholeSequencesAreOneKeyOfTheirFullLength) {
  struct Length {
    std::string bytes;
    Decode status;
    std::size_t length;
  };
  const Length cases[] = {
      {"\x1b[A", Decode::Key, 3},          {"\x1b[1;5C", Decode::Key, 6},
      {"\x1b[24~", Decode::Key, 5},        {"\x1b[[E", Decode::Key, 4},
      {"\x1b[M !!", Decode::Skip, 6},      {"\x1b[<35;80;25M", Decode::Skip, 12},
      {"\x1b[200~", Decode::Skip, 6},      {"\x1b]0;x\x07", Decode::Skip, 6},
      {"\xd0\x96", Decode::Key, 2},        {"\xe2\x96\x91", Decode::Key, 3},
      {"\xf0\x9f\x98\x80", Decode::Skip, 4}, {"\x1b" "a", Decode::Key, 1},
  };
  for (const Length& c : cases) {
    // Trailing bytes after the sequence must not change where it ends.
    const DecodedKey k = decode(c.bytes + "zz");
    EXPECT_EQ(k.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(k.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(Keys, PrefixesWaitForMoreUntilTheEnd) {
  const std::string prefixes[] = {"\x1b",   "\x1b[",     "\x1b[1",   "\x1b[1;", "\x1b[2",
                                  "\x1b[1;5", "\x1bO",   "\x1b[[",   "\x1b[M",  "\x1b[M !",
                                  "\x1b[<0;1", "\x1b]0;t", "\x1b]0;t\x1b", "\xd0", "\xe2\x96"};
  for (const std::string& p : prefixes) {
    EXPECT_EQ(decode(p, false).status, Decode::NeedMore) << testing::PrintToString(p);
    const DecodedKey end = decode(p, true);
    EXPECT_NE(end.status, Decode::NeedMore) << testing::PrintToString(p);
    EXPECT_GT(end.length, 0u);
    EXPECT_LE(end.length, p.size());
  }
  // At the end a lone Esc is the Esc key, and a cut sequence is nothing at all.
  EXPECT_EQ(decode("\x1b", true).status, Decode::Key);
  EXPECT_EQ(decode("\x1b", true).code, 27);
  EXPECT_EQ(decode("\x1b[1;5", true).status, Decode::Skip);
  EXPECT_EQ(decode("\x1b[1;5", true).length, 5u);
  EXPECT_EQ(decode("", false).status, Decode::NeedMore);
}

TEST(Keys, EndlessSequencesAreCutOff) {
  const std::string csi = "\x1b[" + std::string(500, '1');
  const DecodedKey k = decode(csi);
  EXPECT_EQ(k.status, Decode::Skip);
  EXPECT_GT(k.length, 2u);
  EXPECT_LE(k.length, 100u);
  const DecodedKey o = decode("\x1b]" + std::string(5000, 'x'));
  EXPECT_EQ(o.status, Decode::Skip);
  EXPECT_LE(o.length, 1000u);
}

TEST(Keys, SingleByteLocaleMapsTheHighHalfThroughItsTable) {
  console::HighHalf koi8{};
  koi8[0xF7 - 0x80] = U'В';  // KOI8-R
  koi8[0xC1 - 0x80] = U'а';
  koi8[0xA3 - 0x80] = U'ё';
  koi8[0x9A - 0x80] = 0x00A0;
  koi8[0xBF - 0x80] = 0x00A9;  // ©, which CP866 lacks
  EXPECT_EQ(codes("\xf7\xc1\xa3\x9a", &koi8), (std::vector<int>{0x82, 0xA0, 0xF1, 0xFF}));
  EXPECT_EQ(codes("\xbf\x80q", &koi8), std::vector<int>{'q'});  // © and an unmapped byte
  // The low half and escape sequences are untouched.
  EXPECT_EQ(codes("a\x1b[C\r", &koi8), (std::vector<int>{'a', 0, 77, 13}));
}

TEST(Keys, EveryShortByteStringGivesCodesInRangeAndProgresses) {
  // All two-byte strings, and each behind an Esc and a CSI: nothing hangs, nothing leaves 0..255.
  for (const std::string prefix : {"", "\x1b", "\x1b[", "\xe2"}) {
    for (int a = 0; a < 256; ++a) {
      for (int b = 0; b < 256; b += 3) {
        const std::string s = prefix + std::string{char(a), char(b)};
        for (bool at_end : {false, true}) {
          const DecodedKey k = decode(s, at_end);
          if (k.status == Decode::NeedMore) {
            ASSERT_FALSE(at_end);
            continue;
          }
          ASSERT_GT(k.length, 0u);
          ASSERT_LE(k.length, s.size());
          ASSERT_GE(k.code, 0);
          ASSERT_LE(k.code, 255);
        }
      }
    }
  }
}

}  // namespace
