#include "rsa/number_reader.h"

#include <string_view>
#include <type_traits>

#include "console/streams.h"

namespace rsa {

namespace {

// White space before a number, as the C library counts it in the C locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The value of c as a digit of base, or -1.
int digit(int c, std::uint32_t base) {
  int v = -1;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  return v >= 0 && static_cast<std::uint32_t>(v) < base ? v : -1;
}

}  // namespace

bool NumberScanner::stop(Read status) {
  const std::uint32_t signed_value = negative_ ? 0u - value_ : value_;
  result_.status = status;
  // The number keeps the low 16 bits, read as signed, with no range check.
  using Bits = std::make_unsigned_t<Number>;
  result_.value = status == Read::Number ? static_cast<Number>(static_cast<Bits>(signed_value)) : 0;
  state_ = State::Done;
  return false;
}

bool NumberScanner::offer(int c) {
  switch (state_) {
    case State::Blank:
      if (c == kEnd) return stop(Read::End);
      if (is_space(c)) return true;
      if (c == '+' || c == '-') {
        negative_ = c == '-';
        state_ = State::Sign;
        return true;
      }
      [[fallthrough]];
    case State::Sign:
      if (c == '0') {
        state_ = State::Zero;
        return true;
      }
      if (digit(c, 10) < 0) return stop(Read::NotANumber);
      value_ = static_cast<std::uint32_t>(digit(c, 10));
      state_ = State::Digits;
      return true;
    case State::Zero:
      if (c == 'x' || c == 'X') {
        base_ = 16;
        state_ = State::HexPrefix;
        return true;
      }
      if (digit(c, 8) < 0) return stop(Read::Number);  // a lone 0
      base_ = 8;
      value_ = static_cast<std::uint32_t>(digit(c, 8));
      state_ = State::Digits;
      return true;
    case State::HexPrefix:
      // "0x" with no hex digit behind it is 0; the x is gone already.
      if (digit(c, 16) < 0) return stop(Read::Number);
      value_ = static_cast<std::uint32_t>(digit(c, 16));
      state_ = State::Digits;
      return true;
    case State::Digits:
      if (digit(c, base_) < 0) return stop(Read::Number);
      value_ = value_ * base_ + static_cast<std::uint32_t>(digit(c, base_));
      return true;
    case State::Done:
      return false;
  }
  return false;
}

std::size_t NumberScanner::offer_run(std::string_view bytes) {
  // Long runs of blanks and decimal digits go in a tight loop, the rest one by one;
  // plain pointers keep it quick in unoptimised builds too.
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
  while (p != end) {
    const auto c = static_cast<unsigned char>(*p);
    if (state_ == State::Blank && is_space(c)) {
      ++p;
    } else if (state_ == State::Digits && base_ == 10 && c >= '0' && c <= '9') {
      value_ = value_ * 10 + (c - '0');
      ++p;
    } else if (offer(c)) {
      ++p;
    } else {
      break;
    }
  }
  return static_cast<std::size_t>(p - begin);
}

ReadResult read_number(console::InputStream& in) {
  NumberScanner scanner;
  // A byte at a time through the stream would be slow on a long input.
  for (std::string_view bytes = in.buffered();; bytes = in.buffered()) {
    if (bytes.empty()) {
      scanner.offer(NumberScanner::kEnd);
      break;
    }
    const std::size_t taken = scanner.offer_run(bytes);
    in.skip(taken);
    if (taken < bytes.size()) break;
  }
  const ReadResult result = scanner.result();
  // Text that is no number would jam the reads for good; drop its line instead.
  if (result.status == Read::NotANumber) in.drop_line();
  return result;
}

}  // namespace rsa
