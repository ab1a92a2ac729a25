/*
 * Builds the path viewer's window and turns menu choices, keys, mouse presses and resizes into
 * calls on the path drawing and profile code. The constructor registers the window in the globals
 * PathWindow and ViewHooks, creates widgets and menus, connects them, sets the first check marks
 * and loads a file if one is named. Option commands change a check mark or a shared value and then
 * call DrawPath. Resizes of the client area and arrow keys come in through eventFilter, and the
 * destructor takes the registration back.
 */
#include "pathviewer/Form1.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>

#include "core/dialogs.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/version.h"
#include "pathviewer/pathdraw.h"
#include "pathviewer/pathprofile.h"
#include "toolkit/fonttable.h"
#include "toolkit/picturebox.h"
#include "toolkit/translateform.h"

namespace vantrel::pathview {

namespace {

constexpr int kMinPictureW = 400, kMinPictureH = 200;

void DrawHook() { DrawPath(); }
void LandCoverHook(bool enabled) {
    // The hook is installed before the menus are built and can outlast neither window nor item, so
    // both pointers are tested.
    if (PathWindow && PathWindow->menu3[8]) PathWindow->menu3[8]->setEnabled(enabled);
}

QLabel* DataLabel(QWidget* parent, bool fixedFont) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    l->setAutoFillBackground(true);
    if (fixedFont) l->setFont(MapFont("Fixedsys", 9, false, false));
    // Lets a press on a label reach the picture beneath it, so the cursor can also be set there.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->hide();
    return l;
}

}  // namespace

uint32_t PickPathColor(uint32_t colour) {
    for (uint32_t i = 1; i <= 16; ++i) {
        // Runs from 15 for i = 1 to 255 for i = 16. The same byte fills all three channels, so
        // their order does not matter. The shared CustomColors are overwritten at each call.
        const uint32_t grey = 16 * i - 1;
        CustomColors[i - 1] = grey | (grey << 8) | (grey << 16);
    }
    return static_cast<uint32_t>(PickColor(static_cast<int32_t>(colour & 0xFFFFFFu)));
}

void CopyPathPicture(PictureBox& box) { QGuiApplication::clipboard()->setImage(box.image()); }

QAction* Form1::Item(QMenu* menu, const char* utf8Caption, bool checkable) {
    // The menu owns the action, so the pointers kept in the menu arrays are never deleted by hand.
    QAction* a = menu->addAction(ToQ(L(utf8Caption)));
    a->setCheckable(checkable);
    return a;
}

