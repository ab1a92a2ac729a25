#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include <zip.h>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "internet/download.h"
#include "terrain/elevmap.h"
#include "terrain/srtmextract.h"
#include "../internet/loopback.h"
#include "transferends.h"
#include "gdalplane.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

constexpr int16_t kFill = -5;

std::string Dir(const std::string& name) {
    const std::string d = test::TempDir() + "/srtm/" + name + "/";
    QDir(QString::fromStdString(d)).removeRecursively();
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

// A tile file of n x n big-endian samples, value(row from the north, column from the west).
void WriteTile(const std::string& path, int n, const std::function<int(int, int)>& value) {
    std::string b(static_cast<size_t>(n) * n * 2, '\0');
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const auto v = static_cast<uint16_t>(static_cast<int16_t>(value(r, c)));
            const size_t o = 2 * (static_cast<size_t>(r) * n + c);
            b[o] = static_cast<char>(v >> 8);
            b[o + 1] = static_cast<char>(v & 0xFF);
        }
    ASSERT_TRUE(test::WriteFileBytes(path, b));
}

void Grid(int w, int h) {
    ElevGrid.Resize(w, h);
    ElevGrid.Fill(kFill);
}

void SetMap(int w, int h, float lon, float lat, float sizeKm) {
    Grid(w, h);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = lon;
    MapHeader.MapCenterLat = lat;
    MapHeader.MapSizeKm = sizeKm;
    ComputeMapCorners(MapHeader);
}

// Cell (gx, gy) with gy counted from the map's north edge.
int16_t North(int gx, int gy) { return ElevGrid.At(gx, ElevGrid.Height() - 1 - gy); }

// The linear terrain of the end-to-end tiles: 3000 - 2·row + col in samples of N45W074.
int LinearValue(int row, int col) { return 3000 - 2 * row + col; }
double LinearAt(double lon, double lat) { return 3000 - 2 * (46 - lat) * 1200 + (lon + 74) * 1200; }

// Cells of the current map against the linear terrain: the bilinear value of a plane is the
// plane, so only the rounding to whole metres (and a tile placed off its position) separates them.
void ExpectLinearTerrain() {
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const double tolerance = 1.0;
    int checked = 0;
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 7) {
            const double lon = MapCorners.lon1 + double(x) / (W - 1) * (MapCorners.lon3 - MapCorners.lon1);
            const double lat = MapCorners.lat3 + double(y) / (H - 1) * (MapCorners.lat1 - MapCorners.lat3);
            ASSERT_NEAR(ElevGrid.At(x, y), LinearAt(lon, lat), tolerance) << x << "," << y;
            ++checked;
        }
    EXPECT_GT(checked, 100);
}

