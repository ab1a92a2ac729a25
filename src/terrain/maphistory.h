#pragma once
// The map history of the run: every map opened or extracted, so the user can step back and forth
// and re-extract an earlier map through the map extraction dialog.
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

struct MapHistoryEntry {
    float centerLat = 0;   // degrees, north positive
    float centerLon = 0;   // degrees, east positive
    float sizeKm = 0;      // MapSizeKm, km
    int32_t width = 0;     // grid width W, cells
    int32_t height = 0;    // grid height H, cells
    std::string fileName;  // file part of MapFileName
};

// Entries numbered from 1 in the order recorded (element 0 unused); lives for the run only.
extern std::vector<MapHistoryEntry> MapHistoryList;
// The current entry, 1..count; 0 while the history is empty.
extern int16_t MapHistoryIndex;

// The four toolbar images of the previous-map and next-map buttons.
namespace maphistoryimage {
constexpr int PrevActive = 0, NextActive = 1, PrevInactive = 2, NextInactive = 3;
}

// What the map extraction dialog is opened with when the user steps to an entry.
struct MapPropertiesRequest {
    int entry = 0;         // entry number
    std::string caption;   // "Mapa#2 ..\serra.map propriedades" (language text)
    float centerLon = 0;   // into the longitude box (Text1)
    float centerLat = 0;   // into the latitude box (Text2)
    int32_t width = 0;     // into the width box (Text3)
    int32_t height = 0;    // into the height box (Text4)
    float sizeKm = 0;      // into the size box (Text6)
};

// What the history needs of the main window and the map extraction dialog; the main window
// installs an implementation at start-up. The default does nothing.
class MapHistoryHost {
public:
    virtual ~MapHistoryHost() = default;
    // Enables the menu items "Mapa anterior" and "Próximo mapa" (never disabled again).
    virtual void EnableMapHistoryMenus() {}
    // Shows image prevImage (maphistoryimage::) on toolbar button 9 and nextImage on button 10.
    virtual void ShowMapHistoryButtons(int /*prevImage*/, int /*nextImage*/) {}
    // Loads the map extraction dialog (filled from the current map), applies the request's caption
    // and values through the boxes' change events, and shows it modeless over the main window.
    virtual void OpenMapProperties(const MapPropertiesRequest& /*request*/) {}
};
// Installs the host (not owned); null restores the default one.
void SetMapHistoryHost(MapHistoryHost* host);
// The installed host; null while the default one is in force.
MapHistoryHost* InstalledMapHistoryHost();

// mode 0 records the current map (MapHeader centre and size, ElevGrid size, file part of
// MapFileName) as the new last and current entry; 1 steps to the previous entry, 2 to the next,
// and then opens the map extraction dialog with it. Every mode updates the toolbar buttons.
void MapHistory(int16_t mode);

// Empties the history (start of a run; tests).
void ClearMapHistory();

}  // namespace vantrel
