#pragma once
// Geometry, projection and shading of the antenna pattern viewer: the polar plot's rings, labels,
// radii and pointer directions (plot units: the outer ring is the unit circle, y up, plot angles
// in degrees clockwise from the top), and the 3D view's projection of a pattern direction to a
// pixel, its side-view turn and its facet shades. No window here; frmAntenna draws with these.
#include <QPoint>
#include <cstdint>
#include <string>

namespace vantrel {

// Half the side of the polar plot's coordinate square: the view spans -1.1 .. 1.1 both ways.
constexpr double kAntennaPlotExtent = 1.1;

// A point of the polar plot at plot angle pDeg (clockwise from the top) and radius r: x = r sin p,
// y = r cos p.
struct PlotXY {
    double x = 0, y = 0;
};
PlotXY PolarPoint(double pDeg, double r);

// Level of the outer ring in dBi: the gain rounded up to a whole number (2.15 -> 3, -2.5 -> -2).
int OuterRingLevel(float viewGain);
// Radius of a pattern gain gainDb (dB relative to the antenna's gain viewGain, dBi) on a plot whose
// outer ring is outerLevel dBi and whose centre is scaleDb below it: 1 - (outerLevel - viewGain -
// gainDb) / scaleDb, and 0 when that is negative.
double PatternRadius(int outerLevel, float viewGain, double gainDb, float scaleDb);
// The scale in dB from a scale box value: clamped to 10..100, then to the nearest ten with halves
// to even (25 -> 20, 35 -> 40, 5 -> 10).
float ScaleFromBox(double value);
// The level label of the ring at radius r: " " + signed whole level + "dBi" on the outer ring
// only (r above 0.91) + " " (" -20 ", " 0dBi ").
std::string RingLabel(int outerLevel, float r, float scaleDb);
// The angle label of a radial: i with at least three digits ("000", "-010") and the degree sign.
std::string AngleLabel(int i);

// The direction under the pointer at plot position (x, y): false when x² + y² is not below 1.2.
// Horizontal cut: azimuth 0..359 (0 at the top, clockwise), elevation 0; vertical cut: elevation
// -179..180 (0 on the right, 90 at the top), azimuth 0.
bool PointerDirection(double x, double y, bool vertical, float& azimuth, float& elevation);
// The readout angle after one arrow step (+1 or -1): horizontal wraps 359 -> 0 and -1 -> 359,
// vertical 181 -> -179 and -180 -> 180.
int16_t StepCursorAngle(int16_t angle, int step, bool vertical);

// 3D view. Pixel position of the pattern direction azimuth aDeg / elevation eDeg at plot radius r
// in a square view of viewSizePx pixels seen from above (azimuth 0 at the top, 90 on the right,
// elevation 90 at the centre), rounded halves to even; returns the height toward the viewer in
// pixels, R sin e with R = viewSizePx / 2 x r x 0.91.
float ProjectPatternPoint(float aDeg, float eDeg, float r, float viewSizePx, QPoint& point);
// The pattern direction shown at screen direction (aDeg, eDeg) in the side view: for a screen
// direction with components east s, north n and toward the viewer u, the pattern direction has
// east -u, north s and up n (zenith at the top, azimuth 0 on the right, seen from azimuth 270).
// azimuth2 ends in -1 .. 359, elevation2 in -90 .. 90.
void SideViewDirection(float aDeg, float eDeg, float& azimuth2, float& elevation2);
// Shade of a facet whose corner lies zPx toward the viewer: round(z / size x 240 + 128) clamped to
// 0..255 (128 the horizon plane; 237 the top of a unit sphere).
int ShadeLevel(float zPx, float viewSizePx);
// Facet colour: each byte of plotColour (red + 256 green + 65536 blue) / 256 x level, rounded
// halves to even.
uint32_t FacetColour(uint32_t plotColour, int level);

// A colour setting read back: the decimal text of a colour 0..0xFFFFFF (blanks around allowed),
// else defaultColour.
uint32_t ColourFromSetting(const std::string& text, uint32_t defaultColour);

}  // namespace vantrel