// A zip archive of the given files (path, name in the archive), made with libzip.
bool MakeZip(const std::string& zip, const std::vector<std::pair<std::string, std::string>>& entries) {
    int err = 0;
    zip_t* z = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z) return false;
    for (const auto& [file, name] : entries) {
        zip_source_t* src = zip_source_file(z, file.c_str(), 0, -1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QString Python() { return QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

// Files under folder (recursively) whose names match the pattern.
int CountFiles(const std::string& folder, const QString& pattern) {
    int n = 0;
    QDirIterator it(QString::fromStdString(folder), {pattern}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

class TileServer {
public:
    ~TileServer() {
        if (proc_) {
            proc_->kill();
            proc_->waitForFinished(5000);
        }
    }
    bool Start(const std::string& dir, const std::string& log) {
        log_ = log;
        proc_ = std::make_unique<QProcess>();
        proc_->start(Python(), {QString(VANTREL_TEST_DATA) + "/tileserver.py", QString::fromStdString(dir),
                                 QString::fromStdString(log)});
        if (!proc_->waitForStarted(10000)) return false;
        while (!proc_->canReadLine())
            if (!proc_->waitForReadyRead(15000)) return false;
        port_ = QString::fromUtf8(proc_->readLine()).trimmed().toInt();
        return port_ > 0;
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string Log() const { return test::ReadFileBytes(log_); }

private:
    std::unique_ptr<QProcess> proc_;
    std::string log_;
    int port_ = 0;
};

class SrtmTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScriptedUi().Clear();
        if (TempFolder.empty()) TempFolder = TempPath();
        BusyState = 0;
        IgnoreMissingFiles = true;
        SrtmInternetMode = 2;
        SrtmLocalFolder.clear();
        SrtmInternetSource.clear();
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
    }
    void TearDown() override {
        BusyState = 0;
        IgnoreMissingFiles = false;
        test::ScriptedUi().yieldAction = nullptr;
    }
};

// Direct tile reads run inside a task, so the row progress callback answers "go on".
struct InTask {
    InTask() { BusyState = 14; }
    ~InTask() { BusyState = 0; }
};

}  // namespace

TEST_F(SrtmTest, TileNamesWrapAroundTheAntimeridian) {
    EXPECT_EQ(SrtmMapTileName(45, -74), "N45W074");
    EXPECT_EQ(SrtmMapTileName(-1, 10), "S01E010");
    EXPECT_EQ(SrtmMapTileName(0, 0), "N00E000");
    EXPECT_EQ(SrtmMapTileName(45, 180), "N45W180");
    EXPECT_EQ(SrtmMapTileName(45, -181), "N45E179");
    EXPECT_EQ(SrtmMapTileName(-90, 179), "S90E179");
}

TEST_F(SrtmTest, TileSpanOfAMap) {
    MapCornersRecord c;
    c.lat3 = 44.7f, c.lat1 = 45.3f, c.lon1 = -74.4f, c.lon3 = -73.6f;
    SrtmTileSpan s = SrtmTilesOfMap(c);
    EXPECT_EQ(s.latSouth, 44);
    EXPECT_EQ(s.latNorth, 45);
    EXPECT_EQ(s.lonWest, -75);
    EXPECT_EQ(s.lonEast, -74);
    EXPECT_EQ(s.count, 4);
    // Beyond the poles the rows stop at -90 .. 89.
    c.lat3 = 88.5f, c.lat1 = 91.2f;
    EXPECT_EQ(SrtmTilesOfMap(c).latNorth, 89);
    c.lat3 = -91.5f, c.lat1 = -89.5f;
    EXPECT_EQ(SrtmTilesOfMap(c).latSouth, -90);
    // Across the antimeridian the eastern column is 180, named W180.
    c.lat3 = 10.2f, c.lat1 = 10.8f, c.lon1 = 179.5f, c.lon3 = 180.5f;
    s = SrtmTilesOfMap(c);
    EXPECT_EQ(s.lonWest, 179);
    EXPECT_EQ(s.lonEast, 180);
    EXPECT_EQ(SrtmMapTileName(10, s.lonEast), "N10W180");
    c.lon1 = NAN;
    EXPECT_EQ(SrtmTilesOfMap(c).count, 0);
}

TEST_F(SrtmTest, MissingTilesPromptOnceEachInOrder) {
    // 44.7 .. 45.3 N, 74.4 .. 73.6 W.
    SetMap(284, 301, -74.0f, 45.0f, static_cast<float>(0.6 * 3.14159265358979 / 180 * 6367));
    ASSERT_NEAR(MapCorners.lon1, -74.4, 0.01);
    const std::string d = Dir("none");
    IgnoreMissingFiles = false;
    test::ScriptedUi().msgAnswers = {mb::Ignore, mb::Ignore, mb::Ignore, mb::Ignore};
    EXPECT_TRUE(ExtractSrtm(d, false));
    EXPECT_EQ(TaskFileCount, 4);
    const auto& p = test::ScriptedUi().prompts;
    ASSERT_EQ(p.size(), 4u);
    // The folder as given, its case kept (a lower-cased path may name another folder here).
    const char* order[] = {"N44W075", "N44W074", "N45W075", "N45W074"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(LangToUtf8(p[i].text), "Arquivo SRTM não encontrado\n" + d + order[i]);
        EXPECT_EQ(p[i].flags, mb::AbortRetryIgnore | mb::Exclamation);
    }
    EXPECT_EQ(North(10, 10), kFill);

    // Abort cancels the extraction.
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Abort};
    EXPECT_FALSE(ExtractSrtm(d, false));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
}

TEST_F(SrtmTest, LengthClassesDecideTheSampleCount) {
    const std::string d = Dir("classes");
    InTask task;
    // 1201 samples: grid steps of 120 samples pick samples (gy·120, gx·120).
    WriteTile(d + "a.hgt", 1201, [](int r, int c) { return r + 2 * c; });
    Grid(11, 11);
    ReadSrtmTile(d + "a.hgt", 0, 0, 120, 120, false, false);
    for (int gy = 0; gy < 10; ++gy)
        for (int gx = 0; gx < 10; ++gx) ASSERT_EQ(North(gx, gy), 120 * gy + 240 * gx);
    // The tile's last sample column and row are no cell's lower-left sample.
    EXPECT_EQ(North(10, 3), kFill);
    EXPECT_EQ(North(3, 10), kFill);

    // Two bytes short of its class: not read.
    QFile::resize(QString::fromStdString(d + "a.hgt"), kSrtm3TileBytes - 2);
    Grid(11, 11);
    ReadSrtmTile(d + "a.hgt", 0, 0, 120, 120, false, false);
    EXPECT_EQ(North(0, 0), kFill);
    EXPECT_EQ(North(5, 5), kFill);

    // Above 3,000,000 bytes: 3601 samples with steps times 3 (sparse fixture, rows 360·k written).
    const std::string big = d + "b.hgt";
    {
        QFile f(QString::fromStdString(big));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kSrtm1TileBytes));
        for (int k = 0; k < 10; ++k) {
            std::string row(3601 * 2, '\0');
            for (int j = 0; j < 10; ++j) {
                const int v = k * 100 + j;
                row[2 * 360 * j] = static_cast<char>(v >> 8);
                row[2 * 360 * j + 1] = static_cast<char>(v & 0xFF);
            }
            ASSERT_TRUE(f.seek(int64_t(360) * k * 3601 * 2));
            ASSERT_EQ(f.write(row.data(), int64_t(row.size())), int64_t(row.size()));
        }
    }
    ASSERT_EQ(QFileInfo(QString::fromStdString(big)).size(), 25'934'402);
    Grid(11, 11);
    ReadSrtmTile(big, 0, 0, 120, 120, false, false);
    for (int gy = 0; gy < 10; ++gy)
        for (int gx = 0; gx < 10; ++gx) ASSERT_EQ(North(gx, gy), gy * 100 + gx);
    EXPECT_EQ(North(10, 0), kFill);

    // Between the classes: too short for 3601 samples, not read.
    QFile::resize(QString::fromStdString(big), 3'000'001);
    Grid(11, 11);
    ReadSrtmTile(big, 0, 0, 120, 120, false, false);
    EXPECT_EQ(North(0, 0), kFill);
}

