#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Records what the busy code asks of the main window, texts in UTF-8.
class RecordingHost : public BusyHost {
public:
    std::vector<std::string> events;
    std::vector<std::string> statuses;
    std::string readout;
    int bars = 0;
    int lastBar = -1;
    bool barShown = false;
    bool statusBarVisible = true;
    bool locked = false;
    int redraws = 0;
    int layouts = 0;

    void LockUi(bool busy) override {
        locked = busy;
        events.push_back(busy ? "lock" : "unlock");
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(LangToUtf8(text)); }
    void ShowReadout(const std::string& text) override { readout = LangToUtf8(text); }
    void ShowProgressBar(int percent) override {
        ++bars;
        lastBar = percent;
        barShown = true;
    }
    void HideProgressBar() override { barShown = false; }
    bool StatusBarVisible() const override { return statusBarVisible; }
    void RedrawCurrentPicture() override { ++redraws; }
    void LayoutMainWindow() override { ++layouts; }
};

class BusyTest : public ::testing::Test {
protected:
    RecordingHost host;
    double now = 0;
    int overlayClears = 0;
    int downloadAborts = 0;
    TaskSizes sizes;

    void SetUp() override {
        static double base = 10000;
        base += 1000;  // a fresh time for every test, past any redraw time kept from the last one
        now = base;
        test::ScriptedUi().Clear();
        BusyState = 0;
        TaskTotal = 100;
        TaskFileCount = 0;
        TaskFileIndex = 0;
        JobPaused = JobSlow = false;
        sizes = TaskSizes{};
        sizes.columns = 1000;
        sizes.rows = 500;
        sizes.mergeTargetHeight = 300;
        sizes.pictureWidth = 600;
        sizes.pictureHeight = 300;
        sizes.highestUnit = 42;
        SetBusyHost(&host);
        SetBusyClock([this] { return now; });
        SetTaskSizesHook([this] { return sizes; });
        SetClearOverlaysHook([this] { ++overlayClears; });
        SetAbortDownloadHook([this] { ++downloadAborts; });
    }
    void TearDown() override {
        test::ScriptedUi().Clear();
        BusyState = 0;
        SetBusyHost(nullptr);
        SetBusyClock(nullptr);
        SetTaskSizesHook(nullptr);
        SetClearOverlaysHook(nullptr);
        SetAbortDownloadHook(nullptr);
    }
    std::string Status() const { return LangToUtf8(StatusText()); }
};

// One picture's network drawing as the pictures' owner keeps it: drawn on it, owed back to it.
// The overlay clearing wipes it; the give-back settles what was owed, runs draw and draws it.
struct OnePictureDrawing {
    bool drawn = false, owed = false;
    void Install(int& overlayClears, std::function<void()> draw) {
        SetClearOverlaysHook([this, &overlayClears] {
            ++overlayClears;
            drawn = false;
        });
        SetNetDrawingHooks({[this] {
                                owed = owed || drawn;
                                return drawn;
                            },
                            [this] { return owed; },
                            [this, draw] {
                                owed = false;
                                draw();
                                drawn = true;
                            }});
    }
};

}  // namespace

TEST_F(BusyTest, ProgressPercentagesRoundHalvesToEvenAndClamp) {
    struct Case {
        float total;
        double value;
        int percent;
    } cases[] = {
        {0, 0.37, 37},      // no total: the value is the fraction
        {100, 37, 37},     {200, 73, 36},  // 36.5 -> 36
        {200, 75, 38},                      // 37.5 -> 38
        {100, 1e9, 100},   {100, 0.0001, 1}, {-5, 0.5, 50},
    };
    for (const Case& c : cases) {
        TaskTotal = c.total;
        now += 1;
        SetProgress(c.value);
        EXPECT_EQ(ProgressPercent(), c.percent) << c.value << "/" << c.total;
        EXPECT_EQ(host.lastBar, c.percent);
        EXPECT_EQ(host.readout, std::to_string(c.percent) + "%");
        EXPECT_TRUE(host.barShown);
    }
}

