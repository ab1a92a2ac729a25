// Drive tests from the files GPS users have: gpsbabel's OziExplorer tracks of GPX files with and
// without elevations, NMEA logs with no-fix stretches, database routes across the sample SRTM
// tile's void and over a missing tile, and the tile readers of worker threads against the
// program's own.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/parallel.h"
#include "core/startsettings.h"
#include "internet/zipextract.h"
#include "routes/routefiles.h"
#include "routescope.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"
#include "testpaths.h"

namespace vantrel {
namespace {

using test::Num;

// Loss 150 dB less a twentieth of the receiving end's ground (the profile's last sample, m): the
// level tells at which altitude the model saw the mobile.
int32_t EndGroundLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 150 - 0.05 * profile[3 + n];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

// gpsbabel's OziExplorer track (-o ozi) of a GPX track through picture pixels, with the
// elevation ele (m) at every point or none; "" when gpsbabel is not installed or failed.
std::string GpsbabelOzi(const test::RouteScope& s, const std::vector<std::pair<float, float>>& pixels, const char* ele,
                        const std::string& name) {
    const QString babel = QStandardPaths::findExecutable("gpsbabel");
    if (babel.isEmpty()) return "";
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"vantrel test\" "
                      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>t</name><trkseg>\n";
    for (const auto& [x, y] : pixels) {
        float lon = 0, lat = 0;
        s.At(x, y, lon, lat);
        gpx += "<trkpt lat=\"" + Num(lat) + "\" lon=\"" + Num(lon) + "\">" +
               (ele ? std::string("<ele>") + ele + "</ele>" : std::string()) + "</trkpt>\n";
    }
    gpx += "</trkseg></trk>\n</gpx>\n";
    const std::string in = s.folder + name + ".gpx", out = s.folder + name + ".plt";
    if (!test::WriteFileBytes(in, gpx)) return "";
    QProcess p;
    p.start(babel, {"-i", "gpx", "-f", PathToQ(in), "-o", "ozi", "-F", PathToQ(out)});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return "";
    return out;
}

// Every text between "<coordinates>" and "</coordinates>", split at blanks into "lon,lat,alt".
std::vector<std::string> KmlCoordinates(const std::string& kml) {
    std::vector<std::string> out;
    for (size_t at = 0; (at = kml.find("<coordinates>", at)) != std::string::npos;) {
        at += 13;
        const size_t end = kml.find("</coordinates>", at);
        std::string item;
        for (size_t i = at; i < end; ++i) {
            const char c = kml[i];
            if (c == ' ' || c == '\r' || c == '\n') {
                if (!item.empty()) out.push_back(item);
                item.clear();
            } else {
                item += c;
            }
        }
        if (!item.empty()) out.push_back(item);
        at = end;
    }
    return out;
}

double CoordinateAltitude(const std::string& c) { return std::strtod(c.c_str() + c.rfind(',') + 1, nullptr); }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

bool XmlWellFormed(const std::string& path, std::string& why) {
    const QString exe = QStandardPaths::findExecutable("xmllint");
    if (exe.isEmpty()) return true;
    QProcess p;
    p.start(exe, {"--noout", PathToQ(path)});
    if (!p.waitForFinished(30000)) return false;
    why = p.readAllStandardError().toStdString();
    return p.exitCode() == 0;
}

}  // namespace

// gpsbabel writes "-777.0" for a GPX point without an elevation: such a point (and "-777",
// "-777.00" or an empty field alike) stands on the terrain, as with "Utilizar altitude do
// arquivo" off; its KML coordinate is the antenna height relative to the ground and its text
// field is empty. The same track with elevations (written in feet) puts the mobile at them.
TEST(RouteInputs, GpsbabelOziTracksWithoutElevationsStandOnTheTerrain) {
    test::RouteScope s;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(200 + x);
    Units[1].Elev = ElevGrid.At(100, 100);
    Units[2].Elev = ElevGrid.At(10, 10);
    SetLRnewOverride(&EndGroundLRnew);
    const std::vector<std::pair<float, float>> pixels = {{20, 30}, {180, 60}, {120, 180}, {30, 150}};
    const std::string noEle = GpsbabelOzi(s, pixels, nullptr, "sem_elevacao");
    if (noEle.empty()) GTEST_SKIP() << "gpsbabel is not installed";
    const std::string withEle = GpsbabelOzi(s, pixels, "900", "com_elevacao");
    ASSERT_FALSE(withEle.empty());
    const std::string babel = test::ReadFileBytes(noEle);
    ASSERT_EQ(Count(babel, ",-777.0,"), pixels.size()) << babel;

    auto run = [&](const std::string& route, bool box, const std::string& out, RouteRunOutcome& o) {
        RouteArrays a;
        RouteJob job = s.Job(route, 300);
        job.useFileAltitude = box;
        job.outputPath = out;
        o = RunRouteJob(job, a);
        EXPECT_EQ(o.end, RouteRunEnd::Completed) << route;
        return a;
    };
    RouteRunOutcome o;
    const RouteArrays off = run(noEle, false, "", o);
    ASSERT_GT(off.Count(), 100);
    const std::string missing = L("Pontos sem altitude no arquivo (terreno usado): ") + std::to_string(pixels.size());
    struct Form {
        const char* what;
        std::string field;
    };
    for (const Form& f : {Form{"as gpsbabel writes it", "-777.0"}, Form{"whole", "-777"}, Form{"two zeros", " -777.00"},
                          Form{"empty", ""}}) {
        SCOPED_TRACE(f.what);
        std::string text = babel;
        for (size_t at = 0; (at = text.find(",-777.0,", at)) != std::string::npos; at += f.field.size() + 2)
            text.replace(at, 8, "," + f.field + ",");
        const std::string route = s.folder + "forma.plt";
        ASSERT_TRUE(test::WriteFileBytes(route, text));
        for (const char* out : {"forma.kml", "forma.txt"}) {
            SCOPED_TRACE(out);
            const RouteArrays on = run(route, true, s.folder + out, o);
            EXPECT_NE(o.notice.find(missing), std::string::npos) << o.notice;
            ASSERT_EQ(on.Count(), off.Count());
            // The level is the box-off run's at every point: the model saw the terrain.
            EXPECT_EQ(on.RouteMargin, off.RouteMargin);
            EXPECT_EQ(on.RouteAltitude, off.RouteAltitude);
            for (int32_t i = 1; i <= on.Count(); ++i) {
                EXPECT_FALSE(on.HasFileAltitude(static_cast<size_t>(i))) << i;
                EXPECT_GE(on.RouteAltitude[static_cast<size_t>(i)], 200) << i;
                EXPECT_EQ(on.RouteFileAlt[static_cast<size_t>(i)], 0) << i;
            }
            const std::string data = test::ReadFileBytes(s.folder + out);
            if (std::string(out).find("kml") != std::string::npos) {
                // Track and placemarks at the antenna height (10 m) above the ground.
                EXPECT_EQ(Count(data, "<altitudeMode>absolute</altitudeMode>"), 0u);
                EXPECT_EQ(Count(data, "<Point><altitudeMode>relativeToGround</altitudeMode>"),
                          static_cast<size_t>(on.Count()));
                const std::vector<std::string> coords = KmlCoordinates(data);
                ASSERT_GE(coords.size(), static_cast<size_t>(on.Count()) + pixels.size());
                for (const std::string& c : coords) EXPECT_EQ(CoordinateAltitude(c), 10) << c;
                std::string why;
                EXPECT_TRUE(XmlWellFormed(s.folder + out, why)) << why;
            } else {
                const auto records = test::TrackRecords(data);
                ASSERT_EQ(records.size(), pixels.size());
                for (const auto& r : records) EXPECT_EQ(r[2], "") << r[0];
                // The head names the network's two-ray option beside the network.
                const std::string net = test::SplitText(data, '\n')[7];
                EXPECT_EQ(net, FixedWidthText("Rede A", NetNameWidth) + "\t" + TwoRayModeText(TwoRayMode));
            }
        }
    }

    // With elevations: gpsbabel writes 900 m in feet, the reader brings them back to metres and
    // the model sees the mobile there.
    EXPECT_NE(test::ReadFileBytes(withEle).find("Altitude is in Feet"), std::string::npos);
    const RouteArrays high = run(withEle, true, s.folder + "elevacao.kml", o);
    EXPECT_EQ(o.notice.find(L("Pontos sem altitude")), std::string::npos) << o.notice;
    ASSERT_EQ(high.Count(), off.Count());
    for (int32_t i = 1; i <= high.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        EXPECT_TRUE(high.HasFileAltitude(k));
        EXPECT_NEAR(high.RouteAltitude[k], 900, 0.1) << i;
        // 900 m against 200..400 m of terrain: 25..35 dB less loss in this model.
        EXPECT_GT(high.RouteMargin[k], off.RouteMargin[k] + 24) << i;
    }
    const std::string kml = test::ReadFileBytes(s.folder + "elevacao.kml");
    EXPECT_EQ(Count(kml, "relativeToGround"), 0u);
    for (const std::string& c : KmlCoordinates(kml)) EXPECT_NEAR(CoordinateAltitude(c), 910, 0.1) << c;
    // The box off: the terrain again, whatever the file says.
    const RouteArrays boxOff = run(withEle, false, "", o);
    EXPECT_EQ(boxOff.RouteMargin, off.RouteMargin);
}

// A line file mixing points without altitude ("-777", empty) with real ones (0 m among them):
// the real ones enter the level, the others stand on the terrain, and a point between a missing
// and a real altitude has none; an absolute KML track puts the missing ones on the terrain.
TEST(RouteInputs, MixedAltitudesTakeTheFilesWhereItHasThem) {
    test::RouteScope s;
    for (int y = 0; y < 201; ++y)
        for (int x = 0; x < 201; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(300);
    SetLRnewOverride(&EndGroundLRnew);
    std::string text = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Meters\r\nReserved 3\r\n"
                       "0,2,255,t,0,0,2,8421376\r\n0\r\n";
    const struct {
        float x, y;
        const char* alt;
    } points[] = {{20, 30, "-777"}, {60, 30, "0"}, {100, 30, ""}, {140, 30, "500"}, {180, 30, "500"}};
    for (const auto& p : points) {
        float lon = 0, lat = 0;
        s.At(p.x, p.y, lon, lat);
        text += Num(lat) + "," + Num(lon) + ",0," + p.alt + ",,,\r\n";
    }
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "mista.plt", text));
    RouteArrays a;
    RouteJob job = s.Job(s.folder + "mista.plt", 500);
    job.useFileAltitude = true;
    job.outputPath = s.folder + "mista.kml";
    const RouteRunOutcome o = RunRouteJob(job, a);
    ASSERT_EQ(o.end, RouteRunEnd::Completed);
    EXPECT_NE(o.notice.find(L("Pontos sem altitude no arquivo (terreno usado): ") + "2"), std::string::npos) << o.notice;
    float lon60 = 0, lat60 = 0, lon140 = 0, lat140 = 0;
    s.At(60, 30, lon60, lat60);
    s.At(140, 30, lon140, lat140);
    int zero = 0, terrain = 0, fileHigh = 0;
    for (int32_t i = 1; i <= a.Count(); ++i) {
        const size_t k = static_cast<size_t>(i);
        const double lon = a.RouteLon[k];
        if (lon < lon60 - 1e-6) {
            // From the first point (none) toward the second: no altitude.
            EXPECT_FALSE(a.HasFileAltitude(k)) << i;
        } else if (std::fabs(lon - lon60) < 1e-5) {
            EXPECT_TRUE(a.HasFileAltitude(k)) << i;  // 0 m is an altitude
            EXPECT_EQ(a.RouteAltitude[k], 0) << i;
            ++zero;
        } else if (lon < lon140 - 1e-6) {
            EXPECT_FALSE(a.HasFileAltitude(k)) << i;
        } else {
            EXPECT_TRUE(a.HasFileAltitude(k)) << i;
            EXPECT_NEAR(a.RouteAltitude[k], 500, 1e-3) << i;
            ++fileHigh;
        }
        if (!a.HasFileAltitude(k)) {
            EXPECT_EQ(a.RouteAltitude[k], 300) << i;
            ++terrain;
        }
    }
    EXPECT_EQ(zero, 1);
    EXPECT_GT(terrain, 3);
    EXPECT_GT(fileHigh, 3);
    const std::string kml = test::ReadFileBytes(s.folder + "mista.kml");
    EXPECT_NE(kml.find("<description>" + LangToUtf8(TwoRayModeText(TwoRayMode)) + "</description>"), std::string::npos);
    // The track keeps its absolute altitudes; the points without one stand on the terrain there.
    EXPECT_EQ(Count(kml, "<LineString><altitudeMode>absolute</altitudeMode>"), 1u);
    const std::vector<std::string> coords = KmlCoordinates(kml);
    ASSERT_GE(coords.size(), 5u);
    EXPECT_EQ(CoordinateAltitude(coords[0]), 310);  // "-777": terrain + antenna
    EXPECT_EQ(CoordinateAltitude(coords[1]), 10);   // 0 m + antenna
    EXPECT_EQ(CoordinateAltitude(coords[2]), 310);  // empty
    EXPECT_EQ(CoordinateAltitude(coords[3]), 510);
}

