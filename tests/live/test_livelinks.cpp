// The links of the live sources through the real poll timer, on a clock that only its ticks
// move: connects that never wait on the window's thread and end at their deadline, a first failure
// tried again like a lost link, the state a peer has to earn ("Ouvindo" only once it showed what it
// is), the kind told when the peer is of the other one, and the Rx lamp's look from every source
// that shares it; the position channel's host lookup and taken port, a silent GPS server's tip.
// Loopback servers only; host lookups through a stand-in of the test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QImage>
#include <QRect>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/lang.h"
#include "core/text.h"
#include "live/aprs.h"
#include "live/frmAPRS.h"
#include "live/frmGPS.h"
#include "live/liveio.h"
#include "live/udpchannel.h"
#include "livetest.h"
#include "takenport.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A loopback port nobody listens on once this returns.
quint16 FreePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// A loopback listener whose accept queue is full: the handshake of a further connect never
// completes (its opening is dropped and sent again, for as long as the queue stays full).
struct FullBacklog {
    int listener = -1;
    std::vector<int> fillers;
    quint16 port = 0;
    bool full = false;
    FullBacklog() {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
        // The first client fills the queue; the others wait behind it like the program will.
        for (int i = 0; i < 4; ++i) {
            const int c = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (c < 0) return;
            connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(c);
            if (i == 0) {
                pollfd p{c, POLLOUT, 0};
                if (::poll(&p, 1, 3000) != 1) return;  // bounds the wait for the first handshake
            }
        }
        full = true;
    }
    ~FullBacklog() {
        for (const int c : fillers) close(c);
        if (listener >= 0) close(listener);
    }
};

struct Links : ::testing::Test, LiveEnv {
    SendCounter sources;
    LampHost host;
    std::shared_ptr<std::array<std::string, 3>> tipsShared = std::make_shared<std::array<std::string, 3>>();
    std::array<std::string, 3>& tips = *tipsShared;
    PollTimer timer{host, [this] { return now; }};
    int ticks = 0;
    bool idleWhileClosed = false;  // the Rx lamp rested idle while a source it shows was closed

    Links() {
        sources.clock = [this] { return now; };
        SetLivePositionSources(&sources);
        host.onLamp = [this](int lamp, uint32_t colour) { lamps.colour[static_cast<size_t>(lamp)] = colour; };
        LiveHooks().setLampTip = [t = tipsShared](int lamp, const std::string& tip) { (*t)[static_cast<size_t>(lamp)] = tip; };
        LiveHooks().pollAprs = [] { return PollAprs(); };
        LiveHooks().holdAprsDisplay = [](bool hold) { HoldAprsDisplay(hold); };
        CloseAprs();
        AprsLineBuffer = AprsLineBufferRecord{};
        ClearAprsHeard();
        AprsHost = "127.0.0.1";
        AprsMode = 1;
        AprsServerKind = 0;
        AprsServerFilter = "t/p";
        AprsAcceptCalls = "*";
        AprsMinUnit = 3;
        AprsLog = 0;
    }
    ~Links() override {
        CloseAprs();
        AprsMode = 0;
        AprsServerKind = 0;
        SetLivePositionSources(nullptr);
    }

    // One tick of the poll timer 0.2 s after the last, then what the program's event loop runs
    // before the next one.
    void Tick() {
        now += 0.2;
        timer.Tick();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ++ticks;
        const bool udpClosed = (GPSstatus & gpsbit::Share) && !(GPSstatus & gpsbit::Replay) && !UdpChannelOpen();
        const bool feedClosed = (AprsMode & 1) && AprsConnected() && !AprsLinkOpen();
        if (lamps.colour[kRxLamp] == kLampDarkGreen && (udpClosed || feedClosed)) idleWhileClosed = true;
    }
    // Ticks until the feed's connect is under way, then lets the handshake reach peer's server
    // (waited for, bounded: it must happen) and takes the connection; false when no connect
    // started within n ticks or it never arrived.
    template <class P>
    bool TickUntilTaken(P& peer, int n) {
        for (int i = 0; i <= n; ++i) {
            if (AprsLinkConnecting()) return PumpUntil([&] { return peer.Take(); });
            Tick();
        }
        return false;
    }
    // Ticks until done() or n ticks; done()'s result.
    template <class F>
    bool TickUntil(F done, int n) {
        for (int i = 0; i < n && !done(); ++i) Tick();
        return done();
    }
};

// A peer of the test on a loopback server: takes the feed's connection and records what it sent.
struct Peer {
    QTcpServer server;
    std::unique_ptr<QTcpSocket> socket;
    std::string got;
    Peer() { server.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return server.serverPort(); }
    // Takes a waiting connection (replacing the one before); true when one was there.
    bool Take() {
        if (!server.hasPendingConnections()) return false;
        socket.reset(server.nextPendingConnection());
        got.clear();
        return socket != nullptr;
    }
    void Read() {
        if (socket) got += socket->readAll().toStdString();
    }
    void Write(const std::string& bytes) {
        socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
        socket->flush();
    }
};

