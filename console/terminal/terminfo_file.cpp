#include "console/terminal/terminfo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

// The built-in directories of the ncurses whose descriptions the program reads, from
// its configuration (ncursesw6-config) where the build finds it; these are Debian's.
#ifndef VEMOLARINTA_TERMINFO_DIRS
#define VEMOLARINTA_TERMINFO_DIRS "/etc/terminfo:/lib/terminfo:/usr/share/terminfo"
#endif
#ifndef VEMOLARINTA_TERMINFO
#define VEMOLARINTA_TERMINFO "/etc/terminfo"
#endif

namespace console::terminfo_file {

namespace {

constexpr int kLegacyMagic = 0432, kWideMagic = 01036;
// ncurses keeps no more of the names field, and goes on reading after what it kept.
constexpr int kLongestNames = 512;
// The largest description in the 32-bit format; the legacy format's counts stay
// below the smaller bound. ncurses reads one byte more of a file than the larger.
constexpr int kLargestFile = 32768, kLargestLegacy = 4096;
constexpr std::size_t kReadBound = kLargestFile + 1;

// Hands out the bytes front to back; at the end, fewer than asked for, as ncurses'
// reads of its buffer do.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  std::string_view take_some(std::size_t n) {
    const std::string_view piece = bytes_.substr(at_, std::min(n, bytes_.size() - at_));
    at_ += piece.size();
    return piece;
  }
  // All `n` bytes, or nothing.
  std::optional<std::string_view> take(long long n) {
    if (n < 0 || static_cast<unsigned long long>(n) > bytes_.size() - at_) return std::nullopt;
    return take_some(static_cast<std::size_t>(n));
  }
  void skip_to_even(long long count) {
    if (count % 2 != 0) take_some(1);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

int short_at(std::string_view s, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8);
}

int number_at(std::string_view s, std::size_t i, int size) {
  if (size == 2) return short_at(s, 2 * i);
  std::uint32_t value = 0;
  for (int j = 3; j >= 0; --j) value = value << 8 | static_cast<unsigned char>(s[4 * i + static_cast<std::size_t>(j)]);
  return static_cast<std::int32_t>(value);
}

// The strings `offsets` point at in `table` (from `base` on, where the table's
// names follow its values), each the offset of its first byte in `table` or
// kAbsent: cancelled, out of range, or without a NUL before the table's end.
std::vector<int> strings_at(std::string_view offsets, std::string_view table, std::size_t base = 0) {
  std::vector<int> out;
  for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
    const int offset = short_at(offsets, i);
    const std::size_t at = base + static_cast<std::size_t>(offset);
    if (offset < 0 || at >= table.size() || table.find('\0', at) == std::string_view::npos) {
      out.push_back(kAbsent);
    } else {
      out.push_back(static_cast<int>(at));
    }
  }
  return out;
}

// The extended part, from its header on; false where ncurses counts it damaged.
bool parse_extended(Cursor& in, std::string_view header, int number_size, int largest, Description& out) {
  const int booleans = short_at(header, 0), numbers = short_at(header, 2), strings = short_at(header, 4),
            usage = short_at(header, 6), table_size = short_at(header, 8);
  const int names = booleans + numbers + strings;
  if (names >= largest / 2 || usage >= largest || table_size >= largest || booleans < 0 || numbers < 0 ||
      strings < 0 || usage < 0 || table_size < 0)
    return false;
  const auto flags = in.take(booleans);
  if (!flags) return false;
  in.skip_to_even(booleans);
  const auto values = in.take(static_cast<long long>(numbers) * number_size);
  if (!values || strings + names >= largest / 2) return false;
  const auto offsets = in.take(2LL * (strings + names));
  const auto table = in.take(table_size);
  if (!offsets || !table) return false;
  const std::vector<int> set = strings_at(offsets->substr(0, 2 * static_cast<std::size_t>(strings)), *table);
  // The names follow the strings that are set, each stored once with its NUL.
  std::size_t base = 0;
  for (const int at : set)
    if (at >= 0) base += std::strlen(table->data() + at) + 1;
  const std::vector<int> name = strings_at(offsets->substr(2 * static_cast<std::size_t>(strings)), *table, base);
  // The strings stay where they are, the table after the standard one: many may
  // share one string, and each must cost no copy.
  const int moved = static_cast<int>(out.table.size());
  out.table.append(*table);
  const auto moved_at = [moved](int at) { return at < 0 ? kAbsent : moved + at; };
  const auto name_of = [&](int i) { return moved_at(name[static_cast<std::size_t>(i)]); };
  for (int i = 0; i < booleans; ++i)
    if (const int n = name_of(i); n >= 0) out.extended_booleans.push_back({n, (*flags)[static_cast<std::size_t>(i)] == 1});
  for (int i = 0; i < numbers; ++i)
    if (const int n = name_of(booleans + i); n >= 0)
      out.extended_numbers.push_back({n, number_at(*values, static_cast<std::size_t>(i), number_size)});
  for (int i = 0; i < strings; ++i)
    if (const int n = name_of(booleans + numbers + i); n >= 0)
      out.extended_strings.push_back({n, moved_at(set[static_cast<std::size_t>(i)])});
  return true;
}

}  // namespace