// NMEA logs with stretches without a fix: RMC "V", GGA quality 0 and empty position fields are
// counted in the run's notice, and their lines repeat the last fix.
TEST(RouteInputs, NoFixSentencesAreCountedInTheNotice) {
    test::RouteScope s;
    float lon0 = 0, lat0 = 0, lon1 = 0, lat1 = 0;
    s.At(30, 100, lon0, lat0);
    s.At(170, 100, lon1, lat1);
    auto nmea = [](double v, int degDigits, char pos, char neg) {
        const double a = std::fabs(v);
        const int d = static_cast<int>(a);
        char b[40];
        std::snprintf(b, sizeof b, "%0*d%07.4f,%c", degDigits, d, (a - d) * 60, v >= 0 ? pos : neg);
        return std::string(b);
    };
    for (const bool rmc : {true, false}) {
        SCOPED_TRACE(rmc ? "RMC" : "GGA");
        std::string log;
        int noFix = 0;
        for (int i = 0; i <= 20; ++i) {
            const double f = i / 20.0;
            const std::string lat = nmea(lat0 + (lat1 - lat0) * f, 2, 'N', 'S');
            const std::string lon = nmea(lon0 + (lon1 - lon0) * f, 3, 'E', 'W');
            const bool fix = i < 6 || i > 12;
            const bool empty = i == 9 || i == 10;
            if (!fix) ++noFix;
            const std::string la = empty ? "," : lat, lo = empty ? "," : lon;
            if (rmc)
                log += test::NmeaSentence("GPRMC,1200" + std::to_string(10 + i) + "," + (fix ? "A" : "V") + "," + la + "," +
                                          lo + ",0.0,0.0,010120,,") + "\r\n";
            else
                log += test::NmeaSentence("GPGGA,1200" + std::to_string(10 + i) + "," + la + "," + lo + "," +
                                          (fix ? "1" : "0") + ",08,1.0,10.0,M,0.0,M,,") + "\r\n";
        }
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "gps.txt", log));
        RouteArrays a;
        const RouteRunOutcome o = RunRouteJob(s.Job(s.folder + "gps.txt", 200), a);
        ASSERT_EQ(o.end, RouteRunEnd::Completed);
        EXPECT_NE(o.notice.find(L("Sentenças NMEA sem posição válida: ") + std::to_string(noFix)), std::string::npos)
            << o.notice;
        EXPECT_EQ(o.notice.find(L("Pontos sem altitude")), std::string::npos) << o.notice;
    }
}

