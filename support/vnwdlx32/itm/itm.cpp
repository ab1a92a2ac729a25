// Longley-Rice Irregular Terrain Model (ITM) 1.2.2, point-to-point mode.
//
// One physical step per function, in the order the model applies them: input checks, mean
// elevation and refractivity, horizons, fit range, terrain irregularity delta h, least-squares
// line, effective heights, geometry checks, diffraction, line of sight, troposcatter,
// variability. Units: m, MHz, rad, dB.
#include <algorithm>
#include <cmath>
#include <complex>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/itm/itm_core.h"
#include "vnwdlx32/itm/itm_deltah.h"
#include "vnwdlx32/itm/itm_horizon.h"
#include "vnwdlx32/itm/itm_lanes.h"
#include "vnwdlx32/itm/itm_math.h"
#include "vnwdlx32/itm/itm_simd.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel::itm {
namespace detail {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSqrt2 = 1.41421356237309504880;

// ---------------------------------------------------------------------------------------------
// Statistics helpers

// Inverse complementary standard normal distribution, Abramowitz & Stegun 26.2.23.
double InvQ(double q) {
  const double x = q <= 0.5 ? q : 1.0 - q;
  const double t = std::sqrt(-2.0 * std::log(x));
  const double zeta = ((0.010328 * t + 0.802853) * t + 2.515516) /
                      (((0.001308 * t + 0.189269) * t + 1.432788) * t + 1.0);
  const double v = t - zeta;
  return q > 0.5 ? -v : v;
}

// Terrain irregularity at distance s: delta h (1 - 0.8 exp(-s / 50 km)); exactly delta h when it
// is 0 (smooth or very short paths), without the exponential.
inline double DeltaHAt(double dh, double sM) {
  return dh == 0.0 ? dh : dh * (1.0 - 0.8 * std::exp(sM * (-1.0 / 50000.0)));
}

// rms deviation of the terrain about the fit for interdecile range delta.
inline double SigmaH(double delta) {
  return 0.78 * delta * std::exp(-0.5 * std::sqrt(std::sqrt(delta)));
}

// The same steps on several paths at once (the lanes of itm_lanes.h), and the overloads that let
// one text serve a path (double) and four or eight (V4, V8).
template <LaneVector V>
VN_LANES_INLINE V DeltaHAt(V dh, V s) {
  return Select(dh == 0.0, dh, dh * (1.0 - 0.8 * ExpL(s * (-1.0 / 50000.0))));
}
template <LaneVector V>
VN_LANES_INLINE V SigmaH(V delta) {
  return 0.78 * delta * ExpL(-0.5 * SqrtL(SqrtL(delta)));
}
inline double SqrtOf(double x) { return std::sqrt(x); }
template <LaneVector V>
VN_LANES_INLINE V SqrtOf(V x) {
  return SqrtL(x);
}
inline double ExpOf(double x) { return std::exp(x); }
template <LaneVector V>
VN_LANES_INLINE V ExpOf(V x) {
  return ExpL(x);
}
inline double Pick(bool m, double a, double b) { return m ? a : b; }
template <class M, LaneVector V>
VN_LANES_INLINE V Pick(M m, V a, V b) {
  return Select(m, a, b);
}

// ---------------------------------------------------------------------------------------------
// Climate constants (all-year), climates 1..7.

struct Climate {
  double bm1, bm2, xm1, xm2, xm3;  // median
  double bn1, bn2, xn1, xn2, xn3;  // below median (sigma T-)
  double bp1, bp2, xp1, xp2, xp3;  // above median (sigma T+)
  double cd, zd;
  double fm1, fm2, fm3, fp1, fp2, fp3;
};

constexpr Climate kClimates[7] = {
    {-9.67, 12.7, 144.9e3, 190.3e3, 133.8e3, 2.13, 159.5, 762.2e3, 123.6e3, 94.5e3, 2.11, 102.3,
     636.9e3, 134.8e3, 95.6e3, 1.224, 1.282, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
    {-0.62, 9.19, 228.9e3, 205.2e3, 143.6e3, 2.66, 7.67, 100.4e3, 172.5e3, 136.4e3, 6.87, 15.53,
     138.7e3, 143.7e3, 98.6e3, 0.801, 2.161, 1.0, 0.0, 0.0, 0.93, 0.31, 2.00},
    {1.26, 15.5, 262.6e3, 185.2e3, 99.8e3, 6.11, 6.65, 138.2e3, 242.2e3, 178.6e3, 10.08, 9.60,
     165.3e3, 225.7e3, 129.7e3, 1.380, 1.282, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
    {-9.21, 9.05, 84.1e3, 101.1e3, 98.6e3, 1.98, 13.11, 139.1e3, 132.7e3, 193.5e3, 3.68, 159.3,
     464.4e3, 93.1e3, 94.2e3, 1.000, 20.0, 1.0, 0.0, 0.0, 0.93, 0.19, 1.79},
    {-0.62, 9.19, 228.9e3, 205.2e3, 143.6e3, 2.68, 7.16, 93.7e3, 186.8e3, 133.5e3, 4.75, 8.12,
     93.2e3, 135.9e3, 113.4e3, 1.224, 1.282, 0.92, 0.25, 1.77, 0.93, 0.31, 2.00},
    {-0.39, 2.86, 141.7e3, 315.9e3, 167.4e3, 6.86, 10.38, 187.8e3, 169.6e3, 108.9e3, 8.58, 13.97,
     216.0e3, 152.0e3, 122.7e3, 1.518, 1.282, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
    {3.15, 857.9, 2222.e3, 164.8e3, 116.3e3, 8.51, 169.8, 609.8e3, 119.9e3, 106.6e3, 8.43, 8.19,
     136.2e3, 188.5e3, 122.9e3, 1.518, 1.282, 1.0, 0.0, 0.0, 1.0, 0.0, 0.0},
};

// Reciprocals of the distance scales x1 and x3 of the three curves of each climate (median,
// below, above), rounded once at compile time.
struct CurveScales {
  double invX1[3], invX3[3];
};
constexpr CurveScales MakeCurveScales(const Climate& c) {
  return {{1.0 / c.xm1, 1.0 / c.xn1, 1.0 / c.xp1}, {1.0 / c.xm3, 1.0 / c.xn3, 1.0 / c.xp3}};
}
constexpr CurveScales kCurveScales[7] = {
    MakeCurveScales(kClimates[0]), MakeCurveScales(kClimates[1]), MakeCurveScales(kClimates[2]),
    MakeCurveScales(kClimates[3]), MakeCurveScales(kClimates[4]), MakeCurveScales(kClimates[5]),
    MakeCurveScales(kClimates[6])};

// Curve function of the variability step, at effective distance de (m):
// (b1 + b2 / (1 + a^2)) r^2 / (1 + r^2) with a = (de - x2) / x3 and r = de / x1, as one quotient.
template <class T>
VN_LANES_INLINE T Curve(double b1, double b2, double invX1, double x2, double invX3, T de) {
  const T a = (de - x2) * invX3;
  const T r = de * invX1;
  const T a1 = 1.0 + a * a;
  const T r2 = r * r;
  return (b1 * a1 + b2) * r2 / (a1 * (1.0 + r2));
}

// ---------------------------------------------------------------------------------------------
// Diffraction

// Knife-edge attenuation as a function of v^2.
inline double Fke(double v) {
  return v < 5.76 ? 6.02 + 9.11 * std::sqrt(v) - 1.27 * v : 12.953 + 10.0 * Log10(v);
}

// Fke(v1) + Fke(v2); when both are on the logarithmic branch, with one logarithm of the product.
inline double FkePair(double v1, double v2) {
  if (v1 >= 5.76 && v2 >= 5.76) {
    const double prod = v1 * v2;
    if (prod < 1e300) return 2.0 * 12.953 + 10.0 * Log10(prod);
  }
  return Fke(v1) + Fke(v2);
}

// Height-gain function of the smooth-earth diffraction.
double Fh(double x, double k) {
  if (x < 200.0) {
    const double w = -std::log(k);
    if (k < 1e-5 || x * w * w * w > 5495.0) {
      double r = -117.0;
      if (x > 1.0) r += 17.372 * std::log(x);
      return r;
    }
    return 2.5e-5 * x * x / k - 8.686 * w - 15.0;
  }
  const double lnX = std::log(x);
  double r = 0.05751 * x - 4.343 * lnX;
  if (x < 2000.0) {
    const double w = 0.0134 * x * std::exp(-0.005 * x);
    r = (1.0 - w) * r + w * (17.372 * lnX - 117.0);
  }
  return r;
}

// Path constants of the reference attenuation (geometry of the smooth earth and horizons).
struct Geometry {
  const Prepared* p;
  const Path* path;
  double dLs1, dLs2, dLs, dL, thetaE, c, invAe;
  // diffraction constants independent of the distance s
  double afo, fhSum, x12, tw;
};

// Whether a path of length d beyond line of sight (d >= dLs) needs the troposcatter line: not
// when d lies within the least distance the transition d_x can have, whatever that line (then
// the path is in diffraction).
inline bool NeedsTroposcatter(const Prepared& p, double d, double dLs, double dL, double c) {
  return !(d <= Max(dLs, dL + 1.088 * c * p.lnF) && d <= 10000000.0);
}

// Smooth-earth constants of one terminal (radius rho_j = dL_j^2 / (2 he_j)): the reduced
// distance x_j and the height gain F_h(x_j, K_j).
void TerminalDiffraction(const Prepared& p, double dLj, double hej, double& xj, double& fhj) {
  // 4/3 a_0 / rho_j with rho_j = dL_j^2 / (2 he_j), a_0 = 6370 km
  const double cj = Cbrt(4.0 / 3.0 * 6370000.0 * (2.0 * hej) / (dLj * dLj));
  const double kj = cj * p.kScale;
  const double bj = 1.607 - kj;
  xj = bj * cj * cj * p.f13 * (dLj * 0.001);
  fhj = Fh(xj, kj);
}

// Diffraction loss at distance s > dL: smooth earth (three radii) and knife edge, weighted.
double Adiff(const Geometry& g, double s) {
  const Prepared& p = *g.p;
  const Path& path = *g.path;
  const double ae = path.aeM;
  const double th = s * g.invAe + g.thetaE;  // clamped angular distance
  const double ds = s - g.dL;
  const double q0 = 0.0795775 * p.k * th * th;
  const double ak = FkePair(q0 * path.dL[0] * ds / (ds + path.dL[0]),
                           q0 * path.dL[1] * ds / (ds + path.dL[1]));
  // radius rho_0 = ds / th of the earth between the horizons; rho_0 th is ds
  const double delta0 = ds * 0.001;
  const double c0 = Cbrt(4.0 / 3.0 * 6370000.0 * th / ds);
  const double k0 = c0 * p.kScale;
  const double b0 = 1.607 - k0;
  const double x0 = b0 * c0 * c0 * p.f13 * delta0 + g.x12;
  const double ase = (0.05751 * x0 - 10.0 * Log10(x0)) - g.fhSum - 20.0;
  const double q = (g.tw + (g.dL + g.thetaE * ae) / s) * Min(DeltaHAt(path.dh, s) * p.f / 47.7, 6283.2);
  const double w = 25.1 / (25.1 + std::sqrt(q));
  return w * ase + (1.0 - w) * ak + g.afo;
}

void PrepareDiffraction(Geometry& g, FinishMemo* memo) {
  const Prepared& p = *g.p;
  const Path& path = *g.path;
  double x[2], fh[2];
  for (int j = 0; j < 2; ++j) {
    if (memo && memo->dL[j] == path.dL[j] && memo->he[j] == path.he[j] &&
        memo->kScale == p.kScale && memo->f13 == p.f13) {
      x[j] = memo->x[j];
      fh[j] = memo->fh[j];
      continue;
    }
    TerminalDiffraction(p, path.dL[j], path.he[j], x[j], fh[j]);
    if (memo) {
      memo->dL[j] = path.dL[j];
      memo->he[j] = path.he[j];
      memo->x[j] = x[j];
      memo->fh[j] = fh[j];
    }
  }
  if (memo) {
    memo->kScale = p.kScale;
    memo->f13 = p.f13;
  }
  g.fhSum = fh[0] + fh[1];
  g.x12 = x[0] + x[1];
  g.afo = Min(15.0, 5.0 * Log10(1.0 + p.clutterScale * SigmaH(DeltaHAt(path.dh, g.dLs))));
  g.tw = std::sqrt(1.0 + (path.he[0] * path.he[1] - p.hh) * p.invHh10);
}

// ---------------------------------------------------------------------------------------------
// Line of sight

// Two-ray line-of-sight loss at distance s, blended by weight w with the extended diffraction
// line.
double Alos(const Geometry& g, double md, double ad0, double w, double s) {
  const Prepared& p = *g.p;
  const Path& path = *g.path;
  const double hsum = path.he[0] + path.he[1];
  const double sps = hsum / std::sqrt(s * s + hsum * hsum);
  // ground reflection coefficient (sps - Zg) / (sps + Zg), damped by the terrain roughness
  double re = 0, im = 0;
  ReflectionRatio(sps, p.zg.real(), p.zg.imag(),
                  std::exp(-Min(10.0, p.k * SigmaH(DeltaHAt(path.dh, s)) * sps)), re, im);
  const double r2 = re * re + im * im;
  if (r2 < 0.25 || r2 < sps) {
    const double f = std::sqrt(sps / r2);
    re *= f;
    im *= f;
  }
  double delta = 2.0 * p.k * path.he[0] * path.he[1] / s;
  if (delta > kPi / 2.0) delta = kPi - (kPi / 2.0) * (kPi / 2.0) / delta;
  const double sumRe = std::cos(delta) + re, sumIm = -std::sin(delta) + im;
  const double at = -10.0 * Log10(sumRe * sumRe + sumIm * sumIm);
  return w * at + (1.0 - w) * (md * s + ad0);
}

// Line-of-sight coefficients and A_ref for d < dLs.
double LineOfSightAref(const Geometry& g, double md, double ad0) {
  const Path& path = *g.path;
  const double d = path.dM, dLs = g.dLs, dL = g.dL;
  const double w = 1.0 / (1.0 + g.p->f * path.dh / Max(10000.0, dLs));
  const double asml = md * dLs + ad0;
  double d0 = 0.04 * g.p->f * path.he[0] * path.he[1];
  double d1;
  if (ad0 >= 0.0) {
    d0 = Min(d0, 0.5 * dL);
    d1 = d0 + 0.25 * (dL - d0);
  } else {
    d1 = Max(-ad0 / md, 0.25 * dL);
  }
  const double a1 = Alos(g, md, ad0, w, d1);
  bool two = false;
  double k1 = 0.0, k2 = 0.0;
  if (d0 < d1) {
    const double a0 = Alos(g, md, ad0, w, d0);
    const double q = std::log(dLs / d0);
    k2 = Max(0.0, ((dLs - d0) * (a1 - a0) - (d1 - d0) * (asml - a0)) /
                      ((dLs - d0) * std::log(d1 / d0) - (d1 - d0) * q));
    two = ad0 > 0.0 || k2 > 0.0;
    if (two) {
      k1 = (asml - a0 - k2 * q) / (dLs - d0);
      if (k1 < 0.0) {
        k1 = 0.0;
        k2 = Dim(asml, a0) / q;
        if (k2 == 0.0) k1 = md;
      }
    }
  }
  if (!two) {
    k1 = Dim(asml, a1) / (dLs - d1);
    k2 = 0.0;
    if (k1 == 0.0) k1 = md;
  }
  // With k2 = 0 both logarithmic terms vanish exactly (d and dLs are positive and finite here).
  if (k2 == 0.0) return (asml - k1 * dLs) + k1 * d;
  const double ao = asml - k1 * dLs - k2 * std::log(dLs);
  return ao + k1 * d + k2 * std::log(d);
}
// ---------------------------------------------------------------------------------------------
// Troposcatter

// Argument of the frequency-gain curve i at r: 1 + a_i / r^4 + b_i / r^2, from u = 1 / r^2.
inline double GainArgInv(int i, double u) {
  static constexpr double a[6] = {0, 25, 80, 177, 395, 705};
  static constexpr double b[6] = {0, 24, 45, 68, 80, 105};
  return 1.0 + (a[i] * u + b[i]) * u;
}
inline double GainArg(int i, double r) { return GainArgInv(i, 1.0 / (r * r)); }

// Frequency-gain function H(r, eta).
double FreqGain(double r, double eta) {
  const double e = Min(Max(eta, 1.0), 5.0);
  const int i = static_cast<int>(e);
  const double phi = e - i;
  const double chi = 10.0 * Log10(GainArg(i, r));
  if (phi == 0.0) return chi;
  const double chi1 = 10.0 * Log10(GainArg(i + 1, r));
  return (1.0 - phi) * chi + phi * chi1;
}

// Mean frequency gain (H(r1, eta) + H(r2, eta)) / 2, taking the logarithm of the product of the
// two terminals' curve arguments (one logarithm per curve instead of two).
double FreqGainMean(double r1, double r2, double eta) {
  const double e = Min(Max(eta, 1.0), 5.0);
  const int i = static_cast<int>(e);
  const double phi = e - i;
  const double u1 = 1.0 / (r1 * r1), u2 = 1.0 / (r2 * r2);
  const double p0 = GainArgInv(i, u1) * GainArgInv(i, u2);
  const double p1 = phi == 0.0 ? 1.0 : GainArgInv(i + 1, u1) * GainArgInv(i + 1, u2);
  if (!(p0 < 1e300 && p1 < 1e300)) return 0.5 * (FreqGain(r1, eta) + FreqGain(r2, eta));
  const double chi = 10.0 * Log10(p0);
  if (phi == 0.0) return 0.5 * chi;
  return 0.5 * ((1.0 - phi) * chi + phi * (10.0 * Log10(p1)));
}

// Attenuation function F(theta d), t in metre-radians.
inline double Ft(double t) {
  if (t <= 10000.0) return 133.4 + 0.332e-3 * t - 10.0 * Log10(t);
  if (t <= 70000.0) return 104.6 + 0.212e-3 * t - 2.5 * Log10(t);
  return 71.8 + 0.157e-3 * t + 5.0 * Log10(t);
}

// F(t) + 10 log10(c), with the two logarithms taken as one of a product or quotient where
// that stays in the normal range.
inline double FtPlus10Log10(double t, double c) {
  double arg, scale, lin;
  if (t <= 10000.0) {
    arg = c / t;  // - 10 log10 t + 10 log10 c
    scale = 10.0;
    lin = 133.4 + 0.332e-3 * t;
  } else if (t <= 70000.0) {
    const double c2 = c * c;
    arg = c2 * c2 / t;  // - 2.5 log10 t + 10 log10 c
    scale = 2.5;
    lin = 104.6 + 0.212e-3 * t;
  } else {
    arg = t * (c * c);  // 5 log10 t + 10 log10 c
    scale = 5.0;
    lin = 71.8 + 0.157e-3 * t;
  }
  if (std::isnormal(arg) && arg > 0.0) return lin + scale * Log10(arg);
  return Ft(t) + 10.0 * Log10(c);
}

// Troposcatter loss at distance s; hStar is the frequency-gain memory (negative when unset).
double Ascat(const Geometry& g, double s, double& hStar) {
  const Prepared& p = *g.p;
  const Path& path = *g.path;
  double h0;
  if (hStar > 15.0) {
    h0 = hStar;
  } else {
    double da = path.dL[0] - path.dL[1];
    double rhoH;
    if (da < 0.0) {
      da = -da;
      rhoH = path.he[0] / path.he[1];
    } else {
      rhoH = path.he[1] / path.he[0];
    }
    const double th = path.theta[0] + path.theta[1] + s * g.invAe;  // unclamped angle
    const double r1 = 2.0 * p.k * th * path.he[0];
    const double r2 = 2.0 * p.k * th * path.he[1];
    if (r1 < 0.2 && r2 < 0.2) return 1001.0;
    double ss = (s - da) / (s + da);
    const double q = Min(Max(0.1, rhoH / ss), 10.0);
    ss = Max(0.1, ss);
    const double z0 = (s - da) * (s + da) * th * 0.25 / s;
    const double zr = Min(1.7, z0 / 8000.0);
    const double zr2 = zr * zr;
    const double etaS =
        z0 / 1755.6 *
        (1.0 + (0.031 - 2.32e-3 * path.ns + 5.67e-6 * path.ns * path.ns) * std::exp(-(zr2 * zr2 * zr2)));
    const double h00 = FreqGainMean(r1, r2, etaS);
    const double logEta = etaS > 1.0 ? Log10(etaS) : 0.0;  // log10 max(etaS, 1)
    const double dh0 = Min(h00, 6.0 * (0.6 - logEta) * Log10(ss) * Log10(q));
    h0 = Max(h00 + dh0, 0.0);
    if (etaS < 1.0) {
      const double t = (1.0 + kSqrt2 / r1) * (1.0 + kSqrt2 / r2);
      h0 = etaS * h0 + (1.0 - etaS) * 10.0 * Log10(t * t * (r1 + r2) / (r1 + r2 + 2.0 * kSqrt2));
    }
    if (h0 > 15.0 && hStar >= 0.0) h0 = hStar;
  }
  hStar = h0;
  const double ths = s * g.invAe + g.thetaE;  // clamped angle
  const double t = ths * s;
  const double th2 = ths * ths;
  return FtPlus10Log10(t, p.k * 47.7 * (th2 * th2)) -
         0.1 * (path.ns - 301.0) * std::exp(t * (-1.0 / 40000.0)) + h0;
}

// ---------------------------------------------------------------------------------------------
// Variability

// The variability terms of a path that do not depend on A_ref: the median vmed and the
// deviations yR and yS, each to be taken off A_ref in that order.
struct Spread {
  double vmed = 0, yR = 0, yS = 0;
};

// The standard normal deviates after the substitutions of the variability mode.
inline void ModeDeviates(const Prepared& p, double& zT, double& zL, double& zS) {
  zT = p.zT;
  zL = p.zL;
  zS = p.zS;
  switch (p.m0) {
    case 0: zT = zS; zL = zS; break;
    case 1: zL = zS; break;
    case 2: zL = zT; break;
    default: break;
  }
}

inline bool ExtremeDeviate(const Prepared& p) {
  double zT, zL, zS;
  ModeDeviates(p, zT, zL, zS);
  return std::fabs(zT) > 3.10 || std::fabs(zL) > 3.10 || std::fabs(zS) > 3.10;
}

// The terms of Spread for paths with effective heights he0, he1, length d and delta h dh.
template <class T>
VN_LANES_INLINE void SpreadTerms(const Prepared& p, T he0, T he1, T d, T dh, T& vmed, T& yR, T& yS) {
  const Climate& cl = kClimates[p.climate - 1];
  double zT, zL, zS;
  ModeDeviates(p, zT, zL, zS);
  const T dex = SqrtOf(2.0 * 9000000.0 * he0) + SqrtOf(2.0 * 9000000.0 * he1) + p.dexWave;
  const T de = Pick(d < dex, 130000.0 * d / dex, 130000.0 + d - dex);
  const T sigmaS = p.noSituation ? T{} : 5.0 + 3.0 * ExpOf(de * -1e-5);
  const CurveScales& cs = kCurveScales[p.climate - 1];
  vmed = Curve(cl.bm1, cl.bm2, cs.invX1[0], cl.xm2, cs.invX3[0], de);
  T sigmaL{};
  if (!p.noLocation) {
    const T kd = p.k * DeltaHAt(dh, d);
    sigmaL = 10.0 * kd / (kd + 13.0);
  }
  const T yL = sigmaL * zL;
  const T sigmaTm = Curve(cl.bn1, cl.bn2, cs.invX1[1], cl.xn2, cs.invX3[1], de) * p.gMinus;
  const T sigmaTp = Curve(cl.bp1, cl.bp2, cs.invX1[2], cl.xp2, cs.invX3[2], de) * p.gPlus;
  const T sigmaTd = cl.cd * sigmaTp;
  const T tD = (sigmaTp - sigmaTd) * cl.zd;
  T sigmaT;
  if (zT < 0.0) sigmaT = sigmaTm;
  else if (zT <= cl.zd) sigmaT = sigmaTp;
  else sigmaT = sigmaTd + tD / zT;
  const T yT = sigmaT * zT;
  const T v = sigmaS * sigmaS + yT * yT * p.invTimeDen + yL * yL * p.invLocDen;
  switch (p.m0) {
    case 0: yR = T{}; yS = SqrtOf(sigmaT * sigmaT + sigmaL * sigmaL + v) * zS; break;
    case 1: yR = yT; yS = SqrtOf(sigmaL * sigmaL + v) * zS; break;
    case 2: yR = SqrtOf(sigmaT * sigmaT + sigmaL * sigmaL) * zT; yS = SqrtOf(v) * zS; break;
    default: yR = yT + yL; yS = SqrtOf(v) * zS; break;
  }
}

Spread VariabilitySpread(const Prepared& p, const Path& path) {
  Spread sp;
  SpreadTerms(p, path.he[0], path.he[1], path.dM, path.dh, sp.vmed, sp.yR, sp.yS);
  return sp;
}

// Variability-adjusted, soft-clamped reference attenuation X (dB).
inline double Variability(const Spread& sp, double aref) {
  double x = aref - sp.vmed - sp.yR - sp.yS;
  if (x < 0.0) x = x * (29.0 - x) / (29.0 - 10.0 * x);
  return x;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Input checks

int Prepare(const Inputs& in, Prepared& p) {
  p = Prepared{};
  int w = 0;
  const double h1 = in.heightTxM, h2 = in.heightRxM, f = in.freqMHz;
  auto fail = [&](int code) {
    p.warnings = w;
    return code;
  };
  if (h1 < 1.0 || h1 > 1000.0) w |= kWarnHeightTx;
  if (!(h1 >= 0.5 && h1 <= 3000.0)) return fail(kErrHeightTx);
  if (h2 < 1.0 || h2 > 1000.0) w |= kWarnHeightRx;
  if (!(h2 >= 0.5 && h2 <= 3000.0)) return fail(kErrHeightRx);
  if (in.climate < 1 || in.climate > 7) return fail(kErrClimate);
  if (!(in.refractivityN0 >= 250.0 && in.refractivityN0 <= 400.0)) return fail(kErrRefractivityN0);
  if (f < 40.0 || f > 10000.0) w |= kWarnFrequency;
  if (!(f >= 20.0 && f <= 20000.0)) return fail(kErrFrequency);
  if (in.polarization != 0 && in.polarization != 1) return fail(kErrPolarization);
  if (!(in.epsilon >= 1.0)) return fail(kErrEpsilon);
  if (!(in.sigmaSPerM > 0.0) || !std::isfinite(in.sigmaSPerM) || !std::isfinite(in.epsilon))
    return fail(!(in.sigmaSPerM > 0.0) ? kErrSigma : kErrEpsilon);
  int mv = in.mdvar;
  if (mv < 0 || mv > 33 || mv % 10 > 3) return fail(kErrMdvar);
  if (!(in.situationPct > 0.0 && in.situationPct < 100.0)) return fail(kErrSituationPct);
  if (!(in.timePct > 0.0 && in.timePct < 100.0)) return fail(kErrTimePct);
  if (!(in.locationPct > 0.0 && in.locationPct < 100.0)) return fail(kErrLocationPct);

  if (mv >= 20) {
    p.noSituation = true;
    mv -= 20;
  }
  if (mv >= 10) {
    p.noLocation = true;
    mv -= 10;
  }
  p.m0 = mv;
  p.h1 = h1;
  p.h2 = h2;
  p.f = f;
  p.k = f / 47.7;
  p.n0 = in.refractivityN0;
  p.climate = in.climate;
  p.zT = InvQ(in.timePct / 100.0);
  p.zL = InvQ(in.locationPct / 100.0);
  p.zS = InvQ(in.situationPct / 100.0);
  p.invTimeDen = 1.0 / (7.8 + p.zS * p.zS);
  p.invLocDen = 1.0 / (24.0 + p.zS * p.zS);
  const std::complex<double> er(in.epsilon, 18000.0 * in.sigmaSPerM / f);
  p.zg = std::sqrt(er - 1.0);
  if (in.polarization == 1) p.zg = p.zg / er;
  p.absZg = std::abs(p.zg);
  p.f13 = std::cbrt(f);
  p.log10F = std::log10(f);
  p.lnF = std::log(f);
  p.dexWave = std::cbrt(575.7e12 / p.k);
  p.kScale = 0.017778 / p.f13 / p.absZg;
  p.hh = h1 * h2;
  p.hh10 = p.hh + 10.0;
  p.invHh10 = 1.0 / p.hh10;
  p.clutterScale = 1e-5 * p.hh * f;
  {
    const Climate& cl = kClimates[p.climate - 1];
    const double qf = std::log(0.133 * p.k);
    p.gMinus = cl.fm1 + cl.fm2 / ((cl.fm3 * qf) * (cl.fm3 * qf) + 1.0);
    p.gPlus = cl.fp1 + cl.fp2 / ((cl.fp3 * qf) * (cl.fp3 * qf) + 1.0);
  }
  p.warnings = w;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Terrain irregularity and least-squares line

void FitRange(int n, double dxM, double s1M, double s2M, int& ia, int& ib) {
  long a = TruncIndex(FDim(s1M / dxM, 0.0));
  long b = n - TruncIndex(FDim(n - s2M / dxM, 0.0));
  if (b <= a) {
    a = a - 1 > 0 ? a - 1 : 0;
    b = b + 1 < n ? b + 1 : n;
  }
  // Guards for degenerate (non-finite) geometry only; valid paths always satisfy 0 <= a < b <= n.
  a = std::clamp<long>(a, 0, n > 0 ? n - 1 : 0);
  b = std::clamp<long>(b, a + 1, n);
  ia = static_cast<int>(a);
  ib = static_cast<int>(b);
}

namespace {
// Sum of e[lo..hi] in four independent lanes.
double SumOf(const double* e, int lo, int hi) {
  double a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  int k = lo;
  for (; k + 3 <= hi; k += 4) {
    a0 += e[k];
    a1 += e[k + 1];
    a2 += e[k + 2];
    a3 += e[k + 3];
  }
  for (; k <= hi; ++k) a0 += e[k];
  return (a0 + a1) + (a2 + a3);
}
}  // namespace

namespace {
#if defined(__x86_64__)
// FitLine's sums with its four lanes in one vector: lane l takes point k + l of every group of
// four and the tail goes to lane 0, as in the portable loop, so the sums are the same bits.
VN_AVX2 void FitSumsAvx2(const double* e, int ia, int ib, double mid, double& sa, double& sb) {
  __m256d a = _mm256_setr_pd(0.5 * (e[ia] + e[ib]), 0.0, 0.0, 0.0);
  __m256d b = _mm256_setr_pd(0.5 * (e[ia] - e[ib]) * (ia - mid), 0.0, 0.0, 0.0);
  // k - mid of the four lanes, exact (multiples of one half).
  __m256d w = _mm256_setr_pd(ia + 1 - mid, ia + 2 - mid, ia + 3 - mid, ia + 4 - mid);
  const __m256d four = _mm256_set1_pd(4.0);
  int k = ia + 1;
  for (; k + 3 < ib; k += 4) {
    const __m256d v = _mm256_loadu_pd(e + k);
    a = _mm256_add_pd(a, v);
    b = _mm256_add_pd(b, _mm256_mul_pd(v, w));
    w = _mm256_add_pd(w, four);
  }
  alignas(32) double la[4], lb[4];
  _mm256_store_pd(la, a);
  _mm256_store_pd(lb, b);
  for (; k < ib; ++k) {
    la[0] += e[k];
    lb[0] += e[k] * (k - mid);
  }
  sa = (la[0] + la[1]) + (la[2] + la[3]);
  sb = (lb[0] + lb[1]) + (lb[2] + lb[3]);
}
#endif
}  // namespace

void FitLine(const double* e, int ia, int ib, double& mean, double& beta) {
  const double len = ib - ia;
  const double mid = ib - 0.5 * len;
  double sa = 0, sb = 0;
#if defined(__x86_64__)
  if (simd::UseAvx2() && PointsSimdAllowed()) {
    FitSumsAvx2(e, ia, ib, mid, sa, sb);
  } else
#endif
  {
    // The sums in four independent lanes (k - mid is exact: a multiple of one half).
    double a0 = 0.5 * (e[ia] + e[ib]), a1 = 0, a2 = 0, a3 = 0;
    double b0 = 0.5 * (e[ia] - e[ib]) * (ia - mid), b1 = 0, b2 = 0, b3 = 0;
    int k = ia + 1;
    for (; k + 3 < ib; k += 4) {
      a0 += e[k];
      b0 += e[k] * (k - mid);
      a1 += e[k + 1];
      b1 += e[k + 1] * (k + 1 - mid);
      a2 += e[k + 2];
      b2 += e[k + 2] * (k + 2 - mid);
      a3 += e[k + 3];
      b3 += e[k + 3] * (k + 3 - mid);
    }
    for (; k < ib; ++k) {
      a0 += e[k];
      b0 += e[k] * (k - mid);
    }
    sa = (a0 + a1) + (a2 + a3);
    sb = (b0 + b1) + (b2 + b3);
  }
  mean = sa / len;
  beta = 12.0 / ((len * len + 2.0) * len) * sb;
}

void FitEnds(int n, int ia, int ib, double mean, double beta, double& z0, double& zn) {
  const double len = ib - ia;
  const double mid = ib - 0.5 * len;
  z0 = mean - beta * mid;
  zn = mean + beta * (n - mid);
}

void FitSequential(const double* e, int n, double dxM, double s1M, double s2M, double& z0,
                   double& zn) {
  int ia = 0, ib = 0;
  FitRange(n, dxM, s1M, s2M, ia, ib);
  double mean = 0, beta = 0;
  FitLine(e, ia, ib, mean, beta);
  FitEnds(n, ia, ib, mean, beta, z0, zn);
}

double DeltaH(const double* e, int n, double dxM, double saM, double sbM) {
  // The loss at every point's delta h without a previous prefix: the same resampling and fit
  // on the vector paths, and the exact order statistics.
  const bool simd = simd::UseAvx2() && PointsSimdAllowed();
  double buf[kDeltaHScratch];
  DeltaHState st;
  return DeltaHPoints(e, n, dxM, saM, sbM, st, buf, simd, simd && simd::UseAvx512() && PointsAvx512Allowed());
}

// ---------------------------------------------------------------------------------------------
// Reference attenuation, free space, variability

namespace {

// Start of the attenuation stage: the result's copies of the path, the smooth-earth geometry
// (dLs1, dLs2, dLs, dL, thetaE, 1 / a_e), the angle and horizon warnings and the geometry
// checks. Returns 0 or the error code (r then holds the code and warnings).
int FinishHead(const Prepared& p, const Path& path, int& warnings, Result& r, Geometry& g) {
  const double d = path.dM, ae = path.aeM;
  r.mode = kModeNone;
  r.lossDb = 0.0;
  r.refAttenuationDb = 0.0;
  r.freeSpaceLossDb = 0.0;
  r.distKm = d / 1000.0;
  r.surfaceRefrN = path.ns;
  r.effEarthRadiusM = ae;
  r.deltaHM = path.dh;
  for (int j = 0; j < 2; ++j) {
    r.horizonAngleRad[j] = path.theta[j];
    r.horizonDistM[j] = path.dL[j];
    r.effHeightM[j] = path.he[j];
  }

  g = Geometry{&p, &path, 0, 0, 0, 0, 0, 0, 1.0 / ae, 0, 0, 0, 0};
  g.dLs1 = std::sqrt(2.0 * path.he[0] * ae);
  g.dLs2 = std::sqrt(2.0 * path.he[1] * ae);
  g.dLs = g.dLs1 + g.dLs2;
  g.dL = path.dL[0] + path.dL[1];
  g.thetaE = Max(path.theta[0] + path.theta[1], -g.dL / ae);

  if (std::fabs(path.theta[0]) > 0.2) warnings |= kWarnAngleTx;
  if (std::fabs(path.theta[1]) > 0.2) warnings |= kWarnAngleRx;
  if (path.dL[0] < 0.1 * g.dLs1) warnings |= kWarnHorizonNearTx;
  if (path.dL[1] < 0.1 * g.dLs2) warnings |= kWarnHorizonNearRx;
  if (path.dL[0] > 3.0 * g.dLs1) warnings |= kWarnHorizonFarTx;
  if (path.dL[1] > 3.0 * g.dLs2) warnings |= kWarnHorizonFarRx;
  auto fail = [&](int code) {
    r.code = code;
    r.warnings = warnings;
    return code;
  };
  if (!(path.ns >= 150.0)) return fail(kErrSurfaceRefrLow);
  if (!(path.ns <= 400.0)) return fail(kErrSurfaceRefrHigh);
  if (path.ns < 250.0) warnings |= kWarnSurfaceRefr;
  if (!(ae >= 4000000.0 && ae <= 13333333.0)) return fail(kErrEarthRadius);
  if (p.zg.real() <= std::fabs(p.zg.imag())) return fail(kErrGroundImpedance);
  return 0;
}

// End of the attenuation stage from the diffraction line (slope md, intercept ad0), the free
// space loss afs and the variability terms: the distance warnings, the mode and A_ref (line of
// sight, diffraction or troposcatter), the clamp and the total. losAref: the line-of-sight A_ref,
// scatter: the troposcatter losses at d5 and d6, when the caller has them already (the lanes form
// them for several paths at once).
int FinishTail(const Prepared& p, const Path& path, const Geometry& g, double md, double ad0,
               double afs, const Spread& sp, int warnings, Result& r, const double* losAref = nullptr,
               const double* scatter = nullptr) {
  const double d = path.dM;
  if (d < std::fabs(path.he[0] - path.he[1]) / 0.2) warnings |= kWarnDistSteep;
  if (d < 1000.0) warnings |= kWarnDistShort;
  if (d > 1000000.0) warnings |= kWarnDist1000Km;
  if (d > 2000000.0) warnings |= kWarnDist2000Km;

  double aref;
  if (d < g.dLs) {
    aref = losAref ? *losAref : LineOfSightAref(g, md, ad0);
    r.mode = kModeLineOfSight;
  } else if (!NeedsTroposcatter(p, d, g.dLs, g.dL, g.c)) {
    aref = md * d + ad0;
    r.mode = kModeDiffraction;
  } else {
    const double d5 = g.dL + 200000.0;
    const double d6 = g.dL + 400000.0;
    double hStar = -1.0;
    const double a6 = scatter ? scatter[1] : Ascat(g, d6, hStar);
    const double a5 = scatter ? scatter[0] : Ascat(g, d5, hStar);
    double ms, as0, dx;
    if (a5 < 1000.0) {
      ms = (a6 - a5) / 200000.0;
      dx = Max(Max(g.dLs, g.dL + 1.088 * g.c * p.lnF), (a5 - ad0 - ms * d5) / (md - ms));
      as0 = (md - ms) * dx + ad0;
    } else {
      ms = md;
      as0 = ad0;
      dx = 10000000.0;
    }
    if (d > dx) {
      aref = ms * d + as0;
      r.mode = kModeTroposcatter;
    } else {
      aref = md * d + ad0;
      r.mode = kModeDiffraction;
    }
  }
  aref = Max(aref, 0.0);

  if (ExtremeDeviate(p)) warnings |= kWarnExtremeDeviate;
  const double x = Variability(sp, aref);
  const double a = afs + x;
  r.refAttenuationDb = aref;
  r.freeSpaceLossDb = afs;
  r.warnings = warnings;
  if (!std::isfinite(a)) {
    // Not reachable for finite inputs; keeps a NaN from ever being reported as a loss.
    r.mode = kModeNone;
    r.code = kErrProfile;
    return r.code;
  }
  r.lossDb = a;
  r.code = warnings ? kOkWithWarnings : kOk;
  return r.code;
}

}  // namespace

int Finish(const Prepared& p, const Path& path, int warnings, Result& r, FinishMemo* memo) {
  Geometry g;
  if (const int code = FinishHead(p, path, warnings, r, g); code != 0) return code;
  const double d = path.dM, ae = path.aeM;
  g.c = Cbrt(ae * ae / p.f);
  PrepareDiffraction(g, memo);

  // Diffraction line.
  const double d3 = Max(g.dLs, g.dL + 5.0 * g.c);
  const double d4 = d3 + 10.0 * g.c;
  const double a3 = Adiff(g, d3);
  const double a4 = Adiff(g, d4);
  const double md = (a4 - a3) / (d4 - d3);
  const double ad0 = a3 - md * d3;
  const double afs = 32.45 + 20.0 * p.log10F + 20.0 * Log10(d / 1000.0);
  return FinishTail(p, path, g, md, ad0, afs, VariabilitySpread(p, path), warnings, r);
}

// ---------------------------------------------------------------------------------------------
// The attenuation stage of several paths at once

namespace {

// The smooth-earth diffraction terms of the lanes' terminals (dLj, hej), as TerminalDiffraction.
template <LaneVector V>
VN_LANES_INLINE void TerminalDiffractionL(const Prepared& p, V dLj, V hej, V& xj, V& fhj) {
  using M = MaskOf<V>;
  const V arg = 4.0 / 3.0 * 6370000.0 * (2.0 * hej) / (dLj * dLj);
  const V cj = CbrtL(arg);
  const V kj = cj * p.kScale;
  const V bj = 1.607 - kj;
  const V x = bj * cj * cj * p.f13 * (dLj * 0.001);
  xj = x;
  // Fh(x, kj), both branches formed and selected lane by lane.
  const M xPos = Gt(x, 0.0);
  const V lnX = LogL(Select(xPos, x, Splat<V>(1.0)));
  const V w = -LogL(kj);
  const M flat = Lt(kj, 1e-5) | Gt(x * w * w * w, 5495.0);
  const V rFlat = Select(x > 1.0, -117.0 + 17.372 * lnX, Splat<V>(-117.0));
  const V rNear = 2.5e-5 * x * x / kj - 8.686 * w - 15.0;
  const V rLow = Select(flat, rFlat, rNear);
  V rHigh = 0.05751 * x - 4.343 * lnX;
  const M mid = Ge(x, 200.0) & Lt(x, 2000.0);
  if (AnyLane(mid)) {
    const V ww = 0.0134 * x * ExpL(Select(mid, -0.005 * x, Splat<V>(0.0)));
    rHigh = Select(mid, (1.0 - ww) * rHigh + ww * (17.372 * lnX - 117.0), rHigh);
  }
  fhj = Select(x < 200.0, rLow, rHigh);
}

// The constants of the paths' geometry, a path a lane.
template <LaneVector V>
struct GeometryL {
  V dL0, dL1, he0, he1, th0, th1, dh, ae, ns, d;
  V dLs1, dLs2, dLs, dL, thetaE, c, invAe;
  V afo, fhSum, x12, tw;
};

// Lanes outside `use` take the values of the first lane in it (one must be), so that a stage
// only some paths need computes every lane on a valid path.
template <class M, LaneVector V>
VN_LANES_INLINE void RepeatFirstUsedLane(M use, V& v) {
  int first = 0;
  while (!use[first]) ++first;
  v = Select(use, v, Splat<V>(v[first]));
}
template <class M, LaneVector V>
VN_LANES_INLINE void RepeatFirstUsedLane(M use, GeometryL<V>& g) {
  using G = GeometryL<V>;
  static constexpr V G::* kFields[] = {
      &G::dL0,    &G::dL1, &G::he0,   &G::he1, &G::th0,   &G::th1, &G::dh,
      &G::ae,     &G::ns,  &G::d,     &G::dLs1, &G::dLs2, &G::dLs, &G::dL,
      &G::thetaE, &G::c,   &G::invAe, &G::afo, &G::fhSum, &G::x12, &G::tw};
  static_assert(sizeof(kFields) / sizeof(kFields[0]) * sizeof(V) == sizeof(G));
  for (const auto field : kFields) RepeatFirstUsedLane(use, g.*field);
}
// The geometry a stage that the lanes in `use` need computes on: g itself where every lane
// needs it, else scratch, a copy of g with the first used lane repeated.
template <class M, LaneVector V>
VN_LANES_INLINE const GeometryL<V>& LanesFor(M use, const GeometryL<V>& g, GeometryL<V>& scratch) {
  if (AllLanes(use)) return g;
  scratch = g;
  RepeatFirstUsedLane(use, scratch);
  return scratch;
}
template <class M, LaneVector V>
VN_LANES_INLINE V LanesFor(M use, V v) {
  RepeatFirstUsedLane(use, v);
  return v;
}

// Adiff of the lanes' paths at K distances s[j] (K small), the K evaluations written statement by
// statement side by side: each is one long chain of dependent operations, and side by side the
// processor overlaps them.
template <int K, LaneVector V>
VN_LANES_INLINE void AdiffL(const Prepared& p, const GeometryL<V>& g, const V (&s)[K], V (&a)[K]) {
  using M = MaskOf<V>;
  V th[K], ds[K], v1[K], v2[K], ak[K];
  M pair[K];
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    th[j] = s[j] * g.invAe + g.thetaE;
    ds[j] = s[j] - g.dL;
    const V q0 = 0.0795775 * p.k * th[j] * th[j];
    v1[j] = q0 * g.dL0 * ds[j] / (ds[j] + g.dL0);
    v2[j] = q0 * g.dL1 * ds[j] / (ds[j] + g.dL1);
  }
  // FkePair(v1, v2)
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    const V prod = v1[j] * v2[j];
    pair[j] = Ge(v1[j], 5.76) & Ge(v2[j], 5.76) & Lt(prod, 1e300);
    ak[j] = 2.0 * 12.953 + 10.0 * Log10L(Select(pair[j], prod, Splat<V>(1.0)));
  }
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j)
    if (!AllLanes(pair[j])) {
      const M log1 = Ge(v1[j], 5.76), log2 = Ge(v2[j], 5.76);
      const V f1 = Select(log1, 12.953 + 10.0 * Log10L(Select(log1, v1[j], Splat<V>(1.0))),
                           6.02 + 9.11 * SqrtL(v1[j]) - 1.27 * v1[j]);
      const V f2 = Select(log2, 12.953 + 10.0 * Log10L(Select(log2, v2[j], Splat<V>(1.0))),
                           6.02 + 9.11 * SqrtL(v2[j]) - 1.27 * v2[j]);
      ak[j] = Select(pair[j], ak[j], f1 + f2);
    }
  V c0[K], ase[K];
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) c0[j] = CbrtL(4.0 / 3.0 * 6370000.0 * th[j] / ds[j]);
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    const V k0 = c0[j] * p.kScale;
    const V b0 = 1.607 - k0;
    const V x0 = b0 * c0[j] * c0[j] * p.f13 * (ds[j] * 0.001) + g.x12;
    ase[j] = (0.05751 * x0 - 10.0 * Log10L(x0)) - g.fhSum - 20.0;
  }
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    const V q = (g.tw + (g.dL + g.thetaE * g.ae) / s[j]) *
                 MinL(DeltaHAt(g.dh, s[j]) * p.f / 47.7, Splat<V>(6283.2));
    const V w = 25.1 / (25.1 + SqrtL(q));
    a[j] = w * ase[j] + (1.0 - w) * ak[j] + g.afo;
  }
}

// Alos of the lanes' paths (weight w) at K distances s[j], as Alos forms it, the K evaluations
// side by side (see AdiffL).
template <int K, LaneVector V>
VN_LANES_INLINE void AlosL(const Prepared& p, const GeometryL<V>& g, V md, V ad0, V w,
                           const V (&s)[K], V (&a)[K]) {
  using M = MaskOf<V>;
  const V hsum = g.he0 + g.he1;
  const double zr = p.zg.real(), zi = p.zg.imag();
  V sps[K], scale[K], sinD[K], cosD[K];
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) sps[j] = hsum / SqrtL(s[j] * s[j] + hsum * hsum);
  // ground reflection coefficient (sps - Zg) / (sps + Zg), damped by the terrain roughness
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j)
    scale[j] = ExpL(-MinL(Splat<V>(10.0), p.k * SigmaH(DeltaHAt(g.dh, s[j])) * sps[j]));
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    V delta = 2.0 * p.k * g.he0 * g.he1 / s[j];
    delta = Select(delta > kPi / 2.0, kPi - (kPi / 2.0) * (kPi / 2.0) / delta, delta);
    SinCosL(delta, sinD[j], cosD[j]);
  }
