#pragma once
// Stateless helpers shared by the whole program: path parts (the file helpers are in paths.h), the decimal-comma fix, signed number
// formatting, XML escaping, system error texts, folder listings, delimited text lines and three
// angle helpers on the sphere.
#include <QFile>
#include <QIODevice>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.h"

namespace vantrel {

// ---- Paths and text ----

// The path trimmed of blanks, up to and including its last "\", "/" or ":"; "" when it has none.
std::string GetPathFolder(const std::string& path);
// The part of the trimmed path after its last "\", "/" or ":"; the whole trimmed path when it has
// none; "" when it ends in one of them.
std::string GetPathFileName(const std::string& path);
// Replaces every "," by "." in place (number texts read from or written to files and settings).
void CommaToDot(std::string& text);
// "&" "<" ">" "'" and the double quote replaced by their XML entities, each character once; the
// control characters XML forbids (below 0x20 other than TAB, LF and CR) dropped.
std::string EscapeXml(std::string_view text);
// "-" when x < 0 (even where all digits shown are 0), then |x| with a display pattern ("0.00").
std::string FormatSigned(double x, const std::string& pattern);
// The same with the regional decimal separator (display texts built with number pictures).
std::string FormatSignedLocale(double x, const std::string& pattern);
// The reason an error number (errno value) stands for, as a language text without line end: in
// Portuguese for the common ones (disk full, permission, missing file, read-only, folder, quota,
// too large, input/output, name too long, busy, connection refused or timed out), the system's
// text for the others; "" for 0, a negative number or one the system has no text for.
std::string SystemErrorText(int code);

// ---- Files ----

// Separator codes of ReadDelimitedLine.
namespace sep {
constexpr int Tab = 1, Semicolon = 5, Comma = 0;
}
// Reads one line (up to a line feed or the end; carriage returns dropped; bytes kept as they are)
// and splits it into fields[lower..upper]: separator TAB for code 1, ";" for code 5, "," otherwise;
// outside TAB lines a double quote toggles quoting, a separator inside quotes is kept, and a field
// wrapped in quotes is unquoted with doubled quotes made single. Characters of fields beyond upper
// are dropped. fields grows to upper + 1 elements when shorter; elements lower..upper are cleared
// first. Returns the number of fields read (at most upper - lower + 1), 0 for an empty line, at the
// end of the file, or for bounds that make no range (lower < 0 or upper < lower).
int ReadDelimitedLine(QIODevice& file, std::vector<std::string>& fields, int lower, int upper, int sepCode);
int ReadDelimitedLine(std::istream& file, std::vector<std::string>& fields, int lower, int upper, int sepCode);
// Splits one line already read (no line feed) by the same rules.
int SplitDelimitedLine(std::string_view line, std::vector<std::string>& fields, int lower, int upper, int sepCode);

// ---- Angles (degrees and radians convert by kDegToRad, π taken as 3.14159265358979) ----

constexpr double kPi = 3.14159265358979;
constexpr double kDegToRad = 0.017453292519943278;
// Earth radius of the great-circle helpers, km.
constexpr double kSphereRadiusKm = 6367.0;

// The text without blanks and tabs at both ends.
std::string TrimText(std::string_view s);
// The text with A-Z lowered (other bytes unchanged).
std::string LowerAscii(std::string s);
// The text split at every occurrence of sep (one more part than separators).
std::vector<std::string> SplitText(const std::string& s, const std::string& sep);

// Angle of the vector (x, y) from the positive x axis toward the positive y axis, degrees
// 0 <= a < 360; 0 for the zero vector.
double AngleDeg(double x, double y);
// Arcsine in radians as 2·atan(x / (sqrt(1 - min(x², 0.999999)) + 1)); |x| = 1 gives slightly
// less than π/2 instead of failing.
double ArcSin(double x);
// Angle of the vector (x, y) in radians counter-clockwise from +x, in [0, 2 pi).
double VectorAngle(double x, double y);
// The point reached from (latitude, longitude) in degrees after distanceKm along the great circle
// of azimuth azimuthDeg (clockwise from north) on a sphere of 6367 km. Writes latitude2 and
// longitude2 (degrees, longitude within -180..180) and returns true; false, outputs unchanged,
// when the start or the end is at a pole or the arithmetic fails.
bool DestinationPoint(double latitude, double longitude, double distanceKm, double azimuthDeg, float& latitude2,
                      float& longitude2);

}  // namespace vantrel
