// The screen operations the fuzz targets share, read from their input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/screen.h"

namespace fuzz {

// The input a byte at a time; past its end, zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  int byte() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_, at_ = 0;
};

// How a target reads positions and colours: a byte within a range a little wider
// than the screen, or a signed byte, as far off the screen as on it.
enum class Args { Near, Signed };

// The shared operations, numbered as the input picks them.
enum ScreenOp { kWindow, kClear, kGoto, kTextColour, kTextBackground, kWrite, kScreenOps };

// Does `op` with its arguments from `in`; a write puts fewer than `longest_write` bytes.
inline void screen_op(console::Screen& s, int op, Input& in, Args args, int longest_write) {
  const auto arg = [&](int range) {
    return args == Args::Signed ? static_cast<std::int8_t>(in.byte()) : in.byte() % range;
  };
  switch (op) {
    case kWindow: {
      const int l = arg(82), t = arg(27), r = arg(82), b = arg(27);
      s.window(l, t, r, b);
      break;
    }
    case kClear:
      s.clrscr();
      break;
    case kGoto: {
      const int x = arg(83), y = arg(28);
      s.gotoxy(x, y);
      break;
    }
    case kTextColour:
      s.textcolor(arg(256));
      break;
    case kTextBackground:
      s.textbackground(arg(256));
      break;
    case kWrite: {  // a run of bytes written as cputs writes them
      const int n = in.byte() % longest_write;
      for (int j = 0; j < n && in.more(); ++j) s.put(static_cast<unsigned char>(in.byte()));
      break;
    }
    default:
      break;
  }
}

}  // namespace fuzz
