// The visual coverage: its sampling, the line-of-sight test of one radial against values worked by
// hand over small synthetic terrain, full runs into a picture (fill, outline, keep question,
// observer off the picture, Stop, odd inputs), one thread against all cores, the planned painting
// against drawing every cell with the box's primitives, and a run over the sample map saved under
// test-artifacts.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "coverage/visual.h"
#include "geo/georef.h"
#include "mapworld.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "boxstate.h"
#include "samplemap.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

constexpr int32_t kFill = 0x00FFFF;     // yellow
constexpr int32_t kOutline = 0xFF0000;  // blue
constexpr int32_t kWhite = 0xFFFFFF;

// A square map of side cells of 100 m, flat at 100 m, a white map picture of it (one pixel a
// cell), one unit in the middle as the observer with its eye 2 m above the ground, a target 2 m
// above the ground, the whole circle, the band up to dMaxKm, solid yellow fill and no outline.
struct VisualScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    frmPic* pic = nullptr;
    int side = 0;
    explicit VisualScope(int sideCells = 41, float dMaxKm = 1.5f, int pictureSide = 0) : side(sideCells) {
        test::MakeFlatMap(side, (side - 1) * 0.1f, 100);
        const int pictureCells = pictureSide > 0 ? pictureSide : side;
        pic = test::OpenMapPicture(pictureCells, pictureCells);

        InitNetTables(1, 1, 1);
        PlaceUnit(side / 2, side / 2);
        Units[1].Elev = 100;
        test::VisualObserver(2, 1, 0.001f, dMaxKm);
        Plot.Area = 1 | 2;
        Plot.VisualColor = kFill;
        Plot.Contour = 0;
        Plot.ColorContour = kOutline;
        SetWorkerSlots(1);
        ScriptedUi().Clear();
    }
    ~VisualScope() {
        SetWorkerSlots(0);
        BusyState = 0;
        test::ClearMap();
        InitNetTables(1, 2, 1);
    }
    void PlaceUnit(int x, int y) { test::PlaceAtPixel(*pic, 1, static_cast<float>(x), static_cast<float>(y)); }
    // A ring of cells at 150 m whose distance from the centre lies within from..to cells.
    void Ring(double from, double to) {
        const int c = side / 2;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double r = std::hypot(x - c, y - c);
                if (r >= from && r <= to) ElevGrid.At(x, y) = 150;
            }
    }
    int32_t At(int x, int y) const { return pic->Picture1->Point(x, y) & 0xFFFFFF; }
    // Pixels of a colour within the distance band from..to of the centre (or of cx, cy).
    int Count(int32_t colour, double from, double to, int cx = -1, int cy = -1) const {
        if (cx < 0) cx = cy = side / 2;
        int n = 0;
        for (int y = 0; y < pic->Picture1->PixelHeight(); ++y)
            for (int x = 0; x < pic->Picture1->PixelWidth(); ++x) {
                const double r = std::hypot(x - cx, y - cy);
                if (r >= from && r <= to && At(x, y) == colour) ++n;
            }
        return n;
    }
    // The sight of a run from the centre cell with the scope's settings.
    VisualSight Sight() const {
        VisualSight s;
        s.px = s.py = static_cast<float>(side / 2);
        s.W = s.H = side - 1;
        s.eyeM = Units[1].Elev + Plot.SensorH;
        s.targetM = Plot.TargetH;
        s.aboveGround = VisualAboveGround;
        s.tanMin = static_cast<float>(std::tan(VisualAngleMin * M_PI / 180));
        s.tanMax = static_cast<float>(std::tan(VisualAngleMax * M_PI / 180));
        s.geo = VisualRadialGeometry(s.W, s.H, MapHeader.MapSizeKm, s.px, s.py, Plot.DMin, Plot.DMax);
        return s;
    }
};

