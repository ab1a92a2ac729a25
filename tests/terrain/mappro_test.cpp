// The map properties dialog: load from the map, boxes and their ranges, the derived texts, the
// centre commands, the layer folders, the openers and what "Extrair" hands to the extraction.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>

#include <cstring>

#include "toolkit/modalrunner.h"
#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "geo/grids.h"
#include "terrain/elevmap.h"
#include "terrain/extractmap.h"
#include "terrain/frmCity.h"
#include "terrain/frmMapPro.h"
#include "terrain/maphistory.h"
#include "testsupport.h"
#include "toolkit/frmConversion.h"
#include "toolkit/textboxes.h"

namespace vantrel {
namespace {

// Goes through FromQ and LangToUtf8, so the result can be compared with the UTF-8 literals of this
// file, accents and degree signs included.
std::string Utf8(const QString& s) { return LangToUtf8(FromQ(s)); }
// Display texts use the regional decimal separator; the assertions read them with ".".
std::string Dotted(const QString& s) {
    // Every comma becomes a point, not just the decimal ones, so a string compared with the result
    // must not contain commas itself.
    std::string t = Utf8(s);
    for (char& c : t)
        if (c == ',') c = '.';
    return t;
}
// Out-of-range input is recognised by the exact text colour (255, 0, 0) in the box's palette;
// another shade of red would count as unmarked.
bool IsRed(const QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }
// Compares the two records in their ToLibraryBlock form, so a field counts as equal or different
// only as far as that conversion carries it.
bool SameHeader(const MapHeaderRecord& a, const MapHeaderRecord& b) {
    return ToLibraryBlock(a) == ToLibraryBlock(b);
}
// Deferred deletes are sent explicitly because processEvents alone does not carry them out when no
// event loop is running. Without this a closed window could still exist when a test asks for it.
void Flush() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The dialog works on global state (MapHeader, MapHeaderCopy, ElevGrid, the source tables, the
// hooks), so each test starts from the same map: 50 km high, 800 x 400 cells, centred at 47.9 W,
// 15.8 S.
class MapPro : public ::testing::Test {
protected:
    void SetUp() override {
        // A window left over from before goes first, so that nothing done while it closes can
        // alter the values set below.
        CloseMapProperties();
        Flush();
        MapProHook() = MapProHooks{};
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = -47.9f;
        MapHeader.MapCenterLat = -15.8f;
        MapHeader.MapSizeKm = 50;
        // With these two bits set, and ElevDataMode 0, the dialog opens with Check1 and Check4
        // checked and Check3 unchecked.
        MapHeader.MapOptions = 1 | 4;
        MapHeaderCopy = MapHeaderRecord{};
        ElevGrid.Resize(800, 400);
        MapNoData = 0;
        MapFileName.clear();
        ElevDataMode = 0;
        IgnoreMissingFiles = true;
        SourceFolders = {"/dados/srtm", "/dados/dted", "", "", "/dados/bil"};
        // The 7 is deliberately beyond the six entries (0 to 5) of the type lists; several tests
        // depend on how it is shown, handed on or kept.
        SourceTypes = {1, 2, 0, 0, 7};
        BusyState = 0;
        SelectGridSystem(std::string("QRA"));
        test::ScriptedUi().Clear();
    }
    // Hooks and runners set by the tests capture locals of the test body by reference, and those
    // are gone by now, so they are removed before anything else can call them.
    void TearDown() override {
        CloseMapProperties();
        Flush();
        SetModalRunner(nullptr);
        MapProHook() = MapProHooks{};
        SetProgramFolder("");
    }
};

TEST_F(MapPro, LoadShowsTheMapAndTheLayerTable) {
    const MapHeaderRecord before = MapHeader;
    frmMapPro w;
    // MapFileName was emptied in SetUp; constructing the dialog gives it the default name, which
    // the title then shows.
    EXPECT_EQ(MapFileName, "Novo.map");
    EXPECT_EQ(Utf8(w.windowTitle()), "Propriedades de ..\\Novo.map");
    EXPECT_TRUE(SameHeader(MapHeaderCopy, before));
    EXPECT_EQ(w.PixelWidth, 800);
    EXPECT_EQ(w.PixelHeight, 400);
    EXPECT_EQ(Dotted(w.Text1->text()), "-47.9");
    EXPECT_EQ(Dotted(w.Text2->text()), "-15.8");
    EXPECT_EQ(Utf8(w.Text3->text()), "800");
    EXPECT_EQ(Utf8(w.Text4->text()), "400");
    EXPECT_EQ(Dotted(w.Text6->text()), "50.00");
    // The width in km is derived, not entered: 50 km x 800 / 400 = 100 km. That is why its box is
    // disabled.
    EXPECT_EQ(Dotted(w.Text5->text()), "100.00");
    EXPECT_FALSE(w.Text5->isEnabled());
    const std::string corners = Dotted(w.Label10->text());
    // 50 km over 400 rows is 125 m per pixel; on a sphere of 6367 km radius, 125 / 6367000 rad is
    // 4.05 seconds of arc.
    EXPECT_NE(corners.find("Resolução\n125.0 m/pixel\n4.05 arcsecond"), std::string::npos) << corners;
    EXPECT_EQ(corners.rfind("Superior esquerdo\n", 0), 0u) << corners;
    EXPECT_NE(corners.find("\n\nSuperior direito\n"), std::string::npos);
    EXPECT_NE(corners.find("\n\nInferior esquerdo\n"), std::string::npos);
    EXPECT_NE(corners.find("\n\nInferior direito\n"), std::string::npos);
    // The locator follows from the centre: longitude 132.1 east of 180 W gives G, 6 and B;
    // latitude 74.2 north of the south pole gives H, 4 and E.
    EXPECT_EQ(Utf8(w.Label2->text()), "GH64BE");
    EXPECT_EQ(Dotted(w.Label1->text()), "15°48'00.0\"S 047°54'00.0\"O");
    // The window is never shown here, so isVisible would be false in any case; isVisibleTo asks
    // whether the label would appear along with its window.
    EXPECT_FALSE(w.Label14->isVisibleTo(&w));

    // Layers: folders and types; a stored type beyond the list shows its last entry.
    const char* names[] = {"SRTM", "DTED", "Nenhum", "Nenhum", "BIL"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(w.Combo1(i)->count(), 6);
        EXPECT_EQ(Utf8(w.Combo1(i)->currentText()), names[i]) << i;
        EXPECT_EQ(Utf8(w.Text7(i)->text()), SourceFolders[static_cast<size_t>(i)]);
    }
    EXPECT_TRUE(w.Check2->isChecked());
    EXPECT_EQ(Utf8(w.Command4->text()), "Digite LAT LON ou QRA");
    EXPECT_EQ(Utf8(w.Text8->text()), "0");
    EXPECT_TRUE(w.Check1->isChecked());
    EXPECT_FALSE(w.Check3->isChecked());
    EXPECT_TRUE(w.Check4->isChecked());
    EXPECT_EQ(w.Combo2->count(), 1);
    EXPECT_EQ(Utf8(w.Combo2->itemText(0)), "Selecione uma estação");
    // Preview corners from the pixel counts (800 / 400 at the centre latitude).
    const double dLat = 50 / 6367.0 / kDegToRad;
    // The height is an arc of 50 / 6367 rad, about 0.45 degrees. The width is twice that divided
    // by the cosine of the latitude (0.962), about 0.935 degrees.
    EXPECT_NEAR(MapCornersCopy.lat1 - MapCornersCopy.lat3, dLat, 1e-5);
    EXPECT_NEAR(MapCornersCopy.lon2 - MapCornersCopy.lon1, dLat * 2 / std::cos(-15.8 * kDegToRad), 1e-5);
    // Corners 1 and 4 share the western edge, 1 and 2 the northern one: the map is bounded by
    // meridians and parallels.
    EXPECT_FLOAT_EQ(MapCornersCopy.lon1, MapCornersCopy.lon4);
    EXPECT_FLOAT_EQ(MapCornersCopy.lat1, MapCornersCopy.lat2);
}

TEST_F(MapPro, UnitAdjustmentStartsUncheckedWithDatabaseElevations) {
    // MapOptions still holds 1 | 4, so the mode alone makes the difference: it overrides the
    // stored option for Check1 and leaves Check4 as stored.
    ElevDataMode = 1;
    frmMapPro w;
    EXPECT_FALSE(w.Check1->isChecked());
    EXPECT_TRUE(w.Check4->isChecked());
}

TEST_F(MapPro, BoxesClampAndShowOutOfRangeInRed) {
    frmMapPro w;
    struct Case {
        QLineEdit* box;
        const char* text;
        bool red;
        std::function<double()> value;
    };
    // The cases run in order on one window. The value is a function because it must be read after
    // the text has been entered, not when the table is built.
    const Case cases[] = {
        {w.Text2, "95", true, [] { return MapHeaderCopy.MapCenterLat; }},
        {w.Text2, "-12.5", false, [] { return MapHeaderCopy.MapCenterLat; }},
        {w.Text1, "181", true, [] { return MapHeaderCopy.MapCenterLon; }},
        {w.Text1, "abc", false, [] { return MapHeaderCopy.MapCenterLon; }},
        {w.Text6, "0.3", true, [] { return MapHeaderCopy.MapSizeKm; }},
        {w.Text6, "20000", true, [] { return MapHeaderCopy.MapSizeKm; }},
        {w.Text3, "5", true, [&w] { return w.PixelWidth; }},
        {w.Text3, "640.5", false, [&w] { return w.PixelWidth; }},
        {w.Text4, "9001", true, [&w] { return w.PixelHeight; }},
        {w.Text8, "40000", true, [&w] { return w.NoDataAltitude(); }},
        {w.Text8, "-500", false, [&w] { return w.NoDataAltitude(); }},
    };
    // Matched to cases by index, so a new case needs its entry at the same place here.
    // Out-of-range input goes to the nearer limit (95 becomes 89, 0.3 becomes 0.5), "abc" counts
    // as 0 and is not marked, and 640.5 gives 640 pixels.
    const double expected[] = {89, -12.5, 179.99999, 0, 0.5, 19900, 10, 640, 9000, 32767, -500};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        SetText(cases[i].box, QString::fromLatin1(cases[i].text));
        EXPECT_EQ(IsRed(cases[i].box), cases[i].red);
        EXPECT_NEAR(cases[i].value(), expected[i], 1e-3);
    }
    // Typing into the boxes never touches the map itself.
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -15.8f);
    EXPECT_FLOAT_EQ(MapHeader.MapSizeKm, 50.f);
    EXPECT_EQ(MapNoData, 0);
}

TEST_F(MapPro, SizeWarningAndDerivedTexts) {
    frmMapPro w;
    // The limit of 2000 itself brings no warning, 2001 does. Each of the three boxes is tested
    // with the other two within their limits.
    SetText(w.Text3, QStringLiteral("2001"));
    EXPECT_TRUE(w.Label14->isVisibleTo(&w));
    SetText(w.Text3, QStringLiteral("2000"));
    EXPECT_FALSE(w.Label14->isVisibleTo(&w));
    SetText(w.Text4, QStringLiteral("2001"));
    EXPECT_TRUE(w.Label14->isVisibleTo(&w));
    // Besides ending the warning for the rows, this restores the 400 rows on which the derived
    // figures at the end are based.
    SetText(w.Text4, QStringLiteral("400"));
    SetText(w.Text6, QStringLiteral("2001"));
    EXPECT_TRUE(w.Label14->isVisibleTo(&w));
    SetText(w.Text6, QStringLiteral("10"));
    EXPECT_FALSE(w.Label14->isVisibleTo(&w));
    // 10 km over 400 rows and 2000 columns.
    EXPECT_EQ(Dotted(w.Text5->text()), "50.00");
    const std::string corners = Dotted(w.Label10->text());
    // 10 km / 400 rows is 25 m per pixel, and 25 / 6367000 rad is 0.81 seconds of arc.
    EXPECT_NE(corners.find("25.0 m/pixel\n0.81 arcsecond"), std::string::npos) << corners;
}

TEST_F(MapPro, UnitListSetsTheCentre) {
    // Element 0 takes the place of the prompt line, so a list index is also the index of the unit.
    // The blanks around the names test that the list shows them trimmed.
    MapProHook().units = [] {
        return std::vector<MapProUnit>{{}, {"Repetidora A        ", -43.2f, -22.9f}, {"  Base B", 10.5f, 45.25f}};
    };
    frmMapPro w;
    ASSERT_EQ(w.Combo2->count(), 3);
    EXPECT_EQ(Utf8(w.Combo2->itemText(1)), "Repetidora A");
    EXPECT_EQ(Utf8(w.Combo2->itemText(2)), "Base B");

    w.Combo2->setCurrentIndex(0);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the test emits
    // it itself. Row 0 is the prompt and must leave the centre alone.
    emit w.Combo2->activated(0);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, -47.9f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, -15.8f);

