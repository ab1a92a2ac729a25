#include "terrain/srtmextract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "terrain/dbelev.h"

namespace vantrel {

const std::array<const char*, 4> SrtmMirrors = {
    "https://srtm1.vantrel.net/srtm3/",
    "https://srtm2.vantrel.net/srtm3/",
    "https://srtm3.vantrel.net/srtm3/",
    "https://srtm4.vantrel.net/srtm3/",
};

namespace {

// ASCII lower case (tile and folder names are compared this way).
std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// Names of the files and sub-folders of folders, each folder listed once, looked up without
// regard to case. Paths returned keep the names as the file system spells them.
class FolderIndex {
public:
    // Path of the file `name` directly in folder (ending in "/"); "" when none.
    std::string File(const std::string& folder, const std::string& name) { return Look(folder, name, false); }
    // Path of the sub-folder `name` of folder, with a trailing "/"; "" when none.
    std::string Dir(const std::string& folder, const std::string& name) {
        const std::string p = Look(folder, name, true);
        return p.empty() ? p : p + "/";
    }
    // A file looked up in folder, then in its latitude sub-folder (first three characters of tile).
    std::string TileFile(const std::string& folder, const std::string& tileName, const std::string& fileName) {
        std::string p = File(folder, fileName);
        if (!p.empty()) return p;
        const std::string sub = Dir(folder, tileName.substr(0, 3));
        return sub.empty() ? sub : File(sub, fileName);
    }
    // True when a file of folder starts with prefix and ends with suffix (without regard to case).
    bool AnyFile(const std::string& folder, const std::string& prefix, const std::string& suffix) {
        const std::string p = LowerAscii(prefix), s = LowerAscii(suffix);
        for (const auto& [key, name] : Get(folder).files) {
            (void)name;
            if (key.size() >= p.size() + s.size() && key.compare(0, p.size(), p) == 0 &&
                key.compare(key.size() - s.size(), s.size(), s) == 0)
                return true;
        }
        return false;
    }
    void Clear() { cache_.clear(); }

private:
    struct Listing {
        std::unordered_map<std::string, std::string> files, dirs;  // lower-case name -> name
    };

    const Listing& Get(const std::string& folder) {
        auto it = cache_.find(folder);
        if (it != cache_.end()) return it->second;
        Listing l;
        const QFileInfoList entries =
            QDir(PathToQ(folder)).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& e : entries) {
            const std::string name = PathFromQ(e.fileName());
            auto& map = e.isDir() ? l.dirs : l.files;
            map.emplace(LowerAscii(name), name);  // the first spelling met wins
        }
        return cache_.emplace(folder, std::move(l)).first->second;
    }

    std::string Look(const std::string& folder, const std::string& name, bool dir) {
        const Listing& l = Get(folder);
        const auto& map = dir ? l.dirs : l.files;
        auto it = map.find(LowerAscii(name));
        return it == map.end() ? std::string() : folder + it->second;
    }

    std::unordered_map<std::string, Listing> cache_;
};

// The index kept for the whole of a running extraction (null outside one).
FolderIndex* g_index = nullptr;

// Big-endian 16-bit sample rows of an open tile file, read forward only: the rows in use are
// decoded from a window of consecutive file rows (about 256 KB; two rows when the map skips many
// rows per grid step), so no row is read twice while the needed row advances.
class TileRows {
public:
    TileRows(QFile& file, int samples, double rowsPerStep)
        : file_(file), n_(samples), rowBytes_(2LL * samples), a_(samples), b_(samples) {
        windowRows_ = rowsPerStep > 8 ? 2 : std::max<int64_t>(2, (256 * 1024) / rowBytes_);
        raw_.resize(static_cast<size_t>(windowRows_ * rowBytes_));
    }
    // Makes rows row and row + 1 available; false on a read error.
    bool Load(int row) {
        if (row == rowA_) return true;
        const bool next = row == rowA_ + 1;
        rowA_ = -2;  // nothing valid until the rows are in
        if (next) {
            std::swap(a_, b_);
            if (!Fetch(row + 1, b_.data())) return false;
        } else if (!Fetch(row, a_.data()) || !Fetch(row + 1, b_.data())) {
            return false;
        }
        rowA_ = row;
        return true;
    }
    const int16_t* Upper() const { return a_.data(); }
    const int16_t* Lower() const { return b_.data(); }

private:
    bool Fetch(int row, int16_t* out) {
        if (row < first_ || row >= first_ + count_) {
            const int64_t count = std::min<int64_t>(windowRows_, n_ - row);
            if (count < 1) return false;
            const int64_t at = row * rowBytes_;
            if (file_.pos() != at && !file_.seek(at)) return false;
            if (file_.read(reinterpret_cast<char*>(raw_.data()), count * rowBytes_) != count * rowBytes_) {
                count_ = 0;
                return false;
            }
            first_ = row;
            count_ = count;
        }
        const uint8_t* p = raw_.data() + (row - first_) * rowBytes_;
        for (int i = 0; i < n_; ++i) out[i] = static_cast<int16_t>((p[2 * i] << 8) | p[2 * i + 1]);
        return true;
    }

