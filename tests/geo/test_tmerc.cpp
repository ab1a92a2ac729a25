#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "geo/grids.h"
#include "geo/tmerc.h"

using namespace vantrel;

namespace {

struct RefPoint {
    int zone;
    double lon, lat, easting, northing;
};

// The reference table made with PROJ (see its first line).
std::vector<RefPoint> LoadReference() {
    std::vector<RefPoint> pts;
    std::ifstream f(std::string(VANTREL_TEST_DATA) + "/utm_reference.csv");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        for (char& c : line)
            if (c == ',') c = ' ';
        std::istringstream ss(line);
        RefPoint p{};
        ss >> p.zone >> p.lon >> p.lat >> p.easting >> p.northing;
        if (ss) pts.push_back(p);
    }
    return pts;
}

class TmercTest : public ::testing::Test {
protected:
    void SetUp() override { SelectGridSystem("UTM"); }
};

}  // namespace

// The series as given (five terms, factors with the digits of the UTM tables) reaches 1 mm near the
// central meridian; toward the zone edges the missing p^5 easting term and the 8-digit factor of
// the easting term grow to about 0.1 m at 3 degrees and 1.1 m at 5 degrees (a forced zone).
TEST_F(TmercTest, SeriesAgainstProjTable) {
    const auto pts = LoadReference();
    ASSERT_GE(pts.size(), 8u);
    int millimetreRows = 0;
    for (const RefPoint& p : pts) {
        SCOPED_TRACE("zone " + std::to_string(p.zone) + " lon " + std::to_string(p.lon) + " lat " +
                     std::to_string(p.lat));
        double e = 0, n = 0;
        TmSeriesForward(p.lon, p.lat, p.zone, e, n);
        const double dLon = std::fabs(p.lon - (6.0 * p.zone - 183.0));
        const double absLat = std::fabs(p.lat);
        double tolE, tolN;
        if (dLon <= 0.6 || (absLat >= 30 && dLon <= 1.5) || (absLat >= 60 && dLon <= 2.0)) {
            tolE = tolN = 0.001;
            ++millimetreRows;
        } else if (dLon <= 3.0) {
            tolE = 0.12;
            tolN = 0.003;
        } else {
            tolE = 1.2;
            tolN = 0.04;
        }
        EXPECT_NEAR(e, p.easting, tolE);
        EXPECT_NEAR(n, p.northing, tolN);
        // The published results are whole metres.
        LatLonToUtm(p.lon, p.lat, p.zone);
        EXPECT_EQ(UtmZone, p.zone);
        EXPECT_NEAR(UtmEasting, p.easting, 0.5 + tolE);
        EXPECT_NEAR(UtmNorthing, p.northing, 0.5 + tolN);
    }
    EXPECT_GE(millimetreRows, 8);
}

TEST_F(TmercTest, WorkedValuesAndSigns) {
    LatLonToUtm(3, 0);
    EXPECT_EQ(UtmZone, 31);
    EXPECT_EQ(UtmEasting, 500000);
    EXPECT_EQ(UtmNorthing, 0);
    LatLonToUtm(-45.5, 10);   // west of meridian -45
    EXPECT_EQ(UtmZone, 23);
    EXPECT_LT(UtmEasting, 500000);
    EXPECT_GT(UtmNorthing, 0);
    LatLonToUtm(-43.2, -22.9);
    EXPECT_LT(UtmNorthing, 0);
    // Every zone's central meridian on the equator.
    for (int zone = 1; zone <= 60; ++zone) {
        LatLonToUtm(6.0 * zone - 183.0, 0);
        EXPECT_EQ(UtmZone, zone);
        EXPECT_EQ(UtmEasting, 500000);
        EXPECT_EQ(UtmNorthing, 0);
    }
}

TEST_F(TmercTest, ForcedZoneUsesItsMeridian) {
    LatLonToUtm(-40, -10, 23);
    EXPECT_EQ(UtmZone, 23);
    EXPECT_NEAR(UtmEasting, 1048636.6, 2.0);   // PROJ, zone 23 (table)
    LatLonToUtm(-40, -10, 23.5);               // halves to even: 24
    EXPECT_EQ(UtmZone, 24);
    LatLonToUtm(-40, -10);
    EXPECT_EQ(UtmZone, 24);
    EXPECT_LT(UtmEasting, 500000 + 230000);
}

