// The full-screen view: a small picture centred and fixed, a wide one moved by keys and drags
// within the screen's edges, which keys close it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmFull.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Expected positions are worked out from the actual screen, so the tests do not depend on one
// resolution.
QSize ScreenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

frmPic* GreenPicture(int w, int h) {
    frmPic* pic = OpenPicture("", 1, false);
    pic->Picture1->SetPictureSize(w, h);
    pic->Picture1->SetAutoRedraw(true);
    // The back colour comes before Cls, which fills the picture with it. Pure green reads the same
    // in RGB and BGR order, so the pixel check needs no conversion.
    pic->Picture1->SetBackColor(0x00FF00);
    pic->Picture1->Cls();
    pic->PicSet();
    return pic;
}

void Key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(w, k, m); }

}  // namespace

TEST(FrmFull, SmallPictureIsCentredFixedAndAnyKeyCloses) {
    PictureEnv env;
    frmPic* pic = GreenPicture(120, 80);
    // The view deletes itself after closing; QPointer turns null then, which is how the end of the
    // test sees the deletion.
    QPointer<frmFull> view = ShowFullScreen(*pic, nullptr);
    ASSERT_TRUE(view);
    const QSize s = ScreenSize();
    // Half of what is left on each side: on a 1920 x 1080 screen this gives (900, 500).
    const QPoint centred((s.width() - 120) / 2, (s.height() - 80) / 2);
    EXPECT_EQ(view->Picture1->pos(), centred);
    EXPECT_FALSE(view->HScroll);
    EXPECT_FALSE(view->VScroll);
    EXPECT_EQ(view->Source.data(), pic);
    const QImage shot = view->grab().toImage();
    shot.save(QString::fromStdString(ArtifactDir() + "/frmFull.png"));
    // A pixel near the screen corner lies outside the small picture. The mask drops the alpha
    // byte, which a grab may fill differently.
    EXPECT_EQ(shot.pixel(2, 2) & 0xFFFFFF, qRgb(100, 100, 100) & 0xFFFFFF) << "grey background";
    EXPECT_EQ(shot.pixel(centred.x() + 60, centred.y() + 40) & 0xFFFFFF, 0x00FF00u) << "the copied picture";

    // Arrows never count as closing keys, even when there is nothing to scroll, so the view must
    // still be there for the next line.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) Key(view, k);
    EXPECT_EQ(view->Picture1->pos(), centred);
    // The handlers are called directly with a drag of 50 by 30 pixels, more than enough to show if
    // a picture that fits could move.
    view->Picture1->onMouseDown(1, 0, 10, 10);
    view->Picture1->onMouseMove(1, 0, 60, 40);
    view->Picture1->onMouseUp(1, 0, 60, 40);
    EXPECT_EQ(view->Picture1->pos(), centred) << "a drag moves nothing that fits";

    Key(view, Qt::Key_Shift, Qt::ShiftModifier);
    // view is tested first, because a view that did close might already be null.
    EXPECT_TRUE(view && view->isVisible()) << "Shift alone does not close";
    Key(view, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(view && view->isVisible()) << "a key with Ctrl does not close";
    Key(view, Qt::Key_A);
    // Closing only posts the deletion; the QPointer stays set until the event is handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(view) << "any other key closes (and deletes) the view";
}

TEST(FrmFull, WidePictureMovesWithinTheEdges) {
    PictureEnv env;
    const QSize s = ScreenSize();
    // 200 pixels too wide, so centring starts at x = -100, with 100 pixels hidden on either side.
    const int w = s.width() + 200;
    frmPic* pic = GreenPicture(w, 50);
    QPointer<frmFull> view = ShowFullScreen(*pic, nullptr);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->HScroll);
    EXPECT_FALSE(view->VScroll);
    EXPECT_EQ(view->Picture1->x(), -100);
    // An arrow shifts the picture by 10 pixels, or by 1 with Shift; Left moves it to the right and
    // uncovers its left part.
    Key(view, Qt::Key_Left);
    EXPECT_EQ(view->Picture1->x(), -90);
    Key(view, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(view->Picture1->x(), -89) << "Shift moves 1 pixel";
    // 30 steps could cover 300 pixels where only 89 remain, so the last ones must be clamped at 0.
    // The 40 steps back likewise exceed the 200 available.
    for (int i = 0; i < 30; ++i) Key(view, Qt::Key_Left);
    EXPECT_EQ(view->Picture1->x(), 0) << "stops at the left edge";
    for (int i = 0; i < 40; ++i) Key(view, Qt::Key_Right);
    EXPECT_EQ(view->Picture1->x(), view->width() - w) << "stops at the right edge";
    const int y = view->Picture1->y();
    // Each axis has its own flag: the picture is wider than the screen but not higher, so Down is
    // ignored.
    Key(view, Qt::Key_Down);
    EXPECT_EQ(view->Picture1->y(), y) << "no vertical scroll";

    // Drags: a click without moving stays, a drag moves by its length at the release, clamped.
    view->Picture1->onMouseDown(1, 0, 300, 20);
    view->Picture1->onMouseUp(1, 0, 300, 20);
    EXPECT_EQ(view->Picture1->x(), view->width() - w);
    view->Picture1->onMouseDown(1, 0, 300, 20);
    view->Picture1->onMouseMove(1, 0, 350, 20);
    EXPECT_EQ(view->Picture1->x(), view->width() - w) << "nothing moves while the button is held";
    // The move is applied here from the press to the release: 350 - 300 = 50 to the right.
    view->Picture1->onMouseUp(1, 0, 350, 20);
    EXPECT_EQ(view->Picture1->x(), view->width() - w + 50);
    // From 150 pixels left of the edge, a drag of 900 would end at 750; it is clamped to 0.
    view->Picture1->onMouseDown(1, 0, 0, 20);
    view->Picture1->onMouseMove(1, 0, 900, 20);
    view->Picture1->onMouseUp(1, 0, 900, 20);
    EXPECT_EQ(view->Picture1->x(), 0);
    view->close();
}
