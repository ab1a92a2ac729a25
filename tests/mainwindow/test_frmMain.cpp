/*
 * Checks the main window through what it shows and stores: construction from saved settings, menu
 * language, the close sequence, status bar geometry, lamps and the long task protocol. A test
 * fills the settings store and the shared globals (LanguageIndex, BusyState, MainValues,
 * MainHooks) first where construction depends on them, because the window reads them while it is
 * built. Hooks, scripted message answers and recording closers take the place of user input and
 * outside resources, and their log is compared with the expected order. Geometry is stored in
 * twips and compared in pixels.
 */
#include <QAction>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <cmath>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <map>
#include <string>
#include <vector>

#include "core/lang.h"
#include "core/langtable.h"
#include "core/text.h"
#include "mainwindow/exitsettings.h"
#include "mainwindow/toolbartable.h"
#include "mainwindow/uniticons.h"
#include "mainwindowtest.h"
#include "toolkit/screenunits.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Stores the rectangle a frmMain built afterwards starts from, so it must run before the
// constructor. The values are strings so that a case can also store text that is no number.
void StoreRect(const char* l, const char* t, const char* w, const char* h) {
    SaveSettingValue("MainLeft", l);
    SaveSettingValue("MainTop", t);
    SaveSettingValue("MainWidth", w);
    SaveSettingValue("MainHeight", h);
}

// Rounds to the nearest pixel: at 15 twips per pixel, 1550 twips are 103.33 and give 103. The
// horizontal factor is used for heights too, so the expected values hold where both axes share one
// scale.
int Px(double twips) { return static_cast<int>(std::lround(TwipsToPixelsX(twips))); }

// Screen height in twips of the offscreen screen, as the load handler measures it.
std::string ScreenHeightTw(int delta) {
    // The cast drops any fraction before delta is added. On a screen 800 pixels high at 15 twips
    // per pixel, delta 0 gives "12000" and delta -15 gives "11985", one pixel less.
    const double h = QGuiApplication::primaryScreen()->geometry().height() * TwipsPerPixelY();
    return std::to_string(static_cast<long long>(h) + delta);
}

// Writes into the vector that the test's hooks also write to, so the closing of ports and sockets
// can be checked in one sequence with the hook calls.
struct RecordingLive : LivePositionSources {
    std::vector<std::string>& log;
    explicit RecordingLive(std::vector<std::string>& l) : log(l) {}
    void CloseGpsPort() override { log.push_back("gps-port"); }
    void ClosePositionSockets() override { log.push_back("sockets"); }
    void StopPolling() override { log.push_back("stop-polling"); }
};

}  // namespace

using FrmMainTest = MainWindowTest;

TEST_F(FrmMainTest, SavedRectangleAndItsValidity) {
    struct Case {
        const char* name;
        std::string l, t, w, h;
        int16_t state;
    } cases[] = {
        {"valid", "1500", "750", "9000", "6000", 0},
        {"absent keys give the default", "", "", "", "", 0},
        {"text that is no number keeps the default", "abc", "1000", "6500", "6500", 0},
        {"negative left", "-15", "750", "9000", "6000", 2},
        {"negative top", "1500", "-1", "9000", "6000", 2},
        {"height equal to the screen height", "1500", "750", "9000", ScreenHeightTw(0), 2},
        {"height just below the screen height", "0", "0", "9000", ScreenHeightTw(-15), 0},
        {"zero width (as written for a maximised exit)", "0", "0", "0", "0", 2},
        {"left beyond the screen", "99999", "750", "9000", "6000", 2},
    };
    for (const Case& c : cases) {
        ClearSettingsStore();
        // An empty left value means that none of the four keys is written; the other three values
        // are then not looked at.
        if (!c.l.empty()) StoreRect(c.l.c_str(), c.t.c_str(), c.w.c_str(), c.h.c_str());
        frmMain w;
        EXPECT_EQ(w.ChildState, c.state) << c.name;
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.state == 2) << c.name;
        if (c.state == 2) {
            // Opens maximised with the default rectangle kept for restoring.
            EXPECT_EQ(w.pos(), QPoint(Px(1000), Px(1000))) << c.name;
            EXPECT_EQ(w.normalGeometry().size(), QSize(Px(6500), Px(6500))) << c.name;
        }
    }
    ClearSettingsStore();
    StoreRect("1500", "750", "9000", "6000");
    frmMain w;
    EXPECT_EQ(w.pos(), QPoint(Px(1500), Px(750)));
    EXPECT_EQ(w.size(), QSize(Px(9000), Px(6000)));
    EXPECT_FALSE(w.isEnabled()) << "the start-up enables the window at its end";
    EXPECT_EQ(w.TimerInterval(), 0) << "StartPolling starts the timer";
}

