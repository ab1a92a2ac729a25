#pragma once
// The visual coverage: every place of CurrentPicture that an observer can see, by a line-of-sight
// test along radials over the elevation grid, with the clutter of each cell's land-cover class on
// the ground and the earth's curvature (radius 6375 km, no refraction), limited to the azimuth
// sector, the distance band and the window of elevation angles of Plot and the visual globals.
// Visible cells are filled with Plot.VisualColor (solid or ANDed into the map), the border between
// visible and hidden cells outlined in Plot.ColorContour.
//
// The observer is the unit CurrentUnit, or the map cursor (CursorLon, CursorLat, CursorElevation)
// when CurrentUnit lies outside the unit table. The line-of-sight test of the radials and the
// planning of their painting (every cell's fill and outline as pixel spans) run on the machine's
// cores (core/parallel.h) a bounded window ahead of the painting; the user-interface thread puts
// the planned spans onto the picture in radial order: every thread count gives the picture (and
// the box's drawing state) of drawing cell by cell; progress, pause and Stop act at every tenth
// radial. No log line, no sound; a kept result empties the picture's signal layer.
#include <cstdint>
#include <vector>

namespace vantrel {

// Earth-curvature drop factor of the line-of-sight tests: a point d metres away lies d * d / this
// many metres below the observer's horizontal plane (a sphere of 6375 km radius, 2 x 6375 km).
constexpr double kVisualDropDivisorM = 12750000.0;

// The sampling of one run, fixed at its start.
struct VisualGeometry {
    float dMaxKm = 0;     // effective maximum range, 0.01 .. the farthest grid corner
    float dMinKm = 0;     // effective minimum range, 0.001 .. dMaxKm
    int32_t samples = 0;  // N: samples per radial, one pixel apart (at least 2)
    int32_t first = 0;    // F: first sample index that can be visible (at least 1)
    float stepM = 0;      // s: distance between samples, metres
};
// The sampling for a grid of upper bounds W x H (pixels), mapSizeKm north to south, the observer
// pixel (px, py) and the band dMinKm .. dMaxKm asked for.
VisualGeometry VisualRadialGeometry(int w, int h, float mapSizeKm, float px, float py, float dMinKm, float dMaxKm);

// What one radial found: count samples on the grid (the radial ends where it leaves the grid), and
// for j = 1..count whether sample j is visible (element 0 unused).
struct VisualRadial {
    int32_t count = 0;
    // Samples from the first one without data on (at or past the first shown): the sight line to
    // them crosses it, so they get no visibility and the radial ends before it, as at the map's edge.
    int32_t voids = 0;
    std::vector<uint8_t> visible;
};

// Everything a radial's line-of-sight test reads.
struct VisualSight {
    float px = 0, py = 0;       // observer pixel
    int W = 0, H = 0;           // grid upper bounds
    float eyeM = 0;             // eye altitude A, metres above sea level
    float targetM = 0;          // Plot.TargetH
    bool aboveGround = true;    // VisualAboveGround
    float tanMin = 0, tanMax = 0;
    VisualGeometry geo;
};
// The line-of-sight test of the radial toward azimuth azDeg (degrees clockwise from the top of
// the picture) into out.
void VisualTestRadial(const VisualSight& sight, float azDeg, VisualRadial& out);

// Measurements of the last run, for the benchmark: wall-clock seconds, the user-interface
// thread's seconds in the painting, and samples tested.
struct VisualRunStats {
    double totalSeconds = 0;
    double paintSeconds = 0;
    int64_t samples = 0;
    int64_t voids = 0;  // samples left without a visibility (VisualRadial::voids)
};
extern VisualRunStats LastVisualStats;

// Runs the visual coverage from the globals. False when the observer is not on CurrentPicture
// or the cursor observer stands on a map cell without data (said once; nothing drawn, no task
// begun), when the user stopped it or when the run failed; true when it ran to its end (the keep
// question asked).
bool VisualCoverage();

}  // namespace vantrel
