#pragma once
// Raw elevation and land-cover tile files that the point lookups keep open between calls. Each
// reader registers its file once; the poll timer closes a file that is open and has not been used
// for more than 5 s (the reader reopens it on its next lookup).
#include <functional>

namespace vantrel {

struct IdleTileFile {
    std::function<bool()> isOpen;      // the file is open (its file number is above 0)
    std::function<double()> lastUsed;  // time of day of its last use, seconds since midnight
    std::function<void()> close;       // closes it, ignoring errors, and marks it closed
};

// Seconds without use after which the poll timer closes a tile file.
inline constexpr double kTileIdleSeconds = 5.0;

// Registers a reader's file; files are checked in registration order (SRTM, DTED, GTOPO30, land
// cover). Returns an id for UnregisterIdleTileFile.
int RegisterIdleTileFile(IdleTileFile file);
void UnregisterIdleTileFile(int id);
// Closes every open file whose |now - lastUsed| exceeds idleSeconds; a close that throws still
// counts as closed. Returns the number of files closed.
int CloseIdleTileFiles(double now, double idleSeconds = kTileIdleSeconds);
// Forgets every registration (tests).
void ClearIdleTileFiles();

}  // namespace vantrel