TEST_F(BusyTest, ValuesNotAbovZeroHideTheBarAndKeepTheText) {
    TaskTotal = 100;
    SetProgress(42);
    ASSERT_TRUE(host.barShown);
    for (double v : {0.0, -3.0, std::nan("")}) {
        host.barShown = true;
        SetProgress(v);
        EXPECT_FALSE(host.barShown) << v;
        EXPECT_EQ(host.readout, "42%");
        EXPECT_EQ(ProgressPercent(), 42);
    }
}

TEST_F(BusyTest, RedrawsAtMostEveryHalfSecondForOnePercentage) {
    TaskTotal = 100;
    SetProgress(10);
    const int first = host.bars;
    now += 0.2;
    SetProgress(10.2);  // same 10 %, within 0.5 s
    EXPECT_EQ(host.bars, first);
    SetProgress(11);  // a new percentage always draws
    EXPECT_EQ(host.bars, first + 1);
    now += 0.6;
    SetProgress(11);  // the same percentage after 0.5 s draws again
    EXPECT_EQ(host.bars, first + 2);
    // A hidden status bar draws nothing.
    host.statusBarVisible = false;
    SetProgress(50);
    EXPECT_EQ(host.bars, first + 2);
    EXPECT_EQ(ProgressPercent(), 50);
}

TEST_F(BusyTest, BeginTaskFromIdleEntersBusyMode) {
    ASSERT_TRUE(BeginTask(4));
    EXPECT_EQ(BusyState, 4);
    EXPECT_TRUE(host.locked);
    EXPECT_EQ(overlayClears, 1);
    EXPECT_EQ(Status(), "Calculando estatísticas do mapa...");
    EXPECT_EQ(TaskTotal, 1000.0f);
    EXPECT_EQ(host.readout, "1%");
    EXPECT_GE(test::ScriptedUi().yields, 100);
    EndTask();
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(host.locked);
    EXPECT_FALSE(host.barShown);
    EXPECT_EQ(Status(), "Finalizado.");
    EXPECT_EQ(host.readout, "Pronto");
    EXPECT_EQ(downloadAborts, 1);
    EXPECT_EQ(host.layouts, 1);

    // Code 11 keeps the network drawing.
    ASSERT_TRUE(BeginTask(11));
    EndTask();
    EXPECT_EQ(overlayClears, 1);
}

TEST_F(BusyTest, StatusTextsAndTotalsOfEveryCode) {
    TaskFileCount = 7;
    struct Case {
        int code;
        const char* text;
        float total;  // -1: left as it was
    } cases[] = {
        {1, "Compondo imagem 2D do mapa...", 500},
        {2, "Extraindo dados GTOPO30...", 500},
        {3, "Abrindo arquivo de mapa...", 512},
        {4, "Calculando estatísticas do mapa...", 1000},
        {5, "Extraindo dados de cobertura terrestre...", 500},
        {6, "Extraindo dados DTED...", 7},
        {7, "Compondo imagem 3D do mapa...", 500000},
        {9, "Compondo imagem de observação...", -1},
        {10, "Mesclando imagens...", 300},
        {11, "Calculando dados de cobertura...", -1},
        {12, "Compondo imagem 2D estereo...", 500},
        {13, "Mesclando mapa Quo Vadis...", 7},
        {14, "Extraindo dados SRTM...", 7},
        {15, "Forçando escala de cinza...", 6},  // (1 + 600 \ 256) × (1 + 300 \ 256)
        {16, "Extraindo dados GLOBE...", 500},
        {17, "Extraindo dados BIL...", 500},
        {18, "Modificando imagem 2D...", 500},
        {19, "Baixando arquivo da internet...", 100},
        {20, "Extraindo dados de altitude e calculando enlaces de rede...", 42},
        {8, nullptr, -1},
    };
    for (const Case& c : cases) {
        SetStatusText(L("antes"));
        TaskTotal = 12345;
        BeginTask(c.code);
        EXPECT_EQ(Status(), c.text ? c.text : "antes") << c.code;
        EXPECT_EQ(TaskTotal, c.total < 0 ? 12345.0f : c.total) << c.code;
        EndTask();
    }
    // An unset merge target leaves the total as it was.
    sizes.mergeTargetHeight = -1;
    TaskTotal = 77;
    BeginTask(10);
    EXPECT_EQ(TaskTotal, 77.0f);
    EndTask();
}

