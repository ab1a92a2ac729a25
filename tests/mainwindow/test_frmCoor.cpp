/*
 * Drives the coordinates dialog frmCoor by its own controls and then reads the globals and stored
 * settings it should have changed or left alone. The dialog loads the current grid and the cursor
 * field bits when it is built, holds the choices while open, and puts them in force and stores
 * them only when applied. In the field bits, 1, 2, 4, 8 and 16 are the five check boxes in order,
 * while 32 belongs to no box and marks a value written in the current form. The last tests cover
 * reading older values at start-up, a store that cannot be written, and a picture of the dialog.
 */
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <cerrno>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/grids.h"
#include "mainwindow/cursorfields.h"
#include "mainwindow/frmCoor.h"
#include "mainwindowtest.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The base fixture resets neither the grid nor the cursor fields. Both are globals that these
// tests change, so they are set before each test and put back after it.
class FrmCoorTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        SelectGridSystem(std::string("QRA"));
        CursorFields = kDefaultCursorFields;
    }
    void TearDown() override {
        SelectGridSystem(std::string("QRA"));
        CursorFields = kDefaultCursorFields;
        MainWindowTest::TearDown();
    }
};

const StartSetting& CursLabelRow() {
    for (const StartSetting& row : StartSettingsTable())
        if (row.key == "CursLabel") return row;
    // Googletest reports the exception as a failure of the calling test, so callers need not check
    // for a missing row.
    throw std::runtime_error("no CursLabel row");
}

}  // namespace

TEST_F(FrmCoorTest, LoadShowsTheGridAndTheFields) {
    SelectGridSystem(std::string("UTM"));
    // 61 = 1 + 4 + 8 + 16 + 32: boxes 0, 2, 3 and 4 are on, box 1 (value 2) is off, and 32 is the
    // marker.
    CursorFields = 61;
    frmCoor dlg(nullptr, "Barra de status");
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Opções Coordenadas"));
    EXPECT_EQ(dlg.Frame2->title(), QStringLiteral("Barra de status"));
    const char* options[4] = {"QRA", "UTM", "MGRS", "GEOSYS.DAT"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.Option1(i)->text(), QString::fromLatin1(options[i]));
    EXPECT_TRUE(dlg.Option1(1)->isChecked());
    EXPECT_EQ(dlg.ChosenGrid(), "UTM");
    // The second box carries the name of the chosen grid, not a fixed caption.
    EXPECT_EQ(dlg.Check1(1)->text(), QStringLiteral("UTM"));
    const char* fields[5] = {"LAT-LON", "UTM", "X Y", "Altitude", "Cobertura terrestre"};
    const bool checked[5] = {true, false, true, true, true};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dlg.Check1(i)->text(), QString::fromLatin1(fields[i])) << i;
        EXPECT_EQ(dlg.Check1(i)->isChecked(), checked[i]) << i;
    }
    EXPECT_EQ(dlg.Command1->text(), QStringLiteral("Aplicar"));
    EXPECT_EQ(dlg.Command2->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(dlg.Command1->isDefault());
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A grid name that is none of the three built-in ones selects the last option, and ChosenGrid then
// gives that option's caption instead of the grid's own name.
TEST_F(FrmCoorTest, AUserGridSelectsTheGridFileOption) {
    GridName = "Minha grade local";  // a user grid's display name
    frmCoor dlg;
    EXPECT_TRUE(dlg.Option1(3)->isChecked());
    EXPECT_EQ(dlg.ChosenGrid(), "GEOSYS.DAT");
    EXPECT_EQ(dlg.Frame2->title(), QStringLiteral("Barra de status"));
}

// With no box checked only the marker is left, 0 + 32. Thanks to it, "nothing shown" can be told
// from an old value when the setting is read again.
TEST_F(FrmCoorTest, ApplyWithEveryFieldOffStores32AndTheGrid) {
    frmCoor dlg;
    dlg.show();
    QTest::mouseClick(dlg.Option1(2), Qt::LeftButton);
    // The caption follows the click at once, while the grid in force waits for the button.
    EXPECT_EQ(dlg.Check1(1)->text(), QStringLiteral("MGRS"));
    EXPECT_EQ(GridName, "QRA") << "the grid changes only on Aplicar";
    for (int i = 0; i < 5; ++i) dlg.Check1(i)->setChecked(false);
    dlg.Command1->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CursorFields, 32);
    EXPECT_EQ(CursLabel, 32);
    EXPECT_EQ(GetSettingValue("CursLabel", ""), "32");
    EXPECT_EQ(GetSettingValue("Coor", ""), "MGRS");
    EXPECT_EQ(GridName, "MGRS");
}

