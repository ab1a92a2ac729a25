#pragma once
// The loaded mode of the benchmarks: threads that keep cores busy, as other programs on a user's
// desktop do, while the timed runs go on.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vantrel::bench {

// Starts `threads` busy-looping threads for its lifetime.
class BusyLoad {
public:
    explicit BusyLoad(int threads) {
        for (int t = 0; t < threads; ++t)
            workers_.emplace_back([this] {
                volatile unsigned sink = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 4096; ++k) sink = sink * 1664525u + 1013904223u;
            });
    }
    ~BusyLoad() {
        stop_ = true;
        for (std::thread& t : workers_) t.join();
    }
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// The busy threads of the loaded mode: half as many as the cores the process may use.
inline int LoadThreads(int cores) { return std::max(1, cores / 2); }

}  // namespace vantrel::bench
