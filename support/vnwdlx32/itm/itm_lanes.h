// Longley-Rice ITM 1.2.2: four-lane arithmetic for the attenuation stage of several paths at
// once (the loss at every point runs four prefixes side by side). Internal to the model library.
//
// The lanes are GCC vector types: the same source compiles to AVX2 inside a function with the
// AVX2 target attribute and to pairs of SSE2 operations elsewhere, with the same bits on both
// (IEEE operations one by one, no fused multiply-add: the library is built without contraction).
// Every function here is always inlined so that it takes the target of its caller.
#pragma once

#include <cmath>
#include <cstdint>

#include "vnwdlx32/itm/itm_math.h"

namespace vantrel::itm::detail {

typedef double V4 __attribute__((vector_size(32)));
typedef long long M4 __attribute__((vector_size(32)));  // lane masks: -1 true, 0 false

#define VN_LANES_INLINE inline __attribute__((always_inline))

VN_LANES_INLINE V4 Splat(double x) { return V4{x, x, x, x}; }
VN_LANES_INLINE bool AnyLane(M4 m) { return (m[0] | m[1] | m[2] | m[3]) != 0; }
VN_LANES_INLINE bool AllLanes(M4 m) { return (m[0] & m[1] & m[2] & m[3]) != 0; }
VN_LANES_INLINE V4 Select(M4 m, V4 a, V4 b) { return m ? a : b; }
// The model's max and min (a NaN in the first operand gives the second).
VN_LANES_INLINE V4 MaxL(V4 x, V4 y) { return x > y ? x : y; }
VN_LANES_INLINE V4 MinL(V4 x, V4 y) { return x < y ? x : y; }
VN_LANES_INLINE V4 SqrtL(V4 x) {
  V4 r;
  for (int l = 0; l < 4; ++l) r[l] = std::sqrt(x[l]);
  return r;
}

// The polynomial c[0] x^(N-1) + ... + c[N-1] by Horner's rule (highest coefficient first).
template <int N>
VN_LANES_INLINE V4 HornerL(V4 x, const double (&c)[N]) {
  V4 p = Splat(c[0]);
#pragma GCC unroll 32
  for (int k = 1; k < N; ++k) p = p * x + c[k];
  return p;
}

// The same polynomial by Estrin's scheme: pairs of coefficients joined by x, pairs of those by
// x^2, and so on. A few roundings more than Horner's rule, but a chain of dependent operations
// of about 2 log2 N instead of 2 N: the long series of the exponential and logarithm are
// latency bound.
template <int N>
VN_LANES_INLINE V4 EstrinL(V4 x, const double (&c)[N]) {
  V4 t[N];
#pragma GCC unroll 32
  for (int k = 0; k < N; ++k) t[k] = Splat(c[N - 1 - k]);  // lowest degree first
  int n = N;
  V4 xp = x;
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
VN_LANES_INLINE V4 ExpL(V4 x) {
  const M4 inRange = (x >= -708.0) & (x <= 709.0);
  const V4 xc = Select(inRange, x, Splat(0.0));
  const V4 shift = Splat(0x1.8p52);
  const V4 t = xc * 1.4426950408889634 + shift;
  const V4 n = t - shift;  // x / ln 2 rounded to the nearest integer
  const M4 ni = (M4)t - (M4)shift;
  const V4 r = (xc - n * 6.93147180369123816490e-01) - n * 1.90821492927058770002e-10;
  static constexpr double kTaylor[14] = {
      1.0 / 6227020800.0, 1.0 / 479001600.0, 1.0 / 39916800.0, 1.0 / 3628800.0, 1.0 / 362880.0,
      1.0 / 40320.0,      1.0 / 5040.0,      1.0 / 720.0,       1.0 / 120.0,     1.0 / 24.0,
      1.0 / 6.0,          0.5,               1.0,               1.0};
  const V4 p = EstrinL(r, kTaylor);
  const V4 scale = (V4)((ni + 1023) << 52);
  V4 y = p * scale;
  if (!AllLanes(inRange))
    for (int l = 0; l < 4; ++l)
      if (!inRange[l]) y[l] = std::exp(x[l]);
  return y;
}

// Natural logarithm within 3 ulp: x = m 2^k with m in [sqrt(1/2), sqrt(2)), ln m = 2 atanh(s),
// s = (m - 1) / (m + 1), from its series to s^21 (|s| < 0.172: truncation below 2^-58
// relative). Lanes that are not positive normal finite numbers are taken by std::log.
VN_LANES_INLINE V4 LogL(V4 x) {
  const M4 ok = (x >= 0x1p-1022) & (x <= 0x1.fffffffffffffp1023);
  const V4 xc = Select(ok, x, Splat(1.0));
  const M4 bits = (M4)xc;
  M4 k = (bits >> 52) - 1023;
  V4 m = (V4)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
  const M4 big = m > 1.4142135623730951;
  m = Select(big, m * 0.5, m);
  k = k - big;  // big is -1 where true
  const V4 f = m - 1.0;  // exact: m within a factor 2 of 1
  const V4 s = f / (f + 2.0);
  const V4 z = s * s;
  static constexpr double kSeries[10] = {1.0 / 21.0, 1.0 / 19.0, 1.0 / 17.0, 1.0 / 15.0, 1.0 / 13.0,
                                         1.0 / 11.0, 1.0 / 9.0,  1.0 / 7.0,  1.0 / 5.0,  1.0 / 3.0};
  const V4 p = EstrinL(z, kSeries);
  const V4 s2 = s + s;
  const V4 lnM = s2 + s2 * (z * p);
  const V4 kd = __builtin_convertvector(k, V4);
  V4 y = kd * 6.93147180369123816490e-01 + (lnM + kd * 1.90821492927058770002e-10);
  if (!AllLanes(ok))
    for (int l = 0; l < 4; ++l)
      if (!ok[l]) y[l] = std::log(x[l]);
  return y;
}

// sin x and cos x within 2 ulp (1 ulp for cos) for 0 <= x <= 4, which holds the phase of the
// line-of-sight two-ray sum ([0, pi)): x = n pi/2 + r with n = 0, 1 or 2 and |r| <= pi/4 (pi/2 in
// two parts, so r is exact to far below an ulp), then the classic minimax polynomials of degree
// 13 (sine) and 14 (cosine) on r and the quadrant's signs. Lanes outside that range or NaN are
// taken by std::sin and std::cos.
VN_LANES_INLINE void SinCosL(V4 x, V4& sinX, V4& cosX) {
  const M4 inRange = (x >= 0.0) & (x <= 4.0);
  const V4 xc = Select(inRange, x, Splat(0.0));
  const V4 shift = Splat(0x1.8p52);
  const V4 t = xc * 6.36619772367581382433e-01 + shift;  // x 2 / pi
  const V4 n = t - shift;                                // rounded to the nearest integer
  const M4 quadrant = (M4)t - (M4)shift;
  const V4 r = (xc - n * 1.57079632673412561417e+00) - n * 6.07710050650619224932e-11;
  const V4 z = r * r;
  static constexpr double kSin[6] = {1.58969099521155010221e-10,  -2.50507602534068634195e-08,
                                     2.75573137070700676789e-06,  -1.98412698298579493134e-04,
                                     8.33333333332248946124e-03,  -1.66666666666666324348e-01};
  static constexpr double kCos[6] = {-1.13596475577881948265e-11, 2.08757232129817482790e-09,
                                     -2.75573143513906633035e-07, 2.48015872894767294178e-05,
                                     -1.38888888888741095749e-03, 4.16666666666666019037e-02};
  const V4 sr = r + (r * z) * HornerL(z, kSin);
  const V4 cr = (1.0 - 0.5 * z) + (z * z) * HornerL(z, kCos);
  const M4 odd = (quadrant & 1) != 0, flip = (quadrant & 2) != 0;
  const V4 s1 = Select(odd, cr, sr), c1 = Select(odd, -sr, cr);
  sinX = Select(flip, -s1, s1);
  cosX = Select(flip, -c1, c1);
  if (!AllLanes(inRange))
    for (int l = 0; l < 4; ++l)
      if (!inRange[l]) {
        sinX[l] = std::sin(x[l]);
        cosX[l] = std::cos(x[l]);
      }
}

// Cube root as Cbrt forms it, lane by lane the same operations (the same bits). Lanes outside
// [2^-1000, 2^1000] (and negative or NaN ones) are taken by Cbrt itself. The exponent's third
// is found in doubles: e / 3 is exact where e is a multiple of 3 and at least 1/3 from the
// nearest whole number elsewhere.
VN_LANES_INLINE V4 CbrtL(V4 x) {
  const M4 bits = (M4)x;
  const M4 biased = bits >> 52;  // the sign included: negative lanes fall below the range
  const M4 ok = (biased >= 1023 - 1000) & (biased <= 1023 + 1000);
  const V4 shift = Splat(0x1p52), round = Splat(0x1.8p52);
  const V4 e = ((V4)((biased & 0x7ff) | (M4)shift) - shift) - 1023.0;
  const V4 third = e / 3.0;
  V4 q = (third + round) - round;  // nearest whole number, then floor
  q = Select(q > third, q - 1.0, q);
  const V4 r = e - 3.0 * q;
  const V4 root = Select(r == 0.0, Splat(kCbrtRoot2[0]),
                         Select(r == 1.0, Splat(kCbrtRoot2[1]), Splat(kCbrtRoot2[2])));
  const V4 scale = (V4)(((M4)(q + 1023.0 + shift) - (M4)shift) << 52);
  const V4 m = (V4)((bits & 0x000FFFFFFFFFFFFFLL) | 0x3FF0000000000000LL);
  V4 t = CbrtPoly(2.0 * m - 3.0) * (root * scale);
  t = (V4)(((M4)t + (1LL << 35)) & ~((1LL << 36) - 1));
  V4 y = CbrtRefine(Select(ok, x, Splat(1.0)), t);
  if (!AllLanes(ok))
    for (int l = 0; l < 4; ++l)
      if (!ok[l]) y[l] = Cbrt(x[l]);
  return y;
}

// Common logarithm as the model's Log10 forms it: ln x / ln 10 as one product.
VN_LANES_INLINE V4 Log10L(V4 x) { return LogL(x) * 0.43429448190325182765; }

}  // namespace vantrel::itm::detail
