#include "network/antenna.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "network/nettables.h"
#include "network/unitgeom.h"

namespace vantrel {

std::string AntennaFolder;
std::string AntennaFile = "omni.ant";
float AntennaAzt = 0;
float AntennaElv = 0;
float PlotAntElv = 0;
std::array<std::string, kPatternSlots + 1> PatternNames;
std::array<std::array<float, 361>, kPatternSlots + 1> PatternH{};
std::array<std::array<float, 361>, kPatternSlots + 1> PatternV{};
int16_t PatternNextSlot = 0;

namespace {

// Most bytes read of a pattern file: 720 lines of numbers need a few kilobytes.
constexpr qint64 kMaxPatternBytes = 1 << 20;

// Rotation of the last antenna orientation AntennaGain was asked for on this thread.
struct RotationCache {
    bool valid = false;
    float antAzimuth = 0, antTilt = 0;
    double r11 = 0, r12 = 0;            // row 1 (third element 0)
    double r21 = 0, r22 = 0, r23 = 0;   // row 2: the main direction
    double r31 = 0, r32 = 0, r33 = 0;   // row 3
};
// Per thread, so that gains of one drawing may be computed on several cores.
thread_local RotationCache g_rotation;

std::function<void(QWidget*)> g_antennaViewer;

// Code page 1252 letters folded to lower case (ASCII and the accented capitals).
char LowerChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    return c;
}

bool SameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

std::string TrimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// One line of a pattern file as gain: trimmed, "," as ".", leading number, clamped to ±100 dB.
float PatternLineGain(const std::string& trimmed) {
    std::string t = trimmed;
    CommaToDot(t);
    const double v = LeadingNumber(t);
    if (v > 100) return 100;
    if (v < -100) return -100;
    return static_cast<float>(v);
}

// Reads the file into the slot (already cleared). Lines past the end of the file are empty.
void ReadPatternFile(const std::string& path, int slot) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.read(kMaxPatternBytes);
    f.close();
    std::vector<std::string> lines;
    lines.reserve(720);
    qsizetype pos = 0;
    while (pos < bytes.size() && lines.size() < 720) {
        qsizetype end = bytes.indexOf('\n', pos);
        if (end < 0) end = bytes.size();
        std::string line;
        for (qsizetype i = pos; i < end; ++i)
            if (bytes[i] != '\r') line += bytes[i];
        lines.push_back(TrimBlanks(line));
        pos = end + 1;
    }
    lines.resize(720);  // the rest reads as empty lines
    auto& h = PatternH[static_cast<size_t>(slot)];
    auto& v = PatternV[static_cast<size_t>(slot)];
    for (int a = 0; a < 360; ++a) h[static_cast<size_t>(a)] = PatternLineGain(lines[static_cast<size_t>(a)]);
    for (int a = 0; a < 360; ++a) {
        const std::string& line = lines[static_cast<size_t>(360 + a)];
        if (line.empty() && a > 180)
            v[static_cast<size_t>(a)] = v[static_cast<size_t>(360 - a)];  // back half mirrored
        else
            v[static_cast<size_t>(a)] = PatternLineGain(line);
    }
}

double CutGain(const std::array<std::array<float, 361>, kPatternSlots + 1>& cut, double angleDeg, int16_t slot) {
    if (slot < 1 || slot > kPatternSlots || !std::isfinite(angleDeg)) return 0;
    const double i = std::floor(angleDeg);
    if (i < 0 || i + 1 > 360) return 0;
    const double f = angleDeg - i;
    const auto k = static_cast<size_t>(i);
    const auto& p = cut[static_cast<size_t>(slot)];
    return p[k] * (1 - f) + p[k + 1] * f;
}

// System of a member, or 0 outside the tables.
int MemberSystem(int16_t net, int16_t unit) {
    if (!NetSystem.InRange(net, unit)) return 0;
    const int s = NetSystem(net, unit);
    if (s < 1 || s > TheNetwork.Tables.SystemCount()) return 0;
    return s;
}

}  // namespace

void ShowAntennaViewer(QWidget* owner) {
    if (g_antennaViewer) g_antennaViewer(owner);
}

