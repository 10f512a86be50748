/*
 * Checks how terminal byte strings turn into the codes getch gives, with an extended key written
 * as a 0 and then its scan code. Most tests are tables: the bytes go through codes or play, which
 * feed decode_key piece by piece on a simulated clock, and the collected codes and replies are
 * compared with the expected ones. Others call decode directly, because status, length, wait and
 * the dropping state do not show in a list of codes. The later tests build their byte strings from
 * rows of keys and modifiers. Every play begins with a fresh KeyState, so no case depends on the
 * one before it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/keys.h"
#include "tests/key_codes.h"

namespace {

using console::Decode;
using console::decode_key;
using console::DecodedKey;
using console::Key;
using console::KeyContext;
using console::KeyState;
using console::Reply;
using key_codes::Arrival;
using key_codes::codes;
using key_codes::decode;
using key_codes::play;
using key_codes::Played;

// Commas in `reads` matter. {"\x1b" "a"} is one read, since the compiler joins the two literals,
// and gives Alt-a; {"\x1b", "a"} is two reads and gives Esc and then a. The literals are split
// inside a read because \x takes every hex digit that follows, so "\x1ba" would not be an Esc and
// an a.
struct Case {
  const char* name;
  std::vector<std::string> reads;  // the escape delay passes between two
  std::vector<int> expected;
};

// The comparison is of the whole list, so a stray code from a sequence that should be dropped
// fails a case just as a missing one does. EXPECT rather than ASSERT lets the rest of the table
// run after a failure.
void expect_cases(const std::vector<Case>& cases, const KeyContext& context = {}) {
  for (const Case& c : cases)
    EXPECT_EQ(codes(c.reads, context), c.expected) << c.name << ": " << testing::PrintToString(c.reads);
}

// xterm, and tmux and screen, which send xterm's sequences whatever the outer terminal.
TEST(Keys, Xterm) {
  // The modifier parameter is one more than its bits, and one modifier wins when several are held.
  // In "\x1b[1;7C" 7 - 1 = 6 is Alt 2 and Ctrl 4, and the answer is 157, Alt-Right; "\x1b[1;6C" is
  // Shift 1 and Ctrl 4 and gives 116, Ctrl-Right. Keys with no PC code must give nothing, which
  // the z after them in that case makes visible.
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
      {"keys a PC has no code for: Ctrl-1, F13, keypad 5, Alt-é",
       {"\x1b[27;5;49~\x1b[57376u\x1b[57427u\x1b[1;5E\x1bOE\x1b[27;3;233~z"}, {'z'}},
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
  // What follows a second Esc decides what the pair means: "\x1b\x1b[A" is Alt-Up, 152, but
  // "\x1b\x1bx" is Alt-Esc and then a plain x. Function numbers above F12 fold back onto shifted
  // keys, so 25~ is Shift-F3, 86, and the Ctrl form 25^ becomes 96, the code of Ctrl-F3.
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
  // "\x1b[[" begins an F-key, so when the delay cuts it the three bytes are dropped and the q
  // after it stands alone. That differs from "\x1b[" by itself, which is a complete Alt-[ once the
  // delay has passed.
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
  // Enter cannot continue an SS3 or CSI, so in "\x1bO\r" the first two bytes close at once as
  // Alt-O, 24, with no delay needed, and the \r is decoded on its own as 13. Losing either half
  // would swallow a key from a fast typist.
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
  // Most of these inputs end in a plain letter, which shows where a skipped sequence stopped: one
  // byte too many would eat the letter, one too few would type part of the sequence. An X10 mouse
  // report takes exactly three bytes after "\x1b[M", whatever they are, even an Esc. NUL is built
  // with std::string(1, '\0') because a string made from a literal would end before it.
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
  // One description holds the awkward cases together: strings that clash with a built-in sequence,
  // DEL as a key other than Backspace, and one string that is the beginning of another.
  KeyContext cons25;
  cons25.backspace = 0x08;
  // "\x1b[=1" is F12 and also the start of "\x1b[=1Q", Ctrl-F2. With the Q in the same read the
  // longer one wins and gives 95; with the Q after the delay the shorter one is taken, 134, and
  // the Q is typed. Keep such a pair here, or the choice between matches goes untested.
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
  // With no strings to claim DEL, a backspace of BS swaps the two bytes: BS gives 8 and DEL gives
  // 127, the reverse of what the default context gives in the tables above.
  KeyContext bs;
  bs.backspace = 0x08;
  EXPECT_EQ(codes("\x08\x7f", bs), (std::vector<int>{8, 127})) << "a terminal whose Backspace sends BS";
}

// A single-byte locale's decoder (KOI8-R here, as a table), and a two-byte one.
TEST(Keys, CharactersComeThroughTheLocalesDecoder) {
  // The callback gives a status, a byte count and a Unicode character, and the decoder turns that
  // character into a CP866 byte or, behind an Esc, into the scan code of its key. So 0xF7 goes
  // through В to 0x82, and an Esc before 0xCA goes through й to scan code 16.
  KeyContext koi8;
  // Even a byte without a mapping has to report length 1. A Skip of length 0 would leave it at the
  // front of the pending bytes, and play would stop with "no progress".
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

  // This decoder can itself ask for more, which the KOI8-R one never does, so it shows that the
  // request passes through decode_key, both for a bare lead byte and for one behind an Esc.
  KeyContext pairs;  // every character two bytes, the first 0x81
  pairs.characters = [](std::span<const unsigned char> bytes) -> console::TypedChar {
    if (bytes[0] != 0x81) return {Decode::Skip, 1, 0};
    // The size has to be tested before bytes[1] is read, as the span may hold the lead byte alone.
    if (bytes.size() < 2) return {Decode::NeedMore, 0, 0};
    return {Decode::Key, 2, bytes[1] == 0x30 ? U'Д' : U'€'};
  };
  EXPECT_EQ(decode("\x81", false, pairs).status, Decode::NeedMore);
  EXPECT_EQ(decode("\x1b\x81", false, pairs).status, Decode::NeedMore);
  // In the first read 81 30 is Д, 0x84, and 81 31 is a € that CP866 lacks, so it is dropped. The
  // last 81 waits in vain and is dropped too, which leaves the 30 of the second read to be an
  // ordinary '0'. The vector type is spelled out because codes also has an overload for a single
  // string.
  EXPECT_EQ(codes(std::vector<std::string>{"\x81\x30\x81\x31\x81", "\x30"}, pairs), (std::vector<int>{0x84, '0'}))
      << "Д, € (no CP866 byte), a cut one at the delay, and then a digit";
  EXPECT_EQ(codes("\x1b\x81\x30", pairs), (std::vector<int>{0, 38})) << "Alt-Д: the L key";
}

// The length is what the caller removes from its pending bytes, so it has to cover the whole
// sequence, a leading Esc included, and hold for skipped sequences as well as for keys.
TEST(Keys, WholeSequencesAreOneKeyOfTheirFullLength) {
  struct Length {
    std::string bytes;
    Decode status;
    std::size_t length;
  };
  // Lengths count bytes, not characters or parameters: "\x1b[M !!" is 3 bytes of introducer and 3
  // of report, 6 in all, and "\x1b\x1b[A" is 4 because the Esc that means Alt belongs to the key.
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
  // Each prefix is decoded twice. With more to come the answer must be NeedMore; at the end it
  // must be something else and must use up at least one byte but no more than there are, or a
  // caller that loops until its buffer is empty would never finish.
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
  // All five bytes go together. A shorter length would leave the rest of the cut sequence behind,
  // to be typed as digits and a semicolon.
  EXPECT_EQ(decode("\x1b[1;5", true).length, 5u);
  EXPECT_EQ(decode("", false).status, Decode::NeedMore);
}

// A sequence with no final byte must not grow the caller's buffer for ever. These calls say that
// more may come, yet the decoder has to give up waiting and skip what it has once a bound is
// passed.
TEST(Keys, EndlessSequencesAreCutOff) {
  for (const std::string& csi : {"\x1b[" + std::string(500, '1'), "\x1bO" + std::string(500, '1'),
                                "\x1b\x1b[" + std::string(500, ';')}) {
    const DecodedKey k = decode(csi);
    EXPECT_EQ(k.status, Decode::Skip);
    // More than 2 bytes means that the parameters go along with the introducer; were just "\x1b["
    // skipped, the 500 digits after it would be typed.
    EXPECT_GT(k.length, 2u);
    EXPECT_LE(k.length, 100u);
  }
  const DecodedKey o = decode("\x1b]" + std::string(5000, 'x'));
  EXPECT_EQ(o.status, Decode::Skip);
  EXPECT_LE(o.length, 1000u);
}

// A sweep for general rules instead of exact codes. ASSERT is used so that the first breach ends
// the test; with over 600,000 calls, a broken rule under EXPECT could flood the log.
TEST(Keys, EveryShortByteStringGivesCodesInRangeAndProgresses) {
  const KeyContext plain;
  const KeyContext described = [] {
    KeyContext c;
    c.backspace = 0x08;
    // "\x1b[1;5" is described as a key here although it also begins built-in sequences such as
    // "\x1b[1;5C", so the sweep also covers the place where both could match.
    c.strings = {{"\x1b[M", Key::F1, 0}, {"\x1b[1;5", Key::F12, console::kAlt}, {"\x7f", Key::Delete, 0}};
    return c;
  }();
  // All two-byte strings, and each behind an Esc, a CSI and more: nothing hangs,
  // nothing leaves 0..255, an extended key has a scan code.
  for (const KeyContext* context : {&plain, &described}) {
    const KeyContext& c = *context;
    for (const std::string prefix : {"", "\x1b", "\x1b[", "\x1bO", "\x1b\x1b", "\x1b[2", "\xe2"}) {
      for (int a = 0; a < 256; ++a) {
        // The second byte goes up in threes, 0 to 255, which gives 86 values for each of the 256
        // first bytes. That keeps the run short across seven prefixes, two contexts and both
        // values of at_end.
        for (int b = 0; b < 256; b += 3) {
          // The braces build the string from two characters, so a NUL among them is kept as a byte
          // and does not end the string.
          const std::string s = prefix + std::string{char(a), char(b)};
          for (bool at_end : {false, true}) {
            const DecodedKey k = decode(s, at_end, c);
            if (k.status == Decode::NeedMore) {
              // At the end nothing more can come, so asking for more there would leave a caller
              // waiting for ever.
              ASSERT_FALSE(at_end);
              continue;
            }
            ASSERT_GT(k.length, 0u);
            ASSERT_LE(k.length, s.size());
            ASSERT_GE(k.code, 0);
            ASSERT_LE(k.code, 255);
            if (k.extended) {
              // A 0 announces a scan code, so an extended key with code 0 would read as two zeros,
              // and a program could not tell which key was meant.
              ASSERT_NE(k.code, 0);
            }
          }
        }
      }
    }
  }
}

// ---- Strings and long sequences are dropped whole ----

const std::string kSt = "\x1b\\";

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Every way of cutting `bytes` in two, the second part `gap_ms` later, and then all
// of it a byte at a time: the same keys and replies come out.
void expect_split_anywhere(const std::string& bytes, const Played& expected, int gap_ms,
                           const KeyContext& context = {}) {
  // The cuts at 0 and at the full size leave one part empty, so the uncut string is tested as
  // well. gap_ms has to stay within the shortest wait the decoder asks for; with a longer gap, a
  // cut after the first Esc would rightly give an Esc key and spoil the comparison.
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    const Played got = play({{0, bytes.substr(0, cut)}, {gap_ms, bytes.substr(cut)}}, context);
    EXPECT_EQ(got.codes, expected.codes) << "cut at " << cut << " of " << testing::PrintToString(bytes);
    EXPECT_EQ(got.replies, expected.replies) << "cut at " << cut << " of " << testing::PrintToString(bytes);
  }
  std::vector<Arrival> bytewise;
  // The bytes arrive at 0, gap_ms, 2 * gap_ms and so on. Each wait is counted from the latest
  // arrival, so a long string may take far longer in total than any single wait and still be read
  // as one.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytewise.push_back({static_cast<int>(i) * gap_ms, bytes.substr(i, 1)});
  const Played got = play(bytewise, context);
  EXPECT_EQ(got.codes, expected.codes) << "a byte at a time: " << testing::PrintToString(bytes);
  EXPECT_EQ(got.replies, expected.replies) << "a byte at a time: " << testing::PrintToString(bytes);
}

TEST(Keys, StringsAreReadToTheirEndAndDropped) {
  // The head is 7 bytes and the filler 293, which puts 300 bytes before the BEL that ends the
  // string.
  const std::string osc52 = "\x1b]52;c;" + std::string(293, 'Q') + "\x07";
  // The byte that stops a string or sequence is treated in different ways. BEL (for an OSC), ST,
  // CAN and SUB are used up with it, while an Esc that does not begin ST, or an Enter inside a
  // CSI, is kept and decoded as a key. So "\x1bPab\x1b[A" gives just Up, and 80 digits cut by "\r"
  // give just 13.
  expect_cases({
      {"DECRQSS reply", {"\x1bP1$r0m" + kSt + "a"}, {'a'}},
      {"XTVERSION reply", {"\x1bP>|xterm(379)" + kSt + "a"}, {'a'}},
      {"APC, PM and SOS", {"\x1b_Gi=31;OK" + kSt + "\x1b^note" + kSt + "\x1bXsos" + kSt + "a"}, {'a'}},
      {"OSC 52 of 300 bytes", {osc52 + "a"}, {'a'}},
      {"OSC ended by ST", {"\x1b]11;rgb:ffff/ffff/ffff" + kSt + "a"}, {'a'}},
      {"BEL ends only an OSC", {"\x1bPab\x07" "cd" + kSt + "a"}, {'a'}},
      {"CAN and SUB cancel any", {"\x1bPab\x18" "a\x1b]0;t\x1a" "b\x1b_x\x18" "c"}, {'a', 'b', 'c'}},
      {"an Esc ends a string and begins a key", {"\x1bPab\x1b[A\x1b]0;\x1bx"}, {0, 72, 0, 45}},
      {"control bytes and UTF-8 inside are text", {"\x1b]2;д\r\n\t" + kSt + "a"}, {'a'}},
      {"a CSI of 40 parameters", {"\x1b[" + repeat("1;", 40) + "5Ca"}, {'a'}},
      {"a long CSI cancelled", {"\x1b[" + std::string(80, '1') + "\x18" "a"}, {'a'}},
      {"a long CSI cut by a key", {"\x1b[" + std::string(80, '1') + "\ra"}, {13, 'a'}},
      {"a long SS3", {"\x1bO" + std::string(80, '1') + "Pa"}, {'a'}},
      {"CAN in a short CSI", {"\x1b[1;5\x18" "a"}, {'a'}},
      // With nothing after them within the delay, they are Alt with their key.
      {"Alt-P", {"\x1bP"}, {0, 25}},
      {"Alt-]", {"\x1b]"}, {0, 27}},
      {"Alt-_", {"\x1b_"}, {0, 130}},
      {"Alt-^", {"\x1b^"}, {0, 125}},
      {"Alt-X", {"\x1bX"}, {0, 45}},
      {"Alt-P, then a key", {"\x1bP", "a"}, {0, 25, 'a'}},
      {"Alt-P, then Enter at once", {"\x1bP\r"}, {0, 25, 13}},
      {"Alt-], then Esc at once", {"\x1b]\x1b"}, {0, 27, 27}},
  });
}

// `length` is the size of the whole result, ends included: a head of 7, a tail of 1 and a length
// of 20 leave 12 fill characters. It must be at least the size of head and tail together, as the
// subtraction is unsigned and would wrap to a huge count.
std::string repeat_to(std::string_view head, std::string_view tail, std::size_t length, char fill) {
  return std::string(head) + std::string(length - head.size() - tail.size(), fill) + std::string(tail);
}

TEST(Keys, LongStringsAndSequencesAroundTheirBoundsTypeNothing) {
  const std::size_t s = console::kLongestString, c = console::kLongestSequence;
  // Two either side of the bound, because ST is two bytes. At s + 1 the first s bytes end with its
  // Esc and the backslash falls outside, which is where a decoder could lose the end of the string
  // or type the backslash. At 3 * s the dropping has to carry on well past the bound.
  for (std::size_t length : {s - 2, s - 1, s, s + 1, s + 2, 3 * s}) {
    for (const auto& [head, tail] : std::vector<std::pair<std::string, std::string>>{
             {"\x1b]52;c;", "\x07"}, {"\x1b]52;c;", kSt}, {"\x1bP", kSt}, {"\x1b_G", kSt},
             {"\x1b^", kSt}, {"\x1bX", kSt}, {"\x1bPq", "\x18"}})
      expect_split_anywhere(repeat_to(head, tail, length, 'e') + "z", {{'z'}, {}}, 20);
  }
  // The same lengths around the other bound, with fillers that are valid parameter bytes, so that
  // nothing but the length makes the sequence unusual. The z after each must be the one key that
  // comes out.
  for (std::size_t length : {c - 2, c - 1, c, c + 1, c + 2, 3 * c}) {
    expect_split_anywhere(repeat_to("\x1b[", "~", length, '1') + "z", {{'z'}, {}}, 20);
    expect_split_anywhere(repeat_to("\x1b[<", "M", length, ';') + "z", {{'z'}, {}}, 20);
    expect_split_anywhere(repeat_to("\x1bO", "~", length, '2') + "z", {{'z'}, {}}, 20);
  }
}

// ---- Replies ----

Reply reply(Reply::Kind kind, int number = -1, int value = -1, std::string name = "", std::string text = "") {
  // Arguments left out give -1 or an empty string, which is what a reported reply must hold in the
  // fields its kind does not use. The whole Reply is compared, so a stray value in such a field
  // fails the test.
  Reply r;
  r.kind = kind;
  r.number = number;
  r.value = value;
  r.name = std::move(name);
  r.text = std::move(text);
  return r;
}

std::string hex(std::string_view text) {
  std::string out;
  // High half first, then low, so "co" becomes 636F. The loop variable is unsigned because a
  // negative char shifted right would index before the digits.
  for (unsigned char c : text) out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15];
  return out;
}

struct ReplyCase {
  std::string bytes;
  Reply expected;
};

TEST(Keys, RepliesAreConsumedAndReported) {
  using Kind = Reply::Kind;
  // The digit before "+r" becomes the value, 1 for a capability that is known and 0 for one that
  // is not, and the name and text arrive as hex in either case: 323536 is "256". When a reply
  // carries two capabilities, just the first is reported. "\x1b[?u", with its number left out,
  // counts as flags 0.
  const ReplyCase cases[] = {
      {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", reply(Kind::PrimaryAttributes)},
      {"\x1b[?6c", reply(Kind::PrimaryAttributes)},
      {"\x1b[?1u", reply(Kind::KeyboardFlags, -1, 1)},
      {"\x1b[?0u", reply(Kind::KeyboardFlags, -1, 0)},
      {"\x1b[?u", reply(Kind::KeyboardFlags, -1, 0)},
      {"\x1bP1+r636F6C6F7273=323536" + kSt, reply(Kind::Capability, -1, 1, "colors", "256")},
      {"\x1bP1+r636f6c6f7273=38" + kSt, reply(Kind::Capability, -1, 1, "colors", "8")},
      {"\x1bP1+r636F6C6F7273=323536;524742=38" + kSt, reply(Kind::Capability, -1, 1, "colors", "256")},
      {"\x1bP0+r636F6C6F7273" + kSt, reply(Kind::Capability, -1, 0, "colors", "")},
      {"\x1bP0+r" + kSt, reply(Kind::Capability, -1, 0, "", "")},
      {"\x1b]4;255;rgb:eeee/eeee/eeee" + kSt, reply(Kind::PaletteColour, 255, -1, "", "rgb:eeee/eeee/eeee")},
      {"\x1b]4;16;rgb:00/00/00\a", reply(Kind::PaletteColour, 16, -1, "", "rgb:00/00/00")},
  };
  for (const ReplyCase& c : cases) {
    expect_split_anywhere(c.bytes + "z", {{'z'}, {c.expected}}, 20);
    // Here the reply is followed by another Esc, which must be seen as the start of the Up key and
    // not taken as part of the reply.
    expect_split_anywhere(c.bytes + "\x1b[A", {{0, 72}, {c.expected}}, 20);
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    // parse_reply also gets the same bytes directly, so the recognition of a reply is checked
    // apart from the splitting and waiting around it.
    EXPECT_EQ(console::parse_reply({p, c.bytes.size()}), c.expected) << testing::PrintToString(c.bytes);
  }
}

// Each string misses a true reply by one detail. 636F6C6F727 has 11 hex digits, so its last byte
// is half there; 6G is not hex; "\x1b]4;255;?" is the question and not the answer; and a string
// cancelled by CAN is no reply even if its text is right. Some literals are wrapped in std::string
// because the braced list needs one common type.
TEST(Keys, LookalikesOfRepliesAreNoReplies) {
  // Answers to questions the program never asks (secondary attributes,
  // modifyOtherKeys, a mode) are no keys either.
  for (const std::string& s : {std::string("\x1b[>41;379;0c"), std::string("\x1b[>4;2m"), std::string("\x1b[?1036;1$y"),
                               std::string("\x1b[?1;2u"), std::string("\x1b[>4;2n"), std::string("\x1b[?1036;1y"),
                               std::string("\x1b[?1036;1$p"), "\x1bP1+r636F6C6F727=32" + kSt,
                               "\x1bP1+r6G=32" + kSt, "\x1bP2+r6363" + kSt, "\x1bP1+q6363" + kSt,
                               std::string("\x1bP1+r6363\x18"), std::string("\x1b[<0;1;1M"),
                               "\x1b]4;255;?" + kSt, "\x1b]4;;rgb:0/0/0" + kSt, "\x1b]10;rgb:0/0/0" + kSt,
                               std::string("\x1b]4;255\a")}) {
    expect_split_anywhere(s + "z", {{'z'}, {}}, 20);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    EXPECT_EQ(console::parse_reply({p, s.size()}), std::nullopt) << testing::PrintToString(s);
  }
}

TEST(Keys, RepliesAroundTheBounds) {
  using Kind = Reply::Kind;
  const std::size_t s = console::kLongestString, c = console::kLongestSequence;
  // A primary attributes reply counts at any length, with what it says lost when
  // it is too long to keep; a secondary one is no one's at any length.
  for (std::size_t length : {c - 1, c, c + 1, 2 * c}) {
    // The filler lengthens one number, 6444 and so on, so the reply keeps its form at any length
    // and the size alone is under test.
    const std::string da1 = repeat_to("\x1b[?6", "c", length, '4');
    const std::string da2 = repeat_to("\x1b[>1;", "c", length, '0');
    expect_split_anywhere(da1 + "z", {{'z'}, {reply(Kind::PrimaryAttributes)}}, 20);
    expect_split_anywhere(da2 + "z", {{'z'}, {}}, 20);
    // The others are short, and a number is written without leading zeros: neither
    // these nor one too long is an answer, and none is typed.
    const std::string flags = repeat_to("\x1b[?", "1u", length, '0');
    // The zeros go in front of the number, which keeps the value and the final bytes of a real
    // answer; the length and the leading zeros are what disqualify it.
    const std::string mode = repeat_to("\x1b[?", "1036;2$y", length, '0');
    expect_split_anywhere(flags + "z", {{'z'}, {}}, 20);
    expect_split_anywhere(mode + "z", {{'z'}, {}}, 20);
  }
  const std::string head = "\x1bP1+r" + hex("colors") + "=";
  // The steps are even because the text takes two hex digits a character, and the 18-byte head and
  // 2-byte ST are even too. A length of 100 would leave 80 digits, which is 40 sevens. If
  // kLongestString became odd, the ASSERT on the size below would fail.
  for (std::size_t length : {s - 2, s, s + 2, 2 * s}) {
    const std::string text((length - head.size() - 2) / 2, '7');
    const std::string capability = head + hex(text) + kSt;
    ASSERT_EQ(capability.size(), length);
    // A string of exactly the bound is still kept whole and reported. Past it the text is lost, so
    // no reply may be reported, and no part of it may be typed either.
    const bool whole = length <= s;
    expect_split_anywhere(capability + "z",
                          {{'z'}, {whole ? std::vector{reply(Kind::Capability, -1, 1, "colors", text)} : std::vector<Reply>{}}},
                          20);
  }
}

// ---- Waits: an Esc alone waits for the Esc delay, a character for its own ----

TEST(Keys, EachBeginningAsksForItsOwnWait) {
  struct WaitCase {
    std::string bytes;
    int wait_ms;
  };
  // -1 means no limit: with nothing pending there is nothing to give up on, and play then takes
  // the next arrival however late it is. The last unfinished part sets the wait, so an Esc
  // followed by half a character gets the character's wait and not the Esc delay.
  const WaitCase cases[] = {
      {"", -1},
      {"\x1b", console::kEscapeDelayMs},
      {"\x1b[", console::kEscapeDelayMs},
      {"\x1bP", console::kEscapeDelayMs},
      {"\x1b\x1b", console::kEscapeDelayMs},
      {"\xd0", console::kCharacterWaitMs},
      {"\xe2\x96", console::kCharacterWaitMs},
      {"\x1b\xd0", console::kCharacterWaitMs},
      {"\x1b[1;5", console::kSequenceWaitMs},
      {"\x1bP1+r63", console::kSequenceWaitMs},
      {"\x1b]0;t\x1b", console::kSequenceWaitMs},
  };
  for (const WaitCase& c : cases) {
    const DecodedKey k = decode(c.bytes);
    EXPECT_EQ(k.status, Decode::NeedMore) << testing::PrintToString(c.bytes);
    EXPECT_EQ(k.wait_ms, c.wait_ms) << testing::PrintToString(c.bytes);
  }
  // The timing cases below rely on this order: the second half of д comes one millisecond after
  // the Esc delay and must still be in time for the character.
  static_assert(console::kCharacterWaitMs > console::kEscapeDelayMs);
}

// A slow line can part the bytes of one character by longer than the Esc delay. These cases fix
// the limits to the millisecond, where an arrival exactly at the end of the wait still counts as
// in time.
TEST(Keys, ACharacterPartedByAPauseIsStillOneKey) {
  struct TimedCase {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<int> expected;
  };
  const int esc = console::kEscapeDelayMs, ch = console::kCharacterWaitMs;
  const std::string d = "д", line = "─", alt_d = "\x1bд";  // CP866 0xA4 and 0xC4; Alt-Д is on the L key
  std::vector<TimedCase> cases;
  // The character has three bytes, so it is cut after the first and after the second. Past the
  // wait nothing is expected: the start is dropped, and the bytes that follow cannot begin a
  // character and are dropped too.
  for (std::size_t cut = 1; cut < line.size(); ++cut) {
    cases.push_back({"─ within the wait", {{0, line.substr(0, cut)}, {ch - 1, line.substr(cut)}}, {0xC4}});
    cases.push_back({"─ just past the wait", {{0, line.substr(0, cut)}, {ch + 1, line.substr(cut)}}, {}});
  }
  // In the last case the byte at 900 ms completes one character and the same read begins another,
  // whose wait starts there. The second half at 1800 ms is therefore 900 ms late and not 1800. The
  // case needs kCharacterWaitMs to be at least 900.
  cases.insert(cases.end(), {
      {"д past the Esc delay", {{0, d.substr(0, 1)}, {esc + 1, d.substr(1)}}, {0xA4}},
      {"д within the wait", {{0, d.substr(0, 1)}, {ch, d.substr(1)}}, {0xA4}},
      {"д past the wait", {{0, d.substr(0, 1)}, {ch + 1, d.substr(1) + "a"}}, {'a'}},
      {"Esc and д within the delay", {{0, "\x1b"}, {esc, d}}, {0, 38}},
      {"Esc and д past the delay", {{0, "\x1b"}, {esc + 1, d}}, {27, 0xA4}},
      {"Alt-д parted within the wait", {{0, alt_d.substr(0, 2)}, {ch - 1, alt_d.substr(2)}}, {0, 38}},
      {"two characters, each parted", {{0, "\xd0"}, {900, "\xb4\xd0"}, {1800, "\xb4"}}, {0xA4, 0xA4}},
  });
  for (const TimedCase& c : cases) EXPECT_EQ(play(c.arrivals).codes, c.expected) << c.name;
}

TEST(Keys, ADroppedStringOutlastsNoWait) {
  // Past its bound a string is dropped as it comes; when its end never comes, the
  // wait for it ends it, and keys after that are keys.
  const std::string start = "\x1b]52;c;" + std::string(2 * console::kLongestString, 'Q');
  const Played got = play({{0, start}, {console::kSequenceWaitMs + 1, "ab"}});
  EXPECT_EQ(got.codes, (std::vector<int>{'a', 'b'}));
  // One millisecond inside the wait, the same ab is still part of the string, the BEL ends it, and
  // c is the first key. The literal is split before c because "\x07c" would be read as one
  // character.
  const Played within = play({{0, start}, {console::kSequenceWaitMs - 1, "ab\x07" "c"}});
  EXPECT_EQ(within.codes, (std::vector<int>{'c'}));
  // The state says what is being dropped.
  const DecodedKey k = decode(start);
  EXPECT_EQ(k.status, Decode::Skip);
  EXPECT_EQ(k.state.dropping, KeyState::Dropping::Osc);
  // Nothing is pending, but a string is still being dropped, so the decoder goes on waiting for
  // its end.
  EXPECT_EQ(decode("", false, {}, k.state).status, Decode::NeedMore);
  // Giving up changes the state and uses no bytes. Play counts such a state change as progress,
  // which lets it go on with the keys that follow.
  EXPECT_EQ(decode("", true, {}, k.state).state, KeyState{});
}

// ---- Every chord of the PC table, as the kitty protocol and modifyOtherKeys send it ----

// Modifier parameters, one more than the bits: Shift 1, Alt 2, Ctrl 4; xterm's Meta 8;
// kitty's Super 8, Hyper 16, Meta 32, Caps Lock 64, Num Lock 128.
enum Chord { Plain, Shift, Ctrl, Alt };

// A row holds one expected list for each kind of chord instead of one for each modifier number;
// kModifiers says which list a number falls under. An empty list is a real expectation: the chord
// must give nothing.
struct ChordRow {
  std::string name;
  int key;  // the number both protocols give the key
  int shifted;  // what xterm names it by with Shift held: the shifted character
  std::vector<int> plain, shift, ctrl, alt;  // the PC's codes; {} for none
};

// Written the way play records an extended key, so scan_code(30) is {0, 30} and can be compared
// directly.
std::vector<int> scan_code(int code) { return {0, code}; }

std::vector<ChordRow> printable_rows() {
  std::vector<ChordRow> rows;
  // The PC's Alt codes of the letters, a to z.
  const int alt_letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  // For i = 2 the row is c: plain 'c', Shift 'C', Ctrl 3, and Alt {0, 46} from the table above.
  for (int i = 0; i < 26; ++i)
    rows.push_back({std::string(1, char('a' + i)), 'a' + i, 'A' + i, {'a' + i}, {'A' + i}, {i + 1},
                    scan_code(alt_letters[i])});
  // The digits start at 1 and end at 0 because the Alt codes run in that order: 120 + i gives 120
  // for Alt-1 and 129 for Alt-0. With Ctrl just 2 and 6 have a code, and the others keep an empty
  // list.
  const std::string digits = "1234567890", shifted_digits = "!@#$%^&*()";
  for (int i = 0; i < 10; ++i) {
    std::vector<int> ctrl;
    if (digits[i] == '2') ctrl = scan_code(3);
    if (digits[i] == '6') ctrl = {30};
    rows.push_back({std::string(1, digits[i]), digits[i], shifted_digits[i], {digits[i]}, {shifted_digits[i]}, ctrl,
                    scan_code(120 + i)});
  }
  struct Punct {
    char plain, shifted;
    std::vector<int> ctrl;
    int alt;
  };
  // The Ctrl list is empty where the PC has no code. The others give control characters, as '['
  // does with 27, the same code as Esc.
  const Punct puncts[] = {{'-', '_', {31}, 130}, {'=', '+', {}, 131},  {'[', '{', {27}, 26}, {']', '}', {29}, 27},
                          {';', ':', {}, 39},    {'\'', '"', {}, 40},  {'`', '~', {}, 41},   {'\\', '|', {28}, 43},
                          {',', '<', {}, 51},    {'.', '>', {}, 52},   {'/', '?', {}, 53}};
  for (const Punct& p : puncts)
    rows.push_back({std::string(1, p.plain), p.plain, p.shifted, {p.plain}, {p.shifted}, p.ctrl, scan_code(p.alt)});
  // From here on a row's key and shifted number are the same, so these keys are also checked with
  // Shift in the kitty protocol, where shifted punctuation is left out. Space gives a plain space
  // with any modifier, and Alt with it has no scan code.
  rows.push_back({"Space", ' ', ' ', {' '}, {' '}, {' '}, {' '}});
  rows.push_back({"Tab", 9, 9, {9}, scan_code(15), scan_code(148), scan_code(165)});
  rows.push_back({"Enter", 13, 13, {13}, {13}, {10}, scan_code(28)});
  rows.push_back({"Backspace", 127, 127, {8}, {8}, {127}, scan_code(14)});
  rows.push_back({"Esc", 27, 27, {27}, {27}, {27}, scan_code(1)});
  return rows;
}

struct Modifier {
  const char* name;
  int parameter;
  Chord chord;
  bool kitty_only;  // a bit only the kitty protocol has
  bool xterm_only;  // xterm's Meta, which is kitty's Super
};

// Parameter 13 stands here twice: 13 - 1 = 12 is bits 8 and 4, which is Meta with Ctrl in xterm
// and so Alt, but Super with Ctrl in kitty and so Ctrl. Locks must change nothing: 69 - 1 = 68 is
// Caps Lock 64 and Ctrl 4, and counts as Ctrl.
const Modifier kModifiers[] = {
    {"Shift", 2, Shift, false, false},         {"Ctrl", 5, Ctrl, false, false},
    {"Ctrl-Shift", 6, Ctrl, false, false},     {"Alt", 3, Alt, false, false},
    {"Alt-Shift", 4, Alt, false, false},       {"Ctrl-Alt", 7, Alt, false, false},
    {"Meta (xterm)", 9, Alt, false, true},     {"Ctrl-Meta (xterm)", 13, Alt, false, true},
    {"Meta (kitty)", 33, Alt, true, false},    {"Super-Ctrl (kitty)", 13, Ctrl, true, false},
    {"Hyper (kitty)", 17, Plain, true, false}, {"Ctrl, Caps Lock", 69, Ctrl, true, false},
    {"Alt, Num Lock", 131, Alt, true, false},  {"Shift, both locks", 194, Shift, true, false},
};

// The result refers into the row, so the row has to outlive it; do not pass a temporary and keep
// the reference.
const std::vector<int>& expected_codes(const ChordRow& row, Chord chord) {
  switch (chord) {
    case Shift: return row.shift;
    case Ctrl: return row.ctrl;
    case Alt: return row.alt;
    case Plain: break;
  }
  return row.plain;
}

// The first 'm' in the form is replaced by the number: with(5, "27;m;97~") is "\x1b[27;5;97~". The
// form must contain an 'm', since without one the position is past the end and replace throws.
std::string with(int parameter, std::string_view form) {
  return "\x1b[" + std::string(form).replace(form.find('m'), 1, std::to_string(parameter));
}

TEST(Keys, EveryChordOfThePcTableInTheKittyProtocolAndModifyOtherKeys) {
  KeyContext kitty;
  kitty.kitty = true;
  for (const ChordRow& row : printable_rows()) {
    for (const Modifier& m : kModifiers) {
      const std::vector<int>& expected = expected_codes(row, m.chord);
      // The lowest bit of parameter - 1 is Shift. For Ctrl-Shift, 6 - 1 = 5 has it, so xterm names
      // the 2 key by '@', and "\x1b[27;6;64~" must still give Ctrl-2, {0, 3}.
      const int shifted = (m.parameter - 1) & 1 ? row.shifted : row.key;
      // kitty sends Shift with a printable key as the text it types, whatever the
      // layout makes of it; of letters only is the shifted form known.
      const bool layout = m.chord == Shift && row.shifted != row.key && !std::isalpha(row.key);
      if (!m.xterm_only && !layout) {
        // Here the key goes by its unshifted number even with Shift held, so Shift-a is "97;2u"
        // and the decoder has to make the 'A' itself.
        EXPECT_EQ(codes(with(m.parameter, std::to_string(row.key) + ";mu"), kitty), expected)
            << "kitty: " << m.name << " " << row.name;
      }
      if (m.kitty_only) continue;
      // No kitty context is passed from here on. That flag is what decides between the two
      // meanings of the shared parameters, so "\x1b[97;13u" is Alt-a here and Ctrl-a above.
      EXPECT_EQ(codes(with(m.parameter, "27;m;" + std::to_string(shifted) + "~")), expected)
          << "modifyOtherKeys: " << m.name << " " << row.name;
      EXPECT_EQ(codes(with(m.parameter, std::to_string(shifted) + ";mu")), expected)
          << "xterm's CSI u: " << m.name << " " << row.name;
    }
  }
}

struct FunctionRow {
  const char* name;
  std::string form;  // 'm' where the modifier parameter stands
  std::vector<int> plain, shift, ctrl, alt;
};

TEST(Keys, EveryFunctionKeyChordInTheKittyProtocol) {
  const auto s = scan_code;
  // From F1 to F10 the codes run in step, Shift 25 above plain, Ctrl 35 and Alt 45: F1 is 59, 84,
  // 94, 104. F11 and F12 leave that pattern and need codes of their own. F3 takes the tilde form
  // with 13, unlike F1, F2 and F4, which end in a letter.
  const FunctionRow rows[] = {
      {"Home", "1;mH", s(71), s(71), s(119), s(151)},      {"Up", "1;mA", s(72), s(72), s(141), s(152)},
      {"PgUp", "5;m~", s(73), s(73), s(132), s(153)},      {"Left", "1;mD", s(75), s(75), s(115), s(155)},
      {"Right", "1;mC", s(77), s(77), s(116), s(157)},     {"End", "1;mF", s(79), s(79), s(117), s(159)},
      {"Down", "1;mB", s(80), s(80), s(145), s(160)},      {"PgDn", "6;m~", s(81), s(81), s(118), s(161)},
      {"Ins", "2;m~", s(82), s(82), s(146), s(162)},       {"Del", "3;m~", s(83), s(83), s(147), s(163)},
      {"F1", "1;mP", s(59), s(84), s(94), s(104)},         {"F2", "1;mQ", s(60), s(85), s(95), s(105)},
      {"F3", "13;m~", s(61), s(86), s(96), s(106)},        {"F4", "1;mS", s(62), s(87), s(97), s(107)},
      {"F5", "15;m~", s(63), s(88), s(98), s(108)},        {"F6", "17;m~", s(64), s(89), s(99), s(109)},
      {"F7", "18;m~", s(65), s(90), s(100), s(110)},       {"F8", "19;m~", s(66), s(91), s(101), s(111)},
      {"F9", "20;m~", s(67), s(92), s(102), s(112)},       {"F10", "21;m~", s(68), s(93), s(103), s(113)},
      {"F11", "23;m~", s(133), s(135), s(137), s(139)},    {"F12", "24;m~", s(134), s(136), s(138), s(140)},
  };
  KeyContext kitty;
  kitty.kitty = true;
  for (const FunctionRow& row : rows) {
    // A ChordRow is made so that expected_codes can choose the list; it does not look at the key
    // numbers, so they are 0.
    const ChordRow r{row.name, 0, 0, row.plain, row.shift, row.ctrl, row.alt};
    // Parameter 1 means no modifier bits, since 1 - 1 = 0, and an explicit 1 must give the plain
    // code.
    EXPECT_EQ(codes(with(1, row.form), kitty), row.plain) << row.name;
    for (const Modifier& m : kModifiers)
      if (!m.xterm_only) {
        EXPECT_EQ(codes(with(m.parameter, row.form), kitty), expected_codes(r, m.chord)) << m.name << " " << row.name;
      }
  }
}

// The kitty protocol's own numbers for the keypad: with Num Lock (its bit 128) or
// without, its digits and signs, and its Enter and arrows with Ctrl as the PC has them.
TEST(Keys, TheKeypadInTheKittyProtocol) {
  struct KeypadRow {
    const char* name;
    int key;
    std::vector<int> plain, ctrl;
  };
  const auto s = scan_code;
  // The Ctrl list counts for the keys with a scan code and for Enter. The digits and signs have an
  // empty one that the loop below never compares, so it does not say what Ctrl with them gives.
  const KeypadRow rows[] = {
      {"0", 57399, {'0'}, {}},  {"1", 57400, {'1'}, {}},  {"9", 57408, {'9'}, {}},
      {".", 57409, {'.'}, {}},  {"/", 57410, {'/'}, {}},  {"*", 57411, {'*'}, {}},
      {"-", 57412, {'-'}, {}},  {"+", 57413, {'+'}, {}},  {"Enter", 57414, {13}, {10}},
      {"=", 57415, {'='}, {}},  {",", 57416, {','}, {}},  {"Left", 57417, s(75), s(115)},
      {"Right", 57418, s(77), s(116)}, {"Up", 57419, s(72), s(141)},  {"Down", 57420, s(80), s(145)},
      {"PgUp", 57421, s(73), s(132)},  {"PgDn", 57422, s(81), s(118)}, {"Home", 57423, s(71), s(119)},
      {"End", 57424, s(79), s(117)},   {"Ins", 57425, s(82), s(146)},  {"Del", 57426, s(83), s(147)},
      {"5, which has no code", 57427, {}, {}},
  };
  KeyContext kitty;
  kitty.kitty = true;
  for (const KeypadRow& row : rows) {
    const std::string key = std::to_string(row.key);
    // No parameter, 1, 129 and 65 must agree: 129 - 1 is Num Lock alone and 65 - 1 is Caps Lock
    // alone, and a lock must not change what a keypad key gives.
    for (const char* form : {"u", ";1u", ";129u", ";65u"})
      EXPECT_EQ(codes("\x1b[" + key + form, kitty), row.plain) << row.name << form;
    // A plain list of two entries is a scan code with its 0, which picks out the arrows and
    // editing keys. Enter has one entry but a Ctrl code of its own, so it is let through by its
    // number.
    if (row.plain.size() != 2 && row.key != 57414) continue;
    // 133 - 1 = 132 is Num Lock 128 and Ctrl 4, so both forms must give the Ctrl code.
    for (const char* form : {";5u", ";133u"})
      EXPECT_EQ(codes("\x1b[" + key + form, kitty), row.ctrl) << row.name << form;
  }
}

}  // namespace
