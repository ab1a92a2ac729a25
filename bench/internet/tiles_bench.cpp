// Web map tiles merged into a picture: 16 x 16 cached tiles of 256 x 256 pixels (written here)
// over a 4000 x 4000 four-corner picture, slightly rotated. MergeWebTiles clips each tile's warp
// to what the tile reaches; the reference warps every tile over the whole buffer, in the same
// order. Printed: the merge, the reference, one whole-picture WarpPixels, the decoding of the 256
// tiles alone, the ratio of the merge to two whole-picture warps plus the decoding (the goal is at
// most 1), the same without the picture's own bitmap copies, a floor (the picture's bytes copied
// in and out as bare memory copies) and the merge's ratio to it, and whether the merge gave the
// reference's pixels on all threads, on one and on two ("identical"). Every term is the median of
// five runs in the same process.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "internet/webtiles.h"
#include "pictools/keepresult.h"
#include "pictools/webtilemerge.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

using namespace vantrel;

namespace {

constexpr int kSide = 4000, kTiles = 16, kZoom = 10;
constexpr int64_t kColumn0 = 530, kRow0 = 360;  // zoom 10, about 6° E to 12° E, 48° N to 53° N

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Median of five timed runs of work, seconds.
double Median5(const std::function<void()>& work) {
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        work();
        runs.push_back(Seconds(t0));
    }
    std::sort(runs.begin(), runs.end());
    return runs[2];
}

