/*
 * Keeps what the live sources share: a replaceable clock and host lookup, the socket library flag,
 * the application's hooks, and the look and tool tips of the three lamps. A lamp's look is worked
 * out anew from GPSstatus, AprsMode and the open state of its sources, so a source that changes
 * only has to call RefreshLamp. Lighting a lamp stores an end time in MainValues.LampUntil, and
 * while that is above 0 RefreshLamp leaves the colour alone.
 */
#include "live/livestate.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QString>

#include <array>

#include "core/helpers.h"
#include "core/text.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "live/aprs.h"
#include "live/gpsreceiver.h"
#include "live/liveio.h"
#include "live/udpchannel.h"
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

// Values of 0 or less all become 1, so this returns true every time; StopPolling sets the flag
// back to 0.
bool StartWinsock() {
    if (WinsockStarted <= 0) WinsockStarted = 1;
    return WinsockStarted > 0;
}

namespace {
HostLookup g_lookup;

// The first IPv4 address of an answer, "" when it holds none.
std::string FirstIpv4(const QHostInfo& info) {
    if (info.error() != QHostInfo::NoError) return {};
    for (const QHostAddress& a : info.addresses()) {
        bool ipv4 = false;
        const quint32 v = a.toIPv4Address(&ipv4);
        // toIPv4Address also accepts an IPv4-mapped IPv6 address; rebuilding from the number gives
        // the plain dotted form for both.
        if (ipv4) return QHostAddress(v).toString().toStdString();
    }
    return {};
}

// An address text as itself: true, with address "" when it is no IPv4 one.
bool LiteralAddress(const QString& host, std::string& address) {
    QHostAddress literal;
    if (!literal.setAddress(host)) return false;
    bool ipv4 = false;
    const quint32 v = literal.toIPv4Address(&ipv4);
    // An IPv6 literal still returns true with an empty address, so ResolveHost answers "" without
    // asking the system.
    address = ipv4 ? QHostAddress(v).toString().toStdString() : std::string();
    return true;
}

// What receives the system's answers: lives for the run on the thread of the first lookup.
QObject& LookupContext() {
    // Never deleted: Qt drops the answer of a lookup whose context object is gone.
    static QObject* context = new QObject;
    return *context;
}
}  // namespace

std::string ResolveHost(const std::string& name) {
    const QString host = QString::fromStdString(name).trimmed();
    if (host.isEmpty()) return {};
    std::string address;
    if (LiteralAddress(host, address)) return address;
    return FirstIpv4(QHostInfo::fromName(host));
}

void LookUpHost(const std::string& name, HostAnswer answer) {
    if (g_lookup) {
        // An installed lookup gets the name as given; trimming happens only on the system's path.
        g_lookup(name, std::move(answer));
        return;
    }
    const QString host = QString::fromStdString(name).trimmed();
    QHostInfo::lookupHost(host, &LookupContext(), [answer = std::move(answer)](const QHostInfo& info) {
        const std::string address = FirstIpv4(info);
        answer(address, address.empty() ? HostLookupReason(info.error(), info.errorString()) : std::string());
    });
}

void SetHostLookup(HostLookup lookup) { g_lookup = std::move(lookup); }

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
    // An absolute time on LiveClock: armed at 43200 for 1.5 seconds, the lamp is due at 43201.5.
    MainValues.LampUntil[static_cast<size_t>(lamp)] = LiveClock() + seconds;
}

namespace {
// One source's part in a lamp.
struct LampSource {
    // Set from the mode bits, while open tells whether the link stands; in use without open is
    // what turns a lamp dark red.
    bool inUse = false;
    bool open = false;
};

// The sources of lamp i.
std::array<LampSource, 2> LampSources(int lamp) {
    const bool replay = (GPSstatus & gpsbit::Replay) != 0;
    std::array<LampSource, 2> s{};
    switch (lamp) {
    case kGpsLamp: s[0] = {!replay && (GPSstatus & gpsbit::Receiver) != 0, GpsReceiverOpen()}; break;
    case kTxLamp: s[0] = {!replay && (GPSstatus & (gpsbit::SendOwn | gpsbit::Share)) != 0, UdpChannelOpen()}; break;
    case kRxLamp:
        s[0] = {!replay && (GPSstatus & gpsbit::Share) != 0, UdpChannelOpen()};
        // Replay is left out of this test, so the APRS feed keeps the Rx lamp in use during a log
        // replay.
        s[1] = {(AprsMode & 1) != 0 && AprsConnected(), AprsLinkOpen()};
        break;
    default: break;
    }
    return s;
}
}  // namespace

bool LampInUse(int lamp) {
    for (const LampSource& s : LampSources(lamp))
        if (s.inUse) return true;
    return false;
}

uint32_t LampRestingColour(int lamp) {
    bool used = false;
    for (const LampSource& s : LampSources(lamp)) {
        // One closed source outweighs an open one: with Share set, the UDP channel open and the
        // APRS feed in use but its link down, the Rx lamp is dark red; once that link opens it
        // turns dark green.
        if (s.inUse && !s.open) return kLampDarkRed;
        used = used || s.inUse;
    }
    return used ? kLampDarkGreen : kLampDarkRed;  // a lamp no source uses keeps the colour it opens with
}

void RefreshLamp(int lamp) {
    if (lamp < 0 || lamp > 2) return;
    if (lamp != kGpsLamp) ShowLamp(lamp, LampInUse(lamp));
    if (MainValues.LampUntil[static_cast<size_t>(lamp)] <= 0) ColourLamp(lamp, LampRestingColour(lamp));
}

void RefreshLamps() {
    for (int lamp = 0; lamp < 3; ++lamp) RefreshLamp(lamp);
}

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
    // The note is stored before this check, so LampTip and SourceNote have it even with no hook
    // set.
    if (!LiveHooks().setLampTip) return;
    if (source == livenote::Gps) LiveHooks().setLampTip(kGpsLamp, LampTip(kGpsLamp));
    if (source == livenote::Udp) LiveHooks().setLampTip(kTxLamp, LampTip(kTxLamp));
    // A Udp note reaches both the Tx and the Rx tip, an Aprs note only the Rx tip.
    if (source != livenote::Gps) LiveHooks().setLampTip(kRxLamp, LampTip(kRxLamp));
}

const std::string& SourceNote(int source) {
    // The return is a reference, so the empty result needs a string that outlives the call.
    static const std::string none;
    return source >= 0 && source <= 2 ? g_notes[static_cast<size_t>(source)] : none;
}

}  // namespace vantrel
