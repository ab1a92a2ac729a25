#include "live/gpsreceiver.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTime>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "geo/nmea.h"
#include "live/liveio.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "network/moveunit.h"
#include "terrain/elevmap.h"

namespace vantrel {

NmeaBufferRecord NmeaBuffer;
std::string LastFixTime;

namespace {

SerialLink g_port;
TcpLink g_gpsSocket;
// The GPS log, open for appending (the receiver writes) or for reading (the replay).
std::unique_ptr<QFile> g_log;
bool g_logReading = false;

// A lost receiver: how it is watched and when it is tried again. A source that was asked to open
// (armed) and is not open, or went away, is retried after kFirstRetry seconds, the wait doubling
// after each failure up to kLastRetry; one silent for kSilence seconds looks closed until bytes
// come.
struct ReceiverWatch {
    bool armed = false;     // OpenGpsPort or ConnectGpsTcp asked for the receiver
    bool lost = false;      // shown lost; retried at retryAt
    bool silent = false;    // open, but nothing came for kSilence seconds
    bool watching = false;  // the gpsd watch was sent on this connection
    std::string greetTail;  // the last bytes of this connection, for a greeting cut between reads
    double retryAt = 0;
    double wait = 0;        // the next wait after a failure
    double delay = 0;       // the wait under way, from lostAt
    double lostAt = 0;
    double lastBytes = 0;   // when bytes last came (or the source opened)
    std::string device;     // the serial device opened by path, kept for reopening
    std::string lastError;  // the last failure told, with its time of day
    int32_t speed = 4800;
};
ReceiverWatch g_watch;
constexpr double kFirstRetry = kLinkFirstRetry;  // the links' back-off
constexpr double kLastRetry = kLinkLastRetry;
constexpr double kSilence = 10;
// What gpsd is asked once a connection stands: its reports with the NMEA sentences as they come.
constexpr const char* kGpsdWatch = "?WATCH={\"enable\":true,\"nmea\":true}\n";
// What a gpsd greets with.
constexpr const char* kGpsdGreeting = "{\"class\":\"VERSION\"";

constexpr double kKnotsToKmh = 1.852;
constexpr double kTcpConnectSeconds = kLinkConnectSeconds;  // a connect not through by then failed
constexpr int64_t kLogLineLimit = 4096;  // a replayed line longer than this is read in pieces

// Characters from (0-based) start, at most count, "" past the end.
std::string Mid(const std::string& s, size_t start, size_t count = std::string::npos) {
    return start < s.size() ? s.substr(start, count) : std::string();
}

// A time field's first six characters read as a number, shown "00:00:00": the last two digits
// are the seconds, the two before the minutes, the rest the hours.
std::string ClockText(const std::string& field) {
    const double value = std::fabs(std::round(Val(Mid(field, 0, 6))));
    std::string digits = value < 1e15 ? std::to_string(static_cast<long long>(value)) : std::string("0");
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
    const size_t n = digits.size();
    return digits.substr(0, n - 4) + ":" + digits.substr(n - 4, 2) + ":" + digits.substr(n - 2);
}

void WriteLogLine(const std::string& line) {
    if (!g_log || g_logReading) return;
    const std::string bytes = line + "\r\n";
    g_log->write(bytes.data(), static_cast<qint64>(bytes.size()));
    g_log->flush();
}

// ---- Receiver ----

// What the receiver is doing, in words, from its state alone (the GPS lamp's tip and the GPS
// options dialog): connecting; open and silent for how long, as the APRS feed tells its own
// ("Conectado, nada recebido há N s"); open to which server; lost, with the wait left before the
// next try counted down; then its last failure. "" once the receiver is off.
std::string ReceiverNote(double now) {
    const ReceiverWatch& w = g_watch;
    if (!w.armed) return {};
    const std::string server = TrimText(LocalGPSHost) + ":" + std::to_string(LocalGPSport);
    const bool tcp = g_gpsSocket.IsOpen();
    std::string note;
    if (g_gpsSocket.Connecting()) {
        note = L("GPS: Conectando a ") + server;
    } else if (tcp || g_port.IsOpen()) {
        const int silent = static_cast<int>(std::floor(std::max(0.0, LiveSince(w.lastBytes, now))));
        if (w.silent)
            note = (tcp ? L("GPS: Conectado, nada recebido há ") : L("GPS: Porta aberta, nada recebido há ")) +
                   std::to_string(silent) + " s";
        else if (tcp)
            note = L("GPS: Conectado a ") + server;
    } else if (w.lost) {
        const double left = std::max(0.0, w.delay - LiveSince(w.lostAt, now));
        note = L("GPS: Nova tentativa em ") + std::to_string(static_cast<int>(std::ceil(left))) + " s";
    }
    if (!w.lastError.empty()) note += (note.empty() ? "" : "\n") + L("Último erro: ") + w.lastError;
    return note;
}

// The receiver's note told when it changed.
void NoteReceiver() {
    const std::string note = ReceiverNote(LiveClock());
    if (note != SourceNote(livenote::Gps)) SetSourceNote(livenote::Gps, note);
}

// The source is shown lost: lamp closed (and not turned idle by the timer), "Erro de conexão GPS"
// with the system's reason, tried again after the current wait.
void MarkLost(const std::string& reason) {
    ReceiverWatch& w = g_watch;
    const double now = LiveClock();
    MainValues.LampUntil[kGpsLamp] = 0;
    const std::string text = L("Erro de conexão GPS") + (reason.empty() ? std::string() : ": " + reason);
    SetStatusText(text);
    if (w.wait < kFirstRetry) w.wait = kFirstRetry;
    w.retryAt = now + w.wait;
    w.lostAt = now;
    // Readable in the lamp's tip after the fix texts of other sources moved the status on.
    w.lastError = QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString() + " " + text;
    w.delay = w.wait;
    w.wait = std::min(w.wait * 2, kLastRetry);
    w.lost = true;
    w.watching = false;
    NoteReceiver();
    RefreshLamp(kGpsLamp);
}

// The source opened (again): its lamp turns idle a second later.
void MarkOpen() {
    ReceiverWatch& w = g_watch;
    w.lost = false;
    w.silent = false;
    w.wait = kFirstRetry;
    w.lastBytes = LiveClock();
    ArmLamp(kGpsLamp, 1);
    NoteReceiver();
}

// True when the gpsd greeting lies in the stream's tail before bytes, or in bytes; tail then
// keeps the stream's last bytes (fewer than the greeting's length).
bool GreetingSeen(std::string& tail, const std::string& bytes) {
    const size_t keep = std::char_traits<char>::length(kGpsdGreeting) - 1;
    const std::string window = tail + bytes;
    const bool seen = window.find(kGpsdGreeting) != std::string::npos;
    tail = window.size() > keep ? window.substr(window.size() - keep) : window;
    return seen;
}

bool OpenDevice() {
    if (g_port.Open(g_watch.device, g_watch.speed)) {
        MarkOpen();
        return true;
    }
    MarkLost(g_port.Error());
    return false;
}

// Starts a connect to the server; PollGps sees it through (FinishConnect).
void ConnectOnce() {
    g_gpsSocket.Close();
    g_watch.watching = false;
    g_watch.greetTail.clear();
    if (!g_gpsSocket.Start(LocalGPSHost, LocalGPSport, LiveClock(), kTcpConnectSeconds)) {
        MarkLost(g_gpsSocket.Error());
        return;
    }
    NoteReceiver();
}

// A connect that ended: the source open (gpsd asked to watch), or lost with the reason.
void FinishConnect() {
    if (!g_gpsSocket.IsOpen()) {
        const std::string reason = g_gpsSocket.Error();
        g_gpsSocket.Close();
        MarkLost(reason);
        return;
    }
    MarkOpen();
    // Connected is not yet a receiver: the lamp stays closed until the server sends its first
    // bytes (a gpsd its greeting, a plain server its sentences).
    g_watch.silent = true;
    MainValues.LampUntil[kGpsLamp] = 0;
    RefreshLamp(kGpsLamp);
    NoteReceiver();
    if (GPSstatus & gpsbit::Gpsd) {
        g_gpsSocket.Write(kGpsdWatch);
        g_watch.watching = true;
    }
}

}  // namespace

// ---- Receiver ----

void OpenGpsPort(int16_t port, int32_t speed) {
    if (g_port.IsOpen()) CloseGpsPort();
    ShowLamp(kGpsLamp, true);
    if (port < 1 || port > 256 || speed < 4800 || speed > 9600) return;
    std::string device = GPSdevice;
    if (device.empty()) {
        const std::vector<std::string> ports = SerialPortLocations();
        if (static_cast<size_t>(port) > ports.size()) return;
        device = ports[static_cast<size_t>(port) - 1];
    }
    g_watch = ReceiverWatch{};
    g_watch.armed = true;
    g_watch.device = device;
    g_watch.speed = speed;
    OpenDevice();
}

void CloseGpsPort() {
    ColourLamp(kGpsLamp, kLampDarkRed);
    g_port.Close();
    if (!g_gpsSocket.IsOpen()) g_watch = ReceiverWatch{};
    NoteReceiver();
    ShowLamp(kGpsLamp, false);
}

bool GpsPortOpen() { return g_port.IsOpen(); }

void ConnectGpsTcp() {
    StartWinsock();
    g_watch = ReceiverWatch{};
    g_watch.armed = true;
    ConnectOnce();
    ShowLamp(kGpsLamp, true);
}

void CloseGpsSocket() {
    g_gpsSocket.Close();
    if (!g_port.IsOpen()) g_watch = ReceiverWatch{};
    NoteReceiver();
}
bool GpsSocketOpen() { return g_gpsSocket.IsOpen(); }
bool GpsSocketConnecting() { return g_gpsSocket.Connecting(); }
bool GpsReceiverOpen() { return (g_port.IsOpen() || g_gpsSocket.IsOpen()) && !g_watch.silent; }

bool PollGps() {
    if (!(GPSstatus & gpsbit::Receiver)) return false;
    ReceiverWatch& w = g_watch;
    const double now = LiveClock();
    std::string bytes;
    bool open = false;
    if (GPSstatus & gpsbit::Tcp) {
        if (g_gpsSocket.Connecting()) {
            if (!g_gpsSocket.Advance(now)) FinishConnect();
        } else if (g_gpsSocket.IsOpen()) {
            bytes = g_gpsSocket.ReadWaiting();
            // A gpsd met in plain TCP mode is asked for its sentences as soon as it greets, once
            // per connection, the greeting found across reads.
            if (!w.watching && GreetingSeen(w.greetTail, bytes)) {
                g_gpsSocket.Write(kGpsdWatch);
                w.watching = true;
            }
            if (g_gpsSocket.Lost()) {
                const std::string reason = g_gpsSocket.Error();
                g_gpsSocket.Close();
                MarkLost(reason);
            }
        } else if (w.armed && w.lost && now >= w.retryAt) {
            ConnectOnce();
        }
        open = g_gpsSocket.IsOpen();
    } else {
        if (g_port.IsOpen()) {
            bytes = g_port.ReadWaiting();
            if (!g_port.IsOpen()) MarkLost(g_port.Error());
        } else if (w.armed && w.lost && now >= w.retryAt) {
            OpenDevice();
        }
        open = g_port.IsOpen();
    }
    if (!bytes.empty()) {
        w.lastBytes = now;
        if (w.silent && open) {
            w.silent = false;
            RefreshLamp(kGpsLamp);
        }
    } else if (open && !w.silent && now - w.lastBytes > kSilence) {
        w.silent = true;  // nothing for a while: looks closed until bytes come
        MainValues.LampUntil[kGpsLamp] = 0;
        RefreshLamp(kGpsLamp);
    }
    NoteReceiver();
    return TakeNmeaBytes(bytes);
}

namespace {

// A sentence framed whole, from its "$" to the line's end: with checking on, its sum must hold;
// then the one reader judges it. True when it was handed on.
bool HandSentence(const std::string& sentence) {
    if ((GPSstatus & gpsbit::Checksum) && NmeaSentenceSum(sentence) != NmeaSum::Good) return false;
    const double now = LiveClock();
    if (ParseNmea(sentence)) {
        ArmLamp(kGpsLamp, 1);
        // The log keeps the sentence as it came, "*hh" included: the replay and the route reader
        // read it back by the same rules.
        if (GPSstatus & gpsbit::LogWrite) WriteLogLine(std::string(NmeaTrimmed(sentence)));
    } else if (now > MainValues.LampUntil[kGpsLamp]) {
        ArmLamp(kGpsLamp, 0.2);
    }
    ColourLamp(kGpsLamp, kLampBright);
    return true;
}

}  // namespace

bool TakeNmeaBytes(const std::string& bytes) {
    NmeaBufferRecord& b = NmeaBuffer;
    bool handed = false;
    for (const char ch : bytes) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\r' || c == '\n') {
            // The line's end ends the sentence; one with its "*" is judged, any other is none.
            if (b.starPosition > 0 && HandSentence(b.text)) handed = true;
            b.starPosition = -1;
            continue;
        }
        if (c == '$') {
            b.text = "$";
            b.checksum = 0;
            b.starPosition = 0;
            continue;
        }
        // Bytes outside a sentence (before its "$", or after it was refused) are no part of one.
        if (b.starPosition < 0) continue;
        if (b.text.size() >= kNmeaMaxText) {
            // Blanks after the sum are no part of the sentence; anything else past the limit
            // makes it too long, and it is refused whole.
            if (c == ' ' || c == '\t') continue;
            b.starPosition = -1;
            continue;
        }
        if (c == '*' && b.starPosition == 0) b.starPosition = static_cast<int16_t>(b.text.size());
        else if (b.starPosition == 0) b.checksum = static_cast<uint16_t>(b.checksum ^ c);
        b.text.push_back(static_cast<char>(c));
    }
    return handed;
}

