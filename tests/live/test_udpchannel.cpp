// The position channel on loopback against a socket of the test: the datagram's bytes, what a
// received datagram moves, the peers accepted, hostile datagrams, the monitor lines, the multicast
// log; then the position-log replay.
#include <gtest/gtest.h>

#include <QDir>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <random>

#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/positionlog.h"
#include "live/udpchannel.h"
#include "livetest.h"
#include "network/moveunit.h"
#include "pictures/netoverlays.h"
#include "takenport.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A port no socket holds now.
int32_t FreePort() {
    // Port 0 lets the system pick a free port. The probe socket closes on return, so the number is
    // free for the channel to bind, but nothing reserves it in the meantime.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// The channel on 127.0.0.1 and a peer of the test bound to 127.0.0.2 on the same port: datagrams
// the channel sends to 127.0.0.2 reach the peer, the peer's datagrams to 127.0.0.1 reach the
// channel. Monitor lines are captured as the open monitor would get them.
struct Channel : LiveEnv {
    QUdpSocket peer;
    // One entry per monitor line: the unit number the sink was given and the line's text. A line
    // that belongs to no unit comes with unit 0.
    std::vector<std::pair<int, std::string>> shown;
    std::string folder;
    // The settings are globals that StartLivePositions reads, so folder, port, destination,
    // accepted peers and status bits are set before it runs. An empty peer list lets the loopback
    // peer through.
    explicit Channel(const std::string& peers = "") {
        NorthLetter = "N", SouthLetter = "S", EastLetter = "L", WestLetter = "O";
        DegreeSign = "\xB0";
        folder = TempDir() + "/Área de Trabalho/";
        QDir().mkpath(PathToQ(folder));
        SetProgramFolder(folder);
        GPSport = FreePort();
        GPSudp = "127.0.0.2";
        GPSpeers = peers;
        // Share turns receiving on and SendOwn turns sending on; tests that need only one
        // direction overwrite this value afterwards.
        GPSstatus = gpsbit::Share | gpsbit::SendOwn;
        InitNetTables(1, 12, 1);
        StartLivePositions();
        // The channel already holds this port number, so the peer asks to share it. Only the
        // loopback address tells the two ends apart.
        peer.bind(QHostAddress(QStringLiteral("127.0.0.2")), static_cast<quint16>(GPSport),
                  QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
        MonitorOpen = true;
        // The sink captures this object, so the destructor has to clear it; a monitor line written
        // later would otherwise reach a destroyed Channel.
        MonitorSink() = [this](int u, const std::string& t) { shown.push_back({u, t}); };
    }
    ~Channel() {
        MonitorOpen = false;
        MonitorSink() = nullptr;
        GPSpeers.clear();
        SetProgramFolder("");
    }
    // Sends bytes from the peer to the channel and takes them; ReceiveUnitPosition's answer.
    bool Deliver(const std::string& bytes) {
        // The size is passed explicitly, so an empty datagram and one with zero bytes inside
        // travel unchanged.
        peer.writeDatagram(bytes.data(), qint64(bytes.size()), QHostAddress::LocalHost, quint16(GPSport));
        bool taken = false;
        // The assignment inside the predicate is intended: the receive call is repeated until it
        // reports a datagram or two seconds pass. True means that a datagram was read, not that it
        // moved a unit; refused ones answer true as well.
        PumpUntil([&] { return taken = ReceiveUnitPosition(); }, 2000);
        return taken;
    }
    // Waits for one datagram and returns its bytes, or an empty string when none came in time.
    std::string PeerRead() {
        std::string got;
        PumpUntil([&] {
            if (!peer.hasPendingDatagrams()) return false;
            QByteArray b(int(peer.pendingDatagramSize()), '\0');
            peer.readDatagram(b.data(), b.size());
            got = b.toStdString();
            return true;
        });
        return got;
    }
};

// Byte places the tests below rely on: unit 0-3, longitude 5-17, latitude 19-30, name 32-51, time
// 53-60, with a TAB at 4, 18, 31, 52 and 61. The literal is split after each degree sign because a
// hex escape would swallow the digits that follow it.
const std::string kBase =
    std::string("0007\t045\xB0") + "30'00.0\"O\t23\xB0" + "15'00.0\"S\tBase                \t00:00:00\t";

// Unit 7 "Base" at -45.5, -23.25 in a table of 10, with the letters of the Portuguese build.
void PlaceBase() {
    NorthLetter = "N", SouthLetter = "S", EastLetter = "L", WestLetter = "O";
    DegreeSign = "\xB0";
    InitNetTables(1, 10, 1);
    Units[7].Name = FixedWidthText("Base", UnitNameWidth);
    // West and south are negative: -45.5 is written 045 degrees 30 minutes O, and -23.25 is 23
    // degrees 15 minutes S.
    Units[7].Lon = -45.5f;
    Units[7].Lat = -23.25f;
}

}  // namespace

TEST(PositionDatagram, UnitSevenBaseIsTheDescribedSixtyTwoBytes) {
    LiveEnv env;
    PlaceBase();
    EXPECT_EQ(PositionDatagramOf(7), kBase);
    EXPECT_EQ(kBase.size(), 62u);
    // The fix time fills the eight bytes from place 53, which read 00:00:00 while no fix time is
    // known.
    LastFixTime = "12:35:19";
    EXPECT_EQ(PositionDatagramOf(7).substr(53, 8), "12:35:19");
    // Units count from 1 to 10 here, so 0 and 11 lie just outside both ends of the table and give
    // no datagram.
    EXPECT_EQ(PositionDatagramOf(0), "");
    EXPECT_EQ(PositionDatagramOf(11), "");
}

TEST(UdpChannel, MoveUnitSendsAndThePeersDatagramMovesAUnit) {
    Channel c;
    ASSERT_TRUE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), L("Grupo inacessível, unicast em uso."));
    EXPECT_TRUE(c.lamps.visible[1]);
    EXPECT_TRUE(c.lamps.visible[2]);
    // The user moves unit 7: its datagram goes out at once.
    MoveHooks().sendPosition = [](int16_t u) { SendUnitPosition(u); };
    Units[7].Name = FixedWidthText("Base", UnitNameWidth);
    // MoveUnit takes no unit number: it moves CurrentUnit, with the longitude first. The datagram
    // reaches the peer only through the hook installed above.
    CurrentUnit = 7;
    MoveUnit(-45.5f, -23.25f);
    EXPECT_EQ(c.PeerRead(), kBase);
    EXPECT_EQ(c.lamps.colour[1], kLampBright);
    // The hook is global state, so it is taken out before the receiving half of the test.
    MoveHooks().sendPosition = nullptr;

    // The peer's datagram for unit 3 moves it and gives its name; the log line ends in a blank.
    GPSstatus |= gpsbit::LogAllUdp;
    // Unit 1 becomes the own unit, so the datagram for unit 3 counts as another station's, and the
    // log file takes its name from unit 1.
    GPSunit = 1;
    Units[1].Name = FixedWidthText("Mobile-1", UnitNameWidth);
    std::string d = kBase;
    // Both replacements keep the field widths, 4 and 20 bytes, so the datagram stays 62 bytes long
    // with its TABs in place.
    d.replace(0, 4, "0003");
    d.replace(32, 20, "Outra               ");
    ASSERT_TRUE(c.Deliver(d));
    EXPECT_FLOAT_EQ(Units[3].Lon, -45.5f);
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.25f);
    EXPECT_EQ(Units[3].Name, FixedWidthText("Outra", UnitNameWidth));
    EXPECT_TRUE(UnitsMoved);
    ASSERT_EQ(c.shown.size(), 1u);
    EXPECT_EQ(c.shown[0].first, 3);
    const std::string log = ReadFileBytes(ProgramWriteFolder() + MulticastLogName(Units[1].Name, QDate::currentDate()));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.substr(0, 62), d);
    EXPECT_NE(log.find("\t[127.000.000.002]\t"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 3), " \r\n");
}

