#include "terrain/dbelev.h"

#include <QFile>
#include <QFileInfo>

#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/tileresolver.h"
#include "core/vectorpath.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "terrain/roundfloat.h"
#include "vnwdlx32/simdpath.h"

namespace vantrel {

double SrtmTileUsed = 0;
double DtedTileUsed = 0;
double Gtopo30TileUsed = 0;

namespace {

namespace fs = std::filesystem;

// Any sample below this is a void.
constexpr int kVoidBelow = -4999;
constexpr float kNothing = -5000.0f;

}  // namespace

bool ReadAt(QFile& file, int64_t offset, uint8_t* out, int64_t count) {
    const int fd = file.handle();
    if (fd < 0 || offset < 0 || count < 0) return false;
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, out + done, static_cast<size_t>(count - done), static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

namespace {

// The bytes of one tile file for the readers of a run, each 4 KiB block read from the file once,
// by the first reader that asks for it, and never changed after (readers on other threads then
// read it without a lock). The memory is not cleared: a page of it is taken when a block is read
// into it.
class TileImage {
public:
    static constexpr int64_t kBlockBytes = 4096;  // (Ready4 shifts by its 12 bits)
    explicit TileImage(int64_t size)
        : size_(size), blocks_((size + kBlockBytes - 1) / kBlockBytes), bytes_(new uint8_t[static_cast<size_t>(size)]),
          state_(new std::atomic<uint8_t>[static_cast<size_t>(blocks_)]()) {}
    // The count bytes at offset (inside the file) when every block they touch is read; else null.
    [[gnu::always_inline]] const uint8_t* Ready(int64_t offset, int64_t count) const {
        const int64_t last = (offset + count - 1) / kBlockBytes;
        for (int64_t b = offset / kBlockBytes; b <= last; ++b)
            if (state_[b].load(std::memory_order_acquire) != kRead) return nullptr;
        return bytes_.get() + offset;
    }
    // Ready(offset, 4) for 0 <= offset <= size - 4.
    [[gnu::always_inline]] const uint8_t* Ready4(int64_t offset) const {
        const uint64_t first = static_cast<uint64_t>(offset) >> 12, last = static_cast<uint64_t>(offset + 3) >> 12;
        if (state_[first].load(std::memory_order_acquire) != kRead || state_[last].load(std::memory_order_acquire) != kRead)
            return nullptr;
        return bytes_.get() + offset;
    }
    // Reads from file the blocks of the count bytes at offset that no reader has read yet (waiting
    // for one another reader is reading); false when the file does not give one of them.
    bool Load(QFile& file, int64_t offset, int64_t count) {
        const int64_t last = (offset + count - 1) / kBlockBytes;
        for (int64_t b = offset / kBlockBytes; b <= last; ++b)
            if (!LoadBlock(file, b)) return false;
        return true;
    }

private:
    static constexpr uint8_t kAbsent = 0, kReading = 1, kRead = 2;
    bool LoadBlock(QFile& file, int64_t b) {
        std::atomic<uint8_t>& state = state_[b];
        for (;;) {
            uint8_t now = state.load(std::memory_order_acquire);
            if (now == kRead) return true;
            if (now == kAbsent && state.compare_exchange_strong(now, kReading, std::memory_order_acq_rel)) {
                const int64_t from = b * kBlockBytes;
                const bool ok = ReadAt(file, from, bytes_.get() + from, std::min(kBlockBytes, size_ - from));
                // A block the file did not give stays absent: the next reader asks the file again.
                state.store(ok ? kRead : kAbsent, std::memory_order_release);
                return ok;
            }
            if (now == kReading) std::this_thread::yield();
        }
    }
    int64_t size_, blocks_;
    std::unique_ptr<uint8_t[]> bytes_;
    std::unique_ptr<std::atomic<uint8_t>[]> state_;
};

}  // namespace

struct DatabaseTileShare::Impl {
    std::mutex lock;
    std::map<std::pair<std::string, int64_t>, std::shared_ptr<TileImage>> images;
    // The image of the file at path of size bytes, made on first use.
    std::shared_ptr<TileImage> For(const std::string& path, int64_t size) {
        std::lock_guard<std::mutex> guard(lock);
        auto& image = images[{path, size}];
        if (!image) image = std::make_shared<TileImage>(size);
        return image;
    }
};

DatabaseTileShare::DatabaseTileShare() : impl(std::make_unique<Impl>()) {}
DatabaseTileShare::~DatabaseTileShare() = default;

namespace {

// One open raster file read a few bytes at a time (unbuffered: each query costs two small reads),
// or, for a worker's reader, through the image of the file its run shares.
struct TileFile {
    QFile file;
    std::string path;
    int64_t size = 0;

    // Whether the file is open, kept beside it (asked at every query).
    bool IsOpen() const { return open; }
    bool Open(const std::string& p, int64_t bytes) {
        Close();
        file.setFileName(QString::fromStdString(p));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
        open = true;
        path = p;
        size = bytes;
        if (share && bytes > 0) image = share->For(p, bytes);
        return true;
    }
    void Close() {
        if (file.isOpen()) file.close();
        open = false;
        path.clear();
        size = 0;
        image.reset();
    }
    // Reads count bytes at offset; false when the file does not hold them all.
    bool Read(int64_t offset, uint8_t* out, int64_t count) {
        if (!open || offset < 0 || count < 0 || offset + count > size) return false;
        if (!image || count == 0) return ReadAt(file, offset, out, count);
        const uint8_t* ready = image->Ready(offset, count);
        if (!ready) {
            if (!image->Load(file, offset, count)) return false;
            ready = image->Ready(offset, count);
        }
        std::copy_n(ready, count, out);
        return true;
    }
    // The 4 bytes at offset (the two posts a bilinear sample takes from a row) when the image
    // holds them; null when it does not yet (or they are not in the file).
    [[gnu::always_inline]] const uint8_t* Kept4(int64_t offset) const {
        if (!image || offset < 0 || offset + 4 > size) return nullptr;
        return image->Ready4(offset);
    }
    // Kept4 of a bilinear sample's two rows, the second `row` bytes after the first: both or
    // neither (false).
    [[gnu::always_inline]] bool KeptRows(int64_t offset, int64_t row, const uint8_t*& top, const uint8_t*& bottom) const {
        if (!image || offset < 0 || offset + row + 4 > size) return false;
        top = image->Ready4(offset);
        bottom = top ? image->Ready4(offset + row) : nullptr;
        return bottom != nullptr;
    }
    // The file's first byte in the image when it holds every byte from offset to end (exclusive);
    // null when it does not yet.
    [[gnu::always_inline]] const uint8_t* KeptSpan(int64_t offset, int64_t end) const {
        if (!image || offset < 0 || end > size || end <= offset) return nullptr;
        const uint8_t* at = image->Ready(offset, end - offset);
        return at ? at - offset : nullptr;
    }
    // Read(offset, out, 4), from the image when it holds them.
    [[gnu::always_inline]] bool Read4(int64_t offset, uint8_t* out) {
        if (const uint8_t* kept = Kept4(offset)) {
            std::memcpy(out, kept, 4);
            return true;
        }
        return Read(offset, out, 4);
    }

    bool open = false;
    DatabaseTileShare::Impl* share = nullptr;  // a worker's reader: its run's images
    std::shared_ptr<TileImage> image;          // this file's, while open
};

int16_t BigEndianTwos(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
int BigEndianSignMagnitude(const uint8_t* p) {
    const int v = ((p[0] & 0x7F) << 8) | p[1];
    return (p[0] & 0x80) ? -v : v;
}

double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// std::floor(x) as an int for a finite x inside the int range, without the library call (the
// readers take it several times a sample).
int FloorInt(double x) {
    const int t = static_cast<int>(x);
    return t > x ? t - 1 : t;
}

// Longitude brought into [-180, 180); NaN stays NaN.
double WrapLongitude(double lon) {
    if (!std::isfinite(lon)) return lon;
    if (lon >= -180.0 && lon < 180.0) return lon;
    if (std::fabs(lon) > 1e6) {
        lon = std::fmod(lon, 360.0);  // exact
    }
    while (lon >= 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(fs::path(path), ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

std::string Digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value < 0 ? -value : value);
    return buf;
}

// What the SRTM reader knows of its file in one layer folder.
struct SrtmCache {
    std::string folder;
    int16_t lat = 0, lon = 0;
    int16_t ninthRow = 0, ninthCol = 0;
    bool ninth = false;
    int16_t thirdRow = 0, thirdCol = 0;
    bool third = false;
    int32_t factor = 1;
    bool known = false;
    uint64_t lastUse = 0;  // LayerSlots tick
    TileFile file;
    MissMemory misses;  // tiles of this folder found missing or unusable
    std::unordered_set<std::string> ownMisses;  // the same for a worker's reader (its whole life)
};

struct DtedCache {
    std::string folder;
    int16_t lat = 0, lon = 0;
    int32_t factor = 1;
    int32_t zone = 120;
    bool known = false;
    uint64_t lastUse = 0;
    TileFile file;
    MissMemory misses;
    std::unordered_set<std::string> ownMisses;
};

struct Gtopo30Cache {
    std::string folder;
    int16_t north = 0, west = 0;
    int32_t columns = 4800, rows = 6000;
    bool known = false;
    uint64_t lastUse = 0;
    TileFile file;
    MissMemory misses;
    std::unordered_set<std::string> ownMisses;
};

// One cache per layer folder, so that layers of one kind do not close each other's files: five
// layers and the batch job's direct call. A folder beyond that takes the slot used longest ago.
template <class Cache>
class LayerSlots {
public:
    static constexpr int kSlots = 6;
    Cache& For(const std::string& folder) {
        return ForTile(folder, [](const Cache&) { return true; });
    }
    // The slot of folder that match accepts (a worker's reader keeps a slot a tile, so that a path
    // across a tile edge does not reopen its files at every sample); else the one used longest ago.
    template <class Match>
    Cache& ForTile(const std::string& folder, const Match& match) {
        ++tick_;
        // Most queries are for the tile of the query before.
        Cache* pick = last_ && last_->known && last_->folder == folder && match(*last_) ? last_ : nullptr;
        if (!pick) {
            for (Cache& c : slots_) {
                if (c.known && c.folder == folder && match(c)) {
                    pick = &c;
                    break;
                }
            }
        }
        if (!pick) {
            pick = &slots_[0];
            for (Cache& c : slots_) {
                if (!c.known) {
                    pick = &c;
                    break;
                }
                if (c.lastUse < pick->lastUse) pick = &c;
            }
            pick->file.Close();
            pick->misses.Forget();
            pick->ownMisses.clear();
            pick->known = false;
        }
        pick->lastUse = tick_;
        last_ = pick;
        return *pick;
    }
    bool AnyOpen() const {
        for (const Cache& c : slots_)
            if (c.file.IsOpen()) return true;
        return false;
    }
    // Path of the file of the cache used last ("" when it has none open).
    std::string LastPath() const { return last_ ? last_->file.path : std::string(); }
    // The cache used last (null before the first query).
    Cache* LastUsed() const { return last_; }
    // Closes every file and forgets the misses; what each cache knows of its tile stays.
    void Close() {
        for (Cache& c : slots_) {
            c.file.Close();
            c.misses.Forget();
            c.ownMisses.clear();
        }
    }
    // Every file of these slots is read through the images of share (a worker's reader).
    void ShareImages(DatabaseTileShare::Impl* share) {
        for (Cache& c : slots_) c.file.share = share;
    }
    void Reset() {
        Close();
        for (Cache& c : slots_) c.known = false;
        last_ = nullptr;
    }

private:
    std::array<Cache, kSlots> slots_;
    Cache* last_ = nullptr;
    uint64_t tick_ = 0;
};

}  // namespace

struct DatabaseReaders::Impl {
    std::shared_ptr<DatabaseTileShare> share;  // first: it outlives the files that read through it
    LayerSlots<SrtmCache> srtm;
    LayerSlots<DtedCache> dted;
    LayerSlots<Gtopo30Cache> gtopo;
};

namespace {

// The readers of the worker running on this thread; null: the program's own.
thread_local DatabaseReaders::Impl* tReaders = nullptr;

LayerSlots<SrtmCache>& Srtm() {
    static LayerSlots<SrtmCache> c;
    return tReaders ? tReaders->srtm : c;
}
LayerSlots<DtedCache>& Dted() {
    static LayerSlots<DtedCache> c;
    return tReaders ? tReaders->dted : c;
}
LayerSlots<Gtopo30Cache>& Gtopo() {
    static LayerSlots<Gtopo30Cache> c;
    return tReaders ? tReaders->gtopo : c;
}

// The time of the last use of the program's own files (the poll timer closes them when idle); a
// worker's files stay open for its reader's life.
void NoteUse(double& used) {
    if (!tReaders) used = kTileUsedSinceCheck;
}

// Misses: the program's own readers remember them for a few seconds (the poll timer forgets
// them); a worker's reader for its life, apart from the poll timer, which runs on another thread.
template <class Cache>
bool MissKnown(const Cache& c, const std::string& key) {
    return tReaders ? c.ownMisses.count(key) != 0 : c.misses.Find(key) != nullptr;
}
template <class Cache>
void MissNote(Cache& c, const std::string& key) {
    if (tReaders) c.ownMisses.insert(key);
    else c.misses.Remember(key, TimerSeconds());
}

// Key of a tile in a reader's miss memory.
std::string MissKey(std::initializer_list<int> parts) {
    std::string k;
    for (int v : parts) {
        k += std::to_string(v);
        k += ',';
    }
    return k;
}

// Bilinear weights over samples a (i, j), b (i + 1, j), c (i, j + 1), d (i + 1, j + 1).
double Bilinear(double fx, double fy, int a, int b, int c, int d) {
    return ((1 - fx) * a + fx * b) * (1 - fy) + fy * ((1 - fx) * c + fx * d);
}

// Four numeric characters at p; -1 when any is not a digit.
int FourDigits(const uint8_t* p) {
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        if (p[k] < '0' || p[k] > '9') return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

// The DTED header must be what the addressing assumes: user header, data set and accuracy
// records in their places, counts of posts and lines matching the level and zone, a first data
// record with its sentinel, and every record inside the file.
bool DtedHeaderFits(TileFile& f, int factor, int zone) {
    uint8_t h[kDtedFirstPost];
    if (!f.Read(0, h, kDtedFirstPost)) return false;
    if (h[0] != 'U' || h[1] != 'H' || h[2] != 'L') return false;
    if (h[80] != 'D' || h[81] != 'S' || h[82] != 'I') return false;
    if (h[728] != 'A' || h[729] != 'C' || h[730] != 'C') return false;
    if (h[kDtedHeaderBytes] != 0xAA) return false;
    const int lines = FourDigits(&h[47]);  // longitude lines (record count)
    const int posts = FourDigits(&h[51]);  // latitude points per record
    if (posts != 120 * factor + 1 || lines != factor * zone + 1) return false;
    const int64_t record = 240LL * factor + 14;
    return f.size >= kDtedHeaderBytes + lines * record;
}

}  // namespace

// ---- Names ----

std::string SrtmLatName(int latDeg) { return std::string(latDeg < 0 ? "S" : "N") + Digits(latDeg, 2); }

std::string SrtmTileName(int latDeg, int lonDeg) {
    return SrtmLatName(latDeg) + (lonDeg < 0 ? "W" : "E") + Digits(lonDeg, 3);
}

std::string SrtmSubTileName(int latDeg, int lonDeg, char kind, int row, int column) {
    return SrtmTileName(latDeg, lonDeg) + kind + std::to_string(row) + std::to_string(column);
}

std::string DtedLonFolderName(int lonDeg) { return std::string(lonDeg < 0 ? "W" : "E") + Digits(lonDeg, 3); }

std::string DtedCellFileName(int latDeg, int level) {
    return SrtmLatName(latDeg) + ".dt" + std::to_string(level < 0 ? 0 : (level > 2 ? 2 : level));
}

// Tile names: a west edge of 0 or below is written with "W" (the Antarctic tile W000S60).
std::string Gtopo30TileName(int westEdge, int northEdge) {
    return std::string(westEdge <= 0 ? "W" : "E") + Digits(westEdge, 3) + (northEdge < 0 ? "S" : "N") +
           Digits(northEdge, 2);
}

std::string LayerFolderPath(const std::string& folder) {
    size_t b = folder.find_first_not_of(" \t");
    size_t e = folder.find_last_not_of(" \t");
    std::string f = b == std::string::npos ? std::string() : folder.substr(b, e - b + 1);
    f = NormalizePath(f);
    const bool letter = !f.empty() && ((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z'));
    if (letter && (f.size() == 1 || (f.size() == 2 && f[1] == ':') || (f.size() == 3 && f.substr(1) == ":/")))
        return "/";
    if (f.empty() || f.back() != '/') f += '/';
    return f;
}

bool NamesWholeFileTree(const std::string& folder) {
    if (folder.find_first_not_of(" \t") == std::string::npos) return true;
    const std::string f = LayerFolderPath(folder);
    if (f == "/") return true;
    return QFileInfo(QString::fromStdString(f)).canonicalFilePath() == QStringLiteral("/");
}

std::string FindTileFile(const std::string& path) { return ResolveFileNoCase(path); }

// ---- Size rules ----

int SrtmSamplesForSize(int64_t bytes) {
    if (bytes > 2500000 && bytes < 3000000) return 1201;
    if (bytes > 25000000 && bytes < 30000000) return 3601;
    return 0;
}

int DtedLevelFactorForSize(int64_t bytes) {
    if (bytes > 6000 && bytes < 40000) return 1;
    if (bytes > 600000 && bytes < 4000000) return 10;
    if (bytes > 6000000 && bytes < 40000000) return 30;
    return 0;
}

int DtedZoneIntervals(int latDeg) {
    // Latitude band of the cell: its equator-side edge (a southern cell S50 spans 50S..49S).
    const int m = latDeg >= 0 ? latDeg : -latDeg - 1;
    if (m < 50) return 120;
    if (m < 70) return 60;
    if (m < 75) return 40;
    if (m < 80) return 30;
    return 20;
}

bool Gtopo30SizeOk(int64_t bytes) { return bytes > 50000000 && bytes < 60000000; }

// ---- Readers ----

namespace {

// The sub-tiles an SRTM position falls in: ninth (tr, tc) and third (pr, pc) of its degree,
// rows from the south and columns from the west, from 1.
struct SrtmPlace {
    int a, o;           // the degree's south-west corner (int16_t values)
    double fLat, fLon;  // 0 .. 1 inside it
    int tr, tc, pr, pc;
};

[[gnu::always_inline]] inline SrtmPlace PlaceSrtm(double latitude, double longitude) {
    SrtmPlace p;
    p.a = static_cast<int16_t>(FloorInt(latitude));
    p.o = static_cast<int16_t>(FloorInt(longitude));
    p.fLat = latitude - p.a, p.fLon = longitude - p.o;  // 0 .. 1: a truncation is their floor
    p.tr = static_cast<int>(p.fLat * 9) + 1, p.tc = static_cast<int>(p.fLon * 9) + 1;  // 1 .. 9
    p.pr = static_cast<int>(p.fLat * 3) + 1, p.pc = static_cast<int>(p.fLon * 3) + 1;  // 1 .. 3
    return p;
}

// Whether the file a cache knows is the one for that place (its tile, or its sub-tile).
[[gnu::always_inline]] inline bool SrtmHolds(const SrtmCache& k, const SrtmPlace& p) {
    return k.lat == p.a && k.lon == p.o && (!k.ninth || (p.tr == k.ninthRow && p.tc == k.ninthCol)) &&
           (!k.third || (p.pr == k.thirdRow && p.pc == k.thirdCol));
}

// The bilinear altitude at a place from the open file that holds it; false (altitude -5000) over
// a void post or where the file does not give the posts.
[[gnu::always_inline]] inline bool SrtmPosts(SrtmCache& c, double latitude, double longitude, const SrtmPlace& p,
                                             float& altitude) {
    altitude = kNothing;
    const int n = 1200 * c.factor;
    double x, y;
    if (c.ninth) {
        x = p.fLon * 9 - (c.ninthCol - 1);
        y = 1 - (p.fLat * 9 - (c.ninthRow - 1));
    } else if (c.third) {
        x = p.fLon * 3 - (c.thirdCol - 1);
        y = 1 - (p.fLat * 3 - (c.thirdRow - 1));
    } else {
        x = longitude - p.o;
        y = (p.a + 1) - latitude;
    }
    x = Clamp(x, 0, 0.999999);
    y = Clamp(y, 0, 0.999999);
    const double X = n * x, Y = n * y;
    const int i = static_cast<int>(X), j = static_cast<int>(Y);  // X, Y >= 0
    const double fx = X - i, fy = Y - j;
    const int64_t offset = (static_cast<int64_t>(j) * (n + 1) + i) * 2;
    uint8_t top[4], bottom[4];
    if (!c.file.Read4(offset, top) || !c.file.Read4(offset + 2LL * (n + 1), bottom)) return false;
    const int s00 = BigEndianTwos(top), s10 = BigEndianTwos(top + 2);
    const int s01 = BigEndianTwos(bottom), s11 = BigEndianTwos(bottom + 2);
    if (s00 >= kVoidBelow && s10 >= kVoidBelow && s01 >= kVoidBelow && s11 >= kVoidBelow)
        altitude = static_cast<float>(Bilinear(fx, fy, s00, s10, s01, s11));
    return altitude > kNothing;
}

}  // namespace

bool SrtmPointElevation(double latitude, double longitude, float& altitude, const std::string& folder) {
    altitude = kNothing;
    longitude = WrapLongitude(longitude);
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 1000) return false;
    const SrtmPlace p = PlaceSrtm(latitude, longitude);
    const auto a = static_cast<int16_t>(p.a), o = static_cast<int16_t>(p.o);
    const auto tr = static_cast<int16_t>(p.tr), tc = static_cast<int16_t>(p.tc);
    const auto pr = static_cast<int16_t>(p.pr), pc = static_cast<int16_t>(p.pc);
    auto sameTile = [&](const SrtmCache& k) { return SrtmHolds(k, p); };
    SrtmCache& c = tReaders ? Srtm().ForTile(folder, sameTile) : Srtm().For(folder);

    // (A worker's slot of another folder or tile is never known here: ForTile matched both.)
    const bool reuse = c.known && c.file.IsOpen() && SrtmHolds(c, p) && (tReaders || folder == c.folder);
    if (!reuse) {
        c.known = true;
        c.folder = folder;
        c.lat = a;
        c.lon = o;
        c.ninthRow = tr;
        c.ninthCol = tc;
        c.thirdRow = pr;
        c.thirdCol = pc;
        c.ninth = c.third = false;
        c.file.Close();
        if (a < -90 || a > 89) return false;
        // The same candidates were searched a moment ago and gave nothing.
        const std::string key = MissKey({a, o, tr, tc, pr, pc});
        if (MissKnown(c, key)) return false;
        const std::string base = LayerFolderPath(folder);
        const std::string lat = SrtmLatName(a) + "/";
        const std::string ninth = SrtmSubTileName(a, o, 'T', tr, tc) + ".hgt";
        const std::string third = SrtmSubTileName(a, o, 'P', pr, pc) + ".hgt";
        const std::string tile = SrtmTileName(a, o) + ".hgt";
        const struct {
            std::string path;
            int kind;  // 9 ninth, 3 third, 1 tile
        } candidates[] = {{base + ninth, 9}, {base + lat + ninth, 9}, {base + third, 3},
                          {base + lat + third, 3}, {base + tile, 1},  {base + lat + tile, 1}};
        for (const auto& cand : candidates) {
            const std::string found = FindTileFile(cand.path);
            if (found.empty()) continue;
            c.ninth = cand.kind == 9;
            c.third = cand.kind == 3;
            const int64_t bytes = FileSize(found);
            const int samples = SrtmSamplesForSize(bytes);
            if (samples == 0) break;
            c.factor = samples == 3601 ? 3 : 1;
            if (!c.file.Open(found, bytes)) break;
            NoteUse(SrtmTileUsed);
            break;
        }
        if (!c.file.IsOpen()) {
            MissNote(c, key);
            return false;
        }
    }
    if (!c.file.IsOpen()) return false;
    NoteUse(SrtmTileUsed);
    return SrtmPosts(c, latitude, longitude, p, altitude);
}

bool DtedPointElevation(double latitude, double longitude, float& altitude, const std::string& folder) {
    altitude = kNothing;
    longitude = WrapLongitude(longitude);
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 1000) return false;
    DtedCache& c = Dted().For(folder);
    const int16_t a = static_cast<int16_t>(FloorInt(latitude));
    const int16_t o = static_cast<int16_t>(FloorInt(longitude));
    const bool reuse = c.known && c.file.IsOpen() && folder == c.folder && a == c.lat && o == c.lon;
    if (!reuse) {
        c.known = true;
        c.folder = folder;
        c.lat = a;
        c.lon = o;
        c.file.Close();
        const std::string key = MissKey({a, o});
        if (MissKnown(c, key)) return false;
        auto open = [&] {
            const std::string base = LayerFolderPath(folder);
            const std::string lonFolder = DtedLonFolderName(o) + "/";
            std::string found;
            for (int level = 2; level >= 0 && found.empty(); --level) {
                const std::string cell = DtedCellFileName(a, level);
                found = FindTileFile(base + lonFolder + cell);
                if (found.empty()) found = FindTileFile(base + "dted/" + lonFolder + cell);
            }
            if (found.empty()) return false;
            const int64_t bytes = FileSize(found);
            const int factor = DtedLevelFactorForSize(bytes);
            if (factor == 0) return false;
            if (!c.file.Open(found, bytes)) return false;
            c.factor = factor;
            c.zone = DtedZoneIntervals(a);
            if (!DtedHeaderFits(c.file, c.factor, c.zone)) {
                c.file.Close();
                return false;
            }
            return true;
        };
        if (!open()) {
            MissNote(c, key);
            return false;
        }
        NoteUse(DtedTileUsed);
    }
    if (!c.file.IsOpen()) return false;
    NoteUse(DtedTileUsed);
    const double X = static_cast<double>(c.factor) * c.zone * Clamp(longitude - o, 0, 0.999999);
    const double Y = static_cast<double>(c.factor) * 120 * Clamp(latitude - a, 0, 0.999999);
    const int i = static_cast<int>(X), j = static_cast<int>(Y);  // X, Y >= 0
    const double fx = X - i, fy = Y - j;
    const int64_t record = 240LL * c.factor + 14;
    const int64_t offset = kDtedFirstPost + i * record + 2LL * j;
    uint8_t west[4], east[4];
    if (!c.file.Read(offset, west, 4) || !c.file.Read(offset + record, east, 4)) return false;
    const int s00 = BigEndianSignMagnitude(west), s01 = BigEndianSignMagnitude(west + 2);
    const int s10 = BigEndianSignMagnitude(east), s11 = BigEndianSignMagnitude(east + 2);
    if (s00 >= kVoidBelow && s01 >= kVoidBelow && s10 >= kVoidBelow && s11 >= kVoidBelow)
        altitude = static_cast<float>(((1 - fy) * s00 + fy * s01) * (1 - fx) + fx * ((1 - fy) * s10 + fy * s11));
    return altitude > kNothing;
}

bool Gtopo30PointElevation(double latitude, double longitude, float& altitude, const std::string& folder) {
    altitude = kNothing;
    longitude = WrapLongitude(longitude);
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90) return false;
    Gtopo30Cache& c = Gtopo().For(folder);
    const int16_t north = static_cast<int16_t>(90 - std::floor((90 - latitude) / 50) * 50);
    int16_t west;
    int32_t columns, rows;
    if (north <= -60) {
        west = static_cast<int16_t>(std::floor((longitude + 180) / 60) * 60 - 180);
        columns = 7200;
        rows = 3600;
    } else {
        west = static_cast<int16_t>(std::floor((longitude + 180) / 40) * 40 - 180);
        columns = 4800;
        rows = 6000;
    }
    const bool reuse = c.known && c.file.IsOpen() && folder == c.folder && north == c.north && west == c.west;
    if (!reuse) {
        c.known = true;
        c.folder = folder;
        c.north = north;
        c.west = west;
        c.columns = columns;
        c.rows = rows;
        c.file.Close();
        const std::string key = MissKey({north, west});
        if (MissKnown(c, key)) return false;
        const std::string tile = Gtopo30TileName(west, north);
        const std::string found = FindTileFile(LayerFolderPath(folder) + tile + "/" + tile + ".dem");
        const int64_t bytes = found.empty() ? -1 : FileSize(found);
        // The layout fixes the size: a file of the other tile shape (or a short one) is not used.
        if (found.empty() || !Gtopo30SizeOk(bytes) || bytes < 2LL * columns * rows || !c.file.Open(found, bytes)) {
            MissNote(c, key);
            return false;
        }
        NoteUse(Gtopo30TileUsed);
    }
    if (!c.file.IsOpen()) return false;
    NoteUse(Gtopo30TileUsed);
    const double X = Clamp((longitude - c.west) * 120 - 0.5, 0, c.columns - 1.01);
    const double Y = Clamp((c.north - latitude) * 120 - 0.5, 0, c.rows - 1.01);
    const int i = static_cast<int>(X), j = static_cast<int>(Y);  // X, Y >= 0
    const double fx = X - i, fy = Y - j;
    const int64_t offset = (static_cast<int64_t>(j) * c.columns + i) * 2;
    uint8_t top[4], bottom[4];
    if (!c.file.Read(offset, top, 4) || !c.file.Read(offset + 2LL * c.columns, bottom, 4)) return false;
    const int s00 = BigEndianTwos(top), s10 = BigEndianTwos(top + 2);
    const int s01 = BigEndianTwos(bottom), s11 = BigEndianTwos(bottom + 2);
    if (s00 >= kVoidBelow && s10 >= kVoidBelow && s01 >= kVoidBelow && s11 >= kVoidBelow)
        altitude = static_cast<float>(Bilinear(fx, fy, s00, s10, s01, s11));
    return altitude > kNothing;
}

float RoundElevationHundredth(float e) { return RoundFloatByProduct(e, 2, 100, 0.01, 1e8); }

int16_t GetDatabaseElevation(double latitude, double longitude, float& altitude) {
    longitude = WrapLongitude(longitude);
    for (int layer = 4; layer >= 0; --layer) {
        bool found = false;
        switch (SourceTypes[layer]) {
            case 1: found = SrtmPointElevation(latitude, longitude, altitude, SourceFolders[layer]); break;
            case 2: found = DtedPointElevation(latitude, longitude, altitude, SourceFolders[layer]); break;
            case 3: found = Gtopo30PointElevation(latitude, longitude, altitude, SourceFolders[layer]); break;
            default: break;
        }
        if (found) {
            altitude = RoundElevationHundredth(altitude);
            return static_cast<int16_t>(layer);
        }
    }
    altitude = MapNoData;
    return -1;
}

namespace {

// The scalar sample of GetDatabaseElevations: straight from the open file when the sample falls
// in it with four posts.
[[gnu::always_inline]] inline bool SrtmSampleIn(SrtmCache& c, double lat, double lon, float& altitude) {
    if (!(lon >= -180.0 && lon < 180.0 && std::fabs(lat) <= 1000)) return false;
    const SrtmPlace p = PlaceSrtm(lat, lon);
    if (!SrtmHolds(c, p) || !SrtmPosts(c, lat, lon, p, altitude)) return false;
    altitude = RoundFloatByProduct(altitude, 2, 100, 0.01, 1e8);  // RoundElevationHundredth
    return true;
}

// The same for four samples at once, lane by lane the same operations (without contraction, so
// the same roundings): bit k of the answer set where sample k was answered from the file's kept
// blocks; the others are left to the scalar path.
#define VN_DB_AVX2 __attribute__((target("avx2"))) VN_NO_CONTRACT
#define VN_DB_AVX2_INLINE inline __attribute__((always_inline, target("avx2"))) VN_NO_CONTRACT

// FloorInt lane by lane, for lanes inside the int range, but for its sign: floor(-0) stays -0.
// That sign changes nothing the batch computes from it: it is compared with the file's degree,
// and a position inside the degree taken from it is then +0 where the int's gives -0, which the
// clamp keeps, the scaling and truncation keep, and the cell's fraction (X minus its whole part)
// makes +0 again.
VN_DB_AVX2_INLINE __m256d FloorFour(__m256d x) { return _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
// The int conversion's truncation, as doubles.
VN_DB_AVX2_INLINE __m256d TruncateFour(__m256d x) { return _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
// Clamp(v, 0, 0.999999) lane by lane for a lane of the file's degree, whose position inside it is
// never below +0 (and a value inside stays as it is).
VN_DB_AVX2_INLINE __m256d ClampFour(__m256d v) { return _mm256_min_pd(v, _mm256_set1_pd(0.999999)); }
// The posts of a batch's samples (its second pass): each wanted lane's two rows' 4 bytes, offsets
// from lo to hi; a lane without them reads zeros and is left out. Bit k set where sample k has
// its posts.
VN_DB_AVX2_INLINE uint64_t SrtmBatchPosts(const SrtmCache& c, const int32_t* offsets, uint64_t wanted, int count,
                                          int64_t lo, int64_t hi, int64_t rowBytes, int32_t* tops, int32_t* bottoms) {
    uint64_t have = 0;
    if (const uint8_t* file = c.file.KeptSpan(lo, hi + rowBytes + 4)) {
        // Every wanted sample's rows already read (the usual case): no look at each (a lane not
        // wanted reads the least offset's).
        if (wanted == (count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1)) {
            // Four samples' posts put together and stored at once: the altitudes' pass reads each
            // four with one 16-byte load, which the processor forwards from one store but not
            // from four.
            auto four = [&](int k) {
                int32_t v[4];
                for (int l = 0; l < 4; ++l) std::memcpy(v + l, file + offsets[k + l], 4);
                return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
            };
            auto fourBelow = [&](int k) {
                int32_t v[4];
                for (int l = 0; l < 4; ++l) std::memcpy(v + l, file + offsets[k + l] + rowBytes, 4);
                return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
            };
            for (int k = 0; k < count; k += 4) {
                _mm_store_si128(reinterpret_cast<__m128i*>(tops + k), four(k));
                _mm_store_si128(reinterpret_cast<__m128i*>(bottoms + k), fourBelow(k));
            }
        } else {
            for (int k = 0; k < count; ++k) {
                const uint8_t* top = file + ((wanted >> k & 1) ? offsets[k] : lo);
                std::memcpy(tops + k, top, 4);
                std::memcpy(bottoms + k, top + rowBytes, 4);
            }
        }
        return wanted;
    }
    for (int k = 0; k < count; ++k) {
        const uint8_t *top = nullptr, *bottom = nullptr;
        if ((wanted >> k & 1) && c.file.KeptRows(offsets[k], rowBytes, top, bottom)) {
            std::memcpy(tops + k, top, 4);
            std::memcpy(bottoms + k, bottom, 4);
            have |= uint64_t{1} << k;
        } else {
            tops[k] = bottoms[k] = 0;
        }
    }
    return have;
}
// The altitudes of four samples from their posts (topPairs, bottomPairs: each lane's two posts of
// its upper and lower row, big-endian as in the file) and their places inside the cell (fx, fy):
// Bilinear(fx, fy, s00, s10, s01, s11) as a float, then RoundFloatByProduct(e, 2, 100, 0.01, 1e8),
// stored at altitude. Bit k of the answer set where sample k's four posts are at or above
// kVoidBelow.
VN_DB_AVX2_INLINE unsigned SrtmAltitudesFour(__m128i topPairs, __m128i bottomPairs, __m256d fx, __m256d fy,
                                             float* altitude) {
    const __m256d one = _mm256_set1_pd(1.0);
    const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m128i floorMinus = _mm_set1_epi16(kVoidBelow - 1);
    // Big-endian pairs to two int32 lanes each: the west post (first) and the east one.
    topPairs = _mm_shuffle_epi8(topPairs, swap);
    bottomPairs = _mm_shuffle_epi8(bottomPairs, swap);
    const __m128i v00 = _mm_srai_epi32(_mm_slli_epi32(topPairs, 16), 16), v10 = _mm_srai_epi32(topPairs, 16);
    const __m128i v01 = _mm_srai_epi32(_mm_slli_epi32(bottomPairs, 16), 16), v11 = _mm_srai_epi32(bottomPairs, 16);
    // Every post of a lane (its four 16-bit values) at or above kVoidBelow.
    const __m128i posts = _mm_cmpeq_epi32(
        _mm_and_si128(_mm_cmpgt_epi16(topPairs, floorMinus), _mm_cmpgt_epi16(bottomPairs, floorMinus)),
        _mm_set1_epi32(-1));
    const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
    const __m256d north =
        _mm256_add_pd(_mm256_mul_pd(gx, _mm256_cvtepi32_pd(v00)), _mm256_mul_pd(fx, _mm256_cvtepi32_pd(v10)));
    const __m256d south =
        _mm256_add_pd(_mm256_mul_pd(gx, _mm256_cvtepi32_pd(v01)), _mm256_mul_pd(fx, _mm256_cvtepi32_pd(v11)));
    const __m128 e = _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(north, gy), _mm256_mul_pd(fy, south)));
    // e lies between 16-bit posts' values, so e * 100 is under 1e8 (the rounding's range), and
    // above kNothing where no post is a void. Its whole number (the magnitude rounded half to even,
    // the sign put back) is the signed value rounded half to even, a zero keeping its sign.
    const __m256d scaled = _mm256_mul_pd(_mm256_cvtps_pd(e), _mm256_set1_pd(100.0));
    const __m256d whole = _mm256_round_pd(scaled, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    _mm_storeu_ps(altitude, _mm256_cvtpd_ps(_mm256_mul_pd(whole, _mm256_set1_pd(0.01))));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(posts)));
}
// The 4 bytes at file + offsets[0..3] (a row's two posts of four samples) in one vector.
VN_DB_AVX2_INLINE __m128i FourPostPairs(const uint8_t* file, const int32_t* offsets) {
    int32_t v[4];
    for (int l = 0; l < 4; ++l) std::memcpy(v + l, file + offsets[l], 4);
    return _mm_setr_epi32(v[0], v[1], v[2], v[3]);
}
// Up to 64 samples (a multiple of 4) in two passes: the posts' places of all of them, then their
// posts and altitudes. When every sample lies in the file and the image holds every row between
// them (the usual case) the posts are loaded straight from it; else they are gathered first
// (SrtmBatchPosts). Bit k of the answer is set where sample k was answered; its altitude is
// written then (and overwritten by the caller for the others).
VN_DB_AVX2 uint64_t SrtmBatchAvx2(const SrtmCache& c, const double* latitude, const double* longitude, int count,
                                  float* altitude) {
    alignas(32) double fxs[64], fys[64];
    alignas(16) int32_t offsets[64], tops[64], bottoms[64];
    const __m256d one = _mm256_set1_pd(1.0);
    const int n = 1200 * c.factor;
    const bool sub = c.ninth || c.third;
    const double parts = c.ninth ? 9 : 3;
    const double row = (c.ninth ? c.ninthRow : c.thirdRow) - 1, col = (c.ninth ? c.ninthCol : c.thirdCol) - 1;
    uint64_t wanted = 0;
    // The least and greatest offset of all lanes (those of the samples wanted when all are).
    __m128i least = _mm_set1_epi32(INT32_MAX), greatest = _mm_set1_epi32(INT32_MIN);
    for (int g = 0; g < count; g += 4) {
        const __m256d lat = _mm256_loadu_pd(latitude + g), lon = _mm256_loadu_pd(longitude + g);
        // The file's degree (an open file's lies in [-90, 89] x [-180, 179]) holds the sample: so
        // its longitude lies in [-180, 180) and its latitude is a number under 1000 in size, the
        // scalar reader's first test. NaN and values too big for an int take no degree.
        const __m256d a = FloorFour(lat), o = FloorFour(lon);
        __m256d ok = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(c.lat), _CMP_EQ_OQ),
                                   _mm256_cmp_pd(o, _mm256_set1_pd(c.lon), _CMP_EQ_OQ));
        const __m256d fLat = _mm256_sub_pd(lat, a), fLon = _mm256_sub_pd(lon, o);
        __m256d x, y;
        if (sub) {
            const __m256d sLat = _mm256_mul_pd(fLat, _mm256_set1_pd(parts)), sLon = _mm256_mul_pd(fLon, _mm256_set1_pd(parts));
            // The sub-tile of the sample is the file's (the other kind's numbers are not asked).
            ok = _mm256_and_pd(ok, _mm256_and_pd(_mm256_cmp_pd(TruncateFour(sLat), _mm256_set1_pd(row), _CMP_EQ_OQ),
                                                 _mm256_cmp_pd(TruncateFour(sLon), _mm256_set1_pd(col), _CMP_EQ_OQ)));
            x = _mm256_sub_pd(sLon, _mm256_set1_pd(col));
            y = _mm256_sub_pd(one, _mm256_sub_pd(sLat, _mm256_set1_pd(row)));
        } else {
            x = _mm256_sub_pd(lon, o);
            y = _mm256_sub_pd(_mm256_add_pd(a, one), lat);
        }
        const __m256d X = _mm256_mul_pd(_mm256_set1_pd(n), ClampFour(x)), Y = _mm256_mul_pd(_mm256_set1_pd(n), ClampFour(y));
        // X, Y lie in [0, n): their truncations as doubles are the whole numbers i, j exactly.
        const __m256d wholeX = TruncateFour(X), wholeY = TruncateFour(Y);
        _mm256_store_pd(fxs + g, _mm256_sub_pd(X, wholeX));
        _mm256_store_pd(fys + g, _mm256_sub_pd(Y, wholeY));
        const __m128i offset = _mm256_cvttpd_epi32(
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(wholeY, _mm256_set1_pd(n + 1)), wholeX), _mm256_set1_pd(2.0)));
        _mm_store_si128(reinterpret_cast<__m128i*>(offsets + g), offset);
        least = _mm_min_epi32(least, offset);
        greatest = _mm_max_epi32(greatest, offset);
        wanted |= static_cast<uint64_t>(_mm256_movemask_pd(ok)) << g;
    }
    if (wanted == 0) return 0;
    const uint64_t all = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    int64_t lo = INT32_MAX, hi = -1;
    if (wanted == all) {
        alignas(16) int32_t lows[4], highs[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lows), least);
        _mm_store_si128(reinterpret_cast<__m128i*>(highs), greatest);
        lo = std::min(std::min(lows[0], lows[1]), std::min(lows[2], lows[3]));
        hi = std::max(std::max(highs[0], highs[1]), std::max(highs[2], highs[3]));
    } else {
        // Lanes outside the file may hold any offset: the wanted ones' alone.
        for (int k = 0; k < count; ++k)
            if (wanted >> k & 1) lo = std::min<int64_t>(lo, offsets[k]), hi = std::max<int64_t>(hi, offsets[k]);
    }
    const int64_t rowBytes = 2LL * (n + 1);
    uint64_t done = 0;
    if (const uint8_t* file = wanted == all ? c.file.KeptSpan(lo, hi + rowBytes + 4) : nullptr) {
        // Every sample's rows already read: each four's posts loaded and taken at once.
        const uint8_t* below = file + rowBytes;
        for (int g = 0; g < count; g += 4) {
            const unsigned lanes = SrtmAltitudesFour(FourPostPairs(file, offsets + g), FourPostPairs(below, offsets + g),
                                                     _mm256_load_pd(fxs + g), _mm256_load_pd(fys + g), altitude + g);
            done |= static_cast<uint64_t>(lanes) << g;
        }
        return done;
    }
    const uint64_t have = SrtmBatchPosts(c, offsets, wanted, count, lo, hi, rowBytes, tops, bottoms);
    if (have == 0) return 0;
    for (int g = 0; g < count; g += 4) {
        if ((have >> g & 0xF) == 0) continue;
        const unsigned lanes = SrtmAltitudesFour(_mm_load_si128(reinterpret_cast<const __m128i*>(tops + g)),
                                                 _mm_load_si128(reinterpret_cast<const __m128i*>(bottoms + g)),
                                                 _mm256_load_pd(fxs + g), _mm256_load_pd(fys + g), altitude + g);
        done |= (static_cast<uint64_t>(lanes) & (have >> g & 0xF)) << g;
    }
    return done;
}

