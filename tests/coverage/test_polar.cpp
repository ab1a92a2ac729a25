// The polar coverage: radial count and geometry, a full run with a scripted model (area text,
// log, keep question, data file), preconditions, Stop, the same result on one thread and on
// several with the real model, and a coverage over the sample map saved under test-artifacts.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <atomic>
#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <chrono>
#include <thread>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/covrun.h"
#include "coverage/covglobals.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "mapworld.h"
#include "network/antenna.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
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

constexpr int32_t kFill = 0x00C000;  // the single fill colour of the scripted runs
constexpr int32_t kWhite = 0xFFFFFF;

// The scripted model: loss 0 dB up to point g_coveredTo, 1000 dB beyond; counts its calls and
// checks that every call asks for the loss at every point.
std::atomic<int> g_calls{0};
std::atomic<int> g_notPerPoint{0};
int g_coveredTo = 11;
double g_coveredLossDb = 0;  // the loss of the covered points
std::function<void(int call)> g_onCall;  // one-thread runs only

// Which thread the scripted calls run on, and how long each takes (a model run's time).
std::thread::id g_uiThread;
std::atomic<int> g_uiCalls{0};
std::atomic<int> g_callMicroseconds{0};    // on worker threads
std::atomic<int> g_uiCallMicroseconds{0};  // on the user-interface thread

int32_t ScriptedLRnew(double* profile, double* loss, double*, double*, uint8_t*, uint8_t* record) {
    const int call = ++g_calls;
    const bool ui = std::this_thread::get_id() == g_uiThread;
    if (ui) ++g_uiCalls;
    if (const int us = ui ? g_uiCallMicroseconds : g_callMicroseconds)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    int32_t pointMode = 0;
    std::memcpy(&pointMode, record + 88, 4);
    if (pointMode != 0) ++g_notPerPoint;
    const int n = static_cast<int>(profile[1]);
    for (int i = 1; i <= n; ++i) loss[3 + i] = i <= g_coveredTo ? g_coveredLossDb : 1000;
    if (g_onCall) g_onCall(call);
    return 0;
}

// The real model of the support library, counted.
LRnewFunction g_real = nullptr;
int32_t CountedLRnew(double* a, double* b, double* c, double* d, uint8_t* e, uint8_t* f) {
    ++g_calls;
    return g_real(a, b, c, d, e, f);
}

// A coverage colour scale from dark blue (weakest) through green to red, white never used.
void ScaleColours() {
    for (int i = 0; i < 12; ++i) {
        const int r = std::min(255, i * 46), g = i < 6 ? i * 50 : 255 - (i - 6) * 40, b = std::max(0, 230 - i * 40);
        RainbowColors[static_cast<size_t>(i)] = r | (g << 8) | (b << 16);
    }
    RainbowColorCount = 12;
}

// A square map of side cells over 100 m cells (flat at 100 m unless shaped), a white map picture
// of it, two units (the centre in the middle), one network, and the plot set for a single colour.
struct PolarScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    frmPic* pic = nullptr;
    std::string folder;
    explicit PolarScope(int side = 201, float sizeKm = 20) {
        static int run = 0;
        folder = test::TempDir() + "/polar" + std::to_string(++run) + "/";
        SetProgramFolder(folder);
        test::WriteFileBytes(folder + "x", "");
        g_calls = 0;
        g_notPerPoint = 0;
        g_coveredTo = 11;
        g_coveredLossDb = 0;
        g_onCall = nullptr;
        g_uiThread = std::this_thread::get_id();
        g_uiCalls = 0;
        g_callMicroseconds = 0;
        g_uiCallMicroseconds = 0;
        SetLRnewOverride(&ScriptedLRnew);
        test::MakeFlatMap(side, sizeKm, 100);
        test::PictureSpec picture;
        picture.caption = "serra.bmp";
        pic = test::OpenMapPicture(picture);

        test::OneNetwork(2);
        Units[1].Name = FixedWidthText("Alto", UnitNameWidth);
        Place(1, side / 2, side / 2);
        Place(2, side / 2 + 10, side / 2);
        Units[1].Elev = 100;
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        test::WholeCircle(0, sizeKm / 10);
        Plot.AztInc = 1;
        Plot.AntAzt = 0;
        test::PolarPlot(kFill, 0, -107, -67);
        TxtFileName.clear();
        CoverageThreads = 1;
        ScaleColours();
        ScriptedUi().Clear();
    }
    ~PolarScope() {
        SetLRnewOverride(nullptr);
        g_onCall = nullptr;
        CoverageThreads = 0;
        BusyState = 0;
        test::ClearMap();
        InitNetTables(1, 2, 1);
        SetProgramFolder("");
    }
    void Place(int16_t unit, int x, int y) {
        test::PlaceAtPixel(*pic, unit, static_cast<float>(x), static_cast<float>(y));
    }
    int32_t At(int x, int y) const { return pic->Picture1->Point(x, y) & 0xFFFFFF; }
    // The pixel at distance r (pixels) toward azimuth a (degrees) from the centre.
    int32_t Toward(double a, double r) const {
        const int c = pic->Picture1->PixelWidth() / 2;
        const double t = (a - 90) * M_PI / 180;
        return At(static_cast<int>(std::lround(c + r * std::cos(t))), static_cast<int>(std::lround(c + r * std::sin(t))));
    }
    std::string Log() const { return test::ReadFileBytes(folder + "covlog.txt"); }
};

