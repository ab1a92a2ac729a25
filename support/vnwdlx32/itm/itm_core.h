// Longley-Rice ITM 1.2.2, point-to-point mode: the physical steps shared by the single-path run
// (itm.cpp) and the loss at every point (itm_points.cpp). Internal to the model library.
#pragma once

#include <cmath>
#include <complex>

#include "vnwdlx32/itm/itm.h"

namespace vantrel::itm::detail {

// max, min and positive difference with the model's own semantics: a NaN in the first operand
// yields the second operand (max/min), and 0 (dim).
inline double Max(double x, double y) { return x > y ? x : y; }
inline double Min(double x, double y) { return x < y ? x : y; }
inline double Dim(double x, double y) { return x > y ? x - y : 0.0; }
// std::fdim, inline: x - y when x > y, +0 when x <= y, NaN when either is NaN.
inline double FDim(double x, double y) { return x <= y ? 0.0 : x - y; }

// Truncation toward zero into an index, defined for every double (NaN gives 0).
inline long TruncIndex(double x) {
  if (!(x == x)) return 0;
  if (x > 1e9) return 1000000000L;
  if (x < -1e9) return -1000000000L;
  return static_cast<long>(x);
}

// Everything that depends on the inputs but not on the profile.
struct Prepared {
  double h1 = 0, h2 = 0;       // structural heights, m
  double f = 0;                // frequency, MHz
  double k = 0;                // wave number f / 47.7, rad/m
  double n0 = 0;
  int climate = 5;
  int m0 = 0;                  // variability mode 0..3
  bool noLocation = false;     // mdvar +10
  bool noSituation = false;    // mdvar +20
  double zT = 0, zL = 0, zS = 0;  // standard normal deviates, before the mdvar substitution
  std::complex<double> zg;     // complex ground impedance
  double absZg = 0;
  double f13 = 0;              // f^(1/3)
  double log10F = 0, lnF = 0;  // log10 f, ln f
  double dexWave = 0;          // (575.7e12 / k)^(1/3), the wave-number term of the effective distance
  double gMinus = 0, gPlus = 0;  // frequency factors of the time spread below / above the median
  double kScale = 0;           // 0.017778 f^(-1/3) / |Zg|: K_i = C_i kScale in the smooth-earth diffraction
  double hh = 0, hh10 = 0;     // h1 h2 and h1 h2 + 10, m^2 (clutter term and knife-edge weight)
  double invHh10 = 0;          // 1 / (h1 h2 + 10)
  double invTimeDen = 0, invLocDen = 0;  // 1 / (7.8 + zS^2), 1 / (24 + zS^2) of the variability
  double clutterScale = 0;     // 1e-5 h1 h2 f, the clutter term's factor of sigma_h
  int warnings = 0;            // input warnings (heights, frequency)
};

// Input checks 1..12 in the model's order; fills p (warnings even on error). Returns 0 or the
// error code.
int Prepare(const Inputs& in, Prepared& p);

// Surface refractivity Ns at mean path elevation hsysM, and the effective earth radius a_e (m).
inline void SurfaceRefractivity(double n0, double hsysM, double& ns, double& aeM) {
  ns = n0 * std::exp(-hsysM / 9460.0);
  const double gammaE = 157e-9 * (1.0 - 0.04665 * std::exp(ns / 179.3));
  aeM = 1.0 / gammaE;
}

// Elevation angle of a point seen from a terminal, with the earth bulge as a parabola:
// rise / dist - dist / (2 a_e).
inline double ElevAngle(double riseM, double distM, double twoAeM) {
  return riseM / distM - distM / twoAeM;
}

// Terrain irregularity delta h (m) of the range [saM, sbM] of a profile with n intervals: the
// published model's resampling, line fit and exact quantiles of the residuals, with the sample
// positions and the fit sums formed without serial dependencies (equal to the published order up
// to rounding), as the loss at every point forms them.
double DeltaH(const double* elev, int n, double dxM, double saM, double sbM);

// Resampling of delta h: the sample count n and quantile index m for the index span ub - ua, or
// false when the span is too short (delta h is then 0) or outside the profile of n intervals.
inline bool DeltaHGrid(double ua, double ub, int n, int& ns, int& m) {
  const double span = ub - ua;
  if (!(span >= 2.0) || !(ua >= 0.0) || !(ub <= n + 1.0)) return false;
  long mm = TruncIndex(0.1 * (span + 8.0));
  mm = mm < 4 ? 4 : (mm > 25 ? 25 : mm);
  m = static_cast<int>(mm);
  ns = static_cast<int>(10 * mm - 5);
  return true;
}

// Linear interpolation of the profile at fractional index t >= 0, written from the right-hand node
// of segment [kap, kap + 1], kap = ceil(t) - 1 limited to kaLo .. n - 1.
inline double DeltaHSample(const double* e, int n, int kaLo, double t) {
  int c = static_cast<int>(t);
  c += static_cast<double>(c) < t;  // ceil(t), t >= 0
  int kap = c - 1;
  kap = kap > n - 1 ? n - 1 : kap;
  kap = kap < kaLo ? kaLo : kap;
  const double er = e[kap + 1];
  return er + (er - e[kap]) * (t - kap - 1);
}

// Index range of the weighted least-squares fit over [s1, s2] of a profile with n intervals.
void FitRange(int n, double dxM, double s1M, double s2M, int& ia, int& ib);

// Weighted least-squares line over the points ia .. ib (ia < ib), summed in four lanes: its mean
// and slope per point about the middle index.
void FitLine(const double* elev, int ia, int ib, double& mean, double& beta);
// The line of FitLine at the ends of a profile of n intervals (index 0 and index n).
void FitEnds(int n, int ia, int ib, double mean, double beta, double& z0, double& zn);

// Weighted least-squares line over [s1, s2], summed in four lanes; z0 and zn are the line's
// values at the ends of the whole profile (index 0 and index n).
void FitSequential(const double* elev, int n, double dxM, double s1M, double s2M, double& z0,
                   double& zn);

// Distance chain from terminal B of a path of length dM: y_0 = dM, y_k = y_{k-1} - dxM in floating
// point for k = 1 .. kMax, as exact linear pieces: y_k = segY[s] - (k - segK[s]) * segD[s] for
// segK[s] <= k < segK[s + 1]. Arrays hold kMax + 2 entries; returns the number of pieces s, with
// segK[s] = kMax + 1. dxM and dM positive and normal.
int BuildChain(double dM, double dxM, int kMax, int* segK, double* segY, double* segD);

// Whether the loss at every point may use its vector code paths (AVX2, AVX-512) where the
// processor has them (all paths give bit-identical results; tests switch them off to cover the
// portable path).
void SetPointsSimdAllowed(bool allowed);
bool PointsSimdAllowed();
// Within the vector paths, whether AVX-512 may be used where the processor has it (off: AVX2
// only; again bit-identical).
void SetPointsAvx512Allowed(bool allowed);
bool PointsAvx512Allowed();

// The path after the effective-height step: the quantities the reference attenuation uses.
struct Path {
  double dM = 0;
  double ns = 0, aeM = 0;
  double theta[2] = {0, 0};
  double dL[2] = {0, 0};
  double he[2] = {0, 0};
  double dh = 0;
};

// Effective heights, and in the well-within-line-of-sight branch the smoothed horizons.
// On entry path has dM, ns, aeM, dh and the horizon-search theta and dL. fit(s1, s2, z0, zn)
// fits the terrain over [s1, s2] and gives the line at the two profile ends.
template <class Fit>
void EffectiveHeights(const Prepared& p, double e0, double en, double saM, double sbM, Fit&& fit,
                      Path& path) {
  const double d = path.dM, ae = path.aeM, dh = path.dh;
  if (path.dL[0] + path.dL[1] > 1.5 * d) {
    double z0 = 0, zn = 0;
    fit(saM, sbM, z0, zn);
    path.he[0] = p.h1 + FDim(e0, z0);
    path.he[1] = p.h2 + FDim(en, zn);
    for (int j = 0; j < 2; ++j)
      path.dL[j] = std::sqrt(2.0 * path.he[j] * ae) *
                   std::exp(-0.07 * std::sqrt(dh / Max(path.he[j], 5.0)));
    double q = path.dL[0] + path.dL[1];
    if (q <= d) {
      q = d / q;
      q = q * q;
      for (int j = 0; j < 2; ++j) {
        path.he[j] *= q;
        path.dL[j] = std::sqrt(2.0 * path.he[j] * ae) *
                     std::exp(-0.07 * std::sqrt(dh / Max(path.he[j], 5.0)));
      }
    }
    for (int j = 0; j < 2; ++j) {
      const double dj = std::sqrt(2.0 * path.he[j] * ae);
      path.theta[j] = (0.65 * dh * (dj / path.dL[j] - 1.0) - 2.0 * path.he[j]) / dj;
    }
  } else {
    double z0 = 0, zn = 0, unused = 0;
    fit(saM, 0.9 * path.dL[0], z0, unused);
    path.he[0] = p.h1 + FDim(e0, z0);
    fit(d - 0.9 * path.dL[1], sbM, unused, zn);
    path.he[1] = p.h2 + FDim(en, zn);
  }
}

// Smooth-earth diffraction terms of each terminal (reduced distance x_j and height gain
// F_h(x_j, K_j)), which depend only on that terminal's horizon distance and effective height.
// A caller that evaluates many paths of one run (the loss at every point of a profile, where
// terminal A's horizon stays put for long stretches) keeps one memo and passes it to every
// Finish call; a terminal whose dL and he are unchanged is then not recomputed. Results are
// bit-identical with and without the memo. A fresh memo matches nothing.
struct FinishMemo {
  double dL[2] = {-1.0, -1.0}, he[2] = {-1.0, -1.0};
  double kScale = -1.0, f13 = -1.0;  // the inputs' constants the stored terms were made with
  double x[2] = {0, 0}, fh[2] = {0, 0};
};

// The path of the single run over the profile 0..n up to the attenuation stage (mean elevation,
// Ns and a_e, horizons by the full scan, fit range, delta h, effective heights). Returns
// whether no interior point stands above the direct path. Needs a usable profile.
bool SinglePath(const Prepared& p, const double* e, int n, double dxM, Path& path);

// Reference attenuation, free space and variability (geometry checks onward). warnings carries
// the bits set so far. Fills result (code, warnings, mode, losses, intermediates) and returns
// the code. memo: see FinishMemo (optional).
int Finish(const Prepared& p, const Path& path, int warnings, Result& result,
           FinishMemo* memo = nullptr);

// Which lanes the attenuation stage of several paths runs on: four as pairs of SSE2 operations,
// four in AVX2 vectors or eight in AVX-512 vectors (the same bits on all three).
enum class LanesPath { kPortable, kAvx2, kAvx512 };

// The attenuation stage of n (1 .. 8) paths at once, as Finish gives each (results[l], the
// return code in codes[l]) but with the model's exponentials and logarithms taken four or eight
// lanes a vector: the same results up to a few units in the last place of those functions (the
// losses within 1e-9 dB). lanes: the vector path the processor allows. memo (optional) keeps
// terminal A's diffraction terms from call to call (see FinishMemo); the results are the same
// with and without it.
void FinishLanes(const Prepared& p, const Path* paths, int n, int warnings, Result* results,
                 int* codes, LanesPath lanes, FinishMemo* memo = nullptr);

}  // namespace vantrel::itm::detail