TEST_F(FrmMainTest, LoadSetsToolbarIconsChecksAndHidesTheLanguageMenu) {
    // One character more than the 64 that an exit writes, so the load must fall back to
    // DefaultActBut instead of taking the first 64.
    SaveSettingValue("ActBut", std::string(65, '0'));
    SaveSettingValue("NetAutoRedraw", "True");
    LanguageIndex = 0;
    frmMain w;
    EXPECT_EQ(BuildActBut(), DefaultActBut) << "a 65-character value is ignored";
    // Must be an ASSERT: with fewer than 89 icons the access to index 88 below would run past the
    // end.
    ASSERT_GE(ImgIcons.size(), 89u);
    EXPECT_EQ(ImgIcons[0].size(), QSize(16, 16));
    EXPECT_EQ(ImgIcons[88].size(), QSize(16, 16));
    for (QAction* a : {w.mnuViewGrid, w.mnuViewToolbar, w.mnuViewStatusBar, w.mnuMouseCoor, w.mnuViewAutoRedraw})
        EXPECT_TRUE(a->isChecked()) << a->objectName().toStdString();
    EXPECT_FALSE(w.mnuLang->menuAction()->isVisible());
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Pronto"));
    EXPECT_EQ(w.Label2->text(), QStringLiteral("-"));
    EXPECT_FALSE(w.mnuStop->isEnabled());
    static const char* const titles[8] = {"", "&Arquivo", "&Editar", "&Visualizar", "&Ferramentas",
                                          "&Opções", "&Janela", "&Ajuda"};
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(w.menu(i)->title(), QString::fromUtf8(titles[i]));
    EXPECT_EQ(w.mnuFileExit->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(w.mnuCoor->text(), QStringLiteral("&Coordenadas"));
    EXPECT_EQ(w.mnuStop->text(), QStringLiteral("&Parar"));

    SaveSettingValue("NetAutoRedraw", "False");
    frmMain w2;
    EXPECT_FALSE(w2.mnuViewAutoRedraw->isChecked());
}

TEST_F(FrmMainTest, LanguageMenuListsTheTableLanguages) {
    LangInit();  // once per run; it would reset the language values below
    // Languages count from 1 with entry 0 unused, so index 2 is "bra" and mnuLanguage(3) must read
    // "esp".
    LanguageNames = {"", "eng", "bra", "esp"};
    LanguageIndex = 2;
    int chosen = 0;
    MainHooks().languageSwitch = [&](int i) { chosen = i; };
    frmMain w;
    EXPECT_TRUE(w.mnuLang->menuAction()->isVisible());
    ASSERT_TRUE(w.mnuLanguage(3));
    EXPECT_EQ(w.mnuLanguage(3)->text(), QStringLiteral("esp"));
    EXPECT_TRUE(w.mnuLanguage(2)->isChecked());
    EXPECT_FALSE(w.mnuLanguage(1)->isChecked());
    w.mnuLanguage(3)->trigger();
    EXPECT_EQ(chosen, 3);
    LanguageNames.clear();
    LanguageIndex = 0;
}

TEST_F(FrmMainTest, MaximisedExitWritesZerosAndTheNextStartOpensMaximised) {
    // A negative left is invalid, so the first window opens maximised without the test having to
    // maximise it.
    StoreRect("-5", "0", "9000", "6000");
    {
        frmMain w;
        ASSERT_EQ(w.ChildState, 2);
        // A close before the start-up is done is refused without a question, so the flag must be
        // set before close().
        MainValues.StartupDone = true;
        ScriptedUi().msgAnswers = {mb::Yes};
        EXPECT_TRUE(w.close());
    }
    for (const char* k : {"MainLeft", "MainTop", "MainWidth", "MainHeight"}) EXPECT_EQ(GetSettingValue(k, "x"), "0");
    EXPECT_EQ(GetSettingValue("ActBut", "").size(), 64u);
    // Reads the zeros back: a width of 0 is no valid rectangle, so the window comes up maximised
    // with the default size behind it.
    frmMain next;
    EXPECT_EQ(next.ChildState, 2);
    EXPECT_EQ(next.normalGeometry().size(), QSize(Px(6500), Px(6500)));
}

TEST_F(FrmMainTest, NormalExitWritesTheRectangleInTwips) {
    // The twips survive the trip through whole pixels when they are multiples of the twips per
    // pixel: at 15, 9000 becomes 600 pixels and then 9000 again, while 9007 would also come back
    // as 9000.
    StoreRect("1500", "750", "9000", "6000");
    frmMain w;
    MainValues.StartupDone = true;
    ScriptedUi().msgAnswers = {mb::Yes};
    std::map<std::string, std::string> written;
    // Takes the place of the settings store, which already holds these same numbers as input and
    // so could not prove that the exit wrote them.
    w.settingsWriter = [&](const std::string& k, const std::string& v) { written[k] = v; };
    ASSERT_TRUE(w.close());
    EXPECT_EQ(written["MainLeft"], "1500");
    EXPECT_EQ(written["MainTop"], "750");
    EXPECT_EQ(written["MainWidth"], "9000");
    EXPECT_EQ(written["MainHeight"], "6000");
}

// Each case runs one close request from start to end. The rows follow the gates a request passes:
// a running task, then the start-up flag, then the question, then the save dialog, which can still
// refuse after the settings are written.
TEST_F(FrmMainTest, CloseProtocol) {
    struct Case {
        const char* name;
        int busy;
        bool startupDone;
        std::vector<int> answers;
        bool offerCancels;
        bool closes;
        int prompts;
        bool settingsWritten;
        // 200 is the interval set below and must be in force after a refusal; 0 means the timer
        // stayed stopped after the exit.
        int timerAfter;
        std::vector<std::string> log;  // hooks and live closers, in order
    } cases[] = {
        {"a running task only stops", 5, true, {}, false, false, 0, false, 200, {}},
        {"start-up not done: refused silently", 0, false, {}, false, false, 0, false, 200, {}},
        {"No keeps everything", 0, true, {mb::No}, false, false, 1, false, 200, {}},
        {"Yes exits", 0, true, {mb::Yes}, false, true, 1, true, 0,
         {"files", "settings", "offer", "internet", "gps-port", "sockets", "stop-polling"}},
        {"a cancel in CleanNet keeps the program running", 0, true, {mb::Yes}, true, false, 1, true, 200,
         {"files", "settings", "offer"}},
    };
    std::vector<std::string> expectedKeys;
    for (const ExitSetting& row : ExitSettingsTable()) expectedKeys.push_back(row.key);

    for (const Case& c : cases) {
        // Repeats the fixture's preparation for each case, as gtest runs it just once per test.
        // The prompt count relies on it: three cases each expect exactly one message.
        SetUp();
        std::vector<std::string> log;
        RecordingLive live(log);
        SetLivePositionSources(&live);
        MainHooks().closeAllFiles = [&] { log.push_back("files"); };
        MainHooks().offerSave = [&] {
            log.push_back("offer");
            EXPECT_EQ(BusyState, 1) << "busy while the save dialog is open";
            return c.offerCancels;
        };
        MainHooks().closeInternetSession = [&] { log.push_back("internet"); };

        frmMain w;
        w.show();
        w.SetTimerInterval(200);
        SetStatusText("Pronto para uso");
        MainValues.StartupDone = c.startupDone;
        BusyState = c.busy;
        ScriptedUi().msgAnswers = c.answers;
        std::vector<std::string> keys;
        std::string statusWhileWriting;
        w.settingsWriter = [&](const std::string& k, const std::string&) {
            // Acts on the first write only, so the many keys appear as one "settings" entry in the
            // log, and timer and status are sampled at the moment writing starts.
            if (keys.empty()) {
                log.push_back("settings");
                statusWhileWriting = StatusText();
                EXPECT_EQ(w.TimerInterval(), 0) << "the timer stops before any setting is written";
            }
            keys.push_back(k);
        };

        EXPECT_EQ(w.close(), c.closes) << c.name;
        EXPECT_EQ(w.CloseCancelled, !c.closes) << c.name;
        EXPECT_EQ(ScriptedUi().MessageCount(), c.prompts) << c.name;
        if (c.prompts) {
            EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Finalizar execução do programa ? ") << c.name;
            EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::YesNo | mb::Question) << c.name;
        }
        EXPECT_EQ(keys.empty(), !c.settingsWritten) << c.name;
        if (c.settingsWritten) {
            EXPECT_EQ(keys, expectedKeys) << c.name;
            EXPECT_EQ(LangToUtf8(statusWhileWriting), "Gravando configurações...") << c.name;
        }
        EXPECT_EQ(w.TimerInterval(), c.timerAfter) << c.name;
        EXPECT_EQ(log, c.log) << c.name;
        // Holds for each way out: the task's 5 is cleared by the refused close, and the 1 seen
        // during the save dialog is cleared after it, also on a cancel.
        EXPECT_EQ(BusyState, 0) << c.name;
        EXPECT_EQ(w.isHidden(), c.closes) << c.name;
        if (!c.closes && c.settingsWritten) {
            EXPECT_EQ(StatusText(), "Pronto para uso") << "the status comes back after a cancelled exit";
        }
        // live belongs to this round of the loop, so the global pointer has to let go of it before
        // the round ends.
        SetLivePositionSources(nullptr);
    }
}

