// The GTOPO30 tile reader of the support library, called through its entry as the extraction
// does. The input chooses the grid size, placement and steps (the tile itself is a fixed sparse
// file: its size, not its samples, is what the reader checks); the reader writes inside the grid only.
#include "fuzz.h"

#include <cstring>

#include "core/supportlib.h"
#include "vnwdlx32/readers.h"

using namespace vantrel;

namespace {

const std::string& Tile() {
    // The first samples 100 to 103, the rest 0.
    static const std::string path =
        fuzz::SparseFile("w100n40.dem", 2LL * 4800 * 6000, std::string("\0\x64\0\x65\0\x66\0\x67", 8));
    return path;
}

}  // namespace

VANTREL_FUZZ_TARGET(gtopo30) {
    if (!Support().IsLoaded()) Support().Load();
    const auto read = reinterpret_cast<vnwdlx32::GetTopo30Fn>(Support().Entry("gettopo30"));
    if (!read) return;
    double v[4] = {0, 0, 1, 1};
    std::memcpy(v, data, std::min(size, sizeof v));
    const int width = size > 32 ? 1 + data[32] % 24 : 8, height = size > 33 ? 1 + data[33] % 24 : 8;
    constexpr int16_t kGuard = 0x5A5A;
    std::vector<int16_t> grid(static_cast<size_t>(width) * height + 16, kGuard);
    const int32_t n = read(grid.data(), width, height, Tile().c_str(), v[0], v[1], v[2], v[3], 0);
    fuzz::Check(n <= width * height, "no more cells reported than the grid holds");
    for (size_t k = static_cast<size_t>(width) * height; k < grid.size(); ++k)
        fuzz::Check(grid[k] == kGuard, "written beyond the grid");
    if (n == 0)
        for (size_t k = 0; k < grid.size(); ++k) fuzz::Check(grid[k] == kGuard, "a cell written while none reported");
}
