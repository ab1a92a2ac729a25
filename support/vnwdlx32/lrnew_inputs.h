#pragma once
// How LRnew turns the propagation record and the path arrays into one run of the model: the
// record's inputs, the clutter of each land-cover class, the model's profile (terrain plus
// clutter on the inner points) and the model's inputs. Header-only, so that a benchmark can give
// the model alone exactly the run the entry makes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/blockio.h"
#include "vnwdlx32/entries.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel::vnwdlx32::lrnew {

constexpr int kClasses = 16;  // land-cover classes 0..15 (15 and above: no data)
constexpr double kMaxClutterM = 200.0;
constexpr double kMaxClutterDensity = 10.0;
constexpr double kMinHeightM = 0.5;  // lowest antenna height the model accepts

inline double Clamp(double v, double lo, double hi) {
    if (!(v == v)) return lo;  // NaN
    return std::min(std::max(v, lo), hi);
}

// Inputs read from the record.
struct RecordIn {
    double freqMHz, refractivity, permittivity, conductivity;
    int32_t polarization, climate, statMode;
    double heightA, heightB, timePct, locationPct, situationPct;
    int32_t twoRayMode, pointMode;
    double urbanPct, forestPct;
    double landCoverM;
};

inline RecordIn ReadRecord(const uint8_t* b) {
    RecordIn r{};
    r.freqMHz = GetF64(b, rec::kFrequency);
    r.refractivity = GetF64(b, rec::kRefractivity);
    r.permittivity = GetF64(b, rec::kPermittivity);
    r.conductivity = GetF64(b, rec::kConductivity);
    r.polarization = GetI32(b, rec::kPolarization);
    r.climate = GetI32(b, rec::kClimate);
    r.statMode = GetI32(b, rec::kStatMode);
    r.heightA = GetF64(b, rec::kHeightA);
    r.heightB = GetF64(b, rec::kHeightB);
    r.timePct = GetF64(b, rec::kTimePct);
    r.locationPct = GetF64(b, rec::kLocationPct);
    r.situationPct = GetF64(b, rec::kSituationPct);
    r.twoRayMode = GetI32(b, rec::kTwoRayMode);
    r.pointMode = GetI32(b, rec::kPointMode);
    r.urbanPct = GetF64(b, rec::kUrbanLoss);
    r.forestPct = GetF64(b, rec::kForestLoss);
    r.landCoverM = GetF64(b, rec::kLandCoverM);
    return r;
}

#if defined(__x86_64__)
// Whether the processor has AVX2 (asked once).
inline bool HaveAvx2() {
    static const bool avx2 = simd::UseAvx2();
    return avx2;
}
// Clamp of four values: NaN to lo, then std::max(v, lo) and std::min(that, hi), whose choices on
// ties MAXPD(lo, v) and MINPD(hi, x) make alike.
__attribute__((target("avx2"))) inline __m256d Clamp4(__m256d v, __m256d lo, __m256d hi) {
    const __m256d m = _mm256_min_pd(hi, _mm256_max_pd(lo, v));
    return _mm256_blendv_pd(lo, m, _mm256_cmp_pd(v, v, _CMP_ORD_Q));
}
// Clamp(table[c], 0, limit) for the classes 0..14 into out[0..15], out[15] = 0; all 0 without the
// table. Returns whether one of them is above 0.
__attribute__((target("avx2"))) inline bool ClampClassesAvx2(const double* table, double limit, double* out) {
    const __m256d zero = _mm256_setzero_pd(), hi = _mm256_set1_pd(limit);
    __m256d any = zero;
    for (int c = 0; c < 16; c += 4) {
        __m256d v = zero;
        if (table)
            v = c < 12 ? _mm256_loadu_pd(table + c)
                       : _mm256_maskload_pd(table + c, _mm256_setr_epi64x(-1, -1, -1, 0));  // 12..14 only
        v = Clamp4(v, zero, hi);
        _mm256_storeu_pd(out + c, v);
        any = _mm256_or_pd(any, _mm256_cmp_pd(v, zero, _CMP_GT_OQ));
    }
    return _mm256_movemask_pd(any) != 0;
}
#endif

