// The Fresnel-zone clearance coverage: clearances worked by hand along one ray over flat ground
// and over a small hill, the sector rule, the paint modes, the distance band, a central unit on a
// border point, Stop, bad input, a picture that is not one pixel per grid cell, the same picture
// on one thread, on several and from a plain one-walk reading of the rules, and a run over the
// sample map saved under test-artifacts.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fresnelscope.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/fresnel.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "samplemap.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "stoppinghost.h"

namespace vantrel {
namespace {

using test::FresnelScope;
using test::kPaint;
using test::kPainted;
using test::kWhite;
using test::Relief;

// Only the ray toward azimuth 90 (the border point due east of the centre) is cast.
void EastRayOnly() {
    Plot.AztMin = 89.99f;
    Plot.AztMax = 90.01f;
}

TEST(FresnelCoverage, EarthRadiusFactorAtRefractivity301IsFourThirds) {
    EXPECT_NEAR(EarthRadiusFactor(301), 4.0 / 3.0, 1e-4);
    // No bending at all where 0.04665 e^(Ns / 179.3) vanishes; more than 4/3 above 301.
    EXPECT_NEAR(EarthRadiusFactor(-1e6), 1.0, 1e-12);
    EXPECT_GT(EarthRadiusFactor(350), EarthRadiusFactor(301));
}

TEST(FresnelCoverage, SectorRule) {
    struct Case {
        float az, from, to;
        bool cast;
    } const cases[] = {
        {60, 300, 60, false}, {59.99f, 300, 60, true}, {300, 300, 60, true},  {0, 300, 60, true},
        {299.9f, 300, 60, false}, {60, 0, 60, true},   {0, 0, 60, true},      {60.01f, 0, 60, false},
        {30, 60, 60, false},   {60, 60, 60, false},    {0, 0, 0, false},      {359.9f, 0, 360, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InFresnelSector(c.az, c.from, c.to), c.cast) << c.az << " in " << c.from << ".." << c.to;
}

// The first-zone radius at the middle of a 10 km path at 2.4 GHz is 17.3 sqrt(5 x 5 / (2.4 x 10))
// = 17.657 m: a line 100 m above flat ground at 0 m with a 80.87 m obstacle at 5 km clears it by
// 100 - 80.87 - 25 g = 17.66 m (g = 1 / 17 m/km² at K = 4/3), the whole radius; the other points
// of the path clear theirs more than five times. One step has no intermediate point.
TEST(FresnelCoverage, ClearanceOfAPathAgainstTheRadiusFormula) {
    const float g = static_cast<float>(1.0 / 12.75 / EarthRadiusFactor(301));
    std::vector<float> profile(11, 0), dist(11);
    for (int i = 0; i <= 10; ++i) dist[static_cast<size_t>(i)] = static_cast<float>(i);
    profile[5] = 80.87f;
    const double radius = 17.3 * std::sqrt(25 / 24.0);
    EXPECT_NEAR(radius, 17.657, 5e-4);
    const double want = (100 - 80.87 - 25 * (1 / 12.75 / EarthRadiusFactor(301))) / radius;
    EXPECT_NEAR(want, 1.0, 2e-3);
    EXPECT_NEAR(FresnelClearanceOfPath(profile.data(), dist.data(), 10, 100, 100, 2.4f, g), want, 1e-5);
    EXPECT_EQ(FresnelClearanceOfPath(profile.data(), dist.data(), 1, 100, 100, 2.4f, g), 1e19f);
    // Without the obstacle the middle point counts the least: (100 - 25 g) / radius.
    profile[5] = 0;
    EXPECT_NEAR(FresnelClearanceOfPath(profile.data(), dist.data(), 10, 100, 100, 2.4f, g),
                (100 - 25 * (1 / 12.75 / EarthRadiusFactor(301))) / radius, 1e-4);
}

// Clearances of the eastward ray, worked by hand: T = Rx = 110 m over flat ground at 100 m (and,
// in the second terrain, a 105 m cell 3 km east of the centre), f = 1 GHz, g = 1 / 12.75 / K with
// K = 4/3. At step a (a km) the smallest over b = 1..a-1 of
//   (z - ground - b (a - b) g) / (17.3 sqrt(b (a - b) / a))
// the first-zone radius at the middle of a 2 km path being 17.3 sqrt(1/2) = 12.233 m (12.25 m
// with the rounder 17.32). Step 1 has no intermediate point: clearance 1e19.
TEST(FresnelCoverage, ClearancesAlongOneRayMatchTheHandValues) {
    struct Case {
        bool hill;
        int step;
        double clearance;
    } const cases[] = {
        {false, 2, 0.812656}, {false, 3, 0.699616}, {false, 4, 0.564434}, {false, 5, 0.509047},
        {false, 9, 0.342138}, {true, 3, 0.817607},  {true, 4, 0.321950},  {true, 6, 0.210995},
        {true, 9, 0.161088},
    };
    for (const Case& c : cases) {
        FresnelScope s;
        if (c.hill) ElevGrid.At(s.side / 2 + 3, s.side / 2) = 105;
        EastRayOnly();
        FresnelClearanceMin = static_cast<float>(c.clearance - 2e-5);
        FresnelClearanceMax = static_cast<float>(c.clearance + 2e-5);
        FresnelCoverage();
        std::vector<uint32_t> want(9, kWhite);
        want[static_cast<size_t>(c.step - 1)] = kPainted;
        EXPECT_EQ(s.EastRow(), want) << (c.hill ? "hill" : "flat") << ", step " << c.step;
        EXPECT_EQ(LastFresnelStats.raysCast, 1);
        EXPECT_EQ(LastFresnelStats.decided, 9);
        EXPECT_EQ(s.keep.questions, std::vector<std::string>{L("Manter Cobertura Fresnel na imagem ?")});
    }
}

TEST(FresnelCoverage, DefaultBandPaintsBetween55And105PercentAndTheFirstStepNever) {
    FresnelScope s;
    EastRayOnly();
    FresnelCoverage();
    // 0.81, 0.70 and 0.56 lie in 0.55..1.05; 0.51 and below do not; step 1 keeps 1e19.
    EXPECT_EQ(s.EastRow(), (std::vector<uint32_t>{kWhite, kPainted, kPainted, kPainted, kWhite, kWhite, kWhite,
                                                  kWhite, kWhite}));
    EXPECT_EQ(LastFresnelStats.painted, 3);
    // The widest band the dialog allows still leaves the first step unpainted.
    FresnelScope wide;
    EastRayOnly();
    FresnelClearanceMin = -1000;
    FresnelClearanceMax = 1000;
    FresnelCoverage();
    const std::vector<uint32_t> row = wide.EastRow();
    EXPECT_EQ(row[0], kWhite);
    for (size_t a = 1; a < row.size(); ++a) EXPECT_EQ(row[a], kPainted) << "step " << a + 1;
}

TEST(FresnelCoverage, DistanceBandLeavesNearAndFarPixelsUndecided) {
    FresnelScope s;
    EastRayOnly();
    FresnelClearanceMin = -1000;
    FresnelClearanceMax = 1000;
    Plot.DMin = 2.5f;
    Plot.DMax = 6;
    FresnelCoverage();
    EXPECT_EQ(s.EastRow(), (std::vector<uint32_t>{kWhite, kWhite, kPainted, kPainted, kPainted, kPainted, kWhite,
                                                  kWhite, kWhite}));
    EXPECT_EQ(LastFresnelStats.decided, 4);
}

TEST(FresnelCoverage, SectorsCastTheirRaysAndAnEmptyOneStillAsks) {
    struct Case {
        float from, to;
        int64_t rays;  // of the 76 border points (19 a side) of a 21 x 21 grid
    } const cases[] = {
        {0, 360, 76},   {89.99f, 90, 1}, {90, 90.01f, 1}, {90.01f, 90, 75}, {0, 0.01f, 1},
        {359.9f, 0, 0}, {90, 90, 0},     {300, 60, 27},   {0, 60, 14},
    };
    for (const Case& c : cases) {
        FresnelScope s;
        Plot.AztMin = c.from;
        Plot.AztMax = c.to;
        FresnelCoverage();
        EXPECT_EQ(LastFresnelStats.raysCast, c.rays) << c.from << ".." << c.to;
        EXPECT_EQ(s.keep.questions.size(), 1u) << c.from << ".." << c.to;
        if (c.rays == 0) {
            EXPECT_EQ(s.CountPainted(kWhite), s.side * s.side);
        }
    }
}

TEST(FresnelCoverage, SolidPaintsTheColourAndAndTintsTheMap) {
    struct Case {
        bool solid;
        QRgb map;
        uint32_t painted;
    } const cases[] = {
        {false, 0xFFFFFF, kPainted}, {false, 0x000000, 0x000000}, {false, 0x30F0F0, 0x008040},
        {true, 0xFFFFFF, kPainted},  {true, 0x000000, kPainted},
    };
    for (const Case& c : cases) {
        FresnelScope s;
        s.pic->Picture1->image().fill(c.map);
        s.pic->PicSet();
        EastRayOnly();
        CovOptions = c.solid ? covopt::Solid : 0;
        FresnelCoverage();
        const std::vector<uint32_t> row = s.EastRow();
        EXPECT_EQ(row[1], c.painted) << std::hex << c.map << (c.solid ? " solid" : " and");
        EXPECT_EQ(row[4], c.map & 0xFFFFFF) << "unpainted pixel";
    }
}

TEST(FresnelCoverage, CentralUnitOnABorderPointCastsEveryOtherRayAndAsks) {
    FresnelScope s;
    s.Place(1, 10, 1);  // the tenth point of the first side
    Plot.DMax = 4;
    FresnelCoverage();
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    EXPECT_EQ(LastFresnelStats.raysCast, 75);
    EXPECT_EQ(LastFresnelStats.passesDrawn, 4);
    EXPECT_GT(LastFresnelStats.painted, 5);
    EXPECT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(BusyState, 0);
}

using test::StoppingHost;

TEST(FresnelCoverage, StopInTheSecondSideDrawsOnlyTheFirstAndAsksNothing) {
    for (int threads : {1, 2, 4, 64}) {
        SCOPED_TRACE(threads);
        FresnelScope s;
        SetWorkerSlots(threads);
        StoppingHost host(25);
        SetBusyHost(&host);
        FresnelCoverage();
        SetBusyHost(nullptr);
        EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Stopped);
        EXPECT_EQ(LastFresnelStats.passesDrawn, 1);
        EXPECT_TRUE(s.keep.questions.empty());
        EXPECT_EQ(BusyState, 0);
        // The ring 2..4 km out is painted where the first side's rays (toward the top row) reach
        // it; east of the centre, the second side's ground, it stays white.
        EXPECT_EQ(s.At(10, 7), kPainted);
        EXPECT_EQ(s.At(13, 10), kWhite);
    }
}

// A status bar whose progress display pauses the task once past half way (Space); five event
// rounds later the user resumes it.
class PausingHost final : public BusyHost {
public:
    bool paused = false, resumed = false;
    int rounds = 0;
    void LockUi(bool) override {}
    void ShowStatus(const std::string&) override {}
    void ShowReadout(const std::string&) override {}
    void ShowProgressBar(int percent) override {
        if (percent <= 50 || paused) return;
        paused = true;
        test::ScriptedUi().yieldAction = [this] {
            if (resumed || ++rounds < 5) return;
            resumed = JobPaused;
            TaskKeyPress(' ');
        };
        TaskKeyPress(' ');
    }
    void HideProgressBar() override {}
    bool StatusBarVisible() const override { return true; }
};

TEST(FresnelCoverage, PauseOnAllCoresKeepsThePicture) {
    QImage unpaused;
    for (bool pause : {false, true}) {
        FresnelScope s(61);
        Relief(61);
        Units[1].Elev = 320;
        NetAntHeight(1, 1) = 25;
        SetWorkerSlots(4);
        PausingHost host;
        if (pause) SetBusyHost(&host);
        FresnelCoverage();
        SetBusyHost(nullptr);
        test::ScriptedUi().yieldAction = nullptr;
        EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
        const QImage shot = s.pic->Picture1->image().copy();
        if (!pause) {
            unpaused = shot;
            continue;
        }
        EXPECT_TRUE(host.paused);
        EXPECT_TRUE(host.resumed);  // the task was held paused until the timer
        EXPECT_FALSE(JobPaused);
        EXPECT_TRUE(shot == unpaused);
    }
}

TEST(FresnelCoverage, BadInputReturnsOrRunsEmptyWithoutHarm) {
    struct Case {
        const char* what;
        bool runs;  // the task runs (and the keep question comes)
        void (*apply)(FresnelScope&);
    } const cases[] = {
        {"no central unit", false, [](FresnelScope&) { LinkUnitA = 0; }},
        {"no mobile unit", false, [](FresnelScope&) { LinkUnitB = 0; }},
        {"no network", false, [](FresnelScope&) { LinkNet = 0; }},
        {"the same unit twice", false, [](FresnelScope&) { LinkUnitB = 1; }},
        {"unit beyond the table", false, [](FresnelScope&) { LinkUnitA = 9; }},
        {"central unit off the picture", false, [](FresnelScope& s) { s.Place(1, -5, 3); }},
        {"refractivity not a number", true,
         [](FresnelScope&) { Nets[1].Refractivity = std::numeric_limits<float>::quiet_NaN(); }},
        {"frequency 0", true, [](FresnelScope&) { Nets[1].MinFx = Nets[1].MaxFx = 0; }},
        {"frequency not a number", true,
         [](FresnelScope&) { Nets[1].MinFx = std::numeric_limits<float>::quiet_NaN(); }},
        {"DMax 0", true, [](FresnelScope&) { Plot.DMax = 0; }},
        {"DMax not a number", true, [](FresnelScope&) { Plot.DMax = std::numeric_limits<float>::quiet_NaN(); }},
        {"band not a number", true,
         [](FresnelScope&) { FresnelClearanceMin = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const Case& c : cases) {
        FresnelScope s;
        c.apply(s);
        FresnelCoverage();
        EXPECT_EQ(s.CountPainted(kWhite), s.side * s.side) << c.what;
        EXPECT_EQ(s.keep.questions.size(), c.runs ? 1u : 0u) << c.what;
        EXPECT_EQ(LastFresnelStats.end, c.runs ? FresnelRunStats::End::Finished : FresnelRunStats::End::NotStarted)
            << c.what;
        EXPECT_EQ(BusyState, 0) << c.what;
    }
    // Refractivity 0: a little less bending (K = 1.049); the run paints as usual.
    FresnelScope zero;
    Nets[1].Refractivity = 0;
    FresnelCoverage();
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    EXPECT_GT(LastFresnelStats.painted, 0);
    // Maps too small for any ring: 2 x 2 (no border point) and 3 x 3 (one a side).
    for (int cells : {2, 3}) {
        FresnelScope small(cells);
        small.Place(1, 0.4f, 0.6f);
        FresnelCoverage();
        EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished) << cells;
        EXPECT_EQ(LastFresnelStats.raysCast, cells == 2 ? 0 : 4) << cells;
        EXPECT_EQ(small.keep.questions.size(), 1u) << cells;
    }
}

TEST(FresnelCoverage, PictureNotOnePixelPerCellEndsAtTheFirstPixelOutside) {
    // A 15 x 15 picture over the 21 x 21 grid: the centre is pixel (7, 7) and the rays run to the
    // grid's ring, past the picture's right and lower edges.
    FresnelScope s(21, 15);
    s.Place(1, 7, 7);
    FresnelClearanceMin = -1000;
    FresnelClearanceMax = 1000;
    FresnelCoverage();
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Failed);
    EXPECT_TRUE(s.keep.questions.empty());
    EXPECT_EQ(BusyState, 0);
    // A larger picture holds every pixel of the grid: the run ends normally.
    FresnelScope big(21, 31);
    FresnelCoverage();
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    EXPECT_EQ(big.keep.questions.size(), 1u);
}

// The coverage read plainly: every side's rays one after the other on one thread, each pixel
// decided by the first ray that reaches it inside the band. Written from the rules alone, for the
// picture the engine must reproduce.
std::vector<uint32_t> PlainCoverage(std::vector<uint32_t> pixels, int width, float px, float py) {
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    std::vector<uint8_t> decided(static_cast<size_t>((W + 1) * (H + 1)), 0);
    const float s = MapHeader.MapSizeKm / static_cast<float>(H);
    const float g = static_cast<float>(1.0 / 12.75 / EarthRadiusFactor(Nets[1].Refractivity));
    const float f = (Nets[1].MinFx + Nets[1].MaxFx) / 2000;
    const float T = MemberAntennaHeight(1, 1) + Units[1].Elev, Hr = MemberAntennaHeight(1, 2);
    const uint32_t red = kPaint & 0xFF, green = (kPaint >> 8) & 0xFF, blue = kPaint >> 16;
    const uint32_t paint = red << 16 | green << 8 | blue;
    std::vector<float> profile(2000), distAt(2000);
    const int starts[4][5] = {{1, 1, 1, 0, W - 2}, {W - 1, 1, 0, 1, H - 2}, {W - 1, H - 1, -1, 0, W - 2},
                              {1, H - 1, 0, -1, H - 2}};
    for (const auto& side : starts) {
        for (int k = 0; k <= side[4]; ++k) {
            const int x = side[0] + k * side[2], y = side[1] + k * side[3];
            float az = static_cast<float>(AngleDeg(x - px, y - py) + 90);
            if (az >= 360) az -= 360;
            if (!InFresnelSector(az, Plot.AztMin, Plot.AztMax)) continue;
            const double m = RoundHalfEven(std::sqrt(double(x - px) * (x - px) + double(y - py) * (y - py)));
            const float sx = static_cast<float>((x - px) / m), sy = static_cast<float>((y - py) / m);
            const int L = static_cast<int>(RoundHalfEven(std::min(m, static_cast<double>(Plot.DMax / s))));
            float xf = px, yf = py, dist = 0;
            for (int a = 0; a <= L; ++a) {
                uint8_t cls = 0;
                GridElevation(xf, static_cast<float>(H) - yf, profile[a], cls);
                distAt[a] = dist;
                const int ix = static_cast<int>(RoundHalfEven(xf)), iy = static_cast<int>(RoundHalfEven(yf));
                uint8_t& d = decided[static_cast<size_t>(iy * (W + 1) + ix)];
                if (Plot.DMin <= dist && dist <= Plot.DMax && dist > 0 && d == 0) {
                    const float smallest = FresnelClearanceOfPath(profile.data(), distAt.data(), a, T, Hr, f, g);
                    d = 2;
                    if (smallest >= FresnelClearanceMin && smallest <= FresnelClearanceMax) {
                        d = 1;
                        uint32_t& p = pixels[static_cast<size_t>(iy * width + ix)];
                        p = (CovOptions & covopt::Solid) ? paint : (p & (0xFF000000u | paint));
                    }
                }
                xf += sx;
                yf += sy;
                dist += s;
            }
        }
    }
    return pixels;
}

std::vector<uint32_t> PicturePixels(const QImage& image) {
    std::vector<uint32_t> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y) & 0xFFFFFF);
    return out;
}

