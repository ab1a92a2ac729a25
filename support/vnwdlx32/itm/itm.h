// Longley-Rice Irregular Terrain Model (ITM) 1.2.2, point-to-point mode.
//
// Public interface of the model used by the support library. Terminal A (the transmitter) stands
// at profile point 0, terminal B (the receiver) at the last point. Distances are in metres,
// frequencies in MHz, angles in radians and losses in dB.
#pragma once

#include <vector>

namespace vantrel::itm {

// Return codes of the model. 0: no warning; 1: result with warnings; otherwise an error and no
// loss is produced.
enum Code : int {
  kOk = 0,
  kOkWithWarnings = 1,
  kErrHeightTx = 1000,          // h_tx outside 0.5 .. 3000 m
  kErrHeightRx = 1001,          // h_rx outside 0.5 .. 3000 m
  kErrClimate = 1002,           // climate not 1 .. 7
  kErrTimePct = 1003,           // time percentage not in (0, 100)
  kErrLocationPct = 1004,       // location percentage not in (0, 100)
  kErrSituationPct = 1005,      // situation percentage not in (0, 100)
  kErrRefractivityN0 = 1008,    // N0 outside 250 .. 400 N-units
  kErrFrequency = 1009,         // frequency outside 20 .. 20000 MHz
  kErrPolarization = 1010,      // polarisation not 0 or 1
  kErrEpsilon = 1011,           // relative permittivity below 1
  kErrSigma = 1012,             // conductivity not positive
  kErrGroundImpedance = 1013,   // Re(Zg) <= |Im(Zg)|
  kErrMdvar = 1014,             // mode of variability not in the valid set
  kErrEarthRadius = 1016,       // effective earth radius outside 4000 .. 13333.333 km
  kErrSurfaceRefrLow = 1021,    // Ns below 150 N-units
  kErrSurfaceRefrHigh = 1022,   // Ns above 400 N-units
  // Not part of ITM: a profile the model cannot be evaluated on at all (fewer than one interval,
  // a spacing that is not a positive finite number, or an elevation that is not finite).
  kErrProfile = 1100,
};

// Warning bits (bitwise OR), as the model defines them.
enum Warning : int {
  kWarnHeightTx = 0x0001,        // h_tx < 1 m or > 1000 m
  kWarnHeightRx = 0x0002,        // h_rx < 1 m or > 1000 m
  kWarnFrequency = 0x0004,       // f < 40 MHz or > 10000 MHz
  kWarnDist1000Km = 0x0008,      // d > 1000 km
  kWarnDist2000Km = 0x0010,      // d > 2000 km
  kWarnDistSteep = 0x0020,       // d < |he1 - he2| / 0.2
  kWarnDistShort = 0x0040,       // d < 1 km
  kWarnAngleTx = 0x0080,         // |theta1| > 0.2 rad
  kWarnAngleRx = 0x0100,         // |theta2| > 0.2 rad
  kWarnHorizonNearTx = 0x0200,   // dL1 < 0.1 dLs1
  kWarnHorizonNearRx = 0x0400,   // dL2 < 0.1 dLs2
  kWarnHorizonFarTx = 0x0800,    // dL1 > 3 dLs1
  kWarnHorizonFarRx = 0x1000,    // dL2 > 3 dLs2
  kWarnExtremeDeviate = 0x2000,  // |zT|, |zL| or |zS| > 3.10
  kWarnSurfaceRefr = 0x4000,     // 150 <= Ns < 250
};

// Propagation mode as the model numbers it.
enum Mode : int { kModeNone = 0, kModeLineOfSight = 1, kModeDiffraction = 2, kModeTroposcatter = 3 };

struct Inputs {
  double heightTxM = 10.0;      // structural antenna height of terminal A above ground
  double heightRxM = 10.0;      // structural antenna height of terminal B above ground
  int climate = 5;              // 1 equatorial .. 7 maritime temperate over sea
  double refractivityN0 = 301;  // minimum monthly mean surface refractivity at sea level, N-units
  double freqMHz = 100.0;
  int polarization = 0;         // 0 horizontal, 1 vertical
  double epsilon = 15.0;        // relative permittivity of the ground
  double sigmaSPerM = 0.005;    // ground conductivity, S/m
  int mdvar = 12;               // mode of variability, m0 + 10 a + 20 b
  double timePct = 50.0;
  double locationPct = 50.0;
  double situationPct = 50.0;
};

struct Result {
  int code = 0;                  // return code (see Code)
  int warnings = 0;              // warning word (see Warning); valid also on error
  int mode = kModeNone;          // see Mode
  double lossDb = 0.0;           // basic transmission loss A
  double refAttenuationDb = 0.0; // reference attenuation A_ref after the clamp at 0
  double freeSpaceLossDb = 0.0;  // A_fs
  double distKm = 0.0;           // path length
  double surfaceRefrN = 0.0;     // Ns at the mean path elevation, N-units
  double effEarthRadiusM = 0.0;  // a_e
  double deltaHM = 0.0;          // terrain irregularity parameter
  double horizonAngleRad[2] = {0.0, 0.0};  // theta1 (A), theta2 (B), after the effective-height step
  double horizonDistM[2] = {0.0, 0.0};     // dL1, dL2
  double effHeightM[2] = {0.0, 0.0};       // he1, he2
  // True when the horizon search found no profile point above the direct path from either
  // terminal (both horizons are the direct path).
  bool terrainLineOfSight = false;
};

// True when the code means a loss was produced (0 or 1).
inline bool Succeeded(int code) { return code == kOk || code == kOkWithWarnings; }

// One point-to-point run. elev holds np + 1 terrain elevations (m above sea level) spaced dxM
// apart; elev[0] is under terminal A and elev[np] under terminal B. Returns result.code.
int ItmP2P(const Inputs& in, const double* elev, int np, double dxM, Result& result);

// ItmP2P on a profile the caller has found finite (ProfileFinite), which is not tested again.
int ItmP2PFinite(const Inputs& in, const double* elev, int np, double dxM, Result& result);

// Whether every elevation e[0..np] is finite.
bool ProfileFinite(const double* e, int np);

// Caller-owned scratch space of the loss-at-every-point computation, so repeated calls do not
// allocate. Sized on construction for profiles of up to maxIntervals intervals; a longer profile
// grows it once.
class PointsWorkspace {
 public:
  explicit PointsWorkspace(int maxIntervals = 2002);
  void Reserve(int maxIntervals);
  int Capacity() const { return capacity_; }

