#include "pictools/webtilemerge.h"

#include <QFile>
#include <QFileInfo>
#include <QRect>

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
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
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

// Copies the fetched tile into the cache whole (a failed write leaves nothing in its place).
void KeepInCache(const std::string& fetched, const std::string& cachePath) {
    QFile in(PathToQ(fetched));
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = in.readAll();
    std::string error;
    WriteFileWhole(cachePath, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

// Rows first..last (1-based) of the buffer into the surface as PixelsToPicture's plain copy puts
// them, on all cores; the other rows of the surface stay. A surface of another format takes the
// whole buffer through PixelsToPicture.
void CopyRows(QImage& surface, const PixelBuffer& pixels, int first, int last) {
    int32_t rop = 0;
    if (surface.format() != QImage::Format_RGB32) {
        PixelsToPicture(surface, pixels, rop);
        return;
    }
    const int w = std::min(pixels.Width(), surface.width());
    first = std::max(first, 1);
    last = std::min({last, pixels.Height(), surface.height()});
    if (first > last || w < 1) return;
    uchar* bits = surface.bits();  // detached here, on this thread
    const size_t stride = static_cast<size_t>(surface.bytesPerLine());
    RunChunks(static_cast<size_t>(last - first + 1), 32, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const int y = first + static_cast<int>(i);
            const uint32_t* src = pixels.Row(y);
            auto* dst = reinterpret_cast<uint32_t*>(bits + static_cast<size_t>(y - 1) * stride);
            for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
        }
    });
}

// One tile of a row as the merge prepares it ahead: names, cache path and, when it was in the
// cache, its decoded pixels or why not.
struct TileAhead {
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

TileFault DownloadMissFault(DownloadMiss miss) {
    switch (miss) {
    case DownloadMiss::Rejected: return TileFault::NotImage;
    case DownloadMiss::TooLarge: return TileFault::TooLarge;
    default: return TileFault::NotFound;
    }
}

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
    // Every end tells how many tiles were left out and why; a connection failure stays named in
    // the status line in place of "Finalizado.".
    TileTally tally;
    auto finish = [&](const std::string& failure = {}) {
        QFile::remove(PathToQ(temp));
        const std::string counts = tally.Text();
        if (!failure.empty()) NoteTaskFailure(failure);
        if (task.started()) EndTask();
        if (!counts.empty()) SetStatusText(StatusText() + "  " + counts);
    };

    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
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

    PixelBuffer pixels;
    if (!BitmapToPixels(pic.dib, pixels)) return finish();
    const int32_t width = pixels.Width(), height = pixels.Height();
    const PictureGeoref geo = pic.Georef();
    const int64_t gridSide = int64_t{1} << zoom;
    const std::string cacheSetting = WebTileCacheFolder(code);
    const int16_t policy = WebTilePolicy(code);
    const std::string keepWord = WebTileKeepWord(code);

