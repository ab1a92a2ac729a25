#pragma once
// Running sums x_{k+1} = x_k + step taken one addition at a time in floating point, as the
// profile loops of the model and of the profile builders define them, without a chain of
// dependent additions (each costs the adder's whole latency).
//
// While the sums stay inside one binade [low, 2 low) of grid g = low 2^-52 (every value there a
// multiple of g), each addition rounds the exact x + step to that grid: the sum moves by R, the
// multiple of g nearest to step, the same for every x of the binade (unless step lies exactly
// half-way between two multiples, when the rounding to even goes by turns up and down). So
// x_{i+j} = x_i + j R exactly, j R being a multiple of g smaller than 2 low, as long as every value
// stays strictly inside the binade (at its lower edge the grid below is g / 2, where the rounding
// of x + step may differ). The additions that leave a binade, and the half-way ones, are made one
// at a time. The answer is the plain loop's, bit for bit, on every vector path.
//
// Compiled into each module that uses it (the support library and the program).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/simdpath.h"

namespace vantrel::sums {

namespace detail {

// out[k] = base + (k + 1) r for k < count: every product and sum exact where RepeatedSums asks.
inline void AddMultiplesPlain(double* out, long count, double base, double r) {
    for (long k = 0; k < count; ++k) out[k] = base + static_cast<double>(k + 1) * r;
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) inline void AddMultiplesAvx2(double* out, long count, double base, double r) {
    const __m256d rv = _mm256_set1_pd(r), bv = _mm256_set1_pd(base), four = _mm256_set1_pd(4.0);
    __m256d kv = _mm256_setr_pd(1, 2, 3, 4);
    long k = 0;
    for (; k + 4 <= count; k += 4) {
        _mm256_storeu_pd(out + k, _mm256_add_pd(bv, _mm256_mul_pd(kv, rv)));
        kv = _mm256_add_pd(kv, four);
    }
    for (; k < count; ++k) out[k] = base + static_cast<double>(k + 1) * r;
}
#endif

inline uint64_t ExponentBits(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits & 0x7FF0000000000000ull;
}

}  // namespace detail

// out[k] = x_{k+1} for k < count, where x_0 = start and x_{j+1} = x_j + step (a negative step
// subtracts). Runs of exact multiples only where the sums are positive normal numbers; anything
// else (zero, negative, subnormal, infinite or NaN values) goes one addition at a time.
inline void RepeatedSums(double start, double step, long count, double* out) {
    const bool wide = simd::UseAvx2();
    double prev = start, cur = start;  // the last two values (prev = cur: only one known)
    long i = 0;
    while (i < count) {
        const double next = cur + step;
        out[i++] = next;
        prev = cur;
        cur = next;
        if (i == count) break;
        // prev and next in one binade of positive normal numbers: next - prev is the binade's R.
        const uint64_t ex = detail::ExponentBits(next);
        if (!(prev > 0) || !(next > 0) || ex == 0 || ex == 0x7FF0000000000000ull || detail::ExponentBits(prev) != ex)
            continue;
        double low;
        std::memcpy(&low, &ex, sizeof low);
        const double top = 2 * low, grid = low * 0x1p-52;
        const double r = next - prev;  // exact: both on the binade's grid
        if (r == 0 || std::fabs(step - r) == grid / 2) continue;
        // j more values next + m r (m = 1 .. j) strictly inside (low, top): m |r| < gap.
        const double ar = std::fabs(r), gap = r > 0 ? top - next : next - low;  // exact
        const long rest = count - i;
        long j = static_cast<long>(std::min(static_cast<double>(rest), gap / ar));
        while (j > 0 && static_cast<double>(j) * ar >= gap) --j;
        while (j < rest && static_cast<double>(j + 1) * ar < gap) ++j;
        if (j == 0) continue;
#if defined(__x86_64__)
        if (wide)
            detail::AddMultiplesAvx2(out + i, j, next, r);
        else
            detail::AddMultiplesPlain(out + i, j, next, r);
#else
        (void)wide;
        detail::AddMultiplesPlain(out + i, j, next, r);
#endif
        i += j;
        // The run's last two values, exact as stored.
        prev = next + static_cast<double>(j - 1) * r;
        cur = next + static_cast<double>(j) * r;
    }
}

}  // namespace vantrel::sums
