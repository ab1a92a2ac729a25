#pragma once
// Shared pieces of the live-position suites: a clean live state (settings at their defaults, no
// source open, a fake clock, lamps recorded), NMEA sentences with their checksum, and a pump that
// lets the sockets of the test's own peers move.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "core/busy.h"
#include "core/startsettings.h"
#include "live/gpsreceiver.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"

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

// The sentence "$" + body + "*" + its two checksum digits (exclusive-or of the body's bytes).
inline std::string Nmea(const std::string& body) {
    unsigned sum = 0;
    for (const char c : body) sum ^= static_cast<unsigned char>(c);
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", sum);
    return "$" + body + "*" + digits;
}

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

}  // namespace vantrel::test
