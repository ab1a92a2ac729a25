/*
 * Checks the reader and writer of binary network files in both directions: bytes put together by
 * hand go through the reader and are compared with the tables, and tables filled in memory go
 * through the writer and back. The network lives in global tables (Units, Systems, Nets, Plot and
 * others), so a test fills them, calls the code, then looks at the same globals. Refusal tests
 * load a marker network, snapshot it, clear the scripted messages and call the reader, then expect
 * one message and an unchanged snapshot. Failed saves are judged in the same way by comparing the
 * old file's bytes before and after.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <functional>
#include <set>

#include <sys/resource.h>
#include <unistd.h>

#include "core/helpers.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "nethost.h"
#include "network/netfile.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

// Bytes of a file put together by hand, little-endian, from the layout tables of the format.
struct Hand {
    // The bytes so far. Its length is also the offset of the next item, which is what cut()
    // records.
    std::string b;
    std::vector<size_t> cuts;  // lengths at which the file may end and still be read
    // Keeps the low eight bits, so the wider writers can pass a shifted value without masking it
    // first. A negative number comes out in two's complement: i16(-7) gives F9 FF.
    Hand& u8(int v) { b.push_back(static_cast<char>(v & 0xFF)); return *this; }
    Hand& i16(int v) { u8(v); u8(v >> 8); return *this; }
    // Takes 64 bits so that signed values and the unsigned bit patterns from f32 and f64 both
    // arrive without a change of value before they are split, low byte first.
    Hand& i32(int64_t v) { for (int i = 0; i < 4; ++i) u8(static_cast<int>(v >> (8 * i))); return *this; }
    Hand& f32(float v) { return i32(std::bit_cast<uint32_t>(v)); }
    Hand& f64(double v) {
        const auto u = std::bit_cast<uint64_t>(v);
        // The low word goes first, which keeps the whole eight-byte double little-endian.
        return i32(static_cast<uint32_t>(u)).i32(static_cast<uint32_t>(u >> 32));
    }
    // The text must be no longer than w. The padding count is unsigned, so a longer text would
    // wrap round to a huge number and the string constructor would throw.
    Hand& fixed(const std::string& s, size_t w) { b += s + std::string(w - s.size(), ' '); return *this; }
    // A text of variable length is a 16-bit byte count followed by the bytes, with no terminator.
    // An empty text is therefore just two zero bytes.
    Hand& var(const std::string& s) { i16(static_cast<int>(s.size())); b += s; return *this; }
    // Marks the present length as a legal end of file. Call it after a complete item, since the
    // truncation test expects a file cut exactly here to open.
    Hand& cut() { cuts.push_back(b.size()); return *this; }
    // One unit record takes 44 bytes: three floats (12), flags (2), style and lock (2), two
    // colours (8) and the name (20). Three units make the 132 that the size sums below use.
    Hand& unit(float lon, float lat, float elev, int flags, int style, int locked, int fore, int back,
               const std::string& name) {
        return f32(lon).f32(lat).f32(elev).i16(flags).u8(style).u8(locked).i32(fore).i32(back).fixed(name, 20);
    }
    // One system record takes 50 bytes, five floats and a 30-byte name.
    Hand& system(float w, float thr, float loss, float gain, float h, const std::string& name) {
        return f32(w).f32(thr).f32(loss).f32(gain).f32(h).fixed(name, 30);
    }
    // One network record takes 72 bytes: eight floats (32), five 16-bit numbers (10) and a 30-byte
    // name.
    Hand& net(float minFx, float maxFx, int pol, float perm, float cond, float refr, int climate, int stat,
              float t, float l, float s, int hops, int flags, const std::string& name) {
        return f32(minFx).f32(maxFx).i16(pol).f32(perm).f32(cond).f32(refr).i16(climate).i16(stat).f32(t).f32(l)
            .f32(s).i16(hops).i16(flags).fixed(name, 30);
    }
    // The plot record takes 74 bytes. The three arguments are the values that tests vary; the rest
    // is constant so that expected results can be written as literals.
    Hand& plot(float dmax, int thrMode, int colorArea) {
        return f32(dmax).f32(10).f32(350).f32(2).f32(45).fixed("yagi.ant", 20).i16(thrMode).f32(-95).i16(5)
            .i32(colorArea).i16(2).i32(0x0000FF).f32(3).f32(1.5f).f32(0.5f).i32(0x00FF00);
    }
};

// Knobs for the small version 4000 file (2 networks, 3 units, 1 system) below.
struct SmallOptions {
    // Changing these alters the three header counts alone. SmallFile still writes the body for 2
    // networks, 3 units and 1 system, so another value makes a header that contradicts its
    // contents.
    int nets = 2, units = 3, systems = 1;  // as written in the header
    // Replaces the length but not the text: the nine bytes of "serra.map" follow whatever length
    // is written here.
    int mapLen = -1;                       // map name length written (-1: the real one)
    int netSystem = 1;                     // NetSystem of (network 2, unit 3)
    int outsideSystem = 1;                 // NetSystem of (network 2, unit 1), not a member there
    // With 1 the antenna name and the azimuths follow the count. With another value SmallFile
    // leaves both out, as a reader that skips them expects.
    int systemTextCount = 1;               // count before the system antenna texts
    int unitTextLen = -1;                  // length written for the text of unit 3 (-1: real)
    std::string landPath;
    float version = 4000;
    int radioSysLib = 7;                   // number of the radio system library
};

// A version 4000 file of 2 networks, 3 units and 1 system with every item filled.
Hand SmallFile(const SmallOptions& o = {}) {
    // The order of the calls below is the file format itself. Moving one shifts the items after it
    // and also changes what the entries of cuts mean, because tests pick them by index.
    Hand h;
    h.f32(o.version).i16(o.nets).i16(o.units).i16(o.systems);
    h.unit(-46.5f, -23.25f, 760, 3, 0x81, 255, 0x0000FF, 0x00FF00, "Alpha");
    h.unit(-46.25f, -23.5f, 12.5f, 1, 2, 0, 0xFFFFFF, 0, "Beta");
    h.unit(-45.75f, -22.75f, 1100, 0, 0x80, 0, 0x808080, 0x101010, "Gama");
    h.system(25, -110, 1.5f, 6, 30, "VHF");
    // NetRole and NetSystem: all networks of unit 1, then of unit 2, then of unit 3.
    for (int v : {0x80, 0, 0x81, 0x80, 0, 0x82}) h.u8(v);
    // Same order as the roles, network varying fastest, but 16 bits each. The second value belongs
    // to (2, 1), whose role is 0, and the last to (2, 3), whose role is 0x82, so one option tests
    // a non-member and the other a member.
    for (int v : {1, o.outsideSystem, 1, 1, 1, o.netSystem}) h.i16(v);
    h.net(150, 152, 0, 13, 0.002f, 310, 6, 101, 90, 60, 80, 2, 0x101, "Serra");
    h.net(430, 440, 1, 15, 0.005f, 301, 5, 2, 50, 50, 70, 0, 2, "UHF");
    h.plot(80, 1, 0x123456);
    if (o.mapLen >= 0) h.i16(o.mapLen).b += "serra.map"; else h.var("serra.map");
    // The picture list has no count. It runs until a text of length zero, so cuts[0] to cuts[2]
    // end the file inside an unclosed list and cuts[3] ends it just after the closing zero.
    h.cut().var("a.bmp").cut().var("Mapas/B.JPG").cut().i16(0).cut();
    // Antenna heights, again unit by unit with the network varying fastest: 12.5 is (network 2,
    // unit 1) and 30 is (network 1, unit 3).
    for (float v : {0.f, 12.5f, 0.f, 0.f, 30.f, 4.f}) h.f32(v);
    h.cut();
    // One icon byte for each unit. The 255 shows whether the byte is read as unsigned.
    h.u8(0).u8(255).u8(9).cut();
    h.f32(0.02f).cut();
    // Three NetStyle bytes and then TwoRayMode as a 32-bit number, with a single cut after both,
    // so a file ending between them has to be refused.
    h.u8(1).u8(2).u8(3).i32(2).cut();
    h.f64(10.5).f64(0).cut();
    // This count tells the reader whether the next two tables match the network. It equals the
    // number of systems in a normal file.
    h.i16(o.systemTextCount);
    if (o.systemTextCount == 1) {
        h.var("yagi.ant");
        // Azimuths in the usual order: 10002 falls third and so is (network 1, unit 2), and 3599
        // falls fifth and is (network 1, unit 3).
        for (int v : {0, 900, 10002, 0, 3599, 0}) h.i16(v);
    }
    // The count before the unit texts is the number of units. The first text is empty and the
    // second has a line break and accented letters, to show that neither is altered.
    h.cut().i16(3).var("").var(L("linha 1\r\nlinha 2 ção"));
    if (o.unitTextLen >= 0) h.i16(o.unitTextLen).b += "x"; else h.var("x");
    // The elevation table states both its sizes, 2 networks and 3 units, before its values. In the
    // list below, -15 is (1, 1) and the final 5 is (2, 3).
    h.cut().i16(2).i16(3);
    for (int v : {-15, 0, 20, 0, 0, 5}) h.i16(v);
    // The land path is written even when it is empty, as a zero length. The last cut comes before
    // it, so a file may stop after the library number but not halfway through the length of the
    // path.
    h.cut().i16(4000).i16(o.radioSysLib).cut().var(o.landPath);
    return h;
}

std::string FilePath(const std::string& name) { return test::TempDir() + "/" + name; }

// A network unlike every fixture, to see that a failed read leaves it alone.
void LoadMarkerNetwork() {
    // Counts of 4, 7 and 2 differ from the 2, 3 and 1 of the small file, so even a reader that
    // merely resized the tables before failing would be noticed.
    InitNetTables(4, 7, 2);
    Units[5].Name = "marcador";
    NetSystem(4, 7) = 2;
    UnitText[2] = "texto";
    Plot.DMax = 321;
    NetHost().SetMapFileName("marcador.map");
    NetStyle = {9, 8, 7};
    TwoRayMode = 1;
    RadioSysLib = 12;
    NetHost().UseLandHeightPath("/nada/landheight.dat");
}

// The member initialisers copy the global state when a Snapshot is constructed, so it must be
// declared after LoadMarkerNetwork and before the call under test. Same() then compares those
// copies with the globals as they are at that moment.
struct Snapshot {
    NetworkData data = TheNetwork;
    int16_t lib = RadioSysLib;
    std::string land = NetHost().LandHeightPath();
    std::string map = NetHost().MapFileName();
    bool Same() const {
        return data == TheNetwork && lib == RadioSysLib && land == NetHost().LandHeightPath() &&
               map == NetHost().MapFileName();
    }
};

// Goes through a real file so that opening and reading are tested along with parsing. Calls that
// don't give a name overwrite the same t.net. The return value is the reader's own answer; a
// failure to write the file is reported separately.
bool ReadFile(const std::string& bytes, std::vector<std::string>& pictures, const std::string& name = "t.net") {
    const std::string path = FilePath(name);
    EXPECT_TRUE(test::WriteFileBytes(path, bytes));
    return ReadBinaryNetwork(path, pictures);
}

}  // namespace

TEST(NetFile, SmallNetworkHasTheExpectedSizeAndVersionBytes) {
    InitNetTables(2, 3, 1);
    NetFileExtras extras;
    extras.mapFileName = "m.map";
    const std::string bytes = SerializeBinaryNetwork(TheNetwork, extras);
    // The terms follow the file order: version, counts, units, systems, roles, system numbers,
    // networks, plot, map name, end of pictures, heights, icons, losses, style with two-ray mode,
    // urban values, system texts, azimuths, unit texts, elevations with their two sizes, the two
    // closing numbers and an empty land path. For example, 132 is 3 units of 44 bytes and 12 is 2
    // x 3 system numbers of 2 bytes.
    const size_t expected = 4 + 6 + 132 + 50 + 6 + 12 + 144 + 74 + (2 + 5) + 2 + 24 + 3 + 4 + 7 + 16 + (2 + 2) + 12 +
                            (2 + 6) + (4 + 12) + 4 + 2;
    EXPECT_EQ(bytes.size(), expected);
    // The bytes are 0x457A0000 stored low byte first, which is 4000 as a float. The explicit
    // length is needed because the text begins with a zero byte, which would otherwise end it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x7A\x45", 4));
    EXPECT_EQ(bytes.substr(4, 6), std::string("\x02\x00\x03\x00\x01\x00", 6));
}

// In a child process: limits the address space to 16 MiB above what is in use, then opens the
// network file; 0 when it opened, 1 when not, 2 when the limit could not be set.
static int ReadInSmallAddressSpace(const std::string& path) {
    // Zero stands for a size that could not be read. It leads to exit code 2, so a system without
    // this /proc file is not mistaken for a reader that failed.
    long pages = 0;
    // The first number in statm is the total virtual size in pages, which is the quantity
    // RLIMIT_AS restricts.
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    // Pages times page size gives the bytes in use now, and 16u << 20 adds 16777216 more. The hard
    // limit is lowered too and an ordinary process cannot raise it again, which is why this runs
    // in a child.
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
    const rlimit r{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) return 2;
    std::vector<std::string> pictures;
    // An allocation refused by the limit shows up as an exception. It is turned into code 1 so
    // that the child still ends with a plain exit status.
    try {
        return ReadBinaryNetwork(path, pictures) ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// Opening a small network file costs about what the file holds: in a child process whose address
// space may grow by 16 MiB only, a file of a few hundred bytes still opens (a read sized by the
// largest allowed file, 64 MiB, would fail there).
TEST(NetFile, SmallFileOpensInASmallAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
    test::ScopedNetHost host;
    InitNetTables(2, 3, 1);
    NetFileExtras extras;
    extras.mapFileName = "m.map";
    const std::string path = FilePath("small-space.net");
    ASSERT_TRUE(test::WriteFileBytes(path, SerializeBinaryNetwork(TheNetwork, extras)));
    // In this style the child runs the test program afresh up to the EXPECT_EXIT instead of going
    // on from a fork, so the address space it measures is not swollen by tests that ran earlier.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _exit leaves at once with the code of the helper, without running exit handlers or static
    // destructors under the tight limit.
    EXPECT_EXIT(_exit(ReadInSmallAddressSpace(path)), ::testing::ExitedWithCode(0), "");
#endif
}

TEST(NetFile, HandWrittenVersion4000ReadsIntoTheTables) {
    test::ScopedNetHost host;
    const std::string land = FilePath("clutter.dat");
    test::WriteFileBytes(land, "0\n");
    SmallOptions o;
    o.landPath = land;
    const Hand file = SmallFile(o);
    // Loaded after the file is built and before it is read, so values left over from the marker
    // cannot pass for values from the file.
    LoadMarkerNetwork();
    std::vector<std::string> pictures;
    ASSERT_TRUE(ReadFile(file.b, pictures));

    // These are assertions, not expectations, because the checks below index the tables up to
    // these counts.
    ASSERT_EQ(TheNetwork.Tables.NetCount(), 2);
    ASSERT_EQ(TheNetwork.Tables.UnitCount(), 3);
    ASSERT_EQ(TheNetwork.Tables.SystemCount(), 1);
    EXPECT_EQ(Units[1].Lon, -46.5f);
    EXPECT_EQ(Units[1].Lat, -23.25f);
    EXPECT_EQ(Units[1].Elev, 760);
    EXPECT_EQ(Units[1].Flags, 3);
    EXPECT_EQ(Units[1].Style, 0x81);
    EXPECT_EQ(Units[1].Locked, 255);
    EXPECT_EQ(Units[1].ForeColor, 0x0000FF);
    EXPECT_EQ(Units[1].BackColor, 0x00FF00);
    // Names keep their full stored width: 5 letters and 15 blanks make the 20 bytes of the field.
    EXPECT_EQ(Units[1].Name, "Alpha" + std::string(15, ' '));
    EXPECT_EQ(Units[3].Name.substr(0, 4), "Gama");
    EXPECT_EQ(Systems[1].TxPowerW, 25);
    EXPECT_EQ(Systems[1].AntHeightM, 30);
    EXPECT_EQ(Systems[1].Name.substr(0, 4), "VHF ");
    EXPECT_EQ(NetRole(1, 1), 0x80);
    EXPECT_EQ(NetRole(2, 1), 0);
    // Together with the next line this pins the order of the roles. The third byte of the file is
    // (1, 2) and the sixth is (2, 3); a reader that took networks as the outer loop would swap
    // them about.
    EXPECT_EQ(NetRole(1, 2), 0x81);
    EXPECT_EQ(NetRole(2, 3), 0x82);
    EXPECT_EQ(Nets[1].MinFx, 150);
    EXPECT_EQ(Nets[1].Polarization, 0);
    EXPECT_FLOAT_EQ(Nets[1].Conductivity, 0.002f);
    EXPECT_EQ(Nets[1].Climate, 6);
    EXPECT_EQ(Nets[1].StatMode, 101);
    EXPECT_EQ(Nets[1].MaxHops, 2);
    EXPECT_EQ(Nets[1].Flags, 0x101);
    EXPECT_EQ(Nets[2].Name.substr(0, 4), "UHF ");
    EXPECT_EQ(Plot.DMax, 80);
    EXPECT_EQ(Plot.AntName, "yagi.ant" + std::string(12, ' '));
    EXPECT_EQ(Plot.ThresholdMode, 1);
    EXPECT_EQ(Plot.ColorArea, 0x123456);
    EXPECT_EQ(Plot.VisualColor, 0x00FF00);
    EXPECT_EQ(NetHost().MapFileName(), "serra.map");
    EXPECT_EQ(pictures, (std::vector<std::string>{"a.bmp", "Mapas/B.JPG"}));
    EXPECT_EQ(NetAntHeight(2, 1), 12.5f);
    EXPECT_EQ(NetAntHeight(1, 3), 30);
    EXPECT_EQ(UnitIconByte[2], 255);
    // Flags 3 selects page 1, so the number is 1 x 256 + 0 + 1 = 257. With flags 1 and icon byte
    // 0, as in the version 3000 test, it is 1.
    EXPECT_EQ(GetUnitIcon(1), 257);  // page 1, byte 0
    EXPECT_FLOAT_EQ(SystemLossPerM[1], 0.02f);
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(TwoRayMode, 2);
    EXPECT_EQ(NetUrbanTree[1], 10.5);
    EXPECT_EQ(SystemAntenna[1], "yagi.ant");
    EXPECT_EQ(NetAntAzt(1, 2), 10002);
    EXPECT_EQ(NetAntAzt(1, 3), 3599);
    EXPECT_EQ(UnitText[1], "");
    EXPECT_EQ(UnitText[2], L("linha 1\r\nlinha 2 ção"));
    EXPECT_EQ(NetAntElv(1, 1), -15);
    EXPECT_EQ(NetAntElv(2, 3), 5);
    EXPECT_EQ(RadioSysLib, 7);
    EXPECT_EQ(host.host.landHeightPath, land);
    EXPECT_EQ(host.host.clutterReloads, 2);  // the marker's path, then the file's
    EXPECT_EQ(host.host.fillColours, std::vector<int32_t>{0x123456});
    EXPECT_EQ(CurrentUnit, 1);

    // Our writer gives back exactly the hand-written bytes.
    NetFileExtras extras{NetHost().MapFileName(), pictures, host.host.landHeightPath, RadioSysLib};
    // Comparing whole byte strings catches what the field checks above leave out, such as padding,
    // the order of items and the counts before the tables.
    EXPECT_EQ(SerializeBinaryNetwork(TheNetwork, extras), file.b);
}

TEST(NetFile, WriteAndReadBackGivesTheSameNetwork) {
    test::ScopedNetHost host;
    InitNetTables(3, 5, 2);
    for (int u = 1; u <= 5; ++u) {
        Units[u].Lon = -40.125f - u;
        Units[u].Lat = 10.5f * u;
        Units[u].Elev = 100.25f * u;
        Units[u].Flags = static_cast<int16_t>(u % 8);
        // Up to 85 here, while the icon byte below reaches 200 for unit 5, above what a signed
        // byte can hold.
        Units[u].Style = static_cast<uint8_t>(u * 17);
        Units[u].Locked = u == 2 ? 255 : 0;
        Units[u].ForeColor = 0x010203 * u;
        Units[u].BackColor = -u;
        Units[u].Name = FixedWidthText(L("Estação Ñ") + std::to_string(u), UnitNameWidth);
        UnitIconByte[u] = static_cast<uint8_t>(u * 40);
        UnitText[u] = u == 3 ? std::string() : "texto " + std::to_string(u);
        // The three UnitComb values are not stored in the file. They are filled so that the test
        // can tell that reading clears them, not just that they were empty from the start.
        UnitCombFlags[u] = 1;
        UnitCombAnt[u] = "comb.ant";
        UnitCombAntAzt[u] = 10;
        for (int n = 1; n <= 3; ++n) {
            // A unit is a member when n + u is odd. For n = 1 and u = 2 the role is 0x82 and the
            // system below is 2; for n = 1 and u = 1 the role is 0 and the system is 1.
            // Non-members keep a valid number because the reader replaces one that is out of
            // range.
            NetRole(n, u) = static_cast<uint8_t>((n + u) % 2 ? 0x80 | (u % 3) : 0);
            NetSystem(n, u) = static_cast<int16_t>(1 + (n + u) % 2);
            NetAntHeight(n, u) = 0.5f * n * u;
            NetAntAzt(n, u) = static_cast<int16_t>(n * 100 + u);
            NetAntElv(n, u) = static_cast<int16_t>(-n * u);
        }
    }
    Systems[2].TxPowerW = 0.5f;
    Systems[2].Name = FixedWidthText("Outro", SystemNameWidth);
    SystemAntenna[2] = "dipolo.ant";
    SystemLossPerM[1] = 0.125f;
    Nets[2].Flags = 0x102;
    Nets[3].MaxHops = 3;
    NetUrbanTree[3] = 42.25;
    Plot.DMax = 70;
    Plot.AntName = FixedWidthText("x.ant", PlotAntNameWidth);
    Plot.VisualColor = 0x55AA55;
    NetHost().SetMapFileName("Ida.map");
    NetStyle = {10, 20, 129};
    TwoRayMode = 1;
    RadioSysLib = 42;
    const std::string land = FilePath("Land.dat");
    test::WriteFileBytes(land, "1\n");
    host.host.landHeightPath = land;
    // The blanks round a path are trimmed and the empty entry is dropped. An empty text could not
    // be stored anyway, since a zero length closes the list.
    host.host.pictures = {"  /pics/one.png ", "", "/pics/Two.bmp"};

    // Must be copied before LoadMarkerNetwork, which overwrites the global network.
    NetworkData expected = TheNetwork;
    const std::string path = FilePath("round.net");
    ASSERT_TRUE(WriteBinaryNetwork(path));
    LoadMarkerNetwork();
    std::vector<std::string> pictures;
    ASSERT_TRUE(ReadBinaryNetwork(path, pictures));

    for (int u = 1; u <= 5; ++u) {
        EXPECT_EQ(UnitCombFlags[u], 0);
        EXPECT_EQ(UnitCombAnt[u], "");
        EXPECT_EQ(UnitCombAntAzt[u], 0);
    }
    // Brings the expected copy into line with what the file can hold, so that the full comparison
    // below does not fail on the UnitComb tables.
    NetworkTables& t = expected.Tables;
    t.UnitCombFlags.assign(t.UnitCombFlags.size(), 0);
    t.UnitCombAnt.assign(t.UnitCombAnt.size(), {});
    t.UnitCombAntAzt.assign(t.UnitCombAntAzt.size(), 0);
    // The tables are compared one by one before the whole network, so that a failure says which
    // table differs.
    EXPECT_TRUE(TheNetwork.Tables.Units == t.Units);
    EXPECT_TRUE(TheNetwork.Tables.Systems == t.Systems);
    EXPECT_TRUE(TheNetwork.Tables.Nets == t.Nets);
    EXPECT_TRUE(TheNetwork.Tables.NetRole == t.NetRole);
    EXPECT_TRUE(TheNetwork.Tables.NetSystem == t.NetSystem);
    EXPECT_TRUE(TheNetwork.Tables.NetAntHeight == t.NetAntHeight);
    EXPECT_TRUE(TheNetwork.Tables.NetAntAzt == t.NetAntAzt);
    EXPECT_TRUE(TheNetwork.Tables.NetAntElv == t.NetAntElv);
    EXPECT_TRUE(TheNetwork.Tables.UnitText == t.UnitText);
    EXPECT_TRUE(TheNetwork.Tables.SystemAntenna == t.SystemAntenna);
    EXPECT_TRUE(TheNetwork == expected);
    EXPECT_EQ(pictures, (std::vector<std::string>{"/pics/one.png", "/pics/Two.bmp"}));
    EXPECT_EQ(RadioSysLib, 42);
    EXPECT_EQ(NetHost().MapFileName(), "Ida.map");
    EXPECT_EQ(host.host.landHeightPath, land);
}

TEST(NetFile, HandWrittenVersion3000HasByteSystemNumbers) {
    Hand h;
    // 200 systems, so that a system number above 127 occurs. Read as a signed byte, 200 would
    // become -56.
    h.f32(3000).i16(1).i16(2).i16(200);
    h.unit(1, 2, 3, 1, 0, 0, 0, 0, "U1").unit(4, 5, 6, 1, 0, 0, 0, 0, "U2");
    for (int s = 1; s <= 200; ++s) h.system(static_cast<float>(s), -100, 0, 0, 10, "S" + std::to_string(s));
    h.u8(0x80).u8(0x81);
    h.u8(200).u8(1);  // one byte per NetSystem element
    h.net(100, 200, 1, 15, 0.005f, 301, 5, 0, 50, 50, 50, 0, 0x100, "N");
    h.plot(60, 0, 0).var("tres.map").i16(0);  // no optional items
    EXPECT_EQ(h.b.size(), 4 + 6 + 88 + 10000 + 2 + 2 + 72 + 74 + 10 + 2u);
    // Starts with an entry so that the check for an empty list proves that the reader cleared it.
    std::vector<std::string> pictures{"stale"};
    ASSERT_TRUE(ReadFile(h.b, pictures));
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(NetSystem(1, 1), 200);
    EXPECT_EQ(NetSystem(1, 2), 1);
    EXPECT_EQ(Systems[200].TxPowerW, 200);
    EXPECT_EQ(Units[2].Elev, 6);
    EXPECT_EQ(NetHost().MapFileName(), "tres.map");
    EXPECT_EQ(NetAntHeight(1, 2), 0);
    EXPECT_EQ(GetUnitIcon(1), 1);
    // These three bytes are the NetStyle the reader sets when the file ends before that item. The
    // same default is expected in the other tests of short and old files.
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_EQ(TwoRayMode, 0);
}

TEST(NetFile, HandWrittenVersion2000HasFixedCountsAndNetworkBlocks) {
    // Sets the global and keeps the value in one step. The file ends before the library number, so
    // the reader should leave it at 5.
    const int16_t libBefore = RadioSysLib = 5;
    Hand h;
    h.f32(2000);
    // No counts follow the version here. The layout is fixed at 50 units, 25 systems and 25
    // networks, so the loops have to write exactly that many records.
    for (int u = 1; u <= 50; ++u) h.unit(-40.0f - u, -20, 0, 1, 0, 0, 0xFFFFFF, 0, "E" + std::to_string(u));
    for (int s = 1; s <= 25; ++s) h.system(10, -107, 0.5f, 2, 2, "S" + std::to_string(s));
    for (int n = 1; n <= 25; ++n) {
        // Each network is one block of 50 roles, 50 system bytes and its own record, so the unit
        // varies fastest, unlike version 3000, where the roles of all networks come first and go
        // unit by unit.
        for (int u = 1; u <= 50; ++u) h.u8(n == 2 && u == 3 ? 0x81 : 0);
        for (int u = 1; u <= 50; ++u) h.u8(n == 2 && u == 3 ? 7 : 1);
        h.net(144, 148, 1, 15, 0.005f, 301, 5, 0, 50, 50, 70, 0, n == 4 ? 1 : 0x100, "Rede" + std::to_string(n));
    }
    h.plot(90, 2, 0).var("dois.map").var("p.bmp").i16(0);
    // The heights keep the other order, with the network varying fastest, so index 1 is network 2
    // of unit 1. A file may stop after the icon bytes that follow, and the items after them take
    // their defaults.
    for (int i = 0; i < 25 * 50; ++i) h.f32(i == 1 ? 8.0f : 0.0f);  // NetAntHeight(2, 1) = 8
    for (int u = 1; u <= 50; ++u) h.u8(u == 50 ? 4 : 0);          // UnitIconByte
    std::vector<std::string> pictures;
    ASSERT_TRUE(ReadFile(h.b, pictures));
    EXPECT_EQ(TheNetwork.Tables.NetCount(), 25);
    EXPECT_EQ(TheNetwork.Tables.UnitCount(), 50);
    EXPECT_EQ(TheNetwork.Tables.SystemCount(), 25);
    EXPECT_EQ(Units[7].Lon, -47);
    EXPECT_EQ(NetRole(2, 3), 0x81);
    EXPECT_EQ(NetSystem(2, 3), 7);
    EXPECT_EQ(NetSystem(3, 2), 1);
    EXPECT_EQ(Nets[4].Flags, 1);
    EXPECT_EQ(Nets[25].Name.substr(0, 6), "Rede25");
    EXPECT_EQ(Plot.DMax, 90);
    EXPECT_EQ(NetHost().MapFileName(), "dois.map");
    EXPECT_EQ(pictures, std::vector<std::string>{"p.bmp"});
    EXPECT_EQ(NetAntHeight(2, 1), 8);
    EXPECT_EQ(UnitIconByte[50], 4);
    EXPECT_EQ(SystemLossPerM[1], 0);
    EXPECT_EQ(RadioSysLib, libBefore);
}

TEST(NetFile, UnversionedLayoutNegatesLongitudes) {
    test::ScopedNetHost host;
    LoadMarkerNetwork();
    Plot.DMax = 77;
    Hand h;
    // The file begins straight away with the length of the map name, so its first four bytes are
    // 09 00 and the letters "ve" where later layouts have a version number.
    h.var("velho.map");
    // These longitudes count the other way from the tables: 45 is read as -45, and unit 2 with 10
    // + 2 = 12 is read as -12. Latitudes keep their sign.
    for (int u = 1; u <= 50; ++u) h.unit(u == 1 ? 45.0f : 10.0f + u, -15, 500, 1, 0, 0, 0xFFFFFF, 0, "V");
    for (int s = 1; s <= 25; ++s) h.system(5, -100, 1, 3, 15, "Sis");
    for (int n = 1; n <= 25; ++n) h.net(50, 54, 0, 15, 0.005f, 301, 5, 0, 50, 50, 70, 0, 0x100, "Antiga");
    std::vector<std::string> pictures{"stale"};
    ASSERT_TRUE(ReadFile(h.b, pictures));
    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(Units[1].Lon, -45.0f);
    EXPECT_EQ(Units[2].Lon, -12.0f);
    EXPECT_EQ(Units[50].Lat, -15);
    EXPECT_EQ(Systems[25].AntHeightM, 15);
    EXPECT_EQ(Nets[25].MinFx, 50);
    EXPECT_EQ(NetHost().MapFileName(), "velho.map");
    // This layout has no plot record and no library number, so both stay as they were before the
    // read, while NetStyle and TwoRayMode go back to their defaults.
    EXPECT_EQ(Plot.DMax, 77);         // kept
    EXPECT_EQ(RadioSysLib, 12);       // kept
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_EQ(TwoRayMode, 0);
    // The layout has no system numbers either. They come out as 1, a valid number, even for the
    // last network and unit.
    EXPECT_EQ(NetSystem(25, 50), 1);
}

TEST(NetFile, MapFileMagicChangesNoTable) {
    test::ScopedNetHost host;
    LoadMarkerNetwork();
    Snapshot before;
    std::vector<std::string> pictures{"stale"};
    // Such a file counts as opened, although no table is filled from it. The read still has
    // effects: it empties the picture list and resets NetStyle and TwoRayMode.
    ASSERT_TRUE(ReadFile(std::string("\x00\x40\x9C\x45", 4) + std::string(100, '\x01'), pictures));
    EXPECT_TRUE(pictures.empty());
    EXPECT_TRUE(TheNetwork.Tables == before.data.Tables);
    EXPECT_EQ(NetHost().MapFileName(), "marcador.map");
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_EQ(TwoRayMode, 0);
}

TEST(NetFile, FileEndingAfterThePictureListOpensWithDefaults) {
    Hand h = SmallFile();
    std::vector<std::string> pictures;
    // cuts[3] is the length just after the zero that closes the picture list, so the items from
    // the antenna heights onwards are absent and must come out as zeros, empty texts or defaults.
    ASSERT_TRUE(ReadFile(h.b.substr(0, h.cuts[3]), pictures));  // after the list's closing 0
    EXPECT_EQ(pictures.size(), 2u);
    EXPECT_EQ(NetAntHeight(2, 1), 0);
    EXPECT_EQ(UnitIconByte[2], 0);
    EXPECT_EQ(SystemAntenna[1], "");
    EXPECT_EQ(UnitText[2], "");
    EXPECT_EQ(NetAntAzt(1, 2), 0);
    EXPECT_EQ(NetStyle, (std::array<uint8_t, 3>{175, 181, 129}));
    EXPECT_EQ(TwoRayMode, 0);
    EXPECT_EQ(Units[1].Lon, -46.5f);
}

TEST(NetFile, EveryTruncationIsReadOrRefusedWithTheNetworkKept) {
    test::ScopedNetHost host;
    const Hand h = SmallFile();
    const std::set<size_t> readable(h.cuts.begin(), h.cuts.end());
    // Tries each length from 0 to one byte short of the whole file. The bytes are parsed from
    // memory, so no file has to be written for each length.
    for (size_t len = 0; len < h.b.size(); ++len) {
        // Repeated for each length because a successful read replaces the marker network, and the
        // next refusal must again have something to preserve.
        LoadMarkerNetwork();
        const Snapshot before;
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures{"stale"};
        const bool ok = LoadBinaryNetwork(std::string_view(h.b).substr(0, len), "cut.net", pictures);
        if (readable.count(len)) {
            EXPECT_TRUE(ok) << len;
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << len;
            EXPECT_EQ(Units[1].Name.substr(0, 5), "Alpha") << len;
        } else {
            EXPECT_FALSE(ok) << len;
            EXPECT_EQ(test::ScriptedUi().MessageCount(), 1) << len;
            EXPECT_TRUE(before.Same()) << len;
            // The caller's list must survive a refusal as well, so the reader may not empty it
            // until it knows that the file is good.
            EXPECT_EQ(pictures, std::vector<std::string>{"stale"}) << len;
        }
    }
}

TEST(NetFile, HostileFilesAreRefusedWithAMessage) {
    test::ScopedNetHost host;
    struct Case { const char* what; std::string bytes; const char* message; };
    // Builds a small file with one option changed, so each case has a single reason to be refused.
    // The map length 0xFFFB, for instance, reads as -5 in a signed 16-bit number.
    auto small = [](auto change) {
        SmallOptions o;
        change(o);
        return SmallFile(o).b;
    };
    // Every message names the file on its first line ("Arquivo de rede inválido: ..."); the part
    // checked is the cause on the second.
    const Case cases[] = {
        {"empty file", "", "desconhecido"},
        {"three bytes", "\x00\x00\x7A", "desconhecido"},
        {"unknown version", small([](SmallOptions& o) { o.version = 4001; }), "desconhecido"},
        {"no networks", small([](SmallOptions& o) { o.nets = 0; }), "inválido (0, 3, 1)"},
        {"no units", small([](SmallOptions& o) { o.units = 0; }), "inválido (2, 0, 1)"},
        {"no systems", small([](SmallOptions& o) { o.systems = 0; }), "inválido (2, 3, 0)"},
        {"negative units", small([](SmallOptions& o) { o.units = -3; }), "inválido (2, -3, 1)"},
        {"huge counts", small([](SmallOptions& o) { o.nets = o.units = o.systems = 32767; }), "termina"},
        {"map name beyond the file", small([](SmallOptions& o) { o.mapLen = 30000; }), "termina"},
        {"negative map name length", small([](SmallOptions& o) { o.mapLen = 0xFFFB; }), "Comprimento"},
        {"system 0", small([](SmallOptions& o) { o.netSystem = 0; }), "sistema 0"},
        {"system beyond the table", small([](SmallOptions& o) { o.netSystem = 2; }), "sistema 2"},
        {"unit text beyond the file", small([](SmallOptions& o) { o.unitTextLen = 20000; }), "termina"},
        {"version 3000 system byte beyond the table",
         small([](SmallOptions& o) { o.version = 3000; }).substr(0, 10 + 132 + 50 + 6) + std::string(5, '\x01') +
             "\xC8" + std::string(300, '\0'),
         "sistema 200"},
    };
    // The version 3000 case keeps the first 198 bytes (header 10, units 132, system 50, roles 6)
    // and then writes six system bytes. The sixth, 0xC8, is 200 for member (2, 3), and the message
    // must say 200 and not -56.
    for (const auto& c : cases) {
        LoadMarkerNetwork();
        const Snapshot before;
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures{"stale"};
        EXPECT_FALSE(LoadBinaryNetwork(c.bytes, "hostil.net", pictures)) << c.what;
        // Has to stop the test on failure, because the next line takes the last prompt and there
        // must be one.
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1) << c.what;
        EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Critical) << c.what;
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(c.message), std::string::npos)
            << c.what << ": " << test::ScriptedUi().LastMessageUtf8();
        EXPECT_TRUE(before.Same()) << c.what;
        EXPECT_EQ(pictures, std::vector<std::string>{"stale"}) << c.what;
    }
    // A path that does not exist, a folder, and a device that never reaches an end of file. The
    // last would hang or fill memory if the reader simply read until the end.
    for (const std::string& path : {FilePath("missing.net"), test::TempDir(), std::string("/dev/zero")}) {
        LoadMarkerNetwork();
        const Snapshot before;
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures;
        EXPECT_FALSE(ReadBinaryNetwork(path, pictures)) << path;
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1) << path;
        EXPECT_TRUE(before.Same()) << path;
    }
}

// What an old file without a version holds, to be spoilt one field at a time.
struct OldOptions {
    // The defaults give a file that opens. The fields apply to the first unit, system and network,
    // and the remaining records stay valid, so a refusal can be put down to the one value that was
    // changed.
    std::string map = "velho.map";
    float lon = 45, lat = -15, elev = 500;
    int flags = 1, style = 0, locked = 0;
    std::string unitName = "V";
    float power = 5;
    int netFlags = 0x100;
    std::string netName = "Antiga";
};

// Writes 11 bytes of map name, 50 units of 44, 25 systems of 50 and 25 networks of 72, 5261 bytes
// in all. With no version or counts in it, the reader can judge it by its length and the
// plausibility of its values alone.
std::string OldFile(const OldOptions& o = {}) {
    Hand h;
    h.var(o.map);
    h.unit(o.lon, o.lat, o.elev, o.flags, o.style, o.locked, 0xFFFFFF, 0, o.unitName);
    for (int u = 2; u <= 50; ++u) h.unit(10.0f + u, -15, 500, 1, 0, 0, 0xFFFFFF, 0, "V");
    h.system(o.power, -100, 1, 3, 15, "Sis");
    for (int s = 2; s <= 25; ++s) h.system(5, -100, 1, 3, 15, "Sis");
    h.net(50, 54, 0, 15, 0.005f, 301, 5, 0, 50, 50, 70, 0, o.netFlags, o.netName);
    for (int n = 2; n <= 25; ++n) h.net(50, 54, 0, 15, 0.005f, 301, 5, 0, 50, 50, 70, 0, 0x100, "Antiga");
    return h.b;
}

// A PNG picture of noise (hard to compress, so about as long as an old network file).
std::string NoisePng() {
    QImage image(100, 60, QImage::Format_RGB32);
    // A fixed seed and wrapping 32-bit arithmetic give the same pixels on each run, so a failure
    // can be repeated.
    uint32_t x = 29;
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.width(); ++i) image.setPixel(i, y, x = x * 1664525u + 1013904223u);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

TEST(NetFile, ForeignFilesWithoutAVersionAreRefused) {
    test::ScopedNetHost host;
    auto old = [](auto change) {
        OldOptions o;
        change(o);
        return OldFile(o);
    };
    std::string noise(26000, '\0');
    uint32_t x = 7;
    // Takes the top byte of each step because the low bits of such a generator repeat after a
    // short period and would look less like noise.
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    struct Case {
        std::string what;
        std::string bytes;
    };
    std::vector<Case> cases = {
        {"random bytes", noise},
        {"a PNG picture", NoisePng()},
        {"map name with control bytes", old([](OldOptions& o) { o.map = std::string("ma\x01\x02p", 5); })},
        {"latitude beyond the pole", old([](OldOptions& o) { o.lat = 95; })},
        {"longitude beyond the antimeridian", old([](OldOptions& o) { o.lon = 181; })},
        {"longitude not a number", old([](OldOptions& o) { o.lon = NAN; })},
        {"elevation infinite", old([](OldOptions& o) { o.elev = INFINITY; })},
        {"unit flags beyond the icon page", old([](OldOptions& o) { o.flags = 0x4001; })},
        {"label position 5", old([](OldOptions& o) { o.style = 5 << 1; })},
        {"lock byte 7", old([](OldOptions& o) { o.locked = 7; })},
        {"unit name with control bytes", old([](OldOptions& o) { o.unitName = "Est\x1B\x7F"; })},
        {"system power not a number", old([](OldOptions& o) { o.power = NAN; })},
        {"network topology 9", old([](OldOptions& o) { o.netFlags = 0x109; })},
        {"network flags beyond bit 8", old([](OldOptions& o) { o.netFlags = 0x2100; })},
        {"network name with control bytes", old([](OldOptions& o) { o.netName = "\x10Rede"; })},
    };
    const std::string whole = OldFile();
    // Cuts the 5261 bytes at one to seven eighths. Without a version the reader cannot say that
    // the file ends too soon, so these are also reported as an unknown format.
    for (int k = 1; k < 8; ++k)
        cases.push_back({"old file cut at " + std::to_string(k) + "/8", whole.substr(0, whole.size() * k / 8)});
    // The file lives in a folder with an accent, as on a desktop.
    const std::string folder = test::TempDir() + "/Área de Trabalho/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadMarkerNetwork();
        const Snapshot before;
        test::ScriptedUi().Clear();
        const std::string path = folder + "estranho.net";
        ASSERT_TRUE(test::WriteFileBytes(path, c.bytes));
        std::vector<std::string> pictures{"stale"};
        EXPECT_FALSE(ReadBinaryNetwork(path, pictures));
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(test::ScriptedUi().prompts.back().flags, mb::Critical);
        const std::string message = test::ScriptedUi().LastMessageUtf8();
        // The cause is the same for each case, whichever field was spoilt, and the path must keep
        // its accented letters in the message.
        EXPECT_NE(message.find("Formato de arquivo desconhecido"), std::string::npos) << message;
        EXPECT_NE(message.find("Área de Trabalho/estranho.net"), std::string::npos) << message;
        EXPECT_TRUE(before.Same());
        EXPECT_EQ(pictures, std::vector<std::string>{"stale"});
    }
    // The whole old file, and one with the blanks and NUL padding old writers left, still open.
    for (const std::string& name : {std::string("V"), std::string("V\0\0", 3)}) {
        LoadMarkerNetwork();
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures;
        EXPECT_TRUE(ReadFile(old([&](OldOptions& o) { o.unitName = name; }), pictures));
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
        EXPECT_EQ(Units[1].Lon, -45.0f);
    }
}

TEST(NetFile, OutOfRangeSystemOutsideTheNetworkBecomesOne) {
    test::ScopedNetHost host;
    // Unit 1 is no member of network 2: a system number there names nothing in use.
    for (int s : {0, 2, 200, -7}) {
        SmallOptions o;
        o.outsideSystem = s;
        LoadMarkerNetwork();
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures;
        ASSERT_TRUE(ReadFile(SmallFile(o).b, pictures)) << s;
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << s;
        EXPECT_EQ(NetSystem(2, 1), 1) << s;
        EXPECT_EQ(NetSystem(1, 2), 1) << s;
        EXPECT_EQ(Units[1].Name.substr(0, 5), "Alpha") << s;
    }
    // A network saved straight after its tables were made (system 0 where no unit is a member)
    // opens again.
    InitNetTables(2, 3, 1);
    // Makes unit 1 the one member of network 1 and gives it a valid system. The other cells keep
    // the 0 they were made with, and reading brings (2, 3) back as 1.
    NetRole(1, 1) = 0x80;
    NetSystem(1, 1) = 1;
    const std::string bytes = SerializeBinaryNetwork(TheNetwork, {});
    std::vector<std::string> pictures;
    ASSERT_TRUE(ReadFile(bytes, pictures));
    EXPECT_EQ(NetSystem(2, 3), 1);
}

TEST(NetFile, SaveFailureKeepsTheOldFileAndNamesTheCause) {
    test::ScopedNetHost host;
    const std::string path = FilePath("gravada.net");
    InitNetTables(2, 3, 1);
    NetSystem.Cells().assign(NetSystem.Cells().size(), 1);
    ASSERT_TRUE(WriteBinaryNetwork(path));
    const std::string old = test::ReadFileBytes(path);
    // 20 networks and 60 units need far more room than the old file, so the write is sure to run
    // into the limit set below.
    InitNetTables(20, 60, 4);
    NetSystem.Cells().assign(NetSystem.Cells().size(), 1);
    test::ScriptedUi().Clear();
    // Declared outside the block so that the result can be checked after the limit is lifted. It
    // starts as true so that only the writer's answer can make the check pass.
    bool written = true;
    {
        // Allows ten bytes more than the old file, so the save fails partway through writing and
        // not on opening. The limit ends with the block, before the file is read back.
        test::ScopedFileSizeLimit full(old.size() + 10);
        ASSERT_TRUE(full.ok());
        written = WriteBinaryNetwork(path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(test::ReadFileBytes(path), old);
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    const std::string message = test::ScriptedUi().LastMessageUtf8();
    EXPECT_NE(message.find("Erro ao gravar o arquivo " + path), std::string::npos) << message;
    EXPECT_NE(message.find(test::ReasonText(EFBIG)), std::string::npos) << message;
}

TEST(NetFile, MismatchedTableCountsSkipThoseTables) {
    SmallOptions o;
    // The reader must step over nothing at all here: the unit texts come right after the count.
    // Getting "x" for unit 3 and -15 for (1, 1) shows that it stayed in step.
    o.systemTextCount = 5;  // not S: the antenna names and NetAntAzt are not in the file
    std::vector<std::string> pictures;
    test::ScriptedUi().Clear();
    ASSERT_TRUE(ReadFile(SmallFile(o).b, pictures));
    EXPECT_EQ(SystemAntenna[1], "");
    EXPECT_EQ(NetAntAzt(1, 2), 0);
    EXPECT_EQ(UnitText[3], "x");
    EXPECT_EQ(NetAntElv(1, 1), -15);
    EXPECT_EQ(RadioSysLib, 7);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST(NetFile, RadioSystemLibraryNumberHasTwoDigits) {
    struct Case { int written; int16_t read; };
    // The marker network's library is 12: a number outside 0..99 leaves it.
    const Case cases[] = {{0, 0}, {1, 1}, {98, 98}, {99, 99}, {100, 12}, {-1, 12}, {32767, 12}, {-32768, 12}};
    for (const Case& c : cases) {
        SmallOptions o;
        o.radioSysLib = c.written;
        LoadMarkerNetwork();
        std::vector<std::string> pictures;
        test::ScriptedUi().Clear();
        ASSERT_TRUE(ReadFile(SmallFile(o).b, pictures)) << c.written;
        EXPECT_EQ(RadioSysLib, c.read) << c.written;
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 0) << c.written;
    }
}

TEST(NetFile, FailedSaveKeepsTheOldFile) {
    test::ScopedNetHost host;
    InitNetTables(2, 3, 1);
    const std::string path = FilePath("keep.net");
    ASSERT_TRUE(WriteBinaryNetwork(path));
    // The three attempts below fail for different reasons: a text that is too long, tables of
    // unequal size, and a folder that does not exist. The first two are aimed at this good file,
    // which must keep its bytes.
    const std::string good = test::ReadFileBytes(path);
    ASSERT_FALSE(good.empty());

    UnitText[1] = std::string(40000, 'a');  // longer than a 16-bit length can say
    test::ScriptedUi().Clear();
    EXPECT_FALSE(WriteBinaryNetwork(path));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ReadFileBytes(path), good);

    UnitText[1].clear();
    Units.resize(2);  // tables out of step with each other
    test::ScriptedUi().Clear();
    EXPECT_FALSE(WriteBinaryNetwork(path));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(test::ReadFileBytes(path), good);

    InitNetTables(2, 3, 1);
    test::ScriptedUi().Clear();
    EXPECT_FALSE(WriteBinaryNetwork(FilePath("no/such/folder/x.net")));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
}

namespace {

TEST(NetFile, ATextTooLongToStoreIsNamedInTheSaveError) {
    struct Case {
        const char* what;
        // A function and not a ready value, because the long text must go into the tables after
        // InitNetTables and after the good file has been saved.
        std::function<void()> make;
        std::string named;
    };
    const std::vector<Case> cases = {
        {"a unit's description (a CSV network holds any length)",
         [] {
             Units[2].Name = FixedWidthText("Bravo", UnitNameWidth);
             UnitText[2] = std::string(40000, 'd');
         },
         "a descrição da estação 2 (Bravo)"},
        {"a system's antenna file name",
         [] {
             Systems[1].Name = FixedWidthText("VHF", SystemNameWidth);
             // With ".ant" the name has 32772 bytes, five more than the 32767 the message gives as
             // the limit.
             std::string name(32768, 'a');
             name += ".ant";
             SystemAntenna[1] = name;
         },
         "o arquivo de antena do sistema 1 (VHF)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScopedNetHost host;
        InitNetTables(2, 3, 1);
        const std::string path = FilePath("longo.net");
        ASSERT_TRUE(WriteBinaryNetwork(path));
        const std::string good = test::ReadFileBytes(path);
        c.make();
        test::ScriptedUi().Clear();
        EXPECT_FALSE(WriteBinaryNetwork(path));
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
        const std::string message = test::ScriptedUi().LastMessageUtf8();
        EXPECT_NE(message.find("Texto longo demais para o arquivo de rede"), std::string::npos) << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(message.find("32767"), std::string::npos) << message;
        EXPECT_EQ(test::ReadFileBytes(path), good);
    }
    // At the limit the text is stored whole.
    test::ScopedNetHost host;
    InitNetTables(2, 3, 1);
    // The longest text that a signed 16-bit length can express. Together with the cases above it
    // shows that the limit itself is still allowed.
    UnitText[3] = std::string(MaxNetFileText, 'x');
    const std::string path = FilePath("limite.net");
    test::ScriptedUi().Clear();
    ASSERT_TRUE(WriteBinaryNetwork(path));
    // Empties the tables in between, so the text found afterwards must have come from the file.
    InitNetTables(2, 3, 1);
    std::vector<std::string> pictures;
    ASSERT_TRUE(ReadBinaryNetwork(path, pictures));
    EXPECT_EQ(UnitText[3].size(), MaxNetFileText);
    // The tables are global, so the long text is dropped here before other tests run.
    InitNetTables(2, 3, 1);
}

}  // namespace

namespace {

// A network of one net and system with units 1..count named prefix + number, each at its own place.
NetworkData PlacedUnits(int count, const std::string& prefix) {
    NetworkData net;
    net.Tables = MakeNetTables(1, count, 1);
    for (int u = 1; u <= count; ++u) {
        // Tables are indexed from 1, so the loop runs up to and including count.
        UnitRecord& r = net.Tables.Units[static_cast<size_t>(u)];
        r.Name = FixedWidthText(prefix + std::to_string(u), UnitNameWidth);
        // Moves each unit a tenth of a degree further south: unit 1 is at -23.1 and unit 4 at
        // -23.4, all on the same longitude.
        r.Lat = -23.0f - 0.1f * static_cast<float>(u);
        r.Lon = -46.0f;
    }
    return net;
}

}  // namespace

// The units the APRS feed holds are saved in a section after the last item older copies read:
// only when some unit has a mark, read back as held while they keep what the feed wrote, and a
// section that is not this one or not whole is passed over (the units are then the user's).
TEST(NetFile, FeedUnitsSectionAfterTheLastItemOlderCopiesRead) {
    NetworkData net = PlacedUnits(4, "PY2U");
    // A hold the unit no longer matches (renamed since) is not saved: no section.
    HoldUnitForFeed(net.Tables.Units[3]);
    net.Tables.Units[3].Name = FixedWidthText("Casa", UnitNameWidth);
    const std::string plain = SerializeBinaryNetwork(net, NetFileExtras{});
    HoldUnitForFeed(net.Tables.Units[2]);
    HoldUnitForFeed(net.Tables.Units[4]);
    const std::string held = SerializeBinaryNetwork(net, NetFileExtras{});
    // Four bytes of section header, a 16-bit marker and a 16-bit unit count, and then one byte for
    // each of the 4 units.
    ASSERT_EQ(held.size(), plain.size() + 4 + 4);
    EXPECT_EQ(held.substr(0, plain.size()), plain) << "older copies read the file as before";
    // The marker 0x1004 and the count 4, low byte first, then the marks: units 2 and 4 have 1, and
    // unit 3 has 0 because it was renamed.
    EXPECT_EQ(held.substr(plain.size()), std::string("\x04\x10\x04\x00\x00\x01\x00\x01", 8));

    struct Case {
        const char* what;
        std::string bytes;
        std::vector<bool> heldUnits;  // units 1..4
    };
    // The list starts at 0 for unit 1, hence the u - 1 in the check below.
    const std::vector<bool> none(4, false), two{false, true, false, true};
    for (const Case& c : {Case{"this copy's section", held, two}, Case{"no section", plain, none},
                          Case{"another marker", plain + std::string("\x05\x10\x04\x00\x01\x01\x01\x01", 8), none},
                          Case{"another unit count", plain + std::string("\x04\x10\x03\x00\x01\x01\x01", 7), none},
                          Case{"cut short", held.substr(0, held.size() - 1), none},
                          Case{"one byte after the last item", plain + std::string("\x04", 1), none}}) {
        SCOPED_TRACE(c.what);
        BinaryNetworkContents out;
        std::string error;
        // A section that is damaged or unknown is no reason to refuse the network. Parsing
        // succeeds in each case and only the marks are lost, while names and positions stay.
        ASSERT_TRUE(ParseBinaryNetwork(c.bytes, PlotSettings{}, 0, out, error)) << error;
        for (int u = 1; u <= 4; ++u) {
            const UnitRecord& r = out.data.Tables.Units[static_cast<size_t>(u)];
            EXPECT_EQ(UnitHeldByFeed(r), c.heldUnits[static_cast<size_t>(u - 1)]) << u;
            EXPECT_EQ(TrimText(r.Name), u == 3 ? "Casa" : "PY2U" + std::to_string(u)) << u;
            EXPECT_FALSE(r.NoGround) << u;
        }
    }
}

TEST(NetFile, AUnitWithoutGroundIsSavedSoAndReadBackSo) {
    NetworkData net = PlacedUnits(3, "U");
    // One altitude for the three units, so that the 0 set below stands out from a unit that has
    // ground.
    for (int u = 1; u <= 3; ++u) net.Tables.Units[static_cast<size_t>(u)].Elev = 120;
    const std::string plain = SerializeBinaryNetwork(net, NetFileExtras{});
    // Unit 2 placed over a void (no altitude), unit 3 also the feed's.
    net.Tables.Units[2].NoGround = true;
    net.Tables.Units[2].Elev = 0;
    net.Tables.Units[3].NoGround = true;
    net.Tables.Units[3].Elev = 0;
    HoldUnitForFeed(net.Tables.Units[3]);
    const std::string marked = SerializeBinaryNetwork(net, NetFileExtras{});
    ASSERT_GT(marked.size(), plain.size());
    // One byte of marks for each unit, used as bits: 1 for held by the feed and 2 for no ground.
    // Unit 1 has neither, unit 2 has 2, and unit 3 has both, 1 + 2 = 3.
    EXPECT_EQ(marked.substr(marked.size() - 3), std::string("\x00\x02\x03", 3));
    BinaryNetworkContents out;
    std::string error;
    ASSERT_TRUE(ParseBinaryNetwork(marked, PlotSettings{}, 0, out, error)) << error;
    const std::vector<UnitRecord>& back = out.data.Tables.Units;
    EXPECT_FALSE(back[1].NoGround);
    EXPECT_EQ(back[1].Elev, 120);
    EXPECT_TRUE(back[2].NoGround);
    // The two marks are independent: a unit without ground must not come back as the feed's.
    EXPECT_FALSE(UnitHeldByFeed(back[2]));
    EXPECT_TRUE(back[3].NoGround);
    // Goes through the same match as in the test above, so it also shows that an altitude of 0 and
    // the missing ground survive the file without breaking the hold.
    EXPECT_TRUE(UnitHeldByFeed(back[3]));
    // Saved again unchanged: the same bytes.
    EXPECT_EQ(SerializeBinaryNetwork(out.data, out.extras), marked);
}
