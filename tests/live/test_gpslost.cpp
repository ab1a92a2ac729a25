// Lost GPS sources and what comes back: a pseudo-terminal behind a symlink closed and replaced,
// a loopback server hanging up and listening again, the retry waits on the fake clock, a silent
// source, devices that do not open; gpsd's watch command with a fake gpsd on loopback, and the
// real gpsd where it is installed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "live/liveio.h"
#include "livetest.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {


// The position carries only the minute, written with two digits. Fix(5) gives 2205.000,S, which is
// 22 degrees 5 minutes south, always at 43 degrees west. Each stage of a test sends a different
// minute, so a position left from an earlier stage cannot pass for the new one.
std::string Fix(int minute) {
    char body[128];
    std::snprintf(body, sizeof body, "GPRMC,080000,A,22%02d.000,S,04300.000,W,0,0,,,", minute);
    return Nmea(body) + "\r\n";
}
// The latitude expected after Fix(minute): south is negative, so minute 30 gives -22.5. The tests
// compare it with == and no tolerance, so the arithmetic has to stay in float and round as the
// program's own conversion does.
float FixLat(int minute) { return -(22 + minute / 60.0f); }

// rfind with position 0 looks at the start of the text only, so this is a prefix test; any reason
// may follow the prefix.
bool ShowsLost() { return StatusText().rfind(L("Erro de conexão GPS"), 0) == 0; }

// The real sources behind a poll timer on the fake clock.
struct Timer {
    // Stands in for the window: a colour set by the timer lands in the test's lamp board, where
    // the tests read it. The lamps pointer is null until the Timer constructor fills it, so
    // nothing may tick before that.
    struct Host : PollHost {
        LampBoard* lamps = nullptr;
        void SetLampColour(int i, uint32_t c) override { lamps->colour[static_cast<size_t>(i)] = c; }
    } host;
    // Held by reference, and the clock lambda also captures the environment by reference, so the
    // environment must be declared before the Timer and outlive it.
    LiveEnv& env;
    PollTimer timer;
    explicit Timer(LiveEnv& e) : env(e), timer(host, [&e] { return e.now; }) {
        host.lamps = &e.lamps;
        // This registers the sources globally, not in this object, so it is done again for each
        // Timer.
        SetLivePositionSources(&TheLivePositions());
    }
    // The clock moves first and the poll follows, so the poll already sees the new time. A large
    // step makes one poll, not several.
    void Tick(double seconds = 0.2) {
        env.now += seconds;
        timer.Tick();
    }
    // Ticks (letting the test's peers run between them) until done; false after timeoutMs.
    bool TickUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
        // Each check of the condition also moves the fake clock by 0.2 s. Waiting here therefore
        // uses up retry waits and silence limits too, and by an amount that depends on how many
        // checks are made.
        return PumpUntil(
            [&] {
                Tick();
                return done();
            },
            timeoutMs);
    }
};

}  // namespace

TEST(GpsLost, PseudoTerminalClosedThenReplacedBehindTheSameLink) {
    GpsReceiverEnv env;
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string link = folder + "gps-receiver";
    auto pty = std::make_unique<Pty>();
    ASSERT_FALSE(pty->path.empty());
    // symlink() fails when the name exists, so a link left by an interrupted run has to go first.
    unlink(link.c_str());
    ASSERT_EQ(symlink(pty->path.c_str(), link.c_str()), 0);
    GPSdevice = link;
    StartLivePositions();
    ASSERT_TRUE(GpsPortOpen());
    Timer t(env);
    ASSERT_TRUE(pty->Write(Fix(10)));
    ASSERT_TRUE(t.TickUntil([] { return Units[1].Lat == FixLat(10); }));

    // The device vanishes: within two ticks the lamp is closed and the status says so.
    pty->Close();
    t.Tick();
    t.Tick();
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
    EXPECT_EQ(StatusText(), L("Erro de conexão GPS: dispositivo removido"));
    EXPECT_FALSE(GpsPortOpen());
    t.Tick(1.5);  // the timer does not turn a lost lamp idle
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);

    // Replugged: a new pseudo-terminal behind the same link, opened after the 5 s wait.
    pty = std::make_unique<Pty>();
    unlink(link.c_str());
    ASSERT_EQ(symlink(pty->path.c_str(), link.c_str()), 0);
    // Counted from whichever of the two ticks noticed the loss, this step reaches 3.5 to 3.7 s,
    // still inside the 5 s wait. The next step of 1.5 s reaches 5.0 to 5.2 s and must open the
    // port.
    t.Tick(2);
    EXPECT_FALSE(GpsPortOpen());
    t.Tick(1.5);
    EXPECT_TRUE(GpsPortOpen());
    ASSERT_TRUE(pty->Write(Fix(20)));
    ASSERT_TRUE(t.TickUntil([] { return Units[1].Lat == FixLat(20); }));
    EXPECT_EQ(env.lamps.colour[0], kLampBright);
    unlink(link.c_str());
}

