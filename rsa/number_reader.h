// The digits of one number, fed a character at a time, apart from any stream:
// read_number drives it over standard input, and a test can drive it over a string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rsa/arithmetic.h"

namespace rsa {

class NumberScanner {
 public:
  static constexpr int kEnd = -1;  // the end of input

  // Offers the next character, or kEnd. True: the character belongs to the number
  // and was taken. False: it stops the number and stays for whoever reads next;
  // result() then holds what was read, and every later offer is refused.
  bool offer(int c);
  // Offers bytes in turn while they are taken; returns how many were.
  std::size_t offer_run(std::string_view bytes);
  ReadResult result() const { return result_; }

 private:
  enum class State { Blank, Sign, Zero, HexPrefix, Digits, Done };
  bool stop(Read status);

  State state_ = State::Blank;
  bool negative_ = false;
  std::uint32_t base_ = 10;
  std::uint32_t value_ = 0;  // the digits gathered in 32 bits, wrapping past them
  ReadResult result_;
};

}  // namespace rsa
