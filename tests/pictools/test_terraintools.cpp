// Strata, flood and contour lines on the map picture: inclusive limits, solid and AND colours,
// the flood's lake surface and its colour operations, the fill against the sweeps, contour line
// pixels at band edges with bold and the spacing rule on steep ground, one thread against all
// cores, Stop, bad input that leaves the picture as it was, and the dialogs' settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstring>
#include <string>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/parallel.h"
#include "core/settings.h"
#include "core/text.h"
#include "internet/zipextract.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictools/terraindialogs.h"
#include "pictools/terraintools.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A map of w x h cells given by z(x, y) (grid coordinates, y north) under a picture of one
// pixel a cell in one colour, current.
struct MapScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    frmPic* pic = nullptr;
    MapScope(int w, int h, const std::function<int(int, int)>& z, uint32_t colour = 0xFFFFFF, int picW = 0,
             int picH = 0) {
        KeepMode = 0;
        ElevGrid.Resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(z(x, y));
        pic = OpenPicture("", 1, false);
        pic->Source = "mapa.map";
        pic->Picture1->SetPictureSize(picW ? picW : w, picH ? picH : h);
        pic->Picture1->image().fill(QColor::fromRgb(colour));
        pic->PicSet();
        // The map's corners on the picture, so that it is the map picture the flood looks for.
        MapHeader = MapHeaderRecord();
        MapHeader.MapCenterLon = -43.5f;
        MapHeader.MapCenterLat = -22.5f;
        MapHeader.MapSizeKm = 20;
        ComputeMapCorners(MapHeader);
        pic->Pictype = 1;
        pic->lon1 = MapCorners.lon1, pic->lat1 = MapCorners.lat1;
        pic->lon3 = MapCorners.lon3, pic->lat3 = MapCorners.lat3;
        CurrentPicture = pic;
        Plot.Area = 0;
    }
    ~MapScope() {
        SetWorkerSlots(0);
        ScriptedUi().yieldAction = nullptr;
        ElevGrid.Resize(1, 1);
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        Plot.Area = 0;
    }
    QImage Shown() const { return pic->Picture1->image().copy(); }
    // The picture pixel of grid cell (x, y).
    QRgb Cell(int x, int y) const { return pic->Picture1->image().pixel(x, ElevGrid.UBoundY() - y); }
};

constexpr uint32_t kBlue = 0xFF0000u;  // RGB value: blue in the third byte

// ---- strata ----

TEST(StratifyPicture, LimitsAreInclusiveSolidCopiesAndOtherwiseAnds) {
    struct Case {
        bool solid;
        uint32_t colour;  // RGB value
        QRgb inside;
    } cases[] = {{true, 0x0000FF, qRgb(255, 0, 0)},  // solid red
                 {false, 0xFFFFFF, qRgb(0x80, 0x90, 0xA0)},  // white ANDs to the picture itself
                 {false, 0x000000, qRgb(0, 0, 0)},           // black blackens
                 {false, 0x0F00F0, qRgb(0x80, 0x00, 0x00)}};  // F0 & 80, 00 & 90, 0F & A0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour);
        MapScope s(20, 10, [](int x, int) { return 100 + x; }, 0x8090A0);
        Plot.Area = c.solid ? 2 : 0;
        StratifyPicture(105, 110, c.colour);
        ASSERT_EQ(s.keep.questions.size(), 1u);
        EXPECT_EQ(s.keep.questions[0], L("Manter ") + L("cores") + L(" na imagem ?"));
        for (int x = 0; x < 20; ++x) {
            const QRgb want = x >= 5 && x <= 10 ? c.inside : qRgb(0x80, 0x90, 0xA0);
            EXPECT_EQ(s.Cell(x, 3) & 0xFFFFFF, want & 0xFFFFFF) << x;
        }
    }
}

