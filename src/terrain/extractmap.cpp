#include "terrain/extractmap.h"

#include <new>
#include <utility>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/bilextract.h"
#include "terrain/dtedextract.h"
#include "terrain/elevmap.h"
#include "terrain/globeextract.h"
#include "terrain/landgrid.h"
#include "terrain/mapfile.h"
#include "terrain/maphistory.h"
#include "terrain/srtmextract.h"
#include "terrain/voidcells.h"

namespace vantrel {

namespace {

ExtractMapHooks g_hooks;
vnwdlx32::GetMapStatFn g_mapStatForTest = nullptr;

vnwdlx32::GetMapStatFn MapStatEntry() {
    if (g_mapStatForTest) return g_mapStatForTest;
    return reinterpret_cast<vnwdlx32::GetMapStatFn>(Support().Entry("getmapstat"));
}

// A menu caption without one leading "&", trimmed.
std::string MenuText(std::string caption) {
    caption = TrimText(caption);
    if (!caption.empty() && caption.front() == '&') caption.erase(0, 1);
    return TrimText(caption);
}

// Folder part of a path in the form the folders are compared in: "\" and "/" alike, lower case.
std::string ComparableFolder(const std::string& path) { return LowerText(NormalizePath(GetPathFolder(path))); }

// The map in memory as it was before an extraction, put back when the extraction is cancelled.
struct SavedMap {
    ElevationGrid grid;
    LandCoverGrid land;
    MapHeaderRecord header;
    MapCornersRecord corners;
    bool modified = false;

