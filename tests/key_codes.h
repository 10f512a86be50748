// What getch gives for terminal bytes, decoded as the terminal backend decodes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"

namespace key_codes {

inline console::DecodedKey decode(const std::string& s, bool at_end = false,
                                  const console::KeyContext& context = {}) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return console::decode_key({p, s.size()}, at_end, context);
}

// The codes for bytes that come in `reads`: between two reads, and after the last,
// the escape delay passes.
inline std::vector<int> codes(const std::vector<std::string>& reads, const console::KeyContext& context = {}) {
  std::vector<int> out;
  std::string pending;
  for (const std::string& read : reads) {
    pending += read;
    bool at_end = false;
    while (!pending.empty()) {
      const console::DecodedKey k = decode(pending, at_end, context);
      if (k.status == console::Decode::NeedMore) {
        EXPECT_FALSE(at_end);
        if (at_end) return out;
        at_end = true;  // nothing more comes within the delay
        continue;
      }
      EXPECT_GT(k.length, 0u) << "no progress";
      if (k.length == 0) return out;
      pending.erase(0, k.length);
      at_end = false;
      if (k.status != console::Decode::Key) continue;
      if (k.extended) out.push_back(0);
      out.push_back(k.code);
    }
  }
  return out;
}

inline std::vector<int> codes(const std::string& s, const console::KeyContext& context = {}) {
  return codes(std::vector<std::string>{s}, context);
}

}  // namespace key_codes
