/*
 * Keeps the recorded maps in one list with a current position, and reaches the toolbar and dialog
 * through a replaceable host. Recording copies the globals MapHeader, ElevGrid and MapFileName, so
 * they must already describe the new map. Stepping moves the position and hands the stored values
 * to the host; it loads no map itself.
 */
#include "terrain/maphistory.h"

#include <limits>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/text.h"
#include "terrain/elevmap.h"

namespace vantrel {

std::vector<MapHistoryEntry> MapHistoryList(1);
int16_t MapHistoryIndex = 0;

namespace {

MapHistoryHost g_defaultHost;
MapHistoryHost* g_host = &g_defaultHost;

// Leaves out the placeholder at element 0; an empty list would give -1, hence the resize at the
// start of MapHistory.
int Count() { return static_cast<int>(MapHistoryList.size()) - 1; }

}  // namespace

void SetMapHistoryHost(MapHistoryHost* host) { g_host = host ? host : &g_defaultHost; }
MapHistoryHost* InstalledMapHistoryHost() { return g_host == &g_defaultHost ? nullptr : g_host; }

void ClearMapHistory() {
    MapHistoryList.assign(1, MapHistoryEntry{});
    MapHistoryIndex = 0;
}

void MapHistory(int16_t mode) {
    if (MapHistoryList.empty()) MapHistoryList.resize(1);
    if (mode == 0) {
        if (Count() == 0) g_host->EnableMapHistoryMenus();
        // The index is 16 bits: past its range the oldest entry gives way.
        if (Count() >= std::numeric_limits<int16_t>::max()) MapHistoryList.erase(MapHistoryList.begin() + 1);
        MapHistoryEntry e;
        e.centerLat = MapHeader.MapCenterLat;
        e.centerLon = MapHeader.MapCenterLon;
        e.sizeKm = MapHeader.MapSizeKm;
        e.width = ElevGrid.Width();
        e.height = ElevGrid.Height();
        e.fileName = GetPathFileName(NormalizePath(MapFileName));
        MapHistoryList.push_back(e);
        // Recording after stepping back keeps the later entries and jumps to the end. The cast
        // fits: a full list drops from 32767 to 32766 before the push.
        MapHistoryIndex = static_cast<int16_t>(Count());
    } else if (mode == 1) {
        if (MapHistoryIndex > 1) --MapHistoryIndex;
    } else if (mode == 2) {
        if (MapHistoryIndex < Count()) ++MapHistoryIndex;
    }

    using namespace maphistoryimage;
    // With no entries both index and count are 0, so both buttons show inactive.
    g_host->ShowMapHistoryButtons(MapHistoryIndex > 1 ? PrevActive : PrevInactive,
                                  MapHistoryIndex == Count() ? NextInactive : NextActive);

    // At either end a step leaves the index unchanged, yet the dialog opens again for that entry;
    // an empty history opens nothing.
    if ((mode == 1 || mode == 2) && MapHistoryIndex >= 1 && MapHistoryIndex <= Count()) {
        const MapHistoryEntry& e = MapHistoryList[MapHistoryIndex];
        MapPropertiesRequest r;
        r.entry = MapHistoryIndex;
        r.caption = L("Mapa#") + std::to_string(MapHistoryIndex) + " ..\\" + PathShown(e.fileName) + L(" propriedades");
        r.centerLon = e.centerLon;
        r.centerLat = e.centerLat;
        r.width = e.width;
        r.height = e.height;
        r.sizeKm = e.sizeKm;
        g_host->OpenMapProperties(r);
    }
}

}  // namespace vantrel
