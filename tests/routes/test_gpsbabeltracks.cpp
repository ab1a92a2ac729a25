// Drive tests from the files gpsbabel writes of one GPX track with elevations at every point, at
// some, at none, and far below the ground: OziExplorer tracks (-o ozi), NMEA logs (-o nmea, also
// as a "$GN" receiver with CR LF) and TAB text (-o xcsv), through the route engine (box "Utilizar
// altitude do arquivo" off and on, with the data file) and through best sites "Com posições".
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <cstring>

#include "bestscope.h"
#include "core/lang.h"
#include "routes/bestsites.h"
#include "routes/routefiles.h"
#include "babeltracks.h"
#include "routescope.h"

namespace vantrel {
namespace {

using test::Babel;
using test::Ele;
using test::EleAt;
using test::EleName;
using test::Form;
using test::FormName;
using test::TrackAcross;


double LocaleNumber(std::string t) {
    for (char& c : t)
        if (c == ',') c = '.';
    return std::strtod(t.c_str(), nullptr);
}

// Loss 140 dB + 0.1 dB per interval, less 0.02 dB per metre of the receiving end's ground above
// 100 m: a mobile put at a file altitude above the terrain is reached from more cells.
int32_t BestGroundLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* record) {
    const int n = static_cast<int>(profile[1]);
    const double loss = 140 + 0.1 * n - 0.02 * (profile[3 + n] - 100);
    std::memcpy(record + 92, &loss, 8);
    return 0;
}

const Form kForms[] = {Form::Ozi, Form::Nmea, Form::NmeaGn, Form::Tab};
const Ele kEles[] = {Ele::All, Ele::Some, Ele::None, Ele::Below};

}  // namespace

// The route engine over every file: the same route points from every form; points without an
// altitude stand on the terrain and are counted; the odometer of the strip (the arrays) and of the
// data file climbs only between known altitudes, so the mixed track's equals the full track's.
TEST(GpsbabelTracks, RouteEngineReadsEveryFormAndEveryMissingAltitude) {
    test::RouteScope s;
    constexpr int kPointsOnTrack = 36;
    const auto track = TrackAcross(*s.pic, kPointsOnTrack, 20, 180, 100, 120);
    if (Babel(s.folder, track, Ele::All, Form::Ozi).empty()) GTEST_SKIP() << "gpsbabel is not installed";
    struct Run {
        double odometer = 0, dataOdometer = 0;
        int32_t points = 0;
    };
    Run runs[4][4][2];
    for (const Form f : kForms)
        for (const Ele e : kEles) {
            const std::string route = Babel(s.folder, track, e, f);
            ASSERT_FALSE(route.empty());
            const bool nmea = f == Form::Nmea || f == Form::NmeaGn;
            for (const bool box : {false, true}) {
                SCOPED_TRACE(std::string(FormName(f)) + ", elevations " + EleName(e) + (box ? ", box on" : ", box off"));
                RouteArrays a;
                RouteJob job = s.Job(route);
                job.useFileAltitude = box;
                job.outputPath = s.folder + "dados.txt";
                const RouteRunOutcome o = RunRouteJob(job, a);
                ASSERT_EQ(o.end, RouteRunEnd::Completed) << o.notice;
                // Points without an altitude are named, counted once per file point.
                const int missing = nmea || e == Ele::All || e == Ele::Below ? 0 : e == Ele::Some ? kPointsOnTrack / 3 : kPointsOnTrack;
                EXPECT_EQ(o.notice.find(L("Pontos sem altitude")) != std::string::npos, missing > 0) << o.notice;
                if (missing > 0) { EXPECT_NE(o.notice.find(MissingAltitudesNotice(missing, kPointsOnTrack)), std::string::npos) << o.notice; }
                // Altitudes far below the ground are counted, and used as asked.
                const bool below = e == Ele::Below && !nmea;
                EXPECT_EQ(o.notice.find(L("Altitudes implausíveis")) != std::string::npos, below) << o.notice;
                for (int32_t i = 1; i <= a.Count(); ++i) {
                    const size_t k = static_cast<size_t>(i);
                    if (box && a.HasFileAltitude(k) && !nmea) {
                        EXPECT_EQ(a.RouteAltitude[k], a.RouteFileAlt[k]) << i;
                    } else {
                        // No altitude, or the box off: the terrain, never 0 m.
                        EXPECT_EQ(a.RouteAltitude[k], 100) << i;
                    }
                    if (nmea) { EXPECT_FALSE(a.HasFileAltitude(k)) << i; }
                }
                const auto records = test::TrackRecords(test::ReadFileBytes(job.outputPath));
                ASSERT_FALSE(records.empty());
                Run& r = runs[static_cast<int>(f)][static_cast<int>(e)][box ? 1 : 0];
                r.points = a.Count();
                r.odometer = a.RouteOdometer.back();
                r.dataOdometer = LocaleNumber(records.back()[3]);
            }
        }
    const Run& base = runs[0][static_cast<int>(Ele::None)][0];
    ASSERT_GT(base.points, 50);
    for (const Form f : kForms)
        for (const Ele e : kEles)
            for (int box = 0; box < 2; ++box) {
                SCOPED_TRACE(std::string(FormName(f)) + ", elevations " + EleName(e) + (box ? ", box on" : ", box off"));
                const Run& r = runs[static_cast<int>(f)][static_cast<int>(e)][box];
                // Every form gives the same route; the odometer does not depend on the box.
                EXPECT_NEAR(r.points, base.points, 2);
                EXPECT_NEAR(r.odometer, runs[static_cast<int>(f)][static_cast<int>(e)][0].odometer, 1e-6);
                // No altitude <= some <= all, and the climb of the full track is 70 m in 16 km: the
                // mixed track is within it (a missing altitude read as 0 m would add kilometres).
                const Run& none = runs[static_cast<int>(f)][static_cast<int>(Ele::None)][box];
                const Run& all = runs[static_cast<int>(f)][static_cast<int>(Ele::All)][box];
                EXPECT_LE(none.odometer, r.odometer + 1e-4);
                if (e != Ele::Below) { EXPECT_LE(r.odometer, all.odometer + 1e-4); }
                EXPECT_NEAR(r.odometer, none.odometer, 0.01);
                EXPECT_NEAR(r.dataOdometer, none.dataOdometer, 0.01);
                EXPECT_NEAR(r.dataOdometer, r.odometer, 0.5);
            }
}

