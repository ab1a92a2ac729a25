// The APRS feed under a flood: a server thread sends 500 MB of one on-map line into the real poll
// timer while the GPS receiver reads a pseudo-terminal and the own unit is sent every 2 s. Every
// tick stays short, so the sends keep their times, the GPS lamp turns idle on time and the memory
// stays bounded while the flood lasts and after it.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <pty.h>
#include <unistd.h>

#include "floodserver.h"
#include "live/aprs.h"
#include "livetest.h"
#include "mapworld.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

TEST(AprsFlood, FiveHundredMegabytesKeepEveryTickShort) {
    LiveEnv env;
    MapSpec map;
    map.centreLon = -46.5f;
    map.centreLat = -23.5f;
    map.sizeKm = 40;
    BuildMap(map);
    InitNetTables(1, 20, 1);
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
    ClearAprsHeard();
    CloseAprs();
    AprsLineBuffer = AprsLineBufferRecord{};

    // The clock: the test's fake time of day, which also runs on while a tick runs.
    QElapsedTimer inTick;
    bool ticking = false;
    auto clock = [&] { return env.now + (ticking ? inTick.nsecsElapsed() / 1e9 : 0); };
    SetLiveClock(clock);

    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    GPSdevice = name;
    GPSstatus = gpsbit::Receiver | gpsbit::SendOwn;
    GPSunit = 1;
    GPStx = 2;
    GPSudp = "127.0.0.1";
    GPSport = 39731;
    SendCounter sources;
    sources.clock = clock;
    SetLivePositionSources(&sources);
    LiveHooks().pollAprs = [] { return PollAprs(); };
    LiveHooks().holdAprsDisplay = [](bool hold) { HoldAprsDisplay(hold); };
    LiveHooks().aprsSocketOpen = [] { return AprsConnected(); };
    StartLivePositions();

    std::string line = "PY2FLD>APRS,WIDE1-1:!2330.00S/04630.00W>";
    line += std::string(1000 - line.size() - 2, 'x') + "\r\n";
    const int64_t total = int64_t(500) * 1024 * 1024;
    FloodServer server(line, total);
    ASSERT_NE(server.port, 0);
    AprsHost = "127.0.0.1";
    AprsPort = server.port;
    AprsMode = 1;
    AprsServerKind = 1;
    AprsServerFilter = "t/p";
    AprsAcceptCalls = "*";
    AprsMinUnit = 10;
    ConnectAprs();
    ASSERT_TRUE(AprsListening());

    LampHost host;
    double lampLate = 0;  // the longest time the GPS lamp stayed lit past its time
    PollTimer timer(host, clock);
    const double before = ResidentBytes();
    double peak = before, longestTick = 0;
    const double start = env.now;
    double nextFix = env.now;
    const int64_t taken0 = AprsBytesTaken;
    int ticks = 0;
    // The flood, then ten seconds more.
    double quietUntil = 0;
    for (; ticks < 200000; ++ticks) {
        if (env.now >= nextFix) {
            const std::string fix = Nmea("GPRMC,120000,A,2330.000,S,04630.000,W,0,0,,,") + "\r\n";
            ASSERT_EQ(write(master, fix.data(), fix.size()), ssize_t(fix.size()));
            nextFix += 1;
        }
        ticking = true;
        inTick.start();
        timer.Tick();
        const double length = inTick.nsecsElapsed() / 1e9;
        const double end = clock();
        ticking = false;
        env.now += length;  // time does not go back when the tick ends
        longestTick = std::max(longestTick, length);
        const double until = MainValues.LampUntil[kGpsLamp];
        if (until > 0 && end > until) lampLate = std::max(lampLate, end - until);
        if ((ticks & 15) == 0) peak = std::max(peak, ResidentBytes());
        env.now += 0.2;
        // A moment for the server to fill the link, as the 200 ms between real ticks would.
        if (!server.done) QThread::usleep(300);
        if (server.done && AprsBytesTaken - taken0 >= server.sent && quietUntil == 0) quietUntil = env.now + 10;
        if (quietUntil > 0 && env.now > quietUntil) break;
    }
    peak = std::max(peak, ResidentBytes());
    const double seconds = env.now - start;
    std::printf("flood: %d ticks, %.0f MB taken, longest tick %.3f s, resident +%.1f MB\n", ticks,
                (AprsBytesTaken - taken0) / 1048576.0, longestTick, (peak - before) / 1048576.0);

    EXPECT_TRUE(server.done);
    EXPECT_GE(AprsBytesTaken - taken0, total);
    EXPECT_GE(AprsHeardIndex("PY2FLD"), 0);
    EXPECT_EQ(FindUnitByName("PY2FLD"), 10);
    // Own-unit sends at every due time: the first at once, then every 2 s of the clock.
    ASSERT_GE(sources.sentAt.size(), 2u);
    EXPECT_NEAR(static_cast<double>(sources.sentAt.size()), seconds / 2, 2);
    for (size_t i = 1; i < sources.sentAt.size(); ++i)
        EXPECT_LT(sources.sentAt[i] - sources.sentAt[i - 1], 2.5) << "send " << i;
    EXPECT_LT(lampLate, 0.5) << "the GPS lamp turns idle on time";
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed blocks in quarantine: the resident size says nothing there.)
    EXPECT_LT(peak - before, 64.0 * 1024 * 1024) << "resident size bounded";
#endif

    CloseAprs();
    SetLivePositionSources(nullptr);
    close(slave);
    close(master);
    ClearMap();
}
