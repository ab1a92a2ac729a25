#include "core/parallel.h"
#include "core/unattended.h"

#include <sched.h>

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantrel {

namespace {

constexpr int kMaxThreads = 64;

// A whole decimal number filling the text (blanks around allowed); false otherwise.
bool WholeNumber(const std::string& text, long long& value) {
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
    if (!*s) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    if (errno != 0 || end == s) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) return false;
    value = v;
    return true;
}

// CPUs of a quota: quota / period rounded up, 0 when either is not positive.
int QuotaCpus(long long quotaUs, long long periodUs) {
    if (quotaUs <= 0 || periodUs <= 0) return 0;
    const long long cpus = (quotaUs + periodUs - 1) / periodUs;
    return static_cast<int>(std::min<long long>(cpus, kMaxThreads));
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream f(path);
    if (!f) return std::string();
    std::string text;
    std::getline(f, text);
    return text;
}

// CPUs in the affinity mask of the process; 0 when it cannot be read.
int AffinityCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    return CPU_COUNT(&set);
}

// The smallest CPU quota of the cgroups the process belongs to (its own and every parent); 0 when
// none is set. Version 2 reads cpu.max, version 1 cpu.cfs_quota_us over cpu.cfs_period_us.
int CgroupQuotaCpus() {
    std::ifstream f("/proc/self/cgroup");
    if (!f) return 0;
    int best = 0;
    auto take = [&best](int cpus) {
        if (cpus > 0 && (best == 0 || cpus < best)) best = cpus;
    };
    // Every folder from the group's own up to the mount point.
    auto walk = [](const std::string& mount, std::string rel, const std::function<void(const std::string&)>& at) {
        for (;;) {
            at(mount + rel);
            if (rel.empty() || rel == "/") break;
            const size_t slash = rel.rfind('/');
            rel = slash == std::string::npos ? std::string() : rel.substr(0, slash);
        }
    };
    std::string line;
    while (std::getline(f, line)) {
        // "id:controllers:path"
        const size_t a = line.find(':');
        const size_t b = a == std::string::npos ? std::string::npos : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string rel = line.substr(b + 1);
        if (line.compare(0, a, "0") == 0 && controllers.empty()) {
            // The unified mount, alone or (on hybrid systems) beside the version 1 ones.
            for (const char* mount : {"/sys/fs/cgroup", "/sys/fs/cgroup/unified"})
                walk(mount, rel, [&](const std::string& dir) { take(QuotaCpusFromCpuMax(ReadSmallFile(dir + "/cpu.max"))); });
            continue;
        }
        std::stringstream names(controllers);
        std::string name;
        bool cpu = false;
        while (std::getline(names, name, ',')) cpu = cpu || name == "cpu";
        if (!cpu) continue;
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpuacct,cpu"})
            walk(mount, rel, [&](const std::string& dir) {
                take(QuotaCpusFromCfs(ReadSmallFile(dir + "/cpu.cfs_quota_us"), ReadSmallFile(dir + "/cpu.cfs_period_us")));
            });
    }
    return best;
}

int MachineSlots() { return ThreadBudget(); }

// Set on the pool's own threads.
thread_local bool t_poolWorker = false;

// A short wait in a spin loop.
inline void Relax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// Waits until ready() holds: spins a little (a wake-up through the kernel costs far more than a
// piece of work), then yields, then sleeps on cv in short steps.
template <class Ready>
void WaitFor(Ready ready, std::mutex& m, std::condition_variable& cv, std::atomic<int>& sleepers) {
    for (int i = 0; i < 200; ++i) {
        if (ready()) return;
        Relax();
    }
    for (int i = 0; i < 20; ++i) {
        if (ready()) return;
        std::this_thread::yield();
    }
    while (!ready()) {
        std::unique_lock<std::mutex> lk(m);
        sleepers.fetch_add(1);
        cv.wait_for(lk, std::chrono::milliseconds(1), ready);
        sleepers.fetch_sub(1);
    }
}

// How long a worker that finished a run looks out for the next one before it sleeps.
constexpr auto kRunLookout = std::chrono::microseconds(200);

// Spins (pausing) until ready() holds or `most` has passed.
template <class Ready>
void SpinUntil(Ready ready, std::chrono::microseconds most) {
    const auto end = std::chrono::steady_clock::now() + most;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (ready()) return;
            Relax();
        }
        if (std::chrono::steady_clock::now() >= end) return;
    }
}

// Worker threads started on the first run that needs them and kept until the program ends; one
// run at a time. The run's fields are set under m_ before the workers are woken; during the run
// the pieces are handed out and seen through with atomics only.
class Pool {
public:
    static Pool& Get() {
        static Pool pool;
        return pool;
    }

