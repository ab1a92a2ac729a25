// The path profile picture: plot mapping, earth bulge, Fresnel clearance, the colours of the
// received-level line without a network, hostile frequencies, too short paths, and rendered
// pictures of the four kinds of link (saved under test-artifacts).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "link/linkbudget.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "linkfixture.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr QRgb kFresnelRgb = 0xE9E9E9, kGreenRgb = 0x00FF00, kYellowRgb = 0xFFFF00, kRedRgb = 0xFF0000;
constexpr QRgb kSkyRgb = 0xA0BECD, kEarthRgb = 0x825032;

// Loss 100 dB + 0.05 dB per point, and a line-of-sight answer.
int32_t StubLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    PackInto(LinearPathLoss(profile, pathLoss, rec, 100, 0.05), rec);
    return 0;
}

struct ProfileDraw : ::testing::Test {
    PictureBox box;
    void SetUp() override {
        DefaultLinkSettings();
        GetClutterHeight(-1);
        box.resize(685, 193);
        box.SetAutoRedraw(true);
        box.SetBackColor(0xFFFFFF);
        ScriptedUi().Clear();
    }
    void TearDown() override { DefaultLinkSettings(); }
    // A flat map of 100 m altitude, 601 x 601 cells over 60 km; units 1 and 2 on row 300.
    void FlatLink(double gxA, double gxB) {
        MakeMap(601, 60, [](int, int) { return 100; });
        TwoUnitNetwork(450);
        PlaceUnit(1, gxA, 300);
        PlaceUnit(2, gxB, 300);
    }
};

}  // namespace

TEST(PlotMapping, EdgesAndMiddles) {
    PlotAltMin = 100;
    PlotAltMax = 200;
    PlotHeightPx = 300;
    EXPECT_NEAR(PlotY(100), 294, 1e-4);
    EXPECT_NEAR(PlotY(200), 5.54, 0.005);
    EXPECT_NEAR(PlotY(150), 149.77, 0.005);
    PlotIndexMin = 0;
    PlotIndexMax = 100;
    PlotWidthPx = 505;
    EXPECT_NEAR(PlotX(0), 2.525, 1e-4);
    EXPECT_NEAR(PlotX(100), 502.525, 1e-3);
    EXPECT_NEAR(PlotX(50), 252.525, 1e-3);
}

TEST_F(ProfileDraw, FiftyKmAtNs301BulgesThirtySixPointEightMetres) {
    FlatLink(50, 550);
    SetLRnewOverride(&StubLRnew);
    const int16_t n = DrawPathProfile(box, 1, 2, 1);
    ASSERT_EQ(n, 500);
    EXPECT_NEAR(PathDistanceKm, 50, 1e-3);
    EXPECT_NEAR(PathCurved[3 + 250] - PathProfile[3 + 250], 36.8, 0.05);
    EXPECT_DOUBLE_EQ(PathCurved[3], PathProfile[3]);
    // The ends carry no bulge; the scale has the bulge, the headroom and the factor 1.75 in it.
    EXPECT_NEAR(PathCurved[3 + 500], PathProfile[3 + 500], 1e-9);
    EXPECT_NEAR(PlotAltMax, 100 + (110 + 50 + 36.8 - 100) * 1.75, 0.2);
    EXPECT_EQ(box.ScaleMode(), scalemode::Pixels);
}

TEST_F(ProfileDraw, FresnelClearanceAtMidPathOfTwentyKmAt450MHz) {
    TwoUnitNetwork(450);
    const int n = 100;
    ClearPathArrays();
    NotePathArrayUse(4 + n);
    PathProfile[1] = n;
    PathProfile[2] = 200;
    PathDistanceKm = 20;
    PathElevMin = 0;
    PathElevMax = 0;
    Propagation.Frequency = 450;
    Propagation.Refractivity = 301;
    Propagation.LineOfSight = 1;
    const double c = (1 - 0.04665 * std::exp(301 / 179.3)) / 12.75;
    const double midBulge = 0.25 * 400 * c;
    TipAltitudeA = TipAltitudeB = 30 + midBulge;   // the beam 30 m above the bulged terrain at mid-path
    WorstClearance = 1e12f;
    WorstClearanceKm = 0;
    PaintPathProfile(box, 1, 2, 1, n);
    // r1 = sqrt(0.25 * 20 / 450) / 0.001827906 = 57.7 m.
    EXPECT_NEAR(WorstClearance, 30 / 57.7, 0.002);
    EXPECT_NEAR(WorstClearance, 0.52, 0.005);
    EXPECT_NEAR(WorstClearanceKm, 10, 1e-5);
    EXPECT_GT(CountColour(box.image(), kFresnelRgb), 100);
}

