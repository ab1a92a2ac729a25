// Longley-Rice ITM 1.2.2: lane arithmetic for the attenuation stage of several paths at once
// (the loss at every point runs four or eight prefixes side by side). Internal to the model
// library.
//
// The lanes are GCC vector types: the same source compiles to AVX2 inside a function with the
// AVX2 target attribute, to AVX-512 inside one with that target (eight lanes), and to pairs of
// SSE2 operations elsewhere, with the same bits on all (IEEE operations one by one, lane by
// lane, no fused multiply-add: the library is built without contraction). Every function here
// but GCC's eight-lane masks is always inlined so that it takes the target of its caller.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "vnwdlx32/itm/itm_math.h"
#include "vnwdlx32/itm/itm_simd.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantrel::itm::detail {

typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));  // lane masks: -1 true, 0 false
// Eight lanes, for a caller compiled for AVX-512 (the same operations lane by lane, so the same
// bits as four).
typedef double V8 __attribute__((vector_size(64)));
typedef long long M8 __attribute__((vector_size(64)));

template <class V>
struct LaneTraits;
template <>
struct LaneTraits<V4> {
  using Mask = M4;
  static constexpr int kCount = 4;
};
template <>
struct LaneTraits<V8> {
  using Mask = M8;
  static constexpr int kCount = 8;
};
template <class V>
concept LaneVector = requires { LaneTraits<V>::kCount; };
template <LaneVector V>
using MaskOf = typename LaneTraits<V>::Mask;
template <LaneVector V>
inline constexpr int kLanesOf = LaneTraits<V>::kCount;

#define VN_LANES_INLINE inline __attribute__((always_inline))

