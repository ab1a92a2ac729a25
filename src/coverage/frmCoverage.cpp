/*
 * Runs the polar coverage dialog, from building its controls to handing over to the coverage run.
 * The constructor creates the controls, connects the handlers and then loads the saved settings
 * and plot globals, relying on those handlers to fill dependent lists and boxes. While the window
 * is open, some controls write shared globals such as CovOptions, AntennaFile and the pointing at
 * once, while link, sector, range and plot style wait for Command1_Click. Closing by either button
 * passes through done(), which stores six settings. ShowPolarCoverageDialog starts the calculation
 * only after the dialog object is gone.
 */
#include "coverage/frmCoverage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <cmath>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "coverage/covbounds.h"
#include "coverage/covdialog.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/covpreview.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/picsave.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"

namespace vantrel {

// One shared hook set, built on the first call and returned by reference, so that whoever installs
// a hook and the dialog that uses it see the same object. A hook may be left empty: Command2_Click
// tests showColorScale before calling it.
CoverageDialogHooks& CovDialogHooks() {
    static CoverageDialogHooks hooks;
    return hooks;
}

namespace {

// Window size, twips.
constexpr int kWindowWTw = 7710, kWindowHTw = 7950;

// Back colours of the style check boxes (red + 256 green + 65536 blue).
constexpr uint32_t kPink = VbRgb(255, 192, 255), kCyan = VbRgb(192, 255, 255), kLilac = VbRgb(192, 192, 255);

// Box ranges.
constexpr double kAztMaxDeg = 360, kStepMinDeg = 0.01, kStepMaxDeg = 45;
// At the run the maximum range is held to 0.01..1000 km, and the minimum range to 0.001 km up to
// that maximum.
constexpr double kRangeMinKm = 0.001, kRangeMaxKm = 1000, kDMaxMinKm = 0.01;
constexpr double kAntAztMaxDeg = 359.999, kTiltMaxDeg = 90;


// Unit and system numbers start at 1 and slot 0 stands for none, so a table of size 4 holds the
// valid numbers 1 to 3.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }
bool ValidSystem(int s) { return s >= 1 && s < static_cast<int>(Systems.size()); }

// Sets both the Window and Button roles and turns on background filling, because a child widget
// does not paint its palette's window colour by itself.
void SetBackColour(QWidget* w, uint32_t colour) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, QColor(VbColorToQRgb(colour)));
    p.setColor(QPalette::Button, QColor(VbColorToQRgb(colour)));
    w->setPalette(p);
}

// The entry of list whose text equals name without regard to case; the match nearest the top
// wins. -1 when none.
int FindEntry(QComboBox* list, const std::string& name) {
    const std::string wanted = LowerAscii(name);
    int found = -1;
    // Walks from the bottom row up without stopping at a match, so a later hit overwrites an
    // earlier one and the topmost duplicate remains.
    for (int i = list->count() - 1; i >= 0; --i)
        if (LowerAscii(ListGet(list, i)) == wanted) found = i;
    return found;
}

// Drops the fraction first and limits before the cast, so 40000.7 gives 32767 and -1.9 gives -1;
// an out-of-range value never reaches the narrowing conversion.
int16_t Clamp16(double v) { return static_cast<int16_t>(Limit(std::trunc(v), -32768, 32767)); }

}  // namespace

// ---- construction ----

