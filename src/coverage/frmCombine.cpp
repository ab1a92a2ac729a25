/*
 * Lets the user set up a combined coverage: a mobile unit, a network, the ticked fixed units with
 * their antennas, the level bounds and the drawing options. Most edits go straight from the
 * control handlers into program-wide globals, so cancelling keeps them; the ticks, the mobile
 * unit, the network and the range stay in the controls until a button commits them. The
 * constructor creates the controls, connects the handlers and then loads the globals into the
 * controls. List1_Click is the hub that refreshes the antenna frame whenever the network, the row
 * or a tick changes. An accepting button sets Outcome, and the coverage is started from it once
 * the dialog is gone.
 */
#include "coverage/frmCombine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "coverage/cartesian.h"
#include "coverage/covbounds.h"
#include "coverage/covdialog.h"
#include "coverage/covdata.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/covsettings.h"
#include "coverage/frmCoverage.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/picsave.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

namespace {

constexpr int kWindowWTw = 11175, kWindowHTw = 7485;
constexpr double kAztMaxDeg = 359.999, kTiltMaxDeg = 90;
constexpr double kHeightMinM = 0.5, kHeightMaxM = 99999;
// The box is checked against 0.001 to 1000 km while typing, but Command2_Click limits the range it
// hands to the run with the higher lower end of 0.01 km.
constexpr double kRangeMinKm = 0.001, kRangeMaxKm = 1000, kRunRangeMinKm = 0.01;
constexpr double kSiMaxDb = 500;

// Range of the bound boxes by unit code.
void BoundRange(int code, double& lo, double& hi) {
    // The codes are the indexes of the Option1 buttons: 0 is S-units, 2 is microvolts and 3 is dB
    // microvolts per metre. The default branch serves code 1, dBm, and would also take a code
    // outside 0..3.
    switch (code) {
    case 0: lo = 1, hi = 60; break;
    case 2: lo = 1e-20, hi = 1e20; break;
    case 3: lo = -9, hi = 200; break;
    default: lo = -200, hi = -10; break;
    }
}


// Units are numbered from 1; entry 0 of the table is not a unit, so the 0 that CurrentUnit gives
// without a current row is refused here.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }
// Bit 0x80 of the role marks a member of the network. The range test has to come first, since net
// may be 0 when no network is chosen.
bool Member(int net, int unit) { return NetRole.InRange(net, unit) && (NetRole(net, unit) & 0x80); }

void ShowColour(QLabel* swatch, uint32_t colour) {
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                              .arg(QColor(VbColorToQRgb(colour)).name()));
    // The number is kept beside the style sheet so that Command9_Click can read the exact colour
    // back as the picker's starting point.
    swatch->setProperty("colour", static_cast<uint>(colour));
}

// The system gain of the antenna unit uses in net, dBi (0 outside the tables).
double MemberAntennaGainDbi(int net, int unit) {
    if (!NetSystem.InRange(net, unit)) return 0;
    const int s = NetSystem(net, unit);
    // System numbers also start at 1, so a unit with system 0 in this network gets a gain of 0
    // dBi.
    return s >= 1 && s < static_cast<int>(Systems.size()) ? Systems[static_cast<size_t>(s)].AntGainDbi : 0;
}

// The sum icon of Check14.
QPixmap SumIcon() {
    QPixmap p(18, 18);
    p.fill(Qt::white);
    QPainter g(&p);
    QFont f = g.font();
    f.setBold(true);
    f.setPixelSize(16);
    g.setFont(f);
    g.drawText(p.rect(), Qt::AlignCenter, QString(QChar(0x03A3)));
    return p;
}

// Bits of CovOptions and their boxes, lowest first.
struct BitBox {
    int16_t bit;
    QCheckBox* frmCombine::* box;
};
// FormLoad reads this table to tick the boxes, while the handlers set the same bits through their
// covopt names. A bit that changes in one place has to change in the other.
const BitBox kBitBoxes[] = {
    {0x1, &frmCombine::Check2},    {0x2, &frmCombine::Check4},    {0x4, &frmCombine::Check5},
    {0x8, &frmCombine::Check6},    {0x10, &frmCombine::Check7},   {0x20, &frmCombine::Check8},
    {0x40, &frmCombine::Check9},   {0x80, &frmCombine::Check10},  {0x100, &frmCombine::Check11},
    {0x200, &frmCombine::Check12}, {0x400, &frmCombine::Check13}, {0x800, &frmCombine::Check14},
    {0x1000, &frmCombine::Check15}, {0x2000, &frmCombine::Check16}, {0x4000, &frmCombine::Check17},
};

// Changes one option and leaves the others: with CovOptions at 0x5, switching off 0x4 leaves 0x1.
// The arithmetic is done in int, hence the cast back to 16 bits.
void SetBit(int16_t bit, bool on) { CovOptions = static_cast<int16_t>(on ? CovOptions | bit : CovOptions & ~bit); }

}  // namespace

