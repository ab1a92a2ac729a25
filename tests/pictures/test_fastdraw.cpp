// The map picture entry fastdraw of the support library, loaded by name from the program folder:
// the BMP it writes (checked byte by byte), north at the top, the shading toward the light and
// its limits at high contrast (the shipped sample rendered for a reviewer), the draw modes, sea in
// rainbow mode, the contour lines and their thinning, the argument checks and the stop through
// the callback.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"
#include "vnwdlx32/draw.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

QLibrary& Lib() {
    static QLibrary lib(QString(VANTREL_BIN_DIR) + "/libvnwdlx32.so");
    if (!lib.isLoaded()) lib.load();
    return lib;
}

vnwdlx32::FastDrawFn FastDraw() { return reinterpret_cast<vnwdlx32::FastDrawFn>(Lib().resolve("fastdraw")); }

using CallbackFn = int32_t (*)(int (*)(int32_t));
int GoOn(int32_t) { return 1; }
std::vector<int32_t> g_reported;
int Record(int32_t n) {
    g_reported.push_back(n);
    return 1;
}
int StopAt16(int32_t n) { return n >= 16 ? 0 : 1; }

void RegisterCallback(int (*fn)(int32_t)) {
    auto cb = reinterpret_cast<CallbackFn>(Lib().resolve("callback"));
    ASSERT_NE(cb, nullptr);
    cb(fn);
}

// A synthetic relief: a Gaussian hill (900 m) in the west half and a valley (down to about
// 100 m) to the east, on a slope from 200 m in the south to 400 m in the north, with some gentle
// ridges (a few tens of metres) so that the shading has texture to show.
std::vector<int16_t> Relief(int w, int h) {
    std::vector<int16_t> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            const double hx = (u - 0.33) / 0.11, hy = (v - 0.5) / 0.17;
            const double vx = (u - 0.72) / 0.05, vy = (v - 0.5) / 0.45;
            const double ridges = 30 * std::sin(u * 19 + 2 * std::sin(v * 7)) * std::sin(v * 13 + u * 5) +
                                  6 * std::sin(u * 61 + v * 37);
            const double z = 200 + 200 * v + 700 * std::exp(-(hx * hx + hy * hy)) -
                             260 * std::exp(-(vx * vx + vy * vy)) + ridges;
            g[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(std::lround(z));
        }
    return g;
}

struct Draw {
    MapHeaderRecord header;
    std::array<int16_t, 11> levels{};
    std::array<int16_t, 12> r{}, g{}, b{};
    int16_t blended = -1;
    float contour = 0;
    Draw() {
        header.MapSizeKm = 20;
        header.MapDrawMode = 0;
        header.MapContrast = 30;
        header.MapBrightness = 70;
        header.MapLight = 335;
        header.MapColorMinElev = 0;
        header.MapColorMaxElev = 1000;
        for (int i = 0; i <= 10; ++i) levels[static_cast<size_t>(i)] = static_cast<int16_t>(i * 100);
        const int rgb[12][3] = {{90, 150, 205}, {40, 120, 60},  {70, 150, 70},   {120, 180, 80},
                                {180, 205, 100}, {230, 220, 120}, {230, 190, 100}, {210, 150, 80},
                                {180, 110, 70},  {150, 90, 70},   {170, 150, 140}, {255, 255, 255}};
        for (int i = 0; i < 12; ++i) {
            r[static_cast<size_t>(i)] = static_cast<int16_t>(rgb[i][0]);
            g[static_cast<size_t>(i)] = static_cast<int16_t>(rgb[i][1]);
            b[static_cast<size_t>(i)] = static_cast<int16_t>(rgb[i][2]);
        }
    }
    int32_t Run(const std::vector<int16_t>& grid, int w, int h, const std::string& path) {
        auto block = ToLibraryBlock(header);
        const int32_t rc = FastDraw()(block.data(), grid.data(), w, h, path.c_str(), 0, 0, static_cast<int16_t>(w),
                                      static_cast<int16_t>(h), levels.data(), r.data(), g.data(), b.data(), blended,
                                      contour);
        header = FromLibraryBlock(block.data());
        return rc;
    }
};

uint32_t U32(const std::string& s, size_t off) {
    return static_cast<uint8_t>(s[off]) | static_cast<uint8_t>(s[off + 1]) << 8 |
           static_cast<uint8_t>(s[off + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(s[off + 3])) << 24;
}

int Grey(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)); }

