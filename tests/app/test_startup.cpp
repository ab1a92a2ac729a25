// The start-up sequence: order of the steps, the command line, the support library check, the
// program folder files and the helpers of the start-up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSettings>

#include "app/vnwbra/startup.h"
#include "coverage/covrun.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"
#include "link/linkbudget.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "testsupport.h"
#include "toolkit/frmSplash.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

// Removes the whole "Settings" group from the user's store. The sync writes the removal out at
// once, so a settings object opened afterwards does not find old values.
void ClearStore() {
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
    s.sync();
}

// Seams that only record their names (and the paths handed to them).
struct Recorder {
    // One entry per recorded step, in call order; the tests compare it whole or search it by name.
    std::vector<std::string> log;
    // The version the start-up accepts; another number leads to the message and the end.
    int version = 37;
    bool wine = false;
    bool updateRunning = false;  // an installation holds the program folder
    std::string sample;

    // The returned functions keep a pointer to this Recorder, so it must outlive the StartUp call
    // and stay where it is. Changing version, wine, sample or updateRunning after this call still
    // takes effect, because the functions read the fields when they run.
    StartupSeams Seams() {
        StartupSeams s;
        // The inner function copies the pointer and the name, so it stays valid after step itself
        // is gone. The name is kept as a bare pointer, which is why string literals are passed.
        auto step = [this](const char* name) { return [this, name] { log.emplace_back(name); }; };
        // False tells StartUp that an installation is running, and the start ends there.
        s.recoverUpdate = [this] {
            log.emplace_back("recoverUpdate");
            return !updateRunning;
        };
        s.portableSettings = step("portableSettings");
        s.languageIndex = step("languageIndex");
        s.showSplash = step("showSplash");
        // The cast drops the fraction: a pause of 1.5 seconds would be logged as "pause 1".
        s.pause = [this](double sec) { log.push_back("pause " + std::to_string(static_cast<int>(sec))); };
        s.supportVersion = [this] {
            log.emplace_back("supportVersion");
            return version;
        };
        // Logs the flags and also shows the message through LangMsgBox, so that ScriptedUi can
        // count it and return its text.
        s.messageBox = [this](const std::string& text, int flags) {
            log.push_back("messageBox " + std::to_string(flags));
            LangMsgBox(text, flags);
        };
        s.selectGrid = step("selectGrid");
        // No window is made. The later steps that take a frmMain get this null pointer and only
        // log their names.
        s.createMainWindow = [this]() -> frmMain* {
            log.emplace_back("createMainWindow");
            return nullptr;
        };
        s.showMainWindow = [this](frmMain*) { log.emplace_back("showMainWindow"); };
        s.startPolling = [this](frmMain*) { log.emplace_back("startPolling"); };
        // Writes no log entry, like sampleNetwork below, so neither name appears in the expected
        // sequences.
        s.isWine = [this] { return wine; };
        s.programFolderFiles = step("programFolderFiles");
        s.readSettings = step("readSettings");
        s.restoreRecentFiles = step("restoreRecentFiles");
        s.readMapLinks = step("readMapLinks");
        s.chooseAntennaFolder = step("chooseAntennaFolder");
        s.checkForUpdate = step("checkForUpdate");
        // Clears the shared BusyState as well as logging, unlike the steps made with step().
        s.resetBusyMode = [this] {
            log.emplace_back("resetBusyMode");
            BusyState = 0;
        };
        // The brackets hold NetFileName as it is at the moment of the call, which shows whether
        // StartUp had emptied it before opening the file.
        s.openNetwork = [this](const std::string& p) { log.push_back("openNetwork " + p + " [" + NetFileName + "]"); };
        s.openPicture = [this](const std::string& p) { log.push_back("openPicture " + p); };
        s.sampleNetwork = [this] { return sample; };
        s.pictureWindowState = step("pictureWindowState");
        s.cursorReadout = step("cursorReadout");
        s.startLiveSources = step("startLiveSources");
        s.colourTables = step("colourTables");
        s.readLateSettings = step("readLateSettings");
        s.finish = [this](frmMain*) { log.emplace_back("finish"); };
        s.runJobFile = [this](const std::string& p) {
            log.push_back("runJobFile " + p);
            return 0;
        };
        return s;
    }
};