bool parse(std::string_view file, Description& out) {
  out = Description{};
  out.numbers.fill(kAbsent);
  out.strings.fill(kAbsent);
  Cursor in(file);
  const auto header = in.take(12);
  if (!header) return false;
  const int magic = short_at(*header, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return false;
  const int number_size = magic == kWideMagic ? 4 : 2;
  const int largest = magic == kWideMagic ? kLargestFile : kLargestLegacy;
  const int name_size = short_at(*header, 2), booleans = short_at(*header, 4), numbers = short_at(*header, 6),
            strings = short_at(*header, 8), table_size = short_at(*header, 10);
  if (name_size < 0 || booleans < 0 || numbers < 0 || strings < 0 || table_size < 0 || 2 * strings >= largest)
    return false;
  // A short names field is no damage to ncurses: what is missing counts as NUL.
  const std::string_view names = in.take_some(static_cast<std::size_t>(std::min(name_size, kLongestNames)));
  out.names = std::string(names.substr(0, names.find('\0')));
  const auto flags = in.take(booleans);
  if (!flags) return false;
  for (int i = 0; i < std::min(booleans, kBooleans); ++i) out.booleans[static_cast<std::size_t>(i)] = (*flags)[i] == 1;
  in.skip_to_even(static_cast<long long>(name_size) + booleans);
  const auto values = in.take(static_cast<long long>(numbers) * number_size);
  if (!values) return false;
  for (int i = 0; i < std::min(numbers, kNumbers); ++i)
    out.numbers[static_cast<std::size_t>(i)] = number_at(*values, static_cast<std::size_t>(i), number_size);
  if (strings > 0) {
    const auto offsets = in.take(2LL * strings);
    if (!offsets) return false;
    const auto table = in.take(table_size);
    if (!table) return false;
    const std::vector<int> set = strings_at(*offsets, *table);
    out.table = std::string(*table);
    for (int i = 0; i < std::min(strings, kStrings); ++i) out.strings[static_cast<std::size_t>(i)] = set[static_cast<std::size_t>(i)];
  }
  in.skip_to_even(table_size);
  // Without a whole extended header, or with one of no positive count, there is no
  // extended part.
  const auto extended = in.take(10);
  if (!extended) return true;
  bool any = false;
  for (std::size_t i = 0; i < 10; i += 2) any = any || short_at(*extended, i) > 0;
  if (!any) return true;
  return parse_extended(in, *extended, number_size, largest, out);
}

namespace {

bool variables_allowed() { return ::getuid() == ::geteuid() && ::getgid() == ::getegid(); }

// ncurses' inline descriptions ("hex:1a01..."), which name no directory.
bool is_inline(std::string_view entry) { return entry.starts_with("hex:") || entry.starts_with("b64:"); }

// An entry without its formatting, as ncurses trims it: tabs, newlines, and a
// backslash before a newline.
std::string trimmed(std::string_view entry) {
  std::string out;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    const char c = entry[i];
    if ((c == '\\' && i + 1 < entry.size() && entry[i + 1] == '\n') || c == '\n' || c == '\t') continue;
    out += c;
  }
  return out;
}

void add_entries(std::vector<std::string>& out, std::string_view list) {
  for (std::size_t from = 0;;) {
    std::size_t colon = list.find(':', from);
    // The colon of an inline description's prefix does not end an entry.
    if (colon == from + 3 && is_inline(list.substr(from))) colon = list.find(':', colon + 1);
    const std::string_view entry = list.substr(from, colon == std::string_view::npos ? colon : colon - from);
    out.push_back(entry.empty() ? std::string(VEMOLARINTA_TERMINFO) : trimmed(entry));
    if (colon == std::string_view::npos) return;
    from = colon + 1;
  }
}

// ncurses decodes an inline description to at most its largest file; null where it
// is not one.
std::optional<std::string> decoded(std::string_view entry) {
  std::string out;
  const std::string_view text = entry.substr(4);
  if (entry.starts_with("hex:")) {
    const auto nibble = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 2) {
      const int high = nibble(text[i]), low = i + 1 < text.size() ? nibble(text[i + 1]) : -1;
      if (high < 0 || low < 0 || out.size() >= static_cast<std::size_t>(kLargestFile)) return std::nullopt;
      out += static_cast<char>(high << 4 | low);
    }
  } else {
    const auto sextet = [](char c) {
      if (c >= 'A' && c <= 'Z') return c - 'A';
      if (c >= 'a' && c <= 'z') return c - 'a' + 26;
      if (c >= '0' && c <= '9') return c - '0' + 52;
      if (c == '-' || c == '+') return 62;
      if (c == '_' || c == '/') return 63;
      if (c == '=') return 64;
      return -1;
    };
    for (std::size_t i = 0; i < text.size(); i += 4) {
      int bits[4];
      int bytes = 3;
      for (std::size_t j = 0; j < 4; ++j) {
        bits[j] = i + j < text.size() ? sextet(text[i + j]) : -1;
        if (bits[j] < 0) return std::nullopt;
        if (bits[j] == 64) --bytes;
      }
      if (out.size() + static_cast<std::size_t>(bytes) >= static_cast<std::size_t>(kLargestFile)) return std::nullopt;
      out += static_cast<char>(bits[0] << 2 | bits[1] >> 4);
      if (bits[2] < 64) {
        out += static_cast<char>(bits[1] << 4 | bits[2] >> 2);
        if (bits[3] < 64) out += static_cast<char>(bits[2] << 6 | bits[3]);
      }
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

bool names_term(std::string_view names, std::string_view term) {
  for (std::size_t from = 0;;) {
    const std::size_t bar = names.find('|', from);
    if (names.substr(from, bar == std::string_view::npos ? bar : bar - from) == term) return true;
    if (bar == std::string_view::npos) return false;
    from = bar + 1;
  }
}

}  // namespace

std::vector<std::string> search_directories() {
  std::vector<std::string> listed;
  const auto add = [&listed](const char* value) {
    if (value != nullptr && *value != '\0') add_entries(listed, value);
  };
  if (variables_allowed()) {
    add(std::getenv("TERMINFO"));
    if (const char* home = std::getenv("HOME")) add((std::string(home) + "/.terminfo").c_str());
    add(std::getenv("TERMINFO_DIRS"));
  }
  add(VEMOLARINTA_TERMINFO_DIRS);
  add(VEMOLARINTA_TERMINFO);
  std::vector<std::string> out;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const std::string& dir : listed) {
    if (std::find(out.begin(), out.end(), dir) != out.end()) continue;
    struct stat st {};
    // ncurses takes a file that is not empty for a database too (of its hashed or
    // termcap kind); no description is ever found in it.
    const bool exists = is_inline(dir) || (::stat(dir.c_str(), &st) == 0 &&
                                           (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_size > 0)));
    if (!exists) continue;
    // The same directory by another name is searched once. An inline description
    // has no file, and ncurses counts every one after the first as the first again.
    if (std::find(seen.begin(), seen.end(), std::pair{st.st_dev, st.st_ino}) != seen.end()) continue;
    seen.emplace_back(st.st_dev, st.st_ino);
    out.push_back(dir);
  }
  return out;
}

