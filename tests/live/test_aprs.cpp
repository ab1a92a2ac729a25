// The APRS feed: the three position forms, the line decoder against hand-written TNC2 lines and
// AGW frames, what a station may do to the unit table, the opening bytes and the line assembly
// against a loopback server of the test, and hostile input.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include "core/lang.h"
#include "core/paths.h"
#include "geo/position.h"
#include "live/aprs.h"
#include "live/aprsoptions.h"
#include "live/frmAPRS.h"
#include "terrain/elevmap.h"
#include "livetest.h"
#include "mapworld.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Units 1..6, all blank-named at 0, 0.
void EmptyUnits() {
    InitNetTables(1, 6, 1);
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
}

struct Aprs : ::testing::Test, LiveEnv {
    Aprs() {
        ClearAprsHeard();
        CloseAprs();
        AprsLineBuffer = AprsLineBufferRecord{};
        AprsMinUnit = 3;
        AprsServerFilter = "t/p";
        AprsAcceptCalls.clear();
        AprsLog = 0;
        AprsHost = "127.0.0.1";
        EmptyUnits();
        MapSpec map;
        map.centreLon = -46.5f;
        map.centreLat = -23.5f;
        map.sizeKm = 40;
        BuildMap(map);
    }
    ~Aprs() override {
        CloseAprs();
        ClearMap();
        AprsAcceptCalls.clear();
    }
};

// Puts a line into the buffer as PollAprs would (the previous terminator at index 0 when lead)
// and decodes it; the line's closing CR is added.
void Decode(const std::string& line, bool lead = true) {
    std::string bytes = (lead ? std::string("\n") : std::string()) + line + "\r";
    AprsLineBuffer = AprsLineBufferRecord{};
    const size_t n = std::min<size_t>(bytes.size(), 512);
    std::copy_n(bytes.begin(), n, AprsLineBuffer.Bytes.begin());
    const int16_t length = static_cast<int16_t>(n - 1);
    DecodeAprsLine(length);
}

// An AGW monitor frame as the engine sends it: header of 36 bytes, the monitor header line, CR,
// information field, CR and the zero byte.
std::string AgwFrame(char kind, const std::string& from, const std::string& to, const std::string& info) {
    std::string data = " 1:Fm " + from + " To " + to + " Via WIDE1-1 <UI pid=F0 Len=" +
                       std::to_string(info.size()) + " >[12:00:00]\r" + info + "\r";
    std::string h(36, '\0');
    h[4] = kind;
    std::copy_n(from.begin(), std::min<size_t>(from.size(), 10), h.begin() + 8);
    std::copy_n(to.begin(), std::min<size_t>(to.size(), 10), h.begin() + 18);
    const auto len = static_cast<uint32_t>(data.size() + 1);
    for (int i = 0; i < 4; ++i) h[static_cast<size_t>(28 + i)] = static_cast<char>((len >> (8 * i)) & 0xFF);
    return h + data + std::string(1, '\0');
}

struct HeardStation {
    std::string name;
    float lat, lon;
    int icon;
};
// The heard entry a line alone gives (every station taken, on the map or not); none when nothing
// was heard.
std::optional<HeardStation> HeardFrom(const std::string& line) {
    ClearAprsHeard();
    const std::string filter = AprsServerFilter;
    AprsServerFilter = "t/p";
    Decode(line);
    AprsServerFilter = filter;
    if (AprsHeardNames.size() != 1) return std::nullopt;
    return HeardStation{AprsHeardNames[0], AprsHeardLat[0], AprsHeardLon[0], AprsHeardIcon[0]};
}

std::string Name(int u) {
    std::string n = Units[static_cast<size_t>(u)].Name;
    return n.substr(0, n.find_last_not_of(' ') + 1);
}

// The status tells a lost link, with its reason after ": ".
bool ShowsPacketError() {
    const std::string head = L("Erro de conexão Packet") + ": ";
    return StatusText().rfind(head, 0) == 0 && StatusText().size() > head.size();
}

}  // namespace

TEST(AprsFormats, PlainCompressedAndTimeStamp) {
    float lat = 0, lon = 0;
    DecodePlainPos("!4903.50N/07201.75W-", 6, 9, 16, 19, lat, lon);
    EXPECT_FLOAT_EQ(lat, static_cast<float>(49 + 3.5 / 60));
    EXPECT_FLOAT_EQ(lon, static_cast<float>(-(72 + 1.75 / 60)));
    DecodePlainPos("!4903.  N/07201.75W-", 6, 9, 16, 19, lat, lon);  // ambiguity: blanks skipped
    EXPECT_FLOAT_EQ(lat, static_cast<float>(49 + 3.0 / 60));
    DecodePlainPos("!4903.50N/07201.75W-", 9, 6, 16, 19, lat, lon);  // marks out of order
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);

    // Through the decoder: the data type decides where the position starts; every time stamp
    // kind ("z", "/", "h") is read, and a "z" among the longitude digits is just a digit.
    struct Case {
        std::string field;
        bool decoded;
        double lon;
    };
    const double west = -72.75;
    const double zedLon = -(69 + 16.3046 / 60);  // decode_aprs: W 069 16.3046
    for (const Case& c : std::vector<Case>{{"!/5L!!<*e7>7P[", true, west},
                                           {"=/5L!!<*e7>7P[", true, west},
                                           {"@092345z/5L!!<*e7>7P[", true, west},
                                           {"/092345z/5L!!<*e7>7P[", true, west},
                                           {"@092345h/5L!!<*e7>7P[", true, west},
                                           {"@092345//5L!!<*e7>7P[", true, west},
                                           {"!/5L!!<ze7>7P[", true, zedLon},  // 8th character "z"
                                           {"@092345Z/5L!!<*e7>7P[", false, 0},  // no such stamp
                                           {"!/5L!!<*e7>", false, 0},  // block past the field
                                           {"@092345z/5L!", false, 0},
                                           {"!", false, 0},
                                           {"!/~~~~<*e7>7P[", false, 0},  // digits outside base 91
                                           {"!/5L!!~~~~>7P[", false, 0}}) {
        const std::optional<HeardStation> h = HeardFrom("N1ABC>APRS,qAR:" + c.field);
        EXPECT_EQ(h.has_value(), c.decoded) << c.field;
        if (!h) continue;
        EXPECT_EQ(h->icon, 1) << c.field;  // table "/", code ">"
        EXPECT_NEAR(h->lat, 49.5, 1e-4) << c.field;
        EXPECT_NEAR(h->lon, c.lon, 1e-4) << c.field;
    }
    // The block alone.
    const std::string block = DecodeCompressedPos("/5L!!<*e7>7P[", lat, lon);
    EXPECT_EQ(block, "/5L!!<*e7>7P");
    EXPECT_EQ(DecodeCompressedPos("/5L!!<*e7>7P", lat, lon), "");  // 12 characters: cut
    EXPECT_EQ(DecodeCompressedPos("#5L!!<*e7>7P[", lat, lon), "");  // no symbol table
}

TEST(AprsFormats, MicE) {
    // Destination "S32U6T": 33 deg 25.64 min north (4th "U"), west (6th "T"), no +100 (5th "6").
    // Longitude 112 deg 7.74 min: d = 112 - 100 +... carried as "+100" flag off: d = 'x' - 28.
    const std::string info = std::string("`") + static_cast<char>(112 - 100 + 28 + 100 - 100 + 100) +
                             static_cast<char>(7 + 28) + static_cast<char>(74 + 28) + "abc>/";
    float lat = 0, lon = 0;
    ASSERT_TRUE(DecodeMicE("S32U6T", info, lat, lon));
    EXPECT_NEAR(lat, 33 + 25.64 / 60, 1e-4);
    EXPECT_NEAR(lon, -(112 + 7 / 60.0 + 74 / 6000.0), 1e-4);

    struct Case {
        std::string dest;
        double lat;
    };
    // An ambiguity mark is the digit 0 in its place (decode_aprs: S32U6Z gives 33 25.6000).
    for (const Case& c : std::vector<Case>{{"S32UZZ", 33 + 25 / 60.0},          // 5th and 6th ambiguous
                                           {"S32U6Z", 33 + 25.60 / 60},          // 6th alone: 25.60, not 25.06
                                           {"S32ULL", 33 + 25 / 60.0}}) {
        ASSERT_TRUE(DecodeMicE(c.dest, "`(_fn\"Oj/", lat, lon)) << c.dest;
        EXPECT_NEAR(lat, c.lat, 1e-4) << c.dest;
    }
    lat = lon = 7;
    EXPECT_FALSE(DecodeMicE("S32U6", info, lat, lon));
    EXPECT_FALSE(DecodeMicE("S32U6T", "`ab", lat, lon));
    EXPECT_FALSE(DecodeMicE("S32U6T", "!abcdef", lat, lon));
    EXPECT_FALSE(DecodeMicE("S32K6T", info, lat, lon));  // "K" is no N/S mark
    EXPECT_FALSE(DecodeMicE("S3#U6T", info, lat, lon));
    EXPECT_FALSE(DecodeMicE("S37U6T", info, lat, lon));  // 72 minutes
    EXPECT_FALSE(DecodeMicE("S32U6T", std::string("`") + static_cast<char>(28 + 200) + "abc>/", lat, lon));
    EXPECT_EQ(lat, 7);
    EXPECT_EQ(lon, 7);
}

