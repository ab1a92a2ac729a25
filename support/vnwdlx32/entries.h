#pragma once
// Computation entries of the support library vnwdlx32, bound by name at run time (C linkage):
// the Longley-Rice link entry LRnew and the map statistics getmapstat.
#include <cstdint>

extern "C" {

// Longley-Rice ITM 1.2.2 point-to-point loss over a terrain profile, with the options of the
// propagation record (two-ray, clutter, city or forest loss). Arguments, all caller-owned:
//   PathProfile    2006 doubles: [1] n intervals (whole number 1..2002), [2] interval in m,
//                  [3 + i] terrain altitude of point i (m), i = 0 (unit A) .. n (unit B)
//   PathLoss       2006 doubles: with PointMode 0, [3 + i] receives the loss in dB from unit A
//                  to point i (i = 0 gets 0); nothing else is written, never past index 2005
//   ClutterHeight  16 doubles: clutter height (m) per land-cover class
//   ClutterDensity 16 doubles: clutter density (fraction) per land-cover class
//   PathLandCover  2006 bytes: [3 + i] land-cover class of point i (0..14; 15 no data)
//   record240      the 240-byte little-endian propagation record (in and out fields)
// Returns the model's code: 0 or 1 (warnings) when a loss was produced, otherwise the error
// (1000..1022 input and geometry errors of the model, 1100 a profile that cannot be used);
// after an error Loss is 1000. Any of the pointers may be null except PathProfile and
// record240 (then nothing happens and 1100 is returned).
int32_t LRnew(double* PathProfile, double* PathLoss, double* ClutterHeight, double* ClutterDensity,
              uint8_t* PathLandCover, uint8_t* record240);

// Map statistics of an altitude grid: writes the lowest, highest and mean altitude (32-bit
// floats at offsets 40, 44 and 48) into the 56-byte map header block.
//   grid    width x height signed 16-bit altitudes in m, x fastest (row of constant y, west to
//           east, then the next row to the north)
//   width, height  the grid's dimensions, passed so that the entry never reads past the grid
//           (the caller's array must hold width x height cells)
//   noData  cells holding this altitude carry no data and are skipped
// A grid with no data cell at all (or no cells) gives min = max = mean = noData. Returns the
// number of cells counted, or -1 when the header is null (nothing written).
int32_t getmapstat(uint8_t* header56, int16_t* grid, int32_t width, int32_t height, int16_t noData);

}

namespace vantrel::vnwdlx32 {

// Signatures of the entries as the host binds them by name.
using LRnewFn = int32_t (*)(double*, double*, double*, double*, uint8_t*, uint8_t*);
using GetMapStatFn = int32_t (*)(uint8_t*, int16_t*, int32_t, int32_t, int16_t);

// Layout of the propagation record (byte offsets, little-endian).
namespace rec {
constexpr int kSize = 240;
constexpr int kFrequency = 0, kRefractivity = 8, kPermittivity = 16, kConductivity = 24;
constexpr int kPolarization = 32, kClimate = 36, kStatMode = 40;
constexpr int kHeightA = 44, kHeightB = 52;
constexpr int kTimePct = 60, kLocationPct = 68, kSituationPct = 76;
constexpr int kTwoRayMode = 84, kPointMode = 88, kLoss = 92;
constexpr int kHorizonDistA = 116, kHorizonDistB = 124, kHorizonAngleA = 132, kHorizonAngleB = 140;
constexpr int kEffCurvature = 148, kFreeSpaceLoss = 156, kObstructionLoss = 164;
constexpr int kUrbanLoss = 180, kForestLoss = 188;
constexpr int kWarning = 196, kLineOfSight = 200, kScatter = 204;
constexpr int kModelCode = 208;  // reserved field of the record: the library puts its return code here
constexpr int kLandCoverK = 212, kLandCoverM = 216, kLandCoverX = 224, kLandCoverY = 232;
}  // namespace rec

// Path arrays: 2006 elements, point i at index 3 + i, at most 2002 intervals.
constexpr int kPathArraySize = 2006;
constexpr int kMaxIntervals = 2002;
// Loss written after a failed computation (end to end and at points without a loss), dB.
constexpr double kFailedLossDb = 1000.0;
// An antenna height above kAltitudeFlagM is an altitude above sea level plus kAltitudeOffsetM.
constexpr double kAltitudeOffsetM = 100000.0;
constexpr double kAltitudeFlagM = 99999.0;

// Offsets of the statistics in the 56-byte map header block.
constexpr int kMapHeaderBlockSize = 56;
constexpr int kMapMinElevOffset = 40, kMapMaxElevOffset = 44, kMapMeanElevOffset = 48;

}  // namespace vantrel::vnwdlx32