TEST(VisualGeometry, SamplesAndFirstSampleFromTheBand) {
    struct Case {
        const char* what;
        float px, dMin, dMax;
        int samples, first;
        float dMaxKm, stepM;
    };
    // Grid 100 x 100 over 10 km (100 m a pixel).
    const Case cases[] = {
        {"band inside the map", 50, 0.25f, 2, 20, 2, 2, 100},  // 0.25 km = 2.5 pixels: halves to even
        {"band beyond the map", 50, 0.375f, 50, 71, 4, 7.1f, 100},  // the middle: round(hypot(50, 50))
        {"minimum above maximum", 50, 5, 2, 20, 20, 2, 100},
        {"tiny band", 50, 0, 0, 2, 1, 0.01f, 5},
        {"observer in a corner", 0, 0.001f, 1000, 141, 1, 14.1f, 100},  // the far corner as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const VisualGeometry g = VisualRadialGeometry(100, 100, 10, c.px, c.px, c.dMin, c.dMax);
        EXPECT_EQ(g.samples, c.samples);
        EXPECT_EQ(g.first, c.first);
        EXPECT_FLOAT_EQ(g.dMaxKm, c.dMaxKm);
        EXPECT_NEAR(g.stepM, c.stepM, 0.01);
    }
}

// East radial from the middle of a flat 100 m map, eye 102 m, a 150 m wall five cells east.
// Worked by hand (drop = d^2 / 12,750,000 m):
//   j = 5 (500 m): h = 150 - 0.0196 - 102 = 47.9804, tangent 0.0959608: the new horizon.
//   j = 6 (600 m): a target 60 m above the ground: T = 100 - 0.0282 - 102 + 60 = 57.9718,
//     tangent 0.0966196 > 0.0959608: visible.
//   j = 7 (700 m): T = 57.9616, tangent 0.0828023 < horizon: hidden.
TEST(VisualRadial, WallWorkedByHand) {
    VisualScope s;
    ElevGrid.At(25, 20) = 150;
    VisualRadial r;
    Plot.TargetH = 2;
    VisualTestRadial(s.Sight(), 90, r);
    ASSERT_EQ(r.count, 15);
    for (int j = 1; j <= 15; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(r.visible[static_cast<size_t>(j)], j <= 5 ? 1 : 0);
    }
    Plot.TargetH = 60;
    VisualTestRadial(s.Sight(), 90, r);
    const uint8_t expected[16] = {0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int j = 1; j <= 15; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(r.visible[static_cast<size_t>(j)], expected[j]);
    }
    // Westward the terrain is flat: every sample lies above the horizon so far.
    VisualTestRadial(s.Sight(), 270, r);
    ASSERT_EQ(r.count, 15);
    for (int j = 1; j <= 15; ++j) EXPECT_EQ(r.visible[static_cast<size_t>(j)], 1) << j;
}

TEST(VisualRadial, TargetRulesAndAngleWindow) {
    VisualScope s;
    VisualRadial r;
    {
        SCOPED_TRACE("flat terrain, target 0 above ground: each sample ties with the horizon and is seen");
        Plot.TargetH = 0;
        Plot.DMin = 0.375f;  // F = round(3.75) = 4
        VisualTestRadial(s.Sight(), 0, r);
        ASSERT_EQ(r.count, 15);
        for (int j = 1; j <= 15; ++j) EXPECT_EQ(r.visible[static_cast<size_t>(j)], j >= 4 ? 1 : 0) << j;
    }
    {
        SCOPED_TRACE("fixed altitude below the terrain: hidden");
        Plot.DMin = 0.001f;
        VisualAboveGround = false;
        Plot.TargetH = 99;
        VisualTestRadial(s.Sight(), 0, r);
        for (int j = 1; j <= 15; ++j) EXPECT_EQ(r.visible[static_cast<size_t>(j)], 0) << j;
        Plot.TargetH = 103;  // above the eye and the ground
        VisualTestRadial(s.Sight(), 0, r);
        for (int j = 1; j <= 15; ++j) EXPECT_EQ(r.visible[static_cast<size_t>(j)], 1) << j;
        VisualAboveGround = true;
    }
    {
        SCOPED_TRACE("a target exactly at the largest angle is seen, one just above it is not");
        Plot.TargetH = 2;
        VisualSight sight = s.Sight();
        // Sample 3: 300 m away, the target 100 - drop + 2 - 102 above the eye.
        const float d = 3 * sight.geo.stepM;
        const float drop = d * d * static_cast<float>(1.0 / kVisualDropDivisorM);
        const float h = 100.0f + 0.0f - drop - sight.eyeM;
        const float tt = (h + 2.0f) / d;
        sight.tanMax = tt;
        VisualTestRadial(sight, 180, r);
        EXPECT_EQ(r.visible[3], 1);
        sight.tanMax = std::nextafter(tt, -std::numeric_limits<float>::infinity());
        VisualTestRadial(sight, 180, r);
        EXPECT_EQ(r.visible[3], 0);
        sight.tanMax = 1;
        sight.tanMin = std::nextafter(tt, std::numeric_limits<float>::infinity());
        VisualTestRadial(sight, 180, r);
        EXPECT_EQ(r.visible[3], 0);
    }
}

