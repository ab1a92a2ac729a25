#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <cstdint>

#include "core/oldsem.h"

using namespace vantrel;

TEST(OldSemantics, CIntRoundsHalvesToEven) {
    struct Case { double in; int out; };
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {-0.4, 0}, {32767.4, 32767}};
    for (const auto& c : cases) EXPECT_EQ(CInt(c.in), c.out) << c.in;
}

TEST(OldSemantics, LocaleNumbersRefuseGroupSeparators) {
    const bool commaDecimal = QLocale::system().decimalPoint() == QStringLiteral(",");
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2.125", true, 2.125},  // "." is read in any locale
        {" -45.5 ", true, -45.5},
        {"2,125", commaDecimal, commaDecimal ? 2.125 : 0},  // a group separator under a "." locale, not 2125
        {"1,000.5", false, 0},
        {"1.000,5", false, 0},
        {"12 500", false, 0},
        {"abc", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const double v = ParseLocaleNumber(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
}

TEST(OldSemantics, RoundingGivesWhatNearbyintAndPowGive) {
    // The whole-number rounding and the tabled powers of ten against the library's own answers.
    const double edges[] = {0.5, 1.5, 2.5, -0.5, -2.5, -0.3, 0.0, -0.0, 4503599627370495.5, 4503599627370497.0,
                            -4503599627370496.0, 9007199254740993.0, 1e300, -1e-300, 123.456789};
    for (double x : edges) {
        EXPECT_EQ(std::signbit(RoundHalfEven(x)), std::signbit(std::nearbyint(x))) << x;
        EXPECT_EQ(RoundHalfEven(x), std::nearbyint(x)) << x;
    }
    EXPECT_TRUE(std::isnan(RoundHalfEven(std::nan(""))));
    EXPECT_EQ(RoundHalfEven(INFINITY), INFINITY);
    uint64_t seed = 88172645463325252ull;
    for (int k = 0; k < 20000; ++k) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        const double x = (static_cast<double>(seed % 2000001) - 1000000) / 64.0 + (k % 7) * 1e-3;
        const int d = k % 6;
        ASSERT_EQ(RoundHalfEven(x), std::nearbyint(x)) << x;
        const double f = std::pow(10.0, d);
        ASSERT_EQ(Round(x, d), d == 0 ? std::nearbyint(x) : std::nearbyint(x * f) / f) << x << " " << d;
    }
    EXPECT_EQ(Round(2.675, 2), std::nearbyint(2.675 * 100) / 100);
    EXPECT_EQ(Round(1e-5, 30), std::nearbyint(1e-5 * std::pow(10.0, 30)) / std::pow(10.0, 30));
}

TEST(OldSemantics, OutOfRangeIsAnErrorTheCallerSees) {
    EXPECT_THROW(CInt(32767.5 + 0.6), OverflowError);
    EXPECT_THROW(CInt(-32769), OverflowError);
    EXPECT_THROW(CInt(std::nan("")), OverflowError);
    EXPECT_EQ(CInt(-32768), -32768);
    EXPECT_THROW(CLng(2147483648.0), OverflowError);
    EXPECT_EQ(CLng(-2147483648.0), INT32_MIN);
    EXPECT_EQ(CLng(1e6 + 0.5), 1000000);
}

TEST(OldSemantics, IntFloorsFixTruncates) {
    EXPECT_EQ(Int(-2.5), -3);
    EXPECT_EQ(Fix(-2.5), -2);
    EXPECT_EQ(Int(2.9), 2);
    EXPECT_EQ(Fix(2.9), 2);
}

TEST(OldSemantics, FormatNumberPatterns) {
    struct Case { double x; const char* pattern; const char* out; };
    const Case cases[] = {{3.14159, "0.00", "3.14"}, {2.5, "0", "2"}, {3.5, "0", "4"}, {7.25, "000.0", "007.2"},
                          {-3.5, "0.0", "-3.5"},   {-0.001, "0.00", "0.00"}, {12.0, "0.##", "12"},
                          {0.5, "#.00", ".50"},    {1234.5678, "00.00000", "1234.56780"}, {5, "0 m", "5 m"}};
    for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.x, c.pattern), c.out) << c.x << " " << c.pattern;
}

TEST(OldSemantics, ValReadsLikeTheOldParser) {
    EXPECT_DOUBLE_EQ(Val(" 12.5abc"), 12.5);
    EXPECT_DOUBLE_EQ(Val("-3e2"), -300);
    EXPECT_DOUBLE_EQ(Val("abc"), 0);
    EXPECT_DOUBLE_EQ(Val(""), 0);
    EXPECT_DOUBLE_EQ(Val("1,5"), 1);
    EXPECT_DOUBLE_EQ(Val("2e"), 2);
}

TEST(OldSemantics, ValOutOfRange) {
    EXPECT_TRUE(std::isinf(Val("1e999")));
    EXPECT_LT(Val("-1e999"), 0);
    EXPECT_EQ(Val("1e-999"), 0);
}

TEST(OldSemantics, SingleTextExactReadsBackAsTheSameFloat) {
    const QString dp = QLocale::system().decimalPoint();
    auto local = [&](std::string s) {
        for (char& c : s)
            if (c == '.') c = dp.toLatin1().at(0);
        return s;
    };
    // Short values keep their short text; others take the digits they need (up to 9).
    EXPECT_EQ(SingleTextExact(0.005f), local("0.005"));
    EXPECT_EQ(SingleTextExact(450.5f), local("450.5"));
    EXPECT_EQ(SingleTextExact(-23.5f), local("-23.5"));
    EXPECT_EQ(SingleTextExact(std::nanf("")), "0");
    for (float v : {0.00519f, 146.123459f, 1.0f / 3.0f, 16777217.0f, -0.0001f, 3.4e38f}) {
        SCOPED_TRACE(v);
        bool ok = false;
        EXPECT_EQ(static_cast<float>(ParseLocaleNumber(SingleTextExact(v), &ok)), v);
        EXPECT_TRUE(ok);
    }
}
