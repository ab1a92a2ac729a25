#include <gtest/gtest.h>

#include <cstdio>

#include <QDir>
#include <QLocale>
#include <cmath>
#include <string>

#include "core/lang.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "geo/tmerc.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

const std::string D = "\xB0";   // degree sign, code page 1252

std::string Sep() { return FromQ(QLocale::system().decimalPoint()); }

// Selects a user grid made of the given file text (program folder of its own).
void SelectUserGrid(const std::string& fileText) {
    const std::string folder = test::TempDir() + "/postextprog/";
    QDir().mkpath(QString::fromStdString(folder));
    ASSERT_TRUE(test::WriteFileBytes(folder + "GEOSYS.DAT", fileText));
    SetProgramFolder(folder);
    SelectGridSystem("GEOSYS.DAT");
    SetProgramFolder("");
}

class PosTextTest : public ::testing::Test {
protected:
    void SetUp() override { SelectGridSystem("UTM"); }
    void TearDown() override { SelectGridSystem("UTM"); }
};

}  // namespace

TEST_F(PosTextTest, DmsTexts) {
    EXPECT_EQ(LatToDms(-22.9f), "22" + D + "54'00\"S");
    EXPECT_EQ(LatDmsTenths, "22" + D + "54'00" + Sep() + "0\"S");
    EXPECT_EQ(LonToDms(-43.2f), "043" + D + "12'00\"O");
    EXPECT_EQ(LonDmsTenths, "043" + D + "12'00" + Sep() + "0\"O");
    EXPECT_EQ(LatToDms(0.0001f), "00" + D + "00'00\"N");
    EXPECT_EQ(LatToDms(-0.0001f), "00" + D + "00'00\"N");
    EXPECT_EQ(LatDmsTenths, "00" + D + "00'00" + Sep() + "4\"S");
    EXPECT_EQ(LatToDms(95), "90" + D + "00'00\"N");
    EXPECT_EQ(LonToDms(190), "170" + D + "00'00\"O");
    EXPECT_EQ(LonToDms(180), "180" + D + "00'00\"O");
    EXPECT_EQ(LonToDms(12.5f), "012" + D + "30'00\"L");
    // Less than half a second short of 44 W: rounded once, on the seconds.
    EXPECT_EQ(LonToDms(-43.99989f), "044" + D + "00'00\"O");
    EXPECT_EQ(LatToDms(std::nanf("")), "");
    EXPECT_EQ(LonToDms(-INFINITY), "");
    EXPECT_EQ(LonToDms(1e30f).size(), LonToDms(0).size());
}

TEST_F(PosTextTest, HemisphereLettersOfTheLanguage) {
    const std::string east = EastLetter, west = WestLetter;
    EastLetter = "E";
    WestLetter = "W";
    EXPECT_EQ(LonToDms(-43.2f), "043" + D + "12'00\"W");
    EastLetter = east;
    WestLetter = west;
}

TEST_F(PosTextTest, MaidenheadLocator) {
    struct Case { float lon, lat; const char* loc; };
    const Case cases[] = {
        {-43.2f, -22.9f, "GG87JC"}, {0, 0, "JJ00AA"},
        {-72.727f, 41.714f, "FN31PR"},   // published locator of Newington, Connecticut
        {180, 10, "AK00AA"}, {-180, 10, "AK00AA"}, {179.9999f, 10, "RK90XA"}, {540, 10, "AK00AA"},
    };
    SelectGridSystem("QRA");
    for (const Case& c : cases) EXPECT_EQ(PositionText(c.lon, c.lat), c.loc) << c.lon << " " << c.lat;
    EXPECT_EQ(MaidenheadLocator(10, 90), MaidenheadLocator(10, 89));
    EXPECT_EQ(MaidenheadLocator(10, -95), MaidenheadLocator(10, -89));
    EXPECT_EQ(MaidenheadLocator(std::nanf(""), 0), "");
}

