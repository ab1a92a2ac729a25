#include "mainwindow/frmMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/langtable.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/postext.h"
#include "mainwindow/frmCoor.h"
#include "mainwindow/mainrect.h"
#include "mainwindow/toolbar.h"
#include "mainwindow/toolbartable.h"
#include "mainwindow/toolwindows.h"
#include "mainwindow/uniticons.h"
#include "toolkit/screenunits.h"
#include "toolkit/translateform.h"

namespace vantrel {

MainWindowHooks& MainHooks() {
    static MainWindowHooks hooks;
    return hooks;
}

namespace {

// Status-bar geometry, twips.
constexpr double kStatusBarHeightTw = 300;
constexpr double kLampPaneWidthTw = 1550;
constexpr double kGripWidthTw = 240;
constexpr double kProgressLeftTw = 480;
constexpr double kLampWidthTw = 135;
constexpr double kLampHeightTw = 150;
// Height of the toolbar box without toolbar buttons laid out, pixels (one row).
constexpr int kToolbarRowHeight = 26;

int PxX(double twips) { return static_cast<int>(RoundHalfEven(TwipsToPixelsX(twips))); }
int PxY(double twips) { return static_cast<int>(RoundHalfEven(TwipsToPixelsY(twips))); }

QColor VbColour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The fill is the frame's own rule (by its name): a rule without selector would reach the frame's
// tool tip too, drawn then in the lamp's colour.
void FillShape(QFrame* shape, uint32_t colour, const QColor& border) {
    if (shape->objectName().isEmpty()) shape->setObjectName(QStringLiteral("shape"));
    const QString sheet = QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; }")
                              .arg(shape->objectName(), VbColour(colour).name(), border.name());
    if (shape->styleSheet() != sheet) shape->setStyleSheet(sheet);
}

// A stored flag: "True"/"False" in any case or a number (not 0 is true); def otherwise.
bool FlagFromText(const std::string& text, bool def) {
    const QString t = ToQ(text).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = ParseLocaleNumber(text, &ok);
    return ok ? v != 0 : def;
}

template <class F>
void Safely(F&& f) {
    try {
        f();
    } catch (...) {
        // A failing step leaves its value as it was; the sequence goes on.
    }
}

}  // namespace

// ---- Size grip ----

GripBox::GripBox(QWidget* parent) : QWidget(parent) { setCursor(Qt::SizeFDiagCursor); }

void GripBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor light = palette().color(QPalette::Light);
    const QColor dark = palette().color(QPalette::Dark);
    const int w = width(), h = height();
    for (int k = 4; k <= 12; k += 4) {
        p.setPen(dark);
        p.drawLine(w - k, h - 1, w - 1, h - k);
        p.setPen(light);
        p.drawLine(w - k + 1, h - 1, w - 1, h - k + 1);
    }
}

void GripBox::mousePressEvent(QMouseEvent* e) {
    if (onDown) onDown(e->position().toPoint());
}

void GripBox::mouseReleaseEvent(QMouseEvent* e) {
    if (onUp) onUp(e->position().toPoint());
}

// ---- Window ----

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), poll_(*this) {
    setObjectName(QStringLiteral("frmMain"));

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    Picture1 = new QWidget(central);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(kToolbarRowHeight);
    DecLat = new QLabel(Picture1);
    DecLat->setObjectName(QStringLiteral("DecLat"));
    DecLat->hide();
    DecLon = new QLabel(Picture1);
    DecLon->setObjectName(QStringLiteral("DecLon"));
    DecLon->hide();
    Line1 = new QFrame(Picture1);  // the strip's top edge, as wide as the window (LayoutToolbar)
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    Line1->setGeometry(0, 0, 1, 2);
    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    Picture2 = new QWidget(central);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedHeight(PxY(kStatusBarHeightTw));
    column->addWidget(Picture1);
    column->addWidget(MdiArea, 1);
    column->addWidget(Picture2);
    setCentralWidget(central);

    BuildMenus();
    BuildStatusBar();
    toolbar = new Toolbar(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, [this] { poll_.Tick(); });

    // Designed disabled: the start-up enables the window when it has finished.
    setEnabled(false);
    SetBusyHost(this);
    SetRecentHost(this);
    Form_Load();
}