// The order counts: every control exists before a handler that uses it is connected, and FormLoad
// runs after the connections, so that changes it makes to the controls can reach the handlers that
// enable or show dependent controls. The key handler comes last, when the lists are filled.
frmCombine::frmCombine(QWidget* owner) : QDialog(owner) {
    const QSize size = SetUpCoverageDialog(*this, "frmCombine", L("Cobertura cartesiana"), kWindowWTw, kWindowHTw);
    const int W = size.width(), H = size.height();

    auto swatch = [](QWidget* parent, const char* name, QRect r) {
        auto* s = new QLabel(parent);
        s->setObjectName(QString::fromLatin1(name));
        s->setGeometry(r);
        ShowColour(s, 0xFFFFFF);
        return s;
    };

    // Column 1: mobile, network, fixed units; each list under its caption, wide enough for a
    // name of 20 wide letters.
    constexpr int kListW = 240;
    Label2 = MakeLabel(this, "Label2", L("Estação móvel"), QRect(8, 4, kListW, 16));
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(8, 20, kListW, 22);
    Label3 = MakeLabel(this, "Label3", L("Em rede"), QRect(8, 46, kListW, 16));
    Combo2 = new QComboBox(this);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(8, 62, kListW, 22);
    Frame2 = MakeFrame(this, "Frame2", L("Estação(ões) fixa(s)"), QRect(8, 90, kListW, 270));
    List1 = new QListWidget(Frame2);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(8, 20, kListW - 16, 242);

    // Column 2: the current unit's antenna, the pattern drawing, the option boxes.
    const int cx = 8 + kListW + 8, cw = 264;
    Frame4 = MakeFrame(this, "Frame4", "-", QRect(cx, 2, cw, 218));
    Label10 = MakeLabel(Frame4, "Label10", L("Diagrama de irradiação"), QRect(8, 18, 150, 18));
    Combo3 = new QComboBox(Frame4);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setGeometry(8, 36, cw - 16, 22);
    Label1 = MakeLabel(Frame4, "Label1", L("Azimute "), QRect(8, 64, 150, 20));
    Text3 = MakeBox(Frame4, "Text3", "0", QRect(cw - 90, 62, 80, 22));
    Label4 = MakeLabel(Frame4, "Label4", L("Ângulo de elevação"), QRect(8, 88, 160, 20));
    Text6 = MakeBox(Frame4, "Text6", "0", QRect(cw - 90, 86, 80, 22));
    Check3 = MakeCheck(Frame4, "Check3", L("Mostrar diagrama"), QRect(8, 112, 130, 20));
    Command6 = MakeButton(Frame4, "Command6", L("Visualizar diagrama"), QRect(8, 134, cw - 16, 24));
    Label7 = MakeLabel(Frame4, "Label7", L("Altura da antena (m)"), QRect(8, 164, 150, 20));
    Text4 = MakeBox(Frame4, "Text4", "-", QRect(cw - 90, 162, 80, 22));
    Text4->setEnabled(false);
    Shape2 = swatch(Frame4, "Shape2", QRect(8, 190, 20, 20));
    Command9 = MakeButton(Frame4, "Command9", L("Cor de Fundo"), QRect(32, 188, 110, 24));
    Frame4->hide();
    Frame5 = MakeFrame(this, "Frame5", L("Diagrama de irradiação"), QRect(cx, 222, cw, 48));
    Check6 = MakeCheck(Frame5, "Check6", L("Mostrar fundo"), QRect(8, 20, 100, 20));
    Check7 = MakeCheck(Frame5, "Check7", L("Pequeno"), QRect(110, 20, 70, 20));
    Command8 = MakeButton(Frame5, "Command8", L("Visualizar"), QRect(180, 18, 76, 24));
    Frame5->hide();
    Check8 = MakeCheck(this, "Check8", L("Utilizar configuração de antena da rede"), QRect(cx, 274, cw, 20));
    Check2 = MakeCheck(this, "Check2", L("Gravar dados para arquivo"), QRect(cx, 296, cw, 20));
    Check15 = MakeCheck(this, "Check15", "", QRect(cx, 318, cw, 20));
    Check5 = MakeCheck(this, "Check5", L("Gravar todas as estações"), QRect(cx, 340, cw, 20));
    Check11 = MakeCheck(this, "Check11", L("Complete.wav"), QRect(cx, 362, cw, 20));
    Check4 = MakeCheck(this, "Check4", L("Gravar imagens de cobertura no diretório \"frames\""), QRect(cx, 384, W - cx - 8, 20));
    Check17 = MakeCheck(this, "Check17", L("PNG"), QRect(cx + 20, 406, 60, 20));
    Check17->hide();
    Check9 = MakeCheck(this, "Check9", L("Limite máximo (km)"), QRect(cx, 430, 150, 20));
    Text5 = MakeBox(this, "Text5", "", QRect(cx + 156, 428, 70, 22));
    Text5->setEnabled(false);

    // Column 3: direction, mode, bounds and style, cell size, buttons.
    const int rx = 528, rw = W - rx - 8;
    Frame6 = MakeFrame(this, "Frame6", L("Direção do enlace"), QRect(rx, 2, rw, 44));
    Frame3 = MakeFrame(this, "Frame3", L("Modo"), QRect(rx, 48, rw, 44));
    const char* dirs[] = {"Rx Móvel", "Tx Móvel"};
    const char* modes[] = {"Toda a imagem", "Seleção"};
    // The two pairs have different parent frames because Qt makes radio buttons exclusive among
    // those with the same parent; in one frame, choosing a direction would clear the mode.
    for (int i = 0; i < 2; ++i) {
        auto* o = new QRadioButton(ToQ(L(dirs[i])), Frame6);
        o->setObjectName(QStringLiteral("Option2_%1").arg(i));
        o->setGeometry(8 + 100 * i, 18, 96, 20);
        Option2.Add(i, o);
        auto* m = new QRadioButton(ToQ(L(modes[i])), Frame3);
        m->setObjectName(QStringLiteral("Option3_%1").arg(i));
        m->setGeometry(i == 0 ? 6 : 124, 18, i == 0 ? 116 : 80, 20);
        Option3.Add(i, m);
    }
    Option3(0)->setChecked(true);
    // The selection mode stays closed until FormLoad finds a visible selection shape on the
    // current picture.
    Option3(1)->setEnabled(false);
    Frame1 = MakeFrame(this, "Frame1", L("Limites de sinal a mostrar"), QRect(rx, 94, rw, 230));
    for (int i = 0; i < 4; ++i) {
        auto* o = new QRadioButton(Frame1);
        o->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // Two columns by two rows: button 3 lands at x = 8 + 100 = 108 and y = 18 + 22 = 40.
        o->setGeometry(8 + (i % 2) * 100, 18 + 22 * (i / 2), 96, 20);
        Option1.Add(i, o);
    }
    Option1(0)->setText(ToQ(L("S-Unit")));
    Option1(1)->setText(ToQ(L("dBm")));
    Label11 = MakeLabel(Frame1, "Label11", L("De ( >= )"), QRect(8, 66, 64, 20));
    Text1.Add(0, MakeBox(Frame1, "Text1_0", "", QRect(74, 64, 80, 22)));
    Label5 = MakeLabel(Frame1, "Label5", L("até ( < )"), QRect(8, 92, 64, 20));
    Text1.Add(1, MakeBox(Frame1, "Text1_1", "", QRect(74, 90, 80, 22)));
    Text1(1)->setEnabled(false);
    Label5->setEnabled(false);
    Check13 = MakeCheck(Frame1, "Check13", "", QRect(158, 92, 20, 20));
    Shape1 = swatch(Frame1, "Shape1", QRect(8, 120, 20, 20));
    Command1 = MakeButton(Frame1, "Command1", L("Cor"), QRect(32, 118, 50, 24));
    Check16 = MakeCheck(Frame1, "Check16", L("Estilo da rede"), QRect(90, 120, rw - 98, 20));
    Check1 = MakeCheck(Frame1, "Check1", L("Arco-íris"), QRect(8, 146, 82, 20));
    Check10 = MakeCheck(Frame1, "Check10", L("Sólido"), QRect(90, 146, 70, 20));
    Check14 = MakeCheck(Frame1, "Check14", "", QRect(160, 144, rw - 166, 24));
    Check14->setIcon(QIcon(SumIcon()));
    Check12 = MakeCheck(Frame1, "Check12", L("Melhor estação"), QRect(8, 172, rw - 16, 20));
    Label8 = MakeLabel(Frame1, "Label8", L("S/I mínima (dB)"), QRect(8, 198, 110, 20));
    Text7 = MakeBox(Frame1, "Text7", "", QRect(120, 196, 60, 22));
    Label8->hide();
    Text7->hide();
    Label6 = MakeLabel(this, "Label6", L("Tamanho da imagem (pixels)"), QRect(rx, 328, 150, 34));
    Label6->setWordWrap(true);
    Text2 = MakeBox(this, "Text2", "-", QRect(rx + 154, 334, rw - 154, 22));
    Command2 = MakeButton(this, "Command2", L("Mostrar"), QRect(rx, H - 66, rw / 2 - 2, 26));
    Command2->setDefault(true);
    Command3 = MakeButton(this, "Command3", L("Cancelar"), QRect(rx + rw / 2 + 2, H - 66, rw / 2 - 2, 26));
    Command4 = MakeButton(this, "Command4", L("Carregar configurações"), QRect(8, H - 34, 160, 26));
    Command5 = MakeButton(this, "Command5", L("Gravar configurações"), QRect(172, H - 34, 160, 26));
    Command5->setEnabled(false);
    Command7 = MakeButton(this, "Command7", L("Carregar dados"), QRect(rx, H - 34, rw, 26));

    // Handlers.
    OnClick(Combo1, [this] { UpdateShowButton(); });
    OnClick(Combo2, [this] { Combo2_Click(); });
    // Both a new row and a changed tick lead to List1_Click, because the antenna frame depends on
    // the tick of the current row and the Show button on all ticks. filling_ mutes both signals
    // while code rather than the user changes the list.
    connect(List1, &QListWidget::currentRowChanged, this, [this](int) {
        if (!filling_) List1_Click();
    });
    connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (!filling_) List1_Click();
    });
    OnClick(Combo3, [this] { Combo3_Click(); });
    OnClick(Check3, [this] { Check3_Click(); });
    OnClick(Check8, [this] { Check8_Click(); });
    OnClick(Check16, [this] { Check16_Click(); });
    OnClick(Check1, [this] {
        Shape1->setVisible(!Check1->isChecked() && !Check16->isChecked());
        // The upper bound is needed either as a limit (Check13) or as the top of the rainbow
        // (Check1). Both handlers therefore test the same pair; testing only their own box would
        // disable the bound while the other still uses it.
        Text1(1)->setEnabled(Check13->isChecked() || Check1->isChecked());
        Label5->setEnabled(Text1(1)->isEnabled());
    });
    OnClick(Check13, [this] {
        SetBit(covopt::UpperBound, Check13->isChecked());
        Text1(1)->setEnabled(Check13->isChecked() || Check1->isChecked());
        Label5->setEnabled(Text1(1)->isEnabled());
    });
    OnClick(Check12, [this] {
        SetBit(covopt::BestStation, Check12->isChecked());
        Text7->setVisible(Check12->isChecked());
        Label8->setVisible(Check12->isChecked());
    });
    OnClick(Check4, [this] {
        SetBit(covopt::Frames, Check4->isChecked());
        Check17->setVisible(Check4->isChecked());
    });
    OnClick(Check9, [this] {
        SetBit(covopt::MaxRange, Check9->isChecked());
        Text5->setEnabled(Check9->isChecked());
    });
    // The box and its bit have opposite senses: a ticked box clears the bit. FormLoad makes the
    // same inversion when it loads the options.
    OnClick(Check6, [this] { SetBit(covopt::NoPatternDisc, !Check6->isChecked()); });
    // These boxes do nothing but switch their bit. Only the first entry spells out std::pair; the
    // type of the list is deduced from it and the braced entries follow.
    for (auto [bit, member] : {std::pair{covopt::DataFile, &frmCombine::Check2}, {covopt::ListMobiles, &frmCombine::Check5},
                               {covopt::SmallPattern, &frmCombine::Check7}, {covopt::Solid, &frmCombine::Check10},
                               {covopt::Sound, &frmCombine::Check11}, {covopt::SumLevels, &frmCombine::Check14},
                               {covopt::KeepSignal, &frmCombine::Check15}, {covopt::PngFrames, &frmCombine::Check17}}) {
        QCheckBox* c = this->*member;
        // The box and the bit are captured by value because the handler outlives the loop
        // variables.
        OnClick(c, [c, bit = bit] { SetBit(bit, c->isChecked()); });
    }
    for (int i = 0; i < 4; ++i) OnClick(Option1(i), [this, i] { Option1_Click(i); });
    for (int i = 0; i < 2; ++i) {
        OnClick(Option2(i), [i] { CombLinkDir = static_cast<int16_t>(i); });
        OnClick(Option3(i), [i] { CovSelectionOnly = static_cast<int16_t>(i == 1 ? -1 : 0); });
    }
    for (int i = 0; i < 2; ++i)
        OnChange(Text1(i), [this, i] {
            double lo = 0, hi = 0;
            BoundRange(CombUnitCode, lo, hi);
            const double v = CheckNumericBox(lo, hi, Text1(i));
            // CombBounds holds the four lower bounds by unit code, then the four upper ones. The
            // upper box with unit code 3 is entry 1 * 4 + 3 = 7, the same layout Option1_Click
            // reads.
            const int at = i * 4 + CombUnitCode;
            if (at >= 0 && at < 8) CombBounds[static_cast<size_t>(at)] = static_cast<float>(v);
        });
    OnChange(Text2, [this] { CombCellSize = static_cast<int16_t>(RoundHalfEven(CheckNumericBox(1, 50, Text2))); });
    OnChange(Text3, [this] {
        const double v = CheckNumericBox(0, kAztMaxDeg, Text3);
        // The value belongs to the unit of the current row, which is why List1_Click refills the
        // box each time it shows a unit. The unit arrays can be shorter than Units, so their size
        // is checked separately.
        const int16_t u = CurrentUnit();
        if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombAntAzt.size()) UnitCombAntAzt[static_cast<size_t>(u)] = static_cast<float>(v);
    });
    OnChange(Text6, [this] {
        const double v = CheckNumericBox(-kTiltMaxDeg, kTiltMaxDeg, Text6);
        const int16_t u = CurrentUnit();
        if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombAntElv.size()) UnitCombAntElv[static_cast<size_t>(u)] = static_cast<float>(v);
    });
    OnChange(Text4, [this] {
        const double v = CheckNumericBox(kHeightMinM, kHeightMaxM, Text4);
        // A disabled box means that List1_Click is refilling it. Without this return, clearing and
        // refilling the box would write into the height table as if the user had typed.
        if (!Text4->isEnabled()) return;
        const int net = Combo2->currentIndex() + 1;
        const int16_t u = CurrentUnit();
        // The height is stored by network and unit, in the network's own table, so an edit here
        // changes the network and not just this coverage.
        if (NetAntHeight.InRange(net, u)) NetAntHeight(net, u) = static_cast<float>(v);
    });
    // Only checks the entry. Plot.DMax receives the value when Show is pressed.
    OnChange(Text5, [this] { CheckNumericBox(kRangeMinKm, kRangeMaxKm, Text5); });
    OnChange(Text7, [this] { IntfMinSI = static_cast<float>(CheckNumericBox(-kSiMaxDb, kSiMaxDb, Text7)); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command3, [this] { reject(); });
    OnClick(Command4, [this] { ReadCovSettings(); });
    OnClick(Command5, [this] { WriteCovSettings(); });
    OnClick(Command6, [this] { Command6_Click(); });
    OnClick(Command7, [this] { Command7_Click(); });
    OnClick(Command8, [this] { Command8_Click(); });
    OnClick(Command9, [this] { Command9_Click(); });

    // The second argument goes with the quantity in the box: 0 for the distance in km, 1 for the
    // height in m and 2 for the two angles in degrees.
    EnableConversionClick(Text5, 0);
    EnableConversionClick(Text4, 1);
    EnableConversionClick(Text3, 2);
    EnableConversionClick(Text6, 2);

    CentreOnOwner(*this, owner);
    FormLoad();
    keys_ = std::make_unique<KeyPreview>(this, [this](int key, int shift) { Form_KeyDown(key, shift); });
}

