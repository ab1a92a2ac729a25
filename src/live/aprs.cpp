#include "live/aprs.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/unattended.h"
#include "geo/nmea.h"
#include "geo/position.h"
#include "geo/postext.h"
#include "live/aprspath.h"
#include "live/liveio.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/moveunit.h"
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
int64_t AprsHeardDropped = 0;
int32_t AprsHeardLimit = 20000;

namespace {

// The heard lists are slots: name -> slot of its entry, and the slots linked from the most to the
// least recently heard (newer / older neighbours, -1 at the ends), so that a station heard anew
// moves to the front and a new one beyond the limit takes the slot of the least recently heard.
std::unordered_map<std::string, int> g_heardIndex;
std::vector<int> g_newer, g_older;
int g_newest = -1, g_oldest = -1;
size_t g_heardIndexed = 0;  // heard entries the index covers

void UnlinkHeard(int s) {
    const int a = g_newer[static_cast<size_t>(s)], b = g_older[static_cast<size_t>(s)];
    if (a >= 0) g_older[static_cast<size_t>(a)] = b;
    else g_newest = b;
    if (b >= 0) g_newer[static_cast<size_t>(b)] = a;
    else g_oldest = a;
    g_newer[static_cast<size_t>(s)] = g_older[static_cast<size_t>(s)] = -1;
}

void LinkHeardNewest(int s) {
    g_older[static_cast<size_t>(s)] = g_newest;
    g_newer[static_cast<size_t>(s)] = -1;
    if (g_newest >= 0) g_newer[static_cast<size_t>(g_newest)] = s;
    else g_oldest = s;
    g_newest = s;
}

// Lists filled past the decoder: indexed again, heard in slot order.
void ReindexHeard() {
    g_heardIndex.clear();
    const size_t n = AprsHeardNames.size();
    g_newer.assign(n, -1);
    g_older.assign(n, -1);
    g_newest = g_oldest = -1;
    for (size_t i = 0; i < n; ++i) {
        g_heardIndex.emplace(AprsHeardNames[i], static_cast<int>(i));
        LinkHeardNewest(static_cast<int>(i));
    }
    g_heardIndexed = n;
}

void KeepHeardIndex() {
    const size_t n = AprsHeardNames.size();
    if (g_heardIndexed != n || g_newer.size() != n || AprsHeardInfo.size() != n || AprsHeardLon.size() != n ||
        AprsHeardLat.size() != n || AprsHeardIcon.size() != n) {
        AprsHeardInfo.resize(n);
        AprsHeardLon.resize(n, 0);
        AprsHeardLat.resize(n, 0);
        AprsHeardIcon.resize(n, 0);
        ReindexHeard();
    }
}

// Takes slot s out of the lists: the last slot moves into it.
void RemoveHeardSlot(int s) {
    const auto i = static_cast<size_t>(s);
    UnlinkHeard(s);
    if (auto it = g_heardIndex.find(AprsHeardNames[i]); it != g_heardIndex.end() && it->second == s) g_heardIndex.erase(it);
    const size_t last = AprsHeardNames.size() - 1;
    if (i != last) {
        AprsHeardNames[i] = std::move(AprsHeardNames[last]);
        AprsHeardInfo[i] = std::move(AprsHeardInfo[last]);
        AprsHeardLon[i] = AprsHeardLon[last];
        AprsHeardLat[i] = AprsHeardLat[last];
        AprsHeardIcon[i] = AprsHeardIcon[last];
        g_newer[i] = g_newer[last];
        g_older[i] = g_older[last];
        if (g_newer[i] >= 0) g_older[static_cast<size_t>(g_newer[i])] = s;
        else g_newest = s;
        if (g_older[i] >= 0) g_newer[static_cast<size_t>(g_older[i])] = s;
        else g_oldest = s;
        if (auto it = g_heardIndex.find(AprsHeardNames[i]); it != g_heardIndex.end() && it->second == static_cast<int>(last))
            it->second = s;
    }
    AprsHeardNames.pop_back();
    AprsHeardInfo.pop_back();
    AprsHeardLon.pop_back();
    AprsHeardLat.pop_back();
    AprsHeardIcon.pop_back();
    g_newer.pop_back();
    g_older.pop_back();
    g_heardIndexed = AprsHeardNames.size();
}

size_t HeardLimit() { return static_cast<size_t>(std::max<int32_t>(1, AprsHeardLimit)); }

// The slot of a station heard now, at the front: its entry, or a new one (position 0, 0, icon 0,
// no text), in the slot of the least recently heard station when the lists are full.
int HeardSlot(const std::string& name) {
    int h = AprsHeardIndex(name);
    if (h >= 0) {
        if (h != g_newest) {
            UnlinkHeard(h);
            LinkHeardNewest(h);
        }
        return h;
    }
    const size_t limit = HeardLimit();
    while (AprsHeardNames.size() > limit && g_oldest >= 0) RemoveHeardSlot(g_oldest);
    if (AprsHeardNames.size() >= limit && g_oldest >= 0) {
        h = g_oldest;
        const auto i = static_cast<size_t>(h);
        if (auto it = g_heardIndex.find(AprsHeardNames[i]); it != g_heardIndex.end() && it->second == h) g_heardIndex.erase(it);
        AprsHeardNames[i] = name;
        AprsHeardInfo[i].clear();
        AprsHeardLon[i] = 0;
        AprsHeardLat[i] = 0;
        AprsHeardIcon[i] = 0;
        UnlinkHeard(h);
        ++AprsHeardDropped;
    } else {
        h = static_cast<int>(AprsHeardNames.size());
        AprsHeardNames.push_back(name);
        AprsHeardInfo.emplace_back();
        AprsHeardLon.push_back(0);
        AprsHeardLat.push_back(0);
        AprsHeardIcon.push_back(0);
        g_newer.push_back(-1);
        g_older.push_back(-1);
        g_heardIndexed = AprsHeardNames.size();
    }
    LinkHeardNewest(h);
    g_heardIndex.emplace(name, h);
    return h;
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

// The feed's units: the block at the end of the table, from AprsMinUnit up, of units the feed may
// take (empty, position 0, 0, or still holding what the feed wrote), which heard stations take in
// a ring. Found again at start-up, at every connect (each "Aplicar"), when the first unit changes
// and when the table was replaced or resized; walking down from the last unit, the first unit
// anyone else filled ends it, and one filled inside it since is passed over by the ring. After
// the user moved the first unit the block starts there, and the ring passes over every unit of
// it the feed may not take.
struct FreeBlock {
    int16_t start = 0;  // first unit of the block; 0 when none
    const UnitRecord* table = nullptr;
    size_t size = 0;
    uint64_t generation = 0;
    int16_t minUnit = 0;
};
FreeBlock g_block;

bool EmptyUnit(const UnitRecord& u) { return u.Lon == 0 && u.Lat == 0; }

// The one rule of which unit a new station may take: an empty one or one the feed filled.
bool FeedMayTake(int16_t u) { return EmptyUnit(Units[static_cast<size_t>(u)]) || AprsFeedFilledUnit(u); }

void FindFreeBlock(bool firstUnitMoved = false) {
    const int16_t ring = AprsFirstFree;
    const int low = std::max<int>(1, AprsMinUnit);
    // On the same table and first unit the block never shrinks: a unit filled inside it since is
    // only passed over, so the units the feed filled below it stay the feed's. A first unit the
    // user moved starts the block itself: every unit from it on that the feed may take is the
    // block's, and the ring passes over the others wherever they stand. Otherwise (the first
    // search of the run, AprsFirstFree 0, a table replaced or resized, AprsMinUnit read anew) the
    // block is found afresh from the end.
    const bool same = ring > 0 && g_block.start > 0 && g_block.table == Units.data() &&
                      g_block.size == Units.size() && g_block.generation == UnitTableGeneration() &&
                      g_block.minUnit == AprsMinUnit;
    const int kept = firstUnitMoved ? low : same ? g_block.start : 0;
    g_block.start = 0;
    for (int i = LastUnit(); i >= low; --i) {
        if (!(kept > 0 && i >= kept) && !FeedMayTake(static_cast<int16_t>(i))) break;
        g_block.start = static_cast<int16_t>(i);
    }
    // The ring goes on: from the block's first empty unit, else (every unit the feed's) where it
    // stood, so that the oldest station is the one overwritten; from the block's start when it
    // stood outside.
    AprsFirstFree = g_block.start;
    if (g_block.start > 0) {
        const int16_t last = LastUnit();
        int16_t empty = 0;
        for (int16_t i = g_block.start; i <= last && empty == 0; ++i)
            if (EmptyUnit(Units[static_cast<size_t>(i)])) empty = i;
        if (empty > 0) AprsFirstFree = empty;
        else if (ring >= g_block.start && ring <= last) AprsFirstFree = ring;
    }
    g_block.table = Units.data();
    g_block.size = Units.size();
    g_block.generation = UnitTableGeneration();
    g_block.minUnit = AprsMinUnit;
}

// The block is found again when the table was replaced or resized or the first unit changed.
void KeepFreeBlock() {
    if (g_block.table != Units.data() || g_block.size != Units.size() || g_block.generation != UnitTableGeneration() ||
        g_block.minUnit != AprsMinUnit)
        FindFreeBlock();
}

// A new station that found no unit: told once, on the status line and in the APRS dialog, until a
// station gets a unit again or the user changes the block (Aplicar, Limpar, the first unit).
struct NoUnitNotice {
    bool told = false;
    std::string text;
};
NoUnitNotice g_noUnit;

void ShowStatus(const std::string& text);
void NoteLink();

void TellNoFreeUnit() {
    if (g_noUnit.told) return;
    g_noUnit.told = true;
    g_noUnit.text = L("APRS: nenhuma unidade livre a partir da ") + std::to_string(std::max<int>(1, AprsMinUnit)) +
                    L(": use Limpar ou outra primeira unidade");
    ShowStatus(g_noUnit.text);
    NoteLink();  // kept readable in the Rx lamp's tip
}

// The notice ends: a station got a unit, or the user changed the block.
void EndNoUnitNotice() {
    if (!g_noUnit.told) return;
    g_noUnit = NoUnitNotice{};
    NoteLink();
}

// The next unit of the ring for a new station; -1 when the block holds none the feed may take.
int16_t NextFreeUnit() {
    KeepFreeBlock();
    const int16_t last = LastUnit();
    if (g_block.start < 1 || g_block.start > last) return -1;
    int16_t u = AprsFirstFree;
    for (int tries = last - g_block.start + 1; tries > 0; --tries) {
        if (u < g_block.start || u > last) u = g_block.start;
        const bool usable = FeedMayTake(u);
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
    std::vector<int16_t> freed;  // units emptied by a kill: their marks taken off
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

// A raw GPS sentence: RMC (status "A"), GGA (fix quality above 0) or GLL (status "A" when given),
// by the sentence rules of every NMEA reader (geo/nmea.h); a "*hh" sum, when the sentence carries
// one, must hold.
PosResult NmeaPosition(const std::string& f, Position& pos) {
    if (NmeaKind(f).empty()) return PosResult::None;
    // The one verdict every reader of sentences gives: length, sum, fix and position.
    NmeaFix fix;
    const NmeaVerdict verdict = JudgeNmeaLine(f, fix, true, true);
    if (verdict == NmeaVerdict::Other) return PosResult::None;
    if (verdict != NmeaVerdict::Fix) return PosResult::Refused;
    pos.lat = static_cast<float>(fix.lat);
    pos.lon = static_cast<float>(fix.lon);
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
    if (!onMap && AprsServerFilter.empty()) return;

    // Heard lists.
    const int h = HeardSlot(name);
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
    bool feeds = false;
    const int16_t u = AprsStationUnit(name, &feeds);
    if (u < 1) return;  // no free unit left in the block (told once): the user's units stay
    UnitRecord& unit = Units[static_cast<size_t>(u)];
    // A locked unit stays where it is; its path starts from there.
    float stationLon = unit.Lon, stationLat = unit.Lat;
    if (unit.Locked != 255) {
        SetUnitName(u, name);
        if (icon != -1 && static_cast<size_t>(u) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(u)] = static_cast<uint8_t>(icon);
        unit.Lon = stationLon = lon;
        unit.Lat = stationLat = lat;
        // The live sources' ground rule: the map's terrain; over cells without data no ground
        // (0 m, never the cells' placeholder); off the map MapNoData.
        TakeMapGround(unit, false);
        if (feeds) NoteAprsFeedUnit(u);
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

// An object or item taken off the air: it leaves the heard lists, and the unit the feed gave it
// (still holding what the feed wrote: a unit the user named the same is left alone) is emptied,
// for the same senders whose stations may move units.
void KillStation(const std::string& sender, const std::string& name) {
    if (const int h = AprsHeardIndex(name); h >= 0) RemoveHeardSlot(h);
    if (BusyState != 0) return;
    // The kill's own position (off the map, broken or missing) does not matter: the unit was placed
    // by the feed from an earlier report. A list of accepted calls still decides who may free it.
    const bool listed = AprsAcceptCalls.find_first_not_of(" ,\t") != std::string::npos;
    if (listed && !AprsCallAccepted(sender)) return;
    const int16_t u = FindRangeUnit(name);
    if (u < 1 || !AprsFeedFilledUnit(u)) return;
    if (Units[static_cast<size_t>(u)].Locked == 255) return;
    EmptyAprsUnit(u);
    g_pending.freed.push_back(u);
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
    if (objectLike && r.killed && ValidObjectName(r.name)) {
        // Taken off the air: freed whatever position the kill itself carries, or none.
        ShowStatus("[" + r.name + "] " + shown);
        KillStation(source, r.name);
        return;
    }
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

constexpr int kReadChunk = 4096;                // bytes taken per PollAprs
constexpr double kGreetSeconds = 2;             // silence after which an automatic link is an AGW engine
constexpr double kQuietSeconds = 120;           // silence after which an APRS-IS link is taken for lost
constexpr double kConnectSeconds = kLinkConnectSeconds;  // a connect not through by then failed
constexpr double kFirstRetry = kLinkFirstRetry, kLastRetry = kLinkLastRetry;  // the links' back-off
constexpr double kSteadySeconds = 60;           // a listening link up this long resets the back-off (as its first sign does)
constexpr uint32_t kAgwMaxData = 8192;          // longest AGW frame data taken; longer: the stream is broken
constexpr int kBadFrameLinks = 3;               // links in a row lost to broken AGW frames before the kind is doubted

struct AgwAssembler {
    std::array<uint8_t, 36> header{};
    int have = 0;          // header bytes received
    uint32_t length = 0;   // data length of the frame being read
    uint32_t received = 0; // data bytes received
    int count = 0;         // bytes stored in the line buffer
};

struct Link {
    TcpLink tcp;
    LinkState state = LinkState::Closed;
    int kind = 0;  // 1 APRS-IS, 2 AGW once known
    double since = 0, lastByte = 0;
    double retry = kFirstRetry;
    AgwAssembler agw;
    // Listening, the opening sent: settled once the peer showed what it is (an APRS-IS server's
    // first complete line, an AGW engine's first frame, its answer to the version request).
    bool settled = false;
    bool everUp = false;      // the connect of this attempt came through
    int silentShown = -1;     // the whole seconds of silence last told
    int badFrameLinks = 0;    // links in a row lost to broken AGW frames
    std::string lastError;    // the last failure told, with its time of day; "" when none
};
Link g_link;

std::string ClockNow() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")).toStdString(); }

// Seconds from then to now on the time-of-day clock (a midnight between counts).

// The wait under way, counted down: the whole seconds left before the reconnect.
int RetryLeft() {
    return static_cast<int>(std::ceil(std::max(0.0, g_link.retry - LiveSince(g_link.since, LiveClock()))));
}

// What the feed's link is doing, in words.
std::string LinkStateText() {
    const Link& k = g_link;
    switch (k.state) {
    case LinkState::Closed: return L("Desligado");
    case LinkState::Connecting: return L("Conectando a ") + AprsHost + ":" + std::to_string(AprsPort);
    case LinkState::Opening:
    case LinkState::Listening:
        if (k.settled) return L("Ouvindo nó Packet");
        return L("Conectado, nada recebido há ") +
               std::to_string(static_cast<int>(std::floor(LiveSince(k.since, LiveClock())))) + " s";
    case LinkState::Waiting: return L("Nova tentativa em ") + std::to_string(RetryLeft()) + " s";
    }
    return {};
}

// The Rx lamp's tip: the link's state and its last failure; the lamp's look with it.
void NoteLink() {
    std::string note;
    // The tip tells the feed while it is on; the dialog tells it always.
    if ((AprsMode & 1) || g_link.state != LinkState::Closed) {
        note = "APRS: " + LinkStateText();
        if (!g_link.lastError.empty()) note += "\n" + L("Último erro: ") + g_link.lastError;
    }
    if (!g_noUnit.text.empty()) note += (note.empty() ? "" : "\n") + g_noUnit.text;
    SetSourceNote(livenote::Aprs, note);
    RefreshLamp(kRxLamp);
}

// A failure told: the status text, kept with its time as the link's last error.
void TellFailure(const std::string& text) {
    SetStatusText(text);
    g_link.lastError = ClockNow() + " " + text;
}

void Send(const std::string& bytes) { g_link.tcp.Write(bytes); }

std::string AgwRequest(char kind) {
    std::string bytes(36, '\0');
    bytes[4] = kind;
    return bytes;
}
std::string AgwMonitorOn() { return AgwRequest('m'); }

// True when bytes read as text: printable characters, blanks, tabs and line ends only (what an
// APRS-IS server sends), never a zero byte as every AGW header holds.
bool LooksLikeText(const char* data, size_t n) {
    if (n == 0) return false;
    for (size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 32 && c != '\r' && c != '\n' && c != '\t') return false;
    }
    return true;
}

// The opening of the kind: the login line for an APRS-IS server; for an AGW engine monitoring on
// and the version request, which an engine answers, so that it shows what it is.
void Listen(int kind) {
    g_link.kind = kind;
    Send(kind == 2 ? AgwMonitorOn() + AgwRequest('R') : AprsLoginLine());
    g_link.state = LinkState::Listening;
    g_link.agw = AgwAssembler{};
    g_link.settled = false;
    NoteLink();
}

// The peer showed what it is: it listens.
void Settle() {
    if (g_link.state != LinkState::Listening || g_link.settled) return;
    g_link.settled = true;
    g_link.badFrameLinks = 0;
    g_link.retry = kFirstRetry;
    SetStatusText(L("Ouvindo nó Packet"));
    NoteLink();
}

// A connection that just came through: the Rx lamp open, the opening by the server kind.
void Opened() {
    const double now = LiveClock();
    g_link.since = g_link.lastByte = now;
    g_link.agw = AgwAssembler{};
    g_link.everUp = true;
    g_link.silentShown = -1;
    g_link.settled = false;
    // Open: the lamp idle from the next tick (unless lit or armed already).
    if (MainValues.LampUntil[static_cast<size_t>(kRxLamp)] <= 0) ArmLamp(kRxLamp, 0);
    if (AprsServerKind == 1 || AprsServerKind == 2) {
        Listen(AprsServerKind);
    } else {
        g_link.state = LinkState::Opening;
        g_link.kind = 0;
        NoteLink();
    }
}

// The link went down (a connect that failed, a hang-up, a reset, silence, a broken stream): the
// error with its reason, the Rx lamp closed unless another source holds it, a reconnect after the
// back-off.
void LinkLost(std::string reason) {
    const bool up = g_link.everUp;
    if (up && g_link.state == LinkState::Listening && !g_link.settled && g_link.tcp.ClosedByPeer())
        reason = L("o nó fechou a conexão logo após a abertura (confira o Tipo)");  // a peer of another kind
    g_link.tcp.Close();
    TellFailure((up ? L("Erro de conexão Packet") : L("Impossível conectar ao nó Packet")) +
                (reason.empty() ? std::string() : ": " + reason));
    MainValues.LampUntil[static_cast<size_t>(kRxLamp)] = 0;
    AprsLineBuffer.Count = 0;
    g_link.agw = AgwAssembler{};
    g_link.state = LinkState::Waiting;
    g_link.settled = false;
    g_link.everUp = false;
    g_link.since = LiveClock();
    NoteLink();
}

// Starts a connect to the server; false when it cannot even start (then the link is lost).
bool StartConnect() {
    g_link.everUp = false;
    g_link.settled = false;
    g_link.kind = 0;
    g_link.since = LiveClock();
    if (!g_link.tcp.Start(AprsHost, AprsPort, g_link.since, kConnectSeconds)) return false;
    g_link.state = LinkState::Connecting;
    NoteLink();
    return true;
}

void Reconnect() {
    g_link.retry = std::min(kLastRetry, g_link.retry * 2);
    if (!StartConnect()) LinkLost(g_link.tcp.Error());
}

// A stream that broke the AGW framing: after a few links in a row, which kind fits is told.
void BadAgwStream(bool text) {
    ++g_link.badFrameLinks;
    std::string reason = L("quadro AGW inválido");
    if (text) reason = L("o nó envia texto, como um servidor APRS-IS (confira o Tipo)");
    else if (g_link.badFrameLinks >= kBadFrameLinks) reason += L(" várias vezes seguidas: o nó não fala AGW (confira o Tipo)");
    LinkLost(reason);
}

// An AGW frame complete in the line buffer (index 0 a terminator, header at 1..36).
void FinishAgwFrame() {
    AgwAssembler& a = g_link.agw;
    const char kind = static_cast<char>(a.header[4]);
    Settle();  // a whole frame: the engine showed what it is (its version answer, a monitored frame)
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
            if (g_link.kind == 1) Settle();  // the server's first complete line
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
    g_newer.clear();
    g_older.clear();
    g_newest = g_oldest = -1;
    g_heardIndexed = 0;
}

int AprsHeardIndex(const std::string& name) {
    KeepHeardIndex();
    auto it = g_heardIndex.find(name);
    if (it != g_heardIndex.end() && (static_cast<size_t>(it->second) >= AprsHeardNames.size() ||
                                     AprsHeardNames[static_cast<size_t>(it->second)] != name)) {
        ReindexHeard();  // an entry renamed past the decoder
        it = g_heardIndex.find(name);
    }
    return it == g_heardIndex.end() ? -1 : it->second;
}

void RemoveAprsHeard(const std::string& name) {
    if (const int h = AprsHeardIndex(name); h >= 0) RemoveHeardSlot(h);
}

std::vector<int> AprsHeardRecentFirst() {
    KeepHeardIndex();
    std::vector<int> order;
    order.reserve(AprsHeardNames.size());
    for (int s = g_newest; s >= 0 && order.size() < AprsHeardNames.size(); s = g_older[static_cast<size_t>(s)]) order.push_back(s);
    return order;
}

std::vector<std::pair<std::string, std::string>> AprsHeardList() {
    std::vector<std::pair<std::string, std::string>> list;
    for (size_t i = 0; i < AprsHeardNames.size(); ++i) list.emplace_back(AprsHeardNames[i], AprsHeardInfo[i]);
    return list;
}

bool AprsFeedFilledUnit(int16_t u) {
    if (u < 1 || static_cast<size_t>(u) >= Units.size()) return false;
    return UnitHeldByFeed(Units[static_cast<size_t>(u)]);
}

void NoteAprsFeedUnit(int16_t u) {
    if (u < 1 || static_cast<size_t>(u) >= Units.size()) return;
    HoldUnitForFeed(Units[static_cast<size_t>(u)]);
}

void EmptyAprsUnit(int16_t u) {
    if (u < 1 || static_cast<size_t>(u) >= Units.size()) return;
    UnitRecord& unit = Units[static_cast<size_t>(u)];
    ReleaseFeedHold(unit);
    SetUnitName(u, "");
    unit.Lon = 0;
    unit.Lat = 0;
    unit.NoGround = false;
    if (static_cast<size_t>(u) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(u)] = 0;
    unit.Flags = static_cast<int16_t>(unit.Flags & 1);
}

int16_t AprsStationUnit(const std::string& name, bool* feeds) {
    if (feeds) *feeds = false;
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return -1;
    int16_t u = FindRangeUnit(name);
    if (u >= 0) {
        // A unit the feed filled stays the feed's; one the user named like the station is moved by
        // it but stays the user's.
        if (feeds) *feeds = AprsFeedFilledUnit(u);
        return u;
    }
    u = NextFreeUnit();
    if (u < 1) {
        TellNoFreeUnit();
        return -1;
    }
    EndNoUnitNotice();
    if (feeds) *feeds = true;
    return u;
}

std::string AprsNoUnitText() { return g_noUnit.text; }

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
    for (const int16_t u : p.freed)
        if (u >= 1 && static_cast<size_t>(u) < Units.size()) DrawUnits(u, 3);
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

void ComputeAprsFirstFree() {
    EndNoUnitNotice();
    FindFreeBlock();
}

void MoveAprsFirstUnit(int16_t first) {
    AprsMinUnit = first;
    EndNoUnitNotice();
    FindFreeBlock(true);
}

bool AprsConnected() { return g_link.state != LinkState::Closed; }
bool AprsListening() { return g_link.state == LinkState::Listening && g_link.settled; }
bool AprsLinkOpen() { return g_link.state == LinkState::Opening || g_link.state == LinkState::Listening; }
int AprsLinkKind() { return g_link.kind; }
bool AprsLinkWaiting() { return g_link.state == LinkState::Waiting; }
bool AprsLinkConnecting() { return g_link.state == LinkState::Connecting; }
double AprsRetrySeconds() { return g_link.retry; }

void CloseAprs() {
    g_link.tcp.Close();
    g_link.state = LinkState::Closed;
    g_link.kind = 0;
    g_link.retry = kFirstRetry;
    g_link.agw = AgwAssembler{};
    g_link.settled = false;
    g_link.everUp = false;
    g_link.badFrameLinks = 0;
    NoteLink();
}

void ConnectAprs() {
    if (!RunStarts(WatchedOnly::AprsFeed)) return;
    EndNoUnitNotice();
    FindFreeBlock();
    CloseAprs();
    if (AprsMode & 1) {
        if (AprsLog > 0) ClearNetOverlays();
        StartWinsock();
        if (StartConnect()) {
            SetStatusText(L("Tentando conectar ") + AprsHost + "...");
            // Open from the connect on: the lamp closed until it comes through.
            MainValues.LampUntil[static_cast<size_t>(kRxLamp)] = 0;
        } else if (AprsPort < 1 || AprsPort > 65535) {
            // A port no server can have: told, and nothing to try again.
            TellFailure(L("Impossível conectar ao nó Packet: ") + g_link.tcp.Error());
        } else {
            LinkLost(g_link.tcp.Error());
        }
    }
    NoteLink();
}

void TakeAprsBytes(const std::string& bytes) {
    AprsBytesTaken += static_cast<int64_t>(bytes.size());
    if (g_link.kind == 2) {
        if (!TakeAgwBytes(bytes.data(), bytes.size())) BadAgwStream(false);
    } else {
        TakeTextBytes(bytes.data(), bytes.size());
    }
    FlushUnlessHeld();
}

namespace {
// A connected link that read nothing this time: its silence told, its kind guessed or doubted.
void KeepSilentLink(double now) {
    Link& k = g_link;
    if (k.state == LinkState::Opening && LiveSince(k.since, now) >= kGreetSeconds) {
        Listen(2);  // no greeting: an AGW engine waits for its requests
    } else if (k.state == LinkState::Listening && k.kind == 1 && LiveSince(k.lastByte, now) >= kQuietSeconds) {
        LinkLost(k.settled ? L("nada recebido do servidor há 2 minutos")
                           : L("o nó não respondeu ao login em 2 minutos, como um nó AGW (confira o Tipo)"));
        return;
    } else if (k.state == LinkState::Listening && k.settled && LiveSince(k.since, now) >= kSteadySeconds) {
        k.retry = kFirstRetry;  // a link that held this long starts the back-off afresh
    }
    if (!k.settled && (k.state == LinkState::Opening || k.state == LinkState::Listening)) {
        const int silent = static_cast<int>(std::floor(LiveSince(k.since, now)));
        if (silent != k.silentShown) {
            k.silentShown = silent;
            SetStatusText(LinkStateText());
            NoteLink();
        }
    }
}
}  // namespace

bool PollAprs() {
    Link& k = g_link;
    if (k.state == LinkState::Closed) return false;
    const double now = LiveClock();
    if (k.state == LinkState::Waiting) {
        if (LiveSince(k.since, now) >= k.retry) {
            Reconnect();
        } else if (RetryLeft() != k.silentShown) {
            k.silentShown = RetryLeft();  // the tip counts the wait down
            NoteLink();
        }
        return false;
    }
    if (k.state == LinkState::Connecting) {
        if (k.tcp.Advance(now)) return false;
        if (k.tcp.IsOpen()) Opened();
        else LinkLost(k.tcp.Error());
        return false;
    }
    const std::string bytes = k.tcp.ReadWaiting(kReadChunk);
    if (bytes.empty()) {
        if (k.tcp.Lost()) LinkLost(k.tcp.Error());  // the server hung up or reset the connection
        else KeepSilentLink(now);
        FlushUnlessHeld();
        return false;
    }
    k.lastByte = now;
    const bool text = LooksLikeText(bytes.data(), bytes.size());
    if (k.state == LinkState::Opening) {
        Listen(text ? 1 : 2);  // an APRS-IS server greets ("#"); an engine never speaks first
    } else if (k.kind == 2 && !k.settled && text) {
        // Text where AGW frames were asked for: a late greeting of an APRS-IS server. Automatic
        // takes it as one; a link told to be AGW says which kind fits.
        if (AprsServerKind != 0) {
            BadAgwStream(true);
            return true;
        }
        Listen(1);
    }
    TakeAprsBytes(bytes);
    return true;
}

std::string AprsLinkText() { return LinkStateText(); }
std::string AprsLastError() { return g_link.lastError; }

}  // namespace vantrel
