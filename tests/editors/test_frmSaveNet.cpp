// The save-network window (its lines and ticks, "Sim" in its order with names asked where files
// are missing, a cancelled name dialog, "Não", "Cancelar" and Esc) and the CSV separator window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "editors/frmSaveNet.h"
#include "network/netcsv.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A small network whose file exists, a map without a file, and one new picture.
struct SaveScope {
    // Ends in a slash, so tests append bare file names to it. The accented, spaced part of the
    // path sends the saves through names outside ASCII as well.
    std::string folder;
    frmPic* picture = nullptr;
    explicit SaveScope(const std::string& name) {
        // Prompts and queued answers are shared by the whole test program, so they are emptied
        // here and again in the destructor.
        ScriptedUi().Clear();
        folder = TempDir() + "/Área de Trabalho/" + name + "/";
        QDir().mkpath(QString::fromStdString(folder));
        InitNetTables(1, 3, 1);
        NetFileName = folder + "rede.net";
        // The text "old" is a marker: a test that still reads it back knows the network was not
        // written.
        WriteFileBytes(NetFileName, "old");
        MapFileName = folder + "mapa.map";
        ElevGrid.Resize(8, 6);
        // With the map unmodified, its tick in the first test has to come from the missing map
        // file.
        MapModified = false;
        picture = OpenPicture("", 1, false);
        picture->Picture1->SetPictureSize(20, 10);
        picture->Picture1->SetAutoRedraw(true);
        picture->Picture1->Cls();
        picture->PicSet();
        picture->filename = "imagem.bmp";
        picture->PicIsNew = true;
        // The tests read the window's answer from BusyState: 1 still standing means the caller
        // goes on, 0 means cancelled. It has to start at 1, or a cancel could not be told from
        // nothing happening.
        BusyState = 1;
    }
    ~SaveScope() {
        // The flag is static, so it is raised only around the closing loop and lowered again
        // before the next test opens pictures.
        frmPic::SetOwnerClosing(true);
        for (frmPic* p : PictureWindows()) p->CloseWindow();
        frmPic::SetOwnerClosing(false);
        // No event loop runs between tests, so deletions deferred by the closing are carried out
        // here instead of staying queued into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BusyState = 0;
        ScriptedUi().Clear();
    }
};

// Collects the titles of the save dialogs in the order they were asked. Prompts of other kinds are
// skipped, and the titles are turned into UTF-8 so that they compare with the literals of this
// file.
std::vector<std::string> SaveTitles() {
    std::vector<std::string> titles;
    for (const auto& p : ScriptedUi().prompts)
        if (p.kind == "save") titles.push_back(LangToUtf8(p.title));
    return titles;
}

}  // namespace

