// The colour scale dialog: what each of the four scales opens with, the scale options, the number
// of coverage colours, OK and Cancel, the colour scale file written byte for byte and read back
// (also in an accented folder), refused files and levels that are no number, and a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <string>

#include "core/lang.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictools/frmColors.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/controls.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"

namespace vantrel {
namespace {

// Every table and setting the dialog reads or writes, put back after each test; the scales start
// from known values.
struct ColourScope {
    // These members are filled from the globals before the constructor body overwrites them, so
    // the destructor has the earlier values to put back, even when a failed ASSERT leaves a test
    // early.
    std::array<int32_t, 12> mapColors = MapColors, rainbow = RainbowColors;
    std::array<int16_t, 11> levels = MapColorLevels;
    std::array<float, 11> rainbowLevels = RainbowLevels;
    int16_t scale = MapColorScale, bands = MapColorBands, count = RainbowColorCount, style = CovColorStyle;
    int16_t mapLegend = MapLegendPos, covLegend = CovLegendPos, threshold = Plot.ThresholdMode;
    std::string terrain = TerrainColorFile, coverage = CoverageColorFile;
    MapHeaderRecord header = MapHeaderCopy;
    std::string folder;

    // The mode goes into CovColorStyle, which the dialog reads as it opens, so a test makes the
    // scope first and the dialog after it. Locals are destroyed in reverse, so the dialog is gone
    // before the tables are put back.
    explicit ColourScope(int16_t mode) {
        // The counter gives every scope a folder of its own (cores1, cores2 and so on), so a file
        // saved by one test cannot turn up in another. The empty file "x" is never read back.
        static int run = 0;
        folder = test::TempDir() + "/cores" + std::to_string(++run) + "/";
        test::WriteFileBytes(folder + "x", "");
        CovColorStyle = mode;
        for (int i = 0; i < 12; ++i) {
            // The colours differ from swatch to swatch, so a mixed-up index shows. Swatch 4 is red
            // 40, green 80, blue 5 here and red 200, green 60, blue 100 in the coverage table.
            MapColors[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(10 * i, 20 * i, 5));
            RainbowColors[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(200, 15 * i, 100));
        }
        for (int i = 0; i < 11; ++i) {
            // Altitude levels run 0, 50 .. 500. The coverage levels run from -100 to -47.5 in
            // steps of 5.25, values a float holds exactly, so the tests can compare their text
            // without a tolerance.
            MapColorLevels[static_cast<size_t>(i)] = static_cast<int16_t>(50 * i);
            RainbowLevels[static_cast<size_t>(i)] = -100 + 5.25f * static_cast<float>(i);
        }
        MapColorScale = 1;
        MapColorBands = 1;
        RainbowColorCount = 12;
        // The two legend corners differ on purpose: a dialog that read or stored the wrong one
        // would give 3 for 2 or the reverse.
        MapLegendPos = 2;
        CovLegendPos = 3;
        Plot.ThresholdMode = 1;
        TerrainColorFile = folder + "relevo.dat";
        CoverageColorFile = folder + "sinal.dat";
        // The scripted answers are shared by the whole test program; one left unused by an earlier
        // test would be handed to the next picker.
        test::ScriptedUi().prompts.clear();
        test::ScriptedUi().fileAnswers.clear();
        test::ScriptedUi().colorAnswers.clear();
    }
    ~ColourScope() {
        MapColors = mapColors;
        RainbowColors = rainbow;
        MapColorLevels = levels;
        RainbowLevels = rainbowLevels;
        MapColorScale = scale;
        MapColorBands = bands;
        RainbowColorCount = count;
        CovColorStyle = style;
        MapLegendPos = mapLegend;
        CovLegendPos = covLegend;
        Plot.ThresholdMode = threshold;
        TerrainColorFile = terrain;
        CoverageColorFile = coverage;
        MapHeaderCopy = header;
    }
};

// isVisibleTo tells whether the widget would be seen once the dialog is shown, so the tests can
// check the layout without calling show().
bool Shown(const QWidget* w, const QWidget& dialog) { return w->isVisibleTo(&dialog); }
std::string Text(const QLineEdit* box) { return FromQ(box->text()); }

// The prompt list holds other kinds of prompt besides message boxes; adding the comparison counts
// 1 for each "msgbox" and 0 for the rest.
int Messages() {
    int n = 0;
    for (const auto& p : test::ScriptedUi().prompts) n += p.kind == "msgbox";
    return n;
}

// The colour file of the scope's altitude scale as the dialog writes it, typed from the format.
std::string AltitudeFileBytes(const std::string& scaleChoice, const std::string& legend) {
    // The file has 27 lines: three at the head, eleven levels, twelve colours and the legend
    // corner, each ended by CR LF.
    std::string t = "Color File\r\n" + scaleChoice + "\r\n1\r\n";
    for (int i = 0; i < 11; ++i) t += std::to_string(50 * i) + "\r\n";
    // Six hex digits in the order blue, green, red: swatch 4 is red 40, green 80, blue 5, hence 05
    // 50 28.
    const char* colours[12] = {"050000", "05140A", "052814", "053C1E", "055028", "056432",
                               "05783C", "058C46", "05A050", "05B45A", "05C864", "05DC6E"};
    for (const char* c : colours) t += std::string(c) + "\r\n";
    return t + legend + "\r\n";
}

TEST(frmColors, AltitudeScaleOpensWithTheStoredScale) {
    ColourScope scope(0);
    frmColors d;
    EXPECT_EQ(d.Mode(), 0);
    EXPECT_EQ(FromQ(d.windowTitle()), L("Arco-íris"));
    EXPECT_EQ(FromQ(d.Label1->text()), L("Altitude (m)"));
    EXPECT_EQ(FromQ(d.Label2->text()), "relevo.dat");
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.SwatchColour(i), MapColors[static_cast<size_t>(i)]) << i;
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(d.Text1(i)), std::to_string(50 * i)) << i;
    EXPECT_EQ(FromQ(d.Label8->text()), "< 0");
    EXPECT_TRUE(d.Option2(1)->isChecked());
    EXPECT_EQ(d.ScaleChoice, 1);
    EXPECT_EQ(CheckValue(d.Check4), 1);
    EXPECT_EQ(CheckValue(d.Check1), 1);
    EXPECT_TRUE(d.Option1(2)->isChecked());
    // The colour count belongs to the coverage scale; the altitude scale has Frame2 with its scale
    // options instead.
    EXPECT_FALSE(Shown(d.Combo1, d));
    EXPECT_TRUE(Shown(d.Frame1, d));
    EXPECT_TRUE(Shown(d.Frame2, d));

