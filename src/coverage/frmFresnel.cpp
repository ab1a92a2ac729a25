/*
 * Collects the inputs of a Fresnel zone coverage in a modal dialog and starts the calculation once
 * that dialog is gone. The constructor builds and connects the controls, then Form_Load fills them
 * from the shared link, plot and clearance globals. Choosing a unit rebuilds the network list
 * together with NetOfEntry, which maps list positions back to network numbers, and decides whether
 * the run button is enabled. Command1_Click limits the typed values, writes them back to the
 * globals and raises RunRequested. ShowFresnelDialog reads that flag after the modal loop and
 * calls FresnelCoverage only when it is set.
 */
#include "coverage/frmFresnel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/text.h"
#include "coverage/covdialog.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/fresnel.h"
#include "network/nettables.h"
#include "pictures/picsave.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

constexpr int kEscape = 27;

// A number brought within a..b: the smaller of it and b, then the larger of that and a.
double Within(double v, double a, double b) { return std::max(a, std::min(v, b)); }

// A setting read as a number; false (value unchanged) when the stored text is none.
void ReadSettingNumber(const char* key, const char* def, float& value) {
    bool ok = false;
    const double v = ParseLocaleNumber(GetSettingValue(key, def), &ok);
    // The finite test keeps an infinity or NaN out of the setting, since comparisons with NaN
    // would defeat the later limiting. A rejected text leaves the value the caller already had.
    if (ok && std::isfinite(v)) value = static_cast<float>(v);
}

// The text without blanks at either end.
std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    // Empty or all-blank text must leave here, because substr with npos as its start throws.
    // Otherwise "  AB " gives b = 2 and a last position of 3, so two characters are kept. Tabs are
    // not trimmed.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

QLabel* NamedLabel(const char* name, const char* caption, QWidget* parent) {
    auto* l = new QLabel(ToQ(L(caption)), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* NamedBox(const char* name, QWidget* parent) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setFixedWidth(70);
    return t;
}

// A frame of two boxes "Mínimo" and "Máximo".
QGroupBox* BandFrame(const char* name, const char* caption, QWidget* parent, const char* lowLabel, QLineEdit*& low,
                     const char* lowName, const char* highLabel, QLineEdit*& high, const char* highName) {
    // low and high are references to the caller's pointers, so one call creates the frame and also
    // sets two members such as Text1 and Text2. The grid uses rows 0 and 1, which leaves row 2
    // free for the caller.
    auto* f = new QGroupBox(ToQ(L(caption)), parent);
    f->setObjectName(QString::fromLatin1(name));
    auto* g = new QGridLayout(f);
    low = NamedBox(lowName, f);
    high = NamedBox(highName, f);
    g->addWidget(NamedLabel(lowLabel, "Mínimo", f), 0, 0);
    g->addWidget(low, 0, 1);
    g->addWidget(NamedLabel(highLabel, "Máximo", f), 1, 0);
    g->addWidget(high, 1, 1);
    return f;
}

}  // namespace

