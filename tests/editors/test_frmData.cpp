// The elevation data options: the load of the layers and numbers, the class table and its
// buttons, the heights file written from the format, OK in its order and the speed test.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmData.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Looks at the palette's Text role, so the same check serves line edits and combo boxes. Only pure
// 255, 0, 0 counts as red.
bool Red(const QWidget* w) { return w->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// Settings in a portable file of the test's own under an accented folder; the working values the
// dialog edits given back afterwards.
struct DataScope {
    // These initialisers run before the constructor's body, so they copy the globals before
    // IniPath is redirected. A test must create its DataScope before it changes a working value,
    // or the changed value is what gets put back.
    std::string savedIni = IniPath, folder;
    int16_t mode = ElevDataMode, noData = MapNoData;
    int32_t records = MaxProfilePoints;
    std::array<std::string, 5> folders = SourceFolders;
    std::array<int16_t, 5> types = SourceTypes;
    std::string cover = LandCoverPath, heightsPath = LandHeightPath;
    bool on = LandcoverOn, icon = ShowLandCoverIcon;
    std::array<double, 16> heights = ClutterHeight, densities = ClutterDensity;
    // The default file holds one unrelated key, so a dialog opened on it finds none of its own
    // settings stored.
    explicit DataScope(const std::string& ini = "Marker\tkept\r\n") {
        // The counter gives each scope in the process a folder of its own, so files written by one
        // test are not met by the next.
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/data" + std::to_string(++run) + "/";
        IniPath = folder + "vnw.ini";
        WriteFileBytes(IniPath, ini);
        ScriptedUi().Clear();
        InitLandCoverClasses();
        GetClutterHeight(-1);
        DataOptionsPage = 0;
    }
    // Tests declare the scope before the dialog, so the dialog is destroyed first and the globals
    // are put back after it. This also happens when an ASSERT leaves the test early.
    ~DataScope() {
        IniPath = savedIni;
        ElevDataMode = mode;
        MapNoData = noData;
        MaxProfilePoints = records;
        SourceFolders = folders;
        SourceTypes = types;
        LandCoverPath = cover;
        LandHeightPath = heightsPath;
        LandcoverOn = on;
        ShowLandCoverIcon = icon;
        ClutterHeight = heights;
        ClutterDensity = densities;
        // The land cover constants are not saved by the scope. They are set to 0, whatever they
        // held before the test.
        LandCoverK = 0;
        LandCoverM = LandCoverX = LandCoverY = 0;
        DataOptionsPage = 0;
        // Without this the override set by the speed test would stay in force for later tests.
        SetLRnewOverride(nullptr);
    }
};

// Ignores the profile and returns at once, so a speed test run with it is not ended by elapsed
// time.
int32_t FakeModel(double*, double* loss, double*, double*, uint8_t*, uint8_t*) {
    loss[3] = 1;
    return 0;
}

}  // namespace

TEST(frmData, OpensTheNumbersAndLayersAsStored) {
    // Key and value are separated by a tab. Layer 2 has a folder and a valid type, layer 3 only
    // the type 9, which is out of range, and layers 0, 1 and 4 have no entry.
    DataScope scope("Marker\tkept\r\nDRV2\t/Dados/Área DTED\r\nDATASOURCE2\t2\r\nDATASOURCE3\t9\r\n");
    // The box shows one more than MaxProfilePoints: 2000 appears as 2001, in red. OK then brings
    // the stored number down to 1999.
    MaxProfilePoints = 2000;
    MapNoData = -5;
    ElevDataMode = 2;
    frmData d;
    EXPECT_EQ(d.Text3->text(), QStringLiteral("2001"));
    EXPECT_TRUE(Red(d.Text3));
    // Mode 2 shows as the second option together with Check1, and OK writes it back as SRTMuse 2.
    EXPECT_TRUE(d.Option1(1)->isChecked());
    EXPECT_TRUE(d.Check1->isChecked());
    // Never stored: layer 0 SRTM (the start-up's default), 1..4 none; 9 clamped to BIL.
    EXPECT_EQ(d.Combo1(0)->currentText(), QStringLiteral("SRTM"));
    EXPECT_EQ(d.Combo1(1)->currentText(), QStringLiteral("Nenhum"));
    EXPECT_EQ(d.Combo1(2)->currentText(), QStringLiteral("DTED"));
    EXPECT_EQ(d.Combo1(3)->currentText(), QStringLiteral("BIL"));
    EXPECT_TRUE(Red(d.Combo1(3)));
    EXPECT_TRUE(Red(d.Text7(3)));
    EXPECT_FALSE(Red(d.Combo1(2)));
    // Loading the dialog already puts the default and the clamped type into SourceTypes. The
    // settings file is checked for the 5 only after OK.
    EXPECT_EQ(SourceTypes[0], 1);
    EXPECT_EQ(SourceTypes[3], 5);
    EXPECT_EQ(d.Text7(2)->text(), QString::fromUtf8("/Dados/Área DTED"));
    // OK: 1999 records, the folders as typed (trimmed, case kept).
    d.Text7(2)->setText(QString::fromUtf8("  /Dados/Área DTED/Novo  "));
    d.Command1->click();
    EXPECT_EQ(MaxProfilePoints, 1999);
    EXPECT_EQ(GetSettingValue("MaxPflPts", ""), "1999");
    EXPECT_EQ(SourceFolders[2], "/Dados/Área DTED/Novo");
    EXPECT_EQ(GetSettingPath("DRV2", ""), "/Dados/Área DTED/Novo");
    EXPECT_EQ(GetSettingValue("DATASOURCE3", ""), "5");
    EXPECT_EQ(GetSettingValue("SRTMuse", ""), "2");
    EXPECT_EQ(GetSettingValue("mapNoData", ""), "-5");
}