    // The first level typed anew shows in "< ..."; the options fill the levels.
    SetText(d.Text1(0), QStringLiteral("7"));
    EXPECT_EQ(FromQ(d.Label8->text()), "< 7");
    // With the lowest and highest elevation equal the step is 0, so the eleven levels all become
    // 120 instead of failing.
    MapHeaderCopy.MapColorMinElev = 120;
    MapHeaderCopy.MapColorMaxElev = 120;
    SetOptionValue(d.Option2(0), true);
    EXPECT_EQ(d.ScaleChoice, 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Text(d.Text1(i)), "120") << i;
    MapHeaderCopy.MapColorMaxElev = 145;  // 120 + 2.5 i: halves to even
    // Option 0 is already on, so the test goes by way of option 1 to have it chosen anew with the
    // new maximum. Option 1 brings its own levels, from 1 to 1000, whatever the elevations are.
    SetOptionValue(d.Option2(1), true);
    EXPECT_EQ(Text(d.Text1(0)), "1");
    EXPECT_EQ(Text(d.Text1(10)), "1000");
    SetOptionValue(d.Option2(0), true);
    // Level 1 is 122.5 and goes down to 122, level 3 is 127.5 and goes up to 128: both halves end
    // on the even number.
    EXPECT_EQ(Text(d.Text1(1)), "122");
    EXPECT_EQ(Text(d.Text1(3)), "128");
    EXPECT_EQ(Text(d.Text1(10)), "145");
}