TEST(PolarGeometry, RadialCountsAndRange) {
    struct Count {
        const char* what;
        float from, to, step;
        int32_t n;
    };
    const Count counts[] = {
        {"full circle, step 1: 361 radials", 0, 360, 1, 360},
        {"across north, 300 to 60", 300, 60, 1, 120},
        {"half-degree full circle", 0, 360, 0.5f, 720},
        {"step 0 fails", 0, 360, 0, -1},
        {"negative step fails", 0, 360, -1, -1},
        {"step too small for 32 bits", 0, 360, 1e-12f, -1},
    };
    for (const Count& c : counts) EXPECT_EQ(PolarRadialCount(c.from, c.to, c.step), c.n) << c.what;

    // 514 x 514 grid (W = H = 513) of 50 km, centre in the middle, DMax 20 km.
    PolarGeometry g = PolarRadialGeometry(513, 513, 50, 256, 256, 20);
    EXPECT_FLOAT_EQ(g.rangeKm, 20);
    EXPECT_EQ(g.points, 205);
    EXPECT_NEAR(g.stepPx, 1.001, 0.0005);
    // A DMax beyond the farthest corner is cut there: round(sqrt(2) x 257) = 363 pixels.
    g = PolarRadialGeometry(513, 513, 50, 256, 256, 100);
    EXPECT_FLOAT_EQ(g.rangeKm, 363.0f * 50 / 513);
    // MaxPflPts bounds the points, within 2..2002.
    const int32_t saved = MaxProfilePoints;
    MaxProfilePoints = 100000;
    EXPECT_EQ(PolarRadialGeometry(513, 513, 50, 256, 256, 30).points, 308);
    MaxProfilePoints = 0;
    EXPECT_EQ(PolarRadialGeometry(513, 513, 50, 256, 256, 30).points, 2);
    MaxProfilePoints = saved;
}

TEST(PolarGeometry, PatternNumbersRoundHalvesAwayFromZero) {
    EXPECT_EQ(PatternNumber(2.25, "0.0"), "2.3");
    EXPECT_EQ(PatternNumber(-2.25, "0.0"), "-2.3");
    EXPECT_EQ(PatternNumber(3.5, "0"), "4");
    EXPECT_EQ(PatternNumber(2.5, "0"), "3");
    EXPECT_EQ(PatternNumber(420, "0.0"), "420.0");
    EXPECT_EQ(PatternNumber(-22.1234565, "0.000000"), "-22.123457");
}

TEST(PolarCoverage, FullCircleCoveredAtPointsTwoToElevenGivesFourSquareKilometres) {
    PolarScope s;
    EXPECT_TRUE(PolarCoverage());
    EXPECT_EQ(g_calls, 361);       // one model run per radial
    EXPECT_EQ(g_notPerPoint, 0);   // each in per-point mode
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(s.env.host.readout, L("Área coberta é 4 km²"));
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(s.keep.questions[0], L("Manter cobertura na imagem ?"));
    // A 3-line log entry: stamp, centre unit (20 characters), area over the picture.
    const QStringList lines = ToQ(s.Log()).split("\r\n");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(FromQ(lines[1]), L("Cobertura polar centrada em ") + "Alto                ");
    EXPECT_EQ(FromQ(lines[2]), L("Área coberta é 4 km² sobre serra.bmp"));
    // Points 2..11 painted in the fill colour, point 1 and beyond 11 not.
    for (double a : {0.0, 45.0, 90.0, 200.0, 359.0}) {
        SCOPED_TRACE(a);
        EXPECT_EQ(s.Toward(a, 6), kFill);
        EXPECT_EQ(s.Toward(a, 10), kFill);
        EXPECT_EQ(s.Toward(a, 13), kWhite);
    }
    EXPECT_EQ(s.At(100, 100), kWhite);
    // Kept in the picture: its bitmap has the coverage and no signal layer.
    EXPECT_LE(s.pic->Sig.SigHeader.SigCellSize, 0);
    EXPECT_TRUE(s.pic->PicIsNew);
}

