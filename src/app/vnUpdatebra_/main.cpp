// vnUpdatebra_: the updater. One copy at a time; it first puts right an installation that was
// interrupted, then its window leads through closing the running copies, choosing the download
// address, and the verified download and installation.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStringList>

#include <string>
#include <vector>

#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"
#include "internet/download.h"
#include "updater/Form1.h"
#include "updater/updateinstall.h"
#include "updater/updater.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // One copy at a time: a second one ends at once, silently. The lock lives in the user's
    // private runtime folder (the temporary folder when there is none).
    QLockFile lock(vantrel::PathToQ(vantrel::UpdaterLockPath()));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;
    // What killed updaters left in the temporary folder goes (only folders whose owner is gone).
    vantrel::RemoveLeftUpdaterFolders();
    // An installation that a crash or a kill interrupted is finished or undone before anything,
    // under the install's lock of the program folder (an installation running from elsewhere
    // keeps it, and the folder is left alone).
    std::string why;
    const bool recovered = vantrel::RecoverAtStart(vantrel::ProgramFolder(), &why);

    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    vantrel::AppTitle = "vnUpdate";
    // The language index comes from the system store only; no other setting is read.
    vantrel::ReadLanguageIndex();
    // A folder that could not be put right is named before anything else happens to it.
    if (!recovered && !why.empty()) vantrel::LangMsgBox(why, vantrel::mb::Exclamation);

    QStringList argList = app.arguments();
    argList.removeFirst();
    std::vector<std::string> args;
    for (const QString& a : argList) args.push_back(vantrel::PathFromQ(a));
    // The main program's proxy, handed over in the environment (an older one wrote it as
    // "--proxy=host:port"); without it the environment's proxy variables.
    const vantrel::UpdaterArguments given = vantrel::ReadUpdaterArguments(args);
    const std::string handed = vantrel::TakeHandedOverProxy();
    vantrel::SetFetchProxy(handed.empty() ? given.proxy : handed);
    const std::string commandLine = given.commandLine;
    vantrel::Form1 w(commandLine, vantrel::ProgramFolder());
    w.onEnd = [&app] { app.quit(); };
    w.show();
    return app.exec();
}
