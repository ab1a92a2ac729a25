// The DTED cell reader getdted (Digital Terrain Elevation Data, MIL-PRF-89020, levels 0, 1, 2).
//
// File layout: an 80-byte User Header Label ("UHL1"), a 648-byte Data Set Identification record
// ("DSI"), a 2700-byte Accuracy Description record ("ACC"), then one data record per longitude
// line from west to east. A data record is: sentinel 0xAA, 3-byte data block count, 2-byte
// longitude count, 2-byte latitude count, the elevations of that line from south to north (two
// bytes each, big-endian signed magnitude: top bit the sign, -32767 void), and a 4-byte checksum,
// the sum of all preceding bytes of the record taken as unsigned 8-bit values.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vnwdlx32/readers.h"
#include "vnwdlx32/vnwdlx32.h"

namespace {

using namespace vantrel::vnwdlx32;

constexpr int kUhlSize = 80, kDsiSize = 648, kAccSize = 2700;
constexpr int64_t kDataOffset = kUhlSize + kDsiSize + kAccSize;  // 3428
constexpr int kVoid = -32767;
constexpr int kMaxPosts = 3601;  // level 2 at the equator: one arc second

struct DtedHeader {
    double lonOriginDeg = 0, latOriginDeg = 0;  // south-west corner
    int lonIntervalTenths = 0, latIntervalTenths = 0;
    int lonLines = 0, latPoints = 0;  // number of data records, posts per record
};

// Whole number of exactly n decimal digits at p, or -1.
int Digits(const uint8_t* p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9') return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// An angle written DDDMMSSH (degDigits 3) or DDMMSSH (degDigits 2); false when malformed.
bool Angle(const uint8_t* p, int degDigits, bool latitude, double& deg) {
    const int d = Digits(p, degDigits), m = Digits(p + degDigits, 2), s = Digits(p + degDigits + 2, 2);
    const char h = static_cast<char>(p[degDigits + 4]);
    if (d < 0 || m < 0 || s < 0 || m > 59 || s > 59) return false;
    const bool negative = latitude ? h == 'S' : h == 'W';
    const bool positive = latitude ? h == 'N' : h == 'E';
    if (!negative && !positive) return false;
    deg = (d + m / 60.0 + s / 3600.0) * (negative ? -1 : 1);
    return true;
}

// Reads and checks the three header records; false when they are not a one-degree DTED cell.
bool ReadHeader(std::FILE* f, DtedHeader& h) {
    uint8_t b[kDataOffset];
    if (std::fseek(f, 0, SEEK_SET) != 0 || std::fread(b, 1, sizeof b, f) != sizeof b) return false;
    if (std::memcmp(b, "UHL1", 4) != 0) return false;
    const uint8_t* dsi = b + kUhlSize;
    const uint8_t* acc = dsi + kDsiSize;
    if (std::memcmp(dsi, "DSI", 3) != 0 || std::memcmp(acc, "ACC", 3) != 0) return false;
    // UHL: origin longitude at 4 (DDDMMSSH), latitude at 12 (DDDMMSSH), intervals at 20 and 24
    // (tenths of seconds), number of longitude lines at 47 and of latitude points at 51.
    if (!Angle(b + 4, 3, false, h.lonOriginDeg) || !Angle(b + 12, 3, true, h.latOriginDeg)) return false;
    h.lonIntervalTenths = Digits(b + 20, 4);
    h.latIntervalTenths = Digits(b + 24, 4);
    h.lonLines = Digits(b + 47, 4);
    h.latPoints = Digits(b + 51, 4);
    if (h.lonIntervalTenths <= 0 || h.latIntervalTenths <= 0) return false;
    if (h.lonLines < 2 || h.latPoints < 2 || h.lonLines > kMaxPosts || h.latPoints > kMaxPosts) return false;
    // A cell spans exactly one degree: (posts - 1) intervals of 36000 tenths of seconds in all.
    if ((h.lonLines - 1) * h.lonIntervalTenths != 36000 || (h.latPoints - 1) * h.latIntervalTenths != 36000)
        return false;
    if (h.latOriginDeg != std::floor(h.latOriginDeg) || h.lonOriginDeg != std::floor(h.lonOriginDeg)) return false;
    if (h.latOriginDeg < -90 || h.latOriginDeg > 89 || h.lonOriginDeg < -180 || h.lonOriginDeg > 180) return false;
    // DSI: intervals at 273 and 277, counts of latitude lines at 281 and longitude lines at 285.
    // Where the DSI fills them they must agree with the UHL.
    const int dsiLat = Digits(dsi + 273, 4), dsiLon = Digits(dsi + 277, 4);
    const int dsiLatPts = Digits(dsi + 281, 4), dsiLonLines = Digits(dsi + 285, 4);
    if ((dsiLat >= 0 && dsiLat != h.latIntervalTenths) || (dsiLon >= 0 && dsiLon != h.lonIntervalTenths) ||
        (dsiLatPts >= 0 && dsiLatPts != h.latPoints) || (dsiLonLines >= 0 && dsiLonLines != h.lonLines))
        return false;
    return true;
}

int64_t FileSize(std::FILE* f) {
    if (fseeko(f, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(f));
}

// One longitude line decoded; all void when the record cannot be read or fails its checks.
class RecordReader {
public:
    RecordReader(std::FILE* f, const DtedHeader& h)
        : f_(f), posts_(h.latPoints), recordSize_(12 + 2 * h.latPoints), raw_(recordSize_) {}

    // Decodes record `index` into out (posts_ values).
    void Read(int index, std::vector<int>& out) {
        out.assign(posts_, kVoid);
        const int64_t pos = kDataOffset + static_cast<int64_t>(index) * recordSize_;
        if (fseeko(f_, pos, SEEK_SET) != 0 || std::fread(raw_.data(), 1, raw_.size(), f_) != raw_.size()) return;
        if (raw_[0] != 0xAA) return;
        uint32_t sum = 0;
        for (size_t i = 0; i + 4 < raw_.size(); ++i) sum += raw_[i];
        const size_t c = raw_.size() - 4;
        const uint32_t stored = static_cast<uint32_t>(raw_[c]) << 24 | static_cast<uint32_t>(raw_[c + 1]) << 16 |
                                static_cast<uint32_t>(raw_[c + 2]) << 8 | raw_[c + 3];
        if (sum != stored) return;
        for (int k = 0; k < posts_; ++k) {
            const unsigned v = static_cast<unsigned>(raw_[8 + 2 * k]) << 8 | raw_[9 + 2 * k];
            out[k] = (v & 0x8000u) ? -static_cast<int>(v & 0x7FFFu) : static_cast<int>(v);
        }
    }

private:
    std::FILE* f_;
    int posts_;
    int recordSize_;
    std::vector<uint8_t> raw_;
};

// Position p (in posts) to the lower post index and the fraction toward the next, within
// 0 .. posts - 1; false when p lies outside. Positions within 1/1000 of a post snap to it, so the
// grid cell on the line two neighbouring cells share is written by both.
bool PostPosition(double p, int posts, int& index, double& frac) {
    const double r = std::nearbyint(p);
    if (std::fabs(p - r) < 1e-3) p = r;
    if (!(p >= 0) || p > posts - 1) return false;
    index = static_cast<int>(std::floor(p));
    frac = p - index;
    if (index >= posts - 1) {
        index = posts - 2;
        frac = 1;
    }
    return true;
}

struct FileCloser {
    std::FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

int32_t ReadDted(int16_t* grid, int32_t width, int32_t height, const char* path, int32_t layout, double x0,
                 double y0, float lonStep, float latStep) {
    if (!grid || !path || width < 1 || height < 1 || (layout != 0 && layout != -1)) return kReadBadArguments;
    if (!(lonStep > 0) || !(latStep > 0) || !std::isfinite(lonStep) || !std::isfinite(latStep)) return kReadBadArguments;
    // Anything beyond a billion cells lies off any grid.
    if (!(std::fabs(x0) < 1e9) || !(std::fabs(y0) < 1e9)) return kReadBadArguments;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return kReadCannotOpen;
    FileCloser closer{f};
    DtedHeader h;
    if (!ReadHeader(f, h)) return kReadBadHeader;
    const int64_t recordSize = 12 + 2 * static_cast<int64_t>(h.latPoints);
    if (FileSize(f) < kDataOffset + h.lonLines * recordSize) return kReadTruncated;

    // File posts per grid step, from the level-1 samples per step the host passes.
    const int zone = DtedZoneSamples(static_cast<int>(h.latOriginDeg));
    // (multiplied before dividing, so that whole ratios stay exact)
    const double postsPerStepLon = static_cast<double>(lonStep) * (h.lonLines - 1) / zone;
    const double postsPerStepLat = static_cast<double>(latStep) * (h.latPoints - 1) / 1200.0;

    const int64_t lastX = width - 1, lastY = height - 1;
    // Grid columns and rows around the cell; PostPosition drops those just outside it.
    const int64_t firstGx = x0 > 0 ? static_cast<int64_t>(std::floor(x0)) : 0;
    const int64_t firstGy = y0 > 0 ? static_cast<int64_t>(std::floor(y0)) : 0;
    if (firstGx > lastX || firstGy > lastY) return 0;
    const double spanX = std::floor(x0 + (h.lonLines - 1) / postsPerStepLon) + 1;
    const double spanY = std::floor(y0 + (h.latPoints - 1) / postsPerStepLat) + 1;
    const int64_t endGx = spanX < static_cast<double>(lastX) ? static_cast<int64_t>(spanX) : lastX;
    const int64_t endGy = spanY < static_cast<double>(lastY) ? static_cast<int64_t>(spanY) : lastY;
    if (endGx < firstGx || endGy < firstGy) return 0;

    // Row positions are the same for every column: worked out once.
    struct RowPos {
        int64_t gy;
        int index;
        double frac;
    };
    std::vector<RowPos> rows;
    for (int64_t gy = firstGy; gy <= endGy; ++gy) {
        RowPos r{gy, 0, 0};
        if (PostPosition((static_cast<double>(gy) - y0) * postsPerStepLat, h.latPoints, r.index, r.frac)) rows.push_back(r);
    }

    RecordReader reader(f, h);
    std::vector<int> west, east;
    int westIndex = -1;
    int32_t written = 0;
    const int64_t columns = endGx - firstGx + 1;
    for (int64_t gx = firstGx; gx <= endGx; ++gx) {
        int line = 0;
        double fx = 0;
        if (PostPosition((static_cast<double>(gx) - x0) * postsPerStepLon, h.lonLines, line, fx)) {
            if (line != westIndex) {
                if (line == westIndex + 1 && westIndex >= 0) {
                    west.swap(east);
                } else {
                    reader.Read(line, west);
                }
                reader.Read(line + 1, east);
                westIndex = line;
            }
            for (const RowPos& r : rows) {
                const int sw = west[r.index], nw = west[r.index + 1];
                const int se = east[r.index], ne = east[r.index + 1];
                if (sw == kVoid || nw == kVoid || se == kVoid || ne == kVoid) continue;
                const double south = (1 - fx) * sw + fx * se;
                const double north = (1 - fx) * nw + fx * ne;
                const double v = std::nearbyint(south * (1 - r.frac) + north * r.frac);  // halves to even
                grid[r.gy * width + gx] = static_cast<int16_t>(v);
                ++written;
            }
        }
        const int64_t done = gx - firstGx + 1;
        const int32_t progress = static_cast<int32_t>(std::nearbyint(static_cast<double>(done) / columns * lastX));
        if (!ReportProgress(progress)) break;
    }
    return written;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t getdted(int16_t* grid, int32_t width, int32_t height,
                                                                  const char* path, int32_t layout, double x0,
                                                                  double y0, float lonStep, float latStep) {
    try {
        return ReadDted(grid, width, height, path, layout, x0, y0, lonStep, latStep);
    } catch (...) {  // allocation failure: nothing escapes into the host
        return kReadBadArguments;
    }
}