TEST(UdpChannel, ReceivedDatagramsTable) {
    struct Case {
        const char* what;
        std::string datagram;
        int16_t ownUnit;
        // The last but one character of the monitor line: a blank for a datagram that was taken,
        // '*' for one that was refused.
        char mark;        // 0: none
        bool moves;
    };
    std::string own = kBase;
    std::string letters = kBase;
    letters.replace(5, 3, "04x");
    std::string minutes = kBase;
    minutes.replace(9, 2, "61");
    std::string control = kBase;
    control.replace(32, 4, "B\x01s\x7F");
    std::string zero = kBase;
    zero.replace(0, 4, "0000");
    std::string beyond = kBase;
    beyond.replace(0, 4, "0099");
    std::string tabs = kBase;
    tabs[18] = ' ';
    // The angles: the whole angle within 90 / 180 degrees, digits at every place, "ss.t".
    auto with = [](size_t at, const std::string& part) {
        std::string d = kBase;
        d.replace(at, part.size(), part);
        return d;
    };
    // The minutes of kBase stay in place where only the degrees change: 91 gives 91 degrees 15
    // minutes. The second variant has legal degrees and legal minutes, yet 90 degrees 30 minutes
    // lies beyond the pole.
    const std::string lat91 = with(19, "91"), lat90m30 = with(19, "90\xB0" "30"), lon181 = with(5, "181");
    // A general number parser would read 12e5 as 1200000; the fixed form "ss.t" allows only digits
    // around a point. Place 14 is that point.
    const std::string seconds12e5 = with(25, "12e5"), noPoint = with(14, " ");
    const std::string exponent = with(19, "22\xB0" "00'59e9\"S"), southOf90 = with(19, "90\xB0" "59'59.9\"S");
    // At 180 degrees 59 minutes each field is in range by itself, so only a check of the whole
    // angle refuses it. Exactly 90 degrees is the limit and still valid.
    const std::string westOf180 = with(5, "180\xB0" "59'59.9\"O"), pole = with(19, "90\xB0" "00'00.0\"S");
    // The fixed seed makes the noise the same in each run, so a failing case can be repeated.
    std::mt19937 rng(11);
    auto noise = [&rng](size_t n) {
        std::string s(n, '\0');
        for (char& ch : s) ch = static_cast<char>(rng() & 0xFF);
        // A leading '$' would make the noise look like an NMEA sentence, which is shown without a
        // mark, and the '*' expected below would be missing.
        if (!s.empty() && s[0] == '$') s[0] = '#';
        return s;
    };
    const std::vector<Case> cases = {
        {"a unit of the table", kBase, 1, ' ', true},
        {"the own unit", own, 7, '*', false},
        {"unit 0", zero, 1, '*', false},
        {"unit beyond the table", beyond, 1, '*', false},
        {"letters in a number", letters, 1, '*', false},
        {"minutes of 61", minutes, 1, '*', false},
        {"a TAB missing", tabs, 1, '*', false},
        {"latitude 91", lat91, 1, '*', false},
        {"latitude 90 30'", lat90m30, 1, '*', false},
        {"longitude 181", lon181, 1, '*', false},
        {"seconds 12e5", seconds12e5, 1, '*', false},
        {"the '.' of the seconds missing", noPoint, 1, '*', false},
        {"an exponent in the seconds", exponent, 1, '*', false},
        {"90 59'59.9\" S", southOf90, 1, '*', false},
        {"180 59'59.9\" O", westOf180, 1, '*', false},
        {"0 random bytes", noise(0), 1, '*', false},
        {"62 random bytes", noise(62), 1, '*', false},
        {"63 random bytes", noise(63), 1, '*', false},
        {"4096 random bytes", noise(4096), 1, '*', false},
        {"an NMEA sentence", "$GPRMC,123519,A,4807.038,N", 1, 0, false},
        {"1 random byte", noise(1), 1, '*', false},
        {"52 random bytes", noise(52), 1, '*', false},
        {"61 random bytes", noise(61), 1, '*', false},
        {"1536 random bytes", noise(1536), 1, '*', false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new Channel per case gives a fresh port, reset unit tables and an empty list of lines,
        // so no case sees what an earlier one left.
        Channel c;
        GPSunit = k.ownUnit;
        // The name differs from the datagram's "Base", so the check after a move shows that the
        // name was taken over too.
        Units[7].Name = FixedWidthText("Sete", UnitNameWidth);
        // The whole table is kept, so a refused datagram is shown to change no field of any unit,
        // not only unit 7.
        const std::vector<UnitRecord> before = Units;
        ASSERT_TRUE(c.Deliver(k.datagram));
        ASSERT_EQ(c.shown.size(), 1u);
        const std::string& line = c.shown[0].second;
        // Shown as the line (TABs as blanks) + the mark + one blank.
        const size_t tail = line.rfind(' ', line.size() - 2);
        ASSERT_NE(tail, std::string::npos);
        if (k.mark) {
            EXPECT_EQ(line.substr(line.size() - 2), std::string(1, k.mark) + " ");
        } else {
            EXPECT_EQ(c.shown[0].first, 0);
            EXPECT_NE(line[line.size() - 2], '*');
        }
        // Random bytes can hold control characters; the line for the monitor must not carry them
        // through raw.
        EXPECT_EQ(line.find('\x01'), std::string::npos);
        if (k.moves) {
            EXPECT_FLOAT_EQ(Units[7].Lon, -45.5f);
            EXPECT_EQ(Units[7].Name, FixedWidthText("Base", UnitNameWidth));
        } else {
            EXPECT_EQ(Units, before);
        }
    }
    // The pole itself is on the Earth.
    {
        // The inner scope closes this channel before the next one is built.
        Channel c;
        GPSunit = 1;
        ASSERT_TRUE(c.Deliver(pole));
        EXPECT_FLOAT_EQ(Units[7].Lat, -90.0f);
    }
    // Control characters of a name become "?" before being stored.
    Channel c;
    GPSunit = 1;
    ASSERT_TRUE(c.Deliver(control));
    EXPECT_EQ(Units[7].Name.substr(0, 4), "B?s?");
}

TEST(UdpChannel, SendersOutsideTheAcceptedPeersMoveNothing) {
    Channel c("10.0.0.0/8 192.168.1.7");
    GPSunit = 1;
    const std::vector<UnitRecord> before = Units;
    ASSERT_TRUE(c.Deliver(kBase));
    EXPECT_EQ(Units, before);
    ASSERT_EQ(c.shown.size(), 1u);
    // The refused datagram is still shown in the monitor, with its '*', so the user can see that a
    // stranger is sending.
    EXPECT_EQ(c.shown[0].second.substr(c.shown[0].second.size() - 2), "* ");
    // The loopback subnet named: accepted.
    Channel d("127.0.0.0/8");
    GPSunit = 1;
    ASSERT_TRUE(d.Deliver(kBase));
    EXPECT_FLOAT_EQ(Units[7].Lat, -23.25f);
}

TEST(UdpChannel, ReceivingOffDropsOneDatagramPerCall) {
    Channel c;
    // Without the Share bit receiving is off, while the socket stays open and the system still
    // queues what arrives.
    GPSstatus = gpsbit::SendOwn;
    c.peer.writeDatagram(kBase.data(), qint64(kBase.size()), QHostAddress::LocalHost, quint16(GPSport));
    // The predicate is false on purpose: this only runs the event loop for 50 ms so that the
    // datagram has arrived before the call.
    PumpUntil([] { return false; }, 50);
    const std::vector<UnitRecord> before = Units;
    EXPECT_FALSE(ReceiveUnitPosition());
    EXPECT_TRUE(c.shown.empty());
    EXPECT_EQ(Units, before);
    EXPECT_EQ(ReceiveUdpLine(), "");  // it was read and thrown away
}

TEST(UdpChannel, BroadcastDestinationNeitherJoinsNorResolves) {
    LiveEnv env;
    GPSport = FreePort();
    // The broadcast address of the loopback net is a plain number, so the channel is open as soon
    // as the start call returns, unlike the host names below.
    GPSudp = "127.255.255.255";
    GPSstatus = gpsbit::Share;
    StartLivePositions();
    EXPECT_TRUE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), L("Pronto para receber..."));
    EXPECT_TRUE(env.lamps.visible[1]);
    // An unknown host name, looked up by the system through the event loop, closes the channel
    // with "Erro !".
    GPSudp = "no-such-host.invalid";
    StartLivePositions();
    // The lookup is asynchronous: the start call returns with the channel closed, and the answer
    // is handled only while the event loop runs.
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), L("Resolvendo no-such-host.invalid..."));
    EXPECT_TRUE(PumpUntil([] { return StatusText() == L("Resolvendo no-such-host.invalid...Erro !"); }, 20000))
        << LangToUtf8(StatusText());
    EXPECT_FALSE(UdpChannelOpen());
    // A name the system knows opens it once the answer came.
    GPSudp = "localhost";
    StartLivePositions();
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_TRUE(PumpUntil([] { return UdpChannelOpen(); }, 20000)) << LangToUtf8(StatusText());
    EXPECT_EQ(UdpDestination(), "127.0.0.1");
}

