// The APRS feed under a million distinct calls (what an unfiltered APRS-IS feed is): a loopback
// server thread sends a new call on every line into the real poll timer while the GPS receiver
// reads a pseudo-terminal and the own unit is sent every 2 s. The heard lists stop at their limit,
// so the resident size stays flat once it is reached; the own-unit sends keep their times; and the
// APRS dialog, opened over the full list in the middle of the feed, shows the count at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>

#include "core/lang.h"
#include "core/text.h"
#include "aprsfeed.h"
#include "floodserver.h"
#include "live/aprs.h"
#include "live/frmAPRS.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

constexpr int64_t kLines = 1000000;
constexpr int64_t kLinesPerBlock = 4096;

// Call n: "D" and n in six base-36 digits, a new call for every n below 36^6.
std::string DistinctCall(int64_t n) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string call(7, 'D');
    for (int i = 6; i >= 1; --i, n /= 36) call[static_cast<size_t>(i)] = digits[n % 36];
    return call;
}

// Block b of the feed: lines b * kLinesPerBlock on, each its own call, all on the test map.
std::string DistinctBlock(int64_t b) {
    std::string block;
    for (int64_t i = b * kLinesPerBlock; i < (b + 1) * kLinesPerBlock && i < kLines; ++i)
        block += DistinctCall(i) + ">APRS,TCPIP*,qAC,T2TEST:!2330.00S/04630.00W>distinct\r\n";
    return block;
}

}  // namespace

TEST(AprsDistinct, AMillionNewCallsKeepTheHeardListBoundedAndTheTimerOnTime) {
    LiveEnv env;
    AprsFeedWorld world(env, 200, 39733);
    ASSERT_EQ(AprsHeardLimit, 20000) << "the default limit";

    int64_t total = 0;
    for (int64_t b = 0; b * kLinesPerBlock < kLines; ++b) total += static_cast<int64_t>(DistinctBlock(b).size());
    FloodServer server(DistinctBlock, total);
    ASSERT_NE(server.port, 0);
    ASSERT_TRUE(world.Connect(server.port));

    LampHost host;
    PollTimer timer(host, world.clock);
    const double before = ResidentBytes();
    // Resident sizes: after the first 100,000 lines (the list long full), just before the dialog
    // and just after it (its first opening loads fonts and styles once).
    double peak = before, atLimit = 0, beforeDialog = 0, afterDialog = 0, longestTick = 0;
    const double start = env.now;
    const int64_t lines0 = AprsLinesTaken, dropped0 = AprsHeardDropped;
    double dialogSeconds = -1;
    size_t dialogRows = 0;
    std::string dialogCount;
    QImage shot;
    for (int ticks = 0; ticks < 400000; ++ticks) {
        ASSERT_TRUE(world.FixWhenDue());
        const double length = world.Tick(timer);
        longestTick = std::max(longestTick, length);
        const int64_t taken = AprsLinesTaken - lines0;
        if (atLimit == 0 && taken >= 100000) atLimit = ResidentBytes();
        if ((ticks & 15) == 0) peak = std::max(peak, ResidentBytes());
        // Halfway: the options dialog opened over the full list, its time on the test's clock.
        if (dialogSeconds < 0 && taken >= kLines / 2) {
            beforeDialog = ResidentBytes();
            QElapsedTimer open;
            open.start();
            {
                frmAPRS dialog(nullptr);
                dialog.show();
                QApplication::processEvents();
                dialogSeconds = open.nsecsElapsed() / 1e9;
                dialogRows = static_cast<size_t>(dialog.List1->count());
                dialogCount = FromQ(dialog.Label5->text());
                shot = GrabAndSave(dialog, "frmAPRS_full.png");
            }
            env.now += open.nsecsElapsed() / 1e9;
            afterDialog = ResidentBytes();
        }
        env.now += 0.2;
        if (!server.done) QThread::usleep(200);
        if (server.done && AprsLinesTaken - lines0 >= kLines) break;
    }
    peak = std::max(peak, ResidentBytes());
    const double after = ResidentBytes();
    const double seconds = env.now - start;
    std::printf("distinct: %lld lines, %zu heard, %lld dropped, longest tick %.3f s, dialog %.3f s, resident +%.1f MB "
                "(from 100,000 lines to the dialog +%.1f MB, the dialog +%.1f MB, after it +%.1f MB)\n",
                static_cast<long long>(AprsLinesTaken - lines0), AprsHeardNames.size(),
                static_cast<long long>(AprsHeardDropped - dropped0), longestTick, dialogSeconds,
                (peak - before) / 1048576.0, (beforeDialog - atLimit) / 1048576.0,
                (afterDialog - beforeDialog) / 1048576.0, (after - afterDialog) / 1048576.0);

    EXPECT_EQ(AprsLinesTaken - lines0, kLines);
    // The lists hold the limit: the 20,000 most recent calls, each once, the oldest gone.
    EXPECT_EQ(AprsHeardNames.size(), 20000u);
    EXPECT_EQ(AprsHeardDropped - dropped0, kLines - 20000);
    EXPECT_GE(AprsHeardIndex(DistinctCall(kLines - 1)), 0);
    EXPECT_GE(AprsHeardIndex(DistinctCall(kLines - 20000)), 0);
    EXPECT_EQ(AprsHeardIndex(DistinctCall(kLines - 20001)), -1);
    EXPECT_EQ(AprsHeardIndex(DistinctCall(0)), -1);
    // The units the feed placed stay: the ring of units 10 to 200 holds the last 191 calls.
    EXPECT_GE(FindUnitByName(DistinctCall(kLines - 1)), 10);
    // Own-unit sends at every due time, the dialog's opening included.
    world.ExpectSendsOnTime(seconds);
    // The dialog showed the whole list with its count.
    ASSERT_GE(dialogSeconds, 0);
    EXPECT_EQ(dialogRows, 20000u);
    EXPECT_EQ(dialogCount.rfind(L(" 20000 entradas"), 0), 0u) << dialogCount;
    ASSERT_FALSE(shot.isNull());
    int blue = 0;  // the count is written in dark blue
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.blue() > 120 && c.red() < 80 && c.green() < 80) ++blue;
        }
    EXPECT_GT(blue, 20);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peak - before, 64.0 * 1024 * 1024) << "resident size bounded";
    EXPECT_LT(beforeDialog - atLimit, 4.0 * 1024 * 1024) << "resident size flat once the limit is reached";
    EXPECT_LT(after - afterDialog, 4.0 * 1024 * 1024) << "and after the dialog closed";
#endif

}
