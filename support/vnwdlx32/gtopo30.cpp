// The GTOPO30 tile reader gettopo30 (USGS global 30-arc-second elevation model).
//
// A tile file (".DEM") holds rows x columns big-endian signed 16-bit altitudes in m, row after
// row from the north edge, each row from the west edge; sample centres lie half a sample (1/240
// degree) inside the tile edges; -9999 marks the ocean. Tiles of the three northern rows span
// 40 x 50 degrees (4800 x 6000 samples), those of the Antarctic row 60 x 30 (7200 x 3600). The
// tile's text header (".HDR": "KEY value" lines such as NROWS, NCOLS, NBITS, BYTEORDER, NODATA)
// lies beside it under the same name.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vnwdlx32/readers.h"
#include "vnwdlx32/vnwdlx32.h"

namespace {

using namespace vantrel::vnwdlx32;

struct TileShape {
    int columns = 0, rows = 0;
    int noData = -9999;
};

struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Checks the header beside the tile, when there is one, against the shape of the tile kind;
// false when it disagrees or is not a header. Takes its NODATA value.
bool CheckHeader(const std::string& demPath, TileShape& shape) {
    const size_t dot = demPath.find_last_of('.');
    const size_t slash = demPath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
    std::FILE* f = nullptr;
    for (const char* ext : {"HDR", "hdr", "Hdr"}) {
        f = std::fopen((demPath.substr(0, dot + 1) + ext).c_str(), "rb");
        if (f) break;
    }
    if (!f) return true;  // no header: the kind alone gives the shape
    FileCloser closer{f};
    char line[256];
    int lines = 0;
    while (std::fgets(line, sizeof line, f) && lines++ < 200) {
        char key[64] = {0}, value[128] = {0};
        if (std::sscanf(line, "%63s %127s", key, value) != 2) continue;
        const std::string k = Upper(key), v = Upper(value);
        char* end = nullptr;
        const long n = std::strtol(value, &end, 10);
        const bool numeric = end != value;
        if (k == "NROWS" && (!numeric || n != shape.rows)) return false;
        if (k == "NCOLS" && (!numeric || n != shape.columns)) return false;
        if (k == "NBITS" && (!numeric || n != 16)) return false;
        if (k == "NBANDS" && (!numeric || n != 1)) return false;
        if (k == "BYTEORDER" && v != "M" && v != "MSBFIRST") return false;
        if (k == "NODATA" && numeric && n >= -32768 && n <= 32767) shape.noData = static_cast<int>(n);
    }
    return true;
}

// floor(v) as an int, held within [-1, last + 1]: positions far off the tile (huge steps, far
// placements) compare as just off its edge instead of overflowing the conversion.
int ClampedFloor(double v, int last) {
    return static_cast<int>(std::clamp(std::floor(v), -1.0, static_cast<double>(last) + 1));
}

int32_t ReadTile(int16_t* grid, int32_t width, int32_t height, const char* path, double x0, double y0,
                 double colStep, double rowStep, uint8_t kind) {
    if (!grid || !path || width < 1 || height < 1 || kind > 1) return kReadBadArguments;
    if (!(colStep > 0) || !(rowStep > 0) || !std::isfinite(colStep) || !std::isfinite(rowStep)) return kReadBadArguments;
    // Anything beyond a billion cells lies off any grid.
    if (!(std::fabs(x0) < 1e9) || !(std::fabs(y0) < 1e9)) return kReadBadArguments;
    TileShape shape;
    shape.columns = kind == 0 ? 4800 : 7200;
    shape.rows = kind == 0 ? 6000 : 3600;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return kReadCannotOpen;
    FileCloser closer{f};
    if (!CheckHeader(path, shape)) return kReadBadHeader;
    const int64_t rowBytes = 2 * static_cast<int64_t>(shape.columns);
    if (fseeko(f, 0, SEEK_END) != 0 || ftello(f) < rowBytes * shape.rows) return kReadTruncated;

    const int lastPairRow = shape.rows - 2, lastPairCol = shape.columns - 2;
    const int64_t lastX = width - 1, lastY = height - 1;
    std::vector<uint8_t> raw(2 * rowBytes);
    std::vector<int> north(shape.columns), south(shape.columns);
    int pairRow = -1;  // upper tile row of the pair in the buffers; -1 before the first read
    int32_t written = 0;

    // Grid columns the tile reaches, with their tile positions: the same for every row.
    struct ColPos {
        int64_t gx;
        int index;
        double frac;
    };
    // A position e in samples (sample centres at whole numbers, the tile's edges at -0.5 and
    // count - 0.5) lies in the tile when it is within 1/1000 of a sample of those edges, so the
    // cell on the edge two tiles share is written by both.
    constexpr double kSnap = 1e-3;
    std::vector<ColPos> cols;
    for (int64_t gx = x0 > 0 ? static_cast<int64_t>(std::floor(x0)) : 0; gx <= lastX; ++gx) {
        const double e = (gx - x0) * colStep - 0.5;
        if (e < -0.5 - kSnap) continue;             // west of the tile
        if (e > lastPairCol + 1.5 + kSnap) break;   // east of the tile
        int idx = ClampedFloor(e, lastPairCol);
        double fx;
        if (idx > lastPairCol) {
            idx = lastPairCol;  // beyond the last sample centre: the final column alone
            fx = 1;
        } else if (idx < 0) {
            idx = 0;
            fx = 0;
        } else {
            fx = e - idx;
        }
        cols.push_back({gx, idx, fx});
    }
    if (cols.empty()) return 0;

    for (int64_t gy = y0 > 0 ? static_cast<int64_t>(std::floor(y0)) : 0; gy <= lastY; ++gy) {
        const double c = (gy - y0) * rowStep - 0.5;
        if (c < -0.5 - kSnap) continue;            // north of the tile
        if (c > lastPairRow + 1.5 + kSnap) break;  // south of the tile
        int d = ClampedFloor(c, lastPairRow);
        double fy;
        if (d > lastPairRow) {
            d = lastPairRow;  // beyond the last sample centre: the final row alone
            fy = 1;
        } else if (d < 0) {
            d = 0;
            fy = 0;
        } else {
            fy = c - d;
        }
        if (d != pairRow) {
            if (fseeko(f, d * rowBytes, SEEK_SET) != 0 || std::fread(raw.data(), 1, raw.size(), f) != raw.size())
                return kReadFailed;
            for (int k = 0; k < shape.columns; ++k) {
                north[k] = static_cast<int16_t>(static_cast<uint16_t>(raw[2 * k] << 8 | raw[2 * k + 1]));
                south[k] = static_cast<int16_t>(
                    static_cast<uint16_t>(raw[rowBytes + 2 * k] << 8 | raw[rowBytes + 2 * k + 1]));
            }
            pairRow = d;
        }
        const int64_t cellRow = lastY - gy;  // grid rows count from the south
        for (const ColPos& p : cols) {
            const int nw = north[p.index], ne = north[p.index + 1];
            const int sw = south[p.index], se = south[p.index + 1];
            if (nw == shape.noData || ne == shape.noData || sw == shape.noData || se == shape.noData) continue;
            const double top = (1 - p.frac) * nw + p.frac * ne;
            const double bottom = (1 - p.frac) * sw + p.frac * se;
            grid[cellRow * width + p.gx] = static_cast<int16_t>(std::nearbyint(top * (1 - fy) + bottom * fy));
            ++written;
        }
        const int64_t reached = gy + 1;
        if (!ReportProgress(static_cast<int32_t>(reached))) break;
    }
    return written;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t gettopo30(int16_t* grid, int32_t width, int32_t height,
                                                                    const char* path, double x0, double y0,
                                                                    double colStep, double rowStep, uint8_t kind) {
    try {
        return ReadTile(grid, width, height, path, x0, y0, colStep, rowStep, kind);
    } catch (...) {  // allocation failure: nothing escapes into the host
        return kReadBadArguments;
    }
}
