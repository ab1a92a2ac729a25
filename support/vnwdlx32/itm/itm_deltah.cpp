// Longley-Rice ITM 1.2.2: delta h of every prefix of a profile (see itm_deltah.h).
#include "vnwdlx32/itm/itm_deltah.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/itm/itm_core.h"

namespace vantrel::itm::detail {

namespace {
constexpr int kDhBuf = kDeltaHScratch / 3;

// Half-width update from the number of residuals the window held (0: the quantile was outside).
double AdaptWidth(double w, int held) {
  if (held == 0) return w * 3.0;
  if (held > kDeltaHHeldMax) return w * 0.5;
  if (held < kDeltaHHeldMin) return w * 1.5;
  return w;
}

// The resampling and fit of one delta h evaluation. Every implementation below (portable, AVX2,
// AVX-512) produces bit-identical samples, sums and residuals: positions ua + j step, segment
// kap = ceil(t) - 1 limited to kaLo .. n - 1, sample e[kap+1] + (e[kap+1] - e[kap]) ((t - kap) - 1);
// sums in four lanes by j mod 4, each lane in increasing j (lanes added pairwise), then the half
// weights of the two end samples taken off; residuals s_j - (c0 + j bs). No fused multiply-add.
struct DeltaHGridFit {
  double ua = 0, step = 0;
  int n = 0, ns = 0, mm = 0, kaLo = 0;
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

// 12 / ((len^2 + 2) len) of the fit for each sample count 10 m - 5 (len = ns - 1), m = 0..25.
struct SlopeFactors {
  double f[26];
};
constexpr SlopeFactors MakeSlopeFactors() {
  SlopeFactors t{};
  for (int m = 4; m <= 25; ++m) {
    const double len = 10 * m - 6;
    t.f[m] = 12.0 / ((len * len + 2.0) * len);
  }
  return t;
}
constexpr SlopeFactors kSlopeFactors = MakeSlopeFactors();

// Fit line from the four-lane sums.
void LineFromSums(const double* s, int ns, const double a[4], const double b[4], double& c0,
                  double& bs) {
  const double len = ns - 1;
  const double mid = 0.5 * len;
  const double sumA = ((a[0] + a[1]) + (a[2] + a[3])) - 0.5 * (s[0] + s[ns - 1]);
  const double sumB = ((b[0] + b[1]) + (b[2] + b[3])) - 0.5 * (s[0] * -mid + s[ns - 1] * mid);
  const double mean = sumA / len;
  const double beta = kSlopeFactors.f[(ns + 5) / 10] * sumB;
  c0 = mean - beta * mid;
  const double c1 = mean + beta * (len - mid);
  bs = (c1 - c0) / len;
}

// Portable: samples and sums in one pass, then the line; residuals with the window pass.
void SampleFitScalar(const double* e, const DeltaHGridFit& g, double* s, bool windows,
                     const Windows& lim, double* winHi, double* winLo, WindowPass& w) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  double a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
  for (int j = 0; j < ns; ++j) {
    const double v = DeltaHSample(e, g.n, g.kaLo, g.ua + j * g.step);
    s[j] = v;
    a[j & 3] += v;
    b[j & 3] += v * (j - mid);
  }
  double c0 = 0, bs = 0;
  LineFromSums(s, ns, a, b, c0, bs);
  if (!windows) {
    for (int q = 0; q < ns; ++q) s[q] = s[q] - (c0 + q * bs);
    return;
  }
  int above = 0, below = 0, nh = 0, nl = 0;
  for (int q = 0; q < ns; ++q) {
    const double r = s[q] - (c0 + q * bs);
    s[q] = r;
    above += r > lim.hiU;
    winHi[nh] = r;
    nh += (r >= lim.hiL) & (r <= lim.hiU);
    below += r < lim.loL;
    winLo[nl] = r;
    nl += (r >= lim.loL) & (r <= lim.loU);
  }
  w.above = above;
  w.below = below;
  w.nh = nh;
  w.nl = nl;
}

// k-th largest (1-based) of v[0..n), 1 <= k <= n: the value with fewer than k values greater
// and at least k values not smaller.
double KthLargestScalar(const double* v, int n, int k) {
  for (int i = 0; i < n; ++i) {
    int gt = 0, ge = 0;
    for (int j = 0; j < n; ++j) {
      gt += v[j] > v[i];
      ge += v[j] >= v[i];
    }
    if (gt < k && ge >= k) return v[i];
  }
  return v[0];  // not reached for finite values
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

#if defined(__x86_64__)
bool CpuHasAvx2Impl() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool CpuHasAvx512Impl() {
  static const bool has = __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512dq") &&
                          __builtin_cpu_supports("avx512vl");
  return has;
}

// GCC 12 reports its own AVX-512 intrinsics (their undefined pass-through operands) as maybe
// uninitialized once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
// The vector code must round every product and sum on its own (GCC would otherwise fuse them
// into multiply-adds where the target has FMA, as AVX-512 processors do).
#define VN_AVX2 __attribute__((target("avx2,popcnt"), optimize("fp-contract=off")))
#define VN_AVX512 \
  __attribute__((target("avx512f,avx512dq,avx512vl,popcnt"), optimize("fp-contract=off")))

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

// AVX2: 4 samples a step; the two nodes of each segment come from one 16-byte load of
// (e[kap], e[kap + 1]) (faster than gathers). The right-hand node c = kap + 1 is formed directly
// and the fraction as t - c, which equals (t - kap) - 1 bit for bit (both differences are exact:
// t lies within one interval of kap and of c). Only a block whose first sample may sit on node
// kaLo or whose last sample lies past node n needs the limits on c.
VN_AVX2 void SampleFitAvx2(const double* e, const DeltaHGridFit& g, double* s, bool windows,
                           const Windows& lim, double* winHi, double* winLo, WindowPass& w) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  const __m256d four = _mm256_set1_pd(4.0);
  const __m256d vua = _mm256_set1_pd(g.ua), vstep = _mm256_set1_pd(g.step);
  const __m256d vhi = _mm256_set1_pd(g.n), vlo = _mm256_set1_pd(g.kaLo + 1);
  const __m256d vmid = _mm256_set1_pd(mid);
  const double* em1 = e - 1;  // em1[c] = e[kap], em1[c + 1] = e[kap + 1]
  __m256d va = _mm256_setzero_pd(), vb = _mm256_setzero_pd();
  __m256d vj = _mm256_setr_pd(0, 1, 2, 3);
  alignas(16) int ik[4];
  int j = 0;
  for (; j + 4 <= ns; j += 4) {
    const __m256d t = _mm256_add_pd(vua, _mm256_mul_pd(vj, vstep));
    __m256d c = _mm256_ceil_pd(t);
    if (j == 0 || g.ua + (j + 3) * g.step > g.n) c = _mm256_max_pd(_mm256_min_pd(c, vhi), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(ik), _mm256_cvttpd_epi32(c));
    __asm__ volatile("" ::: "memory");  // read the indices back as integers
    const __m256d p02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(em1 + ik[0])),
                                             _mm_loadu_pd(em1 + ik[2]), 1);
    const __m256d p13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(em1 + ik[1])),
                                             _mm_loadu_pd(em1 + ik[3]), 1);
    const __m256d el = _mm256_unpacklo_pd(p02, p13), er = _mm256_unpackhi_pd(p02, p13);
    const __m256d frac = _mm256_sub_pd(t, c);
    const __m256d v = _mm256_add_pd(er, _mm256_mul_pd(_mm256_sub_pd(er, el), frac));
    _mm256_storeu_pd(s + j, v);
    va = _mm256_add_pd(va, v);
    vb = _mm256_add_pd(vb, _mm256_mul_pd(v, _mm256_sub_pd(vj, vmid)));
    vj = _mm256_add_pd(vj, four);
  }
  alignas(32) double a[4], b[4];
  _mm256_store_pd(a, va);
  _mm256_store_pd(b, vb);
  for (; j < ns; ++j) {
    const double v = DeltaHSample(e, g.n, g.kaLo, g.ua + j * g.step);
    s[j] = v;
    a[j & 3] += v;
    b[j & 3] += v * (j - mid);
  }
  double c0 = 0, bs = 0;
  LineFromSums(s, ns, a, b, c0, bs);

  const __m256d vc0 = _mm256_set1_pd(c0), vbs = _mm256_set1_pd(bs);
  const __m256d hiL = _mm256_set1_pd(lim.hiL), hiU = _mm256_set1_pd(lim.hiU);
  const __m256d loL = _mm256_set1_pd(lim.loL), loU = _mm256_set1_pd(lim.loU);
  vj = _mm256_setr_pd(0, 1, 2, 3);
  int q = 0;
  if (!windows) {
    for (; q + 4 <= ns; q += 4) {
      const __m256d r =
          _mm256_sub_pd(_mm256_loadu_pd(s + q), _mm256_add_pd(vc0, _mm256_mul_pd(vj, vbs)));
      _mm256_storeu_pd(s + q, r);
      vj = _mm256_add_pd(vj, four);
    }
    for (; q < ns; ++q) s[q] = s[q] - (c0 + q * bs);
    return;
  }
  __m256i above = _mm256_setzero_si256(), below = _mm256_setzero_si256();
  int nh = 0, nl = 0;
  for (; q + 4 <= ns; q += 4) {
    const __m256d r =
        _mm256_sub_pd(_mm256_loadu_pd(s + q), _mm256_add_pd(vc0, _mm256_mul_pd(vj, vbs)));
    _mm256_storeu_pd(s + q, r);
    vj = _mm256_add_pd(vj, four);
    above = _mm256_sub_epi64(above, _mm256_castpd_si256(_mm256_cmp_pd(r, hiU, _CMP_GT_OQ)));
    below = _mm256_sub_epi64(below, _mm256_castpd_si256(_mm256_cmp_pd(r, loL, _CMP_LT_OQ)));
    const int mh = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(r, hiL, _CMP_GE_OQ), _mm256_cmp_pd(r, hiU, _CMP_LE_OQ)));
    const int ml = _mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(r, loL, _CMP_GE_OQ), _mm256_cmp_pd(r, loU, _CMP_LE_OQ)));
    const __m256 rf = _mm256_castpd_ps(r);
    _mm256_storeu_pd(winHi + nh,
                     _mm256_castps_pd(_mm256_permutevar8x32_ps(
                         rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.idx[mh])))));
    nh += kCompress.count[mh];
    _mm256_storeu_pd(winLo + nl,
                     _mm256_castps_pd(_mm256_permutevar8x32_ps(
                         rf, _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.idx[ml])))));
    nl += kCompress.count[ml];
  }
  alignas(32) long long ca[4], cb[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ca), above);
  _mm256_store_si256(reinterpret_cast<__m256i*>(cb), below);
  int na = static_cast<int>(ca[0] + ca[1] + ca[2] + ca[3]);
  int nb = static_cast<int>(cb[0] + cb[1] + cb[2] + cb[3]);
  for (; q < ns; ++q) {
    const double r = s[q] - (c0 + q * bs);
    s[q] = r;
    na += r > lim.hiU;
    winHi[nh] = r;
    nh += (r >= lim.hiL) & (r <= lim.hiU);
    nb += r < lim.loL;
    winLo[nl] = r;
    nl += (r >= lim.loL) & (r <= lim.loU);
  }
  w.above = na;
  w.below = nb;
  w.nh = nh;
  w.nl = nl;
}

