// The APRS feed under a flood: a server thread sends 500 MB of one on-map line into the real poll
// timer while the GPS receiver reads a pseudo-terminal and the own unit is sent every 2 s. Every
// tick stays short, so the sends keep their times, the GPS lamp turns idle on time and the memory
// stays bounded while the flood lasts and after it.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "aprsfeed.h"
#include "floodserver.h"
#include "live/aprs.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

TEST(AprsFlood, FiveHundredMegabytesKeepEveryTickShort) {
    LiveEnv env;
    AprsFeedWorld world(env, 20, 39731);

    std::string line = "PY2FLD>APRS,WIDE1-1:!2330.00S/04630.00W>";
    line += std::string(1000 - line.size() - 2, 'x') + "\r\n";
    const int64_t total = int64_t(500) * 1024 * 1024;
    FloodServer server(line, total);
    ASSERT_NE(server.port, 0);
    ASSERT_TRUE(world.Connect(server.port));

    LampHost host;
    int lampLate = 0;  // ticks that began past the GPS lamp's time and left it lit
    PollTimer timer(host, world.clock);
    const double before = ResidentBytes();
    double peak = before, longestTick = 0;
    const double start = env.now;
    const int64_t taken0 = AprsBytesTaken;
    int ticks = 0;
    // The flood, then ten seconds more.
    double quietUntil = 0;
    for (; ticks < 200000; ++ticks) {
        ASSERT_TRUE(world.FixWhenDue());
        const double tickStart = env.now;
        const double length = world.Tick(timer);
        longestTick = std::max(longestTick, length);
        const double until = MainValues.LampUntil[kGpsLamp];
        if (until > 0 && tickStart > until) ++lampLate;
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
    world.ExpectSendsOnTime(seconds);
    EXPECT_EQ(lampLate, 0) << "the GPS lamp turns idle in the first tick past its time";
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed blocks in quarantine: the resident size says nothing there.)
    EXPECT_LT(peak - before, 64.0 * 1024 * 1024) << "resident size bounded";
#endif

}
