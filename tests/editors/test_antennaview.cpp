// Geometry, projection and shading of the antenna pattern viewer, against the values worked out
// by hand from their definitions.
#include <gtest/gtest.h>

#include <cmath>

#include "core/helpers.h"
#include "core/lang.h"
#include "editors/antennaview.h"
#include "toolkit/raster.h"

using namespace vantrel;

TEST(AntennaView, OuterRingLevelRoundsUp) {
    struct Case { float gain; int k; } cases[] = {{0, 0}, {2, 2}, {2.15f, 3}, {-2.5f, -2}, {-3, -3}, {999.5f, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gain);
        EXPECT_EQ(OuterRingLevel(c.gain), c.k);
    }
}

TEST(AntennaView, PatternRadiusOnTheDbScale) {
    // Isotropic at 2.15 dBi on a 20 dB scale: the outer ring is 3 dBi, the circle 0.85 dB inside it.
    EXPECT_NEAR(PatternRadius(3, 2.15f, 0, 20), 0.9575, 1e-6);
    EXPECT_DOUBLE_EQ(PatternRadius(0, 0, 0, 20), 1.0);
    EXPECT_DOUBLE_EQ(PatternRadius(0, 0, -10, 20), 0.5);
    // More than the scale below the outer ring: at the centre.
    EXPECT_DOUBLE_EQ(PatternRadius(0, 0, -25, 20), 0.0);
}

TEST(AntennaView, ScaleBoxTakesTheNearestTenHalvesToEven) {
    struct Case { double typed; float scale; } cases[] = {
        {25, 20}, {35, 40}, {5, 10}, {20, 20}, {44.9, 40}, {150, 100}, {-3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ScaleFromBox(c.typed), c.scale);
    }
}

TEST(AntennaView, RingLabelsFromCentreToOuterRing) {
    // The rings as the plot steps them: a 32-bit float from 0 by 0.1.
    std::vector<std::string> labels;
    for (float r = 0; r <= 1.01f; r += 0.1f) labels.push_back(RingLabel(0, r, 20));
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels.front(), " -20 ");
    EXPECT_EQ(labels[1], " -18 ");
    EXPECT_EQ(labels[9], " -2 ");
    EXPECT_EQ(labels.back(), " 0dBi ");
    float r = 0;
    for (int i = 0; i < 10; ++i) r += 0.1f;
    EXPECT_EQ(RingLabel(3, r, 20), " 3dBi ");
    EXPECT_EQ(RingLabel(2, 0.5f, 20), " -8 ");
}

TEST(AntennaView, AngleLabelsHaveThreeDigits) {
    LangInit();
    EXPECT_EQ(AngleLabel(0), "000" + DegreeSign);
    EXPECT_EQ(AngleLabel(350), "350" + DegreeSign);
    EXPECT_EQ(AngleLabel(-10), "-010" + DegreeSign);
    EXPECT_EQ(AngleLabel(-180), "-180" + DegreeSign);
}

