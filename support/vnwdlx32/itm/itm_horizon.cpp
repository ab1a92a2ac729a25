// Longley-Rice ITM 1.2.2: the horizon scan of the single-path run.
//
// The plain loop carries everything from one point to the next (the running distances and the
// two running maxima) and spends most of its time in two divisions a point. Here the points are
// taken four at a time in independent lanes: each lane keeps its own highest angle and the first
// point that reached it, and the lanes are joined at the end (highest angle, then the lowest
// point index), which is exactly what the loop keeps. The distances are the loop's own running
// sums: when every sum k * dx is exact (dx of few significant bits, such as whole metres), the
// product k * dx is taken, which is the same number; otherwise the sums are run ahead for a block
// of points, a chain of additions only, and the divisions of the block follow in the lanes.
//
// Most points cannot beat the best angle found so far, so the points go in groups of 16 and a
// group's divisions are only taken for a terminal when a bound of its angles (one quotient from
// the group's highest elevation and its nearest and farthest distances) is not below that
// terminal's best so far. Rounding is monotone, so the bound computed in floating point is at
// least every angle the loop would compute in the group, and a skipped point is one that could not
// have been the horizon.
#include "vnwdlx32/itm/itm_horizon.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_simd.h"
#include "vnwdlx32/simdpath.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vantrel::itm::detail {

namespace {

// The horizons of the direct path alone: the angle toward the other terminal at its distance.
Horizons DirectPath(double d, double z1, double z2, double twoAe) {
  Horizons h;
  h.theta1 = ElevAngle(z2 - z1, d, twoAe);
  h.theta2 = ElevAngle(z1 - z2, d, twoAe);
  h.dL1 = d;
  h.dL2 = d;
  return h;
}

// Points from..n-1 by the plain loop, going on from the running distances xa and xb and the
// horizons so far.
void Rest(const double* e, int from, int n, double dxM, double xa, double xb, double z1, double z2,
          double twoAe, Horizons& h) {
  for (int k = from; k < n; ++k) {
    xa += dxM;
    xb -= dxM;
    const double a = ElevAngle(e[k] - z1, xa, twoAe);
    if (a > h.theta1) {
      h.theta1 = a;
      h.dL1 = xa;
      h.clear = false;
    }
    const double b = ElevAngle(e[k] - z2, xb, twoAe);
    if (b > h.theta2) {
      h.theta2 = b;
      h.dL2 = xb;
      h.clear = false;
    }
  }
}

}  // namespace

Horizons HorizonScanScalar(const double* e, int n, double dxM, double d, double z1, double z2,
                           double twoAe) {
  Horizons h = DirectPath(d, z1, z2, twoAe);
  Rest(e, 1, n, dxM, 0.0, d, z1, z2, twoAe, h);
  return h;
}

namespace {

constexpr int kLanes = 4;
constexpr int kBlock = 256;  // points whose running distances are run ahead at a time

// Whether the running sums dx, dx + dx, ... up to n * dx are all exact, so that k * dx and
// (n - k) * dx are the bits of the running sum and of the running difference from n * dx.
bool SumsExact(double dxM, int n) {
  if (!(dxM > 0.0) || !std::isfinite(dxM) || n < 1) return false;
  int exponent = 0;
  const double m = std::frexp(dxM, &exponent);  // [0.5, 1)
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(m, 53));
  const int significant = 53 - __builtin_ctzll(mantissa);
  const int indexBits = 64 - __builtin_clzll(static_cast<std::uint64_t>(n));
  // Far from the ends of the exponent range, so no sum is subnormal or overflows.
  return significant + indexBits <= 53 && exponent > -900 && exponent < 900;
}

// One terminal's best so far in a lane: the angle, the point index (-1: none beat the direct
// path yet) and the distance to that point.
struct LaneBest {
  double angle[kLanes], index[kLanes], dist[kLanes];
};

// Joins one terminal's lanes into its horizon.
void Join(const LaneBest& best, double& theta, double& dL, bool& clear) {
  int pick = -1;
  for (int l = 0; l < kLanes; ++l) {
    if (best.index[l] < 0) continue;
    if (pick < 0 || best.angle[l] > best.angle[pick] ||
        (best.angle[l] == best.angle[pick] && best.index[l] < best.index[pick]))
      pick = l;
  }
  if (pick >= 0) {
    theta = best.angle[pick];
    dL = best.dist[pick];
    clear = false;
  }
}

