// Longley-Rice ITM 1.2.2, point-to-point mode: loss from terminal A to every profile point.
//
// The loss to point i is the model over the prefix 0..i with terminal B standing at point i.
// Carried over from prefix to prefix:
//  * the distances of the points from terminal A (repeated-addition chain, identical in every
//    prefix), and each point's rise-over-distance seen from terminal A;
//  * centred prefix sums of the elevations for the trimmed mean elevation;
//  * terminal A's least-squares line while its range stays;
//  * terminal A's live candidates: the few points that can still be its horizon at some prefix
//    (a point is dropped once another beats it over the whole range of a_e the profile's
//    prefixes can have); they are evaluated exactly at every prefix;
//  * two max-trees over leaves of 8 candidate points: a binary one of the largest slope seen
//    from A (terminal A's search where its live candidates grow many) and an 8-ary one of the
//    largest elevation with each node's distance range, for terminal B. B's horizon is
//    re-selected at every prefix (B moves) by branch and bound, nearest first: the 8 siblings
//    of a group are screened at once (one vector), a node is skipped when a rigorous upper
//    bound of its candidate angles is below the best angle found so far, and points are
//    evaluated with the exact formula. The result is the full scan's: the largest angle, the
//    direct path winning ties, then the smallest index;
//  * the quantiles of the previous delta h, used as windows for the exact order statistics.
// Recomputed per prefix, as the model requires:
//  * the distance chain from B (repeated subtraction from the prefix length), held as exact
//    linear pieces, one per binade of the distance (see BuildChain), so a candidate's exact
//    distance costs O(log log i) and the chain O(log i); it is built only when some point
//    passes its screen;
//  * delta h (its resampling grid changes with every prefix);
//  * the least-squares lines, summed over their range as the single run sums them: an effective
//    height is the small difference of a terminal's ground and the line, and the attenuation
//    stage magnifies its roundings many times over;
//  * everything from the effective heights onward (O(1)), four or eight prefixes at a time with
//    the vector exponentials and logarithms of itm_lanes.h. The losses are those of the single
//    run on the prefix within 1e-9 dB (not bit for bit: those functions differ from the C
//    library's by a few units in the last place).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"
#include "vnwdlx32/itm/itm_simd.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel::itm {

// Terminal B's search, inlined whole into each compiled engine (RunAvx512 / RunAvx2 / RunPortable
// below).
#define VN_POINTS_INLINE __attribute__((always_inline))

