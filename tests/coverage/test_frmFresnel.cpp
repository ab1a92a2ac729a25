// The Fresnel coverage dialog: what it opens with (stored band or 0.55 / 1.05, trimmed unit
// names, the common networks), the run button's guards and clamps, "Sólido" acting at once, Esc,
// the colour button, the settings written, the run reaching the coverage, and a screenshot.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <string>

#include "fresnelscope.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/fresnel.h"
#include "coverage/frmFresnel.h"
#include "geo/georef.h"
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

// Three units ("  Alto " with blanks, "Vale", "Morro" disabled) and three networks: 1 holds units 1
// and 2, 2 holds units 1 and 3, 3 holds units 1 and 2 again. Settings in a portable file of
// their own that holds neither FresnelMin nor FresnelMax.
// Settings in a portable file of their own holding one unrelated key.
struct IniScope {
    std::string ini;
    std::string savedIni;
    IniScope() {
        static int run = 0;
        ini = test::TempDir() + "/fresnel" + std::to_string(++run) + "/vnw.ini";
        test::WriteFileBytes(ini, "Other\tkept\r\n");
        savedIni = IniPath;
        IniPath = ini;
    }
    ~IniScope() { IniPath = savedIni; }
    std::string Ini() const { return test::ReadFileBytes(ini); }
};

struct DialogScope : IniScope {
    DialogScope() {
        InitNetTables(3, 3, 1);
        Units[1].Name = FixedWidthText("  Alto", UnitNameWidth);
        Units[2].Name = FixedWidthText("Vale", UnitNameWidth);
        Units[3].Name = FixedWidthText("Morro", UnitNameWidth);
        Units[3].Flags = 0;
        for (int16_t n = 1; n <= 3; ++n) Nets[static_cast<size_t>(n)].Name = "Rede " + std::to_string(n);
        NetRole(1, 1) = NetRole(1, 2) = 0x80;
        NetRole(2, 1) = NetRole(2, 3) = 0x80;
        NetRole(3, 1) = NetRole(3, 2) = 0x81;
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 3;
        Plot.DMin = 0.5f;
        Plot.DMax = 40;
        Plot.AztMin = -10;
        Plot.AztMax = 400;
        Plot.ColorArea = 0x00FFFF;
        CovOptions = 0;
        FresnelClearanceMin = 0.2f;
        FresnelClearanceMax = 0.3f;
        test::ScriptedUi().Clear();
    }
    ~DialogScope() {
        SetModalRunner(nullptr);
        InitNetTables(1, 2, 1);
        CovOptions = 0;
    }
};

std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
std::string Entry(QComboBox* box, int i) { return FromQ(box->itemText(i)); }

TEST(frmFresnel, OpensWithTheDefaultBandTrimmedNamesAndTheCommonNetworks) {
    DialogScope s;
    frmFresnel d;
    EXPECT_EQ(FromQ(d.windowTitle()), L("Cobertura de zona de Fresnel"));
    EXPECT_EQ(FromQ(d.Frame3->title()), L("Limite de azimute") + " (" + DegreeSign + ")");
    EXPECT_EQ(Text(d.Text1), SingleTextExact(0.55f));
    EXPECT_EQ(Text(d.Text2), SingleTextExact(1.05f));
    EXPECT_EQ(FresnelClearanceMin, 0.55f);
    EXPECT_EQ(FresnelClearanceMax, 1.05f);
    EXPECT_EQ(Text(d.Text3), SingleTextExact(0.5f));
    EXPECT_EQ(Text(d.Text4), SingleTextExact(40));
    EXPECT_EQ(Text(d.Text5), SingleTextExact(0));    // the azimuths brought within 0..360
    EXPECT_EQ(Text(d.Text6), SingleTextExact(360));
    EXPECT_EQ(Plot.AztMin, -10);                       // ... only in the boxes
    EXPECT_EQ(Units[1].Name, "Alto");
    EXPECT_EQ(Units[2].Name, "Vale");
    ASSERT_EQ(d.Combo2(0)->count(), 3);
    EXPECT_EQ(Entry(d.Combo2(0), 0), "Alto");
    EXPECT_EQ(d.Combo2(0)->currentIndex(), 0);
    EXPECT_EQ(d.Combo2(1)->currentIndex(), 1);
    // Networks 1 and 3 hold both units; LinkNet 3 is chosen.
    ASSERT_EQ(d.Combo3->count(), 2);
    EXPECT_EQ(Entry(d.Combo3, 0), "Rede 1");
    EXPECT_EQ(Entry(d.Combo3, 1), "Rede 3");
    EXPECT_EQ(d.Combo3->currentIndex(), 1);
    EXPECT_EQ(d.NetOfEntry[1], 3);
    EXPECT_TRUE(d.Command1->isEnabled());
    EXPECT_EQ(d.ShapeColour(), 0x00FFFF);
    EXPECT_EQ(CheckValue(d.Check1), 0);
    d.show();
    const QImage shot = test::GrabAndSave(d, "frmFresnel.png");
    // The swatch shows yellow.
    const QPoint swatch = d.Shape1->mapTo(&d, d.Shape1->rect().center());
    EXPECT_EQ(shot.pixel(swatch) & 0xFFFFFF, 0xFFFF00u);
}

