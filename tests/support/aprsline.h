#pragma once
// A station heard by the APRS feed, written as an APRS-IS server sends its position and decoded as
// the feed's poll decodes a received line. Header only; the suites that include it link the live
// library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "live/aprs.h"

namespace vantrel::test {

// "ddmm.mmH" of an angle in degrees ("dddmm.mmH" for longitudes), as an APRS position writes it.
inline std::string AprsAngleText(double deg, bool lon) {
    const double a = std::fabs(deg);
    int d = static_cast<int>(a);
    double m = std::round((a - d) * 6000) / 100;
    if (m >= 60) ++d, m -= 60;
    char b[40];
    std::snprintf(b, sizeof b, lon ? "%03d%05.2f%c" : "%02d%05.2f%c", d, m, lon ? (deg < 0 ? 'W' : 'E') : (deg < 0 ? 'S' : 'N'));
    return b;
}

// The station `call` heard at lon, lat: its position line put into the line buffer after the
// previous line's end and decoded.
inline void HearAprsStation(const std::string& call, double lon, double lat) {
    const std::string bytes = "\n" + call + ">APRS,qAR,IGATE:!" + AprsAngleText(lat, false) + "/" + AprsAngleText(lon, true) + ">x\r";
    AprsLineBuffer = AprsLineBufferRecord{};
    const size_t n = std::min<size_t>(bytes.size(), AprsLineBuffer.Bytes.size());
    std::copy_n(bytes.begin(), n, AprsLineBuffer.Bytes.begin());
    DecodeAprsLine(static_cast<int16_t>(n - 1));
}

}  // namespace vantrel::test
