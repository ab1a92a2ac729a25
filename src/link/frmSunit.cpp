/*
 * Dialog for the S-meter scale: an S9 level in µV and a step in dB for each of two bands, below
 * and from 30 MHz. Choosing a preset or the custom option fills Values and the four boxes; edits
 * in the boxes flow back into Values, and each change ends in update(), which rewrites the table
 * of levels under the scale picture. The SUnit settings are read on loading and on choosing the
 * custom option, and OK alone writes them, so cancelling leaves them as they were. An S9 level of
 * 0 in those settings stands for the mode relative to receiver sensitivity.
 */
#include "link/frmSunit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "link/smeter.h"
#include "toolkit/picturebox.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// The presets: S9 below 30 MHz (µV), step below (dB), S9 from 30 MHz, step from.
constexpr float kOwnPreset[4] = {0, 6, 0, 3};
constexpr float kIaruPreset[4] = {50.06f, 6, 5.01f, 6};
// Box ranges: S9 levels in µV, steps in dB.
constexpr double kLeastRefUv = 0.005, kMostRefUv = 50000, kLeastStepDb = 0.1, kMostStepDb = 20;
// The preview's scale: x 0.3 .. 14 left to right, y 0 .. 8 top to bottom.
constexpr double kLeft = 0.3, kRight = 14, kBottom = 8;

// Boxes 1 and 3 hold the S9 levels, 2 and 4 the steps; the first of each pair belongs to the band
// below 30 MHz. Values uses the same 1-based indexes.
bool IsRef(int i) { return i == 1 || i == 3; }
double Least(int i) { return IsRef(i) ? kLeastRefUv : kLeastStepDb; }
double Most(int i) { return IsRef(i) ? kMostRefUv : kMostStepDb; }

void SetBoxColour(QLineEdit* box, bool red) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    box->setPalette(pal);
}

int Px(double twips) { return static_cast<int>(std::lround(TwipsToPixelsX(twips))); }
int Py(double twips) { return static_cast<int>(std::lround(TwipsToPixelsY(twips))); }

}  // namespace

// The match is exact on all four floats, so any deviation counts as custom: 0, 6, 0, 3 gives 0,
// the IARU figures give 1, and 0, 6, 0, 6 gives 2. The result is also the index of the Option2
// button to select.
int SUnitPreset(float refLow, float stepLow, float refHigh, float stepHigh) {
    const float v[4] = {refLow, stepLow, refHigh, stepHigh};
    if (std::equal(v, v + 4, kOwnPreset)) return 0;
    if (std::equal(v, v + 4, kIaruPreset)) return 1;
    return 2;
}

