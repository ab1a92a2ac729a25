#pragma once
// The polar coverage: radials from the centre unit LinkUnitA over the azimuth sector of Plot, one
// Longley-Rice run per radial giving the loss to every point (per-point mode), each point's level
// over the receiver threshold painted as a small annular cell into CurrentPicture's box, the
// covered area, outlines where the level crosses the lower plot level, the legend, the centre's
// antenna pattern, the keep question, the coverage log and the coverage data file.
//
// The radials are computed on worker threads (CoverageThreads) a bounded window ahead of the
// painting, each with the pixel runs of its cells' fills and outlines worked out beside it and,
// once the radial before it is computed, the order of its painting (the lines across to that
// radial included). The user-interface thread takes part in that work while it waits, and paints
// the planned runs in radial order, ten radials at a time in horizontal bands on all cores, so
// every thread count gives the same picture, box state, area, log and file; progress, pause,
// slow-down and Stop act as in a one-thread run (Stop at every tenth radial and after the last).
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Threads that compute radials: 0 all cores, 1 the user-interface thread alone, n that many.
extern int CoverageThreads;

// Measurements of the last run, for the benchmark: wall-clock seconds of the whole run and of the
// painting on the user-interface thread (taking the planned radials in order and painting them),
// the processor seconds that thread spent on the painting (the wall-clock time less the time the
// system gave its core to others), and the points computed.
struct PolarRunStats {
    double totalSeconds = 0;
    double paintSeconds = 0;
    double paintCpuSeconds = 0;
    int64_t cells = 0;
    std::vector<float> levels;  // every point's margin, radial after radial (with PolarKeepLevels)
};
extern PolarRunStats LastPolarStats;
// For the benchmark's reference: each point's loss from its own end-to-end model run over the
// profile up to it (one run per point instead of one per radial). Off in the program.
extern bool PolarPrefixReference;
// Keep every computed level in LastPolarStats.levels.
extern bool PolarKeepLevels;

// Runs the polar coverage from the globals (LinkUnitA centre, LinkUnitB mobile, LinkNet, Plot,
// CovLevelLow/High, CovLinkDir, CovOptions, AntennaFile, PlotAntElv, ...). False when a
// precondition fails (no network, equal or missing units, centre off the picture; nothing is
// drawn, no task is entered), when the user stopped it, or when the run failed; true when it ran
// to its end.
bool PolarCoverage();

// The number of radials minus one for a sector and step (degrees): (max - min) / step rounded
// halves to even, with 360 added to max when the sector passes north. -1 when the step is not a
// positive finite number or the count does not fit 32 bits.
int32_t PolarRadialCount(float aztMin, float aztMax, float aztInc);

// The radial geometry of a map of upper grid bounds W x H (pixels), mapSizeKm north to south, the
// centre pixel (cx, cy) and the longest range dMaxKm: range R (km, cut at the farthest grid
// corner), points per radial P (2..ProfileIntervalCap()) and step s (pixels).
struct PolarGeometry {
    float rangeKm = 0;
    int32_t points = 0;
    float stepPx = 0;
};
PolarGeometry PolarRadialGeometry(int w, int h, float mapSizeKm, float cx, float cy, float dMaxKm);

// The text of a number with a display pattern, halves rounded away from zero at the last digit
// shown ("0.0" of 2.25 is "2.3"); "." as separator.
std::string PatternNumber(double x, const std::string& pattern);

}  // namespace vantrel
