// One SRTM tile file (.hgt, or a third- or ninth-of-a-degree sub-tile) read onto the elevation
// grid as the SRTM extraction calls it. The input's first 16 bytes are the placement and steps
// (four 32-bit floats: x0, y0, stepLon, stepLat), byte 16 the kind (bit 0 ninth, bit 1 third,
// bit 2 the 1" size class, bit 3 cut short: the file holds only the input), bytes 17 and 18 the
// grid's width and height; the rest are the first bytes of the tile, which is made as long as its
// class. A short file writes nothing and says so; a tile read writes only inside the grid.
#include "fuzz.h"

#include <QFile>

#include <cstring>

#include "core/busy.h"
#include "terrain/elevmap.h"
#include "terrain/srtmextract.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(srtm_tile) {
    float v[4] = {0, 0, 1, 1};
    std::memcpy(v, data, std::min(size, sizeof v));
    const uint8_t kind = size > 16 ? data[16] : 0;
    const int width = size > 17 ? 1 + data[17] % 24 : 8, height = size > 18 ? 1 + data[18] % 24 : 8;
    const size_t head = std::min<size_t>(size, 19);
    const std::string path = fuzz::WriteInput(data + head, size - head, "N45W074.hgt");
    const bool cut = (kind & 8) != 0;
    if (!cut) QFile::resize(QString::fromStdString(path), (kind & 4) ? kSrtm1TileBytes : kSrtm3TileBytes);
    constexpr int16_t kUntouched = 0x5A5A;
    ElevGrid.Resize(width, height);
    ElevGrid.Fill(kUntouched);
    BusyState = 14;
    const SrtmReadStatus status = ReadSrtmTile(path, v[0], v[1], v[2], v[3], (kind & 1) != 0, (kind & 2) != 0);
    BusyState = 0;
    int written = 0;
    for (size_t k = 0; k < ElevGrid.Size(); ++k) written += ElevGrid.Data()[k] != kUntouched;
    fuzz::Trace("status " + std::to_string(static_cast<int>(status)) + ", " + std::to_string(written) + " cells written");
    if (cut && size - head < static_cast<size_t>(kSrtm3TileBytes)) {
        fuzz::Check(status == SrtmReadStatus::Short, "a short tile is called short");
        for (size_t k = 0; k < ElevGrid.Size(); ++k)
            fuzz::Check(ElevGrid.Data()[k] == kUntouched, "a short tile wrote a cell");
    }
}
