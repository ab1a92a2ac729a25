// Longley-Rice ITM 1.2.2: delta h of every prefix of a profile (see itm_deltah.h).
#include "vnwdlx32/itm/itm_deltah.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_simd.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel::itm::detail {

namespace {
constexpr int kDhBuf = kDeltaHScratch / 3;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Half-width update from the number of residuals the window held (0: the quantile was outside).
double AdaptWidth(double w, int held) {
  if (held == 0) return w * 3.0;
  if (held > kDeltaHHeldMax) return w * 0.5;
  if (held < kDeltaHHeldMin) return w * 1.5;
  return w;
}

// The resampling and fit of one delta h evaluation. Every implementation below (portable, AVX2,
// AVX-512) produces bit-identical samples, line and residuals:
// - sample j at t = ua + j step, segment kap = ceil(t) - 1 limited to kaLo .. n - 1, value
//   e[kap+1] + (e[kap+1] - e[kap]) ((t - kap) - 1);
// - the fit sums in 16 lanes by j mod 16, each lane in increasing j, the lanes added in the
//   fixed tree of Reduce16, then the half weights of the two end samples taken off;
// - the line c0 + j bs from the per-size factors of FitFactors (no division), residuals
//   s_j - (c0 + j bs).
// No fused multiply-add anywhere.
struct DeltaHGridFit {
  double ua = 0, step = 0;
  int n = 0, ns = 0, mm = 0, kaLo = 0;
};

struct Line {
  double c0 = 0, bs = 0;
};

// Window bounds: [hiL, hiU] around the last upper quantile, [loL, loU] around the lower one.
struct Windows {
  double hiL = 0, hiU = 0, loL = 0, loU = 0;
};

// What the residual pass saw: residuals above hiU / below loL, and how many of them it collected
// inside each window.
struct WindowPass {
  int above = 0, below = 0, nh = 0, nl = 0;
};

// For each sample count 10 m - 5 (len = ns - 1 = 10 m - 6, m = 4..25): the slope factor
// 12 / ((len^2 + 2) len) of the fit and 1 / len.
struct FitFactors {
  double slope[26], invLen[26];
};
constexpr FitFactors MakeFitFactors() {
  FitFactors t{};
  for (int m = 4; m <= 25; ++m) {
    const double len = 10 * m - 6;
    t.slope[m] = 12.0 / ((len * len + 2.0) * len);
    t.invLen[m] = 1.0 / len;
  }
  return t;
}
constexpr FitFactors kFit = MakeFitFactors();

// kIdx.d[k] = k - 128: the sample indices j (at kJ + j) and the fit weights j - mid (at
// kJ - mid + j) as vectors straight from memory, for j - mid >= -128 and j < 272.
struct IndexTable {
  alignas(64) double d[400];
};
constexpr IndexTable MakeIndexTable() {
  IndexTable t{};
  for (int k = 0; k < 400; ++k) t.d[k] = k - 128;
  return t;
}
constexpr IndexTable kIdx = MakeIndexTable();
const double* const kJ = kIdx.d + 128;

// Always inlined, here and in LineFromTotals: called from the vector paths, a helper of its own
// would run as plain SSE code while the upper halves of the vector registers are still in use,
// which costs hundreds of cycles a call on some processors (GCC puts no vzeroupper before it).
// Sum of 16 lane sums: pairs 8 apart, then 4, 2 and 1 apart.
inline __attribute__((always_inline)) double Reduce16(const double* a) {
  double t8[8];
  for (int l = 0; l < 8; ++l) t8[l] = a[l] + a[l + 8];
  const double t4[4] = {t8[0] + t8[4], t8[1] + t8[5], t8[2] + t8[6], t8[3] + t8[7]};
  return (t4[0] + t4[2]) + (t4[1] + t4[3]);
}

// Fit line from the totals of the samples (sumAll) and of the samples weighted by j - mid
// (sumWAll), both over all samples at full weight.
inline __attribute__((always_inline)) Line LineFromTotals(const double* s, const DeltaHGridFit& g,
                                                         double sumAll, double sumWAll) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  const double sumA = sumAll - 0.5 * (s[0] + s[ns - 1]);
  const double sumB = sumWAll - 0.5 * (s[0] * -mid + s[ns - 1] * mid);
  const double mean = sumA * kFit.invLen[g.mm];
  const double beta = kFit.slope[g.mm] * sumB;
  return {mean - beta * mid, beta};
}

// The first block start j (a multiple of width) from which the blocks of width lanes need the
// upper limit on their nodes: the last lane's position ua + (j + width - 1) step lies past node
// n (ns where none does). That position grows with j, so the search runs back from the last
// block. Always inlined: the vector paths call it.
inline __attribute__((always_inline)) int FirstClampedBlock(const DeltaHGridFit& g, int width) {
  auto past = [&g, width](int j) { return g.ua + (j + width - 1) * g.step > g.n; };
  int j = (g.ns - 1) / width * width;
  if (!past(j)) return g.ns;
  while (j >= width && past(j - width)) j -= width;
  return j;
}

// Portable: samples and sums in one pass, then the line.
Line SampleFitScalar(const double* e, const DeltaHGridFit& g, double* s) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  double a[16] = {}, b[16] = {};
  for (int j = 0; j < ns; ++j) {
    const double v = DeltaHSample(e, g.n, g.kaLo, g.ua + j * g.step);
    s[j] = v;
    a[j & 15] += v;
    b[j & 15] += v * (j - mid);
  }
  return LineFromTotals(s, g, Reduce16(a), Reduce16(b));
}

void ResidualsScalar(double* s, int ns, const Line& l) {
  for (int q = 0; q < ns; ++q) s[q] = s[q] - (l.c0 + q * l.bs);
}

// The residuals of the samples s (left as they are) counted and collected against the windows.
WindowPass WindowPassScalar(const double* s, int ns, const Line& l, const Windows& lim,
                            double* winHi, double* winLo) {
  int above = 0, below = 0, nh = 0, nl = 0;
  for (int q = 0; q < ns; ++q) {
    const double r = s[q] - (l.c0 + q * l.bs);
    above += r > lim.hiU;
    winHi[nh] = r;
    nh += (r >= lim.hiL) & (r <= lim.hiU);
    below += r < lim.loL;
    winLo[nl] = r;
    nl += (r >= lim.loL) & (r <= lim.loU);
  }
  return {above, below, nh, nl};
}