#pragma GCC unroll 4
  for (int j = 0; j < K; ++j) {
    const V u = sps[j] - zr, v = sps[j] + zr;
    const V f = scale[j] / (v * v + zi * zi);
    V re = (u * v - zi * zi) * f;
    V im = -(2.0 * sps[j] * zi) * f;
    const V r2 = re * re + im * im;
    const M raise = Lt(r2, 0.25) | Lt(r2, sps[j]);
    const V fr = SqrtL(sps[j] / r2);
    re = Select(raise, re * fr, re);
    im = Select(raise, im * fr, im);
    const V sumRe = cosD[j] + re, sumIm = -sinD[j] + im;
    const V at = -10.0 * Log10L(sumRe * sumRe + sumIm * sumIm);
    a[j] = w * at + (1.0 - w) * (md * s[j] + ad0);
  }
}

template <LaneVector V>
VN_LANES_INLINE V DimL(V x, V y) { return Select(x > y, x - y, Splat<V>(0.0)); }

// LineOfSightAref of the lanes' paths, its branches taken lane by lane.
template <LaneVector V>
VN_LANES_INLINE V LineOfSightArefL(const Prepared& p, const GeometryL<V>& g, V md, V ad0) {
  using M = MaskOf<V>;
  const V d = g.d, dLs = g.dLs, dL = g.dL;
  const V w = 1.0 / (1.0 + p.f * g.dh / MaxL(Splat<V>(10000.0), dLs));
  const V asml = md * dLs + ad0;
  const V d0Any = 0.04 * p.f * g.he0 * g.he1;
  const M above = Ge(ad0, 0.0);
  const V d0Above = MinL(d0Any, 0.5 * dL);
  const V d0 = Select(above, d0Above, d0Any);
  const V d1 = Select(above, d0Above + 0.25 * (dL - d0Above), MaxL(-ad0 / md, 0.25 * dL));
  const M pair = Lt(d0, d1);
  // Two points (the pair's lanes): a logarithmic line through a0 and a1 where it rises.
  V a10[2];
  AlosL(p, g, md, ad0, w, {d1, Select(pair, d0, d1)}, a10);
  const V a1 = a10[0], a0 = a10[1];
  const V q = LogL(dLs / d0);
  const V k2Pair = MaxL(Splat<V>(0.0), ((dLs - d0) * (a1 - a0) - (d1 - d0) * (asml - a0)) /
                                         ((dLs - d0) * LogL(d1 / d0) - (d1 - d0) * q));
  const M two = pair & (Gt(ad0, 0.0) | Gt(k2Pair, 0.0));
  const V k1Pair = (asml - a0 - k2Pair * q) / (dLs - d0);
  const M flat = Lt(k1Pair, 0.0);
  const V k2Flat = DimL(asml, a0) / q;
  const V k1Two = Select(flat, Select(k2Flat == 0.0, md, Splat<V>(0.0)), k1Pair);
  const V k2Two = Select(flat, k2Flat, k2Pair);
  // One point: a straight line through a1.
  V k1One = DimL(asml, a1) / (dLs - d1);
  k1One = Select(k1One == 0.0, md, k1One);
  const V k1 = Select(two, k1Two, k1One);
  const V k2 = Select(two, k2Two, Splat<V>(0.0));
  const V straight = (asml - k1 * dLs) + k1 * d;
  if (AllLanes(Eq(k2, 0.0))) return straight;
  const V ao = asml - k1 * dLs - k2 * LogL(dLs);
  return Select(k2 == 0.0, straight, ao + k1 * d + k2 * LogL(d));
}

