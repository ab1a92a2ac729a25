#pragma once
// The propagation core's shared data: the record handed to the Longley-Rice entry of the support
// library, the path arrays, and the values the profile builders leave.
#include <array>
#include <cstdint>

#include "core/helpers.h"  // VectorAngle

namespace vantrel {

// Inputs and results of one Longley-Rice computation. Handed to the library as a 240-byte
// little-endian block (PackPropagation); offsets in the comments.
struct PropagationRecord {
    double Frequency = 0;        //   0 in: MHz
    double Refractivity = 0;     //   8 in: N-units
    double Permittivity = 0;     //  16 in: relative
    double Conductivity = 0;     //  24 in: S/m
    int32_t Polarization = 0;    //  32 in: 0 horizontal, 1 vertical
    int32_t Climate = 0;         //  36 in: 1..7
    int32_t StatMode = 0;        //  40 in: 0..3, +100 city, +200 forest
    double HeightA = 0;          //  44 in: m above ground (+100000: above sea level)
    double HeightB = 0;          //  52 in
    double TimePct = 0;          //  60 in: %
    double LocationPct = 0;      //  68 in: %
    double SituationPct = 0;     //  76 in: %
    int32_t TwoRayMode = 0;      //  84 in: 0 on line of sight, 1 interference mode, 2 not used
    int32_t PointMode = 0;       //  88 in: 0 loss at every point, else the number of intervals
    double Loss = 0;             //  92 out: dB (1000 after a failed call)
    double Reserved100 = 0;      // 100
    double Reserved108 = 0;      // 108
    double HorizonDistA = 0;     // 116 out: m
    double HorizonDistB = 0;     // 124 out: m
    double HorizonAngleA = 0;    // 132 out: rad
    double HorizonAngleB = 0;    // 140 out: rad
    double EffCurvature = 0;     // 148 out: 1/m
    double FreeSpaceLoss = 0;    // 156 out: dB
    double ObstructionLoss = 0;  // 164 out: dB
    double Reserved172 = 0;      // 172
    double UrbanLoss = 0;        // 180 in: % / out: dB
    double ForestLoss = 0;       // 188 in: % / out: dB
    int32_t Warning = 0;         // 196 out
    int32_t LineOfSight = 0;     // 200 out
    int32_t Scatter = 0;         // 204 out
    int32_t Reserved208 = 0;     // 208
    int32_t LandCoverK = 0;      // 212 in
    double LandCoverM = 0;       // 216 in
    double LandCoverX = 0;       // 224 in
    double LandCoverY = 0;       // 232 in
};

constexpr size_t kPropagationBlockSize = 240;
std::array<uint8_t, kPropagationBlockSize> PackPropagation(const PropagationRecord& r);
PropagationRecord UnpackPropagation(const uint8_t* block);

// Path arrays: [1] intervals n, [2] interval in m, [3 + i] point i. At most 2002 intervals.
constexpr int kPathArraySize = 2006;
constexpr int kMaxPathIntervals = 2002;

extern PropagationRecord Propagation;
extern std::array<double, kPathArraySize> PathProfile;
extern std::array<double, kPathArraySize> PathLoss;
extern std::array<uint8_t, kPathArraySize> PathLandCover;
extern std::array<double, kPathArraySize> PathCurved;

// Sets PathProfile, PathLandCover and PathCurved to 0 as far as anything was written into them
// since they were last cleared: every element ends up 0, at the cost of the profiles' lengths
// instead of the arrays' whole size. Whoever writes elements of these arrays other than through
// a clear notes how far it wrote (elements 0 .. count - 1) with NotePathArrayUse.
void ClearPathArrays();
void NotePathArrayUse(size_t count);

extern double PathDistanceKm;   // km
extern double AzimuthAB;        // degrees, true
extern double AzimuthBA;        // degrees, true
extern float PathElevMin;       // m
extern float PathElevMax;       // m, terrain plus clutter
// Samples of the last profile built into the program's own arrays that have no terrain data (a
// database void or missing tile, or a map cell without data): their altitudes are placeholders.
extern int32_t PathVoidSamples;
// Per sample of that profile (element 3 + i for point i): 1 where it has no terrain data, so that
// a drawing breaks the ground there. All 0 when PathVoidSamples is 0.
extern std::array<uint8_t, kPathArraySize> PathSampleVoid;

// Profile intervals cap (setting MaxPflPts, default 2000); builders never exceed 2002.
extern int32_t MaxProfilePoints;
// Number of intervals a builder may use: MaxProfilePoints limited to 2..2002.
int ProfileIntervalCap();

// Effective earth-radius factor K for a surface refractivity ns (N-units):
// 1 / (1 - 0.04665 e^(ns / 179.3)); 4/3 at ns = 301.
double EarthRadiusFactor(double ns);

}  // namespace vantrel