std::string Agw(char kind) {
    std::string h(36, '\0');
    h[4] = kind;
    return h;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST_F(Links, ServerStartedLaterIsConnectedWithinTheBackOff) {
    const quint16 port = FreePort();
    AprsPort = port;
    const double start = now;
    ConnectAprs();
    EXPECT_TRUE(AprsLinkConnecting()) << "ConnectAprs starts the connect and returns";
    ASSERT_TRUE(ConnectsThrough());  // the refusal, which must come (bounded wait)
    EXPECT_EQ(ticks, 0);
    ASSERT_TRUE(AprsLinkWaiting());
    Tick();
    // The first failure waits to try again, told on the lamp, in its tip and in the dialog.
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    EXPECT_EQ(StatusText(), L("Impossível conectar ao nó Packet: Conexão recusada"));
    EXPECT_TRUE(Has(tips[kRxLamp], L("APRS: Nova tentativa em 5 s"))) << LangToUtf8(tips[kRxLamp]);
    EXPECT_TRUE(Has(tips[kRxLamp], L("Impossível conectar ao nó Packet: Conexão recusada"))) << LangToUtf8(tips[kRxLamp]);
    {
        frmAPRS dialog(nullptr);
        EXPECT_TRUE(Has(FromQ(dialog.Label8->text()), L("Nova tentativa em 5 s"))) << dialog.Label8->text().toStdString();
    }
    // The retry at 5 s meets nobody; its refusal is waited for where it must come.
    while (now - start < 8) {
        Tick();
        if (AprsLinkConnecting()) {
            ASSERT_TRUE(ConnectsThrough());
        }
    }
    EXPECT_TRUE(AprsLinkWaiting());
    EXPECT_EQ(AprsRetrySeconds(), 10);

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    // Tried at 5 s (nobody yet), then 10 s later.
    ASSERT_TRUE(TickUntil([] { return AprsLinkConnecting(); }, 100));
    EXPECT_LE(now - start, 5 + 10 + 1.0) << "tried again within the back-off";
    std::unique_ptr<QTcpSocket> peer;
    ASSERT_TRUE(PumpUntil([&] {
        if (server.hasPendingConnections()) peer.reset(server.nextPendingConnection());
        return peer != nullptr;
    }));
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(AprsLinkOpen());
    ASSERT_TRUE(TickUntil([&] { return lamps.colour[kRxLamp] == kLampDarkGreen; }, 3)) << "the lamp idle once connected";
    EXPECT_FALSE(idleWhileClosed) << "never idle before";
    // Connected is not listening: the server has not said a word.
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_FALSE(AprsListening());
    EXPECT_EQ(StatusText().rfind(L("Conectado, nada recebido há "), 0), 0u) << LangToUtf8(StatusText());
    peer->write("# aprsc 2.1.8 17 Dec 2026\r\n");
    peer->flush();
    ASSERT_TRUE(TickUntil([] { return AprsListening(); }, 10));
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    EXPECT_EQ(AprsLinkKind(), 1);
    EXPECT_EQ(peer->readAll().toStdString(), AprsLoginLine());
}

TEST_F(Links, HandshakeThatNeverCompletesEndsAtItsDeadlineWhileTheTicksGoOn) {
    FullBacklog full;
    ASSERT_TRUE(full.full);
    GPSstatus = gpsbit::Receiver | gpsbit::Tcp | gpsbit::SendOwn;
    GPSunit = 1;
    GPStx = 2;
    GPSudp = "127.0.0.1";
    GPSport = FreePort();
    LocalGPSHost = "127.0.0.1";
    LocalGPSport = full.port;
    AprsPort = full.port;
    AprsServerKind = 1;
    StartLivePositions();
    ConnectAprs();
    ASSERT_TRUE(GpsSocketConnecting());
    ASSERT_TRUE(AprsLinkConnecting());
    for (int i = 0; i < 49; ++i) {
        Tick();
        ASSERT_TRUE(GpsSocketConnecting()) << "tick " << ticks;
        ASSERT_TRUE(AprsLinkConnecting()) << "tick " << ticks;
    }
    EXPECT_EQ(ticks, 49);
    EXPECT_GE(sources.sentAt.size(), 4u) << "the own unit is sent while both connects are pending";
    EXPECT_EQ(lamps.colour[kGpsLamp], kLampDarkRed);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    for (int i = 0; i < 2; ++i) Tick();
    EXPECT_FALSE(GpsSocketConnecting());
    EXPECT_FALSE(AprsLinkConnecting());
    const std::string timedOut = L("Tempo de conexão esgotado");
    EXPECT_TRUE(Has(AprsLastError(), L("Impossível conectar ao nó Packet: ") + timedOut)) << LangToUtf8(AprsLastError());
    EXPECT_TRUE(AprsLinkWaiting());
    EXPECT_TRUE(Has(SourceNote(livenote::Gps), L("Erro de conexão GPS: ") + timedOut)) << LangToUtf8(SourceNote(livenote::Gps));
    EXPECT_TRUE(lamps.visible[kGpsLamp]);
    EXPECT_EQ(lamps.colour[kGpsLamp], kLampDarkRed);
    StartLivePositions();
    GPSstatus = 0;
}

TEST_F(Links, SilentPeerInAutomaticNeverListens) {
    Peer peer;
    AprsPort = peer.Port();
    ConnectAprs();
    ASSERT_TRUE(TickUntilTaken(peer, 10));
    bool listened = false;
    for (int i = 0; i < 100; ++i) {
        Tick();
        peer.Read();
        listened = listened || AprsListening() || StatusText() == L("Ouvindo nó Packet");
    }
    EXPECT_FALSE(listened);
    // After 2 s of silence the AGW requests (monitoring and the version), and nothing more.
    EXPECT_EQ(peer.got, Agw('m') + Agw('R'));
    EXPECT_EQ(AprsLinkKind(), 2);
    EXPECT_EQ(StatusText(), AprsLinkText());
    EXPECT_EQ(StatusText().rfind(L("Conectado, nada recebido há 19 s"), 0) == 0 ||
                  StatusText().rfind(L("Conectado, nada recebido há 20 s"), 0) == 0,
              true)
        << LangToUtf8(StatusText());
    EXPECT_TRUE(Has(tips[kRxLamp], AprsLinkText()));
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkGreen) << "connected: the lamp rests idle";
}

