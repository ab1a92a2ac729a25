#include "live/udpchannel.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "geo/dmsangle.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/gpsreceiver.h"
#include "live/liveio.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"

namespace vantrel {

std::string GPSpeers;
bool MonitorOpen = false;

std::function<void(int, const std::string&)>& MonitorSink() {
    static std::function<void(int, const std::string&)> sink;
    return sink;
}

namespace {

UdpLink g_udp;
std::string g_dest;
// The accepted senders of this opening: address and mask pairs.
std::vector<std::pair<uint32_t, uint32_t>> g_peers;
bool g_peersKnown = false;

constexpr size_t kMonitorPadTo = 68;

std::string TrimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Characters from 1-based position `from`, at most count.
std::string Chars(const std::string& s, size_t from, size_t count) {
    return from >= 1 && from - 1 < s.size() ? s.substr(from - 1, count) : std::string();
}

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

std::string LocalTimeText() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString(); }

// LastFixTime when it is a whole "hh:mm:ss", else "00:00:00": the datagram's time field is 8 bytes.
std::string FixTimeOrZero() { return LastFixTime.size() == 8 ? LastFixTime : std::string("00:00:00"); }

bool IsDottedAddress(const std::string& text, uint32_t* value = nullptr) {
    QHostAddress a;
    if (!a.setAddress(QString::fromStdString(text)) || a.protocol() != QAbstractSocket::IPv4Protocol) return false;
    if (value) *value = a.toIPv4Address();
    return true;
}

uint32_t MaskOf(int bits) { return bits <= 0 ? 0u : bits >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - bits)) - 1); }

// The accepted senders: GPSpeers, or the subnets of this computer's interfaces and loopback.
std::vector<std::pair<uint32_t, uint32_t>> ParsePeers(const std::string& text) {
    std::vector<std::pair<uint32_t, uint32_t>> peers;
    const QStringList tokens =
        QString::fromStdString(text).split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    if (tokens.isEmpty()) {
        peers.push_back({0x7F000000u, MaskOf(8)});
        for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry& e : nic.addressEntries()) {
                bool ipv4 = false;
                const uint32_t ip = e.ip().toIPv4Address(&ipv4);
                if (!ipv4) continue;
                const int bits = e.prefixLength() >= 0 ? e.prefixLength() : 32;
                peers.push_back({ip & MaskOf(bits), MaskOf(bits)});
            }
        }
        return peers;
    }
    for (const QString& token : tokens) {
        const QStringList parts = token.split(QLatin1Char('/'));
        if (parts.size() > 2) continue;
        uint32_t ip = 0;
        if (!IsDottedAddress(parts[0].toStdString(), &ip)) continue;
        int bits = 32;
        if (parts.size() == 2) {
            bool ok = false;
            bits = parts[1].toInt(&ok);
            if (!ok || bits < 0 || bits > 32) continue;
        }
        peers.push_back({ip & MaskOf(bits), MaskOf(bits)});
    }
    return peers;
}