TEST(frmColors, LegendCornersOutsideOneToFourAndNone) {
    // A stored corner above 4 is taken as 4. Zero and negative values mean no legend: the box is
    // unchecked, its frame hidden, and corner 1 is preselected for when the legend is switched on.
    struct Case {
        int16_t stored;
        int checked, option;
    } cases[] = {{7, 1, 4}, {0, 0, 1}, {-3, 0, 1}, {3, 1, 3}};
    for (const Case& c : cases) {
        // A fresh scope on each pass resets the tables, and the stored corner has to be set before
        // the dialog opens, since that is when it is read.
        ColourScope scope(1);
        CovLegendPos = c.stored;
        frmColors d;
        EXPECT_EQ(CheckValue(d.Check1), c.checked) << c.stored;
        EXPECT_TRUE(d.Option1(c.option)->isChecked()) << c.stored;
        EXPECT_EQ(Shown(d.Frame1, d), c.checked == 1) << c.stored;
    }
}

TEST(frmColors, OkStoresTheAltitudeScaleAndCancelNothing) {
    ColourScope scope(0);
    {
        frmColors d;
        // The colour picker takes its answer from this queue, so the answer must be in place
        // before the swatch button is clicked.
        test::ScriptedUi().colorAnswers = {VbRgb(1, 2, 3)};
        d.Command1_Click(4);
        SetText(d.Text1(5), QStringLiteral("333,6"));
        SetCheckValue(d.Check4, 0);
        SetOptionValue(d.Option1(4), true);
        d.Command3_Click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // The picked colour, the typed level, the unchecked box and the new corner lived in the dialog
    // alone: the tables still hold swatch 4 as (40, 80, 5) and level 5 as 50 * 5 = 250.
    EXPECT_EQ(MapColors[4], static_cast<int32_t>(VbRgb(40, 80, 5)));
    EXPECT_EQ(MapColorLevels[5], 250);
    EXPECT_EQ(MapColorBands, 1);
    EXPECT_EQ(MapLegendPos, 2);

    MapHeaderCopy.MapColorMinElev = 0;
    MapHeaderCopy.MapColorMaxElev = 1000;
    frmColors d;
    test::ScriptedUi().colorAnswers = {VbRgb(1, 2, 3)};
    d.Command1_Click(4);
    // The option comes before the typed levels, because choosing it refills all eleven boxes and
    // would wipe out what was typed.
    SetOptionValue(d.Option2(0), true);                   // levels 0, 100 .. 1000
    SetText(d.Text1(5), ToQ(RegionalNumberText(332.5)));  // halves to even
    SetText(d.Text1(6), QStringLiteral("alto"));          // no number: stays as it was, and says so
    SetCheckValue(d.Check4, 0);
    SetOptionValue(d.Option1(4), true);
    d.Command2_Click();
    // A level that is no number does not hold back OK: the dialog closes as accepted and the other
    // levels are stored.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(static_cast<uint32_t>(MapColors[4]), VbRgb(1, 2, 3));
    // The box showed 600 after the option was chosen, but "alto" was typed over it, so the table
    // keeps its old 50 * 6 = 300 and not the 600.
    EXPECT_EQ(MapColorLevels[6], 300);
    EXPECT_EQ(MapColorScale, 0);
    EXPECT_EQ(MapColorBands, 0);
    EXPECT_EQ(MapLegendPos, 4);
    // The altitude scale stores its corner in MapLegendPos; the coverage corner stays at the 3 the
    // scope gave it.
    EXPECT_EQ(CovLegendPos, 3);
    EXPECT_EQ(Messages(), 1);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("alto"), std::string::npos);
    // The neighbours of the refused level were stored: 332.5 rounds to the even 332, and level 7
    // takes the option's 700. The refusal stops neither the levels before it nor those after it.
    EXPECT_EQ(MapColorLevels[5], 332);
    EXPECT_EQ(MapColorLevels[7], 700);
}

