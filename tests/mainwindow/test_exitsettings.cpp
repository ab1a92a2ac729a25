/*
 * Checks what WriteExitSettings passes to its callback: the order of the keys, the text form of
 * the values, and the omission of rows that have no bound variable. The callback collects into a
 * vector where order or count matters and into a map where values are looked up, so the settings
 * store is not involved. Values come from globals and from the shared ForeignValues, whose
 * bindings sit in one table used by all tests here; the tests that write settings therefore bind
 * them first, and the one that removes bindings puts them back.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/recent.h"
#include "core/startsettings.h"
#include "mainwindow/exitsettings.h"
#include "mainwindow/toolbartable.h"
#include "mainwindowtest.h"
#include "terrain/elevmap.h"

using namespace vantrel;

namespace {

// Compared as a whole, so a key added to the exit save must be entered here at the position where
// it is written. The test of unbound values also takes its count from this list.
const std::vector<std::string> kExitOrder = {
    "MainLeft", "MainTop", "MainWidth", "MainHeight",
    "UnitFontSize", "DrawFontName", "DrawFontSize", "DrawFontBold", "DrawFontItalic", "DrawTransparent",
    "DrawObject", "AdrgDrive", "ObjectDrive",
    "Def_h1", "Def_h2",
    "GPSstatus", "GPSserial", "GPSspeed", "GPSunit", "GPSlog", "GPSudp", "GPSport", "GPSTTL", "GPStx", "GPSdraw",
    "GPSplay", "LocalGPSHost", "LocalGPSport", "GPSdevice", "GPSpeers", "AprsHost", "AprsPort", "AprsMode", "AprsMinUnit",
    "AprsServerFilter", "AprsLog", "AprsAcceptCalls", "AprsServerKind", "AprsHeardLimit",
    "ColorFile", "ColorFile2", "PngTransparency", "PngWhiteTrans", "PngOptPallette",
    "KeepChoice", "UnitShowIfMember", "NetHeight", "SU1", "SU2", "SU3", "SU4", "HomeLat", "HomeLon", "HomeSize",
    "CombSav", "UseLandCover", "WmapMode", "RadioSysIndex", "SetSlave", "NetAutoRedraw", "StratLegend",
    "StratLegendCov", "RainbowNbCol",
    "Previous0", "Previous1", "Previous2", "Previous3", "Previous4", "Previous5", "Previous6", "Previous7",
    "ActBut"};

// The regional decimal separator, as the float settings use it.
std::string Dec() { return QLocale::system().decimalPoint().toStdString(); }

}  // namespace

// The foreign values must be bound first: a row without a target is skipped, and the list would
// come out short.
TEST(ExitSettings, KeysAreWrittenInTheirOrder) {
    test::BindForeignValues();
    std::vector<std::string> keys;
    WriteExitSettings(ExitContext{}, [&](const std::string& k, const std::string&) { keys.push_back(k); });
    EXPECT_EQ(keys, kExitOrder);
}

// Sets values whose stored text is not obvious: fractions with the regional separator, True and
// False as words, a flag word in decimal, a value beyond its range, and a list of the wrong
// length.
TEST(ExitSettings, ValuesTakeTheirStoredForms) {
    test::BindForeignValues();
    test::ForeignValues& f = test::Foreign();
    ExitContext c;
    // The arguments are left, top, width and height. The width 9000.5 keeps its fraction and takes
    // the regional separator.
    NormalRectTexts(1500, 750, 9000.5, 6000, c.rect);
    c.netAutoRedraw = true;
    UnitFontLarge = 1;
    DrawFontName = "Arial";
    DrawFontbold = true;
    DrawFontItalic = false;
    DefaultHeightA = 2.5f;
    // Written in decimal: 8 * 256 + 2 * 16 + 4 = 2084.
    GPSstatus = 0x824;
    GPSspeed = 115200;
    GPStx = 60;
    GPSlog = "C:\\gps\\log.txt";
    f.pngOpacity = 300;  // beyond a byte: written as 255
    f.pngWhite = false;
    f.su[3] = 3.25f;
    HomeLat = -23.5f;
    // Ten million needs eight digits, one more than a single's text keeps, so it is stored in
    // exponent form as 1E+07.
    HomeSize = 1.0e7f;
    LandcoverOn = true;
    SlaveAimsAtMaster = false;
    RainbowColorCount = 12;
    ClearRecentFiles();
    RecentFiles[0] = "/data/Rede A.net";
    ApplyActBut(std::string(63, '1'));  // wrong length: the default applies

    std::map<std::string, std::string> v;
    WriteExitSettings(c, [&](const std::string& k, const std::string& val) { v[k] = val; });
    const std::string d = Dec();
    EXPECT_EQ(v["MainLeft"], "1500");
    EXPECT_EQ(v["MainWidth"], "9000" + d + "5");
    EXPECT_EQ(v["UnitFontSize"], "1");
    EXPECT_EQ(v["DrawFontName"], "Arial");
    EXPECT_EQ(v["DrawFontBold"], "True");
    EXPECT_EQ(v["DrawFontItalic"], "False");
    EXPECT_EQ(v["Def_h1"], "2" + d + "5");
    EXPECT_EQ(v["GPSstatus"], "2084");
    EXPECT_EQ(v["GPSspeed"], "115200");
    EXPECT_EQ(v["GPStx"], "60");
    EXPECT_EQ(v["GPSlog"], "C:\\gps\\log.txt");
    EXPECT_EQ(v["PngTransparency"], "255");
    EXPECT_EQ(v["PngWhiteTrans"], "False");
    EXPECT_EQ(v["SU4"], "3" + d + "25");
    EXPECT_EQ(v["HomeLat"], "-23" + d + "5");
    EXPECT_EQ(v["HomeSize"], "1E+07");
    EXPECT_EQ(v["UseLandCover"], "True");
    EXPECT_EQ(v["SetSlave"], "False");
    EXPECT_EQ(v["NetAutoRedraw"], "True");
    EXPECT_EQ(v["RainbowNbCol"], "12");
    EXPECT_EQ(v["Previous0"], "/data/Rede A.net");
    EXPECT_EQ(v["Previous7"], "");
    EXPECT_EQ(v["ActBut"], DefaultActBut);
    ClearRecentFiles();
    // Assigns into the same static object, so the addresses bound in the start-up table remain
    // valid and only the values go back to their defaults.
    f = test::ForeignValues{};
}

TEST(ExitSettings, UnboundValuesAreNotWritten) {
    // A row whose owner bound nothing (here the S-meter scale) leaves its stored text alone.
    test::BindForeignValues();
    // An empty target replaces the earlier binding, which is how a row comes to have no owner.
    for (const char* k : {"SU1", "SU2", "SU3", "SU4"}) BindStartSetting(k, SettingTarget{});
    std::vector<std::string> keys;
    WriteExitSettings(ExitContext{}, [&](const std::string& k, const std::string&) { keys.push_back(k); });
    EXPECT_EQ(keys.size(), kExitOrder.size() - 4);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "SU1"), 0);
    // The table outlives the test, so the four rows are bound again for whatever runs next.
    test::BindForeignValues();
}

// 3.14159274 is rounded to 3.141593, and 0.1f shows as 0.1 without the digits of its binary error.
// 1234567 has just seven digits and stays in plain form.
TEST(ExitSettings, SingleTextKeepsSevenSignificantDigits) {
    const std::string d = Dec();
    struct Case {
        float value;
        std::string text;
    } cases[] = {{0, "0"}, {45.5f, "45" + d + "5"}, {0.1f, "0" + d + "1"}, {1234567.f, "1234567"},
                 {-73.5f, "-73" + d + "5"}, {3.14159274f, "3" + d + "141593"}};
    for (const Case& c : cases) EXPECT_EQ(SingleText(c.value), c.text) << c.value;
}
