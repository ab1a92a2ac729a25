// The polar coverage dialog, offscreen: the network list, the antenna configuration, the opening
// steps from the settings and globals, the style rules and preview, the run button's stores (and
// its refusals), the settings saved at every close, a screenshot, and a run from the button to a
// painted picture over a scripted model.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstring>
#include <map>

#include "../pictures/pichost.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/covpreview.h"
#include "coverage/frmCoverage.h"
#include "coverage/polar.h"
#include "geo/georef.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "mapworld.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "scripteddialog.h"
#include "scriptedkeep.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

std::string Text(const QLineEdit* box) { return FromQ(box->text()); }
std::string Text(const QComboBox* box, int i) { return FromQ(box->itemText(i)); }
bool Shown(const QWidget* w) { return !w->isHidden(); }

// Three units ("Alto", "Baixo", "Morro") on two systems; network 1 "Rede A" has units 1 and 2,
// network 2 "Rede B" units 1 and 3, network 3 "Rede C" units 1 and 2 again. Unit 2 lies 0.01°
// north-east of unit 1. The settings go to a private portable file; the globals start from
// known values.
struct DialogScope {
    test::DialogFolder files{"dlg"};
    DialogScope() {
        InitNetTables(3, 3, 2);
        test::NameUnits({"Alto", "Baixo", "Morro"});
        Units[1].Lon = -43, Units[1].Lat = -22;
        Units[2].Lon = -42.99f, Units[2].Lat = -21.99f;
        Units[3].Lon = -43.02f, Units[3].Lat = -22;
        const char* nets[] = {"", "Rede A", "Rede B", "Rede C"};
        for (int n = 1; n <= 3; ++n) Nets[static_cast<size_t>(n)].Name = FixedWidthText(nets[n], NetNameWidth);
        for (auto [n, u] : {std::pair{1, 1}, {1, 2}, {2, 1}, {2, 3}, {3, 1}, {3, 2}}) {
            NetRole(n, u) = 0x80;
            NetSystem(n, u) = 1;
        }
        Systems[1].RxThresholdDbm = -110;
        Systems[1].AntGainDbi = 6;
        Systems[2].RxThresholdDbm = -100;
        SystemAntenna[1] = "Yagi.ant";
        LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
        Plot = PlotSettings();
        Plot.AztMin = 0, Plot.AztMax = 360, Plot.AztInc = 1;
        Plot.DMax = 10, Plot.DMin = 0.5f;
        Plot.ThresholdMode = 1;
        Plot.Area = 1;
        Plot.Contour = 1;
        Plot.ColorArea = 0x00C000;
        Plot.ColorContour = 0x0000FF;
        CombColor[0] = 0x00C000;
        CovOptions = 0;
        AntennaFile = "omni.ant";
        PlotAntElv = 0;
        AntennaGainA = 0;
        CovAutoBounds = 0;
        ScriptedUi().Clear();
    }
    ~DialogScope() {
        CovDialogHooks() = CoverageDialogHooks{};
        SetModalRunner(nullptr);
        InitNetTables(1, 2, 1);
    }
};