frmMain::~frmMain() {
    SetBusyHost(nullptr);
    SetRecentHost(nullptr);
    // The picture windows close with the MDI area after this window's members are gone: what the
    // area signals then must not reach this window's handlers (the command table is freed).
    if (MdiArea) MdiArea->disconnect(this);
}

void frmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    static const char* const titles[8] = {"",          "&Arquivo", "&Editar", "&Visualizar",
                                          "&Ferramentas", "&Opções", "&Janela", "&Ajuda"};
    for (int i = 1; i <= 7; ++i) {
        auto* m = bar->addMenu(ToQ(L(titles[i])));
        m->setObjectName(QStringLiteral("menu_%1").arg(i));
        menu.Add(i, m);
        // Opening any top-level menu first closes the modeless tool windows.
        connect(m, &QMenu::aboutToShow, this, [i] { CloseToolWindows(i); });
    }
    mnuStop = bar->addAction(ToQ(L("&Parar")));
    mnuStop->setObjectName(QStringLiteral("mnuStop"));
    mnuStop->setEnabled(false);
    connect(mnuStop, &QAction::triggered, this, [] { StopTask(); });

    // The tree of items; this window binds its own.
    BuildMenuTree(Commands, [this](int i) { return menu(i); }, MainMenuTree());
    for (int i = 0; i < 8; ++i) {
        const std::string name = "mnuFileMRU_" + std::to_string(i);
        mnuFileMRU.Add(i, Commands.Action(name));
        Commands.Bind(name, [i] {
            if (MainHooks().loadPrevious) MainHooks().loadPrevious(i);
        });
    }
    mnuFileExit = Commands.Action("mnuFileExit");
    Commands.Bind("mnuFileExit", [this] { close(); });

    // View: the check marks live in the items (Qt inverts them before the handler runs).
    mnuViewGrid = Commands.Action("mnuViewGrid");
    Commands.Bind("mnuViewGrid", [] {
        if (MainHooks().elevationMatrixToggled) MainHooks().elevationMatrixToggled();
    });
    mnuViewAutoRedraw = Commands.Action("mnuViewAutoRedraw");
    Commands.Bind("mnuViewAutoRedraw", [] {});
    mnuViewToolbar = Commands.Action("mnuViewToolbar");
    Commands.Bind("mnuViewToolbar", [this] { Picture1->setVisible(mnuViewToolbar->isChecked()); });
    mnuViewStatusBar = Commands.Action("mnuViewStatusBar");
    Commands.Bind("mnuViewStatusBar", [this] { Picture2->setVisible(mnuViewStatusBar->isChecked()); });
    // Its check mark alone says whether mouse moves write the readout.
    mnuMouseCoor = Commands.Action("mnuMouseCoor");
    Commands.Bind("mnuMouseCoor", [] {});

    // Options
    mnuCoor = Commands.Action("mnuCoor");
    Commands.Bind("mnuCoor", [this] {
        frmCoor dlg(this, FromQ(mnuViewStatusBar->text()));
        dlg.exec();
    });
    Commands.Bind("mnuTool", [this] {
        if (toolbar) toolbar->Customise();
    });
    mnuLang = Commands.Submenu("mnuLang");
    mnuLanguage.Add(1, Commands.Action("mnuLanguage_1"));
    Commands.Bind("mnuLanguage_1", [this] { ChooseLanguage(1); });

    // Window
    mnuWindowCascade = Commands.Action("mnuWindowCascade");
    Commands.Bind("mnuWindowCascade", [this] { CascadeChildWindows(); });
    mnuWindowTile = Commands.Action("mnuWindowTileHorizontal");
    Commands.Bind("mnuWindowTileHorizontal", [this] { TileChildWindows(true); });
    Commands.Bind("mnuWindowTileVertical", [this] { TileChildWindows(false); });
    Commands.Bind("mnuWindowArrangeIcons", [this] { ArrangeIcons(); });
    connect(menu(6), &QMenu::aboutToShow, this, [this] { ListChildWindows(); });
}

void frmMain::ChooseLanguage(int index) {
    if (MainHooks().languageSwitch) MainHooks().languageSwitch(index);
    // The check stays on the language in use until the program starts again.
    for (int i : mnuLanguage.Indexes()) mnuLanguage(i)->setChecked(i == LanguageIndex);
}