// Entry i + shift (5 at most) of a curve table, lane by lane, for whole numbers i in 1 .. 5.
template <LaneVector V>
VN_LANES_INLINE V CurveEntry(V i, const double (&t)[6], int shift) {
  V v = Splat<V>(t[5]);
#pragma GCC unroll 4
  for (int k = 4; k >= 1; --k) v = Select(i == k, Splat<V>(t[std::min(k + shift, 5)]), v);
  return v;
}

// FreqGainMean of the lanes' paths; lanes whose curve arguments overflow take the scalar function.
template <LaneVector V>
VN_LANES_INLINE V FreqGainMeanL(V r1, V r2, V eta) {
  using M = MaskOf<V>;
  static constexpr double a[6] = {0, 25, 80, 177, 395, 705};
  static constexpr double b[6] = {0, 24, 45, 68, 80, 105};
  const V e = MinL(MaxL(eta, Splat<V>(1.0)), Splat<V>(5.0));
  // The curve index i = floor(e) in 1 .. 5 (nearest whole number, then one down where above e)
  // and the curves i and i + 1 (5 at most) picked lane by lane.
  const V round = Splat<V>(0x1.8p52);
  V i = (e + round) - round;
  i = Select(i > e, i - 1.0, i);
  const V phi = e - i;
  const V ai = CurveEntry(i, a, 0), bi = CurveEntry(i, b, 0);
  const V aj = CurveEntry(i, a, 1), bj = CurveEntry(i, b, 1);
  const V u1 = 1.0 / (r1 * r1), u2 = 1.0 / (r2 * r2);
  const V p0 = (1.0 + (ai * u1 + bi) * u1) * (1.0 + (ai * u2 + bi) * u2);
  const M whole = Eq(phi, 0.0);
  const V p1 = Select(whole, Splat<V>(1.0), (1.0 + (aj * u1 + bj) * u1) * (1.0 + (aj * u2 + bj) * u2));
  const M ok = Lt(p0, 1e300) & Lt(p1, 1e300);
  const V chi = 10.0 * Log10L(Select(ok, p0, Splat<V>(1.0)));
  const V chi1 = 10.0 * Log10L(Select(ok, p1, Splat<V>(1.0)));
  V h = Select(whole, 0.5 * chi, 0.5 * ((1.0 - phi) * chi + phi * chi1));
  if (!AllLanes(ok))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!ok[l]) h[l] = FreqGainMean(r1[l], r2[l], eta[l]);
  return h;
}

