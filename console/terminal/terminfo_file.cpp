#include "console/terminal/terminfo_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The built-in directories of the ncurses the program is built against, from its
// configuration (ncursesw6-config); these are Debian's.
#ifndef VEMOLARINTA_TERMINFO_DIRS
#define VEMOLARINTA_TERMINFO_DIRS "/etc/terminfo:/lib/terminfo:/usr/share/terminfo"
#endif
#ifndef VEMOLARINTA_TERMINFO
#define VEMOLARINTA_TERMINFO "/etc/terminfo"
#endif

namespace console::terminfo_file {

namespace {

constexpr int kLegacyMagic = 0432, kWideMagic = 01036;
// ncurses keeps no more of the names field, and reads the rest of a longer one wrongly.
constexpr int kLongestNames = 512;
// The largest file ncurses reads whole; the legacy format's counts stay below the smaller.
constexpr int kLargestFile = 32768, kLargestLegacy = 4096;
constexpr int kAbsent = -1, kCancelled = -2;

// Reads the file front to back; every piece taken must lie within it.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string_view> take(long long n) {
    if (n < 0 || n > static_cast<long long>(bytes_.size() - at_)) return std::nullopt;
    const std::string_view piece = bytes_.substr(at_, static_cast<std::size_t>(n));
    at_ += static_cast<std::size_t>(n);
    return piece;
  }
  bool skip_to_even(long long count) { return count % 2 == 0 || take(1).has_value(); }
  std::size_t left() const { return bytes_.size() - at_; }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

int short_at(std::string_view s, std::size_t i) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(s[i]) | static_cast<unsigned char>(s[i + 1]) << 8);
}

// The strings `offsets` point at in `table`, from `base` on; null when one points
// outside it or runs to its end without a NUL. Absent and cancelled ones are empty.
std::optional<std::vector<std::optional<std::string_view>>> strings_at(std::string_view offsets,
                                                                      std::string_view table,
                                                                      std::size_t base = 0) {
  std::vector<std::optional<std::string_view>> out;
  for (std::size_t i = 0; i + 1 < offsets.size(); i += 2) {
    const int offset = short_at(offsets, i);
    if (offset == kAbsent || offset == kCancelled) {
      out.emplace_back();
      continue;
    }
    if (offset < 0 || base + static_cast<std::size_t>(offset) >= table.size()) return std::nullopt;
    const std::string_view rest = table.substr(base + static_cast<std::size_t>(offset));
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    out.emplace_back(rest.substr(0, end));
  }
  return out;
}

// The extended part, which follows the standard one; false when it is damaged.
bool parse_extended(Cursor& in, std::string_view header, int number_size, int largest, Description& out) {
  int count[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    count[i] = short_at(header, 2 * static_cast<std::size_t>(i));
    if (count[i] < 0) return false;
    any = any || count[i] > 0;
  }
  if (!any) return in.left() == 0;  // a header of zeros is no extended part, as ncurses reads it
  const auto [booleans, numbers, strings, items, table_size] = count;
  const int names = booleans + numbers + strings;
  if (names >= largest / 2 || items >= largest || table_size >= largest || strings + names >= largest / 2)
    return false;
  const auto flags = in.take(booleans);
  if (!flags || !in.skip_to_even(booleans) || !in.take(static_cast<long long>(numbers) * number_size))
    return false;
  const auto offsets = in.take(2LL * (strings + names));
  const auto table = in.take(table_size);
  if (!offsets || !table || in.left() != 0) return false;
  const auto values = strings_at(offsets->substr(0, 2 * static_cast<std::size_t>(strings)), *table);
  if (!values) return false;
  // The names follow the strings that are set, each stored once with its NUL.
  std::size_t base = 0;
  int set = 0;
  for (const auto& v : *values) {
    if (!v) continue;
    base += v->size() + 1;
    ++set;
  }
  if (items != set + names) return false;
  const auto name = strings_at(offsets->substr(2 * static_cast<std::size_t>(strings)), *table, base);
  if (!name) return false;
  for (int i = 0; i < strings; ++i) {
    const auto& n = (*name)[static_cast<std::size_t>(booleans + numbers + i)];
    if (!n) return false;  // every capability has a name
    if ((*values)[static_cast<std::size_t>(i)]) out.strings.emplace_back(*n, *(*values)[static_cast<std::size_t>(i)]);
  }
  for (const auto& n : *name)
    if (!n) return false;
  for (int i = 0; i < booleans; ++i)
    if ((*flags)[static_cast<std::size_t>(i)] == 1) out.booleans.emplace_back(*(*name)[static_cast<std::size_t>(i)]);
  return true;
}

}  // namespace

