// Timing of the object editor's KML import on one core: a 50 MB KML of about 2 million tuples
// (the import stops at the editor's line limit), a 50 MB KML whose few coordinates stand at its
// end (every byte scanned), and the same imports shown in the editor (list filled, fields set up).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

#include "core/paths.h"
#include "core/uiservices.h"
#include "pictools/frmObject.h"
#include "pictools/objectfile.h"

namespace {

using namespace vantrel;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// 50 MB of LineString placemarks of 1000 tuples "lon,lat,alt" (about 25 bytes each).
const std::string& TupleKml() {
    static const std::string path = [] {
        const std::string p = PathFromQ(Folder().path()) + "/tuples.kml";
        std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document>\n";
        char buf[64];
        for (int i = 0; s.size() < 50'000'000; ++i) {
            s += "<Placemark><LineString><coordinates>\n";
            for (int k = 0; k < 1000; ++k) {
                std::snprintf(buf, sizeof buf, "-43.%06d,-22.%06d,%d ", (i * 1000 + k) % 999983, (i * 7 + k) % 999979, 10 + k);
                s += buf;
            }
            s += "\n</coordinates></LineString></Placemark>\n";
        }
        WriteBytes(p, s + "</Document></kml>\n");
        return p;
    }();
    return path;
}

// 50 MB of descriptions, then one placemark of 100 tuples: the scan reads every byte.
const std::string& TextKml() {
    static const std::string path = [] {
        const std::string p = PathFromQ(Folder().path()) + "/texto.kml";
        std::string s = "<kml><Document>\n";
        while (s.size() < 50'000'000)
            s += "<Placemark><name>ponto</name><description>uma descrição longa, com vírgulas, 1,2,3 e números</description></Placemark>\n";
        s += "<Placemark><LineString><coordinates>";
        for (int k = 0; k < 100; ++k) s += "-43." + std::to_string(k) + ",-22." + std::to_string(k) + ",5 ";
        WriteBytes(p, s + "</coordinates></LineString></Placemark></Document></kml>\n");
        return p;
    }();
    return path;
}

const std::string& Kml(int which) { return which == 0 ? TupleKml() : TextKml(); }

void BM_ImportKml(benchmark::State& state) {
    const std::string& path = Kml(static_cast<int>(state.range(0)));
    size_t points = 0;
    for (auto _ : state) {
        const ObjectFileRead r = ImportKml(path, "16/12/2026 10:00");
        points = r.lines.size();
        benchmark::DoNotOptimize(points);
    }
    state.counters["list_lines"] = static_cast<double>(points);
}
BENCHMARK(BM_ImportKml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The import as the editor shows it: read, list filled, fields set up.
void BM_ImportAndShow(benchmark::State& state) {
    const std::string& path = Kml(static_cast<int>(state.range(0)));
    ScriptedUiServices ui;  // the line limit's message answered unasked
    SetUiServices(&ui);
    frmObject editor;
    for (auto _ : state) {
        editor.getkmlline(path);
        benchmark::DoNotOptimize(editor.LineCount());
        ui.Clear();
    }
    state.counters["list_lines"] = editor.LineCount();
    SetUiServices(nullptr);
}
BENCHMARK(BM_ImportAndShow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