// Clutter height (m, clamped to 0..200) and density (fraction, 0..10) of each class, the last
// class (15, no data) none; all zero without the tables or the classes.
struct ClutterTable {
    double height[kClasses];
    double density[kClasses];
    const uint8_t* classes = nullptr;  // PathLandCover, point i at 3 + i (null: no clutter)
    bool anyHeight = false;            // some class carries a clutter height

    // Every entry written (no zeroing first: this runs on every call of the entry).
    ClutterTable(const double* heights, const double* densities, const uint8_t* landCover) : classes(landCover) {
        if (!landCover) heights = densities = nullptr;
#if defined(__x86_64__)
        if (HaveAvx2()) {
            anyHeight = ClampClassesAvx2(heights, kMaxClutterM, height);
            ClampClassesAvx2(densities, kMaxClutterDensity, density);
            return;
        }
#endif
        for (int c = 0; c < kClasses; ++c) {
            const bool known = c < kClasses - 1;
            height[c] = heights && known ? Clamp(heights[c], 0.0, kMaxClutterM) : 0.0;
            density[c] = densities && known ? Clamp(densities[c], 0.0, kMaxClutterDensity) : 0.0;
            anyHeight = anyHeight || height[c] > 0.0;
        }
    }
    static int ClassOf(uint8_t c) { return c < kClasses - 1 ? c : kClasses - 1; }
    double HeightAt(int point) const { return classes ? height[ClassOf(classes[3 + point])] : 0.0; }
    double DensityAt(int point) const { return classes ? density[ClassOf(classes[3 + point])] : 0.0; }
};

// The model's profile of n intervals: out[i] = ground[i] plus the clutter height of point i's
// class on the inner points 1..n-1 (also plus 0 where there is none), the terminals on their bare
// ground.
struct ModelProfileOut {
    bool clutterOnPath = false;  // an inner point carries clutter
    bool finite = false;         // every value of the profile is finite
};
#if defined(__x86_64__)
// GCC 12 reports the gather's undefined pass-through operand as maybe uninitialized.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a GCC warning only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The inner points' clutter four at a time: the classes widened and limited to 15, their heights
// gathered from the table and added to the ground (the same sums as one at a time). Returns
// whether a height was above 0; i is left at the first point not done. zeros gets the sum of
// v - v over the values v written: +0 while all are finite, NaN once one is not.
__attribute__((target("avx2"))) inline bool ClutterPointsAvx2(const double* ground, const uint8_t* c,
                                                               const double* table, int& i, int n,
                                                               double* out, double& zeros) {
    const __m128i last = _mm_set1_epi32(kClasses - 1);
    const __m256d zero = _mm256_setzero_pd();
    __m256d any = zero, z = zero;
    for (; i + 3 < n; i += 4) {
        int32_t four;
        std::memcpy(&four, c + i, sizeof four);
        const __m128i idx = _mm_min_epu32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(four)), last);
        const __m256d h = _mm256_i32gather_pd(table, idx, 8);
        const __m256d v = _mm256_add_pd(_mm256_loadu_pd(ground + i), h);
        _mm256_storeu_pd(out + i, v);
        z = _mm256_add_pd(z, _mm256_sub_pd(v, v));
        any = _mm256_or_pd(any, _mm256_cmp_pd(h, zero, _CMP_GT_OQ));
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, z);
    zeros += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    return _mm256_movemask_pd(any) != 0;
}
#pragma GCC diagnostic pop

