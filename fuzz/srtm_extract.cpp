// The SRTM extraction of a map whose one tile N45W074 lies zipped in the layer folder
// (N45W074.hgt.zip: the input), as the map extraction runs it: the archive is unpacked into a
// private work folder and its base tile and sub-tiles (N45W074P<r><c>.hgt, N45W074T<r><c>.hgt)
// are read onto the grid. The layer folder holds afterwards only what it held before.
#include "fuzz.h"

#include "core/busy.h"
#include "terrain/elevmap.h"
#include "terrain/srtmextract.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(srtm_extract) {
    const std::string folder = fuzz::FreshFolder("srtm");
    fuzz::WriteInput(data, size, "srtm/N45W074.hgt.zip");
    // 45.2 .. 45.8 N, 73.8 .. 73.2 W: the one tile N45W074.
    ElevGrid.Resize(12, 12);
    constexpr int16_t kUntouched = 0x5A5A;
    ElevGrid.Fill(kUntouched);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -73.5f;
    MapHeader.MapCenterLat = 45.5f;
    MapHeader.MapSizeKm = 0.6f * 3.14159265f / 180 * 6367;
    IgnoreMissingFiles = true;
    ExtractSrtm(folder + "/", false);
    if (BusyState > 0) EndTask();
    BusyState = 0;
    int written = 0;
    for (size_t k = 0; k < ElevGrid.Size(); ++k) written += ElevGrid.Data()[k] != kUntouched;
    fuzz::Trace(std::to_string(written) + " cells written");
    const std::vector<std::string> after = fuzz::TreeListing(folder);
    fuzz::Check(after == std::vector<std::string>{"N45W074.hgt.zip"}, "the extraction left files in the layer folder");
}
