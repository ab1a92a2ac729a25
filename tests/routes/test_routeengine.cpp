// The route run: interpolation along the track, pieces and breaks, the relative signal of the
// scripted model, the same arrays and files on one thread and on all, the mobile unit put back on
// every end, and bad routes that end without result.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImage>
#include <QUrl>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/busy.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/startsettings.h"
#include "routescope.h"
#include "terrain/dbelev.h"

namespace vantrel {
namespace {

// Loss by the profile: 140 dB, 0.1 dB per interval and 0.01 dB per metre of the terrain's middle.
int32_t ProfileLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 140 + 0.1 * n + 0.01 * profile[2 + n / 2];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// ProfileLRnew taking 20 microseconds a call, so that every worker of a run gets points.
int32_t SlowProfileLRnew(double* profile, double* loss, double* c, double* d, uint8_t* l, uint8_t* record) {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    return ProfileLRnew(profile, loss, c, d, l, record);
}

using test::Num;

// A tab text route through the given pixels.
std::string TabRoute(const test::RouteScope& s, std::initializer_list<std::pair<float, float>> pixels,
                     const std::string& name = "r.txt") {
    std::string text;
    for (const auto& [x, y] : pixels) {
        float lon = 0, lat = 0;
        s.At(x, y, lon, lat);
        text += Num(lat) + "\t" + Num(lon) + "\t" + "120\r\n";
    }
    const std::string path = s.folder + name;
    test::WriteFileBytes(path, text);
    return path;
}

double FlatMetres(double lat0, double lon0, double lat1, double lon1) {
    const double r = 3.14159265358979 / 180;
    const double x = (lon1 - lon0) * std::cos((lat0 + lat1) / 2 * r), y = lat1 - lat0;
    return std::sqrt(x * x + y * y) * r * 6367 * 1000;
}

}  // namespace

TEST(RouteEngine, StepsAlongTheTrackAndTheLastSegmentEndsOnItsPoint) {
    test::RouteScope s;
    float lonA = 0, latA = 0, lonB = 0, latB = 0;
    s.At(50, 100, lonA, latA);
    s.At(150, 100, lonB, latB);
    const double step = FlatMetres(latA, lonA, latB, lonB) / 2.5;
    struct Case {
        std::initializer_list<std::pair<float, float>> pixels;
        int32_t points;
        std::vector<double> fractions;  // of the first segment
    } cases[] = {{{{50, 100}, {150, 100}}, 4, {0, 0.4, 0.8, 1.0}}, {{{50, 100}, {150, 100}, {150.5f, 100}}, 5, {0, 0.4, 0.8, 1.0}}};
    for (const Case& c : cases) {
        RouteArrays a;
        const RouteRunOutcome o = RunRouteJob(s.Job(TabRoute(s, c.pixels), static_cast<float>(step)), a);
        ASSERT_EQ(o.end, RouteRunEnd::Completed);
        ASSERT_EQ(a.Count(), c.points);
        for (size_t i = 0; i < c.fractions.size(); ++i)
            EXPECT_NEAR(a.RouteLon[i + 1], lonA + (lonB - lonA) * c.fractions[i], 2e-5) << i;
        EXPECT_EQ(a.RouteSegmentStart[1], 1);
        EXPECT_EQ(a.RouteOdometer[1], 0);
        EXPECT_GT(a.RouteOdometer[2], 0);
    }
}

TEST(RouteEngine, ReenteringThePictureStartsAPieceAndKeepsTheOdometer) {
    test::RouteScope s;
    RouteArrays a;
    const std::string route = TabRoute(s, {{50, 100}, {60, 100}, {400, 100}, {150, 100}});
    ASSERT_EQ(RunRouteJob(s.Job(route, 1e7f), a).end, RouteRunEnd::Completed);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.RouteSegmentStart[3], 1);
    EXPECT_EQ(a.RouteSegmentStart[2], 0);
    EXPECT_GT(a.RouteOdometer[2], 0);
    EXPECT_EQ(a.RouteOdometer[3], a.RouteOdometer[2]);
}