// k-th largest (1-based) of v[0..n), 1 <= k <= n <= 4 NV, by counting for every value those
// greater than it (gt) and those not smaller (ge), four values a vector: the answer is a value
// with gt < k <= ge. Lanes past n repeat v[0] (an answer only when v[0] is one).
template <int NV>
VN_AVX2 double KthLargestAvx2(const double* v, int n, int k) {
  alignas(32) double x[4 * NV];
  __m256d xs[NV];
  __m256i gt[NV], ge[NV];
  for (int u = 0; u < NV; ++u) {
    for (int l = 0; l < 4; ++l) x[4 * u + l] = 4 * u + l < n ? v[4 * u + l] : v[0];
    xs[u] = _mm256_load_pd(x + 4 * u);
    gt[u] = ge[u] = _mm256_setzero_si256();
  }
  for (int i = 0; i < n; ++i) {
    const __m256d b = _mm256_broadcast_sd(v + i);
    for (int u = 0; u < NV; ++u) {
      gt[u] = _mm256_sub_epi64(gt[u], _mm256_castpd_si256(_mm256_cmp_pd(b, xs[u], _CMP_GT_OQ)));
      ge[u] = _mm256_sub_epi64(ge[u], _mm256_castpd_si256(_mm256_cmp_pd(b, xs[u], _CMP_GE_OQ)));
    }
  }
  const __m256i km1 = _mm256_set1_epi64x(k - 1);
  for (int u = 0; u < NV; ++u) {
    // gt <= k - 1 < ge
    const __m256i ok =
        _mm256_andnot_si256(_mm256_cmpgt_epi64(gt[u], km1), _mm256_cmpgt_epi64(ge[u], km1));
    const int m = _mm256_movemask_pd(_mm256_castsi256_pd(ok));
    if (m) return x[4 * u + __builtin_ctz(m)];
  }
  return v[0];  // not reached for finite values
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
                                   _mm256_castpd_ps(x), _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompress.idx[m])))));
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