// Joins both terminals' lanes, then takes the points after the last whole group of lanes
// (whole + 1 .. n - 1) by the plain loop.
void Finish(const LaneBest& ba, const LaneBest& bb, bool exact, int whole, const double* e, int n,
            double dxM, double xa, double xb, double z1, double z2, double twoAe, Horizons& h) {
  Join(ba, h.theta1, h.dL1, h.clear);
  Join(bb, h.theta2, h.dL2, h.clear);
  if (exact) {
    xa = static_cast<double>(whole) * dxM;
    xb = static_cast<double>(n - whole) * dxM;
  }
  Rest(e, whole + 1, n, dxM, xa, xb, z1, z2, twoAe, h);
}

// The running distances of points from..from+count-1, continuing the sums xa and xb.
void RunDistances(int count, double dxM, double& xa, double& xb, double* da, double* db) {
  for (int i = 0; i < count; ++i) {
    xa += dxM;
    xb -= dxM;
    da[i] = xa;
    db[i] = xb;
  }
}

constexpr int kGroup = 16;  // points screened together
constexpr double kHuge = 1.7976931348623157e308;  // the largest double

// Whether some point whose rise is at most `rise` and whose distance lies in [xLo, xHi] may reach
// an angle (rise_k / x_k - x_k / twoAe, in floating point) above `best`. The bound is the angle of
// the rise at the nearest distance (at the farthest for a fall) less the bulge at the nearest;
// each rounding is monotone in its operands, so it is at least every such point's angle. Without
// positive distances and earth radius there is no bound: every point is taken.
inline bool MayBeat(double rise, double xLo, double xHi, double twoAe, double best) {
  if (!(xLo > 0.0) || !(twoAe > 0.0) || !(twoAe < kHuge)) return true;
  return !(rise / (rise >= 0.0 ? xLo : xHi) - xLo / twoAe < best);
}

// Nearest and farthest distances of a group's points from each terminal.
struct GroupSpan {
  double xLo, xHi, yLo, yHi;
};
// The group of points k0 .. k0 + kGroup - 1: their distances as the scan forms them (k dx, or the
// running sums da, db of the group's points).
inline GroupSpan Span(bool exact, int k0, int n, double dxM, const double* da, const double* db) {
  if (exact)
    return {static_cast<double>(k0) * dxM, static_cast<double>(k0 + kGroup - 1) * dxM,
            static_cast<double>(n - (k0 + kGroup - 1)) * dxM, static_cast<double>(n - k0) * dxM};
  return {da[0], da[kGroup - 1], db[kGroup - 1], db[0]};
}

}  // namespace

