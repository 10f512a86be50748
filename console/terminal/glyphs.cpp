#include "console/terminal/glyphs.h"

#include <langinfo.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "console/cp866.h"
#include "console/utf8.h"

namespace console {

namespace {

wchar_t ascii_stand_in(char32_t c) {
  if (c == 0x2500 || c == 0x2550) return L'-';
  if (c == 0x2502 || c == 0x2551) return L'|';
  if (c > 0x2500 && c < 0x2580) return L'+';
  if ((c >= 0x2580 && c < 0x25A0) || c == 0x25A0) return L'#';
  if (c == 0x00A0) return L' ';
  return L'?';
}

bool locale_shows(char32_t c) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const auto wc = static_cast<wchar_t>(c);
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1) && ::wcwidth(wc) == 1;
}

bool codeset_is(const char* name) { return std::strcmp(nl_langinfo(CODESET), name) == 0; }

}  // namespace

void choose_locale() {
  // Only the character set is the user's to choose: the program's texts and
  // numbers are its own, and loading every other category costs the start a
  // dozen files.
  std::setlocale(LC_CTYPE, "");
  if (!codeset_is("ANSI_X3.4-1968") && !codeset_is("ASCII")) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, name)) return;
}

std::array<std::string, 256> prepare_glyphs() {
  std::array<std::string, 256> glyphs;
  if (codeset_is("UTF-8")) {
    // The common case, without the locale's converter: every character of the code
    // page has its UTF-8 form, so only whether it is one column wide is asked.
    for (int b = 0; b < 256; ++b) {
      const char32_t c = kCp866[b];
      glyphs[b] = to_utf8(::wcwidth(static_cast<wchar_t>(c)) == 1 ? c : static_cast<char32_t>(ascii_stand_in(c)));
    }
    return glyphs;
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t c = kCp866[b];
    const wchar_t wc = locale_shows(c) ? static_cast<wchar_t>(c) : ascii_stand_in(c);
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t n = std::wcrtomb(bytes, wc, &state);
    glyphs[b] = n == static_cast<std::size_t>(-1) ? std::string("?") : std::string(bytes, n);
  }
  return glyphs;
}

}  // namespace console
