/*
 * Tints a picture with land-cover class colours and can add a legend. DrawLandCoverPicture copies
 * the bitmap into a pixel buffer, then merges colours from the loaded land grid when it matches
 * the picture cell for cell, or else from tile files, one square degree at a time. The buffer
 * reaches the box only after all merging, followed by the legend and the keep question. The task
 * state in BusyState runs through it all: the loops poll it for cancelling, and KeepResult needs
 * it above zero.
 */
#include "pictools/landcoverpic.h"

#include <QFile>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {
// The colour grids' samples lie on whole fractions of a degree (a degree's first and last samples
// on its edges): positions are sample centres, each picture pixel takes the nearest sample.
constexpr WarpStyle kLandCoverPlace{WarpPlace::Centred, false};
}  // namespace

namespace {

// The class used where no sample can be read. Like class 0, it does not count as cover when the
// grid source is judged.
constexpr uint8_t kNoData = 15;

// Tells a path that names one raster, used as it is, from a path to be replaced by a tile's path.
// Case is ignored and no dot is required.
bool EndsWithImg(const std::string& path) {
    const std::string lower = LowerAscii(path);
    return lower.size() >= 3 && lower.compare(lower.size() - 3, 3, "img") == 0;
}

// The land-cover path back as it was, on every way out.
struct PathKeeper {
    // Copied when the keeper is made, so the keeper must be declared before the first change to
    // the path.
    std::string saved = LandCoverPath;
    ~PathKeeper() { LandCoverPath = saved; }
};

// The map's own picture at grid size with land cover on: the classes come from LandGrid.
bool UsesGridSource(const frmPic& pic, const PictureBox& box) {
    if (!LandcoverOn || pic.Pictype != pictype::Map) return false;
    // MapCorners is recomputed first, so the comparison uses the current header. Corners 1 and 3
    // must agree within 0.0001 degree; a NaN corner fails the test and leads to the file source.
    ComputeMapCorners(MapHeader);
    const MapCornersRecord& c = MapCorners;
    auto near = [](float a, float b) { return std::fabs(double(a) - b) < 0.0001; };
    if (!near(pic.lon1, c.lon1) || !near(pic.lon3, c.lon3) || !near(pic.lat1, c.lat1) || !near(pic.lat3, c.lat3))
        return false;
    if (LowerAscii(pic.Source.substr(0, 6)) == "stereo" || pic.Source == WorldMapTitle()) return false;
    // UBound is the last index, so a grid of 500 cells has 499 and accepts box widths 498 to 500.
    if (std::abs(ElevGrid.UBoundX() - box.width()) >= 2 || std::abs(ElevGrid.UBoundY() - box.height()) >= 2)
        return false;
    // The classes are read cell for cell: only a land grid of the altitude grid's size serves.
    return LandGrid.Width() == ElevGrid.Width() && LandGrid.Height() == ElevGrid.Height();
}

// Step of the grid source: the colour buffer of the land grid; false when cancelled. any: a class
// other than 0 and 15 occurred.
bool GridColours(PixelBuffer& colours, int w, int h, bool& any) {
    any = false;
    // False is reserved for cancelling. A failed allocation returns true with any still false,
    // which sends the caller on to the tile files.
    if (!AllocPixels(colours, w, h)) return true;
    TaskTotal = static_cast<float>(h);
    for (int i = 1; i <= h; ++i) {
        uint32_t* row = colours.Row(i);
        // Grid rows run opposite to buffer rows: with h = 100, row 1 reads grid row 99 and row 100
        // reads grid row 0.
        const int gy = h - i;
        for (int j = 1; j <= w; ++j) {
            const int gx = j - 1;
            // A picture one cell wider than the grid reads no data past its last cell.
            const uint8_t cls = gx <= LandGrid.UBoundX() && gy >= 0 && gy <= LandGrid.UBoundY() ? LandGrid.At(gx, gy)
                                                                                              : kNoData;
            if (cls != 0 && cls != kNoData) any = true;
            // The class colours carry red in the low byte, so red and blue change places for the
            // pixel buffer.
            row[j - 1] = SwapRgb(GetLandCoverColor(cls));
        }
        if (i % 10 == 0) {
            SetProgress(i);
            DoEvents();
            // DoEvents lets a cancel arrive, which shows as BusyState 0.
            if (BusyState == 0) return false;
        }
    }
    return true;
}

}  // namespace

