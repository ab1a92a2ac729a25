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
#include <cstring>
#include <limits>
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
#include "core/tileresolver.h"
#include "core/uiservices.h"
#include "internet/download.h"
#include "internet/zipextract.h"
#include "terrain/dbelev.h"
#include "terrain/dtedextract.h"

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

// Names of the files and sub-folders of folders, each folder listed once (the shared listings of
// core/tileresolver.h, held for the whole extraction), looked up without regard to case. Paths
// returned keep the names as the file system spells them.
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
        const FolderListingPtr& l = Get(folder);
        return l && l->AnyFile(prefix, suffix);
    }
    // True when folder holds any file.
    bool HasFiles(const std::string& folder) {
        const FolderListingPtr& l = Get(folder);
        return l && l->FileCount() > 0;
    }
    void Clear() { cache_.clear(); }

private:
    const FolderListingPtr& Get(const std::string& folder) {
        auto it = cache_.find(folder);
        if (it != cache_.end()) return it->second;
        return cache_.emplace(folder, ListFolderNoCase(folder)).first->second;
    }

    std::string Look(const std::string& folder, const std::string& name, bool dir) {
        const FolderListingPtr& l = Get(folder);
        if (!l) return {};
        const std::string found = dir ? l->Dir(name) : l->File(name);
        return found.empty() ? found : l->Folder() + found;
    }

    std::unordered_map<std::string, FolderListingPtr> cache_;
};

// The index kept for the whole of a running extraction (null outside one).
FolderIndex* g_index = nullptr;

// Big-endian 16-bit sample rows of an open tile file, read forward only: the rows in use are
// decoded from a window of consecutive file rows (about 256 KB; two rows when the map skips many
// rows per grid step), so no row is read twice while the needed row advances. Only the samples
// from column first to column last (those the map reaches) are decoded; Upper()[c] is column c.
class TileRows {
public:
    TileRows(QFile& file, int samples, double rowsPerStep, int first, int last)
        : file_(file), n_(samples), rowBytes_(2LL * samples), c0_(first), c1_(last), a_(samples), b_(samples) {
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
        // Byte swap of whole 16-bit words (the loop vectorises).
        const uint8_t* p = raw_.data() + (row - first_) * rowBytes_ + 2 * c0_;
        uint16_t* o = reinterpret_cast<uint16_t*>(out) + c0_;
        const int count = c1_ - c0_ + 1;
        std::memcpy(o, p, 2 * static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) o[i] = static_cast<uint16_t>((o[i] << 8) | (o[i] >> 8));
        return true;
    }

