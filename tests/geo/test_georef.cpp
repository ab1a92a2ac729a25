/*
 * Checks the conversion between picture pixels and longitude and latitude in both directions, and
 * the ground area a picture covers. The helpers build a georeference with known corners, which the
 * tests then pass to the conversions, alone or as a round trip. Corners run clockwise from the top
 * left, and pixel rows count downwards from the north edge. A false result has two meanings: a
 * point off the picture still gets its computed coordinates, while a picture that cannot be
 * converted gives none.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geo/georef.h"
#include "mapworld.h"

using namespace vantrel;

namespace {

PictureGeoref NorthUp(int16_t kind) {
    PictureGeoref p;
    p.Pictype = kind;
    p.ScaleWidth = 101;
    p.ScaleHeight = 101;
    p.lon1 = p.lon4 = 10;
    p.lon2 = p.lon3 = 11;
    p.lat1 = p.lat2 = 46;
    p.lat3 = p.lat4 = 45;
    return p;
}

PictureGeoref Turned(double angleDeg, int w, int h) { return test::TurnedGeoref(angleDeg, w, h); }

}  // namespace

TEST(GeorefTest, NorthUpMapPicture) {
    const PictureGeoref p = NorthUp(pictype::Map);
    float x = 0, y = 0;
    EXPECT_TRUE(LatLonToPixel(p, 10.5f, 45.5f, x, y));
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(LatLonToPixel(p, 11.00005f, 45.5f, x, y));   // within 0.0001 of the span
    EXPECT_EQ(x, 100);
    // 1.2 degrees east of the left edge is 1.2 * 100 = 120, beyond the last pixel, 100. Callers
    // still get that position although the answer is false.
    EXPECT_FALSE(LatLonToPixel(p, 11.2f, 45.5f, x, y));      // off the picture: pixel beyond it
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 50);
    EXPECT_FALSE(LatLonToPixel(p, 9.0f, 47.0f, x, y));
    EXPECT_EQ(x, -100);
    EXPECT_EQ(y, -100);
    float lon = 0, lat = 0;
    EXPECT_TRUE(PixelToLatLon(p, 100, 100, lon, lat));
    EXPECT_FLOAT_EQ(lon, 11);
    EXPECT_FLOAT_EQ(lat, 45);
    // Pixels run from 0 to ScaleWidth - 1, so 101 is one step past the edge and maps to 10 + 101 *
    // 0.01 = 11.01.
    EXPECT_FALSE(PixelToLatLon(p, 101, 50, lon, lat));
    EXPECT_FLOAT_EQ(lon, 11.01f);
    EXPECT_FLOAT_EQ(lat, 45.5f);
}

// For an upright picture the four-corner method must agree exactly with the simple one. The sweep
// starts and ends outside the picture on all sides, so the pixels and answers for points off it
// are compared too.
TEST(GeorefTest, FourCornerNorthUpMatchesMapPicture) {
    const PictureGeoref map = NorthUp(pictype::Map), four = NorthUp(pictype::FourCorners);
    for (float lon = 9.8f; lon < 11.3f; lon += 0.07f)
        for (float lat = 44.8f; lat < 46.3f; lat += 0.09f) {
            float x1, y1, x2, y2;
            const bool in1 = LatLonToPixel(map, lon, lat, x1, y1);
            const bool in2 = LatLonToPixel(four, lon, lat, x2, y2);
            EXPECT_EQ(in1, in2);
            EXPECT_EQ(x1, x2);
            EXPECT_EQ(y1, y2);
        }
}

TEST(GeorefTest, TurnedPicturesRoundTrip) {
    for (double angle : {0.0, 17.0, 30.0, -35.0, 60.0, 90.0, 135.0, -90.0}) {
        SCOPED_TRACE(angle);
        const PictureGeoref p = Turned(angle, 201, 151);
        // The four corners land on the four corner pixels.
        const float cx[] = {0, 200, 200, 0}, cy[] = {0, 0, 150, 150};
        const float lons[] = {p.lon1, p.lon2, p.lon3, p.lon4}, lats[] = {p.lat1, p.lat2, p.lat3, p.lat4};
        for (int i = 0; i < 4; ++i) {
            float x, y;
            EXPECT_TRUE(LatLonToPixel(p, lons[i], lats[i], x, y)) << i;
            EXPECT_EQ(x, cx[i]);
            EXPECT_EQ(y, cy[i]);
        }
        // The grid reaches 20 pixels past each edge, so the two directions must also agree on what
        // lies outside. One pixel of tolerance leaves room for rounding on the way there and back.
        for (int px = -20; px <= 220; px += 12)
            for (int py = -20; py <= 170; py += 10) {
                float lon, lat, x, y;
                const bool inPix = PixelToLatLon(p, px, py, lon, lat);
                const bool inPos = LatLonToPixel(p, lon, lat, x, y);
                EXPECT_EQ(inPix, inPos) << px << "," << py;
                EXPECT_NEAR(x, px, 1.0) << px << "," << py;
                EXPECT_NEAR(y, py, 1.0) << px << "," << py;
            }
    }
}

TEST(GeorefTest, PictureAcrossThe180thMeridian) {
    PictureGeoref p = NorthUp(pictype::Map);
    p.lon1 = p.lon4 = 170;
    p.lon2 = p.lon3 = 190;
    float x, y;
    // -175 + 360 = 185, and (185 - 170) / 20 * 100 = 75.
    EXPECT_TRUE(LatLonToPixel(p, -175, 45.5f, x, y));   // taken as 185
    EXPECT_EQ(x, 75);
    // Index 0 is filler: the corners are numbered 1 to 4. This call takes the latitude before the
    // longitude, unlike LatLonToPixel.
    const CornerArray lats{0, 46, 46, 45, 45}, lons{0, -190, -170, -170, -190};
    EXPECT_TRUE(CornerLatLonToPixel(lats, lons, 1, 0, 0, 45.5f, 175, x, y));   // taken as -185
}

// The two directions fail differently: LatLonToPixel sets the pixel to -100, -100, while
// PixelToLatLon leaves the caller's longitude and latitude untouched. The area is 0 for these
// kinds.
TEST(GeorefTest, OtherKindsAndDegenerateCornersFail) {
    for (int16_t kind : {pictype::Plain, pictype::View3D, pictype::UnitView, int16_t(7), int16_t(-1)}) {
        PictureGeoref p = NorthUp(kind);
        float x = 5, y = 5, lon = 1, lat = 2;
        EXPECT_FALSE(LatLonToPixel(p, 10.5f, 45.5f, x, y));
        EXPECT_EQ(x, -100);
        EXPECT_EQ(y, -100);
        EXPECT_FALSE(PixelToLatLon(p, 50, 50, lon, lat));
        EXPECT_EQ(lon, 1);
        EXPECT_EQ(lat, 2);
        EXPECT_EQ(PictureAreaKm2(p), 0);
    }
    PictureGeoref flat = NorthUp(pictype::Map);
    // Without a span there is nothing to divide by, so both the simple and the four-corner method
    // must refuse.
    flat.lon2 = flat.lon3 = 10;   // no longitude span
    float x, y;
    EXPECT_FALSE(LatLonToPixel(flat, 10.5f, 45.5f, x, y));
    flat.Pictype = pictype::FourCorners;
    EXPECT_FALSE(LatLonToPixel(flat, 10.5f, 45.5f, x, y));
    PictureGeoref point = NorthUp(pictype::FourCorners);
    point.lon1 = point.lon2 = point.lon3 = point.lon4 = 10;
    point.lat1 = point.lat2 = point.lat3 = point.lat4 = 45;
    EXPECT_FALSE(LatLonToPixel(point, 10, 45, x, y));
    PictureGeoref onePixel = NorthUp(pictype::Map);
    // One pixel leaves ScaleWidth - 1 = 0 steps between the left and right corners, so no scale
    // can be formed.
    onePixel.ScaleWidth = 1;
    float lon, lat;
    EXPECT_FALSE(PixelToLatLon(onePixel, 0, 0, lon, lat));
    EXPECT_EQ(PictureAreaKm2(onePixel), 0);
    PictureGeoref huge = NorthUp(pictype::Map);
    huge.ScaleWidth = 1e30;
    huge.ScaleHeight = std::nan("");
    // The position lies between the corners, so the answer is true even with an absurd size; the
    // pixel itself is not checked.
    EXPECT_TRUE(LatLonToPixel(huge, 10.5f, 45.5f, x, y));
    EXPECT_FALSE(LatLonToPixel(NorthUp(pictype::Map), std::nanf(""), 45.5f, x, y));
    EXPECT_FALSE(PixelToLatLon(NorthUp(pictype::Map), std::nanf(""), 0, lon, lat));
}

TEST(GeorefTest, GroundArea) {
    // One degree of arc on the 6367 km sphere is 111.125 km; the width is taken at latitude 45.5.
    const double deg = 6367.0 * 3.14159265358979 / 180.0;
    // 45.5 is the middle of latitudes 45 and 46, and the product is about 8655 square kilometres.
    EXPECT_NEAR(PictureAreaKm2(NorthUp(pictype::Map)), deg * deg * std::cos(45.5 * 3.14159265358979 / 180),
                0.01);
    // A turned picture covers the same ground as the same picture north-up.
    const double a0 = PictureAreaKm2(Turned(0, 201, 151)), a30 = PictureAreaKm2(Turned(30, 201, 151));
    // The factors 0.2 and 0.15 are the spans in degrees: 200 and 150 steps of 0.001. The turned
    // picture is allowed 1 percent of difference.
    EXPECT_NEAR(a0, 0.2 * 0.15 * deg * deg * std::cos(22.575 * 3.14159265358979 / 180), 0.05);
    EXPECT_NEAR(a30, a0, a0 * 0.01);
}
