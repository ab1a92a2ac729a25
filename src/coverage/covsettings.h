#pragma once
// Coverage settings files (".cov"): the set-up of a cartesian coverage, units and network kept by
// name. Text in the 8-bit code page, CR LF after every line; numbers with "." as separator:
//   1        marker: the float 1223.1223 written "1223.122"
//   2        network name, the 30-character field as stored (in double quotes when it holds a comma)
//   3        mobile unit name, trimmed (quoted alike)
//   4        level unit code 0..3 (0 S-unit, 1 dBm, 2 microvolt, 3 dBuV/m)
//   5        cell size, pixels 1..50
//   6..13    bounds: low, high of code 0, then of 1, 2 and 3 (CombBounds(c), CombBounds(c + 4))
//   14       single fill colour, upper-case hexadecimal of at least 6 digits, red in the low byte
//   15       n, the number of fixed units
//   16..15+n one fixed unit a line, five fields each followed by a TAB: trimmed name, "1" when its
//            pattern is drawn else "0", azimuth (degrees), pattern file name, tilt (degrees)
//   16+n     link direction: 0 the mobile receives, 1 it transmits
// Lines 1-5 are split at commas (a field in double quotes may hold them), later lines at TABs.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// One fixed unit of the file.
struct CovFixedUnit {
    std::string name;
    bool drawPattern = false;  // bit 2 of UnitCombFlags
    float azimuthDeg = 0;
    std::string pattern;
    float tiltDeg = 0;
};

// What a file holds, by name.
struct CovSettingsContent {
    std::string netName;     // as stored (the 30-character field)
    std::string mobileName;  // trimmed
    int16_t unitCode = 1;
    int16_t cellSize = 5;
    std::array<float, 8> bounds{};
    int32_t colour = 0;
    std::vector<CovFixedUnit> fixed;
    int16_t linkDir = 0;
};

// The file's bytes for content.
std::string CovSettingsText(const CovSettingsContent& content);

// A file read back. A wrong marker is notCovFile (the load is dropped without a message); a unit
// code outside 0..3, a cell size outside 1..50, a count below 0 or beyond the file's lines, or a
// number too large for its field (a level bound, an antenna azimuth or tilt beyond single
// precision) refuse the file (refusal holds the reason, language text). The
// unit lines keep their fields as read (a line of two fields or fewer is passed over by the load).
struct ParsedCovSettings {
    bool notCovFile = false;
    std::string refusal;
    CovSettingsContent content;
    int32_t count = 0;                                  // n of line 15
    std::vector<std::vector<std::string>> unitFields;  // fields 1.. of each unit line
};
ParsedCovSettings ParseCovSettings(const std::string& bytes);

// The set-up of the open network written as the file's content: CombNet, CombMobile, CombUnitCode,
// CombCellSize, CombBounds, CombColor(0), CombLinkDir and every unit whose bit 1 of UnitCombFlags
// is set, in unit order.
CovSettingsContent CurrentCovSettings();

// Installs a parsed file into the globals as far as its names allow: the network (else the
// message "Rede X não encontrada" and nothing more), the mobile unit (else "Móvel X não
// encontrada"), then unit code, cell size, bounds, colour, the fixed units found (missing ones
// counted in "n estações não encontradas") and the link direction. Messages through LangMsgBox
// with OK, Cancel and the exclamation icon. A refused file shows its reason and changes nothing;
// a wrong marker changes nothing silently.
void ApplyCovSettings(const ParsedCovSettings& parsed);

}  // namespace vantrel