// k-th largest (1-based) of v[0..n), 1 <= k <= n, no NaN: the smallest value with fewer than k
// values greater than it (every such value is at least the k-th largest, which is one of them).
// Equal values may differ in the sign of zero; the caller makes zeros positive.
double KthLargestScalar(const double* v, int n, int k) {
  double best = kInf;
  for (int i = 0; i < n; ++i) {
    int gt = 0;
    for (int j = 0; j < n; ++j) gt += v[j] > v[i];
    best = gt < k && v[i] < best ? v[i] : best;
  }
  return best;
}

// One window [lo, hi] over the residuals r[0..ns): those above hi and below lo are counted, those
// inside collected into out (which holds ns + 8 values).
struct WindowCount {
  int above = 0, below = 0, in = 0;
};

WindowCount CountCollectScalar(const double* r, int ns, double lo, double hi, double* out) {
  WindowCount c;
  for (int q = 0; q < ns; ++q) {
    const double x = r[q];
    c.above += x > hi;
    c.below += x < lo;
    out[c.in] = x;
    c.in += (x >= lo) & (x <= hi);
  }
  return c;
}

// Values of r[0..n) above pAbove packed into gt and below pBelow into lt (each holding n + 8
// values); returns the two counts.
struct Split {
  int above = 0, below = 0;
};
// The same, one value at a time from r[q] on, continuing the counts c.
inline Split PartitionFrom(const double* r, int q, int n, double pAbove, double pBelow, double* gt,
                           double* lt, Split c) {
  for (; q < n; ++q) {
    const double x = r[q];
    gt[c.above] = x;
    c.above += x > pAbove;
    lt[c.below] = x;
    c.below += x < pBelow;
  }
  return c;
}
#if defined(__x86_64__)
// What the processor runs (vnwdlx32/simdpath.h); which path a call takes is the process's
// choice, asked at every call (UseAvx2, UseAvx512 there).
bool CpuHasAvx2Impl() { return simd::WidestSimdPath() >= simd::SimdPath::Avx2; }
bool CpuHasAvx512Impl() { return simd::WidestSimdPath() == simd::SimdPath::Avx512; }

// GCC 12 reports its own AVX-512 intrinsics (their undefined pass-through operands) as maybe
// uninitialized (or uninitialized) once inlined here.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a GCC warning only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"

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

// The sample positions as vectors.
struct Grid4 {
  __m256d ua, step, hi, lo;
  int jClamp;  // the first block that may leave the profile (FirstClampedBlock)
};

// AVX2, in two passes over the blocks of 4 samples, so that a block's chain of dependent
// operations is short (one long chain per block limits how many blocks the processor overlaps).
// First pass: for samples j .. j + 3 (vj holds j .. j + 3), the right-hand node c = kap + 1 of
// each segment into ic, and the fraction t - c, which equals (t - kap) - 1 bit for bit (both
// differences are exact: t lies within one interval of kap and of c), into s. Only a block whose
// first sample may sit on node kaLo or whose last lane lies past node n needs the limits on c.
template <bool kClamp>
VN_AVX2_INLINE void Nodes4(const Grid4& c, int j, int* ic, double* s) {
  const __m256d t = _mm256_add_pd(c.ua, _mm256_mul_pd(_mm256_load_pd(kJ + j), c.step));
  __m256d cc = _mm256_ceil_pd(t);
  if (kClamp) cc = _mm256_max_pd(_mm256_min_pd(cc, c.hi), c.lo);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(ic + j), _mm256_cvttpd_epi32(cc));
  _mm256_storeu_pd(s + j, _mm256_sub_pd(t, cc));
}

// Second pass: the two nodes of each segment from one 16-byte load of (e[kap], e[kap + 1])
// (faster than gathers), samples j .. j + 3 stored over their fractions and added to the lane
// sums va, vb; j moves on by 4. The weights j - mid (w[j], exact: mid is a whole number) come
// from the index table, which keeps the eight lane sums in registers.
VN_AVX2_INLINE void Fit4(const double* em1, const int* ic, double* s, const double* w, int& j,
                         __m256d& va, __m256d& vb) {
  const __m256d p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(em1 + ic[j])),
                                           _mm_loadu_pd(em1 + ic[j + 2]), 1);
  const __m256d p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(em1 + ic[j + 1])),
                                           _mm_loadu_pd(em1 + ic[j + 3]), 1);
  const __m256d el = _mm256_unpacklo_pd(p02, p13), er = _mm256_unpackhi_pd(p02, p13);
  const __m256d v = _mm256_add_pd(er, _mm256_mul_pd(_mm256_sub_pd(er, el), _mm256_loadu_pd(s + j)));
  _mm256_storeu_pd(s + j, v);
  va = _mm256_add_pd(va, v);
  vb = _mm256_add_pd(vb, _mm256_mul_pd(v, _mm256_loadu_pd(w + j)));
  j += 4;
}

// AVX2: 16 samples a step, one accumulator per group of 4 lanes; the last samples one by one.
VN_AVX2 Line SampleFitAvx2(const double* e, const DeltaHGridFit& g, double* s) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  const Grid4 c{_mm256_set1_pd(g.ua), _mm256_set1_pd(g.step), _mm256_set1_pd(g.n),
                _mm256_set1_pd(g.kaLo + 1), FirstClampedBlock(g, 4)};
  const double* w = kJ - (ns - 1) / 2;  // w[j] = j - mid
  const double* em1 = e - 1;  // em1[c] = e[kap], em1[c + 1] = e[kap + 1]
  alignas(32) int ic[kDhBuf];
  // The first block and those from jClamp on take the limits (see Nodes4).
  int q = 0;
  if (q + 4 <= ns) Nodes4<true>(c, q, ic, s), q += 4;
  for (; q + 4 <= ns && q < c.jClamp; q += 4) Nodes4<false>(c, q, ic, s);
  for (; q + 4 <= ns; q += 4) Nodes4<true>(c, q, ic, s);
  __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
  __m256d b0 = a0, b1 = a0, b2 = a0, b3 = a0;
  int j = 0;
  while (j + 16 <= ns) {
    Fit4(em1, ic, s, w, j, a0, b0);
    Fit4(em1, ic, s, w, j, a1, b1);
    Fit4(em1, ic, s, w, j, a2, b2);
    Fit4(em1, ic, s, w, j, a3, b3);
  }
  if (j + 4 <= ns) Fit4(em1, ic, s, w, j, a0, b0);
  if (j + 4 <= ns) Fit4(em1, ic, s, w, j, a1, b1);
  if (j + 4 <= ns) Fit4(em1, ic, s, w, j, a2, b2);
  alignas(32) double a[16], b[16];
  _mm256_store_pd(a, a0);
  _mm256_store_pd(a + 4, a1);
  _mm256_store_pd(a + 8, a2);
  _mm256_store_pd(a + 12, a3);
  _mm256_store_pd(b, b0);
  _mm256_store_pd(b + 4, b1);
  _mm256_store_pd(b + 8, b2);
  _mm256_store_pd(b + 12, b3);
  for (; j < ns; ++j) {
    const double v = DeltaHSample(e, g.n, g.kaLo, g.ua + j * g.step);
    s[j] = v;
    a[j & 15] += v;
    b[j & 15] += v * (j - mid);
  }
  return LineFromTotals(s, g, Reduce16(a), Reduce16(b));
}