TEST(VisualRadial, EndsWhereTheRadialLeavesTheGrid) {
    VisualScope s(41, 100);  // the band reaches the farthest corner: round(hypot(20, 20)) = 28 samples
    VisualRadial r;
    EXPECT_EQ(s.Sight().geo.samples, 28);
    VisualTestRadial(s.Sight(), 90, r);
    EXPECT_EQ(r.count, 20);  // pixel x = 20 + 20 is the last column
    VisualTestRadial(s.Sight(), 45, r);
    EXPECT_EQ(r.count, 28);  // round(20 + 28 cos 45) = 40: the corner itself
}

TEST(VisualCoverage, RingWallFillsInsideAndOutlinesItsEdge) {
    VisualScope s(81, 3.5f);
    s.Ring(14.5, 16.5);
    Plot.Contour = 1;
    EXPECT_TRUE(VisualCoverage());
    s.pic->Picture1->image().save(QString::fromStdString(test::ArtifactDir() + "/coverage_visual_ring.png"));
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(s.keep.questions[0]), "Manter cobertura na imagem ?");
    EXPECT_EQ(LastVisualStats.samples, 361 * 35);
    // Inside the ring the fill dominates, beyond it nothing is drawn, the outline runs around it.
    EXPECT_GT(s.Count(kFill, 4, 12), 300);
    EXPECT_LT(s.Count(kWhite, 4, 12), 60);  // thin gaps where the cells are narrower than a pixel
    EXPECT_EQ(s.Count(kFill, 19, 34) + s.Count(kOutline, 19, 34), 0);
    EXPECT_GT(s.Count(kOutline, 14, 18), 60);
    EXPECT_EQ(s.Count(kOutline, 2, 12), 0);
    EXPECT_EQ(BusyState, 0);
}

TEST(VisualCoverage, RadialCountsOfTheSector) {
    struct Case {
        const char* what;
        float from, to, step;
        int64_t radials;
    };
    const Case cases[] = {
        {"minimum equal to maximum", 40, 40, 1, 1},
        {"sector across north", 300, 60, 1, 121},
        {"whole circle", 0, 360, 1, 361},
        {"whole circle, 10 degrees", 0, 360, 10, 37},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VisualScope s;
        Plot.AztMin = c.from;
        Plot.AztMax = c.to;
        Plot.AztInc = c.step;
        EXPECT_TRUE(VisualCoverage());
        EXPECT_EQ(LastVisualStats.samples, c.radials * 15);
    }
}

TEST(VisualCoverage, NoFillAndNoOutlineDrawsNothingButStillAsks) {
    VisualScope s;
    Plot.Area = 2;
    Plot.Contour = 0;
    EXPECT_TRUE(VisualCoverage());
    EXPECT_EQ(s.Count(kWhite, 0, 100), 41 * 41);
    EXPECT_EQ(s.keep.questions.size(), 1u);
}

TEST(VisualCoverage, MaskedFillIsAndedIntoThePicture) {
    VisualScope s;
    s.pic->Picture1->image().fill(QColor(0x80, 0xFF, 0x80));  // program colour 0x80FF80
    s.pic->PicSet();
    Plot.Area = 1;
    Plot.VisualColor = 0x00FFFF;  // yellow AND pale green = 0x00FF80
    EXPECT_TRUE(VisualCoverage());
    EXPECT_GT(s.Count(0x00FF80, 0, 15), 300);
    EXPECT_EQ(s.Count(0x00FFFF, 0, 100), 0);
    EXPECT_EQ(s.Count(0x00FF80, 0, 100) + s.Count(0x80FF80, 0, 100), 41 * 41);
}

