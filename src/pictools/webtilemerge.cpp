#include "pictools/webtilemerge.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/filesave.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "geo/georef.h"
#include "internet/download.h"
#include "internet/webtiles.h"
#include "pictools/keepresult.h"
#include "pictools/mergefetch.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "pictures/tileimage.h"
#include "core/lang.h"
#include "core/uiservices.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// Tile corners of a map-aligned picture are whole pixels within 16 bits: a corner beyond them
// (a low zoom over a detailed picture) is cut back to just outside the picture first, and the
// tile's source corner moved along with it so that every pixel keeps its place in the tile.
constexpr double kMaxCornerPx = 32767;

struct Span1D {
    int32_t first = 0, last = -1;  // target pixels (0-based), inclusive
    float sourceFirst = 0, sourceLast = 255;
};

// One axis of a tile's target rectangle from its two corner positions (pixels, a <= b expected).
Span1D TargetSpan(double a, double b, int32_t pictureSide) {
    Span1D s;
    if (!std::isfinite(a) || !std::isfinite(b)) return s;
    double ca = a, cb = b;
    if (std::fabs(a) > kMaxCornerPx || std::fabs(b) > kMaxCornerPx) {
        ca = std::clamp(a, -1.0, pictureSide + 1.0);
        cb = std::clamp(b, -1.0, pictureSide + 1.0);
        if (b != a) {
            s.sourceFirst = static_cast<float>(255 * (ca - a) / (b - a));
            s.sourceLast = static_cast<float>(255 * (cb - a) / (b - a));
        }
    }
    s.first = static_cast<int32_t>(RoundHalfEven(ca));
    s.last = static_cast<int32_t>(RoundHalfEven(cb));
    return s;
}

// Ends a span before the pixel where the next tile's span begins (its first pixel, as the next
// tile rounds it), keeping the place in the tile of every pixel left.
void EndBefore(Span1D& s, double nextFirst) {
    if (!std::isfinite(nextFirst) || std::fabs(nextFirst) > kMaxCornerPx) return;
    const int32_t next = static_cast<int32_t>(RoundHalfEven(nextFirst));
    if (next > s.last || s.last <= s.first) return;
    const int32_t last = std::max(s.first, next - 1);
    s.sourceLast = static_cast<float>(s.sourceFirst +
                                      double(s.sourceLast - s.sourceFirst) * double(last - s.first) / double(s.last - s.first));
    s.last = last;
}