 private:
  friend struct PointsEngine;
  int capacity_ = 0;
  std::vector<double> x_;        // distance of point k from terminal A (repeated-addition chain)
  std::vector<double> slopeA_;   // (e_k - z1) / x_k, seen from terminal A
  std::vector<double> sum0_;     // prefix sums of (e_k - e_0)
  std::vector<double> treeSlope_;  // max-tree over leaf blocks of candidates: largest slopeA_
  std::vector<double> treeB_;      // 8-ary tree over the same leaves for terminal B: largest
                                   //   elevation, first and last distance from A of each node
  std::vector<int> segK_;        // distance chain from B of one prefix, in exact linear pieces:
  std::vector<double> segY_;     //   first index, value there, step
  std::vector<double> segD_;
  std::vector<int> chainO_;      // the same chain kept across prefixes: piece start in steps
  std::vector<double> chainY_;   //   from B, value there, step
  std::vector<double> chainD_;
  std::vector<double> work_;     // copy of the profile whose end point is swapped per prefix
  std::vector<double> hsys_;     // trimmed mean elevation of every prefix
  std::vector<int> liveA_;       // points that may still be the horizon of terminal A
  std::vector<double> dhBuf_;    // delta h residuals and the two quantile windows
};

// Output of the loss at every point. Arrays hold np + 1 entries indexed by profile point;
// entry 0 (terminal A itself) is not defined by the model and is written as loss 0, mode 0.
// codes, warnings, modes and results may be null.
struct PointsOutput {
  double* lossDb = nullptr;  // required; kNoLossDb where that prefix gives an error
  int* codes = nullptr;
  int* warnings = nullptr;
  int* modes = nullptr;
  Result* results = nullptr;  // the whole result of each prefix (entry 0: a default Result)
};

// Loss written for a point whose prefix the model rejects.
inline constexpr double kNoLossDb = 1000.0;

// Loss from terminal A to every point i = 1..np: the point-to-point model over the prefix
// 0..i with terminal B (height in.heightRxM) standing at point i. Incremental: the mean
// elevation, terminal A's horizon and line fit and block bounds for terminal B's horizon carry
// over from prefix to prefix, and the attenuation stage runs four prefixes at a time. Each loss
// is the single run's on that prefix within 1e-9 dB (with its code, warnings and mode), not
// always bit for bit. Returns 0 when the inputs pass the model's input
// checks (per-point codes then tell each prefix's result), otherwise the input error code, with
// every loss set to kNoLossDb.
// endElev (optional, np + 1 entries): the ground under terminal B when it stands at point i is
// endElev[i] instead of elev[i] (prefix i is elev[0..i-1] followed by endElev[i]); used when
// the profile carries obstacles (clutter) on its points but the terminal stands on the ground.
// endElev[0] is not used (terminal A stands on elev[0]).
int ItmP2PPoints(const Inputs& in, const double* elev, int np, double dxM, PointsWorkspace& ws,
                 const PointsOutput& out, const double* endElev = nullptr);

// The same losses by running ItmP2P on every prefix (slow; the reference for the fast method).
int ItmP2PPointsReference(const Inputs& in, const double* elev, int np, double dxM,
                          const PointsOutput& out, const double* endElev = nullptr);

}  // namespace vantrel::itm
