// Timing of the unit list operations on the unit window's copy: the name sort and one move over
// 2000 units in 50 networks. The sort is checked against the plain exchange sort that lowers both
// names at every comparison (kept here as the reference), and the ratio of the two is printed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

#include "core/helpers.h"
#include "editors/unitarrange.h"
#include "network/nettables.h"

namespace {

using namespace vantrel;

constexpr int kUnits = 2000, kNets = 50;

// 2000 units with random names (some blank, some equal but for case, some accented) in 50 networks.
UnitEdit RandomUnits() {
    InitNetTables(kNets, kUnits, 2);
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> letter(0, 29), length(0, 20);
    const char* const alphabet = "abcdeABCDEzZ\xC9\xE9\xC0\xE0 xyXY01mnMN\xD7\xF7-_.";
    for (int u = 1; u <= kUnits; ++u) {
        std::string name;
        const int n = u % 97 == 0 ? 0 : length(rng);
        for (int i = 0; i < n; ++i) name += alphabet[letter(rng)];
        Units[size_t(u)].Name = FixedWidthText(name, UnitNameWidth);
        for (int k = 1; k <= kNets; ++k) {
            NetRole(k, u) = uint8_t((u + k) % 5 == 0 ? 0x81 : 0);
            NetAntAzt(k, u) = int16_t((u + k) % 7 == 0 ? 10000 + (u * 13 % kUnits) + 1 : 900);
        }
    }
    return TakeUnitEdit();
}

// The reference: the exchange sort lowering both names at every comparison.
std::vector<std::string> ReferenceSort(std::vector<std::string> names) {
    const int n = int(names.size()) - 1;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const bool blankI = TrimText(names[size_t(i)]).empty(), blankJ = TrimText(names[size_t(j)]).empty();
            if (blankI || (!blankJ && UnitSortKey(names[size_t(j)]) < UnitSortKey(names[size_t(i)])))
                std::swap(names[size_t(i)], names[size_t(j)]);
        }
    return names;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_SortUnits(benchmark::State& state) {
    const UnitEdit start = RandomUnits();
    {
        // Checked once: the same order as the reference, and the ratio of the two timings.
        UnitEdit e = start;
        std::vector<std::string> names;
        for (const UnitRecord& r : start.Tables.Units) names.push_back(r.Name);
        std::vector<std::string> expected;
        const double refS = Seconds([&] { expected = ReferenceSort(names); });
        const double ownS = Seconds([&] { ArrangeUnitEdit(e, 1); });
        for (int u = 1; u <= kUnits; ++u)
            if (e.Tables.Units[size_t(u)].Name != expected[size_t(u)]) throw std::runtime_error("sort differs");
        std::printf("sort: %.1f ms, reference %.1f ms, ratio %.2f\n", ownS * 1e3, refS * 1e3, refS / ownS);
    }
    for (auto _ : state) {
        state.PauseTiming();
        UnitEdit e = start;
        state.ResumeTiming();
        ArrangeUnitEdit(e, 1);
        benchmark::DoNotOptimize(e.Order.data());
    }
}
BENCHMARK(BM_SortUnits)->Unit(benchmark::kMillisecond);

void BM_MoveUnit(benchmark::State& state) {
    const UnitEdit start = RandomUnits();
    UnitEdit e = start;
    e.CurrentUnit = kUnits / 2;
    int mode = 2;
    for (auto _ : state) {
        ArrangeUnitEdit(e, mode);
        mode = 5 - mode;  // down, then up again
        benchmark::DoNotOptimize(e.Order.data());
    }
}
BENCHMARK(BM_MoveUnit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
