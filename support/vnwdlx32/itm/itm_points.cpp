// Longley-Rice ITM 1.2.2, point-to-point mode: loss from terminal A to every profile point.
//
// The loss to point i is the model over the prefix 0..i with terminal B standing at point i.
// Carried over from prefix to prefix:
//  * the distances of the points from terminal A (repeated-addition chain, identical in every
//    prefix), and each point's rise-over-distance seen from terminal A;
//  * centred prefix sums of the elevations for the trimmed mean elevation and the weighted
//    least-squares fits (O(1) per fit);
//  * per block of 32 points the largest slope seen from A and the largest elevation, giving
//    upper bounds of the candidate horizon angles. Terminal A's horizon is re-selected at every
//    prefix because a_e changes with the mean elevation; blocks whose bound cannot beat the
//    best known candidate are skipped, so the selection is exactly that of the full scan.
// Recomputed per prefix, as the model requires:
//  * terminal B's horizon: B moves, and the distances from B are the subtraction chain that
//    starts at the prefix length. The chain is computed for 8 prefixes at a time (independent
//    chains run in parallel) and kept at block starts; only blocks that may hold the horizon
//    are evaluated, with the exact chain distances;
//  * delta h (its resampling grid changes with every prefix), and everything from the effective
//    heights onward (O(1)).
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"

