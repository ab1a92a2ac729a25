// vnpathbra: the radio path viewer. Not built yet: it says so and ends.
#include <QApplication>

#include "core/lang.h"
#include "core/text.h"
#include "toolkit/appsetup.h"
#include "toolkit/qtuiservices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vantrel::PrepareApplication(app);
    vantrel::QtUiServices ui;
    vantrel::SetUiServices(&ui);
    vantrel::AppTitle = "Vn Path";
    vantrel::LangMsgBox(vantrel::L("O visualizador de percurso ainda não está disponível nesta versão."), 64);
    return 0;
}