// AVX-512: 8 samples a step (sums still in the four lanes by j mod 4: the two halves of every
// 8-sample block are added to the 4-lane sums in turn). The right-hand node c = kap + 1 is
// formed directly and the fraction as t - c, which equals (t - kap) - 1 bit for bit (both
// differences are exact: t lies within one interval of kap and c). Only a block whose first
// sample may sit on node kaLo or whose last sample lies past node n needs the limits on c.
VN_AVX512 void SampleFitAvx512(const double* e, const DeltaHGridFit& g, double* s, bool windows,
                               const Windows& lim, double* winHi, double* winLo, WindowPass& w) {
  const int ns = g.ns;
  const double mid = 0.5 * (ns - 1);
  const __m512d eight = _mm512_set1_pd(8.0);
  const __m512d vua = _mm512_set1_pd(g.ua), vstep = _mm512_set1_pd(g.step);
  const __m512d vhi = _mm512_set1_pd(g.n), vlo = _mm512_set1_pd(g.kaLo + 1);
  const __m512d vmid = _mm512_set1_pd(mid);
  const double* em1 = e - 1;  // em1[c] = e[kap], em1[c + 1] = e[kap + 1]
  __m256d va = _mm256_setzero_pd(), vb = _mm256_setzero_pd();
  __m512d vj = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  alignas(64) long long ik[8];
  // Every lane's node is limited to kaLo + 1 .. n, so the loads stay inside the profile even
  // for the lanes past the last sample of the final block.
  for (int j = 0; j < ns; j += 8) {
    const __m512d t = _mm512_add_pd(vua, _mm512_mul_pd(vj, vstep));
    __m512d c = _mm512_roundscale_pd(t, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
    if (j == 0 || g.ua + (j + 7) * g.step > g.n) c = _mm512_max_pd(_mm512_min_pd(c, vhi), vlo);
    _mm512_store_si512(ik, _mm512_cvttpd_epi64(c));
    __asm__ volatile("" ::: "memory");  // read the indices back as integers
    __m512d pa = _mm512_zextpd128_pd512(_mm_loadu_pd(em1 + ik[0]));
    __m512d pb = _mm512_zextpd128_pd512(_mm_loadu_pd(em1 + ik[1]));
    pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[2]), 1);
    pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[3]), 1);
    pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[4]), 2);
    pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[5]), 2);
    pa = _mm512_insertf64x2(pa, _mm_loadu_pd(em1 + ik[6]), 3);
    pb = _mm512_insertf64x2(pb, _mm_loadu_pd(em1 + ik[7]), 3);
    const __m512d el = _mm512_unpacklo_pd(pa, pb), er = _mm512_unpackhi_pd(pa, pb);
    const __m512d frac = _mm512_sub_pd(t, c);
    const __m512d v = _mm512_add_pd(er, _mm512_mul_pd(_mm512_sub_pd(er, el), frac));
    const __m512d vw = _mm512_mul_pd(v, _mm512_sub_pd(vj, vmid));
    const int left = ns - j;
    if (left >= 8) {
      _mm512_storeu_pd(s + j, v);
      va = _mm256_add_pd(va, _mm512_castpd512_pd256(v));
      vb = _mm256_add_pd(vb, _mm512_castpd512_pd256(vw));
      va = _mm256_add_pd(va, _mm512_extractf64x4_pd(v, 1));
      vb = _mm256_add_pd(vb, _mm512_extractf64x4_pd(vw, 1));
    } else {
      const __mmask8 m = static_cast<__mmask8>((1u << left) - 1);
      _mm512_mask_storeu_pd(s + j, m, v);
      va = _mm256_mask_add_pd(va, m, va, _mm512_castpd512_pd256(v));
      vb = _mm256_mask_add_pd(vb, m, vb, _mm512_castpd512_pd256(vw));
      va = _mm256_mask_add_pd(va, m >> 4, va, _mm512_extractf64x4_pd(v, 1));
      vb = _mm256_mask_add_pd(vb, m >> 4, vb, _mm512_extractf64x4_pd(vw, 1));
    }
    vj = _mm512_add_pd(vj, eight);
  }
  alignas(32) double a[4], b[4];
  _mm256_store_pd(a, va);
  _mm256_store_pd(b, vb);
  double c0 = 0, bs = 0;
  LineFromSums(s, ns, a, b, c0, bs);

  const __m512d vc0 = _mm512_set1_pd(c0), vbs = _mm512_set1_pd(bs);
  const __m512d hiL = _mm512_set1_pd(lim.hiL), hiU = _mm512_set1_pd(lim.hiU);
  const __m512d loL = _mm512_set1_pd(lim.loL), loU = _mm512_set1_pd(lim.loU);
  vj = _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7);
  int na = 0, nb = 0, nh = 0, nl = 0;
  for (int q = 0; q < ns; q += 8) {
    const int left = ns - q;
    const __mmask8 m = left >= 8 ? 0xff : static_cast<__mmask8>((1u << left) - 1);
    const __m512d r = _mm512_sub_pd(_mm512_maskz_loadu_pd(m, s + q),
                                    _mm512_add_pd(vc0, _mm512_mul_pd(vj, vbs)));
    _mm512_mask_storeu_pd(s + q, m, r);
    vj = _mm512_add_pd(vj, eight);
    if (!windows) continue;
    na += __builtin_popcount(_mm512_mask_cmp_pd_mask(m, r, hiU, _CMP_GT_OQ));
    nb += __builtin_popcount(_mm512_mask_cmp_pd_mask(m, r, loL, _CMP_LT_OQ));
    const __mmask8 mh =
        _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(m, r, hiL, _CMP_GE_OQ), r, hiU, _CMP_LE_OQ);
    const __mmask8 ml =
        _mm512_mask_cmp_pd_mask(_mm512_mask_cmp_pd_mask(m, r, loL, _CMP_GE_OQ), r, loU, _CMP_LE_OQ);
    _mm512_storeu_pd(winHi + nh, _mm512_maskz_compress_pd(mh, r));
    nh += __builtin_popcount(mh);
    _mm512_storeu_pd(winLo + nl, _mm512_maskz_compress_pd(ml, r));
    nl += __builtin_popcount(ml);
  }
  w.above = na;
  w.below = nb;
  w.nh = nh;
  w.nl = nl;
}

