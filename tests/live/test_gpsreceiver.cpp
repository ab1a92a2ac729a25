// The GPS receiver: sentence assembly and checksum, the $GPRMC / $GPGGA parser and what a fix
// moves, hostile bytes, the serial port on a pseudo-terminal of the test, the TCP client against
// a loopback server of the test, and the GPS log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "../pictures/pichost.h"
#include "geo/georef.h"
#include "live/udpchannel.h"
#include "livetest.h"
#include "mapworld.h"
#include "pictures/netoverlays.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

const std::string kRmc = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
constexpr float kRmcLat = static_cast<float>(48 + 7.038 / 60);
constexpr float kRmcLon = static_cast<float>(11 + 31.0 / 60);

std::string Line(const std::string& body) { return Nmea(body) + "\r\n"; }

using Gps = GpsReceiverEnv;

}  // namespace

TEST(NmeaParse, TableOfSentences) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t status;       // GPSstatus bits besides the receiver
        bool handed;          // TakeNmeaBytes' answer
        bool moves;           // the own unit took a new position
        float lat, lon;       // where, when it moves
        std::string text;     // status text afterwards ("" unchanged from "before")
    };
    const std::string deg = DegreeSign;
    const std::vector<Case> cases = {
        {"RMC fix, correct checksum", Line(kRmc), gpsbit::Checksum, true, true, kRmcLat, kRmcLon,
         "12:35:19UTC 041.5km/hr 084.4" + deg},
        {"speed and course limited", Line("GPRMC,010203,A,2300.000,S,04500.000,W,600,400,,,"), gpsbit::Checksum, true,
         true, -23, -45, "01:02:03UTC 999.0km/hr 360.0" + deg},
        {"wrong checksum dropped with checking on", "$" + kRmc + "*00\r\n", gpsbit::Checksum, false, false, 0, 0,
         "before"},
        {"wrong checksum parsed with checking off", "$" + kRmc + "*00\r\n", 0, true, true, kRmcLat, kRmcLon,
         "12:35:19UTC 041.5km/hr 084.4" + deg},
        {"non-hex checksum dropped", "$" + kRmc + "*ZZ\r\n", gpsbit::Checksum, false, false, 0, 0, "before"},
        // Exactly two digits: one more after them, or only one, is a wrong sum.
        {"third digit after the checksum dropped", Nmea(kRmc) + "1\r\n", gpsbit::Checksum, false, false, 0, 0,
         "before"},
        {"third digit parsed with checking off", Nmea(kRmc) + "1\r\n", 0, true, true, kRmcLat, kRmcLon,
         "12:35:19UTC 041.5km/hr 084.4" + deg},
        {"one checksum digit dropped", Nmea(kRmc).substr(0, Nmea(kRmc).size() - 1) + "\r\n", gpsbit::Checksum, false,
         false, 0, 0, "before"},
        {"blanks after the checksum allowed", Nmea(kRmc) + "  \r\n", gpsbit::Checksum, true, true, kRmcLat, kRmcLon,
         "12:35:19UTC 041.5km/hr 084.4" + deg},
        {"RMC void is no fix", Line("GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,,,"), gpsbit::Checksum, true,
         false, 0, 0, "before"},
        {"GGA quality 0 is no fix", Line("GPGGA,123519,4807.038,N,01131.000,E,0,08,0.9,545.4,M,46.9,M,,"),
         gpsbit::Gga, true, false, 0, 0, "before"},
        {"GGA quality 1: time and UTC only", Line("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
         gpsbit::Gga, true, true, kRmcLat, kRmcLon, "12:35:19UTC"},
        {"RMC while GGA is chosen", Line(kRmc), gpsbit::Gga, true, false, 0, 0, "before"},
        // A hemisphere letter is N or S, E or W: an empty, lower-case or other letter is no position.
        {"empty E/W field: no fix", Line("GPRMC,123519,A,4807.038,N,01131.000,,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"lower-case n: no fix", Line("GPRMC,123519,A,4807.038,n,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"X for the latitude: no fix", Line("GPRMC,123519,A,4807.038,X,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"letters in the latitude: no fix", Line("GPRMC,123519,A,48x7.038,N,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"two dots in the longitude: no fix", Line("GPRMC,123519,A,4807.038,N,01131..000,E,0,0,,,"), 0, true, false, 0,
         0, "before"},
        {"minutes of 60: no fix", Line("GPRMC,123519,A,4860.000,N,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"latitude above 90: no fix", Line("GPRMC,123519,A,9100.000,N,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"longitude above 180: no fix", Line("GPRMC,123519,A,4807.038,N,18100.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"decimal degrees: no fix", Line("GPRMC,123519,A,48.11730,N,011.51667,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"signed latitude: no fix", Line("GPRMC,123519,A,-4807.038,N,01131.000,E,0,0,,,"), 0, true, false, 0, 0,
         "before"},
        {"empty fields", Line("GPRMC,,,,,,,,,,,"), 0, true, false, 0, 0, "before"},
        {"30 fields", Line(kRmc + std::string(18, ',') + "X"), 0, true, true, kRmcLat, kRmcLon,
         "12:35:19UTC 041.5km/hr 084.4" + deg},
        // Bytes before any "$" are no sentence: nothing is handed on.
        {"star without dollar", "GPRMC,1*00\r\n", gpsbit::Checksum, false, false, 0, 0, "before"},
        // A sentence whose last field is its E/W letter: the sum after it is no part of the field.
        {"RMC ending at its E/W field", Line("GPRMC,123519,A,4807.038,N,01131.000,E"), gpsbit::Checksum, true, true,
         kRmcLat, kRmcLon, "12:35:19UTC 000.0km/hr 000.0" + deg},
        {"no star: never used", "$" + kRmc + "\r\n", 0, false, false, 0, 0, "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Gps env;
        GPSstatus = gpsbit::Receiver | c.status;
        SetStatusText("before");
        EXPECT_EQ(TakeNmeaBytes(c.bytes), c.handed);
        EXPECT_EQ(UnitsMoved, c.moves);
        if (c.moves) {
            EXPECT_FLOAT_EQ(Units[1].Lat, c.lat);
            EXPECT_FLOAT_EQ(Units[1].Lon, c.lon);
            EXPECT_EQ(LastFixTime, c.text.substr(0, 8));  // the case's own time field
        } else {
            EXPECT_EQ(Units[1].Lat, 0.0f);
            EXPECT_EQ(Units[1].Lon, 0.0f);
        }
        EXPECT_EQ(StatusText(), c.text);
    }
}

TEST(NmeaParse, FixTimeLampAndSamePosition) {
    Gps env;
    EXPECT_TRUE(TakeNmeaBytes(Line(kRmc)));
    EXPECT_EQ(LastFixTime, "12:35:19");
    EXPECT_EQ(env.lamps.colour[0], kLampBright);
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], env.now + 1);
    EXPECT_EQ(Units[1].Flags & 1, 1);
    // The same position again: nothing marked moved.
    UnitsMoved = false;
    env.now += 5;
    EXPECT_TRUE(TakeNmeaBytes(Line(kRmc)));
    EXPECT_FALSE(UnitsMoved);
    // A sentence that gives no fix lights the lamp 0.2 s, only when it is not lit beyond that.
    EXPECT_TRUE(TakeNmeaBytes(Line("GPGSV,1,1,00")));
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], env.now + 1);
    env.now += 2;
    EXPECT_TRUE(TakeNmeaBytes(Line("GPGSV,1,1,00")));
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], env.now + 0.2);
}

