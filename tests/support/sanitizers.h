#pragma once

// Whether the program runs under AddressSanitizer (the asan preset), where the suite runs about
// ten times slower: the few tests that scan large spaces or allocate gigabytes scale down there.
// INK_SANITIZED is for what a sanitizer rules out altogether (a test is then not built, rather
// than built to skip); kSanitized for what it only slows.

#if defined(__SANITIZE_ADDRESS__)
#define INK_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INK_SANITIZED 1
#endif
#endif
#ifndef INK_SANITIZED
#define INK_SANITIZED 0
#endif

namespace zarn::ink::test {

inline constexpr bool kSanitized = INK_SANITIZED != 0;

}  // namespace zarn::ink::test
