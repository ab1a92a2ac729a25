#pragma once
// The calls of the start-up into subsystems that are still being written, each behind one function
// so that binding the real one is a single change.
#include <functional>
#include <string>

namespace vantrel {

// The start-up calls whose subsystems are not in this version: each stays empty until its
// subsystem installs it (the hook audit lists them), and the Wired* call below does nothing then.
struct LaterStartupHooks {
    std::function<void()> checkForUpdate;      // the internet update check: CheckForUpdate(0)
    std::function<void()> startLivePositions;  // live positions: StartLivePositions()
    std::function<void()> connectAprs;         // APRS: ConnectAprs()
};
LaterStartupHooks& LaterStartup();

// Opens a network file ("net" or "csv") with its map and pictures.
void WiredOpenNetFile(const std::string& path);
// The cursor readout at a position (degrees); scroll: the pictures follow the cursor.
void WiredCursorReadout(float lon, float lat, bool scroll);
// The silent web version check of the start-up: CheckForUpdate(false) (shows nothing when the
// version is current).
void WiredCheckForUpdate();
// Starts the GPS and position-datagram sources; nothing until live positions are installed.
void WiredStartLivePositions();
// Connects the APRS feed when it is on; nothing until APRS is installed.
void WiredConnectAprs();
// Runs the batch coverage jobs of a job file and answers the program's exit code. Until batch
// jobs exist it says so and answers 2.
int WiredRunJobFile(const std::string& path);

}  // namespace vantrel
