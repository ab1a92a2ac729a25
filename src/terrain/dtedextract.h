#pragma once
// DTED and GTOPO30 extraction: works out which DTED cells (one degree, MIL-PRF-89020 levels 0..2)
// or GTOPO30 tiles cover the current map, where each lies in ElevGrid and how many of its samples
// fall on one grid step, and hands each file found to the support library (entries getdted and
// gettopo30), which writes the grid cells the file covers.
#include <cstdint>
#include <string>

#include "vnwdlx32/readers.h"

namespace vantrel {

// Fills ElevGrid from the DTED cells of a layer folder as long task 6 ("Extraindo dados DTED...").
// Cells are looked for under <folder>/dted/ as E012/N45.DT2, E012/N45.DT1, E0120000/N450000.DT1
// and E012/N45.DT0 (first found wins, names matched without regard to case); a folder ending in
// "dted" is taken as its parent. A missing cell asks Abort, Retry, Ignore unless
// IgnoreMissingFiles; a cell the library refuses (bad header, short file) asks the same with the
// reason. Cells are placed at their true position: their edges may fall between grid cells.
// Returns false when the task was cancelled (Abort or Stop).
bool ExtractDted(const std::string& folder);

// Fills ElevGrid from the GTOPO30 tiles of a layer folder (<folder>/W100N40/W100N40.DEM) as long
// task 2 ("Extraindo dados GTOPO30..."). Missing and refused tiles are asked about like DTED cells. Returns
// false when the task was cancelled.
bool ExtractGtopo30(const std::string& folder);

// GTOPO30 tile name from its west edge and north edge (degrees): "W" and three digits for a west
// edge of 0 or below, "E" otherwise, then "S" or "N" and two digits: "W100N40", "W000S60".
std::string Gtopo30MapTileName(int westEdge, int northEdge);

// Level-1 samples per degree of longitude of the DTED cell whose south-west corner lies at
// latitude cellLat (whole degrees): 1200, 600, 400, 300 or 200 by the latitude band of the cell.
int DtedLonZoneSamples(int cellLat);

// Helpers shared by the extraction readers of this folder.
// A language text (code page 1252) in lower case: A-Z and the accented capitals À-Þ (not ×).
std::string LowerText(const std::string& text);
// True when the map's edges (degrees) are finite numbers with east > west and north > south and
// extents below 1000 degrees, so that the tile loops stay bounded.
bool MapSpanUsable(double west, double east, double south, double north);

// Asks about a database file that exists but was refused by its reader: "Arquivo <kind>
// danificado: <reason>." and the path, with Abort, Retry and Ignore; Abort sets BusyState to 0.
// code is one of the readers' refusal codes (vnwdlx32/readers.h). Returns the answer, or Ignore
// at once when IgnoreMissingFiles (the rule of missing files holds for damaged ones too).
int AskAboutDamagedFile(const std::string& kind, const std::string& path, int32_t code);

// Test seam: entries used in place of the support library's (null: bound by name again).
void SetDtedEntryForTest(vnwdlx32::GetDtedFn fn);
void SetGtopo30EntryForTest(vnwdlx32::GetTopo30Fn fn);

}  // namespace vantrel