// Defined here, where the header of KeyPreview is included, so that keys_ can destroy a complete
// type.
frmCombine::~frmCombine() = default;

// Row 0 is unit 1. With no current row Qt returns -1, which gives 0, a number ValidUnit refuses.
int16_t frmCombine::CurrentUnit() const { return static_cast<int16_t>(List1->currentRow() + 1); }

// Translation comes first because the suffixes below are appended to captions that are already
// translated.
void frmCombine::FormLoad() {
    TranslateForm(this);
    // Check15 borrows the caption of Check2 and must do so before Check2 gets its own suffix; in
    // the other order it would end in "(TXT) (SIG)".
    SetCtlCaption(Check15, GetCtlCaption(Check2) + " (SIG)");
    SetCtlCaption(Check2, GetCtlCaption(Check2) + " (TXT)");
    const std::string degrees = " (" + DegreeSign + ")";
    Label1->setText(Label1->text() + ToQ(degrees));
    Label4->setText(Label4->text() + ToQ(degrees));
    SetCtlCaption(Option1(2), MicrovoltSign);
    SetCtlCaption(Option1(3), "dB" + MicrovoltSign + "/m");
    IntfMinSI = static_cast<float>(Val(GetSettingValue("IntfSI", "10")));
    SelectAllSingle(IntfMinSI, Text7);
    // Selection mode is offered, and chosen at once, only if the current picture shows its
    // selection shape. Otherwise the global is reset, so that a choice left from an earlier
    // picture does not carry over.
    if (CurrentPicture && CurrentPicture->Picture1 && CurrentPicture->Shape2().visible) {
        Option3(1)->setEnabled(true);
        SetOptionValue(Option3(1), true);
    } else {
        CovSelectionOnly = 0;
    }
    for (const std::string& name : AntennaListNames()) ListAdd(Combo3, name);
    // Restores the rainbow choice of the last run; FillUnitLists ticks Check1 from this style at
    // its end.
    if (CombRainbow) CovColorStyle = 1;
    // Ticking a box can run its handler, which writes CovOptions, so the loop tests a copy taken
    // beforehand.
    const int16_t options = CovOptions;
    for (const BitBox& b : kBitBoxes) {
        const bool set = (options & b.bit) != 0;
        // With options 0x9, bit 0x1 ticks Check2, while bit 0x8 leaves Check6 clear because of its
        // opposite sense. Boxes are only ever ticked here, which relies on their starting
        // unticked.
        if (b.bit == covopt::NoPatternDisc ? !set : set) SetCheckValue(this->*b.box, 1);
    }
    SelectAllSingle(Plot.DMax, Text5);
    FillUnitLists();
}