namespace {
constexpr int kLeaf = 8;  // candidate points per leaf of the max-trees
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxLive = 64;  // terminal A's live candidates kept before the tree takes over

int LeafCount(int maxIntervals) { return maxIntervals / kLeaf + 1; }  // leaves cover k = 1 .. np
int TreeWidth(int maxIntervals) {
  int w = 1;
  while (w < LeafCount(maxIntervals)) w <<= 1;
  return w;
}

void WriteFailure(const PointsOutput& out, int i, int code, int warnings) {
  out.lossDb[i] = kNoLossDb;
  if (out.codes) out.codes[i] = code;
  if (out.warnings) out.warnings[i] = warnings;
  if (out.modes) out.modes[i] = kModeNone;
  if (out.results) {
    out.results[i] = Result{};
    out.results[i].code = code;
    out.results[i].warnings = warnings;
  }
}

void WriteResult(const PointsOutput& out, int i, int code, const Result& r) {
  if (!Succeeded(code)) {
    WriteFailure(out, i, code, r.warnings);
    if (out.results) out.results[i] = r;
    return;
  }
  out.lossDb[i] = r.lossDb;
  if (out.codes) out.codes[i] = code;
  if (out.warnings) out.warnings[i] = r.warnings;
  if (out.modes) out.modes[i] = r.mode;
  if (out.results) out.results[i] = r;
}

void WriteAllFailed(const PointsOutput& out, int np, int code, int warnings) {
  if (np < 0 || out.lossDb == nullptr) return;
  for (int i = 0; i <= np; ++i) WriteFailure(out, i, code, warnings);
}

void WritePointZero(const PointsOutput& out) {
  out.lossDb[0] = 0.0;
  if (out.codes) out.codes[0] = kOk;
  if (out.warnings) out.warnings[0] = 0;
  if (out.modes) out.modes[0] = kModeNone;
  if (out.results) out.results[0] = Result{};
}

bool ProfileUsable(const double* e, const double* endElev, int np, double dxM) {
  if (e == nullptr || np < 1 || !(dxM > 0.0) || !std::isfinite(dxM)) return false;
  for (int k = 0; k <= np; ++k)
    if (!std::isfinite(e[k]) || (endElev && !std::isfinite(endElev[k]))) return false;
  return true;
}

// Exponent of a positive normal y: y = f 2^ex with 0.5 <= f < 1.
inline int BinadeExp(double y) {
  std::uint64_t b;
  std::memcpy(&b, &y, sizeof b);
  return static_cast<int>((b >> 52) & 0x7ff) - 1022;
}

// 2^n for n in the normal range.
inline double Pow2(int n) {
  const std::uint64_t b = static_cast<std::uint64_t>(n + 1023) << 52;
  double r;
  std::memcpy(&r, &b, sizeof r);
  return r;
}

// Terminal B's tree: 8-ary over the leaves of kLeaf points. Level 0 holds the leaves, level
// l + 1 one node per 8 nodes of level l, up to the last level of more than one node (the root
// is never tested: the search starts at B's leaf and visits the siblings before it). Each level
// stores, per node, the largest elevation of its points and the distances from A of its first
// and last point, as three arrays padded to whole groups of 8 siblings, so one group is tested
// as one vector.
constexpr int kFan = 8;
constexpr int kMaxLevels = 12;     // 8^12 leaves: far beyond any profile
constexpr double kNoTop = -1e300;  // elevation of the padding: below every bound
struct BTree {
  int levels = 0;
  int top[kMaxLevels] = {}, lo[kMaxLevels] = {}, hi[kMaxLevels] = {};  // offsets in the storage
};

// Layout of the tree of a profile of np intervals; returns the doubles of storage it needs.
int LayOutBTree(int np, BTree& t) {
  int n = LeafCount(np), off = 0;
  t.levels = 0;
  while (n > 1 && t.levels < kMaxLevels) {
    const int padded = (n + kFan - 1) / kFan * kFan;
    t.top[t.levels] = off;
    t.lo[t.levels] = off + padded;
    t.hi[t.levels] = off + 2 * padded;
    off += 3 * padded;
    n = (n + kFan - 1) / kFan;
    ++t.levels;
  }
  return off;
}

void BuildBTree(const double* e, const double* x, int np, const BTree& t, double* s) {
  int n = LeafCount(np), below = 0;  // nodes of this level and of the level below
  for (int l = 0; l < t.levels; ++l) {
    double* top = s + t.top[l];
    double* lo = s + t.lo[l];
    double* hi = s + t.hi[l];
    for (int b = 0; b < n; ++b) {
      double m = kNoTop;
      if (l == 0) {
        const int k0 = b * kLeaf + 1, k1 = std::min(b * kLeaf + kLeaf, np);
        for (int k = k0; k <= k1; ++k) m = detail::Max(m, e[k]);
        lo[b] = x[k0];
        hi[b] = x[k1];
      } else {
        const int c0 = b * kFan, c1 = std::min(c0 + kFan, below);
        for (int c = c0; c < c1; ++c) m = detail::Max(m, s[t.top[l - 1] + c]);
        lo[b] = s[t.lo[l - 1] + c0];
        hi[b] = s[t.hi[l - 1] + c1 - 1];
      }
      top[b] = m;
    }
    for (int b = n; b < t.lo[l] - t.top[l]; ++b) {
      top[b] = kNoTop;
      lo[b] = 0.0;
      hi[b] = 0.0;
    }
    below = n;
    n = (n + kFan - 1) / kFan;
  }
}

// Terminal B's screen: whether some point of a node (largest elevation top, distances from A
// xLo .. xHi) may reach the angle th2. Every candidate angle is at most rise / D - dMin / (2 a_e),
// D = dMin for rising and dMax for falling terrain; none can reach th2 when
// rise < (th2 + dMin / (2 a_e)) D, tested with a rounding allowance. slack covers the
// difference between d - x_k and the exact distance chain from B.
struct BScreen {
  double z2, d, slack, th2, inv2Ae;
};
inline bool MayBeatB(double top, double xLo, double xHi, const BScreen& b) {
  const double rise = top - b.z2;
  const double dMin = (b.d - xHi) - b.slack;
  const double dMax = (b.d - xLo) + b.slack;
  const double dist = rise >= 0.0 ? dMin : dMax;
  const double rhs = (b.th2 + dMin * b.inv2Ae) * dist;
  // Evaluated in full and combined without branches (the outcome is hard to predict).
  return static_cast<bool>(!(dMin > 0.0) |
                           !(rise < rhs - 1e-12 * (std::fabs(rhs) + std::fabs(rise))));
}

// The screen of 8 nodes (or points: xLo = xHi = x) as a lane mask.
unsigned MayBeatB8Scalar(const double* top, const double* xLo, const double* xHi,
                         const BScreen& b) {
  unsigned m = 0;
  for (int j = 0; j < 8; ++j) m |= static_cast<unsigned>(MayBeatB(top[j], xLo[j], xHi[j], b)) << j;
  return m;
}

#if defined(__x86_64__)
#pragma GCC diagnostic push
#if !defined(__clang__)  // a GCC warning only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
// The same screen, lane by lane the same operations in the same order.
VN_AVX2_INLINE unsigned MayBeatB4Avx2(const double* top, const double* xLo, const double* xHi,
                                      const BScreen& b) {
  const __m256d noSign = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
  const __m256d zero = _mm256_setzero_pd();
  const __m256d rise = _mm256_sub_pd(_mm256_loadu_pd(top), _mm256_set1_pd(b.z2));
  const __m256d vd = _mm256_set1_pd(b.d), slack = _mm256_set1_pd(b.slack);
  const __m256d dMin = _mm256_sub_pd(_mm256_sub_pd(vd, _mm256_loadu_pd(xHi)), slack);
  const __m256d dMax = _mm256_add_pd(_mm256_sub_pd(vd, _mm256_loadu_pd(xLo)), slack);
  const __m256d dist = _mm256_blendv_pd(dMax, dMin, _mm256_cmp_pd(rise, zero, _CMP_GE_OQ));
  const __m256d rhs = _mm256_mul_pd(
      _mm256_add_pd(_mm256_set1_pd(b.th2), _mm256_mul_pd(dMin, _mm256_set1_pd(b.inv2Ae))), dist);
  const __m256d tol =
      _mm256_mul_pd(_mm256_set1_pd(1e-12),
                    _mm256_add_pd(_mm256_and_pd(rhs, noSign), _mm256_and_pd(rise, noSign)));
  const __m256d pruned = _mm256_and_pd(_mm256_cmp_pd(dMin, zero, _CMP_GT_OQ),
                                       _mm256_cmp_pd(rise, _mm256_sub_pd(rhs, tol), _CMP_LT_OQ));
  return static_cast<unsigned>(~_mm256_movemask_pd(pruned)) & 0xfu;
}
VN_AVX2 inline unsigned MayBeatB8Avx2(const double* top, const double* xLo, const double* xHi,
                               const BScreen& b) {
  return MayBeatB4Avx2(top, xLo, xHi, b) | MayBeatB4Avx2(top + 4, xLo + 4, xHi + 4, b) << 4;
}
VN_AVX512 unsigned MayBeatB8Avx512(const double* top, const double* xLo, const double* xHi,
                                   const BScreen& b) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d rise = _mm512_sub_pd(_mm512_loadu_pd(top), _mm512_set1_pd(b.z2));
  const __m512d vd = _mm512_set1_pd(b.d), slack = _mm512_set1_pd(b.slack);
  const __m512d dMin = _mm512_sub_pd(_mm512_sub_pd(vd, _mm512_loadu_pd(xHi)), slack);
  const __m512d dMax = _mm512_add_pd(_mm512_sub_pd(vd, _mm512_loadu_pd(xLo)), slack);
  const __m512d dist = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(rise, zero, _CMP_GE_OQ), dMax, dMin);
  const __m512d rhs = _mm512_mul_pd(
      _mm512_add_pd(_mm512_set1_pd(b.th2), _mm512_mul_pd(dMin, _mm512_set1_pd(b.inv2Ae))), dist);
  const __m512d tol =
      _mm512_mul_pd(_mm512_set1_pd(1e-12), _mm512_add_pd(_mm512_abs_pd(rhs), _mm512_abs_pd(rise)));
  const __mmask8 pruned = _mm512_cmp_pd_mask(dMin, zero, _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(rise, _mm512_sub_pd(rhs, tol), _CMP_LT_OQ);
  return static_cast<unsigned>(static_cast<__mmask8>(~pruned));
}
#pragma GCC diagnostic pop
#endif

