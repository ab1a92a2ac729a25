// The network manager's computations: the association lists of each view and the enlarged tables
// (every old element at its index, defaults beyond).
#include <gtest/gtest.h>

#include "core/helpers.h"
#include "editors/netmanager.h"
#include "network/nettables.h"
#include "netmanager_fixture.h"

using namespace vantrel;
using vantrel::test::FilledTables;

namespace {

using Names = std::vector<std::string>;
using Numbers = std::vector<int16_t>;

}  // namespace

// The two lists change meaning with the view. By network they are member units and systems, by
// unit networks and systems, by system units and networks.
TEST(ManagerLists, EachViewListsWhatBelongsToTheChosenEntry) {
    const NetworkTables t = FilledTables();
    struct Case {
        const char* what;
        ManagerView view;
        int k;
        Names list1;
        // The numbers beside list1 are not always the numbers of its rows. In the network and unit
        // views entry1 holds the system each row uses: for network A, units 1, 2 and 5 give {1, 3,
        // 9}. In the system view it holds the unit numbers themselves, {2, 4}. System 9 lies
        // outside the four systems of the table, so it stays in entry1 but adds no row to list2.
        Numbers entry1;
        Names list2;
        Numbers entry2;
    };
    const Case cases[] = {
        {"network A: members and their systems", ByNetwork, 1, {"Unidade 1", "Unidade 2", "Unidade 5"}, {1, 3, 9},
         {"Sistema UHF 1", "Sistema UHF 3"}, {1, 3}},
        {"network B", ByNetwork, 2, {"Unidade 2", "Unidade 4"}, {3, 3}, {"Sistema UHF 3"}, {3}},
        {"unit 4: its networks and systems", ByUnit, 4, {"Rede B", "Rede C"}, {3, 2}, {"Sistema UHF 2", "Sistema UHF 3"}, {2, 3}},
        {"unit 6 is a member of nothing", ByUnit, 6, {}, {}, {}, {}},
        {"system 3: its units once, their networks", BySystem, 3, {"Unidade 2", "Unidade 4"}, {2, 4},
         {"Rede A", "Rede B", "Rede C"}, {1, 2, 3}},
        {"system 4 is used by no member", BySystem, 4, {}, {}, {}, {}},
        {"an entry outside the table", ByNetwork, 4, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ManagerLists l = BuildManagerLists(t, c.view, c.k);
        EXPECT_EQ(l.list1, c.list1);
        EXPECT_EQ(l.entry1, c.entry1);
        EXPECT_EQ(l.list2, c.list2);
        EXPECT_EQ(l.entry2, c.entry2);
    }
}

// assoc has a row for each list1 entry and a column for each list2 entry. ManagerAssociated takes
// the chosen list, then a zero-based row of list1 and of list2, not unit or system numbers.
TEST(ManagerLists, PartnersOfEachEntry) {
    const NetworkTables t = FilledTables();
    // System 3: unit 2 goes with A, B and C; unit 4 only with B (it uses system 2 in C).
    const ManagerLists s = BuildManagerLists(t, BySystem, 3);
    ASSERT_EQ(s.assoc.size(), 2u);
    EXPECT_EQ(s.assoc[0], (std::vector<uint8_t>{1, 1, 1}));
    EXPECT_EQ(s.assoc[1], (std::vector<uint8_t>{0, 1, 0}));
    EXPECT_TRUE(ManagerAssociated(s, BySystem, 1, 1));
    EXPECT_FALSE(ManagerAssociated(s, BySystem, 1, 2));
    // Network A: unit 2 goes with system 3; unit 5's system is not listed, so it has no partner.
    const ManagerLists n = BuildManagerLists(t, ByNetwork, 1);
    // Row 1 is unit 2 with system 3, and row 1 of list2 is system 3, so they match. Row 0 of list2
    // is system 1, which unit 2 does not use here.
    EXPECT_TRUE(ManagerAssociated(n, ByNetwork, 1, 1));
    EXPECT_FALSE(ManagerAssociated(n, ByNetwork, 1, 0));
    EXPECT_FALSE(ManagerAssociated(n, ByNetwork, 2, 0));
    EXPECT_FALSE(ManagerAssociated(n, ByNetwork, 2, 1));
    EXPECT_FALSE(ManagerAssociated(n, ByNetwork, 7, 0)) << "outside the lists";
}

// Enlarging must not shift anything, because networks, units and systems refer to each other by
// index. Each case is compared element by element from 1 upward.
TEST(EnlargeNetTables, EveryOldElementStaysAtItsIndex) {
    const NetworkTables old = FilledTables();
    struct Case {
        const char* what;
        int nets, units, systems;
    };
    const Case cases[] = {
        {"systems only", 3, 6, 9},
        {"all three", 5, 10, 7},
        {"a smaller count keeps the old size", 2, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NetworkTables t = EnlargeNetTables(old, c.nets, c.units, c.systems);
        // 3, 6 and 4 are the sizes of the filled tables, and a count below them is raised to them.
        // The last case asks for 2, 8, 1 and gets 3, 8, 4.
        const int N = std::max(c.nets, 3), U = std::max(c.units, 6), S = std::max(c.systems, 4);
        ASSERT_EQ(t.NetCount(), N);
        ASSERT_EQ(t.UnitCount(), U);
        ASSERT_EQ(t.SystemCount(), S);
        // Built at the final size, so the defaults can be read at any new index.
        const NetworkTables fresh = MakeNetTables(N, U, S);
        for (int u = 1; u <= U; ++u) {
            const size_t i = size_t(u);
            const NetworkTables& want = u <= 6 ? old : fresh;
            EXPECT_EQ(t.Units[i], want.Units[i]) << u;
            EXPECT_EQ(t.UnitIconByte[i], want.UnitIconByte[i]) << u;
            EXPECT_EQ(t.UnitText[i], want.UnitText[i]) << u;
            EXPECT_EQ(t.UnitCombFlags[i], want.UnitCombFlags[i]) << u;
            EXPECT_EQ(t.UnitCombAntAzt[i], want.UnitCombAntAzt[i]) << u;
            EXPECT_EQ(t.UnitCombAntElv[i], want.UnitCombAntElv[i]) << u;
            EXPECT_EQ(t.UnitCombAnt[i], want.UnitCombAnt[i]) << u;
        }
        for (int s = 1; s <= S; ++s) {
            const size_t i = size_t(s);
            const NetworkTables& want = s <= 4 ? old : fresh;
            EXPECT_EQ(t.Systems[i], want.Systems[i]) << s;
            EXPECT_EQ(t.SystemLossPerM[i], want.SystemLossPerM[i]) << s;
            EXPECT_EQ(t.SystemAntenna[i], want.SystemAntenna[i]) << s;
        }
        for (int n = 1; n <= N; ++n) {
            const size_t i = size_t(n);
            EXPECT_EQ(t.Nets[i], (n <= 3 ? old : fresh).Nets[i]) << n;
            EXPECT_EQ(t.NetUrbanTree[i], (n <= 3 ? old : fresh).NetUrbanTree[i]) << n;
            for (int u = 1; u <= U; ++u) {
                // A cell of a network by unit table is old only when both its indices are. Network
                // 2, unit 7 belongs to an old network but a new unit, so it must hold the default.
                const NetworkTables& want = n <= 3 && u <= 6 ? old : fresh;
                SCOPED_TRACE(testing::Message() << "network " << n << " unit " << u);
                EXPECT_EQ(t.NetRole(n, u), want.NetRole(n, u));
                EXPECT_EQ(t.NetSystem(n, u), want.NetSystem(n, u));
                EXPECT_EQ(t.NetAntHeight(n, u), want.NetAntHeight(n, u));
                EXPECT_EQ(t.NetAntAzt(n, u), want.NetAntAzt(n, u));
                EXPECT_EQ(t.NetAntElv(n, u), want.NetAntElv(n, u));
            }
        }
    }
    // Nothing to enlarge gives the same tables.
    EXPECT_EQ(EnlargeNetTables(old, 3, 6, 4), old);
    // 40000 is more than an int16_t can hold (32767), so the call throws instead of wrapping the
    // count.
    EXPECT_THROW(EnlargeNetTables(old, 3, 6, 40000), std::invalid_argument);
}
