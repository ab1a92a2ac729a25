// The horizon window driven through its handlers: the observer list, the heights read from the
// boxes, the plot (window saved under test-artifacts), an observer off the map, the readout at
// and beyond the frame's ends, the arrow keys, the export and the scale texts kept at closing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

#include "core/settings.h"
#include "core/text.h"
#include "coverage/frmHorizon.h"
#include "geo/georef.h"
#include "mapworld.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/cursorreadout.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/picturebox.h"
#include "toolkit/vbkeys.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// A 41 x 41 map of 100 m cells with a hill north-east, two units (the second named with blanks
// only, the first with leading blanks) in the middle and off the map.
struct HorizonScope {
    HorizonScope() {
        test::MakeFlatMap(41, 4, 100);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 41; ++x)
                ElevGrid.At(x, y) = static_cast<int16_t>(100 + 300 * std::exp(-(std::pow(x - 30, 2) + std::pow(y - 30, 2)) / 20));
        InitNetTables(1, 2, 1);
        Units[1].Name = FixedWidthText("  Alto", UnitNameWidth);
        Units[1].Lon = -43;
        Units[1].Lat = -22;
        Units[1].Elev = 100;
        Units[2].Name = FixedWidthText("", UnitNameWidth);
        Units[2].Lon = 10;
        Units[2].Lat = 10;
        CurrentUnit = 1;
        CursorLon = -43.01f;
        CursorLat = -22.01f;
        CursorElevation = 100;
        Plot.SensorH = 2;
        Plot.TargetH = 2;
        SaveSettingValue("AngleMin", "-10");
        SaveSettingValue("AngleMax", "10");
        ScriptedUi().Clear();
    }
    ~HorizonScope() {
        test::ClearMap();
        InitNetTables(1, 2, 1);
    }
};

int BluePixels(const PictureBox& box) {
    const QImage img = box.screenImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == 0x0000FFu ? 1 : 0;
    return n;
}

TEST(frmHorizon, LoadListsTheUnitsThenCursor) {
    HorizonScope scope;
    CurrentUnit = 9;  // beyond the table: the cursor entry
    frmHorizon w;
    ASSERT_EQ(w.Combo1->count(), 3);
    EXPECT_EQ(LangToUtf8(FromQ(w.Combo1->itemText(0))), "Alto");
    EXPECT_EQ(w.Combo1->itemText(1), QString());
    EXPECT_EQ(w.Combo1->itemText(2), QStringLiteral("Cursor"));
    EXPECT_EQ(w.Combo1->currentIndex(), 2);
    EXPECT_EQ(CurrentUnit, 3);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Horizonte visível"));
    EXPECT_EQ(CheckValue(w.Check1), 1);
    EXPECT_FALSE(w.Text2->isEnabled());
    EXPECT_EQ(w.Text2->text(), QStringLiteral("-10"));
    EXPECT_EQ(w.Label6->text(), QStringLiteral("Mínimo (°)"));
    SetCheckValue(w.Check1, 0);
    EXPECT_TRUE(w.Text2->isEnabled());
    EXPECT_TRUE(w.Text3->isEnabled());
    SetListIndex(w.Combo1, 0);
    EXPECT_EQ(w.Label3->text(), QStringLiteral("100"));
    EXPECT_EQ(w.PlotLeft, 0);
}