// The start-up works on globals and on the stored settings, so each test begins from the same
// values and leaves none of these behind. The unattended flag and the environment are not covered
// here; tests that change them must put them back themselves.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Otherwise closing the last window, such as the splash, could end the application that
        // all the tests share.
        QApplication::setQuitOnLastWindowClosed(false);
        ClearStore();
        ScriptedUi().Clear();
        BusyState = 0;
        UpdateAtStart = false;
        NetFileName = "Default.net";
        MainValues = MainWindowValues{};
    }
    void TearDown() override {
        // Needed after a test that opens the real splash and then fails before it is closed.
        CloseSplash();
        SetProgramFolder("");
        BusyState = 0;
        ClearStore();
        ScriptedUi().Clear();
    }
};

TEST_F(StartupTest, StepsRunInOrder) {
    Recorder r;
    // With no command line and Default.net not found, the sample is opened. NetFileName still
    // holds "Default.net" then, as the brackets show.
    r.sample = "/samples/sample.net";
    const StartupResult res = StartUp("", r.Seams());
    // The list is compared whole, so an extra step fails as much as a missing one. There is no
    // checkForUpdate because SetUp turned UpdateAtStart off, and no runJobFile because no job was
    // named.
    const std::vector<std::string> expected = {
        "recoverUpdate", "portableSettings", "languageIndex", "showSplash", "pause 1", "supportVersion", "selectGrid",
        "createMainWindow", "pause 1", "programFolderFiles", "readSettings", "restoreRecentFiles",
        "readMapLinks", "chooseAntennaFolder", "resetBusyMode", "openNetwork /samples/sample.net [Default.net]",
        "pictureWindowState", "cursorReadout", "startLiveSources", "colourTables", "readLateSettings", "finish"};
    EXPECT_EQ(r.log, expected);
    EXPECT_FALSE(res.endProgram);
    EXPECT_TRUE(res.batchJob.empty());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(StartupTest, WineDoublesThePauseAfterTheMainWindow) {
    Recorder r;
    r.wine = true;
    StartUp("/nets/area.net", r.Seams());
    auto at = [&](const std::string& name) { return std::find(r.log.begin(), r.log.end(), name) - r.log.begin(); };
    EXPECT_EQ(r.log[static_cast<size_t>(at("createMainWindow")) + 1], "pause 1");
    EXPECT_EQ(r.log[static_cast<size_t>(at("createMainWindow")) + 2], "pause 1");
    // Two pauses follow the main window and the third is the one after the splash, so Wine adds
    // exactly one to the usual two.
    EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "pause 1"), 3);
}

TEST_F(StartupTest, WineUpdateCheckAndBatchJobAddTheirSteps) {
    Recorder r;
    // Wine is switched on so that its additional pause would show up if a job run took any.
    r.wine = true;
    // The check still runs here although the command line names a job: the unattended flag is what
    // leaves it out, and this test does not set that flag.
    UpdateAtStart = true;
    const StartupResult res = StartUp("/jobs/night.TXT", r.Seams());
    // Gives the position in the log, or the log's length when the name is absent.
    auto at = [&](const std::string& name) { return std::find(r.log.begin(), r.log.end(), name) - r.log.begin(); };
    // A job run waits for nobody: no splash pause, not even under Wine.
    EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(), [](const std::string& s) { return s.rfind("pause", 0) == 0; }), 0);
    // Being direct neighbours also proves that no pause came between the two steps.
    EXPECT_EQ(at("selectGrid"), at("supportVersion") + 1);
    EXPECT_EQ(at("programFolderFiles"), at("createMainWindow") + 1);
    // The version check runs once the start-up is done (its hand-over closes the main window,
    // which refuses to close before): right after the window takes over.
    EXPECT_EQ(at("checkForUpdate"), at("finish") + 1);
    EXPECT_EQ(at("resetBusyMode"), at("chooseAntennaFolder") + 1);
    // The batch job runs last, after the window is enabled, and ends the program.
    EXPECT_EQ(r.log.back(), "runJobFile /jobs/night.TXT");
    EXPECT_EQ(r.log[r.log.size() - 2], "checkForUpdate");
    EXPECT_TRUE(res.endProgram);
    EXPECT_EQ(res.batchJob, "/jobs/night.TXT");
    // SetUp had put "Default.net" here; a file named on the command line empties it.
    EXPECT_TRUE(NetFileName.empty());
}

