// The version check of the running program: with "Verificar sempre que o programa iniciar" on, the
// start-up asks the update site (HTTPS on loopback) once it has finished, and "Sim" hands over
// through the main window's own exit question to the updater.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QMenu>
#include <QThread>
#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "app/vnwbra/startup.h"
#include "core/busy.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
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

// The update site on loopback (HTTPS, an authority of the test's own) with its hostile answers.
struct UpdateSite {
    explicit UpdateSite(const std::string& name) : dir(test::TempDir() + "/Área de Trabalho/" + name) {}
    std::string dir;
    test::LoopbackServer server;
    bool Start() {
        QDir(PathToQ(dir)).removeRecursively();
        QDir().mkpath(PathToQ(dir + "/www/download"));
        QProcess ssl;
        ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1", "-days", "1", "-keyout", PathToQ(dir + "/key.pem"),
                              "-out", PathToQ(dir + "/cert.pem")});
        if (!ssl.waitForFinished(60000) || ssl.exitCode() != 0) return false;
        if (!server.Start(test::PythonWith(""), {"tls", PathToQ(dir + "/www"), PathToQ(dir + "/cert.pem"),
                                                 PathToQ(dir + "/key.pem")}))
            return false;
        SetFetchAuthorityFile(dir + "/cert.pem");
        CloseInternetSession();
        return true;
    }
    ~UpdateSite() {
        CancelSilentUpdateCheck();
        SetUpdateSiteAddress("");
        SetFetchAuthorityFile("");
        CloseInternetSession();
    }
};