TEST(GpsLost, RetryWaitDoublesUpToFiveMinutes) {
    GpsReceiverEnv env;
    // The path never exists, so every attempt fails and writes the status text. That text is how
    // the test sees that an attempt was made.
    GPSdevice = TempDir() + "/no-such-receiver";
    StartLivePositions();
    EXPECT_FALSE(GpsPortOpen());
    EXPECT_TRUE(ShowsLost());
    Timer t(env);
    // Waits 5, 10, 20, 40, 80, 160, 300, 300 s: no attempt before each, one right after.
    double wait = 5;
    // Each pass ends 0.1 s after its wait is over, and the next wait counts from there. The first
    // attempt fails at 0 s; 4.5 s is too early and 5.1 s brings the second. The wait is then 10 s,
    // so 14.6 s is too early and 15.2 s brings the third. The last two passes both use 300 s,
    // which shows that the limit holds.
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(wait);
        // Clearing the text is what makes a new failure visible, since it would read the same as
        // the one before.
        SetStatusText("");
        t.Tick(wait - 0.5);
        EXPECT_EQ(StatusText(), "");
        t.Tick(0.6);
        EXPECT_TRUE(ShowsLost());
        wait = std::min(wait * 2, 300.0);
    }
}

TEST(GpsLost, DevicesThatDoNotOpenSayWhy) {
    const std::string folder = TempDir() + "/Área de Trabalho/";
    QDir().mkpath(QString::fromStdString(folder));
    const std::string fifo = folder + "gps-fifo";
    unlink(fifo.c_str());
    // Nobody ever opens this FIFO for writing. A plain blocking open for reading would wait for a
    // writer and hang the test, so the program must get past it without blocking.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string plain = folder + "plain.txt";
    std::ofstream(plain) << "$GPRMC\r\n";
    // A folder, a FIFO, a regular file, a name too long for the system and a missing file: each
    // fails for a different reason, but all must end in the same lamp and status form.
    for (const std::string& device : {folder, fifo, plain, "/dev/" + std::string(4096, 'x'), folder + "missing"}) {
        SCOPED_TRACE(device.substr(0, 80));
        GpsReceiverEnv env;
        GPSdevice = device;
        StartLivePositions();
        EXPECT_FALSE(GpsPortOpen());
        EXPECT_TRUE(env.lamps.visible[0]);
        EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
        // "Erro de conexão GPS: " and the system's reason.
        const std::string prefix = L("Erro de conexão GPS") + ": ";
        EXPECT_EQ(StatusText().rfind(prefix, 0), 0u) << StatusText();
        EXPECT_GT(StatusText().size(), prefix.size());
        // In the program's words, never the system's English text.
        const std::string reason = StatusText().substr(std::min(prefix.size(), StatusText().size()));
        EXPECT_EQ(ErrnoOfText(ToQ(reason)), 0) << reason;
        if (device == folder + "missing") {
            EXPECT_EQ(reason, L("Arquivo ou pasta inexistente"));
        }
        if (device == plain) {
            EXPECT_EQ(reason, L("não é uma porta serial"));
        }
        EXPECT_FALSE(PollGps());
    }
    unlink(fifo.c_str());
}

