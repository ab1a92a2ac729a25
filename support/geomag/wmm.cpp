/*
 * Reads spherical-harmonic coefficients of the geomagnetic field from a text and works out the
 * declination they give at a place and time. LoadCofFile hands a file's text to ParseCof, which
 * fills a model only when the whole text passes its checks; Declination then computes from that
 * model without changing it. A rejected text gives false, an unusable input to Declination gives
 * NaN, and a model that was never loaded gives NaN for every position, so loading comes first.
 * Nothing is kept between calls.
 */
#include "wmm.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace vantrel::geomag {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDegToRad = 0.017453292519943295;
// WGS-84 ellipsoid and the geomagnetic reference radius.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1.0 / 298.257223563;
constexpr double kRefRadiusM = 6371200.0;

// Splits at runs of blanks, tabs and carriage returns, so a line ending in CR LF gives the same
// fields as one ending in LF. The views point into the text behind line and are valid only as long
// as it is.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// from_chars accepts no leading plus sign, so one is stepped over. The end pointer must reach the
// last character, which turns down "1.5x".
bool Number(std::string_view s, double& v) {
    if (s.empty()) return false;
    const char* b = s.data();
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool Whole(std::string_view s, int& v) {
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Counts the days before the date and divides by the length of that year: 1 March 2024 has 31 + 29
// = 60 days before it, so the result is 2024 + 60/366, about 2024.164. Only the month is checked,
// because it indexes the table; a day past the month's end runs on into the next month.
double DecimalYear(int year, int month, int day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return kNaN;
    int doy = day - 1;
    for (int m = 1; m < month; ++m) doy += kDays[m - 1] + (m == 2 && IsLeapYear(year) ? 1 : 0);
    return year + doy / (IsLeapYear(year) ? 366.0 : 365.0);
}

bool ParseCof(std::string_view text, MagneticModel& model) {
    MagneticModel m;
    // Marks the pairs already met, to catch a repeat at once and a gap at the end; the lines may
    // come in any order.
    std::array<std::array<bool, kMaxDegree + 1>, kMaxDegree + 1> seen{};
    bool header = false, closed = false;
    size_t pos = 0;
    while (pos < text.size() && !closed) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // After the last line this lies beyond the text, which ends the loop even without a final
        // newline.
        pos = end + 1;
        const auto f = Fields(line);
        if (f.empty()) continue;
        if (!header) {
            if (!Number(f[0], m.epoch) || m.epoch < 1900 || m.epoch > 2100) return false;
            m.name = f.size() > 1 ? std::string(f[1]) : std::string();
            // The model is valid from its epoch for five years, both ends included; the third
            // field is the release date, checked for its form only (it lies before the epoch).
            if (f.size() > 2) {
                const std::string date(f[2]);
                int mo = 0, d = 0, y = 0;
                char s1 = 0, s2 = 0;
                std::istringstream in(date);
                if (!(in >> mo >> s1 >> d >> s2 >> y && s1 == '/' && s2 == '/' && mo >= 1 && mo <= 12 && d >= 1 &&
                      d <= 31 && y > 1900 && y < 2100))
                    return false;
            }
            m.validFrom = m.epoch;
            m.validTo = m.epoch + 5;
            header = true;
            continue;
        }
        // Tested before the six-field check, because the closing line may be one single field of
        // nines. Whatever follows it is not read.
        if (f[0].size() >= 4 && f[0].find_first_not_of('9') == std::string_view::npos) {
            closed = true;
            break;
        }
        if (f.size() != 6) return false;
        int n = 0, o = 0;
        if (!Whole(f[0], n) || !Whole(f[1], o) || n < 1 || n > kMaxDegree || o < 0 || o > n) return false;
        double g, h, gd, hd;
        if (!Number(f[2], g) || !Number(f[3], h) || !Number(f[4], gd) || !Number(f[5], hd)) return false;
        if (seen[n][o]) return false;
        seen[n][o] = true;
        m.g[n][o] = g;
        m.h[n][o] = h;
        m.gDot[n][o] = gd;
        m.hDot[n][o] = hd;
        if (n > m.degree) m.degree = n;
    }
    if (!header || !closed || m.degree < 1) return false;
    // A gap would otherwise count as a zero coefficient and shift the result unnoticed. For degree
    // 12 this asks for 2 + 3 + ... + 13 = 90 pairs.
    for (int n = 1; n <= m.degree; ++n)
        for (int o = 0; o <= n; ++o)
            if (!seen[n][o]) return false;
    m.loaded = true;
    // The only write to the caller's model, made after the last check.
    model = m;
    return true;
}

bool LoadCofFile(const std::string& path, MagneticModel& model) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (text.size() > (1u << 20)) return false;   // a coefficient file is a few kilobytes
    return ParseCof(text, model);
}