TEST_F(SrtmTest, VoidsKeepTheFormerValue) {
    const std::string d = Dir("voids");
    InTask task;
    WriteTile(d + "v.hgt", 1201, [](int r, int c) {
        if (r == 1 && c == 1) return -32768;
        if (r == 240 && c == 240) return -1000;
        return 500;
    });
    Grid(11, 11);
    ReadSrtmTile(d + "v.hgt", 0, 0, 120, 120, false, false);
    EXPECT_EQ(North(0, 0), kFill);  // its lower-right sample is the void, weight 0 or not
    EXPECT_EQ(North(1, 0), 500);
    EXPECT_EQ(North(0, 1), 500);
    EXPECT_EQ(North(2, 2), kFill);  // -1000 is invalid too
    EXPECT_EQ(North(3, 3), 500);

    WriteTile(d + "w.hgt", 1201, [](int, int) { return -999; });
    Grid(11, 11);
    ReadSrtmTile(d + "w.hgt", 0, 0, 120, 120, false, false);
    EXPECT_EQ(North(4, 7), -999);
}

TEST_F(SrtmTest, BilinearValuesRoundHalvesToEven) {
    const std::string d = Dir("bilinear");
    InTask task;
    WriteTile(d + "b.hgt", 1201, [](int, int c) { return c; });
    Grid(11, 3);
    ReadSrtmTile(d + "b.hgt", 0, 0, 0.5f, 120, false, false);
    EXPECT_EQ(North(1, 0), 0);  // 0.5
    EXPECT_EQ(North(2, 0), 1);
    EXPECT_EQ(North(3, 0), 2);  // 1.5
    EXPECT_EQ(North(5, 0), 2);  // 2.5
    EXPECT_EQ(North(7, 0), 4);  // 3.5
}

// The plain definition of a tile read, cell by cell: the cell's position in samples, the four
// samples around it, none -1000 or below, blended north-south then east-west and rounded to the
// nearest metre, halves to even. Cells start at the one nearest the tile's west (north) edge; a
// position up to 1/1000 sample before the first sample is on it; the last sample row and column
// belong to the next tile.
void ReferenceTileRead(const std::vector<int16_t>& tile, int n, double x0, double y0, double sx, double sy,
                       std::vector<int16_t>& grid, int W, int H) {
    auto place = [n](double p, int& i, double& w) {
        if (!(p >= -1e-3) || !(p < n - 1)) return false;
        i = p < 0 ? 0 : static_cast<int>(std::floor(p));
        w = p < 0 ? 0 : p - i;
        return true;
    };
    const int gxFrom = static_cast<int>(std::nearbyint(std::max(0.0, x0)));
    const int gyFrom = static_cast<int>(std::nearbyint(std::max(0.0, y0)));
    for (int gy = gyFrom; gy < H; ++gy) {
        int r;
        double wy;
        if (!place((gy - y0) * sy, r, wy)) continue;
        for (int gx = gxFrom; gx < W; ++gx) {
            int c;
            double wx;
            if (!place((gx - x0) * sx, c, wx)) continue;
            const int s00 = tile[size_t(r) * n + c], s01 = tile[size_t(r) * n + c + 1];
            const int s10 = tile[size_t(r + 1) * n + c], s11 = tile[size_t(r + 1) * n + c + 1];
            if (s00 <= -1000 || s01 <= -1000 || s10 <= -1000 || s11 <= -1000) continue;
            const double west = (1 - wy) * s00 + wy * s10, east = (1 - wy) * s01 + wy * s11;
            grid[size_t(H - 1 - gy) * W + gx] = static_cast<int16_t>(std::nearbyint((1 - wx) * west + wx * east));
        }
    }
}

