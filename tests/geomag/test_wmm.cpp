// The World Magnetic Model against NOAA's published WMM-2025 test values, damaged coefficient
// files, and the declination library's entries as the program binds them by name.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/supportlib.h"
#include "geomag/wmm.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::geomag;

namespace {

// The coefficient file in the build's binary folder, the folder the library test also loads from.
std::string ProgramCof() { return std::string(VANTREL_BIN_DIR) + "/WMM.COF"; }

std::string ReadText(const std::string& path) {
    // Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty
    // string, so a caller has to check for that before relying on the text.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Altitude is in kilometres here, while Declination and the library entries are given metres,
// hence the factor of 1000 at each use.
struct TestPoint {
    double year, altKm, lat, lon, decl;
};

std::vector<TestPoint> TestPoints() {
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/wmm2025_testvalues.csv");
    std::vector<TestPoint> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == 'd') continue;
        TestPoint p{};
        char c;
        std::istringstream s(line);
        // The char reads swallow the separators, so "2025.5,10,-23" gives 2025.5, 10 and -23. Text
        // after the fifth number is ignored, and a row that does not parse is dropped without a
        // message.
        if (s >> p.year >> c >> p.altKm >> c >> p.lat >> c >> p.lon >> c >> p.decl) out.push_back(p);
    }
    return out;
}

}  // namespace

TEST(Wmm, PublishedTestValuesWithinOneHundredthOfADegree) {
    MagneticModel m;
    ASSERT_TRUE(LoadCofFile(ProgramCof(), m));
    EXPECT_EQ(m.degree, 12);
    EXPECT_DOUBLE_EQ(m.epoch, 2025.0);
    const auto points = TestPoints();
    // Without this count, a missing file or dropped rows would let the loop below pass on few
    // points or none.
    ASSERT_EQ(points.size(), 100u);
    for (const TestPoint& p : points) {
        SCOPED_TRACE(testing::Message() << p.year << " " << p.altKm << " km " << p.lat << ", " << p.lon);
        const double d = Declination(m, p.lat, p.lon, p.altKm * 1000, p.year);
        // The published values carry two decimals.
        EXPECT_NEAR(d, p.decl, 0.01 + 1e-9);
    }
}

TEST(Wmm, ValidityAndHostileInputs) {
    MagneticModel m;
    ASSERT_TRUE(LoadCofFile(ProgramCof(), m));
    // WMM-2025 is valid from its epoch 2025.0 to 2030.0, both included; its release date in the
    // header (2024-11-13) is no bound.
    EXPECT_EQ(m.validFrom, 2025.0);
    EXPECT_EQ(m.validTo, 2030.0);
    // The two DecimalYear rows fall near 2024.87 and 2029.87. A validity span counted from the
    // header's release date would answer the first and refuse the second, so both rows would fail.
    const struct {
        double year;
        bool answers;
    } years[] = {{2024.5, false},    {DecimalYear(2024, 11, 13), false}, {2024.999, false}, {2025.0, true},
                 {2026.9, true},     {DecimalYear(2029, 11, 13), true},  {2030.0, true},    {2030.001, false},
                 {std::nan(""), false}};
    for (const auto& c : years) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(std::isfinite(Declination(m, -23, -46, 800, c.year)), c.answers);
    }
    const double nan = std::nan("");
    EXPECT_TRUE(std::isnan(Declination(m, nan, -46, 800, 2026)));
    EXPECT_TRUE(std::isnan(Declination(m, -23, nan, 800, 2026)));
    EXPECT_TRUE(std::isnan(Declination(m, -23, -46, INFINITY, 2026)));
    EXPECT_TRUE(std::isnan(Declination(m, 91, 0, 0, 2026)));
    // The poles give a finite answer.
    EXPECT_TRUE(std::isfinite(Declination(m, 90, 10, 0, 2026)));
    EXPECT_TRUE(std::isfinite(Declination(m, -90, 10, 0, 2026)));
    // A model with nothing loaded answers NaN, not a plausible zero.
    EXPECT_TRUE(std::isnan(Declination(MagneticModel{}, -23, -46, 800, 2026)));
}