TEST(frmFresnel, StoredBandIsShown) {
    DialogScope s;
    SaveSettingValue("FresnelMin", "0.6");
    SaveSettingValue("FresnelMax", "0.9");
    frmFresnel d;
    EXPECT_EQ(FresnelClearanceMin, 0.6f);
    EXPECT_EQ(FresnelClearanceMax, 0.9f);
    EXPECT_EQ(Text(d.Text1), SingleTextExact(0.6f));
    // A stored text that is no number leaves the band as it was.
    SaveSettingValue("FresnelMax", "abc");
    frmFresnel e;
    EXPECT_EQ(FresnelClearanceMax, 0.9f);
}

TEST(frmFresnel, NetworkListFollowsTheUnits) {
    DialogScope s;
    frmFresnel d;
    // The same unit twice: its networks are listed, but the run button stays disabled.
    SetListIndex(d.Combo2(1), 0);
    EXPECT_EQ(d.Combo3->count(), 3);
    EXPECT_FALSE(d.Command1->isEnabled());
    // A disabled unit: only "Sem rede comum".
    SetListIndex(d.Combo2(1), 2);
    ASSERT_EQ(d.Combo3->count(), 1);
    EXPECT_EQ(Entry(d.Combo3, 0), L("Sem rede comum"));
    EXPECT_FALSE(d.Command1->isEnabled());
    // Two enabled units with a common network again; LinkNet 3 is not among {2}: the first.
    Units[3].Flags = 1;
    LinkNet = 3;
    SetListIndex(d.Combo2(1), 2);
    ASSERT_EQ(d.Combo3->count(), 1);
    EXPECT_EQ(Entry(d.Combo3, 0), "Rede 2");
    EXPECT_EQ(d.Combo3->currentIndex(), 0);
    EXPECT_TRUE(d.Command1->isEnabled());
    // The run with the same unit twice does nothing.
    SetListIndex(d.Combo2(1), 0);
    d.Command1_Click();
    EXPECT_FALSE(d.RunRequested);
    EXPECT_EQ(LinkUnitB, 2);
    // A stored unit number beyond the list: the network list follows the units the lists show.
    LinkUnitA = 50;
    LinkUnitB = 2;
    LinkNet = 1;
    frmFresnel e;
    EXPECT_EQ(e.Combo2(0)->currentIndex(), 0);
    EXPECT_EQ(e.Combo3->count(), 2);
    EXPECT_TRUE(e.Command1->isEnabled());
}

TEST(frmFresnel, RunClampsStoresAndWritesOnlyTheBand) {
    struct Case {
        const char *t1, *t2, *t3, *t4, *t5, *t6;
        float min, max, dMin, dMax, aztMin, aztMax;
    } const cases[] = {
        // Text1 > Text2: both bounds take Text2; Text3 > Text4: both distances take Text4.
        {"0.9", "0.7", "30", "20", "10", "350", 0.7f, 0.7f, 20, 20, 10, 350},
        {"-5000", "5000", "0", "5000", "-20", "720", -1000, 1000, 0.001f, 1000, 0, 360},
        {"0.5", "0.8", "0.0001", "0.0002", "300", "60", 0.5f, 0.8f, 0.001f, 0.001f, 300, 60},
        // Boxes holding no number leave their settings as they were.
        {"x", "0.8", "y", "12", "", "z", 0.2f, 0.8f, 0.5f, 12, -10, 400},
    };
    for (const Case& c : cases) {
        DialogScope s;
        frmFresnel d;
        FresnelClearanceMin = 0.2f;
        FresnelClearanceMax = 0.3f;
        SetText(d.Text1, std::string(c.t1));
        SetText(d.Text2, std::string(c.t2));
        SetText(d.Text3, std::string(c.t3));
        SetText(d.Text4, std::string(c.t4));
        SetText(d.Text5, std::string(c.t5));
        SetText(d.Text6, std::string(c.t6));
        d.SetShapeColour(0x123456);
        SetListIndex(d.Combo3, 0);
        d.Command1_Click();
        EXPECT_TRUE(d.RunRequested) << c.t1;
        EXPECT_EQ(LinkUnitA, 1);
        EXPECT_EQ(LinkUnitB, 2);
        EXPECT_EQ(LinkNet, 1);
        EXPECT_EQ(Plot.ColorArea, 0x123456);
        EXPECT_EQ(FresnelClearanceMin, c.min) << c.t1;
        EXPECT_EQ(FresnelClearanceMax, c.max) << c.t1;
        EXPECT_EQ(Plot.DMin, c.dMin) << c.t3;
        EXPECT_EQ(Plot.DMax, c.dMax) << c.t3;
        EXPECT_EQ(Plot.AztMin, c.aztMin) << c.t5;
        EXPECT_EQ(Plot.AztMax, c.aztMax) << c.t5;
        EXPECT_FLOAT_EQ(static_cast<float>(Val(GetSettingValue("FresnelMin", ""))), c.min);
        EXPECT_FLOAT_EQ(static_cast<float>(Val(GetSettingValue("FresnelMax", ""))), c.max);
        // Only the band reaches the settings.
        const std::string ini = s.Ini();
        EXPECT_NE(ini.find("Other\tkept"), std::string::npos);
        EXPECT_EQ(std::count(ini.begin(), ini.end(), '\t'), 3) << ini;
    }
}