Form1::Form1(const std::string& commandLine) {
    PathWindow = this;
    ViewHooks.drawPath = DrawHook;
    ViewHooks.setLandCoverEnabled = LandCoverHook;
    setWindowTitle(QStringLiteral("VNpath"));

    Client = new QWidget(this);
    setCentralWidget(Client);
    // Client has no layout: the picture is placed and sized by hand, which lets the scroll bars
    // shift it.
    Picture1 = new PictureBox(Client);
    Picture1->move(0, 0);
    Picture1->SetBackColor(VbRgb(128, 128, 128));
    Picture1->SetFont("Small Fonts", 6.75, false, false);
    Picture1->setFocusPolicy(Qt::StrongFocus);
    Label1[1] = DataLabel(Picture1, true);
    Label1[2] = DataLabel(Picture1, true);
    Label2 = DataLabel(Picture1, true);
    Label3 = DataLabel(Picture1, false);
    Label3->setBackgroundRole(QPalette::Button);
    LineControl& line1 = Picture1->LineCtl(1);
    line1.colour = VbRgb(255, 255, 0);
    line1.drawStyle = draw::Dot;
    line1.visible = false;
    HScroll1 = new QScrollBar(Qt::Horizontal, Client);
    VScroll1 = new QScrollBar(Qt::Vertical, Client);
    Picture2 = new QWidget(Client);
    Picture2->setAutoFillBackground(true);
    for (QWidget* c : {static_cast<QWidget*>(HScroll1), static_cast<QWidget*>(VScroll1), Picture2}) {
        // Without focus on the bars and the corner, the arrow keys keep going to the picture and
        // move the cursor instead of scrolling.
        c->setFocusPolicy(Qt::NoFocus);
        c->hide();
    }
    // A value of 120 puts the picture's left edge at -120. Each bar changes one coordinate and
    // keeps the other.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(-v, Picture1->y()); });
    connect(VScroll1, &QScrollBar::valueChanged, this, [this](int v) { Picture1->move(Picture1->x(), -v); });
    // Passes the x position with 1, where the arrow keys pass a step of -1 or +1 with 0.
    Picture1->onMouseDown = [](int, int, double x, double) { PathCursor(static_cast<float>(x), 1); };
    // Client is watched for its resizes, Picture1 because it holds the keyboard focus and would
    // receive the arrow keys first.
    for (QObject* o : {static_cast<QObject*>(Client), static_cast<QObject*>(Picture1)}) o->installEventFilter(this);

    // Menus.
    QMenu* file = menuBar()->addMenu(ToQ(L("&Arquivo")));
    menu1[1] = Item(file, "&Abrir", false);
    menu1[3] = file->addSeparator();
    menu1[4] = Item(file, "&Sair", false);
    QMenu* edit = menuBar()->addMenu(ToQ(L("&Editar")));
    menu2[1] = Item(edit, "&Copiar", false);
    menu2[2] = edit->addSeparator();
    menu2[3] = Item(edit, "&Inverter", false);
    QMenu* options = menuBar()->addMenu(ToQ(L("&Opções")));
    QMenu* zones = options->addMenu(ToQ(L("&Zonas de Fresnel")));
    QMenu* curve = options->addMenu(ToQ(L("&Curvatura da Terra")));
    QMenu* vert = options->addMenu(ToQ(L("&Escala vertical")));
    QMenu* horz = options->addMenu(ToQ(L("&Escala horizontal")));
    QMenu* colours = options->addMenu(ToQ(L("&Cores")));
    QMenu* labels = options->addMenu(ToQ(L("&Rótulos")));
    // A submenu is kept as the action that opens it, so slots 1 to 6 can be used like plain items,
    // as the caption copies further down do.
    menu3[1] = zones->menuAction();
    menu3[2] = curve->menuAction();
    menu3[3] = vert->menuAction();
    menu3[4] = horz->menuAction();
    menu3[5] = colours->menuAction();
    menu3[6] = labels->menuAction();
    menu3[7] = options->addSeparator();
    menu3[8] = Item(options, "Cobertura terrestre", true);
    const char* zoneNames[] = {"&0.6F1", "&1F1", "&1.41F1", "&Espaço livre"};
    for (int i = 1; i <= 4; ++i) menu31[static_cast<size_t>(i)] = Item(zones, zoneNames[i - 1], true);
    menu32[1] = Item(curve, "&Terreno", true);
    menu32[2] = Item(curve, "&Feixe", true);
    const char* vertNames[] = {"&Automático", "&1     1:1", "&2   10:1", "&3   20:1", "&4   50:1", "&5 100:1"};
    for (int i = 1; i <= 6; ++i) menu33[static_cast<size_t>(i)] = Item(vert, vertNames[i - 1], true);
    const char* horzNames[] = {"&Automático", "&1 km", "&5 km", "&10 km"};
    for (int i = 1; i <= 4; ++i) mnuhorz[static_cast<size_t>(i)] = Item(horz, horzNames[i - 1], true);
    const char* colourNames[] = {"&Terra", "&Terreno", "&Céu", "-"};
    for (int i = 1; i <= 4; ++i) menu34[static_cast<size_t>(i)] = Item(colours, colourNames[i - 1], false);
    const char* labelNames[] = {"&Sistema", "&Propagação", "-"};
    for (int i = 1; i <= 3; ++i) menu35[static_cast<size_t>(i)] = Item(labels, labelNames[i - 1], true);
    QMenu* help = menuBar()->addMenu(ToQ(L("&Ajuda")));
    menu4[1] = Item(help, "&Sobre", false);

    connect(menu1[1], &QAction::triggered, this, [this] { OpenCommand(); });
    connect(menu1[4], &QAction::triggered, this, [this] { close(); });
    connect(menu2[1], &QAction::triggered, this, [this] { CopyCommand(); });
    connect(menu2[3], &QAction::triggered, this, [this] { InvertCommand(); });
    // Toggles: the item's own check mark changed, then the picture.
    for (int i = 1; i <= 4; ++i) connect(menu31[static_cast<size_t>(i)], &QAction::triggered, this, [] { DrawPath(); });
    for (int i = 1; i <= 3; ++i) connect(menu35[static_cast<size_t>(i)], &QAction::triggered, this, [] { DrawPath(); });
    connect(menu3[8], &QAction::triggered, this, [] { DrawPath(); });
    for (int i = 1; i <= 2; ++i)
        connect(menu32[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] {
            // Qt has already flipped the clicked item, so clicking the checked one would leave the
            // group with none. CheckOnly checks it again.
            CheckOnly(menu32.data(), 3, i);
            DrawPath();
        });
    for (int i = 1; i <= 6; ++i)
        connect(menu33[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] {
            CheckOnly(menu33.data(), 7, i);
            DrawPath();
        });
    for (int i = 1; i <= 4; ++i)
        connect(mnuhorz[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] {
            CheckOnly(mnuhorz.data(), 5, i);
            // The choice counts from 0: item 1 stores 0 and item 4 stores 3.
            HorzScaleChoice = static_cast<float>(i - 1);
            DrawPath();
        });
    for (int i = 1; i <= 4; ++i)
        connect(menu34[static_cast<size_t>(i)], &QAction::triggered, this, [this, i] { ColorCommand(i); });
    connect(menu4[1], &QAction::triggered, this, [this] { AboutCommand(); });

    // Start-up.
    ReadLanguageIndex();
    // The two items made with the caption "-" take the text of the vertical scale submenu, before
    // TranslateForm goes over the form.
    menu34[4]->setText(menu3[3]->text());
    menu35[3]->setText(menu3[3]->text());
    TranslateForm(this);
    // setChecked does not emit triggered, so none of these marks starts a drawing before the start
    // values are set.
    for (QAction* a : {menu31[1], menu31[4], menu32[1], menu33[1], menu35[1], menu35[2], menu35[3], mnuhorz[1]})
        a->setChecked(true);
    Picture1->ScalePixels();
    Picture1->SetAutoRedraw(true);
    resize(600, 400);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        // On a 1920 x 1080 screen the 600 x 400 window lands at 660, 340 from the screen's origin,
        // which need not be 0, 0.
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }
    ResetPathProfile();
    ResetPathViewValues();
    Picture1->Cls();
    // Comes last, so that the resets above cannot wipe out the loaded path.
    if (!commandLine.empty()) LoadPathFile(commandLine);
}

