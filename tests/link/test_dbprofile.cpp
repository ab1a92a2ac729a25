#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <filesystem>
#include <memory>
#include <sstream>

#include "../terrain/dbfixtures.h"
#include "core/startsettings.h"
#include "core/tileresolver.h"
#include "geo/grids.h"
#include "link/dbprofile.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "testsupport.h"

using namespace vantrel;
namespace fs = std::filesystem;

namespace {

constexpr double kR = 6371000.0;               // sphere used by most cases, m
constexpr double kDeg = 0.017453292519943278;  // radians per degree

class DbProfile : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = {EllipsoidA, EllipsoidB};
        savedMode_ = ElevDataMode;
        savedMax_ = MaxProfilePoints;
        savedLand_ = LandcoverOn;
        savedNet_ = LinkNet;
        savedPath_ = LandCoverPath;
        EllipsoidA = EllipsoidB = kR;
        ElevDataMode = 0;
        MaxProfilePoints = 2000;
        LandcoverOn = false;
        LinkNet = 0;
        LandCoverPath = test::TempDir() + "/nolandcover/none.lcv";
        MapNoData = 0;
        MapHeader = MapHeaderRecord{};  // no map
        ElevGrid.Resize(1, 1);
        MapCorners = MapCornersRecord{};
        SourceTypes.fill(0);
        SourceFolders.fill("");
        ResetDatabaseReaders();
        root_ = test::TempDir() + "/dbprofile/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        fs::remove_all(root_);
    }
    void TearDown() override {
        EllipsoidA = saved_[0];
        EllipsoidB = saved_[1];
        ElevDataMode = savedMode_;
        MaxProfilePoints = savedMax_;
        LandcoverOn = savedLand_;
        LinkNet = savedNet_;
        LandCoverPath = savedPath_;
        ResetDatabaseReaders();
    }
    // Latitude reached due north of latA after distM on the test sphere.
    static double North(double latA, double distM) { return latA + distM / kR / kDeg; }

    std::array<double, 2> saved_{};
    int16_t savedMode_ = 0;
    int32_t savedMax_ = 0;
    bool savedLand_ = false;
    int16_t savedNet_ = 0;
    std::string savedPath_, root_;
};

}  // namespace

TEST_F(DbProfile, IntervalTable) {
    const struct {
        double distM;
        int32_t maxPts;
        int n;
    } cases[] = {
        {100, 2000, 5},       {6014, 2000, 200},    {6020, 2000, 201},  {6046, 2000, 202},
        {100000, 2000, 2000}, {100000, 3, 5},       {100000, 5000, 2002}, {1.5, 2000, 5},
    };
    for (const auto& c : cases) {
        MaxProfilePoints = c.maxPts;
        ASSERT_TRUE(BuildDatabaseProfile(10, 20, 0, North(10, c.distM), 20, 0, 0, pflmode::Profile)) << c.distM;
        EXPECT_EQ(PathProfile[1], c.n) << c.distM;
        EXPECT_NEAR(PathProfile[2], c.distM / c.n, 1e-6) << c.distM;
        EXPECT_NEAR(PathDistanceKm, c.distM / 1000, 1e-9) << c.distM;
    }
}