TEST_F(BusyTest, ProgressCallbackOnEveryEighthCount) {
    ASSERT_TRUE(BeginTask(4));
    const int yieldsBefore = test::ScriptedUi().yields;
    EXPECT_EQ(TaskProgressCallback(12), 1);
    EXPECT_EQ(ProgressPercent(), 1) << "12 is no multiple of 8";
    EXPECT_GT(test::ScriptedUi().yields, yieldsBefore);
    EXPECT_EQ(TaskProgressCallback(16), 1);
    EXPECT_EQ(ProgressPercent(), 2);  // 16 of 1000 columns = 1.6 %
    EndTask();

    // Task 6 with 3 of 10 files done and 1000 columns: 3 + 16 / 1000 = 3.016 of 10 -> 30 %.
    TaskFileCount = 10;
    ASSERT_TRUE(BeginTask(6));
    EXPECT_EQ(TaskTotal, 10.0f);
    TaskFileIndex = 3;
    TaskProgressCallback(16);
    EXPECT_EQ(ProgressPercent(), 30);
    EndTask();

    // Task 14, one file: the fraction of rows (248 / 500 = 49.6 %).
    TaskFileCount = 1;
    BeginTask(14);
    TaskProgressCallback(248);
    EXPECT_EQ(ProgressPercent(), 50);
    EndTask();
    // Several files: the file count, never less than 0.001.
    TaskFileCount = 4;
    BeginTask(14);
    now += 1;
    TaskProgressCallback(400);
    EXPECT_EQ(ProgressPercent(), 1);
    TaskFileIndex = 2;
    TaskProgressCallback(0);
    EXPECT_EQ(ProgressPercent(), 50);
    EndTask();

    // Task 5 reports the file index; task 9 adds half a total per file; task 12 redraws the picture.
    BeginTask(5);
    TaskFileIndex = 250;
    TaskProgressCallback(8);
    EXPECT_EQ(ProgressPercent(), 50);  // 250 of 500 rows
    EndTask();
    TaskTotal = 200;
    BeginTask(9);
    TaskFileIndex = 1;
    TaskProgressCallback(24);  // 24 + 200 × 1 × 0.5 = 124 of 200
    EXPECT_EQ(ProgressPercent(), 62);
    EndTask();
    BeginTask(12);
    TaskProgressCallback(8);
    TaskProgressCallback(9);
    EXPECT_EQ(host.redraws, 1);
    EndTask();

    // Idle or cancelled: the callback says stop.
    EXPECT_EQ(TaskProgressCallback(8), 0);
}

TEST_F(BusyTest, TaskCancelledFromAYieldEndsCancelled) {
    ASSERT_TRUE(BeginTask(1));
    int calls = 0;
    test::ScriptedUi().yieldAction = [&] {
        if (++calls == 5) StopTask();  // the Stop button, pressed while the task lets events through
    };
    int steps = 0;
    for (int n = 0; n < 1000; ++n) {
        ++steps;
        if (TaskProgressCallback(n) == 0) break;
    }
    EXPECT_LT(steps, 1000);
    EXPECT_EQ(BusyState, 0);
    EndTask();
    EXPECT_EQ(Status(), "Cancelado pelo usuário");
    EXPECT_EQ(host.readout, "Pronto");
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(host.locked);
}

