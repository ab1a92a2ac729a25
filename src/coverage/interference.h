#pragma once
// The interference coverage: a grid of square cells of CombCellSize pixels over CurrentPicture (or
// its selection rectangle); for a mobile (LinkUnitB) at the centre of each cell, the levels of the
// wanted transmitter LinkUnitA and the interfering transmitter InterferingUnit (terrain profile,
// one end-to-end Longley-Rice run, the transmitter's antenna pattern) are compared by their
// signal-to-interference ratio and, with the delay test (IntfMaxDelay > 0: both transmitters carry
// the same signal), by the difference of their arrival times; the cell is painted Plot.ColorArea
// (S/I sufficient), IntfFailColor (insufficient) or IntfDelayOkColor (insufficient, but arriving
// within the accepted delay), or left untouched when the signals are too weak.
//
// Cells are computed on worker threads through the cell runner (coverage/covcells.h) with the
// mobile's position handed to the profile builder (the unit table is never written) and painted
// on the user-interface thread in row order, so every thread count paints the same picture.
// Progress and Stop act after every row, pause and slow-down after every cell.
#include <cstdint>

namespace vantrel {

// The colour of a cell: untouched, or painted with one of the three colours.
enum class InterferenceCell : uint8_t { Untouched = 0, Sufficient = 1, Insufficient = 2, DelayAccepted = 3 };

// The decision for one cell from the two levels (dB over the mobile's threshold), the two paths
// (m of light travel, activation delay included) and the run's limits: minimum level sMinDb,
// minimum S/I minSiDb, maximum delay distance dMaxM (0 or less: no delay test). S/I differences
// are taken in single precision.
InterferenceCell DecideInterferenceCell(float level1Db, float level2Db, double path1M, double path2M, float sMinDb,
                                        float minSiDb, double dMaxM);

// Runs the interference coverage from the globals (LinkUnitA, InterferingUnit, LinkUnitB, LinkNet,
// UnitCombAnt / AntAzt / AntElv / Flags, IntfMinSI, IntfMaxDelay, IntfTxDelay1/2, Plot.ColorArea,
// IntfFailColor, IntfDelayOkColor, CovLevelLow in Plot.ThresholdMode, CombCellSize,
// CovSelectionOnly, CovOptions, MapCenterLat and the ellipsoid). False at once, with nothing
// changed, when a unit or the network lies outside the tables, there is no map picture or a
// transmitter lies off the elevation map; false when the user stopped the run or it failed; true
// when it ran to its end.
bool InterferenceCoverage();

// Seconds of the last run and cells evaluated (for the benchmark).
struct InterferenceRunStats {
    double totalSeconds = 0;
    double paintSeconds = 0;  // of which the user-interface thread painted the rows
    int64_t cells = 0;
};
extern InterferenceRunStats LastInterferenceStats;

}  // namespace vantrel