TEST_F(TmercTest, ZoneByLongitudeAndThe180thMeridian) {
    struct Case { double lon; int zone; };
    const Case cases[] = {{-180, 60}, {-179.9, 1}, {-174.0, 2}, {-0.0001, 30}, {0, 31},
                          {179.9, 60}, {180, 60}, {185, 1}, {-185, 60}};
    for (const Case& c : cases) {
        EXPECT_EQ(UtmZoneOf(c.lon), c.zone) << c.lon;
        LatLonToUtm(c.lon, 10);
        EXPECT_EQ(UtmZone, c.zone) << c.lon;
    }
    // The 180th meridian is the eastern edge of zone 60: about 3 degrees east of meridian 177.
    LatLonToUtm(180, 0);
    EXPECT_NEAR(UtmEasting, 833979, 1.0);
    LatLonToUtm(-180, 0);
    EXPECT_NEAR(UtmEasting, 833979, 1.0);
}

TEST_F(TmercTest, NonFiniteInputGivesNoCrash) {
    LatLonToUtm(std::nan(""), 10);
    EXPECT_EQ(UtmEasting, 0);
    LatLonToUtm(10, std::numeric_limits<double>::infinity());
    EXPECT_EQ(UtmNorthing, 0);
    LatLonToUtm(10, 95);   // beyond the pole: taken as 90
    LatLonToUtm(10, 10, 1e300);
    LatLonToUtm(10, 10, std::nan(""));
    SUCCEED();
}

TEST_F(TmercTest, InverseUndoesTheSeriesWithItsShifts) {
    const double pts[][2] = {{-43.2, -22.9}, {10.5, 45.5}, {139.7, 35.7}, {-47.9, -15.8}, {25, 70}};
    for (const auto& p : pts) {
        double e = 0, n = 0;
        const int zone = UtmZoneOf(p[0]);
        TmSeriesForward(p[0], p[1], zone, e, n);
        double lon = 0, lat = 0;
        ASSERT_TRUE(UtmToLatLon(zone, e, n, lon, lat));
        EXPECT_NEAR(lon, p[0] - 0.00001, 2e-6);
        EXPECT_NEAR(lat, p[1] + 0.00001, 2e-6);
    }
    double lon = 0, lat = 0;
    EXPECT_FALSE(UtmToLatLon(31, 2000000, 0, lon, lat));    // far outside the zone
    EXPECT_FALSE(UtmToLatLon(0, 500000, 0, lon, lat));      // zone 0: west of -180
    EXPECT_FALSE(UtmToLatLon(61, 500000, 0, lon, lat));     // zone 61: east of 180
    EXPECT_FALSE(UtmToLatLon(31, 500000, 1e9, lon, lat));   // beyond the pole
    EXPECT_FALSE(UtmToLatLon(31, std::nan(""), 0, lon, lat));
}

TEST_F(TmercTest, InverseRefusesPositionsBeyondTheZoneEdges) {
    // Zone 31 spans 0..6 degrees east; a position up to 0.0001 degree outside is still taken.
    struct Case { double lon; bool taken; };
    const Case cases[] = {{3, true},         {0, true},        {6, true},        {-0.00005, true},
                          {6.00005, true},   {-0.001, false},  {6.001, false},   {-0.3, false},
                          {6.3, false},      {-0.45, false},   {6.45, false},    {-1, false}};
    for (double latDeg : {10.0, -60.0}) {
        for (const Case& c : cases) {
            double e = 0, n = 0;
            TmSeriesForward(c.lon, latDeg, 31, e, n);
            double lon = 99, lat = 99;
            EXPECT_EQ(UtmToLatLon(31, e, n, lon, lat), c.taken) << c.lon << " " << latDeg;
            if (c.taken) {
                EXPECT_NEAR(lon, c.lon - 0.00001, 1e-5) << c.lon;
            } else {
                EXPECT_EQ(lon, 99) << c.lon;  // left alone
                EXPECT_EQ(lat, 99) << c.lon;
            }
        }
    }
}
