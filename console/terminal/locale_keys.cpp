#include "console/terminal/locale_keys.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

namespace console {

CharacterDecoder locale_characters() {
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return {};
  // GB18030, EUC-JP and the single-byte sets carry no state between characters, so
  // each is read from a fresh start.
  return [](std::span<const unsigned char> bytes) -> TypedChar {
    std::mbstate_t state{};
    wchar_t wc = 0;
    const std::size_t n = std::mbrtowc(&wc, reinterpret_cast<const char*>(bytes.data()), bytes.size(), &state);
    if (n == static_cast<std::size_t>(-2)) return {Decode::NeedMore, 0, 0};
    if (n == static_cast<std::size_t>(-1) || n == 0) return {Decode::Skip, 1, 0};
    return {Decode::Key, n, static_cast<char32_t>(wc)};
  };
}

}  // namespace console