TEST(StratifyPicture, LimitsThatAreNotWholeMetresTakeTheWholeAltitudesBetween) {
    // Cells at 100, 101, 110 and 111 m: of the band 100.5 .. 110.2 only 101 and 110 lie inside.
    const int heights[] = {100, 101, 110, 111};
    MapScope s(4, 2, [&](int x, int) { return heights[x]; }, 0x8090A0);
    Plot.Area = 2;
    StratifyPicture(100.5f, 110.2f, 0x0000FF);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(s.Cell(x, 1) & 0xFFFFFF, (x == 1 || x == 2 ? qRgb(255, 0, 0) : qRgb(0x80, 0x90, 0xA0)) & 0xFFFFFF)
            << heights[x];
}

TEST(StratifyPicture, MinimumAboveMaximumChangesNothingAndStillAsks) {
    MapScope s(20, 10, [](int x, int) { return 100 + x; });
    Plot.Area = 2;
    const QImage before = s.Shown();
    StratifyPicture(110, 105, 0);
    EXPECT_TRUE(s.Shown() == before);
    EXPECT_EQ(s.keep.questions.size(), 1u);
}

TEST(StratifyPicture, SelectionBeyondTheGridIsClamped) {
    MapScope s(20, 10, [](int, int) { return 5; });
    Plot.Area = 2;
    ShapeControl& sel = s.pic->Shape2();
    sel.visible = true;
    sel.left = 15, sel.top = 6, sel.width = 100, sel.height = 100;
    StratifyPicture(0, 10, 0);
    const QImage shown = s.Shown();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, x >= 15 && y >= 6 ? 0u : 0xFFFFFFu);
}

// ---- flood ----

TEST(FloodPicture, LevelAtTheCursorGivesTheLakeSurfaceThatLowerCellsStop) {
    // A lake at 50 m crossed by a ditch at 40 m on column 10; the cursor on the western part.
    MapScope s(20, 10, [](int x, int y) { return x == 10 ? 40 : (y == 9 ? 60 : 50); });
    CursorGridX = 3, CursorGridY = 4;
    FloodPicture(kBlue, -1, 0);
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(s.keep.questions[0], L("Manter ") + L("cor") + L(" na imagem ?"));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(s.Cell(x, y) & 0xFFFFFF, x < 10 && y < 9 ? 0x0000FFu : 0xFFFFFFu) << x << "," << y;
}

