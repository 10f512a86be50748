#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/streams.h"
#include "rsa/number_reader.h"

namespace {

using rsa::Read;

// A file read in chunks of at most `chunk` bytes, as a pipe may hand them over.
console::InputStream stream_of(const std::string& text, std::size_t chunk = 1 << 20) {
  auto pos = std::make_shared<std::size_t>(0);
  return console::InputStream::from_chunks([text, pos, chunk](char* buf, std::size_t n) {
    const std::size_t count = std::min({n, chunk, text.size() - *pos});
    text.copy(buf, count, *pos);
    *pos += count;
    return count;
  });
}

std::string rest_of(console::InputStream& in) {
  std::string rest;
  for (std::string_view bytes = in.buffered(); !bytes.empty(); bytes = in.buffered()) {
    rest += bytes;
    in.skip(bytes.size());
  }
  return rest;
}

struct Expected {
  Read status;
  rsa::Number value;
};

struct Case {
  std::string input;
  std::vector<Expected> reads;
  std::string rest;  // what is left in the stream after the reads
};

constexpr Read N = Read::Number, X = Read::NotANumber, E = Read::End;

TEST(ReadNumber, Table) {
  const Case cases[] = {
      {"7 11\n", {{N, 7}, {N, 11}}, "\n"},
      {"017\n", {{N, 15}}, "\n"},
      {"0x1F\n", {{N, 31}}, "\n"},
      {"0X1f", {{N, 31}}, ""},
      {"-0x10 ", {{N, -16}}, " "},
      {"+5\n", {{N, 5}}, "\n"},
      {"08\n", {{N, 0}}, "8\n"},
      {"08\n", {{N, 0}, {N, 8}}, "\n"},
      {"019", {{N, 1}}, "9"},
      {"0\n", {{N, 0}}, "\n"},
      {"00", {{N, 0}}, ""},
      {"70000\n", {{N, 4464}}, "\n"},  // 70000 - 65536
      {"32767", {{N, 32767}}, ""},
      {"32768", {{N, -32768}}, ""},
      {"65535", {{N, -1}}, ""},
      {"65537", {{N, 1}}, ""},
      {"99999999999", {{N, -6145}}, ""},  // 99999999999 mod 65536 = 59391
      {"0777777", {{N, -1}}, ""},         // 262143
      {"-7\n", {{N, -7}}, "\n"},
      {"-32769", {{N, 32767}}, ""},
      {"\n\n  \t\r\v\f 13\n", {{N, 13}}, "\n"},
      {"12abc\n", {{N, 12}}, "abc\n"},
      // Not a number: the rest of its line goes, the next line is read afresh.
      {"abc\n5\n", {{X, 0}, {N, 5}}, "\n"},
      {"12abc\n5\n", {{N, 12}, {X, 0}, {N, 5}}, "\n"},
      {"-\n9\n", {{X, 0}, {N, 9}}, "\n"},
      {"+ 5\n6", {{X, 0}, {N, 6}}, ""},
      {"--5\n", {{X, 0}, {E, 0}}, ""},
      {"x7\n", {{X, 0}}, ""},
      {"-", {{X, 0}, {E, 0}}, ""},
      // "0x" with no hex digit behind it is 0 and takes the x.
      {"0x\n", {{N, 0}}, "\n"},
      {"0xg", {{N, 0}}, "g"},
      {"", {{E, 0}, {E, 0}}, ""},
      {"  \n\n\t", {{E, 0}}, ""},
      {"4", {{N, 4}, {E, 0}}, ""},
  };
  // Numbers and dropped lines across the edges of small chunks read the same.
  for (std::size_t chunk : {std::size_t{1} << 20, std::size_t{1}, std::size_t{3}}) {
    for (const Case& c : cases) {
      console::InputStream in = stream_of(c.input, chunk);
      for (std::size_t i = 0; i < c.reads.size(); ++i) {
        const rsa::ReadResult r = rsa::read_number(in);
        EXPECT_EQ(r.status, c.reads[i].status) << '"' << c.input << "\" read " << i << " chunk " << chunk;
        EXPECT_EQ(r.value, c.reads[i].value) << '"' << c.input << "\" read " << i << " chunk " << chunk;
      }
      EXPECT_EQ(rest_of(in), c.rest) << '"' << c.input << "\" chunk " << chunk;
    }
  }
}

TEST(ReadNumber, ConsoleEndIsNotKept) {
  // Typed lines: a blank line, then the end-of-input key, then a number.
  std::vector<std::optional<std::string>> lines = {"\n", std::nullopt, "  5 6\n"};
  std::size_t next = 0;
  console::InputStream in = console::InputStream::from_lines([&]() -> std::optional<std::string> {
    if (next >= lines.size()) ADD_FAILURE() << "read past the script";
    return next < lines.size() ? lines[next++] : std::nullopt;
  });
  EXPECT_EQ(rsa::read_number(in).status, Read::End);
  const rsa::ReadResult r = rsa::read_number(in);
  EXPECT_EQ(r.status, Read::Number);
  EXPECT_EQ(r.value, 5);
  // The 6 is still there: no new line is asked for.
  EXPECT_EQ(rsa::read_number(in).value, 6);
  EXPECT_EQ(next, lines.size());
}

TEST(NumberScanner, RefusesEverythingOnceStopped) {
  rsa::NumberScanner s;
  for (char c : std::string(" -12")) EXPECT_TRUE(s.offer(c)) << c;
  EXPECT_FALSE(s.offer(','));
  EXPECT_FALSE(s.offer('3'));
  EXPECT_EQ(s.result().status, Read::Number);
  EXPECT_EQ(s.result().value, -12);
}

}  // namespace