TEST(PolarCoverageDialog, NetworkListOffersTheNetworksBothUnitsShare) {
    DialogScope s;
    LinkNet = 3;
    frmCoverage d;
    // Opening selects units 1 and 2 and the remembered network 3.
    ASSERT_EQ(d.Combo3->count(), 2);
    EXPECT_EQ(Text(d.Combo3, 0), "Rede A");
    EXPECT_EQ(Text(d.Combo3, 1), "Rede C");
    EXPECT_EQ(d.Combo3->currentIndex(), 1);
    EXPECT_EQ(d.NetChoice[1], 3);
    EXPECT_TRUE(d.Command1->isEnabled());

    struct Case {
        const char* what;
        int centre, mobile;
        bool disableMobile;
        std::vector<std::string> list;
        bool run;
    };
    const Case cases[] = {
        {"the same unit twice: nothing listed", 0, 0, false, {}, false},
        {"no common network", 1, 2, false, {L("Sem rede comum")}, false},
        {"a disabled unit", 0, 1, true, {L("Sem rede comum")}, false},
        {"units 1 and 3 share network 2", 0, 2, false, {"Rede B"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Units[2].Flags = c.disableMobile ? 0 : 1;
        SetListIndex(d.Combo2(0), c.centre);
        SetListIndex(d.Combo2(1), c.mobile);
        std::vector<std::string> list;
        for (int i = 0; i < d.Combo3->count(); ++i) list.push_back(Text(d.Combo3, i));
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(d.Command1->isEnabled(), c.run);
    }
}

TEST(PolarCoverageDialog, NetworkAntennaAimedAtAUnitShowsItsAzimuthToOneDecimal) {
    DialogScope s;
    NetAntAzt(1, 1) = 10000 + 2;
    NetAntElv(1, 1) = 55;
    CovOptions = covopt::NetworkAntennas;
    frmCoverage d;
    EXPECT_EQ(CheckValue(d.Check8), 1);
    EXPECT_FALSE(d.Combo1->isEnabled());
    EXPECT_FALSE(d.Text4->isEnabled());
    double ab = 0, ba = 0;
    UnitAzimuths(1, 2, ab, ba);
    EXPECT_FLOAT_EQ(Plot.AntAzt, static_cast<float>(std::round(ab * 10) / 10));
    EXPECT_EQ(Text(d.Text4), SingleTextExact(Plot.AntAzt));
    EXPECT_EQ(AntennaGainA, 6);
    // The system's pattern, found without regard to case and kept lower-cased.
    EXPECT_EQ(FromQ(d.Combo1->currentText()), "Yagi.ant");
    EXPECT_EQ(AntennaFile, "yagi.ant");
    EXPECT_TRUE(Shown(d.Text4) && Shown(d.Label1) && Shown(d.Text9) && Shown(d.Label10));

    // A pointed antenna in tenths of a degree.
    NetAntAzt(1, 1) = 1234;
    d.UpdateCoverageAntenna();
    EXPECT_FLOAT_EQ(Plot.AntAzt, 123.4f);
    EXPECT_FLOAT_EQ(PlotAntElv, 5.5f);

    // Own choice: "omni.ant" hides the pointing boxes and labels; the bit follows the box.
    SetCheckValue(d.Check8, 0);
    EXPECT_EQ(CovOptions & covopt::NetworkAntennas, 0);
    EXPECT_TRUE(d.Combo1->isEnabled());
    SetListIndex(d.Combo1, 0);
    EXPECT_EQ(AntennaFile, "omni.ant");
    EXPECT_FALSE(Shown(d.Text4) || Shown(d.Label1) || Shown(d.Text9) || Shown(d.Label10));
    // Typed pointing is stored clamped at every change.
    SetListIndex(d.Combo1, 1);
    SetText(d.Text4, QStringLiteral("400"));
    EXPECT_FLOAT_EQ(Plot.AntAzt, 359.999f);
    SetText(d.Text9, QStringLiteral("-95"));
    EXPECT_FLOAT_EQ(PlotAntElv, -90);
}

TEST(PolarCoverageDialog, OpeningFollowsTheSettingsAndTheStoredStyle) {
    DialogScope s;
    SaveSettingValue("CovLow", "20");
    SaveSettingValue("CovHigh", "40");
    SaveSettingValue("CovDir", "1");
    SaveSettingValue("CovAutoset", "0");
    CovAutoBounds = 1;
    Plot.ThresholdMode = 3;
    CovOptions = covopt::NetworkStyle | covopt::UpperBound | covopt::DataFile;
    Plot.Contour = 2;
    Plot.Area = 1 | 2;
    Plot.ColorArea = 0;
    frmCoverage d;
    // The stored field-strength unit drops the network style and disables its box.
    EXPECT_EQ(CovOptions & covopt::NetworkStyle, 0);
    EXPECT_EQ(CheckValue(d.Check10), 0);
    EXPECT_FALSE(d.Check10->isEnabled());
    EXPECT_TRUE(d.Option1(3)->isChecked());
    EXPECT_TRUE(d.Option2(1)->isChecked());
    EXPECT_EQ(CheckValue(d.Check2), 1);
    EXPECT_EQ(CheckValue(d.Check11), 1);
    EXPECT_EQ(CheckValue(d.Check5), 0);
    EXPECT_EQ(CovAutoBounds, 0);
    EXPECT_FALSE(d.Check5->isEnabled());  // only dBm and microvolts offer automatic bounds
    // Bounds 20 and 40 in dBuV/m.
    EXPECT_EQ(Text(d.Text6), "20");
    EXPECT_EQ(Text(d.Text7), "40");
    // Thick outline: Check1(1) bold, "B" plain; the toggle turns it back.
    EXPECT_TRUE(d.ThickOutline());
    EXPECT_FALSE(d.Command4->font().bold());
    EXPECT_TRUE(Shown(d.Command4));
    d.Command4_Click();
    EXPECT_FALSE(d.ThickOutline());
    EXPECT_TRUE(d.Command4->font().bold());
    EXPECT_EQ(CheckValue(d.Check3), 1);
    EXPECT_TRUE(d.Check1(4)->isEnabled());
    // Switching to dBm shows the stored S-meter-range bounds as the dBm defaults.
    SetOptionValue(d.Option1(1), true);
    EXPECT_EQ(Text(d.Text6), "-107.0");
    EXPECT_EQ(Text(d.Text7), "-67.0");
    EXPECT_TRUE(d.Check5->isEnabled());
    EXPECT_TRUE(d.Check10->isEnabled());
    // The network style hides the level frame.
    SetCheckValue(d.Check10, 1);
    EXPECT_FALSE(Shown(d.FrameLevel));
    EXPECT_FALSE(d.Check3->isEnabled());
}

TEST(PolarCoverageDialog, BadStoredValuesOpenWithoutEffect) {
    DialogScope s;
    SaveSettingValue("CovDir", "5");
    SaveSettingValue("CovLow", "abc");
    Plot.ThresholdMode = 7;
    LinkUnitA = 9;  // outside the tables: the first unit stays chosen
    frmCoverage d;
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(d.Option2(i)->isChecked());
    EXPECT_EQ(CovLinkDir, 5);
    EXPECT_EQ(CovLevelLow, 0);
    EXPECT_TRUE(d.Option1(3)->isChecked());
    EXPECT_EQ(d.Combo2(0)->currentIndex(), 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    // The run keeps the stored direction.
    d.Command1_Click();
    EXPECT_EQ(CovLinkDir, 5);
    EXPECT_TRUE(d.RunRequested);
}

TEST(PolarCoverageDialog, NumericBoxesShowRedAndAreClampedWhenStored) {
    DialogScope s;
    frmCoverage d;
    auto red = [](const QLineEdit* b) { return b->palette().color(QPalette::Text) == QColor(255, 0, 0); };
    SetText(d.Text5, QStringLiteral("0"));
    SetText(d.Text8, QStringLiteral("5"));
    EXPECT_TRUE(red(d.Text8));
    EXPECT_TRUE(red(d.Text5));
    // Step 0.5 over a full circle is 720 radials: no data file offered; step 1 offers it.
    SetText(d.Text3, QStringLiteral("0.5"));
    EXPECT_FALSE(Shown(d.Check11));
    SetText(d.Text3, QStringLiteral("1"));
    EXPECT_TRUE(Shown(d.Check11));
    SetText(d.Text3, QStringLiteral("0"));  // the division fails: the visibility stays
    EXPECT_TRUE(Shown(d.Check11));
    EXPECT_TRUE(red(d.Text3));
    SetText(d.Text3, QStringLiteral("1"));
    SetText(d.Text1, QStringLiteral("-5"));
    EXPECT_TRUE(red(d.Text1));
    d.Command1_Click();
    EXPECT_TRUE(d.RunRequested);
    EXPECT_FLOAT_EQ(Plot.DMax, 0.01f);  // a maximum of 0 is stored as 0.01
    EXPECT_FLOAT_EQ(Plot.DMin, 0.01f);  // a minimum above the maximum is stored as the maximum
    EXPECT_FLOAT_EQ(Plot.AztMin, 0);
    EXPECT_FLOAT_EQ(Plot.AztInc, 1);
}

TEST(PolarCoverageDialog, RunButtonStoresTheStyleBoundsAndAntenna) {
    DialogScope s;
    Systems[1].RxThresholdDbm = -110;
    frmCoverage d;
    SetOptionValue(d.Option2(2), true);
    SetCheckValue(d.Check3, 1);  // rainbow
    SetCheckValue(d.Check1(3), 1);
    SetCheckValue(d.Check5, 1);  // automatic bounds from the receiver's threshold
    SetOptionValue(d.Option1(2), true);
    SetText(d.Text6, QStringLiteral("10"));
    SetText(d.Text7, QStringLiteral("100"));
    SetListIndex(d.Combo1, 1);
    SetText(d.Text4, QStringLiteral("45"));
    d.Command1_Click();
    ASSERT_TRUE(d.RunRequested);
    EXPECT_EQ(LinkUnitA, 1);
    EXPECT_EQ(LinkUnitB, 2);
    EXPECT_EQ(LinkNet, 1);
    EXPECT_EQ(CovLinkDir, 2);
    EXPECT_EQ(CovReverse, 1);  // equal gains both ways: the centre receives
    EXPECT_EQ(Plot.ThresholdMode, 2);
    EXPECT_EQ(Plot.ColorArea, 0);
    EXPECT_EQ(CovColorStyle, 1);
    EXPECT_EQ(Plot.Area & 7, 1 | 2);
    EXPECT_EQ(Plot.Contour, 1);
    EXPECT_FLOAT_EQ(CovLevelLow, -110);
    EXPECT_FLOAT_EQ(CovLevelHigh, -90);
    const float levels[] = {0.71f, 0.89f, 1.12f, 1.41f, 1.78f, 2.24f, 2.82f, 3.55f, 4.47f, 5.62f, 7.08f};
    for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], levels[i]) << i;
    EXPECT_EQ(AntennaFile, "yagi.ant");
    EXPECT_EQ(UnitCombAnt[1], "yagi.ant");
    EXPECT_FLOAT_EQ(UnitCombAntAzt[1], 45);
    // The close saved the six settings.
    EXPECT_EQ(GetSettingValue("CovLow", ""), "-110");
    EXPECT_EQ(GetSettingValue("CovHigh", ""), "-90");
    EXPECT_EQ(GetSettingValue("CovDir", ""), "2");
    EXPECT_EQ(GetSettingValue("CovAutoset", ""), "1");
}

TEST(PolarCoverageDialog, NothingToDrawStoresTheFirstStepsAndStaysOpen) {
    DialogScope s;
    frmCoverage d;
    SetOptionValue(d.Option2(0), true);
    SetCheckValue(d.Check1(1), 0);
    SetCheckValue(d.Check1(2), 0);
    SetText(d.Text5, QStringLiteral("77"));
    Plot.DMax = 10;
    d.Command1_Click();
    EXPECT_FALSE(d.RunRequested);
    EXPECT_EQ(d.result(), 0);
    EXPECT_EQ(CovLinkDir, 0);
    EXPECT_EQ(CovReverse, 0);
    EXPECT_EQ(Plot.Contour, 0);
    EXPECT_EQ(Plot.Area & 1, 0);
    EXPECT_FLOAT_EQ(Plot.DMax, 10);  // the range is stored only past that step
}

TEST(PolarCoverageDialog, CancelKeepsTheOptionEditsAndSavesTheSixKeys) {
    DialogScope s;
    SaveSettingValue("CovLow", "-100");
    {
        frmCoverage d;
        SetCheckValue(d.Check9, 1);
        SetCheckValue(d.Check7, 1);
        SetCheckValue(d.Check4, 1);
        SetCheckValue(d.Check6, 0);
        d.Command3->click();
    }
    EXPECT_EQ(CovOptions & (covopt::Sound | covopt::SmallPattern | covopt::NoPatternDisc),
              covopt::Sound | covopt::SmallPattern | covopt::NoPatternDisc);
    EXPECT_EQ(GetSettingValue("CovLow", ""), "-100");
    EXPECT_EQ(GetSettingValue("CovHigh", ""), "-67");
    EXPECT_EQ(GetSettingValue("CovDir", ""), "2");
    EXPECT_EQ(GetSettingValue("CovAntDraw", ""), "0");  // stored by the run button only
    EXPECT_EQ(GetSettingValue("CovIndex", ""), "0");
    EXPECT_EQ(GetSettingValue("CovAutoset", ""), "1");
}

TEST(PolarCoverageDialog, ColourButtonsPickColoursOrOpenTheColourScale) {
    DialogScope s;
    std::string caption = "none";
    CovDialogHooks().showColorScale = [&](QWidget* owner, const std::string& c) {
        EXPECT_NE(owner, nullptr);
        caption = c;
    };
    Plot.ColorArea = 0x00C000;
    frmCoverage d;
    ScriptedUi().colorAnswers = {0x123456};
    d.Command2_Click(2);
    EXPECT_EQ(d.AreaColor, 0x123456u);
    EXPECT_EQ(caption, "none");
    SetCheckValue(d.Check10, 1);
    SetText(d.Text6, QStringLiteral("-250"));
    SetText(d.Text7, QStringLiteral("-5"));
    d.Command2_Click(2);
    EXPECT_EQ(caption, L("Estilo da rede"));
    EXPECT_EQ(CovColorStyle, 3);
    EXPECT_FLOAT_EQ(RainbowLevels[1], -225.5f);
    EXPECT_FLOAT_EQ(RainbowLevels[10], -5);
}

// The dialog and its preview in four styles, saved under test-artifacts.
TEST(PolarCoverageDialog, ScreenshotShowsTheStyleBoxesAndThePreview) {
    DialogScope s;
    frmCoverage d;
    d.show();
    QApplication::processEvents();
    const QImage shot = test::GrabAndSave(d, "coverage_dialog_polar.png");
    ASSERT_FALSE(shot.isNull());
    // The outline box's pink back colour is on screen.
    const QRect r = d.Check1(1)->geometry().translated(d.FramePlot->pos());
    const QRgb pink = qRgb(255, 192, 255);
    int pinkPixels = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) pinkPixels += (shot.pixel(x, y) & 0xFFFFFF) == (pink & 0xFFFFFF);
    EXPECT_GT(pinkPixels, r.width() * r.height() / 3);
    EXPECT_EQ(d.windowTitle(), ToQ(L("Cobertura polar")));

    struct Style {
        const char* name;
        bool solid, network, rainbow;
        uint32_t expect;  // a colour that must appear (window-system colour)
    };
    RainbowColorCount = 12;
    for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(0, 0, 20 * i + 15));
    const Style styles[] = {
        {"single", false, false, false, 0x00C000},
        {"solid", true, false, false, 0x00C000},
        {"rainbow", true, false, true, VbRgb(0, 0, 35)},
        {"network", true, true, false, VbRgb(255, 255, 0)},
    };
    for (const Style& st : styles) {
        SCOPED_TRACE(st.name);
        SetCheckValue(d.Check1(2), 1);
        SetCheckValue(d.Check10, 0);
        SetCheckValue(d.Check3, st.rainbow ? 1 : 0);
        SetCheckValue(d.Check1(3), st.solid ? 1 : 0);
        SetCheckValue(d.Check10, st.network ? 1 : 0);
        const QImage& img = d.Picture1->image();
        img.save(QString::fromStdString(test::ArtifactDir() + "/coverage_dialog_preview_" + st.name + ".png"));
        std::map<uint32_t, int> n;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) ++n[QRgbToVbColor(img.pixel(x, y)) & 0xFFFFFF];
        if (st.solid) {
            EXPECT_GT(n[st.expect], 0);
        }
        EXPECT_GT(n[0x0000FF], 0);  // the red outline (ColorContour)
    }
}