// path: 0 portable, 1 AVX2, 2 AVX-512 (the same mask on every path).
inline unsigned MayBeatB8(int path, const double* top, const double* xLo, const double* xHi,
                          const BScreen& b) {
#if defined(__x86_64__)
  if (path == 2) return MayBeatB8Avx512(top, xLo, xHi, b);
  if (path == 1) return MayBeatB8Avx2(top, xLo, xHi, b);
#else
  (void)path;
#endif
  return MayBeatB8Scalar(top, xLo, xHi, b);
}

}  // namespace

namespace detail {

namespace {
// The chain's step within the binade [lo, 2 lo) of the distance: the multiple of the binade's
// ulp nearest to dx, or 0 where dx lies halfway between two (the binade is then walked one
// step at a time). Depends only on the binade and dx, so a profile's table serves every prefix.
struct BinadeStep {
  double lo = 0, step = 0;
};
struct ChainSteps {
  static constexpr int kMaxBinades = 96;
  int base = 0, count = 0;  // binade exponents base .. base + count - 1
  BinadeStep b[kMaxBinades];
};
BinadeStep StepIn(int ex, double dx);
void PrepareChainSteps(double dx, double dMax, ChainSteps& t);
int BuildChainWith(const ChainSteps* steps, double d, double dx, int kMax, int* segK,
                   double* segY, double* segD);

bool gPointsSimd = true;
bool gPointsAvx512 = true;
}  // namespace
void SetPointsSimdAllowed(bool allowed) { gPointsSimd = allowed; }
bool PointsSimdAllowed() { return gPointsSimd; }
void SetPointsAvx512Allowed(bool allowed) { gPointsAvx512 = allowed; }
bool PointsAvx512Allowed() { return gPointsAvx512; }

// Distance chain from terminal B of a prefix of length d: y_0 = d, y_k = y_{k-1} - dx in floating
// point, k = 1 .. kMax. Let y lie in the binade [lo, 2 lo) with ulp u. A step whose exact
// difference y - dx is still >= lo rounds to y - D, D being the multiple of u nearest to dx
// (unless dx lies exactly halfway between two multiples): the chain is a run of exact linear
// pieces y_k = segY[s] - (k - segK[s]) segD[s] for segK[s] <= k < segK[s + 1], one per binade,
// each followed by the one step that leaves the binade, taken in floating point. A step is
// tested exactly: y_j - dx >= lo is (y_j - lo) >= dx, and y_j - lo is exact. Halfway binades
// are walked one step at a time (pieces with segD = 0). Returns the number of pieces;
// segK[count] = kMax + 1. Needs dx and d positive and normal.
int BuildChain(double d, double dx, int kMax, int* segK, double* segY, double* segD) {
  return BuildChainWith(nullptr, d, dx, kMax, segK, segY, segD);
}

namespace {

BinadeStep StepIn(int ex, double dx) {
  BinadeStep b;
  b.lo = Pow2(ex - 1);
  const double q = dx * Pow2(53 - ex);  // dx / u, exact: a power-of-two scaling
  if (q < 0x1p52) {
    const double qf = static_cast<double>(static_cast<long long>(q));
    const double frac = q - qf;
    if (frac != 0.5) b.step = (frac < 0.5 ? qf : qf + 1.0) * Pow2(ex - 53);
  }
  return b;
}

void PrepareChainSteps(double dx, double dMax, ChainSteps& t) {
  t.base = BinadeExp(dx) - 2;
  t.count = std::min(ChainSteps::kMaxBinades, BinadeExp(dMax) + 2 - t.base);
  for (int j = 0; j < t.count; ++j) t.b[j] = StepIn(t.base + j, dx);
}

int BuildChainWith(const ChainSteps* steps, double d, double dx, int kMax, int* segK,
                   double* segY, double* segD) {
  int n = 0, k = 0;
  double y = d;
  const double invDx = 1.0 / dx;
  while (k <= kMax) {
    const int ex = BinadeExp(y);
    const int t = steps ? ex - steps->base : -1;
    const BinadeStep bs = t >= 0 && t < steps->count ? steps->b[t] : StepIn(ex, dx);
    const double lo = bs.lo, step = bs.step;
    segK[n] = k;
    segY[n] = y;
    long clean = 0;  // steps that stay in the binade
    if (step > 0.0 && (y - lo) >= dx) {
      // Estimate (step is within half an ulp of dx), corrected exactly by the two loops.
      clean = static_cast<long>(((y - lo) - dx) * invDx) + 1;
      clean = clean < 1 ? 1 : clean;
      while (clean > 1 && !((y - static_cast<double>(clean - 1) * step) - lo >= dx)) --clean;
      while ((y - static_cast<double>(clean) * step) - lo >= dx) ++clean;
    }
    if (clean >= 1) {
      // Values j = 0 .. clean of the binade, then the step out of it.
      const long span = std::min<long>(clean, static_cast<long>(kMax) - k);
      segD[n++] = step;
      const double yLast = y - static_cast<double>(span) * step;
      k += static_cast<int>(span) + 1;
      y = yLast - dx;
    } else {
      segD[n++] = 0.0;
      k += 1;
      y -= dx;
    }
  }
  segK[n] = kMax + 1;
  return n;
}

}  // namespace

}  // namespace detail

