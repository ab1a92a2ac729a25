// The cell runner of the grid coverages over core/parallel's ordered item runner.
#include "coverage/covcells.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <mutex>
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

namespace {

// Scratch spaces given back by the runs before: a run takes them, cleared as new, in place of new
// ones, so that their pages stay in the process from one run to the next instead of being handed
// back to the system and taken again (a page the system hands out costs more than clearing it).
std::mutex gKeptScratchLock;
std::vector<std::unique_ptr<CellScratch>>& KeptScratch() {
    static auto* kept = new std::vector<std::unique_ptr<CellScratch>>;  // never freed: used to the end
    return *kept;
}
constexpr size_t kMostKeptScratch = 64;

std::vector<std::unique_ptr<CellScratch>> TakeScratch(int count) {
    std::vector<std::unique_ptr<CellScratch>> scratch(static_cast<size_t>(count));
    {
        std::lock_guard<std::mutex> guard(gKeptScratchLock);
        auto& kept = KeptScratch();
        for (auto& s : scratch) {
            if (kept.empty()) break;
            s = std::move(kept.back());
            kept.pop_back();
        }
    }
    for (auto& s : scratch) {
        if (s) *s = CellScratch{};
        else s = std::make_unique<CellScratch>();
    }
    return scratch;
}

void GiveBackScratch(std::vector<std::unique_ptr<CellScratch>>& scratch) {
    std::lock_guard<std::mutex> guard(gKeptScratchLock);
    auto& kept = KeptScratch();
    for (auto& s : scratch)
        if (s && kept.size() < kMostKeptScratch) kept.push_back(std::move(s));
    scratch.clear();
}

// Gives a run's scratch spaces back however it ends.
struct ScratchReturn {
    std::vector<std::unique_ptr<CellScratch>>& scratch;
    ~ScratchReturn() { GiveBackScratch(scratch); }
};

}  // namespace

CellRunOutcome RunCellRowParts(int rows, int parts, const std::function<void(int, int, CellScratch&)>& computePart,
                               const std::function<bool(int)>& rowDone) {
    CellRunOutcome outcome;
    if (rows <= 0) return outcome;
    parts = std::max(1, parts);
    const int64_t items64 = static_cast<int64_t>(rows) * parts;
    if (items64 > std::numeric_limits<int>::max()) parts = 1;
    const int items = rows * parts;
    // The thread count of this run, restored afterwards (CoverageThreads 0 keeps the budget's).
    const ScopedWorkerSlots runThreads(CoverageThreads);
    const int threads = WorkerSlots();
    std::vector<std::unique_ptr<CellScratch>> scratch = TakeScratch(threads);
    const ScratchReturn giveBack{scratch};
    // Per piece: 1 computed, 2 its computation threw.
    std::unique_ptr<std::atomic<char>[]> state(new std::atomic<char>[static_cast<size_t>(items)]);
    for (int r = 0; r < items; ++r) state[r].store(0, std::memory_order_relaxed);
    std::unique_ptr<std::atomic<char>[]> used(new std::atomic<char>[static_cast<size_t>(threads)]);
    for (int t = 0; t < threads; ++t) used[t].store(0, std::memory_order_relaxed);
    auto work = [&](int item, int slot) {
        used[slot].store(1, std::memory_order_relaxed);
        try {
            computePart(item / parts, item % parts, *scratch[static_cast<size_t>(slot)]);
            state[item].store(1, std::memory_order_release);
        } catch (...) {
            state[item].store(2, std::memory_order_release);
        }
    };
    auto done = [&](int item) {
        if (state[item].load(std::memory_order_acquire) != 1) {
            outcome.failed = true;
            return false;
        }
        if (item % parts != parts - 1) return true;
        const auto handing = std::chrono::steady_clock::now();
        const bool go = rowDone(item / parts);
        outcome.doneSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - handing).count();
        if (go) ++outcome.rowsShown;
        return go;
    };
    // Each piece has its own storage: a slow one (or a thread the system leaves waiting) holds up
    // only its own hand-over, the others go on computing the pieces after it.
    RunOwnItemsInOrder(items, 2, 1, work, done);
    for (int t = 0; t < threads; ++t) outcome.workers += used[t].load(std::memory_order_relaxed);
    return outcome;
}

CellRunOutcome RunCellRows(int rows, const std::function<void(int, CellScratch&)>& computeRow,
                           const std::function<bool(int)>& rowDone) {
    return RunCellRowParts(
        rows, 1, [&](int row, int, CellScratch& scratch) { computeRow(row, scratch); }, rowDone);
}

}  // namespace vantrel
