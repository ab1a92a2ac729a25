#include "core/oldsem.h"
#include "core/text.h"

#include <QLocale>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace vantrel {

namespace {
// x to the nearest whole number, halves to even, for finite x: below 2^52 in magnitude, adding
// and taking away 2^52 leaves the whole number the default rounding mode gives (what nearbyint
// gives, without the call); from 2^52 on every double is whole already.
inline double NearestEven(double x) {
    constexpr double kTwo52 = 4503599627370496.0;
    const double a = std::fabs(x);
    if (!(a < kTwo52)) return x;
    return std::copysign((a + kTwo52) - kTwo52, x);
}
}  // namespace

double RoundHalfEven(double x) {
    if (!std::isfinite(x)) return x;
    return NearestEven(x);
}

int16_t CInt(double x) {
    const double r = RoundHalfEven(x);
    if (!(r >= -32768.0 && r <= 32767.0)) throw OverflowError("value does not fit 16 bits");
    return static_cast<int16_t>(r);
}

int32_t CLng(double x) {
    const double r = RoundHalfEven(x);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw OverflowError("value does not fit 32 bits");
    return static_cast<int32_t>(r);
}

double Round(double x, int decimals) {
    if (decimals <= 0) return RoundHalfEven(x);
    // 10^0 .. 10^22 are exact doubles: the very values pow(10, n) gives, without the call.
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double f = decimals <= 22 ? kPowersOfTen[decimals] : std::pow(10.0, decimals);
    const double scaled = x * f;
    if (!std::isfinite(scaled)) return x;
    return NearestEven(scaled) / f;
}

double Int(double x) { return std::floor(x); }
double Fix(double x) { return std::trunc(x); }

