/*
 * Lets the user set up and start a coverage computation in which a second transmitter interferes
 * with the wanted one at a mobile unit. Form_Load fills the controls from settings and shared
 * globals, and Combo1_Click lists the nets that the three chosen units have in common, without
 * which Command2 stays disabled. Some handlers write to the globals at once, such as the antenna
 * tables, CovOptions, IntfMinSI and CombCellSize, and those changes outlast a cancel. The
 * threshold, colours, units, net and delays wait for Command2_Click, which also saves the settings
 * and sets RunRequested. ShowInterferenceCoverage starts the computation once the dialog has
 * closed.
 */
#include "coverage/frmInterference.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "coverage/interference.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/frmPic.h"
#include "toolkit/modalrunner.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

// Sizes are given in twips and rounded to whole pixels; at 15 twips to the pixel, 900 becomes 60.
int Px(double twips) { return static_cast<int>(std::lround(TwipsToPixelsX(twips))); }
int Py(double twips) { return static_cast<int>(std::lround(TwipsToPixelsY(twips))); }

// The caption must come in ready translated, since some callers add a unit sign to it. NewCheck
// differs: it takes the raw caption and translates it itself.
QLabel* NewLabel(const char* name, const std::string& caption, QWidget* parent) {
    auto* l = new QLabel(ToQ(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
QLineEdit* NewBox(const char* name, QWidget* parent) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setFixedWidth(Px(900));
    return t;
}
QCheckBox* NewCheck(const char* name, const char* caption, QWidget* parent) {
    auto* c = new QCheckBox(ToQ(L(caption)), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}
QComboBox* NewCombo(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

void PaintSwatch(QLabel* swatch, int32_t colour) {
    // Red is the lowest byte: 65535 gives red 255, green 255 and blue 0, which is yellow. The
    // unsigned type keeps the shifts free of sign bits.
    const auto c = static_cast<uint32_t>(colour);
    // This property is the real store of the colour, which SwatchColour reads back; the style
    // sheet only shows it. A swatch must therefore be coloured through PaintSwatch alone.
    swatch->setProperty("FillColor", static_cast<qlonglong>(colour));
    swatch->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); border: 1px solid black;")
                              .arg(c & 0xFF)
                              .arg((c >> 8) & 0xFF)
                              .arg((c >> 16) & 0xFF));
}
int32_t SwatchColour(const QLabel* swatch) { return static_cast<int32_t>(swatch->property("FillColor").toLongLong()); }

// The number text of a setting ("." separator).
std::string SettingNumber(double v) { return PlainNumber(static_cast<float>(v)); }

// Entry 0 of Units is not a unit, so a table with one entry or none has no valid number. It also
// guards the signed value before it is used as an index.
bool ValidUnit(int u) { return u >= 1 && static_cast<size_t>(u) < Units.size(); }

// The value of a box taken over by the run: the number read, or nothing for a text that is none.
bool BoxNumber(QLineEdit* box, double& v) {
    bool ok = false;
    // The value is overwritten even when the text is no number, so callers must look at the result
    // before they use it.
    v = ParseLocaleNumber(FromQ(box->text()), &ok);
    return ok;
}

}  // namespace

// Builds the controls frame by frame, connects the handlers and only then calls Form_Load, whose
// settings of lists and boxes rely on both.
frmInterference::frmInterference(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmInterference"));
    setWindowTitle(ToQ(L("Cobertura interferente")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    // Criteria.
    Frame4 = new QGroupBox(
        ToQ(L("Cobertura baseada na taxa de Sinal por Inteferência (S/I) solicitada ou retardo de tempo aceitável ")),
        this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    auto* cg = new QGridLayout(Frame4);
    auto* units = new QHBoxLayout;
    // The order is fixed: the index of a unit is what Plot.ThresholdMode stores and what
    // Option1_Click and Command2_Click choose their ranges by.
    const std::string unitCaptions[4] = {"S-Unit", "dBm", MicrovoltSign, "dB" + MicrovoltSign + "/m"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(ToQ(unitCaptions[i]), Frame4);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        units->addWidget(b);
        Option1.Add(i, b);
    }
    cg->addLayout(units, 0, 0, 1, 4);
    Text1 = NewBox("Text1", Frame4);
    Text2 = NewBox("Text2", Frame4);
    Text3 = NewBox("Text3", Frame4);
    cg->addWidget(NewLabel("Label11", L("Sinal mínimo ( >= )"), Frame4), 1, 0);
    cg->addWidget(Text1, 1, 1);
    cg->addWidget(NewLabel("Label14", L("S/I mínima (dB)"), Frame4), 2, 0);
    cg->addWidget(Text2, 2, 1);
    cg->addWidget(NewLabel("Label6", L("Tamanho da imagem (pixels)"), Frame4), 3, 0);
    cg->addWidget(Text3, 3, 1);
    Check3 = NewCheck("Check3", "Retardo de tempo", Frame4);
    cg->addWidget(Check3, 4, 0);
    Label8 = NewLabel("Label8", L("Retardo máximo (seg)"), Frame4);
    Text6 = NewBox("Text6", Frame4);
    cg->addWidget(Label8, 5, 0);
    cg->addWidget(Text6, 5, 1);
    // The index ties swatch, button and caption to a colour: 0 is Plot.ColorArea, 1 IntfFailColor
    // and 2 IntfDelayOkColor.
    const char* swatchCaptions[3] = {"S/I suficiente", "S/I insufuciente", "S/I insuficiente, mas com retardo aceitável"};
    for (int i = 0; i < 3; ++i) {
        auto* sw = new QLabel(Frame4);
        sw->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        sw->setFixedSize(Px(300), Py(240));
        Shape1.Add(i, sw);
        auto* b = new QPushButton(ToQ(L("Cor")), Frame4);
        b->setObjectName(QStringLiteral("Command1_%1").arg(i));
        b->setAutoDefault(false);
        Command1.Add(i, b);
        QLabel* caption = NewLabel(i == 0 ? "Label19" : i == 1 ? "Label2" : "Label3", L(swatchCaptions[i]), Frame4);
        // Only the third caption is kept in a member, because Check3_Click hides it together with
        // its swatch and button.
        if (i == 2) Label3 = caption;
        cg->addWidget(sw, 1 + i, 2);
        cg->addWidget(b, 1 + i, 3);
        cg->addWidget(caption, 1 + i, 4);
    }
    auto* none = new QLabel(Frame4);
    none->setObjectName(QStringLiteral("Label17"));
    none->setText(ToQ(L("Sem cor")));
    cg->addWidget(none, 4, 3);
    cg->addWidget(NewLabel("Label15", L("Sinal insuficiente"), Frame4), 4, 4);

    // Transmitters and mobile.
    auto txFrame = [this](const char* name, const char* caption, int index, QComboBox*& pattern, QLineEdit*& azt,
                          QLineEdit*& elv, QLabel*& aztLabel, QLabel*& elvLabel, QCheckBox*& show, QPushButton*& view,
                          QLabel*& delayLabel, QLineEdit*& delay, const char* names[8]) {
        // Makes the frame of one transmitter and hands its controls back through the reference
        // parameters, so both frames are laid out alike. The names array goes by position: unit
        // list, its caption, pattern list, its caption, azimuth label and box, elevation label and
        // box.
        auto* f = new QGroupBox(ToQ(L(caption)), this);
        f->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(f);
        QComboBox* unit = NewCombo(names[0], f);
        // The index is the role of the unit throughout the dialog: 0 wanted, 1 interfering, and 2
        // for the mobile added below.
        Combo1.Add(index, unit);
        // Each list under its caption, across the frame: room for a name of 20 capitals.
        g->addWidget(NewLabel(names[1], L("Estação Tx"), f), 0, 0, 1, 2);
        g->addWidget(unit, 1, 0, 1, 2);
        pattern = NewCombo(names[2], f);
        g->addWidget(NewLabel(names[3], L("Diagrama de irradiação"), f), 2, 0, 1, 2);
        g->addWidget(pattern, 3, 0, 1, 2);
        aztLabel = NewLabel(names[4], L("Azimute ") + " (" + DegreeSign + ")", f);
        azt = NewBox(names[5], f);
        elvLabel = NewLabel(names[6], L("Ângulo de elevação") + " (" + DegreeSign + ")", f);
        elv = NewBox(names[7], f);
        g->addWidget(aztLabel, 4, 0);
        g->addWidget(azt, 4, 1);
        g->addWidget(elvLabel, 5, 0);
        g->addWidget(elv, 5, 1);
        show = NewCheck(index == 0 ? "Check1" : "Check2", "Mostrar diagrama", f);
        g->addWidget(show, 6, 0);
        view = new QPushButton(ToQ(L("Visualizar diagrama")), f);
        view->setObjectName(index == 0 ? QStringLiteral("Command4") : QStringLiteral("Command5"));
        view->setAutoDefault(false);
        g->addWidget(view, 6, 1);
        delayLabel = NewLabel(index == 0 ? "Label18" : "Label20", L("Retardo de ativação (seg)"), f);
        delay = NewBox(index == 0 ? "Text7" : "Text8", f);
        g->addWidget(delayLabel, 7, 0);
        g->addWidget(delay, 7, 1);
        return f;
    };
    // The order must match the positions read in txFrame; a swapped pair would give controls each
    // other's object names.
    const char* wantedNames[8] = {"Combo1_0", "Label4", "Combo4", "Label10", "Label5", "Text4", "Label22", "Text10"};
    const char* interfererNames[8] = {"Combo1_1", "Label9", "Combo5", "Label13", "Label12", "Text5", "Label21", "Text9"};
    Frame2 = txFrame("Frame2", "Sinal desejado", 0, Combo4, Text4, Text10, Label5, Label22, Check1, Command4, Label18,
                     Text7, wantedNames);
    Frame5 = txFrame("Frame5", "Sinal interferente", 1, Combo5, Text5, Text9, Label12, Label21, Check2, Command5,
                     Label20, Text8, interfererNames);
    Frame6 = new QGroupBox(ToQ(L("Móvel")), this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    auto* mg = new QGridLayout(Frame6);
    Combo1.Add(2, NewCombo("Combo1_2", Frame6));
    mg->addWidget(NewLabel("Label16", L("Estação móvel Rx"), Frame6), 0, 0, 1, 2);
    mg->addWidget(Combo1(2), 1, 0, 1, 2);
    Combo6 = NewCombo("Combo6", Frame6);
    mg->addWidget(NewLabel("Label7", L("Em rede"), Frame6), 2, 0, 1, 2);
    mg->addWidget(Combo6, 3, 0, 1, 2);
    Label1 = NewLabel("Label1", "", Frame6);
    Label1->setStyleSheet(QStringLiteral("color: blue;"));
    mg->addWidget(Label1, 4, 0, 1, 2);
    Check8 = NewCheck("Check8", "Utilizar configuração de antena da rede", Frame6);
    Check6 = NewCheck("Check6", "Mostrar plano de fundo", Frame6);
    Check7 = NewCheck("Check7", "Pequeno", Frame6);
    Check4 = NewCheck("Check4", "Sólido", Frame6);
    mg->addWidget(Check8, 5, 0, 1, 2);
    mg->addWidget(Check6, 6, 0);
    mg->addWidget(Check7, 6, 1);
    mg->addWidget(Check4, 7, 0);

    // Mode and buttons.
    Frame3 = new QGroupBox(ToQ(L("Modo")), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    auto* modeLayout = new QVBoxLayout(Frame3);
    const char* modeCaptions[2] = {"Toda a imagem", "Seleção"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QRadioButton(ToQ(L(modeCaptions[i])), Frame3);
        b->setObjectName(QStringLiteral("Option3_%1").arg(i));
        modeLayout->addWidget(b);
        Option3.Add(i, b);
    }
    Command2 = new QPushButton(ToQ(L("Mostrar")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Enter presses this button; the others give up autoDefault so that the focus on one of them
    // does not change that.
    Command2->setDefault(true);
    Command3 = new QPushButton(ToQ(L("Cancelar")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);
    Command6 = new QPushButton(ToQ(L("Inverter")), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(Frame4, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Command2);
    side->addWidget(Command3);
    side->addWidget(Frame3);
    side->addStretch(1);
    top->addLayout(side);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Frame2);
    bottom->addWidget(Frame5);
    bottom->addWidget(Frame6);
    auto* swap = new QHBoxLayout;
    swap->addStretch(1);
    swap->addWidget(Command6);
    swap->addStretch(2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(bottom);
    all->addLayout(swap);
    // Takes the larger of the designed size and what the layout asks for, so captions longer than
    // the design allows for are not cut. At 15 twips to the pixel the design is 699 by 472.
    setFixedSize(std::max(Px(10485), sizeHint().width()), std::max(Py(7080), sizeHint().height()));

    // Handlers.
    Option1.Connect(&QRadioButton::clicked, [this](int i) { Option1_Click(i); });
    for (int i : {0, 1, 2}) OnClick(Combo1(i), [this, i] { Combo1_Click(i); });
    OnClick(Combo4, [this] { PatternList_Click(0); });
    OnClick(Combo5, [this] { PatternList_Click(1); });
    OnClick(Combo6, [this] { Combo6_Click(); });
    OnClick(Check3, [this] { Check3_Click(); });
    OnClick(Check8, [this] { Check8_Click(); });
    // Writes bit 2 of the flags of the unit listed at this moment, so the choice belongs to the
    // unit and not to the frame. Flags of 5 become 7 with the tick and 5 again without it; the
    // other bits stay.
    OnClick(Check1, [this] {
        const int u = Combo1(0)->currentIndex() + 1;
        // UnitCombFlags is checked on its own, since nothing here makes it as long as Units.
        if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombFlags.size())
            UnitCombFlags[static_cast<size_t>(u)] = static_cast<int16_t>(
                CheckValue(Check1) == 1 ? (UnitCombFlags[static_cast<size_t>(u)] | 2) : (UnitCombFlags[static_cast<size_t>(u)] & ~2));
    });
    OnClick(Check2, [this] {
        const int u = Combo1(1)->currentIndex() + 1;
        if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombFlags.size())
            UnitCombFlags[static_cast<size_t>(u)] = static_cast<int16_t>(
                CheckValue(Check2) == 1 ? (UnitCombFlags[static_cast<size_t>(u)] | 2) : (UnitCombFlags[static_cast<size_t>(u)] & ~2));
    });
    // Connects a box to one bit of CovOptions. setWhenTicked false turns the sense round: Check6
    // shows the background when ticked, so its tick clears NoPatternDisc. The inner handler
    // captures by value because it outlives these local names.
    auto optionBit = [](QCheckBox* box, int16_t bit, bool setWhenTicked) {
        OnClick(box, [box, bit, setWhenTicked] {
            const bool ticked = CheckValue(box) == 1;
            if (ticked == setWhenTicked) CovOptions = static_cast<int16_t>(CovOptions | bit);
            else CovOptions = static_cast<int16_t>(CovOptions & ~bit);
        });
    };
    optionBit(Check4, covopt::Solid, true);
    optionBit(Check6, covopt::NoPatternDisc, false);
    optionBit(Check7, covopt::SmallPattern, true);
    OnClick(Option3(0), [] { CovSelectionOnly = 0; });
    // The global holds -1 for yes and 0 for no.
    OnClick(Option3(1), [] { CovSelectionOnly = -1; });
    OnChange(Text1, [this] {
        // One pair of limits for each unit of Option1, in its order. They match the limits in
        // Command2_Click, which takes the value over; here the text is only checked.
        static const double lo[4] = {1, -200, 1e-20, -9}, hi[4] = {60, -10, 1e20, 200};
        int unit = 1;
        for (int i = 0; i < 4; ++i)
            if (Option1(i)->isChecked()) unit = i;
        CheckNumericBox(lo[unit], hi[unit], Text1);
    });
    // Taken over as it is typed; Command2_Click saves this global and does not read the box again.
    OnChange(Text2, [this] { IntfMinSI = static_cast<float>(CheckNumericBox(-500, 500, Text2)); });
    // Halves go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    OnChange(Text3, [this] { CombCellSize = static_cast<int16_t>(RoundHalfEven(CheckNumericBox(1, 50, Text3))); });
    auto angleBox = [this](QLineEdit* box, int list, bool azimuth) {
        OnChange(box, [this, box, list, azimuth] {
            // The unit is looked up at each change, so the angle goes to whichever unit the list
            // shows then.
            const int u = Combo1(list)->currentIndex() + 1;
            const double v = azimuth ? CheckNumericBox(0, 359.999, box) : CheckNumericBox(-90, 90, box);
            // The limits are applied to the box before this test, so they hold even while no unit
            // is listed.
            if (!ValidUnit(u)) return;
            auto& table = azimuth ? UnitCombAntAzt : UnitCombAntElv;
            if (static_cast<size_t>(u) < table.size()) table[static_cast<size_t>(u)] = static_cast<float>(v);
        });
        EnableConversionClick(box, 2);
    };
    angleBox(Text4, 0, true);
    angleBox(Text10, 0, false);
    angleBox(Text5, 1, true);
    angleBox(Text9, 1, false);
    Command1.Connect(&QPushButton::clicked, [this](int i) { Command1_Click(i); });
    connect(Command4, &QPushButton::clicked, this, [this] { ShowPattern(0); });
    connect(Command5, &QPushButton::clicked, this, [this] { ShowPattern(1); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { reject(); });

    // Must stay last: every control exists and every handler is connected by now.
    Form_Load();
}

void frmInterference::Form_Load() {
    loading_ = true;
    TranslateForm(this);
    // The eight settings.
    CovLevelLow = static_cast<float>(Val(GetSettingValue("CovLow", "-107")));
    // The limits are those of int16_t. They are applied before the cast because converting a
    // number outside the range of the target type is undefined; a stored 99999 becomes 32767.
    InterferingUnit = static_cast<int16_t>(std::clamp(Val(GetSettingValue("IntfUnit", "3")), -32768.0, 32767.0));
    // The limits lie just inside the range of int32_t, for the same reason.
    IntfFailColor = static_cast<int32_t>(std::clamp(Val(GetSettingValue("IntfColor", "255")), -2.0e9, 2.0e9));
    IntfMinSI = static_cast<float>(Val(GetSettingValue("IntfSI", "10")));
    IntfMaxDelay = static_cast<float>(Val(GetSettingValue("IntfAD", "0")));
    IntfDelayOkColor = static_cast<int32_t>(std::clamp(Val(GetSettingValue("IntfADcol", "65535")), -2.0e9, 2.0e9));
    IntfTxDelay1 = static_cast<float>(Val(GetSettingValue("IntfTO1", "0")));
    IntfTxDelay2 = static_cast<float>(Val(GetSettingValue("IntfTO2", "0")));
    // A stored value that is not finite is replaced by the default used above for a missing
    // setting.
    if (!std::isfinite(IntfMinSI)) IntfMinSI = 10;

    // Comes after CovLevelLow has been read, since Option1_Click writes that level into Text1.
    SetOptionValue(Option1(std::clamp<int>(Plot.ThresholdMode, 0, 3)), true);
    // All three lists take the units in table order from 1, so row k is unit k + 1. The handlers
    // count on this, and a sorted or filtered list would break them.
    for (size_t u = 1; u < Units.size(); ++u)
        for (int i : {0, 1, 2}) ListAdd(Combo1(i), TrimText(Units[u].Name));
    const std::vector<std::string> patterns = AntennaListNames();
    for (const std::string& p : patterns) {
        ListAdd(Combo4, p);
        ListAdd(Combo5, p);
    }
    // Unit 0 falls back to the first row, while a unit beyond the list leaves no selection: with
    // five units, LinkUnitA 7 gives -1. An empty list gives -1 too. The two lists below follow the
    // same rule.
    SetListIndex(Combo1(0), std::max(0, LinkUnitA - 1) < Combo1(0)->count() ? std::max(0, LinkUnitA - 1) : -1);
    SetListIndex(Combo1(1),
                 std::max(0, InterferingUnit - 1) < Combo1(1)->count() ? std::max(0, InterferingUnit - 1) : -1);
    SetListIndex(Combo1(2), std::max(0, LinkUnitB - 1) < Combo1(2)->count() ? std::max(0, LinkUnitB - 1) : -1);
    SelectAllText(std::min(50.0, std::max(-50.0, static_cast<double>(IntfMinSI))), Text2);
    SelectAllText(static_cast<double>(CombCellSize), Text3);
    PaintSwatch(Shape1(0), Plot.ColorArea);
    PaintSwatch(Shape1(1), IntfFailColor);
    PaintSwatch(Shape1(2), IntfDelayOkColor);
    frmPic* pic = CurrentPicture.data();
    // The selection mode is offered only when the current picture shows a selection frame. Without
    // a picture the test stops at the null pointer.
    const bool selection = pic && pic->Shape2().visible;
    Option3(1)->setEnabled(selection);
    if (selection) SetOptionValue(Option3(1), true);
    else {
        // setChecked does not emit clicked, so the handler of Option3 does not run and
        // CovSelectionOnly is set by hand.
        Option3(0)->setChecked(true);
        CovSelectionOnly = 0;
    }
    SelectAllSingle(IntfMaxDelay, Text6);
    SelectAllSingle(IntfTxDelay1, Text7);
    SelectAllSingle(IntfTxDelay2, Text8);
    // Called directly because an unticked box that stays unticked gives no click, and the delay
    // controls would otherwise remain visible.
    Check3_Click();
    // A stored delay above 0 is the only sign that the delay mode was in use; Command2_Click
    // stores 0 when it is off.
    if (IntfMaxDelay > 0) SetCheckValue(Check3, 1);
    // Turned round against the other boxes, because the bit says that the background is left out.
    SetCheckValue(Check6, (CovOptions & covopt::NoPatternDisc) ? 0 : 1);
    SetCheckValue(Check7, (CovOptions & covopt::SmallPattern) ? 1 : 0);
    // Comes after the unit, net and pattern lists are filled, since Check8_Click may go on to
    // apply the antennas of the listed net.
    SetCheckValue(Check8, (CovOptions & covopt::NetworkAntennas) ? 1 : 0);
    SetCheckValue(Check4, (CovOptions & covopt::Solid) ? 1 : 0);
    loading_ = false;
}

// Shows CovLevelLow in the unit just chosen, or a default where the stored level does not belong
// to that unit. It starts from the stored level and not from the text in the box, so a number
// typed under the former unit is replaced.
void frmInterference::Option1_Click(int index) {
    std::string shown;
    const float low = CovLevelLow;
    // Dbm levels are negative here, so a level of 0 or more comes from another unit and is
    // replaced by -107.
    const double dbm = low >= 0 ? -107 : std::clamp<double>(low, -200, -10);
    switch (index) {
    case 0:
        // A stored 9 is shown as 9, while a stored -107 is no such level and gives 1.
        shown = FormatSigned(low > 0 ? std::clamp<double>(low, 1, 60) : 1, "0");
        break;
    case 1:
        shown = FormatSigned(dbm, "0.0");
        break;
    case 2:
        // Turns dBm into microvolts, with -107 dBm as 1: -87 dBm lies 20 dB higher and gives 10.
        // Command2_Click holds the reverse formula, and the two must be changed together.
        shown = FormatSigned(std::pow(10.0, (dbm + 107) / 20), "0.0000");
        break;
    default:
        // Command2_Click stores levels of this unit from -9 up and dBm levels down from -10, so a
        // level of -10 or less is taken as dBm and 50 is shown.
        shown = FormatSigned(low > -10 ? std::clamp<double>(low, -9, 200) : 50, "0");
        break;
    }
    SelectAllText(shown, Text1);
}

// Reads all three lists again whichever one has changed, because the common nets depend on the
// whole set. The index is therefore not needed.
void frmInterference::Combo1_Click(int) {
    // Cleared together with Combo6, as the two belong together: row k of the list is the net in
    // NetChoice[k + 1]. Entry 0 stays 0, which ApplyNetAntennas takes as no net.
    NetChoice.assign(Nets.size() > 0 ? Nets.size() : 1, 0);
    Combo6->clear();
    WantedUnit = static_cast<int16_t>(Combo1(0)->currentIndex() + 1);
    InterfererUnit = static_cast<int16_t>(Combo1(1)->currentIndex() + 1);
    MobileUnit = static_cast<int16_t>(Combo1(2)->currentIndex() + 1);
    int count = 0, chosen = 0;
    const int16_t three[3] = {WantedUnit, InterfererUnit, MobileUnit};
    // A list without a selection gives 0 and fails here. The same unit in two roles is refused as
    // well.
    const bool distinct = WantedUnit > 0 && InterfererUnit > 0 && MobileUnit > 0 && WantedUnit != InterfererUnit &&
                          WantedUnit != MobileUnit && InterfererUnit != MobileUnit;
    if (distinct && ValidUnit(WantedUnit) && ValidUnit(InterfererUnit) && ValidUnit(MobileUnit)) {
        // Bit 1 of the flags must be set in all three units; one unit without it leaves the net
        // list empty.
        const bool enabled = std::all_of(three, three + 3, [](int16_t u) { return (Units[static_cast<size_t>(u)].Flags & 1) != 0; });
        if (enabled) {
            for (size_t j = 1; j < Nets.size(); ++j) {
                const auto net = static_cast<int16_t>(j);
                // Keeps a net only if bit 0x80 of NetRole is set for each of the three units. A
                // pair outside the table counts as no member.
                const bool members = std::all_of(three, three + 3, [net](int16_t u) {
                    return NetRole.InRange(net, u) && (NetRole(net, u) & 0x80) != 0;
                });
                if (!members) continue;
                ListAdd(Combo6, Nets[j].Name);
                // Taken before the count goes up, because list rows start at 0 while NetChoice
                // starts at 1. If nets 2 and 5 are common and LinkNet is 5, then chosen is 1,
                // NetChoice[1] is 2 and NetChoice[2] is 5.
                if (net == LinkNet) chosen = count;
                ++count;
                if (static_cast<size_t>(count) < NetChoice.size()) NetChoice[static_cast<size_t>(count)] = net;
            }
        }
        const bool wantedShows = static_cast<size_t>(WantedUnit) < UnitCombFlags.size() &&
                                 (UnitCombFlags[static_cast<size_t>(WantedUnit)] & 2);
        const bool interfererShows = static_cast<size_t>(InterfererUnit) < UnitCombFlags.size() &&
                                     (UnitCombFlags[static_cast<size_t>(InterfererUnit)] & 2);
        // The ticks follow the units now listed, from the same bit that the handlers of Check1 and
        // Check2 write.
        SetCheckValue(Check1, wantedShows ? 1 : 0);
        SetCheckValue(Check2, interfererShows ? 1 : 0);
    }
    if (count > 0) {
        Label1->setText(ToQ(std::to_string(count) + L(" rede(s) comum(s)")));
        // Selects LinkNet if it is among the common nets, otherwise the first one.
        SetListIndex(Combo6, chosen);
        Command2->setEnabled(true);
    } else {
        Label1->setText(ToQ(L("Sem rede comum")));
        // With no common net there is nothing to run on; Command2_Click also tests for an empty
        // list.
        Command2->setEnabled(false);
    }
    ShowUnitAntennas();
}

// Brings the pattern lists and angle boxes in line with the tables for the wanted and the
// interfering unit. It reads WantedUnit and InterfererUnit, so Combo1_Click must have set them
// first.
void frmInterference::ShowUnitAntennas() {
    auto show = [](int16_t unit, QComboBox* list, QLineEdit* azt, QLineEdit* elv) {
        if (unit <= 0 || !ValidUnit(unit)) return;
        const auto u = static_cast<size_t>(unit);
        // Copied before the list is moved, because PatternList_Click writes the listed entry into
        // UnitCombAnt and the name sought must not change during the search. Upper and lower case
        // count as the same.
        const std::string noted = LowerAscii(u < UnitCombAnt.size() ? UnitCombAnt[u] : std::string());
        // The first entry is the fallback when the noted name is not in the list.
        SetListIndex(list, 0);
        for (int i = 0; i < list->count(); ++i)
            if (LowerAscii(ListGet(list, i)) == noted) {
                SetListIndex(list, i);
                SelectAllSingle(u < UnitCombAntAzt.size() ? UnitCombAntAzt[u] : 0.0f, azt);
                SelectAllSingle(u < UnitCombAntElv.size() ? UnitCombAntElv[u] : 0.0f, elv);
                break;
            }
    };
    show(WantedUnit, Combo4, Text4, Text10);
    show(InterfererUnit, Combo5, Text5, Text9);
}

void frmInterference::PatternList_Click(int which) {
    QComboBox* list = which == 0 ? Combo4 : Combo5;
    const int unit = Combo1(which)->currentIndex() + 1;
    const std::string entry = ListGet(list, list->currentIndex());
    // Notes the pattern for the unit at once, and only when it differs from the one already held.
    if (ValidUnit(unit) && static_cast<size_t>(unit) < UnitCombAnt.size() &&
        UnitCombAnt[static_cast<size_t>(unit)] != entry)
        UnitCombAnt[static_cast<size_t>(unit)] = entry;
    // An antenna that radiates alike in all directions needs no pointing, so its azimuth and
    // elevation boxes are hidden.
    const bool directional = LowerAscii(entry) != "omni.ant";
    QWidget* parts[2][4] = {{Text4, Text10, Label5, Label22}, {Text5, Text9, Label12, Label21}};
    for (QWidget* w : parts[which]) w->setVisible(directional);
}

// A change of net alters the antennas only while Check8 asks for those of the net.
void frmInterference::Combo6_Click() {
    if (CheckValue(Check8) == 1) ApplyNetAntennas();
}

// Copies the antenna setup of the listed net into the combined-coverage tables. It does so for
// every unit that NetSystem covers in that net, not just the three listed here, and overwrites
// what was typed before.
void frmInterference::ApplyNetAntennas() {
    const int p = Combo6->currentIndex() + 1;
    // Rows start at 0 and NetChoice at 1. An empty list gives position 0, hence net 0, and the
    // method ends.
    const int16_t net = p >= 1 && static_cast<size_t>(p) < NetChoice.size() ? NetChoice[static_cast<size_t>(p)] : 0;
    if (net <= 0) return;
    for (size_t i = 1; i < Units.size(); ++i) {
        const auto unit = static_cast<int16_t>(std::min<size_t>(i, 32767));
        if (!NetSystem.InRange(net, unit)) continue;
        const int s = NetSystem(net, unit);
        // The antenna comes from the system that the unit uses in this net; a system number
        // outside the table gives an empty name.
        if (i < UnitCombAnt.size())
            UnitCombAnt[i] = s >= 1 && static_cast<size_t>(s) < SystemAntenna.size() ? SystemAntenna[static_cast<size_t>(s)]
                                                                                     : std::string();
        const int a = NetAntAzt.InRange(net, unit) ? NetAntAzt(net, unit) : 0;
        if (i >= UnitCombAntAzt.size() || i >= UnitCombAntElv.size()) continue;
        // The stored azimuth has two forms. Above 9999 it names a unit to point at: 10007 means
        // unit 7, and both angles are worked out from the two positions. Otherwise it is in tenths
        // of a degree: 1234 gives 123.4.
        if (a > 9999 && ValidUnit(a - 10000)) {
            double ab = 0, ba = 0;
            UnitAzimuths(unit, static_cast<int16_t>(a - 10000), ab, ba);
            UnitCombAntAzt[i] = static_cast<float>(ab);
            UnitCombAntElv[i] = static_cast<float>(UnitElevationAngle(net, unit, static_cast<int16_t>(a - 10000)));
        } else {
            UnitCombAntAzt[i] = static_cast<float>(a / 10.0);
            UnitCombAntElv[i] = static_cast<float>((NetAntElv.InRange(net, unit) ? NetAntElv(net, unit) : 0) / 10.0);
        }
    }
    // The tables have changed behind the controls, so these are filled anew.
    ShowUnitAntennas();
}

void frmInterference::Check8_Click() {
    const bool own = CheckValue(Check8) != 1;
    // While the antennas come from the net, the lists and angle boxes only show them and cannot be
    // edited.
    for (QWidget* w : std::initializer_list<QWidget*>{Combo4, Combo5, Text4, Text10, Text5, Text9}) w->setEnabled(own);
    if (own) CovOptions = static_cast<int16_t>(CovOptions & ~covopt::NetworkAntennas);
    else CovOptions = static_cast<int16_t>(CovOptions | covopt::NetworkAntennas);
    // With the tick set, this applies the listed net at once. Without it nothing is applied, and
    // the tables keep the values they last received.
    Combo6_Click();
}

// Switches the dialog between plain S/I and the mode that also accepts a delay. The third colour
// and the delay boxes matter only in the latter, and the button that swaps the transmitters is
// shown only in the former.
void frmInterference::Check3_Click() {
    const bool delay = CheckValue(Check3) == 1;
    Command6->setVisible(!delay);
    for (QWidget* w : std::initializer_list<QWidget*>{Label8, Text6, Shape1(2), Command1(2), Label3, Label18, Text7,
                                                      Label20, Text8})
        w->setVisible(delay);
    Frame2->setTitle(ToQ(delay ? std::string("Tx #1") : L("Sinal desejado")));
    Frame5->setTitle(ToQ(delay ? std::string("Tx #2") : L("Sinal interferente")));
}

// The viewer gets its input through globals, so all of them must be set before ShowAntennaViewer.
// A text outside the limits is brought within 0 to 360 for the azimuth and -90 to 90 for the
// elevation.
void frmInterference::ShowPattern(int which) {
    QLineEdit* azt = which == 0 ? Text4 : Text5;
    QLineEdit* elv = which == 0 ? Text10 : Text9;
    QComboBox* list = which == 0 ? Combo4 : Combo5;
    Plot.AntAzt = static_cast<float>(std::clamp(ParseLocaleNumber(FromQ(azt->text())), 0.0, 360.0));
    PlotAntElv = static_cast<float>(std::clamp(ParseLocaleNumber(FromQ(elv->text())), -90.0, 90.0));
    AntennaFile = LowerAscii(ListGet(list, list->currentIndex()));
    const int unit = Combo1(which)->currentIndex() + 1;
    // The gain stays 0 unless the unit has a valid system in LinkNet.
    AntennaGainA = 0;
    if (ValidUnit(unit) && NetSystem.InRange(LinkNet, static_cast<int16_t>(unit))) {
        const int s = NetSystem(LinkNet, static_cast<int16_t>(unit));
        if (s >= 1 && static_cast<size_t>(s) < Systems.size()) AntennaGainA = Systems[static_cast<size_t>(s)].AntGainDbi;
    }
    AntennaAzt = -2;
    ShowAntennaViewer(this);
}

// The new colour lives only in the swatch until Command2_Click takes it over, so a cancel drops
// it.
void frmInterference::Command1_Click(int index) { PaintSwatch(Shape1(index), PickColor(SwatchColour(Shape1(index)))); }

void frmInterference::Command6_Click() {
    // Both rows are read before either list moves, or the second would get its own row back.
    // Between the two calls both lists show the same unit, which Combo1_Click treats as having no
    // common net; the second call puts that right.
    const int a = Combo1(0)->currentIndex(), b = Combo1(1)->currentIndex();
    SetListIndex(Combo1(0), b);
    SetListIndex(Combo1(1), a);
}

void frmInterference::Command2_Click() {
    if (Combo6->count() == 0) return;
    int unit = 1;
    for (int i = 0; i < 4; ++i)
        if (Option1(i)->isChecked()) unit = i;
    Plot.ThresholdMode = static_cast<int16_t>(unit);
    double v = 0;
    // A text that is no number leaves the stored level as it was.
    if (BoxNumber(Text1, v)) {
        switch (unit) {
        case 0:
            CovLevelLow = static_cast<float>(std::clamp(v, 1.0, 60.0));
            break;
        case 2:
            // Microvolts are stored as dBm: 10 gives 20 * 1 - 107 = -87. The inner limits keep
            // zero and negative numbers away from the logarithm, and the outer ones keep the
            // result in the dBm range.
            CovLevelLow = static_cast<float>(std::clamp(20 * std::log10(std::min(1e20, std::max(1e-20, v))) - 107, -200.0, -10.0));
            break;
        case 3:
            CovLevelLow = static_cast<float>(std::clamp(v, -9.0, 200.0));
            break;
        default:
            CovLevelLow = static_cast<float>(std::clamp(v, -200.0, -10.0));
            break;
        }
    }
    Plot.ColorArea = SwatchColour(Shape1(0));
    IntfFailColor = SwatchColour(Shape1(1));
    IntfDelayOkColor = SwatchColour(Shape1(2));
    // These units were set by the last Combo1_Click, which also built the net list, so units and
    // net belong together.
    LinkUnitA = WantedUnit;
    LinkUnitB = MobileUnit;
    InterferingUnit = InterfererUnit;
    const int p = Combo6->currentIndex() + 1;
    if (p >= 1 && static_cast<size_t>(p) < NetChoice.size()) LinkNet = NetChoice[static_cast<size_t>(p)];
    if (CheckValue(Check3) != 1) {
        // Stored as 0 so that Form_Load leaves the delay mode off next time; the two activation
        // delays keep their values.
        IntfMaxDelay = 0;
    } else {
        // Negative delays become 0, and a text that is no number keeps the former value. The next
        // two boxes work alike.
        if (BoxNumber(Text6, v)) IntfMaxDelay = static_cast<float>(std::max(0.0, v));
        if (BoxNumber(Text7, v)) IntfTxDelay1 = static_cast<float>(std::max(0.0, v));
        if (BoxNumber(Text8, v)) IntfTxDelay2 = static_cast<float>(std::max(0.0, v));
    }
    // Saves the eight settings that Form_Load reads, under the same keys; a key changed in one
    // place must be changed in the other.
    SaveSettingValue("CovLow", SettingNumber(CovLevelLow));
    SaveSettingValue("IntfUnit", std::to_string(InterferingUnit));
    SaveSettingValue("IntfColor", std::to_string(IntfFailColor));
    SaveSettingValue("IntfSI", SettingNumber(IntfMinSI));
    SaveSettingValue("IntfAD", SettingNumber(IntfMaxDelay));
    SaveSettingValue("IntfADcol", std::to_string(IntfDelayOkColor));
    SaveSettingValue("IntfTO1", SettingNumber(IntfTxDelay1));
    SaveSettingValue("IntfTO2", SettingNumber(IntfTxDelay2));
    // Set before accept, because the caller looks at it as soon as the dialog has closed. Cancel
    // and Esc close without setting it.
    RunRequested = true;
    accept();
}

void frmInterference::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        // Esc closes the dialog only while a unit option has the focus.
        for (int i = 0; i < 4; ++i)
            if (Option1(i)->hasFocus()) {
                reject();
                return;
            }
        // Takes the key without acting on it, because QDialog would otherwise close on Esc.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Works only for an active picture of type 1 or 2 and otherwise returns without a message.
void ShowInterferenceCoverage(QWidget* owner) {
    frmPic* active = ActivePicture();
    if (!active || (active->Pictype != 1 && active->Pictype != 2)) return;
    // Set before the dialog is built, since its Form_Load looks in CurrentPicture for a selection
    // frame.
    CurrentPicture = active;
    frmInterference dlg(owner);
    RunModal(dlg);
    // Runs after the modal loop has ended, so the dialog no longer blocks the picture during the
    // computation.
    if (dlg.RunRequested) InterferenceCoverage();
}

}  // namespace vantrel
