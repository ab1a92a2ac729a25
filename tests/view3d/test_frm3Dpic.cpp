// The 3D picture properties dialog: opening for a new and for an existing 3D picture, the size
// boxes' clamps, the bars, Cancel and Esc restoring View3D, the network altitude, the preview's
// fit and drawing, and "Mostrar" drawing a 3D picture or staying open without a map picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "ridgemap.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "view3d/frm3Dpic.h"
#include "view3d/render3d.h"

namespace vantrel {
namespace {

// Compares the views field by field with EXPECT, so one call reports each field that differs
// instead of stopping at the first. A field not listed here goes unchecked. The braced
// View3DParams values in these tests have another order than plain reading suggests: amplx, phi,
// theta, disto, aper, size, ofx, ofy, width, height, hmoy, with phi before theta.
void ExpectSameView(const View3DParams& a, const View3DParams& b) {
    EXPECT_EQ(a.amplx, b.amplx);
    EXPECT_EQ(a.phi, b.phi);
    EXPECT_EQ(a.theta, b.theta);
    EXPECT_EQ(a.disto, b.disto);
    EXPECT_EQ(a.aper, b.aper);
    EXPECT_EQ(a.size, b.size);
    EXPECT_EQ(a.ofx, b.ofx);
    EXPECT_EQ(a.ofy, b.ofy);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.hmoy, b.hmoy);
}

// Tries the widget as a label, then as a line edit. Another kind of widget, or a null pointer,
// gives "", so it shows as a failed comparison and not as a crash.
std::string Text(const QWidget* w) {
    if (auto* l = qobject_cast<const QLabel*>(w)) return FromQ(l->text());
    if (auto* t = qobject_cast<const QLineEdit*>(w)) return FromQ(t->text());
    return {};
}

// The unit table with the given (elevation, flags) entries for the test's lifetime.
struct UnitTable {
    // Copied by the member initialiser, before the constructor's body replaces the global table.
    std::vector<UnitRecord> saved = Units;
    explicit UnitTable(std::vector<std::pair<float, int16_t>> entries) {
        // Slot 0 holds a blank record and the entries follow from index 1. With no entries the
        // table is that one record, so no unit can influence the network altitude.
        Units.assign(1, UnitRecord{});
        for (auto [elev, flags] : entries) {
            UnitRecord u;
            u.Elev = elev;
            u.Flags = flags;
            Units.push_back(u);
        }
    }
    ~UnitTable() { Units = saved; }
};

// Starts from a view whose amplx 3, phi 20 and theta 100 differ from the defaults 1, 40 and 10, so
// the checks prove that opening replaced them. hmoy is the exception: its 77 must come through
// untouched. The view and New3DPicture have to be set before the dialog is constructed, since the
// checks follow directly on construction.
TEST(frm3Dpic, ANewPictureOpensWithTheDefaults) {
    RidgeMap m;
    UnitTable units({});
    NetAltitude = 2000;
    View3D = View3DParams{3, 20, 100, 400, 2, 50, 1, 2, 300, 300, 77};
    New3DPicture = true;
    frm3Dpic d;
    EXPECT_EQ(FromQ(d.windowTitle()), L("Propriedades da nova imagem 3D"));
    EXPECT_EQ(View3D.amplx, 1);
    EXPECT_EQ(View3D.theta, 10);
    EXPECT_EQ(View3D.phi, 40);
    EXPECT_EQ(View3D.width, DefaultPicWidth());
    EXPECT_EQ(View3D.ofx, View3D.width / 2.0f);
    EXPECT_EQ(View3D.hmoy, 77);
    EXPECT_EQ(Text(d.Text1), std::to_string(View3D.width));
    EXPECT_EQ(Text(d.Text2), std::to_string(View3D.height));
    EXPECT_EQ(d.HScroll1->maximum(), View3D.width);
    EXPECT_EQ(d.VScroll1->maximum(), View3D.height);
    EXPECT_EQ(d.HScroll2->value(), 10);
    EXPECT_EQ(d.VScroll2->value(), 40);
    EXPECT_EQ(d.HScroll3->value(), 850);
    EXPECT_EQ(d.HScroll6->value(), 2000);
    EXPECT_EQ(Text(d.Label1(5)), L("Altitude das redes ") + " 2000m");
    // The horizontal angle is padded with zeros to three digits, so 10 reads 010.
    EXPECT_EQ(Text(d.Label1(0)), L("Ângulo horizontal") + " 010" + DegreeSign);
    EXPECT_EQ(Text(d.Label1(1)), L("Ângulo vertical") + " 40" + DegreeSign);
    EXPECT_EQ(Text(d.Label1(2)), L("Distância relativa") + " 850");
    EXPECT_EQ(Text(d.Label1(3)), L("Equalização de relevo") + " 1");
    EXPECT_EQ(Text(d.Label1(4)), L("Efeito de perspectiva") + " 1");
    // Cancel gives back what View3D held before the dialog.
    d.Command2_Click();
    ExpectSameView(View3D, View3DParams{3, 20, 100, 400, 2, 50, 1, 2, 300, 300, 77});
}

// Sizes are held to 200 to 10000, and the offset follows as half the side, which puts the grid
// back in the middle of the picture and of the bar's range.
TEST(frm3Dpic, SizeBoxesClampAndCentreTheGrid) {
    RidgeMap m;
    UnitTable units({});
    New3DPicture = true;
    frm3Dpic d;
    // An out-of-range entry turns the box red while the field takes the nearest limit: 150 gives
    // 200 with offset 100. Halves round to the even neighbour, so 801 gives 400.5 and then 400.
    // The accepted 801 comes right after a red row, which also checks that the colour returns to
    // black.
    struct Case {
        const char* typed;
        bool red;
        int side, offset;
    } cases[] = {{"150", true, 200, 100}, {"20000", true, 10000, 5000}, {"801", false, 801, 400}, {"1000", false, 1000, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetText(d.Text1, std::string(c.typed));
        EXPECT_EQ(View3D.width, c.side);
        EXPECT_EQ(View3D.ofx, c.offset);
        EXPECT_EQ(d.HScroll1->maximum(), c.side);
        EXPECT_EQ(d.HScroll1->value(), c.offset);
        EXPECT_EQ(d.Text1->palette().color(QPalette::Text), c.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        SetText(d.Text2, std::string(c.typed));
        EXPECT_EQ(View3D.height, c.side);
        EXPECT_EQ(View3D.ofy, c.offset);
        EXPECT_EQ(d.VScroll1->maximum(), c.side);
    }
    // The preview keeps the picture's aspect inside its area.
    SetText(d.Text1, std::string("400"));
    SetText(d.Text2, std::string("200"));
    // The preview area is 209 by 145, starting at (8, 8). For 400 x 200 the width fills it and the
    // height is 209 / 2 + 1 = 105.5; for 200 x 400 the height fills it and the width is 145 / 2 +
    // 1 = 73.5. Both rectangles are centred on (112.5, 80.5).
    EXPECT_EQ(d.PreviewRect(), QRectF(8, 27.75, 209, 105.5));
    SetText(d.Text1, std::string("200"));
    SetText(d.Text2, std::string("400"));
    EXPECT_EQ(d.PreviewRect(), QRectF(75.75, 8, 73.5, 145));
}

TEST(frm3Dpic, CancelAndEscRestoreEveryFieldButNotTheNetworkAltitude) {
    RidgeMap m;
    UnitTable units({{2500, 1}, {3000, 0}, {2200, 4}});
    // Each way out gets its own pass with a new dialog. The globals are set again every time
    // because the first pass leaves NetAltitude at 3333.
    for (bool esc : {false, true}) {
        SCOPED_TRACE(esc);
        NetAltitude = 2000;
        // Each field moved by a bar below gets a value other than the one here, for instance theta
        // 45 against 300, so a field left out of the restoring would show.
        const View3DParams before{2, 30, 45, 600, 3, 12, 111, 99, 500, 400, 321};
        View3D = before;
        New3DPicture = true;
        frm3Dpic d;
        // The highest unit in use, not the one whose flags are 0.
        EXPECT_EQ(NetAltitude, 2500);
        EXPECT_EQ(Text(d.Label1(5)), L("Altitude das redes ") + " 2500m");
        d.HScroll1->setValue(10);
        d.VScroll1->setValue(20);
        d.HScroll2->setValue(300);
        d.VScroll2->setValue(5);
        d.HScroll3->setValue(2000);
        d.HScroll5->setValue(4);
        d.HScroll4->setValue(0);
        EXPECT_EQ(View3D.ofx, 10);
        EXPECT_EQ(View3D.ofy, 20);
        EXPECT_EQ(View3D.theta, 300);
        EXPECT_EQ(View3D.phi, 5);
        EXPECT_EQ(View3D.disto, 2000);
        EXPECT_EQ(View3D.aper, 4);
        EXPECT_EQ(View3D.amplx, 0.001f) << "the bar stays at 0, the clamp raises the field";
        EXPECT_EQ(d.HScroll4->value(), 0);
        EXPECT_EQ(Text(d.Label1(0)), L("Ângulo horizontal") + " 300" + DegreeSign);
        d.HScroll6->setValue(3333);
        EXPECT_EQ(NetAltitude, 3333);
        EXPECT_EQ(Text(d.Label1(5)), L("Altitude das redes ") + " 3333m");
        if (esc) {
            // sendEvent delivers the key at once and straight to the dialog, so neither focus nor
            // a running event loop is needed. It takes no ownership, which is why the event can
            // live on the stack.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &key);
        } else {
            d.Command2_Click();
        }
        EXPECT_EQ(d.result(), int(QDialog::Rejected));
        ExpectSameView(View3D, before);
        EXPECT_EQ(NetAltitude, 3333);
    }
    // Cancel keeps the altitude and UnitTable restores the units alone, so the global is put back
    // by hand for the tests that follow.
    NetAltitude = 2000;
}

// With New3DPicture false the dialog loads View3D from the picture instead of the defaults. Width
// and height come from the size of its picture box, 320 x 240, and the other values from its
// fields.
TEST(frm3Dpic, DefaultsButtonAndAnExistingPicture) {
    RidgeMap m;
    UnitTable units({});
    frmPic* pic = OpenPicture("", pictype::View3D, false);
    pic->Picture1->SetPictureSize(320, 240);
    pic->amplx = 2;
    pic->phi = 25;
    pic->theta = 200;
    pic->disto = 1500;
    pic->aper = 3;
    pic->PictureMembers::size = 10;
    pic->ofx = 100;
    pic->ofy = 60;
    pic->hmoy = 100;
    New3DPicture = false;
    frm3Dpic d;
    EXPECT_EQ(FromQ(d.windowTitle()), L("Propriedades de ") + GetPathFileName(pic->Caption()));
    ExpectSameView(View3D, View3DParams{2, 25, 200, 1500, 3, 10, 100, 60, 320, 240, 100});
    EXPECT_EQ(Text(d.Text1), "320");
    EXPECT_EQ(Text(d.Text2), "240");
    EXPECT_EQ(d.HScroll1->value(), 100);
    EXPECT_EQ(d.VScroll1->value(), 60);
    EXPECT_EQ(d.HScroll1->maximum(), 320);
    EXPECT_EQ(d.HScroll2->value(), 200);
    EXPECT_EQ(d.HScroll5->value(), 3);

    // The preview of this view, and the dialog as the user sees it.
    const QImage preview = d.Picture3->image();
    int green = 0, light = 0;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x) {
            green += preview.pixel(x, y) == qRgb(0, 255, 0);
            light += preview.pixel(x, y) == qRgb(192, 192, 192);
        }
    EXPECT_GT(green, 200) << "the top plane";
    EXPECT_EQ(preview.pixel(0, 0), qRgb(128, 128, 128));
    d.show();
    const QImage shot = d.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/view3d_frm3Dpic.png")));
    // Equal sizes mean one grab pixel per widget pixel, so the widget coordinates below can index
    // the image directly.
    EXPECT_EQ(shot.size(), d.size());
    const QPoint inPreview = d.Picture3->geometry().center();
    EXPECT_NE(shot.pixel(inPreview), d.palette().color(QPalette::Window).rgb());

    // "Padrão": the defaults with the default size, the boxes following.
    d.Command3_Click();
    EXPECT_EQ(View3D.theta, 10);
    EXPECT_EQ(View3D.width, DefaultPicWidth());
    EXPECT_EQ(Text(d.Text1), std::to_string(DefaultPicWidth()));
    // For an even default width this equals width / 2.0f; an odd one is rounded to the even
    // neighbour, as for a typed size.
    EXPECT_EQ(View3D.ofx, float(RoundHalfEven(DefaultPicWidth() / 2.0)));
    EXPECT_EQ(d.HScroll2->value(), 10);
    d.close();
}

TEST(frm3Dpic, EveryTextFitsAtItsPlace) {
    RidgeMap m;
    UnitTable units({});
    New3DPicture = true;
    frm3Dpic d;
    // The widest readouts: relief 10 and the largest distance, angles and altitude.
    View3D.amplx = 10;
    View3D.disto = 3000;
    View3D.theta = 359;
    View3D.phi = 89;
    View3D.aper = 5;
    NetAltitude = 10000;
    // The fields were written directly, past the bars and boxes, so the controls show them only
    // after this call.
    d.updatectl();
    d.show();
    QApplication::processEvents();
    const QImage shot = d.grab().toImage();
    ASSERT_TRUE(shot.save(QString::fromStdString(test::ArtifactDir() + "/view3d_frm3Dpic_texts.png")));
    EXPECT_EQ(Text(d.Label1(3)), L("Equalização de relevo") + " 10");
    const QRect inside = d.rect();
    std::vector<QLabel*> labels = {d.Label2, d.Label3};
    for (int i = 0; i < 6; ++i) labels.push_back(d.Label1(i));
    for (QLabel* l : labels) {
        SCOPED_TRACE(FromQ(l->text()));
        const QSize need = l->sizeHint();
        EXPECT_GE(l->width(), need.width());
        EXPECT_GE(l->height(), need.height());
        EXPECT_TRUE(inside.contains(l->geometry())) << "inside the dialog";
    }
    // At the places of the form: the size labels on the size row, the readouts above their bars.
    EXPECT_EQ(d.Label2->pos(), QPoint(120 / 15, 3240 / 15));
    // Form coordinates divided by 15 give pixels: 4080 and 1320 become (272, 88).
    EXPECT_EQ(d.Label1(3)->pos(), QPoint(4080 / 15, 1320 / 15));
    // Nothing covers a label or a box: no two controls of the dialog overlap.
    const QList<QWidget*> controls = d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* a : controls)
        for (QWidget* b : controls) {
            // Comparing the pointers takes each pair once and skips a control paired with itself.
            // Hidden controls may share a place with others.
            if (a >= b || a->isHidden() || b->isHidden()) continue;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->objectName().toStdString() << " and " << b->objectName().toStdString();
        }
    // The readouts' text is drawn: dark pixels inside each of them in the grab.
    for (QLabel* l : labels) {
        int dark = 0;
        const QRect r = l->geometry();
        // QRect's right and bottom are the last pixels inside it, hence <= in both loops.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) dark += qGray(shot.pixel(x, y)) < 100;
        EXPECT_GT(dark, 10) << FromQ(l->text());
    }
    d.close();
}

TEST(frm3Dpic, ShowWithoutAMapPictureStaysOpen) {
    RidgeMap m;
    UnitTable units({});
    m.map->Pictype = pictype::Plain;   // no map picture anywhere
    // The answer must be queued before the click, which asks its question at once; No declines it.
    test::ScriptedUi().msgAnswers = {mb::No};
    New3DPicture = true;
    frm3Dpic d;
    d.Command1_Click();
    // This flag tells the outcome apart: result 0 is the value of a dialog still open and also
    // that of Rejected.
    EXPECT_FALSE(d.DrawRequested);
    EXPECT_EQ(d.result(), 0);
    // Fatal, because the next check needs a last message to read.
    ASSERT_EQ(test::ScriptedUi().prompts.size(), 1u);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("Nenhuma imagem 2D"), std::string::npos);
}

