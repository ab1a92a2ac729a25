#include "toolkit/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace vantrel {

namespace {

// The start of a span of length side inside [first, first + room): centred start kept where it
// fits, else moved in; a span longer than the room starts at its first point.
int Inside(int start, int side, int first, int room) {
    if (side >= room) return first;
    return std::clamp(start, first, first + room - side);
}

}  // namespace

void PlaceOverOwner(QWidget& dialog, const QWidget& owner) {
    const QPoint centre = owner.mapToGlobal(owner.rect().center());
    const QSize size = dialog.frameGeometry().size();
    QPoint at = centre - QPoint(size.width() / 2, size.height() / 2);
    QScreen* screen = QGuiApplication::screenAt(centre);
    if (!screen) screen = owner.screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        at.setX(Inside(at.x(), size.width(), area.x(), area.width()));
        at.setY(Inside(at.y(), size.height(), area.y(), area.height()));
    }
    dialog.move(at);
}

}  // namespace vantrel