VN_AVX2 void ResidualsAvx2(double* s, int ns, const Line& l) {
  const __m256d vc0 = _mm256_set1_pd(l.c0), vbs = _mm256_set1_pd(l.bs), four = _mm256_set1_pd(4.0);
  __m256d vj = _mm256_setr_pd(0, 1, 2, 3);
  int q = 0;
  for (; q + 4 <= ns; q += 4) {
    _mm256_storeu_pd(s + q, _mm256_sub_pd(_mm256_loadu_pd(s + q),
                                          _mm256_add_pd(vc0, _mm256_mul_pd(vj, vbs))));
    vj = _mm256_add_pd(vj, four);
  }
  for (; q < ns; ++q) s[q] = s[q] - (l.c0 + q * l.bs);
}

VN_AVX2 WindowPass WindowPassAvx2(const double* s, int ns, const Line& l, const Windows& lim,
                                  double* winHi, double* winLo) {
  const __m256d vc0 = _mm256_set1_pd(l.c0), vbs = _mm256_set1_pd(l.bs), four = _mm256_set1_pd(4.0);
  const __m256d hiL = _mm256_set1_pd(lim.hiL), hiU = _mm256_set1_pd(lim.hiU);
  const __m256d loL = _mm256_set1_pd(lim.loL), loU = _mm256_set1_pd(lim.loU);
  __m256d vj = _mm256_setr_pd(0, 1, 2, 3);
  __m256i above = _mm256_setzero_si256(), below = _mm256_setzero_si256();
  int nh = 0, nl = 0, q = 0;
  for (; q + 4 <= ns; q += 4) {
    const __m256d r =
        _mm256_sub_pd(_mm256_loadu_pd(s + q), _mm256_add_pd(vc0, _mm256_mul_pd(vj, vbs)));
    vj = _mm256_add_pd(vj, four);
    const __m256d gtU = _mm256_cmp_pd(r, hiU, _CMP_GT_OQ), ltL = _mm256_cmp_pd(r, loL, _CMP_LT_OQ);
    above = _mm256_sub_epi64(above, _mm256_castpd_si256(gtU));
    below = _mm256_sub_epi64(below, _mm256_castpd_si256(ltL));
    // In the windows: r >= hiL and not above hiU; r <= loU and not below loL (never for NaN).
    const int mh = _mm256_movemask_pd(_mm256_andnot_pd(gtU, _mm256_cmp_pd(r, hiL, _CMP_GE_OQ)));
    const int ml = _mm256_movemask_pd(_mm256_andnot_pd(ltL, _mm256_cmp_pd(r, loU, _CMP_LE_OQ)));
    const __m256 rf = _mm256_castpd_ps(r);
    _mm256_storeu_pd(winHi + nh, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                     rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                             kCompress.idx[mh])))));
    nh += __builtin_popcount(static_cast<unsigned>(mh));
    _mm256_storeu_pd(winLo + nl, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                     rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                             kCompress.idx[ml])))));
    nl += __builtin_popcount(static_cast<unsigned>(ml));
  }
  alignas(32) long long ca[4], cb[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ca), above);
  _mm256_store_si256(reinterpret_cast<__m256i*>(cb), below);
  WindowPass w;
  w.above = static_cast<int>(ca[0] + ca[1] + ca[2] + ca[3]);
  w.below = static_cast<int>(cb[0] + cb[1] + cb[2] + cb[3]);
  for (; q < ns; ++q) {
    const double r = s[q] - (l.c0 + q * l.bs);
    w.above += r > lim.hiU;
    winHi[nh] = r;
    nh += (r >= lim.hiL) & (r <= lim.hiU);
    w.below += r < lim.loL;
    winLo[nl] = r;
    nl += (r >= lim.loL) & (r <= lim.loU);
  }
  w.nh = nh;
  w.nl = nl;
  return w;
}

// k-th largest (1-based) of v[0..n), 1 <= k <= n <= 4 NV, as KthLargestScalar finds it: for
// every value the count of those greater (gt), four values a vector, then the smallest value
// with gt < k. Lanes past n hold +infinity (never below the answer).
template <int NV>
VN_AVX2 double KthLargestAvx2(const double* v, int n, int k) {
  // Unrolled so that the values and counts stay in registers: through memory, every count
  // would wait on its own store of the last round.
  const __m256d inf = _mm256_set1_pd(kInf);
  const __m256i lane = _mm256_setr_epi64x(0, 1, 2, 3);
  __m256d xs[NV];
  __m256i gt[NV];
#pragma GCC unroll 8
  for (int u = 0; u < NV; ++u) {
    const __m256i in = _mm256_cmpgt_epi64(_mm256_set1_epi64x(n - 4 * u), lane);
    xs[u] = _mm256_blendv_pd(inf, _mm256_maskload_pd(v + 4 * u, in), _mm256_castsi256_pd(in));
    gt[u] = _mm256_setzero_si256();
  }
  for (int i = 0; i < n; ++i) {
    const __m256d b = _mm256_broadcast_sd(v + i);
#pragma GCC unroll 8
    for (int u = 0; u < NV; ++u)
      gt[u] = _mm256_sub_epi64(gt[u], _mm256_castpd_si256(_mm256_cmp_pd(b, xs[u], _CMP_GT_OQ)));
  }
  const __m256i km1 = _mm256_set1_epi64x(k - 1);
  __m256d best = inf;
#pragma GCC unroll 8
  for (int u = 0; u < NV; ++u) {
    const __m256d out = _mm256_castsi256_pd(_mm256_cmpgt_epi64(gt[u], km1));  // gt >= k
    best = _mm256_min_pd(best, _mm256_blendv_pd(xs[u], inf, out));
  }
  const __m128d h = _mm_min_pd(_mm256_castpd256_pd128(best), _mm256_extractf128_pd(best, 1));
  return _mm_cvtsd_f64(_mm_min_sd(h, _mm_unpackhi_pd(h, h)));
}

