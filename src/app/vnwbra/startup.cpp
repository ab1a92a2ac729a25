#include "startup.h"

#include <QFile>
#include <QFileInfo>
#include <QMdiSubWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"
#include "coverage/covrun.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "link/linkbudget.h"
#include "mainwindow/frmMain.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "toolkit/frmSplash.h"
#include "updater/updateinstall.h"
#include "wiring.h"

namespace vantrel {

namespace {

std::string TrimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

std::string LastThreeLower(const std::string& s) { return LowerAscii(s.size() >= 3 ? s.substr(s.size() - 3) : s); }

// The lines of a text file without their line ends (CR LF or LF).
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// ---- The real steps ----

void StepPortableSettings() { InitSettingsStore(); }

void StepLanguageIndex() {
    ReadLanguageIndex();
    IsMainProgram = true;
}

void StepShowSplash() { ShowSplash(); }

int StepSupportVersion() {
    Support().Load();
    const int v = Support().InterfaceVersion();
    return v < 0 ? 0 : v;  // library or entry missing
}

void StepSelectGrid() {
    SelectGridFromSettings();
    SouthLetter = "S";
    NorthLetter = "N";
    EastLetter = DecodeText("004C");
    WestLetter = DecodeText("004F");
    TempFolder = TempPath();
}

frmMain* StepCreateMainWindow() {
    BindSubsystemSettings();
    auto* w = new frmMain();
    w->setAttribute(Qt::WA_DeleteOnClose);
    InstallAppWiring(w);
    return w;
}

void StepProgramFolderFiles() {
    // The coverage log is the interactive program's: a job run leaves it as it is.
    if (RunStarts(WatchedOnly::CoverageLog)) QFile::remove(QString::fromStdString(CoverageLogPath()));
    const std::string thr = ProgramFolder() + "fix_elev_thr.dat";
    if (FileExists(thr)) {
        const float v = FixedElevThresholdFrom(ReadWholeFile(thr));
        if (v != 0) FixedElevThreshold = v;
    }
    AppId = GetSettingValue("AppId", "");
    if (AppId.empty()) {
        AppId = (IsWine() ? "L" : "") + VolumeSerialHex();
        SaveSettingValue("AppId", AppId);
    }
    // The built-in world picture ships with the program: without it the world map is only sea.
    if (const std::string warning = BuiltInWorldPictureWarning(); !warning.empty()) LangMsgBox(warning, mb::Exclamation);
}

void StepReadSettings() {
    StartSettingsHooks hooks;
    hooks["LandCoverFile"] = [] { SetLandCoverGeometry(); };
    hooks["LandCoverIcon"] = [] { InitLandCoverClasses(); };
    hooks["LandHeightFile"] = [] {
        GetClutterHeight(-2);
        NewNetwork(false);
    };
    hooks["MergeFilter"] = [] {
        MergeContrast = 1.0f;
        MergeBrightness = 1.0f;
    };
    ReadStartSettings(SettingsBatch::Main, hooks);
    ReadImageSaveSettings();
}

void StepReadMapLinks() {
    const std::string path = FindFileNoCase(ProgramFolder() + "Map_Link.txt");
    if (path.empty() || !FileExists(path)) return;
    ApplyMapLinks(ReadWholeFile(path));
}

void StepChooseAntennaFolder() {
    const std::string folder = ProgramFolder() + "antenna";
    AntennaFolder = QFileInfo(QString::fromStdString(folder)).isDir() ? folder + "/" : ProgramFolder();
}

// The menus, Stop and the progress as after any task; the status line then says the program is
// ready (leaving busy mode with code 0 would read as a cancelled task).
void StepResetBusyMode() {
    BeginTask(0);
    EndTask();
    SetStatusText(L("Pronto"));
}

void StepPictureWindowState() {
    const std::vector<frmPic*> pictures = PictureWindows();
    if (pictures.empty() || !MainForm) return;
    QWidget* w = pictures.front()->SubWindow() ? static_cast<QWidget*>(pictures.front()->SubWindow())
                                               : static_cast<QWidget*>(pictures.front());
    if (MainForm->ChildState == 2)
        w->showMaximized();
    else
        w->showNormal();
}

void StepColourTables() {
    RainbowColors = DefaultRainbowColors();
    LoadColorFile(ColorFile2, 1);
}

void StepFinish(frmMain* w) {
    if (BusyState > 0) EndTask();
    CloseSplash();
    if (w) {
        w->setEnabled(true);
        w->activateWindow();
        w->setFocus();
    }
    MainValues.StartupDone = true;
}

std::string StepSampleNetwork() {
    const std::string sample = ProgramFolder() + "samples/sample.net";
    return IsFile(sample) ? sample : std::string();
}

// Calls a step that may fail: from step 5 on a failing step is skipped and the start-up goes on.
template <class F, class... A>
void Skip(const F& f, A&&... args) {
    if (!f) return;
    try {
        f(std::forward<A>(args)...);
    } catch (...) {
    }
}

}  // namespace

frmMain* MainForm = nullptr;

std::string CommandLineFile(const std::string& commandLine) {
    std::string p;
    for (char c : commandLine)
        if (c != '"') p += c;
    p = TrimBlanks(p);
    if (LastThreeLower(p) == "exe") return {};
    return p;
}

StartFileKind StartFileKindOf(const std::string& path) {
    if (path.empty()) return StartFileKind::None;
    const std::string ext = LastThreeLower(path);
    if (ext == "net" || ext == "csv") return StartFileKind::Network;
    if (ext == "txt") return StartFileKind::BatchJob;
    return StartFileKind::Picture;
}

void ApplyMapLinks(const std::string& text) {
    const std::vector<std::string> lines = TextLines(text);
    const auto line = [&lines](size_t n, std::string& out) {
        if (lines.size() < n) return false;
        out = TrimText(lines[n - 1]);
        return true;
    };
    std::string s;
    if (line(1, s)) OpenStreetMapHost = (s.find('.') != std::string::npos && s.front() != '\'') ? s : kBuiltInOpenStreetMapHost;
    if (line(2, s) && (s.empty() || s.front() != '\'')) VirtualEarthUrl = s;
    if (line(4, s) && (s.empty() || s.front() != '\'')) GoogleMapUrl = s;
}

float FixedElevThresholdFrom(const std::string& text) {
    const std::vector<std::string> lines = TextLines(text);
    if (lines.empty()) return 0;
    const double v = Val(lines.front());
    // A number beyond the single-precision range has no threshold to give (and no conversion).
    return std::fabs(v) <= std::numeric_limits<float>::max() ? static_cast<float>(v) : 0.0f;
}

std::array<int32_t, 12> DefaultRainbowColors() {
    std::array<int32_t, 12> c{};
    const auto component = [](double x) { return static_cast<int32_t>(std::min(255.0, std::max(100.0, x))); };
    c[0] = 255 + 256 * 255 + 65536 * 255;
    for (int i = 1; i <= 10; ++i) {
        const int32_t r = component((i - 5.5) * 128);
        const int32_t g = component((4.5 - std::abs(i - 5.5)) * 220);
        const int32_t b = component((5.5 - i) * 128);
        c[static_cast<size_t>(i)] = r + 256 * g + 65536 * b;
    }
    c[11] = 255 + 256 * 50 + 65536 * 90;
    return c;
}

std::string SupportVersionMessage(int version) {
    return L("VNWDLX32.DLL não encontrada") + "\r\n" + "v" + std::to_string(version) + " <> " + "v" +
           std::to_string(kSupportInterfaceVersion);
}

// An installation that a crash or a kill interrupted is finished or undone under the install's
// lock of the program folder. While an installation holds it the folder is half old, half new:
// nothing runs from it and nothing in it is touched. A job run waits for the installation to end
// (saying so once, at most InstallWaitSeconds()); a desktop start does not wait (the updater
// starts the program again once it is done). Either says an update is running and ends when the
// installation still holds the folder. A folder that could not be put right is named at every
// start until it is, and the start goes on.
bool StepRecoverUpdate() {
    const std::string folder = ProgramFolder();
    const int waitSeconds = UnattendedRun() ? InstallWaitSeconds() : 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    bool told = false;
    for (;;) {
        std::string why;
        if (RecoverAtStart(folder, &why)) return true;
        if (why != UpdateRunningText(folder)) {
            if (!why.empty()) LangMsgBox(why, mb::Exclamation);
            return true;
        }
        if (std::chrono::steady_clock::now() >= until) {
            LangMsgBox(why, mb::Exclamation);
            return false;
        }
        if (!told) {
            std::fprintf(stderr, "%s: %s: an update is being installed there; waiting up to %d s for it to end\n",
                         LangToUtf8(AppTitle).c_str(), LangToUtf8(PathShown(folder)).c_str(), waitSeconds);
            std::fflush(stderr);
            told = true;
        }
        ::usleep(100 * 1000);
    }
}

StartupSeams DefaultStartupSeams() {
    StartupSeams s;
    s.recoverUpdate = StepRecoverUpdate;
    s.portableSettings = StepPortableSettings;
    s.languageIndex = StepLanguageIndex;
    s.showSplash = StepShowSplash;
    s.pause = [](double seconds) { Pause(seconds); };
    s.supportVersion = StepSupportVersion;
    s.messageBox = [](const std::string& text, int flags) { LangMsgBox(text, flags); };
    s.selectGrid = StepSelectGrid;
    s.createMainWindow = StepCreateMainWindow;
    s.showMainWindow = [](frmMain* w) { w->show(); };
    s.startPolling = [](frmMain* w) { w->SetTimerInterval(200); };
    s.isWine = [] { return IsWine(); };
    s.programFolderFiles = StepProgramFolderFiles;
    s.readSettings = StepReadSettings;
    s.restoreRecentFiles = [] { RestoreRecentFiles(); };
    s.readMapLinks = StepReadMapLinks;
    s.chooseAntennaFolder = StepChooseAntennaFolder;
    s.checkForUpdate = [] {
        DoEvents();
        WiredCheckForUpdate();
    };
    s.resetBusyMode = StepResetBusyMode;
    s.openNetwork = [](const std::string& path) { WiredOpenNetFile(path); };
    s.openPicture = [](const std::string& path) { OpenPicture(path, 0, false); };
    s.sampleNetwork = StepSampleNetwork;
    s.pictureWindowState = StepPictureWindowState;
    s.cursorReadout = [] { WiredCursorReadout(MapHeader.MapCenterLon, MapHeader.MapCenterLat, false); };
    s.startLiveSources = [] {
        // The sources' settings are read only where the sources may start.
        ReadStartSettings(SettingsBatch::Gps);
        if (GPSstatus & 2) GPSstatus -= 2;  // a log replay never resumes after a restart
        WiredStartLivePositions();
        ReadStartSettings(SettingsBatch::Aprs);
        WiredConnectAprs();
    };
    s.colourTables = StepColourTables;
    s.readLateSettings = [] { ReadStartSettings(SettingsBatch::Late); };
    s.finish = StepFinish;
    s.runJobFile = [](const std::string& path) { return WiredRunJobFile(path); };
    return s;
}

StartupResult StartUp(const std::string& commandLine, const StartupSeams& seams) {
    StartupResult result;
    // 0: the program folder holds one version; an installation still running there ends the start.
    if (seams.recoverUpdate && !seams.recoverUpdate()) {
        result.endProgram = true;
        result.exitCode = kExitInstallRunning;
        return result;
    }
    // The pauses only let a person at the screen see the splash: a job file named on the command
    // line runs without them.
    const bool jobRun = StartFileKindOf(CommandLineFile(commandLine)) == StartFileKind::BatchJob;
    const auto pause = [&seams, jobRun](double seconds) {
        if (!jobRun) seams.pause(seconds);
    };
    // 1-3: settings store, language index, splash.
    seams.portableSettings();
    seams.languageIndex();
    seams.showSplash();
    pause(1);

    // 4: the support library must answer interface version 37; otherwise end at once.
    int version = 0;
    try {
        version = seams.supportVersion();
    } catch (...) {
        version = 0;
    }
    if (version != kSupportInterfaceVersion) {
        seams.messageBox(SupportVersionMessage(version), 48);
        result.endProgram = true;
        result.exitCode = 1;
        return result;
    }

    // 5 on: a failing step is skipped.
    Skip(seams.selectGrid);

    // 6: the main window, busy until the start-up is done, the poll timer.
    frmMain* w = nullptr;
    try {
        w = seams.createMainWindow();
    } catch (...) {
        w = nullptr;
    }
    MainForm = w;
    result.mainWindow = w;
    BusyState = 1;
    if (w) {
        Skip(seams.showMainWindow, w);
        Skip(seams.startPolling, w);
    }
    pause(1);
    if (seams.isWine && seams.isWine()) pause(1);

    // 7-9: program folder files, settings, recent files, map links, antenna folder.
    Skip(seams.programFolderFiles);
    Skip(seams.readSettings);
    Skip(seams.restoreRecentFiles);
    Skip(seams.readMapLinks);
    Skip(seams.chooseAntennaFolder);

    // 11: busy mode entered and left once.
    Skip(seams.resetBusyMode);

    // 12: the file named on the command line, else the last project, else the sample network.
    std::string path = CommandLineFile(commandLine);
    // The last project that names no file: the sample opens in its place, but the setting keeps
    // what the user had (a disk not mounted yet, a file moved) and the status names the file.
    std::string lastProjectMissing;
    std::string lastProjectText;
    if (!path.empty()) {
        NetFileName.clear();
    } else {
        path = CommandLineFile(NetFileName);
        if ((path.empty() || !IsFile(path)) && seams.sampleNetwork) {
            const std::string sample = seams.sampleNetwork();
            if (!sample.empty()) {
                static const std::string kNone(1, '\0');
                lastProjectText = GetSettingValue("LastProject", kNone);
                if (!path.empty() && lastProjectText != kNone) lastProjectMissing = path;
                path = sample;
            }
        }
    }
    switch (StartFileKindOf(path)) {
    case StartFileKind::Network:
        if (w) w->setEnabled(true);
        Skip(seams.openNetwork, path);
        if (w) w->setEnabled(false);
        break;
    case StartFileKind::BatchJob:
        result.batchJob = path;
        break;
    case StartFileKind::Picture:
        if (w) w->setWindowTitle(QString());
        Skip(seams.openPicture, path);
        break;
    case StartFileKind::None:
        break;
    }

    // 13-17: picture window state, cursor readout, live sources, colour tables, late settings.
    Skip(seams.pictureWindowState);
    Skip(seams.cursorReadout);
    // A run nobody watches starts no live source and no APRS feed, whatever the settings say.
    if (RunStarts(WatchedOnly::LivePositions) && RunStarts(WatchedOnly::AprsFeed)) Skip(seams.startLiveSources);
    Skip(seams.colourTables);
    Skip(seams.readLateSettings);

    // 18: the main window takes over.
    Skip(seams.finish, w);
    if (!lastProjectMissing.empty()) {
        SaveSettingValue("LastProject", lastProjectText);
        SetStatusText(L("Arquivo não encontrado: ") + PathShown(lastProjectMissing));
    }

    // The silent version check, once the start-up is done: its hand-over closes the main window,
    // which refuses to close before.
    if (UpdateAtStart && RunStarts(WatchedOnly::VersionCheck)) Skip(seams.checkForUpdate);

    // 19: a batch job runs last and ends the program.
    if (!result.batchJob.empty()) {
        result.exitCode = 1;
        if (seams.runJobFile) {
            try {
                result.exitCode = seams.runJobFile(result.batchJob);
            } catch (...) {
            }
        }
        result.endProgram = true;
    }
    return result;
}

StartupResult StartUp(const std::string& commandLine) { return StartUp(commandLine, DefaultStartupSeams()); }

void RestoreMainWindow() {
    if (!MainForm || !(MainForm->windowState() & Qt::WindowMinimized)) return;
    MainForm->setWindowState(MainForm->ChildState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
    if (MainForm->windowState() & Qt::WindowMinimized) MainForm->setWindowState(Qt::WindowMaximized);
}

}  // namespace vantrel
