/*
 * Builds the best-sites window in code, keeps its member fields in step with its widgets and hands
 * the finished choice to BestSites. The constructor lays the widgets out, connects the handlers
 * and then fills in stored settings, and Option1_Click and Combo2_Click rebuild the network list
 * whenever a choice changes which networks qualify. Command3_Click copies the fields into settings
 * and the link globals (LinkUnitA, LinkUnitB, LinkNet, CovLinkDir) before it calls BestSites,
 * which takes part of its input from those globals. One window at most is remembered in Loaded();
 * Unload forgets it, and ShowBestSitesDialog reuses it or makes a new one. Who deletes the window
 * depends on inModal_.
 */
#include "routes/frmBestSites.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "coverage/covglobals.h"
#include "network/nettables.h"
#include "pictools/frmColors.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/mapcolors.h"
#include "pictures/objects.h"
#include "routes/bestsites.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

// Designed size in twips. At 15 twips per pixel (96 dpi) this is 561 x 402 pixels; the constructor
// treats the width as a minimum and the height as fixed.
constexpr int kWindowWTw = 8415, kWindowHTw = 6030;

// The cast drops the fraction, so the sum of two converted lengths can be one pixel short of the
// converted sum.
int Px(double twips) { return static_cast<int>(TwipsToPixelsX(twips)); }
int Py(double twips) { return static_cast<int>(TwipsToPixelsY(twips)); }
QRect Twips(int left, int top, int width, int height) { return QRect(Px(left), Py(top), Px(width), Py(height)); }

// adjustSize fits the label to its caption at once, because the constructor reads the labels'
// right edges while it places the lists, boxes and buttons.
QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top) {
    auto* label = new QLabel(ToQ(L(text)), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(Px(left), Py(top));
    label->adjustSize();
    return label;
}

QLineEdit* MakeBox(QWidget* parent, const char* name, QRect place) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(place);
    return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect place) {
    auto* button = new QPushButton(ToQ(L(text)), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press the
    // focused one. With this off, Enter stays with Command3, the default button.
    button->setAutoDefault(false);
    return button;
}

// A check or option button at its place, at least as wide as its caption.
template <class B>
B* MakeChoice(QWidget* parent, const QString& name, const std::string& text, QRect place) {
    auto* b = new B(ToQ(text), parent);
    b->setObjectName(name);
    b->setGeometry(place);
    // The given place is a minimum: a caption that needs 160 pixels in a place of 129 gets 160,
    // and the callers then move the neighbours by the real geometry.
    b->resize(std::max(place.width(), b->sizeHint().width()), std::max(place.height(), b->sizeHint().height()));
    return b;
}

QComboBox* MakeList(QWidget* parent, const char* name, QRect place) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(place);
    return c;
}

// Widens a frame to hold its children.
void HoldChildren(QGroupBox* frame) {
    // Starting from the present size means the frame can grow but not shrink. Call it after the
    // children have their final places.
    int right = frame->width(), bottom = frame->height();
    for (QWidget* w : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        right = std::max(right, w->geometry().right() + Px(120));
        bottom = std::max(bottom, w->geometry().bottom() + Py(90));
    }
    frame->resize(right, bottom);
}

// Unit numbers start at 1 and entry 0 is not a unit, so an empty table or one holding just entry 0
// has no valid number.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }
// The order of the tests matters: the unit number and the network-unit pair are range-checked
// before either table is read. Both the 0x80 bit of the role and the lowest flag bit of the unit
// must be set.
bool MemberEnabled(int net, int unit) {
    return ValidUnit(unit) && NetRole.InRange(net, unit) && (NetRole(net, unit) & 0x80) != 0 &&
           (Units[static_cast<size_t>(unit)].Flags & 1) != 0;
}

// Halves go to the even neighbour, so 90.5 gives 90 and 91.5 gives 92. NaN and infinities become
// 0, since converting them to an integer is undefined.
int16_t WholePercent(double v) { return static_cast<int16_t>(RoundHalfEven(std::isfinite(v) ? v : 0)); }