TEST(RouteEngine, BreakStoresThePreviousPointAndStartsAPiece) {
    test::RouteScope s;
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Meters\r\nReserved 3\r\n"
                       "0,2,255,Trilha,0,0,2,8421376\r\n5\r\n";
    const float xs[] = {40, 60, 80, 100, 120};
    for (int i = 0; i < 5; ++i) {
        float lon = 0, lat = 0;
        s.At(xs[i], 100, lon, lat);
        text += Num(lat) + "," + Num(lon) + "," + (i == 3 ? "1" : "0") + ",100,0,,\r\n";
    }
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "t.plt", text));
    RouteArrays a;
    RouteJob job = s.Job(s.folder + "t.plt", 1e7f);
    job.outputPath = s.folder + "t.kml";
    ASSERT_EQ(RunRouteJob(job, a).end, RouteRunEnd::Completed);
    ASSERT_EQ(a.Count(), 5);
    const uint8_t starts[] = {1, 0, 0, 1, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.RouteSegmentStart[static_cast<size_t>(i) + 1], starts[i]) << i;
    EXPECT_EQ(a.RouteOdometer[4], a.RouteOdometer[3]);
    const std::string kml = test::ReadFileBytes(s.folder + "t.kml");
    EXPECT_NE(kml.find("<name>Segment 2</name>"), std::string::npos);
    EXPECT_EQ(kml.find("<name>Segment 3</name>"), std::string::npos);
}

// Two systems of different power and threshold: each direction takes its own gain and the
// threshold of its receiving end (the worst case the direction of the smaller gain), in the arrays
// and in the received level of the text records.
TEST(RouteEngine, RelativeSignalIsNominalGainPlusPatternMinusLoss) {
    struct Case {
        int dir;
        double centreW, mobileW;
        bool centreReceives;
    } cases[] = {{0, 50, 5, false}, {1, 50, 5, true}, {2, 50, 5, true}, {2, 5, 50, false}, {2, 10, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir << " centre " << c.centreW << " W");
        test::RouteScope s;
        test::TwoSystemNetwork();
        Systems[1].TxPowerW = static_cast<float>(c.centreW);
        Systems[2].TxPowerW = static_cast<float>(c.mobileW);
        // Thresholds that differ, so that the wrong end's shows.
        Systems[1].RxThresholdDbm = -112;
        Systems[2].RxThresholdDbm = -104;
        NetAntHeight(1, 2) = 10;
        test::PlaceAtPixel(*s.pic, 1, 100, 100);
        test::PlaceAtPixel(*s.pic, 2, 10, 10);
        for (int16_t u = 1; u <= 2; ++u) Units[static_cast<size_t>(u)].Elev = 100;
        RouteArrays a;
        RouteJob job = s.Job(TabRoute(s, {{30, 30}, {170, 60}, {120, 180}}));
        job.linkDir = c.dir;
        job.outputPath = s.folder + "niveis.txt";
        ASSERT_EQ(RunRouteJob(job, a).end, RouteRunEnd::Completed);
        const double base = c.centreReceives ? NominalSystemGainBA : NominalSystemGainAB;
        const double threshold = c.centreReceives ? -112 : -104;
        EXPECT_NE(NominalSystemGainAB, NominalSystemGainBA);
        EXPECT_EQ(CovReverse, c.centreReceives ? 1 : 0);
        EXPECT_DOUBLE_EQ(LastRouteRun.rxThreshold, threshold);
        ASSERT_GT(a.Count(), 10);
        for (int32_t i = 1; i <= a.Count(); ++i) {
            const double gain = AntennaGain(a.RouteAzimuth[static_cast<size_t>(i)], a.RouteElevAngle[static_cast<size_t>(i)],
                                            0, 0, LastRouteRun.patternSlot);
            EXPECT_NEAR(a.RouteMargin[static_cast<size_t>(i)], base + gain - 150, 1e-3) << i;
            EXPECT_GT(a.RouteDistance[static_cast<size_t>(i)], 0);
            EXPECT_EQ(a.RouteAltitude[static_cast<size_t>(i)], 100);
        }
        // Received level = relative signal + the receiving end's threshold, record by record.
        const auto records = test::TrackRecords(test::ReadFileBytes(job.outputPath));
        for (const auto& f : records)
            EXPECT_NEAR(test::NumberAfterEquals(f[7]), test::NumberAfterEquals(f[6]) + threshold, 0.051);
        EXPECT_EQ(records.size(), 3u);
    }
}