std::vector<QMdiSubWindow*> frmMain::ShownChildWindows() const {
    std::vector<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (!w->isHidden()) list.push_back(w);
    return list;
}

void frmMain::TileChildWindows(bool horizontal) {
    std::vector<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : ShownChildWindows())
        if (!w->isMinimized()) list.push_back(w);
    if (list.empty()) return;
    const QRect area = MdiArea->viewport()->rect();
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = list[static_cast<size_t>(i)];
        if (w->isMaximized()) w->showNormal();
        // Horizontal: one row each, full width; vertical: one column each, full height.
        if (horizontal) {
            const int top = area.height() * i / n, bottom = area.height() * (i + 1) / n;
            w->setGeometry(0, top, area.width(), bottom - top);
        } else {
            const int left = area.width() * i / n, right = area.width() * (i + 1) / n;
            w->setGeometry(left, 0, right - left, area.height());
        }
    }
}

void frmMain::CascadeChildWindows() {
    std::vector<QMdiSubWindow*> list;
    for (QMdiSubWindow* w : ShownChildWindows())
        if (!w->isMinimized()) list.push_back(w);
    if (list.empty()) return;
    const QRect area = MdiArea->viewport()->rect();
    if (area.width() <= 0 || area.height() <= 0) return;
    // One title bar down and right a window; the places wrap round before a window would start
    // closer than four title bars to the area's right or bottom edge.
    const int step = std::max(8, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, list.front()));
    const int places = std::max(1, (std::min(area.width(), area.height()) - 4 * step) / step + 1);
    for (size_t i = 0; i < list.size(); ++i) {
        QMdiSubWindow* w = list[i];
        if (w->isMaximized()) w->showNormal();
        // Each window at the size that shows its picture whole (the picture box "Picture1" of a
        // picture window while it shows a bitmap), within the area; other windows keep theirs.
        QSize wanted = w->size();
        if (QWidget* inner = w->widget()) {
            const QWidget* box = inner->findChild<QWidget*>(QStringLiteral("Picture1"), Qt::FindDirectChildrenOnly);
            if (box && !box->isHidden()) wanted = box->size() + (w->size() - inner->size());
        }
        const int offset = static_cast<int>(i % static_cast<size_t>(places)) * step;
        const QSize room(area.width() - offset, area.height() - offset);
        w->setGeometry(offset, offset, std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
        w->raise();
    }
}

void frmMain::ArrangeIcons() {
    const QRect area = MdiArea->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow* w : ShownChildWindows()) {
        if (!w->isMinimized()) continue;
        const QSize s = w->size();
        if (x > 0 && x + s.width() > area.width()) {
            x = 0;
            y -= s.height();
        }
        w->move(x, y - s.height());
        x += s.width();
    }
}

void frmMain::ListChildWindows() {
    QMenu* m = menu(6);
    for (QAction* a : windowItems_) {
        m->removeAction(a);
        a->deleteLater();
    }
    windowItems_.clear();
    const std::vector<QMdiSubWindow*> list = ShownChildWindows();
    if (list.empty()) return;
    windowItems_.push_back(m->addSeparator());
    QMdiSubWindow* active = MdiArea->activeSubWindow();
    int n = 0;
    for (QMdiSubWindow* w : list) {
        ++n;
        QAction* a = m->addAction(QStringLiteral("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setObjectName(QStringLiteral("mnuWindowList_%1").arg(n));
        a->setCheckable(true);
        a->setChecked(w == active);
        QPointer<QMdiSubWindow> target = w;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target) MdiArea->setActiveSubWindow(target);
        });
        windowItems_.push_back(a);
    }
}

