// The fixed tour: the keys played, each as the terminal sends it and as the
// program's getch delivers it, with how long its answer may pause.
#pragma once

#include <string>
#include <vector>

namespace bench {

enum class KeyKind { None, Byte, Right, Left };

struct Step {
  std::string name;
  KeyKind kind = KeyKind::None;
  unsigned char byte = 0;  // for KeyKind::Byte
  // The answer is complete once the output has been quiet this long.
  int quiet_ms = 40;
  bool animation = false;  // the dialog's opening: its processor time is measured
  bool exits = false;      // the program ends on this key
  bool timed = false;      // counted in the processor time per key
};

// Key codes as getch gives them (an arrow is 0 then its scan code).
std::vector<int> getch_codes(const Step& step);
// The bytes a terminal sends for the key; arrows depend on the cursor-key mode.
std::string terminal_bytes(const Step& step, bool application_cursor_keys);

// The whole tour: menu, about box, missing-data notice, a data dialog, run page, exit.
std::vector<Step> full_tour();
// The first screen, Right three times and Enter on the exit item: what the
// minimal reference program can play too.
std::vector<Step> menu_tour();
// The first screen, then `keys` keys pressed one at a time: Right until the exit
// item is chosen after `keys - 1` of them, and Enter on it. The Rights are timed.
std::vector<Step> menu_walk(int keys);
// A data dialog with the primes p and q, then `keys` keys to encrypt (timed), Esc
// and the way to the exit item.
std::vector<Step> cipher_tour(int p, int q, int keys);

// What a terminal says it is when asked for its primary device attributes: a
// VT220-class terminal with ANSI colour, as xterm answers.
inline constexpr const char* kDeviceAttributes = "\x1b[?62;22c";
// Counts the questions for the primary device attributes (CSI c, CSI 0 c) in
// `output` from `from` on, each answered once though it came in pieces: `from`
// is moved past what is settled, and a question cut short stays to be read again.
int device_attribute_questions(const std::string& output, std::size_t& from);

}  // namespace bench