TEST_F(DbProfile, DueNorthAndAcrossTheAntimeridian) {
    ASSERT_TRUE(BuildDatabaseProfile(-10, 30, 0, North(-10, 50000), 30, 0, 0, pflmode::Profile));
    EXPECT_NEAR(AzimuthAB, 0, 1e-9);
    EXPECT_NEAR(AzimuthBA, 180, 1e-9);
    ASSERT_TRUE(BuildDatabaseProfile(North(-10, 50000), 30, 0, -10, 30, 0, 100, pflmode::List));
    ASSERT_EQ(ProfilePoints.size(), 101u);
    for (const auto& p : ProfilePoints) EXPECT_NEAR(p.Lon, 30, 1e-9);
    EXPECT_NEAR(ProfilePoints[0].Lat, North(-10, 50000), 1e-9);
    EXPECT_NEAR(ProfilePoints[100].Lat, -10, 1e-9);

    // 179.5E to 179.5W goes the short way, every longitude in [-180, 180).
    ASSERT_TRUE(BuildDatabaseProfile(10, 179.5, 0, 10, -179.5, 0, 200, pflmode::List));
    for (const auto& p : ProfilePoints) {
        EXPECT_GE(p.Lon, -180);
        EXPECT_LT(p.Lon, 180);
        EXPECT_GE(std::fabs(p.Lon), 179.49);
    }
    EXPECT_NEAR(ProfilePoints[0].Lon, 179.5, 1e-9);
    EXPECT_NEAR(ProfilePoints[200].Lon, -179.5, 1e-9);
    ASSERT_TRUE(BuildDatabaseProfile(10, 179.5, 0, 10, -179.5, 0, 0, pflmode::Profile));
    EXPECT_NEAR(PathDistanceKm, kR * 2 * std::asin(std::cos(10 * kDeg) * std::sin(0.5 * kDeg)) / 1000, 1e-6);
    EXPECT_NEAR(AzimuthAB, 90, 0.1);
    EXPECT_NEAR(AzimuthBA, 270, 0.1);
}

// Every sample of a profile lies on the great circle from A to B within a centimetre (1e-7
// degree, here 2e-7 with the reference's own rounding), whatever the stretch: 30 m samples at
// mid and high latitudes (east-west ones, where the circle bends most in latitude), 250 m samples
// of a long path, a path that passes near the pole (its longitude turns fast) and one across the
// antimeridian, then 300 random paths away from the equator. The reference places each sample on
// the sphere by its own slerp, at the fraction the profile reaches by adding 1 / n.
TEST_F(DbProfile, EverySampleOnTheGreatCircle) {
    struct Case {
        double latA, lonA, latB, lonB;
        int n;
    };
    std::vector<Case> cases = {
        {-22.5, -43.7, -22.1, -43.2, 2000}, {10, 20, 13, 23.5, 2000},   {80, 10, 80.2, 12.5, 1500},
        {89.5, 0, 89.5, 179, 1200},         {10, 179.9, 10.1, -179.9, 800}, {-60, -70, -59.8, -69.9, 777},
        {0.0001, 0.0001, 0.0002, 0.0003, 5},       {10, 20, 10.000000001, 20.000000001, 3000},
        {45.5, 10.2, 45.5, 10.7, 1302},     {60.2, 10.2, 60.2, 10.7, 916}, {-45, -70, -45.02, -69.4, 1570},
        {70, 100, 70.01, 101.5, 1900},
    };
    std::mt19937_64 rng(45119);
    for (int k = 0; k < 300; ++k) {
        std::uniform_real_distribution<double> lat(25, 87), lon(-180, 180), dir(0, 2 * 3.14159265358979), km(1, 120);
        const double a = lat(rng) * (k % 2 ? -1 : 1), o = lon(rng), d = km(rng) / 111.0, az = dir(rng);
        const double b = std::clamp(a + d * std::cos(az), -89.5, 89.5);
        double ob = o + d * std::sin(az) / std::cos(a * kDeg);
        if (ob >= 180) ob -= 360;
        if (ob < -180) ob += 360;
        cases.push_back({a, o, b, ob, std::max(5, static_cast<int>(km(rng) * 30))});
    }
    auto unit = [](double lat, double lon, double v[3]) {
        v[0] = std::cos(lat * kDeg) * std::cos(lon * kDeg);
        v[1] = std::cos(lat * kDeg) * std::sin(lon * kDeg);
        v[2] = std::sin(lat * kDeg);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latA << " " << c.lonA << " -> " << c.latB << " " << c.lonB);
        ASSERT_TRUE(BuildDatabaseProfile(c.latA, c.lonA, 0, c.latB, c.lonB, 0, c.n, pflmode::List));
        ASSERT_EQ(ProfilePoints.size(), static_cast<size_t>(c.n) + 1);
        double a[3], b[3];
        unit(c.latA, c.lonA, a);
        unit(c.latB, c.lonB, b);
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double delta = std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]), dot);
        double f = 0, worst = 0;
        for (int i = 0; i <= c.n; ++i) {
            const double wa = std::sin((1 - f) * delta) / std::sin(delta), wb = std::sin(f * delta) / std::sin(delta);
            const double x = wa * a[0] + wb * b[0], y = wa * a[1] + wb * b[1], z = wa * a[2] + wb * b[2];
            const double lat = std::atan2(z, std::hypot(x, y)) / kDeg, lon = std::atan2(y, x) / kDeg;
            const auto& p = ProfilePoints[static_cast<size_t>(i)];
            double dLon = std::fabs(p.Lon - lon);
            if (dLon > 180) dLon = 360 - dLon;
            worst = std::max({worst, std::fabs(p.Lat - lat), dLon});
            ASSERT_GE(p.Lon, -180) << i;
            ASSERT_LT(p.Lon, 180) << i;
            f += 1.0 / c.n;
        }
        EXPECT_LT(worst, 2e-7);
    }
}

