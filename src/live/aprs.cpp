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
#include "geo/postext.h"
#include "live/aprspath.h"
#include "live/livestate.h"
#include "network/nettables.h"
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

namespace {

constexpr int kConnectWaitMs = 5000;
std::unique_ptr<QTcpSocket> g_socket;
// Name -> index of its first heard entry (entries are only ever appended, so the first match of a
// search from the front is the one stored here).
std::unordered_map<std::string, int> g_heardIndex;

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

// Latin-1 letters folded to lower case (names are code page 1252 bytes).
unsigned char FoldLatin1(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 32);
    return c;
}

bool SameNameFolded(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldLatin1(static_cast<unsigned char>(a[i])) != FoldLatin1(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The unit of the APRS range named like the station (trimmed, case-insensitive); -1 when none.
int16_t FindRangeUnit(const std::string& name) {
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return -1;
    const std::string wanted = TrimBlanks(name);
    for (int i = AprsMinUnit; i <= last; ++i)
        if (SameNameFolded(TrimBlanks(Units[static_cast<size_t>(i)].Name), wanted)) return static_cast<int16_t>(i);
    return -1;
}

}  // namespace

void ClearAprsHeard() {
    AprsHeardNames.clear();
    AprsHeardInfo.clear();
    AprsHeardLon.clear();
    AprsHeardLat.clear();
    AprsHeardIcon.clear();
    g_heardIndex.clear();
}

int AprsHeardIndex(const std::string& name) {
    const auto it = g_heardIndex.find(name);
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
    int16_t u = FindRangeUnit(name);
    if (u >= 0) return u;
    if (AprsFirstFree == 0) return -1;
    AprsFirstFree = std::max(AprsFirstFree, AprsMinUnit);
    if (AprsFirstFree > last) AprsFirstFree = AprsMinUnit;
    u = AprsFirstFree;
    ++AprsFirstFree;
    if (AprsFirstFree > last) AprsFirstFree = AprsMinUnit;
    return u;
}

// ---- position formats ----

std::string DecodeCompressedPos(const std::string& information, float& lat, float& lon) {
    size_t start;
    if (information.size() >= 8 && std::tolower(static_cast<unsigned char>(information[7])) == 'z') {
        start = 8;
        if (information[0] != '@' && information[0] != '/') return {};
    } else {
        start = 1;
        if (information.empty() || (information[0] != '=' && information[0] != '!')) return {};
    }
    if (information.size() < start + 12) return {};
    const std::string block = information.substr(start, 12);
    double v = 0, w = 0;
    for (size_t i = 1; i <= 4; ++i) v = v * 91 + (static_cast<unsigned char>(block[i]) - 33);
    for (size_t i = 5; i <= 8; ++i) w = w * 91 + (static_cast<unsigned char>(block[i]) - 33);
    const float la = 90 - static_cast<float>(v / 380926);
    const float lo = static_cast<float>(w / 190463) - 180;
    if (la < -90 || lo > 180) return {};
    lat = la;
    lon = lo;
    return block;
}

bool DecodeMicE(const std::string& destination, const std::string& information, float& lat, float& lon) {
    if (destination.size() < 6 || information.size() < 4) return false;
    if (information[0] != '`' && information[0] != '\'') return false;
    bool north = false, plus100 = false, west = false;
    std::string digits(6, ' ');
    for (size_t i = 0; i < 6; ++i) {
        const int c = static_cast<unsigned char>(destination[i]);
        if (c >= 80 && c <= 90) {
            if (i == 3) north = true;
            if (i == 4) plus100 = true;
            if (i == 5) west = true;
        }
        if (c >= 80 && c <= 89) digits[i] = static_cast<char>(c - 32);
        else if (c >= 65 && c <= 74) digits[i] = static_cast<char>(c - 17);
        else if (c >= '0' && c <= '9') digits[i] = static_cast<char>(c);
    }
    double la = Val(digits.substr(0, 2)) + Val(digits.substr(2, 2)) / 60 + Val(digits.substr(4, 2)) / 6000;
    if (!north) la = -la;
    int d = static_cast<unsigned char>(information[1]) - 28;
    if (plus100) d += 100;
    if (d >= 180 && d <= 189) d -= 80;
    else if (d >= 190 && d <= 199) d -= 190;
    int m = static_cast<unsigned char>(information[2]) - 28;
    if (m > 59) m -= 60;
    const int h = static_cast<unsigned char>(information[3]) - 28;
    double lo = d + m / 60.0 + h / 6000.0;
    if (west) lo = -lo;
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
    if (d1 >= 5) {
        double v = Val(text(d1 - 4, 2)) + Val(text(d1 - 2, ns - d1 + 2)) / 60;
        if (std::toupper(static_cast<unsigned char>(information[static_cast<size_t>(ns - 1)])) == 'S') v = -v;
        lat = static_cast<float>(v);
    }
    if (d2 >= 6) {
        double v = Val(text(d2 - 5, 3)) + Val(text(d2 - 2, ew - d2 + 2)) / 60;
        if (std::toupper(static_cast<unsigned char>(information[static_cast<size_t>(ew - 1)])) == 'W') v = -v;
        lon = static_cast<float>(v);
    }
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
    const auto& b = AprsLineBuffer.Bytes;
    auto at = [&](int i) { return static_cast<char>(b[static_cast<size_t>(i)]); };

    std::string source, destination, header;
    int infoStart = L + 1;  // first buffer index of the information field
    bool agw = false;
    if (L >= 30 && (at(5) == 'U' || at(5) == 'T')) {
        const int16_t dataLength = static_cast<int16_t>(b[29] | (b[30] << 8));
        agw = static_cast<int16_t>(L - (dataLength + 35)) < 4;
    }
    if (agw) {
        auto call = [&](int from) {
            std::string s;
            for (int i = from; i <= std::min(36, L) && b[static_cast<size_t>(i)] != 0; ++i) s += at(i);
            return s;
        };
        source = Upper(TrimBlanks(call(9)));
        destination = call(19);
        int i = 37;
        for (; i <= L && at(i) != '\r'; ++i) header += at(i);
        infoStart = i + 1;
    } else {
        int counter = 0;
        for (int i = 0; i <= L; ++i) {
            const char c = at(i);
            if (counter < 2) {
                // A line without a path ends its destination with ":".
                if (c == ',' || c == '>' || (c == ':' && counter == 1)) {
                    ++counter;
                    if (counter == 2) header = "VN:" + source + vantrel::L(" a ") + destination + " Via ";
                    if (c == ':') {
                        infoStart = i + 1;
                        break;
                    }
                } else if (static_cast<unsigned char>(c) > ' ') {
                    (counter == 0 ? source : destination) += c;
                }
                continue;
            }
            static const std::string starts = ":`'$!=@/}";
            if (starts.find(c) != std::string::npos || (c == '*' && i > 0 && at(i - 1) == ',')) {
                infoStart = c == ':' ? i + 1 : i;
                break;
            }
            header += c;
        }
    }
    if (!ValidSource(source)) return;
    bool marked = false;
    {
        const size_t dash = source.find('-');
        if (dash != std::string::npos && source.substr(dash + 1) == "S") {
            source[dash + 1] = 'D';
            marked = true;
        }
    }

    // The information field, its data type and the marks of the plain form.
    std::string info;
    bool skip = false, micE = false;
    int dataType = 0, d1 = 0, d2 = 0, ns = 0, ew = 0;
    for (int i = infoStart; i <= L; ++i) {
        const char c = at(i);
        if (c == 0) break;
        if (skip) {
            if (c == ':') {
                skip = false;
                info.clear();
                micE = false;
                dataType = d1 = d2 = ns = ew = 0;
            }
            continue;
        }
        if (info.empty() && c == ':') {
            skip = true;
            continue;
        }
        const int pos = static_cast<int>(info.size()) + 1;
        if (d1 == 0 && !micE) {
            if (c == '`' || c == '\'') micE = true;
            else if (c == '$' || c == '!' || c == '=' || c == '@' || c == '*' || c == '/') dataType = pos;
            else if (c == '}') {
                skip = true;
                continue;
            }
        }
        if (dataType > 0) {
            const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (u == '.') {
                if (d1 == 0) d1 = pos;
                else if (d2 == 0) d2 = pos;
            } else if ((u == 'N' || u == 'S') && d1 > 0 && ns == 0) {
                ns = pos;
            } else if ((u == 'E' || u == 'W') && d2 > 0 && ew == 0) {
                ew = pos;
            }
        }
        info += c;
    }
    // The line's own closing CR is no part of what is shown.
    if (!info.empty() && info.back() == '\r') info.pop_back();

    float lat = 0, lon = 0;
    bool found = false;
    char table = 0, code = 0;
    enum class Form { Plain, MicE, Compressed } form = Form::Plain;
    if (ew > 0) {
        DecodePlainPos(info, d1, ns, d2, ew, lat, lon);
        table = ns < static_cast<int>(info.size()) ? info[static_cast<size_t>(ns)] : 0;
        code = ew < static_cast<int>(info.size()) ? info[static_cast<size_t>(ew)] : 0;
        found = true;
    } else if (DecodeMicE(destination, info, lat, lon)) {
        if (info.size() >= 9) {
            code = info[7];
            table = info[8];
            form = Form::MicE;
            found = true;
        }
    } else {
        const std::string block = DecodeCompressedPos(info, lat, lon);
        if (!block.empty()) {
            table = block[0];
            code = block[9];
            form = Form::Compressed;
            found = true;
        }
    }
    const std::string shown = Printable(info);
    if (!found) {
        SetStatusText("[" + source + "] ??lat/lon?? " + shown);
        return;
    }
    int icon;
    if (!info.empty() && info[0] == '$') {
        SetStatusText("[" + source + "] " + shown);
        icon = SsidIconTable(source);
    } else {
        const size_t comment = std::min(shown.size(), static_cast<size_t>(ew) + 1);
        SetStatusText("[" + source + "] " + (form == Form::Plain ? shown.substr(comment) : shown));
        icon = SymbolIconTable(table, code);
    }
    if (marked) icon = 22;

    // Where the station lies: on the map in memory or not.
    float x = 0, y = 0, elev = 0;
    uint8_t landClass = 0;
    const bool onMap = LatLonToGridCell(lon, lat, x, y, elev, 0, landClass);
    if (!onMap) elev = MapNoData;
    if (!onMap && AprsServerFilter.empty()) return;

    // Heard lists.
    int h = AprsHeardIndex(source);
    if (h < 0) {
        h = static_cast<int>(AprsHeardNames.size());
        AprsHeardNames.push_back(source);
        AprsHeardInfo.emplace_back();
        AprsHeardLon.push_back(0);
        AprsHeardLat.push_back(0);
        AprsHeardIcon.push_back(0);
        g_heardIndex.emplace(source, h);
    }
    const auto hi = static_cast<size_t>(h);
    AprsHeardLat[hi] = lat;
    AprsHeardLon[hi] = lon;
    if (icon != -1) AprsHeardIcon[hi] = static_cast<uint8_t>(icon);
    AprsHeardInfo[hi] = LatToDms(lat) + "/" + LonToDms(lon) + "\r\n" + Printable(header) + "\r\n" + shown + "\r\n" + NowText();

    if (BusyState != 0) return;
    if (AprsLog > 0) {
        const QLocale locale = QLocale::system();
        AppendLog(source + "\t" + locale.toString(QTime::currentTime(), QLocale::ShortFormat).toStdString() + "\t" +
                  LogNumber(lat) + "\t" + LogNumber(lon) + "\t" + (icon >= 0 ? " " : "") + std::to_string(icon) + "\r\n");
    }

    // Units change only for accepted stations, and only inside the APRS range.
    const bool accepted = AprsAcceptCalls.find_first_not_of(" ,\t") == std::string::npos ? onMap : AprsCallAccepted(source);
    if (!accepted) return;
    const int16_t last = LastUnit();
    if (AprsMinUnit < 1 || AprsMinUnit > last) return;
    int16_t u = FindRangeUnit(source);
    if (u < 0) {
        if (AprsFirstFree == 0) return;  // no free block at the end of the table: the user's units stay
        AprsFirstFree = std::max(AprsFirstFree, AprsMinUnit);
        if (AprsFirstFree > last) AprsFirstFree = AprsMinUnit;
        u = AprsFirstFree;
        ++AprsFirstFree;
        if (AprsFirstFree > last) AprsFirstFree = AprsMinUnit;
    }
    UnitRecord& unit = Units[static_cast<size_t>(u)];
    // A locked unit stays where it is; its path starts from there.
    float stationLon = unit.Lon, stationLat = unit.Lat;
    if (unit.Locked != 255) {
        unit.Elev = elev;
        unit.Name = FixedWidthText(source, PlotAntNameWidth);
        if (icon != -1 && static_cast<size_t>(u) < UnitIconByte.size()) UnitIconByte[static_cast<size_t>(u)] = static_cast<uint8_t>(icon);
        unit.Lon = stationLon = lon;
        unit.Lat = stationLat = lat;
        DrawUnits(u, 2);
    }
    if (AprsLog == 0) ShowAprsPath(header, u, stationLon, stationLat);
}

// ---- connection ----

std::string AprsOpeningBytes() {
    std::string bytes(36, '\0');
    bytes[4] = 'm';
    std::string filter;
    for (const char c : AprsServerFilter)
        if (static_cast<unsigned char>(c) >= 32 && c != 127) filter += c;
    bytes += "\r\nuser nocall pass -1 vers vnw " + AppVersionText();
    if (!filter.empty()) bytes += " filter " + filter;
    bytes += "\r\n";
    return bytes;
}

void ComputeAprsFirstFree() {
    if (AprsFirstFree != 0) return;
    const int low = std::max<int>(1, AprsMinUnit);
    for (int i = LastUnit(); i >= low; --i) {
        const UnitRecord& unit = Units[static_cast<size_t>(i)];
        if (unit.Lon != 0 || unit.Lat != 0) break;
        AprsFirstFree = static_cast<int16_t>(i);
    }
}

bool AprsConnected() { return g_socket != nullptr; }

void CloseAprs() {
    if (g_socket) g_socket->abort();
    g_socket.reset();
}

void ConnectAprs() {
    ComputeAprsFirstFree();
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
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(address, static_cast<quint16>(AprsPort));
            if (socket->waitForConnected(kConnectWaitMs)) {
                const std::string bytes = AprsOpeningBytes();
                if (socket->write(bytes.data(), static_cast<qint64>(bytes.size())) > 0) {
                    socket->waitForBytesWritten(1000);
                    g_socket = std::move(socket);
                    SetStatusText(L("Ouvindo nó Packet"));
                    ok = true;
                }
            }
            if (!ok && socket) socket->abort();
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
    AprsLineBufferRecord& buf = AprsLineBuffer;
    for (const char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        if ((c == 0 || c == 10) && buf.Previous == 13) {
            const int16_t length = static_cast<int16_t>(buf.Count - 1);
            DecodeAprsLine(length);
            buf.Count = 0;
            LightLamp(kRxLamp, 1);
        }
        if (buf.Count < static_cast<int16_t>(buf.Bytes.size())) buf.Bytes[static_cast<size_t>(buf.Count++)] = c;
        buf.Previous = c;
    }
}

bool PollAprs() {
    if (!g_socket) return false;
    if (g_socket->state() == QAbstractSocket::ConnectedState) g_socket->waitForReadyRead(0);
    const qint64 n = g_socket->bytesAvailable();
    if (n < 0) {
        SetStatusText(L("Erro de conexão Packet"));
        return false;
    }
    if (n == 0) return false;
    const QByteArray bytes = g_socket->read(n);
    if (!bytes.isEmpty()) TakeAprsBytes(bytes.toStdString());
    return true;
}

}  // namespace vantrel