VN_AVX2 WindowCount CountCollectAvx2(const double* r, int ns, double lo, double hi, double* out) {
  const __m256d vlo = _mm256_set1_pd(lo), vhi = _mm256_set1_pd(hi);
  __m256i above = _mm256_setzero_si256(), below = _mm256_setzero_si256();
  int in = 0, q = 0;
  for (; q + 4 <= ns; q += 4) {
    const __m256d x = _mm256_loadu_pd(r + q);
    const __m256d gt = _mm256_cmp_pd(x, vhi, _CMP_GT_OQ), lt = _mm256_cmp_pd(x, vlo, _CMP_LT_OQ);
    above = _mm256_sub_epi64(above, _mm256_castpd_si256(gt));
    below = _mm256_sub_epi64(below, _mm256_castpd_si256(lt));
    const int m = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(x, vlo, _CMP_GE_OQ), _mm256_cmp_pd(x, vhi, _CMP_LE_OQ)));
    _mm256_storeu_pd(out + in, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                   _mm256_castpd_ps(x), _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                                            kCompress.idx[m])))));
    in += kCompress.count[m];
  }
  alignas(32) long long ca[4], cb[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ca), above);
  _mm256_store_si256(reinterpret_cast<__m256i*>(cb), below);
  WindowCount c;
  c.above = static_cast<int>(ca[0] + ca[1] + ca[2] + ca[3]);
  c.below = static_cast<int>(cb[0] + cb[1] + cb[2] + cb[3]);
  for (; q < ns; ++q) {
    const double x = r[q];
    c.above += x > hi;
    c.below += x < lo;
    out[in] = x;
    in += (x >= lo) & (x <= hi);
  }
  c.in = in;
  return c;
}

// PartitionFrom four values a vector.
VN_AVX2 Split PartitionAvx2(const double* r, int n, double pAbove, double pBelow, double* gt,
                            double* lt) {
  const __m256d va = _mm256_set1_pd(pAbove), vb = _mm256_set1_pd(pBelow);
  Split c;
  int q = 0;
  for (; q + 4 <= n; q += 4) {
    const __m256d x = _mm256_loadu_pd(r + q);
    const int mg = _mm256_movemask_pd(_mm256_cmp_pd(x, va, _CMP_GT_OQ));
    const int ml = _mm256_movemask_pd(_mm256_cmp_pd(x, vb, _CMP_LT_OQ));
    const __m256 xf = _mm256_castpd_ps(x);
    _mm256_storeu_pd(gt + c.above, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                       xf, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                               kCompress.idx[mg])))));
    _mm256_storeu_pd(lt + c.below, _mm256_castps_pd(_mm256_permutevar8x32_ps(
                                       xf, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                               kCompress.idx[ml])))));
    c.above += kCompress.count[mg];
    c.below += kCompress.count[ml];
  }
  return PartitionFrom(r, q, n, pAbove, pBelow, gt, lt, c);
}

struct Grid8 {
  __m512d ua, step, hi, lo;
  int n;              // intervals of the profile: e[0..n]
  bool window;        // the nodes of a block may come from a window of 24 values (step <= 3)
};

// Lanes of the first `count` values (count may be negative or beyond 8).
VN_AVX512_INLINE __mmask8 FirstLanes(long long count) {
  return count >= 8 ? static_cast<__mmask8>(0xff)
                    : count <= 0 ? static_cast<__mmask8>(0) : static_cast<__mmask8>((1u << count) - 1);
}

// AVX-512: samples j .. j + 7 (vj holds j .. j + 7), formed as Samples4 does; clamp: the block
// may start on node kaLo or leave the profile, and then every lane's node is limited to
// kaLo + 1 .. n, so the loads stay inside the profile even for the lanes past the last sample.
VN_AVX512_INLINE __m512d Samples8(const double* em1, bool clamp, const Grid8& c, __m512d vj) {
  const __m512d t = _mm512_add_pd(c.ua, _mm512_mul_pd(vj, c.step));
  __m512d cc = _mm512_roundscale_pd(t, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  if (clamp) cc = _mm512_max_pd(_mm512_min_pd(cc, c.hi), c.lo);
  if (!clamp && c.window) {
    // The nodes em1[c] and em1[c + 1] of the 8 lanes lie in the 24 values from em1[c0] (c0 the
    // first lane's, the smallest) when the block spans at most 22 nodes: three loads (masked at
    // the profile's end) and lane selections in place of eight loads and inserts. The values
    // selected, hence the samples, are the same.
    const __m512i ic = _mm512_cvttpd_epi64(cc);
    const long long c0 = _mm_cvtsi128_si64(_mm512_castsi512_si128(ic));
    const __m512i idx = _mm512_sub_epi64(ic, _mm512_set1_epi64(c0));
    if (_mm512_cmpgt_epi64_mask(idx, _mm512_set1_epi64(22)) == 0) {
      const long long avail = static_cast<long long>(c.n) + 2 - c0;  // em1[c0 .. n + 1] = e[c0 - 1 .. n]
      const double* w = em1 + c0;
      const __m512d w0 = _mm512_maskz_loadu_pd(FirstLanes(avail), w);
      const __m512d w1 = _mm512_maskz_loadu_pd(FirstLanes(avail - 8), w + 8);
      const __m512d w2 = _mm512_maskz_loadu_pd(FirstLanes(avail - 16), w + 16);
      const __m512i idx1 = _mm512_add_epi64(idx, _mm512_set1_epi64(1));
      const __m512i sixteen = _mm512_set1_epi64(16);
      const __m512d el = _mm512_mask_blend_pd(_mm512_cmpge_epi64_mask(idx, sixteen),
                                              _mm512_permutex2var_pd(w0, idx, w1),
                                              _mm512_permutexvar_pd(idx, w2));
      const __m512d er = _mm512_mask_blend_pd(_mm512_cmpge_epi64_mask(idx1, sixteen),
                                              _mm512_permutex2var_pd(w0, idx1, w1),
                                              _mm512_permutexvar_pd(idx1, w2));
      return _mm512_add_pd(er, _mm512_mul_pd(_mm512_sub_pd(er, el), _mm512_sub_pd(t, cc)));
    }
  }
  alignas(64) long long ik[8];
  _mm512_store_si512(ik, _mm512_cvttpd_epi64(cc));
  __asm__("" : "+m"(ik));  // read the indices back as integers
  __m512d pa = _mm512_zextpd128_pd512(_mm_loadu_pd(em1 + ik[0]));
  __m512d pb = _mm512_zextpd128_pd512(_mm_loadu_pd(em1 + ik[1]));
  pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[2]), 1);
  pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[3]), 1);
  pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[4]), 2);
  pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[5]), 2);
  pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[6]), 3);
  pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[7]), 3);
  const __m512d el = _mm512_unpacklo_pd(pa, pb), er = _mm512_unpackhi_pd(pa, pb);
  return _mm512_add_pd(er, _mm512_mul_pd(_mm512_sub_pd(er, el), _mm512_sub_pd(t, cc)));
}

