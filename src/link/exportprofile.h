#pragma once
// Export of the link the radio link window computed last: the path profile text file the path
// viewer reads (header for people, "Start", the two ends, frequency in GHz, earth-curvature factor,
// one TAB-separated record per point, CR LF, the UI code page, the regional decimal separator),
// or a KML 2.2 document (stations with masts, the beam, the first three Fresnel zones, the land
// cover under the path; UTF-8, every text escaped).
#include <cstdint>
#include <ostream>
#include <string>

namespace vantrel {

// Writes the export of units a and b in network net (0: no network) to out: the KML document when
// kml, else the path profile file. caption names the KML folder of the beam (the link window's
// caption). Nothing is written when the profile has fewer than 3 intervals (false). Sets the
// profile's end altitudes to the units' ground elevations first.
bool ExportProfile(std::ostream& out, bool kml, int16_t unitA, int16_t unitB, int16_t net, const std::string& caption);

// The same to a file: the KML document when the path ends in "kml" (any case), the path profile
// file otherwise; saved whole (core/filesave.h), so a failed write leaves what was there. Returns
// false when nothing was written.
bool ExportProfileToFile(const std::string& path, int16_t unitA, int16_t unitB, int16_t net,
                         const std::string& caption);

}  // namespace vantrel
