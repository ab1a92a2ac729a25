// The visual coverage dialog driven through its handlers: the observer list with "Cursor" last,
// the names trimmed into the unit records, the clamps of the run, the target kind stored at once,
// the outline and fill styles with their colours, and the menu command running the coverage
// after "Mostrar" (window saved under test-artifacts).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "../pictures/pichost.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/frmVisual.h"
#include "coverage/visual.h"
#include "geo/georef.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// Puts the shared unit tables, plot settings and scripted answers into a known state, which each
// dialog built afterwards reads in its constructor. The tests then type into the widgets, call the
// handlers and compare the globals that Apply writes back. Declare the scope before the dialog:
// the dialog must load from these values and be destroyed before the tables are reset.
struct VisualDialogScope {
    VisualDialogScope() {
        InitNetTables(1, 2, 1);
        Units[1].Name = FixedWidthText("  Alto", UnitNameWidth);
        Units[2].Name = FixedWidthText("Baixo", UnitNameWidth);
        test::VisualObserver(2, 1, 0.01f, 50);
        // Bit 1 is the fill box Check1(2) and bit 2 is Check1(3); bit 4 belongs to neither and is
        // there to show that Apply preserves it.
        Plot.Area = 1 | 4;
        Plot.Contour = 0;
        Plot.ColorContour = 0;
        Plot.VisualColor = 0x00FFFF;
        ScriptedUi().Clear();
    }
    ~VisualDialogScope() {
        // A runner installed by a test may capture that test's locals by reference, so it must not
        // outlast the test.
        SetModalRunner(nullptr);
        InitNetTables(1, 2, 1);
    }
};

TEST(frmVisual, LoadFillsTheBoxesAndTrimsTheNames) {
    VisualDialogScope scope;
    frmVisual w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Cobertura visual"));
    // Two units plus the closing "Cursor" entry.
    ASSERT_EQ(w.Combo1->count(), 3);
    EXPECT_EQ(w.Combo1->itemText(0), QStringLiteral("Alto"));
    EXPECT_EQ(w.Combo1->itemText(2), QStringLiteral("Cursor"));
    EXPECT_EQ(Units[1].Name, FixedWidthText("Alto", UnitNameWidth));  // written back trimmed
    EXPECT_EQ(w.Combo1->currentIndex(), 0);
    EXPECT_EQ(w.Text7->text(), QStringLiteral("50"));
    EXPECT_EQ(w.Label7->text(), QStringLiteral("Mínimo (°)"));
    EXPECT_EQ(w.Label6->text(), QStringLiteral("Mínimo (°)"));
    EXPECT_EQ(w.Label4->text(), QStringLiteral("Máximo (°)"));
    EXPECT_EQ(w.Label9->text(), QStringLiteral("Passo (°)"));
    EXPECT_TRUE(w.Option2(0)->isChecked());
    EXPECT_EQ(CheckValue(w.Check1(1)), 0);
    EXPECT_EQ(CheckValue(w.Check1(2)), 1);
    EXPECT_EQ(CheckValue(w.Check1(3)), 0);
    EXPECT_FALSE(w.Command2(1)->isEnabled());
    EXPECT_TRUE(w.Command2(2)->isEnabled());
    // isHidden() reports the explicit hide flag, so it works on a dialog that was never shown;
    // isVisible() would be false for every widget here.
    EXPECT_TRUE(w.Command4->isHidden());
    EXPECT_EQ(frmVisual::TextColour(w.Check1(2)), 0x00FFFFu);
}