frmCoverage::frmCoverage(QWidget* owner) : QDialog(owner) {
    const QSize size = SetUpCoverageDialog(*this, "frmCoverage", L("Cobertura polar"), kWindowWTw, kWindowHTw);
    const int W = size.width(), H = size.height();


    // Left column: units and network, direction, range, azimuth sector, antenna.
    const int lx = 8, lw = 274;
    // The lists start where the longest caption ends, wide enough for names of 20 accented capitals.
    const int listX = lx + 95;
    Label4 = MakeLabel(this, "Label4", L("Estação central"), QRect(lx, 8, listX - lx - 2, 20));
    Label5 = MakeLabel(this, "Label5", L("Estação móvel"), QRect(lx, 34, listX - lx - 2, 20));
    Label6 = MakeLabel(this, "Label6", L("Rede"), QRect(lx, 60, listX - lx - 2, 20));
    // Index 0 is the centre unit and index 1 the mobile unit; Combo2_Click and FormLoad depend on
    // this order.
    for (int i = 0; i < 2; ++i) {
        auto* c = new QComboBox(this);
        c->setObjectName(QStringLiteral("Combo2_%1").arg(i));
        c->setGeometry(listX, 6 + 26 * i, lx + lw - listX, 22);
        Combo2.Add(i, c);
    }
    Combo3 = new QComboBox(this);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setGeometry(listX, 58, lx + lw - listX, 22);

    FrameDir = MakeFrame(this, "FrameDir", L("Direção do enlace"), QRect(lx, 86, lw, 82));
    const char* dirs[] = {"Centro Tx - Móvel Rx", "Centro Rx - Móvel Tx", "Pior caso"};
    // The index is the link direction as stored in CovLinkDir: 0 centre transmits, 1 centre
    // receives, 2 worst case. Reordering the captions would change the meaning of the saved
    // setting CovDir.
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(ToQ(L(dirs[i])), FrameDir);
        o->setObjectName(QStringLiteral("Option2_%1").arg(i));
        o->setGeometry(10, 18 + 20 * i, lw - 20, 20);
        Option2.Add(i, o);
    }

    FrameRange = MakeFrame(this, "FrameRange", L("Alcance (km)"), QRect(lx, 172, lw, 50));
    MakeLabel(FrameRange, "Label8", L("Mínimo"), QRect(8, 22, 50, 20));
    Text8 = MakeBox(FrameRange, "Text8", "", QRect(58, 20, 60, 22));
    MakeLabel(FrameRange, "Label7", L("Máximo"), QRect(126, 22, 50, 20));
    Text5 = MakeBox(FrameRange, "Text5", "", QRect(176, 20, 60, 22));

    FrameAzt = MakeFrame(this, "FrameAzt", L("Limite de azimute"), QRect(lx, 226, lw, 50));
    MakeLabel(FrameAzt, "Label2", L("Mínimo"), QRect(6, 22, 46, 20));
    Text1 = MakeBox(FrameAzt, "Text1", "", QRect(52, 20, 38, 22));
    MakeLabel(FrameAzt, "Label3", L("Máximo"), QRect(94, 22, 48, 20));
    Text2 = MakeBox(FrameAzt, "Text2", "", QRect(142, 20, 38, 22));
    MakeLabel(FrameAzt, "Label9", L("Passo"), QRect(186, 22, 36, 20));
    Text3 = MakeBox(FrameAzt, "Text3", "", QRect(222, 20, 40, 22));

    FrameAnt = MakeFrame(this, "FrameAnt", L("Diagrama de irradiação"), QRect(lx, 280, lw, 196));
    Check8 = MakeCheck(FrameAnt, "Check8", L("Utilizar configuração de antena da rede"), QRect(8, 18, lw - 12, 20));
    Combo1 = new QComboBox(FrameAnt);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(8, 42, lw - 16, 22);
    Label1 = MakeLabel(FrameAnt, "Label1", L("Azimute "), QRect(8, 70, 140, 20));
    Text4 = MakeBox(FrameAnt, "Text4", "", QRect(156, 68, 80, 22));
    Label10 = MakeLabel(FrameAnt, "Label10", L("Ângulo de elevação"), QRect(8, 96, 146, 20));
    Text9 = MakeBox(FrameAnt, "Text9", "", QRect(156, 94, 80, 22));
    Command5 = MakeButton(FrameAnt, "Command5", L("Visualizar diagrama"), QRect(8, 122, lw - 16, 24));
    Check4 = MakeCheck(FrameAnt, "Check4", L("Mostrar"), QRect(8, 152, 74, 20));
    Check6 = MakeCheck(FrameAnt, "Check6", L("Mostrar fundo"), QRect(90, 152, 130, 20));
    Check7 = MakeCheck(FrameAnt, "Check7", L("Pequeno"), QRect(8, 172, 120, 20));

    // Right column: plot style and preview, level unit and bounds, data file, buttons.
    const int rx = 284, rw = W - rx - 8;
    FramePlot = MakeFrame(this, "FramePlot", L("Plotar"), QRect(rx, 2, rw, 196));
    const int cw = 144;
    // Builds one box of the Check1 array, whose indices run from 1 to 4: outline, fill, solid,
    // blur. The object name is set after creation because it carries the index.
    auto styled = [&](int index, const std::string& text, int y, uint32_t back) {
        QCheckBox* c = MakeCheck(FramePlot, "", text, QRect(8, y, cw, 19));
        c->setObjectName(QStringLiteral("Check1_%1").arg(index));
        SetBackColour(c, back);
        Check1.Add(index, c);
    };
    styled(1, L("Linha de contorno"), 18, kPink);
    styled(2, L("Preencher superfície"), 40, kCyan);
    // The colour buttons share indices 1 and 2 with the outline and fill boxes they belong to,
    // which puts them at y = 18 and y = 40, level with those boxes.
    for (int i : {1, 2}) {
        QPushButton* b = MakeButton(FramePlot, "", L("Cor"), QRect(8 + cw + 2, 18 + 22 * (i - 1), 34, 20));
        b->setObjectName(QStringLiteral("Command2_%1").arg(i));
        Command2.Add(i, b);
    }
    Command4 = MakeButton(FramePlot, "Command4", "B", QRect(8 + cw + 38, 18, 20, 20));
    SetBold(Command4, true);
    // Stays hidden until UpdateCoverageStyle finds the outline ticked.
    Command4->hide();
    styled(3, L("Sólido"), 62, kCyan);
    // Beside the preview the boxes end before it.
    Check10 = MakeCheck(FramePlot, "Check10", L("Estilo da rede"), QRect(8, 84, cw, 19));
    SetBackColour(Check10, kCyan);
    Check3 = MakeCheck(FramePlot, "Check3", L("Arco-íris"), QRect(8, 106, rw - kPreviewSide - 16, 19));
    SetBackColour(Check3, kCyan);
    styled(4, L("Efeito \"Blur\""), 128, kCyan);
    Check1(4)->resize(rw - kPreviewSide - 16, 19);
    Check9 = MakeCheck(FramePlot, "Check9", L("Complete.wav"), QRect(8, 150, rw - kPreviewSide - 16, 19));
    SetBackColour(Check9, kLilac);
    Picture1 = new PictureBox(FramePlot);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetAutoRedraw(true);
    Picture1->SetPictureSize(kPreviewSide, kPreviewSide);
    Picture1->move(rw - kPreviewSide - 6, 110);
    Picture1->SetPicture(PreviewTerrainPicture());
    Picture1->ScalePixels();

    FrameLevel = MakeFrame(this, "FrameLevel", L("Limiar"), QRect(rx, 202, rw, 150));
    // Lays the four units out in two columns and two rows: index 3 lands at x = 118, y = 40. The
    // index is also the unit code kept in Plot.ThresholdMode.
    for (int i = 0; i < 4; ++i) {
        auto* o = new QRadioButton(FrameLevel);
        o->setObjectName(QStringLiteral("Option1_%1").arg(i));
        o->setGeometry(8 + (i % 2) * 110, 18 + 22 * (i / 2), 100, 20);
        Option1.Add(i, o);
    }
    // The other two captions are set in FormLoad, once TranslateForm has run.
    Option1(0)->setText(ToQ(L("S-Unit")));
    Option1(1)->setText(ToQ(L("dBm")));
    Check5 = MakeCheck(FrameLevel, "Check5", L("Configuração automática"), QRect(8, 64, rw - 16, 20));
    Label11 = MakeLabel(FrameLevel, "Label11", L("De"), QRect(8, 92, 22, 20));
    Text6 = MakeBox(FrameLevel, "Text6", "", QRect(30, 90, 66, 22));
    Label12 = MakeLabel(FrameLevel, "Label12", L("até"), QRect(100, 92, 24, 20));
    Text7 = MakeBox(FrameLevel, "Text7", "", QRect(124, 90, 66, 22));
    Check2 = MakeCheck(FrameLevel, "Check2", "", QRect(196, 92, 20, 20));

    Check11 = MakeCheck(this, "Check11", L("Gravar dados de cobertura"), QRect(rx, 360, rw, 20));
    Check11->hide();

    Command1 = MakeButton(this, "Command1", L("Mostrar"), QRect(rx, H - 40, 110, 28));
    Command1->setDefault(true);
    Command3 = MakeButton(this, "Command3", L("Cancelar"), QRect(W - 8 - 110, H - 40, 110, 28));

    // Handlers.
    for (int i = 0; i < 2; ++i) OnClick(Combo2(i), [this, i] { Combo2_Click(i); });
    OnClick(Combo3, [this] { UpdateCoverageAntenna(); });
    OnClick(Combo1, [this] { Combo1_Click(); });
    OnClick(Check8, [this] { Check8_Click(); });
    // This box and the other option boxes below change their bit of CovOptions as soon as they are
    // clicked. Command1_Click does not write these bits, and cancelling does not restore them.
    OnClick(Check11, [this] { CovOptions = static_cast<int16_t>(Check11->isChecked() ? CovOptions | covopt::DataFile : CovOptions & ~covopt::DataFile); });
    // The bit is inverted: ticking the box clears NoPatternDisc, and FormLoad ticks the box when
    // the bit is clear.
    OnClick(Check6, [this] { CovOptions = static_cast<int16_t>(!Check6->isChecked() ? CovOptions | covopt::NoPatternDisc : CovOptions & ~covopt::NoPatternDisc); });
    OnClick(Check7, [this] { CovOptions = static_cast<int16_t>(Check7->isChecked() ? CovOptions | covopt::SmallPattern : CovOptions & ~covopt::SmallPattern); });
    OnClick(Check9, [this] { CovOptions = static_cast<int16_t>(Check9->isChecked() ? CovOptions | covopt::Sound : CovOptions & ~covopt::Sound); });
    // The upper bound bit also decides whether the high bound can be typed, hence the style update
    // after the bit is written.
    OnClick(Check2, [this] {
        CovOptions = static_cast<int16_t>(Check2->isChecked() ? CovOptions | covopt::UpperBound : CovOptions & ~covopt::UpperBound);
        UpdateCoverageStyle();
    });
    OnClick(Check10, [this] {
        CovOptions = static_cast<int16_t>(Check10->isChecked() ? CovOptions | covopt::NetworkStyle : CovOptions & ~covopt::NetworkStyle);
        UpdateCoverageStyle();
    });
    OnClick(Check5, [this] {
        CovAutoBounds = static_cast<int16_t>(CheckValue(Check5));
        UpdateCoverageStyle();
    });
    for (int i = 1; i <= 4; ++i) OnClick(Check1(i), [this] { UpdateCoverageStyle(); });
    OnClick(Check3, [this] { UpdateCoverageStyle(); });
    OnClick(Check4, [this] { UpdateCoverageStyle(); });
    for (int i = 0; i < 4; ++i) OnClick(Option1(i), [this, i] { Option1_Click(i); });
    for (int i = 1; i <= 2; ++i) OnClick(Command2(i), [this, i] { Command2_Click(i); });
    OnClick(Command4, [this] { Command4_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command3, [this] { reject(); });

    // A change of either sector limit or of the step can alter the number of azimuth steps, so
    // each of these handlers ends by deciding again whether the data file box is shown.
    OnChange(Text1, [this] {
        CheckNumericBox(0, kAztMaxDeg, Text1);
        CheckNumericBox(0, kAztMaxDeg, Text2);
        Check11Visibility();
    });
    OnChange(Text2, [this] {
        CheckNumericBox(0, kAztMaxDeg, Text1);
        CheckNumericBox(0, kAztMaxDeg, Text2);
        Check11Visibility();
    });
    OnChange(Text3, [this] {
        CheckNumericBox(kStepMinDeg, kStepMaxDeg, Text3);
        Check11Visibility();
    });
    // The pointing boxes write their globals while the user types, limited to the allowed range:
    // an entry of 360 is stored as 359.999. Command1_Click later copies these globals, not the box
    // texts, to the centre unit.
    OnChange(Text4, [this] { Plot.AntAzt = static_cast<float>(Limit(BoxNumber(Text4), 0, kAntAztMaxDeg)); });
    OnChange(Text9, [this] { PlotAntElv = static_cast<float>(Limit(BoxNumber(Text9), -kTiltMaxDeg, kTiltMaxDeg)); });
    // Each range box is bounded by the other, with at least 0.001 km between them. With 1 and 50
    // entered, the minimum may go up to 49.999 and the maximum down to 1.001. Both are checked on
    // either change because one edit moves the other's limit.
    auto rangeCheck = [this] {
        CheckNumericBox(kRangeMinKm, BoxNumber(Text5) - kRangeMinKm, Text8);
        CheckNumericBox(BoxNumber(Text8) + kRangeMinKm, kRangeMaxKm, Text5);
    };
    OnChange(Text5, rangeCheck);
    OnChange(Text8, rangeCheck);
    OnChange(Text6, [this] { BoundsLiveCheck(); });
    OnChange(Text7, [this] { BoundsLiveCheck(); });

    EnableConversionClick(Text1, 2);
    EnableConversionClick(Text2, 2);
    EnableConversionClick(Text3, 2);
    EnableConversionClick(Text4, 2);
    EnableConversionClick(Text9, 2);
    EnableConversionClick(Text5, 0);
    EnableConversionClick(Text8, 0);

    CentreOnOwner(*this, owner);
    // Must come last: loading the values counts on the handlers connected above, for instance to
    // build the network list when a unit is selected.
    FormLoad();
}