void frmMain::BuildStatusBar() {
    for (int i = 0; i < 4; ++i) {
        auto* pane = new QFrame(Picture2);
        pane->setObjectName(QStringLiteral("Picture3_%1").arg(i));
        pane->setFrameShape(i == 3 ? QFrame::NoFrame : QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        Picture3.Add(i, pane);
    }
    const int h = PxY(kStatusBarHeightTw);
    Picture3(0)->setGeometry(0, 0, PxX(kLampPaneWidthTw), h);

    QFont small = Picture2->font();
    small.setPointSize(8);
    Picture2->setFont(small);

    static const char* const lampNames[3] = {"GPS", "Tx", "Rx"};
    int x = 4;
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(ToQ(L(lampNames[i])), Picture3(0));
        label->setObjectName(QStringLiteral("Label3_%1").arg(i));
        label->adjustSize();
        label->installEventFilter(this);
        Label3.Add(i, label);
        auto* lamp = new QFrame(Picture3(0));
        lamp->setObjectName(QStringLiteral("Shape2_%1").arg(i));
        lamp->resize(PxX(kLampWidthTw), PxY(kLampHeightTw));
        FillShape(lamp, kLampDarkRed, Qt::black);
        Shape2.Add(i, lamp);
        // Label and lamp side by side, the three pairs from the left.
        label->move(x, (h - label->height()) / 2);
        lamp->move(x + label->width() + 2, (h - lamp->height()) / 2);
        x = lamp->x() + lamp->width() + 5;
        // A lamp shows while its source is open.
        label->hide();
        lamp->hide();
    }

    const QColor caption = palette().color(QPalette::Highlight);
    for (int i = 0; i < 2; ++i) {
        auto* shape = new QFrame(Picture3(1));
        shape->setObjectName(QStringLiteral("Shape1_%1").arg(i));
        Shape1.Add(i, shape);
        shape->hide();
    }
    Shape1(1)->setStyleSheet(QStringLiteral("background: transparent; border: 1px solid %1;").arg(caption.name()));
    FillShape(Shape1(0), 0xFF0000, caption);  // RGB(0, 0, 255)
    const int barHeight = std::max(4, h - 8);
    Shape1(1)->setGeometry(PxX(kProgressLeftTw), (h - barHeight) / 2, 1, barHeight);
    Shape1(0)->setGeometry(PxX(kProgressLeftTw), (h - barHeight) / 2, 1, barHeight);

    // The two texts stand inside their panes' sunken frames, over the whole height between them.
    Label1 = new QLabel(ToQ(L("Pronto")), Picture3(1));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->move(4, Picture3(1)->frameWidth());
    Label1->setFixedHeight(std::max(1, h - 2 * Picture3(1)->frameWidth()));
    Label1->adjustSize();

    Label2 = new QLabel(ToQ(L("-")), Picture3(2));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    QPalette pal = Label2->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 96, 0));
    Label2->setPalette(pal);
    Label2->move(4, Picture3(2)->frameWidth());
    Label2->setFixedHeight(std::max(1, h - 2 * Picture3(2)->frameWidth()));
    Label2->adjustSize();

    Grip = new GripBox(Picture3(3));
    Grip->setObjectName(QStringLiteral("Grip"));
    Grip->setGeometry(0, 0, PxX(kGripWidthTw), h);
    Picture3(3)->resize(PxX(kGripWidthTw), h);
    Picture3(3)->hide();
    Grip->onDown = [this](QPoint p) { gripDown_ = p; };
    Grip->onUp = [this](QPoint p) {
        if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) return;
        const int dx = p.x() - gripDown_.x();
        const int dy = p.y() - gripDown_.y();
        if (dx != 0 || dy != 0) resize(std::max(1, width() + dx), std::max(1, height() + dy));
    };
}