TEST(UdpChannel, MulticastJoinWhereTheSystemAllowsIt) {
    LiveEnv env;
    GPSport = FreePort();
    GPSudp = "239.255.31.31";
    GPSstatus = gpsbit::Share;
    StartLivePositions();
    // Whether a join works depends on the machine's network, so a refusal skips the test once its
    // message has been checked. The prefix is compared because the reason follows it.
    if (StatusText().rfind(L("Grupo inacessível, unicast em uso."), 0) == 0) {
        // Refused: the reason follows in parentheses.
        EXPECT_EQ(StatusText().back(), ')') << StatusText();
        GTEST_SKIP() << "this system refuses the multicast join: " << StatusText();
    }
    EXPECT_TRUE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), L("Pronto para receber..."));
}

TEST(PositionDatagram, AlwaysSixtyTwoBytesAndNeverOffTheEarth) {
    LiveEnv env;
    PlaceBase();
    // None of these has the form hh:mm:ss: the third has nine characters, the others are too
    // short. Each falls back to 00:00:00, which keeps the datagram equal to kBase and its length
    // at 62.
    for (const char* fix : {"12::", "12:34:5", "12:34:567", ""}) {
        LastFixTime = fix;
        EXPECT_EQ(PositionDatagramOf(7), kBase) << fix;
    }
    LastFixTime.clear();
    // Longitude -240, latitude 91, a NaN and an infinity: such a position yields an empty string
    // instead of a datagram.
    for (const auto& [lat, lon] : {std::pair{-24.0f, -240.0f}, {91.0f, 0.0f}, {0.0f, NAN}, {-INFINITY, 0.0f}}) {
        Units[7].Lat = lat, Units[7].Lon = lon;
        EXPECT_EQ(PositionDatagramOf(7), "") << lat << " " << lon;
    }
    // The limits themselves are valid: the south pole and longitude 180 still give a full
    // datagram.
    Units[7].Lat = -90, Units[7].Lon = 180;
    EXPECT_EQ(PositionDatagramOf(7).size(), 62u);
}