TEST_F(Links, LateGreetingIsTakenAsAnAprsIsServer) {
    Peer peer;
    AprsPort = peer.Port();
    ConnectAprs();
    ASSERT_TRUE(TickUntilTaken(peer, 10));
    for (int i = 0; i < 15; ++i) {
        Tick();
        peer.Read();
    }
    EXPECT_EQ(peer.got, Agw('m') + Agw('R')) << "3 s of silence: asked as an AGW engine";
    peer.Write("# aprsc 2.1.8 17 Dec 2026 12:00:00 GMT T2TEST 127.0.0.1:14580\r\n");
    ASSERT_TRUE(TickUntil([] { return AprsListening(); }, 10));
    EXPECT_EQ(AprsLinkKind(), 1);
    EXPECT_EQ(StatusText(), L("Ouvindo nó Packet"));
    TickUntil([&] {
        peer.Read();
        return peer.got.size() >= 72 + AprsLoginLine().size();
    }, 10);
    EXPECT_EQ(peer.got, Agw('m') + Agw('R') + AprsLoginLine());
    peer.Write("PY2LTE>APRS,WIDE1-1:!2330.00S/04630.00W>late\r\n");
    EXPECT_TRUE(TickUntil([] { return AprsHeardIndex("PY2LTE") >= 0; }, 10));
}