// The fractions of a profile's samples are the sums of the step added one at a time, bit for
// bit: every profile length of 1 .. 4000 intervals and 300 random ones up to 32766, then steps
// that are not 1 / n (a step that lies half-way between two multiples of a binade's grid, so
// rounds by turns up and down; one under half the grid, so adds nothing; one that starts a
// binade exactly; random ones from 1e-9 to 3).
TEST(ProfileFractions, TheSumsOfOneStepAfterAnother) {
    std::vector<double> got, want;
    auto check = [&](double step, int n) {
        got.assign(static_cast<size_t>(n) + 2, -1.0);
        want.assign(static_cast<size_t>(n) + 2, -1.0);
        StepFractions(step, n, got.data());
        want[0] = 0;
        for (int i = 1; i <= n; ++i) want[i] = want[i - 1] + step;
        for (int i = 0; i <= n + 1; ++i)
            if (std::memcmp(&got[i], &want[i], sizeof(double)) != 0) {
                ADD_FAILURE() << "step " << std::hexfloat << step << std::defaultfloat << " n " << n << ": f[" << i
                              << "] " << std::hexfloat << got[i] << " against " << want[i];
                return false;
            }
        return true;
    };
    for (int n = 1; n <= 4000; ++n)
        if (!check(1.0 / n, n)) return;
    std::mt19937_64 rng(126119);
    for (int k = 0; k < 300; ++k) {
        const int n = std::uniform_int_distribution<int>(4001, 32766)(rng);
        if (!check(1.0 / n, n)) return;
    }
    for (const double step : {0.5 + 0x1p-53, 0x1p-54, 0x1.8p-54, 0x1p-60, 0.25, 1.0 / 3, 0.1, 3.0})
        if (!check(step, 3000)) return;
    for (int k = 0; k < 300; ++k) {
        const double step = std::exp(std::uniform_real_distribution<double>(std::log(1e-9), std::log(3.0))(rng));
        if (!check(step, std::uniform_int_distribution<int>(1, 5000)(rng))) return;
    }
}

TEST_F(DbProfile, IdenticalEndsAndTheOrigin) {
    PathProfile[1] = 17;
    PathProfile[40] = 1234;
    PathLandCover[5] = 3;
    PathLoss[5] = 99;
    EXPECT_FALSE(BuildDatabaseProfile(45, -74, 0, 45, -74, 0, 0, pflmode::Profile));
    EXPECT_EQ(PathProfile[1], 17);
    EXPECT_EQ(PathProfile[40], 1234);
    EXPECT_EQ(PathLandCover[5], 0);
    EXPECT_EQ(PathLoss[5], 0);
    // Less than 1 m apart in profile mode: no intervals, false.
    EXPECT_FALSE(BuildDatabaseProfile(45, -74, 0, North(45, 0.5), -74, 0, 0, pflmode::Profile));
    EXPECT_EQ(PathProfile[1], 17);
    // An end at 0, 0: no profile; true unless links without data are skipped.
    for (int16_t mode : {0, 1, 2}) {
        ElevDataMode = mode;
        PathProfile[1] = 17;
        EXPECT_EQ(BuildDatabaseProfile(0, 0, 0, 1, 1, 0, 0, pflmode::Profile), mode != 2) << mode;
        EXPECT_EQ(PathProfile[1], 0);
    }
    // Antipodal ends.
    ElevDataMode = 0;
    PathProfile[1] = 17;
    EXPECT_TRUE(BuildDatabaseProfile(10, 20, 0, -10, -160, 0, 0, pflmode::Profile));
    EXPECT_EQ(PathProfile[1], 0);
    // Unusable n in list mode and bad numbers never write past the arrays.
    EXPECT_FALSE(BuildDatabaseProfile(10, 20, 0, 11, 20, 0, 0, pflmode::List));
    EXPECT_FALSE(BuildDatabaseProfile(10, 20, 0, 11, 20, 0, -4, pflmode::List));
    EXPECT_FALSE(BuildDatabaseProfile(std::nan(""), 20, 0, 11, 20, 0, 0, pflmode::Profile));
}

