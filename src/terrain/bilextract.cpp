/*
 * Fills ElevGrid with terrain heights taken from BIL rasters. ExtractBil computes the map corners,
 * then picks candidate files by the kind of folder, either working out tile names from the map's
 * span or searching the folder, and hands each to ReadBilFile. There the header is parsed, the
 * georeference settled, the raster tested against the map, and the needed rows read and
 * interpolated into the grid. MapCorners must be set before ReadBilFile runs. A cell covered by
 * two rasters keeps the value written last, and BusyState at 0 ends the work early, with the cells
 * already written left in place.
 */
#include "terrain/bilextract.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/dbelev.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "terrain/framefiles.h"

namespace vantrel {

namespace {

// Samples of -1000 and below carry no data.
constexpr float kNoDataAtOrBelow = -1000.0f;

// Strips blanks but not tabs, and raises a to z alone, so bytes of accented letters pass
// unchanged. A string of blanks gives an empty one.
std::string TrimUpper(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    std::string t = s.substr(b, s.find_last_not_of(' ') - b + 1);
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
}

// Lines of a header or world file: a line feed ends a line; bytes up to `dropUpTo` are dropped.
// With keepLast, text after the last line feed makes a final line.
std::vector<std::string> SplitLines(const std::string& bytes, unsigned char dropUpTo, bool keepLast) {
    std::vector<std::string> lines;
    std::string line;
    for (const char ch : bytes) {
        // Where char is signed, bytes above 127 would compare as negative and be dropped as
        // control characters, hence the cast.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            // Empty lines are kept, because the world file's values are found by line number.
            lines.push_back(line);
            line.clear();
        } else if (c > dropUpTo) {
            line += ch;
        }
    }
    if (keepLast && !line.empty()) lines.push_back(line);
    return lines;
}

// Shows the message and nothing more; the caller has to return by itself.
void RefuseRaster(const std::string& reason, const std::string& path) {
    LangMsgBox(L("Arquivo BIL recusado: ") + reason + "\n" + PathShown(path), mb::OKOnly | mb::Exclamation);
}

// One raster row range held in memory: samples of rows first..last as floats.
struct RowBlock {
    int64_t first = 0;
    int64_t columns = 0;
    std::vector<float> samples;
    // Takes raster coordinates, not block ones, and checks no bounds: row must lie in the range
    // read. With first 100 and 5 columns, column 3 of row 102 is sample (102 - 100) * 5 + 3 = 13.
    float At(int64_t column, int64_t row) const {
        return samples[static_cast<size_t>((row - first) * columns + column)];
    }
};

// Reads raster rows first..last (whole rows) of a raster of `columns` samples of `bits` bits.
bool ReadRows(QFile& f, int bits, int64_t columns, int64_t first, int64_t last, RowBlock& block) {
    const int bytesPerSample = bits / 8;
    // Rows are taken as packed from byte 0, without padding: with 1201 columns of 16 bits a row is
    // 2402 bytes, so row 10 starts at byte 24020.
    const int64_t rowBytes = columns * bytesPerSample;
    const int64_t count = last - first + 1;
    std::vector<uint8_t> raw(static_cast<size_t>(rowBytes * count));
    if (!f.seek(first * rowBytes)) return false;
    // A short read fails as a whole, so no cell is computed from a partly filled buffer.
    if (f.read(reinterpret_cast<char*>(raw.data()), static_cast<qint64>(raw.size())) != static_cast<qint64>(raw.size()))
        return false;
    block.first = first;
    block.columns = columns;
    block.samples.resize(static_cast<size_t>(columns * count));
    const uint8_t* p = raw.data();
    for (size_t k = 0; k < block.samples.size(); ++k, p += bytesPerSample) {
        // Samples are stored low byte first: 8 bits unsigned, 16 bits signed, 32 bits float. The
        // bytes 18 FC (hex) make 0xFC18, which reads as -1000. The default case relies on the
        // caller admitting no widths but 8, 16 and 32.
        switch (bits) {
        case 8: block.samples[k] = p[0]; break;
        case 16: block.samples[k] = static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8)); break;
        default: {
            const uint32_t u = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
            float v;
            // Copies the bit pattern into the float; a numeric conversion of u would give another
            // value.
            std::memcpy(&v, &u, 4);
            block.samples[k] = v;
        }
        }
    }
    return true;
}

}  // namespace

