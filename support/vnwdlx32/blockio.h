#pragma once
// Little-endian reads and writes of the fixed-layout blocks the host hands to the library
// (propagation record, map header), whatever the host's byte order.
#include <bit>
#include <cstdint>
#include <cstring>

namespace vantrel::vnwdlx32 {

// On a little-endian host each field is one copy; elsewhere it is put together byte by byte.
inline uint64_t GetU64(const uint8_t* p) {
    uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, p, sizeof v);
    } else {
        for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    }
    return v;
}
inline uint32_t GetU32(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline void PutU64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (int i = 0; i < 8; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v & 0xFF);
    }
}
inline void PutU32(uint8_t* p, uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (int i = 0; i < 4; ++i, v >>= 8) p[i] = static_cast<uint8_t>(v & 0xFF);
    }
}

// IEEE 754 double at byte offset off.
inline double GetF64(const uint8_t* block, int off) {
    const uint64_t u = GetU64(block + off);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}
inline void PutF64(uint8_t* block, int off, double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    PutU64(block + off, u);
}
// Signed 32-bit integer at byte offset off.
inline int32_t GetI32(const uint8_t* block, int off) { return static_cast<int32_t>(GetU32(block + off)); }
inline void PutI32(uint8_t* block, int off, int32_t v) { PutU32(block + off, static_cast<uint32_t>(v)); }
// IEEE 754 single at byte offset off.
inline float GetF32(const uint8_t* block, int off) {
    const uint32_t u = GetU32(block + off);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}
inline void PutF32(uint8_t* block, int off, float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    PutU32(block + off, u);
}

}  // namespace vantrel::vnwdlx32