namespace {

enum class Opened { Yes, Absent, Failed };

// The first bytes of a regular file, as many as ncurses reads. Opened without
// blocking: a FIFO or a device of the name is looked at, never read.
Opened read_file(const std::string& path, std::string& bytes, std::string& error) {
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    // What ncurses passes over too, to look in the next directory.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG ||
        errno == ENXIO || errno == ENODEV || errno == EPERM)
      return Opened::Absent;
    const int cause = errno;
    error = "cannot open the terminal description " + path + ": " + std::strerror(cause);
    errno = cause;
    return Opened::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Opened::Absent;
  }
  // Sized by the file, and on the heap: a buffer for the largest would take its
  // pages of the stack for good.
  bytes.resize(std::min(kReadBound, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int cause = errno;
      error = "cannot read the terminal description " + path + ": " + std::strerror(cause);
      ::close(fd);
      errno = cause;
      return Opened::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    // A file that grew while it was read: read on, to the bound.
    if (got == bytes.size() && bytes.size() < kReadBound) bytes.resize(std::min(kReadBound, 2 * bytes.size()));
  }
  ::close(fd);
  bytes.resize(got);
  return Opened::Yes;
}

}  // namespace

Status read(const std::string& term, Description& out, std::string& error) {
  // Names ncurses refuses to look up.
  if (term.empty() || term == "." || term == ".." || term.find_first_of("/:") != std::string::npos)
    return Status::Unknown;
  const std::vector<std::string> dirs = search_directories();
  if (dirs.empty()) return Status::NoDatabase;
  for (const std::string& dir : dirs) {
    if (is_inline(dir)) {
      if (const auto bytes = decoded(dir); bytes && parse(*bytes, out) && names_term(out.names, term))
        return Status::Found;
    }
    // ncurses builds no path longer than the system's longest.
    if (dir.size() + term.size() + 4 > PATH_MAX) continue;
    std::string bytes;
    switch (read_file(dir + "/" + term[0] + "/" + term, bytes, error)) {
      case Opened::Failed: return Status::Failed;
      case Opened::Absent: continue;
      case Opened::Yes:
        if (!bytes.empty() && parse(bytes, out)) return Status::Found;
        continue;
    }
  }
  out = Description{};
  return Status::Unknown;
}

}  // namespace console::terminfo_file
