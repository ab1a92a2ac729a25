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
#include "vnwdlx32/itm/itm_horizon.h"

#include <atomic>
#include <cmath>
#include <cstdint>

#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_simd.h"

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
  for (int start = 1; start <= whole; start += kBlock) {
    const int count = whole - start + 1 < kBlock ? whole - start + 1 : kBlock;
    if (!exact) RunDistances(count, dxM, xa, xb, da, db);
    for (int i = 0; i < count; i += kLanes) {
      for (int l = 0; l < kLanes; ++l) {
        const int k = start + i + l;
        const double xk = exact ? static_cast<double>(k) * dxM : da[i + l];
        const double yk = exact ? static_cast<double>(n - k) * dxM : db[i + l];
        const double a = (e[k] - z1) / xk - xk / twoAe;
        const double b = (e[k] - z2) / yk - yk / twoAe;
        if (a > ba.angle[l]) {
          ba.angle[l] = a;
          ba.index[l] = k;
          ba.dist[l] = xk;
        }
        if (b > bb.angle[l]) {
          bb.angle[l] = b;
          bb.index[l] = k;
          bb.dist[l] = yk;
        }
      }
    }
  }
  Finish(ba, bb, exact, whole, e, n, dxM, xa, xb, z1, z2, twoAe, h);
  return h;
}

namespace {

#if defined(__x86_64__)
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
  double xa = 0.0, xb = d;
  alignas(32) double da[kBlock], db[kBlock];
  for (int start = 1; start <= whole; start += kBlock) {
    const int count = whole - start + 1 < kBlock ? whole - start + 1 : kBlock;
    if (!exact) RunDistances(count, dxM, xa, xb, da, db);
    __m256d k = _mm256_setr_pd(start, start + 1, start + 2, start + 3);
    for (int i = 0; i < count; i += kLanes) {
      __m256d x, y;
      if (exact) {
        x = _mm256_mul_pd(k, vDx);
        y = _mm256_mul_pd(_mm256_sub_pd(vN, k), vDx);
      } else {
        x = _mm256_load_pd(da + i);
        y = _mm256_load_pd(db + i);
      }
      const __m256d ek = _mm256_loadu_pd(e + start + i);
      const __m256d a =
          _mm256_sub_pd(_mm256_div_pd(_mm256_sub_pd(ek, vz1), x), _mm256_div_pd(x, vTwoAe));
      const __m256d b =
          _mm256_sub_pd(_mm256_div_pd(_mm256_sub_pd(ek, vz2), y), _mm256_div_pd(y, vTwoAe));
      const __m256d gtA = _mm256_cmp_pd(a, bestA, _CMP_GT_OQ);
      const __m256d gtB = _mm256_cmp_pd(b, bestB, _CMP_GT_OQ);
      bestA = _mm256_blendv_pd(bestA, a, gtA);
      idxA = _mm256_blendv_pd(idxA, k, gtA);
      distA = _mm256_blendv_pd(distA, x, gtA);
      bestB = _mm256_blendv_pd(bestB, b, gtB);
      idxB = _mm256_blendv_pd(idxB, k, gtB);
      distB = _mm256_blendv_pd(distB, y, gtB);
      k = _mm256_add_pd(k, step);
    }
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

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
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
