/*
 * Drives PollTimer tick by tick with a hand-set clock and checks which steps run, in what order
 * and how often. TickAt sets the time and calls Tick(); host and sources are recorders that append
 * their actions to one shared log, so a test compares a whole sequence or counts entries by
 * prefix. Further input lies in globals such as GPSstatus, BusyState and MainValues, which the
 * fixture resets. Times are seconds of the day, and a time lower than at the last tick is taken as
 * midnight, so a test moves the clock forward unless it means that.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "mainwindow/polltimer.h"
#include "mainwindow/tilefiles.h"

using namespace vantrel;

namespace {

using Log = std::vector<std::string>;

// Queries such as SplashShown and LinkWindowShown answer from fields a test sets and leave no log
// entry; the actions are logged. YieldEvents logs first and then calls onYield, which is where a
// test can re-enter the timer.
struct RecordingHost : PollHost {
    Log& log;
    bool splash = false;
    std::string splashLine;
    bool linkShown = false;
    std::function<void()> onYield;
    explicit RecordingHost(Log& l) : log(l) {}
    bool SplashShown() override { return splash; }
    void AppendSplashDot() override { log.push_back("splash-dot"); }
    std::string SplashStatusLine() override { return splashLine; }
    void SetSplashStatusLine(const std::string& t) override {
        splashLine = t;
        log.push_back("splash-status " + t);
    }
    void SetLampColour(int lamp, uint32_t colour) override {
        log.push_back("lamp " + std::to_string(lamp) + " " + std::to_string(colour));
    }
    void HidePictureInfoLabels() override { log.push_back("hide-info"); }
    void DrawOwnUnit(int16_t unit, int mode) override {
        log.push_back("draw " + std::to_string(unit) + " " + std::to_string(mode));
    }
    void RedrawNetworks() override { log.push_back("redraw"); }
    bool LinkWindowShown() override { return linkShown; }
    void RecomputeLink() override { log.push_back("link"); }
    void YieldEvents() override {
        log.push_back("yield");
        if (onYield) onYield();
    }
};

struct RecordingSources : LivePositionSources {
    Log& log;
    std::deque<std::string> replay;
    bool replayOpen = true;
    bool gps = false;
    int datagrams = 0;
    int aprs = 0;
    explicit RecordingSources(Log& l) : log(l) {}
    bool ReplayLogOpen() override { return replayOpen; }
    bool ReplayLogAtEnd() override { return replay.empty(); }
    // Needs a line in the queue: front() on an empty deque is undefined, so the caller has to ask
    // ReplayLogAtEnd first.
    std::string ReadReplayLine() override {
        std::string s = replay.front();
        replay.pop_front();
        return s;
    }
    void CloseReplayLog() override { log.push_back("replay-close"); }
    bool ParseNmea(const std::string& s) override {
        log.push_back("nmea " + s);
        return true;
    }
    bool PollGps() override {
        log.push_back("gps");
        return gps;
    }
    bool ReceiveUnitPosition() override {
        log.push_back("rx");
        // The failing call is logged as well, so draining n datagrams without reaching the limit
        // leaves n + 1 "rx" entries.
        return datagrams > 0 ? (--datagrams, true) : false;
    }
    void SendUnitPosition(int16_t unit) override { log.push_back("tx " + std::to_string(unit)); }
    bool PollAprs() override {
        log.push_back("aprs");
        if (aprs <= 0) return false;
        --aprs;
        // Running totals, reported through AprsLinesTaken and AprsBytesTaken, against which a
        // tick's budget is measured. They grow only on a successful poll.
        lines += linesPerPoll;
        bytes += bytesPerPoll;
        if (onAprs) onAprs();
        return true;
    }
    int64_t lines = 0, bytes = 0, linesPerPoll = 1, bytesPerPoll = 60;
    std::function<void()> onAprs;
    int64_t AprsLinesTaken() override { return lines; }
    int64_t AprsBytesTaken() override { return bytes; }
    void HoldAprsDisplay(bool hold) override { log.push_back(hold ? "hold" : "show"); }
};

class PollTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainValues = MainWindowValues{};
        UnitsMoved = false;
        BusyState = 0;
        GPSstatus = 0;
        GPSunit = 0;
        GPSplay = 2;
        GPStx = 60;
        GPSdraw = 10;
        AprsMode = 0;
        ClearIdleTileFiles();
        SetLivePositionSources(&sources);
    }
    void TearDown() override {
        SetLivePositionSources(nullptr);
        ClearIdleTileFiles();
        GPSstatus = 0;
        AprsMode = 0;
        BusyState = 0;
    }
    void TickAt(double t) {
        now = t;
        timer.Tick();
    }
    // Entries of the log that start with prefix.
    int Count(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 matches at the start only, so "draw" does not count "redraw"; a
        // prefix such as "tx 1" would count "tx 10" too.
        for (const std::string& s : log) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    // Declared first because host and sources hold references to it and members are built in this
    // order; timer comes last as it takes host and reads now.
    Log log;
    RecordingHost host{log};
    RecordingSources sources{log};
    double now = 0;
    PollTimer timer{host, [this] { return now; }};
};

}  // namespace

// The rule adds one interval, and if the result is earlier than now it takes now + interval
// instead: 100 + 10 = 110 stands at 110, but at 111 it becomes 121. A long gap thus costs one late
// run, not a burst of them.
TEST(AdvanceSchedule, CatchUpRule) {
    struct Case {
        double next, interval, now, expected;
    } cases[] = {
        {100, 10, 105, 110},   // on time: one interval on
        {100, 10, 110, 110},   // exactly at the new time: not behind
        {100, 10, 111, 121},   // fell behind: restart from now
        {0, 60, 5000, 5060},   // first run after a (re)start
    };
    for (const Case& c : cases) {
        double next = c.next;
        AdvanceSchedule(next, c.interval, c.now);
        EXPECT_DOUBLE_EQ(next, c.expected) << c.next << " " << c.now;
    }
}

TEST_F(PollTimerTest, StepsRunInOrder) {
    GPSstatus = 8 | 0x20;  // send and periodic redraw
    GPSunit = 3;
    AprsMode = 1;
    UnitsMoved = true;
    host.linkShown = true;
    sources.datagrams = 1;
    sources.aprs = 1;
    MainValues.LampUntil = {50, 0, 0};
    MainValues.PicInfoShownAt = 10;
    bool tileClosed = false;
    // The three callbacks tell whether the file is open, when it was last used, and how to close
    // it.
    RegisterIdleTileFile({[] { return true; }, [] { return 0.0; },
                          [&] {
                              tileClosed = true;
                              log.push_back("tile-close");
                          }});
    TickAt(100);
    // One datagram and one APRS line give two polls each, the second finding nothing, and a yield
    // follows each poll. Both aprs polls lie within one hold and show pair, and the idle file is
    // closed last.
    const Log expected = {"lamp 0 " + std::to_string(kLampDarkGreen),
                          "hide-info",
                          "gps",
                          "rx",
                          "yield",
                          "rx",
                          "yield",
                          "tx 3",
                          "redraw",
                          "link",
                          "hold",
                          "aprs",
                          "yield",
                          "aprs",
                          "yield",
                          "show",
                          "tile-close"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(tileClosed);
    EXPECT_FALSE(UnitsMoved);
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], 0);
    EXPECT_DOUBLE_EQ(MainValues.PicInfoShownAt, 0);
    EXPECT_DOUBLE_EQ(MainValues.NextSendTime, 160) << "0 + 60 fell behind: restarts from now";
    EXPECT_DOUBLE_EQ(MainValues.NextRedrawTime, 110);
    EXPECT_DOUBLE_EQ(timer.LastTickTime(), 100);
}

TEST_F(PollTimerTest, SplashOnlyAnimates) {
    host.splash = true;
    SetStatusText("Carregando");
    MainValues.LampUntil = {1, 0, 0};
    TickAt(100);
    TickAt(101);
    EXPECT_EQ(log, (Log{"splash-dot", "splash-status Carregando", "splash-dot"}));
    EXPECT_DOUBLE_EQ(timer.LastTickTime(), 0) << "no other step ran";
    SetStatusText("");
}

TEST_F(PollTimerTest, SchedulesFireOnceAfterAPauseAndThenKeepTheirInterval) {
    GPSstatus = 8 | 0x20;
    GPSunit = 1;
    UnitsMoved = true;
    TickAt(1000);  // both fire (times were 0)
    EXPECT_EQ(Count("tx"), 1);
    EXPECT_EQ(Count("redraw"), 1);
    for (double t = 1000.2; t < 1009.9; t += 0.2) TickAt(t);
    EXPECT_EQ(Count("tx"), 1);
    TickAt(1010.1);  // redraw due at 1010; no unit moved, so nothing is drawn
    EXPECT_EQ(Count("redraw"), 1);
    // The schedule moves on even though nothing was drawn: 1010 + 10 = 1020.
    EXPECT_DOUBLE_EQ(MainValues.NextRedrawTime, 1020);
    // A long pause: each schedule fires once and restarts from the present.
    UnitsMoved = true;
    // The due times were 1060 and 1020. One interval on gives 1120 and 1030, both behind 5000, so
    // they restart as 5060 and 5010 and the tick at 5000.2 finds nothing due.
    TickAt(5000);
    TickAt(5000.2);
    EXPECT_EQ(Count("tx"), 2);
    EXPECT_EQ(Count("redraw"), 2);
    EXPECT_DOUBLE_EQ(MainValues.NextSendTime, 5060);
    EXPECT_DOUBLE_EQ(MainValues.NextRedrawTime, 5010);
}

TEST_F(PollTimerTest, ZeroIntervalsDisableTheirSteps) {
    GPSstatus = 8 | 0x20;
    GPSunit = 1;
    UnitsMoved = true;
    GPStx = 0;
    GPSdraw = 0;
    for (double t = 100; t < 200; t += 7) TickAt(t);
    EXPECT_EQ(Count("tx"), 0);
    EXPECT_EQ(Count("redraw"), 0);
    EXPECT_TRUE(UnitsMoved) << "kept for a redraw once the interval is set again";

    // Replay with GPSplay 0 never advances.
    log.clear();
    GPSstatus = 2;
    GPSplay = 0;
    sources.replay = {"$GPRMC,1*00"};
    TickAt(300);
    EXPECT_EQ(Count("nmea"), 0);
    EXPECT_EQ(Count("gps"), 0) << "a replay suppresses GPS polling";
}

TEST_F(PollTimerTest, MidnightRestartsLitLampsAndSchedules) {
    GPSstatus = 8;
    GPSunit = 2;
    MainValues.LampUntil = {86399.5, 0, 0};  // lit just before midnight
    // Gives the timer a last tick time late in the day, without which the drop to 0.2 could not be
    // noticed as midnight.
    TickAt(86399.0);
    MainValues.NextSendTime = 86420;  // due after midnight in the old day's terms
    log.clear();
    // The lit lamp and the schedule are moved to now, 0.2, but do not fire: a time equal to now
    // has not passed yet. The tick at 0.4 finds both due, and the send schedule goes on to 0.2 +
    // 60 = 60.2.
    TickAt(0.2);  // the next day
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], 0.2);
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[1], 0) << "a lamp that was never lit stays unlit";
    EXPECT_EQ(Count("lamp"), 0);
    EXPECT_DOUBLE_EQ(MainValues.NextSendTime, 0.2);
    TickAt(0.4);
    EXPECT_EQ(Count("lamp 0 " + std::to_string(kLampDarkGreen)), 1);
    EXPECT_EQ(Count("lamp 1"), 0);
    EXPECT_EQ(Count("tx 2"), 1);
    EXPECT_DOUBLE_EQ(MainValues.NextSendTime, 60.2);

    // An information label shown shortly before midnight goes at the first tick after it.
    MainValues.PicInfoShownAt = 86395;
    // The clock only rises from 0.4 to 1.0, so this is no midnight tick; the label has to go
    // although its time stamp lies ahead of now.
    TickAt(1.0);
    EXPECT_EQ(Count("hide-info"), 1);
}

TEST_F(PollTimerTest, ReplayReadsUpToTheNextFixAndEndsItself) {
    GPSstatus = 2 | 0x100;  // replay, leave a track
    GPSunit = 4;
    GPSplay = 2;
    // Datagrams are waiting, yet no "rx" is expected: a replay tick ends before reception.
    sources.datagrams = 5;
    // Each line goes to the reader as the sentence it holds, its "*hh" with it; the log's older
    // form (the "*" left out) gets it back.
    sources.replay = {"$GPGSV,x*11", "ab", "$GPRMC,fix122", "$GPGGA,fix2*33"};
    // Reading stops after the $GPRMC line and leaves $GPGGA for the next step. In "$GPRMC,fix122"
    // a "*" goes in before the last two characters, while "ab" passes unchanged. The due time was
    // 0; 0 + 2 lies behind 10, so the next step is at 12.
    TickAt(10);
    EXPECT_EQ(log, (Log{"nmea $GPGSV,x*11", "draw 4 2", "nmea ab", "draw 4 2", "nmea $GPRMC,fix1*22", "draw 4 2"}));
    EXPECT_EQ(GPSstatus & 2, 2);
    log.clear();
    TickAt(11);  // before the next replay step (12)
    EXPECT_TRUE(log.empty());
    // Reads the last line, finds the end, closes the log and clears the replay bit of GPSstatus in
    // the same tick.
    TickAt(12.1);
    EXPECT_EQ(log, (Log{"nmea $GPGGA,fix2*33", "draw 4 2", "replay-close"}));
    EXPECT_EQ(GPSstatus & 2, 0) << "the replay switched itself off";
    log.clear();
    TickAt(12.3);
    EXPECT_EQ(Count("gps"), 1) << "polling resumes after the replay";
}

TEST_F(PollTimerTest, ReplayWithoutAnOpenLogLetsTheTickGoOn) {
    GPSstatus = 2;
    sources.replayOpen = false;
    bool closed = false;
    RegisterIdleTileFile({[] { return true; }, [] { return 0.0; }, [&] { closed = true; }});
    TickAt(100);
    EXPECT_EQ(GPSstatus & 2, 2);
    EXPECT_TRUE(closed);
}

// Bit 0x100 (leave a track) changes the draw mode from 1 to 2; bit 0x20 leaves the drawing to the
// periodic redraw, and a running task suppresses it.
TEST_F(PollTimerTest, OwnUnitIsDrawnOnlyWhenIdleAndWithoutPeriodicRedraw) {
    GPSunit = 5;
    sources.gps = true;
    struct Case {
        int32_t status;
        int busy;
        const char* draw;
    } cases[] = {{0, 0, "draw 5 1"}, {0x100, 0, "draw 5 2"}, {0x20, 0, nullptr}, {0, 3, nullptr}};
    double t = 100;
    for (const Case& c : cases) {
        log.clear();
        GPSstatus = c.status;
        BusyState = c.busy;
        TickAt(t += 1);
        EXPECT_EQ(Count("draw"), c.draw ? 1 : 0) << c.status << " " << c.busy;
        if (c.draw) {
            EXPECT_EQ(Count(c.draw), 1);
        }
    }
    BusyState = 0;
}

TEST_F(PollTimerTest, TasksHoldBackRedrawAndAprsButNotReception) {
    GPSstatus = 8 | 0x20;
    GPSunit = 1;
    AprsMode = 1;
    UnitsMoved = true;
    BusyState = 3;
    // The redraw is due and a unit has moved, so BusyState alone holds it back; "rx" appears once
    // because no datagram waits.
    TickAt(100);
    EXPECT_EQ(Count("rx"), 1);
    EXPECT_EQ(Count("tx 1"), 1);
    EXPECT_EQ(Count("redraw"), 0);
    EXPECT_EQ(Count("aprs"), 0);
    BusyState = 0;
}

TEST_F(PollTimerTest, IdleTileFilesCloseAfterMoreThanFiveSeconds) {
    struct File {
        bool open = true;
        double used = 0;
    } srtm{true, 100}, dted{true, 96}, gtopo{false, 0}, land{true, 94.9};
    std::vector<std::string> closed;
    for (auto [f, name] : {std::pair{&srtm, "srtm"}, {&dted, "dted"}, {&gtopo, "gtopo"}, {&land, "land"}}) {
        RegisterIdleTileFile({[f = f] { return f->open; }, [f = f] { return f->used; },
                              [f = f, name = name, &closed] {
                                  f->open = false;
                                  closed.push_back(name);
                              }});
    }
    // land has been idle for 5.1 seconds at 100 and closes; dted reaches exactly 5 at 101 and 5.1
    // at 101.1. gtopo has the oldest time but is not open, so it is never closed.
    TickAt(100);
    TickAt(101);  // dted idle exactly 5 s: kept
    EXPECT_EQ(closed, (std::vector<std::string>{"land"}));
    TickAt(101.1);
    EXPECT_EQ(closed, (std::vector<std::string>{"land", "dted"}));
    srtm.used = 104;  // used again
    TickAt(108);
    EXPECT_EQ(closed, (std::vector<std::string>{"land", "dted"}));
    TickAt(109.5);
    EXPECT_EQ(closed, (std::vector<std::string>{"land", "dted", "srtm"}));
    // A close that fails is ignored and the next file still gets its turn.
    ClearIdleTileFiles();
    bool second = false;
    RegisterIdleTileFile({[] { return true; }, [] { return 0.0; }, [] { throw std::runtime_error("io"); }});
    RegisterIdleTileFile({[] { return true; }, [] { return 0.0; }, [&] { second = true; }});
    TickAt(200);
    EXPECT_TRUE(second);
}

TEST_F(PollTimerTest, ATickThatYieldsDoesNotStartAnother) {
    sources.datagrams = 2;
    int nested = 0;
    host.onYield = [&] {
        ++nested;
        timer.Tick();  // the QTimer firing inside an event round
    };
    TickAt(100);
    EXPECT_EQ(Count("gps"), 1);
    // Two datagrams make three polls, the last one empty, with a yield after each. Each nested
    // Tick() returns without running its steps, hence a single "gps" entry.
    EXPECT_EQ(nested, 3);
    EXPECT_FALSE(timer.InTick());
    host.onYield = nullptr;
    TickAt(100.2);
    EXPECT_EQ(Count("gps"), 2) << "the guard is released after the tick";
}

TEST_F(PollTimerTest, AnErrorEndsTheTick) {
    struct Throwing : RecordingSources {
        using RecordingSources::RecordingSources;
        bool PollGps() override { throw std::runtime_error("port"); }
    } bad{log};
    SetLivePositionSources(&bad);
    bool closed = false;
    RegisterIdleTileFile({[] { return true; }, [] { return 0.0; }, [&] { closed = true; }});
    TickAt(100);
    // The idle-file step comes after GPS polling, so the exception skips it. The exception does
    // not leave Tick(), and the guard is released, so the next tick can run in full.
    EXPECT_FALSE(closed);
    EXPECT_FALSE(timer.InTick());
    SetLivePositionSources(&sources);
    TickAt(100.2);
    EXPECT_TRUE(closed);
}

TEST_F(PollTimerTest, DrainsStopAtTheirBudgetAndTheRestOfTheTickRuns) {
    GPSstatus = 8;
    GPSunit = 1;
    GPStx = 2;
    AprsMode = 1;
    double start = 0;
    struct Case {
        const char* what;
        int64_t linesPerPoll, bytesPerPoll;
        double secondsPerPoll;
        int polls;  // PollAprs calls of the tick
    };
    // Each row lets a different limit end the drain. In the clock row a poll takes 0.02 seconds,
    // so the drain goes on at 0.04 and stops after the third poll, at 0.06.
    for (const Case& c : {Case{"lines", 1, 60, 0, int(kAprsTickLines)},
                          Case{"bytes", 0, 4096, 0, int(kAprsTickBytes / 4096)},
                          Case{"clock", 0, 1, 0.02, 3}}) {
        SCOPED_TRACE(c.what);
        log.clear();
        MainValues = MainWindowValues{};
        sources.datagrams = 100000;  // the UDP channel never empties either
        sources.aprs = 1000000;      // nor does the feed
        sources.linesPerPoll = c.linesPerPoll;
        sources.bytesPerPoll = c.bytesPerPoll;
        start += 1000;  // each case later than the one before
        sources.onAprs = [&] { now += c.secondsPerPoll; };
        TickAt(start);
        // The limit ends the drain here, not an empty poll, so there is no extra "rx" for a call
        // that finds nothing.
        EXPECT_EQ(Count("rx"), kUdpTickDatagrams);
        EXPECT_EQ(Count("tx 1"), 1) << "the own unit is sent in the same tick";
        EXPECT_EQ(Count("aprs"), c.polls);
        // The drawing is held over the drain and shown once after it.
        EXPECT_EQ(Count("hold"), 1);
        ASSERT_EQ(Count("show"), 1);
        EXPECT_EQ(log.back(), "show");
        // The next tick goes on with the rest, the lamps and the schedule first.
        now = start + 0.2;
        MainValues.LampUntil[0] = start + 0.1;
        log.clear();
        timer.Tick();
        EXPECT_EQ(Count("lamp 0"), 1);
        EXPECT_GT(Count("aprs"), 0);
    }
    sources.onAprs = nullptr;
}
