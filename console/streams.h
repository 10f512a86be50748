// The standard streams as the program sees them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace console {

// Standard input: read a line at a time from the console, or in chunks from a
// file or pipe. What one read leaves stays for the next.
class InputStream {
 public:
  // A typed line ending in '\n', or nothing at the end of input. The end is not
  // kept: on a console the next read waits for a new line.
  using LineSource = std::function<std::optional<std::string>()>;
  // Up to n bytes, 0 at the end, which is kept for good.
  using ChunkSource = std::function<std::size_t(char*, std::size_t)>;

  static InputStream from_lines(LineSource source);
  static InputStream from_chunks(ChunkSource source);

  void drop_line();  // the rest of the current line, its line feed included
  // The bytes read in and not yet taken, reading more when there are none; empty
  // at the end. A reader can scan them in place and then skip what it took.
  std::string_view buffered();
  void skip(std::size_t n);  // n at most buffered().size()

 private:
  bool fill();

  LineSource lines_;
  ChunkSource chunks_;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};

// Standard output when it is not the console: block-buffered, written when the
// block is full and when flushed at the end.
class BlockBuffer {
 public:
  static constexpr std::size_t kSize = 512;
  using Sink = std::function<void(std::string_view)>;
  explicit BlockBuffer(Sink sink) : sink_(std::move(sink)) {}
  void write(std::string_view bytes);
  void flush();

 private:
  Sink sink_;
  std::string block_;
};

}  // namespace console