// Ascat at distance s of the lanes' paths, hStar the lanes' frequency-gain memories, as Ascat
// forms it.
template <LaneVector V>
VN_LANES_INLINE V AscatL(const Prepared& p, const GeometryL<V>& g, V s, V& hStar) {
  using M = MaskOf<V>;
  const M kept = Gt(hStar, 15.0);
  const V daSigned = g.dL0 - g.dL1;
  const M negative = Lt(daSigned, 0.0);
  const V da = Select(negative, -daSigned, daSigned);
  // One quotient, its operands picked per lane (the same bits as picking between two).
  const V rhoH = Select(negative, g.he0, g.he1) / Select(negative, g.he1, g.he0);
  const V th = g.th0 + g.th1 + s * g.invAe;  // unclamped angle
  const V r1 = 2.0 * p.k * th * g.he0;
  const V r2 = 2.0 * p.k * th * g.he1;
  const M low = ~kept & Lt(r1, 0.2) & Lt(r2, 0.2);  // 1001 dB, the memory left as it is
  V ss = (s - da) / (s + da);
  const V q = MinL(MaxL(Splat<V>(0.1), rhoH / ss), Splat<V>(10.0));
  ss = MaxL(Splat<V>(0.1), ss);
  const V z0 = (s - da) * (s + da) * th * 0.25 / s;
  const V zr = MinL(Splat<V>(1.7), z0 / 8000.0);
  const V zr2 = zr * zr;
  const V etaS =
      z0 / 1755.6 * (1.0 + (0.031 - 2.32e-3 * g.ns + 5.67e-6 * g.ns * g.ns) * ExpL(-(zr2 * zr2 * zr2)));
  const V h00 = FreqGainMeanL(r1, r2, etaS);
  const M above = Gt(etaS, 1.0);
  const V logEta = Select(above, Log10L(Select(above, etaS, Splat<V>(1.0))), Splat<V>(0.0));
  const V dh0 = MinL(h00, 6.0 * (0.6 - logEta) * Log10L(ss) * Log10L(q));
  V h0 = MaxL(h00 + dh0, Splat<V>(0.0));
  const M thin = Lt(etaS, 1.0);
  if (AnyLane(thin)) {
    const V t = (1.0 + kSqrt2 / r1) * (1.0 + kSqrt2 / r2);
    const V arg = Select(thin, t * t * (r1 + r2) / (r1 + r2 + 2.0 * kSqrt2), Splat<V>(1.0));
    h0 = Select(thin, etaS * h0 + (1.0 - etaS) * 10.0 * Log10L(arg), h0);
  }
  h0 = Select(Gt(h0, 15.0) & Ge(hStar, 0.0), hStar, h0);
  h0 = Select(kept, hStar, h0);
  hStar = Select(low, hStar, h0);
  const V ths = s * g.invAe + g.thetaE;  // clamped angle
  const V t = ths * s;
  const V th2 = ths * ths;
  const V c = p.k * 47.7 * (th2 * th2);
  // FtPlus10Log10(t, c): one logarithm of a product or quotient where it stays normal.
  const M near = Le(t, 10000.0), mid = ~near & Le(t, 70000.0);
  const V c2 = c * c;
  const V arg = Select(near | mid, Select(near, c, c2 * c2) / t, t * (c * c));
  const V scale = Select(near, Splat<V>(10.0), Select(mid, Splat<V>(2.5), Splat<V>(5.0)));
  const V lin = Select(near, 133.4 + 0.332e-3 * t, Select(mid, 104.6 + 0.212e-3 * t, 71.8 + 0.157e-3 * t));
  const M normal = Ge(arg, 0x1p-1022) & Le(arg, 0x1.fffffffffffffp1023);
  V ft = lin + scale * Log10L(Select(normal, arg, Splat<V>(1.0)));
  if (!AllLanes(normal))
    for (int l = 0; l < kLanesOf<V>; ++l)
      if (!normal[l]) ft[l] = FtPlus10Log10(t[l], c[l]);
  const V a = ft - 0.1 * (g.ns - 301.0) * ExpL(t * (-1.0 / 40000.0)) + h0;
  return Select(low, Splat<V>(1001.0), a);
}