TEST(MulticastLog, NameOfTheOwnUnitAndTheDay) {
    // The date is written month, day, year, and '-' becomes '_'. In the cases below an empty name
    // becomes "Multicast", dots and slashes are dropped so a unit name cannot lead out of the
    // folder, and blanks and accented letters stay.
    EXPECT_EQ(MulticastLogName("Mobile-1", QDate(2024, 12, 31)), "Log_Mobile_1_12_31_2024.txt");
    EXPECT_EQ(MulticastLogName("", QDate(2024, 1, 2)), "Log_Multicast_01_02_2024.txt");
    EXPECT_EQ(MulticastLogName("../../etc/x", QDate(2024, 1, 2)), "Log_etcx_01_02_2024.txt");
    EXPECT_EQ(MulticastLogName(L("Estação A"), QDate(2024, 1, 2)), "Log_Estação A_01_02_2024.txt");
}

// ---- Position-log replay ----

namespace {
struct Replay : LiveEnv {
    // Simulated seconds. Only the yield action moves them on, so a pause of ten seconds takes 40
    // event rounds and hardly any real time.
    double clock = 0;
    std::string folder;
    Replay() {
        NorthLetter = "N", SouthLetter = "S", EastLetter = "L", WestLetter = "O";
        folder = TempDir() + "/Área de Trabalho/";
        QDir().mkpath(PathToQ(folder));
        SetBusyClock([this] { return clock; });
        // The program evaluates the links itself in a redraw, as the application installs it.
        NetOverlays().evaluateLinks = [](int16_t) {};
        ScriptedUi().Clear();
        ScriptedUi().yieldAction = [this] { clock += 0.25; };
    }
    // The clock and the yield action capture this object, so they are removed before it goes.
    ~Replay() {
        NetOverlays().evaluateLinks = nullptr;
        SetBusyClock({});
        ScriptedUi().Clear();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = folder + name;
        WriteFileBytes(path, text);
        return path;
    }
};
}  // namespace

