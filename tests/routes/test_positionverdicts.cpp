// One table of position files, gpsbabel's made at test time and the forms a user meets beside
// them (a head count of 0 or larger than the file, decimal commas, a fix-less sentence last, a GPX
// file), read by every window that reads one: the route window's run, best sites "Com posições"
// and, for the NMEA logs, the GPS log replay. The same positions, counts and notices in each.
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

#include "../live/livetest.h"
#include "babeltracks.h"
#include "core/lang.h"
#include "coverage/covglobals.h"
#include "live/livesources.h"
#include "pictures/mapcolors.h"
#include "routes/bestsites.h"
#include "routes/routefiles.h"
#include "routescope.h"
#include "scriptedkeep.h"

namespace vantrel {
namespace {

using test::Babel;
using test::Ele;
using test::Form;

struct Row {
    std::string what;
    std::string file;
    bool nmea = false;
    std::string notice;  // the file's notice in every window ("" none)
    bool gga = false;    // a GGA log: the replay in GGA mode
};

// The file with its line (from 0) replaced, or with a line added at its end (line -1).
std::string Edited(const std::string& from, const std::string& to, int line, const std::string& text) {
    std::vector<std::string> lines = test::SplitText(test::ReadFileBytes(from), '\n');
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (line < 0) lines.push_back(text);
    else lines[static_cast<size_t>(line)] = text;
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    test::WriteFileBytes(to, out);
    return to;
}

// The fixes a route reader takes from the file, in order.
std::vector<RoutePoint> ReaderFixes(const std::string& file) {
    std::vector<RoutePoint> fixes;
    RouteReader reader;
    std::string error;
    if (!reader.Open(file, error)) return fixes;
    RoutePoint p;
    for (int64_t i = 1; i <= reader.Count() && reader.ReadLine(p); ++i)
        if (reader.LineGavePosition()) fixes.push_back(p);
    return fixes;
}

}  // namespace

TEST(PositionVerdicts, OneTableThroughTheRouteWindowBestSitesAndTheReplay) {
    test::LiveEnv live;
    test::RouteScope s;
    test::ScriptedKeep keep;
    keep.answer = 3;
    constexpr int kFixes = 35;
    const auto track = test::TrackAcross(*s.pic, kFixes, 20, 180, 40, 160);
    if (Babel(s.folder, track, Ele::All, Form::Ozi).empty()) GTEST_SKIP() << "gpsbabel is not installed";
    const std::string some = MissingAltitudesNotice(kFixes / 3 + 1, kFixes);  // points 1, 4, ..., 34
    const std::string below = ImplausibleAltitudesNotice(kFixes, kFixes);
    std::vector<Row> rows;
    for (const Ele e : {Ele::All, Ele::Some, Ele::Below}) {
        const std::string notice = e == Ele::Some ? some : e == Ele::Below ? below : "";
        const std::string name = test::EleName(e);
        const std::string ozi = Babel(s.folder, track, e, Form::Ozi);
        const std::string tab = Babel(s.folder, track, e, Form::Tab);
        ASSERT_FALSE(ozi.empty());
        ASSERT_FALSE(tab.empty());
        rows.push_back({"ozi " + name, ozi, false, notice});
        rows.push_back({"ozi head count 0 " + name, Edited(ozi, s.folder + "zero_" + name + ".plt", 5, "0"), false, notice});
        rows.push_back({"ozi head count past the file " + name, Edited(ozi, s.folder + "mais_" + name + ".plt", 5, "9999"),
                        false, notice});
        rows.push_back({"ozi head count past 99,999 " + name,
                        Edited(ozi, s.folder + "enorme_" + name + ".plt", 5, "2000000000"), false, notice});
        rows.push_back({"ozi, a last line that is no position " + name,
                        Edited(ozi, s.folder + "fim_" + name + ".plt", -1, "fim,,0,0,,,"), false, notice});
        rows.push_back({"xcsv tab " + name, tab, false, notice});
        rows.push_back({"xcsv tab, a last line that is no position " + name,
                        Edited(tab, s.folder + "fim_" + name + ".txt", -1, "fim"), false, notice});
        std::string commas = test::ReadFileBytes(tab);
        for (char& c : commas)
            if (c == '.') c = ',';
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "virgulas_" + name + ".txt", commas));
        rows.push_back({"xcsv tab, decimal commas " + name, s.folder + "virgulas_" + name + ".txt", false, notice});
    }
    const std::string nmea = Babel(s.folder, track, Ele::None, Form::Nmea);
    const std::string gn = Babel(s.folder, track, Ele::None, Form::NmeaGn);
    ASSERT_FALSE(nmea.empty());
    ASSERT_FALSE(gn.empty());
    rows.push_back({"nmea", nmea, true, ""});
    rows.push_back({"nmea GN CRLF", gn, true, ""});
    {
        // The GGA sentences alone, a fix of quality 0 last.
        std::string gga;
        for (const std::string& line : test::SplitText(test::ReadFileBytes(nmea), '\n'))
            if (line.rfind("$GPGGA", 0) == 0) gga += line + "\r\n";
        gga += test::NmeaSentence("GPGGA,110000,2230.000,S,04312.000,W,0,00,0.0,0.000,M,0.0,M,,") + "\r\n";
        ASSERT_TRUE(test::WriteFileBytes(s.folder + "gga.txt", gga));
        rows.push_back({"nmea GGA, quality 0 last", s.folder + "gga.txt", true,
                        L("Sentenças NMEA sem posição válida: ") + "1", true});
    }
    rows.push_back({"nmea, a fix-less RMC at (0, 0) last",
                    Edited(nmea, s.folder + "sem_fixo.txt", -1,
                           test::NmeaSentence("GPRMC,110000,V,0000.000,N,00000.000,E,0.0,0.0,010124,,")),
                    true, L("Sentenças NMEA sem posição válida: ") + "1"});

    CurrentPicture = s.pic;
    LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
    CovLinkDir = 0, CombCellSize = 20, CovSelectionOnly = 0, CovLegendPos = 0;
    CovFileName.clear();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what + ": " + row.file);
        const std::vector<RoutePoint> fixes = ReaderFixes(row.file);
        ASSERT_EQ(fixes.size(), size_t(kFixes));
        double length = 0;
        for (size_t i = 0; i < fixes.size(); ++i) {
            EXPECT_NEAR(fixes[i].lat, track[i].second, 1e-5) << i;
            EXPECT_NEAR(fixes[i].lon, track[i].first, 1e-5) << i;
            if (i > 0) length += RouteOdometerStep(fixes[i], fixes[i - 1]);
        }
        // The route window: from the first fix to the last, its odometer the length over the fixes.
        test::ScriptedUi().Clear();
        RouteArrays a;
        const RouteRunOutcome o = RunRouteJob(s.Job(row.file), a);
        ASSERT_EQ(o.end, RouteRunEnd::Completed) << o.notice;
        EXPECT_EQ(o.notice, row.notice);
        ASSERT_GT(a.Count(), kFixes);
        const size_t last = static_cast<size_t>(a.Count());
        EXPECT_NEAR(a.RouteLat[1], fixes.front().lat, 1e-5);
        EXPECT_NEAR(a.RouteLon[1], fixes.front().lon, 1e-5);
        EXPECT_NEAR(a.RouteLat[last], fixes.back().lat, 1e-5);
        EXPECT_NEAR(a.RouteLon[last], fixes.back().lon, 1e-5);
        EXPECT_NEAR(a.RouteOdometer.back(), length, 0.002) << "km";
        // Best sites: the same positions, all evaluated, the same notice.
        std::vector<BestSitePosition> positions;
        const PositionFileRead read = ReadBestSitesPositions(row.file, positions);
        ASSERT_EQ(read.end, PositionFileEnd::Read) << read.message;
        ASSERT_EQ(positions.size(), fixes.size());
        for (size_t i = 0; i < positions.size(); ++i) {
            EXPECT_EQ(positions[i].lat, static_cast<float>(fixes[i].lat)) << i;
            EXPECT_EQ(positions[i].lon, static_cast<float>(fixes[i].lon)) << i;
            EXPECT_EQ(positions[i].hasAlt, fixes[i].hasAlt && !row.nmea) << i;
        }
        BestSites(row.file, 50, 100, false, false);
        EXPECT_TRUE(LastBestSites.completed);
        EXPECT_EQ(LastBestSites.evaluated, kFixes);
        EXPECT_EQ(LastBestSites.notice, row.notice);
        EXPECT_EQ(StatusText(), L("Finalizado.") + (row.notice.empty() ? "" : " " + row.notice));
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        if (!row.nmea) continue;
        // The GPS log replay: the own unit steps through the same fixes, and no further.
        const float lon2 = Units[2].Lon, lat2 = Units[2].Lat;
        GPSunit = 2;
        GPSlog = row.file;
        GPSplay = 1;
        GPSstatus = gpsbit::Replay | gpsbit::Checksum | (row.gga ? gpsbit::Gga : 0);
        StartLivePositions();
        ASSERT_TRUE(GpsLogReading());
        SetLivePositionSources(&TheLivePositions());
        PollHost host;
        PollTimer timer(host, [&live] { return live.now; });
        std::vector<std::pair<float, float>> reached;
        for (int tick = 0; tick < 1000 && (GPSstatus & gpsbit::Replay); ++tick, live.now += 1.1) {
            timer.Tick();
            const std::pair<float, float> at{Units[2].Lat, Units[2].Lon};
            if (reached.empty() || reached.back() != at) reached.push_back(at);
        }
        SetLivePositionSources(nullptr);
        GPSstatus = 0;
        CloseGpsLog();
        Units[2].Lon = lon2, Units[2].Lat = lat2;
        // The unit's place before the first fix is no fix of the log.
        if (!reached.empty() && reached.front() == std::pair{lat2, lon2}) reached.erase(reached.begin());
        ASSERT_EQ(reached.size(), fixes.size());
        for (size_t i = 0; i < reached.size(); ++i) {
            EXPECT_EQ(reached[i].first, static_cast<float>(fixes[i].lat)) << i;
            EXPECT_EQ(reached[i].second, static_cast<float>(fixes[i].lon)) << i;
        }
    }

    // A file no window reads is named as such in both, never "Finalizado.".
    const std::string gpx = s.folder + "all_0.gpx";  // gpsbabel's source of the ozi file
    ASSERT_TRUE(QFile::exists(PathToQ(gpx)));
    const std::string said = L("formato de arquivo não reconhecido: ") + "all_0.gpx";
    test::ScriptedUi().Clear();
    RouteArrays a;
    EXPECT_EQ(RunRouteJob(s.Job(gpx), a).notice, said);
    test::ScriptedUi().Clear();
    BestSites(gpx, 50, 100, false, false);
    EXPECT_TRUE(LastBestSites.failed);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(said));
    EXPECT_EQ(StatusText(), said);
    // A file that is not there: both name it, alike.
    const std::string missing = s.folder + "nenhum.plt";
    test::ScriptedUi().Clear();
    EXPECT_EQ(RunRouteJob(s.Job(missing), a).message, PositionFileMissingText(missing));
    test::ScriptedUi().Clear();
    BestSites(missing, 50, 100, false, false);
    EXPECT_TRUE(LastBestSites.failed);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), LangToUtf8(PositionFileMissingText(missing)));
    // A track that lies off the elevation map: best sites evaluates nothing and says so.
    ASSERT_TRUE(test::WriteFileBytes(s.folder + "longe.txt", "10.0\t10.0\t5\r\n10.1\t10.1\t5\r\n"));
    test::ScriptedUi().Clear();
    BestSites(s.folder + "longe.txt", 50, 100, false, false);
    EXPECT_FALSE(LastBestSites.completed);
    EXPECT_EQ(LastBestSites.evaluated, 0);
    const std::string offMap = L("Nenhuma posição do arquivo sobre o mapa de elevação: ") + "longe.txt";
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(StatusText(), offMap);
}

}  // namespace vantrel