namespace vantrel::itm {

namespace {
constexpr int kBlock = 32;  // points per bound block
constexpr int kBatch = 8;   // prefixes (the chain loop below is written out for 8) whose distance chains from B are formed together
constexpr double kNegInf = -std::numeric_limits<double>::infinity();

int BlockCount(int maxIntervals) { return maxIntervals / kBlock + 2; }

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
}  // namespace

PointsWorkspace::PointsWorkspace(int maxIntervals) { Reserve(maxIntervals); }

void PointsWorkspace::Reserve(int maxIntervals) {
  if (maxIntervals <= capacity_) return;
  const size_t n = static_cast<size_t>(maxIntervals) + 2;
  x_.resize(n);
  slopeA_.resize(n);
  sum0_.resize(n + 1);
  sum1_.resize(n + 1);
  blockSlopeMax_.resize(BlockCount(maxIntervals));
  blockElevMax_.resize(BlockCount(maxIntervals));
  chain_.resize(static_cast<size_t>(BlockCount(maxIntervals)) * kBatch);
  work_.resize(n);
  capacity_ = maxIntervals;
}

struct PointsEngine {
  static int Run(const Inputs& in, const double* e, int np, double dxM, PointsWorkspace& ws,
                 const PointsOutput& out, const double* endElev);
};

int PointsEngine::Run(const Inputs& in, const double* e, int np, double dxM, PointsWorkspace& ws,
                      const PointsOutput& out, const double* endElev) {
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
  double* s1 = ws.sum1_.data();
  double* bSlope = ws.blockSlopeMax_.data();
  double* bElev = ws.blockElevMax_.data();
  double* chain = ws.chain_.data();

  const double e0 = e[0];
  const double z1 = e0 + p.h1;
  x[0] = 0.0;
  for (int k = 1; k <= np; ++k) x[k] = x[k - 1] + dxM;
  for (int k = 1; k < np; ++k) slopeA[k] = (e[k] - z1) / x[k];
  s0[0] = 0.0;
  s1[0] = 0.0;
  for (int k = 0; k <= np; ++k) {
    const double t = e[k] - e0;
    s0[k + 1] = s0[k] + t;
    s1[k + 1] = s1[k] + k * t;
  }
  const int nBlocks = BlockCount(np);
  std::fill(bSlope, bSlope + nBlocks, kNegInf);
  std::fill(bElev, bElev + nBlocks, kNegInf);

  int prevK1 = 0, prevK2 = 0;  // previous prefix's horizon points (0: direct path)
  DeltaHHint dhHint;

  for (int i0 = 1; i0 <= np; i0 += kBatch) {
    const int gCount = std::min(kBatch, np - i0 + 1);
    // Distance chains from B, y_k = ((d_i - dx) - dx) ..., kept at every block start k = b B.
    {
      const int lastI = i0 + gCount - 1;
      const int nb = (lastI >= 2 ? (lastI - 2) / kBlock + 1 : 0);
      // Eight independent chains held in registers (kBatch == 8).
      double y0 = static_cast<double>(i0) * dxM, y1 = static_cast<double>(i0 + 1) * dxM;
      double y2 = static_cast<double>(i0 + 2) * dxM, y3 = static_cast<double>(i0 + 3) * dxM;
      double y4 = static_cast<double>(i0 + 4) * dxM, y5 = static_cast<double>(i0 + 5) * dxM;
      double y6 = static_cast<double>(i0 + 6) * dxM, y7 = static_cast<double>(i0 + 7) * dxM;
      for (int b = 0; b < nb; ++b) {
        double* row = chain + static_cast<size_t>(b) * kBatch;
        row[0] = y0, row[1] = y1, row[2] = y2, row[3] = y3;
        row[4] = y4, row[5] = y5, row[6] = y6, row[7] = y7;
        for (int j = 0; j < kBlock; ++j) {
          y0 -= dxM, y1 -= dxM, y2 -= dxM, y3 -= dxM;
          y4 -= dxM, y5 -= dxM, y6 -= dxM, y7 -= dxM;
        }
      }
    }

    for (int g = 0; g < gCount; ++g) {
      const int i = i0 + g;
      if (i >= 2) {  // point i - 1 becomes an interior candidate
        const int k = i - 1, b = (k - 1) / kBlock;
        bSlope[b] = Max(bSlope[b], slopeA[k]);
        bElev[b] = Max(bElev[b], e[k]);
      }
      const double d = static_cast<double>(i) * dxM;

      // Trimmed mean elevation from the centred prefix sums; Ns and a_e of this prefix.
      const double endDiff = endElev ? e[i] - endElev[i] : 0.0;  // elev - ground under B
      if (endElev) work[i] = endElev[i];
      const int pt = static_cast<int>(0.1 * i);
      const double hsys =
          ((s0[i - pt + 1] - s0[pt]) - (pt == 0 ? endDiff : 0.0)) / (i - 2 * pt + 1) + e0;
      Path path;
      path.dM = d;
      SurfaceRefractivity(p.n0, hsys, path.ns, path.aeM);
      const double twoAe = 2.0 * path.aeM;
      const double z2 = ev[i] + p.h2;
      const bool prune = twoAe > 0.0 && std::isfinite(twoAe);
      const double inv2Ae = 1.0 / twoAe;
      const int lastBlock = i >= 2 ? (i - 2) / kBlock : -1;

      // Horizon of terminal A.
      double th1 = ElevAngle(z2 - z1, d, twoAe);
      int k1 = 0;
      if (i >= 2) {
        double tau = th1;
        tau = Max(slopeA[i - 1] - x[i - 1] / twoAe, tau);
        if (prevK1 > 0) tau = Max(slopeA[prevK1] - x[prevK1] / twoAe, tau);
        for (int b = 0; b <= lastBlock; ++b) {
          const int klo = b * kBlock + 1;
          const int khi = std::min(klo + kBlock - 1, i - 1);
          if (prune) {  // bound of every angle in the block, with a rounding allowance
            const double bulge = x[klo] * inv2Ae;
            const double bound = (bSlope[b] - bulge) + 1e-13 * (std::fabs(bSlope[b]) + bulge);
            if (bound < tau || bound < th1) continue;
          }
          for (int k = klo; k <= khi; ++k) {
            const double a = slopeA[k] - x[k] / twoAe;
            if (a > th1) {
              th1 = a;
              k1 = k;
            }
          }
        }
      }

      // Horizon of terminal B, with the exact distance chain of this prefix.
      double th2 = ElevAngle(z1 - z2, d, twoAe);
      int k2 = 0;
      double dl2 = d;
      if (i >= 2) {
        const double* ck = chain + g;  // ck[b * kBatch] = y_{b B}
        auto chainAt = [&](int k) {
          const int b = (k - 1) / kBlock;
          double y = ck[static_cast<size_t>(b) * kBatch];
          for (int j = b * kBlock + 1; j <= k; ++j) y -= dxM;
          return y;
        };
        double tau = th2;
        tau = Max(ElevAngle(e[i - 1] - z2, chainAt(i - 1), twoAe), tau);
        if (prevK2 > 0 && prevK2 < i) tau = Max(ElevAngle(e[prevK2] - z2, chainAt(prevK2), twoAe), tau);
        const double slack = 2e-14 * d;
        for (int b = 0; b <= lastBlock; ++b) {
          const int klo = b * kBlock + 1;
          const int khi = std::min(klo + kBlock - 1, i - 1);
          const double yStart = ck[static_cast<size_t>(b) * kBatch];
          if (prune) {
            const double dMin = (yStart - (khi - b * kBlock) * dxM) - slack;
            if (dMin > 0.0) {
              // Every angle in the block is at most rise / D - dMin / (2 a_e), D = dMin for
              // rising and dMax for falling terrain; the block is skipped when that is below
              // the best known angle, tested without a division and with a rounding allowance.
              const double rise = bElev[b] - z2;
              const double dist = rise >= 0.0 ? dMin : (yStart - dxM) + slack;
              const double level = Max(tau, th2) + dMin * inv2Ae;
              const double rhs = level * dist;
              if (rise < rhs - 1e-12 * (std::fabs(rhs) + std::fabs(rise))) continue;
            }
          }
          double y = yStart;
          for (int k = klo; k <= khi; ++k) {
            y -= dxM;
            const double bth = ElevAngle(e[k] - z2, y, twoAe);
            if (bth > th2) {
              th2 = bth;
              k2 = k;
              dl2 = y;
            }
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
      path.dh = DeltaH(ev, i, dxM, sa, sb, &dhHint);
      auto fit = [&](double f1, double f2, double& z0, double& zn) {
        int ia = 0, ib = 0;
        FitRange(i, dxM, f1, f2, ia, ib);
        const double ta = ev[ia] - e0, tb = ev[ib] - e0;
        const double cut = ib == i ? endDiff : 0.0;  // point i in the sums: use B's ground
        const double w0 = ((s0[ib + 1] - s0[ia]) - cut) - 0.5 * (ta + tb);
        const double w1 = ((s1[ib + 1] - s1[ia]) - ib * cut) - 0.5 * (ia * ta + ib * tb);
        const double len = ib - ia;
        const double mid = ib - 0.5 * len;
        const double mean = w0 / len + e0;
        const double beta = 12.0 * (w1 - mid * w0) / (len * (len * len + 2.0));
        z0 = mean - beta * mid;
        zn = mean + beta * (i - mid);
      };
      EffectiveHeights(p, e0, ev[i], sa, sb, fit, path);
      if (endElev) work[i] = e[i];

      Result r;
      const int c = Finish(p, path, p.warnings, r);
      r.terrainLineOfSight = k1 == 0 && k2 == 0;
      WriteResult(out, i, c, r);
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
