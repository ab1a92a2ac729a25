// The best-sites dialog: loading from the settings, the network list ("Sem rede", the same unit
// twice), percentage boxes bounding each other, the file kind enabling its controls, "Seleção"
// only with a visible selection, "Cor" opening the colour scale in mode 2, "Mostrar percurso",
// an incomplete "Mostrar" that only hides the window, a complete one that runs the search, and
// screenshots of the dialog and of the colour scale in mode 2.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <tuple>

#include "bestscope.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "pictools/frmColors.h"
#include "routes/bestsites.h"
#include "routes/frmBestSites.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"

namespace vantrel {
namespace {

using test::BestScope;
using test::ScriptedUi;

// Compares the palette's text colour with pure red, the mark the window sets on a box whose typed
// value it replaced by a bound.
bool Red(QLineEdit* box) { return box->palette().color(QPalette::Text) == QColor(255, 0, 0); }

// The defaults, tables and link choice must stand before a frmBestSites is built, because the
// window reads them while loading. A test that wants another setting saves it after this scope and
// before the window.
struct DialogScope : BestScope {
    DialogScope() {
        const std::pair<const char*, const char*> defaults[] = {{"MobileRoute", "L1.plt"}, {"MinCovPer", "90"},
                                                                {"MaxCovPer", "100"}, {"UseMobElv", "0"},
                                                                {"SavMobPic", "0"}, {"WayUseNet", "0"}, {"CovDir", "2"}};
        for (const auto& [key, value] : defaults) SaveSettingValue(key, value);
        // Sizes the tables for networks 1 to 2 and units 1 to 4, so it has to come before the
        // indexed writes below.
        InitNetTables(2, 4, 1);
        for (int16_t u = 1; u <= 4; ++u) {
            NetRole(1, u) = 0x80;
            NetSystem(1, u) = 1;
            NetSystem(2, u) = 1;
        }
        // In network 2 only units 1 and 3 get a role, though all four have a system there. Units 1
        // and 2 therefore share network 1 alone, while units 1 and 3 share both.
        NetRole(2, 1) = 0x80;
        NetRole(2, 3) = 0x80;
        Nets[1].Name = FixedWidthText("Rede A", NetNameWidth);
        Nets[2].Name = FixedWidthText("Rede B", NetNameWidth);
        test::NameUnits({"Central", "Movel", "Outra", "Quarta"});
        for (int16_t u = 1; u <= 4; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        test::PlaceAtPixel(*pic, 1, 100, 100);
        test::PlaceAtPixel(*pic, 2, 10, 10);
        test::PlaceAtPixel(*pic, 3, 30, 170);
        test::PlaceAtPixel(*pic, 4, 180, 40);
        // Units 1 and 2 do not share network 2, so LinkNet starts on a network the dialog cannot
        // list for this pair and its fallback to the first entry is exercised.
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 2;
    }
    // Most runners capture a test's locals by reference, so none may outlive the test. A dialog
    // that was only hidden, or left modeless, is still loaded here; when none is, deleting the
    // null pointer does nothing.
    ~DialogScope() {
        SetModalRunner(nullptr);
        delete LoadedBestSitesDialog();
    }
};

// Texts come back in list order exactly as stored, so network entries have to be compared with
// FixedWidthText results and not with the bare names.
std::vector<std::string> Entries(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(FromQ(c->itemText(i)));
    return out;
}

TEST(frmBestSites, LoadsTheSettingsAndListsTheNetworksOfTheChosenUnits) {
    DialogScope s;
    // These four replace the scope's defaults before the window exists. MaxCovPer is left alone,
    // which is why the highest percentage is still 100 below.
    SaveSettingValue("WayUseNet", "1");
    SaveSettingValue("MinCovPer", "80");
    SaveSettingValue("CovDir", "1");
    SaveSettingValue("MobileRoute", s.folder + "pos.txt");
    frmBestSites w;
    EXPECT_EQ(w.windowTitle(), ToQ(L("Achar melhores pontos potenciais para estação central")));
    EXPECT_TRUE(w.Option1(1)->isChecked());
    EXPECT_FALSE(w.Frame1->isHidden());
    EXPECT_TRUE(w.Option2(1)->isChecked());
    EXPECT_EQ(CovLinkDir, 1);
    EXPECT_FLOAT_EQ(w.LowestPercent, 80);
    EXPECT_FLOAT_EQ(w.HighestPercent, 100);
    EXPECT_FALSE(w.Command6->isEnabled());  // ".txt": no track to show
    EXPECT_TRUE(w.Check2->isEnabled());
    // Central 1 and mobile 2 share only network 1; LinkNet 2 is not listed, the first entry is chosen.
    EXPECT_EQ(Entries(w.Combo3), std::vector<std::string>{FixedWidthText("Rede A", NetNameWidth)});
    // List positions count from 0 and units from 1, so position 2 is unit 3. The choice rebuilds
    // Combo3 at once, without a button.
    SetListIndex(w.Combo2[1], 2);  // unit 3: both networks
    EXPECT_EQ(w.Combo3->count(), 2);
    EXPECT_EQ(w.Combo3->currentIndex(), 1);  // LinkNet 2 preselected
    SetListIndex(w.Combo2[1], 0);  // the central unit twice: nothing qualifies
    EXPECT_EQ(Entries(w.Combo3), std::vector<std::string>{L("Sem rede")});
    // Network mode lists every network of the central unit.
    SetOptionValue(w.Option1(0), true);
    EXPECT_TRUE(w.Frame1->isHidden());
    // The second unit is still the central one, which gave "Sem rede" just above. Two entries here
    // show that network mode leaves that unit out of account.
    EXPECT_EQ(w.Combo3->count(), 2);
    // The test creates neither x.dat nor pos.txt, so the two controls have to follow from the
    // typed name alone and not from what a file holds.
    SetText(w.Text1, std::string("x.dat"));
    EXPECT_TRUE(w.Command6->isEnabled());
    EXPECT_FALSE(w.Check2->isEnabled());
}

// The highest percentage is held between the lowest and 100, the lowest may not exceed the
// highest, and the cell size stays within 1 to 50. A value taken as typed leaves its box without
// red.
TEST(frmBestSites, PercentageBoxesBoundEachOtherAndTheCellSizeIsClamped) {
    DialogScope s;
    frmBestSites w;
    struct Case {
        const char* what;
        QLineEdit* box;
        const char* text;
        float low, high;
        int16_t cell;
        bool red;
    };
    // The rows run in order on one window, each starting from the state the last one left. Typing
    // 50 as the highest gives 90, the lowest; 95 as the lowest is then cut to that new highest of
    // 90, and 40 passes. Moving a row changes the expected numbers of those after it.
    const Case cases[] = {
        {"150 gives 100 and shows red", w.Text4, "150", 90, 100, 10, true},
        {"below the lowest gives the lowest", w.Text4, "50", 90, 90, 10, true},
        {"the lowest cannot pass the highest", w.Text2, "95", 90, 90, 10, true},
        {"a lower lowest is taken", w.Text2, "40", 40, 90, 10, false},
        {"cell 0 gives 1", w.Text3, "0", 40, 90, 1, true},
        {"cell 500 gives 50", w.Text3, "500", 40, 90, 50, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetText(c.box, std::string(c.text));
        EXPECT_FLOAT_EQ(w.LowestPercent, c.low);
        EXPECT_FLOAT_EQ(w.HighestPercent, c.high);
        EXPECT_EQ(CombCellSize, c.cell);
        EXPECT_EQ(Red(c.box), c.red);
    }
}

TEST(frmBestSites, SelectionOnlyWithAVisibleSelection) {
    DialogScope s;
    {
        // This window lives in its own block so that it is gone before the selection becomes
        // visible; the second window must find the selection while it loads.
        frmBestSites w;
        EXPECT_FALSE(w.Option3(1)->isEnabled());
        EXPECT_EQ(CovSelectionOnly, 0);
    }
    s.pic->Shape2().visible = true;
    frmBestSites w;
    EXPECT_TRUE(w.Option3(1)->isEnabled());
    // A visible selection does more than enable the option: it is also chosen on loading, and
    // CovSelectionOnly follows it.
    EXPECT_TRUE(w.Option3(1)->isChecked());
    EXPECT_NE(CovSelectionOnly, 0);
}

TEST(frmBestSites, ColourButtonOpensTheScaleInPercentModeAndKeepsTheColourCount) {
    DialogScope s;
    // Percent mode works with levels 0 to 10, so a count of 7 shows whether opening the scale
    // overwrites the user's own number of colours.
    RainbowColorCount = 7;
    frmBestSites w;
    // With the lowest at 50 and the highest at 100, the levels 0 to 10 lie 5 apart, so box 5 must
    // show 50 + 5 x 5 = 75.
    SetText(w.Text2, std::string("50"));
    std::string shown, heading;
    // The runner receives the colour dialog while w.Command2_Click() is still under way, so its
    // checks see the open dialog. If another dialog came up, they would be skipped and the
    // comparison of shown would fail instead.
    SetModalRunner([&](QDialog& d) {
        shown = FromQ(d.objectName());
        if (auto* c = qobject_cast<frmColors*>(&d)) {
            EXPECT_EQ(c->Mode(), 2);
            heading = FromQ(c->Label1->text());
            EXPECT_FALSE(c->Text1(5)->isEnabled());
            EXPECT_EQ(c->Text1(5)->text(), QStringLiteral("75"));
            const QImage shot = test::GrabAndSave(d, "frmColors_bestsites_percent.png");
            EXPECT_FALSE(shot.isNull());
            // This is the colour dialog's own Command2_Click, not the one of w that opened it.
            c->Command2_Click();
        }
        return int(d.result());
    });
    w.Command2_Click();
    EXPECT_EQ(shown, "frmColors");
    EXPECT_EQ(heading, "%");
    EXPECT_EQ(RainbowColorCount, 7);
    EXPECT_FLOAT_EQ(RainbowLevels[0], 50);
    EXPECT_FLOAT_EQ(RainbowLevels[10], 100);
}

TEST(frmBestSites, IncompleteShowOnlyHidesAndTheNextOpeningShowsTheSameWindow) {
    DialogScope s;
    Units[1].Flags = 0;  // central unit disabled: no network qualifies
    // A default BestSitesRun has nx at -1. Without this reset, a search run by an earlier test in
    // the same process would spoil the "no search" check.
    LastBestSites = BestSitesRun{};
    std::vector<frmBestSites*> seen;
    // One runner serves both openings, and the length of seen tells them apart: the first changes
    // the lowest percentage and presses "Mostrar", the second checks the value and cancels.
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmBestSites*>(&d);
        if (!w) return int(QDialog::Rejected);
        seen.push_back(w);
        if (seen.size() == 1) {
            EXPECT_EQ(Entries(w->Combo3), std::vector<std::string>{L("Sem rede")});
            SetText(w->Text2, std::string("70"));
            w->Command3_Click();
        } else {
            EXPECT_FLOAT_EQ(w->LowestPercent, 70);  // as it was left
            w->Command4_Click();
        }
        return int(d.result());
    });
    ShowBestSitesDialog(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(LoadedBestSitesDialog(), seen[0]);
    EXPECT_TRUE(seen[0]->isHidden());
    // The "Sem rede" entry is written back as network 0 in place of the scope's 2, even though the
    // search is refused; the central unit stays as chosen.
    EXPECT_EQ(LinkNet, 0);
    EXPECT_EQ(LinkUnitA, 1);
    EXPECT_EQ(GetSettingValue("MinCovPer", ""), "70");  // written before the check
    EXPECT_EQ(LastBestSites.nx, -1);                      // no search
    ShowBestSitesDialog(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    // Only the addresses are compared. "Cancelar" has unloaded the window by now, so neither
    // pointer may be followed.
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_EQ(LoadedBestSitesDialog(), nullptr);  // "Cancelar" unloaded it
}

TEST(frmBestSites, CompleteShowRunsTheSearchAndUnloads) {
    DialogScope s;
    LastBestSites = BestSitesRun{};
    // Two track points, both on the map, are the two positions that LastBestSites.evaluated must
    // count.
    const std::string path = s.Plt({{20, 20}, {150, 150}});
    SaveSettingValue("MobileRoute", path);
    SaveSettingValue("WayUseNet", "1");
    SaveSettingValue("SavMobPic", "1");
    // The frames are written beside the coverage file, so this path decides where
    // frames001/Combined.bmp is looked for below.
    CovFileName = s.folder + "rede.cov";
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmBestSites*>(&d);
        if (!w) return int(QDialog::Rejected);
        EXPECT_TRUE(w->Command5->isEnabled());
        // The scripted answer has to be in place before Command5_Click, which asks for the colour
        // and puts it in the swatch.
        ScriptedUi().colorAnswers = {0x0000FF};
        w->Command5_Click();
        EXPECT_EQ(w->SwatchColour(), 0x0000FF);
        // 20 lies within the bounds of 1 to 50 and is not the usual 10, so cellPx shows that the
        // typed size reached the search.
        SetText(w->Text3, std::string("20"));
        w->Command3_Click();
        return int(d.result());
    });
    ShowBestSitesDialog(nullptr);
    EXPECT_EQ(LoadedBestSitesDialog(), nullptr);
    EXPECT_TRUE(LastBestSites.completed);
    EXPECT_EQ(LastBestSites.evaluated, 2);
    EXPECT_EQ(LastBestSites.cellPx, 20);
    EXPECT_EQ(Plot.ColorArea, 0x0000FF);
    EXPECT_EQ(GetSettingValue("SavMobPic", ""), "1");
    EXPECT_TRUE(IsFile(s.folder + "frames001/Combined.bmp"));
    // The scope's network 2 is not shared by units 1 and 2, so the run used the only listed entry,
    // network 1, and stored it.
    EXPECT_EQ(LinkNet, 1);
}

// The dialog shown as the menu shows it, "Mostrar" pressed with what it holds.
void ShowAndPressMostrar() {
    // The runner stays installed after this function returns, until DialogScope removes it; it
    // captures nothing, so no reference can go stale.
    SetModalRunner([](QDialog& d) {
        auto* w = qobject_cast<frmBestSites*>(&d);
        if (!w) return int(QDialog::Rejected);
        w->Command3_Click();
        return int(d.result());
    });
    ShowBestSitesDialog(nullptr);
}

// Files the search reads nothing from, typed into the dialog: each named in the one message box,
// and the task ends on that, never on "Finalizado."; a file's counts end the task after it.
TEST(frmBestSites, FilesThatGiveNothingSaySoAndCountsEndTheTask) {
    // Empty bytes mean that the file is never written. An empty said means that the expected text
    // is built from the full path, which is known only once the row's scope has its folder.
    struct Case {
        const char* what;
        std::string name, bytes, said;
    };
    float lon = 0, lat = 0;
    const Case cases[] = {
        {"a GPX file", "rota.gpx", "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\"><trk><trkseg>"
                                   "<trkpt lat=\"-22.5\" lon=\"-43.2\"/></trkseg></trk></gpx>\n",
         L("formato de arquivo não reconhecido: ") + "rota.gpx"},
        {"positions off the map", "longe.txt", "10.0\t10.0\t5\r\n10.1\t10.1\t5\r\n",
         L("Nenhuma posição do arquivo sobre o mapa de elevação: ") + "longe.txt"},
        {"no position at all", "vazio.txt", "Lat\tLon\r\nx\ty\r\n", L("formato de arquivo não reconhecido: ") + "vazio.txt"},
        {"a missing file", "nenhum.plt", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a new scope, so the settings are back at their defaults and a dialog left
        // loaded by the previous row has been deleted.
        DialogScope s;
        const std::string path = c.bytes.empty() ? s.folder + c.name : s.File(c.name, c.bytes);
        const std::string said = c.said.empty() ? PositionFileMissingText(path) : c.said;
        SaveSettingValue("MobileRoute", path);
        SaveSettingValue("WayUseNet", "1");
        // Emptied first, so that the comparison below cannot pass on a text left by the previous
        // row.
        SetStatusText("");
        ShowAndPressMostrar();
        EXPECT_FALSE(LastBestSites.completed);
        EXPECT_TRUE(s.keep.questions.empty());
        EXPECT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), LangToUtf8(said));
        if (!c.bytes.empty()) { EXPECT_EQ(StatusText(), said); }
        EXPECT_EQ(StatusText().find(L("Finalizado.")), std::string::npos) << StatusText();
    }
    // Positions of which some have no altitude: the counts in file points end the task.
    DialogScope s;
    std::string track = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in metre\r\nReserved 3\r\n"
                        "0,2,255,trilha\r\n0\r\n";
    // Two of the three points carry the no-altitude value, once as -777 and once as -777.0. Both
    // spellings have to count, which gives the 2 of 3 in the final notice.
    for (const auto& [x, y, alt] : {std::tuple{20.0f, 20.0f, "-777"}, {80.0f, 80.0f, "150"}, {150.0f, 150.0f, "-777.0"}}) {
        s.At(x, y, lon, lat);
        track += test::BestNum(lat) + "," + test::BestNum(lon) + ",0," + alt + "\r\n";
    }
    SaveSettingValue("MobileRoute", s.File("metade.plt", track));
    SaveSettingValue("WayUseNet", "1");
    ShowAndPressMostrar();
    EXPECT_TRUE(LastBestSites.completed);
    EXPECT_EQ(StatusText(), L("Finalizado.") + " " + MissingAltitudesNotice(2, 3));
}

TEST(frmBestSites, ShowTrackDrawsTheFileAndComesBackModeless) {
    DialogScope s;
    const std::string path = s.Plt({{20, 20}, {180, 20}, {180, 180}}, "L1teste.plt");
    SaveSettingValue("MobileRoute", path);
    SaveSettingValue("WayUseNet", "1");
    s.keep.answer = 2;
    SetModalRunner([&](QDialog& d) {
        auto* w = qobject_cast<frmBestSites*>(&d);
        if (!w) return int(QDialog::Rejected);
        // Showing the track turns the modal window into a modeless one while the runner is still
        // inside the modal call. Returning Rejected then ends only that call, and the window stays
        // loaded until Command4_Click.
        w->Command6_Click();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isModal());
        return int(QDialog::Rejected);
    });
    ShowBestSitesDialog(nullptr);
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_NE(s.keep.questions[0].find(L("percurso")), std::string::npos);
    const QImage shot = s.Shot();
    int drawn = 0;
    // The segment runs from x = 20 to 180; the loop leaves out its ends and looks at 140 columns.
    // Any pixel that is not white counts, so the track's colour does not matter.
    for (int x = 30; x < 170; ++x) drawn += (shot.pixel(x, 20) & 0xFFFFFF) != 0xFFFFFF;
    EXPECT_GT(drawn, 100);  // the track's first segment along row 20
    ASSERT_NE(LoadedBestSitesDialog(), nullptr);
    EXPECT_TRUE(LoadedBestSitesDialog()->isVisible());
    LoadedBestSitesDialog()->Command4_Click();
}