frmCoverage::~frmCoverage() = default;

// ---- opening ----

void frmCoverage::FormLoad() {
    // 1, 2: the captions.
    TranslateForm(this);
    // The suffixes are added after TranslateForm, so the translation works on the bare captions.
    SetCtlCaption(Check11, GetCtlCaption(Check11) + " (TXT)");
    const std::string degrees = " (" + DegreeSign + ")";
    SetCtlCaption(FrameAzt, GetCtlCaption(FrameAzt) + degrees);
    Label1->setText(Label1->text() + ToQ(degrees));
    Label10->setText(Label10->text() + ToQ(degrees));
    SetCtlCaption(Option1(2), MicrovoltSign);
    SetCtlCaption(Option1(3), "dB" + MicrovoltSign + "/m");

    // 3: the units.
    for (int u = 1; u < static_cast<int>(Units.size()); ++u) {
        // Each unit is added in table order, even one with a blank name, because row r has to mean
        // unit r + 1. Combo2_Click and UpdateCoverageAntenna turn the row back into a unit number
        // this way; skipping or sorting entries would select the wrong unit.
        const std::string name = TrimText(Units[static_cast<size_t>(u)].Name);
        ListAdd(Combo2(0), name);
        ListAdd(Combo2(1), name);
    }

    // 4: the pattern list and the pointing.
    const std::string saved = LowerAscii(AntennaFile);
    for (const std::string& name : AntennaListNames()) ListAdd(Combo1, name);
    // Selecting a row runs Combo1_Click, which overwrites AntennaFile; the saved name was
    // therefore copied before the list was touched. Row 0 remains selected if the saved file is
    // not in the list.
    SetListIndex(Combo1, Combo1->count() > 0 ? 0 : -1);
    if (!saved.empty()) {
        const int at = FindEntry(Combo1, saved);
        if (at >= 0) SetListIndex(Combo1, at);
    }
    // The omnidirectional pattern has no pointing, and its azimuth and elevation boxes are hidden,
    // so values left from another antenna are cleared here.
    if (saved == "omni.ant") {
        Plot.AntAzt = 0;
        PlotAntElv = 0;
    }
    SelectAllSingle(Plot.AntAzt, Text4);
    SelectAllSingle(PlotAntElv, Text9);

    // 5: the six settings.
    CovLevelLow = static_cast<float>(Val(GetSettingValue("CovLow", "-107")));
    CovLevelHigh = static_cast<float>(Val(GetSettingValue("CovHigh", "-67")));
    // The limit comes before the narrowing cast, since converting an out-of-range double to
    // uint8_t is undefined in C++. A stored 300 becomes 255, which then matches none of the three
    // direction options.
    CovLinkDir = static_cast<uint8_t>(Limit(std::trunc(Val(GetSettingValue("CovDir", "2"))), 0, 255));
    CovShowPattern = static_cast<uint8_t>(Limit(std::trunc(Val(GetSettingValue("CovAntDraw", "0"))), 0, 255));
    CovPatternIndex = Clamp16(Val(GetSettingValue("CovIndex", "0")));
    const int autoset = static_cast<int>(Limit(std::trunc(Val(GetSettingValue("CovAutoset", "1"))), -1, 3));
    // The global follows the setting only if the box accepted the value or already shows it, which
    // keeps CovAutoBounds and Check5 in agreement.
    if (SetCheckValue(Check5, autoset) || autoset == CheckValue(Check5)) CovAutoBounds = static_cast<int16_t>(autoset);

    // 6: direction and pattern drawing (a direction above 2 selects no option).
    if (Option2.Exists(CovLinkDir)) SetOptionValue(Option2(CovLinkDir), true);
    SetCheckValue(Check4, CovShowPattern);  // a value above 2 leaves the box as it is

    // 7: option bits; the network style is not offered with the field-strength unit.
    if (CovOptions & covopt::DataFile) SetCheckValue(Check11, 1);
    if (!(CovOptions & covopt::NoPatternDisc)) SetCheckValue(Check6, 1);
    if (CovOptions & covopt::SmallPattern) SetCheckValue(Check7, 1);
    if (CovOptions & covopt::UpperBound) SetCheckValue(Check2, 1);
    if (Plot.ThresholdMode == 3) CovOptions = static_cast<int16_t>(CovOptions & ~covopt::NetworkStyle);
    if (CovOptions & covopt::NetworkStyle) SetCheckValue(Check10, 1);

    // 8: the level unit, which shows the bounds.
    SetOptionValue(Option1(std::clamp<int>(Plot.ThresholdMode, 0, 3)), true);

    // 9, 10: outline and fill.
    if (Plot.Contour > 0) SetCheckValue(Check1(1), 1);
    // Command4_Click is a toggle. The outline box starts in normal weight, so a single call here
    // produces the thick state that Contour = 2 stands for.
    if (Plot.Contour > 1) Command4_Click();
    // Area is a bit set: 1 fill, 2 solid, 4 blur. A value of 5 ticks fill and blur; Command1_Click
    // packs the boxes back in the same way.
    if (Plot.Area & 1) SetCheckValue(Check1(2), 1);
    if (Plot.Area & 2) SetCheckValue(Check1(3), 1);
    if (Plot.Area & 4) SetCheckValue(Check1(4), 1);

    // 11: sector and range.
    SelectAllSingle(static_cast<float>(Limit(Plot.AztMin, 0, kAztMaxDeg)), Text1);
    SelectAllSingle(static_cast<float>(Limit(Plot.AztMax, 0, kAztMaxDeg)), Text2);
    SelectAllSingle(static_cast<float>(Limit(Plot.AztInc, kStepMinDeg, kStepMaxDeg)), Text3);
    SelectAllSingle(Plot.DMax, Text5);
    SelectAllSingle(Plot.DMin, Text8);

    // 12: colours.
    ContourColor = static_cast<uint32_t>(Plot.ColorContour);
    // The single fill colour comes from CombColor[0] because Plot.ColorArea may hold 0, the mark
    // for the rainbow, and then carries no colour to show.
    AreaColor = static_cast<uint32_t>(CombColor[0]);
    if (Plot.ColorArea == 0) SetCheckValue(Check3, 1);

    // 13: the units of the link, which build the network list.
    SetListIndex(Combo2(0), std::max(0, LinkUnitA - 1));
    // A link unit of 0 falls back to the first row. If both lists end on the same unit,
    // Combo2_Click leaves the network list empty and the run button disabled. Both selections must
    // precede the network antenna box below, whose handler reads the network list.
    SetListIndex(Combo2(1), std::max(0, LinkUnitB - 1));

    // 14: the network's antennas, the completion sound.
    if (CovOptions & covopt::NetworkAntennas) SetCheckValue(Check8, 1);
    if (CovOptions & covopt::Sound) SetCheckValue(Check9, 1);

    // 15.
    UpdateCoverageStyle();
}