// Over a block of map cells without data east of the centre, the points whose profile crosses the
// block get no level: left unpainted, and the coverage ends saying how many; without it, nothing.
TEST(PolarCoverage, PointsOverCellsWithoutDataAreCountedAtTheEnd) {
    for (const bool voids : {false, true}) {
        SCOPED_TRACE(voids);
        PolarScope s;
        if (voids)
            for (int y = ElevGrid.UBoundY() / 2 - 2; y <= ElevGrid.UBoundY() / 2 + 2; ++y)
                for (int x = ElevGrid.UBoundX() / 2 + 4; x <= ElevGrid.UBoundX() / 2 + 6; ++x) ElevGrid.MarkVoid(x, y);
        EXPECT_TRUE(PolarCoverage());
        const std::string one = CoverageVoidText(1), head = one.substr(0, one.size() - 1);
        const std::string said = StatusText();
        if (!voids) {
            EXPECT_EQ(said.find(head), std::string::npos) << said;
            EXPECT_EQ(s.Toward(90, 10), kFill);
            continue;
        }
        // East, past the block: the map shows through; elsewhere the coverage as before.
        EXPECT_EQ(s.Toward(90, 8), kWhite);
        EXPECT_EQ(s.Toward(90, 10), kWhite);
        EXPECT_EQ(s.Toward(90, 2), kFill);
        EXPECT_EQ(s.Toward(270, 10), kFill);
        const size_t at = said.find(head);
        ASSERT_NE(at, std::string::npos) << said;
        const int n = std::atoi(said.c_str() + at + head.size());
        // A few radials around east, each from the block to its last drawn point (11).
        EXPECT_GT(n, 10);
        EXPECT_LT(n, 361 * 10);
    }
}

TEST(PolarCoverage, SectorAcrossNorthWritesAzimuthsAbove360) {
    PolarScope s;
    Plot.AztMin = 300;
    Plot.AztMax = 60;
    CovOptions = covopt::DataFile;
    const std::string file = s.folder + "dados.txt";
    ScriptedUi().fileAnswers = {file};
    EXPECT_TRUE(PolarCoverage());
    EXPECT_EQ(g_calls, 121);
    EXPECT_EQ(TxtFileName, "CoverageData.txt");
    const std::string text = test::ReadFileBytes(file);
    const QStringList rows = ToQ(text).split("\r\n");
    // Every point beyond the first drawn one has a row, whatever its level: points 2..20.
    ASSERT_EQ(rows.size(), 1 + 121 * 19 + 1);
    EXPECT_EQ(rows[0], "Azimuth(deg)\tDistance(Km)\tLatitude(deg)\tLongitude(deg)\tElevation(m)\tRx(dBm)\tMargin(dB)");
    EXPECT_TRUE(rows[1].startsWith("300.0\t0.200\t-21.99")) << rows[1].toStdString();
    EXPECT_TRUE(rows[121 * 19].startsWith("420.0\t2.000\t")) << rows[121 * 19].toStdString();
    // Received level = margin + threshold (-107 dBm): the fields agree on every row.
    const QStringList f = rows[5].split('\t');
    ASSERT_EQ(f.size(), 7);
    EXPECT_NEAR(f[5].toDouble(), f[6].toDouble() - 107, 0.011);
    EXPECT_EQ(f[4], "100.0");
}

TEST(PolarCoverage, HalfDegreeFullCircleOffersNoDataFile) {
    PolarScope s;
    Plot.AztInc = 0.5f;
    CovOptions = covopt::DataFile;
    EXPECT_TRUE(PolarCoverage());
    EXPECT_EQ(g_calls, 721);
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "save");
}

TEST(PolarCoverage, NothingCoveredGivesNoAreaTextLogOrFile) {
    PolarScope s;
    g_coveredTo = 0;
    CovOptions = covopt::DataFile;
    s.env.host.readout = "Pronto";
    EXPECT_TRUE(PolarCoverage());
    EXPECT_EQ(s.env.host.readout, "Pronto");
    EXPECT_EQ(s.Log(), "");
    for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "save");
}