// Rebuilds the lists from the unit and network tables and restores the selections from the
// globals, both at loading and after a settings file has been applied. No entry may be skipped or
// sorted, since everywhere else a row number plus 1 is taken as the unit or network number.
void frmCombine::FillUnitLists() {
    filling_ = true;
    Combo1->clear();
    Combo2->clear();
    List1->clear();
    for (size_t u = 1; u < Units.size(); ++u) {
        const std::string name = TrimText(Units[u].Name);
        ListAdd(Combo1, name);
        auto* item = new QListWidgetItem(ToQ(name), List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Bit 1 of the flags is the tick that CommitTicks stores. Ticks not yet committed are lost
        // when the list is rebuilt.
        const bool ticked = u < UnitCombFlags.size() && (UnitCombFlags[u] & 1);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    }
    for (size_t n = 1; n < Nets.size(); ++n) ListAdd(Combo2, TrimText(Nets[n].Name));
    filling_ = false;
    // The globals count from 1 and the combo rows from 0; a global below 1 means nothing was
    // chosen and is skipped.
    if (CombMobile >= 1) SetListIndex(Combo1, CombMobile - 1);
    if (CombNet >= 1) SetListIndex(Combo2, CombNet - 1);
    if (Option1.Exists(CombUnitCode)) SetOptionValue(Option1(CombUnitCode), true);
    SetOptionValue(Option2(std::clamp<int>(CombLinkDir, 0, 1)), true);
    SelectAllText(std::to_string(CombCellSize), Text2);
    // The row is set with the signals muted and List1_Click is then called once directly, so the
    // antenna frame is refreshed even when the list is empty or the row has not changed.
    filling_ = true;
    List1->setCurrentRow(List1->count() > 0 ? 0 : -1);
    filling_ = false;
    List1_Click();
    // Called directly because a button that was already chosen need not report a change, and the
    // bounds may be new after a settings file has been read.
    if (Option1.Exists(CombUnitCode)) Option1_Click(CombUnitCode);
    if (CovColorStyle == 1) SetCheckValue(Check1, 1);
}

// Show needs a mobile unit that is a member of the network and at least one other ticked member.
// With unit 3 as the mobile and only unit 3 ticked, the button stays disabled, since a unit cannot
// be its own fixed station.
void frmCombine::UpdateShowButton() {
    const int mobile = Combo1->currentIndex() + 1, net = Combo2->currentIndex() + 1;
    bool ok = mobile >= 1 && net >= 1 && Member(net, mobile);
    if (ok) {
        ok = false;
        for (int i = 0; i < List1->count(); ++i)
            if (List1->item(i)->checkState() == Qt::Checked && i + 1 != mobile && Member(net, i + 1)) ok = true;
    }
    Command2->setEnabled(ok);
}

// Overwrites the coverage antennas and their pointing with those of the chosen network. The loop
// does not ask whether a unit is a member, only whether the tables cover it.
void frmCombine::CopyNetAntennas() {
    const int net = Combo2->currentIndex() + 1;
    if (net < 1) return;
    for (int u = 1; u < static_cast<int>(Units.size()); ++u) {
        if (!NetSystem.InRange(net, u)) continue;
        const size_t k = static_cast<size_t>(u);
        const int s = NetSystem(net, u);
        // A unit without a system in this network keeps the antenna it had, but its pointing may
        // still be updated below.
        if (s >= 1 && s < static_cast<int>(SystemAntenna.size()) && k < UnitCombAnt.size())
            UnitCombAnt[k] = SystemAntenna[static_cast<size_t>(s)];
        if (k >= UnitCombAntAzt.size() || k >= UnitCombAntElv.size()) continue;
        double azimuth = 0, tilt = 0;
        // Without a pointing for this unit, the azimuth and elevation already stored are kept.
        if (!MemberPointing(static_cast<int16_t>(net), static_cast<int16_t>(u), azimuth, tilt)) continue;
        UnitCombAntAzt[k] = static_cast<float>(azimuth);
        UnitCombAntElv[k] = static_cast<float>(tilt);
    }
}

// The copy has to come first, because List1_Click fills the antenna boxes from the arrays that
// CopyNetAntennas writes.
void frmCombine::Combo2_Click() {
    if (CheckValue(Check8) == 1) CopyNetAntennas();
    List1_Click();
}

// Shows the antenna settings of the current row's unit, but only when a network is chosen and the
// unit is a ticked member of it; otherwise both antenna frames are hidden. Every way out updates
// the Show button, which depends on the same choices.
void frmCombine::List1_Click() {
    const int net = Combo2->currentIndex() + 1;
    const int16_t u = CurrentUnit();
    if (net < 1) {
        Command5->setEnabled(false);
        Frame4->hide();
        Frame5->hide();
        UpdateShowButton();
        return;
    }
    Command5->setEnabled(true);
    QListWidgetItem* item = List1->currentItem();
    if (!ValidUnit(u) || !Member(net, u) || !item || item->checkState() != Qt::Checked) {
        Frame4->hide();
        Frame5->hide();
        UpdateShowButton();
        return;
    }
    const size_t k = static_cast<size_t>(u);
    AntennaGainA = MemberAntennaGainDbi(net, u);
    // A copy, taken before the combo is moved to entry 0: that move can run Combo3_Click, which
    // writes the selected name into UnitCombAnt.
    const std::string saved = k < UnitCombAnt.size() ? LowerAscii(UnitCombAnt[k]) : std::string();
    SetListIndex(Combo3, Combo3->count() > 0 ? 0 : -1);
    int at = -1;
    // Names are compared in lower case and the last match wins. With no match, the first entry
    // stays selected.
    for (int i = 0; i < Combo3->count(); ++i)
        if (LowerAscii(ListGet(Combo3, i)) == saved) at = i;
    if (at >= 0) SetListIndex(Combo3, at);
    SetCtlCaption(Frame4, TrimText(Units[k].Name));
    if (k < UnitCombAntAzt.size()) SelectAllSingle(UnitCombAntAzt[k], Text3);
    if (k < UnitCombAntElv.size()) SelectAllSingle(UnitCombAntElv[k], Text6);
    SetCheckValue(Check3, k < UnitCombFlags.size() && (UnitCombFlags[k] & 2) ? 1 : 0);
    // Disabling the box tells its change handler to store nothing while the height is cleared and
    // refilled; it is enabled again only once the value is in place.
    Text4->setEnabled(false);
    Text4->clear();
    SelectAllSingle(MemberAntennaHeight(static_cast<int16_t>(net), u), Text4);
    Text4->setEnabled(true);
    Frame4->show();
    Frame5->setVisible(Check3->isChecked());
    ShowColour(Shape2, static_cast<uint32_t>(Units[k].BackColor));
    UpdateShowButton();
}

void frmCombine::Combo3_Click() {
    const std::string text = FromQ(Combo3->currentText());
    const int16_t u = CurrentUnit();
    if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombAnt.size() && UnitCombAnt[static_cast<size_t>(u)] != text)
        UnitCombAnt[static_cast<size_t>(u)] = text;
    // With omni.ant the azimuth and elevation are hidden but not reset, so they come back when
    // another antenna is chosen.
    const bool pointed = text != "omni.ant";
    for (QWidget* w : {static_cast<QWidget*>(Text3), static_cast<QWidget*>(Text6), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label4)})
        w->setVisible(pointed);
    UpdateShowButton();
}

