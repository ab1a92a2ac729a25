// NMEA 0183 sentences: kind, sum and position by one set of rules.
#include "geo/nmea.h"

#include "core/hexdigit.h"

namespace vantrel {

namespace {

constexpr size_t kMostFields = 21;  // the address and fields 1..20

bool Upper(char c) { return c >= 'A' && c <= 'Z'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// A coordinate field: degDigits degree digits, two minute digits, optionally "." and at least one
// digit; the minutes below 60 and the whole at most most degrees.
bool Coordinate(const std::string& f, size_t degDigits, double most, double& degrees) {
    if (f.size() < degDigits + 2) return false;
    for (size_t i = 0; i < degDigits + 2; ++i)
        if (!Digit(f[i])) return false;
    if (f.size() > degDigits + 2) {
        if (f[degDigits + 2] != '.' || f.size() == degDigits + 3) return false;
        for (size_t i = degDigits + 3; i < f.size(); ++i)
            if (!Digit(f[i])) return false;
    }
    double deg = 0;
    for (size_t i = 0; i < degDigits; ++i) deg = deg * 10 + (f[i] - '0');
    double minutes = (f[degDigits] - '0') * 10 + (f[degDigits + 1] - '0');
    double scale = 0.1;
    for (size_t i = degDigits + 3; i < f.size(); ++i, scale /= 10) minutes += (f[i] - '0') * scale;
    if (!(minutes < 60)) return false;
    degrees = deg + minutes / 60;
    return degrees <= most;
}

// A GGA fix quality: digits, above 0.
bool QualityAboveZero(const std::string& q) {
    if (q.empty()) return false;
    bool above = false;
    for (const char c : q) {
        if (!Digit(c)) return false;
        if (c != '0') above = true;
    }
    return above;
}

// The exclusive-or of the bytes: the sum a sentence's "*hh" gives of the bytes between "$" and "*".
unsigned ExclusiveOr(std::string_view bytes) {
    unsigned sum = 0;
    for (const char c : bytes) sum ^= static_cast<unsigned char>(c);
    return sum;
}

// True when the two characters are hexadecimal digits, upper or lower case, that write sum.
bool TwoHexDigitsAre(std::string_view two, unsigned sum) {
    const int hi = HexDigitValue(two[0]), lo = HexDigitValue(two[1]);
    return hi >= 0 && lo >= 0 && static_cast<unsigned>(hi * 16 + lo) == sum;
}

}  // namespace

bool NmeaTalkerKnown(std::string_view talker) {
    for (const char* t : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "GI"})
        if (talker == t) return true;
    return false;
}

std::string NmeaKind(std::string_view sentence) {
    if (sentence.size() < 6 || sentence[0] != '$') return {};
    if (sentence.size() > 6 && sentence[6] != ',' && sentence[6] != '*') return {};
    for (size_t i = 1; i < 6; ++i)
        if (!Upper(sentence[i])) return {};
    if (!NmeaTalkerKnown(sentence.substr(1, 2))) return {};
    return std::string(sentence.substr(3, 3));
}

bool NmeaPositionSentence(std::string_view sentence) {
    const std::string kind = NmeaKind(sentence);
    return kind == "RMC" || kind == "GGA";
}

NmeaSum NmeaSentenceSum(std::string_view line) {
    const size_t dollar = line.find('$');
    if (dollar == std::string_view::npos) return NmeaSum::None;
    const size_t star = line.find('*', dollar + 1);
    if (star == std::string_view::npos) return NmeaSum::None;
    return NmeaSumDigits(line.substr(star + 1), ExclusiveOr(line.substr(dollar + 1, star - dollar - 1)));
}

NmeaSum NmeaSumDigits(std::string_view digits, unsigned sum) {
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (digits.size() != 2) return NmeaSum::Bad;
    return TwoHexDigitsAre(digits, sum) ? NmeaSum::Good : NmeaSum::Bad;
}

std::string_view NmeaTrimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

std::string NmeaLoggedSentence(std::string_view line) {
    line = NmeaTrimmed(line);
    if (line.find('*') != std::string_view::npos || line.size() < 3 || line[0] != '$') return std::string(line);
    return std::string(line.substr(0, line.size() - 2)) + "*" + std::string(line.substr(line.size() - 2));
}

NmeaVerdict JudgeNmeaLine(std::string_view line, NmeaFix& fix, bool checkSum, bool withGll) {
    fix = NmeaFix{};
    line = NmeaTrimmed(line);
    const std::string kind = NmeaKind(line);
    NmeaVerdict v = NmeaVerdict::Other;
    const bool position = kind == "RMC" || kind == "GGA" || (withGll && kind == "GLL");
    if (!position) v = NmeaVerdict::Other;
    else if (line.size() > kNmeaMostChars) v = NmeaVerdict::TooLong;
    else if (checkSum && NmeaSentenceSum(line) == NmeaSum::Bad) v = NmeaVerdict::BadSum;
    else {
        switch (ReadNmeaFix(line, fix, withGll)) {
        case NmeaRead::Other: v = NmeaVerdict::Other; break;
        case NmeaRead::NoFix: v = NmeaVerdict::NoFix; break;
        case NmeaRead::BadPosition: v = NmeaVerdict::BadPosition; break;
        case NmeaRead::Fix: v = NmeaVerdict::Fix; break;
        }
    }
    fix.kind = kind;
    return v;
}

bool NmeaLoggedSumHolds(std::string_view line) {
    const std::string sentence = NmeaLoggedSentence(line);
    return !sentence.empty() && sentence[0] == '$' && NmeaSentenceSum(sentence) == NmeaSum::Good;
}

const std::string& NmeaFix::Field(size_t i) const {
    static const std::string none;
    return i < f.size() ? f[i] : none;
}

NmeaRead ReadNmeaFix(std::string_view sentence, NmeaFix& fix, bool withGll) {
    fix = NmeaFix{};
    const std::string kind = NmeaKind(sentence);
    size_t latAt = 0;
    if (kind == "RMC") latAt = 3;
    else if (kind == "GGA") latAt = 2;
    else if (kind == "GLL" && withGll) latAt = 1;
    else return NmeaRead::Other;
    fix.kind = kind;
    fix.f.emplace_back();
    for (const char c : sentence) {
        if (c == '*' || c == '\r' || c == '\n') break;
        if (c == ',') {
            if (fix.f.size() >= kMostFields) break;
            fix.f.emplace_back();
        } else {
            fix.f.back() += c;
        }
    }
    bool fixed = false;
    if (kind == "RMC") fixed = fix.Field(2) == "A";
    else if (kind == "GGA") fixed = QualityAboveZero(fix.Field(6));
    else fixed = fix.f.size() <= 6 || fix.Field(6).empty() || fix.Field(6) == "A";  // GLL: status when given
    const std::string& la = fix.Field(latAt);
    const std::string& lo = fix.Field(latAt + 2);
    if (!fixed || la.empty() || lo.empty()) return NmeaRead::NoFix;
    const std::string& ns = fix.Field(latAt + 1);
    const std::string& ew = fix.Field(latAt + 3);
    if (!Coordinate(la, 2, 90, fix.lat) || !Coordinate(lo, 3, 180, fix.lon)) return NmeaRead::BadPosition;
    if (ns != "N" && ns != "S") return NmeaRead::BadPosition;
    if (ew != "E" && ew != "W") return NmeaRead::BadPosition;
    if (ns == "S") fix.lat = -fix.lat;
    if (ew == "W") fix.lon = -fix.lon;
    return NmeaRead::Fix;
}

}  // namespace vantrel