TEST(FloodPicture, HeightZeroFloodsConnectedLowerCellsDiagonalsIncluded) {
    // A pit at 10 m joined only diagonally to the start's basin at 20 m; walls at 90 m.
    MapScope s(8, 8, [](int x, int y) {
        if (x == 2 && y == 2) return 20;
        if (x == 3 && y == 3) return 10;
        if (x == 6 && y == 6) return 5;  // low but walled in
        return 90;
    });
    CursorGridX = 2, CursorGridY = 2;
    FloodPicture(kBlue, 0, 0);
    EXPECT_EQ(s.Cell(2, 2) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.Cell(3, 3) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.Cell(6, 6) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(s.Cell(2, 3) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(FloodPicture, OperationsAndTheStartPixelCopied) {
    struct Case {
        int16_t mode;
        QRgb start, other;
    } cases[] = {
        {0, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {1, qRgb(0, 0, 0), qRgb(128, 0, 0)},   // (255 + 0) / 2 = 127.5 -> 128; (1 + 0) / 2 -> 0
        {2, qRgb(0, 0, 0), qRgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MapScope s(5, 5, [](int, int) { return 7; }, 0xFF0101);  // red 255, green 1, blue 1
        CursorGridX = 1, CursorGridY = 1;
        FloodPicture(0x000000, 3, c.mode);
        EXPECT_EQ(s.Cell(1, 1) & 0xFFFFFF, c.start & 0xFFFFFF);
        EXPECT_EQ(s.Cell(4, 4) & 0xFFFFFF, c.other & 0xFFFFFF);
    }
}

TEST(FloodPicture, AStartWithoutQualifyingNeighbourColoursOnePixel) {
    MapScope s(6, 6, [](int x, int y) { return x == 2 && y == 3 ? 10 : 30; });
    CursorGridX = 2, CursorGridY = 3;
    FloodPicture(kBlue, 5, 1);
    const QImage shown = s.Shown();
    int coloured = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) coloured += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
    EXPECT_EQ(coloured, 1);
    EXPECT_EQ(s.Cell(2, 3) & 0xFFFFFF, 0x0000FFu);  // copied, although the mode adds
}

TEST(FloodPicture, StopLeavesThePictureAndAsksNothing) {
    MapScope s(50, 50, [](int, int) { return 1; });
    const QImage before = s.Shown();
    CursorGridX = 10, CursorGridY = 10;
    ScriptedUi().yieldAction = [] { StopTask(); };
    FloodPicture(kBlue, 0, 0);
    EXPECT_TRUE(s.Shown() == before);
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
}

TEST(FloodPicture, CursorOffTheMapIsClampedToItsEdge) {
    MapScope s(10, 10, [](int x, int) { return x < 5 ? 1 : 9; });
    CursorGridX = -40, CursorGridY = 900;
    FloodPicture(kBlue, 0, 0);
    EXPECT_EQ(s.Cell(0, 9) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.Cell(4, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(s.Cell(5, 0) & 0xFFFFFF, 0xFFFFFFu);
}

// A square spiral corridor at 0 m in walls of 100 m, from the centre outward.
void SpiralLake(ElevationGrid& g, int n) {
    g.Resize(n, n);
    g.Fill(100);
    int x = n / 2, y = n / 2, len = 1, dir = 0;
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    while (true) {
        for (int rep = 0; rep < 2; ++rep) {
            for (int i = 0; i < len; ++i) {
                if (!g.Inside(x, y)) return;
                g.At(x, y) = 0;
                x += dx[dir], y += dy[dir];
            }
            dir = (dir + 1) % 4;
        }
        len += 2;
    }
}

TEST(FloodMarks, TheFillMarksWhatTheSweepsMark) {
    ElevationGrid g;
    for (int n : {1, 2, 41, 60}) {
        SCOPED_TRACE(n);
        SpiralLake(g, n);
        for (float height : {0.0f, -1.0f, 150.0f}) {
            const auto fill = FloodMarks(g, n / 2, n / 2, height);
            const auto sweeps = FloodMarksBySweeps(g, n / 2, n / 2, height);
            EXPECT_EQ(fill, sweeps) << height;
            EXPECT_EQ(fill.at(static_cast<size_t>(n / 2) * n + n / 2), 1);
        }
    }
}

// A block of cells without data (their placeholder 0 m) in a plain at 100 m: no band takes them
// (strata 0..100 colour the plain only), and a flood at the plain's level neither covers nor
// crosses them (a plain split by the block floods its own side).
TEST(FloodPicture, CellsWithoutDataAreNeitherStratifiedNorFlooded) {
    MapScope s(20, 10, [](int x, int) { return x >= 8 && x <= 11 ? 0 : 100; });
    for (int y = 0; y < 10; ++y)
        for (int x = 8; x <= 11; ++x) ElevGrid.MarkVoid(x, y);
    Plot.Area = 2;
    StratifyPicture(0, 100, 0x0000FF);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(s.Cell(x, 3) & 0xFFFFFF, x >= 8 && x <= 11 ? 0xFFFFFFu : 0xFF0000u) << x;
    MapScope t(20, 10, [](int x, int) { return x >= 8 && x <= 11 ? 0 : 100; });
    for (int y = 0; y < 10; ++y)
        for (int x = 8; x <= 11; ++x) ElevGrid.MarkVoid(x, y);
    CursorGridX = 3, CursorGridY = 4;
    FloodPicture(kBlue, 5, 0);
    for (int x = 0; x < 20; ++x) EXPECT_EQ(t.Cell(x, 4) & 0xFFFFFF, x < 8 ? 0x0000FFu : 0xFFFFFFu) << x;
}

// ---- contours ----

TEST(DrawContours, LinePixelsOnTheEastAndNorthSideOfEachBandEdge) {
    // Two columns at the west altitude, two at the east one: a line on the first eastern column
    // when their bands (floor of altitude / 50) differ.
    struct Case {
        int west, east;
        bool line;
    } cases[] = {{49, 50, true}, {0, -1, true}, {-1, 0, true}, {-50, -51, true}, {-51, -50, true},
                 {50, 99, false}, {0, 49, false}, {-50, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.west) + " | " + std::to_string(c.east));
        MapScope s(4, 3, [&](int x, int) { return x < 2 ? c.west : c.east; }, 0xFFFFFF);
        DrawContours(50, 0x000000, false, false);
        ASSERT_EQ(s.keep.questions.size(), 1u);
        EXPECT_EQ(s.keep.questions[0], L("Manter ") + "50.00" + L(" (m) curva de nível") + L(" na imagem ?"));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) EXPECT_EQ((s.Cell(x, y) & 0xFFFFFF) == 0, c.line && x == 2) << x << "," << y;
    }
}

TEST(DrawContours, AddHalvesWithEvenHalvesMultiplyByWhiteKeeps) {
    struct Case {
        bool add;
        uint32_t colour;
        QRgb line;
    } cases[] = {{true, 0x000000, qRgb(128, 0, 100)},  // 255/2 -> 128, 1/2 -> 0, 200/2 = 100
                 {false, 0xFFFFFF, qRgb(255, 1, 200)},
                 {false, 0x000000, qRgb(0, 0, 0)}};
    for (const Case& c : cases) {
        MapScope s(4, 4, [](int x, int) { return x < 2 ? 49 : 50; }, 0xFF01C8);
        DrawContours(50, c.colour, c.add, false);
        EXPECT_EQ(s.Cell(2, 2) & 0xFFFFFF, c.line & 0xFFFFFF);
        EXPECT_EQ(s.Cell(1, 2) & 0xFFFFFF, 0xFF01C8u);
    }
}

TEST(DrawContours, BoldAlsoWritesThePixelUpAndToTheLeft) {
    // A band edge on grid column 3 (49 | 50 m) and a 50 m cell in the north-west corner.
    MapScope s(6, 6, [](int x, int y) { return x >= 3 || (x == 0 && y == 5) ? 50 : 49; }, 0x808080);
    DrawContours(50, 0x000000, true, true);
    const QImage shown = s.Shown();
    ASSERT_TRUE(test::SaveArtifact(shown, "pictools_contours_bold.png"));
    // Picture pixels: the lines on column 3 (every row) and at (0, 0) and (1, 0) on the top row;
    // the bold copies on column 2 (rows 0..4: one up from each line pixel) and at (0, 0) itself.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool line = x == 3 || (y == 0 && x <= 2) || (x == 2 && y <= 4);
            EXPECT_EQ(shown.pixel(x, y) & 0xFFFFFF, line ? 0x404040u : 0x808080u) << x << "," << y;
        }
}

TEST(DrawContours, BoldLinesThinWhereTheyWouldLieCloserThanFourPixels) {
    // Ground rising 3 m a pixel eastward: lines of 10 m lie 3.3 px apart, enough for thin lines
    // (3 px) but not for bold ones (4 px), which keep only the 50 m levels; lines of 13 m lie
    // 4.3 px apart and stay whole in bold too.
    struct Case {
        float interval;
        bool bold;
        float drawn;  // the interval of the lines drawn
    } cases[] = {{10, false, 10}, {10, true, 50}, {13, true, 13}, {13, false, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.interval) + (c.bold ? " bold" : " thin"));
        MapScope s(120, 8, [](int x, int) { return 3 * x; }, 0xFFFFFF);
        DrawContours(c.interval, 0x000000, false, c.bold);
        const int y = 4;  // a middle row, its gradient whole
        auto edge = [&](int x) {
            return x >= 1 && x <= 118 &&
                   std::floor(3.0f * x / c.drawn) != std::floor(3.0f * (x - 1) / c.drawn);
        };
        for (int x = 2; x < 118; ++x) {
            const bool want = edge(x) || (c.bold && edge(x + 1));
            EXPECT_EQ((s.Cell(x, y) & 0xFFFFFF) == 0, want) << x;
        }
    }
}

TEST(DrawContours, FlatTerrainHasNoLineAndStillAsks) {
    MapScope s(4000, 4000, [](int, int) { return 321; }, 0x336699);
    const QImage before = s.Shown();
    DrawContours(10, 0, false, true);
    EXPECT_TRUE(s.Shown() == before);
    EXPECT_EQ(s.keep.questions.size(), 1u);
}

TEST(DrawContours, BadIntervalsAndSmallPicturesDrawNothingAndAskNothing) {
    struct Case {
        float interval;
        int picW, picH;
    } cases[] = {{0, 0, 0},      {-50, 0, 0},    {NAN, 0, 0},         {INFINITY, 0, 0}, {0.00001f, 0, 0},
                 {0.499f, 0, 0}, {100000, 0, 0}, {1e30f, 0, 0}, {50, 29, 30},     {50, 30, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        MapScope s(30, 30, [](int x, int y) { return x * 7 + y * 3; }, 0xFFFFFF, c.picW, c.picH);
        const QImage before = s.Shown();
        DrawContours(c.interval, 0, false, false);
        EXPECT_TRUE(s.Shown() == before);
        EXPECT_TRUE(s.keep.questions.empty());
        StratifyPicture(0, 1000, 0);
        EXPECT_EQ(s.keep.questions.size(), c.picW ? 0u : 1u);  // the strata run where the picture fits
        if (c.picW) {
            EXPECT_TRUE(s.Shown() == before);
        }
        EXPECT_EQ(BusyState, 0);
    }
    MapScope one(1, 1, [](int, int) { return 5; });
    DrawContours(0.5f, 0, false, true);
    StratifyPicture(0, 10, 0);
    CursorGridX = 0, CursorGridY = 0;
    FloodPicture(0, 1, 2);
    EXPECT_EQ(one.keep.questions.size(), 3u);
}

TEST(DrawContours, StopLeavesThePictureUnchanged) {
    MapScope s(200, 200, [](int x, int y) { return x + y; });
    const QImage before = s.Shown();
    ScriptedUi().yieldAction = [] { StopTask(); };
    DrawContours(10, 0, false, false);
    EXPECT_TRUE(s.Shown() == before);
    EXPECT_TRUE(s.keep.questions.empty());
}

// Rugged made-up terrain for the thread comparisons.
int Rugged(int x, int y) {
    return static_cast<int>(400 + 300 * std::sin(x * 0.05) * std::cos(y * 0.07) + 60 * std::sin(x * 0.9 + y * 0.4) +
                            (x * 31 + y * 17) % 13);
}

TEST(TerrainTools, OneThreadDrawsWhatAllCoresDraw) {
    for (int tool = 0; tool < 3; ++tool) {
        SCOPED_TRACE(tool);
        QImage one, all;
        for (int threads : {1, 0}) {
            MapScope s(301, 257, Rugged, 0x4080C0);
            SetWorkerSlots(threads);
            if (tool == 0) StratifyPicture(300, 500, 0x00FF00);
            if (tool == 1) DrawContours(10, 0x102030, false, true);
            if (tool == 2) DrawContours(7.5f, 0x102030, true, false);
            (threads == 1 ? one : all) = s.Shown();
        }
        EXPECT_TRUE(one == all);
    }
}

TEST(DrawContours, VectorLoopsAndAllCoresDrawWhatPortableLoopsDrawOnOneThread) {
    // Rugged and noisy ground, whole grids and boxes off the edges, every interval size the bands
    // meet (thinned on the steep parts), add and multiply, thin and bold, one thread and all cores
    // (a tall grid: more row blocks than bold keeps rows for at once).
    struct Ground {
        int w, h;
        bool noisy;
    } grounds[] = {{301, 257, false}, {700, 90, true}, {40, 1500, true}, {9, 9, true}, {1, 5, false}, {5, 1, true}};
    for (const Ground& gr : grounds) {
        ElevationGrid g;
        g.Resize(gr.w, gr.h);
        for (int y = 0; y < gr.h; ++y)
            for (int x = 0; x < gr.w; ++x)
                g.At(x, y) = static_cast<int16_t>(
                    gr.noisy ? static_cast<int>(((x * 2654435761u + y * 40503u) >> 7) % 3000) - 500 : Rugged(x, y));
        PixelBuffer start;
        AllocPixels(start, gr.w + 3, gr.h + 2);
        for (int y = 1; y <= gr.h + 2; ++y)
            for (int x = 0; x < gr.w + 3; ++x) start.Row(y)[x] = (x * 2654435761u) ^ (y * 97531u);
        const PixelRange ranges[] = {{0, 0, gr.w - 1, gr.h - 1},
                                     {std::min(3, gr.w - 1), std::min(2, gr.h - 1), gr.w - 1, gr.h - 1},
                                     {gr.w / 3, gr.h / 4, gr.w / 2, gr.h / 2}};
        for (const PixelRange& range : ranges)
            for (float interval : {10.0f, 7.5f, 0.5f, 1.0f, 200.0f})
                for (int mode = 0; mode < 4; ++mode)
                {
                    SCOPED_TRACE(std::to_string(gr.w) + "x" + std::to_string(gr.h) + " box " +
                                 std::to_string(range.left) + "," + std::to_string(range.top) + " interval " +
                                 std::to_string(interval) + " mode " + std::to_string(mode));
                    const bool add = mode & 1, bold = mode & 2;
                    // The portable loops on one thread against the vector ones and all cores.
                    PixelBuffer one = start;
                    SetWorkerSlots(1);
                    UsePortableContourLoops(true);
                    ASSERT_TRUE(ContourPixels(one, g, range, interval, 0x8090A0, add, bold, {}));
                    for (int run = 0; run < 3; ++run) {
                        SetWorkerSlots(run == 0 ? 1 : 0);
                        UsePortableContourLoops(run == 2);
                        PixelBuffer other = start;
                        ASSERT_TRUE(ContourPixels(other, g, range, interval, 0x8090A0, add, bold, {}));
                        for (int y = 1; y <= gr.h + 2; ++y)
                            ASSERT_EQ(std::memcmp(one.Row(y), other.Row(y), (gr.w + 3) * 4u), 0) << run << " row " << y;
                    }
                    UsePortableContourLoops(false);
                }
    }
    SetWorkerSlots(0);
}

// The sample SRTM tile S23W044 (3 arc seconds, made up steep coastal range), ncols x nrows of its
// north-east part as the grid; false when it cannot be read.
bool LoadSampleTerrain(int n) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/srtm";
    const std::string zip = std::string(testpaths::SourceDir()) + "/data/samples/srtm/S23W044.hgt.zip";
    if (!UnzipArchive(zip, folder)) return false;
    const std::string bytes = test::ReadFileBytes(folder + "/S23W044.hgt");
    if (bytes.size() != 1201u * 1201u * 2u) return false;
    ElevGrid.Resize(n, n);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const size_t i = (static_cast<size_t>(r) * 1201 + static_cast<size_t>(1201 - n + c)) * 2;
            auto v = static_cast<int16_t>((static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]));
            if (v == -32768) v = 0;
            ElevGrid.At(c, n - 1 - r) = v;
        }
    return true;
}

