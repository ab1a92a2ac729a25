// vnpathbra: the radio path viewer. The whole command line, the arguments joined by blanks with
// any quotes kept, is the path of a path profile file to open at start.
//
// Started where nobody can see it (no display variable, one naming a display that does not answer,
// or the offscreen or minimal platform asked for), it starts on the offscreen platform, draws the
// file and ends at once: messages go to standard error, questions take their safe answer, Qt's own
// lines are not shown; exit code 0 when the file was read far enough to be drawn (or none was
// named), 1 when it could not be read ("Erro no arquivo !").
#include <QApplication>

#include <cstdlib>
#include <string>

#include "core/unattended.h"
#include "core/uiservices.h"
#include "pathviewer/Form1.h"
#include "pathviewer/pathprofile.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    // The display asked for, else offscreen: a display that does not answer is no reason to abort.
    const std::string platforms = vantrel::PlatformListWithoutDisplay(
        std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
    if (!platforms.empty()) setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
    vantrel::HoldQtMessages();
    QApplication app(argc, argv);
    const QString platform = QGuiApplication::platformName();
    const bool unattended = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
    vantrel::SettleQtMessages(unattended);
    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::UnattendedUiServices batch(ui);
    if (unattended)
        vantrel::SetUiServices(&batch);
    else
        vantrel::SetUiServices(&ui);
    vantrel::pathview::Form1 window(commandLine);
    window.show();
    if (unattended) {
        QCoreApplication::processEvents();
        return !commandLine.empty() && vantrel::pathview::LastPathRead.MessageDue() ? 1 : 0;
    }
    return app.exec();
}
