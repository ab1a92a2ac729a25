// A datagram as the UDP position channel takes it from a sender. The first input byte: bits 0-2
// the own unit (0..7), bits 3-5 the sender (one of eight addresses below), bit 6 the "Aceitar de"
// list (empty, or two documentation networks and a host); the rest the datagram. Invariants: no
// unit off the Earth; a sender the list does not accept moves and renames nothing; a datagram
// taken moves a unit whose own datagram, as the channel writes it, is taken again and reads back
// the same position (to the tenth of a second it carries).
#include <cmath>

#include "core/oldsem.h"
#include "live.h"
#include "live/udpchannel.h"

using namespace vantrel;

namespace {

// The senders tried and whether each list accepts them. This computer's own addresses are always
// accepted: 127.0.0.1 under both lists, all of 127/8 only under the empty list (which takes this
// computer's networks). The other addresses lie in documentation ranges (198.18.0.0/15,
// 198.51.100.0/24, 203.0.113.0/24), which no interface of a test machine has.
struct Sender {
    uint32_t address;
    bool acceptedByEmptyList;
    bool acceptedByList;
};
constexpr Sender kSenders[8] = {
    {0x7F000001u, true, true},    // 127.0.0.1
    {0x7F000002u, true, false},   // 127.0.0.2
    {0xC6120506u, false, true},   // 198.18.5.6, inside 198.18.0.0/15
    {0xC613FFFFu, false, true},   // 198.19.255.255, its last address
    {0xC6140001u, false, false},  // 198.20.0.1, just past it
    {0xCB007109u, false, true},   // 203.0.113.9, the listed host
    {0xCB00710Au, false, false},  // 203.0.113.10, its neighbour
    {0xC6336407u, false, false},  // 198.51.100.7
};
constexpr const char* kList = "198.18.0.0/15; 203.0.113.9";

}  // namespace

VANTREL_FUZZ_TARGET(udp_datagram) {
    if (size < 1) return;
    fuzz::ResetLiveState(8);
    GPSunit = static_cast<int16_t>(data[0] & 7);
    GPSstatus = gpsbit::Share;
    const Sender& sender = kSenders[(data[0] >> 3) & 7];
    const bool listed = (data[0] >> 6) & 1;
    GPSpeers = listed ? kList : "";
    const bool accepted = listed ? sender.acceptedByList : sender.acceptedByEmptyList;
    const std::vector<UnitRecord> before = Units;
    const std::string d(reinterpret_cast<const char*>(data + 1), size - 1);
    const char mark = TakeUnitDatagram(d, sender.address, MonitorLineOf(d, sender.address, "12:00:00"));
    fuzz::Trace(std::string("mark '") + (mark ? mark : '0') + "', fault '" + DatagramFault(d) + "', sender " +
                (accepted ? "accepted" : "refused"));
    fuzz::CheckUnitsOnEarth("a datagram moves no unit off the Earth");
    if (!accepted) {
        fuzz::Check(mark != ' ', "a sender the list refuses is not marked taken");
        fuzz::Check(Units == before, "a sender the list refuses moves and renames nothing");
    }
    if (mark == ' ') {
        const int unit = static_cast<int>(std::lround(Val(d.substr(0, 4))));
        fuzz::Check(unit >= 1 && static_cast<size_t>(unit) < Units.size() && unit != GPSunit, "the unit taken exists");
        const std::string again = PositionDatagramOf(static_cast<int16_t>(unit));
        fuzz::Check(again.size() == 62, "the moved unit's datagram is 62 bytes");
        fuzz::Check(DatagramFault(again).empty(), "the channel takes its own datagram");
        float lon = 0, lat = 0;
        fuzz::Check(DatagramPosition(again, lon, lat), "its own datagram carries a position");
        const UnitRecord& u = Units[static_cast<size_t>(unit)];
        const double tenth = 0.1 / 3600 + 1e-5;  // a tenth of a second and the floats' rounding
        // 180 east is written as 180 west: the same meridian.
        const double dLon = std::fabs(static_cast<double>(lon) - u.Lon);
        fuzz::Check((dLon <= tenth || std::fabs(dLon - 360) <= tenth) && std::fabs(lat - u.Lat) <= tenth,
                    "the datagram written reads back the unit's position");
    }
    GPSpeers.clear();
    GPSstatus = 0;
}