// Copies the fetched tile into the cache whole (a failed write leaves nothing in its place).
void KeepInCache(const std::string& fetched, const std::string& cachePath) {
    QFile in(PathToQ(fetched));
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    std::string error;
    WriteFileWhole(cachePath, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

// One tile of a row as the merge prepares it ahead: names, cache path and its decoded pixels
// (read from the cache ahead, or fetched) or why not.
struct TileAhead {
    int64_t column = 0, row = 0;   // in the grid, the column unwrapped
    int64_t wrapped = 0;
    WebTileBox edges;
    std::string key, fileName, address, cachePath;
    bool cached = false;
    TileFault fault = TileFault::NotFound;
    PixelBuffer pixels;
};

// The side of every tile of the grid, in pixels (the warps take the source as 256 x 256).
constexpr int kTileSide = 256;

int64_t FileBytes(const std::string& path) { return QFileInfo(PathToQ(path)).size(); }

bool IsFolder(const std::string& path) { return QFileInfo(PathToQ(path)).isDir(); }

}  // namespace

void MergeWebTiles(int16_t mode, int16_t code, frmPic* picture, int16_t zoom) {
    DoEvents();
    if (!picture || picture->Pictype < 0 || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    CurrentPicture = picture;
    pic.setFocus();
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    const std::string remembered = StatusText();
    pic.Line1().visible = pic.Line2().visible = pic.Line3().visible = false;
    pic.Shape2().visible = false;
    box.update();
    box.ScalePixels();

    // Fetched files go only to the private temporary folder of the run.
    if (TempFolder.empty()) TempFolder = TempPath();
    const std::string temp = TempFileName(WebTileExtension(code));
    // Every end tells how many tiles were left out and why; a failure that stopped the fetching
    // stays named in the status line in place of "Finalizado.".
    MergeFetching fetching;
    const TileTally& tally = fetching.tally;
    auto finish = [&] {
        QFile::remove(PathToQ(temp));
        const std::string counts = tally.Text();
        if (task.started()) EndTask();
        if (!counts.empty()) SetStatusText(StatusText() + "  " + counts);
    };

    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    if (RefuseMergeTarget(pic)) return finish();
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(lats[k]) || !std::isfinite(lons[k])) return finish();
    const float south = std::max(-89.99999f, *std::min_element(lats, lats + 4));
    const float north = std::min(89.99999f, *std::max_element(lats, lats + 4));
    const float west = *std::min_element(lons, lons + 4);
    const float east = *std::max_element(lons, lons + 4);
    if (zoom < 0 || zoom > kWebTileMaxZoom) return finish();
    const WebTileSpan range = WebTileRange(west, south, east, north, zoom);
    // Whole numbers well inside the exact range of a double, or the picture is no place on Earth.
    constexpr double kExact = 9.0e15;
    for (double v : {range.firstColumn, range.lastColumn, range.firstRow, range.lastRow})
        if (!(std::fabs(v) < kExact)) return finish();

    // The picture's bitmap, with sides a buffer takes (it goes into the box only when the first
    // tiles are drawn).
    const int32_t width = BitmapWidth(pic.dib), height = BitmapHeight(pic.dib);
    if (width < 1 || height < 1 || width > MaxPixelSide || height > MaxPixelSide) return finish();
    const PictureGeoref geo = pic.Georef();
    const int64_t gridSide = int64_t{1} << zoom;
    const std::string cacheSetting = WebTileCacheFolder(code);
    const int16_t policy = WebTilePolicy(code);
    const std::string keepWord = WebTileKeepWord(code);

    // The tiles are drawn straight into the box's pixels, which take the bitmap once before the
    // first ones; the keep takes them back into the bitmap. A box of another size or format than
    // the bitmap gets a buffer of the bitmap's pixels instead, put into the box after each drawing.
    PixelBuffer buffer;
    bool drawnOnce = false;
    auto target = [&]() -> PixelRows {
        QImage& surface = box.image();
        if (!drawnOnce) {
            drawnOnce = true;
            const PixelRows rows = RowsOf(surface);
            if (!rows.Empty() && rows.width == width && rows.height == height &&
                BitmapToRows(pic.dib, rows, 0xFF000000u))
                return rows;
            if (!BitmapToPixels(pic.dib, buffer)) return {};
            return RowsOf(buffer);
        }
        if (!buffer.Empty()) return RowsOf(buffer);
        const PixelRows rows = RowsOf(surface);
        // The box changed size under the merge: nothing more is drawn into it.
        return rows.width == width && rows.height == height ? rows : PixelRows{};
    };

    TaskTotal = static_cast<float>((range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1));
    const int64_t ahead = std::max(4, 2 * ThreadBudget());
    const auto firstRow = static_cast<int64_t>(range.firstRow), lastRow = static_cast<int64_t>(range.lastRow);
    const auto firstColumn = static_cast<int64_t>(range.firstColumn);
    const auto lastColumn = static_cast<int64_t>(range.lastColumn);
    // The chunks of tiles in order: up to `ahead` columns of a row at a time, the rows beyond a
    // pole left out (no tile, no progress step).
    struct ChunkAt {
        int64_t row = 0, column = 0;
        bool valid = false;
    };
    auto firstChunkFrom = [&](int64_t row) {
        for (; row <= lastRow; ++row)
            if (row >= 0 && row < gridSide) return ChunkAt{row, firstColumn, true};
        return ChunkAt{};
    };
    auto chunkAfter = [&](const ChunkAt& at) {
        return at.column + ahead <= lastColumn ? ChunkAt{at.row, at.column + ahead, true} : firstChunkFrom(at.row + 1);
    };
    // The names of a chunk's tiles and which of them the cache holds.
    auto prepare = [&](const ChunkAt& at) {
        std::vector<TileAhead> tiles;
        if (!at.valid) return tiles;
        tiles.resize(static_cast<size_t>(std::min<int64_t>(ahead, lastColumn - at.column + 1)));
        for (size_t i = 0; i < tiles.size(); ++i) {
            TileAhead& a = tiles[i];
            const int64_t column = at.column + static_cast<int64_t>(i);
            a.column = column;
            a.row = at.row;
            a.wrapped = WebTileWrappedColumn(column, zoom);
            a.edges = WebTileEdges(static_cast<double>(column), static_cast<double>(at.row), zoom);
            a.key = WebTileKey(code, a.wrapped, at.row, zoom);
            if (a.key.empty()) continue;
            a.fileName = WebTileFileName(code, a.key);
            a.address = WebTileAddress(code, column, a.wrapped, at.row, zoom, a.fileName, a.edges);
            a.cachePath = WebTileCachePath(code, zoom, a.wrapped, a.fileName);
            a.cached = IsFile(a.cachePath);
        }
        return tiles;
    };
    auto decode = [](TileAhead& a) {
        if (a.cached) a.fault = LoadTilePixels(a.cachePath, kTileSide, a.pixels);
    };

    // The cached tiles of a chunk are decoded on all cores while the chunk before is drawn;
    // fetching, progress and Stop go tile by tile on this thread, in column order; then the
    // chunk's tiles are drawn together on all cores, each pixel taking them in column order.
    ChunkAt at = firstChunkFrom(firstRow);
    std::vector<TileAhead> next = prepare(at), tiles;
    RunChunks(next.size(), 1, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) decode(next[i]);
    });
    std::vector<WarpJob> jobs;
    bool drewAny = false;  // a tile reached the picture
    for (; at.valid; at = chunkAfter(at)) {
        tiles = std::move(next);
        jobs.clear();
        for (size_t i = 0; i < tiles.size(); ++i) {
            TileAhead& a = tiles[i];
            const int64_t wrapped = a.wrapped;
            const WebTileBox& edges = a.edges;
            TileFault fault = TileFault::NotFound;  // an empty key names no tile
            bool counted = false;                   // the fetch counted it (or Stop came during it)
            if (!a.key.empty()) {
                const std::string& fileName = a.fileName;
                const std::string& address = a.address;
                const std::string& cachePath = a.cachePath;
                bool cached = a.cached;
                bool have = false;
                if (cached) {
                    fault = a.fault;
                    have = fault == TileFault::None;
                    // An unsound tile in the cache is fetched again when the policy allows it.
                    if (!have && policy < 2) {
                        QFile::remove(PathToQ(cachePath));
                        cached = false;
                    }
                }
                if (!cached) {
                    std::string status = DownloadStatusPrefix() + fileName;
                    if (JobSlow) {
                        Pause(0.5);
                        status += "[S]";
                    }
                    SetStatusText(status);
                    if (policy < 2) {
                        // A source without an endpoint has every tile missing.
                        if (address.empty()) {
                            fault = TileFault::NotFound;
                        } else if (fetching.Fetch(address, temp, DownloadKind::WebMapTile)) {
                            fault = LoadTilePixels(temp, kTileSide, a.pixels);
                            have = fault == TileFault::None;
                            // Only a tile that decoded whole goes into the cache.
                            if (have && !cacheSetting.empty() && policy == 1 &&
                                IsFolder(cachePath.substr(0, cachePath.rfind('/') + 1)) &&
                                WebTileCacheTest(code, FileBytes(temp), LastDownloadPng, LastDownloadJpeg))
                                KeepInCache(temp, cachePath);
                        } else {
                            counted = true;
                        }
                    } else {
                        fault = TileFault::NotCached;
                    }
                }
                if (have) {
                    SetStatusText(remembered + " " +
                                  (code == 6 ? std::to_string(zoom) + "/" + std::to_string(wrapped) + "/" : "") +
                                  PathShown(fileName));
                    WarpJob job;
                    job.source = &a.pixels;
                    if (pic.Pictype == pictype::Map) {
                        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                        LatLonToPixel(geo, edges.west, edges.south + edges.height, x1, y1);
                        LatLonToPixel(geo, edges.west + edges.width, edges.south, x2, y2);
                        Span1D sx = TargetSpan(x1, x2, width), sy = TargetSpan(y1, y2, height);
                        // The column and row on an edge two tiles share belong to the later one
                        // (east, south): each picture pixel takes the operation once. The tiles
                        // after it begin where their own edges fall, found as they find them.
                        const WebTileBox east = WebTileEdges(double(a.column + 1), double(a.row), zoom);
                        const WebTileBox south = WebTileEdges(double(a.column), double(a.row + 1), zoom);
                        float ex = 0, ey = 0, sxp = 0, syp = 0;
                        LatLonToPixel(geo, east.west, east.south + east.height, ex, ey);
                        LatLonToPixel(geo, south.west, south.south + south.height, sxp, syp);
                        EndBefore(sx, ex);
                        EndBefore(sy, syp);
                        job.left = sx.first, job.top = sy.first;
                        job.width = sx.last - sx.first + 1, job.height = sy.last - sy.first + 1;
                        job.x1 = sx.sourceFirst, job.y1 = sy.sourceFirst, job.x2 = sx.sourceLast;
                        job.y2 = sy.sourceFirst, job.x3 = sx.sourceLast, job.y3 = sy.sourceLast;
                        job.x4 = sx.sourceFirst, job.y4 = sy.sourceLast;
                    } else {
                        float sx[4], sy[4];
                        for (int k = 0; k < 4; ++k) {
                            sx[k] = 255 * (lons[k] - edges.west) / edges.width;
                            sy[k] = 255 * (1 - (lats[k] - edges.south) / edges.height);
                        }
                        job.width = width, job.height = height;
                        job.x1 = sx[0], job.y1 = sy[0], job.x2 = sx[1], job.y2 = sy[1];
                        job.x3 = sx[2], job.y3 = sy[2], job.x4 = sx[3], job.y4 = sy[3];
                        // Only the part of the picture the tile reaches is visited. As over a map
                        // picture, a pixel on an edge two tiles share belongs to the later one
                        // (east, south): the tile's far edges are outside it.
                        job.clipToReach = true;
                        job.endOpen = true;
                    }
                    jobs.push_back(job);
                }
            }
            if (!counted) fetching.tally.Add(fault);
            DoEvents();
            if (BusyState == 0) return finish();
            ++TaskFileIndex;
            SetProgress(TaskFileIndex);
            DoEvents();
        }
        // The next chunk is named once this one's fetches are in the cache.
        next = prepare(chunkAfter(at));
        auto decodeNext = [&next, &decode](int item) { decode(next[static_cast<size_t>(item)]); };
        if (jobs.empty()) {
            RunChunks(next.size(), 1, [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i) decode(next[i]);
            });
            continue;
        }
        const PixelRows rows = target();
        if (rows.Empty()) return finish();
        const bool whole = WarpPixelsInOrder(rows, jobs, mode, MergeContrast, MergeBrightness, false, false, {},
                                             static_cast<int>(next.size()), decodeNext);
        drewAny = true;
        if (!buffer.Empty()) {
            int32_t rop = 0;
            PixelsToPicture(box.image(), buffer, rop);
        }
        box.Refresh();
        if (!whole || BusyState == 0) return finish();
    }
    // A merge that drew nothing has nothing to keep: it says so, with the count.
    const std::string told = fetching.Told("ladrilhos");
    if (!drewAny) {
        LangMsgBox(L("Nenhum ladrilho foi desenhado na imagem.") + (told.empty() ? std::string() : "\r\n" + told),
                   mb::Exclamation);
        return finish();
    }
    // The count comes before the keep question, so that the user knows what is missing.
    if (!told.empty()) LangMsgBox(told, mb::Exclamation);
    KeepResult(box, L(keepWord));
    finish();
}

}  // namespace vantrel