// SrtmBatchAvx2 eight samples at a time where the processor has AVX-512: lane by lane the same
// operations (the same roundings, minimum and maximum taking the same operand), a batch's last
// four samples in a half-filled group.
#define VN_DB_AVX512 __attribute__((target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) VN_NO_CONTRACT
#define VN_DB_AVX512_INLINE \
    inline __attribute__((always_inline, target("avx2,avx512f,avx512vl,avx512bw,avx512dq"))) VN_NO_CONTRACT
VN_AVX512_REGION_BEGIN
// FloorInt and Clamp(v, 0, 0.999999) lane by lane, eight lanes.
VN_DB_AVX512_INLINE __m512d FloorEight(__m512d x) {
    return _mm512_add_pd(_mm512_roundscale_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), _mm512_setzero_pd());
}
VN_DB_AVX512_INLINE __m512d ClampEight(__m512d v) {
    return _mm512_max_pd(_mm512_setzero_pd(), _mm512_min_pd(v, _mm512_set1_pd(0.999999)));
}
VN_DB_AVX512 uint64_t SrtmBatchAvx512(const SrtmCache& c, const double* latitude, const double* longitude, int count,
                                      float* altitude) {
    alignas(64) double fxs[64], fys[64];
    alignas(32) int32_t offsets[64], tops[64], bottoms[64];
    const __m512d one = _mm512_set1_pd(1.0);
    const int n = 1200 * c.factor;
    const bool sub = c.ninth || c.third;
    const double parts = c.ninth ? 9 : 3;
    const double row = (c.ninth ? c.ninthRow : c.thirdRow) - 1, col = (c.ninth ? c.ninthCol : c.thirdCol) - 1;
    const __m512d tileLat = _mm512_set1_pd(c.lat), tileLon = _mm512_set1_pd(c.lon), size = _mm512_set1_pd(n);
    uint64_t wanted = 0;
    __m256i least = _mm256_set1_epi32(INT32_MAX), greatest = _mm256_set1_epi32(-1);
    for (int g = 0; g < count; g += 8) {
        const __mmask8 lanes = count - g >= 8 ? 0xFF : 0x0F;
        const __m512d lat = _mm512_maskz_loadu_pd(lanes, latitude + g), lon = _mm512_maskz_loadu_pd(lanes, longitude + g);
        const __m512d a = FloorEight(lat), o = FloorEight(lon);
        __mmask8 ok = _mm512_mask_cmp_pd_mask(lanes, a, tileLat, _CMP_EQ_OQ) & _mm512_cmp_pd_mask(o, tileLon, _CMP_EQ_OQ);
        const __m512d fLat = _mm512_sub_pd(lat, a), fLon = _mm512_sub_pd(lon, o);
        __m512d x, y;
        if (sub) {
            const __m512d sLat = _mm512_mul_pd(fLat, _mm512_set1_pd(parts)), sLon = _mm512_mul_pd(fLon, _mm512_set1_pd(parts));
            ok &= _mm512_cmp_pd_mask(_mm512_roundscale_pd(sLat, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _mm512_set1_pd(row),
                                     _CMP_EQ_OQ) &
                  _mm512_cmp_pd_mask(_mm512_roundscale_pd(sLon, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC), _mm512_set1_pd(col),
                                     _CMP_EQ_OQ);
            x = _mm512_sub_pd(sLon, _mm512_set1_pd(col));
            y = _mm512_sub_pd(one, _mm512_sub_pd(sLat, _mm512_set1_pd(row)));
        } else {
            x = _mm512_sub_pd(lon, o);
            y = _mm512_sub_pd(_mm512_add_pd(a, one), lat);
        }
        const __m512d X = _mm512_mul_pd(size, ClampEight(x)), Y = _mm512_mul_pd(size, ClampEight(y));
        const __m256i i = _mm512_cvttpd_epi32(X), j = _mm512_cvttpd_epi32(Y);
        _mm512_store_pd(fxs + g, _mm512_sub_pd(X, _mm512_cvtepi32_pd(i)));
        _mm512_store_pd(fys + g, _mm512_sub_pd(Y, _mm512_cvtepi32_pd(j)));
        const __m256i offset = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(j, _mm256_set1_epi32(n + 1)), i), 1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + g), offset);
        least = _mm256_mask_min_epi32(least, ok, least, offset);
        greatest = _mm256_mask_max_epi32(greatest, ok, greatest, offset);
        wanted |= static_cast<uint64_t>(ok) << g;
    }
    if (wanted == 0) return 0;
    alignas(32) int32_t lows[8], highs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lows), least);
    _mm256_store_si256(reinterpret_cast<__m256i*>(highs), greatest);
    const int64_t lo = *std::min_element(lows, lows + 8), hi = *std::max_element(highs, highs + 8);
    const int64_t rowBytes = 2LL * (n + 1);
    const uint64_t have = SrtmBatchPosts(c, offsets, wanted, count, lo, hi, rowBytes, tops, bottoms);
    if (have == 0) return 0;
    const __m256i swap = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6, 9,
                                          8, 11, 10, 13, 12, 15, 14);
    const __m256i floorMinus = _mm256_set1_epi16(kVoidBelow - 1);
    const __m512d hundred = _mm512_set1_pd(100.0), hundredth = _mm512_set1_pd(0.01);
    uint64_t done = 0;
    for (int g = 0; g < count; g += 8) {
        const __mmask8 lanes = count - g >= 8 ? 0xFF : 0x0F;
        if ((have >> g & lanes) == 0) continue;
        // Big-endian pairs to two int32 lanes each: the west post (first) and the east one.
        const __m256i topPairs = _mm256_shuffle_epi8(_mm256_maskz_loadu_epi32(lanes, tops + g), swap);
        const __m256i bottomPairs = _mm256_shuffle_epi8(_mm256_maskz_loadu_epi32(lanes, bottoms + g), swap);
        const __m256i v00 = _mm256_srai_epi32(_mm256_slli_epi32(topPairs, 16), 16), v10 = _mm256_srai_epi32(topPairs, 16);
        const __m256i v01 = _mm256_srai_epi32(_mm256_slli_epi32(bottomPairs, 16), 16),
                      v11 = _mm256_srai_epi32(bottomPairs, 16);
        // Every post of a lane (its four 16-bit values) at or above kVoidBelow.
        const __mmask8 posts = _mm256_cmpeq_epi32_mask(
            _mm256_and_si256(_mm256_cmpgt_epi16(topPairs, floorMinus), _mm256_cmpgt_epi16(bottomPairs, floorMinus)),
            _mm256_set1_epi32(-1));
        // Bilinear(fx, fy, s00, s10, s01, s11) as a float, then RoundFloatByProduct as in
        // SrtmBatchAvx2.
        const __m512d fx = _mm512_load_pd(fxs + g), fy = _mm512_load_pd(fys + g);
        const __m512d gx = _mm512_sub_pd(one, fx), gy = _mm512_sub_pd(one, fy);
        const __m512d north =
            _mm512_add_pd(_mm512_mul_pd(gx, _mm512_cvtepi32_pd(v00)), _mm512_mul_pd(fx, _mm512_cvtepi32_pd(v10)));
        const __m512d south =
            _mm512_add_pd(_mm512_mul_pd(gx, _mm512_cvtepi32_pd(v01)), _mm512_mul_pd(fx, _mm512_cvtepi32_pd(v11)));
        const __m256 e = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_mul_pd(north, gy), _mm512_mul_pd(fy, south)));
        const __m512d scaled = _mm512_mul_pd(_mm512_cvtps_pd(e), hundred);
        const __m512d whole = _mm512_roundscale_pd(scaled, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
        _mm256_mask_storeu_ps(altitude + g, lanes, _mm512_cvtpd_ps(_mm512_mul_pd(whole, hundredth)));
        done |= (static_cast<uint64_t>(posts & lanes) & (have >> g & lanes)) << g;
    }
    return done;
}
VN_AVX512_REGION_END

