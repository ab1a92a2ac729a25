// The picture tools on the elevation grid: contour lines, strata and the flood, on made-up
// ground. Input: byte 0 the width (1..64), byte 1 the interval, bytes 2-5 the strata band and the
// flood height, byte 6 how (bit 0 add, bit 1 bold, bit 2 solid), then 16-bit altitudes (short
// grids padded with 0). Invariants: one thread, all cores, the portable and the vector loops draw
// the same pixels; the flood's fill marks what its sweeps mark; an interval outside the map
// drawing's limits draws nothing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "fuzz.h"
#include "pictools/terraintools.h"
#include "pictures/pixelbuffer.h"
#include "terrain/elevmap.h"
#include "vnwdlx32/contours.h"

using namespace vantrel;

namespace {
bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 1; y <= a.Height(); ++y)
        if (std::memcmp(a.Row(y), b.Row(y), static_cast<size_t>(a.Width()) * 4) != 0) return false;
    return true;
}
}  // namespace

VANTREL_FUZZ_TARGET(terrain_tools) {
    if (size < 8) return;
    const int w = 1 + data[0] % 64;
    const size_t cells = (size - 7) / 2;
    const int h = std::max<int>(1, static_cast<int>(std::min<size_t>((cells + w - 1) / w, 64)));
    static const float kIntervals[8] = {0.5f, 1.0f, 7.5f, 10.0f, 50.0f, 0.00001f, 0.49f, 100000.0f};
    const float interval = kIntervals[data[1] & 7] * (1 + (data[1] >> 3));
    const float lo = static_cast<float>(static_cast<int8_t>(data[2])) * 10.5f;
    const float hi = lo + static_cast<float>(data[3]) * 1.3f;
    const float flood = static_cast<float>(data[4] % 128) - (data[4] >= 128 ? 200.0f : 0.0f);
    const uint8_t how = data[6];
    ElevationGrid grid;
    grid.Resize(w, h);
    for (int i = 0; i < w * h && static_cast<size_t>(i) < cells; ++i) {
        int16_t v = 0;
        std::memcpy(&v, data + 7 + 2 * i, 2);
        grid.Data()[i] = v;
    }
    PixelBuffer start;
    AllocPixels(start, w + 3, h + 2);
    for (int y = 1; y <= h + 2; ++y)
        for (int x = 0; x < w + 3; ++x) start.Row(y)[x] = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 97531u);
    const PixelRange range{0, 0, w - 1, h - 1};
    BusyState = 1;

    // Contours: the portable loops on one thread against the vector ones and all cores.
    PixelBuffer one = start;
    SetWorkerSlots(1);
    UsePortableContourLoops(true);
    const bool drawn = ContourPixels(one, grid, range, interval, 0x8090A0, how & 1, how & 2, {});
    fuzz::Check(drawn == contour::IntervalAllowed(interval), "contours draw exactly at the allowed intervals");
    if (!drawn) fuzz::Check(SamePixels(one, start), "a refused interval draws nothing");
    for (int run = 0; run < 2; ++run) {
        SetWorkerSlots(run == 0 ? 1 : 0);
        UsePortableContourLoops(false);
        PixelBuffer other = start;
        ContourPixels(other, grid, range, interval, 0x8090A0, how & 1, how & 2, {});
        fuzz::Check(SamePixels(one, other), "every contour path draws the same pixels");
    }
    UsePortableContourLoops(false);

    // Strata: one thread against all cores.
    PixelBuffer s1 = start, sAll = start;
    SetWorkerSlots(1);
    StratifyPixels(s1, grid, range, lo, hi, 0x00FF00, how & 4, {});
    SetWorkerSlots(0);
    StratifyPixels(sAll, grid, range, lo, hi, 0x00FF00, how & 4, {});
    fuzz::Check(SamePixels(s1, sAll), "the strata on all cores are those of one thread");

    // The flood from a cell the input chooses.
    const int x0 = data[5] % w, y0 = (data[5] / w) % h;
    fuzz::Check(FloodMarks(grid, x0, y0, flood) == FloodMarksBySweeps(grid, x0, y0, flood),
                "the fill marks what the sweeps mark");
    SetWorkerSlots(0);
    BusyState = 0;
}
