// ADRG distributions and CADRG frames. The first input byte: bit 0 the rest is a CADRG frame
// file, else an ADRG distribution: its transmittal header, general information file and image
// file, separated by lines "--8<--" (TRANSH01.THF, ABCD0101/ABCD0101.GEN, ABCD0101/ABCD0101.IMG).
// Invariants: an accepted distribution has its corner on the Earth and an index of its tile rows
// and columns whose numbers are tiles of the image: the support library's tile entry draws a
// listed tile only when the image file is long enough to hold it, and one past the file's end
// (tile 10,000 of a one-tile image) is no tile and draws nothing; a frame read has its extent on
// the Earth.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/supportlib.h"
#include "fuzz.h"
#include "geo/position.h"
#include "pictools/adrg.h"
#include "pictools/adrgcadrg.h"
#include "pictures/pixelbuffer.h"
#include "vnwdlx32/adrg.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(adrg_files) {
    if (size < 1) return;
    if (data[0] & 1) {
        const std::string path = fuzz::WriteInput(data + 1, size - 1, "frame.i21");
        PixelBuffer buffer;
        AllocPixels(buffer, 1536, 1536);
        std::string problem;
        BusyState = 1;
        const bool read = ReadCadrgFrame(path, -90, -180, 90, 180, buffer, &problem);
        BusyState = 0;
        fuzz::Trace(std::string(read ? "frame read" : "no frame") + (problem.empty() ? "" : ": " + problem));
        if (read) {
            fuzz::Check(PositionOnEarth(FrameExtent.south, FrameExtent.west) && PositionOnEarth(FrameExtent.north, FrameExtent.east),
                        "a frame read lies on the Earth");
            fuzz::Check(buffer.Width() == 1536 && buffer.Height() == 1536, "the frame buffer keeps its size");
        }
        return;
    }
    const std::string folder = fuzz::FreshFolder("adrg");
    fuzz::FreshFolder("adrg/ABCD0101");
    fuzz::WriteParts(data + 1, size - 1, {"adrg/TRANSH01.THF", "adrg/ABCD0101/ABCD0101.GEN", "adrg/ABCD0101/ABCD0101.IMG"});
    std::string problem;
    const std::string image = ReadAdrgHeader(folder, &problem);
    fuzz::Trace(image.empty() ? "refused: " + problem : "image " + image);
    if (image.empty()) return;
    fuzz::Check(PositionOnEarth(AdrgHeader.originLat, AdrgHeader.originLon), "the distribution's corner is on the Earth");
    fuzz::Check(AdrgHeader.tileRows >= 1 && AdrgHeader.tileRows <= 999 && AdrgHeader.tileColumns >= 1 &&
                    AdrgHeader.tileColumns <= 999,
                "the tile rows and columns lie within 1..999");
    fuzz::Check(TileIndex.Rows() == AdrgHeader.tileRows && TileIndex.Columns() == AdrgHeader.tileColumns,
                "the index has the distribution's rows and columns");
    fuzz::Check(std::isfinite(AdrgHeader.pixelsPerDegLon) && AdrgHeader.pixelsPerDegLon > 0 &&
                    std::isfinite(AdrgHeader.pixelsPerDegLat) && AdrgHeader.pixelsPerDegLat > 0,
                "the pixel scales are positive numbers");
    for (int r = 0; r < TileIndex.Rows(); ++r)
        for (int c = 0; c < TileIndex.Columns(); ++c) fuzz::Check(TileIndex.At(r, c) >= 0, "tile numbers are 0 or above");

    // The listed tiles through the support library's entry (the first 64 positions).
    if (!Support().IsLoaded()) Support().Load();
    const auto getadrg = reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
    fuzz::Check(getadrg != nullptr, "the support library has its tile entry");
    struct stat st {};
    const int64_t imageBytes = ::stat(image.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    constexpr uint32_t kUntouched = 0xA5A5A5A5u;
    std::vector<uint32_t> buffer(128 * 128);
    const int positions = std::min(64, TileIndex.Rows() * TileIndex.Columns());
    for (int k = 0; k < positions; ++k) {
        const int32_t n = TileIndex.At(k / TileIndex.Columns(), k % TileIndex.Columns());
        if (n <= 0) continue;  // no tile at that position
        std::fill(buffer.begin(), buffer.end(), kUntouched);
        const int32_t drawn = getadrg(image.c_str(), buffer.data(), 128, 128, n - 1, 0, 0, 1, 1);
        const bool fits = static_cast<int64_t>(n) * vnwdlx32::kAdrgTileBytes <= imageBytes;
        if (!fits) {
            fuzz::Check(drawn == vnwdlx32::kAdrgNoTile, "a tile past the image file's end is no tile");
            fuzz::Check(std::all_of(buffer.begin(), buffer.end(), [](uint32_t p) { return p == kUntouched; }),
                        "a tile that is none draws nothing");
        }
        fuzz::Check(drawn == vnwdlx32::kAdrgNoTile || drawn == 128 * 128, "a tile drawn fills its 128 x 128 pixels");
    }
}