TEST(VisualCoverage, ObserverOffThePictureDoesNothing) {
    VisualScope s;
    Units[1].Lon = 10;  // far east of the map
    EXPECT_FALSE(VisualCoverage());
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(s.Count(kWhite, 0, 100), 41 * 41);
    EXPECT_TRUE(ScriptedUi().prompts.empty());
}

TEST(VisualCoverage, CursorAsObserverOutsideTheUnitTable) {
    VisualScope s;
    CurrentUnit = 2;  // one past the last unit: the map cursor observes
    float lon = 0, lat = 0;
    PixelToLatLon(s.pic->Georef(), 10, 10, lon, lat);
    CursorLon = lon;
    CursorLat = lat;
    CursorElevation = 100;
    Plot.DMax = 0.5f;
    EXPECT_TRUE(VisualCoverage());
    EXPECT_GT(s.Count(kFill, 0, 5.5, 10, 10), 40);  // around the cursor
    EXPECT_EQ(s.Count(kFill, 0, 100), s.Count(kFill, 0, 7, 10, 10));
}

TEST(VisualCoverage, StopAfterRadialZeroAsksNothing) {
    VisualScope s;
    Plot.AztInc = 10;
    ScriptedUi().yieldAction = [] {
        if (LastVisualStats.samples > 0) StopTask();
    };
    EXPECT_FALSE(VisualCoverage());
    ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(LastVisualStats.samples, 15);  // radial 0 alone
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
}