TEST(PositionLogReplay, MovesUnitsAtTheirFixedPositions) {
    Replay r;
    // Each line probes one rule: fractions of a second, an unpadded number with lower-case letters
    // and extra fields, a unit beyond the table, 0 / 0, a missing latitude, and an empty line in
    // front of a good one.
    const std::string path = r.Write("log.txt",
                                     "0003\t045\xB0" "30'15.7\"O\t23\xB0" "15'05.2\"S\n"
                                     "4\t010\xB0" "00'00\"l\t05\xB0" "00'00\"n\textra\t\t\t\t\t\t\t\t\n"
                                     "0099\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n"
                                     "0002\t000\xB0" "00'00\"L\t00\xB0" "00'00\"N\n"
                                     "0005\t045\xB0" "00'00\"O\n"
                                     "\n"
                                     "0001\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n");
    const std::vector<UnitRecord> before = Units;
    ReplayPositionLog(path);
    // The fraction is dropped: 15.7 seconds count as 15, so the longitude is -(45 + 30.25 / 60),
    // about -45.50417, and 5.2 seconds of latitude count as 5.
    EXPECT_FLOAT_EQ(Units[3].Lon, static_cast<float>(-(45 + (30 + 15 / 60.0) / 60)));
    EXPECT_FLOAT_EQ(Units[3].Lat, static_cast<float>(-(23 + (15 + 5 / 60.0) / 60)));
    EXPECT_FLOAT_EQ(Units[4].Lon, 10);  // lower-case letters are the language's letters
    EXPECT_FLOAT_EQ(Units[4].Lat, 5);
    EXPECT_EQ(Units[2], before[2]) << "0 / 0 is skipped";
    EXPECT_EQ(Units[5], before[5]) << "a move needs both positions";
    EXPECT_EQ(Units[1], before[1]) << "the empty line ended the replay";
    EXPECT_FALSE(UnitsMoved);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(StatusText(), L("Finalizado."));
}

TEST(PositionLogReplay, NumbersOffTheirPlacesOrOffTheEarthLeaveTheirUnits) {
    Replay r;
    const std::string good4 = "0004\t045\xB0" "30'15\"O\t23\xB0" "15'05\"S\n";
    // The good line comes first, so the bad lines that name unit 4 again would show if one of them
    // overwrote its position. Nine lines follow it, which is the count of refusals expected.
    const std::string log = good4 +
                            "04x\t010\xB0" "00'00\"O\t10\xB0" "00'00\"S\n"           // letters in the number
                            "0004\t045\xB0" "60'00\"O\t23\xB0" "00'00\"S\n"          // minutes 60
                            "0004\t045\xB0" "00'00\"O\t23\xB0" "00'99\"S\n"          // seconds 99
                            "1\t240\xB0" "00'00.0\"O\t24\xB0" "00'00.0\"S\n"         // off the Earth
                            "0002\t045\xB0" "00'00\"O\t91\xB0" "00'00\"S\n"          // latitude 91
                            "0 2\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n"           // a blank in the number
                            "-3\t045\xB0" "00'00\"O\t23\xB0" "00'00\"S\n"            // a sign
                            "0003\t-45\xB0" "00'00\"O\t23\xB0" "00'00\"S\n"          // a sign in the degrees
                            "0003\t045\xB0" "00'0e\"O\t23\xB0" "00'00\"S\n";         // an exponent
    const std::vector<UnitRecord> before = Units;
    const PositionReplayOutcome out = ReplayPositionLog(r.Write("numbers.txt", log));
    EXPECT_TRUE(out.opened);
    EXPECT_EQ(out.moved, 1);
    EXPECT_EQ(out.refused, 9);
    EXPECT_FLOAT_EQ(Units[4].Lon, static_cast<float>(-(45 + (30 + 15 / 60.0) / 60)));
    EXPECT_FLOAT_EQ(Units[4].Lat, static_cast<float>(-(23 + (15 + 5 / 60.0) / 60)));
    for (size_t u : {1, 2, 3}) EXPECT_EQ(Units[u], before[u]) << u;
}