// Four 3" SRTM tiles of rolling terrain around 43 W 22 S in the database's first layer, so that a
// database route has data at every sample; the layers as they were at the end.
struct RollingTiles {
    std::array<int16_t, 5> types{};
    std::array<std::string, 5> folders;
    bool ok = true;
    RollingTiles() {
        const std::string folder = test::TempDir() + "/Área de Trabalho/srtm_ondulado/";
        for (const auto& [lat, lon] : {std::pair{-23, -44}, {-23, -43}, {-22, -44}, {-22, -43}}) {
            const std::string path = folder + SrtmTileName(lat, lon) + ".hgt";
            if (test::ReadFileBytes(path).size() == 1201u * 1201u * 2u) continue;
            ok = ok && test::WriteFileBytes(path, test::Srtm3Tile([&](int row, int col) {
                     const double la = lat + 1 - row / 1200.0, lo = lon + col / 1200.0;
                     return static_cast<int16_t>(250 + 120 * std::sin(la * 300) * std::cos(lo * 200));
                 }));
        }
        for (int i = 0; i < 5; ++i) {
            types[static_cast<size_t>(i)] = SourceTypes[i];
            folders[static_cast<size_t>(i)] = SourceFolders[i];
            SourceTypes[i] = 0;
        }
        SourceTypes[0] = 1;
        SourceFolders[0] = folder;
        ResetDatabaseReaders();
    }
    ~RollingTiles() {
        for (int i = 0; i < 5; ++i) {
            SourceTypes[i] = types[static_cast<size_t>(i)];
            SourceFolders[i] = folders[static_cast<size_t>(i)];
        }
        ResetDatabaseReaders();
    }
};

TEST(RouteEngine, OneThreadGivesTheArraysAndFilesOfAllCores) {
    const RollingTiles tiles;
    ASSERT_TRUE(tiles.ok);
    for (int mode : {0, 1}) {
        std::vector<std::string> runs;
        for (int threads : {1, 2, 0}) {
            test::RouteScope s;
            for (int y = 0; y < 201; ++y)
                for (int x = 0; x < 201; ++x)
                    ElevGrid.At(x, y) = static_cast<int16_t>(200 + 80 * std::sin(x * 0.09) * std::cos(y * 0.05));
            SetLRnewOverride(&SlowProfileLRnew);
            CoverageThreads = threads;
            ElevDataMode = static_cast<int16_t>(mode);
            std::string all;
            for (const char* out : {"d.txt", "d.kml"}) {
                RouteArrays a;
                // One route file for every run: the head names it.
                const std::string route = TabRoute(s, {{20, 20}, {180, 40}, {30, 170}, {190, 190}});
                const std::string fixed = test::TempDir() + "/Área de Trabalho/mesma.txt";
                ASSERT_TRUE(test::WriteFileBytes(fixed, test::ReadFileBytes(route)));
                RouteJob job = s.Job(fixed, 150);
                job.pointsPerRow = 7;
                job.outputPath = s.folder + out;
                // "All cores" on a budget of 4 threads, whatever this machine has: a run that made
                // readers for fewer threads than it runs has the others wait for one shared set.
                const ScopedWorkerSlots budget(threads == 0 ? 4 : 0);
                const RouteRunOutcome o = RunRouteJob(job, a);
                ASSERT_EQ(o.end, RouteRunEnd::Completed);
                // Map and database profiles alike run on every thread asked for (the database
                // ones each with the worker's own tile readers, none waiting for another's).
                if (threads == 1)
                    EXPECT_EQ(o.workers, 1) << out;
                else if (threads == 2)
                    EXPECT_EQ(o.workers, 2) << out;
                else
                    EXPECT_GT(o.workers, 1) << out;
                EXPECT_EQ(o.sharedReaderRows, 0) << out << ", threads " << threads;
                all += test::ReadFileBytes(job.outputPath);
                auto add = [&](const auto& v) {
                    all.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
                };
                add(a.RouteLat), add(a.RouteLon), add(a.RouteMargin), add(a.RouteDistance), add(a.RouteOdometer);
                add(a.RouteAzimuth), add(a.RouteElevAngle), add(a.RouteAltitude), add(a.RouteLineOfSight);
                add(a.RoutePath);
                EXPECT_GT(a.Count(), 100);
                // Every point has data, a path and a level.
                for (int32_t i = 1; i <= a.Count(); ++i) EXPECT_FALSE(a.NoData(static_cast<size_t>(i))) << i;
            }
            ElevDataMode = 0;
            runs.push_back(QCryptographicHash::hash(QByteArray(all.data(), static_cast<qsizetype>(all.size())),
                                                    QCryptographicHash::Sha1).toHex().toStdString());
        }
        EXPECT_EQ(runs[0], runs[1]) << "mode " << mode;
        EXPECT_EQ(runs[0], runs[2]) << "mode " << mode;
    }
}