TEST(VisualCoverage, OddInputsNeverWriteOutsideThePicture) {
    struct Case {
        const char* what;
        float step, dMin, dMax;
        int pictureSide;
    };
    const Case cases[] = {
        {"zero step", 0, 0.01f, 1.5f, 41},
        {"negative band", 1, -5, -5, 41},
        {"picture smaller than the grid", 1, 0.01f, 100, 21},
        {"picture larger than the grid", 1, 0.01f, 100, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VisualScope s(41, 1.5f, c.pictureSide);
        Plot.AztInc = c.step;
        Plot.DMin = c.dMin;
        Plot.DMax = c.dMax;
        Plot.Contour = 2;
        VisualCoverage();
        EXPECT_EQ(s.pic->Picture1->PixelWidth(), c.pictureSide);
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(VisualCoverage, AllCoresGiveTheOneThreadPicture) {
    QImage pictures[2];
    for (int k = 0; k < 2; ++k) {
        VisualScope s(161, 100);
        for (int y = 0; y < 161; ++y)
            for (int x = 0; x < 161; ++x)
                ElevGrid.At(x, y) = static_cast<int16_t>(100 + 40 * std::sin(x * 0.21) * std::cos(y * 0.17));
        Units[1].Elev = ElevGrid.At(80, 80);
        Plot.AztInc = 0.5f;
        Plot.Contour = 2;
        SetWorkerSlots(k == 0 ? 1 : 4);
        EXPECT_TRUE(VisualCoverage());
        pictures[k] = s.pic->Picture1->image().copy();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(VisualCoverage, OverTheSampleMap) {
    const test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic* pic = sample.pic;
    pic->Mapmode = 0;
    const QImage before = pic->Picture1->image().copy();
    test::VisualObserver(10, 0.5f, 0.01f, 1000);
    Plot.Area = 1;
    Plot.VisualColor = kFill;
    Plot.Contour = 2;
    Plot.ColorContour = 0x0000FF;  // red
    SetWorkerSlots(0);
    EXPECT_TRUE(VisualCoverage());
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_visual_sample.png"));
    // Some of the map is seen (yellow ANDed into the grey relief leaves no blue), some is hidden
    // (unchanged), and red outlines run between them.
    int seen = 0, unchanged = 0, outline = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y), q = before.pixel(x, y);
            if (p == qRgb(255, 0, 0)) ++outline;
            else if (p == q) ++unchanged;
            else if (qBlue(p) == 0) ++seen;
        }
    const int total = shot.width() * shot.height();
    EXPECT_GT(seen, total / 20);
    EXPECT_GT(unchanged, total / 20);
    EXPECT_GT(outline, 200);
}

// ---- the planned painting against the box's primitives ----

// Relief over the scope's map: hills and hollows, so that visibility changes along and across
// the radials.
void Relief(int side) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(100 + 40 * std::sin(x * 0.21) * std::cos(y * 0.17) +
                                                     15 * std::sin((x + 2 * y) * 0.05));
}

// A picture that is not white, so that the masked fill shows what it ANDs.
void Backdrop(frmPic& pic) {
    QImage& image = pic.Picture1->image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(128 + (x * 7) % 128, 255 - (y * 5) % 96, 64 + ((x + y) * 3) % 192));
    pic.PicSet();
}

// What the coverage paints drawn cell by cell with the box's primitives: each visible cell a
// hexagon (GdiPolygon with the fill's mode, no pen), the outlines with Line between switches of
// mode, pen and width, over radials 0..lastRadial.
void PaintByPrimitives(PictureBox& b, float px, float py, int lastRadial) {
    VisualSight sight;
    sight.W = ElevGrid.UBoundX();
    sight.H = ElevGrid.UBoundY();
    sight.px = px;
    sight.py = py;
    sight.eyeM = Units[1].Elev + Plot.SensorH;
    sight.targetM = Plot.TargetH;
    sight.aboveGround = VisualAboveGround;
    sight.tanMin = static_cast<float>(std::tan(static_cast<double>(VisualAngleMin) * kDegToRad));
    sight.tanMax = static_cast<float>(std::tan(static_cast<double>(VisualAngleMax) * kDegToRad));
    sight.geo = VisualRadialGeometry(sight.W, sight.H, MapHeader.MapSizeKm, px, py, Plot.DMin, Plot.DMax);
    const int32_t N = sight.geo.samples, F = sight.geo.first;
    const int fillMode = (Plot.Area & 2) ? 13 : 9;
    b.SetDrawWidth(1);
    b.SetFillStyle(0);
    b.SetFillColor(static_cast<uint32_t>(Plot.VisualColor));
    b.SetDrawMode(fillMode);
    b.SetDrawStyle(5);
    const bool fill = (Plot.Area & 1) != 0, outline = Plot.Contour > 0;
    const int width = std::min<int>(Plot.Contour, 2);
    auto point = [&](double r, double deg) {
        const double rad = deg * kDegToRad;
        auto toInt = [](double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); };
        return QPoint(toInt(px + r * std::cos(rad)), toInt(py + r * std::sin(rad)));
    };
    std::vector<uint8_t> across(static_cast<size_t>(N) + 1, 0);
    uint8_t previous = 0;
    std::vector<QPoint> cell(6);
    VisualRadial r;
    float az = Plot.AztMin;
    const float half = Plot.AztInc / 2;
    for (int i = 0; i <= lastRadial; ++i, az = az + Plot.AztInc) {
        VisualTestRadial(sight, az, r);
        const float c = az - 90.0f;
        for (int32_t j = 1; j <= r.count; ++j) {
            const uint8_t v = r.visible[static_cast<size_t>(j)];
            if (!(fill && v) && !outline) continue;
            cell[0] = point(j - 0.5, c - half);
            cell[1] = point(j + 0.5, c - half);
            cell[4] = point(j - 0.5, c + half);
            cell[5] = point(j - 0.5, c);
            if (fill && v) {
                cell[2] = point(j + 0.5, c);
                cell[3] = point(j + 0.5, c + half);
                b.GdiPolygon(cell);
            }
            if (!outline) continue;
            const bool inner = v != previous && j > F;
            const bool side = v != across[static_cast<size_t>(j)] && i > 0;
            if (inner || side) {
                b.SetDrawMode(13);
                b.SetDrawStyle(0);
                b.SetDrawWidth(width);
                const auto colour = static_cast<uint32_t>(Plot.ColorContour);
                if (inner) {
                    b.Line(cell[0].x(), cell[0].y(), cell[5].x(), cell[5].y(), colour);
                    b.Line(cell[5].x(), cell[5].y(), cell[4].x(), cell[4].y(), colour);
                }
                if (side) b.Line(cell[0].x(), cell[0].y(), cell[1].x(), cell[1].y(), colour);
                b.SetDrawWidth(1);
                b.SetDrawMode(fillMode);
                b.SetDrawStyle(5);
            }
            across[static_cast<size_t>(j)] = v;
            previous = v;
        }
    }
    b.SetDrawMode(13);
    b.SetDrawStyle(0);
}

