// The 3D view parameters: defaults and clamps, the projection constants, the projection of grid
// points worked out by hand, and positions placed on a 3D picture window by its own members.
#include <gtest/gtest.h>

#include <cmath>

#include "../pictures/pichost.h"
#include "geo/georef.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "view3d/view3d.h"

namespace vantrel {
namespace {

// A grid of (W + 1) x (H + 1) points, flat.
void Grid(int W, int H) {
    // W and H count cells, and a row of W cells has W + 1 points, so tests can speak of a centre
    // at W / 2, H / 2.
    ElevGrid.Resize(W + 1, H + 1);
    for (int y = 0; y <= H; ++y)
        for (int x = 0; x <= W; ++x) ElevGrid.At(x, y) = 0;
}

// Fills the fields the tests rarely vary: amplx 1, size 10 and hmoy 0 give 0.01 grid units a metre
// on a grid 100 cells high. It only builds the record; a caller stores it in View3D and runs
// Set3DParams(true) before projecting.
View3DParams Params(float theta, float phi, float disto, float aper, float ofx, float ofy) {
    View3DParams v;
    v.amplx = 1;
    v.phi = phi;
    v.theta = theta;
    v.disto = disto;
    v.aper = aper;
    v.size = 10;
    v.ofx = ofx;
    v.ofy = ofy;
    v.width = 400;
    v.height = 300;
    v.hmoy = 0;
    return v;
}

TEST(View3DParams, DefaultsKeepTheReferenceAltitude) {
    Grid(100, 100);
    // The values go by position: amplx, phi, theta, disto, aper, size, ofx, ofy, width, height,
    // hmoy. Each differs from its default, so a field that Set3DParams(false) failed to reset
    // would show.
    View3D = View3DParams{5, 7, 300, 100, 4, 99, 1, 2, 3, 4, 123.5f};
    Set3DParams(false);
    EXPECT_EQ(View3D.amplx, 1);
    EXPECT_EQ(View3D.phi, 40);
    EXPECT_EQ(View3D.theta, 10);
    EXPECT_EQ(View3D.disto, 850);
    EXPECT_EQ(View3D.aper, 1);
    EXPECT_EQ(View3D.size, 10);
    EXPECT_EQ(View3D.width, DefaultPicWidth());
    EXPECT_EQ(View3D.height, DefaultPicHeight());
    // The exact centre of the picture, halves included.
    EXPECT_EQ(View3D.ofx, View3D.width / 2.0f);
    EXPECT_EQ(View3D.ofy, View3D.height / 2.0f);
    EXPECT_EQ(View3D.hmoy, 123.5f);
}

TEST(View3DParams, ClampsBringEachFieldIntoItsRangeAndLeaveTheRest) {
    Grid(100, 100);
    struct Case {
        const char* field;
        // A pointer to member lets one loop set and read whichever field the case names.
        float View3DParams::*member;
        float given, expected;
    } cases[] = {
        {"amplx", &View3DParams::amplx, 0, 0.001f},   {"amplx", &View3DParams::amplx, 11, 10},
        {"amplx", &View3DParams::amplx, 2.5f, 2.5f},  {"phi", &View3DParams::phi, 90, 89},
        {"phi", &View3DParams::phi, -1, 0},           {"theta", &View3DParams::theta, 360, 359},
        {"theta", &View3DParams::theta, -5, 0},       {"disto", &View3DParams::disto, 100, 200},
        {"disto", &View3DParams::disto, 3001, 3000},  {"aper", &View3DParams::aper, 0, 1},
        {"aper", &View3DParams::aper, 6, 5},          {"size", &View3DParams::size, 0, 0.1f},
        {"size", &View3DParams::size, 5000, 4000},    {"size", &View3DParams::size, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.given));
        // Every case starts again from values within range, so only the field under test can be
        // clamped. The offsets, the picture size and hmoy get extreme values to show that they
        // pass through as given.
        View3D = Params(10, 40, 850, 1, -7000.5f, 99999);
        View3D.width = -3;
        View3D.height = 20000;
        View3D.hmoy = -42;
        View3D.*c.member = c.given;
        Set3DParams(true);
        EXPECT_EQ(View3D.*c.member, c.expected);
        EXPECT_EQ(View3D.ofx, -7000.5f);
        EXPECT_EQ(View3D.ofy, 99999);
        EXPECT_EQ(View3D.width, -3);
        EXPECT_EQ(View3D.height, 20000);
        EXPECT_EQ(View3D.hmoy, -42);
    }
}

TEST(View3DParams, ProjectionConstantsFollowTheParametersAndTheGrid) {
    struct Case {
        int W, H;
        float midCol, midRow;
    } grids[] = {{513, 511, 256, 256}, {100, 41, 50, 20}, {3, 5, 2, 2}};
    for (const Case& g : grids) {
        SCOPED_TRACE(g.W);
        Grid(g.W, g.H);
        View3D = Params(30, 60, 900, 2, 11, 22);
        View3D.amplx = 3;
        View3D.size = 5;
        View3D.hmoy = 250;
        Set3DParams(true);
        // The middle is half the cell count with halves to even: 513 / 2 = 256.5 gives 256, 511 /
        // 2 = 255.5 also gives 256, 41 / 2 = 20.5 gives 20 and 3 / 2 = 1.5 gives 2.
        EXPECT_EQ(Proj3D.midCol, g.midCol);
        EXPECT_EQ(Proj3D.midRow, g.midRow);
        // This is amplx / size * H / 1000, grid units for a metre of altitude; with H = 511 it is
        // 0.6 * 0.511 = 0.3066.
        EXPECT_FLOAT_EQ(Proj3D.heightScale, 3.0f / 5 * g.H / 1000);
        // aper multiplies both the focal length (1000 * 2) and the eye distance (900 * 2), so
        // their quotient, the scale at the grid centre, stays 1000 / disto whatever aper is.
        EXPECT_FLOAT_EQ(Proj3D.focal, 2000);
        EXPECT_FLOAT_EQ(Proj3D.eyeDist, 1800);
        EXPECT_FLOAT_EQ(Proj3D.cosTheta, std::sqrt(3.0f) / 2);
        EXPECT_FLOAT_EQ(Proj3D.sinTheta, 0.5f);
        // The ground terms of up carry cos phi = 0.5 and those of depth carry sin phi = 0.866,
        // each times the sine of theta for east and minus its cosine for south. Altitude takes the
        // opposite factor: sin phi in up, cos phi in depth.
        EXPECT_FLOAT_EQ(Proj3D.upEast, 0.5f * 0.5f);
        EXPECT_FLOAT_EQ(Proj3D.upSouth, -std::sqrt(3.0f) / 2 * 0.5f);
        EXPECT_FLOAT_EQ(Proj3D.upHeight, -std::sqrt(3.0f) / 2);
        EXPECT_FLOAT_EQ(Proj3D.depthEast, 0.5f * std::sqrt(3.0f) / 2);
        EXPECT_FLOAT_EQ(Proj3D.depthSouth, -0.75f);
        EXPECT_FLOAT_EQ(Proj3D.depthHeight, 0.5f);
        EXPECT_EQ(Proj3D.baseHeight, 250);
        EXPECT_EQ(Proj3D.originX, 11);
        EXPECT_EQ(Proj3D.originY, 22);
    }
}

TEST(Project3D, TheGridCentreAtTheReferenceAltitudeLandsOnTheOffsets) {
    Grid(100, 60);
    for (float theta : {0.f, 10.f, 90.f, 200.f, 359.f})
        for (float phi : {0.f, 40.f, 89.f}) {
            SCOPED_TRACE(theta * 1000 + phi);
            // Both offsets end in a half, so the result also shows how the pixel is rounded.
            View3D = Params(theta, phi, 850, 1, 200.5f, 151.5f);
            View3D.hmoy = 300;
            Set3DParams(true);
            Pixel3D p{-1, -1};
            // Column 50, row 30 and altitude 300 are the middle of the grid and hmoy, so every
            // distance from the centre is zero and neither angle can move the point.
            ASSERT_TRUE(Project3D(50, 30, 300, p));
            EXPECT_EQ(p.x, 200);   // 200.5 to even
            EXPECT_EQ(p.y, 152);   // 151.5 to even
        }
}

TEST(Project3D, TopViewNorthUpOneHundredPixelsForEightyFiveCells) {
    Grid(200, 200);
    for (float aper : {1.f, 3.f, 5.f}) {
        SCOPED_TRACE(aper);
        // With phi 0 the eye is straight above and flat ground lies at the eye distance: 85 cells
        // * 1000 / 850 = 100 pixels, for any aper.
        View3D = Params(0, 0, 850, aper, 200, 150);
        Set3DParams(true);
        Pixel3D east, north;
        ASSERT_TRUE(Project3D(100 + 85, 100, 0, east));
        ASSERT_TRUE(Project3D(100, 100 + 85, 0, north));
        EXPECT_EQ(east.x, 300);
        EXPECT_EQ(east.y, 150);
        EXPECT_EQ(north.x, 200);
        // Grid rows count northward while pixel rows count downward, so 85 rows more gives 150 -
        // 100 = 50.
        EXPECT_EQ(north.y, 50);
    }
}

// theta 90, phi 30, disto 850, aper 1, grid centre (50, 50), height scale 1 / 10 * 100 / 1000:
//  (60, 50, 0 m): e 10, depth 0.5 * 10 + 850 = 855, k 1000 / 855; x 200, y 100 - k * 8.66 = 89.87
//  (50, 40, 0 m): s 10, depth 850, k 1000 / 850; x 200 + 11.76, y 100
//  (50, 50, 1000 m): u 10, depth 850 - 8.66 = 841.34, k 1.18858; x 200, y 100 - k * 5 = 94.06
TEST(Project3D, LookingEastValuesWorkedOutByHand) {
    Grid(100, 100);
    View3D = Params(90, 30, 850, 1, 200, 100);
    Set3DParams(true);
    ASSERT_FLOAT_EQ(Proj3D.heightScale, 0.01f);
    struct Case {
        float col, row, alt;
        int x, y;
    } cases[] = {{60, 50, 0, 200, 90}, {50, 40, 0, 212, 100}, {50, 50, 1000, 200, 94}, {40, 50, 0, 200, 110}};
    // The fourth case lies on the near side: e -10, depth 850 - 5 = 845, k 1000 / 845 = 1.1834, y
    // 100 + k * 8.66 = 110.25, which rounds to 110.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col * 100 + c.row);
        Pixel3D p;
        ASSERT_TRUE(Project3D(c.col, c.row, c.alt, p));
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(Project3D, APointAtTheEyeOrBehindItIsRefusedAndLeftAlone) {
    Grid(100, 100);
    // Looking straight down from 200 grid units, at one unit a metre, makes the depth over the
    // centre simply 200 - altitude.
    View3D = Params(0, 0, 200, 1, 50, 50);
    View3D.amplx = 10;
    View3D.size = 1;   // 10 / 1 * 100 / 1000: one grid unit a metre
    Set3DParams(true);
    ASSERT_EQ(Proj3D.heightScale, 1);
    // Recognisable values, because a refused point must leave the caller's pixel as it was.
    Pixel3D p{7, 8};
    EXPECT_FALSE(Project3D(50, 50, 199, p));   // depth exactly 1
    EXPECT_FALSE(Project3D(50, 50, 500, p));   // behind the eye
    EXPECT_EQ(p.x, 7);
    EXPECT_EQ(p.y, 8);
    ASSERT_TRUE(Project3D(51, 50, 198, p));    // depth 2: 500 pixels a cell
    EXPECT_EQ(p.x, 550);
    EXPECT_EQ(p.y, 50);
}

// A 3D picture window drawn from a 200 x 120 grid of a map at -43 .. -42 east, -23 .. -22 north.
frmPic* Picture3D(int kind) {
    frmPic* pic = OpenPicture("", kind, true);
    // The corners run clockwise from the north-west: 1 and 2 are the north edge, 3 and 4 the south
    // edge.
    pic->lon1 = pic->lon4 = -43;
    pic->lon2 = pic->lon3 = -42;
    pic->lat1 = pic->lat2 = -22;
    pic->lat3 = pic->lat4 = -23;
    pic->amplx = 2;
    pic->phi = 50;
    pic->theta = 120;
    pic->disto = 700;
    pic->aper = 2;
    pic->PictureMembers::size = 20;
    pic->ofx = 310;
    pic->ofy = 205;
    pic->hmoy = 640;
    // The picture carries its own cell counts and height scale. q3 is amplx / size * h3 / 1000 =
    // 0.012, written out here, so it must change along with amplx, size or h3.
    pic->w3 = 200;
    pic->h3 = 120;
    pic->q3 = 2.0f / 20 * 120 / 1000;
    return pic;
}

TEST(LatLonToPixel3D, ProjectsWithThePicturesOwnGridWhateverMapIsOpen) {
    test::PictureEnv env;
    Grid(30, 10);   // another map is open
    frmPic* pic = Picture3D(pictype::View3D);
    float x = -1, y = -1;
    ASSERT_TRUE(LatLonToPixel3D(*pic, -42.75f, -22.5f, 900, x, y));
    // The same point through Project3D with the picture's parameters on its own grid.
    Grid(200, 120);
    View3D = View3DParams{2, 50, 120, 700, 2, 20, 310, 205, 400, 300, 640};
    Set3DParams(true);
    Pixel3D p;
    // Longitude -42.75 is a quarter of the way from the west edge, column 50; latitude -22.5 is
    // halfway up from the south edge, row 60.
    ASSERT_TRUE(Project3D(200 * 0.25f, 120 * 0.5f, 900, p));
    EXPECT_EQ(x, p.x);
    EXPECT_EQ(y, p.y);
    // The grid centre at the reference altitude lands on the picture's offsets.
    Grid(30, 10);
    ASSERT_TRUE(LatLonToPixel3D(*pic, -42.5f, -22.5f, 640, x, y));
    EXPECT_EQ(x, 310);
    EXPECT_EQ(y, 205);
    // View3D keeps the picture's parameters afterwards.
    EXPECT_EQ(View3D.theta, 120);
    EXPECT_EQ(View3D.disto, 700);
    EXPECT_EQ(View3D.hmoy, 640);
    EXPECT_EQ(View3D.size, 20);
    EXPECT_EQ(View3D.aper, 2);
}

TEST(LatLonToPixel3D, OnlyA3DPictureAndOnlyInsideItsCorners) {
    test::PictureEnv env;
    Grid(200, 120);
    frmPic* pic = Picture3D(pictype::View3D);
    // The same fields on a window of another kind, so only the kind can cause the refusal.
    frmPic* map = Picture3D(pictype::Map);
    struct Case {
        float lon, lat;
        bool inside;
    } cases[] = {{-42, -22, true},        {-43, -23, true},         {-42, -22.5f, true},
                 {-42.5f, -22, true},     {-41.999f, -22.5f, false}, {-42.5f, -21.999f, false},
                 {-43.001f, -22.5f, false}, {-42.5f, -23.001f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lon * 1000 + c.lat);
        float x = -777, y = -777;
        // A marker: a projection would load the picture's theta of 120 over it, so a 3 left here
        // shows that the corner check came first.
        View3D.theta = 3;
        // The edges count as inside: -42 is accepted and -41.999 refused.
        EXPECT_EQ(LatLonToPixel3D(*pic, c.lon, c.lat, 640, x, y), c.inside);
        if (!c.inside) {
            EXPECT_EQ(x, -777);
            EXPECT_EQ(View3D.theta, 3) << "refused before any projection";
        }
        // An accepted point has overwritten x, so it is set again before the map window is tried.
        x = -777;
        EXPECT_FALSE(LatLonToPixel3D(*map, c.lon, c.lat, 640, x, y));
        EXPECT_EQ(x, -777);
    }
    // Behind the eye: far above it.
    float x = -777, y = -777;
    // The position is the centre, so the corners cannot refuse it. The altitude is about 120000
    // grid units (1.0e7 * 0.012), and cos 50 of that, some 77000, far exceeds the eye distance of
    // 700 * 2 = 1400.
    EXPECT_FALSE(LatLonToPixel3D(*pic, -42.5f, -22.5f, 1.0e7f, x, y));
    EXPECT_EQ(x, -777);
}

}  // namespace
}  // namespace vantrel