Form1::~Form1() {
    // Only the window still registered clears the globals; if another Form1 has registered since,
    // its pointer and hooks stay.
    if (PathWindow == this) {
        PathWindow = nullptr;
        ViewHooks = {};
    }
}

void Form1::SetLabelText(QLabel* label, const std::string& langText) {
    QString text = ToQ(langText);
    // Language texts separate lines with LF followed by CR, the reverse of the usual pair, so
    // exactly that order is replaced.
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    label->setText(text);
    label->adjustSize();
}

void Form1::OpenCommand() {
    const std::string chosen =
        PickOpenFile(LastPathFile, L("Arquivo texto formatado (TXT)"), "*.txt", L("Abrir uma trajetória"), "");
    // An empty result means no file was chosen, and the present path stays.
    if (!chosen.empty()) LoadPathFile(chosen);
}

void Form1::CopyCommand() {
    QGuiApplication::clipboard()->clear();
    CopyPathPicture(*Picture1);
}

void Form1::InvertCommand() { InvertPath(); }

void Form1::CheckOnly(QAction* const* group, int count, int index) {
    // count is the array size including the unused slot 0, so a group of two items passes 3. Empty
    // slots are skipped.
    for (int i = 1; i < count; ++i)
        if (group[i]) group[i]->setChecked(i == index);
}

void Form1::ColorCommand(int index) {
    // Menu items count from 1 and PathColors from 0. A cancelled dialog returns the old colour, so
    // the slot is then rewritten unchanged.
    const auto slot = static_cast<size_t>(index - 1);
    PathColors[slot] = PickPathColor(PathColors[slot]);
    DrawPath();
}

void Form1::AboutCommand() {
    LangMsgBox(AppLongName + "\r" + L("Versão ") + std::to_string(AppVersionMajor) + "." +
                   std::to_string(AppVersionMinor) + "\r" + AppMakerTag,
               mb::OKOnly);
}

void Form1::ResizeCommand() {
    // A resize that arrives while the drawing and layout below are running is dropped here instead
    // of nesting.
    if (resizing_) return;
    resizing_ = true;
    // Blocked so that the reset does not run the handler that moves the picture; setGeometry below
    // puts it at x = 0 itself. The vertical position is kept.
    HScroll1->blockSignals(true);
    HScroll1->setValue(0);
    HScroll1->blockSignals(false);
    // A client area of 300 x 500 gives a picture of 400 x 500. The size is set before DrawPath so
    // that the drawing uses it.
    Picture1->setGeometry(0, Picture1->y(), std::max(Client->width(), kMinPictureW),
                          std::max(Client->height(), kMinPictureH));
    DrawPath();
    LayoutPathView(*this);
    resizing_ = false;
}

void Form1::closeEvent(QCloseEvent* e) {
    const int answer = LangMsgBox(L("Sair do programa...") + "\r" + L("Tem certeza ?"), mb::YesNo + mb::Question);
    // Any answer but Yes keeps the window open. The Sair item calls close(), so it passes through
    // this question too.
    if (answer != mb::Yes) {
        e->ignore();
        return;
    }
    e->accept();
    QCoreApplication::quit();
}

// Serves arrow keys that reach the window itself; those sent to Client or Picture1 are consumed
// earlier by eventFilter.
void Form1::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Left) {
        PathCursor(-1, 0);
    } else if (e->key() == Qt::Key_Right) {
        PathCursor(1, 0);
    } else {
        QMainWindow::keyPressEvent(e);
    }
}

bool Form1::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Client && e->type() == QEvent::Resize) ResizeCommand();
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            PathCursor(key == Qt::Key_Left ? -1.0f : 1.0f, 0);
            // Ends the event here, so that it does not travel on to keyPressEvent and move the
            // cursor a second time. Resizes and other keys continue as usual.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

}  // namespace vantrel::pathview
