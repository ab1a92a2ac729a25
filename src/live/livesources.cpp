/*
 * Opens and closes the live position sources as the GPSstatus bits ask, and puts them behind one
 * interface for the poll timer. StartLivePositions closes what is open before it opens the chosen
 * set, so a second call acts as a restart. LivePositions holds no state of its own: its methods
 * forward to free functions of the live modules or to LiveHooks, whose members may be empty.
 */
#include "live/livesources.h"

#include "core/helpers.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/unattended.h"
#include "live/aprs.h"
#include "live/gpsreceiver.h"
#include "live/livestate.h"
#include "live/udpchannel.h"

namespace vantrel {

std::string GpsLogPath() {
    if (GetPathFolder(GPSlog).empty()) return ProgramWriteFile(TrimText(GPSlog));
    return NormalizePath(GPSlog);
}

void StartLivePositions() {
    // Leaves before the closing calls, so a run that may not start live positions keeps its
    // sources as they are.
    if (!RunStarts(WatchedOnly::LivePositions)) return;
    CloseGpsLog();
    CloseGpsPort();
    ClosePositionSockets();
    const std::string logPath = GpsLogPath();
    // Replay excludes the live sources: with 0x2 and 0x4 both set (0x6) only the log is read, and
    // a missing log file opens nothing.
    if (GPSstatus & gpsbit::Replay) {
        if (IsFile(logPath)) OpenGpsLogForReading(logPath);
    } else {
        if (GPSstatus & (gpsbit::SendOwn | gpsbit::Share)) OpenUdpChannel();
        if (GPSstatus & gpsbit::Receiver) {
            if (GPSstatus & gpsbit::Tcp) {
                ConnectGpsTcp();
            } else {
                OpenGpsPort(GPSserial, GPSspeed);
            }
        }
        if (GPSstatus & gpsbit::LogWrite) OpenGpsLogForWriting(logPath);
    }
    MainValues.NextReplayTime = 0;
    MainValues.NextRedrawTime = 0;
    MainValues.NextSendTime = 0;
}

void ClosePositionSockets() {
    ColourLamp(kTxLamp, kLampDarkRed);
    ColourLamp(kRxLamp, kLampDarkRed);
    CloseUdpChannel();
    ShowLamp(kTxLamp, false);
    CloseGpsSocket();
    // The Rx lamp stays while the APRS feed uses it; its look from what is left.
    MainValues.LampUntil[kRxLamp] = 0;
    // RefreshLamp recolours only a lamp whose LampUntil is 0 or less, so without the reset first
    // an armed lamp would keep the dark red set above even with the APRS link open.
    RefreshLamp(kRxLamp);
}

void StopPolling() {
    if (LiveHooks().setTimerInterval) LiveHooks().setTimerInterval(0);
    if (WinsockStarted > 0) WinsockStarted = 0;
}

// ---- LivePositions ----

bool LivePositions::ReplayLogOpen() { return GpsLogReading(); }
bool LivePositions::ReplayLogAtEnd() { return GpsLogAtEnd(); }
std::string LivePositions::ReadReplayLine() { return ReadGpsLogLine(); }
void LivePositions::CloseReplayLog() { CloseGpsLog(); }
// The vantrel:: prefix reaches the free function; without it the name would find this member and
// call itself without end.
bool LivePositions::ParseNmea(const std::string& sentence) { return vantrel::ParseNmea(sentence); }
bool LivePositions::PollGps() { return vantrel::PollGps(); }
bool LivePositions::ReceiveUnitPosition() { return vantrel::ReceiveUnitPosition(); }
void LivePositions::SendUnitPosition(int16_t unit) { vantrel::SendUnitPosition(unit); }
// An unset hook counts as nothing read.
bool LivePositions::PollAprs() { return LiveHooks().pollAprs && LiveHooks().pollAprs(); }
int64_t LivePositions::AprsLinesTaken() { return vantrel::AprsLinesTaken; }
int64_t LivePositions::AprsBytesTaken() { return vantrel::AprsBytesTaken; }
void LivePositions::HoldAprsDisplay(bool hold) {
    if (LiveHooks().holdAprsDisplay) LiveHooks().holdAprsDisplay(hold);
}
uint32_t LivePositions::LampRestingColour(int lamp) { return vantrel::LampRestingColour(lamp); }
void LivePositions::RefreshLamps() { vantrel::RefreshLamps(); }
void LivePositions::CloseGpsPort() { vantrel::CloseGpsPort(); }
void LivePositions::ClosePositionSockets() { vantrel::ClosePositionSockets(); }
void LivePositions::StopPolling() { vantrel::StopPolling(); }

LivePositions& TheLivePositions() {
    static LivePositions sources;
    return sources;
}

}  // namespace vantrel