double Declination(const MagneticModel& model, double latDeg, double lonDeg, double heightM, double year) {
    if (!model.loaded || !std::isfinite(latDeg) || !std::isfinite(lonDeg) || !std::isfinite(heightM) ||
        !std::isfinite(year))
        return kNaN;
    if (latDeg < -90 || latDeg > 90 || year < model.validFrom || year > model.validTo) return kNaN;
    // With the height at or above -1000 km, r stays above 5000 km and the powers of a / r below
    // remain small.
    if (heightM < -1.0e6 || heightM > 1.0e8) return kNaN;

    // Geodetic to geocentric spherical coordinates.
    const double e2 = kWgs84F * (2 - kWgs84F);
    const double phi = latDeg * kDegToRad;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double rc = kWgs84A / std::sqrt(1 - e2 * sinPhi * sinPhi);   // prime-vertical radius
    const double p = (rc + heightM) * cosPhi;
    const double z = (rc * (1 - e2) + heightM) * sinPhi;
    const double r = std::hypot(p, z);
    if (!(r > 0)) return kNaN;
    // Latitude as seen from the Earth's centre; because the ellipsoid is flattened it differs from
    // phi except at the equator and the poles.
    const double phiC = std::asin(z / r);
    const double lambda = lonDeg * kDegToRad;

    // Gauss-normalised associated Legendre functions of cos(colatitude) and their colatitude
    // derivatives, turned into Schmidt semi-normalised ones by the factors s.
    const int N = model.degree;
    const double ct = std::sin(phiC);                             // cos of the colatitude
    const double st = std::max(std::cos(phiC), 1e-10);            // sin of the colatitude (poles kept finite)
    double P[kMaxDegree + 1][kMaxDegree + 1] = {}, dP[kMaxDegree + 1][kMaxDegree + 1] = {};
    double s[kMaxDegree + 1][kMaxDegree + 1] = {};
    P[0][0] = 1;
    s[0][0] = 1;
    for (int n = 1; n <= N; ++n) {
        for (int m = 0; m <= n; ++m) {
            if (n == m) {
                P[n][n] = st * P[n - 1][n - 1];
                dP[n][n] = st * dP[n - 1][n - 1] + ct * P[n - 1][n - 1];
            } else {
                const double k = n == 1 ? 0.0
                                        : double((n - 1) * (n - 1) - m * m) / double((2 * n - 1) * (2 * n - 3));
                // For m = n - 1 the factor k is 0 and P[n - 2][m] still holds its initial 0, so
                // the recursion needs no separate case there.
                const double p2 = n >= 2 ? P[n - 2][m] : 0.0, dp2 = n >= 2 ? dP[n - 2][m] : 0.0;
                P[n][m] = ct * P[n - 1][m] - k * p2;
                dP[n][m] = ct * dP[n - 1][m] - st * P[n - 1][m] - k * dp2;
            }
            // Builds on s[n][m - 1], so m has to run upward. Example: s[2][0] = 1 * 3 / 2 = 1.5
            // and P[2][0] = ct * ct - 1/3, whose product is (3 * ct * ct - 1) / 2.
            if (m == 0) s[n][0] = s[n - 1][0] * double(2 * n - 1) / double(n);
            else s[n][m] = s[n][m - 1] * std::sqrt(double(n - m + 1) * (m == 1 ? 2.0 : 1.0) / double(n + m));
        }
    }

    // Field in the geocentric frame: X' north, Y' east, Z' down (nT).
    const double dt = year - model.epoch;
    const double ar = kRefRadiusM / r;
    double x = 0, y = 0, zc = 0;
    double arn = ar * ar;
    for (int n = 1; n <= N; ++n) {
        arn *= ar;   // (a / r)^(n + 2)
        for (int m = 0; m <= n; ++m) {
            // Moves the coefficient linearly from the epoch to the year asked for: -29000 with a
            // rate of 10 is -28975 after 2.5 years.
            const double g = model.g[n][m] + dt * model.gDot[n][m];
            const double h = model.h[n][m] + dt * model.hDot[n][m];
            const double cm = std::cos(m * lambda), sm = std::sin(m * lambda);
            const double pS = s[n][m] * P[n][m], dpS = s[n][m] * dP[n][m];
            const double gh = g * cm + h * sm;
            x += arn * gh * dpS;
            // P[n][m] with m above 0 carries a factor st, so the division stays finite near the
            // poles; order 0 adds nothing to the east part.
            y += arn * m * (g * sm - h * cm) * pS / st;
            zc -= (n + 1) * arn * gh * pS;
        }
    }
    // Back to the geodetic frame.
    const double psi = phiC - phi;
    // The two frames differ by a turn about the east axis, so y stays as it is. The geodetic
    // vertical part is not needed for an angle in the horizontal plane.
    const double xg = x * std::cos(psi) - zc * std::sin(psi);
    const double d = std::atan2(y, xg) / kDegToRad;
    return std::isfinite(d) ? d : kNaN;
}

}  // namespace vantrel::geomag