namespace {


// Profiles the model was handed with a sample below 150 m (none lies so low near the route but a
// void's stand-in), and all calls; 20 microseconds a call, so that every worker of a run gets
// points on a busy host.
std::atomic<int> gLowProfiles{0}, gCalls{0};
int32_t LowSampleLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    double lowest = 1e9;
    for (int i = 0; i <= n; ++i) lowest = std::min(lowest, profile[3 + i]);
    if (lowest < 150) ++gLowProfiles;
    ++gCalls;
    std::this_thread::sleep_for(std::chrono::microseconds(20));
    const double loss = 120 + 0.01 * n + 0.01 * profile[3 + n / 2];
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

}  // namespace

// A database route across the sample tile's void block and on over a missing tile: no level is
// computed over a void sample; those points read "sem dados" in the route data, have no
// placemark and no path, and the notice counts them; every thread count gives the same bytes.
TEST(RouteInputs, DatabaseRoutesThroughTheSampleTilesVoidGiveNoLevelThere) {
    test::RouteScope s;
    const test::SampleTileScope tile;
    ASSERT_TRUE(tile.ok);
    SetLRnewOverride(&LowSampleLRnew);
    const std::string route = test::SampleTileScope::RouteAcrossTheVoid(s.folder);
    ASSERT_FALSE(route.empty());
    for (const int16_t mode : {int16_t{1}, int16_t{2}}) {
        SCOPED_TRACE(mode);
        ElevDataMode = mode;
        std::string digest;
        for (const int threads : {1, 0}) {
            SCOPED_TRACE(threads);
            CoverageThreads = threads;
            gLowProfiles = 0;
            gCalls = 0;
            std::string bytes;
            for (const char* out : {"vazio_dados.txt", "vazio_dados.kml"}) {
                RouteArrays a;
                RouteJob job = s.Job(route, 400);
                job.picture = test::BoxGeoref(-42.7, -41.9, -22.7, -22.3, 400, 200);
                job.outputPath = s.folder + out;
                const RouteRunOutcome o = RunRouteJob(job, a);
                ASSERT_EQ(o.end, RouteRunEnd::Completed);
                if (threads == 0 && WorkerSlots() > 1) {
                    EXPECT_GT(o.workers, 1);
                }
                int noData = 0, inVoid = 0, pastTile = 0, paths = 0;
                for (int32_t i = 1; i <= a.Count(); ++i) {
                    const size_t k = static_cast<size_t>(i);
                    if (a.HasPath(k)) ++paths;
                    if (!a.NoData(k)) continue;
                    ++noData;
                    EXPECT_FALSE(a.HasPath(k));
                    EXPECT_EQ(a.RouteMargin[k], 0);
                    if (a.RouteLon[k] > -42.51f && a.RouteLon[k] < -42.49f) ++inVoid;
                    if (a.RouteLon[k] > -42) ++pastTile;
                }
                EXPECT_GT(inVoid, 2);
                EXPECT_GT(pastTile, 2);
                EXPECT_GT(paths, 50);
                // Counted in route points, named so beside the file's counts.
                EXPECT_NE(o.notice.find(L("Pontos sem dados de elevação no perfil (sem nível): ") + std::to_string(noData) +
                                        L(" de ") + std::to_string(a.Count()) + L(" pontos do percurso")),
                          std::string::npos)
                    << o.notice;
                const std::string data = test::ReadFileBytes(job.outputPath);
                if (std::string(out).find("kml") != std::string::npos) {
                    EXPECT_EQ(Count(data, "<Placemark>\r\n<name>"), static_cast<size_t>(paths));
                } else {
                    // The two file lines: the first has data, the last lies past the tile.
                    const auto records = test::TrackRecords(data);
                    ASSERT_EQ(records.size(), 2u);
                    EXPECT_NE(records[0][6], L("sem dados"));
                    EXPECT_EQ(records[1][6], L("sem dados"));
                    EXPECT_EQ(records[1][7], L("sem dados"));
                    // Its radio distance is the real one, not 000,000.
                    std::string distance = records[1][4];
                    CommaToDot(distance);
                    EXPECT_GT(std::atof(distance.c_str()), 1.0) << records[1][4];
                }
                bytes += data;
                auto add = [&](const auto& v) {
                    bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(v[0]));
                };
                add(a.RouteMargin), add(a.RouteDistance), add(a.RouteAzimuth), add(a.RouteElevAngle);
                add(a.RouteAltitude), add(a.RouteNoData), add(a.RoutePath);
            }
            // Not one profile with a void's stand-in reached the model.
            EXPECT_EQ(gLowProfiles.load(), 0);
            EXPECT_GT(gCalls.load(), 100);
            if (digest.empty()) {
                digest = bytes;
            } else {
                EXPECT_TRUE(bytes == digest) << "the thread counts differ";
            }
        }
    }
    CoverageThreads = 0;
}

