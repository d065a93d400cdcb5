#pragma once

// Whether the program runs under AddressSanitizer (the asan preset), where the suite runs about
// ten times slower: the few tests that scan large spaces or allocate gigabytes scale down there.

namespace zarn::ink::test {

inline constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace zarn::ink::test
