/*
 * Evaluates radio coverage along a recorded route and lets the user inspect it point by point.
 * ProcessJob packs the options into a RouteJob; RunRouteJob fills the shared Route and calls back
 * to yield, draw and inspect the first point. Picture1_MouseDown then serves mouse, arrow keys and
 * swap alike: it moves the cursor line, fills the details strip and has DrawP redraw the path
 * profile. RouteWindowState guards against re-entry, with 0 for free, 1 while a point is being
 * shown and 2 for closing. BusyState is nonzero during a run, and setting it to 0 asks the run to
 * stop.
 */
#include "routes/frmRoute.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QClipboard>
#include <QGuiApplication>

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
#include "core/uiservices.h"
#include "coverage/covdialog.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "link/frmLink.h"
#include "link/linkbudget.h"
#include "link/linklines.h"
#include "link/pointlink.h"
#include "link/profiledraw.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "pictures/cursorreadout.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "routes/routefiles.h"
#include "pictures/picsave.h"
#include "pictures/picnav.h"
#include "pictures/pixelbuffer.h"
#include "routes/routedraw.h"
#include "toolkit/keypreview.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"
#include "toolkit/placement.h"

namespace vantrel {

namespace {

constexpr int kWindowWTw = 9435;
// The client area under the menu bar: the form's, and a status line of the window's own below,
// three lines high so that a notice of several parts shows whole.
constexpr int kStatusHTw = 855;
constexpr int kInnerWTw = 9375, kInnerHTw = 6510 + kStatusHTw;
constexpr int kStripHTw = 450, kProfileHTw = 2400;
// Red sits in the low byte of these colour numbers, so 0x0000FF is red and not blue.
constexpr uint32_t kBlack = 0, kRed = 0x0000FF;
constexpr uint32_t kCellEven = VbRgb(160, 255, 160), kCellOdd = VbRgb(220, 255, 160);
// The graph's width in pixels is bounded so that its bitmap stays paintable; a longer route is
// drawn compressed.
constexpr int kGraphMostPx = 32000;

int Px(double twips) { return static_cast<int>(std::lround(TwipsToPixelsX(twips))); }
int Py(double twips) { return static_cast<int>(std::lround(TwipsToPixelsY(twips))); }
QRect Twips(int left, int top, int width, int height) { return QRect(Px(left), Py(top), Px(width), Py(height)); }

// Units and systems are numbered from 1, and 0 means none. A table of size 4 thus has the valid
// numbers 1 to 3, and an empty one has no valid number.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }
bool ValidSystem(int s) { return s >= 1 && s < static_cast<int>(Systems.size()); }

int16_t SystemOf(int16_t net, int16_t unit) {
    // Returns 0 both for a pair outside the table and for a stored number that is no valid system,
    // so callers need only test for a result above 0 before indexing Systems.
    if (!NetSystem.InRange(net, unit)) return 0;
    const int16_t s = NetSystem(net, unit);
    return ValidSystem(s) ? s : 0;
}

// The entry of list whose text equals name without regard to case; the one nearest the top wins
// (the entries are tried from the last up). -1 when none.
int FindEntry(QComboBox* list, const std::string& name) {
    const std::string wanted = LowerAscii(name);
    int found = -1;
    for (int i = list->count() - 1; i >= 0; --i)
        if (LowerAscii(ListGet(list, i)) == wanted) found = i;
    return found;
}

// Text colour of a box: black, or red for a value refused.
void SetBoxColour(QLineEdit* box, bool red) {
    QPalette pal = box->palette();
    pal.setColor(QPalette::Text, red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    box->setPalette(pal);
}

int16_t RoundTenths(double degrees) {
    // The network tables take angles in tenths of a degree: 12.34 becomes 123.4 and then 123. The
    // clamp keeps a very large angle from overflowing the 16-bit entry.
    const double v = RoundHalfEven(degrees * 10);
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

// ---- the temporary changes of a point's evaluation ----

RoutePointOverride::RoutePointOverride(const RouteArrays& A, int32_t point, int16_t central, int16_t mobile,
                                       int16_t net)
    : central_(central), mobile_(mobile), net_(net) {
    // The mobile station is put at the route point by overwriting its record in Units, so code
    // that reads the table sees it there. With an invalid unit or point the record is left alone,
    // and mobileSaved_ stays unset so the destructor does not restore it.
    if (ValidUnit(mobile) && point >= 1 && point <= A.Count() && static_cast<size_t>(point) < A.RouteAltitude.size()) {
        UnitRecord& u = Units[static_cast<size_t>(mobile)];
        lon_ = u.Lon, lat_ = u.Lat, elev_ = u.Elev;
        mobileSaved_ = true;
        u.Lon = A.RouteLon[static_cast<size_t>(point)];
        u.Lat = A.RouteLat[static_cast<size_t>(point)];
        u.Elev = A.RouteAltitude[static_cast<size_t>(point)];
    }
    sysMobile_ = SystemOf(net, mobile);
    sysCentral_ = SystemOf(net, central);
    auto has = [](int16_t s) { return s > 0 && static_cast<size_t>(s) < SystemAntenna.size(); };
    // Both names are saved before either is changed. If the two stations share one system, both
    // copies hold the original name, and the central station's pattern, written last, is the one
    // in force.
    if (has(sysMobile_)) antMobile_ = SystemAntenna[static_cast<size_t>(sysMobile_)];
    if (has(sysCentral_)) antCentral_ = SystemAntenna[static_cast<size_t>(sysCentral_)];
    if (has(sysMobile_)) SystemAntenna[static_cast<size_t>(sysMobile_)].clear();
    if (has(sysCentral_)) SystemAntenna[static_cast<size_t>(sysCentral_)] = TrimText(AntennaFile);
    // The flag records that both entries were saved; without it the destructor would write back
    // values that were never read from the tables.
    if (NetAntAzt.InRange(net, central) && NetAntElv.InRange(net, central)) {
        azt_ = NetAntAzt(net, central);
        elv_ = NetAntElv(net, central);
        pointingSaved_ = true;
        // The run's own pointing replaces the network's, in the table's unit of tenths of a
        // degree.
        NetAntAzt(net, central) = RoundTenths(Plot.AntAzt);
        NetAntElv(net, central) = RoundTenths(PlotAntElv);
    }
}

RoutePointOverride::~RoutePointOverride() {
    // The bounds are tested again because other code runs while the override lives; mnuLink_Click
    // even keeps it through a whole modal window. Restoring depends on scope, so the object must
    // outlast everything that is to see the changed tables.
    if (pointingSaved_ && NetAntAzt.InRange(net_, central_) && NetAntElv.InRange(net_, central_)) {
        NetAntAzt(net_, central_) = azt_;
        NetAntElv(net_, central_) = elv_;
    }
    auto has = [](int16_t s) { return s > 0 && static_cast<size_t>(s) < SystemAntenna.size(); };
    if (has(sysCentral_)) SystemAntenna[static_cast<size_t>(sysCentral_)] = antCentral_;
    if (has(sysMobile_)) SystemAntenna[static_cast<size_t>(sysMobile_)] = antMobile_;
    if (mobileSaved_ && ValidUnit(mobile_)) {
        UnitRecord& u = Units[static_cast<size_t>(mobile_)];
        u.Lon = lon_, u.Lat = lat_, u.Elev = elev_;
    }
}

// ---- construction ----

frmRoute::frmRoute(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmRoute"));
    setWindowTitle(ToQ(L("Percorrer cobertura")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* edit = MenuBar->addMenu(ToQ(L("&Editar")));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    mnuEdit = edit->menuAction();
    mnuCopy = edit->addAction(ToQ(L("&Copiar")));
    mnuSave = edit->addAction(ToQ(L("&Gravar dados")));
    edit->addSeparator();
    mnuOptions = edit->addAction(ToQ(L("&Opções")));
    mnuSwap = MenuBar->addAction(ToQ(L("&Inverter")));
    mnuLink = MenuBar->addAction(ToQ(L("&Enlace")));
    mnuStop = MenuBar->addAction(ToQ(L("&Parar")));
    const char* names[] = {"mnuCopy", "mnuSave", "mnuOptions", "mnuSwap", "mnuLink", "mnuStop"};
    QAction* items[] = {mnuCopy, mnuSave, mnuOptions, mnuSwap, mnuLink, mnuStop};
    for (int i = 0; i < 6; ++i) items[i]->setObjectName(QString::fromLatin1(names[i]));
    // These need a result to work on and are enabled after a run. Saving and the options stay
    // available from the start, since saving makes a run of its own.
    for (QAction* a : {mnuCopy, mnuSwap, mnuLink, mnuStop}) a->setEnabled(false);
    connect(mnuCopy, &QAction::triggered, this, [this] { mnuCopy_Click(); });
    connect(mnuSave, &QAction::triggered, this, [this] { mnuSave_Click(); });
    connect(mnuOptions, &QAction::triggered, this, [this] { mnuOptions_Click(); });
    connect(mnuSwap, &QAction::triggered, this, [this] { mnuSwap_Click(); });
    connect(mnuLink, &QAction::triggered, this, [this] { mnuLink_Click(); });
    connect(mnuStop, &QAction::triggered, this, [this] { mnuStop_Click(); });
    const int menuH = MenuBar->sizeHint().height();
    MenuBar->setGeometry(0, 0, Px(kInnerWTw), menuH);

    // Everything but the menu bar lives in Body, so its coordinates start below the menu whatever
    // height the menu takes.
    Body = new QWidget(this);
    Body->setObjectName(QStringLiteral("Body"));
    Body->setGeometry(0, menuH, Px(kInnerWTw), Py(kInnerHTw));

    // The options.
    Frame1 = MakeFrame(Body, "Frame1", L("Opções"), Twips(120, 480, 9135, 5895));
    // Lists wide enough for names of 20 capitals; the direction frame starts right of them.
    Label4 = MakeLabel(Frame1, "Label4", L("Estação central"), Twips(120, 480, 1440, 315));
    Label5 = MakeLabel(Frame1, "Label5", L("Estação móvel"), Twips(120, 1200, 1440, 315));
    Label6 = MakeLabel(Frame1, "Label6", L("Rede"), Twips(240, 1920, 1260, 315));
    // Index 0 is the central station and index 1 the mobile one; Combo2_Click and FormLoad rely on
    // this order.
    for (int i = 0; i < 2; ++i) {
        auto* c = new QComboBox(Frame1);
        c->setObjectName(QStringLiteral("Combo2_%1").arg(i));
        c->setGeometry(Twips(1560, 480 + 720 * i, 3960, 315));
        Combo2.Add(i, c);
    }
    Combo3 = new QComboBox(Frame1);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setGeometry(Twips(1560, 1920, 3960, 315));
    Command1 = MakeButton(Frame1, "Command1", L("Mostrar"), Twips(7560, 360, 1335, 375));
    Command1->setDefault(true);
    Command3 = MakeButton(Frame1, "Command3", L("Cancelar"), Twips(7560, 840, 1335, 375));

    Frame6 = MakeFrame(Frame1, "Frame6", L("Direção do enlace"), Twips(5580, 1440, 3435, 1335));
    // The button's index is the value of the link direction itself: FormLoad selects by
    // CovLinkDir, and SelectedDirection returns the index for the job.
    const char* dirs[] = {"Centro Tx - Móvel Rx", "Centro Rx - Móvel Tx", "Pior caso"};
    for (int i = 0; i < 3; ++i) {
        auto* o = new QRadioButton(ToQ(L(dirs[i])), Frame6);
        o->setObjectName(QStringLiteral("Option2_%1").arg(i));
        o->setGeometry(Twips(240, 350 + 330 * i, 3075, 300));
        Option2.Add(i, o);
    }

    Frame2 = MakeFrame(Frame1, "Frame2", L("Percurso"), Twips(120, 2880, 4575, 2895));
    Label2 = MakeLabel(Frame2, "Label2", L("Arquivo de percurso"), Twips(240, 480, 2600, 240));
    Text1 = MakeBox(Frame2, "Text1", "", Twips(240, 720, 4095, 285));
    Command2 = MakeButton(Frame2, "Command2", L("Procurar..."), Twips(2880, 300, 1455, 375));
    // The step's caption starts left of the track file's column to stay clear of the check boxes.
    Label3 = MakeLabel(Frame2, "Label3", L("Passo máximo (m)"), Twips(90, 1800, 1695, 240));
    Text2 = MakeBox(Frame2, "Text2", "", Twips(90, 2040, 1335, 285));
    Check1 = MakeCheck(Frame2, "Check1", L("Utilizar altitude do arquivo"), Twips(1800, 1200, 2700, 300));
    Check2 = MakeCheck(Frame2, "Check2", L("Contorno preto"), Twips(1800, 1530, 2700, 300));
    Check3 = MakeCheck(Frame2, "Check3", L("Mostrar pontos"), Twips(1800, 1860, 2700, 300));
    Check5 = MakeCheck(Frame2, "Check5", L("Mostrar altitude"), Twips(1800, 2190, 2700, 300));
    Check6 = MakeCheck(Frame2, "Check6", L("Complete.wav"), Twips(1800, 2520, 2700, 300));

    Frame4 = MakeFrame(Frame1, "Frame4", L("Diagrama de irradiação"), Twips(4800, 2880, 4215, 2895));
    Check8 = MakeCheck(Frame4, "Check8", L("Utilizar configuração de antena da rede"), Twips(90, 300, 4095, 315));
    Label10 = MakeLabel(Frame4, "Label10", L("Nome do arquivo"), Twips(240, 660, 3015, 270));
    Combo1 = new QComboBox(Frame4);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setGeometry(Twips(240, 960, 3135, 315));
    Label1 = MakeLabel(Frame4, "Label1", L("Azimute "), Twips(240, 1410, 1400, 270));
    Text4 = MakeBox(Frame4, "Text4", "0", Twips(240, 1680, 855, 315));
    Label7 = MakeLabel(Frame4, "Label7", L("Ângulo de elevação"), Twips(240, 2130, 2200, 270));
    Text3 = MakeBox(Frame4, "Text3", "0", Twips(240, 2400, 855, 315));
    Command5 = MakeButton(Frame4, "Command5", L("Visualizar diagrama de irradiação"), Twips(1230, 1560, 2265, 555));
    Check4 = MakeCheck(Frame4, "Check4", L("Mostrar diagrama"), Twips(1230, 2235, 2265, 400));
    // Replaces the caption given above with one broken over two lines; the tooltip keeps it in one
    // piece.
    Command5->setText(ToQ(L("Visualizar diagrama\nde irradiação")));
    Command5->setToolTip(ToQ(L("Visualizar diagrama de irradiação")));

    // The results, hidden until a run completes.
    Picture2 = new PictureBox(Body);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->SetAutoRedraw(true);
    Picture2->SetPictureSize(Px(kInnerWTw), Py(kStripHTw));
    Picture2->move(0, 0);
    Picture1 = new PictureBox(Body);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->SetAutoRedraw(true);
    Picture1->SetBackColor(routecolour::GraphBack);
    Picture1->SetForeColor(kBlack);
    Picture3 = new PictureBox(Body);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->SetAutoRedraw(true);
    Picture3->SetPictureSize(Px(kInnerWTw), Py(kProfileHTw));
    HScroll1 = new QScrollBar(Qt::Horizontal, Body);
    HScroll1->setObjectName(QStringLiteral("HScroll1"));
    // The bar spans 6240 to 6510 twips and the status line starts right at 6510. LayoutResults
    // stacks the pictures upward from the bar's top, so moving the bar moves them too.
    HScroll1->setGeometry(Twips(0, 6240, kInnerWTw, 270));
    HScroll1->setPageStep(10);
    // What the last run has to say, where the user looks: the main window's status line lies
    // under this modal window.
    StatusLine = MakeLabel(Body, "StatusLine", "", Twips(60, 6510, kInnerWTw - 120, kStatusHTw));
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setWordWrap(true);
    StatusLine->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label8 = MakeLabel(Frame1, "Label8", "", Twips(240, 2400, 5200, 270));
    // The dotted red line is more than decoration: its position is the record of the selected
    // point, and while it is invisible CursorIndex reports 0, meaning no point.
    LineControl& cursor = Line1();
    cursor.colour = kRed;
    cursor.drawStyle = draw::Dot;
    cursor.visible = false;
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Picture2),
                       static_cast<QWidget*>(Picture3), static_cast<QWidget*>(HScroll1)})
        w->hide();
    // Needs the scroll bar's place and the heights of the strip and the profile, all set above.
    LayoutResults();

    setFixedSize(Px(kInnerWTw), menuH + Py(kInnerHTw));
    (void)kWindowWTw;

    // Handlers.
    OnClick(Combo2(0), [this] { Combo2_Click(0); });
    OnClick(Combo2(1), [this] { Combo2_Click(1); });
    OnClick(Combo3, [this] {
        if (RouteWindowState < 2) UpdateAntennaFields();
    });
    OnClick(Combo1, [this] { Combo1_Click(); });
    OnClick(Check8, [this] { Check8_Click(); });
    OnClick(Check6, [this] { Check6_Click(); });
    OnChange(Text2, [this] { Text2_Change(); });
    OnClick(Command1, [this] { Command1_Click(); });
    OnClick(Command2, [this] { Command2_Click(); });
    // Goes through the overridden reject(), as Esc does, so settings are stored and a running job
    // is stopped on this way out too.
    OnClick(Command3, [this] { reject(); });
    OnClick(Command5, [this] { Command5_Click(); });
    Picture1->onMouseDown = [this](int button, int shift, double x, double y) { Picture1_MouseDown(button, shift, x, y); };
    Picture2->onMouseDown = [this](int, int, double, double) { Picture2_MouseDown(); };
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] { HScroll1_Change(); });
    // The filter only keeps track of the bar's focus, which Form_KeyDown needs to know who owns
    // the arrow keys.
    HScroll1->installEventFilter(this);
    keys_ = new KeyPreview(this, [this](int keyCode, int shift) { Form_KeyDown(keyCode, shift); });

