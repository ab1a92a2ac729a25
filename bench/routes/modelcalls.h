#pragma once
// The model call alone on the profiles a run handed it: a recording entry put in place of the
// model for one run (one thread), then the real entry timed on the recorded inputs by itself. The
// run's cost per point divided by that time is its cost in model calls of the same profiles.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "link/linkbudget.h"
#include "link/propagation.h"

namespace vantrel::bench {

class ModelCalls {
public:
    struct Call {
        std::vector<double> profile;
        std::vector<uint8_t> cover;
        std::array<double, 16> heights{}, densities{};
        std::array<uint8_t, kPropagationBlockSize> block{};
    };
    // Puts the recording entry in place of the model; real is the model it calls on. Every
    // `every`-th call is recorded (a sample of a run too large to keep whole).
    static void Begin(LRnewFunction real, int every = 1) {
        State& s = Get();
        s.real = real;
        s.every = every < 1 ? 1 : every;
        s.seen = 0;
        s.calls.clear();
        SetLRnewOverride(&Record);
    }
    static void End() { SetLRnewOverride(nullptr); }
    static size_t Count() { return Get().calls.size(); }
    // Seconds per model call on the recorded inputs, best of three passes. Each call's inputs are
    // copied into full-size arrays first; a pass of the copies alone is taken off.
    static double SecondsPerCall() {
        State& s = Get();
        if (s.calls.empty()) return 0;
        std::array<uint8_t, kPropagationBlockSize> block;
        std::vector<double> profile(kPathArraySize, 0), loss(kPathArraySize, 0);
        std::vector<uint8_t> cover(kPathArraySize, 0);
        double sink = 0;
        auto pass = [&](bool call) {
            const auto t = std::chrono::steady_clock::now();
            for (const Call& c : s.calls) {
                std::copy(c.profile.begin(), c.profile.end(), profile.begin());
                std::copy(c.cover.begin(), c.cover.end(), cover.begin());
                std::memcpy(block.data(), c.block.data(), block.size());
                std::array<double, 16> heights = c.heights, densities = c.densities;
                if (call) s.real(profile.data(), loss.data(), heights.data(), densities.data(), cover.data(), block.data());
                sink += block[0] + profile[3] + heights[0];
            }
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        };
        double best = 1e30, copies = 1e30;
        for (int k = 0; k < 3; ++k) {
            copies = std::min(copies, pass(false));
            best = std::min(best, pass(true));
        }
        if (sink == -1) std::printf(" ");
        return std::max(0.0, best - copies) / static_cast<double>(s.calls.size());
    }

private:
    struct State {
        LRnewFunction real = nullptr;
        int every = 1;
        long long seen = 0;
        std::mutex lock;
        std::vector<Call> calls;
    };
    static State& Get() {
        static State s;
        return s;
    }
    static int32_t Record(double* profile, double* loss, double* heights, double* densities, uint8_t* cover,
                          uint8_t* block) {
        State& s = Get();
        {
            std::lock_guard<std::mutex> g(s.lock);
            if (s.seen++ % s.every != 0) return s.real(profile, loss, heights, densities, cover, block);
        }
        const double v = profile[1];
        const size_t n = std::isfinite(v) && v >= 0 && v <= kPathArraySize - 4 ? static_cast<size_t>(v) : 0;
        Call c;
        // The arrays in full length as far as the model reads them (ends and margin included).
        // The arrays as far as the model reads them (the rest of the caller's arrays is zero).
        const size_t used = std::min<size_t>(n + 8, kPathArraySize);
        c.profile.assign(profile, profile + used);
        c.cover.assign(cover, cover + used);
        std::copy(heights, heights + 16, c.heights.begin());
        std::copy(densities, densities + 16, c.densities.begin());
        std::copy(block, block + kPropagationBlockSize, c.block.begin());
        {
            std::lock_guard<std::mutex> g(s.lock);
            s.calls.push_back(std::move(c));
        }
        return s.real(profile, loss, heights, densities, cover, block);
    }
};

}  // namespace vantrel::bench
