// libvterm, an emulator written by others, as a second judge of what bytes show:
// it plays xterm's way of erasing with the background and of wrapping only when
// the next character comes, so it judges the terminals that do the same.
#pragma once

#include <string_view>

#include "tests/support/vt.h"

struct VTerm;
struct VTermScreen;

namespace vt {

class Libvterm {
 public:
  explicit Libvterm(int columns = console::kColumns, int rows = console::kRows);
  ~Libvterm();
  Libvterm(const Libvterm&) = delete;
  Libvterm& operator=(const Libvterm&) = delete;

  // Whether it plays a terminal of these quirks.
  static bool plays(const Terminal::Quirks& q) {
    return q.erase_uses_background && !q.wraps_at_once && !q.fixed_margins && !q.monochrome && q.hides_cursor;
  }

  void feed(std::string_view bytes);
  Shown shown() const;

 private:
  VTerm* vterm_;
  VTermScreen* screen_;
  int columns_, rows_;
  bool cursor_visible_ = true;
};

}  // namespace vt
