// The colour legend: columns, corners, frame and cell colours of the four kinds, the value labels
// and the state it leaves; pictures saved for review.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QLocale>
#include <cmath>

#include "core/busy.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "network/nettables.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/legend.h"
#include "pictures/mapcolors.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr uint32_t kBackground = VbRgb(120, 160, 120);

struct LegendScope {
    PictureBox box;
    LegendScope(int w = 420, int h = 260) {
        box.SetAutoRedraw(true);
        box.SetPictureSize(w, h);
        box.SetBackColor(kBackground);
        box.Cls();
        MapColors = BuiltinMapColors();
        for (int i = 0; i <= 10; ++i) MapColorLevels[static_cast<size_t>(i)] = static_cast<int16_t>(i * 150 - 50);
        MapColorBands = 0;
        MapLegendPos = 1;
        CovLegendPos = 1;
        CovColorStyle = 0;
        RainbowColorCount = 12;
        for (int i = 0; i < 12; ++i)
            RainbowColors[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(20 * i, 255 - 20 * i, 100));
        RainbowLevels = {};
        RainbowLevels[0] = -100;
        RainbowLevels[10] = -50;
        Plot.ThresholdMode = 1;
        NetStyle = {175, 181, 129};
        MapHeader.MapBrightness = 70;
    }
    uint32_t At(int x, int y) { return QRgbToVbColor(box.image().pixel(x, y)) & 0xFFFFFF; }
};

uint32_t Scaled(uint32_t c, double f) {
    auto comp = [&](int shift) { return static_cast<int>(std::lround(std::clamp(((c >> shift) & 255) * f, 0.0, 255.0))); };
    return VbRgb(comp(0), comp(8), comp(16));
}

bool Near(uint32_t a, uint32_t b, int tol = 1) {
    for (int s = 0; s <= 16; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > tol) return false;
    return true;
}

}  // namespace

TEST(Legend, AltitudeLegendHasTwelveColumnsFramedInTheCorner) {
    LegendScope s;
    float bri = 70;
    const LegendLayout l = DrawLegend(s.box, bri);
    EXPECT_EQ(l.C, 12);
    EXPECT_EQ(l.x0, 3);
    EXPECT_EQ(l.y0, 3);
    EXPECT_EQ(l.H, static_cast<int16_t>(std::lround(s.box.TextHeight(std::string("<")))));
    EXPECT_EQ(l.W, static_cast<int16_t>(std::lround(s.box.TextWidth(std::string("1450")))) + 6);
    // Outline black, fill light grey, outside untouched.
    EXPECT_EQ(s.At(l.x0, l.y0 + l.H), 0u);
    EXPECT_EQ(s.At(l.x0 + l.C * l.W + 3, l.y0 + l.H), 0u);
    EXPECT_EQ(s.At(l.x0 + 1, l.y0 + 3 * l.H - 1), VbRgb(200, 200, 200));
    EXPECT_EQ(s.At(l.x0 + l.C * l.W + 4, l.y0 + l.H), kBackground);
    // Cell of entry 1: a gradient from colour 1 to colour 2, both at 84 % (brightness 70).
    const int y = l.y0 + 2 * l.H + 2;
    const double f = 0.84;
    for (int j : {4, l.W / 2, l.W - 1}) {
        const double t = (j - 3) / double(l.W - 3);
        const uint32_t a = Scaled(static_cast<uint32_t>(MapColors[1]), f), b = Scaled(static_cast<uint32_t>(MapColors[2]), f);
        const uint32_t expected = VbRgb(static_cast<int>(std::lround((a & 255) * (1 - t) + (b & 255) * t)),
                                        static_cast<int>(std::lround(((a >> 8) & 255) * (1 - t) + ((b >> 8) & 255) * t)),
                                        static_cast<int>(std::lround(((a >> 16) & 255) * (1 - t) + ((b >> 16) & 255) * t)));
        EXPECT_TRUE(Near(s.At(l.x0 + l.W + j, y), expected)) << j;
    }
    // Entry 0 has a cell too (colour 0, not blended), with its black outline.
    EXPECT_TRUE(Near(s.At(l.x0 + l.W - 1, y), Scaled(static_cast<uint32_t>(MapColors[0]), f)));
    EXPECT_EQ(s.At(l.x0 + 3, y), 0u);
    EXPECT_EQ(CovColorStyle, 0);
    EXPECT_EQ(LastLegendKind, 1);
}