TEST(frmColors, CoverageScaleShowsItsLevelsAndColourCount) {
    ColourScope scope(1);
    frmColors d;
    EXPECT_EQ(FromQ(d.Label1->text()), L("Sinal"));
    EXPECT_EQ(FromQ(d.Label2->text()), "sinal.dat");
    EXPECT_TRUE(Shown(d.Combo1, d));
    EXPECT_FALSE(Shown(d.Check4, d));
    EXPECT_FALSE(Shown(d.Frame2, d));
    // Ten entries, from three colours at index 0 up to twelve at the end.
    EXPECT_EQ(d.Combo1->count(), 10);
    EXPECT_EQ(d.Combo1->currentText(), "12");
    EXPECT_FALSE(d.Text1(0)->isEnabled());
    for (int i = 0; i < 12; ++i) EXPECT_EQ(d.SwatchColour(i), RainbowColors[static_cast<size_t>(i)]) << i;
    // Twelve colours: the eleven levels spread from the first to the last, three decimals.
    EXPECT_EQ(Text(d.Text1(1)), RegionalNumberText(-94.75));

    // A scale of three colours needs two levels between them, so box 1 no longer shows the second
    // stored level, -94.75, but the last one, -47.5.
    SetListIndex(d.Combo1, 0);  // three colours: the two bounds, swatches 0..2
    EXPECT_TRUE(Shown(d.Text1(0), d));
    EXPECT_TRUE(Shown(d.Text1(1), d));
    EXPECT_FALSE(Shown(d.Text1(2), d));
    EXPECT_EQ(Text(d.Text1(0)), RegionalNumberText(-100));
    EXPECT_EQ(Text(d.Text1(1)), RegionalNumberText(-47.5));
    EXPECT_TRUE(Shown(d.Shape1(2), d));
    EXPECT_FALSE(Shown(d.Shape1(3), d));
    EXPECT_FALSE(Shown(d.Command1(3), d));
    // An unchecked legend box is stored as corner 0. The altitude settings below must come through
    // this OK unchanged.
    SetCheckValue(d.Check1, 0);
    d.Command2_Click();
    EXPECT_EQ(RainbowColorCount, 3);
    EXPECT_EQ(CovLegendPos, 0);
    EXPECT_EQ(MapLegendPos, 2);
    EXPECT_EQ(MapColorScale, 1);
    EXPECT_EQ(MapColorBands, 1);

    // Microvolt levels keep three decimals when the dialog opens.
    Plot.ThresholdMode = 2;
    // The count is 3 by now, but the percentage scale does not go by it: the fifth level is still
    // shown, rounded from 0.12345 to 0.123.
    RainbowLevels[4] = 0.12345f;
    CovColorStyle = 2;
    frmColors p;
    EXPECT_EQ(FromQ(p.Label1->text()), "%");
    EXPECT_FALSE(Shown(p.Combo1, p));
    EXPECT_EQ(Text(p.Text1(4)), RegionalNumberText(0.123));
    test::ScriptedUi().colorAnswers = {VbRgb(9, 9, 9)};
    p.Command1_Click(0);
    p.Command2_Click();
    EXPECT_EQ(RainbowColorCount, 3);  // the percentage scale never changes it
    EXPECT_EQ(static_cast<uint32_t>(RainbowColors[0]), VbRgb(9, 9, 9));
}