TEST(FrmSaveNet, ListsTheNetworkFilesWithTheirTicks) {
    SaveScope s("lines");
    frmSaveNet w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Gravar rede"));
    ASSERT_EQ(w.List1->count(), 3);
    EXPECT_EQ(w.List1->item(0)->text(), QStringLiteral("rede.net"));
    EXPECT_EQ(w.List1->item(1)->text(), QStringLiteral("mapa.map"));
    EXPECT_EQ(w.List1->item(2)->text(), QStringLiteral("imagem.bmp"));
    EXPECT_EQ(w.List1->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.List1->item(1)->checkState(), Qt::Checked) << "no map file yet";
    EXPECT_EQ(w.List1->item(2)->checkState(), Qt::Checked) << "a new picture";
    EXPECT_EQ(w.List1->currentRow(), -1);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Gravar os arquivos relacionados a rede.net"));
    EXPECT_TRUE(w.Command1->isDefault());
    w.show();
    w.grab().save(QString::fromStdString(ArtifactDir() + "/frmSaveNet.png"));

    // The map saved and the picture not new: unticked.
    WriteFileBytes(MapFileName, "x");
    // Both conditions change together: the new flag is cleared and the path names a file that
    // exists. A second window is built because the ticks are expected from its construction.
    s.picture->PicIsNew = false;
    s.picture->filename = s.folder + "existe.bmp";
    WriteFileBytes(s.picture->filename, "x");
    frmSaveNet again;
    EXPECT_EQ(again.List1->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(again.List1->item(2)->checkState(), Qt::Unchecked);
}

TEST(FrmSaveNet, NoCancelAndEsc) {
    SaveScope s("answers");
    {
        frmSaveNet w;
        // The handlers are called directly, so these two answers are tested without showing the
        // window.
        w.Command2_Click();
        EXPECT_EQ(BusyState, 1) << "Não saves nothing and goes on";
        EXPECT_EQ(ReadFileBytes(NetFileName), "old");
    }
    {
        frmSaveNet w;
        w.Command3_Click();
        EXPECT_EQ(BusyState, 0);
    }
    // The cancel before left 0. Without this reset the check after Esc would pass even if the key
    // did nothing; the same holds for the reset before the close box.
    BusyState = 1;
    frmSaveNet w;
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(BusyState, 0) << "Esc is Cancelar";
    BusyState = 1;
    frmSaveNet boxed;
    boxed.show();
    boxed.close();
    EXPECT_FALSE(boxed.isVisible());
    EXPECT_EQ(BusyState, 0) << "the close box is Cancelar: the close-down stops";
    // Nothing restored the file or the prompts in between, so these two checks cover the four
    // windows of this test together.
    EXPECT_EQ(ReadFileBytes(NetFileName), "old");
    EXPECT_TRUE(ScriptedUi().prompts.empty());
}

TEST(FrmSaveNet, AccentedNamesAndTheWorldMapIsNeverListed) {
    SaveScope s("nomes");
    NetFileName = s.folder + "Região Sul.net";
    // Opened after the picture of SaveScope, so two picture windows exist while the list may show
    // only one of them.
    frmPic* world = OpenPicture("", 1, false);
    ASSERT_NE(world, nullptr);
    world->SetCaption(WorldMapTitle());
    world->filename = WorldMapTitle();
    frmSaveNet w;
    ASSERT_EQ(w.List1->count(), 3) << "the world map is left out";
    EXPECT_EQ(w.List1->item(0)->text(), QStringLiteral("Região Sul.net"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Gravar os arquivos relacionados a Região Sul.net"));
    // The index follows the list rows: 0 is the network, 1 the map and 2 the first picture.
    EXPECT_EQ(w.SaveListPictures[2].data(), s.picture);
}

TEST(FrmSaveNet, AnUntickedNetworkLineIsStillWritten) {
    SaveScope s("untick");
    // The three files exist under full paths, so no name is missing and a prompt here would be an
    // error.
    WriteFileBytes(MapFileName, "map");
    s.picture->PicIsNew = false;
    s.picture->filename = s.folder + "imagem.bmp";
    WriteFileBytes(s.picture->filename, "bmp");
    NetModified = true;
    frmSaveNet w;
    // Takes the tick off the network row too. The map keeping its text "map" below shows that an
    // unticked line is otherwise respected.
    for (int i = 0; i < w.List1->count(); ++i) w.List1->item(i)->setCheckState(Qt::Unchecked);
    w.Command1_Click();
    EXPECT_EQ(BusyState, 1);
    EXPECT_TRUE(ScriptedUi().prompts.empty()) << "no name asked: the file exists";
    EXPECT_NE(ReadFileBytes(NetFileName), "old") << "written under its present path";
    EXPECT_EQ(ReadFileBytes(MapFileName), "map");
    EXPECT_FALSE(NetModified);
}

TEST(FrmSaveNet, PathsWithoutFolderTakeTheFolderChosenForTheNetwork) {
    SaveScope s("semPasta");
    // A folder other than that of SaveScope, so a path built from the old folder would show up in
    // the checks.
    const std::string chosen = TempDir() + "/Área de Trabalho/escolhida/";
    QDir().mkpath(QString::fromStdString(chosen));
    NetFileName = s.folder + "nova.net";  // not written yet: its name is asked
    MapFileName = "mapa.map";
    s.picture->filename = "imagem.bmp";
    // Answers are handed out in the order of the dialogs: network, map, picture. Changing the
    // order of the questions means changing this list.
    ScriptedUi().fileAnswers = {chosen + "nova.net", chosen + "mapa.map", chosen + "imagem.bmp"};
    ScriptedUi().msgAnswers = {mb::No};
    frmSaveNet w;
    w.Command1_Click();
    ASSERT_EQ(SaveTitles(), (std::vector<std::string>{"Gravar rede", "Gravar mapa", "Gravar imagem"}));
    // The index counts prompts of every kind, so the map dialog has to follow the network's
    // directly.
    EXPECT_EQ(ScriptedUi().prompts[1].text, chosen + "mapa.map") << "the map proposed in the network's new folder";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(chosen + "mapa.map")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(chosen + "imagem.bmp")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(chosen + "nova.net")));
    EXPECT_EQ(NetFileName, chosen + "nova.net");
    EXPECT_EQ(MapFileName, chosen + "mapa.map");
    EXPECT_EQ(BusyState, 1);
}

TEST(FrmSaveNet, ACancelledSeparatorWindowCancelsTheCloseDown) {
    SaveScope s("csvCancel");
    NetFileName = s.folder + "rede.csv";
    WriteFileBytes(NetFileName, "old");
    // With the map, picture and network files in place no name dialog can cancel the save before
    // the separator window is reached.
    WriteFileBytes(MapFileName, "map");
    s.picture->PicIsNew = false;
    s.picture->filename = s.folder + "imagem.bmp";
    WriteFileBytes(s.picture->filename, "bmp");
    int shown = 0;
    // Stands in for showing the separator window: it opens the real frmCSV and presses its cancel
    // button. The function returns nothing, so the cancel reaches the save through shared state;
    // Command2 leaves CsvSeparator empty.
    SetCsvSeparatorDialog([&] {
        ++shown;
        frmCSV csv;
        csv.show();
        csv.Command2->click();
    });
    frmSaveNet w;
    w.Command1_Click();
    // The function holds a reference to the local counter, so it must be taken out before the test
    // returns.
    SetCsvSeparatorDialog(nullptr);
    // Proves that the cancel came from the separator window and not from an earlier stop.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(BusyState, 0) << "the caller's close-down stops";
    EXPECT_EQ(ReadFileBytes(NetFileName), "old");
}

TEST(FrmSaveNet, YesSavesMapPicturesThenTheNetworkAskingMissingNames) {
    SaveScope s("yes");
    const std::string net = s.folder + "nova.net";
    NetFileName = "nova.net";  // never saved, no folder: looked for in the current folder
    // The current folder belongs to the whole process and is put back at the end.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(s.folder));
    const std::string map = s.folder + "mapa.map", pic = s.folder + "imagem.bmp";
    ScriptedUi().fileAnswers = {net, map, pic};
    ScriptedUi().msgAnswers = {mb::No};
    frmSaveNet w;
    w.Command1_Click();
    EXPECT_EQ(BusyState, 1);
    // The network's name is asked first, although the test of the cancelled map dialog shows its
    // file still unwritten at that point.
    EXPECT_EQ(SaveTitles(), (std::vector<std::string>{"Gravar rede", "Gravar mapa", "Gravar imagem"}));
    const auto& first = ScriptedUi().prompts.front();
    EXPECT_EQ(first.text, CurrentFolder() + "nova") << "the current folder and the name without extension";
    EXPECT_NE(first.args[1].find("*.net"), std::string::npos) << "the NET type first";
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(map)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(pic)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(net)));
    EXPECT_EQ(NetFileName, net);
    EXPECT_FALSE(NetModified);
    // The checks above are of the EXPECT kind, which do not leave the test, so a failed one still
    // reaches this line.
    QDir::setCurrent(cwd);
}