TEST(Legend, BrightnessZeroTakesTheMapsAndStratifiedCellsAreShaded) {
    LegendScope s;
    MapHeader.MapBrightness = 20;  // factor 0.4 at least
    MapColorBands = 1;
    float bri = 0;
    const LegendLayout l = DrawLegend(s.box, bri);
    EXPECT_EQ(bri, 20.f);
    // Stratified: the colour itself, from sqrt(0.1) of it at the left to all of it at the right.
    const int y = l.y0 + 2 * l.H + 2;
    const uint32_t c5 = static_cast<uint32_t>(MapColors[5]);
    EXPECT_TRUE(Near(s.At(l.x0 + 5 * l.W + l.W - 1, y), Scaled(c5, std::sqrt((l.W - 4) / double(l.W - 3)))));
    EXPECT_TRUE(Near(s.At(l.x0 + 5 * l.W + 4, y), Scaled(c5, std::sqrt(0.1))));
}

TEST(Legend, CornersOfTheFourCodes) {
    const int sw = 420, sh = 260;
    for (int code : {0, 1, 2, 3, 4, 9}) {
        LegendScope s(sw, sh);
        MapLegendPos = static_cast<int16_t>(code);
        float bri = 70;
        const LegendLayout l = DrawLegend(s.box, bri);
        const int right = code == 2 || code == 4, bottom = code == 3 || code == 4;
        EXPECT_EQ(l.x0, right ? sw - 6 - l.C * l.W : 3) << code;
        EXPECT_EQ(l.y0, bottom ? sh - 3 - 3 * l.H : 3) << code;
        if (code == 4) {  // right edge 3 pixels inside the picture, bottom edge 3 above its bottom
            EXPECT_EQ(s.At(sw - 3, sh - 3 - l.H), 0u);
            EXPECT_EQ(s.At(sw - 2, sh - 3 - l.H), kBackground);
            EXPECT_EQ(s.At(sw - 3 - l.W, sh - 3), 0u);
            EXPECT_EQ(s.At(sw - 3 - l.W, sh - 2), kBackground);
        }
    }
}

TEST(Legend, SignalLegendColumnsFollowTheColourCountAndSkipWhite) {
    const struct {
        int16_t count;
        int whiteEntry;  // RainbowColors entry made white, 0 for none
        int columns;
    } cases[] = {{12, 0, 12}, {3, 0, 3}, {12, 5, 11}, {7, 0, 7}};
    for (const auto& c : cases) {
        LegendScope s;
        CovColorStyle = 1;
        CovLegendPos = 2;
        RainbowColorCount = c.count;
        if (c.whiteEntry) RainbowColors[static_cast<size_t>(c.whiteEntry)] = static_cast<int32_t>(VbRgb(255, 255, 255));
        float bri = 70;
        const LegendLayout l = DrawLegend(s.box, bri);
        EXPECT_EQ(l.C, c.columns) << c.count << " " << c.whiteEntry;
        EXPECT_EQ(l.x0, 420 - 6 - l.C * l.W);
        EXPECT_EQ(LastLegendKind, 2);
        EXPECT_EQ(CovColorStyle, 0);
        // Column 0 holds only "<": no cell outline there.
        const int y = l.y0 + 2 * l.H + 2;
        EXPECT_EQ(s.At(l.x0 + 3, y), VbRgb(200, 200, 200));
        // Column 1 is entry 1 shaded toward its full colour.
        EXPECT_TRUE(Near(s.At(l.x0 + l.W + l.W - 1, y),
                         Scaled(static_cast<uint32_t>(RainbowColors[1]), std::sqrt((l.W - 4) / double(l.W - 3)))));
        if (c.whiteEntry) {  // entry 6 moved into column 5
            EXPECT_TRUE(Near(s.At(l.x0 + 5 * l.W + l.W - 1, y),
                             Scaled(static_cast<uint32_t>(RainbowColors[6]), std::sqrt((l.W - 4) / double(l.W - 3)))));
        }
    }
}

