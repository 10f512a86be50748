/*
 * Hands input on from a buffer and gathers output into blocks for a sink. A reader looks at the
 * bytes with buffered and takes them with skip. Only when the buffer is used up does fill ask the
 * line or chunk source for more.
 */
#include "console/streams.h"

#include <algorithm>

namespace console {

InputStream InputStream::from_lines(LineSource source) {
  InputStream s;
  s.lines_ = std::move(source);
  return s;
}

InputStream InputStream::from_chunks(ChunkSource source) {
  InputStream s;
  s.chunks_ = std::move(source);
  return s;
}

bool InputStream::fill() {
  if (pos_ < buffer_.size()) return true;
  buffer_.clear();
  pos_ = 0;
  if (lines_) {
    auto line = lines_();
    if (!line) return false;
    buffer_ = std::move(*line);
    // An empty line counts as the end for this call only: ended_ stays unset, so the next call
    // asks again.
    return !buffer_.empty();
  }
  if (ended_ || !chunks_) return false;
  // Large enough that a long input costs few reads and few screen updates.
  constexpr std::size_t kChunk = 65536;
  buffer_.resize(kChunk);
  const std::size_t n = chunks_(buffer_.data(), kChunk);
  buffer_.resize(n);
  if (n == 0) ended_ = true;
  return n > 0;
}

void InputStream::drop_line() {
  for (std::string_view bytes = buffered(); !bytes.empty(); bytes = buffered()) {
    const std::size_t end = bytes.find('\n');
    if (end != std::string_view::npos) {
      skip(end + 1);
      return;
    }
    skip(bytes.size());
  }
}

std::string_view InputStream::buffered() {
  if (!fill()) return {};
  return std::string_view(buffer_).substr(pos_);
}

void InputStream::skip(std::size_t n) { pos_ = std::min(pos_ + n, buffer_.size()); }

void BlockBuffer::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // With 500 bytes held and 30 coming, 12 fill the block, it is flushed, and 18 start the next.
    const std::size_t n = std::min(bytes.size(), kSize - block_.size());
    block_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    if (block_.size() == kSize) flush();
  }
}

void BlockBuffer::flush() {
  if (block_.empty()) return;
  sink_(block_);
  block_.clear();
}

}  // namespace console
