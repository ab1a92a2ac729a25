// vnwbra: the main program.
#include <QApplication>

#include <cstdlib>
#include <string>

#include "core/unattended.h"
#include "startup.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    // The command line is at most one path, taken whole. It is a path (core/paths.h): the
    // arguments' own bytes, so that any name on disk passes unchanged.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // A job file runs unattended: on a machine without a display it starts on the offscreen
    // platform, and no message box waits for a click.
    const bool unattended =
        vantrel::StartFileKindOf(vantrel::CommandLineFile(commandLine)) == vantrel::StartFileKind::BatchJob;
    const auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (unattended && !given("DISPLAY") && !given("WAYLAND_DISPLAY") && !given("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
