#include "geo/postext.h"

#include <cctype>

#include <QLocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/tmerc.h"

namespace vantrel {

std::string NorthLetter = "N";
std::string SouthLetter = "S";
std::string EastLetter = "L";
std::string WestLetter = "O";

int HemisphereSign(const std::string& letter, bool longitude) {
    if (letter.size() != 1) return 0;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0])));
    auto is = [c](const std::string& l) {
        return l.size() == 1 && static_cast<char>(std::toupper(static_cast<unsigned char>(l[0]))) == c;
    };
    if (longitude) {
        if (c == 'E' || is(EastLetter)) return 1;
        if (c == 'W' || is(WestLetter)) return -1;
        return 0;
    }
    if (c == 'N' || is(NorthLetter)) return 1;
    if (c == 'S' || is(SouthLetter)) return -1;
    return 0;
}

std::string LatDmsTenths;
std::string LonDmsTenths;

namespace {

constexpr char kGridAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";

// Position (1..24) of a character in the grid alphabet, 0 when it is not in it.
int GridIndex(char c) {
    for (int i = 0; i < 24; ++i)
        if (kGridAlphabet[i] == c) return i + 1;
    return 0;
}

// v with at least width digits, zero-padded; a minus sign goes in front of the digits.
std::string Padded(int64_t v, int width) {
    const bool neg = v < 0;
    const uint64_t mag = neg ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
    std::string d = std::to_string(mag);
    if (static_cast<int>(d.size()) < width) d.insert(0, static_cast<size_t>(width) - d.size(), '0');
    return neg ? "-" + d : d;
}

std::string DecimalSeparator() {
    const std::string sep = FromQ(QLocale::system().decimalPoint());
    return sep.empty() ? "." : sep;
}

// Degrees, minutes, seconds (and tenths) text of an angle already in range; degWidth 2 or 3.
std::string DmsText(double deg, int degWidth, const std::string& posLetter,
                    const std::string& negLetter, std::string& tenthsText) {
    const double s = deg * 3600.0;
    const double sr = RoundHalfEven(s);
    const int64_t u = static_cast<int64_t>(std::fabs(sr));
    std::string text = Padded(u / 3600, degWidth) + DegreeSign + Padded((u / 60) % 60, 2) + "'" +
                       Padded(u % 60, 2) + "\"" + (sr < 0 ? negLetter : posLetter);
    const double t = RoundHalfEven(s * 10.0);
    const int64_t v = static_cast<int64_t>(std::fabs(t));
    tenthsText = Padded(v / 36000, degWidth) + DegreeSign + Padded((v / 600) % 60, 2) + "'" +
                 Padded((v / 10) % 60, 2) + DecimalSeparator() + std::to_string(v % 10) + "\"" +
                 (t < 0 ? negLetter : posLetter);
    return text;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The number made by the leading digits of a text (0 when it has none).
double LeadingDigits(const std::string& s) {
    size_t k = 0;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == 0) return 0;
    return std::strtod(s.substr(0, k).c_str(), nullptr);
}

bool AllDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Non-negative remainder of x divided by m.
double PosMod(double x, double m) {
    double r = std::fmod(x, m);
    if (r < 0) r += m;
    return r;
}

// The MGRS-style grid covers 80 S .. 84 N: bands C to W span 8 degrees, band X 12 (72..84 N).
constexpr double kGridSouthDeg = -80, kGridNorthDeg = 84;
double BandSouthDeg(int band) { return band * 8 - 104; }
double BandNorthDeg(int band) { return band == 22 ? kGridNorthDeg : BandSouthDeg(band) + 8; }

bool ParseMgrs(const std::string& t, double& easting, double& northing, double& zone, int& bandOut) {
    size_t k = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    if (k == 0 || t.size() < k + 3) return false;
    zone = RoundHalfEven(LeadingDigits(t));
    const int band = GridIndex(t[k]);
    const int column = GridIndex(t[k + 1]);
    const int row = GridIndex(t[k + 2]);
    const size_t len = t.size();
    const size_t l = len - k - 3;
    const int n = static_cast<int>(RoundHalfEven(static_cast<double>(l) / 2.0));
    if (n < 1 || n > 5) return false;
    // Easting and northing have the same number of digits.
    if (l % 2 != 0) return false;
    // The digits part holds digits only.
    if (!AllDigits(t.substr(k + 3))) return false;
    if (band > 22 || band < 3 || zone < 1 || zone > 60) return false;
    // Column and row must be letters of the grid alphabet; rows use its first 20 letters.
    if (column == 0 || row == 0 || row > 20) return false;
    std::string eDigits = t.substr(len - 2 * static_cast<size_t>(n), static_cast<size_t>(n));
    std::string nDigits = t.substr(len - static_cast<size_t>(n));
    eDigits.append(5 - eDigits.size(), '0');
    nDigits.append(5 - nDigits.size(), '0');
    const int z = static_cast<int>(zone);
    easting = (column - ((z - 1) % 3) * 8) * 100000.0 + LeadingDigits(eDigits) - GridFalseEasting;
    // Southern edge of the band, in 100 km rows of the written northing (false northing included).
    const double edgeM = (band * 8 - 104) * kDegToRad * EllipsoidB;
    const double d = std::floor((edgeM + GridFalseNorthing) / 100000.0);
    const double r0 = PosMod(d + 200 + (z % 2 == 0 ? 5 : 0) + GridRowOffset, 20) + 1;
    const int m = static_cast<int>(PosMod(row - r0 + 20, 20));
    // Rows of 100 km above the edge: ten for an 8-degree band, fifteen for band X, whose 12
    // degrees reach 9.33 million metres of northing at 84 N.
    const int maxRows = band == 22 ? 14 : 9;
    if (m > maxRows) return false;
    northing = (d + m) * 100000.0 + LeadingDigits(nDigits) - GridFalseNorthing;
    bandOut = band;
    return true;
}

bool ParseUtm(const std::string& t, double& easting, double& northing, double& zone) {
    const size_t e = t.find('E');
    if (e == std::string::npos) return false;
    zone = RoundHalfEven(LeadingDigits(t.substr(0, e)));
    const std::string rest = t.substr(e + 1);
    size_t sep = rest.find('N');
    double shift = 0;
    if (sep == std::string::npos) {
        sep = rest.find('S');
        if (sep == std::string::npos) return false;
        shift = -10000000.0;
    }
    easting = LeadingDigits(rest.substr(0, sep));
    northing = LeadingDigits(rest.substr(sep + 1)) + shift;
    return true;
}

}  // namespace