    FormLoad();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

frmRoute::~frmRoute() {
    // reject() has already cleared the flag when unloaded_ is set; this covers a window destroyed
    // without passing through it.
    if (!unloaded_) RouteWindowOpen = false;
}

LineControl& frmRoute::Line1() { return Picture1->LineCtl(0); }

int frmRoute::InnerWidth() const { return Body->width(); }

int32_t frmRoute::CursorIndex() const {
    // The cast is needed because Line1() is not const; the line is only read here.
    const LineControl& l = const_cast<frmRoute*>(this)->Line1();
    if (!l.visible) return 0;
    // The line is stored in pixels while the graph's horizontal scale counts points, so converting
    // back and rounding gives the point's index. The result can lie outside 1 to Count, and
    // callers must check it.
    return static_cast<int32_t>(std::lround(Picture1->ToScaleX(l.x1)));
}

void frmRoute::LayoutResults() {
    Picture2->SetPictureSize(InnerWidth(), Py(kStripHTw));
    Picture2->move(0, 0);
    // In twips the bar's top at 6240 less a profile of 2400 gives 3840; less the strip of 450, the
    // graph is left with a height of 3390.
    Picture3->move(0, HScroll1->y() - Picture3->height());
    Picture3->SetPictureSize(InnerWidth(), Picture3->height());
    const int top = Picture2->height();
    const int h = std::max(10, Picture3->y() - top);
    // A graph already wider than the window keeps its width, because a long route is scrolled and
    // not squeezed.
    Picture1->SetPictureSize(std::max(Picture1->width(), InnerWidth()), h);
    Picture1->move(0, top);
}

// ---- loading ----

void frmRoute::FormLoad() {
    TranslateForm(this);
    // Must be set before the lists are filled: the combo and step handlers return at once when the
    // state is above 1.
    RouteWindowState = 0;
    RouteWindowOpen = true;
    Label8->setText(ToQ(TwoRayModeText(TwoRayMode)));
    Label1->setText(Label1->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));
    Label7->setText(Label7->text() + QStringLiteral(" (") + ToQ(DegreeSign) + QStringLiteral(")"));

