// A position log or multicast log replayed by "Ler" of the GPS options. The first input byte is
// the own unit (0..7); the rest the log. Invariants: no unit off the Earth, the own unit never
// moved, and no more lines moved or refused than the log has.
#include <algorithm>

#include "live.h"
#include "live/positionlog.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(position_log) {
    if (size < 1) return;
    fuzz::ResetLiveState(8);
    GPSunit = static_cast<int16_t>(data[0] & 7);
    if (GPSunit > 0) {
        Units[static_cast<size_t>(GPSunit)].Lat = -22.5f;
        Units[static_cast<size_t>(GPSunit)].Lon = -43.25f;
    }
    const UnitRecord own = Units[static_cast<size_t>(GPSunit)];
    const std::string path = fuzz::WriteInput(data + 1, size - 1, "Log_Multicast_01_02_2024.txt");
    // "delay" lines pause 1 to 10 s on the task's clock: here each reading is 6 s on.
    double clock = 0;
    SetBusyClock([&clock] { return clock += 6; });
    const PositionReplayOutcome out = ReplayPositionLog(path);
    SetBusyClock({});
    BusyState = 0;
    const auto lines = static_cast<int>(std::count(data + 1, data + size, '\n')) + 1;
    fuzz::Trace("moved " + std::to_string(out.moved) + ", refused " + std::to_string(out.refused));
    fuzz::CheckUnitsOnEarth("a replay moves no unit off the Earth");
    if (GPSunit > 0) fuzz::Check(Units[static_cast<size_t>(GPSunit)] == own, "a replay leaves the own unit alone");
    fuzz::Check(out.moved + out.refused <= lines, "each line moves or is refused at most once");
}