// ---- units, network and antenna ----

void frmCoverage::Combo2_Click(int) {
    // Rebuilds the network list whenever either unit changes. NetChoice maps a row of Combo3 to a
    // network number, with 0 for none. If the units share networks 2 and 5, rows 0 and 1 hold 2
    // and 5, and a LinkNet of 5 preselects row 1. Slot 0 of Nets is not counted as a network.
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    NetChoice.assign(static_cast<size_t>(nets) + 1, 0);
    Combo3->clear();
    // No selection gives row -1 and so unit 0, which the test below rejects.
    CentreUnit = static_cast<int16_t>(Combo2(0)->currentIndex() + 1);
    MobileUnit = static_cast<int16_t>(Combo2(1)->currentIndex() + 1);
    int added = 0;
    if (CentreUnit >= 1 && MobileUnit >= 1 && CentreUnit != MobileUnit && ValidUnit(CentreUnit) && ValidUnit(MobileUnit)) {
        int chosen = 0;
        for (int16_t n : CommonNetworks(CentreUnit, MobileUnit)) {
            ListAdd(Combo3, TrimText(Nets[static_cast<size_t>(n)].Name));
            NetChoice[static_cast<size_t>(added)] = n;
            if (n == LinkNet) chosen = added;
            ++added;
        }
        // This row is only a message: its NetChoice entry stays 0, so UpdateCoverageAntenna does
        // nothing for it.
        if (added == 0) ListAdd(Combo3, L("Sem rede comum"));
        // Selecting the row runs UpdateCoverageAntenna, so NetChoice has to be filled before this
        // point.
        SetListIndex(Combo3, chosen);
    }
    Command1->setEnabled(added > 0);
}

