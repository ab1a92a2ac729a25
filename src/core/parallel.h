#pragma once
// Work spread over the machine's cores for long tasks. Items are independent (each writes its
// own part of the result), so the result does not depend on how many threads ran them; the
// calling (UI) thread takes part and alone sees every item through, in order, so progress,
// window events, Stop and pause stay where the long-task module has them.
#include <cstddef>
#include <functional>
#include <string>

namespace vantrel {

// The thread budget of the process, 1 .. 64: the CPUs it may run on (its affinity mask, as a
// scheduler's `taskset` or cpuset grants them), lowered to the cgroup CPU quota where one is set
// (quota / period, rounded up), then capped by the environment variable VANTREL_THREADS when that
// is a positive integer (anything else is ignored, with one line on standard error: at once, or in
// a run nobody watches (core/unattended.h) by the job run after its thread line, from
// ThreadBudgetWarning). Sized once, on the first call; every long task takes its threads from it.
int ThreadBudget();
// The line of an ignored VANTREL_THREADS ("" when none).
std::string ThreadBudgetWarning();

// CPUs a cgroup v2 "cpu.max" text grants ("150000 100000" -> 2, rounded up); 0 for no limit
// ("max 100000") or a text that is not a quota.
int QuotaCpusFromCpuMax(const std::string& cpuMax);
// CPUs the cgroup v1 files cpu.cfs_quota_us and cpu.cfs_period_us grant (rounded up); 0 for no
// limit (quota -1) or texts that are not numbers.
int QuotaCpusFromCfs(const std::string& quotaUs, const std::string& periodUs);
// The budget for affinityCpus CPUs (0: unknown, taken as 1), a quota of quotaCpus (0: none) and
// the VANTREL_THREADS text (null: unset). When the text is not a positive integer, *warning (when
// given) gets the line to show and the text is ignored. Result 1 .. 64.
int ThreadBudgetFor(int affinityCpus, int quotaCpus, const char* threadsVar, std::string* warning = nullptr);

// True on the thread that runs the program's windows: the Qt application's thread, or, with no
// application, any thread but the workers of these runs. Window events, progress and Stop are
// for that thread alone; work running on a worker leaves them to it.
bool OnWindowThread();

// Threads that work on items at once, the calling thread included (at least 1): the thread
// budget unless SetWorkerSlots chose another count.
int WorkerSlots();
// Sets the count of threads (1: everything on the calling thread; 0: the thread budget again).
void SetWorkerSlots(int slots);

// Sets the worker slots to `slots` for its lifetime when slots > 0 (a test's or a caller's
// override), else leaves the budget's count; the count before is restored at the end.
class ScopedWorkerSlots {
public:
    explicit ScopedWorkerSlots(int slots);
    ~ScopedWorkerSlots();
    ScopedWorkerSlots(const ScopedWorkerSlots&) = delete;
    ScopedWorkerSlots& operator=(const ScopedWorkerSlots&) = delete;

private:
    int saved_;
};

// Pieces handed out ahead of the last item seen through done(): the most work a caller held in
// done() (a paused task) leaves running.
int PiecesAheadOfDone();

// Runs work(item, slot) for item = 0 .. count-1 on up to WorkerSlots() threads, handed out in
// pieces of grain consecutive items (each thread runs a piece in order); slot
// (0 .. WorkerSlots()-1) tells which thread runs it, so each can keep its own scratch space; slot
// 0 is the calling thread. After item i and every item before it are done, done(i) runs on the
// calling thread, in order of i. When done returns false no further piece is started; those
// already started finish before this returns. Items are handed out at most PiecesAheadOfDone()
// pieces past the last item done() returned for. Everything runs on the calling thread, done(i)
// right after work(i), when there is one slot, count is below minParallel, or another run is in
// progress (a run started from done()). work must not throw. Returns the number of items done()
// returned true for.
int RunItemsInOrder(int count, int minParallel, int grain, const std::function<void(int item, int slot)>& work,
                    const std::function<bool(int item)>& done);

// RunItemsInOrder for items that each keep their result in storage of their own (a row of a grid,
// a text per item), not in a ring of PiecesAheadOfDone() places: while the calling thread is not
// inside done(), the threads take any piece, so that one slow item (or a thread the system leaves
// waiting) does not hold up the rest; while done() runs (a paused task) no piece starts more than
// PiecesAheadOfDone() pieces past the one it sees through. Results still reach done() in order.
int RunOwnItemsInOrder(int count, int minParallel, int grain, const std::function<void(int item, int slot)>& work,
                       const std::function<bool(int item)>& done);

// Runs work(from, to) over 0 .. count-1 cut in pieces of `chunk` (the last one shorter), on all
// cores like RunItemsInOrder (from the same thread). For the set-up of large buffers: memory is
// first touched (and mapped) by several threads at once.
void RunChunks(size_t count, size_t chunk, const std::function<void(size_t from, size_t to)>& work);

}  // namespace vantrel