TEST(AprsFormats, IconTables) {
    struct Ssid {
        const char* call;
        int icon;
    };
    for (const Ssid& c : std::vector<Ssid>{{"N0CALL", 0}, {"N0CALL-0", -1}, {"N0CALL-9", 1}, {"N0CALL-1", 23},
                                           {"N0CALL-15", 40}, {"N0CALL-16", 0}, {"N0CALL-X", -1}, {"N0-12", 9}})
        EXPECT_EQ(SsidIconTable(c.call), c.icon) << c.call;
    EXPECT_EQ(SymbolIconTable('/', '>'), 1);
    EXPECT_EQ(SymbolIconTable('\\', '>'), 26);  // alternate table: "/"
    EXPECT_EQ(SymbolIconTable('N', '#'), 28);
    EXPECT_EQ(SymbolIconTable('T', '#'), 30);
    EXPECT_EQ(SymbolIconTable('R', '#'), 29);
    EXPECT_EQ(SymbolIconTable('/', '#'), 22);
    EXPECT_EQ(SymbolIconTable('/', 'h'), 78);
    EXPECT_EQ(SymbolIconTable('/', '}'), 56);
    EXPECT_EQ(SymbolIconTable('/', 'D'), 0);
    EXPECT_EQ(SymbolIconTable('/', '5'), 0);
    EXPECT_EQ(SymbolIconTable('/', static_cast<char>(0xE9)), 0);
}

// A station over the map's cells without data has no ground (0 m, NoGround): neither the cell's
// value nor the no-data altitude is taken for terrain.
TEST_F(Aprs, AStationOverCellsWithoutDataTakesNoGroundFromThem) {
    AprsAcceptCalls = "N0CALL*";
    float x = 0, y = 0, elev = 0;
    uint8_t landClass = 0;
    ASSERT_TRUE(LatLonToGridCell(-46.5f, -23.5f, x, y, elev, 0, landClass));
    EXPECT_FLOAT_EQ(elev, 100);
    for (int dy = 0; dy <= 1; ++dy)
        for (int dx = 0; dx <= 1; ++dx) ElevGrid.MarkVoid(static_cast<int>(x) + dx, static_cast<int>(y) + dy);
    MapNoData = -9;
    Decode("N0CALL>APRS,qAR,IGATE:!2330.00S/04630.00W>over the void");
    EXPECT_EQ(Name(3), "N0CALL");
    EXPECT_TRUE(Units[3].NoGround);
    EXPECT_FLOAT_EQ(Units[3].Elev, 0);
    MapNoData = 0;
}

TEST_F(Aprs, TextLineMovesStation) {
    AprsAcceptCalls = "N0CALL*";
    Decode("N0CALL>APRS,WIDE1-1,qAR,IGATE:!2330.00S/04630.00W>test");
    EXPECT_EQ(StatusText(), "[N0CALL] test");
    ASSERT_EQ(AprsHeardNames.size(), 1u);
    EXPECT_FLOAT_EQ(AprsHeardLat[0], -23.5f);
    EXPECT_FLOAT_EQ(AprsHeardLon[0], -46.5f);
    EXPECT_EQ(AprsHeardIcon[0], 1);
    EXPECT_NE(AprsHeardInfo[0].find("VN:N0CALL a APRS Via WIDE1-1,qAR,IGATE"), std::string::npos);
    EXPECT_EQ(Name(3), "N0CALL");  // the first unit of the APRS range
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.5f);
    EXPECT_FLOAT_EQ(Units[3].Lon, -46.5f);
    EXPECT_EQ(UnitIconByte[3], 1);
    EXPECT_FLOAT_EQ(Units[3].Elev, 100);
    // Heard again: the same entry, the same unit.
    Decode("N0CALL>APRS,qAR,IGATE:!2331.00S/04630.00W>again");
    EXPECT_EQ(AprsHeardNames.size(), 1u);
    EXPECT_NEAR(Units[3].Lat, -(23 + 31.0 / 60), 1e-5);
    EXPECT_EQ(Name(4), "");
    // A line without a path is read too.
    Decode("N0CALL-2>APRS:!2330.00S/04630.00W>nopath");
    EXPECT_EQ(StatusText(), "[N0CALL-2] nopath");
}

TEST_F(Aprs, CallsAndIcons) {
    AprsAcceptCalls = "*";
    struct Case {
        std::string line;
        std::string heard;  // "" dropped
        int icon;           // icon byte of the heard entry
    };
    const std::string pos = ":!2330.00S/04630.00W>x";
    for (const Case& c : std::vector<Case>{
             {"N0CALL-9>APRS,qAR" + std::string(":$GPRMC,1,A,2330.00,S,04630.00,W,0,0,1,0,W"), "N0CALL-9", 1},
             {"N0CALL-S>APRS,qAR" + pos, "N0CALL-D", 22},
             {"N0CALLX-10>APRS,qAR" + pos, "", 0},
             {"N0C/LL>APRS,qAR" + pos, "", 0},
             {"N0C" + std::string("\x01") + "L>APRS,qAR" + pos, "N0CL", 1},  // control characters skipped
             {">APRS,qAR" + pos, "", 0}}) {
        ClearAprsHeard();
        Decode(c.line);
        if (c.heard.empty()) {
            EXPECT_TRUE(AprsHeardNames.empty()) << c.line;
        } else {
            ASSERT_EQ(AprsHeardNames.size(), 1u) << c.line;
            EXPECT_EQ(AprsHeardNames[0], c.heard);
            EXPECT_EQ(AprsHeardIcon[0], c.icon) << c.line;
        }
    }
    // Raw GPS from an SSID-less call gives icon 0; from -0 the unit's icon stays.
    UnitIconByte[3] = 50;
    Units[3].Name = FixedWidthText("N0CALL-0", 20);
    Units[3].Lat = 1;
    Decode("N0CALL-0>APRS,qAR:$GPRMC,1,A,2330.00,S,04630.00,W,0,0,1,0,W");
    EXPECT_EQ(UnitIconByte[3], 50);
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.5f);
}

TEST_F(Aprs, AgwFrames) {
    AprsAcceptCalls = "*";
    const std::string frame = AgwFrame('U', "PY2ABC-7", "S32U6T", "!2330.00S/04630.00W>agw");
    TakeAprsBytes("\r\n" + frame);  // the frame after an earlier line's terminator
    ASSERT_EQ(AprsHeardNames.size(), 1u);
    EXPECT_EQ(AprsHeardNames[0], "PY2ABC-7");
    EXPECT_EQ(StatusText(), "[PY2ABC-7] agw");
    EXPECT_NE(AprsHeardInfo[0].find("Via WIDE1-1 <UI"), std::string::npos);
    EXPECT_EQ(Name(3), "PY2ABC-7");
}

TEST_F(Aprs, PositionFormsThroughDecoder) {
    AprsServerFilter.clear();
    // Compressed 49.5 N 72.75 W lies off the map: with an empty filter, only the status text.
    Decode("N1ABC>APRS,qAR:!/5L!!<*e7>7P[");
    EXPECT_EQ(StatusText(), "[N1ABC] !/5L!!<*e7>7P[");
    EXPECT_TRUE(AprsHeardNames.empty());
    EXPECT_EQ(Name(3), "");
    Decode("N1ABC>APRS,qAR:!4903.50");
    EXPECT_EQ(StatusText(), "[N1ABC] ??lat/lon?? !4903.50");
    Decode("N1ABC>APRS,qAR:`");
    EXPECT_EQ(StatusText(), "[N1ABC] ??lat/lon?? `");
    Decode("N1ABC>S32U6T,qAR:`abc");  // Mic-E without symbol characters
    EXPECT_NE(StatusText().find("??lat/lon??"), std::string::npos);
    // Control characters of the field are shown as "?".
    AprsServerFilter = "t/p";
    Decode("N1ABC>APRS,qAR:!2330.00S/04630.00W>a\x07" "b");
    EXPECT_EQ(StatusText(), "[N1ABC] a?b");
    EXPECT_EQ(AprsHeardInfo[0].find('\x07'), std::string::npos);
}