TEST(NmeaParse, FixTimeOnlyFromASixDigitField) {
    struct Case {
        const char* time;
        const char* fixTime;  // LastFixTime after the sentence, "" when it stays as it was
    } cases[] = {{"123519", "12:35:19"}, {"123519.00", "12:35:19"}, {"12", ""},       {"1235", ""},
                 {"12351", ""},          {"1235199", ""},           {"12a519", ""},   {"", ""},
                 {"12:35:19", ""},       {"-12351", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        Gps env;
        InitNetTables(1, 5, 1);
        LastFixTime = "01:02:03";
        EXPECT_TRUE(TakeNmeaBytes(Line("GPRMC," + std::string(c.time) + ",A,4807.038,N,01131.000,E,0,0,,,")));
        EXPECT_TRUE(UnitsMoved);
        EXPECT_EQ(LastFixTime, *c.fixTime ? c.fixTime : "01:02:03");
        // The own unit's datagram carries it in its 8 characters: always 62 bytes.
        EXPECT_EQ(PositionDatagramOf(1).size(), 62u);
    }
}

TEST(NmeaParse, SplitOverTwoReadsAndCrLfEndOnce) {
    Gps env;
    GPSstatus |= gpsbit::LogWrite;
    const std::string log = TempDir() + "/split.txt";
    QFile::remove(QString::fromStdString(log));
    ASSERT_TRUE(OpenGpsLogForWriting(log));
    const std::string bytes = Line(kRmc);
    EXPECT_FALSE(TakeNmeaBytes(bytes.substr(0, 11)));
    EXPECT_FALSE(UnitsMoved);
    EXPECT_TRUE(TakeNmeaBytes(bytes.substr(11)));
    EXPECT_TRUE(UnitsMoved);
    CloseGpsLog();
    // The header, then exactly one sentence line: the CR ended it, the LF found nothing.
    const std::string written = ReadFileBytes(log);
    const std::string expectLine = Nmea(kRmc) + "\r\n";
    ASSERT_GE(written.size(), expectLine.size());
    EXPECT_EQ(written.substr(written.size() - expectLine.size()), expectLine);
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 2);
    EXPECT_EQ(written.rfind(L("Iniciar arquivo de registro "), 0), 0u);
}

