// Dialogs placed over their owner: centred on it, then wholly inside the available area of its
// screen, whatever the owner's place and the dialog's size.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "testsupport.h"
#include "toolkit/placement.h"

using namespace vantrel;

TEST(PlaceOverOwner, CentredOnTheOwnerAndInsideTheAvailableArea) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    struct Case {
        const char* what;
        QRect owner;   // relative to the area's top-left corner
        QSize dialog;
    };
    const std::vector<Case> cases = {
        {"at the top, taller than the owner", {0, 0, 796, 433}, {720, 600}},
        {"at the top, a small dialog", {0, 0, 796, 433}, {300, 200}},
        {"past the left edge", {-300, 100, 400, 300}, {360, 240}},
        {"past the right and bottom edges", {area.width() - 100, area.height() - 80, 400, 300}, {360, 240}},
        {"larger than the area", {10, 10, 300, 200}, {area.width() + 50, area.height() + 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        owner.setGeometry(c.owner.translated(area.topLeft()));
        QDialog dialog(&owner);
        dialog.resize(c.dialog);
        PlaceOverOwner(dialog, owner);
        const QRect placed(dialog.pos(), dialog.frameGeometry().size());
        if (c.dialog.width() <= area.width() && c.dialog.height() <= area.height()) {
            EXPECT_TRUE(area.contains(placed)) << placed.x() << "," << placed.y();
            // Centred on the owner wherever the area leaves room for it.
            const QPoint centre = owner.geometry().center();
            const QPoint wanted = centre - QPoint(c.dialog.width() / 2, c.dialog.height() / 2);
            if (area.contains(QRect(wanted, c.dialog))) {
                EXPECT_EQ(placed.topLeft(), wanted);
            }
        } else {
            EXPECT_EQ(placed.topLeft(), area.topLeft()) << "its title bar stays on the screen";
        }
    }
}
