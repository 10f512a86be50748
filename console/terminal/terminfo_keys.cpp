#include "console/terminal/terminfo_keys.h"

#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/terminal/terminfo.h"

namespace console {

namespace {

std::string key_string(const Capabilities& description, const std::string& name) {
  const char* s = description.string(name);
  return s ? s : "";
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
  const auto f = [](int i) { return kFunctionKeys[static_cast<std::size_t>(i - 1)]; };
  if (n <= 12) return std::pair{f(n), 0};
  if (vt220) {
    if (n <= 22) return std::pair{vt220_shifted_key(n), kShift};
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

namespace {

// What the description's Backspace sends, where it is one of BS and DEL.
unsigned char described_backspace(const Capabilities& description, unsigned char otherwise) {
  const std::string kbs = key_string(description, "kbs");
  return kbs == "\b" || kbs == "\x7f" ? static_cast<unsigned char>(kbs[0]) : otherwise;
}

std::vector<KeyString> key_strings(const Capabilities& description, unsigned char backspace) {
  std::vector<KeyString> strings;
  const auto add = [&](const std::string& name, Key key, int modifiers) {
    std::string s = key_string(description, name);
    if (usable(s, backspace)) strings.push_back({std::move(s), key, modifiers});
  };
  // At most one string a name: the table is made once, without growing.
  strings.reserve(std::size(kNamedKeys) + std::size(kModifiedKeys) * 6 + 63);
  for (const Named& k : kNamedKeys) add(k.name, k.key, k.modifiers);
  for (const auto& [base, key] : kModifiedKeys) {
    add(std::string("k") + base, key, kShift);
    for (int n = 3; n <= 7; ++n) add(std::string("k") + base + std::to_string(n), key, n - 1);
  }
  const bool vt220 = key_string(description, "kf13") == "\x1b[25~";
  for (int n = 1; n <= 63; ++n)
    if (const auto f = function_key(n, vt220)) add("kf" + std::to_string(n), f->first, f->second);
  return strings;
}

}  // namespace

KeyContext load_key_context(const Capabilities& description) {
  KeyContext context;
  context.backspace = described_backspace(description, context.backspace);
  context.strings = key_strings(description, context.backspace);
  return context;
}

KeyContext load_key_context() {
  const Capabilities* loaded = loaded_capabilities();
  return loaded ? load_key_context(*loaded) : KeyContext{};
}

std::vector<KeyString> load_key_strings() {
  const Capabilities* loaded = loaded_capabilities();
  if (loaded == nullptr) return {};
  return key_strings(*loaded, described_backspace(*loaded, KeyContext{}.backspace));
}

std::optional<KeyContext> read_key_context(const std::string& term, std::string& error, ExtendedCaps* extended,
                                           bool with_strings) {
  if (extended) *extended = {};
  const Capabilities* loaded = loaded_capabilities();
  if (loaded == nullptr) {
    error = "no terminal description is loaded for TERM=" + printable(term);
    return std::nullopt;
  }
  if (extended) *extended = extended_caps(*loaded);
  if (with_strings) return load_key_context();
  KeyContext context;
  context.backspace = described_backspace(*loaded, context.backspace);
  return context;
}

}  // namespace console