// Tile reads of every shape (steps from a tenth of a sample to many samples a cell, edges between
// cells and outside the grid, sub-tile scales, maps of one row to millions of cells, voids) give
// exactly the cells of the plain definition above, with the AVX2 loops (where the processor has
// them) and the SSE2 ones, on all cores and on one.
class SrtmLoopsTest : public SrtmTest, public ::testing::WithParamInterface<std::tuple<bool, int>> {
protected:
    void TearDown() override {
        UseSrtmWideLoops(true);
        SetWorkerSlots(0);
        SrtmTest::TearDown();
    }
};

TEST_P(SrtmLoopsTest, TileReadsMatchThePlainSamplingCellForCell) {
    const auto [wide, threads] = GetParam();
    if (UseSrtmWideLoops(wide) != wide) GTEST_SKIP() << "this processor has no AVX2";
    SetWorkerSlots(threads);
    const std::string d = Dir("reference");
    const int n = 1201;
    std::vector<int16_t> tile(size_t(n) * n);
    uint32_t seed = 12345;
    for (size_t i = 0; i < tile.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int r = static_cast<int>(i / n), c = static_cast<int>(i % n);
        int v = (r * 5 + c * 3) % 4000 - 500 + static_cast<int>(seed >> 24);
        if ((seed >> 8) % 97 == 0) v = -32768;
        if ((seed >> 8) % 211 == 1) v = -1000 + static_cast<int>((seed >> 4) % 2);  // -1000 void, -999 kept
        tile[i] = static_cast<int16_t>(v);
    }
    WriteTile(d + "r.hgt", n, [&](int r, int c) { return tile[size_t(r) * n + c]; });
    InTask task;
    struct Shape {
        int w, h;
        float stepLon, stepLat;
    };
    const Shape shapes[] = {{1, 1, 3, 3},       {53, 1, 0.7f, 1},       {61, 47, 0.137f, 0.211f},
                            {200, 150, 1, 1},   {700, 900, 2.3f, 1.6f}, {190, 130, 7.9f, 11.3f},
                            {12, 1300, 40, 0.93f}, {3100, 2100, 0.41f, 0.33f}};
    int compared = 0, written = 0;
    for (const Shape& s : shapes) {
        for (float x0 : {-300.25f, -3.7f, 0.f, 0.5f, 12.4f}) {
            for (float y0 : {-41.6f, 0.f, 2.5f, 9.75f}) {
                for (int kind = 0; kind < 3; ++kind) {
                    const bool ninth = kind == 1, third = kind == 2;
                    const double scale = ninth ? 9 : third ? 3 : 1;
                    std::vector<int16_t> expected(size_t(s.w) * s.h, kFill);
                    ReferenceTileRead(tile, n, x0, y0, s.stepLon * scale, s.stepLat * scale, expected, s.w, s.h);
                    Grid(s.w, s.h);
                    ASSERT_EQ(ReadSrtmTile(d + "r.hgt", x0, y0, s.stepLon, s.stepLat, ninth, third),
                              SrtmReadStatus::Read);
                    for (size_t i = 0; i < expected.size(); ++i) {
                        ASSERT_EQ(ElevGrid.Data()[i], expected[i])
                            << s.w << "x" << s.h << " steps " << s.stepLon << "," << s.stepLat << " x0 " << x0
                            << " y0 " << y0 << " kind " << kind << " cell " << i % s.w << "," << i / s.w;
                        written += expected[i] != kFill;
                    }
                    compared += static_cast<int>(expected.size());
                }
            }
            if (s.w * s.h > 1'000'000) break;  // the large map once per x0 row of cases is enough
        }
    }
    EXPECT_GT(written, compared / 4);
}
INSTANTIATE_TEST_SUITE_P(Loops, SrtmLoopsTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Avx2" : "Sse2") +
                                    (std::get<1>(info.param) == 1 ? "OneThread" : "AllCores");
                         });