TEST_F(FrmCoorTest, CancelChangesNothing) {
    frmCoor dlg;
    dlg.show();
    QTest::mouseClick(dlg.Option1(1), Qt::LeftButton);
    dlg.Check1(0)->setChecked(false);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(GridName, "QRA");
    EXPECT_EQ(CursorFields, kDefaultCursorFields);
    // The fixture emptied the store, so getting the fallback "none" back shows that the key was
    // never written.
    EXPECT_EQ(GetSettingValue("Coor", "none"), "none");
    EXPECT_EQ(GetSettingValue("CursLabel", "none"), "none");
}

TEST_F(FrmCoorTest, ApplyingWithoutAChangeWritesBothSettingsWithTheMarker) {
    CursorFields = 3;  // a value read from an old store would have had 56 added; set by hand here
    frmCoor dlg;
    dlg.Command1->click();
    EXPECT_EQ(GetSettingValue("Coor", ""), "QRA");
    // 3 + 32 = 35: applying adds the marker but not 8 and 16, which are added only when an old
    // value is read at start-up.
    EXPECT_EQ(GetSettingValue("CursLabel", ""), "35");
}

TEST_F(FrmCoorTest, StartUpDefaultIs61AndOldValuesGainTheFields) {
    const StartSetting& row = CursLabelRow();
    ApplyStartSetting(row, StartSettingDefault(row));
    EXPECT_EQ(CursorFields, 61);
    ApplyStartSetting(row, "3");
    // 3 has no marker, so it counts as old and gains the two later fields and the marker: 3 + 8 +
    // 16 + 32 = 59. The 32 below already has the marker and is taken unchanged.
    EXPECT_EQ(CursorFields, 3 | 8 | 16 | 32);
    ApplyStartSetting(row, "32");
    EXPECT_EQ(CursorFields, 32);
}

// Opções > Coordenadas > UTM > Aplicar on a disk that takes no more bytes: one message naming the
// store and the cause, UTM in force and read back for the rest of the run, a second Aplicar adds
// no message; with space back the next write stores both keys; an exit save that cannot store
// its values tells once and the main window still closes.
TEST_F(FrmCoorTest, ApplyOnAFullDiskIsToldOnceAndKept) {
    InitSettingsStore();  // the system store, nothing waiting
    IniPath.clear();
    const std::string store = SystemStorePath();
    // Builds a new dialog each time, so the second call loads the grid the first one left in
    // force. The dialog must close as accepted even when the store cannot be written.
    auto choose = [](int option) {
        frmCoor dlg;
        dlg.show();
        dlg.Option1(option)->click();
        dlg.Command1->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    };
    {
        // A file size limit plays the full disk, which is why the expected cause is EFBIG. It
        // lasts until the end of the block.
        const ScopedFileSizeLimit full(4);
        ASSERT_TRUE(full.ok());
        choose(1);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(store)) + "\n" +
                                                      LangToUtf8(SystemErrorText(EFBIG)));
        EXPECT_EQ(GridName, "UTM");
        // Read back from memory, since the check after this block finds no such key in the file.
        EXPECT_EQ(GetSettingValue("Coor", ""), "UTM");
        choose(1);
        EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    }
    EXPECT_EQ(ReadFileBytes(store).find("coor="), std::string::npos) << "nothing reached the disk";
    // Saving an unrelated key is enough to write out the two that were waiting.
    ASSERT_TRUE(SaveSettingValue("HomeLat", "1"));
    const std::string onDisk = ReadFileBytes(store);
    EXPECT_NE(onDisk.find("coor=UTM"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("curslabel=" + std::to_string(CursorFields)), std::string::npos) << onDisk;

    // The exit save on a full disk: one message at its end, and the window closes.
    frmMain w;
    MainValues.StartupDone = true;
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    bool closed = false;
    {
        const ScopedFileSizeLimit full(4);
        ASSERT_TRUE(full.ok());
        // QWidget::close() returns false if the window refuses to close, so a failed save that
        // held the window open would show here.
        closed = w.close();
    }
    EXPECT_TRUE(closed);
    int stores = 0;
    // Counts only messages that begin with this text, so other message boxes shown while closing
    // do not matter.
    for (const auto& p : ScriptedUi().prompts)
        if (p.kind == "msgbox" && LangToUtf8(p.text).rfind("Impossível gravar ", 0) == 0) ++stores;
    EXPECT_EQ(stores, 1);
    // Drops the values the exit save could not store, so they are not written during a later test.
    InitSettingsStore();
}

TEST_F(FrmCoorTest, Screenshot) {
    frmCoor dlg(nullptr, "Barra de status");
    dlg.show();
    // Lets the pending layout and paint events run before the dialog is grabbed. The test checks
    // that the picture could be saved, not what it shows.
    QApplication::processEvents();
    ASSERT_TRUE(dlg.grab().save(QString::fromStdString(ArtifactDir() + "/frmCoor.png")));
}