// The picture's geometry on flat ground, read back from its pixels at three columns (near A,
// mid-path, near B): the upper and lower line of each of the three Fresnel zones at
// L ± r1·√z (r1 = 547.07·√(d1·d2/(D·f)) m), the beam between the antenna tips, the received-level
// line one pixel below the curved terrain, and the earth up to that curve (bulge after the
// effective earth radius at Ns = 301). Each row is allowed one pixel either way.
TEST_F(ProfileDraw, ZonesBeamAndTerrainRowsOnFlatGround) {
    const struct {
        const char* what;
        float mapKm;
        double gxA, gxB;
        float freqMHz;
    } cases[] = {
        {"20 km at 2 GHz", 60, 100, 300, 2000},
        {"0.1 km at 450 MHz", 6, 100, 110, 450},
        {"200 km at 450 MHz", 300, 100, 500, 450},
    };
    constexpr QRgb kBlack = 0x000000, kTerrainRgb = 0xC88C46;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MakeMap(601, c.mapKm, [](int, int) { return 100; });
        TwoUnitNetwork(c.freqMHz);
        PlaceUnit(1, c.gxA, 300);
        PlaceUnit(2, c.gxB, 300);
        NetAntHeight(1, 1) = 30;
        NetAntHeight(1, 2) = 20;
        SetLRnewOverride(&StubLRnew);
        const int n = DrawPathProfile(box, 1, 2, 1);
        ASSERT_EQ(n, static_cast<int>(std::lround(c.gxB - c.gxA)));
        const QImage img = box.image();
        EXPECT_TRUE(img.save(QString::fromStdString(Artifact(std::string("profile_rows_") + std::to_string(n) + ".png"))));
        const double D = PathDistanceKm, f = c.freqMHz;
        ASSERT_NEAR(D, (c.gxB - c.gxA) * c.mapKm / 600, 0.01 * D);
        ASSERT_DOUBLE_EQ(TipAltitudeA, 130);
        ASSERT_DOUBLE_EQ(TipAltitudeB, 120);
        const QRgb link = img.pixel(std::lround(PlotX(n)) - 1, std::lround(PlotY(TipAltitudeB))) & 0xFFFFFF;
        const double kCurve = (1 - 0.04665 * std::exp(301 / 179.3)) / 12.75;

        // Whether a pixel of colour rgb lies in column x within one pixel of row y.
        auto near = [&](int x, double y, std::initializer_list<QRgb> rgbs) {
            const int row = static_cast<int>(std::lround(y));
            for (int r = row - 1; r <= row + 1; ++r) {
                if (r < 0 || r >= img.height()) continue;
                for (QRgb rgb : rgbs)
                    if ((img.pixel(x, r) & 0xFFFFFF) == rgb) return true;
            }
            return false;
        };
        for (int i : {std::max(1, n / 10), n / 2, n - std::max(1, n / 10)}) {
            SCOPED_TRACE(testing::Message() << "point " << i << " of " << n);
            const int x = static_cast<int>(std::lround(PlotX(static_cast<float>(i))));
            const double d1 = D * i / n, d2 = D - d1;
            const double r1 = 547.07 * std::sqrt(d1 * d2 / (D * f));
            const double beam = 130 + (120 - 130) * double(i) / n;
            for (int z = 1; z <= 3; ++z)
                for (int sign : {-1, 1}) {
                    const double y = PlotY(static_cast<float>(beam + sign * r1 * std::sqrt(double(z))));
                    if (y < 1 || y > img.height() - 2) continue;
                    EXPECT_TRUE(near(x, y, {kFresnelRgb, kBlack, link}))
                        << "zone " << z << (sign < 0 ? " lower" : " upper") << " line at row " << y;
                }
            EXPECT_TRUE(near(x, PlotY(static_cast<float>(beam)), {kBlack, link})) << "beam at row " << PlotY(float(beam));
            const double bulge = double(i) / n * (1 - double(i) / n) * D * D * kCurve;
            EXPECT_NEAR(PathCurved[3 + i], 100 + bulge, 1e-3);
            const double curveY = std::lround(PlotY(static_cast<float>(100 + bulge)));
            EXPECT_TRUE(near(x, curveY + 1, {link})) << "received level at row " << curveY + 1;
            // The earth fills from the base line up to the curve (no terrain above the flat
            // base): earth just below the level line where the bulge is that high, none two rows
            // above the curve.
            if (std::lround(PlotY(PlotAltMin)) - curveY >= 4) {
                EXPECT_EQ(img.pixel(x, static_cast<int>(curveY) + 3) & 0xFFFFFF, kEarthRgb);
            }
            if (curveY - 2 >= 0) {
                const QRgb above = img.pixel(x, static_cast<int>(curveY) - 2) & 0xFFFFFF;
                EXPECT_NE(above, kEarthRgb);
                EXPECT_NE(above, kTerrainRgb);
            }
        }
    }
}