TEST_F(FrmMainTest, AfterStoppingATaskTheNextCloseAsksTheQuestion) {
    frmMain w;
    MainValues.StartupDone = true;
    w.settingsWriter = [](const std::string&, const std::string&) {};
    // A non-zero value stands for a running task. The first close only sets it back to 0, and no
    // message is shown; with the task gone, the second one reaches the question.
    BusyState = 4;
    EXPECT_FALSE(w.close());
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    ScriptedUi().msgAnswers = {mb::No};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
}

TEST_F(FrmMainTest, CleanNetClosesToolWindowsAndTheOtherWindows) {
    std::vector<std::string> log;
    bool pickMode = false;
    SetToolWindowCloser(ToolWindow::MulticastMonitor, [&] { log.push_back("monitor"); });
    SetToolWindowCloser(ToolWindow::ElevationMatrix, [&] { log.push_back("grid"); });
    // The extra predicate reports whether the editor is in its picking mode. It is asked when a
    // menu opens, so changing pickMode later takes effect without registering again.
    SetToolWindowCloser(ToolWindow::ObjectEditor, [&] { log.push_back("object"); }, [&] { return pickMode; });
    SetToolWindowCloser(ToolWindow::RadioLink, [&] { log.push_back("link"); });
    frmMain w;
    w.show();

    // Opening a top-level menu closes the tool windows, the object editor only while picking.
    emit w.menu(3)->aboutToShow();
    // The order is that of the window code, not of the registration above, where the monitor came
    // first. With pickMode false the object editor stays open.
    EXPECT_EQ(log, (std::vector<std::string>{"grid", "link", "monitor"}));
    log.clear();
    pickMode = true;
    emit w.menu(7)->aboutToShow();
    EXPECT_EQ(log, (std::vector<std::string>{"grid", "link", "object", "monitor"}));

    // CleanNet: the object editor in any mode, then the tool windows, then every child window.
    pickMode = false;
    log.clear();
    QMdiSubWindow* child = w.MdiArea->addSubWindow(new QLabel(QStringLiteral("x")));
    child->show();
    MainHooks().offerSave = [] { return false; };
    EXPECT_FALSE(w.CleanNet());
    EXPECT_EQ(log, (std::vector<std::string>{"object", "grid", "link", "monitor"}));
    EXPECT_TRUE(child->isHidden());
    EXPECT_EQ(BusyState, 0);

    // A cancel (by the answer or by BusyState 0) closes nothing else.
    QMdiSubWindow* other = w.MdiArea->addSubWindow(new QLabel(QStringLiteral("y")));
    other->show();
    // Returns false, the answer for going on, but clears BusyState as Stop does. It was 1 when the
    // dialog opened, so finding 0 afterwards must count as a cancel, and the child window stays.
    MainHooks().offerSave = [] {
        BusyState = 0;
        return false;
    };
    EXPECT_TRUE(w.CleanNet());
    EXPECT_FALSE(other->isHidden());
    EXPECT_EQ(BusyState, 0);
}