TEST(FresnelCoverage, AllCoresGiveTheOneThreadAndThePlainPicture) {
    struct Setting {
        float aztMin, aztMax, dMin, dMax, clearMin, clearMax;
        bool solid;
        float cx, cy;
    } const settings[] = {
        {0, 360, 0, 1000, 0.55f, 1.05f, true, 80, 70},
        {300, 60, 3.3f, 70, -0.5f, 0.8f, false, 120, 101.5f},
        {45, 200, 0, 40, 0.3f, 2, true, 20.25f, 140},
    };
    int index = 0;
    for (const Setting& st : settings) {
        QImage reference;
        std::vector<uint32_t> plain;
        for (int threads : {1, 2, 4, 64, 0}) {
            FresnelScope s(161);
            Relief(161);
            Units[1].Elev = 320;
            NetAntHeight(1, 1) = 25;
            NetAntHeight(1, 2) = 3;
            s.Place(1, st.cx, st.cy);
            SetWorkerSlots(threads);
            Plot.AztMin = st.aztMin;
            Plot.AztMax = st.aztMax;
            Plot.DMin = st.dMin;
            Plot.DMax = st.dMax;
            FresnelClearanceMin = st.clearMin;
            FresnelClearanceMax = st.clearMax;
            CovOptions = st.solid ? covopt::Solid : 0;
            if (threads == 1) {
                float px = 0, py = 0;
                ASSERT_TRUE(LatLonToPixel(s.pic->Georef(), Units[1].Lon, Units[1].Lat, px, py));
                plain = PlainCoverage(PicturePixels(s.pic->Picture1->image()), s.side, px, py);
            }
            FresnelCoverage();
            EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
            const QImage shot = s.pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
            if (threads == 1) {
                reference = shot;
                EXPECT_GT(LastFresnelStats.painted, 100) << index;
                EXPECT_LT(LastFresnelStats.painted, LastFresnelStats.decided) << index;
                EXPECT_TRUE(PicturePixels(shot) == plain) << "setting " << index;
                shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_fresnel_relief" +
                                                 std::to_string(index) + ".png"));
            } else {
                EXPECT_TRUE(shot == reference) << "setting " << index << ", threads " << threads;
            }
        }
        ++index;
    }
}

TEST(FresnelCoverage, OverTheSampleMap) {
    const test::SampleMapScope sample(false);
    ASSERT_EQ(sample.failed, "");
    frmPic* pic = sample.pic;
    pic->Mapmode = 0;
    ASSERT_EQ(pic->Picture1->PixelWidth(), ElevGrid.UBoundX() + 1);
    ASSERT_EQ(pic->Picture1->PixelHeight(), ElevGrid.UBoundY() + 1);
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    test::WholeCircle(0, 1000);
    Plot.ColorArea = 0x00FFFF;  // yellow
    CovOptions = 0;
    FresnelClearanceMin = 0.55f;
    FresnelClearanceMax = 1.05f;
    const QImage before = pic->Picture1->image().copy();
    FresnelCoverage();
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_fresnel_sample.png"));
    // Painted pixels lost their blue (AND with yellow) and nothing else changed.
    int changed = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb was = before.pixel(x, y), now = shot.pixel(x, y);
            if (was == now) continue;
            ++changed;
            ASSERT_EQ(now & 0xFFFFFF, was & 0xFFFF00) << x << "," << y;
        }
    EXPECT_GT(changed, 100);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
}

}  // namespace
}  // namespace vantrel