    w.Combo2->setCurrentIndex(2);
    emit w.Combo2->activated(2);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, 10.5f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, 45.25f);
    EXPECT_EQ(Dotted(w.Text1->text()), "10.5");
    EXPECT_EQ(Dotted(w.Text2->text()), "45.25");
    EXPECT_TRUE(w.Text2->hasSelectedText());
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -47.9f);
}

TEST_F(MapPro, CursorWorldMapAndCoordinateEntry) {
    int worldMap = 0;
    MapProHook().cursorPosition = [] { return std::pair<float, float>(-38.5f, -12.97f); };
    MapProHook().showWorldMap = [&worldMap] { ++worldMap; };
    // The entry writes straight into MapHeaderCopy, so the boxes can show the new centre only if
    // the dialog refreshes them from the copy after the hook returns. It also leaves BusyState at
    // 1, which the dialog has to undo.
    MapProHook().coordinateEntry = [](QWidget*) {
        MapHeaderCopy.MapCenterLon = 2.35f;
        MapHeaderCopy.MapCenterLat = 48.85f;
        BusyState = 1;
    };
    frmMapPro w;
    w.Combo2->setCurrentIndex(0);
    w.Command3->click();
    EXPECT_EQ(Dotted(w.Text1->text()), "-38.5");
    EXPECT_EQ(Dotted(w.Text2->text()), "-12.97");
    w.Command1->click();
    EXPECT_EQ(worldMap, 1);
    // The busy state comes back as it was: a task running meanwhile is not cancelled, and the
    // entry's own mark does not stay.
    BusyState = 14;
    // Clicking once from 14 and once from 0 tells a restored state from one that is merely reset
    // to 0.
    w.Command4->click();
    EXPECT_EQ(BusyState, 14);
    BusyState = 0;
    w.Command4->click();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(Dotted(w.Text1->text()), "2.35");
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, 48.85f);
    EXPECT_EQ(w.Combo2->currentIndex(), 0);
}

