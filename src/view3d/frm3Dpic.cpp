/*
 * Lets the user set a 3D view with scroll bars and size boxes while a small drawing shows the
 * result. The state lives in the globals View3D and NetAltitude: a handler stores its value there,
 * Set3DParams(true) brings limits and projection up to date, and Preview3DParams draws from them.
 * updatectl goes the other way, from the globals to the bars, with updating_ raised so that the
 * handlers ignore the changes it causes. Show3DPictureDialog draws the picture itself after the
 * dialog has closed, if Command1_Click set DrawRequested.
 */
#include "view3d/frm3Dpic.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picsave.h"
#include "terrain/elevmap.h"
#include "toolkit/fonttable.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "view3d/mappicture.h"
#include "view3d/render3d.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// The form was laid out in twips; 15 to the pixel.
QRect Twips(int left, int top, int width, int height) { return QRect(left / 15, top / 15, width / 15, height / 15); }

// A real value as a bar position: nearest whole number, halves to even, within the int range.
int BarValue(double v) {
    // The clamp below lets a NaN through, and casting that to int is undefined, so a value that is
    // not finite becomes 0.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(RoundHalfEven(v), -2147483647.0, 2147483647.0));
}

int16_t WholeSide(double v) { return static_cast<int16_t>(std::clamp(RoundHalfEven(v), 0.0, 32767.0)); }

