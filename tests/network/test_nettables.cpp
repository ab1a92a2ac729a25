/*
 * These tests pin down how the network, unit and system tables are built, filled with defaults,
 * indexed and replaced. The tables and many settings are globals, so a test that needs a known
 * state first builds it with InitNetTables or NewNetwork, then reads the globals back. Tests of
 * NewNetwork also hold a ScopedNetHost, whose recorded calls show what was asked of the host.
 * Networks, units and systems are numbered from 1. Where a test moves the current directory or
 * sets the topology, it puts it back at its end, because later tests share the process.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <map>
#include <random>
#include <tuple>

#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "nethost.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// s must not be longer than width: the subtraction is unsigned, so it would wrap to a huge count
// and the string constructor would throw. The width counts bytes, not letters.
std::string Padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

}  // namespace

TEST(NetTables, StartupNetworkHasTheDefaultTablesAndNames) {
    test::ScopedNetHost h;
    HomeSize = 50;
    HomeLat = -22.5f;
    HomeLon = -46;
    // This flag and the cell size below start away from their expected end values, so the later
    // checks prove that NewNetwork wrote them.
    NetModified = true;
    CombCellSize = 9;
    NewNetwork(false);

    // The counts are asserted, not just expected, because the loops below index the tables up to
    // these limits.
    ASSERT_EQ(TheNetwork.Tables.NetCount(), 25);
    ASSERT_EQ(TheNetwork.Tables.UnitCount(), 50);
    ASSERT_EQ(TheNetwork.Tables.SystemCount(), 25);
    EXPECT_EQ(Units[1].Name, Padded(L("Estação") + "    1", 20));
    EXPECT_EQ(Units[50].Name, Padded(L("Estação") + "   50", 20));
    EXPECT_EQ(Systems[25].Name, Padded("Sistema  25", 30));
    EXPECT_EQ(Nets[3].Name, Padded("Rede  3", 30));
    for (int u = 1; u <= 50; ++u) {
        EXPECT_EQ(Units[u].Flags, 1);
        EXPECT_EQ(GetUnitIcon(static_cast<int16_t>(u)), 1);
        EXPECT_EQ(Units[u].ForeColor, 0xFFFFFF);
        EXPECT_EQ(Units[u].BackColor, 0);
        for (int n = 1; n <= 25; ++n) {
            EXPECT_EQ(NetRole(n, u), 0);
            EXPECT_EQ(NetSystem(n, u), 1);
        }
    }
    for (int n = 1; n <= 25; ++n) {
        EXPECT_EQ(Nets[n].Flags, NetVisibleFlag);
        EXPECT_EQ(Nets[n].MinFx, 144);
        EXPECT_EQ(Nets[n].MaxFx, 148);
        EXPECT_EQ(Nets[n].Polarization, 1);
        EXPECT_FLOAT_EQ(Nets[n].Conductivity, 0.005f);
        EXPECT_EQ(Nets[n].Climate, 5);
        EXPECT_EQ(Nets[n].PctSituations, 70);
    }
    EXPECT_EQ(Systems[1].TxPowerW, 10);
    EXPECT_EQ(Systems[1].RxThresholdDbm, -107);
    EXPECT_FLOAT_EQ(Systems[1].LineLossDb, 0.5f);

    EXPECT_EQ(NetFileName, "default.net");
    EXPECT_EQ(NetHost().MapFileName(), "default.map");
    EXPECT_EQ(CovFileName, "default.cov");
    EXPECT_EQ(TxtFileName, "default.txt");
    EXPECT_EQ(ObjectFolder, "");
    EXPECT_EQ(Plot.DMax, 50);
    EXPECT_EQ(Plot.AztMax, 360);
    EXPECT_FLOAT_EQ(Plot.DMin, 0.01f);
    EXPECT_EQ(Plot.ColorArea, 0x00FFFF);
    EXPECT_EQ(Plot.VisualColor, 0xFFFF);
    EXPECT_EQ(Plot.Area, 1);
    EXPECT_EQ(Plot.Threshold, -107);
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_EQ(TwoRayMode, 0);
    EXPECT_EQ(CombCellSize, 5);
    EXPECT_EQ(CurrentUnit, 1);
    EXPECT_EQ(LinkUnitA, 1);
    EXPECT_EQ(LinkUnitB, 2);
    EXPECT_EQ(LinkNet, 1);
    EXPECT_FALSE(NetModified);

    ASSERT_EQ(h.host.elevGrids.size(), 1u);
    EXPECT_EQ(h.host.elevGrids[0], std::make_pair(513, 513));
    ASSERT_EQ(h.host.mapParams.size(), 1u);
    EXPECT_EQ(h.host.mapParams[0].sizeKm, 50);
    EXPECT_EQ(h.host.mapParams[0].centerLon, -46);
    EXPECT_EQ(h.host.mapParams[0].drawMode, 5);
    EXPECT_EQ(h.host.mapParams[0].light, 335);
    EXPECT_EQ(h.host.coverageDefaults, std::vector<int32_t>{0x00FFFF});
    EXPECT_EQ(h.host.defaults3d, 1);
    EXPECT_EQ(h.host.landGridResets, 1);
}

TEST(NetTables, PlotRangeFollowsTheHomeMapSize) {
    struct Case { float home; float dmax; };
    // The results fit rounding to the nearest ten with halves going to the even ten: 125 is 12.5
    // tens and gives 120, 135 is 13.5 tens and gives 140. Small sizes end at 50, even for 0, and
    // huge ones at 1000.
    const Case cases[] = {{25, 50}, {123, 120}, {125, 120}, {135, 140}, {20000, 1000}, {0, 50}};
    for (const auto& c : cases) {
        test::ScopedNetHost h;
        HomeSize = c.home;
        // Not every plot setting is reset: the antenna name and threshold mode set here must
        // survive NewNetwork.
        Plot.AntName = "keep";
        Plot.ThresholdMode = 3;
        NewNetwork(false);
        EXPECT_EQ(Plot.DMax, c.dmax) << c.home;
        EXPECT_EQ(Plot.AntName, "keep");
        EXPECT_EQ(Plot.ThresholdMode, 3);
    }
}

TEST(NetTables, IconNumbersEncodeAsPageAndByte) {
    struct Case { int16_t icon; int page; uint8_t byte; };
    // An icon is stored as icon - 1 split into a page and a byte: 257 gives 256, so page 1, byte
    // 0. Icon 0 takes page 0, byte 255, which is where 256 would fall, so 256 is kept at page 3,
    // byte 255 instead. That is why the highest ordinary number here is 1023, at page 3, byte 254.
    const Case cases[] = {{0, 0, 255}, {1, 0, 0}, {256, 3, 255}, {257, 1, 0}, {1023, 3, 254}, {512, 1, 255}};
    for (const auto& c : cases) {
        for (int16_t bit0 : {0, 1}) {
            // Bits above the page bits start set and must come out cleared, while bit 0 has to
            // pass through unchanged. The byte starts at 7 so that a missing write shows.
            int16_t flags = static_cast<int16_t>(0x7F8 | bit0);
            uint8_t b = 7;
            EncodeIconNumber(c.icon, flags, b);
            EXPECT_EQ(flags, c.page * 2 + bit0) << c.icon;
            EXPECT_EQ(b, c.byte) << c.icon;
            EXPECT_EQ(IconNumber(flags, b), c.icon);
        }
    }
    InitNetTables(1, 3, 1);
    // Reading the icon changes the record here: Flags of -1 gives the first icon and is written
    // back as 1, so the flag check has to follow the getter.
    Units[2].Flags = -1;
    EXPECT_EQ(GetUnitIcon(2), 1);
    EXPECT_EQ(Units[2].Flags, 1);
    SetUnitIcon(3, 1023);
    EXPECT_EQ(GetUnitIcon(3), 1023);
    EXPECT_EQ(GetUnitIcon(4), 1);  // outside the table: the first icon
    EXPECT_EQ(GetUnitIcon(0), 1);
    SetUnitIcon(4, 5);  // outside: passed over
}

TEST(NetTables, NamesPadTheNumberAndNeverCutIt) {
    EXPECT_EQ(DefaultUnitName(7), Padded(L("Estação") + "    7", 20));
    // Five digits fill the number field completely, leaving no blank after the word.
    EXPECT_EQ(DefaultUnitName(12345), Padded(L("Estação") + "12345", 20));
    EXPECT_EQ(DefaultSystemName(3), Padded("Sistema   3", 30));
    EXPECT_EQ(DefaultNetName(50), Padded("Rede 50", 30));
    // The cut to the field width applies to the whole text, from its end.
    EXPECT_EQ(FixedWidthText("abc", 2), "ab");
}

TEST(NetTables, TableCreationChecksItsCounts) {
    InitNetTables(2, 3, 4);
    // A marker in the existing tables: a rejected count must throw before anything is replaced, so
    // this value and the three units are still there afterwards.
    Units[1].Lon = 5;
    EXPECT_THROW(InitNetTables(0, 3, 4), std::invalid_argument);
    EXPECT_THROW(InitNetTables(2, -1, 4), std::invalid_argument);
    EXPECT_EQ(TheNetwork.Tables.UnitCount(), 3);
    EXPECT_EQ(Units[1].Lon, 5);

    EXPECT_THROW(NetRole(3, 1), std::out_of_range);
    EXPECT_THROW(NetSystem(1, 0), std::out_of_range);
    EXPECT_THROW(NetAntAzt(0, 1), std::out_of_range);
    // With 2 networks the cell is (unit - 1) * 2 + (net - 1): network 2, unit 3 lands at 5, the
    // last of six, and network 2, unit 1 at 1. With units varying fastest the second would land at
    // 3.
    NetSystem(2, 3) = 4;
    EXPECT_EQ(NetSystem.Cells().back(), 4);  // network index varies fastest
    NetSystem(2, 1) = 3;
    EXPECT_EQ(NetSystem.Cells()[1], 3);

    Nets[1].MinFx = 1;
    // Numbers just outside the two networks are passed over without a throw, unlike the indexed
    // tables above.
    SetNetDefaults(int16_t{3});
    SetNetDefaults(int16_t{0});
    EXPECT_EQ(Nets[1].MinFx, 1);
    // Defaults do not overwrite the whole record: MaxHops keeps its 4 while MinFx returns to 144.
    Nets[2].MaxHops = 4;
    SetNetDefaults(int16_t{2});
    EXPECT_EQ(Nets[2].MaxHops, 4);
    EXPECT_EQ(Nets[2].MinFx, 144);
}

TEST(NetTables, LinkStatusAllocatesOnlyEvaluatedNetworks) {
    LinkStatusTable t;
    t.Create(50, 2000);
    EXPECT_EQ(t.AllocatedNets(), 0);
    EXPECT_EQ(t.Get(50, 2000, 1), 0);
    t.Set(7, 2, 1, 60);
    t.Set(9, 1, 1, 0);  // a zero needs no storage
    EXPECT_EQ(t.AllocatedNets(), 1);
    EXPECT_EQ(t.Get(7, 2, 1), 60);
    // Status is directional: setting 2 to 1 leaves 1 to 2 at zero.
    EXPECT_EQ(t.Get(7, 1, 2), 0);
    // The range check comes even for networks that have no storage, so an absent entry reads 0 but
    // a bad index throws.
    EXPECT_THROW(t.Get(51, 1, 1), std::out_of_range);
    EXPECT_THROW(t.Set(1, 0, 1, 1), std::out_of_range);
    EXPECT_THROW(t.Get(1, 1, 2001), std::out_of_range);

    InitNetTables(3, 4, 1);
    LinkStatus.Set(3, 4, 4, 99);
    InitNetTables(2, 2, 1);  // new tables: the old status is gone
    EXPECT_EQ(LinkStatus.Nets(), 2);
    EXPECT_EQ(LinkStatus.AllocatedNets(), 0);
}

TEST(NetTables, LinkStatusMatchesAFullTableAndHoldsMemoryByMembers) {
    // Random sets and gets against a plain map, past 64 members and past the point where a
    // network's member map becomes a table over all units.
    const int nets = 3, units = 700;
    LinkStatusTable t;
    t.Create(nets, units);
    std::map<std::tuple<int, int, int>, int> want;
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> unit(1, units), net(1, nets), value(0, 99);
    // Indexed by network number, so entry 0 is unused; networks 1 to 3 draw from the first 5, 90
    // and 700 units.
    const int members[4] = {0, 5, 90, 700};  // units a network draws from
    for (int k = 0; k < 60000; ++k) {
        const int n = net(rng);
        const int a = 1 + (unit(rng) - 1) % members[n], b = 1 + (unit(rng) - 1) % members[n];
        // At least every third write is a zero, which covers both clearing a stored entry and
        // writing zero where nothing was stored.
        const int v = k % 3 == 0 ? 0 : value(rng);
        t.Set(n, a, b, static_cast<uint8_t>(v));
        want[{n, a, b}] = v;
        // Queries range over all 700 units whatever the network, so network 1, with 5 possible
        // members, is mostly asked about units it has never seen.
        const int qa = unit(rng), qb = unit(rng), qn = net(rng);
        const auto it = want.find({qn, qa, qb});
        ASSERT_EQ(t.Get(qn, qa, qb), it == want.end() ? 0 : it->second) << qn << " " << qa << " " << qb;
    }
    // Random queries seldom hit a written pair in the large network, so this pass reads back the
    // last value of each one.
    for (const auto& [key, v] : want) ASSERT_EQ(t.Get(std::get<0>(key), std::get<1>(key), std::get<2>(key)), v);
    EXPECT_EQ(t.AllocatedNets(), 3);

    // 50 networks of 4 members among 2000 units: bytes in proportion to members squared and the
    // entries set, not to units squared.
    t.Create(50, 2000);
    size_t pairs = 0;
    for (int n = 1; n <= 50; ++n) {
        // Bases lie 37 apart, so the groups of four do not overlap, and the highest unit, 1851 +
        // 3, stays within 2000.
        const int base = 1 + (n * 37) % 1990;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (i != j) {
                    t.Set(n, base + i, base + j, static_cast<uint8_t>(40 + i + j));
                    ++pairs;
                }
    }
    EXPECT_EQ(t.Get(50, 1 + (50 * 37) % 1990 + 1, 1 + (50 * 37) % 1990 + 2), 43);
    // 50 networks with 12 ordered pairs each make 600 entries, so the limit is 2 * (600 + 800) =
    // 2800 bytes. One byte for each pair of 2000 units would take 4,000,000 for a single network.
    EXPECT_LE(t.MemoryBytes(), 2 * (pairs + 50 * 16));
}

TEST(NetTables, UnitPlacedNeedsFlagsAndAPosition) {
    InitNetTables(1, 4, 1);
    Units[1].Lon = 0, Units[1].Lat = 0;
    // One zero coordinate is still a position; only unit 1, with both at zero, counts as not
    // placed.
    Units[2].Lon = 10, Units[2].Lat = 0;
    Units[3].Lon = 10, Units[3].Lat = 5, Units[3].Flags = 0;
    Units[4].Lon = 10, Units[4].Lat = 5, Units[4].Flags = 2;  // disabled, icon page 1
    EXPECT_FALSE(UnitPlaced(1));
    EXPECT_TRUE(UnitPlaced(2));
    EXPECT_FALSE(UnitPlaced(3));
    EXPECT_TRUE(UnitPlaced(4));
    // A unit beyond the table is simply not placed; no exception is thrown.
    EXPECT_FALSE(UnitPlaced(5));
}

TEST(NetTables, TopologyNames) {
    struct Case { int16_t topology; const char* name; const char* r0; const char* r1; const char* r2; };
    const Case cases[] = {{0, "Voz", "Controle", "Subordinado", "Repetidor"},
                          {1, "Estrela", "Mestre", "Escravo", ""},
                          {2, "Cluster", "Nó", "Terminal", ""},
                          {-4, "Cluster", "Nó", "Terminal", ""}};
    for (const auto& c : cases) {
        CurrentTopology = c.topology;
        // This call also fills RoleNames for the current topology, so it must come before the role
        // checks. The -4 case shows that an unlisted value is treated as Cluster.
        EXPECT_EQ(NetTopologyNames(), L(c.name));
        EXPECT_EQ(RoleNames[0], L(c.r0));
        EXPECT_EQ(RoleNames[1], L(c.r1));
        EXPECT_EQ(RoleNames[2], L(c.r2));
    }
    CurrentTopology = 0;
}

TEST(NetTables, DefaultPictureSizeFromTheMainWindow) {
    MainWindowGeometry g;
    EXPECT_EQ(DefaultPicWidth(g), 400);
    EXPECT_EQ(DefaultPicHeight(g), 200);
    g.windowWidth = 15300;  // no strips: (15300 - 300 - 300) / 15 = 980
    g.windowHeight = 12000; // (12000 - 500 - 500) / 15 = 733.3 -> 733
    EXPECT_EQ(DefaultPicWidth(g), 980);
    EXPECT_EQ(DefaultPicHeight(g), 733);
    g.toolbarVisible = true;
    g.toolbarWidth = 12000, g.toolbarHeight = 600;
    g.statusVisible = true;
    // The width follows from the status strip as (15000 - 300) / 15 = 980; the toolbar's 12000
    // would give 780 by the same sum.
    g.statusWidth = 15000, g.statusHeight = 300, g.statusTop = 11000;
    EXPECT_EQ(DefaultPicWidth(g), 980);    // the status strip's width wins
    EXPECT_EQ(DefaultPicHeight(g), 640);   // (11000 - 300 - 600 - 500) / 15
}

TEST(NetTables, NewNetworksAreNumberedInTheStartFolder) {
    test::ScopedNetHost h;
    h.host.geometry.windowWidth = 15300;
    h.host.geometry.windowHeight = 12000;
    const QString startDir = QString::fromStdString(test::TempDir()) + "/Start";
    const QString elsewhere = QString::fromStdString(test::TempDir()) + "/elsewhere";
    QDir().mkpath(startDir);
    QDir().mkpath(elsewhere);
    const QString before = QDir::currentPath();
    QDir::setCurrent(startDir);
    // Folder and counter outlive a single call, so both are cleared to make the numbering start
    // afresh.
    NewNetFolder.clear();
    NewNetCount = 0;
    // This has to run while Start is current: the later calls are made from elsewhere and still
    // return to Start.
    NewNetwork(false);
    for (int i = 0; i < 3; ++i) {
        QDir::setCurrent(elsewhere);
        // Stands for tables chosen in the dialog. NewNetwork(true) must keep these 2 networks,
        // where NewNetwork(false) would build 25.
        InitNetTables(2, 10, 10);
        NetModified = true;
        NewNetwork(true);
    }
    // The canonical path is used because the temporary folder may be reached through a symbolic
    // link, while the current directory is reported resolved.
    const std::string folder = QDir(startDir).canonicalPath().toStdString() + "/";
    EXPECT_EQ(NetFileName, folder + "net3.net");
    EXPECT_EQ(NetHost().MapFileName(), "net3.map");
    EXPECT_EQ(CovFileName, folder + "net3.cov");
    EXPECT_EQ(TxtFileName, folder + "net3.txt");
    EXPECT_EQ(ObjectFolder, folder);
    EXPECT_EQ(QDir::currentPath(), QDir(startDir).canonicalPath());
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 2);  // the dialog's tables stay
    EXPECT_FALSE(NetModified);
    // One grid from the startup call and one from each of the three new networks.
    ASSERT_EQ(h.host.elevGrids.size(), 4u);
    EXPECT_EQ(h.host.elevGrids[3], std::make_pair(980, 733));
    QDir::setCurrent(before);
}

TEST(NetTables, ObjectSubfolderOfTheProgramFolder) {
    test::ScopedNetHost h;
    const std::string prog = test::TempDir() + "/prog/";
    // mkpath creates the parent as well, so the program folder exists before it becomes current
    // below.
    QDir().mkpath(QString::fromStdString(prog + "object"));
    SetProgramFolder(prog);
    const QString before = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(prog));
    // Setting the folder directly replaces the startup call of the previous test. It has no
    // closing slash, unlike the program folder, yet the two must be recognised as the same place
    // for the object subfolder to be chosen.
    NewNetFolder = test::TempDir() + "/prog";
    NewNetCount = 0;
    NewNetwork(true);
    EXPECT_EQ(ObjectFolder, prog + "object/");
    SetProgramFolder("");
    QDir::setCurrent(before);
    NewNetFolder.clear();
}