TEST_F(Aprs, WhichUnitsChange) {
    // Units 1 and 2 lie below the range; unit 4 is the user's, unit 5 is locked.
    Units[1].Name = FixedWidthText("PY1AAA", 20);
    Units[4].Name = FixedWidthText("MINE", 20);
    Units[4].Lon = -46.4f;
    Units[4].Lat = -23.4f;
    Units[5].Name = FixedWidthText("PY1LOCK", 20);
    Units[5].Locked = 255;
    Units[5].Lat = -23.3f;
    const std::string pos = ":!2330.00S/04630.00W>x";
    // The last unit is free, unit 5 is not: the free block is unit 6 alone.
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
    EXPECT_EQ(AprsFirstFree, 6);
    Decode("PY1AAA>APRS" + pos);  // name below the range: takes the next free unit instead
    EXPECT_EQ(Name(1), "PY1AAA");
    EXPECT_FLOAT_EQ(Units[1].Lat, 0);
    EXPECT_EQ(Name(6), "PY1AAA");
    Decode("PY1LOCK>APRS" + pos);
    EXPECT_FLOAT_EQ(Units[5].Lat, -23.3f);
    EXPECT_EQ(AprsHeardIndex("PY1LOCK"), 1);
    // The ring wraps inside the free block: unit 6 again, never the units before it.
    Decode("PY1BBB>APRS" + pos);
    EXPECT_EQ(Name(6), "PY1BBB");
    EXPECT_EQ(Name(3), "");
    // Calls listed: only they move units; an off-map station of a listed call does too.
    AprsAcceptCalls = "PY2*, PY3X";
    Decode("PY1CCC>APRS" + pos);
    EXPECT_EQ(AprsHeardIndex("PY1CCC"), 3);
    EXPECT_EQ(FindUnitByName("PY1CCC"), -1);
    Decode("PY3X>APRS:!4903.50N/07201.75W-");
    EXPECT_EQ(FindUnitByName("PY3X"), 6);  // the ring takes the block's unit again
    EXPECT_EQ(Name(4), "MINE");
    EXPECT_EQ(Name(1), "PY1AAA");
    // The last unit in use: no free block, no unit taken.
    InitNetTables(1, 6, 1);
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
    Units[6].Lat = 1;
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
    EXPECT_EQ(AprsFirstFree, 0);
    Decode("PY2ZZZ>APRS" + pos);
    for (int u = 1; u <= 6; ++u) EXPECT_EQ(Name(u), "") << u;
    // AprsMinUnit outside the table takes nothing.
    EmptyUnits();
    AprsMinUnit = 7;
    Decode("PY2ZZZ>APRS" + pos);
    for (int u = 1; u <= 6; ++u) EXPECT_EQ(Name(u), "") << u;
}

TEST_F(Aprs, LogFileInAccentedFolder) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    SetProgramFolder(folder);
    QFile::remove(QString::fromStdString(folder + "APRS_log.txt"));
    AprsLog = 1;
    AprsAcceptCalls = "*";
    Decode("N0CALL>APRS,qAR:!2330.00S/04630.00W>test");
    QFile file(PathToQ(ProgramWriteFile("APRS_log.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string text = file.readAll().toStdString();
    EXPECT_EQ(text.substr(0, 7), "N0CALL\t");
    EXPECT_NE(text.find("\t-23.5\t-46.5\t 1\r\n"), std::string::npos) << text;
    EXPECT_EQ(ProgramWriteFolder(), folder);
    SetProgramFolder("");
}

TEST_F(Aprs, LineAssembly) {
    std::vector<std::string> lines;
    // Collect what each decoder call sees through the heard names of distinct stations.
    AprsAcceptCalls = "*";
    TakeAprsBytes("A1>APRS:!2330.00S/04630.00W>1\r\nA2>APRS:!2330.00S/04630.00W>2\r\n");
    EXPECT_EQ(AprsHeardNames, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(AprsLineBuffer.Bytes[0], '\n');  // the terminator begins the next line
    EXPECT_EQ(AprsLineBuffer.Count, 1);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampBright);
    TakeAprsBytes("A3>APRS:!2330.00S/04630.00W>3\r");
    EXPECT_EQ(AprsHeardNames.size(), 2u);
    TakeAprsBytes("\n");  // CR LF split across reads
    EXPECT_EQ(AprsHeardNames.size(), 3u);
    TakeAprsBytes(std::string("A4>AP\0RS", 8));  // a zero without CR is stored
    EXPECT_EQ(AprsLineBuffer.Count, 9);
    EXPECT_EQ(AprsLineBuffer.Bytes[6], 0);
    TakeAprsBytes(std::string(5000, 'x'));
    EXPECT_EQ(AprsLineBuffer.Count, 512);
    TakeAprsBytes("\r\n");
    EXPECT_EQ(AprsLineBuffer.Count, 1);
}

TEST(AprsOpening, BytesExact) {
    AprsServerFilter = "t/p";
    std::string expected(36, '\0');
    expected[4] = 0x6D;
    expected += "\r\nuser nocall pass -1 vers vnw 11.6.7 filter t/p\r\n";
    EXPECT_EQ(AprsOpeningBytes(), expected);
    AprsServerFilter.clear();
    EXPECT_EQ(AprsOpeningBytes().substr(36), "\r\nuser nocall pass -1 vers vnw 11.6.7\r\n");
    AprsServerFilter = "t/p\r\nuser evil";
    EXPECT_EQ(AprsOpeningBytes().substr(36), "\r\nuser nocall pass -1 vers vnw 11.6.7 filter t/puser evil\r\n");
    AprsServerFilter = "t/p";
}

// A loopback peer of the test: the feed's connection taken, what it sent collected.
struct Peer {
    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    std::string got;
    Peer() { server.listen(QHostAddress::LocalHost); }
    bool Accept() {
        if (!PumpUntil([&] { return server.hasPendingConnections(); })) return false;
        socket.reset(server.nextPendingConnection());
        got.clear();
        return socket != nullptr;
    }
    void Write(const std::string& bytes) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
    // Collects what the feed sent for ms milliseconds, polling it meanwhile.
    const std::string& Collect(int ms = 150) {
        PumpUntil(
            [&] {
                PollAprs();
                got += socket->readAll().toStdString();
                return false;
            },
            ms);
        return got;
    }
    // Collects what the feed sent, polling it meanwhile, until done() (10 s at most, a guard only);
    // done()'s answer.
    bool CollectUntil(const std::function<bool()>& done, int ms = 10000) {
        return PumpUntil(
            [&] {
                PollAprs();
                got += socket->readAll().toStdString();
                return done();
            },
            ms);
    }
    // Collects until at least the size of expected came and the feed listens; what came.
    const std::string& CollectListening(const std::string& expected) {
        CollectUntil([&] { return got.size() >= expected.size() && AprsListening(); });
        return got;
    }
    // Collects until at least the size of expected came; what came.
    const std::string& CollectBytes(const std::string& expected) {
        CollectUntil([&] { return got.size() >= expected.size(); });
        return got;
    }
};

TEST_F(Aprs, AprsIsServerGetsOnlyTheLoginAndALostLinkComesBack) {
    Peer peer;
    AprsPort = peer.server.serverPort();
    AprsMode = 2;
    lamps.visible[kRxLamp] = true;
    ConnectAprs();  // feed off: only the lamp
    EXPECT_FALSE(AprsConnected());
    EXPECT_FALSE(lamps.visible[kRxLamp]);
    EXPECT_EQ(StatusText(), "");

    AprsMode = 3;
    AprsServerKind = 0;
    AprsAcceptCalls = "*";
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    ASSERT_TRUE(peer.Accept());
    // Nothing is sent before the server greets; the kind is not known yet.
    EXPECT_EQ(peer.Collect(), "");
    EXPECT_FALSE(AprsListening());
    EXPECT_NE(StatusText(), L("Ouvindo nó Packet"));
    peer.Write("# aprsc 2.1 test\r\n");
    EXPECT_EQ(peer.CollectListening(AprsLoginLine()), AprsLoginLine());
    EXPECT_TRUE(AprsListening());
    EXPECT_EQ(AprsLinkKind(), 1);
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    // Two lines and a third split at its CR LF.
    peer.Write("B1>APRS:!2330.00S/04630.00W>1\r\nB2>APRS:!2330.00S/04630.00W>2\r\nB3>APRS:!2330.00S/04630.00W>3\r");
    ASSERT_TRUE(PumpUntil([&] {
        while (PollAprs()) {
        }
        return AprsHeardNames.size() == 2;
    }));
    peer.Write("\n");
    ASSERT_TRUE(PumpUntil([&] {
        PollAprs();
        return AprsHeardNames.size() == 3;
    }));
    EXPECT_EQ(lamps.colour[kRxLamp], kLampBright);

    // The server hangs up: the error, the lamp closed, a reconnect 5 s later (not before).
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] {
        PollAprs();
        return ShowsPacketError();
    }));
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    EXPECT_TRUE(AprsConnected());
    EXPECT_FALSE(AprsListening());
    now += 4.8;
    PollAprs();
    PumpUntil([] { return false; }, 100);
    EXPECT_FALSE(peer.server.hasPendingConnections());
    now += 0.3;
    PollAprs();
    ASSERT_TRUE(peer.Accept());
    peer.Write("# again\r\n");
    EXPECT_EQ(peer.CollectListening(AprsLoginLine()), AprsLoginLine());
    EXPECT_EQ(AprsRetrySeconds(), 5);

    // A server quiet for 2 minutes is taken for lost.
    now += 119;
    peer.Collect(50);
    EXPECT_TRUE(AprsListening());
    now += 2;
    peer.CollectUntil(ShowsPacketError);
    EXPECT_TRUE(ShowsPacketError()) << StatusText();
    // Nobody listening any more: each failed reconnect doubles the wait, up to 5 minutes.
    peer.server.close();
    for (double wait : {5.0, 10.0, 20.0, 40.0, 80.0, 160.0, 300.0, 300.0}) {
        now += wait + 0.1;
        PollAprs();  // the reconnect starts
        EXPECT_FALSE(AprsLinkWaiting());
        ASSERT_TRUE(PumpUntil([&] {
            PollAprs();
            return AprsLinkWaiting();
        }));
        EXPECT_EQ(AprsRetrySeconds(), std::min(300.0, wait * 2)) << wait;
    }
    CloseAprs();
    EXPECT_FALSE(AprsConnected());
    // A server that is not there at Apply: the failure text, and a retry after the back-off.
    ConnectAprs();
    ASSERT_TRUE(ConnectsThrough());
    EXPECT_TRUE(AprsLinkWaiting());
    EXPECT_EQ(StatusText(), L("Impossível conectar ao nó Packet: Conexão recusada"));
    EXPECT_EQ(AprsLinkText(), L("Nova tentativa em 5 s"));
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
}

