#pragma once
// The start-up of the main program: settings store, language, splash, support library check,
// grid, main window and poll timer, settings of every subsystem, recent files, map links, the file
// to open, cursor readout, live sources, colour tables, and the batch job last. Every step is a
// call through StartupSeams, so a test can record the order or replace a step.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/startsettings.h"

namespace vantrel {

class frmMain;

// The one main window (null before step 6 of the start-up).
extern frmMain* MainForm;

// Interface version of the support library this program needs.
inline constexpr int kSupportInterfaceVersion = 37;

// The web map endpoints OpenStreetMapHost, VirtualEarthUrl and GoogleMapUrl that ApplyMapLinks
// sets are working values of core/startsettings.h.

// What the command line names, after double quotes are removed and blanks trimmed: "" for an
// empty command line or one ending in "exe" (any case).
std::string CommandLineFile(const std::string& commandLine);
// What a start-up file is by its last three characters (any case).
enum class StartFileKind { None, Network, BatchJob, Picture };
StartFileKind StartFileKindOf(const std::string& path);

// Reads "Map_Link.txt" text (lines 1, 2 and 4) into the three endpoints; absent lines leave them.
void ApplyMapLinks(const std::string& text);
// The first line of "fix_elev_thr.dat" as the fixed elevation threshold (its leading number, "."
// decimal point); 0 for no number or one beyond the single-precision range.
float FixedElevThresholdFrom(const std::string& text);
// The default coverage colour scale: 0 white, 1..10 from blue to red, 11 RGB(255, 50, 90).
std::array<int32_t, 12> DefaultRainbowColors();
// The message of a support library that is missing (version 0) or of another interface version.
std::string SupportVersionMessage(int version);

// The steps of the start-up, in the order StartUp calls them. The defaults call the real
// functions (DefaultStartupSeams); a test replaces or wraps any of them.
struct StartupSeams {
    std::function<bool()> recoverUpdate;             // 0: an interrupted installation put right;
                                                     //    false: an installation runs there (end)
    std::function<void()> portableSettings;          // 1: vnw.ini in the program folder
    std::function<void()> languageIndex;             // 2: LangueIndex, IsMainProgram
    std::function<void()> showSplash;                // 3: splash on top, language prepared
    std::function<void(double seconds)> pause;       // pauses of steps 3 and 6 (events run)
    std::function<int()> supportVersion;             // 4: callback(0); 0 when missing
    std::function<void(const std::string&, int)> messageBox;  // the version message
    std::function<void()> selectGrid;                // 5: grid, letters, temporary folder
    std::function<frmMain*()> createMainWindow;      // 6: the main window (BusyState 1 before)
    std::function<void(frmMain*)> showMainWindow;
    std::function<void(frmMain*)> startPolling;      // poll timer at 200 ms
    std::function<bool()> isWine;
    std::function<void()> programFolderFiles;        // 7: covlog.txt, fix_elev_thr.dat, AppId, world picture
    std::function<void()> readSettings;              // 8: settings part one
    std::function<void()> restoreRecentFiles;        // 9: Previous7..Previous0
    std::function<void()> readMapLinks;              //    Map_Link.txt
    std::function<void()> chooseAntennaFolder;
    std::function<void()> checkForUpdate;            // when WWWstart, once the start-up is done
    std::function<void()> resetBusyMode;             // 11: BeginTask(0), EndTask
    std::function<void(const std::string&)> openNetwork;  // 12: "net" / "csv"
    std::function<void(const std::string&)> openPicture;  //     anything else
    std::function<std::string()> sampleNetwork;      //     the sample opened when nothing else is
    std::function<void()> pictureWindowState;        // 13: first picture window takes ChildState
    std::function<void()> cursorReadout;             // 14: readout at the map centre
    std::function<void()> startLiveSources;          // 15: GPS and APRS settings and sources
    std::function<void()> colourTables;              // 16: RainbowColors, ColorFile2
    std::function<void()> readLateSettings;          // 17: legend, coverage, S-meter settings
    std::function<void(frmMain*)> finish;            // 18: splash closed, window enabled
    std::function<int(const std::string&)> runJobFile;   // 19: batch coverage jobs; the exit code
};
// The seams bound to the real steps.
StartupSeams DefaultStartupSeams();

// How the start-up ended.
struct StartupResult {
    frmMain* mainWindow = nullptr;  // null when the program must end before its main window
    bool endProgram = false;        // true: no event loop (support library check, batch job)
    int exitCode = 0;
    std::string batchJob;           // the batch job file that ran ("" none)
};

// A minimised main window takes its ChildState again, and is maximised when it is still minimised
// (dialogs that need the main window in view call it).
void RestoreMainWindow();

// Runs the start-up with the given seams (the command line is at most one path, taken whole).
StartupResult StartUp(const std::string& commandLine, const StartupSeams& seams);
// The same with the real steps.
StartupResult StartUp(const std::string& commandLine);

// Binds the start-up settings whose working values live in subsystems above the core.
void BindSubsystemSettings();
// Installs the hooks through which lower subsystems reach the higher ones and the main window
// (picture host, splash, map colours, idle tile files, internet session, network host...).
void InstallAppWiring(frmMain* main);

}  // namespace vantrel