// Portable lanes: plain arrays of four, the same operations as the vector path.
Horizons HorizonScanLanes(const double* e, int n, double dxM, double d, double z1, double z2,
                   double twoAe) {
  Horizons h = DirectPath(d, z1, z2, twoAe);
  const int interior = n - 1;
  const int whole = interior / kLanes * kLanes;  // points 1..whole go through the lanes
  LaneBest ba, bb;
  for (int l = 0; l < kLanes; ++l) {
    ba.angle[l] = h.theta1;
    bb.angle[l] = h.theta2;
    ba.index[l] = bb.index[l] = -1.0;
    ba.dist[l] = bb.dist[l] = d;
  }
  const bool exact = SumsExact(dxM, n);
  double xa = 0.0, xb = d;
  double da[kBlock], db[kBlock];
  double bestA = h.theta1, bestB = h.theta2;  // the best angles so far over all lanes
  for (int start = 1; start <= whole; start += kBlock) {
    const int count = whole - start + 1 < kBlock ? whole - start + 1 : kBlock;
    if (!exact) RunDistances(count, dxM, xa, xb, da, db);
    // Points i .. i + len - 1 of the block into the lanes of one terminal.
    auto lanesA = [&](int i, int len) {
      for (int q = i; q < i + len; ++q) {
        const int k = start + q, l = q % kLanes;
        const double xk = exact ? static_cast<double>(k) * dxM : da[q];
        const double a = (e[k] - z1) / xk - xk / twoAe;
        if (a > ba.angle[l]) {
          ba.angle[l] = a;
          ba.index[l] = k;
          ba.dist[l] = xk;
          bestA = a > bestA ? a : bestA;
        }
      }
    };
    auto lanesB = [&](int i, int len) {
      for (int q = i; q < i + len; ++q) {
        const int k = start + q, l = q % kLanes;
        const double yk = exact ? static_cast<double>(n - k) * dxM : db[q];
        const double b = (e[k] - z2) / yk - yk / twoAe;
        if (b > bb.angle[l]) {
          bb.angle[l] = b;
          bb.index[l] = k;
          bb.dist[l] = yk;
          bestB = b > bestB ? b : bestB;
        }
      }
    };
    int i = 0;
    for (; i + kGroup <= count; i += kGroup) {
      double top = e[start + i];
      for (int q = 1; q < kGroup; ++q) top = top > e[start + i + q] ? top : e[start + i + q];
      const GroupSpan g = Span(exact, start + i, n, dxM, da + i, db + i);
      if (MayBeat(top - z1, g.xLo, g.xHi, twoAe, bestA)) lanesA(i, kGroup);
      if (MayBeat(top - z2, g.yLo, g.yHi, twoAe, bestB)) lanesB(i, kGroup);
    }
    lanesA(i, count - i);
    lanesB(i, count - i);
  }
  Finish(ba, bb, exact, whole, e, n, dxM, xa, xb, z1, z2, twoAe, h);
  return h;
}

