// Receivers of every satellite system: the NMEA logs gpsbabel wrote of a track across the sample
// map (tests/live/data, README there), with the GP, GN, GL, GA, GB and BD talkers, read through a
// pseudo-terminal in RMC and GGA mode and replayed from the GPS log; proprietary sentences.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/text.h"
#include "core/paths.h"
#include "geo/georef.h"
#include "geo/nmea.h"
#include "livetest.h"
#include "pictures/netoverlays.h"
#include "mapworld.h"
#include "network/netopen.h"
#include "routes/routefiles.h"
#include "terrain/mapfile.h"
#include "../pictures/pichost.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

const char* const kTalkers[] = {"gp", "gn", "gl", "ga", "gb", "bd"};

}  // namespace

TEST(NmeaTalker, KindOfEverySentence) {
    struct Case {
        const char* sentence;
        const char* kind;
    };
    for (const Case c : {Case{"$GPRMC,1", "RMC"}, Case{"$GNGGA,1", "GGA"}, Case{"$BDRMC,", "RMC"},
                         Case{"$GQGGA", "GGA"}, Case{"$GIRMC,1", "RMC"}, Case{"$IIRMC,1", ""}, Case{"$GXRMC,1", ""}, Case{"$gnrmc,1", ""}, Case{"$GPrmc,1", ""}, Case{"$GPRMC*4B", "RMC"}, Case{"$GPGSV,1", "GSV"},
                         Case{"$PGRMC,1", ""}, Case{"$PMTKRMC,1", ""}, Case{"$GRMC,1", ""}, Case{"$GPXRMC,1", ""},
                         Case{"$GP1MC,1", ""}, Case{"GPRMC,1", ""}, Case{"$GPRM", ""}, Case{"", ""}}) {
        SCOPED_TRACE(c.sentence);
        EXPECT_EQ(NmeaKind(c.sentence), c.kind);
    }
}

TEST(NmeaTalker, EveryTalkerMovesTheOwnUnitThroughThePseudoTerminal) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    PictureEnv pictures;
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    ASSERT_TRUE(OpenMapFile(bin + "samples/sample.map"));
    frmPic* pic = OpenPicture(bin + "samples/sample.bmp", 2, false);
    ASSERT_NE(pic, nullptr);
    SetMapCorners(*pic);
    InstallNetOverlays();
    QImage before;
    for (const char* talker : kTalkers) {
        for (const bool gga : {false, true}) {
            SCOPED_TRACE(std::string(talker) + (gga ? " GGA" : " RMC"));
            const std::vector<std::string> lines = LogLines(talker);
            ASSERT_EQ(lines.size(), size_t(3 * kPoints));
            LiveEnv env;
            GPSstatus = gpsbit::Receiver | gpsbit::Checksum | gpsbit::Track | (gga ? gpsbit::Gga : 0);
            GPSunit = 1;
            GPSdevice = pty.path;
            StartLivePositions();
            ASSERT_TRUE(GpsPortOpen());
            if (before.isNull()) before = pic->Picture1->screenImage(true);
            for (int i = 0; i < kPoints; ++i) {
                ASSERT_TRUE(pty.Write(lines[3 * i] + "\r\n" + lines[3 * i + 1] + "\r\n" + lines[3 * i + 2] + "\r\n"));
                EXPECT_TRUE(PumpUntil([&] {
                    PollGps();
                    return AtPoint(kTrack[i]);
                })) << "point " << i << " at " << Units[1].Lat << " " << Units[1].Lon;
                DrawUnits(1, 2);
            }
            // A proprietary sentence ending in RMC moves nothing.
            UnitsMoved = false;
            ASSERT_TRUE(pty.Write(Nmea("PGRMC,130009.000,A,2230.000,S,04700.000,W,0,0,100524,,") + "\r\n" +
                                  Nmea("PMTKRMC,130009.000,A,2230.000,S,04700.000,W,0,0,100524,,") + "\r\n"));
            PumpUntil([&] { return PollGps() && NmeaBuffer.text.rfind("$PMTK", 0) == 0; }, 1000);
            EXPECT_FALSE(UnitsMoved);
            EXPECT_TRUE(AtPoint(kTrack[kPoints - 1]));
            CloseGpsPort();
            tcflush(pty.slave, TCIFLUSH);
        }
    }
    // The track points were drawn over the sample map where the unit went.
    const QImage shown = pic->Picture1->screenImage(true);
    EXPECT_TRUE(shown.save(QString::fromStdString(ArtifactDir() + "/gps_talkers_sample_track.png")));
    for (const Point& p : kTrack) {
        float x = 0, y = 0;
        ASSERT_TRUE(LatLonToPixel(pic->Georef(), float(p.lon), float(p.lat), x, y));
        bool changed = false;
        for (int dy = -2; dy <= 2 && !changed; ++dy)
            for (int dx = -2; dx <= 2 && !changed; ++dx)
                changed = shown.pixel(int(x) + dx, int(y) + dy) != before.pixel(int(x) + dx, int(y) + dy);
        EXPECT_TRUE(changed) << p.lat << " " << p.lon;
    }
    ClearMap();
}