    ~Pool() {
        {
            std::lock_guard<std::mutex> lk(m_);
            quit_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    int Slots() const { return slots_; }
    void SetSlots(int count) { slots_ = count > 0 ? std::min(count, kMaxThreads) : MachineSlots(); }
    // Four pieces a thread: a thread the system leaves waiting holds up its own pieces only,
    // while the others keep taking theirs.
    int Ahead() const { return std::max(8, 4 * slots_); }
    bool Running() const { return running_; }

    // ownItems: the window holds only while done() runs (see RunOwnItemsInOrder).
    int Run(int count, int grain, bool ownItems, const std::function<void(int, int)>& work,
            const std::function<bool(int)>& done) {
        running_ = true;
        const int helpers = slots_ - 1;
        {
            std::lock_guard<std::mutex> lk(m_);
            while (static_cast<int>(threads_.size()) < helpers) {
                const int slot = static_cast<int>(threads_.size()) + 1;
                threads_.emplace_back([this, slot] { Worker(slot); });
            }
            work_ = &work;
            count_ = count;
            grain_ = std::max(1, grain);
            pieces_ = (count + grain_ - 1) / grain_;
            finished_.reset(new std::atomic<char>[static_cast<size_t>(pieces_)]);
            for (int p = 0; p < pieces_; ++p) finished_[p].store(0, std::memory_order_relaxed);
            next_.store(0, std::memory_order_relaxed);
            limit_.store(ownItems ? pieces_ : std::min(pieces_, Ahead()), std::memory_order_relaxed);
            stop_.store(false, std::memory_order_relaxed);
            helpers_ = helpers;
            active_ = true;
            ++generation_;
            published_.store(generation_, std::memory_order_release);
        }
        wake_.notify_all();

        int shown = 0;
        bool go = true;
        for (int piece = 0; go && piece < pieces_; ++piece) {
            // Until this piece is done, work on others within reach.
            while (!finished_[piece].load(std::memory_order_acquire)) {
                if (!Take(0)) WaitFor([&] { return finished_[piece].load(std::memory_order_acquire) != 0; }, m_, more_,
                                      sleepers_);
            }
            // done() may hold the caller (a paused task): meanwhile no piece starts past the window.
            if (ownItems) limit_.store(std::min(pieces_, piece + 1 + Ahead()), std::memory_order_release);
            const int end = std::min(count_, (piece + 1) * grain_);
            for (int i = piece * grain_; i < end; ++i) {
                if (!done(i)) {
                    go = false;
                    break;
                }
                ++shown;
            }
            if (go) {
                limit_.store(ownItems ? pieces_ : std::min(pieces_, piece + 1 + Ahead()), std::memory_order_release);
                if (sleepers_.load() > 0) more_.notify_all();
            }
        }
        // No piece starts any more; those running finish before the caller's data goes away.
        // No worker joins the run after active_ is cleared (they join under m_).
        stop_.store(true, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lk(m_);
            active_ = false;
        }
        if (sleepers_.load() > 0) more_.notify_all();
        WaitFor([&] { return busy_.load(std::memory_order_acquire) == 0; }, m_, more_, sleepers_);
        work_ = nullptr;
        running_ = false;
        return shown;
    }

private:
    Pool() : slots_(MachineSlots()) {}

    // Wakes the threads asleep in WaitFor. Taking m_ first makes sure that a thread which counted
    // itself a sleeper and has not yet gone to sleep sees the change before it does.
    void WakeSleepers() {
        { std::lock_guard<std::mutex> lk(m_); }
        more_.notify_all();
    }

    // Runs the next piece within reach, if any; false when there is none now.
    bool Take(int slot) {
        int p = next_.load(std::memory_order_relaxed);
        for (;;) {
            if (stop_.load(std::memory_order_acquire) || p >= limit_.load(std::memory_order_acquire)) return false;
            if (next_.compare_exchange_weak(p, p + 1, std::memory_order_acq_rel)) break;
        }
        const int end = std::min(count_, (p + 1) * grain_);
        for (int i = p * grain_; i < end; ++i) (*work_)(i, slot);
        // The caller may be asleep waiting for this very piece (the last of a run, say): it is
        // woken now, not at the end of its sleep.
        finished_[p].store(1, std::memory_order_seq_cst);
        if (sleepers_.load() > 0) WakeSleepers();
        return true;
    }

    void Worker(int slot) {
        t_poolWorker = true;
        int seen = 0;
        for (;;) {
            // A caller often starts its next run at once (a drawing goes by many short runs):
            // a thread that looks out for it a little while starts with the caller, where one
            // woken through the kernel starts late.
            SpinUntil([&] { return published_.load(std::memory_order_acquire) != seen; }, kRunLookout);
            {
                std::unique_lock<std::mutex> lk(m_);
                wake_.wait(lk, [&] { return quit_ || (active_ && generation_ != seen); });
                if (quit_) return;
                seen = generation_;
                if (slot > helpers_) continue;  // fewer slots were asked for this run
                busy_.fetch_add(1);
            }
            // Pieces until every one is handed out or the run stops.
            for (;;) {
                if (Take(slot)) continue;
                if (stop_.load(std::memory_order_acquire) || next_.load() >= pieces_) break;
                WaitFor([&] { return stop_.load(std::memory_order_acquire) || next_.load() < limit_.load(); }, m_,
                        more_, sleepers_);
            }
            if (busy_.fetch_sub(1, std::memory_order_seq_cst) == 1 && sleepers_.load() > 0) WakeSleepers();
        }
    }

    int slots_;
    bool running_ = false;  // touched by the calling thread only
    std::vector<std::thread> threads_;
    std::mutex m_;
    std::condition_variable wake_, more_;
    // The run: set under m_ before the workers are woken.
    const std::function<void(int, int)>* work_ = nullptr;
    int count_ = 0, grain_ = 1, pieces_ = 0, helpers_ = 0, generation_ = 0;
    bool active_ = false, quit_ = false;
    std::atomic<int> published_{0};  // generation_, read without m_ while a worker looks out for a run
    std::unique_ptr<std::atomic<char>[]> finished_;
    std::atomic<int> next_{0}, limit_{0}, busy_{0}, sleepers_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace

int QuotaCpusFromCpuMax(const std::string& cpuMax) {
    std::istringstream in(cpuMax);
    std::string quota, period;
    if (!(in >> quota)) return 0;
    if (!(in >> period)) period = "100000";  // the kernel's default period
    long long q = 0, p = 0;
    if (!WholeNumber(quota, q) || !WholeNumber(period, p)) return 0;  // "max": no limit
    return QuotaCpus(q, p);
}

int QuotaCpusFromCfs(const std::string& quotaUs, const std::string& periodUs) {
    long long q = 0, p = 0;
    if (!WholeNumber(quotaUs, q) || !WholeNumber(periodUs, p)) return 0;
    return QuotaCpus(q, p);
}

int ThreadBudgetFor(int affinityCpus, int quotaCpus, const char* threadsVar, std::string* warning) {
    int budget = std::clamp(affinityCpus, 1, kMaxThreads);
    if (quotaCpus > 0) budget = std::min(budget, quotaCpus);
    if (threadsVar) {
        long long cap = 0;
        if (WholeNumber(threadsVar, cap) && cap > 0) {
            budget = static_cast<int>(std::min<long long>(budget, cap));
        } else if (warning) {
            *warning = "VANTREL_THREADS=\"" + std::string(threadsVar) + "\" is not a positive whole number; ignored (" +
                       std::to_string(budget) + " threads)";
        }
    }
    return budget;
}

namespace {

struct Budget {
    int threads = 1;
    std::string warning;
};

const Budget& TheBudget() {
    static const Budget budget = [] {
        Budget b;
        b.threads = ThreadBudgetFor(AffinityCpus(), CgroupQuotaCpus(), std::getenv("VANTREL_THREADS"), &b.warning);
        if (!b.warning.empty() && !UnattendedRun()) std::fprintf(stderr, "%s\n", b.warning.c_str());
        return b;
    }();
    return budget;
}

}  // namespace

int ThreadBudget() { return TheBudget().threads; }

std::string ThreadBudgetWarning() { return TheBudget().warning; }

bool OnWindowThread() {
    if (const QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
    return !t_poolWorker;
}

int WorkerSlots() { return Pool::Get().Slots(); }

void SetWorkerSlots(int count) { Pool::Get().SetSlots(count); }

ScopedWorkerSlots::ScopedWorkerSlots(int count) : saved_(WorkerSlots()) {
    if (count > 0) SetWorkerSlots(count);
}

ScopedWorkerSlots::~ScopedWorkerSlots() { SetWorkerSlots(saved_); }

int PiecesAheadOfDone() { return Pool::Get().Ahead(); }

namespace {

int RunInOrder(int count, int minParallel, int grain, bool ownItems, const std::function<void(int, int)>& work,
               const std::function<bool(int)>& done) {
    if (count <= 0) return 0;
    Pool& pool = Pool::Get();
    if (pool.Slots() > 1 && count >= minParallel && !pool.Running()) return pool.Run(count, grain, ownItems, work, done);
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        work(i, 0);
        if (!done(i)) break;
        ++shown;
    }
    return shown;
}

}  // namespace

int RunItemsInOrder(int count, int minParallel, int grain, const std::function<void(int, int)>& work,
                    const std::function<bool(int)>& done) {
    return RunInOrder(count, minParallel, grain, false, work, done);
}

int RunOwnItemsInOrder(int count, int minParallel, int grain, const std::function<void(int, int)>& work,
                       const std::function<bool(int)>& done) {
    return RunInOrder(count, minParallel, grain, true, work, done);
}

void RunChunks(size_t count, size_t chunk, const std::function<void(size_t from, size_t to)>& work) {
    if (count == 0) return;
    chunk = std::max<size_t>(1, chunk);
    const size_t pieces = (count - 1) / chunk + 1;
    if (pieces > static_cast<size_t>(std::numeric_limits<int>::max())) {
        work(0, count);
        return;
    }
    // Each piece works on its own range: no piece waits for the calling thread to see one through.
    RunOwnItemsInOrder(
        static_cast<int>(pieces), 2, 1,
        [&](int piece, int) {
            const size_t from = static_cast<size_t>(piece) * chunk;
            work(from, std::min(count, from + chunk));
        },
        [](int) { return true; });
}

}  // namespace vantrel