TEST_F(PosTextTest, UtmAndMgrsTexts) {
    // GeographicLib GeoConvert: 23s 684624 7466421; MGRS 23KPQ8462366421 (digits truncated there).
    EXPECT_EQ(GridText(-43.2, -22.9), "23 E684624 S7466421");
    EXPECT_EQ(UtmZone, 23);
    EXPECT_EQ(GridText(3, 0), "31 E500000 N0000000");
    SelectGridSystem("MGRS");
    // Default row offset 10: ten letters on from the standard lettering (Q -> E).
    EXPECT_EQ(GridText(-43.2, -22.9), "23K PE 84624 66421");
    EXPECT_EQ(GridText(3, 0), "31N EL 00000 00000");
    EXPECT_EQ(PositionText(3, 0), "31N EL 00000 00000");
    // Row offset 0 gives the standard lettering (GeoConvert -m -p 0).
    SelectUserGrid("WGS84 AA\n6378137\n6356752.314\n0\n");
    ASSERT_EQ(GridName, "WGS84 AA");
    struct Case { double lon, lat; const char* zoneBand; const char* letters; int e5, n5; };
    const Case cases[] = {
        {-43.2, -22.9, "23K", "PQ", 84623, 66421}, {10.5, 45.5, "32T", "PR", 17189, 39590},
        {139.7, 35.7, "54S", "UE", 82388, 51453},  {-122.4, 37.8, "10S", "EG", 52821, 83794},
        {151.2, -33.9, "56H", "LH", 33568, 47473}, {-47.93, -15.78, "23L", "JC", 86056, 53215},
        {-48, 0.5, "23N", "JA", 66034, 55341},
    };
    for (const Case& c : cases) {
        const std::string t = GridText(c.lon, c.lat);
        SCOPED_TRACE(t);
        ASSERT_EQ(t.size(), 18u);
        EXPECT_EQ(t.substr(0, 3), c.zoneBand);
        EXPECT_EQ(t.substr(4, 2), c.letters);
        EXPECT_NEAR(std::stoi(t.substr(7, 5)), c.e5, 1);
        EXPECT_NEAR(std::stoi(t.substr(13, 5)), c.n5, 1);
    }
    EXPECT_EQ(GridText(NAN, 0), "");
}

TEST_F(PosTextTest, UtmReferenceParses) {
    float lon = 99, lat = 99;
    ASSERT_TRUE(ParseGridText("31 E500000 N0000000", lon, lat));
    EXPECT_NEAR(lon, 3 - 0.00001, 1e-6);
    EXPECT_NEAR(lat, 0.00001, 1e-6);
    // Punctuation and signs are dropped: a minus after N reads as metres north.
    float lon2 = 0, lat2 = 0;
    ASSERT_TRUE(ParseGridText("23 e684624 n-2533578", lon2, lat2));
    ASSERT_TRUE(ParseGridText("23E684624N2533578", lon, lat));
    EXPECT_EQ(lon, lon2);
    EXPECT_EQ(lat, lat2);
    EXPECT_GT(lat, 0);
}

TEST_F(PosTextTest, TextsParseBackToTheirPositions) {
    const double lons[] = {-179.5, -122.4, -43.2, -42.0, 0.0, 3.0, 10.5, 139.7, 179.9, 180.0};
    const double lats[] = {-79.9, -79.5, -33.9, -22.9, -0.0001, 0.0, 0.5, 45.5, 71.9, 72.1, 83.5, 83.9, 83.99};
    auto roundTrip = [&](const char* what) {
        for (double lo : lons)
            for (double la : lats) {
                const std::string t = GridText(lo, la);
                SCOPED_TRACE(std::string(what) + " " + t);
                float lon = 0, lat = 0;
                ASSERT_TRUE(ParseGridText(t, lon, lat));
                // Whole metres, the fixed shifts and 32-bit floats.
                // Longitudes compare round the globe (texts on the 180th meridian read back
                // just west or east of it).
                const double dLon = std::remainder(lon - (lo - 0.00001), 360.0);
                EXPECT_NEAR(dLon, 0, 3e-5 / std::cos(la * kDegToRad));
                EXPECT_GE(lon, -180.0f);
                EXPECT_LT(lon, 180.0f);
                EXPECT_NEAR(lat, la + 0.00001, 2e-5);
                // Blanks make no difference.
                std::string packed;
                for (char c : t)
                    if (c != ' ') packed += c;
                float lon2 = 0, lat2 = 0;
                ASSERT_TRUE(ParseGridText(packed, lon2, lat2));
                EXPECT_EQ(lon, lon2);
                EXPECT_EQ(lat, lat2);
            }
    };
    roundTrip("UTM");
    SelectGridSystem("MGRS");
    roundTrip("MGRS");
    SelectUserGrid("AA\n6378137\n6356752.314\n0\n");
    roundTrip("offset 0");
    // A southern grid whose northings carry a false northing of 10 000 km, and a false easting.
    SelectUserGrid("Sul\n6378160\n6356774.719\n10\t1000\t10000000\n");
    ASSERT_EQ(GridFalseNorthing, 10000000);
    roundTrip("false northing");
}