TEST(UpdateApp, TheStartUpCheckHandsOverThroughTheExitQuestion) {
    const std::string bin = test::OwnProgramFolder();
    if (test::HasPortableSettings(bin)) GTEST_SKIP() << "portable settings in the program folder";
    UpdateSite site("update-app");
    if (!site.Start()) GTEST_SKIP() << "openssl or python3 missing";
    const std::string dir = site.dir;
    test::LoopbackServer& server = site.server;
    test::WriteFileBytes(dir + "/www/download/version.aspx", "Version 11.6.8\r\n");
    test::WriteFileBytes(dir + "/www/download/version.html", "Version 11.6.8\r\n");

    const QString cwd = QDir::currentPath();
    test::PrepareProgramStart(bin);
    const std::string folder = dir + "/project/";
    ASSERT_TRUE(test::CopySamples(bin, folder));
    SetUpdateSiteAddress(server.Base("https"));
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
    // The check goes on in the background: the window is free when the start-up ends.
    EXPECT_EQ(BusyState, 0);
    EXPECT_TRUE(test::ScriptedUi().prompts.empty());

    // The answer comes while the event loop runs, as main() starts it after the start-up; the
    // hand-over then ends the program (an end asked inside the loop ends it).
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);

    std::vector<std::string> seen;
    // Messages are language texts; a started program's text is its path, already UTF-8.
    for (const auto& p : test::ScriptedUi().prompts)
        seen.push_back(p.kind + ":" + (p.kind == "start" ? p.text : ToQ(p.text).toStdString()));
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
        // An installation holds the folder's lock: the start leaves the folder alone and says so.
        InstallLock installing;
        ASSERT_EQ(installing.TryTake(folder, true), InstallLock::Take::Taken);
        test::ScriptedUi().Clear();
        real.recoverUpdate();
        EXPECT_EQ(test::ReadFileBytes(folder + "vnwbra"), "old main program");
        EXPECT_TRUE(QFile::exists(PathToQ(folder + ".vnupdate-journal")));
        EXPECT_TRUE(QFile::exists(PathToQ(folder + ".vnupdate-k1ll3d/old/vnwbra")));
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Uma atualização está em andamento em " + folder +
                                                            "\r\nA pasta do programa não foi mexida.");
    }
    // The updater's one-copy lock guards no file: a start while it is held puts the folder right.
    QLockFile updater(PathToQ(UpdaterLockPath()));
    ASSERT_TRUE(updater.tryLock(0));
    test::ScriptedUi().Clear();
    real.recoverUpdate();
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(test::ReadFileBytes(folder + "vnwbra"), "new main program");
    EXPECT_TRUE(QDir(PathToQ(folder)).entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    SetProgramFolder("");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// The running program, started offscreen from the sample project; closed at the end.
struct RunningProgram {
    const std::string bin = test::OwnProgramFolder();
    const QString cwd = QDir::currentPath();
    QPointer<frmMain> main;
    int roundsInCheckStart = -1;  // event rounds while the start-up starts its silent version check
    bool Start(const std::string& folder, bool checkAtStart) {
        test::PrepareProgramStart(bin);
        if (!test::CopySamples(bin, folder)) return false;
        IniPath.clear();
        SaveSettingValue("LastProject", folder + "sample.net");
        SaveSettingValue("WWWstart", checkAtStart ? "1" : "0");
        test::ScriptedUi().Clear();
        PrepareApplication(*qApp);
        StartupSeams seams = DefaultStartupSeams();
        seams.pause = [](double) { DoEvents(); };
        const auto check = seams.checkForUpdate;
        seams.checkForUpdate = [&] {
            const int before = test::ScriptedUi().yields;
            check();
            roundsInCheckStart = test::ScriptedUi().yields - before;
        };
        const StartupResult r = StartUp("", seams);
        main = r.mainWindow;
        return main != nullptr;
    }
    bool MenusEnabled() const {
        for (int i = 1; i <= 7; ++i)
            if (QMenu* m = main->menu(i); m && !m->menuAction()->isEnabled()) return false;
        return BusyState == 0;
    }
    ~RunningProgram() {
        SaveSettingValue("WWWstart", "0");
        test::ScriptedUi().Clear();
        test::CloseRunningProgram(main, cwd);
    }
};

// Ajuda > "Verificar atualização" against each answer of a bad day: one message each naming host
// and cause, the same in the status line (never "Finalizado."), and a 100 MB answer stopped at
// the cap of the version page.
TEST(UpdateApp, TheVersionCheckFromTheMenuTellsEveryAnswerWithHostAndCause) {
    if (test::HasPortableSettings(std::string(VANTREL_BIN_DIR) + "/")) GTEST_SKIP() << "portable settings";
    UpdateSite site("update-answers");
    if (!site.Start()) GTEST_SKIP() << "openssl or python3 missing";
    RunningProgram program;
    ASSERT_TRUE(program.Start(site.dir + "/project/", false));
    QAction* check = program.main->findChild<QAction*>(QStringLiteral("mnuHelpCheck"));
    ASSERT_NE(check, nullptr);
    struct Case {
        const char* what;
        std::string path;     // the site's path: the query goes below it
        std::string message;  // UTF-8
    };
    const std::string cannot = "Impossível verificar versão !\r\n";
    const std::vector<Case> cases = {
        {"404", "/status/404", cannot + "127.0.0.1 respondeu 404 (página de versão não encontrada)"},
        {"503", "/status/503", cannot + "127.0.0.1 respondeu 503"},
        {"an empty reply", "/empty-body", cannot + "nada recebido de 127.0.0.1"},
        {"closed without an answer", "/hangup", cannot + "nada recebido de 127.0.0.1"},
        {"100 MB", "/huge-body", cannot + "127.0.0.1: resposta maior que o permitido (4 KB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUpdateSiteAddress(site.server.Base("https") + c.path);
        test::ScriptedUi().Clear();
        SetStatusText("");
        check->trigger();
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), c.message);
        const std::string status = LangToUtf8(StatusText());
        EXPECT_EQ(status.find("Finalizado"), std::string::npos) << status;
        EXPECT_NE(status.find("127.0.0.1"), std::string::npos) << status;
        EXPECT_TRUE(program.MenusEnabled());
    }
    // A site that takes the request and never answers, with the stall limit cut to 2 s.
    {
        const int32_t saved = DownloadLowSpeedSeconds;
        DownloadLowSpeedSeconds = 2;
        SetUpdateSiteAddress(site.server.Base("https") + "/silent");
        test::ScriptedUi().Clear();
        check->trigger();
        DownloadLowSpeedSeconds = saved;
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Impossível verificar versão !\r\n127.0.0.1 parou de responder");
        EXPECT_TRUE(program.MenusEnabled());
    }
    // The server counted what it got written before the check stopped taking it.
    const std::string sent = site.dir + "/www/big-sent.txt";
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(PathToQ(sent)) && t.elapsed() < 20000) QThread::msleep(50);
    const long long bytes = std::atoll(test::ReadFileBytes(sent).c_str());
    EXPECT_GT(bytes, 0);
    EXPECT_LT(bytes, 20LL * 1000 * 1000) << "the 100 MB answer was read far past its cap";
    RecordProperty("huge_answer_bytes_sent", std::to_string(bytes));
}

