/*
 * Collects the choices for distance rings and hands them to DrawRings. The constructor fills the
 * controls from the saved settings and from the shared Units, UnitCombFlags and CurrentUnit; the
 * click handlers then keep the optional boxes and the colour swatch in step with the choices.
 * Command1_Click checks the step, writes the flags, CurrentUnit and the settings, and leaves the
 * drawing's values in public fields. ShowDistanceRings copies those fields and draws once the
 * dialog is gone. The centres travel through the shared CurrentUnit and flags, not as arguments.
 */
#include "pictools/frmCircle.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/nettables.h"
#include "pictools/drawrings.h"
#include "pictures/frmPic.h"
#include "toolkit/controls.h"
#include "toolkit/modalrunner.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Red sits in the low byte, as SetSwatch unpacks it: red 200, green 180, blue 160.
constexpr int32_t kDefaultContour = 200 + 180 * 256 + 160 * 65536;

// The size limit comes before the cast because converting a double outside int's range is
// undefined. Such a value, or one that is no number, gives def.
int SettingInt(const char* key, int def) {
    const double v = Val(GetSettingValue(key, std::to_string(def)));
    return std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int>(v) : def;
}

// Index 0 of Units is not counted. An empty table gives -1, so loops from 1 to UnitCount() do not
// run.
int UnitCount() { return static_cast<int>(Units.size()) - 1; }

// Grows the flags to one per entry of Units, new ones 0, and never shrinks them. The dialog
// indexes them by unit number without a size test, so this has to run first.
void EnsureCombFlags() {
    if (UnitCombFlags.size() < Units.size()) UnitCombFlags.resize(Units.size(), 0);
}

// The object name joins name and index, as in Option1_3. Radio buttons sharing a parent exclude
// one another, so passing the group box as parent keeps the three groups independent.
QRadioButton* Option(QWidget* parent, const char* name, int index, const std::string& caption) {
    auto* b = new QRadioButton(ToQ(caption), parent);
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index));
    return b;
}

}  // namespace