    QFile& file_;
    int n_;
    int64_t rowBytes_;
    int64_t windowRows_ = 2;
    std::vector<uint8_t> raw_;
    int64_t first_ = 0, count_ = 0;  // file rows held in raw_
    std::vector<int16_t> a_, b_;
    int rowA_ = -2;
};

// v rounded to the nearest whole number, halves to even (|v| far below 2^51; the default
// rounding mode does the work: adding and removing 1.5 · 2^52 drops the fraction; exact IEEE
// arithmetic keeps the two steps apart).
inline double RoundEven(double v) {
    constexpr double kShift = 6755399441055744.0;
    return (v + kShift) - kShift;
}

std::string TempBase() { return WithSlash(TempFolder.empty() ? TempPath() : TempFolder); }

// A private folder under the temporary folder, removed with the object.
std::unique_ptr<QTemporaryDir> MakeWorkFolder() {
    auto d = std::make_unique<QTemporaryDir>(PathToQ(TempBase() + "srtm-XXXXXX"));
    if (!d->isValid()) return nullptr;
    return d;
}
std::string FolderOf(const QTemporaryDir& d) { return WithSlash(PathFromQ(d.path())); }

// True for the files of a tile: its name (any case) followed by anything and ".hgt".
bool IsTileFile(const std::string& fileName, const std::string& tileName) {
    const std::string key = LowerAscii(fileName), prefix = LowerAscii(tileName);
    return key.size() >= prefix.size() + 4 && key.compare(0, prefix.size(), prefix) == 0 &&
           key.compare(key.size() - 4, 4, ".hgt") == 0;
}

std::string Progress() {
    return " " + std::to_string(TaskFileIndex + 1) + "/" + std::to_string(TaskFileCount);
}

}  // namespace

std::string SrtmMapTileName(int latDeg, int lonDeg) {
    if (lonDeg > 179) lonDeg -= 360;
    if (lonDeg < -180) lonDeg += 360;
    return SrtmTileName(latDeg, lonDeg);
}

SrtmTileSpan SrtmTilesOfMap(const MapCornersRecord& c) {
    SrtmTileSpan s;
    if (!std::isfinite(c.lat1) || !std::isfinite(c.lat3) || !std::isfinite(c.lon1) || !std::isfinite(c.lon3))
        return s;
    const double south = std::max(-90.0, std::floor(static_cast<double>(c.lat3)));
    const double north = std::min(89.0, std::floor(static_cast<double>(c.lat1)));
    const double west = std::floor(static_cast<double>(c.lon1));
    double east = std::floor(static_cast<double>(c.lon3));
    if (north < south || east < west || west < -1000 || east > 1000) return s;
    east = std::min(east, west + 359);
    s.latSouth = static_cast<int>(south);
    s.latNorth = static_cast<int>(north);
    s.lonWest = static_cast<int>(west);
    s.lonEast = static_cast<int>(east);
    s.count = (s.latNorth - s.latSouth + 1) * (s.lonEast - s.lonWest + 1);
    return s;
}