TEST_F(StartupTest, CommandLineTable) {
    const std::string dir = test::TempDir() + "/cmdline/";
    QDir().mkpath(QString::fromStdString(dir));
    // This file has to exist, because the last project is opened only if it is found. The name
    // gone.net is never written, and that row falls back to the sample.
    const std::string last = dir + "last.net";
    ASSERT_TRUE(test::WriteFileBytes(last, "x"));
    // The rows show that outer blanks and quotes are dropped, even quotes inside a path, and that
    // the case of the extension does not matter. A program name ending in .exe counts as no file.
    // A file named on the command line is handed on without checking that it exists, as
    // missing.net shows, and with NetFileName emptied; the last project and the sample leave it
    // filled.
    struct Case {
        std::string commandLine;
        std::string lastProject;  // NetFileName after the settings were read
        std::string opened;       // what the start-up hands on ("" nothing)
        std::string batch;
    } cases[] = {
        {"", last, "openNetwork " + last + " [" + last + "]", ""},
        {"", dir + "gone.net", "openNetwork /s/sample.net [" + dir + "gone.net]", ""},
        {"\"/nets/My Net 1.net\"", last, "openNetwork /nets/My Net 1.net []", ""},
        {"   /nets/Area.CSV  ", last, "openNetwork /nets/Area.CSV []", ""},
        {"/nets/missing.net", last, "openNetwork /nets/missing.net []", ""},
        {"C:/prog/vnwbra.EXE", last, "openNetwork " + last + " [" + last + "]", ""},
        {"\"C:/prog/vnwbra.exe\"", last, "openNetwork " + last + " [" + last + "]", ""},
        {"\"/jobs/cov jobs.Txt\"", last, "", "/jobs/cov jobs.Txt"},
        {"/maps/photo.jpg", last, "openPicture /maps/photo.jpg", ""},
        {"/maps/\"terrain\".map", last, "openPicture /maps/terrain.map", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // A fresh log for each row, so an opening from the row before cannot be found again.
        Recorder r;
        r.sample = "/s/sample.net";
        NetFileName = c.lastProject;
        const StartupResult res = StartUp(c.commandLine, r.Seams());
        // Stays empty when no entry begins with "open", which is what the job row expects.
        std::string opened;
        for (const std::string& s : r.log)
            if (s.rfind("open", 0) == 0) opened = s;
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(res.batchJob, c.batch);
    }
}

TEST_F(StartupTest, CommandLineFileHelper) {
    EXPECT_EQ(CommandLineFile(""), "");
    // Only the outer blanks and the quotes go; the blank inside the name stays.
    EXPECT_EQ(CommandLineFile("  \"a b.net\"  "), "a b.net");
    EXPECT_EQ(CommandLineFile("\"x.Exe\""), "");
    // Shorter than the ".exe" ending it is compared with, and returned unchanged.
    EXPECT_EQ(CommandLineFile("xe"), "xe");
    EXPECT_EQ(StartFileKindOf("a.NET"), StartFileKind::Network);
    EXPECT_EQ(StartFileKindOf("a.csv"), StartFileKind::Network);
    EXPECT_EQ(StartFileKindOf("a.tXt"), StartFileKind::BatchJob);
    EXPECT_EQ(StartFileKindOf("a.map"), StartFileKind::Picture);
    EXPECT_EQ(StartFileKindOf(""), StartFileKind::None);
}

// The version check: 36 from the library, or no library at all, gives the message and the end.
TEST_F(StartupTest, SupportLibraryOfAnotherVersionEndsTheProgram) {
    // 36 is a library one version behind, and 0 stands for none found.
    for (int version : {36, 0}) {
        SCOPED_TRACE(version);
        ScriptedUi().Clear();
        Recorder r;
        r.version = version;
        StartupSeams seams = r.Seams();
        // Replaces the recording step with one that opens the real splash; otherwise the checks
        // for a closed splash below would prove nothing.
        seams.showSplash = [&r] {
            r.log.emplace_back("showSplash");
            ShowSplash();
        };
        const StartupResult res = StartUp("", seams);
        // Stops the test if there is no message, since prompts.back() below needs an entry.
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(),
                  "VNWDLX32.DLL não encontrada\r\nv" + std::to_string(version) + " <> v37");
        EXPECT_EQ(ScriptedUi().prompts.back().flags, 48);
        // The message box closed the splash; nothing after the check ran.
        EXPECT_FALSE(SplashShown);
        EXPECT_EQ(SplashWindow(), nullptr);
        EXPECT_EQ(r.log.back(), "messageBox 48");
        EXPECT_EQ(std::count(r.log.begin(), r.log.end(), "createMainWindow"), 0);
        EXPECT_TRUE(res.endProgram);
        EXPECT_EQ(res.exitCode, 1);
        EXPECT_EQ(res.mainWindow, nullptr);
    }
}