// AVX-512: 16 samples a step, lanes j mod 16 = 0..7 in one accumulator and 8..15 in the other;
// the last (up to 15) samples in masked blocks. The totals in the tree of Reduce16.
VN_AVX512 Line SampleFitAvx512(const double* e, const DeltaHGridFit& g, double* s) {
  const int ns = g.ns;
  const Grid8 c{_mm512_set1_pd(g.ua), _mm512_set1_pd(g.step), _mm512_set1_pd(g.n),
                _mm512_set1_pd(g.kaLo + 1), g.n, g.step <= 3.0};
  const double* w = kJ - (ns - 1) / 2;  // w[j] = j - mid
  const double* em1 = e - 1;            // em1[c] = e[kap], em1[c + 1] = e[kap + 1]
  const int jClamp = FirstClampedBlock(g, 8);
  __m512d a0 = _mm512_setzero_pd(), a1 = a0, b0 = a0, b1 = a0;
  int j = 0;
  for (; j + 16 <= ns; j += 16) {
    const __m512d v0 = Samples8(em1, j == 0 || j >= jClamp, c, _mm512_load_pd(kJ + j));
    _mm512_storeu_pd(s + j, v0);
    a0 = _mm512_add_pd(a0, v0);
    b0 = _mm512_add_pd(b0, _mm512_mul_pd(v0, _mm512_loadu_pd(w + j)));
    const __m512d v1 = Samples8(em1, j + 8 >= jClamp, c, _mm512_load_pd(kJ + j + 8));
    _mm512_storeu_pd(s + j + 8, v1);
    a1 = _mm512_add_pd(a1, v1);
    b1 = _mm512_add_pd(b1, _mm512_mul_pd(v1, _mm512_loadu_pd(w + j + 8)));
  }
  if (j < ns) {
    const int left = ns - j;
    const __mmask8 m0 = FirstLanes(left);
    const __m512d v0 = Samples8(em1, j == 0 || j >= jClamp, c, _mm512_load_pd(kJ + j));
    _mm512_mask_storeu_pd(s + j, m0, v0);
    a0 = _mm512_mask_add_pd(a0, m0, a0, v0);
    b0 = _mm512_mask_add_pd(b0, m0, b0, _mm512_mul_pd(v0, _mm512_loadu_pd(w + j)));
    if (left > 8) {
      const __mmask8 m1 = static_cast<__mmask8>((1u << (left - 8)) - 1);
      const __m512d v1 = Samples8(em1, j + 8 >= jClamp, c, _mm512_load_pd(kJ + j + 8));
      _mm512_mask_storeu_pd(s + j + 8, m1, v1);
      a1 = _mm512_mask_add_pd(a1, m1, a1, v1);
      b1 = _mm512_mask_add_pd(b1, m1, b1, _mm512_mul_pd(v1, _mm512_loadu_pd(w + j + 8)));
    }
  }
  // Reduce16: lanes 8 apart (the two accumulators), then 4, 2 and 1 apart.
  const __m512d ta = _mm512_add_pd(a0, a1), tb = _mm512_add_pd(b0, b1);
  const __m256d qa = _mm256_add_pd(_mm512_castpd512_pd256(ta), _mm512_extractf64x4_pd(ta, 1));
  const __m256d qb = _mm256_add_pd(_mm512_castpd512_pd256(tb), _mm512_extractf64x4_pd(tb, 1));
  const __m128d ha = _mm_add_pd(_mm256_castpd256_pd128(qa), _mm256_extractf128_pd(qa, 1));
  const __m128d hb = _mm_add_pd(_mm256_castpd256_pd128(qb), _mm256_extractf128_pd(qb, 1));
  const double sumAll = _mm_cvtsd_f64(_mm_add_sd(ha, _mm_unpackhi_pd(ha, ha)));
  const double sumWAll = _mm_cvtsd_f64(_mm_add_sd(hb, _mm_unpackhi_pd(hb, hb)));
  return LineFromTotals(s, g, sumAll, sumWAll);
}

VN_AVX512 void ResidualsAvx512(double* s, int ns, const Line& l) {
  const __m512d vc0 = _mm512_set1_pd(l.c0), vbs = _mm512_set1_pd(l.bs), eight = _mm512_set1_pd(8.0);
  __m512d vj = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  for (int q = 0; q < ns; q += 8) {
    const __mmask8 m = FirstLanes(ns - q);
    const __m512d r = _mm512_sub_pd(_mm512_maskz_loadu_pd(m, s + q),
                                    _mm512_add_pd(vc0, _mm512_mul_pd(vj, vbs)));
    _mm512_mask_storeu_pd(s + q, m, r);
    vj = _mm512_add_pd(vj, eight);
  }
}

// One block of the AVX-512 window pass: r the residuals, m the lanes in use.
struct WindowAcc512 {
  __m512i above, below;
  long nh, nl;
};