TEST(PolarCoverage, PreconditionsFailBeforeAnything) {
    struct Case {
        const char* what;
        std::function<void(PolarScope&)> spoil;
    };
    const Case cases[] = {
        {"same unit twice", [](PolarScope&) { LinkUnitB = 1; }},
        {"no network", [](PolarScope&) { LinkNet = 0; }},
        {"no centre unit", [](PolarScope&) { LinkUnitA = 0; }},
        {"unit outside the table", [](PolarScope&) { LinkUnitB = 9; }},
        {"centre off the picture", [](PolarScope& s) { Units[1].Lon = s.pic->lon1 - 1; }},
        {"centre position not a number", [](PolarScope&) { Units[1].Lat = NAN; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolarScope s;
        c.spoil(s);
        const QImage before = s.pic->Picture1->image().copy();
        TaskTotal = -5;
        EXPECT_FALSE(PolarCoverage());
        EXPECT_EQ(g_calls, 0);
        EXPECT_EQ(TaskTotal, -5);  // no task was entered
        EXPECT_TRUE(ScriptedUi().prompts.empty());
        EXPECT_EQ(s.pic->Picture1->image(), before);
    }
}

TEST(PolarCoverage, BadStepsAndProfileCapsNeverCrash) {
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"step 0", [] { Plot.AztInc = 0; }},
        {"negative step", [] { Plot.AztInc = -3; }},
        {"MaxPflPts 0", [] { MaxProfilePoints = 0; }},
        {"MaxPflPts 100000", [] { MaxProfilePoints = 100000; }},
        {"range beyond every corner", [] { Plot.DMax = 5000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolarScope s;
        c.set();
        const bool ok = PolarCoverage();
        if (!(Plot.AztInc > 0)) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(s.Log(), "");
        }
        EXPECT_EQ(BusyState, 0);
    }
    // A picture larger than the grid: the radials leave the grid, nothing is read outside it.
    PolarScope s(101, 10);
    s.pic->Picture1->SetPictureSize(301, 301);
    s.pic->Picture1->image().fill(Qt::white);
    s.Place(1, 150, 150);
    EXPECT_TRUE(PolarCoverage());
}

TEST(PolarCoverage, StopInRadialFivePaintsUpToRadialTenAndAsksNothing) {
    PolarScope s;
    Plot.AztInc = 10;  // 37 radials, 10 degrees apart
    g_onCall = [](int call) {
        if (call == 6) BusyState = 0;  // the user stops while radial 5 is computed
    };
    EXPECT_FALSE(PolarCoverage());
    EXPECT_EQ(g_calls, 11);  // radials 0..10
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(s.Log(), "");
    EXPECT_EQ(s.Toward(100, 8), kFill);   // radial 10
    EXPECT_EQ(s.Toward(115, 8), kWhite);  // radial 11 was never painted
    EXPECT_EQ(BusyState, 0);
}

// A rough synthetic relief for runs with the real model.
void Relief(int side) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(300 + 120 * std::sin(x * 0.11) * std::cos(y * 0.07) +
                                                     40 * std::sin((x + 2 * y) * 0.31));
}

// A scripted model over relief: loss 0 where the ground lies below 330 m, 1000 dB above, so
// that covered patches start and end along the radials and across them.
int32_t ReliefLRnew(double* profile, double* loss, double*, double*, uint8_t*, uint8_t*) {
    ++g_calls;
    const int n = static_cast<int>(profile[1]);
    for (int i = 1; i <= n; ++i) loss[3 + i] = profile[3 + i] < 330 ? 0 : 1000;
    return 0;
}