TEST_F(DbProfile, DatabaseAltitudesAndNoData) {
    ElevDataMode = 2;
    MapNoData = -3;
    // No tile under the path: every altitude is MapNoData and the result is false.
    SourceTypes[0] = 1;
    SourceFolders[0] = root_;
    EXPECT_FALSE(BuildDatabaseProfile(45.2, -73.8, 0, 45.3, -73.7, 0, 0, pflmode::Profile));
    const int n = static_cast<int>(PathProfile[1]);
    ASSERT_GT(n, 5);
    for (int i = 0; i <= n; ++i) ASSERT_EQ(PathProfile[3 + i], -3);
    // A tile of constant altitude under the path.
    std::string tile;
    tile.reserve(1201 * 1201 * 2);
    const std::string sample = dbfix::BE16(123);
    for (int s = 0; s < 1201 * 1201; ++s) tile.append(sample);
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "N45W074.hgt", tile));
    // The reader remembers the missing tile until the poll timer lets the miss expire.
    CloseIdleTerrainTiles(OldestTileMiss() + 5.5);
    EXPECT_TRUE(BuildDatabaseProfile(45.2, -73.8, 0, 45.3, -73.7, 0, 0, pflmode::Profile));
    for (int i = 0; i <= n; ++i) ASSERT_EQ(PathProfile[3 + i], 123);
    EXPECT_EQ(PathElevMin, 123.f);
    EXPECT_EQ(PathElevMax, 123.f);
}

// A worker's context keeps its arrays zero past the extent of its last profile: after a long
// profile, a short one clears the long one's samples, land-cover classes and model losses past its
// own (and the losses over its own); the extent follows. The program's own arrays are cleared
// whole.
TEST_F(DbProfile, AWorkersArraysAreZeroPastTheLastProfile) {
    ElevDataMode = 1;
    SourceTypes[0] = 1;
    SourceFolders[0] = root_;
    std::string tile;
    for (int s = 0; s < 1201 * 1201; ++s) tile.append(dbfix::BE16(200 + s % 97));
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "N45W074.hgt", tile));
    auto buf = std::make_unique<PropagationBuffers>();
    PropagationContext ctx = buf->Context();
    ASSERT_TRUE(BuildDatabaseProfile(ctx, 45.1, -73.9, 45.1, -73.3));  // about 47 km
    const int longN = static_cast<int>(ctx.PathProfile[1]);
    ASSERT_GT(longN, 1000);
    EXPECT_EQ(buf->profileExtent, 4u + static_cast<size_t>(longN));
    for (int i = 0; i <= longN; ++i) {  // what the model and the land cover would leave
        buf->PathLoss[3 + i] = 100 + i;
        buf->PathLandCover[3 + i] = 3;
    }
    ASSERT_TRUE(BuildDatabaseProfile(ctx, 45.1, -73.9, 45.1, -73.8));  // about 8 km
    const int n = static_cast<int>(ctx.PathProfile[1]);
    ASSERT_LT(n, longN / 2);
    EXPECT_EQ(buf->profileExtent, 4u + static_cast<size_t>(n));
    for (int i = 0; i <= n; ++i) ASSERT_GE(buf->PathProfile[3 + i], 200) << i;
    for (size_t i = 0; i < kPathArraySize; ++i) {
        ASSERT_EQ(buf->PathLoss[i], 0) << i;
        ASSERT_EQ(buf->PathLandCover[i], 0) << i;
        if (i >= 4 + static_cast<size_t>(n)) {
            ASSERT_EQ(buf->PathProfile[i], 0) << i;
        }
    }
    // The program's own arrays.
    PathLoss.fill(7);
    PathLandCover.fill(2);
    ASSERT_TRUE(BuildDatabaseProfile(45.1, -73.9, 0, 45.1, -73.8, 0, 0, pflmode::Profile));
    for (size_t i = 0; i < kPathArraySize; ++i) {
        ASSERT_EQ(PathLoss[i], 0) << i;
        ASSERT_EQ(PathLandCover[i], 0) << i;
    }
}