TEST(frmHorizon, ShowPlotsAndReadsTheHeights) {
    HorizonScope scope;
    frmHorizon w;
    struct Case {
        const char* what;
        const char* typed;
        float expected;
    };
    const Case cases[] = {{"zero", "0", 0.5f}, {"no number", "abc", 0.5f}, {"too high", "200000", 99999}, {"plain", "3", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.Text1->setText(QString::fromLatin1(c.typed));
        w.Text4->setText(QString::fromLatin1(c.typed));
        w.Command1_Click();
        EXPECT_FLOAT_EQ(Plot.SensorH, c.expected);
        EXPECT_FLOAT_EQ(Plot.TargetH, c.expected);
        EXPECT_EQ(w.Text1->text(), QString::fromLatin1(c.typed));  // the box keeps the typed text
        EXPECT_EQ(w.PlotLeft, 84);
    }
    EXPECT_EQ(CurrentUnit, 1);
    // The hill north-east rises above the horizon elsewhere.
    EXPECT_GT(w.Horizon.HorAngle[45], 5);
    EXPECT_LT(w.Horizon.HorAngle[225], 0);
    EXPECT_GT(BluePixels(*w.Picture1), 300);
    w.Picture1_MouseDown(84 + 45);
    EXPECT_TRUE(w.Line1().visible);
    EXPECT_EQ(w.Line1().x1, 84 + 45);
    // The unit observes: the map cursor moves to the horizon point.
    EXPECT_FLOAT_EQ(CursorLon, w.Horizon.HorLon[45]);
    EXPECT_FLOAT_EQ(CursorLat, w.Horizon.HorLat[45]);
    const std::string readout = LangToUtf8(FromQ(w.Label5->text()));
    EXPECT_NE(readout.find(" Azimute = " + LangToUtf8(AzimuthText(45)) + "  Ângulo de elevação no horizonte = "),
              std::string::npos) << readout;
    EXPECT_NE(readout.find(" km"), std::string::npos);
    w.show();
    EXPECT_FALSE(test::GrabAndSave(w, "coverage_horizon_window.png").isNull());
}

TEST(frmHorizon, ReadoutClampsToTheFrameAndFollowsTheArrowKeys) {
    HorizonScope scope;
    frmHorizon w;
    w.Picture1_MouseDown(200);  // no plot yet
    EXPECT_FALSE(w.Line1().visible);
    EXPECT_TRUE(w.Label5->text().isEmpty());
    SetListIndex(w.Combo1, 2);  // the cursor observes
    w.Command1_Click();
    ASSERT_EQ(w.PlotLeft, 84);
    EXPECT_EQ(CurrentUnit, 3);
    const float cursorLon = CursorLon;
    w.Picture1_MouseDown(5);
    EXPECT_EQ(w.Line1().x1, 84);
    w.Picture1_MouseDown(530);
    EXPECT_EQ(w.Line1().x1, 84 + 360);
    EXPECT_NE(LangToUtf8(FromQ(w.Label5->text())).find("Azimute = " + LangToUtf8(AzimuthText(0)) + " "),
              std::string::npos);
    EXPECT_EQ(CursorLon, cursorLon);  // the cursor as observer stays where it is
    w.Picture1_KeyDown(vbkey::Left);
    EXPECT_EQ(w.Line1().x1, 84 + 359);
    w.Picture1_KeyDown(vbkey::Right);
    w.Picture1_KeyDown(vbkey::Right);
    EXPECT_EQ(w.Line1().x1, 84 + 360);
    // Esc on the plot closes the window.
    w.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.Picture1, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST(frmHorizon, ObserverOffTheMapLeavesNoPlot) {
    HorizonScope scope;
    frmHorizon w;
    w.Command1_Click();
    ASSERT_GT(BluePixels(*w.Picture1), 300);
    SetListIndex(w.Combo1, 1);  // the unit off the map
    w.Command1_Click();
    EXPECT_EQ(w.PlotLeft, 0);
    EXPECT_EQ(BluePixels(*w.Picture1), 0);  // the former plot is gone
    w.Command3_Click();  // nothing to export
    EXPECT_TRUE(ScriptedUi().prompts.empty());
}

TEST(frmHorizon, ManualScaleBoundsOutOfRange) {
    HorizonScope scope;
    frmHorizon w;
    SetCheckValue(w.Check1, 0);
    w.Text2->setText(QStringLiteral("95"));
    w.Text3->setText(QStringLiteral("-100"));
    w.Command1_Click();
    EXPECT_EQ(w.PlotLeft, 84);
    EXPECT_EQ(w.Text2->text(), QStringLiteral("95"));  // the boxes are not rewritten
}

TEST(frmHorizon, ExportWritesTheTablesAndOpensThem) {
    HorizonScope scope;
    frmHorizon w;
    w.Command3_Click();  // before a plot: nothing
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    w.Command1_Click();
    const std::string path = test::TempDir() + "/Área de Trabalho/horizonte.txt";
    test::WriteFileBytes(path, "old");
    ScriptedUi().fileAnswers = {path};
    w.Command3_Click();
    ASSERT_GE(ScriptedUi().prompts.size(), 2u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "save");
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].title), "Exportar horizonte para arquivo");
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts.back().text, path);
    const std::string text = test::ReadFileBytes(path);
    int lines = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 363);
    EXPECT_EQ(text.substr(0, 11), "Observar de");
    EXPECT_NE(text.find("\r\nAlto\t"), std::string::npos);  // the trimmed observer name
    // A cancelled picker writes nothing.
    ScriptedUi().Clear();
    w.Command3_Click();
    EXPECT_EQ(ScriptedUi().prompts.size(), 1u);
}

TEST(frmHorizon, ClosingKeepsTheScaleTexts) {
    HorizonScope scope;
    {
        frmHorizon w;
        w.Text2->setText(QStringLiteral("-3,5"));
        w.Text3->setText(QStringLiteral("abc"));
        w.reject();
    }
    EXPECT_EQ(GetSettingValue("AngleMin", ""), "-3,5");
    EXPECT_EQ(GetSettingValue("AngleMax", ""), "abc");
    frmHorizon again;
    EXPECT_EQ(again.Text2->text(), QStringLiteral("-3,5"));
}

}  // namespace
}  // namespace vantrel