// Brings the antenna globals and the controls into line, in a direction set by Check8. When it is
// ticked, the network's file, gain and pointing for the centre unit go into the globals and then
// the boxes; otherwise the boxes are read into the globals. Without a centre unit or a real
// network nothing changes.
void frmCoverage::UpdateCoverageAntenna() {
    const int16_t centre = static_cast<int16_t>(Combo2(0)->currentIndex() + 1);
    const int pos = Combo3->currentIndex();
    const int16_t net = pos >= 0 && pos < static_cast<int>(NetChoice.size()) ? NetChoice[static_cast<size_t>(pos)] : 0;
    if (centre <= 0 || net <= 0) return;
    if (CheckValue(Check8) == 1) {
        // Each table is checked separately, so a missing entry leaves the corresponding global at
        // its previous value instead of reading past the end.
        if (NetSystem.InRange(net, centre)) {
            const int sys = NetSystem(net, centre);
            if (ValidSystem(sys)) {
                if (sys < static_cast<int>(SystemAntenna.size())) AntennaFile = SystemAntenna[static_cast<size_t>(sys)];
                AntennaGainA = Systems[static_cast<size_t>(sys)].AntGainDbi;
            }
        }
        double azimuth = 0, tilt = 0;
        if (MemberPointing(net, centre, azimuth, tilt)) {
            // A stored azimuth has one decimal already, so rounding changes only an aimed one.
            Plot.AntAzt = static_cast<float>(Round(azimuth, 1));
            PlotAntElv = static_cast<float>(tilt);
        }
        SelectAllSingle(Plot.AntAzt, Text4);
        SelectAllSingle(PlotAntElv, Text9);
        const std::string name = LowerAscii(AntennaFile);
        // Selecting a row runs Combo1_Click, which sets AntennaFile from the list and shows or
        // hides the pointing boxes. An empty or omnidirectional name selects the first row.
        if (!name.empty() && name != "omni.ant") {
            const int at = FindEntry(Combo1, name);
            if (at >= 0) SetListIndex(Combo1, at);
        } else if (Combo1->count() > 0) {
            SetListIndex(Combo1, 0);
        }
    } else {
        if (Combo1->currentIndex() < 0 && Combo1->count() > 0) SetListIndex(Combo1, 0);
        AntennaFile = FromQ(Combo1->currentText());
        PlotAntElv = static_cast<float>(Limit(BoxNumber(Text9), -kTiltMaxDeg, kTiltMaxDeg));
        Plot.AntAzt = static_cast<float>(Limit(BoxNumber(Text4), 0, kAntAztMaxDeg));
    }
}

