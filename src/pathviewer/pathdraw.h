#pragma once
// The path picture of the viewer window: sky, earth band (bent by the earth's curvature when it is
// applied to the terrain), terrain and land-cover bars, an altitude grid that bends with the
// terrain, the beam between the antenna tips with the 0.6, 1 and 1.41 first-Fresnel-zone lines and
// the dashed free-space line, the antenna masts, the site and propagation labels and the distance
// scale; then the cursor readout on the point of smallest clearance. On the way it works out, for
// every inner point, the earth bulge d1 d2 / (12.75 k) (m, distances in km), the first Fresnel
// zone radius 547.07 sqrt(d1 d2 / (D f)) (m, f in MHz) and the clearance in units of that radius.
// Not an engine file alone: it draws into the controls of the viewer window (Form1.h).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pathviewer/pathprofile.h"

namespace vantrel::pathview {

class Form1;

// Values the drawing works out (slots as the profile's).
extern std::array<float, kPathPoints> EarthBulge;          // m, 0 at the ends
extern std::array<float, kPathPoints + 1> FresnelRadius;   // m, by point number from 1; 0 at the ends
extern std::array<float, kPathPoints> ProfileClearance;    // first-Fresnel radii, 0 at the ends
extern double MinClearance;                                // smallest clearance; 1e20 before any
extern double MinClearanceKm;                              // its distance, km
extern bool CurveOnTerrain;                                // curvature bends the terrain (else the beam)
extern std::array<bool, 4> FresnelOptions;                 // 0.6 F1, 1 F1, 1.41 F1, free-space line
extern float PlotXMin, PlotXMax;                           // km
extern float PlotYMin, PlotYMax;                           // m
extern int16_t CursorIndex;                                // point under the cursor, from 1; 0 at start
// The columns the altitude grid's labels take (pixels): the left labels end at leftEndPx, the
// right ones start at rightStartPx; with no grid drawn, 0 and the largest int. The cursor readout
// keeps out of them.
struct AltitudeLabelColumns {
    int leftEndPx = 0;
    int rightStartPx = 0x7FFFFFFF;
};
extern AltitudeLabelColumns AltitudeLabels;

// Window-wide values of the viewer.
extern std::array<uint32_t, 4> PathColors;  // earth, terrain, sky, scale (red + 256 green + 65536 blue)
extern float HorzScaleChoice;               // distance scale: 0 automatic, 1 one km, 2 five km, 3 ten km
extern std::string LineBreak;               // LF CR: separates the lines of the label texts

// The window the drawing, the cursor and the layout work on (the viewer's one window).
extern Form1* PathWindow;

// EarthBulge, FresnelRadius and ProfileClearance cleared, and the drawing's other values to their
// start (PlotXMax 0: no complete drawing yet; the cursor at 0).
void ClearPathDrawingValues();
// The start colours: earth RGB(100,50,20), terrain RGB(170,110,40), sky RGB(110,210,255), scale
// RGB(80,80,80); the automatic distance scale; the line break.
void ResetPathViewValues();

// Pixel column of a distance (km): PlotXMin on column 2, PlotXMax on width - 4.
float PathX(float distanceKm);
// Pixel row of an altitude (m): PlotYMax on row 2, PlotYMin on height - 16.
float PathY(float altitudeM);
// Colour of a land-cover class (red + 256 green + 65536 blue); grey for classes above 14.
uint32_t LandCoverColor(uint8_t landClass);

// Free-space loss (dB) over distanceKm at frequencyGHz, as the propagation model has it (and the
// radio link window shows it): 92.45 + 20 log10 f + 20 log10 D.
double FreeSpaceLossDb(double frequencyGHz, double distanceKm);

// Where the distance scale's ticks, labels and unit go (pixel columns of a picture widthPx wide;
// PathX must be set up for the drawing).
struct DistanceScalePlan {
    struct Label {
        double left;   // px
        double width;  // px
        std::string text;
    };
    std::vector<double> ticks;  // column of each tick, every step up to distKm
    std::vector<Label> labels;  // the labels shown, left to right
    std::string unit;           // " km"
    double unitLeft = 0;        // px: right after the last label shown, wholly inside the picture
    double unitWidth = 0;       // px
};
// The plan for a path of distKm at step km (textWidth measures a text in pixels at the picture's
// font): a label under each tick, those at the right end that would leave the unit no room inside
// the picture left out.
DistanceScalePlan PlanDistanceScale(float distKm, float step, double widthPx,
                                    const std::function<double(const std::string&)>& textWidth);
// Step of the distance scale (km) for the distance one label covers (km): the first of 0.1, 0.2,
// 0.5, 1 .. 200 whose 1.01-fold is above it, else 500; choice 1, 2, 3 forces 1, 5, 10 km.
float DistanceScaleStep(double spacingKm, float choice);
// Step of the altitude grid (m): the first of 5000, 2000, 1000, 500 .. 1 giving more than
// limit lines over rangeM; 1 when none does.
double AltitudeGridStep(double rangeM, double limit);

// x in a display pattern ("0.0 km", " 0000.0 m", "0.0F1") with the regional decimal separator;
// literal text before and after the digits is kept as it stands.
std::string FormatPathNumber(double x, const std::string& pattern);

// How long the stages of the last complete drawing took, ms.
struct PathDrawStageTimes {
    double fillMs = 0;    // sky, earth band and terrain
    double barsMs = 0;    // land-cover bars
    double gridMs = 0;    // altitude grid
    double beamMs = 0;    // beam, zone lines and masts
    double labelsMs = 0;  // site and propagation labels
    double scaleMs = 0;   // distance scale
};
extern PathDrawStageTimes LastDrawStageTimes;

// Draws the whole picture of the profile into the window's picture box at its present size, and
// puts the cursor on the point of smallest clearance. Fewer than 3 valid points leave the picture
// empty; an error on the way (a division by zero, a position out of range) stops the drawing
// where it is, silently.
void DrawPath();

// The cursor: mode 0 moves by value points, mode 1 goes to pixel column value of the picture,
// mode 2 to distance value (km), taking the last point at or before it. Shows the readout and the
// cursor line once a complete drawing has run.
void PathCursor(float value, int16_t mode);
// Scroll bars and the corner box for the window's client area against the picture's size.
void LayoutPathView(Form1& window);

}  // namespace vantrel::pathview