    // Settings; a value that does not convert leaves the member as it was.
    auto number = [](const std::string& key, const std::string& def, double& out) {
        // The value goes to out only when it is a finite number, so callers can pass a member
        // directly and keep its old value on a bad setting.
        bool ok = false;
        const double v = ParseLocaleNumber(GetSettingValue(key, def), &ok);
        if (ok && std::isfinite(v)) out = v;
        return ok && std::isfinite(v);
    };
    double v = 0;
    // The range is tested before the narrowing cast. A stored 300 leaves CovLinkDir as it was;
    // cast to 8 bits it would have turned into 44.
    if (number("CovDir", "2", v) && v >= 0 && v <= 255) CovLinkDir = static_cast<uint8_t>(RoundHalfEven(v));
    if (number("CovAntDraw", "0", v) && v >= 0 && v <= 255) CovShowPattern = static_cast<uint8_t>(RoundHalfEven(v));
    if (number("CovIndex", "0", v) && v >= -32768 && v <= 32767) CovPatternIndex = static_cast<int16_t>(RoundHalfEven(v));
    RouteFilePath = GetSettingValue("RouteFile", "");
    // No limits are applied here. The step passes through its box further down, and Text2_Change
    // brings it into 1 to 10000.
    if (number("RouteStep", "100", v)) MaxStep = static_cast<float>(v);
    auto flag = [&](const std::string& key, const std::string& def, int16_t& out) {
        double f = 0;
        if (number(key, def, f) && f >= -32768 && f <= 32767) out = static_cast<int16_t>(RoundHalfEven(f));
    };
    flag("RouteHeight", "0", UseFileAltitude);
    flag("RouteOutLine", "1", ShowOutline);
    flag("RouteWaypoints", "0", ShowPoints);
    flag("RouteElevation", "0", ShowAltitude);
    DataFilePath = GetSettingValue("RouteDataFile", "RouteData.txt");

