// The ADRG tile entry: finds the pixel field of an ISO 8211 image file, reads one tile and draws
// it, scaled, into the caller's pixel buffer, never outside it.
#include "adrg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#define VNW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using vantrel::vnwdlx32::kAdrgTileBytes;

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

bool ReadFully(int fd, int64_t offset, void* out, int64_t count) {
    auto* p = static_cast<uint8_t*>(out);
    while (count > 0) {
        const ssize_t got = ::pread(fd, p, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (got <= 0) return false;
        p += got;
        offset += got;
        count -= got;
    }
    return true;
}

// A decimal digit text of n characters; -1 when any character is no digit.
int64_t Digits(const uint8_t* s, int n) {
    int64_t v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

namespace vantrel::vnwdlx32 {

// Offset and length of the tiles of an ADRG image file: the pixel field "SCN" of its first data
// record (after the padding field "PAD" that aligns it), found through the record's directory;
// the record's own 5-digit length is not used (real image records are far longer). A file without
// SCN whose first data record holds a field "IMG" is read from that field. false when the file is
// no ISO 8211 file with such a field inside its size.
bool AdrgImageField(int fd, int64_t size, int64_t& offset, int64_t& length) {
    uint8_t leader[24];
    if (size < 24 || !ReadFully(fd, 0, leader, 24)) return false;
    const int64_t ddrLength = Digits(leader, 5);
    if (ddrLength < 24 || ddrLength > size - 24) return false;
    const int64_t dr = ddrLength;
    if (!ReadFully(fd, dr, leader, 24)) return false;
    const int64_t base = Digits(leader + 12, 5);
    const int64_t lenSize = Digits(leader + 20, 1), posSize = Digits(leader + 21, 1), tagSize = Digits(leader + 23, 1);
    if (base < 25 || lenSize < 1 || posSize < 1 || tagSize != 3 || base > size - dr) return false;
    const int64_t entry = tagSize + lenSize + posSize;
    std::vector<uint8_t> directory(static_cast<size_t>(base - 24));
    if (!ReadFully(fd, dr + 24, directory.data(), base - 24)) return false;
    int64_t found = -1, foundLength = 0;
    bool scn = false;
    for (int64_t at = 0; at + entry <= static_cast<int64_t>(directory.size()) && directory[size_t(at)] != 0x1E;
         at += entry) {
        const uint8_t* e = directory.data() + at;
        const bool isScn = std::memcmp(e, "SCN", 3) == 0;
        if (!isScn && (scn || std::memcmp(e, "IMG", 3) != 0)) continue;
        const int64_t len = Digits(e + tagSize, static_cast<int>(lenSize));
        const int64_t pos = Digits(e + tagSize + lenSize, static_cast<int>(posSize));
        if (pos < 0 || len < 0 || pos > size - dr - base) return false;
        found = dr + base + pos;
        foundLength = std::min(len, size - found);
        scn = scn || isScn;
    }
    if (found < 0) return false;
    offset = found;
    length = foundLength;
    return true;
}

}  // namespace vantrel::vnwdlx32

VNW_EXPORT int32_t getadrg(const char* path, uint32_t* buffer, int32_t width, int32_t height, int32_t tile, int32_t x,
                           int32_t y, double vscale, double hscale) {
    using namespace vantrel::vnwdlx32;
    if (!path || !buffer || width < 1 || height < 1 || tile < 0) return kAdrgBadArguments;
    if (!(std::isfinite(vscale) && std::isfinite(hscale) && vscale > 0 && hscale > 0)) return kAdrgBadArguments;
    // The buffer span the tile covers, in 64 bits: a tiny scale makes it huge.
    const double spanX = 128.0 / hscale, spanY = 128.0 / vscale;
    const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
    const int64_t x1 = std::min<int64_t>(width, static_cast<int64_t>(std::ceil(x + spanX)));
    const int64_t y1 = std::min<int64_t>(height, static_cast<int64_t>(std::ceil(y + spanY)));
    if (x0 >= x1 || y0 >= y1) return 0;

    Fd f;
    f.fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (f.fd < 0) return kAdrgNoTile;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return kAdrgNoTile;
    const int64_t size = st.st_size;
    int64_t image = 0, length = 0;
    if (!AdrgImageField(f.fd, size, image, length)) return kAdrgNoTile;
    // The tile lies wholly inside the field (and so inside the file).
    if (static_cast<int64_t>(tile) >= length / kAdrgTileBytes) return kAdrgNoTile;
    const int64_t at = image + static_cast<int64_t>(tile) * kAdrgTileBytes;
    std::vector<uint8_t> planes(static_cast<size_t>(kAdrgTileBytes));
    if (!ReadFully(f.fd, at, planes.data(), kAdrgTileBytes)) return kAdrgNoTile;

    const uint8_t* red = planes.data();
    const uint8_t* green = red + 128 * 128;
    const uint8_t* blue = green + 128 * 128;
    int32_t written = 0;
    // Each buffer pixel takes the mean of the tile's image pixels whose centres lie inside it (a
    // thin line of the image stays a faint line when the buffer is coarser), or, magnified, the
    // image pixel under its centre.
    auto span = [](int64_t b, int32_t origin, double scale, int64_t& first, int64_t& last) {
        const double from = static_cast<double>(b - origin) * scale, to = static_cast<double>(b - origin + 1) * scale;
        first = static_cast<int64_t>(std::ceil(from - 0.5));
        last = static_cast<int64_t>(std::ceil(to - 0.5)) - 1;
        if (last < first) first = last = static_cast<int64_t>(std::floor((static_cast<double>(b - origin) + 0.5) * scale));
        first = std::max<int64_t>(first, 0);
        last = std::min<int64_t>(last, 127);
        return first <= last;
    };
    for (int64_t by = y0; by < y1; ++by) {
        int64_t r0 = 0, r1 = 0;
        if (!span(by, y, vscale, r0, r1)) continue;
        uint32_t* out = buffer + by * width;
        for (int64_t bx = x0; bx < x1; ++bx) {
            int64_t c0 = 0, c1 = 0;
            if (!span(bx, x, hscale, c0, c1)) continue;
            uint32_t sb = 0, sg = 0, sr = 0;
            for (int64_t row = r0; row <= r1; ++row)
                for (int64_t col = c0; col <= c1; ++col) {
                    const size_t k = static_cast<size_t>(row * 128 + col);
                    sb += blue[k], sg += green[k], sr += red[k];
                }
            const uint32_t n = static_cast<uint32_t>((r1 - r0 + 1) * (c1 - c0 + 1));
            // Rounded to the nearest value, halves up.
            const uint32_t b = (2 * sb + n) / (2 * n), g = (2 * sg + n) / (2 * n), r = (2 * sr + n) / (2 * n);
            out[bx] = b | g << 8 | r << 16;
            ++written;
        }
    }
    return written;
}