// What the polar coverage paints drawn cell by cell with the box's primitives, from the levels
// the run kept: each drawn cell a hexagon (GdiPolygon in the fill's mode, no pen) from its two
// side edges and its middle line at distances m -/+ 0.5 steps, the outlines with Line where the
// covered state changes along the radial (from the inner corners through the middle one) and
// across it (the edge toward the radial before), in cell order.
void PaintPolarByPrimitives(PictureBox& b, float cx, float cy, const PolarGeometry& geo, int32_t radials,
                            const std::vector<float>& levels) {
    const int P = geo.points;
    const float s = geo.stepPx;
    const float dMinPx = Plot.DMin / (s * MapHeader.MapSizeKm / static_cast<float>(ElevGrid.UBoundY()));
    const float f = std::max(1.0f, std::min(static_cast<float>(P - 1), dMinPx));
    const float h = Plot.AztInc / 2;
    const bool fill = (Plot.Area & 1) != 0, outline = Plot.Contour > 0;
    const int fillMode = (Plot.Area & 2) ? 13 : 9;
    b.SetDrawWidth(1);
    b.SetFillStyle(0);
    b.SetFillColor(static_cast<uint32_t>(Plot.ColorArea));
    b.SetDrawMode(fillMode);
    b.SetDrawStyle(5);
    auto corner = [&](double k, float az, float side) {
        const double dir = (static_cast<double>(az) - 90.0 + side) * kDegToRad;
        const auto qx = static_cast<float>(s * std::cos(dir)), qy = static_cast<float>(s * std::sin(dir));
        auto toInt = [](double v) { return static_cast<int>(std::clamp(RoundHalfEven(v), -1.0e9, 1.0e9)); };
        return QPoint(toInt(k * qx + cx), toInt(k * qy + cy));
    };
    std::vector<uint8_t> before(static_cast<size_t>(P) + 1, 0);
    std::vector<QPoint> cell(6);
    float az = Plot.AztMin;
    for (int32_t i = 0; i <= radials; ++i, az = az + Plot.AztInc) {
        uint8_t previous = 0;
        for (int m = 1; m <= P; ++m) {
            const float v = levels[static_cast<size_t>(i) * P + static_cast<size_t>(m - 1)];
            const bool covered = v > -400;
            const uint8_t state = outline && covered ? 1 : 0;
            if (m > f) {
                cell[0] = corner(m - 0.5, az, -h);
                cell[1] = corner(m + 0.5, az, -h);
                cell[2] = corner(m + 0.5, az, 0);
                cell[3] = corner(m + 0.5, az, h);
                cell[4] = corner(m - 0.5, az, h);
                cell[5] = corner(m - 0.5, az, 0);
                if (fill && covered) b.GdiPolygon(cell);
                const bool along = previous != state, across = i > 0 && before[static_cast<size_t>(m)] != state;
                if (outline && (along || across)) {
                    b.SetDrawMode(13);
                    b.SetDrawStyle(0);
                    b.SetDrawWidth(std::min<int>(Plot.Contour, 2));
                    const auto colour = static_cast<uint32_t>(Plot.ColorContour);
                    if (along) {
                        b.Line(cell[0].x(), cell[0].y(), cell[5].x(), cell[5].y(), colour);
                        b.Line(cell[5].x(), cell[5].y(), cell[4].x(), cell[4].y(), colour);
                    }
                    if (across) b.Line(cell[0].x(), cell[0].y(), cell[1].x(), cell[1].y(), colour);
                    b.SetDrawWidth(1);
                    b.SetDrawMode(fillMode);
                    b.SetDrawStyle(5);
                }
            }
            before[static_cast<size_t>(m)] = state;
            previous = state;
        }
    }
    b.SetDrawMode(13);
    b.SetDrawStyle(0);
}

// The coverage's picture and the position its last outline left, against the reference painter
// over the same picture, on one thread and on four, for fills (copied and masked), outlines of
// one and two pixels, and a distance band.
TEST(PolarCoverage, PaintingDrawsWhatThePrimitivesDrawCellByCell) {
    struct Case {
        const char* what;
        int16_t area, contour;
        float dMinKm;
    } cases[] = {{"fill copied, outlines", 1 | 2, 1, 0.001f},
                 {"fill masked, outlines", 1, 1, 0.001f},
                 {"outlines of two pixels only", 2, 2, 0.001f},
                 {"fill copied from 1.5 km, outlines", 1 | 2, 1, 1.5f}};
    auto setUp = [](PolarScope& s, const Case& c) {
        Relief(161);
        SetLRnewOverride(&ReliefLRnew);
        Plot.Area = c.area;
        Plot.Contour = c.contour;
        Plot.ColorContour = 0xFF0000;
        Plot.AztInc = 2;
        Plot.DMin = c.dMinKm;
        Plot.DMax = 7;
        (void)s;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const int threads : {1, 4}) {
            std::vector<float> levels;
            test::BoxState got;
            {
                PolarScope s(161, 16);
                setUp(s, c);
                PolarKeepLevels = true;
                CoverageThreads = threads;
                EXPECT_TRUE(PolarCoverage());
                PolarKeepLevels = false;
                levels = LastPolarStats.levels;
                got = test::BoxState::Of(*s.pic->Picture1);
            }
            PolarScope s(161, 16);
            setUp(s, c);
            float cx = 0, cy = 0;
            ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), Units[1].Lon, Units[1].Lat, cx, cy));
            const PolarGeometry geo = PolarRadialGeometry(ElevGrid.UBoundX(), ElevGrid.UBoundY(), MapHeader.MapSizeKm,
                                                          cx, cy, Plot.DMax);
            const int32_t radials = PolarRadialCount(Plot.AztMin, Plot.AztMax, Plot.AztInc);
            ASSERT_EQ(levels.size(), static_cast<size_t>(radials + 1) * static_cast<size_t>(geo.points))
                << "every radial reaches its last point";
            int covered = 0;
            for (const float v : levels) {
                ASSERT_TRUE(v > -200 || v < -600) << v;
                covered += v > -400;
            }
            ASSERT_GT(covered, 0);
            ASSERT_LT(covered, static_cast<int>(levels.size()));
            PictureBox& b = *s.pic->Picture1;
            PaintPolarByPrimitives(b, cx, cy, geo, radials, levels);
            const test::BoxState want = test::BoxState::Of(b);
            EXPECT_TRUE(got.picture == want.picture) << threads << " threads: the picture";
            EXPECT_EQ(got.x, want.x) << threads << " threads";
            EXPECT_EQ(got.y, want.y) << threads << " threads";
            EXPECT_FALSE(want.x == 0 && want.y == 0);
            if (threads == 1 && c.area == 3 && c.dMinKm > 1)
                want.picture.save(QString::fromStdString(test::ArtifactDir() + "/coverage_polar_by_primitives.png"));
        }
    }
}