TEST(RouteEngine, MobileIsPutBackOnEveryEnd) {
    test::RouteScope s;
    Units[2].Lon = -43.0123456f;
    Units[2].Lat = -22.0123456f;
    const UnitRecord before = Units[2];
    const std::string route = TabRoute(s, {{20, 20}, {180, 40}, {30, 170}});
    struct Case {
        bool stop;
        std::string output;
        RouteRunEnd end;
    } cases[] = {{false, "", RouteRunEnd::Completed},
                 {true, "parado.kml", RouteRunEnd::Stopped},
                 {false, "nao/existe/x.txt", RouteRunEnd::Failed}};
    for (const Case& c : cases) {
        RouteArrays a;
        RouteJob job = s.Job(route, 50);
        job.pointsPerRow = 3;
        job.yieldSeconds = 0;
        int calls = 0;
        if (c.stop) job.yield = [&calls] { return ++calls < 3; };
        if (!c.output.empty()) job.outputPath = s.folder + c.output;
        const RouteRunOutcome o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, c.end) << c.output;
        EXPECT_EQ(std::memcmp(&Units[2].Lon, &before.Lon, sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(&Units[2].Lat, &before.Lat, sizeof(float)), 0);
        EXPECT_EQ(BusyState, 0);
        if (c.end == RouteRunEnd::Failed) {
            // (A text data file is saved while the route's own points are computed: its failure
            // still ends the run as failed, with the save's message.)
            EXPECT_EQ(o.message.rfind(L("Impossível gravar "), 0), 0u) << o.message;
            EXPECT_NE(o.message.find("existe/x.txt\n"), std::string::npos) << o.message;
        }
    }
    // A stop while the route data's link values come in: the records before it stay, whole.
    {
        RouteArrays a;
        RouteJob job = s.Job(route, 50);
        job.outputPath = s.folder + "parado2.txt";
        job.pointsPerRow = 1;
        job.yieldSeconds = 0;
        std::string text;
        for (int i = 0; i < 40; ++i) text += Num(-22 + i * 0.001) + "\t" + Num(-43 + i * 0.001) + "\t0\r\n";
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "longa.txt", text));
        job.routePath = s.folder + "longa.txt";
        int calls = 0;
        job.yield = [&calls] { return ++calls < 45; };
        const RouteRunOutcome o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, RouteRunEnd::Stopped);
        EXPECT_GT(o.records, 0);
        EXPECT_LT(o.records, 40);
        const std::string out = test::ReadFileBytes(job.outputPath);
        EXPECT_NE(out.find("\t" + std::to_string(o.records) + "\r\n"), std::string::npos);
        EXPECT_EQ(out.find("\t0,0\t0,0\t0,0\t0,0\t0,0\r\n-"), std::string::npos);
    }
    // A stop while the route's own points are computed, after the file's lines: the text data
    // file, saved as soon as its records were made, holds every record and its count, the same
    // bytes as a run that completes.
    {
        const std::string route3 = TabRoute(s, {{20, 20}, {180, 40}, {30, 170}}, "tres.txt");
        RouteArrays whole;
        RouteJob job = s.Job(route3, 5);
        job.pointsPerRow = 1;
        job.yieldSeconds = 0;
        job.outputPath = s.folder + "inteiro.txt";
        ASSERT_EQ(RunRouteJob(job, whole).end, RouteRunEnd::Completed);
        const std::string complete = test::ReadFileBytes(job.outputPath);
        ASSERT_GT(whole.Count(), 40);
        RouteArrays a;
        job.outputPath = s.folder + "parado3.txt";
        // Stopped once the progress of the route's own points (of more than the file's 3 lines)
        // passes 10.
        double count = 0, total = 0;
        job.progress = [&](double c, double t) { count = c, total = t; };
        job.yield = [&] { return !(total > 3 && count > 10); };
        const RouteRunOutcome o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, RouteRunEnd::Stopped);
        EXPECT_LT(count, whole.Count());
        EXPECT_EQ(o.records, 3);
        EXPECT_EQ(test::ReadFileBytes(job.outputPath), complete);
        EXPECT_NE(complete.find(L("Número de registros") + "\t3\r\n"), std::string::npos);
    }
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (!xmllint.isEmpty()) {
        EXPECT_EQ(QProcess::execute(xmllint, {"--noout", PathToQ(s.folder + "parado.kml")}), 0);
    }
}

