#pragma once
// Starting and stopping the live sources from GPSstatus and the settings, the closing of the
// position sockets, and LivePositions: the sources the main window's poll timer drives (installed
// with SetLivePositionSources).
#include <cstdint>
#include <string>

#include "mainwindow/polltimer.h"

namespace vantrel {

// The GPS log path of GPSlog: a name without folder is taken in ProgramWriteFolder().
std::string GpsLogPath();

// (Re)starts the sources: closes the GPS log, the serial port and the position sockets; with bit
// 0x2 only opens the GPS log for reading; otherwise opens the UDP channel (bits 0x8, 0x10), the
// receiver (bit 0x4: TCP with 0x800, else the serial port) and the GPS log for writing (bit 0x1);
// the due times of the poll timer restart. The APRS feed is not touched. A run nobody watches
// (core/unattended.h) opens nothing, whatever GPSstatus says.
void StartLivePositions();
// Lamps 1 and 2 closed; the UDP channel closed; the Tx lamp hidden, the Rx lamp too unless the
// APRS socket is open; the GPS TCP connection closed. The serial port stays as it is.
void ClosePositionSockets();
// The poll timer stopped; the socket library released.
void StopPolling();

// The sources of the poll timer.
class LivePositions : public LivePositionSources {
public:
    bool ReplayLogOpen() override;
    bool ReplayLogAtEnd() override;
    std::string ReadReplayLine() override;
    void CloseReplayLog() override;
    bool ParseNmea(const std::string& sentence) override;
    bool PollGps() override;
    bool ReceiveUnitPosition() override;
    void SendUnitPosition(int16_t unit) override;
    bool PollAprs() override;
    int64_t AprsLinesTaken() override;
    int64_t AprsBytesTaken() override;
    void HoldAprsDisplay(bool hold) override;
    uint32_t LampRestingColour(int lamp) override;
    void RefreshLamps() override;
    void CloseGpsPort() override;
    void ClosePositionSockets() override;
    void StopPolling() override;
};
// The one instance the application installs.
LivePositions& TheLivePositions();

}  // namespace vantrel