// A picture and the drawing state the run left in the box (compared as a BoxState), with the
// run's sample count and outcome.
struct Painted : test::BoxState {
    int64_t samples = 0;
    bool finished = false;
};
Painted StateOf(PictureBox& b) { return Painted{test::BoxState::Of(b)}; }

// The settings of a painting case over a relief map of 161 x 161 cells, the observer off the
// middle (radials of very different lengths: a sample far out takes its line across from a
// radial long before), the whole circle every half degree up to the farthest corner.
struct PaintCase {
    const char* what;
    int16_t area;  // Plot.Area: bit 0 fill, bit 1 copy (else mask)
    int16_t contour;
    float dMinKm;
    float sensorM;  // the eye above the ground
};
const PaintCase kPaintCases[] = {
    {"fill only, copy", 1 | 2, 0, 0.001f, 2},
    {"fill only, mask", 1, 0, 0.001f, 2},
    {"outline only", 2, 1, 0.001f, 2},
    {"outline only, a high eye", 2, 1, 0.001f, 60},
    {"fill and outline, copy, two pixels", 1 | 2, 2, 0.001f, 2},
    {"fill and outline, mask, a high eye", 1, 1, 0.001f, 60},
    {"fill and outline, distance band from 2.3 km", 1 | 2, 1, 2.3f, 2},
};

void SetUpPaintCase(VisualScope& s, const PaintCase& c) {
    Relief(s.side);
    s.PlaceUnit(45, 110);
    Units[1].Elev = ElevGrid.At(45, 110);
    Backdrop(*s.pic);
    Plot.AztInc = 3;
    Plot.Area = c.area;
    Plot.Contour = c.contour;
    Plot.DMin = c.dMinKm;
    Plot.SensorH = c.sensorM;
}

Painted RunWith(const PaintCase& c, int threads) {
    VisualScope s(161, 100);
    SetUpPaintCase(s, c);
    CoverageThreads = threads;
    const bool finished = VisualCoverage();
    CoverageThreads = 0;
    Painted p = StateOf(*s.pic->Picture1);
    p.finished = finished;
    p.samples = LastVisualStats.samples;
    return p;
}

// The same case drawn with the primitives over the same picture.
Painted ByPrimitives(const PaintCase& c, int lastRadial) {
    VisualScope s(161, 100);
    SetUpPaintCase(s, c);
    float px = 0, py = 0;
    EXPECT_TRUE(LatLonToPixel(s.pic->Georef(), Units[1].Lon, Units[1].Lat, px, py));
    PictureBox& b = *s.pic->Picture1;
    PaintByPrimitives(b, px, py, lastRadial);
    return StateOf(b);
}

TEST(VisualCoverage, PlannedPaintingDrawsWhatThePrimitivesDrawOnEveryThreadCount) {
    for (const PaintCase& c : kPaintCases) {
        SCOPED_TRACE(c.what);
        const Painted reference = ByPrimitives(c, 120);
        for (const int threads : {1, 2, 3, 8, 64}) {
            const Painted p = RunWith(c, threads);
            EXPECT_TRUE(p.finished) << threads;
            test::ExpectSameBox(p, reference, std::to_string(threads) + " threads");
        }
        // The case paints something, and with outlines the position is where the last one ended.
        EXPECT_FALSE(reference.picture == ByPrimitives(c, -1).picture);
        if (c.contour > 0) {
            EXPECT_FALSE(reference.x == 0 && reference.y == 0);
        }
    }
    ByPrimitives(kPaintCases[5], 120).picture.save(
        QString::fromStdString(test::ArtifactDir() + "/coverage_visual_relief.png"));
}