VN_AVX512_INLINE void WindowBlock512(__m512d r, __mmask8 m, const Windows& lim, double* winHi,
                                     double* winLo, WindowAcc512& a) {
  const __m512i one = _mm512_set1_epi64(1);
  const __mmask8 gtU = _mm512_mask_cmp_pd_mask(m, r, _mm512_set1_pd(lim.hiU), _CMP_GT_OQ);
  const __mmask8 ltL = _mm512_mask_cmp_pd_mask(m, r, _mm512_set1_pd(lim.loL), _CMP_LT_OQ);
  a.above = _mm512_mask_add_epi64(a.above, gtU, a.above, one);
  a.below = _mm512_mask_add_epi64(a.below, ltL, a.below, one);
  // In the windows: r >= hiL and not above hiU; r <= loU and not below loL (never for NaN).
  const __mmask8 mh =
      _kandn_mask8(gtU, _mm512_mask_cmp_pd_mask(m, r, _mm512_set1_pd(lim.hiL), _CMP_GE_OQ));
  const __mmask8 ml =
      _kandn_mask8(ltL, _mm512_mask_cmp_pd_mask(m, r, _mm512_set1_pd(lim.loU), _CMP_LE_OQ));
  _mm512_storeu_pd(winHi + a.nh, _mm512_maskz_compress_pd(mh, r));
  a.nh += __builtin_popcount(mh);
  _mm512_storeu_pd(winLo + a.nl, _mm512_maskz_compress_pd(ml, r));
  a.nl += __builtin_popcount(ml);
}

VN_AVX512 WindowPass WindowPassAvx512(const double* s, int ns, const Line& l, const Windows& lim,
                                      double* winHi, double* winLo) {
  const __m512d vc0 = _mm512_set1_pd(l.c0), vbs = _mm512_set1_pd(l.bs);
  WindowAcc512 a{_mm512_setzero_si512(), _mm512_setzero_si512(), 0, 0};
  int q = 0;
  for (; q + 8 <= ns; q += 8) {
    const __m512d r = _mm512_sub_pd(_mm512_loadu_pd(s + q),
                                    _mm512_add_pd(vc0, _mm512_mul_pd(_mm512_load_pd(kJ + q), vbs)));
    WindowBlock512(r, 0xff, lim, winHi, winLo, a);
  }
  if (q < ns) {
    const __mmask8 m = static_cast<__mmask8>((1u << (ns - q)) - 1);
    const __m512d r = _mm512_sub_pd(_mm512_maskz_loadu_pd(m, s + q),
                                    _mm512_add_pd(vc0, _mm512_mul_pd(_mm512_load_pd(kJ + q), vbs)));
    WindowBlock512(r, m, lim, winHi, winLo, a);
  }
  WindowPass w;
  w.above = static_cast<int>(_mm512_reduce_add_epi64(a.above));
  w.below = static_cast<int>(_mm512_reduce_add_epi64(a.below));
  w.nh = static_cast<int>(a.nh);
  w.nl = static_cast<int>(a.nl);
  return w;
}

VN_AVX512 WindowCount CountCollectAvx512(const double* r, int ns, double lo, double hi,
                                         double* out) {
  const __m512d vlo = _mm512_set1_pd(lo), vhi = _mm512_set1_pd(hi);
  WindowCount c;
  for (int q = 0; q < ns; q += 8) {
    const __mmask8 m = FirstLanes(ns - q);
    const __m512d x = _mm512_maskz_loadu_pd(m, r + q);
    c.above += __builtin_popcount(_mm512_mask_cmp_pd_mask(m, x, vhi, _CMP_GT_OQ));
    c.below += __builtin_popcount(_mm512_mask_cmp_pd_mask(m, x, vlo, _CMP_LT_OQ));
    const __mmask8 mi =
        _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(m, x, vlo, _CMP_GE_OQ), x, vhi, _CMP_LE_OQ);
    _mm512_storeu_pd(out + c.in, _mm512_maskz_compress_pd(mi, x));
    c.in += __builtin_popcount(mi);
  }
  return c;
}

// k-th largest (1-based) of v[0..n), 1 <= k <= n <= 8 NV, as KthLargestAvx2 finds it, eight
// values a vector.
template <int NV>
VN_AVX512 double KthLargestAvx512(const double* v, int n, int k) {
  __m512d xs[NV];
  __m512i gt[NV];
  __mmask8 valid[NV];
  for (int u = 0; u < NV; ++u) {
    const int left = n - 8 * u;
    valid[u] = FirstLanes(left);
    xs[u] = _mm512_maskz_loadu_pd(valid[u], v + 8 * u);
    gt[u] = _mm512_setzero_si512();
  }
  const __m512i one = _mm512_set1_epi64(1);
  for (int i = 0; i < n; ++i) {
    const __m512d b = _mm512_set1_pd(v[i]);
    for (int u = 0; u < NV; ++u)
      gt[u] = _mm512_mask_add_epi64(gt[u], _mm512_cmp_pd_mask(xs[u], b, _CMP_LT_OQ), gt[u], one);
  }
  const __m512i kv = _mm512_set1_epi64(k);
  __m512d best = _mm512_set1_pd(kInf);
  for (int u = 0; u < NV; ++u)
    best = _mm512_mask_min_pd(
        best, _mm512_mask_cmp_epi64_mask(valid[u], gt[u], kv, _MM_CMPINT_LT), best, xs[u]);
  const __m256d q = _mm256_min_pd(_mm512_castpd512_pd256(best), _mm512_extractf64x4_pd(best, 1));
  const __m128d h = _mm_min_pd(_mm256_castpd256_pd128(q), _mm256_extractf128_pd(q, 1));
  return _mm_cvtsd_f64(_mm_min_sd(h, _mm_unpackhi_pd(h, h)));
}
// PartitionAvx2 eight values a vector.
VN_AVX512 Split PartitionAvx512(const double* r, int n, double pAbove, double pBelow, double* gt,
                                double* lt) {
  const __m512d va = _mm512_set1_pd(pAbove), vb = _mm512_set1_pd(pBelow);
  Split c;
  for (int q = 0; q < n; q += 8) {
    const __mmask8 m = FirstLanes(n - q);
    const __m512d x = _mm512_maskz_loadu_pd(m, r + q);
    const __mmask8 mg = _mm512_mask_cmp_pd_mask(m, x, va, _CMP_GT_OQ);
    const __mmask8 ml = _mm512_mask_cmp_pd_mask(m, x, vb, _CMP_LT_OQ);
    _mm512_storeu_pd(gt + c.above, _mm512_maskz_compress_pd(mg, x));
    _mm512_storeu_pd(lt + c.below, _mm512_maskz_compress_pd(ml, x));
    c.above += __builtin_popcount(mg);
    c.below += __builtin_popcount(ml);
  }
  return c;
}

