// The checked angle reader: digits at their places, minutes and seconds below 60, the whole angle
// within 90 or 180 degrees, tenths where the text carries them.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "geo/dmsangle.h"
#include "geo/position.h"

using namespace vantrel;

namespace {

// A row with std::nullopt is a text the reader must refuse; the others give the angle in degrees.
// The angle comes back unsigned: the S and O rows expect positive values, so applying the
// hemisphere letter is left to the caller. For example "23°15'05.2"S" with two degree digits gives
// 23 + (15 + 5.2 / 60) / 60, about 23.25144.
TEST(ReadDmsAngle, DigitsPlacesAndLimits) {
    struct Case {
        const char* text;
        int degreeDigits;
        DmsTenths tenths;
        std::optional<double> angle;
    };
    const DmsTenths with = DmsTenths::Required, without = DmsTenths::Ignored;
    // The degree sign is the single byte B0, and each literal is split after it because a hex
    // escape takes in the hex digits that follow: "\xB030" would not be the sign and then "30".
    const Case cases[] = {
        {"045\xB0" "30'15.7\"O", 3, with, 45 + (30 + 15.7 / 60) / 60},
        {"045\xB0" "30'15.7\"O", 3, without, 45 + (30 + 15.0 / 60) / 60},
        {"23\xB0" "15'05.2\"S", 2, with, 23 + (15 + 5.2 / 60) / 60},
        {"23\xB0" "15'05\"S", 2, without, 23 + (15 + 5.0 / 60) / 60},
        {"23 15 05", 2, without, 23 + (15 + 5.0 / 60) / 60},  // separators are not looked at
        {"90\xB0" "00'00.0\"S", 2, with, 90.0},
        {"180\xB0" "00'00.0\"O", 3, with, 180.0},
        {"000\xB0" "00'00.0\"L", 3, with, 0.0},
        {"22\xB0" "00'59e9\"S", 2, with, std::nullopt},  // an exponent in the seconds
        {"22\xB0" "00'59e9\"S", 2, without, 22 + (0 + 59.0 / 60) / 60},  // "e9" lies past the seconds
        {"90\xB0" "59'59.9\"S", 2, with, std::nullopt},
        {"90\xB0" "00'00.1\"S", 2, with, std::nullopt},
        {"90\xB0" "30'00.0\"S", 2, with, std::nullopt},
        {"91\xB0" "00'00.0\"S", 2, with, std::nullopt},
        {"180\xB0" "59'59.9\"O", 3, with, std::nullopt},
        {"181\xB0" "00'00.0\"O", 3, with, std::nullopt},
        {"240\xB0" "00'00.0\"O", 3, without, std::nullopt},
        {"23\xB0" "60'00.0\"S", 2, with, std::nullopt},
        {"23\xB0" "00'60.0\"S", 2, with, std::nullopt},
        {"23\xB0" "00'99\"S", 2, without, std::nullopt},
        {"23\xB0" "00'12e5\"S", 2, with, std::nullopt},
        {"23\xB0" "00'12,5\"S", 2, with, std::nullopt},  // the "." of "ss.t" missing
        {"23\xB0" "00'12.x\"S", 2, with, std::nullopt},
        {"23\xB0" "00'12.", 2, with, std::nullopt},
        {"04x\xB0" "00'00.0\"O", 3, with, std::nullopt},
        {"-45\xB0" "00'00\"O", 3, without, std::nullopt},
        {" 45\xB0" "00'00\"O", 3, without, std::nullopt},
        {"+4\xB0" "00'00\"S", 2, without, std::nullopt},
        {"23\xB0" "1 '00\"S", 2, without, std::nullopt},
        {"23\xB0" "15'0", 2, without, std::nullopt},
        {"", 2, without, std::nullopt},
        {"23\xB0" "15'05\"S", 4, without, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> got = ReadDmsAngle(c.text, c.degreeDigits, c.tenths);
        // Both sides must agree on having a value before either is dereferenced below. ASSERT
        // leaves the whole test, so the rows after a mismatch are not run.
        ASSERT_EQ(got.has_value(), c.angle.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.angle);
        }
    }
}

// The latitude comes first, then the longitude, and both limits are inclusive.
TEST(PositionOnEarth, FiniteWithinTheLimits) {
    EXPECT_TRUE(PositionOnEarth(90, 180));
    EXPECT_TRUE(PositionOnEarth(-90, -180));
    EXPECT_FALSE(PositionOnEarth(90.0001, 0));
    EXPECT_FALSE(PositionOnEarth(0, -180.0001));
    EXPECT_FALSE(PositionOnEarth(-16388911, 0));
    EXPECT_FALSE(PositionOnEarth(0, -HUGE_VAL));
    // NaN compares false with any limit, so a test for "greater than 90" alone would let it
    // through.
    EXPECT_FALSE(PositionOnEarth(NAN, 0));
}

}  // namespace