void frmCombine::Check3_Click() {
    const int16_t u = CurrentUnit();
    if (ValidUnit(u) && static_cast<size_t>(u) < UnitCombFlags.size()) {
        int16_t& f = UnitCombFlags[static_cast<size_t>(u)];
        // Bit 2 is the pattern flag and bit 1 the tick: flags of 3 become 3 & 253 = 1, which keeps
        // the tick. This mask and the 254 in CommitTicks keep just the low byte, so a flag above
        // 0x80 would not survive them.
        f = static_cast<int16_t>(Check3->isChecked() ? f | 2 : f & 253);
    }
    Frame5->setVisible(Check3->isChecked());
}

// Using the network's antennas locks the antenna, azimuth and elevation controls, and Combo2_Click
// then copies and shows the network's values. Clearing the box only unlocks the controls; the
// copied values remain as a starting point.
void frmCombine::Check8_Click() {
    Combo3->setEnabled(CheckValue(Check8) == 0);
    Text3->setEnabled(Combo3->isEnabled());
    Text6->setEnabled(Combo3->isEnabled());
    SetBit(covopt::NetworkAntennas, !Combo3->isEnabled());
    Combo2_Click();
}

void frmCombine::Check16_Click() {
    const bool style = Check16->isChecked();
    SetBit(covopt::NetworkStyle, style);
    for (QWidget* w : {static_cast<QWidget*>(Text1(0)), static_cast<QWidget*>(Text1(1)), static_cast<QWidget*>(Label11),
                       static_cast<QWidget*>(Label5), static_cast<QWidget*>(Check13)})
        w->setVisible(!style);
    // The swatch stands for a single colour, so it shows only when neither the network style nor
    // the rainbow is in use. The handler of Check1 applies the same condition.
    Shape1->setVisible(!style && !Check1->isChecked());
    Check1->setEnabled(!style);
}

