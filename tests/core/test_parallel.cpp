#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/parallel.h"

using namespace vantrel;

namespace {

class ParallelTest : public ::testing::Test {
protected:
    void TearDown() override { SetWorkerSlots(0); }
};

// A little work per item, so that the threads overlap.
int Busy(int i) {
    volatile int x = i;
    for (int k = 0; k < 2000; ++k) x = x * 31 + k;
    return x;
}

}  // namespace

// Every item runs once, on a slot in range, and done() sees each after it ran, in order, on the
// calling thread; the results do not depend on the threads, pieces or counts.
TEST_F(ParallelTest, EveryItemRunsOnceAndIsSeenInOrder) {
    struct Case {
        int threads, count, grain, minParallel;
    };
    const Case cases[] = {{1, 100, 4, 0},   {2, 1000, 1, 0}, {8, 1000, 7, 0}, {8, 1, 1, 0},
                          {8, 0, 1, 0},     {3, 64, 64, 0},  {8, 500, 3, 1000}, {64, 2000, 5, 0}};
    const auto caller = std::this_thread::get_id();
    for (const Case& c : cases) {
        SetWorkerSlots(c.threads);
        ASSERT_EQ(WorkerSlots(), c.threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
        std::vector<int> results(static_cast<size_t>(c.count), 0);
        std::atomic<int> badSlot{0};
        int seen = 0;
        bool inOrder = true, afterWork = true, onCaller = true;
        const int shown = RunItemsInOrder(
            c.count, c.minParallel, c.grain,
            [&](int i, int slot) {
                if (slot < 0 || slot >= c.threads) ++badSlot;
                results[static_cast<size_t>(i)] = Busy(i);
                runs[static_cast<size_t>(i)].fetch_add(1);
            },
            [&](int i) {
                inOrder = inOrder && i == seen;
                afterWork = afterWork && runs[static_cast<size_t>(i)].load() == 1;
                onCaller = onCaller && std::this_thread::get_id() == caller;
                ++seen;
                return true;
            });
        EXPECT_EQ(shown, c.count) << c.threads << " threads, " << c.count << " items";
        EXPECT_EQ(seen, c.count);
        EXPECT_TRUE(inOrder);
        EXPECT_TRUE(afterWork);
        EXPECT_TRUE(onCaller);
        EXPECT_EQ(badSlot.load(), 0);
        for (int i = 0; i < c.count; ++i) {
            ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1) << i;
            ASSERT_EQ(results[static_cast<size_t>(i)], Busy(i)) << i;
        }
    }
}

// done() returning false starts nothing more: the items begun finish before the run returns, and
// none lies further than the pieces handed out ahead of it.
TEST_F(ParallelTest, StopFinishesWhatHasStartedAndStartsNothingMore) {
    SetWorkerSlots(8);
    const int count = 4000, grain = 5, stopAt = 100;
    std::atomic<int> started{0}, finished{0}, highest{-1};
    const int shown = RunItemsInOrder(
        count, 0, grain,
        [&](int i, int) {
            ++started;
            int h = highest.load();
            while (i > h && !highest.compare_exchange_weak(h, i)) {
            }
            Busy(i);
            ++finished;
        },
        [&](int i) { return i < stopAt; });
    EXPECT_EQ(shown, stopAt);
    EXPECT_EQ(started.load(), finished.load());  // nothing runs on after the return
    EXPECT_LT(highest.load(), stopAt + (PiecesAheadOfDone() + 1) * grain);
    EXPECT_LT(started.load(), count);
}

// A caller held in done() (a paused task) holds the work too: while the first item is held, no
// more pieces start than are handed out ahead of it.
TEST_F(ParallelTest, ACallerHeldInDoneHoldsTheWork) {
    SetWorkerSlots(4);
    const int grain = 2;
    std::atomic<int> started{0};
    int atHold = -1;
    RunItemsInOrder(
        1000, 0, grain, [&](int, int) { ++started; },
        [&](int i) {
            if (i == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                atHold = started.load();
            }
            return true;
        });
    EXPECT_GE(atHold, grain);
    EXPECT_LE(atHold, (PiecesAheadOfDone() + 1) * grain);
    EXPECT_EQ(started.load(), 1000);
}

// A run started from done() (an event handler during a task) runs on the calling thread.
TEST_F(ParallelTest, ARunStartedFromDoneRunsOnTheCallingThread) {
    SetWorkerSlots(4);
    const auto caller = std::this_thread::get_id();
    bool innerOnCaller = true;
    int inner = 0;
    RunItemsInOrder(
        50, 0, 1, [](int i, int) { Busy(i); },
        [&](int i) {
            if (i == 10) {
                inner = RunItemsInOrder(
                    20, 0, 1,
                    [&](int, int slot) { innerOnCaller = innerOnCaller && slot == 0 && std::this_thread::get_id() == caller; },
                    [](int) { return true; });
            }
            return true;
        });
    EXPECT_EQ(inner, 20);
    EXPECT_TRUE(innerOnCaller);
}