TEST(PolarCoverage, AllCoresGiveTheOneThreadResult) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    g_real = reinterpret_cast<LRnewFunction>(Support().Entry("LRnew"));
    ASSERT_NE(g_real, nullptr);
    struct Outcome {
        QImage picture;
        std::string readout, data, log;
        int calls = 0;
    };
    auto runWith = [](int threads) {
        PolarScope s(241, 24);
        Relief(241);
        SetLRnewOverride(&CountedLRnew);
        Plot.ColorArea = 0;  // rainbow scale
        Plot.Contour = 1;
        Plot.ColorContour = 0xFF0000;
        Plot.DMax = 11;
        CovLevelLow = -100;
        CovLevelHigh = -40;
        CovOptions = covopt::DataFile;
        CoverageThreads = threads;
        ScriptedUi().fileAnswers = {s.folder + "d.txt"};
        EXPECT_TRUE(PolarCoverage());
        Outcome o;
        o.picture = s.pic->Picture1->image().copy();
        o.readout = s.env.host.readout;
        o.data = test::ReadFileBytes(s.folder + "d.txt");
        const std::string log = s.Log();
        o.log = log.substr(log.find("\r\n"));  // without the time stamp
        o.calls = g_calls;
        return o;
    };
    const Outcome one = runWith(1);
    const Outcome many = runWith(4);
    EXPECT_EQ(one.calls, 361);
    EXPECT_EQ(many.calls, 361);
    EXPECT_FALSE(one.readout.empty());
    EXPECT_EQ(many.readout, one.readout);
    EXPECT_EQ(many.log, one.log);
    EXPECT_GT(one.data.size(), 1000u);
    EXPECT_EQ(many.data, one.data);
    EXPECT_TRUE(many.picture == one.picture);
    one.picture.save(QString::fromStdString(test::ArtifactDir() + "/coverage_polar_relief.png"));
}

// On four threads the workers fill the window of radials computed ahead while the painting
// thread is held up in a slow radial of its own; from then on they go on only when the painting
// frees slots of the window, and they, not the painting thread, compute most radials.
TEST(PolarCoverage, WorkersResumeWhenThePaintingFreesTheWindow) {
    PolarScope s;
    g_callMicroseconds = 200;
    g_uiCallMicroseconds = 20000;
    CoverageThreads = 4;
    ASSERT_TRUE(PolarCoverage());
    EXPECT_EQ(g_calls, 361);
    EXPECT_LT(g_uiCalls, 361 / 4) << "the painting thread computed " << g_uiCalls << " of 361";
}

// The painting in bands on several threads leaves the picture and the box's drawing state (mode,
// pen, width, current position, fill colour) as one thread leaves them.
TEST(PolarCoverage, PaintingInBandsGivesTheOneThreadPictureAndBoxState) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    g_real = reinterpret_cast<LRnewFunction>(Support().Entry("LRnew"));
    ASSERT_NE(g_real, nullptr);
    auto runWith = [](int threads) {
        ScopedWorkerSlots workers(threads);
        PolarScope s(301, 30);
        Relief(301);
        SetLRnewOverride(&CountedLRnew);
        Plot.ColorArea = 0;
        Plot.Contour = 2;
        Plot.ColorContour = 0x0000FF;
        Plot.DMax = 16;
        CovLevelLow = -100;
        CovLevelHigh = -40;
        CoverageThreads = threads;
        EXPECT_TRUE(PolarCoverage()) << threads;
        PictureBox& b = *s.pic->Picture1;
        return test::BoxState::Of(b);
    };
    const test::BoxState one = runWith(1);
    for (const int threads : {3, 8}) test::ExpectSameBox(runWith(threads), one, std::to_string(threads) + " threads");
}