namespace {
// A time field "hhmmss", with or without fractions of a second after a ".": the one form the fix
// time is taken from, so that it is always the 8 characters "hh:mm:ss" the datagram carries.
bool SixDigitTime(const std::string& field) {
    if (field.size() < 6 || (field.size() > 6 && field[6] != '.')) return false;
    return std::all_of(field.begin(), field.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

bool ParseNmea(const std::string& sentence) {
    const bool gga = (GPSstatus & gpsbit::Gga) != 0;
    NmeaFix fix;
    if (JudgeNmeaLine(sentence, fix, (GPSstatus & gpsbit::Checksum) != 0) != NmeaVerdict::Fix ||
        fix.kind != (gga ? "GGA" : "RMC"))
        return false;
    const std::string& time = fix.Field(1);

    if (SixDigitTime(time)) LastFixTime = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 2);

    const float lat = static_cast<float>(fix.lat);
    const float lon = static_cast<float>(fix.lon);

    if (GPSunit > 0 && static_cast<size_t>(GPSunit) < Units.size()) {
        UnitRecord& u = Units[static_cast<size_t>(GPSunit)];
        if (lon != u.Lon || lat != u.Lat) {
            u.Lon = lon;
            u.Lat = lat;
            TakeMapGround(u, true);  // the map's terrain; over cells without data none
            u.Flags = static_cast<int16_t>(u.Flags | 1);
            UnitsMoved = true;
        }
    }

    std::string speedText;
    if (!gga) {
        const double speedKmh = std::min(Val(fix.Field(7)) * kKnotsToKmh, 999.0);
        const double courseDeg = std::clamp(Val(fix.Field(8)), 0.0, 360.0);
        speedText = " " + FormatNumber(speedKmh, "000.0") + "km/hr " + FormatNumber(courseDeg, "000.0") + DegreeSign;
    }
    SetStatusText(ClockText(time) + "UTC" + speedText);
    return true;
}

// ---- GPS log ----

std::string GpsLogHeader() {
    const QLocale locale = QLocale::system();
    const QString when = locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QStringLiteral(" ") +
                         locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    return L("Iniciar arquivo de registro ") + FromQ(when);
}

bool OpenGpsLogForWriting(const std::string& path) {
    CloseGpsLog();
    auto file = std::make_unique<QFile>(PathToQ(path));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    g_log = std::move(file);
    g_logReading = false;
    WriteLogLine(GpsLogHeader());
    return true;
}

bool OpenGpsLogForReading(const std::string& path) {
    CloseGpsLog();
    auto file = std::make_unique<QFile>(PathToQ(path));
    if (!file->open(QIODevice::ReadOnly)) return false;
    g_log = std::move(file);
    g_logReading = true;
    return true;
}

void CloseGpsLog() {
    if (g_log) g_log->close();
    g_log.reset();
    g_logReading = false;
}

bool GpsLogReading() { return g_log && g_logReading; }
bool GpsLogAtEnd() { return !GpsLogReading() || g_log->atEnd(); }

std::string ReadGpsLogLine() {
    if (!GpsLogReading()) return {};
    std::string line = g_log->readLine(kLogLineLimit).toStdString();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

}  // namespace vantrel
