#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/answers.h"
#include "console/terminal/keys.h"
#include "tests/key_codes.h"

namespace {

using console::KeyContext;
using console::Reply;

std::optional<Reply> parse(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return console::parse_reply({p, s.size()});
}

const std::string kSt = "\x1b\\";

TEST(Answers, NumbersAreReadExactlyAndBounded) {
  const struct {
    const char* digits;
    std::uint32_t max;
    std::optional<std::uint32_t> expected;
  } cases[] = {
      {"0", 255, 0u},        {"255", 255, 255u},     {"256", 255, std::nullopt},
      {"0255", 255, std::nullopt}, {"00", 255, std::nullopt}, {"", 255, std::nullopt},
      {"+1", 255, std::nullopt},   {"-1", 255, std::nullopt}, {"1 ", 255, std::nullopt},
      {"4294967295", 4294967295u, 4294967295u},
      {"4294967296", 4294967295u, std::nullopt},  // would wrap to 0 in 32 bits
      {"4294967552", 1u << 24, std::nullopt},     // would wrap to 256
      {"99999999999999999999999", 1u << 24, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(console::decimal(c.digits, c.max), c.expected) << c.digits;
}

TEST(Answers, OnlyACountOf256ColoursOrMoreIsOne) {
  const auto colours = [](const std::string& text) {
    Reply r;
    r.kind = Reply::Kind::Capability;
    r.value = 1;
    r.name = "colors";
    r.text = text;
    return console::says_256_colours(r);
  };
  EXPECT_TRUE(colours("256"));
  EXPECT_TRUE(colours("16777216"));
  EXPECT_FALSE(colours("255"));
  EXPECT_FALSE(colours("4294967552")) << "no wrap to 256";
  EXPECT_FALSE(colours("16777217"));
  EXPECT_FALSE(colours("0256"));
  EXPECT_FALSE(colours("256x"));
  EXPECT_FALSE(colours(""));
  Reply refused = *parse("\x1bP0+r636F6C6F7273" + kSt);
  EXPECT_FALSE(console::says_256_colours(refused));
}

TEST(Answers, OnlyTheExactFormsAreAnswers) {
  for (const std::string& s : {
           "\x1b]4;0255;rgb:eeee/eeee/eeee" + kSt,  // not entry 255
           "\x1b]4;256;rgb:eeee/eeee/eeee" + kSt,
           "\x1b]4;99999999999999255;rgb:0/0/0" + kSt,
           "\x1b]4;+255;rgb:0/0/0" + kSt,
           std::string("\x1b[?99999999999u"),  // flags beyond any bound
           std::string("\x1b[?1:2u"),
           std::string("\x1b[?6:1c"),
           "\x1bP1+r636F6C6F7273" + kSt,          // found, but with no value
           "\x1bP0+r636F6C6F7273=323536" + kSt,   // refused, with a value
       }) {
    EXPECT_EQ(parse(s), std::nullopt) << testing::PrintToString(s);
  }
  EXPECT_EQ(parse("\x1b]4;255;rgb:eeee/eeee/eeee" + kSt)->number, 255);
  EXPECT_EQ(parse("\x1b]4;0;rgb:0/0/0\a")->number, 0);
  EXPECT_EQ(parse("\x1b[?31u")->value, 31);
}

// The watch on the way out: the attributes close the set, the kitty flags are
// noticed before them, whatever else comes around them.
TEST(Answers, TheWatchSeesTheLastAnswerAmongKeys) {
  const struct {
    std::string bytes;
    bool closed, kitty;
  } cases[] = {
      {"\x1b[?62;22c", true, false},
      {"ab\x1b[?1u\x1b[?62;22cxy", true, true},
      {"\x1b[?0u\x1bP1+r636F6C6F7273=323536\x1b\\\x1b]4;255;rgb:0/0/0\x1b\\\x1b[?6c", true, true},
      {"\x1b[?1;2", false, false},       // cut short
      {"\x1b[1;2c", false, false},       // no '?'
      {"\x1b[>41;379;0c", false, false},  // secondary attributes
      {"\x1b[?1;2u", false, false},
      {"\x1b\x1b[?6c", true, false},
      {"\x1b[A\x1b[?6c", true, false},
  };
  for (const auto& c : cases) {
    console::AnswerWatch watch;
    bool closed = false;
    for (const char b : c.bytes) closed = watch.feed(static_cast<unsigned char>(b));
    EXPECT_EQ(closed, c.closed) << testing::PrintToString(c.bytes);
    EXPECT_EQ(watch.closed(), c.closed) << testing::PrintToString(c.bytes);
    EXPECT_EQ(watch.kitty(), c.kitty) << testing::PrintToString(c.bytes);
  }
}

// A description whose key string is the start of every answer (att4418's keypad
// Enter and c100's scroll forward are "ESC ["): while an answer is awaited the
// answer wins, whole or cut anywhere; after it the key works again.
TEST(Answers, AnAwaitedAnswerGoesBeforeTheDescriptionsStrings) {
  for (const console::Key key : {console::Key::Enter, console::Key::Down}) {
    KeyContext context;
    context.strings.push_back({"\x1b[", key, 0});
    const int code = key == console::Key::Enter ? 13 : 80;
    const std::vector<int> as_key = key == console::Key::Enter ? std::vector<int>{13} : std::vector<int>{0, 80};
    const std::string answers = "\x1b[?1;2c";
    for (std::size_t cut = 0; cut <= answers.size(); ++cut) {
      for (const auto awaiting : {KeyContext::Awaiting::Attributes, KeyContext::Awaiting::AttributesAndColours}) {
        context.awaiting = awaiting;
        const std::vector<std::string> reads =
            cut == 0 ? std::vector<std::string>{answers + "z"}
                     : std::vector<std::string>{answers.substr(0, cut), answers.substr(cut) + "z"};
        // Each read but the last comes within the escape delay of the one before.
        std::vector<key_codes::Arrival> arrivals;
        for (std::size_t i = 0; i < reads.size(); ++i) arrivals.push_back({static_cast<int>(i) * 10, reads[i]});
        const key_codes::Played played = key_codes::play(arrivals, context);
        EXPECT_EQ(played.codes, std::vector<int>{'z'}) << cut;
        ASSERT_EQ(played.replies.size(), 1u) << cut;
        EXPECT_EQ(played.replies[0].kind, Reply::Kind::PrimaryAttributes);
      }
    }
    context.awaiting = KeyContext::Awaiting::Nothing;
    std::vector<int> expected = as_key;
    expected.push_back('z');
    EXPECT_EQ(key_codes::codes(std::vector<std::string>{"\x1b[z"}, context), expected) << "the key after the answers";
    // A lone "ESC [" while an answer is awaited is still the key, once the delay passes.
    context.awaiting = KeyContext::Awaiting::Attributes;
    EXPECT_EQ(key_codes::codes(std::vector<std::string>{"\x1b[", "z"}, context), expected);
    (void)code;
  }
}

TEST(Answers, ColourAnswersGoFirstOnlyWhereColoursWereAsked) {
  KeyContext context;
  context.strings.push_back({"\x1bP", console::Key::F1, 0});
  const std::string palette = "\x1bP1+r636F6C6F7273=323536" + kSt + "z";
  context.awaiting = KeyContext::Awaiting::AttributesAndColours;
  const key_codes::Played asked = key_codes::play({{0, palette}}, context);
  EXPECT_EQ(asked.codes, std::vector<int>{'z'});
  ASSERT_EQ(asked.replies.size(), 1u);
  EXPECT_EQ(asked.replies[0].kind, Reply::Kind::Capability);
  context.awaiting = KeyContext::Awaiting::Attributes;
  EXPECT_EQ(key_codes::play({{0, palette}}, context).codes.front(), 0) << "F1 of the description";
}

}  // namespace
