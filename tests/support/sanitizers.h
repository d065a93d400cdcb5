#pragma once

// The sanitizers the program is built with. AddressSanitizer, ThreadSanitizer, MemorySanitizer
// and HWAddressSanitizer keep shadow memory; UndefinedBehaviorSanitizer (and LeakSanitizer on its
// own) does not. The compilers say which shadow-memory sanitizer is on; for the others the build
// passes INK_SANITIZERS, the list its -fsanitize= flags name (tests/support/CMakeLists.txt).
//
// INK_SANITIZED is for what a shadow-memory sanitizer rules out altogether (an address-space
// limit, gigabytes of allocations): a test is then not built, rather than built to skip.
// kSanitized is for what any sanitizer only slows (the suite runs several times slower): the few
// tests that scan large spaces scale down there.

#include <string_view>

#if defined(__has_feature)
#define INK_HAS_FEATURE(x) __has_feature(x)
#else
#define INK_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || INK_HAS_FEATURE(address_sanitizer)
#define INK_ADDRESS_SANITIZER 1
#else
#define INK_ADDRESS_SANITIZER 0
#endif
#if defined(__SANITIZE_THREAD__) || INK_HAS_FEATURE(thread_sanitizer)
#define INK_THREAD_SANITIZER 1
#else
#define INK_THREAD_SANITIZER 0
#endif
#if INK_HAS_FEATURE(memory_sanitizer)
#define INK_MEMORY_SANITIZER 1
#else
#define INK_MEMORY_SANITIZER 0
#endif
#if defined(__SANITIZE_HWADDRESS__) || INK_HAS_FEATURE(hwaddress_sanitizer)
#define INK_HWADDRESS_SANITIZER 1
#else
#define INK_HWADDRESS_SANITIZER 0
#endif

#if INK_ADDRESS_SANITIZER || INK_THREAD_SANITIZER || INK_MEMORY_SANITIZER || INK_HWADDRESS_SANITIZER
#define INK_SANITIZED 1
#else
#define INK_SANITIZED 0
#endif

#ifndef INK_SANITIZERS
#define INK_SANITIZERS ""
#endif

namespace zarn::ink::test {

// Whether the build's -fsanitize= list names `name` ("undefined", "leak", ...).
constexpr bool builtWithSanitizer(std::string_view name) {
    const std::string_view list = INK_SANITIZERS;
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t end = list.find(',', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        if (list.substr(start, end - start) == name) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

inline constexpr bool kAddressSanitizer = INK_ADDRESS_SANITIZER != 0;
inline constexpr bool kThreadSanitizer = INK_THREAD_SANITIZER != 0;
inline constexpr bool kMemorySanitizer = INK_MEMORY_SANITIZER != 0;
inline constexpr bool kHWAddressSanitizer = INK_HWADDRESS_SANITIZER != 0;
inline constexpr bool kUndefinedSanitizer = builtWithSanitizer("undefined");
inline constexpr bool kLeakSanitizer = kAddressSanitizer || builtWithSanitizer("leak");

inline constexpr bool kSanitized = INK_SANITIZED != 0 || kUndefinedSanitizer || kLeakSanitizer;

}  // namespace zarn::ink::test