TEST(GpsLost, SilentSourceLooksClosedUntilBytesCome) {
    GpsReceiverEnv env;
    Pty pty;
    GPSdevice = pty.path;
    StartLivePositions();
    ASSERT_TRUE(GpsPortOpen());
    Timer t(env);
    // Steps of 1.2 s and 40 times 0.2 s make 9.2 s of silence, just under the 10 s limit. Ten more
    // ticks make 11.2 s, which is why the note looked for below starts its number with 1.
    t.Tick(1.2);
    EXPECT_EQ(env.lamps.colour[0], kLampDarkGreen);
    for (int i = 0; i < 40; ++i) t.Tick();
    EXPECT_EQ(env.lamps.colour[0], kLampDarkGreen);  // 10 s not yet passed
    EXPECT_EQ(SourceNote(livenote::Gps), "") << "nothing to tell yet";
    for (int i = 0; i < 10; ++i) t.Tick();
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
    // Silence changes only the lamp and the note. The port stays open, so bytes that come later
    // are still read without a reconnect.
    EXPECT_TRUE(GpsPortOpen());
    // The tip says how long nothing came, as the APRS feed does.
    EXPECT_EQ(SourceNote(livenote::Gps).rfind(L("GPS: Porta aberta, nada recebido há 1"), 0), 0u)
        << LangToUtf8(SourceNote(livenote::Gps));
    ASSERT_TRUE(pty.Write("$GPG"));  // bytes, no sentence yet
    ASSERT_TRUE(t.TickUntil([&] { return env.lamps.colour[0] != kLampDarkRed; }));
    EXPECT_EQ(env.lamps.colour[0], kLampDarkGreen);
    EXPECT_EQ(SourceNote(livenote::Gps), "") << "heard again: nothing to tell";
}

TEST(GpsLost, ServerHangsUpThenListensAgain) {
    GpsReceiverEnv env;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    GPSstatus |= gpsbit::Tcp;
    LocalGPSport = server.serverPort();
    StartLivePositions();
    ASSERT_TRUE(ConnectsThrough());
    ASSERT_TRUE(GpsSocketOpen());
    Timer t(env);
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    // Qt makes the socket a child of the server, while this pointer deletes it too. Declared after
    // the server, it goes first and detaches itself, so it is not deleted twice.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    peer->write(QByteArray::fromStdString(Fix(30)));
    ASSERT_TRUE(t.TickUntil([] { return Units[1].Lat == FixLat(30); }));

    peer->disconnectFromHost();
    peer->waitForDisconnected(1000);
    // The condition is never true, so this simply runs the event loop for 50 ms and lets the
    // client side learn of the hang-up before the ticks look for it.
    PumpUntil([] { return false; }, 50);
    t.Tick();
    t.Tick();
    EXPECT_EQ(env.lamps.colour[0], kLampDarkRed);
    EXPECT_TRUE(ShowsLost()) << StatusText();
    EXPECT_FALSE(GpsSocketOpen());

    // The server has kept listening, so only the retry wait holds the client back: 4.0 to 4.2 s
    // have passed since the loss was noticed. The next step brings 5.2 to 5.4 s, past the 5 s
    // wait.
    t.Tick(4);
    EXPECT_FALSE(server.hasPendingConnections());
    t.Tick(1.2);
    ASSERT_TRUE(ConnectsThrough());
    EXPECT_TRUE(GpsSocketOpen());
    ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
    peer.reset(server.nextPendingConnection());
    peer->write(QByteArray::fromStdString(Fix(40)));
    ASSERT_TRUE(t.TickUntil([] { return Units[1].Lat == FixLat(40); }));
}

// ---- gpsd ----