char GridLetter(int index) { return index >= 1 && index <= 24 ? kGridAlphabet[index - 1] : '?'; }

std::string LatToDms(float lat) {
    if (std::isnan(lat)) {
        LatDmsTenths.clear();
        return {};
    }
    if (lat < -90.0f) lat = -90.0f;
    if (lat > 90.0f) lat = 90.0f;
    return DmsText(static_cast<double>(lat), 2, NorthLetter, SouthLetter, LatDmsTenths);
}

std::string LonToDms(float lon) {
    if (!std::isfinite(lon)) {
        LonDmsTenths.clear();
        return {};
    }
    if (lon < -180.0f) lon += 360.0f;
    if (lon >= 180.0f) lon -= 360.0f;
    if (lon < -180.0f || lon >= 180.0f) {   // more than once round the globe
        lon = std::fmod(lon + 180.0f, 360.0f);
        if (lon < 0) lon += 360.0f;
        lon -= 180.0f;
    }
    return DmsText(static_cast<double>(lon), 3, EastLetter, WestLetter, LonDmsTenths);
}

std::string MaidenheadLocator(float lon, float lat) {
    if (!std::isfinite(lon) || !std::isfinite(lat)) return {};
    if (lon < -180.0f || lon >= 180.0f) {
        lon = std::fmod(lon + 180.0f, 360.0f);
        if (lon < 0) lon += 360.0f;
        lon -= 180.0f;
    }
    if (lat < -89.0f) lat = -89.0f;
    if (lat > 89.0f) lat = 89.0f;
    float x = (lon + 180.0f) / 20.0f;
    float y = (lat + 90.0f) / 10.0f;
    const int x1 = Clamp(static_cast<int>(std::floor(x)), 0, 17);
    const int y1 = Clamp(static_cast<int>(std::floor(y)), 0, 17);
    x = (x - static_cast<float>(x1)) * 10.0f;
    y = (y - static_cast<float>(y1)) * 10.0f;
    const int x2 = Clamp(static_cast<int>(std::floor(x)), 0, 9);
    const int y2 = Clamp(static_cast<int>(std::floor(y)), 0, 9);
    const int x3 = Clamp(static_cast<int>(std::floor((x - static_cast<float>(x2)) * 24.0f)), 0, 23);
    const int y3 = Clamp(static_cast<int>(std::floor((y - static_cast<float>(y2)) * 24.0f)), 0, 23);
    std::string t;
    t += static_cast<char>('A' + x1);
    t += static_cast<char>('A' + y1);
    t += static_cast<char>('0' + x2);
    t += static_cast<char>('0' + y2);
    t += static_cast<char>('A' + x3);
    t += static_cast<char>('A' + y3);
    return t;
}

