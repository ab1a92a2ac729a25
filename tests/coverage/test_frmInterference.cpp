// The interference coverage dialog: the common-network list, the minimum signal per unit, the
// values stored at once and by the run, the swap, the delay controls, and screenshots of the
// dialog with and without the delay test under test-artifacts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/settings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/frmInterference.h"
#include "covscope.h"
#include "toolkit/controls.h"

namespace vantrel {
namespace {

using test::GridScope;

// Four units, all members of network 1, units 1..3 also of network 2.
struct DialogScope : GridScope {
    DialogScope() : GridScope(101, 4, "dlg") {
        InitNetTables(2, 4, 1);
        for (int16_t u = 1; u <= 4; ++u) {
            Units[static_cast<size_t>(u)].Name = FixedWidthText("Est " + std::to_string(u), UnitNameWidth);
            Units[static_cast<size_t>(u)].Flags = 1;
            NetRole(1, u) = 0x80;
            NetSystem(1, u) = 1;
            if (u <= 3) {
                NetRole(2, u) = 0x80;
                NetSystem(2, u) = 1;
            }
        }
        Nets[1].Name = FixedWidthText("Rede A", NetNameWidth);
        Nets[2].Name = FixedWidthText("Rede B", NetNameWidth);
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 2;
        Plot.ThresholdMode = 1;
        CombCellSize = 5;
        CovOptions = 0;
        const char* keys[8][2] = {{"CovLow", "-107"}, {"IntfUnit", "3"},  {"IntfColor", "255"}, {"IntfSI", "10"},
                                  {"IntfAD", "0"},     {"IntfADcol", "65535"}, {"IntfTO1", "0"}, {"IntfTO2", "0"}};
        for (auto& kv : keys) SaveSettingValue(kv[0], kv[1]);
    }
};

std::string Text(const QLineEdit* box) { return FromQ(box->text()); }

TEST(frmInterference, CommonNetworksAndTheRunButton) {
    DialogScope s;
    frmInterference dlg;
    EXPECT_EQ(FromQ(dlg.windowTitle()), L("Cobertura interferente"));
    EXPECT_EQ(dlg.Combo6->count(), 2);
    EXPECT_EQ(dlg.Combo6->currentIndex(), 1);  // LinkNet 2 is listed second
    EXPECT_EQ(FromQ(dlg.Label1->text()), "2" + L(" rede(s) comum(s)"));
    EXPECT_TRUE(dlg.Command2->isEnabled());
    // Unit 4 is no member of network 2.
    SetListIndex(dlg.Combo1(1), 3);
    EXPECT_EQ(dlg.Combo6->count(), 1);
    EXPECT_EQ(dlg.Combo6->currentIndex(), 0);  // LinkNet not listed: the first
    // Two lists on the same unit.
    SetListIndex(dlg.Combo1(1), 0);
    EXPECT_EQ(FromQ(dlg.Label1->text()), L("Sem rede comum"));
    EXPECT_FALSE(dlg.Command2->isEnabled());
    // "Inverter" swaps the transmitters and rebuilds the list.
    SetListIndex(dlg.Combo1(1), 2);
    dlg.Command6_Click();
    EXPECT_EQ(dlg.Combo1(0)->currentIndex(), 2);
    EXPECT_EQ(dlg.Combo1(1)->currentIndex(), 0);
    EXPECT_EQ(dlg.WantedUnit, 3);
    EXPECT_EQ(dlg.InterfererUnit, 1);
    EXPECT_EQ(dlg.Combo6->count(), 2);
    // The minimum S/I is stored at once, its setting only by the run.
    SetText(dlg.Text2, QStringLiteral("9"));
    EXPECT_FLOAT_EQ(IntfMinSI, 9);
    EXPECT_EQ(GetSettingValue("IntfSI", "none"), "10");
    EXPECT_EQ(GetSettingValue("IntfUnit", "none"), "3");
    dlg.Command2_Click();
    EXPECT_TRUE(dlg.RunRequested);
    EXPECT_EQ(LinkUnitA, 3);
    EXPECT_EQ(InterferingUnit, 1);
    EXPECT_EQ(LinkUnitB, 2);
    EXPECT_EQ(LinkNet, 2);
    EXPECT_EQ(GetSettingValue("IntfSI", "none"), "9");
    EXPECT_EQ(GetSettingValue("IntfUnit", "none"), "1");
    EXPECT_EQ(GetSettingValue("IntfColor", "none"), "255");
    EXPECT_EQ(GetSettingValue("IntfADcol", "none"), "65535");
    EXPECT_EQ(GetSettingValue("CovLow", "none"), "-107");
}

TEST(frmInterference, MinimumSignalPerUnit) {
    DialogScope s;
    SaveSettingValue("CovLow", "-90");
    frmInterference dlg;
    EXPECT_EQ(Text(dlg.Text1), "-90.0");
    dlg.Option1(0)->click();
    EXPECT_EQ(Text(dlg.Text1), "1");
    EXPECT_FLOAT_EQ(CovLevelLow, -90);  // a unit change never stores
    dlg.Option1(1)->click();
    EXPECT_EQ(Text(dlg.Text1), "-90.0");
    dlg.Option1(2)->click();
    struct Case {
        const char* typed;
        float stored;
    };
    for (const Case& c : {Case{"0", -200}, Case{"1", -107}, Case{"1000", -47}, Case{"-5", -200}}) {
        SCOPED_TRACE(c.typed);
        DialogScope t;
        frmInterference d;
        d.Option1(2)->click();
        SetText(d.Text1, QString::fromLatin1(c.typed));
        d.Command2_Click();
        EXPECT_NEAR(CovLevelLow, c.stored, 1e-4);
        EXPECT_EQ(Plot.ThresholdMode, 2);
    }
}

TEST(frmInterference, StoredSettingsAndDelays) {
    DialogScope s;
    SaveSettingValue("IntfSI", "100");
    SaveSettingValue("IntfTO1", "0.5");
    SaveSettingValue("IntfTO2", "0.25");
    frmInterference dlg;
    EXPECT_EQ(Text(dlg.Text2), "50");
    EXPECT_FLOAT_EQ(IntfMinSI, 50);  // stored at once
    EXPECT_FALSE(dlg.Text6->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.Command6->isVisibleTo(&dlg));
    SetCheckValue(dlg.Check3, 1);
    EXPECT_TRUE(dlg.Text6->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.Command6->isVisibleTo(&dlg));
    EXPECT_EQ(FromQ(dlg.Frame2->title()), "Tx #1");
    SetText(dlg.Text6, QStringLiteral("-3"));
    dlg.Command2_Click();
    EXPECT_FLOAT_EQ(IntfMaxDelay, 0);  // negative: no delay test
    {
        // Delay unticked: the maximum is 0, the activation delays stay.
        DialogScope t;
        SaveSettingValue("IntfAD", "0.001");
        SaveSettingValue("IntfTO1", "0.5");
        frmInterference d;
        EXPECT_EQ(CheckValue(d.Check3), 1);
        SetCheckValue(d.Check3, 0);
        EXPECT_EQ(FromQ(d.Frame2->title()), L("Sinal desejado"));
        d.Command2_Click();
        EXPECT_FLOAT_EQ(IntfMaxDelay, 0);
        EXPECT_FLOAT_EQ(IntfTxDelay1, 0.5f);
        EXPECT_EQ(GetSettingValue("IntfAD", ""), "0");
    }
    // Cell size and option bits are stored at once.
    DialogScope u;
    frmInterference d;
    SetText(d.Text3, QStringLiteral("12"));
    EXPECT_EQ(CombCellSize, 12);
    SetCheckValue(d.Check4, 1);
    EXPECT_TRUE(CovOptions & covopt::Solid);
    SetCheckValue(d.Check6, 0);
    EXPECT_TRUE(CovOptions & covopt::NoPatternDisc);
}

TEST(frmInterference, NetworkAntennasAndThePatternViewer) {
    DialogScope s;
    SystemAntenna.assign(Systems.size(), "");
    SystemAntenna[1] = "yagi.ant";
    NetAntAzt(2, 1) = 10000 + 3;  // unit 1 aims at unit 3
    NetAntElv(2, 1) = 0;
    NetAntAzt(2, 2) = 455;
    NetAntElv(2, 2) = -25;
    s.Place(3, 90, 50);
    s.Place(1, 10, 50);
    frmInterference dlg;
    SetCheckValue(dlg.Check8, 1);
    EXPECT_TRUE(CovOptions & covopt::NetworkAntennas);
    EXPECT_FALSE(dlg.Combo4->isEnabled());
    // Every unit takes its system's pattern; a shown unit whose file is not in the list (no
    // yagi.ant in the antenna folder) ends with the list's first entry.
    EXPECT_EQ(UnitCombAnt[4], "yagi.ant");
    EXPECT_EQ(UnitCombAnt[1], "omni.ant");
    EXPECT_NEAR(UnitCombAntAzt[1], 90, 0.5);  // due east toward unit 3
    EXPECT_FLOAT_EQ(UnitCombAntAzt[2], 45.5f);
    EXPECT_FLOAT_EQ(UnitCombAntElv[2], -2.5f);
    // "Mostrar diagrama" sets bit 2 of the chosen unit only.
    SetCheckValue(dlg.Check1, 1);
    EXPECT_EQ(UnitCombFlags[1] & 2, 2);
    EXPECT_EQ(UnitCombFlags[3] & 2, 0);
    // The viewer opens with a fixed pointing on the list's pattern in lower case.
    int opened = 0;
    std::string file;
    float azimuth = -1, pointing = 0;
    SetAntennaViewer([&](QWidget*) {
        ++opened;
        file = AntennaFile;
        azimuth = Plot.AntAzt;
        pointing = AntennaAzt;
    });
    SetText(dlg.Text4, QStringLiteral("360"));
    dlg.ShowPattern(0);
    SetAntennaViewer(nullptr);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(file, "omni.ant");
    EXPECT_FLOAT_EQ(azimuth, 360);          // the viewer takes 360
    EXPECT_FLOAT_EQ(UnitCombAntAzt[1], 359.999f);  // the box stored 359.999
    EXPECT_FLOAT_EQ(pointing, -2);
}

TEST(frmInterference, Screenshots) {
    for (bool delay : {false, true}) {
        DialogScope s;
        frmInterference dlg;
        SetCheckValue(dlg.Check3, delay ? 1 : 0);
        dlg.show();
        const QImage shot = dlg.grab().toImage();
        const std::string name = delay ? "frmInterference_delay.png" : "frmInterference.png";
        shot.save(QString::fromStdString(test::ArtifactDir() + "/" + name));
        EXPECT_GE(shot.width(), 600);
        // The first swatch shows Plot.ColorArea somewhere in the shot.
        const QPoint at = dlg.Shape1(0)->mapTo(&dlg, dlg.Shape1(0)->rect().center());
        const QRgb p = shot.pixel(at * shot.devicePixelRatio());
        const auto c = static_cast<uint32_t>(Plot.ColorArea);
        EXPECT_EQ(p & 0xFFFFFF, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        dlg.hide();
    }
}

}  // namespace
}  // namespace vantrel
