#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/lang.h"
#include "geo/grids.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"

using namespace vantrel;

namespace {

void Place(int16_t unit, float lat, float lon, float elev = 0) {
    Units[unit].Lat = lat;
    Units[unit].Lon = lon;
    Units[unit].Elev = elev;
}

// Azimuth difference folded into -180..180.
double AzimuthDiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

struct Geodesic {
    double lat1, lon1, lat2, lon2, azi1, azi2, s12;
};

std::vector<Geodesic> ReadGeodesics() {
    std::ifstream f(std::string(VANTREL_TEST_DATA) + "/geodesic_inverse.txt");
    std::vector<Geodesic> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char& c : line)
            if (c == '|') c = ' ';
        std::istringstream s(line);
        Geodesic g{};
        s >> g.lat1 >> g.lon1 >> g.lat2 >> g.lon2 >> g.azi1 >> g.azi2 >> g.s12;
        out.push_back(g);
    }
    return out;
}

struct UnitGeometry : ::testing::Test {
    void SetUp() override {
        EllipsoidA = kWgs84A;
        EllipsoidB = kWgs84B;
        InitNetTables(1, 4, 1);
        Systems[1].AntHeightM = 0;
    }
};

}  // namespace

// The azimuths are spherical formulas applied to geodetic latitudes. Against the WGS84 geodesic
// the flattening alone turns an azimuth by up to (e'^2 / 2) cos^2(lat) |sin 2az| radians, about
// 0.19 degrees, whatever the distance: 0.2 degrees is the precision this sphere allows.
TEST_F(UnitGeometry, AzimuthsAgreeWithTheGeodesicWithinTheSphereTolerance) {
    const auto cases = ReadGeodesics();
    ASSERT_EQ(cases.size(), 10u);
    for (const Geodesic& g : cases) {
        Place(1, static_cast<float>(g.lat1), static_cast<float>(g.lon1));
        Place(2, static_cast<float>(g.lat2), static_cast<float>(g.lon2));
        double ab = 0, ba = 0;
        UnitAzimuths(1, 2, ab, ba);
        EXPECT_GE(ab, 0);
        EXPECT_LT(ab, 360);
        EXPECT_NEAR(AzimuthDiff(ab, g.azi1), 0, 0.2) << g.lat1 << " " << g.lon1 << " -> " << g.lat2 << " " << g.lon2;
        EXPECT_NEAR(AzimuthDiff(ba, g.azi2 + 180), 0, 0.2) << g.lat1 << " " << g.lon1;
    }
}

TEST_F(UnitGeometry, CardinalDirectionsAndFailures) {
    struct Case {
        float latA, lonA, latB, lonB;
        double ab, ba;
    };
    for (const Case& c : {Case{0, 10, 0, 11, 90, 270}, Case{-20, 30, -19, 30, 0, 180}, Case{5, -50, 5, -50, -1, -1},
                          Case{90, 0, 10, 10, -1, -1}}) {
        Place(1, c.latA, c.lonA);
        Place(2, c.latB, c.lonB);
        double ab = 0, ba = 0;
        UnitAzimuths(1, 2, ab, ba);
        EXPECT_NEAR(ab, c.ab, 1e-9) << c.latA << " " << c.lonA << " " << c.latB << " " << c.lonB;
        EXPECT_NEAR(ba, c.ba, 1e-9);
    }
    // Toward a pole the forward azimuth exists, the way back does not.
    Place(1, 10, 10);
    Place(2, 90, 0);
    double ab = 0, ba = 0;
    UnitAzimuths(1, 2, ab, ba);
    EXPECT_NEAR(ab, 0, 1e-6);
    EXPECT_EQ(ba, -1);
    UnitAzimuths(1, 5, ab, ba);
    EXPECT_EQ(ab, -1);
    EXPECT_EQ(ba, -1);
}

// Asking for one azimuth (or none) gives that one with the same bits as asking for both, and -1
// for the other, at the poles and for the same position as well.
TEST_F(UnitGeometry, OneAzimuthAloneIsTheOneOfBoth) {
    struct Case {
        float lonA, latA, lonB, latB;
    };
    for (const Case& c : {Case{10, 45, 10.1f, 45.02f}, Case{-47.9f, -15.8f, -43.2f, -22.9f}, Case{179.9f, 0, -179.9f, 0.1f},
                          Case{5, 5, 5, 5}, Case{0, 90, 10, 10}, Case{10, 10, 0, 90}}) {
        double ab = 0, ba = 0;
        PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, ab, ba);
        const std::string where = std::to_string(c.latA) + " " + std::to_string(c.lonA) + " to " +
                                  std::to_string(c.latB) + " " + std::to_string(c.lonB);
        double x = 0, y = 0;
        PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, x, y, AzimuthFrom::A);
        EXPECT_EQ(x, ab) << where;
        EXPECT_EQ(y, -1) << where;
        PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, x, y, AzimuthFrom::B);
        EXPECT_EQ(x, -1) << where;
        EXPECT_EQ(y, ba) << where;
        PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, x, y, AzimuthFrom::None);
        EXPECT_EQ(x, -1) << where;
        EXPECT_EQ(y, -1) << where;
    }
}