// Fills buffer with the colours of the square degree whose south-west corner is latDeg, lonDeg.
// The path must be settled before SetLandCoverGeometry, as the cell counts and origin used below
// belong to the chosen file. False means there is no usable data for this square, and the drawing
// loop just moves on to the next.
bool ReadLandCoverColors(PixelBuffer& buffer, int16_t latDeg, int16_t lonDeg) {
    const PathKeeper keep;
    if (!EndsWithImg(LandCoverPath)) {
        if (!LandCoverPath.empty())
            LandCoverPath = LandCoverTilePath(LandCoverTileName(latDeg, lonDeg));
        else
            LandCoverPath = TempFolder;
    }
    if (!SetLandCoverGeometry()) return false;
    // Wrapped into -180..179 for the column calculation: 190 becomes -170.
    int o = lonDeg;
    while (o > 179) o -= 360;
    while (o < -180) o += 360;
    CloseLandCoverTile();

    const std::string found = FindTileFile(LandCoverPath);
    if (found.empty()) return false;
    QFile file(PathToQ(found));
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Rows count down from the north edge, hence latDeg + 1. With west -180, north 90 and 120
    // cells per degree, the square at 44, -170 starts at column 1200 and row 5400. The values stay
    // doubles until the range check has passed, and its negated form also rejects NaN before the
    // integer casts.
    const double c0d = std::floor(RoundHalfEven(o - LandCoverWest) * LandCoverCellsX);
    const double r0d = std::floor(RoundHalfEven(latDeg + 1 - LandCoverNorth) * LandCoverCellsY);
    if (!(c0d >= 0 && c0d <= LandCoverColumns - LandCoverCellsX && r0d >= 0 && r0d < LandCoverRows + LandCoverCellsY))
        return false;
    // A file shorter than its geometry (a short, empty or foreign tile, a cut raster) is skipped.
    const int64_t columns = LandCoverColumns;
    if (file.size() < columns * LandCoverRows) return false;
    // One sample more than the cells per degree, because both edges of the square carry samples:
    // 120 cells give 121.
    const int s = static_cast<int>(RoundHalfEven(LandCoverCellsX + 1));
    if (s < 2 || !AllocPixels(buffer, s, s)) return false;
    const int64_t c0 = static_cast<int64_t>(c0d), r0 = static_cast<int64_t>(r0d);
    std::vector<uint8_t> bytes(static_cast<size_t>(s));
    // A tile whose rows are the square's rows: read at once.
    std::vector<uint8_t> whole;
    // This holds only when each file row is exactly one row of the square. A short read empties
    // whole, and the loop below then reads row by row.
    if (c0 == 0 && columns == s && file.seek(r0 * columns)) {
        whole.resize(static_cast<size_t>(s) * static_cast<size_t>(s));
        const int64_t got = file.read(reinterpret_cast<char*>(whole.data()), static_cast<qint64>(whole.size()));
        if (got != static_cast<int64_t>(whole.size())) whole.clear();
    }
    for (int i = 1; i <= s; ++i) {
        // In a wide raster the easternmost square reads one byte into the next row: with 43200
        // columns and c0 = 43080, byte 121 is that row's first sample.
        const int64_t at = (r0 + i - 1) * columns + c0;
        int64_t got = 0;
        if (!whole.empty()) {
            std::copy_n(whole.begin() + static_cast<ptrdiff_t>(i - 1) * s, s, bytes.begin());
            got = s;
        } else if (file.seek(at)) {
            // A failed read returns -1, which counts as no bytes, so the row is filled with
            // kNoData.
            got = std::max<int64_t>(0, file.read(reinterpret_cast<char*>(bytes.data()), s));
        }
        // Bytes past the end of the file repeat the row's last one (at 179 E on the last row).
        const uint8_t last = got > 0 ? bytes[static_cast<size_t>(got - 1)] : kNoData;
        for (int64_t j = got; j < s; ++j) bytes[static_cast<size_t>(j)] = last;
        uint32_t* row = buffer.Row(i);
        for (int j = 0; j < s; ++j) row[j] = SwapRgb(GetLandCoverColor(bytes[static_cast<size_t>(j)]));
    }
    return true;
}

