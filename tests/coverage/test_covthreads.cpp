// Threads a coverage takes from the process's budget: the polar and the cartesian coverage run in
// a child process started on two CPUs, or with VANTREL_THREADS=1, count the threads that computed
// profiles and give the same pictures as with every CPU.
#include <gtest/gtest.h>

#include <sched.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "covscope.h"
#include "coverage/cartesian.h"
#include "coverage/covcells.h"
#include "coverage/polar.h"

namespace vantrel {
namespace {

using test::ScriptedUi;

std::mutex g_threadsMutex;
std::set<std::thread::id> g_threads;

// The scripted model, remembering which threads called it.
int32_t RecordingLRnew(double* profile, double* a, double* b, double* c, uint8_t* d, uint8_t* record) {
    {
        std::lock_guard<std::mutex> lk(g_threadsMutex);
        g_threads.insert(std::this_thread::get_id());
    }
    return test::DistanceLRnew(profile, a, b, c, d, record);
}

// Threads that computed (the calling thread counted) and the picture's checksum.
std::string Report(const QImage& picture) {
    std::set<std::thread::id> threads;
    {
        std::lock_guard<std::mutex> lk(g_threadsMutex);
        threads = g_threads;
        g_threads.clear();
    }
    threads.insert(std::this_thread::get_id());
    const QByteArray bytes(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes());
    return std::to_string(threads.size()) + " " +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(12).toStdString();
}

}  // namespace

// Runs a cartesian and a polar coverage on the process's own budget and prints what they took.
TEST(CoverageThreadBudget, DISABLED_ChildRunsBothCoverages) {
    {
        test::GridScope s(241, 2, "threads");
        test::Relief(241);
        SetLRnewOverride(&RecordingLRnew);
        CoverageThreads = 0;
        CombNet = 1;
        CombMobile = 2;
        CombCellSize = 2;
        CombUnitCode = 1;
        CombBounds = {1, -107, 1, 50, 40, -67, 100, 200};
        CombColor[0] = 0x00C000;
        CovColorStyle = 0;
        CovSelectionOnly = 0;
        CovOptions = 0;
        CovLegendPos = 0;
        Plot.DMax = 1000;
        s.Place(1, 120, 120);
        s.Place(2, 20, 20);
        UnitCombFlags[1] = 1;
        ASSERT_TRUE(CombinedCoverage());
        std::printf("cartesian=%s\n", Report(s.pic->Picture1->image()).c_str());
    }
    {
        test::GridScope s(241, 2, "threads");
        test::Relief(241);
        SetLRnewOverride(&RecordingLRnew);
        CoverageThreads = 0;
        s.Place(1, 120, 120);
        s.Place(2, 130, 120);
        LinkUnitA = 1;
        LinkUnitB = 2;
        LinkNet = 1;
        Plot.AztMin = 0;
        Plot.AztMax = 360;
        Plot.AztInc = 1;
        Plot.DMax = 11;
        Plot.DMin = 0;
        Plot.ThresholdMode = 1;
        Plot.Area = 1;
        Plot.ColorArea = 0x00C000;
        Plot.Contour = 0;
        CovLevelLow = -107;
        CovLevelHigh = -67;
        CovOptions = 0;
        CovShowPattern = 0;
        CovLegendPos = 0;
        AntennaFile = "omni.ant";
        SetProgramFolder(test::OwnProgramFolder());
        ASSERT_TRUE(PolarCoverage());
        std::printf("polar=%s\n", Report(s.pic->Picture1->image()).c_str());
    }
}

namespace {

struct ChildOutcome {
    std::string cartesian, polar;  // "<threads> <checksum>"
};

ChildOutcome RunChild(const QStringList& prefix, const char* threadsVar) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VANTREL_THREADS"));
    if (threadsVar) env.insert(QStringLiteral("VANTREL_THREADS"), QString::fromUtf8(threadsVar));
    p.setProcessEnvironment(env);
    QStringList args = prefix;
    args << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()
         << QStringLiteral("--gtest_also_run_disabled_tests")
         << QStringLiteral("--gtest_filter=CoverageThreadBudget.DISABLED_ChildRunsBothCoverages");
    const QString program = args.takeFirst();
    p.start(program, args);
    ChildOutcome o;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return o;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& line : out.split('\n')) {
        if (line.startsWith(QStringLiteral("cartesian="))) o.cartesian = line.mid(10).toStdString();
        if (line.startsWith(QStringLiteral("polar="))) o.polar = line.mid(6).toStdString();
    }
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    return o;
}

