/*
 * Checks the chain from radio settings to link margin. SetLinkBudget turns system and network
 * records into the two directions' gains and the global Propagation record, BuildPathProfile
 * samples the terrain between two units, and ComputeLinkMargin hands both to the propagation model
 * and subtracts its loss from the smaller gain. Many tests replace the model with a recording stub
 * through SetLRnewOverride; others load the support library and run its model. Tables, map
 * corners, profiles and gains are program-wide globals, so each test sets the values it depends on
 * and those with a stub clear it at the end. The last tests run the same steps on a context with
 * its own buffers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/supportlib.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "link/smeter.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "terrain/landcover.h"
#include "testsupport.h"
#include "vnwdlx32/itm/itm.h"

using namespace vantrel;

namespace {

// System s: power in W, line loss in dB, receiver threshold in dBm, gain in dBi; 10 m antenna of
// the isotropic pattern, no loss per metre.
void SetSystem(int s, float powerW, float lineLossDb, float thresholdDbm, float gainDbi) {
    Systems[s].TxPowerW = powerW;
    Systems[s].LineLossDb = lineLossDb;
    Systems[s].RxThresholdDbm = thresholdDbm;
    Systems[s].AntGainDbi = gainDbi;
    Systems[s].AntHeightM = 10;
    SystemAntenna[s] = "";
    SystemLossPerM[s] = 0;
}

// Two units of one network, 10 W systems, 0.5 dB line loss, -107 dBm, 2 dBi, isotropic patterns;
// both on system 1 of a table of `systems`.
void TwoUnitNetwork(int systems = 1) {
    // One network, two units and the requested number of systems have to exist before the lines
    // below index into their tables.
    InitNetTables(1, 2, systems);
    SetSystem(1, 10, 0.5f, -107, 2);
    // The model frequency is the middle of this range, (140 + 150) / 2 = 145 MHz.
    Nets[1].MinFx = 140;
    Nets[1].MaxFx = 150;
    Nets[1].StatMode = 2;
    Nets[1].Climate = 5;
    Nets[1].Refractivity = 301;
    for (int u = 1; u <= 2; ++u) {
        NetRole(1, u) = 1;
        NetSystem(1, u) = 1;
        // A zero height leaves the system's own 10 m antenna height in force, which is the HeightA
        // of 10 that SetLinkBudget yields.
        NetAntHeight(1, u) = 0;
        NetAntAzt(1, u) = 0;
        NetAntElv(1, u) = 0;
    }
    Units[1].Lon = 10.0f;
    Units[1].Lat = 45.0f;
    Units[2].Lon = 10.1f;
    Units[2].Lat = 45.0f;
}

// What the recording stub received in its latest call. The -1 defaults differ from the values the
// tests expect, so a call that did not happen cannot pass for one that did.
struct LRnewCall {
    int calls = 0;
    double heightA = 0, heightB = 0;
    int32_t pointMode = -1;
    double urban = -1, forest = -1;
};
LRnewCall g_call;

// Stands in for the model entry. The record block is both input and output: it is unpacked, its
// fields are kept in g_call, and it goes back with a fixed loss of 140 dB, so an expected margin
// is simply the smaller gain minus 140.
int32_t RecordingLRnew(double* profile, double* pathLoss, double*, double*, uint8_t*, uint8_t* rec) {
    ++g_call.calls;
    const PropagationRecord r = UnpackPropagation(rec);
    g_call.heightA = r.HeightA;
    g_call.heightB = r.HeightB;
    g_call.pointMode = r.PointMode;
    g_call.urban = r.UrbanLoss;
    g_call.forest = r.ForestLoss;
    PropagationRecord out = r;
    out.Loss = 140;
    const auto b = PackPropagation(out);
    std::copy(b.begin(), b.end(), rec);
    // Point mode 0 asks for a loss at each profile point. Element 1 of the profile holds the
    // interval count n, and the n + 1 points start at element 3 in both arrays. Each point gets
    // its own index as loss, so with 150 intervals element 153 becomes 150.
    if (r.PointMode == 0)
        for (int i = 0; i <= static_cast<int>(profile[1]); ++i) pathLoss[3 + i] = i;
    return 0;
}

}  // namespace

TEST(LinkBudget, SystemGainsOfTheWorkedExample) {
    TwoUnitNetwork();
    // No profile is built in this test, so the azimuths a profile would give are set by hand.
    AzimuthAB = 90;
    AzimuthBA = 270;
    SetLinkBudget(1, 2, 1);
    // 10 W is 40 dBm, so the gain is 40 - 0.5 - 0.5 + 107 + 2 + 2 = 150 dB: sender power, both
    // line losses, receiver threshold and both antenna gains.
    EXPECT_NEAR(SystemGainAB, 150, 1e-9);
    EXPECT_NEAR(NominalSystemGainAB, 150, 1e-9);
    EXPECT_NEAR(SystemGainBA, 150, 1e-9);
    EXPECT_DOUBLE_EQ(Propagation.Frequency, 145);
    EXPECT_EQ(Propagation.StatMode, 2);
    EXPECT_EQ(Propagation.Climate, 5);
    EXPECT_DOUBLE_EQ(Propagation.HeightA, 10);
    // 0 W counts as 1e-12 W: 90 dB below 1 mW.
    Systems[1].TxPowerW = 0;
    SetLinkBudget(1, 2, 1);
    // The sender falls from 40 dBm to -90 dBm, a drop of 130 dB, which leaves a gain of 20 dB.
    EXPECT_NEAR(SystemGainAB, 150 - 40 - 90, 1e-9);
}

TEST(LinkBudget, UnlikeStationsUseEachOthersReceiverThreshold) {
    // Unit 1 on the 10 W system of the worked example (40 dBm, 0.5 dB, -107 dBm, 2 dBi); unit 2 on
    // a 1 W system (30 dBm) with 1 dB line loss, a -95 dBm threshold and 5 dBi.
    TwoUnitNetwork(2);
    SetSystem(2, 1, 1, -95, 5);
    NetSystem(1, 2) = 2;
    AzimuthAB = 90;
    AzimuthBA = 270;
    SetLinkBudget(1, 2, 1);
    // A to B: 40 - 0.5 - 1 + 95 + 2 + 5; B to A: 30 - 1 - 0.5 + 107 + 2 + 5.
    EXPECT_NEAR(SystemGainAB, 140.5, 1e-9);
    EXPECT_NEAR(SystemGainBA, 142.5, 1e-9);
    EXPECT_NEAR(NominalSystemGainAB, 140.5, 1e-9);
    EXPECT_NEAR(NominalSystemGainBA, 142.5, 1e-9);
    // The margin is that of the weaker direction, whichever unit comes first.
    SetLRnewOverride(&RecordingLRnew);
    // Only the interval count matters here, because the stub ignores the terrain. The last
    // argument 1 of ComputeLinkMargin asks for the far-end loss alone, so no per-point losses are
    // written.
    PathProfile[1] = 150;
    Propagation.StatMode = 2;
    EXPECT_NEAR(ComputeLinkMargin(1, 2, 1, 1), 140.5 - 140, 1e-9);
    // Swapping the units swaps the two gains, but the smaller is still 140.5, so the margin stays
    // at 0.5 dB.
    SetLinkBudget(2, 1, 1);
    EXPECT_NEAR(SystemGainAB, 142.5, 1e-9);
    EXPECT_NEAR(SystemGainBA, 140.5, 1e-9);
    EXPECT_NEAR(ComputeLinkMargin(2, 1, 1, 1), 140.5 - 140, 1e-9);
    SetLRnewOverride(nullptr);
}

// The hundreds of the statistics mode survive only while land cover is off and the network has an
// urban or tree loss. In the other two combinations 102 is reduced to 2.
TEST(LinkBudget, StatModeHundredsOnlyWithoutLandCover) {
    TwoUnitNetwork();
    Nets[1].StatMode = 102;
    NetUrbanTree[1] = 20;
    LandcoverOn = false;
    SetLinkBudget(1, 2, 1);
    EXPECT_EQ(Propagation.StatMode, 102);
    LandcoverOn = true;
    SetLinkBudget(1, 2, 1);
    EXPECT_EQ(Propagation.StatMode, 2);
    LandcoverOn = false;
    NetUrbanTree[1] = 0;
    SetLinkBudget(1, 2, 1);
    EXPECT_EQ(Propagation.StatMode, 2);
}

TEST(LinkBudget, BadPairLeavesTheResultsAlone) {
    TwoUnitNetwork();
    SetLinkBudget(1, 2, 1);
    const double before = SystemGainAB;
    // Unit 7 lies past the two units and network 9 past the single network. Both calls must return
    // before they write any result, hence the exact comparison with the earlier gain.
    SetLinkBudget(1, 7, 1);
    SetLinkBudget(1, 2, 9);
    EXPECT_EQ(SystemGainAB, before);
}

TEST(LinkBudget, PlotThresholdConversions) {
    TwoUnitNetwork();
    SUnitRefHigh = 0;
    SUnitStepHigh = 6;
    PlotThresholdSet s;
    struct Case { int16_t mode; int32_t upper; float low, high, lowRel, highRel; };
    // In mode 0 the values 1 to 9 follow (S - 1) * 6 dB, less half a step for the lower limit and
    // plus half a step for the upper: 1 gives -3, and 9 gives 45 or 51. Past 9 the fixed step no
    // longer holds, since 10 gives 53 and not 51. Mode 1 takes dBm and subtracts the -107 dBm
    // threshold, so -100 becomes 7.
    const Case cases[] = {
        {0, 1, 1, 9, -3, 51}, {0, 1, 9, 9, 45, 51}, {0, 1, 10, 9, 53, 51}, {0, 0, 1, 9, -3, 0},
        {1, 0, -100, -90, 7, 17},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(ConvertPlotThresholds(s, 1, 2, 1, c.mode, c.upper, 0, c.low, c.high, 146));
        EXPECT_NEAR(s.LevelLowRel, c.lowRel, 1e-4) << c.mode << " " << c.low;
        // Without an upper limit, mode 0 puts the high level 3 dB above the low one. Mode 1 still
        // converts the high value it was given, -90 to 17.
        if (c.mode == 0 && c.upper == 0) EXPECT_NEAR(s.LevelHighRel, s.LevelLowRel + 3, 1e-4);
        else EXPECT_NEAR(s.LevelHighRel, c.highRel, 1e-4);
    }
    // A zero S-unit step at 146 MHz uses 6 dB.
    SUnitStepHigh = 0;
    ConvertPlotThresholds(s, 1, 2, 1, 0, 1, 0, 2, 2, 146);
    // S 2 with the substituted 6 dB step: (2 - 1) * 6 - 3 = 3.
    EXPECT_NEAR(s.LevelLowRel, 3, 1e-4);
    SUnitStepHigh = 3;
    // dBuV/m at 100 MHz: k = 40 + 77.21 - 107 - 2 + 0.5 = 8.71.
    Propagation.Frequency = 100;
    ConvertPlotThresholds(s, 1, 2, 1, 3, 1, 0, 20, 30, 100);
    // A field strength of 20 less the k of 8.71 above leaves 11.29.
    EXPECT_NEAR(s.LevelLowRel, 11.29, 1e-4);
    EXPECT_NEAR(s.Eirp, 40 - 0.5 + 2, 1e-4);
    EXPECT_FALSE(ConvertPlotThresholds(s, 1, 5, 1, 1, 0, 0, 0, 0, 100));
}

TEST(PathProfile, IntervalCountsFollowTheGridDistance) {
    TwoUnitNetwork();
    ElevGrid.Resize(101, 101);
    // With 101 cells and corners at 0 and 100, one degree is one grid cell, and the 10 km map
    // makes a cell 0.1 km. Coordinates in this test can be read as cell numbers.
    MapCorners = {0, 100, 100, 0, 100, 100, 0, 0, 0};
    MapHeader.MapSizeKm = 10;
    struct Case { float dx; int n; };
    // 10.4 cells give 10 intervals and 2.5 cells give 2, while 1.49 cells are too short for a
    // profile and give 0.
    const Case cases[] = {{10.4f, 10}, {2.5f, 2}, {1.49f, 0}, {50, 50}};
    for (const auto& c : cases) {
        Units[1].Lon = 20;
        Units[1].Lat = 30;
        Units[2].Lon = 20 + c.dx;
        Units[2].Lat = 30;
        EXPECT_EQ(BuildPathProfile(1, 2), c.n) << c.dx;
        EXPECT_EQ(PathProfile[1], c.n);
        // Element 2 is the point spacing in metres: 50 cells are 5 km, so 50 intervals are 100 m
        // each. A path too short for a profile still reports its distance, 0.149 km for 1.49
        // cells.
        if (c.n > 0) EXPECT_NEAR(PathProfile[2], PathDistanceKm / c.n * 1000, 1e-6);
        else EXPECT_NEAR(PathDistanceKm, c.dx / 100.0 * 10, 1e-5);
    }
    // A unit off the map gives no profile.
    Units[2].Lon = 101;
    EXPECT_EQ(BuildPathProfile(1, 2), 0);
    EXPECT_EQ(PathDistanceKm, 0);
    // A unit exactly on the east edge (x = 100) is on the map, as either end.
    Units[2].Lon = 100;
    // From x = 20 to x = 100 is 80 cells, or 8 km. Both directions are tried because the edge unit
    // must be accepted as start and as end.
    EXPECT_EQ(BuildPathProfile(1, 2), 80);
    EXPECT_EQ(BuildPathProfile(2, 1), 80);
    EXPECT_NEAR(PathDistanceKm, 8, 1e-5);
    // So is one exactly on the north edge (y = 100).
    Units[2].Lon = 20;
    Units[2].Lat = 100;
    EXPECT_EQ(BuildPathProfile(1, 2), 70);
    EXPECT_EQ(BuildPathProfile(2, 1), 70);
}

TEST(PathProfile, NeverWritesPastTheArraysWhateverTheSetting) {
    TwoUnitNetwork();
    // A grid 6000 cells wide allows a path of 5000 cells, longer than a profile can hold.
    ElevGrid.Resize(6000, 3);
    MapCorners = {0, 5999, 5999, 0, 2, 2, 0, 0, 0};
    MapHeader.MapSizeKm = 1;
    Units[1].Lon = 0;
    Units[1].Lat = 1;
    Units[2].Lon = 5000;
    Units[2].Lat = 1;
    const int32_t saved = MaxProfilePoints;
    MaxProfilePoints = 5000;
    // A setting of 5000 is still cut to 2002 intervals, whereas the lower setting of 2000 further
    // down is followed as it stands.
    EXPECT_EQ(BuildPathProfile(1, 2), 2002);
    MaxProfilePoints = 2000;
    EXPECT_EQ(BuildPathProfile(1, 2), 2000);
    // The limit is a global that later tests share. The EXPECT checks above do not end the test
    // when they fail, so this line is reached even then.
    MaxProfilePoints = saved;
}

TEST(LinkMargin, PointModeLossesAndHeightEncoding) {
    TwoUnitNetwork();
    SetLRnewOverride(&RecordingLRnew);
    PathProfile[1] = 150;
    SystemGainAB = 150;
    SystemGainBA = 148;
    Propagation.StatMode = 203;
    NetUrbanTree[1] = 35;
    Propagation.HeightA = 750;
    Propagation.HeightB = 30;
    FixedElevThreshold = 500;
    g_call = {};
    // The smaller gain decides: 148 - 140 = 8.
    EXPECT_NEAR(ComputeLinkMargin(1, 2, 1, 0), 8, 1e-9);
    EXPECT_EQ(g_call.pointMode, 0);
    // Heights from FixedElevThreshold upwards are altitudes and reach the model with 100000 added,
    // so 750 against a threshold of 500 becomes 100750. The 30 m at the other end is below it and
    // passes unchanged.
    EXPECT_EQ(g_call.heightA, 100750);
    EXPECT_EQ(g_call.heightB, 30);
    // With 2 in the hundreds of the statistics mode, the network's 35 dB goes to the model as
    // forest loss and the urban loss stays 0.
    EXPECT_EQ(g_call.forest, 35);
    EXPECT_EQ(g_call.urban, 0);
    // The encoded height exists only in the model call. Were it left in the shared record, a
    // second margin computed from that record would start from 100750.
    EXPECT_EQ(Propagation.HeightA, 750);
    EXPECT_EQ(PathLoss[3 + 150], 150);
    ComputeLinkMargin(1, 2, 1, 1);
    EXPECT_EQ(g_call.pointMode, 150);
    // A threshold of 0 turns the altitude encoding off; it does not make every height an altitude.
    FixedElevThreshold = 0;
    Propagation.HeightA = 750;
    Propagation.StatMode = 2;
    ComputeLinkMargin(1, 2, 1, 1);
    EXPECT_EQ(g_call.heightA, 750);
    EXPECT_EQ(g_call.forest, 0);
    SetLRnewOverride(nullptr);
}

TEST(LinkMargin, MissingEntryFailsWithTheMessage) {
    TwoUnitNetwork();
    SetLRnewOverride(nullptr);
    // With the override cleared and the library unloaded there is no model entry left to call.
    Support().Unload();
    auto& ui = test::ScriptedUi();
    ui.Clear();
    SystemGainAB = 150;
    SystemGainBA = 148;
    Propagation.StatMode = 2;
    // A failed call counts as a loss of 1000 dB, so the margin is 148 - 1000 = -852, far below any
    // usable link.
    EXPECT_NEAR(ComputeLinkMargin(1, 2, 1, 1), -852, 1e-9);
    EXPECT_EQ(Propagation.Loss, 1000);
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Erro de DLL\rImpossível calcular.");
    EXPECT_EQ(ui.prompts.back().flags, 48);
}

namespace {

// The two units about 8 km apart over a flat 20 km map at 100 m, the support library's model in use.
void FlatMapThroughTheLibrary() {
    TwoUnitNetwork();
    SetLRnewOverride(nullptr);
    // ASSERT_TRUE returns from the function it stands in, which is why this helper has to return
    // void.
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    // 201 cells over 20 km put the grid points 100 m apart, so the path of about 8 km has well
    // over the 50 intervals the tests require.
    ElevGrid.Resize(201, 201);
    ElevGrid.Fill(100);
    MapHeader.MapCenterLon = 10;
    MapHeader.MapCenterLat = 45;
    MapHeader.MapSizeKm = 20;
    // The corners are derived from the centre and size, so those three fields have to be set
    // first.
    ComputeMapCorners(MapHeader);
    Units[1].Lon = 9.95f;
    Units[1].Lat = 45;
    Units[2].Lon = 10.05f;
    Units[2].Lat = 45;
    Nets[1].Permittivity = 15;
    Nets[1].Conductivity = 0.005f;
    Nets[1].PctTime = 50;
    Nets[1].PctLocations = 50;
    Nets[1].PctSituations = 50;
}

}  // namespace

TEST(LinkMargin, ModelRefusalsAreToldOncePerReason) {
    FlatMapThroughTheLibrary();
    FixedElevThreshold = 0;
    GetClutterHeight(-1);
    ASSERT_GT(BuildPathProfile(1, 2), 50);
    // Reasons already told are remembered across calls. Forgetting them here keeps an earlier test
    // from silencing the first message.
    ResetModelRefusalNotices();
    auto& ui = test::ScriptedUi();
    ui.Clear();
    const std::string frequency = "Frequência fora da faixa 20–20000 MHz do modelo";
    const std::string height = "Altura de antena fora da faixa 0,5–3000 m";
    struct Case {
        const char* what;
        float freqMHz;
        float antennaM;     // the system's antenna height above ground
        float threshold;    // FixedElevThreshold: heights from it up are altitudes
        int messages;       // messages shown so far
        const char* last;   // the last one
        int warning;        // the model's warning bits
    } cases[] = {
        {"HF at 7 MHz", 7, 10, 0, 1, frequency.c_str(), itm::kWarnFrequency},
        {"HF at 14 MHz: the same reason, not told again", 14, 10, 0, 1, frequency.c_str(), itm::kWarnFrequency},
        {"antenna 0.3 m", 145, 0.3f, 0, 2, height.c_str(), itm::kWarnHeightTx},
        {"altitude 4000 m over ground at 100 m", 145, 4000, 500, 2, height.c_str(), itm::kWarnHeightTx},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Equal limits make the mean frequency exactly the one of the case.
        Nets[1].MinFx = Nets[1].MaxFx = c.freqMHz;
        Systems[1].AntHeightM = c.antennaM;
        // The last case is refused for height above ground: 4000 is past the threshold of 500 and
        // so is an altitude, and 4000 - 100 = 3900 m exceeds the 3000 m limit.
        FixedElevThreshold = c.threshold;
        SetLinkBudget(1, 2, 1);
        const double margin = ComputeLinkMargin(1, 2, 1, 1);
        EXPECT_TRUE(LastLinkRefused());
        EXPECT_EQ(Propagation.Loss, 1000);
        EXPECT_NEAR(margin, std::min(SystemGainAB, SystemGainBA) - 1000, 1e-9);
        // Masked, because the model may raise other warning bits in the same call.
        EXPECT_EQ(Propagation.Warning & c.warning, c.warning);
        EXPECT_LT(Propagation.Warning, 0x8000) << "the error code stays in its own field";
        ASSERT_EQ(ui.MessageCount(), c.messages);
        EXPECT_EQ(ui.LastMessageUtf8(), c.last);
        EXPECT_EQ(ui.prompts.back().flags, mb::Exclamation);
    }
    // Inputs the model takes: a loss, nothing refused, no message.
    Nets[1].MinFx = Nets[1].MaxFx = 145;
    Systems[1].AntHeightM = 10;
    FixedElevThreshold = 0;
    SetLinkBudget(1, 2, 1);
    ComputeLinkMargin(1, 2, 1, 1);
    EXPECT_FALSE(LastLinkRefused());
    EXPECT_LT(Propagation.Loss, 1000);
    EXPECT_EQ(ui.MessageCount(), 2);
    ResetModelRefusalNotices();
}

TEST(LinkMargin, ThroughTheSupportLibraryOverAFlatProfile) {
    FlatMapThroughTheLibrary();
    TwoRayMode = 2;
    GetClutterHeight(-1);
    const int16_t n = BuildPathProfile(1, 2);
    ASSERT_GT(n, 50);
    SetLinkBudget(1, 2, 1);
    auto& ui = test::ScriptedUi();
    ui.Clear();
    const double margin = ComputeLinkMargin(1, 2, 1, 0);
    EXPECT_EQ(ui.MessageCount(), 0);
    // Free-space loss over 8 km at 145 MHz is about 94 dB, so these wide bounds catch a wrong unit
    // or a failed call without fixing the model's exact figure.
    EXPECT_GT(Propagation.Loss, 80);
    EXPECT_LT(Propagation.Loss, 160);
    EXPECT_NEAR(margin, 150 - Propagation.Loss, 1e-9);
    // The per-point loss at the far end is the end-to-end loss.
    EXPECT_NEAR(PathLoss[3 + n], Propagation.Loss, 0.01);
    EXPECT_LT(PathLoss[3 + n / 2], PathLoss[3 + n]);
}

namespace vantrel {
namespace {

// A context of its own gets the same profile and loss as the program's globals, from positions,
// without touching the unit table or the globals; nothing is shown from it.
TEST(PropagationContext, OwnBuffersMatchTheGlobalComputation) {
    TwoUnitNetwork();
    ElevGrid.Resize(101, 101);
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 100; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(50 + x * 3 + (y % 7));
    MapCorners = {0, 100, 100, 0, 100, 100, 0, 0, 0};
    MapHeader.MapSizeKm = 10;
    Units[1].Lon = 12;
    Units[1].Lat = 30;
    Units[2].Lon = 77;
    Units[2].Lat = 61;
    const UnitRecord u1 = Units[1], u2 = Units[2];
    const int16_t n = BuildPathProfile(1, 2);
    ASSERT_GT(n, 10);
    // Copies, taken before the globals are overwritten with -1 below.
    const auto profile = PathProfile;
    const auto land = PathLandCover;
    const double distance = PathDistanceKm, azAB = AzimuthAB, azBA = AzimuthBA;

    PathProfile.fill(-1);  // the globals must stay as they are now
    PropagationBuffers own;
    ProfileStats stats;
    // The context works on the buffers of own, so results written through ctx are read back from
    // own. The buffers must outlive it.
    PropagationContext ctx = own.Context();
    EXPECT_EQ(BuildPathProfile(ctx, u1.Lon, u1.Lat, u2.Lon, u2.Lat, &stats), n);
    EXPECT_EQ(own.PathProfile, profile);
    EXPECT_EQ(own.PathLandCover, land);
    EXPECT_DOUBLE_EQ(stats.distanceKm, distance);
    EXPECT_DOUBLE_EQ(own.AzimuthAB, azAB);
    EXPECT_DOUBLE_EQ(own.AzimuthBA, azBA);
    EXPECT_EQ(PathProfile[5], -1);
    EXPECT_TRUE(Units[1] == u1 && Units[2] == u2);

    SetLRnewOverride(&RecordingLRnew);
    SystemGainAB = SystemGainBA = 150;
    // The context call reads its frequency, heights and modes from its own record, which therefore
    // has to be filled before the margin is computed.
    own.Propagation = Propagation;
    ModelOutcome outcome;
    test::ScriptedUi().Clear();
    EXPECT_NEAR(ComputeLinkMargin(ctx, 1, 0, LRnewEntry(), outcome), 10, 1e-9);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(own.PathLoss[3 + n], n);
    EXPECT_NEAR(ProfileRayAngle(ctx, 3, false), 0, 90);
    // No entry: a failure to tell, not told by the context call itself.
    EXPECT_NEAR(ComputeLinkMargin(ctx, 1, 1, nullptr, outcome), 150 - 1000, 1e-9);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    // Showing the failure is a separate step, so a computation on a context can run without
    // touching the user interface.
    TellModelOutcome(outcome);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    SetLRnewOverride(nullptr);
}

// A link that asks for the site's angles alone (the route) or none (best sites) gets the same loss
// and the same site azimuth and ray angle as one that asks for both ends', and zeros for the rest,
// whichever end transmits.
TEST(PointLink, AnglesLeftOutChangeNothingElse) {
    TwoUnitNetwork();
    ElevGrid.Resize(101, 101);
    for (int y = 0; y <= 100; ++y)
        for (int x = 0; x <= 100; ++x)
            ElevGrid.At(x, y) = static_cast<int16_t>(50 + x * 3 + (y % 7) + 40 * std::sin(x * 0.3));
    MapCorners = {0, 100, 100, 0, 100, 100, 0, 0, 0};
    MapHeader.MapSizeKm = 10;
    SetLRnewOverride(&RecordingLRnew);
    PropagationBuffers own;
    PropagationContext ctx = own.Context();
    PointLinkInputs in;
    in.record = Propagation;
    in.site.lon = 12;
    in.site.lat = 30;
    in.site.antenna = 30;
    in.other.antenna = 1.5;
    in.net = 1;
    in.entry = LRnewEntry();
    for (const bool receives : {false, true})
        for (const float lon : {77.0f, 20.5f, 3.0f}) {
            in.siteReceives = receives;
            // The three longitudes put the other end far east, close by and west of the site at
            // 12.
            in.other.lon = lon;
            in.other.lat = 61;
            in.angles = PointLinkInputs::Angles::Both;
            PointLinkResult both, one;
            EvaluatePointLink(ctx, in, both);
            ASSERT_TRUE(both.path);
            // A nonzero angle here gives meaning to the zeros expected below when the angle is not
            // asked for.
            ASSERT_NE(both.otherRayAngle, 0);
            const std::string where = std::string(receives ? "site receives" : "site transmits") + ", lon " +
                                      std::to_string(lon);
            for (const auto angles : {PointLinkInputs::Angles::Site, PointLinkInputs::Angles::None}) {
                in.angles = angles;
                // The same result object is reused, first for the site's angles and then for none,
                // so an evaluation that left old fields in place would fail the zero checks.
                EvaluatePointLink(ctx, in, one);
                const bool site = angles == PointLinkInputs::Angles::Site;
                EXPECT_TRUE(one.path) << where;
                EXPECT_EQ(one.loss, both.loss) << where;
                EXPECT_EQ(one.distanceKm, both.distanceKm) << where;
                EXPECT_EQ(one.otherGround, both.otherGround) << where;
                EXPECT_EQ(one.siteAzimuth, site ? both.siteAzimuth : 0) << where;
                EXPECT_EQ(one.siteRayAngle, site ? both.siteRayAngle : 0) << where;
                EXPECT_EQ(one.otherAzimuth, 0) << where;
                EXPECT_EQ(one.otherRayAngle, 0) << where;
            }
        }
    SetLRnewOverride(nullptr);
}

}  // namespace
}  // namespace vantrel