    TaskTotal = static_cast<float>((range.lastRow - range.firstRow + 1) * (range.lastColumn - range.firstColumn + 1));
    PixelBuffer tile;
    bool shownOnce = false;
    const int64_t ahead = std::max(4, 2 * ThreadBudget());
    const auto firstRow = static_cast<int64_t>(range.firstRow), lastRow = static_cast<int64_t>(range.lastRow);
    const auto firstColumn = static_cast<int64_t>(range.firstColumn);
    const auto lastColumn = static_cast<int64_t>(range.lastColumn);
    for (int64_t row = firstRow; row <= lastRow; ++row) {
        if (row < 0 || row >= gridSide) continue;  // beyond a pole: no tile, no progress step
        // Rows of the buffer the tiles of this row wrote (1-based).
        int dirtyFirst = height + 1, dirtyLast = 0;
        auto touched = [&](int64_t a, int64_t b) {
            dirtyFirst = static_cast<int>(std::clamp<int64_t>(std::min<int64_t>(dirtyFirst, a), 1, height + 1));
            dirtyLast = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(dirtyLast, b), 0, height));
        };
        // The cached tiles of the next few columns are decoded ahead on all cores; fetching,
        // drawing, progress and Stop stay tile by tile on this thread, in column order.
        for (int64_t chunk = firstColumn; chunk <= lastColumn; chunk += ahead) {
            std::vector<TileAhead> next(static_cast<size_t>(std::min<int64_t>(ahead, lastColumn - chunk + 1)));
            for (size_t i = 0; i < next.size(); ++i) {
                TileAhead& a = next[i];
                const int64_t column = chunk + static_cast<int64_t>(i);
                a.wrapped = WebTileWrappedColumn(column, zoom);
                a.edges = WebTileEdges(static_cast<double>(column), static_cast<double>(row), zoom);
                a.key = WebTileKey(code, a.wrapped, row, zoom);
                if (a.key.empty()) continue;
                a.fileName = WebTileFileName(code, a.key);
                a.address = WebTileAddress(code, column, a.wrapped, row, zoom, a.fileName, a.edges);
                a.cachePath = WebTileCachePath(code, zoom, a.wrapped, a.fileName);
                a.cached = IsFile(a.cachePath);
            }
            RunChunks(next.size(), 1, [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i)
                    if (next[i].cached) next[i].fault = LoadTilePixels(next[i].cachePath, kTileSide, next[i].pixels);
            });
            for (size_t i = 0; i < next.size(); ++i) {
                TileAhead& a = next[i];
                const int64_t wrapped = a.wrapped;
                const WebTileBox& edges = a.edges;
                TileFault fault = TileFault::NotFound;  // an empty key names no tile
                bool cancelled = false;                 // Stop during the fetch: the tile is not counted
                if (!a.key.empty()) {
                    const std::string& fileName = a.fileName;
                    const std::string& address = a.address;
                    const std::string& cachePath = a.cachePath;
                    bool cached = a.cached;
                    bool have = false;
                    if (cached) {
                        fault = a.fault;
                        have = fault == TileFault::None;
                        if (have) std::swap(tile, a.pixels);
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
                            const int state = address.empty() ? 2
                                                              : DownloadToFile(address, temp, fileName, true, false,
                                                                               true, DownloadKind::WebMapTile);
                            if (state == 0)
                                return finish(LastDownloadFailure.empty()
                                                  ? "*** " + L("Falha de conexão à internet") + " ***"
                                                  : LastDownloadFailure);
                            if (state == 1) {
                                fault = LoadTilePixels(temp, kTileSide, tile);
                                have = fault == TileFault::None;
                                // Only a tile that decoded whole goes into the cache.
                                if (have && !cacheSetting.empty() && policy == 1 &&
                                    IsFolder(cachePath.substr(0, cachePath.rfind('/') + 1)) &&
                                    WebTileCacheTest(code, FileBytes(temp), LastDownloadPng, LastDownloadJpeg))
                                    KeepInCache(temp, cachePath);
                            } else {
                                fault = address.empty() ? TileFault::NotFound : DownloadMissFault(LastDownloadMiss);
                                cancelled = !address.empty() && LastDownloadMiss == DownloadMiss::Cancelled;
                            }
                        } else {
                            fault = TileFault::NotCached;
                        }
                    }
                    if (have) {
                        SetStatusText(remembered + " " +
                                      (code == 6 ? std::to_string(zoom) + "/" + std::to_string(wrapped) + "/" : "") +
                                      PathShown(fileName));
                        if (pic.Pictype == pictype::Map) {
                            float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                            LatLonToPixel(geo, edges.west, edges.south + edges.height, x1, y1);
                            LatLonToPixel(geo, edges.west + edges.width, edges.south, x2, y2);
                            const Span1D sx = TargetSpan(x1, x2, width), sy = TargetSpan(y1, y2, height);
                            WarpPixels(pixels, sx.first, sy.first, sx.last - sx.first + 1, sy.last - sy.first + 1, tile,
                                       sx.sourceFirst, sy.sourceFirst, sx.sourceLast, sy.sourceFirst, sx.sourceLast,
                                       sy.sourceLast, sx.sourceFirst, sy.sourceLast, mode, MergeContrast,
                                       MergeBrightness, true, false, false);
                            touched(int64_t{sy.first} + 1, int64_t{sy.last} + 1);
                        } else {
                            float sx[4], sy[4];
                            for (int k = 0; k < 4; ++k) {
                                sx[k] = 255 * (lons[k] - edges.west) / edges.width;
                                sy[k] = 255 * (1 - (lats[k] - edges.south) / edges.height);
                            }
                            // Only the part of the picture the tile reaches is visited.
                            const QRect reach = WarpReach(pixels, 0, 0, width, height, tile, sx[0], sy[0], sx[1], sy[1],
                                                          sx[2], sy[2], sx[3], sy[3]);
                            if (!reach.isEmpty()) {
                                WarpPixels(pixels, 0, 0, width, height, tile, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2],
                                           sx[3], sy[3], mode, MergeContrast, MergeBrightness, true, false, false,
                                           &reach);
                                touched(reach.top(), reach.bottom());
                            }
                        }
                    }
                }
                if (!cancelled) tally.Add(fault);
                DoEvents();
                if (BusyState == 0) return finish();
                ++TaskFileIndex;
                SetProgress(TaskFileIndex);
                DoEvents();
            }
        }
        // The first drawing puts the whole buffer into the box (the picture's bitmap with the tiles);
        // later rows of tiles only change the rows of the buffer they wrote.
        if (dirtyFirst <= dirtyLast) {
            if (!shownOnce) {
                int32_t rop = 0;
                PixelsToPicture(box.image(), pixels, rop);
                shownOnce = true;
            } else {
                CopyRows(box.image(), pixels, dirtyFirst, dirtyLast);
            }
            box.Refresh();
        }
    }
    // The count comes before the keep question, so that the user knows what is missing.
    if (tally.LeftOut() > 0) LangMsgBox(tally.Text(), mb::Exclamation);
    KeepResult(box, L(keepWord));
    finish();
}

}  // namespace vantrel
