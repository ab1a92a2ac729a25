// Longley-Rice ITM 1.2.2: delta h of every prefix (DeltaHPoints). Every code path (portable,
// AVX2, AVX-512) must give the bits of the earlier per-prefix implementation, kept below as the
// oracle, and agree with the single-path DeltaH to rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"

namespace vantrel::itm {
namespace oracle {

// The earlier implementation: gathers for the samples, a separate sums pass, windows around the
// previous quantiles with the selection among the collected values.
using detail::DeltaHGrid;
using detail::DeltaHSample;
constexpr int kDeltaHScratch = 3 * 256;
struct DeltaHState {
  bool valid = false;
  double qHi = 0, qLo = 0, wHi = 0, wLo = 0;
};

namespace {
constexpr int kDhBuf = kDeltaHScratch / 3;

// Half-width update from the number of residuals the window held (0: the quantile was outside).
double AdaptWidth(double w, int held) {
  if (held == 0) return w * 3.0;
  if (held > 24) return w * 0.5;
  if (held < 6) return w * 1.5;
  return w;
}

// The resampling and fit of one delta h evaluation. Both implementations below (scalar and
// AVX2) produce bit-identical samples, sums and residuals: positions ua + j step, sums in four
// lanes by j mod 4 over all samples (lanes added pairwise), then the half weights of the two end
// samples taken off; residuals s_j - (c0 + j bs).
struct DeltaHGridFit {
  double ua = 0, step = 0;
  int ns = 0, mm = 0, kaLo = 0;
};

struct WindowPass {
  int above = 0, below = 0, nh = 0, nl = 0;
};

// Fit line from the four-lane sums.
void LineFromSums(const double* s, int ns, const double a[4], const double b[4], double& c0,
                  double& bs) {
  const double len = ns - 1;
  const double mid = 0.5 * len;
  const double sumA = ((a[0] + a[1]) + (a[2] + a[3])) - 0.5 * (s[0] + s[ns - 1]);
  const double sumB = ((b[0] + b[1]) + (b[2] + b[3])) - 0.5 * (s[0] * -mid + s[ns - 1] * mid);
  const double mean = sumA / len;
  const double beta = 12.0 / ((len * len + 2.0) * len) * sumB;
  c0 = mean - beta * mid;
  const double c1 = mean + beta * (len - mid);
  bs = (c1 - c0) / len;
}

// Scalar: samples and line (s gets the residuals); with windows, counts and collection.
void SampleFitScalar(const double* e, int n, const DeltaHGridFit& g, double* s, bool windows,
                     const double lim[4], double* winHi, double* winLo, WindowPass& w) {
  const int ns = g.ns;
  for (int j = 0; j < ns; ++j) s[j] = DeltaHSample(e, n, g.kaLo, g.ua + j * g.step);
  const double mid = 0.5 * (ns - 1);
  double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
  for (int j = 0; j < ns; ++j) {
    a[j & 3] += s[j];
    b[j & 3] += s[j] * (j - mid);
  }
  double c0 = 0, bs = 0;
  LineFromSums(s, ns, a, b, c0, bs);
  for (int q = 0; q < ns; ++q) {
    const double r = s[q] - (c0 + q * bs);
    s[q] = r;
    if (windows) {
      w.above += r > lim[1];
      winHi[w.nh] = r;
      w.nh += (r >= lim[0]) & (r <= lim[1]);
      w.below += r < lim[2];
      winLo[w.nl] = r;
      w.nl += (r >= lim[2]) & (r <= lim[3]);
    }
  }
}

#if defined(__x86_64__)
// Permutations packing the selected double lanes of a 4-lane mask to the front.
struct CompressTable {
  alignas(32) int idx[16][8];
  int count[16];
};
constexpr CompressTable MakeCompressTable() {
  CompressTable t{};
  for (int m = 0; m < 16; ++m) {
    int o = 0;
    for (int l = 0; l < 4; ++l)
      if ((m >> l) & 1) {
        t.idx[m][o++] = 2 * l;
        t.idx[m][o++] = 2 * l + 1;
      }
    t.count[m] = o / 2;
    while (o < 8) t.idx[m][o++] = 0;
  }
  return t;
}
constexpr CompressTable kCompress = MakeCompressTable();

__attribute__((target("avx2"))) void SampleFitAvx2(const double* e, int n,
                                                   const DeltaHGridFit& g, double* s,
                                                   bool windows, const double lim[4],
                                                   double* winHi, double* winLo, WindowPass& w) {
  const int ns = g.ns;
  const __m256d one = _mm256_set1_pd(1.0), four = _mm256_set1_pd(4.0);
  const __m256d vua = _mm256_set1_pd(g.ua), vstep = _mm256_set1_pd(g.step);
  const __m256d vhi = _mm256_set1_pd(n - 1), vlo = _mm256_set1_pd(g.kaLo);
  const __m256d zero = _mm256_setzero_pd();
  const __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
  __m256d vj = _mm256_setr_pd(0, 1, 2, 3);
  int j = 0;
  for (; j + 4 <= ns; j += 4) {
    const __m256d t = _mm256_add_pd(vua, _mm256_mul_pd(vj, vstep));
    __m256d kap = _mm256_sub_pd(_mm256_ceil_pd(t), one);
    kap = _mm256_max_pd(_mm256_min_pd(kap, vhi), vlo);
    const __m128i ik = _mm256_cvttpd_epi32(kap);
    const __m256d el = _mm256_mask_i32gather_pd(zero, e, ik, all, 8);
    const __m256d er = _mm256_mask_i32gather_pd(zero, e + 1, ik, all, 8);
    const __m256d frac = _mm256_sub_pd(_mm256_sub_pd(t, kap), one);
    _mm256_storeu_pd(s + j, _mm256_add_pd(er, _mm256_mul_pd(_mm256_sub_pd(er, el), frac)));
    vj = _mm256_add_pd(vj, four);
  }
  for (; j < ns; ++j) s[j] = DeltaHSample(e, n, g.kaLo, g.ua + j * g.step);

  const double mid = 0.5 * (ns - 1);
  const __m256d vmid = _mm256_set1_pd(mid);
  __m256d va = _mm256_setzero_pd(), vb = _mm256_setzero_pd();
  vj = _mm256_setr_pd(0, 1, 2, 3);
  j = 0;
  for (; j + 4 <= ns; j += 4) {
    const __m256d v = _mm256_loadu_pd(s + j);
    va = _mm256_add_pd(va, v);
    vb = _mm256_add_pd(vb, _mm256_mul_pd(v, _mm256_sub_pd(vj, vmid)));
    vj = _mm256_add_pd(vj, four);
  }
  alignas(32) double a[4], b[4];
  _mm256_store_pd(a, va);
  _mm256_store_pd(b, vb);
  for (; j < ns; ++j) {
    a[j & 3] += s[j];
    b[j & 3] += s[j] * (j - mid);
  }
  double c0 = 0, bs = 0;
  LineFromSums(s, ns, a, b, c0, bs);

  const __m256d vc0 = _mm256_set1_pd(c0), vbs = _mm256_set1_pd(bs);
  const __m256d hiL = _mm256_set1_pd(lim[0]), hiU = _mm256_set1_pd(lim[1]);
  const __m256d loL = _mm256_set1_pd(lim[2]), loU = _mm256_set1_pd(lim[3]);
  __m256i above = _mm256_setzero_si256(), below = _mm256_setzero_si256();
  int nh = 0, nl = 0;
  vj = _mm256_setr_pd(0, 1, 2, 3);
  int q = 0;
  for (; q + 4 <= ns; q += 4) {
    const __m256d r = _mm256_sub_pd(_mm256_loadu_pd(s + q), _mm256_add_pd(vc0, _mm256_mul_pd(vj, vbs)));
    _mm256_storeu_pd(s + q, r);
    vj = _mm256_add_pd(vj, four);
    if (!windows) continue;
    above = _mm256_sub_epi64(above, _mm256_castpd_si256(_mm256_cmp_pd(r, hiU, _CMP_GT_OQ)));
    below = _mm256_sub_epi64(below, _mm256_castpd_si256(_mm256_cmp_pd(r, loL, _CMP_LT_OQ)));
    const int mh = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(r, hiL, _CMP_GE_OQ), _mm256_cmp_pd(r, hiU, _CMP_LE_OQ)));
    const int ml = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(r, loL, _CMP_GE_OQ), _mm256_cmp_pd(r, loU, _CMP_LE_OQ)));
    const __m256 rf = _mm256_castpd_ps(r);
    _mm256_storeu_pd(winHi + nh, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                     rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.idx[mh])))));
    nh += kCompress.count[mh];
    _mm256_storeu_pd(winLo + nl, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                     rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.idx[ml])))));
    nl += kCompress.count[ml];
  }
  alignas(32) long long ca[4], cb[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ca), above);
  _mm256_store_si256(reinterpret_cast<__m256i*>(cb), below);
  w.above = static_cast<int>(ca[0] + ca[1] + ca[2] + ca[3]);
  w.below = static_cast<int>(cb[0] + cb[1] + cb[2] + cb[3]);
  for (; q < ns; ++q) {
    const double r = s[q] - (c0 + q * bs);
    s[q] = r;
    if (windows) {
      w.above += r > lim[1];
      winHi[nh] = r;
      nh += (r >= lim[0]) & (r <= lim[1]);
      w.below += r < lim[2];
      winLo[nl] = r;
      nl += (r >= lim[2]) & (r <= lim[3]);
    }
  }
  w.nh = nh;
  w.nl = nl;
}