TEST_F(SrtmTest, SubTilesLandInTheirPartOfTheTile) {
    const std::string d = Dir("subtiles");
    InTask task;
    WriteTile(d + "N45W074.hgt", 1201, [](int, int) { return 100; });
    QDir().mkpath(QString::fromStdString(d + "n45"));
    WriteTile(d + "n45/n45w074p13.HGT", 1201, [](int, int) { return 777; });
    WriteTile(d + "N45W074T99.hgt", 1201, [](int, int) { return 555; });
    Grid(31, 31);  // 30 grid steps a degree: 40 samples of 3" a step
    EXPECT_TRUE(ReadSrtmTileSet(d, "N45W074", 0, 0, 40, 40));
    // P13: row 1 from the south, column 3 from the west; its north-west corner lies two thirds
    // of a degree south of the tile's north edge and two thirds east of its west edge.
    EXPECT_EQ(North(19, 20), 100);
    EXPECT_EQ(North(20, 19), 100);
    EXPECT_EQ(North(20, 20), 777);
    EXPECT_EQ(North(29, 29), 777);
    // T99: the north-east ninth, from column 26.67 and row 0 to 30 and 3.33.
    EXPECT_EQ(North(26, 0), 100);
    EXPECT_EQ(North(27, 0), 555);
    EXPECT_EQ(North(29, 3), 555);
    EXPECT_EQ(North(29, 4), 100);
    EXPECT_EQ(North(0, 0), 100);
    EXPECT_EQ(North(30, 30), kFill);
    EXPECT_FALSE(ReadSrtmTileSet(d, "N46W074", 0, 0, 40, 40));
}

TEST_F(SrtmTest, TilesCutByTheMapAnywhereStayInsideTheGrid) {
    const std::string d = Dir("edges");
    WriteTile(d + "t.hgt", 1201, [](int r, int c) { return (r + c) % 700; });
    InTask task;
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {7, 5}, {40, 3}}) {
        for (float x0 : {-1e6f, -700.5f, -3.4f, 0.f, 0.5f, 2.5f, 6.49f, 39.5f, 1e6f}) {
            for (float y0 : {-1e6f, -2.5f, 0.f, 1.5f, 4.5f, 1e6f}) {
                for (float step : {0.01f, 0.7f, 120.f, 5000.f}) {
                    for (int kind = 0; kind < 3; ++kind) {
                        Grid(w, h);
                        ReadSrtmTile(d + "t.hgt", x0, y0, step, step, kind == 1, kind == 2);
                    }
                }
            }
        }
    }
    // Whole extractions whose map edges fall anywhere across one tile and its neighbours.
    WriteTile(d + "N45W074.hgt", 1201, LinearValue);
    for (float lon : {-74.0f, -73.97f, -73.5f, -73.02f, -72.99f})
        for (float lat : {45.0f, 45.03f, 45.5f, 45.98f, 46.01f})
            for (auto [w, h] : {std::pair{2, 2}, {37, 23}, {64, 91}}) {
                SetMap(w, h, lon, lat, 25);
                EXPECT_TRUE(ExtractSrtm(d, false));
            }
}

// Four tiles meeting at 45N 74W hold one plane; a map of about four samples a cell whose edges
// and tile boundaries fall between cells agrees with GDAL at every cell, across the seams too.
TEST_F(SrtmTest, PlaneTilesAgreeWithGdalAtEveryCell) {
    if (!gdalplane::GdalPresent()) GTEST_SKIP() << "gdallocationinfo (gdal-bin) is not installed";
    const std::string d = Dir("plane");
    std::vector<std::string> files;
    for (int lat : {44, 45})
        for (int lon : {-75, -74}) {
            const std::string path = d + SrtmMapTileName(lat, lon) + ".hgt";
            // Sample (row from the north, column from the west) lies (lon + 74)·1200 + col samples
            // east of 74W and (lat + 1 - 45)·1200 - row north of 45N.
            WriteTile(path, 1201, [lat, lon](int r, int c) {
                return gdalplane::PlaneValue((lon + 74) * 1200 + c, (lat - 44) * 1200 - r);
            });
            files.push_back(path);
        }
    SetMap(61, 41, -73.9987f, 45.0013f, 14.8f);
    ASSERT_TRUE(ExtractSrtm(d, false));
    gdalplane::ExpectGridAgreesWithGdal(files);
}

// A tile one byte short of its class is named once with the reason, under the rule of missing
// files: Ignore goes on ("Finalizado."), Abort cancels, and with the option set nothing is asked.
TEST_F(SrtmTest, ShortTilesAreNamedUnderTheMissingFileRule) {
    const std::string d = Dir("short");
    const std::string path = d + "N45W074.hgt";
    ASSERT_TRUE(test::WriteFileBytes(path, std::string(static_cast<size_t>(kSrtm3TileBytes - 1), '\0')));
    struct Case {
        const char* what;
        bool ignoreOption;
        int answer;
        bool result;
        int messages;
        const char* status;
    };
    const Case cases[] = {
        {"Ignore goes on", false, mb::Ignore, true, 1, "Finalizado."},
        {"Abort cancels", false, mb::Abort, false, 1, "Cancelado pelo usuário"},
        {"the option asks nothing", true, mb::Abort, true, 0, "Finalizado."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::ScriptedUi().Clear();
        test::ScriptedUi().msgAnswers = {k.answer};
        IgnoreMissingFiles = k.ignoreOption;
        SetMap(101, 121, -73.5f, 45.5f, 30);
        EXPECT_EQ(ExtractSrtm(d, false), k.result);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), k.messages);
        EXPECT_EQ(LangToUtf8(StatusText()), k.status);
        if (k.messages > 0) {
            const std::string m = test::ScriptedUi().LastMessageUtf8();
            EXPECT_NE(m.find("SRTM danificado"), std::string::npos) << m;
            EXPECT_NE(m.find(path), std::string::npos) << m;
        }
        EXPECT_EQ(ElevGrid.At(50, 60), kFill);
    }
}