std::string PositionText(float lon, float lat) {
    if (GridName == "QRA") return MaidenheadLocator(lon, lat);
    return GridText(lon, lat);
}

std::string GridText(double lon, double lat) {
    LatLonToUtm(lon, lat, -1);
    if (!std::isfinite(lon) || !std::isfinite(lat)) return {};
    int64_t north = UtmNorthing;
    const char* letter = "N";
    if (north < 0) {
        north += 10000000;
        letter = "S";
    }
    const std::string eastText = "E" + Padded(UtmEasting, 6);
    const std::string northText = letter + Padded(north, 7);
    const std::string zoneText = Padded(UtmZone, 2);
    if (GridName == "UTM") return zoneText + " " + eastText + " " + northText;

    // The MGRS-style grid has no band beyond 84 N or 80 S.
    if (lat > kGridNorthDeg || lat < kGridSouthDeg) return {};
    const int band = Clamp(static_cast<int>(std::floor(lat / 8.0)) + 13, 1, 22);
    const int column = ((UtmZone - 1) % 3) * 8 +
                       static_cast<int>(std::floor((UtmEasting - 500000.0) / 100000.0)) + 5;
    const int r = static_cast<int>(PosMod(std::floor(static_cast<double>(north) / 100000.0) + 200 +
                                              (UtmZone % 2 == 0 ? 5 : 0) + GridRowOffset,
                                          20));
    return zoneText + GridLetter(band) + " " + GridLetter(column) + GridLetter(r + 1) + " " +
           eastText.substr(eastText.size() - 5) + " " + northText.substr(northText.size() - 5);
}

bool ParseGridText(const std::string& text, float& lon, float& lat) {
    std::string t;
    t.reserve(text.size());
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) t += c;
    }
    if (EllipsoidA == 0 || EllipsoidB == 0) SelectGridSystem("UTM");
    double easting = 0, northing = 0, zone = 0;
    int band = 0;
    const bool mgrs = GridName != "UTM";
    const bool ok = mgrs ? ParseMgrs(t, easting, northing, zone, band) : ParseUtm(t, easting, northing, zone);
    if (!ok) return false;
    double lonD = 0, latD = 0;
    if (!UtmToLatLon(zone, easting, northing, lonD, latD)) return false;
    if (mgrs) {
        // The position must lie in its band (half a degree of slack for digits cut short), and the
        // grid ends at 84 N and 80 S: a row letter past the band's top would otherwise wrap round to
        // a row of the same letter far south.
        constexpr double slackDeg = 0.5, edgeDeg = 0.0001;
        if (latD < BandSouthDeg(band) - slackDeg || latD > BandNorthDeg(band) + slackDeg) return false;
        if (latD < kGridSouthDeg - edgeDeg || latD > kGridNorthDeg + edgeDeg) return false;
    }
    float lonF = static_cast<float>(lonD);
    if (lonF >= 180.0f) lonF -= 360.0f;   // rounded up to 180 in 32 bits
    lon = lonF;
    lat = static_cast<float>(latD);
    return true;
}

}  // namespace vantrel