TEST(frm3Dpic, ShowDrawsTheNewPictureAfterTheDialogCloses) {
    RidgeMap m;
    UnitTable units({});
    const size_t before = PictureWindows().size();
    New3DPicture = true;
    // The runner takes the place of the modal loop: it works the dialog as a user would and
    // returns its result to Show3DPictureDialog. The cast relies on that function running no
    // dialog but frm3Dpic.
    SetModalRunner([](QDialog& d) {
        auto& dialog = static_cast<frm3Dpic&>(d);
        SetText(dialog.Text1, std::string("300"));
        SetText(dialog.Text2, std::string("300"));
        dialog.HScroll2->setValue(0);
        dialog.VScroll2->setValue(60);
        dialog.HScroll3->setValue(200);
        dialog.Command1_Click();
        return dialog.result();
    });
    Show3DPictureDialog(nullptr);
    // Removed at once, or a later modal dialog would be run by this lambda.
    SetModalRunner(nullptr);
    ASSERT_EQ(PictureWindows().size(), before + 1);
    frmPic* pic = PictureWindows().back();
    EXPECT_EQ(pic->Pictype, pictype::View3D);
    EXPECT_EQ(pic->theta, 0);
    EXPECT_EQ(pic->disto, 200);
    EXPECT_NE(pic->dib, nullptr);
    EXPECT_EQ(pic->Picture1->image().pixel(150, 150), kNear);
}

