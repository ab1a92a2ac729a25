// The cell runner of the grid coverages over core/parallel's ordered item runner.
#include "coverage/covcells.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "core/parallel.h"
#include "coverage/polar.h"
#include "pictures/frmPic.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {
constexpr int kCopyPen = 13, kMaskPen = 9;
constexpr int kSolidPen = 0, kNullPen = 5;
constexpr int kSolidFill = 0;
}  // namespace

CellSelection PictureSelection(frmPic& pic, bool on) {
    CellSelection sel;
    if (!on) return sel;
    const ShapeControl& s = pic.Shape2();
    sel.on = true;
    sel.left = s.left;
    sel.right = static_cast<double>(s.left) + s.width;
    sel.top = s.top;
    sel.bottom = static_cast<double>(s.top) + s.height;
    return sel;
}

void SetCellPen(PictureBox& box, bool solid) {
    box.SetDrawWidth(1);
    box.SetFillStyle(kSolidFill);
    box.SetDrawMode(solid ? kCopyPen : kMaskPen);
    box.SetDrawStyle(solid ? kSolidPen : kNullPen);
}

void ResetCellPen(PictureBox& box) {
    box.SetDrawMode(kCopyPen);
    box.SetDrawStyle(kSolidPen);
}

int CellRunnerThreads() { return CoverageThreads > 0 ? CoverageThreads : 0; }

CellRunOutcome RunCellRows(int rows, const std::function<void(int, CellScratch&)>& computeRow,
                           const std::function<bool(int)>& rowDone) {
    CellRunOutcome outcome;
    if (rows <= 0) return outcome;
    // The thread count of this run, restored afterwards (CoverageThreads 0 keeps the budget's).
    const ScopedWorkerSlots runThreads(CoverageThreads);
    const int threads = WorkerSlots();
    std::vector<std::unique_ptr<CellScratch>> scratch(static_cast<size_t>(threads));
    for (auto& s : scratch) s = std::make_unique<CellScratch>();
    // Per row: 1 computed, 2 its computation threw.
    std::unique_ptr<std::atomic<char>[]> state(new std::atomic<char>[static_cast<size_t>(rows)]);
    for (int r = 0; r < rows; ++r) state[r].store(0, std::memory_order_relaxed);
    auto work = [&](int row, int slot) {
        try {
            computeRow(row, *scratch[static_cast<size_t>(slot)]);
            state[row].store(1, std::memory_order_release);
        } catch (...) {
            state[row].store(2, std::memory_order_release);
        }
    };
    auto done = [&](int row) {
        if (state[row].load(std::memory_order_acquire) != 1) {
            outcome.failed = true;
            return false;
        }
        const auto handing = std::chrono::steady_clock::now();
        const bool go = rowDone(row);
        outcome.doneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - handing).count();
        return go;
    };
    // Each row has its own storage: a slow row (or a thread the system leaves waiting) holds up
    // only its own hand-over, the others go on computing the rows after it.
    outcome.rowsShown = RunOwnItemsInOrder(rows, 2, 1, work, done);
    return outcome;
}

}  // namespace vantrel
