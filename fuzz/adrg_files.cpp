// ADRG distributions and CADRG frames. The first input byte: bit 0 the rest is a CADRG frame
// file, else an ADRG distribution: its transmittal header, general information file and image
// file, separated by lines "--8<--" (TRANSH01.THF, ABCD0101/ABCD0101.GEN, ABCD0101/ABCD0101.IMG).
// Invariants: an accepted distribution has its corner on the Earth and an index of its tile rows
// and columns whose numbers are tiles of the image; a frame read has its extent on the Earth.
#include <cmath>

#include "fuzz.h"
#include "geo/position.h"
#include "pictools/adrg.h"
#include "pictools/adrgcadrg.h"
#include "pictures/pixelbuffer.h"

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
}