TEST(frmData, TheInMemoryMethodStoresNoLayersAndNoNoDataAltitude) {
    DataScope scope;
    ElevDataMode = 1;
    frmData d;
    // The dialog is never shown here, so isVisible would be false in any case. isVisibleTo tells
    // whether the frame would appear if the dialog did.
    EXPECT_TRUE(d.Frame2->isVisibleTo(&d));
    d.Option1(0)->click();
    EXPECT_FALSE(d.Frame2->isVisibleTo(&d));
    d.Text8->setText("123");
    d.Command1_Click();
    EXPECT_EQ(ElevDataMode, 0);
    // The fallback "none" tells a key that was never written from one stored empty.
    EXPECT_EQ(GetSettingValue("mapNoData", "none"), "none");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(GetSettingValue("DRV" + std::to_string(i), "none"), "none");
        EXPECT_EQ(GetSettingValue("DATASOURCE" + std::to_string(i), "none"), "none");
    }
    EXPECT_EQ(MapNoData, scope.noData);
}

TEST(frmData, ClassTableOkKeepsItsLimitsAndGravarWritesTheSameTable) {
    DataScope scope;
    frmData d;
    d.Command5_Click(1);
    ASSERT_NE(d.Text1(3), nullptr);
    EXPECT_FALSE(d.Text1(0)->isEnabled());
    EXPECT_TRUE(d.Text1(3)->isEnabled());
    EXPECT_TRUE(d.Label1(3)->text().startsWith(QStringLiteral(" 03   ")));
    d.Text1(3)->setText("150");
    // The density box holds hundredths: 700 typed here becomes 7.0 in ClutterDensity after OK,
    // while the file keeps 700.
    d.Text2(3)->setText("700");
    d.Text1(4)->setText("no number");
    // Taken before OK, to show that text which is no number leaves the class's height as it was.
    const double height4 = ClutterHeight[4];
    ScriptedUi().fileAnswers = {scope.folder + "alturas.dat"};
    d.Command9->click();
    const std::string file = ReadFileBytes(scope.folder + "alturas.dat");
    // OK has not been pressed yet, so the file must carry what was typed in the boxes.
    EXPECT_NE(file.find(" 150, 700\r\n"), std::string::npos) << file;
    EXPECT_EQ(LandHeightPath, scope.folder + "alturas.dat");
    d.Command1->click();
    EXPECT_DOUBLE_EQ(ClutterHeight[3], 150);
    EXPECT_DOUBLE_EQ(ClutterDensity[3], 7.0);
    EXPECT_DOUBLE_EQ(ClutterHeight[4], height4);
    // The saved file reloads the same table.
    const std::array<double, 16> heights = ClutterHeight, densities = ClutterDensity;
    GetClutterHeight(-2);
    EXPECT_DOUBLE_EQ(ClutterHeight[3], heights[3]);
    EXPECT_DOUBLE_EQ(ClutterDensity[3], densities[3]);
}