// Corner 1 is top left, 2 top right, 3 bottom right, and higher values mean bottom left; below 1
// nothing is drawn. A first pass collects the named classes and the widest name, since the frame's
// size must be known before its corner can be placed.
void DrawLandCoverLegend(PictureBox& box, int16_t position) {
    if (position < 1) return;
    box.SetFont(UiFontName, UiFontSize, false, false);
    box.SetDrawMode(13);
    box.SetDrawStyle(0);
    box.SetDrawWidth(1);
    std::vector<int> classes;
    double w = 0;
    for (int cls = 0; cls <= 15; ++cls) {
        const std::string& name = LandCoverNames[static_cast<size_t>(cls)];
        if (name.empty()) continue;
        classes.push_back(cls);
        w = std::max(w, box.TextWidth(name));
    }
    const double h = box.TextHeight(std::string("Fj")) + 4;
    const double bw = w + 4, bh = static_cast<double>(classes.size()) * h + 4;
    const double width = box.ScaleWidth(), height = box.ScaleHeight();
    // Starts from the bottom right corner, which position 3 keeps; the branches move only the
    // coordinates that differ.
    double x0 = width - 4 - bw, y0 = height - 4 - bh;
    if (position == 1) {
        x0 = 2;
        y0 = 2;
    } else if (position == 2) {
        y0 = 2;
    } else if (position != 3) {
        x0 = 2;
    }
    const double x1 = x0 + bw, y1 = y0 + bh;
    box.SetFillStyle(1);
    box.Line(x0, y0, x1, y1, 0x000000u, lineflag::Box);
    box.Line(x0 + 1, y0 + 1, x1 - 1, y1 - 1, 0xFFFFFFu, lineflag::Box);
    for (size_t k = 0; k < classes.size(); ++k) {
        const int cls = classes[k];
        const uint32_t colour = GetLandCoverColor(cls);
        const double yk = static_cast<double>(k) * h + y0 + 2;
        box.Line(x0 + 2, yk, x1 - 2, yk + h, colour, lineflag::BoxFilled);
        const uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
        // White text is used only if all three components are below 161, so a single bright one
        // switches to black.
        box.SetForeColor(r < 161 && g < 161 && b < 161 ? 0xFFFFFFu : 0x000000u);
        const std::string& name = LandCoverNames[static_cast<size_t>(cls)];
        box.SetCurrentY(yk + 1);
        // Centres the name in the row. With w = 96 and a name 40 wide, it starts 70 left of x1,
        // leaving 30 pixels on both sides of the 100 wide frame.
        box.SetCurrentX(x1 - (w + box.TextWidth(name)) / 2 - 2);
        box.Print(name);
    }
    box.SetFillStyle(0);
}

