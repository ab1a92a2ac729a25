/*
 * Checks the packed propagation record, the angle of a vector, the cap on profile intervals and
 * the S-meter reading, by direct calls with literal expected values. The record test reads the
 * packed bytes at fixed offsets with its own little-endian readers before unpacking them, so a
 * mistake shared by packing and unpacking still shows. The cap and the meter take their settings
 * from globals, which the tests set before calling; the saved point limit and the low-band
 * reference are put back afterwards.
 */
#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <cstring>

#include "link/propagation.h"
#include "link/smeter.h"

using namespace vantrel;

namespace {
double DoubleAt(const uint8_t* b, size_t off) {
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(b[off + i]) << (8 * i);
    double v;
    std::memcpy(&v, &u, 8);
    return v;
}
int32_t IntAt(const uint8_t* b, size_t off) {
    // The top byte is widened to unsigned before the shift by 24, since a value of 0x80 or more
    // would not fit a signed int there.
    return static_cast<int32_t>(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24));
}
}  // namespace

TEST(PropagationRecord, BlockOffsetsAreTheLibraryLayout) {
    PropagationRecord r;
    r.Frequency = 146.5;
    r.Polarization = 1;
    r.Climate = 5;
    r.StatMode = 203;
    r.HeightA = 100750;
    r.PointMode = 150;
    r.Loss = 123.25;
    r.HorizonAngleB = -0.01;
    r.ForestLoss = 20;
    r.Warning = 3;
    r.Scatter = 1;
    r.LandCoverK = 7;
    r.LandCoverY = 0.5;
    const auto b = PackPropagation(r);
    // 1 as a little-endian double: 00 00 00 00 00 00 F0 3F; 146.5 = 0x40624000_00000000.
    EXPECT_EQ(b[6], 0x62);
    EXPECT_EQ(b[7], 0x40);
    EXPECT_EQ(IntAt(b.data(), 32), 1);
    EXPECT_EQ(IntAt(b.data(), 36), 5);
    EXPECT_EQ(IntAt(b.data(), 40), 203);
    // The int at 40 ends at 43 and this double starts at 44, not at the next multiple of 8: the
    // block has no alignment padding.
    EXPECT_EQ(DoubleAt(b.data(), 44), 100750);
    EXPECT_EQ(IntAt(b.data(), 88), 150);
    EXPECT_EQ(DoubleAt(b.data(), 92), 123.25);
    EXPECT_EQ(DoubleAt(b.data(), 140), -0.01);
    EXPECT_EQ(DoubleAt(b.data(), 188), 20);
    EXPECT_EQ(IntAt(b.data(), 196), 3);
    EXPECT_EQ(IntAt(b.data(), 204), 1);
    EXPECT_EQ(IntAt(b.data(), 212), 7);
    EXPECT_EQ(DoubleAt(b.data(), 232), 0.5);
    const PropagationRecord back = UnpackPropagation(b.data());
    EXPECT_EQ(back.Frequency, 146.5);
    EXPECT_EQ(back.StatMode, 203);
    EXPECT_EQ(back.HorizonAngleB, -0.01);
    EXPECT_EQ(back.LandCoverY, 0.5);
    EXPECT_EQ(back.Scatter, 1);
}

TEST(PropagationRecord, VectorAngleQuadrants) {
    const double pi = 3.14159265358979;
    struct Case { double x, y, a; };
    // Angles run from 0 up to 2 pi, so (0, -1) gives 3 pi / 2 where atan2 would give -pi / 2. The
    // zero vector gives 0.
    const Case cases[] = {{1, 0, 0}, {0, 1, pi / 2}, {-1, 0, pi}, {0, -1, 3 * pi / 2}, {1, -1, 7 * pi / 4}, {0, 0, 0},
                          {1, 1, pi / 4}, {-1, -1, 5 * pi / 4}, {-2, 1, pi - std::atan(0.5)}};
    for (const auto& c : cases) EXPECT_NEAR(VectorAngle(c.x, c.y), c.a, 1e-12) << c.x << "," << c.y;
}

TEST(PropagationRecord, IntervalCapStaysInsideTheArrays) {
    const int32_t saved = MaxProfilePoints;
    MaxProfilePoints = 5000;
    // 5000 is cut to 2002, 2000 passes unchanged and 1 is raised to 2.
    EXPECT_EQ(ProfileIntervalCap(), 2002);
    MaxProfilePoints = 2000;
    EXPECT_EQ(ProfileIntervalCap(), 2000);
    MaxProfilePoints = 1;
    EXPECT_EQ(ProfileIntervalCap(), 2);
    MaxProfilePoints = saved;
}

TEST(SMeter, ReadingsTiedToTheThreshold) {
    SUnitRefHigh = 0;
    SUnitStepHigh = 6;
    struct Case { float rel; int reading; };
    // With a 6 dB step, 3 and 9 lie at 1.5 and 2.5 and both read 2, as halves going to the even
    // number do. Readings past 9 go in tens and stop at 60.
    const Case cases[] = {{0, 1},  {-3.1f, 0}, {-3, 0},  {3, 2},   {9, 2},   {48, 9},  {52.9f, 9},
                          {53, 10}, {63, 20},  {73, 20}, {83, 40}, {113, 60}, {248, 60}};
    for (const auto& c : cases) EXPECT_EQ(SUnitValue(0, c.rel, 145), c.reading) << c.rel;
}

TEST(SMeter, ReadingsWithAnS9Level) {
    SUnitRefLow = 50;
    SUnitStepLow = 6;
    // With a nonzero reference the dBm level decides and the -999 is ignored; 24 dB less is four
    // steps of 6, from 9 down to 5.
    EXPECT_EQ(SUnitValue(-73.02f, -999, 7), 9);
    EXPECT_EQ(SUnitValue(-97.02f, -999, 7), 5);
    SUnitRefLow = 0;
}

TEST(SMeter, NoLevelReadsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    SUnitRefHigh = 0;
    SUnitStepHigh = 3;
    for (float rel : {nan, inf, -inf}) EXPECT_EQ(SUnitValue(0, rel, 145), 0) << rel;
    SUnitRefLow = 50;
    for (float dbm : {nan, inf, -inf}) EXPECT_EQ(SUnitValue(dbm, 0, 7), 0) << dbm;
    SUnitRefLow = 0;
}

TEST(SMeter, ZeroStepIsDefaultedPerBand) {
    SUnitStepHigh = 0;
    // Called for its side effect: a zero step is replaced in the global itself.
    SUnitValue(0, 0, 145);
    EXPECT_EQ(SUnitStepHigh, 3.f);
    SUnitStepLow = 0;
    SUnitValue(0, 0, 7);
    EXPECT_EQ(SUnitStepLow, 6.f);
}