TEST_F(FrmMainTest, StatusBarShowsTheBusyStateAndFollowsTheLayoutRule) {
    StoreRect("0", "0", "9000", "6000");
    frmMain w;
    w.show();
    w.LayoutToolbar();
    // Panes: lamps 1550 twips, then two panes of (W - 140 - 1550 - 240) / 2, at least 1000 twips.
    const double W = PixelsToTwipsX(w.width());
    // For a window 600 pixels wide at 15 twips per pixel W is 9000: 9000 - 140 - 1550 - 240 =
    // 7070, half is 3535 twips, or 236 pixels after rounding. The lower bound of 1000 twips takes
    // effect once W falls below about 3930.
    const int pane = Px(std::max(1000.0, std::round((W - 140 - 1550 - 240) / 2)));
    EXPECT_EQ(w.Picture3(0)->width(), Px(1550));
    EXPECT_EQ(w.Picture3(1)->x(), w.Picture3(0)->width());
    EXPECT_EQ(w.Picture3(1)->width(), pane);
    EXPECT_EQ(w.Picture3(2)->x(), w.Picture3(1)->x() + pane);
    EXPECT_EQ(w.Picture3(3)->x(), Px(W - 240 - 140));
    EXPECT_FALSE(w.Picture3(3)->isHidden()) << "grip shown in the normal state";
    // Shape1(1) is the full track of the progress bar and Shape1(0) its filled part. The track is
    // as wide as the inside of a pane less 480 and 80 twips, 32 and 5 pixels at 15 twips per
    // pixel.
    EXPECT_EQ(w.Shape1(1)->width(), w.Picture3(2)->contentsRect().width() - Px(480) - Px(80));

    // Busy: menus off, Stop on; progress at 40 %; back to idle.
    w.LockUi(true);
    for (int i = 1; i <= 7; ++i) EXPECT_FALSE(w.menu(i)->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuStop->isEnabled());
    w.ShowProgressBar(40);
    w.ShowReadout("40%");
    EXPECT_FALSE(w.Shape1(0)->isHidden());
    EXPECT_NEAR(w.Shape1(0)->width(), w.Shape1(1)->width() * 0.4, 1.0);
    // LockUi was called without BeginTask, so the test itself supplies the busy value that Stop
    // has to clear.
    BusyState = 6;
    w.mnuStop->trigger();
    EXPECT_EQ(BusyState, 0) << "Stop cancels the task";
    w.HideProgressBar();
    w.LockUi(false);
    EXPECT_TRUE(w.Shape1(0)->isHidden());
    EXPECT_TRUE(w.menu(1)->menuAction()->isEnabled());
    EXPECT_FALSE(w.mnuStop->isEnabled());

    // The status text goes through SetStatusText into Label2.
    SetStatusText("  Finalizado.  ");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Finalizado."));

    // View > "Barra de status" hides and shows the strip.
    EXPECT_TRUE(w.StatusBarVisible());
    w.mnuViewStatusBar->trigger();
    EXPECT_FALSE(w.StatusBarVisible());
    EXPECT_FALSE(w.mnuViewStatusBar->isChecked());
    w.mnuViewStatusBar->trigger();
    EXPECT_TRUE(w.StatusBarVisible());
    w.mnuMouseCoor->trigger();
    EXPECT_FALSE(w.mnuMouseCoor->isChecked());

    // Maximised: no grip.
    w.showMaximized();
    w.LayoutToolbar();
    EXPECT_TRUE(w.Picture3(3)->isHidden());
}

