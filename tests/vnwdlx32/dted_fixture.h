// DTED cells written byte by byte from the published record layout: UHL (80 bytes), DSI (648),
// ACC (2700), then one data record per longitude line, west to east: sentinel 0xAA, 3-byte block
// count, 2-byte longitude count, 2-byte latitude count, the posts south to north as big-endian
// signed magnitude, and a 4-byte checksum (sum of the record's preceding bytes).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vantrel::testing {

struct DtedSpec {
    int lonDeg = 12, latDeg = 45;  // south-west corner
    int lonLines = 1201, latPoints = 1201;
    int level = 1;
};

inline std::string Fixed(const std::string& s, size_t n) {
    std::string r = s.substr(0, n);
    r.resize(n, ' ');
    return r;
}

inline std::string Num(int v, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", digits, v);
    return b;
}

// "DDDMMSSH" of a whole-degree angle.
inline std::string Dms(int deg, bool latitude, int degDigits) {
    const char h = latitude ? (deg < 0 ? 'S' : 'N') : (deg < 0 ? 'W' : 'E');
    return Num(deg < 0 ? -deg : deg, degDigits) + "0000" + h;
}

// The headers of a cell. The intervals follow from the counts (one degree in all).
inline std::string DtedHeaders(const DtedSpec& s) {
    const int lonInt = 36000 / (s.lonLines - 1), latInt = 36000 / (s.latPoints - 1);
    std::string uhl = "UHL1" + Dms(s.lonDeg, false, 3) + Dms(s.latDeg, true, 3) + Num(lonInt, 4) + Num(latInt, 4) +
                      "NA  " + "U  " + Fixed("", 12) + Num(s.lonLines, 4) + Num(s.latPoints, 4) + "0";
    uhl = Fixed(uhl, 80);
    std::string dsi(648, ' ');
    dsi.replace(0, 4, "DSIU");
    dsi.replace(59, 5, "DTED" + std::to_string(s.level));
    dsi.replace(141, 3, "MSL");
    dsi.replace(144, 5, "WGS84");
    const int aLat = s.latDeg < 0 ? -s.latDeg : s.latDeg, aLon = s.lonDeg < 0 ? -s.lonDeg : s.lonDeg;
    dsi.replace(185, 9, Num(aLat, 2) + "0000.0" + (s.latDeg < 0 ? "S" : "N"));
    dsi.replace(194, 10, Num(aLon, 3) + "0000.0" + (s.lonDeg < 0 ? "W" : "E"));
    dsi.replace(273, 4, Num(latInt, 4));
    dsi.replace(277, 4, Num(lonInt, 4));
    dsi.replace(281, 4, Num(s.latPoints, 4));
    dsi.replace(285, 4, Num(s.lonLines, 4));
    dsi.replace(289, 2, "00");
    std::string acc(2700, ' ');
    acc.replace(0, 3, "ACC");
    return uhl + dsi + acc;
}

// One data record of longitude line `line`, appended to out.
inline void AppendDtedRecord(std::string& out, int line, int posts, const std::function<int(int, int)>& elev) {
    const size_t start = out.size();
    out.resize(start + 12 + 2 * static_cast<size_t>(posts));
    auto* r = reinterpret_cast<unsigned char*>(&out[start]);
    r[0] = 0xAA;
    r[1] = static_cast<unsigned char>((line >> 16) & 0xFF);
    r[2] = static_cast<unsigned char>((line >> 8) & 0xFF);
    r[3] = static_cast<unsigned char>(line & 0xFF);
    r[4] = static_cast<unsigned char>((line >> 8) & 0xFF);
    r[5] = static_cast<unsigned char>(line & 0xFF);
    r[6] = r[7] = 0;
    for (int p = 0; p < posts; ++p) {
        const int v = elev(line, p);
        const unsigned u = v < 0 ? (0x8000u | static_cast<unsigned>(-v)) : static_cast<unsigned>(v);
        r[8 + 2 * p] = static_cast<unsigned char>(u >> 8);
        r[9 + 2 * p] = static_cast<unsigned char>(u & 0xFF);
    }
    const size_t n = 8 + 2 * static_cast<size_t>(posts);
    uint32_t sum = 0;
    for (size_t k = 0; k < n; ++k) sum += r[k];
    r[n] = static_cast<unsigned char>(sum >> 24);
    r[n + 1] = static_cast<unsigned char>((sum >> 16) & 0xFF);
    r[n + 2] = static_cast<unsigned char>((sum >> 8) & 0xFF);
    r[n + 3] = static_cast<unsigned char>(sum & 0xFF);
}

inline std::string DtedCell(const DtedSpec& s, const std::function<int(int, int)>& elev) {
    std::string out = DtedHeaders(s);
    out.reserve(out.size() + static_cast<size_t>(s.lonLines) * (12 + 2 * static_cast<size_t>(s.latPoints)));
    for (int line = 0; line < s.lonLines; ++line) AppendDtedRecord(out, line, s.latPoints, elev);
    return out;
}

// The deterministic surface of the cross-check fixtures (m): varied, with negative values.
inline int CrossCheckElevation(int line, int post) { return (line * 37 + post * 91) % 2000 - 300; }

}  // namespace vantrel::testing