TEST_F(PosTextTest, MgrsStyleGridEndsAt84NorthAnd80South) {
    SelectGridSystem("MGRS");
    // Beyond the grid's ends no text is written; the UTM form still is.
    for (double lat : {84.01, 89.5, 90.0, -80.01, -85.0, -90.0}) {
        EXPECT_EQ(GridText(10.5, lat), "") << lat;
        SelectGridSystem("UTM");
        EXPECT_NE(GridText(10.5, lat), "") << lat;
        SelectGridSystem("MGRS");
    }
    // A band X text for 89.2 N, lettered from its UTM northing as the grid letters any northing,
    // names a row past the band's top: its letter recurs 2000 km further south, which is not in
    // band X either. Refused rather than read as about 71 N.
    SelectGridSystem("UTM");
    GridText(10.5, 89.2);
    const int zone = UtmZone;
    const int64_t easting = UtmEasting, northing = UtmNorthing;
    SelectGridSystem("MGRS");
    const char* alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    const int column = ((zone - 1) % 3) * 8 + static_cast<int>((easting - 500000) / 100000) + 5;
    const int row = static_cast<int>((northing / 100000 + 200 + (zone % 2 == 0 ? 5 : 0) + GridRowOffset) % 20);
    char text[64];
    std::snprintf(text, sizeof text, "%02dX %c%c %05d %05d", zone, alphabet[column - 1], alphabet[row],
                  static_cast<int>(easting % 100000), static_cast<int>(northing % 100000));
    SCOPED_TRACE(text);
    float lon = 1, lat = 2;
    EXPECT_FALSE(ParseGridText(text, lon, lat));
    EXPECT_EQ(lon, 1);
    EXPECT_EQ(lat, 2);
    // A band letter that does not match the northing is refused too (a band N text for 45.5 N).
    const std::string t = GridText(10.5, 45.5);
    ASSERT_EQ(t.substr(0, 3), "32T");
    EXPECT_FALSE(ParseGridText("32N" + t.substr(3), lon, lat));
    EXPECT_TRUE(ParseGridText(t, lon, lat));
}

TEST_F(PosTextTest, MgrsReferenceForms) {
    SelectGridSystem("MGRS");
    float lon = 0, lat = 0, lon2 = 0, lat2 = 0;
    ASSERT_TRUE(ParseGridText("23K PE 84624 66421", lon, lat));
    EXPECT_NEAR(lon, -43.2, 3e-5);
    EXPECT_NEAR(lat, -22.9, 3e-5);
    ASSERT_TRUE(ParseGridText("23kpe8462466421", lon2, lat2));
    EXPECT_EQ(lon, lon2);
    EXPECT_EQ(lat, lat2);
    // Three digits each: hundreds of metres.
    ASSERT_TRUE(ParseGridText("23K PE 846 664", lon, lat));
    ASSERT_TRUE(ParseGridText("23K PE 84600 66400", lon2, lat2));
    EXPECT_EQ(lon, lon2);
    EXPECT_EQ(lat, lat2);
    ASSERT_TRUE(ParseGridText("23K PE 8 6", lon, lat));
    ASSERT_TRUE(ParseGridText("23K PE 80000 60000", lon2, lat2));
    EXPECT_EQ(lon, lon2);
    // Band C, the southernmost band taken (80 to 72 degrees south).
    ASSERT_TRUE(ParseGridText("23C NC 01000 50000", lon, lat));
    EXPECT_NEAR(lon, -45, 0.1);
    EXPECT_GT(lat, -80);
    EXPECT_LT(lat, -72);
}

TEST_F(PosTextTest, RejectedTextsLeaveThePositionAlone) {
    const char* utmBad[] = {"", "   ", "abc", "31", "E500000N0", "31 E500000", "31 E500000 X0",
                            "0 E500000 N0", "61 E500000 N0", "31 E2000000 N0", "31 E500000 N999999999",
                            "99999999999999999999999999 E500000 N0", "31 E99999999999999999999999 N0",
                            "\xC9\xE9\xFF\x01"};
    // Band B texts within the band's rows near the zone's meridian: "23B NS" lies south of the
    // grid's 80 S edge; "23B NB" (79.7 S) lies within half a degree of band B, so only the band
    // letter refuses it.
    const char* mgrsBad[] = {"", "abc", "23K PE", "23K", "23A PE 84624 66421", "23B PE 84624 66421",
                             "23B NS 01000 50000", "23B NB 01000 50000",
                             "23Y PE 84624 66421", "23Z PE 84624 66421", "0K PE 84624 66421",
                             "61K PE 84624 66421", "23K PE 846241 664211", "23K PE 8462 66421",
                             "23K P1 84624 66421", "23K PI 84624 66421", "23K PX 84624 66421",
                             "23K PE 84A24 66421", "23N PE 84624 66421",
                             "99999999999999999999999999K PE 1 1", "23K \xC9\xE9 1 1"};
    auto check = [](const char* text) {
        float lon = 12.5f, lat = -7.25f;
        EXPECT_FALSE(ParseGridText(text, lon, lat)) << text;
        EXPECT_EQ(lon, 12.5f);
        EXPECT_EQ(lat, -7.25f);
    };
    for (const char* t : utmBad) check(t);
    SelectGridSystem("MGRS");
    for (const char* t : mgrsBad) check(t);
    check(std::string(100000, '9').c_str());
}

TEST_F(PosTextTest, ZeroAxisSelectsUtmBeforeParsing) {
    SelectGridSystem("MGRS");
    EllipsoidA = 0;
    float lon = 0, lat = 0;
    ASSERT_TRUE(ParseGridText("31 E500000 N0000000", lon, lat));
    EXPECT_EQ(GridName, "UTM");
    EXPECT_EQ(EllipsoidA, 6378137.0);
    EXPECT_NEAR(lon, 2.99999, 1e-6);
}
