// Level bounds of the coverage dialogs: storing typed bounds per unit, automatic bounds, rainbow
// levels at a run and before the colour window, bounds shown on a unit change, live box ranges.
#include <gtest/gtest.h>

#include <cmath>

#include "coverage/covbounds.h"
#include "pictures/mapcolors.h"

namespace vantrel {
namespace {

TEST(CoverageBounds, ShownOnAUnitChange) {
    struct Case {
        const char* what;
        float low, high;
        int16_t unit;
        const char *shownLow, *shownHigh;
    };
    // Stored bounds carry no unit in the call, which passes only the two values and the new unit.
    // The same -107 and -67 therefore give different texts in each row. Going to dBm, 20 and 40
    // become -107 and -67. Going to S, -107 comes back as 1 rather than as 20, so the two
    // directions are not inverses.
    const Case cases[] = {
        {"S-unit bounds shown as dBm", 20, 40, 1, "-107.0", "-67.0"},
        {"S-unit bounds shown as S", 20, 40, 0, "20", "40"},
        {"dBm bounds shown as S", -107, -67, 0, "1", "40"},
        {"dBm bounds shown as microvolts", -107, -67, 2, "1.0000", "100.0000"},
        {"dBm bounds shown as dBuV/m", -107, -67, 3, "50", "200"},
        {"20 and 60 shown as dBuV/m", 20, 60, 3, "20", "60"},
        {"upper raised to the lower", -90, -120, 1, "-90.0", "-90.0"},
    };
    for (const Case& c : cases) {
        // Adds the row's label to a failure message, since the rows share the same two checks.
        SCOPED_TRACE(c.what);
        const BoundTexts t = ShownBounds(c.low, c.high, c.unit);
        EXPECT_EQ(t.low, c.shownLow);
        EXPECT_EQ(t.high, c.shownHigh);
    }
}

TEST(CoverageBounds, StoredAtRunWithRainbowLevels) {
    // dBm typed -250 / -5: stored clamped, the levels from the typed pair.
    StoredBounds b = BoundsAtRun(-250, -5, 1, false, -107);
    EXPECT_FLOAT_EQ(b.low, -200);
    EXPECT_FLOAT_EQ(b.high, -10);
    // The pair stays as typed, so the step is (-5 + 250) / 10 = 24.5 and the levels reach beyond
    // the stored -200 and -10.
    BuildRainbowLevels(b.pairLow, b.pairHigh, 1, true);
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], -250 + 24.5f * i) << i;

    b = BoundsAtRun(-107, -67, 1, false, -107);
    BuildRainbowLevels(b.pairLow, b.pairHigh, 1, true);
    EXPECT_FLOAT_EQ(RainbowLevels[1], -103);
    EXPECT_FLOAT_EQ(RainbowLevels[10], -67);

    // Microvolts 0.1..1000: logarithmic, 2 decimals.
    b = BoundsAtRun(0.1, 1000, 2, false, -107);
    // Storage is in dBm even for microvolts: -107 + 20 * log10(0.1) = -127. The logarithm makes
    // this a tolerance check.
    EXPECT_NEAR(b.low, -127, 1e-4);
    BuildRainbowLevels(b.pairLow, b.pairHigh, 2, true);
    // Each level is the previous one times 10000^(1/10), about 2.512, before rounding: 0.1, 0.251,
    // 0.631 and so on.
    const float uv[11] = {0.1f, 0.25f, 0.63f, 1.58f, 3.98f, 10, 25.12f, 63.1f, 158.49f, 398.11f, 1000};
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], uv[i]) << i;

    // The limits of each unit.
    EXPECT_FLOAT_EQ(BoundsAtRun(0, 99, 0, false, 0).low, 1);
    EXPECT_FLOAT_EQ(BoundsAtRun(0, 99, 0, false, 0).high, 60);
    EXPECT_FLOAT_EQ(BoundsAtRun(-50, 500, 3, false, 0).low, -9);
    EXPECT_FLOAT_EQ(BoundsAtRun(-50, 500, 3, false, 0).high, 200);
    EXPECT_FLOAT_EQ(BoundsAtRun(0, 1e30, 2, false, 0).high, -10);  // 1e20 uV is far above -10 dBm
    // 1e-20 uV would be -107 - 400 = -507 dBm, which the dBm limit then raises to -200.
    EXPECT_FLOAT_EQ(BoundsAtRun(0, 1e30, 2, false, 0).low, -200);  // 0 uV limited to 1e-20 first
}

