// vnUpdatebra_: the updater. One copy at a time; its window leads through closing the running
// copies, choosing the download address, and the verified download and installation.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>

#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"
#include "updater/Form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One copy at a time: a second one ends at once, silently. The lock lives in the user's
    // private runtime folder (the temporary folder when there is none).
    QString lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockDir.isEmpty()) lockDir = QDir::tempPath();
    QLockFile lock(lockDir + "/vnupdatebra.lock");
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;

    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    vantrel::AppTitle = "vnUpdate";
    // The language index comes from the system store only; no other setting is read.
    vantrel::ReadLanguageIndex();

    QStringList args = app.arguments();
    args.removeFirst();
    const std::string commandLine = vantrel::PathFromQ(args.join(' '));
    vantrel::Form1 w(commandLine, vantrel::ProgramFolder());
    w.onEnd = [&app] { app.quit(); };
    w.show();
    return app.exec();
}
