/*
 * Lets the user type a clockwise angle and a stretch factor, and makes a new picture from them.
 * ShowRotateDialog runs the modal window; Command1_Click parses and clamps the two texts and
 * leaves the results in RunRequested, Angle and Factor. The window does no picture work itself:
 * ShowRotateDialog reads those fields after the modal loop has ended and only then calls
 * FitRotatePicture.
 */
#include "pictools/frmRotate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictools/picgeometry.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// The casts drop the fraction of a pixel. At 15 twips to the pixel, the 855 by 285 box becomes 57
// by 19 pixels.
QRect Twips(int left, int top, int width, int height) {
    return QRect(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                 static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
}

// A label whose text ends at the given right edge (pixels).
void RightAligned(QLabel* label, int rightPx, int topPx) {
    // The label must take its text's size first, because the move subtracts that width. A caption
    // wider than rightPx starts at 0, so its beginning stays visible.
    label->adjustSize();
    label->move(std::max(0, rightPx - label->width()), topPx);
}

}  // namespace

frmRotate::frmRotate(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmRotate"));
    setWindowTitle(ToQ(L("Girar/Esticar (em nova imagem)")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(static_cast<int>(TwipsToPixelsX(4590)), static_cast<int>(TwipsToPixelsY(1395)));
    Label1 = new QLabel(ToQ(L("Rotação (em sentido horário)")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(Twips(2280, 240, 855, 285));
    Label2 = new QLabel(ToQ(L("Fator de elasticidade")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(Twips(2280, 720, 855, 285));
    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Twips(3360, 120, 1095, 495));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Twips(3360, 840, 1095, 375));
    Command2->setAutoDefault(false);
    EnableConversionClick(Text1, 2);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    TranslateForm(this);
    // The unit is added after TranslateForm, so the caption passes through it without the suffix.
    Label1->setText(Label1->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    // The boxes and buttons move right when the captions at the program's font are wider than
    // the window's columns leave room for; the captions end a little before the boxes.
    Label1->adjustSize();
    Label2->adjustSize();
    const int gap = static_cast<int>(TwipsToPixelsX(60)), margin = static_cast<int>(TwipsToPixelsX(120));
    // At 15 twips to the pixel the margin is 8, the gap 4 and Text1 starts at 152: a 160 pixel
    // caption gives a shift of 20, one of 140 or less gives 0.
    const int shift = std::max(0, margin + std::max(Label1->width(), Label2->width()) + gap - Text1->x());
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Command1),
                       static_cast<QWidget*>(Command2)})
        w->move(w->x() + shift, w->y());
    // The window grows by the same shift, which keeps the space to the right of the buttons.
    setFixedSize(width() + shift, height());
    const int labelRight = Text1->x() - gap;
    RightAligned(Label1, labelRight, static_cast<int>(TwipsToPixelsY(270)));
    RightAligned(Label2, labelRight, static_cast<int>(TwipsToPixelsY(750)));
    // These start values are the pair for which ShowRotateDialog makes no picture.
    SelectAllText(std::string("0"), Text1);
    SelectAllText(std::string("1"), Text2);
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmRotate::Command1_Click() {
    // A box holding no number is refused here (the factor would make a picture without area).
    bool okAngle = false, okFactor = false;
    const std::string angle = FromQ(Text1->text()), factor = FromQ(Text2->text());
    const double a = ParseLocaleNumber(angle, &okAngle), f = ParseLocaleNumber(factor, &okFactor);
    // Infinity and NaN are refused too, since clamping would pass a NaN on. Returning without
    // accept leaves the dialog open for a correction.
    if (!okAngle || !okFactor || !std::isfinite(a) || !std::isfinite(f)) {
        LangMsgBox(L("Digite números: ") + (okAngle ? factor : angle), mb::Exclamation);
        return;
    }
    // Values out of range move to the nearest limit without a message: 400 becomes 360, and a
    // factor of 0 or -2 becomes 0.05, so Factor stays positive.
    Angle = static_cast<float>(std::clamp(a, -360.0, 360.0));
    Factor = static_cast<float>(std::clamp(f, 0.05, 20.0));
    RunRequested = true;
    accept();
}

void frmRotate::Command2_Click() { reject(); }

void ShowRotateDialog(QWidget* owner) {
    frmRotate dialog(owner);
    RunModal(dialog);
    // Cancelling or closing the window leaves RunRequested false.
    if (!dialog.RunRequested) return;
    // Exact comparison works because float holds 0 and 1 exactly. An angle of 360 still makes a
    // picture.
    if (dialog.Factor != 1 || dialog.Angle != 0) FitRotatePicture(dialog.Angle, dialog.Factor);
}

}  // namespace vantrel
