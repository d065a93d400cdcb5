#pragma once

// For the few small functions of the per-vertex path that the compiler would otherwise call:
// a call there costs as much as the work.
#if defined(_MSC_VER)
#define INK_FORCE_INLINE __forceinline
#else
#define INK_FORCE_INLINE inline __attribute__((always_inline))
#endif