TEST(NmeaTalker, ReplayStepsAtEveryTalker) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    for (const char* talker : kTalkers) {
        SCOPED_TRACE(talker);
        LiveEnv env;
        // The GPS log as the receiver writes it: each sentence without its "*".
        const std::string path = folder + talker + "_gps.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << GpsLogHeader() << "\r\n";
            for (std::string line : LogLines(talker)) out << line.erase(line.find('*'), 1) << "\r\n";
        }
        GPSunit = 1;
        GPSlog = path;
        GPSplay = 1;
        GPSstatus = gpsbit::Replay;
        StartLivePositions();
        ASSERT_TRUE(GpsLogReading());
        SetLivePositionSources(&TheLivePositions());
        PollHost host;
        PollTimer timer(host, [&env] { return env.now; });
        // Steps end at RMC 0, GGA 0, (GSA, RMC 1), GGA 1, ...: RMC k is reached by step 2k + 1.
        for (int step = 1; step <= 2 * kPoints; ++step) {
            timer.Tick();
            env.now += 1.1;
            const int reached = (step - 1) / 2;
            EXPECT_TRUE(AtPoint(kTrack[reached])) << "step " << step;
        }
        for (int i = 0; i < 3; ++i, env.now += 1.1) timer.Tick();
        EXPECT_EQ(GPSstatus & gpsbit::Replay, 0);
    }
}

namespace {

// An RMC body with a valid fix at a point of the track.
std::string RmcAt(const Point& p) {
    auto angle = [](double v, int degreeDigits) {
        const double a = std::fabs(v);
        const int deg = static_cast<int>(a);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*d%07.4f", degreeDigits, deg, (a - deg) * 60);
        return std::string(buf);
    };
    return "GPRMC,120000,A," + angle(p.lat, 2) + (p.lat < 0 ? ",S," : ",N,") + angle(p.lon, 3) +
           (p.lon < 0 ? ",W" : ",E") + ",0,0,,,";
}

// The same in the older form of the receiver's GPS log: "*" left out, the sum's digits glued to the end.
std::string Logged(const std::string& body, bool rightSum = true) {
    std::string s = Nmea(body);
    s.erase(s.find('*'), 1);
    if (!rightSum) s.replace(s.size() - 2, 2, s.substr(s.size() - 2) == "00" ? "01" : "00");
    return s;
}

}  // namespace

