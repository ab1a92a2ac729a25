// One BIL raster read onto the elevation grid as the BIL extraction does, by the path of its
// ".bil" file with the ".hdr" header and ".blw" world file beside it. The input holds the three
// files one after the other, separated by a line "--8<--": header, world file, raster. A header
// that abandons the raster leaves every cell as it was.
#include "fuzz.h"

#include "terrain/bilextract.h"
#include "terrain/elevmap.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(bil_file) {
    fuzz::FreshFolder("bil");
    fuzz::WriteParts(data, size, {"bil/relevo.hdr", "bil/relevo.blw", "bil/relevo.bil"});
    // 22.2 .. 22.8 S, 43.3 .. 42.7 W.
    constexpr int16_t kUntouched = 0x5A5A;
    ElevGrid.Resize(16, 12);
    ElevGrid.Fill(kUntouched);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -43.0f;
    MapHeader.MapCenterLat = -22.5f;
    MapHeader.MapSizeKm = 0.6f * 3.14159265f / 180 * 6367;
    ComputeMapCorners(MapHeader);
    ReadBilFile(fuzz::PrivateFolder() + "/bil/relevo.bil");
    int written = 0;
    for (size_t k = 0; k < ElevGrid.Size(); ++k) written += ElevGrid.Data()[k] != kUntouched;
    fuzz::Trace(std::to_string(written) + " cells written");
    BilHeader header;
    if (!ParseBilHeader(fuzz::ReadWhole(fuzz::PrivateFolder() + "/bil/relevo.hdr"), header))
        for (size_t k = 0; k < ElevGrid.Size(); ++k)
            fuzz::Check(ElevGrid.Data()[k] == kUntouched, "an abandoned raster wrote a cell");
}
