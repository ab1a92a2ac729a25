// The DTED cell reader of the support library, called through its entry as the extraction does,
// on the input as a level 0, 1 or 2 cell whose grid covers one degree. The reader takes its
// layout from the file's own headers: whatever they claim, nothing is written past the grid and
// no more cells are reported than it holds.
#include "fuzz.h"

#include "core/supportlib.h"
#include "vnwdlx32/readers.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(dted) {
    if (!Support().IsLoaded()) Support().Load();
    const auto read = reinterpret_cast<vnwdlx32::GetDtedFn>(Support().Entry("getdted"));
    if (!read) return;
    const std::string path = fuzz::WriteInput(data, size, "N45.DT1");
    constexpr int kSide = 12;
    constexpr int16_t kGuard = 0x5A5A;
    std::vector<int16_t> grid(kSide * kSide + 16, kGuard);
    // 1200 level-1 samples a degree over 12 grid steps.
    const int32_t n = read(grid.data(), kSide, kSide, path.c_str(), 0, 0, 0, 100.0f, 100.0f);
    fuzz::Check(n <= kSide * kSide, "no more cells reported than the grid holds");
    for (size_t k = kSide * kSide; k < grid.size(); ++k) fuzz::Check(grid[k] == kGuard, "written beyond the grid");
}