// An AGW engine's answer to the version request: version 1.6 as two 32-bit numbers.
std::string VersionAnswer() {
    std::string frame(36 + 8, '\0');
    frame[4] = 'R';
    frame[28] = 8;
    frame[36] = 1;
    frame[40] = 6;
    return frame;
}

// An AGW engine of the test: it reads every 36-byte header, closes the link on one that is not a
// known request or whose length is not 0, and records the kinds asked.
struct FakeAgwEngine : Peer {
    std::string kinds;
    bool closedOnBadHeader = false;
    bool answerVersion = true;  // answers the version request as an engine does
    std::string pending;
    void Take() {
        if (!socket) return;
        pending += socket->readAll().toStdString();
        while (pending.size() >= 36 && !closedOnBadHeader) {
            const std::string h = pending.substr(0, 36);
            pending.erase(0, 36);
            const uint32_t len = static_cast<uint8_t>(h[28]) | (static_cast<uint8_t>(h[29]) << 8) |
                                 (static_cast<uint8_t>(h[30]) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(h[31])) << 24);
            if (std::string("mRGk").find(h[4]) == std::string::npos || len != 0) {
                closedOnBadHeader = true;
                socket->disconnectFromHost();
                return;
            }
            kinds += h[4];
            if (h[4] == 'R' && answerVersion) Write(VersionAnswer());
        }
    }
    void Run(int ms) {
        RunUntil([] { return false; }, ms);
    }
    // Polls the feed and reads what it sent until done() (10 s at most, a guard only); done()'s answer.
    bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
        return PumpUntil(
            [&] {
                PollAprs();
                Take();
                return done();
            },
            ms);
    }
    // Until the feed sent two requests and, when the engine answers them, listens.
    bool RunUntilAsked() {
        return RunUntil([&] { return kinds.size() >= 2 && (!answerVersion || AprsListening()); });
    }
};

TEST_F(Aprs, AgwEngineGetsOnlyTheMonitorRequestAndItsFirstFramePlacesAStation) {
    FakeAgwEngine engine;
    AprsPort = engine.server.serverPort();
    AprsMode = 1;
    AprsServerKind = 0;
    AprsAcceptCalls = "*";
    ConnectAprs();
    ASSERT_TRUE(engine.Accept());
    ASSERT_TRUE(engine.RunUntil(AprsLinkOpen));  // the feed sees its connection through
    EXPECT_EQ(engine.kinds, "");  // the engine says nothing: still waiting to know the kind
    now += 2.1;                   // two seconds of silence: an engine
    EXPECT_TRUE(engine.RunUntilAsked());
    EXPECT_FALSE(engine.closedOnBadHeader);
    EXPECT_EQ(engine.kinds, "mR");
    EXPECT_EQ(AprsLinkKind(), 2);
    // The engine answered the version request: it listens.
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    // The very first frame of the run places its station; a raw frame ("K") is dropped, and a
    // frame split over two writes is read whole.
    std::string raw = AgwFrame('K', "PY2RAW", "APRS", "!2330.00S/04630.00W>raw");
    const std::string first = AgwFrame('U', "PY2ABC-7", "APRS", "!2330.00S/04630.00W>agw");
    const std::string second = AgwFrame('T', "PY2DEF", "S32U6T", "=2331.00S/04631.00W-two");
    engine.Write(first + raw + second.substr(0, 20));
    EXPECT_TRUE(engine.RunUntil([] { return AprsHeardIndex("PY2ABC-7") >= 0; }));
    engine.Write(second.substr(20));
    EXPECT_TRUE(engine.RunUntil([] { return AprsHeardNames.size() >= 2; }));
    ASSERT_EQ(AprsHeardNames, (std::vector<std::string>{"PY2ABC-7", "PY2DEF"}));
    EXPECT_EQ(Name(3), "PY2ABC-7");
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.5f);
    EXPECT_NE(AprsHeardInfo[0].find("Via WIDE1-1 <UI"), std::string::npos);
    // A length that cannot be a frame (-1): the stream is broken, the link starts again.
    std::string broken = AgwFrame('U', "PY2BAD", "APRS", "!2330.00S/04630.00W>");
    for (int i = 28; i < 32; ++i) broken[static_cast<size_t>(i)] = '\xFF';
    engine.Write(broken);
    engine.RunUntil(ShowsPacketError);
    EXPECT_TRUE(ShowsPacketError()) << StatusText();
    EXPECT_EQ(AprsHeardIndex("PY2BAD"), -1);
    // After the reconnect: a frame of no data and one cut after its header are passed over, the
    // frame behind them is read; a length of 2^31 breaks the stream again.
    now += 5.1;
    PollAprs();
    ASSERT_TRUE(engine.Accept());
    engine.kinds.clear();
    ASSERT_TRUE(engine.RunUntil(AprsLinkOpen));
    now += 2.1;
    EXPECT_TRUE(engine.RunUntilAsked());
    ASSERT_EQ(engine.kinds, "mR");
    std::string empty(36, '\0');
    empty[4] = 'U';
    engine.Write(empty + AgwFrame('U', "PY2NXT", "APRS", "!2332.00S/04632.00W>next"));
    engine.RunUntil([] { return AprsHeardIndex("PY2NXT") >= 0; });
    EXPECT_GE(AprsHeardIndex("PY2NXT"), 0);
    std::string huge = AgwFrame('U', "PY2HUG", "APRS", "!2330.00S/04630.00W>");
    huge[28] = huge[29] = huge[30] = '\0';
    huge[31] = '\x80';
    engine.Write(huge);
    engine.RunUntil(ShowsPacketError);
    EXPECT_TRUE(ShowsPacketError()) << StatusText();
    EXPECT_EQ(AprsHeardIndex("PY2HUG"), -1);
    engine.answerVersion = false;  // this time the engine says nothing at all
    engine.kinds.clear();
    now += 5.1;
    PollAprs();
    ASSERT_TRUE(engine.Accept());
    engine.kinds.clear();
    ASSERT_TRUE(engine.RunUntil(AprsLinkOpen));  // the feed sees its connection through
    now += 2.1;
    EXPECT_TRUE(engine.RunUntilAsked());
    EXPECT_EQ(engine.kinds, "mR");
    // The engine hangs up: the error, the lamp closed, a reconnect after the back-off.
    engine.socket->disconnectFromHost();
    engine.RunUntil(ShowsPacketError);
    EXPECT_TRUE(ShowsPacketError()) << StatusText();
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    // That link had read nothing: the wait doubled to 10 s.
    EXPECT_EQ(AprsRetrySeconds(), 10);
    now += 5.1;
    engine.Run(100);
    EXPECT_FALSE(engine.server.hasPendingConnections());
    now += 5;
    PollAprs();
    EXPECT_TRUE(engine.Accept());
    CloseAprs();
}

