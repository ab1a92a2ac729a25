// The contour test shared by the map picture entry and the contour-line tool: where a line of an
// interval passes, and how a family thins out where its lines would crowd.
#include <gtest/gtest.h>

#include "vnwdlx32/contours.h"

using namespace vantrel;

TEST(Contours, ThinnedIntervalKeepsLinesThreePixelsApart) {
    const struct {
        const char* what;
        float intervalM, risePerPxM, expectedM;
    } cases[] = {
        {"flat ground", 10, 0, 10},
        {"gentle: 10 px apart", 10, 1, 10},
        {"exactly 3 px apart", 10, 10.f / 3.f, 10},
        {"closer than 3 px: every 5th", 10, 4, 50},
        {"every 5th exactly 3 px apart", 10, 50.f / 3.f, 50},
        {"every 5th crowds too: every 25th", 10, 17, 250},
        {"a cliff: no finer than every 25th", 10, 1000, 250},
        {"100 m family on a steep flank", 100, 40, 500},
        {"custom interval", 25, 9, 125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(contour::ThinnedInterval(c.intervalM, c.risePerPxM), c.expectedM);
    }
    // Lines two pixels wide keep a pixel more between them: 4 pixels apart.
    EXPECT_FLOAT_EQ(contour::ThinnedInterval(100, 25, 2), 100);
    EXPECT_FLOAT_EQ(contour::ThinnedInterval(100, 26, 2), 500);
    EXPECT_FLOAT_EQ(contour::ThinnedInterval(100, 26, 1), 100);
}

TEST(Contours, ALinePassesWhereTheBandChanges) {
    const struct {
        float z, neighbour, interval;
        bool crosses;
    } cases[] = {
        {49, 50, 50, true},    // the line at 50 m lies between 49 and 50
        {50, 99, 50, false},   // same band 50..99
        {-1, 0, 10, true},     // sea level is a line
        {-10, -1, 10, false},  // below sea level the bands are whole intervals too
        {0, 0, 10, false},
        {735, 740, 10, true},
        {740, 735, 10, true},  // either direction
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z << " / " << c.neighbour << " every " << c.interval);
        EXPECT_EQ(contour::Crosses(c.z, c.neighbour, c.interval), c.crosses);
    }
    EXPECT_FLOAT_EQ(contour::RisePerPx(3, 4), 5);
}