TEST_F(BusyTest, PauseAndSlowDownToggleWithTheirStatus) {
    AppTitle = "Vantrel";
    ASSERT_TRUE(BeginTask(1));
    EXPECT_TRUE(TaskKeyPress('s'));
    EXPECT_TRUE(JobSlow);
    EXPECT_EQ(Status(), "Vantrel lento");

    // Space pauses; the pause holds inside the key's yield until Space is pressed again.
    host.statuses.clear();
    int rounds = 0;
    test::ScriptedUi().yieldAction = [&] {
        if (JobPaused && ++rounds == 3) TaskKeyPress(' ');
    };
    EXPECT_TRUE(TaskKeyPress(' '));
    EXPECT_FALSE(JobPaused);
    EXPECT_EQ(rounds, 3);
    ASSERT_GE(host.statuses.size(), 2u);
    EXPECT_EQ(host.statuses[0], "Vantrel lento pausado");
    EXPECT_EQ(Status(), "Vantrel lento");
    test::ScriptedUi().yieldAction = nullptr;

    EXPECT_TRUE(TaskKeyPress('S'));
    EXPECT_FALSE(JobSlow);
    EXPECT_EQ(Status(), "Vantrel normal");

    // Paused at normal speed, then cancelled while paused: the pause ends with the task.
    test::ScriptedUi().yieldAction = [&] { TaskKeyPress(27); };
    EXPECT_TRUE(TaskKeyPress(' '));
    EXPECT_EQ(host.statuses.back(), "Vantrel normal pausado");
    EXPECT_EQ(BusyState, 0);
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_FALSE(TaskKeyPress(' ')) << "keys do nothing while idle";
    JobYield(false);
    EXPECT_FALSE(JobPaused) << "an idle yield clears the pause request";
    EndTask();
    EXPECT_EQ(Status(), "Cancelado pelo usuário");

    // BeginTask clears both requests.
    JobPaused = JobSlow = true;
    BeginTask(3);
    EXPECT_FALSE(JobPaused);
    EXPECT_FALSE(JobSlow);
    EndTask();
}

TEST_F(BusyTest, SecondTaskFromAnEventDuringEntryIsRefused) {
    int stateAtFirstYield = -1;
    int refused = 0, attempts = 0;
    test::ScriptedUi().yieldAction = [&] {
        if (stateAtFirstYield < 0) stateAtFirstYield = BusyState;
        if (attempts < 3) {
            ++attempts;
            if (!BeginTask(10)) ++refused;
        }
    };
    ASSERT_TRUE(BeginTask(1));
    EXPECT_EQ(stateAtFirstYield, 1) << "busy before the first event round";
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(BusyState, 1);
    EXPECT_EQ(Status(), "Compondo imagem 2D do mapa...");
    EXPECT_EQ(TaskTotal, 500.0f);
    test::ScriptedUi().yieldAction = nullptr;
    EndTask();
    EXPECT_EQ(BusyState, 0);
}

TEST_F(BusyTest, NestedStepOfTheRunningTaskTakesTheNewCode) {
    ASSERT_TRUE(BeginTask(1));
    TaskFileIndex = 5;
    EXPECT_FALSE(BeginTask(10)) << "the outer task owns busy mode";
    EXPECT_EQ(BusyState, 10);
    EXPECT_EQ(Status(), "Mesclando imagens...");
    EXPECT_EQ(TaskTotal, 300.0f);
    EXPECT_EQ(TaskFileIndex, 5);
    EXPECT_EQ(overlayClears, 1);
    EndTask();
    EXPECT_EQ(BusyState, 0);
}