TEST_F(MapPro, CityButtonOpensThePickerModally) {
    const std::string folder = test::TempDir() + "/mappro-cities/";
    // The file gives latitude before longitude: -10.9 must arrive in Text2 and -37.07 in Text1.
    ASSERT_TRUE(test::WriteFileBytes(folder + "cities.dat", "Vantrel Labels\n0,-10.9,-37.07,Aracaju,0\n"));
    SetProgramFolder(folder);
    int opened = 0;
    // Stands in for the modal loop: it picks the first city, presses the button that accepts it
    // and returns the result. The cast to a reference throws if a dialog of another type is
    // opened.
    SetModalRunner([&opened](QDialog& d) {
        ++opened;
        auto& picker = dynamic_cast<frmCity&>(d);
        EXPECT_TRUE(picker.isModal());
        picker.List1->setCurrentRow(0);
        picker.Command3->click();
        return picker.result();
    });
    frmMapPro w;
    w.Command2->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(Dotted(w.Text1->text()), "-37.07");
    EXPECT_EQ(Dotted(w.Text2->text()), "-10.9");
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -47.9f);
    // Not while the busy state is 1.
    BusyState = 1;
    w.Command2->click();
    EXPECT_EQ(opened, 1);
    BusyState = 0;
}

TEST_F(MapPro, FolderPickerPerLayer) {
    frmMapPro w;
    // One answer for two clicks: the first picker uses it up, and the second, finding none, counts
    // as cancelled.
    test::ScriptedUi().fileAnswers = {"/novo/srtm"};
    w.Command7(0)->click();
    ASSERT_EQ(test::ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(test::ScriptedUi().prompts[0].kind, "folder");
    EXPECT_EQ(LangToUtf8(test::ScriptedUi().prompts[0].title), "Digite o caminho para o diretório SRTM");
    EXPECT_EQ(Utf8(w.Text7(0)->text()), "/novo/srtm");
    // Cancelled: nothing changes.
    w.Command7(1)->click();
    EXPECT_EQ(Utf8(w.Text7(1)->text()), "/dados/dted");
}

TEST_F(MapPro, BuildRequestTakesTheControlsAsLeft) {
    frmMapPro w;
    SetText(w.Text3, QStringLiteral("640"));
    SetText(w.Text4, QStringLiteral("480"));
    w.Combo1(2)->setCurrentIndex(3);
    SetText(w.Text7(2), QStringLiteral("  /dados/gtopo30 "));
    w.Check1->setChecked(false);
    w.Check2->setChecked(false);
    w.Check3->setChecked(true);
    const ExtractRequest r = w.BuildRequest();
    // The last type is 5, the entry the list shows, not the stored 7: the request is built from
    // the controls, not from SourceTypes.
    EXPECT_EQ(r.types, (std::array<int, 5>{1, 2, 3, 0, 5}));
    // The blanks stay: BuildRequest passes the folder text on exactly as typed.
    EXPECT_EQ(r.folders[2], "  /dados/gtopo30 ");
    EXPECT_EQ(r.folders[4], "/dados/bil");
    EXPECT_FALSE(r.adjustUnitAltitudes);
    EXPECT_FALSE(r.ignoreMissingFiles);
    EXPECT_TRUE(r.mergePictures);
    // Check4 was not touched, so this is its state from loading.
    EXPECT_TRUE(r.forceGrey);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
}

TEST_F(MapPro, CancelLeavesTheMapAsItWas) {
    const MapHeaderRecord before = MapHeader;
    frmMapPro* w = ShowMapProperties();
    ASSERT_TRUE(w);
    SetText(w->Text2, QStringLiteral("10"));
    SetText(w->Text6, QStringLiteral("80"));
    SetText(w->Text8, QStringLiteral("-9"));
    BusyState = 14;  // a task running meanwhile is not cancelled by "Cancelar"
    w->Command6->click();
    // The closed window is deleted here, so w must not be used from this point on.
    Flush();
    EXPECT_EQ(MapPropertiesWindow(), nullptr);
    EXPECT_EQ(BusyState, 14);
    BusyState = 0;
    EXPECT_TRUE(SameHeader(MapHeader, before));
    EXPECT_EQ(MapNoData, 0);
    // Still the stored 7 although the list showed entry 5, so cancelling writes nothing back from
    // the controls.
    EXPECT_EQ(SourceTypes[4], 7);
    EXPECT_EQ(ElevGrid.Width(), 800);
}

TEST_F(MapPro, ExtrairWithoutLayersDoesNothing) {
    frmMapPro* w = ShowMapProperties();
    for (int i = 0; i < 5; ++i) w->Combo1(i)->setCurrentIndex(0);
    SetText(w->Text8, QStringLiteral("-9"));
    w->Command5->click();
    Flush();
    // With all five layers at "Nenhum" the command stops before it commits anything: the window
    // stays open and the -9 typed above does not reach MapNoData.
    EXPECT_EQ(MapPropertiesWindow(), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(MapNoData, 0);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -15.8f);
}

TEST_F(MapPro, ExtrairHandsTheWorkingCopyToTheExtraction) {
    // One GLOBE layer over an empty folder, missing files skipped: a 12 x 10 grid of the no-data
    // altitude, the dialog closed through the extraction's hooks.
    const std::string empty = test::TempDir() + "/mappro-empty";
    // The file makes sure the folder exists while holding no elevation tile.
    ASSERT_TRUE(test::WriteFileBytes(empty + "/readme.txt", "x"));
    // The fixture does not reset the extraction's hooks, so they are saved here and put back after
    // the click.
    ExtractMapHooks saved = ExtractHooks();
    ExtractHooks().hideDialog = HideMapProperties;
    ExtractHooks().closeDialog = CloseMapProperties;
    frmMapPro* w = ShowMapProperties();
    for (int i = 0; i < 5; ++i) w->Combo1(i)->setCurrentIndex(0);
    w->Combo1(3)->setCurrentIndex(4);
    SetText(w->Text7(3), ToQ(empty));
    w->Check2->setChecked(true);
    // Check3 is already off, so with these two cleared MapOptions must go from 5 to 0.
    w->Check1->setChecked(false);
    w->Check4->setChecked(false);
    SetText(w->Text1, QStringLiteral("-43.25"));
    SetText(w->Text2, QStringLiteral("-22.5"));
    SetText(w->Text3, QStringLiteral("12"));
    SetText(w->Text4, QStringLiteral("10"));
    SetText(w->Text6, QStringLiteral("3"));
    SetText(w->Text8, QStringLiteral("-7"));
    // Up to the click the typed values exist only in the working copy; Command5 is what moves them
    // into MapHeader.
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -15.8f);
    w->Command5->click();
    Flush();
    ExtractHooks() = saved;
    EXPECT_EQ(MapPropertiesWindow(), nullptr);
    EXPECT_EQ(MapNoData, -7);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -43.25f);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -22.5f);
    EXPECT_FLOAT_EQ(MapHeader.MapSizeKm, 3.f);
    EXPECT_EQ(MapHeader.MapOptions, 0);
    EXPECT_EQ(ElevGrid.Width(), 12);
    EXPECT_EQ(ElevGrid.Height(), 10);
    // No tile covers the area and missing files are ignored, so the cell holds the no-data
    // altitude typed in Text8.
    EXPECT_EQ(ElevGrid.At(5, 5), -7);
    EXPECT_EQ(SourceTypes[3], 4);
    EXPECT_EQ(BusyState, 0);
}

