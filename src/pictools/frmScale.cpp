/*
 * Draws a labelled distance bar in a corner of a map picture. The constructor measures pixels per
 * kilometre at the picture's centre and proposes a unit and length, and the option handlers keep
 * the chosen unit and corner. Command1_Click stores the choices, turns the length into pixels,
 * draws the box and passes it to KeepResult. It needs both a measured scale and a chosen unit,
 * otherwise it closes the dialog without drawing.
 */
#include "pictools/frmScale.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "pictools/keepresult.h"
#include "pictools/overlaygeom.h"
#include "pictures/frmPic.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

frmScale::frmScale(frmPic* pic, QWidget* owner) : QDialog(owner), pic_(pic) {
    setObjectName(QStringLiteral("frmScale"));
    setWindowTitle(ToQ(L("Escala de distância")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame1 = new QGroupBox(ToQ(L("Unidade de medida")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(Frame1);
    // Slot 0 is a filler, so the index matches the button numbers 1 to 5 that Option1_Click
    // receives.
    const char* units[] = {"", "Metro", "Kilômetro", "Milha Náutica", "Pé", "Milha"};
    for (int i = 1; i <= 5; ++i) {
        Option1[i] = new QRadioButton(ToQ(L(units[i])), Frame1);
        Option1[i]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        f1->addWidget(Option1[i]);
        OnClick(Option1[i], [this, i] { Option1_Click(i); });
    }
    Frame2 = new QGroupBox(ToQ(L("Posição")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QGridLayout(Frame2);
    for (int i = 1; i <= 4; ++i) {
        // Placed as the corners are on the picture.
        Option2[i] = new QRadioButton(Frame2);
        Option2[i]->setObjectName(QStringLiteral("Option2_%1").arg(i));
        // Buttons 1 and 2 form the top row, 3 and 4 the bottom one: 3 gives row 1, column 0.
        f2->addWidget(Option2[i], (i - 1) / 2, (i - 1) % 2);
        OnClick(Option2[i], [this, i] { Option2_Click(i); });
    }
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    auto* right = new QVBoxLayout;
    right->addWidget(Frame2);
    right->addWidget(Text1);
    right->addStretch(1);
    right->addWidget(Command1);
    right->addWidget(Command2);
    auto* grid = new QHBoxLayout(this);
    grid->addWidget(Frame1);
    grid->addLayout(right);

    TranslateForm(this);
    const double stored = Val(GetSettingValue("LegendPosition", "4"));
    // The range is tested before the cast: 4.7 gives corner 4, while 0 or 7 gives 0, which checks
    // no button and leaves corner_ as it was.
    const int corner = stored >= 1 && stored < 5 ? static_cast<int>(stored) : 0;
    if (corner >= 1 && corner <= 4) {
        Option2[corner]->setChecked(true);
        corner_ = corner;
    }
    const double savedUnit = Val(GetSettingValue("DistanceUnit", "2"));
    // The bound keeps the cast to int defined; a huge or non-finite setting falls back to 2. The
    // result can still lie outside 1 to 5, so the proposed unit is checked again below.
    const int u = std::isfinite(savedUnit) && std::fabs(savedUnit) < 1e6 ? static_cast<int>(savedUnit) : 2;
    const double v = Val(GetSettingValue("DistanceValue", "1"));

    if (pic_ && pic_->Picture1) {
        const PictureGeoref geo = pic_->Georef();
        const double cx = pic_->Picture1->PixelWidth() / 2.0, cy = pic_->Picture1->PixelHeight() / 2.0;
        float lonA = 0, latA = 0, lonB = 0, latB = 0;
        // Two probe pixels, 25 to each side of the centre, must both have a position.
        if (PixelToLatLon(geo, static_cast<float>(cx - 25), static_cast<float>(cy), lonA, latA) &&
            PixelToLatLon(geo, static_cast<float>(cx + 25), static_cast<float>(cy), lonB, latB)) {
            const double d = ScaleSpanKm(lonA, latA, lonB, latB);
            if (d > 0 && std::isfinite(d)) {
                // Pixels per kilometre: if the 50 pixels span 2 km, scale_ is 25. It is measured
                // on the centre row only.
                scale_ = 50 / d;
                const ScaleProposal p = ProposeScale(d, u, v);
                if (p.unit >= 1 && p.unit <= 5) {
                    Option1[p.unit]->setChecked(true);
                    // setChecked does not emit clicked, so the handler is called directly to set
                    // the unit, its factor and its suffix.
                    Option1_Click(p.unit);
                }
                SelectAllText(p.value, Text1);
            }
        }
    }
    adjustSize();
    setFixedSize(sizeHint());
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// The three fields change together, so the bar's length and its label use the same unit.
void frmScale::Option1_Click(int index) {
    unit_ = index;
    kmPerUnit_ = ScaleKmPerUnit(index);
    unitText_ = LengthUnitAt(index).suffix;
}

void frmScale::Option2_Click(int index) { corner_ = index; }

void frmScale::Command1_Click() {
    bool ok = false;
    const std::string typed = FromQ(Text1->text());
    double value = ParseLocaleNumber(typed, &ok);
    // Unlike the rotate dialog, text that is no number is not refused: it counts as 0 and the
    // clamp raises it to 0.0001.
    if (!ok || !std::isfinite(value)) value = 0;
    value = std::clamp(value, 0.0001, 100000.0);
    SaveSettingValue("LegendPosition", std::to_string(corner_));
    SaveSettingValue("DistanceUnit", std::to_string(unit_));
    // The text is stored as typed, not the clamped number, and before the check below, so the
    // choices are kept even when nothing is drawn.
    SaveSettingValue("DistanceValue", typed);
    // Without a measured scale (a picture too narrow for the two probe pixels, or without
    // positions) there is nothing to draw.
    if (!pic_ || !pic_->Picture1 || !(scale_ > 0) || unit_ < 1) {
        reject();
        return;
    }
    const std::string label = SingleText(static_cast<float>(value)) + " " + unitText_;
    // Units times kilometres per unit times pixels per kilometre: 5 units of 1 km at 25 pixels per
    // kilometre give 125 pixels.
    const double barLength = value * kmPerUnit_ * scale_;
    // A task of its own: the network drawing it takes off comes back whatever the keep answer.
    const QPointer<frmPic> alive(pic_);
    const TaskBegin task = BeginTask(1);
    // A refused task leaves the dialog open with nothing drawn.
    if (task.refused()) return;
    if (!alive) {  // closed while the task's start let events through
        if (task) EndTask();
        reject();
        return;
    }
    pic_->PicCls();
    PictureBox& box = *pic_->Picture1;
    box.SetForeColor(0);
    box.SetFillColor(0xFFFFFF);
    box.SetDrawStyle(0);
    box.SetFillStyle(0);
    box.SetDrawWidth(1);
    box.SetDrawMode(13);
    // The font must be set before the label is measured, as the box height and the centring depend
    // on it.
    box.SetFont(UiFontName, UiFontSize, false, false);
    const double w = box.TextWidth(label), h = box.TextHeight(label);
    double x = 0, y = 0;
    ScaleBoxCorner(corner_, box.PixelWidth(), box.PixelHeight(), barLength, h, x, y);
    // The bar may be far longer than the picture: the box clips it, kept within finite pixels.
    const double far = 1.0e6;
    // For example, 100000 km at 25 pixels per kilometre would be 2.5 million pixels; a bar
    // starting at x = 10 is cut at 1000000.
    const double x2 = std::min(x + barLength, far);
    BoxX = x;
    BoxY = y;
    BoxLength = barLength;
    // The white fill comes first, then the black outline, then the text, so that none covers the
    // next. The height h + 2 leaves one pixel above and below the text.
    box.Line(std::max(x, -far), y, x2, y + h + 2, 0xFFFFFF, lineflag::BoxFilled);
    box.Line(std::max(x, -far), y, x2, y + h + 2, 0, lineflag::Box);
    // Centres the label: a 45 pixel text in a 125 pixel bar starts 40 pixels in. A text wider than
    // the bar starts left of it.
    box.SetCurrentX(std::clamp(x + (barLength - w) / 2, -far, far));
    box.SetCurrentY(y + 1);
    box.Print(label, true);
    // Hidden first, so the dialog does not cover the picture during KeepResult. The task ends only
    // after that call.
    hide();
    KeepResult(box, L("legenda"));
    if (task) EndTask();
    accept();
}

void frmScale::Command2_Click() { reject(); }

void ShowDistanceScale(QWidget* owner, frmPic* pic) {
    // Other picture types, and a null picture, are ignored without a message.
    if (!pic || (pic->Pictype != pictype::Map && pic->Pictype != pictype::FourCorners)) return;
    // Set before the dialog opens, so it stays set after a cancel too.
    CurrentPicture = pic;
    frmScale dialog(pic, owner);
    RunModal(dialog);
}

}  // namespace vantrel