// Applies the keys in file order, so a repeated key's last value holds, and unknown keys are
// passed over. False means a format ReadRows cannot decode, or a VSCALE that is unusable; h may
// then be partly filled.
bool ParseBilHeader(const std::string& bytes, BilHeader& h) {
    for (const std::string& line : SplitLines(bytes, 31, false)) {
        // The key ends at the first blank at or after the second character.
        const size_t blank = line.size() > 1 ? line.find(' ', 1) : std::string::npos;
        if (blank == std::string::npos) continue;
        const std::string key = TrimUpper(line.substr(0, blank));
        const std::string value = TrimUpper(line.substr(blank + 1));
        const double v = Val(value);
        if (key == "NROWS") {
            // Kept as the index of the last row, not the count: NROWS 1201 gives 1200. Columns are
            // held the same way.
            h.lastRow = RoundHalfEven(v - 1);
            h.rowsGiven = true;
        } else if (key == "NCOLS") {
            h.lastColumn = RoundHalfEven(v - 1);
            h.columnsGiven = true;
        } else if (key == "CELLSIZE") {
            h.cellSize = v;
        } else if (key == "ULXMAP") {
            h.upperLeftX = v;
        } else if (key == "ULYMAP") {
            h.upperLeftY = v;
        } else if (key == "XDIM") {
            h.xStep = v;
        } else if (key == "YDIM") {
            // YDIM is given as a positive size, while latitude falls as the row number grows,
            // hence the minus sign.
            h.yStep = -v;
        } else if (key == "XLLCENTER") {
            h.lowerLeftX = v;
        } else if (key == "YLLCENTER") {
            h.lowerLeftY = v;
        } else if (key == "BYTEORDER") {
            if (value != "I" && value != "LSBFIRST") return false;
        } else if (key == "LAYOUT") {
            if (value != "BIL") return false;
        } else if (key == "NBITS") {
            const double b = RoundHalfEven(v);
            // The range test comes before the cast because converting a double that int cannot
            // hold is undefined. The 0 put in its place fails ReadBilFile's width check, unless
            // the width is worked out there from the file size.
            h.bits = std::fabs(b) < 1e6 ? static_cast<int>(b) : 0;
        } else if (key == "NBANDS") {
            if (value != "1") return false;
        } else if (key == "VSCALE") {
            if (v == 0 || !std::isfinite(v)) return false;
            // VSCALE divides the samples: with 10 the factor is 0.1, and a sample of 1234 ends as
            // 123 in the grid.
            h.scale = 1.0 / v;
        } else if (key == "NODATA" || key == "NODATA_VALUE") {
            h.noData = v;
            h.noDataGiven = std::isfinite(v);
        }
    }
    return true;
}

// i and k count twentieths of a degree. For i = -471 and k = -933 the corner is -23.55, -46.65 and
// the path ends in S23/W046/TWE19S23X55W046X65.bil. The digits are cut from both ends of the
// formatted number, so its decimal separator never enters the name.
std::string TwTilePath(const std::string& folder, int i, int k) {
    const double lat = i / 20.0, lon = k / 20.0;
    const std::string p = FormatNumber(std::fabs(lat), "00.00");
    const std::string q = FormatNumber(std::fabs(lon), "000.00");
    const std::string la = lat < 0 ? "S" : "N", lo = lon < 0 ? "W" : "E";
    const std::string p2 = p.substr(0, 2), q3 = q.substr(0, 3);
    return LayerFolderPath(folder) + la + p2 + "/" + lo + q3 + "/TWE19" + la + p2 + "X" + p.substr(p.size() - 2) + lo +
           q3 + "X" + q.substr(q.size() - 2) + ".bil";
}

