// The interference coverage: the decision table with and without the delay test, the grid of
// cells and its unpainted border, a transmitter off the map, Stop, the mobile's position on every
// ending, cells too close to a transmitter, one thread against all cores with the real model, and
// a run over the sample map saved under test-artifacts.
#include <gtest/gtest.h>

#include <set>

#include <QImage>

#include <cstring>
#include <functional>

#include "core/supportlib.h"
#include "core/text.h"
#include "coverage/interference.h"
#include "covscope.h"
#include "geo/grids.h"
#include "network/netopen.h"
#include "samplemap.h"
#include "terrain/mapfile.h"

namespace vantrel {
namespace {

using test::GridScope;
using test::ScriptedUi;

constexpr int32_t kGood = 0x00C000, kFail = 0x0000FF, kDelayOk = 0x00FFFF, kWhite = 0xFFFFFF;

TEST(InterferenceDecision, TableInItsOrder) {
    using C = InterferenceCell;
    struct Case {
        const char* what;
        float l1, l2;
        double p1, p2;
        float sMin, minSi;
        double dMax;
        C want;
    };
    const Case cases[] = {
        {"off: Tx 1 below Smin stays untouched though Tx 2 is strong", 4, 60, 0, 0, 5, 10, 0, C::Untouched},
        {"off: Tx 1 at Smin, Tx 2 below it still counts", 5, -20, 0, 0, 5, 10, 0, C::Sufficient},
        {"off: S/I exactly the minimum", 30, 20, 0, 0, 5, 10, 0, C::Sufficient},
        {"off: S/I short of the minimum", 30, 20.5f, 0, 0, 5, 10, 0, C::Insufficient},
        {"off: Tx 2 stronger", 30, 40, 0, 0, 5, 10, 0, C::Insufficient},
        {"off: equal levels with minimum 0", 30, 30, 0, 0, 5, 0, 0, C::Sufficient},
        {"off: a negative maximum delay is no delay test", 4, 60, 0, 0, 5, 10, -1, C::Untouched},
        {"on: both below Smin", 4, 3, 0, 0, 5, 10, 300, C::Untouched},
        {"on: only Tx 2 above Smin and stronger by the minimum", 4, 30, 0, 0, 5, 10, 300, C::Sufficient},
        {"on: equal levels with minimum 0", 30, 30, 0, 1e6, 5, 0, 300, C::Sufficient},
        {"on: too small S/I, paths 301 m apart", 30, 25, 1000, 1301, 5, 10, 300, C::Insufficient},
        {"on: path difference exactly Dmax", 30, 25, 1000, 1300, 5, 10, 300, C::DelayAccepted},
        {"on: equidistant with equal delays", 30, 29, 5000, 5000, 5, 10, 300, C::DelayAccepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecideInterferenceCell(c.l1, c.l2, c.p1, c.p2, c.sMin, c.minSi, c.dMax), c.want) << c.what;
}

// 201 x 201 pixels: wanted transmitter 1 at (52, 102), interferer 3 at (152, 102), mobile 2.
struct IntfScope : GridScope {
    explicit IntfScope(int side = 201) : GridScope(side, 3, "intf") {
        LinkUnitA = 1;
        InterferingUnit = 3;
        LinkUnitB = 2;
        LinkNet = 1;
        Place(1, 52, 102);
        Place(3, 152, 102);
        Place(2, 20, 20);
        Plot.ThresholdMode = 1;
        CovLevelLow = -107;
        CovLevelHigh = -67;
        IntfMinSI = 5;
        IntfMaxDelay = 0;
        IntfTxDelay1 = IntfTxDelay2 = 0;
        Plot.ColorArea = kGood;
        IntfFailColor = kFail;
        IntfDelayOkColor = kDelayOk;
        CombCellSize = 5;
        CovSelectionOnly = 0;
        CovOptions = 0;
        EllipsoidA = 6378137;
        EllipsoidB = 6356752.314245;
        MapHeader.MapCenterLat = -22;
    }
};

bool SameBits(const UnitRecord& a, const UnitRecord& b) {
    return std::memcmp(&a.Lon, &b.Lon, 4) == 0 && std::memcmp(&a.Lat, &b.Lat, 4) == 0;
}

TEST(InterferenceCoverage, ScriptedLevelsPaintTheThreeOutcomes) {
    IntfScope s;
    const UnitRecord before = Units[2];
    EXPECT_TRUE(InterferenceCoverage());
    EXPECT_EQ(BusyState, 0);
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(s.keep.questions[0], L("Manter cobertura interferente na imagem ?"));
    EXPECT_TRUE(SameBits(Units[2], before));
    // Loss 140 + 0.1 n, gain 150 dB, threshold at Smin: level = 10 - 0.1 n dB over the minimum.
    // Near Tx 1 (n 10): level 9.0 against Tx 2 (n 90) 1.0: S/I 8 >= 5.
    EXPECT_EQ(s.At(62 + 2, 100 + 2) & 0xFFFFFF, kGood);
    // Half way: S/I -0.1 dB: insufficient.
    EXPECT_EQ(s.At(100 + 2, 100 + 2) & 0xFFFFFF, kFail);
    // Beyond 100 pixels from Tx 1 its level is below the minimum: untouched.
    EXPECT_EQ(s.At(170 + 2, 100 + 2) & 0xFFFFFF, kWhite);
    // The cell holding Tx 1's position has no profile to it: untouched.
    EXPECT_EQ(s.At(50 + 1, 100 + 1) & 0xFFFFFF, kWhite);
}

TEST(InterferenceCoverage, DelayTestPaintsAcceptedDelays) {
    IntfScope s;
    IntfMaxDelay = 1e-5f;  // 2998 m of light travel, 30 pixels of 100 m
    EXPECT_TRUE(InterferenceCoverage());
    // Half way between equal transmitters: S/I 0, paths equal: delay accepted.
    EXPECT_EQ(s.At(100 + 2, 100 + 2) & 0xFFFFFF, kDelayOk);
    // Near Tx 2 beyond Tx 1's reach: Tx 2 alone above Smin and stronger: sufficient.
    EXPECT_EQ(s.At(160 + 2, 100 + 2) & 0xFFFFFF, kGood);
    // Near Tx 1 the S/I suffices without the delay.
    EXPECT_EQ(s.At(60 + 2, 100 + 2) & 0xFFFFFF, kGood);
}

TEST(InterferenceCoverage, CellGridLeavesItsBorderUnpainted) {
    struct Case {
        const char* what;
        int width;
        int lastPaintedX;  // -1: nothing painted
    };
    const Case cases[] = {
        {"105 px at cell 10: columns 0..9, the last 5 pixels bare", 105, 100},
        {"115 px at cell 10: columns 0..11; the last one's centre (115) lies off the picture", 115, 110},
        {"4 px at cell 10: no column", 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IntfScope s;
        s.pic->Picture1->SetPictureSize(c.width, 201);
        s.pic->Picture1->image().fill(Qt::white);
        s.pic->PicSet();
        CombCellSize = 10;
        IntfMinSI = -1000;  // every reached cell is painted "sufficient"
        CovLevelLow = -200;
        EXPECT_TRUE(InterferenceCoverage());
        EXPECT_EQ(s.keep.questions.size(), 1u);  // the prompt follows even without cells
        int last = -1;
        for (int x = 0; x < c.width; ++x)
            if ((s.At(x, 35) & 0xFFFFFF) == kGood) last = x;
        EXPECT_EQ(last, c.lastPaintedX);
    }
}

TEST(InterferenceCoverage, EndingsAndPreconditions) {
    {
        // A transmitter off the map: nothing drawn, no task.
        IntfScope s;
        Units[3].Lon = MapCorners.lon2 + 1;
        TaskTotal = -5;
        const QImage before = s.pic->Picture1->image().copy();
        EXPECT_FALSE(InterferenceCoverage());
        EXPECT_EQ(TaskTotal, -5);
        EXPECT_EQ(test::ModelCalls(), 0);
        EXPECT_EQ(s.pic->Picture1->image(), before);
    }
    for (int threads : {1, 2, 64}) {
        // Stop after some rows: the drawn cells stay, no pattern, no prompt, the mobile in place,
        // on any count of threads (the rows past the Stop may be computed, never drawn).
        SCOPED_TRACE(threads);
        IntfScope s;
        CoverageThreads = threads;
        UnitCombFlags[1] = 2;
        Units[2].Lat = std::nextafter(Units[2].Lat, 0.0f);
        const UnitRecord before = Units[2];
        // Stop once row 5 shows.
        ScriptedUi().yieldAction = [&] {
            if (BusyState != 0 && (s.At(52 + 2, 5 * 5 + 2) & 0xFFFFFF) != kWhite) StopTask();
        };
        EXPECT_FALSE(InterferenceCoverage());
        ScriptedUi().yieldAction = nullptr;
        EXPECT_TRUE(s.keep.questions.empty());
        EXPECT_TRUE(SameBits(Units[2], before));
        EXPECT_EQ(BusyState, 0);
        EXPECT_NE(s.At(52 + 2, 5 * 5 + 2) & 0xFFFFFF, kWhite);  // row 5 was drawn
        EXPECT_EQ(s.At(52 + 2, 39 * 5 + 2) & 0xFFFFFF, kWhite);  // row 39 never
    }
    {
        // A failing set-up (the mobile's system missing) ends without prompt.
        IntfScope s;
        NetSystem(1, 2) = 99;
        EXPECT_FALSE(InterferenceCoverage());
        EXPECT_TRUE(s.keep.questions.empty());
        EXPECT_EQ(BusyState, 0);
    }
}

// Rows of many cells are computed in parts: the three outcomes painted and every cell counted,
// the same on 1, 2 and 64 threads.
TEST(InterferenceCoverage, RowsComputedInPartsAreTheSameOnAnyThreads) {
    QImage onOne;
    for (int threads : {1, 2, 64}) {
        SCOPED_TRACE(threads);
        IntfScope s;
        CombCellSize = 1;
        CovOptions = covopt::Solid;
        CoverageThreads = threads;
        EXPECT_TRUE(InterferenceCoverage());
        EXPECT_EQ(LastInterferenceStats.cells, 200 * 200);
        const QImage shot = s.pic->Picture1->image().convertToFormat(QImage::Format_RGB32);
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
        EXPECT_GE(colours.size(), 3u);
        if (threads == 1) onOne = shot;
        else EXPECT_TRUE(shot == onOne);
    }
}

TEST(InterferenceCoverage, AllCoresGiveTheOneThreadPicture) {
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    auto runWith = [](int threads) {
        IntfScope s(241);
        test::Relief(241);
        SetLRnewOverride(nullptr);
        Nets[1].MinFx = Nets[1].MaxFx = 450;
        for (int16_t u : {1, 3}) {
            NetAntHeight(1, u) = 40;
            float x = 0, y = 0;
            uint8_t cls = 0;
            LatLonToGridCell(Units[static_cast<size_t>(u)].Lon, Units[static_cast<size_t>(u)].Lat, x, y,
                             Units[static_cast<size_t>(u)].Elev, 0, cls);
        }
        CovLevelLow = -110;
        IntfMaxDelay = 2e-5f;
        IntfTxDelay2 = 1e-6f;
        CombCellSize = 3;
        CovOptions = covopt::Solid;
        CoverageThreads = threads;
        EXPECT_TRUE(InterferenceCoverage());
        return s.pic->Picture1->image().copy();
    };
    const QImage one = runWith(1);
    for (int threads : {2, 4, 64}) EXPECT_TRUE(runWith(threads) == one) << threads << " threads";
    one.save(QString::fromStdString(test::ArtifactDir() + "/coverage_interference_relief.png"));
    int painted = 0;
    for (int y = 0; y < one.height(); y += 3)
        for (int x = 0; x < one.width(); x += 3)
            if ((one.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++painted;
    EXPECT_GT(painted, 100);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(InterferenceCoverage, OverTheSampleMap) {
    const test::SampleMapScope sample(true);
    ASSERT_EQ(sample.failed, "");
    frmPic* pic = sample.pic;
    pic->Mapmode = 0;
    ASSERT_GE(Units.size(), 5u);
    LinkUnitA = 1;
    InterferingUnit = 2;
    LinkUnitB = 5;
    LinkNet = 1;
    Plot.ThresholdMode = 1;
    Plot.ColorArea = kGood;
    IntfFailColor = kFail;
    IntfDelayOkColor = kDelayOk;
    CovLevelLow = -100;
    CovLevelHigh = -60;
    IntfMinSI = 6;
    IntfMaxDelay = 0;
    CombCellSize = 4;
    CovSelectionOnly = 0;
    CovOptions = 0;
    UnitCombFlags[1] = UnitCombFlags[2] = 2;  // both patterns drawn after the plot
    CoverageThreads = 0;
    EXPECT_TRUE(InterferenceCoverage());
    const QImage shot = pic->Picture1->image();
    shot.save(QString::fromStdString(test::ArtifactDir() + "/coverage_interference_sample.png"));
    // Both outcomes appear: green tints where the wanted transmitter dominates, red where it does not.
    int greenish = 0, reddish = 0;
    for (int y = 1; y < shot.height(); y += 4)
        for (int x = 1; x < shot.width(); x += 4) {
            const QRgb p = shot.pixel(x, y);
            if (qGreen(p) > 0 && qRed(p) == 0 && qBlue(p) == 0) ++greenish;
            if (qRed(p) > 0 && qGreen(p) == 0 && qBlue(p) == 0) ++reddish;
        }
    EXPECT_GT(greenish, 10);
    EXPECT_GT(reddish, 10);
    EXPECT_EQ(sample.keep.questions.size(), 1u);
    UnitCombFlags[1] = UnitCombFlags[2] = 0;
}

}  // namespace
}  // namespace vantrel
