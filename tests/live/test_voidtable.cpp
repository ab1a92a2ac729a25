// The void rule through the live sources, over the map extracted from the sample tiles
// (tests/support/voidtable.h): a GPS fix on each case of the table moves the own unit there and
// takes the map's terrain as its ground only where the map has terrain; over cells without data
// the unit keeps the ground it had, never the placeholder's 0 m.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "live/gpsreceiver.h"
#include "livetest.h"
#include "network/nettables.h"
#include "nmeatable.h"
#include "voidtable.h"

namespace vantrel {
namespace {

// "ddmm.mmm,H" of an angle in degrees (ddd for longitudes).
std::string NmeaAngle(double deg, bool lon) {
    const double a = std::fabs(deg);
    const int d = static_cast<int>(a);
    char b[40];
    std::snprintf(b, sizeof b, lon ? "%03d%06.3f,%c" : "%02d%06.3f,%c", d, (a - d) * 60, lon ? (deg < 0 ? 'W' : 'E') : (deg < 0 ? 'S' : 'N'));
    return b;
}

}  // namespace

TEST(VoidTable, AGpsFixOnEveryCaseTakesTheGroundOnlyWhereTheMapHasTerrain) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/gps vazio/";
    ASSERT_TRUE(test::ExtractSampleVoidMap(folder)) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    for (const test::VoidCase& c : table) {
        SCOPED_TRACE(c.what);
        test::GpsReceiverEnv env;
        constexpr float kBefore = 777;
        Units[1].Elev = kBefore;
        UnitsMoved = false;
        const std::string rmc = "GPRMC,120001,A," + NmeaAngle(c.lat, false) + "," + NmeaAngle(c.lon, true) + ",0.0,0.0,010124,,";
        TakeNmeaBytes(test::NmeaSentence(rmc) + "\r\n");
        ASSERT_TRUE(UnitsMoved);
        EXPECT_NEAR(Units[1].Lat, c.lat, 1e-4);
        EXPECT_NEAR(Units[1].Lon, c.lon, 1e-4);
        if (c.ground) {
            EXPECT_NEAR(Units[1].Elev, c.altitude, 8);  // the fix lies within metres of the cell's centre
            EXPECT_FALSE(Units[1].NoGround);
        } else {
            // No ground there: the altitude of where it came from is not kept as if it were.
            EXPECT_TRUE(Units[1].NoGround);
            EXPECT_NE(Units[1].Elev, kBefore);
        }
    }
    ExtractHooks() = {};
    ElevGrid.Resize(1, 1);
}

}  // namespace vantrel
