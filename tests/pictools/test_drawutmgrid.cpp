// The UTM grid drawn on map pictures: lines at 1 km, the size and zone warnings, grid north in the
// final message, the keep question, Stop between two lines, and the pictures that get no grid.
#include <gtest/gtest.h>

#include <QImage>
#include <QThread>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/text.h"
#include "geo/grids.h"
#include "pictools/drawutmgrid.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "samplemap.h"
#include "scriptedkeep.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The bytes run blue, green, red from the high end, so 0xFF0000 is pure blue here, where Qt's own
// RGB order would read it as red.
constexpr uint32_t kBlue = 0xFF0000;   // program colour: blue

// Declared first in a block, it selects UTM and clears the status text. Its destructor puts the
// earlier grid back and drops the yield hook, which in the Stop case refers to a local counter and
// must not outlive that block.
struct GridEnv {
    PictureEnv pics;
    ScriptedKeep chooser;
    // Filled by the member initialiser, so it holds the grid in use before the constructor body
    // selects UTM.
    std::string savedGrid = GridName;
    GridEnv() {
        SelectGridSystem(std::string("UTM"));
        SetStatusText("");
    }
    ~GridEnv() {
        SelectGridSystem(savedGrid);
        ScriptedUi().yieldAction = nullptr;
    }
};

// Keeps the order in which the boxes appeared and passes over prompts of other kinds, so an empty
// result does not prove that nothing was asked.
std::vector<std::string> Messages() {
    std::vector<std::string> m;
    for (const auto& p : ScriptedUi().prompts)
        if (p.kind == "msgbox") m.push_back(LangToUtf8(p.text));
    return m;
}

}  // namespace

