/*
 * Runs the evaluation of all unit pairs in all networks against a stub model with chosen margins,
 * and reads the results from the shared LinkStatus table. EvaluateLinks first makes a direct pass
 * over the pairs, storing 50 plus the margin, and then a relay pass that stores 50 less the number
 * of relays needed. The fixture resets the globals, builds networks whose units the stub can
 * recognise, and replaces clock, user interface events and database profiles where a test needs
 * control of them. The last tests compare the fast relay search with a plain level-by-level rule
 * on random graphs. Callers end the busy task themselves after each evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <map>
#include <random>
#include <tuple>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "link/linkbudget.h"
#include "link/linkeval.h"
#include "link/propagation.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Margins handed out by the stub model, per (network, lower unit, higher unit); pairs not listed
// get kNoLink. The stub finds the pair from the profile ends (unit u stands at u * 10 m) and the
// network from the frequency (network n works at n * 100 MHz).
constexpr double kNoLink = -30;
std::map<std::tuple<int, int, int>, double> g_margins;
int g_calls = 0;
bool g_pointModeOk = true;

// Recognises the pair and network from its input, looks up the wanted margin and returns the loss
// that produces it. It reads the global gains, so the budget for the pair must have been set
// before the model is called.
int32_t StubLRnew(double* profile, double*, double*, double*, uint8_t*, uint8_t* rec) {
    ++g_calls;
    PropagationRecord r = UnpackPropagation(rec);
    const int n = static_cast<int>(profile[1]);
    // Point mode equal to the interval count asks for the far-end loss alone. A flag is kept here
    // and checked by a test, since this function has no view of which test is running.
    if (r.PointMode != n) g_pointModeOk = false;
    // A ground height of 20 m at an end means unit 2. This works because the evaluation writes the
    // units' stored elevations over the ends of the profile.
    int a = static_cast<int>(std::lround(profile[3] / 10));
    int b = static_cast<int>(std::lround(profile[3 + n] / 10));
    if (a > b) std::swap(a, b);
    const int net = static_cast<int>(std::lround(r.Frequency / 100));
    const auto it = g_margins.find({net, a, b});
    const double margin = it == g_margins.end() ? kNoLink : it->second;
    // The margin is the smaller gain minus the loss, so this loss gives back the wanted margin
    // whatever the gains are: 150 dB and a margin of 5 need 145.
    r.Loss = std::min(SystemGainAB, SystemGainBA) - margin;
    const auto block = PackPropagation(r);
    std::copy(block.begin(), block.end(), rec);
    return 0;
}

// Keys hold the lower unit first, so a test may name a pair in either order.
void Margin(int net, int a, int b, double m) { g_margins[{net, std::min(a, b), std::max(a, b)}] = m; }

// One square table holds both results of a pair: the direct status with the higher unit first, and
// the relay status with the lower unit first.
uint8_t Direct(int net, int a, int b) { return LinkStatus.Get(net, std::max(a, b), std::min(a, b)); }
uint8_t Relay(int net, int a, int b) { return LinkStatus.Get(net, std::min(a, b), std::max(a, b)); }

class LinkEval : public ::testing::Test {
protected:
    void SetUp() override {
        g_margins.clear();
        g_calls = 0;
        g_pointModeOk = true;
        SetLRnewOverride(&StubLRnew);
        SetLinkEvalClock(nullptr);
        SetDatabaseProfileBuilder(nullptr);
        ElevDataMode = 0;
        SlaveAimsAtMaster = false;
        FixedElevThreshold = 0;
        ElevGrid.Resize(201, 201);
        ElevGrid.Fill(100);
        MapHeader.MapCenterLon = 10;
        MapHeader.MapCenterLat = 45;
        MapHeader.MapSizeKm = 20;
        ComputeMapCorners(MapHeader);
        test::ScriptedUi().Clear();
    }
    void TearDown() override {
        test::ScriptedUi().yieldAction = nullptr;
        SetLRnewOverride(nullptr);
        SetLinkEvalClock(nullptr);
        SetDatabaseProfileBuilder(nullptr);
        ElevDataMode = 0;
        SlaveAimsAtMaster = false;
        // A test that fails early, or stops an evaluation on purpose, may skip its own EndTask, so
        // a task still open is closed here before the next test.
        if (BusyState != 0) EndTask();
        BusyState = 0;
    }

    // units units on the map, all enabled; nets networks of topology, visible, nobody a member yet.
    static void Network(int nets, int units, int topology, int maxHops = 3) {
        InitNetTables(static_cast<int16_t>(nets), static_cast<int16_t>(units), 1);
        Systems[1].TxPowerW = 10;
        Systems[1].LineLossDb = 0.5f;
        Systems[1].RxThresholdDbm = -107;
        Systems[1].AntGainDbi = 2;
        Systems[1].AntHeightM = 10;
        SystemAntenna[1] = "";
        SystemLossPerM[1] = 0;
        for (int n = 1; n <= nets; ++n) {
            // The stub finds the network by dividing the frequency by 100, so network 2 must work
            // at 200 MHz.
            Nets[n].MinFx = Nets[n].MaxFx = static_cast<float>(100 * n);
            Nets[n].StatMode = 0;
            Nets[n].Climate = 5;
            Nets[n].Flags = static_cast<int16_t>(NetVisibleFlag | topology);
            Nets[n].MaxHops = static_cast<int16_t>(maxHops);
            for (int u = 1; u <= units; ++u) {
                NetRole(n, u) = 0;
                NetSystem(n, u) = 1;
                NetAntHeight(n, u) = 0;
                NetAntAzt(n, u) = 0;
            }
        }
        for (int u = 1; u <= units; ++u) {
            // 0.005 degrees is about 400 m at this latitude, some four cells of the 100 m grid,
            // which is enough for a profile between neighbours.
            Units[u].Lon = 9.97f + 0.005f * u;
            Units[u].Lat = 45.0f;
            // These heights identify the units to the stub. They differ from the 100 m of the grid
            // on purpose.
            Units[u].Elev = 10.0f * u;
            Units[u].Flags = 1;
        }
    }
    // Bit 0x80 marks membership and the low bits hold the role, so role 0 of a member differs from
    // the 0 of a unit outside the network.
    static void Member(int net, int unit, int role) { NetRole(net, unit) = static_cast<uint8_t>(0x80 | role); }

    // The stub's margin (dB) of one pair of network 1.
    struct PairMargin {
        int a, b;
        double dB;
    };
    // Network 1 of topology whose members are units 1, 2, ... in the roles given, the stub
    // answering only these margins, evaluated to the end.
    static void EvaluateMembers(int topology, std::initializer_list<int> roles, std::initializer_list<PairMargin> margins,
                                int maxHops = 3) {
        Network(1, static_cast<int>(roles.size()), topology, maxHops);
        int u = 1;
        // Roles are given in unit order, so the first one listed belongs to unit 1.
        for (int role : roles) Member(1, u++, role);
        g_margins.clear();
        for (const PairMargin& m : margins) Margin(1, m.a, m.b, m.dB);
        EvaluateLinks(1);
        EndTask();
    }
    // A status byte of network 1 expected: the relay half of (a, b) or the direct one.
    struct Status {
        const char* what;
        bool relay;
        int a, b, status;
    };
    static void ExpectStatus(std::initializer_list<Status> rows) {
        for (const Status& r : rows) EXPECT_EQ(r.relay ? Relay(1, r.a, r.b) : Direct(1, r.a, r.b), r.status) << r.what;
    }
};

// ---- Direct half ---------------------------------------------------------------------------------

TEST(LinkEvalDirectHalf, MarginsBecomeStatusBytes) {
    // The status is 50 plus the margin rounded to the nearest whole number, halves to the even
    // one, and held within 1 to 99. So 1.5 gives 52 and -0.5 gives 50, infinity ends at 99, and a
    // margin that is not a number gets the lowest value, 1.
    const std::pair<double, int> cases[] = {
        {-0.5, 50}, {0.5, 50}, {-1.5, 48}, {1.5, 52}, {0, 50}, {2.4, 52},
        {49, 99},   {60, 99},  {-49, 1},   {-60, 1}, {1e300, 99}, {-1e300, 1},
        {std::numeric_limits<double>::infinity(), 99}, {std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& [m, want] : cases) EXPECT_EQ(DirectHalfForMargin(m), want) << m;
}

TEST_F(LinkEval, DirectAndRelayHalvesOfOnePair) {
    struct Case { double margin; int direct, relay; };
    // The relay half is 50 when the direct half reaches 50 and 0 otherwise, however strong the
    // link: a margin of 60 gives 99 and 50, and -1.5 gives 48 and 0.
    const Case cases[] = {{-0.5, 50, 50}, {-1.5, 48, 0}, {60, 99, 50}, {-60, 1, 0}, {0.49, 50, 50}, {3, 53, 50}};
    for (const Case& c : cases) {
        Network(1, 2, 0);
        Member(1, 1, 0);
        Member(1, 2, 1);
        g_margins.clear();
        Margin(1, 1, 2, c.margin);
        g_calls = 0;
        EvaluateLinks(1);
        EXPECT_EQ(BusyState, kLinkEvalTask) << "the caller leaves busy mode";
        EndTask();
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(LinkStatus.Get(1, 2, 1), c.direct) << c.margin;
        EXPECT_EQ(LinkStatus.Get(1, 1, 2), c.relay) << c.margin;
        EXPECT_EQ(LinkStatus.Get(1, 1, 1), 0);
    }
    EXPECT_TRUE(g_pointModeOk) << "only the far-end loss is asked for";
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(LinkEval, HfNetworkIsToldOnceAndItsLinksAreNotComputed) {
    // The real model, which refuses frequencies below 20 MHz.
    SetLRnewOverride(nullptr);
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    ResetModelRefusalNotices();
    Network(2, 4, 0);
    // Both frequencies lie under the model's 20 MHz limit, so every pair of both networks is
    // refused for the same reason.
    Nets[1].MinFx = Nets[1].MaxFx = 7;
    Nets[2].MinFx = Nets[2].MaxFx = 14;
    for (int n = 1; n <= 2; ++n)
        for (int u = 1; u <= 4; ++u) Member(n, u, u == 1 ? 0 : 1);
    EvaluateLinks(1);
    EndTask();
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Frequência fora da faixa 20–20000 MHz do modelo");
    for (int n = 1; n <= 2; ++n)
        for (int a = 1; a <= 4; ++a)
            for (int b = 1; b <= 4; ++b) EXPECT_EQ(LinkStatus.Get(n, a, b), 0) << n << " " << a << " " << b;
    // A second evaluation is a new long task: the refusal is told once more, once.
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 2);
    EXPECT_EQ(test::ScriptedUi().LastMessageUtf8(), "Frequência fora da faixa 20–20000 MHz do modelo");
    ResetModelRefusalNotices();
}

TEST_F(LinkEval, ProfileEndsSitAtTheStoredGroundElevations) {
    Network(1, 2, 0);
    Member(1, 1, 0);
    Member(1, 2, 0);
    Units[1].Elev = 10;  // the grid says 100 m; the stub reads the ends to find the units
    Units[2].Elev = 20;
    Margin(1, 1, 2, 5);
    EvaluateLinks(1);
    EndTask();
    const int n = static_cast<int>(PathProfile[1]);
    ASSERT_GE(n, 1);
    // The stored elevations replace the grid heights at the two ends, while the points between
    // them keep the 100 m of the grid.
    EXPECT_EQ(PathProfile[3], 10);
    EXPECT_EQ(PathProfile[3 + n], 20);
    EXPECT_EQ(PathProfile[3 + n / 2], 100);
    EXPECT_EQ(Direct(1, 1, 2), 55);
}

TEST_F(LinkEval, PairOffTheMapHasNoEntriesInAnyNetwork) {
    Network(2, 3, 2);
    for (int n = 1; n <= 2; ++n)
        for (int u = 1; u <= 3; ++u) Member(n, u, 0);
    Units[3].Lon = 11;  // east of the map
    for (int n = 1; n <= 2; ++n) {
        Margin(n, 1, 2, 0);
        Margin(n, 1, 3, 10);
        Margin(n, 2, 3, 10);
    }
    EvaluateLinks(1);
    EndTask();
    // Unit 3 is about 79 km east of the centre of a 20 km map, so its pairs have no profile and
    // the model is not called for them, although margins are listed.
    EXPECT_EQ(g_calls, 2);  // pair 1-2 in both networks
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(Direct(n, 1, 2), 50);
        EXPECT_EQ(Relay(n, 1, 2), 50);
        for (int u = 1; u <= 2; ++u) {
            EXPECT_EQ(Direct(n, u, 3), 0);
            EXPECT_EQ(Relay(n, u, 3), 0);
        }
    }
}

TEST_F(LinkEval, OneDatabaseProfilePerPairWithTheFirstNetworksHeights) {
    Network(2, 2, 0);
    for (int n = 1; n <= 2; ++n) {
        Member(n, 1, 0);
        Member(n, 2, 0);
        Margin(n, 1, 2, 4.0 * n);
    }
    NetAntHeight(1, 1) = 25;
    NetAntHeight(2, 1) = 40;
    struct Call { double latA, lonA, altA, latB, lonB, altB; int mode; };
    std::vector<Call> calls;
    SetDatabaseProfileBuilder([&](double latA, double lonA, double altA, double latB, double lonB, double altB, int16_t mode) {
        calls.push_back({latA, lonA, altA, latB, lonB, altB, mode});
        PathProfile.fill(0);
        PathProfile[1] = 8.0000001;  // rounded to 8 intervals
        PathProfile[2] = 100;
        // The builder returns 500 m at each point, ends included. The expected 54 and 58 can only
        // come about if the evaluation puts the units' heights back at the ends.
        for (int i = 0; i <= 8; ++i) PathProfile[3 + i] = 500;
        return true;
    });
    ElevDataMode = 1;
    EvaluateLinks(1);
    EndTask();
    ASSERT_EQ(calls.size(), 1u);
    // The altitude is ground plus antenna: 10 + 25 with the height set in network 1, not the 40 of
    // network 2. Unit 2 has no height of its own, so the system's 10 m is added to its 20 m.
    EXPECT_EQ(calls[0].altA, 10 + 25);
    EXPECT_EQ(calls[0].altB, 20 + 10);
    EXPECT_FLOAT_EQ(calls[0].lonA, Units[1].Lon);
    EXPECT_FLOAT_EQ(calls[0].latB, Units[2].Lat);
    EXPECT_EQ(calls[0].mode, 0);
    // One profile serves both networks, but the model runs once for each, as their frequencies
    // differ.
    EXPECT_EQ(g_calls, 2);
    EXPECT_EQ(Direct(1, 1, 2), 54);
    EXPECT_EQ(Direct(2, 1, 2), 58);

    // A profile the database cannot give: no entries at all.
    calls.clear();
    SetDatabaseProfileBuilder([&](double, double, double, double, double, double, int16_t) { return false; });
    g_calls = 0;
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Direct(1, 1, 2), 0);
    EXPECT_EQ(LinkStatus.AllocatedNets(), 0);
}

TEST_F(LinkEval, DatabaseProfileWithoutElevationData) {
    Network(1, 2, 0);
    Member(1, 1, 0);
    Member(1, 2, 0);
    Margin(1, 1, 2, 2);
    SourceTypes.fill(0);  // no database layer answers
    ElevDataMode = 1;     // a profile of placeholders gives no level, and the end says how many
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Direct(1, 1, 2), 0);
    EXPECT_EQ(StatusText(), L("Finalizado.") + " " + L("Enlaces sem dados de elevação no perfil (sem nível): ") + "1");
    ElevDataMode = 2;     // links without data are skipped
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Direct(1, 1, 2), 0);
}

// ---- Eligibility ---------------------------------------------------------------------------------

TEST_F(LinkEval, StarNetworkWithSlavesAimedAtTheirMaster) {
    struct Case { const char* what; bool aimsAtMaster; const char* pattern; int azimuth; int roleB; bool entries; };
    const Case cases[] = {
        {"aimed with a pattern", true, "yagi.ant", 10001, 1, true},
        {"omni.ant counts as a pattern", true, "omni.ant", 10001, 1, true},
        {"empty pattern name", true, "", 10001, 1, false},
        {"aimed by azimuth", true, "yagi.ant", 900, 1, false},
        {"aimed at another unit", true, "yagi.ant", 10003, 1, false},
        {"two masters", true, "yagi.ant", 10001, 0, false},
        {"setting off: master and slave", false, "", 0, 1, true},
        {"setting off: two masters", false, "", 0, 0, true},
    };
    for (const Case& c : cases) {
        Network(1, 3, 1);
        Member(1, 1, 0);
        Member(1, 2, c.roleB);
        SystemAntenna[1] = c.pattern;
        // An azimuth code of 10000 plus a unit number aims the antenna at that unit, so 10001
        // means unit 1. A plain azimuth such as 900 does not count as aiming at the master.
        NetAntAzt(1, 2) = static_cast<int16_t>(c.azimuth);
        SlaveAimsAtMaster = c.aimsAtMaster;
        g_margins.clear();
        Margin(1, 1, 2, 1);
        EvaluateLinks(1);
        EndTask();
        EXPECT_EQ(Direct(1, 1, 2), c.entries ? 51 : 0) << c.what;
        EXPECT_EQ(Relay(1, 1, 2), c.entries ? 50 : 0) << c.what;
    }
    // Setting off: two slaves are never evaluated.
    Network(1, 2, 1);
    Member(1, 1, 1);
    Member(1, 2, 1);
    // The margin would give 51 if the pair were evaluated, so the 0 below comes from the roles.
    Margin(1, 1, 2, 1);
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(Direct(1, 1, 2), 0);
}

TEST_F(LinkEval, NonMembersAndDisabledUnitsGetNothing) {
    Network(1, 3, 2);
    Member(1, 1, 0);
    Member(1, 2, 0);  // disabled below
    Member(1, 3, 0);
    Units[2].Flags = 0;
    Margin(1, 1, 2, 5);
    Margin(1, 2, 3, 5);
    Margin(1, 1, 3, -5);
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(g_calls, 1);
    EXPECT_EQ(Direct(1, 1, 2), 0);
    EXPECT_EQ(Direct(1, 2, 3), 0);
    // -5 dB gives 45. That is under 50, so the pair has no direct relay entry either, and the
    // disabled unit 2 is the only one that could have joined them.
    EXPECT_EQ(Direct(1, 1, 3), 45);
    EXPECT_EQ(Relay(1, 1, 3), 0) << "a disabled unit never relays";
}

// ---- Relay pass ----------------------------------------------------------------------------------

TEST_F(LinkEval, VoiceSubordinatesTalkThroughOneRepeater) {
    // 1, 2 "Subordinado", 3 "Repetidor"; 1-2 is never asked: both are subordinates.
    EvaluateMembers(0, {1, 1, 2}, {{1, 2, 20}, {1, 3, 0}, {2, 3, 7}});
    // Three pairs exist, but the two subordinates are skipped in spite of their listed margin of
    // 20 dB.
    EXPECT_EQ(g_calls, 2);
    ExpectStatus({
        {"subordinates: no direct link", false, 1, 2, 0},
        {"subordinates: through the repeater", true, 1, 2, 49},
        {"subordinate and repeater", true, 1, 3, 50},
    });
}

TEST_F(LinkEval, VoiceNetworksAllowOneRelay) {
    // 1 "Controle" - 2 "Repetidor" - 3 "Repetidor" - 4 "Subordinado", and a "Controle" 5 beside
    // repeater 2 that is no relay.
    EvaluateMembers(0, {0, 2, 2, 1, 0}, {{1, 2, 3}, {2, 3, 3}, {3, 4, 3}, {1, 5, 3}, {5, 4, 3}});
    ExpectStatus({
        {"one repeater between them", true, 1, 3, 49},
        {"one repeater between them", true, 2, 4, 49},
        {"two repeaters between them", true, 1, 4, 0},
        {"a Controle does not relay", true, 2, 5, 0},
    });
}

TEST_F(LinkEval, ClusterChainRelaysUpToMaxHops) {
    struct Case { int maxHops; int ends; int oneApart; };
    // The ends of the four-unit chain need two relays, hence 50 - 2 = 48, and a limit of 1 rules
    // them out. Limits from 1 to 40 are followed; 0 and 41 both leave the relay pass without
    // effect.
    const Case cases[] = {{3, 48, 49}, {2, 48, 49}, {1, 0, 49}, {0, 0, 0}, {40, 48, 49}, {41, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxHops);
        EvaluateMembers(2, {0, 0, 0, 0}, {{1, 2, 0}, {2, 3, 1}, {3, 4, 2}}, c.maxHops);
        ExpectStatus({
            {"the chain's ends", true, 1, 4, c.ends},
            {"one unit apart", true, 1, 3, c.oneApart},
            {"one unit apart", true, 2, 4, c.oneApart},
            {"neighbours", true, 1, 2, 50},
            {"the ends directly", false, 1, 4, 50 + static_cast<int>(kNoLink)},
        });
    }
    // "Terminal" units are ends, never relays.
    EvaluateMembers(2, {1, 0, 1, 1}, {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}});
    ExpectStatus({
        {"through the cluster unit", true, 1, 3, 49},
        {"a Terminal does not relay", true, 2, 4, 0},
    });
}

// ---- Networks evaluated, progress and memory ----------------------------------------------------

TEST_F(LinkEval, OnlyVisibleNetworksUnlessAllAreAsked) {
    Network(3, 4, 2);
    for (int n = 1; n <= 3; ++n)
        for (int u = 1; u <= 4; ++u) Member(n, u, 0);
    Nets[2].Flags = 2;  // cluster, hidden
    for (int n = 1; n <= 3; ++n) Margin(n, 1, 2, 1);
    EvaluateLinks(0);
    EXPECT_FLOAT_EQ(TaskTotal, 12);  // twice the 6 pairs: the display draws in the second half
    EXPECT_EQ(ProgressPercent(), 50);
    EndTask();
    // Six pairs in each of the two visible networks. Pairs without a listed margin are evaluated
    // too and get 20 from the stub's -30 dB.
    EXPECT_EQ(g_calls, 2 * 6);
    EXPECT_EQ(Direct(1, 1, 2), 51);
    EXPECT_EQ(Direct(2, 1, 2), 0);
    EXPECT_EQ(Direct(3, 1, 2), 51);
    EXPECT_EQ(LinkStatus.AllocatedNets(), 2) << "the hidden network holds no memory";
    EXPECT_EQ(LinkStatus.Nets(), 3);
    EXPECT_EQ(LinkStatus.Units(), 4);

    g_calls = 0;
    EvaluateLinks(1);
    // Asked for all networks, the total is the 6 pairs alone, since no drawing half follows.
    EXPECT_FLOAT_EQ(TaskTotal, 6);
    EndTask();
    EXPECT_EQ(g_calls, 3 * 6);
    EXPECT_EQ(Direct(2, 1, 2), 51);
    EXPECT_EQ(LinkStatus.AllocatedNets(), 3);

    // A network nobody is a member of holds no memory either.
    for (int u = 1; u <= 4; ++u) NetRole(3, u) = 0;
    EvaluateLinks(1);
    EndTask();
    EXPECT_EQ(LinkStatus.AllocatedNets(), 2);
}

TEST_F(LinkEval, StopInTheDirectPassLeavesAConsistentTable) {
    // Six "Nó" units; 1 reaches 2 and 3 directly, so 2-3 would get relay half 49.
    Network(1, 6, 2, 3);
    for (int u = 1; u <= 6; ++u) Member(1, u, 0);
    Margin(1, 1, 2, 0);
    Margin(1, 1, 3, 0);
    double clock = 0;
    // The clock moves one unit per reading, so enough time seems to pass at each pair for events
    // to be handled there.
    SetLinkEvalClock([&] { return clock += 1; });  // every pair is a progress step
    test::ScriptedUi().yieldAction = [] {
        // Clearing BusyState is how a user's stop reaches the evaluation. Waiting for the fifth
        // model call ends it after the last pair of unit 1.
        if (g_calls >= 5 && BusyState != 0) BusyState = 0;
    };
    EvaluateLinks(1);
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(g_calls, 5);
    // Pairs 1-2 .. 1-6 were evaluated, every later pair keeps 0 in both halves, no relay pass ran.
    EXPECT_EQ(Relay(1, 1, 2), 50);
    EXPECT_EQ(Relay(1, 1, 3), 50);
    for (int b = 2; b <= 6; ++b) EXPECT_NE(Direct(1, 1, b), 0);
    for (int a = 2; a <= 6; ++a)
        for (int b = a + 1; b <= 6; ++b) {
            EXPECT_EQ(Direct(1, a, b), 0) << a << "-" << b;
            EXPECT_EQ(Relay(1, a, b), 0) << a << "-" << b;
        }
}

TEST_F(LinkEval, StopBeforeARelayNetworkKeepsTheDirectResults) {
    Network(2, 3, 2, 3);
    for (int n = 1; n <= 2; ++n)
        for (int u = 1; u <= 3; ++u) Member(n, u, 0);
    for (int n = 1; n <= 2; ++n) {
        Margin(n, 1, 2, 0);
        Margin(n, 1, 3, 0);
    }
    // Time stands still, so the direct pass does not hand over to events and runs through all six
    // pairs. The stop is then seen between the two passes.
    SetLinkEvalClock([] { return 0.0; });  // no progress step in the direct pass
    test::ScriptedUi().yieldAction = [] {
        if (g_calls == 6 && BusyState != 0) BusyState = 0;  // after the last pair
    };
    EvaluateLinks(1);
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(BusyState, 0);
    for (int n = 1; n <= 2; ++n) {
        // The direct result of the weak pair is kept as 50 - 30 = 20. Its relay half stays 0,
        // though unit 1 could have joined the two with one relay.
        EXPECT_EQ(Direct(n, 2, 3), 20);
        EXPECT_EQ(Relay(n, 1, 2), 50);
        EXPECT_EQ(Relay(n, 2, 3), 0);
    }
}

TEST_F(LinkEval, AnEvaluationStartedFromItsOwnEventsDoesNothing) {
    Network(1, 3, 2, 3);
    for (int u = 1; u <= 3; ++u) Member(1, u, 0);
    Margin(1, 1, 2, 0);
    Margin(1, 1, 3, 0);
    int nested = 0;
    test::ScriptedUi().yieldAction = [&] {
        // The count is raised only once the third model call is reached, so exactly one nested
        // evaluation is tried. Without that limit each further event would start another.
        if (g_calls == 3 && nested++ == 0) EvaluateLinks(1);
    };
    EvaluateLinks(1);
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(BusyState, kLinkEvalTask);
    EndTask();
    EXPECT_EQ(nested, 1);
    // Still three calls: the inner evaluation returned without computing, and the outer one went
    // on to its relay pass, as the 49 below shows.
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(Relay(1, 2, 3), 49);
}

// ---- Fast relay search against the level-by-level rule -----------------------------------------

// The level-by-level relay rule over member relay halves (0 or 50 on entry; element i * n + j,
// i < j), members in order, relay[i] the members of the relay role.
void LevelRule(std::vector<int>& half, const std::vector<bool>& relay, int maxRelays) {
    const int n = static_cast<int>(relay.size());
    // Returns a reference into the upper triangle whichever way the pair is named, so the same
    // call reads and writes.
    auto get = [&](int x, int y) -> int& { return half[static_cast<size_t>(std::min(x, y)) * n + std::max(x, y)]; };
    if (n < 3 || maxRelays > 40 || maxRelays < 1) return;
    std::vector<int> b(static_cast<size_t>(n));
    for (int j = 1; j <= maxRelays; ++j) {
        const int level = 50 - j;
        bool changed = false;
        for (int k = 0; k < n; ++k) {
            if (!relay[static_cast<size_t>(k)]) continue;
            for (int h = 0; h < n; ++h) {
                b[static_cast<size_t>(h)] = 0;
                if (h == k) continue;
                const int v = get(k, h);
                // A value of 50 - r means r relays. Only connections with fewer than j relays are
                // useful here, because passing through k adds one more. Element k itself keeps 0,
                // so k is not paired with another unit through itself.
                if (v > level) b[static_cast<size_t>(h)] = v - 1;
            }
            // With r1 and r2 relays on the two sides, 98 - (49 - r1) - (49 - r2) is r1 + r2, which
            // must be below j to leave room for k. Two direct links give 0, so the pair gets 49 at
            // level 1. An unreachable side leaves at least 49, above the highest level of 40.
            for (int l = 0; l < n; ++l)
                for (int m = l + 1; m < n; ++m)
                    if (98 - b[static_cast<size_t>(l)] - b[static_cast<size_t>(m)] < j && get(l, m) < level) {
                        get(l, m) = level;
                        changed = true;
                    }
        }
        // If no pair needs exactly j relays, none can need more, since a longer shortest route
        // would contain such a pair.
        if (!changed) break;
    }
}

// One random graph of n members (edge density, share of relays) searched fast and by the level
// rule; returns the pairs that need relays, or -1 after a failed comparison.
int CompareWithLevelRule(std::mt19937& rng, int n, double density, double relayShare, int maxRelays, int trial) {
    RelayGraph g(n);
    std::vector<bool> relay(static_cast<size_t>(n));
    std::vector<int> half(static_cast<size_t>(n) * n, 0);
    std::bernoulli_distribution edge(density), isRelay(relayShare);
    for (int i = 0; i < n; ++i) {
        // The graph and the reference arrays are filled from the same draws, so both searches see
        // identical links and relays.
        relay[static_cast<size_t>(i)] = isRelay(rng);
        g.SetRelay(i, relay[static_cast<size_t>(i)]);
        for (int j = i + 1; j < n; ++j)
            if (edge(rng)) {
                g.Link(i, j);
                half[static_cast<size_t>(i) * n + j] = 50;
            }
    }
    LevelRule(half, relay, maxRelays);
    const std::vector<int8_t> fast = FewestRelays(g, maxRelays);
    int withRelays = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int r = fast[static_cast<size_t>(i) * n + j];
            // The fast search fills both triangles of its square result, which must agree.
            EXPECT_EQ(r, fast[static_cast<size_t>(j) * n + i]);
            const int want = half[static_cast<size_t>(i) * n + j];
            // The search returns 0 for a direct link, the relay count for others and -1 for no
            // route. These become 50, 50 - r and 0 in the status table.
            const int got = r < 0 ? 0 : 50 - r;
            EXPECT_EQ(got, want) << "trial " << trial << " n " << n << " pair " << i << "-" << j;
            // Leaving at the first difference keeps one wrong graph from printing a message for
            // each of its pairs.
            if (got != want) return -1;
            if (r >= 1) ++withRelays;
        }
    return withRelays;
}

TEST(RelaySearch, MatchesTheLevelRuleOnRandomGraphs) {
    // A fixed seed makes a failing trial repeatable on the same standard library; the
    // distributions may draw differently on another.
    std::mt19937 rng(20240611);
    int withRelays = 0;
    for (int trial = 0; trial < 400; ++trial) {
        // Sizes run from 3, the smallest network in which a relay is possible, to 40.
        const int n = 3 + static_cast<int>(rng() % 38);
        const double density = std::uniform_real_distribution<double>(0.02, 0.5)(rng);
        const double relayShare = std::uniform_real_distribution<double>(0.0, 1.0)(rng);
        // Every fourth trial allows a single relay, the limit of the voice networks; the others
        // draw from 1 to 40.
        const int maxRelays = trial % 4 == 0 ? 1 : 1 + static_cast<int>(rng() % 40);
        const int found = CompareWithLevelRule(rng, n, density, relayShare, maxRelays, trial);
        ASSERT_GE(found, 0);
        withRelays += found;
    }
    // Guards against graphs so sparse or so dense that the comparison would pass without testing
    // any relayed pair.
    EXPECT_GT(withRelays, 1000) << "the graphs exercise relays";
}

TEST(RelaySearch, MatchesTheLevelRulePast64Members) {
    // Member sets wider than one 64-bit word of the search.
    std::mt19937 rng(6464);
    int withRelays = 0;
    for (int trial = 0; trial < 12; ++trial) {
        // From 65 to 160 members, so the sets take two or three words.
        const int n = 65 + static_cast<int>(rng() % 96);
        const double density = std::uniform_real_distribution<double>(0.01, 0.06)(rng);
        const int maxRelays = 1 + static_cast<int>(rng() % 5);
        const int found = CompareWithLevelRule(rng, n, density, 0.7, maxRelays, trial);
        ASSERT_GE(found, 0);
        withRelays += found;
    }
    EXPECT_GT(withRelays, 1000);
}

TEST_F(LinkEval, RelayHalvesInTheStatusTableMatchTheLevelRulePast64Members) {
    const int n = 90;
    Network(1, n, 2, 4);
    std::mt19937 rng(90);
    std::vector<bool> relay(static_cast<size_t>(n));
    std::vector<int> half(static_cast<size_t>(n) * n, 0);
    for (int k = 0; k < n; ++k) {
        // A 10 x 9 grid of units 0.02 degrees apart, all on the map and at least two cells apart.
        Units[k + 1].Lon = 9.91f + 0.02f * static_cast<float>(k % 10);
        // Integer division gives the row, 0 to 8, while the remainder above gives the column.
        Units[k + 1].Lat = 44.925f + 0.018f * static_cast<float>(k / 10);
        relay[static_cast<size_t>(k)] = rng() % 3 != 0;
        Member(1, k + 1, relay[static_cast<size_t>(k)] ? 0 : 1);  // cluster relays, or terminals
    }
    std::bernoulli_distribution edge(0.04);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            // Two terminals are never evaluated as a pair: no direct link between them.
            if (edge(rng) && (relay[static_cast<size_t>(i)] || relay[static_cast<size_t>(j)])) {
                // A margin of 3 dB gives a relay half of 50, the same starting value the reference
                // array receives on the next line.
                Margin(1, i + 1, j + 1, 3);
                half[static_cast<size_t>(i) * n + j] = 50;
            }
    // The limit of 4 has to match the hop count given to Network above.
    LevelRule(half, relay, 4);
    EvaluateLinks(1);
    EndTask();
    int relayed = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int want = half[static_cast<size_t>(i) * n + j];
            ASSERT_EQ(Relay(1, i + 1, j + 1), want) << i + 1 << "-" << j + 1;
            if (want > 0 && want < 50) ++relayed;
        }
    EXPECT_GT(relayed, 100);
    EXPECT_EQ(LinkStatus.AllocatedNets(), 1);
}

TEST(RelaySearch, SmallCases) {
    // Path 0-1-2-3-4, all relays.
    RelayGraph g(5);
    for (int i = 0; i < 4; ++i) g.Link(i, i + 1);
    for (int i = 0; i < 5; ++i) g.SetRelay(i, true);
    auto r = FewestRelays(g, 40);
    // Units 1, 2 and 3 all relay between the ends.
    EXPECT_EQ(r[0 * 5 + 4], 3);
    EXPECT_EQ(r[1 * 5 + 3], 1);
    // A unit has no route to itself, so the diagonal holds -1 and not 0.
    EXPECT_EQ(r[2 * 5 + 2], -1);
    r = FewestRelays(g, 2);
    // The ends need three relays, one more than allowed, while 0 and 3 just fit with two.
    EXPECT_EQ(r[0 * 5 + 4], -1);
    EXPECT_EQ(r[0 * 5 + 3], 2);
    g.SetRelay(2, false);
    r = FewestRelays(g, 40);
    // Unit 2 no longer relays but can still be reached as an end, through unit 1. Beyond it the
    // path is cut, so 0 and 3 have no route.
    EXPECT_EQ(r[0 * 5 + 2], 1);
    EXPECT_EQ(r[0 * 5 + 3], -1);
    // Link(2, 3) was given in the other order, so links hold in both directions.
    EXPECT_TRUE(g.Linked(3, 2));
    EXPECT_FALSE(g.Linked(0, 2));
    EXPECT_TRUE(FewestRelays(RelayGraph(0), 3).empty());
}

}  // namespace