void frmCombine::Option1_Click(int index) {
    // The code must change before the boxes do, because their change handlers store what they
    // receive under CombUnitCode; otherwise the bounds of the new unit would overwrite those of
    // the previous one. The index must be 0..3.
    CombUnitCode = static_cast<int16_t>(index);
    const float low = CombBounds[static_cast<size_t>(index)], high = CombBounds[static_cast<size_t>(index + 4)];
    SelectAllSingle(low, Text1(0));
    SelectAllSingle(high, Text1(1));
    ShowColour(Shape1, static_cast<uint32_t>(CombColor[0]));
}

void frmCombine::ComputeRainbowLevels() {
    double low = 0, high = 0;
    // If either box has no usable number, the levels stay as they were.
    if (!BoxValue(Text1(0), low) || !BoxValue(Text1(1), high)) return;
    BuildRainbowLevels(low, high, CombUnitCode, false);
}

void frmCombine::Command1_Click() {
    // With the network style or the rainbow, the button opens the colour scale instead of the
    // single-colour picker. The network style takes precedence if both boxes are ticked, and
    // Command2_Click later sets CovColorStyle anew to 1 or 0.
    if (Check16->isChecked() || Check1->isChecked()) {
        ComputeRainbowLevels();
        CovColorStyle = static_cast<int16_t>(Check16->isChecked() ? 3 : 1);
        const std::string caption = Check16->isChecked() ? GetCtlCaption(Check16) : std::string();
        // The scale window is reached through a hook that may not be set, hence the test before
        // the call.
        if (CovDialogHooks().showColorScale) CovDialogHooks().showColorScale(this, caption);
        return;
    }
    CombColor[0] = PickColor(CombColor[0]);
    ShowColour(Shape1, static_cast<uint32_t>(CombColor[0]));
}

