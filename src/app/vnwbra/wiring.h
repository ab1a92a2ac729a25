#pragma once
// The calls of the start-up into subsystems that are still being written, each behind one function
// so that binding the real one is a single change.
#include <string>

namespace vantrel {

// Opens a network file ("net" or "csv") with its map and pictures.
void WiredOpenNetFile(const std::string& path);
// The cursor readout at a position (degrees); scroll: the pictures follow the cursor.
void WiredCursorReadout(float lon, float lat, bool scroll);
// The silent web version check (shows nothing when the version is current).
void WiredCheckForUpdate();
// Starts the GPS and position-datagram sources.
void WiredStartLivePositions();
// Connects the APRS feed when it is on.
void WiredConnectAprs();
// Runs the batch coverage jobs of a job file and answers the program's exit code. Until batch
// jobs exist it says so and answers 2.
int WiredRunJobFile(const std::string& path);

}  // namespace vantrel