TEST_F(SrtmTest, LocalTilesFillTheMapInPlace) {
    const std::string d = Dir("local");
    WriteTile(d + "N45W074.hgt", 1201, LinearValue);
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(d, false));
    EXPECT_EQ(LangToUtf8(StatusText()), "Finalizado.");
    ExpectLinearTerrain();

    // A "srtm" sub-folder with files is where the tiles are read from.
    const std::string layer = Dir("layer");
    QDir().mkpath(QString::fromStdString(layer + "SRTM"));
    QFile::copy(QString::fromStdString(d + "N45W074.hgt"), QString::fromStdString(layer + "SRTM/N45W074.hgt"));
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(layer, false));
    ExpectLinearTerrain();
}

TEST_F(SrtmTest, RetryAfterTheTileArrivesReadsIt) {
    const std::string src = Dir("retry-src");
    const std::string d = Dir("retry");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    struct CopyingUi : ScriptedUiServices {
        std::string from, to;
        int MessageBox(const std::string& prompt, int flags, const std::string& title) override {
            ScriptedUiServices::MessageBox(prompt, flags, title);
            QFile::copy(QString::fromStdString(from), QString::fromStdString(to));
            return mb::Retry;
        }
    } ui;
    ui.from = src + "N45W074.hgt";
    ui.to = d + "N45W074.hgt";
    SetUiServices(&ui);
    IgnoreMissingFiles = false;
    SetMap(101, 121, -73.5f, 45.5f, 30);
    const bool ok = ExtractSrtm(d, false);
    SetUiServices(&test::ScriptedUi());
    EXPECT_TRUE(ok);
    EXPECT_EQ(ui.MessageCount(), 1);
    ExpectLinearTerrain();
}

TEST_F(SrtmTest, CancelKeepsWhatWasWrittenAndLeavesTheRest) {
    const std::string d = Dir("cancel");
    WriteTile(d + "N45W074.hgt", 1201, LinearValue);
    SetMap(101, 121, -73.5f, 45.5f, 30);
    test::ScriptedUi().yieldAction = [] {
        if (BusyState != 0 && North(50, 20) != kFill) BusyState = 0;
    };
    EXPECT_FALSE(ExtractSrtm(d, false));
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_NE(North(50, 0), kFill);
    EXPECT_NE(North(50, 20), kFill);
    EXPECT_EQ(North(50, 22), kFill);
    EXPECT_EQ(North(50, 120), kFill);
    EXPECT_EQ(LangToUtf8(StatusText()), "Cancelado pelo usuário");
}

TEST_F(SrtmTest, ZippedTilesAreReadAndTheirCopiesRemoved) {
    const std::string src = Dir("zip-src");
    const std::string d = Dir("zip");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    QDir().mkpath(QString::fromStdString(d + "N45"));
    ASSERT_TRUE(MakeZip(d + "N45/N45W074.hgt.zip", {{src + "N45W074.hgt", "N45W074.hgt"}}));
    SetMap(101, 121, -73.5f, 45.5f, 30);
    const int before = CountFiles(TempFolder, "*.hgt");
    EXPECT_TRUE(ExtractSrtm(d, false));
    ExpectLinearTerrain();
    EXPECT_EQ(CountFiles(TempFolder, "*.hgt"), before);
    EXPECT_TRUE(QDir(QString::fromStdString(TempFolder)).entryList({"srtm-*"}, QDir::Dirs).isEmpty());

    // A broken archive counts as a missing tile.
    test::WriteFileBytes(d + "N45/N45W074.hgt.zip", "PK not really a zip");
    IgnoreMissingFiles = false;
    test::ScriptedUi().msgAnswers = {mb::Ignore};
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(d, false));
    EXPECT_EQ(North(50, 50), kFill);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("Arquivo SRTM não encontrado"), std::string::npos);
}