// k-th largest (1-based) of v[0..n), 1 <= k <= n <= 32, by counting for each value those
// greater than it (gt) and those not smaller (ge): the answer is the value with gt < k <= ge.
__attribute__((target("avx512f,avx512dq,popcnt"))) double KthLargestAvx512(const double* v, int n,
                                                                           int k) {
  const __mmask8 m0 = n >= 8 ? 0xff : static_cast<__mmask8>((1u << n) - 1);
  const __mmask8 m1 = n >= 16 ? 0xff : n <= 8 ? 0 : static_cast<__mmask8>((1u << (n - 8)) - 1);
  const __mmask8 m2 = n >= 24 ? 0xff : n <= 16 ? 0 : static_cast<__mmask8>((1u << (n - 16)) - 1);
  const __mmask8 m3 = n >= 32 ? 0xff : n <= 24 ? 0 : static_cast<__mmask8>((1u << (n - 24)) - 1);
  const __m512d x0 = _mm512_maskz_loadu_pd(m0, v), x1 = _mm512_maskz_loadu_pd(m1, v + 8);
  const __m512d x2 = _mm512_maskz_loadu_pd(m2, v + 16), x3 = _mm512_maskz_loadu_pd(m3, v + 24);
  for (int i = 0; i < n; ++i) {
    const __m512d b = _mm512_set1_pd(v[i]);
    const unsigned gt = __builtin_popcount(_mm512_mask_cmp_pd_mask(m0, x0, b, _CMP_GT_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m1, x1, b, _CMP_GT_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m2, x2, b, _CMP_GT_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m3, x3, b, _CMP_GT_OQ));
    if (static_cast<int>(gt) >= k) continue;
    const unsigned ge = __builtin_popcount(_mm512_mask_cmp_pd_mask(m0, x0, b, _CMP_GE_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m1, x1, b, _CMP_GE_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m2, x2, b, _CMP_GE_OQ)) +
                        __builtin_popcount(_mm512_mask_cmp_pd_mask(m3, x3, b, _CMP_GE_OQ));
    if (static_cast<int>(ge) >= k) return v[i];
  }
  return v[0];  // not reached for finite values
}
#else
#endif

