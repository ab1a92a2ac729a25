// SRTM extraction of a 1000 x 1000 map from four local 3" tiles, beside reading the four files'
// bytes whole (what `cat` does), so the two figures can be compared directly.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "core/busy.h"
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

void BM_ExtractSrtm1000(benchmark::State& state) {
    const std::string& folder = TileFolder();
    IgnoreMissingFiles = true;
    for (auto _ : state) {
        state.PauseTiming();
        ElevGrid.Resize(1000, 1000);
        MapHeader = MapHeaderRecord{};
        MapHeader.MapCenterLon = -74.0f;  // 1.35 x 1.91 degrees across the four tiles' corner
        MapHeader.MapCenterLat = 45.0f;
        MapHeader.MapSizeKm = 150;
        state.ResumeTiming();
        if (!ExtractSrtm(folder, false)) state.SkipWithError("cancelled");
        benchmark::DoNotOptimize(ElevGrid.Data());
    }
    state.SetBytesProcessed(state.iterations() * 4 * kSrtm3TileBytes);
}
BENCHMARK(BM_ExtractSrtm1000)->Unit(benchmark::kMillisecond);

// Reading the four files whole into memory, as `cat` does.
void BM_ReadFourTileFiles(benchmark::State& state) {
    const std::string& folder = TileFolder();
    std::vector<char> buffer(1 << 17);
    for (auto _ : state) {
        size_t total = 0;
        for (const char* t : kTiles) {
            FILE* f = std::fopen((folder + t + ".hgt").c_str(), "rb");
            size_t n;
            while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
            std::fclose(f);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * 4 * kSrtm3TileBytes);
}
BENCHMARK(BM_ReadFourTileFiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
