// The work spread over threads: every item once, seen in order, the same result for any count;
// and the thread budget sized from the CPUs, the cgroup quota and VANTREL_THREADS.
#include <gtest/gtest.h>

#include <sched.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/rawvector.h"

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
    for (bool own : {false, true})
    for (const Case& c : cases) {
        SetWorkerSlots(c.threads);
        ASSERT_EQ(WorkerSlots(), c.threads);
        std::vector<std::atomic<int>> runs(static_cast<size_t>(c.count));
        std::vector<int> results(static_cast<size_t>(c.count), 0);
        std::atomic<int> badSlot{0};
        int seen = 0;
        bool inOrder = true, afterWork = true, onCaller = true;
        const int shown = (own ? RunOwnItemsInOrder : RunItemsInOrder)(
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
        EXPECT_EQ(shown, c.count) << c.threads << " threads, " << c.count << " items" << (own ? ", own" : "");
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

// Items with storage of their own: one slow item does not hold up the rest. The first item waits
// for one far past the window, which the others reach while the caller waits for the first.
TEST_F(ParallelTest, OwnItemsGoPastASlowOne) {
    for (int threads : {2, 4, 64}) {
        SetWorkerSlots(threads);
        const int far = 3 * PiecesAheadOfDone() + 5, count = far + 50;
        std::atomic<bool> farStarted{false};
        bool sawFar = false;
        const int shown = RunOwnItemsInOrder(
            count, 0, 1,
            [&](int i, int) {
                if (i == far) farStarted = true;
                if (i != 0) return;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!farStarted && std::chrono::steady_clock::now() < until) std::this_thread::yield();
                sawFar = farStarted;
            },
            [](int) { return true; });
        EXPECT_EQ(shown, count);
        EXPECT_TRUE(sawFar) << threads << " threads";
    }
}

// ... and a caller held in done() (a paused task) still holds them: while it is held, no more
// pieces start than those running when it came in and those within the window.
TEST_F(ParallelTest, OwnItemsStopWhileTheCallerIsHeldInDone) {
    SetWorkerSlots(4);
    const int grain = 2, count = 400;
    std::atomic<int> started{0};
    int atEntry = -1, atHold = -1;
    RunOwnItemsInOrder(
        count, 0, grain,
        [&](int, int) {
            ++started;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](int i) {
            if (i == 0) {
                atEntry = started.load();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                atHold = started.load();
            }
            return true;
        });
    EXPECT_LT(atEntry, count);
    EXPECT_LE(atHold, std::max(atEntry + 4 * grain, (PiecesAheadOfDone() + 1 + 4) * grain));
    EXPECT_LT(atHold, count);
    EXPECT_EQ(started.load(), count);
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

// The thread budget from what the system grants: affinity, cgroup quota (v2 and v1 texts) and the
// VANTREL_THREADS cap, with the texts a scheduler or a user may leave there.
// Small and large raw buffers (the large ones on 2 MiB boundaries, asked for in large pages)
// hold, copy and grow their values like any vector, filled on all cores.
TEST_F(ParallelTest, RawBuffersSmallAndLargeKeepTheirValues) {
    SetWorkerSlots(4);
    for (size_t count : {size_t{0}, size_t{1}, size_t{1000}, (size_t{4} << 20) / 4 - 1, (size_t{4} << 20) / 4,
                         size_t{3} << 20}) {
        RawVector<int32_t> v(count);
        RunChunks(v.size(), 1 << 16, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) v[i] = static_cast<int32_t>(i * 7);
        });
        if (count * sizeof(int32_t) >= (size_t{4} << 20)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(v.data()) % (uintptr_t{2} << 20), 0u) << count;
        }
        RawVector<int32_t> copy = v;
        copy.resize(count + (size_t{2} << 20));  // crosses into (or grows within) the large blocks
        bool same = true;
        for (size_t i = 0; i < count; ++i) same = same && v[i] == static_cast<int32_t>(i * 7) && copy[i] == v[i];
        EXPECT_TRUE(same) << count;
    }
}