TEST_F(SrtmTest, ZipBombAsALocalTileIsRefusedAndLeavesNothing) {
    // A 925-byte archive whose one entry, S23W044.hgt, inflates to 1 GiB.
    const std::string d = Dir("bomb");
    ASSERT_TRUE(QFile::copy(QString(VANTREL_TEST_DATA) + "/../../internet/data/hostile/zip-bomb-bzip2-1gib.hgt.zip",
                            QString::fromStdString(d + "S23W044.hgt.zip")));
    SetMap(101, 121, -43.5f, -22.5f, 30);
    const int before = CountFiles(TempFolder, "*");
    EXPECT_TRUE(ExtractSrtm(d, false));
    EXPECT_EQ(North(50, 50), kFill);
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Arquivo compactado inválido ou grande demais: S23W044.hgt");
    EXPECT_EQ(CountFiles(TempFolder, "*"), before);
    EXPECT_TRUE(QDir(QString::fromStdString(TempFolder)).entryList({"srtm-*"}, QDir::Dirs).isEmpty());
    EXPECT_EQ(CountFiles(d, "*"), 1);  // the archive itself
}

TEST_F(SrtmTest, DownloadModes) {
    const std::string src = Dir("dl-src");
    const std::string www = Dir("www");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    test::WriteFileBytes(src + "evil.txt", "not a tile");
    QDir().mkpath(QString::fromStdString(www + "srtm3"));
    ASSERT_TRUE(MakeZip(www + "srtm3/N45W074.hgt.zip",
                        {{src + "N45W074.hgt", "N45W074.hgt"}, {src + "evil.txt", "evil.txt"}}));
    TileServer server;
    ASSERT_TRUE(server.Start(www, src + "requests.log"));
    SrtmInternetSource = server.Base() + "/srtm3";

    // Mode 1: downloaded into the local folder's latitude sub-folder and kept; only tile files.
    const std::string local = Dir("dl-local");
    QDir().mkpath(QString::fromStdString(local + "N45"));
    SrtmInternetMode = 1;
    SrtmLocalFolder = local;
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(local, true));
    ExpectLinearTerrain();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(local + "N45/N45W074.hgt")));
    EXPECT_EQ(CountFiles(local, "evil.txt"), 0);
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n");
    // Next time the kept tile is used without asking the server.
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(local, true));
    ExpectLinearTerrain();
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n");
    // A layer folder other than the local folder does not download in mode 1.
    const std::string other = Dir("dl-other");
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(other, true));
    EXPECT_EQ(North(50, 50), kFill);
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n");

    // Mode 0: downloaded, read from the temporary folder and deleted.
    SrtmInternetMode = 0;
    SrtmLocalFolder.clear();
    const int before = CountFiles(TempFolder, "*.hgt");
    const int zipsBefore = CountFiles(TempFolder, "*.zip");
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(other, true));
    ExpectLinearTerrain();
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n/srtm3/N45W074.hgt.zip\n");
    EXPECT_EQ(CountFiles(TempFolder, "*.hgt"), before);
    EXPECT_EQ(CountFiles(TempFolder, "*.zip"), zipsBefore);
    EXPECT_EQ(CountFiles(other, "*"), 0);

    // Mode 2: never downloads, whatever allowDownload says.
    SrtmInternetMode = 2;
    const std::string local2 = Dir("dl-local2");
    SrtmLocalFolder = local2;
    IgnoreMissingFiles = false;
    test::ScriptedUi().msgAnswers = {mb::Ignore};
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(local2, true));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n/srtm3/N45W074.hgt.zip\n");

    // A tile the server does not have is a missing tile.
    SrtmInternetMode = 0;
    SrtmLocalFolder.clear();
    test::ScriptedUi().Clear();
    test::ScriptedUi().msgAnswers = {mb::Ignore};
    SetMap(101, 121, 10.5f, 10.5f, 30);
    EXPECT_TRUE(ExtractSrtm(other, true));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_NE(server.Log().find("/srtm3/N10E010.hgt.zip"), std::string::npos);
}

TEST_F(SrtmTest, DownloadReplacesAnOlderTileOfTheSameName) {
    const std::string src = Dir("dl-new-src");
    const std::string www = Dir("www-new");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    QDir().mkpath(QString::fromStdString(www + "srtm3"));
    ASSERT_TRUE(MakeZip(www + "srtm3/N45W074.hgt.zip", {{src + "N45W074.hgt", "N45W074.hgt"}}));
    TileServer server;
    ASSERT_TRUE(server.Start(www, src + "requests.log"));
    SrtmInternetSource = server.Base() + "/srtm3";

    // The layer's tiles are read from its "srtm" sub-folder, which lacks this one; the download
    // goes to the latitude sub-folder of the local folder, where an older copy of the tile lies.
    const std::string local = Dir("dl-replace");
    ASSERT_TRUE(test::WriteFileBytes(local + "srtm/S10W050.hgt", "other tile"));
    WriteTile(local + "N45/N45W074.hgt", 1201, [](int, int) { return 7; });
    SrtmInternetMode = 1;
    SrtmLocalFolder = local;
    SetMap(101, 121, -73.5f, 45.5f, 30);
    EXPECT_TRUE(ExtractSrtm(local, true));
    EXPECT_EQ(server.Log(), "/srtm3/N45W074.hgt.zip\n");
    ExpectLinearTerrain();
    EXPECT_EQ(test::ReadFileBytes(local + "N45/N45W074.hgt"), test::ReadFileBytes(src + "N45W074.hgt"));
    EXPECT_EQ(CountFiles(local, "*.part"), 0);
}