TEST(frmData, HeightsFileFromTheFormat) {
    std::array<double, 15> h{}, d{};
    for (int c = 0; c < 15; ++c) {
        h[static_cast<size_t>(c)] = c;
        d[static_cast<size_t>(c)] = 10 * c;
    }
    h[2] = 12.5;
    // Fifteen class lines are followed by one line of four constants. Class lines start with a
    // blank and the last does not; whole numbers carry no decimals, while 12.5 keeps its fraction.
    const std::string text = LandHeightsFileText(h, d, 3, 0.5, 1.25, 0);
    std::string expected;
    for (int c = 0; c < 15; ++c)
        expected += (c == 2 ? std::string(" 12.5") : " " + std::to_string(c)) + ", " + std::to_string(10 * c) + "\r\n";
    expected += "3, 0.5, 1.25, 0\r\n";
    EXPECT_EQ(text, expected);
}

TEST(frmData, PadraoThenCancelKeepsTheTablesAndZeroesTheConstants) {
    DataScope scope;
    ClutterHeight[5] = 77;
    LandCoverK = 3;
    LandCoverM = 1.5;
    frmData d;
    EXPECT_EQ(d.Label4->text(), QStringLiteral("M=3\nK=1.500\nX=0.000\nY=0.000"));
    d.Command6->click();
    // The 77 was set before the dialog opened, so a different text shows that the button refilled
    // the box. The table itself must still read 77 after Cancelar.
    EXPECT_NE(d.Text1(5)->text(), QStringLiteral("77"));
    EXPECT_TRUE(d.Label4->text().isEmpty());
    d.Command2->click();
    EXPECT_DOUBLE_EQ(ClutterHeight[5], 77);
    // Unlike the tables, the constants do not come back with Cancelar.
    EXPECT_EQ(LandCoverK, 0);
    EXPECT_DOUBLE_EQ(LandCoverM, 0);
}

TEST(frmData, CarregarReadsHostileFilesWithoutHarm) {
    DataScope scope;
    const std::vector<std::pair<const char*, std::string>> files = {
        {"three lines", " 1, 10\r\n 2, 20\r\n 3, 30\r\n"},
        {"text", "height, density\r\nabc\r\n"},
        {"negative numbers", "-5, -100\r\n"},
        {"1e30", "1e30, 1e30\r\n"},
    };
    // One dialog reads all four files in turn, so each load starts from whatever the one before
    // left in the boxes.
    frmData d;
    for (const auto& f : files) {
        SCOPED_TRACE(f.first);
        const std::string path = scope.folder + std::string(f.first) + ".dat";
        WriteFileBytes(path, f.second);
        ScriptedUi().fileAnswers = {path};
        d.Command8->click();
        // The path and the frame's title follow the chosen file even when its content is no usable
        // table.
        EXPECT_EQ(LandHeightPath, path);
        EXPECT_EQ(d.Frame4(1)->title().toStdString(), std::string(f.first) + ".dat");
    }
}

TEST(frmData, ImgInCapitalsCountsAsImg) {
    DataScope scope;
    LandCoverPath = scope.folder + "GLOBAL.IMG";
    frmData d;
    EXPECT_TRUE(d.Option2(1)->isChecked());
    EXPECT_EQ(d.Text24->text().toStdString(), scope.folder + "GLOBAL.IMG");
    d.Option2(0)->click();
    // Changing the type keeps the folder and replaces the file name by a pattern. After OK the
    // .IMG path is still stored under its own key.
    EXPECT_EQ(d.Text24->text().toStdString(), scope.folder + "*.lcv");
    d.Command1_Click();
    EXPECT_EQ(LandCoverPath, scope.folder + "*.lcv");
    EXPECT_EQ(GetSettingPath("LandcoverIMG", ""), scope.folder + "GLOBAL.IMG");
}