TEST(NmeaParse, OwnUnitOutsideTheTableOrNoneChangesNothing) {
    for (int16_t unit : {int16_t(0), int16_t(6), int16_t(-3), int16_t(32000)}) {
        SCOPED_TRACE(unit);
        Gps env;
        GPSunit = unit;
        const std::vector<UnitRecord> before = Units;
        EXPECT_TRUE(TakeNmeaBytes(Line(kRmc)));
        EXPECT_EQ(LastFixTime, "12:35:19");  // the fix is still read
        EXPECT_EQ(Units, before);
        EXPECT_FALSE(UnitsMoved);
    }
}

TEST(NmeaParse, HostileBytesNeverCrashNorOverrun) {
    Gps env;
    std::mt19937 rng(7);
    std::string noise(20000, '\0');
    for (char& c : noise) c = static_cast<char>(rng() & 0xFF);
    TakeNmeaBytes(noise);
    EXPECT_LE(NmeaBuffer.text.size(), kNmeaMaxText);
    // A 500-character sentence: never more than the limit kept, refused whole, with checking or
    // without.
    const std::string longBody = kRmc + "," + std::string(430, '9');
    SetStatusText("before");
    EXPECT_FALSE(TakeNmeaBytes(Line(longBody)));
    EXPECT_EQ(NmeaBuffer.text.size(), kNmeaMaxText);
    EXPECT_EQ(StatusText(), "before");
    GPSstatus = gpsbit::Receiver;
    EXPECT_FALSE(TakeNmeaBytes(Line(longBody)));
    EXPECT_FALSE(UnitsMoved);
    // High bytes and control characters are bytes of the sentence: kept, summed, and judged.
    GPSstatus = gpsbit::Receiver | gpsbit::Checksum;
    std::string body = "GPGSV,\x01\xB0\xFF";
    EXPECT_TRUE(TakeNmeaBytes(Line(body)));
    EXPECT_EQ(NmeaBuffer.text, Nmea(body));
}

