// A position log or multicast log replayed by "Ler" of the GPS options. The first input byte is
// the own unit (0..7); the rest the log. Invariants: no unit off the Earth, the own unit never
// moved, no more lines moved or refused than the log has, and a multicast line the channel
// refused (marked "*") moves nothing: the log replayed without those lines moves the same units
// to the same places.
#include <algorithm>

#include "live.h"
#include "live/positionlog.h"

using namespace vantrel;

namespace {

// A line the UDP monitor wrote with the refused mark: datagram, TAB, fix time (8), TAB,
// "[ddd.ddd.ddd.ddd]", TAB, local time (8), "*". Carriage returns do not count, as in the replay.
bool RefusedMonitorLine(std::string line) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    constexpr size_t kTail = 37;
    if (line.size() < kTail + 1 || line.back() != '*') return false;
    const size_t t = line.size() - kTail;
    return line[t] == '\t' && line[t + 9] == '\t' && line[t + 10] == '[' && line[t + 26] == ']' && line[t + 27] == '\t';
}

struct Replay {
    PositionReplayOutcome outcome;
    UnitRecord ownBefore;
    std::vector<UnitRecord> units;
};

Replay Run(int16_t ownUnit, const std::string& log) {
    fuzz::ResetLiveState(8);
    GPSunit = ownUnit;
    if (GPSunit > 0) {
        Units[static_cast<size_t>(GPSunit)].Lat = -22.5f;
        Units[static_cast<size_t>(GPSunit)].Lon = -43.25f;
    }
    const std::string path =
        fuzz::WriteInput(reinterpret_cast<const uint8_t*>(log.data()), log.size(), "Log_Multicast_01_02_2024.txt");
    // "delay" lines pause 1 to 10 s on the task's clock: here each reading is 6 s on.
    double clock = 0;
    SetBusyClock([&clock] { return clock += 6; });
    Replay r;
    r.ownBefore = Units[static_cast<size_t>(GPSunit)];
    r.outcome = ReplayPositionLog(path);
    SetBusyClock({});
    BusyState = 0;
    r.units = Units;
    return r;
}

}  // namespace

VANTREL_FUZZ_TARGET(position_log) {
    if (size < 1) return;
    const auto ownUnit = static_cast<int16_t>(data[0] & 7);
    const std::string log(reinterpret_cast<const char*>(data + 1), size - 1);
    const Replay whole = Run(ownUnit, log);
    const PositionReplayOutcome& out = whole.outcome;
    const auto lines = static_cast<int>(std::count(log.begin(), log.end(), '\n')) + 1;
    fuzz::Trace("moved " + std::to_string(out.moved) + ", refused " + std::to_string(out.refused));
    fuzz::CheckUnitsOnEarth("a replay moves no unit off the Earth");
    if (ownUnit > 0)
        fuzz::Check(whole.units[static_cast<size_t>(ownUnit)] == whole.ownBefore, "a replay leaves the own unit alone");
    fuzz::Check(out.moved + out.refused <= lines, "each line moves or is refused at most once");

    // The same log less its refused multicast lines.
    std::string kept;
    bool dropped = false;
    for (size_t at = 0; at <= log.size();) {
        const size_t lf = log.find('\n', at);
        const size_t end = lf == std::string::npos ? log.size() : lf + 1;
        const std::string line = log.substr(at, end - at);
        if (RefusedMonitorLine(line.substr(0, lf == std::string::npos ? line.size() : line.size() - 1)))
            dropped = true;
        else
            kept += line;
        if (lf == std::string::npos) break;
        at = end;
    }
    if (!dropped) return;
    const Replay less = Run(ownUnit, kept);
    fuzz::Check(less.outcome.moved == out.moved, "a refused multicast line moves no unit");
    fuzz::Check(less.units == whole.units, "a refused multicast line leaves every unit where it was");
}
