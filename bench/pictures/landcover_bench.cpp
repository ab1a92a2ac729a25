// Land cover painted from one-degree tiles: a 4000 x 3000 picture spanning 10 x 10 degrees of
// 121-cell tiles written here. Each degree's warp visits only the part of the picture the degree
// reaches; the reference warps the whole picture for every degree. Both runs must give the same
// pixels; one whole-picture warp is timed for comparison, and the 121 tile reads alone. The copy
// of the base picture each run starts from is not timed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>

#include <cstdio>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "pictools/landcoverpic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"

using namespace vantrel;

namespace {

constexpr int kW = 4000, kH = 3000, kCells = 121;
// The picture: 10 to 20 E, 40 to 50 N, slightly rotated so that every degree is a true
// quadrilateral.
constexpr float kLon[4] = {10.0f, 20.0f, 20.05f, 10.05f};
constexpr float kLat[4] = {50.0f, 50.03f, 40.03f, 40.0f};

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void WriteTiles() {
    for (int a = 39; a <= 50; ++a)
        for (int o = 9; o <= 20; ++o) {
            const std::string name = LandCoverTileName(static_cast<float>(a), static_cast<float>(o));
            QFile f(Folder().path() + "/" + QString::fromStdString(name));
            if (!f.open(QIODevice::WriteOnly)) continue;
            std::string bytes(static_cast<size_t>(kCells) * kCells, '\0');
            for (int r = 0; r < kCells; ++r)
                for (int c = 0; c < kCells; ++c)
                    bytes[static_cast<size_t>(r) * kCells + c] = static_cast<char>((a * 7 + o * 3 + r / 20 + c / 30) % 15);
            f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
    LandCoverPath = PathFromQ(Folder().path()) + "/" + LandCoverTileName(45, 15);
}

PixelBuffer Base() {
    PixelBuffer b;
    AllocPixels(b, kW, kH);
    for (int y = 1; y <= kH; ++y)
        for (int x = 1; x <= kW; ++x) b(x, y) = static_cast<uint32_t>((x * 13 + y * 7) & 0xFFFFFF);
    return b;
}

// Paints every degree; clipped: each warp limited to what the degree reaches.
void PaintDegrees(PixelBuffer& pixels, bool clipped) {
    PixelBuffer colours;
    for (int a = 50; a >= 40; --a)
        for (int o = 10; o <= 20; ++o) {
            if (!ReadLandCoverColors(colours, static_cast<int16_t>(a), static_cast<int16_t>(o))) continue;
            const double n = colours.Width() - 1;
            float sx[4], sy[4];
            for (int k = 0; k < 4; ++k) {
                sx[k] = static_cast<float>(n * (double(kLon[k]) - o));
                sy[k] = static_cast<float>(n * (a + 1 - double(kLat[k])));
            }
            if (clipped) {
                const QRect reach = WarpReach(pixels, 0, 0, kW, kH, colours, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2],
                                              sx[3], sy[3]);
                if (reach.isEmpty()) continue;
                WarpPixels(pixels, 0, 0, kW, kH, colours, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3], 2,
                           1, 1, true, true, false, &reach);
            } else {
                WarpPixels(pixels, 0, 0, kW, kH, colours, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3], 2,
                           1, 1, true, true, false);
            }
        }
}

void BM_LandCoverClipped(benchmark::State& state) {
    const PixelBuffer base = Base();
    PixelBuffer p;
    for (auto _ : state) {
        // The fresh copy of the base picture is not timed: painting works on a picture in place.
        state.PauseTiming();
        p = base;
        state.ResumeTiming();
        PaintDegrees(p, true);
        benchmark::DoNotOptimize(p.Data());
    }
}
BENCHMARK(BM_LandCoverClipped)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LandCoverWholePicturePerDegree(benchmark::State& state) {
    const PixelBuffer base = Base();
    PixelBuffer p;
    for (auto _ : state) {
        // The fresh copy of the base picture is not timed: painting works on a picture in place.
        state.PauseTiming();
        p = base;
        state.ResumeTiming();
        PaintDegrees(p, false);
        benchmark::DoNotOptimize(p.Data());
    }
}
BENCHMARK(BM_LandCoverWholePicturePerDegree)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneWholePictureWarp(benchmark::State& state) {
    PixelBuffer colours;
    ReadLandCoverColors(colours, 45, 15);
    PixelBuffer p = Base();
    for (auto _ : state) {
        WarpPixels(p, 0, 0, kW, kH, colours, 0, 0, 120, 0, 120, 120, 0, 120, 2, 1, 1, true, true, false);
        benchmark::DoNotOptimize(p.Data());
    }
}
BENCHMARK(BM_OneWholePictureWarp)->Unit(benchmark::kMillisecond)->Iterations(3);

// The 121 tile reads of a run alone (their share of the clipped run).
void BM_TileReads(benchmark::State& state) {
    PixelBuffer colours;
    for (auto _ : state)
        for (int a = 50; a >= 40; --a)
            for (int o = 10; o <= 20; ++o) {
                ReadLandCoverColors(colours, static_cast<int16_t>(a), static_cast<int16_t>(o));
                benchmark::DoNotOptimize(colours.Data());
            }
}
BENCHMARK(BM_TileReads)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DifferingPixels(benchmark::State& state) {
    long differing = 0;
    for (auto _ : state) {
        PixelBuffer a = Base(), b = Base();
        PaintDegrees(a, true);
        PaintDegrees(b, false);
        differing = 0;
        for (int y = 1; y <= kH; ++y)
            for (int x = 1; x <= kW; ++x) differing += a(x, y) != b(x, y);
    }
    state.counters["differing_pixels"] = static_cast<double>(differing);
}
BENCHMARK(BM_DifferingPixels)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitLandCoverClasses();
    WriteTiles();
    BusyState = 1;  // a running task: the warps go on past their event rounds
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
