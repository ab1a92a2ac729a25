#pragma once
// Position texts: degrees-minutes-seconds with the language's hemisphere letters, the Maidenhead
// locator, UTM and MGRS-style grid references, and the parser of typed grid references.
#include <string>

namespace vantrel {

// Hemisphere letters of the UI language (language texts; the start-up sets them).
extern std::string NorthLetter;   // "N"
extern std::string SouthLetter;   // "S"
extern std::string EastLetter;    // "L" (leste)
extern std::string WestLetter;    // "O" (oeste)

// The sign the hemisphere letter at the end of a position text gives, read without regard to
// case: +1 north (NorthLetter, "N") or east (EastLetter, "E"), -1 south (SouthLetter, "S") or
// west (WestLetter, "W"); 0 for anything else, an empty text included: no hemisphere, no position.
// The UI language's letters and the N/S/E/W of the NMEA sentences and English logs, nothing else.
int HemisphereSign(const std::string& letter, bool longitude);

// The tenths-of-a-second texts of the last LatToDms / LonToDms call.
extern std::string LatDmsTenths;
extern std::string LonDmsTenths;

// The 24-letter grid alphabet (A to Z without I and O); GridLetter(1) = 'A'. '?' outside 1..24.
char GridLetter(int index);

// Latitude (degrees, clamped to -90..90) as dd°mm'ss" and the hemisphere letter; sets LatDmsTenths.
std::string LatToDms(float lat);
// Longitude (degrees, brought into -180..180) as ddd°mm'ss" and the letter; sets LonDmsTenths.
std::string LonToDms(float lon);
// The six-character Maidenhead locator (field, square, subsquare), e.g. "GG87JC".
std::string MaidenheadLocator(float lon, float lat);
// The locator when GridName is "QRA", otherwise GridText.
std::string PositionText(float lon, float lat);
// The UTM text ("23 E684624 S7466421") when GridName is "UTM", otherwise the MGRS-style text
// ("23K PT 84624 66421"), "" for an MGRS-style text north of 84 N or south of 80 S, where that grid
// ends; leaves UtmZone/UtmEasting/UtmNorthing set for this position.
std::string GridText(double lon, double lat);
// Reads a typed reference of the current grid (UTM or MGRS-style); true and lon, lat (degrees) set
// when valid, false and lon, lat untouched otherwise (an MGRS-style reference also fails when it
// falls outside its latitude band or beyond 84 N / 80 S).
bool ParseGridText(const std::string& text, float& lon, float& lat);

}  // namespace vantrel