TEST_F(BusyTest, CancelDuringEntryIsKept) {
    bool cancelled = false;
    test::ScriptedUi().yieldAction = [&] {
        if (!cancelled) {
            cancelled = true;
            TaskKeyPress(27);  // Esc in a picture window
        }
    };
    BeginTask(1);
    EXPECT_EQ(BusyState, 0);
    test::ScriptedUi().yieldAction = nullptr;
    EndTask();
    EXPECT_EQ(Status(), "Cancelado pelo usuário");
}

TEST_F(BusyTest, PauseRunsEventsUntilTheTimeHasPassed) {
    test::ScriptedUi().yieldAction = [&] { now += 0.25; };
    Pause(1.0);
    EXPECT_EQ(test::ScriptedUi().yields, 4);
    test::ScriptedUi().yields = 0;
    Pause(0);
    EXPECT_EQ(test::ScriptedUi().yields, 1) << "events run at least once";
    test::ScriptedUi().yields = 0;
    Pause(std::nan(""));
    EXPECT_EQ(test::ScriptedUi().yields, 1);
}

TEST_F(BusyTest, StatusTextIsTrimmed) {
    SetStatusText(L("  Gravando configurações...  "));
    EXPECT_EQ(Status(), "Gravando configurações...");
    EXPECT_EQ(host.statuses.back(), "Gravando configurações...");
}

TEST_F(BusyTest, RegistersWithTheSupportLibraryWhenLoaded) {
    // Without the library the registration does nothing; with it, BeginTask hands the callback over.
    Support().Unload();
    ASSERT_TRUE(BeginTask(3));
    EndTask();
    if (!Support().Load(std::string(VANTREL_BIN_DIR) + "/")) GTEST_SKIP() << "libvnwdlx32.so not built";
    ASSERT_TRUE(BeginTask(3));
    EXPECT_EQ(Support().InterfaceVersion(), 37);
    EndTask();
    Support().Unload();
}

// No task ends that never began: an end without a begin says nothing, unlocks nothing and gives
// nothing back, and leaves the busy state idle; a task that began ends once.
TEST_F(BusyTest, AnEndWithoutABeginEndsNothing) {
    int draws = 0;
    SetNetDrawingHooks({[] { return true; }, [] { return true; }, [&draws] { ++draws; }});
    SetStatusText(L("Nenhuma imagem 2D válida"));
    const size_t statuses = host.statuses.size();
    EndTask();
    EXPECT_EQ(Status(), "Nenhuma imagem 2D válida");
    EXPECT_EQ(host.statuses.size(), statuses) << "nothing said";
    EXPECT_EQ(draws, 0);
    BusyState = 7;  // a busy state set without a task
    EndTask();
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(Status(), "Nenhuma imagem 2D válida");
    // Begun, stopped and ended: "Cancelado pelo usuário" once; a second end says nothing more.
    ASSERT_TRUE(BeginTask(12));
    StopTask();
    EndTask();
    EXPECT_EQ(Status(), "Cancelado pelo usuário");
    SetStatusText(L("outra coisa"));
    EndTask();
    EXPECT_EQ(Status(), "outra coisa");
    SetNetDrawingHooks({});
}

// A task begun under a hold leaves the pictures as the holding command drew them (its keep
// question still to come); without a hold, a task clears them.
TEST_F(BusyTest, ATaskUnderAHoldLeavesTheHoldersDrawing) {
    int draws = 0;
    OnePictureDrawing pic;
    pic.drawn = true;
    pic.Install(overlayClears, [&draws] { ++draws; });
    {
        const NetDrawingHold hold;
        EXPECT_EQ(overlayClears, 1) << "the hold takes the drawing off";
        ASSERT_TRUE(BeginTask(1));
        EXPECT_EQ(overlayClears, 1) << "the holder's drawing stays for its keep question";
        EndTask();
        EXPECT_EQ(draws, 0);
    }
    EXPECT_EQ(draws, 1) << "given back once, at the hold's end";
    ASSERT_TRUE(BeginTask(1));
    EXPECT_EQ(overlayClears, 2) << "a task of its own clears the pictures";
    EndTask();
    EXPECT_EQ(draws, 2);
    SetNetDrawingHooks({});
}

