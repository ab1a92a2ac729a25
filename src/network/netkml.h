#pragma once
// The network as an OGC KML 2.2 document: a folder of unit placemarks and, per visible network, a
// folder of member-pair line strings coloured by link class.
#include <string>

namespace vantrel {

// "lon,lat,alt " for KML coordinates: degrees to 6 decimals, metres to 2, trailing zeros dropped,
// one blank after the altitude (7.5, -45, 8.2 give "7.5,-45,8.2 "). Single-precision positions
// are taken at their shortest decimal form first (45.123f stays 45.123).
std::string NetKmlCoordText(float lon, float lat, float altM);
// The same for doubles as they are: T(lon to 6 decimals), T(lat to 6), T(alt to 2), one blank
// (-47.12345678, -15.5, 812.3 give "-47.123457,-15.5,812.3 "); halves to even.
std::string KmlCoordText(double lon, double lat, double altM);

// The whole KML document of the open network (UTF-8 with byte-order mark, lines ended by CR LF).
// reportMode 1 colours pairs by the relay half of LinkStatus, any other value by the direct half.
std::string NetworkKmlText(int reportMode);

// Saves NetworkKmlText to path whole (core/filesave.h: an existing file is left as it was when
// writing fails, and *message, when given, holds "Impossível gravar <path>" and the system's
// reason). An empty path writes nothing. True when the file was written.
bool WriteNetworkKml(const std::string& path, int reportMode, std::string* message = nullptr);

// Asks for the file through the save picker (initial name: the network file with ".kml") and
// writes it; a failed write is reported with LangMsgBox. Returns the path written, "" on cancel
// or failure; *failure, when given, holds the failure's message ("" on cancel).
std::string ExportNetworkKml(int reportMode, std::string* failure = nullptr);

}  // namespace vantrel
