// The coverage colour scale lookup and the amplitude sum of two levels.
#include "coverage/covcolors.h"

#include <algorithm>
#include <cmath>

#include "core/oldsem.h"
#include "coverage/covglobals.h"
#include "network/nettables.h"

namespace vantrel {

namespace {

constexpr int16_t kGradientBit = 4;  // Plot.Area: blend neighbouring colours

int Channel(int32_t colour, int shift) { return (colour >> shift) & 255; }

int32_t Entry(int index) {
    const int last = std::clamp<int>(RainbowColorCount, 1, static_cast<int>(RainbowColors.size())) - 1;
    return RainbowColors[static_cast<size_t>(std::clamp(index, 0, last))];
}

}  // namespace

int32_t LevelColor(float x) {
    // k = Int(x) as a 16-bit number; an index beyond 16 bits stands at the nearest end.
    const double whole = std::isfinite(x) ? std::floor(static_cast<double>(x)) : (std::isnan(x) ? 0.0 : x);
    const int k = static_cast<int>(std::clamp(whole, -32768.0, 32767.0));
    const int32_t c1 = Entry(k);
    if (!(Plot.Area & kGradientBit) || k <= 0) return c1;
    const int last = std::clamp<int>(RainbowColorCount, 1, 12) - 1;
    const int32_t c2 = RainbowColors[static_cast<size_t>(std::max(1, std::min(last, k + 1)))];
    const double f = std::isfinite(x) ? static_cast<double>(x) - k : 0.0;
    int32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const double v = (1 - f) * Channel(c1, shift) + f * Channel(c2, shift);
        out |= static_cast<int32_t>(std::clamp(RoundHalfEven(v), 0.0, 255.0)) << shift;
    }
    return out;
}

int16_t AddLevels(int16_t a, int16_t b) {
    const double ra = std::pow(10.0, -a / 200.0);
    const double rb = std::pow(10.0, -b / 200.0);
    return static_cast<int16_t>(RoundHalfEven(-(200.0 * std::log10(ra + rb))));
}

}  // namespace vantrel