// Share of the picture's pixels that are black or white to within a few levels: the blobs where
// shading has run out of room and the relief can no longer be read.
double SaturatedShare(const QImage& img) {
    int64_t saturated = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            const int hi = std::max({qRed(p), qGreen(p), qBlue(p)}), lo = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (hi <= 12 || lo >= 243) ++saturated;
        }
    return static_cast<double>(saturated) / (static_cast<double>(img.width()) * img.height());
}

// Standard deviation of the grey levels: how much the shading varies over the picture.
double GreySpread(const QImage& img) {
    double sum = 0, sum2 = 0;
    const double n = static_cast<double>(img.width()) * img.height();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const double g = qGray(img.pixel(x, y));
            sum += g;
            sum2 += g * g;
        }
    return std::sqrt(std::max(0.0, sum2 / n - (sum / n) * (sum / n)));
}

// A ramp rising eastward by slopeM a cell, w x h cells.
std::vector<int16_t> Ramp(int w, int h, int slopeM) {
    std::vector<int16_t> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(slopeM * x);
    return g;
}

bool Inked(const QImage& img, int x, int y) { return (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu; }

}  // namespace

TEST(FastDraw, WritesABottomUp24BitBmpWithNorthAtTheTop) {
    ASSERT_NE(FastDraw(), nullptr);
    RegisterCallback(&GoOn);
    // 3 x 2 grid: south row 50 m (band 0), north row 550 m (band 6); solid bands, no shading.
    const std::vector<int16_t> grid = {50, 50, 50, 550, 550, 550};
    Draw d;
    d.header.MapDrawMode = 5;
    d.header.MapContrast = 0;
    d.header.MapBrightness = 90;  // flat factor 1.2 x 0.9 capped at 1: the colours as they are
    d.blended = 0;
    const std::string path = TempPath("tiny.bmp");
    ASSERT_EQ(d.Run(grid, 3, 2, path), 2);
    const std::string bmp = ReadFileBytes(path);
    // Rows of 3 pixels take 9 bytes, padded to 12.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), 54u + 24);
    EXPECT_EQ(U32(bmp, 10), 54u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(U32(bmp, 18), 3u);
    EXPECT_EQ(U32(bmp, 22), 2u);  // positive height: bottom row first
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    EXPECT_EQ(U32(bmp, 30), 0u);  // no compression
    // First stored row = bottom of the picture = south row: colour 1 (40, 120, 60) as B, G, R.
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 60);
    EXPECT_EQ(static_cast<uint8_t>(bmp[55]), 120);
    EXPECT_EQ(static_cast<uint8_t>(bmp[56]), 40);
    EXPECT_EQ(bmp.substr(63, 3), std::string(3, '\0'));  // padding
    // Second stored row = top = north row: colour 6 (230, 190, 100).
    EXPECT_EQ(static_cast<uint8_t>(bmp[66]), 100);
    EXPECT_EQ(static_cast<uint8_t>(bmp[67]), 190);
    EXPECT_EQ(static_cast<uint8_t>(bmp[68]), 230);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
}

TEST(FastDraw, SlopesFacingTheLightAreBrighter) {
    RegisterCallback(&GoOn);
    const int w = 200, h = 150;
    const std::vector<int16_t> grid = Relief(w, h);
    const struct {
        float light;
        int dx, dy;  // direction toward the light in picture pixels (y down)
    } cases[] = {{270, -1, 0}, {90, 1, 0}, {0, 0, -1}, {180, 0, 1}, {315, -1, -1}};
    for (const auto& c : cases) {
        Draw d;
        d.header.MapLight = c.light;
        const std::string path = TempPath("light.bmp");
        ASSERT_EQ(d.Run(grid, w, h, path), h);
        QImage img(QString::fromStdString(path));
        ASSERT_EQ(img.width(), w);
        // The hill's centre in picture pixels (north row 0 at the top).
        const int cx = static_cast<int>(w * 0.33), cy = h - 1 - static_cast<int>(h * 0.5);
        const int off = 14;
        const int lit = Grey(img, cx + c.dx * off, cy + c.dy * off);
        const int dark = Grey(img, cx - c.dx * off, cy - c.dy * off);
        const int flat = Grey(img, 2, 2);
        EXPECT_GT(lit, flat + 10) << "light " << c.light;
        EXPECT_LT(dark, flat - 10) << "light " << c.light;
    }
}