template <LaneVector V = V4>
VN_LANES_INLINE V Splat(double x) {
  return V{} + x;
}
// The vector of f(0), f(1), ... f(W - 1), one value a lane.
template <LaneVector V, class F, int... L>
VN_LANES_INLINE V LanesOf(F f, std::integer_sequence<int, L...>) {
  return V{f(L)...};
}
template <LaneVector V, class F>
VN_LANES_INLINE V LanesOf(F f) {
  return LanesOf<V>(f, std::make_integer_sequence<int, kLanesOf<V>>{});
}
VN_LANES_INLINE bool AnyLane(M4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
VN_LANES_INLINE bool AllLanes(M4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }
template <class M, LaneVector V>
VN_LANES_INLINE V Select(M m, V a, V b) {
  return m ? a : b;
}
// Comparisons whose masks are kept, combined or read lane by lane: Gt (>), Ge (>=), Lt (<), Le
// (<=), Eq (==) of doubles, and IntGe, IntLe, NonZero of the 64-bit integers of a mask vector.
// A comparison written with an operator serves only as the direct condition of a Select. GCC 12
// has no eight-lane comparison into a vector of -1 / 0: where the result is used as data it
// splits the comparison into one a lane, and a select on such a vector does not compile. The
// eight-lane forms compare into an AVX-512 mask register and spread it into the same -1 / 0
// lanes, NaN comparing false as with the operators.
// The comparisons by the operators, for lanes V with masks M.
#define VN_CMP_OPERATORS(V, M)                                               \
  VN_LANES_INLINE M Gt(V x, V y) { return x > y; }                           \
  VN_LANES_INLINE M Gt(V x, double y) { return x > y; }                      \
  VN_LANES_INLINE M Ge(V x, V y) { return x >= y; }                          \
  VN_LANES_INLINE M Ge(V x, double y) { return x >= y; }                     \
  VN_LANES_INLINE M Lt(V x, V y) { return x < y; }                           \
  VN_LANES_INLINE M Lt(V x, double y) { return x < y; }                      \
  VN_LANES_INLINE M Le(V x, V y) { return x <= y; }                          \
  VN_LANES_INLINE M Le(V x, double y) { return x <= y; }                     \
  VN_LANES_INLINE M Eq(V x, V y) { return x == y; }                          \
  VN_LANES_INLINE M Eq(V x, double y) { return x == y; }                     \
  VN_LANES_INLINE M IntGe(M x, long long y) { return x >= y; }               \
  VN_LANES_INLINE M IntLe(M x, long long y) { return x <= y; }               \
  VN_LANES_INLINE M NonZero(M x) { return x != 0; }
VN_CMP_OPERATORS(V4, M4)

#if defined(__clang__)
// clang compares eight lanes into a vector of -1 / 0 with the operators, and selects on one, as
// it does four: the same forms as above, always inlined into the AVX-512 caller (a call with a
// 64-byte vector between functions of different targets would change the calling convention).
// An ordered comparison, NaN comparing false: the same lanes as the AVX-512 predicates below.
VN_CMP_OPERATORS(V8, M8)
VN_LANES_INLINE bool AnyLane(M8 m) {
  return (m[0] | m[1] | m[2] | m[3] | m[4] | m[5] | m[6] | m[7]) != 0;
}
VN_LANES_INLINE bool AllLanes(M8 m) {
  return (m[0] & m[1] & m[2] & m[3] & m[4] & m[5] & m[6] & m[7]) != 0;
}
#elif defined(__x86_64__)
// Not always inlined: the lane templates that call these have no target of their own, and GCC
// inlines these into the AVX-512 caller once the template is inlined there.
#define VN_LANES8 inline __attribute__((target("avx512f,avx512dq,avx512vl")))
VN_LANES8 M8 SpreadMask(__mmask8 k) { return (M8)_mm512_movm_epi64(k); }
VN_LANES8 __mmask8 MaskBits(M8 m) { return _mm512_test_epi64_mask((__m512i)m, (__m512i)m); }
#define VN_CMP8(name, pred)                                                            \
  VN_LANES8 M8 name(V8 x, V8 y) { return SpreadMask(_mm512_cmp_pd_mask(x, y, pred)); } \
  VN_LANES8 M8 name(V8 x, double y) { return name(x, V8{} + y); }
VN_CMP8(Gt, _CMP_GT_OQ)
VN_CMP8(Ge, _CMP_GE_OQ)
VN_CMP8(Lt, _CMP_LT_OQ)
VN_CMP8(Le, _CMP_LE_OQ)
VN_CMP8(Eq, _CMP_EQ_OQ)
#undef VN_CMP8
VN_LANES8 M8 IntGe(M8 x, long long y) {
  return SpreadMask(_mm512_cmpge_epi64_mask((__m512i)x, _mm512_set1_epi64(y)));
}
VN_LANES8 M8 IntLe(M8 x, long long y) {
  return SpreadMask(_mm512_cmple_epi64_mask((__m512i)x, _mm512_set1_epi64(y)));
}
VN_LANES8 M8 NonZero(M8 x) { return SpreadMask(MaskBits(x)); }
VN_LANES8 bool AnyLane(M8 m) { return MaskBits(m) != 0; }
VN_LANES8 bool AllLanes(M8 m) { return MaskBits(m) == 0xff; }
VN_LANES8 V8 Select(M8 m, V8 a, V8 b) { return _mm512_mask_blend_pd(MaskBits(m), b, a); }
#endif
#undef VN_CMP_OPERATORS

// The model's max and min (a NaN in the first operand gives the second).
template <LaneVector V>
VN_LANES_INLINE V MaxL(V x, V y) {
  return x > y ? x : y;
}
template <LaneVector V>
VN_LANES_INLINE V MinL(V x, V y) {
  return x < y ? x : y;
}
template <LaneVector V>
VN_LANES_INLINE V SqrtL(V x) {
  V r;
#pragma GCC unroll 8
  for (int l = 0; l < kLanesOf<V>; ++l) r[l] = std::sqrt(x[l]);
  return r;
}

// The polynomial c[0] x^(N-1) + ... + c[N-1] by Horner's rule (highest coefficient first).
template <int N, LaneVector V>
VN_LANES_INLINE V HornerL(V x, const double (&c)[N]) {
  V p = Splat<V>(c[0]);
#pragma GCC unroll 32
  for (int k = 1; k < N; ++k) p = p * x + c[k];
  return p;
}

// The same polynomial by Estrin's scheme: pairs of coefficients joined by x, pairs of those by
// x^2, and so on. A few roundings more than Horner's rule, but a chain of dependent operations
// of about 2 log2 N instead of 2 N: the long series of the exponential and logarithm are
// latency bound.
template <int N, LaneVector V>
VN_LANES_INLINE V EstrinL(V x, const double (&c)[N]) {
  V t[N];
#pragma GCC unroll 32
  for (int k = 0; k < N; ++k) t[k] = Splat<V>(c[N - 1 - k]);  // lowest degree first
  int n = N;
  V xp = x;
#pragma GCC unroll 8
  while (n > 1) {
#pragma GCC unroll 32
    for (int k = 0; k < n / 2; ++k) t[k] = t[2 * k] + t[2 * k + 1] * xp;
    if (n & 1) t[n / 2] = t[n - 1];
    n = (n + 1) / 2;
    xp = xp * xp;
  }
  return t[0];
}

// e^x within 2 ulp: x = n ln 2 + r, |r| <= ln 2 / 2, e^r from its Taylor series to r^13
// (truncation below 2^-57 relative), times 2^n. Lanes outside [-708, 709] (where 2^n leaves the
// normal range) and NaN lanes are taken by std::exp.
template <LaneVector V>
VN_LANES_INLINE V ExpL(V x) {
  using M = MaskOf<V>;
  const M inRange = Ge(x, -708.0) & Le(x, 709.0);
  const V xc = Select(inRange, x, Splat<V>(0.0));
  const V shift = Splat<V>(0x1.8p52);
  const V t = xc * 1.4426950408889634 + shift;
  const V n = t - shift;  // x / ln 2 rounded to the nearest integer
  const M ni = (M)t - (M)shift;
  const V r = (xc - n * 6.93147180369123816490e-01) - n * 1.90821492927058770002e-10;
  static constexpr double kTaylor[14] = {
      1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
      1.0 / 40320.0,      1.0 / 5040.0,      1.0 / 720.0,       1.0 / 120.0,     1.0 / 24.0,
      1.0 / 6.0,          0.5,               1.0,               1.0};
  const V p = EstrinL(r, kTaylor);
  const V scale = (V)((ni + 1023) << 52);
  V y = p * scale;
  if (!AllLanes(inRange))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!inRange[l]) y[l] = std::exp(x[l]);
  return y;
}

