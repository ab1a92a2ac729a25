#pragma once
// One table of NMEA sentences that every reader of them (the GPS receiver, the GPS log replay, the
// route reader and the APRS "$" reader) must judge alike: whether the sentence is a position, and
// which. Each sentence carries its "*hh" sum (right, unless the case is about a wrong one).
#include <string>
#include <vector>

namespace vantrel::test {

// "$" + body + "*" + the sentence's checksum (the XOR of body's bytes) in two upper-case digits.
inline std::string NmeaSentence(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    static const char* const kHex = "0123456789ABCDEF";
    return "$" + body + "*" + kHex[(sum >> 4) & 15] + kHex[sum & 15];
}

struct NmeaTableCase {
    const char* what;
    std::string sentence;     // from "$", with its sum
    bool position;            // a position every reader takes
    double lat = 0, lon = 0;  // then, degrees
    bool gga = false;         // a GGA sentence (the receiver and replay read GGA only in GGA mode)
};

// The position a reader stands at before the table's sentence: 22°30' S, 43°15' W.
constexpr double kNmeaTableStartLat = -22.5, kNmeaTableStartLon = -43.25;
inline std::string NmeaTableStart(bool gga) {
    return NmeaSentence(gga ? "GPGGA,120000,2230.000,S,04315.000,W,1,08,0.9,10.0,M,0.0,M,,"
                           : "GPRMC,120000,A,2230.000,S,04315.000,W,0.0,0.0,010124,,");
}

inline const std::vector<NmeaTableCase>& NmeaTable() {
    static const std::vector<NmeaTableCase> table = [] {
        const double lat = -(22 + 31.5 / 60), lon = -(43 + 16.5 / 60);
        const std::string pos = "2231.500,S,04316.500,W";
        auto rmc = [&](const std::string& talker, const std::string& status = "A", const std::string& p = "") {
            return talker + "RMC,120001," + status + "," + (p.empty() ? pos : p) + ",0.0,0.0,010124,,";
        };
        auto gga = [&](const std::string& talker, const std::string& quality = "1", const std::string& p = "") {
            return talker + "GGA,120001," + (p.empty() ? pos : p) + "," + quality + ",08,0.9,10.0,M,0.0,M,,";
        };
        std::vector<NmeaTableCase> t;
        for (const char* talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "GI"}) {
            t.push_back({"RMC of a known talker", NmeaSentence(rmc(talker)), true, lat, lon});
            t.push_back({"GGA of a known talker", NmeaSentence(gga(talker)), true, lat, lon, true});
        }
        auto add = [&](const char* what, const std::string& s, bool gg = false) { t.push_back({what, s, false, 0, 0, gg}); };
        add("unknown talker II", NmeaSentence(rmc("II")));
        add("unknown talker GX", NmeaSentence(gga("GX")), true);
        add("lower case", NmeaSentence("gprmc,120001,A," + pos + ",0.0,0.0,010124,,"));
        add("kind in lower case", NmeaSentence("GPrmc,120001,A," + pos + ",0.0,0.0,010124,,"));
        add("proprietary ending in RMC", NmeaSentence("PXRMC,120001,A," + pos + ",0.0,0.0,010124,,"));
        add("proprietary of a maker", NmeaSentence("PGRMC,120001,A," + pos + ",0.0,0.0,010124,,"));
        std::string wrong = NmeaSentence(rmc("GP"));
        wrong.replace(wrong.size() - 2, 2, wrong.substr(wrong.size() - 2) == "00" ? "01" : "00");
        add("wrong sum", wrong);
        add("sum not hexadecimal", "$" + rmc("GP") + "*ZZ");
        add("a third digit after the sum", NmeaSentence(rmc("GP")) + "1");
        add("a hexadecimal letter after the sum", NmeaSentence(rmc("GN")) + "A");
        // A sentence whose sum is below 16 ("*09"): a position with both digits, none with the "9" alone.
        const std::string smallSum = "GPRMC,120001,A,2231.500,S,04316.500,W,10.0,0.0,010124,003.1,";
        t.push_back({"sum below 16 in two digits", NmeaSentence(smallSum), true, lat, lon});
        std::string oneDigit = NmeaSentence(smallSum);
        oneDigit.erase(oneDigit.size() - 2, 1);
        add("one sum digit", oneDigit);
        add("RMC void", NmeaSentence(rmc("GN", "V")));
        add("RMC status in lower case", NmeaSentence(rmc("GN", "a")));
        add("GGA quality 0", NmeaSentence(gga("GN", "0")), true);
        add("GGA quality empty", NmeaSentence(gga("GN", "")), true);
        add("empty position fields", NmeaSentence(rmc("GP", "A", ",,,")));
        add("latitude hemisphere empty", NmeaSentence(rmc("GP", "A", "2231.500,,04316.500,W")));
        add("latitude hemisphere X", NmeaSentence(rmc("GP", "A", "2231.500,X,04316.500,W")));
        add("latitude hemisphere n", NmeaSentence(rmc("GP", "A", "2231.500,n,04316.500,W")));
        add("longitude hemisphere empty", NmeaSentence(gga("GN", "1", "2231.500,S,04316.500,")), true);
        add("longitude hemisphere w", NmeaSentence(rmc("GP", "A", "2231.500,S,04316.500,w")));
        add("longitude hemisphere EW", NmeaSentence(rmc("GP", "A", "2231.500,S,04316.500,EW")));
        add("minutes of 60", NmeaSentence(rmc("GP", "A", "2260.000,S,04316.500,W")));
        add("latitude above 90", NmeaSentence(rmc("GP", "A", "9100.000,S,04316.500,W")));
        add("longitude above 180", NmeaSentence(rmc("GP", "A", "2231.500,S,18100.000,W")));
        add("decimal comma", NmeaSentence(rmc("GP", "A", "2231,500,S,04316,500,W")));
        add("decimal degrees", NmeaSentence(rmc("GP", "A", "22.52500,S,043.27500,W")));
        add("letters in the latitude", NmeaSentence(rmc("GP", "A", "22x1.500,S,04316.500,W")));
        add("satellites in view", NmeaSentence("GPGSV,1,1,04,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45"));
        // The sentence is read from "$" to the line's end: its last field may be a hemisphere, blanks
        // may follow its sum, and a long one is read whole up to the limit, refused whole beyond.
        t.push_back({"RMC ending at its E/W field", NmeaSentence("GPRMC,120001,A," + pos), true, lat, lon});
        t.push_back({"blanks after the sum", NmeaSentence(rmc("GN")) + "  ", true, lat, lon});
        add("GGA quality 0 as its last field", NmeaSentence("GPGGA,123500," + pos + ",0"), true);
        t.push_back({"GGA quality 1 as its last field", NmeaSentence("GPGGA,123500," + pos + ",1"), true, lat, lon, true});
        auto ofLength = [&](size_t length) {
            std::string body = rmc("GP") + ",";
            body += std::string(length - NmeaSentence(body).size(), '0');
            return NmeaSentence(body);
        };
        t.push_back({"90 characters", ofLength(90), true, lat, lon});
        t.push_back({"128 characters", ofLength(128), true, lat, lon});
        add("129 characters", ofLength(129));
        add("300 characters", ofLength(300));
        // North and east: the hemisphere letters give the signs.
        t.push_back({"north and east", NmeaSentence(rmc("GN", "A", "0130.000,N,00230.000,E")), true, 1.5, 2.5});
        return t;
    }();
    return table;
}

}  // namespace vantrel::test