frmFresnel::frmFresnel(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmFresnel"));
    setWindowTitle(ToQ(L("Cobertura de zona de Fresnel")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Label4 = NamedLabel("Label4", "Estação Central", this);
    Label5 = NamedLabel("Label5", "Estação Móvel", this);
    Label6 = NamedLabel("Label6", "Rede", this);
    for (int i = 0; i < 2; ++i) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("Combo2_%1").arg(i));
        c->setMinimumWidth(200);
        Combo2.Add(i, c);
    }
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setMinimumWidth(200);

    Frame1 = BandFrame("Frame1", "Limpar primeira zona de Fresnel", this, "Label1", Text1, "Text1", "Label10", Text2,
                       "Text2");
    auto* paint = new QHBoxLayout;
    Check1 = new QCheckBox(ToQ(L("Sólido")), Frame1);
    Check1->setObjectName(QStringLiteral("Check1"));
    Shape1 = new QFrame(Frame1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setFixedSize(22, 22);
    Shape1->setAutoFillBackground(true);
    Command2 = new QPushButton(ToQ(L("Cor")), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default, so with the focus here Enter would press this
    // one. Switching that off leaves Enter to Command1.
    Command2->setAutoDefault(false);
    paint->addWidget(Check1);
    paint->addStretch(1);
    paint->addWidget(Shape1);
    paint->addWidget(Command2);
    // The cast relies on BandFrame giving the frame a QGridLayout. The paint controls take its
    // third row across both columns.
    static_cast<QGridLayout*>(Frame1->layout())->addLayout(paint, 2, 0, 1, 2);

    Frame5 = BandFrame("Frame5", "Alcance (km)", this, "Label3", Text3, "Text3", "Label2", Text4, "Text4");
    Frame3 = BandFrame("Frame3", "Limite de azimute", this, "Label7", Text5, "Text5", "Label8", Text6, "Text6");

    Command1 = new QPushButton(ToQ(L("Mostrar")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command3 = new QPushButton(ToQ(L("Cancelar")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setAutoDefault(false);

    auto* units = new QGridLayout;
    units->addWidget(Label4, 0, 0);
    units->addWidget(Combo2(0), 0, 1);
    units->addWidget(Label5, 1, 0);
    units->addWidget(Combo2(1), 1, 1);
    units->addWidget(Label6, 2, 0);
    units->addWidget(Combo3, 2, 1);
    auto* frames = new QHBoxLayout;
    frames->addWidget(Frame1);
    frames->addWidget(Frame5);
    frames->addWidget(Frame3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command3);
    auto* top = new QVBoxLayout(this);
    top->addLayout(units);
    top->addLayout(frames);
    top->addLayout(buttons);

    // Connected before Form_Load, so that selecting the stored units there can fill the network
    // list through Combo2_Click.
    for (int i = 0; i < 2; ++i) OnClick(Combo2(i), [this, i] { Combo2_Click(i); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Check1, [this] { Check1_Click(); });
    OnChange(Text1, [this] { CheckClearanceBoxes(); });
    OnChange(Text2, [this] { CheckClearanceBoxes(); });
    OnChange(Text3, [this] { CheckRangeBoxes(); });
    OnChange(Text4, [this] { CheckRangeBoxes(); });
    OnChange(Text5, [this] { CheckNumericBox(0, 360, Text5); });
    OnChange(Text6, [this] { CheckNumericBox(0, 360, Text6); });

    Form_Load();
    new KeyPreview(this, [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); });
    adjustSize();
    // The size is fixed only after Form_Load, because translated captions and the unit names
    // affect the size hint. Placement over the owner follows, when the final size is known.
    setFixedSize(sizeHint());
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

void frmFresnel::SetShapeColour(int32_t colour) {
    shapeColour_ = colour;
    QPalette pal = Shape1->palette();
    // Red is the lowest byte: 0x00204080 gives red 128, green 64 and blue 32. The frame shows it
    // because autoFillBackground paints the Window role.
    pal.setColor(QPalette::Window, QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
    Shape1->setPalette(pal);
}

void frmFresnel::Form_Load() {
    TranslateForm(this);
    // Added after TranslateForm, so the translation works on the plain caption without the degree
    // suffix.
    SetCtlCaption(Frame3, GetCtlCaption(Frame3) + " (" + DegreeSign + ")");
    ReadSettingNumber("FresnelMin", "0.55", FresnelClearanceMin);
    ReadSettingNumber("FresnelMax", "1.05", FresnelClearanceMax);
    for (size_t u = 1; u < Units.size(); ++u) {
        // The trimmed name is stored back into the shared Units table, not just shown. Units count
        // from 1, so list index 0 is unit 1; the handlers add 1 to an index to get the unit
        // number.
        Units[u].Name = TrimBlanks(Units[u].Name);
        ListAdd(Combo2(0), Units[u].Name);
        ListAdd(Combo2(1), Units[u].Name);
    }
    SelectAllSingle(FresnelClearanceMin, Text1);
    SelectAllSingle(FresnelClearanceMax, Text2);
    SelectAllSingle(Plot.DMin, Text3);
    SelectAllSingle(Plot.DMax, Text4);
    SelectAllSingle(static_cast<float>(Within(Plot.AztMin, 0, 360)), Text5);
    SelectAllSingle(static_cast<float>(Within(Plot.AztMax, 0, 360)), Text6);
    // A unit number of 0 falls back to the first entry. If both are 0, both lists show unit 1 and
    // the run button stays disabled, as a link needs two different units.
    const bool centreShown = SetListIndex(Combo2(0), std::max(0, LinkUnitA - 1));
    const bool mobileShown = SetListIndex(Combo2(1), std::max(0, LinkUnitB - 1));
    // A unit number beyond the list (or no units at all) selects nothing: the network list and
    // the run button still follow what the lists show.
    if (!centreShown || !mobileShown) Combo2_Click(0);
    SetShapeColour(Plot.ColorArea);
    if (CovOptions & covopt::Solid) SetCheckValue(Check1, 1);
}

void frmFresnel::Combo2_Click(int) {
    const int nets = Nets.empty() ? 0 : static_cast<int>(Nets.size()) - 1;
    // Sized for the case that every network is common to both units, and zeroed so that the "Sem
    // rede comum" entry maps to 0. With common networks 2 and 5 it starts 2, 5, and a LinkNet of 5
    // preselects entry 1; a LinkNet that is not common leaves entry 0 chosen.
    NetOfEntry.assign(static_cast<size_t>(nets) + 1, 0);
    Combo3->clear();
    const int centre = Combo2(0)->currentIndex() + 1, mobile = Combo2(1)->currentIndex() + 1;
    int count = 0, chosen = 0;
    if (centre >= 1 && mobile >= 1) {
        for (int16_t net : CommonNetworks(centre, mobile)) {
            ListAdd(Combo3, TrimText(Nets[static_cast<size_t>(net)].Name));
            NetOfEntry[static_cast<size_t>(count)] = net;
            if (net == LinkNet) chosen = count;
            ++count;
        }
        if (count == 0) ListAdd(Combo3, L("Sem rede comum"));
        Combo3->setCurrentIndex(chosen);
    }
    Command1->setEnabled(centre != mobile && count > 0);
}

void frmFresnel::Command1_Click() {
    const int centre = Combo2(0)->currentIndex() + 1, mobile = Combo2(1)->currentIndex() + 1;
    const int entry = Combo3->currentIndex();
    // Repeats the conditions behind the button's enabled state, since this public handler can also
    // be called directly.
    if (entry < 0 || centre < 1 || mobile < 1 || centre == mobile) return;
    LinkUnitA = static_cast<int16_t>(centre);
    LinkUnitB = static_cast<int16_t>(mobile);
    LinkNet = static_cast<size_t>(entry) < NetOfEntry.size() ? NetOfEntry[static_cast<size_t>(entry)] : 0;
    // Network 0 stands for no common network, so the dialog stays open and no coverage is
    // requested.
    if (LinkNet < 1) return;
    Plot.ColorArea = shapeColour_;
    // Each value on its own: a box holding no number leaves its setting as it was.
    double low = 0, high = 0;
    // The lower end is stored first because the upper end is then held at or above it. Typing 1.2
    // and 0.8 stores 0.8 for both ends. If only the upper box holds a number, it is compared with
    // the lower end already in force.
    if (BoxValue(Text1, low) && BoxValue(Text2, high))
        FresnelClearanceMin = static_cast<float>(std::max(-1000.0, std::min(low, high)));
    if (BoxValue(Text2, high))
        FresnelClearanceMax = static_cast<float>(std::max<double>(FresnelClearanceMin, std::min(1000.0, high)));
    double v = 0;
    // The two azimuths are limited separately and not ordered, so 350 and 10 are stored just like
    // that.
    if (BoxValue(Text5, v)) Plot.AztMin = static_cast<float>(Within(v, 0, 360));
    if (BoxValue(Text6, v)) Plot.AztMax = static_cast<float>(Within(v, 0, 360));
    // Same scheme as the clearance band, with 0.001 km as the floor: 0 and 50 store 0.001 and 50.
    if (BoxValue(Text3, low) && BoxValue(Text4, high))
        Plot.DMin = static_cast<float>(std::max(0.001, std::min(low, high)));
    if (BoxValue(Text4, high)) Plot.DMax = static_cast<float>(std::max<double>(Plot.DMin, std::min(1000.0, high)));
    SaveSettingValue("FresnelMin", PlainNumber(FresnelClearanceMin));
    SaveSettingValue("FresnelMax", PlainNumber(FresnelClearanceMax));
    RunRequested = true;
    accept();
}

// The picked colour stays in shapeColour_ until Command1_Click copies it to Plot.ColorArea, so
// cancelling drops it.
void frmFresnel::Command2_Click() { SetShapeColour(PickColor(shapeColour_)); }

void frmFresnel::Command3_Click() { reject(); }

void frmFresnel::Check1_Click() {
    // Clearing the bit first makes it follow the box in both directions and leaves the other
    // option bits alone.
    CovOptions = static_cast<int16_t>(CovOptions & ~covopt::Solid);
    if (CheckValue(Check1) == 1) CovOptions = static_cast<int16_t>(CovOptions | covopt::Solid);
}

void frmFresnel::Form_KeyDown(int keyCode, int) {
    if (keyCode == kEscape) Command3_Click();
}

// Each box is bounded by the other's value, so a change in either one rechecks both. With 0.55 and
// 1.05, the first is checked against -1000..1.05 and the second against 0.55..1000. Command1_Click
// does its own limiting and does not depend on these checks.
void frmFresnel::CheckClearanceBoxes() {
    CheckNumericBox(-1000, BoxNumber(Text2), Text1);
    CheckNumericBox(BoxNumber(Text1), 1000, Text2);
}

void frmFresnel::CheckRangeBoxes() {
    CheckNumericBox(0.001, BoxNumber(Text4), Text3);
    CheckNumericBox(BoxNumber(Text3), 1000, Text4);
}

void ShowFresnelDialog(QWidget* owner) {
    bool run = false;
    {
        // The inner block destroys the window before the coverage starts, so the flag is copied
        // out to run first.
        frmFresnel window(owner);
        RunModal(window);
        run = window.RunRequested;
    }
    if (run) FresnelCoverage();
}

}  // namespace vantrel
