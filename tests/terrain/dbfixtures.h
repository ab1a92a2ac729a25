#pragma once
// Elevation database fixtures written byte by byte from the published layouts:
// - SRTM ".hgt": n x n big-endian two's-complement 16-bit samples, rows north to south, samples
//   west to east, -32768 a void (n = 1201 for 3", 3601 for 1");
// - DTED (MIL-PRF-89020B): an 80-byte user header label (UHL), a 648-byte data set identification
//   record (DSI), a 2700-byte accuracy record (ACC), then one data record per longitude line from
//   west to east: sentinel 0xAA, 3-byte block count, 2-byte longitude count, 2-byte latitude
//   count, the posts south to north as big-endian sign-and-magnitude 16-bit values, and a 4-byte
//   checksum, the sum of every preceding byte of the record taken as unsigned 8-bit values;
// - GTOPO30 ".dem": headerless big-endian 16-bit rows north to south (written sparse here).
// Sample values come from a fixed integer hash so a regenerated fixture is identical.
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace dbfix {

inline std::string BE16(int v) {
    const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
    return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}
// Sign and magnitude: top bit the sign, the lower 15 bits |v|.
inline std::string SM16(int v) {
    const uint16_t m = static_cast<uint16_t>((v < 0 ? -v : v) & 0x7FFF);
    const uint16_t u = static_cast<uint16_t>(m | (v < 0 ? 0x8000 : 0));
    return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}
// A file of the given size full of zero bytes, stored sparse.
inline bool WriteSparse(const std::string& path, int64_t size) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.resize(size);
}
inline bool PutAt(const std::string& path, int64_t offset, const std::string& bytes) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadWrite)) return false;
    if (!f.seek(offset)) return false;
    return f.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

// Deterministic altitude -400 .. 4599 m for a post of a tile.
inline int HashSample(int tileLat, int tileLon, int a, int b) {
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^
                 static_cast<uint32_t>(tileLat * 360 + tileLon + 100000) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h % 5000u) - 400;
}

// ---- SRTM ----

// Sample at column col (from the west) and row (from the north) of a generated tile.
inline int SrtmSample(int lat, int lon, int col, int row) { return HashSample(lat, lon, col, row); }

inline std::string SrtmTileBytes(int samples, int lat, int lon) {
    std::string s;
    s.reserve(static_cast<size_t>(samples) * samples * 2);
    for (int row = 0; row < samples; ++row)
        for (int col = 0; col < samples; ++col) s += BE16(SrtmSample(lat, lon, col, row));
    return s;
}
inline int64_t SrtmOffset(int samples, int col, int row) {
    return (static_cast<int64_t>(row) * samples + col) * 2;
}

// ---- DTED ----

inline std::string Pad(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}
inline std::string Num(int v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*d", width, v);
    return b;
}
// DDDMMSSH / DDMMSSH of a whole degree.
inline std::string DmsH(int deg, int degDigits, bool isLon) {
    const char h = isLon ? (deg < 0 ? 'W' : 'E') : (deg < 0 ? 'S' : 'N');
    return Num(deg < 0 ? -deg : deg, degDigits) + "0000" + h;
}

inline int DtedSample(int lat, int lon, int line, int post) { return HashSample(lat, lon, line + 7777, post); }

// A complete DTED cell with SW corner (lat, lon): level factor 1, 10 or 30 (posts 120 f + 1 per
// line), zone longitude intervals per degree at level 0 (lines zone f + 1). sample(line, post).
template <class Sample>
std::string DtedCellBytes(int lat, int lon, int factor, int zone, Sample sample) {
    const int posts = 120 * factor + 1, lines = zone * factor + 1;
    const int latTenths = 300 / factor, lonTenths = 36000 / (zone * factor);
    std::string uhl = "UHL1" + DmsH(lon, 3, true) + DmsH(lat, 3, false) + Num(lonTenths, 4) + Num(latTenths, 4) +
                      "NA  " + "U  " + Pad("", 12) + Num(lines, 4) + Num(posts, 4) + "0";
    uhl = Pad(uhl, 80);
    const std::string level = factor == 1 ? "DTED0" : (factor == 10 ? "DTED1" : "DTED2");
    std::string dsi = "DSIU";
    dsi = Pad(dsi, 59) + level;
    dsi = Pad(dsi, 87) + "01A" + "000000000000";
    dsi = Pad(dsi, 141) + "MSLWGS84";
    dsi = Pad(dsi, 185) + Num(lat < 0 ? -lat : lat, 2) + "0000.0" + (lat < 0 ? 'S' : 'N') +
          Num(lon < 0 ? -lon : lon, 3) + "0000.0" + (lon < 0 ? 'W' : 'E');
    dsi += DmsH(lat, 2, false) + DmsH(lon, 3, true) + DmsH(lat + 1, 2, false) + DmsH(lon, 3, true) +
           DmsH(lat + 1, 2, false) + DmsH(lon + 1, 3, true) + DmsH(lat, 2, false) + DmsH(lon + 1, 3, true);
    dsi += "0000000.0" + Num(latTenths, 4) + Num(lonTenths, 4) + Num(posts, 4) + Num(lines, 4) + "00";
    dsi = Pad(dsi, 648);
    std::string acc = Pad("ACCNA  NA  NA  NA  ", 55) + "00";
    acc = Pad(acc, 2700);
    std::string s = uhl + dsi + acc;
    for (int line = 0; line < lines; ++line) {
        std::string rec;
        rec += static_cast<char>(0xAA);
        rec += static_cast<char>((line >> 16) & 0xFF);
        rec += static_cast<char>((line >> 8) & 0xFF);
        rec += static_cast<char>(line & 0xFF);
        rec += static_cast<char>((line >> 8) & 0xFF);
        rec += static_cast<char>(line & 0xFF);
        rec += '\0';
        rec += '\0';
        for (int post = 0; post < posts; ++post) rec += SM16(sample(line, post));
        uint32_t sum = 0;
        for (unsigned char ch : rec) sum += ch;
        rec += static_cast<char>(sum >> 24);
        rec += static_cast<char>((sum >> 16) & 0xFF);
        rec += static_cast<char>((sum >> 8) & 0xFF);
        rec += static_cast<char>(sum & 0xFF);
        s += rec;
    }
    return s;
}
inline std::string DtedCellBytes(int lat, int lon, int factor, int zone) {
    return DtedCellBytes(lat, lon, factor, zone, [&](int line, int post) { return DtedSample(lat, lon, line, post); });
}
// Offset of post (line from the west, post from the south) in a cell of level factor f.
inline int64_t DtedPostOffset(int factor, int line, int post) {
    return 3436 + static_cast<int64_t>(line) * (240 * factor + 14) + 2 * post;
}

}  // namespace dbfix