TEST_F(Aprs, ServerKindChosenGetsItsOpeningAtOnce) {
    for (int kind : {1, 2}) {
        Peer peer;
        AprsPort = peer.server.serverPort();
        AprsMode = 1;
        AprsServerKind = static_cast<int16_t>(kind);
        ConnectAprs();
        ASSERT_TRUE(peer.Accept());
        std::string version(36, '\0');
        version[4] = 'R';
        const std::string opening = kind == 1 ? AprsLoginLine() : AprsOpeningBytes().substr(0, 36) + version;
        EXPECT_EQ(peer.CollectBytes(opening), opening) << kind;
        EXPECT_TRUE(AprsLinkOpen());
        // "Ouvindo" once the peer showed what it is: an APRS-IS server's line, an engine's answer.
        // Time alone earns nothing.
        now += 3.1;
        peer.CollectUntil([] { return StatusText() == L("Conectado, nada recebido há 3 s"); });
        EXPECT_FALSE(AprsListening());
        EXPECT_EQ(StatusText(), L("Conectado, nada recebido há 3 s"));
        if (kind == 1) peer.Write("# logresp nocall unverified\r\n");
        else peer.Write(VersionAnswer());
        peer.CollectUntil(AprsListening);
        EXPECT_TRUE(AprsListening());
        EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
        CloseAprs();
    }
    AprsServerKind = 0;
}