namespace {

// Compared byte for byte with all that the server received, including the closing newline, so a
// second watch or any stray byte fails the tests.
const char* const kWatch = "?WATCH={\"enable\":true,\"nmea\":true}\n";

// A fake gpsd: greets (unless told not to), and sends its NMEA only once the exact watch
// command came.
struct FakeGpsd {
    QTcpServer server;
    // Declared after the server so that it is destroyed before its Qt parent.
    std::unique_ptr<QTcpSocket> peer;
    std::string received;
    bool greet = true;
    std::string before;  // sent before the watch came (junk a server might send)
    FakeGpsd() { server.listen(QHostAddress::LocalHost, 0); }
    // Lets the server side run; true once the watch came.
    bool Serve() {
        // Only the first connection is taken, and the greeting and the junk go out once, at that
        // moment. Both greet and before must be set before the first call.
        if (!peer && server.hasPendingConnections()) {
            peer.reset(server.nextPendingConnection());
            if (greet)
                peer->write("{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,"
                            "\"proto_minor\":14}\n");
            if (!before.empty()) peer->write(QByteArray::fromStdString(before));
        }
        if (!peer) return false;
        // The command may arrive in pieces over several calls, so the search runs over everything
        // gathered so far.
        received += peer->readAll().toStdString();
        return received.find(kWatch) != std::string::npos;
    }
    // Call it only after Serve() has returned true, since peer is null until a client was taken.
    // The JSON line ahead of the NMEA makes the client skip a report it cannot use as a position.
    void Send(const std::string& s) {
        peer->write("{\"class\":\"TPV\",\"mode\":3}\n");
        peer->write(QByteArray::fromStdString(s));
    }
};

}  // namespace