TEST_F(FrmMainTest, StatusBarPanesEndAtTheGripAndHoldTheirTextsAtAnyWidth) {
    StoreRect("0", "0", "9000", "6000");
    frmMain w;
    w.show();
    const std::string readout = L("22°30'00\"S  047°00'00\"O   x=120 y=90 Mapa= 643m Água");
    const std::string status = L("Gravando configurações...");
    // 300 px: the two panes of at least 1000 twips each no longer fit beside the lamps.
    for (int px : {300, 420, 600, 900, 1600}) {
        SCOPED_TRACE(px);
        w.resize(px, 400);
        w.LayoutToolbar();
        w.ShowReadout(readout);
        w.ShowStatus(status);
        const QRect lamps = w.Picture3(0)->geometry(), r = w.Picture3(1)->geometry(), st = w.Picture3(2)->geometry();
        // QRect::right() is x + width - 1, so the + 1 means that the panes touch with no gap and
        // no overlap.
        EXPECT_EQ(r.x(), lamps.right() + 1);
        EXPECT_EQ(st.x(), r.right() + 1);
        EXPECT_LT(st.right(), w.Picture3(3)->x()) << "the status pane ends before the grip";
        EXPECT_EQ(w.Line1->width(), w.width());
        // Each text between its pane's frame lines, the progress bar inside the readout pane.
        for (auto [label, pane] : {std::pair{w.Label1, w.Picture3(1)}, std::pair{w.Label2, w.Picture3(2)}}) {
            const QRect inside = pane->contentsRect(), g = label->geometry();
            EXPECT_EQ(g.top(), inside.top());
            EXPECT_EQ(g.bottom(), inside.bottom());
            // Wide enough for both texts side by side (600 px is not): each whole in its pane.
            if (px >= 900) {
                EXPECT_TRUE(inside.contains(g)) << label->text().toStdString() << ": x " << g.x() << ".." << g.right()
                                                << " in " << inside.x() << ".." << inside.right();
            }
        }
        EXPECT_LE(w.Shape1(1)->x() + w.Shape1(1)->width(), w.Picture3(1)->contentsRect().right() + 1);
        w.ShowReadout("Pronto");
        w.ShowStatus("-");
    }
}

