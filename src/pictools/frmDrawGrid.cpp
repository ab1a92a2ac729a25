/*
 * Asks for the style, spacing, colour and labels of a coordinate grid and draws it once the dialog
 * is gone. The constructor restores the last choices from the settings, the option handlers show
 * the controls that fit the style, and Command1_Click checks and stores the choices and leaves
 * them in public fields. ShowCoordinateGrid copies those fields and calls the drawing function.
 * One number carries both style and spacing through all of this: 0 to 5 is a latitude-longitude
 * spacing, 6 is QRA and 8 to 11 a UTM spacing.
 */
#include "pictools/frmDrawGrid.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/utmgrid.h"
#include "pictools/drawgrid.h"
#include "pictools/drawutmgrid.h"
#include "pictures/frmPic.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Packed with red in the lowest byte, as SetSwatch unpacks it: red 200, green 180, blue 160.
constexpr int32_t kDefaultContour = 200 + 180 * 256 + 160 * 65536;

// Reads a setting as a whole number. The bound is tested before the cast because converting a
// double too large for an int is undefined; such a value gives the default.
int SettingInt(const char* key, int def) {
    const double v = Val(GetSettingValue(key, std::to_string(def)));
    return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : def;
}

QRadioButton* Option(QWidget* parent, const char* name, int index, const std::string& caption) {
    auto* b = new QRadioButton(ToQ(caption), parent);
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    return b;
}

}  // namespace

