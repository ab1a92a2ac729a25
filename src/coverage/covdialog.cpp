/*
 * Builds the parts the coverage dialogs have in common: the window frame, named and positioned
 * controls, and numbers read back from edit boxes. The Make functions create a control as a child
 * of the given parent, which then owns it, and pass it through one helper for name and place. Box
 * texts go through the locale parser, and a result that is not finite never reaches the caller's
 * variable.
 */
#include "coverage/covdialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "core/oldsem.h"
#include "core/text.h"
#include "toolkit/screenunits.h"
#include "toolkit/placement.h"

namespace vantrel {

QSize SetUpCoverageDialog(QDialog& dialog, const char* name, const std::string& caption, int widthTw, int heightTw) {
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog.setWindowTitle(ToQ(caption));
    const QSize size(static_cast<int>(std::lround(TwipsToPixelsX(widthTw))), static_cast<int>(std::lround(TwipsToPixelsY(heightTw))));
    dialog.setFixedSize(size);
    return size;
}

void CentreOnOwner(QDialog& dialog, QWidget* owner) {
    if (!owner) return;
    PlaceOverOwner(dialog, *owner);
}

namespace {
template <class T>
T* Placed(T* w, const QString& name, QRect r) {
    w->setObjectName(name);
    w->setGeometry(r);
    return w;
}
}  // namespace

QLabel* MakeLabel(QWidget* parent, const QString& name, const std::string& text, QRect r) {
    return Placed(new QLabel(ToQ(text), parent), name, r);
}
QLineEdit* MakeBox(QWidget* parent, const QString& name, const std::string& text, QRect r) {
    return Placed(new QLineEdit(ToQ(text), parent), name, r);
}
QCheckBox* MakeCheck(QWidget* parent, const QString& name, const std::string& text, QRect r) {
    return Placed(new QCheckBox(ToQ(text), parent), name, r);
}
QPushButton* MakeButton(QWidget* parent, const QString& name, const std::string& text, QRect r) {
    auto* b = Placed(new QPushButton(ToQ(text), parent), name, r);
    // Qt makes a push button inside a QDialog auto-default, so Enter typed in a box could press
    // it; this switches that off.
    b->setAutoDefault(false);
    return b;
}
QGroupBox* MakeFrame(QWidget* parent, const QString& name, const std::string& text, QRect r) {
    return Placed(new QGroupBox(ToQ(text), parent), name, r);
}

bool BoxValue(const QLineEdit* box, double& value) {
    if (!box) return false;
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// A result of 0 can be a typed 0 or an unreadable text; callers that must tell them apart use
// BoxValue.
double BoxNumber(const QLineEdit* box) {
    double v = 0;
    return BoxValue(box, v) ? v : 0;
}

// The lower bound is applied last, so lo is returned when lo lies above hi.
double Limit(double v, double lo, double hi) { return std::max(lo, std::min(hi, v)); }

void SetBold(QWidget* control, bool bold) {
    QFont f = control->font();
    f.setBold(bold);
    control->setFont(f);
}

}  // namespace vantrel