// A missing raster or header returns without a message, since ExtractBil also passes tile paths
// that are merely computed and may not exist.
void ReadBilFile(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return;
    const std::string raster = FindTileFile(path);
    const std::string hdr = FindTileFile(path.substr(0, dot + 1) + "hdr");
    if (raster.empty() || hdr.empty()) return;
    const std::string blw = FindTileFile(path.substr(0, dot + 1) + "blw");

    BilHeader h;
    if (!ParseBilHeader(ReadWholeFile(hdr), h)) return;
    if ((h.rowsGiven && h.lastRow < 0) || (h.columnsGiven && h.lastColumn < 0)) {
        RefuseRaster(L("o cabeçalho dá menos de uma linha ou coluna."), hdr);
        return;
    }
    QFile f(QString::fromStdString(raster));
    if (!f.open(QIODevice::ReadOnly)) return;
    const int64_t fileBytes = f.size();
    // Worked out in double, so huge counts in a header cannot overflow an integer before they are
    // checked against the file size.
    const double samples = (h.lastColumn + 1) * (h.lastRow + 1);

    // The georeference comes from the first source that applies: CELLSIZE with a lower-left
    // centre, then the world file, else the header's own upper-left corner and steps.
    if (h.cellSize != 0 && !(h.lowerLeftX == 0 && h.lowerLeftY == 0) && h.lastColumn != 0 && h.lastRow != 0) {
        // Georeferenced from the lower-left sample; the sample size follows from the file size.
        h.xStep = h.cellSize;
        h.yStep = -h.cellSize;
        h.upperLeftX = h.lowerLeftX;
        h.upperLeftY = h.lowerLeftY + h.cellSize * h.lastRow;
        // Replaces any NBITS: 2,884,802 bytes for 1201 x 1201 samples give 2 bytes each, so 16
        // bits. The cap of 64 keeps the cast in range, and such a width is refused below.
        h.bits = samples > 0 ? 8 * static_cast<int>(std::min(64.0, std::floor(fileBytes / samples))) : 0;
    } else if (!blw.empty()) {
        // World file: x step, two rotation terms, y step, upper-left x, upper-left y.
        const std::vector<std::string> lines = SplitLines(ReadWholeFile(blw), 32, true);
        // Lines count from 1 and a missing one reads as 0, so a world file cut short gives a zero
        // step and the raster is left out below.
        auto line = [&lines](size_t n) { return n <= lines.size() ? Val(lines[n - 1]) : 0.0; };
        h.xStep = line(1);
        h.yStep = line(4);
        h.upperLeftX = line(5);
        h.upperLeftY = line(6);
    }

    const double mapWest = MapCorners.lon1, mapEast = MapCorners.lon3;
    const double mapNorth = MapCorners.lat1, mapSouth = MapCorners.lat3;
    // The steps may have either sign, so the edges are compared through min and max. This test
    // precedes the size check, so a raster off the map raises no message about its size.
    const double latA = h.upperLeftY, latB = h.upperLeftY + h.yStep * h.lastRow;
    const double lonA = h.upperLeftX, lonB = h.upperLeftX + h.xStep * h.lastColumn;
    if (std::max(latA, latB) < mapSouth || std::min(latA, latB) > mapNorth || std::min(lonA, lonB) > mapEast ||
        std::max(lonA, lonB) < mapWest) {
        DoEvents();
        return;
    }
    SetStatusText(PathShown(path));
    DoEvents();
    // Interpolation needs a neighbour on each axis, so at least two rows and two columns. Written
    // as !(x > 0), the test also catches NaN.
    if (h.xStep == 0 || h.yStep == 0 || !(h.lastRow > 0) || !(h.lastColumn > 0)) return;
    if (!std::isfinite(h.xStep) || !std::isfinite(h.yStep) || !std::isfinite(h.upperLeftX) || !std::isfinite(h.upperLeftY))
        return;
    if (h.bits != 8 && h.bits != 16 && h.bits != 32) return;
    // Once this passes, the row and column counts are bounded by the file's size, so the casts and
    // the read below stay in range. Surplus bytes at the end are accepted.
    if (samples * (h.bits / 8) > static_cast<double>(fileBytes)) {
        RefuseRaster(L("o cabeçalho anuncia mais dados do que o arquivo contém."), raster);
        return;
    }
    const int64_t lastRow = static_cast<int64_t>(h.lastRow), lastCol = static_cast<int64_t>(h.lastColumn);

    // The raster's footprint on the map: the grid rows and columns whose positions fall between
    // its first and last sample centres, worked out once per axis.
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    // Keeps the divisions below from dividing by zero; W and H are last indices, so they are also
    // the number of steps across the map.
    if (W <= 0 || H <= 0) return;
    const double dlat = (mapNorth - mapSouth) / H, dlon = (mapEast - mapWest) / W;
    struct Pos {
        // One grid row or column with the raster sample before it and the fraction of the way to
        // the next. With the top centre at -23 and a step of -0.05, latitude -23.12 lies at 2.4:
        // index 2, frac 0.4.
        int cell;
        int64_t index;
        float frac;
    };
    std::vector<Pos> rows, cols;
    double lat = mapSouth;
    for (int gy = 0; gy <= H; ++gy, lat += dlat) {
        const float r = static_cast<float>((lat - h.upperLeftY) / h.yStep);
        const double t = std::floor(r);
        // Strictly below lastRow, so that index + 1 is still a row of the raster.
        if (t >= 0 && t < static_cast<double>(lastRow)) rows.push_back({gy, static_cast<int64_t>(t), r - static_cast<float>(t)});
    }
    double lon = mapWest;
    for (int gx = 0; gx <= W; ++gx, lon += dlon) {
        const float c = static_cast<float>((lon - h.upperLeftX) / h.xStep);
        const double w = std::floor(c);
        if (w >= 0 && w < static_cast<double>(lastCol)) cols.push_back({gx, static_cast<int64_t>(w), c - static_cast<float>(w)});
    }
    if (rows.empty() || cols.empty()) return;
    // Reads just the span of rows the map needs. The end is one past the largest index, for the
    // lower neighbour.
    int64_t firstRow = rows.front().index, endRow = rows.front().index;
    for (const Pos& p : rows) {
        firstRow = std::min(firstRow, p.index);
        endRow = std::max(endRow, p.index + 1);
    }
    RowBlock block;
    if (!ReadRows(f, h.bits, lastCol + 1, firstRow, endRow, block)) return;

    // The header's NODATA value marks samples without data, as do those of -1000 and below.
    const bool noDataGiven = h.noDataGiven;
    // Compared as float because the samples are floats: a NODATA of 0.1 held in double would not
    // equal its own sample.
    const float noData = static_cast<float>(h.noData);
    auto valid = [noDataGiven, noData](float v) { return v > kNoDataAtOrBelow && !(noDataGiven && v == noData); };
    for (const Pos& row : rows) {
        const float fy = row.frac;
        for (const Pos& col : cols) {
            const float fx = col.frac;
            const float nw = block.At(col.index, row.index), ne = block.At(col.index + 1, row.index);
            const float sw = block.At(col.index, row.index + 1), se = block.At(col.index + 1, row.index + 1);
            // One corner without data leaves the cell as it was, so heights from an earlier source
            // stay.
            if (!(valid(nw) && valid(ne) && valid(sw) && valid(se))) continue;
            // Along the two rows first, then between them: with 100, 200 above, 300, 400 below, fx
            // 0.25 and fy 0.5, the rows give 125 and 325 and the result is 225.
            const float v = ((1 - fx) * nw + fx * ne) * (1 - fy) + ((1 - fx) * sw + fx * se) * fy;
            const double scaled = RoundHalfEven(static_cast<double>(v) * h.scale);
            // A value the grid cannot hold (a stray sample such as 3e38) skips this cell only.
            if (!(scaled >= -32768 && scaled <= 32767)) continue;
            ElevGrid.At(col.cell, row.cell) = static_cast<int16_t>(scaled);
        }
        // Lets a stop request come in between grid rows; the rows already done keep their new
        // heights.
        DoEvents();
        if (BusyState == 0) return;
        SetProgress(row.cell);
    }
}

