// A colour scale file, loaded as the drawing properties load it: the first input byte chooses the
// altitude scale (even) or the coverage scale (odd), the rest is the file. Whatever it holds, the
// altitude scale is made usable afterwards for a map as after opening one, and every colour gives
// components of one byte to the drawing.
#include "fuzz.h"

#include "core/startsettings.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(color_file) {
    if (size < 1) return;
    const int16_t mode = data[0] & 1;
    const std::string path = fuzz::WriteInput(data + 1, size - 1, "escala.txt");
    const std::string terrain = TerrainColorFile, coverage = CoverageColorFile;
    MapColors.fill(0);
    LoadColorFile(path, mode);
    MapHeader.MapColorMinElev = 10;
    MapHeader.MapColorMaxElev = 900;
    PrepareMapColors();
    const MapColorComponents c = SplitMapColors();
    for (size_t i = 0; i < 12; ++i)
        fuzz::Check(c.red[i] >= 0 && c.red[i] <= 255 && c.green[i] >= 0 && c.green[i] <= 255 && c.blue[i] >= 0 &&
                        c.blue[i] <= 255,
                    "a colour component beyond one byte");
    TerrainColorFile = terrain;
    CoverageColorFile = coverage;
}