namespace {

std::string FormatWith(double x, const std::string& pattern, char decimalSep);

// Scientific pictures ("0.00E+0", "0.0E-00"): the mantissa by the picture before the "E", one
// digit before its point; the exponent with at least as many digits as the zeros after the sign,
// its sign always shown after "E+" and only when negative after "E-".
std::string FormatScientific(double x, const std::string& pattern, size_t e, char decimalSep) {
    const std::string mantissaPicture = pattern.substr(0, e);
    const bool plus = pattern[e + 1] == '+';
    size_t k = e + 2;
    int expDigits = 0;
    while (k < pattern.size() && pattern[k] == '0') ++expDigits, ++k;
    const std::string tail = pattern.substr(k);
    int decimals = 0;
    const size_t dot = mantissaPicture.find('.');
    if (dot != std::string::npos)
        for (size_t i = dot + 1; i < mantissaPicture.size(); ++i) decimals += mantissaPicture[i] == '0' || mantissaPicture[i] == '#';
    int exponent = 0;
    double m = std::isfinite(x) ? x : 0.0;
    if (m != 0) {
        exponent = static_cast<int>(std::floor(std::log10(std::fabs(m))));
        m /= std::pow(10.0, exponent);
        if (std::fabs(Round(m, decimals)) >= 10) {
            m /= 10;
            ++exponent;
        }
    }
    std::string out = FormatWith(m, mantissaPicture, decimalSep);
    out += pattern[e];
    if (exponent < 0) out += '-';
    else if (plus) out += '+';
    std::string digits = std::to_string(std::abs(exponent));
    while (static_cast<int>(digits.size()) < expDigits) digits.insert(digits.begin(), '0');
    return out + digits + tail;
}

std::string FormatWith(double x, const std::string& pattern, char decimalSep) {
    const size_t e = pattern.find_first_of("Ee");
    if (e != std::string::npos && e + 1 < pattern.size() && (pattern[e + 1] == '+' || pattern[e + 1] == '-'))
        return FormatScientific(x, pattern, e, decimalSep);
    // Split the pattern at its first '.': digits before set the minimum integer digits ('0'),
    // digits after the decimals shown ('0' fixed, '#' optional).
    const size_t dot = pattern.find('.');
    const std::string intPart = pattern.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? "" : pattern.substr(dot + 1);
    int minInt = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    int fixedDec = 0, optDec = 0;
    for (char c : fracPart) {
        if (c == '0') ++fixedDec;
        else if (c == '#') ++optDec;
    }
    const int decimals = fixedDec + optDec;
    const bool neg = x < 0;
    double a = std::fabs(x);
    const double scaled = RoundHalfEven(a * std::pow(10.0, decimals));
    // Digits of the scaled value.
    char buf[400];
    const int len = std::snprintf(buf, sizeof buf, "%.0f", std::isfinite(scaled) ? scaled : 0.0);
    const size_t dec = static_cast<size_t>(decimals);
    std::string digits(static_cast<size_t>(len > 0 ? len : 0) < dec + 1 ? dec + 1 - static_cast<size_t>(len) : 0, '0');
    digits.append(buf, static_cast<size_t>(len > 0 ? len : 0));
    const size_t split = digits.size() - dec;
    std::string ip(digits, 0, split);
    std::string fp(digits, split);
    while (static_cast<int>(fp.size()) > fixedDec && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Leading zeros only as the pattern asks.
    while (ip.size() > 1 && ip[0] == '0' && static_cast<int>(ip.size()) > minInt) ip.erase(0, 1);
    if (minInt == 0 && ip == "0") ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    std::string out = ip;
    if (!fp.empty()) {
        out += decimalSep;
        out += fp;
    } else if (dot != std::string::npos && fixedDec > 0) {
        out += decimalSep;
    }
    if (out.empty()) out.push_back('0');
    // A value that shows as all zeros loses its sign, as the display formats do.
    bool allZero = true;
    for (char c : out)
        if (c >= '1' && c <= '9') allZero = false;
    if (neg && !allZero) out.insert(out.begin(), '-');
    // Literal text after the digits (e.g. " m") is kept.
    size_t lastDigitChar = pattern.find_last_of("0#.");
    if (lastDigitChar != std::string::npos && lastDigitChar + 1 < pattern.size()) out += pattern.substr(lastDigitChar + 1);
    return out;
}

}  // namespace

std::string FormatNumber(double x, const std::string& pattern) { return FormatWith(x, pattern, '.'); }

std::string PlainNumber(float v) {
    if (v == 0.0f || std::isnan(v)) return "0";
    char b[40];
    std::snprintf(b, sizeof b, "%.7G", double(v));
    // The C library follows the process locale, which a Qt program takes from the system.
    for (char* c = b; *c; ++c)
        if (*c == ',') *c = '.';
    return b;
}

namespace {
std::optional<QLocale> g_regional;
}  // namespace

QLocale RegionalLocale() { return g_regional ? *g_regional : QLocale::system(); }

void SetRegionalLocale(const QLocale* locale) {
    if (locale) g_regional = *locale;
    else g_regional.reset();
}

std::string SingleText(float value) {
    if (!std::isfinite(value)) return "0";
    QLocale loc = RegionalLocale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    return FromQ(loc.toString(static_cast<double>(value), 'G', 7));
}

std::string SingleTextExact(float value) {
    if (!std::isfinite(value)) return "0";
    QLocale loc = RegionalLocale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text;
    for (int digits = 7; digits <= 9; ++digits) {
        text = loc.toString(static_cast<double>(value), 'G', digits);
        bool ok = false;
        if (static_cast<float>(loc.toDouble(text, &ok)) == value && ok) break;
    }
    return FromQ(text);
}

std::string FormatNumberLocale(double x, const std::string& pattern) {
    const QString dp = RegionalLocale().decimalPoint();
    return FormatWith(x, pattern, dp.isEmpty() ? '.' : dp.at(0).toLatin1());
}

double ParseLocaleNumber(const std::string& text, bool* ok) {
    bool good = false;
    const QString t = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    // A group separator is refused: "2,125" under a "." locale is no number, not 2125.
    QLocale regional = RegionalLocale();
    regional.setNumberOptions(regional.numberOptions() | QLocale::RejectGroupSeparator);
    double v = regional.toDouble(t, &good);
    if (!good) {
        QLocale c = QLocale::c();
        c.setNumberOptions(c.numberOptions() | QLocale::RejectGroupSeparator);
        v = c.toDouble(t, &good);
    }
    if (!good) v = 0;
    if (ok) *ok = good;
    return v;
}

double Val(const std::string& raw) {
    // Blanks, TABs and line feeds count nowhere in the number ("1 2" is 12, "- 3" is -3).
    std::string text;
    text.reserve(raw.size());
    for (char c : raw)
        if (c != ' ' && c != '\t' && c != '\n') text += c;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string num;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) num += text[i++];
    bool dot = false, exp = false, digit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            num += c;
            digit = true;
        } else if (c == '.' && !dot && !exp) {
            num += c;
            dot = true;
        } else if ((c == 'e' || c == 'E') && digit && !exp) {
            // Only an exponent that has digits counts.
            size_t j = i + 1;
            if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
            if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
                num += c;
                exp = true;
                if (text[i + 1] == '-' || text[i + 1] == '+') num += text[++i];
            } else {
                break;
            }
        } else if (c == ' ' && !digit) {
            continue;
        } else {
            break;
        }
    }
    if (!digit) return 0;
    // from_chars ignores the C locale, so a decimal-comma system locale cannot change the reading.
    double v = 0;
    const char* b = num.data();
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, num.data() + num.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large gives infinity (callers test for it); too small gives 0.
        const size_t e = num.find_first_of("eE");
        const bool big = e == std::string::npos || (e + 1 < num.size() && num[e + 1] != '-');
        v = big ? HUGE_VAL : 0.0;
        if (num[0] == '-') v = -v;
    }
    return v;
}

}  // namespace vantrel
