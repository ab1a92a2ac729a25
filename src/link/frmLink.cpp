/*
 * Runs the link window for two units. A user's choice in the unit lists reaches Combo1_Click,
 * which rebuilds the list of common nets. The net list, the heights, systems and frequencies all
 * lead to menu2_Click(1), the profile view, which computes the link, places the cursor readout and
 * then fills the panels. Edits go straight into the shared Nets, NetSystem and NetAntHeight
 * records. Three flags keep this loop from feeding itself: ViewBusy while a view fills controls,
 * EditingValue while the user types, ReadoutBusy while the cursor readout runs. The functions at
 * the end keep one window registered in g_window.
 */
#include "link/frmLink.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/dialogs.h"
#include "core/paths.h"
#include "core/uiservices.h"
#include "pictures/pixelbuffer.h"
#include "core/waitcursor.h"
#include "geo/postext.h"
#include "link/exportprofile.h"
#include "link/frmExport.h"
#include "link/linkbudget.h"
#include "link/linkdetails.h"
#include "link/linklines.h"
#include "link/profiledraw.h"
#include "link/propagation.h"
#include "link/sigdist.h"
#include "link/smeter.h"
#include "network/antenna.h"
#include "network/moveunit.h"
#include "network/unitgeom.h"
#include "pictures/antpattern.h"
#include "pictures/cursorreadout.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "pictures/frmPic.h"
#include "pictures/picnav.h"
#include "terrain/elevmap.h"
#include "toolkit/modalrunner.h"
#include "toolkit/picturebox.h"
#include "toolkit/screenunits.h"
#include "toolkit/textboxes.h"
#include "toolkit/translateform.h"
#include "toolkit/vbkeys.h"

namespace vantrel {

namespace {

// The registered window. QPointer turns null by itself when the window is destroyed, which matters
// because the window deletes itself on close.
QPointer<frmLink> g_window;

// Window and control sizes, twips.
constexpr int kWindowWTw = 10365, kWindowHTw = 6885;
// Twips depend on the screen's resolution when turned into pixels. At 15 twips a pixel the picture
// is 685 by 193 pixels and a frame 340 by 197.
constexpr int kPictureWTw = 10275, kPictureHTw = 2895;
constexpr int kFrameWTw = 5100, kFrameHTw = 2955;

constexpr uint32_t kLightGreen = VbRgb(0, 255, 0), kGreen = VbRgb(0, 128, 0);
constexpr uint32_t kLightRed = VbRgb(255, 0, 0), kDarkRed = VbRgb(128, 0, 0);
constexpr uint32_t kRed = VbRgb(255, 0, 0), kBlack = 0;
// The same height limits serve the check of typed values in Text1_Change and the steps of
// SteppedHeight, so a button or key cannot produce a height that typing would refuse.
constexpr double kHeightMinM = 0.5, kHeightMaxM = 99999;
constexpr double kFreqMinMHz = 0.1, kFreqMaxMHz = 100000;
// Field strength at a receiver of 0 dBi over 50 ohm: E (dBµV/m) = P (dBm) + 77.21 + 20 log10 f (MHz).
constexpr double kFieldConstantDb = 77.21;
// First Fresnel radius sqrt(f g D / F) / 0.001827906 m with D in km and F in MHz.
constexpr double kFresnelFactor = 0.001827906;

// Rounds to the nearest pixel instead of cutting off: at 15 twips a pixel, 10365 twips give 691
// and 50 twips give 3.
int Px(double twipsX) { return static_cast<int>(std::lround(TwipsToPixelsX(twipsX))); }
int Py(double twipsY) { return static_cast<int>(std::lround(TwipsToPixelsY(twipsY))); }

// Record numbers start at 1 and entry 0 is not a record, so 0 can stand for "none" and fails these
// three tests. They must pass before a number is used as an index.
bool ValidUnit(int u) { return u >= 1 && u < static_cast<int>(Units.size()); }
bool ValidNet(int n) { return n >= 1 && n < static_cast<int>(Nets.size()); }
bool ValidSystem(int s) { return s >= 1 && s < static_cast<int>(Systems.size()); }

// The system a member uses, or null.
const SystemRecord* MemberSystemOf(int16_t net, int16_t unit) {
    // Both steps can fail: the pair may lie outside the table, or the number stored there may not
    // be a system. The pointer returned aims into Systems and holds only as long as that list is
    // not resized.
    if (!NetSystem.InRange(net, unit)) return nullptr;
    const int s = NetSystem(net, unit);
    return ValidSystem(s) ? &Systems[static_cast<size_t>(s)] : nullptr;
}

// A number rounded to decimals (halves to even) as plain regional text.
std::string Plain(double x, int decimals) { return RegionalNumberText(Round(x, decimals)); }

std::string F(double x, const char* picture) { return FormatNumberLocale(x, picture); }
std::string FS(double x, const char* picture) { return FormatSignedLocale(x, picture); }

// A null label is accepted, so callers may pass the result of a lookup without testing it.
void SetCaption(QLabel* l, const std::string& text) {
    if (l) l->setText(ToQ(text));
}

// Accepts both forms a setting can have here: Unload writes "True" or "False", while the default
// is "0". Case and outer blanks do not matter, empty text is false, and other text counts by its
// number, so "-1" is true.
bool ReadBool(const std::string& text) {
    const std::string t = LowerAscii(TrimText(text));
    if (t == "true") return true;
    if (t == "false" || t.empty()) return false;
    return Val(t) != 0;
}

// "1.5 + 0.25 dB": the system's line loss and the member's excess or shortfall.
std::string LineLossText(double systemLoss, double memberLoss) {
    // With a system loss of 1.5, a member loss of 1.75 adds " + 0.25" and one of 1.2 adds " -
    // 0.3". Equal losses leave the system's figure alone.
    std::string s = Plain(systemLoss, 2);
    if (memberLoss > systemLoss) s += " + " + Plain(memberLoss - systemLoss, 3);
    else if (memberLoss < systemLoss) s += " - " + Plain(systemLoss - memberLoss, 3);
    return s + " dB";
}

// The height from a press of "-" / "+" or Page Up / Page Down: h moved by one step and put on a
// multiple of it (1 / factor m), kept within 0.5 .. 99999 m.
double SteppedHeight(double h, double factor, double direction) {
    // The factor is the inverse of the step. With factor 2 (0.5 m) and h = 10.3, a step up gives 2
    // * 10.8 = 21.6, rounded to 22, hence 11 m. With factor 0.1 (10 m) and h = 23, it gives 3.3,
    // rounded to 3, hence 30 m. A step down from 0.5 stays at 0.5 through the lower limit.
    const double v = RoundHalfEven(factor * (h + direction / factor)) / factor;
    return std::min(kHeightMaxM, std::max(kHeightMinM, v));
}

// Text that is no finite number counts as 0. SteppedHeight then lifts the result into the allowed
// range, so the step buttons still give a usable height from an empty box.
double BoxNumber(QLineEdit* box) {
    if (!box) return 0;
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(box->text()), &ok);
    return ok && std::isfinite(v) ? v : 0;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text, QRect r) {
    auto* l = new QLabel(ToQ(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(r);
    return l;
}

}  // namespace

// These belong to the class and not to a window, so they outlast the window's closing: the
// numbering of the big pictures goes on and the last viewing angle is remembered when the window
// is opened again.
bool frmLink::PatternsDrawn = false;
int frmLink::BigWindowCount = 0;
int16_t frmLink::lastangle = 0;

// The hooks connect this window with other windows without including them. A hook may be unset, so
// callers test it before the call.
LinkWindowHooks& LinkHooks() {
    static LinkWindowHooks hooks;
    return hooks;
}

// ---- construction ----

frmLink::frmLink(QWidget* owner) : QWidget(owner) {
    // The order of the three build steps matters: BuildControls measures the menu bar that
    // BuildMenus makes, and Form_Load fills and translates controls that must already exist.
    setObjectName(QStringLiteral("frmLink"));
    // Closing also destroys the window. Code that closes it, or lets events run that may close it,
    // has to hold a QPointer and test it before touching members again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(ToQ(L("Enlace")));
    BuildMenus();
    BuildControls();
    Form_Load();
}

// The test keeps a window that is not the registered one from clearing the registration of
// another.
frmLink::~frmLink() {
    if (g_window == this) g_window = nullptr;
}

// The cursor is a line control laid over Picture1, not part of its drawing. After a change of its
// fields, Picture1->UpdateOverlays() has to be called to show it.
LineControl& frmLink::Line1() { return Picture1->LineCtl(0); }

// Array positions are the menu indexes the click handlers switch on, and separators take a number
// too. Inserting an entry therefore shifts the meaning of those after it in menu2_Click,
// menu21_Click and the loops that check or disable entries by number.
void frmLink::BuildMenus() {
    MenuBar = new QMenuBar(this);
    MenuBar->setObjectName(QStringLiteral("MenuBar"));
    QMenu* edit = MenuBar->addMenu(ToQ(L("&Editar")));
    menu[1] = edit->menuAction();
    menu1[1] = edit->addAction(ToQ(L("&Copiar")));
    menu1[2] = edit->addSeparator();
    menu1[3] = edit->addAction(ToQ(L("&Exportar para...")));
    menu1[3]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F9));
    QObject::connect(menu1[1], &QAction::triggered, this, [this] { menu1_Click(1); });
    QObject::connect(menu1[3], &QAction::triggered, this, [this] { menu1_Click(3); });

    QMenu* view = MenuBar->addMenu(ToQ(L("&Visualizar")));
    menu[2] = view->menuAction();
    const char* items[13] = {nullptr, "&Perfil", "-", "&Detalhes", "&Limites", "&Distribuição", "-",
                             "&Janela Grande", "-", "&Observar", "-", "Diagrama de irradiação", "Coordenadas"};
    QMenu* observe = nullptr;
    QMenu* patterns = nullptr;
    for (int i = 1; i <= 12; ++i) {
        if (std::string(items[i]) == "-") {
            menu2[static_cast<size_t>(i)] = view->addSeparator();
        } else if (i == 9) {
            observe = view->addMenu(ToQ(L(items[i])));
            menu2[9] = observe->menuAction();
        } else if (i == 11) {
            patterns = view->addMenu(ToQ(L(items[i])));
            menu2[11] = patterns->menuAction();
        } else {
            QAction* a = view->addAction(ToQ(L(items[i])));
            menu2[static_cast<size_t>(i)] = a;
            // Entries up to 5 are the views, of which menu2_Click checks one, and 12 is the
            // coordinate switch. The others are commands and carry no check mark.
            a->setCheckable(i <= 5 || i == 12);
            QObject::connect(a, &QAction::triggered, this, [this, i] { menu2_Click(i); });
        }
    }
    menu2[1]->setChecked(true);
    // A submenu has no click of its own, so its opening stands in for it. menu2_Click draws no
    // view for 9 and 11.
    QObject::connect(observe, &QMenu::aboutToShow, this, [this] { menu2_Click(9); });
    QObject::connect(patterns, &QMenu::aboutToShow, this, [this] { menu2_Click(11); });
    const char* obs[14] = {nullptr, "5", "10", "20", "40", "80", "&Janela Grande", "Visão E&stereoscópica", "-",
                           "Criar vôo normal", "Criar vôo esteroscópico", "&Visualizar vôo", "-", "&Opções"};
    for (int i = 1; i <= 13; ++i) {
        if (std::string(obs[i]) == "-") {
            menu21[static_cast<size_t>(i)] = observe->addSeparator();
            continue;
        }
        QAction* a = observe->addAction(ToQ(L(obs[i])));
        menu21[static_cast<size_t>(i)] = a;
        if (i <= 5) {
            a->setCheckable(true);
            // The five angles get Ctrl+F1 to Ctrl+F5, so i = 3, the entry "20", answers to
            // Ctrl+F3.
            a->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_F1 + (i - 1))));
        }
        if (i == 6) a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F6));
        QObject::connect(a, &QAction::triggered, this, [this, i] { menu21_Click(i); });
    }
    const char* pat[4] = {"Mostrar diagrama", "Pequeno", "Mostrar fundo", ""};
    // Entry i stands for bit i of AntDrawBits: 1 shows the patterns, 2 makes them small, 4 draws
    // their background, 8 also draws systems without an antenna file. The last caption is empty
    // here and is set in Form_Load.
    for (int i = 0; i < 4; ++i) {
        QAction* a = patterns->addAction(ToQ(L(pat[i])));
        a->setCheckable(true);
        menu22[static_cast<size_t>(i)] = a;
        QObject::connect(a, &QAction::triggered, this, [this, i] { menu22_Click(i); });
    }
    menu[3] = MenuBar->addAction(ToQ(L("&Inverter")));
    menu[4] = MenuBar->addAction(ToQ(L("&Parar")));
    // Shown through SetBusyMode while something runs, and hidden otherwise.
    menu[4]->setVisible(false);
    // Opening a menu resets BusyState. The export dialog leaves it untouched when cancelled, so
    // after a start from this menu a cancelled dialog leaves 0 and menu1_Click stops there.
    QObject::connect(edit, &QMenu::aboutToShow, this, [] { BusyState = 0; });
    QObject::connect(view, &QMenu::aboutToShow, this, [] { BusyState = 0; });
    QObject::connect(menu[3], &QAction::triggered, this, [this] { menu_Click(3); });
    QObject::connect(menu[4], &QAction::triggered, this, [this] { menu_Click(4); });
}

