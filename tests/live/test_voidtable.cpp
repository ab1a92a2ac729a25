// The void rule through the live sources, over the map extracted from the sample tiles
// (tests/support/voidtable.h): a GPS fix, an APRS station and a station of the APRS log ("Ler") on
// each case of the table move their unit there and take the map's terrain as its ground only where
// the map has terrain; over cells without data the unit has no ground, never the cells' placeholder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/helpers.h"
#include "aprsline.h"
#include "live/aprs.h"
#include "live/aprsoptions.h"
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

// The APRS decoder and the log replay ("Ler") place a station on each case: the map's terrain where
// it has terrain; over cells without data no ground and 0 m, as a unit the user moves there, never
// the no-data altitude the cells were filled with (here -9 m).
TEST(VoidTable, AnAprsStationOnEveryCaseTakesTheGroundOnlyWhereTheMapHasTerrain) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/aprs vazio/";
    ASSERT_TRUE(test::ExtractSampleVoidMap(folder)) << test::ScriptedUi().LastMessageUtf8();
    const std::vector<test::VoidCase> table = test::VoidTable();
    ASSERT_FALSE(table.empty());
    MapNoData = -9;
    const struct Source {
        const char* what;
        std::function<void(const test::VoidCase&)> place;
    } sources[] = {
        {"the feed's decoder",
         [](const test::VoidCase& c) {
             test::HearAprsStation("PY2VOID", c.lon, c.lat);
         }},
        {"the log replay",
         [](const test::VoidCase& c) {
             const std::vector<std::string> fields = {"", "PY2VOID", "12:00", std::to_string(c.lat), std::to_string(c.lon), "1"};
             ASSERT_EQ(PlaceLoggedStation(fields, 5), 1);
         }},
    };
    for (const Source& s : sources)
        for (const test::VoidCase& c : table) {
            SCOPED_TRACE(std::string(s.what) + ", " + c.what);
            test::LiveEnv env;
            ClearAprsHeard();
            AprsMinUnit = 3;
            AprsServerFilter = "t/p";
            AprsAcceptCalls.clear();
            AprsLog = 0;
            InitNetTables(1, 6, 1);
            for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
            AprsFirstFree = 0;
            ComputeAprsFirstFree();
            Units[3].Elev = 777;
            s.place(c);
            ASSERT_EQ(TrimText(Units[3].Name), "PY2VOID");
            EXPECT_NEAR(Units[3].Lat, c.lat, 1e-3);
            EXPECT_NEAR(Units[3].Lon, c.lon, 1e-3);
            if (c.ground) {
                EXPECT_NEAR(Units[3].Elev, c.altitude, 8);
                EXPECT_FALSE(Units[3].NoGround);
            } else {
                EXPECT_TRUE(Units[3].NoGround);
                EXPECT_EQ(Units[3].Elev, 0.0f) << "the no-data altitude taken for the unit's";
            }
        }
    MapNoData = 0;
    ExtractHooks() = {};
    ElevGrid.Resize(1, 1);
}

}  // namespace vantrel