TEST(AntennaView, PointerDirections) {
    struct Case {
        const char* what;
        double x, y;
        bool vertical, counts;
        float azimuth, elevation;
    } cases[] = {
        {"right of the ring, inside 1.2", 1.05, 0.2, false, true, 79, 0},
        {"squared distance above 1.2", 1.05, 0.35, false, false, 0, 0},
        {"top", 0, 0.5, false, true, 0, 0},
        {"left", -0.5, 0, false, true, 270, 0},
        {"just left of the top", -0.001, 0.9, false, true, 0, 0},
        {"vertical right", 0.5, 0, true, true, 0, 0},
        {"vertical top", 0, 0.5, true, true, 0, 90},
        {"vertical bottom", 0, -0.5, true, true, 0, -90},
        {"vertical left", -0.5, 0, true, true, 0, 180},
        {"vertical just below the left", -0.5, -0.001, true, true, 0, 180},
        {"vertical lower left", -0.5, -0.5, true, true, 0, -135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float a = -99, e = -99;
        EXPECT_EQ(PointerDirection(c.x, c.y, c.vertical, a, e), c.counts);
        if (!c.counts) continue;
        EXPECT_EQ(a, c.azimuth);
        EXPECT_EQ(e, c.elevation);
    }
}

TEST(AntennaView, ArrowStepsWrap) {
    EXPECT_EQ(StepCursorAngle(359, 1, false), 0);
    EXPECT_EQ(StepCursorAngle(0, -1, false), 359);
    EXPECT_EQ(StepCursorAngle(180, 1, true), -179);
    EXPECT_EQ(StepCursorAngle(-179, -1, true), 180);
    EXPECT_EQ(StepCursorAngle(10, 1, true), 11);
}

TEST(AntennaView, ProjectionOfTheSphere) {
    QPoint p;
    // Zenith of the unit sphere in a 600-pixel view: the centre, 273 pixels toward the viewer.
    EXPECT_NEAR(ProjectPatternPoint(0, 90, 1, 600, p), 273.0, 1e-3);
    EXPECT_EQ(p, QPoint(300, 300));
    EXPECT_EQ(ShadeLevel(ProjectPatternPoint(0, 90, 1, 600, p), 600), 237);
    // The horizon: the rim at 0.91 x half the view, level 128.
    EXPECT_NEAR(ProjectPatternPoint(90, 0, 1, 600, p), 0.0, 1e-3);
    EXPECT_EQ(p, QPoint(573, 300));
    EXPECT_EQ(ShadeLevel(0, 600), 128);
    ProjectPatternPoint(0, 0, 1, 600, p);
    EXPECT_EQ(p, QPoint(300, 27));
    ProjectPatternPoint(180, 0, 1, 600, p);
    EXPECT_EQ(p, QPoint(300, 573));
    // The nadir is the darkest: 128 - 109.2.
    EXPECT_EQ(ShadeLevel(ProjectPatternPoint(0, -90, 1, 600, p), 600), 19);
    EXPECT_EQ(ShadeLevel(5000, 600), 255);
    EXPECT_EQ(ShadeLevel(-5000, 600), 0);
}

TEST(AntennaView, FacetColourScalesEachByte) {
    EXPECT_EQ(FacetColour(VbRgb(220, 220, 100), 237), VbRgb(204, 204, 93));
    EXPECT_EQ(FacetColour(VbRgb(255, 0, 128), 128), VbRgb(128, 0, 64));
    EXPECT_EQ(FacetColour(VbRgb(255, 255, 255), 0), 0u);
}

// The side view's rule in vector terms: a screen direction with components east s, north n and
// toward the viewer u shows the pattern direction east -u, north s, up n.
TEST(AntennaView, SideViewDirectionFollowsTheVectorRule) {
    struct Case {
        const char* what;
        float a, e;          // screen direction
        float a2, e2;        // expected pattern direction
    } cases[] = {
        {"top of the view is the zenith", 0, 0, 0, 90},
        {"right of the view is azimuth 0", 90, 0, 0, 0},
        {"left of the view is azimuth 180", 270, 0, 180, 0},
        {"bottom of the view is the nadir", 180, 0, 0, -90},
        {"toward the viewer is azimuth 270", 0, 90, 270, 0},
        {"away from the viewer is azimuth 90", 0, -90, 90, 0},
        {"upper right", 45, 0, 0, 45},
        {"right and toward the viewer", 90, 45, 315, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float a2 = -1, e2 = -1;
        SideViewDirection(c.a, c.e, a2, e2);
        EXPECT_NEAR(e2, c.e2, 1e-3);
        if (std::fabs(c.e2) < 89.9f) {
            EXPECT_NEAR(a2, c.a2, 1e-3);
        }
    }
    // Every direction of a coarse grid against the vector rule.
    for (int a = 0; a < 360; a += 15)
        for (int e = -75; e <= 75; e += 15) {
            SCOPED_TRACE(std::to_string(a) + "/" + std::to_string(e));
            const double A = a * kDegToRad, E = e * kDegToRad;
            const double s = std::sin(A) * std::cos(E), n = std::cos(A) * std::cos(E), u = std::sin(E);
            float a2 = 0, e2 = 0;
            SideViewDirection(float(a), float(e), a2, e2);
            ASSERT_GE(a2, -1.0f);
            ASSERT_LE(a2, 359.0f);
            ASSERT_GE(e2, -90.0f);
            ASSERT_LE(e2, 90.0f);
            const double A2 = a2 * kDegToRad, E2 = e2 * kDegToRad;
            EXPECT_NEAR(std::sin(A2) * std::cos(E2), -u, 1e-5);
            EXPECT_NEAR(std::cos(A2) * std::cos(E2), s, 1e-5);
            EXPECT_NEAR(std::sin(E2), n, 1e-5);
        }
}

TEST(AntennaView, ColourSettingsReadBack) {
    struct Case { const char* text; uint32_t colour; } cases[] = {
        {"6579300", 6579300}, {" 255 ", 255}, {"0", 0}, {"16777215", 0xFFFFFF},
        {"16777216", 7}, {"-1", 7}, {"abc", 7}, {"12abc", 7}, {"", 7}, {"1e3", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColourFromSetting(c.text, 7), c.colour);
    }
}