TEST_F(Aprs, HostileLines) {
    AprsAcceptCalls.clear();
    AprsMinUnit = 4;
    Units[1].Name = FixedWidthText("KEEP", 20);
    const auto before = Units[1];
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::string> lines = {"", "x", std::string(511, 'A'), std::string(512, '!'), std::string(5000, '.'),
                                      "N0CALL>APRS,qAR:!", "N0CALL>APRS,qAR:`", "N0CALL>S3", "N0CALL>APRS:" + std::string(20, ','),
                                      "N0CALL>APRS,W1,W2,W3,W4,W5,W6,W7,W8,W9,W10,W11,W12,W13,W14,W15,W16,W17,W18,W19,W20:!2330.00S/04630.00W>"};
    for (int16_t agwLen : {int16_t(-1), int16_t(0), int16_t(32767)}) {
        std::string f = AgwFrame('U', "ABCDEFGHIJ", "KLMNOPQRST", "!2330.00S/04630.00W>");
        f[28] = static_cast<char>(agwLen & 0xFF);
        f[29] = static_cast<char>((agwLen >> 8) & 0xFF);
        lines.push_back(f.substr(0, f.size() - 2));
    }
    for (int n = 0; n < 300; ++n) {
        std::string s(static_cast<size_t>(byte(rng) * 2 + 1), '\0');
        for (char& c : s) c = static_cast<char>(byte(rng));
        if (n % 3 == 0) s[4] = 'U';
        lines.push_back(s);
    }
    for (const std::string& line : lines) {
        Decode(line);
        Decode(line, false);
        TakeAprsBytes(line);
    }
    // Every packet of the reference table cut after each of its characters.
    QFile file(QString::fromStdString(std::string(VANTREL_TEST_DATA) + "/aprs_reference.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    while (!file.atEnd()) {
        const std::string packet = file.readLine().split('\t')[0].toStdString();
        for (size_t n = 0; n <= packet.size(); ++n) Decode(packet.substr(0, n));
    }
    EXPECT_EQ(Units[1], before);
    for (int u = 2; u < 4; ++u) EXPECT_EQ(Name(u), "") << u;
    // Wherever stations landed, they are on the Earth.
    ASSERT_FALSE(AprsHeardNames.empty());
    for (size_t i = 0; i < AprsHeardNames.size(); ++i)
        EXPECT_TRUE(PositionOnEarth(AprsHeardLat[i], AprsHeardLon[i])) << AprsHeardNames[i];
    for (size_t u = 1; u < Units.size(); ++u) EXPECT_TRUE(PositionOnEarth(Units[u].Lat, Units[u].Lon)) << u;
    int16_t minusOne = -1, big = 32000;
    DecodeAprsLine(minusOne);
    DecodeAprsLine(big);
}

TEST_F(Aprs, ReferencePacketsGiveWhatDecodeAprsGives) {
    // Each row: a real packet and the name, position and symbol decode_aprs gives for it
    // (tests/live/data/aprs_reference.py wrote them).
    QFile file(QString::fromStdString(std::string(VANTREL_TEST_DATA) + "/aprs_reference.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    AprsAcceptCalls = "*";
    int rows = 0;
    while (!file.atEnd()) {
        const QList<QByteArray> f = file.readLine().trimmed().split('\t');
        if (f.isEmpty() || f[0].startsWith('#')) continue;
        ASSERT_GE(f.size(), 5) << f[0].toStdString();
        const std::string packet = f[0].toStdString(), name = f[1].toStdString(), symbol = f[4].toStdString();
        SCOPED_TRACE(packet);
        ++rows;
        EmptyUnits();
        const int64_t refused = AprsPositionsRefused;
        const std::optional<HeardStation> h = HeardFrom(packet);
        if (f[2] == "none") {
            EXPECT_FALSE(h.has_value());
            for (int u = 1; u <= 6; ++u) EXPECT_EQ(Name(u), "") << u;
            if (packet.find(":!") != std::string::npos) {
                EXPECT_EQ(AprsPositionsRefused, refused + 1);
                EXPECT_NE(StatusText().find("??lat/lon??"), std::string::npos);
            }
            continue;
        }
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->name, name);
        EXPECT_NEAR(h->lat, f[2].toDouble(), 1e-4);
        EXPECT_NEAR(h->lon, f[3].toDouble(), 1e-4);
        const std::string source = packet.substr(0, packet.find('>'));
        const int icon = symbol == "-" ? SsidIconTable(source) : SymbolIconTable(symbol[0], symbol[1]);
        EXPECT_EQ(h->icon, icon < 0 ? 0 : icon);
        EXPECT_EQ(FindUnitByName(name), 3);  // the unit takes the object's or item's own name
    }
    EXPECT_GE(rows, 30);
}

TEST_F(Aprs, PositionsOffTheEarthMoveNothingAndAreCounted) {
    AprsAcceptCalls = "*";
    Units[3].Name = FixedWidthText("PY2ABC", 20);
    Units[3].Lat = -22;
    Units[3].Lon = -43;
    const std::vector<UnitRecord> before = Units;
    for (const std::string& line : {std::string("PY2ABC>APRS:!9930.00S/04300.00W>"), std::string("PY2ABC>APRS:!2200.00S/54590.00W>"),
                                    std::string("PY2EXP>APRS:!2200.1e99S/04300.1e99W>"), std::string("PY2ABC>APRS:!2260.00S/04300.00W>"),
                                    std::string("PY2ABC>APRS:!/5L!!{{{{>7P["), std::string("PY2ABC>APRS:$GPRMC,1,A,9930.00,S,04300.00,W,0,0,1,0,W"),
                                    std::string("PY2ABC>APRS:$GPRMC,1,V,2200.00,S,04300.00,W,0,0,1,0,W"),
                                    std::string("PY2ABC>APRS:$GPGGA,1,2200.00,S,04300.00,W,0,04"),
                                    std::string("PY2ABC>S32U6T:`") + static_cast<char>(28 + 230) + "_fn\"Oj/"}) {
        SCOPED_TRACE(line);
        const int64_t refused = AprsPositionsRefused;
        ClearAprsHeard();
        Decode(line);
        EXPECT_EQ(AprsPositionsRefused, refused + 1);
        EXPECT_TRUE(AprsHeardNames.empty());
        EXPECT_EQ(Units, before);
        EXPECT_NE(StatusText().find("??lat/lon??"), std::string::npos);
    }
}

TEST_F(Aprs, ObjectsItemsAndThirdPartyPackets) {
    AprsAcceptCalls = "PY2*";
    const std::string at = "2336.00S/04636.00W-";
    // An object of an accepted sender takes a unit under its own name; the sender does not move.
    Decode("PY2OBM>APRS:;MAPOBJ   *092345z" + at + "obj");
    EXPECT_EQ(FindUnitByName("MAPOBJ"), 3);
    EXPECT_EQ(FindUnitByName("PY2OBM"), -1);
    EXPECT_EQ(StatusText(), "[MAPOBJ] obj");
    // Killed: it leaves the heard list and the unit the feed gave it is emptied.
    Decode("PY2OBM>APRS:;MAPOBJ   _092345z2340.00S/04640.00W-");
    EXPECT_EQ(AprsHeardIndex("MAPOBJ"), -1);
    EXPECT_EQ(FindUnitByName("MAPOBJ"), -1);
    EXPECT_EQ(Units[3].Lat, 0);
    EXPECT_EQ(Units[3].Lon, 0);
    // A sender not accepted: heard, no unit.
    Decode("N0XXX>APRS:;OTHER    *092345z" + at);
    EXPECT_GE(AprsHeardIndex("OTHER"), 0);
    EXPECT_EQ(FindUnitByName("OTHER"), -1);
    // Names of 0 or 20 characters, or with control characters: nothing placed.
    for (const std::string& bad : {";         *092345z" + at, ";ABCDEFGHIJKLMNOPQRST*092345z" + at,
                                   std::string(";AB\x01") + "CDEFG *092345z" + at, std::string(")\x02\x03\x04!") + at,
                                   std::string(")AB!") + at}) {
        const size_t heard = AprsHeardNames.size();
        Decode("PY2OBM>APRS:" + bad);
        EXPECT_EQ(AprsHeardNames.size(), heard) << bad;
    }
    // An item.
    Decode("PY2ITM>APRS:)AID #2!" + at);
    EXPECT_EQ(FindUnitByName("AID #2"), 4);
    // Messages, status and telemetry move nobody, even when they hold position-like text.
    Decode("PY2MSG>APRS::PY2ABC   :!2330.00S/04630.00W>");
    Decode("PY2STA>APRS:>!2330.00S/04630.00W>");
    Decode("PY2TEL>APRS:T#005,!2330.00S/04630.00W>");
    for (const char* c : {"PY2MSG", "PY2STA", "PY2TEL"}) EXPECT_EQ(AprsHeardIndex(c), -1) << c;
    // Third party: the inner packet with its own source, one level only.
    Decode("PY2GW>APRS,WIDE1-1:}PY2INN>APRS,TCPIP,PY2GW*:!2334.00S/04634.00W>inner");
    EXPECT_EQ(AprsHeardIndex("PY2GW"), -1);
    EXPECT_GE(AprsHeardIndex("PY2INN"), 0);
    std::string nested = "!2330.00S/04630.00W>";
    for (int k = 0; k < 50; ++k) nested = "}PY2N" + std::to_string(k) + ">APRS:" + nested;
    Decode("PY2GW>APRS:" + nested);
    for (int k = 0; k < 50; ++k) EXPECT_EQ(AprsHeardIndex("PY2N" + std::to_string(k)), -1) << k;
    // Two levels: the middle packet's own information is the third-party header, which holds no
    // position; the innermost is not unwrapped.
    Decode("PY2GW>APRS:}PY2MID>APRS:}PY2DEEP>APRS:!2331.00S/04631.00W>deep");
    EXPECT_EQ(AprsHeardIndex("PY2MID"), -1);
    EXPECT_EQ(AprsHeardIndex("PY2DEEP"), -1);
    EXPECT_EQ(FindUnitByName("PY2DEEP"), -1);
    // Item names of 3 to 9 characters are items; 10 characters are not.
    for (const auto& [info, name, placed] : std::vector<std::tuple<std::string, std::string, bool>>{
             {")ITM!" + at, "ITM", true},
             {")ITEM56789!" + at, "ITEM56789", true},
             {")ITEM5678_" + at, "ITEM5678", false},  // killed: nothing placed
             {")ITEM567890!" + at, "ITEM567890", false},
         }) {
        SCOPED_TRACE(info);
        Decode("PY2ITM>APRS:" + info);
        EXPECT_EQ(FindUnitByName(name) > 0, placed);
    }
}

TEST_F(Aprs, FreeBlockFollowsTheUnitTable) {
    AprsAcceptCalls.clear();
    AprsMinUnit = 5;
    auto station = [](int k) { return "PY2S" + std::to_string(k) + ">APRS:" + AprsPosText(-46.5f + 0.01f * k, -23.5f); };
    // Units 1-6 in use, 7-20 empty: the block is 7..20.
    InitNetTables(1, 20, 1);
    for (int u = 1; u <= 6; ++u) {
        Units[static_cast<size_t>(u)].Name = FixedWidthText("USER " + std::to_string(u), 20);
        Units[static_cast<size_t>(u)].Lat = -23.4f;
    }
    ComputeAprsFirstFree();
    EXPECT_EQ(AprsFirstFree, 7);
    Decode(station(1));
    EXPECT_EQ(Name(7), "PY2S1");
    // A unit the user fills since is passed over.
    Units[8].Lat = -23.3f;
    Units[8].Name = FixedWidthText("MINE", 20);
    Decode(station(2));
    EXPECT_EQ(Name(9), "PY2S2");
    EXPECT_EQ(Name(8), "MINE");
    // Another network opened (installed whole, as opening a file does), 12 units all in use: no
    // unit changes.
    NetworkData other;
    other.Tables = MakeNetTables(1, 12, 1);
    for (int u = 1; u <= 12; ++u) {
        other.Tables.Units[static_cast<size_t>(u)].Name = FixedWidthText("NET " + std::to_string(u), 20);
        other.Tables.Units[static_cast<size_t>(u)].Lat = -23.45f;
        other.Tables.Units[static_cast<size_t>(u)].Lon = -46.45f;
    }
    InstallNetwork(std::move(other));
    const std::vector<UnitRecord> opened = Units;
    for (int k = 3; k <= 5; ++k) Decode(station(k));
    EXPECT_EQ(Units, opened);
    EXPECT_GE(AprsHeardIndex("PY2S5"), 0);
    // After Clear they fill from AprsMinUnit; the ring then wraps inside the block. An emptied unit
    // keeps no mark of the ground it had (a station placed over a void).
    Units[7].NoGround = true;
    ClearAprsUnits();
    EXPECT_FALSE(Units[7].NoGround);
    for (int k = 3; k <= 5; ++k) Decode(station(k));
    EXPECT_EQ(Name(5), "PY2S3");
    EXPECT_EQ(Name(6), "PY2S4");
    EXPECT_EQ(Name(7), "PY2S5");
    EXPECT_EQ(Name(4), "NET 4");
    for (int k = 6; k <= 13; ++k) Decode(station(k));
    EXPECT_EQ(Name(5), "PY2S11");
    EXPECT_EQ(Name(4), "NET 4");
    // A resized table is found again by itself.
    Units.resize(16);
    Decode(station(14));
    EXPECT_EQ(Name(13), "PY2S14");
}

TEST_F(Aprs, DirewolfAsTheAgwEngine) {
    // Where direwolf is installed: it decodes a packet from audio made by its gen_packets and hands
    // it over its AGW port; the feed asks it for monitoring only and places the station.
    if (!QFile::exists(QStringLiteral("/usr/bin/direwolf")) || !QFile::exists(QStringLiteral("/usr/bin/gen_packets")))
        GTEST_SKIP() << "direwolf is not installed";
    const QString dir = QString::fromStdString(TempDir() + "/direwolf");
    QDir().mkpath(dir);
    QFile msg(dir + "/msg.txt");
    ASSERT_TRUE(msg.open(QIODevice::WriteOnly));
    msg.write("PY2DWF>APRS,WIDE1-1:!2330.00S/04630.00W>direwolf\n");
    msg.close();
    QProcess gen;
    gen.setWorkingDirectory(dir);
    gen.start(QStringLiteral("/usr/bin/gen_packets"), {"-r", "44100", "-o", "dw.wav", "msg.txt"});
    ASSERT_TRUE(gen.waitForFinished(20000));
    QFile wav(dir + "/dw.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray audio = wav.readAll();
    ASSERT_GT(audio.size(), 1000);

    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    QFile conf(dir + "/dw.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(("ADEVICE stdin null\nCHANNEL 0\nMYCALL N0CALL\nMODEM 1200\nKISSPORT 0\nAGWPORT " + std::to_string(port) + "\n").c_str());
    conf.close();
    QProcess engine;
    engine.setWorkingDirectory(dir);
    engine.setProcessChannelMode(QProcess::MergedChannels);
    engine.start(QStringLiteral("/usr/bin/direwolf"), {"-c", "dw.conf", "-r", "44100", "-t", "0", "-"});
    ASSERT_TRUE(engine.waitForStarted(10000));
    ASSERT_TRUE(PumpUntil(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            return s.waitForConnected(200);
        },
        15000))
        << engine.readAll().toStdString();

    // The engine lets go of the probe's connection before the feed connects.
    PumpUntil([] { return false; }, 1500);
    AprsPort = port;
    AprsMode = 1;
    AprsAcceptCalls = "*";
    // Addressed as an APRS-IS server, the engine reads the login line as a frame header: when it
    // closes the link, that is told and the feed never says it listens.
    AprsServerKind = 1;
    ConnectAprs();
    bool listened = false;
    const bool closed = PumpUntil(
        [&] {
            PollAprs();
            listened = listened || StatusText() == L("Ouvindo nó Packet");
            return AprsLinkWaiting();
        },
        3000);
    EXPECT_FALSE(listened);
    if (closed) {
        EXPECT_EQ(StatusText(), L("Erro de conexão Packet: o nó fechou a conexão logo após a abertura (confira o Tipo)"));
    } else {
        std::printf("direwolf kept the link addressed as APRS-IS (%s)\n", LangToUtf8(StatusText()).c_str());
    }
    CloseAprs();
    PumpUntil([] { return false; }, 500);
    AprsServerKind = 0;
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    PumpUntil(
        [&] {
            PollAprs();
            return false;
        },
        200);
    EXPECT_FALSE(AprsListening());  // an engine says nothing first
    now += 2.1;
    ASSERT_TRUE(PumpUntil([&] {
        PollAprs();
        return AprsListening();
    }));
    EXPECT_EQ(AprsLinkKind(), 2);
    // The engine reads stdin faster than real time: its client thread takes the monitor request
    // first.
    PumpUntil(
        [&] {
            PollAprs();
            return false;
        },
        700);
    engine.write(audio);
    engine.write(QByteArray(200000, '\0'));  // silence after the packet

    QByteArray said;
    const bool heard = PumpUntil(
        [&] {
            PollAprs();
            said += engine.readAll();
            return AprsHeardIndex("PY2DWF") >= 0;
        },
        15000);
    engine.closeWriteChannel();
    if (!engine.waitForFinished(5000)) {
        engine.kill();
        engine.waitForFinished(2000);
    }
    said += engine.readAll();
    ASSERT_TRUE(heard) << said.toStdString();
    EXPECT_EQ(Name(3), "PY2DWF");
    EXPECT_NEAR(Units[3].Lat, -23.5, 1e-4);
    EXPECT_NEAR(Units[3].Lon, -46.5, 1e-4);
    EXPECT_EQ(StatusText(), "[PY2DWF] direwolf");
    CloseAprs();
}

TEST_F(Aprs, HeardListsKeepTheMostRecentStationsUpToTheLimit) {
    const int32_t limit = AprsHeardLimit;
    AprsHeardLimit = 3;
    AprsAcceptCalls = "*";
    InitNetTables(1, 20, 1);
    for (size_t u = 1; u < Units.size(); ++u) Units[u].Name = FixedWidthText("", 20);
    ComputeAprsFirstFree();
    const int64_t dropped = AprsHeardDropped;
    auto hear = [](const std::string& call, int minute) {
        char pos[32];
        std::snprintf(pos, sizeof pos, "!23%02d.00S/04630.00W>", minute);
        Decode(call + ">APRS:" + pos + call);
    };
    hear("PY2AAA", 30);
    hear("PY2BBB", 31);
    hear("PY2CCC", 32);
    hear("PY2AAA", 33);  // heard again: the most recent now
    hear("PY2DDD", 34);  // beyond the limit: the least recently heard (PY2BBB) makes way
    EXPECT_EQ(AprsHeardNames.size(), 3u);
    EXPECT_EQ(AprsHeardDropped - dropped, 1);
    EXPECT_EQ(AprsHeardIndex("PY2BBB"), -1);
    for (const char* call : {"PY2AAA", "PY2CCC", "PY2DDD"}) {
        SCOPED_TRACE(call);
        const int h = AprsHeardIndex(call);
        ASSERT_GE(h, 0);
        EXPECT_EQ(AprsHeardNames[static_cast<size_t>(h)], call);
        EXPECT_NE(AprsHeardInfo[static_cast<size_t>(h)].find(std::string(call) + "\r\n"), std::string::npos);
    }
    EXPECT_FLOAT_EQ(AprsHeardLat[static_cast<size_t>(AprsHeardIndex("PY2AAA"))], -(23 + 33.0f / 60));
    EXPECT_FLOAT_EQ(AprsHeardLat[static_cast<size_t>(AprsHeardIndex("PY2DDD"))], -(23 + 34.0f / 60));
    std::vector<std::string> order;
    for (const int h : AprsHeardRecentFirst()) order.push_back(AprsHeardNames[static_cast<size_t>(h)]);
    EXPECT_EQ(order, (std::vector<std::string>{"PY2DDD", "PY2AAA", "PY2CCC"}));
    // The unit the feed placed for the dropped station stays.
    EXPECT_GE(FindUnitByName("PY2BBB"), 3);
    // Removing an entry in the middle keeps the others and their order.
    RemoveAprsHeard("PY2AAA");
    order.clear();
    for (const int h : AprsHeardRecentFirst()) order.push_back(AprsHeardNames[static_cast<size_t>(h)]);
    EXPECT_EQ(order, (std::vector<std::string>{"PY2DDD", "PY2CCC"}));
    EXPECT_EQ(AprsHeardIndex("PY2AAA"), -1);
    hear("PY2EEE", 35);
    hear("PY2FFF", 36);
    EXPECT_EQ(AprsHeardNames.size(), 3u);
    EXPECT_EQ(AprsHeardIndex("PY2CCC"), -1);
    // A limit lowered below the lists' size: the next new station brings them down to it.
    AprsHeardLimit = 1;
    hear("PY2GGG", 37);
    EXPECT_EQ(AprsHeardNames, (std::vector<std::string>{"PY2GGG"}));
    AprsHeardLimit = limit;
}

TEST_F(Aprs, KilledObjectsAndItemsFreeOnlyTheFeedsUnits) {
    AprsAcceptCalls = "*";
    const std::string at = "2336.00S/04636.00W-";
    struct Case {
        const char* what;
        std::string place;  // the packet that places it ("" none)
        std::string kill;
        const char* name;
        bool userUnit;      // a unit of the user named the same in the range
        bool locked;        // the feed's unit locked
        std::string accept = "*";  // the accepted calls
    };
    const std::string offMap = "0100.00N/00100.00E-";
    const std::vector<Case> cases = {
        {"object killed by name", "PY2OBM>APRS:;MAPOBJ   *092345z" + at, "PY2OBM>APRS:;MAPOBJ   _092345z" + at, "MAPOBJ",
         false, false},
        {"item killed by name", "PY2ITM>APRS:)CAMP!" + at, "PY2ITM>APRS:)CAMP_" + at, "CAMP", false, false},
        {"killed by another sender", "PY2OBM>APRS:;MAPOBJ   *092345z" + at, "PY2XYZ>APRS:;MAPOBJ   _092345z" + at,
         "MAPOBJ", false, false},
        {"a unit the user named the same", "", "PY2OBM>APRS:;BASE     _092345z" + at, "BASE", true, false},
        {"the user's unit, moved by the object before", "PY2OBM>APRS:;BASE     *092345z" + at,
         "PY2OBM>APRS:;BASE     _092345z" + at, "BASE", true, false},
        {"a locked unit", "PY2OBM>APRS:;MAPOBJ   *092345z" + at, "PY2OBM>APRS:;MAPOBJ   _092345z" + at, "MAPOBJ", false,
         true},
        {"never heard", "", "PY2OBM>APRS:;NOBODY   _092345z" + at, "NOBODY", false, false},
        // The kill's own position does not matter, with or without a list of accepted calls.
        {"killed off the map", "PY2OBM>APRS:;MAPOBJ   *092345z" + at, "PY2OBM>APRS:;MAPOBJ   _092345z" + offMap,
         "MAPOBJ", false, false, ""},
        {"killed off the map, sender accepted", "PY2OBM>APRS:;MAPOBJ   *092345z" + at,
         "PY2OBM>APRS:;MAPOBJ   _092345z" + offMap, "MAPOBJ", false, false, "PY2OBM"},
        {"object killed without a position", "PY2OBM>APRS:;MAPOBJ   *092345z" + at, "PY2OBM>APRS:;MAPOBJ   _092345z",
         "MAPOBJ", false, false, ""},
        {"item killed without a position", "PY2ITM>APRS:)CAMP!" + at, "PY2ITM>APRS:)CAMP_", "CAMP", false, false, ""},
        {"killed with a broken position", "PY2OBM>APRS:;MAPOBJ   *092345z" + at,
         "PY2OBM>APRS:;MAPOBJ   _092345z9x36.00S/04636.00W-", "MAPOBJ", false, false, ""},
        {"killed without a position by a sender not accepted", "PY2OBM>APRS:;MAPOBJ   *092345z" + at,
         "PY2XYZ>APRS:;MAPOBJ   _092345z", "MAPOBJ", false, false, "PY2OBM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyUnits();
        ClearAprsHeard();
        AprsAcceptCalls = c.accept;
        if (c.userUnit) {
            Units[4].Name = FixedWidthText(c.name, 20);
            Units[4].Lat = -23.4f;
            Units[4].Lon = -46.4f;
            ComputeAprsFirstFree();
        }
        if (!c.place.empty()) Decode(c.place);
        const int u = FindUnitByName(c.name);
        if (!c.place.empty()) {
            ASSERT_GE(u, 3);
            EXPECT_GE(AprsHeardIndex(c.name), 0);
        }
        if (c.locked) Units[static_cast<size_t>(u)].Locked = 255;
        const auto before = Units;
        Decode(c.kill);
        EXPECT_EQ(AprsHeardIndex(c.name), -1) << "the heard list lets it go";
        const bool refused = !c.accept.empty() && c.accept != "*" && c.kill.rfind(c.accept, 0) != 0;
        if (c.userUnit || c.locked || refused) {
            EXPECT_EQ(Units, before) << "no unit of the user changes";
            continue;
        }
        if (u < 1) {
            EXPECT_EQ(Units, before);
            continue;
        }
        EXPECT_EQ(FindUnitByName(c.name), -1);
        EXPECT_EQ(Units[static_cast<size_t>(u)].Lat, 0);
        EXPECT_EQ(Units[static_cast<size_t>(u)].Lon, 0);
        EXPECT_EQ(Units[static_cast<size_t>(u)].Name, FixedWidthText("", 20));
        // The freed unit takes the next station of the ring.
        AprsAcceptCalls = "*";
        Decode("PY2NEW>APRS:!" + at);
        EXPECT_GE(FindUnitByName("PY2NEW"), 3);
    }
    AprsAcceptCalls = "*";
}

TEST_F(Aprs, RawGpsSentencesByTheReceiversRule) {
    AprsAcceptCalls = "*";
    auto sum = [](const std::string& body) {
        unsigned x = 0;
        for (const char ch : body) x ^= static_cast<unsigned char>(ch);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", x);
        return std::string(hex);
    };
    auto lower = [](std::string t) {
        for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return t;
    };
    const std::string rmc = "GPRMC,063909,A,2330.00,S,04630.00,W,0,0,291099,,";
    struct Case {
        const char* what;
        std::string info;
        bool placed;
    };
    for (const Case& c : {Case{"no sum", "$" + rmc, true}, Case{"right sum", "$" + rmc + "*" + sum(rmc), true},
                          Case{"right sum in lower-case hexadecimal", "$" + rmc + "*" + lower(sum(rmc)), true},
                          Case{"wrong sum", "$" + rmc + "*00", false}, Case{"sum not hexadecimal", "$" + rmc + "*ZZ", false},
                          Case{"GNSS talker", "$GN" + rmc.substr(2), true},
                          Case{"lower case", "$gprmc,063909,A,2330.00,S,04630.00,W,0,0,291099,,", false},
                          Case{"mixed case", "$GPrmc,063909,A,2330.00,S,04630.00,W,0,0,291099,,", false},
                          Case{"proprietary ending in RMC", "$PXRMC,063909,A,2330.00,S,04630.00,W,0,0,291099,,", false},
                          Case{"proprietary of a maker", "$PGRMC,063909,A,2330.00,S,04630.00,W,0,0,291099,,", false}}) {
        SCOPED_TRACE(c.what);
        EmptyUnits();
        ClearAprsHeard();
        Decode("PY2GPS-9>APRS:" + c.info);
        EXPECT_EQ(AprsHeardIndex("PY2GPS-9") >= 0, c.placed);
        EXPECT_EQ(FindUnitByName("PY2GPS-9") >= 0, c.placed);
    }
}

// The sentence table every NMEA reader judges alike: a raw GPS packet places its sender at the
// sentence's position, or not at all.
TEST_F(Aprs, SentenceTableAsEveryNmeaReaderJudgesIt) {
    AprsAcceptCalls = "*";
    for (const NmeaTableCase& c : NmeaTable()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sentence);
        EmptyUnits();
        ClearAprsHeard();
        Decode("PY2GPS-9>APRS:" + c.sentence);
        const int16_t u = FindUnitByName("PY2GPS-9");
        EXPECT_EQ(u >= 0, c.position);
        if (u < 0 || !c.position) continue;
        EXPECT_NEAR(Units[static_cast<size_t>(u)].Lat, c.lat, 1e-5);
        EXPECT_NEAR(Units[static_cast<size_t>(u)].Lon, c.lon, 1e-5);
    }
}

TEST_F(Aprs, SilentAgwEngineShowsAnIdleLampAfterAReconnectAndTheErrorStaysReadable) {
    FakeAgwEngine engine;
    AprsPort = engine.server.serverPort();
    AprsMode = 1;
    AprsServerKind = 2;
    auto tipsShared = std::make_shared<std::array<std::string, 3>>();
    auto& tips = *tipsShared;
    LiveHooks().setLampTip = [tipsShared](int lamp, const std::string& tip) { (*tipsShared)[static_cast<size_t>(lamp)] = tip; };
    LiveHooks().pollAprs = [] { return PollAprs(); };
    SetLivePositionSources(&TheLivePositions());
    LampHost host;
    host.onLamp = [this](int lamp, uint32_t colour) { lamps.colour[static_cast<size_t>(lamp)] = colour; };
    PollTimer timer(host, [this] { return now; });
    auto tick = [&] {
        now += 0.2;
        timer.Tick();
        QCoreApplication::processEvents();  // what runs between two ticks of the program
        engine.Take();
    };
    ConnectAprs();
    ASSERT_TRUE(engine.Accept());
    for (int i = 0; i < 7; ++i) tick();
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkGreen);
    EXPECT_EQ(engine.kinds, "mR");
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet")) << "the engine answered its version";

    // The engine goes away: the lamp closed, the reason told.
    engine.socket->disconnectFromHost();
    ASSERT_TRUE(PumpUntil([&] {
        tick();
        return ShowsPacketError();
    }));
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    const std::string error = StatusText();
    // Back: within two ticks of the reconnect the lamp is idle, though the engine says nothing.
    engine.answerVersion = false;
    now += 5;
    tick();  // the reconnect
    tick();
    tick();
    ASSERT_TRUE(AprsLinkOpen());
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkGreen);
    EXPECT_FALSE(AprsListening()) << "not before the engine answered";
    EXPECT_EQ(StatusText().rfind(L("Conectado, nada recebido há "), 0), 0u) << StatusText();
    ASSERT_TRUE(engine.Accept());

    // A GPS fix takes the status text; the feed's error stays in the Rx lamp's tip and the dialog.
    GPSstatus = gpsbit::Receiver;
    ASSERT_TRUE(TakeNmeaBytes(Nmea("GPRMC,101500,A,2330.000,S,04630.000,W,0,0,,,") + "\r\n"));
    EXPECT_EQ(StatusText().rfind("10:15:00UTC", 0), 0u) << StatusText();
    GPSstatus = 0;
    EXPECT_NE(tips[kRxLamp].find(error), std::string::npos) << tips[kRxLamp];
    EXPECT_NE(AprsLastError().find(error), std::string::npos);
    frmAPRS dialog(nullptr);
    EXPECT_NE(FromQ(dialog.Label8->text()).find(error), std::string::npos) << FromQ(dialog.Label8->text());
    CloseAprs();
    SetLivePositionSources(nullptr);
}

TEST_F(Aprs, AprsIsKindAgainstAnAgwEngineIsToldAndNeverListens) {
    FakeAgwEngine engine;
    AprsPort = engine.server.serverPort();
    AprsMode = 1;
    AprsServerKind = 1;  // the wrong kind: the engine closes on the login line
    ConnectAprs();
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(engine.Accept());
        engine.closedOnBadHeader = false;
        engine.pending.clear();
        bool listened = false;
        ASSERT_TRUE(PumpUntil([&] {
            PollAprs();
            engine.Take();
            listened = listened || StatusText() == L("Ouvindo nó Packet");
            return AprsLinkWaiting();
        }));
        EXPECT_TRUE(engine.closedOnBadHeader);
        EXPECT_FALSE(listened);
        EXPECT_EQ(StatusText(), L("Erro de conexão Packet: o nó fechou a conexão logo após a abertura (confira o Tipo)"));
        now += AprsRetrySeconds() + 0.1;
        PollAprs();
    }
    CloseAprs();
}
