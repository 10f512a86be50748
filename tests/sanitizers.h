// VEMO_ASAN is defined in a build under AddressSanitizer, with gcc or clang.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEMO_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEMO_ASAN 1
#endif