TEST(PositionLogReplay, LineEndsAndAMillionLines) {
    Replay r;
    // CR LF, and a last line without its end.
    const std::string path = r.Write("crlf.txt",
                                     "0003\t045\xB0" "30'15\"O\t23\xB0" "15'05\"S\r\n"
                                     "0004\t010\xB0" "00'00\"L\t05\xB0" "00'00\"N");
    PositionReplayOutcome out = ReplayPositionLog(path);
    EXPECT_EQ(out.moved, 2);
    EXPECT_FLOAT_EQ(Units[4].Lat, 5);
    // CR alone ends no line: the file is one line, its unit moved from its first fields.
    out = ReplayPositionLog(r.Write("cr.txt", "0002\t010\xB0" "00'00\"L\t05\xB0" "00'00\"N\r"
                                              "0001\t010\xB0" "00'00\"L\t05\xB0" "00'00\"N\r"));
    // One line was counted in total, which proves that the CR in the middle did not split the text
    // into two.
    EXPECT_EQ(out.moved + out.refused, 1);
    EXPECT_TRUE(PositionOnEarth(Units[2].Lat, Units[2].Lon));
    // A million lines, a fifth of them refused.
    std::string big;
    big.reserve(40u * 1000000u);
    // Each fifth line has latitude 95 and is refused, the other four move unit 3, which gives
    // 800000 moves and 200000 refusals.
    for (int i = 0; i < 1000000; ++i)
        big += i % 5 == 4 ? "0002\t099\xB0" "00'00\"O\t95\xB0" "00'00\"S\n"
                          : "0003\t045\xB0" "30'15\"O\t23\xB0" "15'05\"S\n";
    out = ReplayPositionLog(r.Write("million.txt", big));
    EXPECT_EQ(out.moved, 800000);
    EXPECT_EQ(out.refused, 200000);
    for (size_t u = 1; u < Units.size(); ++u) EXPECT_TRUE(PositionOnEarth(Units[u].Lat, Units[u].Lon)) << u;
}