// Radials of different lengths around a centre near the map's west edge (some reach the last
// point, the ones between them stop at the edge), outlines and a blank centre: every thread count
// paints the one-thread picture and leaves the one-thread box state.
TEST(PolarCoverage, RadialsOfDifferentLengthsGiveTheOneThreadPictureOnTwoToSixtyFourThreads) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    g_real = reinterpret_cast<LRnewFunction>(Support().Entry("LRnew"));
    ASSERT_NE(g_real, nullptr);
    struct Outcome : test::BoxState {
        std::string readout;
    };
    auto runWith = [](int threads) {
        ScopedWorkerSlots workers(threads);
        PolarScope s(241, 24);
        Relief(241);
        s.Place(1, 60, 120);
        SetLRnewOverride(&CountedLRnew);
        Plot.ColorArea = 0;
        Plot.Contour = 1;
        Plot.ColorContour = 0x00FFFF;
        Plot.DMin = 1.5f;
        Plot.DMax = 20;
        Plot.AztInc = 0.5f;
        CovLevelLow = -95;
        CovLevelHigh = -45;
        CoverageThreads = threads;
        EXPECT_TRUE(PolarCoverage()) << threads;
        PictureBox& b = *s.pic->Picture1;
        return Outcome{test::BoxState::Of(b), s.env.host.readout};
    };
    const Outcome one = runWith(1);
    EXPECT_FALSE(one.readout.empty());
    for (const int threads : {2, 3, 64}) {
        const Outcome many = runWith(threads);
        test::ExpectSameBox(many, one, std::to_string(threads) + " threads");
        EXPECT_EQ(many.readout, one.readout) << threads;
    }
    one.picture.save(QString::fromStdString(test::ArtifactDir() + "/coverage_polar_edge.png"));
}

// Stop pressed while the workers compute ahead and the batches go onto the picture in bands: the
// run ends without a question or a log line, and the picture is the one-thread picture stopped at
// the same tenth radial (every radial up to it painted, none after it).
TEST(PolarCoverage, StopDuringAParallelRunPaintsTheRadialsUpToWhereItWasSeen) {
    struct Outcome {
        bool finished = true;
        int64_t cells = 0;
        QImage picture;
        double x = 0, y = 0;
        uint32_t fill = 0;
        size_t questions = 0;
        std::string log;
    };
    // Stopped once model call `stopAt` was made: the Stop command comes with the next window
    // events (one thread: right there).
    auto runWith = [](int threads, int stopAt) {
        ScopedWorkerSlots workers(threads);
        PolarScope s(801, 80);
        g_coveredTo = 1000;
        Plot.DMax = 40;
        Plot.ColorArea = kFill;
        CoverageThreads = threads;
        static std::atomic<bool> pressed{false};
        pressed = false;
        g_onCall = [threads, stopAt](int call) {
            if (call != stopAt) return;
            if (threads == 1)
                StopTask();
            else
                pressed = true;
        };
        ScriptedUi().yieldAction = [] {
            if (pressed) StopTask();
        };
        Outcome o;
        o.finished = PolarCoverage();
        g_onCall = nullptr;
        ScriptedUi().yieldAction = nullptr;
        o.cells = LastPolarStats.cells;
        PictureBox& b = *s.pic->Picture1;
        o.picture = b.image().copy();
        o.x = b.CurrentX();
        o.y = b.CurrentY();
        o.fill = b.FillColor();
        o.questions = s.keep.questions.size();
        o.log = s.Log();
        return o;
    };
    // With 64 threads the painting starts once 65 radials are ready: Stop comes later there.
    for (const auto& [threads, stopAt] : {std::pair{2, 200}, std::pair{8, 200}, std::pair{64, 340}}) {
        const Outcome many = runWith(threads, stopAt);
        EXPECT_FALSE(many.finished) << threads;
        EXPECT_EQ(many.questions, 0u) << threads;
        EXPECT_EQ(many.log, "") << threads;
        EXPECT_EQ(BusyState, 0);
        // The one-thread run stopped at the same radial (a tenth one) took as many points.
        bool matched = false;
        for (int radial = 0; radial <= 360 && !matched; radial += 10) {
            const Outcome one = runWith(1, radial + 1);
            if (one.cells < many.cells) continue;
            EXPECT_EQ(one.cells, many.cells) << threads;
            EXPECT_TRUE(many.picture == one.picture) << threads << " threads, stopped at radial " << radial;
            EXPECT_EQ(many.x, one.x) << threads;
            EXPECT_EQ(many.y, one.y) << threads;
            EXPECT_EQ(many.fill, one.fill) << threads;
            EXPECT_LT(radial, 360) << threads;
            matched = true;
        }
        EXPECT_TRUE(matched) << threads;
    }
}