    // Every unit is added, in table order, so a list position plus one is the unit's number.
    // Skipping or sorting entries would break Combo2_Click.
    for (size_t u = 1; u < Units.size(); ++u) {
        const std::string name = TrimText(Units[u].Name);
        ListAdd(Combo2(0), name);
        ListAdd(Combo2(1), name);
    }
    // No unit is chosen until the last link's units are selected below.
    Combo2(0)->setCurrentIndex(-1);
    Combo2(1)->setCurrentIndex(-1);

    // A stored direction without a button leaves none selected; ProcessJob then falls back on
    // CovLinkDir itself.
    if (Option2.Exists(CovLinkDir)) SetOptionValue(Option2(CovLinkDir), true);
    SetCheckValue(Check4, CovShowPattern);
    SetCheckValue(Check1, UseFileAltitude);
    SetCheckValue(Check2, ShowOutline);
    SetCheckValue(Check3, ShowPoints);
    SetCheckValue(Check5, ShowAltitude);

    // Copied first, because selecting the list's first entry below runs Combo1_Click, which
    // overwrites AntennaFile with that entry.
    const std::string remembered = LowerAscii(AntennaFile);
    for (const std::string& name : AntennaListNames()) ListAdd(Combo1, name);
    SetListIndex(Combo1, Combo1->count() > 0 ? 0 : -1);
    if (!remembered.empty())
        for (int i = Combo1->count() - 1; i >= 0; --i)
            if (LowerAscii(ListGet(Combo1, i)) == remembered) SetListIndex(Combo1, i);
    if (remembered == "omni.ant") {
        Plot.AntAzt = 0;
        PlotAntElv = 0;
    }
    SelectAllSingle(Plot.AntAzt, Text4);
    SelectAllSingle(PlotAntElv, Text3);

    // Unit 3 is position 2; a link unit of 0, meaning none, selects the first entry instead of
    // clearing the choice.
    SetListIndex(Combo2(0), std::max(0, LinkUnitA - 1));
    SetListIndex(Combo2(1), std::max(0, LinkUnitB - 1));

    SetText(Text1, PathToQ(RouteFilePath));
    const float step = MaxStep;
    SelectAllSingle(step, Text2);
    Text2_Change();  // the box may have held that text already: MaxStep follows it in any case