// The attenuation stage of the lanes' paths, which passed FinishHead (geometry in g[l], warnings in
// warn[l]), as Finish forms it with the transcendental functions of itm_lanes.h.
template <LaneVector V>
VN_LANES_INLINE void FinishLanesBody(const Prepared& p, const Path* const* paths, Geometry* g,
                                     const int* warn, Result* const* r, int* codes,
                                     FinishMemo* memo) {
  using M = MaskOf<V>;
  // Each field's lanes loaded straight into a vector (lane by lane through memory, the vector
  // would wait for the stores).
  GeometryL<V> G;
  G.dL0 = LanesOf<V>([&](int l) { return paths[l]->dL[0]; });
  G.dL1 = LanesOf<V>([&](int l) { return paths[l]->dL[1]; });
  G.th0 = LanesOf<V>([&](int l) { return paths[l]->theta[0]; });
  G.th1 = LanesOf<V>([&](int l) { return paths[l]->theta[1]; });
  G.he0 = LanesOf<V>([&](int l) { return paths[l]->he[0]; });
  G.he1 = LanesOf<V>([&](int l) { return paths[l]->he[1]; });
  G.dh = LanesOf<V>([&](int l) { return paths[l]->dh; });
  G.ae = LanesOf<V>([&](int l) { return paths[l]->aeM; });
  G.ns = LanesOf<V>([&](int l) { return paths[l]->ns; });
  G.d = LanesOf<V>([&](int l) { return paths[l]->dM; });
  G.dLs1 = LanesOf<V>([&](int l) { return g[l].dLs1; });
  G.dLs2 = LanesOf<V>([&](int l) { return g[l].dLs2; });
  G.dLs = LanesOf<V>([&](int l) { return g[l].dLs; });
  G.dL = LanesOf<V>([&](int l) { return g[l].dL; });
  G.thetaE = LanesOf<V>([&](int l) { return g[l].thetaE; });
  G.invAe = LanesOf<V>([&](int l) { return g[l].invAe; });
  G.c = CbrtL(G.ae * G.ae / p.f);
  // PrepareDiffraction
  // Terminal A's terms stay put while its horizon and effective height do (most prefixes):
  // kept in the memo from the last lanes that computed them (each lane's terms depend on that
  // lane alone, so the kept ones are the ones the lanes would compute).
  V x0, x1, fh0, fh1;
  const bool memoOk = memo && memo->kScale == p.kScale && memo->f13 == p.f13;
  if (memoOk && AllLanes(Eq(G.dL0, memo->dL[0]) & Eq(G.he0, memo->he[0]))) {
    x0 = Splat<V>(memo->x[0]);
    fh0 = Splat<V>(memo->fh[0]);
  } else {
    TerminalDiffractionL(p, G.dL0, G.he0, x0, fh0);
    if (memo) {
      constexpr int last = kLanesOf<V> - 1;
      memo->dL[0] = G.dL0[last];
      memo->he[0] = G.he0[last];
      memo->x[0] = x0[last];
      memo->fh[0] = fh0[last];
      memo->kScale = p.kScale;
      memo->f13 = p.f13;
    }
  }
  TerminalDiffractionL(p, G.dL1, G.he1, x1, fh1);
  G.fhSum = fh0 + fh1;
  G.x12 = x0 + x1;
  G.afo = MinL(Splat<V>(15.0), 5.0 * Log10L(1.0 + p.clutterScale * SigmaH(DeltaHAt(G.dh, G.dLs))));
  G.tw = SqrtL(1.0 + (G.he0 * G.he1 - p.hh) * p.invHh10);

  // Diffraction line.
  const V d3 = MaxL(G.dLs, G.dL + 5.0 * G.c);
  const V d4 = d3 + 10.0 * G.c;
  V a34[2];
  AdiffL(p, G, {d3, d4}, a34);
  const V a3 = a34[0], a4 = a34[1];
  const V md = (a4 - a3) / (d4 - d3);
  const V ad0 = a3 - md * d3;
  const V afs = 32.45 + 20.0 * p.log10F + 20.0 * Log10L(G.d / 1000.0);

  V vmed, yR, yS;
  SpreadTerms(p, G.he0, G.he1, G.d, G.dh, vmed, yR, yS);

  // Line of sight (d < dLs, FinishTail's first case) for the lanes in it at once: the others
  // repeat the first such lane's values, so that every lane computes on a valid path.
  const M los = Lt(G.d, G.dLs);
  V losAref = Splat<V>(0.0);
  GeometryL<V> scratch;
  if (AnyLane(los))
    losAref = LineOfSightArefL(p, LanesFor(los, G, scratch), LanesFor(los, md), LanesFor(los, ad0));
  // Troposcatter (FinishTail's third case) likewise: the losses at d5 and d6.
  // NeedsTroposcatter lane by lane.
  const M trop = ~los & ~(Le(G.d, MaxL(G.dLs, G.dL + 1.088 * G.c * p.lnF)) & Le(G.d, 10000000.0));
  V a5 = Splat<V>(0.0), a6 = Splat<V>(0.0);
  if (AnyLane(trop)) {
    const GeometryL<V>& T = LanesFor(trop, G, scratch);
    V hStar = Splat<V>(-1.0);
    a6 = AscatL(p, T, T.dL + 400000.0, hStar);
    a5 = AscatL(p, T, T.dL + 200000.0, hStar);
  }

  for (int l = 0; l < kLanesOf<V>; ++l) {
    if (r[l] == nullptr) continue;
    g[l].c = G.c[l];
    g[l].afo = G.afo[l];
    g[l].fhSum = G.fhSum[l];
    g[l].x12 = G.x12[l];
    g[l].tw = G.tw[l];
    const double lineOfSight = losAref[l];
    const double scatter[2] = {a5[l], a6[l]};
    codes[l] = FinishTail(p, *paths[l], g[l], md[l], ad0[l], afs[l], {vmed[l], yR[l], yS[l]},
                          warn[l], *r[l], los[l] ? &lineOfSight : nullptr, trop[l] ? scatter : nullptr);
  }
}

