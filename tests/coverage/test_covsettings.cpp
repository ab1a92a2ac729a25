// Coverage settings files: the bytes written for a set-up, a round trip through the globals, a
// file written by hand from the layout, names matched case-blind and trimmed, the three messages,
// and hostile files (wrong marker, truncated, binary, out-of-range numbers) that change nothing.
#include <gtest/gtest.h>

#include <string>

#include "core/lang.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/covsettings.h"
#include "network/nettables.h"
#include "testsupport.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// Five units ("Alfa" .. "Eco") and two networks ("Rede Norte", "Rede Sul"), a cartesian set-up
// with units 2 and 4 fixed.
struct SetupScope {
    SetupScope() {
        InitNetTables(2, 5, 1);
        const char* names[] = {"", "Alfa", "Bravo", "Charlie", "Delta", "Eco"};
        for (int u = 1; u <= 5; ++u) Units[static_cast<size_t>(u)].Name = FixedWidthText(names[u], UnitNameWidth);
        Nets[1].Name = FixedWidthText("Rede Norte", NetNameWidth);
        Nets[2].Name = FixedWidthText("Rede Sul", NetNameWidth);
        CombNet = 2;
        CombMobile = 1;
        CombUnitCode = 2;
        CombCellSize = 7;
        CombBounds = {1, -107, 1.5f, 50, 40, -67, 100, 200};
        CombColor[0] = 0xFF;  // pure red: red in the low byte, written "0000FF"
        CombLinkDir = 1;
        UnitCombFlags[2] = 1 | 2;
        UnitCombAntAzt[2] = 45.5f;
        UnitCombAnt[2] = "yagi.ant";
        UnitCombAntElv[2] = -2.5f;
        UnitCombFlags[4] = 1;
        UnitCombAntAzt[4] = 0;
        UnitCombAnt[4] = "omni.ant";
        UnitCombAntElv[4] = 0;
        ScriptedUi().Clear();
    }
    ~SetupScope() { InitNetTables(1, 2, 1); }
};

// The file of the set-up above, written by hand from the layout.
const std::string kHandWritten =
    "1223.122\r\n"
    "Rede Sul                      \r\n"
    "Alfa\r\n"
    "2\r\n"
    "7\r\n"
    "1\r\n40\r\n-107\r\n-67\r\n1.5\r\n100\r\n50\r\n200\r\n"
    "0000FF\r\n"
    "2\r\n"
    "Bravo\t1\t45.5\tyagi.ant\t-2.5\t\r\n"
    "Delta\t0\t0\tomni.ant\t0\t\r\n"
    "1\r\n";

TEST(CovSettingsFile, WritesTheLayoutByteForByte) {
    SetupScope s;
    EXPECT_EQ(CovSettingsText(CurrentCovSettings()), kHandWritten);
    // Colours: upper-case hexadecimal of at least six digits, red in the low byte.
    CovSettingsContent c = CurrentCovSettings();
    c.colour = 0xFFFF00;  // green and blue
    EXPECT_NE(CovSettingsText(c).find("\r\nFFFF00\r\n"), std::string::npos);
    c.colour = 0x0A;
    EXPECT_NE(CovSettingsText(c).find("\r\n00000A\r\n"), std::string::npos);
}

TEST(CovSettingsFile, HandWrittenFileRestoresEveryValue) {
    SetupScope s;
    const std::string bytes = kHandWritten;
    // Another set-up in memory, then the file.
    CombNet = 1, CombMobile = 3, CombUnitCode = 0, CombCellSize = 1, CombLinkDir = 0;
    CombBounds = {};
    CombColor[0] = 0;
    for (int u = 1; u <= 5; ++u) UnitCombFlags[static_cast<size_t>(u)] = 0;
    UnitCombAnt[2].clear();
    ApplyCovSettings(ParseCovSettings(bytes));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(CombNet, 2);
    EXPECT_EQ(CombMobile, 1);
    EXPECT_EQ(CombUnitCode, 2);
    EXPECT_EQ(CombCellSize, 7);
    EXPECT_EQ(CombBounds, (std::array<float, 8>{1, -107, 1.5f, 50, 40, -67, 100, 200}));
    EXPECT_EQ(CombColor[0], 0xFF);
    EXPECT_EQ(CombLinkDir, 1);
    EXPECT_EQ(UnitCombFlags[2], 3);
    EXPECT_FLOAT_EQ(UnitCombAntAzt[2], 45.5f);
    EXPECT_EQ(UnitCombAnt[2], "yagi.ant");
    EXPECT_FLOAT_EQ(UnitCombAntElv[2], -2.5f);
    EXPECT_EQ(UnitCombFlags[4], 1);
    EXPECT_EQ(UnitCombFlags[1], 0);
    // And the round trip gives the same bytes.
    EXPECT_EQ(CovSettingsText(CurrentCovSettings()), bytes);
}

TEST(CovSettingsFile, NamesMatchWithoutRegardToCaseAndOuterBlanks) {
    SetupScope s;
    std::string bytes = kHandWritten;
    bytes.replace(bytes.find("Rede Sul"), 8, "  REDE sul");
    bytes.replace(bytes.find("Alfa"), 4, " alfa ");
    bytes.replace(bytes.find("Bravo\t"), 5, "  BRAVO ");
    CombNet = 1;
    UnitCombFlags[2] = 0;
    ApplyCovSettings(ParseCovSettings(bytes));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(CombNet, 2);
    EXPECT_EQ(CombMobile, 1);
    EXPECT_EQ(UnitCombFlags[2], 3);
}