// What the processor runs; the chosen path gives the lanes taken until a caller asks for others.
const bool g_dbAvx2 = simd::WidestSimdPath() >= simd::SimdPath::Avx2;
const bool g_dbAvx512 = simd::WidestSimdPath() == simd::SimdPath::Avx512;
int g_dbLanes = simd::UseAvx512() ? 8 : simd::UseAvx2() ? 4 : 1;  // the most samples at a time asked for

}  // namespace

int UseDatabaseReadLanes(int lanes) {
    g_dbLanes = lanes;
    if (lanes >= 8 && g_dbAvx512) return 8;
    if (lanes >= 4 && g_dbAvx2) return 4;
    return 1;
}

void GetDatabaseElevations(const double* latitude, const double* longitude, int count, float* altitude, bool* found) {
    // The layer that answers first where it has data.
    int top = -1;
    for (int layer = 4; layer >= 0 && top < 0; --layer)
        if (SourceTypes[layer] >= 1 && SourceTypes[layer] <= 3) top = layer;
    // A worker's SRTM file of that layer, open for the tile of the sample before: the samples that
    // fall in it with four posts are read from it without the layer and slot search. Any other
    // sample (another tile, a void, the program's own readers) takes GetDatabaseElevation.
    const bool direct = tReaders && top >= 0 && SourceTypes[top] == 1;
    SrtmCache* open = nullptr;
    auto pick = [&] {
        SrtmCache* c = direct ? tReaders->srtm.LastUsed() : nullptr;
        open = c && c->known && c->file.IsOpen() && c->folder == SourceFolders[top] ? c : nullptr;
    };
    auto one = [&](int k) {
        if (open && SrtmSampleIn(*open, latitude[k], longitude[k], altitude[k])) {
            found[k] = true;
            return;
        }
        found[k] = GetDatabaseElevation(latitude[k], longitude[k], altitude[k]) >= 0;
        pick();
    };
    pick();
    int k = 0;
    // Batches of up to 64 read from one file; a sample it did not answer, and what a batch leaves
    // over 4, one at a time.
    const bool eight = g_dbAvx512 && g_dbLanes >= 8;
    if (g_dbAvx2 && g_dbLanes >= 4) {
        while (k + 4 <= count) {
            const int take = std::min(64, (count - k) / 4 * 4);
            const SrtmCache* from = open;
            const uint64_t done = !open ? 0
                                  : eight ? SrtmBatchAvx512(*open, latitude + k, longitude + k, take, altitude + k)
                                          : SrtmBatchAvx2(*open, latitude + k, longitude + k, take, altitude + k);
            int s = 0;
            if (done == (take == 64 ? ~uint64_t{0} : (uint64_t{1} << take) - 1)) {
                std::fill_n(found + k, take, true);  // the usual batch: every sample answered
                s = take;
            }
            while (s < take) {
                if (done >> s & 1) {
                    found[k + s++] = true;
                    continue;
                }
                one(k + s++);
                // The path went on into another file: the rest of the batch is read from that one.
                if (open != from && open) break;
            }
            k += s;
        }
    }
    for (; k < count; ++k) one(k);
}