TEST_F(Links, APeerOfTheOtherKindIsToldWhichKindFits) {
    struct Case {
        const char* what;
        int16_t kind;
        std::string sendOnConnect;  // what the peer sends at each connection ("" nothing)
        int maxTicks;
        std::string told;
    };
    std::string broken = Agw('U');
    for (int i = 28; i < 32; ++i) broken[static_cast<size_t>(i)] = '\xFF';
    const std::vector<Case> cases = {
        {"text under the AGW kind", 2, "# aprsc 2.1.8\r\n", 20,
         "Erro de conexão Packet: o nó envia texto, como um servidor APRS-IS (confira o Tipo)"},
        {"a login never answered", 1, "", 620,
         "Erro de conexão Packet: o nó não respondeu ao login em 2 minutos, como um nó AGW (confira o Tipo)"},
        {"broken AGW frames, three links in a row", 2, broken, 400,
         "Erro de conexão Packet: quadro AGW inválido várias vezes seguidas: o nó não fala AGW (confira o Tipo)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Peer peer;
        AprsPort = peer.Port();
        AprsServerKind = c.kind;
        ConnectAprs();
        int links = 0;
        bool listened = false, taken = false, waiting = false;
        std::vector<std::string> errors;
        const bool told = TickUntil(
            [&] {
                if (AprsLinkConnecting() && !taken && PumpUntil([&] { return peer.Take(); })) {
                    taken = true;
                    ++links;
                    if (!c.sendOnConnect.empty()) peer.Write(c.sendOnConnect);
                }
                if (!AprsLinkConnecting()) taken = false;
                peer.Read();
                listened = listened || AprsListening();
                if (AprsLinkWaiting() && !waiting) errors.push_back(AprsLastError());
                waiting = AprsLinkWaiting();
                return Has(AprsLastError(), L(c.told));
            },
            c.maxTicks);
        EXPECT_TRUE(told) << LangToUtf8(AprsLastError());
        EXPECT_FALSE(listened);
        EXPECT_EQ(StatusText(), L(c.told));
        if (c.sendOnConnect == broken) {
            EXPECT_EQ(links, 3);
            ASSERT_EQ(errors.size(), 3u);
            EXPECT_TRUE(Has(errors[0], L("Erro de conexão Packet: quadro AGW inválido")) && !Has(errors[0], L("vezes")));
        }
        CloseAprs();
    }
}

TEST_F(Links, RxLampShowsEverySourceSharingIt) {
    // Another program holds the position channel's port without sharing it.
    const test::TakenUdpPort other;
    ASSERT_NE(other.port, 0);
    const int taken = other.port;
    GPSstatus = gpsbit::Share | gpsbit::SendOwn;
    GPSudp = "127.0.0.1";
    GPSport = taken;
    AprsMode = 0;
    ConnectAprs();
    StartLivePositions();
    ASSERT_FALSE(UdpChannelOpen());
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    EXPECT_TRUE(Has(tips[kRxLamp], L("porta ") + std::to_string(taken) + L(" em uso"))) << LangToUtf8(tips[kRxLamp]);

    // "Aplicar" with the feed on, the feed up and talking, "Aplicar" with it off: the closed
    // channel keeps the lamp closed; the feed's lines light it, and it rests closed again.
    Peer peer;
    AprsPort = peer.Port();
    AprsServerKind = 1;
    AprsMode = 1;
    ConnectAprs();
    ASSERT_TRUE(TickUntilTaken(peer, 10));
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(AprsLinkOpen());
    peer.Write("# aprsc\r\nPY2RXL>APRS:!2330.00S/04630.00W>rx\r\n");
    ASSERT_TRUE(TickUntil([&] { return lamps.colour[kRxLamp] == kLampBright; }, 10));
    // The flash lasts its second through the ticks (0.2 s each) after it: no tick puts the
    // resting colour over it.
    for (int i = 0; i < 10; ++i) {
        Tick();
        if (i < 3) {
            EXPECT_EQ(lamps.colour[kRxLamp], kLampBright) << "tick " << i << " after the line";
        }
    }
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    AprsMode = 0;
    ConnectAprs();
    for (int i = 0; i < 10; ++i) Tick();
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    EXPECT_FALSE(idleWhileClosed);

    // A GPS-log replay uses no channel: the lamp shows the feed alone, hidden while it is off.
    const std::string log = TempDir() + "/linkreplay.txt";
    {
        QFile f(QString::fromStdString(log));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 20; ++i)  // 200 s of replay, one fix each 10 s
            f.write((Nmea("GPRMC,1200" + std::to_string(10 + i) + ",A,2330.000,S,04630.000,W,0,0,,,") + "    \r\n").c_str());
    }
    GPSlog = log;
    GPSplay = 10;
    GPSstatus |= gpsbit::Replay;
    StartLivePositions();
    Tick();
    EXPECT_FALSE(lamps.visible[kRxLamp]);
    AprsMode = 1;
    ConnectAprs();  // "Aplicar" during the replay
    EXPECT_TRUE(lamps.visible[kRxLamp]);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    ASSERT_TRUE(TickUntilTaken(peer, 10));
    EXPECT_TRUE(TickUntil([&] { return lamps.colour[kRxLamp] == kLampDarkGreen; }, 10)) << "the feed alone, connected";
    EXPECT_FALSE(idleWhileClosed);
    GPSstatus = 0;
    StartLivePositions();
}

TEST_F(Links, GpsServerThatSaysNothingKeepsItsLampClosed) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    GPSstatus = gpsbit::Receiver | gpsbit::Tcp;
    GPSunit = 1;
    LocalGPSHost = "127.0.0.1";
    LocalGPSport = server.serverPort();
    StartLivePositions();
    ASSERT_TRUE(GpsSocketConnecting());
    std::unique_ptr<QTcpSocket> peer;
    ASSERT_TRUE(PumpUntil([&] {
        if (server.hasPendingConnections()) peer.reset(server.nextPendingConnection());
        return peer != nullptr;
    }));
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(GpsSocketOpen());
    // Connected, silent: closed, whatever the ticks, and the tip (and the GPS options dialog) says
    // how long nothing came, as the APRS feed does.
    EXPECT_EQ(tips[kGpsLamp], L("GPS: Conectado, nada recebido há 0 s"));
    for (int i = 0; i < 20; ++i) {
        Tick();
        ASSERT_EQ(lamps.colour[kGpsLamp], kLampDarkRed) << "tick " << i;
    }
    // 20 ticks of 0.2 s: 3 or 4 whole seconds, as the sum of the steps rounds.
    EXPECT_TRUE(tips[kGpsLamp] == L("GPS: Conectado, nada recebido há 4 s") ||
                tips[kGpsLamp] == L("GPS: Conectado, nada recebido há 3 s"))
        << LangToUtf8(tips[kGpsLamp]);
    {
        frmGPS dialog(nullptr);
        EXPECT_EQ(FromQ(dialog.Label15->text()), tips[kGpsLamp]);
        EXPECT_TRUE(dialog.Label15->isVisibleTo(&dialog));
    }
    const std::string fix = Nmea("GPRMC,120000,A,2330.000,S,04630.000,W,0,0,,,") + "\r\n";
    peer->write(fix.data(), static_cast<qint64>(fix.size()));
    peer->flush();
    ASSERT_TRUE(PumpUntil([&] { return peer->bytesToWrite() == 0; }));
    ASSERT_TRUE(TickUntil([&] { return lamps.colour[kGpsLamp] == kLampBright; }, 10));
    EXPECT_TRUE(Has(tips[kGpsLamp], L("GPS: Conectado a 127.0.0.1:"))) << LangToUtf8(tips[kGpsLamp]);
    EXPECT_FALSE(Has(tips[kGpsLamp], L("nada recebido")));
    // The flash lasts its second through the ticks (0.2 s each) after it.
    for (int i = 0; i < 3; ++i) {
        Tick();
        EXPECT_EQ(lamps.colour[kGpsLamp], kLampBright) << "tick " << i << " after the fix";
    }
    EXPECT_TRUE(TickUntil([&] { return lamps.colour[kGpsLamp] == kLampDarkGreen; }, 10)) << "heard: idle after its light";
    GPSstatus = 0;
    StartLivePositions();
}

