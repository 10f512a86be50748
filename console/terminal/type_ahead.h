// Keys read from the terminal but not yet taken by the program, oldest first.
#pragma once

#include <array>
#include <cstddef>

namespace console {

// Small, so that the buffer costs few pages of memory.
struct TypedKey {
  unsigned char code = 0;
  bool extended = false;  // getch gives 0, then `code` as the scan code
};

class TypeAhead {
 public:
  // The PC's keyboard buffer held 15 keys, which no typist outruns; a terminal
  // hands a paste over in reads of up to 4 KB. So the buffer holds one whole read
  // of one-byte keys: a paste the kernel's own tty buffer could hold is kept, and
  // only a flood past it is dropped, with a bell, as the PC beeped when full.
  static constexpr std::size_t kCapacity = 4096;

  bool empty() const { return size_ == 0; }
  bool full() const { return size_ == kCapacity; }

  // False, and nothing kept, when the buffer is full.
  bool push(TypedKey key) {
    if (full()) return false;
    keys_[(head_ + size_) % kCapacity] = key;
    ++size_;
    return true;
  }
  // The newest key gives way to `key`, and is returned: how a full buffer still
  // keeps the interrupt. Pre: !empty().
  TypedKey replace_newest(TypedKey key) {
    TypedKey& newest = keys_[(head_ + size_ - 1) % kCapacity];
    const TypedKey replaced = newest;
    newest = key;
    return replaced;
  }
  // Pre: !empty().
  TypedKey pop() {
    const TypedKey key = keys_[head_];
    head_ = (head_ + 1) % kCapacity;
    --size_;
    return key;
  }
  void clear() { head_ = size_ = 0; }

 private:
  std::array<TypedKey, kCapacity> keys_{};
  std::size_t head_ = 0, size_ = 0;
};

}  // namespace console