TEST(NmeaTalker, OneRuleForTheReceiverAndTheReplay) {
    // The receiver: upper-case address only, no proprietary sentence.
    struct Case {
        const char* what;
        std::string body;
        bool moves;
    };
    const std::string rmc = RmcAt(kTrack[1]);
    auto lower = [](std::string t) {
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    for (const Case& c : {Case{"upper case", rmc, true}, Case{"GNSS talker", "GN" + rmc.substr(2), true},
                          Case{"lower case", lower(rmc), false}, Case{"kind in lower case", "GPrmc" + rmc.substr(5), false},
                          Case{"talker in lower case", "gpRMC" + rmc.substr(5), false},
                          Case{"proprietary ending in RMC", "PXRMC" + rmc.substr(5), false},
                          Case{"proprietary of a maker", "PGRMC" + rmc.substr(5), false}}) {
        SCOPED_TRACE(c.what);
        GpsReceiverEnv env;
        TakeNmeaBytes(Nmea(c.body) + "\r\n");
        EXPECT_EQ(AtPoint(kTrack[1]), c.moves);
    }

    // The replay step: the same rule, and with checksums checked a wrong sum moves nothing.
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    for (const bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "sums checked" : "sums not checked");
        LiveEnv env;
        const std::string path = folder + "regra_gps.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << GpsLogHeader() << "\r\n";
            out << Logged(RmcAt(kTrack[0])) << "\r\n";
            out << Logged(lower(RmcAt(kTrack[1]))) << "\r\n";        // read on the way, moves nothing
            out << Logged("PXRMC" + RmcAt(kTrack[1]).substr(5)) << "\r\n";
            out << Logged(RmcAt(kTrack[2]), false) << "\r\n";        // a wrong sum ends its step
            out << Logged(RmcAt(kTrack[3])) << "\r\n";
        }
        GPSunit = 1;
        GPSlog = path;
        GPSplay = 1;
        GPSstatus = gpsbit::Replay | (checked ? gpsbit::Checksum : 0);
        StartLivePositions();
        ASSERT_TRUE(GpsLogReading());
        SetLivePositionSources(&TheLivePositions());
        PollHost host;
        PollTimer timer(host, [&env] { return env.now; });
        timer.Tick();
        EXPECT_TRUE(AtPoint(kTrack[0]));
        env.now += 1.1;
        timer.Tick();
        EXPECT_TRUE(AtPoint(checked ? kTrack[0] : kTrack[2]));
        env.now += 1.1;
        timer.Tick();
        EXPECT_TRUE(AtPoint(kTrack[3]));
        SetLivePositionSources(nullptr);
    }
}

// The sentence table every NMEA reader judges alike, through the receiver (checksums checked, in
// the mode of the sentence's kind) and through the replay of a GPS log holding it: after a first
// fix, the table's sentence moves the own unit to its position or leaves it.
TEST(NmeaTalker, SentenceTableThroughTheReceiverAndTheReplay) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    auto at = [](double lat, double lon) {
        return std::fabs(Units[1].Lat - lat) < 1e-5 && std::fabs(Units[1].Lon - lon) < 1e-5;
    };
    for (const NmeaTableCase& c : NmeaTable()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sentence);
        const double lat = c.position ? c.lat : kNmeaTableStartLat, lon = c.position ? c.lon : kNmeaTableStartLon;
        {
            GpsReceiverEnv env;
            if (c.gga) GPSstatus |= gpsbit::Gga;
            EXPECT_TRUE(TakeNmeaBytes(NmeaTableStart(c.gga) + "\r\n"));
            ASSERT_TRUE(at(kNmeaTableStartLat, kNmeaTableStartLon));
            UnitsMoved = false;
            TakeNmeaBytes(c.sentence + "\r\n");
            EXPECT_EQ(UnitsMoved, c.position);
            EXPECT_TRUE(at(lat, lon)) << Units[1].Lat << " " << Units[1].Lon;
        }
        {
            LiveEnv env;
            const std::string path = folder + "tabela_gps.txt";
            {
                std::ofstream out(path, std::ios::binary);
                out << GpsLogHeader() << "\r\n" << NmeaTableStart(c.gga) << "\r\n" << c.sentence << "\r\n";
            }
            GPSunit = 1;
            GPSlog = path;
            GPSplay = 1;
            GPSstatus = gpsbit::Replay | gpsbit::Checksum | (c.gga ? gpsbit::Gga : 0);
            StartLivePositions();
            ASSERT_TRUE(GpsLogReading());
            SetLivePositionSources(&TheLivePositions());
            PollHost host;
            PollTimer timer(host, [&env] { return env.now; });
            for (int i = 0; i < 4 && (GPSstatus & gpsbit::Replay); ++i, env.now += 1.1) timer.Tick();
            EXPECT_EQ(GPSstatus & gpsbit::Replay, 0);
            EXPECT_TRUE(at(lat, lon)) << Units[1].Lat << " " << Units[1].Lon;
            SetLivePositionSources(nullptr);
        }
    }
}