namespace {

// Branch and bound over the max-tree (node 1 = root over `width` leaves, heap order, width a
// power of two), within the subtree `root`. mayBeat(node, lo, hi) is false only when no
// candidate angle of the node's points lo..hi (clipped to lastK) can reach the best angle found
// so far (a rigorous upper bound below it); leaf(lo, hi) evaluates the points exactly and may
// raise the best. firstRight(node) tells which child to search first.
template <class MayBeat, class Leaf, class FirstRight>
inline VN_POINTS_INLINE void BranchAndBound(int width, int root, int lastK, MayBeat&& mayBeat,
                                            Leaf&& leaf, FirstRight&& firstRight) {
  const int logWidth = __builtin_ctz(static_cast<unsigned>(width));
  int stack[66];
  int sp = 0;
  stack[sp++] = root;
  while (sp > 0) {
    const int node = stack[--sp];
    const int level = 31 - __builtin_clz(static_cast<unsigned>(node));
    const int shift = logWidth - level;  // the node spans 2^shift leaves
    const int leaf0 = (node - (1 << level)) << shift;
    const int lo = leaf0 * kLeaf + 1;
    if (lo > lastK) continue;
    const int hi = std::min((leaf0 + (1 << shift)) * kLeaf, lastK);
    if (!mayBeat(node, lo, hi)) continue;
    if (shift == 0) {
      leaf(lo, hi);
      continue;
    }
    const bool right = firstRight(node);
    stack[sp++] = right ? 2 * node : 2 * node + 1;
    stack[sp++] = right ? 2 * node + 1 : 2 * node;
  }
}

}  // namespace

PointsWorkspace::PointsWorkspace(int maxIntervals) { Reserve(maxIntervals); }

void PointsWorkspace::Reserve(int maxIntervals) {
  if (maxIntervals <= capacity_) return;
  const size_t n = static_cast<size_t>(maxIntervals) + 2;
  x_.resize(n);
  slopeA_.resize(n);
  sum0_.resize(n + 1);
  treeSlope_.resize(2 * static_cast<size_t>(TreeWidth(maxIntervals)));
  BTree layout;
  treeB_.resize(static_cast<size_t>(LayOutBTree(maxIntervals, layout)));
  segK_.resize(n + 1);
  segY_.resize(n + 1);
  segD_.resize(n + 1);
  chainO_.resize(2 * n + 2);
  chainY_.resize(2 * n + 2);
  chainD_.resize(2 * n + 2);
  work_.resize(n);
  hsys_.resize(n);
  liveA_.resize(kMaxLive + 1);
  dhBuf_.resize(detail::kDeltaHScratch);
  capacity_ = maxIntervals;
}

struct PointsEngine {
  static int Run(const Inputs& in, const double* e, int np, double dxM, PointsWorkspace& ws,
                 const PointsOutput& out, const double* endElev);
  // The engine itself, compiled three times: plain, for AVX2 (RunAvx2) and for AVX-512
  // (RunAvx512); in the vector engines terminal B's search, its screens inlined, runs without a
  // call per group of nodes.
  static inline __attribute__((always_inline)) int RunBody(const Inputs& in, const double* e,
                                                           int np, double dxM, PointsWorkspace& ws,
                                                           const PointsOutput& out,
                                                           const double* endElev);
#if defined(__x86_64__)
  // Flattened: every helper of this file it calls is inlined, the vector screens among them.
  VN_AVX2 __attribute__((flatten)) static int RunAvx2(const Inputs& in, const double* e, int np,
                                                      double dxM, PointsWorkspace& ws,
                                                      const PointsOutput& out,
                                                      const double* endElev);
  // The same for AVX-512, where the screens' eight-lane form is inlined too.
  VN_AVX512 __attribute__((flatten)) static int RunAvx512(const Inputs& in, const double* e, int np,
                                                          double dxM, PointsWorkspace& ws,
                                                          const PointsOutput& out,
                                                          const double* endElev);
#endif
  static int RunPortable(const Inputs& in, const double* e, int np, double dxM,
                         PointsWorkspace& ws, const PointsOutput& out, const double* endElev);
};