void DrawLandCoverPicture(int16_t operation, frmPic* picture, int16_t legend) {
    DoEvents();
    if (!picture || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    // Both globals are set before the task begins, so they point at this picture even when the
    // task is refused.
    CurrentPicture = picture;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    // Every exit after this point has to go through finish, or a task started here would stay
    // open.
    auto finish = [&task] {
        if (task.started()) EndTask();
    };
    box.ScalePixels();
    box.SetAutoRedraw(true);
    PixelBuffer pixels;
    if (!BitmapToPixels(pic.dib, pixels)) {
        finish();
        return;
    }
    const int w = pixels.Width(), h = pixels.Height();

    bool fileSource = true;
    if (UsesGridSource(pic, box)) {
        PixelBuffer colours;
        bool any = false;
        if (!GridColours(colours, w, h, any)) {
            finish();
            return;
        }
        // A grid holding nothing but classes 0 and 15 is passed over, and the tile files are tried
        // instead.
        if (any && !colours.Empty()) {
            fileSource = false;
            WarpPixels(pixels, 0, 0, w, h, colours, 0, 0, float(colours.Width() - 1), 0, float(colours.Width() - 1),
                       float(colours.Height() - 1), 0, float(colours.Height() - 1), operation, MergeContrast,
                       MergeBrightness, true, true, false, nullptr, kLandCoverPlace);
        }
    }
    if (fileSource) {
        const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
        const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
        // Checked before the casts below, because converting a NaN or infinity to int is
        // undefined.
        for (float v : lons)
            if (!std::isfinite(v)) return finish();
        for (float v : lats)
            if (!std::isfinite(v)) return finish();
        // Floor gives the south and west edges of the squares, also below zero: longitudes -9.5 to
        // -7.2 span -10 to -8, three columns.
        const int latLo = static_cast<int>(std::floor(*std::min_element(lats, lats + 4)));
        const int latHi = static_cast<int>(std::floor(*std::max_element(lats, lats + 4)));
        const int lonLo = static_cast<int>(std::floor(*std::min_element(lons, lons + 4)));
        const int lonHi = static_cast<int>(std::floor(*std::max_element(lons, lons + 4)));
        TaskFileIndex = 0;
        TaskTotal = static_cast<float>((latHi - latLo + 1) * (lonHi - lonLo + 1));
        PixelBuffer colours;
        for (int a = latHi; a >= latLo; --a) {
            for (int o = lonLo; o <= lonHi; ++o) {
                if (a >= -90 && a <= 90 && ReadLandCoverColors(colours, static_cast<int16_t>(a), static_cast<int16_t>(o))) {
                    const double n = colours.Width() - 1;
                    float sx[4], sy[4];
                    for (int k = 0; k < 4; ++k) {
                        // Places the picture's corners in sample positions of this square. With n
                        // = 120 and o = -9, longitude -8.25 lies at 90 and -9.5 at -60; corners
                        // outside the square are normal and yield values below 0 or above n.
                        sx[k] = static_cast<float>(n * (double(lons[k]) - o));
                        sy[k] = static_cast<float>(n * (a + 1 - double(lats[k])));
                    }
                    // Only the part of the picture this degree reaches is visited.
                    const QRect reach = WarpReach(pixels, 0, 0, w, h, colours, sx[0], sy[0], sx[1], sy[1], sx[2],
                                                  sy[2], sx[3], sy[3], kLandCoverPlace.place, true);
                    if (!reach.isEmpty())
                        WarpPixels(pixels, 0, 0, w, h, colours, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3],
                                   sy[3], operation, MergeContrast, MergeBrightness, true, true, false, &reach,
                                   kLandCoverPlace);
                }
                DoEvents();
                // Cancelling here leaves the box as it was, because the squares merged so far
                // exist only in pixels.
                if (BusyState == 0) return finish();
                ++TaskFileIndex;
                SetProgress(TaskFileIndex);
            }
        }
    }

    int32_t rop = 0;
    PixelsToPicture(box.image(), pixels, rop);
    // Drawn after the pixels are copied, which would otherwise cover it, and before KeepResult, so
    // that a kept picture includes it.
    DrawLandCoverLegend(box, legend);
    box.update();
    // Must come before finish: KeepResult asks nothing and keeps nothing once BusyState is 0.
    KeepResult(box, L("Cobertura terrestre"));
    finish();
}

}  // namespace vantrel
