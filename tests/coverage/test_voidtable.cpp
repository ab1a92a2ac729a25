// The void rule through the coverages started from the cursor, over the map extracted from the
// sample tiles (tests/support/voidtable.h): for every case of the table, placed by the cursor
// readout as a click places it, the horizon window shows the ground or "sem dados" and plots or
// says so, and the visual coverage runs or says so, never on the placeholder's 0 m.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

#include <string>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/frmHorizon.h"
#include "coverage/visual.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "../pictures/pichost.h"
#include "pictures/cursorreadout.h"
#include "scriptedkeep.h"
#include "voidtable.h"

namespace vantrel {
namespace {

struct VoidCoverageScope {
    test::PictureEnv env;
    test::ScriptedKeep keep;
    std::string folder;
    frmPic* pic = nullptr;
    bool ok = false;
    VoidCoverageScope() {
        static int run = 0;
        folder = test::TempDir() + "/Área de Trabalho/cobertura" + std::to_string(++run) + "/";
        if (!test::ExtractSampleVoidMap(folder)) return;
        pic = test::OpenMapPicture(test::kVoidMapSide, test::kVoidMapSide);
        CurrentPicture = pic;
        InitNetTables(1, 1, 1);
        Units[1].Lon = -42.62f, Units[1].Lat = -22.45f;
        Units[1].Elev = 400;
        SetWorkerSlots(1);
        BusyState = 0;
        test::ScriptedUi().Clear();
        ok = pic != nullptr && !test::VoidTable().empty();
    }
    ~VoidCoverageScope() {
        SetWorkerSlots(0);
        BusyState = 0;
        CurrentPicture = nullptr;
        ExtractHooks() = {};
        MapNoData = 0;
        test::ClearMap();
        InitNetTables(1, 2, 1);
    }
};

}  // namespace

TEST(VoidTable, HorizonAndVisualCoverageFromTheCursorOnEveryCase) {
    VoidCoverageScope s;
    ASSERT_TRUE(s.ok) << test::ScriptedUi().LastMessageUtf8();
    for (const test::VoidCase& c : test::VoidTable()) {
        SCOPED_TRACE(c.what);
        CursorReadout(c.lon, c.lat, false);
        ASSERT_EQ(CursorLon, c.lon);

        // The horizon window with the cursor as the observer.
        test::ScriptedUi().Clear();
        CurrentUnit = 9;  // beyond the table: "Cursor"
        {
            frmHorizon w;
            const std::string ground = LangToUtf8(FromQ(w.Label3->text()));
            w.Command1_Click();
            if (c.ground) {
                EXPECT_EQ(ground, LangToUtf8(SingleText(c.altitude)));
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
                EXPECT_NE(w.PlotLeft, 0);
                EXPECT_EQ(w.ObsAlt, c.altitude);
            } else {
                EXPECT_EQ(ground, LangToUtf8(NoGroundText()));
                EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
                EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage()));
                EXPECT_EQ(w.PlotLeft, 0);
            }
        }

        // The visual coverage from the cursor, a short sight around it.
        test::VisualObserver(2, 10, 0.1f, 0.8f);
        CurrentUnit = 2;  // beyond the table: the cursor
        Plot.Area = 1;
        test::ScriptedUi().Clear();
        s.keep.questions.clear();
        const bool ran = VisualCoverage();
        EXPECT_EQ(ran, c.ground);
        if (c.ground) {
            EXPECT_EQ(s.keep.questions.size(), 1u);
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << test::ScriptedUi().LastMessageUtf8();
        } else {
            EXPECT_TRUE(s.keep.questions.empty());
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
            EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(NoGroundMessage()));
            EXPECT_EQ(BusyState, 0);
        }
        CurrentPicture = s.pic;
    }
}

}  // namespace vantrel
