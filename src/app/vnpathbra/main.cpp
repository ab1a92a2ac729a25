// vnpathbra: the radio path viewer. The whole command line, the arguments joined by blanks with
// any quotes kept, is the path of a path profile file to open at start.
//
// Started where nobody can see it (no display: it starts on the offscreen platform, or on the
// offscreen or minimal platform when asked), it draws the file and ends at once: messages go to
// standard error, questions take their safe answer; exit code 0 when the file was read far enough
// to be drawn (or none was named), 1 when it could not be read ("Erro no arquivo !").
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
    const auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!given("DISPLAY") && !given("WAYLAND_DISPLAY") && !given("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    vantrel::PrepareApplication(app);
    const QString platform = QGuiApplication::platformName();
    const bool unattended = platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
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