std::optional<Description> parse(std::string_view file) {
  Cursor in(file);
  const auto header = in.take(12);
  if (!header) return std::nullopt;
  const int magic = short_at(*header, 0);
  if (magic != kLegacyMagic && magic != kWideMagic) return std::nullopt;
  const int number_size = magic == kWideMagic ? 4 : 2;
  const int largest = magic == kWideMagic ? kLargestFile : kLargestLegacy;
  const int name_size = short_at(*header, 2), booleans = short_at(*header, 4), numbers = short_at(*header, 6),
            strings = short_at(*header, 8), table_size = short_at(*header, 10);
  if (name_size < 0 || name_size > kLongestNames || booleans < 0 || booleans > kBooleans || numbers < 0 ||
      numbers > kNumbers || strings < 0 || strings > kStrings || table_size < 0 || 2 * strings >= largest)
    return std::nullopt;
  Description out;
  const auto names = in.take(name_size);
  if (!names) return std::nullopt;
  out.names = std::string(names->substr(0, names->find('\0')));
  if (!in.take(booleans) || !in.skip_to_even(name_size + booleans) ||
      !in.take(static_cast<long long>(numbers) * number_size))
    return std::nullopt;
  const auto offsets = in.take(2LL * strings);
  const auto table = in.take(table_size);
  if (!offsets || !table || !strings_at(*offsets, *table)) return std::nullopt;
  if (in.left() == 0) return out;
  if (!in.skip_to_even(table_size)) return std::nullopt;
  if (in.left() == 0) return out;
  const auto extended = in.take(10);
  if (!extended || !parse_extended(in, *extended, number_size, largest, out)) return std::nullopt;
  return out;
}

namespace {

bool variables_allowed() { return ::getuid() == ::geteuid() && ::getgid() == ::getegid(); }

// ncurses' inline descriptions ("hex:1a01..."), which name no directory.
bool is_inline(std::string_view entry) { return entry.starts_with("hex:") || entry.starts_with("b64:"); }

void add_entries(std::vector<std::string>& out, std::string_view list) {
  for (std::size_t from = 0;;) {
    std::size_t colon = list.find(':', from);
    // The colon of an inline description's prefix does not end an entry.
    if (colon == from + 3 && is_inline(list.substr(from))) colon = list.find(':', colon + 1);
    std::string entry(list.substr(from, colon == std::string_view::npos ? colon : colon - from));
    std::erase_if(entry, [](char c) { return c == '\n' || c == '\t'; });
    out.push_back(entry.empty() ? VEMOLARINTA_TERMINFO : entry);
    if (colon == std::string_view::npos) return;
    from = colon + 1;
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
    // An inline description stays in its place, to stop the search there.
    const bool exists = is_inline(dir) || (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    if (!exists) continue;
    if (!is_inline(dir)) {
      if (std::find(seen.begin(), seen.end(), std::pair{st.st_dev, st.st_ino}) != seen.end()) continue;
      seen.emplace_back(st.st_dev, st.st_ino);
    }
    out.push_back(dir);
  }
  return out;
}

namespace {

enum class Opened { Yes, Absent, Failed };

// The file's bytes; a file larger than ncurses reads counts as damaged (empty).
Opened read_file(const std::string& path, std::string& bytes, std::string& error) {
  int fd;
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    // What ncurses passes over too, to look in the next directory.
    if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ELOOP || errno == ENAMETOOLONG)
      return Opened::Absent;
    error = "cannot open the terminal description " + path + ": " + std::strerror(errno);
    return Opened::Failed;
  }
  // Sized by the file, and on the heap: a buffer for the largest would take its
  // pages of the stack for good.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLargestFile) {
    ::close(fd);
    return S_ISREG(st.st_mode) ? Opened::Yes : Opened::Absent;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read the terminal description " + path + ": " + std::strerror(errno);
      ::close(fd);
      return Opened::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return Opened::Yes;
}

}  // namespace

bool read(const std::string& term, std::optional<Description>& description, std::string& error) {
  description.reset();
  // Names ncurses refuses to look up.
  if (term.empty() || term == "." || term == ".." || term.find_first_of("/:") != std::string::npos) return true;
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& dir : search_directories()) {
    if (is_inline(dir)) return true;  // ncurses may have taken the description from it
    for (const std::string& leaf : {std::string(1, term[0]), std::string(hex)}) {
      std::string bytes;
      switch (read_file(dir + "/" + leaf + "/" + term, bytes, error)) {
        case Opened::Failed: return false;
        case Opened::Absent: continue;
        case Opened::Yes: description = parse(bytes); return true;
      }
    }
  }
  return true;
}

}  // namespace console::terminfo_file
