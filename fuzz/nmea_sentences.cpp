// NMEA bytes as the GPS receiver reads them, or a GPS log replayed by the poll timer one step a
// tick. The first input byte: bit 0 checksums checked, bit 1 GGA instead of RMC, bit 2 the rest
// is a GPS log. Invariants: the own unit stays on the Earth, the fix time is empty or
// "hh:mm:ss", and the own datagram is the 62 bytes its layout describes.
#include "live.h"
#include "live/udpchannel.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(nmea_sentences) {
    if (size < 1) return;
    fuzz::ResetLiveState();
    const uint8_t how = data[0];
    GPSunit = 1;
    GPSstatus = gpsbit::Receiver | ((how & 1) ? gpsbit::Checksum : 0) | ((how & 2) ? gpsbit::Gga : 0);
    if (how & 4) {
        const std::string path = fuzz::WriteInput(data + 1, size - 1, "GPS.TXT");
        GPSstatus |= gpsbit::Replay;
        GPSplay = 1;
        if (OpenGpsLogForReading(path)) {
            SetLivePositionSources(&TheLivePositions());
            PollHost host;
            double now = 1000;
            PollTimer timer(host, [&now] { return now; });
            // At most one line a tick is a step: a log of n lines ends within n + 1 ticks.
            for (size_t tick = 0; tick <= size && tick < 20000 && (GPSstatus & gpsbit::Replay); ++tick) {
                now += 1.5;
                timer.Tick();
                fuzz::CheckUnitsOnEarth("a replayed fix keeps the own unit on the Earth");
            }
            SetLivePositionSources(nullptr);
        }
        CloseGpsLog();
    } else {
        TakeNmeaBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    fuzz::Trace("own unit at " + std::to_string(Units[1].Lat) + " " + std::to_string(Units[1].Lon) + ", fix time '" +
                LastFixTime + "'");
    fuzz::CheckUnitsOnEarth("a fix keeps the own unit on the Earth");
    fuzz::Check(LastFixTime.empty() || LastFixTime.size() == 8, "the fix time is hh:mm:ss");
    fuzz::Check(PositionDatagramOf(1).size() == 62, "the own datagram is 62 bytes");
    GPSstatus = 0;
}