TEST(frmVisual, CursorChosenStaysChosen) {
    VisualDialogScope scope;
    {
        frmVisual w;
        SetListIndex(w.Combo1, 2);
        w.Apply_Click();
        // List index 2 becomes unit 3, one past the two real units, and that number stands for the
        // cursor.
        EXPECT_EQ(CurrentUnit, 3);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    frmVisual again;
    EXPECT_EQ(again.Combo1->currentIndex(), 2);
    CurrentUnit = 0;  // outside the table: the cursor too
    frmVisual third;
    EXPECT_EQ(third.Combo1->currentIndex(), 2);
    // Loading alone replaces the invalid 0 with 3; Apply was not called on this dialog.
    EXPECT_EQ(CurrentUnit, 3);
}

TEST(frmVisual, RunBringsEveryNumberWithinItsRange) {
    struct Case {
        const char* what;
        // A pointer to member, because each case needs the box of a dialog that is not built until
        // the loop runs.
        QLineEdit* frmVisual::*box;
        const char* typed;
        float* value;
        float expected;
    };
    VisualDialogScope scope;
    // Some limits depend on another field: a minimum range of 80 drops to the loaded maximum of
    // 50, and a highest angle of -95 rises to the lowest one, -89.
    const Case cases[] = {
        {"step 0", &frmVisual::Text5, "0", &Plot.AztInc, 0.01f},
        {"step 90", &frmVisual::Text5, "90", &Plot.AztInc, 45},
        {"step no number", &frmVisual::Text5, "abc", &Plot.AztInc, 1},
        {"eye height 0", &frmVisual::Text1, "0", &Plot.SensorH, 0.5f},
        {"eye height no number", &frmVisual::Text1, "x", &Plot.SensorH, 2},
        {"target 200000", &frmVisual::Text2, "200000", &Plot.TargetH, 99999},
        {"azimuth -5", &frmVisual::Text3, "-5", &Plot.AztMin, 0},
        {"azimuth 400", &frmVisual::Text4, "400", &Plot.AztMax, 360},
        {"minimum range above the maximum", &frmVisual::Text6, "80", &Plot.DMin, 50},
        {"maximum range 5000", &frmVisual::Text7, "5000", &Plot.DMax, 1000},
        {"lowest angle -90", &frmVisual::Text8, "-90", &VisualAngleMin, -89},
        {"highest angle below the lowest", &frmVisual::Text9, "-95", &VisualAngleMax, -89},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the globals for each case, since the previous Apply has overwritten them.
        VisualDialogScope fresh;
        frmVisual w;
        (w.*c.box)->setText(QString::fromLatin1(c.typed));
        w.Apply_Click();
        EXPECT_FLOAT_EQ(*c.value, c.expected);
    }
    {
        SCOPED_TRACE("maximum angle below a typed minimum");
        VisualDialogScope fresh;
        frmVisual w;
        w.Text8->setText(QStringLiteral("10"));
        w.Text9->setText(QStringLiteral("5"));
        w.Apply_Click();
        // Both boxes are read in the same Apply, so the maximum of 5 is raised to the 10 just
        // typed, not held against the minimum loaded earlier.
        EXPECT_FLOAT_EQ(VisualAngleMin, 10);
        EXPECT_FLOAT_EQ(VisualAngleMax, 10);
    }
}

TEST(frmVisual, TargetKindIsStoredAtOnceAlsoWhenCancelled) {
    VisualDialogScope scope;
    frmVisual w;
    // Changing the option runs its handler, which writes the global and the caption without
    // waiting for Apply; Cancel does not undo it.
    SetOptionValue(w.Option2(1), true);
    EXPECT_FALSE(VisualAboveGround);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Altitude do objetivo acima do nível do mar (m)"));
    w.Cancel->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(VisualAboveGround);
    EXPECT_FLOAT_EQ(Plot.AztInc, 1);
}

TEST(frmVisual, OutlineThicknessAndColours) {
    VisualDialogScope scope;
    frmVisual w;
    SetCheckValue(w.Check1(1), 1);
    EXPECT_TRUE(w.Command2(1)->isEnabled());
    EXPECT_FALSE(w.Command4->isHidden());
    // The bold caption of Check1(1) is what records a thick outline; Apply turns it into Contour
    // 2.
    w.Command4_Click();
    EXPECT_TRUE(w.Check1(1)->font().bold());
    EXPECT_FALSE(w.Command4->font().bold());
    SetCheckValue(w.Check1(1), 0);  // the bold caption stays, the buttons go
    EXPECT_FALSE(w.Command2(1)->isEnabled());
    EXPECT_TRUE(w.Command4->isHidden());
    SetCheckValue(w.Check1(1), 1);
    // Taken in order: the first answer goes to the outline colour, the second to the fill colour.
    ScriptedUi().colorAnswers = {0x0000FF, 0x00FF00};
    w.Command2_Click(1);
    w.Command2_Click(2);
    SetCheckValue(w.Check1(3), 1);
    w.show();
    EXPECT_FALSE(test::GrabAndSave(w, "coverage_visual_dialog.png").isNull());
    w.Apply_Click();
    EXPECT_EQ(Plot.Contour, 2);
    EXPECT_EQ(Plot.ColorContour, 0x0000FF);
    EXPECT_EQ(Plot.VisualColor, 0x00FF00);
    // 1 | 4 from the scope plus bit 2 from Check1(3), giving 7.
    EXPECT_EQ(Plot.Area, 1 | 2 | 4);  // other bits kept
    // A thick outline opens bold; a cancelled colour dialog keeps the colour.
    frmVisual again;
    EXPECT_TRUE(again.Check1(1)->font().bold());
    EXPECT_FALSE(again.Command4->isHidden());
    // Both scripted answers are used up by now, so this click counts as a cancelled dialog.
    again.Command2_Click(1);
    EXPECT_EQ(frmVisual::TextColour(again.Check1(1)), 0x0000FFu);
}

TEST(frmVisual, MenuCommandRunsTheCoverageAfterMostrar) {
    VisualDialogScope scope;
    test::PictureEnv env;
    test::MakeFlatMap(41, 4, 100);
    // One pixel per map cell, so distances in the picture can be counted in cells of 100 m.
    frmPic* pic = test::OpenMapPicture(41, 41);
    Units[1].Lon = -43;
    Units[1].Lat = -22;
    Units[1].Elev = 100;
    KeepSilently = true;
    int shown = 0;
    // Stands in for the user while the command waits on its modal dialog: it types a 1 km range
    // and presses the real button, and the returned result decides whether the coverage runs.
    SetModalRunner([&shown](QDialog& d) {
        ++shown;
        auto& w = dynamic_cast<frmVisual&>(d);
        w.Text7->setText(QStringLiteral("1"));
        w.Apply->click();
        return d.result();
    });
    ShowVisualCoverage(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_FLOAT_EQ(Plot.DMax, 1);
    int filled = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) filled += (pic->Picture1->Point(x, y) & 0xFFFFFF) == 0x00FFFF ? 1 : 0;
    // A range of 1 km is 10 cells, so a full disc holds about 3.14 * 10 * 10 = 314 pixels; the
    // loose bounds allow for rounding at the rim.
    EXPECT_GT(filled, 100);  // the circle of 10 cells around the unit
    EXPECT_LT(filled, 400);
    // Cancelled: nothing runs.
    SetModalRunner([](QDialog& d) {
        d.reject();
        return d.result();
    });
    // Wipes the first disc; otherwise the pixel checked below, five cells from the unit, would
    // still be coloured from the accepted run.
    pic->Picture1->image().fill(Qt::white);
    ShowVisualCoverage(nullptr);
    EXPECT_EQ(pic->Picture1->Point(25, 20) & 0xFFFFFF, 0xFFFFFF);
    test::ClearMap();
}

}  // namespace
}  // namespace vantrel
