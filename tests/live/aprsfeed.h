#pragma once
// The world of the APRS load tests: a 40 km test map, the GPS receiver on a pseudo-terminal, the
// own unit sent every 2 s to a counter, the APRS-IS feed connected to a loopback server, and a
// clock that is the test's time of day and runs on while a poll tick runs.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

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

    // Each tick's start on the clock and whether it sent the own unit.
    struct TickRecord {
        double start;
        bool sent;
    };
    std::vector<TickRecord> ticks;

    // One tick of timer on the running clock; the tick's length in seconds (the clock keeps it).
    double Tick(PollTimer& timer) {
        const size_t sends = sources.sentAt.size();
        const double start = env.now;
        ticking = true;
        inTick.start();
        timer.Tick();
        const double length = inTick.nsecsElapsed() / 1e9;
        ticking = false;
        env.now += length;  // time does not go back when the tick ends
        ticks.push_back({start, sources.sentAt.size() > sends});
        return length;
    }

    // The own unit was sent at every due time over seconds of the clock: the first at once, then
    // every 2 s. A send is late only when a whole tick began more than 2 s after the tick of the
    // last send and sent nothing: how long a tick took on a busy machine decides nothing.
    void ExpectSendsOnTime(double seconds) const {
        ASSERT_GE(sources.sentAt.size(), 2u);
        ASSERT_FALSE(ticks.empty());
        EXPECT_TRUE(ticks.front().sent) << "the first send at once";
        EXPECT_LE(static_cast<double>(sources.sentAt.size()), seconds / 2 + 2) << "no send before its time";
        double lastSend = ticks.front().start;
        int late = 0;
        for (const TickRecord& t : ticks) {
            if (t.sent) lastSend = t.start;
            else if (t.start > lastSend + 2 + 1e-6) ++late;
        }
        EXPECT_EQ(late, 0) << "ticks that began past a due time without sending";
    }
};

}  // namespace vantrel::test
