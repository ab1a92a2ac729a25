#pragma once
// CADRG frame files written byte by byte: a NITF 2.1 file header, one image subheader with
// geographic corners, the three colour tables, and the vector-quantised image data (codebook
// offset word, optional block mask, the 4 x 4096-entry codebook, the present 6144-byte subframes).
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vantrel::test::cadrg {

inline std::string Num(int64_t v, int width) {
    std::string s = std::to_string(v);
    return std::string(static_cast<size_t>(width) > s.size() ? static_cast<size_t>(width) - s.size() : 0, '0') + s;
}

inline std::string Pad(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}

// "ddmmssXdddmmssY" of a position in whole seconds.
inline std::string CornerText(double lat, double lon) {
    auto dms = [](double a, int digits) {
        long s = static_cast<long>(a * 3600 + 0.5);
        char b[32];
        std::snprintf(b, sizeof b, "%0*ld%02ld%02ld", digits, s / 3600, (s / 60) % 60, s % 60);
        return std::string(b);
    };
    return dms(lat < 0 ? -lat : lat, 2) + (lat < 0 ? "S" : "N") + dms(lon < 0 ? -lon : lon, 3) + (lon < 0 ? "W" : "E");
}

struct Frame {
    double south = -23, west = -47, north = -22.75, east = -46.75;
    std::string ic = "C4";
    char icords = 'G';
    std::string igeolo;                 // "" = from the corners (NW, NE, SE, SW)
    std::string nelut = "00004";        // colour table entries
    int colours = 4;                    // entries written
    std::string nluts = "3";
    int nicom = 0;
    uint32_t offsetWord = 4;            // C4: codebook right after the word; M4: after the mask
    std::array<bool, 36> absent{};      // M4: subframes marked absent in the mask
    uint32_t maskWord = 0;              // the mask value of a present subframe
    int64_t liDelta = 0;                // added to the true data length in LI001
    uint32_t wordOverride = 0;          // when not 0, the offset word written (the layout stays)
    // Colour index of the codebook entry `code`, kernel row r, column s.
    std::function<uint8_t(int code, int r, int s)> entry = [](int code, int, int) { return uint8_t(code % 5); };
    // Code of group m, half h of code row i of subframe k.
    std::function<int(int k, int i, int m, int h)> code = [](int k, int, int, int) { return k; };

    static uint32_t Colour(int v) { return uint32_t(10 + 50 * v) << 16 | uint32_t(200 - 40 * v) << 8 | uint32_t(5 + 60 * v); }

    std::string Data() const {
        std::string d;
        const bool masked = ic[0] == 'M';
        const uint32_t word = masked && offsetWord == 4 ? 155 : offsetWord;
        const uint32_t written = wordOverride ? wordOverride : word;
        for (int i = 3; i >= 0; --i) d += static_cast<char>((written >> (8 * i)) & 0xFF);
        if (masked) {
            d += std::string(7, '\0');
            for (int k = 0; k < 36; ++k) {
                const uint32_t v = absent[static_cast<size_t>(k)] ? 0xFFFFFFFFu : maskWord;
                for (int i = 3; i >= 0; --i) d += static_cast<char>((v >> (8 * i)) & 0xFF);
            }
        }
        const uint32_t at = (word & 0xFFFF) == 64 ? 77 : (word & 0xFFFF);
        if (d.size() < at) d.resize(at, '\0');
        d.resize(at);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4096; ++c)
                for (int s = 0; s < 4; ++s) d += static_cast<char>(entry(c, r, s));
        for (int k = 0; k < 36; ++k) {
            if (masked && absent[static_cast<size_t>(k)]) continue;
            for (int i = 0; i < 64; ++i)
                for (int m = 0; m < 32; ++m) {
                    const int a = code(k, i, m, 0) & 0xFFF, b = code(k, i, m, 1) & 0xFFF;
                    d += static_cast<char>(a >> 4);
                    d += static_cast<char>(((a & 15) << 4) | (b >> 8));
                    d += static_cast<char>(b & 0xFF);
                }
        }
        return d;
    }
    std::string Bytes() const {
        // IM, IID1, IDATIM, TGTID, IID2, the security fields, ENCRYP, ISORCE, NROWS, NCOLS,
        // PVTYPE, IREP, ICAT, ABPP, PJUST: 371 bytes.
        std::string sub = "IM" + Pad("F1", 10) + "20261216000000" + Pad("", 17) + Pad("CADRG", 80) + "U" +
                          Pad("", 166) + "0" + Pad("", 42) + "00001536" + "00001536" + "INT" + Pad("RGB/LUT", 8) +
                          Pad("VIS", 8) + "08" + "R";
        sub += icords;
        const std::string geo = igeolo.empty() ? CornerText(north, west) + CornerText(north, east) +
                                                     CornerText(south, east) + CornerText(south, west)
                                               : igeolo;
        sub += Pad(geo, 60) + static_cast<char>('0' + nicom);
        for (int c = 0; c < nicom; ++c) sub += Pad("comentario", 80);
        sub += ic + "1.00" + "1" + "LU" + "      " + "N" + "   " + nluts + nelut;  // ISUBCAT, IFC, IMFLT as blanks
        for (int band = 0; band < 3; ++band)
            for (int v = 0; v < colours; ++v) sub += static_cast<char>((Colour(v) >> (8 * (2 - band))) & 0xFF);
        // ISYNC, IMODE, NBPR, NBPC, NPPBH, NPPBV, NBPP, IDLVL, IALVL, ILOC, IMAG, UDIDL, IXSHDL.
        sub += std::string("0B") + "0001" + "0001" + "1536" + "1536" + "08" + "001" + "000" + "0000000000" + "1.0 " +
               "00000" + "00000";
        const std::string data = Data();
        const std::string tail = "000000000000000" + std::string("0000000000");
        const int64_t hl = 379 + static_cast<int64_t>(tail.size());
        // FHDR, FVER, CLEVEL, STYPE, OSTAID, FDT, FTITLE, the security fields, FSCOP, FSCPYS,
        // ENCRYP, FBKGC, ONAME, OPHONE, FL: 354 bytes.
        const int64_t fl = hl + static_cast<int64_t>(sub.size() + data.size());
        std::string head = "NITF02.1003BF01" + Pad("VANTREL", 10) + "20261216000000" + Pad("CADRG", 80) + "U" +
                           Pad("", 166) + "00000" + "00000" + "0" + std::string(3, '\0') + Pad("", 24) +
                           Pad("", 18) + Num(fl, 12);
        head += Num(hl, 6) + "001" + Num(static_cast<int64_t>(sub.size()), 6) +
                           Num(static_cast<int64_t>(data.size()) + liDelta, 10) + tail;
        return head + sub + data;
    }
};

}  // namespace vantrel::test::cadrg
