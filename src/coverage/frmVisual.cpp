/*
 * Builds a modal settings window in code, fills it from Plot, the visual globals and the unit
 * list, and writes the values back when confirmed. The constructor creates the widgets, connects
 * the handlers and then calls Form_Load, which needs all of them to exist. While the window is
 * open, the outline and fill colours and the outline weight live only in the captions of the check
 * boxes, as text colour and bold font. Apply_Click reads them from there, limits the numbers and
 * accepts, and ShowVisualCoverage starts the coverage only after that. Cancelling skips
 * Apply_Click, but a few globals are already written while the window loads or is used.
 */
#include "coverage/frmVisual.h"

#include <QCheckBox>
#include <QComboBox>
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
#include <tuple>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "coverage/covdialog.h"
#include "coverage/covglobals.h"
#include "coverage/visual.h"
#include "network/nettables.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// The smaller of v and b, then the larger of that and a.
double Within(double v, double a, double b) { return std::max(a, std::min(v, b)); }

// A typed number brought within a..b into value; a text that is no number leaves value.
void ReadWithin(const QLineEdit* box, double a, double b, float& value) {
    double v = 0;
    if (BoxValue(box, v)) value = static_cast<float>(Within(v, a, b));
}

// Entry 0 of Units is not counted as a unit: 4 entries give 3, and an empty or one-entry list
// gives 0. LastUnit() + 1 is therefore free to stand for the cursor.
int LastUnit() { return std::max(0, static_cast<int>(Units.size()) - 1); }

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255. TextColour packs in the
// same order, so a colour survives the round trip.
QColor ToColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

uint32_t frmVisual::TextColour(const QCheckBox* box) {
    const QColor c = box->palette().color(QPalette::WindowText);
    return static_cast<uint32_t>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Both palette roles get the colour, so the caption shows it whichever of the two the style paints
// with. TextColour reads back WindowText only, so that role must stay among those set here.
void frmVisual::SetTextColour(QCheckBox* box, uint32_t colour) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::WindowText, ToColor(colour));
    pal.setColor(QPalette::ButtonText, ToColor(colour));
    box->setPalette(pal);
}