TEST(ThreadBudget, SizedFromAffinityQuotaAndTheCap) {
    struct QuotaCase {
        const char* what;
        std::string cpuMax;
        int cpus;
    };
    const QuotaCase v2[] = {{"no limit", "max 100000", 0},      {"two CPUs", "200000 100000", 2},
                            {"one and a half: rounded up", "150000 100000", 2}, {"a tenth", "10000 100000", 1},
                            {"quota alone: default period", "300000", 3}, {"empty", "", 0},
                            {"text", "abc def", 0},                {"zero period", "100000 0", 0},
                            {"negative", "-1 100000", 0},          {"end of line kept", "400000 100000\n", 4}};
    for (const QuotaCase& c : v2) EXPECT_EQ(QuotaCpusFromCpuMax(c.cpuMax), c.cpus) << c.what;

    struct CfsCase {
        const char* what;
        std::string quota, period;
        int cpus;
    };
    const CfsCase v1[] = {{"no limit", "-1", "100000", 0}, {"three", "300000", "100000", 3},
                          {"rounded up", "250000", "100000", 3}, {"missing files", "", "", 0},
                          {"text", "x", "100000", 0}};
    for (const CfsCase& c : v1) EXPECT_EQ(QuotaCpusFromCfs(c.quota, c.period), c.cpus) << c.what;

    struct BudgetCase {
        const char* what;
        int affinity, quota;
        const char* var;
        int budget;
        bool warned;
    };
    const BudgetCase cases[] = {
        {"affinity alone", 8, 0, nullptr, 8, false},       {"taskset of two", 2, 0, nullptr, 2, false},
        {"quota below affinity", 8, 3, nullptr, 3, false}, {"quota above affinity", 2, 6, nullptr, 2, false},
        {"cap below", 8, 0, "1", 1, false},                {"cap above: the grant holds", 4, 0, "999", 4, false},
        {"cap and quota", 8, 3, "2", 2, false},            {"zero ignored", 4, 0, "0", 4, true},
        {"negative ignored", 4, 0, "-3", 4, true},         {"text ignored", 4, 0, "abc", 4, true},
        {"fraction ignored", 4, 0, "1.5", 4, true},        {"empty ignored", 4, 0, "", 4, true},
        {"unknown affinity", 0, 0, nullptr, 1, false},     {"beyond the pool", 512, 0, nullptr, 64, false},
    };
    for (const BudgetCase& c : cases) {
        std::string warning;
        EXPECT_EQ(ThreadBudgetFor(c.affinity, c.quota, c.var, &warning), c.budget) << c.what;
        EXPECT_EQ(!warning.empty(), c.warned) << c.what << ": " << warning;
        if (c.warned) {
            EXPECT_NE(warning.find("VANTREL_THREADS"), std::string::npos) << c.what;
        }
    }
}

// Reports this process's budget; run by the test below in a child process.
TEST(ThreadBudget, DISABLED_ChildReportsItsBudget) {
    std::printf("budget=%d slots=%d\n", ThreadBudget(), WorkerSlots());
}

namespace {

// Runs this test program's budget report under `prefix` (a command and its arguments) with the
// given VANTREL_THREADS (null: unset); returns its output and standard error.
std::string ChildBudget(const QStringList& prefix, const char* threadsVar, QString* errors = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VANTREL_THREADS"));
    if (threadsVar) env.insert(QStringLiteral("VANTREL_THREADS"), QString::fromUtf8(threadsVar));
    p.setProcessEnvironment(env);
    QStringList args = prefix;
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    args << self << QStringLiteral("--gtest_also_run_disabled_tests")
         << QStringLiteral("--gtest_filter=ThreadBudget.DISABLED_ChildReportsItsBudget");
    const QString program = args.takeFirst();
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return "timeout";
    }
    if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype at = out.indexOf(QStringLiteral("budget="));
    return at < 0 ? out.toStdString() : out.mid(at, out.indexOf('\n', at) - at).toStdString();
}

}  // namespace

// A process started on two CPUs takes two threads, VANTREL_THREADS lowers that, and a cap that is
// no positive number is ignored with one line on standard error.
TEST(ThreadBudget, TheProcessTakesTheCpusItWasGiven) {
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    if (taskset.isEmpty() || !CPU_ISSET(0, &set) || !CPU_ISSET(1, &set)) GTEST_SKIP() << "needs taskset and CPUs 0 and 1";
    const QStringList two = {taskset, QStringLiteral("-c"), QStringLiteral("0,1")};
    EXPECT_EQ(ChildBudget(two, nullptr), "budget=2 slots=2");
    EXPECT_EQ(ChildBudget(two, "1"), "budget=1 slots=1");
    EXPECT_EQ(ChildBudget(two, "999"), "budget=2 slots=2");
    for (const char* bad : {"0", "-3", "abc"}) {
        QString errors;
        EXPECT_EQ(ChildBudget(two, bad, &errors), "budget=2 slots=2") << bad;
        EXPECT_TRUE(errors.contains(QStringLiteral("VANTREL_THREADS=\"%1\"").arg(QString::fromUtf8(bad))))
            << bad << ": " << errors.toStdString();
    }
}