TEST(frmColors, LegendOnlyModeShowsTheLegendCornerAndChangesOnlyIt) {
    ColourScope scope(3);
    frmColors d(nullptr, L("Estilo de rede"));
    EXPECT_EQ(FromQ(d.windowTitle()), L("Estilo de rede"));
    // Goes through every widget below the dialog instead of a list of hidden ones, so a control
    // added later and left visible in this mode fails the test. Widgets without an object name are
    // skipped.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || !Shown(w, d)) continue;
        EXPECT_TRUE(name == "Command2" || name == "Command3" || name == "Check1" || name == "Frame1" ||
                    name.startsWith("Option1_"))
            << name.toStdString();
    }
    EXPECT_TRUE(Shown(d.Command2, d));
    EXPECT_TRUE(Shown(d.Option1(3), d));
    // A copy of the whole table, as the array is a value; the comparison after OK then covers all
    // twelve colours.
    const auto colours = RainbowColors;
    SetOptionValue(d.Option1(1), true);
    d.Command2_Click();
    EXPECT_EQ(CovLegendPos, 1);
    EXPECT_EQ(RainbowColors, colours);
    EXPECT_EQ(RainbowColorCount, 12);
    EXPECT_EQ(MapColorScale, 1);
    EXPECT_EQ(MapColorBands, 1);
}

TEST(frmColors, SaveWritesTheFileByteForByteAndLoadReadsItBack) {
    ColourScope scope(0);
    const std::string folder = scope.folder + "Área de Trabalho/";
    test::WriteFileBytes(folder + "x", "");
    const std::string path = folder + "relevo ç.dat";
    {
        frmColors d;
        // Black checks that leading zeros are written, white the largest value, and (1, 2, 3) the
        // byte order: it must come out as 030201.
        test::ScriptedUi().colorAnswers = {0, 0xFFFFFF, VbRgb(1, 2, 3)};
        d.Command1_Click(0);
        d.Command1_Click(1);
        d.Command1_Click(2);
        test::ScriptedUi().fileAnswers = {path};
        d.Command7_Click();
        EXPECT_EQ(TerrainColorFile, path);
        EXPECT_EQ(FromQ(d.Label2->text()), "relevo ç.dat");
        // "1" and "2" are the scope's scale choice and legend corner. The three changed colours
        // are then patched in, six digits for six, so the rest of the expected bytes does not
        // move.
        std::string want = AltitudeFileBytes("1", "2");
        want.replace(want.find("050000"), 6, "000000");
        want.replace(want.find("05140A"), 6, "FFFFFF");
        want.replace(want.find("052814"), 6, "030201");
        EXPECT_EQ(test::ReadFileBytes(path), want);
    }
    // The tables were not touched by the save; loading the file brings its colours in.
    EXPECT_EQ(MapColors[0], static_cast<int32_t>(VbRgb(0, 0, 5)));
    frmColors d;
    test::ScriptedUi().fileAnswers = {path};
    // Changed after the dialog has opened, so the 150 expected below can only come from the file
    // and not from a table left alone.
    MapColorLevels[3] = 9;
    d.Command4_Click();
    EXPECT_EQ(MapColors[1], 0xFFFFFF);
    EXPECT_EQ(MapColorLevels[3], 150);
    EXPECT_EQ(d.SwatchColour(2), static_cast<int32_t>(VbRgb(1, 2, 3)));
    EXPECT_EQ(Text(d.Text1(3)), "150");
    // Cancelling after a load keeps the loaded scale and its path.
    d.Command3_Click();
    EXPECT_EQ(MapColors[1], 0xFFFFFF);
    EXPECT_EQ(TerrainColorFile, path);
    // Neither the save nor the load, both in the accented folder, may put up a message.
    EXPECT_EQ(Messages(), 0);
}

TEST(frmColors, CoverageScaleSavesItsShownLevels) {
    ColourScope scope(1);
    frmColors d;
    SetListIndex(d.Combo1, 0);
    const std::string path = scope.folder + "cobertura.dat";
    test::ScriptedUi().fileAnswers = {path};
    d.Command7_Click();
    const std::string bytes = test::ReadFileBytes(path);
    // rfind with start 0 is a test for "begins with". With three colours the file holds two
    // levels, and -47.5 is written with a point.
    EXPECT_EQ(bytes.rfind("Color File\r\n1\r\n1\r\n-100\r\n-47.5\r\n", 0), 0u);
    // The colour before the legend corner is swatch 11, red 200, green 165, blue 100, so the
    // colours beyond the chosen three are saved too. The 3 is the coverage corner.
    const std::string tail = "64A5C8\r\n3\r\n";
    // If the file were shorter than the tail, the unsigned subtraction below would wrap round to a
    // huge start and substr would throw.
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    EXPECT_EQ(CoverageColorFile, path);
    EXPECT_EQ(TerrainColorFile, scope.folder + "relevo.dat");
}

