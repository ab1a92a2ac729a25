#pragma once
// The drawing of a route run: the level graph (dB grid and labels, the 0 dB line, the ground
// altitude along the route, the level curve coloured in three classes over the point index) and
// the route on the map picture (black outline, the coloured track, point marks, the central
// station's horizontal antenna pattern over a darkened disc). It draws into picture boxes, which
// are widgets of the toolkit layer; point indices are 32-bit, so any route the run makes is drawn.
#include <cstdint>
#include <string>

#include "routes/routeengine.h"

namespace vantrel {

class PictureBox;
class frmPic;

// Program colours (red + 256 green + 65536 blue) of the level classes and of the graph.
namespace routecolour {
constexpr uint32_t Green = 0x00FF00, Yellow = 0x00FFFF, Red = 0x0000FF;
constexpr uint32_t Grid = 0x505050;          // RGB(80, 80, 80)
constexpr uint32_t PieceStart = 0xFF0000;    // RGB(0, 0, 255): a new piece of the route
constexpr uint32_t AltitudeLos = 0xFAA03C;   // RGB(60, 160, 250): ground with line of sight
constexpr uint32_t AltitudeNlos = 0x6482A0;  // RGB(160, 130, 100): ground without
constexpr uint32_t Mark = 0x000001;          // RGB(1, 0, 0): the point circles
constexpr uint32_t GraphBack = 0xC0C0C0;     // RGB(192, 192, 192)
}  // namespace routecolour

// The colour of a relative level (dB) for the thresholds yellow < green (dB).
uint32_t RouteLevelColour(double margin, double yellow, double green);

struct RouteDrawOptions {
    bool outline = true, points = false, altitude = false;  // ShowOutline, ShowPoints, ShowAltitude
    bool pattern = false;                                   // CovShowPattern
    std::string patternFile;                                // AntennaFile
    float patternAzimuth = 0;                               // Plot.AntAzt, degrees
    int16_t centralUnit = 0;                                // LinkUnitA
    double yellow = -3, green = 3;                          // colour thresholds, dB
};

// The route's user scale of the graph: x the point index (label strip left of 0), y dB.
// Left -w, top 72, right n + 1, bottom -32 (w: the width of " -80dB" in those x units, rounded).
void SetRouteGraphScale(PictureBox& graph, int32_t n);

// Draws the route of arrays (points 1..n, n the upper bound of RouteMargin) into the graph and,
// when map is a picture window, onto its picture box (after its PicCls). Without map no point
// lies on the picture: the grid, the 0 dB line and the altitude are drawn alone. The graph keeps
// the route's user scale afterwards.
void DrawRouteResult(PictureBox& graph, frmPic* map, const RouteArrays& arrays, const RouteDrawOptions& options);

}  // namespace vantrel