#undef VN_AVX2
#undef VN_AVX512
#undef VN_AVX2_INLINE
#undef VN_AVX512_INLINE
#pragma GCC diagnostic pop
#else
bool CpuHasAvx2Impl() { return false; }
bool CpuHasAvx512Impl() { return false; }
#endif

// The dispatchers: path 0 portable, 1 AVX2, 2 AVX-512.
Line SampleFit(const double* e, const DeltaHGridFit& g, double* s, int path) {
#if defined(__x86_64__)
  if (path == 2) return SampleFitAvx512(e, g, s);
  if (path == 1) return SampleFitAvx2(e, g, s);
#else
  (void)path;
#endif
  return SampleFitScalar(e, g, s);
}

void Residuals(double* s, int ns, const Line& l, int path) {
#if defined(__x86_64__)
  if (path == 2) return ResidualsAvx512(s, ns, l);
  if (path == 1) return ResidualsAvx2(s, ns, l);
#else
  (void)path;
#endif
  ResidualsScalar(s, ns, l);
}

WindowPass RunWindowPass(const double* s, int ns, const Line& l, const Windows& lim,
                         double* winHi, double* winLo, int path) {
#if defined(__x86_64__)
  if (path == 2) return WindowPassAvx512(s, ns, l, lim, winHi, winLo);
  if (path == 1) return WindowPassAvx2(s, ns, l, lim, winHi, winLo);
#else
  (void)path;
#endif
  return WindowPassScalar(s, ns, l, lim, winHi, winLo);
}

double SelectAmong(const double* r, int n, int k, int path);

// k-th largest (1-based) of v[0..n), 1 <= k <= n, no NaN; v may be reordered.
double KthLargest(double* v, int n, int k, int path) {
#if defined(__x86_64__)
  if (path == 2) {
    if (n <= 8) return KthLargestAvx512<1>(v, n, k);
    if (n <= 16) return KthLargestAvx512<2>(v, n, k);
    if (n <= 32) return KthLargestAvx512<4>(v, n, k);
  } else if (path == 1) {
    if (n <= 4) return KthLargestAvx2<1>(v, n, k);
    if (n <= 8) return KthLargestAvx2<2>(v, n, k);
    if (n <= 16) return KthLargestAvx2<4>(v, n, k);
  }
#else
  (void)path;
#endif
  if (n <= 16) return KthLargestScalar(v, n, k);
  if (path != 0 && n <= 256) return SelectAmong(v, n, k, path);
  std::nth_element(v, v + (n - k), v + n);
  return v[n - k];
}

// Ascending order of eight values without branches: a sorting network of 19 exchanges.
inline void SortEight(double* v) {
  static constexpr int kPairs[19][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6},
                                        {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4}, {3, 5},
                                        {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};
  for (const auto& pr : kPairs) {
    const double a = v[pr[0]], b = v[pr[1]];
    v[pr[0]] = b < a ? b : a;
    v[pr[1]] = b < a ? a : b;
  }
}

Split Partition(const double* r, int n, double pAbove, double pBelow, double* gt, double* lt,
                int path) {
#if defined(__x86_64__)
  if (path == 2) return PartitionAvx512(r, n, pAbove, pBelow, gt, lt);
  if (path == 1) return PartitionAvx2(r, n, pAbove, pBelow, gt, lt);
#else
  (void)path;
#endif
  return PartitionFrom(r, 0, n, pAbove, pBelow, gt, lt, Split{});
}

// k-th largest (1-based) of r[0..n), 1 <= k <= n <= 256, without a previous guess: partitions
// around a pivot drawn from eight spread values, placed just beyond the k-th so that the side
// holding it is small, until at most 16 values are left.
double SelectAmong(const double* r, int n, int k, int path) {
  alignas(64) double store[3][256 + 8];
  const double* cur = r;
  int free0 = 0, free1 = 1;  // the two buffers cur is not in
  while (n > 16) {
    double v[8];
    for (int i = 0; i < 8; ++i) v[i] = cur[(2 * i + 1) * n / 16];
    SortEight(v);
    const bool upper = 2 * k <= n;
    const int from = upper ? k : n - k + 1;  // rank from the near end
    const int t = std::min(8, (8 * from + n - 1) / n + 1);
    const double p = upper ? v[8 - t] : v[t - 1];
    double* gt = store[free0];
    double* lt = store[free1];
    const Split c = Partition(cur, n, p, p, gt, lt, path);
    const int used = cur == r ? -1 : 3 - free0 - free1;
    if (k <= c.above) {
      cur = gt;
      n = c.above;
      free0 = used < 0 ? 2 : used;
    } else if (k <= n - c.below) {
      return p;
    } else {
      k -= n - c.below;
      cur = lt;
      n = c.below;
      free1 = used < 0 ? 2 : used;
    }
  }
  return KthLargest(const_cast<double*>(cur), n, k, path);  // at most 16 values: not reordered
}

// The kHi-th and the kLo-th largest of r[0..n), 2 kHi <= n < 2 kLo (the two quantiles of delta
// h): one pass splits off the values above a pivot just beyond the upper one and those below a
// pivot just beyond the lower one, and each side goes on alone (the whole set again should a
// pivot fall short).
void SelectPair(const double* r, int n, int kHi, int kLo, double& qHi, double& qLo, int path) {
  const int jLo = n - kLo + 1;  // rank of the lower one from the smallest
  double v[8];
  for (int i = 0; i < 8; ++i) v[i] = r[(2 * i + 1) * n / 16];
  SortEight(v);
  const double pHi = v[8 - std::min(8, (8 * kHi + n - 1) / n + 1)];
  const double pLo = v[std::min(8, (8 * jLo + n - 1) / n + 1) - 1];
  alignas(64) double gt[256 + 8], lt[256 + 8];
  const Split c = Partition(r, n, pHi, pLo, gt, lt, path);
  qHi = kHi <= c.above ? SelectAmong(gt, c.above, kHi, path) : SelectAmong(r, n, kHi, path);
  qLo = jLo <= c.below ? SelectAmong(lt, c.below, c.below - jLo + 1, path)
                       : SelectAmong(r, n, kLo, path);
}

WindowCount CountCollect(const double* r, int ns, double lo, double hi, double* out, int path) {
#if defined(__x86_64__)
  if (path == 2) return CountCollectAvx512(r, ns, lo, hi, out);
  if (path == 1) return CountCollectAvx2(r, ns, lo, hi, out);
#else
  (void)path;
#endif
  return CountCollectScalar(r, ns, lo, hi, out);
}