TEST(Legend, ValueLabelsKeepThreeDecimalsOnlyForMicrovolts) {
    const QString point = QLocale::system().decimalPoint();
    auto text = [&](const char* s) { return QString(s).replace(".", point).toStdString(); };
    EXPECT_EQ(LegendValueText(-97.25, 1), text("-97.2"));  // halves to even
    EXPECT_EQ(LegendValueText(-90.0, 1), text("-90"));
    EXPECT_EQ(LegendValueText(1.23456, 2), text("1.235"));
    EXPECT_EQ(LegendValueText(0.5, 2), text("0.5"));
    EXPECT_EQ(LegendValueText(12.3456, 3), text("12.3"));
    EXPECT_EQ(LegendValueText(-0.04, 1), text("0"));
}

TEST(Legend, LinkClassesLegend) {
    LegendScope s;
    CovColorStyle = 3;
    CovLegendPos = 3;
    float bri = 70;
    const LegendLayout l = DrawLegend(s.box, bri);
    EXPECT_EQ(l.C, 3);
    EXPECT_EQ(l.kind, 3);
    const int widest = std::max({std::lround(2 * s.box.TextWidth(std::string("<-3"))),
                                 std::lround(2 * s.box.TextWidth(std::string(">=3")))});
    EXPECT_EQ(l.W, widest);
    EXPECT_EQ(l.x0, 3);
    EXPECT_EQ(l.y0, 260 - 3 - 3 * l.H);
    const int y = l.y0 + 2 * l.H + 2;
    // Black at the left of each cell, the full colour at the right; no outline.
    EXPECT_EQ(s.At(l.x0 + 3, y), 0u);
    EXPECT_EQ(s.At(l.x0 + l.W, y), VbRgb(255, 0, 0));
    EXPECT_EQ(s.At(2 * l.W + l.x0, y), VbRgb(255, 255, 0));
    EXPECT_EQ(s.At(3 * l.W + l.x0, y), VbRgb(0, 233, 0));
    EXPECT_EQ(LastLegendKind, 4);
    EXPECT_EQ(CovColorStyle, 0);
    // The middle column has no label: its label row is frame fill only.
    bool inked = false;
    for (int x = l.x0 + l.W + 3; x < l.x0 + 2 * l.W; ++x)
        for (int yy = l.y0 + l.H; yy < l.y0 + 2 * l.H; ++yy) inked |= s.At(x, yy) != VbRgb(200, 200, 200);
    EXPECT_FALSE(inked);
}

namespace {

// Draws a rainbow map picture of w x h pixels into the scope's box: altitude(x, y) in m, the
// colour range loM..hiM, the colour file of the program folder spread over it.
template <class F>
void RainbowMapInto(LegendScope& s, int w, int h, float loM, float hiM, F altitude) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    ElevGrid.Resize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(std::lround(altitude(x, y)));
    MapHeader = MapHeaderRecord();
    MapHeader.MapSizeKm = 30;
    MapHeader.MapDrawMode = 5;
    MapHeader.MapColorMinElev = loM;
    MapHeader.MapColorMaxElev = hiM;
    MapColors = {};
    MapColorScale = 0;
    TerrainColorFile = std::string(VANTREL_BIN_DIR) + "/colors.dat";
    PrepareMapColors();
    BusyState = 1;
    FIBITMAP* dib = ComposeMapBitmap();
    BusyState = 0;
    ASSERT_NE(dib, nullptr);
    ASSERT_TRUE(BitmapToPicture(s.box, dib));
    UnloadBitmap(dib);
}

}  // namespace

TEST(Legend, RainbowMapWithEveryLegendForReview) {
    LegendScope s(480, 320);
    RainbowMapInto(s, 480, 320, 0, 1500, [](int x, int y) {
        const double hx = (x - 200) / 70.0, hy = (y - 170) / 60.0;
        return 100 + 1300 * std::exp(-(hx * hx + hy * hy)) + x * 0.4;
    });
    float bri = 70;
    MapLegendPos = 1;
    DrawLegend(s.box, bri);
    CovColorStyle = 1;
    CovLegendPos = 2;
    RainbowLevels[0] = -95;
    RainbowLevels[10] = -45;
    DrawLegend(s.box, bri);
    CovColorStyle = 2;
    CovLegendPos = 4;
    RainbowLevels[0] = 0;
    RainbowLevels[10] = 100;
    DrawLegend(s.box, bri);
    CovColorStyle = 3;
    CovLegendPos = 3;
    DrawLegend(s.box, bri);
    EXPECT_TRUE(s.box.image().save(QString::fromStdString(ArtifactDir() + "/legend_kinds.png")));
    MapHeader = MapHeaderRecord();
    ElevGrid.Resize(1, 1);
}


