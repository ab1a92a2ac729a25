#pragma once
// Unit export: the selected units as a unit text file (TAB-separated, a header of ten titles), a
// labels file ("Vantrel Labels", six comma-separated fields) or a KML file (one placemark each).
// Text and labels files are extended when they exist (after a check of their first line); a KML
// file is written anew. Every write replaces the file whole or leaves it as it was.
#include <string>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

enum class UnitFileFormat { Text, Labels, Kml };
// The format a path names by its last three characters ("kml", "txt", anything else labels).
UnitFileFormat UnitFileFormatOf(const std::string& path);

// A colour (red in the low byte) in upper-case hexadecimal without leading zeros ("FFFFFF", "0").
std::string HexColourText(int32_t colour);
// A number as the labels file writes it: "." separator, at most 7 significant digits, no 0 before
// the point below 1 in magnitude (".5", "-.25").
std::string LabelNumberText(float value);

// The unit text file's header line (ten titles, no line end).
std::string UnitTextHeader();
// One unit as a line of each format (no line end); a name's bytes below 32 are written as blanks.
std::string UnitTextLine(const NetworkTables& tables, int unit);
// In a labels line a name holding a double quote is quoted, its quotes doubled.
std::string UnitLabelLine(const NetworkTables& tables, int unit);
// The whole KML document of the units (UTF-8, lines ended by CR LF).
std::string UnitKmlDocument(const NetworkTables& tables, const std::vector<int>& units);

// The units that an export writes: the selected ones (selected[u] for u = 1..units) in table order
// but those at exactly (0, 0).
std::vector<int> ExportedUnits(const NetworkTables& tables, const std::vector<uint8_t>& selected);

enum class ExportResult { Written, InvalidFile, Failed };
// Writes the units to path in its format. An existing non-empty text file must begin with "unit"
// and a labels file with "Vantrel Labels" (letter case aside), else InvalidFile and nothing is
// written; an empty one counts as new. Failed (error holds the reason) when the file cannot be
// read or written.
ExportResult ExportUnitFile(const std::string& path, const NetworkTables& tables, const std::vector<int>& units,
                            std::string& error);

// The save dialog's proposal from the setting UnitFile: name (without extension) and extension
// (".kml" added to a name without "."), and the filters in the order that extension gives: each a
// description and a pattern.
struct UnitExportProposal {
    std::string name, extension;
    std::vector<std::pair<std::string, std::string>> filters;
    // The filters as the file pickers take them: the first, and the other two joined by NUL.
    std::pair<std::string, std::string> PickerFilters() const;
};
UnitExportProposal UnitExportProposalFor(const std::string& remembered);

}  // namespace vantrel