TEST_F(StartupTest, RealSupportLibraryCheck) {
    // Beside the programs the library answers 37; in an empty program folder it is missing.
    const StartupSeams real = DefaultStartupSeams();
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    // A library still loaded could go on answering after the program folder changes. Unloading
    // before each query makes the next one look in the folder set at that time.
    Support().Unload();
    EXPECT_EQ(real.supportVersion(), 37);
    Support().Unload();
    const std::string empty = test::TempDir() + "/nolib/";
    QDir().mkpath(QString::fromStdString(empty));
    SetProgramFolder(empty);
    EXPECT_EQ(real.supportVersion(), 0);
    Support().Unload();

    Recorder r;
    // Only the version query and the message are real here; the remaining steps still just record,
    // so no window is opened.
    StartupSeams seams = r.Seams();
    seams.supportVersion = real.supportVersion;
    seams.messageBox = real.messageBox;
    const StartupResult res = StartUp("", seams);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "VNWDLX32.DLL não encontrada\r\nv0 <> v37");
    EXPECT_TRUE(res.endProgram);
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    Support().Unload();
    // Loads the library again from the build folder, so that later tests find it as they did
    // before.
    Support().Load();
}

// A run nobody watches starts nothing its settings switch on: with the version check asked for,
// a job run has every step but the live sources and the version check; a desktop start with the
// same settings has them. Every thing of the list is left out of such a run, and only of such a run.
TEST_F(StartupTest, AJobRunStartsNoLiveSourceNorVersionCheck) {
    for (const bool unattended : {false, true}) {
        SCOPED_TRACE(unattended ? "job run" : "desktop start");
        // This flag lasts for the whole process and TearDown does not reset it, hence the call
        // after the loop.
        SetUnattendedRun(unattended);
        for (const WatchedOnly what : {WatchedOnly::LivePositions, WatchedOnly::AprsFeed, WatchedOnly::VersionCheck,
                                       WatchedOnly::Sound, WatchedOnly::CoverageLog})
            EXPECT_EQ(RunStarts(what), !unattended) << static_cast<int>(what);
        Recorder r;
        UpdateAtStart = true;
        const StartupResult res = StartUp(unattended ? "/jobs/night.txt" : "/nets/area.net", r.Seams());
        const auto has = [&](const char* step) { return std::find(r.log.begin(), r.log.end(), step) != r.log.end(); };
        EXPECT_EQ(has("startLiveSources"), !unattended);
        EXPECT_EQ(has("checkForUpdate"), !unattended);
        // This step comes after startLiveSources in the sequence, so finding it proves that the
        // run went on past the step left out and did not merely stop early.
        EXPECT_TRUE(has("readLateSettings"));
        // The end of the program comes from the job file on the command line; the network file of
        // the desktop start leaves the program running.
        EXPECT_EQ(res.endProgram, unattended);
    }
    SetUnattendedRun(false);
    UpdateAtStart = false;
}

// An installation holding the program folder ends the start at its first step, with its own exit
// status: nothing else runs, no window, no job.
TEST_F(StartupTest, AnInstallationRunningEndsTheStartBeforeAnything) {
    // Both starts are tried because a job on the command line must not get past the running
    // installation either.
    for (const char* commandLine : {"", "/jobs/night.txt"}) {
        SCOPED_TRACE(commandLine);
        Recorder r;
        r.updateRunning = true;
        const StartupResult res = StartUp(commandLine, r.Seams());
        // Comparing the whole log also rules out a splash or a message box.
        EXPECT_EQ(r.log, std::vector<std::string>{"recoverUpdate"});
        EXPECT_TRUE(res.endProgram);
        EXPECT_EQ(res.exitCode, kExitInstallRunning);
        EXPECT_EQ(res.mainWindow, nullptr);
    }
}

