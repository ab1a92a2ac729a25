#pragma once
// The model call alone on the profiles a run handed it: a recording entry put in place of the
// model for one run (one thread), then the real entry timed on the recorded inputs by itself, and
// the bare model (ItmP2P) on the runs the entry makes of them. The run's cost per point divided
// by either time is its cost in link-entry or in bare model calls of the same profiles.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "link/linkbudget.h"
#include "link/propagation.h"
#include "vnwdlx32/itm/itm.h"
#include "vnwdlx32/lrnew_inputs.h"

namespace vantrel::bench {

// CPU seconds of the process so far: the one-thread figures are taken in CPU time, which a shared
// machine's waits for a core do not lengthen.
inline double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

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
    // CPU seconds per model call on the recorded inputs, best of three passes. Each call's inputs are
    // copied into full-size arrays first; a pass of the copies alone is taken off.
    static double SecondsPerCall() {
        State& s = Get();
        if (s.calls.empty()) return 0;
        std::array<uint8_t, kPropagationBlockSize> block;
        std::vector<double> profile(kPathArraySize, 0), loss(kPathArraySize, 0);
        std::vector<uint8_t> cover(kPathArraySize, 0);
        double sink = 0;
        auto pass = [&](bool call) {
            const double t = CpuNow();
            for (const Call& c : s.calls) {
                std::copy(c.profile.begin(), c.profile.end(), profile.begin());
                std::copy(c.cover.begin(), c.cover.end(), cover.begin());
                std::memcpy(block.data(), c.block.data(), block.size());
                std::array<double, 16> heights = c.heights, densities = c.densities;
                if (call) s.real(profile.data(), loss.data(), heights.data(), densities.data(), cover.data(), block.data());
                sink += block[0] + profile[3] + heights[0];
            }
            return CpuNow() - t;
        };
        double best = 1e30, copies = 1e30;
        for (int k = 0; k < 3; ++k) {
            copies = std::min(copies, pass(false));
            best = std::min(best, pass(true));
        }
        if (sink == -1) std::printf(" ");
        return std::max(0.0, best - copies) / static_cast<double>(s.calls.size());
    }

    // Writes the recorded calls to path (for the model's own benchmark, itm_bench): per call the
    // used length of the profile as a 32-bit count, that many doubles of the profile and bytes of
    // the land cover, the 16 clutter heights and densities and the record. False when not written.
    static bool Save(const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        bool ok = true;
        for (const Call& c : Get().calls) {
            const uint32_t used = static_cast<uint32_t>(c.profile.size());
            ok = ok && std::fwrite(&used, sizeof used, 1, f) == 1;
            ok = ok && std::fwrite(c.profile.data(), sizeof(double), used, f) == used;
            ok = ok && std::fwrite(c.cover.data(), 1, used, f) == used;
            ok = ok && std::fwrite(c.heights.data(), sizeof(double), 16, f) == 16;
            ok = ok && std::fwrite(c.densities.data(), sizeof(double), 16, f) == 16;
            ok = ok && std::fwrite(c.block.data(), 1, c.block.size(), f) == c.block.size();
        }
        return std::fclose(f) == 0 && ok;
    }

    // A bare model run formed from a recorded call: the model's profile and inputs, as the entry
    // makes them.
    struct Bare {
        itm::Inputs in;
        std::vector<double> profile;
        int n = 0;
        double dx = 0;
    };
    static std::vector<Bare> BareRuns() {
        namespace lr = vnwdlx32::lrnew;
        std::vector<Bare> runs;
        for (const Call& c : Get().calls) {
            const double nd = c.profile.size() > 2 ? c.profile[1] : 0;
            if (!(nd >= 1 && nd <= vnwdlx32::kMaxIntervals) || nd + 4 > static_cast<double>(c.profile.size())) continue;
            Bare b;
            b.n = static_cast<int>(nd);
            b.dx = c.profile[2];
            b.profile.resize(static_cast<size_t>(b.n) + 1);
            const lr::ClutterTable cl(c.heights.data(), c.densities.data(), c.cover.data());
            lr::ModelProfile(c.profile.data() + 3, b.n, cl, b.profile.data());
            b.in = lr::ModelInputs(lr::ReadRecord(c.block.data()), c.profile[3], c.profile[3 + b.n]);
            runs.push_back(std::move(b));
        }
        return runs;
    }
    // Seconds per bare model call (ItmP2P alone) on the runs the entry makes of the recorded
    // inputs (model profile and inputs formed beforehand), best of three passes; repeatOne: the
    // middle run alone, as many times (one profile repeated, the processor's predictors trained
    // on it).
    static double SecondsPerBareCall(bool repeatOne = false) {
        const std::vector<Bare> runs = BareRuns();
        if (runs.empty()) return 0;
        double sink = 0, best = 1e30;
        for (int k = 0; k < 3; ++k) {
            const double t = CpuNow();
            itm::Result r;
            const Bare& one = runs[runs.size() / 2];
            for (const Bare& each : runs) {
                const Bare& b = repeatOne ? one : each;
                itm::ItmP2P(b.in, b.profile.data(), b.n, b.dx, r);
                sink += r.lossDb;
            }
            best = std::min(best, CpuNow() - t);
        }
        if (sink == -1) std::printf(" ");
        return best / static_cast<double>(runs.size());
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