#if defined(__x86_64__)
VN_AVX2 void FinishLanesAvx2(const Prepared& p, const Path* const* paths, Geometry* g,
                             const int* warn, Result* const* r, int* codes, FinishMemo* memo) {
  FinishLanesBody<V4>(p, paths, g, warn, r, codes, memo);
}
VN_AVX512 void FinishLanesAvx512(const Prepared& p, const Path* const* paths, Geometry* g,
                                 const int* warn, Result* const* r, int* codes, FinishMemo* memo) {
  FinishLanesBody<V8>(p, paths, g, warn, r, codes, memo);
}
#endif
void FinishLanesPortable(const Prepared& p, const Path* const* paths, Geometry* g,
                         const int* warn, Result* const* r, int* codes, FinishMemo* memo) {
  FinishLanesBody<V4>(p, paths, g, warn, r, codes, memo);
}

// n (1 .. W) paths as W lanes.
template <int W>
void FinishLanesOf(const Prepared& p, const Path* paths, int n, int warnings, Result* results,
                   int* codes, LanesPath lanes, FinishMemo* memo) {
  const Path* lanePath[W];
  Result* laneResult[W] = {};
  Geometry g[W];
  int warn[W] = {};
  int first = -1;
  for (int l = 0; l < n; ++l) {
    warn[l] = warnings;
    lanePath[l] = &paths[l];
    const int code = FinishHead(p, paths[l], warn[l], results[l], g[l]);
    if (code != 0) {
      codes[l] = code;
      continue;
    }
    laneResult[l] = &results[l];
    if (first < 0) first = l;
  }
  if (first < 0) return;
  // Lanes without a path of their own (or whose path failed the checks) repeat a good one, so
  // that every lane computes on a valid path; their results are not written.
  for (int l = 0; l < W; ++l) {
    if (laneResult[l]) continue;
    lanePath[l] = &paths[first];
    g[l] = g[first];
  }
#if defined(__x86_64__)
  if constexpr (W == 8) {
    FinishLanesAvx512(p, lanePath, g, warn, laneResult, codes, memo);
    return;
  } else if (lanes == LanesPath::kAvx2) {
    FinishLanesAvx2(p, lanePath, g, warn, laneResult, codes, memo);
    return;
  }
#else
  (void)lanes;
#endif
  if constexpr (W == 4) FinishLanesPortable(p, lanePath, g, warn, laneResult, codes, memo);
}

}  // namespace