void ReadSrtmTile(const std::string& path, float x0, float y0, float stepLon, float stepLat, bool isNinth,
                  bool isThird) {
    QFile f(PathToQ(path));
    if (!QFileInfo(f).isFile()) return;
    const int64_t size = f.size();
    double sx = stepLon, sy = stepLat;
    int samples;
    if (size <= kSrtmClassLimit) {
        samples = 1201;
        if (isNinth) sx *= 9, sy *= 9;
        if (isThird) sx *= 3, sy *= 3;
    } else {
        samples = 3601;
        sx *= 3, sy *= 3;
    }
    const int last = samples - 1;
    if (size < 2LL * samples * samples) return;
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(x0) ||
        !std::isfinite(y0))
        return;

    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    // Columns of the map that fall inside the tile, with their sample column and weight; the same
    // for every row, so worked out once.
    const double gxFrom = RoundHalfEven(std::max(0.0, static_cast<double>(x0)));
    const double gyFrom = RoundHalfEven(std::max(0.0, static_cast<double>(y0)));
    if (!(gxFrom <= W - 1) || !(gyFrom <= H - 1)) return;
    std::vector<int> cols;
    std::vector<double> wxs;
    int gxFirst = -1;
    for (int gx = static_cast<int>(gxFrom); gx <= W - 1; ++gx) {
        const double fx = (gx - static_cast<double>(x0)) * sx;
        const double col = std::floor(fx);
        if (col >= last) break;
        if (col < 0) continue;
        if (gxFirst < 0) gxFirst = gx;
        cols.push_back(static_cast<int>(col));
        wxs.push_back(fx - col);
    }
    if (cols.empty()) return;

    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return;
    TileRows rows(f, samples, sy);
    const size_t n = cols.size();
    for (int gy = static_cast<int>(gyFrom); gy <= H - 1; ++gy) {
        const double fy = (gy - static_cast<double>(y0)) * sy;
        const double rowD = std::floor(fy);
        if (rowD >= last) break;
        if (rowD >= 0) {
            if (!rows.Load(static_cast<int>(rowD))) return;
            const double wy = fy - rowD, wy1 = 1.0 - wy;
            const int16_t* r0 = rows.Upper();
            const int16_t* r1 = rows.Lower();
            int16_t* out = ElevGrid.Data() + static_cast<size_t>(H - 1 - gy) * W + gxFirst;
            for (size_t k = 0; k < n; ++k) {
                const int c = cols[k];
                const int s00 = r0[c], s01 = r0[c + 1], s10 = r1[c], s11 = r1[c + 1];
                if (s00 > -1000 && s01 > -1000 && s10 > -1000 && s11 > -1000) {
                    const double wx = wxs[k], wx1 = 1.0 - wx;
                    const double v = (wx1 * s00 + wx * s01) * wy1 + (wx1 * s10 + wx * s11) * wy;
                    out[k] = static_cast<int16_t>(RoundEven(v));
                }
            }
        }
        if (TaskProgressCallback(gy) == 0) break;
    }
}

bool ReadSrtmTileSet(const std::string& folder, const std::string& tileName, float x0, float y0, float stepLon,
                     float stepLat) {
    FolderIndex local;
    FolderIndex& index = g_index ? *g_index : local;
    const std::string dir = WithSlash(NormalizePath(folder));
    int count = 0;

    const std::string base = index.TileFile(dir, tileName, tileName + ".hgt");
    if (!base.empty()) {
        DoEvents();
        if (BusyState == 0) return false;
        ReadSrtmTile(base, x0, y0, stepLon, stepLat, false, false);
        ++count;
    }
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "P" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            ReadSrtmTile(p, x0 + (c - 1) * 400 / stepLon, y0 + (3 - r) * 400 / stepLat, stepLon, stepLat, false, true);
            ++count;
        }
    }
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "T" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            ReadSrtmTile(p, x0 + (c - 1) * 400.0f / 3 / stepLon, y0 + (9 - r) * 400.0f / 3 / stepLat, stepLon,
                         stepLat, true, false);
            ++count;
        }
    }
    return count > 0;
}