// A status of several parts, cut by its pane at the window's width, shows whole in its tip.
TEST_F(FrmMainTest, AStatusLongerThanItsPaneIsWholeInItsTip) {
    StoreRect("0", "0", "9000", "6000");
    frmMain w;
    w.show();
    w.resize(600, 400);
    w.LayoutToolbar();
    const std::string notice = L("Pontos sem altitude no arquivo (terreno usado): 12 de 35 pontos do arquivo; ") +
                               L("Altitudes implausíveis no arquivo (mais de 100 m abaixo do terreno): 6 de 35 pontos do arquivo");
    w.ShowStatus(notice);
    // The label keeps the width of the whole text and is clipped by its pane, so the tip is the
    // place where the rest can be read.
    EXPECT_GT(w.Label2->width(), w.Picture3(2)->contentsRect().width()) << "the pane cuts it";
    EXPECT_EQ(w.Label2->toolTip(), ToQ(notice));
    w.ShowStatus("-");
    EXPECT_EQ(w.Label2->toolTip(), QStringLiteral("-"));
}

TEST_F(FrmMainTest, TimerTicksDriveLampsAndTheGripResizes) {
    StoreRect("0", "0", "9000", "6000");
    frmMain w;
    w.setEnabled(true);  // as the start-up leaves it
    w.show();
    w.SetLampVisible(1, true);
    w.SetLampColour(1, kLampBright);
    MainValues.LampUntil[1] = 1;  // long past
    // Calls the tick directly instead of waiting for the QTimer. The expired lamp goes dark green
    // but stays visible: its colour follows the time limit, its visibility follows SetLampVisible.
    w.Poll().Tick();
    EXPECT_EQ(w.LampColour(1), kLampDarkGreen);
    EXPECT_FALSE(w.Label3(1)->isHidden());
    EXPECT_TRUE(w.Label3(0)->isHidden()) << "a lamp shows only while its source is open";

    const QSize before = w.size();
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The release is 20 pixels right of the press and 10 below it, in local and global coordinates
    // alike, and the window must grow by exactly that.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(25, 15), QPointF(25, 15), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(w.Grip, &down);
    QApplication::sendEvent(w.Grip, &up);
    EXPECT_EQ(w.size(), before + QSize(20, 10));
}