TEST_F(DbProfile, MapAltitudesWithLandCover) {
    // Elevation map in memory (mode 0): 201 x 201 cells of 80 m around 45.5N 73.5W.
    ElevGrid.Resize(201, 201);
    ElevGrid.Fill(80);
    MapHeader.MapCenterLat = 45.5;
    MapHeader.MapCenterLon = -73.5;
    MapHeader.MapSizeKm = 20;
    ComputeMapCorners(MapHeader);
    LandcoverOn = true;
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "lc/N45W074.lcv", std::string(121 * 121, '\x07')));
    LandCoverPath = root_ + "lc/N45W074.lcv";
    ASSERT_TRUE(BuildDatabaseProfile(45.48, -73.51, 0, 45.52, -73.49, 0, 0, pflmode::Profile));
    const int n = static_cast<int>(PathProfile[1]);
    for (int i = 0; i <= n; ++i) {
        ASSERT_FLOAT_EQ(PathProfile[3 + i], 80) << i;
        ASSERT_EQ(PathLandCover[3 + i], 7) << i;
    }
    EXPECT_EQ(PathLandCover[3 + n + 1], 0);
    // Land cover off: classes stay 0.
    LandcoverOn = false;
    ASSERT_TRUE(BuildDatabaseProfile(45.48, -73.51, 0, 45.52, -73.49, 0, 0, pflmode::Profile));
    EXPECT_EQ(PathLandCover[3 + n / 2], 0);
}

TEST_F(DbProfile, ListModeRayFresnelAndEnds) {
    const double dist = 30000;
    ASSERT_TRUE(BuildDatabaseProfile(10, 20, 0, North(10, dist), 20, 0, 0, pflmode::Profile));
    const int m = static_cast<int>(PathProfile[1]);
    PathProfile[3] = 111;
    PathProfile[3 + m] = 222;
    // Without a network: bulge with k = 1, no Fresnel zone; classes read even with land cover off.
    ASSERT_TRUE(BuildDatabaseProfile(10, 20, 150, North(10, dist), 20, 250, 10, pflmode::List));
    ASSERT_EQ(ProfilePoints.size(), 11u);
    EXPECT_EQ(ProfilePoints[0].TerrainAltitude, 111);
    EXPECT_EQ(ProfilePoints[10].TerrainAltitude, 222);
    EXPECT_EQ(ProfilePoints[5].TerrainAltitude, 0);  // MapNoData: no map
    EXPECT_NEAR(ProfilePoints[0].RayAltitude, 150, 1e-9);
    EXPECT_NEAR(ProfilePoints[10].RayAltitude, 250, 1e-6);
    EXPECT_NEAR(ProfilePoints[5].RayAltitude, 200 - 0.25 * 30 * 30 / 12.75, 1e-6);
    for (const auto& p : ProfilePoints) {
        EXPECT_EQ(p.FresnelRadius, 0);
        EXPECT_EQ(p.LandCoverClass, 15);
    }
    // With a network: k from the refractivity, Fresnel radius inside the path.
    LinkNet = 1;
    Propagation.Frequency = 1000;
    Propagation.Refractivity = 301;
    ASSERT_TRUE(BuildDatabaseProfile(10, 20, 150, North(10, dist), 20, 250, 10, pflmode::List));
    const double c = (1 - 0.04665 * std::exp(301 / 179.3)) / 12.75;
    EXPECT_NEAR(ProfilePoints[5].RayAltitude, 200 - 0.25 * 900 * c, 1e-6);
    EXPECT_NEAR(ProfilePoints[5].FresnelRadius, std::sqrt(0.25 * 30 / 1000.0) / 0.001827906, 1e-6);
    EXPECT_EQ(ProfilePoints[0].FresnelRadius, 0);
    EXPECT_EQ(ProfilePoints[10].FresnelRadius, 0);
    // Other modes leave one zeroed point.
    ASSERT_TRUE(BuildDatabaseProfile(10, 20, 0, North(10, dist), 20, 0, 0, pflmode::Profile));
    ASSERT_EQ(ProfilePoints.size(), 1u);
    EXPECT_EQ(ProfilePoints[0].Lat, 0);
}