bool ExtractSrtm(std::string folder, bool allowDownload) {
    folder = NormalizePath(folder);
    if (allowDownload && SrtmInternetMode != 0) {
        allowDownload = LowerAscii(GetPathFolder(folder)) == LowerAscii(GetPathFolder(NormalizePath(SrtmLocalFolder)));
    }
    TaskFileIndex = 0;
    ComputeMapCorners(MapHeader);
    const SrtmTileSpan span = SrtmTilesOfMap(MapCorners);
    TaskFileCount = span.count;
    const double lat1 = MapCorners.lat1, lat3 = MapCorners.lat3;
    const double lon1 = MapCorners.lon1, lon3 = MapCorners.lon3;
    const double dLat = lat1 - lat3, dLon = lon3 - lon1;
    BeginTask(14);
    CloseSrtmTile();

    // Layer folder, and the "srtm" sub-folder holding the tiles when it has any file.
    FolderIndex index;
    g_index = &index;
    struct IndexReset {
        ~IndexReset() { g_index = nullptr; }
    } indexReset;
    const std::string layerFolder = LayerFolderPath(folder);
    std::string tileFolder = layerFolder;
    if (const std::string sub = index.Dir(layerFolder, "srtm"); !sub.empty()) {
        if (!QDir(PathToQ(sub)).entryList(QDir::Files | QDir::Hidden).isEmpty()) tileFolder = sub;
    }
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const float stepLat = static_cast<float>(dLat * 1200 / (H - 1));
    const float stepLon = static_cast<float>(dLon * 1200 / (W - 1));
    const bool usable = W > 1 && H > 1 && dLat > 0 && dLon > 0 && std::isfinite(stepLat) && std::isfinite(stepLon);
    const std::string statusPrefix = StatusText();

    enum class Outcome { Next, Stop, Retry };
    // One tile from reading the tile set to the missing-tile prompt.
    auto oneTile = [&](const std::string& name, float x0, float y0) -> Outcome {
        if (ReadSrtmTileSet(tileFolder, name, x0, y0, stepLon, stepLat)) return Outcome::Next;
        if (BusyState == 0) return Outcome::Stop;

        // A zipped tile in the folder or its latitude sub-folder.
        const std::string zip = index.TileFile(tileFolder, name, name + ".hgt.zip");
        bool found = false;
        if (!zip.empty()) {
            if (!UnzipDllPresent()) {
                LangMsgBox(L("UNZIP32 DLL não encontrado"), mb::OKOnly);
                return Outcome::Stop;
            }
            auto work = MakeWorkFolder();
            if (work && UnzipArchive(zip, FolderOf(*work))) {
                ReadSrtmTileSet(FolderOf(*work), name, x0, y0, stepLon, stepLat);
                return Outcome::Next;  // the private folder goes with its unzipped files
            }
            // A broken archive counts as a missing tile.
        } else if (allowDownload) {
            std::string localFolder = SrtmLocalFolder.empty() ? TempBase() : WithSlash(NormalizePath(SrtmLocalFolder));
            std::string target = localFolder + name;
            std::unique_ptr<QTemporaryDir> work;
            if (!index.AnyFile(localFolder, name, ".hgt") && SrtmInternetMode < 2) {
                if (SrtmInternetMode == 0) {
                    work = MakeWorkFolder();
                    if (!work) return Outcome::Next;
                    localFolder = FolderOf(*work);
                    target = localFolder + name;
                }
                std::string download = TempFileName("hgt");
                if (GetPathFolder(download).empty()) download = TempBase() + download;
                if (download.size() < 4 || LowerAscii(download.substr(download.size() - 4)) != ".zip") download += ".zip";
                std::string base = SrtmInternetSource;
                if (base.empty()) base = SrtmMirrors[QRandomGenerator::global()->bounded(4)];
                if (base.back() != '/') base += '/';
                if (!UnzipDllPresent()) {
                    LangMsgBox(L("UNZIP32 DLL não encontrado"), mb::OKOnly);
                    return Outcome::Stop;
                }
                const int got = DownloadToFile(base + name + ".hgt.zip", download, name + ".hgt" + Progress(), false,
                                               true, false);
                DoEvents();
                if (BusyState == 0) {
                    QFile::remove(PathToQ(download));
                    return Outcome::Stop;
                }
                // The download ran as a nested task; the extraction's own code and total come back.
                BusyState = 14;
                TaskTotal = static_cast<float>(TaskFileCount);
                if (got == 1) {
                    if (SrtmInternetMode == 0) {
                        UnzipArchive(download, localFolder);
                        found = true;  // used once: work goes with its files
                    } else {
                        // Only the tile's own files leave the archive, into the latitude
                        // sub-folder when there is one.
                        const std::string sub = index.Dir(localFolder, name.substr(0, 3));
                        found = UnzipSelected(download, sub.empty() ? localFolder : sub, [&name](const std::string& f) {
                                    return IsTileFile(f, name);
                                }) >= 0;
                        index.Clear();
                    }
                }
                QFile::remove(PathToQ(download));
            } else {
                found = index.AnyFile(localFolder, name, ".hgt");
            }
            if (BusyState == 0) return Outcome::Stop;
            if (found) {
                ReadSrtmTileSet(GetPathFolder(target), name, x0, y0, stepLon, stepLat);
                return Outcome::Next;
            }
        }

        // Not found.
        if (!IgnoreMissingFiles) {
            const std::string shown = PathShown(PathFromQ(PathToQ(layerFolder + name).toLower()));
            const int a = LangMsgBox(L("Arquivo SRTM não encontrado") + "\n" + shown,
                                     mb::AbortRetryIgnore | mb::Exclamation);
            if (a == mb::Abort) {
                BusyState = 0;
                return Outcome::Stop;
            }
            if (a == mb::Retry) {
                index.Clear();
                return Outcome::Retry;
            }
        }
        return Outcome::Next;
    };

    bool stop = !usable;
    for (int lat = span.latSouth; !stop && lat <= span.latNorth; ++lat) {
        for (int lon = span.lonWest; !stop && lon <= span.lonEast; ++lon) {
            SetStatusText(statusPrefix + Progress());
            DoEvents();
            const float x0 = static_cast<float>(std::floor((lon - lon1) / dLon * (W - 1)));
            const float y0 = static_cast<float>(std::floor((lat1 - lat - 1) / dLat * (H - 1)));
            const std::string name = SrtmMapTileName(lat, lon);
            Outcome o;
            do {
                o = oneTile(name, x0, y0);
            } while (o == Outcome::Retry && BusyState != 0);
            if (o == Outcome::Stop || BusyState == 0) {
                stop = true;
                break;
            }
            ++TaskFileIndex;
        }
    }
    const bool result = BusyState != 0;
    EndTask();
    return result;
}

}  // namespace vantrel
