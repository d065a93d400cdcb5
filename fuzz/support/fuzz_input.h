#pragma once

// Reads a fuzzer's bytes front to back as little-endian values; past the end every value is 0,
// so any input, however short, decodes to something. Seeds can be written by hand in this
// layout (see fuzz/make_seeds.py).

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zarn::ink::fuzz {

class fuzz_input {
public:
    fuzz_input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}

    bool empty() const { return _pos >= _size; }

    std::uint8_t byte() { return _pos < _size ? _data[_pos++] : 0; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | (byte() << 8)); }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (std::uint32_t{u16()} << 16);
    }
    bool flag() { return (byte() & 1u) != 0; }

    // An unsigned value that is often a boundary: 0..5, small, 2^16 and 2^32 neighbours.
    std::uint32_t count() {
        const std::uint8_t selector = byte();
        switch (selector % 16) {
            case 0:
                return 0;
            case 1:
                return 1;
            case 2:
                return 2;
            case 3:
                return 3;
            case 4:
                return 4;
            case 5:
                return 5;
            case 6:
                return 0xffffffffu;
            case 7:
                return 0xfffffffeu;
            case 8:
                return 0x80000000u;
            case 9:
                return 65535u;
            case 10:
                return 65536u;
            case 11:
                return u32();
            case 12:
                return u16();
            default:
                return byte();
        }
    }

    // A float that is often special: NaN, infinities, denormals, extremes, signed zero, or an
    // ordinary value of a few hundred units.
    float number() {
        const std::uint8_t selector = byte();
        switch (selector % 24) {
            case 0:
                return 0.0f;
            case 1:
                return -0.0f;
            case 2:
                return std::numeric_limits<float>::quiet_NaN();
            case 3:
                return std::numeric_limits<float>::infinity();
            case 4:
                return -std::numeric_limits<float>::infinity();
            case 5:
                return std::numeric_limits<float>::denorm_min();
            case 6:
                return -std::numeric_limits<float>::denorm_min();
            case 7:
                return FLT_MIN;
            case 8:
                return FLT_MAX;
            case 9:
                return -FLT_MAX;
            case 10:
                return 1e30f;
            case 11:
                return -1e30f;
            case 12:
                return 4294967296.0f;
            case 13: {
                float raw;
                const std::uint32_t bits = u32();
                std::memcpy(&raw, &bits, sizeof raw);
                return raw;
            }
            default:
                // Mostly ordinary values on a small grid, so that coincident points are common.
                return static_cast<float>(static_cast<std::int16_t>(u16())) / 64.0f;
        }
    }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _pos = 0;
};

// A broken invariant is a bug: print it and abort, so that libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    std::abort();
}

}  // namespace zarn::ink::fuzz

#define FUZZ_CHECK(condition)                                        \
    do {                                                             \
        if (!(condition))                                            \
            ::zarn::ink::fuzz::fail(__FILE__, __LINE__, #condition); \
    } while (false)
