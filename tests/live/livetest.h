#pragma once
// Shared pieces of the live-position suites: a clean live state (settings at their defaults, no
// source open, a fake clock, lamps recorded), NMEA sentences with their checksum, and a pump that
// lets the sockets of the test's own peers move.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <vector>
#include <functional>
#include <string>

#include "core/busy.h"
#include "core/startsettings.h"
#include "live/aprs.h"
#include "live/gpsreceiver.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "nmeatable.h"

namespace vantrel::test {

// The lamps as the main window would show them.
struct LampBoard {
    std::array<bool, 3> visible{true, true, true};
    std::array<uint32_t, 3> colour{kLampDarkRed, kLampDarkRed, kLampDarkRed};
};

struct LiveEnv {
    LampBoard lamps;
    double now = 1000;  // the fake clock, seconds since midnight
    LiveEnv() {
        CloseGpsLog();
        CloseGpsPort();
        ClosePositionSockets();
        LiveHooks() = LiveSourceHooks{};
        LiveHooks().setLampVisible = [this](int i, bool v) { lamps.visible[static_cast<size_t>(i)] = v; };
        LiveHooks().setLampColour = [this](int i, uint32_t c) { lamps.colour[static_cast<size_t>(i)] = c; };
        SetLiveClock([this] { return now; });
        MainValues = MainWindowValues{};
        NmeaBuffer = NmeaBufferRecord{};
        LastFixTime.clear();
        UnitsMoved = false;
        BusyState = 0;
        GPSstatus = 0;
        GPSserial = 1;
        GPSspeed = 4800;
        GPSunit = 0;
        GPSlog = "GPS.TXT";
        GPSudp = "231.31.31.31";
        GPSport = 3500;
        GPSTTL = 1;
        GPStx = 60;
        GPSdraw = 10;
        GPSplay = 2;
        LocalGPSHost = "127.0.0.1";
        LocalGPSport = 2222;
        GPSdevice.clear();
        AprsMode = 0;
        AprsServerKind = 0;
        SetStatusText("");
        InitNetTables(1, 5, 1);
    }
    ~LiveEnv() {
        CloseGpsLog();
        CloseGpsPort();
        ClosePositionSockets();
        LiveHooks() = LiveSourceHooks{};
        SetLiveClock({});
        SetLivePositionSources(nullptr);
        GPSstatus = 0;
        GPSdevice.clear();
    }
};

// The live state with the GPS receiver on, checksums checked and unit 1 the own unit.
struct GpsReceiverEnv : LiveEnv {
    GpsReceiverEnv() {
        GPSstatus = gpsbit::Receiver | gpsbit::Checksum;
        GPSunit = 1;
    }
};

// A pseudo-terminal: the test writes to the master, the receiver opens the slave's path. Raw, so
// that what the test writes arrives as written.
struct Pty {
    int master = -1, slave = -1;
    std::string path;
    Pty() {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
        termios t{};
        if (slave >= 0 && tcgetattr(slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(slave, TCSANOW, &t);
        }
    }
    ~Pty() { Close(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    void Close() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
        slave = master = -1;
    }
    // Writes all of s to the master; false when the system took less.
    bool Write(const std::string& s) const { return write(master, s.data(), s.size()) == ssize_t(s.size()); }
};

// The points of data/track.gpx.
struct Point {
    double lat, lon;
};
inline const Point kTrack[] = {{-22.41000, -47.15000}, {-22.44250, -47.09500}, {-22.47500, -47.03750},
                               {-22.50500, -46.98000}, {-22.54000, -46.92250}, {-22.58750, -46.86500}};
constexpr int kPoints = 6;

// The sentences of data/<talker>.nmea (README there), without their line ends.
inline std::vector<std::string> LogLines(const std::string& talker) {
    std::ifstream in(std::string(VANTREL_TEST_DATA) + "/" + talker + ".nmea");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The own unit (1) is at the point to 1e-5 degrees.
inline bool AtPoint(const Point& p) {
    return std::fabs(Units[1].Lat - p.lat) < 1e-5 && std::fabs(Units[1].Lon - p.lon) < 1e-5;
}

// The sentence "$" + body + "*" + its two checksum digits (exclusive-or of the body's bytes).
inline std::string Nmea(const std::string& body) { return NmeaSentence(body); }

// Lets events run until done() or timeoutMs passed; the result of done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// Lets events run and polls the GPS receiver and the APRS feed while their connects are pending
// (nothing else is read); true once none is.
inline bool ConnectsThrough(int timeoutMs = 5000) {
    return PumpUntil(
        [] {
            if (GpsSocketConnecting()) PollGps();
            if (AprsLinkConnecting()) PollAprs();
            return !GpsSocketConnecting() && !AprsLinkConnecting();
        },
        timeoutMs);
}

// "!" + the plain APRS position of lon, lat to a hundredth of a minute + ">" (car symbol).
inline std::string AprsPosText(float lon, float lat) {
    auto part = [](double v, int degreeDigits, char plus, char minus) {
        const double a = std::fabs(v);
        int deg = static_cast<int>(a);
        double min = std::round((a - deg) * 6000) / 100;
        if (min >= 60) {
            ++deg;
            min -= 60;
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "%0*d%05.2f%c", degreeDigits, deg, min, v < 0 ? minus : plus);
        return std::string(buf);
    };
    return "!" + part(lat, 2, 'N', 'S') + "/" + part(lon, 3, 'E', 'W') + ">";
}

// Resident size of this process in bytes.
inline double ResidentBytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) : 0;
}

// The live sources, with the time of each own-unit send on a clock of the test.
struct SendCounter : LivePositions {
    std::vector<double> sentAt;
    std::function<double()> clock;
    void SendUnitPosition(int16_t unit) override {
        sentAt.push_back(clock());
        LivePositions::SendUnitPosition(unit);
    }
};

// A poll timer's host that reports the lamp colours.
struct LampHost : PollHost {
    std::function<void(int, uint32_t)> onLamp;
    void SetLampColour(int lamp, uint32_t colour) override {
        if (onLamp) onLamp(lamp, colour);
    }
};

}  // namespace vantrel::test