TEST(frmFresnel, LiveChecksMarkBoxesOutsideTheirRanges) {
    DialogScope s;
    frmFresnel d;
    auto red = [](QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); };
    SetText(d.Text1, std::string("2"));  // above Text2 (1.05): both marked
    EXPECT_TRUE(red(d.Text1));
    EXPECT_TRUE(red(d.Text2));
    SetText(d.Text2, std::string("3"));
    EXPECT_FALSE(red(d.Text1));
    EXPECT_FALSE(red(d.Text2));
    SetText(d.Text3, std::string("0"));  // below 0.001
    EXPECT_TRUE(red(d.Text3));
    EXPECT_FALSE(red(d.Text4));
    SetText(d.Text6, std::string("361"));
    EXPECT_TRUE(red(d.Text6));
    EXPECT_FALSE(red(d.Text5));
}

TEST(frmFresnel, SolidActsAtOnceAndEscCancelsFromAnyBox) {
    DialogScope s;
    CovOptions = covopt::Solid | covopt::Sound;
    int result = -1;
    bool run = true;
    SetModalRunner([&](QDialog& dialog) {
        auto& d = static_cast<frmFresnel&>(dialog);
        EXPECT_EQ(CheckValue(d.Check1), 1);
        SetCheckValue(d.Check1, 0);
        EXPECT_EQ(CovOptions, covopt::Sound);  // at once
        SetText(d.Text2, std::string("0.9"));
        d.show();
        d.Text4->setFocus();
        QTest::keyClick(d.Text4, Qt::Key_Escape);
        result = dialog.result();
        run = d.RunRequested;
        return result;
    });
    ShowFresnelDialog(nullptr);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(run);
    EXPECT_EQ(CovOptions, covopt::Sound);     // stays cleared after the cancel
    EXPECT_EQ(FresnelClearanceMax, 1.05f);    // the band as loaded, not the typed 0.9
    EXPECT_EQ(s.Ini(), "Other\tkept\r\n");    // nothing written
}

TEST(frmFresnel, ColourButtonPicksAndKeepsOnCancel) {
    DialogScope s;
    frmFresnel d;
    test::ScriptedUi().colorAnswers = {0x0000FF};
    d.Command2_Click();
    EXPECT_EQ(d.ShapeColour(), 0x0000FF);
    d.Command2_Click();  // no answer queued: cancelled
    EXPECT_EQ(d.ShapeColour(), 0x0000FF);
}

TEST(frmFresnel, MostrarRunsTheCoverageOnTheActivePicture) {
    IniScope settings;
    test::FresnelScope s;
    SetModalRunner([](QDialog& dialog) {
        auto& d = static_cast<frmFresnel&>(dialog);
        EXPECT_EQ(d.Combo3->count(), 1);
        EXPECT_TRUE(d.Command1->isEnabled());
        SetCheckValue(d.Check1, 0);
        d.Command1_Click();
        return dialog.result();
    });
    SetWorkerSlots(2);
    ShowFresnelDialog(nullptr);
    SetModalRunner(nullptr);
    EXPECT_EQ(LastFresnelStats.end, FresnelRunStats::End::Finished);
    EXPECT_EQ(LastFresnelStats.raysCast, 76);
    EXPECT_GT(LastFresnelStats.painted, 20);
    EXPECT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(CovOptions, 0);  // "Sólido" cleared: the colour was ANDed into the white map
    EXPECT_EQ(s.At(10, 7), test::kPainted);
}

}  // namespace
}  // namespace vantrel
