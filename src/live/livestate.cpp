#include "live/livestate.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QString>

#include <array>

#include "core/helpers.h"
#include "core/sysprobe.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "network/unitnames.h"

namespace vantrel {

int32_t WinsockStarted = 0;

namespace {
std::function<double()> g_clock;

}  // namespace

LiveSourceHooks& LiveHooks() {
    static LiveSourceHooks hooks;
    return hooks;
}

double LiveClock() { return g_clock ? g_clock() : TimerSeconds(); }
void SetLiveClock(std::function<double()> clock) { g_clock = std::move(clock); }

bool StartWinsock() {
    if (WinsockStarted <= 0) WinsockStarted = 1;
    return WinsockStarted > 0;
}

std::string ResolveHost(const std::string& name) {
    const QString host = QString::fromStdString(name).trimmed();
    if (host.isEmpty()) return {};
    QHostAddress literal;
    if (literal.setAddress(host)) {
        bool ipv4 = false;
        literal.toIPv4Address(&ipv4);
        return ipv4 ? QHostAddress(literal.toIPv4Address()).toString().toStdString() : std::string();
    }
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError) return {};
    for (const QHostAddress& a : info.addresses()) {
        bool ipv4 = false;
        const quint32 v = a.toIPv4Address(&ipv4);
        if (ipv4) return QHostAddress(v).toString().toStdString();
    }
    return {};
}

int16_t FindUnitByName(const std::string& text) {
    // Names are code page 1252 bytes; their letters compare as Latin-1 ones.
    return FindUnitNamed(text, 1);
}

void ShowLamp(int lamp, bool visible) {
    if (LiveHooks().setLampVisible) LiveHooks().setLampVisible(lamp, visible);
}

void ColourLamp(int lamp, uint32_t colour) {
    if (LiveHooks().setLampColour) LiveHooks().setLampColour(lamp, colour);
}

void LightLamp(int lamp, double seconds) {
    ColourLamp(lamp, kLampBright);
    ArmLamp(lamp, seconds);
}

void ArmLamp(int lamp, double seconds) {
    if (lamp < 0 || lamp > 2) return;
    MainValues.LampUntil[static_cast<size_t>(lamp)] = LiveClock() + seconds;
}

bool AprsSocketOpen() { return LiveHooks().aprsSocketOpen && LiveHooks().aprsSocketOpen(); }

namespace {
std::array<std::string, 3> g_notes;
}  // namespace

std::string LampTip(int lamp) {
    switch (lamp) {
    case kGpsLamp: return g_notes[livenote::Gps];
    case kTxLamp: return g_notes[livenote::Udp];
    case kRxLamp: {
        const std::string& udp = g_notes[livenote::Udp];
        const std::string& aprs = g_notes[livenote::Aprs];
        return udp.empty() ? aprs : aprs.empty() ? udp : udp + "\n" + aprs;
    }
    default: return {};
    }
}

void SetSourceNote(int source, const std::string& text) {
    if (source < 0 || source > 2) return;
    g_notes[static_cast<size_t>(source)] = text;
    if (!LiveHooks().setLampTip) return;
    if (source == livenote::Gps) LiveHooks().setLampTip(kGpsLamp, LampTip(kGpsLamp));
    if (source == livenote::Udp) LiveHooks().setLampTip(kTxLamp, LampTip(kTxLamp));
    if (source != livenote::Gps) LiveHooks().setLampTip(kRxLamp, LampTip(kRxLamp));
}

const std::string& SourceNote(int source) {
    static const std::string none;
    return source >= 0 && source <= 2 ? g_notes[static_cast<size_t>(source)] : none;
}

}  // namespace vantrel
