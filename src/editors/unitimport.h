#pragma once
// Unit import: the entries of a unit text file, a labels file or a KML file, read whole from a
// regular file below 10 MB, each entry built from zero. Nothing here touches the unit tables.
#include <string>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// One station read from a file.
struct ImportEntry {
    UnitRecord Record;          // name cut or padded to 20 characters, every other field from zero
    uint8_t IconByte = 0;
    std::string Text;           // description, CR LF line breaks
    std::string ShownName;      // the name as read (may be longer than 20 characters)
};

struct ImportRead {
    std::vector<ImportEntry> Entries;
    std::string Label;          // file name and "(n entradas)", then what was left out
    bool Refused = false;       // the file is no file of its kind (or cannot be read): say so
    std::string Reason;         // why it was refused ("grande demais", ...), language text
    bool Missing = false;       // no file at the path: nothing was read, the old entries stay
    int BadLines = 0;           // station lines (placemarks) left out for want of a valid position or altitude
    int Shapes = 0;             // KML placemarks of lines, tracks, areas or several geometries, left out
    int TrackPoints = 0;        // KML placemarks a writer adds for its own route and track points, left out
    int CutTexts = 0;           // descriptions cut to the longest text a network file holds
};

// A number as the import reads it: "." as separator, blanks, TABs and line feeds ignored anywhere
// (Val), 0 when the text starts with no number.
double ImportNumber(const std::string& text);
// Hexadecimal digits, most significant first, either case, read up to the first other character;
// "" gives 0.
int32_t HexToLong(const std::string& text);

// The text with the five KML entity references replaced, each kind ("&amp;", "&lt;", "&gt;",
// "&apos;", "&quot;") searched without regard to letter case and replaced again until none is
// left, one kind after the other; one pass over the text.
std::string ReplaceKmlEntities(const std::string& text);

// A unit text file (TAB-separated, header "unit...") or, for a path ending in "dat", a labels file.
ImportRead LoadUnit(const std::string& path);
// The placemarks of a KML file.
ImportRead LoadUnitKml(const std::string& path);
// The same from bytes already read (fileName for the label).
ImportRead ParseUnitFile(const std::string& bytes, bool labels, const std::string& fileName);
ImportRead ParseUnitKml(const std::string& bytes, const std::string& fileName);

}  // namespace vantrel