// Writes two pictures, one idle and one during a task. The assertions cover only that they were
// saved, not what they show.
TEST_F(FrmMainTest, ScreenshotOfTheMainWindow) {
    StoreRect("0", "0", "11000", "6500");
    frmMain w;
    w.setEnabled(true);
    w.show();
    auto* pic = new QLabel(QStringLiteral("  ..\\mapa.bmp  "));
    pic->setAlignment(Qt::AlignCenter);
    QMdiSubWindow* sub = w.MdiArea->addSubWindow(pic);
    sub->setWindowTitle(QStringLiteral("..\\mapa.bmp"));
    sub->resize(260, 180);
    sub->show();
    for (int i = 0; i < 3; ++i) w.SetLampVisible(i, true);
    w.SetLampColour(0, kLampBright);
    w.SetLampColour(1, kLampDarkGreen);
    w.ShowReadout(L("23°32'51.0\"S 046°38'10.0\"W  GG66QL  Alt=760 m"));
    SetStatusText("Pronto");
    w.LayoutToolbar();
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QString::fromStdString(ArtifactDir() + "/frmMain.png")));

    // During a task: progress in the readout pane.
    w.LockUi(true);
    w.ShowReadout("40%");
    w.ShowProgressBar(40);
    SetStatusText(L("Extraindo dados SRTM..."));
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(QString::fromStdString(ArtifactDir() + "/frmMain_busy.png")));
    w.LockUi(false);
    SetStatusText("");
}

TEST_F(FrmMainTest, LongTaskProtocolDrivesTheWindow) {
    frmMain w;
    w.show();
    ASSERT_TRUE(BeginTask(3));
    EXPECT_EQ(LangToUtf8(StatusText()), "Abrindo arquivo de mapa...");
    EXPECT_EQ(w.Label2->text(), QStringLiteral("Abrindo arquivo de mapa..."));
    EXPECT_FALSE(w.menu(2)->menuAction()->isEnabled());
    EXPECT_TRUE(w.mnuStop->isEnabled());
    // The percentage is taken against TaskTotal, which has to be set before SetProgress: 100 of
    // 200 gives "50%".
    TaskTotal = 200;
    SetProgress(100);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("50%"));
    EXPECT_FALSE(w.Shape1(0)->isHidden());
    // A close request during the task only stops it.
    MainValues.StartupDone = true;
    // The refused close sets BusyState to 0, and the EndTask that follows then reports the
    // cancellation as the status. The menus, Stop and the progress bar are checked after EndTask,
    // the call that closes the protocol.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(BusyState, 0);
    EndTask();
    EXPECT_EQ(w.Label2->text(), QString::fromUtf8("Cancelado pelo usuário"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Pronto"));
    EXPECT_TRUE(w.Shape1(0)->isHidden());
    EXPECT_TRUE(w.menu(2)->menuAction()->isEnabled());
    EXPECT_FALSE(w.mnuStop->isEnabled());
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}