TEST(FastDraw, EveryDrawModeRenderedForReview) {
    RegisterCallback(&GoOn);
    const int w = 320, h = 240;
    const std::vector<int16_t> grid = Relief(w, h);
    const char* names[] = {"grey", "colour_absolute", "colour_relative", "xray", "xray_inverted", "rainbow", "white"};
    QImage sheet(4 * (w + 8), 2 * (h + 8), QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    for (int mode = 0; mode <= 7; ++mode) {
        Draw d;
        d.header.MapDrawMode = static_cast<int16_t>(mode == 7 ? 5 : mode);
        d.header.MapContours = mode == 6 ? 3 : (mode == 7 ? 0 : 2);
        if (mode == 7) d.blended = 0;  // the rainbow scale in solid bands
        const std::string path = TempPath("mode.bmp");
        ASSERT_EQ(d.Run(grid, w, h, path), h) << mode;
        QImage img(QString::fromStdString(path));
        ASSERT_EQ(img.size(), QSize(w, h));
        const std::string name = mode == 7 ? std::string("rainbow_bands") : names[mode];
        EXPECT_TRUE(img.save(QString::fromStdString(ArtifactDir() + "/fastdraw_" + name + ".png")));
        painter.drawImage(4 + (mode % 4) * (w + 8), 4 + (mode / 4) * (h + 8), img);
        if (mode == 6) {  // white with 10 m and 100 m contours: white between the lines
            int white = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) white += !Inked(img, x, y);
            EXPECT_GT(white, w * h / 2);
        }
        if (mode == 3 || mode == 4) {  // X-ray: flat ground dark (inverted: light), slopes the other way
            // The reference lies on gentle ground 50 m from the nearest 100 m line.
            const int flat = Grey(img, 2, 3 * h / 4), slope = Grey(img, static_cast<int>(w * 0.33) + 18, h / 2);
            if (mode == 3) EXPECT_GT(slope, flat + 40);
            else EXPECT_LT(slope, flat - 40);
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(ArtifactDir() + "/fastdraw_all_modes.png")));
}

TEST(FastDraw, ForcedGreyOptionAndContoursInk) {
    RegisterCallback(&GoOn);
    const int w = 120, h = 90;
    const std::vector<int16_t> grid = Relief(w, h);
    Draw d;
    d.header.MapDrawMode = 5;
    d.header.MapOptions = 4;  // forces grey
    const std::string path = TempPath("forced.bmp");
    ASSERT_EQ(d.Run(grid, w, h, path), h);
    QImage img(QString::fromStdString(path));
    for (int x = 0; x < w; x += 7) {
        const QRgb p = img.pixel(x, h / 3);
        EXPECT_TRUE(qRed(p) == qGreen(p) && qGreen(p) == qBlue(p));
    }
    // A custom 50 m interval over a ramp of 0..99 m: one line where the ramp passes 50 m.
    std::vector<int16_t> ramp(100 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 100; ++x) ramp[static_cast<size_t>(y) * 100 + x] = static_cast<int16_t>(x);
    Draw c;
    c.header.MapDrawMode = 6;
    c.header.MapContours = 8;
    c.contour = 50;
    ASSERT_EQ(c.Run(ramp, 100, 4, path), 4);
    QImage lines(QString::fromStdString(path));
    int inked = 0;
    for (int x = 0; x < 100; ++x)
        if ((lines.pixel(x, 1) & 0xFFFFFF) != 0xFFFFFFu) {
            ++inked;
            EXPECT_EQ(x, 49);
        }
    EXPECT_EQ(inked, 1);
}

TEST(FastDraw, RefusedArgumentsWriteNoFile) {
    RegisterCallback(&GoOn);
    const std::vector<int16_t> grid(12, 100);
    Draw d;
    auto block = ToLibraryBlock(d.header);
    const std::string path = TempPath("refused.bmp");
    auto fn = FastDraw();
    const struct {
        uint8_t* block;
        const int16_t* grid;
        const char* path;
        int w, h, cols, rows;
    } cases[] = {
        {nullptr, grid.data(), path.c_str(), 4, 3, 4, 3},     // no block
        {block.data(), nullptr, path.c_str(), 4, 3, 4, 3},    // no grid
        {block.data(), grid.data(), nullptr, 4, 3, 4, 3},     // no path
        {block.data(), grid.data(), "", 4, 3, 4, 3},          // empty path
        {block.data(), grid.data(), path.c_str(), 4, 3, 5, 3},  // columns disagree
        {block.data(), grid.data(), path.c_str(), 4, 3, 4, 2},  // rows disagree
        {block.data(), grid.data(), path.c_str(), 0, 3, 0, 3},  // no cells
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fn(c.block, c.grid, c.w, c.h, c.path, 0, 0, static_cast<int16_t>(c.cols), static_cast<int16_t>(c.rows),
                     nullptr, nullptr, nullptr, nullptr, -1, 0),
                  vnwdlx32::kDrawBadArguments);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    }
    // A folder that does not exist.
    EXPECT_EQ(fn(block.data(), grid.data(), 4, 3, (TempDir() + "/no/such/folder/x.bmp").c_str(), 0, 0, 4, 3, nullptr,
                 nullptr, nullptr, nullptr, -1, 0),
              vnwdlx32::kDrawWriteFailed);
    // Without colours the built-in scale is used; the block comes back unchanged.
    d.header.MapDrawMode = 5;
    block = ToLibraryBlock(d.header);
    const auto before = block;
    EXPECT_EQ(fn(block.data(), grid.data(), 4, 3, path.c_str(), 0, 0, 4, 3, nullptr, nullptr, nullptr, nullptr, -1, 0), 3);
    EXPECT_EQ(block, before);
}

