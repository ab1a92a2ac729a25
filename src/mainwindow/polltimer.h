#pragma once
// The work of the main window's 200 ms poll timer, without widgets: splash animation, midnight
// correction, lamp expiry, hiding of picture information labels, GPS-log replay or GPS polling,
// reception and sending of shared unit positions, the periodic network redraw, the APRS drain and
// the closing of idle raw tile files, in that order. The clock is injectable (seconds since
// midnight) so the schedules can be tested with a fake clock.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// Colours of the status-bar lamps (0x00BBGGRR).
inline constexpr uint32_t kLampDarkRed = 0x0000A0;    // RGB(160, 0, 0): source open, nothing passed
inline constexpr uint32_t kLampBright = 0x00FF00;     // RGB(0, 255, 0): traffic just passed
inline constexpr uint32_t kLampDarkGreen = 0x006000;  // RGB(0, 96, 0): traffic passed earlier

// Some unit was moved (by a live source or by the user) since the last periodic redraw.
extern bool UnitsMoved;

// Values the main window and its timer read that belong to no other subsystem yet. Times are
// times of day in seconds since midnight.
struct MainWindowValues {
    bool StartupDone = false;                // the start-up has finished (close requests are honoured)
    std::array<double, 3> LampUntil{};       // 0 GPS, 1 Tx, 2 Rx: lit until this time; 0 not lit
    double PicInfoShownAt = 0;               // a picture information label was shown then; 0 none
    double NextReplayTime = 0;               // next GPS-log replay step
    double NextSendTime = 0;                 // next send of the own position
    double NextRedrawTime = 0;               // next periodic network redraw
};
extern MainWindowValues MainValues;

// What the live-position subsystem supplies; every default does nothing and reports nothing, so
// the timer runs before that subsystem exists.
class LivePositionSources {
public:
    virtual ~LivePositionSources() = default;
    // GPS-log replay: whether the log file is open, whether it is at its end, the next line
    // (without its line end), and closing it.
    virtual bool ReplayLogOpen() { return false; }
    virtual bool ReplayLogAtEnd() { return true; }
    virtual std::string ReadReplayLine() { return {}; }
    virtual void CloseReplayLog() {}
    // One NMEA sentence; true on a valid fix.
    virtual bool ParseNmea(const std::string& /*sentence*/) { return false; }
    // Reads the GPS receiver; true when a complete sentence passed the checksum test.
    virtual bool PollGps() { return false; }
    // Reads one waiting position datagram; true when one was read while receiving is on.
    virtual bool ReceiveUnitPosition() { return false; }
    // Sends a unit's position datagram.
    virtual void SendUnitPosition(int16_t /*unit*/) {}
    // Reads the APRS feed once (a bounded amount); true when bytes were read.
    virtual bool PollAprs() { return false; }
    // Lines (and AGW frames) decoded and bytes taken by the APRS feed so far: the drain's budget.
    virtual int64_t AprsLinesTaken() { return 0; }
    virtual int64_t AprsBytesTaken() { return 0; }
    // Holds the APRS feed's drawing over a drain (true) and shows what the drain decoded (false).
    virtual void HoldAprsDisplay(bool /*hold*/) {}
    // Exit: the GPS port, the position and GPS TCP sockets, the socket library.
    // The colour lamp i rests at when no longer lit, from every source sharing it.
    virtual uint32_t LampRestingColour(int /*lamp*/) { return kLampDarkGreen; }
    // Each lamp's showing and resting colour brought up to its sources (every tick).
    virtual void RefreshLamps() {}
    virtual void CloseGpsPort() {}
    virtual void ClosePositionSockets() {}
    virtual void StopPolling() {}
};
// Installs the live sources (not owned); null restores the do-nothing sources.
void SetLivePositionSources(LivePositionSources* sources);
LivePositionSources& LiveSources();

// What the timer does to windows; the main window implements it.
class PollHost {
public:
    virtual ~PollHost() = default;
    // True while the splash window is shown.
    virtual bool SplashShown() { return false; }
    // Appends "." to the splash window's progress dots.
    virtual void AppendSplashDot() {}
    // Caption of the splash window's status line, and setting it.
    virtual std::string SplashStatusLine() { return {}; }
    virtual void SetSplashStatusLine(const std::string& /*text*/) {}
    // Fill colour of lamp 0..2 (0x00BBGGRR).
    virtual void SetLampColour(int /*lamp*/, uint32_t /*colour*/) {}
    // Hides the information label of every open picture window.
    virtual void HidePictureInfoLabels() {}
    // Draws one unit on the map pictures (mode 1 moves it, mode 2 leaves a track).
    virtual void DrawOwnUnit(int16_t /*unit*/, int /*mode*/) {}
    // Draws the networks (all links evaluated again).
    virtual void RedrawNetworks() {}
    // True when the radio link window is shown; recomputing its link for moved units.
    virtual bool LinkWindowShown() { return false; }
    virtual void RecomputeLink() {}
    // Lets pending window events through.
    virtual void YieldEvents() {}
};

// What one tick's drains take at most: the UDP channel's datagrams, the APRS feed's lines and bytes,
// and for each the seconds of the tick's clock it may use. What is left waits for the next tick
// (TCP holds the APRS server back meanwhile), so the other steps run on every tick.
inline constexpr int kUdpTickDatagrams = 256;
inline constexpr int64_t kAprsTickLines = 1000;
inline constexpr int64_t kAprsTickBytes = 1024 * 1024;
inline constexpr double kDrainTickSeconds = 0.05;

// Catch-up rule of a schedule: next += interval; when now is still past it, next = now + interval.
void AdvanceSchedule(double& next, double interval, double now);

class PollTimer {
public:
    // host is not owned; clock gives seconds since midnight (null: the time of day).
    explicit PollTimer(PollHost& host, std::function<double()> clock = {});

    // One tick. A tick that starts while another is running (an event let through inside it) does
    // nothing. An exception thrown by a source or the host ends the tick.
    void Tick();
    // Time of the previous tick (0 before the first).
    double LastTickTime() const { return lastTickTime_; }
    // True while a tick runs.
    bool InTick() const { return inTick_; }

private:
    void Work(double t);
    void ReplayStep(double t);
    void DrawOwnUnitAfterFix();

    PollHost& host_;
    std::function<double()> clock_;
    double lastTickTime_ = 0;
    bool inTick_ = false;
};

}  // namespace vantrel
