#pragma once
// Opening and saving a network: the two entry points through which a network reaches and leaves
// disk. Opening reads the binary (".net") or CSV (".csv") file into new tables, and only once the
// whole file was read makes it the open network, records it as the last project and in the
// recent files, fits the map area to the units, makes the network's folder current, and opens the
// network's elevation map and map pictures and draws it. Saving writes the binary or CSV form,
// records the file as the last project and in the recent files, and reports the outcome.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "network/nettables.h"

namespace vantrel {

// What opening a network needs of the subsystems above the network model; the application
// installs it. An empty member is skipped, except where a default is named.
struct NetOpenHooks {
    // Screen size in pixels (width, height); default: the primary screen, 1024 x 768 without one.
    std::function<std::pair<int, int>()> screenSize;
    // Opens the network's elevation map file; default: OpenMapFile of the terrain data.
    std::function<bool(const std::string&)> openMap;
    // Opens one picture named by the network file as a four-corner picture: OpenPicture(name, 2, 0).
    std::function<void(const std::string&)> openPicture;
    // Draws the network on the map pictures: ShowNetwork(0).
    std::function<void()> showNetwork;
    // Gives the first picture window (in window order) the focus.
    std::function<void()> focusFirstPicture;
};
// Installs the hooks (replacing all of them).
void SetNetOpenHooks(NetOpenHooks hooks);
// The hooks in force (the start-up's hook audit reads them).
const NetOpenHooks& CurrentNetOpenHooks();

// The map area fitted to a network's units.
struct MapFit {
    double centerLon = 0, centerLat = 0;  // degrees, east and north positive
    double sizeKm = 0;                    // north-south extent, km
};
// Map centre and size for units 1.. of units: the box of every unit (enabled or not) with neither
// Lon nor Lat exactly 0; centre the middle of the box; size 120 km per degree of the larger of the
// latitude extent and the longitude extent × cos(centre latitude) × screenHeight / screenWidth.
// False (fit untouched) when no unit takes part or the screen size is not positive.
bool FitMapToUnits(const std::vector<UnitRecord>& units, double screenWidth, double screenHeight, MapFit& fit);

// Opens the network file at path (trimmed; found without regard to case, and then named as found).
// Nothing happens for a path naming no file or not ending in "." and three characters. A ".net"
// or ".csv" file is read into new tables; on success it replaces the open network, NetFileName
// (case kept), the companion names, LastProject and the recent files name it, NetModified is
// false, the map is fitted to the units, ElevGrid is the screen's size, the network's folder is
// current and the map, the pictures and the network display follow. A read that fails shows its
// reason (error icon) and leaves the network, the names, LastProject, the recent files and
// NetModified as they were; so does any other ending. A Stop while the network's map is read
// ends the opening as cancelled and puts the previous network back whole (its tables, file names,
// map in memory and current folder), the last project and the recent files untouched: false.
// True when the network was read.
bool OpenNetFile(const std::string& path);

// Saves the open network to path: ".net" (any case) binary, ".csv" the CSV files after the
// separator dialog. Success: NetFileName is the saved path (case kept), LastProject and the
// companion names follow, NetModified is false, the file heads the recent files and the status
// text is "<file name> foi gravado". A cancelled separator dialog: nothing written, no message,
// BusyState 0, false. Any other ending or a failed write: "Impossível gravar " and the path
// (warning icon; a failed write first shows its reason), NetModified unchanged, false.
bool SaveNetFile(const std::string& path);

}  // namespace vantrel
