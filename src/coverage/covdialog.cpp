#include "coverage/covdialog.h"

#include <QFont>
#include <QLineEdit>
#include <QWidget>

#include <cmath>

#include "core/oldsem.h"
#include "core/text.h"

namespace vantrel {

bool BoxValue(const QLineEdit* box, double& value) {
    if (!box) return false;
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void SetBold(QWidget* control, bool bold) {
    QFont f = control->font();
    f.setBold(bold);
    control->setFont(f);
}

}  // namespace vantrel