// The program's own GPS log, written from a multi-constellation ("$GN") receiver on a
// pseudo-terminal, is a route: the route reader reads back the points the receiver took.
TEST(NmeaTalker, OwnGpsLogOfAGnReceiverReadsAsARoute) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string log = folder + "registro_gn.txt";
    QFile::remove(QString::fromStdString(log));
    const std::vector<std::string> lines = LogLines("gn");
    ASSERT_EQ(lines.size(), size_t(3 * kPoints));
    {
        LiveEnv env;
        GPSstatus = gpsbit::Receiver | gpsbit::Checksum | gpsbit::LogWrite;
        GPSunit = 1;
        GPSdevice = pty.path;
        GPSlog = log;
        StartLivePositions();
        ASSERT_TRUE(GpsPortOpen());
        for (int i = 0; i < kPoints; ++i) {
            ASSERT_TRUE(pty.Write(lines[3 * i] + "\r\n" + lines[3 * i + 1] + "\r\n" + lines[3 * i + 2] + "\r\n"));
            EXPECT_TRUE(PumpUntil([&] {
                PollGps();
                return AtPoint(kTrack[i]);
            })) << "point " << i;
        }
        CloseGpsPort();
        CloseGpsLog();
        tcflush(pty.slave, TCIFLUSH);
    }
    RouteReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(log, error)) << error;
    EXPECT_EQ(reader.Kind(), RouteFileKind::RmcLog);
    std::vector<RoutePoint> distinct;
    RoutePoint p;
    for (int64_t i = 0; i < reader.Count() && reader.ReadLine(p); ++i)
        if ((p.lat != 0 || p.lon != 0) && (distinct.empty() || distinct.back().lat != p.lat || distinct.back().lon != p.lon))
            distinct.push_back(p);
    ASSERT_EQ(distinct.size(), size_t(kPoints));
    for (int i = 0; i < kPoints; ++i) {
        EXPECT_NEAR(distinct[size_t(i)].lat, kTrack[i].lat, 1e-6);
        EXPECT_NEAR(distinct[size_t(i)].lon, kTrack[i].lon, 1e-6);
        EXPECT_FALSE(distinct[size_t(i)].hasAlt);
    }
    EXPECT_EQ(reader.BadChecksums(), 0);
}