    // Only set bits are acted on: ticking the box runs its handler, which brings in the network's
    // antenna.
    if (CovOptions & covopt::NetworkAntennas) SetCheckValue(Check8, 1);
    if (CovOptions & covopt::Sound) SetCheckValue(Check6, 1);
}

// ---- units, network and antenna ----

void frmRoute::Combo2_Click(int) {
    if (RouteWindowState > 1) return;
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    // Maps positions in the network list to network numbers. It starts as zeros, so the "Sem rede
    // comum" entry, which gets no number of its own, reads as network 0 in SelectedNet.
    NetChoices.assign(static_cast<size_t>(nets) + 1, 0);
    Combo3->clear();
    CentralUnit = static_cast<int16_t>(Combo2(0)->currentIndex() + 1);
    MobileUnit = static_cast<int16_t>(Combo2(1)->currentIndex() + 1);
    // With a station missing, or the same one chosen twice, the network list stays empty.
    // ProcessJob recognises this by the list having no current entry.
    if (CentralUnit <= 0 || MobileUnit <= 0 || CentralUnit == MobileUnit) return;
    int added = 0, chosen = -1;
    for (int16_t n : CommonNetworks(CentralUnit, MobileUnit)) {
        ListAdd(Combo3, Nets[static_cast<size_t>(n)].Name);
        if (static_cast<size_t>(added) < NetChoices.size()) NetChoices[static_cast<size_t>(added)] = n;
        // The network of the last link is preselected if both stations belong to it; otherwise the
        // first entry is taken.
        if (n == LinkNet) chosen = added;
        ++added;
    }
    if (added == 0) ListAdd(Combo3, L("Sem rede comum"));
    SetListIndex(Combo3, chosen >= 0 ? chosen : 0);
}

int16_t frmRoute::SelectedNet() const {
    const int pos = Combo3->currentIndex();
    return pos >= 0 && pos < static_cast<int>(NetChoices.size()) ? NetChoices[static_cast<size_t>(pos)] : 0;
}

void frmRoute::UpdateAntennaFields() {
    if (RouteWindowState > 1) return;
    const int16_t c = static_cast<int16_t>(Combo2(0)->currentIndex() + 1);
    const int16_t net = SelectedNet();
    if (c <= 0 || net <= 0 || !ValidUnit(c)) return;
    // With the box ticked, the network's pattern file, gain and pointing replace the shared values
    // that the run uses. Unticked, the fields below just show the shared values as they are.
    if (CheckValue(Check8) == 1) {
        const int16_t s = SystemOf(net, c);
        if (s > 0) {
            AntennaFile = static_cast<size_t>(s) < SystemAntenna.size() ? SystemAntenna[static_cast<size_t>(s)] : "";
            AntennaGainA = Systems[static_cast<size_t>(s)].AntGainDbi;
        }
        double azimuth = 0, tilt = 0;
        if (MemberPointing(net, c, azimuth, tilt)) {
            Plot.AntAzt = static_cast<float>(Round(azimuth, 1));
            PlotAntElv = static_cast<float>(tilt);
        }
    }
    SelectAllSingle(Plot.AntAzt, Text4);
    SelectAllSingle(PlotAntElv, Text3);
    // Works on a copy in lower case, since selecting an entry changes AntennaFile through
    // Combo1_Click. A named file missing from the list leaves the selection as it was; an empty
    // name and omni.ant go to the first entry.
    const std::string name = LowerAscii(AntennaFile);
    if (!name.empty() && name != "omni.ant") {
        const int at = FindEntry(Combo1, name);
        if (at >= 0) SetListIndex(Combo1, at);
    } else if (Combo1->count() > 0) {
        SetListIndex(Combo1, 0);
    }
}

void frmRoute::Combo1_Click() {
    if (RouteWindowState > 1) return;
    // Kept in lower case so that comparisons with "omni.ant", here and elsewhere, need no further
    // folding.
    AntennaFile = LowerAscii(FromQ(Combo1->currentText()));
    const bool pointed = AntennaFile != "omni.ant";
    // For omni.ant the azimuth and tilt boxes are hidden with their labels, as that pattern is
    // used without pointing. Their texts remain and ProcessJob still reads them.
    for (QWidget* w : {static_cast<QWidget*>(Text4), static_cast<QWidget*>(Text3), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(Label7)})
        w->setVisible(pointed);
}

void frmRoute::Check8_Click() {
    // Ticked means the network decides, so the user's own antenna fields are locked. Unticking
    // opens them again with the last values still in place, ready to edit.
    Combo1->setEnabled(CheckValue(Check8) == 0);
    Text4->setEnabled(Combo1->isEnabled());
    Text3->setEnabled(Combo1->isEnabled());
    // The bit is cleared and then set only if wanted, which leaves the other options in CovOptions
    // untouched.
    CovOptions = static_cast<int16_t>(CovOptions & ~covopt::NetworkAntennas);
    if (!Combo1->isEnabled()) CovOptions = static_cast<int16_t>(CovOptions | covopt::NetworkAntennas);
    UpdateAntennaFields();
}

void frmRoute::Check6_Click() {
    CovOptions = static_cast<int16_t>(CovOptions & ~covopt::Sound);
    if (CheckValue(Check6) == 1) CovOptions = static_cast<int16_t>(CovOptions | covopt::Sound);
}

void frmRoute::Text2_Change() {
    if (RouteWindowState > 1) return;
    const double v = CheckNumericBox(1, 10000, Text2);
    bool ok = false;
    const double typed = ParseLocaleNumber(FromQ(Text2->text()), &ok);
    const bool number = ok && std::isfinite(typed);
    // A text that is no number is marked red here and counts as a step of 1, the low end of the
    // range, so MaxStep always holds a finite number.
    if (!number) SetBoxColour(Text2, true);
    MaxStep = static_cast<float>(number && std::isfinite(v) ? v : 1);
}

// ---- commands ----

void frmRoute::Command1_Click() { ProcessJob(""); }

void frmRoute::Command2_Click() {
    if (RouteWindowState > 1) return;
    std::string p = TrimText(PathFromQ(Text1->text()));
    // If the file in the box does not exist, the same file name in the network file's folder is
    // proposed. This only sets where the picker opens; cancelling it leaves box and member
    // unchanged.
    if (!FileExists(p)) p = GetPathFolder(NetFileName) + GetPathFileName(p);
    const std::string chosen = PickOpenFile(p, L("Arquivo de percurso (PLT) Arquivo de registro GPS (TXT)"), "*.plt;*.txt",
                                            L("Carregar um arquivo de percurso"), "PLT");
    if (chosen.empty()) return;
    RouteFilePath = chosen;
    SetText(Text1, PathToQ(chosen));
}

void frmRoute::Command5_Click() {
    if (RouteWindowState > 1) return;
    double v = 0;
    // A box that does not hold a number leaves the previous angle in force, while a number is
    // limited: 400 degrees of azimuth become 360.
    if (BoxValue(Text4, v)) Plot.AntAzt = static_cast<float>(Limit(v, 0, 360));
    if (BoxValue(Text3, v)) PlotAntElv = static_cast<float>(Limit(v, -90, 90));
    AntennaFile = LowerAscii(FromQ(Combo1->currentText()));
    const int16_t s = SystemOf(LinkNet, CentralUnit);
    if (s > 0) AntennaGainA = Systems[static_cast<size_t>(s)].AntGainDbi;
    AntennaAzt = -2;
    ShowAntennaViewer(this);
}

void frmRoute::mnuSave_Click() {
    // Stricter than the test in ProcessJob: saving is also refused while a point is being drawn,
    // since that drawing lets events through.
    if (RouteWindowState > 0) return;
    const std::string txtName = L("Dados de percurso (txt)");
    std::string kmlName = txtName;
    const size_t at = LowerAscii(kmlName).find("txt");
    if (at != std::string::npos) kmlName.replace(at, 3, "kml");
    const std::string e = LowerAscii(DataFilePath.size() >= 3 ? DataFilePath.substr(DataFilePath.size() - 3) : DataFilePath);
    // The last file's type decides what is proposed first; any ending other than txt counts as
    // kml.
    const bool txtFirst = e == "txt";
    const std::string ext = txtFirst ? "txt" : "kml";
    // A remembered path outside the network's folder is dropped for RouteData beside the network
    // file, so data of one network is not proposed into the folder of another.
    if (LowerAscii(GetPathFolder(DataFilePath)) != LowerAscii(GetPathFolder(NetFileName)))
        DataFilePath = GetPathFolder(NetFileName) + "RouteData." + ext;
    // Cuts four characters, the dot and a three-letter ending: "RouteData.txt" becomes
    // "RouteData". The ending goes to the picker separately.
    const std::string initial = DataFilePath.size() >= 4 ? DataFilePath.substr(0, DataFilePath.size() - 4) : DataFilePath;
    // Two types in the picker's filter layout (name NUL pattern), the proposed one first.
    const std::string txtFilter = txtName + std::string(1, '\0') + "*.txt";
    const std::string kmlFilter = kmlName + std::string(1, '\0') + "*.kml";
    const std::string chosen = PickSaveFile(initial, txtFirst ? txtFilter : kmlFilter, txtFirst ? kmlFilter : txtFilter,
                                            L("Gravar dados de percurso"), ext);
    if (chosen.empty()) return;
    DataFilePath = chosen;
    // Saving does not write out the result on screen: it runs the whole job again, this time with
    // an output path.
    ProcessJob(chosen);
}

void frmRoute::mnuOptions_Click() {
    // Returns from the results to the options. Route keeps its data, but the commands that work on
    // the displayed graph are switched off together with it.
    for (QAction* a : {mnuCopy, mnuSwap, mnuLink}) a->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Picture2),
                       static_cast<QWidget*>(Picture3), static_cast<QWidget*>(HScroll1)})
        w->hide();
    Frame1->show();
}

// Only a request: the job learns of it at its next call of yield, which then returns false.
void frmRoute::mnuStop_Click() { BusyState = 0; }

void frmRoute::mnuCopy_Click() {
    if (qGuiApp) QGuiApplication::clipboard()->clear();
    // From the bitmap, so the graph keeps its point-index scale for the cursor and the clicks.
    CopyPictureToClipboard(Picture1->image(), 0, 0, Picture1->PixelWidth(), 0);
}

// ---- the run ----

int frmRoute::SelectedDirection() const {
    for (int i = 0; i < 3; ++i)
        if (Option2(i) && Option2(i)->isChecked()) return i;
    return -1;
}