TEST(Gpsd, FakeGpsdSendsOnlyAfterTheWatch) {
    struct Case {
        const char* what;
        int32_t bits;
        bool greet;
        std::string before;
    };
    // Every case must bring exactly one watch. With the Gpsd bit it has to come even without a
    // greeting, as the second case shows; with the Tcp bit alone, the greeting is what brings it.
    const std::vector<Case> cases = {
        {"gpsd mode", gpsbit::Tcp | gpsbit::Gpsd, true, ""},
        {"gpsd mode, never greets", gpsbit::Tcp | gpsbit::Gpsd, false, ""},
        {"TCP client meets the greeting", gpsbit::Tcp, true, ""},
        {"gpsd mode, 1 MB of JSON first", gpsbit::Tcp | gpsbit::Gpsd, true,
         std::string(1 << 20, ' ') + "{\"class\":\"DEVICES\"}\n"},
        {"gpsd mode, NMEA before the watch", gpsbit::Tcp | gpsbit::Gpsd, true, Fix(5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GpsReceiverEnv env;
        FakeGpsd gpsd;
        gpsd.greet = c.greet;
        gpsd.before = c.before;
        GPSstatus |= c.bits;
        LocalGPSport = gpsd.server.serverPort();
        StartLivePositions();
        ASSERT_TRUE(ConnectsThrough());
        ASSERT_TRUE(GpsSocketOpen());
        Timer t(env);
        ASSERT_TRUE(t.TickUntil([&] { return gpsd.Serve(); }, 5000)) << gpsd.received;
        EXPECT_EQ(gpsd.received, kWatch);
        gpsd.Send(Fix(50));
        // Fix(50) differs from the Fix(5) sent early in the last case, so only the sentence sent
        // after the watch can satisfy this.
        EXPECT_TRUE(t.TickUntil([&] {
            gpsd.Serve();
            return Units[1].Lat == FixLat(50);
        }, 5000));
        EXPECT_TRUE(GpsSocketOpen());
    }
}

TEST(Gpsd, TcpClientWithoutGreetingSendsNothing) {
    GpsReceiverEnv env;
    FakeGpsd server;
    server.greet = false;
    GPSstatus |= gpsbit::Tcp;
    LocalGPSport = server.server.serverPort();
    StartLivePositions();
    Timer t(env);
    // The counterpart of the greeting case above: with neither the Gpsd bit nor a greeting, the
    // client must stay quiet, as an ordinary NMEA server expects no commands.
    for (int i = 0; i < 10; ++i) {
        t.Tick();
        server.Serve();
        PumpUntil([] { return false; }, 10);
    }
    EXPECT_EQ(server.received, "");
}

TEST(Gpsd, RealGpsdFollowsThePseudoTerminal) {
    const QString gpsdProgram = QStandardPaths::findExecutable(QStringLiteral("gpsd"), {"/usr/sbin", "/sbin"});
    if (gpsdProgram.isEmpty()) GTEST_SKIP() << "gpsd is not installed (Debian package gpsd)";
    Pty pty;
    ASSERT_FALSE(pty.path.empty());
    int32_t port = 0;
    {
        // Listening on port 0 makes the system pick a free port. The block ends the probe, which
        // frees the port for gpsd to take.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QProcess gpsd;
    // -N keeps gpsd in the foreground, so the process started here is the one killed at the end;
    // -n makes it read the receiver without waiting for a client.
    gpsd.start(gpsdProgram, {"-N", "-n", "-S", QString::number(port), QString::fromStdString(pty.path)});
    ASSERT_TRUE(gpsd.waitForStarted(5000));
    GpsReceiverEnv env;
    GPSstatus |= gpsbit::Tcp | gpsbit::Gpsd;
    LocalGPSport = port;
    // A started process need not be listening yet, so the whole start is repeated until a
    // connection holds.
    ASSERT_TRUE(PumpUntil([&] {
        StartLivePositions();
        ConnectsThrough();
        return GpsSocketOpen();
    }, 10000));
    Timer t(env);
    // gpsd relays what the receiver gives: the gpsbabel log of the sample track, point by point.
    const std::vector<std::string> lines = LogLines("gp");
    ASSERT_EQ(lines.size(), size_t(3 * kPoints));
    for (int i = 0; i < kPoints; ++i) {
        SCOPED_TRACE(i);
        // The three sentences of a point are sent again on every check until the unit stands
        // there, so a loss while gpsd is still settling does not matter. Five ticks of 0.2 s on
        // the fake clock go with 200 ms of real sleep.
        EXPECT_TRUE(PumpUntil([&] {
            EXPECT_TRUE(pty.Write(lines[3 * i] + "\r\n" + lines[3 * i + 1] + "\r\n" + lines[3 * i + 2] + "\r\n"));
            for (int k = 0; k < 5; ++k) {
                t.Tick();
                QThread::msleep(40);
            }
            return AtPoint(kTrack[i]);
        }, 15000));
    }
    gpsd.kill();
    gpsd.waitForFinished(3000);
}

TEST(Gpsd, GreetingCutAtEveryByteGetsOneWatch) {
    const std::string greeting =
        "{\"class\":\"VERSION\",\"release\":\"3.22\",\"rev\":\"3.22\",\"proto_major\":3,\"proto_minor\":14}\n";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    for (const int32_t bits : {gpsbit::Tcp, gpsbit::Tcp | gpsbit::Gpsd}) {
        // The cut runs from 1 to one byte short of the length, so both pieces always hold
        // something; the last cut leaves only the newline for the second.
        for (size_t cut = 1; cut < greeting.size(); ++cut) {
            SCOPED_TRACE((bits & gpsbit::Gpsd ? "gpsd mode, cut at " : "TCP client, cut at ") + std::to_string(cut));
            GpsReceiverEnv env;
            GPSstatus |= bits;
            LocalGPSport = server.serverPort();
            StartLivePositions();
            ASSERT_TRUE(ConnectsThrough());
            ASSERT_TRUE(GpsSocketOpen());
            ASSERT_TRUE(PumpUntil([&] { return server.hasPendingConnections(); }));
            std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
            std::string received;
            // Runs for the full time given, since its condition is never true. It polls the GPS
            // source directly, without a Timer, so the fake clock stands still and no retry or
            // silence limit can interfere.
            auto serve = [&](int ms) {
                PumpUntil(
                    [&] {
                        PollGps();
                        received += peer->readAll().toStdString();
                        return false;
                    },
                    ms);
            };
            peer->write(greeting.substr(0, cut).data(), static_cast<qint64>(cut));
            peer->flush();
            serve(15);  // the first piece read on its own
            peer->write(greeting.substr(cut).data(), static_cast<qint64>(greeting.size() - cut));
            peer->flush();
            serve(15);
            ASSERT_TRUE(PumpUntil([&] {
                serve(5);
                return received.size() >= std::strlen(kWatch);
            }, 2000));
            // The wait above stops as soon as one command's length has come; this extra time lets
            // a wrongly sent second watch show up before the comparison.
            serve(10);
            EXPECT_EQ(received, kWatch) << "one watch";
            // The greeting again on the same connection asks nothing more.
            peer->write(greeting.data(), static_cast<qint64>(greeting.size()));
            serve(15);
            EXPECT_EQ(received, kWatch);
        }
    }
}