// Stop pressed while workers test ahead: the run ends without a question, and the picture and the
// box are those of a one-thread run stopped at the same tenth radial, that is of drawing every
// radial up to it (and none after it) with the primitives.
TEST(VisualCoverage, StopDuringAParallelRunPaintsTheRadialsUpToWhereItWasSeen) {
    const PaintCase& c = kPaintCases[5];
    for (const int64_t stopAfter : {int64_t{1000}, int64_t{6000}}) {
        auto stopped = [&](int threads) {
            VisualScope s(161, 100);
            SetUpPaintCase(s, c);
            CoverageThreads = threads;
            ScriptedUi().yieldAction = [stopAfter] {
                if (LastVisualStats.samples > stopAfter) StopTask();
            };
            const bool finished = VisualCoverage();
            ScriptedUi().yieldAction = nullptr;
            CoverageThreads = 0;
            Painted p = StateOf(*s.pic->Picture1);
            p.finished = finished;
            p.samples = LastVisualStats.samples;
            EXPECT_TRUE(s.keep.questions.empty()) << threads;
            EXPECT_EQ(BusyState, 0) << threads;
            return p;
        };
        const Painted one = stopped(1);
        EXPECT_FALSE(one.finished);
        EXPECT_GT(one.samples, stopAfter);
        // Radials up to the stop: their samples add up to what the run took.
        VisualScope s(161, 100);
        SetUpPaintCase(s, c);
        int lastRadial = -1;
        {
            float px = 0, py = 0;
            ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), Units[1].Lon, Units[1].Lat, px, py));
            VisualSight sight;
            sight.W = sight.H = 160;
            sight.px = px;
            sight.py = py;
            sight.eyeM = Units[1].Elev + Plot.SensorH;
            sight.targetM = Plot.TargetH;
            sight.tanMin = static_cast<float>(std::tan(static_cast<double>(VisualAngleMin) * kDegToRad));
            sight.tanMax = static_cast<float>(std::tan(static_cast<double>(VisualAngleMax) * kDegToRad));
            sight.geo = VisualRadialGeometry(160, 160, MapHeader.MapSizeKm, px, py, Plot.DMin, Plot.DMax);
            VisualRadial r;
            int64_t samples = 0;
            float az = Plot.AztMin;
            while (samples < one.samples) {
                VisualTestRadial(sight, az, r);
                samples += r.count;
                az = az + Plot.AztInc;
                ++lastRadial;
            }
            EXPECT_EQ(samples, one.samples);
        }
        EXPECT_EQ(lastRadial % 10, 0);
        EXPECT_LT(lastRadial, 120);
        EXPECT_TRUE(one == ByPrimitives(c, lastRadial)) << "stopped at radial " << lastRadial;
        for (const int threads : {2, 8, 64}) {
            const Painted many = stopped(threads);
            EXPECT_FALSE(many.finished) << threads;
            EXPECT_EQ(many.samples, one.samples) << threads;
            EXPECT_TRUE(many == one) << threads << " threads, stopped at radial " << lastRadial;
        }
    }
}

// Pause on all cores: past a third of the run the task is paused (Space) and held for five event
// rounds while the workers fill their window, then resumed: the run ends with the unpaused
// picture.
TEST(VisualCoverage, PauseDuringAParallelRunKeepsThePicture) {
    const PaintCase& c = kPaintCases[5];
    const Painted unpaused = RunWith(c, 8);
    VisualScope s(161, 100);
    SetUpPaintCase(s, c);
    CoverageThreads = 8;
    bool paused = false, resumed = false;
    int rounds = 0;
    ScriptedUi().yieldAction = [&] {
        if (BusyState == 0) return;
        if (!paused && LastVisualStats.samples > unpaused.samples / 3) {
            paused = true;
            TaskKeyPress(' ');
            return;
        }
        if (paused && !resumed && JobPaused && ++rounds == 5) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            resumed = true;
            TaskKeyPress(' ');
        }
    };
    EXPECT_TRUE(VisualCoverage());
    ScriptedUi().yieldAction = nullptr;
    CoverageThreads = 0;
    EXPECT_TRUE(paused);
    EXPECT_TRUE(resumed);
    EXPECT_FALSE(JobPaused);
    EXPECT_EQ(LastVisualStats.samples, unpaused.samples);
    EXPECT_TRUE(StateOf(*s.pic->Picture1) == unpaused);
}

}  // namespace
}  // namespace vantrel