TEST(frmData, SpeedTestLinesAndItsRefusals) {
    DataScope scope;
    double now = 0;
    // Every call takes 0.1 s per 100 points, a size 0.5 k s: 22.5 s have passed after size 9.
    int calls = 0;
    auto clock = [&] { return now; };
    // A lambda converts to a plain function pointer only if it captures nothing, so the model
    // reaches the test's clock and counter through static pointers. They are set on each run
    // because the locals may have new addresses.
    static double* g_now = nullptr;
    static int* g_calls = nullptr;
    g_now = &now;
    g_calls = &calls;
    LRnewFunction timed = [](double* pfl, double*, double*, double*, uint8_t*, uint8_t*) -> int32_t {
        *g_now += pfl[1] / 1000.0;
        ++*g_calls;
        return 0;
    };
    const auto sizes = RunModelSpeedTest(timed, clock);
    ASSERT_EQ(sizes.size(), 9u);
    // Nine sizes of five calls each. After eight sizes 18 s have passed and the run goes on; after
    // the ninth, at 22.5 s, it stops.
    EXPECT_EQ(calls, 45);
    // Left by the last size: 900 steps of 2000 / 9 make 200000, the whole path length.
    EXPECT_EQ(PathProfile[2], 2000.0 / 9);
    EXPECT_EQ(Propagation.Frequency, 300);
    const std::string text = ToQ(SpeedTestMessage(sizes)).toStdString();
    EXPECT_EQ(text.substr(0, text.find("\r\n100")),
              "Desempenho do computador\r\nNúmero de pontos\tTempo relativo de cálculo");
    // Times are relative to the largest size measured: 0.5 s / 4.5 s = 0.111 for 100 points, and
    // 1.000 for 900.
    EXPECT_NE(text.find("\r\n100\t\t0.111\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n900\t\t1.000\r\n"), std::string::npos) << text;

    // From the dialog: no support library, no message; a quick model, 20 lines.
    frmData d;
    SetLRnewOverride(nullptr);
    ScriptedUi().Clear();
    // Where the support library is present the entry exists, and this part is skipped.
    if (!LRnewEntry()) {
        d.Command3->click();
        EXPECT_TRUE(ScriptedUi().prompts.empty());
    }
    EXPECT_EQ(BusyState, 0);
    SetLRnewOverride(&FakeModel);
    d.Command3->click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    const std::string shown = ToQ(ScriptedUi().prompts[0].text).toStdString();
    // With the quick model the run reaches 2000 points, so that row is now the reference with
    // 1.000.
    EXPECT_NE(shown.find("\r\n2000\t\t1.000\r\n"), std::string::npos) << shown;
    EXPECT_EQ(BusyState, 0);
    // A running task refuses the test.
    ScriptedUi().Clear();
    BusyState = 7;
    d.Command3->click();
    EXPECT_TRUE(ScriptedUi().prompts.empty());
    // DataScope does not restore BusyState, so a 7 left here would make later tests find a task
    // running.
    BusyState = 0;
}

TEST(frmData, ScreenshotsOfBothPages) {
    DataScope scope;
    ElevDataMode = 1;
    frmData d;
    d.show();
    d.Command5_Click(0);
    const QImage elev = GrabAndSave(d, "frmData_altitudes.png");
    ASSERT_FALSE(elev.isNull());
    d.Command5_Click(1);
    const QImage land = GrabAndSave(d, "frmData_landcover.png");
    ASSERT_FALSE(land.isNull());
    EXPECT_NE(elev, land);
    EXPECT_EQ(DataOptionsPage, 1);
    // A class label in its colour: class 1's background shows in the picture.
    const QLabel* l = d.Label1(1);
    ASSERT_NE(l, nullptr);
    // Three pixels from the right edge at half height, to read the label's background and not its
    // text.
    const QPoint at = l->mapTo(&d, QPoint(l->width() - 3, l->height() / 2));
    const uint32_t colour = GetLandCoverColor(1);
    // Widget positions are logical and the picture's pixels are physical, hence the scaling by the
    // device pixel ratio. The program colour has red in its lowest byte, so 0x0000FF is pure red.
    EXPECT_EQ(land.pixelColor(at * land.devicePixelRatio()).rgb(),
              qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    EXPECT_TRUE(d.Command5(1)->font().bold());
    EXPECT_FALSE(d.Command5(0)->font().bold());
}

// Opened over a 796 x 433 main window at the top of the screen, the 720 x 600 dialog lies inside
// the screen's available area: its top, OK and Cancelar within reach.
TEST(frmData, OpensInsideTheScreenOverASmallMainWindowAtItsTop) {
    DataScope scope;
    QWidget main;
    const QRect area = SmallMainAtScreenTop(main);
    frmData d(&main);
    // An empty string is the passing result. The placement is checked before show, so it must
    // already be settled when the constructor returns.
    EXPECT_EQ(PlacedOutside(d, area), "");
    d.show();
    const QImage shot = GrabAndSave(d, "frmdata_over_small_main.png");
    EXPECT_FALSE(shot.isNull());
}
