// What getch gives for terminal bytes, decoded as the terminal backend decodes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal/keys.h"

namespace key_codes {

inline console::DecodedKey decode(const std::string& s, bool at_end = false,
                                  const console::KeyContext& context = {}, console::KeyState state = {}) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  return console::decode_key({p, s.size()}, at_end, context, state);
}

// Bytes that reach the program `at_ms` after the first.
struct Arrival {
  int at_ms;
  std::string bytes;
};

struct Played {
  std::vector<int> codes;  // as getch gives them
  std::vector<console::Reply> replies;
};

// Decodes bytes as they arrive: where the decoder needs more it waits as long as it
// asks, then decodes at the end of what it has; the state goes from call to call.
inline Played play(const std::vector<Arrival>& arrivals, const console::KeyContext& context = {}) {
  Played out;
  std::string pending;
  console::KeyState state;
  std::size_t next = 0;
  long long now = 0;
  bool at_end = false;
  for (int calls = 0; calls < 100000; ++calls) {
    const console::DecodedKey k = decode(pending, at_end, context, state);
    if (k.status == console::Decode::NeedMore) {
      EXPECT_FALSE(at_end) << "NeedMore at the end";
      if (at_end) return out;
      if (next < arrivals.size() && (k.wait_ms < 0 || arrivals[next].at_ms <= now + k.wait_ms)) {
        now = std::max<long long>(now, arrivals[next].at_ms);
        pending += arrivals[next++].bytes;
      } else if (k.wait_ms < 0) {
        return out;  // all has come, and nothing is waiting
      } else {
        now += k.wait_ms;
        at_end = true;
      }
      continue;
    }
    EXPECT_LE(k.length, pending.size());
    if (k.length == 0 && k.state == state) {
      EXPECT_TRUE(pending.empty() && at_end) << "no progress";
      if (!pending.empty() || !at_end) return out;
    }
    pending.erase(0, k.length);
    state = k.state;
    at_end = false;
    if (k.status == console::Decode::Reply) out.replies.push_back(k.reply);
    if (k.status != console::Decode::Key) continue;
    if (k.extended) out.codes.push_back(0);
    out.codes.push_back(k.code);
  }
  ADD_FAILURE() << "decoding never ends";
  return out;
}

// The codes for bytes that come in `reads`: between two reads, and after the last,
// every wait the decoder asks for passes.
inline std::vector<int> codes(const std::vector<std::string>& reads, const console::KeyContext& context = {}) {
  std::vector<Arrival> arrivals;
  for (std::size_t i = 0; i < reads.size(); ++i) arrivals.push_back({static_cast<int>(i) * 100000, reads[i]});
  return play(arrivals, context).codes;
}

inline std::vector<int> codes(const std::string& s, const console::KeyContext& context = {}) {
  return codes(std::vector<std::string>{s}, context);
}

}  // namespace key_codes
