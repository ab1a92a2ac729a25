// Longley-Rice attenuation stage (reference attenuation, free space, variability): the fast
// elementary functions against the C library, recorded results on random path states, the
// per-terminal memo and the stage of several paths at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"
#include "vnwdlx32/itm/itm_lanes.h"
#include "vnwdlx32/itm/itm_math.h"
#include "vnwdlx32/itm/itm_simd.h"

namespace vantrel::itm::detail {
namespace {

// Distance in units in the last place between two finite doubles of the same sign.
int64_t UlpDistance(double a, double b) {
  const int64_t x = std::bit_cast<int64_t>(a), y = std::bit_cast<int64_t>(b);
  return x > y ? x - y : y - x;
}

// Uniform in [lo, hi) from the raw generator output (the same on every platform, unlike the
// standard distributions).
double Uniform(std::mt19937_64& g, double lo, double hi) {
  return lo + (hi - lo) * (static_cast<double>(g() >> 11) * 0x1p-53);
}
int Pick(std::mt19937_64& g, int n) { return static_cast<int>(g() % static_cast<uint64_t>(n)); }

// A positive double with a random mantissa and a binary exponent in [eLo, eHi].
double RandomPositive(std::mt19937_64& g, int eLo, int eHi) {
  const uint64_t mant = g() & 0x000FFFFFFFFFFFFFull;
  const uint64_t ex = static_cast<uint64_t>(1023 + eLo + Pick(g, eHi - eLo + 1));
  return std::bit_cast<double>(mant | (ex << 52));
}

TEST(ItmMath, Log10WithinTwoUlpOfLibm) {
  std::mt19937_64 g(101);
  int64_t worst = 0;
  for (int i = 0; i < 2000000; ++i) {
    // whole normal range, and densely around 1 where the logarithm is small
    const double x = i % 4 == 0 ? 1.0 + Uniform(g, -0.01, 0.01) : RandomPositive(g, -1022, 1023);
    worst = std::max(worst, UlpDistance(Log10(x), std::log10(x)));
  }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(Log10(1.0), 0.0);
  EXPECT_EQ(Log10(0.0), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(Log10(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Log10(-1.0)));
  EXPECT_TRUE(std::isnan(Log10(std::nan(""))));
}

// The four-lane exponential and logarithm of the attenuation stage against the C library, lane by
// lane, over their whole ranges (and near 0 and 1, where the arguments of the model sit), with
// the specials and the lanes they hand to the C library.
TEST(ItmMath, LaneExpAndLogWithinTwoUlpOfLibm) {
  std::mt19937_64 g(77);
  int64_t worstExp = 0, worstLog = 0;
  for (int i = 0; i < 500000; ++i) {
    V4 x, y;
    for (int l = 0; l < 4; ++l) {
      x[l] = i % 3 == 0 ? Uniform(g, -1.0, 1.0) : Uniform(g, -708.0, 709.0);
      y[l] = i % 4 == 0 ? 1.0 + Uniform(g, -0.01, 0.01) : RandomPositive(g, -1022, 1023);
    }
    const V4 e = ExpL(x), lg = LogL(y);
    for (int l = 0; l < 4; ++l) {
      if (std::exp(x[l]) >= 0x1p-1022) worstExp = std::max(worstExp, UlpDistance(e[l], std::exp(x[l])));
      worstLog = std::max(worstLog, UlpDistance(lg[l], std::log(y[l])));
    }
  }
  EXPECT_LE(worstExp, 2);
  EXPECT_LE(worstLog, 2);
  const double inf = std::numeric_limits<double>::infinity();
  const V4 e = ExpL(V4{0.0, -800.0, 710.0, std::nan("")});
  EXPECT_EQ(e[0], 1.0);
  EXPECT_EQ(e[1], std::exp(-800.0));
  EXPECT_EQ(e[2], inf);
  EXPECT_TRUE(std::isnan(e[3]));
  // Just under the overflow: e^x is finite up to 709.78, where x / ln 2 rounds to 1024 from 709.44
  // on; and just over the normal range's low end, where the results are subnormal.
  for (const V4& edge : {V4{709.0, 709.2, 709.44, 709.5}, V4{709.6, 709.7, 709.78, 709.782},
                         V4{-708.0, -708.4, -709.0, -720.0}, V4{-740.0, -745.0, 709.0001, -707.9}}) {
    const V4 got = ExpL(edge);
    for (int l = 0; l < 4; ++l) {
      SCOPED_TRACE(edge[l]);
      EXPECT_TRUE(std::isfinite(got[l]));
      EXPECT_LE(UlpDistance(got[l], std::exp(edge[l])), 2);
    }
  }
  const V4 lg = LogL(V4{1.0, 0.0, 0x1p-1070, -1.0});
  EXPECT_EQ(lg[0], 0.0);
  EXPECT_EQ(lg[1], -inf);
  EXPECT_EQ(lg[2], std::log(0x1p-1070));
  EXPECT_TRUE(std::isnan(lg[3]));
}

// The lanes' sine and cosine over the phases of the two-ray sum, [0, 4]: random phases, phases
// near 0, pi / 2 and pi, and the lanes outside the range taken by the C library.
TEST(ItmMath, LaneSinCosWithinTwoUlpOfLibm) {
  std::mt19937_64 g(91);
  const double halfPi = 1.5707963267948966, pi = 3.141592653589793;
  int64_t worstSin = 0, worstCos = 0;
  for (int i = 0; i < 500000; ++i) {
    V4 x;
    for (int l = 0; l < 4; ++l) {
      const int kind = (i + l) % 5;
      x[l] = kind == 0   ? Uniform(g, 0.0, 1e-6)
             : kind == 1 ? halfPi + Uniform(g, -1e-3, 1e-3)
             : kind == 2 ? pi + Uniform(g, -1e-3, 0.0)
                         : Uniform(g, 0.0, 4.0);
    }
    V4 s, c;
    SinCosL(x, s, c);
    for (int l = 0; l < 4; ++l) {
      worstSin = std::max(worstSin, UlpDistance(s[l], std::sin(x[l])));
      worstCos = std::max(worstCos, UlpDistance(c[l], std::cos(x[l])));
    }
  }
  EXPECT_LE(worstSin, 2);
  EXPECT_LE(worstCos, 2);
  V4 s, c;
  SinCosL(V4{0.0, -1.0, 5.0, std::nan("")}, s, c);
  EXPECT_EQ(s[0], 0.0);
  EXPECT_EQ(c[0], 1.0);
  EXPECT_EQ(s[1], std::sin(-1.0));
  EXPECT_EQ(c[2], std::cos(5.0));
  EXPECT_TRUE(std::isnan(s[3]) && std::isnan(c[3]));
}

// Error of c as an approximation of cbrt(x), in units of the last place of c, against a
// reference accurate to about 2^-100: one Newton step from c in double-double arithmetic
// (Dekker's exact products, no fused multiply-add). x within 2^-900 .. 2^900.
double CbrtErrorUlp(double x, double c) {
  auto split = [](double a, double& hi, double& lo) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    hi = t - (t - a);
    lo = a - hi;
  };
  auto twoProd = [&](double a, double b, double& err) {
    const double p = a * b;
    double ah, al, bh, bl;
    split(a, ah, al);
    split(b, bh, bl);
    err = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
    return p;
  };
  double sqLo = 0, cubeLo = 0;
  const double sq = twoProd(c, c, sqLo);
  const double cube = twoProd(sq, c, cubeLo);
  const double residual = (x - cube) - (cubeLo + sqLo * c);  // x - c^3
  const double delta = residual / (3.0 * sq);                // cbrt(x) = c + delta + O(delta^2 / c)
  const double ulp = std::nextafter(c, 2.0 * c) - c;
  return std::fabs(delta) / ulp;
}

TEST(ItmMath, CbrtWithinOneUlp) {
  std::mt19937_64 g(202);
  double worst = 0.0, worstLibm = 0.0;
  int64_t worstVsLibm = 0;
  for (int i = 0; i < 2000000; ++i) {
    const double x = i % 2 == 0 ? RandomPositive(g, -900, 900) : Uniform(g, 1.0, 1e7);
    const double c = Cbrt(x);
    worst = std::max(worst, CbrtErrorUlp(x, c));
    worstLibm = std::max(worstLibm, CbrtErrorUlp(x, std::cbrt(x)));
    worstVsLibm = std::max(worstVsLibm, UlpDistance(c, std::cbrt(x)));
  }
  EXPECT_LT(worst, 0.51);  // nearly correctly rounded
  // The C library's own cube root is the looser one (glibc: errors beyond 1 ulp), so the two
  // may differ by more than the error of either; the distance stays a few ulp.
  EXPECT_LE(worstVsLibm, 4);
  EXPECT_LT(worst, worstLibm + 1e-9);
  for (int e = -1022; e <= 1023; e += 7) {
    const double x = RandomPositive(g, e, e);
    ASSERT_LE(UlpDistance(Cbrt(x), std::cbrt(x)), 4) << x;
  }
  // exact cubes give exact roots
  for (int k = 1; k <= 2000; ++k) {
    const double kd = k;
    ASSERT_EQ(Cbrt(kd * kd * kd), kd) << k;
    ASSERT_EQ(Cbrt(kd * kd * kd * 0x1p-300), kd * 0x1p-100) << k;
  }
  // specials go to the library (called at run time: the compiler may fold a constant argument's
  // cube root correctly rounded, and the library's may differ by an ulp)
  volatile double tiny = 0x1p-1074, big = 1e308;
  EXPECT_EQ(Cbrt(0.0), 0.0);
  EXPECT_EQ(Cbrt(-8.0), -2.0);
  EXPECT_EQ(Cbrt(tiny), std::cbrt(tiny));
  EXPECT_EQ(Cbrt(big), std::cbrt(big));
  EXPECT_EQ(Cbrt(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(Cbrt(std::nan(""))));
}

// The lanes' cube root gives the scalar one's bits: random arguments over the whole range (the
// exponent's third found in doubles, every remainder), exact cubes, and the lanes outside the
// range mixed with ordinary ones.
TEST(ItmMath, LaneCbrtEqualsCbrtBitForBit) {
  std::mt19937_64 g(303);
  for (int i = 0; i < 500000; ++i) {
    V4 x;
    for (int l = 0; l < 4; ++l)
      x[l] = i % 3 == 0 ? Uniform(g, 1.0, 1e7) : RandomPositive(g, -1010, 1010);
    const V4 c = CbrtL(x);
    for (int l = 0; l < 4; ++l)
      ASSERT_EQ(std::bit_cast<uint64_t>(c[l]), std::bit_cast<uint64_t>(Cbrt(x[l]))) << x[l];
  }
  const V4 cubes = CbrtL(V4{27.0, 8.0 * 0x1p-300, 0x1p999, 1000.0 * 0x1p-999});
  EXPECT_EQ(cubes[0], 3.0);
  EXPECT_EQ(cubes[1], 2.0 * 0x1p-100);
  EXPECT_EQ(cubes[2], 0x1p333);
  EXPECT_EQ(cubes[3], 10.0 * 0x1p-333);
  volatile double tiny = 0x1p-1074;
  const V4 specials = CbrtL(V4{0.0, -8.0, tiny, 64.0});
  EXPECT_EQ(specials[0], 0.0);
  EXPECT_EQ(specials[1], -2.0);
  EXPECT_EQ(specials[2], std::cbrt(tiny));
  EXPECT_EQ(specials[3], 4.0);
  const V4 nan = CbrtL(V4{std::nan(""), 1.0, std::numeric_limits<double>::infinity(), 1e308});
  EXPECT_TRUE(std::isnan(nan[0]));
  EXPECT_EQ(nan[1], 1.0);
  EXPECT_EQ(nan[2], std::numeric_limits<double>::infinity());
  EXPECT_EQ(nan[3], Cbrt(1e308));
}

#if defined(__x86_64__)
// The eight-lane functions as the AVX-512 attenuation stage compiles them.
VN_AVX512 void EightLaneFunctions(const double* x, double* ex, double* lg, double* sn, double* cs,
                                  double* cb) {
  V8 v, s, c;
  std::memcpy(&v, x, sizeof v);
  const V8 e = ExpL(v), l = LogL(v), r = CbrtL(v);
  SinCosL(v, s, c);
  std::memcpy(ex, &e, sizeof e);
  std::memcpy(lg, &l, sizeof l);
  std::memcpy(sn, &s, sizeof s);
  std::memcpy(cs, &c, sizeof c);
  std::memcpy(cb, &r, sizeof r);
}

// Eight lanes give the bits of four, lane by lane, with the arguments each function takes itself
// and those it hands to the C library (NaN, infinities, zero, negatives, subnormals, beyond the
// exponential's range) in every lane and next to ordinary ones.
TEST(ItmMath, EightLanesGiveTheBitsOfFour) {
  if (!CpuHasAvx512()) GTEST_SKIP() << "no AVX-512 on this processor";
  std::mt19937_64 g(404);
  const double specials[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 0.0, -0.0, -1.0, 0x1p-1070,
                             -800.0, 710.0, 1e308, 5.0, 0x1p-1001};
  auto same = [](double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (std::isnan(a) && std::isnan(b));
  };
  for (int i = 0; i < 200000; ++i) {
    alignas(64) double x[8];
    for (int l = 0; l < 8; ++l) {
      const int kind = Pick(g, 10);
      x[l] = kind == 0   ? specials[Pick(g, static_cast<int>(std::size(specials)))]
             : kind <= 3 ? Uniform(g, 0.0, 4.0)
             : kind <= 6 ? Uniform(g, -708.0, 709.0)
                         : RandomPositive(g, -1010, 1010);
    }
    double ex[8], lg[8], sn[8], cs[8], cb[8];
    EightLaneFunctions(x, ex, lg, sn, cs, cb);
    for (int half = 0; half < 2; ++half) {
      V4 v;
      std::memcpy(&v, x + 4 * half, sizeof v);
      const V4 e = ExpL(v), lgv = LogL(v), r = CbrtL(v);
      V4 s, c;
      SinCosL(v, s, c);
      for (int l = 0; l < 4; ++l) {
        const int k = 4 * half + l;
        ASSERT_TRUE(same(ex[k], e[l])) << "exp " << x[k];
        ASSERT_TRUE(same(lg[k], lgv[l])) << "log " << x[k];
        ASSERT_TRUE(same(sn[k], s[l]) && same(cs[k], c[l])) << "sincos " << x[k];
        ASSERT_TRUE(same(cb[k], r[l])) << "cbrt " << x[k];
      }
    }
  }
}

// The eight-lane comparisons and lane tests as the AVX-512 stage compiles them: rows Gt, Ge, Lt,
// Le, Eq of x and y, the same of x and y[0], IntGe and IntLe of xi and yi, NonZero of xi, then
// AnyLane and AllLanes of the mask NonZero gave and Select on it of x and y.
VN_AVX512 void EightLaneComparisons(const double* x, const double* y, const long long* xi, long long yi,
                                    long long (*rows)[8], bool* anyAll, double* selected) {
  V8 a, b;
  M8 i;
  std::memcpy(&a, x, sizeof a);
  std::memcpy(&b, y, sizeof b);
  std::memcpy(&i, xi, sizeof i);
  const M8 m = NonZero(i);
  const M8 r[] = {Gt(a, b),    Ge(a, b),    Lt(a, b),    Le(a, b),    Eq(a, b),    Gt(a, y[0]), Ge(a, y[0]),
                  Lt(a, y[0]), Le(a, y[0]), Eq(a, y[0]), IntGe(i, yi), IntLe(i, yi), m};
  std::memcpy(rows, r, sizeof r);
  anyAll[0] = AnyLane(m);
  anyAll[1] = AllLanes(m);
  const V8 s = Select(m, a, b);
  std::memcpy(selected, &s, sizeof s);
}

// Each eight-lane comparison on its own against the operators lane by lane, at the ends of the
// ranges the lane functions test (equal, one ulp either side), at NaN on either side and both,
// at signed zeros and infinities, and the integer ones at the ends of the 64-bit range.
TEST(ItmMath, EightLaneComparisonsAtRangeEndsAndNaN) {
  if (!CpuHasAvx512()) GTEST_SKIP() << "no AVX-512 on this processor";
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity(),
               big = std::numeric_limits<double>::max();
  const double ends[] = {709.0, -708.0, 0x1p-1022, big, 4.0, 0.0, 1.4142135623730951, 1e7};
  std::vector<std::pair<double, double>> pairs;
  for (double e : ends)
    for (double x : {e, std::nextafter(e, inf), std::nextafter(e, -inf), nan}) pairs.push_back({x, e});
  for (auto [x, y] : {std::pair{1.0, nan}, {nan, nan}, {0.0, -0.0}, {-0.0, 0.0}, {inf, big}, {-inf, -inf}, {inf, inf}})
    pairs.push_back({x, y});
  const long long lo = std::numeric_limits<long long>::min(), hi = std::numeric_limits<long long>::max();
  const long long ints[] = {lo, lo + 1, -1, 0, 1, 23, 2023, hi - 1, hi};
  // Every pair in every lane, the other lanes holding the next pairs.
  for (size_t start = 0; start < pairs.size(); ++start) {
    for (const long long yi : {23LL, 2023LL, 0LL, lo, hi}) {
      alignas(64) double x[8], y[8];
      alignas(64) long long xi[8];
      for (int l = 0; l < 8; ++l) {
        const auto [px, py] = pairs[(start + static_cast<size_t>(l)) % pairs.size()];
        x[l] = px;
        y[l] = py;  // y[0] is also the scalar operand
        xi[l] = ints[(start + static_cast<size_t>(l)) % std::size(ints)];
      }
      long long rows[13][8];
      bool anyAll[2];
      double selected[8];
      EightLaneComparisons(x, y, xi, yi, rows, anyAll, selected);
      for (int l = 0; l < 8; ++l) {
        SCOPED_TRACE(::testing::Message() << "x " << x[l] << " y " << y[l] << " xi " << xi[l] << " yi " << yi);
        const double s = y[0];
        const long long want[13] = {x[l] > y[l], x[l] >= y[l], x[l] < y[l], x[l] <= y[l], x[l] == y[l],
                                    x[l] > s,    x[l] >= s,    x[l] < s,    x[l] <= s,    x[l] == s,
                                    xi[l] >= yi, xi[l] <= yi, xi[l] != 0};
        static const char* const names[13] = {"Gt", "Ge", "Lt", "Le", "Eq", "Gt scalar", "Ge scalar",
                                              "Lt scalar", "Le scalar", "Eq scalar", "IntGe", "IntLe", "NonZero"};
        for (int k = 0; k < 13; ++k) ASSERT_EQ(rows[k][l], want[k] ? -1 : 0) << names[k];
        ASSERT_EQ(std::bit_cast<uint64_t>(selected[l]), std::bit_cast<uint64_t>(xi[l] != 0 ? x[l] : y[l])) << "Select";
      }
      bool any = false, all = true;
      for (long long v : xi) any = any || v != 0, all = all && v != 0;
      ASSERT_EQ(anyAll[0], any) << "AnyLane";
      ASSERT_EQ(anyAll[1], all) << "AllLanes";
    }
  }
}
#endif

// The written-out reflection ratio against std::complex division, over the model's range of
// ground impedances (both polarisations) and ray angles; error measured against the modulus.
TEST(ItmMath, ReflectionRatioMatchesComplexDivision) {
  std::mt19937_64 g(505);
  double worst = 0.0;
  for (int i = 0; i < 500000; ++i) {
    const double a = i % 3 == 0 ? RandomPositive(g, -30, -1) : Uniform(g, 0.0, 1.0);
    const std::complex<double> er(Uniform(g, 1.0, 81.0), Uniform(g, 0.0, 1e5));
    std::complex<double> z = std::sqrt(er - 1.0);
    if (i % 2) z /= er;
    const double scale = i % 5 == 0 ? 1.0 : std::exp(-Uniform(g, 0.0, 10.0));
    const std::complex<double> want =
        (std::complex<double>(a, 0.0) - z) / (std::complex<double>(a, 0.0) + z) * scale;
    double re = 0, im = 0;
    ReflectionRatio(a, z.real(), z.imag(), scale, re, im);
    const double ulp = std::abs(want) * 0x1p-52;
    worst = std::max({worst, std::fabs(re - want.real()) / ulp, std::fabs(im - want.imag()) / ulp});
  }
  EXPECT_LE(worst, 4.0);
  double re = 0, im = 0;
  ReflectionRatio(0.5, 0.5, 0.0, 1.0, re, im);  // a = z: no reflection
  EXPECT_EQ(re, 0.0);
  EXPECT_EQ(im, 0.0);
  ReflectionRatio(0.0, 3.0, 4.0, 2.0, re, im);  // grazing: -scale
  EXPECT_DOUBLE_EQ(re, -2.0);
  EXPECT_EQ(im, 0.0);
}

// FDim has std::fdim's semantics.
TEST(ItmMath, FDimMatchesLibrary) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const double vals[] = {-inf, -1e300, -2.5, -0.0, 0.0, 1e-310, 3.0, 1e300, inf, nan};
  for (const double x : vals) {
    for (const double y : vals) {
      const double want = std::fdim(x, y), got = FDim(x, y);
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << x << " " << y;
      } else {
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << " " << y;
      }
    }
  }
}

// A random input set and path state: line of sight, diffraction and far paths, every climate,
// mode of variability and polarisation, with and without terrain irregularity.
struct RandomState {
  Inputs in;
  Path path;
};

RandomState MakeState(std::mt19937_64& g) {
  static const double freqs[] = {22, 47.3, 150, 450, 900, 1800, 5600, 14000};
  static const int mdvars[] = {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33};
  RandomState s;
  Inputs& in = s.in;
  in.heightTxM = Pick(g, 4) == 0 ? Uniform(g, 0.5, 3.0) : Uniform(g, 3.0, 300.0);
  in.heightRxM = Pick(g, 4) == 0 ? Uniform(g, 0.5, 3.0) : Uniform(g, 3.0, 100.0);
  in.climate = 1 + Pick(g, 7);
  in.refractivityN0 = Uniform(g, 250.0, 400.0);
  in.freqMHz = freqs[Pick(g, 8)] * Uniform(g, 0.85, 1.15);
  in.polarization = Pick(g, 2);
  in.epsilon = Uniform(g, 2.0, 81.0);
  in.sigmaSPerM = Uniform(g, 0.0005, 5.0);
  in.mdvar = mdvars[Pick(g, 16)];
  in.timePct = Uniform(g, 1.0, 99.0);
  in.locationPct = Uniform(g, 1.0, 99.0);
  in.situationPct = Uniform(g, 1.0, 99.0);
  Path& path = s.path;
  SurfaceRefractivity(in.refractivityN0, Uniform(g, 0.0, 2500.0), path.ns, path.aeM);
  const int kind = Pick(g, 3);
  path.dh = Pick(g, 5) == 0 ? 0.0 : Uniform(g, 1.0, 600.0);
  double dLs = 0;
  for (int j = 0; j < 2; ++j) {
    const double h = j == 0 ? in.heightTxM : in.heightRxM;
    path.he[j] = h + (Pick(g, 3) == 0 ? 0.0 : Uniform(g, 0.0, 150.0));
    const double dLsj = std::sqrt(2.0 * path.he[j] * path.aeM);
    dLs += dLsj;
    path.dL[j] = dLsj * Uniform(g, 0.12, 2.8);
    path.theta[j] = Uniform(g, -0.008, kind == 0 ? 0.002 : 0.06);
  }
  const double dLsum = path.dL[0] + path.dL[1];
  switch (kind) {
    case 0: path.dM = dLs * Uniform(g, 0.02, 0.999); break;
    case 1: path.dM = std::max(dLs, dLsum) * Uniform(g, 1.0, 1.6); break;
    default: path.dM = std::max(dLs, dLsum) + Uniform(g, 50e3, 900e3); break;
  }
  return s;
}

// Results recorded from the straightforward evaluation of every formula (one log10 per
// logarithm, the C library's cube root, no skipped branches) on the states of seed 2024. The
// faster evaluation must reproduce code, mode and warnings exactly and the loss to rounding.
TEST(ItmFinish, MatchesRecordedResultsOnRandomStates) {
  struct Expected {
    int code, mode, warnings;
    double lossDb;
  };
  const Expected ex[] = {
      {1, 1, 0x0004, 119.20767757195534},
      {1, 3, 0x4004, 226.43292662667466},
      {1, 3, 0x0004, 430.71465821347977},
      {0, 1, 0x0000, 143.36178666518765},
      {0, 1, 0x0000, 105.89468611580079},
      {1, 1, 0x4004, 149.9277877319258},
      {0, 1, 0x0000, 139.19251684133934},
      {0, 2, 0x0000, 200.78719655525447},
      {0, 1, 0x0000, 96.148576373609771},
      {0, 3, 0x0000, 270.93847038828449},
      {1, 3, 0x4000, 287.14620290776065},
      {0, 3, 0x0000, 190.40125413163483},
      {0, 3, 0x0000, 265.01880899007716},
      {0, 3, 0x0000, 410.71929482272685},
      {0, 1, 0x0000, 111.34835620219022},
      {0, 1, 0x0000, 115.0500315702638},
      {1, 3, 0x0004, 497.28161463361943},
      {1, 3, 0x0004, 283.81162807538664},
      {0, 2, 0x0000, 176.51725640502272},
      {1, 3, 0x0004, 351.99282435051015},
      {0, 1, 0x0000, 128.09217459174073},
      {0, 3, 0x0000, 236.20981500175554},
      {1, 2, 0x4000, 196.00754749214434},
      {1, 1, 0x0002, 179.40624019610985},
      {0, 3, 0x0000, 203.49143538393744},
      {1, 3, 0x4000, 257.90516818249995},
      {0, 1, 0x0000, 93.031145401931141},
      {0, 2, 0x0000, 183.35107263552391},
      {0, 3, 0x0000, 244.9157357695216},
      {1, 3, 0x4004, 242.7520353318443},
      {0, 3, 0x0000, 220.78395825576774},
      {1, 2, 0x0004, 163.01799500656065},
      {0, 1, 0x0000, 144.33812504442434},
      {0, 3, 0x0000, 230.87074415996798},
      {0, 2, 0x0000, 182.00957436597363},
      {0, 3, 0x0000, 421.16190236716784},
      {0, 3, 0x0000, 250.81920134215841},
      {1, 3, 0x0004, 204.39278291619439},
      {1, 1, 0x0001, 139.75737858136088},
      {1, 3, 0x0004, 209.86435355176269},
      {0, 3, 0x0000, 216.35322685874428},
      {1, 3, 0x4000, 349.02502079601061},
      {0, 3, 0x0000, 223.11120907817732},
      {0, 3, 0x0000, 293.8020138203002},
      {0, 3, 0x0000, 266.13880486228379},
      {0, 1, 0x0000, 151.45068901177584},
      {1, 3, 0x4002, 215.39287587778253},
      {1, 3, 0x4000, 224.46955323908134},
  };
  std::mt19937_64 g(2024);
  int modes[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < std::size(ex); ++i) {
    SCOPED_TRACE("state " + std::to_string(i));
    const RandomState s = MakeState(g);
    Prepared p;
    ASSERT_EQ(Prepare(s.in, p), 0);
    Result r;
    const int code = Finish(p, s.path, p.warnings, r);
    EXPECT_EQ(code, ex[i].code);
    EXPECT_EQ(r.mode, ex[i].mode);
    EXPECT_EQ(r.warnings, ex[i].warnings);
    EXPECT_NEAR(r.lossDb, ex[i].lossDb, 1e-9);
    ++modes[r.mode];
  }
  EXPECT_GE(modes[kModeLineOfSight], 5);
  EXPECT_GE(modes[kModeDiffraction], 5);
  EXPECT_GE(modes[kModeTroposcatter], 5);
}

// Path state of the prefix 0..n of a profile, built with the single-path steps.
Path PrefixPath(const Prepared& p, const std::vector<double>& e, int n, double dxM) {
  const double d = n * dxM;
  const int pt = static_cast<int>(0.1 * n);
  double hs = 0.0;
  for (int k = pt; k <= n - pt; ++k) hs += e[k];
  Path path;
  path.dM = d;
  SurfaceRefractivity(p.n0, hs / (n - 2 * pt + 1), path.ns, path.aeM);
  const double z1 = e[0] + p.h1, z2 = e[n] + p.h2, twoAe = 2.0 * path.aeM;
  double th1 = ElevAngle(z2 - z1, d, twoAe), th2 = ElevAngle(z1 - z2, d, twoAe);
  double dl1 = d, dl2 = d, xa = 0.0, xb = d;
  for (int k = 1; k < n; ++k) {
    xa += dxM;
    xb -= dxM;
    const double a = ElevAngle(e[k] - z1, xa, twoAe), b = ElevAngle(e[k] - z2, xb, twoAe);
    if (a > th1) th1 = a, dl1 = xa;
    if (b > th2) th2 = b, dl2 = xb;
  }
  path.theta[0] = th1;
  path.theta[1] = th2;
  path.dL[0] = dl1;
  path.dL[1] = dl2;
  const double sa = Min(15.0 * p.h1, 0.1 * dl1), sb = d - Min(15.0 * p.h2, 0.1 * dl2);
  path.dh = DeltaH(e.data(), n, dxM, sa, sb);
  EffectiveHeights(p, e[0], e[n], sa, sb,
                   [&](double s1, double s2, double& z0, double& zn) {
                     FitSequential(e.data(), n, dxM, s1, s2, z0, zn);
                   },
                   path);
  return path;
}

bool SameResult(const Result& a, const Result& b) {
  return a.code == b.code && a.warnings == b.warnings && a.mode == b.mode &&
         std::bit_cast<uint64_t>(a.lossDb) == std::bit_cast<uint64_t>(b.lossDb) &&
         std::bit_cast<uint64_t>(a.refAttenuationDb) == std::bit_cast<uint64_t>(b.refAttenuationDb);
}

// One memo kept over every prefix of a hilly profile (terminal A's horizon stays put behind a
// ridge while B moves), and shared between two input sets in turn: every result is
// bit-identical to the call without a memo.
TEST(ItmFinish, MemoGivesIdenticalResults) {
  const int np = 600;
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double t = static_cast<double>(k) / np;
    e[k] = 200.0 + 90.0 * std::sin(9.0 * t) + 250.0 * std::exp(-((t - 0.3) * (t - 0.3)) / 0.001) +
           7.0 * std::sin(131.0 * t);
  }
  Inputs a;
  a.heightTxM = 25.0;
  a.heightRxM = 8.0;
  a.freqMHz = 450.0;
  a.mdvar = 12;
  Inputs b = a;
  b.freqMHz = 2400.0;
  b.polarization = 0;
  b.climate = 2;
  Prepared pa, pb;
  ASSERT_EQ(Prepare(a, pa), 0);
  ASSERT_EQ(Prepare(b, pb), 0);
  for (const bool shared : {false, true}) {
    FinishMemo memoA, memoB;
    int modes[4] = {0, 0, 0, 0};
    for (int n = 1; n <= np; ++n) {
      for (const Prepared* p : {&pa, &pb}) {
        const Path path = PrefixPath(*p, e, n, 100.0);
        FinishMemo* memo = shared ? &memoA : (p == &pa ? &memoA : &memoB);
        Result plain, memoised;
        Finish(*p, path, p->warnings, plain);
        Finish(*p, path, p->warnings, memoised, memo);
        ASSERT_TRUE(SameResult(plain, memoised)) << "prefix " << n << (shared ? " shared" : "");
        ++modes[plain.mode];
      }
    }
    EXPECT_GT(modes[kModeLineOfSight], 0);
    EXPECT_GT(modes[kModeDiffraction] + modes[kModeTroposcatter], 0);
  }
}

