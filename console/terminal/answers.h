// The terminal's answers to what the program asks at the start, read apart from
// the keys: answers are not keystrokes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace console {

// How long after the questions the program still waits for their last answer on its
// way out, so that none of them reaches the shell. Answers come within a round trip,
// under 300 ms over a link across the world; a terminal that never answers costs
// this once, and only to a run that ends sooner.
inline constexpr int kAnswerWaitMs = 1000;

// An answer to a question the program sent. `number` and `value` are -1 where the
// terminal left them out.
struct Reply {
  enum class Kind : unsigned char {
    None,
    PrimaryAttributes,  // DA1, CSI ? ... c: every answer asked for before it has come
    KeyboardFlags,      // the kitty keyboard protocol's CSI ? flags u: value = flags
    Capability,         // XTGETTCAP, DCS 1 + r name=value ST: value = 1; DCS 0 + r name ST: value = 0
    PaletteColour,      // OSC 4 ; index ; colour ST (or BEL): number = index, text = the colour
  };
  Kind kind = Kind::None;
  int number = -1;
  int value = -1;
  std::string name;  // Capability: the name, decoded from hex (may be empty for an unknown one)
  std::string text;  // Capability: its value, decoded from hex; PaletteColour: the colour as said
  bool operator==(const Reply&) const = default;
};

// The answer in one whole sequence: "ESC [ ? ... final", "ESC P ... ESC \" or
// "ESC ] ... ST"; nothing for one that is not in its exact form.
std::optional<Reply> parse_reply(std::span<const unsigned char> sequence);

// A number as a terminal writes it: decimal digits only, without a sign or a
// leading zero; nothing when it is empty, malformed or above `max`.
std::optional<std::uint32_t> decimal(std::string_view digits, std::uint32_t max);

// Whether a capability answer says the terminal takes 256 colours or more.
bool says_256_colours(const Reply& reply);

// Watches the raw bytes from the terminal for the answers that matter once the
// program is on its way out: the primary device attributes, which close the
// questions, and the kitty keyboard protocol's flags before them. No allocation,
// so that a signal handler may feed it.
class AnswerWatch {
 public:
  // Returns true once the device attributes have come.
  bool feed(unsigned char byte);
  bool closed() const { return closed_; }
  bool kitty() const { return kitty_; }

 private:
  enum class State : unsigned char { Ground, Esc, Csi, Query } state_ = State::Ground;
  bool separated_ = false;  // a ';' among the parameters: no kitty answer
  bool closed_ = false, kitty_ = false;
};

}  // namespace console
