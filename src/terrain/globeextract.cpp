#include "terrain/globeextract.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/uiservices.h"
#include "terrain/dbelev.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

constexpr int kGlobeColumns = 10800;
constexpr int kLastPairColumn = kGlobeColumns - 2;
constexpr int64_t kRowBytes = 2LL * kGlobeColumns;  // 21600
constexpr int kNoDataAtOrBelow = -500;

// The first file of the folder whose name begins with the letter and has no extension ("" when
// none), names compared without regard to case.
std::string FindGlobeTile(const std::string& folder, char letter) {
    std::vector<std::string> names;
    if (ListFiles(folder, std::string(1, letter) + "*", names, false) == 0) return {};
    for (size_t k = 1; k < names.size(); ++k)
        if (names[k].find('.') == std::string::npos) return folder + names[k];
    return {};
}

// floor(v) as an int, held within [-1, last + 1]: positions far off the tile (huge steps, far
// placements) compare as just off its edge instead of overflowing the conversion.
int ClampedFloor(double v, int last) {
    return static_cast<int>(std::clamp(std::floor(v), -1.0, static_cast<double>(last) + 1));
}

}  // namespace

char GlobeTileLetter(int row, int column) {
    const int col = ((column % 4) + 4) % 4;
    return static_cast<char>(65 + 4 * row + col);
}

int GlobeRowsForSize(int64_t bytes) {
    if (bytes < 100'000'000) return 0;
    return bytes <= 110'000'000 ? 4800 : 6000;
}

void ReadGlobeTile(const std::string& path, float x0, float y0, float colsPerStep, float rowsPerStep) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return;
    const int rows = GlobeRowsForSize(f.size());
    if (rows == 0) return;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !(colsPerStep > 0) || !(rowsPerStep > 0) ||
        !std::isfinite(colsPerStep) || !std::isfinite(rowsPerStep) || std::fabs(x0) > 1e9f || std::fabs(y0) > 1e9f)
        return;
    const int lastPairRow = rows - 2;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();

    // Grid columns the tile reaches and their tile positions, the same for every grid row.
    struct ColPos {
        int gx;
        int index;
        double frac;
    };
    // x0 and y0 are fractional: a cell west of the tile's west edge (or north of its north edge)
    // is the neighbouring tile's. Within 1/1000 of a sample of the edge counts as on it.
    constexpr double kSnap = 1e-3;
    std::vector<ColPos> cols;
    for (int gx = std::max(0, static_cast<int>(std::floor(x0))); gx <= W; ++gx) {
        const double e = (gx - static_cast<double>(x0)) * colsPerStep - 0.5;
        if (e < -0.5 - kSnap) continue;
        int idx = ClampedFloor(e, kLastPairColumn);
        double fx;
        bool last = false;
        if (idx > kLastPairColumn) {
            last = e >= kLastPairColumn + 1.5;  // on or beyond the tile's east edge
            if (e >= kLastPairColumn + 1.5 + colsPerStep) break;  // a whole step or more beyond: not the tile's
            idx = kLastPairColumn;
            fx = 1;
        } else if (idx < 0) {
            idx = 0;
            fx = 0;
        } else {
            fx = e - idx;
        }
        cols.push_back({gx, idx, fx});
        if (last) break;
    }
    if (cols.empty()) return;  // the tile lies wholly east or west of the grid

    std::vector<char> raw(2 * kRowBytes);
    std::vector<int> north(kGlobeColumns), south(kGlobeColumns);
    int pairRow = -1;
    int gy = std::max(0, static_cast<int>(std::floor(y0)));  // grid rows counted from the map's north edge
    if (gy < y0 && (gy - static_cast<double>(y0)) * rowsPerStep < -kSnap) ++gy;
    for (;;) {
        if (gy > H) break;
        const double c = (gy - static_cast<double>(y0)) * rowsPerStep - 0.5;
        int d = ClampedFloor(c, lastPairRow);
        double fy;
        bool lastRow = false;
        if (d > lastPairRow) {
            lastRow = c >= lastPairRow + 1.5;  // on or beyond the tile's south edge
            if (c >= lastPairRow + 1.5 + rowsPerStep) break;  // a whole step or more beyond: not the tile's
            d = lastPairRow;
            fy = 1;
        } else if (d < 0) {
            d = 0;
            fy = 0;
        } else {
            fy = c - d;
        }
        if (d > pairRow) {
            if (!f.seek(d * kRowBytes) || f.read(raw.data(), 2 * kRowBytes) != 2 * kRowBytes) return;
            for (int k = 0; k < kGlobeColumns; ++k) {
                const auto lo = static_cast<uint8_t>(raw[2 * k]), hi = static_cast<uint8_t>(raw[2 * k + 1]);
                const auto lo2 = static_cast<uint8_t>(raw[kRowBytes + 2 * k]);
                const auto hi2 = static_cast<uint8_t>(raw[kRowBytes + 2 * k + 1]);
                north[k] = static_cast<int16_t>(static_cast<uint16_t>(hi << 8 | lo));
                south[k] = static_cast<int16_t>(static_cast<uint16_t>(hi2 << 8 | lo2));
            }
            pairRow = d;
        }
        const int cellRow = H - gy;
        for (const ColPos& p : cols) {
            const int nw = north[p.index], ne = north[p.index + 1];
            const int sw = south[p.index], se = south[p.index + 1];
            if (nw <= kNoDataAtOrBelow || ne <= kNoDataAtOrBelow || sw <= kNoDataAtOrBelow || se <= kNoDataAtOrBelow)
                continue;
            const double top = (1 - p.frac) * nw + p.frac * ne;
            const double bottom = (1 - p.frac) * sw + p.frac * se;
            ElevGrid.At(p.gx, cellRow) = static_cast<int16_t>(RoundHalfEven(top * (1 - fy) + bottom * fy));
        }
        ++gy;
        const int go = TaskProgressCallback(gy);
        if (gy > H || go == 0 || lastRow) break;
    }
}