#if defined(__x86_64__)
int PointsEngine::RunAvx2(const Inputs& in, const double* e, int np, double dxM,
                          PointsWorkspace& ws, const PointsOutput& out, const double* endElev) {
  return RunBody(in, e, np, dxM, ws, out, endElev);
}
int PointsEngine::RunAvx512(const Inputs& in, const double* e, int np, double dxM,
                            PointsWorkspace& ws, const PointsOutput& out, const double* endElev) {
  return RunBody(in, e, np, dxM, ws, out, endElev);
}
#endif
int PointsEngine::RunPortable(const Inputs& in, const double* e, int np, double dxM,
                              PointsWorkspace& ws, const PointsOutput& out,
                              const double* endElev) {
  return RunBody(in, e, np, dxM, ws, out, endElev);
}

int PointsEngine::Run(const Inputs& in, const double* e, int np, double dxM, PointsWorkspace& ws,
                      const PointsOutput& out, const double* endElev) {
#if defined(__x86_64__)
  if (simd::UseAvx2() && detail::PointsSimdAllowed()) {
    if (simd::UseAvx512() && detail::PointsAvx512Allowed())
      return RunAvx512(in, e, np, dxM, ws, out, endElev);
    return RunAvx2(in, e, np, dxM, ws, out, endElev);
  }
#endif
  return RunPortable(in, e, np, dxM, ws, out, endElev);
}

