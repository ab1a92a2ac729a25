// Geometry of the UTM grid over a picture: spacings and their clamps, the size limit per mode, the
// adjacent-zone warning, grid north on and east of a central meridian, and the pictures refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "geo/grids.h"
#include "geo/utmgrid.h"

using namespace vantrel;

namespace {

// A north-up map picture of w x h pixels over lonW..lonE, latS..latN.
PictureGeoref NorthUp(double lonW, double lonE, double latS, double latN, int w = 800, int h = 800,
                      int16_t kind = pictype::Map) {
    PictureGeoref g;
    g.Pictype = kind;
    g.ScaleWidth = w;
    g.ScaleHeight = h;
    g.lon1 = g.lon4 = static_cast<float>(lonW);
    g.lon2 = g.lon3 = static_cast<float>(lonE);
    g.lat1 = g.lat2 = static_cast<float>(latN);
    g.lat3 = g.lat4 = static_cast<float>(latS);
    return g;
}

struct UtmScope {
    UtmScope() : saved(GridName) { SelectGridSystem(std::string("UTM")); }
    ~UtmScope() { SelectGridSystem(saved); }
    std::string saved;
};

}  // namespace

TEST(UtmGridPlan, SpacingAndSizeLimitByMode) {
    const UtmScope utm;
    using O = UtmGridPlan::Outcome;
    struct Case {
        const char* what;
        double spanDeg;
        int mode;
        float spacing;
        O outcome;
        double spacingM;
    } cases[] = {
        {"2 degrees at 1 km", 2, 1, 0, O::Ready, 1000},
        {"2 degrees at 100 m", 2, 0, 0, O::TooLarge, 100},
        {"0.9 degree at 100 m", 0.9, 0, 0, O::Ready, 100},
        {"3 degrees at 1 km", 3, 1, 0, O::TooLarge, 1000},
        {"4.9 degrees at 10 km", 4.9, 2, 0, O::Ready, 10000},
        {"5 degrees at 10 km", 5, 2, 0, O::TooLarge, 10000},
        {"6.9 degrees at 2 m", 6.9, 3, 2, O::Ready, 2},
        {"user 0.5 m raised to 2 m", 1, 3, 0.5f, O::Ready, 2},
        {"user 5e6 m lowered to 1e6 m", 1, 3, 5e6f, O::Ready, 1e6},
        {"user spacing not a number", 1, 3, std::numeric_limits<float>::quiet_NaN(), O::Ready, 2},
        {"7 degrees at the user's spacing", 7, 3, 500, O::TooLarge, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan p = PlanUtmGrid(NorthUp(3 - c.spanDeg / 2, 3 + c.spanDeg / 2, 44, 46), c.mode, c.spacing);
        EXPECT_EQ(p.outcome, c.outcome);
        EXPECT_EQ(p.spacingM, c.spacingM);
    }
}

TEST(UtmGridPlan, NorthOnTheCentralMeridianAndEastOfIt) {
    const UtmScope utm;
    // Zone 31 has its central meridian at 3 E.
    const UtmGridPlan p = PlanUtmGrid(NorthUp(2, 4, 44, 46), 1, 0);
    ASSERT_EQ(p.outcome, UtmGridPlan::Outcome::Ready);
    EXPECT_FALSE(p.adjacentZone);
    // The centre pixel lies a hair east of 3 E (pixels span W - 1): grid north shows as 0.00.
    EXPECT_NEAR(p.gridNorthDeg, 0, 0.004);
    EXPECT_NEAR(p.rotationRad, 0, 1e-4);
    // A northward line through the centre runs straight down the picture.
    double xa = 0, ya = 0, xb = 0, yb = 0;
    p.ToPixel(p.eastingM, p.minNorthingM, xa, ya);
    p.ToPixel(p.eastingM, p.maxNorthingM, xb, yb);
    EXPECT_NEAR(xa, 400, 0.05);
    EXPECT_NEAR(xb, 400, 0.05);
    EXPECT_GT(ya, yb);
    // The extent covers the picture's half diagonal.
    EXPECT_LE(p.minEastingM, p.eastingM - std::hypot(400, 400) / p.kyPxPerM);
    EXPECT_GE(p.maxNorthingM, p.northingM + std::hypot(400, 400) / p.kyPxPerM - 1e-6);
    EXPECT_EQ(std::fmod(p.minEastingM, 1000), 0);

    // East of it in the northern hemisphere: a small positive angle.
    const UtmGridPlan east = PlanUtmGrid(NorthUp(4.5, 5.5, 44, 45), 1, 0);
    ASSERT_EQ(east.outcome, UtmGridPlan::Outcome::Ready);
    EXPECT_GT(east.gridNorthDeg, 0.5);
    EXPECT_LT(east.gridNorthDeg, 2);
    // One degree each way on 800 x 800 pixels: a metre east spans 1 / cos(latitude) as many pixels.
    EXPECT_NEAR(east.kxPxPerM / east.kyPxPerM, 1 / std::cos(44.5 * 0.017453292519943278), 0.02);
}

TEST(UtmGridPlan, AdjacentZoneIsReportedAndTheCentreZoneKept) {
    const UtmScope utm;
    const UtmGridPlan p = PlanUtmGrid(NorthUp(5.5, 6.5, 44, 45), 1, 0);
    ASSERT_EQ(p.outcome, UtmGridPlan::Outcome::Ready);
    EXPECT_TRUE(p.adjacentZone);
    // The centre (6 E) lies in zone 32: its easting is that zone's, about 262 km from 9 E.
    EXPECT_LT(p.eastingM, 300000);
}

TEST(UtmGridPlan, PicturesWithoutAGridAreRefused) {
    const UtmScope utm;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PictureGeoref nanCorner = NorthUp(2, 4, 44, 46);
    nanCorner.lat3 = nan;
    PictureGeoref infCorner = NorthUp(2, 4, 44, 46);
    infCorner.lon2 = inf;
    PictureGeoref flat = NorthUp(2, 4, 45, 45);
    struct Case {
        const char* what;
        PictureGeoref pic;
    } cases[] = {
        {"plain picture", NorthUp(2, 4, 44, 46, 800, 800, pictype::Plain)},
        {"3D view", NorthUp(2, 4, 44, 46, 800, 800, pictype::View3D)},
        {"view from a unit", NorthUp(2, 4, 44, 46, 800, 800, pictype::UnitView)},
        {"corner not a number", nanCorner},
        {"corner infinite", infCorner},
        {"no north-south extent", flat},
        {"no pixels", NorthUp(2, 4, 44, 46, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlanUtmGrid(c.pic, 1, 0).outcome, UtmGridPlan::Outcome::Refused);
    }
}