TEST(RouteEngine, BadRoutesEndWithoutResult) {
    test::RouteScope s;
    struct Case {
        std::string text;
        float step;
    } cases[] = {
        {"-22\t-43\t0\r\n", 100},                       // one point
        {"-10\t-50\t0\r\n-10.1\t-50\t0\r\n", 100},      // outside the picture
        {"nan\tnan\tnan\r\n0\t0\t0\r\n", 100},          // no numbers, origin
        {"", 100},                                      // empty file
        {"-22\t-43.9\t0\r\n-22\t-43\t0\r\n", 1},        // 1 m steps over about 90 km, leaving the picture
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "b.txt", c.text));
        RouteArrays a;
        test::ScriptedUi().Clear();
        const RouteRunOutcome o = RunRouteJob(s.Job(s.folder + "b.txt", c.step), a);
        EXPECT_EQ(test::ScriptedUi().prompts.size(), c.text.empty() ? 1u : 0u) << c.text;
        EXPECT_TRUE(o.end == RouteRunEnd::NoResult || o.end == RouteRunEnd::Completed) << c.text;
        EXPECT_EQ(BusyState, 0);
    }
    // A missing or empty route file and unwritable route data: one message each.
    for (const char* name : {"nenhum.txt", "b.txt"}) {
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "b.txt", ""));
        test::ScriptedUi().Clear();
        RouteArrays a;
        RouteJob job = s.Job(s.folder + name);
        job.outputPath = s.folder + "sem/pasta.kml";
        EXPECT_EQ(RunRouteJob(job, a).end, RouteRunEnd::NoResult);
        EXPECT_EQ(test::ScriptedUi().prompts.size(), 1u) << name;
    }
    RouteArrays a;
    RouteJob job = s.Job(s.folder + "nenhum.txt");
    job.mobileUnit = 1;
    EXPECT_EQ(RunRouteJob(job, a).end, RouteRunEnd::NoResult);
}

}  // namespace vantrel

namespace vantrel {

TEST(RouteEngine, EverySentenceOfALogGivesARecord) {
    test::RouteScope s;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += test::NmeaSentence("GPRMC,120000,A,2200." + std::to_string(100 + i) + ",S,04300." +
                                   std::to_string(100 + (i * 7) % 900) + ",W,0,0,010120,,") +
                "\r\n";
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "gps.txt", text));
    RouteArrays a;
    RouteJob job = s.Job(s.folder + "gps.txt", 20);
    job.useFileAltitude = true;
    job.outputPath = s.folder + "gps_dados.txt";
    const RouteRunOutcome o = RunRouteJob(job, a);
    EXPECT_EQ(o.end, RouteRunEnd::Completed);
    EXPECT_EQ(o.records, 1000);
    const std::string out = test::ReadFileBytes(job.outputPath);
    EXPECT_NE(out.find("\t1000\r\n"), std::string::npos);
    // NMEA logs carry no altitude: the terrain's is used.
    for (int32_t i = 1; i <= a.Count(); ++i) EXPECT_EQ(a.RouteAltitude[static_cast<size_t>(i)], 100) << i;
}

}  // namespace vantrel