// pic may be null and is used only while constructing, to choose a UTM spacing when none is
// stored.
frmDrawGrid::frmDrawGrid(QWidget* owner, const PictureGeoref* pic) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDrawGrid"));
    setWindowTitle(ToQ(L("Mostrar grade")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame1 = new QGroupBox(ToQ(L("Estilo")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(Frame1);
    const char* styles[] = {"Lat-Lon", "QRA", "UTM"};
    for (int i = 0; i <= 2; ++i) {
        f1->addWidget(Option1[i] = Option(Frame1, "Option1", i, L(styles[i])));
        OnClick(Option1[i], [this] { Option1_Click(); });
    }
    Frame2 = new QGroupBox(ToQ(L("Espaçamento")), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QVBoxLayout(Frame2);
    // The last two captions are placeholders, replaced further down by text made from the "1 grau"
    // button.
    const char* spacings[] = {"10 graus", "1 grau", "15 minutos", "1 minuto", "-", "-"};
    for (int i = 0; i <= 5; ++i) f2->addWidget(Option2[i] = Option(Frame2, "Option2", i, L(spacings[i])));
    Frame3 = new QGroupBox(ToQ(L("Espaçamento")), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QGridLayout(Frame3);
    const char* utm[] = {"100 m", "1 km", "10 km", "Outro (m)"};
    // Array positions equal the stored index, so 100 m is Option3[8]. Positions 0 to 7 stay null,
    // and a loop over Option3 has to start at 8.
    for (int i = 8; i <= 11; ++i) {
        f3->addWidget(Option3[i] = Option(Frame3, "Option3", i, L(utm[i - 8])), i - 8, 0);
        OnClick(Option3[i], [this] { Option3_Click(); });
    }
    Text1 = new QLineEdit(Frame3);
    Text1->setObjectName(QStringLiteral("Text1"));
    // Row 3 is that of Option3[11], since 11 - 8 = 3, so the box stands beside "Outro (m)".
    f3->addWidget(Text1, 3, 1);
    Check1 = new QCheckBox(ToQ(L("Mostrar rótulos")), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(ToQ(L("Transparente")), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Command3 = new QPushButton(ToQ(L("Cor")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setAutoFillBackground(true);
    Shape1->setFixedSize(40, 20);
    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);
    OnClick(Check1, [this] { Check1_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });

    auto* left = new QVBoxLayout;
    left->addWidget(Frame1);
    left->addWidget(Check1);
    left->addWidget(Check2);
    auto* colour = new QHBoxLayout;
    colour->addWidget(Command3);
    colour->addWidget(Shape1);
    left->addLayout(colour);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(Command1);
    right->addWidget(Command2);
    right->addStretch(1);
    auto* grid = new QHBoxLayout(this);
    grid->addLayout(left);
    grid->addWidget(Frame2);
    grid->addWidget(Frame3);
    grid->addLayout(right);

    // What the choices show and hide keeps its room: the window's size is fixed.
    for (QWidget* w : {static_cast<QWidget*>(Frame2), static_cast<QWidget*>(Frame3), static_cast<QWidget*>(Text1),
                       static_cast<QWidget*>(Check1), static_cast<QWidget*>(Check2)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }

    TranslateForm(this);
    SetSwatch(SettingInt("ContourCol", kDefaultContour));
    const int index = SettingInt("GRDindex", 1);
    SetCheckValue(Check1, SettingInt("CircleLabel", 1) == 1 ? 1 : 0);
    SetCheckValue(Check2, SettingInt("CircleTrans", 0) == 1 ? 1 : 0);
    // The stored index picks the style here and the spacing below: 3 gives Lat-Lon with
    // Option2[3], 9 gives UTM with Option3[9], and 6 gives QRA with "1 grau" waiting behind it.
    if (index == 6) {
        Option1[1]->setChecked(true);
    } else if (index > 6) {
        Option1[2]->setChecked(true);
    } else {
        Option1[0]->setChecked(true);
    }
    // A latitude-longitude spacing is always checked too: the stored one, else "1 grau".
    Option2[index >= 0 && index <= 5 ? index : 1]->setChecked(true);
    // A UTM spacing is always checked: the stored one, else the finest preset that stays readable
    // on the picture (10 km without one).
    const int utmIndex = index >= 8 && index <= 11 ? index : 8 + (pic ? FinestReadableUtmMode(*pic) : 2);
    // The clamp keeps the index on buttons that exist. Without a picture the preset is 8 + 2 = 10,
    // the 10 km button.
    Option3[std::clamp(utmIndex, 8, 11)]->setChecked(true);
    Text1->setText(ToQ(GetSettingValue("CircleOther", "1")));
    // Done after TranslateForm, so the unit word is the one on the button: "1 grau" becomes "0.1
    // grau" and, on the next line, "0.01 grau".
    Option2[4]->setText(QStringLiteral("0.") + Option2[1]->text());
    Option2[5]->setText(QStringLiteral("0.0") + Option2[1]->text());
    // Run by hand once, so that what is visible matches the restored choices.
    Option1_Click();
    Option3_Click();
    adjustSize();
    setFixedSize(sizeHint());
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// Keeps the lower 24 bits only, so a stored -1 becomes 0xFFFFFF, white. The masked value is what
// Command1_Click saves and hands on.
void frmDrawGrid::SetSwatch(int32_t colour) {
    swatch_ = colour & 0xFFFFFF;
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, QColor(swatch_ & 0xFF, (swatch_ >> 8) & 0xFF, (swatch_ >> 16) & 0xFF));
    Shape1->setPalette(pal);
}

// QRA hides both spacing frames because it has a single index. The call to Check1_Click is needed
// as the visibility of Check2 depends on the style as well.
void frmDrawGrid::Option1_Click() {
    const bool utm = Option1[2]->isChecked();
    Frame2->setVisible(Option1[0]->isChecked());
    Frame3->setVisible(utm);
    Check1->setVisible(!utm);
    Check1_Click();
}

void frmDrawGrid::Option3_Click() { Text1->setVisible(Option3[11]->isChecked()); }

// Transparency applies to labels, so it shows only with labels on and a style other than UTM.
// Hiding the box does not clear its tick.
void frmDrawGrid::Check1_Click() { Check2->setVisible(Check1->isChecked() && !Option1[2]->isChecked()); }

void frmDrawGrid::Command3_Click() { SetSwatch(PickColor(swatch_)); }

void frmDrawGrid::Command1_Click() {
    SaveSettingValue("ContourCol", std::to_string(swatch_));
    int index = 1;
    if (Option1[1]->isChecked()) {
        index = 6;
    } else if (Option1[2]->isChecked()) {
        // Starting value for the search below; the constructor checks one UTM button, so the loop
        // normally replaces it.
        index = 10;
        for (int i = 8; i <= 11; ++i)
            if (Option3[i]->isChecked()) index = i;
        if (index == 11) {
            bool ok = false;
            const double v = ParseLocaleNumber(FromQ(Text1->text()), &ok);
            // Empty text, zero and negative spacings are refused, and the return leaves the dialog
            // open for another try.
            if (!ok || !std::isfinite(v) || !(v > 0)) {
                LangMsgBox(L("Digite números: ") + FromQ(Text1->text()), mb::Exclamation);
                return;
            }
            OtherSpacing = static_cast<float>(v);
            // The text is stored as typed, because the constructor puts it back into the box
            // unchanged.
            SaveSettingValue("CircleOther", FromQ(Text1->text()));
        }
    } else {
        index = 0;
        for (int i = 0; i <= 5; ++i)
            if (Option2[i]->isChecked()) index = i;
    }
    SaveSettingValue("GRDindex", std::to_string(index));
    // Labels count 1 and transparency 2, so both together give 3.
    Options = static_cast<int16_t>(CheckValue(Check1) + 2 * CheckValue(Check2));
    // isVisibleTo asks whether the box would show with the dialog, that is, whether the current
    // style offers it. Choosing UTM thus leaves the stored label settings as they were.
    if (Check1->isVisibleTo(this)) SaveSettingValue("CircleLabel", std::to_string(CheckValue(Check1)));
    if (Check2->isVisibleTo(this)) SaveSettingValue("CircleTrans", std::to_string(CheckValue(Check2)));
    Index = index;
    Colour = static_cast<uint32_t>(swatch_);
    // Starts as false and is set nowhere else, so closing the dialog in another way draws nothing.
    DrawRequested = true;
    accept();
}

void frmDrawGrid::Command2_Click() { reject(); }

void ShowCoordinateGrid(QWidget* owner, const std::function<frmPic*()>& target) {
    bool draw = false;
    int index = 1;
    int16_t options = 0;
    uint32_t colour = 0;
    float other = 1;
    {
        frmPic* before = target ? target() : nullptr;
        // A copy, so the dialog does not depend on the picture object; without a picture the
        // dialog gets null.
        const PictureGeoref georef = before ? before->Georef() : PictureGeoref{};
        frmDrawGrid dialog(owner, before ? &georef : nullptr);
        RunModal(dialog);
        // The fields are copied out because the dialog is destroyed at the end of this block,
        // before any drawing.
        draw = dialog.DrawRequested;
        index = dialog.Index;
        options = dialog.Options;
        colour = dialog.Colour;
        other = dialog.OtherSpacing;
    }
    if (!draw) return;
    // Asked again, since the picture may have closed or changed while the dialog was open; the
    // earlier pointer must not be used here.
    frmPic* pic = target ? target() : nullptr;
    if (!pic) return;
    // UTM indexes 8 to 11 become modes 0 to 3. The spacing in other counts for mode 3 and stays 1
    // unless "Outro (m)" was chosen.
    if (index >= 8)
        DrawUtmGrid(*pic, index - 8, colour, other);
    else
        DrawGrid(*pic, static_cast<float>(index), colour, options);
}

}  // namespace vantrel
