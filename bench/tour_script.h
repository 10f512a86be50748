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

}  // namespace bench