// "Verificar ao iniciar" with a site that takes the connection and never answers: the window
// takes the menus at once, and they stay usable while the check waits.
TEST(UpdateApp, TheStartUpCheckAgainstASiteThatNeverAnswersHoldsNoMenu) {
    if (test::HasPortableSettings(std::string(VANTREL_BIN_DIR) + "/")) GTEST_SKIP() << "portable settings";
    UpdateSite site("update-silent");
    if (!site.Start()) GTEST_SKIP() << "openssl or python3 missing";
    SetUpdateSiteAddress(site.server.Base("https") + "/silent");
    RunningProgram program;
    ASSERT_TRUE(program.Start(site.dir + "/project/", true));
    // The start-up starts the check and goes on without an event round spent waiting for the
    // site: the check is still waiting when the start-up returns.
    std::printf("event rounds while the start-up starts the check: %d\n", program.roundsInCheckStart);
    EXPECT_GE(program.roundsInCheckStart, 0) << "the check was started";
    EXPECT_LT(program.roundsInCheckStart, 5);
    RecordProperty("check_start_event_rounds", std::to_string(program.roundsInCheckStart));
    EXPECT_TRUE(SilentUpdateCheckRunning());
    EXPECT_TRUE(program.MenusEnabled());
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(program.MenusEnabled());
        QThread::msleep(20);
    }
    EXPECT_TRUE(SilentUpdateCheckRunning()) << "still waiting for the site, in the background";
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    test::GrabAndSave(*program.main, "startup-check-never-answers.png");
    CancelSilentUpdateCheck();
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A journal that cannot be read over a half-done install: the start-up leaves the folder and its
// backups as they are and tells the user, at every start until the folder is put right.
TEST(UpdateApp, TheStartUpTellsOfAnInterruptedInstallItCannotRead) {
    const std::string folder = test::TempDir() + "/Área de Trabalho/unreadable journal/";
    QDir(PathToQ(folder)).removeRecursively();
    QDir().mkpath(PathToQ(folder + ".vnupdate-k1ll3d/new"));
    QDir().mkpath(PathToQ(folder + ".vnupdate-k1ll3d/old"));
    // The main program already moved, the colours not yet; the journal cut in its second line.
    test::WriteFileBytes(folder + "vnwbra", "new main program");
    test::WriteFileBytes(folder + ".vnupdate-k1ll3d/old/vnwbra", "old main program");
    test::WriteFileBytes(folder + "colors.dat", "old colours");
    test::WriteFileBytes(folder + ".vnupdate-k1ll3d/old/colors.dat", "old colours");
    test::WriteFileBytes(folder + ".vnupdate-k1ll3d/new/colors.dat", "new colours");
    test::WriteFileBytes(folder + ".vnupdate-journal", "VANTREL-JOURNAL 1\nSTAGING .vnupd");
    SetProgramFolder(folder);
    const StartupSeams real = DefaultStartupSeams();
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        test::ScriptedUi().Clear();
        real.recoverUpdate();
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        const std::string told = test::ScriptedUi().LastMessageUtf8();
        EXPECT_NE(told.find("registro legível"), std::string::npos) << told;
        EXPECT_NE(told.find(".vnupdate-k1ll3d"), std::string::npos) << told;
        EXPECT_EQ(test::ReadFileBytes(folder + ".vnupdate-k1ll3d/old/vnwbra"), "old main program");
        EXPECT_EQ(test::ReadFileBytes(folder + ".vnupdate-k1ll3d/new/colors.dat"), "new colours");
        EXPECT_EQ(test::ReadFileBytes(folder + ".vnupdate-journal"), "VANTREL-JOURNAL 1\nSTAGING .vnupd");
    }
    SetProgramFolder("");
    test::ScriptedUi().Clear();
}

}  // namespace
}  // namespace vantrel
