// vnwbra: the main program.
#include <QApplication>

#include <string>

#include "startup.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    // The command line is at most one path, taken whole. It is a path (core/paths.h): the
    // arguments' own bytes, so that any name on disk passes unchanged.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    const vantrel::StartupResult started = vantrel::StartUp(commandLine);
    if (started.endProgram) return started.exitCode;
    return app.exec();
}