void FinishLanes(const Prepared& p, const Path* paths, int n, int warnings, Result* results,
                 int* codes, LanesPath lanes, FinishMemo* memo) {
#if defined(__x86_64__)
  if (lanes == LanesPath::kAvx512) {
    FinishLanesOf<8>(p, paths, n, warnings, results, codes, lanes, memo);
    return;
  }
#endif
  // Four at a time.
  for (int at = 0; at < n; at += 4)
    FinishLanesOf<4>(p, paths + at, std::min(4, n - at), warnings, results + at, codes + at, lanes,
                     memo);
}

// The path of the single run up to the attenuation stage: mean elevation, Ns and a_e, the
// horizons by the full scan, the fit range, delta h and the effective heights. Returns whether
// no interior point stands above the direct path.
bool SinglePath(const Prepared& p, const double* e, int n, double dxM, Path& path) {
  const double d = static_cast<double>(n) * dxM;

  // Mean elevation of the path without its first and last 10 %, then Ns and a_e.
  const int pt = static_cast<int>(0.1 * n);
  const double hsys = SumOf(e, pt, n - pt) / (n - 2 * pt + 1);
  path.dM = d;
  SurfaceRefractivity(p.n0, hsys, path.ns, path.aeM);

  // Horizons: the highest elevation angle over the direct path and the interior points.
  const double z1 = e[0] + p.h1, z2 = e[n] + p.h2;
  const Horizons hz = HorizonScan(e, n, dxM, d, z1, z2, 2.0 * path.aeM);
  path.theta[0] = hz.theta1;
  path.theta[1] = hz.theta2;
  path.dL[0] = hz.dL1;
  path.dL[1] = hz.dL2;
  const double dl1 = hz.dL1, dl2 = hz.dL2;
  const bool clear = hz.clear;

  // Fit range (15 h and 10 % rule), delta h, effective heights.
  const double sa = Min(15.0 * p.h1, 0.1 * dl1);
  const double sb = d - Min(15.0 * p.h2, 0.1 * dl2);
  path.dh = DeltaH(e, n, dxM, sa, sb);
  EffectiveHeights(p, e[0], e[n], sa, sb,
                   [&](double s1, double s2, double& z0, double& zn) {
                     FitSequential(e, n, dxM, s1, s2, z0, zn);
                   },
                   path);
  return clear;
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Single point-to-point run

namespace {

bool SameInputs(const Inputs& a, const Inputs& b) {
  return a.heightTxM == b.heightTxM && a.heightRxM == b.heightRxM && a.climate == b.climate &&
         a.refractivityN0 == b.refractivityN0 && a.freqMHz == b.freqMHz &&
         a.polarization == b.polarization && a.epsilon == b.epsilon &&
         a.sigmaSPerM == b.sigmaSPerM && a.mdvar == b.mdvar && a.timePct == b.timePct &&
         a.locationPct == b.locationPct && a.situationPct == b.situationPct;
}

// Prepare, remembered per thread for the last inputs: a coverage or a table of links calls the
// model many times with the same inputs, and the preparation (three inverse normals, the complex
// ground impedance, cube roots and logarithms) is a tenth of a short call. The result is the
// same as a fresh Prepare (equal inputs give equal bits; a NaN input never matches).
int PrepareRemembered(const Inputs& in, detail::Prepared& p) {
  struct Memo {
    bool valid = false;
    Inputs in;
    detail::Prepared p;
    int code = 0;
  };
  thread_local Memo memo;
  if (!memo.valid || !SameInputs(memo.in, in)) {
    memo.code = detail::Prepare(in, memo.p);
    memo.in = in;
    memo.valid = true;
  }
  p = memo.p;
  return memo.code;
}

// Whether every elevation e[0..np] is finite: x - x is +0 for a finite x and NaN otherwise, and
// a sum of zeros and NaNs is 0 exactly when there is no NaN (no branch a point; on AVX2 four
// sums of four lanes).
#if defined(__x86_64__)
VN_AVX2 bool ProfileFiniteAvx2(const double* e, int np) {
  __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
  int k = 0;
  for (; k + 15 <= np; k += 16) {
    const __m256d x0 = _mm256_loadu_pd(e + k), x1 = _mm256_loadu_pd(e + k + 4);
    const __m256d x2 = _mm256_loadu_pd(e + k + 8), x3 = _mm256_loadu_pd(e + k + 12);
    a0 = _mm256_add_pd(a0, _mm256_sub_pd(x0, x0));
    a1 = _mm256_add_pd(a1, _mm256_sub_pd(x1, x1));
    a2 = _mm256_add_pd(a2, _mm256_sub_pd(x2, x2));
    a3 = _mm256_add_pd(a3, _mm256_sub_pd(x3, x3));
  }
  alignas(32) double lanes[4];
  _mm256_store_pd(lanes, _mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3)));
  double sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; k <= np; ++k) sum += e[k] - e[k];
  return sum == 0.0;
}
#endif