// out[i] = ground[i] + h for the inner points from i on, sixteen and then four at a time; i is
// left at the first point not done. zeros as in ClutterPointsAvx2 (four sums, so that the
// copy is not held up by one chain of additions).
__attribute__((target("avx2"), always_inline)) inline void AddHeight4Avx2(const double* ground, __m256d vh, int at,
                                                                            double* out, __m256d& z) {
    const __m256d v = _mm256_add_pd(_mm256_loadu_pd(ground + at), vh);
    _mm256_storeu_pd(out + at, v);
    z = _mm256_add_pd(z, _mm256_sub_pd(v, v));
}
__attribute__((target("avx2"))) inline void AddHeightAvx2(const double* ground, double h, int& i, int n,
                                                           double* out, double& zeros) {
    const __m256d vh = _mm256_set1_pd(h);
    __m256d z0 = _mm256_setzero_pd(), z1 = z0, z2 = z0, z3 = z0;
    for (; i + 15 < n; i += 16) {
        AddHeight4Avx2(ground, vh, i, out, z0);
        AddHeight4Avx2(ground, vh, i + 4, out, z1);
        AddHeight4Avx2(ground, vh, i + 8, out, z2);
        AddHeight4Avx2(ground, vh, i + 12, out, z3);
    }
    for (; i + 3 < n; i += 4) AddHeight4Avx2(ground, vh, i, out, z0);
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, _mm256_add_pd(_mm256_add_pd(z0, z1), _mm256_add_pd(z2, z3)));
    zeros += (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}
#endif

inline ModelProfileOut ModelProfile(const double* ground, int n, const ClutterTable& cl, double* out) {
    ModelProfileOut r;
    out[0] = ground[0];
    out[n] = ground[n];
    // x - x is +0 for a finite x and NaN otherwise: the sum over every value written is 0 exactly
    // when the profile is finite (no branch a point).
    double zeros = (out[0] - out[0]) + (out[n] - out[n]);
#if defined(__x86_64__)
    const bool avx2 = HaveAvx2();
#endif
    const uint8_t* c = cl.anyHeight ? cl.classes + 3 : nullptr;
    // One class on every inner point (a map without land cover): one height for all of them.
    const bool oneClass = !c || n < 3 || std::memcmp(c + 1, c + 2, static_cast<size_t>(n - 2)) == 0;
    if (oneClass) {
        const double h = c && n >= 2 ? cl.height[ClutterTable::ClassOf(c[1])] : 0.0;
        int i = 1;
#if defined(__x86_64__)
        if (avx2) AddHeightAvx2(ground, h, i, n, out, zeros);
#endif
        for (; i < n; ++i) {
            out[i] = ground[i] + h;
            zeros += out[i] - out[i];
        }
        r.clutterOnPath = n >= 2 && h > 0.0;
    } else {
        bool any = false;
        int i = 1;
#if defined(__x86_64__)
        if (avx2) any = ClutterPointsAvx2(ground, c, cl.height, i, n, out, zeros);
#endif
        for (; i < n; ++i) {
            const double h = cl.height[ClutterTable::ClassOf(c[i])];
            any |= h > 0.0;
            out[i] = ground[i] + h;
            zeros += out[i] - out[i];
        }
        r.clutterOnPath = any;
    }
    r.finite = zeros == 0.0;
    return r;
}

// Height above the ground of a terminal: a value above 99999 is an altitude above sea level plus
// 100000, at least 0.5 m above the ground.
inline double HeightAboveGround(double h, double groundM) {
    if (h > kAltitudeFlagM) return std::max(h - kAltitudeOffsetM - groundM, kMinHeightM);
    return h;
}

// The model's inputs of the record, the terminals on ground altitudes groundA and groundB.
inline itm::Inputs ModelInputs(const RecordIn& in, double groundA, double groundB) {
    itm::Inputs mi;
    mi.heightTxM = HeightAboveGround(in.heightA, groundA);
    mi.heightRxM = HeightAboveGround(in.heightB, groundB);
    mi.climate = in.climate;
    mi.refractivityN0 = in.refractivity;
    mi.freqMHz = in.freqMHz;
    mi.polarization = in.polarization;
    mi.epsilon = in.permittivity;
    mi.sigmaSPerM = in.conductivity;
    mi.mdvar = in.statMode < 0 ? -1 : in.statMode % 100;
    mi.timePct = in.timePct;
    mi.locationPct = in.locationPct;
    mi.situationPct = in.situationPct;
    return mi;
}

}  // namespace vantrel::vnwdlx32::lrnew