// k-th largest (1-based) of v[0..n), 1 <= k <= n; v may be reordered. A few values (what a
// window holds) are ranked without branches: value i sits at descending rank
// #{v_j > v_i} + #{j < i: v_j == v_i}.
double KthLargest(double* v, int n, int k, bool avx512) {
#if defined(__x86_64__)
  if (avx512 && n <= 32) return KthLargestAvx512(v, n, k);
#else
  (void)avx512;
#endif
  if (n <= 16) {
    double found = v[0];
    for (int i = 0; i < n; ++i) {
      int rank = 0;
      for (int j = 0; j < n; ++j) rank += (v[j] > v[i]) | ((v[j] == v[i]) & (j < i));
      found = rank == k - 1 ? v[i] : found;
    }
    return found;
  }
  std::nth_element(v, v + (n - k), v + n);
  return v[n - k];
}


// Delta h of the range [saM, sbM] of a profile with n intervals: the published model's
// resampling, line fit and exact m-th largest / m-th smallest residual. The sample positions,
// the fit sums and the line are formed without serial dependencies (equal to the published
// order up to rounding). With the previous quantiles known, one pass over the residuals counts
// those above the upper window (below the lower one) and collects those inside; a quantile is
// then selected among the few collected ones when its window holds it, else among all
// residuals.
double OracleDeltaHPoints(const double* e, int n, double dxM, double saM, double sbM,
                          DeltaHState& st,
                    double* buf, bool simd, bool simd512) {
  DeltaHGridFit g;
  g.ua = saM / dxM;
  const double ub = sbM / dxM;
  if (!DeltaHGrid(g.ua, ub, n, g.ns, g.mm)) return 0.0;
  g.step = (ub - g.ua) / (g.ns - 1);
  g.kaLo = static_cast<int>(g.ua);
  const int ns = g.ns, mm = g.mm;
  double* s = buf;
  double* winHi = buf + kDhBuf;
  double* winLo = buf + 2 * kDhBuf;
  const double lim[4] = {st.qHi - st.wHi, st.qHi + st.wHi, st.qLo - st.wLo, st.qLo + st.wLo};
  WindowPass w;
#if defined(__x86_64__)
  if (simd)
    SampleFitAvx2(e, n, g, s, st.valid, lim, winHi, winLo, w);
  else
#endif
    SampleFitScalar(e, n, g, s, st.valid, lim, winHi, winLo, w);

  double qHi = 0.0, qLo = 0.0;
  int heldHi = 0, heldLo = 0;
  bool doneHi = false, doneLo = false;
  if (st.valid) {
    if (w.above < mm && w.above + w.nh >= mm) {  // the (mm - above)-th largest in the window
      qHi = KthLargest(winHi, w.nh, mm - w.above, simd512);
      doneHi = true;
      heldHi = w.nh;
    }
    if (w.below < mm && w.below + w.nl >= mm) {  // the (mm - below)-th smallest in the window
      qLo = KthLargest(winLo, w.nl, w.nl - (mm - w.below) + 1, simd512);
      doneLo = true;
      heldLo = w.nl;
    }
  }
  if (!doneHi) {
    std::nth_element(s, s + (ns - mm), s + ns);
    qHi = s[ns - mm];
  }
  if (!doneLo) {
    std::nth_element(s, s + (mm - 1), s + ns);
    qLo = s[mm - 1];
  }

  if (std::isfinite(qHi) && std::isfinite(qLo)) {
    const double floorW = 1e-9 * (std::fabs(qHi) + std::fabs(qLo)) + 1e-9;
    if (st.valid && std::isfinite(st.wHi) && std::isfinite(st.wLo)) {
      st.wHi = std::max(AdaptWidth(st.wHi, heldHi), floorW);
      st.wLo = std::max(AdaptWidth(st.wLo, heldLo), floorW);
    } else {
      st.wHi = st.wLo = std::max(0.05 * (qHi - qLo), floorW);
    }
    st.valid = true;
    st.qHi = qHi;
    st.qLo = qLo;
  } else {
    st.valid = false;
  }
  return (qHi - qLo) / (1.0 - 0.8 * std::exp(-(sbM - saM) / 50000.0));
}

}  // namespace
}  // namespace oracle