// The name is stored in lower case so that the comparison with "omni.ant" holds however the list
// spells it. The pointing controls are hidden for that pattern.
void frmCoverage::Combo1_Click() {
    AntennaFile = LowerAscii(FromQ(Combo1->currentText()));
    const bool pointed = AntennaFile != "omni.ant";
    for (QWidget* w : {static_cast<QWidget*>(Text4), static_cast<QWidget*>(Text9), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label10)})
        w->setVisible(pointed);
}

// The list and pointing boxes can be edited only while the network's antenna is not used. The
// option bit is derived from the list's enabled state, so that state must be set first. The final
// call then loads the network's values, or reads the user's own from the boxes.
void frmCoverage::Check8_Click() {
    const bool own = CheckValue(Check8) == 0;
    Combo1->setEnabled(own);
    Text4->setEnabled(own);
    Text9->setEnabled(own);
    CovOptions = static_cast<int16_t>(!Combo1->isEnabled() ? CovOptions | covopt::NetworkAntennas
                                                           : CovOptions & ~covopt::NetworkAntennas);
    UpdateCoverageAntenna();
}

void frmCoverage::Command5_Click() {
    AntennaAzt = -2;
    ShowAntennaViewer(this);
}

// ---- style ----

bool frmCoverage::ThickOutline() const { return Check1(1)->font().bold(); }

// The weight of the outline box's font is itself the stored thin or thick state. The button shows
// the weight that the next click will give, so it takes the old state before the box is flipped:
// with a thin outline the button is bold, and after a click the box is bold and the button normal.
void frmCoverage::Command4_Click() {
    SetBold(Command4, ThickOutline());
    SetBold(Check1(1), !ThickOutline());
}

// Outline and fill are taken from the enabled state of the two colour buttons, not from the boxes,
// so UpdateCoverageStyle must set those buttons before it calls this.
void frmCoverage::DrawCov() {
    PreviewStyle s;
    s.solid = Check1(3)->isChecked();
    s.networkStyle = Check10->isChecked();
    s.rainbow = Check3->isChecked();
    s.outline = Command2(1)->isEnabled();
    s.fill = Command2(2)->isEnabled();
    s.contourColor = ContourColor;
    s.areaColor = AreaColor;
    // The namespace prefix is needed because the member of the same name hides the free function
    // that paints the preview.
    vantrel::DrawCov(*Picture1, s);
}

// Derives which controls are usable from the current ticks. Order matters, since later lines read
// the enabled states set by earlier ones: fill allows solid and network style, then rainbow, then
// blur. Disabling a box does not clear its tick.
void frmCoverage::UpdateCoverageStyle() {
    Command2(1)->setEnabled(Check1(1)->isChecked());
    Command2(2)->setEnabled(Check1(2)->isChecked());
    DrawCov();
    Check1(3)->setEnabled(Check1(2)->isChecked());
    // Network style needs the fill and is not offered with the field-strength unit. Check1(3)
    // being enabled stands for "fill is ticked" here and in the next two lines.
    Check10->setEnabled(Check1(3)->isEnabled() && !Option1(3)->isChecked());
    Check3->setEnabled(Check1(3)->isEnabled() && !Check10->isChecked());
    Check1(4)->setEnabled(Check3->isChecked() && Check1(3)->isEnabled() && Check3->isEnabled());
    Check5->setEnabled(Option1(1)->isChecked() || Option1(2)->isChecked());
    // Bounds can be typed only when something is drawn and automatic bounds are off. The high
    // bound also needs the upper limit or the rainbow, which spans both ends. With just an outline
    // and no upper limit, Text6 is open and Text7 is closed.
    Text6->setEnabled((Check1(1)->isChecked() || Check1(2)->isChecked()) && !Check5->isChecked());
    Text7->setEnabled(Text6->isEnabled() && !Check5->isChecked() && (Check2->isChecked() || Check3->isChecked()));
    Check6->setEnabled(Check4->isChecked());
    Check7->setEnabled(Check6->isEnabled());
    FrameLevel->setVisible(!Check10->isChecked());
    Command4->setVisible(Command2(1)->isEnabled());
}