// The sentence table through the receiver's own byte intake, a pseudo-terminal opened as its
// serial device, against the route reader on a log of the same two sentences: after the first
// fix, each row leaves both at the same place, the row's position or the first fix.
TEST(NmeaTalker, SentenceTableThroughThePseudoTerminalAsTheRouteReaderJudgesIt) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string marker = Nmea("PVTRL,fim");
    for (const NmeaTableCase& c : NmeaTable()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sentence);
        const double lat = c.position ? c.lat : kNmeaTableStartLat, lon = c.position ? c.lon : kNmeaTableStartLon;
        // The route reader.
        const std::string path = folder + "tabela_rota.txt";
        {
            std::ofstream out(path, std::ios::binary);
            out << NmeaTableStart(c.gga) << "\r\n" << c.sentence << "\r\n";
        }
        RouteReader reader;
        std::string error;
        ASSERT_TRUE(reader.Open(path, error)) << error;
        EXPECT_EQ(reader.Kind(), c.gga ? RouteFileKind::GgaLog : RouteFileKind::RmcLog);
        RoutePoint p;
        for (int64_t i = 0; i < reader.Count() && reader.ReadLine(p); ++i) {}
        EXPECT_NEAR(p.lat, lat, 1e-9);
        EXPECT_NEAR(p.lon, lon, 1e-9);
        // The receiver, its bytes from the device.
        LiveEnv env;
        GPSstatus = gpsbit::Receiver | gpsbit::Checksum | (c.gga ? gpsbit::Gga : 0);
        GPSunit = 1;
        GPSdevice = pty.path;
        StartLivePositions();
        ASSERT_TRUE(GpsPortOpen());
        ASSERT_TRUE(pty.Write(NmeaTableStart(c.gga) + "\r\n"));
        ASSERT_TRUE(PumpUntil([&] {
            PollGps();
            return std::fabs(Units[1].Lat - kNmeaTableStartLat) < 1e-5 && std::fabs(Units[1].Lon - kNmeaTableStartLon) < 1e-5;
        }));
        UnitsMoved = false;
        // The row, then a sentence of no kind read, whose end shows the row was taken in.
        ASSERT_TRUE(pty.Write(c.sentence + "\r\n" + marker + "\r\n"));
        ASSERT_TRUE(PumpUntil([&] {
            PollGps();
            return NmeaBuffer.text == marker && NmeaBuffer.starPosition == -1;
        }));
        EXPECT_EQ(UnitsMoved, c.position);
        EXPECT_NEAR(Units[1].Lat, static_cast<float>(p.lat), 1e-5);
        EXPECT_NEAR(Units[1].Lon, static_cast<float>(p.lon), 1e-5);
        CloseGpsPort();
        tcflush(pty.slave, TCIFLUSH);
    }
}

// What the receiver logs of the sentences it took, blanks after the sum and a sentence ending at
// its E/W field among them, the replay and the route reader read back: the same fixes.
TEST(NmeaTalker, OwnGpsLogReadsBackThroughTheReplayAndTheRouteReader) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string log = folder + "registro_lido.txt";
    QFile::remove(QString::fromStdString(log));
    std::vector<Point> sent;
    {
        GpsReceiverEnv env;
        GPSstatus |= gpsbit::LogWrite;
        ASSERT_TRUE(OpenGpsLogForWriting(log));
        for (int i = 0; i < kPoints; ++i) {
            std::string body = RmcAt(kTrack[i]);
            if (i % 2 == 1) body = body.substr(0, body.find(",0,0,"));  // ends at its E/W field
            ASSERT_TRUE(TakeNmeaBytes(Nmea(body) + (i % 3 == 0 ? "   " : "") + "\r\n"));
            ASSERT_TRUE(AtPoint(kTrack[i])) << i;
        }
        CloseGpsLog();
    }
    const std::string bytes = ReadFileBytes(log);
    EXPECT_EQ(bytes.find(" \r\n"), std::string::npos) << bytes;
    // The replay.
    {
        LiveEnv env;
        GPSunit = 1;
        GPSlog = log;
        GPSplay = 1;
        GPSstatus = gpsbit::Replay | gpsbit::Checksum;
        StartLivePositions();
        ASSERT_TRUE(GpsLogReading());
        SetLivePositionSources(&TheLivePositions());
        PollHost host;
        PollTimer timer(host, [&env] { return env.now; });
        for (int i = 0; i < kPoints; ++i, env.now += 1.1) {
            timer.Tick();
            EXPECT_TRUE(AtPoint(kTrack[i])) << "step " << i << " at " << Units[1].Lat << " " << Units[1].Lon;
        }
        SetLivePositionSources(nullptr);
    }
    // The route reader.
    RouteReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(log, error)) << error;
    std::vector<RoutePoint> fixes;
    RoutePoint p;
    for (int64_t i = 0; i < reader.Count() && reader.ReadLine(p); ++i)
        if (reader.LineGavePosition()) fixes.push_back(p);
    ASSERT_EQ(fixes.size(), size_t(kPoints));
    for (int i = 0; i < kPoints; ++i) {
        EXPECT_NEAR(fixes[size_t(i)].lat, kTrack[i].lat, 1e-6);
        EXPECT_NEAR(fixes[size_t(i)].lon, kTrack[i].lon, 1e-6);
    }
}
