// Elementary functions of the Longley-Rice model where the C library's own are needlessly slow.
// Tested against the C library on random arguments (test_itm_finish.cpp).
// Portable IEEE double arithmetic only (no fused multiply-add), so results are the same on every
// processor the library is built for.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace vantrel::itm::detail {

// Complex ratio (a - z) / (a + z) for real a and z = zr + i zi, times the real factor scale:
// (a - z) conj(a + z) / |a + z|^2 = ((a^2 - |z|^2) - 2 i a zi) / ((a + zr)^2 + zi^2), written out
// (one division) for moderate magnitudes (|a|, |z| well inside 1e-150 .. 1e150); within a few ulp
// of std::complex division.
inline void ReflectionRatio(double a, double zr, double zi, double scale, double& re,
                            double& im) {
  const double u = a - zr, v = a + zr;
  const double f = scale / (v * v + zi * zi);
  re = (u * v - zi * zi) * f;
  im = -(2.0 * a * zi) * f;
}

// 1 / ln 10 rounded to double.
inline constexpr double kInvLn10 = 0.43429448190325182765;

// Common logarithm as ln(x) / ln 10: one rounding of the product on top of the C library's ln,
// within 2 ulp of log10 for every positive normal x (tested on random arguments over the whole
// exponent range), and about 40 % cheaper than log10 in the reference glibc. Zero, negative,
// infinite and NaN arguments give the same specials as log10 (-inf, NaN, +inf, NaN).
inline double Log10(double x) { return std::log(x) * kInvLn10; }

// The cube root's fit on z = 2 m - 3 and its final correction (see Cbrt), for doubles and for
// lanes (itm_lanes.h).
inline constexpr double kCbrtPoly[6] = {1.1447129481629714,     0.12719082281226604,
                                         -0.014109073670682443,  0.002610790342805721,
                                         -0.0006419481713798211, 0.00015852979140706935};
inline constexpr double kCbrtRoot2[3] = {1.0, 1.2599210498948731648, 1.5874010519681994748};
template <class T>
inline __attribute__((always_inline)) T CbrtPoly(T z) {
  const double* k = kCbrtPoly;
  const T z2 = z * z;
  return (k[0] + k[1] * z) + (k[2] + k[3] * z) * z2 + (k[4] + k[5] * z) * (z2 * z2);
}
template <class T>
inline __attribute__((always_inline)) T CbrtRefine(T x, T t) {
  const T t3 = t * t * t;
  const T u = (x - t3) / t3;
  const T c = (1.0 / 3.0) * u + (u * u) * (-1.0 / 9.0 + (5.0 / 81.0) * u);
  return t + t * c;
}

// Cube root for positive arguments, within 1 ulp of cbrt (nearly always correctly rounded); about
// three times the throughput of glibc's cbrt, which goes through frexp and ldexp. Arguments
// outside [2^-1000, 2^1000] (zero, negative, subnormal, huge, infinite, NaN) are handed to
// std::cbrt.
//
// Method: x = m 2^(3q + r) with m in [1, 2) and r in {0, 1, 2}; t ~ cbrt(m) 2^(r/3) 2^q from a
// degree-5 Chebyshev fit of cbrt on [1, 2] (relative error < 2^-19); t is rounded to 17
// significant bits so that t^3 is exact; then with u = (x - t^3) / t^3 (the subtraction is exact,
// |u| < 2^-15) the result is t (1 + u)^(1/3) = t + t (u/3 - u^2/9 + 5 u^3/81), whose truncation
// error (< 2^-66 relative) is far below the final rounding.
inline double Cbrt(double x) {
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52);  // sign bit included: negatives fail below
  if (biased < 1023 - 1000 || biased > 1023 + 1000) return std::cbrt(x);
  const int e = biased - 1023;
  const int q = (e + 3000) / 3 - 1000;  // floor(e / 3)
  const int r = e - 3 * q;
  const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
  const double poly = CbrtPoly(2.0 * m - 3.0);  // m mapped to [-1, 1]
  const double scale = std::bit_cast<double>(static_cast<uint64_t>(q + 1023) << 52);
  double t = poly * (kCbrtRoot2[r] * scale);
  t = std::bit_cast<double>((std::bit_cast<uint64_t>(t) + (1ull << 35)) & ~((1ull << 36) - 1));
  return CbrtRefine(x, t);
}

}  // namespace vantrel::itm::detail