// The waiting of a job run, from VANTREL_INSTALL_WAIT: a whole number of seconds, else 60.
TEST(InstallWait, SecondsFromTheEnvironment) {
    // A null array means the variable was unset, an empty one that it was set to nothing. Keeping
    // the difference lets the end of the test restore exactly what was there.
    const QByteArray saved = qgetenv("VANTREL_INSTALL_WAIT");
    // Accepted values run from 0 to 86400, the seconds of a day, both included. One more, a sign,
    // a decimal point, a word, a leading blank or a number too long for an integer gives 60.
    const struct {
        const char* value;  // nullptr: unset
        int seconds;
    } cases[] = {{nullptr, 60}, {"", 60}, {"0", 0}, {"5", 5}, {"86400", 86400}, {"86401", 60},
                 {"-1", 60}, {"2.5", 60}, {"dez", 60}, {" 5", 60}, {"99999999999999999999", 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            qputenv("VANTREL_INSTALL_WAIT", c.value);
        else
            qunsetenv("VANTREL_INSTALL_WAIT");
        EXPECT_EQ(InstallWaitSeconds(), c.seconds);
    }
    if (saved.isNull())
        qunsetenv("VANTREL_INSTALL_WAIT");
    else
        qputenv("VANTREL_INSTALL_WAIT", saved);
}

TEST_F(StartupTest, ProgramFolderFiles) {
    const std::string folder = test::TempDir() + "/progfolder/";
    QDir().mkpath(QString::fromStdString(folder));
    SetProgramFolder(folder);
    const StartupSeams real = DefaultStartupSeams();
    // The number at the start of the text counts and what follows is ignored: "35.5m" gives 35.5.
    // Zero, text without a number and a missing file leave the 7 set before the call. So does a
    // value too large for a float, whose limit is about 3.4028e38: -4e38 is refused, while 3.4e38
    // just fits.
    struct Case {
        const char* thr;  // nullptr: no file
        float expected;
    } cases[] = {{"120\r\nrest", 120}, {"0", 7}, {"", 7}, {"alto", 7}, {nullptr, 7}, {"35.5m", 35.5f},
                 {"1e99.9", 7}, {"-4e38", 7}, {"1e999", 7}, {"3.4e38", 3.4e38f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thr ? c.thr : "(none)");
        // Removes the file of the row before, so that the nullptr row really runs without one.
        QFile::remove(QString::fromStdString(folder + "fix_elev_thr.dat"));
        if (c.thr) {
            ASSERT_TRUE(test::WriteFileBytes(folder + "fix_elev_thr.dat", c.thr));
        }
        // Written anew for each row, to show that the log is deleted whatever the threshold file
        // holds.
        ASSERT_TRUE(test::WriteFileBytes(folder + "covlog.txt", "old log"));
        FixedElevThreshold = 7;  // a value that no number changes stays
        real.programFolderFiles();
        EXPECT_FLOAT_EQ(FixedElevThreshold, c.expected);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + "covlog.txt")));
    }
    // The threshold is a global that TearDown leaves alone.
    FixedElevThreshold = 0;

    // Two logged coverages, then a restart: the log is gone until the next coverage. Also where
    // the program folder is not writable and the log went to the user's data folder.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Points the user's data folder into the temporary folder, so that the fallback log does not
    // land in the real one.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(test::TempDir() + "/startdata"));
    // The second folder is never created, so no log can be written there and CoverageLogPath has
    // to lead elsewhere.
    for (const std::string& programFolder : {folder, test::TempDir() + "/missing program folder/"}) {
        SCOPED_TRACE(programFolder);
        SetProgramFolder(programFolder);
        LogCoverage("one");
        LogCoverage("two");
        const std::string log = test::ReadFileBytes(CoverageLogPath());
        EXPECT_LT(log.find("\r\none\r\n"), log.find("\r\ntwo\r\n"));
        real.programFolderFiles();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(CoverageLogPath())));
    }
    // A job run neither empties nor appends the interactive program's log, and makes no folder
    // for it where the program folder cannot be written.
    SetUnattendedRun(true);
    for (const std::string& programFolder : {folder, test::TempDir() + "/missing program folder/"}) {
        SCOPED_TRACE(programFolder);
        SetProgramFolder(programFolder);
        // Clears what the loop before left behind; if the folder exists afterwards, the job run
        // made it.
        QDir(QString::fromStdString(test::TempDir() + "/startdata")).removeRecursively();
        // Written in both rounds. In the second the program folder is the missing one, and this
        // log must still keep its text.
        ASSERT_TRUE(test::WriteFileBytes(folder + "covlog.txt", "the desktop's log"));
        real.programFolderFiles();
        LogCoverage("a job's coverage");
        EXPECT_EQ(test::ReadFileBytes(folder + "covlog.txt"), "the desktop's log");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(test::TempDir() + "/startdata")));
    }
    SetUnattendedRun(false);
    QFile::remove(QString::fromStdString(folder + "covlog.txt"));
    SetProgramFolder(folder);
    // Unset and empty are treated alike here, since an empty XDG_DATA_HOME means the default
    // folder just as an unset one does.
    if (savedData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedData);

    // AppId: made once from the volume serial number and saved; a stored one is used unchanged.
    ClearStore();
    // The store and the variable are both emptied, so the value can only come from the volume
    // serial number.
    AppId.clear();
    real.programFolderFiles();
    EXPECT_EQ(AppId, VolumeSerialHex());
    EXPECT_EQ(GetSettingValue("AppId", ""), AppId);
    // AppId still holds the serial number at this point, so the next call shows that the stored
    // value replaces the one in memory.
    SaveSettingValue("AppId", "ABC123");
    real.programFolderFiles();
    EXPECT_EQ(AppId, "ABC123");
}