bool AllDigits(const std::string& s, size_t from, size_t count) {
    if (from - 1 + count > s.size()) return false;
    for (size_t i = from - 1; i < from - 1 + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

// ---- Opening and closing ----

void OpenUdpChannel() {
    ClosePositionSockets();
    StartWinsock();
    const std::string dest = TrimText(GPSudp);
    if (!g_udp.Bind(GPSport)) return;  // no socket: the channel stays closed, no lamp changes
    g_peers = ParsePeers(GPSpeers);
    g_peersKnown = true;
    SetStatusText(L("Pronto para receber..."));
    std::string address = dest;
    const bool broadcast = dest.size() >= 4 && dest.compare(dest.size() - 4, 4, ".255") == 0;
    if (!broadcast) {
        if (!IsDottedAddress(dest)) {
            SetStatusText(L("Resolvendo ") + GPSudp + "...");
            DoEvents();
            address = ResolveHost(dest);
            if (address.empty()) {
                SetStatusText(StatusText() + L("Erro !"));
                g_udp.Close();
                return;
            }
        }
        if (!g_udp.JoinGroup(address)) SetStatusText(L("Grupo inacessível, unicast em uso."));
        g_udp.SetMulticastTtl(GPSTTL);
        g_udp.SetMulticastLoopback(true);
    }
    g_dest = address;
    if (GPSstatus & (gpsbit::SendOwn | gpsbit::Share)) {
        ShowLamp(kTxLamp, true);
        ArmLamp(kTxLamp, 1);
    }
    if ((GPSstatus & gpsbit::Share) || AprsSocketOpen()) {
        ShowLamp(kRxLamp, true);
        ArmLamp(kRxLamp, 1);
    }
}

void CloseUdpChannel() {
    g_udp.Close();
    g_dest.clear();
}

bool UdpChannelOpen() { return g_udp.IsOpen(); }
std::string UdpDestination() { return g_udp.IsOpen() ? g_dest : std::string(); }

// ---- Sending ----

std::string PositionDatagramOf(int16_t unit) {
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size() || unit > 9999) return {};
    const UnitRecord& u = Units[static_cast<size_t>(unit)];
    if (!PositionOnEarth(u.Lat, u.Lon)) return {};
    LonToDms(u.Lon);
    std::string lon = LonDmsTenths;
    CommaToDot(lon);
    LatToDms(u.Lat);
    std::string lat = LatDmsTenths;
    CommaToDot(lat);
    char number[8];
    std::snprintf(number, sizeof number, "%04d", static_cast<int>(unit));
    std::string text = std::string(number) + "\t" + lon + "\t" + lat + "\t" + FixedWidthText(u.Name, UnitNameWidth) +
                       "\t" + FixTimeOrZero() + "\t";
    if (text.size() > kUdpMaxSend) text.resize(kUdpMaxSend);
    return text;
}

void SendUnitPosition(int16_t unit) {
    if (!g_udp.IsOpen()) return;
    const std::string datagram = PositionDatagramOf(unit);
    if (datagram.empty()) return;  // no such unit, or a number the datagram cannot carry
    g_udp.SendTo(datagram, g_dest, GPSport);
    LightLamp(kTxLamp, 1);
}

// ---- Receiving ----

std::string MonitorLineOf(const std::string& datagram, uint32_t sender, const std::string& receivedAt) {
    std::string line = datagram;
    for (char& c : line)
        if (c != '\t' && IsControl(static_cast<unsigned char>(c))) c = '?';
    if (line.size() < kMonitorPadTo) line.append(kMonitorPadTo - line.size(), '-');
    char from[24];
    std::snprintf(from, sizeof from, "[%03u.%03u.%03u.%03u]", (sender >> 24) & 0xFF, (sender >> 16) & 0xFF,
                  (sender >> 8) & 0xFF, sender & 0xFF);
    return line + "\t" + FixTimeOrZero() + "\t" + from + "\t" + receivedAt;
}

bool DatagramPosition(const std::string& d, float& lon, float& lat) {
    const std::optional<double> x = ReadDmsAngle(Chars(d, 6, 13), 3, DmsTenths::Required);
    const std::optional<double> y = ReadDmsAngle(Chars(d, 20, 12), 2, DmsTenths::Required);
    if (!x || !y) return false;
    const float east = static_cast<float>(*x), north = static_cast<float>(*y);
    const float signedLon = Chars(d, 18, 1) != EastLetter ? -east : east;
    const float signedLat = Chars(d, 31, 1) != NorthLetter ? -north : north;
    if (!PositionOnEarth(signedLat, signedLon)) return false;
    lon = signedLon;
    lat = signedLat;
    return true;
}

std::string DatagramFault(const std::string& d) {
    if (d.size() < 53) return "short";
    for (size_t tab : {5, 19, 32, 53})
        if (d[tab - 1] != '\t') return "layout";
    if (!AllDigits(d, 1, 4)) return "unit number";
    float lon = 0, lat = 0;
    if (!ReadDmsAngle(Chars(d, 6, 13), 3, DmsTenths::Required)) return "longitude";
    if (!ReadDmsAngle(Chars(d, 20, 12), 2, DmsTenths::Required)) return "latitude";
    if (!DatagramPosition(d, lon, lat)) return "position";
    return {};
}

bool PeerAccepted(uint32_t sender) {
    if (!g_peersKnown) {
        g_peers = ParsePeers(GPSpeers);
        g_peersKnown = true;
    }
    for (const auto& [net, mask] : g_peers)
        if ((sender & mask) == net) return true;
    return false;
}

namespace {
std::string g_lastDatagram;
uint32_t g_lastSender = 0;
}  // namespace

std::string ReceiveUdpLine() {
    g_lastDatagram.clear();
    g_lastSender = 0;
    if (!g_udp.IsOpen()) return {};
    std::string bytes;
    uint32_t sender = 0;
    if (!g_udp.ReadDatagram(bytes, sender, kUdpMaxDatagram)) return {};
    g_lastDatagram = bytes;
    g_lastSender = sender;
    return MonitorLineOf(bytes, sender, LocalTimeText());
}

bool ReceiveUnitPosition() {
    const std::string line = ReceiveUdpLine();
    if (line.empty() || !(GPSstatus & gpsbit::Share)) return false;  // read while not receiving: dropped
    TakeUnitDatagram(g_lastDatagram, g_lastSender, line);
    return true;
}

char TakeUnitDatagram(const std::string& d, uint32_t sender, std::string line) {
    char mark = 0;
    if (line.empty() || line[0] != '$') {
        const double number = std::round(Val(Chars(d, 1, 4)));
        const bool knownUnit = number >= 1 && number != GPSunit && number < static_cast<double>(Units.size());
        float lon = 0, lat = 0;
        if (!knownUnit || !PeerAccepted(sender) || !DatagramFault(d).empty() || !DatagramPosition(d, lon, lat)) {
            mark = '*';
        } else {
            mark = ' ';
            UnitRecord& u = Units[static_cast<size_t>(number)];
            std::string name = Chars(d, 33, 20);
            for (char& c : name)
                if (IsControl(static_cast<unsigned char>(c))) c = '?';
            u.Name = FixedWidthText(name, UnitNameWidth);
            if (lon != u.Lon || lat != u.Lat) {
                UnitsMoved = true;
                u.Lon = lon;
                u.Lat = lat;
                float x = 0, y = 0, elev = 0;
                uint8_t landClass = 0;
                if (LatLonToGridCell(lon, lat, x, y, elev, 0, landClass)) u.Elev = elev;
                if (BusyState == 0 && !(GPSstatus & gpsbit::PeriodicRedraw))
                    DrawUnits(static_cast<int16_t>(number), 1);
            }
            u.Flags = static_cast<int16_t>(u.Flags | 1);
            if (!MonitorOpen) {
                const size_t bracket = line.find('[', 52);
                if (bracket != std::string::npos)
                    SetStatusText("UDP Rx " + line.substr(bracket, 17) + LocalTimeText());
            }
        }
        line += mark;
    }
    LightLamp(kRxLamp, 1);
    LogUdpLine(line);
    return mark;
}

void LogUdpLine(const std::string& text) {
    if (MonitorOpen && MonitorSink()) {
        const int u = text.empty() || text[0] == '$' ? 0 : static_cast<int>(std::round(Val(Chars(text, 1, 4))));
        std::string shown = text;
        for (char& c : shown)
            if (c == '\t') c = ' ';
        MonitorSink()(u, shown + " ");
    }
    if (GPSstatus & gpsbit::LogAllUdp) {
        const std::string own = GPSunit > 0 && static_cast<size_t>(GPSunit) < Units.size()
                                    ? Units[static_cast<size_t>(GPSunit)].Name
                                    : std::string();
        QFile file(PathToQ(ProgramWriteFile(MulticastLogName(own, QDate::currentDate()))));
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            const std::string bytes = text + "\r\n";
            file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        }
    }
}

std::string MulticastLogName(const std::string& ownName, const QDate& day) {
    // Only letters, digits, "_", "-" and blanks of the name: it becomes part of a file name.
    QString x;
    for (const QChar c : ToQ(TrimBlanks(ownName)))
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-') || c == QLatin1Char(' ')) x += c;
    x = x.trimmed();
    if (x.isEmpty()) x = QStringLiteral("Multicast");
    QString name = x + QStringLiteral("_") + day.toString(QStringLiteral("MM-dd-yyyy"));
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    return (QStringLiteral("Log_") + name + QStringLiteral(".txt")).toStdString();
}

}  // namespace vantrel
