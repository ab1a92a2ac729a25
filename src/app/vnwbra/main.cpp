// vnwbra: the main program.
#include <QApplication>
#include <QMainWindow>

#include "core/lang.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    using vantrel::L;
    if (!vantrel::Support().Load()) {
        vantrel::LangMsgBox(L("VNWDLX32.DLL não encontrada") + "\nv-1 <> v37", 48);
        return 1;
    }
    QMainWindow w;
    w.setWindowTitle(vantrel::ToQ(vantrel::AppTitle));
    w.resize(1024, 700);
    w.show();
    return app.exec();
}