// A hemisphere letter is one of the language's or N, S, E, W, in any case: any other, or none,
// is no position and moves nothing; a replay that moved nothing says so in place of
// "Finalizado.", and one that cannot read its file names it.
TEST(PositionLogReplay, OnlyHemisphereLettersGiveAPosition) {
    Replay r;
    struct Case {
        const char* what;
        const char *lonLetter, *latLetter;
        bool moves;
        float east, north;  // the signs, when it moves
    };
    const Case cases[] = {
        {"the language's letters", "L", "N", true, 1, 1},   {"E for the east", "E", "N", true, 1, 1},
        {"lower-case e", "e", "n", true, 1, 1},              {"O and S", "O", "S", true, -1, -1},
        {"W for the west", "W", "s", true, -1, -1},          {"blank after the letter", "W ", "S ", true, -1, -1},
        {"X for the longitude", "X", "S", false, 0, 0},      {"no longitude letter", "", "S", false, 0, 0},
        {"X for the latitude", "W", "X", false, 0, 0},       {"no latitude letter", "L", "", false, 0, 0},
        {"E for the latitude", "L", "E", false, 0, 0},       {"N for the longitude", "N", "N", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to 0 / 0, so a refused line leaves exactly the zeros the checks below expect
        // instead of the previous case's position.
        Units[3].Lon = 0, Units[3].Lat = 0;
        const std::string path = r.Write("letras.txt", std::string("0003\t010\xB0" "00'00\"") + c.lonLetter +
                                                          "\t05\xB0" "00'00\"" + c.latLetter + "\n");
        const PositionReplayOutcome out = ReplayPositionLog(path);
        EXPECT_EQ(out.moved, c.moves ? 1 : 0);
        EXPECT_EQ(out.refused, c.moves ? 0 : 1);
        EXPECT_FLOAT_EQ(Units[3].Lon, c.moves ? 10 * c.east : 0);
        EXPECT_FLOAT_EQ(Units[3].Lat, c.moves ? 5 * c.north : 0);
        // When nothing moved, the status names the file without its folder and gives the number of
        // refused lines.
        EXPECT_EQ(StatusText(), c.moves ? L("Finalizado.")
                                        : L("Nenhuma posição válida no arquivo: ") + "letras.txt; " +
                                              L("Linhas recusadas: ") + "1");
    }
    // This file was not written, so the replay cannot open it; the status then shows the whole
    // path.
    ReplayPositionLog(r.folder + "nenhum.txt");
    EXPECT_EQ(StatusText(), L("Impossível ler ") + PathShown(r.folder + "nenhum.txt"));
}

TEST(MulticastLogReplay, OnlyWhatTheChannelTookMovesAUnit) {
    Replay r;
    DegreeSign = "\xB0";
    // Unit 4 is the own unit, so its line must not move it even though it carries the blank of a
    // taken datagram.
    GPSunit = 4;
    LastFixTime = "12:34:56";
    auto datagram = [](const char* unit) {
        std::string d = kBase;
        d.replace(0, 4, unit);
        return d;
    };
    const uint32_t peer = 0x7F000002u, self = 0x7F000001u;
    std::string exponent = datagram("0002");
    // Twelve bytes, the whole latitude field. The seconds 59e9 break the fixed form, so the replay
    // checks the position again and does not rely on the mark alone.
    exponent.replace(19, 12, "22\xB0" "00'59e9\"S");
    const std::string lines[] = {
        MonitorLineOf(datagram("0003"), peer, "10:00:00") + " ",   // taken: moves unit 3
        MonitorLineOf(datagram("0002"), peer, "10:00:01") + "*",   // refused by the channel
        MonitorLineOf(exponent, peer, "10:00:02") + " ",                 // taken by an older copy
        MonitorLineOf("4", self, "10:00:03") + "*",                      // one byte, the own unit
        MonitorLineOf(datagram("0004"), peer, "10:00:04") + " ",   // the own unit
        MonitorLineOf("$GPRMC,123456,A,2315.000,S,04530.000,W,,,,,", peer, "10:00:05"),  // no mark
    };
    std::string log;
    for (const std::string& line : lines) log += line + "\r\n";
    // A datagram of one byte is padded with '-' in the monitor line; this and the next check make
    // sure that the replay is really fed such a line.
    ASSERT_EQ(lines[3].substr(0, 5), "4----");
    ASSERT_NE(lines[3].find("\t12:34:56\t[127.000.000.001]\t"), std::string::npos);
    const std::vector<UnitRecord> before = Units;
    const PositionReplayOutcome out = ReplayPositionLog(r.Write("Log_Multicast_01_02_2024.txt", log));
    // One move and four refusals make five of the six lines, so one line counts as neither.
    EXPECT_EQ(out.moved, 1);
    EXPECT_EQ(out.refused, 4);
    EXPECT_FLOAT_EQ(Units[3].Lon, -45.5f);
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.25f);
    EXPECT_EQ(Units[2], before[2]);
    EXPECT_EQ(Units[4], before[4]);
    EXPECT_EQ(Units[1], before[1]);
}

TEST(PositionLogReplay, DelayLinesPauseOneToTenSeconds) {
    struct Case {
        const char* line;
        double seconds;
    };
    // The clock steps 0.25 s at every event round; a log of one move line gives the rounds of the
    // task's start, its lines and its end, which every delay line below adds its pause to.
    double baseline = 0;
    {
        Replay r;
        ReplayPositionLog(r.Write("nodelay.txt", "0003\t045\xB0" "30'15\"O\t23\xB0" "15'05\"S\n"));
        baseline = r.clock;
    }
    // The pause is held between 1 and 10 seconds: 30 becomes 10, 0.2 becomes 1, a missing number
    // gives 1, and 4 stays 4. The word is accepted in any case.
    for (const Case c : {Case{"delay\t30", 10}, Case{"DELAY\t0.2", 1}, Case{"Delay", 1}, Case{"delay\t4", 4}}) {
        SCOPED_TRACE(c.line);
        Replay r;
        ReplayPositionLog(r.Write("delay.txt", std::string(c.line) + "\n"));
        // The clock moves in steps of 0.25 s, so the tolerance allows for about two event rounds
        // more or less than the baseline.
        EXPECT_NEAR(r.clock - baseline, c.seconds, 0.6);
    }
}

TEST(PositionLogReplay, StopEndsCancelledAndMissingFileSaysSo) {
    Replay r;
    const std::string path =
        r.Write("stop.txt", "delay\t2\n0003\t045\xB0" "30'15\"O\t23\xB0" "15'05\"S\n");
    ScriptedUi().yieldAction = [&r] {
        r.clock += 0.25;
        if (r.clock > 1) BusyState = 0;  // Stop during the pause
    };
    const UnitRecord before = Units[3];
    ReplayPositionLog(path);
    EXPECT_EQ(Units[3], before);
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
    // The clock is already past 1, so the old action would cancel the next replay at its first
    // event round as well.
    ScriptedUi().yieldAction = [&r] { r.clock += 0.25; };
    ReplayPositionLog(r.folder + "missing.txt");
    EXPECT_EQ(StatusText(), L("Impossível ler ") + PathShown(r.folder + "missing.txt"));
}

