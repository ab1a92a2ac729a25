#include "core/helpers.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/text.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

// Reads one line from a byte source: up to a line feed (dropped) or the end; carriage returns
// dropped. next(c) gives false at the end or on a read error.
template <class Next>
std::string ReadLineBytes(Next next) {
    std::string line;
    char c = 0;
    while (next(c)) {
        if (c == '\n') break;
        if (c == '\r') continue;
        line += c;
    }
    return line;
}

bool ValidBounds(std::vector<std::string>& fields, int lower, int upper) {
    if (lower < 0 || upper < lower) return false;
    if (fields.size() < static_cast<size_t>(upper) + 1) fields.resize(static_cast<size_t>(upper) + 1);
    for (int k = lower; k <= upper; ++k) fields[static_cast<size_t>(k)].clear();
    return true;
}

}  // namespace

std::string GetPathFolder(const std::string& path) {
    const std::string t = TrimBlanks(path);
    const size_t p = t.find_last_of("\\/:");
    return p == std::string::npos ? std::string() : t.substr(0, p + 1);
}

std::string GetPathFileName(const std::string& path) {
    const std::string t = TrimBlanks(path);
    const size_t p = t.find_last_of("\\/:");
    return p == std::string::npos ? t : t.substr(p + 1);
}

void CommaToDot(std::string& text) { std::replace(text.begin(), text.end(), ',', '.'); }

std::string EscapeXml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default:
            // XML has no way to hold the other control characters, not even as references.
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') break;
            out += c;
        }
    }
    return out;
}

std::string FormatSigned(double x, const std::string& pattern) {
    return (x < 0 ? "-" : "") + FormatNumber(std::fabs(x), pattern);
}

std::string FormatSignedLocale(double x, const std::string& pattern) {
    return (x < 0 ? "-" : "") + FormatNumberLocale(std::fabs(x), pattern);
}

std::string SystemErrorText(int code) {
    // The reasons a user meets most, in the program's language; the system's text for the rest.
    static constexpr struct {
        int code;
        const char* text;
    } kReasons[] = {
        {ENOSPC, "Não há espaço livre no disco"},
        {EACCES, "Permissão negada"},
        {EPERM, "Operação não permitida"},
        {ENOENT, "Arquivo ou pasta inexistente"},
        {EROFS, "Sistema de arquivos somente para leitura"},
        {EISDIR, "É uma pasta"},
        {ENOTDIR, "Não é uma pasta"},
        {EEXIST, "O arquivo já existe"},
        {EDQUOT, "Cota de disco excedida"},
        {EFBIG, "Arquivo grande demais"},
        {EIO, "Erro de entrada e saída"},
        {ENAMETOOLONG, "Nome de arquivo longo demais"},
        {EBUSY, "Dispositivo ou recurso ocupado"},
        {ECONNREFUSED, "Conexão recusada"},
        {ETIMEDOUT, "Tempo de conexão esgotado"},
    };
    for (const auto& r : kReasons)
        if (r.code == code) return Utf8ToLang(r.text);
    if (code <= 0) return {};
    const char* msg = std::strerror(code);
    if (!msg || !*msg) return {};
    const std::string text = msg;
    if (text.rfind("Unknown error", 0) == 0) return {};
    return Utf8ToLang(text);
}

int SplitDelimitedLine(std::string_view line, std::vector<std::string>& fields, int lower, int upper, int sepCode) {
    if (!ValidBounds(fields, lower, upper)) return 0;
    if (line.empty()) return 0;
    const bool tabs = sepCode == sep::Tab;
    const char separator = tabs ? '\t' : sepCode == sep::Semicolon ? ';' : ',';
    int j = lower;
    bool quoted = false;
    for (char c : line) {
        if (c == '"' && !tabs) {
            quoted = !quoted;
        } else if (c == separator && !quoted) {
            if (j <= upper) ++j;
            continue;
        }
        if (j <= upper) fields[static_cast<size_t>(j)] += c;
    }
    if (j > upper) j = upper;
    if (!tabs) {
        for (int k = lower; k <= j; ++k) {
            std::string& f = fields[static_cast<size_t>(k)];
            if (f.empty() || f.front() != '"' || f.back() != '"') continue;
            if (f.size() <= 2) {
                f.clear();
                continue;
            }
            std::string inner;
            bool keep = false;  // of the inner quotes, the first, third, ... are dropped
            for (size_t i = 1; i + 1 < f.size(); ++i) {
                if (f[i] == '"') {
                    if (keep) inner += '"';
                    keep = !keep;
                } else {
                    inner += f[i];
                }
            }
            f = inner;
        }
    }
    return j - lower + 1;
}

