#pragma once
// The shared state of the coverage plots: one instance each, living for the whole run. Option
// bits, level bounds, link direction and the cartesian set-up are written by the coverage dialogs
// and read by the engines, which take no arguments. Some of these values live below this
// subsystem because lower ones read or fill them; they are named here for the coverage code:
//   core/startsettings.h  CovOptions, CombCellSize (1..50 pixels), CovLegendPos, RainbowColorCount
//   pictures/mapcolors.h  RainbowColors, RainbowLevels, CovColorStyle
//   pictures/siglayer.h   CoverageSigHeader
#include <array>
#include <cstdint>

#include "core/startsettings.h"
#include "network/antenna.h"
#include "pictures/mapcolors.h"
#include "pictures/siglayer.h"

namespace vantrel {

// Bits of CovOptions (setting CombSav, default 32).
namespace covopt {
constexpr int16_t DataFile = 0x1;          // write the coverage data file (polar and cartesian)
constexpr int16_t Frames = 0x2;            // frame pictures of a cartesian run in a numbered folder
constexpr int16_t ListMobiles = 0x4;       // the cartesian data file also lists non-fixed members
constexpr int16_t NoPatternDisc = 0x8;     // antenna patterns without the darkened disc
constexpr int16_t SmallPattern = 0x10;     // antenna patterns drawn small (30 instead of 60 pixels)
constexpr int16_t NetworkAntennas = 0x20;  // the antennas come from the network configuration
constexpr int16_t MaxRange = 0x40;         // Plot.DMax limits the cartesian coverage
constexpr int16_t Solid = 0x80;            // solid painting; without it colours are ANDed into the map
constexpr int16_t Sound = 0x100;           // play the completion sound
constexpr int16_t BestStation = 0x200;     // a cell takes the colour of its best fixed unit
constexpr int16_t UpperBound = 0x400;      // levels at or above the upper bound are not drawn
constexpr int16_t SumLevels = 0x800;       // levels of all fixed units summed (AddLevels)
constexpr int16_t KeepSignal = 0x1000;     // keep the signal grid in the picture and beside frames
constexpr int16_t NetworkStyle = 0x2000;   // network-style colours from NetStyle
constexpr int16_t PngFrames = 0x4000;      // frame pictures as transparent PNG overlays (with 0x2)
}  // namespace covopt

// Lower and upper level bound of the polar coverage in the stored form of Plot.ThresholdMode:
// S-meter reading 1..60 (0), dBm -200..-10 (1 and 2; microvolts are stored as dBm), dBuV/m
// -9..200 (3). CovLevelLow is also the minimum signal of the interference coverage.
extern float CovLevelLow;   // setting CovLow, default -107
extern float CovLevelHigh;  // setting CovHigh, default -67
// Non-zero: the bounds are set from the link budget (setting CovAutoset, default 1).
extern int16_t CovAutoBounds;
// Link direction of the polar coverage, route coverage and best sites: 0 the centre transmits,
// 1 the mobile transmits, 2 the worse direction (setting CovDir, default 2).
extern uint8_t CovLinkDir;
// 1 when the centre receives, else 0.
extern int16_t CovReverse;
// 1: draw the centre unit's antenna pattern after a polar coverage (setting CovAntDraw).
extern uint8_t CovShowPattern;
// List index of that pattern (setting CovIndex).
extern int16_t CovPatternIndex;

// The cartesian set-up: network and mobile unit, level unit 0..3, bounds per unit code (low at
// c, high at c + 4), the single fill colour (element 0), link direction (0 the mobile receives,
// 1 it transmits), whether the last cartesian run used the rainbow scale, and 0 for the whole
// picture or non-zero for the picture's selection rectangle only.
extern int16_t CombNet;
extern int16_t CombMobile;
extern int16_t CombUnitCode;
extern std::array<float, 8> CombBounds;
extern std::array<int32_t, 1> CombColor;
extern int16_t CombLinkDir;
extern bool CombRainbow;
extern int16_t CovSelectionOnly;

// Minimum signal-to-interference ratio, dB (setting IntfSI, default 10).
extern float IntfMinSI;
// The interference coverage: the interfering transmitter (setting IntfUnit, default 3); the
// largest accepted difference of arrival times, s (0 or less: no delay test; setting IntfAD); the
// activation delays of the wanted and the interfering transmitter, s (settings IntfTO1, IntfTO2);
// the colours of "S/I insufuciente" (setting IntfColor, default 255 red) and of "S/I insuficiente,
// mas com retardo aceitável" (setting IntfADcol, default 65535 yellow), red + 256 green + 65536 blue.
extern int16_t InterferingUnit;
extern float IntfMaxDelay;
extern float IntfTxDelay1;
extern float IntfTxDelay2;
extern int32_t IntfFailColor;
extern int32_t IntfDelayOkColor;
// Accepted band of the smallest first-zone clearance, fractions of the first-zone radius
// (settings FresnelMin, default 0.55, and FresnelMax, default 1.05).
extern float FresnelClearanceMin;
extern float FresnelClearanceMax;

// Antenna tilt of the polar coverage and of the pattern viewer, degrees (0 for a new network):
// PlotAntElv, beside the patterns in network/antenna.h, where the link window reaches it too.
// Visual coverage: target height above ground (true), elevation angle band, degrees (-89..89).
extern bool VisualAboveGround;
extern float VisualAngleMin;
extern float VisualAngleMax;

// The saved draw mode of the map picture: the draw-mode field of MapHeaderCopy. Every coverage
// copies MapDrawMode into it before it starts and back when its result is not kept in place.
extern int16_t& SavedMapDrawMode;

// The coverage values a new network starts with: PlotAntElv 0, the visual band -89..89 above
// ground, CombColor(0) = colorArea (Plot.ColorArea), CombBounds (low, high) per unit code: S-units
// (1, 40), dBm (-107, -67), microvolts (1, 100), dBuV/m (50, 200); CombCellSize 5.
void SetCoverageDefaults(int32_t colorArea);

}  // namespace vantrel