// The position channel's destination named by a host whose name server never answers: opening
// returns at once and every tick of the poll timer runs, the lamps closed and their tips counting
// the wait; after 10 s the lookup has failed and is tried again on the links' back-off. A late
// answer of the first lookup is not taken; the retry's answer opens the channel. A name the
// server does not know is told with the reason.
TEST_F(Links, ChannelDestinationWhoseLookupStallsNeverHoldsTheTicks) {
    std::vector<std::pair<std::string, HostAnswer>> lookups;
    SetHostLookup([&lookups](const std::string& name, HostAnswer answer) { lookups.push_back({name, std::move(answer)}); });
    AprsMode = 0;
    GPSstatus = gpsbit::Share | gpsbit::SendOwn;
    GPSudp = "peer.example";
    GPSport = FreePort();
    StartLivePositions();
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].first, "peer.example");
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), L("Resolvendo peer.example..."));
    EXPECT_EQ(tips[kTxLamp], L("Canal Multicast: Resolvendo peer.example..., sem resposta há 0 s"));
    // The window's events go on: a zero timer counts the event rounds between the ticks.
    int rounds = 0;
    QTimer round;
    QObject::connect(&round, &QTimer::timeout, [&rounds] { ++rounds; });
    round.start(0);
    for (int i = 0; i < 48; ++i) Tick();  // 9.6 s
    round.stop();
    EXPECT_EQ(ticks, 48) << "every tick ran";
    EXPECT_GE(rounds, 48) << "events ran after every tick";
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_EQ(tips[kTxLamp], L("Canal Multicast: Resolvendo peer.example..., sem resposta há 9 s")) << LangToUtf8(tips[kTxLamp]);
    EXPECT_EQ(tips[kRxLamp], tips[kTxLamp]);
    EXPECT_EQ(lamps.colour[kTxLamp], kLampDarkRed);
    EXPECT_EQ(lamps.colour[kRxLamp], kLampDarkRed);
    ASSERT_TRUE(TickUntil([] { return StatusText() == L("Resolvendo peer.example...Erro !"); }, 3));
    EXPECT_TRUE(Has(tips[kTxLamp], L("Canal Multicast: Nova tentativa em 5 s"))) << LangToUtf8(tips[kTxLamp]);
    EXPECT_TRUE(Has(tips[kTxLamp], L("Resolvendo peer.example...Erro ! (o servidor de nomes não respondeu em 10 s)")));
    EXPECT_EQ(lookups.size(), 1u);
    const int failedAt = ticks;
    ASSERT_TRUE(TickUntil([&] { return lookups.size() == 2; }, 27));
    EXPECT_GE(ticks - failedAt, 24) << "not before the wait";
    lookups[0].second("127.0.0.2", "");  // the first lookup's late answer
    EXPECT_FALSE(UdpChannelOpen());
    lookups[1].second("127.0.0.2", "");
    EXPECT_TRUE(UdpChannelOpen());
    EXPECT_EQ(UdpDestination(), "127.0.0.2");
    EXPECT_FALSE(Has(tips[kTxLamp], L("Nova tentativa")));
    EXPECT_TRUE(Has(tips[kTxLamp], L("Último erro: "))) << "the last failure stays readable";
    EXPECT_TRUE(TickUntil([&] { return lamps.colour[kTxLamp] == kLampDarkGreen; }, 10));

    // An unknown name, answered from the event loop: told with the reason, tried again.
    SetHostLookup([](const std::string&, HostAnswer answer) {
        QTimer::singleShot(0, [answer] { answer("", L("servidor não encontrado")); });
    });
    GPSudp = "nowhere.example";
    StartLivePositions();
    EXPECT_EQ(StatusText(), L("Resolvendo nowhere.example..."));
    QCoreApplication::processEvents();
    EXPECT_EQ(StatusText(), L("Resolvendo nowhere.example...Erro !"));
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_TRUE(Has(tips[kTxLamp], L("Nova tentativa em 5 s")));
    EXPECT_TRUE(Has(tips[kTxLamp], L("Resolvendo nowhere.example...Erro ! (servidor não encontrado)")));
    SetHostLookup(nullptr);
    GPSstatus = 0;
    StartLivePositions();
    EXPECT_EQ(tips[kTxLamp], "") << "a channel no longer used tells nothing";
}