TEST(FastDraw, ReportsRowsAndStopsWhenTheCallbackSaysSo) {
    const int w = 40, h = 50;
    const std::vector<int16_t> grid = Relief(w, h);
    g_reported.clear();
    RegisterCallback(&Record);
    Draw d;
    const std::string path = TempPath("progress.bmp");
    ASSERT_EQ(d.Run(grid, w, h, path), h);
    EXPECT_EQ(g_reported, (std::vector<int32_t>{0, 8, 16, 24, 32, 40, 48}));

    // A stop leaves the former file of that name as it was and no partial file.
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    RegisterCallback(&StopAt16);
    EXPECT_EQ(d.Run(grid, w, h, path), vnwdlx32::kDrawStopped);
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path + ".part")));
    RegisterCallback(&GoOn);
}

TEST(FastDraw, ContoursThinOutWhereTheyWouldCrowd) {
    RegisterCallback(&GoOn);
    const int w = 200, h = 5;
    // On a ramp of slope s m a cell, 10 m lines lie 10 / s pixels apart: every line at 1 m a cell,
    // every 5th (50 m) once they would come closer than 3 pixels, every 25th (250 m) beyond.
    const struct {
        int slopeM, drawnEveryM;
    } cases[] = {{1, 10}, {3, 10}, {5, 50}, {16, 50}, {20, 250}, {60, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slope " << c.slopeM);
        const std::vector<int16_t> grid = Ramp(w, h, c.slopeM);
        Draw d;
        d.header.MapDrawMode = 6;
        d.header.MapContours = 1;
        const std::string path = TempPath("ramp.bmp");
        ASSERT_EQ(d.Run(grid, w, h, path), h);
        QImage img(QString::fromStdString(path));
        int lines = 0;
        for (int x = 2; x < w - 3; ++x) {
            const int z = c.slopeM * x, ze = z + c.slopeM;
            const bool expected = z / c.drawnEveryM != ze / c.drawnEveryM;
            EXPECT_EQ(Inked(img, x, 2), expected) << "x " << x;
            lines += expected;
        }
        EXPECT_GT(lines, 0);
    }
}

TEST(FastDraw, IndexContoursAreTwoPixelsWideAndDarker) {
    RegisterCallback(&GoOn);
    const int w = 200, h = 5;
    const std::vector<int16_t> grid = Ramp(w, h, 1);
    Draw d;
    d.header.MapDrawMode = 6;
    d.header.MapContours = 1 | 2;
    const std::string path = TempPath("index.bmp");
    ASSERT_EQ(d.Run(grid, w, h, path), h);
    QImage img(QString::fromStdString(path));
    // The 100 m line between the cells of 99 m and 100 m inks both; a 10 m line only the lower.
    EXPECT_TRUE(Inked(img, 99, 2));
    EXPECT_TRUE(Inked(img, 100, 2));
    EXPECT_FALSE(Inked(img, 98, 2));
    EXPECT_FALSE(Inked(img, 101, 2));
    EXPECT_TRUE(Inked(img, 109, 2));
    EXPECT_FALSE(Inked(img, 110, 2));
    EXPECT_LT(Grey(img, 99, 2) + 40, Grey(img, 109, 2));
}

TEST(FastDraw, ContoursOnASteepHillLeaveTheGroundBetweenThem) {
    RegisterCallback(&GoOn);
    const int w = 320, h = 240;
    const std::vector<int16_t> grid = Relief(w, h);
    Draw d;
    d.header.MapDrawMode = 6;
    d.header.MapContours = 1 | 2;
    const std::string path = TempPath("hill.bmp");
    ASSERT_EQ(d.Run(grid, w, h, path), h);
    QImage img(QString::fromStdString(path));
    // The hill's flanks, a ring between 10 and 30 pixels from its top: once every pixel was ink.
    const int cx = static_cast<int>(w * 0.33), cy = h - 1 - static_cast<int>(h * 0.5);
    int ring = 0, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double r = std::hypot(x - cx, y - cy);
            if (r < 10 || r > 30) continue;
            ++ring;
            inked += Inked(img, x, y);
        }
    ASSERT_GT(ring, 1000);
    EXPECT_LT(inked, ring / 2);
    EXPECT_GT(inked, ring / 20);
}

