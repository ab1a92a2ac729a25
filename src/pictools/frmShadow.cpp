/*
 * Asks the user for two shading numbers and hands them to the caller only after confirmation. The
 * constructor lays out a fixed-size window, translates it and then fills both boxes from the
 * stored settings, held within their ranges. The confirm handler parses both texts, stores them
 * and fills the public result fields before it closes the dialog. ShowShadowDialog reads those
 * fields while the dialog object still exists, with RunRequested telling a confirmed run from any
 * other way of closing.
 */
#include "pictools/frmShadow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Truncates each converted measure to whole pixels, so positions and sizes are cut separately and
// never rounded up.
QRect Twips(int left, int top, int width, int height) {
    return QRect(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)),
                 static_cast<int>(TwipsToPixelsX(width)), static_cast<int>(TwipsToPixelsY(height)));
}

// A stored setting as a number within low..high (0 when it is none).
double SettingWithin(const char* key, const char* def, double low, double high) {
    // A text that does not parse, or parses to infinity, becomes 0 before the limits apply. With
    // limits 0..80 a stored "95" fills the box with 80, and "abc" with 0.
    bool ok = false;
    const double v = ParseLocaleNumber(GetSettingValue(key, def), &ok);
    return std::max(low, std::min(high, ok && std::isfinite(v) ? v : 0));
}

}  // namespace

frmShadow::frmShadow(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmShadow"));
    setWindowTitle(ToQ(L("Sombra")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(static_cast<int>(TwipsToPixelsX(5460)), static_cast<int>(TwipsToPixelsY(1590)));

    Label1 = new QLabel(ToQ(L("Ângulo de elevação da luz")), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Only the position counts here; the label gets its size from adjustSize once its final text
    // is known.
    Label1->move(Twips(120, 270, 0, 0).topLeft());
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The boxes start a little right of the old column so that the captions end before them.
    Text1->setGeometry(Twips(2880, 240, 1095, 300));
    Label2 = new QLabel(ToQ(L("Fator de redução de luz (%)")), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(Twips(120, 990, 0, 0).topLeft());
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(Twips(2880, 960, 1095, 300));
    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(Twips(4080, 120, 1215, 495));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(Twips(4080, 960, 1215, 375));
    Command2->setAutoDefault(false);
    EnableConversionClick(Text1, 2);
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    TranslateForm(this);
    // The unit is appended after TranslateForm so that the translation meets the plain caption.
    // Both labels are resized last because their texts may have changed length.
    Label1->setText(Label1->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    Label1->adjustSize();
    Label2->adjustSize();
    SelectAllText(SettingWithin("LightElevation", "15", 0, 80), Text1);
    SelectAllText(SettingWithin("LightReduction", "30", 0, 100), Text2);
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmShadow::Command1_Click() {
    // Both boxes must hold numbers: the shading never runs on a text that is none.
    bool okAngle = false, okReduction = false;
    const std::string angle = FromQ(Text1->text()), reduction = FromQ(Text2->text());
    const double a = ParseLocaleNumber(angle, &okAngle), r = ParseLocaleNumber(reduction, &okReduction);
    // On a refused entry the window stays open with nothing stored and RunRequested still false.
    if (!okAngle || !okReduction || !std::isfinite(a) || !std::isfinite(r)) {
        LangMsgBox(L("Digite números: ") + (okAngle ? reduction : angle), mb::Exclamation);
        return;
    }
    hide();
    // The typed text is stored, not the parsed number; the 0..80 and 0..100 limits act when the
    // settings are next loaded into the boxes.
    SaveSettingValue("LightElevation", angle);
    SaveSettingValue("LightReduction", reduction);
    ElevationAngle = a;
    Reduction = r;
    RunRequested = true;
    accept();
}

void frmShadow::Command2_Click() { reject(); }

bool ShowShadowDialog(QWidget* owner, double& elevationAngle, double& reduction) {
    frmShadow dialog(owner);
    RunModal(dialog);
    // After cancelling, the caller's two variables keep the values they had.
    if (!dialog.RunRequested) return false;
    elevationAngle = dialog.ElevationAngle;
    reduction = dialog.Reduction;
    return true;
}

}  // namespace vantrel
