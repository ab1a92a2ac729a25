// SRTM extraction of a 1000 x 1000 and a 12000 x 9000 map from four local 3" tiles, beside reading
// the four files' bytes whole (what `cat` does), so the figures can be compared directly; after the
// benchmarks the two ratios (extraction time over reading time, medians of interleaved runs) are
// printed, with one memset of the grid (the least writing the grid takes), a checksum of the
// grid (to compare builds cell for cell) and the cost of placing a tile between cells.
// VANTREL_SLOTS=n runs the extraction on n threads.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "terrain/elevmap.h"
#include "terrain/srtmextract.h"

using namespace vantrel;

namespace {

const char* kTiles[] = {"N44W075", "N44W074", "N45W075", "N45W074"};

// The tile folder, made once: four 1201 x 1201 tiles of smooth synthetic terrain.
const std::string& TileFolder() {
    static QTemporaryDir dir;
    static std::string folder;
    if (!folder.empty()) return folder;
    folder = dir.path().toStdString() + "/";
    std::vector<unsigned char> b(static_cast<size_t>(kSrtm3TileBytes));
    for (int t = 0; t < 4; ++t) {
        for (int r = 0; r < 1201; ++r)
            for (int c = 0; c < 1201; ++c) {
                const int v = 200 + (r * 7 + c * 3 + t * 500) % 2500;
                b[2 * (size_t(r) * 1201 + c)] = static_cast<unsigned char>(v >> 8);
                b[2 * (size_t(r) * 1201 + c) + 1] = static_cast<unsigned char>(v & 0xFF);
            }
        FILE* f = std::fopen((folder + kTiles[t] + ".hgt").c_str(), "wb");
        std::fwrite(b.data(), 1, b.size(), f);
        std::fclose(f);
    }
    std::printf("tiles in %s\n", folder.c_str());
    return folder;
}

// A fresh grid of w x h cells (zeroed, outside the timing) for a map across the four tiles'
// corner at 45N 74W: 1000 x 1000 over 150 km (1.35 x 1.91 degrees), 12000 x 9000 over 110 km
// (0.99 x 1.87 degrees), both inside the tiles.
void PrepareMap(int w, int h) {
    ElevGrid.Resize(w, h);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = -74.0f;
    MapHeader.MapCenterLat = 45.0f;
    MapHeader.MapSizeKm = w == 1000 ? 150 : 110;
}

bool Extract() {
    IgnoreMissingFiles = true;
    return ExtractSrtm(TileFolder(), false);
}

// Reads the four files whole into memory, as `cat` does; the bytes read.
size_t ReadFourFiles() {
    static std::vector<char> buffer(1 << 17);
    size_t total = 0;
    for (const char* t : kTiles) {
        FILE* f = std::fopen((TileFolder() + t + ".hgt").c_str(), "rb");
        if (!f) return 0;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        std::fclose(f);
    }
    return total;
}

void BM_ExtractSrtm(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        PrepareMap(w, h);
        state.ResumeTiming();
        if (!Extract()) state.SkipWithError("cancelled");
        benchmark::DoNotOptimize(ElevGrid.Data());
    }
    state.SetBytesProcessed(state.iterations() * 4 * kSrtm3TileBytes);
}
BENCHMARK(BM_ExtractSrtm)->Args({1000, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractSrtm)->Args({12000, 9000})->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadFourTileFiles(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ReadFourFiles());
    state.SetBytesProcessed(state.iterations() * 4 * kSrtm3TileBytes);
}
BENCHMARK(BM_ReadFourTileFiles)->Unit(benchmark::kMillisecond);

// FNV-1a of the grid's cells, so that runs of different builds can be compared cell for cell.
uint64_t GridChecksum() {
    uint64_t h = 1469598103934665603ull;
    const int16_t* p = ElevGrid.Data();
    for (size_t i = 0; i < ElevGrid.Size(); ++i) h = (h ^ static_cast<uint16_t>(p[i])) * 1099511628211ull;
    return h;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Extraction over reading, each a median of runs interleaved with reads of the four files.
double Ratio(int w, int h, int runs) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> extract, read, fill;
    uint64_t sum = 0;
    for (int r = 0; r < runs; ++r) {
        PrepareMap(w, h);
        auto t0 = Clock::now();
        Extract();
        auto t1 = Clock::now();
        if (r == 0) sum = GridChecksum();
        benchmark::DoNotOptimize(ReadFourFiles());
        auto t2 = Clock::now();
        // One pass of writes over the grid at the C library's memset speed (which streams large
        // blocks past the caches): the least any extraction does.
        std::memset(ElevGrid.Data(), 1, ElevGrid.Size() * sizeof(int16_t));
        benchmark::DoNotOptimize(ElevGrid.Data());
        auto t3 = Clock::now();
        extract.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        read.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
        fill.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
    }
    const double e = Median(extract), rd = Median(read), f = Median(fill);
    const double gb = ElevGrid.Size() * sizeof(int16_t) / 1e9;
    std::printf("%5d x %-5d extraction %9.2f ms (grid written at %.1f GB/s), reading the four tiles %6.3f ms: "
                "ratio %.1f; memset of the grid %7.2f ms (%.1f GB/s): extraction over reading plus memset %.1f; "
                "grid checksum %016llx\n",
                w, h, e, gb / e * 1e3, rd, e / rd, f, gb / f * 1e3, e / (rd + f), static_cast<unsigned long long>(sum));
    return e / rd;
}

// One tile read into a 1000 x 1000 grid at the 1000 x 1000 map's steps, its edges on whole cells
// and between cells: the cost of the fractional placement, in percent (medians of interleaved runs).
double PlacementCost(int runs) {
    using Clock = std::chrono::steady_clock;
    ElevGrid.Resize(1000, 1000);
    BusyState = 14;  // the reads run inside a task, so the row callback answers "go on"
    const std::string tile = TileFolder() + kTiles[3] + ".hgt";
    const float stepLon = 1.91f * 1200 / 999, stepLat = 1.35f * 1200 / 999;
    std::vector<double> whole, between;
    for (int r = 0; r < runs; ++r) {
        auto t0 = Clock::now();
        ReadSrtmTile(tile, 0.0f, 0.0f, stepLon, stepLat, false, false);
        auto t1 = Clock::now();
        ReadSrtmTile(tile, 0.37f, 0.61f, stepLon, stepLat, false, false);
        auto t2 = Clock::now();
        whole.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        between.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    BusyState = 0;
    const double w = Median(whole), b = Median(between);
    std::printf("one tile, edges on whole cells %.3f ms, between cells %.3f ms: fractional placement %+.1f %% "
                "(goal at most 10 %%)\n", w, b, 100 * (b - w) / w);
    return 100 * (b - w) / w;
}

}  // namespace

int main(int argc, char** argv) {
    // VANTREL_SLOTS=n runs the extraction on n threads (default: every core).
    if (const char* n = std::getenv("VANTREL_SLOTS")) SetWorkerSlots(std::atoi(n));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nExtraction time over the time of reading the four tiles (medians of interleaved runs):\n");
    const double small = Ratio(1000, 1000, 15);
    const double large = Ratio(12000, 9000, 3);
    PlacementCost(31);
    std::printf("ratio 1000 x 1000: %.1f (goal 2), ratio 12000 x 9000: %.1f (goal 3)\n", small, large);
    return 0;
}