TEST(DrawContours, SpacingRuleThinsSteepGroundAndKeepsGentleGround) {
    constexpr int n = 600;
    MapScope s(n, n, [](int, int) { return 0; }, 0xFFFFFF);
    ASSERT_TRUE(LoadSampleTerrain(n));
    // The lines of every 10 m without the rule: each cell whose band differs from its west or south.
    QImage every(n, n, QImage::Format_RGB32);
    every.fill(Qt::white);
    int everyCount = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int r = n - 1 - y;
            const auto band = [](int z) { return static_cast<int>(std::floor(z / 10.0)); };
            const int b0 = band(ElevGrid.At(x, r));
            if (b0 != band(ElevGrid.At(std::max(0, x - 1), r)) || b0 != band(ElevGrid.At(x, std::max(0, r - 1)))) {
                every.setPixel(x, y, qRgb(0, 0, 0));
                ++everyCount;
            }
        }
    ASSERT_TRUE(test::SaveArtifact(every, "pictools_contours_10m_every_line.png"));
    DrawContours(10, 0x000000, false, false);
    const QImage drawn = s.Shown();
    ASSERT_TRUE(test::SaveArtifact(drawn, "pictools_contours_10m_spacing_rule.png"));
    int drawnCount = 0, extra = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const bool d = (drawn.pixel(x, y) & 0xFFFFFF) == 0, e = (every.pixel(x, y) & 0xFFFFFF) == 0;
            drawnCount += d;
            extra += d && !e;
        }
    EXPECT_EQ(extra, 0);  // thinned lines are lines of the full family
    EXPECT_LT(drawnCount, everyCount * 9 / 10);  // steep ground no longer solid
    EXPECT_GT(drawnCount, everyCount / 10);
    // Gentle ground (a slope of 1 m a cell) keeps every pixel of the full family.
    MapScope g(100, 100, [](int x, int y) { return x / 2 + y / 3; }, 0xFFFFFF);
    DrawContours(10, 0x000000, false, false);
    const QImage gentle = g.Shown();
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const int r = 99 - y;
            const auto z = [](int cx, int cy) { return cx / 2 + cy / 3; };
            const int b0 = z(x, r) / 10;
            const bool want = b0 != z(std::max(0, x - 1), r) / 10 || b0 != z(x, std::max(0, r - 1)) / 10;
            ASSERT_EQ((gentle.pixel(x, y) & 0xFFFFFF) == 0, want) << x << "," << y;
        }
}