TEST(FindUnit, TrimmedWithoutCaseLowerIndexWins) {
    LiveEnv env;
    EXPECT_EQ(FindUnitByName("BASE"), -1);
    Units[2].Name = FixedWidthText("BASE", UnitNameWidth);
    Units[4].Name = FixedWidthText("base", UnitNameWidth);
    EXPECT_EQ(FindUnitByName(" base "), 2);
    EXPECT_EQ(FindUnitByName("Móvel"), -1);
    Units.resize(1);  // no unit: only the unused element 0
    EXPECT_EQ(FindUnitByName("base"), -1);
}

TEST(ResolveHostName, AddressesNamesAndUnknown) {
    EXPECT_EQ(ResolveHost(" 127.0.0.1 "), "127.0.0.1");
    EXPECT_EQ(ResolveHost("localhost"), "127.0.0.1");
    EXPECT_EQ(ResolveHost(""), "");
    EXPECT_EQ(ResolveHost("no-such-host.invalid"), "");
}

// ---- The serial port on a pseudo-terminal ----

TEST(GpsSerial, PortOutsideItsRangesOpensNothing) {
    struct Case {
        int16_t port;
        int32_t speed;
    };
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    for (const Case c : {Case{0, 4800}, Case{257, 4800}, Case{1, 19200}, Case{1, 2400}}) {
        SCOPED_TRACE(std::to_string(c.port) + " " + std::to_string(c.speed));
        Gps env;
        GPSdevice = pty.path;
        GPSserial = c.port;
        GPSspeed = c.speed;
        env.lamps.visible[0] = false;
        StartLivePositions();
        EXPECT_FALSE(GpsPortOpen());
        EXPECT_TRUE(env.lamps.visible[0]);
        EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
        ASSERT_TRUE(pty.Write(Line(kRmc)));
        EXPECT_FALSE(PollGps());
        EXPECT_FALSE(UnitsMoved);
        tcflush(pty.slave, TCIFLUSH);
    }
}

TEST(GpsSerial, PseudoTerminalMovesTheOwnUnitOnAMapPicture) {
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    PictureEnv pictures;
    InstallNetOverlays();
    Gps env;
    MakeFlatMap(101, 10, 100);  // 10 km around 43 W 22 S, flat at 100 m
    frmPic* pic = OpenMapPicture(400, 400);
    GPSdevice = pty.path;
    GPSspeed = 9600;
    GPSstatus |= gpsbit::Track;
    Units[1].Name = FixedWidthText("GPS", UnitNameWidth);
    StartLivePositions();
    ASSERT_TRUE(GpsPortOpen());
    EXPECT_TRUE(env.lamps.visible[0]);
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
    EXPECT_DOUBLE_EQ(MainValues.LampUntil[0], env.now + 1);  // idle a second after opening

    // The poll timer with a host that draws the own unit on the map pictures.
    struct Host : PollHost {
        int draws = 0;
        LampBoard* lamps = nullptr;
        void SetLampColour(int i, uint32_t c) override { lamps->colour[static_cast<size_t>(i)] = c; }
        void DrawOwnUnit(int16_t unit, int mode) override {
            ++draws;
            DrawUnits(unit, static_cast<int16_t>(mode));
        }
    } host;
    host.lamps = &env.lamps;
    SetLivePositionSources(&TheLivePositions());
    PollTimer timer(host, [&env] { return env.now; });
    timer.Tick();
    EXPECT_EQ(host.draws, 0);

    ASSERT_TRUE(pty.Write(Line("GPRMC,080000,A,2200.500,S,04300.500,W,0,0,,,")));
    ASSERT_TRUE(PumpUntil([&] {
        env.now += 0.2;
        timer.Tick();
        return host.draws >= 1;
    }));
    ASSERT_TRUE(pty.Write(Line("GPRMC,080001,A,2201.000,S,04301.000,W,0,0,,,")));
    ASSERT_TRUE(PumpUntil([&] {
        env.now += 0.2;
        timer.Tick();
        return host.draws >= 2;
    }));
    EXPECT_FLOAT_EQ(Units[1].Lat, -(22 + 1.0f / 60));
    EXPECT_FLOAT_EQ(Units[1].Lon, -(43 + 1.0f / 60));
    EXPECT_FLOAT_EQ(Units[1].Elev, 100);
    EXPECT_EQ(env.lamps.colour[0], kLampBright);
    env.now += 1.2;
    timer.Tick();
    EXPECT_EQ(env.lamps.colour[0], kLampDarkGreen);

    // Both fixes left a track point where the unit is.
    const QImage shown = pic->Picture1->screenImage(true);
    EXPECT_TRUE(shown.save(QString::fromStdString(ArtifactDir() + "/gps_pty_track.png")));
    auto darkNear = [&](float lon, float lat) {
        float x = 0, y = 0;
        if (!LatLonToPixel(pic->Georef(), lon, lat, x, y)) return false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((shown.pixel(int(x) + dx, int(y) + dy) & 0xFFFFFF) != 0xFFFFFF) return true;
        return false;
    };
    EXPECT_TRUE(darkNear(Units[1].Lon, Units[1].Lat));
    EXPECT_TRUE(darkNear(-(43 + 0.5f / 60), -(22 + 0.5f / 60)));
    EXPECT_FALSE(darkNear(-42.98f, -21.98f));

    // A vanished device: nothing more is read, nothing breaks.
    close(pty.slave);
    pty.slave = -1;
    close(pty.master);
    pty.master = -1;
    env.now += 0.2;
    timer.Tick();
    EXPECT_FALSE(PollGps());
    CloseGpsPort();
    ClearMap();
}