TEST(UdpChannel, TheTimerDrainsTheChannelAndTheStatusNamesTheSender) {
    Channel c;
    GPSunit = 1;
    MonitorOpen = false;  // the status text is written only while the monitor is closed
    std::string d3 = kBase, d4 = kBase;
    d3.replace(0, 4, "0003");
    d4.replace(0, 4, "0004");
    for (const std::string* d : {&d3, &d4})
        c.peer.writeDatagram(d->data(), qint64(d->size()), QHostAddress::LocalHost, quint16(GPSport));
    // Lets both datagrams reach the socket's queue first; the single tick below must then find the
    // two together.
    PumpUntil([] { return false; }, 50);
    SetLivePositionSources(&TheLivePositions());
    PollHost host;
    PollTimer timer(host, [&c] { return c.now; });
    timer.Tick();
    EXPECT_FLOAT_EQ(Units[3].Lat, -23.25f);
    EXPECT_FLOAT_EQ(Units[4].Lat, -23.25f) << "both datagrams in one tick";
    EXPECT_EQ(StatusText().rfind("UDP Rx [127.000.000.002]", 0), 0u) << StatusText();
    // The time of reception changes from run to run, so only the length of the status text is
    // compared, with hh:mm:ss as the place holder.
    EXPECT_EQ(StatusText().size(), std::string("UDP Rx [127.000.000.002]hh:mm:ss").size());
    EXPECT_EQ(c.lamps.colour[2], kLampBright);
}

TEST(UdpChannel, PortTakenOrInvalidIsToldAndTheLampsShowClosed) {
    // Another program holds a port without sharing it.
    const test::TakenUdpPort other;
    ASSERT_NE(other.port, 0);
    const int taken = other.port;
    struct Case {
        const char* what;
        int32_t port;
        int32_t bits;
        std::string reason;
    };
    for (const Case& c : {Case{"taken, send and receive", taken, gpsbit::SendOwn | gpsbit::Share,
                               "porta " + std::to_string(taken) + " em uso"},
                          Case{"taken, send only", taken, gpsbit::SendOwn, "porta " + std::to_string(taken) + " em uso"},
                          Case{"port 0 from the settings", 0, gpsbit::Share, "porta 0 inválida"}}) {
        SCOPED_TRACE(c.what);
        LiveEnv env;
        // The hook is global and may be called after this round of the loop; its own share of the
        // array keeps the memory valid.
        auto tipsShared = std::make_shared<std::array<std::string, 3>>();
        auto& tips = *tipsShared;
        LiveHooks().setLampTip = [tipsShared](int lamp, const std::string& tip) {
            (*tipsShared)[static_cast<size_t>(lamp)] = tip;
        };
        GPSport = c.port;
        GPSudp = "127.0.0.1";
        GPSstatus = c.bits;
        StartLivePositions();
        EXPECT_FALSE(UdpChannelOpen());
        const std::string told = L("Erro no canal Multicast: ") + L(c.reason.c_str());
        EXPECT_EQ(StatusText(), told);
        EXPECT_TRUE(env.lamps.visible[kTxLamp]);
        EXPECT_EQ(env.lamps.colour[kTxLamp], kLampDarkRed);
        // The receive lamp belongs to the Share bit: a channel that only sends shows its error on
        // the transmit lamp alone.
        EXPECT_EQ(env.lamps.visible[kRxLamp], (c.bits & gpsbit::Share) != 0);
        if (c.bits & gpsbit::Share) {
            EXPECT_EQ(env.lamps.colour[kRxLamp], kLampDarkRed);
        }
        EXPECT_NE(tips[kTxLamp].find(told), std::string::npos) << tips[kTxLamp];
        // The poll timer does not turn a closed channel's lamps idle.
        SetLivePositionSources(&TheLivePositions());
        LampBoard& board = env.lamps;
        // Passes lamp colours on to the board that the checks read, so a repaint by the timer
        // would become visible there.
        struct Host : PollHost {
            LampBoard* lamps = nullptr;
            void SetLampColour(int i, uint32_t colour) override { lamps->colour[static_cast<size_t>(i)] = colour; }
        } host;
        host.lamps = &board;
        PollTimer timer(host, [&env] { return env.now; });
        // Ten ticks 0.2 s apart, the last one 1.8 s after the first, give the timer time to turn a
        // lamp idle if it were going to.
        for (int i = 0; i < 10; ++i, env.now += 0.2) timer.Tick();
        EXPECT_EQ(env.lamps.colour[kTxLamp], kLampDarkRed);
        // The pointer is global, so it is cleared before the next round builds a new environment.
        SetLivePositionSources(nullptr);
    }
}