std::string TilePath(const std::string& root, int64_t x, int64_t y) {
    return root + std::to_string(kZoom) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string cache = PathFromQ(dir.path()) + "/";
    TempFolder = TempPath();
    for (int64_t y = kRow0; y < kRow0 + kTiles; ++y)
        for (int64_t x = kColumn0; x < kColumn0 + kTiles; ++x) {
            QImage img(256, 256, QImage::Format_RGB32);
            for (int j = 0; j < 256; ++j)
                for (int i = 0; i < 256; ++i)
                    img.setPixel(i, j, qRgb(int((x * 37 + i) & 255), int((y * 53 + j) & 255), int((i ^ j) & 255)));
            QPainter p(&img);
            p.drawText(8, 20, QString("%1/%2/%3").arg(kZoom).arg(x).arg(y));
            p.end();
            QDir().mkpath(PathToQ(cache + std::to_string(kZoom) + "/" + std::to_string(x)));
            img.save(PathToQ(TilePath(cache, x, y)), "PNG");
        }
    OpenStreetMapFolder = cache;
    OpenStreetMapMode = 2;
    MergeContrast = MergeBrightness = 1;

    // The picture: inside the 16 x 16 tiles, its corners moved a little so it is no rectangle.
    const WebTileBox nw = WebTileEdges(double(kColumn0), double(kRow0), kZoom);
    const WebTileBox se = WebTileEdges(double(kColumn0 + kTiles - 1), double(kRow0 + kTiles - 1), kZoom);
    const float west = nw.west, north = nw.south + nw.height, east = se.west + se.width, south = se.south;
    const float e = nw.width / 4, f = nw.height / 4;
    frmPic* pic = OpenPicture("", pictype::FourCorners, true);
    pic->Picture1->SetPictureSize(kSide, kSide);
    pic->Picture1->image().fill(Qt::white);
    pic->PicSet();
    pic->Pictype = pictype::FourCorners;
    pic->lon1 = west + e, pic->lat1 = north - f;
    pic->lon2 = east - e, pic->lat2 = north - 2 * f;
    pic->lon3 = east - 2 * e, pic->lat3 = south + f;
    pic->lon4 = west + 2 * e, pic->lat4 = south + 2 * f;
    PixelBuffer base;
    if (!BitmapToPixels(pic->dib, base)) return 1;

    // The warps stop when no task runs: the reference and the single warp run inside task 10 as
    // the merge does.
    BeginTask(10);
    // The reference: every tile over the whole buffer.
    PixelBuffer reference = base, tile;
    const float lons[4] = {pic->lon1, pic->lon2, pic->lon3, pic->lon4};
    const float lats[4] = {pic->lat1, pic->lat2, pic->lat3, pic->lat4};
    const auto t0 = std::chrono::steady_clock::now();
    for (int64_t y = kRow0; y < kRow0 + kTiles; ++y)
        for (int64_t x = kColumn0; x < kColumn0 + kTiles; ++x) {
            if (!LoadImagePixels(TilePath(cache, x, y), tile)) return 1;
            const WebTileBox b = WebTileEdges(double(x), double(y), kZoom);
            float sx[4], sy[4];
            for (int k = 0; k < 4; ++k) {
                sx[k] = 255 * (lons[k] - b.west) / b.width;
                sy[k] = 255 * (1 - (lats[k] - b.south) / b.height);
            }
            WarpPixels(reference, 0, 0, kSide, kSide, tile, sx[0], sy[0], sx[1], sy[1], sx[2], sy[2], sx[3], sy[3], 0,
                       1, 1, true, false, false);
        }
    const double wholeSeconds = Seconds(t0);

    const double decodeSeconds = Median5([&] {
        for (int64_t y = kRow0; y < kRow0 + kTiles; ++y)
            for (int64_t x = kColumn0; x < kColumn0 + kTiles; ++x) LoadImagePixels(TilePath(cache, x, y), tile);
    });

    PixelBuffer once = base;
    const double warpSeconds = Median5([&] {
        WarpPixels(once, 0, 0, kSide, kSide, tile, 0, 0, 255, 0, 255, 255, 0, 255, 0, 1, 1, true, false, false);
    });
    EndTask();

    // What every merge pays for the picture itself: its bitmap into the box's pixels and, when
    // kept, back.
    const double pictureSeconds = Median5([&] {
        BitmapToRows(pic->dib, RowsOf(pic->Picture1->image()), 0xFF000000u);
        pic->PicSet();
    });
    // The floor: the picture's bytes copied in and out, bare memory copies.
    std::vector<uint32_t> from(size_t(kSide) * kSide, 0xFFFFFFu), to(size_t(kSide) * kSide);
    const double floorSeconds = Median5([&] {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        std::memcpy(from.data(), to.data(), to.size() * 4);
    });

    KeepSilently = true;
    // Every tile covers its part of the picture whole, so each run gives the same pixels.
    const double mergeSeconds = Median5([&] {
        KeepSilently = true;  // each keep question answers itself
        MergeWebTiles(0, 6, pic, kZoom);
    });

    // The merge on all threads, then on one and on two: each keeps the reference's pixels.
    auto keptIsReference = [&] {
        PixelBuffer merged;
        return BitmapToPixels(pic->dib, merged) && merged.Width() == kSide && merged.Height() == kSide &&
               std::equal(merged.Data(), merged.Data() + size_t(kSide) * kSide, reference.Data(),
                          [](uint32_t a, uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); });
    };
    bool same = keptIsReference();
    for (int threads : {1, 2}) {
        ScopedWorkerSlots workers(threads);
        // From the bare picture again, so that nothing of the earlier merges is left to compare.
        pic->Picture1->image().fill(Qt::white);
        pic->PicSet();
        KeepSilently = true;
        MergeWebTiles(0, 6, pic, kZoom);
        same = same && keptIsReference();
    }
    std::printf("%d tiles of 256 x 256 (zoom %d, from the cache) over a %d x %d four-corner picture, %d cores\n",
                kTiles * kTiles, kZoom, kSide, kSide, ThreadBudget());
    std::printf("merge (clipped warps)            %8.3f s\n", mergeSeconds);
    std::printf("whole-buffer reference           %8.3f s  (every tile warped over the whole buffer)\n",
                wholeSeconds);
    std::printf("one whole-picture WarpPixels     %8.3f s\n", warpSeconds);
    std::printf("decoding of the 256 tiles        %8.3f s\n", decodeSeconds);
    std::printf("picture into the box and back    %8.3f s  (BitmapToRows and the keep's PicSet)\n",
                pictureSeconds);
    std::printf("merge / (2 x warp + decoding)    %8.3f    (goal: at most 1)\n",
                mergeSeconds / (2 * warpSeconds + decodeSeconds));
    std::printf("the same, the picture's own copies left out %8.3f\n",
                (mergeSeconds - pictureSeconds) / (2 * warpSeconds + decodeSeconds));
    std::printf("floor: picture copied in and out %8.3f s  (bare memory copies)\n", floorSeconds);
    std::printf("merge / floor                    %8.1f\n", mergeSeconds / floorSeconds);
    std::printf("reference / merge                %8.1f\n", wholeSeconds / mergeSeconds);
    std::printf("%s\n", same ? "identical (all threads, 1 and 2 threads, the reference)" : "DIFFERENT");
    return same ? 0 : 2;
}