void SetAntennaViewer(std::function<void(QWidget* owner)> viewer) { g_antennaViewer = std::move(viewer); }

bool AntennaViewerSet() { return bool(g_antennaViewer); }

void InitAntennaCache() {
    for (auto& n : PatternNames) n.clear();
    for (auto& c : PatternH) c.fill(0);
    for (auto& c : PatternV) c.fill(0);
    PatternNextSlot = 0;
    g_rotation = RotationCache{};
}

double LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return 0;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) {
            negativeExponent = text[j] == '-';
            ++j;
        }
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
            i = j;
        }
    }
    std::string_view num = text.substr(start, i - start);
    const bool negative = !num.empty() && num[0] == '-';
    if (!num.empty() && num[0] == '+') num.remove_prefix(1);
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        if (negativeExponent) return 0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (r.ec != std::errc()) return 0;
    return v;
}

bool IsIsotropicAntennaName(const std::string& name) {
    const std::string key = TrimBlanks(name);
    return key.empty() || SameNoCase(key, "omni.ant");
}

std::string AntennaPatternPath(const std::string& name) {
    if (IsIsotropicAntennaName(name)) return {};
    const std::string key = TrimBlanks(name);
    if (AntennaFolder.empty()) AntennaFolder = ProgramFolder();
    std::string folder = AntennaFolder;
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    // The name is the network table's text (as the network file stores it); the folder a path.
    return FindFileNoCase(folder + PathFromFileText(key));
}

int16_t LoadAntennaPattern(const std::string& name) {
    if (IsIsotropicAntennaName(name)) return 0;
    const std::string key = TrimBlanks(name);
    for (int s = 1; s <= kPatternSlots; ++s)
        if (SameNoCase(PatternNames[static_cast<size_t>(s)], key)) return static_cast<int16_t>(s);

    PatternNextSlot = static_cast<int16_t>(PatternNextSlot + 1);
    if (PatternNextSlot > kPatternSlots || PatternNextSlot < 1) PatternNextSlot = 1;
    const int slot = PatternNextSlot;
    PatternNames[static_cast<size_t>(slot)] = key;
    // The evicted pattern never shows through: a missing or short file reads as 0 dB.
    PatternH[static_cast<size_t>(slot)].fill(0);
    PatternV[static_cast<size_t>(slot)].fill(0);

    if (const std::string path = AntennaPatternPath(key); IsFile(path)) ReadPatternFile(path, slot);

    auto& h = PatternH[static_cast<size_t>(slot)];
    auto& v = PatternV[static_cast<size_t>(slot)];
    h[360] = h[0];
    v[360] = v[0];
    return static_cast<int16_t>(slot);
}

double PatternGainH(double angleDeg, int16_t slot) { return CutGain(PatternH, angleDeg, slot); }
double PatternGainV(double angleDeg, int16_t slot) { return CutGain(PatternV, angleDeg, slot); }

double AntennaGain(float azimuth, float elevation, float antAzimuth, float antTilt, int16_t slot) {
    if (slot < 1 || slot > kPatternSlots) return 0;
    if (!std::isfinite(azimuth) || !std::isfinite(elevation) || !std::isfinite(antAzimuth) ||
        !std::isfinite(antTilt))
        return 0;
    RotationCache& r = g_rotation;
    if (!r.valid || r.antAzimuth != antAzimuth || r.antTilt != antTilt) {
        const double T = (90.0 - antAzimuth) * kDegToRad;
        const double P = static_cast<double>(antTilt) * kDegToRad;
        r.r11 = std::cos(T);
        r.r12 = std::sin(T);
        r.r21 = -std::sin(T) * std::cos(P);
        r.r22 = std::cos(T) * std::cos(P);
        r.r23 = std::sin(P);
        r.r31 = std::sin(T) * std::sin(P);
        r.r32 = -std::cos(T) * std::sin(P);
        r.r33 = std::cos(P);
        r.antAzimuth = antAzimuth;
        r.antTilt = antTilt;
        r.valid = true;
    }
    const double t = (90.0 - azimuth) * kDegToRad;
    const double e = static_cast<double>(elevation) * kDegToRad;
    const double dx = -std::sin(t) * std::cos(e), dy = std::cos(t) * std::cos(e), dz = std::sin(e);
    const double x = r.r11 * dx + r.r12 * dy;
    const double y = r.r21 * dx + r.r22 * dy + r.r23 * dz;
    const double z = r.r31 * dx + r.r32 * dy + r.r33 * dz;

    double a = Round(90.0 - AngleDeg(x, y), 1);
    while (a < 0) a += 360;
    while (a >= 360) a -= 360;
    double v = Round(AngleDeg(std::sqrt(x * x + y * y), z), 1);
    if (v > 180) v -= 360;
    if (v == 90) return Round(PatternGainV(0, slot), 2);

    const double b = std::min(a, 360 - a) / 180;
    const double f = 1 - b;
    const float part = static_cast<float>((PatternGainH(a, slot) - f * PatternGainV(90, slot) -
                                           b * PatternGainV(270, slot)) *
                                          (1 - std::fabs(v) / 90));
    const float total = static_cast<float>(part + f * PatternGainV(90 - v, slot) + b * PatternGainV(270 + v, slot));
    return Round(total, 2);
}