TEST_F(MapPro, OpenersFillTheBoxesAndReuseTheWindow) {
    frmMapPro* w = ShowMapPropertiesAt(-46.63f, -23.55f);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, -46.63f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, -23.55f);
    // Serves as a marker: if it is still there after the next opener, the window was reused and
    // its layer table not loaded again.
    SetText(w->Text7(1), QStringLiteral("/editado"));

    MapPropertiesRequest entry;
    entry.entry = 2;
    entry.caption = L("Mapa#2 ..\\serra.map propriedades");
    entry.centerLon = 8.5f;
    entry.centerLat = 47.25f;
    entry.width = 1200;
    entry.height = 900;
    entry.sizeKm = 75.5f;
    EXPECT_EQ(ShowMapPropertiesFor(entry), w);
    EXPECT_EQ(Utf8(w->windowTitle()), "Mapa#2 ..\\serra.map propriedades");
    EXPECT_EQ(Utf8(w->Text7(1)->text()), "/editado");
    EXPECT_EQ(w->PixelWidth, 1200);
    EXPECT_EQ(w->PixelHeight, 900);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapSizeKm, 75.5f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLat, 47.25f);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -15.8f);

    bool wasModal = false;
    SetModalRunner([&wasModal](QDialog& d) {
        wasModal = d.isModal();
        return static_cast<int>(QDialog::Rejected);
    });
    // The same window, modeless until now, is run modally this time, and the runner's return value
    // comes back as the result of the call.
    EXPECT_EQ(ShowMapPropertiesFit(-40.f, -20.f, 120.f), QDialog::Rejected);
    EXPECT_TRUE(wasModal);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapCenterLon, -40.f);
    EXPECT_FLOAT_EQ(MapHeaderCopy.MapSizeKm, 120.f);
}

