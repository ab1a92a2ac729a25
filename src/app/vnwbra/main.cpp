// vnwbra: the main program.
#include <QApplication>
#include <QStringList>

#include "core/text.h"
#include "startup.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    // The command line is at most one path, taken whole.
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const std::string commandLine = vantrel::FromQ(args.join(' '));
    const vantrel::StartupResult started = vantrel::StartUp(commandLine);
    if (started.endProgram) return started.exitCode;
    return app.exec();
}