TEST_F(ProfileDraw, HostileFrequenciesDrawNoFresnelZones) {
    for (float f : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(f);
        FlatLink(100, 300);
        Nets[1].MinFx = Nets[1].MaxFx = f;
        SetLRnewOverride(&StubLRnew);
        ASSERT_EQ(DrawPathProfile(box, 1, 2, 1), 200);
        EXPECT_EQ(WorstClearance, 1e12f);
        EXPECT_EQ(WorstClearanceKm, 0);
        EXPECT_EQ(CountColour(box.image(), kFresnelRgb), 0);
        EXPECT_GT(CountColour(box.image(), kSkyRgb), 1000);
    }
}

TEST_F(ProfileDraw, WithoutNetworkEveryPointHasStatusFifty) {
    FlatLink(100, 300);
    SetLRnewOverride(&StubLRnew);
    // A strong link computed before must not colour the link without network.
    NominalSystemGainAB = 500;
    SystemGainAB = SystemGainBA = 500;
    DefaultHeightA = 5;
    DefaultHeightB = 7;
    ASSERT_EQ(DrawPathProfile(box, 1, 2, 0), 200);
    EXPECT_DOUBLE_EQ(Propagation.HeightA, 5);
    EXPECT_DOUBLE_EQ(Propagation.Refractivity, 301);
    EXPECT_DOUBLE_EQ(TipAltitudeA, 105);
    EXPECT_DOUBLE_EQ(TipAltitudeB, 107);
    const QImage img = box.image();
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("profile_no_network.png"))));
    // Status 50 lies above the yellow bound 47 and below the green bound 53.
    EXPECT_GT(CountColour(img, kYellowRgb), 100);
    EXPECT_EQ(CountColour(img, kGreenRgb), 0);
    EXPECT_EQ(CountColour(img, kRedRgb), 0);
    EXPECT_EQ(CountColour(img, kFresnelRgb), 0);
    EXPECT_EQ(WorstClearance, 1e12f);
}

TEST_F(ProfileDraw, UnitsTooCloseDrawNothing) {
    FlatLink(100, 101.4);
    SetLRnewOverride(&StubLRnew);
    box.image().fill(Qt::black);
    EXPECT_EQ(DrawPathProfile(box, 1, 2, 1), 0);
    EXPECT_EQ(CountColour(box.image(), 0xFFFFFF), box.PixelWidth() * box.PixelHeight());
    EXPECT_EQ(WorstClearance, 1e12f);
}

TEST_F(ProfileDraw, FixedElevationThresholdMakesTheHeightAnAltitude) {
    FlatLink(100, 300);
    SetLRnewOverride(&StubLRnew);
    NetAntHeight(1, 1) = 500;
    FixedElevThreshold = 400;
    ASSERT_EQ(DrawPathProfile(box, 1, 2, 1), 200);
    EXPECT_DOUBLE_EQ(TipAltitudeA, 500);
    EXPECT_DOUBLE_EQ(TipAltitudeB, 110);
}