// ---- from the run button to the painted picture ----

// The scripted model: loss 0 dB up to point 11, 1000 dB beyond.
int32_t ScriptedLRnew(double* profile, double* loss, double*, double*, uint8_t*, uint8_t*) {
    const int n = static_cast<int>(profile[1]);
    for (int i = 1; i <= n; ++i) loss[3 + i] = i <= 11 ? 0 : 1000;
    return 0;
}

TEST(PolarCoverageDialog, RunButtonStartsTheCoverageThatPaintsThePicture) {
    DialogScope s;
    test::PictureEnv env;
    test::ScriptedKeep keep;
    SetProgramFolder(s.files.folder);
    SetLRnewOverride(&ScriptedLRnew);
    const int side = 101;
    test::MakeFlatMap(side, 10, 100);
    frmPic* pic = test::OpenMapPicture(side, side);
    ASSERT_NE(pic, nullptr);
    Units[1].Lon = -43, Units[1].Lat = -22;
    Units[2].Lon = -42.99f, Units[2].Lat = -22;
    CoverageThreads = 1;
    Plot.ColorArea = 0x00C000;
    TxtFileName.clear();

    const test::ScriptedDialog<frmCoverage> dialog(
        [](frmCoverage& d) {
            SetCheckValue(d.Check1(1), 0);
            SetCheckValue(d.Check1(2), 1);
            SetCheckValue(d.Check1(3), 1);
            SetCheckValue(d.Check3, 0);
            SetOptionValue(d.Option1(1), true);
            SetText(d.Text5, QStringLiteral("4"));
            SetText(d.Text8, QStringLiteral("0"));
        },
        &frmCoverage::Command1);
    EXPECT_TRUE(ShowPolarCoverageDialog(nullptr));
    EXPECT_EQ(dialog.others, 0);
    EXPECT_EQ(dialog.opened, 1);
    EXPECT_EQ(keep.questions.size(), 1u);
    // Covered to point 11 of the radials around the centre: the fill near the centre, white far off.
    const int c = side / 2;
    EXPECT_EQ(pic->Picture1->Point(c + 3, c) & 0xFFFFFF, 0x00C000);
    EXPECT_EQ(pic->Picture1->Point(2, 2) & 0xFFFFFF, 0xFFFFFF);
    EXPECT_TRUE(test::SaveArtifact(pic->Picture1->image(), "coverage_dialog_run.png"));

    SetLRnewOverride(nullptr);
    CoverageThreads = 0;
    BusyState = 0;
    test::ClearMap();
    SetProgramFolder("");
}

}  // namespace
}  // namespace vantrel