void frmRoute::ProcessJob(const std::string& file) {
    if (RouteWindowState > 1) return;
    // Must be nonzero before the job starts, because yield reads 0 as a request to stop.
    BusyState = 1;
    // The running view.
    mnuStop->setEnabled(true);
    // yield handles events while the job is going, so user input arrives in the middle of this
    // function. The commands and the options frame are switched off first for that reason.
    for (QAction* a : {mnuEdit, mnuSwap, mnuLink}) a->setEnabled(false);
    Frame1->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(Picture1), static_cast<QWidget*>(Picture2),
                       static_cast<QWidget*>(Picture3), static_cast<QWidget*>(HScroll1)})
        w->hide();
    Picture2->Cls();
    ClearNetOverlays();
    Frame1->hide();
    StatusLine->clear();

    RouteJob job;
    // No current entry in the network list means the pair of stations is unusable, and 0 tells the
    // job so.
    job.centralUnit = Combo3->currentIndex() >= 0 ? CentralUnit : 0;
    job.mobileUnit = MobileUnit;
    job.net = SelectedNet();
    job.maxStep = MaxStep;
    const int dir = SelectedDirection();
    job.linkDir = dir >= 0 ? dir : CovLinkDir;
    job.pattern = FromQ(Combo1->currentText());
    job.showPattern = CheckValue(Check4) != 0;
    job.patternIndex = static_cast<int16_t>(Combo1->currentIndex());
    double azt = 0, tilt = 0;
    // Both angles must be numbers. The check is made here but acted on below, where a failure
    // takes the same closing steps as a finished run.
    const bool pointing = BoxValue(Text4, azt) && BoxValue(Text3, tilt);
    job.antAzimuth = static_cast<float>(azt);
    job.antTilt = static_cast<float>(tilt);
    // The ticks are taken over into members because drawRoute reads them from there and
    // QueryUnload stores them.
    UseFileAltitude = static_cast<int16_t>(CheckValue(Check1));
    ShowOutline = static_cast<int16_t>(CheckValue(Check2));
    ShowPoints = static_cast<int16_t>(CheckValue(Check3));
    ShowAltitude = static_cast<int16_t>(CheckValue(Check5));
    RouteFilePath = PathFromQ(Text1->text());
    job.useFileAltitude = UseFileAltitude != 0;
    job.routePath = RouteFilePath;
    job.outputPath = file;
    if (frmPic* pic = CurrentPicture.data()) {
        job.hasPicture = true;
        job.picture = pic->Georef();
    }
    LayoutResults();
    job.yield = [] {
        DoEvents();
        return BusyState != 0;
    };
    job.draw = [this] {
        const int32_t n = Route.Count();
        // Gives each point 1.1 pixels but never less than the window: 2000 points make 2200
        // pixels, while 100 points fill the window's width. At 40000 points the 44000 wanted are
        // cut to kGraphMostPx.
        const double wide = RoundHalfEven(std::max<double>(InnerWidth(), 1.1 * n));
        const int width = static_cast<int>(std::min<double>(kGraphMostPx, wide));
        Picture1->SetPictureSize(width, Picture1->height());
        drawRoute();
        // Follows the drawing because the cursor line is placed through the graph's scale.
        ShowResultsView();
    };
    // Position 0 is taken into the range and becomes point 1, so the details show the start of the
    // route.
    job.inspectFirst = [this] { Picture1_MouseDown(vbbutton::Left, 0, 0, 0); };
    if (pointing) {
        LastOutcome = RunRouteJob(job, Route);
    } else {
        // An azimuth or tilt that is no number ends the run as a failure.
        LastOutcome = RouteRunOutcome{};
        LastOutcome.end = RouteRunEnd::Failed;
        LastOutcome.notice = L("Azimute ou ângulo de elevação da antena não numérico");
    }
    ShowNotice();
    // Whatever did not complete, including a stopped run, brings the options back so the user can
    // correct them and try again.
    if (LastOutcome.end == RouteRunEnd::Completed) {
        for (QAction* a : {mnuCopy, mnuSwap, mnuLink}) a->setEnabled(true);
    } else {
        Frame1->show();
        mnuEdit->setEnabled(true);
    }
    PlayComplete();
    Frame1->setEnabled(true);
    mnuStop->setEnabled(false);
    SetProgress(0);
    BusyState = 0;
}

void frmRoute::ShowNotice() {
    const QString notice = ToQ(LastOutcome.notice);
    // The notice wraps over the line's height; a longer one takes a smaller font until it fits,
    // so that every part and count of it is read.
    QFont font = Body->font();
    const QRect room = StatusLine->contentsRect();
    // Tries sizes from the window's own down to 6 points and stops at the first that fits. If even
    // 6 is too large the text is set at that size, and the tooltip holds it in full. A font sized
    // in pixels reports no point size, hence the 9.
    for (int size = font.pointSize() > 0 ? font.pointSize() : 9; size > 5; --size) {
        font.setPointSize(size);
        const QRect need = QFontMetrics(font).boundingRect(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, notice);
        if (need.height() <= room.height() && need.width() <= room.width()) break;
    }
    StatusLine->setFont(font);
    StatusLine->setText(notice);
    StatusLine->setToolTip(notice);
    Label8->setText(ToQ(TwoRayModeText(TwoRayMode)));
}

void frmRoute::ShowResultsView() {
    for (QAction* a : {mnuEdit, mnuSwap, mnuLink}) a->setEnabled(true);
    Picture1->show();
    Picture2->show();
    Picture3->show();
    const int inner = InnerWidth();
    if (Picture1->width() > inner) {
        // Signals are blocked so that setting the range and value does not move the graph step by
        // step; HScroll1_Change is then called once by hand to put it in place.
        HScroll1->blockSignals(true);
        HScroll1->setMinimum(0);
        // The range is the part that does not fit: a graph of 2200 pixels in a window of 625
        // scrolls over 1575.
        HScroll1->setMaximum(std::max(1, Picture1->width() - inner));
        HScroll1->setValue(0);
        HScroll1->blockSignals(false);
        HScroll1_Change();
        HScroll1->show();
    }
    LineControl& l = Line1();
    const QPoint a = Picture1->ToDevice(0, Picture1->ScaleTop());
    // The line starts at index 0, before the first point, so CursorIndex stays outside the valid
    // range until a point is inspected.
    l.x1 = l.x2 = a.x();
    l.y1 = 0;
    l.y2 = Picture1->PixelHeight() - 1;
    l.visible = true;
    Picture1->UpdateOverlays();
}

void frmRoute::drawRoute() {
    if (RouteWindowState > 1) return;
    RouteDrawOptions o;
    o.outline = ShowOutline != 0;
    o.points = ShowPoints != 0;
    o.altitude = ShowAltitude != 0;
    o.pattern = CovShowPattern != 0;
    o.patternFile = AntennaFile;
    o.patternAzimuth = Plot.AntAzt;
    o.centralUnit = LinkUnitA;
    // Drops the top bit and shifts the rest by 50: both 70 and 198, which is 128 + 70, give 20.
    // The results lie between -50 and 77.
    o.yellow = static_cast<float>((NetStyle[0] & 127) - 50);
    o.green = static_cast<float>((NetStyle[1] & 127) - 50);
    DrawRouteResult(*Picture1, CurrentPicture.data(), Route, o);
}

// ---- inspection ----