int PathOf(bool simd, bool simd512) {
#if defined(__x86_64__)
  return simd ? (simd512 ? 2 : 1) : 0;
#else
  (void)simd;
  (void)simd512;
  return 0;
#endif
}

// The grid of [saM, sbM], or false when delta h is 0.
bool MakeGrid(int n, double dxM, double saM, double sbM, DeltaHGridFit& g) {
  g.ua = saM / dxM;
  const double ub = sbM / dxM;
  if (!DeltaHGrid(g.ua, ub, n, g.ns, g.mm)) return false;
  g.step = (ub - g.ua) / (g.ns - 1);
  g.kaLo = static_cast<int>(g.ua);
  g.n = n;
  return true;
}

}  // namespace

bool CpuHasAvx2() { return CpuHasAvx2Impl(); }
bool CpuHasAvx512() { return CpuHasAvx512Impl(); }

int DeltaHPointsFit(const double* e, int n, double dxM, double saM, double sbM, double* s,
                    int& mm, double& c0, double& bs, bool simd, bool simd512) {
  DeltaHGridFit g;
  if (!MakeGrid(n, dxM, saM, sbM, g)) return 0;
  const Line l = SampleFit(e, g, s, PathOf(simd, simd512));
  mm = g.mm;
  c0 = l.c0;
  bs = l.bs;
  return g.ns;
}

// Delta h of the range [saM, sbM] of a profile with n intervals: the published model's
// resampling, line fit and exact m-th largest / m-th smallest residual. The sample positions,
// the fit sums and the line are formed without serial dependencies (equal to the published
// order up to rounding; the samples and sums in one pass). With the previous quantiles known,
// a pass over the residuals (formed on the fly, not stored) counts those above the upper window
// (below the lower one) and collects those inside; a quantile is then selected among the few
// collected ones when its window holds it, else (the residuals now stored) in up to
// kDeltaHRetries further passes with wider windows beside the old one, and only then among all
// residuals.
double DeltaHPoints(const double* e, int n, double dxM, double saM, double sbM, DeltaHState& st,
                    double* buf, bool simd, bool simd512) {
  DeltaHGridFit g;
  if (!MakeGrid(n, dxM, saM, sbM, g)) return 0.0;
  const int ns = g.ns, mm = g.mm;
  const int path = PathOf(simd, simd512);
  double* s = buf;
  double* winHi = buf + kDhBuf;
  double* winLo = buf + 2 * kDhBuf;
  const Line line = SampleFit(e, g, s, path);
  bool stored = false;  // s holds the residuals (else the samples)
  auto store = [&] {
    if (!stored) Residuals(s, ns, line, path);
    stored = true;
  };
  double qHi = 0.0, qLo = 0.0;
  int heldHi = 0, heldLo = 0;
  bool doneHi = false, doneLo = false;
  if (!st.valid && path != 0) {
    // No previous quantiles: vector partitions of the stored residuals.
    store();
    SelectPair(s, ns, mm, ns - mm + 1, qHi, qLo, path);
    doneHi = doneLo = true;
  }
  if (st.valid) {
    Windows lim;
    lim.hiL = st.qHi - st.wHi;
    lim.hiU = st.qHi + st.wHi;
    lim.loL = st.qLo - st.wLo;
    lim.loU = st.qLo + st.wLo;
    // Stored residuals pass through the zero line unchanged.
    const WindowPass w = RunWindowPass(s, ns, stored ? Line{} : line, lim, winHi, winLo, path);
    if (w.above < mm && w.above + w.nh >= mm) {  // the (mm - above)-th largest in the window
      qHi = KthLargest(winHi, w.nh, mm - w.above, path);
      doneHi = true;
      heldHi = w.nh;
    }
    if (w.below < mm && w.below + w.nl >= mm) {  // the (mm - below)-th smallest in the window
      qLo = KthLargest(winLo, w.nl, w.nl - (mm - w.below) + 1, path);
      doneLo = true;
      heldLo = w.nl;
    }
    // A quantile outside its window: a few more passes over the residuals with windows beside
    // the old one, each three times wider than the last (the next call starts from the quantile
    // found, with the window widened).
    auto retry = [&](double lo, double hi, bool upper, bool beyond, double& q) {
      double width = hi - lo;
      if (!(width > 0.0)) width = 1e-9 * (std::fabs(lo) + std::fabs(hi)) + 1e-9;
      for (int pass = 0; pass < kDeltaHRetries; ++pass) {
        width *= 3.0;
        if (!std::isfinite(width)) return false;
        const double nlo = beyond ? hi : lo - width, nhi = beyond ? hi + width : lo;
        if (!(nlo <= nhi)) return false;
        store();
        WindowCount c = CountCollect(s, ns, nlo, nhi, winHi, path);
        const int outside = upper ? c.above : c.below;
        if (outside < mm && outside + c.in >= mm) {
          q = KthLargest(winHi, c.in, upper ? mm - outside : c.in - (mm - outside) + 1, path);
          return true;
        }
        // Still beyond the new window in the same direction, or jumped over (then among all).
        const bool up = upper ? c.above >= mm : c.below + c.in < mm;
        const bool down = upper ? c.above + c.in < mm : c.below >= mm;
        if (beyond ? !up : !down) return false;
        lo = nlo;
        hi = nhi;
      }
      return false;
    };
    if (!doneHi) doneHi = retry(lim.hiL, lim.hiU, true, w.above >= mm, qHi);
    if (!doneLo) doneLo = retry(lim.loL, lim.loU, false, w.below < mm, qLo);
  }
  if (!doneHi) {
    store();
    if (path != 0) {
      qHi = SelectAmong(s, ns, mm, path);
    } else {
      std::nth_element(s, s + (ns - mm), s + ns);
      qHi = s[ns - mm];
    }
  }
  if (!doneLo) {
    store();
    if (path != 0) {
      qLo = SelectAmong(s, ns, ns - mm + 1, path);
    } else {
      std::nth_element(s, s + (mm - 1), s + ns);
      qLo = s[mm - 1];
    }
  }
  // Equal residuals may differ in the sign of zero, and the selections may pick either.
  qHi += 0.0;
  qLo += 0.0;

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

}  // namespace vantrel::itm::detail