frmSunit::frmSunit(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSunit"));
    setWindowTitle(ToQ(L("Opções S-Unit")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* presets = new QGroupBox(this);
    presets->setObjectName(QStringLiteral("Frame1"));
    auto* pl = new QVBoxLayout(presets);
    const char* presetCaptions[3] = {"Valores padrão do Vantrel", "Padrão IARU Regiâo 1", "Personalizar"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(ToQ(L(presetCaptions[i])), presets);
        b->setObjectName(QStringLiteral("Option2_%1").arg(i));
        pl->addWidget(b);
        Option2.Add(i, b);
    }
    auto* modes = new QGroupBox(this);
    modes->setObjectName(QStringLiteral("Frame2"));
    auto* ml = new QVBoxLayout(modes);
    const char* modeCaptions[2] = {"Relativo à sensibilidade do receptor", "Absoluto"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(ToQ(L(modeCaptions[i])), modes);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        ml->addWidget(b);
        Option1.Add(i, b);
    }
    // Relative mode is the starting state, and the S9 boxes are hidden further down to agree with
    // it; Option1_Click keeps the two in step afterwards.
    Option1(0)->setChecked(true);

    // Builds one band's frame around two consecutive boxes, the S9 level at refBox and the step at
    // refBox + 1. The label comes back through the pointer reference because Form_Load later
    // appends the unit to it.
    auto band = [this](const char* title, const char* name, int refBox, QLabel*& s9) {
        auto* f = new QGroupBox(ToQ(L(title)), this);
        f->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(f);
        s9 = new QLabel(ToQ(L("Nível S9")), f);
        for (int i : {refBox, refBox + 1}) {
            auto* t = new QLineEdit(f);
            t->setObjectName(QStringLiteral("Text1_%1").arg(i));
            t->setFixedWidth(Px(900));
            Text1.Add(i, t);
        }
        g->addWidget(s9, 0, 0);
        g->addWidget(Text1(refBox), 0, 1);
        g->addWidget(new QLabel(ToQ(L("Passo (dB)")), f), 1, 0);
        g->addWidget(Text1(refBox + 1), 1, 1);
        return f;
    };
    // The label numbers run against the frame order: Label3 belongs to the low band and Label2 to
    // the high one.
    QGroupBox* low = band("Fx < 30 MHz", "Frame3", 1, Label3);
    QGroupBox* high = band("Fx >= 30 MHz", "Frame4", 3, Label2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Text1(1)->hide();
    Text1(3)->hide();

    Command1 = new QPushButton(ToQ(L("OK")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // A fixed size: the layout must not resize (and so clear) the drawing.
    Picture1->setFixedSize(Px(8070 - 240), Py(1500));
    Picture1->SetPictureSize(Px(8070 - 240), Py(1500));
    Picture1->SetAutoRedraw(true);
    Picture1->SetBackColor(0xFFFFFF);
    // Labels 1 to 13 form the low band's row and 21 to 33 the high band's. The first twelve of a
    // row hold the values for S1 to S9+30, the thirteenth the band caption.
    for (int k = 1; k <= 13; ++k)
        for (int row : {0, 20}) {
            auto* l = new QLabel(Picture1);
            l->setObjectName(QStringLiteral("Label5_%1").arg(k + row));
            l->setAttribute(Qt::WA_TranslucentBackground);
            Label5.Add(k + row, l);
        }

    auto* left = new QVBoxLayout;
    left->addWidget(presets);
    left->addWidget(modes);
    auto* middle = new QVBoxLayout;
    middle->addWidget(low);
    middle->addWidget(high);
    auto* buttons = new QVBoxLayout;
    // Buttons of the old width leave the mode captions their room.
    for (QPushButton* b : {Command1, Command2}) b->setFixedWidth(Px(1095));
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    buttons->addStretch(1);
    auto* upper = new QHBoxLayout;
    upper->addLayout(left);
    upper->addLayout(middle);
    upper->addLayout(buttons);
    auto* top = new QVBoxLayout(this);
    top->addLayout(upper);
    top->addWidget(Picture1);
    setFixedSize(Px(8070), Py(4200));

    // Connected before Form_Load so that the handlers are in place when it sets the options and
    // fills the boxes.
    Option2.Connect(&QRadioButton::clicked, [this](int i) { Option2_Click(i); });
    Option1.Connect(&QRadioButton::clicked, [this](int i) { Option1_Click(i); });
    for (int i = 1; i <= 4; ++i) OnChange(Text1(i), [this, i] { Text1_Change(i); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });

    Form_Load();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// The unit is appended after the translation, which therefore sees the plain caption. The scale is
// drawn here once; later changes touch just the labels lying over it.
void frmSunit::Form_Load() {
    TranslateForm(this);
    const std::string s9 = FromQ(Label2->text()) + " (" + MicrovoltSign + ")";
    Label2->setText(ToQ(s9));
    Label3->setText(ToQ(s9));
    draw();
    const int preset = SUnitPreset(SUnitRefLow, SUnitStepLow, SUnitRefHigh, SUnitStepHigh);
    // When SetOptionValue returns false the handler is called directly, since the boxes still have
    // to be filled for the stored preset.
    if (!SetOptionValue(Option2(preset), true)) Option2_Click(preset);
}

// Fills Values, the boxes and the mode from a preset (0 or 1) or from the stored settings (2). The
// custom choice starts from the settings, not from the preset shown before it, so edits not yet
// confirmed are lost on switching away and back.
void frmSunit::Option2_Click(int index) {
    if (index < 0 || index > 2) return;
    // Writing the boxes below raises their change events; the flag stops Text1_Change from reading
    // the texts back into Values. This matters for the preset with S9 level 0, which lies under
    // the boxes' minimum of 0.005.
    loading_ = true;
    bool editable = false;
    std::array<bool, 5> red{};
    if (index == 0 || index == 1) {
        const float* p = index == 0 ? kOwnPreset : kIaruPreset;
        // The preset index doubles as the mode index: preset 0 is relative, preset 1 absolute.
        SetOptionValue(Option1(index), true);
        for (int i = 1; i <= 4; ++i) Values[static_cast<size_t>(i)] = p[i - 1];
    } else {
        editable = true;
        // Both levels must be set to count as absolute. Otherwise the IARU levels are offered as a
        // starting point while the mode stays relative: stored 0, 6, 0, 3 shows 50.06, 6, 5.01, 3.
        const bool absolute = SUnitRefLow != 0 && SUnitRefHigh != 0;
        Values[1] = absolute ? SUnitRefLow : kIaruPreset[0];
        Values[3] = absolute ? SUnitRefHigh : kIaruPreset[2];
        // The steps are likewise taken as a pair: if either is not above 0, both fall back to 6
        // and 3 dB.
        const bool steps = SUnitStepLow > 0 && SUnitStepHigh > 0;
        Values[2] = steps ? SUnitStepLow : 6;
        Values[4] = steps ? SUnitStepHigh : 3;
        // Stored values outside the boxes' ranges (or no numbers) show clamped and red.
        for (int i = 1; i <= 4; ++i) {
            float& v = Values[static_cast<size_t>(i)];
            const bool inside = std::isfinite(v) && v >= Least(i) && v <= Most(i);
            // A stored step of 25 dB becomes 20. Infinity and NaN become the minimum, because
            // clamping cannot give NaN a place in the range.
            if (!inside) {
                red[static_cast<size_t>(i)] = true;
                v = std::isfinite(v) ? static_cast<float>(std::clamp<double>(v, Least(i), Most(i)))
                                     : static_cast<float>(Least(i));
            }
        }
        SetOptionValue(Option1(absolute ? 1 : 0), true);
    }
    for (int i = 1; i <= 4; ++i) {
        SelectAllSingle(Values[static_cast<size_t>(i)], Text1(i));
        SetBoxColour(Text1(i), red[static_cast<size_t>(i)]);
        Text1(i)->setEnabled(editable);
    }
    Option1(0)->setEnabled(editable);
    Option1(1)->setEnabled(editable);
    loading_ = false;
    update();
}

// Only the S9 boxes depend on the mode; the steps apply in both and stay visible.
void frmSunit::Option1_Click(int index) {
    const bool absolute = index == 1;
    Text1(1)->setVisible(absolute);
    Text1(3)->setVisible(absolute);
    update();
}

// The range check's result goes into Values, which is what the table and OK use, rather than the
// raw text. While Option2_Click is loading, Values is already right and just the table is
// refreshed.
void frmSunit::Text1_Change(int index) {
    if (!loading_) Values[static_cast<size_t>(index)] = static_cast<float>(CheckNumericBox(Least(index), Most(index), Text1(index)));
    update();
}

// Converts scale coordinates to pixels, as the labels are child widgets and don't follow the
// picture's own scale. With a picture 522 pixels wide, x = 9 gives 8.7 / 13.7 * 522, about 331.
// The size is adjusted first because centring and right alignment need the width of the current
// text.
void frmSunit::PlaceLabel(QLabel* label, double x, double y, bool rightEdge) {
    label->adjustSize();
    const double w = Picture1->width(), h = Picture1->height();
    const int px = static_cast<int>(std::lround((x - kLeft) / (kRight - kLeft) * w));
    const int py = static_cast<int>(std::lround(y / kBottom * h));
    label->move(rightEdge ? px - label->width() : px - label->width() / 2, py);
    label->show();
}

void frmSunit::draw() {
    PictureBox& p = *Picture1;
    p.Cls();
    p.Scale(kLeft, 0, kRight, kBottom);
    p.SetForeColor(0x000000);
    for (int k = 1; k <= 12; ++k) {
        // Column 10 becomes S9+10 and column 12 S9+30, so columns above S9 are 10 dB apart
        // whatever the step is.
        const std::string caption = k <= 9 ? "S" + std::to_string(k) : "S9+" + std::to_string(10 * k - 90);
        p.SetCurrentX(k - p.TextWidth(caption) / 2);
        p.SetCurrentY(0.2);
        p.Print(caption);
    }
    p.SetFillStyle(0);
    for (int k = 1; k <= 12; ++k) {
        p.SetFillColor(k <= 9 ? 0x00FF00 : 0x0000FF);
        p.Line(k - 0.4, 2.4, k + 0.4, 3.6, 0x000000, lineflag::Box);
    }
}

// Rewrites both rows from Values and the chosen mode. It hides QWidget::update, so a plain
// update() call in this class refreshes the labels instead of scheduling a repaint.
void frmSunit::update() {
    const bool relative = Option1(0)->isChecked();
    for (int k = 1; k <= 13; ++k) {
        QLabel* lowLabel = Label5(k);
        QLabel* highLabel = Label5(k + 20);
        // Without an S9 level there are no microvolt figures to show, so the texts are emptied,
        // band captions included.
        if (relative) {
            lowLabel->clear();
            highLabel->clear();
            continue;
        }
        if (k == 13) {
            lowLabel->setText(QStringLiteral("< 30MHz"));
            highLabel->setText(QStringLiteral(">= 30MHz"));
            PlaceLabel(lowLabel, kRight - 0.1, 4, true);
            PlaceLabel(highLabel, kRight - 0.1, 6, true);
            continue;
        }
        // S9 and below: the S9 level less k steps, to 2 decimals; above S9 to 1 decimal.
        auto value = [k](float s9, float step) {
            // Each 10 dB multiplies the voltage by the square root of 10: with S9 at 50.06 µV,
            // S9+10 shows 158.3.
            if (k >= 10) return Round(double(s9) * std::pow(10.0, (k - 9) / 2.0), 1);
            // The step is a voltage ratio, hence the division by 20: 6 dB is a factor of about
            // 1.995, so 50.06 µV at S9 gives 25.09 at S8 and 0.2 at S1.
            return Round(double(s9) / std::pow(std::pow(10.0, double(step) / 20), 9 - k), 2);
        };
        lowLabel->setText(ToQ(SingleText(static_cast<float>(value(Values[1], Values[2])))));
        highLabel->setText(ToQ(SingleText(static_cast<float>(value(Values[3], Values[4])))));
        PlaceLabel(lowLabel, k, 4);
        PlaceLabel(highLabel, k, 6);
    }
    if (relative) return;
    // A value centred under its S-unit may reach the band caption or the next value (the S9+30
    // values are the widest): each row is laid from its caption leftwards, a value ending 3
    // pixels before what lies to its right.
    for (int row : {0, 20}) {
        // This pass needs every label of the row already sized and centred. It must go from right
        // to left, since each shift lowers the limit for the next label: with a limit of 470, a
        // label at 450 of width 30 moves to 440 and leaves 437 for its neighbour.
        int limit = Label5(13 + row)->x() - 3;
        for (int k = 12; k >= 1; --k) {
            QLabel* l = Label5(k + row);
            if (l->x() + l->width() > limit) l->move(limit - l->width(), l->y());
            limit = l->x() - 3;
        }
    }
}

// In relative mode zeros replace the S9 levels still held in Values, as zero is how the settings
// mark that mode. A custom relative choice with steps 6 and 3 therefore equals the first preset
// and opens as that preset next time.
void frmSunit::Command1_Click() {
    const bool relative = Option1(0)->isChecked();
    SUnitRefLow = relative ? 0 : Values[1];
    SUnitRefHigh = relative ? 0 : Values[3];
    SUnitStepLow = Values[2];
    SUnitStepHigh = Values[4];
    accept();
}

void frmSunit::Command2_Click() { reject(); }

}  // namespace vantrel