TEST(frmColors, RefusedFilesAndNonNumericLevelsLeaveEverythingAsItWas) {
    ColourScope scope(0);
    const std::string good = scope.folder + "bom.dat";
    const std::string goodBytes = AltitudeFileBytes("1", "2");
    test::WriteFileBytes(good, goodBytes);

    frmColors d;
    // A level that is no number: nothing written over the good file, its path not taken.
    SetText(d.Text1(4), QStringLiteral("x1"));
    test::ScriptedUi().fileAnswers = {good};
    TerrainColorFile = scope.folder + "relevo.dat";
    d.Command7_Click();
    EXPECT_EQ(test::ReadFileBytes(good), goodBytes);
    EXPECT_EQ(TerrainColorFile, scope.folder + "relevo.dat");
    EXPECT_EQ(Messages(), 1);

    // A wrong first line and a file cut after line 20: the tables stay as they were.
    const auto colours = MapColors;
    const auto levels = MapColorLevels;
    size_t at = 0;
    // Each step finds the next line end and moves past its two characters. Twenty lines are the
    // three at the head, eleven levels and six colours, so the cut file has good levels and breaks
    // off among the colours.
    for (int line = 0; line < 20; ++line) at = goodBytes.find("\r\n", at) + 2;
    const std::string cut = goodBytes.substr(0, at);
    // "Color File" and its line end make 12 characters, so substr(12) drops the right first line
    // and the rest stays valid.
    for (const std::string& bytes : {std::string("Colour File\r\n") + goodBytes.substr(12), cut}) {
        SCOPED_TRACE(bytes.substr(0, 12));
        const std::string bad = scope.folder + "ruim.dat";
        test::WriteFileBytes(bad, bytes);
        test::ScriptedUi().fileAnswers = {bad};
        // The table now differs from both the file and the swatch. A load that wrote the table
        // would remove the 77, and one that redrew the dialog from the table would change the
        // swatch.
        MapColors[0] = 77;  // what the dialog shows stays as it is too
        const int32_t shown = d.SwatchColour(0);
        d.Command4_Click();
        EXPECT_EQ(MapColors[0], 77);
        MapColors[0] = colours[0];
        EXPECT_EQ(MapColors, colours);
        EXPECT_EQ(MapColorLevels, levels);
        EXPECT_EQ(MapColorScale, 1);
        EXPECT_EQ(d.SwatchColour(0), shown);
        EXPECT_EQ(TerrainColorFile, scope.folder + "relevo.dat");
    }
    // One message for the level "x1" and one for each of the two refused files.
    EXPECT_EQ(Messages(), 3);
}

TEST(frmColors, Screenshot) {
    ColourScope scope(0);
    frmColors d;
    d.show();
    QApplication::processEvents();
    const QImage shot = d.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/pictools_frmColors.png")));
    // Every swatch shows its colour in its middle.
    for (int i = 0; i < 12; ++i) {
        // geometry() is relative to the swatch's parent, and the point is used directly in the
        // picture of the dialog, which holds while the swatches sit on the dialog itself.
        const QRect r = d.Shape1(i)->geometry();
        const QRgb c = shot.pixel(r.center());
        // A QRgb has red in the high byte and the table has it in the low one, so the pixel is
        // converted first; the mask drops anything above the 24 colour bits.
        EXPECT_EQ(QRgbToVbColor(c) & 0xFFFFFF, static_cast<uint32_t>(MapColors[static_cast<size_t>(i)])) << i;
    }
}

}  // namespace
}  // namespace vantrel
