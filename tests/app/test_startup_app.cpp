// The whole start-up in process, offscreen: the sample network opens when nothing else is named,
// the main window takes over, and the exit through its confirmation writes the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QSettings>

#include <map>

#include "app/vnwbra/startup.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "internet/zipextract.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/frmSplash.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

TEST(StartupApp, OpensTheSampleNetworkAndExitsThroughTheConfirmation) {
    QApplication::setQuitOnLastWindowClosed(false);
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    if (QFileInfo::exists(QString::fromStdString(bin + "vnw.ini"))) GTEST_SKIP() << "portable settings in the program folder";
    const QString cwd = QDir::currentPath();
    SetProgramFolder(bin);
    {
        QSettings s("Vantrel", "Vantrel");
        s.remove("Settings");
    }
    ScriptedUi().Clear();

    StartupSeams seams = DefaultStartupSeams();
    seams.pause = [](double) { DoEvents(); };  // events run, without waiting
    const StartupResult res = StartUp("", seams);
    ASSERT_FALSE(res.endProgram);
    frmMain* w = res.mainWindow;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();

    // The sample network and its map are open.
    const std::string sample = bin + "samples/sample.net";
    EXPECT_EQ(NetFileName, sample);
    EXPECT_EQ(GetSettingValue("LastProject", ""), sample);
    ASSERT_EQ(TheNetwork.Tables.UnitCount(), 5);
    EXPECT_EQ(LangToUtf8(TrimText(Units[1].Name)), "Repetidora Morro");
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 1);
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 2);
    EXPECT_EQ(QFileInfo(QString::fromStdString(MapFileName)).fileName().toLower(), "sample.map");
    EXPECT_EQ(ElevGrid.Width(), 240);
    EXPECT_EQ(ElevGrid.Height(), 180);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -47.0f);
    // The hill is higher than the valley.
    EXPECT_GT(ElevGrid.At(168, 116), ElevGrid.At(72, 63) + 600);

    // The main window has taken over.
    EXPECT_TRUE(MainValues.StartupDone);
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(SplashShown);
    EXPECT_EQ(w->TimerInterval(), 200);
    EXPECT_EQ(MainForm, w);
    EXPECT_FALSE(AppId.empty());

    w->resize(800, 600);
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromStdString(test::ArtifactDir() + "/startup_main_window.png")));

    // Exit: the confirmation answered Yes, the settings written.
    ScriptedUi().Clear();
    ScriptedUi().msgAnswers = {mb::Yes};
    std::map<std::string, std::string> written;
    w->settingsWriter = [&](const std::string& k, const std::string& v) { written[k] = v; };
    EXPECT_TRUE(w->close());
    ASSERT_GE(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts.front().text), "Finalizar execução do programa ? ");
    EXPECT_EQ(written["Previous0"], sample);
    EXPECT_EQ(written.count("MainLeft"), 1u);
    EXPECT_EQ(written.count("GPSstatus"), 1u);
    EXPECT_EQ(written["NetAutoRedraw"], "False");

    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MainForm = nullptr;
    InstallAppWiring(nullptr);
    MainValues = MainWindowValues{};
    QDir::setCurrent(cwd);
    SetProgramFolder("");
    ScriptedUi().Clear();
}

TEST(StartupApp, WiringAsksZipPasswordsThroughTheMaskedInputBox) {
    SetInputBox(nullptr);
    InstallAppWiring(nullptr);
    ScriptedUi().Clear();
    ScriptedUi().inputAnswers = {"s3cret"};
    char buffer[81];
    EXPECT_EQ(UnzipPassword(buffer, sizeof buffer, "", "a.hgt"), 0);
    EXPECT_STREQ(buffer, "s3cret");
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "input");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, 1);  // masked
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts[0].text), "Digite a senha, por favor.");
    SetInputBox(nullptr);
    ScriptedUi().Clear();
}

}  // namespace
}  // namespace vantrel
