// Starting the live sources and what the poll timer does with them: the send schedule on a fake
// clock, polling during a task, the lamps, and the GPS-log replay from a folder with accents.
#include <gtest/gtest.h>

#include <QTcpServer>

#include <QDir>
#include <QFile>

#include "core/paths.h"
#include "core/text.h"
#include "livetest.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The real sources, with their sends and reads counted.
struct CountingSources : LivePositions {
    int sends = 0, polls = 0;
    void SendUnitPosition(int16_t unit) override {
        ++sends;
        LivePositions::SendUnitPosition(unit);
    }
    bool PollGps() override {
        ++polls;
        return LivePositions::PollGps();
    }
};

struct CountingHost : PollHost {
    int redraws = 0;
    std::vector<std::pair<int16_t, int>> drawn;
    void RedrawNetworks() override { ++redraws; }
    void DrawOwnUnit(int16_t unit, int mode) override { drawn.push_back({unit, mode}); }
};

}  // namespace

TEST(LiveSchedule, OwnUnitSentFirstTickThenEverySixtySecondsWithoutCatchingUp) {
    LiveEnv env;
    CountingSources sources;
    SetLivePositionSources(&sources);
    CountingHost host;
    PollTimer timer(host, [&env] { return env.now; });
    GPSstatus = gpsbit::SendOwn;
    GPSunit = 1;
    GPStx = 60;
    StartLivePositions();

    std::vector<double> sentAt;
    auto runUntil = [&](double end) {
        for (; env.now < end; env.now += 0.2) {
            const int before = sources.sends;
            timer.Tick();
            if (sources.sends != before) sentAt.push_back(env.now);
        }
    };
    runUntil(1000 + 130);
    ASSERT_EQ(sentAt.size(), 3u);
    EXPECT_DOUBLE_EQ(sentAt[0], 1000);
    EXPECT_NEAR(sentAt[1] - sentAt[0], 60, 0.21);
    EXPECT_NEAR(sentAt[2] - sentAt[1], 60, 0.21);
    // Ten minutes without ticks (the computer slept): one send at once, the next 60 s later.
    sentAt.clear();
    env.now += 600;
    runUntil(env.now + 70);
    ASSERT_EQ(sentAt.size(), 2u);
    EXPECT_NEAR(sentAt[1] - sentAt[0], 60, 0.21);
    // No own unit: the schedule runs, nothing is sent.
    GPSunit = 0;
    const int sends = sources.sends;
    runUntil(env.now + 200);
    EXPECT_EQ(sources.sends, sends);
}

TEST(LiveSchedule, DuringATaskTheReceiverIsPolledButNetworksAreNotRedrawn) {
    LiveEnv env;
    CountingSources sources;
    SetLivePositionSources(&sources);
    CountingHost host;
    PollTimer timer(host, [&env] { return env.now; });
    GPSstatus = gpsbit::Receiver | gpsbit::PeriodicRedraw;
    GPSdraw = 2;
    StartLivePositions();
    UnitsMoved = true;
    BusyState = 1;
    for (int i = 0; i < 50; ++i, env.now += 0.2) timer.Tick();
    EXPECT_EQ(sources.polls, 50);
    EXPECT_EQ(host.redraws, 0);
    BusyState = 0;
    timer.Tick();
    EXPECT_EQ(host.redraws, 1);
    EXPECT_FALSE(UnitsMoved);
}

