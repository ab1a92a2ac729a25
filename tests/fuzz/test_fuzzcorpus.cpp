// Every fuzz target over every file of its committed corpus (fuzz/corpus/<target>/): valid seeds
// and the reproducers of past findings. A broken invariant or a crash fails the run, so a mended
// finding stays mended without clang or libFuzzer.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "core/supportlib.h"
#include "fuzz.h"
#include "network/netcsv.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "testsupport.h"
#include "../pictools/adrg_fixture.h"
#include "../vnwdlx32/dted_fixture.h"

namespace vantrel {
namespace {

const std::string kCorpus = VANTREL_FUZZ_CORPUS;

// Entries listed in fuzz/corpus/waiting.txt ("<target>/<file>  reason") wait for a mend that is
// not in this tree yet; they are left out of the run and reported.
std::set<std::string> WaitingEntries() {
    std::set<std::string> out;
    std::ifstream f(kCorpus + "/waiting.txt");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string entry;
        if (words >> entry) out.insert(entry);
    }
    return out;
}

std::vector<std::string> CorpusFiles(const std::string& target) {
    std::vector<std::string> out;
    const QDir dir(QString::fromStdString(kCorpus + "/" + target));
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) out.push_back(name.toStdString());
    return out;
}

TEST(FuzzCorpus, EveryCorpusFolderHasItsTarget) {
    const QDir dir(QString::fromStdString(kCorpus));
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_NE(fuzz::FindTarget(name.toStdString()), nullptr) << name.toStdString();
}

TEST(FuzzCorpus, EveryTargetRunsOverItsCorpus) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    fuzz::SetCheckHandler([](const char* what) { ADD_FAILURE() << what; });
    const std::set<std::string> waiting = WaitingEntries();
    for (const fuzz::Target& t : fuzz::Targets()) {
        const std::vector<std::string> files = CorpusFiles(t.name);
        EXPECT_FALSE(files.empty()) << "no corpus for " << t.name;
        for (const std::string& name : files) {
            const std::string entry = t.name + "/" + name;
            if (waiting.count(entry)) {
                std::printf("left out, waiting for its mend: %s\n", entry.c_str());
                continue;
            }
            SCOPED_TRACE(entry);
            fuzz::Trace(entry);
            std::ifstream f(kCorpus + "/" + entry, std::ios::binary);
            std::ostringstream ss;
            ss << f.rdbuf();
            const std::string bytes = ss.str();
            t.function(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            test::ScriptedUi().Clear();
        }
    }
    fuzz::SetCheckHandler(nullptr);
}

// Writes the network seeds of the corpus with the program's own writer (run once by hand:
// test_fuzz --gtest_also_run_disabled_tests --gtest_filter=*WriteNetworkSeeds).
TEST(FuzzCorpus, DISABLED_WriteNetworkSeeds) {
    struct Shape {
        int nets, units, systems;
    };
    for (const Shape& s : {Shape{1, 1, 1}, Shape{2, 3, 1}, Shape{3, 4, 2}}) {
        InitNetTables(s.nets, s.units, s.systems);
        NetFileExtras extras;
        extras.mapFileName = "Serra.map";
        extras.pictures = {"cobertura.png"};
        extras.radioSysLib = 3;
        const std::string name = "v4000-" + std::to_string(s.nets) + "-" + std::to_string(s.units) + "-" +
                                 std::to_string(s.systems) + ".net";
        ASSERT_TRUE(test::WriteFileBytes(kCorpus + "/net_file/" + name, SerializeBinaryNetwork(TheNetwork, extras)));
        // The CSV set of the same network, its five files in the order the net_csv target splits.
        CsvNetworkExtras csvExtras;
        csvExtras.mapFileName = extras.mapFileName;
        csvExtras.pictures = extras.pictures;
        for (char separator : {',', ';'}) {
            const CsvNetworkFiles f =
                SerializeCsvNetwork(TheNetwork, csvExtras, "/tmp/rede.csv", separator, separator == ',' ? '.' : ',');
            const std::string cut = "\n--8<--\n";
            ASSERT_TRUE(test::WriteFileBytes(
                kCorpus + "/net_csv/" + name.substr(0, name.size() - 4) + (separator == ',' ? "-comma" : "-semicolon"),
                f.main + cut + f.network + cut + f.unit + cut + f.system + cut + f.netData));
        }
    }
}

// DTED seeds written from the record layout: a level-0 cell, a level-1 cell cut to a few
// longitude lines, and one whose first record's checksum is wrong (run by hand as above:
// --gtest_filter=*WriteDtedSeeds).
// The ADRG seeds of adrg_files from the tests' own distribution writer: byte 0, then the
// transmittal header, the general information file and the image, separated by "--8<--" lines.
TEST(FuzzCorpus, DISABLED_WriteAdrgSeeds) {
    const std::string folder = kCorpus + "/adrg_files/";
    QDir().mkpath(QString::fromStdString(folder));
    auto write = [&](const std::string& name, const test::adrg::Distribution& d) {
        const std::string bytes = std::string(1, '\0') + d.Thf() + "\n--8<--\n" + d.Gen() + "\n--8<--\n" + d.Img();
        ASSERT_TRUE(test::WriteFileBytes(folder + name, bytes));
    };
    test::adrg::Distribution plain;
    plain.tiles = 1;
    plain.nfl = "001", plain.nfc = "001";
    write("one-tile.bin", plain);
    test::adrg::Distribution indexed;
    indexed.tiles = 2;
    indexed.tif = 'Y';
    indexed.index = {"00002", "00000", "00001", "00000"};
    write("indexed.bin", indexed);
    test::adrg::Distribution north = plain;
    north.pso = "+950000.00";
    write("latitude-95.bin", north);
}

TEST(FuzzCorpus, DISABLED_WriteDtedSeeds) {
    testing::DtedSpec level0;
    level0.level = 0;
    level0.lonLines = level0.latPoints = 121;
    ASSERT_TRUE(test::WriteFileBytes(kCorpus + "/dted/level0-121x121.dt0",
                                     testing::DtedCell(level0, testing::CrossCheckElevation)));
    testing::DtedSpec narrow;
    narrow.lonLines = 4;
    narrow.latPoints = 1201;
    ASSERT_TRUE(test::WriteFileBytes(kCorpus + "/dted/level1-4-lines.dt1",
                                     testing::DtedCell(narrow, testing::CrossCheckElevation)));
    std::string bad = testing::DtedCell(level0, [](int, int) { return 250; });
    bad[3428 + 8] ^= 0x01;  // first post of the first record: the checksum no longer agrees
    ASSERT_TRUE(test::WriteFileBytes(kCorpus + "/dted/level0-bad-checksum.dt0", bad));
}

}  // namespace
}  // namespace vantrel