void frmCoverage::Command2_Click(int index) {
    if (index == 1) {
        ContourColor = static_cast<uint32_t>(PickColor(static_cast<int32_t>(ContourColor)));
    } else if (index == 2 && (Check3->isChecked() || Check10->isChecked())) {
        const int unit = SelectedOption(Option1, 4);
        // Rebuilds the levels from the bounds now in the boxes before the colour scale opens. The
        // unit is raised to 0 if no option is selected.
        BuildRainbowLevels(BoxNumber(Text6), BoxNumber(Text7), static_cast<int16_t>(std::max(unit, 0)), false);
        CovColorStyle = static_cast<int16_t>(Check10->isChecked() ? 3 : 1);
        const std::string caption = Check10->isChecked() ? GetCtlCaption(Check10) : std::string();
        if (CovDialogHooks().showColorScale) CovDialogHooks().showColorScale(this, caption);
    } else if (index == 2) {
        AreaColor = static_cast<uint32_t>(PickColor(static_cast<int32_t>(AreaColor)));
    } else {
        return;
    }
    DrawCov();
}

// ---- level unit and bounds ----

int frmCoverage::SelectedOption(const ControlArray<QRadioButton>& group, int count) const {
    // Returns -1 when nothing is selected, and skips indices with no control. Callers must handle
    // -1: Command1_Click, for one, then keeps the direction or unit already stored.
    for (int i = 0; i < count; ++i)
        if (group(i) && group(i)->isChecked()) return i;
    return -1;
}

// The boxes are refilled from the stored pair CovLevelLow and CovLevelHigh, expressed in the new
// unit. Typed bounds reach that pair only at the run, so changing the unit replaces what was
// typed.
void frmCoverage::Option1_Click(int index) {
    UpdateCoverageStyle();
    const BoundTexts t = ShownBounds(CovLevelLow, CovLevelHigh, static_cast<int16_t>(index));
    SelectAllText(t.low, Text6);
    SelectAllText(t.high, Text7);
}

void frmCoverage::BoundsLiveCheck() {
    const int unit = SelectedOption(Option1, 4);
    // While the dialog is opening there may be no unit selected yet, and without one no range can
    // be worked out.
    if (unit < 0) return;
    // The limits depend on the unit and on both box values, so an edit to one bound means checking
    // both again.
    const BoundRanges r = LiveBoundRanges(static_cast<int16_t>(unit), BoxNumber(Text6), BoxNumber(Text7));
    CheckNumericBox(r.lowMin, r.lowMax, Text6);
    CheckNumericBox(r.highMin, r.highMax, Text7);
}

// Offers the data file only for up to 360 azimuth steps: 0 to 360 by 1 gives 360 and shows the
// box, by 0.5 gives 720 and hides it. An unreadable box or a zero step leaves the box as it was,
// which also avoids dividing by zero.
void frmCoverage::Check11Visibility() {
    double a = 0, b = 0, step = 0;
    if (!BoxValue(Text1, a) || !BoxValue(Text2, b) || !BoxValue(Text3, step) || step == 0) return;
    Check11->setVisible((b - a) / step <= 360);
}

// ---- run and close ----