// A worker's tile readers (with their block cache) give the program's own altitudes bit for bit,
// on four threads at once, over the tile, its void and a missing tile.
TEST(DatabaseReaders, AWorkersReadersGiveTheProgramsAltitudes) {
    const test::SampleTileScope tile;
    ASSERT_TRUE(tile.ok);
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 4000; ++i)
        points.emplace_back(-22.98 + 0.9 * std::fmod(i * 0.618034, 1.0), -42.99 + 1.1 * std::fmod(i * 0.414214, 1.0));
    for (int i = 0; i < 199; ++i) points.emplace_back(-22.5 + 0.0001 * (i % 20) - 0.001, -42.5 + 0.0001 * (i / 20) - 0.0005);
    std::vector<float> own(points.size());
    std::vector<int16_t> ownLayer(points.size());
    for (size_t i = 0; i < points.size(); ++i) ownLayer[i] = GetDatabaseElevation(points[i].first, points[i].second, own[i]);
    int voids = 0, missing = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (ownLayer[i] < 0) ++(points[i].second > -42 ? missing : voids);
    EXPECT_GT(voids, 10);
    EXPECT_GT(missing, 100);
    std::vector<std::unique_ptr<DatabaseReaders>> readers;
    for (int t = 0; t < 4; ++t) readers.push_back(std::make_unique<DatabaseReaders>());
    std::vector<std::vector<float>> got(4, std::vector<float>(points.size()));
    std::vector<std::vector<int16_t>> layers(4, std::vector<int16_t>(points.size()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const DatabaseReaderUse use(*readers[static_cast<size_t>(t)]);
            for (size_t i = 0; i < points.size(); ++i) {
                // Each thread in an order of its own (7919 is prime to the count).
                const size_t k = (i * 7919 + static_cast<size_t>(t) * 1013) % points.size();
                layers[static_cast<size_t>(t)][k] = GetDatabaseElevation(points[k].first, points[k].second,
                                                                          got[static_cast<size_t>(t)][k]);
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(layers[static_cast<size_t>(t)], ownLayer) << t;
        EXPECT_EQ(std::memcmp(got[static_cast<size_t>(t)].data(), own.data(), own.size() * sizeof(float)), 0) << t;
    }
    // The program's own readers are untouched by the workers': their file stays the one they read.
    EXPECT_TRUE(SrtmTileOpen());
}

}  // namespace vantrel
