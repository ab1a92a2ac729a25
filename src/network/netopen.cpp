#include "network/netopen.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/waitcursor.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/netcsv.h"
#include "network/netfile.h"
#include "terrain/elevmap.h"
#include "terrain/mapfile.h"

namespace vantrel {

namespace {

NetOpenHooks g_hooks;

std::pair<int, int> ScreenSize() {
    if (g_hooks.screenSize) return g_hooks.screenSize();
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* s = QGuiApplication::primaryScreen()) {
            const QSize size = s->geometry().size();
            if (size.width() > 0 && size.height() > 0) return {size.width(), size.height()};
        }
    }
    return {1024, 768};
}

// What an opening replaces, put back whole when it is stopped before the new network is whole:
// the network, its file names, the map in memory, the current folder and what the host keeps of
// the rest (coverage and 3D values, the land-height path, the picture windows).
struct OpenNetwork {
    NetworkData data;
    LinkStatusTable links;
    std::string netFile, covFile, txtFile, mapFile, folder;
    ElevationGrid grid;
    LandCoverGrid land;
    MapHeaderRecord header;
    MapCornersRecord corners;
    bool netModified = false, mapModified = false;
    int16_t currentUnit = 1, radioSysLib = 0;
    std::function<void()> programState;  // the rest of the program, put back by the host

    void Take() {
        programState = NetHost().KeepProgramState();
        data = TheNetwork;
        links = LinkStatus;
        netFile = NetFileName, covFile = CovFileName, txtFile = TxtFileName, mapFile = MapFileName;
        folder = CurrentFolder();
        grid = ElevGrid;
        land = LandGrid;
        header = MapHeader;
        corners = MapCorners;
        netModified = NetModified, mapModified = MapModified;
        currentUnit = CurrentUnit, radioSysLib = RadioSysLib;
    }
    void Restore() {
        InstallNetwork(std::move(data));
        LinkStatus = std::move(links);
        NetFileName = netFile, CovFileName = covFile, TxtFileName = txtFile, MapFileName = mapFile;
        FollowChosenFolder(folder);
        ElevGrid = std::move(grid);
        LandGrid = std::move(land);
        MapHeader = header;
        MapCorners = corners;
        NetModified = netModified, MapModified = mapModified;
        CurrentUnit = currentUnit, RadioSysLib = radioSysLib;
        if (programState) programState();
    }
};

// Everything after the network was read: map area, grid, current folder, map, pictures, display.
// False when the opening was stopped while its map was read (nothing after that is done; the
// task is ended and the caller puts the previous network back).
bool OpenNetworkSurroundings(const std::vector<std::string>& pictures) {
    bool began = BeginTask(3);

    auto [width, height] = ScreenSize();
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    ElevGrid.Resize(width, height);
    // The land-cover grid follows the altitude grid, so that no reader indexes past its end.
    if (LandcoverOn)
        LandGrid.Resize(width, height);
    else
        LandGrid.Resize(1, 1);

    MapFit fit;
    if (FitMapToUnits(Units, width, height, fit)) {
        MapHeader.MapCenterLon = static_cast<float>(fit.centerLon);
        MapHeader.MapCenterLat = static_cast<float>(fit.centerLat);
        MapHeader.MapSizeKm = static_cast<float>(fit.sizeKm);
    }

    // A folder that cannot be entered is left alone.
    FollowChosenFolder(GetPathFolder(NetFileName).empty() ? ProgramFolder() : NetFileName);

    // Stopped already (while the task's start let events through): the map is not read, since
    // its reading would start a task of its own from idle and lose the Stop.
    if (BusyState == 0) {
        if (began) EndTask();
        return false;
    }
    const std::string mapName = NetHost().MapFileName();
    SetStatusText(StatusText() + " " + PathShown(GetPathFileName(mapName)));
    if (g_hooks.openMap)
        g_hooks.openMap(mapName);
    else
        OpenMapFile(mapName);
    if (BusyState == 0) {
        if (began) EndTask();
        return false;
    }

    for (const std::string& name : pictures) {
        // Stopped while a picture opened: the new network is whole, the rest of its pictures and
        // its drawing are left out (a new task from idle would lose the Stop).
        if (BusyState == 0) break;
        began = BeginTask(1) || began;
        SetStatusText(StatusText() + " " + PathShown(GetPathFileName(name)));
        const std::string trimmed = TrimText(name);
        if (!trimmed.empty() && g_hooks.openPicture) g_hooks.openPicture(trimmed);
    }

    if (BusyState != 0 && g_hooks.showNetwork) g_hooks.showNetwork();
    if (began) EndTask();
    return true;
}

}  // namespace