TEST_F(DbProfile, FileModeRecords) {
    ElevDataMode = 1;
    MapNoData = 0;
    std::string tile;
    tile.reserve(1201 * 1201 * 2);
    const std::string sample = dbfix::BE16(-12);
    for (int s = 0; s < 1201 * 1201; ++s) tile.append(sample);
    ASSERT_TRUE(dbfix::WriteBytes(root_ + "N45W074.hgt", tile));
    SourceTypes[0] = 1;
    SourceFolders[0] = root_;
    // B lies in a degree without a tile: its records carry the no-data mark.
    PathProfile[1] = 4;
    PathProfile[3] = -12;
    PathProfile[7] = 5;
    std::ostringstream out;
    ASSERT_TRUE(BuildDatabaseProfile(45.5, -73.5, 10, 46.5, -73.5, 20, 4, 9, &out));
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) {
        ASSERT_FALSE(l.empty());
        ASSERT_EQ(l.back(), '\r');
        l.pop_back();
        lines.push_back(l);
    }
    ASSERT_EQ(lines.size(), 5u);
    auto fields = [](const std::string& l) {
        std::vector<std::string> f;
        size_t p = 0;
        for (size_t t; (t = l.find('\t', p)) != std::string::npos; p = t + 1) f.push_back(l.substr(p, t - p));
        f.push_back(l.substr(p));
        return f;
    };
    const auto first = fields(lines[0]);
    ASSERT_EQ(first.size(), 11u) << lines[0];
    EXPECT_EQ(first[0], "0000.0000");
    EXPECT_EQ(first[1], "-0012.0");
    EXPECT_EQ(first[2], "0");  // land cover off
    EXPECT_EQ(first[3], "0");
    EXPECT_EQ(first[4], "000.0");
    EXPECT_EQ(first[5], "45.500000");
    EXPECT_EQ(first[6], "-073.500000");
    EXPECT_EQ(first[7], "0000.0");  // from the database: no grid position
    EXPECT_EQ(first[8], "0000.0");
    EXPECT_EQ(first[9], "0010.0");
    EXPECT_EQ(first[10], "0022.0");
    // The last point lies beyond the tile: distance, mark, and the line ends after field 7's TAB.
    const auto last = fields(lines[4]);
    ASSERT_EQ(last.size(), 8u) << lines[4];
    EXPECT_EQ(last[1], "NODATA");
    EXPECT_EQ(last[6], "-073.500000");
    EXPECT_EQ(last[7], "");
    EXPECT_NEAR(std::stod(last[0]), 111.195, 0.001);
    // With a network, inner points with data carry the Fresnel radius and the clearance ratio.
    LinkNet = 1;
    Propagation.Frequency = 1000;
    Propagation.Refractivity = 301;
    std::ostringstream out2;
    ASSERT_TRUE(BuildDatabaseProfile(45.5, -73.5, 10, 46.5, -73.5, 20, 4, 9, &out2));
    std::istringstream in2(out2.str());
    std::string l0, l1;
    std::getline(in2, l0);
    std::getline(in2, l1);
    l1.pop_back();
    EXPECT_EQ(fields(l0.substr(0, l0.size() - 1)).size(), 11u);
    EXPECT_EQ(fields(l1).size(), 13u) << l1;
    // Null file: nothing to write, the computation still answers.
    EXPECT_TRUE(BuildDatabaseProfile(45.5, -73.5, 10, 46.5, -73.5, 20, 4, 9, nullptr));
    // Mode 2 with no data on the whole path: false.
    ElevDataMode = 2;
    EXPECT_FALSE(BuildDatabaseProfile(30.5, 10.5, 10, 30.6, 10.5, 20, 4, 9, &out));
}