TEST(CovSettingsFile, MissingNamesAreReported) {
    SetupScope s;
    // Five fixed units of which two are missing: the other three load.
    std::string five = kHandWritten;
    five.replace(five.find("\r\n2\r\nBravo"), 5, "\r\n5\r\n");
    five.replace(five.find("\r\n1\r\n", five.size() - 6), 5,
                 "\r\nEco\t0\t10\tomni.ant\t0\t\r\nZulu\t0\t0\tomni.ant\t0\t\r\nYankee\t0\t0\t\t0\t\r\n1\r\n");
    for (int u = 1; u <= 5; ++u) UnitCombFlags[static_cast<size_t>(u)] = 0;
    ScriptedUi().Clear();
    ApplyCovSettings(ParseCovSettings(five));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts.back().text, L("2 estações não encontradas"));
    EXPECT_EQ(ScriptedUi().prompts.back().flags, 49);
    EXPECT_EQ(UnitCombFlags[2], 3);
    EXPECT_EQ(UnitCombFlags[4], 1);
    EXPECT_EQ(UnitCombFlags[5], 1);
    EXPECT_FLOAT_EQ(UnitCombAntAzt[5], 10);

    // A missing network: its message, and nothing else changes.
    std::string noNet = kHandWritten;
    noNet.replace(noNet.find("Rede Sul"), 8, "Rede Leste");
    CombNet = 1, CombMobile = 3, CombLinkDir = 0;
    CombBounds = {};
    ScriptedUi().Clear();
    ApplyCovSettings(ParseCovSettings(noNet));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts.back().text, L("Rede Rede Leste não encontrada"));
    EXPECT_EQ(CombNet, 1);
    EXPECT_EQ(CombMobile, 3);
    EXPECT_EQ(CombLinkDir, 0);
    EXPECT_EQ(CombBounds, (std::array<float, 8>{}));

    // A missing mobile: the network is taken, the rest is not.
    std::string noMobile = kHandWritten;
    noMobile.replace(noMobile.find("Alfa"), 4, "Foxtrot");
    ScriptedUi().Clear();
    ApplyCovSettings(ParseCovSettings(noMobile));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().prompts.back().text, L("Móvel Foxtrot não encontrada"));
    EXPECT_EQ(CombNet, 2);
    EXPECT_EQ(CombMobile, 3);
    EXPECT_EQ(CombLinkDir, 0);
}

TEST(CovSettingsFile, NameWithACommaIsQuotedAndReadBack) {
    SetupScope s;
    Nets[2].Name = FixedWidthText("Rede Sul, canal 2", NetNameWidth);
    const std::string bytes = CovSettingsText(CurrentCovSettings());
    EXPECT_NE(bytes.find("\r\n\"Rede Sul, canal 2             \"\r\n"), std::string::npos);
    CombNet = 1;
    ApplyCovSettings(ParseCovSettings(bytes));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(CombNet, 2);
}

TEST(CovSettingsFile, HostileFilesChangeNothing) {
    SetupScope s;
    auto withLine = [](int k, const std::string& text) {
        std::string b = kHandWritten;
        size_t at = 0;
        for (int i = 1; i < k; ++i) at = b.find("\r\n", at) + 2;
        const size_t end = b.find("\r\n", at);
        return b.replace(at, end - at, text);
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool message;
    };
    const Case cases[] = {
        {"a coverage data file chosen by mistake", "Lon\tLat\tdBm\r\n-43.1\t-22.9\t-80\r\n", false},
        {"binary bytes", std::string("\x00\xFF\x10\x80garbage\x00", 12), false},
        {"empty", "", false},
        {"truncated after the marker", "1223.122\r\nRede Sul\r\n", true},
        {"65536 as the unit code", withLine(4, "65536"), true},
        {"unit code 4", withLine(4, "4"), true},
        {"cell size 0", withLine(5, "0"), true},
        {"cell size 51", withLine(5, "51"), true},
        {"a count of 2000000000", withLine(15, "2000000000"), true},
        {"a negative count", withLine(15, "-1"), true},
        {"a count beyond the lines", kHandWritten.substr(0, kHandWritten.find("Delta")), true},
        {"a link direction beyond 16 bits", withLine(18, "99999"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombNet = 1, CombMobile = 3, CombUnitCode = 0, CombCellSize = 9, CombLinkDir = 0;
        ScriptedUi().Clear();
        const ParsedCovSettings p = ParseCovSettings(c.bytes);
        ApplyCovSettings(p);
        EXPECT_EQ(ScriptedUi().MessageCount(), c.message ? 1 : 0);
        EXPECT_EQ(CombNet, 1);
        EXPECT_EQ(CombMobile, 3);
        EXPECT_EQ(CombUnitCode, 0);
        EXPECT_EQ(CombCellSize, 9);
        EXPECT_EQ(UnitCombFlags[2], 3);
    }
    // A one-field unit line is passed over and counted as missing.
    std::string oneField = kHandWritten;
    oneField.replace(oneField.find("Bravo\t1\t45.5\tyagi.ant\t-2.5\t"), 26, "Bravo");
    UnitCombFlags[2] = 0;
    ScriptedUi().Clear();
    ApplyCovSettings(ParseCovSettings(oneField));
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(UnitCombFlags[2], 0);
    EXPECT_EQ(UnitCombFlags[4], 1);
}

}  // namespace
}  // namespace vantrel