TEST(TerrainTools, ScreenshotsOverTheSampleMap) {
    constexpr int n = 600;
    MapScope s(n, n, [](int, int) { return 0; }, 0xFFFFFF);
    ASSERT_TRUE(LoadSampleTerrain(n));
    QImage& img = s.pic->Picture1->image();
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int z = ElevGrid.At(x, n - 1 - y), v = std::clamp(60 + z / 4, 0, 255);
            img.setPixel(x, y, z <= 0 ? qRgb(40, 80, 160) : qRgb(v, std::min(255, v + 30), v / 2));
        }
    s.pic->PicSet();
    Plot.Area = 2;
    StratifyPicture(300, 500, 0x2060E0);  // RGB value: red E0, green 60, blue 20
    ASSERT_TRUE(test::SaveArtifact(s.Shown(), "pictools_strata.png"));
    CursorGridX = n / 2, CursorGridY = n / 2;
    FloodPicture(0xFF0000, 60, 2);
    const QImage flooded = s.Shown();
    ASSERT_TRUE(test::SaveArtifact(flooded, "pictools_flood.png"));
    EXPECT_EQ(s.keep.questions.size(), 2u);
}

// ---- dialogs ----

TEST(TerrainDialogs, ContourIntervalIsTheDrawingPropertiesSetting) {
    SaveSettingValue("Contour", "50");
    SaveSettingValue("ContourMod", "1");
    {
        frmContour d;
        EXPECT_EQ(FromQ(d.Text1->text()), "50");
        EXPECT_TRUE(d.Option1[0]->isChecked());
        EXPECT_EQ(d.Colour(), StoredContourColour());
        d.Text1->setText(QStringLiteral(" 25 "));
        d.Command4_Click();  // bold lines
        EXPECT_TRUE(d.Label1->font().bold());
        EXPECT_FALSE(d.Command4->font().bold());
        d.Command1_Click();
        EXPECT_TRUE(d.RunRequested);
        EXPECT_FLOAT_EQ(d.Interval, 25);
        EXPECT_TRUE(d.Bold);
        EXPECT_TRUE(d.Add);
        test::GrabAndSave(d, "pictools_frmContour.png");
    }
    EXPECT_EQ(GetSettingValue("Contour", ""), "25");
    // The map drawing's limits: 0.5 m up to, not including, 100,000 m.
    for (const char* bad : {"abc", "0", "-5", "0.00001", "0.49", "100000", "1e30"}) {
        frmContour d;
        d.Text1->setText(QString::fromLatin1(bad));
        ScriptedUi().Clear();
        d.Command1_Click();
        EXPECT_FALSE(d.RunRequested) << bad;
        EXPECT_EQ(ScriptedUi().prompts.size(), 1u) << bad;
    }
    EXPECT_EQ(GetSettingValue("Contour", ""), "25");
    for (const char* limit : {"0.5", "99999"}) {
        frmContour d;
        d.Text1->setText(QString::fromLatin1(limit));
        d.Command1_Click();
        EXPECT_TRUE(d.RunRequested) << limit;
    }
    SaveSettingValue("Contour", "25");
    frmContour d;
    d.Command3_Click();
    EXPECT_EQ(FromQ(d.Text1->text()), "50");
    EXPECT_EQ(d.Colour(), kDefaultContourColour);
    EXPECT_TRUE(d.Option1[1]->isChecked());
}

