// A datagram as the UDP position channel takes it from a peer. The first input byte is the own
// unit (0..7); the rest the datagram. Invariants: no unit off the Earth; a datagram taken moves
// a unit whose own datagram, as the channel writes it, is taken again and reads back the same
// position (to the tenth of a second it carries).
#include <cmath>

#include "live.h"
#include "live/udpchannel.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(udp_datagram) {
    if (size < 1) return;
    fuzz::ResetLiveState(8);
    GPSunit = static_cast<int16_t>(data[0] & 7);
    GPSstatus = gpsbit::Share;
    const std::string d(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr uint32_t kPeer = 0x7F000002u;  // 127.0.0.2: a loopback sender, accepted
    const char mark = TakeUnitDatagram(d, kPeer, MonitorLineOf(d, kPeer, "12:00:00"));
    fuzz::Trace(std::string("mark '") + (mark ? mark : '0') + "', fault '" + DatagramFault(d) + "'");
    fuzz::CheckUnitsOnEarth("a datagram moves no unit off the Earth");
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
    GPSstatus = 0;
}