// Best sites "Com posições" over the same files: the box off puts every position on the terrain;
// the box on takes the file's altitude where the file has one, and a position without one counts
// as with the box off. A track without elevations gives the box-off counts cell for cell.
TEST(GpsbabelTracks, BestSitesCountsWithAndWithoutFileAltitudes) {
    test::BestScope s;
    SetLRnewOverride(&BestGroundLRnew);
    constexpr int kPositions = 12;
    const auto track = TrackAcross(*s.pic, kPositions, 15, 185, 30, 170);
    if (Babel(s.folder, track, Ele::All, Form::Ozi).empty()) GTEST_SKIP() << "gpsbabel is not installed";
    std::vector<uint16_t> offHits;
    for (const Form f : kForms)
        for (const Ele e : kEles) {
            const std::string file = Babel(s.folder, track, e, f);
            ASSERT_FALSE(file.empty());
            const bool nmea = f == Form::Nmea || f == Form::NmeaGn;
            SCOPED_TRACE(std::string(FormName(f)) + ", elevations " + EleName(e));
            std::vector<BestSitePosition> positions;
            const PositionFileRead read = ReadBestSitesPositions(file, positions);
            ASSERT_EQ(read.end, PositionFileEnd::Read) << read.message;
            ASSERT_EQ(positions.size(), static_cast<size_t>(kPositions));
            for (size_t i = 0; i < positions.size(); ++i) {
                EXPECT_NEAR(positions[i].lat, track[i].second, 1e-5);
                EXPECT_NEAR(positions[i].lon, track[i].first, 1e-5);
                double ele = 0;
                const bool has = !nmea && EleAt(e, static_cast<int>(i), ele);
                EXPECT_EQ(positions[i].hasAlt, has) << i;
                if (has) { EXPECT_NEAR(positions[i].alt, ele, 0.2) << i; }  // feet and back in the line file
            }
            BestSites(file, 50, 100, false, false);
            const std::vector<uint16_t> off = LastBestSites.hits;
            ASSERT_TRUE(LastBestSites.completed);
            EXPECT_EQ(LastBestSites.evaluated, kPositions);
            if (offHits.empty()) offHits = off;
            EXPECT_EQ(off, offHits);  // the box off: every form and every file alike
            BestSites(file, 50, 100, false, true);
            ASSERT_TRUE(LastBestSites.completed);
            EXPECT_EQ(LastBestSites.evaluated, kPositions);
            const std::vector<uint16_t>& on = LastBestSites.hits;
            ASSERT_EQ(on.size(), off.size());
            const bool noAltitude = nmea || e == Ele::None;
            int64_t sumOn = 0, sumOff = 0;
            for (size_t i = 0; i < on.size(); ++i) {
                sumOn += on[i];
                sumOff += off[i];
                // Positions at 1000 m are reached from at least the cells that reach them on the
                // ground; far below it, from at most those.
                if (e == Ele::Below && !nmea) {
                    EXPECT_LE(on[i], off[i]) << i;
                } else {
                    EXPECT_GE(on[i], off[i]) << i;
                }
            }
            if (noAltitude) {
                EXPECT_EQ(on, off);
            } else if (e == Ele::Below) {
                EXPECT_LT(sumOn, sumOff);
                EXPECT_EQ(LastBestSites.implausibleAltitudes, kPositions);
                EXPECT_NE(StatusText().find(ImplausibleAltitudesNotice(kPositions, kPositions)), std::string::npos) << StatusText();
            } else {
                EXPECT_GT(sumOn, sumOff);
            }
            if (!nmea && e == Ele::Some) {
                EXPECT_EQ(LastBestSites.missingAltitudes, kPositions / 3);
                EXPECT_NE(StatusText().find(MissingAltitudesNotice(kPositions / 3, kPositions)), std::string::npos) << StatusText();
            }
        }
}