frmCircle::frmCircle(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmCircle"));
    setWindowTitle(ToQ(L("Mostrar anéis de distância")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    auto* frame1 = new QGroupBox(ToQ(L("Unidade de medida")), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(frame1);
    // The empty first entry lets the array index equal the unit index that DrawRings receives.
    const char* units[] = {"", "Metro", "Kilômetro", "Milha Náutica", "Pé", "Milha"};
    for (int i = 1; i <= 5; ++i) f1->addWidget(Option1[i] = Option(frame1, "Option1", i, L(units[i])));

    auto* frame2 = new QGroupBox(ToQ(L("Passo de distância")), this);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QGridLayout(frame2);
    const char* steps[] = {"", "1", "10", "100", "Outro"};
    // Button i goes in row i - 1, which puts "Outro" in row 3 beside its text box.
    for (int i = 1; i <= 4; ++i) f2->addWidget(Option2[i] = Option(frame2, "Option2", i, L(steps[i])), i - 1, 0);
    Text1 = new QLineEdit(frame2);
    Text1->setObjectName(QStringLiteral("Text1"));
    f2->addWidget(Text1, 3, 1);
    Label1 = new QLabel(ToQ(L("Limite máximo")), frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    f2->addWidget(Label1, 4, 0);
    Text2 = new QLineEdit(frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    f2->addWidget(Text2, 4, 1);

    auto* frame3 = new QGroupBox(ToQ(L("Centro")), this);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* f3 = new QVBoxLayout(frame3);
    f3->addWidget(Option3[1] = Option(frame3, "Option3", 1, L("Posição do cursor")));
    f3->addWidget(Option3[2] = Option(frame3, "Option3", 2, L("Posição da estação")));
    List1 = new QListWidget(frame3);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMinimumHeight(90);
    f3->addWidget(List1);

    Check1 = new QCheckBox(ToQ(L("Mostrar rótulos")), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(ToQ(L("Transparente")), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check3 = new QCheckBox(ToQ(L(" Anéis")), this);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check4 = new QCheckBox(ToQ(L(" Radiais")), this);
    Check4->setObjectName(QStringLiteral("Check4"));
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
    // Enter presses this button; the other push buttons have autoDefault off so that they do not
    // take Enter over when focused.
    Command1->setDefault(true);
    Command2 = new QPushButton(ToQ(L("Cancelar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setAutoDefault(false);

    auto* checks = new QVBoxLayout;
    checks->addWidget(Check1);
    checks->addWidget(Check2);
    checks->addWidget(Check3);
    checks->addWidget(Check4);
    auto* colour = new QHBoxLayout;
    colour->addWidget(Command3);
    colour->addWidget(Shape1);
    checks->addLayout(colour);
    checks->addStretch(1);
    checks->addWidget(Command1);
    checks->addWidget(Command2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(frame1, 0, 0);
    grid->addWidget(frame2, 0, 1);
    grid->addWidget(frame3, 1, 0, 1, 2);
    grid->addLayout(checks, 0, 2, 2, 1);

    for (int i = 1; i <= 4; ++i) OnClick(Option2[i], [this] { Option2_Click(); });
    for (int i = 1; i <= 2; ++i) OnClick(Option3[i], [this] { Option3_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    // Moving through the list changes which unit the swatch shows, so the colour follows the
    // current row, not the check marks.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { UpdateColor(); });

    // The boxes shown by the choices keep their room while hidden: the window's size is fixed.
    for (QWidget* w : {static_cast<QWidget*>(Text1), static_cast<QWidget*>(Label1), static_cast<QWidget*>(Text2),
                       static_cast<QWidget*>(List1), static_cast<QWidget*>(Check2)}) {
        QSizePolicy sp = w->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        w->setSizePolicy(sp);
    }

    // Runs before the saved texts and the unit names go in, so it meets only the dialog's own
    // captions.
    TranslateForm(this);
    SetCheckValue(Check1, SettingInt("CircleLabel", 1) == 1 ? 1 : 0);
    SetCheckValue(Check2, SettingInt("CircleTrans", 0) == 1 ? 1 : 0);
    SetCheckValue(Check3, SettingInt("CircleShow", 1) == 1 ? 1 : 0);
    SetCheckValue(Check4, SettingInt("CircleRadial", 0) == 1 ? 1 : 0);
    // A stored number out of range checks no button in its group. Command1_Click then falls back
    // to 2 for either, the same as the defaults here.
    const int unit = SettingInt("CircleUnit", 2), step = SettingInt("CircleStep", 2);
    if (unit >= 1 && unit <= 5) Option1[unit]->setChecked(true);
    if (step >= 1 && step <= 4) Option2[step]->setChecked(true);
    Text1->setText(ToQ(GetSettingValue("CircleOther", "1")));
    Text2->setText(ToQ(GetSettingValue("CircleMax", "10")));

    EnsureCombFlags();
    // Units go in from 1 upwards, so unit k sits in row k - 1; the other methods rely on this when
    // they convert between the two.
    for (int k = 1; k <= UnitCount(); ++k) {
        auto* item = new QListWidgetItem(ToQ(TrimText(Units[static_cast<size_t>(k)].Name)), List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState((UnitCombFlags[static_cast<size_t>(k)] & 1) ? Qt::Checked : Qt::Unchecked);
    }
    // -1 stands for several units and selects no row. Any other value that names no listed unit, 0
    // included, turns into the cursor choice.
    if ((CurrentUnit >= 1 && CurrentUnit <= UnitCount()) || CurrentUnit == -1) {
        Option3[2]->setChecked(true);
        if (CurrentUnit > 0) List1->setCurrentRow(CurrentUnit - 1);
    } else {
        Option3[1]->setChecked(true);
        CurrentUnit = 0;
    }
    // These calls bring the visible boxes and the swatch in line with the values just loaded, and
    // must come before the size is fixed.
    Option2_Click();
    Check1_Click();
    Option3_Click();
    adjustSize();
    setFixedSize(sizeHint());
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// Keeps the low 24 bits, red lowest, and paints the frame with them. swatch_ is also what
// Command1_Click passes on as Colour.
void frmCircle::SetSwatch(int32_t colour) {
    swatch_ = colour & 0xFFFFFF;
    QPalette pal = Shape1->palette();
    pal.setColor(QPalette::Window, QColor(swatch_ & 0xFF, (swatch_ >> 8) & 0xFF, (swatch_ >> 16) & 0xFF));
    Shape1->setPalette(pal);
}

void frmCircle::UpdateColor() {
    if (Option3[1]->isChecked()) {
        SetSwatch(SettingInt("ContourCol", kDefaultContour));
        return;
    }
    // With no current row, currentRow() is -1 and k is 0, so the swatch keeps its colour.
    const int k = List1->currentRow() + 1;
    if (k >= 1 && k <= UnitCount()) SetSwatch(Units[static_cast<size_t>(k)].BackColor);
}

// The maximum belongs to "Outro" alone; for the fixed steps Command1_Click sets Maximum to 0, so a
// hidden limit has no effect.
void frmCircle::Option2_Click() {
    const bool other = Option2[4]->isChecked();
    Text1->setVisible(other);
    Label1->setVisible(other);
    Text2->setVisible(other);
}

// The centre decides where the colour comes from, so the swatch is refreshed along with the list.
void frmCircle::Option3_Click() {
    List1->setVisible(Option3[2]->isChecked());
    UpdateColor();
}

// Transparency matters only for label boxes. Hiding Check2 leaves its value as it was, and that
// value still goes into Options.
void frmCircle::Check1_Click() { Check2->setVisible(Check1->isChecked()); }

// For the cursor the new colour stays in the swatch until "Mostrar" stores it. For a unit it is
// written into Units at once and the network is marked as modified, so "Cancelar" does not undo
// it.
void frmCircle::Command3_Click() {
    if (Option3[1]->isChecked()) {
        SetSwatch(PickColor(swatch_));
        return;
    }
    const int k = List1->currentRow() + 1;
    if (k < 1 || k > UnitCount()) return;
    Units[static_cast<size_t>(k)].BackColor = PickColor(Units[static_cast<size_t>(k)].BackColor) & 0xFFFFFF;
    NetModified = true;
    UpdateColor();
}

// The step is checked before anything is stored, so a rejected entry leaves the dialog open with
// flags, CurrentUnit and settings untouched.
void frmCircle::Command1_Click() {
    int choice = 2;
    for (int i = 1; i <= 4; ++i)
        if (Option2[i]->isChecked()) choice = i;
    // The step of "Outro" must be a positive number: the rings are counted out in whole steps.
    float other = 0;
    if (choice == 4) {
        bool ok = false;
        const double v = ParseLocaleNumber(FromQ(Text1->text()), &ok);
        // The value is tested again as a float because that is what DrawRings receives: 1e-60 is
        // positive as a double but 0 as a float.
        if (!ok || !std::isfinite(v) || !(v > 0) || !std::isfinite(static_cast<float>(v)) ||
            !(static_cast<float>(v) > 0)) {
            LangMsgBox(L("Passo de distância inválido: ") + FromQ(Text1->text()), mb::Exclamation);
            Text1->setFocus();
            return;
        }
        other = static_cast<float>(v);
    }

    EnsureCombFlags();
    int checked = 0;
    // Only bit 0 of each flag changes; the other bits are kept. CurrentUnit ends as the last
    // checked unit, or -1 when there are several: with units 2 and 5 checked it becomes 2, then 5,
    // then -1. With none checked it keeps its value.
    for (int k = 1; k <= UnitCount() && k <= List1->count(); ++k) {
        int16_t& flag = UnitCombFlags[static_cast<size_t>(k)];
        if (List1->item(k - 1)->checkState() == Qt::Checked) {
            flag = static_cast<int16_t>(flag | 1);
            CurrentUnit = static_cast<int16_t>(k);
            ++checked;
        } else {
            flag = static_cast<int16_t>(flag & ~1);
        }
    }
    if (checked > 1) CurrentUnit = -1;

    Unit = 2;
    for (int i = 1; i <= 5; ++i)
        if (Option1[i]->isChecked()) Unit = static_cast<int16_t>(i);
    // The weights are the ringopt bits: labels 1, transparent 2, radials 4, rings 8. Labels and
    // rings together give 9.
    Options = static_cast<int16_t>(CheckValue(Check1) + 2 * CheckValue(Check2) + 8 * CheckValue(Check3) +
                                   4 * CheckValue(Check4));
    Colour = static_cast<uint32_t>(swatch_);
    bool okMax = false;
    const double maximum = ParseLocaleNumber(FromQ(Text2->text()), &okMax);
    // An empty or unreadable limit counts as 0, which DrawRings takes as no maximum, so unlike the
    // step it raises no message.
    Maximum = okMax && std::isfinite(maximum) ? static_cast<float>(maximum) : 0.0f;
    SaveSettingValue("CircleUnit", std::to_string(Unit));
    SaveSettingValue("CircleStep", std::to_string(choice));
    SaveSettingValue("CircleLabel", std::to_string(CheckValue(Check1)));
    SaveSettingValue("CircleTrans", std::to_string(CheckValue(Check2)));
    SaveSettingValue("CircleShow", std::to_string(CheckValue(Check3)));
    SaveSettingValue("CircleRadial", std::to_string(CheckValue(Check4)));
    SaveSettingValue("ContourCol", std::to_string(swatch_));
    SaveSettingValue("CircleMax", FromQ(Text2->text()));
    // The loop above may have set CurrentUnit from the check marks even with the cursor chosen, so
    // 0 has to be written after it.
    if (Option3[1]->isChecked()) CurrentUnit = 0;

    if (choice == 4) {
        Step = other;
        SaveSettingValue("CircleOther", FromQ(Text1->text()));
    } else {
        // Choice 1 gives 1, 2 gives 10 and 3 gives 100, in the chosen unit.
        Step = choice == 1 ? 1.0f : choice == 2 ? 10.0f : 100.0f;
        Maximum = 0;
    }
    // Set just before closing; after "Cancelar" it stays false and ShowDistanceRings draws
    // nothing.
    DrawRequested = true;
    accept();
}

void frmCircle::Command2_Click() { reject(); }

void ShowDistanceRings(QWidget* owner, const std::function<frmPic*()>& target) {
    bool draw = false;
    int16_t unit = 2, options = 0;
    float step = 10, maximum = 0;
    uint32_t colour = 0;
    {
        // The inner block destroys the dialog before drawing starts, so the values are copied out
        // first. DrawRings lets events through and may ask its keep question, by then without this
        // window.
        frmCircle dialog(owner);
        RunModal(dialog);
        draw = dialog.DrawRequested;
        unit = dialog.Unit;
        step = dialog.Step;
        options = dialog.Options;
        colour = dialog.Colour;
        maximum = dialog.Maximum;
    }
    if (!draw) return;
    // The target is asked for after the dialog has closed; an empty function or a null picture
    // means nothing is drawn.
    if (frmPic* pic = target ? target() : nullptr) DrawRings(*pic, unit, step, options, colour, maximum);
}

}  // namespace vantrel
