// Geometry of the UTM grid over a picture: spacings and their clamps, the size limit per mode, the
// adjacent-zone warning, grid north on and east of a central meridian, the pictures refused, the
// crossings against an independent inverse and the lines too close to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "geo/georef.h"
#include "geo/grids.h"
#include "geo/tmerc.h"
#include "geo/utmgrid.h"
#include "mapworld.h"
#include "utm_pyproj_crossings.h"
#include "utm_pyproj_edges.h"
#include "utm_pyproj_wide.h"

using namespace vantrel;

namespace {

// A north-up map picture of w x h pixels over lonW..lonE, latS..latN.
PictureGeoref NorthUp(double lonW, double lonE, double latS, double latN, int w = 800, int h = 800,
                      int16_t kind = pictype::Map) {
    return test::BoxGeoref(lonW, lonE, latS, latN, w, h, kind);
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
    // Two million pixels a side: even 2 m lines lie far enough apart to be drawn. 1000 pixels over
    // 1 x 2 degrees: 79 m a pixel east-west, 222 m north-south, so lines need 888 m.
    constexpr int kHuge = 2000000;
    struct Case {
        const char* what;
        double spanDeg;
        int mode;
        float spacing;
        O outcome;
        double spacingM;
        int side = kHuge;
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
        {"lines 0.5 px apart at 100 m", 1, 0, 0, O::TooLarge, 100, 1000},
        {"lines 3.6 px apart at 800 m", 1, 3, 800, O::TooLarge, 800, 1000},
        {"lines 4.1 px apart at 900 m", 1, 3, 900, O::Ready, 900, 1000},
        {"lines 4.5 px apart at 1 km", 1, 1, 0, O::Ready, 1000, 1000},
        {"user 0.5 m raised to 2 m, too close", 1, 3, 0.5f, O::TooLarge, 2, 1000},
        {"user 5e6 m, one line", 1, 3, 5e6f, O::Ready, 1e6, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan p =
            PlanUtmGrid(NorthUp(3 - c.spanDeg / 2, 3 + c.spanDeg / 2, 44, 46, c.side, c.side), c.mode, c.spacing);
        EXPECT_EQ(p.outcome, c.outcome);
        EXPECT_EQ(p.spacingM, c.spacingM);
        if (p.outcome == O::Ready) {
            EXPECT_GE(p.spacingM * std::min(p.kxPxPerM, p.kyPxPerM), kLeastLineGapPx);
        }
    }
}

TEST(UtmGridPlan, NorthOnTheCentralMeridianAndEastOfIt) {
    const UtmScope utm;
    // Zone 31 has its central meridian at 3 E (1200 pixels down: 1 km lines more than 4 px apart).
    const UtmGridPlan p = PlanUtmGrid(NorthUp(2, 4, 44, 46, 800, 1200), 1, 0);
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

namespace {

// Where the polylines of two lines meet (the first meeting found), pixels; false when they do not.
bool Meet(const UtmGridLine& a, const UtmGridLine& b, double& x, double& y) {
    for (size_t i = 0; i + 1 < a.points.size(); ++i)
        for (size_t j = 0; j + 1 < b.points.size(); ++j) {
            const GridPixel p = a.points[i], r{a.points[i + 1].x - p.x, a.points[i + 1].y - p.y};
            const GridPixel q = b.points[j], s{b.points[j + 1].x - q.x, b.points[j + 1].y - q.y};
            const double d = r.x * s.y - r.y * s.x;
            if (d == 0) continue;
            const double t = ((q.x - p.x) * s.y - (q.y - p.y) * s.x) / d;
            const double u = ((q.x - p.x) * r.y - (q.y - p.y) * r.x) / d;
            if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
                x = p.x + t * r.x;
                y = p.y + t * r.y;
                return true;
            }
        }
    return false;
}

const UtmGridLine* FindLine(const std::vector<UtmGridLine>& lines, bool northward, double value) {
    for (const UtmGridLine& l : lines)
        if (l.northward == northward && l.valueM == value) return &l;
    return nullptr;
}

}  // namespace

TEST(UtmGridPlan, CrossingsLieWhereAnIndependentInverseSaysThemOnThePicture) {
    const UtmScope utm;
    struct Case {
        const char* what;
        double lonW, lonE, latS, latN;
        float spacing;
        const utmref::Crossing* crossings;
        size_t count;
    } cases[] = {
        {"23 S, 46 W", -46.5, -45.5, -23.5, -22.5, 10000, utmref::kCampinas, std::size(utmref::kCampinas)},
        {"23 S on the zone's western edge", -48, -47, -23.5, -22.5, 10000, utmref::kZoneEdge,
         std::size(utmref::kZoneEdge)},
        {"60 N", 8, 11, 59, 61, 10000, utmref::kNorway, std::size(utmref::kNorway)},
        {"23 S at 3000 m", -46.5, -45.5, -23.5, -22.5, 3000, utmref::kCampinas3km, std::size(utmref::kCampinas3km)},
        // Centred on a zone's edge (its western half 3 to 5 degrees from the central meridian), and
        // at 80 degrees north and south reaching 6 degrees from it: lines to every edge.
        {"zone edge at the equator", -50, -46, -1.1, 0.9, 20000, utmref::kEdgeEquator, std::size(utmref::kEdgeEquator)},
        {"zone edge at 60 N", 4, 8, 59, 61, 20000, utmref::kEdge60N, std::size(utmref::kEdge60N)},
        {"80 N", 3, 9, 79, 81, 20000, utmref::kEdge80N, std::size(utmref::kEdge80N)},
        {"80 S", -51, -45, -81, -79, 20000, utmref::kEdge80S, std::size(utmref::kEdge80S)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        constexpr int kSide = 1000;
        const UtmGridPlan plan = PlanUtmGrid(NorthUp(c.lonW, c.lonE, c.latS, c.latN, kSide, kSide), 3, c.spacing);
        ASSERT_EQ(plan.outcome, UtmGridPlan::Outcome::Ready);
        const std::vector<UtmGridLine> lines = UtmGridLines(plan);
        // Standard northings: every eastward line is a whole multiple of the spacing.
        for (const UtmGridLine& l : lines) {
            EXPECT_EQ(std::fmod(l.valueM, c.spacing), 0) << l.valueM;
            for (const GridPixel& p : l.points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
        double worst = 0;
        for (size_t k = 0; k < c.count; ++k) {
            const utmref::Crossing& r = c.crossings[k];
            const UtmGridLine* e = FindLine(lines, true, r.easting);
            const UtmGridLine* n = FindLine(lines, false, r.northing);
            ASSERT_TRUE(e && n) << r.easting << " " << r.northing;
            double x = 0, y = 0;
            ASSERT_TRUE(Meet(*e, *n, x, y)) << r.easting << " " << r.northing;
            const double wantX = (r.lon - c.lonW) / (c.lonE - c.lonW) * (kSide - 1);
            const double wantY = (c.latN - r.lat) / (c.latN - c.latS) * (kSide - 1);
            worst = std::max(worst, std::hypot(x - wantX, y - wantY));
        }
        EXPECT_LT(worst, 0.5) << "pixels off the independent inverse";
    }
}

// Every point of every line on the picture lies on its own grid line, as the forward series of the
// point's position says, and no line steps over lattice points: on turned pictures whose lines
// fall between lattice points (lines 4.5 to 14 px apart, where one lattice step holds several
// lines) and near the poles.
TEST(UtmGridPlan, EveryPointLiesOnItsLineAndNoLineSpansAGap) {
    const UtmScope utm;
    struct Case {
        const char* what;
        PictureGeoref pic;
        float spacing;
    } cases[] = {
        {"turned 30 degrees, 1000 m lines 9 px apart", test::TurnedGeoref(30, 1000, 800), 1000},
        {"turned 75 degrees, 500 m lines 4.5 px apart", test::TurnedGeoref(75, 900, 900), 500},
        {"turned 200 degrees, 1500 m lines", test::TurnedGeoref(200, 700, 1000, 10.0, 60.0), 1500},
        {"near the north pole, 500 m lines", NorthUp(0, 1, 89.5, 89.99, 1000, 1000), 500},
        {"near the south pole, turned", test::TurnedGeoref(20, 800, 800, -60.0, -89.3, 0.0008), 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan plan = PlanUtmGrid(c.pic, 3, c.spacing);
        ASSERT_EQ(plan.outcome, UtmGridPlan::Outcome::Ready);
        const std::vector<UtmGridLine> lines = UtmGridLines(plan);
        ASSERT_FALSE(lines.empty());
        double worstPx = 0, worstRatio = 0;
        size_t points = 0;
        for (const UtmGridLine& l : lines)
            for (size_t k = 0; k < l.points.size(); ++k) {
                const GridPixel& p = l.points[k];
                // A step across missing lattice points is at least twice as long as its neighbours.
                auto step = [&](size_t j) {
                    return std::hypot(l.points[j].x - l.points[j - 1].x, l.points[j].y - l.points[j - 1].y);
                };
                if (k > 1 && k + 1 < l.points.size())
                    worstRatio = std::max(worstRatio, step(k) / std::max(step(k - 1), step(k + 1)));
                // The points on the picture (the georeference places positions there).
                if (p.x < 0 || p.y < 0 || p.x > c.pic.ScaleWidth - 1 || p.y > c.pic.ScaleHeight - 1) continue;
                float lon = 0, lat = 0;
                ASSERT_TRUE(PixelToLatLon(c.pic, static_cast<float>(p.x), static_cast<float>(p.y), lon, lat));
                double e = 0, n = 0;
                TmSeriesForward(lon, lat, plan.zone, e, n);
                const double offM = (l.northward ? e : n + plan.falseNorthingM) - l.valueM;
                worstPx = std::max(worstPx, std::fabs(offM) * (l.northward ? plan.kxPxPerM : plan.kyPxPerM));
                ++points;
            }
        EXPECT_GT(points, 100u);
        EXPECT_LT(worstPx, 0.25) << "pixels between a point and its grid line";
        EXPECT_LT(worstRatio, 1.5) << "no line is drawn across a gap";
    }
}

// Near a pole the inverse series folds lattice points past the pole back onto real places. A
// grid point the plan puts on a pixel is the point of that pixel's place: easting and northing
// both, on and off the central meridian, north and south.
TEST(UtmGridPlan, AGridPointOnAPixelIsThatPixelsPlaceNearThePoles) {
    const UtmScope utm;
    const struct Case {
        const char* what;
        PictureGeoref pic;
        double nFrom, nTo;  // the lattice's northings (the pole lies inside)
    } cases[] = {
        {"north, central meridian", NorthUp(0, 6, 85, 89.9), 8.5e6, 11.5e6},
        {"north, east of it", NorthUp(4, 6, 86, 89.9), 8.5e6, 11.5e6},
        {"south, central meridian", NorthUp(-60, -54, -89.9, -85), -1.5e6, 1.5e6},
        {"south, west of it", NorthUp(-60, -58, -89.9, -86), -1.5e6, 1.5e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan plan = PlanUtmGrid(c.pic, 2, 0);
        ASSERT_GE(plan.zone, 1);
        int onPixels = 0, wrong = 0;
        for (double e = -2.0e6; e <= 3.0e6; e += 25000)
            for (double n = c.nFrom; n <= c.nTo; n += 25000) {
                double x = 0, y = 0;
                if (!plan.ToPixel(e, n, x, y)) continue;
                ++onPixels;
                float lon = 0, lat = 0;
                double e2 = 0, n2 = 0;
                // (Off the picture too: the place is written for a map picture.)
                PixelToLatLon(plan.pic, static_cast<float>(x), static_cast<float>(y), lon, lat);
                TmSeriesForward(lon, lat, plan.zone, e2, n2);
                n2 += plan.falseNorthingM;
                if (!(std::fabs(e2 - e) < 100 && std::fabs(n2 - n) < 100)) {
                    if (++wrong <= 3) ADD_FAILURE() << "grid point " << e << " " << n << " drawn at " << lon << " " << lat;
                }
            }
        EXPECT_GT(onPixels, 100);
        EXPECT_EQ(wrong, 0);
    }
}

TEST(UtmGridPlan, EdgesOfTheWorldDrawNothingNonFinite) {
    const UtmScope utm;
    struct Case {
        const char* what;
        PictureGeoref pic;
        int mode;
        float spacing;
    } cases[] = {
        {"84 N", NorthUp(8, 10, 83.5, 84.5, 1000, 1000), 2, 0},
        {"80 S", NorthUp(-50, -48, -80.5, -79.5, 1000, 1000), 2, 0},
        {"astride the equator", NorthUp(-46, -45, -0.5, 0.5, 1000, 1000), 1, 0},
        {"a zone edge", NorthUp(5.5, 6.5, 44, 45, 1000, 1000), 1, 0},
        {"the 180th meridian", NorthUp(179.5, 180.5, 10, 11, 1000, 1000), 1, 0},
        {"near a pole", NorthUp(0, 1, 89.5, 89.99, 1000, 1000), 3, 5000},
        {"a 1-pixel picture", NorthUp(2, 3, 44, 45, 1, 1), 1, 0},
        {"user 5e6 m", NorthUp(2, 3, 44, 45, 1000, 1000), 3, 5e6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan p = PlanUtmGrid(c.pic, c.mode, c.spacing);
        for (const UtmGridLine& l : UtmGridLines(p)) {
            EXPECT_GE(l.points.size(), 2u);
            for (const GridPixel& q : l.points) ASSERT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
    }
    // Astride the equator the centre's hemisphere decides: south of it, standard northings.
    const UtmGridPlan south = PlanUtmGrid(NorthUp(-46, -45, -0.6, 0.4, 1000, 1000), 1, 0);
    ASSERT_EQ(south.outcome, UtmGridPlan::Outcome::Ready);
    EXPECT_GT(south.northingM, 9900000);
    EXPECT_GT(south.maxNorthingM, 10000000) << "the lines carry on past the equator";
}

namespace {

// Pixels from (x, y) to the nearest drawn line of one family.
double NearestLinePx(const std::vector<UtmGridLine>& lines, bool northward, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (const UtmGridLine& l : lines) {
        if (l.northward != northward) continue;
        for (size_t i = 0; i + 1 < l.points.size(); ++i) {
            const GridPixel a = l.points[i], b = l.points[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
            best = std::min(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        }
    }
    return best;
}

}  // namespace

// A picture whose ground pixels are wider than tall (2 x 0.5 degrees on 400 x 400 pixels) and a
// sheared four-corner picture: the grid reaches every pixel (each within one spacing of a line of
// each family, measured in the picture) and its crossings lie within half a pixel of where pyproj
// puts them.
TEST(UtmGridPlan, TheGridCoversWidePixelAndShearedPicturesWhole) {
    const UtmScope utm;
    PictureGeoref sheared;
    sheared.Pictype = pictype::FourCorners;
    sheared.ScaleWidth = 600;
    sheared.ScaleHeight = 500;
    sheared.lon1 = -46.6f, sheared.lat1 = -22.6f;
    sheared.lon2 = -45.4f, sheared.lat2 = -22.4f;
    sheared.lon3 = -45.2f, sheared.lat3 = -23.4f;
    sheared.lon4 = -46.4f, sheared.lat4 = -23.6f;
    struct Case {
        const char* what;
        PictureGeoref pic;
        const utmref::Crossing* crossings;
        size_t count;
    } cases[] = {
        {"2 x 0.5 degrees on 400 x 400", NorthUp(-46.9, -44.9, -23.4, -22.9, 400, 400), utmref::kWidePixels,
         std::size(utmref::kWidePixels)},
        {"sheared four corners", sheared, utmref::kSheared, std::size(utmref::kSheared)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UtmGridPlan plan = PlanUtmGrid(c.pic, 2, 0);
        ASSERT_EQ(plan.outcome, UtmGridPlan::Outcome::Ready);
        const std::vector<UtmGridLine> lines = UtmGridLines(plan);
        const double w = c.pic.ScaleWidth, h = c.pic.ScaleHeight;
        // One spacing in pixels along each family's normal at the centre (a little more at the
        // edges, where the projection's scale changes).
        const double gapE = 10000 * plan.kxPxPerM * 1.02 + 1, gapN = 10000 * plan.kyPxPerM * 1.02 + 1;
        double worstE = 0, worstN = 0;
        for (double y = 0; y <= h; y += h / 40)
            for (double x = 0; x <= w; x += w / 40) {
                worstE = std::max(worstE, NearestLinePx(lines, true, x, y) / gapE);
                worstN = std::max(worstN, NearestLinePx(lines, false, x, y) / gapN);
            }
        EXPECT_LE(worstE, 1.0) << "northward lines: spacings from the farthest pixel";
        EXPECT_LE(worstN, 1.0) << "eastward lines: spacings from the farthest pixel";
        double worst = 0;
        size_t onPicture = 0;
        for (size_t k = 0; k < c.count; ++k) {
            const utmref::Crossing& r = c.crossings[k];
            float wantX = 0, wantY = 0;
            if (!LatLonToPixelExact(c.pic, float(r.lon), float(r.lat), wantX, wantY)) continue;
            if (wantX < 0 || wantY < 0 || wantX > w - 1 || wantY > h - 1) continue;
            ++onPicture;
            const UtmGridLine* e = FindLine(lines, true, r.easting);
            const UtmGridLine* n = FindLine(lines, false, r.northing);
            ASSERT_TRUE(e && n) << r.easting << " " << r.northing;
            double x = 0, y = 0;
            ASSERT_TRUE(Meet(*e, *n, x, y)) << r.easting << " " << r.northing;
            worst = std::max(worst, std::hypot(x - wantX, y - wantY));
        }
        EXPECT_GT(onPicture, 40u);
        EXPECT_LT(worst, 0.5) << "pixels off pyproj";
    }
}