// The single run; checkFinite: whether the profile still has to be found finite.
int SingleRun(const Inputs& in, const double* e, int np, double dxM, Result& r, bool checkFinite) {
  using namespace detail;
  r = Result{};
  Prepared p;
  int code = PrepareRemembered(in, p);
  r.warnings = p.warnings;
  if (code != 0) {
    r.code = code;
    return code;
  }
  if (e == nullptr || np < 1 || !(dxM > 0.0) || !std::isfinite(dxM) ||
      (checkFinite && !ProfileFinite(e, np))) {
    r.code = kErrProfile;
    return r.code;
  }
  Path path;
  const bool clear = SinglePath(p, e, np, dxM, path);
  const int c = Finish(p, path, p.warnings, r);
  r.terrainLineOfSight = clear;
  return c;
}

}  // namespace

bool ProfileFinite(const double* e, int np) {
#if defined(__x86_64__)
  if (simd::UseAvx2()) return ProfileFiniteAvx2(e, np);
#endif
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
  int k = 0;
  for (; k + 3 <= np; k += 4) {
    a0 += e[k] - e[k];
    a1 += e[k + 1] - e[k + 1];
    a2 += e[k + 2] - e[k + 2];
    a3 += e[k + 3] - e[k + 3];
  }
  for (; k <= np; ++k) a0 += e[k] - e[k];
  return (a0 + a1) + (a2 + a3) == 0.0;
}

int ItmP2P(const Inputs& in, const double* e, int np, double dxM, Result& r) {
  return SingleRun(in, e, np, dxM, r, true);
}

int ItmP2PFinite(const Inputs& in, const double* e, int np, double dxM, Result& r) {
  return SingleRun(in, e, np, dxM, r, false);
}

}  // namespace vantrel::itm
