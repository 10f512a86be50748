#include "console/streams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct BlockCase {
  std::vector<std::size_t> writes;  // sizes of the writes, in order
  std::vector<std::size_t> full;    // what reaches the sink as they are written
  std::vector<std::size_t> rest;    // and what the flush adds
};

TEST(BlockBuffer, WritesFullBlocksOf512AndTheRestWhenFlushed) {
  const BlockCase cases[] = {
      {{100, 500}, {512}, {88}},
      {{511, 1}, {512}, {}},
      {{511}, {}, {511}},
      {{1300}, {512, 512}, {276}},  // one write over two blocks
      {{512, 512}, {512, 512}, {}},
      {{0}, {}, {}},  // nothing written, nothing to flush
  };
  for (const BlockCase& c : cases) {
    std::vector<std::size_t> calls;
    std::string sunk, written;
    console::BlockBuffer buffer([&](std::string_view bytes) {
      calls.push_back(bytes.size());
      sunk += bytes;
    });
    for (std::size_t n : c.writes) {
      std::string bytes;
      for (std::size_t i = 0; i < n; ++i) bytes += static_cast<char>('a' + (written.size() + i) % 26);
      buffer.write(bytes);
      written += bytes;
    }
    SCOPED_TRACE(testing::PrintToString(c.writes));
    EXPECT_EQ(calls, c.full);
    buffer.flush();
    buffer.flush();  // a second flush has nothing to write
    std::vector<std::size_t> all = c.full;
    all.insert(all.end(), c.rest.begin(), c.rest.end());
    EXPECT_EQ(calls, all);
    EXPECT_EQ(sunk, written);
  }
}

}  // namespace
