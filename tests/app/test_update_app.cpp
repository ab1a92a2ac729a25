// The version check of the running program: with "Verificar sempre que o programa iniciar" on, the
// start-up asks the update site (HTTPS on loopback) once it has finished, and "Sim" hands over
// through the main window's own exit question to the updater.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "app/vnwbra/startup.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/updatesite.h"
#include "internet/updatecheck.h"
#include "internet/download.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "runningprogram.h"
#include "testsupport.h"
#include "toolkit/appsetup.h"
#include "updater/updateinstall.h"
#include "../internet/loopback.h"

namespace vantrel {
namespace {

TEST(UpdateApp, TheStartUpCheckHandsOverThroughTheExitQuestion) {
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    const std::string dir = test::TempDir() + "/Área de Trabalho/update-app";
    QDir().mkpath(QString::fromStdString(dir + "/www/download"));
    QProcess ssl;
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                          "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", QString::fromStdString(dir + "/key.pem"),
                          "-out", QString::fromStdString(dir + "/cert.pem")});
    if (!ssl.waitForFinished(60000) || ssl.exitCode() != 0) GTEST_SKIP() << "openssl missing";
    test::LoopbackServer server;
    if (!server.Start(test::PythonWith(""), {"tls", QString::fromStdString(dir + "/www"),
                                             QString::fromStdString(dir + "/cert.pem"),
                                             QString::fromStdString(dir + "/key.pem")}))
        GTEST_SKIP() << "python3 missing";
    test::WriteFileBytes(dir + "/www/download/version.aspx", "Version 11.6.8\r\n");
    test::WriteFileBytes(dir + "/www/download/version.html", "Version 11.6.8\r\n");

    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    const std::string folder = dir + "/project/";
    ASSERT_TRUE(test::CopySamples(bin, folder));
    SetFetchAuthorityFile(dir + "/cert.pem");
    SetUpdateSiteAddress(server.Base("https"));
    CloseInternetSession();
    IniPath.clear();
    SaveSettingValue("LastProject", folder + "sample.net");
    SaveSettingValue("WWWstart", "1");
    QFile::remove(PathToQ(bin + "vnupdatebra"));
    test::ScriptedUi().Clear();
    // "Sim" to the offer, "Sim" to the exit question.
    test::ScriptedUi().msgAnswers = {mb::Yes, mb::Yes};
    PrepareApplication(*qApp);

    StartupSeams seams = DefaultStartupSeams();
    seams.pause = [](double) { DoEvents(); };
    bool doneWhenAsked = false;
    const auto check = seams.checkForUpdate;
    seams.checkForUpdate = [&] {
        doneWhenAsked = MainValues.StartupDone;
        check();
    };
    const StartupResult r = StartUp("", seams);
    QPointer<frmMain> main = r.mainWindow;
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(doneWhenAsked);

    std::vector<std::string> seen;
    for (const auto& p : test::ScriptedUi().prompts) seen.push_back(p.kind + ":" + ToQ(p.text).toStdString());
    const std::vector<std::string> expected = {
        "msgbox:Nova versão 11.6.8 está disponível. Atualizo ?",
        "msgbox:Finalizar execução do programa ? ",
        "start:" + bin + "vnupdatebra",
    };
    EXPECT_EQ(seen, expected);
    const auto& prompts = test::ScriptedUi().prompts;
    if (!prompts.empty() && prompts.back().kind == "start") {
        EXPECT_EQ(prompts.back().args, std::vector<std::string>{"BRA," + UpdateDownloadBase()});
    }
    EXPECT_TRUE(main.isNull() || !main->isVisible());  // the window closed through its own path
    // The program ends once its event loop runs, as main() starts it after the start-up (an end
    // asked before the loop must not be forgotten).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    SetUpdateHandOverHooks({});

    QFile::remove(PathToQ(bin + "vnupdatebra"));
    SaveSettingValue("WWWstart", "0");
    SetUpdateSiteAddress("");
    SetFetchAuthorityFile("");
    CloseInternetSession();
    test::ScriptedUi().Clear();
    test::CloseRunningProgram(main, cwd);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

std::string Sha256Of(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256).toHex().toStdString();
}

TEST(UpdateApp, TheMainProgramFinishesAnInterruptedInstallUnlessAnUpdaterRuns) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/interrupted/";
    QDir(PathToQ(folder)).removeRecursively();
    QDir().mkpath(PathToQ(folder + ".vnupdate-k1ll3d/new"));
    QDir().mkpath(PathToQ(folder + ".vnupdate-k1ll3d/old"));
    // Killed after the journal was written and the old main program linked into the backup.
    test::WriteFileBytes(folder + "vnwbra", "old main program");
    test::WriteFileBytes(folder + ".vnupdate-k1ll3d/old/vnwbra", "old main program");
    test::WriteFileBytes(folder + ".vnupdate-k1ll3d/new/vnwbra", "new main program");
    test::WriteFileBytes(folder + ".vnupdate-journal", "VANTREL-JOURNAL 1\nSTAGING .vnupdate-k1ll3d\nPHASE install\nFILE " +
                                                           Sha256Of("new main program") + " " +
                                                           Sha256Of("old main program") + " vnwbra\nEND\n");
    SetProgramFolder(folder);
    const StartupSeams real = DefaultStartupSeams();
    ASSERT_TRUE(bool(real.recoverUpdate));
    {
        // An updater runs: it holds the lock and puts the folder right itself.
        QLockFile updater(PathToQ(UpdaterLockPath()));
        ASSERT_TRUE(updater.tryLock(0));
        real.recoverUpdate();
        EXPECT_EQ(test::ReadFileBytes(folder + "vnwbra"), "old main program");
        EXPECT_TRUE(QFile::exists(PathToQ(folder + ".vnupdate-journal")));
    }
    real.recoverUpdate();
    EXPECT_EQ(test::ReadFileBytes(folder + "vnwbra"), "new main program");
    EXPECT_TRUE(QDir(PathToQ(folder)).entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    SetProgramFolder("");
}

}  // namespace
}  // namespace vantrel