// True for a letter alone, or followed by ":" or ":/", with blanks and tabs around it ignored.
// Anything longer counts as a folder.
bool IsBareDriveLetter(const std::string& folder) {
    const size_t b = folder.find_first_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string f = NormalizePath(folder.substr(b, folder.find_last_not_of(" \t") - b + 1));
    const bool letter = (f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z');
    return letter && (f.size() == 1 || (f.size() == 2 && f[1] == ':') || (f.size() == 3 && f.substr(1) == ":/"));
}

// Judges by the last folder name alone, in any case, after trailing slashes and blanks:
// "D:/maps/tw/" passes, "D:/tw/maps" does not.
bool IsTwFolder(const std::string& folder) {
    std::string f = NormalizePath(folder);
    while (!f.empty() && (f.back() == '/' || f.back() == ' ')) f.pop_back();
    const size_t slash = f.find_last_of('/');
    const std::string last = TrimUpper(slash == std::string::npos ? f : f.substr(slash + 1));
    return last == "TW";
}

// Returns false when the run was stopped. A refused drive letter still returns true, as does a
// folder in which nothing was found.
bool ExtractBil(const std::string& folder) {
    const bool own = BeginTask(17);
    ComputeMapCorners(MapHeader);
    const double west = MapCorners.lon1, east = MapCorners.lon3;
    const double north = MapCorners.lat1, south = MapCorners.lat3;
    if (IsBareDriveLetter(folder)) {
        // A drive letter names no folder here; searching from the root would read any raster of
        // the machine. The layer is refused and the other layers go on.
        LangMsgBox(L("A camada BIL precisa de uma pasta, não de uma letra de unidade:") + " \"" + PathShown(TrimText(folder)) +
                       "\"\n" + L("Escolha a pasta dos arquivos BIL com \"Procurar...\"."),
                   mb::OKOnly | mb::Exclamation);
    } else if (IsTwFolder(folder)) {
        if (MapSpanUsable(west, east, south, north)) {
            // floor, not truncation, matters for negative degrees: a south edge of -23.52 gives
            // -470.4 and must start at tile -471, since -470 would begin at -23.50 and miss the
            // edge.
            const int iLo = static_cast<int>(std::floor(south * 20)), iHi = static_cast<int>(std::floor(north * 20));
            const int kLo = static_cast<int>(std::floor(west * 20)), kHi = static_cast<int>(std::floor(east * 20));
            bool stop = false;
            for (int i = iLo; i <= iHi && !stop; ++i) {
                for (int k = kLo; k <= kHi; ++k) {
                    ReadBilFile(TwTilePath(folder, i, k));
                    DoEvents();
                    if (BusyState == 0) {
                        // The break leaves just the inner loop; the flag ends the outer one.
                        stop = true;
                        break;
                    }
                }
            }
        }
    } else {
        // Entry 0 is a placeholder, which the loop below skips.
        std::vector<std::string> list(1);
        FrameSearchReport search;
        FindFrameFiles(LayerFolderPath(folder), list, &search);
        for (size_t n = 1; n < list.size(); ++n) {
            const std::string& p = list[n];
            // The length test keeps size() - 4 from wrapping round on shorter paths.
            if (p.size() >= 4 && p.compare(p.size() - 4, 4, ".bil") == 0) ReadBilFile(p);
            if (BusyState == 0) break;
        }
        if (search.boundReached && BusyState != 0)
            LangMsgBox(L("A busca de arquivos BIL parou num limite (profundidade de pastas ou número de entradas) após examinar") +
                           " " + std::to_string(search.examined) + " " + L("entradas em") + " " +
                           PathShown(LayerFolderPath(folder)),
                       mb::OKOnly | mb::Exclamation);
    }
    // Taken before EndTask, so nothing done there can change the result. EndTask is called just
    // when BeginTask returned true here, which leaves an enclosing task running.
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

}  // namespace vantrel
