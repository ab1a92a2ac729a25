#pragma once
// Whether the cores a timing ran on were free: the time other programs spent on the CPUs this
// process may use, from /proc/stat, over the timed span. A goal is printed "met" only when they
// were; on a shared machine the figures are still printed, as "not measured".
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::bench {

class CoreWatch {
public:
    // Starts watching the CPUs of the process's affinity.
    CoreWatch() {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &set)) cpus_.push_back(c);
        Restart();
    }
    void Restart() {
        busy0_ = BusySeconds();
        own0_ = OwnSeconds();
        wall0_ = std::chrono::steady_clock::now();
    }
    int Cores() const { return static_cast<int>(cpus_.size()); }
    // Cores' worth of time others used since the start (negative: unknown).
    double OthersCores() const {
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0_).count();
        const double busy = BusySeconds();
        if (busy < 0 || busy0_ < 0 || wall <= 0) return -1;
        const double others = (busy - busy0_) - (OwnSeconds() - own0_);
        return others > 0 ? others / wall : 0;
    }
    // Free for a timing on `used` of the cores (0: all of them): others used under a tenth of a
    // core of ours, or with fewer in use, left at least half a core idle beside the timing's.
    bool Free(int used = 0) const {
        const double o = OthersCores();
        if (o < 0) return false;
        if (used <= 0 || used >= Cores()) return o < 0.1;
        return o <= Cores() - used - 0.5;
    }
    // "8 cores, free" or "8 cores, others busy on 5.3 of them".
    std::string Describe() const {
        char text[120];
        const double o = OthersCores();
        if (o < 0) std::snprintf(text, sizeof text, "%d cores, their load unknown", Cores());
        else if (o < 0.1) std::snprintf(text, sizeof text, "%d cores, free", Cores());
        else std::snprintf(text, sizeof text, "%d cores, others busy on %.1f of them", Cores(), o);
        return text;
    }
    // "met" or "NOT met" for a timing on `used` cores (0: all, which needs two or more), or "not
    // measured" when those cores were not free or there were too few.
    const char* Verdict(bool met, int used = 0) const { return Measured(used) ? (met ? "met" : "NOT met") : "not measured"; }
    // Whether a goal on `used` cores can be judged from this span.
    bool Measured(int used = 0) const { return !(used <= 0 && Cores() < 2) && Free(used); }

private:
    static double OwnSeconds() {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    }
    // Busy seconds of the watched CPUs (user, nice, system, irq, softirq, steal).
    double BusySeconds() const {
        FILE* f = std::fopen("/proc/stat", "r");
        if (!f) return -1;
        const double tick = 1.0 / 100;  // USER_HZ
        double total = 0;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            int cpu = -1;
            unsigned long long v[8] = {};
            if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7]) < 9)
                continue;
            for (int c : cpus_)
                if (c == cpu) total += tick * static_cast<double>(v[0] + v[1] + v[2] + v[5] + v[6] + v[7]);
        }
        std::fclose(f);
        return total;
    }
    std::vector<int> cpus_;
    double busy0_ = 0, own0_ = 0;
    std::chrono::steady_clock::time_point wall0_;
};

// The loop of pure arithmetic that the floors time: n steps of two chains of multiply-adds.
inline double BareLoop(long n, double seed) {
    double a = seed, b = 1.0;
    for (long i = 0; i < n; ++i) {
        a = a * 1.0000001 + 1e-9;
        b = b * 0.9999999 + a * 1e-12;
    }
    return a + b;
}

// Steps of BareLoop a second on the calling thread (the quickest of three short timings).
inline double BareLoopRate() {
    const long n = 2000000;
    volatile double sink = 0;
    double best = 1e30;
    for (int k = 0; k < 3; ++k) {
        const auto t = std::chrono::steady_clock::now();
        sink = sink + BareLoop(n, 0.5);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return best > 0 ? n / best : 0;
}

// The machine's own ceiling for a speedup: a loop of pure arithmetic (no memory, no locks) timed
// on one thread and then split over `threads` threads, the quickest of three each. A virtual
// machine whose CPUs share physical cores gives well under `threads` here; a run's speedup is
// best read against this figure.
inline double ParallelFloor(int threads) {
    threads = std::max(1, threads);
    const long n = 40000000;
    volatile double sink = 0;
    double one = 1e30, all = 1e30;
    for (int k = 0; k < 3; ++k) {
        auto t = std::chrono::steady_clock::now();
        sink = sink + BareLoop(n, 0.5);
        one = std::min(one, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        t = std::chrono::steady_clock::now();
        std::vector<std::thread> pool;
        std::vector<double> out(static_cast<size_t>(threads));
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&, i] { out[static_cast<size_t>(i)] = BareLoop(n / threads, 0.5 + i); });
        for (auto& th : pool) th.join();
        for (double v : out) sink = sink + v;
        all = std::min(all, std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    return all > 0 ? one / all : 0;
}

// The CPU of the process's affinity on which a short arithmetic loop runs quickest (on a shared
// virtual machine some vCPUs get less of their physical core than others), or -1.
inline int QuickestCpu() {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    if (pthread_getaffinity_np(pthread_self(), sizeof saved, &saved) != 0) return -1;
    int bestCpu = -1;
    double best = 1e30;
    volatile double sink = 0;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &saved)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(c, &one);
        if (pthread_setaffinity_np(pthread_self(), sizeof one, &one) != 0) continue;
        std::this_thread::yield();
        for (int k = 0; k < 3; ++k) {
            const auto t = std::chrono::steady_clock::now();
            double a = 0.5;
            for (long i = 0; i < 4000000; ++i) a = a * 1.0000001 + 1e-9;
            sink = sink + a;
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
            if (s < best) best = s, bestCpu = c;
        }
    }
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    return bestCpu;
}

// The calling thread (and the threads it starts meanwhile) kept to one CPU, as `taskset` would,
// until the end of the scope; nothing changes for a CPU below 0.
class PinnedToCpu {
public:
    explicit PinnedToCpu(int cpu) {
        CPU_ZERO(&saved_);
        if (cpu < 0 || pthread_getaffinity_np(pthread_self(), sizeof saved_, &saved_) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }
    ~PinnedToCpu() {
        if (pinned_) pthread_setaffinity_np(pthread_self(), sizeof saved_, &saved_);
    }
    PinnedToCpu(const PinnedToCpu&) = delete;
    PinnedToCpu& operator=(const PinnedToCpu&) = delete;
    bool Pinned() const { return pinned_; }

private:
    cpu_set_t saved_;
    bool pinned_ = false;
};

}  // namespace vantrel::bench