TEST(CoverageBounds, AutomaticBoundsFromTheReceiverThreshold) {
    // The threshold replaces the lower bound, and the upper lies 20 dB above it, equal to the
    // typed span: -110 and -90.
    StoredBounds b = BoundsAtRun(-100, -80, 1, true, -110);
    EXPECT_FLOAT_EQ(b.low, -110);
    EXPECT_FLOAT_EQ(b.high, -90);
    BuildRainbowLevels(b.pairLow, b.pairHigh, 1, true);
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], -110 + 2.0f * i) << i;

    // 10 and 100 uV also span 20 dB, so the stored dBm bounds match the case above, while the pair
    // for the levels is in microvolts: -110 dBm is 10^(-3/20) = 0.71 uV.
    b = BoundsAtRun(10, 100, 2, true, -110);
    EXPECT_NEAR(b.low, -110, 1e-4);
    EXPECT_NEAR(b.high, -90, 1e-4);
    BuildRainbowLevels(b.pairLow, b.pairHigh, 2, true);
    const float uv[11] = {0.71f, 0.89f, 1.12f, 1.41f, 1.78f, 2.24f, 2.82f, 3.55f, 4.47f, 5.62f, 7.08f};
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], uv[i]) << i;

    // Not in the S-meter and dBuV/m units.
    EXPECT_FLOAT_EQ(BoundsAtRun(3, 9, 0, true, -110).low, 3);
    EXPECT_FLOAT_EQ(BoundsAtRun(30, 90, 3, true, -110).low, 30);
}

TEST(CoverageBounds, LevelsBeforeTheColourWindowAndFailedEntries) {
    BuildRainbowLevels(-107.33, -67, 1, false);  // linear, not rounded
    EXPECT_FLOAT_EQ(RainbowLevels[0], -107.33f);
    EXPECT_FLOAT_EQ(RainbowLevels[1], static_cast<float>(-107.33 + 40.33 / 10));
    // A recognisable value in every entry shows whether the failed call wrote anything.
    RainbowLevels.fill(7);
    BuildRainbowLevels(0, 100, 2, false);  // log of 100 / 0 fails: the entries keep their values
    for (float v : RainbowLevels) EXPECT_FLOAT_EQ(v, 7);
    // The levels are shared state that outlives this test, so the marker value is cleared.
    RainbowLevels.fill(0);
}

TEST(CoverageBounds, LiveRangesPerUnit) {
    // Each box is limited by the other's current value less or plus a gap of 0.1, here 9 - 0.1 and
    // 3 + 0.1, so the bounds cannot meet. The outer ends, 1 and 60, equal the limits applied at a
    // run.
    const BoundRanges s = LiveBoundRanges(0, 3, 9);
    EXPECT_DOUBLE_EQ(s.lowMin, 1);
    EXPECT_DOUBLE_EQ(s.lowMax, 8.9);
    EXPECT_DOUBLE_EQ(s.highMin, 3.1);
    EXPECT_DOUBLE_EQ(s.highMax, 60);
    const BoundRanges u = LiveBoundRanges(2, 1, 100);
    EXPECT_DOUBLE_EQ(u.lowMin, 1e-20);
    // Microvolts use a finer gap of 0.0001.
    EXPECT_DOUBLE_EQ(u.lowMax, 100 - 0.0001);
    EXPECT_DOUBLE_EQ(u.highMax, 1e20);
    EXPECT_DOUBLE_EQ(LiveBoundRanges(1, -107, -67).highMax, -10);
    EXPECT_DOUBLE_EQ(LiveBoundRanges(3, 50, 200).lowMin, -9);
}

}  // namespace
}  // namespace vantrel
