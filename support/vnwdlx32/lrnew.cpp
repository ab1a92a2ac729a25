// The Longley-Rice link entry LRnew: the propagation record and path arrays mapped onto the ITM
// 1.2.2 point-to-point model (vn_itm), plus the record's options.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include "vnwdlx32/blockio.h"
#include "vnwdlx32/entries.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/lrnew_inputs.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel::vnwdlx32 {
namespace {

using itm::Result;

using lrnew::Clamp;
using lrnew::ClutterTable;
using lrnew::kMinHeightM;
using lrnew::RecordIn;

constexpr double kMaxTerminalClutterLossDb = 30.0;

// Out fields of the record.
struct RecordOut {
    double loss = kFailedLossDb;
    double horizonDist[2] = {0, 0}, horizonAngle[2] = {0, 0};
    double curvature = 0, freeSpace = 0, obstruction = 0, urban = 0, forest = 0;
    int32_t warning = 0, lineOfSight = 0, scatter = 0, code = 0;
};

void WriteRecord(uint8_t* b, const RecordOut& o) {
    PutF64(b, rec::kLoss, o.loss);
    PutF64(b, rec::kHorizonDistA, o.horizonDist[0]);
    PutF64(b, rec::kHorizonDistB, o.horizonDist[1]);
    PutF64(b, rec::kHorizonAngleA, o.horizonAngle[0]);
    PutF64(b, rec::kHorizonAngleB, o.horizonAngle[1]);
    PutF64(b, rec::kEffCurvature, o.curvature);
    PutF64(b, rec::kFreeSpaceLoss, o.freeSpace);
    PutF64(b, rec::kObstructionLoss, o.obstruction);
    PutF64(b, rec::kUrbanLoss, o.urban);
    PutF64(b, rec::kForestLoss, o.forest);
    PutI32(b, rec::kWarning, o.warning);
    PutI32(b, rec::kLineOfSight, o.lineOfSight);
    PutI32(b, rec::kScatter, o.scatter);
    PutI32(b, rec::kModelCode, o.code);
}

// A failed call: Loss 1000, the other out fields neutral, Warning = the model's warning bits found
// before it stopped, the error code in the code field; with PointMode 0 every point the profile
// claims (at most index 2005) gets 1000 as well.
int32_t Fail(uint8_t* record, double* pathLoss, int32_t pointMode, double nIntervals, int code, int warnings = 0) {
    RecordOut o;
    o.warning = warnings;
    o.code = code;
    WriteRecord(record, o);
    if (pointMode == 0 && pathLoss && std::isfinite(nIntervals) && nIntervals >= 0) {
        const int n = static_cast<int>(std::min(nIntervals, static_cast<double>(kMaxIntervals)));
        for (int i = 0; i <= n; ++i) pathLoss[3 + i] = kFailedLossDb;
    }
    return code;
}

// Extra loss of a terminal standing inside clutter taller than its antenna:
// M dB/m x density x (clutter height - antenna height), at most 30 dB.
double TerminalClutterLossDb(const ClutterTable& cl, int point, double heightM, double mDbPerM) {
    const double excess = cl.HeightAt(point) - heightM;
    if (!(excess > 0.0) || !(mDbPerM > 0.0)) return 0.0;
    return std::min(kMaxTerminalClutterLossDb, mDbPerM * cl.DensityAt(point) * excess);
}

// Hata's urban minus open-area correction (dB), f in MHz.
double CityLossFullDb(double fMHz) {
    const double lf = std::log10(fMHz);
    return 4.78 * lf * lf - 18.33 * lf + 40.94;
}

// Weissberger's foliage loss (dB) through 100 m of trees, f in MHz.
double ForestLossFullDb(double fMHz) { return 1.33 * std::pow(fMHz / 1000.0, 0.284) * std::pow(100.0, 0.588); }

// Complex ground impedance of the model (relative permittivity, conductivity S/m, f MHz,
// polarisation 0 horizontal / 1 vertical).
std::complex<double> GroundImpedance(double eps, double sigma, double fMHz, int pol) {
    const std::complex<double> er(eps, 18000.0 * sigma / fMHz);
    std::complex<double> zg = std::sqrt(er - 1.0);
    if (pol == 1) zg /= er;
    return zg;
}

// Two-ray attenuation relative to free space (dB) over the fitted terrain line, from the model's
// effective heights, path length and terrain irregularity. interference: the optimistic form
// (direct and reflected rays in phase).
double TwoRayDb(const Result& r, double fMHz, std::complex<double> zg, bool interference) {
    const double k = fMHz / 47.7;  // wave number, rad/m
    const double d = r.distKm * 1000.0;
    const double he1 = r.effHeightM[0], he2 = r.effHeightM[1];
    const double hs = he1 + he2;
    const double sinPsi = hs / std::sqrt(d * d + hs * hs);
    std::complex<double> refl = (sinPsi - zg) / (sinPsi + zg);
    const double dhd = r.deltaHM * (1.0 - 0.8 * std::exp(-d / 50000.0));
    const double sigmaH = 0.78 * dhd * std::exp(-0.5 * std::sqrt(std::sqrt(std::max(dhd, 0.0))));
    refl *= std::exp(-std::min(10.0, k * sigmaH * sinPsi));
    double mag;
    if (interference) {
        mag = 1.0 + std::abs(refl);
    } else {
        const double phase = 2.0 * k * he1 * he2 / d;
        mag = std::abs(1.0 + refl * std::polar(1.0, -phase));
    }
    const double a = -20.0 * std::log10(std::max(mag, 0.01));
    return std::isfinite(a) ? a : 0.0;
}

// Share of the receiving antenna's height above its ground by which the direct ray must clear
// the terrain for the two-ray attenuation to be taken whole.
constexpr double kFullTwoRayMargin = 0.5;

// Elevation angle (rad) of point k of profile z seen from terminal A at altitude zAM, with the
// earth's curvature 1 / effRadiusM: (z_k - zA) / x_k - x_k / (2 a), the model's horizon test.
inline double AngleFromA(const double* z, int k, double dxM, double zAM, double effRadiusM) {
    const double x = k * dxM;
    return (z[k] - zAM) / x - x / (2.0 * effRadiusM);
}

// The point among from .. to-1 that A sees highest (the last of equal angles), carried on from
// best / bestRad: the angles of a block are formed in one loop (no test between them, so that it
// runs in vectors, where the processor has AVX2 four at a time), then scanned. The AVX2 copy is
// picked at run time (no resolver function: those run before a sanitizer's start-up).
#if defined(__GNUC__) && !defined(__clang__)
#define VN_STEEPEST_OPTIMIZE __attribute__((optimize("vect-cost-model=dynamic")))
#else
#define VN_STEEPEST_OPTIMIZE
#endif
VN_STEEPEST_OPTIMIZE inline __attribute__((always_inline)) void SteepestBlocks(const double* z, int from, int to,
                                                                              double dxM, double zAM,
                                                                              double effRadiusM, int& best,
                                                                              double& bestRad) {
    constexpr int kBlock = 64;
    double a[kBlock];
    for (int k0 = from; k0 < to; k0 += kBlock) {
        const int m = std::min(kBlock, to - k0);
        for (int j = 0; j < m; ++j) a[j] = AngleFromA(z, k0 + j, dxM, zAM, effRadiusM);
        for (int j = 0; j < m; ++j)
            if (a[j] >= bestRad) {
                bestRad = a[j];
                best = k0 + j;
            }
    }
}

#if defined(__x86_64__)
VN_STEEPEST_OPTIMIZE __attribute__((target("avx2"))) void SteepestFromAAvx2(const double* z, int from, int to,
                                                                           double dxM, double zAM, double effRadiusM,
                                                                           int& best, double& bestRad) {
    SteepestBlocks(z, from, to, dxM, zAM, effRadiusM, best, bestRad);
}
#endif

VN_STEEPEST_OPTIMIZE void SteepestFromA(const double* z, int from, int to, double dxM, double zAM, double effRadiusM,
                                        int& best, double& bestRad) {
#if defined(__x86_64__)
    static const bool avx2 = simd::UseAvx2();
    if (avx2) return SteepestFromAAvx2(z, from, to, dxM, zAM, effRadiusM, best, bestRad);
#endif
    SteepestBlocks(z, from, to, dxM, zAM, effRadiusM, best, bestRad);
}

// Weight 0..1 of the two-ray attenuation on the line-of-sight path from A (altitude zAM) to B at
// point i (altitude zBM, antenna heightBM above its ground). k is the inner point A sees highest:
// the first to block the direct ray. The margin is how far B's antenna could come down before the
// ray touches point k, d (ray angle - angle of k); over kFullTwoRayMargin of heightBM the weight
// is 1, below it 3t^2 - 2t^3 of the share t, and 0 at the radio horizon, where the model's own
// attenuation takes over without a step. 1 without inner points.
double TwoRayWeight(const double* z, int i, int k, double dxM, double zAM, double zBM, double heightBM,
                    double effRadiusM) {
    if (k < 1 || k >= i) return 1.0;
    const double d = i * dxM;
    const double rayRad = (zBM - zAM) / d - d / (2.0 * effRadiusM);
    const double marginM = d * (rayRad - AngleFromA(z, k, dxM, zAM, effRadiusM));
    if (!(marginM > 0.0)) return 0.0;
    const double fullM = kFullTwoRayMargin * std::max(heightBM, kMinHeightM);
    const double t = std::min(1.0, marginM / fullM);
    return t * t * (3.0 - 2.0 * t);
}

// Scratch of one call (the host calls from one thread; each thread gets its own).
struct Scratch {
    std::array<double, kMaxIntervals + 1> profile{};  // terrain plus clutter
    std::array<double, kMaxIntervals + 1> loss{};
    std::array<Result, kMaxIntervals + 1> results{};
    itm::PointsWorkspace ws{kMaxIntervals};
    Result single;  // the end-to-end run's (the model resets it)
};

// The calling thread's scratch: the one thread-local lookup of a call (kept out of line, so that
// no loop of the call looks it up again).
__attribute__((noinline)) Scratch& ThreadScratch() {
    thread_local Scratch s;
    return s;
}

}  // namespace
}  // namespace vantrel::vnwdlx32

