// The APRS feed: the three position forms, the line decoder against hand-written TNC2 lines and
// AGW frames, what a station may do to the unit table, the opening bytes and the line assembly
// against a loopback server of the test, and hostile input.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>
#include <memory>
#include <random>

#include "core/lang.h"
#include "core/paths.h"
#include "live/aprs.h"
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

std::string Name(int u) {
    std::string n = Units[static_cast<size_t>(u)].Name;
    return n.substr(0, n.find_last_not_of(' ') + 1);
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

    struct Case {
        std::string field;
        bool decoded;
    };
    for (const Case& c : std::vector<Case>{{"!/5L!!<*e7>7P[", true},
                                           {"=/5L!!<*e7>7P[", true},
                                           {"@092345z/5L!!<*e7>7P[", true},
                                           {"/092345Z/5L!!<*e7>7P[", true},
                                           {"@092345h/5L!!<*e7>7P[", false},
                                           {"@092345//5L!!<*e7>7P[", false},
                                           {"!/5L!!<ze7>7P[", false},  // 8th character "z"
                                           {"!/5L!!<*e7>", false},     // block past the field
                                           {"@092345z/5L!", false},
                                           {"", false},
                                           {"!", false},
                                           {"!/~~~~<*e7>7P", false}}) {  // latitude below -90
        lat = lon = 0;
        const std::string block = DecodeCompressedPos(c.field, lat, lon);
        EXPECT_EQ(!block.empty(), c.decoded) << c.field;
        if (c.decoded) {
            EXPECT_EQ(block.size(), 12u);
            EXPECT_EQ(block[0], '/');
            EXPECT_EQ(block[9], '>');
            EXPECT_NEAR(lat, 49.5, 1e-4) << c.field;
            EXPECT_NEAR(lon, -72.75, 1e-4) << c.field;
        }
    }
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
    for (const Case& c : std::vector<Case>{{"S32UZZ", 33 + 25 / 60.0},          // 5th and 6th ambiguous
                                           {"S32U6Z", 33 + 25 / 60.0 + 6 / 6000.0},  // 5th alone read
                                           {"S32ULL", 33 + 25 / 60.0},
                                           {"S32K6T", -(33 + 2 / 60.0 + 64 / 6000.0)}}) {  // 4th "K": blank, south
        ASSERT_TRUE(DecodeMicE(c.dest, info, lat, lon)) << c.dest;
        EXPECT_NEAR(lat, c.lat, 1e-4) << c.dest;
    }
    lat = lon = 7;
    EXPECT_FALSE(DecodeMicE("S32U6", info, lat, lon));
    EXPECT_FALSE(DecodeMicE("S32U6T", "`ab", lat, lon));
    EXPECT_FALSE(DecodeMicE("S32U6T", "!abcdef", lat, lon));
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
    // The ring wraps to the first unit of the range.
    Decode("PY1BBB>APRS" + pos);
    EXPECT_EQ(Name(3), "PY1BBB");
    // Calls listed: only they move units; an off-map station of a listed call does too.
    AprsAcceptCalls = "PY2*, PY3X";
    Decode("PY1CCC>APRS" + pos);
    EXPECT_EQ(AprsHeardIndex("PY1CCC"), 3);
    EXPECT_EQ(FindUnitByName("PY1CCC"), -1);
    Decode("PY3X>APRS:!4903.50N/07201.75W-");
    EXPECT_EQ(FindUnitByName("PY3X"), 4);  // the ring overwrites the oldest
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

TEST_F(Aprs, LoopbackServer) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    AprsPort = server.serverPort();
    AprsMode = 2;
    lamps.visible[kRxLamp] = true;
    ConnectAprs();  // feed off: only the lamp
    EXPECT_FALSE(AprsConnected());
    EXPECT_FALSE(lamps.visible[kRxLamp]);
    EXPECT_EQ(StatusText(), "");

    AprsMode = 3;
    AprsAcceptCalls = "*";
    ConnectAprs();
    ASSERT_TRUE(AprsConnected());
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    std::string got;
    ASSERT_TRUE(PumpUntil([&] {
        got += peer->readAll().toStdString();
        return got.size() >= AprsOpeningBytes().size();
    }));
    EXPECT_EQ(got, AprsOpeningBytes());

    peer->write("B1>APRS:!2330.00S/04630.00W>1\r\nB2>APRS:!2330.00S/04630.00W>2\r\nB3>APRS:!2330.00S/04630.00W>3\r");
    peer->flush();
    ASSERT_TRUE(PumpUntil([&] {
        while (PollAprs()) {
        }
        return AprsHeardNames.size() == 2;
    }));
    peer->write("\n");
    peer->flush();
    ASSERT_TRUE(PumpUntil([&] {
        PollAprs();
        return AprsHeardNames.size() == 3;
    }));
    // Reconnecting closes and opens again, sending the opening bytes once more.
    ConnectAprs();
    EXPECT_TRUE(AprsConnected());
    CloseAprs();
    // Nobody listening: the failure text, the feed closed.
    server.close();
    ConnectAprs();
    EXPECT_FALSE(AprsConnected());
    EXPECT_EQ(StatusText(), L("Impossível conectar ao nó Packet"));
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
    EXPECT_EQ(Units[1], before);
    for (int u = 2; u < 4; ++u) EXPECT_EQ(Name(u), "") << u;
    int16_t minusOne = -1, big = 32000;
    DecodeAprsLine(minusOne);
    DecodeAprsLine(big);
}
