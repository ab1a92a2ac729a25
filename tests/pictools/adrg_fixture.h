#pragma once
// ADRG distributions written byte by byte as producers write them: ISO 8211 files (leader,
// directory, field area) holding the transmittal header record VTH01 and its list of files (VFF
// fields of the record TFN01), the general information record GIN01 with its tile index field,
// and the image file whose data record holds the fields 001, PAD (padding that puts the pixels on
// a 2048-byte boundary) and SCN (the 128 x 128-pixel tiles, each as 128 rows of red, then green,
// then blue).
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "testsupport.h"

namespace vantrel::test::adrg {

constexpr char FT = 0x1E;  // field terminator
constexpr char UT = 0x1F;  // unit terminator

struct Field {
    std::string tag;
    std::string data;  // without its terminator
};

inline std::string Digits(int64_t v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<size_t>(width), '0');
    return std::string(static_cast<size_t>(width) - s.size(), '0') + s;
}

// One record: the 24-byte leader, the directory (tag 3, length 9, position 9 characters an
// entry) ended by a field terminator, then the fields, each ended by a field terminator. A record
// longer than 99999 bytes carries 0 as its length, as the standard allows for data records.
inline std::string Record(bool descriptive, const std::vector<Field>& fields) {
    std::string directory, area;
    for (const Field& f : fields) {
        const std::string data = f.data + FT;
        directory += f.tag + Digits(static_cast<int64_t>(data.size()), 9) + Digits(static_cast<int64_t>(area.size()), 9);
        area += data;
    }
    directory += FT;
    const int64_t base = 24 + static_cast<int64_t>(directory.size());
    const int64_t length = base + static_cast<int64_t>(area.size());
    std::string leader = Digits(length > 99999 ? 0 : length, 5);
    leader += descriptive ? "3LE1 09" : " D     ";
    leader += Digits(base, 5);
    leader += descriptive ? " ! " : "   ";
    leader += "9903";  // sizes of field length, field position, reserved, field tag
    return leader + directory + area;
}

// A data descriptive record naming the fields of the data records that follow.
inline std::string Descriptive(const std::vector<std::string>& tags) {
    std::vector<Field> defs;
    defs.push_back({"000", "0000;&   " + std::string("ADRG")});
    for (const std::string& t : tags) defs.push_back({t, "1600;&   " + t + " FIELD" + UT + UT + "(A)"});
    return Record(true, defs);
}

inline std::string Padded(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// "+dddmmss.ss" (3 degree digits) or "+ddmmss.ss" (2) of an angle in degrees.
inline std::string Angle(double deg, int degreeDigits) {
    const char sign = deg < 0 ? '-' : '+';
    double a = deg < 0 ? -deg : deg;
    int d = static_cast<int>(a);
    a = (a - d) * 60;
    int m = static_cast<int>(a);
    double s = (a - m) * 60;
    if (s > 59.995) {
        s = 0;
        if (++m == 60) {
            m = 0;
            ++d;
        }
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%0*d%02d%05.2f", sign, degreeDigits, d, m, s);
    return buf;
}

struct Distribution {
    std::string name = "ABCD0101";       // 8 characters as the transmittal header holds them
    std::string folderName;              // "" = name without trailing blanks
    std::string lso = "-0470000.00";     // origin longitude
    std::string pso = "-220000.00";      // origin latitude
    std::string arv = "00092160";        // 256 pixels a degree
    std::string brv = "00092160";
    std::string nfl = "002", nfc = "002";
    std::string bad = "ABCD0101.IMG";
    char tif = 'N';
    std::vector<std::string> index;      // 5-character entries, row by row (tif not 'N')
    int tiles = 4;                       // tiles written into the image file
    bool listFiles = true;               // the transmittal header lists the files (VFF)
    std::vector<std::string> listed;     // the list's names; empty: TRANSH01.THF, <name>.GEN, the image
    bool flat = false;                   // everything beside the transmittal header
    // Colour 0xRRGGBB of pixel (row, col) of tile k (0-based).
    std::function<uint32_t(int k, int row, int col)> colour = [](int k, int, int) { return TileColour(k); };

    static uint32_t TileColour(int k) {
        return uint32_t((40 * k + 30) & 0xFF) << 16 | uint32_t((70 * k + 50) & 0xFF) << 8 | uint32_t((20 * k + 90) & 0xFF);
    }

    std::string Thf() const {
        std::string vth = Padded("VTH01", 245) + name;
        vth = Padded(vth, 260);
        std::string out = Descriptive({"001", "VTH", "VFF"}) + Record(false, {{"001", "THF01"}, {"VTH", vth}});
        if (!listFiles) return out;
        std::vector<std::string> names = listed;
        if (names.empty()) names = {"TRANSH01.THF", Stripped(name) + ".GEN", Stripped(bad)};
        std::vector<Field> fields{{"001", "TFN01"}};
        for (const std::string& n : names) fields.push_back({"VFF", Padded(n, 51)});
        return out + Record(false, fields);
    }
    std::string Gen() const {
        std::string gin = Padded("GIN01", 136) + arv + brv + lso + pso;
        gin = Padded(gin, 262) + nfl + nfc;
        gin = Padded(gin, 285) + Padded(bad, 12) + tif;
        std::string tim;
        for (const std::string& e : index) tim += e;
        std::vector<Field> fields{{"001", "GEN01"}, {"GIN", Padded(gin, 300)}, {"SPR", "0000100001"}};
        if (tif != 'N') fields.push_back({"TIM", tim});
        return Descriptive({"001", "GIN", "SPR", "TIM"}) + Record(false, fields);
    }
    std::string Img() const {
        std::string data;
        data.reserve(static_cast<size_t>(tiles) * 49152);
        for (int k = 0; k < tiles; ++k)
            for (int plane = 2; plane >= 0; --plane)
                for (int r = 0; r < 128; ++r)
                    for (int c = 0; c < 128; ++c) data += static_cast<char>((colour(k, r, c) >> (8 * plane)) & 0xFF);
        // The record's leader (24), directory (3 entries of 21 and a terminator) and the first
        // field (6) come before the padding.
        const size_t before = Descriptive({"001", "PAD", "SCN"}).size() + 24 + 3 * 21 + 1 + 6;
        const std::string pad(2048 - before - 1, ' ');
        return Descriptive({"001", "PAD", "SCN"}) + Record(false, {{"001", "IMG01"}, {"PAD", pad}, {"SCN", data}});
    }
    static std::string Stripped(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // Writes the distribution into folder (transh01.thf there, the rest in its named subfolder).
    bool Write(const std::string& folder) const {
        std::string sub = folderName;
        if (sub.empty()) {
            sub = name;
            while (!sub.empty() && sub.back() == ' ') sub.pop_back();
        }
        std::string gen = name;
        while (!gen.empty() && gen.back() == ' ') gen.pop_back();
        std::string img = bad;
        while (!img.empty() && img.back() == ' ') img.pop_back();
        if (!WriteFileBytes(folder + "/TRANSH01.THF", Thf())) return false;
        // A name no file can bear is only in the header.
        if (gen.find('\0') != std::string::npos || gen.find("..") != std::string::npos) return true;
        const std::string at = flat ? folder + "/" : folder + "/" + sub + "/";
        return WriteFileBytes(at + gen + ".GEN", Gen()) &&
               (img.find('/') != std::string::npos || WriteFileBytes(at + img, Img()));
    }
};

}  // namespace vantrel::test::adrg