// ---- Open files ----

bool SrtmTileOpen() { return Srtm().AnyOpen(); }
bool DtedTileOpen() { return Dted().AnyOpen(); }
bool Gtopo30TileOpen() { return Gtopo().AnyOpen(); }
std::string SrtmTileFilePath() { return Srtm().LastPath(); }
std::string DtedTileFilePath() { return Dted().LastPath(); }
std::string Gtopo30TileFilePath() { return Gtopo().LastPath(); }
void CloseSrtmTile() { Srtm().Close(); }
void CloseDtedTile() { Dted().Close(); }
void CloseGtopo30Tile() { Gtopo().Close(); }

void CloseDatabaseTileFiles() {
    CloseSrtmTile();
    CloseDtedTile();
    CloseGtopo30Tile();
}

int CloseIdleTerrainTiles(double nowSeconds) {
    int closed = 0;
    auto check = [&](bool open, double& used, void (*close)()) {
        if (open && std::fabs(nowSeconds - SettledTileUse(used, nowSeconds)) > kTileIdleLimitSeconds) {
            close();
            ++closed;
        }
    };
    check(SrtmTileOpen(), SrtmTileUsed, &CloseSrtmTile);
    check(DtedTileOpen(), DtedTileUsed, &CloseDtedTile);
    check(Gtopo30TileOpen(), Gtopo30TileUsed, &CloseGtopo30Tile);
    check(LandCoverTileOpen(), LandCoverTileUsed, &CloseLandCoverTile);
    ExpireTileMisses(nowSeconds, kTileIdleLimitSeconds);
    return closed;
}

DatabaseReaders::DatabaseReaders(std::shared_ptr<DatabaseTileShare> share) : impl(std::make_unique<Impl>()) {
    impl->share = share ? std::move(share) : std::make_shared<DatabaseTileShare>();
    impl->srtm.ShareImages(impl->share->impl.get());
    impl->dted.ShareImages(impl->share->impl.get());
    impl->gtopo.ShareImages(impl->share->impl.get());
}

DatabaseReaders::~DatabaseReaders() = default;

DatabaseReaderUse::DatabaseReaderUse(DatabaseReaders& readers) : previous_(tReaders) { tReaders = readers.impl.get(); }

DatabaseReaderUse::~DatabaseReaderUse() { tReaders = previous_; }

void ResetDatabaseReaders() {
    CloseDatabaseTileFiles();
    CloseLandCoverTile();
    Srtm().Reset();
    Dted().Reset();
    Gtopo().Reset();
}

}  // namespace vantrel
