#pragma once
// The cartesian ("combined") coverage: a grid of square cells of CombCellSize pixels over
// CurrentPicture (or its selection rectangle); for every fixed unit of CombNet (UnitCombFlags bit
// 1, not the mobile CombMobile, placed on the map) the link to the mobile placed at every cell is
// computed (terrain profile, one end-to-end Longley-Rice run, the fixed unit's antenna pattern),
// each unit's pass painted and, with frames, saved as a picture of its own; then the combined grid
// (best value, or amplitude sum with 0x800) is painted, the covered area reported and logged, the
// grid becomes the picture's signal layer (0x1000) and the levels may go to a coverage data file.
//
// Cells are computed on worker threads through the cell runner (coverage/covcells.h) with the
// mobile's position handed to the profile builder, so the unit table is never written; merging,
// painting and reports stay on the user-interface thread in row order, so every thread count
// gives the same pictures, grids and files. Progress and Stop act after every row, pause and
// slow-down after every cell.
//
// Cell values (Grids below) are tenths of a dB by which the margin lies below the lower bound;
// 19999 marks a cell without a terrain profile, 20000 a cell without value.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/siglayer.h"

namespace vantrel {

class frmPic;

// The working grids of the last run (released at the start of the next): combined value, best
// unit (0 when none leads every other by IntfMinSI), best value so far, and the value of the unit
// computed last. Columns 0..W, rows 0..H.
struct CartesianGrids {
    SigGridArray ResultGrid, BestUnitGrid, BestValueGrid, UnitGrid;
};
extern CartesianGrids LastCartesianGrids;

// Measurements of the last run, for the benchmark: seconds of the whole run, cells computed
// (cells x fixed units that got a value or a no-profile mark) and the frames folder used ("" none).
struct CartesianRunStats {
    double totalSeconds = 0;
    double paintSeconds = 0;  // of which the user-interface thread merged and painted the rows
                              // and made the final painting
    double dataSeconds = 0;   // and wrote the data file's lines
    int64_t cellsComputed = 0;
    int fixedUnits = 0;
    std::string framesFolder;
};
extern CartesianRunStats LastCartesianStats;

// Runs the cartesian coverage from the globals (CombNet, CombMobile, UnitCombFlags / Ant / AntAzt
// / AntElv, CombCellSize, CombUnitCode, CombBounds, CombLinkDir, CombColor, CovColorStyle,
// CovSelectionOnly, CovOptions, IntfMinSI, NetStyle, Plot.DMax, CovLegendPos). False at once, with
// nothing changed, when the mobile or the network lies outside the tables, the mobile is not a
// member of the network or there is no picture; false when the user stopped the run or it failed;
// true when it ran to its end (also after the frames overwrite question was answered No).
bool CombinedCoverage();

// Highest cell index for a picture side of sidePx pixels and a cell of cellPx pixels:
// round(side / cell) - 1, halves to even (1000 px at 5 gives 199, 1003 gives 200); -1 when the
// cell is not above 0 or the side is below half a cell.
int CartesianLastCell(int sidePx, int cellPx);

// The fixed units of the run: units over UnitCombFlags with bit 1, not CombMobile, members of
// CombNet, whose position lies on the elevation map; in unit order.
std::vector<int16_t> CartesianFixedUnits();

// A unit name made safe for a file name: blanks trimmed at both ends; every character below "0"
// (code 48), "\" and ":" becomes "_", and a run of "_" becomes one (language text in, language
// text out).
std::string FrameSafeName(const std::string& unitName);

// The frames folder of a run: "frames" + three digits + "/" in the base folder (the folder of
// CovFileName, else ProgramWriteFolder()), the first number 1..999 not taken yet, made here;
// frames999 when all are taken. "" when the folder could not be made.
std::string ChooseFramesFolder();

}  // namespace vantrel
