#include "console/terminfo_keys.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <utility>

#include "console/clock.h"

namespace console {

namespace {

std::string key_string(const std::string& name) {
  // tigetstr is declared taking a plain char* in older headers.
  const char* s = tigetstr(const_cast<char*>(name.c_str()));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

struct Named {
  const char* name;
  Key key;
  int modifiers;
};

constexpr Named kNamedKeys[] = {
    {"kcuu1", Key::Up, 0},        {"kcud1", Key::Down, 0},    {"kcuf1", Key::Right, 0},
    {"kcub1", Key::Left, 0},      {"khome", Key::Home, 0},    {"kend", Key::End, 0},
    {"kpp", Key::PageUp, 0},      {"knp", Key::PageDown, 0},  {"kich1", Key::Insert, 0},
    {"kdch1", Key::Delete, 0},    {"kcbt", Key::Tab, kShift}, {"kent", Key::Enter, 0},
    {"kri", Key::Up, kShift},     {"kind", Key::Down, kShift},
};

// ncurses' names of the modified keys: kLFT is Shift-Left, kLFT3 to kLFT7 carry
// xterm's modifier parameters 3 (Alt) to 7 (Ctrl-Alt).
constexpr std::pair<const char*, Key> kModifiedKeys[] = {
    {"UP", Key::Up},     {"DN", Key::Down}, {"LFT", Key::Left},  {"RIT", Key::Right},  {"HOM", Key::Home},
    {"END", Key::End},   {"IC", Key::Insert}, {"DC", Key::Delete}, {"PRV", Key::PageUp}, {"NXT", Key::PageDown},
};

// kf13 and up: xterm counts F13 to F24 as Shift-F1 to F12, then Ctrl, Ctrl-Shift, Alt
// and Alt-Shift, twelve each. The VT220, rxvt and the Linux console have F11 and F12
// on Shift-F1 and F2, so their F13 is Shift-F3, and Ctrl begins at F23.
std::optional<std::pair<Key, int>> function_key(int n, bool vt220) {
  const auto f = [](int i) { return static_cast<Key>(static_cast<int>(Key::F1) + i - 1); };
  if (n <= 12) return std::pair{f(n), 0};
  if (vt220) {
    if (n <= 22) return std::pair{f(n - 10), kShift};
    if (n <= 34) return std::pair{f(n - 22), kCtrl};
    if (n <= 44) return std::pair{f(n - 32), kCtrl | kShift};
    return std::nullopt;
  }
  constexpr int kGroups[] = {kShift, kCtrl, kCtrl | kShift, kAlt, kAlt | kShift};
  const int group = (n - 13) / 12;
  if (group >= 5) return std::nullopt;
  return std::pair{f((n - 13) % 12 + 1), kGroups[group]};
}

// Escape sequences only: a single byte is a key of its own (a letter, Tab, Enter),
// except the one of BS and DEL that is not Backspace (the FreeBSD console's Delete).
bool usable(const std::string& s, unsigned char backspace) {
  if (s.size() >= 2) return s[0] == '\x1b';
  return s.size() == 1 && (s[0] == '\b' || s[0] == '\x7f') && static_cast<unsigned char>(s[0]) != backspace;
}

}  // namespace

KeyContext load_key_context() {
  KeyContext context;
  const std::string kbs = key_string("kbs");
  if (kbs == "\b" || kbs == "\x7f") context.backspace = static_cast<unsigned char>(kbs[0]);
  const auto add = [&context](const std::string& name, Key key, int modifiers) {
    std::string s = key_string(name);
    if (usable(s, context.backspace)) context.strings.push_back({std::move(s), key, modifiers});
  };
  for (const Named& k : kNamedKeys) add(k.name, k.key, k.modifiers);
  for (const auto& [base, key] : kModifiedKeys) {
    add(std::string("k") + base, key, kShift);
    for (int n = 3; n <= 7; ++n) add(std::string("k") + base + std::to_string(n), key, n - 1);
  }
  const bool vt220 = key_string("kf13") == "\x1b[25~";
  for (int n = 1; n <= 63; ++n)
    if (const auto f = function_key(n, vt220)) add("kf" + std::to_string(n), f->first, f->second);
  return context;
}

namespace {

// A key context as bytes through a pipe: the Backspace byte, then for each string
// its length (two bytes), its bytes, its key and its modifiers.
std::string serialized(const KeyContext& context) {
  std::string out(1, static_cast<char>(context.backspace));
  for (const KeyString& s : context.strings) {
    if (s.bytes.size() > 0xFFFF) continue;
    out += static_cast<char>(s.bytes.size() >> 8);
    out += static_cast<char>(s.bytes.size() & 0xFF);
    out += s.bytes;
    out += static_cast<char>(s.key);
    out += static_cast<char>(s.modifiers);
  }
  return out;
}

std::optional<KeyContext> deserialized(const std::string& in) {
  if (in.empty()) return std::nullopt;
  KeyContext context;
  context.backspace = static_cast<unsigned char>(in[0]);
  for (std::size_t i = 1; i < in.size();) {
    if (i + 2 > in.size()) return std::nullopt;
    const std::size_t n = static_cast<unsigned char>(in[i]) << 8 | static_cast<unsigned char>(in[i + 1]);
    i += 2;
    if (i + n + 2 > in.size()) return std::nullopt;
    const int key = static_cast<unsigned char>(in[i + n]);
    if (key > static_cast<int>(Key::Enter)) return std::nullopt;
    context.strings.push_back({in.substr(i, n), static_cast<Key>(key), static_cast<unsigned char>(in[i + n + 1])});
    i += n + 2;
  }
  return context;
}

// The extended capabilities ahead of the keys: a flag byte, then each string as
// its length (two bytes) and its bytes.
void put_string(std::string& out, const std::string& s) {
  out += static_cast<char>(s.size() >> 8 & 0xFF);
  out += static_cast<char>(s.size() & 0xFF);
  out += s;
}

std::string serialized(const ExtendedCaps& extended) {
  std::string out(1, static_cast<char>(extended.direct_colour));
  for (const std::string* s : {&extended.cursor_style, &extended.cursor_style_reset})
    put_string(out, s->size() > 0xFFFF ? std::string() : *s);
  return out;
}

// What `in` holds from `at` on, and `at` moved past it.
std::optional<ExtendedCaps> deserialized_extended(const std::string& in, std::size_t& at) {
  if (in.empty()) return std::nullopt;
  ExtendedCaps extended;
  extended.direct_colour = in[0] != 0;
  at = 1;
  for (std::string* s : {&extended.cursor_style, &extended.cursor_style_reset}) {
    if (at + 2 > in.size()) return std::nullopt;
    const std::size_t n = static_cast<unsigned char>(in[at]) << 8 | static_cast<unsigned char>(in[at + 1]);
    at += 2;
    if (at + n > in.size()) return std::nullopt;
    *s = in.substr(at, n);
    at += n;
  }
  return extended;
}

// In the child: loads the description with its extended part and sends what it
// holds. Ends without running exit handlers, which belong to the parent.
[[noreturn]] void send_key_context(const std::string& term, int fd, int out) {
  for (int sig = 1; sig < NSIG; ++sig) std::signal(sig, SIG_DFL);
  use_extended_names(TRUE);
  int status = 0;
  if (setupterm(term.c_str(), fd, &status) != OK) _exit(1);
  const std::string bytes = serialized(load_extended_caps()) + serialized(load_key_context());
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t w = ::write(out, bytes.data() + sent, bytes.size() - sent);
    if (w <= 0) _exit(1);
    sent += static_cast<std::size_t>(w);
  }
  _exit(0);
}

// What the child sent, when it ended well within the bound.
std::optional<std::string> receive(pid_t child, int in) {
  std::string got;
  const long long deadline = monotonic_ms() + 1000;
  bool ended = false;
  while (!ended) {
    const long long left = deadline - monotonic_ms();
    pollfd fd{in, POLLIN, 0};
    if (left <= 0 || ::poll(&fd, 1, static_cast<int>(left)) == 0) break;
    char buffer[4096];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ended = true;
    else got.append(buffer, static_cast<std::size_t>(n));
  }
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return got;
}

}  // namespace

KeyContext read_key_context(const std::string& term, int fd, ExtendedCaps* extended) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(ends[0]);
      send_key_context(term, fd, ends[1]);
    }
    ::close(ends[1]);
    std::optional<std::string> got;
    if (child > 0) got = receive(child, ends[0]);
    ::close(ends[0]);
    std::size_t keys_at = 0;
    const std::optional<ExtendedCaps> caps = got ? deserialized_extended(*got, keys_at) : std::nullopt;
    if (caps)
      if (std::optional<KeyContext> context = deserialized(got->substr(keys_at))) {
        if (extended) *extended = *caps;
        return std::move(*context);
      }
  }
  if (extended) *extended = load_extended_caps();
  return load_key_context();
}

}  // namespace console