// Natural logarithm within 3 ulp: x = m 2^k with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s),
// s = (m - 1) / (m + 1), from its series to s^21 (|s| < 0.172: truncation below 2^-58
// relative). Lanes that are not positive normal finite numbers are taken by std::log.
template <LaneVector V>
VN_LANES_INLINE V LogL(V x) {
  using M = MaskOf<V>;
  const M ok = Ge(x, 0x1p-1022) & Le(x, 0x1.fffffffffffffp1023);
  const V xc = Select(ok, x, Splat<V>(1.0));
  const M bits = (M)xc;
  M k = (bits >> 52) - 1023;
  V m = (V)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
  const M big = Gt(m, 1.4142135623730951);
  m = Select(big, m * 0.5, m);
  k = k - big;  // big is -1 where true
  const V f = m - 1.0;  // exact: m within a factor 2 of 1
  const V s = f / (f + 2.0);
  const V z = s * s;
  static constexpr double kSeries[10] = {1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0,
                                         1.0 / 11.0, 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0};
  const V p = EstrinL(z, kSeries);
  const V s2 = s + s;
  const V lnM = s2 + s2 * (z * p);
  const V kd = __builtin_convertvector(k, V);
  V y = kd * 6.93147180369123816490e-01 + (lnM + kd * 1.90821492927058770002e-10);
  if (!AllLanes(ok))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!ok[l]) y[l] = std::log(x[l]);
  return y;
}