// Each widget gets a parent, directly or through its frame, so Qt deletes it with the dialog.
frmVisual::frmVisual(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmVisual"));
    setWindowTitle(ToQ(L("Cobertura visual")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto box = [](QWidget* parent, const char* name) {
        auto* t = new QLineEdit(parent);
        t->setObjectName(QString::fromLatin1(name));
        t->setFixedWidth(70);
        return t;
    };
    auto label = [](QWidget* parent, const char* caption, const char* name) {
        auto* l = new QLabel(ToQ(L(caption)), parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    auto frame = [this](const char* caption, const char* name) {
        auto* f = new QGroupBox(ToQ(L(caption)), this);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };

    QGroupBox* frame1 = frame("Observador", "Frame1");
    Combo1 = new QComboBox(frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setMinimumWidth(170);
    Label3 = label(frame1, "Altura do sensor acima do solo (m)", "Label3");
    Text1 = box(frame1, "Text1");
    auto* g1 = new QGridLayout(frame1);
    g1->addWidget(Combo1, 0, 0, 1, 2);
    g1->addWidget(Label3, 1, 0);
    g1->addWidget(Text1, 1, 1);

    QGroupBox* frame6 = frame("Objetivo", "Frame6");
    const char* kinds[2] = {"Sobre o nível do solo", "Altitude fixa"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(ToQ(L(kinds[i])), frame6);
        b->setObjectName(QStringLiteral("Option2_%1").arg(i));
        Option2.Add(i, b);
    }
    Label1 = label(frame6, "Altura do objetivo acima do solo (m)", "Label1");
    Text2 = box(frame6, "Text2");
    auto* g6 = new QGridLayout(frame6);
    g6->addWidget(Option2(0), 0, 0);
    g6->addWidget(Option2(1), 0, 1);
    g6->addWidget(Label1, 1, 0);
    g6->addWidget(Text2, 1, 1);

    // A frame of rows, each a caption and its box.
    auto rows = [&](const char* caption, const char* name,
                    std::initializer_list<std::tuple<QLabel**, const char*, const char*, QLineEdit**, const char*>> items) {
        QGroupBox* f = frame(caption, name);
        auto* g = new QGridLayout(f);
        int row = 0;
        for (const auto& [l, text, labelName, t, boxName] : items) {
            *l = label(f, text, labelName);
            *t = box(f, boxName);
            g->addWidget(*l, row, 0);
            g->addWidget(*t, row++, 1);
        }
        return f;
    };
    QGroupBox* frame3 = rows("Limites de azimute", "Frame3",
                             {{&Label7, "Mínimo", "Label7", &Text3, "Text3"},
                              {&Label8, "Máximo", "Label8", &Text4, "Text4"},
                              {&Label9, "Passo", "Label9", &Text5, "Text5"}});
    QGroupBox* frame4 = rows("Limites do ângulo de elevação", "Frame4",
                             {{&Label6, "", "Label6", &Text8, "Text8"}, {&Label4, "", "Label4", &Text9, "Text9"}});
    QGroupBox* frame5 = rows("Alcance", "Frame5",
                             {{&Label2, "Mín. (km)", "Label2", &Text6, "Text6"},
                              {&Label5, "Máx. (km)", "Label5", &Text7, "Text7"}});

    QGroupBox* frame2 = frame("Mostrar", "Frame2");
    const char* checks[4] = {"", "Contorno", "Preencher área", "Sólido"};
    // Indices start at 1, so entry 0 of the captions is just a filler. The colour buttons below
    // use the same indices 1 and 2, which lets the handlers go from a button to its check box
    // without a table.
    for (int i = 1; i <= 3; ++i) {
        auto* c = new QCheckBox(ToQ(L(checks[i])), frame2);
        c->setObjectName(QStringLiteral("Check1_%1").arg(i));
        Check1.Add(i, c);
    }
    for (int i = 1; i <= 2; ++i) {
        auto* b = new QPushButton(ToQ(L("Cor")), frame2);
        b->setObjectName(QStringLiteral("Command2_%1").arg(i));
        // Without this, a button in a dialog becomes the default one when it has the focus, and
        // Enter would press it instead of "Mostrar".
        b->setAutoDefault(false);
        b->setEnabled(false);
        Command2.Add(i, b);
    }
    Command4 = new QPushButton(QStringLiteral("B"), frame2);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command4->setAutoDefault(false);
    Command4->setFixedWidth(28);
    SetBold(Command4, true);
    Command4->setVisible(false);
    auto* g2 = new QGridLayout(frame2);
    g2->addWidget(Check1(1), 0, 0);
    g2->addWidget(Command2(1), 0, 1);
    g2->addWidget(Command4, 0, 2);
    g2->addWidget(Check1(2), 1, 0);
    g2->addWidget(Command2(2), 1, 1);
    g2->addWidget(Check1(3), 2, 0);

    Apply = new QPushButton(ToQ(L("Mostrar")), this);
    Apply->setObjectName(QStringLiteral("Apply_0"));
    Apply->setDefault(true);
    Cancel = new QPushButton(ToQ(L("Cancelar")), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(frame1);
    left->addWidget(frame6);
    left->addWidget(frame2);
    auto* right = new QVBoxLayout;
    right->addWidget(frame3);
    right->addWidget(frame4);
    right->addWidget(frame5);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Apply);
    buttons->addWidget(Cancel);
    right->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left);
    all->addLayout(right);
    // The window keeps to the size its layout asks for, so it adapts when the "B" button appears
    // or the caption of Label1 changes length.
    all->setSizeConstraint(QLayout::SetFixedSize);

    Check1.Connect(&QCheckBox::clicked, [this](int i) { Check1_Click(i); });
    Command2.Connect(&QPushButton::clicked, [this](int i) { Command2_Click(i); });
    Option2.Connect(&QRadioButton::clicked, [this](int i) { Option2_Click(i); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Apply, [this] { Apply_Click(); });
    OnClick(Cancel, [this] { reject(); });
    // The last argument follows the quantity in the box: 1 for the two heights, 2 for the angles,
    // 0 for the two distances. A new box needs the one of its kind.
    EnableConversionClick(Text1, 1);
    EnableConversionClick(Text2, 1);
    for (QLineEdit* angle : {Text3, Text4, Text5, Text8, Text9}) EnableConversionClick(angle, 2);
    EnableConversionClick(Text6, 0);
    EnableConversionClick(Text7, 0);

    Form_Load();
}

void frmVisual::Form_Load() {
    TranslateForm(this);
    // The unit is appended after TranslateForm, so the translation works on the bare captions.
    // Label6 and Label4 then copy the finished azimuth captions, which is why they come last.
    const std::string degrees = " (" + DegreeSign + ")";
    Label7->setText(Label7->text() + ToQ(degrees));
    Label8->setText(Label8->text() + ToQ(degrees));
    Label9->setText(Label9->text() + ToQ(degrees));
    Label6->setText(Label7->text());
    Label4->setText(Label8->text());
    const int last = LastUnit();
    for (int u = 1; u <= last; ++u) {
        UnitRecord& unit = Units[static_cast<size_t>(u)];
        const std::string name = TrimText(unit.Name);
        // The list shows the trimmed name, while the record gets it back at its fixed width. This
        // changes Units even if the window is cancelled.
        unit.Name = FixedWidthText(name, UnitNameWidth);
        ListAdd(Combo1, name);
    }
    ListAdd(Combo1, "Cursor");
    // Anything that is not a unit number becomes the cursor entry. With 3 units, 0 or 7 turns into
    // 4, which is list position 3.
    if (CurrentUnit < 1 || CurrentUnit > last) CurrentUnit = static_cast<int16_t>(last + 1);
    SetListIndex(Combo1, CurrentUnit - 1);
    SelectAllSingle(Plot.SensorH, Text1);
    SelectAllSingle(Plot.TargetH, Text2);
    SelectAllSingle(Plot.AztMin, Text3);
    SelectAllSingle(Plot.AztMax, Text4);
    SelectAllSingle(Plot.AztInc, Text5);
    SelectAllSingle(Plot.DMin, Text6);
    SelectAllSingle(Plot.DMax, Text7);
    SelectAllSingle(VisualAngleMin, Text8);
    SelectAllSingle(VisualAngleMax, Text9);
    // Option2_Click writes VisualAboveGround, so a local copy keeps both buttons set from the same
    // value.
    const bool aboveGround = VisualAboveGround;
    SetOptionValue(Option2(0), aboveGround);
    SetOptionValue(Option2(1), !aboveGround);
    SetTextColour(Check1(1), static_cast<uint32_t>(Plot.ColorContour));
    SetTextColour(Check1(2), static_cast<uint32_t>(Plot.VisualColor));
    if (Plot.Contour > 0) SetCheckValue(Check1(1), 1);
    // The outline caption starts in normal weight, so one toggle makes it bold, the state for a
    // thick outline. A second call here would undo it.
    if (Plot.Contour > 1) Command4_Click();
    if (Plot.Area & 1) SetCheckValue(Check1(2), 1);
    if (Plot.Area & 2) SetCheckValue(Check1(3), 1);
}

// Index 3 has no colour button, so it only refreshes "B", which is visible just while the
// outline's colour button is enabled.
void frmVisual::Check1_Click(int index) {
    if (index == 1 || index == 2) Command2(index)->setEnabled(CheckValue(Check1(index)) == 1);
    Command4->setVisible(Command2(1)->isEnabled());
}

void frmVisual::Command2_Click(int index) {
    QCheckBox* box = Check1(index);
    if (!box) return;
    SetTextColour(box, static_cast<uint32_t>(PickColor(static_cast<int32_t>(TextColour(box)))));
}

// The bold font of Check1(1) is the state itself. The button takes the opposite weight, showing
// what the next click will give.
void frmVisual::Command4_Click() {
    const bool thick = Check1(1)->font().bold();
    SetBold(Command4, thick);
    SetBold(Check1(1), !thick);
}

// Only the caption and the global change; the number in Text2 stays as typed and is from then on
// taken as the other kind of height.
void frmVisual::Option2_Click(int index) {
    Label1->setText(ToQ(L(index == 0 ? "Altura do objetivo acima do solo (m)"
                                     : "Altitude do objetivo acima do nível do mar (m)")));
    Label3->setText(ToQ(L("Altura do sensor acima do solo (m)")));
    VisualAboveGround = Option2(0)->isChecked();
}

void frmVisual::Apply_Click() {
    // List position p means unit p + 1, and the entry after the last unit is the cursor. No
    // selection (-1) gives 0, which is raised to 1.
    CurrentUnit = static_cast<int16_t>(std::clamp(Combo1->currentIndex() + 1, 1, LastUnit() + 1));
    ReadWithin(Text1, -HUGE_VAL, HUGE_VAL, Plot.SensorH);
    ReadWithin(Text2, -HUGE_VAL, HUGE_VAL, Plot.TargetH);
    ReadWithin(Text3, 0, 360, Plot.AztMin);
    ReadWithin(Text4, 0, 360, Plot.AztMax);
    ReadWithin(Text5, 0.01, 45, Plot.AztInc);
    // The maximum is read first because it is the upper limit for the minimum: with a maximum of 5
    // km, a typed minimum of 8 becomes 5. The azimuths are limited separately, so 350 to 10 stays
    // as typed.
    ReadWithin(Text7, 0.01, 1000, Plot.DMax);
    ReadWithin(Text6, 0.001, Plot.DMax, Plot.DMin);
    // The heights are limited after reading, so the range also applies to a stored value kept
    // because the text was no number. A typed 0 becomes 0.5.
    Plot.SensorH = static_cast<float>(Within(Plot.SensorH, 0.5, 99999));
    Plot.TargetH = static_cast<float>(Within(Plot.TargetH, 0.5, 99999));
    // 0 is no outline, 1 thin, 2 thick; Form_Load tests the same values.
    Plot.Contour = CheckValue(Check1(1)) == 0 ? 0 : Check1(1)->font().bold() ? 2 : 1;
    // Only bits 1 (fill) and 2 (solid) belong to this window, and the others are kept: 6 with fill
    // ticked and solid cleared becomes 4 + 1 = 5.
    Plot.Area = static_cast<int16_t>((Plot.Area & ~3) | (CheckValue(Check1(2)) == 1 ? 1 : 0) |
                                     (CheckValue(Check1(3)) == 1 ? 2 : 0));
    Plot.ColorContour = static_cast<int32_t>(TextColour(Check1(1)));
    Plot.VisualColor = static_cast<int32_t>(TextColour(Check1(2)));
    // Here the minimum goes first, since it is the lower limit for the maximum: with a minimum of
    // 10, a typed maximum of 5 becomes 10.
    ReadWithin(Text8, -89, 89, VisualAngleMin);
    ReadWithin(Text9, VisualAngleMin, 89, VisualAngleMax);
    accept();
}

void ShowVisualCoverage(QWidget* owner) {
    frmVisual dlg(owner);
    if (RunModal(dlg) == QDialog::Accepted) VisualCoverage();
}

}  // namespace vantrel