namespace vantrel {

// A route through the centre: the points closer to it than a profile can be have no path, no
// level, no placemark and empty level fields in their record; the others keep theirs.
TEST(RouteEngine, PointsBesideTheCentreHaveNoPathAndNoLevel) {
    test::RouteScope s;
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    const std::string route = TabRoute(s, {{60, 100}, {100, 100}, {140, 100}});
    RouteArrays a;
    RouteJob job = s.Job(route, 100);
    job.outputPath = s.folder + "centro.txt";
    ASSERT_EQ(RunRouteJob(job, a).end, RouteRunEnd::Completed);
    RouteArrays k;
    job.outputPath = s.folder + "centro.kml";
    ASSERT_EQ(RunRouteJob(job, k).end, RouteRunEnd::Completed);
    int none = 0;
    for (int32_t i = 1; i <= a.Count(); ++i) {
        const size_t u = static_cast<size_t>(i);
        // 100 m grid intervals: a profile needs 1.5 of them (rounded to 2).
        const double m = FlatMetres(a.RouteLat[u], a.RouteLon[u], Units[1].Lat, Units[1].Lon);
        if (m < 140) {
            EXPECT_FALSE(a.HasPath(u)) << i << " at " << m << " m";
        }
        if (m > 160) {
            EXPECT_TRUE(a.HasPath(u)) << i << " at " << m << " m";
        }
        if (!a.HasPath(u)) {
            ++none;
            EXPECT_EQ(a.RouteMargin[u], 0);
        } else {
            EXPECT_NEAR(a.RouteMargin[u], NominalSystemGainAB - 150, 1e-3);
        }
    }
    EXPECT_GE(none, 1);
    const std::string kml = test::ReadFileBytes(s.folder + "centro.kml");
    int placemarks = 0;
    for (size_t at = 0; (at = kml.find("<Point>", at)) != std::string::npos; ++at) ++placemarks;
    EXPECT_EQ(placemarks, a.Count() - none);
    // The middle line of the file stands on the centre: its level fields are empty.
    const auto records = test::TrackRecords(test::ReadFileBytes(s.folder + "centro.txt"));
    ASSERT_EQ(records.size(), 3u);
    for (size_t f = 5; f < 10; ++f) EXPECT_EQ(records[1][f], "") << f;
    const std::vector<std::string>& first = records[0];
    for (size_t f = 5; f < 10; ++f) EXPECT_NE(first[f], "") << f;
    SetProgramFolder("");
}

// gpsbabel's NMEA log of a track, the same log with one digit of a position changed (its checksum
// left as it was), and the track with a fix the receiver marked as invalid: the spoilt and the
// invalid sentence repeat the point before them, as a receiver standing still would, and the
// spoilt one is counted. The KML of the log references files that exist, lays the track on the
// ground and is accepted by xmllint and ogrinfo.
TEST(RouteEngine, SpoiltAndInvalidSentencesRepeatTheLastPoint) {
    test::RouteScope s;
    SetProgramFolder(std::string(VANTREL_BIN_DIR) + "/");
    std::vector<test::BabelFix> clean, still;
    for (int i = 0; i < 12; ++i) {
        float lon = 0, lat = 0;
        s.At(30.0f + 12 * i, 40.0f + 9 * i + (i % 3) * 7, lon, lat);
        clean.push_back({lat, lon, true});
    }
    still = clean;
    still[5] = still[4];
    std::vector<test::BabelFix> invalid = clean;
    invalid[5].fix = false;
    const std::string cleanLog = test::GpsbabelNmea(s.folder, clean, "limpo");
    if (cleanLog.empty()) GTEST_SKIP() << "gpsbabel is not installed";
    const std::string stillLog = test::GpsbabelNmea(s.folder, still, "parado");
    const std::string invalidLog = test::GpsbabelNmea(s.folder, invalid, "invalido");
    ASSERT_FALSE(stillLog.empty() || invalidLog.empty());
    // One degree digit of the sixth RMC sentence's latitude: 111 km away if it were read.
    std::string spoilt = test::ReadFileBytes(cleanLog);
    size_t at = 0;
    for (int n = 0; n < 6; ++n) at = spoilt.find("$GPRMC", at + 1);
    ASSERT_NE(at, std::string::npos);
    const size_t lat = spoilt.find(",A,", at) + 3;
    spoilt[lat + 1] = spoilt[lat + 1] == '9' ? '8' : static_cast<char>(spoilt[lat + 1] + 1);
    const std::string spoiltLog = s.folder + "estragado.nmea";
    ASSERT_TRUE(test::WriteFileBytes(spoiltLog, spoilt));

    auto run = [&](const std::string& log, const std::string& out, RouteRunOutcome& o) {
        RouteArrays a;
        RouteJob job = s.Job(log, 150);
        job.outputPath = out;
        o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, RouteRunEnd::Completed) << log;
        return a;
    };
    RouteRunOutcome o;
    const RouteArrays ref = run(stillLog, "", o);
    EXPECT_EQ(o.notice, "");
    const RouteArrays bad = run(spoiltLog, "", o);
    EXPECT_EQ(o.notice, L("Sentenças NMEA com soma de verificação errada: ") + "1");
    EXPECT_EQ(StatusText(), o.notice);
    const RouteArrays off = run(invalidLog, s.folder + "invalido.kml", o);
    for (const RouteArrays* a : {&bad, &off}) {
        EXPECT_EQ(a->RouteLat, ref.RouteLat);
        EXPECT_EQ(a->RouteLon, ref.RouteLon);
        EXPECT_EQ(a->RouteOdometer, ref.RouteOdometer);
    }
    EXPECT_GT(ref.Count(), 20);