void frmRoute::Picture1_MouseDown(int button, int shift, double x, double) {
    // Also the guard against re-entry: this function handles events as it draws, and a click or
    // key arriving then finds state 1 and is ignored.
    if (RouteWindowState > 0) return;
    const int32_t n = Route.Count();
    // Before a completed run the pass-2 arrays may be those of an earlier run.
    if (n < 1 || static_cast<size_t>(n) >= Route.RouteMargin.size() || static_cast<size_t>(n) >= Route.RouteOdometer.size())
        return;
    RouteWindowState = 1;
    // A NaN or infinity counts as point 1, and huge values are cut before rounding so that the
    // cast to int32_t stays defined.
    double r = std::isfinite(x) ? RoundHalfEven(std::clamp(x, -1e9, 1e9)) : 1;
    // Taking the index into 1 to n lets the arrow keys step past either end: 0 becomes 1 and n + 1
    // becomes n.
    int32_t i = static_cast<int32_t>(std::clamp<double>(r, 1, n));
    if (shift == vbshift::Shift) {
        // With Shift the place of the click does not matter: the left button goes to the first
        // point, another button to the last, and the scroll bar follows to that end.
        i = button == vbbutton::Left ? 1 : n;
        if (!HScroll1->isHidden()) HScroll1->setValue(button == vbbutton::Left ? HScroll1->minimum() : HScroll1->maximum());
    }
    const size_t k = static_cast<size_t>(i);
    LineControl& l = Line1();
    // The line has to move before DrawP is called, since DrawP takes its point from the line and
    // not from an argument.
    l.x1 = l.x2 = Picture1->ToDevice(i, 0).x();
    l.y1 = 0;
    l.y2 = Picture1->PixelHeight() - 1;
    l.visible = true;
    Picture1->UpdateOverlays();
    CursorReadout(Route.RouteLon[k], Route.RouteLat[k], false);

    // Both stations marked on the map pictures, the mobile at the point.
    if (ValidUnit(LinkUnitB)) {
        // The unit's record is moved to the point for the time of the drawing, then put back.
        // DrawP makes and undoes its own change inside this one, so the mobile is still at the
        // point when DrawUnits marks it.
        UnitRecord& m = Units[static_cast<size_t>(LinkUnitB)];
        const float lon = m.Lon, lat = m.Lat;
        m.Lon = Route.RouteLon[k];
        m.Lat = Route.RouteLat[k];
        DrawP();
        DrawUnits(LinkUnitA, 3);
        DrawUnits(LinkUnitB, 3);
        m.Lon = lon;
        m.Lat = lat;
    }

    // The details strip: 4 x 2 cells.
    PictureBox& s = *Picture2;
    // The cell sizes below are in pixels, so the strip is switched to that scale first.
    s.ScalePixels();
    const double W = s.PixelWidth() / 4.0, H = s.PixelHeight() / 2.0;
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 2; ++row)
            s.Line(c * W, row * H, (c + 1) * W, (row + 1) * H, (c + row) % 2 == 0 ? kCellEven : kCellOdd,
                   lineflag::BoxFilled);
        DoEvents();
    }
    const std::string role = CovReverse != 0 ? "Rx" : "Tx";
    // The gain that entered the level: the central system's antenna gain and the run's own
    // pattern, pointing and tilt toward the point (the network's pattern only when the run took it).
    const int16_t sysA = SystemOf(LinkNet, LinkUnitA);
    // A point beyond the gain array counts as 0 dB of pattern gain, leaving just the system's
    // antenna gain.
    const double patternGain = k < Route.RouteAntGain.size() ? Route.RouteAntGain[k] : 0;
    const double gain = (sysA > 0 ? Systems[static_cast<size_t>(sysA)].AntGainDbi : 0) + patternGain;
    // The threshold belongs to the receiving side: the central station when CovReverse is set, the
    // mobile one otherwise.
    const int16_t sysRx = SystemOf(LinkNet, CovReverse != 0 ? LinkUnitA : LinkUnitB);
    const double threshold = sysRx > 0 ? Systems[static_cast<size_t>(sysRx)].RxThresholdDbm : 0;
    // The margin is relative to the receiver's threshold, so the level is their sum: a margin of
    // 12.5 dB over -107 dBm shows as -94.5 dBm.
    const double margin = Route.RouteMargin[k];
    const bool path = Route.HasPath(k);
    // Without a path nothing was computed: no azimuth, gain or level is shown for the point.
    const std::string none = Route.NoData(k) ? L("sem dados") : L("sem trajeto");
    // The values the level would come with, short where the terrain is missing: every text fits
    // its cell at the strip's size.
    const std::string noValue = Route.NoData(k) ? L("s/d") : none;
    const int32_t voids = Route.VoidSamples(k);
    // The order is the cell order, four texts for the upper row and four for the lower. Index 7
    // must remain the relative level, as the status text and the red colour depend on it.
    StripTexts = {
        L("Percurso: índice=") + std::to_string(i),
        L("Percurso: odômetro=") + FormatSigned(Route.RouteOdometer[k], "0.000km"),
        L("Percurso: altitude=") + (Route.HasFileAltitude(k) ? FormatSigned(Route.RouteFileAlt[k], "0.00m") : L("sem altitude")),
        L("Trajetória de rádio= ") + (path ? FormatSigned(Route.RouteDistance[k], "0.000km") : none) +
            (path && Route.RouteLineOfSight[k] != 0 ? " LOS" : ""),
        role + L(" azimute=") + (path ? AzimuthText(Route.RouteAzimuth[k]) : noValue),
        role + L(" ganho de antena=") + (path ? FormatSigned(gain, "0.0dBi") : noValue),
        L("Nível Rx=") + (path ? FormatSigned(margin + threshold, "0.0dBm") : noValue),
        L("Rx relativo=") + (path ? FormatSigned(margin, "0.0dB") : none),
    };
    // The cell says "sem dados" at the strip's own size; the status line adds the sample count.
    const std::string statusText =
        !path && Route.NoData(k) ? L("Rx relativo=") + NoDataLevelText(voids) : StripTexts[7];
    // Every text inside its cell: the strip's font (and only it) shrinks until the widest fits.
    const double fullPt = s.FontSize() > 0 ? s.FontSize() : 8;
    s.SetFontSize(fullPt);
    auto widest = [&] {
        int most = 0;
        for (const std::string& t : StripTexts) most = std::max(most, s.TextWidthPixels(ToQ(t)));
        return most;
    };
    const int roomPx = static_cast<int>(W) - 4;  // the 3-pixel inset and one pixel before the next cell
    // Goes down in half points and stops once the widest text fits or 4 points are reached. All
    // cells share one size, so the longest text decides for the whole strip.
    for (double pt = fullPt - 0.5; pt >= 4 && widest() > roomPx; pt -= 0.5) s.SetFontSize(pt);
    for (int cell = 0; cell < 8; ++cell) {
        const int c = cell % 4, row = cell / 4;
        // Only the relative level can turn red: when it is below the threshold, or when terrain
        // samples are missing for the point.
        s.SetForeColor(cell == 7 && ((path && margin < 0) || voids > 0) ? kRed : kBlack);
        s.SetCurrentX(c * W + 3);
        s.SetCurrentY(row == 0 ? 1 : H + 1);
        s.Print(StripTexts[static_cast<size_t>(cell)], true);
    }
    // The next click reads its full size from the strip, so without this each inspection would
    // start from the shrunken font.
    s.SetFontSize(fullPt);
    s.SetForeColor(kBlack);
    s.Refresh();
    ScrollPicturesToCursor(statusText);
    DoEvents();
    // Closing may have set the state to 2 while events were handled above; resetting it without
    // the test would make a closing window active again.
    if (RouteWindowState == 1) RouteWindowState = 0;
}