// A redraw goes to the 3D picture the dialog was opened on, also when another window became the
// active one meanwhile (a map picture composed by "Mostrar"): the map picture stays as it was.
TEST(frm3Dpic, ARedrawGoesToThePictureTheDialogWasOpenedOn) {
    // The redraw must change theta of the 3D picture to 180 and leave the map picture's type and
    // pixels alone.
    RidgeMap m;
    UnitTable units({});
    Draw3DPicture();
    frmPic* pic = PictureWindows().back();
    ASSERT_EQ(pic->Pictype, pictype::View3D);
    m.env.host.area.setActiveSubWindow(pic->SubWindow());
    ASSERT_EQ(ActivePicture(), pic);
    // A deep copy, so nothing drawn into the map picture later can alter the reference.
    const QImage map = m.map->Picture1->image().copy();
    New3DPicture = false;
    SetModalRunner([&](QDialog& d) {
        auto& dialog = static_cast<frm3Dpic&>(d);
        dialog.HScroll2->setValue(180);
        // The switch comes after the dialog has opened and before the click, so a draw that looked
        // up the active window only now would hit the map picture.
        m.env.host.area.setActiveSubWindow(m.map->SubWindow());
        dialog.Command1_Click();
        return dialog.result();
    });
    Show3DPictureDialog(nullptr);
    SetModalRunner(nullptr);
    EXPECT_EQ(pic->theta, 180);
    EXPECT_EQ(m.map->Pictype, pictype::Map);
    EXPECT_EQ(m.map->Picture1->image(), map);
}

}  // namespace
}  // namespace vantrel
