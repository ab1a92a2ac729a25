#include "mainwindow/polltimer.h"

#include <cmath>
#include <exception>

#include "core/busy.h"
#include "core/text.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "geo/nmea.h"
#include "mainwindow/tilefiles.h"

namespace vantrel {

bool UnitsMoved = false;
MainWindowValues MainValues;

namespace {
LivePositionSources g_noSources;
LivePositionSources* g_sources = nullptr;

// GPSstatus bits read by the timer.
constexpr int32_t kReplayBit = 2;
constexpr int32_t kSendBit = 8;
constexpr int32_t kRedrawBit = 0x20;
constexpr int32_t kTrackBit = 0x100;
constexpr int32_t kChecksumBit = 0x80;

struct TickGuard {
    explicit TickGuard(bool& flag) : f(flag) { f = true; }
    ~TickGuard() { f = false; }
    bool& f;
};
}  // namespace

void SetLivePositionSources(LivePositionSources* sources) { g_sources = sources; }
LivePositionSources& LiveSources() { return g_sources ? *g_sources : g_noSources; }

void AdvanceSchedule(double& next, double interval, double now) {
    next += interval;
    if (now > next) next = now + interval;
}

PollTimer::PollTimer(PollHost& host, std::function<double()> clock) : host_(host), clock_(std::move(clock)) {
    if (!clock_) clock_ = TimerSeconds;
}

void PollTimer::Tick() {
    if (inTick_) return;  // an event let through by this tick must not start another
    TickGuard guard(inTick_);
    try {
        if (host_.SplashShown()) {
            host_.AppendSplashDot();
            const std::string& status = StatusText();
            if (!status.empty() && status != host_.SplashStatusLine()) host_.SetSplashStatusLine(status);
            return;
        }
        Work(clock_());
    } catch (const std::exception&) {
        // The tick ends here; the next one starts from the beginning.
    }
}

void PollTimer::Work(double t) {
    MainWindowValues& v = MainValues;
    // Midnight: the time of day went backwards; every stored time restarts from now. Only lamps
    // that are lit take the new time, so a lamp that never saw traffic keeps its colour.
    if (t < lastTickTime_) {
        for (double& until : v.LampUntil)
            if (until > 0) until = t;
        v.NextRedrawTime = t;
        v.NextSendTime = t;
        v.NextReplayTime = t;
    }
    LivePositionSources& src = LiveSources();
    for (int i = 0; i < 3; ++i) {
        double& until = v.LampUntil[static_cast<size_t>(i)];
        if (until > 0 && t > until) {
            host_.SetLampColour(i, src.LampRestingColour(i));
            until = 0;
        }
    }
    src.RefreshLamps();
    lastTickTime_ = t;

    if (v.PicInfoShownAt > 0 && std::fabs(v.PicInfoShownAt - t) > 20) {
        host_.HidePictureInfoLabels();
        v.PicInfoShownAt = 0;
    }

    if (GPSstatus & kReplayBit) {
        ReplayStep(t);
    } else {
        if (src.PollGps()) DrawOwnUnitAfterFix();
        for (int taken = 0;;) {
            const bool got = src.ReceiveUnitPosition();
            host_.YieldEvents();
            if (!got || ++taken >= kUdpTickDatagrams || clock_() - t >= kDrainTickSeconds) break;
        }
        if (GPStx > 0 && t > v.NextSendTime && (GPSstatus & kSendBit)) {
            AdvanceSchedule(v.NextSendTime, GPStx, t);
            if (GPSunit > 0) src.SendUnitPosition(GPSunit);
        }
    }

    if (GPSdraw > 0 && t > v.NextRedrawTime && BusyState == 0 && (GPSstatus & kRedrawBit)) {
        AdvanceSchedule(v.NextRedrawTime, GPSdraw, t);
        if (UnitsMoved) {
            host_.RedrawNetworks();
            if (host_.LinkWindowShown()) host_.RecomputeLink();
        }
        UnitsMoved = false;
    }

    if (BusyState == 0 && (AprsMode & 1)) {
        // The tick's stations, path and status are drawn once, after the drain.
        const int64_t lines = src.AprsLinesTaken(), bytes = src.AprsBytesTaken();
        src.HoldAprsDisplay(true);
        try {
            for (;;) {
                const bool got = src.PollAprs();
                host_.YieldEvents();
                if (!got || src.AprsLinesTaken() - lines >= kAprsTickLines ||
                    src.AprsBytesTaken() - bytes >= kAprsTickBytes || clock_() - t >= kDrainTickSeconds)
                    break;
            }
        } catch (...) {
            src.HoldAprsDisplay(false);  // a drain that failed does not hold the drawing for good
            throw;
        }
        src.HoldAprsDisplay(false);
    }

    CloseIdleTileFiles(t);
}

void PollTimer::ReplayStep(double t) {
    MainWindowValues& v = MainValues;
    if (!(GPSplay > 0 && t > v.NextReplayTime)) return;
    AdvanceSchedule(v.NextReplayTime, GPSplay, t);
    LivePositionSources& src = LiveSources();
    // Replay chosen but no log open: nothing to read, the rest of the tick goes on.
    if (!src.ReplayLogOpen()) return;
    while (!src.ReplayLogAtEnd()) {
        const std::string line = src.ReadReplayLine();
        // The sentence the line holds, its sum with it, goes to the reader the receiver hands its
        // sentences to: with checksums checked, a line whose sum is wrong moves nothing.
        const bool sumHolds = !(GPSstatus & kChecksumBit) || NmeaLoggedSumHolds(line);
        if (sumHolds) src.ParseNmea(NmeaLoggedSentence(line));
        DrawOwnUnitAfterFix();
        if (NmeaPositionSentence(line)) break;
    }
    if (src.ReplayLogAtEnd()) {
        GPSstatus &= ~kReplayBit;
        src.CloseReplayLog();
    }
}

void PollTimer::DrawOwnUnitAfterFix() {
    if (BusyState == 0 && !(GPSstatus & kRedrawBit) && GPSunit > 0)
        host_.DrawOwnUnit(GPSunit, (GPSstatus & kTrackBit) ? 2 : 1);
}

}  // namespace vantrel
