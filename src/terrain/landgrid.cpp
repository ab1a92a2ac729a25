#include "terrain/landgrid.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "terrain/dbelev.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/tileresolver.h"
#include "core/uiservices.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"

namespace vantrel {

double LandCoverWest = -180;
double LandCoverNorth = 90;
double LandCoverCellsX = 120;
double LandCoverCellsY = -120;
int32_t LandCoverColumns = 43200;
int32_t LandCoverRows = 21600;
double LandCoverTileUsed = 0;

// The tile archive mirrors of the land-cover data (HTTP, tile name + ".zip" below each). No
// public mirror is known to this build: an empty entry is no source, and tiles are fetched only
// from the source the settings name (LCVinternetPath).
std::array<std::string, 4> LandCoverMirrors = {};

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kNoClass = 15;

std::function<void()>& HideOverlaysHook() {
    static std::function<void()> hook;
    return hook;
}

// The point lookup's open file and what it was opened for.
struct PointFile {
    QFile file;
    std::string path;
    std::string key;
    int64_t size = 0;
    // Geometry of the raster the file holds (kept with it: the grid extraction sets its own).
    double west = 0, north = 0, cellsX = 0, cellsY = 0;
    int32_t columns = 0, rows = 0;
    // Keys (folder and tile, or the raster path) found without a usable file, each with what
    // LandCoverPath became.
    MissMemory misses;
    // The degree of the last query and what LandCoverPath was after it.
    double degLat = 1e9, degLon = 1e9;
    std::string pathAfter;
};
PointFile& Point() {
    static PointFile p;
    return p;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && LowerAscii(s.substr(s.size() - tail.size())) == tail;
}

int64_t FileSize(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(fs::path(path), ec);
    return ec ? -1 : static_cast<int64_t>(n);
}

std::string WithSlash(std::string folder) {
    folder = NormalizePath(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Steps 1 and 2 of the tile location: the folder of LandCoverPath, or its parent when the
// current tile lies in its own latitude sub-folder (".../N44/N44W075.lcv").
std::string TileBaseFolder() {
    std::string folder = WithSlash(GetPathFolder(LandCoverPath));
    const std::string name = GetPathFileName(LandCoverPath);
    if (name.size() >= 3 && folder.size() >= 5) {
        const std::string tail = folder.substr(folder.size() - 5);
        if (tail[0] == '/' && LowerAscii(tail.substr(1, 3)) == LowerAscii(name.substr(0, 3)))
            folder.erase(folder.size() - 4);
    }
    return folder;
}

double WrapLongitude(double lon) {
    if (!std::isfinite(lon)) return lon;
    if (std::fabs(lon) > 1e6) lon = std::fmod(lon, 360.0);
    while (lon >= 180.0) lon -= 360.0;
    while (lon < -180.0) lon += 360.0;
    return lon;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Base address of the tile archives for one tile, ending in "/": LcvInternetSource, or one of the
// built-in mirrors drawn at random; "" when that names no source.
std::string LandCoverSource() {
    std::string base = LcvInternetSource;
    if (base.empty()) {
        const int k = static_cast<int>(QRandomGenerator::global()->bounded(4));
        base = LandCoverMirrors[k == 0 ? 3 : k - 1];
    }
    if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
    return base;
}

}  // namespace

// ---- Names and geometry ----

std::string LandCoverTileName(float latitude, float longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return "N00E000.lcv";
    double a = std::floor(static_cast<double>(latitude));
    double o = std::floor(WrapLongitude(longitude));
    if (o > 179) o -= 360;
    if (o < -180) o += 360;
    a = std::clamp(a, -99.0, 99.0);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c%02d%c%03d.lcv", a < 0 ? 'S' : 'N', static_cast<int>(std::fabs(a)),
                  o < 0 ? 'W' : 'E', static_cast<int>(std::fabs(o)));
    return buf;
}

std::string LandCoverTilePath(const std::string& tileName) {
    std::string folder = TileBaseFolder();
    if (tileName.size() >= 3) {
        const std::string sub = ResolveFolderNoCase(folder + tileName.substr(0, 3));
        if (!sub.empty()) folder = sub;
    }
    const std::string path = folder + tileName;
    const std::string found = FindTileFile(path);
    return found.empty() ? path : found;
}

bool SetLandCoverGeometry() {
    const std::string found = FindTileFile(LandCoverPath);
    if (EndsWithNoCase(LandCoverPath, "img")) {
        if (found.empty()) return false;
        LandCoverWest = -180;
        LandCoverNorth = 90;
        LandCoverCellsX = 120;
        LandCoverCellsY = -120;
        LandCoverColumns = 43200;
        LandCoverRows = 21600;
        return true;
    }
    if (found.empty()) return true;
    // "n45w074.lcv": hemisphere, two latitude digits, hemisphere, three longitude digits.
    const std::string name = LowerAscii(GetPathFileName(LandCoverPath));
    if (name.size() < 7 || (name[0] != 'n' && name[0] != 's') || !IsDigit(name[1]) || !IsDigit(name[2]) ||
        (name[3] != 'e' && name[3] != 'w') || !IsDigit(name[4]) || !IsDigit(name[5]) || !IsDigit(name[6]))
        return false;
    const int lat = (name[1] - '0') * 10 + (name[2] - '0');
    const int lon = (name[4] - '0') * 100 + (name[5] - '0') * 10 + (name[6] - '0');
    const int64_t size = FileSize(found);
    int samples;
    if (size > 3000000) samples = 3601;
    else if (size < 30000) samples = 121;
    else if (size < 300000) samples = 361;
    else samples = 1201;
    LandCoverNorth = (name[0] == 'n' ? lat : -lat) + 1;
    LandCoverWest = name[3] == 'e' ? lon : -lon;
    LandCoverCellsX = samples - 1;
    LandCoverCellsY = -(samples - 1);
    LandCoverColumns = samples;
    LandCoverRows = samples;
    return true;
}

// ---- Point lookup ----

bool LandCoverTileOpen() { return Point().file.isOpen(); }
std::string LandCoverTileFilePath() { return Point().path; }

namespace {
void ClosePointFile(PointFile& p) {
    if (p.file.isOpen()) p.file.close();
    p.path.clear();
    p.size = 0;
}
}  // namespace

void CloseLandCoverTile() {
    PointFile& p = Point();
    ClosePointFile(p);
    p.misses.Forget();
}

uint8_t GetLandCoverClass(float latitude, float longitude) {
    uint8_t cls = kNoClass;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90) return cls;
    const double lon = WrapLongitude(longitude);
    PointFile& p = Point();
    // The file stays open while queries fall on the same raster (the global raster, or the tile
    // of the same degree in the same folder).
    // The same LandCoverPath and the same degree as the last query make the same key.
    const double degLat = std::floor(static_cast<double>(latitude)), degLon = std::floor(lon);
    const bool same = p.file.isOpen() && degLat == p.degLat && degLon == p.degLon && LandCoverPath == p.pathAfter;
    const bool tiles = !same && EndsWithNoCase(LandCoverPath, "lcv");
    const std::string tileName = tiles ? LandCoverTileName(latitude, static_cast<float>(lon)) : std::string();
    const std::string key = same ? p.key : (tiles ? TileBaseFolder() + "|" + tileName : "|" + LandCoverPath);
    p.degLat = degLat;
    p.degLon = degLon;
    if (!p.file.isOpen() || key != p.key) {
        ClosePointFile(p);
        p.key = key;
        if (const std::string* path = p.misses.Find(key)) {
            LandCoverPath = *path;
            p.pathAfter = LandCoverPath;
            return cls;
        }
        if (tiles) LandCoverPath = LandCoverTilePath(tileName);
        if (SetLandCoverGeometry()) {
            const std::string found = FindTileFile(LandCoverPath);
            if (!found.empty()) {
                p.file.setFileName(QString::fromStdString(found));
                if (p.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
                    p.path = found;
                    p.size = FileSize(found);
                    p.west = LandCoverWest;
                    p.north = LandCoverNorth;
                    p.cellsX = LandCoverCellsX;
                    p.cellsY = LandCoverCellsY;
                    p.columns = LandCoverColumns;
                    p.rows = LandCoverRows;
                }
            }
        }
        if (!p.file.isOpen()) p.misses.Remember(key, TimerSeconds(), LandCoverPath);
        p.pathAfter = LandCoverPath;
    }
    if (!p.file.isOpen()) return cls;
    LandCoverTileUsed = kTileUsedSinceCheck;
    const double column = std::floor((lon - p.west) * p.cellsX);
    const double row = std::floor((latitude - p.north) * p.cellsY);
    if (column < 0 || column >= p.columns || row < 0 || row >= p.rows) return cls;
    const int64_t offset = static_cast<int64_t>(row) * p.columns + static_cast<int64_t>(column);
    uint8_t byte;
    if (offset < p.size && ReadAt(p.file, offset, &byte, 1)) cls = byte;
    return cls;
}

// ---- Grid ----

void ReadLandCoverTile(int16_t latDeg, int16_t lonDeg) {
    CloseLandCoverTile();
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    if (W < 1 || H < 1 || LandGrid.Width() != ElevGrid.Width() || LandGrid.Height() != ElevGrid.Height()) return;
    const double west = MapCorners.lon1, east = MapCorners.lon2;
    const double north = MapCorners.lat1, south = MapCorners.lat3;
    const double dlon = (east - west) / W, dlat = (north - south) / H;
    if (!(dlon > 0) || !(dlat > 0)) return;
    const double cFirst = std::floor(std::max(0.0, (lonDeg - west) / dlon));
    const double cLast = std::floor(std::min<double>(W, (lonDeg + 1 - west) / dlon + 1));
    const double rFirst = std::floor(std::max(0.0, (latDeg - south) / dlat));
    const double rLast = std::floor(std::min<double>(H, (latDeg + 1 - south) / dlat + 1));
    if (cFirst > cLast || rFirst > rLast) return;
    const int c0 = static_cast<int>(cFirst), c1 = static_cast<int>(cLast);
    const int r0 = static_cast<int>(rFirst), r1 = static_cast<int>(rLast);

    if (!SetLandCoverGeometry()) {
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (LandGrid.At(c, r) == 0) LandGrid.At(c, r) = kNoClass;
        return;
    }
    const std::string found = FindTileFile(LandCoverPath);
    if (found.empty()) return;
    QFile file(QString::fromStdString(found));
    if (!file.open(QIODevice::ReadOnly)) return;
    if (LandCoverColumns < 1 || LandCoverRows < 1) return;
    std::vector<uint8_t> row(static_cast<size_t>(LandCoverColumns));
    int64_t lastOffset = -1;
    int64_t got = 0;  // bytes of the row buffer the file gave
    for (int r = r1; r >= r0; --r) {
        const double lat = r * dlat + south;
        const double rr = std::floor((lat - LandCoverNorth) * LandCoverCellsY);
        if (rr >= 0 && rr < LandCoverRows) {
            const int64_t offset = static_cast<int64_t>(rr) * LandCoverColumns;
            if (offset > lastOffset) {
                lastOffset = offset;
                got = 0;
                if (file.seek(offset)) got = std::max<int64_t>(0, file.read(reinterpret_cast<char*>(row.data()), LandCoverColumns));
            }
            for (int c = c0; c <= c1; ++c) {
                const double lon = WrapLongitude(c * dlon + west);
                const double cc = std::floor((lon - LandCoverWest) * LandCoverCellsX);
                if (cc >= 0 && cc < got) LandGrid.At(c, r) = row[static_cast<size_t>(cc)];
            }
        }
        DoEvents();
        if (BusyState == 0) break;
    }
}

namespace {

constexpr const char* kNoSourceText = "Nenhuma fonte de cobertura terrestre configurada";

// Downloads the archive of a tile from base into the temporary folder and moves only the tile
// itself into the folder of LandCoverPath (other files of the archive never replace tiles there);
// LandCoverPath then names the tile as found. status is the status text of the download, tiles
// the task total to take back. False when the task was cancelled.
bool FetchLandCoverTile(const std::string& base, const std::string& name, const std::string& status, int tiles) {
    if (TempFolder.empty()) TempFolder = TempPath();
    const std::string zip = TempFileName("zip");
    const std::string address = base + name + ".zip";
    int result = DownloadToFile(address, zip, status, false, true, false);
    // A tile the server could not give now (busy, cut, stalled, no connection, a page in place
    // of the archive) is told with what happened; "Tentar novamente" asks for it again (after the
    // wait a host asked for), Abort stops the extraction, Ignore goes on without it. A tile the
    // server does not have (the sea: 404, 410) is left out quietly, as before.
    while (result != 1 && BusyState != 0 && !LastDownloadNotThere() && !LastDownloadCause().empty()) {
        const int a = AskAfterFailedDownload(L("Arquivo de cobertura terrestre não baixado"), address);
        if (a == mb::Abort) {
            BusyState = 0;
            break;
        }
        if (a != mb::Retry) break;
        if (!WaitHoldBeforeRetry(address) && BusyState == 0) break;
        result = DownloadToFile(address, zip, status, false, true, false);
    }
    // The download ran as a step of this task: take the task back.
    if (BusyState != 0) {
        BusyState = 5;
        TaskTotal = static_cast<float>(tiles);
    }
    DoEvents();
    std::error_code ec;
    if (BusyState == 0) {
        fs::remove(fs::path(zip), ec);
        return false;
    }
    if (result == 1) {
        const std::string wanted = LowerAscii(name);
        UnzipSelected(zip, GetPathFolder(LandCoverPath), [&wanted](const std::string& f) { return LowerAscii(f) == wanted; });
        const std::string got = FindTileFile(LandCoverPath);
        if (!got.empty()) LandCoverPath = got;
    }
    fs::remove(fs::path(zip), ec);
    return BusyState != 0;
}

}  // namespace

std::vector<std::pair<int, int>> LandCoverDegrees() {
    std::vector<std::pair<int, int>> degrees;
    const double west = MapCorners.lon1, east = MapCorners.lon2;
    const double north = MapCorners.lat1, south = MapCorners.lat3;
    if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(north) || !std::isfinite(south)) return degrees;
    if (std::fabs(west) > 1000 || std::fabs(east) > 1000) return degrees;
    const int lonW = static_cast<int>(std::floor(west)), lonE = static_cast<int>(std::floor(east));
    const int latN = std::min(89, static_cast<int>(std::floor(std::min(north, 1000.0))));
    const int latS = std::max(-90, static_cast<int>(std::floor(std::max(south, -1000.0))));
    for (int lat = latN; lat >= latS; --lat)
        for (int lon = lonW; lon <= lonE; ++lon) degrees.emplace_back(lat, lon);
    return degrees;
}