// The real model over four kinds of path; the pictures are saved for a reviewer.
TEST_F(ProfileDraw, RenderedLinksWithTheRealModel) {
    ASSERT_TRUE(LoadRealModel());
    // Line of sight over gentle ground.
    MakeMap(601, 60, [](int x, int) { return 100 + (x % 50) / 5; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 100, 300);
    PlaceUnit(2, 300, 300);
    NetAntHeight(1, 1) = 40;
    NetAntHeight(1, 2) = 40;
    ASSERT_EQ(DrawPathProfile(box, 1, 2, 1), 200);
    EXPECT_EQ(Propagation.LineOfSight, 1);
    EXPECT_GT(WorstClearance, 0);
    QImage img = box.image();
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("profile_line_of_sight.png"))));
    EXPECT_GT(CountColour(img, kFresnelRgb), 200);
    EXPECT_GT(CountColour(img, kGreenRgb), 100);

    // A ridge in the middle: diffraction, horizon rays, the far end red.
    MakeMap(601, 60, [](int x, int) { return x > 190 && x < 210 ? 900 : 100; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 100, 300);
    PlaceUnit(2, 300, 300);
    ASSERT_EQ(DrawPathProfile(box, 1, 2, 1), 200);
    EXPECT_EQ(Propagation.LineOfSight, 0);
    EXPECT_LT(WorstClearance, -1);
    EXPECT_NEAR(WorstClearanceKm, 10, 1.5);
    img = box.image();
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("profile_obstructed.png"))));
    EXPECT_GT(CountColour(img, kRedRgb), 20);
    // The horizon rays meet above the ridge: black pixels above the ridge top.
    const int ridgeX = static_cast<int>(PlotX(100)), ridgeTopY = static_cast<int>(PlotY(900));
    int black = 0;
    for (int y = 0; y < ridgeTopY - 3; ++y)
        for (int x = ridgeX - 15; x <= ridgeX + 15; ++x) black += (img.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_GT(black, 0);
    // The same path drawn without a level (no model run over samples without data): the horizon
    // rays of the model's last run are not drawn.
    box.Cls();
    PaintPathProfile(box, 1, 2, 1, 200, false);
    img = box.image();
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("profile_obstructed_without_level.png"))));
    int blackWithout = 0;
    for (int y = 0; y < ridgeTopY - 3; ++y)
        for (int x = ridgeX - 15; x <= ridgeX + 15; ++x) blackWithout += (img.pixel(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
    EXPECT_EQ(blackWithout, 0);

    // Land cover: forest (class 2, 25 m) between two fields; diamonds in the class colour.
    LandcoverOn = true;
    MakeMap(601, 60, [](int, int) { return 100; }, [](int x, int) { return x > 150 && x < 250 ? 2 : 12; });
    TwoUnitNetwork(450);
    PlaceUnit(1, 100, 300);
    PlaceUnit(2, 300, 300);
    ASSERT_EQ(DrawPathProfile(box, 1, 2, 1), 200);
    img = box.image();
    EXPECT_TRUE(img.save(QString::fromStdString(Artifact("profile_land_cover.png"))));
    const QRgb forest = VbColorToQRgb(GetLandCoverColor(2));
    EXPECT_GT(CountColour(img, forest), 50);
    EXPECT_GT(CountColour(img, 0x787878), 50);   // clutter
    EXPECT_GT(CountColour(img, kEarthRgb), 50);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

// A profile across a block of map cells without data: the ground breaks over the block (sky down
// to the picture's foot, no earth), "sem dados" stands in red in the gap, and the scale is the
// terrain's, not the placeholder's.
TEST_F(ProfileDraw, TheGroundBreaksOverCellsWithoutDataAndTheGapIsNamed) {
    FlatLink(50, 550);
    for (int y = 290; y <= 310; ++y)
        for (int x = 280; x <= 320; ++x) ElevGrid.At(x, y) = 0, ElevGrid.MarkVoid(x, y);
    SetLRnewOverride(&StubLRnew);
    const int16_t n = DrawPathProfile(box, 1, 2, 1);
    ASSERT_EQ(n, 500);
    ASSERT_GT(PathVoidSamples, 0);
    EXPECT_EQ(PathSampleVoid[3 + 250], 1);
    EXPECT_EQ(PathSampleVoid[3 + 100], 0);
    EXPECT_GT(PlotAltMin, 50) << "the placeholder's 0 m is not part of the scale";
    const QImage img = box.image();
    SaveArtifact(img, "profile_void_gap.png");
    const int xGap = static_cast<int>(PlotX(250)), xGround = static_cast<int>(PlotX(100));
    const int foot = static_cast<int>(PlotY(PlotAltMin)) - 3;
    EXPECT_EQ(img.pixel(xGround, foot) & 0xFFFFFF, kEarthRgb);
    EXPECT_NE(img.pixel(xGap, foot) & 0xFFFFFF, kEarthRgb);
    int red = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = static_cast<int>(PlotX(220)); x < static_cast<int>(PlotX(280)); ++x) {
            const QRgb p = img.pixel(x, y);
            red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
        }
    EXPECT_GT(red, 20) << "\"sem dados\" written in the gap";
    ElevGrid.ClearVoids();
}