namespace {

struct PathCase {
  const char* name;
  bool simd, simd512;
};

// The paths this processor can run.
std::vector<PathCase> Paths() {
  std::vector<PathCase> p = {{"portable", false, false}};
  if (detail::CpuHasAvx2()) p.push_back({"avx2", true, false});
  if (detail::CpuHasAvx2() && detail::CpuHasAvx512()) p.push_back({"avx512", true, true});
  return p;
}

enum class Terrain { kHills, kTerraces, kFlat, kZero, kHighNoise, kSpikes };

const char* Name(Terrain t) {
  switch (t) {
    case Terrain::kHills: return "hills";
    case Terrain::kTerraces: return "terraces";
    case Terrain::kFlat: return "flat";
    case Terrain::kZero: return "zero";
    case Terrain::kHighNoise: return "high noise";
    case Terrain::kSpikes: return "spikes";
  }
  return "?";
}

// Profiles that stress the samples (steep noise), the ties of the order statistics (terraces of
// whole metres, flat and zero ground: many equal residuals) and cancellation (a high plateau
// with centimetre noise).
std::vector<double> MakeProfile(Terrain t, int np, std::mt19937_64& rng) {
  std::normal_distribution<double> noise(0.0, 1.0);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  std::vector<double> e(np + 1);
  for (int k = 0; k <= np; ++k) {
    const double x = static_cast<double>(k) / np;
    switch (t) {
      case Terrain::kHills:
        e[k] = 300.0 + 150.0 * std::sin(9.0 * x) + 40.0 * std::sin(37.0 * x) + 5.0 * noise(rng);
        break;
      case Terrain::kTerraces:
        e[k] = std::floor(20.0 * std::sin(5.0 * x) + 3.0 * u01(rng)) * 10.0;
        break;
      case Terrain::kFlat: e[k] = 127.5; break;
      case Terrain::kZero: e[k] = 0.0; break;
      case Terrain::kHighNoise: e[k] = 8000.0 + 0.01 * noise(rng); break;
      case Terrain::kSpikes: e[k] = u01(rng) < 0.05 ? 900.0 * u01(rng) : 50.0; break;
    }
  }
  return e;
}

// One call of every path and of the oracle on the same range; the states are carried by the
// caller (one per path) so that the windows see the same histories as in the loss at every point.
struct Runner {
  std::vector<PathCase> paths = Paths();
  std::vector<detail::DeltaHState> states = std::vector<detail::DeltaHState>(paths.size());
  oracle::DeltaHState oracleState;
  std::vector<double> buf = std::vector<double>(detail::kDeltaHScratch);
  std::vector<double> obuf = std::vector<double>(oracle::kDeltaHScratch);
  int calls = 0;