TEST(LiveStart, LampsOfTheSourcesAndTheAprsSocket) {
    LiveEnv env;
    // The feed on and waiting for its connect: it keeps the Rx lamp, closed.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    AprsHost = "127.0.0.1";
    AprsPort = server.serverPort();
    AprsMode = 1;
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    GPSstatus = 0;
    StartLivePositions();
    EXPECT_FALSE(env.lamps.visible[0]);
    EXPECT_FALSE(env.lamps.visible[1]);
    EXPECT_TRUE(env.lamps.visible[2]) << "the APRS feed keeps the Rx lamp";
    EXPECT_EQ(env.lamps.colour[1], kLampDarkRed);
    EXPECT_EQ(env.lamps.colour[2], kLampDarkRed);
    CloseAprs();
    AprsMode = 0;
    env.lamps.visible[2] = true;
    ClosePositionSockets();
    EXPECT_FALSE(env.lamps.visible[2]);
    // A replay stored in the settings is never resumed: the start-up removes the bit (startup.cpp);
    // StartLivePositions with the bit and no log opens nothing at all.
    GPSstatus = gpsbit::Replay | gpsbit::Receiver;
    GPSlog = TempDir() + "/missing.txt";
    StartLivePositions();
    EXPECT_FALSE(GpsLogReading());
    EXPECT_FALSE(GpsPortOpen());
    EXPECT_FALSE(env.lamps.visible[0]);
    // StopPolling stops the timer and releases the socket library.
    int interval = -1;
    LiveHooks().setTimerInterval = [&interval](int ms) { interval = ms; };
    StartWinsock();
    StopPolling();
    EXPECT_EQ(interval, 0);
    EXPECT_LE(WinsockStarted, 0);
}

TEST(GpsLogFile, WrittenInTheProgramFolderAndReplayedByTheTimer) {
    LiveEnv env;
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    SetProgramFolder(folder);
    QFile::remove(QString::fromStdString(folder + "GPS.TXT"));
    GPSlog = "GPS.TXT";
    GPSunit = 1;
    GPSstatus = gpsbit::Receiver | gpsbit::LogWrite | gpsbit::Checksum;
    GPSserial = 0;  // no port opens; the bytes are fed by hand
    StartLivePositions();
    EXPECT_EQ(GpsLogPath(), ProgramWriteFolder() + "GPS.TXT");
    const std::string a = "GPRMC,080000,A,2200.500,S,04300.500,W,0,0,,,";
    const std::string b = "GPRMC,080010,A,2201.000,S,04301.000,W,0,0,,,";
    TakeNmeaBytes(Nmea(a) + "\r\n" + Nmea("GPGSV,1,1,00") + "\r\n" + Nmea(b) + "\r\n");
    CloseGpsLog();
    const std::string log = ReadFileBytes(GpsLogPath());
    const std::string header = GpsLogHeader();
    // Each sentence as it came, its "*hh" with it.
    EXPECT_EQ(log, header + "\r\n" + Nmea(a) + "\r\n" + Nmea(b) + "\r\n");
    // Appending: a second start writes a second header after the first lines.
    StartLivePositions();
    CloseGpsLog();
    EXPECT_EQ(ReadFileBytes(GpsLogPath()).rfind(header + "\r\n"), log.size());

    // The replay: each step stops at the next $GPRMC or $GPGGA line; the end clears the bit.
    Units[1].Lon = Units[1].Lat = 0;
    GPSstatus = gpsbit::Replay;
    GPSplay = 2;
    StartLivePositions();
    ASSERT_TRUE(GpsLogReading());
    SetLivePositionSources(&TheLivePositions());
    CountingHost host;
    PollTimer timer(host, [&env] { return env.now; });
    timer.Tick();
    EXPECT_FLOAT_EQ(Units[1].Lat, -(22 + 0.5f / 60));
    env.now += 1;
    timer.Tick();  // not due yet
    EXPECT_FLOAT_EQ(Units[1].Lat, -(22 + 0.5f / 60));
    env.now += 1.2;
    timer.Tick();
    EXPECT_FLOAT_EQ(Units[1].Lat, -(22 + 1.0f / 60));
    EXPECT_FALSE(host.drawn.empty());
    for (int i = 0; i < 5; ++i, env.now += 2.2) timer.Tick();
    EXPECT_EQ(GPSstatus & gpsbit::Replay, 0);
    EXPECT_FALSE(GpsLogReading());
    SetProgramFolder("");
}
