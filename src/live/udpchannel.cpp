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
#include "network/moveunit.h"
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
std::string g_peersText;  // the GPSpeers text g_peers was read from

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

using PeerNets = std::vector<std::pair<uint32_t, uint32_t>>;

QStringList PeerEntries(const std::string& text) {
    return QString::fromStdString(text).split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

// One entry of "Aceitar de": four decimal numbers of at most 255 joined by ".", optionally "/"
// and a prefix length 0..32. False for anything else.
bool PeerEntry(const QString& entry, uint32_t& net, uint32_t& mask) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})(?:/(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = form.match(entry);
    if (!m.hasMatch()) return false;
    uint32_t ip = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        if (part > 255) return false;
        ip = (ip << 8) | static_cast<uint32_t>(part);
    }
    const int bits = m.captured(5).isEmpty() ? 32 : m.captured(5).toInt();
    if (bits > 32) return false;
    mask = MaskOf(bits);
    net = ip & mask;
    return true;
}

// This computer: the address of each of its interfaces, 127.0.0.1 among them (another copy here
// sends from the interface address); with subnets, the loopback net and each interface's subnet.
void AddOwnAddresses(PeerNets& peers, bool subnets) {
    if (subnets) peers.push_back({0x7F000000u, MaskOf(8)});
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& e : nic.addressEntries()) {
            bool ipv4 = false;
            const uint32_t ip = e.ip().toIPv4Address(&ipv4);
            if (!ipv4) continue;
            const int bits = subnets && e.prefixLength() >= 0 ? e.prefixLength() : 32;
            peers.push_back({ip & MaskOf(bits), MaskOf(bits)});
        }
    }
}

// The accepted senders: this computer always; then GPSpeers' valid entries, or with no entry the
// subnets of this computer's interfaces. valid gets how many entries were valid.
PeerNets ParsePeers(const std::string& text, int* valid = nullptr) {
    PeerNets peers;
    const QStringList tokens = PeerEntries(text);
    AddOwnAddresses(peers, tokens.isEmpty());
    int count = 0;
    for (const QString& token : tokens) {
        uint32_t net = 0, mask = 0;
        if (!PeerEntry(token, net, mask)) continue;
        peers.push_back({net, mask});
        ++count;
    }
    if (valid) *valid = count;
    return peers;
}

// Reads GPSpeers into the accepted senders; a list with entries but no valid one says so.
void LoadPeers() {
    int valid = 0;
    g_peers = ParsePeers(GPSpeers, &valid);
    g_peersKnown = true;
    g_peersText = GPSpeers;
    if (valid == 0 && !PeerEntries(GPSpeers).isEmpty()) SetStatusText(L("Aceitar de sem endereço válido: só este computador é aceito"));
}