    const std::string kml = test::ReadFileBytes(s.folder + "invalido.kml");
    EXPECT_NE(kml.find("<altitudeMode>relativeToGround</altitudeMode>"), std::string::npos);
    EXPECT_EQ(kml.find("<altitudeMode>absolute</altitudeMode>"), std::string::npos);
    int icons = 0;
    for (size_t i = 0; (i = kml.find("<Icon><href>", i)) != std::string::npos; ++i) {
        const size_t from = i + 12, to = kml.find("</href></Icon>", from);
        // Beside the document, by a relative path, so that the folder opens anywhere.
        const std::string href = kml.substr(from, to - from);
        EXPECT_EQ(href.find('/'), std::string::npos) << href;
        const QString file = PathToQ(s.folder + href);
        EXPECT_TRUE(QFileInfo(file).isFile()) << file.toStdString();
        EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        ++icons;
    }
    EXPECT_EQ(icons, 3);
    for (const char* tool : {"xmllint", "ogrinfo"}) {
        const QString exe = QStandardPaths::findExecutable(tool);
        if (exe.isEmpty()) continue;
        QProcess p;
        p.start(exe, std::string(tool) == "xmllint" ? QStringList{"--noout", PathToQ(s.folder + "invalido.kml")}
                                                     : QStringList{"-ro", "-al", "-q", PathToQ(s.folder + "invalido.kml")});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0) << tool << p.readAllStandardError().toStdString();
    }
    SetProgramFolder("");
}

}  // namespace vantrel

