// The APRS feed's bytes (TNC2 lines of an APRS-IS server, AGW monitor frames) as the line
// assembler and the decoder take them, or an APRS log read by "Ler". The first input byte: bit 0
// the rest is an APRS log, bit 1 every call accepted (else none but PY2*), bit 2 a server filter
// set. Invariants: no unit and no heard station off the Earth, the heard lists grown together.
#include "live.h"
#include "live/aprs.h"
#include "live/aprsoptions.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(aprs_lines) {
    if (size < 1) return;
    fuzz::ResetLiveState(30);
    const uint8_t how = data[0];
    AprsMinUnit = 10;
    AprsAcceptCalls = (how & 2) ? "*" : "PY2*";
    AprsServerFilter = (how & 4) ? "r/-22/-43/500" : "";
    ClearAprsHeard();
    AprsFirstFree = 0;
    AprsLineBuffer = AprsLineBufferRecord{};
    if (how & 1) {
        const std::string path = fuzz::WriteInput(data + 1, size - 1, "APRS_log.txt");
        ReplayAprsLog(path);
        BusyState = 0;
    } else {
        TakeAprsBytes(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    fuzz::Trace("heard " + std::to_string(AprsHeardNames.size()));
    fuzz::CheckUnitsOnEarth("an APRS position moves no unit off the Earth");
    const size_t n = AprsHeardNames.size();
    fuzz::Check(AprsHeardInfo.size() == n && AprsHeardLon.size() == n && AprsHeardLat.size() == n &&
                    AprsHeardIcon.size() == n,
                "the heard lists grow together");
    for (size_t i = 0; i < n && i < AprsHeardLat.size() && i < AprsHeardLon.size(); ++i)
        fuzz::Check(PositionOnEarth(AprsHeardLat[i], AprsHeardLon[i]), "a heard station is on the Earth");
    ClearAprsHeard();
}
