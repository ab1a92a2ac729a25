#pragma once
// The end of a test that ran the program's main window: the window closes without the exit
// question, its deferred deletions run, the program's globals go back to their start values and
// the working folder to `cwd`, and no program folder is left set.
#include <QApplication>
#include <QDir>
#include <QPointer>

#include "app/vnwbra/wiring.h"
#include "core/busy.h"
#include "core/paths.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"

namespace vantrel::test {

inline void CloseRunningProgram(QPointer<frmMain>& main, const QString& cwd) {
    if (main) {
        MainValues.StartupDone = false;  // the window closes without the exit question
        delete main.data();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    BusyState = 0;
    MainForm = nullptr;
    InstallAppWiring(nullptr);
    MainValues = MainWindowValues{};
    NetModified = false;
    MapModified = false;
    QDir::setCurrent(cwd);
    SetProgramFolder("");
}

}  // namespace vantrel::test