// Files the route window cannot read say so, by name, in the one message box and the status
// line: gpsbabel's GPX, KML, comma-separated values and OziExplorer route and waypoint files, a
// binary file and a log of proprietary sentences alone. Never "Menos de 2 pontos".
TEST(GpsbabelTracks, FilesThatAreNoRouteSaySo) {
    test::RouteScope s;
    const QString babel = QStandardPaths::findExecutable("gpsbabel");
    if (babel.isEmpty()) GTEST_SKIP() << "gpsbabel is not installed";
    float lon = 0, lat = 0;
    s.At(60, 60, lon, lat);
    const std::string gpx = s.folder + "pontos.gpx";
    ASSERT_TRUE(test::WriteFileBytes(
        gpx, "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
             "<wpt lat=\"" + test::Num(lat) + "\" lon=\"" + test::Num(lon) + "\"><name>W1</name></wpt>\n"
             "<rte><name>r</name><rtept lat=\"" + test::Num(lat) + "\" lon=\"" + test::Num(lon) + "\"><name>R1</name></rtept>"
             "<rtept lat=\"" + test::Num(lat - 0.01) + "\" lon=\"" + test::Num(lon + 0.01) + "\"><name>R2</name></rtept></rte>\n"
             "<trk><name>t</name><trkseg><trkpt lat=\"" + test::Num(lat) + "\" lon=\"" + test::Num(lon) + "\"/>"
             "<trkpt lat=\"" + test::Num(lat - 0.01) + "\" lon=\"" + test::Num(lon + 0.01) + "\"/></trkseg></trk>\n</gpx>\n"));
    auto convert = [&](const QString& format, const std::string& out) {
        QProcess p;
        p.start(babel, {"-i", "gpx", "-f", PathToQ(gpx), "-o", format, "-F", PathToQ(out)});
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(convert("kml", s.folder + "rota.kml"));
    ASSERT_TRUE(convert("unicsv", s.folder + "rota.csv"));
    ASSERT_TRUE(convert("ozi", s.folder + "ozi.plt"));  // also ozi.rte and ozi.wpt
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "binario.plt", std::string("\x00\x01OZI\xff\x10-22.5\t-43.2\n", 15)));
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "proprietario.txt",
                                     test::NmeaSentence("PGRMZ,246,f,3") + "\r\n" +
                                         test::NmeaSentence("PGRMC,120000,A,2230.0,S,04315.0,W,0,0,010124,,") + "\r\n"));
    for (const char* name : {"pontos.gpx", "rota.kml", "rota.csv", "ozi.rte", "ozi.wpt", "binario.plt", "proprietario.txt"}) {
        SCOPED_TRACE(name);
        test::ScriptedUi().Clear();
        RouteArrays a;
        const RouteRunOutcome o = RunRouteJob(s.Job(s.folder + name), a);
        const std::string said = L("formato de arquivo não reconhecido: ") + name;
        EXPECT_EQ(o.end, RouteRunEnd::NoResult);
        EXPECT_EQ(o.message, said);
        EXPECT_EQ(o.notice, said);
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(o.notice.find(L("Menos de 2 pontos")), std::string::npos);
        // Best sites names them as well.
        std::vector<BestSitePosition> positions;
        if (std::string(name).find(".plt") != std::string::npos || std::string(name).find(".txt") != std::string::npos) {
            const PositionFileRead read = ReadBestSitesPositions(s.folder + name, positions);
            EXPECT_EQ(read.end, PositionFileEnd::Failed);
            EXPECT_TRUE(positions.empty());
        }
    }
    // gpsbabel's track of the same file is a route.
    RouteArrays a;
    EXPECT_EQ(RunRouteJob(s.Job(s.folder + "ozi.plt"), a).end, RouteRunEnd::Completed);
}

}  // namespace vantrel