int Threads(const std::string& report) { return report.empty() ? -1 : std::stoi(report); }
std::string Checksum(const std::string& report) { return report.substr(report.find(' ') + 1); }

}  // namespace

TEST(CoverageThreadBudget, TwoCpusGiveTwoThreadsAndTheSamePictures) {
    const QString taskset = QStandardPaths::findExecutable(QStringLiteral("taskset"));
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    if (taskset.isEmpty() || !CPU_ISSET(0, &set) || !CPU_ISSET(1, &set)) GTEST_SKIP() << "needs taskset and CPUs 0 and 1";
    const ChildOutcome all = RunChild({}, nullptr);
    const ChildOutcome two = RunChild({taskset, QStringLiteral("-c"), QStringLiteral("0,1")}, nullptr);
    const ChildOutcome one = RunChild({taskset, QStringLiteral("-c"), QStringLiteral("0,1")}, "1");
    ASSERT_FALSE(all.cartesian.empty());
    ASSERT_FALSE(all.polar.empty());
    EXPECT_GE(Threads(two.cartesian), 1);
    EXPECT_LE(Threads(two.cartesian), 2);
    EXPECT_LE(Threads(two.polar), 2);
    EXPECT_EQ(Threads(one.cartesian), 1);
    EXPECT_EQ(Threads(one.polar), 1);
    for (const ChildOutcome* o : {&two, &one}) {
        EXPECT_EQ(Checksum(o->cartesian), Checksum(all.cartesian));
        EXPECT_EQ(Checksum(o->polar), Checksum(all.polar));
    }
}

}  // namespace vantrel

namespace vantrel {
namespace {

// A run takes the scratch spaces the runs before it gave back: each one it hands a row is as new
// (zero arrays, the whole extent to clear, a zero record), whatever the run before wrote in it.
TEST(CellRunner, EveryRunStartsOnScratchAsNew) {
    const int savedThreads = CoverageThreads;
    for (int threads : {1, 3, 0}) {
        CoverageThreads = threads;
        for (int run = 0; run < 3; ++run) {
            std::mutex lock;
            std::set<CellScratch*> seen;
            int dirty = 0;
            const CellRunOutcome out = RunCellRows(
                64,
                [&](int row, CellScratch& s) {
                    {
                        std::lock_guard<std::mutex> guard(lock);
                        if (seen.insert(&s).second) {
                            // First row of this scratch in this run: it must be as made.
                            const bool fresh =
                                s.buf.profileExtent == kPathArraySize && s.buf.Propagation.Frequency == 0 &&
                                s.buf.AzimuthAB == 0 &&
                                std::all_of(s.buf.PathProfile.begin(), s.buf.PathProfile.end(), [](double v) { return v == 0; }) &&
                                std::all_of(s.buf.PathLoss.begin(), s.buf.PathLoss.end(), [](double v) { return v == 0; }) &&
                                std::all_of(s.buf.PathLandCover.begin(), s.buf.PathLandCover.end(), [](uint8_t v) { return v == 0; });
                            if (!fresh) ++dirty;
                        }
                    }
                    // What a row leaves behind for the next run to find.
                    s.buf.PathProfile.fill(row + 1.5);
                    s.buf.PathLoss[17] = 99;
                    s.buf.PathLandCover[3] = 7;
                    s.buf.Propagation.Frequency = 450;
                    s.buf.AzimuthAB = 12;
                    s.buf.profileExtent = 5;
                },
                [](int) { return true; });
            EXPECT_EQ(out.rowsShown, 64);
            EXPECT_EQ(dirty, 0) << "threads " << threads << ", run " << run;
        }
    }
    CoverageThreads = savedThreads;
}

}  // namespace
}  // namespace vantrel
