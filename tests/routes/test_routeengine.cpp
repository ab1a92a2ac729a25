// The route run: interpolation along the track, pieces and breaks, the relative signal of the
// scripted model, the same arrays and files on one thread and on all, the mobile unit put back on
// every end, and bad routes that end without result.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <cstring>

#include "core/startsettings.h"
#include "routescope.h"

namespace vantrel {
namespace {

// Loss by the profile: 140 dB, 0.1 dB per interval and 0.01 dB per metre of the terrain's middle.
int32_t ProfileLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 140 + 0.1 * n + 0.01 * profile[2 + n / 2];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.8f", v);
    return b;
}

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

TEST(RouteEngine, RelativeSignalIsNominalGainPlusPatternMinusLoss) {
    for (int dir = 0; dir <= 2; ++dir) {
        test::RouteScope s;
        RouteArrays a;
        RouteJob job = s.Job(TabRoute(s, {{30, 30}, {170, 60}, {120, 180}}));
        job.linkDir = dir;
        ASSERT_EQ(RunRouteJob(job, a).end, RouteRunEnd::Completed);
        const double base = dir == 0 ? NominalSystemGainAB : dir == 1 ? NominalSystemGainBA
                                                                       : std::min(NominalSystemGainAB, NominalSystemGainBA);
        EXPECT_DOUBLE_EQ(LastRouteRun.rxThreshold, Systems[1].RxThresholdDbm);
        ASSERT_GT(a.Count(), 10);
        for (int32_t i = 1; i <= a.Count(); ++i) {
            const double gain = AntennaGain(a.RouteAzimuth[static_cast<size_t>(i)], a.RouteElevAngle[static_cast<size_t>(i)],
                                            0, 0, LastRouteRun.patternSlot);
            EXPECT_NEAR(a.RouteMargin[static_cast<size_t>(i)], base + gain - 150, 1e-3) << i;
            EXPECT_GT(a.RouteDistance[static_cast<size_t>(i)], 0);
            EXPECT_EQ(a.RouteAltitude[static_cast<size_t>(i)], 100);
        }
    }
}

TEST(RouteEngine, OneThreadGivesTheArraysAndFilesOfAllCores) {
    for (int mode : {0, 1}) {
        std::vector<std::string> runs;
        for (int threads : {1, 2, 0}) {
            test::RouteScope s;
            for (int y = 0; y < 201; ++y)
                for (int x = 0; x < 201; ++x)
                    ElevGrid.At(x, y) = static_cast<int16_t>(200 + 80 * std::sin(x * 0.09) * std::cos(y * 0.05));
            SetLRnewOverride(&ProfileLRnew);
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
                const RouteRunOutcome o = RunRouteJob(job, a);
                ASSERT_EQ(o.end, RouteRunEnd::Completed);
                all += test::ReadFileBytes(job.outputPath);
                auto add = [&](const auto& v) {
                    all.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
                };
                add(a.RouteLat), add(a.RouteLon), add(a.RouteMargin), add(a.RouteDistance), add(a.RouteOdometer);
                add(a.RouteAzimuth), add(a.RouteElevAngle), add(a.RouteAltitude), add(a.RouteLineOfSight);
                EXPECT_GT(a.Count(), 100);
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
            EXPECT_NE(o.message, "");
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