void frmRoute::DrawP() {
    if (RouteWindowState > 1) return;
    const int32_t i = CursorIndex();
    if (i < 1 || i > Route.Count()) return;
    const int16_t a = LinkUnitA, b = LinkUnitB, net = LinkNet;
    // Lives to the end of the function, so the profile is drawn with the mobile at the point and
    // with the run's antenna, and the tables are restored on return.
    RoutePointOverride change(Route, i, a, b, net);
    PictureBox& box = *Picture3;
    // The transmitter is at the left: the central station normally, the mobile one when CovReverse
    // is set. The names printed below follow the same order.
    if (CovReverse == 0)
        DrawPathProfile(box, a, b, net);
    else
        DrawPathProfile(box, b, a, net);
    const std::string left = ValidUnit(CovReverse == 0 ? a : b) ? TrimText(Units[static_cast<size_t>(CovReverse == 0 ? a : b)].Name) : "";
    const std::string right = ValidUnit(CovReverse == 0 ? b : a) ? TrimText(Units[static_cast<size_t>(CovReverse == 0 ? b : a)].Name) : "";
    const std::string caption = Option2.Exists(CovLinkDir) ? GetCtlCaption(Option2(CovLinkDir)) : "";
    box.SetForeColor(kBlack);
    const double l = box.ScaleLeft(), w = box.ScaleWidth(), t = box.ScaleTop();
    box.SetCurrentX(l + 4);
    box.SetCurrentY(t);
    box.Print(left, true);
    // Centred, then moved 5 units left: in a width of 625 a caption of 125 starts 245 from the
    // left edge.
    box.SetCurrentX(l + (w - box.TextWidth(caption)) / 2 - 5);
    box.SetCurrentY(t);
    box.Print(caption, true);
    box.SetCurrentX(l + w - box.TextWidth(right) - 5);
    box.SetCurrentY(t);
    box.Print(right, true);
    box.Refresh();
}

void frmRoute::Picture2_MouseDown() {
    // A hidden scroll bar means the whole graph is in view, so there is nothing to centre.
    if (RouteWindowState > 0 || HScroll1->isHidden()) return;
    const double sl = Picture1->ScaleLeft(), sw = Picture1->ScaleWidth();
    const double x = Picture1->ToScaleX(Line1().x1);
    // The cursor's share of the graph's scale width from its left edge, in pixels, less half the
    // window: the cursor comes to the middle.
    const double v = Picture1->width() * (x - sl) / sw - InnerWidth() / 2.0;
    // Near either end the cursor cannot reach the middle; the graph then stops at its edge.
    const double clamped = std::clamp(v, static_cast<double>(HScroll1->minimum()), static_cast<double>(HScroll1->maximum()));
    HScroll1->setValue(static_cast<int16_t>(std::clamp(RoundHalfEven(clamped), -32768.0, 32767.0)));
}

// The graph is a wide picture moved left under the window's edge, so scrolling needs no redrawing.
void frmRoute::HScroll1_Change() { Picture1->move(-HScroll1->value(), Picture1->y()); }

bool frmRoute::eventFilter(QObject* watched, QEvent* e) {
    if (watched == HScroll1 && e->type() == QEvent::FocusIn) ScrollBarFocused = true;
    if (watched == HScroll1 && e->type() == QEvent::FocusOut) ScrollBarFocused = false;
    return QDialog::eventFilter(watched, e);
}

void frmRoute::mnuLink_Click() {
    if (RouteWindowState > 0) return;
    const int32_t i = CursorIndex();
    if (i < 1 || i > Route.Count()) return;
    const int16_t a = LinkUnitA, b = LinkUnitB;
    {
        // Kept open around the modal window, so the link is shown with the mobile at the chosen
        // point. It holds its own copies of the unit numbers, and the swap below does not disturb
        // what it restores.
        RoutePointOverride change(Route, i, a, b, LinkNet);
        if (CovReverse == 1) std::swap(LinkUnitA, LinkUnitB);
        ShowLinkWindowModal(this);
        // The override does not cover the two link units, so they are put back by hand after the
        // swap.
        LinkUnitA = a;
        LinkUnitB = b;
    }
    // Outside the braces on purpose: the tables are restored by then, and the graph is drawn from
    // the true records.
    drawRoute();
}

void frmRoute::mnuSwap_Click() {
    // Both are read before the run, which puts the scroll bar back to 0 and the cursor on the
    // first point.
    const int value = HScroll1->value();
    const int32_t point = CursorIndex();
    // Direction 0 becomes 1 and 1 becomes 0. After a worst-case run this selects the opposite of
    // the direction held in CovReverse.
    if (Option2.Exists(1 - CovReverse)) SetOptionValue(Option2(1 - CovReverse), true);
    // Returns only when the new run has ended, so the old scroll position and point can be set
    // right after it.
    Command1_Click();
    HScroll1->setValue(value);
    Picture1_MouseDown(vbbutton::Left, 0, point, 0);
}

// ---- keys and closing ----

void frmRoute::Form_KeyDown(int keyCode, int shift) {
    if (RouteWindowState > 0) return;
    SwitchPictureWindow(keyCode, shift);
    // While the scroll bar has the focus, the arrow keys belong to it and do not also move the
    // cursor.
    if (!ScrollBarFocused && (keyCode == vbkey::Left || keyCode == vbkey::Right) && !Picture1->isHidden()) {
        const int32_t x = CursorIndex();
        Picture1_MouseDown(vbbutton::Left, 0, keyCode == vbkey::Left ? x - 1 : x + 1, 0);
        // Any modifier held with the arrow also brings the cursor to the middle of the window.
        if (shift & (vbshift::Shift | vbshift::Ctrl | vbshift::Alt)) Picture2_MouseDown();
    }
    // Esc reaches the dialog's own reject(), the closing sequence.
}

bool frmRoute::QueryUnload() {
    if (RouteWindowState >= 2) return true;
    // Set before events are handled below, so that handlers arriving meanwhile see a closing
    // window and return.
    RouteWindowState = 2;
    SaveSettingValue("CovDir", std::to_string(CovLinkDir));
    SaveSettingValue("CovAntDraw", std::to_string(CovShowPattern));
    SaveSettingValue("CovIndex", std::to_string(CovPatternIndex));
    SaveSettingValue("RouteFile", RouteFilePath);
    SaveSettingValue("RouteStep", PlainNumber(MaxStep));
    SaveSettingValue("RouteHeight", std::to_string(UseFileAltitude));
    SaveSettingValue("Routeoutline", std::to_string(ShowOutline));
    SaveSettingValue("RouteWaypoints", std::to_string(ShowPoints));
    SaveSettingValue("RouteElevation", std::to_string(ShowAltitude));
    SaveSettingValue("RouteDataFile", DataFilePath);
    for (frmPic* pic : PictureWindows()) {
        HideLinkLine(pic);
        DoEvents();
    }
    // Closing during a run only asks it to stop and keeps the window; destroying it here would
    // pull the controls from under ProcessJob. The next request passes at the state test above.
    if (BusyState > 0) {
        BusyState = 0;
        return false;
    }
    if (!Picture1->isHidden()) {
        BusyState = 1;
    } else {
        ClearNetOverlays();
        DoEvents();
        BusyState = 0;
    }
    return true;
}

void frmRoute::reject() {
    // A refusal leaves the dialog open, with nothing marked as unloaded. The flags are set before
    // QDialog::reject() ends the modal loop.
    if (!QueryUnload()) return;
    unloaded_ = true;
    RouteWindowOpen = false;
    QDialog::reject();
}

void ShowRouteWindow(QWidget* owner) {
    // Each opening builds a new window; what carries over comes from the settings and the shared
    // link, antenna and coverage variables.
    frmRoute dialog(owner);
    RunModal(dialog);
}

}  // namespace vantrel