bool AllDigits(const std::string& s, size_t from, size_t count) {
    if (from - 1 + count > s.size()) return false;
    for (size_t i = from - 1; i < from - 1 + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

// ---- Opening and closing ----

namespace {

// The channel's link, as the TCP links keep theirs: a destination named by a host is looked up
// through the event loop (the window never waits for a name server); a bind or a lookup that
// fails is told and tried again after the shared back-off.
enum class UdpState { Closed, Resolving, Open, Waiting };
struct UdpWatch {
    UdpState state = UdpState::Closed;
    double since = 0;           // when the lookup or the wait began
    double wait = kLinkFirstRetry;  // the next wait after a failure
    double delay = 0;           // the wait under way
    uint64_t lookup = 0;        // the lookup answered last may only be this one
    int silentShown = -1;       // whole seconds of a pending lookup (or left of a wait) last told
    std::string lastError;      // the last failure told, with its time of day
};
UdpWatch g_watch;
// A lookup not answered by then has failed (as a TCP link's connect past its deadline).
constexpr double kLookupSeconds = kLinkConnectSeconds;


// The Tx and Rx lamps follow the channel's state.
void RefreshChannelLamps() {
    RefreshLamp(kTxLamp);
    RefreshLamp(kRxLamp);
}

// The tips of the Tx and Rx lamps (and the GPS options dialog): what the channel is doing, then
// its last failure.
void NoteChannel(const std::string& state) {
    std::string note = state.empty() ? std::string() : L("Canal Multicast: ") + state;
    if (!g_watch.lastError.empty()) note += (note.empty() ? "" : "\n") + L("Último erro: ") + g_watch.lastError;
    SetSourceNote(livenote::Udp, note);
}

// The wait under way, counted down: the whole seconds left before the next attempt.
int WaitLeft() {
    return static_cast<int>(std::ceil(std::max(0.0, g_watch.delay - LiveSince(g_watch.since, LiveClock()))));
}
std::string WaitText(int left) { return L("Nova tentativa em ") + std::to_string(left) + " s"; }

std::string LookupText() {
    return L("Resolvendo ") + TrimText(GPSudp) + L("..., sem resposta há ") +
           std::to_string(static_cast<int>(std::floor(LiveSince(g_watch.since, LiveClock())))) + " s";
}

// A failure told: the status text, the last error (with detail in parentheses), the lamps closed,
// and with retry the next attempt after the wait, which then doubles up to its limit.
void ChannelFailed(const std::string& text, const std::string& detail, bool retry) {
    g_udp.Close();
    g_dest.clear();
    ++g_watch.lookup;  // a late answer of this attempt is not taken
    SetStatusText(text);
    g_watch.lastError = LocalTimeText() + " " + text + (detail.empty() ? std::string() : " (" + detail + ")");
    for (const int lamp : {kTxLamp, kRxLamp}) MainValues.LampUntil[static_cast<size_t>(lamp)] = 0;
    if (retry) {
        g_watch.state = UdpState::Waiting;
        g_watch.since = LiveClock();
        g_watch.delay = g_watch.wait;
        g_watch.silentShown = WaitLeft();
        NoteChannel(WaitText(g_watch.silentShown));
        g_watch.wait = std::min(g_watch.wait * 2, kLinkLastRetry);
    } else {
        g_watch.state = UdpState::Closed;
        NoteChannel("");
    }
    RefreshChannelLamps();
}

// The destination known: multicast set up, the channel open.
void ChannelReady(const std::string& address, bool broadcast) {
    std::string joinError;
    if (!broadcast) {
        if (!g_udp.JoinGroup(address)) {
            // A multicast group the system refuses says why; a unicast address joins nothing.
            const std::string why = g_udp.Error();
            SetStatusText(L("Grupo inacessível, unicast em uso.") + (why.empty() ? std::string() : " (" + why + ")"));
            if (!why.empty()) joinError = LocalTimeText() + " " + StatusText();
        }
        g_udp.SetMulticastTtl(GPSTTL);
        g_udp.SetMulticastLoopback(true);
    }
    g_dest = address;
    g_watch.state = UdpState::Open;
    g_watch.wait = kLinkFirstRetry;
    if (!joinError.empty()) g_watch.lastError = joinError;
    NoteChannel("");
    LoadPeers();  // last, so that a list of no valid entry is what the status says
    // Opened: each lamp the channel uses turns idle a second later, unless another source holds
    // it closed.
    if (GPSstatus & (gpsbit::SendOwn | gpsbit::Share)) ArmLamp(kTxLamp, 1);
    if (GPSstatus & gpsbit::Share) ArmLamp(kRxLamp, 1);
    RefreshChannelLamps();
}

void LookupAnswered(uint64_t id, const std::string& address, const std::string& reason) {
    if (id != g_watch.lookup || g_watch.state != UdpState::Resolving) return;  // an older attempt's
    // "Erro !" after the lookup's text, as the status showed it; the reason in the tip.
    if (address.empty()) ChannelFailed(L("Resolvendo ") + GPSudp + "..." + L("Erro !"), reason, true);
    else ChannelReady(address, false);
}

// One attempt: bind, then the destination (a host name looked up without waiting).
void TryOpen() {
    const std::string dest = TrimText(GPSudp);
    if (!g_udp.Bind(GPSport)) {
        // A port no socket can have is told and not tried again; a taken one is, after the wait.
        ChannelFailed(L("Erro no canal Multicast: ") + g_udp.Error(), "", GPSport >= 1 && GPSport <= 65535);
        return;
    }
    SetStatusText(L("Pronto para receber..."));
    const bool broadcast = dest.size() >= 4 && dest.compare(dest.size() - 4, 4, ".255") == 0;
    if (broadcast || IsDottedAddress(dest)) {
        ChannelReady(dest, broadcast);
        return;
    }
    g_watch.state = UdpState::Resolving;
    g_watch.since = LiveClock();
    g_watch.silentShown = 0;
    const uint64_t id = ++g_watch.lookup;
    SetStatusText(L("Resolvendo ") + GPSudp + "...");
    NoteChannel(LookupText());
    RefreshChannelLamps();
    LookUpHost(dest, [id](const std::string& address, const std::string& reason) { LookupAnswered(id, address, reason); });
}

// Carries a pending lookup or a wait on (from the poll timer, through ReceiveUnitPosition).
void KeepChannel() {
    UdpWatch& w = g_watch;
    const double now = LiveClock();
    if (w.state == UdpState::Resolving) {
        const double waited = LiveSince(w.since, now);
        if (waited >= kLookupSeconds) {
            ChannelFailed(L("Resolvendo ") + GPSudp + "..." + L("Erro !"),
                          LookupTimedOutReason(kLookupSeconds), true);
        } else if (static_cast<int>(waited) != w.silentShown) {
            w.silentShown = static_cast<int>(waited);
            NoteChannel(LookupText());
        }
    } else if (w.state == UdpState::Waiting && LiveSince(w.since, now) >= w.delay) {
        TryOpen();
    } else if (w.state == UdpState::Waiting && WaitLeft() != w.silentShown) {
        w.silentShown = WaitLeft();
        NoteChannel(WaitText(w.silentShown));
    }
}

}  // namespace

void OpenUdpChannel() {
    ClosePositionSockets();
    StartWinsock();
    const uint64_t lookup = g_watch.lookup;
    g_watch = UdpWatch{};
    g_watch.lookup = lookup;  // answers of an earlier opening's lookups are not taken
    TryOpen();
}

void CloseUdpChannel() {
    g_udp.Close();
    g_dest.clear();
    const uint64_t lookup = g_watch.lookup;
    const bool noted = g_watch.state != UdpState::Closed || !g_watch.lastError.empty();
    g_watch = UdpWatch{};
    g_watch.lookup = lookup + 1;  // an answer still on its way is not taken
    if (noted) SetSourceNote(livenote::Udp, "");
}

bool UdpChannelOpen() { return g_watch.state == UdpState::Open && g_udp.IsOpen(); }
std::string UdpDestination() { return UdpChannelOpen() ? g_dest : std::string(); }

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
    if (!UdpChannelOpen()) return;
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
    // A changed list counts from the next datagram, as at the next opening.
    if (!g_peersKnown || g_peersText != GPSpeers) LoadPeers();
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
    if (!UdpChannelOpen()) return {};
    std::string bytes;
    uint32_t sender = 0;
    if (!g_udp.ReadDatagram(bytes, sender, kUdpMaxDatagram)) return {};
    g_lastDatagram = bytes;
    g_lastSender = sender;
    return MonitorLineOf(bytes, sender, LocalTimeText());
}

bool ReceiveUnitPosition() {
    if (g_watch.state != UdpState::Open) KeepChannel();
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
                TakeMapGround(u, true);  // the map's terrain; over cells without data none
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

namespace vantrel {

std::string InvalidPeerEntry(const std::string& text) {
    for (const QString& token : PeerEntries(text)) {
        uint32_t net = 0, mask = 0;
        if (!PeerEntry(token, net, mask)) return token.toStdString();
    }
    return {};
}

std::string PeersMeaning(const std::string& text) {
    const QStringList tokens = PeerEntries(text);
    if (tokens.isEmpty()) return L("Aceitos: as redes deste computador");
    std::string list;
    for (const QString& token : tokens) {
        uint32_t net = 0, mask = 0;
        if (!PeerEntry(token, net, mask)) continue;
        int bits = 0;
        while (bits < 32 && (mask & (0x80000000u >> bits))) ++bits;
        const std::string entry = QHostAddress(net).toString().toStdString() + "/" + std::to_string(bits);
        if (list.size() > 60) {
            list += ", ...";
            break;
        }
        list += (list.empty() ? "" : ", ") + entry;
    }
    if (list.empty()) return L("Aceitos: só este computador");
    return L("Aceitos: este computador e ") + list;
}

}  // namespace vantrel