// Until this runs, ticks exist only in the list. Show, the antenna preview and the saving of
// settings call it first, because the code they start takes no list of units as an argument.
void frmCombine::CommitTicks() {
    for (int i = 0; i < List1->count(); ++i) {
        const size_t u = static_cast<size_t>(i + 1);
        if (u >= UnitCombFlags.size()) break;
        int16_t& f = UnitCombFlags[u];
        f = static_cast<int16_t>(List1->item(i)->checkState() == Qt::Checked ? f | 1 : f & 254);
    }
}

void frmCombine::Command2_Click() {
    CommitTicks();
    if (Check1->isChecked()) {
        ComputeRainbowLevels();
        CovColorStyle = 1;
    } else {
        CovColorStyle = 0;
    }
    CombRainbow = CovColorStyle == 1;
    CombMobile = static_cast<int16_t>(Combo1->currentIndex() + 1);
    CombNet = static_cast<int16_t>(Combo2->currentIndex() + 1);
    // The range box is read here for the first time, and the limit is applied whatever the box's
    // own check made of the entry.
    Plot.DMax = static_cast<float>(Limit(BoxNumber(Text5), kRunRangeMinKm, kRangeMaxKm));
    SaveSettingValue("IntfSI", PlainNumber(IntfMinSI));
    // Outcome has to be set before the dialog closes, since the caller chooses the run by it; 1
    // means a new coverage.
    Outcome = 1;
    accept();
}