int PointsEngine::RunBody(const Inputs& in, const double* e, int np, double dxM,
                          PointsWorkspace& ws, const PointsOutput& out, const double* endElev) {
  using namespace detail;
  if (out.lossDb == nullptr) return kErrProfile;
  Prepared p;
  const int code = Prepare(in, p);
  if (code != 0) {
    WriteAllFailed(out, np, code, p.warnings);
    return code;
  }
  if (!ProfileUsable(e, endElev, np, dxM)) {
    WriteAllFailed(out, np, kErrProfile, p.warnings);
    return kErrProfile;
  }
  ws.Reserve(np);
  WritePointZero(out);
  // With a separate ground under terminal B, the prefix is read from a copy whose point i holds
  // endElev[i] while prefix i is evaluated; the prefix sums (built from elev) are corrected by
  // the difference wherever they include point i.
  const double* ev = e;
  if (endElev) {
    std::copy(e, e + np + 1, ws.work_.begin());
    ev = ws.work_.data();
  }
  double* work = ws.work_.data();

  double* x = ws.x_.data();
  double* slopeA = ws.slopeA_.data();
  double* s0 = ws.sum0_.data();
  double* tSlope = ws.treeSlope_.data();
  int* segK = ws.segK_.data();
  double* segY = ws.segY_.data();
  double* segD = ws.segD_.data();
  double* dhBuf = ws.dhBuf_.data();

  const double e0 = e[0];
  const double z1 = e0 + p.h1;
  x[0] = 0.0;
  for (int k = 1; k <= np; ++k) x[k] = x[k - 1] + dxM;
  for (int k = 1; k <= np; ++k) slopeA[k] = (e[k] - z1) / x[k];
  s0[0] = 0.0;
  for (int k = 0; k <= np; ++k) s0[k + 1] = s0[k] + (e[k] - e0);
  // Max-trees: leaf b holds points b kLeaf + 1 .. (b + 1) kLeaf (up to np).
  const int width = TreeWidth(np);
  std::fill(tSlope, tSlope + 2 * width, -kInf);
  for (int k = 1; k <= np; ++k) {
    const int leaf = width + (k - 1) / kLeaf;
    tSlope[leaf] = Max(tSlope[leaf], slopeA[k]);
  }
  for (int nd = width - 1; nd >= 1; --nd) tSlope[nd] = Max(tSlope[2 * nd], tSlope[2 * nd + 1]);
  BTree bTree;
  LayOutBTree(np, bTree);
  double* tB = ws.treeB_.data();
  BuildBTree(e, x, np, bTree, tB);
  const bool dxNormal = std::isnormal(dxM);

  // Trimmed mean elevation of every prefix from the centred prefix sums, and the range of 2 a_e
  // over all prefixes (a_e grows with the mean elevation; the ends are widened for rounding).
  double* hsysOf = ws.hsys_.data();
  double hMin = kInf, hMax = -kInf;
  for (int i = 1; i <= np; ++i) {
    const double endDiff = endElev ? e[i] - endElev[i] : 0.0;  // elev - ground under B
    const int pt = static_cast<int>(0.1 * i);
    hsysOf[i] = ((s0[i - pt + 1] - s0[pt]) - (pt == 0 ? endDiff : 0.0)) / (i - 2 * pt + 1) + e0;
    hMin = Min(hMin, hsysOf[i]);
    hMax = Max(hMax, hsysOf[i]);
  }
  double twoAeLo = 0, twoAeHi = 0;
  {
    double ns = 0, ae1 = 0, ae2 = 0;
    SurfaceRefractivity(p.n0, hMin, ns, ae1);
    SurfaceRefractivity(p.n0, hMax, ns, ae2);
    twoAeLo = 2.0 * Min(ae1, ae2) * (1.0 - 1e-9);
    twoAeHi = 2.0 * Max(ae1, ae2) * (1.0 + 1e-9);
  }

  // Terminal A's live candidates: each point k contributes the line slopeA_k - x_k c in
  // c = 1 / (2 a_e). A point is dropped for good once another present point beats it by more
  // than the rounding allowance at both ends of the c range of this profile, hence at every
  // prefix (the beater stays a candidate of every later prefix). The few points left are
  // evaluated exactly at each prefix; should they grow many, the max-tree search takes over.
  int* live = ws.liveA_.data();
  int nLive = 0;
  bool useLive = twoAeLo > 0.0 && std::isfinite(twoAeHi) && dxNormal;
  const double cLo = useLive ? 1.0 / twoAeHi : 0.0, cHi = useLive ? 1.0 / twoAeLo : 0.0;
  auto beats = [&](int j, int k) {
    for (const double c : {cLo, cHi}) {
      const double diff = (slopeA[j] - x[j] * c) - (slopeA[k] - x[k] * c);
      if (!(diff > 1e-12 * (std::fabs(slopeA[j]) + std::fabs(slopeA[k]) + (x[j] + x[k]) * c)))
        return false;
    }
    return true;
  };

  detail::ChainSteps chainSteps;
  if (dxNormal) detail::PrepareChainSteps(dxM, np * dxM, chainSteps);
  // Terminal B's distance chain kept from prefix to prefix. When the first step from d_i lands
  // exactly on d_{i-1} (fl(d_i - dx) == d_{i-1}, true at most prefixes), the chain of prefix i
  // is d_i followed by the chain of prefix i - 1, so its pieces stay the same when each is
  // keyed by its distance in steps from B, o = i - k; only d_i is put in front. Otherwise
  // the chain is built afresh when first needed. Pieces chTop .. chEnd - 1, nearest to A
  // first, chO[chEnd] = 0.
  int* chO = ws.chainO_.data();
  double* chY = ws.chainY_.data();
  double* chD = ws.chainD_.data();
  const int chEnd = 2 * np + 2;
  int chTop = chEnd;
  chO[chEnd] = 0;
  bool chainValid = false;
  double dPrev = 0.0;

  int prevK1 = 0, prevK2 = 0;  // previous prefix's horizon points (0: direct path)
  detail::FinishMemo finishMemo;  // terminal A's diffraction terms while its horizon stays
  struct KeptFit {
    int ia = -1, ib = -1;
    double mean = 0, beta = 0;
  } keptFit[2];  // the last two lines fitted (ia -1: not to be used again)
  int lastFit = 0;
  constexpr int kMaxBatch = 8;
  Path batch[kMaxBatch];  // prefixes waiting for the attenuation stage
  int batchPoint[kMaxBatch] = {};
  bool batchClear[kMaxBatch] = {};
  int nBatch = 0;
  DeltaHState dhState;
  const bool simd = simd::UseAvx2() && detail::PointsSimdAllowed();
  const bool simd512 = simd && simd::UseAvx512() && detail::PointsAvx512Allowed();
  const int vecPath = simd512 ? 2 : simd ? 1 : 0;
  const detail::LanesPath lanes = simd512 ? detail::LanesPath::kAvx512
                                  : simd  ? detail::LanesPath::kAvx2
                                          : detail::LanesPath::kPortable;
  const int batchSize = simd512 ? 8 : 4;  // the stage's lanes

  for (int i = 1; i <= np; ++i) {
    const double d = static_cast<double>(i) * dxM;
    if (endElev) work[i] = endElev[i];

    // Terminal B's chain carried over: d_i in front of the previous prefix's chain.
    if (chainValid && d - dxM == dPrev && chTop > 0) {
      const bool sameBinade = BinadeExp(d) == BinadeExp(dPrev);
      if (sameBinade && chD[chTop] > 0.0 && d - chD[chTop] == dPrev) {
        chO[chTop] = i;  // the first piece grows by one value
        chY[chTop] = d;
      } else if (sameBinade && chO[chTop] - chO[chTop + 1] == 1) {
        chD[chTop] = d - dPrev;  // a one-value piece takes d_i: exact within the binade
        chO[chTop] = i;
        chY[chTop] = d;
      } else {
        --chTop;
        chO[chTop] = i;
        chY[chTop] = d;
        chD[chTop] = 0.0;
      }
    } else {
      chainValid = false;
    }
    dPrev = d;

    // Point i - 1 becomes a candidate of terminal A.
    if (useLive && i >= 2) {
      const int k = i - 1;
      bool beaten = false;
      for (int a = 0; a < nLive && !beaten; ++a) beaten = beats(live[a], k);
      if (!beaten) {
        int m = 0;
        for (int a = 0; a < nLive; ++a)
          if (!beats(k, live[a])) live[m++] = live[a];
        live[m++] = k;
        nLive = m;
        useLive = nLive <= kMaxLive;
      }
    }

    // Ns and a_e of this prefix.
    const double hsys = hsysOf[i];
    Path& path = batch[nBatch];  // formed in place: the attenuation stage reads it as vectors
    path = Path{};
    path.dM = d;
    SurfaceRefractivity(p.n0, hsys, path.ns, path.aeM);
    const double twoAe = 2.0 * path.aeM;
    const double z2 = ev[i] + p.h2;

    // Horizons: the direct path, then the interior points 1 .. i - 1.
    double th1 = ElevAngle(z2 - z1, d, twoAe);
    int k1 = 0;
    double th2 = ElevAngle(z1 - z2, d, twoAe);
    int k2 = 0;
    double dl2 = d;
    const int last = i - 1;
    if (last >= 1 && twoAe > 0.0 && std::isfinite(twoAe) && dxNormal && std::isnormal(d)) {
      const double inv2Ae = 1.0 / twoAe;
      // Terminal A: candidates slopeA_k - x_k / (2 a_e). A candidate is first screened with the
      // product x_k inv2Ae (within a few ulp of the quotient); only those that may reach th1
      // take the exact division.
      auto evalA = [&](int k) VN_POINTS_INLINE {
        const double sl = slopeA[k], bulge = x[k] * inv2Ae;
        if ((sl - bulge) + 1e-12 * (std::fabs(sl) + bulge) < th1) return;
        const double a = sl - x[k] / twoAe;
        if (a > th1 || (a == th1 && k < k1)) {
          th1 = a;
          k1 = k;
        }
      };
      if (useLive && twoAe >= twoAeLo && twoAe <= twoAeHi) {
        for (int a = 0; a < nLive; ++a) {  // increasing k: the first of equal angles stays
          const int k = live[a];
          const double v = slopeA[k] - x[k] / twoAe;
          if (v > th1) {
            th1 = v;
            k1 = k;
          }
        }
      } else {
        if (prevK1 > 0 && prevK1 < last) evalA(prevK1);
        evalA(last);
        BranchAndBound(
            width, 1, last,
            [&](int node, int lo, int) VN_POINTS_INLINE {
              const double sl = tSlope[node];
              const double bulge = x[lo] * inv2Ae;
              return !((sl - bulge) + 1e-12 * (std::fabs(sl) + bulge) < th1);
            },
            [&](int lo, int hi) VN_POINTS_INLINE {
              for (int k = lo; k <= hi; ++k) evalA(k);
            },
            [&](int node) VN_POINTS_INLINE { return tSlope[2 * node + 1] > tSlope[2 * node]; });
      }

      // Terminal B: candidates (e_k - z2) / y_k - y_k / (2 a_e) with the exact chain y_k,
      // built when the first point passes its screen.
      auto pieceOf = [&](int o) {
        if (!chainValid) {
          const int n = BuildChainWith(&chainSteps, d, dxM, last, segK, segY, segD);
          chTop = chEnd - n;
          for (int s = 0; s < n; ++s) {
            chO[chTop + s] = i - segK[s];
            chY[chTop + s] = segY[s];
            chD[chTop + s] = segD[s];
          }
          chainValid = true;
        }
        // The last piece starting at or beyond o steps from B (chO falls from chO[chTop] = i,
        // and o <= i): a binary search without branches.
        int at = chTop;
        for (int n = chEnd - chTop; n > 1;) {
          const int half = n / 2;
          at = chO[at + half] >= o ? at + half : at;
          n -= half;
        }
        return at;
      };
      // x_k against the chain: both within (2 i + 4) ulp-sized steps of the exact distance.
      BScreen screen{z2, d, (2.0 * i + 4.0) * d * 0x1p-52, th2, inv2Ae};
      auto takeB = [&](int k, double y) VN_POINTS_INLINE {
        const double b = ElevAngle(e[k] - z2, y, twoAe);
        if (b > th2 || (b == th2 && k < k2)) {
          th2 = b;
          k2 = k;
          dl2 = y;
          screen.th2 = b;
        }
      };
      // Point k screened again (th2 may have risen) and evaluated; points come in increasing k,
      // sg is the chain piece of the previous one (-1: none yet). The current best k2 is not
      // evaluated again.
      auto tryPoint = [&](int k, int& sg) VN_POINTS_INLINE {
        if (k == k2 || !MayBeatB(e[k], x[k], x[k], screen)) return;
        const int o = i - k;
        if (sg < 0) sg = pieceOf(o);
        while (chO[sg + 1] >= o) ++sg;
        takeB(k, chY[sg] - (chO[sg] - o) * chD[sg]);
      };
      // The previous prefix's horizon first: it is often this one's too.
      if (prevK2 > 0 && prevK2 < last) {
        int sg = -1;
        tryPoint(prevK2, sg);
      }
      // Points lo .. lo + 7 screened as 8 lanes (those in `lanes`).
      auto scanPoints = [&](int lo, unsigned lanes) VN_POINTS_INLINE {
        unsigned m = MayBeatB8(vecPath, e + lo, x + lo, x + lo, screen) & lanes;
        int sg = -1;
        while (m) {
          tryPoint(lo + __builtin_ctz(m), sg);
          m &= m - 1;
        }
      };
      // Nearest first: the points of B's own leaf, then, level by level up the tree, the
      // siblings before the node holding B, each searched depth first (nearest child first).
      const int leafB = (last - 1) / kLeaf;
      const int loB = leafB * kLeaf + 1;
      if (loB + kLeaf - 1 <= np) {
        scanPoints(loB, (2u << (last - loB)) - 1);
      } else {
        // The profile's last leaf: its lanes would read past the end of the profile.
        int sg = -1;
        for (int k = loB; k <= last; ++k) tryPoint(k, sg);
      }
      // Stack of nodes still to search, (level << 24) | index; the children of a node are
      // pushed in increasing order, so the nearest is taken first.
      int stack[kFan * kMaxLevels + kFan];
      int sp = 0;
      auto pushGroup = [&](int level, int group, unsigned m) VN_POINTS_INLINE {
        while (m) {
          stack[sp++] = level << 24 | (group * kFan + __builtin_ctz(m));
          m &= m - 1;
        }
      };
      auto screenGroup = [&](int level, int group) VN_POINTS_INLINE {
        const int o = group * kFan;
        return MayBeatB8(vecPath, tB + bTree.top[level] + o, tB + bTree.lo[level] + o,
                         tB + bTree.hi[level] + o, screen);
      };
      int node = leafB;
      for (int level = 0; level < bTree.levels; ++level) {
        const int pos = node & (kFan - 1), group = node / kFan;
        if (pos > 0) {
          pushGroup(level, group, screenGroup(level, group) & ((1u << pos) - 1));
          while (sp > 0) {
            const int item = stack[--sp];
            const int lv = item >> 24, idx = item & 0xffffff;
            if (lv == 0)
              scanPoints(idx * kLeaf + 1, 0xffu);
            else
              pushGroup(lv - 1, idx, screenGroup(lv - 1, idx));
          }
        }
        node = group;
      }
    } else if (last >= 1) {
      // Degenerate earth radius: the plain scan of the model.
      double xb = d;
      for (int k = 1; k <= last; ++k) {
        xb -= dxM;
        const double a = ElevAngle(e[k] - z1, x[k], twoAe);
        if (a > th1) {
          th1 = a;
          k1 = k;
        }
        const double b = ElevAngle(e[k] - z2, xb, twoAe);
        if (b > th2) {
          th2 = b;
          k2 = k;
          dl2 = xb;
        }
      }
    }
    prevK1 = k1;
    prevK2 = k2;
    path.theta[0] = th1;
    path.theta[1] = th2;
    path.dL[0] = k1 > 0 ? x[k1] : d;
    path.dL[1] = dl2;

    // Fit range, delta h (recomputed: its grid changes with the prefix), effective heights
    // with O(1) least-squares fits from the prefix sums.
    const double sa = Min(15.0 * p.h1, 0.1 * path.dL[0]);
    const double sb = d - Min(15.0 * p.h2, 0.1 * path.dL[1]);
    path.dh = DeltaHPoints(ev, i, dxM, sa, sb, dhState, dhBuf, simd, simd512);
    // The fits as the single call forms them (summed over their range): the effective heights
    // take the small difference of the terminal's ground and the line, which magnifies every
    // rounding of the line.
    // A line over points that every later prefix holds unchanged (ib < i) is kept and used
    // again while its range stays (terminal A's fit, whose range follows A's horizon; the same
    // sums, so the same bits).
    auto fit = [&](double f1, double f2, double& z0, double& zn) {
      int ia = 0, ib = 0;
      FitRange(i, dxM, f1, f2, ia, ib);
      int at = keptFit[0].ia == ia && keptFit[0].ib == ib ? 0
               : keptFit[1].ia == ia && keptFit[1].ib == ib ? 1
                                                            : -1;
      if (at < 0 || ib >= i) {
        at = 1 - lastFit;  // the slot used less recently
        FitLine(ev, ia, ib, keptFit[at].mean, keptFit[at].beta);
        keptFit[at].ia = ib < i ? ia : -1;
        keptFit[at].ib = ib;
      }
      lastFit = at;
      FitEnds(i, ia, ib, keptFit[at].mean, keptFit[at].beta, z0, zn);
    };
    EffectiveHeights(p, e0, ev[i], sa, sb, fit, path);
    if (endElev) work[i] = e[i];

    // The attenuation stage runs four or eight prefixes at a time.
    batchPoint[nBatch] = i;
    batchClear[nBatch] = k1 == 0 && k2 == 0;
    if (++nBatch == batchSize || i == np) {
      Result r[kMaxBatch];
      int codes[kMaxBatch];
      FinishLanes(p, batch, nBatch, p.warnings, r, codes, lanes, &finishMemo);
      for (int l = 0; l < nBatch; ++l) {
        r[l].terrainLineOfSight = batchClear[l];
        WriteResult(out, batchPoint[l], codes[l], r[l]);
      }
      nBatch = 0;
    }
  }
  return 0;
}