// LRnew: how the record becomes a model run, and the options.
//
// Profile. n = PathProfile[1] must be a whole number 1..2002, the interval PathProfile[2] a
// positive finite number of metres and every altitude finite; otherwise the call fails (code
// 1100). Failure of any kind: Loss = 1000, Warning = the error code (also at offset 208), the
// other out fields 0; with PointMode 0 PathLoss[3 .. 3 + min(n, 2002)] = 1000.
//
// Model inputs. Frequency (MHz), Permittivity, Conductivity (S/m), Polarization, Climate and
// the three percentages go to the model as they are; Refractivity is the model's N0. StatMode:
// the remainder modulo 100 is the model's mode of variability (0 single message, 1 accidental,
// 2 mobile, 3 broadcast; the model's +10/+20 variants pass through), the hundreds select the
// extra loss (1 city, 2 forest). Out-of-range values fail with the model's own error code.
//
// Heights. HeightA and HeightB are heights above the ground of point 0 and point n. A value
// above 99999 is an altitude above sea level plus 100000: the height used is
// value - 100000 - ground altitude of that terminal's point, at least 0.5 m (an antenna at or
// below the ground stands 0.5 m above it). For the losses at every point, terminal B keeps the
// height above ground found at point n.
//
// Clutter. The class of point i is PathLandCover[3 + i] (15 and above: none). The clutter
// height of its class (clamped to 0..200 m) is added to the terrain of every inner point
// 1..n-1; the terminals stand on the bare ground of their points (for the loss at point i the
// receiver stands on the bare ground of point i, the points before it carry their clutter).
// A terminal whose antenna is lower than the clutter of its own point gets an extra
// LandCoverM x density x (clutter height - antenna height) dB, at most 30 dB (LandCoverM is
// dB per metre, 0 turns this off). LandCoverK, LandCoverX and LandCoverY are not used.
//
// City and forest. UrbanLoss (StatMode hundreds 1) or ForestLoss (hundreds 2) carries a
// percentage p (clamped to 0..100). City: p/100 x Hata's urban minus open-area correction,
// 4.78 (log f)^2 - 18.33 log f + 40.94 dB. Forest: p/100 x Weissberger's foliage loss through
// 100 m of trees, 1.33 (f/1000)^0.284 x 100^0.588 dB. On return the fields hold these losses in
// dB (the one not selected is 0). They are added to the loss, also at every point.
//
// Two-ray. TwoRayMode 0 (negative values count as 0) and 1 act only on line-of-sight paths
// (no profile point, clutter included, above the direct path from either terminal). There the
// model's reference attenuation gives way to the two-ray attenuation over the fitted terrain
// line: direct ray plus the ray reflected with the model's ground reflection coefficient
// (ground impedance from permittivity, conductivity and polarisation; roughness factor
// exp(-k sigma_h sin psi)), path difference phase 2 k he1 he2 / d from the model's effective
// heights: A = -20 log10 |1 + R exp(-j phase)| (at most 40 dB). TwoRayMode 1 (interference,
// optimistic) takes the rays in phase: A = -20 log10 (1 + |R|). TwoRayMode 2 or more: not used.
// The two-ray attenuation is taken whole while B's antenna could come down by half its height
// above the ground before the direct ray touched the profile point that A sees highest; below
// that it is blended into the model's reference attenuation, weight 3t^2 - 2t^3 with t = that
// margin / (half B's height), so that at the last line-of-sight point the loss is the model's own
// and no step remains at the radio horizon. The same applies at every point whose prefix is line of sight.
//
// Out fields. HorizonDistA/B (m) and HorizonAngleA/B (rad) are the model's horizons after its
// effective-height step; EffCurvature = 1 / effective earth radius (1/m); FreeSpaceLoss the
// model's free-space loss; ObstructionLoss the model's reference attenuation (or the two-ray
// attenuation blended into it) plus the terminal clutter losses; Warning the model's
// warning bits; LineOfSight 1 on a line-of-sight path as above; Scatter 1 when the model's mode
// is troposcatter. Loss = model loss (- reference attenuation + blended attenuation)
// + terminal clutter losses + city or forest loss. The model's return code goes to offset 208.
//
// With TwoRayMode 2, no clutter height on the inner points, LandCoverM 0 and no city or forest
// percentage, Loss and PathLoss are exactly those of the model on the same profile.
extern "C" __attribute__((visibility("default"))) int32_t LRnew(double* PathProfile, double* PathLoss,
                                                                double* ClutterHeight,
                                                                double* ClutterDensity,
                                                                uint8_t* PathLandCover,
                                                                uint8_t* record240) {
    using namespace vantrel::vnwdlx32;
    using namespace vantrel;
    if (record240 == nullptr) return itm::kErrProfile;
    const RecordIn in = lrnew::ReadRecord(record240);
    if (PathProfile == nullptr) return Fail(record240, nullptr, in.pointMode, NAN, itm::kErrProfile);

    const double nD = PathProfile[1];
    if (!(nD >= 1.0 && nD <= kMaxIntervals) || nD != std::trunc(nD))
        return Fail(record240, PathLoss, in.pointMode, nD, itm::kErrProfile);
    const int n = static_cast<int>(nD);
    const double dxM = PathProfile[2];
    const double* ground = PathProfile + 3;
    if (!(dxM > 0.0) || !std::isfinite(dxM)) return Fail(record240, PathLoss, in.pointMode, nD, itm::kErrProfile);

    // The model's profile (ground plus clutter on the inner points) and its finiteness in one pass.
    Scratch& s = ThreadScratch();
    double* const profile = s.profile.data();
    const ClutterTable cl(ClutterHeight, ClutterDensity, PathLandCover);
    const lrnew::ModelProfileOut mp = lrnew::ModelProfile(ground, n, cl, profile);
    const bool clutterOnPath = mp.clutterOnPath;
    // The profile is finite exactly where the ground is: clutter of at most 200 m never takes a
    // finite altitude past the largest double.
    if (!mp.finite) return Fail(record240, PathLoss, in.pointMode, nD, itm::kErrProfile);

    const itm::Inputs mi = lrnew::ModelInputs(in, ground[0], ground[n]);
    const int extraKind = in.statMode < 0 ? 0 : in.statMode / 100;

    Result& r = s.single;
    const int code = itm::ItmP2PFinite(mi, profile, n, dxM, r);
    if (!itm::Succeeded(code)) return Fail(record240, PathLoss, in.pointMode, nD, code, r.warnings);

    // Options.
    const int twoRay = in.twoRayMode < 0 ? 0 : in.twoRayMode;
    const bool twoRayOn = twoRay <= 1;
    const double mDbPerM = Clamp(in.landCoverM, 0.0, 5.0);
    const double lossA = TerminalClutterLossDb(cl, 0, mi.heightTxM, mDbPerM);
    RecordOut o;
    if (extraKind == 1) o.urban = Clamp(in.urbanPct, 0.0, 100.0) / 100.0 * CityLossFullDb(in.freqMHz);
    if (extraKind == 2) o.forest = Clamp(in.forestPct, 0.0, 100.0) / 100.0 * ForestLossFullDb(in.freqMHz);
    const double extraDb = o.urban + o.forest;

    // The ground impedance of the two-ray attenuation, formed the first time a run needs it.
    std::complex<double> zg;
    bool zgKnown = false;
    auto groundImpedance = [&]() {
        if (!zgKnown) zg = GroundImpedance(in.permittivity, in.conductivity, in.freqMHz, in.polarization);
        zgKnown = true;
        return zg;
    };
    // Loss of one run (end to end, or prefix i with B's clutter loss lossB). On a line-of-sight
    // run the two-ray attenuation is blended into the model's reference attenuation by
    // weight (TwoRayWeight), so that the loss meets the model's at the radio horizon.
    auto totalLoss = [&](const Result& res, double lossB, double weight, double& obstruction) {
        double aref = res.refAttenuationDb, loss = res.lossDb;
        if (twoRayOn && res.terrainLineOfSight && weight > 0.0) {
            const double a2 = TwoRayDb(res, in.freqMHz, groundImpedance(), twoRay == 1);
            const double blended = aref + weight * (a2 - aref);
            loss += blended - aref;
            aref = blended;
        }
        obstruction = aref + lossA + lossB;
        return loss + lossA + lossB + extraDb;
    };
    const double zAM = profile[0] + mi.heightTxM;
    // The point A sees highest among 1 .. i-1, for i rising (the curvature of the whole path).
    const double curvatureRadiusM = r.effEarthRadiusM > 0.0 ? r.effEarthRadiusM : 8.5e6;
    int steepest = 0;
    double steepestRad = -HUGE_VAL;
    int seenTo = 1;  // points below seenTo are in steepest
    auto weightAt = [&](const Result& res, int i, double zBM) {
        if (!twoRayOn || !res.terrainLineOfSight) return 0.0;
        if (seenTo < i) SteepestFromA(profile, seenTo, i, dxM, zAM, curvatureRadiusM, steepest, steepestRad);
        seenTo = std::max(seenTo, i);
        const double radiusM = res.effEarthRadiusM > 0.0 ? res.effEarthRadiusM : curvatureRadiusM;
        return TwoRayWeight(profile, i, steepest, dxM, zAM, zBM, mi.heightRxM, radiusM);
    };

    const double lossB = TerminalClutterLossDb(cl, n, mi.heightRxM, mDbPerM);
    o.loss = totalLoss(r, lossB, weightAt(r, n, profile[n] + mi.heightRxM), o.obstruction);
    for (int j = 0; j < 2; ++j) {
        o.horizonDist[j] = r.horizonDistM[j];
        o.horizonAngle[j] = r.horizonAngleRad[j];
    }
    o.curvature = 1.0 / r.effEarthRadiusM;
    o.freeSpace = r.freeSpaceLossDb;
    o.warning = r.warnings;
    o.lineOfSight = r.terrainLineOfSight ? 1 : 0;
    o.scatter = r.mode == itm::kModeTroposcatter ? 1 : 0;
    o.code = code;
    WriteRecord(record240, o);

    if (in.pointMode == 0 && PathLoss) {
        itm::PointsOutput po;
        po.lossDb = s.loss.data();
        po.results = s.results.data();
        const int pc = itm::ItmP2PPoints(mi, profile, n, dxM, s.ws, po,
                                         clutterOnPath ? ground : nullptr);
        PathLoss[3] = 0.0;
        steepest = 0;
        steepestRad = -HUGE_VAL;
        seenTo = 1;
        const double* receiverGround = clutterOnPath ? ground : profile;
        for (int i = 1; i <= n; ++i) {
            const Result& ri = s.results[i];
            if (pc != 0 || !itm::Succeeded(ri.code)) {
                PathLoss[3 + i] = kFailedLossDb;
                continue;
            }
            double unused = 0;
            PathLoss[3 + i] = totalLoss(ri, TerminalClutterLossDb(cl, i, mi.heightRxM, mDbPerM),
                                        weightAt(ri, i, receiverGround[i] + mi.heightRxM), unused);
        }
    }
    return code;
}