double MemberAntennaGain(int16_t net, int16_t unit, float azimuth, float elevation) {
    const int s = MemberSystem(net, unit);
    if (s == 0) return 0;
    static const std::string isotropic;
    const std::string& name = static_cast<size_t>(s) < SystemAntenna.size() ? SystemAntenna[static_cast<size_t>(s)]
                                                                             : isotropic;
    const int aim = NetAntAzt(net, unit);
    float antAzimuth = 0, antTilt = 0;
    if (aim < 10000) {
        antAzimuth = static_cast<float>(aim / 10.0);
        antTilt = static_cast<float>(NetAntElv(net, unit) / 10.0);
    } else {
        const auto k = static_cast<int16_t>(aim - 10000);
        double ab = -1, ba = -1;
        UnitAzimuths(unit, k, ab, ba);
        antAzimuth = static_cast<float>(ab);
        antTilt = static_cast<float>(UnitElevationAngle(net, unit, k));
    }
    return AntennaGain(azimuth, elevation, antAzimuth, antTilt, LoadAntennaPattern(name));
}

float MemberAntennaHeight(int16_t net, int16_t unit) { return MemberAntennaHeight(TheNetwork.Tables, net, unit); }

float MemberAntennaHeight(const NetworkTables& tables, int16_t net, int16_t unit) {
    if (net <= 0 || unit <= 0 || !tables.NetAntHeight.InRange(net, unit)) return 0;
    const float h = tables.NetAntHeight(net, unit);
    if (h != 0) return h;
    if (!tables.NetSystem.InRange(net, unit)) return 0;
    const int s = tables.NetSystem(net, unit);
    return s < 1 || s > tables.SystemCount() ? 0.0f : tables.Systems[static_cast<size_t>(s)].AntHeightM;
}

float MemberLineLoss(int16_t net, int16_t unit) {
    const int s = MemberSystem(net, unit);
    if (s == 0) return 0;
    const SystemRecord& sys = Systems[static_cast<size_t>(s)];
    float loss = sys.LineLossDb;
    const float h = NetAntHeight(net, unit);
    if (h > 0) {
        const float perM = static_cast<size_t>(s) < SystemLossPerM.size() ? SystemLossPerM[static_cast<size_t>(s)] : 0.0f;
        loss = std::max(0.0f, static_cast<float>((h - sys.AntHeightM) * perM + sys.LineLossDb));
    }
    return loss;
}

std::vector<std::string> AntennaListNames() {
    std::vector<std::string> out{"omni.ant"};
    if (AntennaFolder.empty()) AntennaFolder = ProgramFolder();
    std::vector<std::string> names;
    const int n = ListFiles(AntennaFolder, "*.ant", names, false);
    for (int i = 1; i <= n && static_cast<size_t>(i) < names.size(); ++i) {
        const std::string name = TrimBlanks(names[static_cast<size_t>(i)]);
        if (name != "omni.ant") out.push_back(name);
    }
    return out;
}

}  // namespace vantrel