// A port another program holds when the channel opens is told in the lamps' tips and in the GPS
// options dialog and tried again on the links' back-off (5 s, then 10 s); once it is freed, the
// next retry binds it.
TEST_F(Links, ChannelPortTakenAtStartUpIsBoundOnTheNextRetryOnceFreed) {
    auto other = std::make_unique<TakenUdpPort>();
    ASSERT_NE(other->port, 0);
    AprsMode = 0;
    GPSstatus = gpsbit::Share | gpsbit::SendOwn;
    GPSudp = "127.0.0.1";
    GPSport = other->port;
    StartLivePositions();
    const std::string told = L("Erro no canal Multicast: porta ") + std::to_string(GPSport) + L(" em uso");
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_EQ(StatusText(), told);
    EXPECT_TRUE(Has(tips[kTxLamp], L("Canal Multicast: Nova tentativa em 5 s"))) << LangToUtf8(tips[kTxLamp]);
    EXPECT_TRUE(Has(tips[kTxLamp], told));
    EXPECT_TRUE(Has(tips[kRxLamp], told));
    {
        frmGPS dialog(nullptr);
        EXPECT_TRUE(Has(FromQ(dialog.Label16->text()), told)) << LangToUtf8(FromQ(dialog.Label16->text()));
        EXPECT_TRUE(Has(FromQ(dialog.Label16->text()), L("Nova tentativa em 5 s")));
        EXPECT_TRUE(dialog.Label16->isVisibleTo(&dialog));
        // The dialog shows it: text drawn where the label lies.
        dialog.show();
        const QImage shot = GrabAndSave(dialog, "frmGPS_channel_retry.png");
        const QRect at(dialog.Label16->mapTo(&dialog, QPoint(0, 0)), dialog.Label16->size());
        int ink = 0;
        for (int y = at.top(); y <= at.bottom() && y < shot.height(); ++y)
            for (int x = at.left(); x <= at.right() && x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 110) ++ink;
        EXPECT_GT(ink, 40) << "the channel's note drawn in the dialog";
        dialog.reject();
    }
    // Still held at the first retry: told again, the wait doubled.
    ASSERT_TRUE(TickUntil([&] { return Has(tips[kTxLamp], L("Nova tentativa em 10 s")); }, 27));
    EXPECT_GE(ticks, 24) << "not before the wait";
    EXPECT_FALSE(UdpChannelOpen());
    EXPECT_EQ(lamps.colour[kTxLamp], kLampDarkRed);
    other.reset();  // the other program ends
    const int freedAt = ticks;
    ASSERT_TRUE(TickUntil([] { return UdpChannelOpen(); }, 52));
    EXPECT_GE(ticks - freedAt, 49) << "bound on the retry, not before";
    EXPECT_FALSE(Has(tips[kTxLamp], L("Nova tentativa")));
    EXPECT_TRUE(Has(tips[kTxLamp], told)) << "the last failure stays readable";
    EXPECT_TRUE(TickUntil([&] { return lamps.colour[kTxLamp] == kLampDarkGreen; }, 10));
    GPSstatus = 0;
    StartLivePositions();
}

namespace {
// One link of the live sources as the tests below drive it: started against a loopback port, the
// lamp whose tip tells it, and its words.
struct LinkRow {
    const char* what;
    int lamp;
    std::string waitPrefix;  // the tip's words before the seconds left
    std::function<void(quint16 port)> start;
    std::function<bool()> open;  // the link is open (and, for the feed, the peer showed its kind)
    std::string greeting;        // what the peer sends once connected
};

std::vector<LinkRow> TcpLinkRows() {
    return {
        {"APRS feed", kRxLamp, "APRS: Nova tentativa em ",
         [](quint16 port) {
             AprsPort = port;
             AprsServerKind = 1;
             ConnectAprs();
         },
         [] { return AprsListening(); }, "# test server\r\n"},
        {"GPS over TCP", kGpsLamp, "GPS: Nova tentativa em ",
         [](quint16 port) {
             AprsMode = 0;
             GPSstatus = gpsbit::Receiver | gpsbit::Tcp;
             GPSunit = 1;
             LocalGPSHost = "127.0.0.1";
             LocalGPSport = port;
             StartLivePositions();
         },
         [] { return GpsSocketOpen(); }, ""},
    };
}
}  // namespace

