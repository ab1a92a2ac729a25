#include "toolkit/screenunits.h"

#include <QGuiApplication>
#include <QScreen>

namespace vantrel {

namespace {
double Factor(bool across) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return 15.0;
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return 15.0;
    const double dpi = across ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
    if (!(dpi >= 24.0 && dpi <= 1200.0)) return 15.0;
    return 1440.0 / dpi;
}
}  // namespace

double TwipsPerPixelX() { return Factor(true); }
double TwipsPerPixelY() { return Factor(false); }

}  // namespace vantrel
