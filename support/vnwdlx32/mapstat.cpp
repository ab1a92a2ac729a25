// The map statistics entry getmapstat: lowest, highest and mean altitude of the grid.
#include <cstdint>

#include "vnwdlx32/blockio.h"
#include "vnwdlx32/entries.h"

// Cells equal to noData are skipped. The mean is the sum of the counted cells (64-bit) over
// their number, stored as a 32-bit float; without any counted cell (all noData, or a grid of no
// cells) the three fields are noData. Other fields of the block are left as they are. The grid
// is read only within width x height cells.
extern "C" __attribute__((visibility("default"))) int32_t getmapstat(uint8_t* header56, int16_t* grid,
                                                                     int32_t width, int32_t height,
                                                                     int16_t noData) {
    using namespace vantrel::vnwdlx32;
    if (header56 == nullptr) return -1;
    int64_t count = 0, sum = 0;
    int minElev = INT16_MAX, maxElev = INT16_MIN;
    if (grid != nullptr && width > 0 && height > 0) {
        const int64_t cells = static_cast<int64_t>(width) * height;
        for (int64_t k = 0; k < cells; ++k) {
            const int v = grid[k];
            if (v == noData) continue;
            ++count;
            sum += v;
            minElev = v < minElev ? v : minElev;
            maxElev = v > maxElev ? v : maxElev;
        }
    }
    float mn = noData, mx = noData, mean = noData;
    if (count > 0) {
        mn = static_cast<float>(minElev);
        mx = static_cast<float>(maxElev);
        mean = static_cast<float>(static_cast<double>(sum) / static_cast<double>(count));
    }
    PutF32(header56, kMapMinElevOffset, mn);
    PutF32(header56, kMapMaxElevOffset, mx);
    PutF32(header56, kMapMeanElevOffset, mean);
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}
