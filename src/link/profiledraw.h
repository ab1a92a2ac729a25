#pragma once
// The path profile picture of a radio link: for two units and a network, the terrain profile
// (from the elevation map or the elevation database), the link budget and the Longley-Rice loss to
// every point, then the drawing into a picture box: curved earth, terrain bulged by the network's
// refractivity, clutter, land-cover marks, sky, the first three Fresnel zones, the antenna masts,
// the terrain line coloured by the level a receiver at each point would get, the horizon rays and
// the beam; last the link line on every map picture. It leaves the worst Fresnel clearance and the
// plot mapping for the link details and the cursor readout.
#include <cstdint>

namespace vantrel {

class PictureBox;

// Altitudes above sea level (m) of the antenna tips of units A and B as last drawn.
extern double TipAltitudeA, TipAltitudeB;
// Smallest clearance of the beam over the bulged terrain of the inner points, in first-Fresnel
// radii (sign kept: negative below the terrain), and its distance from A in km; 1e12 and 0 when
// it was not computed (no network, no usable frequency).
extern float WorstClearance, WorstClearanceKm;
// Plot mapping of the last drawing: altitudes (m) at the bottom and top of the vertical scale, the
// box's inner height and width (px), and the horizontal scale in profile points (0 .. n).
extern float PlotAltMin, PlotAltMax, PlotHeightPx, PlotWidthPx, PlotIndexMin, PlotIndexMax;

// y in pixels (down) of an altitude h (m): PlotAltMin at 0.98 of the height, PlotAltMax at
// 0.98 - 1/1.04 of it.
float PlotY(float h);
// x in pixels of a profile index (fractions allowed): 0 at 0.005 of the width, n at 1/1.01 + 0.005.
float PlotX(float i);

// Steps of DrawPathProfile, apart for the benchmarks and the tests.
// The profile of the pair (elevation map, or the database when ElevDataMode is not 0) with the
// units' own elevations at its ends and PathLoss cleared; the number of intervals n (0 or 1: none).
int16_t BuildLinkProfile(int16_t unitA, int16_t unitB, int16_t net);
// The budget and the Longley-Rice loss to every point (net 0: the default antenna heights and
// Ns 301, no loss), then the antenna tips.
// runModel false: the budget and the tips alone, PathLoss left 0 (a profile that gives no level).
void ComputeLinkProfileModel(int16_t unitA, int16_t unitB, int16_t net, bool runModel = true);
// Draws the profile of n intervals into the box (pixel scale afterwards) and the link lines on the
// map pictures; returns the link colour (red + 256 green + 65536 blue).
// withLevel false: the received-level line in grey (no level to colour it by), and no horizon rays.
uint32_t PaintPathProfile(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net, int n, bool withLevel = true);

// The whole link computation and picture: the box cleared (through its picture window's PicCls when
// it belongs to one), then the steps above. Returns the number of intervals n; 0 or 1 means that
// nothing was drawn. net 0: a link without network. A network frequency that is 0, negative or
// not finite draws no Fresnel zones and computes no clearance.
int16_t DrawPathProfile(PictureBox& box, int16_t unitA, int16_t unitB, int16_t net);

}  // namespace vantrel