// Each end's latitude sine and cosine are kept from the call before on the same thread: a call
// gives the same bits whatever came before it (here against each call alone on a new thread),
// with an end kept, moved, put on -0 after +0 and on a pole.
TEST_F(UnitGeometry, AzimuthsDoNotDependOnTheCallBefore) {
    struct Case {
        float lonA, latA, lonB, latB;
    };
    const std::vector<Case> calls = {{10, 45, 10.1f, 45.02f}, {10, 45, 10.2f, 44.9f},  {10, 45, 10.2f, 44.9f},
                                     {10, 0.0f, 11, -0.0f},   {10, -0.0f, 11, 0.0f},    {10, -0.0f, 11, -0.0f},
                                     {-43, -22, -43, 90},     {-43, -22.5f, -43.1f, 90}, {10, 45, 10.1f, 45.02f}};
    for (const Case& c : calls) {
        double ab = 0, ba = 0;
        PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, ab, ba);
        double freshAb = 0, freshBa = 0;
        std::thread([&] { PositionAzimuths(c.lonA, c.latA, c.lonB, c.latB, freshAb, freshBa); }).join();
        EXPECT_EQ(std::bit_cast<uint64_t>(ab), std::bit_cast<uint64_t>(freshAb))
            << c.latA << " " << c.lonA << " to " << c.latB << " " << c.lonB;
        EXPECT_EQ(std::bit_cast<uint64_t>(ba), std::bit_cast<uint64_t>(freshBa))
            << c.latA << " " << c.lonA << " to " << c.latB << " " << c.lonB;
    }
}

TEST_F(UnitGeometry, ElevationAngleOfTheChordBetweenAntennas) {
    // On the equator 0.09 degrees apart, heights 0: the chord dips by half the central angle.
    Place(1, 0, 0);
    Place(2, 0, 0.09f);
    EXPECT_NEAR(UnitElevationAngle(1, 1, 2), -0.045, 1e-6);
    EXPECT_NEAR(UnitElevationAngle(1, 2, 1), -0.045, 1e-6);

    // The same place: level antennas give 0, a higher antenna at B looks straight up.
    Place(2, 0, 0);
    EXPECT_EQ(UnitElevationAngle(1, 1, 2), 0);
    NetAntHeight(1, 2) = 30;
    EXPECT_NEAR(UnitElevationAngle(1, 1, 2), 90, 1e-9);
    EXPECT_NEAR(UnitElevationAngle(1, 2, 1), -90, 1e-9);

    // A mast 1000 m high 10 km away: atan(1000 / 10000) less the dip, about 5.66 degrees.
    Place(2, 0, 0.0898315f);  // 10 km of equator
    NetAntHeight(1, 2) = 1000;
    const double e = UnitElevationAngle(1, 1, 2);
    EXPECT_NEAR(e, std::atan(0.1) / 0.017453292519943278 - 0.045 - 0.0045, 0.01);
    EXPECT_EQ(UnitElevationAngle(1, 1, 9), 0);
}

TEST(ProfileRay, AngleOverAFlatProfileIsHalfTheCentralAngleBothWays) {
    std::array<double, 2006> profile{};
    profile[1] = 100;  // intervals
    profile[2] = 90;   // m
    const double h = 15;
    const double c = 100 * 90 / 6367000.0;
    const double fwd = ProfileRayAngle(100, false, profile.data(), profile.size(), h, h);
    const double rev = ProfileRayAngle(100, true, profile.data(), profile.size(), h, h);
    EXPECT_LT(fwd, 0);
    EXPECT_NEAR(fwd, rev, 1e-9);
    EXPECT_NEAR(fwd, -c / 2 / 0.017453292519943278, 1e-7);
    for (int16_t i : {0, -1, 101}) EXPECT_EQ(ProfileRayAngle(i, false, profile.data(), profile.size(), h, h), 0) << i;
    EXPECT_EQ(ProfileRayAngle(5, false, profile.data(), 6, h, h), 0);  // too short for point 5
    EXPECT_EQ(ProfileRayAngle(5, false, nullptr, 0, h, h), 0);
    // A hill under point 50 seen from the start is above the horizontal.
    profile[3 + 50] = 500;
    EXPECT_GT(ProfileRayAngle(50, false, profile.data(), profile.size(), h, h), 5);
    EXPECT_LT(ProfileRayAngle(50, true, profile.data(), profile.size(), h, h), -5);
    // One angle alone is the one of the pair, bit for bit, at every point of a hilly profile.
    for (int k = 0; k <= 100; ++k) profile[3 + static_cast<size_t>(k)] = 200 + 150 * std::sin(k * 0.37) + k;
    for (int16_t i = -1; i <= 101; ++i) {
        double fwdBoth = 0, revBoth = 0;
        ProfileRayAngles(i, profile.data(), profile.size(), h, 40, fwdBoth, revBoth);
        EXPECT_EQ(ProfileRayAngle(i, false, profile.data(), profile.size(), h, 40), fwdBoth) << i;
        EXPECT_EQ(ProfileRayAngle(i, true, profile.data(), profile.size(), h, 40), revBoth) << i;
    }
}

TEST(AzimuthTextCase, BringsIntoRangeWithTwoDecimals) {
    EXPECT_EQ(AzimuthText(-90), "270.00" + DegreeSign);
    EXPECT_EQ(AzimuthText(360), "0.00" + DegreeSign);
    EXPECT_EQ(AzimuthText(725.5), "5.50" + DegreeSign);
    EXPECT_EQ(AzimuthText(12.346), "12.35" + DegreeSign);
}