// A QPointer turns null by itself when the window is destroyed, for example together with its
// parent, so callers find no window instead of a dangling pointer.
QPointer<frmBestSites>& Loaded() {
    static QPointer<frmBestSites> loaded;
    return loaded;
}

}  // namespace

frmBestSites::frmBestSites(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmBestSites"));
    setWindowTitle(ToQ(L("Achar melhores pontos potenciais para estação central")));
    // CustomizeWindowHint drops the platform's default title bar buttons, which leaves the title
    // and the close button named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(Twips(720, 0, 4695, 600));
    Option1.Add(0, MakeChoice<QRadioButton>(Frame2, QStringLiteral("Option1_0"), L("Dentro de uma rede"),
                                            Twips(360, 270, 1935, 195)));
    Option1.Add(1, MakeChoice<QRadioButton>(Frame2, QStringLiteral("Option1_1"), L("Com posições"),
                                            Twips(2520, 270, 1935, 195)));
    // Keeps the second option clear of a long first caption. At 15 twips per pixel the second
    // starts at 168; a first button at 24 that is 160 wide ends at 183, so the second moves to 183
    // + 8 = 191.
    if (Option1(0)->geometry().right() + Px(120) > Option1(1)->x())
        Option1(1)->move(Option1(0)->geometry().right() + Px(120), Option1(1)->y());
    HoldChildren(Frame2);

    Label4 = MakeLabel(this, "Label4", "Estação central", 120, 800);
    Combo2[0] = MakeList(this, "Combo2_0", Twips(1440, 720, 3975, 315));
    Label5 = MakeLabel(this, "Label5", "Estação móvel", 120, 1280);
    Combo2[1] = MakeList(this, "Combo2_1", Twips(1440, 1200, 3975, 315));
    Label6 = MakeLabel(this, "Label6", "Rede", 120, 1760);
    Combo3 = MakeList(this, "Combo3", Twips(1440, 1680, 3975, 315));
    // The three lists share one left edge, pushed right by the longer of the two station captions.
    // They keep their width, so their right edge moves too and the right column is placed after
    // it.
    const int listLeft = std::max({Px(1440), Label4->geometry().right() + Px(90), Label5->geometry().right() + Px(90)});
    for (QComboBox* c : {Combo2[0], Combo2[1], Combo3}) c->move(listLeft, c->y());

    Label3 = MakeLabel(this, "Label3", "Cobertura mínima (%)", 5640, 1455);
    Text2 = MakeBox(this, "Text2", Twips(5640, 1680, 975, 285));
    Label7 = MakeLabel(this, "Label7", "Cobertura máximo (%)", 5640, 2040);
    Text4 = MakeBox(this, "Text4", Twips(5640, 2385, 975, 285));
    Label2 = MakeLabel(this, "Label2", "Tamanho da imagem (pixels)", 5640, 3015);
    Text3 = MakeBox(this, "Text3", Twips(5640, 3240, 975, 285));

    Frame6 = new QGroupBox(ToQ(L("Direção do enlace")), this);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setGeometry(Twips(120, 2040, 2655, 1335));
    // The order is the numbering of CovLinkDir: Command3_Click stores the index of the checked
    // button and the setting CovDir keeps it. Reordering the captions would change what stored
    // settings mean.
    const char* directions[] = {"Centro Tx", "Centro Rx", "Pior caso"};
    for (int i = 0; i < 3; ++i)
        Option2.Add(i, MakeChoice<QRadioButton>(Frame6, QStringLiteral("Option2_%1").arg(i), L(directions[i]),
                                                Twips(240, 300 + 330 * i, 2295, 255)));
    HoldChildren(Frame6);
    Frame3 = new QGroupBox(ToQ(L("Modo")), this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(Twips(2880, 2040, 2535, 1335));
    Frame3->move(std::max(Frame3->x(), Frame6->geometry().right() + Px(105)), Frame3->y());
    Option3.Add(0, MakeChoice<QRadioButton>(Frame3, QStringLiteral("Option3_0"), L("Toda a imagem"),
                                            Twips(240, 300, 2175, 255)));
    Option3.Add(1, MakeChoice<QRadioButton>(Frame3, QStringLiteral("Option3_1"), L("Seleção"),
                                            Twips(240, 630, 2175, 255)));
    Option3(0)->setChecked(true);
    // Stays disabled unless the loading steps below find a visible selection on the current
    // picture.
    Option3(1)->setEnabled(false);
    HoldChildren(Frame3);

    Check1 = MakeChoice<QCheckBox>(this, QStringLiteral("Check1"),
                                   L("Gravar imagens da cobertura no diretório \"frames\" "), Twips(120, 3600, 5295, 255));
    Check6 = MakeChoice<QCheckBox>(this, QStringLiteral("Check6"), L("Complete.wav"), Twips(120, 3900, 5295, 255));

    // The right column (boxes, "Cor" buttons) keeps clear of the left one at the program's font.
    int leftRight = std::max({Combo3->geometry().right(), Frame3->geometry().right(), Check1->geometry().right()});
    // At 15 twips per pixel the designed column is 376. If the left side ends at 370, the column
    // starts at 370 + 10 = 380 instead.
    const int rightCol = std::max(Px(5640), leftRight + Px(150));
    for (QWidget* w : {static_cast<QWidget*>(Label3), static_cast<QWidget*>(Text2), static_cast<QWidget*>(Label7),
                       static_cast<QWidget*>(Text4), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Text3)})
        w->move(rightCol, w->y());
    const int boxesRight = std::max({Text2->geometry().right(), Label3->geometry().right(), Label7->geometry().right(),
                                     Label2->geometry().right(), Text3->geometry().right()});
    const int buttonCol = std::max(Px(6840), Text2->geometry().right() + Px(225));
    Command2 = MakeButton(this, "Command2", "Cor", QRect(buttonCol, Py(2400), Px(1455), Py(450)));
    Command5 = MakeButton(this, "Command5", "Cor", QRect(buttonCol, Py(3240), Px(1455), Py(450)));
    Command5->setEnabled(false);
    Shape1 = new QLabel(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(QRect(buttonCol, Py(3840), Px(1455), Py(195)));
    Shape1->setVisible(false);
    Command3 = MakeButton(this, "Command3", "Mostrar", QRect(buttonCol, Py(120), Px(1455), Py(570)));
    Command3->setDefault(true);
    Command4 = MakeButton(this, "Command4", "Cancelar", QRect(buttonCol, Py(840), Px(1455), Py(450)));
    // The labels above the boxes may reach under the buttons: the buttons move right of them.
    for (QPushButton* b : {Command2, Command5})
        if (boxesRight + Px(105) > b->x()) b->move(boxesRight + Px(105), b->y());
    // The swatch follows Command5, so this has to come after the loop that may have moved the
    // button.
    Shape1->move(Command5->x(), Shape1->y());

    Frame1 = new QGroupBox(ToQ(L("Arquivo de percursos ou posições móveis")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Twips(120, 4245, 8175, 1695));
    Check2 = MakeChoice<QCheckBox>(Frame1, QStringLiteral("Check2"), L("Utilizar altitude do arquivo de percurso"),
                                   Twips(240, 360, 4695, 255));
    Command6 = MakeButton(Frame1, "Command6", "Mostrar percurso", Twips(6360, 240, 1695, 330));
    Command1 = MakeButton(Frame1, "Command1", "Procurar...", Twips(6360, 720, 1695, 330));
    Label1 = MakeLabel(Frame1, "Label1", "Caminho do arquivo (linha PLT, etiqueta DAT ou estação TXT)", 240, 960);
    Text1 = MakeBox(Frame1, "Text1", Twips(240, 1200, 7815, 285));
    const int frameButtons = std::max(Px(6360), std::max(Check2->geometry().right(), Label1->geometry().right()) + Px(150));
    for (QPushButton* b : {Command6, Command1}) {
        b->resize(std::max(b->width(), b->sizeHint().width()), b->height());
        b->move(frameButtons, b->y());
    }
    // Command6 is a child of Frame1 and its geometry is relative to the frame, hence the added
    // Frame1->x(); the other edges are already in window coordinates.
    const int rightEdge = std::max({Command3->geometry().right(), Command2->geometry().right(),
                                    Command5->geometry().right(), Command6->geometry().right() + Frame1->x() + Px(120),
                                    Frame2->geometry().right()});
    Frame1->resize(std::max(Frame1->width(), rightEdge - Frame1->x()), Frame1->height());
    // Sized from the frame's final width, so the frame must be widened first.
    Text1->resize(Frame1->width() - Px(480), Text1->height());
    setFixedSize(std::max(Px(kWindowWTw), Frame1->geometry().right() + Px(120)), Py(kWindowHTw));

    // Handlers.
    for (int i = 0; i < 2; ++i) OnClick(Option1(i), [this, i] { Option1_Click(i); });
    // Both unit lists share one handler, because with a position file the networks offered depend
    // on both units.
    for (QComboBox* c : Combo2) OnClick(c, [this] { Combo2_Click(); });
    OnChange(Text1, [this] { Text1_Change(); });
    // Each percentage is checked against the current value of the other: with 90 and 100 loaded,
    // this box is given the range 0 to 100 and Text4 the range 90 to 100.
    OnChange(Text2, [this] { LowestPercent = WholePercent(CheckNumericBox(0, HighestPercent, Text2)); });
    OnChange(Text4, [this] { HighestPercent = WholePercent(CheckNumericBox(LowestPercent, 100, Text4)); });
    OnChange(Text3, [this] { CombCellSize = WholePercent(CheckNumericBox(1, 50, Text3)); });
    for (int i = 0; i < 2; ++i)
        OnClick(Option3(i), [i] { CovSelectionOnly = static_cast<int16_t>(i == 1 ? -1 : 0); });
    OnClick(Check1, [this] { Check1_Click(); });
    // Changes the sound bit alone; the other bits of CovOptions belong to other choices and must
    // survive.
    OnClick(Check6, [this] {
        if (Check6->isChecked()) CovOptions = static_cast<int16_t>(CovOptions | covopt::Sound);
        else CovOptions = static_cast<int16_t>(CovOptions & ~covopt::Sound);
    });
    OnClick(Check2, [this] { UseFileAltitude = static_cast<int16_t>(CheckValue(Check2) == 1 ? 1 : 0); });
    OnClick(Command5, [this] { Command5_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command6, [this] { Command6_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command4, [this] { Command4_Click(); });

    // Loading, in order.
    TranslateForm(this);
    // Units are listed without gaps, blank names included, because Combo2_Click takes list
    // position + 1 as the unit number. Skipping or sorting entries here would select the wrong
    // units.
    for (size_t u = 1; u < Units.size(); ++u) {
        const QString name = ToQ(TrimText(Units[u].Name));
        Combo2[0]->addItem(name);
        Combo2[1]->addItem(name);
    }
    PositionFile = GetSettingPath("MobileRoute", "L1.plt");
    LowestPercent = WholePercent(ParseLocaleNumber(GetSettingValue("MinCovPer", "90")));
    HighestPercent = WholePercent(ParseLocaleNumber(GetSettingValue("MaxCovPer", "100")));
    // The lowest value is limited first, since it is the lower bound for the highest and
    // std::clamp needs ordered bounds. Stored values of 95 and 80 become 95 and 95.
    LowestPercent = std::clamp(LowestPercent, 0.0f, 100.0f);
    HighestPercent = std::clamp(HighestPercent, LowestPercent, 100.0f);
    UseFileAltitude = static_cast<int16_t>(ParseLocaleNumber(GetSettingValue("UseMobElv", "0")) == 1 ? 1 : 0);
    SaveFrames = static_cast<int16_t>(ParseLocaleNumber(GetSettingValue("SavMobPic", "0")) == 1 ? 1 : 0);
    PositionSource = static_cast<int16_t>(ParseLocaleNumber(GetSettingValue("WayUseNet", "0")) == 1 ? 1 : 0);
    SetOptionValue(Option1(PositionSource), true);
    const double dir = ParseLocaleNumber(GetSettingValue("CovDir", "2"));
    // Any stored value other than 0 or 1 becomes 2, so the result is a valid index into Option2 on
    // the next line.
    CovLinkDir = static_cast<uint8_t>(dir == 0 || dir == 1 ? dir : 2);
    SetOptionValue(Option2(CovLinkDir), true);
    SetCheckValue(Check1, SaveFrames);
    SetCheckValue(Check2, UseFileAltitude);
    // Turns the 1-based unit number into a list position. Unit 3 gives position 2, 0 gives the
    // first entry, and a number past the end, or an empty list, gives -1, no selection.
    SetListIndex(Combo2[0], std::max(0, LinkUnitA - 1) < Combo2[0]->count() ? std::max(0, LinkUnitA - 1) : -1);
    SetListIndex(Combo2[1], std::max(0, LinkUnitB - 1) < Combo2[1]->count() ? std::max(0, LinkUnitB - 1) : -1);
    if (CurrentPicture && CurrentPicture->Shape2().visible) {
        Option3(1)->setEnabled(true);
        SetOptionValue(Option3(1), true);
    } else {
        // CovSelectionOnly outlives this window, so a value left from an earlier selection has to
        // be cleared when the picture has none.
        CovSelectionOnly = 0;
    }
    SelectAllPath(PositionFile, Text1);
    Text1_Change();
    // The boxes are filled after both percentages are loaded, because their change handlers use
    // the other percentage as a bound.
    SelectAllText(std::to_string(static_cast<int>(LowestPercent)), Text2);
    SelectAllText(std::to_string(static_cast<int>(HighestPercent)), Text4);
    SelectAllText(std::to_string(CombCellSize), Text3);
    SetSwatch(Plot.ColorArea);
    SetCheckValue(Check6, (CovOptions & covopt::Sound) ? 1 : 0);
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// The colour is kept as a property of the label, since the style sheet holds it in another byte
// order. Without the property the result is 0, black.
int32_t frmBestSites::SwatchColour() const { return Shape1->property("colour").toInt(); }

void frmBestSites::SetSwatch(int32_t colour) {
    // Keeps the three colour bytes, so -1 becomes 16777215, white. A value of 255 is pure red and
    // appears as #ff0000 in the style sheet.
    colour &= 0xFFFFFF;
    Shape1->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid black;")
                              .arg(QColor(VbColorToQRgb(static_cast<uint32_t>(colour))).name()));
    Shape1->setProperty("colour", colour);
}

void frmBestSites::Option1_Click(int index) {
    PositionSource = static_cast<int16_t>(index == 1 ? 1 : 0);
    const bool file = index == 1;
    Combo2[1]->setVisible(file);
    Label5->setVisible(file);
    Frame1->setVisible(file);
    // The list must be rebuilt on a change of source: a position file needs networks that hold
    // both units, a network search just the central one.
    Combo2_Click();
}

// Refills Combo3 with the networks that suit the chosen units and keeps NetList parallel to it,
// entry by entry. If networks 2 and 5 qualify and LinkNet is 5, NetList starts 2, 5 and entry 1 is
// preselected; if LinkNet does not qualify, the first entry is.
void frmBestSites::Combo2_Click() {
    const int nets = static_cast<int>(Nets.size()) - 1;
    NetList.assign(static_cast<size_t>(std::max(0, nets)), 0);
    Combo3->clear();
    CentralUnit = static_cast<int16_t>(Combo2[0]->currentIndex() + 1);
    MobileUnit = static_cast<int16_t>(Combo2[1]->currentIndex() + 1);
    // No central unit leaves Combo3 empty, so its current index is -1 and Command3_Click stops
    // there.
    if (CentralUnit == 0) return;
    const bool file = !Option1(0)->isChecked();
    int shown = 0, preselect = 0;
    for (int j = 1; j <= nets; ++j) {
        if (!MemberEnabled(j, CentralUnit)) continue;
        if (file && (MobileUnit <= 0 || MobileUnit == CentralUnit || !MemberEnabled(j, MobileUnit))) continue;
        Combo3->addItem(ToQ(Nets[static_cast<size_t>(j)].Name));
        NetList[static_cast<size_t>(shown)] = static_cast<int16_t>(j);
        if (j == LinkNet) preselect = shown;
        ++shown;
    }
    if (shown == 0) {
        Combo3->addItem(ToQ(L("Sem rede")));
        // The placeholder entry needs a network number of 0, on which Command3_Click stops.
        // NetList already holds zeros unless there are no networks at all.
        if (NetList.empty()) NetList.push_back(0);
    }
    Combo3->setCurrentIndex(preselect);
}

// Goes by the last three characters in lower case, so "Route.PLT" counts as "plt". With any other
// ending, as while a name is being typed, the controls keep their last state.
void frmBestSites::Text1_Change() {
    const std::string text = FromQ(Text1->text());
    const std::string kind = TrimText(LowerAscii(text.size() >= 3 ? text.substr(text.size() - 3) : text));
    if (kind == "plt") {
        Command6->setEnabled(true);
        Check2->setEnabled(true);
    } else if (kind == "dat") {
        Command6->setEnabled(true);
        // Position files of this kind carry no altitudes. The tick and UseFileAltitude are left as
        // they are and count again for another file kind.
        Check2->setEnabled(false);
    } else if (kind == "txt") {
        Command6->setEnabled(false);
        Check2->setEnabled(true);
    }
}

void frmBestSites::Check1_Click() {
    SaveFrames = static_cast<int16_t>(CheckValue(Check1) == 1 ? 1 : 0);
    Command5->setEnabled(SaveFrames == 1);
    Shape1->setVisible(SaveFrames == 1);
}

// The new colour lives in the swatch alone until Command3_Click copies it to Plot.ColorArea.
void frmBestSites::Command5_Click() { SetSwatch(PickColor(SwatchColour())); }

void frmBestSites::Command2_Click() {
    // Eleven evenly spaced levels from the lowest to the highest percentage: with 80 and 100 the
    // step is 2, so level 3 is 86. They are set before the scale dialog opens, so that it can
    // start from them.
    for (size_t i = 0; i <= 10; ++i)
        RainbowLevels[i] = static_cast<float>(LowestPercent + static_cast<double>(i) * (HighestPercent - LowestPercent) / 10);
    CovColorStyle = 2;
    ShowColorScaleDialog(this);
}

void frmBestSites::Command1_Click() {
    const std::string typed = TrimText(PathFromQ(Text1->text()));
    std::string initial = typed;
    // When the typed path is no existing file, the file dialog starts in the folder of NetFileName
    // with the typed file name.
    if (!IsFile(initial)) initial = NormalizePath(GetPathFolder(NetFileName)) + GetPathFileName(typed);
    const std::string path = PickOpenFile(initial, L("Arquivo com posições (PLT DAT TXT)"), "*.plt;*.dat;*.txt",
                                          L("Carregar percurso"), "plt");
    // An empty path means nothing was chosen, and the box keeps its text.
    if (path.empty()) return;
    SelectAllPath(path, Text1);
}

void frmBestSites::Command6_Click() {
    hide();
    if (CurrentPicture && CurrentPicture->Picture1) {
        // The map window may be closed while the path is drawn, so it is held by a QPointer and
        // tested again before the keep question. EndTask runs in either case, to match the begun
        // task.
        QPointer<frmPic> pic = CurrentPicture.data();
        const TaskBegin begun = BeginTask(1);
        if (begun) {
            std::string pattern = TrimText(PathFromQ(Text1->text()));
            DrawObjectFolder(*pic->Picture1, pic->Georef(), ObjectFolder, pattern, false, 0);
            if (pic && pic->Picture1) KeepResult(*pic->Picture1, L("percurso"));
            EndTask();
        }
    }
    // The window comes back without the modal loop it may have been opened with.
    setModal(false);
    show();
}

void frmBestSites::Command3_Click() {
    // Steps 1 to 5: the choices become settings before they are checked.
    PositionFile = TrimText(PathFromQ(Text1->text()));
    // Neither button being checked counts as a network search.
    const bool network = Option1(0)->isChecked() || !Option1(1)->isChecked();
    const std::string source = network ? std::string("net") : PositionFile;
    PositionSource = static_cast<int16_t>(network ? 0 : 1);
    for (int i = 0; i < 3; ++i)
        if (Option2(i)->isChecked()) CovLinkDir = static_cast<uint8_t>(i);
    SaveSettingPath("MobileRoute", PositionFile);
    SaveSettingValue("MinCovPer", std::to_string(static_cast<int>(LowestPercent)));
    SaveSettingValue("MaxCovPer", std::to_string(static_cast<int>(HighestPercent)));
    SaveSettingValue("UseMobElv", UseFileAltitude == 1 ? "1" : "0");
    SaveSettingValue("SavMobPic", SaveFrames == 1 ? "1" : "0");
    // The stored value runs opposite to the key's wording: "0" is the network and "1" the file,
    // which is how the constructor reads it back.
    SaveSettingValue("WayUseNet", network ? "0" : "1");
    SaveSettingValue("CovDir", std::to_string(CovLinkDir));
    Plot.ColorArea = SwatchColour();
    hide();
    // Steps 7 and 8: an incomplete choice leaves the window loaded and hidden.
    const int entry = Combo3->currentIndex();
    // The early returns from here on skip Unload, so the window stays in Loaded() with its fields
    // intact for the next opening.
    if (entry < 0 || CentralUnit <= 0) return;
    if (!network && (MobileUnit <= 0 || MobileUnit == CentralUnit)) return;
    LinkUnitA = CentralUnit;
    LinkUnitB = MobileUnit;
    LinkNet = static_cast<size_t>(entry) < NetList.size() ? NetList[static_cast<size_t>(entry)] : int16_t{0};
    if (LinkNet <= 0) return;
    // BestSites requires a highest percentage not below the lowest; 90 with 80 is passed as 90 and
    // 90.
    const float highest = std::max(LowestPercent, HighestPercent);
    const float lowest = LowestPercent;
    const bool frames = SaveFrames == 1, altitude = UseFileAltitude == 1;
    BestSites(source, lowest, highest, frames, altitude);
    Unload();
}

void frmBestSites::Command4_Click() { Unload(); }

// QDialog calls this for Esc and for the title bar's close button, so these endings pass through
// Unload as well.
void frmBestSites::reject() { Unload(); }

// Ends the window for good. It may run inside one of the window's own handlers, so it never
// deletes the window directly: within ShowBestSitesDialog that function deletes it once RunModal
// has returned, otherwise deleteLater waits for the event loop.
void frmBestSites::Unload() {
    unloaded_ = true;
    if (Loaded() == this) Loaded() = nullptr;
    // The qualified call reaches the base class; a plain reject() would come back here without
    // end. After Command3_Click the window is already hidden and just the result is set.
    if (isVisible()) QDialog::reject();
    else setResult(QDialog::Rejected);
    hide();
    if (!inModal_) deleteLater();
}

frmBestSites* LoadedBestSitesDialog() { return Loaded().data(); }

void ShowBestSitesDialog(QWidget* owner) {
    QPointer<frmBestSites> dialog = Loaded().data();
    // setParent without flags would turn the dialog into a plain child widget, so its window flags
    // are passed along.
    if (dialog && dialog->parentWidget() != owner) dialog->setParent(owner, dialog->windowFlags());
    if (!dialog) {
        dialog = new frmBestSites(owner);
        Loaded() = dialog;
    }
    // Command6_Click may have left a reused window modeless.
    dialog->setModal(true);
    // Must be set before the modal loop starts, because Unload reads it to decide who deletes the
    // window.
    dialog->inModal_ = true;
    RunModal(*dialog);
    // The window can be destroyed during the modal loop, for instance with its owner; the QPointer
    // is then null and nothing is left to do.
    if (!dialog) return;
    dialog->inModal_ = false;
    // A window that was merely hidden or made modeless is kept and remains the one in Loaded().
    if (dialog->Unloaded()) delete dialog.data();
}

}  // namespace vantrel