VN_AVX512 WindowCount CountCollectAvx512(const double* r, int ns, double lo, double hi,
                                         double* out) {
  const __m512d vlo = _mm512_set1_pd(lo), vhi = _mm512_set1_pd(hi);
  WindowCount c;
  for (int q = 0; q < ns; q += 8) {
    const int left = ns - q;
    const __mmask8 m = left >= 8 ? 0xff : static_cast<__mmask8>((1u << left) - 1);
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

// k-th largest (1-based) of v[0..n), 1 <= k <= n <= 8 NV, counting as KthLargestAvx2 does,
// eight values a vector.
template <int NV>
VN_AVX512 double KthLargestAvx512(const double* v, int n, int k) {
  __m512d xs[NV];
  __m512i gt[NV], ge[NV];
  __mmask8 valid[NV];
  for (int u = 0; u < NV; ++u) {
    const int left = n - 8 * u;
    valid[u] = left >= 8 ? 0xff : left <= 0 ? 0 : static_cast<__mmask8>((1u << left) - 1);
    xs[u] = _mm512_maskz_loadu_pd(valid[u], v + 8 * u);
    gt[u] = ge[u] = _mm512_setzero_si512();
  }
  const __m512i one = _mm512_set1_epi64(1);
  for (int i = 0; i < n; ++i) {
    const __m512d b = _mm512_set1_pd(v[i]);
    for (int u = 0; u < NV; ++u) {
      gt[u] = _mm512_mask_add_epi64(gt[u], _mm512_cmp_pd_mask(xs[u], b, _CMP_LT_OQ), gt[u], one);
      ge[u] = _mm512_mask_add_epi64(ge[u], _mm512_cmp_pd_mask(xs[u], b, _CMP_LE_OQ), ge[u], one);
    }
  }
  const __m512i kv = _mm512_set1_epi64(k);
  for (int u = 0; u < NV; ++u) {
    const __mmask8 m = _mm512_mask_cmp_epi64_mask(
        _mm512_mask_cmp_epi64_mask(valid[u], gt[u], kv, _MM_CMPINT_LT), ge[u], kv, _MM_CMPINT_GE);
    if (m) return v[8 * u + __builtin_ctz(m)];
  }
  return v[0];  // not reached for finite values
}
#undef VN_AVX2
#undef VN_AVX512
#pragma GCC diagnostic pop
#else
bool CpuHasAvx2Impl() { return false; }
bool CpuHasAvx512Impl() { return false; }
#endif

// k-th largest (1-based) of v[0..n), 1 <= k <= n; v may be reordered.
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
  std::nth_element(v, v + (n - k), v + n);
  return v[n - k];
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

}  // namespace

bool CpuHasAvx2() { return CpuHasAvx2Impl(); }
bool CpuHasAvx512() { return CpuHasAvx512Impl(); }

// Delta h of the range [saM, sbM] of a profile with n intervals: the published model's
// resampling, line fit and exact m-th largest / m-th smallest residual. The sample positions,
// the fit sums and the line are formed without serial dependencies (equal to the published
// order up to rounding; the samples and sums in one pass). With the previous quantiles known,
// the residual pass counts those above the upper window (below the lower one) and collects those
// inside; a quantile is then selected among the few collected ones when its window holds it,
// else in up to kDeltaHRetries further passes with wider windows beside the old one, and only
// then among all residuals.
double DeltaHPoints(const double* e, int n, double dxM, double saM, double sbM, DeltaHState& st,
                    double* buf, bool simd, bool simd512) {
  DeltaHGridFit g;
  g.ua = saM / dxM;
  const double ub = sbM / dxM;
  if (!DeltaHGrid(g.ua, ub, n, g.ns, g.mm)) return 0.0;
  g.step = (ub - g.ua) / (g.ns - 1);
  g.kaLo = static_cast<int>(g.ua);
  g.n = n;
  const int ns = g.ns, mm = g.mm;
  double* s = buf;
  double* winHi = buf + kDhBuf;
  double* winLo = buf + 2 * kDhBuf;
  Windows lim;
  lim.hiL = st.qHi - st.wHi;
  lim.hiU = st.qHi + st.wHi;
  lim.loL = st.qLo - st.wLo;
  lim.loU = st.qLo + st.wLo;
  WindowPass w;
  int path = 0;
#if defined(__x86_64__)
  if (simd && simd512) {
    path = 2;
    SampleFitAvx512(e, g, s, st.valid, lim, winHi, winLo, w);
  } else if (simd) {
    path = 1;
    SampleFitAvx2(e, g, s, st.valid, lim, winHi, winLo, w);
  } else
#else
  (void)simd;
  (void)simd512;
#endif
    SampleFitScalar(e, g, s, st.valid, lim, winHi, winLo, w);

  double qHi = 0.0, qLo = 0.0;
  int heldHi = 0, heldLo = 0;
  bool doneHi = false, doneLo = false;
  if (st.valid) {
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

}  // namespace vantrel::itm::detail
