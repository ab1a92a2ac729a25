// The horizon computation against values worked by hand over small synthetic terrain, the
// theoretical horizon, the angle scales, the plot (saved under test-artifacts) and the export text.
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/helpers.h"
#include "core/text.h"
#include "coverage/horizon.h"
#include "geo/postext.h"
#include "mapworld.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

constexpr double kDeg = 0.017453292519943278;

// A flat map at 100 m of 41 x 41 cells of 100 m (4 km north to south).
struct FlatMap {
    FlatMap() { test::MakeFlatMap(41, 4, 100); }
    ~FlatMap() { test::ClearMap(); }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// From the middle cell (20, 20) with the eye at 102 m and a 150 m wall five cells north:
//   azimuth 0 samples rows round(20 + r) for r = 0.5, 1, ...: the wall (row 25) at r = 5, d = 500 m,
//   h = 150 - 500^2 / 12,750,000 - 102 = 47.98039, tangent 0.0959608, angle 5.48139 degrees.
//   Target 2 m: the wall is the horizon point (500 m). Target 60 m: beyond the wall r = 5.5
//   (row 26, (57.97627) / 550 = 0.10541) and r = 6 (row 26, 57.97176 / 600 = 0.09662) rise above
//   the wall's tangent, r = 6.5 (row 26, 650 m) no longer: the horizon point lies 600 m away.
//   azimuth 180 over flat ground: the tangent grows up to the last sample, row 0 at r = 20.5
//   (2050 m): (100 - 0.329608 - 102) / 2050.
TEST(Horizon, WallAndFlatGroundWorkedByHand) {
    FlatMap map;
    ElevGrid.At(20, 25) = 150;
    HorizonArrays h;
    HorizonExtremes ext = ComputeHorizon(20, 20, 102, 2, h);
    const double wall = std::atan((150 - 500.0 * 500 / 12750000 - 102) / 500) / kDeg;
    EXPECT_NEAR(h.HorAngle[0], 5.48139, 1e-4);
    EXPECT_FLOAT_EQ(h.HorAngle[0], static_cast<float>(wall));
    EXPECT_FLOAT_EQ(h.HorAngle[360], h.HorAngle[0]);
    EXPECT_FLOAT_EQ(h.HorDist[0], 500);
    const double south = MapCorners.lat4, span = MapCorners.lat2 - MapCorners.lat4;
    EXPECT_FLOAT_EQ(h.HorLon[0], static_cast<float>(MapCorners.lon1 + 20.0 / 40 * (MapCorners.lon2 - MapCorners.lon1)));
    EXPECT_FLOAT_EQ(h.HorLat[0], static_cast<float>(south + 25.0 / 40 * span));
    const double flat = std::atan((100 - 2050.0 * 2050 / 12750000 - 102) / 2050) / kDeg;
    EXPECT_FLOAT_EQ(h.HorAngle[180], static_cast<float>(flat));
    EXPECT_FLOAT_EQ(h.HorDist[180], 2050);
    EXPECT_FLOAT_EQ(static_cast<float>(ext.highest), h.HorAngle[0]);
    EXPECT_LT(ext.lowest, 0);
    ext = ComputeHorizon(20, 20, 102, 60, h);
    EXPECT_FLOAT_EQ(h.HorDist[0], 600);
    EXPECT_FLOAT_EQ(h.HorLat[0], static_cast<float>(south + 26.0 / 40 * span));
}

TEST(Horizon, ObserverInACornerAndAMapTooSmall) {
    FlatMap map;
    HorizonArrays h;
    h.HorDist.fill(-1);
    ComputeHorizon(0, 0, 102, 2, h);
    // Toward the south-west the first sample (r = 0.5 rounds to the corner cell) is the only one.
    EXPECT_FLOAT_EQ(h.HorDist[225], 50);
    EXPECT_GT(h.HorDist[45], 2000);
    ElevGrid.Resize(1, 1);
    const HorizonExtremes none = ComputeHorizon(0, 0, 102, 2, h);
    EXPECT_EQ(none.lowest, 1e29);
    EXPECT_EQ(none.highest, -1e29);
}

TEST(Horizon, TheoreticalHorizon) {
    double angle = 7;
    TheoreticalHorizon(0, angle);
    EXPECT_EQ(angle, 0);
    TheoreticalHorizon(102, angle);
    const double q = 1 + 102 / 6367000.0;
    EXPECT_DOUBLE_EQ(angle, -std::atan(std::sqrt(q * q - 1)) / kDeg);
    EXPECT_NEAR(angle, -0.32432, 1e-5);
    TheoreticalHorizon(-5, angle);  // no real value: the previous one stays
    EXPECT_NEAR(angle, -0.32432, 1e-5);
}

TEST(Horizon, AngleScales) {
    struct Case {
        const char* what;
        AngleScale scale;
        double min, max, range;
    };
    const Case cases[] = {
        {"automatic, -1.2 .. 3.4 with the theoretical -0.05", AutomaticAngleScale(-1.2, 3.4, -0.05), -4, 6, 10},
        {"automatic, the theoretical above the highest", AutomaticAngleScale(-3, -2, -0.3), -7, 3, 10},
        {"automatic, span 86", AutomaticAngleScale(-40, 45, -0.1), -42, 48, 90},
        {"manual 95 and -100", ManualAngleScale(95.0, -100.0, -1, 3), 89, 89.001, 0.001},
        {"manual -100 and 100", ManualAngleScale(-100.0, 100.0, -1, 3), -90, 90, 180},
        {"manual, neither a number", ManualAngleScale(std::nullopt, std::nullopt, -1.5, 3.5), -1.5, 3.5, 5},
        {"manual, maximum no number", ManualAngleScale(5.0, std::nullopt, -1.5, 3.5), 5, 3.5, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.scale.min, c.min, 1e-9);
        EXPECT_NEAR(c.scale.max, c.max, 1e-9);
        EXPECT_NEAR(c.scale.range, c.range, 1e-9);
    }
}

TEST(Horizon, PlotShowsGridHorizonAndPointsBelowTheTheoretical) {
    PictureBox box;
    box.SetPictureSize(536, 267);
    box.SetAutoRedraw(true);
    box.SetBackColor(192 + 255 * 256 + 192 * 65536);
    HorizonArrays h;
    for (int a = 0; a <= 360; ++a) h.HorAngle[static_cast<size_t>(a)] = static_cast<float>(1.1 + 1.0 * std::sin(a * kDeg));
    for (int a = 100; a <= 102; ++a) h.HorAngle[static_cast<size_t>(a)] = -1.2f;  // below the theoretical horizon
    h.HorAngle[103] = -0.054f;  // less than 0.005 below it: no point
    const AngleScale scale = AutomaticAngleScale(-1.2, 3.4, -0.05);
    DrawHorizonPlot(box, h, -0.05, scale);
    const QImage shot = box.image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_horizon_plot.png"));
    auto at = [&](int x, int y) { return shot.pixel(x, y) & 0xFFFFFF; };
    // Eleven grey lines, one a degree from -4 (row 220) to 6 (row 20).
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(at(84 + 10, 220 - 20 * k), 0xA0A0A0u) << k;
    EXPECT_EQ(at(84 + 30, 120 + 10), 0xC0FFC0u);  // between grid lines: the background
    // The horizon at azimuth 0 (1.1 degrees: row 20 + (1 - 5.1 / 10) * 200 = 118) is blue.
    EXPECT_EQ(at(84, 118), 0x0000FFu);
    // Red points at azimuths 100 to 102 on the theoretical horizon (row 20 + (1 - 3.95 / 10) * 200 = 141).
    EXPECT_EQ(at(185, 141), 0xFF0000u);
    int red = 0, dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (at(x, y) == 0xFF0000u && y > 100 && y < 200) ++red;
            if (qGray(shot.pixel(x, y)) < 60) ++dark;
        }
    EXPECT_GE(red, 2);  // the blue line crosses some of them
    EXPECT_LE(red, 16);  // three points of width 2 (the note at the top is black text)
    EXPECT_GT(dark, 500);  // labels and titles
    // Labels left of the frame and right of it on the row of -4.00.
    int left = 0, right = 0;
    for (int y = 212; y <= 228; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) >= 60) continue;
            if (x < 84) ++left;
            else if (x > 444) ++right;
        }
    EXPECT_GT(left, 10);
    EXPECT_GT(right, 10);
}