// Longitudes 2 to 4 are centred on 3 E, the central meridian of the UTM zone from 0 to 6 E. Grid
// north and true north agree there, hence the 0.00 and 0 mils expected below.
TEST(DrawUtmGrid, TwoDegreeMapAtOneKilometreOnTheCentralMeridian) {
    GridEnv env;
    frmPic* w = BoxPicture(2, 4, 44, 46, 1000, 1000);
    DrawUtmGrid(*w, 1, kBlue, 0);
    EXPECT_GT(ColourCount(*w, kBlue), 20000) << "about 220 lines each way";
    const std::vector<std::string> m = Messages();
    ASSERT_EQ(m.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves
    // further decimals open.
    EXPECT_EQ(m[0].rfind("Grade UTM\r\nAzimute do Norte = 0.00", 0), 0u) << m[0];
    EXPECT_NE(m[0].find(" (0 mils)\r\nUTM\r\n"), std::string::npos) << m[0];
    ASSERT_EQ(env.chooser.questions.size(), 1u);
    EXPECT_EQ(LangToUtf8(env.chooser.questions[0]), "Manter Grade UTM na imagem ?");
    EXPECT_EQ(BusyState, 0);
    // The line through the centre is vertical: column 500 is blue from top to bottom, or the
    // nearest grid line is a whole column.
    w->Picture1->screenImage(false).save(QString::fromStdString(ArtifactDir() + "/utmgrid_1km.png"));
}

TEST(DrawUtmGrid, WarningsStopAndPicturesWithoutAGrid) {
    {
        GridEnv env;
        frmPic* w = BoxPicture(2, 4, 44, 46, 1000, 1000);
        // At 100 m the same 222 km would need about 2220 lines on 1000 pixels, more than one per
        // pixel, so the grid is refused.
        DrawUtmGrid(*w, 0, kBlue, 0);
        EXPECT_EQ(ColourCount(*w, kBlue), 0);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "Área grande demais para traçar a grade");
        EXPECT_TRUE(env.chooser.questions.empty());
        EXPECT_NE(LangToUtf8(StatusText()), "Cancelado pelo usuário") << "no task was begun, none is ended";
        EXPECT_EQ(BusyState, 0);
    }
    {
        GridEnv env;
        // The box straddles 6 E, where two UTM zones meet. That only warns: the lines are still
        // drawn and a second message follows.
        frmPic* w = BoxPicture(5.5, 6.5, 44, 45, 1000, 1000);
        DrawUtmGrid(*w, 1, kBlue, 0);
        ASSERT_EQ(Messages().size(), 2u);
        EXPECT_EQ(Messages()[0], "Grade se extende a uma zona adjacente");
        EXPECT_GT(ColourCount(*w, kBlue), 0);
    }
    {
        // Stop at the tenth look at the events (each waits past the 50 ms, so every line looks
        // again): the drawing ends there, with no message and no keep question.
        GridEnv env;
        // Half a degree of latitude is about 56 km over 280 pixels, 5 pixels per km, so the size
        // check does not end the run before the Stop can.
        frmPic* w = BoxPicture(2, 4, 44.75, 45.25, 1000, 280);
        int looks = 0;
        ScriptedUi().yieldAction = [&looks] {
            if (BusyState <= 0) return;  // busy mode ending: its own rounds
            if (++looks >= 10)
                StopTask();
            else
                QThread::msleep(55);
        };
        DrawUtmGrid(*w, 1, kBlue, 0);
        // The margin above ten allows a few more looks while the task winds down.
        EXPECT_LT(looks, 15) << "the lines stop at the Stop";
        EXPECT_TRUE(Messages().empty());
        EXPECT_TRUE(env.chooser.questions.empty());
        EXPECT_EQ(BusyState, 0);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first three cases keep a valid corner and differ in picture kind; the last is a map, so
    // only its corner can rule the grid out.
    struct Case {
        const char* what;
        int16_t kind;
        float lat3;
    } cases[] = {{"plain", pictype::Plain, 44}, {"3D view", pictype::View3D, 44},
                 {"view from a unit", pictype::UnitView, 44}, {"corner not a number", pictype::Map, nan}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GridEnv env;
        frmPic* w = BoxPicture(2, 4, 44, 46, 200, 200, c.kind);
        w->lat3 = c.lat3;
        DrawUtmGrid(*w, 1, kBlue, 0);
        EXPECT_EQ(ColourCount(*w, kBlue), 0);
        // Checks the whole prompt list, not just message boxes.
        EXPECT_TRUE(ScriptedUi().prompts.empty());
        EXPECT_EQ(BusyState, 0);
    }
}

// Draws the same plan with skipping on and then off, and compares the images. The area crosses
// both the equator and the zone boundary at 42 E.
TEST(DrawUtmGrid, SkippingRepeatedLinesChangesNoPixel) {
    SelectGridSystem(std::string("UTM"));
    PictureGeoref g;
    g.Pictype = pictype::Map;
    g.ScaleWidth = g.ScaleHeight = 300;   // 2.6 km a pixel
    g.lon1 = g.lon4 = 40;
    g.lon2 = g.lon3 = 46.9f;
    g.lat1 = g.lat2 = 3.45f;
    g.lat3 = g.lat4 = -3.45f;
    for (float spacing : {11000.0f, 20000.0f, 50000.0f}) {
        SCOPED_TRACE(spacing);
        const UtmGridPlan plan = PlanUtmGrid(g, 3, spacing);
        ASSERT_EQ(plan.outcome, UtmGridPlan::Outcome::Ready);
        PictureBox box;
        box.SetPictureSize(300, 300);
        box.SetAutoRedraw(true);
        box.SetBackColor(0xFFFFFF);
        box.Cls();
        ASSERT_TRUE(DrawUtmGridLines(box, plan, kBlue, [] { return true; }, true));
        // A deep copy, so clearing and redrawing the box cannot alter the first result.
        const QImage fast = box.image().copy();
        box.Cls();
        ASSERT_TRUE(DrawUtmGridLines(box, plan, kBlue, [] { return true; }, false));
        EXPECT_EQ(fast, box.image());
    }
}

TEST(DrawUtmGrid, SampleMapAtOneHundredMetresIsRefusedAndTheMessageNamesTheGrid) {
    {
        SampleMapScope sample(false);
        ASSERT_EQ(sample.failed, "");
        const std::string saved = GridName;
        SelectGridSystem(std::string("UTM"));
        // Leaves only the prompts of the draw below for Messages() to count.
        ScriptedUi().Clear();
        const QImage before = sample.pic->Picture1->screenImage(false);
        DrawUtmGrid(*sample.pic, 0, kBlue, 0);
        EXPECT_EQ(sample.pic->Picture1->screenImage(false), before) << "lines a pixel apart paint it solid";
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], "Área grande demais para traçar a grade");
        EXPECT_TRUE(sample.keep.questions.empty());
        SelectGridSystem(saved);
    }
    // The grid drawn is UTM whichever grid the position texts use (the locator's included).
    GridEnv env;
    // Has to follow GridEnv, whose constructor selects UTM; its destructor still restores the
    // earlier grid.
    SelectGridSystem(std::string("QRA"));
    frmPic* w = BoxPicture(2, 4, 44, 46, 1000, 1000);
    DrawUtmGrid(*w, 2, kBlue, 0);
    const std::vector<std::string> m = Messages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NE(m[0].find(" mils)\r\nUTM\r\n"), std::string::npos) << m[0];
}
