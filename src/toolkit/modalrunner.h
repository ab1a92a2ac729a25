#pragma once
// The one way the editors show a window modally: through the runner a test installs (which drives
// the window and closes it without a real modal loop), else the dialog's own exec().
#include <functional>

class QDialog;

namespace vantrel {

// Drives a dialog that is shown modally and returns its result (QDialog::Accepted or Rejected).
using ModalRunner = std::function<int(QDialog& dialog)>;

// Installs the runner (empty restores exec()).
void SetModalRunner(ModalRunner runner);
// True while a runner other than exec() is installed.
bool ModalRunnerInstalled();
// Shows the dialog modally and returns its result.
int RunModal(QDialog& dialog);

}  // namespace vantrel