    void Take() {
        std::swap(grid, ElevGrid);  // no copy of the grid: the new one is built from scratch
        land = LandGrid;
        header = MapHeader;
        corners = MapCorners;
        modified = MapModified;
    }
    void Restore() {
        ElevGrid = std::move(grid);
        LandGrid = std::move(land);
        MapHeader = header;
        MapCorners = corners;
        MapModified = modified;
    }
};

// One layer through the reader of its type; true unless the user cancelled.
bool ReadLayer(int type, const std::string& folder, bool allowDownload) {
    std::string f = folder;
    switch (type) {
    case 1: return ExtractSrtm(f, allowDownload);
    case 2: return ExtractDted(f);
    case 3: return ExtractGtopo30(f);
    case 4: return ExtractGlobe(f);
    case 5: return ExtractBil(f);
    default: return true;
    }
}

}  // namespace

std::string NewMapFileName() {
    std::string folder = GetPathFolder(NormalizePath(MapFileName));
    if (folder.empty()) folder = CurrentFolder();
    const std::string pictureExt = GetSettingValue("PicExt", "bmp");
    auto taken = [&folder, &pictureExt](const std::string& base) {
        for (const std::string& name : {base + ".map", base + "." + pictureExt})
            if (!FindFileNoCase(folder + name).empty() || !FindFileNoCase(ProgramFolder() + name).empty()) return true;
        return false;
    };
    std::string base = "Novo";
    for (int n = 2; taken(base); ++n) base = "Novo " + std::to_string(n);
    return folder + base + ".map";
}

ExtractMapHooks& ExtractHooks() { return g_hooks; }
void SetMapStatEntryForTest(vnwdlx32::GetMapStatFn fn) { g_mapStatForTest = fn; }

float AdjustedUnitAltitude(float lon, float lat, float altitude, uint8_t locked) {
    if (locked == 255) return altitude;
    float elev = 0;
    // Off the map, or over cells without data (no terrain to stand on): the unit's own.
    if (!MapTerrainAt(lon, lat, elev)) return altitude;
    if (altitude == 0) return elev;
    return altitude > elev ? altitude : elev;
}

std::string MapPictureFileName() {
    if (MapFileName.size() < 3) return {};
    return MapFileName.substr(0, MapFileName.size() - 3) + GetSettingValue("PicExt", "bmp");
}

bool ExtractMap(const ExtractRequest& request) {
    // 1. Nothing chosen, or a size the grid cannot take: nothing happens.
    std::array<int, 5> types{};
    bool anyLayer = false;
    for (int i = 0; i < 5; ++i) {
        types[i] = request.types[i] >= 0 && request.types[i] <= 5 ? request.types[i] : 0;
        anyLayer = anyLayer || types[i] > 0;
    }
    if (!anyLayer) return false;
    if (request.width < 1 || request.height < 1 || request.width > kMapFileMaxSide ||
        request.height > kMapFileMaxSide)
        return false;
    if (BusyState != 0) return false;  // another task runs

    // 2. Busy mode, dialog hidden. The network drawn on the pictures is taken off for the whole
    // extraction, its several tasks included; a cancel gives it back.
    const NetDrawingHold netDrawing;
    bool inTask = BeginTask(4);
    if (!inTask) return false;
    if (g_hooks.hideDialog) g_hooks.hideDialog();

    SavedMap saved;
    saved.Take();
    // The networks drawn again on the new map's pictures, as a finished extraction draws them:
    // with the automatic redraw on and at most 50 units.
    auto redrawWanted = [] {
        const bool autoRedraw = g_hooks.autoRedrawOn && g_hooks.autoRedrawOn();
        const int unitsUpper = g_hooks.unitsUpperBound ? g_hooks.unitsUpperBound() : 0;
        return autoRedraw && unitsUpper <= 50 && g_hooks.redrawNetworks;
    };
    // The task ends as what it is: cancelled by the user, or the failure named.
    auto cancel = [&](bool leaveTask, const std::string& failure = std::string()) {
        saved.Restore();
        if (leaveTask) {
            if (failure.empty()) BusyState = 0;
            else NoteTaskFailure(failure);
            EndTask();
        }
        BusyState = 0;
        return false;
    };

    // 3. Options and the whole working copy into the map.
    MapHeaderCopy.MapOptions = static_cast<uint8_t>((request.adjustUnitAltitudes ? 1 : 0) +
                                                    2 * (request.mergePictures ? 1 : 0) +
                                                    4 * (request.forceGrey ? 1 : 0));
    MapHeader = MapHeaderCopy;

    // 4. The new grid, all cells 0.
    BusyState = 1;
    MapModified = true;
    try {
        ElevGrid.Resize(request.width, request.height);
    } catch (const std::bad_alloc&) {
        cancel(true, L("Memória insuficiente para extrair o mapa"));
        LangMsgBox(L("Memória insuficiente para extrair o mapa"), mb::Critical);
        return false;
    }

    // 5. Missing-file option and fill altitude.
    IgnoreMissingFiles = request.ignoreMissingFiles;
    SaveSettingValue("IGNMIS", IgnoreMissingFiles ? "True" : "False");
    SaveSettingValue("mapNoData", std::to_string(MapNoData));

    // 6. The SRTM folder warning and its reference folder.
    const std::string optionsCaption = g_hooks.optionsMenuCaption ? g_hooks.optionsMenuCaption() : L("&Opções");
    const std::string internetCaption =
        g_hooks.internetItemCaption ? g_hooks.internetItemCaption() : L("&Internet");
    std::string warning = MenuText(optionsCaption) + " - " + MenuText(internetCaption) + " - SRTM\n";
    const std::string referenceShown = PathShown(GetPathFolder(SrtmLocalFolder));
    const std::string reference = ComparableFolder(SrtmLocalFolder);

    // 7. Layers: folders and types saved; SRTM folders compared with the reference folder.
    bool srtmLayer = false, srtmMatch = false;
    for (int i = 0; i < 5; ++i) {
        // Kept as typed (trimmed): a lower-cased path no longer opens on this file system.
        SourceFolders[i] = TrimText(request.folders[i]);
        SaveSettingPath("DRV" + std::to_string(i), SourceFolders[i]);
        SourceTypes[i] = static_cast<int16_t>(types[i]);
        SaveSettingValue("DATASOURCE" + std::to_string(i), std::to_string(types[i]));
        if (types[i] == 1) {
            srtmLayer = true;
            if (ComparableFolder(SourceFolders[i]) == reference) srtmMatch = true;
            else warning += PathShown(GetPathFolder(SourceFolders[i])) + "\n";
        }
    }

    // 8. No local folder and tiles used once: downloads are fine anywhere.
    if (reference.empty() && SrtmInternetMode == 0) srtmMatch = true;

    // 9. An SRTM layer outside the local SRTM folder.
    if (srtmLayer && SrtmInternetMode != 2 && !srtmMatch) {
        const int answer = LangMsgBox(warning + "<>\n" + referenceShown, mb::OKCancel | mb::Exclamation);
        if (answer == mb::Cancel) {
            cancel(true);
            if (g_hooks.closeDialog) g_hooks.closeDialog();
            if (g_hooks.showDataSourceOptions) g_hooks.showDataSourceOptions(2);
            return false;
        }
    }
    const bool allowDownload = srtmMatch;

    // 10. Dialog closed; every cell marked as written by no layer yet (it takes the no-data
    // altitude after the layers when none wrote it).
    if (g_hooks.closeDialog) g_hooks.closeDialog();
    if (!FillElevationGrid(kUnwrittenCell)) return cancel(true);

    // 11. The layers, lowest first, each reader its own long task.
    EndTask();
    inTask = false;
    for (int i = 0; i < 5; ++i) {
        if (types[i] < 1) continue;
        if (!ReadLayer(types[i], SourceFolders[i], allowDownload)) return cancel(false);
        if (BusyState != 0) EndTask();  // a reader that ran inside another task's code
    }

    // The cells no layer had data for: the no-data altitude, kept in the map's void mask and told
    // at the end.
    TakeUnwrittenCells(ElevGrid, MapNoData);
    const std::string voidsText = VoidCellsText(VoidCellsByTile(ElevGrid, MapCorners));

    // The extracted map is a new map: it gets a name no file has yet, so that saving it (and its
    // picture) asks for a name instead of writing over the map it came from.
    MapFileName = NewMapFileName();

    // 12. Unit altitudes lifted to the terrain.
    if ((MapHeader.MapOptions & 1) != 0 && g_hooks.adjustUnitAltitudes) g_hooks.adjustUnitAltitudes();

    // 13. Statistics through the support library.
    inTask = BeginTask(4);
    MapHeader.MapMinElev = 9999;
    MapHeader.MapMaxElev = -999;
    if (vnwdlx32::GetMapStatFn stat = MapStatEntry()) {
        auto block = ToLibraryBlock(MapHeader);
        // The statistics leave out the cells without data, those of the void mask, never a real
        // 0 m (the sea): the library skips one altitude, so the masked cells hold one no real
        // cell does while it counts, and get the no-data altitude back afterwards.
        int16_t* cells = ElevGrid.Data();
        const std::vector<uint8_t>& mask = ElevGrid.VoidMask();
        const bool masked = ElevGrid.HasVoids() && mask.size() == ElevGrid.Size();
        if (masked)
            for (size_t i = 0; i < mask.size(); ++i)
                if (mask[i] != 0) cells[i] = kUnwrittenCell;
        stat(block.data(), cells, ElevGrid.Width(), ElevGrid.Height(), kUnwrittenCell);
        if (masked)
            for (size_t i = 0; i < mask.size(); ++i)
                if (mask[i] != 0) cells[i] = MapNoData;
        MapHeader = FromLibraryBlock(block.data());
    }
    if (MapHeader.MapMinElev > MapHeader.MapMaxElev) {
        MapHeader.MapMinElev = MapNoData;
        MapHeader.MapMaxElev = MapNoData;
    }

    // 14. Colour limits and the altitude colour scale.
    MapHeader.MapColorMinElev = MapHeader.MapMinElev;
    MapHeader.MapColorMaxElev = MapHeader.MapMaxElev;
    if (g_hooks.prepareMapColors) g_hooks.prepareMapColors();

    // 15. The map picture.
    if (g_hooks.drawMapPicture) g_hooks.drawMapPicture(MapPictureFileName());

    // A Stop during the drawing ends the extraction's work here: the map stays in memory and is
    // recorded, the steps that would start again from idle (and lose the Stop) are left out.
    const bool going = BusyState != 0;

    // 16. Merge dialog, grey scale.
    if (going && (MapHeader.MapOptions & 2) != 0 && g_hooks.mergePictures) g_hooks.mergePictures();
    if (going && (MapHeader.MapOptions & 4) != 0 && g_hooks.greyCurrentPicture) g_hooks.greyCurrentPicture();

    // 17. Land cover of the new map (nothing when land cover is not in use).
    if (going) ExtractLandCover();

    // 18. Networks redrawn, the map recorded in the history.
    if (going && BusyState != 0 && redrawWanted()) g_hooks.redrawNetworks();
    // A finished extraction's map picture is the new map's: what was drawn over the old one is not
    // drawn back there. A stopped one gives it back.
    const bool stopped = BusyState == 0;
    if (!stopped && g_hooks.newMapReplacesNetDrawing) g_hooks.newMapReplacesNetDrawing();
    MapHistory(0);

    // 19. Idle again, saying how many cells have no data.
    if (!stopped && !voidsText.empty()) NoteTaskNotice(voidsText);
    if (inTask) EndTask();
    else if (!stopped && !voidsText.empty()) SetStatusText(L("Finalizado.") + " " + voidsText);
    BusyState = 0;
    return true;
}

}  // namespace vantrel