const NetOpenHooks& CurrentNetOpenHooks() { return g_hooks; }
void SetNetOpenHooks(NetOpenHooks hooks) { g_hooks = std::move(hooks); }

bool FitMapToUnits(const std::vector<UnitRecord>& units, double screenWidth, double screenHeight, MapFit& fit) {
    if (!(screenWidth > 0) || !(screenHeight > 0)) return false;
    double east = -180, west = 180, north = -90, south = 90;
    bool any = false;
    for (size_t u = 1; u < units.size(); ++u) {
        const double lon = units[u].Lon, lat = units[u].Lat;
        if (lon == 0 || lat == 0 || !std::isfinite(lon) || !std::isfinite(lat)) continue;
        east = std::max(east, lon);
        west = std::min(west, lon);
        north = std::max(north, lat);
        south = std::min(south, lat);
        any = true;
    }
    if (!any) return false;
    fit.centerLon = (west + east) / 2;
    fit.centerLat = (south + north) / 2;
    const double lonExtent = (east - west) * std::cos(fit.centerLat * kDegToRad) * screenHeight / screenWidth;
    fit.sizeKm = 120 * std::max(north - south, lonExtent);
    return true;
}

bool OpenNetFile(const std::string& path) {
    // Recorded below and then outliving the current folder, which the open changes: absolute.
    const std::string given = AbsolutePath(TrimText(path));
    if (given.empty()) return false;
    // A path from a file or an older list may differ from the file's name in letter case only.
    const std::string found = IsFile(given) ? given : FindFileNoCase(given);
    if (!IsFile(found)) return false;
    if (found.size() < 5 || found[found.size() - 4] != '.') return false;
    const std::string kind = LowerAscii(found.substr(found.size() - 3));
    if (kind != "net" && kind != "csv") return false;

    WaitCursor wait;
    // The network drawn on the pictures is taken off for the whole opening; a stopped opening
    // gives it back over the previous network.
    const NetDrawingHold netDrawing;
    DoEvents();
    bool read = false;
    OpenNetwork previous;
    previous.Take();
    try {
        // Both readers fill new tables and replace the open network only when the whole file was
        // read; on failure they have shown the reason and the open network is as it was.
        std::vector<std::string> pictures;
        read = kind == "net" ? ReadBinaryNetwork(found, pictures) : ReadCsvNetwork(found, pictures);
        if (!read) return false;
        NetFileName = found;
        SetCompanionNames();
        NetModified = false;
        if (!OpenNetworkSurroundings(pictures)) {
            previous.Restore();
            return false;
        }
        // Recorded once the opening is whole. A path the settings' text cannot hold is not
        // recorded (the last value stays).
        SaveSettingPath("LastProject", NetFileName);
        AddRecentFile(NetFileName);
    } catch (const std::exception& e) {
        LangMsgBox(e.what(), mb::Critical);
        if (BusyState != 0) EndTask();
    }
    if (read) {
        DoEvents();
        if (g_hooks.focusFirstPicture) g_hooks.focusFirstPicture();
        NetModified = false;
    }
    return read;
}

bool SaveNetFile(const std::string& path) {
    const std::string target = AbsolutePath(TrimText(path));
    const std::string ending = target.size() >= 4 ? LowerAscii(target.substr(target.size() - 4)) : std::string();
    bool saved = false;
    try {
        if (ending == ".net") {
            WaitCursor wait;
            DoEvents();
            if (WriteBinaryNetwork(target)) {
                NetFileName = target;
                saved = true;
            }
        } else if (ending == ".csv") {
            const CsvWriteResult r = WriteCsvNetwork(target);
            if (r == CsvWriteResult::Cancelled) return false;  // BusyState is 0: the caller's cancel
            saved = r == CsvWriteResult::Written;
        }
        if (saved) {
            SaveSettingPath("LastProject", NetFileName);
            SetCompanionNames();
        }
    } catch (const std::exception& e) {
        LangMsgBox(e.what(), mb::Critical);
    }
    if (!saved) {
        LangMsgBox(L("Impossível gravar ") + PathShown(target), mb::Exclamation);
        return false;
    }
    NetModified = false;
    AddRecentFile(NetFileName);
    SetStatusText(PathShown(GetPathFileName(NetFileName)) + L(" foi gravado"));
    return true;
}

}  // namespace vantrel