namespace {

#if defined(__x86_64__)
// Lane-wise: the angles v of points k at distances dist raise a terminal's lane bests.
VN_AVX2_INLINE void Take(__m256d v, __m256d k, __m256d dist, __m256d& best, __m256d& idx,
                         __m256d& bestDist) {
  const __m256d gt = _mm256_cmp_pd(v, best, _CMP_GT_OQ);
  best = _mm256_blendv_pd(best, v, gt);
  idx = _mm256_blendv_pd(idx, k, gt);
  bestDist = _mm256_blendv_pd(bestDist, dist, gt);
}

VN_AVX2_INLINE __m256d Angle(__m256d ek, __m256d z, __m256d dist, __m256d twoAe) {
  return _mm256_sub_pd(_mm256_div_pd(_mm256_sub_pd(ek, z), dist), _mm256_div_pd(dist, twoAe));
}

VN_AVX2_INLINE double MaxOf(__m256d v) {
  const __m128d h = _mm_max_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
  return _mm_cvtsd_f64(_mm_max_sd(h, _mm_unpackhi_pd(h, h)));
}

VN_AVX2 Horizons ScanAvx2(const double* e, int n, double dxM, double d, double z1, double z2,
                          double twoAe) {
  Horizons h = DirectPath(d, z1, z2, twoAe);
  const int interior = n - 1;
  const int whole = interior / kLanes * kLanes;
  const bool exact = SumsExact(dxM, n);
  const __m256d vz1 = _mm256_set1_pd(z1), vz2 = _mm256_set1_pd(z2);
  const __m256d vTwoAe = _mm256_set1_pd(twoAe), vDx = _mm256_set1_pd(dxM);
  const __m256d vN = _mm256_set1_pd(static_cast<double>(n));
  const __m256d step = _mm256_set1_pd(static_cast<double>(kLanes));
  __m256d bestA = _mm256_set1_pd(h.theta1), bestB = _mm256_set1_pd(h.theta2);
  __m256d idxA = _mm256_set1_pd(-1.0), idxB = idxA;
  __m256d distA = _mm256_set1_pd(d), distB = distA;
  double topA = h.theta1, topB = h.theta2;  // the best angles so far over all lanes
  double xa = 0.0, xb = d;
  alignas(32) double da[kBlock], db[kBlock];
  for (int start = 1; start <= whole; start += kBlock) {
    const int count = whole - start + 1 < kBlock ? whole - start + 1 : kBlock;
    if (!exact) RunDistances(count, dxM, xa, xb, da, db);
    const __m256d k0 = _mm256_setr_pd(start, start + 1, start + 2, start + 3);
    int i = 0;
    for (; i + kGroup <= count; i += kGroup) {
      const double* ep = e + start + i;
      const __m256d e0 = _mm256_loadu_pd(ep), e1 = _mm256_loadu_pd(ep + 4);
      const __m256d e2 = _mm256_loadu_pd(ep + 8), e3 = _mm256_loadu_pd(ep + 12);
      const double top = MaxOf(_mm256_max_pd(_mm256_max_pd(e0, e1), _mm256_max_pd(e2, e3)));
      const GroupSpan g = Span(exact, start + i, n, dxM, da + i, db + i);
      const bool mayA = MayBeat(top - z1, g.xLo, g.xHi, twoAe, topA);
      const bool mayB = MayBeat(top - z2, g.yLo, g.yHi, twoAe, topB);
      if (!mayA && !mayB) continue;
      const __m256d ek[4] = {e0, e1, e2, e3};
      for (int j = 0; j < 4; ++j) {
        const __m256d k = _mm256_add_pd(k0, _mm256_set1_pd(static_cast<double>(i + 4 * j)));
        if (mayA) {
          const __m256d x = exact ? _mm256_mul_pd(k, vDx) : _mm256_load_pd(da + i + 4 * j);
          Take(Angle(ek[j], vz1, x, vTwoAe), k, x, bestA, idxA, distA);
        }
        if (mayB) {
          const __m256d y =
              exact ? _mm256_mul_pd(_mm256_sub_pd(vN, k), vDx) : _mm256_load_pd(db + i + 4 * j);
          Take(Angle(ek[j], vz2, y, vTwoAe), k, y, bestB, idxB, distB);
        }
      }
      if (mayA) topA = MaxOf(bestA);
      if (mayB) topB = MaxOf(bestB);
    }
    __m256d k = _mm256_add_pd(k0, _mm256_set1_pd(static_cast<double>(i)));
    for (; i < count; i += kLanes) {
      __m256d x, y;
      if (exact) {
        x = _mm256_mul_pd(k, vDx);
        y = _mm256_mul_pd(_mm256_sub_pd(vN, k), vDx);
      } else {
        x = _mm256_load_pd(da + i);
        y = _mm256_load_pd(db + i);
      }
      const __m256d ek = _mm256_loadu_pd(e + start + i);
      Take(Angle(ek, vz1, x, vTwoAe), k, x, bestA, idxA, distA);
      Take(Angle(ek, vz2, y, vTwoAe), k, y, bestB, idxB, distB);
      k = _mm256_add_pd(k, step);
    }
    topA = MaxOf(bestA);
    topB = MaxOf(bestB);
  }
  LaneBest ba, bb;
  _mm256_storeu_pd(ba.angle, bestA);
  _mm256_storeu_pd(ba.index, idxA);
  _mm256_storeu_pd(ba.dist, distA);
  _mm256_storeu_pd(bb.angle, bestB);
  _mm256_storeu_pd(bb.index, idxB);
  _mm256_storeu_pd(bb.dist, distB);
  // The rest of the model is plain SSE code: leave it no dirty upper halves (GCC does not clear
  // them before the call below or the return, and the mix cost a few microseconds a call).
  _mm256_zeroupper();
  Finish(ba, bb, exact, whole, e, n, dxM, xa, xb, z1, z2, twoAe, h);
  return h;
}

// The process's vector path (vnwdlx32/simdpath.h), asked at every call like delta h's.
bool HasAvx2() { return simd::UseAvx2(); }
#endif

}  // namespace

namespace {
std::atomic<bool> g_scalarScan{false};
}  // namespace

void TimeWithScalarHorizonScan(bool scalar) { g_scalarScan.store(scalar, std::memory_order_relaxed); }

Horizons HorizonScan(const double* e, int n, double dxM, double d, double z1, double z2,
                     double twoAe) {
  if (g_scalarScan.load(std::memory_order_relaxed))
    return HorizonScanScalar(e, n, dxM, d, z1, z2, twoAe);
#if defined(__x86_64__)
  if (HasAvx2()) return ScanAvx2(e, n, dxM, d, z1, z2, twoAe);
#endif
  return HorizonScanLanes(e, n, dxM, d, z1, z2, twoAe);
}

}  // namespace vantrel::itm::detail