// sin x and cos x within 2 ulp (1 ulp for cos) for 0 <= x <= 4, which holds the phase of the
// line-of-sight two-ray sum ([0, pi)): x = n pi/2 + r with n = 0, 1 or 2 and |r| <= pi/4 (pi/2 in
// two parts, so r is exact to far below an ulp), then the classic minimax polynomials of degree
// 13 (sine) and 14 (cosine) on r and the quadrant's signs. Lanes outside that range or NaN are
// taken by std::sin and std::cos.
template <LaneVector V>
VN_LANES_INLINE void SinCosL(V x, V& sinX, V& cosX) {
  using M = MaskOf<V>;
  const M inRange = Ge(x, 0.0) & Le(x, 4.0);
  const V xc = Select(inRange, x, Splat<V>(0.0));
  const V shift = Splat<V>(0x1.8p52);
  const V t = xc * 6.36619772367581382433e-01 + shift;  // x 2 / pi
  const V n = t - shift;                                // rounded to the nearest integer
  const M quadrant = (M)t - (M)shift;
  const V r = (xc - n * 1.57079632673412561417e+00) - n * 6.07710050650619224932e-11;
  const V z = r * r;
  static constexpr double kSin[6] = {1.58969099521155010221e-10,  -2.50507602534068634195e-08,
                                     2.75573137070700676789e-06,  -1.98412698298579493134e-04,
                                     8.33333333332248946124e-03,  -1.66666666666666324348e-01};
  static constexpr double kCos[6] = {-1.13596475577881948265e-11, 2.08757232129817482790e-09,
                                     -2.75573143513906633035e-07, 2.48015872894767294178e-05,
                                     -1.38888888888741095749e-03, 4.16666666666666019037e-02};
  const V sr = r + (r * z) * HornerL(z, kSin);
  const V cr = (1.0 - 0.5 * z) + (z * z) * HornerL(z, kCos);
  const M odd = NonZero(quadrant & 1), flip = NonZero(quadrant & 2);
  const V s1 = Select(odd, cr, sr), c1 = Select(odd, -sr, cr);
  sinX = Select(flip, -s1, s1);
  cosX = Select(flip, -c1, c1);
  if (!AllLanes(inRange))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!inRange[l]) {
        sinX[l] = std::sin(x[l]);
        cosX[l] = std::cos(x[l]);
      }
}

// Cube root as Cbrt forms it, lane by lane the same operations (the same bits). Lanes outside
// [2^-1000, 2^1000] (and negative or NaN ones) are taken by Cbrt itself. The exponent's third
// is found in doubles: e / 3 is exact where e is a multiple of 3 and at least 1/3 from the
// nearest whole number elsewhere.
template <LaneVector V>
VN_LANES_INLINE V CbrtL(V x) {
  using M = MaskOf<V>;
  const M bits = (M)x;
  const M biased = bits >> 52;  // the sign included: negative lanes fall below the range
  const M ok = IntGe(biased, 1023 - 1000) & IntLe(biased, 1023 + 1000);
  const V shift = Splat<V>(0x1p52), round = Splat<V>(0x1.8p52);
  const V e = ((V)((biased & 0x7ff) | (M)shift) - shift) - 1023.0;
  const V third = e / 3.0;
  V q = (third + round) - round;  // nearest whole number, then floor
  q = Select(q > third, q - 1.0, q);
  const V r = e - 3.0 * q;
  const V root = Select(r == 0.0, Splat<V>(kCbrtRoot2[0]),
                         Select(r == 1.0, Splat<V>(kCbrtRoot2[1]), Splat<V>(kCbrtRoot2[2])));
  const V scale = (V)(((M)(q + 1023.0 + shift) - (M)shift) << 52);
  const V m = (V)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
  V t = CbrtPoly(2.0 * m - 3.0) * (root * scale);
  t = (V)(((M)t + (1LL << 35)) & ~((1LL << 36) - 1));
  V y = CbrtRefine(Select(ok, x, Splat<V>(1.0)), t);
  if (!AllLanes(ok))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!ok[l]) y[l] = Cbrt(x[l]);
  return y;
}

// Common logarithm as the model's Log10 forms it: ln x / ln 10 as one product.
template <LaneVector V>
VN_LANES_INLINE V Log10L(V x) { return LogL(x) * 0.43429448190325182765; }

}  // namespace vantrel::itm::detail
