#include "live/aprs.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHostAddress>
#include <QLocale>
#include <QString>
#include <QTcpSocket>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/aprspath.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"
#include "network/unitnames.h"
#include "pictures/netoverlays.h"
#include "terrain/elevmap.h"
#include "toolkit/frmSplash.h"

namespace vantrel {

AprsLineBufferRecord AprsLineBuffer;
int16_t AprsFirstFree = 0;
std::vector<std::string> AprsHeardNames;
std::vector<std::string> AprsHeardInfo;
std::vector<float> AprsHeardLon;
std::vector<float> AprsHeardLat;
std::vector<uint8_t> AprsHeardIcon;
int64_t AprsPositionsRefused = 0;
int64_t AprsLinesTaken = 0;
int64_t AprsBytesTaken = 0;

namespace {

constexpr int kConnectWaitMs = 5000;
// Name -> index of its first heard entry (entries are only ever appended, so the first match of a
// search from the front is the one stored here).
std::unordered_map<std::string, int> g_heardIndex;
size_t g_heardIndexed = 0;  // heard entries the index covers

void ReindexHeard() {
    g_heardIndex.clear();
    for (size_t i = 0; i < AprsHeardNames.size(); ++i) g_heardIndex.emplace(AprsHeardNames[i], static_cast<int>(i));
    g_heardIndexed = AprsHeardNames.size();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string TrimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Control characters shown as "?".
std::string Printable(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return s;
}

bool ValidSource(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
    });
}

// An object or item name, blanks trimmed: 1 to 9 printable characters.
bool ValidObjectName(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// A number as text with up to 7 significant digits and a leading blank when not negative.
std::string LogNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.7g", v);
    std::string s = buf;
    return v >= 0 ? " " + s : s;
}

// Date and time in the system's short formats; formatted once a second.
std::string NowText() {
    static std::time_t shownSecond = -1;
    static std::string shown;
    const std::time_t now = std::time(nullptr);
    if (now != shownSecond) {
        const QLocale locale = QLocale::system();
        shown = (locale.toString(QTime::currentTime(), QLocale::ShortFormat) + QStringLiteral(" ") +
                 locale.toString(QDate::currentDate(), QLocale::ShortFormat))
                    .toStdString();
        shownSecond = now;
    }
    return shown;
}

void AppendLog(const std::string& line) {
    QFile file(PathToQ(ProgramWriteFile("APRS_log.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(line.data(), static_cast<qint64>(line.size()));
    file.close();
}

int16_t LastUnit() { return static_cast<int16_t>(std::min<size_t>(Units.size() ? Units.size() - 1 : 0, 32767)); }

// The unit of the APRS range named like the station (trimmed, case-insensitive); -1 when none.
int16_t FindRangeUnit(const std::string& name) {
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return -1;
    return FindUnitNamed(name, AprsMinUnit);
}

// ---- the free block of the unit table ----

// The block of empty units at the end of the table that heard stations take in a ring, the
// table it was found in, and the units the feed itself filled since (the ring may take those
// again; a unit the user filled since is passed over).
struct FreeBlock {
    int16_t start = 0;  // first unit of the block; 0 when none
    const UnitRecord* table = nullptr;
    size_t size = 0;
    uint64_t generation = 0;
    int16_t minUnit = 0;
    std::vector<uint8_t> ours;  // unit -> 1 when the feed wrote it
};
FreeBlock g_block;

bool EmptyUnit(const UnitRecord& u) { return u.Lon == 0 && u.Lat == 0; }

void FindFreeBlock() {
    g_block.start = 0;
    AprsFirstFree = 0;
    const int low = std::max<int>(1, AprsMinUnit);
    for (int i = LastUnit(); i >= low; --i) {
        if (!EmptyUnit(Units[static_cast<size_t>(i)])) break;
        g_block.start = static_cast<int16_t>(i);
    }
    AprsFirstFree = g_block.start;
    g_block.table = Units.data();
    g_block.size = Units.size();
    g_block.generation = UnitTableGeneration();
    g_block.minUnit = AprsMinUnit;
    g_block.ours.assign(Units.size(), 0);
}

// The block is found again when the table was replaced or resized or the first unit changed.
void KeepFreeBlock() {
    if (g_block.table != Units.data() || g_block.size != Units.size() || g_block.generation != UnitTableGeneration() ||
        g_block.minUnit != AprsMinUnit)
        FindFreeBlock();
}

// The next unit of the ring for a new station; -1 when the block holds none the feed may take.
int16_t NextFreeUnit() {
    KeepFreeBlock();
    const int16_t last = LastUnit();
    if (g_block.start < 1 || g_block.start > last) return -1;
    int16_t u = AprsFirstFree;
    for (int tries = last - g_block.start + 1; tries > 0; --tries) {
        if (u < g_block.start || u > last) u = g_block.start;
        const bool usable = EmptyUnit(Units[static_cast<size_t>(u)]) || g_block.ours[static_cast<size_t>(u)] != 0;
        const int16_t here = u;
        u = static_cast<int16_t>(u + 1);
        if (u > last) u = g_block.start;
        if (usable) {
            AprsFirstFree = u;
            return here;
        }
    }
    return -1;
}

// ---- deferred display ----

// What the decoded lines of one drain want shown: the units moved (each drawn once), the last
// station's path and the last status text.
struct PendingDisplay {
    std::vector<int16_t> units;
    std::vector<uint8_t> queued;  // unit -> 1 when in units
    bool status = false;
    std::string statusText;
    bool path = false;
    std::string header;
    int16_t unit = 0;
    float lon = 0, lat = 0;
    bool lamp = false;
};
PendingDisplay g_pending;
bool g_holdDisplay = false;

void ShowStatus(const std::string& text) {
    g_pending.status = true;
    g_pending.statusText = text;
}

void QueueUnit(int16_t u) {
    if (g_pending.queued.size() < Units.size()) g_pending.queued.resize(Units.size(), 0);
    if (g_pending.queued[static_cast<size_t>(u)]) return;
    g_pending.queued[static_cast<size_t>(u)] = 1;
    g_pending.units.push_back(u);
}

void FlushUnlessHeld() {
    if (!g_holdDisplay) FlushAprsDisplay();
}

// ---- positions ----

enum class PosResult { None, Found, Refused };

struct Position {
    float lat = 0, lon = 0;
    char table = 0, code = 0;
    size_t comment = 0;  // index of the information field where the comment starts
    bool wholeField = false;  // compressed: the status shows the whole field
};

bool DigitOrBlank(char c) { return (c >= '0' && c <= '9') || c == ' '; }
int DigitValue(char c) { return c == ' ' ? 0 : c - '0'; }

// Degrees and minutes of a plain field: n degree digits, two minute digits, ".", two hundredths,
// blanks standing for digits left out (each one 0 in its place).
bool PlainAngle(const std::string& f, size_t at, int degreeDigits, double& value) {
    int deg = 0;
    for (int k = 0; k < degreeDigits; ++k) {
        const char c = f[at + static_cast<size_t>(k)];
        if (!DigitOrBlank(c)) return false;
        deg = deg * 10 + DigitValue(c);
    }
    const size_t m = at + static_cast<size_t>(degreeDigits);
    if (!DigitOrBlank(f[m]) || !DigitOrBlank(f[m + 1]) || f[m + 2] != '.' || !DigitOrBlank(f[m + 3]) || !DigitOrBlank(f[m + 4]))
        return false;
    const double minutes = DigitValue(f[m]) * 10 + DigitValue(f[m + 1]) + (DigitValue(f[m + 3]) * 10 + DigitValue(f[m + 4])) / 100.0;
    if (minutes >= 60) return false;
    value = deg + minutes / 60;
    return true;
}

// The position starting at index p of the field: a digit begins the 19-character plain form, a
// symbol table ("/", "\", A-Z, a-j) the 13-character compressed one.
PosResult PositionAt(const std::string& f, size_t p, Position& pos) {
    if (p >= f.size()) return PosResult::None;
    const char c = f[p];
    if (c >= '0' && c <= '9') {
        if (f.size() < p + 19) return PosResult::Refused;
        double lat = 0, lon = 0;
        if (!PlainAngle(f, p, 2, lat) || !PlainAngle(f, p + 9, 3, lon)) return PosResult::Refused;
        const char ns = static_cast<char>(std::toupper(static_cast<unsigned char>(f[p + 7])));
        const char ew = static_cast<char>(std::toupper(static_cast<unsigned char>(f[p + 17])));
        if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return PosResult::Refused;
        if (ns == 'S') lat = -lat;
        if (ew == 'W') lon = -lon;
        if (!PositionOnEarth(lat, lon)) return PosResult::Refused;
        pos.lat = static_cast<float>(lat);
        pos.lon = static_cast<float>(lon);
        pos.table = f[p + 8];
        pos.code = f[p + 18];
        pos.comment = p + 19;
        return PosResult::Found;
    }
    if (c == '/' || c == '\\' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'j')) {
        float lat = 0, lon = 0;
        const std::string block = DecodeCompressedPos(f.substr(p, 13), lat, lon);
        if (block.empty()) return PosResult::Refused;
        pos.lat = lat;
        pos.lon = lon;
        pos.table = block[0];
        pos.code = block[9];
        pos.comment = p + 13;
        pos.wholeField = true;
        return PosResult::Found;
    }
    return PosResult::None;
}

// A 7-character time stamp at index p: six digits and "z", "/" or "h".
bool TimeStampAt(const std::string& f, size_t p) {
    if (f.size() < p + 7) return false;
    for (size_t k = 0; k < 6; ++k)
        if (f[p + k] < '0' || f[p + k] > '9') return false;
    const char mark = f[p + 6];
    return mark == 'z' || mark == '/' || mark == 'h';
}

// The comma-separated fields of an NMEA sentence up to its "*" checksum.
std::vector<std::string> NmeaFields(const std::string& s) {
    std::vector<std::string> fields(1);
    for (const char c : s) {
        if (c == '*' || c == '\r' || c == '\n') break;
        if (c == ',') {
            if (fields.size() >= 32) break;
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// An NMEA angle "ddmm.mmm" (degreeDigits 2) or "dddmm.mmm" (3) with its hemisphere letter.
bool NmeaAngle(const std::string& text, const std::string& hemisphere, int degreeDigits, char plus, char minus, double& value) {
    const size_t dot = text.find('.');
    const size_t whole = dot == std::string::npos ? text.size() : dot;
    if (whole != static_cast<size_t>(degreeDigits) + 2 || text.size() > 20) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (k != dot && (text[k] < '0' || text[k] > '9')) return false;
    if (dot != std::string::npos && dot + 1 == text.size()) return false;
    double deg = 0;
    for (int k = 0; k < degreeDigits; ++k) deg = deg * 10 + (text[static_cast<size_t>(k)] - '0');
    double minutes = (text[whole - 2] - '0') * 10 + (text[whole - 1] - '0');
    double scale = 0.1;
    for (size_t k = whole + 1; k < text.size(); ++k, scale /= 10) minutes += (text[k] - '0') * scale;
    if (minutes >= 60) return false;
    if (hemisphere.size() != 1 || (hemisphere[0] != plus && hemisphere[0] != minus)) return false;
    value = deg + minutes / 60;
    if (hemisphere[0] == minus) value = -value;
    return true;
}

// A raw GPS sentence: RMC (status "A"), GGA (fix quality above 0) or GLL (status "A" when given),
// from any talker.
PosResult NmeaPosition(const std::string& f, Position& pos) {
    if (f.size() < 7 || f[0] != '$') return PosResult::None;
    const std::string type = f.substr(3, 3);
    if (!std::isupper(static_cast<unsigned char>(f[1])) || !std::isupper(static_cast<unsigned char>(f[2])) || f[6] != ',')
        return PosResult::None;
    const std::vector<std::string> fd = NmeaFields(f);
    auto field = [&](size_t i) { return i < fd.size() ? fd[i] : std::string(); };
    size_t latAt = 0;
    if (type == "RMC") {
        if (field(2) != "A") return PosResult::Refused;
        latAt = 3;
    } else if (type == "GGA") {
        const std::string q = field(6);
        if (q.empty() || q == "0") return PosResult::Refused;
        latAt = 2;
    } else if (type == "GLL") {
        if (fd.size() > 6 && !field(6).empty() && field(6) != "A") return PosResult::Refused;
        latAt = 1;
    } else {
        return PosResult::None;
    }
    double lat = 0, lon = 0;
    if (!NmeaAngle(field(latAt), field(latAt + 1), 2, 'N', 'S', lat) ||
        !NmeaAngle(field(latAt + 2), field(latAt + 3), 3, 'E', 'W', lon) || !PositionOnEarth(lat, lon))
        return PosResult::Refused;
    pos.lat = static_cast<float>(lat);
    pos.lon = static_cast<float>(lon);
    pos.comment = f.size();
    return PosResult::Found;
}

// ---- packets ----

// What the information field of a packet says.
struct Reading {
    PosResult result = PosResult::None;
    Position pos;
    std::string name;    // object or item name; "" for the sender itself
    bool killed = false; // an object or item taken off the air
    bool nmea = false;   // a raw GPS sentence
    bool thirdParty = false;
};

// The call of a destination without its SSID.
std::string CallPart(const std::string& destination) { return destination.substr(0, destination.find('-')); }

Reading ReadInformation(const std::string& destination, const std::string& f) {
    Reading r;
    if (f.empty()) return r;
    switch (f[0]) {
    case '!':
    case '=':
        r.result = PositionAt(f, 1, r.pos);
        if (r.result == PosResult::None) r.result = PosResult::Refused;
        break;
    case '/':
    case '@':
        r.result = TimeStampAt(f, 1) ? PositionAt(f, 8, r.pos) : PosResult::Refused;
        if (r.result == PosResult::None) r.result = PosResult::Refused;
        break;
    case ';':
        // ";" + 9-character name + "*" (live) or "_" (killed) + time stamp + position.
        if (f.size() < 11 || (f[10] != '*' && f[10] != '_')) break;
        r.name = TrimBlanks(f.substr(1, 9));
        r.killed = f[10] == '_';
        r.result = TimeStampAt(f, 11) ? PositionAt(f, 18, r.pos) : PosResult::Refused;
        if (r.result == PosResult::None) r.result = PosResult::Refused;
        break;
    case ')': {
        // ")" + name of 3 to 9 characters + "!" (live) or "_" (killed) + position.
        size_t end = std::string::npos;
        for (size_t k = 4; k <= 10 && k < f.size(); ++k)
            if (f[k] == '!' || f[k] == '_') {
                end = k;
                break;
            }
        if (end == std::string::npos) break;
        r.name = TrimBlanks(f.substr(1, end - 1));
        r.killed = f[end] == '_';
        r.result = PositionAt(f, end + 1, r.pos);
        if (r.result == PosResult::None) r.result = PosResult::Refused;
        break;
    }
    case '`':
    case '\'': {
        float lat = 0, lon = 0;
        if (DecodeMicE(CallPart(destination), f, lat, lon) && f.size() >= 9) {
            r.pos.lat = lat;
            r.pos.lon = lon;
            r.pos.code = f[7];
            r.pos.table = f[8];
            r.pos.comment = f.size();
            r.pos.wholeField = true;
            r.result = PosResult::Found;
        } else {
            r.result = PosResult::Refused;
        }
        break;
    }
    case '$':
        r.nmea = true;
        r.result = NmeaPosition(f, r.pos);
        break;
    case '}':
        r.thirdParty = true;
        break;
    default:
        break;  // messages, status, telemetry, queries, weather without position: no position
    }
    return r;
}

// Source, destination, path and information of a TNC2 text: source ">" destination ["," path]
// ":" information. Blanks and control characters in the calls are skipped; false when the text
// holds no ">" before its ":".
bool ParseTnc2(const std::string& text, std::string& source, std::string& destination, std::string& path,
               std::string& info) {
    source.clear();
    destination.clear();
    path.clear();
    int field = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (field == 0) {
            if (c == '>') field = 1;
            else if (c == ':') return false;
            else if (static_cast<unsigned char>(c) > ' ') source += c;
        } else if (field == 1) {
            if (c == ',') field = 2;
            else if (c == ':') {
                info = text.substr(i + 1);
                return true;
            } else if (static_cast<unsigned char>(c) > ' ') destination += c;
        } else {
            if (c == ':') {
                info = text.substr(i + 1);
                return true;
            }
            path += c;
        }
    }
    return false;
}

// The information field as the decoder keeps it: up to a zero byte, without the closing CR.
std::string CutInformation(std::string info) {
    const size_t zero = info.find('\0');
    if (zero != std::string::npos) info.resize(zero);
    while (!info.empty() && (info.back() == '\r' || info.back() == '\n')) info.pop_back();
    return info;
}

std::string Tnc2Header(const std::string& source, const std::string& destination, const std::string& path) {
    return "VN:" + source + vantrel::L(" a ") + destination + " Via " + path;
}

// A station (or an object or item) with its position: heard list, unit, log, status and path.
void PlaceStation(const std::string& sender, const std::string& name, const Reading& r, int icon,
                  const std::string& header, const std::string& shownInfo) {
    const float lat = r.pos.lat, lon = r.pos.lon;
    // Where the station lies: on the map in memory or not.
    float x = 0, y = 0, elev = 0;
    uint8_t landClass = 0;
    const bool onMap = LatLonToGridCell(lon, lat, x, y, elev, 0, landClass);
    if (!onMap) elev = MapNoData;
    if (!onMap && AprsServerFilter.empty()) return;

    // Heard lists.
    int h = AprsHeardIndex(name);
    if (h < 0) {
        h = static_cast<int>(AprsHeardNames.size());
        AprsHeardNames.push_back(name);
        AprsHeardInfo.emplace_back();
        AprsHeardLon.push_back(0);
        AprsHeardLat.push_back(0);
        AprsHeardIcon.push_back(0);
        g_heardIndex.emplace(name, h);
        ++g_heardIndexed;
    }
    const auto hi = static_cast<size_t>(h);
    AprsHeardLat[hi] = lat;
    AprsHeardLon[hi] = lon;
    if (icon != -1) AprsHeardIcon[hi] = static_cast<uint8_t>(icon);
    AprsHeardInfo[hi] = LatToDms(lat) + "/" + LonToDms(lon) + "\r\n" + Printable(header) + "\r\n" + shownInfo + "\r\n" + NowText();

    if (BusyState != 0) return;
    if (AprsLog > 0) {
        const QLocale locale = QLocale::system();
        AppendLog(name + "\t" + locale.toString(QTime::currentTime(), QLocale::ShortFormat).toStdString() + "\t" +
                  LogNumber(lat) + "\t" + LogNumber(lon) + "\t" + (icon >= 0 ? " " : "") + std::to_string(icon) + "\r\n");
    }

    // Units change only for accepted senders, and only inside the APRS range.
    const bool accepted = AprsAcceptCalls.find_first_not_of(" ,\t") == std::string::npos ? onMap : AprsCallAccepted(sender);
    if (!accepted) return;
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return;
    int16_t u = FindRangeUnit(name);
    if (u < 0) u = NextFreeUnit();
    if (u < 1) return;  // no free unit left in the block: the user's units stay
    UnitRecord& unit = Units[static_cast<size_t>(u)];
    // A locked unit stays where it is; its path starts from there.
    float stationLon = unit.Lon, stationLat = unit.Lat;
    if (unit.Locked != 255) {
        unit.Elev = elev;
        SetUnitName(u, name);
        if (icon != -1 && static_cast<size_t>(u) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(u)] = static_cast<uint8_t>(icon);
        unit.Lon = stationLon = lon;
        unit.Lat = stationLat = lat;
        KeepFreeBlock();
        if (static_cast<size_t>(u) < g_block.ours.size()) g_block.ours[static_cast<size_t>(u)] = 1;
        QueueUnit(u);
    }
    if (AprsLog == 0) {
        g_pending.path = true;
        g_pending.header = header;
        g_pending.unit = u;
        g_pending.lon = stationLon;
        g_pending.lat = stationLat;
    }
}

void HandlePacket(std::string source, const std::string& destination, const std::string& header,
                  const std::string& rawInfo, int depth) {
    if (!ValidSource(source)) return;
    bool marked = false;
    {
        const size_t dash = source.find('-');
        if (dash != std::string::npos && source.substr(dash + 1) == "S") {
            source[dash + 1] = 'D';
            marked = true;
        }
    }
    const std::string info = CutInformation(rawInfo);
    const Reading r = ReadInformation(destination, info);
    if (r.thirdParty) {
        // The packet relayed inside: its own source and destination, one level deep.
        std::string s, d, path, inner;
        if (depth == 0 && ParseTnc2(info.substr(1), s, d, path, inner)) {
            HandlePacket(s, d, header, inner, depth + 1);
            return;
        }
    }
    const std::string shown = Printable(info);
    const bool objectLike = info.size() > 0 && (info[0] == ';' || info[0] == ')');
    if (objectLike && r.result == PosResult::Found && !ValidObjectName(r.name)) {
        ShowStatus("[" + source + "] ??lat/lon?? " + shown);
        ++AprsPositionsRefused;
        return;
    }
    if (r.result != PosResult::Found) {
        if (r.result == PosResult::Refused) ++AprsPositionsRefused;
        ShowStatus("[" + source + "] ??lat/lon?? " + shown);
        return;
    }
    const std::string name = objectLike ? r.name : source;
    int icon;
    if (r.nmea) {
        ShowStatus("[" + name + "] " + shown);
        icon = SsidIconTable(source);
    } else {
        const size_t comment = std::min(shown.size(), r.pos.comment);
        ShowStatus("[" + name + "] " + (r.pos.wholeField ? shown : shown.substr(comment)));
        icon = SymbolIconTable(r.pos.table, r.pos.code);
    }
    if (marked && !objectLike) icon = 22;
    if (r.killed) return;  // an object or item taken off the air moves nothing
    PlaceStation(source, name, r, icon, header, shown);
}

// Buffer indexes 0..L hold an AGW monitor frame: kind "U" or "T" at index 5, the reserved bytes
// before it zero (no text line holds a zero byte there) and a data length that ends near L.
bool LooksLikeAgwFrame(int L) {
    const auto& b = AprsLineBuffer.Bytes;
    if (L < 36 || (b[5] != 'U' && b[5] != 'T') || b[2] != 0 || b[3] != 0 || b[4] != 0) return false;
    const int16_t dataLength = static_cast<int16_t>(b[29] | (b[30] << 8));
    return static_cast<int16_t>(L - (dataLength + 35)) < 4;
}

// Decodes buffer indexes 0..L as an AGW monitor frame (agw) or a TNC2 text line.
void DecodeFrame(int L, bool agw) {
    const auto& b = AprsLineBuffer.Bytes;
    auto at = [&](int i) { return static_cast<char>(b[static_cast<size_t>(i)]); };
    ++AprsLinesTaken;
    if (agw) {
        if (L < 36) return;
        auto call = [&](int from) {
            std::string s;
            for (int i = from; i <= std::min(from + 9, L) && b[static_cast<size_t>(i)] != 0; ++i) s += at(i);
            return s;
        };
        const std::string source = Upper(TrimBlanks(call(9)));
        const std::string destination = TrimBlanks(call(19));
        std::string header;
        int i = 37;
        for (; i <= L && at(i) != '\r'; ++i) header += at(i);
        std::string info;
        for (int k = i + 1; k <= L; ++k) info += at(k);
        HandlePacket(source, destination, header, info, 0);
        return;
    }
    std::string text;
    text.reserve(static_cast<size_t>(L) + 1);
    for (int i = 0; i <= L; ++i) text += at(i);
    std::string source, destination, path, info;
    if (!ParseTnc2(text, source, destination, path, info)) return;
    HandlePacket(source, destination, Tnc2Header(source, destination, path), info, 0);
}

// ---- the link ----

enum class LinkState { Closed, Connecting, Opening, Listening, Waiting };

constexpr qint64 kReadBufferBytes = 64 * 1024;  // what the socket holds back; TCP throttles the sender beyond it
constexpr qint64 kReadChunk = 4096;             // bytes taken per PollAprs
constexpr double kGreetSeconds = 2;             // silence after which an automatic link is an AGW engine
constexpr double kQuietSeconds = 120;           // silence after which an APRS-IS link is taken for lost
constexpr double kConnectSeconds = 10;          // a reconnect not through by then failed
constexpr double kFirstRetry = 5, kLastRetry = 300;
constexpr double kSteadySeconds = 60;           // a link up this long, or one that read a byte, resets the back-off
constexpr uint32_t kAgwMaxData = 8192;          // longest AGW frame data taken; longer: the stream is broken

struct AgwAssembler {
    std::array<uint8_t, 36> header{};
    int have = 0;          // header bytes received
    uint32_t length = 0;   // data length of the frame being read
    uint32_t received = 0; // data bytes received
    int count = 0;         // bytes stored in the line buffer
};

struct Link {
    std::unique_ptr<QTcpSocket> socket;
    LinkState state = LinkState::Closed;
    int kind = 0;  // 1 APRS-IS, 2 AGW once known
    double since = 0, lastByte = 0;
    double retry = kFirstRetry;
    QHostAddress address;
    quint16 port = 0;
    AgwAssembler agw;
};
Link g_link;

// Seconds from then to now on the time-of-day clock (a midnight between counts).
double Since(double then, double now) { return now >= then ? now - then : now + 86400 - then; }

void Send(const std::string& bytes) {
    if (!g_link.socket) return;
    g_link.socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    g_link.socket->flush();
}

std::string AgwMonitorOn() {
    std::string bytes(36, '\0');
    bytes[4] = 'm';
    return bytes;
}

void Listen(int kind) {
    g_link.kind = kind;
    Send(kind == 2 ? AgwMonitorOn() : AprsLoginLine());
    g_link.state = LinkState::Listening;
    g_link.agw = AgwAssembler{};
    SetStatusText(L("Ouvindo nó Packet"));
}

// A connection that just came through: its opening by the server kind.
void Opened() {
    const double now = LiveClock();
    g_link.since = g_link.lastByte = now;
    g_link.agw = AgwAssembler{};
    if (AprsServerKind == 1 || AprsServerKind == 2) {
        Listen(AprsServerKind);
    } else {
        g_link.state = LinkState::Opening;
        g_link.kind = 0;
    }
}

void NewSocket() {
    g_link.socket = std::make_unique<QTcpSocket>();
    g_link.socket->setReadBufferSize(kReadBufferBytes);
}

// The link went down (hang-up, reset, silence, broken stream): the error text, the Rx lamp
// closed unless the position channel holds it, a reconnect after the back-off.
void LinkLost() {
    if (g_link.socket) g_link.socket->abort();
    g_link.socket.reset();
    SetStatusText(L("Erro de conexão Packet"));
    if (!(GPSstatus & gpsbit::Share)) {
        MainValues.LampUntil[static_cast<size_t>(kRxLamp)] = 0;
        ColourLamp(kRxLamp, kLampDarkRed);
    }
    AprsLineBuffer.Count = 0;
    g_link.agw = AgwAssembler{};
    g_link.state = LinkState::Waiting;
    g_link.since = LiveClock();
}

void Reconnect() {
    NewSocket();
    g_link.socket->connectToHost(g_link.address, g_link.port);
    g_link.state = LinkState::Connecting;
    g_link.since = LiveClock();
    g_link.retry = std::min(kLastRetry, g_link.retry * 2);
}

// An AGW frame complete in the line buffer (index 0 a terminator, header at 1..36).
void FinishAgwFrame() {
    AgwAssembler& a = g_link.agw;
    const char kind = static_cast<char>(a.header[4]);
    if (kind == 'U' || kind == 'T') {
        DecodeFrame(a.count - 1, true);
        g_pending.lamp = true;
    }
    a.have = 0;
    a.count = 0;
}

// AGW frames cut by their header's data length; false when a length says the stream is broken.
bool TakeAgwBytes(const char* data, size_t n) {
    AgwAssembler& a = g_link.agw;
    auto& buf = AprsLineBuffer.Bytes;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(data[i]);
        if (a.have < 36) {
            a.header[static_cast<size_t>(a.have++)] = c;
            if (a.have < 36) continue;
            a.length = static_cast<uint32_t>(a.header[28]) | (static_cast<uint32_t>(a.header[29]) << 8) |
                       (static_cast<uint32_t>(a.header[30]) << 16) | (static_cast<uint32_t>(a.header[31]) << 24);
            if (a.length > kAgwMaxData) return false;
            a.received = 0;
            buf[0] = 0;  // the terminator before the frame, so that its header starts at index 1
            std::copy(a.header.begin(), a.header.end(), buf.begin() + 1);
            a.count = 37;
            if (a.length == 0) FinishAgwFrame();
            continue;
        }
        if (a.count < static_cast<int>(buf.size())) buf[static_cast<size_t>(a.count++)] = c;
        if (++a.received == a.length) FinishAgwFrame();
    }
    return true;
}

// Text lines ended by CR LF or CR and a zero byte.
void TakeTextBytes(const char* data, size_t n) {
    AprsLineBufferRecord& buf = AprsLineBuffer;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<uint8_t>(data[i]);
        if ((c == 0 || c == 10) && buf.Previous == 13) {
            const int16_t length = static_cast<int16_t>(buf.Count - 1);
            const int L = std::min<int>(length, static_cast<int>(buf.Bytes.size()) - 1);
            // On an APRS-IS link every line is text; before the kind is known a line may still
            // hold an AGW frame.
            if (L >= 0) DecodeFrame(L, g_link.kind != 1 && LooksLikeAgwFrame(L));
            buf.Count = 0;
            g_pending.lamp = true;
        }
        if (buf.Count < static_cast<int16_t>(buf.Bytes.size())) buf.Bytes[static_cast<size_t>(buf.Count++)] = c;
        buf.Previous = c;
    }
}

}  // namespace

void ClearAprsHeard() {
    AprsHeardNames.clear();
    AprsHeardInfo.clear();
    AprsHeardLon.clear();
    AprsHeardLat.clear();
    AprsHeardIcon.clear();
    g_heardIndex.clear();
    g_heardIndexed = 0;
}

int AprsHeardIndex(const std::string& name) {
    // Lists filled or cut past the decoder are indexed again.
    auto stale = [] { return g_heardIndexed != AprsHeardNames.size(); };
    if (stale()) ReindexHeard();
    auto it = g_heardIndex.find(name);
    if (it != g_heardIndex.end() && (static_cast<size_t>(it->second) >= AprsHeardNames.size() ||
                                     AprsHeardNames[static_cast<size_t>(it->second)] != name)) {
        ReindexHeard();
        it = g_heardIndex.find(name);
    }
    return it == g_heardIndex.end() ? -1 : it->second;
}

std::vector<std::pair<std::string, std::string>> AprsHeardList() {
    std::vector<std::pair<std::string, std::string>> list;
    for (size_t i = 0; i < AprsHeardNames.size(); ++i) list.emplace_back(AprsHeardNames[i], AprsHeardInfo[i]);
    return list;
}

int16_t AprsStationUnit(const std::string& name) {
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return -1;
    const int16_t u = FindRangeUnit(name);
    if (u >= 0) return u;
    const int16_t free = NextFreeUnit();
    if (free >= 1 && static_cast<size_t>(free) < g_block.ours.size()) g_block.ours[static_cast<size_t>(free)] = 1;
    return free;
}

// ---- position formats ----

std::string DecodeCompressedPos(const std::string& information, float& lat, float& lon) {
    // The 13-character block: table, four latitude and four longitude digits (base 91), code,
    // course/speed or range, compression type.
    if (information.size() < 13) return {};
    const char t = information[0];
    if (!(t == '/' || t == '\\' || (t >= 'A' && t <= 'Z') || (t >= 'a' && t <= 'j'))) return {};
    double v = 0, w = 0;
    for (size_t i = 1; i <= 8; ++i) {
        const auto c = static_cast<unsigned char>(information[i]);
        if (c < 33 || c > 123) return {};
        (i <= 4 ? v : w) = (i <= 4 ? v : w) * 91 + (c - 33);
    }
    const double la = 90 - v / 380926;
    const double lo = w / 190463 - 180;
    if (!PositionOnEarth(la, lo)) return {};
    lat = static_cast<float>(la);
    lon = static_cast<float>(lo);
    return information.substr(0, 12);
}

bool DecodeMicE(const std::string& destination, const std::string& information, float& lat, float& lon) {
    if (destination.size() < 6 || information.size() < 4) return false;
    if (information[0] != '`' && information[0] != '\'') return false;
    bool north = false, plus100 = false, west = false;
    int digit[6];
    for (size_t i = 0; i < 6; ++i) {
        const int c = static_cast<unsigned char>(destination[i]);
        // Characters 1-3 may carry message bits (A-K, P-Z); 4-6 only 0-9, L and P-Z.
        const bool ok = (c >= '0' && c <= '9') || c == 'L' || (c >= 'P' && c <= 'Z') || (i < 3 && c >= 'A' && c <= 'K');
        if (!ok) return false;
        if (c >= 'P' && c <= 'Z') {
            if (i == 3) north = true;
            if (i == 4) plus100 = true;
            if (i == 5) west = true;
        }
        if (c >= 'P' && c <= 'Y') digit[i] = c - 'P';
        else if (c >= 'A' && c <= 'J') digit[i] = c - 'A';
        else if (c >= '0' && c <= '9') digit[i] = c - '0';
        else digit[i] = 0;  // "K", "L", "Z": a digit left out, 0 in its place
    }
    const int degrees = digit[0] * 10 + digit[1];
    const double minutes = digit[2] * 10 + digit[3] + (digit[4] * 10 + digit[5]) / 100.0;
    if (minutes >= 60) return false;
    double la = degrees + minutes / 60;
    if (!north) la = -la;
    int d = static_cast<unsigned char>(information[1]) - 28;
    if (plus100) d += 100;
    if (d >= 180 && d <= 189) d -= 80;
    else if (d >= 190 && d <= 199) d -= 190;
    int m = static_cast<unsigned char>(information[2]) - 28;
    if (m >= 60) m -= 60;
    const int h = static_cast<unsigned char>(information[3]) - 28;
    if (d < 0 || d > 179 || m < 0 || m > 59 || h < 0 || h > 99) return false;
    double lo = d + m / 60.0 + h / 6000.0;
    if (west) lo = -lo;
    if (!PositionOnEarth(la, lo)) return false;
    lat = static_cast<float>(la);
    lon = static_cast<float>(lo);
    return true;
}

void DecodePlainPos(const std::string& information, int d1, int ns, int d2, int ew, float& lat, float& lon) {
    lat = 0;
    lon = 0;
    const int n = static_cast<int>(information.size());
    if (!(d1 < ns && ns < d2 && d2 < ew) || d1 < 1 || ew > n) return;
    auto text = [&](int from1, int count) {
        return information.substr(static_cast<size_t>(from1 - 1), static_cast<size_t>(count));
    };
    double la = 0, lo = 0;
    if (d1 >= 5) {
        la = Val(text(d1 - 4, 2)) + Val(text(d1 - 2, ns - d1 + 2)) / 60;
        if (std::toupper(static_cast<unsigned char>(information[static_cast<size_t>(ns - 1)])) == 'S') la = -la;
    }
    if (d2 >= 6) {
        lo = Val(text(d2 - 5, 3)) + Val(text(d2 - 2, ew - d2 + 2)) / 60;
        if (std::toupper(static_cast<unsigned char>(information[static_cast<size_t>(ew - 1)])) == 'W') lo = -lo;
    }
    if (!PositionOnEarth(la, lo)) return;
    lat = static_cast<float>(la);
    lon = static_cast<float>(lo);
}

int SsidIconTable(const std::string& source) {
    const size_t dash = source.find('-');
    if (dash == std::string::npos) return 0;
    const std::string ssid = source.substr(dash + 1);
    if (ssid.empty() || !std::all_of(ssid.begin(), ssid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    static const int table[16] = {-1, 23, 32, 10, 33, 34, 35, 36, 3, 1, 37, 38, 9, 39, 12, 40};
    const int n = ssid.size() > 3 ? 99 : std::stoi(ssid);
    return n >= 0 && n <= 15 ? table[n] : 0;
}

int SymbolIconTable(char table, char code) {
    if (code != '#' && table == '\\') code = '/';
    if (code == '#') {
        switch (table) {
        case 'N': return 28;
        case 'T': return 30;
        case 'R': return 29;
        default: return 22;
        }
    }
    static const std::array<int, 128> icons = [] {
        std::array<int, 128> t{};
        const std::pair<char, int> list[] = {
            {'!', 13}, {'$', 14}, {'%', 42}, {'&', 43}, {'\'', 36}, {'(', 44}, {'*', 45}, {'+', 23}, {',', 46},
            {'-', 24}, {'.', 25}, {'/', 26}, {':', 10}, {';', 47}, {'<', 37}, {'=', 41}, {'>', 1}, {'?', 48},
            {'@', 49}, {'A', 50}, {'B', 51}, {'C', 52}, {'E', 53}, {'G', 54}, {'H', 55}, {'I', 56}, {'K', 57},
            {'M', 58}, {'N', 59}, {'O', 38}, {'P', 13}, {'R', 39}, {'S', 60}, {'T', 61}, {'U', 32}, {'V', 62},
            {'W', 63}, {'X', 35}, {'Y', 64}, {'Z', 65}, {'[', 66}, {'\\', 67}, {']', 68}, {'^', 69}, {'_', 27},
            {'`', 70}, {'a', 71}, {'b', 33}, {'c', 72}, {'d', 73}, {'e', 74}, {'f', 10}, {'g', 75}, {'h', 78},
            {'i', 77}, {'j', 9}, {'k', 12}, {'m', 78}, {'n', 79}, {'o', 80}, {'p', 81}, {'q', 82}, {'r', 0},
            {'s', 3}, {'t', 83}, {'u', 40}, {'v', 11}, {'w', 84}, {'x', 85}, {'y', 31}, {'{', 86}, {'|', 87},
            {'}', 56}, {'~', 88}};
        for (const auto& [c, v] : list) t[static_cast<size_t>(c)] = v;
        return t;
    }();
    const auto u = static_cast<unsigned char>(code);
    return u < 128 ? icons[u] : 0;
}

bool AprsCallAccepted(const std::string& call) {
    const std::string wanted = Upper(call);
    std::string pattern;
    auto matches = [&](const std::string& p) {
        if (p.empty()) return false;
        if (p.back() == '*') return wanted.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0;
        return wanted == p;
    };
    for (size_t i = 0; i <= AprsAcceptCalls.size(); ++i) {
        const char c = i < AprsAcceptCalls.size() ? AprsAcceptCalls[i] : ' ';
        if (c == ' ' || c == ',' || c == '\t') {
            if (matches(Upper(pattern))) return true;
            pattern.clear();
        } else {
            pattern += c;
        }
    }
    return false;
}

// ---- decoder ----

void DecodeAprsLine(const int16_t& length) {
    const int L = std::min<int>(length, static_cast<int>(AprsLineBuffer.Bytes.size()) - 1);
    if (L < 0) return;
    DecodeFrame(L, LooksLikeAgwFrame(L));
    FlushUnlessHeld();
}

void HoldAprsDisplay(bool hold) {
    g_holdDisplay = hold;
    if (!hold) FlushAprsDisplay();
}

void FlushAprsDisplay() {
    PendingDisplay p = std::move(g_pending);
    g_pending = PendingDisplay{};
    g_pending.queued = std::move(p.queued);
    for (const int16_t u : p.units)
        if (static_cast<size_t>(u) < g_pending.queued.size()) g_pending.queued[static_cast<size_t>(u)] = 0;
    if (p.lamp) LightLamp(kRxLamp, 1);
    if (p.status) SetStatusText(p.statusText);
    // The table is checked again for each: drawing lets events run.
    for (const int16_t u : p.units)
        if (u >= 1 && static_cast<size_t>(u) < Units.size()) DrawUnits(u, 2);
    if (p.path && p.unit >= 1 && static_cast<size_t>(p.unit) < Units.size()) ShowAprsPath(p.header, p.unit, p.lon, p.lat);
}

// ---- connection ----

std::string AprsLoginLine() {
    std::string filter;
    for (const char c : AprsServerFilter)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) filter += c;
    std::string bytes = "\r\nuser nocall pass -1 vers vnw " + AppVersionText();
    if (!filter.empty()) bytes += " filter " + filter;
    bytes += "\r\n";
    return bytes;
}

std::string AprsOpeningBytes() { return AgwMonitorOn() + AprsLoginLine(); }

void ComputeAprsFirstFree() { FindFreeBlock(); }

bool AprsConnected() { return g_link.state != LinkState::Closed; }
bool AprsListening() { return g_link.state == LinkState::Listening; }
int AprsLinkKind() { return g_link.kind; }
bool AprsLinkWaiting() { return g_link.state == LinkState::Waiting; }
double AprsRetrySeconds() { return g_link.retry; }

void CloseAprs() {
    if (g_link.socket) g_link.socket->abort();
    g_link.socket.reset();
    g_link.state = LinkState::Closed;
    g_link.kind = 0;
    g_link.retry = kFirstRetry;
    g_link.agw = AgwAssembler{};
}

void ConnectAprs() {
    FindFreeBlock();
    CloseAprs();
    if (AprsMode & 1) {
        if (AprsLog > 0) ClearNetOverlays();
        StartWinsock();
        bool ok = false;
        QHostAddress address;
        std::string host = TrimBlanks(AprsHost);
        if (!address.setAddress(QString::fromStdString(host)) || address.protocol() != QAbstractSocket::IPv4Protocol) {
            const std::string resolved = ResolveHost(AprsHost);
            if (resolved.empty() || !address.setAddress(QString::fromStdString(resolved))) address.clear();
        }
        if (!address.isNull() && AprsPort >= 1 && AprsPort <= 65535) {
            SetStatusText(L("Tentando conectar ") + AprsHost + "...");
            QCoreApplication::processEvents();
            g_link.address = address;
            g_link.port = static_cast<quint16>(AprsPort);
            NewSocket();
            g_link.socket->connectToHost(address, g_link.port);
            if (g_link.socket->waitForConnected(kConnectWaitMs)) {
                Opened();
                ok = true;
            } else {
                g_link.socket->abort();
                g_link.socket.reset();
            }
        }
        if (!ok) SetStatusText(L("Impossível conectar ao nó Packet"));
    }
    if (AprsConnected() || (GPSstatus & gpsbit::Share)) {
        ShowLamp(kRxLamp, true);
        ArmLamp(kRxLamp, 1);
    } else {
        ShowLamp(kRxLamp, false);
    }
}

void TakeAprsBytes(const std::string& bytes) {
    AprsBytesTaken += static_cast<int64_t>(bytes.size());
    if (g_link.kind == 2) {
        if (!TakeAgwBytes(bytes.data(), bytes.size())) LinkLost();
    } else {
        TakeTextBytes(bytes.data(), bytes.size());
    }
    FlushUnlessHeld();
}

bool PollAprs() {
    Link& k = g_link;
    if (k.state == LinkState::Closed) return false;
    const double now = LiveClock();
    if (k.state == LinkState::Waiting) {
        if (Since(k.since, now) >= k.retry) Reconnect();
        return false;
    }
    if (!k.socket) return false;
    if (k.state == LinkState::Connecting) {
        k.socket->waitForConnected(0);
        if (k.socket->state() == QAbstractSocket::ConnectedState) {
            Opened();
        } else if (k.socket->state() == QAbstractSocket::UnconnectedState || Since(k.since, now) >= kConnectSeconds) {
            LinkLost();
        }
        return false;
    }
    if (k.socket->state() == QAbstractSocket::ConnectedState) k.socket->waitForReadyRead(0);
    const qint64 n = k.socket->bytesAvailable();
    if (n <= 0) {
        if (k.socket->state() != QAbstractSocket::ConnectedState) {
            LinkLost();  // the server hung up or reset the connection
        } else if (k.state == LinkState::Opening && Since(k.since, now) >= kGreetSeconds) {
            Listen(2);  // no greeting: an AGW engine waits for its monitor request
        } else if (k.state == LinkState::Listening && k.kind == 1 && Since(k.lastByte, now) >= kQuietSeconds) {
            LinkLost();
        } else if (k.state == LinkState::Listening && Since(k.since, now) >= kSteadySeconds) {
            k.retry = kFirstRetry;  // a link that held this long starts the back-off afresh
        }
        FlushUnlessHeld();
        return false;
    }
    const QByteArray bytes = k.socket->read(std::min(n, kReadChunk));
    if (bytes.isEmpty()) return true;
    k.lastByte = now;
    if (k.state == LinkState::Opening) Listen(1);  // an APRS-IS server greets at once ("#")
    k.retry = kFirstRetry;
    TakeAprsBytes(bytes.toStdString());
    return true;
}

}  // namespace vantrel