// Every field of two results, doubles bit for bit.
bool SameBits(const Result& a, const Result& b) {
  auto same = [](double x, double y) { return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y); };
  bool ok = a.code == b.code && a.warnings == b.warnings && a.mode == b.mode &&
            same(a.lossDb, b.lossDb) && same(a.refAttenuationDb, b.refAttenuationDb) &&
            same(a.freeSpaceLossDb, b.freeSpaceLossDb) && same(a.distKm, b.distKm) &&
            same(a.surfaceRefrN, b.surfaceRefrN) && same(a.effEarthRadiusM, b.effEarthRadiusM) &&
            same(a.deltaHM, b.deltaHM);
  for (int j = 0; j < 2; ++j)
    ok = ok && same(a.horizonAngleRad[j], b.horizonAngleRad[j]) && same(a.horizonDistM[j], b.horizonDistM[j]) &&
         same(a.effHeightM[j], b.effHeightM[j]);
  return ok;
}

// The attenuation stage of several paths at once gives the same bits on its portable, AVX2 and
// AVX-512 lanes, for every count of paths from 1 to 8 (lanes left over repeat a good path), with
// line of sight, diffraction and troposcatter side by side in one call, paths the checks refuse
// (first, middle or last, or all of them) and one memo carried from call to call; and each result
// is the single path's to within the lane functions' few units in the last place.
TEST(ItmFinish, LanePathsGiveTheSameBits) {
  std::vector<LanesPath> paths = {LanesPath::kPortable};
  if (CpuHasAvx2()) paths.push_back(LanesPath::kAvx2);
  if (CpuHasAvx512()) paths.push_back(LanesPath::kAvx512);
  std::mt19937_64 g(77);
  FinishMemo memos[3];
  int modes[4] = {0, 0, 0, 0}, refused = 0, mixed = 0;
  for (int call = 0; call < 400; ++call) {
    const int n = 1 + call % 8;
    const RandomState s0 = MakeState(g);
    Prepared p;
    if (Prepare(s0.in, p) != 0) continue;  // inputs the model refuses as a whole
    std::vector<Path> batch(n);
    for (int l = 0; l < n; ++l) {
      // The inputs stay; the paths vary (a run's prefixes share their inputs).
      batch[l] = MakeState(g).path;
      // Terminal A's geometry kept over a call now and then, as behind a ridge, for the memo.
      if (call % 3 == 0 && l > 0) {
        batch[l].dL[0] = batch[0].dL[0];
        batch[l].he[0] = batch[0].he[0];
      }
    }
    const int bad = call % 5 == 1 ? 0 : call % 5 == 2 ? n / 2 : call % 5 == 3 ? n - 1 : -1;
    if (bad >= 0) batch[bad].ns = 140.0;  // below the range the model takes
    if (call % 37 == 36)
      for (Path& path : batch) path.aeM = 1e6;  // every path refused
    std::vector<std::vector<Result>> results(paths.size(), std::vector<Result>(n));
    std::vector<std::vector<int>> codes(paths.size(), std::vector<int>(n, -99));
    for (size_t k = 0; k < paths.size(); ++k)
      FinishLanes(p, batch.data(), n, p.warnings, results[k].data(), codes[k].data(), paths[k],
                  call % 2 ? &memos[k] : nullptr);
    bool seen[4] = {false, false, false, false};
    for (int l = 0; l < n; ++l) {
      SCOPED_TRACE("call " + std::to_string(call) + " path " + std::to_string(l));
      for (size_t k = 1; k < paths.size(); ++k) {
        ASSERT_EQ(codes[k][l], codes[0][l]);
        ASSERT_TRUE(SameBits(results[k][l], results[0][l])) << "lanes " << static_cast<int>(paths[k]);
      }
      Result single;
      ASSERT_EQ(codes[0][l], Finish(p, batch[l], p.warnings, single));
      ASSERT_EQ(results[0][l].mode, single.mode);
      ASSERT_EQ(results[0][l].warnings, single.warnings);
      if (Succeeded(single.code)) {
        ASSERT_NEAR(results[0][l].lossDb, single.lossDb, 1e-9);
      } else {
        ++refused;
      }
      ++modes[single.mode];
      seen[single.mode] = true;
    }
    mixed += (seen[1] + seen[2] + seen[3]) >= 2;
  }
  EXPECT_GE(modes[kModeLineOfSight], 100);
  EXPECT_GE(modes[kModeDiffraction], 100);
  EXPECT_GE(modes[kModeTroposcatter], 100);
  EXPECT_GE(refused, 80);
  EXPECT_GE(mixed, 200);
}

}  // namespace
}  // namespace vantrel::itm::detail