bool ExtractLandCover() {
    if (!LandcoverOn) {
        LandGrid.Resize(1, 1);
        return false;
    }
    const std::string kept = LandCoverPath;
    ComputeMapCorners(MapHeader);
    const std::vector<std::pair<int, int>> degrees = LandCoverDegrees();
    const int tiles = static_cast<int>(degrees.size());

    LandGrid.Resize(ElevGrid.Width(), ElevGrid.Height());
    const bool ownTask = BeginTask(5);
    TaskTotal = static_cast<float>(tiles);
    int done = 0;
    bool cancelled = BusyState == 0;
    const bool img = EndsWithNoCase(kept, "img");
    bool noSource = false;  // a tile was missing and no source is configured (said once)
    for (const auto& [lat, lon] : degrees) {
        if (cancelled) break;
        LandCoverPath = kept;
        if (!img) {
            const std::string name = LandCoverTileName(static_cast<float>(lat), static_cast<float>(lon));
            LandCoverPath = LandCoverTilePath(name);
            if (FindTileFile(LandCoverPath).empty()) {
                const std::string local =
                    LcvLocalFolder.empty() ? (TempFolder.empty() ? TempPath() : TempFolder) : LcvLocalFolder;
                LandCoverPath = WithSlash(local) + name;
                const std::string there = FindTileFile(LandCoverPath);
                if (!there.empty()) {
                    LandCoverPath = there;
                } else if (LcvInternetMode < 2 && !noSource) {
                    const std::string base = LandCoverSource();
                    if (base.empty()) {
                        // Without a source the download step is skipped, as with local files only.
                        noSource = true;
                        SetStatusText(L(kNoSourceText));
                        DoEvents();
                    } else if (UnzipDllPresent()) {
                        const std::string status = name + " " + std::to_string(done + 1) + "/" + std::to_string(tiles);
                        if (!FetchLandCoverTile(base, name, status, tiles)) {
                            cancelled = true;
                            break;
                        }
                    }
                }
            }
        }
        if (!FindTileFile(LandCoverPath).empty())
            ReadLandCoverTile(static_cast<int16_t>(lat), static_cast<int16_t>(lon));
        if (BusyState != 0) {
            ++done;
            SetProgress(done);
        } else {
            cancelled = true;
        }
    }
    LandCoverPath = kept;
    if (ownTask) EndTask();
    return !cancelled;
}

void SetHideNetworkOverlaysHook(std::function<void()> hook) { HideOverlaysHook() = std::move(hook); }
bool HideNetworkOverlaysHookSet() { return static_cast<bool>(HideOverlaysHook()); }

void RefreshLandCover(bool force) {
    if (!LandcoverOn) return;
    if (!force && LandGrid.Width() == ElevGrid.Width() && LandGrid.Height() == ElevGrid.Height()) return;
    if (HideOverlaysHook()) HideOverlaysHook()();
    ExtractLandCover();
}

}  // namespace vantrel
