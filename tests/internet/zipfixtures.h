#pragma once
// Zip archives written by the tests: byte by byte from the format (stored entries, optional
// traditional PKWARE encryption), through libzip (deflated entries, folders), with the sizes
// their headers state changed, and the shared hostile archives kept beside the tests.
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vantrel::zipfix {

// ---- zip files written byte by byte (stored entries, optional traditional PKWARE encryption) ----

inline uint32_t Crc32Update(uint32_t crc, unsigned char byte) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    return crc;
}

inline uint32_t Crc32(const std::string& data) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = Crc32Update(c, b);
    return c ^ 0xFFFFFFFFu;
}

// The three keys of the traditional PKWARE cipher.
struct PkKeys {
    uint32_t k0 = 305419896u, k1 = 591751049u, k2 = 878082192u;
    void Update(unsigned char c) {
        k0 = Crc32Update(k0, c);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = Crc32Update(k2, static_cast<unsigned char>(k1 >> 24));
    }
    unsigned char Stream() const {
        const uint32_t t = (k2 | 2) & 0xFFFFu;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }
    std::string Encrypt(const std::string& plain) {
        std::string out(plain.size(), '\0');
        for (size_t i = 0; i < plain.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(plain[i]);
            out[i] = static_cast<char>(c ^ Stream());
            Update(c);
        }
        return out;
    }
};

inline void Le16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& s, uint32_t v) {
    Le16(s, v & 0xFFFF);
    Le16(s, v >> 16);
}

struct RawEntry {
    RawEntry(std::string n, std::string d, std::string pw = "", bool bad = false)
        : name(std::move(n)), data(std::move(d)), password(std::move(pw)), badCrc(bad) {}
    std::string name;
    std::string data;
    std::string password;  // "" = not encrypted
    bool badCrc = false;
};

inline std::string BuildZip(const std::vector<RawEntry>& entries) {
    std::string file, central;
    const uint32_t dosTime = (10u << 11) | (30u << 5), dosDate = ((2020u - 1980u) << 9) | (6u << 5) | 15u;
    for (const RawEntry& e : entries) {
        const uint32_t crc = e.badCrc ? Crc32(e.data) ^ 0x5A5A5A5Au : Crc32(e.data);
        std::string payload = e.data;
        uint16_t flags = 0;
        if (!e.password.empty()) {
            flags = 1;
            PkKeys keys;
            for (unsigned char c : e.password) keys.Update(c);
            std::string header = "\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB";
            header += static_cast<char>(crc >> 24);  // check byte: high byte of the CRC
            payload = keys.Encrypt(header + e.data);
        }
        const uint32_t offset = static_cast<uint32_t>(file.size());
        std::string common;
        Le16(common, 20);  // version needed
        Le16(common, flags);
        Le16(common, 0);   // stored
        Le16(common, dosTime);
        Le16(common, dosDate);
        Le32(common, crc);
        Le32(common, static_cast<uint32_t>(payload.size()));
        Le32(common, static_cast<uint32_t>(e.data.size()));
        Le16(common, static_cast<uint32_t>(e.name.size()));
        Le16(common, 0);  // extra length
        Le32(file, 0x04034b50);
        file += common + e.name + payload;
        Le32(central, 0x02014b50);
        Le16(central, 20);  // made by
        central += common;
        Le16(central, 0);  // comment length
        Le16(central, 0);  // disk
        Le16(central, 0);  // internal attributes
        Le32(central, 0);  // external attributes
        Le32(central, offset);
        central += e.name;
    }
    const uint32_t cdOffset = static_cast<uint32_t>(file.size());
    file += central;
    Le32(file, 0x06054b50);
    Le16(file, 0);
    Le16(file, 0);
    Le16(file, static_cast<uint32_t>(entries.size()));
    Le16(file, static_cast<uint32_t>(entries.size()));
    Le32(file, static_cast<uint32_t>(central.size()));
    Le32(file, cdOffset);
    Le16(file, 0);
    return file;
}

// ---- zip files written with libzip (deflated entries, folders) ----

inline bool LibzipArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& files,
                   const std::vector<std::string>& folders = {}) {
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& d : folders) zip_dir_add(z, d.c_str(), ZIP_FL_ENC_UTF_8);
    for (const auto& [name, data] : files) {
        // Own copy of the bytes (libzip reads them when the archive is closed and frees them).
        void* copy = std::malloc(data.size() + 1);
        std::memcpy(copy, data.data(), data.size());
        zip_source_t* src = zip_source_buffer(z, copy, data.size(), 1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

// Bytes that deflate hardly shrinks (a linear congruential sequence).
inline std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        s[i] = static_cast<char>(seed >> 24);
    }
    return s;
}

inline uint32_t Get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(k)]);
    return v;
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

// The archive with the uncompressed size of every entry stated as statedBytes, in the central
// directory and in each local header alike (the data, its CRC and compressed size unchanged).
inline std::string StateSizes(std::string zip, uint32_t statedBytes) {
    const size_t eocd = zip.size() - 22;
    if (zip.size() < 22 || Get32(zip, eocd) != 0x06054b50) return zip;
    const unsigned entries = static_cast<unsigned char>(zip[eocd + 10]) | (static_cast<unsigned char>(zip[eocd + 11]) << 8);
    size_t at = Get32(zip, eocd + 16);
    for (unsigned i = 0; i < entries && at + 46 <= zip.size() && Get32(zip, at) == 0x02014b50; ++i) {
        Put32(zip, at + 24, statedBytes);
        const size_t local = Get32(zip, at + 42);
        if (local + 30 <= zip.size() && Get32(zip, local) == 0x04034b50) Put32(zip, local + 22, statedBytes);
        const size_t n = static_cast<unsigned char>(zip[at + 28]) | (static_cast<unsigned char>(zip[at + 29]) << 8);
        const size_t x = static_cast<unsigned char>(zip[at + 30]) | (static_cast<unsigned char>(zip[at + 31]) << 8);
        const size_t c = static_cast<unsigned char>(zip[at + 32]) | (static_cast<unsigned char>(zip[at + 33]) << 8);
        at += 46 + n + x + c;
    }
    return zip;
}

// Path of one of the hostile archives kept under tests/internet/data/hostile.
inline std::string Hostile(const char* name) { return std::string(VANTREL_TEST_DATA) + "/hostile/" + name; }

}  // namespace vantrel::zipfix