TEST(TerrainDialogs, FloodSavesTheHeightShownBeforeLevelling) {
    SaveSettingValue("FloodHeight", "12");
    SaveSettingValue("FloodMod", "7");
    {
        frmFlood d;
        EXPECT_FALSE(d.Check1->isChecked());
        EXPECT_TRUE(d.Mode[2]->isChecked());
        d.Check1->click();
        EXPECT_FALSE(d.Text1->isEnabled());
        d.Command2_Click();
        EXPECT_TRUE(d.RunRequested);
        EXPECT_LT(d.Height, 0);
        test::GrabAndSave(d, "pictools_frmFlood.png");
    }
    EXPECT_EQ(GetSettingValue("FloodHeight", ""), "12");
    SaveSettingValue("FloodHeight", "-1");
    frmFlood d;
    EXPECT_TRUE(d.Check1->isChecked());
    EXPECT_FALSE(d.Text1->isEnabled());
}

TEST(TerrainDialogs, StrataSolidFlagAndSettings) {
    Plot.Area = 1;
    SaveSettingValue("Strath1", "10");
    SaveSettingValue("Strath2", "abc");
    frmStrat d;
    EXPECT_FALSE(d.Check1->isChecked());
    d.Check1->click();
    EXPECT_EQ(Plot.Area, 3);
    ScriptedUi().Clear();
    d.Command2_Click();  // "abc" is no number: asked to type numbers, the window stays
    EXPECT_FALSE(d.RunRequested);
    EXPECT_EQ(ScriptedUi().prompts.size(), 1u);
    d.Text2->setText(QStringLiteral("5"));
    d.Command2_Click();
    EXPECT_TRUE(d.RunRequested);
    EXPECT_FLOAT_EQ(d.MinAltitude, 10);
    EXPECT_FLOAT_EQ(d.MaxAltitude, 5);
    EXPECT_EQ(GetSettingValue("Strath2", ""), "5");
    test::GrabAndSave(d, "pictools_frmStrat.png");
    d.Check1->click();
    EXPECT_EQ(Plot.Area, 1);
    Plot.Area = 0;
}

}  // namespace
}  // namespace vantrel