// The wait before the next try counts down in the tips and the dialogs, for each link: the feed,
// the GPS receiver over TCP (both refused) and the position channel (its port taken).
TEST_F(Links, TheWaitBeforeTheNextTryCountsDown) {
    std::vector<LinkRow> rows = TcpLinkRows();
    auto taken = std::make_shared<std::unique_ptr<TakenUdpPort>>();
    rows.push_back({"position channel", kTxLamp, "Canal Multicast: Nova tentativa em ",
                    [taken](quint16) {
                        *taken = std::make_unique<TakenUdpPort>();
                        AprsMode = 0;
                        GPSstatus = gpsbit::Share | gpsbit::SendOwn;
                        GPSudp = "127.0.0.1";
                        GPSport = (*taken)->port;
                        StartLivePositions();
                    },
                    [] { return UdpChannelOpen(); }, ""});
    for (const LinkRow& row : rows) {
        SCOPED_TRACE(row.what);
        row.start(FreePort());
        ASSERT_TRUE(ConnectsThrough());
        Tick();
        EXPECT_TRUE(Has(tips[row.lamp], L(row.waitPrefix.c_str()) + "5 s")) << LangToUtf8(tips[row.lamp]);
        for (int i = 0; i < 10; ++i) Tick();  // 2.2 s since the failure
        EXPECT_TRUE(Has(tips[row.lamp], L(row.waitPrefix.c_str()) + "3 s")) << LangToUtf8(tips[row.lamp]);
        if (row.lamp == kRxLamp) {
            frmAPRS dialog(nullptr);
            EXPECT_TRUE(Has(FromQ(dialog.Label8->text()), L("Nova tentativa em 3 s"))) << LangToUtf8(FromQ(dialog.Label8->text()));
        } else {
            frmGPS dialog(nullptr);
            QLabel* label = row.lamp == kGpsLamp ? dialog.Label15 : dialog.Label16;
            EXPECT_TRUE(Has(FromQ(label->text()), L("Nova tentativa em 3 s"))) << LangToUtf8(FromQ(label->text()));
            dialog.reject();
        }
        for (int i = 0; i < 5; ++i) Tick();  // 3.2 s
        EXPECT_TRUE(Has(tips[row.lamp], L(row.waitPrefix.c_str()) + "2 s")) << LangToUtf8(tips[row.lamp]);
        CloseAprs();
        AprsMode = 1;
        GPSstatus = 0;
        StartLivePositions();
        taken->reset();
    }
}

// A link that failed twice (waits of 5 s, then 10 s) and then opened starts its back-off again from
// the first step when it fails again: the feed (the peer showed its kind) and the GPS receiver over
// TCP, both hung up by the server; the position channel, whose port is taken again when the
// channel opens anew after it was bound.
TEST_F(Links, BackOffStartsAgainOnceALinkHasOpenedAndFailsAgain) {
    for (const LinkRow& row : TcpLinkRows()) {
        SCOPED_TRACE(row.what);
        const quint16 port = FreePort();
        row.start(port);
        auto tickThrough = [&](const std::function<bool()>& done, int n) {
            for (int i = 0; i < n && !done(); ++i) {
                Tick();
                if (AprsLinkConnecting() || GpsSocketConnecting()) ConnectsThrough();
            }
            return done();
        };
        const std::string waits = L(row.waitPrefix.c_str());
        ASSERT_TRUE(tickThrough([&] { return Has(tips[row.lamp], waits + "5 s"); }, 5)) << LangToUtf8(tips[row.lamp]);
        ASSERT_TRUE(tickThrough([&] { return Has(tips[row.lamp], waits + "10 s"); }, 40)) << LangToUtf8(tips[row.lamp]);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
        std::unique_ptr<QTcpSocket> peer;
        ASSERT_TRUE(tickThrough(
            [&] {
                if (!peer && server.hasPendingConnections()) {
                    peer.reset(server.nextPendingConnection());
                    if (!row.greeting.empty()) {
                        peer->write(row.greeting.c_str());
                        peer->flush();
                    }
                }
                return peer && row.open();
            },
            80));
        peer->disconnectFromHost();
        ASSERT_TRUE(tickThrough([&] { return Has(tips[row.lamp], waits); }, 20)) << LangToUtf8(tips[row.lamp]);
        EXPECT_TRUE(Has(tips[row.lamp], waits + "5 s")) << LangToUtf8(tips[row.lamp]);
        CloseAprs();
        GPSstatus = 0;
        AprsMode = 1;
        StartLivePositions();
    }
    // The channel: taken, 5 s, 10 s, freed and bound; then opened anew on a taken port: 5 s.
    auto other = std::make_unique<TakenUdpPort>();
    AprsMode = 0;
    GPSstatus = gpsbit::Share | gpsbit::SendOwn;
    GPSudp = "127.0.0.1";
    GPSport = other->port;
    StartLivePositions();
    EXPECT_TRUE(Has(tips[kTxLamp], L("Canal Multicast: Nova tentativa em 5 s")));
    ASSERT_TRUE(TickUntil([&] { return Has(tips[kTxLamp], L("Canal Multicast: Nova tentativa em 10 s")); }, 30));
    other.reset();
    ASSERT_TRUE(TickUntil([] { return UdpChannelOpen(); }, 55));
    other = std::make_unique<TakenUdpPort>();
    GPSport = other->port;
    StartLivePositions();
    EXPECT_TRUE(Has(tips[kTxLamp], L("Canal Multicast: Nova tentativa em 5 s"))) << LangToUtf8(tips[kTxLamp]);
    GPSstatus = 0;
    StartLivePositions();
}