// The progress callback outside any task answers "stop", except for a library call made outside
// one (LibraryCallOutsideTask), which goes on without letting events through; inside a task the
// call changes nothing: a Stop still stops.
TEST_F(BusyTest, ALibraryCallOutsideATaskGoesOn) {
    EXPECT_EQ(TaskProgressCallback(8), 0);
    const int yields = test::ScriptedUi().yields;
    {
        const LibraryCallOutsideTask call;
        EXPECT_EQ(TaskProgressCallback(8), 1);
        EXPECT_EQ(TaskProgressCallback(9), 1);
        EXPECT_EQ(test::ScriptedUi().yields, yields) << "no events let through";
        ASSERT_TRUE(BeginTask(1));
        EXPECT_EQ(TaskProgressCallback(8), 1);
        StopTask();
        EXPECT_EQ(TaskProgressCallback(8), 0) << "a Stop inside a task stops the call";
        EndTask();
    }
    EXPECT_EQ(TaskProgressCallback(8), 0);
}

// What a task takes off the map pictures, its end gives back on every path, once, unless the
// task's own result replaced it; the drawing given back is a task of its own that leaves the
// status line as the ended task said it.
TEST_F(BusyTest, TheEndOfATaskGivesTheNetworkDrawingBack) {
    int draws = 0;
    std::string statusDuringDraw;
    OnePictureDrawing pic;
    // The real drawing is a task of its own (code 20).
    pic.Install(overlayClears, [&] {
        const TaskBegin t = BeginTask(20);
        ++draws;
        statusDuringDraw = Status();
        if (t.started()) EndTask();
    });
    const struct Case {
        const char* what;
        bool drawnBefore;
        int code;
        std::function<void()> during;  // what the task does between its begin and its end
        int draws;
        std::string status;
    } cases[] = {
        {"finished", true, 1, {}, 1, "Finalizado."},
        {"cancelled", true, 1, [] { StopTask(); }, 1, "Cancelado pelo usuário"},
        {"failed", true, 18, [] { NoteTaskFailure("Falhou"); }, 1, "Falhou"},
        {"its result replaced the drawing", true, 1, [&pic] { pic.owed = false; }, 0, "Finalizado."},
        {"coverage data drawn over it (code 11 takes nothing)", true, 11, {}, 0, "Finalizado."},
        {"nothing drawn before", false, 1, {}, 0, "Finalizado."},
        {"a nested step", true, 4, [] { BeginTask(1); }, 1, "Finalizado."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pic.drawn = c.drawnBefore;
        draws = 0;
        statusDuringDraw.clear();
        ASSERT_TRUE(BeginTask(c.code));
        EXPECT_EQ(pic.drawn, c.code == 11 && c.drawnBefore) << "taken off while the task runs";
        if (c.during) c.during();
        EndTask();
        EXPECT_EQ(draws, c.draws);
        EXPECT_EQ(pic.drawn, c.drawnBefore && (c.draws == 1 || c.code == 11));
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(BusyState, 0);
        EXPECT_FALSE(NetDrawingTaken());
        EXPECT_FALSE(host.locked);
    }

    // A hold over two tasks: nothing given back between them, once at its end.
    pic.drawn = true;
    draws = 0;
    {
        const NetDrawingHold hold;
        EXPECT_FALSE(pic.drawn);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(BeginTask(1));
            EndTask();
            EXPECT_EQ(draws, 0) << "given back before the command's end";
        }
        EXPECT_TRUE(NetDrawingTaken());
    }
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(pic.drawn);
    EXPECT_EQ(Status(), "Finalizado.") << "the drawing given back left the status line alone";
    EXPECT_EQ(statusDuringDraw, "Finalizado.") << "the drawing's own task showed its status";
    SetNetDrawingHooks({});
}