TEST_F(MapPro, ShiftReleaseOpensTheConversionTool) {
    std::vector<std::pair<QLineEdit*, int>> calls;
    // Box and kind are copied during the call, because both are globals that the next conversion
    // overwrites.
    SetConversionModalRunner([&calls](frmConversion&) { calls.emplace_back(ConversionTextBox.data(), ConversionKind); });
    frmMapPro w;
    w.show();
    auto release = [](QWidget* target, Qt::KeyboardModifiers mods) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(3, 3), target->mapToGlobal(QPointF(3, 3)), Qt::LeftButton,
                      Qt::NoButton, mods);
        QCoreApplication::sendEvent(target, &e);
    };
    release(w.Text6, Qt::ShiftModifier);
    release(w.Text8, Qt::ShiftModifier);
    release(w.Text8, Qt::NoModifier);
    release(w.Text2, Qt::ShiftModifier);
    // Reset here because TearDown does not do it and the runner refers to the local calls; it
    // comes before the ASSERT, which may leave the test early.
    SetConversionModalRunner(nullptr);
    // Only two of the four releases count: the one without Shift is ignored, and Text2 has no
    // conversion. Text6 opens kind 0, Text8 kind 1.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(w.Text6, 0));
    EXPECT_EQ(calls[1], std::make_pair(w.Text8, 1));
}

TEST_F(MapPro, Screenshot) {
    MapFileName = "/mapas/serra.map";
    MapProHook().units = [] { return std::vector<MapProUnit>{{}, {"Repetidora", 0, 0}}; };
    frmMapPro* w = ShowMapProperties();
    w->show();
    // Lets pending layout and paint events run before the window is grabbed. The picture is not
    // compared with anything; the test only requires that it can be saved.
    Flush();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(test::ArtifactDir() + "/frmMapPro.png")));
}

}  // namespace
}  // namespace vantrel