namespace vantrel {

// A run that gives nothing says why in the status line.
TEST(RouteEngine, RunsThatGiveNothingSayWhy) {
    test::RouteScope s;
    float lon = 0, lat = 0;
    s.At(50, 50, lon, lat);
    std::string comma = Num(lat) + "\t" + Num(lon) + "\t100\r\n";
    for (char& c : comma)
        if (c == '.') c = ',';
    std::string allBad;
    for (int i = 0; i < 5; ++i)
        allBad += "$GPRMC,12000" + std::to_string(i) + ",A,2200.100,S,04300.100,W,0,0,010120,,*00\r\n";
    const std::string far = "10.0\t10.0\t5\r\n10.1\t10.1\t5\r\n";
    struct Case {
        const char* name;
        std::string file;
        int16_t net;
        bool sameUnits;
        std::string notice;
    } cases[] = {
        {"no network", "a\tb\r\n", 0, false, L("Nenhuma rede comum às estações central e móvel")},
        {"same units", "a\tb\r\n", 1, true, L("Escolha duas estações diferentes para o percurso")},
        {"empty first field", ",x\r\n", 1, false, L("formato de arquivo não reconhecido: ") + "nada.txt"},
        {"off the picture", far, 1, false, L("Menos de 2 pontos do percurso dentro da imagem")},
        // Decimal commas are read: one position twice is one point of the route.
        {"decimal commas", "Lat\tLon\tAlt\r\n" + comma + comma, 1, false,
         L("Menos de 2 pontos do percurso dentro da imagem")},
        {"every checksum wrong", allBad, 1, false,
         L("Nenhuma posição válida no arquivo de percurso: ") + "nada.txt; " + L("Sentenças NMEA com soma de verificação errada: ") + "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "nada.txt", c.file));
        SetStatusText("");
        RouteArrays a;
        RouteJob job = s.Job(s.folder + "nada.txt");
        job.net = c.net;
        if (c.sameUnits) job.mobileUnit = 1;
        const RouteRunOutcome o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, RouteRunEnd::NoResult);
        EXPECT_EQ(o.notice, c.notice);
        EXPECT_EQ(StatusText(), c.notice);
    }
}

}  // namespace vantrel

namespace vantrel {

// The KML track is absolute (file altitude + antenna) when the route file gives altitudes and
// lies at the antenna height above the ground when it gives none, in every track segment.
TEST(RouteEngine, KmlTrackAltitudeModeFollowsTheFile) {
    test::RouteScope s;
    float lonA = 0, latA = 0, lonB = 0, latB = 0;
    s.At(40, 40, lonA, latA);
    s.At(160, 150, lonB, latB);
    const std::string a = Num(latA) + "\t" + Num(lonA), b = Num(latB) + "\t" + Num(lonB);
    const std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Meters\r\nReserved 3\r\n"
                            "0,2,255,Trilha,0,0,2,8421376\r\n3\r\n";
    auto pltLine = [&](float lat, float lon, const char* brk, const char* alt) {
        return Num(lat) + "," + Num(lon) + "," + brk + "," + alt + ",0,,\r\n";
    };
    struct Case {
        const char* name;
        std::string text;
        bool absolute;
    } cases[] = {
        {"tab text with altitudes", a + "\t120\r\n" + b + "\t130\r\n", true},
        {"tab text without", a + "\t\r\n" + b + "\t\r\n", false},
        {"line file", plt + pltLine(latA, lonA, "0", "100") + pltLine(latB, lonB, "1", "110") + pltLine(latA, lonB, "0", "90"), true},
        {"line file without (-777)", plt + pltLine(latA, lonA, "0", "-777") + pltLine(latB, lonB, "1", "-777") +
                                         pltLine(latA, lonB, "0", "-777"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string route = s.folder + (c.text.rfind("Ozi", 0) == 0 ? "modo.plt" : "modo.txt");
        ASSERT_TRUE(test::WriteFileBytes(route, c.text));
        RouteArrays arrays;
        RouteJob job = s.Job(route, 500);
        job.outputPath = s.folder + "modo.kml";
        ASSERT_EQ(RunRouteJob(job, arrays).end, RouteRunEnd::Completed);
        const std::string kml = test::ReadFileBytes(job.outputPath);
        const bool absolute = kml.find("<altitudeMode>absolute</altitudeMode>") != std::string::npos;
        const bool ground = kml.find("<altitudeMode>relativeToGround</altitudeMode>") != std::string::npos;
        EXPECT_EQ(absolute, c.absolute);
        EXPECT_EQ(ground, !c.absolute);
    }
}

}  // namespace vantrel
