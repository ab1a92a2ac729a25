/*
 * Keeps the altitude and coverage colour scales in global values, fills them from text files or a
 * built-in palette, and turns the current elevation grid into a coloured bitmap. PrepareMapColors
 * makes palette and levels usable; CallFastDraw then hands copies of them to the support library.
 * DrawMapBitmap chooses between a plain white bitmap and a round trip through a temporary file,
 * and paints the cells without data over either result. The library call also writes back into
 * MapHeader, so a composition changes shared state.
 */
#include "pictures/mapcolors.h"

#include <FreeImage.h>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "pictures/imagefile.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"
#include "toolkit/raster.h"

namespace vantrel {

std::array<int32_t, 12> MapColors{};
std::array<int16_t, 11> MapColorLevels{};
int16_t MapColorScale = 0;
int16_t MapColorBands = 0;
float ContourInterval = 0;
std::array<int32_t, 12> RainbowColors{};
std::array<float, 11> RainbowLevels{};
int16_t CovColorStyle = 0;
// A second name for the setting ColorFile2, not a copy: the assignment in LoadColorFile changes
// the setting itself.
std::string& CoverageColorFile = ColorFile2;

namespace {

vnwdlx32::FastDrawFn g_fastDrawOverride = nullptr;

// The lines of a text file: LF, CR LF or a lone CR end a line.
std::vector<std::string> TextLines(const std::string& bytes) {
    // Empty lines in the middle are kept, because LoadColorFile finds each value by its line
    // number. A line end at the very end of the text adds no further line.
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// The number a colour file line starts with, rounded halves to even to 16 bits (throws
// OverflowError beyond them).
int16_t LineNumber(const std::string& line) { return CInt(Val(line)); }

// A null from the library lookup is passed on, and CallFastDraw turns it into false. The cast is
// unchecked, so the entry must have exactly the signature of FastDrawFn.
vnwdlx32::FastDrawFn FastDrawEntry() {
    if (g_fastDrawOverride) return g_fastDrawOverride;
    return reinterpret_cast<vnwdlx32::FastDrawFn>(Support().Entry("fastdraw"));
}

void RemoveFile(const std::string& path) { std::remove(path.c_str()); }

}  // namespace

std::array<int32_t, 12> BuiltinMapColors() {
    std::array<int32_t, 12> c{};
    // Limits a component to 100..255. For i = 7 red is 1.5 x 128 = 192, green 3 x 220 = 660
    // becomes 255, and blue -192 becomes 100.
    auto comp = [](double v) {
        const double r = RoundHalfEven(v < 100 ? 100 : v);
        return static_cast<int>(r > 255 ? 255 : r);
    };
    c[0] = static_cast<int32_t>(VbRgb(90, 150, 205));
    c[11] = static_cast<int32_t>(VbRgb(255, 255, 255));
    for (int i = 1; i <= 10; ++i) {
        const int r = comp((i - 5.5) * 128), g = comp((4.5 - std::fabs(i - 5.5)) * 220), b = comp((5.5 - i) * 128);
        c[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(r, g, b));
    }
    return c;
}

void PrepareMapColors() {
    // Colour 10 equal to 0 is the sign that no palette was loaded yet. A failed load leaves
    // MapColorScale at -1 or at the value it read, so it has to be set back to 0 here, or the
    // levels below would not be spread.
    if (MapColors[10] == 0) {
        if (!LoadColorFile(TerrainColorFile, 0)) {
            MapColorScale = 0;
            MapColors = BuiltinMapColors();
        }
    }
    const double lo = MapHeader.MapColorMinElev, hi = MapHeader.MapColorMaxElev;
    if (MapColorScale == 0 && hi > lo) {
        for (int i = 0; i <= 10; ++i) {
            try {
                // For a range of 0 to 1005 m, level 1 is 100.5 and becomes 100, while level 3 is
                // 301.5 and becomes 302.
                MapColorLevels[static_cast<size_t>(i)] = CInt(lo + (hi - lo) * i / 10.0);
            } catch (const OverflowError&) {
                // a level beyond 16 bits keeps its former value
            }
        }
    }
}

bool LoadColorFile(const std::string& path, int16_t mode) {
    const bool altitude = mode == 0;
    if (altitude) MapColorScale = -1;
    std::string found = path.empty() ? std::string() : FindFileNoCase(path);
    if (found.empty()) return false;
    const std::vector<std::string> lines = TextLines(ReadWholeFile(found));
    if (lines.empty() || LowerAscii(TrimText(lines[0])) != "color file") return false;
    try {
        for (size_t n = 2; n <= 26; ++n) {  // n: line number, 1-based
            if (lines.size() < n) return false;
            const std::string& line = lines[n - 1];
            if (n <= 14) {
                if (!altitude) continue;
                const int16_t v = LineNumber(line);
                if (n == 2) MapColorScale = v;
                else if (n == 3) MapColorBands = v;
                else MapColorLevels[n - 4] = v;
            } else {
                const int32_t colour = HexToLong(TrimText(line));
                (altitude ? MapColors : RainbowColors)[n - 15] = colour;
            }
        }
    } catch (const OverflowError&) {
        return false;
    }
    // The path is stored only after a complete read, so a failed load leaves the setting at its
    // former file. It is stored as the caller gave it, not as the search found it.
    if (altitude) TerrainColorFile = path;
    else CoverageColorFile = path;
    return true;
}

MapColorComponents SplitMapColors() {
    MapColorComponents s;
    for (size_t i = 0; i < 12; ++i) {
        const int32_t c = MapColors[i];
        // Division truncated toward zero, then the low byte, as the library expects.
        s.red[i] = static_cast<int16_t>(c & 255);
        // For 0x00CD965A the components are red 0x5A = 90, green 0x96 = 150 and blue 0xCD = 205.
        s.green[i] = static_cast<int16_t>((c / 256) & 255);
        s.blue[i] = static_cast<int16_t>((c / 65536) & 255);
    }
    return s;
}

void SetFastDrawEntry(vnwdlx32::FastDrawFn entry) { g_fastDrawOverride = entry; }

std::string MapBitmapTempPath() {
    std::string name = TempFileName("bmp");
    if (TempFolder.empty()) {
        // A program that never set the run's temporary folder still keeps the file private.
        const std::string folder = TempPath();
        if (!folder.empty()) name = folder + GetPathFileName(name);
    }
    return name;
}

bool CallFastDraw(const std::string& bitmapPath) {
    const vnwdlx32::FastDrawFn entry = FastDrawEntry();
    if (entry == nullptr) return false;
    const int width = ElevGrid.Width(), height = ElevGrid.Height();
    if (width < 1 || height < 1 || width > INT16_MAX || height > INT16_MAX) return false;
    // The library gets pointers to these local copies. Whatever it may write into levels or
    // colours is dropped; only the header block is taken back.
    std::array<uint8_t, kMapHeaderBlockSize> block = ToLibraryBlock(MapHeader);
    MapColorComponents rgb = SplitMapColors();
    std::array<int16_t, 11> levels = MapColorLevels;
    const QByteArray fsPath(bitmapPath.c_str());  // the path's own bytes
    const int16_t blended = MapColorBands <= 0 ? int16_t(-1) : int16_t(0);
    entry(block.data(), ElevGrid.Data(), width, height, fsPath.constData(), 0, 0, static_cast<int16_t>(width),
          static_cast<int16_t>(height), levels.data(), rgb.red.data(), rgb.green.data(), rgb.blue.data(), blended,
          ContourInterval);
    // Reached only when the call returns normally, so an exception leaves MapHeader as it was.
    MapHeader = FromLibraryBlock(block.data());
    return true;
}

bool MapDrawnWhite() { return MapHeader.MapDrawMode == vnwdlx32::drawmode::White; }

int64_t PaintVoidCells(FIBITMAP* dib) {
    if (dib == nullptr || !ElevGrid.HasVoids()) return 0;
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    if (static_cast<int>(FreeImage_GetWidth(dib)) != W || static_cast<int>(FreeImage_GetHeight(dib)) != H ||
        FreeImage_GetBPP(dib) < 24)
        return 0;
    RGBQUAD colour{};
    colour.rgbRed = static_cast<BYTE>(kVoidCellColor & 0xFF);
    colour.rgbGreen = static_cast<BYTE>((kVoidCellColor >> 8) & 0xFF);
    colour.rgbBlue = static_cast<BYTE>((kVoidCellColor >> 16) & 0xFF);
    int64_t painted = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Filled by the call but not used here; only the kind of ground matters.
            float elev = 0;
            if (MapCellGround(x, y, elev) != Ground::NoData) continue;
            // FreeImage counts scan lines from the bottom, so grid row 0 is the lowest row of the
            // picture.
            FreeImage_SetPixelColor(dib, static_cast<unsigned>(x), static_cast<unsigned>(y), &colour);
            ++painted;
        }
    return painted;
}

FIBITMAP* DrawMapBitmap() {
    if (MapDrawnWhite()) {
        FIBITMAP* white = AllocBitmap(ElevGrid.Width(), ElevGrid.Height());
        PaintVoidCells(white);
        return white;
    }
    const std::string path = MapBitmapTempPath();
    const std::string& fsPath = path;
    // The file's existence is the only sign of success below, and the result of CallFastDraw is
    // not looked at. A leftover file of this name would otherwise be taken for the new map.
    RemoveFile(fsPath);
    FIBITMAP* dib = nullptr;
    try {
        CallFastDraw(path);
    } catch (const std::exception&) {
        // the call failed: no file, handled below
    }
    if (FileExists(path)) {
        dib = LoadImageFile(path);
        RemoveFile(fsPath);
    }
    // Accepts null, so a failed composition needs no separate branch.
    PaintVoidCells(dib);
    return dib;
}

FIBITMAP* ComposeMapBitmap() {
    FIBITMAP* dib = DrawMapBitmap();
    // The null is still returned after the task is stopped, so the caller has to test for it.
    if (dib == nullptr) StopTask();
    return dib;
}

PictureGeoref MapPictureGeoref() {
    PictureGeoref g;
    g.Pictype = pictype::Map;
    g.ScaleWidth = ElevGrid.Width();
    g.ScaleHeight = ElevGrid.Height();
    g.lon1 = MapCorners.lon1;
    g.lat1 = MapCorners.lat1;
    g.lon2 = MapCorners.lon2;
    g.lat2 = MapCorners.lat2;
    g.lon3 = MapCorners.lon3;
    g.lat3 = MapCorners.lat3;
    g.lon4 = MapCorners.lon4;
    g.lat4 = MapCorners.lat4;
    return g;
}

// CurrentMapScale and UseMapScale must cover the same fields. A field added to MapScaleValues but
// missing in either would not come back when a kept map is drawn again.
MapScaleValues CurrentMapScale() {
    MapScaleValues v;
    v.colors = MapColors;
    v.levels = MapColorLevels;
    v.scale = MapColorScale;
    v.bands = MapColorBands;
    v.contourInterval = ContourInterval;
    return v;
}

void UseMapScale(const MapScaleValues& v) {
    MapColors = v.colors;
    MapColorLevels = v.levels;
    MapColorScale = v.scale;
    MapColorBands = v.bands;
    ContourInterval = v.contourInterval;
}

}  // namespace vantrel