TEST(FrmSaveNet, ACancelledMapDialogStopsBeforeTheNetwork) {
    SaveScope s("cancel");
    // The network file exists and is not asked for, so the first dialog to find no answer is the
    // map's.
    ScriptedUi().fileAnswers = {};  // the map name dialog is cancelled
    frmSaveNet w;
    w.Command1_Click();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(ReadFileBytes(NetFileName), "old") << "the network is not written";
    EXPECT_EQ(SaveTitles(), (std::vector<std::string>{"Gravar mapa"}));
}

TEST(FrmSaveNet, ACsvNetworkOffersTheCsvTypeFirst) {
    SaveScope s("csv");
    // SaveScope wrote only rede.net, so this file does not exist and its name is asked.
    NetFileName = s.folder + "rede.csv";
    frmSaveNet w;
    // Starts at 1 to keep the network's tick. The map and the picture would otherwise ask for
    // names of their own.
    for (int i = 1; i < w.List1->count(); ++i) w.List1->item(i)->setCheckState(Qt::Unchecked);
    w.Command1_Click();  // the name dialog is cancelled
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    const auto& p = ScriptedUi().prompts.front();
    EXPECT_EQ(p.text, s.folder + "rede");
    EXPECT_NE(p.args[1].find("*.csv"), std::string::npos);
    EXPECT_NE(p.args[2].find("*.net"), std::string::npos);
    EXPECT_EQ(p.args[3], "csv");
    EXPECT_EQ(BusyState, 0);
}

TEST(FrmCSV, SeparatorFromTheSettingOkStoresCancelEmpties) {
    ScriptedUi().Clear();
    // Stored before the window is built, since the constructor chooses the option and sets
    // CsvSeparator from it.
    SaveSettingValue("NetSaveType", ";");
    {
        frmCSV w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Gravar rede (CSV)"));
        EXPECT_TRUE(w.Option1(1)->isChecked());
        EXPECT_EQ(CsvSeparator, ";");
        EXPECT_FALSE(w.Command1->isDefault());
        w.show();
        w.grab().save(QString::fromStdString(ArtifactDir() + "/frmCSV.png"));
        w.Option1(0)->click();
        w.Command1->click();
        EXPECT_EQ(CsvSeparator, ",");
        EXPECT_EQ(GetSettingValue("NetSaveType", ""), ",");
    }
    frmCSV w;
    // Opens on the comma stored by OK, no longer on the semicolon.
    EXPECT_TRUE(w.Option1(0)->isChecked());
    w.Command2->click();
    // An empty separator is the sign of a cancel. The stored setting keeps the last accepted
    // choice.
    EXPECT_EQ(CsvSeparator, "");
    EXPECT_EQ(GetSettingValue("NetSaveType", ""), ",");

    // Esc and the close box cancel too, leaving the setting as it was.
    SaveSettingValue("NetSaveType", ";");
    for (int how = 0; how < 2; ++how) {
        SCOPED_TRACE(how == 0 ? "Esc" : "the close box");
        frmCSV c;
        c.show();
        c.Option1(0)->click();
        // Choosing an option changes nothing yet; the comma would be taken over only by OK.
        EXPECT_EQ(CsvSeparator, ";");
        if (how == 0)
            QTest::keyClick(&c, Qt::Key_Escape);
        else
            c.close();
        EXPECT_FALSE(c.isVisible());
        EXPECT_EQ(CsvSeparator, "");
        EXPECT_EQ(GetSettingValue("NetSaveType", ""), ";");
    }
}
