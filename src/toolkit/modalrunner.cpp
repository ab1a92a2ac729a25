// The editors' modal runner: exec() unless a test installed its own driver.
#include "toolkit/modalrunner.h"

#include <QDialog>

namespace vantrel {

namespace {
ModalRunner& Runner() {
    static ModalRunner runner;
    return runner;
}
}  // namespace

void SetModalRunner(ModalRunner runner) { Runner() = std::move(runner); }

bool ModalRunnerInstalled() { return bool(Runner()); }

int RunModal(QDialog& dialog) {
    dialog.setModal(true);
    if (Runner()) {
        // A copy: the runner may install another one while it drives the dialog.
        ModalRunner run = Runner();
        return run(dialog);
    }
    return dialog.exec();
}

}  // namespace vantrel