int ItmP2PPoints(const Inputs& in, const double* elev, int np, double dxM, PointsWorkspace& ws,
                 const PointsOutput& out, const double* endElev) {
  return PointsEngine::Run(in, elev, np, dxM, ws, out, endElev);
}

int ItmP2PPointsReference(const Inputs& in, const double* elev, int np, double dxM,
                          const PointsOutput& out, const double* endElev) {
  if (out.lossDb == nullptr) return kErrProfile;
  detail::Prepared p;
  const int code = detail::Prepare(in, p);
  if (code != 0) {
    WriteAllFailed(out, np, code, p.warnings);
    return code;
  }
  if (!ProfileUsable(elev, endElev, np, dxM)) {
    WriteAllFailed(out, np, kErrProfile, p.warnings);
    return kErrProfile;
  }
  WritePointZero(out);
  std::vector<double> prefix;
  if (endElev) prefix.assign(elev, elev + np + 1);
  for (int i = 1; i <= np; ++i) {
    Result r;
    if (endElev) prefix[i] = endElev[i];
    const int c = ItmP2P(in, endElev ? prefix.data() : elev, i, dxM, r);
    if (endElev) prefix[i] = elev[i];
    WriteResult(out, i, c, r);
  }
  return 0;
}

}  // namespace vantrel::itm