void frmMain::Form_Load() {
    Safely([this] { TranslateForm(this); });
    Safely([this] { SetCtlCaption(this, AppTitle); });
    HelpFile = ProgramFolder() + "vnwbra.hlp";

    // Window rectangle and state.
    double screenW = 800 * TwipsPerPixelX(), screenH = 600 * TwipsPerPixelY();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        screenW = screen->geometry().width() * TwipsPerPixelX();
        screenH = screen->geometry().height() * TwipsPerPixelY();
    }
    MainRect r;
    ChildState = ReadMainRect(r, screenW, screenH);
    // The rectangle first, so that a maximised window keeps it as its restore rectangle.
    move(PxX(r.left), PxY(r.top));
    resize(std::max(1, PxX(r.width)), std::max(1, PxY(r.height)));
    // A first start (no stored rectangle) opens wide enough for every menu title, "&Parar" too,
    // and, as far as the screen allows, for a status bar whose two panes each hold a cursor
    // readout (the position, the grid cell and the map altitude at their widest): the readout
    // and the status text then stand side by side whole.
    if (GetSettingValue("MainWidth", "").empty()) {
        const int menusWidth = menuBar()->sizeHint().width() + 24;
        const QString readout =
            ToQ(LatToDms(-88.8888f) + "  " + LonToDms(-178.8888f) + "   x=8888 y=8888 Mapa= 8888m");
        const int pane = 2 * Label1->x() + QFontMetrics(Label1->font()).horizontalAdvance(readout);
        int barWidth = Picture3(0)->width() + 2 * pane + PxX(kGripWidthTw + 140);
        if (QScreen* screen = QGuiApplication::primaryScreen())
            barWidth = std::min(barWidth, screen->availableGeometry().width());
        const int wanted = std::max(menusWidth, barWidth);
        if (width() < wanted) resize(wanted, std::max(height(), menusWidth * 3 / 4));
    }
    setWindowState(ChildState == 2 ? Qt::WindowMaximized : Qt::WindowNoState);

    ApplyActBut(GetSettingValue("ActBut", ""));
    Safely([] { LoadUnitIcons(); });

    // View check marks: the four items end checked; the automatic redraw as stored.
    for (QAction* a : {mnuViewGrid, mnuViewToolbar, mnuViewStatusBar, mnuMouseCoor}) {
        a->setChecked(false);
        a->setChecked(true);
    }
    mnuViewAutoRedraw->setChecked(FlagFromText(GetSettingValue("NetAutoRedraw", "False"), false));

    // Language menu, only with a language table.
    if (mnuLang->menuAction()->isVisible() || LanguageIndex < 1) return;
    const int names = static_cast<int>(LanguageNames.size()) - 1;  // entries 1..names (0 unused)
    for (int i = 1; i <= names; ++i) {
        const std::string name = "mnuLanguage_" + std::to_string(i);
        if (!Commands.Has(name)) {
            mnuLanguage.Add(i, Commands.Add(mnuLang, nullptr, name, QString(), {}, CommandRegistry::Checkable));
            Commands.Bind(name, [this, i] { ChooseLanguage(i); });
        }
        mnuLanguage(i)->setText(ToQ(LanguageNames[static_cast<size_t>(i)]));
    }
    if (QAction* chosen = mnuLanguage(LanguageIndex)) chosen->setChecked(true);
    mnuLang->menuAction()->setVisible(true);
}

// ---- Close ----

ExitContext frmMain::MakeExitContext() const {
    ExitContext c;
    if (!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        NormalRectTexts(PixelsToTwipsX(x()), PixelsToTwipsY(y()), PixelsToTwipsX(width()), PixelsToTwipsY(height()),
                        c.rect);
    c.netAutoRedraw = mnuViewAutoRedraw->isChecked();
    return c;
}

bool frmMain::QueryUnload() {
    if (closing_) return false;  // a close request arriving while one is being handled
    if (BusyState != 0) {
        StopTask();  // the first close during a task only stops the task
        return false;
    }
    if (!MainValues.StartupDone) return false;
    closing_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{closing_};

    int answer = mb::No;
    Safely([&answer] { answer = LangMsgBox(L("Finalizar execução do programa ? "), mb::YesNo | mb::Question); });
    if (answer != mb::Yes) return false;

    const int interval = TimerInterval();
    const std::string status = StatusText();
    SetTimerInterval(0);
    MainWindowHooks& hooks = MainHooks();
    if (hooks.closeAllFiles) Safely(hooks.closeAllFiles);
    SetStatusText(L("Gravando configurações..."));
    WriteExitSettings(MakeExitContext(), settingsWriter);

    if (CleanNet()) {
        // The program keeps running: the timer and the status text come back.
        SetTimerInterval(interval);
        SetStatusText(status);
        return false;
    }
    if (hooks.closeInternetSession) Safely(hooks.closeInternetSession);
    LivePositionSources& live = LiveSources();
    Safely([&live] { live.CloseGpsPort(); });
    Safely([&live] { live.ClosePositionSockets(); });
    Safely([&live] { live.StopPolling(); });
    SetTimerInterval(0);

    hide();
    for (int i = 0; i < 20; ++i) {  // 2 s of window events
        Ui().Yield();
        Ui().Sleep(100);
    }
    return true;
}

void frmMain::closeEvent(QCloseEvent* e) {
    const bool ok = QueryUnload();
    CloseCancelled = !ok;
    if (ok)
        e->accept();
    else
        e->ignore();
}

bool frmMain::CleanNet(const std::function<void()>& beforeClosing) {
    // The object editor first, in any mode, after its question; an answer that keeps it open
    // (it sets BusyState to 0) keeps the network too, instead of asking again for every window
    // the network's close goes through.
    BusyState = 1;
    CloseToolWindow(ToolWindow::ObjectEditor);
    if (BusyState == 0) return true;
    CloseToolWindows(0);
    BusyState = 1;  // the save dialogs set it to 0 on cancel
    bool cancelled = false;
    if (MainHooks().offerSave) {
        try {
            cancelled = MainHooks().offerSave();
        } catch (...) {
            cancelled = true;  // nothing is closed unless the offer completed
        }
    }
    if (cancelled || BusyState == 0) {
        BusyState = 0;
        return true;
    }
    BusyState = 0;
    if (beforeClosing) beforeClosing();
    // Every other window closes; none may refuse while no task runs.
    for (int pass = 0; pass < 8; ++pass) {
        bool any = false;
        for (QMdiSubWindow* w : MdiArea->subWindowList()) {
            if (w->isHidden()) continue;
            any = true;
            w->close();
            Ui().Yield();
        }
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isWindow() || w->isHidden()) continue;
            any = true;
            w->close();
            Ui().Yield();
        }
        if (!any) break;
    }
    return false;
}