TEST(Legend, AWideLegendWrapsInsideANarrowPicture) {
    const struct {
        int width, height;
        int16_t corner;
        bool wraps;
        const char* artifact;
    } cases[] = {{320, 240, 1, true, "legend_320.png"}, {320, 240, 4, true, nullptr},
                 {1000, 600, 1, false, "legend_1000.png"}, {1000, 600, 4, false, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, corner " << c.corner);
        LegendScope s(c.width, c.height);
        RainbowMapInto(s, c.width, c.height, 320, 1400, [&](int x, int y) {
            const double hx = (x - 0.4 * c.width) / (0.15 * c.width), hy = (y - 0.5 * c.height) / (0.2 * c.height);
            return 320 + 1080 * std::exp(-(hx * hx + hy * hy));
        });
        MapLegendPos = c.corner;
        float bri = 70;
        const LegendLayout l = DrawLegend(s.box, bri);
        EXPECT_EQ(l.C, 12);
        const int right = l.x0 + l.K * l.W + 3, bottom = l.y0 + (1 + 2 * l.rows) * l.H;
        EXPECT_GE(l.x0, 3);
        EXPECT_LE(right, c.width - 3);
        EXPECT_LE(bottom, c.height - 3);
        if (c.wraps) {
            EXPECT_GE(l.rows, 2);
            EXPECT_GE(l.K * l.rows, l.C);
            EXPECT_LT(l.K * (l.rows - 1), l.C);  // no empty row
        } else {
            EXPECT_EQ(l.rows, 1);
            EXPECT_EQ(l.K, l.C);
        }
        // The frame's corners are its black outline; every column's cell sits in its row.
        EXPECT_EQ(s.At(l.x0, l.y0), 0u);
        EXPECT_EQ(s.At(right, bottom), 0u);
        for (int col = 0; col < l.C; ++col) {
            const int x = l.x0 + (col % l.K) * l.W, y = l.y0 + 2 * l.H * (col / l.K);
            EXPECT_EQ(s.At(x + 3, y + 2 * l.H), 0u) << col;  // the cell's outline corner
        }
        if (c.corner == 4) {
            EXPECT_EQ(right, c.width - 3);
        }
        if (c.artifact) {
            EXPECT_TRUE(s.box.image().save(QString::fromStdString(ArtifactDir() + "/" + c.artifact)));
        }
    }
    MapHeader = MapHeaderRecord();
    ElevGrid.Resize(1, 1);
}

TEST(Legend, LabelGlyphsCanBeToldApart) {
    // The legend's font: digits and the brackets of "(m)" must not look like letters or bars.
    PictureBox box;
    box.SetAutoRedraw(true);
    box.SetPictureSize(40, 40);
    box.SetFont(UiFontName, UiFontSize, false, false);
    const auto glyph = [&](const std::string& text) {
        box.SetBackColor(VbRgb(255, 255, 255));
        box.Cls();
        box.SetForeColor(0);
        box.SetCurrentX(4);
        box.SetCurrentY(4);
        box.Print(text);
        return box.image().copy(0, 0, 40, 40);
    };
    const auto difference = [](const QImage& a, const QImage& b) {
        int sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
        return sum;
    };
    const struct {
        const char* a;
        const char* b;
    } pairs[] = {{"0", "D"}, {"0", "O"}, {"0", "8"}, {"1", "7"}, {"3", "8"}, {"5", "6"}, {"6", "8"}, {"(", "|"}, {")", "|"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(testing::Message() << p.a << " / " << p.b);
        EXPECT_GT(difference(glyph(p.a), glyph(p.b)), 4 * 255);
    }
    // Large enough to read: a text line of 10 pixels at least.
    EXPECT_GE(box.TextHeight(std::string("0")), 10.0);
}