TEST(frmBestSites, BrowseStartsInTheNetworkFolderForAMissingFile) {
    DialogScope s;
    NetFileName = s.folder + "rede.net";
    frmBestSites w;
    SetText(w.Text1, std::string("/nenhum/lugar/L7.plt"));
    // Cleared before the click so that prompts holds this click's request alone and prompts[0] is
    // the file picker.
    ScriptedUi().Clear();
    ScriptedUi().fileAnswers = {s.folder + "escolhido.plt"};
    w.Command1_Click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    const auto& p = ScriptedUi().prompts[0];
    EXPECT_EQ(p.kind, "open");
    ASSERT_GE(p.args.size(), 1u);
    EXPECT_EQ(p.args[0], s.folder);  // the picker opens where the network is
    EXPECT_EQ(PathFromQ(w.Text1->text()), s.folder + "escolhido.plt");
    // NetFileName is a global that DialogScope does not set, so the test empties it itself for
    // those that follow.
    NetFileName.clear();
}

TEST(frmBestSites, Screenshot) {
    DialogScope s;
    SaveSettingValue("WayUseNet", "1");
    SaveSettingValue("SavMobPic", "1");
    frmBestSites w;
    w.show();
    const QImage shot = test::GrabAndSave(w, "frmBestSites.png");
    ASSERT_FALSE(shot.isNull());
    // The grab is in device pixels and the window size in logical ones, hence the ratio.
    EXPECT_EQ(shot.size(), w.size() * w.devicePixelRatio());
    // The swatch of the frames colour shows Plot.ColorArea (green).
    const QPoint c = w.Shape1->geometry().center();
    EXPECT_EQ(shot.pixelColor(c).rgb() & 0xFFFFFF, 0x00FF00u);
    // Goes through descendants at every depth. A child's geometry is in its parent's coordinates,
    // so each is held against its own parent's rectangle; explicitly hidden widgets are skipped.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (child->isHidden() || !child->parentWidget()) continue;
        EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry())) << FromQ(child->objectName());
    }
}

}  // namespace
}  // namespace vantrel