// The viewer is handed only its owner, so the antenna, its gain and its pointing are put into
// globals before it opens. They come from the boxes as they stand, and nothing is stored for the
// unit here.
void frmCombine::Command6_Click() {
    Plot.AntAzt = static_cast<float>(Limit(BoxNumber(Text3), 0, 360));
    PlotAntElv = static_cast<float>(Limit(BoxNumber(Text6), -kTiltMaxDeg, kTiltMaxDeg));
    AntennaFile = LowerAscii(FromQ(Combo3->currentText()));
    AntennaGainA = MemberAntennaGainDbi(Combo2->currentIndex() + 1, CurrentUnit());
    AntennaAzt = -2;
    ShowAntennaViewer(this);
}

void frmCombine::Command7_Click() {
    if (TxtFileName.empty()) TxtFileName = "CoverageData.txt";
    const std::string path = PickOpenFile(TxtFileName, L("Arquivo texto (TXT)"), "*.txt", L("Carregar dados de cobertura"), "txt");
    // A cancelled choice leaves the dialog open. The name is stored only after a file has been
    // picked, and the caller passes it on for drawing when Outcome is 2.
    if (path.empty()) return;
    TxtFileName = path;
    CovColorStyle = static_cast<int16_t>(Check1->isChecked() ? 1 : 0);
    CombRainbow = CovColorStyle == 1;
    Outcome = 2;
    accept();
}

// Previews the fixed antennas while the dialog stays open. The ticks, mobile unit and network are
// committed first because DrawFixedAntennas takes no arguments, and the earlier overlays are
// cleared so that repeated previews do not pile up.
void frmCombine::Command8_Click() {
    CommitTicks();
    CombMobile = static_cast<int16_t>(Combo1->currentIndex() + 1);
    CombNet = static_cast<int16_t>(Combo2->currentIndex() + 1);
    if (CurrentPicture) CurrentPicture->raise();
    ClearNetOverlays();
    WaitCursor wait;
    DrawFixedAntennas();
}

void frmCombine::Command9_Click() {
    const uint32_t colour = static_cast<uint32_t>(PickColor(static_cast<int32_t>(Shape2->property("colour").toUInt())));
    ShowColour(Shape2, colour);
    const int16_t u = CurrentUnit();
    // The colour goes into the unit's own record, so it is not limited to this coverage.
    if (ValidUnit(u)) Units[static_cast<size_t>(u)].BackColor = static_cast<int32_t>(colour);
}

void frmCombine::Form_KeyDown(int keyCode, int shift) {
    // Key 65 (A) with shift state 2 ticks every unit, or clears them all if every one was ticked:
    // with 2 of 5 ticked, the first press gives 5 and the next gives 0.
    if (keyCode != 65 || shift != 2) return;
    bool all = List1->count() > 0;
    for (int i = 0; i < List1->count(); ++i) all = all && List1->item(i)->checkState() == Qt::Checked;
    const int row = List1->currentRow();
    // Muted, because each changed tick would otherwise run List1_Click; a single call after the
    // loop refreshes the frame and the Show button.
    filling_ = true;
    for (int i = 0; i < List1->count(); ++i) List1->item(i)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
    List1->setCurrentRow(row);
    filling_ = false;
    List1_Click();
}

void frmCombine::WriteCovSettings() {
    // Nothing is written, and no file is asked for, without a mobile unit, a network and at least
    // one ticked unit.
    if (Combo1->currentIndex() < 0 || Combo2->currentIndex() < 0) return;
    int n = 0;
    for (int i = 0; i < List1->count(); ++i) n += List1->item(i)->checkState() == Qt::Checked;
    if (n == 0) return;
    const std::string path = PickSaveFile(CovFileName, L("Arquivo de cobertura (COV)"), "*.cov", L("Gravar arquivo de cobertura"), "cov");
    if (path.empty()) return;
    CovFileName = path;
    // CurrentCovSettings takes no arguments, so the choices still held by the controls must be in
    // the globals before the text is built.
    CombMobile = static_cast<int16_t>(Combo1->currentIndex() + 1);
    CombNet = static_cast<int16_t>(Combo2->currentIndex() + 1);
    CommitTicks();
    std::string error;
    if (!WriteFileWhole(path, CovSettingsText(CurrentCovSettings()), error)) LangMsgBox(error, mb::Exclamation);
}

void frmCombine::ReadCovSettings() {
    const std::string path = PickOpenFile(CovFileName, L("Arquivo de cobertura (COV)"), "*.cov", L("Abrir arquivo de cobertura"), "cov");
    if (path.empty() || !FileExists(path)) return;
    CovFileName = path;
    QFile file;
    if (!OpenBinaryIfExists(file, path)) return;
    const QByteArray bytes = file.readAll();
    file.close();
    const ParsedCovSettings parsed = ParseCovSettings(bytes.toStdString());
    ApplyCovSettings(parsed);
    // A refused file leaves the controls as they are; otherwise the lists are rebuilt to show the
    // settings just applied.
    if (parsed.refusal.empty()) FillUnitLists();
}

void ShowCartesianCoverageDialog(QWidget* owner) {
    int outcome = 0;
    {
        // The inner block destroys the dialog before any drawing starts, so the outcome is copied
        // out first. Cancelling leaves it at neither 1 nor 2, and nothing is run.
        frmCombine dlg(owner);
        RunModal(dlg);
        outcome = dlg.Outcome;
    }
    if (outcome == 1) CombinedCoverage();
    else if (outcome == 2) DrawSignalFile(TxtFileName);
}

}  // namespace vantrel