bool ExtractGlobe(const std::string& folder) {
    const bool own = BeginTask(16);
    ComputeMapCorners(MapHeader);
    const double west = MapCorners.lon1, east = MapCorners.lon3;
    const double north = MapCorners.lat1, south = MapCorners.lat3;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    if (MapSpanUsable(west, east, south, north) && W > 0 && H > 0) {
        const double lonExtent = east - west, latExtent = north - south;
        const double colsPerDeg = W / lonExtent, rowsPerDeg = H / latExtent;
        const double colsPerStep = lonExtent / W * 120.0, rowsPerStep = latExtent / H * 120.0;
        // Rows north of 100N cannot exist; a map reaching beyond the pole starts with row 0.
        int i = std::max(0, static_cast<int>(std::floor((100.0 - north) / 50.0)));
        int rowNorth = std::min(90, 100 - 50 * i);
        const std::string base = LayerFolderPath(folder);
        bool stop = false;
        while (!stop && rowNorth > std::max(-90.0, south)) {
            int j = static_cast<int>(std::floor((west + 180.0) / 90.0));
            int tileWest = 90 * j - 180;
            while (tileWest < east) {
                // The tile's edges where they fall, between grid columns and rows.
                const double x0 = (tileWest - west) * colsPerDeg;
                const double y0 = (north - rowNorth) * rowsPerDeg;
                const char letter = GlobeTileLetter(i, j);
                for (;;) {
                    const std::string path = FindGlobeTile(base, letter);
                    if (!path.empty()) {
                        ReadGlobeTile(path, static_cast<float>(x0), static_cast<float>(y0),
                                      static_cast<float>(colsPerStep), static_cast<float>(rowsPerStep));
                        DoEvents();
                        break;
                    }
                    if (IgnoreMissingFiles) break;
                    const std::string text = L("Arquivo GLOBE não encontrado.") + "\n" + base + letter + "*";
                    const int answer = LangMsgBox(text, mb::AbortRetryIgnore | mb::Exclamation);
                    if (answer == mb::Abort) {
                        BusyState = 0;
                        break;
                    }
                    if (answer != mb::Retry) break;
                    DoEvents();
                }
                if (BusyState == 0) {
                    stop = true;
                    break;
                }
                ++j;
                tileWest += 90;
            }
            ++i;
            rowNorth = std::min(90, 100 - 50 * i);
        }
    }
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

}  // namespace vantrel