namespace {

// A folder to serve with src's N45W074 under srtm3/ and its served fault (no tile for "").
std::string TileFolder(const std::string& name, const std::string& src, const std::string& fault) {
    const std::string www = Dir(name);
    QDir().mkpath(QString::fromStdString(www + "srtm3"));
    if (!fault.empty()) {
        EXPECT_TRUE(MakeZip(www + "srtm3/N45W074.hgt.zip", {{src + "N45W074.hgt", "N45W074.hgt"}}));
        EXPECT_TRUE(test::WriteFileBytes(www + "srtm3/N45W074.hgt.zip.fault", fault));
    }
    return www;
}

// The extraction pointed at the server's srtm3/ as its window does (false: no python3 to serve).
bool ServeSrtmFrom(test::LoopbackServer& server, const std::string& www) {
    if (!server.Start(test::PythonWith(""), {"http", QString::fromStdString(www), QString::fromStdString(www + "log")}))
        return false;
    SrtmInternetSource = server.Base() + "/srtm3";
    SrtmInternetMode = 0;
    IgnoreMissingFiles = false;
    test::ScriptedUi().Clear();
    return true;
}

}  // namespace

// A tile the server could not give is asked about with what the server did, the address asked and
// the download engine's own words; "Tentar novamente" asks the server again and reads the tile
// that now comes. A tile the server does not have is "não encontrado" with its answer. Each case
// has a server of its own (the server's "once" is by path).
TEST_F(SrtmTest, EveryEndOfATileDownloadIsToldAsTheEngineNamesIt) {
    const std::string src = Dir("fim-src");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    struct Case {
        std::string what, fault, cause;
        bool missing, retried;  // retried: answered "Tentar novamente", the tile then comes
    };
    std::vector<Case> cases;
    for (const test::TransferEndCase& c : test::TransferEndCases()) cases.push_back({c.what, c.fault, c.cause, c.missing, false});
    cases.push_back({"unavailable once, then there", "503 once", "127.0.0.1 respondeu 503", false, true});
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string www = TileFolder("fim-www" + std::to_string(++n), src, c.fault);
        test::LoopbackServer server;
        if (!ServeSrtmFrom(server, www)) GTEST_SKIP() << "no python3 for the loopback server";
        test::ScriptedUi().msgAnswers = {c.retried ? mb::Retry : mb::Ignore};
        SetMap(101, 121, -73.5f, 45.5f, 30);
        EXPECT_TRUE(ExtractSrtm(Dir("fim-camada" + std::to_string(n)), true));
        if (c.retried) ExpectLinearTerrain();
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        const std::string heading = c.missing ? "Arquivo SRTM não encontrado" : "Arquivo SRTM não baixado";
        EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(),
                  heading + "\n" + server.Base() + "/srtm3/N45W074.hgt.zip\n" + c.cause);
    }
}

// The question after a tile download over the table of retry ends: a page in place of the archive
// or another refusal is asked about (never left out quietly); "Tentar novamente" while the host's
// wait runs waits it out, with the status line naming it, and asks again, or says it is too early.
TEST_F(SrtmTest, ARetryDuringAHoldWaitsItOutOrSaysItIsEarly) {
    const std::string src = Dir("espera-src");
    WriteTile(src + "N45W074.hgt", 1201, LinearValue);
    SetDownloadClock([] { return int64_t{7000000}; });
    int n = 0;
    for (const test::RetryEndCase& c : test::RetryEndCases(mb::Retry, mb::Ignore)) {
        SCOPED_TRACE(c.what);
        CloseInternetSession();
        const std::string www = TileFolder("espera-www" + std::to_string(++n), src, c.fault);
        test::LoopbackServer server;
        if (!ServeSrtmFrom(server, www)) GTEST_SKIP() << "no python3 for the loopback server";
        test::ScriptedUi().msgAnswers = c.answers;
        SetMap(101, 121, -73.5f, 45.5f, 30);
        {
            test::HoldWaitWatch watch;
            EXPECT_TRUE(ExtractSrtm(Dir("espera-camada" + std::to_string(n)), true));
            test::ExpectRetryEnd(c, "Arquivo SRTM não baixado\n" + server.Base() + "/srtm3/N45W074.hgt.zip\n", watch.named);
        }
        if (c.fetched) ExpectLinearTerrain();
    }
    SetDownloadClock(nullptr);
    CloseInternetSession();
}