// Places controls by hand from top to bottom, since each block starts where the one above ends.
// Index 0 of a control array is the transmitter's side and 1 the receiver's, and the handlers
// receive this index.
void frmLink::BuildControls() {
    const int menuH = MenuBar->sizeHint().height();
    const int pad = Px(45);
    Picture1 = new PictureBox(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(pad, menuH + pad, Px(kPictureWTw), Py(kPictureHTw));
    Picture1->SetBackColor(VbRgb(192, 192, 192));
    Picture1->SetAutoRedraw(true);
    Picture1->onMouseDown = [this](int b, int s, double x, double y) {
        Picture1_MouseDown(b, s, static_cast<float>(x), static_cast<float>(y));
    };
    // The readout strip is a child of Picture1 and lies over its top, so it hides that part of the
    // profile and moves along with the picture.
    Picture3 = new PictureBox(Picture1);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->SetAutoRedraw(true);
    Picture3->SetBackColor(QRgbToVbColor(palette().color(QPalette::Window).rgb()));
    Picture3->setGeometry(0, 0, Picture1->width(), 30);
    Picture3->hide();
    // A click on the strip has no useful position along the path, so it sends the cursor to the
    // point of worst clearance.
    Picture3->onMouseDown = [this](int, int, double, double) { CursorAtWorstClearance(); };
    Label2 = new QLabel(Picture1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->hide();
    LineControl& l1 = Line1();
    l1.colour = VbRgb(0, 0, 255);
    l1.drawStyle = draw::Dot;
    l1.visible = false;

    const int frameTop = Picture1->geometry().bottom() + pad;
    const QColor darkBlue(0, 0, 192);
    for (int side = 0; side < 2; ++side) {
        auto* frame = new QGroupBox(ToQ(L(side == 0 ? "Transmissor" : "Receptor")), this);
        frame->setObjectName(QString::fromLatin1(side == 0 ? "Frame2" : "Frame3"));
        frame->setGeometry(pad + side * (Px(kFrameWTw) + pad), frameTop, Px(kFrameWTw), Py(kFrameHTw));
        (side == 0 ? Frame2 : Frame3) = frame;
        const int w = frame->width();
        auto* meter = new PictureBox(frame);
        meter->setObjectName(QStringLiteral("Picture2"));
        meter->setGeometry(8, 18, 195, 11);
        meter->SetBackColor(QRgbToVbColor(palette().color(QPalette::Window).rgb()));
        Picture2.Add(side, meter);
        Label1.Add(side, MakeLabel(frame, "Label1", "S", QRect(208, 18, 80, 15)));
        auto* units = new QComboBox(frame);
        units->setObjectName(QStringLiteral("Combo1"));
        units->setGeometry(8, 34, w - 16, 22);
        Combo1.Add(side, units);
        // Label5 holds captions and values in one array: captions at 100 + row, 200 + row and 300
        // + k, values at 0 to 8 for the transmitter and 10 to 17 for the receiver. Index 9 has no
        // label, which is why RefreshLinkPanels leaves it out of its list.
        const int base = side == 0 ? 100 : 200;
        const char* tx[6] = {"Função", "Nome do sistema Tx", "Potência Tx", "Perda de linha", "Ganho de antena",
                             "Potência irradiada"};
        const char* rx[6] = {"Função", "Nome do sistema Rx", "Campo E requerido", "Ganho de antena",
                             "Perda de linha", "Sensibilidade do Rx"};
        // Value labels of each row (first, second; -1 none).
        const int txValues[6][2] = {{0, -1}, {-1, -1}, {2, 3}, {4, -1}, {5, 6}, {7, 8}};
        const int rxValues[6][2] = {{10, -1}, {-1, -1}, {12, -1}, {13, 14}, {15, -1}, {16, 17}};
        // Rows of 18 pixels: captions 136 pixels wide ("Altura da antena (m)" at the program's
        // font), values from x 146; the height row ends inside the frame.
        constexpr int kRowTop = 60, kRowPx = 18, kCaptionPx = 136, kValueX = 146;
        for (int row = 0; row < 6; ++row) {
            const int y = kRowTop + row * kRowPx;
            Label5.Add(base + row,
                       MakeLabel(frame, "Label5", L(side == 0 ? tx[row] : rx[row]), QRect(8, y, kCaptionPx, 16)));
            // The antenna gain row is the fifth on the transmitter's side and the fourth on the
            // receiver's. It is the row that gets the button for the antenna viewer.
            const bool patternRow = (side == 0 && row == 4) || (side == 1 && row == 3);
            if (row == 1) {
                auto* systems = new QComboBox(frame);
                systems->setObjectName(QStringLiteral("Combo3"));
                systems->setGeometry(kValueX, y - 2, w - kValueX - 8, 20);
                Combo3.Add(side, systems);
                continue;
            }
            const int(*values)[2] = side == 0 ? txValues : rxValues;
            for (int k = 0; k < 2; ++k) {
                const int idx = values[row][k];
                if (idx < 0) continue;
                // The second value ends before the pattern button where the row has one.
                const int left = kValueX + k * 90, right = k == 0 ? kValueX + 88 : (patternRow ? w - 34 : w - 8);
                QLabel* v = MakeLabel(frame, "Label5", "-", QRect(left, y, right - left, 16));
                QPalette p = v->palette();
                p.setColor(QPalette::WindowText, darkBlue);
                v->setPalette(p);
                Label5.Add(idx, v);
            }
            if (patternRow) {
                auto* plus = new QPushButton(QStringLiteral("+"), frame);
                plus->setObjectName(QStringLiteral("Command2"));
                plus->setGeometry(w - 30, y - 1, 22, 18);
                Command2.Add(side, plus);
            }
        }
        // The height row follows the six rows: 60 + 6 * 18 + 2 = 170 pixels from the frame's top.
        const int y = kRowTop + 6 * kRowPx + 2;
        Label5.Add(base + 6, MakeLabel(frame, "Label5", L("Altura da antena (m)"), QRect(8, y + 2, kCaptionPx, 17)));
        auto* height = new QLineEdit(frame);
        height->setObjectName(QStringLiteral("Text1"));
        height->setGeometry(kValueX, y, 64, 21);
        Text1.Add(side, height);
        auto* minus = new QPushButton(QStringLiteral("-"), frame);
        minus->setObjectName(QStringLiteral("Command3"));
        minus->setGeometry(kValueX + 68, y, 22, 21);
        Command3.Add(side, minus);
        auto* plusH = new QPushButton(QStringLiteral("+"), frame);
        plusH->setObjectName(QStringLiteral("Command4"));
        plusH->setGeometry(kValueX + 92, y, 22, 21);
        Command4.Add(side, plusH);
        auto* undo = new QPushButton(ToQ(L("Desfazer")), frame);
        undo->setObjectName(QStringLiteral("Command1"));
        undo->setGeometry(kValueX + 118, y, w - kValueX - 126, 21);
        Command1.Add(side, undo);
        // These start disabled and are switched by RefreshLinkPanels. Without focus of their own,
        // a click on them leaves the focus where it was, so Page Up and Page Down keep working.
        // Auto-default is off so that Enter does not press them when the window sits in a dialog.
        for (QPushButton* b : {minus, plusH, undo}) {
            b->setEnabled(false);
            b->setAutoDefault(false);
            b->setFocusPolicy(Qt::NoFocus);
        }
        EnableConversionClick(height, 1);
        // The loop at the end installs the same filter again. Qt keeps one entry per filter
        // object, so the handler does not run twice.
        height->installEventFilter(this);
    }
    const int bottomTop = Frame2->geometry().bottom() + pad;
    Frame1 = new QGroupBox(ToQ(L("Rede")), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(pad, bottomTop, Px(kFrameWTw), 52);
    Combo2 = new QComboBox(Frame1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->setGeometry(8, 20, Frame1->width() - 16, 22);
    Frame4 = new QGroupBox(ToQ(L("Freqüência (MHz)")), this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(2 * pad + Px(kFrameWTw), bottomTop, Px(kFrameWTw), 52);
    for (int k = 0; k < 2; ++k) {
        Label5.Add(300 + k, MakeLabel(Frame4, "Label5", L(k == 0 ? "Mínimo" : "Máximo"), QRect(8 + k * 165, 23, 60, 17)));
        auto* f = new QLineEdit(Frame4);
        f->setObjectName(QStringLiteral("Text2"));
        f->setGeometry(70 + k * 165, 20, 90, 21);
        Text2.Add(k, f);
    }
    // The height is the larger of the nominal window height and the bottom of the net frame plus a
    // margin, so a larger font or menu bar cannot push the lowest frames out of the window.
    const int h = std::max(menuH + Py(kWindowHTw) - Py(300), Frame1->geometry().bottom() + Py(50) + 1);
    setFixedSize(Px(kWindowWTw), h);

    // activated comes from a user's choice and not from setCurrentIndex, whereas textChanged also
    // comes when the program sets a text. That is why the text handlers test ViewBusy before they
    // store what they read.
    Combo1.Connect(&QComboBox::activated, [this](int i) { Combo1_Click(i); });
    Combo3.Connect(&QComboBox::activated, [this](int i) { Combo3_Click(i); });
    OnClick(Combo2, [this] { Combo2_Click(); });
    Text1.Connect(&QLineEdit::textChanged, [this](int i) { Text1_Change(i); });
    Text2.Connect(&QLineEdit::textChanged, [this](int i) { Text2_Change(i); });
    Command1.Connect(&QPushButton::clicked, [this](int i) { Command1_Click(i); });
    Command2.Connect(&QPushButton::clicked, [this](int i) { Command2_Click(i); });
    Command3.Connect(&QPushButton::clicked, [this](int i) { Command3_Click(i); });
    Command4.Connect(&QPushButton::clicked, [this](int i) { Command4_Click(i); });
    // Key preview: the window sees every key of its controls first.
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
    // The window filters its own events as well, because with no focused child the keys arrive at
    // the window itself.
    installEventFilter(this);
}

// ---- loading and unloading ----

void frmLink::Form_Load() {
    // Comes first, so that the degree signs and the "omni.ant" caption added below, and the frame
    // titles stored below, build on captions that have already gone through it.
    TranslateForm(this);
    // The model's refusals are told again in this window.
    ResetModelRefusalNotices();
    // menu21_Click cuts this sign off again before it reads the angle from the caption.
    for (int i = 1; i <= 5; ++i) menu21[static_cast<size_t>(i)]->setText(menu21[static_cast<size_t>(i)]->text() + ToQ(DegreeSign));
    menu22[3]->setText(QStringLiteral("omni.ant"));
    // The limits 0 to 15 cover the four bits of the submenu. The default 3 sets bits 0 and 1:
    // patterns shown, small.
    AntDrawBits = static_cast<int16_t>(std::clamp(Val(GetSettingValue("LinkAntDraw", "3")), 0.0, 15.0));
    for (int i = 0; i < 4; ++i) menu22[static_cast<size_t>(i)]->setChecked((AntDrawBits >> i) & 1);
    // The bare titles are kept because ProfileView rewrites the frames' captions and appends the
    // coordinates to these texts when they are switched on.
    TxFrameTitle = GetCtlCaption(Frame2) + " ";
    RxFrameTitle = GetCtlCaption(Frame3) + " ";
    ShowCoordinates = ReadBool(GetSettingValue("ShwLnkCoor", "0"));
    menu2[12]->setChecked(ShowCoordinates);
    if (RouteWindowOpen)
        for (int i = 6; i <= 12; ++i) menu2[static_cast<size_t>(i)]->setEnabled(false);
    Picture1->Cls();
    // Entry 0 of the lists is not counted. The lower limit gives 0 and not -1 for a list without
    // even that entry.
    const int units = std::max(0, static_cast<int>(Units.size()) - 1);
    const int systems = std::max(0, static_cast<int>(Systems.size()) - 1);
    for (int side = 0; side < 2; ++side) {
        for (int u = 1; u <= units; ++u) ListAdd(Combo1(side), TrimText(Units[static_cast<size_t>(u)].Name));
        for (int s = 1; s <= systems; ++s) ListAdd(Combo3(side), TrimText(Systems[static_cast<size_t>(s)].Name));
        // QComboBox selects its first entry when it is filled, so the selection is taken back
        // until the units of the last link are set below.
        Combo1(side)->setCurrentIndex(-1);
        Combo3(side)->setCurrentIndex(-1);
    }
    // Unit numbers start at 1 and list positions at 0, so unit 3 is position 2. A stored 0, no
    // unit yet, falls on the first entry.
    SetListIndex(Combo1(0), std::max(0, LinkUnitA - 1));
    SetListIndex(Combo1(1), std::max(0, LinkUnitB - 1));
    Command1(0)->setText(Command1(1)->text());
    const int nets = NetAntHeight.Nets(), members = NetAntHeight.Units();
    // Holds the member heights as they were when the window opened. The undo buttons return to
    // them, and RefreshLinkPanels enables those buttons by comparing with them. Both sides are
    // rounded to 3 decimals and stored as float, so the comparison for equality is exact.
    SavedHeights.Create(nets, members, 0.0f);
    for (int n = 1; n <= nets; ++n)
        for (int u = 1; u <= members; ++u) SavedHeights(n, u) = static_cast<float>(Round(MemberAntennaHeight(n, u), 3));
    // Position from the settings, kept on the screen.
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const double leftTw = Val(GetSettingValue("LinkLeft", "0")), topTw = Val(GetSettingValue("LinkTop", "0"));
    // The inner minimum keeps the right and bottom edges on the screen and the outer maximum keeps
    // the left and top ones. If the window is larger than the screen, the limit turns negative and
    // 0 wins, so the title bar stays reachable.
    const double maxLeft = PixelsToTwipsX(screen.width() - width()), maxTop = PixelsToTwipsY(screen.height() - height());
    const double left = std::isfinite(leftTw) ? std::max(0.0, std::min(maxLeft, leftTw)) : 0.0;
    const double top = std::isfinite(topTw) ? std::max(0.0, std::min(maxTop, topTw)) : 0.0;
    move(static_cast<int>(TwipsToPixelsX(left)), static_cast<int>(TwipsToPixelsY(top)));
}

// While something is busy, the first request to close just cancels it by setting BusyState to 0
// and is refused. A second request then closes the window.
bool frmLink::QueryUnload() {
    if (BusyState > 0) {
        BusyState = 0;
        return false;
    }
    return true;
}

// Runs once a close has been accepted, before the window is destroyed. It writes the position in
// twips, which Form_Load expects, and removes the link's line from the open pictures, which
// outlive this window.
void frmLink::Unload() {
    SaveSettingValue("LinkAntDraw", std::to_string(AntDrawBits));
    SaveSettingValue("ShwLnkCoor", ShowCoordinates ? "True" : "False");
    SaveSettingValue("LinkTop", std::to_string(std::lround(PixelsToTwipsY(y()))));
    SaveSettingValue("LinkLeft", std::to_string(std::lround(PixelsToTwipsX(x()))));
    for (frmPic* pic : PictureWindows()) HideLinkLine(pic);
    SavedHeights.Create(0, 0, 0.0f);
}

// Two things can hold back the close: a running view from the observe submenu and a busy
// operation. In the first case the request is remembered in CloseWaiting and repeated by the
// Running guard of menu21_Click, so the user need not ask again.
void frmLink::closeEvent(QCloseEvent* e) {
    if (ObserveRunning > 0) {
        CloseWaiting = true;
        e->ignore();
        return;
    }
    if (!QueryUnload()) {
        e->ignore();
        return;
    }
    Unload();
    e->accept();
}

bool frmLink::eventFilter(QObject* watched, QEvent* e) {
    // A key goes first to the focused control and then up its parents: it is handled once, where
    // it arrives first.
    QWidget* focus = QApplication::focusWidget();
    // When the focus lies in another window, or nowhere, the window itself is taken as the first
    // receiver, so the comparison below still has one match.
    QObject* first = focus && (focus == this || isAncestorOf(focus)) ? static_cast<QObject*>(focus) : this;
    if (e->type() == QEvent::KeyPress && watched == first) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The key handler can close the window. Without the guard the call to the base class would
        // then run on a destroyed object. Otherwise the key goes on to the control, so typing in a
        // box is not disturbed.
        QPointer<frmLink> alive(this);
        Form_KeyDown(VbKeyCode(*k), VbShift(k->modifiers()));
        if (!alive) return true;   // Esc closed the window
    } else if (e->type() == QEvent::MouseButtonPress) {
        // A click into a height box makes its side the active one, the side Page Up and Page Down
        // act on.
        for (int i = 0; i < 2; ++i)
            if (watched == Text1(i)) RefreshLinkPanels(i);
    }
    return QWidget::eventFilter(watched, e);
}

// While busy, the three ordinary menus are locked and "Parar" takes their place. Its click sets
// BusyState to 0.
void frmLink::SetBusyMode(bool busy) {
    for (int i = 1; i <= 3; ++i) menu[static_cast<size_t>(i)]->setEnabled(!busy);
    menu[4]->setVisible(busy);
}

// ---- S-meter ----

void frmLink::smeter(float reading, int16_t side) {
    PictureBox* p = Picture2(side);
    QLabel* caption = Label1(side);
    if (!p || !caption) return;
    // Remembered so that menu21_Click can put the meters back when a view draws nothing.
    if (side == 0 || side == 1) SmeterShown[static_cast<size_t>(side)] = reading;
    p->SetAutoRedraw(true);
    p->Scale(0, 0, 195, 11);
    p->Cls();
    // Readings 1 to 9 are S units, and 10 or more means decibels over S9. A reading that is not
    // finite shows as 0, and the limits keep the rounding within a plain range.
    const double r = std::isfinite(reading) ? RoundHalfEven(std::clamp(static_cast<double>(reading), -1000.0, 1000.0)) : 0;
    // Twelve boxes, 16 units apart and 12 wide, fill the 195 units of the scale. The nine green
    // ones light from their own number, the three red ones from 10, 20 and 30. A reading of 20
    // lights the nine green boxes and two red ones.
    for (int k = 1; k <= 12; ++k) {
        uint32_t c;
        if (k <= 9) c = k <= r ? kLightGreen : kGreen;
        else c = (k - 9) * 10 <= r ? kLightRed : kDarkRed;
        p->Line(16 * k - 14, 2, 16 * k - 2, 8, c, lineflag::BoxFilled);
    }
    p->Refresh();
    QPalette pal = caption->palette();
    pal.setColor(QPalette::WindowText, r == 0 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    caption->setPalette(pal);
    const std::string signedReading = FormatSigned(r, "0");
    caption->setText(ToQ(r >= 10 ? "S9+" + signedReading : "S" + signedReading));
}

// ---- panels ----

void frmLink::RefreshLinkPanels(int side) {
    // The argument carries three meanings: 0 or 1 makes that side active and marks its height box
    // green, -1 refreshes the state of the controls without changing the active side, and -2
    // disables them while an observe view runs.
    if (side >= 0 && side <= 1) {
        ActiveSide = static_cast<int16_t>(side);
        // Taken from a frequency box, which is not tinted here, because the height boxes may
        // already be green.
        const QColor normal = Text2(0)->palette().color(QPalette::Base);
        for (int i = 0; i < 2; ++i) {
            QPalette p = Text1(i)->palette();
            p.setColor(QPalette::Base, i == side ? QColor(160, 255, 160) : normal);
            Text1(i)->setPalette(p);
        }
    }
    const bool linkOk = side > -2 && LinkNet > 0 && TxUnit > 0 && RxUnit > 0 && TxUnit != RxUnit;
    for (int i = 0; i < 2; ++i) {
        Command2(i)->setEnabled(linkOk);
        Combo3(i)->setEnabled(linkOk);
        Text2(i)->setEnabled(linkOk);
        const int16_t unit = i == 0 ? TxUnit : RxUnit;
        // A cell outside the table leaves the undo button as it was. Otherwise it is enabled just
        // when the height differs from the saved one, for example 12.5 against 10.
        if (SavedHeights.InRange(LinkNet, unit))
            Command1(i)->setEnabled(static_cast<float>(Round(MemberAntennaHeight(LinkNet, unit), 3)) != SavedHeights(LinkNet, unit));
    }
    Combo2->setEnabled(linkOk);
    // Without a valid link, or while a view runs, the old figures would belong to another state,
    // so the value labels are emptied. The captions from 100 upwards stay.
    if (!linkOk)
        for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17}) SetCaption(Label5(k), "");
    // A net is not needed for the heights: without one they go to DefaultHeightA and
    // DefaultHeightB.
    const bool heightOk = side > -2 && TxUnit != RxUnit;
    for (int i = 0; i < 2; ++i) {
        Text1(i)->setEnabled(heightOk);
        Command3(i)->setEnabled(heightOk);
        Command4(i)->setEnabled(heightOk);
    }
}

// ---- handlers ----

void frmLink::Combo1_Click(int index) {
    // Rebuilds the net list from both unit lists, whichever of them changed. First it clears what
    // belongs to the former pair: the detail texts, the cursor, the strip and the meters.
    const int nets = std::max(0, static_cast<int>(Nets.size()) - 1);
    // Maps positions in Combo2 to net numbers. If nets 2 and 5 are common, it begins 2, 5 and is 0
    // from there on. The extra entry gives position 0 a valid cell even when there are no nets at
    // all.
    NetChoices.assign(static_cast<size_t>(nets) + 1, 0);
    Combo2->clear();
    TxUnit = static_cast<int16_t>(Combo1(0)->currentIndex() + 1);
    RxUnit = static_cast<int16_t>(Combo1(1)->currentIndex() + 1);
    LinkDetail1.clear();
    LinkDetail2.clear();
    LinkDetail3.clear();
    LinkDetail4.clear();
    Line1().visible = false;
    Picture1->UpdateOverlays();
    Picture3->hide();
    smeter(0, 0);
    smeter(0, 1);
    if (TxUnit > 0 && RxUnit > 0 && TxUnit != RxUnit && ValidUnit(TxUnit) && ValidUnit(RxUnit)) {
        int pos = 0, chosen = 0;
        // Both units must have bit 0 of their flags set. If one lacks it, no net is offered,
        // whatever the roles say.
        const bool enabled = (Units[static_cast<size_t>(TxUnit)].Flags & 1) && (Units[static_cast<size_t>(RxUnit)].Flags & 1);
        if (enabled) {
            for (int n = 1; n <= nets; ++n) {
                if (!NetRole.InRange(n, TxUnit) || !NetRole.InRange(n, RxUnit)) continue;
                // Bit 0x80 marks the unit as a member of the net. The low bits hold the role that
                // FillPanels shows.
                if (!(NetRole(n, TxUnit) & 0x80) || !(NetRole(n, RxUnit) & 0x80)) continue;
                ListAdd(Combo2, TrimText(Nets[static_cast<size_t>(n)].Name));
                NetChoices[static_cast<size_t>(pos)] = static_cast<int16_t>(n);
                // The net in use stays chosen if the new pair shares it as well. Otherwise
                // position 0 is taken.
                if (n == LinkNet) chosen = pos;
                ++pos;
            }
        }
        // The message takes position 0, where NetChoices holds 0. The profile view then runs with
        // LinkNet 0, which means a path without a net.
        if (pos == 0) ListAdd(Combo2, L("Sem rede comum"));
        SetListIndex(Combo2, chosen);
    } else {
        Picture1->Cls();
        Picture1->Refresh();
    }
    RefreshLinkPanels(index);
}

void frmLink::Combo2_Click() { menu2_Click(1); }

// Stores the chosen system for the member of the link shown last, LinkUnitA or LinkUnitB, which
// ProfileView sets.
void frmLink::Combo3_Click(int index) {
    // While a view runs, a change of the list comes from FillPanels and not from the user, so it
    // is not stored.
    if (ViewBusy) return;
    const int16_t member = index == 0 ? LinkUnitA : LinkUnitB;
    if (!NetSystem.InRange(LinkNet, member)) return;
    const int chosen = Combo3(index)->currentIndex() + 1;
    if (!ValidSystem(chosen)) return;
    if (NetSystem(LinkNet, member) != chosen) NetSystem(LinkNet, member) = static_cast<int16_t>(chosen);
    const float h = Systems[static_cast<size_t>(chosen)].AntHeightM;
    // The height of the new system becomes the value the undo button returns to, since the former
    // height belonged to another system.
    if (SavedHeights.InRange(LinkNet, member)) SavedHeights(LinkNet, member) = h;
    SelectAllText(RegionalNumberText(Round(h, 3)), Text1(index));
    // Needed even though a new height text already leads here through Text1_Change: if the new
    // system has the same height, the text does not change and no signal comes, and the profile
    // would still show the former system.
    menu2_Click(1);
}

// Stores a height as it is typed and redraws. The range check runs for texts set by a view as
// well, but those are not stored, because ViewBusy is set then.
void frmLink::Text1_Change(int index) {
    RefreshLinkPanels(index);
    const double v = Round(CheckNumericBox(kHeightMinM, kHeightMaxM, Text1(index)), 3);
    if (ViewBusy) return;
    // Tells the view that the user is typing: FillPanels leaves the boxes alone, so the caret and
    // a half-typed number survive, and the cursor stays at its point instead of jumping to the
    // receiver.
    EditingValue = true;
    if (LinkNet < 1) {
        (index == 0 ? DefaultHeightA : DefaultHeightB) = static_cast<float>(v);
    } else {
        const int16_t member = index == 0 ? TxUnit : RxUnit;
        const SystemRecord* s = MemberSystemOf(LinkNet, member);
        // A height equal to the system's own is stored as 0, so that the member has no height of
        // its own. With a system height of 10, typing 10 stores 0 and typing 12.5 stores 12.5.
        if (NetAntHeight.InRange(LinkNet, member))
            NetAntHeight(LinkNet, member) = (s && v == Round(s->AntHeightM, 3)) ? 0.0f : static_cast<float>(v);
    }
    menu2_Click(1);
    RefreshLinkPanels(index);
    EditingValue = false;
}

// The two boxes are checked together whichever changed, because the minimum is the lower limit of
// the maximum. With 150 in the first box, the second is checked against 150 to 100000.
void frmLink::Text2_Change(int) {
    const double fmin = CheckNumericBox(kFreqMinMHz, kFreqMaxMHz, Text2(0));
    bool minTyped = false;
    const double typed = ParseLocaleNumber(FromQ(Text2(0)->text()), &minTyped);
    double fmax = 0;
    // Without a number in the minimum the maximum's range cannot be formed: the stored one stays.
    const bool maxKnown = minTyped && std::isfinite(typed);
    if (maxKnown) fmax = CheckNumericBox(std::min(kFreqMaxMHz, typed), kFreqMaxMHz, Text2(1));
    if (ViewBusy) return;
    EditingValue = true;
    if (ValidNet(LinkNet)) {
        NetRecord& n = Nets[static_cast<size_t>(LinkNet)];
        n.MinFx = static_cast<float>(fmin);
        if (maxKnown) n.MaxFx = static_cast<float>(fmax);
    }
    menu2_Click(1);
    EditingValue = false;
}

// The saved height goes into the box, and the change of its text stores it through Text1_Change,
// so nothing is written to the records here. Where SavedHeights has no such member, the box stays
// as it is.
void frmLink::Command1_Click(int index) {
    if (LinkNet > 0 && TxUnit != RxUnit) {
        const int16_t member = index == 0 ? LinkUnitA : LinkUnitB;
        if (SavedHeights.InRange(LinkNet, member))
            SelectAllText(RegionalNumberText(SavedHeights(LinkNet, member)), Text1(index));
    }
    RefreshLinkPanels(index);
    Picture1->setFocus();
}

// Hands the antenna viewer its data through shared variables, so they must all be set before the
// hook is called. The azimuth and elevation are those from the chosen side towards the other end.
void frmLink::Command2_Click(int index) {
    const int16_t member = index == 0 ? LinkUnitA : LinkUnitB;
    if (!NetSystem.InRange(LinkNet, member)) return;
    const int s = NetSystem(LinkNet, member);
    if (!ValidSystem(s)) return;
    // SystemAntenna may be shorter than Systems. A system beyond its end counts as having no
    // antenna file.
    AntennaFile = s < static_cast<int>(SystemAntenna.size()) ? SystemAntenna[static_cast<size_t>(s)] : std::string();
    Plot.AntAzt = static_cast<float>(index == 0 ? TxAntAzimuth : RxAntAzimuth);
    AntennaAzt = static_cast<float>(index == 0 ? AzimuthAB : AzimuthBA);
    AntennaElv = static_cast<float>(index == 0 ? ElevAngleAB : ElevAngleBA);
    PlotAntElv = static_cast<float>(index == 0 ? TxAntTilt : RxAntTilt);
    AntennaGainA = Systems[static_cast<size_t>(s)].AntGainDbi;
    if (LinkHooks().showAntennaViewer) LinkHooks().showAntennaViewer(this);
}

// Factor 2 means steps of 0.5 m. The new text reaches the records through Text1_Change, as a typed
// one does.
void frmLink::Command3_Click(int index) {
    SelectAllText(RegionalNumberText(SteppedHeight(BoxNumber(Text1(index)), 2, -1)), Text1(index));
}

void frmLink::Command4_Click(int index) {
    SelectAllText(RegionalNumberText(SteppedHeight(BoxNumber(Text1(index)), 2, 1)), Text1(index));
}

void frmLink::menu_Click(int index) {
    BusyState = 0;
    if (index != 3) return;
    if (Combo2->currentIndex() >= 0 && TxUnit > 0 && RxUnit > 0) {
        // Kept in a local because Combo1_Click rewrites TxUnit from the list as soon as the first
        // selection changes. Reading it afterwards would give both lists the same unit.
        const int16_t formerTx = TxUnit;
        SetListIndex(Combo1(0), RxUnit - 1);
        SetListIndex(Combo1(1), formerTx - 1);
    }
}

void frmLink::menu1_Click(int index) {
    if (index == 1) {
        // The whole profile picture and the four detail texts, one clipboard entry.
        if (QClipboard* clip = QGuiApplication::clipboard()) {
            clip->clear();
            clip->setText(ToQ(LinkDetail1 + "\r\n" + LinkDetail2 + "\r\n" + LinkDetail3 + "\r\n" + LinkDetail4));
        }
        CopyPictureToClipboard(*Picture1, 0, 0, 0, 0);
        return;
    }
    if (index != 3) return;
    {
        // The block ends the dialog's life before the export begins. Its answers remain in
        // BusyState and ExportRecords.
        frmExport dialog(this);
        RunModal(dialog);
    }
    if (BusyState < 1) return;
    // Copied because BusyState also serves as the cancel flag and can be set to 0 during the steps
    // below, which still need the destination.
    const int16_t destination = BusyState;
    QPointer<frmLink> alive(this);
    // The later exits go through this, since BusyState still holds the dialog's answer. Left above
    // 0, it would block the keys and make the next close request be refused.
    auto finish = [this, alive] {
        BusyState = 0;
        if (alive) menu2_Click(1);
    };
    const std::string folder = CovFileName.empty() ? std::string() : GetPathFolder(CovFileName);
    std::string proposed;
    if (!folder.empty()) {
        // Looks for the first number not used with any extension: if profile0.txt and profile1.kml
        // exist, profile2 is proposed. When the numbers up to 32767 are used up, the export ends
        // without a message.
        int n = 0;
        while (n <= 32767 && FileExists(folder + "profile" + std::to_string(n) + ".*")) ++n;
        if (n > 32767) return finish();
        proposed = folder + "profile" + std::to_string(n) + ".txt";
    } else {
        proposed = GetSettingValue("profile", ProgramWriteFile("profile.txt"));
    }
    const int pos = Combo2->currentIndex();
    const int16_t net = pos >= 0 && pos < static_cast<int>(NetChoices.size()) ? NetChoices[static_cast<size_t>(pos)] : 0;
    if (TxUnit < 1 || RxUnit < 1 || TxUnit == RxUnit) {
        LangMsgBox(L("Nenhum dado válido a exportar"), mb::OKOnly);
        return finish();
    }
    const std::string ext = destination == 3 ? "kml" : "txt";
    const std::string filterName = destination == 3 ? L("Arquivo Kml (KML)") : L("Arquivo texto (TXT)");
    // Swaps the last three characters, so the name must end in a three-letter extension:
    // profile2.txt becomes profile2.kml for the KML viewer.
    if (proposed.size() >= 3) proposed = proposed.substr(0, proposed.size() - 3) + ext;
    const std::string chosen = TrimText(PickSaveFile(proposed, filterName, "*." + ext, L("Gravar perfil"), ext));
    if (chosen.empty()) return finish();
    SaveSettingValue("profile", proposed);
    bool written;
    {
        // The block limits the hourglass to the writing, so it is gone before a message box opens.
        WaitCursor hourglass;
        written = ExportProfileToFile(chosen, TxUnit, RxUnit, net, FromQ(windowTitle()));
    }
    if (!written) {
        LangMsgBox(L("Impossível gravar ") + chosen, mb::Exclamation | mb::OKOnly);
        return finish();
    }
    // The file goes to the program as one argument, never through a shell line.
    if (destination == 1) Ui().StartProgram(ProgramFolder() + "vnpathbra", {chosen});
    else OpenOnDesktop(chosen);
    finish();
}

void frmLink::CursorAtWorstClearance() {
    // Turns a distance in km into a point number with the spacing in PathProfile[2], which is in
    // metres. At 50 m spacing, 12 km is point 12 / 50 * 1000 = 240. The test also keeps a missing
    // profile from dividing by zero.
    if (PathProfile[2] > 0)
        Picture1_MouseDown(vbbutton::Left, 0, static_cast<float>(RoundHalfEven(WorstClearanceKm / PathProfile[2] * 1000)), 0);
}

// Works in stages, and the order counts: Esc is handled even while busy, other keys are not.
// Picture switching with Ctrl comes before the tests for a combo box or equal units, so it works
// in those cases too.
void frmLink::Form_KeyDown(int keyCode, int shift) {
    if (keyCode == vbkey::Escape) {
        // Esc has two uses: while something is busy it cancels that, otherwise it closes the
        // window. The caller has to check that the window still exists.
        if (BusyState < 1) close();
        else BusyState = 0;
        return;
    }
    if (BusyState != 0) return;
    const bool ctrl = (shift & vbshift::Ctrl) != 0;
    if (ctrl) {
        SwitchPictureWindow(keyCode, shift);
        // Takes the activation back, so the next key arrives here again after the picture windows
        // have been switched.
        activateWindow();
    }
    QWidget* focus = QApplication::focusWidget();
    // A combo box uses the arrow and page keys itself. With the same unit on both sides there is
    // neither a profile nor a height to change.
    if (qobject_cast<QComboBox*>(focus) || TxUnit == RxUnit) return;
    if (focus == Text1(0)) ActiveSide = 0;
    if (focus == Text1(1)) ActiveSide = 1;
    const bool pictureFocus = dynamic_cast<PictureBox*>(focus) != nullptr;
    if (ctrl) {
        if (keyCode == 'P') {
            Picture1->setFocus();
        } else if (keyCode == 'T' || keyCode == vbkey::BracketLeft || keyCode == vbkey::BracketRight) {
            // T swaps the active side and the brackets choose it directly, left for the
            // transmitter and right for the receiver. If the picture had the focus it keeps it, so
            // the arrow keys go on moving the cursor.
            if (keyCode == 'T') ActiveSide = static_cast<int16_t>(1 - ActiveSide);
            else ActiveSide = keyCode == vbkey::BracketLeft ? 0 : 1;
            QLineEdit* box = Text1(ActiveSide);
            SelectAllText(FromQ(box->text()), box);
            if (pictureFocus) Picture1->setFocus();
            else box->setFocus();
        }
    }
    RefreshLinkPanels(ActiveSide);
    // The inverse of the step for SteppedHeight: 0.1 m with Shift, 10 m with Ctrl, 1 m otherwise.
    // With both keys held, Shift decides.
    const double b = (shift & vbshift::Shift) ? 10.0 : ctrl ? 0.1 : 1.0;
    if (keyCode == vbkey::PageUp || keyCode == vbkey::PageDown) {
        QLineEdit* box = Text1(ActiveSide);
        SelectAllText(RegionalNumberText(SteppedHeight(BoxNumber(box), b, keyCode == vbkey::PageUp ? 1 : -1)), box);
    }
    if (pictureFocus) {
        // The arrow keys move the cursor by one point through the mouse handler. The button tells
        // it the direction when Shift is held: left jumps to the transmitter, right to the
        // receiver. Steps beyond the ends are limited there.
        if (keyCode == vbkey::Left) Picture1_MouseDown(vbbutton::Left, shift, CursorX - 1, 1);
        else if (keyCode == vbkey::Right) Picture1_MouseDown(vbbutton::Right, shift, CursorX + 1, 1);
        else if (keyCode == vbkey::Up) CursorAtWorstClearance();
    }
}

// ---- the View menu ----

void frmLink::menu2_Click(int16_t& index) {
    // The index comes by reference and can change: entry 12 flips the coordinates and goes on as
    // 1, so the profile is redrawn in the same call. Entries above 5 do nothing while the route
    // window is open.
    if (index > 5 && RouteWindowOpen) return;
    // Set for the whole view, because the views write into the boxes and lists whose change
    // handlers would otherwise store those values and start a view inside this one.
    ViewBusy = true;
    {
        WaitCursor hourglass;
        try {
            if (index == 12) {
                ShowCoordinates = !ShowCoordinates;
                menu2[12]->setChecked(ShowCoordinates);
                index = 1;
            }
            Label2->setVisible((index == 1 || index == 4) && ShowCoordinates);
            if (index != 9 && index != 11) {
                int listPos = -1;
                // Clears what the former view left, including the cursor line. A view that needs
                // the cursor has to make the line visible again before it calls
                // Picture1_MouseDown, which does nothing without it.
                if (index < 9) {
                    Picture1->SetBackColor(VbRgb(190, 190, 190));
                    Line1().visible = false;
                    Picture1->UpdateOverlays();
                    Picture3->hide();
                    smeter(0, 0);
                    smeter(0, 1);
                    // Keeps one of the four views checked. For 7, the big window, none of them is.
                    for (int k : {1, 3, 4, 5}) menu2[static_cast<size_t>(k)]->setChecked(k == index);
                    listPos = Combo2->currentIndex();
                }
                if (index == 1) ProfileView(listPos);
                else if (index == 3) DetailsView();
                else if (index == 4) LimitsView(listPos);
                else if (index == 5) DistributionView(listPos);
                else if (index == 7) BigWindowView(listPos);
            }
        } catch (const std::exception&) {
            // A failing step of a view ends it; the flags are restored below.
        }
    }
    ViewBusy = false;
}

// Builds the main view in a fixed order: link units and net, computation, required field strength,
// messages, cursor readout, panels. The readout uses RequiredField, and DrawPatterns at the end of
// FillPanels uses the azimuths found there.
void frmLink::ProfileView(int listPos) {
    if (listPos < 0 || TxUnit <= 0 || RxUnit <= 0 || TxUnit == RxUnit) return;
    if (!ValidUnit(TxUnit) || !ValidUnit(RxUnit)) return;
    Line1().visible = true;
    LinkUnitA = TxUnit;
    LinkUnitB = RxUnit;
    const UnitRecord& ua = Units[static_cast<size_t>(TxUnit)];
    const UnitRecord& ub = Units[static_cast<size_t>(RxUnit)];
    // LonToDms and LatToDms leave their texts in shared variables. Each title is therefore made
    // before the next unit's conversion overwrites them.
    LonToDms(ua.Lon);
    LatToDms(ua.Lat);
    Frame2->setTitle(ToQ(ShowCoordinates ? TxFrameTitle + LatDmsTenths + " " + LonDmsTenths : TxFrameTitle));
    LonToDms(ub.Lon);
    LatToDms(ub.Lat);
    Frame3->setTitle(ToQ(ShowCoordinates ? RxFrameTitle + LatDmsTenths + " " + LonDmsTenths : RxFrameTitle));
    // Becomes 0 for the "Sem rede comum" entry. From here on, 0 means that path and picture are
    // shown without the members' figures.
    LinkNet = listPos < static_cast<int>(NetChoices.size()) ? NetChoices[static_cast<size_t>(listPos)] : 0;
    ComputeLinkView();
    // Without a profile (no map, a unit off it) nothing of the path is known: the values that
    // come from it stay empty, and the picture says what is missing.
    const bool profiled = PathProfile[1] >= 1 && std::isfinite(Propagation.Frequency) && Propagation.Frequency > 0;
    // Not a number stands for "unknown". FillPanels tests for it and leaves the label empty, so a
    // field strength from an earlier link cannot remain.
    RequiredField = std::numeric_limits<float>::quiet_NaN();
    if (LinkNet > 0 && profiled) {
        // Turns the receiver's threshold into the field strength needed at its antenna: line loss
        // raises it and antenna gain lowers it. With a threshold of -107 dBm at 150 MHz and
        // neither loss nor gain, it is -107 + 77.21 + 43.52 = 13.73 dB over one microvolt per
        // metre.
        if (const SystemRecord* sb = MemberSystemOf(LinkNet, RxUnit))
            RequiredField = static_cast<float>(MemberLineLoss(LinkNet, RxUnit) + sb->RxThresholdDbm + kFieldConstantDb -
                                               AntennaGainB + 20 * std::log10(Propagation.Frequency));
    }
    MissingProfileText.clear();
    if (PathProfile[1] < 1) ShowMissingProfile();
    else ShowVoidProfileNotice();
    // The cursor starts at the receiver, because the scale's width reaches at least as far as the
    // last point or is limited to it in the handler. While the user types, it stays at CursorX so
    // the same point can be watched.
    Picture1_MouseDown(0, 0, EditingValue ? CursorX : static_cast<float>(Picture1->ScaleWidth()), 0);
    if (LinkNet > 0) {
        FillPanels();
    } else if (!EditingValue) {
        SetText(Text1(0), RegionalNumberText(DefaultHeightA));
        SetText(Text1(1), RegionalNumberText(DefaultHeightB));
    }
}

// Computes the link twice for different uses: once as an end-to-end result in LinkEnd, once as the
// picture's profile with its loss at each point. The readout takes the first at the receiver's
// point and the second elsewhere.
void frmLink::ComputeLinkView() {
    // Reset first, so that a pair without a net does not keep the result of the link before it.
    LinkEnd = PointLinkResult{};
    if (ValidNet(LinkNet) && ValidUnit(TxUnit) && ValidUnit(RxUnit)) {
        // Comes before the inputs are gathered, because they copy the shared Propagation record
        // that the budget belongs to.
        SetLinkBudget(TxUnit, RxUnit, LinkNet);
        PointLinkInputs in;
        in.record = Propagation;
        in.site = UnitLinkEnd(LinkNet, TxUnit);
        in.other = UnitLinkEnd(LinkNet, RxUnit);
        in.database = ElevDataMode != 0;
        in.net = LinkNet;
        in.entry = LRnewEntry();
        // Database profiles are read into the program's own arrays: this runs before the
        // picture's profile, which takes them afresh. Its model problems are told by that one.
        auto own = std::make_unique<PropagationBuffers>();
        // With a map in memory the evaluation works in buffers of its own and leaves the program's
        // arrays alone. With the terrain database it uses the program's arrays.
        PropagationContext global = GlobalPropagation(), mine = own->Context();
        PropagationContext& ctx = in.database ? global : mine;
        EvaluatePointLink(ctx, in, LinkEnd);
        // The record is copied out because the local buffers and their context end with this
        // block, while the picture's profile below still gets a pointer to it.
        LinkEndRecord = ctx.Propagation;
    }
    ComputeLinkDetails(*Picture1, TxUnit, RxUnit, LinkNet, LinkEnd.path ? &LinkEndRecord : nullptr);
}

// Finds the reason in the order of importance: no map at all, then the first unit outside it,
// transmitter before receiver, and a general text when neither applies. The unit test makes sense
// just for a map in memory, so it is skipped for the database.
void frmLink::ShowMissingProfile() {
    std::string why;
    // The map in memory decides, not its file: a map just extracted has no file until it is saved.
    if (ElevDataMode == 0 && ElevGrid.Size() <= 1) {
        why = L("Mapa não encontrado: ") + (MapFileName.empty() ? L("nenhum mapa aberto") : PathShown(MapFileName));
    } else {
        for (const int16_t u : {TxUnit, RxUnit}) {
            if (!ValidUnit(u)) continue;
            const UnitRecord& r = Units[static_cast<size_t>(u)];
            float x = 0, y = 0, elev = 0;
            uint8_t cls = 0;
            if (ElevDataMode == 0 && !LatLonToGridCell(r.Lon, r.Lat, x, y, elev, 0, cls)) {
                why = L("Unidade fora do mapa: ") + TrimText(r.Name);
                break;
            }
        }
        if (why.empty()) why = L("Perfil indisponível para este enlace");
    }
    Picture1->SetForeColor(kBlack);
    // Positions are fractions of the current scale, whose units change from view to view: 2 % from
    // the left edge, 10 % down.
    Picture1->SetCurrentX(Picture1->ScaleLeft() + Picture1->ScaleWidth() / 50);
    Picture1->SetCurrentY(Picture1->ScaleTop() + Picture1->ScaleHeight() / 10);
    Picture1->Print(why, false);
    Picture1->Refresh();
    MissingProfileText = why;
}

// Adds a red notice over a profile that exists but has gaps. A unit without ground comes before
// missing samples along the way, and the transmitter before the receiver. With neither, the stored
// text stays empty.
void frmLink::ShowVoidProfileNotice() {
    VoidProfileNotice.clear();
    // An end placed over cells without data has no ground: the cursor's message, in place of a level.
    const int16_t groundless = UnitWithoutGround(TxUnit) ? TxUnit : UnitWithoutGround(RxUnit) ? RxUnit : int16_t{0};
    if (PathVoidSamples <= 0 && groundless == 0) return;
    VoidProfileNotice = groundless != 0 ? UnitNoGroundText(groundless) : L("Rx relativo=") + NoDataLevelText(PathVoidSamples);
    Picture1->SetForeColor(kRed);
    Picture1->SetCurrentX(Picture1->ScaleLeft() + Picture1->ScaleWidth() / 50);
    // Below the cursor readout's strip, which covers the picture's top.
    Picture1->SetCurrentY(Picture1->ScaleTop() + Picture1->ScaleHeight() * 0.3);
    Picture1->Print(VoidProfileNotice, false);
    Picture1->SetForeColor(kBlack);
    Picture1->Refresh();
}

// Writes the link's figures into both frames, then finds where the antennas point, then draws
// their patterns. Requires a profile view to have set LinkNet, the units and the gains, and
// ViewBusy to be set, as the boxes filled here would otherwise store their own texts.
void frmLink::FillPanels() {
    // Set before NetTopologyNames is called, and RoleNames is read after it.
    CurrentTopology = ValidNet(LinkNet) ? static_cast<int16_t>(Nets[static_cast<size_t>(LinkNet)].Flags & 255) : 0;
    NetTopologyNames();
    for (int side = 0; side < 2; ++side) {
        const int16_t unit = side == 0 ? TxUnit : RxUnit;
        if (NetRole.InRange(LinkNet, unit)) SetCaption(Label5(side == 0 ? 0 : 10), RoleNames[NetRole(LinkNet, unit) & 3]);
        const int s = NetSystem.InRange(LinkNet, unit) ? NetSystem(LinkNet, unit) : 0;
        // Selects only when the list shows something else, which spares needless changes. A member
        // without a system gives position -1, nothing selected.
        if (Combo3(side)->currentIndex() != s - 1) SetListIndex(Combo3(side), s - 1);
        if (!ValidSystem(s)) continue;
        const SystemRecord& sys = Systems[static_cast<size_t>(s)];
        const double memberLoss = MemberLineLoss(LinkNet, unit);
        if (side == 0) {
            // The lower limit keeps the logarithm below finite for a system with no power.
            const double p = std::max(1e-12, static_cast<double>(sys.TxPowerW));
            if (p > 1000) SetCaption(Label5(2), Plain(p / 1000, 4) + " k" + "W");
            else if (p > 0.001) SetCaption(Label5(2), Plain(p, 4) + " " + "W");
            else SetCaption(Label5(2), RegionalNumberText(p) + "W");
            // Watts to dBm: 5 W give 10 * 0.699 + 30 = 36.99 dBm.
            SetCaption(Label5(3), Plain(10 * std::log10(p) + 30, 2) + " dBm");
            // Radiated power is the transmitter's power times gain less loss. With 10 W, a gain of
            // 8 dBi and a loss of 2 dB, 10 * 10^0.6 gives EIRP = 39.81 W. ERP relates to a dipole,
            // a factor of 1.64 less: 24.27 W. Both share the unit chosen from the EIRP.
            double e = p * std::pow(10.0, (AntennaGainA - memberLoss) / 10);
            std::string unitText = " W";
            if (e >= 1000) {
                e /= 1000;
                unitText = " kW";
            }
            SetCaption(Label5(7), "EIRP=" + Plain(e, 2) + unitText);
            SetCaption(Label5(8), "ERP=" + Plain(e * 0.60976, 2) + unitText);
            SetCaption(Label5(4), LineLossText(sys.LineLossDb, memberLoss));
        } else {
            SetCaption(Label5(15), LineLossText(sys.LineLossDb, memberLoss));
            // dBm to microvolts over 50 ohm, where -107 dBm is one microvolt: a threshold of -87
            // dBm gives 10^(20 / 20) = 10.
            SetCaption(Label5(16), Plain(std::pow(10.0, (sys.RxThresholdDbm + 107) / 20), 4) + MicrovoltSign);
            SetCaption(Label5(17), Plain(sys.RxThresholdDbm, 2) + " dBm");
            SetCaption(Label5(12), std::isfinite(RequiredField) ? Plain(RequiredField, 2) + " dB" + MicrovoltSign + "/m" : "");
        }
    }
    if (!EditingValue) {
        SelectAllText(RegionalNumberText(Round(MemberAntennaHeight(LinkNet, TxUnit), 3)), Text1(0));
        SelectAllText(RegionalNumberText(Round(MemberAntennaHeight(LinkNet, RxUnit), 3)), Text1(1));
        if (ValidNet(LinkNet)) {
            SelectAllText(SingleText(Nets[static_cast<size_t>(LinkNet)].MinFx), Text2(0));
            SelectAllText(SingleText(Nets[static_cast<size_t>(LinkNet)].MaxFx), Text2(1));
        }
    }
    // Antenna pointing of both sides, then the patterns on the map pictures.
    for (int side = 0; side < 2; ++side) {
        const int16_t unit = side == 0 ? TxUnit : RxUnit;
        if (!NetAntAzt.InRange(LinkNet, unit)) continue;
        double& az = side == 0 ? TxAntAzimuth : RxAntAzimuth;
        double& tilt = side == 0 ? TxAntTilt : RxAntTilt;
        const int aim = NetAntAzt(LinkNet, unit);
        // One number holds two kinds of aim. Below 10000 it is a fixed azimuth in tenths of a
        // degree, so 1235 is 123.5 degrees. From 10000 up it names the unit to point at: 10007
        // follows unit 7, and azimuth and tilt are computed from the positions.
        if (aim < 10000) {
            az = aim / 10.0;
            tilt = NetAntElv.InRange(LinkNet, unit) ? NetAntElv(LinkNet, unit) / 10.0 : 0;
        } else {
            const int16_t target = static_cast<int16_t>(aim - 10000);
            double back = 0;
            UnitAzimuths(unit, target, az, back);
            tilt = UnitElevationAngle(LinkNet, unit, target);
        }
    }
    DrawPatterns();
}

// Draws both antennas' patterns onto the open map pictures, after wiping the ones drawn before.
// The wipe comes before the test of bit 0, so switching the patterns off also removes them.
void frmLink::DrawPatterns() {
    const int sA = NetSystem.InRange(LinkNet, TxUnit) ? NetSystem(LinkNet, TxUnit) : 0;
    const int sB = NetSystem.InRange(LinkNet, RxUnit) ? NetSystem(LinkNet, RxUnit) : 0;
    auto fileOf = [](int s) {
        return s >= 1 && s < static_cast<int>(SystemAntenna.size()) ? SystemAntenna[static_cast<size_t>(s)] : std::string();
    };
    const std::string fA = fileOf(sA), fB = fileOf(sB);
    // Bit 1 means small, so the flag passed on is its opposite.
    const bool background = (AntDrawBits & 4) != 0, large = (AntDrawBits & 2) == 0;
    for (frmPic* pic : PictureWindows()) {
        if (!pic || !pic->Picture1) continue;
        if (PatternsDrawn) pic->PicCls();
        if (!(AntDrawBits & 1)) continue;
        // A system without an antenna file is skipped unless bit 3 asks for it. It is then drawn
        // with an empty file name.
        if (!fA.empty() || (AntDrawBits & 8)) {
            PatternsDrawn = true;
            DrawAntennaPattern(*pic->Picture1, TxUnit, fA, static_cast<float>(TxAntAzimuth), background, large);
        }
        if (!fB.empty() || (AntDrawBits & 8)) {
            PatternsDrawn = true;
            DrawAntennaPattern(*pic->Picture1, RxUnit, fB, static_cast<float>(RxAntAzimuth), background, large);
        }
    }
}

// Draws the margin over the receiver's threshold along the path, coloured by two limits. It
// computes no losses itself but uses those the last profile view left in PathLoss.
void frmLink::LimitsView(int listPos) {
    if (listPos < 0 || listPos >= static_cast<int>(NetChoices.size()) || NetChoices[static_cast<size_t>(listPos)] == 0 ||
        TxUnit == RxUnit)
        return;
    const int n = static_cast<int>(std::clamp(RoundHalfEven(PathProfile[1]), 0.0, double(kMaxPathIntervals)));
    Picture1->Cls();
    Picture1->Refresh();
    // The per-point losses of the last profile view are needed.
    if (PathLoss[5] == 0 || n < 1) return;
    Line1().visible = true;
    const double G = NominalSystemGainAB;
    if (!std::isfinite(G) || G == 0) return;
    // The top of the scale is the nominal system gain and the bottom a quarter of it below zero,
    // with 5 % of the path free on either side. Height 0 is the receiver's threshold, where the
    // yellow line is drawn.
    Picture1->Scale(-0.05 * n, G, 1.05 * n, -0.25 * G);
    // The two limits are stored in the low seven bits with an offset of 50, so 53 means 3 dB and
    // 47 means -3 dB.
    const double t1 = (NetStyle[0] & 127) - 50.0, t2 = (NetStyle[1] & 127) - 50.0;
    Picture1->Line(0, t2, n, t1, VbRgb(128, 128, 128), lineflag::BoxFilled);
    Picture1->Line(n, 0, 0, 0, VbRgb(255, 255, 0));
    Picture1->SetForeColor(kBlack);
    Picture1->SetCurrentX(0);
    Picture1->SetCurrentY(0);
    Picture1->Print(L("Limiar do receptor"), true);
    Picture1->SetDrawWidth(2);
    Picture1->SetCurrentX(0);
    Picture1->SetCurrentY(G);
    const uint32_t green = VbRgb(0, 255, 0), yellow = VbRgb(255, 255, 0), red = VbRgb(255, 0, 0);
    int first = n;
    // The start value counts as a good level, so a first point already below a limit of 50 or less
    // is treated as a fall through it and sets the cursor's place.
    float v = 50;
    for (int j = 1; j <= n; ++j) {
        const float prev = v;
        // The margin at point j is the system gain plus what both antennas give along the ray,
        // less the loss. The losses start at offset 3, as the profile's points do.
        v = static_cast<float>(G +
                               MemberAntennaGain(LinkNet, TxUnit, static_cast<float>(AzimuthAB),
                                                 static_cast<float>(ProfileRayAngle(static_cast<int16_t>(j), false))) +
                               MemberAntennaGain(LinkNet, RxUnit, static_cast<float>(AzimuthBA),
                                                 static_cast<float>(ProfileRayAngle(static_cast<int16_t>(j), true))) -
                               PathLoss[static_cast<size_t>(j + 3)]);
        // Yellow from t1 up, though the profile line's yellow class starts above it.
        const uint32_t c = v >= t2 ? green : v >= t1 ? yellow : red;
        // Where the margin crosses a limit, the line is split at half a step so that each piece
        // has the colour of its range. The order follows the movement: a fall through both limits
        // is drawn green to t2, yellow to t1, then red to the point. A rise is tested at t1 first.
        if (prev >= t2 && v < t2) Picture1->LineFromCurrent(j - 0.5, t2, green);
        if (prev >= t1 && v < t1) {
            Picture1->LineFromCurrent(j - 0.5, t1, yellow);
            // Remembers the first point where the margin falls below the lower limit. The cursor
            // goes there at the end, or to the receiver if that does not happen.
            if (first == n) first = j;
        }
        if (prev < t1 && v >= t1) Picture1->LineFromCurrent(j - 0.5, t1, red);
        if (prev < t2 && v >= t2) Picture1->LineFromCurrent(j - 0.5, t2, yellow);
        if (std::isfinite(v)) Picture1->LineFromCurrent(j, v, c);
    }
    Picture1->SetDrawWidth(1);
    Picture1->Refresh();
    Picture1_MouseDown(0, 0, static_cast<float>(first), 0);
}

void frmLink::DistributionView(int listPos) {
    if (listPos < 0 || TxUnit <= 0 || RxUnit <= 0 || TxUnit == RxUnit) return;
    // A position without a net passes 0 on, and the graph is still asked for.
    const int16_t net = listPos < static_cast<int>(NetChoices.size()) ? NetChoices[static_cast<size_t>(listPos)] : 0;
    DistributionText = SignalDistributionGraph(*Picture1, net, TxUnit, RxUnit);
}

// Draws the profile anew in a picture window of its own, at 95 % of the screen's width, copies the
// readout strip into it and then closes the link window.
void frmLink::BigWindowView(int listPos) {
    if (listPos < 0 || TxUnit <= 0 || RxUnit <= 0 || TxUnit == RxUnit || !ValidUnit(TxUnit) || !ValidUnit(RxUnit)) return;
    frmPic* w = OpenPicture("", -1, false);
    if (!w || !w->Picture1) return;
    ++BigWindowCount;
    const std::string ext = GetSettingValue("PicExt", "bmp");
    w->filename = L("Perfil") + std::to_string(BigWindowCount) + "." + ext;
    w->SetCaption(w->filename);
    w->Pictype = pictype::UnitView;
    const UnitRecord& ua = Units[static_cast<size_t>(TxUnit)];
    const UnitRecord& ub = Units[static_cast<size_t>(RxUnit)];
    w->Source = L("Enlace a partir de ") + TrimText(ua.Name) + L(" até ") + TrimText(ub.Name);
    w->lon1 = ua.Lon;
    w->lat1 = ua.Lat;
    w->lon2 = ub.Lon;
    w->lat2 = ub.Lat;
    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect(0, 0, 1920, 1080);
    const int bigW = static_cast<int>(0.95 * screen.width());
    // Keeps the proportions of the small picture. On a screen 1920 pixels wide, bigW is 1824, and
    // a picture of 685 by 193 gives a height of 513.
    const int bigH = static_cast<int>(bigW * double(Picture1->PixelHeight()) / std::max(1, Picture1->PixelWidth()));
    PictureBox& box = *w->Picture1;
    box.SetPictureSize(bigW, bigH);
    LayoutPictureWindow(*w);
    // The cursor is marked in the big picture if it stands more than one point away from the
    // receiver, where it rests by default. This and cursorAt must be read before the
    // recomputation.
    const bool mark = std::fabs(Line1X - PathProfile[1]) > 1;
    // menu2_Click has hidden the line, and Picture1_MouseDown would return at once, leaving the
    // strip that is copied below without its texts.
    Line1().visible = true;
    const float cursorAt = Line1X;
    ComputeLinkView();
    Picture1_MouseDown(0, 0, cursorAt, 0);
    box.SetBackColor(VbRgb(160, 190, 205));
    box.SetPictureSize(bigW, bigH);
    DrawPathProfile(box, TxUnit, RxUnit, LinkNet);
    box.SetForeColor(kBlack);
    box.SetCurrentX(5);
    box.SetCurrentY(5);
    box.Print(TrimText(ua.Name), true);
    const std::string nameB = TrimText(ub.Name);
    box.SetCurrentX(box.ScaleWidth() - box.TextWidth(nameB) - 5);
    box.Print(nameB);
    if (mark) {
        // Carries the cursor over by its share of the scale, since the two pictures may be scaled
        // differently: a point a quarter of the way across the small picture lands a quarter of
        // the way across the big one.
        const double x = (cursorAt - Picture1->ScaleLeft()) / Picture1->ScaleWidth() * box.ScaleWidth() + box.ScaleLeft();
        box.SetDrawMode(draw::CopyPen);
        box.SetDrawStyle(draw::Dot);
        box.Line(x, 2 * box.CurrentY(), x, box.ScaleHeight(), VbRgb(0, 0, 255));
        box.SetDrawStyle(draw::Solid);
    }
    const int stripW = Picture3->PixelWidth(), stripH = Picture3->PixelHeight();
    StretchPicture(*Picture3, box, 0, 0, stripW, stripH, (box.PixelWidth() - stripW) / 2, 0, stripW, stripH, draw::SrcCopy);
    // The picture window may be gone after the commit, so it is tested before the last call.
    QPointer<frmPic> alive(w);
    CommitPicture(box, [w] { w->PicSet(); });
    if (alive) w->PicCls();
    // Qt defers the deletion on close, so menu2_Click can still reset its flag after this returns.
    close();
}

// Runs the observe submenu. Entries 1 to 5 draw the view into this window, 6 and 7 close it and
// draw elsewhere, and the rest start or play flights or open the options.
void frmLink::menu21_Click(int index) {
    // The submenus do nothing while the route-coverage window is open.
    if (RouteWindowOpen) return;
    // Kept from before the check marks change, so that a view that draws nothing can give them
    // back.
    std::array<bool, 6> viewChecks{}, observeChecks{};
    for (int k = 1; k <= 5; ++k) {
        viewChecks[static_cast<size_t>(k)] = menu2[static_cast<size_t>(k)]->isChecked();
        observeChecks[static_cast<size_t>(k)] = menu21[static_cast<size_t>(k)]->isChecked();
    }
    for (int k : {1, 3, 4, 5}) menu2[static_cast<size_t>(k)]->setChecked(false);
    for (int k = 1; k <= 5; ++k) menu21[static_cast<size_t>(k)]->setChecked(k == index);
    // Zero means no angle has been chosen yet. The views that take no angle from the menu then use
    // 40.
    if (lastangle == 0) lastangle = 40;
    LinkWindowHooks& h = LinkHooks();
    QPointer<frmLink> alive(this);
    if (index == 6 || index == 7) {
        // The window unloads now and is destroyed only after the menu's event has returned (a
        // window deleted inside the event of its own menu leaves the menu writing freed memory);
        // the view runs queued, with the values of this moment.
        const int16_t net = LinkNet, unitA = LinkUnitA, unitB = LinkUnitB;
        const float angle = lastangle;
        const bool stereo = index == 7;
        close();
        QTimer::singleShot(0, qApp, [net, unitA, unitB, angle, stereo] {
            LinkWindowHooks& hooks = LinkHooks();
            if (hooks.setDrawToNewPicture) hooks.setDrawToNewPicture(true);
            if (hooks.viewFromUnit) hooks.viewFromUnit(nullptr, net, unitA, unitB, angle, stereo, 0);
        });
        return;
    }
    // While the handler lets events through, a close request waits for its return; then it is
    // passed on once the menu's event has returned too.
    ++ObserveRunning;
    // A destructor does the counting, so each way out of the handler is covered, the early returns
    // included. The pointer is tested first because the window may have been destroyed meanwhile,
    // and a waiting close goes out when the outermost call ends.
    struct Running {
        QPointer<frmLink> w;
        ~Running() {
            if (!w || --w->ObserveRunning > 0 || !w->CloseWaiting) return;
            w->CloseWaiting = false;
            QTimer::singleShot(0, w.data(), [p = w] {
                if (p) p->close();
            });
        }
    } running{alive};
    if (index >= 1 && index <= 5) {
        // What the view replaces, given back when it draws nothing (the compose question declined,
        // no map picture, a unit off it): the window stays as it was.
        struct Shown {
            QImage strip;
            QRect stripPlace;
            bool stripVisible, cursorVisible;
            std::array<float, 2> meters;
            std::array<std::array<std::string, 5>, 3> texts;
            std::array<QString, 18> figures;  // the unit and link figures, blanked while the view runs
        } before{Picture3->image(), Picture3->geometry(), Picture3->isVisible(), Line1().visible, SmeterShown,
                 StripTexts, {}};
        // Missing indexes are skipped, as Label5 has gaps.
        for (int k = 0; k < 18; ++k)
            if (const QLabel* l = Label5(k)) before.figures[static_cast<size_t>(k)] = l->text();
        Line1().visible = false;
        Picture1->UpdateOverlays();
        Picture3->hide();
        smeter(-100, 0);
        smeter(-100, 1);
        // The hook gets unit numbers of at least 1, even if no link has been shown yet.
        LinkUnitA = std::max<int16_t>(1, LinkUnitA);
        LinkUnitB = std::max<int16_t>(1, LinkUnitB);
        // The angle is read from the caption itself: accelerator marks are removed, then as many
        // bytes as the degree sign takes, and "20" remains.
        std::string caption = FromQ(menu21[static_cast<size_t>(index)]->text());
        caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
        if (!DegreeSign.empty() && caption.size() >= DegreeSign.size()) caption.resize(caption.size() - DegreeSign.size());
        lastangle = static_cast<int16_t>(RoundHalfEven(Val(caption)));
        if (h.setDrawToNewPicture) h.setDrawToNewPicture(false);
        // The hook may let events through. With the unit lists and, through -2, the other controls
        // locked, the user cannot change the link underneath it.
        Combo1(0)->setEnabled(false);
        Combo1(1)->setEnabled(false);
        RefreshLinkPanels(-2);
        // An unset hook counts as a view that drew nothing, so the former state comes back.
        const bool drawn = h.viewFromUnit && h.viewFromUnit(Picture1, LinkNet, LinkUnitA, LinkUnitB, lastangle, false, 0);
        if (!alive) return;
        // Puts back what was blanked above. The figures come last, because RefreshLinkPanels(-1)
        // empties the labels when the link is not valid and would wipe texts restored before it.
        if (!drawn) {
            Picture3->setGeometry(before.stripPlace);
            Picture3->image() = before.strip;
            Picture3->Refresh();
            Picture3->setVisible(before.stripVisible);
            StripTexts = before.texts;
            Line1().visible = before.cursorVisible;
            Picture1->UpdateOverlays();
            smeter(before.meters[0], 0);
            smeter(before.meters[1], 1);
            for (int k = 1; k <= 5; ++k) {
                menu2[static_cast<size_t>(k)]->setChecked(viewChecks[static_cast<size_t>(k)]);
                menu21[static_cast<size_t>(k)]->setChecked(observeChecks[static_cast<size_t>(k)]);
            }
            Combo1(0)->setEnabled(true);
            Combo1(1)->setEnabled(true);
            RefreshLinkPanels(-1);
            for (int k = 0; k < 18; ++k)
                if (QLabel* l = Label5(k)) l->setText(before.figures[static_cast<size_t>(k)]);
            if (alive) activateWindow();
            return;
        }
        const std::string nameA = ValidUnit(LinkUnitA) ? TrimText(Units[static_cast<size_t>(LinkUnitA)].Name) : std::string();
        const std::string nameB = ValidUnit(LinkUnitB) ? TrimText(Units[static_cast<size_t>(LinkUnitB)].Name) : std::string();
        const std::string title = " " + nameB + L(" como visto em ") + nameA + " ";
        // The strip shrinks to the title: its width plus 2 pixels, 1.2 times its height, centred
        // at the picture's top. The next readout sets it back to full width.
        const int stripW = Picture1->TextWidthPixels(ToQ(title)) + 2;
        const int stripH = static_cast<int>(std::fabs(1.2 * Picture1->TextHeightPixels(ToQ(title))));
        Picture3->setGeometry((Picture1->PixelWidth() - stripW) / 2, 0, stripW, std::max(1, stripH));
        Picture3->ScalePixels();
        Picture3->Cls();
        Picture3->SetForeColor(kBlack);
        Picture3->Print(title);
        Picture3->Refresh();
        // The stored texts follow what the strip shows, now a title in place of the readout.
        for (auto& row : StripTexts) row.fill(std::string());
        StripTexts[0][0] = title;
        Combo1(0)->setEnabled(true);
        Combo1(1)->setEnabled(true);
        RefreshLinkPanels(-1);
        Picture3->show();
        DrawLinkLines(LinkUnitA, LinkUnitB, VbRgb(200, 200, 200));
    } else if (index == 9 || index == 10) {
        if (h.animateViewFromUnit) h.animateViewFromUnit(lastangle, LinkUnitA, LinkUnitB, LinkNet, index == 10);
        if (h.closeAnimationWindow) h.closeAnimationWindow();
    } else if (index == 11) {
        if (h.playFlight) h.playFlight(3);
    } else if (index == 13) {
        if (h.showObserveOptions) h.showObserveOptions(this);
    }
    if (alive) activateWindow();
}

// The action has already switched its own check mark, so the bit is taken from that mark. The
// redraw that follows brings the patterns on the maps into line through FillPanels.
void frmLink::menu22_Click(int index) {
    if (index < 0 || index > 3 || RouteWindowOpen) return;
    const int bit = 1 << index;
    if (menu22[static_cast<size_t>(index)]->isChecked()) AntDrawBits = static_cast<int16_t>(AntDrawBits | bit);
    else AntDrawBits = static_cast<int16_t>(AntDrawBits & ~bit);
    menu2_Click(1);
}

void frmLink::DetailsView() {
    // At least 100 units are used, so the scale has a sensible width even without a profile. The
    // texts printed are those that the last profile view left.
    const int n = std::max(static_cast<int>(RoundHalfEven(PathProfile[1])), 100);
    Picture1->SetScaleWidth(1.1 * n);
    Picture1->SetScaleLeft(-0.05 * n);
    Picture1->Cls();
    Picture1->SetForeColor(kBlack);
    Picture1->SetCurrentX(Picture1->ScaleLeft());
    Picture1->SetCurrentY(Picture1->ScaleTop());
    for (const std::string* t : {&LinkDetail1, &LinkDetail2, &LinkDetail3, &LinkDetail4}) Picture1->Print(*t);
    Picture1->Refresh();
}

// ---- the profile cursor readout ----

void frmLink::Picture1_MouseDown(int button, int shift, float xIn, float) {
    // DoEvents near the end lets further clicks and keys arrive while this readout still runs.
    // They are dropped instead of being nested.
    if (ReadoutBusy) return;
    if (!Line1().visible || PathProfile[1] < 1) return;
    ReadoutBusy = true;
    try {
        const int n = static_cast<int>(std::min(RoundHalfEven(PathProfile[1]), double(kMaxPathIntervals)));
        double X = std::isfinite(xIn) ? xIn : 0;
        // With Shift alone the position does not count: the left button goes to the transmitter,
        // another to the receiver. Shift together with Ctrl does not match and moves normally.
        if (shift == vbshift::Shift) X = button == vbbutton::Left ? 0 : n;
        X = RoundHalfEven(std::clamp(X, 0.0, double(n)));
        const int i = static_cast<int>(X);
        // CursorX is the place the user chose and is not changed while typing. Line1X is where the
        // line stands now, and BigWindowView reads that one.
        if (!EditingValue) CursorX = static_cast<float>(X);
        Line1X = static_cast<float>(X);
        LineControl& l1 = Line1();
        l1.x1 = l1.x2 = Picture1->ToDevice(X, 0).x();
        l1.y1 = 0;
        l1.y2 = Picture1->PixelHeight();
        Picture1->UpdateOverlays();

        // f is the share of the path behind the cursor and g the share ahead. With 400 intervals
        // of 50 m, D is 20 km, and point 100 gives f = 0.25 and d = 5 km.
        const float f = static_cast<float>(i) / n, g = 1 - f;
        const float D = static_cast<float>(n * PathProfile[2] / 1000), d = f * D;
        const PropagationRecord& p = Propagation;
        const int extra = (p.UrbanLoss > 0 || LandcoverOn || p.ForestLoss > 0) ? 1 : 0;
        // The height of the straight line between the antenna tips above the curved ground. With
        // tips at 100 m and 200 m and f = 0.25 the line is at 125 m, so ground at 110 m leaves 15
        // m. A negative value is an obstruction.
        const float clearance = static_cast<float>(g * TipAltitudeA + f * TipAltitudeB - PathCurved[static_cast<size_t>(3 + i)]);
        // Clearance in first Fresnel radii. At f = 0.25, D = 20 km and 150 MHz the radius is
        // sqrt(0.025) / 0.001827906 = 86.5 m, so 15 m is 0.17. At either end the radius is 0 and
        // this ratio has no meaning. The end branch below shows the stored worst value instead.
        const float ratio = static_cast<float>(clearance * kFresnelFactor / std::sqrt(g * f * D / p.Frequency));

        // The strip: 5 columns, 2 or 3 rows, a checkerboard of two greens.
        const int rowPx = Picture1->TextHeightPixels(QStringLiteral("0"));
        // One row more when land losses are in play, for their separate figures. The extra 0.2 of
        // a row gives the text some air.
        Picture3->setGeometry(0, 0, Picture1->PixelWidth(), std::max(1, static_cast<int>(std::fabs(rowPx * (extra + 2.2)))));
        Picture3->ScalePixels();
        Picture3->SetAutoRedraw(true);
        Picture3->Cls();
        const double w = Picture3->PixelWidth() / 5.0, h = Picture3->PixelHeight() / double(extra + 2);
        for (int r = 0; r <= extra + 1; ++r)
            for (int c = 0; c < 5; ++c)
                Picture3->Line(c * w, r * h, (c + 1) * w - 1, (r + 1) * h - 1,
                               (c + r) % 2 == 0 ? VbRgb(160, 255, 160) : VbRgb(220, 255, 160), lineflag::BoxFilled);
        Picture3->SetForeColor(kBlack);
        for (auto& row : StripTexts) row.fill(std::string());
        for (auto& row : StripColours) row.fill(0);
        // The texts are gathered first and printed once the strip's font is known (below).
        struct Piece {
            int c, r;
            std::string text;
            uint32_t colour;
        };
        std::vector<Piece> pieces;
        // Pieces of the same cell are joined in StripTexts, which serves to measure the cell, but
        // stay separate in the list so that each keeps its colour.
        auto put = [&](int c, int r, const std::string& text, uint32_t colour = kBlack) {
            StripTexts[static_cast<size_t>(r)][static_cast<size_t>(c)] += text;
            if (colour != kBlack) StripColours[static_cast<size_t>(r)][static_cast<size_t>(c)] = colour;
            pieces.push_back({c, r, text, colour});
        };
        // Prints the gathered texts, each cell's text inside its cell: the strip's font (and only
        // it) is made smaller until the widest cell text fits, and the first row starts a pixel
        // below the strip's top edge so that its accents ("Â") are not cut.
        auto printStrip = [&] {
            const double fullPt = Picture1->FontSize() > 0 ? Picture1->FontSize() : 8;
            Picture3->SetFont(Picture1->FontName(), fullPt, Picture1->FontBold(), Picture1->FontItalic());
            auto widest = [&] {
                int most = 0;
                for (const auto& row : StripTexts)
                    for (const std::string& t : row) most = std::max(most, Picture3->TextWidthPixels(ToQ(t)));
                return most;
            };
            const int roomPx = static_cast<int>(w) - 4;   // the 3-pixel inset and one pixel before the next cell
            // Shrinks by half a point until the widest cell fits, with 4 points as the floor.
            // Starting from the picture's font, set just above, lets the text grow again when the
            // next readout is shorter.
            for (double pt = fullPt - 0.5; pt >= 4 && widest() > roomPx; pt -= 0.5)
                Picture3->SetFontSize(pt);
            int lastCell = -1;
            for (const Piece& piece : pieces) {
                // A piece of the same cell as the one before it goes on where that ended. A new
                // cell sets the position. The key c * 10 + r is unique because r is at most 2.
                if (piece.c * 10 + piece.r != lastCell) {
                    Picture3->SetCurrentX(piece.c * w + 3);
                    Picture3->SetCurrentY(std::max(1.0, piece.r * h - 1));
                    lastCell = piece.c * 10 + piece.r;
                }
                Picture3->SetForeColor(piece.colour);
                Picture3->Print(piece.text, true);
                Picture3->SetForeColor(kBlack);
            }
        };
        put(4, 0, L("Distância=") + F(d, "0.00km "));
        // The receiver's own point shows the link's end-to-end evaluation; the others the curve.
        const bool atEnd = i == n && LinkEnd.path;
        const double loss = atEnd ? LinkEnd.loss : PathLoss[static_cast<size_t>(3 + i)];
        std::string status;
        // A loss of 0 or less means there is no level to show at this point. Gaps in the terrain
        // are then checked as the reason.
        if (loss > 0) {
            double elevation;
            // At the ends the clearance says nothing, so the strip shows figures of the whole
            // path: the azimuth and the worst clearance with its distance. Between them it shows
            // the point's own altitude and clearance.
            if (f <= 0 || g <= 0) {
                put(0, 0, L("Azimute=") + AzimuthText(AzimuthAB));
                put(2, 0, (WorstClearance > 0 ? L("Espaço livre") : L("Obstrução")) + L(" até ") + FS(WorstClearanceKm, "0.00km"));
                put(3, 0, L("Pior Fresnel=") + FS(WorstClearance, "0.0") + "F1");
                elevation = ElevAngleAB;
            } else {
                put(0, 0, L("Altitude=") + FS(PathProfile[static_cast<size_t>(3 + i)], "0.0m"));
                const double a = std::fabs(clearance);
                put(2, 0, (clearance > 0 ? L("Espaço livre") : L("Obstrução")) + "=" +
                              (a < 1000 ? F(a, "0.00m") : F(a / 1000, "0.00km")));
                // Compared at 3 decimals, as the stored worst value and this ratio come from
                // separate computations.
                const bool worst = Round(ratio, 3) == Round(WorstClearance, 3);
                put(3, 0, (worst ? L("Pior ") : std::string()) + "Fresnel=" + FS(ratio, "0.0") + "F1");
                elevation = ProfileRayAngle(static_cast<int16_t>(i), false);
            }
            put(1, 0, L("Ângulo de elevação=") + FS(elevation, "0.000") + DegreeSign);
            // The separate losses belong to the complete path, so they appear at the receiver's
            // point. The row stays empty elsewhere.
            if (extra == 1 && i == n) {
                for (int c = 0; c < 5; ++c) {
                    std::string t = LossTexts[static_cast<size_t>(c)];
                    const size_t at = t.find(" = ");
                    if (at != std::string::npos) t.replace(at, 3, "=");
                    put(c, 1, t);
                }
            }
            const int r = extra + 1;
            // These gains are added to AntGainDbi for the panels, so they are the pattern's
            // difference from the system's gain in the ray's direction. At the end point the
            // angles come from LinkEnd, to match the loss taken from there.
            const double gainA =
                atEnd ? MemberAntennaGain(LinkNet, TxUnit, static_cast<float>(LinkEnd.siteAzimuth),
                                          static_cast<float>(LinkEnd.siteRayAngle))
                      : MemberAntennaGain(LinkNet, TxUnit, static_cast<float>(AzimuthAB),
                                          static_cast<float>(ProfileRayAngle(static_cast<int16_t>(i), false)));
            const double gainB =
                atEnd ? MemberAntennaGain(LinkNet, RxUnit, static_cast<float>(LinkEnd.otherAzimuth),
                                          static_cast<float>(LinkEnd.otherRayAngle))
                      : MemberAntennaGain(LinkNet, RxUnit, static_cast<float>(AzimuthBA),
                                          static_cast<float>(ProfileRayAngle(static_cast<int16_t>(i), true)));
            const SystemRecord* sysA = MemberSystemOf(LinkNet, TxUnit);
            const SystemRecord* sysB = MemberSystemOf(LinkNet, RxUnit);
            const double thresholdB = sysB ? sysB->RxThresholdDbm : 0;
            // With a threshold of -107 dBm, a system gain of 150 dB, a loss of 130 dB and no
            // pattern differences, the level is -87 dBm, 10 microvolts, and the margin over the
            // threshold is 20 dB.
            const double level = thresholdB + NominalSystemGainAB + gainA + gainB - loss;
            const double microvolts = std::pow(10.0, (level + 107) / 20);
            const double relative = NominalSystemGainAB - loss + gainA + gainB;
            put(0, r, L("Atenuação=") + F(loss, "0.0dB"));
            if (i == n && p.Warning > 0) put(0, r, " (" + std::to_string(p.Warning) + ")", kRed);
            put(2, r, L("Nível Rx=") + FS(level, "0.0dBm"));
            put(3, r, L("Nível Rx=") + (microvolts < 10000 ? F(microvolts, "0.00") : F(microvolts, "0.00E+0")) + MicrovoltSign);
            put(4, r, L("Rx relativo=") + FS(relative, "0.0dB"), relative < 0 ? kRed : kBlack);
            // The field strength is the required one plus the margin, since both refer to the same
            // threshold.
            put(1, r, L("Campo E=") + FS(RequiredField + relative, "0.0") + "dB" + MicrovoltSign + "/m");
            // Panels and S-meters.
            const double gA = (sysA ? sysA->AntGainDbi : 0) + gainA, gB = (sysB ? sysB->AntGainDbi : 0) + gainB;
            SetCaption(Label5(5), Plain(gA, 1) + " dBi");
            // Gain over a dipole is 2.15 dB less than gain over an isotropic antenna.
            SetCaption(Label5(6), Plain(gA - 2.15, 1) + " dBd");
            SetCaption(Label5(13), Plain(gB, 1) + " dBi");
            SetCaption(Label5(14), Plain(gB - 2.15, 1) + " dBd");
            const float freq = static_cast<float>(p.Frequency);
            smeter(SUnitValue(static_cast<float>(level), static_cast<float>(relative), freq), 1);
            // The transmitter's meter shows the way back: the same loss, set against the system
            // gain from B to A and the transmitter's own threshold.
            const double relative2 = SystemGainBA - loss;
            const double level2 = (sysA ? sysA->RxThresholdDbm : 0) + relative2;
            smeter(SUnitValue(static_cast<float>(level2), static_cast<float>(relative2), freq), 0);
            status = L("Rx relativo=") + FS(relative, "0.0dB");
        } else if (VoidsRefuseLevel(PathVoidSamples)) {
            // No level over terrain that is not there: the count in its place, the S-meters empty.
            status = L("Rx relativo=") + NoDataLevelText(PathVoidSamples);
            put(0, extra + 1, VoidProfileText(PathVoidSamples), kRed);
            put(4, extra + 1, L("Rx relativo=") + L("sem dados"), kRed);
            smeter(0, 0);
            smeter(0, 1);
        }
        // Comes after both branches, because the font size depends on the widest text of the
        // finished strip.
        printStrip();
        Picture3->Refresh();
        Picture3->show();

        // The point's position between the units, across 180 degrees when the map is.
        if (ValidUnit(TxUnit) && ValidUnit(RxUnit)) {
            // If the map runs past 180 degrees, both longitudes are brought to the same side
            // before they are mixed. Between 175 and -175 the second becomes 185, so the middle is
            // 180 and not 0.
            float lonA = Units[static_cast<size_t>(TxUnit)].Lon, latA = Units[static_cast<size_t>(TxUnit)].Lat;
            float lonB = Units[static_cast<size_t>(RxUnit)].Lon, latB = Units[static_cast<size_t>(RxUnit)].Lat;
            if (MapCorners.lon2 > 180) {
                if (lonA < 0) lonA += 360;
                if (lonB < 0) lonB += 360;
            }
            if (MapCorners.lon1 < -180) {
                if (lonA > 0) lonA -= 360;
                if (lonB > 0) lonB -= 360;
            }
            CursorReadout(lonA * g + lonB * f, latA * g + latB * f, false);
        }
        if (ShowCoordinates) {
            Label2->setText(ToQ(LatDmsTenths + " " + LonDmsTenths));
            Label2->adjustSize();
            const int top = Picture1->ScaleHeight() >= 0 ? Picture3->y() + Picture3->height() : Picture3->y() - Picture3->height();
            Label2->move(Picture3->x() + (Picture3->width() - Label2->width()) / 2, top);
        }
        // Other events run here and may close the window. If so, the function leaves without
        // resetting ReadoutBusy, because the member no longer exists.
        QPointer<frmLink> alive(this);
        ScrollPicturesToCursor(status);
        DoEvents();
        if (!alive) return;
    } catch (const std::exception&) {
        // A failing step ends the readout; the flag is cleared below.
    }
    ReadoutBusy = false;
}

// ---- the single instance ----

frmLink* LinkWindow() { return g_window; }

// Creates the window without showing it. The constructor already runs Form_Load, so the lists are
// filled and the last units are set when this returns.
frmLink* LoadLinkWindow() {
    if (!g_window) {
        QWidget* owner = LinkHooks().mainWindow ? LinkHooks().mainWindow() : nullptr;
        g_window = new frmLink(owner);
    }
    return g_window;
}

frmLink* ShowLinkWindow() {
    frmLink* w = LoadLinkWindow();
    ResetModelRefusalNotices();
    w->show();
    w->raise();
    w->activateWindow();
    w->setFocus();
    return w;
}

// Chooses both units before the window is shown. Unit numbers start at 1, list positions at 0.
frmLink* ShowLinkWindowFor(int16_t unitA, int16_t unitB) {
    frmLink* w = LoadLinkWindow();
    ResetModelRefusalNotices();
    SetListIndex(w->Combo1(0), unitA - 1);
    SetListIndex(w->Combo1(1), unitB - 1);
    w->show();
    w->raise();
    return w;
}

int ShowLinkWindowModal(QWidget* owner) {
    if (g_window) {
        g_window->close();
        if (g_window) return QDialog::Rejected;  // the open window refused to close
    }
    // The embedded window stands at 0, 0 inside its host and writes that position when it closes.
    // The position of the free window is read here and put back at the end.
    const std::string top = GetSettingValue("LinkTop", ""), left = GetSettingValue("LinkLeft", "");
    QDialog host(owner);
    host.setObjectName(QStringLiteral("frmLinkModal"));
    host.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
    QPointer<frmLink> w = new frmLink(&host);
    // Turns the tool window into an ordinary child, so it appears inside the host. The move undoes
    // the screen position that Form_Load gave it.
    w->setWindowFlags(Qt::Widget);
    w->move(0, 0);
    // A menu bar follows its window's width only on a window: inside the host it is sized here.
    if (auto* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly))
        bar->setGeometry(0, 0, w->width(), bar->sizeHint().height());
    // Changing the window flags hides a widget, so it has to be shown explicitly.
    w->show();
    host.setWindowTitle(w->windowTitle());
    host.setFixedSize(w->size());
    g_window = w;
    ResetModelRefusalNotices();
    // The link window can be closed by itself, for example with Esc. Its destruction then ends the
    // host's modal loop, which would otherwise go on with an empty dialog.
    const QMetaObject::Connection ended =
        QObject::connect(w.data(), &QObject::destroyed, &host, [&host] { host.reject(); });
    const int result = RunModal(host);
    // Cut before the window is deleted below, so that its destruction does not call reject on a
    // host that has already finished.
    QObject::disconnect(ended);
    if (w) w->close();  // its closing steps: settings, link lines hidden
    // The pointer is null if the window has already destroyed itself, and deleting null does
    // nothing.
    delete w.data();
    g_window = nullptr;
    if (!top.empty()) SaveSettingValue("LinkTop", top);
    if (!left.empty()) SaveSettingValue("LinkLeft", left);
    return result;
}

void CloseLinkWindow() {
    if (g_window) g_window->close();
}

// A window can be loaded without being shown, so existence alone is not enough.
bool LinkWindowShown() { return g_window && g_window->isVisible(); }

// Lets other parts of the program refresh the link after a change of the shared data. Without a
// window there is nothing to do, and none is created.
void RecomputeLinkWindow() {
    if (g_window) g_window->menu2_Click(1);
}

}  // namespace vantrel