TEST(Wmm, DamagedCoefficientFilesAreRefused) {
    const std::string good = ReadText(ProgramCof());
    ASSERT_FALSE(good.empty());
    MagneticModel probe;
    // The undamaged text has to parse first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(ParseCof(good, probe));
    auto replaceLine = [&](int index, const std::string& with) {
        std::istringstream in(good);
        std::string out, line;
        for (int i = 0; std::getline(in, line); ++i) out += (i == index ? with : line) + "\n";
        return out;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"truncated in the coefficients", good.substr(0, good.size() / 2)},
        {"truncated before the closing line", good.substr(0, good.find("9999"))},
        {"header without an epoch", replaceLine(0, "WMM-2025 11/13/2024")},
        {"header epoch out of range", replaceLine(0, "    1025.0            WMM-2025     11/13/2024")},
        {"text for a number", replaceLine(5, "  2  2  abc          -2556.6       0.0      -11.6")},
        {"degree above 12", replaceLine(90, " 13 12      -0.7       0.2       -0.1       -0.1")},
        {"order above the degree", replaceLine(3, "  2  3   -2556.6       0.0      -11.6        0.0")},
        {"a pair twice", replaceLine(3, "  1  1   -1410.8    4545.4        9.7      -21.5")},
        {"a field missing", replaceLine(2, "  1  1   -1410.8    4545.4        9.7")},
        {"infinity", replaceLine(2, "  1  1   inf    4545.4        9.7      -21.5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MagneticModel m;
        // A marker value: if it survives, a refused text has not partly overwritten the caller's
        // model.
        m.name = "untouched";
        EXPECT_FALSE(ParseCof(c.text, m));
        EXPECT_EQ(m.name, "untouched");
        EXPECT_FALSE(m.loaded);
    }
}

namespace {

using DecAt = double (*)(double, double, double, double);
using DecNow = double (*)(double, double, double);
using LoadModel = int (*)(const char*);

}  // namespace

TEST(GeoMagLibrary, EntriesBoundByNameAnswerAndFailAsUnknown) {
    SupportLibrary lib("geomag");
    ASSERT_TRUE(lib.Load(std::string(VANTREL_BIN_DIR) + "/"));
    // The casts are unchecked, so the pointer types above must match the exported functions
    // exactly.
    auto at = reinterpret_cast<DecAt>(lib.Entry("geoMagGetDec"));
    auto now = reinterpret_cast<DecNow>(lib.Entry("geoMagGetDecNow"));
    auto load = reinterpret_cast<LoadModel>(lib.Entry("geoMagLoadModel"));
    ASSERT_TRUE(at && now && load);
    ASSERT_EQ(load(nullptr), 1);
    const TestPoint p = TestPoints().front();
    EXPECT_NEAR(at(p.lat, p.lon, p.altKm * 1000, p.year), p.decl, 0.01 + 1e-9);
    // The library reports failure as 1000, a number no declination in degrees can reach, where
    // Declination itself gives NaN.
    EXPECT_EQ(at(std::nan(""), 0, 0, 2026), 1000);
    EXPECT_EQ(at(10, 10, 0, 2031), 1000);
    // Today lies within the model in this build's life; the answer is a declination.
    const double today = now(-23.5, -46.6, 760);
    // This answer depends on the day the test runs, so only a broad range is checked, and 1000 is
    // accepted for a date outside the model's years.
    EXPECT_TRUE(today == 1000 || std::fabs(today) < 60);

    // A damaged file: every answer 1000 until a good one is loaded again.
    const std::string bad = test::TempDir() + "/Área de Trabalho/WMM.COF";
    // 700 bytes hold the header and only the early coefficient rows.
    ASSERT_TRUE(test::WriteFileBytes(bad, ReadText(ProgramCof()).substr(0, 700)));
    EXPECT_EQ(load(bad.c_str()), 0);
    // A failed load also drops the model that was answering before, unlike ParseCof, which leaves
    // its output alone.
    EXPECT_EQ(at(p.lat, p.lon, p.altKm * 1000, p.year), 1000);
    EXPECT_EQ(now(-23.5, -46.6, 760), 1000);
    EXPECT_EQ(load(""), 1);
    EXPECT_NEAR(at(p.lat, p.lon, p.altKm * 1000, p.year), p.decl, 0.01 + 1e-9);
}

TEST(GeoMagLibrary, MissingLibraryMeansNoDeclination) {
    SupportLibrary missing("nosuchgeomag");
    EXPECT_FALSE(missing.Load(test::TempDir() + "/"));
    // A lookup after a failed load gives a null pointer, which callers must test before calling
    // through it.
    EXPECT_EQ(missing.Entry("geoMagGetDecNow"), nullptr);
    EXPECT_FALSE(missing.LoadOnce());
}