    QFile& file_;
    int n_;
    int64_t rowBytes_;
    int c0_, c1_;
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

// A position p in samples (0 at the first sample) to the lower sample index and the weight of the
// next one, for a tile whose last sample index is last: true for 0 <= p < last. False outside:
// index then -1 west (north) of the tile, last on or past its last sample, whose cells are the
// next tile's first. A position within 1/1000 of a sample before the first counts as on it, so a
// cell on the line two tiles share, which the previous tile leaves, is not lost to rounding.
inline bool SamplePosition(double p, int last, int& index, double& weight) {
    constexpr double kSnap = 1e-3;
    if (!(p >= -kSnap)) {
        index = -1;
        return false;
    }
    if (!(p < last)) {
        index = last;
        return false;
    }
    const double f = std::floor(p);
    if (f < 0) {
        index = 0;
        weight = 0;
    } else {
        index = static_cast<int>(f);
        weight = p - f;
    }
    return true;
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

// The support library's refusal code that says why a tile file was not read.
int32_t SrtmRefusalCode(SrtmReadStatus status) {
    switch (status) {
    case SrtmReadStatus::CannotOpen: return vnwdlx32::kReadCannotOpen;
    case SrtmReadStatus::Short: return vnwdlx32::kReadTruncated;
    default: return vnwdlx32::kReadFailed;
    }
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

SrtmReadStatus ReadSrtmTile(const std::string& path, float x0, float y0, float stepLon, float stepLat, bool isNinth,
                            bool isThird) {
    QFile f(PathToQ(path));
    if (!QFileInfo(f).isFile()) return SrtmReadStatus::Missing;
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
    if (size < 2LL * samples * samples) return SrtmReadStatus::Short;
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(x0) ||
        !std::isfinite(y0))
        return SrtmReadStatus::Read;

    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    // Columns of the map that fall inside the tile, with their sample column and weight; the same
    // for every row, so worked out once. x0 and y0 are fractional: each cell samples the tile at
    // its own position, so neighbouring tiles meet without a seam.
    const double gxFrom = RoundHalfEven(std::max(0.0, static_cast<double>(x0)));
    const double gyFrom = RoundHalfEven(std::max(0.0, static_cast<double>(y0)));
    if (!(gxFrom <= W - 1) || !(gyFrom <= H - 1)) return SrtmReadStatus::Read;
    std::vector<int> cols;
    std::vector<double> wxs;
    int gxFirst = -1;
    for (int gx = static_cast<int>(gxFrom); gx <= W - 1; ++gx) {
        int col;
        double wx;
        if (!SamplePosition((gx - static_cast<double>(x0)) * sx, last, col, wx)) {
            if (col < 0) continue;
            break;
        }
        if (gxFirst < 0) gxFirst = gx;
        cols.push_back(col);
        wxs.push_back(wx);
    }
    if (cols.empty()) return SrtmReadStatus::Read;

    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return SrtmReadStatus::CannotOpen;
    // Sample columns the map reaches, and the columns relative to the first of them.
    const int cFirst = cols.front(), cLast = cols.back() + 1;
    for (int& c : cols) c -= cFirst;
    const int span = cLast - cFirst + 1;
    TileRows rows(f, samples, sy, cFirst, cLast);
    const size_t n = cols.size();
    // Per row, the two sample rows are first blended north-south at every column the map reaches
    // (a straight loop), then each cell blends two of those east-west: the bilinear value of the
    // four samples. A column holding a sample of -1000 or below blends to NaN, so a cell with such
    // a sample among its four (whatever its weight) comes out NaN and keeps its value.
    std::vector<double> blend(static_cast<size_t>(span));
    const int* colIndex = cols.data();
    const double* colWeight = wxs.data();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int gy = static_cast<int>(gyFrom); gy <= H - 1; ++gy) {
        int row;
        double wy;
        if (SamplePosition((gy - static_cast<double>(y0)) * sy, last, row, wy)) {
            if (!rows.Load(row)) return SrtmReadStatus::ReadError;
            const double wy1 = 1.0 - wy;
            const int16_t* __restrict r0 = rows.Upper() + cFirst;
            const int16_t* __restrict r1 = rows.Lower() + cFirst;
            double* __restrict b = blend.data();
            for (int i = 0; i < span; ++i) {
                const int s0 = r0[i], s1 = r1[i];
                const double v = wy1 * s0 + wy * s1;
                b[i] = (s0 > -1000) & (s1 > -1000) ? v : nan;
            }
            int16_t* __restrict out = ElevGrid.Data() + static_cast<size_t>(H - 1 - gy) * W + gxFirst;
            for (size_t k = 0; k < n; ++k) {
                const int c = colIndex[k];
                const double wx = colWeight[k];
                const double v = (1.0 - wx) * b[c] + wx * b[c + 1];
                if (v == v) out[k] = static_cast<int16_t>(RoundEven(v));
            }
        } else if (row >= 0) {
            break;  // south of the tile
        }
        if (TaskProgressCallback(gy) == 0) break;
    }
    return SrtmReadStatus::Read;
}

bool ReadSrtmTileSet(const std::string& folder, const std::string& tileName, float x0, float y0, float stepLon,
                     float stepLat, std::vector<SrtmRefusedFile>* refused) {
    FolderIndex local;
    FolderIndex& index = g_index ? *g_index : local;
    const std::string dir = WithSlash(NormalizePath(folder));
    int count = 0;
    auto tally = [&](const std::string& path, SrtmReadStatus status) {
        if (status == SrtmReadStatus::Read) ++count;
        else if (status != SrtmReadStatus::Missing && refused) refused->push_back({path, status});
    };

    const std::string base = index.TileFile(dir, tileName, tileName + ".hgt");
    if (!base.empty()) {
        DoEvents();
        if (BusyState == 0) return false;
        tally(base, ReadSrtmTile(base, x0, y0, stepLon, stepLat, false, false));
    }
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 3; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "P" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            tally(p, ReadSrtmTile(p, x0 + (c - 1) * 400 / stepLon, y0 + (3 - r) * 400 / stepLat, stepLon, stepLat,
                                  false, true));
        }
    }
    for (int r = 1; r <= 9; ++r) {
        for (int c = 1; c <= 9; ++c) {
            DoEvents();
            if (BusyState == 0) return false;
            const std::string name = tileName + "T" + std::to_string(r) + std::to_string(c) + ".hgt";
            const std::string p = index.TileFile(dir, tileName, name);
            if (p.empty()) continue;
            tally(p, ReadSrtmTile(p, x0 + (c - 1) * 400.0f / 3 / stepLon, y0 + (9 - r) * 400.0f / 3 / stepLat, stepLon,
                                  stepLat, true, false));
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
        if (index.HasFiles(sub)) tileFolder = sub;
    }
    const int W = ElevGrid.Width(), H = ElevGrid.Height();
    const float stepLat = static_cast<float>(dLat * 1200 / (H - 1));
    const float stepLon = static_cast<float>(dLon * 1200 / (W - 1));
    const bool usable = W > 1 && H > 1 && dLat > 0 && dLon > 0 && std::isfinite(stepLat) && std::isfinite(stepLon);
    const std::string statusPrefix = StatusText();

    enum class Outcome { Next, Stop, Retry };
    // One tile from reading the tile set to the missing-tile prompt.
    // Files of the tile found but refused: one question each, like a missing tile's.
    auto askRefused = [&](const std::vector<SrtmRefusedFile>& refused) -> Outcome {
        for (const SrtmRefusedFile& r : refused) {
            const int a = AskAboutDamagedFile("SRTM", r.path, SrtmRefusalCode(r.status));
            if (a == mb::Abort) return Outcome::Stop;
            if (a == mb::Retry) {
                index.Clear();
                return Outcome::Retry;
            }
        }
        return Outcome::Next;
    };
    auto oneTile = [&](const std::string& name, float x0, float y0) -> Outcome {
        std::vector<SrtmRefusedFile> refused;
        const bool read = ReadSrtmTileSet(tileFolder, name, x0, y0, stepLon, stepLat, &refused);
        if (BusyState == 0) return Outcome::Stop;
        // A tile whose files are there but refused is not missing: it is named once per file.
        if (read || !refused.empty()) return askRefused(refused);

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
                ReadSrtmTileSet(FolderOf(*work), name, x0, y0, stepLon, stepLat, &refused);
                if (BusyState == 0) return Outcome::Stop;
                return askRefused(refused);  // the private folder goes with its unzipped files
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
                ReadSrtmTileSet(GetPathFolder(target), name, x0, y0, stepLon, stepLat, &refused);
                if (BusyState == 0) return Outcome::Stop;
                return askRefused(refused);
            }
        }

        // Not found.
        if (!IgnoreMissingFiles) {
            // The path as the user typed it: a lower-cased path may name another folder here.
            const int a = LangMsgBox(L("Arquivo SRTM não encontrado") + "\n" + PathShown(layerFolder + name),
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
            // The tile's edges where they fall, between cells.
            const float x0 = static_cast<float>((lon - lon1) / dLon * (W - 1));
            const float y0 = static_cast<float>((lat1 - lat - 1) / dLat * (H - 1));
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