// ---- Layout ----

void frmMain::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    LayoutToolbar();
}

void frmMain::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) LayoutToolbar();
}

void frmMain::LayoutToolbar() {
    if (windowState() & Qt::WindowMinimized) {
        CloseToolWindows(0);
        return;
    }
    int h = kToolbarRowHeight;
    if (MainHooks().layoutToolbar) Safely([&h] { h = MainHooks().layoutToolbar(); });
    Picture1->setFixedHeight(std::max(0, h));
    Line1->resize(width(), Line1->height());
    LayoutStatusBar();
    Picture1->update();
}

void frmMain::LayoutStatusBar() {
    const double W = PixelsToTwipsX(width());
    const double lampW = PixelsToTwipsX(Picture3(0)->width());
    const double gripW = PixelsToTwipsX(Picture3(3)->width());
    const double paneW = std::max(1000.0, RoundHalfEven((W - 140 - lampW - gripW) / 2));
    const int h = Picture2->height();
    const int x1 = Picture3(0)->x() + Picture3(0)->width();
    const int gripX = PxX(W - gripW - 140);
    // Both panes lie between the lamps and the grip: each w wide while the bar holds two, the room
    // there shared when it does not (w, at least 1000 twips, would run them past a narrow
    // window's edge and under the grip).
    const int total = std::max(2, std::min(2 * PxX(paneW), gripX - x1));
    const int half = std::min(PxX(paneW), total / 2);
    // The readout pane is sized to its text before the status pane gets its share: at the
    // first-start width half the bar cuts the position, x/y and altitude. It leaves the status
    // pane what the status text needs, up to half the room.
    const int statusKeeps = std::min(StatusWidthNeeded(), total - half);
    const int readoutW = std::clamp(ReadoutWidthNeeded(), half, std::max(half, total - statusKeeps));
    const int statusW = std::max(1, total - readoutW);
    Picture3(1)->setGeometry(x1, 0, readoutW, h);
    Picture3(2)->setGeometry(x1 + readoutW, 0, statusW, h);
    Picture3(3)->move(gripX, 0);
    Picture3(3)->setVisible(!(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)));
    // The progress bar lies in the readout pane, within its frame.
    const int inner = Picture3(1)->contentsRect().width();
    QFrame* outline = Shape1(1);
    outline->resize(std::max(1, inner - PxX(kProgressLeftTw) - PxX(80)), outline->height());
}

// ---- Lamps ----

void frmMain::SetLampVisible(int lamp, bool visible) {
    if (lamp < 0 || lamp > 2) return;
    Label3(lamp)->setVisible(visible);
    Shape2(lamp)->setVisible(visible);
}

uint32_t frmMain::LampColour(int lamp) const { return lamp >= 0 && lamp <= 2 ? lampColours_[lamp] : 0; }

void frmMain::SetLampColour(int lamp, uint32_t colour) {
    if (lamp < 0 || lamp > 2) return;
    lampColours_[lamp] = colour;
    FillShape(Shape2(lamp), colour, Qt::black);
}

