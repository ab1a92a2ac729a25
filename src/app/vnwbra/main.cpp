// vnwbra: the main program.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/sysprobe.h"
#include "core/unattended.h"
#include "startup.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

namespace {

bool IsPlatformOption(const char* arg) { return std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0; }

}  // namespace

int main(int argc, char** argv) {
    // The command line is at most one path, taken whole. It is a path (core/paths.h): the
    // arguments' own bytes, so that any name on disk passes unchanged. Qt's "-platform NAME" is
    // no part of it.
    std::string commandLine;
    bool platformAsked = false;
    bool first = true;
    for (int i = 1; i < argc; ++i) {
        if (IsPlatformOption(argv[i]) && i + 1 < argc) {
            platformAsked = true;
            ++i;
            continue;
        }
        if (!first) commandLine += ' ';
        commandLine += argv[i];
        first = false;
    }
    // A job file runs unattended and never needs a display: it starts on the offscreen platform
    // whatever DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM say (a login's forwarded display need
    // not be reachable from where the job runs), unless "-platform NAME" asks for one. No message
    // box waits for a click, and Qt's own lines (platform, runtime folder) are not shown.
    const bool unattended =
        vantrel::StartFileKindOf(vantrel::CommandLineFile(commandLine)) == vantrel::StartFileKind::BatchJob;
    vantrel::SetUnattendedRun(unattended);
    if (unattended) {
        if (!platformAsked) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        vantrel::PrivateRuntimeFolder();
        vantrel::SettleQtMessages(true);
        // Standard error holds the program's lines alone, whatever the state of the system's
        // font cache and of HOME.
        vantrel::GiveFontLibraryACacheFolder();
    }
    QApplication app(argc, argv);
    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::UnattendedUiServices batch(ui);
    if (unattended)
        vantrel::SetUiServices(&batch);
    else
        vantrel::SetUiServices(&ui);
    const vantrel::StartupResult started = vantrel::StartUp(commandLine);
    if (started.endProgram) return started.exitCode;
    return app.exec();
}
