#pragma once
// The world of the APRS load tests: a 40 km test map, the GPS receiver on a pseudo-terminal, the
// own unit sent every 2 s to a counter, the APRS-IS feed connected to a loopback server, and a
// clock that is the test's time of day and runs on while a poll tick runs.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <pty.h>
#include <unistd.h>

#include <string>

#include "live/aprs.h"
#include "livetest.h"
#include "mapworld.h"

namespace vantrel::test {

struct AprsFeedWorld {
    LiveEnv& env;
    QElapsedTimer inTick;
    bool ticking = false;
    int master = -1, slave = -1;
    SendCounter sources;
    double nextFix = 0;
    std::function<double()> clock = [this] { return env.now + (ticking ? inTick.nsecsElapsed() / 1e9 : 0); };

    // units: the network's units; gpsPort: the UDP port the own unit is sent to.
    AprsFeedWorld(LiveEnv& e, int16_t units, int32_t gpsPort) : env(e) {
        MapSpec map;
        map.centreLon = -46.5f;
        map.centreLat = -23.5f;
        map.sizeKm = 40;
        BuildMap(map);
        InitNetTables(1, units, 1);
        for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
        ClearAprsHeard();
        CloseAprs();
        AprsLineBuffer = AprsLineBufferRecord{};
        SetLiveClock(clock);
        char name[256] = {};
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        GPSdevice = name;
        GPSstatus = gpsbit::Receiver | gpsbit::SendOwn;
        GPSunit = 1;
        GPStx = 2;
        GPSudp = "127.0.0.1";
        GPSport = gpsPort;
        sources.clock = clock;
        SetLivePositionSources(&sources);
        LiveHooks().pollAprs = [] { return PollAprs(); };
        LiveHooks().holdAprsDisplay = [](bool hold) { HoldAprsDisplay(hold); };
        StartLivePositions();
        nextFix = env.now;
    }
    ~AprsFeedWorld() {
        CloseAprs();
        SetLivePositionSources(nullptr);
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
        ClearMap();
    }

    // Connects the feed as an APRS-IS client of the loopback server on port, every call accepted,
    // the feed's units from 10 on; true once connected.
    bool Connect(uint16_t port) {
        AprsHost = "127.0.0.1";
        AprsPort = port;
        AprsMode = 1;
        AprsServerKind = 1;
        AprsServerFilter = "t/p";
        AprsAcceptCalls = "*";
        AprsMinUnit = 10;
        ConnectAprs();
        return ConnectsThrough() && AprsLinkOpen();
    }

    // A fix on the receiver's terminal once a second of the clock; false when it cannot be written.
    bool FixWhenDue() {
        if (env.now < nextFix) return true;
        nextFix += 1;
        const std::string fix = Nmea("GPRMC,120000,A,2330.000,S,04630.000,W,0,0,,,") + "\r\n";
        return write(master, fix.data(), fix.size()) == ssize_t(fix.size());
    }

    // One tick of timer on the running clock; the tick's length in seconds (the clock keeps it).
    double Tick(PollTimer& timer) {
        ticking = true;
        inTick.start();
        timer.Tick();
        const double length = inTick.nsecsElapsed() / 1e9;
        ticking = false;
        env.now += length;  // time does not go back when the tick ends
        return length;
    }

    // The own unit was sent at every due time over seconds of the clock: every 2 s, never late.
    void ExpectSendsOnTime(double seconds) const {
        ASSERT_GE(sources.sentAt.size(), 2u);
        EXPECT_NEAR(static_cast<double>(sources.sentAt.size()), seconds / 2, 2);
        for (size_t i = 1; i < sources.sentAt.size(); ++i)
            EXPECT_LT(sources.sentAt[i] - sources.sentAt[i - 1], 2.5) << "send " << i;
    }
};

}  // namespace vantrel::test