int ReadDelimitedLine(QIODevice& file, std::vector<std::string>& fields, int lower, int upper, int sepCode) {
    if (!ValidBounds(fields, lower, upper)) return 0;
    if (!file.isOpen() || !file.isReadable()) return 0;
    const std::string line = ReadLineBytes([&file](char& c) { return file.getChar(&c); });
    return SplitDelimitedLine(line, fields, lower, upper, sepCode);
}

int ReadDelimitedLine(std::istream& file, std::vector<std::string>& fields, int lower, int upper, int sepCode) {
    if (!ValidBounds(fields, lower, upper)) return 0;
    const std::string line = ReadLineBytes([&file](char& c) { return static_cast<bool>(file.get(c)); });
    return SplitDelimitedLine(line, fields, lower, upper, sepCode);
}

double AngleDeg(double x, double y) {
    double a;
    if (std::fabs(y) < std::fabs(x)) {
        a = std::atan(y / x);
        if (x <= 0) a = a > 0 ? a - kPi : a + kPi;
    } else if (y > 0) {
        a = kPi / 2 - std::atan(x / y);
    } else if (y < 0) {
        a = -kPi / 2 - std::atan(x / y);
    } else {
        a = 0;
    }
    double d = a / kDegToRad;
    if (d < 0) d += 360;
    if (d >= 360) d -= 360;
    return d;
}

double ArcSin(double x) { return 2 * std::atan(x / (std::sqrt(1 - std::min(x * x, 0.999999)) + 1)); }

bool DestinationPoint(double latitude, double longitude, double distanceKm, double azimuthDeg, float& latitude2,
                      float& longitude2) {
    // Cosines this small only come from a latitude of ±90° with π taken to 14 decimals: the pole.
    constexpr double kPoleCos = 1e-12;
    const double delta = distanceKm / kSphereRadiusKm;
    const double phi1 = latitude * kDegToRad;
    const double theta = azimuthDeg * kDegToRad;
    const double s = std::sin(phi1) * std::cos(delta) + std::sin(delta) * std::cos(phi1) * std::cos(theta);
    const double c = std::sqrt(1 - s * s);
    const double cosPhi1 = std::cos(phi1);
    const double q = cosPhi1 * c;
    if (!(cosPhi1 > kPoleCos && c > kPoleCos && q > 0)) return false;
    // A true arcsine: ArcSin's clamp would stop every destination 0.06 degree short of a pole.
    const double lat2 = std::asin(std::clamp(s, -1.0, 1.0)) / kDegToRad;
    const double d = AngleDeg((std::cos(delta) - s * std::sin(phi1)) / q, std::sin(delta) * std::sin(theta) / c);
    float lon2 = static_cast<float>(d + longitude);
    if (!std::isfinite(lat2) || !std::isfinite(lon2)) return false;
    if (lon2 > 180) lon2 -= 360;
    latitude2 = static_cast<float>(lat2);
    longitude2 = lon2;
    return true;
}

double VectorAngle(double x, double y) {
    if (std::fabs(y) < std::fabs(x)) {
        const double t = std::atan(y / x);
        if (x > 0) return t < 0 ? t + 6.28318530717958 : t;
        return t + 3.14159265358979;
    }
    if (y > 0) return 1.570796326794895 - std::atan(x / y);
    if (y < 0) return 4.712388980384685 - std::atan(x / y);
    return 0;
}

std::string TrimText(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return std::string(s.substr(a, b - a));
}

std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::vector<std::string> SplitText(const std::string& s, const std::string& sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t p = sep.empty() ? std::string::npos : s.find(sep, start);
        if (p == std::string::npos) {
            out.push_back(s.substr(start));
            return out;
        }
        out.push_back(s.substr(start, p - start));
        start = p + sep.size();
    }
}

}  // namespace vantrel
