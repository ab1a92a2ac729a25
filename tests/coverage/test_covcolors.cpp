// The coverage colour scale lookup (with and without the gradient) and the amplitude sum of two
// levels, against the worked values of their definitions.
#include <gtest/gtest.h>

#include "coverage/covcolors.h"
#include "coverage/covglobals.h"
#include "network/nettables.h"

namespace vantrel {
namespace {

// Runs worked values through the colour lookup, the sum of two levels and the defaults of a new
// network. The lookup depends on the globals RainbowColors, RainbowColorCount and Plot.Area, so
// its tests first build a ScaleScope, which saves the three, sets a grey scale of twelve colours
// with whole steps, and puts the old values back at the end. The defaults test writes its globals
// directly and leaves them at the new values.
struct ScaleScope {
    std::array<int32_t, 12> saved = RainbowColors;
    int16_t count = RainbowColorCount;
    int16_t area = Plot.Area;
    ScaleScope() {
        // Greys 1, 21 up to 221: all twelve differ, so a lookup that lands on the wrong entry
        // cannot pass by chance.
        for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = 0x010101 * (i * 20 + 1);
        RainbowColorCount = 12;
        Plot.Area = 1;
    }
    ~ScaleScope() {
        RainbowColors = saved;
        RainbowColorCount = count;
        Plot.Area = area;
    }
};

// Red sits in the low byte, so Rgb(255, 0, 0) is 0x0000FF.
int32_t Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

TEST(LevelColor, WholeStepsAtTwelveAndFiveColours) {
    ScaleScope scope;
    struct Case {
        const char* what;
        int16_t count;
        float index;
        size_t entry;
    };
    const Case cases[] = {
        {"below 1 shows entry 0", 12, 0.7f, 0},
        {"a whole index its own entry", 12, 1.0f, 1},
        {"just below 11", 12, 10.99f, 10},
        {"the last entry", 12, 11.0f, 11},
        {"far above: the last entry", 12, 25.0f, 11},
        {"negative: entry 0", 12, -3.2f, 0},
        {"five colours: index 4 the last", 5, 4.0f, 4},
        {"five colours: above stays at 4", 5, 9.5f, 4},
        {"beyond 16 bits: the last entry", 12, 1e9f, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RainbowColorCount = c.count;
        EXPECT_EQ(LevelColor(c.index), RainbowColors[c.entry]);
    }
}

TEST(LevelColor, GradientBlendsNeighboursWithHalvesToEven) {
    ScaleScope scope;
    Plot.Area = 1 | 4;
    RainbowColors[1] = Rgb(255, 0, 0);
    RainbowColors[2] = Rgb(0, 0, 255);
    // A quarter of the way from red to blue: 255 * 0.75 = 191.25 gives 191 and 255 * 0.25 = 63.75
    // gives 64.
    EXPECT_EQ(LevelColor(1.25f), Rgb(191, 0, 64));
    EXPECT_EQ(LevelColor(1.5f), Rgb(128, 0, 128));   // 127.5 rounds to the even 128
    EXPECT_EQ(LevelColor(0.5f), RainbowColors[0]);   // no blending below index 1
    EXPECT_EQ(LevelColor(11.4f), RainbowColors[11]); // the last entry blends with itself
    Plot.Area = 1;
    EXPECT_EQ(LevelColor(1.25f), RainbowColors[1]);  // without the bit: whole steps
}

TEST(AddLevels, AmplitudeSumOfTwoLevels) {
    struct Case {
        int16_t a, b, sum;
    };
    // Levels are tenths of a dB and a smaller number is stronger. For 600 and 700 the amplitudes
    // add to 1 + 10^(-10/20) = 1.316, which is 2.39 dB, so 600 - 23.9 gives 576.
    const Case cases[] = {
        {0, 0, -60},       // two equal levels: 6.0 dB stronger
        {600, 600, 540},
        {600, 700, 576},
        {600, 1000, 599},
        {100, 0, -24},
        {600, 19000, 600}, // no level leaves the other unchanged
        {19000, 600, 600},
    };
    for (const Case& c : cases) EXPECT_EQ(AddLevels(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(CoverageDefaults, NewNetworkValues) {
    // These start away from the expected defaults, so the checks show that the call really sets
    // them.
    CombBounds.fill(0);
    CombColor[0] = 0;
    VisualAngleMin = 0;
    VisualAboveGround = false;
    CombCellSize = 17;
    SetCoverageDefaults(0x00FFFF);
    EXPECT_EQ(CombColor[0], 0x00FFFF);
    EXPECT_EQ(CombBounds, (std::array<float, 8>{1, -107, 1, 50, 40, -67, 100, 200}));
    EXPECT_EQ(VisualAngleMin, -89);
    EXPECT_EQ(VisualAngleMax, 89);
    EXPECT_TRUE(VisualAboveGround);
    EXPECT_EQ(CombCellSize, 5);
    EXPECT_EQ(PlotAntElv, 0);
}

}  // namespace
}  // namespace vantrel