TEST(Horizon, ExportHas363LinesInTheirLayout) {
    FlatMap map;
    HorizonArrays h;
    for (int a = 0; a <= 360; ++a) {
        h.HorAngle[static_cast<size_t>(a)] = -0.5f;
        h.HorLon[static_cast<size_t>(a)] = -43.0f;
        h.HorLat[static_cast<size_t>(a)] = -22.0f;
        h.HorDist[static_cast<size_t>(a)] = 1500;
    }
    h.HorAngle[7] = 1.25f;
    h.HorDist[7] = 12345;
    HorizonObserver obs;
    obs.name = "Alto";
    obs.lon = -43;
    obs.lat = -22;
    obs.altM = 100;
    obs.sensorM = 2;
    obs.targetM = 2.5f;
    const std::string text = HorizonExportText(obs, h, 0);  // an eye at sea level
    ASSERT_TRUE(text.ends_with("\r\n"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 363u);
    EXPECT_EQ(LangToUtf8(lines[0]),
              "Observar de\tLatitude (°)\tLongitude (°)\tAltitude (m)\tAltura do sensor (m)\tAltura do objetivo (m)");
    EXPECT_EQ(lines[1], "Alto\t" + LatToDms(-22) + "\t" + LonToDms(-43) + "\t0100.0\t0002.0\t0002.5");
    EXPECT_EQ(LangToUtf8(lines[2]),
              "Azimute  (°)\tÂngulo de elevação  (°)\tDistância (km)\tLatitude\tLongitude\tAltitude (m)");
    const std::string place = "\t" + LatToDms(-22) + "\t" + LonToDms(-43) + "\t0100.0";
    EXPECT_EQ(lines[3], "000\t-00.000\t001.500" + place);  // a negative angle over TheoAngle 0
    EXPECT_EQ(lines[10], "007\t+01.250\t012.345" + place);
    EXPECT_EQ(lines[362].substr(0, 4), "359\t");
}

}  // namespace
}  // namespace vantrel
