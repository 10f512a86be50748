#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/console.h"
#include "rsa/rsa.h"
#include "shell/shell.h"
#include "process_usage.h"

#include "tests/sanitizers.h"
#ifdef VEMO_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {

// Bytes the heap holds for live blocks.
std::size_t live_heap_bytes() {
#ifdef VEMO_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

long resident_kb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using process_usage::open_descriptors;

struct Sample {
  std::size_t heap = 0;
  long resident = 0;
  int descriptors = 0;
};

// Runs dialog after dialog from the menu, each with 3 and 11 from standard input
// and the same keys, and records nothing, so that whatever grows is the program's.
// Memory is sampled at the menu before the dialogs numbered in `marks`.
// A program that never reaches the exit item would be fed keys forever: past the
// keys the run needs (five a dialog, three to leave) and a few more, it is stopped.
struct OutOfKeys {};

class EndlessBackend : public console::Backend {
 public:
  EndlessBackend(int dialogs, std::vector<int> marks)
      : dialogs_(dialogs), keys_left_(dialogs * 5 + 3 + 10), marks_(std::move(marks)) {}

  int read_key(const console::Screen&) override {
    if (keys_left_-- == 0) throw OutOfKeys{};
    // At the menu: Enter on the data item, or, when all are done, Left and Enter.
    if (step_ == 0) {
      for (std::size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i] == done_) samples[i] = sample();
      if (done_ == dialogs_) {
        if (menu_exit_ == 0) { ++menu_exit_; return 0; }
        if (menu_exit_ == 1) { ++menu_exit_; return 75; }
        return 13;
      }
    }
    // Enter, a key after the key line, one key to encrypt, Esc, a key at the backdrop.
    static constexpr int kDialog[] = {13, ' ', 'x', 27, 'x'};
    const int key = kDialog[step_];
    if (++step_ == 5) {
      step_ = 0;
      ++done_;
    }
    return key;
  }
  void pause(const console::Screen&, int) override {}
  void present(const console::Screen&) override {}
  bool stdin_is_console() override { return false; }
  bool stdout_is_console() override { return true; }
  std::size_t read_stdin(char* buffer, std::size_t n, int&) override {
    static constexpr char kNumbers[] = "3\n11\n";
    if (fed_ == dialogs_ || n < sizeof kNumbers - 1) return 0;
    ++fed_;
    std::memcpy(buffer, kNumbers, sizeof kNumbers - 1);
    return sizeof kNumbers - 1;
  }
  int write_stdout(std::string_view) override { return 0; }
  int open_device() override { return ::open("/dev/null", O_RDWR | O_CLOEXEC); }
  void close_device(int fd) override { ::close(fd); }
  [[noreturn]] void interrupt() override { std::abort(); }

  Sample samples[3];
  int done() const { return done_; }

 private:
  static Sample sample() { return {live_heap_bytes(), resident_kb(), open_descriptors()}; }

  int dialogs_, keys_left_, done_ = 0, step_ = 0, fed_ = 0, menu_exit_ = 0;
  std::vector<int> marks_;
};

TEST(ManyDialogs, MemoryAndDescriptorsStayFlat) {
  // A hundred dialogs to settle, then a thousand more measured. The first sample
  // only warms up the measuring itself (stdio keeps what its first use allocates).
  EndlessBackend b(1100, {50, 100, 1100});
  try {
    console::Session session(b);
    shell::run();
  } catch (const OutOfKeys&) {
    FAIL() << "the program did not end after " << b.done() << " dialogs and every key they take";
  }
  ASSERT_EQ(b.done(), 1100);
  const Sample& settled = b.samples[1];
  const Sample& last = b.samples[2];
  ASSERT_GT(settled.heap, 0u);
  ASSERT_GT(settled.descriptors, 0);
  EXPECT_EQ(last.descriptors, settled.descriptors);
  // Nothing kept per dialog: not even a byte for each of the thousand.
  EXPECT_LT(last.heap, settled.heap + 1000) << "live heap " << settled.heap << " -> " << last.heap;
#ifndef VEMO_ASAN
  // The sanitizer keeps freed blocks aside for a while, so resident memory only
  // counts without it.
  EXPECT_LT(last.resident, settled.resident + 256) << "resident kB " << settled.resident << " -> "
                                                   << last.resident;
#endif
}

}  // namespace
