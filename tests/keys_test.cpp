#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "tests/key_codes.h"

namespace {

using console::Decode;
using console::decode_key;
using console::DecodedKey;
using console::Key;
using console::KeyContext;
using key_codes::codes;
using key_codes::decode;

struct Case {
  const char* name;
  std::vector<std::string> reads;  // the escape delay passes between two
  std::vector<int> expected;
};

void expect_cases(const std::vector<Case>& cases, const KeyContext& context = {}) {
  for (const Case& c : cases)
    EXPECT_EQ(codes(c.reads, context), c.expected) << c.name << ": " << testing::PrintToString(c.reads);
}

// xterm, and tmux and screen, which send xterm's sequences whatever the outer terminal.
TEST(Keys, Xterm) {
  expect_cases({
      {"arrows", {"\x1b[A\x1b[B\x1b[C\x1b[D"}, {0, 72, 0, 80, 0, 77, 0, 75}},
      {"arrows in cursor-key mode", {"\x1bOA\x1bOB\x1bOC\x1bOD"}, {0, 72, 0, 80, 0, 77, 0, 75}},
      {"Home End, both forms", {"\x1b[H\x1b[F\x1bOH\x1bOF"}, {0, 71, 0, 79, 0, 71, 0, 79}},
      {"Ins Del PgUp PgDn", {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"}, {0, 82, 0, 83, 0, 73, 0, 81}},
      {"Shift gives the plain codes", {"\x1b[1;2A\x1b[1;2D\x1b[1;2H\x1b[3;2~\x1b[6;2~"},
       {0, 72, 0, 75, 0, 71, 0, 83, 0, 81}},
      {"Ctrl: Home Up PgUp Left Right", {"\x1b[1;5H\x1b[1;5A\x1b[5;5~\x1b[1;5D\x1b[1;5C"},
       {0, 119, 0, 141, 0, 132, 0, 115, 0, 116}},
      {"Ctrl: End Down PgDn Ins Del", {"\x1b[1;5F\x1b[1;5B\x1b[6;5~\x1b[2;5~\x1b[3;5~"},
       {0, 117, 0, 145, 0, 118, 0, 146, 0, 147}},
      {"Alt: Home Up PgUp Left Right", {"\x1b[1;3H\x1b[1;3A\x1b[5;3~\x1b[1;3D\x1b[1;3C"},
       {0, 151, 0, 152, 0, 153, 0, 155, 0, 157}},
      {"Alt: End Down PgDn Ins Del", {"\x1b[1;3F\x1b[1;3B\x1b[6;3~\x1b[2;3~\x1b[3;3~"},
       {0, 159, 0, 160, 0, 161, 0, 162, 0, 163}},
      {"two modifiers: Ctrl over Shift, Alt over Ctrl; Meta is Alt",
       {"\x1b[1;6C\x1b[1;7C\x1b[1;4C\x1b[1;9C"}, {0, 116, 0, 157, 0, 157, 0, 157}},
      {"F1-F4 and F5-F12", {"\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~"},
       {0, 59, 0, 60, 0, 61, 0, 62, 0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68, 0, 133, 0, 134}},
      {"Shift-F1 F4 F5 F10 F11 F12", {"\x1b[1;2P\x1b[1;2S\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~"},
       {0, 84, 0, 87, 0, 88, 0, 93, 0, 135, 0, 136}},
      {"Ctrl-F1 F10 F11 F12", {"\x1b[1;5P\x1b[21;5~\x1b[23;5~\x1b[24;5~"}, {0, 94, 0, 103, 0, 137, 0, 138}},
      {"Alt-F1 F10 F11 F12", {"\x1b[1;3P\x1b[21;3~\x1b[23;3~\x1b[24;3~"}, {0, 104, 0, 113, 0, 139, 0, 140}},
      {"old xterm's modifier in SS3", {"\x1bO2P\x1bO5A"}, {0, 84, 0, 141}},
      {"Tab, Shift-Tab", {"\t\x1b[Z"}, {9, 0, 15}},
      {"modifyOtherKeys: Ctrl-Tab Alt-Tab Shift-Tab Ctrl-Shift-Tab",
       {"\x1b[27;5;9~\x1b[27;3;9~\x1b[27;2;9~\x1b[27;6;9~"}, {0, 148, 0, 165, 0, 15, 0, 148}},
      {"modifyOtherKeys: Ctrl-Enter Alt-Enter Ctrl-Backspace Alt-Backspace",
       {"\x1b[27;5;13~\x1b[27;3;13~\x1b[27;5;127~\x1b[27;3;127~"}, {10, 0, 28, 127, 0, 14}},
      {"modifyOtherKeys: Ctrl-a Alt-a Shift-a Ctrl-Esc", {"\x1b[27;5;97~\x1b[27;3;97~\x1b[27;2;97~\x1b[27;5;27~"},
       {1, 0, 30, 'A', 27}},
      {"CSI u: Ctrl-Tab Ctrl-Enter Alt-Esc Esc Ctrl-Backspace", {"\x1b[9;5u\x1b[13;5u\x1b[27;3u\x1b[27u\x1b[127;5u"},
       {0, 148, 10, 0, 1, 27, 127}},
      {"keys a PC has no code for", {"\x1b[27;5;49~\x1b[57399u\x1b[1;5E\x1bOE\x1b[27;3;233~z"}, {'z'}},
      {"Enter, Ctrl-J and Ctrl-Enter", {"\r\n"}, {13, 10}},
      {"Backspace and Ctrl-Backspace (kbs DEL)", {"\x7f\x08"}, {8, 127}},
      {"Alt-letters in either case", {"\x1b" "a\x1b" "A\x1bq\x1bp\x1bl\x1bz\x1bM"}, {0, 30, 0, 30, 0, 16, 0, 25, 0, 38, 0, 44, 0, 50}},
      {"Alt-digits, - and =, shifted too", {"\x1b" "1\x1b" "0\x1b-\x1b=\x1b!\x1b+"},
       {0, 120, 0, 129, 0, 130, 0, 131, 0, 120, 0, 131}},
      {"Alt-; ' ` \\ , . /", {"\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/"}, {0, 39, 0, 40, 0, 41, 0, 43, 0, 51, 0, 52, 0, 53}},
      {"Alt-Esc Alt-Backspace Alt-Enter Alt-Tab", {"\x1b\x1b", "\x1b\x7f\x1b\r\x1b\t"}, {0, 1, 0, 14, 0, 28, 0, 165}},
      {"Alt with Ctrl gives Alt's code", {"\x1b\x01\x1b\n"}, {0, 30, 0, 28}},
      {"Alt-Cyrillic: the key each letter sits on", {"\x1bй\x1bЙ\x1bф\x1bя\x1bх\x1bъ\x1bж\x1bэ\x1bб\x1bю\x1bё"},
       {0, 16, 0, 16, 0, 30, 0, 44, 0, 26, 0, 27, 0, 39, 0, 40, 0, 51, 0, 52, 0, 41}},
      {"Alt with a character no key gives", {"\x1bé\x1b€x"}, {'x'}},
      // The ambiguous ones: what comes within the delay decides.
      {"ESC [ alone, then the delay", {"\x1b["}, {0, 26}},
      {"ESC O alone, then the delay", {"\x1bO"}, {0, 24}},
      {"ESC ] alone, then the delay", {"\x1b]"}, {0, 27}},
      {"ESC [ then A after the delay", {"\x1b[", "A"}, {0, 26, 'A'}},
      {"ESC O then A after the delay", {"\x1bO", "A"}, {0, 24, 'A'}},
      {"ESC [ then a whole sequence", {"\x1b[\x1b[A"}, {0, 26, 0, 72}},
      {"ESC, then a letter after the delay", {"\x1b", "a"}, {27, 'a'}},
      {"ESC within the delay of a letter", {"\x1b" "a"}, {0, 30}},
      {"a lone Esc", {"\x1b"}, {27}},
      {"two Escs apart", {"\x1b", "\x1b"}, {27, 27}},
  });
}

// rxvt and urxvt: lower-case arrows, "$" "^" "@" for Shift, Ctrl and both, and an Esc
// before a sequence for Alt.
TEST(Keys, Rxvt) {
  expect_cases({
      {"Shift arrows", {"\x1b[a\x1b[b\x1b[c\x1b[d"}, {0, 72, 0, 80, 0, 77, 0, 75}},
      {"Ctrl arrows", {"\x1bOa\x1bOb\x1bOc\x1bOd"}, {0, 141, 0, 145, 0, 116, 0, 115}},
      {"Home End", {"\x1b[7~\x1b[8~"}, {0, 71, 0, 79}},
      {"Shift- and Ctrl-Home End", {"\x1b[7$\x1b[8$\x1b[7^\x1b[8^"}, {0, 71, 0, 79, 0, 119, 0, 117}},
      {"Ctrl PgUp PgDn Ins Del", {"\x1b[5^\x1b[6^\x1b[2^\x1b[3^"}, {0, 132, 0, 118, 0, 146, 0, 147}},
      {"Shift-Del, Ctrl-Shift-Del", {"\x1b[3$\x1b[3@"}, {0, 83, 0, 147}},
      {"F1 F5 F10", {"\x1b[11~\x1b[15~\x1b[21~"}, {0, 59, 0, 63, 0, 68}},
      {"Shift-F3 to F10 are F13 to F20", {"\x1b[25~\x1b[26~\x1b[28~\x1b[29~\x1b[31~\x1b[34~"},
       {0, 86, 0, 87, 0, 88, 0, 89, 0, 90, 0, 93}},
      {"Shift-F11 F12", {"\x1b[23$\x1b[24$"}, {0, 135, 0, 136}},
      {"Ctrl-F1 F12, Ctrl-Shift-F3 F12", {"\x1b[11^\x1b[24^\x1b[25^\x1b[24@"}, {0, 94, 0, 138, 0, 96, 0, 138}},
      {"Alt before a sequence", {"\x1b\x1b[A\x1b\x1b[3~\x1b\x1b[11~\x1b\x1b[7~\x1b\x1bOa"},
       {0, 152, 0, 163, 0, 104, 0, 151, 0, 152}},
      {"Alt-Esc then a letter", {"\x1b\x1bx"}, {0, 1, 'x'}},
      {"Alt-letter", {"\x1bx"}, {0, 45}},
      {"Shift-Tab", {"\x1b[Z"}, {0, 15}},
      {"Esc then ESC [ alone, then the delay", {"\x1b\x1b["}, {0, 26}},
  });
}

// The Linux console: its own F1 to F5, the VT220's numbers for the rest.
TEST(Keys, LinuxConsole) {
  expect_cases({
      {"F1-F5", {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E"}, {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"F6 F10 F11 F12", {"\x1b[17~\x1b[21~\x1b[23~\x1b[24~"}, {0, 64, 0, 68, 0, 133, 0, 134}},
      {"Shift-F3 is F13", {"\x1b[25~"}, {0, 86}},
      {"Home Ins Del End PgUp PgDn", {"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
       {0, 71, 0, 82, 0, 83, 0, 79, 0, 73, 0, 81}},
      {"arrows", {"\x1b[A\x1b[D"}, {0, 72, 0, 75}},
      {"the keypad's 5 has no code", {"\x1b[Gy"}, {'y'}},
      {"Alt-letter", {"\x1bw"}, {0, 17}},
      {"Backspace, Ctrl-Backspace", {"\x7f\x08"}, {8, 127}},
      {"a cut F-key at the end is nothing", {"\x1b[[", "q"}, {'q'}},
  });
}

// VTE (gnome-terminal) and its older SS3 forms of the modified F1 to F4.
TEST(Keys, Vte) {
  expect_cases({
      {"Ctrl arrows", {"\x1b[1;5C\x1b[1;5D"}, {0, 116, 0, 115}},
      {"modified F1-F4, new and old forms", {"\x1b[1;2P\x1bO1;2Q\x1bO1;5R\x1b[1;3S"}, {0, 84, 0, 85, 0, 96, 0, 107}},
      {"Home End in cursor-key mode", {"\x1bOH\x1bOF"}, {0, 71, 0, 79}},
      {"the keypad in application mode", {"\x1bOq\x1bOp\x1bOk\x1bOM"}, {'1', '0', '+', 13}},
      {"Alt-Shift-O alone, then the delay", {"\x1bO"}, {0, 24}},
      {"Alt-Shift-O, then Enter at once", {"\x1bO\r"}, {0, 24, 13}},
      {"Alt-[, then Enter at once", {"\x1b[\r"}, {0, 26, 13}},
  });
}

TEST(Keys, OtherBytes) {
  expect_cases({
      {"letters and digits", {"aZ9 "}, {'a', 'Z', '9', ' '}},
      {"Ctrl-A, Ctrl-C, Ctrl-Q, Ctrl-S, Ctrl-Z", {"\x01\x03\x11\x13\x1a"}, {1, 3, 17, 19, 26}},
      {"Ctrl-\\ ] ^ _", {"\x1c\x1d\x1e\x1f"}, {28, 29, 30, 31}},
      {"NUL is the PC's Ctrl-@", {std::string(1, '\0')}, {0, 3}},
      {"unknown tilde numbers are skipped", {"\x1b[9~\x1b[16~\x1b[22~\x1b[99~x"}, {'x'}},
      {"X10 mouse report skipped whole", {"\x1b[M !!a"}, {'a'}},
      {"X10 mouse report with any bytes", {"\x1b[M\x1b\x7f\xffq"}, {'q'}},
      {"SGR mouse press and release", {"\x1b[<0;12;5M\x1b[<0;12;5mb"}, {'b'}},
      {"bracketed paste markers", {"\x1b[200~hi\x1b[201~"}, {'h', 'i'}},
      {"private and intermediate CSI", {"\x1b[?1;2c\x1b[>0;276;0c\x1b[2 q\x1b[4;1$yz"}, {'z'}},
      {"unknown CSI and SS3 finals", {"\x1b[5A\x1b[u\x1b[1;5a\x1bO~k"}, {'k'}},
      {"OSC ended by BEL and by ST", {"\x1b]11;rgb:0/0/0\x07\x1b]0;t\x1b\\c"}, {'c'}},
      {"Cyrillic UTF-8 to CP866", {"Жж Ёё"}, {0x86, 0xA6, ' ', 0xF0, 0xF1}},
      {"box and shade characters", {"─░█"}, {0xC4, 0xB0, 0xDB}},
      {"characters CP866 lacks are skipped", {"é€😀z"}, {'z'}},
      {"overlong and broken UTF-8 skipped", {"\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\xffy"}, {'y'}},
      {"a cut UTF-8 character does not swallow the next key", {"\xd0" "a"}, {'a'}},
      {"a cut UTF-8 character after Esc", {"\x1b\xd0"}, {27}},
      {"a cut CSI does not swallow the next key", {"\x1b[1\x1bOA"}, {0, 72}},
  });
}

// A description's strings come first: the FreeBSD console (cons25) sends "ESC [ M" for
// F1, which is a mouse report elsewhere, and its Delete sends DEL, with BS for Backspace.
TEST(Keys, DescriptionStringsComeFirst) {
  KeyContext cons25;
  cons25.backspace = 0x08;
  cons25.strings = {{"\x1b[M", Key::F1, 0}, {"\x1b[P", Key::F4, 0}, {"\x1b[Y", Key::F1, console::kShift},
                    {"\x7f", Key::Delete, 0}, {"\x1b[=1", Key::F12, 0}, {"\x1b[=1Q", Key::F2, console::kCtrl}};
  expect_cases({
                   {"F1 and F4 as the description has them", {"\x1b[M\x1b[P"}, {0, 59, 0, 62}},
                   {"its Shift-F1", {"\x1b[Y"}, {0, 84}},
                   {"Backspace is BS, Delete DEL", {"\x08\x7f"}, {8, 0, 83}},
                   {"Alt before a described key", {"\x1b\x1b[M"}, {0, 104}},
                   {"the longest string wins", {"\x1b[=1Q"}, {0, 95}},
                   {"a string cut short by the delay", {"\x1b[=1", "Q"}, {0, 134, 'Q'}},
                   {"the built-in families still answer", {"\x1b[1;5C\x1bx"}, {0, 116, 0, 45}},
               },
               cons25);
  // The bytes so far begin a longer string: wait for it.
  EXPECT_EQ(decode("\x1b[=1", false, cons25).status, Decode::NeedMore);
  KeyContext bs;
  bs.backspace = 0x08;
  EXPECT_EQ(codes("\x08\x7f", bs), (std::vector<int>{8, 127})) << "a terminal whose Backspace sends BS";
}

// A single-byte locale's decoder (KOI8-R here, as a table), and a two-byte one.
TEST(Keys, CharactersComeThroughTheLocalesDecoder) {
  KeyContext koi8;
  koi8.characters = [](std::span<const unsigned char> bytes) -> console::TypedChar {
    switch (bytes[0]) {
      case 0xF7: return {Decode::Key, 1, U'В'};
      case 0xC1: return {Decode::Key, 1, U'а'};
      case 0xA3: return {Decode::Key, 1, U'ё'};
      case 0xCA: return {Decode::Key, 1, U'й'};
      case 0x9A: return {Decode::Key, 1, 0x00A0};
      case 0xBF: return {Decode::Key, 1, 0x00A9};  // ©, which CP866 lacks
      default: return {Decode::Skip, 1, 0};
    }
  };
  EXPECT_EQ(codes("\xf7\xc1\xa3\x9a", koi8), (std::vector<int>{0x82, 0xA0, 0xF1, 0xFF}));
  EXPECT_EQ(codes("\xbf\x80q", koi8), std::vector<int>{'q'});  // © and an unmapped byte
  EXPECT_EQ(codes("\x1b\xca", koi8), (std::vector<int>{0, 16})) << "Alt-Й";
  // The low half and escape sequences are untouched.
  EXPECT_EQ(codes("a\x1b[C\r", koi8), (std::vector<int>{'a', 0, 77, 13}));

  KeyContext pairs;  // every character two bytes, the first 0x81
  pairs.characters = [](std::span<const unsigned char> bytes) -> console::TypedChar {
    if (bytes[0] != 0x81) return {Decode::Skip, 1, 0};
    if (bytes.size() < 2) return {Decode::NeedMore, 0, 0};
    return {Decode::Key, 2, bytes[1] == 0x30 ? U'Д' : U'€'};
  };
  EXPECT_EQ(decode("\x81", false, pairs).status, Decode::NeedMore);
  EXPECT_EQ(decode("\x1b\x81", false, pairs).status, Decode::NeedMore);
  EXPECT_EQ(codes(std::vector<std::string>{"\x81\x30\x81\x31\x81", "\x30"}, pairs), (std::vector<int>{0x84, '0'}))
      << "Д, € (no CP866 byte), a cut one at the delay, and then a digit";
  EXPECT_EQ(codes("\x1b\x81\x30", pairs), (std::vector<int>{0, 38})) << "Alt-Д: the L key";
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
      {"\xf0\x9f\x98\x80", Decode::Skip, 4}, {"\x1b" "a", Decode::Key, 2},
      {"\x1b[27;5;9~", Decode::Key, 9},   {"\x1b[7$", Decode::Key, 4},
      {"\x1b\x1b[A", Decode::Key, 4},      {"\x1b\xd0\x96", Decode::Key, 3},
  };
  for (const Length& c : cases) {
    // Trailing bytes after the sequence must not change where it ends.
    const DecodedKey k = decode(c.bytes + "zz");
    EXPECT_EQ(k.status, c.status) << testing::PrintToString(c.bytes);
    EXPECT_EQ(k.length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(Keys, PrefixesWaitForMoreUntilTheEnd) {
  const std::string prefixes[] = {"\x1b",    "\x1b[",     "\x1b[1",   "\x1b[1;",       "\x1b[2",
                                  "\x1b[1;5", "\x1bO",    "\x1b[[",   "\x1b[M",        "\x1b[M !",
                                  "\x1b[<0;1", "\x1b]0;t", "\x1b]",    "\x1b]0;t\x1b",  "\xd0",
                                  "\xe2\x96", "\x1b\x1b", "\x1b\x1b[", "\x1b\x1b[1;3", "\x1b\xd0"};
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
  for (const std::string& csi : {"\x1b[" + std::string(500, '1'), "\x1bO" + std::string(500, '1'),
                                "\x1b\x1b[" + std::string(500, ';')}) {
    const DecodedKey k = decode(csi);
    EXPECT_EQ(k.status, Decode::Skip);
    EXPECT_GT(k.length, 2u);
    EXPECT_LE(k.length, 100u);
  }
  const DecodedKey o = decode("\x1b]" + std::string(5000, 'x'));
  EXPECT_EQ(o.status, Decode::Skip);
  EXPECT_LE(o.length, 1000u);
}

TEST(Keys, EveryShortByteStringGivesCodesInRangeAndProgresses) {
  const KeyContext plain;
  const KeyContext described = [] {
    KeyContext c;
    c.backspace = 0x08;
    c.strings = {{"\x1b[M", Key::F1, 0}, {"\x1b[1;5", Key::F12, console::kAlt}, {"\x7f", Key::Delete, 0}};
    return c;
  }();
  // All two-byte strings, and each behind an Esc, a CSI and more: nothing hangs,
  // nothing leaves 0..255, an extended key has a scan code.
  for (const KeyContext* context : {&plain, &described}) {
    const KeyContext& c = *context;
    for (const std::string prefix : {"", "\x1b", "\x1b[", "\x1bO", "\x1b\x1b", "\x1b[2", "\xe2"}) {
      for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; b += 3) {
          const std::string s = prefix + std::string{char(a), char(b)};
          for (bool at_end : {false, true}) {
            const DecodedKey k = decode(s, at_end, c);
            if (k.status == Decode::NeedMore) {
              ASSERT_FALSE(at_end);
              continue;
            }
            ASSERT_GT(k.length, 0u);
            ASSERT_LE(k.length, s.size());
            ASSERT_GE(k.code, 0);
            ASSERT_LE(k.code, 255);
            if (k.extended) {
              ASSERT_NE(k.code, 0);
            }
          }
        }
      }
    }
  }
}

}  // namespace
