// The stereo picture entry top3d: a red/blue anaglyph of a map picture over its altitude grid.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"

namespace {

constexpr float kMaxParallax = 64;

uint32_t Grey(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t top3d(const int16_t* grid, int32_t width, int32_t height,
                                                                const uint32_t* source, int32_t sourceWidth,
                                                                int32_t sourceHeight, int32_t sourceStride,
                                                                uint32_t* dest, int32_t destWidth, int32_t destHeight,
                                                                int32_t destStride, float scale, float base) {
    using namespace vantrel::vnwdlx32;
    if (!grid || !source || !dest || width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1 ||
        sourceStride < sourceWidth || destWidth < 1 || destHeight < 1 || destStride < destWidth)
        return kDrawBadArguments;
    if (!std::isfinite(scale)) scale = 0;
    if (!std::isfinite(base)) base = 0;
    const size_t w = static_cast<size_t>(destWidth);
    std::vector<uint8_t> grey(w);
    std::vector<float> shift(w);
    std::vector<float> nearRed(w), nearCyan(w);
    std::vector<uint8_t> red(w), cyan(w);
    for (int32_t row = 0; row < destHeight; ++row) {
        if (row % 8 == 0 && !ReportProgress(row)) return kDrawStopped;
        const int64_t sy = static_cast<int64_t>(row) * sourceHeight / destHeight;
        const int64_t gy = height - 1 - static_cast<int64_t>(row) * height / destHeight;
        const uint32_t* in = source + sy * sourceStride;
        const int16_t* altitudes = grid + gy * width;
        for (size_t x = 0; x < w; ++x) {
            grey[x] = static_cast<uint8_t>(Grey(in[static_cast<int64_t>(x) * sourceWidth / destWidth]));
            const float p = (altitudes[static_cast<int64_t>(x) * width / destWidth] - base) * scale;
            shift[x] = std::clamp(p, -kMaxParallax, kMaxParallax) / 2;
        }
        // Each pixel moves by its half parallax, the nearer (higher) one winning where two meet;
        // what nothing lands on is ground uncovered beside a raised part: it takes the pixel
        // beside it away from that part (left of it for the left eye, right for the right eye).
        uint32_t* out = dest + static_cast<int64_t>(row) * destStride;
        const float none = -std::numeric_limits<float>::infinity();
        std::fill(nearRed.begin(), nearRed.end(), none);
        std::fill(nearCyan.begin(), nearCyan.end(), none);
        for (size_t x = 0; x < w; ++x) {
            const int64_t s = std::lround(shift[x]);
            const int64_t left = static_cast<int64_t>(x) + s, right = static_cast<int64_t>(x) - s;
            if (left >= 0 && left < destWidth && shift[x] >= nearRed[static_cast<size_t>(left)]) {
                nearRed[static_cast<size_t>(left)] = shift[x];
                red[static_cast<size_t>(left)] = grey[x];
            }
            if (right >= 0 && right < destWidth && shift[x] >= nearCyan[static_cast<size_t>(right)]) {
                nearCyan[static_cast<size_t>(right)] = shift[x];
                cyan[static_cast<size_t>(right)] = grey[x];
            }
        }
        for (size_t x = 0; x < w; ++x)
            if (nearRed[x] == none) red[x] = x > 0 ? red[x - 1] : grey[x];
        for (size_t x = w; x-- > 0;)
            if (nearCyan[x] == none) cyan[x] = x + 1 < w ? cyan[x + 1] : grey[x];
        for (size_t x = 0; x < w; ++x)
            out[x] = (uint32_t{red[x]} << 16) | (uint32_t{cyan[x]} << 8) | uint32_t{cyan[x]} | 0xFF000000u;
    }
    return destHeight;
}
