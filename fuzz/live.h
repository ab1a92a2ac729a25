#pragma once
// Helpers of the live-position targets: a clean live state (no source open, a fixed clock, five
// units at 0 / 0, the letters of the Portuguese build) and the invariant every live reader keeps:
// no unit moved off the Earth.
#include <cmath>
#include <string>

#include "core/busy.h"
#include "core/lang.h"
#include "fuzz.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/gpsreceiver.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"

namespace vantrel::fuzz {

inline void ResetLiveState(int units = 5) {
    CloseGpsLog();
    ClosePositionSockets();
    LiveHooks() = LiveSourceHooks{};
    SetLiveClock([] { return 1000.0; });
    MainValues = MainWindowValues{};
    NmeaBuffer = NmeaBufferRecord{};
    NorthLetter = "N", SouthLetter = "S", EastLetter = "L", WestLetter = "O";
    DegreeSign = "\xB0";
    LastFixTime.clear();
    UnitsMoved = false;
    BusyState = 0;
    GPSstatus = 0;
    GPSunit = 0;
    SetStatusText("");
    InitNetTables(1, static_cast<int16_t>(units), 1);
}

// Every unit finite and within -90..90, -180..180.
inline void CheckUnitsOnEarth(const char* what) {
    for (const UnitRecord& u : Units) Check(PositionOnEarth(u.Lat, u.Lon), what);
}

}  // namespace vantrel::fuzz