// ---- TCP ----

TEST(GpsTcp, LoopbackServerFeedsTheReceiverThenHangsUp) {
    Gps env;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    GPSstatus |= gpsbit::Tcp;
    LocalGPSHost = " localhost ";
    LocalGPSport = server.serverPort();
    StartLivePositions();
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(GpsSocketOpen());
    EXPECT_TRUE(env.lamps.visible[0]);
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    const std::string bytes = Line(kRmc);
    peer->write(bytes.data(), 20);
    peer->waitForBytesWritten(1000);
    bool got = false;
    PumpUntil([&] { return (got = PollGps()) || NmeaBuffer.text.size() >= 19; });
    EXPECT_FALSE(got);
    peer->write(bytes.data() + 20, qint64(bytes.size() - 20));
    peer->waitForBytesWritten(1000);
    ASSERT_TRUE(PumpUntil([&] { return PollGps(); }));
    EXPECT_TRUE(UnitsMoved);
    peer->disconnectFromHost();
    peer->close();
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(PollGps());
    EXPECT_FALSE(PollGps());
}

TEST(GpsTcp, RefusedPortShowsTheConnectionError) {
    Gps env;
    int32_t port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    GPSstatus |= gpsbit::Tcp;
    LocalGPSport = port;
    StartLivePositions();
    ASSERT_TRUE(ConnectsThrough());
    EXPECT_FALSE(GpsSocketOpen());
    EXPECT_EQ(StatusText(), L("Erro de conexão GPS: Conexão recusada"));
    EXPECT_TRUE(env.lamps.visible[0]);
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
    EXPECT_FALSE(PollGps());
    // An unknown host fails the same way, with its own reason.
    SetStatusText("");
    LocalGPSHost = "no-such-host.invalid";
    ConnectGpsTcp();
    ASSERT_TRUE(ConnectsThrough(10000));
    // The system's reason: no such name, or (without a name server that can answer now) a
    // temporary failure.
    EXPECT_TRUE(StatusText() == L("Erro de conexão GPS: nome inexistente") ||
                StatusText() == L("Erro de conexão GPS: falha temporária na resolução de nomes"))
        << LangToUtf8(StatusText());
}