QScrollBar* Bar(Qt::Orientation o, const char* name, int min, int max, int large, QRect at, QWidget* parent) {
    auto* b = new QScrollBar(o, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(min, max);
    b->setSingleStep(1);
    b->setPageStep(large);
    b->setGeometry(at);
    return b;
}

// A label at its left and top (twips), as wide and high as its text.
QLabel* Caption(const char* name, const std::string& text, int leftTw, int topTw, QWidget* parent) {
    auto* l = new QLabel(ToQ(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(leftTw / 15, topTw / 15);
    l->adjustSize();
    return l;
}

// A new caption for a label sized to its text, its left and top kept.
void SetCaption(QLabel* l, const std::string& text) {
    l->setText(ToQ(text));
    l->adjustSize();
}

// Auto-default is off so that Enter keeps pressing the dialog's default button, Command1, even
// while another of these buttons has the focus.
QPushButton* Button(const char* name, const char* caption, QRect at, QWidget* parent) {
    auto* b = new QPushButton(ToQ(L(caption)), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setGeometry(at);
    return b;
}

}  // namespace

frm3Dpic::frm3Dpic(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frm3Dpic"));
    setWindowTitle(ToQ(L("Propriedades de imagem 3D")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(7305 / 15, 3645 / 15);
    setFont(MapFont("MS Sans Serif", 8, false, false));

    Picture3 = new PictureBox(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setGeometry(Twips(120, 120, 3135, 2175));
    Picture3->setEnabled(false);
    VScroll2 = Bar(Qt::Vertical, "VScroll2", 0, 89, 10, Twips(3360, 120, 255, 2175), this);
    VScroll1 = Bar(Qt::Vertical, "VScroll1", 0, 400, 10, Twips(3720, 120, 255, 2175), this);
    HScroll2 = Bar(Qt::Horizontal, "HScroll2", 0, 359, 10, Twips(120, 2400, 3135, 255), this);
    HScroll1 = Bar(Qt::Horizontal, "HScroll1", 0, 400, 10, Twips(120, 2760, 3135, 255), this);
    const int top[6] = {0, 360, 720, 1320, 1920, 2520};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "Label1_" + std::to_string(i);
        Label1.Add(i, Caption(name.c_str(), "-", 4080, top[i], this));
    }
    HScroll3 = Bar(Qt::Horizontal, "HScroll3", 200, 3000, 100, Twips(4080, 960, 1935, 255), this);
    HScroll3->setSingleStep(10);
    HScroll4 = Bar(Qt::Horizontal, "HScroll4", 0, 10, 1, Twips(4080, 1560, 1935, 255), this);
    HScroll5 = Bar(Qt::Horizontal, "HScroll5", 1, 5, 1, Twips(4080, 2160, 1935, 255), this);
    HScroll6 = Bar(Qt::Horizontal, "HScroll6", 1, 10000, 100, Twips(4080, 2760, 3135, 255), this);
    // Set before the bar is connected, so this starting position does not reach NetAltitude;
    // updatectl later moves the bar to the real altitude.
    HScroll6->setValue(2000);
    Label2 = Caption("Label2", L("Largura (Pixels)"), 120, 3240, this);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Twips(1320, 3240, 975, 285));
    Label3 = Caption("Label3", L("Altura (Pixels)"), 2520, 3240, this);
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(Twips(3720, 3240, 975, 285));
    Command1 = Button("Command1", "Mostrar", Twips(6240, 120, 975, 495), this);
    Command1->setDefault(true);
    Command2 = Button("Command2", "Cancelar", Twips(6240, 840, 975, 375), this);
    Command3 = Button("Command3", "Padrão", Twips(6240, 1320, 975, 375), this);
    Command4 = Button("Command4", "Mostrar redes", Twips(5160, 3120, 2055, 375), this);

    // These bars share one handler, each writing a field of View3D. HScroll6 stays apart because
    // it sets NetAltitude, which the preview does not use.
    for (QScrollBar* b : {HScroll1, HScroll2, HScroll3, HScroll4, HScroll5, VScroll1, VScroll2})
        connect(b, &QScrollBar::valueChanged, this, [this, b] { Scroll_Change(b); });
    connect(HScroll6, &QScrollBar::valueChanged, this, [this] { HScroll6_Change(); });
    OnChange(Text1, [this] { SizeBox_Change(true); });
    OnChange(Text2, [this] { SizeBox_Change(false); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    Form_Load();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frm3Dpic::Form_Load() {
    TranslateForm(this);
    // The size row: the labels as wide as their (translated) texts; a box keeps its place unless
    // the label before it needs the room.
    for (QLabel* l : {Label2, Label3}) l->adjustSize();
    // Moves next to the right only when before needs the room. Label2 starts at 8; if it is 90
    // pixels wide its last pixel is 97, so Text1 moves from 88 to 97 + 1 + 4 = 102. The calls run
    // from left to right because a later one measures a control that may just have moved.
    auto after = [](QWidget* before, QWidget* next, int gapPx) {
        const int x = before->geometry().right() + 1 + gapPx;
        if (next->x() < x) next->move(x, next->y());
    };
    after(Label2, Text1, 4);
    after(Text1, Label3, 8);
    after(Label3, Text2, 4);
    savedView_ = View3D;
    if (New3DPicture) {
        setWindowTitle(ToQ(L("Propriedades da nova imagem 3D")));
        Set3DParams(false);
    } else if (frmPic* pic = ActivePicture(); pic && pic->Picture1) {
        target_ = pic;
        setWindowTitle(ToQ(L("Propriedades de ") + GetPathFileName(pic->Caption())));
        View3D.width = WholeSide(pic->Picture1->PixelWidth());
        View3D.height = WholeSide(pic->Picture1->PixelHeight());
        LoadView3D(*pic);
    }
    // Filling the boxes can raise textChanged, and SizeBox_Change would then put ofx and ofy at
    // the middle of the picture, losing the offsets of the loaded view.
    updating_ = true;
    SelectAllText(View3D.width, Text1);
    SelectAllText(View3D.height, Text2);
    updating_ = false;
    // Networks are drawn above the highest unit in use.
    for (size_t u = 1; u < Units.size(); ++u)
        if (Units[u].Elev > NetAltitude && Units[u].Flags != 0) NetAltitude = Units[u].Elev;
    // Has to follow the loop, which only raises NetAltitude: with 2000 set and units in use at
    // 1800 and 2300 it becomes 2300, and the bar and caption then show that.
    updatectl();
}

frmPic* frm3Dpic::Target() const { return target_.data(); }

// updating_ stays raised because setMaximum and setValue can fire valueChanged, and the handlers
// would write the bar's whole number back over a fractional value. The flag is lowered at the end,
// so a caller cannot count on it staying raised across this call.
void frm3Dpic::updatectl() {
    updating_ = true;
    Set3DParams(true);
    Preview3DParams();
    // The ranges are set before the positions because a scroll bar clamps its value to its range:
    // with the maximum still at 400, an ofx of 500 would stand at 400.
    HScroll1->setMaximum(std::max<int>(0, View3D.width));
    VScroll1->setMaximum(std::max<int>(0, View3D.height));
    HScroll1->setValue(BarValue(View3D.ofx));
    VScroll1->setValue(BarValue(View3D.ofy));
    HScroll2->setValue(BarValue(View3D.theta));
    VScroll2->setValue(BarValue(View3D.phi));
    HScroll3->setValue(BarValue(View3D.disto));
    HScroll4->setValue(BarValue(View3D.amplx));
    HScroll5->setValue(BarValue(View3D.aper));
    HScroll6->setValue(BarValue(NetAltitude));
    // Called directly because valueChanged stays silent when the position does not change, as with
    // an altitude of 2000 at opening, and the caption would still read "-".
    HScroll6_Change();
    updating_ = false;
}

void frm3Dpic::Scroll_Change(QScrollBar* bar) {
    if (updating_) return;
    const float v = static_cast<float>(bar->value());
    if (bar == HScroll1) View3D.ofx = v;
    else if (bar == HScroll2) View3D.theta = v;
    else if (bar == HScroll3) View3D.disto = v;
    else if (bar == HScroll4) View3D.amplx = v;
    else if (bar == HScroll5) View3D.aper = v;
    else if (bar == VScroll1) View3D.ofy = v;
    else if (bar == VScroll2) View3D.phi = v;
    Set3DParams(true);
    Preview3DParams();
}

// The caption is written from NetAltitude and not from the bar, whose range ends at 10000. When
// updatectl meets an altitude of 12000, the value and the caption keep it while the bar stands at
// its end.
void frm3Dpic::HScroll6_Change() {
    if (!updating_) NetAltitude = static_cast<float>(HScroll6->value());
    SetCaption(Label1(5), L("Altitude das redes ") + SignedBlankNumber(NetAltitude) + "m");
}

// Stores a typed side and moves the view's offset to its middle: a width of 801 gives 400.5, which
// rounds to the even 400. updatectl then adjusts the bars but does not write to the size boxes, so
// it does not disturb the typing.
void frm3Dpic::SizeBox_Change(bool widthBox) {
    if (updating_) return;
    const double v = RoundHalfEven(CheckNumericBox(200, 10000, widthBox ? Text1 : Text2));
    if (widthBox) {
        View3D.width = WholeSide(v);
        View3D.ofx = static_cast<float>(RoundHalfEven(View3D.width / 2.0));
    } else {
        View3D.height = WholeSide(v);
        View3D.ofy = static_cast<float>(RoundHalfEven(View3D.height / 2.0));
    }
    updatectl();
}

void frm3Dpic::Preview3DParams() {
    PictureBox& box = *Picture3;
    const double w = View3D.width, h = View3D.height;
    if (!(w > 0 && h > 0)) return;
    // The box keeps the picture's aspect inside a 209 x 145 area at (8, 8).
    const double r = w / h;
    // The shape is fitted into 207 x 143, then 2 pixels are added each way. 800 x 600 has r =
    // 1.333, below 1.448, so the height is full, bw = 190.67 + 2 = 192.67 and x = 16.17. 1000 x
    // 500 has r = 2, so the width is full, bh = 103.5 + 2 = 105.5 and y = 27.75.
    if (207.0 / 143.0 >= r) {
        const double bw = r * 143 + 2;
        previewRect_ = QRectF((209 - bw) / 2 + 8, 8, bw, 145);
    } else {
        const double bh = h / w * 207 + 2;
        previewRect_ = QRectF(8, (145 - bh) / 2 + 8, 209, bh);
    }
    const int bx = BarValue(previewRect_.left()), by = BarValue(previewRect_.top());
    const int bw = std::max(1, BarValue(previewRect_.width())), bh = std::max(1, BarValue(previewRect_.height()));
    box.setGeometry(bx, by, bw, bh);
    box.SetPictureSize(bw, bh);
    box.ScalePixels();
    box.SetAutoRedraw(true);
    box.SetDrawMode(draw::CopyPen);
    box.SetFillStyle(draw::FillSolid);
    box.SetDrawWidth(1);
    box.SetForeColor(0);
    box.SetDrawStyle(draw::TransparentPen);
    box.SetFillColor(VbRgb(128, 128, 128));
    box.GdiPolygon({QPoint(0, 0), QPoint(bw, 0), QPoint(bw, bh), QPoint(0, bh)});
    const double sx = box.ScaleWidth() / w, sy = box.ScaleHeight() / h;
    auto scaled = [&](const Pixel3D& p) {
        return QPoint(BarValue(p.x * sx), BarValue(p.y * sy));
    };
    box.SetDrawStyle(draw::Solid);
    const float W = static_cast<float>(ElevGrid.UBoundX()), H = static_cast<float>(ElevGrid.UBoundY());
    // Fills the map's outline at one altitude. If a corner cannot be projected the plane is left
    // out, since the remaining corners would give a wrong shape.
    auto plane = [&](float altitude, uint32_t fill) {
        const float corners[4][2] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
        std::vector<QPoint> pts;
        for (const auto& c : corners) {
            Pixel3D p;
            if (!Project3D(c[0], c[1], altitude, p)) return;
            pts.push_back(scaled(p));
        }
        box.SetFillColor(fill);
        box.GdiPolygon(pts);
    };
    plane(MapHeader.MapMinElev, VbRgb(192, 192, 192));
    plane(MapHeader.MapMaxElev, VbRgb(0, 255, 0));
    // The north mark, along the middle column toward the north edge.
    Pixel3D n8, n2;
    const float midCol = W / 2, midRow = H / 2;
    // The points lie 20 and 80 percent of the way from the middle row to the edge: with H = 400,
    // rows 240 and 360. No line is drawn unless both can be projected.
    if (Project3D(midCol, midRow + 0.8f * (H - midRow), MapHeader.MapMaxElev, n8) &&
        Project3D(midCol, midRow + 0.2f * (H - midRow), MapHeader.MapMaxElev, n2)) {
        const QPoint a = scaled(n2), b = scaled(n8);
        box.GdiMoveTo(a.x(), a.y());
        box.GdiLineTo(b.x(), b.y());
    }
    box.Refresh();
    SetCaption(Label1(0), L("Ângulo horizontal") + " " + FormatNumber(View3D.theta, "000") + DegreeSign);
    SetCaption(Label1(1), L("Ângulo vertical") + " " + FormatNumber(View3D.phi, "00") + DegreeSign);
    SetCaption(Label1(2), L("Distância relativa") + " " + FormatNumber(View3D.disto, "000"));
    SetCaption(Label1(3), L("Equalização de relevo") + " " + FormatNumber(View3D.amplx, "0"));
    SetCaption(Label1(4), L("Efeito de perspectiva") + " " + FormatNumber(View3D.aper, "0"));
}

// When FindMapPicture fails, the dialog stays open with the settings kept. DrawRequested is set
// before accept so that it is in place when RunModal returns.
void frm3Dpic::Command1_Click() {
    if (!FindMapPicture()) return;
    DrawRequested = true;
    accept();
}

void frm3Dpic::Command2_Click() {
    // Restored here and not in a reject() override, because the close box also ends in reject()
    // and keeps the edits. NetAltitude is not part of View3D and is not put back.
    View3D = savedView_;
    reject();
}

// The defaults go into View3D first and then into the boxes, whose change handler centres the
// offsets on the new size. The closing updatectl is still needed: boxes that already held those
// numbers fire no change, and the bars would keep their old places.
void frm3Dpic::Command3_Click() {
    Set3DParams(false);
    SetText(Text1, RegionalNumberText(View3D.width));
    SetText(Text2, RegionalNumberText(View3D.height));
    updatectl();
}

void frm3Dpic::Command4_Click() { ShowNetwork(0); }

void frm3Dpic::keyPressEvent(QKeyEvent* e) {
    // QDialog's own handling of Esc calls reject() without restoring the view, so a plain Esc goes
    // through Command2_Click instead.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        Command2_Click();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Show3DPictureDialog(QWidget* owner) {
    frm3Dpic dialog(owner);
    RunModal(dialog);
    // A redraw goes to the picture the dialog was opened on, even when finding the map picture
    // composed a new one (which then is the active window).
    if (dialog.DrawRequested) Draw3DPicture(New3DPicture ? nullptr : dialog.Target());
}

}  // namespace vantrel