// The GPS receiver turned off in the GPS options dialog tells nothing of the connection it had.
TEST_F(Links, GpsReceiverTurnedOffIsNoLongerToldConnected) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    AprsMode = 0;
    GPSstatus = gpsbit::Receiver | gpsbit::Tcp;
    GPSunit = 1;
    LocalGPSHost = "127.0.0.1";
    LocalGPSport = server.serverPort();
    StartLivePositions();
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(GpsSocketOpen());
    std::unique_ptr<QTcpSocket> peer;
    ASSERT_TRUE(PumpUntil([&] {
        if (server.hasPendingConnections()) peer.reset(server.nextPendingConnection());
        return peer != nullptr;
    }));
    const std::string fix = Nmea("GPRMC,120000,A,2330.000,S,04630.000,W,0,0,,,") + "\r\n";
    peer->write(fix.data(), static_cast<qint64>(fix.size()));
    peer->flush();
    ASSERT_TRUE(TickUntil([&] { return Has(tips[kGpsLamp], L("GPS: Conectado a 127.0.0.1:")); }, 20)) << LangToUtf8(tips[kGpsLamp]);
    {
        frmGPS dialog(nullptr);
        EXPECT_TRUE(Has(FromQ(dialog.Label15->text()), L("GPS: Conectado a 127.0.0.1:")));
        dialog.Check1->setChecked(false);
        dialog.Command1->click();
    }
    EXPECT_EQ(GPSstatus & gpsbit::Receiver, 0);
    EXPECT_FALSE(GpsSocketOpen());
    Tick();
    EXPECT_EQ(tips[kGpsLamp], "");
    frmGPS again(nullptr);
    EXPECT_EQ(FromQ(again.Label15->text()), "");
    EXPECT_FALSE(again.Label15->isVisibleTo(&again));
    again.reject();
    GPSstatus = 0;
    StartLivePositions();
}

// A host lookup names its reason; a name server that never answers is the deadline's.
TEST(HostLookup, ReasonsOfTheSystemAndOfTheDeadline) {
    struct Case {
        const char* what;
        int error;
        QString text;
        std::string reason;
    };
    for (const Case& c : {Case{"no such name", QHostInfo::HostNotFound, QStringLiteral("Host not found"), L("nome inexistente")},
                          Case{"temporary failure", QHostInfo::UnknownError, QString::fromLocal8Bit(gai_strerror(EAI_AGAIN)),
                               L("falha temporária na resolução de nomes")},
                          Case{"another failure, in the system's words", QHostInfo::UnknownError,
                               QString::fromLocal8Bit(gai_strerror(EAI_MEMORY)), FromQ(QString::fromLocal8Bit(gai_strerror(EAI_MEMORY)))},
                          Case{"an answer without an IPv4 address", QHostInfo::NoError, QString(), L("o nome não tem endereço IPv4")}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(HostLookupReason(c.error, c.text), c.reason);
    }
    // Through a TCP link: a lookup that answers with a reason, and one that never answers.
    std::vector<HostAnswer> pending;
    SetHostLookup([&pending](const std::string& name, HostAnswer answer) {
        if (name == "nowhere.example") answer("", L("nome inexistente"));
        else pending.push_back(std::move(answer));
    });
    TcpLink link;
    ASSERT_TRUE(link.Start("nowhere.example", 8000, 100, 10));
    EXPECT_FALSE(link.Advance(100.2));
    EXPECT_EQ(link.Error(), L("nome inexistente"));
    ASSERT_TRUE(link.Start("silent.example", 8000, 100, 10));
    EXPECT_TRUE(link.Advance(105));
    EXPECT_TRUE(link.Connecting());
    EXPECT_FALSE(link.Advance(110));
    EXPECT_FALSE(link.Connecting());
    EXPECT_EQ(link.Error(), L("o servidor de nomes não respondeu em 10 s"));
    ASSERT_EQ(pending.size(), 1u);
    pending[0]("127.0.0.1", "");  // a late answer changes nothing
    EXPECT_FALSE(link.Connecting());
    EXPECT_FALSE(link.IsOpen());
    SetHostLookup(nullptr);
}