TEST(FastDraw, SeaAtOrBelowZeroIsWaterInRainbowMode) {
    RegisterCallback(&GoOn);
    // West: flat sea at 0 m, then flat ground 2 m below sea level; east: land from 40 m up.
    const int w = 60, h = 20;
    std::vector<int16_t> grid(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) grid[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(x < 15 ? 0 : x < 30 ? -2 : 10 + x);
    Draw d;
    d.header.MapDrawMode = 5;  // levels 0, 100, ..., 1000 as a relative scale from 0 m gives them
    const std::string path = TempPath("sea.bmp");
    ASSERT_EQ(d.Run(grid, w, h, path), h);
    QImage img(QString::fromStdString(path));
    // Colour 0 at the flat factor of brightness 70 (0.84), not the first land colour.
    const QRgb sea = qRgb(76, 126, 172);
    EXPECT_EQ(img.pixel(5, 10) & 0xFFFFFF, sea & 0xFFFFFF);
    EXPECT_EQ(img.pixel(22, 10) & 0xFFFFFF, sea & 0xFFFFFF);
    const QRgb land = img.pixel(45, 10);
    EXPECT_GT(qGreen(land), qBlue(land));  // colour 1 blending into colour 2, both green
}

TEST(FastDraw, SampleMapStaysReadableAtEveryContrast) {
    RegisterCallback(&GoOn);
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    ASSERT_TRUE(OpenMapFile(std::string(VANTREL_BIN_DIR) + "/samples/sample.map"));
    // The sample carries its grid's own colour range, which a relative rainbow scale spans.
    EXPECT_LT(MapHeader.MapColorMinElev, MapHeader.MapColorMaxElev);
    EXPECT_FLOAT_EQ(MapHeader.MapColorMinElev, MapHeader.MapMinElev);
    EXPECT_FLOAT_EQ(MapHeader.MapColorMaxElev, MapHeader.MapMaxElev);
    MapColors = {};
    MapColorScale = 0;
    TerrainColorFile = std::string(VANTREL_BIN_DIR) + "/colors.dat";
    PrepareMapColors();
    ASSERT_LT(MapColorLevels[0], MapColorLevels[10]);

    const int w = ElevGrid.Width(), h = ElevGrid.Height();
    const char* names[] = {"grey", "colour_absolute", "colour_relative", "xray", "xray_inverted", "rainbow", "white"};
    const float contrasts[] = {30, 60, 100};
    QImage sheet(3 * (w + 6) + 6, 7 * (h + 6) + 6, QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    const MapHeaderRecord saved = MapHeader;
    for (int mode = 0; mode <= 6; ++mode) {
        double spread[3] = {};
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << names[mode] << " at contrast " << contrasts[k]);
            MapHeader = saved;
            MapHeader.MapDrawMode = static_cast<int16_t>(mode);
            MapHeader.MapContrast = contrasts[k];
            BusyState = 1;
            FIBITMAP* dib = ComposeMapBitmap();
            BusyState = 0;
            ASSERT_NE(dib, nullptr);
            const QImage img = BitmapToImage(dib);
            UnloadBitmap(dib);
            ASSERT_EQ(img.size(), QSize(w, h));
            EXPECT_TRUE(img.save(QString::fromStdString(ArtifactDir() + "/sample_" + names[mode] + "_c" +
                                                        std::to_string(static_cast<int>(contrasts[k])) + ".png")));
            painter.drawImage(6 + k * (w + 6), 6 + mode * (h + 6), img);
            if (mode != 6) {
                EXPECT_LT(SaturatedShare(img), 0.03);
            }
            spread[k] = GreySpread(img);
        }
        // Contrast still does what it says where it applies: more contrast, more shading.
        if (mode <= 2 || mode == 5) {
            EXPECT_GT(spread[1], spread[0] * 1.05) << names[mode];
            EXPECT_GT(spread[2], spread[1] * 1.02) << names[mode];
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(QString::fromStdString(ArtifactDir() + "/sample_modes_contrasts.png")));
    MapHeader = MapHeaderRecord();
    ElevGrid.Resize(1, 1);
}