TEST_F(StartupTest, MissingWorldPictureIsWarnedOnce) {
    const std::string folder = test::TempDir() + "/worldprog/";
    // The subfolder must be there beforehand, because QImage::save does not create folders.
    QDir().mkpath(QString::fromStdString(folder + "worldmap"));
    SetProgramFolder(folder);
    const StartupSeams real = DefaultStartupSeams();
    const std::string picture = folder + "worldmap/worldmap.png";
    // The middle row is a readable picture that differs only in size, so being able to load the
    // file is not enough to pass.
    const struct {
        const char* what;
        QSize size;  // empty: no file
        bool warned;
    } cases[] = {{"no file", QSize(), true}, {"wrong size", QSize(360, 180), true}, {"the shipped size", QSize(721, 361), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromStdString(picture));
        // A default QSize is invalid and counts as empty, which leaves the first row without a
        // file.
        if (!c.size.isEmpty()) {
            QImage img(c.size, QImage::Format_RGB32);
            img.fill(Qt::blue);
            ASSERT_TRUE(img.save(QString::fromStdString(picture)));
        }
        ScriptedUi().Clear();
        real.programFolderFiles();
        // Exactly one message for each call; the assertion also protects the reading of the last
        // prompt below.
        ASSERT_EQ(ScriptedUi().MessageCount(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_NE(ScriptedUi().LastMessageUtf8().find("mapa mundi"), std::string::npos);
            EXPECT_NE(ScriptedUi().LastMessageUtf8().find("worldmap/worldmap.png"), std::string::npos);
            EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
        }
    }
    // The shipped picture passes.
    SetProgramFolder(test::OwnProgramFolder());
    ScriptedUi().Clear();
    real.programFolderFiles();
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST_F(StartupTest, MapLinksTable) {
    struct Case {
        const char* text;
        const char* osm;
        const char* ve;
        const char* google;
    } cases[] = {
        {"tiles.example.net\r\nhttp://ve/{q}\r\nignored\r\n  http://g/{x}  \r\nnot read", "tiles.example.net",
         "http://ve/{q}", "http://g/{x}"},
        {"no-dot-host\n'http://ve\n\n'http://g", kBuiltInOpenStreetMapHost, "keep-ve", "keep-g"},
        {"'tiles.example.net\n", kBuiltInOpenStreetMapHost, "keep-ve", "keep-g"},
        {"  a.b  ", "a.b", "keep-ve", "keep-g"},
        {"", "keep-osm", "keep-ve", "keep-g"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Marker values that no row supplies, so a value left alone can be told from one set to
        // the built-in host.
        OpenStreetMapHost = "keep-osm";
        VirtualEarthUrl = "keep-ve";
        GoogleMapUrl = "keep-g";
        ApplyMapLinks(c.text);
        EXPECT_EQ(OpenStreetMapHost, c.osm);
        EXPECT_EQ(VirtualEarthUrl, c.ve);
        EXPECT_EQ(GoogleMapUrl, c.google);
    }
}

TEST_F(StartupTest, DefaultCoverageColours) {
    // Twelve colours as red, green and blue; the entries at index 5 and 6 are the same green.
    const int rgb[12][3] = {{255, 255, 255}, {100, 100, 255}, {100, 220, 255}, {100, 255, 255},
                            {100, 255, 192}, {100, 255, 100}, {100, 255, 100}, {192, 255, 100},
                            {255, 255, 100}, {255, 220, 100}, {255, 100, 100}, {255, 50, 90}};
    const auto c = DefaultRainbowColors();
    // Red sits in the lowest byte. Index 1 is 100 + 256 * 100 + 65536 * 255 = 16737380; packing it
    // in the opposite order would swap red and blue.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(c[static_cast<size_t>(i)], rgb[i][0] + 256 * rgb[i][1] + 65536 * rgb[i][2]) << i;
}

}  // namespace
}  // namespace vantrel
