#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/startsettings.h"
#include "geo/grids.h"
#include "mainwindow/cursorfields.h"
#include "mainwindow/frmCoor.h"
#include "mainwindowtest.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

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
    throw std::runtime_error("no CursLabel row");
}

}  // namespace

TEST_F(FrmCoorTest, LoadShowsTheGridAndTheFields) {
    SelectGridSystem(std::string("UTM"));
    CursorFields = 61;
    frmCoor dlg(nullptr, "Barra de status");
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Opções Coordenadas"));
    EXPECT_EQ(dlg.Frame2->title(), QStringLiteral("Barra de status"));
    const char* options[4] = {"QRA", "UTM", "MGRS", "GEOSYS.DAT"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dlg.Option1(i)->text(), QString::fromLatin1(options[i]));
    EXPECT_TRUE(dlg.Option1(1)->isChecked());
    EXPECT_EQ(dlg.ChosenGrid(), "UTM");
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

TEST_F(FrmCoorTest, AUserGridSelectsTheGridFileOption) {
    GridName = "Minha grade local";  // a user grid's display name
    frmCoor dlg;
    EXPECT_TRUE(dlg.Option1(3)->isChecked());
    EXPECT_EQ(dlg.ChosenGrid(), "GEOSYS.DAT");
    EXPECT_EQ(dlg.Frame2->title(), QStringLiteral("Barra de status"));
}

TEST_F(FrmCoorTest, ApplyWithEveryFieldOffStores32AndTheGrid) {
    frmCoor dlg;
    dlg.show();
    QTest::mouseClick(dlg.Option1(2), Qt::LeftButton);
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
    EXPECT_EQ(GetSettingValue("Coor", "none"), "none");
    EXPECT_EQ(GetSettingValue("CursLabel", "none"), "none");
}

TEST_F(FrmCoorTest, ApplyingWithoutAChangeWritesBothSettingsWithTheMarker) {
    CursorFields = 3;  // a value read from an old store would have had 56 added; set by hand here
    frmCoor dlg;
    dlg.Command1->click();
    EXPECT_EQ(GetSettingValue("Coor", ""), "QRA");
    EXPECT_EQ(GetSettingValue("CursLabel", ""), "35");
}

TEST_F(FrmCoorTest, StartUpDefaultIs61AndOldValuesGainTheFields) {
    const StartSetting& row = CursLabelRow();
    ApplyStartSetting(row, StartSettingDefault(row));
    EXPECT_EQ(CursorFields, 61);
    ApplyStartSetting(row, "3");
    EXPECT_EQ(CursorFields, 3 | 8 | 16 | 32);
    ApplyStartSetting(row, "32");
    EXPECT_EQ(CursorFields, 32);
}

TEST_F(FrmCoorTest, Screenshot) {
    frmCoor dlg(nullptr, "Barra de status");
    dlg.show();
    QApplication::processEvents();
    ASSERT_TRUE(dlg.grab().save(QString::fromStdString(ArtifactDir() + "/frmCoor.png")));
}