TEST(PolarCoverage, OverTheSampleMap) {
    const test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    frmPic* pic = sample.pic;
    pic->Mapmode = 0;
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    Plot.AztMin = 0;
    Plot.AztMax = 360;
    Plot.AztInc = 1;
    Plot.ColorArea = 0;
    Plot.Area = 1 | 2;
    Plot.ThresholdMode = 1;
    Plot.DMin = 0;
    CovLevelLow = -80;
    CovLevelHigh = -20;
    for (int i = 0; i <= 10; ++i) RainbowLevels[static_cast<size_t>(i)] = -80 + 6.0f * i;
    CovOptions = 0;
    CovLegendPos = 2;
    CovColorStyle = 1;
    CovShowPattern = 1;
    AntennaFile = "omni.ant";
    CoverageThreads = 0;
    ScaleColours();
    EXPECT_TRUE(PolarCoverage());
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_polar_sample.png"));
    // The coverage coloured the picture around the centre: many pixels carry colours of the scale.
    int coloured = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) ++coloured;
        }
    EXPECT_GT(coloured, shot.width() * shot.height() / 40);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    CoverageThreads = 0;
    CovLegendPos = 0;
    CovShowPattern = 0;
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Rx (dBm) of the data file's rows by azimuth (tenths of a degree) and point distance (metres).
std::map<std::pair<int, int>, double> RxByAzimuthAndDistance(const std::string& bytes) {
    std::map<std::pair<int, int>, double> out;
    const QStringList lines = ToQ(bytes).split("\r\n", Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('\t');
        if (f.size() < 7) continue;
        out[{static_cast<int>(std::lround(f[0].toDouble() * 10)), static_cast<int>(std::lround(f[1].toDouble() * 1000))}] =
            f[5].toDouble();
    }
    return out;
}

}  // namespace

TEST(PolarCoverage, DirectionalPatternMakesTheBackTwentyDbWeaker) {
    // A pattern with its main lobe over 0 +- 90 degrees and the back lobe 20 dB down.
    struct Case {
        const char* what;
        float antAztDeg;  // where the antenna points
        float frontDeg, backDeg;
    };
    const Case cases[] = {{"pointing east", 90, 90, 270}, {"pointing south-south-west", 202.5f, 202.5f, 22.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolarScope s;
        std::string pattern;
        for (int a = 0; a < 360; ++a) pattern += (a > 90 && a < 270 ? "-20" : "0") + std::string("\r\n");
        for (int a = 0; a < 360; ++a) pattern += "0\r\n";
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "setor.ant", pattern));
        AntennaFolder = s.folder;
        InitAntennaCache();
        AntennaFile = "setor.ant";
        Plot.AntAzt = c.antAztDeg;
        Plot.AztInc = 22.5f;
        g_coveredTo = 100000;  // every point covered: the data file lists them all
        CovOptions = covopt::DataFile;
        const std::string data = s.folder + "dados.txt";
        ScriptedUi().fileAnswers = {data};
        ASSERT_TRUE(PolarCoverage());
        const auto rx = RxByAzimuthAndDistance(test::ReadFileBytes(data));
        ASSERT_FALSE(rx.empty());
        int compared = 0;
        for (const auto& [key, front] : rx) {
            if (key.first != std::lround(c.frontDeg * 10)) continue;
            const auto back = rx.find({static_cast<int>(std::lround(c.backDeg * 10)), key.second});
            ASSERT_NE(back, rx.end()) << "no point behind at " << key.second << " m";
            EXPECT_NEAR(front - back->second, 20, 0.02) << key.second << " m";
            ++compared;
        }
        EXPECT_GE(compared, 5);
        AntennaFile = "omni.ant";
        Plot.AntAzt = 0;
        InitAntennaCache();
    }
}

TEST(PolarCoverage, ALevelOnEachNetworkStyleBoundTakesTheColourAboveIt) {
    // Network style with NetStyle 175, 181, 129: yellow from margin -3 dB, green from +3 dB.
    constexpr int32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;
    struct Case {
        const char* what;
        double marginDb;
        int32_t colour;
    };
    const Case cases[] = {
        {"exactly on the green bound", 3, kGreen},
        {"just under the green bound", 3 - 1e-3, kYellow},
        {"exactly on the yellow bound", -3, kYellow},
        {"just under the yellow bound", -3 - 1e-3, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolarScope s;
        NetStyle = {175, 181, 129};
        CovOptions = covopt::NetworkStyle;
        // The gain the run takes (the weaker direction), so that gain - loss is the margin.
        SetLinkBudget(1, 2, 1);
        const double gainDb = static_cast<float>(std::min(NominalSystemGainAB, NominalSystemGainBA));
        g_coveredLossDb = gainDb - c.marginDb;
        ASSERT_TRUE(PolarCoverage());
        for (double a : {0.0, 90.0, 225.0}) {
            SCOPED_TRACE(a);
            EXPECT_EQ(s.Toward(a, 6), c.colour);
        }
    }
}

}  // namespace vantrel