void frmCoverage::Command1_Click() {
    // 1, 2: units and network.
    const int pos = Combo3->currentIndex();
    // Each return before accept() leaves the dialog open, but globals written up to that point
    // keep their new values.
    if (pos < 0 || CentreUnit < 1 || MobileUnit < 1 || CentreUnit == MobileUnit) return;
    LinkUnitA = CentreUnit;
    LinkUnitB = MobileUnit;
    LinkNet = pos < static_cast<int>(NetChoice.size()) ? NetChoice[static_cast<size_t>(pos)] : 0;
    if (LinkNet <= 0) return;
    // 3, 4.
    const double low = BoxNumber(Text6), high = BoxNumber(Text7);
    // With no direction selected, CovLinkDir keeps the value loaded from the settings.
    const int dir = SelectedOption(Option2, 3);
    if (dir >= 0) CovLinkDir = static_cast<uint8_t>(dir);
    // 5, 6: the link budget and the receiving side (a tie makes the centre the receiver).
    SetLinkBudget(LinkUnitA, LinkUnitB, LinkNet);
    // CovReverse is 1 when the centre receives. Worst case compares the two system gains after
    // SetLinkBudget and takes the smaller: 100 for BA against 105 for AB gives 1. The receiver
    // chosen here decides whose threshold goes into the bounds.
    CovReverse = (CovLinkDir == 1 || (CovLinkDir == 2 && SystemGainBA <= SystemGainAB)) ? 1 : 0;
    const int16_t receiver = CovReverse ? LinkUnitA : LinkUnitB;
    float thresholdDbm = 0;
    if (NetSystem.InRange(LinkNet, receiver) && ValidSystem(NetSystem(LinkNet, receiver)))
        thresholdDbm = Systems[static_cast<size_t>(NetSystem(LinkNet, receiver))].RxThresholdDbm;
    // 7 - 11: pattern, outline, fill, unit, colours.
    CovShowPattern = static_cast<uint8_t>(CheckValue(Check4));
    CovPatternIndex = static_cast<int16_t>(Combo1->currentIndex());
    Plot.Contour = static_cast<int16_t>(!Check1(1)->isChecked() ? 0 : (ThickOutline() ? 2 : 1));
    Plot.ColorContour = static_cast<int32_t>(ContourColor);
    // Clears just the three bits owned by this dialog and keeps higher ones: an Area of 13 with
    // only the fill ticked becomes 8 + 1 = 9.
    int16_t area = static_cast<int16_t>(Plot.Area & ~7);
    if (Check1(2)->isChecked()) area |= 1;
    if (Check1(3)->isChecked()) area |= 2;
    if (Check1(4)->isChecked()) area |= 4;
    Plot.Area = area;
    const int unit = SelectedOption(Option1, 4);
    if (unit >= 0) Plot.ThresholdMode = static_cast<int16_t>(unit);
    // A ColorArea of 0 marks the rainbow, and FormLoad reads it back that way. CombColor[0] is
    // left alone in this branch, so the last single colour is still there at the next opening.
    if (Check3->isChecked()) {
        Plot.ColorArea = 0;
        CovColorStyle = 1;
    } else {
        Plot.ColorArea = static_cast<int32_t>(AreaColor);
        CombColor[0] = static_cast<int32_t>(AreaColor);
        CovColorStyle = 0;
    }
    // 12: nothing to draw: the dialog stays open.
    if (!(Plot.Area & 1) && Plot.Contour <= 0) return;
    // 13: sector and range.
    Plot.AztMin = static_cast<float>(Limit(BoxNumber(Text1), 0, kAztMaxDeg));
    Plot.AztMax = static_cast<float>(Limit(BoxNumber(Text2), 0, kAztMaxDeg));
    Plot.AztInc = static_cast<float>(Limit(BoxNumber(Text3), kStepMinDeg, kStepMaxDeg));
    // The maximum must be set before the minimum, which is limited by it: entries of 5 and 8 km
    // for maximum and minimum give 5 for both.
    Plot.DMax = static_cast<float>(Limit(BoxNumber(Text5), kDMaxMinKm, kRangeMaxKm));
    Plot.DMin = static_cast<float>(Limit(BoxNumber(Text8), kRangeMinKm, Plot.DMax));
    // 14: bounds and rainbow levels.
    const StoredBounds b = BoundsAtRun(low, high, Plot.ThresholdMode, CovAutoBounds != 0, thresholdDbm);
    CovLevelLow = b.low;
    CovLevelHigh = b.high;
    // The rainbow is built from the pair returned for that purpose, not from the two stored
    // levels, and only when ColorArea marks the rainbow.
    if (Plot.ColorArea == 0) BuildRainbowLevels(b.pairLow, b.pairHigh, Plot.ThresholdMode, true);
    // 15: the centre's antenna.
    AntennaFile = LowerAscii(FromQ(Combo1->currentText()));
    const size_t c = static_cast<size_t>(LinkUnitA);
    // Remembers the antenna and its pointing for the centre unit. The three arrays are checked one
    // by one because their sizes are not assumed equal.
    if (c < UnitCombAnt.size()) UnitCombAnt[c] = TrimText(AntennaFile);
    if (c < UnitCombAntAzt.size()) UnitCombAntAzt[c] = Plot.AntAzt;
    if (c < UnitCombAntElv.size()) UnitCombAntElv[c] = PlotAntElv;
    // 16: close; the caller starts the coverage.
    RunRequested = true;
    // accept() leads to done(), which saves the settings, so the globals stored there must have
    // their final values by now.
    accept();
}

// Accepting and rejecting both arrive here, so the six settings are saved on cancel too, including
// an automatic bounds choice already changed by its box. The closed_ flag keeps a second call from
// saving again.
void frmCoverage::done(int result) {
    if (!closed_) {
        closed_ = true;
        SaveSettingValue("CovLow", PlainNumber(CovLevelLow));
        SaveSettingValue("CovHigh", PlainNumber(CovLevelHigh));
        // to_string promotes the uint8_t to int, so the setting holds digits such as "2" and not a
        // raw character.
        SaveSettingValue("CovDir", std::to_string(CovLinkDir));
        SaveSettingValue("CovAntDraw", std::to_string(CovShowPattern));
        SaveSettingValue("CovIndex", std::to_string(CovPatternIndex));
        SaveSettingValue("CovAutoset", std::to_string(CovAutoBounds));
    }
    QDialog::done(result);
}

bool ShowPolarCoverageDialog(QWidget* owner) {
    bool run = false;
    {
        // The inner block destroys the dialog before the coverage starts; the request flag is
        // copied out first because it dies with the dialog.
        frmCoverage dlg(owner);
        RunModal(dlg);
        run = dlg.RunRequested;
    }
    // A cancelled dialog returns false without calling PolarCoverage; otherwise the result is that
    // of the coverage run.
    return run && PolarCoverage();
}

}  // namespace vantrel
