// The user coordinate grid file GEOSYS.DAT of the program folder, selected as the coordinate
// dialog and the start-up select it, then used for position texts and typed references. Whatever
// the file holds, the grid's derived constants are finite numbers, and a refused file leaves the
// Maidenhead locator in use.
#include "fuzz.h"

#include <cmath>

#include "core/paths.h"
#include "geo/grids.h"
#include "geo/postext.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(geosys_grid) {
    const std::string program = fuzz::FreshFolder("geosys");
    fuzz::WriteInput(data, size, "geosys/GEOSYS.DAT");
    SetProgramFolder(program + "/");
    std::string name = "GEOSYS.DAT";
    SelectGridSystem(name);
    const GridSeriesConstants& g = GridSeries;
    for (double v : {EllipsoidA, EllipsoidB, g.e2, g.ep2, g.n, g.A, g.B, g.C, g.D, g.E})
        fuzz::Check(std::isfinite(v), "a grid constant is not a finite number");
    for (const auto& [lon, lat] : {std::pair{-43.2f, -22.9f}, std::pair{179.9f, 83.9f}, std::pair{-180.0f, -79.9f},
                                   std::pair{0.0f, 0.0f}}) {
        const std::string text = PositionText(lon, lat);
        float backLon = 0, backLat = 0;
        ParseGridText(text, backLon, backLat);
        ParseGridText(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 40)), backLon, backLat);
    }
    SelectGridSystem(std::string("QRA"));
    SetProgramFolder("");
}