  void Check(const double* e, int n, double dx, double sa, double sb) {
    SCOPED_TRACE("n " + std::to_string(n) + " sa " + std::to_string(sa) + " sb " +
                 std::to_string(sb));
    const double want = oracle::OracleDeltaHPoints(e, n, dx, sa, sb, oracleState, obuf.data(),
                                                   false, false);
    const double single = detail::DeltaH(e, n, dx, sa, sb);
    ASSERT_NEAR(want, single, 1e-9 * std::max(1.0, std::fabs(single)));
    for (size_t p = 0; p < paths.size(); ++p) {
      const double got = detail::DeltaHPoints(e, n, dx, sa, sb, states[p], buf.data(),
                                              paths[p].simd, paths[p].simd512);
      ASSERT_EQ(std::bit_cast<unsigned long long>(got), std::bit_cast<unsigned long long>(want))
          << paths[p].name << ": " << got << " vs " << want;
    }
    ++calls;
  }
};

// The loss at every point: prefixes 1..np with fit ranges from the 15 h / 10 % rule and
// horizons that wander; then random ranges (stale windows, sample grids of every size, ranges
// starting on a whole node, ending past the last node).
TEST(ItmDeltaH, EveryPathEqualsEarlierMethod) {
  std::mt19937_64 rng(2024);
  std::uniform_real_distribution<double> u01(0.0, 1.0);
  for (Terrain t : {Terrain::kHills, Terrain::kTerraces, Terrain::kFlat, Terrain::kZero,
                    Terrain::kHighNoise, Terrain::kSpikes}) {
    for (const double dx : {100.0, 30.0, 0.7}) {
      SCOPED_TRACE(std::string(Name(t)) + " dx " + std::to_string(dx));
      const int np = dx == 100.0 ? 1500 : 400;
      const auto e = MakeProfile(t, np, rng);
      Runner run;
      double dl1 = 0.0, dl2 = 0.0;
      for (int i = 1; i <= np; ++i) {
        const double d = i * dx;
        if (u01(rng) < 0.1 || dl1 > d) dl1 = d * u01(rng);
        if (u01(rng) < 0.1 || dl2 > d) dl2 = d * u01(rng);
        const double sa = std::min(15.0 * 10.0, 0.1 * dl1);
        const double sb = d - std::min(15.0 * 3.0, 0.1 * dl2);
        run.Check(e.data(), i, dx, sa, sb);
        if (HasFatalFailure()) return;
      }
      for (int r = 0; r < 400; ++r) {
        const int n = 1 + static_cast<int>(u01(rng) * np);
        double ua = u01(rng) * n, ub = u01(rng) * (n + 1.0);
        if (ua > ub) std::swap(ua, ub);
        switch (r % 5) {
          case 0: ua = std::floor(ua); break;                  // first sample on a node
          case 1: ub = n + u01(rng) * 0.999; break;            // last samples past node n
          case 2: ub = std::min(ua + 2.0 + 30.0 * u01(rng), n + 1.0); break;  // few intervals
          case 3: ua = 0.0, ub = n; break;                     // the whole profile
          default: break;
        }
        run.Check(e.data(), n, dx, ua * dx, ub * dx);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// With a separate ground under terminal B, the caller swaps the last point of the prefix in a
// copy of the profile: the last segment's samples must use it.
TEST(ItmDeltaH, LastPointSwappedPerPrefix) {
  std::mt19937_64 rng(77);
  const int np = 600;
  const double dx = 90.0;
  const auto e = MakeProfile(Terrain::kHills, np, rng);
  std::vector<double> ground(np + 1), work(e);
  for (int k = 0; k <= np; ++k) ground[k] = e[k] - 25.0 - 10.0 * std::sin(0.1 * k);
  Runner run;
  std::vector<double> prefix;
  for (int i = 2; i <= np; ++i) {
    work[i] = ground[i];
    const double sa = std::min(150.0, 0.01 * i * dx), sb = i * dx;  // last segment sampled
    run.Check(work.data(), i, dx, sa, sb);
    prefix.assign(e.begin(), e.begin() + i + 1);
    prefix[i] = ground[i];
    const double single = detail::DeltaH(prefix.data(), i, dx, sa, sb);
    for (size_t p = 0; p < run.paths.size(); ++p) {
      detail::DeltaHState fresh;
      const double got = detail::DeltaHPoints(work.data(), i, dx, sa, sb, fresh, run.buf.data(),
                                              run.paths[p].simd, run.paths[p].simd512);
      ASSERT_NEAR(got, single, 1e-9 * std::max(1.0, std::fabs(single))) << i;
    }
    work[i] = e[i];
    if (HasFatalFailure()) return;
  }
}

// The carried state only speeds the selection up: any state, however wrong, gives the value of
// a fresh one; ranges too short or outside the profile give 0.
TEST(ItmDeltaH, StateAndDegenerateRanges) {
  std::mt19937_64 rng(9);
  const int n = 800;
  const double dx = 50.0;
  const auto e = MakeProfile(Terrain::kSpikes, n, rng);
  const double inf = std::numeric_limits<double>::infinity();
  struct StateCase {
    double qHi, qLo, wHi, wLo;
  };
  const StateCase states[] = {
      {0, 0, 1e-9, 1e-9},    {1e6, -1e6, 1, 1},  {-5, 5, 0.5, 0.5},  {0, 0, inf, inf},
      {30, -30, 1e3, 1e-3},  {0, 0, 0, 0},       {200, 199, 1, 1},   {-1e300, 1e300, 1, 1},
  };
  std::vector<double> buf(detail::kDeltaHScratch);
  for (const auto& range : {std::pair{1000.0, 39000.0}, std::pair{0.0, 40000.0},
                            std::pair{12345.0, 12345.0 + 2 * dx}, std::pair{333.0, 9999.0}}) {
    for (const auto& path : Paths()) {
      detail::DeltaHState fresh;
      const double want = detail::DeltaHPoints(e.data(), n, dx, range.first, range.second, fresh,
                                               buf.data(), path.simd, path.simd512);
      EXPECT_NEAR(want, detail::DeltaH(e.data(), n, dx, range.first, range.second),
                  1e-9 * std::max(1.0, std::fabs(want)));
      for (const auto& sc : states) {
        detail::DeltaHState st{true, sc.qHi, sc.qLo, sc.wHi, sc.wLo};
        EXPECT_EQ(detail::DeltaHPoints(e.data(), n, dx, range.first, range.second, st, buf.data(),
                                       path.simd, path.simd512),
                  want)
            << path.name << " state " << sc.qHi << " " << sc.qLo << " " << sc.wHi;
      }
    }
  }
  struct Degenerate {
    double sa, sb;
  };
  const Degenerate bad[] = {
      {1000.0, 1000.0 + 1.99 * dx}, {5000.0, 4000.0}, {-1.0, 20000.0}, {0.0, (n + 1.01) * dx},
      {0.0, std::nan("")},
  };
  for (const auto& b : bad)
    for (const auto& path : Paths()) {
      detail::DeltaHState st;
      EXPECT_EQ(detail::DeltaHPoints(e.data(), n, dx, b.sa, b.sb, st, buf.data(), path.simd,
                                     path.simd512),
                0.0)
          << path.name << " " << b.sa << " " << b.sb;
    }
}

}  // namespace
}  // namespace vantrel::itm