bool frmMain::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < 3; ++i) {
            if (watched == Label3(i)) {
                if (MainHooks().lampDoubleClick) Safely([i] { MainHooks().lampDoubleClick(i); });
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// ---- Timer ----

void frmMain::SetTimerInterval(int ms) {
    if (ms <= 0) {
        Timer1->stop();
        Timer1->setInterval(0);
    } else {
        Timer1->start(ms);
    }
}

int frmMain::TimerInterval() const { return Timer1->isActive() ? Timer1->interval() : 0; }

// ---- BusyHost ----

void frmMain::LockUi(bool busy) {
    for (int i = 1; i <= 7; ++i)
        if (QMenu* m = menu(i)) m->menuAction()->setEnabled(!busy);
    mnuStop->setEnabled(busy);
    if (MainHooks().lockUi) Safely([busy] { MainHooks().lockUi(busy); });
}

void frmMain::ShowStatus(const std::string& text) {
    Label2->setText(ToQ(text));
    // A status longer than its pane is cut there: its tip holds it whole.
    Label2->setToolTip(ToQ(text));
    Label2->adjustSize();
    if (StatusWidthNeeded() > Picture3(2)->width()) LayoutStatusBar();
}

void frmMain::ShowReadout(const std::string& text) {
    Label1->setText(ToQ(text));
    Label1->adjustSize();
    if (ReadoutWidthNeeded() > Picture3(1)->width()) LayoutStatusBar();
}

int frmMain::ReadoutWidthNeeded() const { return Label1 ? Label1->x() + Label1->width() + Label1->x() : 0; }

int frmMain::StatusWidthNeeded() const { return Label2 ? Label2->x() + Label2->width() + Label2->x() : 0; }

void frmMain::ShowProgressBar(int percent) {
    percent = std::clamp(percent, 1, 100);
    QFrame* outline = Shape1(1);
    QFrame* fill = Shape1(0);
    fill->setGeometry(outline->x(), outline->y(),
                      std::max(1, static_cast<int>(RoundHalfEven(outline->width() * percent / 100.0))),
                      outline->height());
    outline->show();
    fill->show();
    fill->raise();
}

void frmMain::HideProgressBar() {
    Shape1(0)->hide();
    Shape1(1)->hide();
}

bool frmMain::StatusBarVisible() const { return !Picture2->isHidden(); }

void frmMain::RedrawCurrentPicture() {
    if (MainHooks().redrawCurrentPicture) MainHooks().redrawCurrentPicture();
}

void frmMain::LayoutMainWindow() { LayoutToolbar(); }

// ---- RecentHost ----

void frmMain::SetRecentItems(const std::vector<std::string>& captions) {
    for (int i = 0; i < 8; ++i) {
        QAction* a = mnuFileMRU(i);
        const std::string c = i < static_cast<int>(captions.size()) ? captions[static_cast<size_t>(i)] : std::string();
        a->setText(ToQ(c));
        a->setVisible(!c.empty());
    }
}

void frmMain::SetCaption(const std::string& caption) { SetCtlCaption(this, caption); }

// ---- PollHost ----

bool frmMain::SplashShown() { return MainHooks().splashShown && MainHooks().splashShown(); }
void frmMain::AppendSplashDot() {
    if (MainHooks().appendSplashDot) MainHooks().appendSplashDot();
}
std::string frmMain::SplashStatusLine() {
    return MainHooks().splashStatusLine ? MainHooks().splashStatusLine() : std::string();
}
void frmMain::SetSplashStatusLine(const std::string& text) {
    if (MainHooks().setSplashStatusLine) MainHooks().setSplashStatusLine(text);
}
void frmMain::HidePictureInfoLabels() {
    if (MainHooks().hidePictureInfoLabels) MainHooks().hidePictureInfoLabels();
}
void frmMain::DrawOwnUnit(int16_t unit, int mode) {
    if (MainHooks().drawUnit) MainHooks().drawUnit(unit, mode);
}
void frmMain::RedrawNetworks() {
    if (MainHooks().redrawNetworks) MainHooks().redrawNetworks();
}
bool frmMain::LinkWindowShown() { return MainHooks().linkWindowShown && MainHooks().linkWindowShown(); }
void frmMain::RecomputeLink() {
    if (MainHooks().recomputeLink) MainHooks().recomputeLink();
}
void frmMain::YieldEvents() { Ui().Yield(); }

}  // namespace vantrel
