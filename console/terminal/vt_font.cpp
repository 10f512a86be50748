#include "console/terminal/vt_font.h"

#include <dlfcn.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "console/terminal/signals.h"
#include "console/utf8.h"

namespace console::vt_font {

// ---- Fonts and maps, as values ----

namespace {

std::uint32_t le32(std::string_view b, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Pre: `font`'s sizes are set and `bytes` holds its glyphs from `at` on.
bool take_glyphs(Font& font, std::string_view bytes, std::size_t at, std::size_t glyph_size) {
  const std::size_t size = glyph_size * static_cast<std::size_t>(font.count);
  if (bytes.size() < at || bytes.size() - at < size) return false;
  font.glyphs.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
  return true;
}

// PSF1: 16-bit characters, 0xFFFF ends a glyph's list, 0xFFFE starts its sequences.
bool read_psf1_table(Font& font, std::string_view t) {
  int glyph = 0;
  bool in_sequence = false;
  for (std::size_t i = 0; i + 1 < t.size() && glyph < font.count; i += 2) {
    const std::uint16_t v = le16(t, i);
    if (v == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (v == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.map.push_back({v, static_cast<std::uint16_t>(glyph)});
    }
  }
  return glyph == font.count;
}

// PSF2: UTF-8, 0xFF ends a glyph's list, 0xFE starts its sequences.
bool read_psf2_table(Font& font, std::string_view t) {
  int glyph = 0;
  bool in_sequence = false;
  for (std::size_t i = 0; i < t.size() && glyph < font.count;) {
    const auto b = static_cast<unsigned char>(t[i]);
    if (b == 0xFF || b == 0xFE) {
      glyph += b == 0xFF;
      in_sequence = b == 0xFE;
      ++i;
      continue;
    }
    const Utf8Char c = utf8_char(t.substr(i));
    if (c.status != Utf8Char::Status::Char) return false;
    if (!in_sequence) font.map.push_back({c.ch, static_cast<std::uint16_t>(glyph)});
    i += c.length;
  }
  return glyph == font.count;
}

std::optional<Font> parse_psf1(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const auto mode = static_cast<unsigned char>(bytes[2]);
  Font font;
  font.width = 8;
  font.height = static_cast<unsigned char>(bytes[3]);
  font.count = (mode & 0x01) ? 512 : 256;
  if (font.height == 0 || !take_glyphs(font, bytes, 4, static_cast<std::size_t>(font.height))) return std::nullopt;
  if ((mode & 0x06) && !read_psf1_table(font, bytes.substr(4 + font.glyphs.size()))) return std::nullopt;
  return font;
}

std::optional<Font> parse_psf2(std::string_view bytes) {
  if (bytes.size() < 32) return std::nullopt;
  const std::uint32_t header = le32(bytes, 8), flags = le32(bytes, 12), count = le32(bytes, 16),
                      glyph_size = le32(bytes, 20), height = le32(bytes, 24), width = le32(bytes, 28);
  // The kernel takes at most 512 glyphs of at most 32 by 32.
  if (count == 0 || count > 512 || width == 0 || width > 32 || height == 0 || height > 32 ||
      glyph_size != (width + 7) / 8 * height || header < 32)
    return std::nullopt;
  Font font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.count = static_cast<int>(count);
  if (!take_glyphs(font, bytes, header, glyph_size)) return std::nullopt;
  if ((flags & 0x01) && !read_psf2_table(font, bytes.substr(header + font.glyphs.size()))) return std::nullopt;
  return font;
}

// The kernel keeps one glyph a character, the last one given.
int glyph_of(const UnicodeMap& map, char32_t c) {
  int glyph = -1;
  for (const MapEntry& e : map)
    if (e.character == c) glyph = e.glyph;
  return glyph;
}

constexpr const char* kFontFolders[] = {"/usr/share/consolefonts", "/usr/share/kbd/consolefonts"};
// console-setup's fonts of 256 glyphs with the Russian letters, the VGA one first:
// it is the PC's own shape.
constexpr const char* kFontFamilies[] = {"CyrSlav-VGA", "CyrSlav-Fixed", "CyrSlav-TerminusBoldVGA",
                                         "CyrSlav-Terminus"};

}  // namespace

std::optional<Font> parse_psf(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\x36' && bytes[1] == '\x04') return parse_psf1(bytes);
  if (bytes.size() >= 4 && bytes.substr(0, 4) == "\x72\xb5\x4a\x86") return parse_psf2(bytes);
  return std::nullopt;
}

namespace {

// zlib is loaded only when a font is read: nothing else needs it, and loading a
// library at every start costs more than the rest of the start-up's own work.
struct Zlib {
  decltype(&::gzopen) open = nullptr;
  decltype(&::gzread) read = nullptr;
  decltype(&::gzclose) close = nullptr;
};

const Zlib* zlib() {
  static const Zlib* const loaded = []() -> const Zlib* {
    void* library = ::dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Zlib z;
    z.open = reinterpret_cast<decltype(&::gzopen)>(::dlsym(library, "gzopen"));
    z.read = reinterpret_cast<decltype(&::gzread)>(::dlsym(library, "gzread"));
    z.close = reinterpret_cast<decltype(&::gzclose)>(::dlsym(library, "gzclose"));
    if (z.open && z.read && z.close) return &z;
    ::dlclose(library);
    return nullptr;
  }();
  return loaded;
}

}  // namespace

std::optional<Font> read_font_file(const std::string& path) {
  const Zlib* z = zlib();
  if (!z) return std::nullopt;
  // gzread reads a file that is not compressed as it is.
  gzFile file = z->open(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  int got;
  // No console font comes near this; a bigger file is no font.
  constexpr std::size_t kMostBytes = 1 << 20;
  while ((got = z->read(file, chunk, sizeof chunk)) > 0 && bytes.size() <= kMostBytes)
    bytes.append(chunk, static_cast<std::size_t>(got));
  const bool failed = got < 0 || bytes.size() > kMostBytes;
  z->close(file);
  if (failed) return std::nullopt;
  return parse_psf(bytes);
}

std::u32string_view screen_characters() {
  static const std::u32string characters = [] {
    std::u32string c;
    for (char32_t letter = U'А'; letter <= U'я'; ++letter) c += letter;
    c += U"Ёё░█─";
    return c;
  }();
  return characters;
}

bool shows_all(const UnicodeMap& map, std::u32string_view characters) {
  for (char32_t c : characters)
    if (glyph_of(map, c) < 0) return false;
  return true;
}

bool fits(const Font& font, int width, int height, const UnicodeMap& user_map, std::u32string_view characters) {
  if (font.count != 256 || font.width != width || font.height != height) return false;
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const int theirs = glyph_of(user_map, c), ours = glyph_of(font.map, c);
    if (ours < 0 || (theirs >= 0 && theirs != ours)) return false;
  }
  return shows_all(font.map, characters);
}

std::vector<std::string> candidate_paths(int height) {
  std::vector<std::string> paths;
  for (const char* family : kFontFamilies)
    for (const char* folder : kFontFolders) {
      const std::string path = std::string(folder) + "/" + family + std::to_string(height) + ".psf.gz";
      if (::access(path.c_str(), R_OK) == 0) paths.push_back(path);
    }
  return paths;
}

std::string advice(int height, bool package_installed) {
  const std::string start = "the console's font shows no Russian letters; ";
  if (!package_installed)
    return start + "with console-setup's fonts installed (apt-get install console-setup-linux) the program "
                   "loads one of them for its run";
  return start + "no installed font of 256 glyphs " + std::to_string(height) +
         " lines high has them: load one before starting, such as `setfont CyrSlav-VGA16`";
}

// ---- The console ----

namespace {

// Everything the signal handlers touch is prepared by take(), with every signal
// waiting meanwhile.
constexpr int kReleaseSignal = SIGUSR1, kAcquireSignal = SIGUSR2;
constexpr std::size_t kMostMapEntries = 0xFFFF;  // what unimapdesc can count

struct Held {
  console_font_op font{};
  unipair map[kMostMapEntries]{};
  unsigned short map_count = 0;
};

int tty = -1;
int console_number = 0;
unsigned char user_glyphs[512 * 32 * 4];  // the most KDFONTOP gives
unsigned char program_glyphs[256 * 32 * 4];
Held user, program;
vt_mode user_switching{};
volatile sig_atomic_t taken = 0;   // the program's map and switching are set
volatile sig_atomic_t loaded = 0;  // the program's font is in the hardware
bool user_ignores[2] = {false, false};
bool handlers_installed = false;
std::string advice_text;

class AllSignalsWait {
 public:
  AllSignalsWait() {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  ~AllSignalsWait() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// The number of the virtual console `fd` is, or 0 for any other terminal.
int virtual_console(int fd) {
  char keyboard;
  unsigned int device;
  vt_stat state{};
  if (::ioctl(fd, KDGKBTYPE, &keyboard) != 0 || ::ioctl(fd, TIOCGDEV, &device) != 0 ||
      ::ioctl(fd, VT_GETSTATE, &state) != 0)
    return 0;
  const unsigned int number = minor(device);
  return major(device) == 4 && number >= 1 && number <= 63 ? static_cast<int>(number) : 0;
}

bool shown() {
  vt_stat state{};
  return ::ioctl(tty, VT_GETSTATE, &state) == 0 && state.v_active == console_number;
}

bool load_font(Held& held) {
  console_font_op op = held.font;
  op.op = KD_FONT_OP_SET;
  op.flags = 0;
  return ::ioctl(tty, KDFONTOP, &op) == 0;
}

void set_map(Held& held) {
  unimapinit clear{};
  unimapdesc map{held.map_count, held.map};
  ::ioctl(tty, PIO_UNIMAPCLR, &clear);
  ::ioctl(tty, PIO_UNIMAP, &map);
}

bool save_user_font() {
  user.font = {KD_FONT_OP_GET, 0, 32, 32, 512, user_glyphs};
  return ::ioctl(tty, KDFONTOP, &user.font) == 0;
}

bool save_user_map() {
  unimapdesc map{static_cast<unsigned short>(kMostMapEntries), user.map};
  if (::ioctl(tty, GIO_UNIMAP, &map) != 0) return false;
  user.map_count = map.entry_ct;
  return true;
}

UnicodeMap as_map(const Held& held) {
  UnicodeMap map;
  for (unsigned i = 0; i < held.map_count; ++i) map.push_back({held.map[i].unicode, held.map[i].fontpos});
  return map;
}

// The kernel takes glyphs 32 rows apart, whatever their height.
void prepare_program(const Font& font) {
  const std::size_t row = static_cast<std::size_t>(font.width + 7) / 8, glyph = row * font.height;
  std::memset(program_glyphs, 0, sizeof program_glyphs);
  for (int i = 0; i < font.count; ++i)
    std::memcpy(program_glyphs + row * 32 * i, font.glyphs.data() + glyph * i, glyph);
  program.font = {KD_FONT_OP_SET, 0, static_cast<unsigned>(font.width), static_cast<unsigned>(font.height),
                  static_cast<unsigned>(font.count), program_glyphs};
  program.map_count = 0;
  for (const MapEntry& e : font.map)
    if (e.character <= 0xFFFF && program.map_count < kMostMapEntries)
      program.map[program.map_count++] = {static_cast<unsigned short>(e.character), e.glyph};
}

// A switch signal sent by anyone but the kernel does what it did before.
void not_from_kernel(int sig) {
  if (!user_ignores[sig == kAcquireSignal]) signals::end_by(sig);
}

// Another console is to be shown: it gets the user's font, then the kernel may switch.
void on_release(int sig, siginfo_t* info, void*) {
  if (info->si_code != SI_KERNEL) return not_from_kernel(sig);
  const int saved_errno = errno;
  if (taken) {
    if (loaded && load_font(user)) loaded = 0;
    // Refused (no switch waits after all): the program's console stays in view.
    if (::ioctl(tty, VT_RELDISP, 1) != 0 && shown() && load_font(program)) loaded = 1;
  }
  errno = saved_errno;
}

// The program's console is in view again.
void on_acquire(int sig, siginfo_t* info, void*) {
  if (info->si_code != SI_KERNEL) return not_from_kernel(sig);
  const int saved_errno = errno;
  if (taken) {
    ::ioctl(tty, VT_RELDISP, VT_ACKACQ);
    if (shown() && load_font(program)) loaded = 1;
  }
  errno = saved_errno;
}

// Once: they stay for the run, so a switch signal still on its way after the
// giving back finds a handler that knows it.
void install_handlers() {
  if (handlers_installed) return;
  struct sigaction action {}, old {};
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  action.sa_sigaction = on_release;
  sigaction(kReleaseSignal, &action, &old);
  user_ignores[0] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
  action.sa_sigaction = on_acquire;
  sigaction(kAcquireSignal, &action, &old);
  user_ignores[1] = !(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_IGN;
  handlers_installed = true;
}

// Pre: the user's font and map are saved. The font to load, or the advice why none.
std::optional<Font> choose_font() {
  const int width = static_cast<int>(user.font.width), height = static_cast<int>(user.font.height);
  const UnicodeMap user_map = as_map(user);
  const std::vector<std::string> paths = candidate_paths(height);
  for (const std::string& path : paths) {
    std::optional<Font> font = read_font_file(path);
    if (font && fits(*font, width, height, user_map, screen_characters())) return font;
  }
  advice_text = advice(height, !paths.empty() || !candidate_paths(16).empty());
  return std::nullopt;
}

}  // namespace

void take(int tty_fd) {
  AllSignalsWait waiting;
  // Continued after SIGSTOP, which gives nothing back: the program's font is still
  // in, and what was saved is still the user's.
  if (taken) return;
  tty = tty_fd;
  console_number = virtual_console(tty);
  int mode = 0;
  if (console_number == 0 || ::ioctl(tty, KDGETMODE, &mode) != 0 || mode != KD_TEXT) return;
  if (!save_user_font() || !save_user_map()) return;
  advice_text.clear();
  if (shows_all(as_map(user), screen_characters())) return;
  const std::optional<Font> font = choose_font();
  // Switching that someone else already handles is left to them, and the font too.
  if (!font || ::ioctl(tty, VT_GETMODE, &user_switching) != 0 || user_switching.mode != VT_AUTO) return;
  prepare_program(*font);
  install_handlers();
  vt_mode ours{VT_PROCESS, 0, static_cast<short>(kReleaseSignal), static_cast<short>(kAcquireSignal), 0};
  if (::ioctl(tty, VT_SETMODE, &ours) != 0) return;
  taken = 1;
  set_map(program);
  // On a console out of view the font waits for the acquire signal.
  if (shown()) {
    if (!load_font(program)) return give_back();
    loaded = 1;
  }
}

void give_back() {
  AllSignalsWait waiting;
  if (!taken) return;
  const int saved_errno = errno;
  if (loaded && load_font(user)) loaded = 0;
  set_map(user);
  ::ioctl(tty, VT_SETMODE, &user_switching);
  taken = 0;
  errno = saved_errno;
}

std::string closing_advice() { return advice_text; }

}  // namespace console::vt_font
