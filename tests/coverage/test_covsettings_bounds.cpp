// Coverage settings files whose numbers do not fit single precision: a level bound or an antenna
// azimuth or tilt of 1E40 would be kept as infinity, saved as "INF" and read back as 0; the file
// is refused with the invalid-file message and nothing changes. The bounds that do fit are kept
// and read back from the saved file.
#include <gtest/gtest.h>

#include <cmath>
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

// A file written by hand from the layout: network "REDE 1", mobile "Movel", dBm, cell 5, the
// eight bounds given, one fixed unit "Base" with the azimuth and tilt given.
std::string CovFile(const std::string& bound, const std::string& azimuth = "45", const std::string& tilt = "-2") {
    return "1223.122\r\nREDE 1\r\nMovel\r\n1\r\n5\r\n1\r\n40\r\n" + bound + "\r\n-67\r\n1\r\n100\r\n50\r\n200\r\n"
           "00C000\r\n1\r\nBase\t1\t" + azimuth + "\tomni.ant\t" + tilt + "\t\r\n0\r\n";
}

}  // namespace

TEST(CovSettingsBounds, NumbersBeyondSinglePrecisionRefuseTheFile) {
    InitNetTables(1, 2, 1);
    Nets[1].Name = FixedWidthText("REDE 1", NetNameWidth);
    Units[1].Name = FixedWidthText("Movel", UnitNameWidth);
    Units[2].Name = FixedWidthText("Base", UnitNameWidth);
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a bound of 1E40", CovFile("1E40")},
        {"a bound of -1E39", CovFile("-1E39")},
        {"a bound of 3.5E38", CovFile("3.5E38")},
        {"an azimuth of 1E40", CovFile("-107", "1E40")},
        {"a tilt of -1E40", CovFile("-107", "45", "-1E40")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CombNet = 0, CombMobile = 0, CombCellSize = 9;
        CombBounds = {1, 2, 3, 4, 5, 6, 7, 8};
        UnitCombFlags[2] = 0;
        ScriptedUi().Clear();
        const ParsedCovSettings p = ParseCovSettings(c.bytes);
        EXPECT_FALSE(p.notCovFile);
        EXPECT_EQ(LangToUtf8(p.refusal).rfind("Arquivo de cobertura inválido", 0), 0u) << LangToUtf8(p.refusal);
        ApplyCovSettings(p);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8().rfind("Arquivo de cobertura inválido", 0), 0u);
        EXPECT_EQ(CombNet, 0);
        EXPECT_EQ(CombCellSize, 9);
        EXPECT_EQ(CombBounds[1], 2);
        EXPECT_EQ(UnitCombFlags[2], 0);
    }
    // The largest single-precision numbers are kept, and the saved file reads back the same.
    const ParsedCovSettings big = ParseCovSettings(CovFile("-3.4E38"));
    ASSERT_TRUE(big.refusal.empty()) << LangToUtf8(big.refusal);
    EXPECT_FLOAT_EQ(big.content.bounds[1], -3.4e38f);
    const ParsedCovSettings again = ParseCovSettings(CovSettingsText(big.content));
    ASSERT_TRUE(again.refusal.empty());
    EXPECT_EQ(again.content.bounds, big.content.bounds);
    InitNetTables(1, 2, 1);
}

}  // namespace vantrel
