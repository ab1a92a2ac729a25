// Timing of the unit files: reading a 9.9 MB KML of about 40,000 placemarks and a unit text file
// of 100,000 lines (each also at half size, to show the time grows with the file), and writing
// 2000 units in each of the three formats.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "core/paths.h"
#include "editors/unitexport.h"
#include "editors/unitimport.h"
#include "network/nettables.h"

namespace {

using namespace vantrel;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

std::string FilePath(const std::string& name) { return PathFromQ(Folder().path()) + "/" + name; }

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A KML file of placemarks of about 245 bytes each, up to sizeBytes.
std::string KmlFile(size_t sizeBytes) {
    std::string s = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
                    "<Document>\r\n<Folder>\r\n<name>Units</name>\r\n";
    for (int i = 0; s.size() + 300 < sizeBytes; ++i) {
        char buf[320];
        std::snprintf(buf, sizeof buf,
                      "<Placemark>\r\n<name>Esta\xC3\xA7\xC3\xA3o %06d     </name>\r\n<visibility>1</visibility>\r\n"
                      "<Point>\r\n<extrude>1</extrude>\r\n<altitudeMode>absolute</altitudeMode>\r\n"
                      "<coordinates>-%d.%06d,-%d.%06d,%d.5 </coordinates>\r\n</Point>\r\n</Placemark>\r\n",
                      i, 40 + i % 9, i % 999983, 20 + i % 7, (i * 7) % 999983, i % 3000);
        s += buf;
    }
    return s + "</Folder>\r\n</Document>\r\n</kml>\r\n";
}

std::string TextFile(int lines) {
    std::string s = "Unit name\tEnabled\tLatitude\tLongitude\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n";
    for (int i = 0; i < lines; ++i) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "Unidade %d\t1\t-23,%05d\t-46.%05d\t%d\t%d\tFFFFFF\t0\t0\tlinha\\noutra\r\n", i,
                      i % 99999, (i * 3) % 99999, i % 2000, 1 + i % 89);
        s += buf;
    }
    return s;
}

void BM_ReadKml(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    const std::string path = FilePath("units" + std::to_string(size) + ".kml");
    WriteBytes(path, KmlFile(size));
    size_t entries = 0;
    for (auto _ : state) {
        const ImportRead r = LoadUnitKml(path);
        entries = r.Entries.size();
        benchmark::DoNotOptimize(r.Entries.data());
    }
    state.counters["placemarks"] = double(entries);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_ReadKml)->Arg(4'950'000)->Arg(9'900'000)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state) {
    const int lines = int(state.range(0));
    const std::string path = FilePath("units" + std::to_string(lines) + ".txt");
    WriteBytes(path, TextFile(lines));
    for (auto _ : state) {
        const ImportRead r = LoadUnit(path);
        benchmark::DoNotOptimize(r.Entries.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
}
BENCHMARK(BM_ReadText)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Write(benchmark::State& state) {
    static const char* const names[3] = {"w.txt", "w.dat", "w.kml"};
    NetworkTables t = MakeNetTables(1, 2000, 1);
    std::vector<int> units;
    for (int u = 1; u <= 2000; ++u) {
        t.Units[size_t(u)].Lat = -23.0f - float(u) / 3000.0f;
        t.Units[size_t(u)].Lon = -46.0f - float(u) / 7000.0f;
        t.UnitText[size_t(u)] = "linha\r\noutra";
        units.push_back(u);
    }
    const std::string path = FilePath(names[state.range(0)]);
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(PathToQ(path));
        state.ResumeTiming();
        ExportUnitFile(path, t, units, error);
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Write)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
