/*
 * Walks the grid of map-sheet corners that covers a picture, finds each sheet in the cache or
 * fetches and converts it, and lays it on a composite that is merged into the picture. SheetWalk
 * supplies the corners to two passes, first the sheets and then the optional labels, and either
 * pass ends once its callback sees BusyState at 0. One MergeFetching carries the counts and any
 * connection failure across the sheets, so a sheet that fails does not end the merge. Once the
 * task has begun, each exit goes through the finish lambda.
 */
#include "pictools/mapsheetmerge.h"

#include <QDir>
#include <QFile>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "geo/tmerc.h"
#include "internet/download.h"
#include "internet/mapsheets.h"
#include "internet/zipextract.h"
#include "pictools/keepresult.h"
#include "pictools/mergefetch.h"
#include "pictools/mergetarget.h"
#include "pictools/piececomposite.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// The empty test matters because QDir takes an empty path as the current directory, which would
// count as an existing folder.
bool IsFolder(const std::string& path) { return !path.empty() && QDir(PathToQ(path)).exists(); }

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// The sheets' south-west corners over the picture's box, in single precision as the walk has
// them: latitudes by latStep, longitudes by a step doubled at 68° and again at 80°.
struct SheetWalk {
    float latStep = 1, baseLonStep = 2;
    // latLast starts below latFirst, so a walk that was never filled in visits nothing.
    float latFirst = 0, latLast = -1, lonMin = 0, lonMax = 0;
    // Both tests hold from 80° on: a base step of 0.5° stays 0.5° below 68°, becomes 1° from 68°
    // and 2° from 80°.
    float LonStep(float lat) const {
        float s = baseLonStep;
        if (lat >= 68) s *= 2;
        if (lat >= 80) s *= 2;
        return s;
    }
    // Calls visit(lat, lon, lonStep) for each corner; stops when it returns false (false then).
    template <class F>
    bool Each(F&& visit) const {
        // The steps in use (0.25, 0.5, 1 and their doubles) are exact in binary, so repeated
        // addition does not drift and the <= test keeps the last row.
        for (float lat = latFirst; lat <= latLast; lat += latStep) {
            const float step = LonStep(lat);
            // Floor goes west for negative longitudes too: with a step of 0.5, -75.3 gives -75.5
            // and -74.9 gives -75.0, so two columns are visited. It is done per row because the
            // step depends on the latitude.
            const float first = step * static_cast<float>(std::floor(lonMin / step));
            const float last = step * static_cast<float>(std::floor(lonMax / step));
            for (float lon = first; lon <= last; lon += step)
                if (!visit(lat, lon, step)) return false;
        }
        return true;
    }
};

// Removes the unpack folder of one archive with everything in it.
void RemoveFolder(const std::string& folder) { QDir(PathToQ(folder)).removeRecursively(); }

}  // namespace

void MergeMapSheets(int16_t mode, int16_t kind, frmPic* picture) {
    DoEvents();
    if (!picture || picture->Pictype < 0 || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    CurrentPicture = picture;
    pic.setFocus();
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    // A refused task leaves before finish exists, so EndTask is not called for a task that did not
    // begin.
    if (task.refused()) return;
    const std::string remembered = StatusText();
    pic.Line1().visible = pic.Line2().visible = pic.Line3().visible = pic.Line5().visible = false;
    pic.Shape2().visible = false;
    box.update();
    box.ScalePixels();

    SheetWalk walk;
    walk.latStep = kind == kSheet250k ? 1.0f : 0.25f;
    walk.baseLonStep = kind == kSheet250k ? 2.0f : 0.5f;
    // Fetched files go only to the private temporary folder of the run.
    if (TempFolder.empty()) TempFolder = TempPath();
    // One archive name serves the whole run; each sheet's zip is deleted after unpacking and
    // finish removes what an interrupted one left.
    const std::string archive = TempFileName("zip");
    // Every end tells how many sheets were left out and why.
    MergeFetching fetching;
    // Makes the cause texts agree with "folhas", a feminine noun.
    fetching.feminine = true;
    TileTally& tally = fetching.tally;
    // The status text is read only after EndTask, so the counts are appended to whatever text the
    // ended task leaves.
    auto finish = [&] {
        QFile::remove(PathToQ(archive));
        const std::string counts = tally.Text("folhas", true);
        if (task.started()) EndTask();
        if (!counts.empty()) SetStatusText(StatusText() + "  " + counts);
    };

    PixelBuffer pixels;
    if (!BitmapToPixels(pic.dib, pixels)) return finish();
    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    if (RefuseMergeTarget(pic)) return finish();
    // The lowest corner latitude is rounded down to a sheet edge, so the sheet containing it is
    // included: with a step of 0.25, 45.3 gives 45.25. The highest is rounded the same way, 45.6
    // giving 45.5.
    walk.latFirst = walk.latStep * static_cast<float>(std::floor(*std::min_element(lats, lats + 4) / walk.latStep));
    walk.latLast = walk.latStep * static_cast<float>(std::floor(*std::max_element(lats, lats + 4) / walk.latStep));
    // Longitudes stay unrounded here; Each rounds them with the step of each row.
    walk.lonMin = *std::min_element(lons, lons + 4);
    walk.lonMax = *std::max_element(lons, lons + 4);
    // The sheets are laid one over another on a composite, merged into the picture once.
    const PixelBuffer original = pixels;
    PieceComposite composite;
    if (!composite.Start(pixels.Width(), pixels.Height())) return finish();

    // The cache root with its separator; "" without a cache.
    std::string cache = NormalizePath(ToporamaFolder);
    if (!cache.empty() && cache.back() != '/') cache += '/';

    std::string sheetFolder, series, prefix;
    PixelBuffer sheet;
    bool drewAny = false;  // a sheet reached the picture, or its index was labelled
    const bool complete = walk.Each([&](float lat, float lon, float lonStep) {
        std::string name = NtsSheetName(lat, lon, kind, sheetFolder, series, prefix);
        if (name.empty()) return true;
        const std::string address = MapSheetArchiveAddress(kind, name);
        const std::string deepest = cache.empty() ? "" : cache + sheetFolder + "/" + series + "/" + prefix;
        auto localOf = [&](const std::string& n) { return cache.empty() ? std::string() : deepest + "/" + n; };
        std::string local = localOf(name);
        // The name's own extension is kept only for 1:250 000 sheets or in cache-only mode, and
        // only if that file exists. Otherwise the jpg name is looked for, which is also the name a
        // converted sheet is stored under.
        if (!(kind == kSheet250k || ToporamaMode == 2) || !IsFile(local)) {
            name = name.substr(0, name.size() - 3) + "jpg";
            local = localOf(name);
        }
        bool found = !local.empty() && IsFile(local);
        TileFault fault = TileFault::NotFound;
        bool counted = false;  // the fetch counted it (or Stop came during it)
        if (!found && ToporamaMode == 1 && !cache.empty()) {
            // mkdir makes one level at a time, so the order runs from outer to inner. The cache
            // root itself is not made: if it is missing, these calls fail and the sheet stays in
            // the temporary folder.
            QDir().mkdir(PathToQ(cache + sheetFolder));
            QDir().mkdir(PathToQ(cache + sheetFolder + "/" + series));
            QDir().mkdir(PathToQ(deepest));
        }
        if (!found && kind != kSheet250k) {
            SetStatusText(DownloadStatusPrefix() + name);
            if (ToporamaMode == 2) fault = TileFault::NotCached;
            if (ToporamaMode != 2) {
                const std::string jpeg = TempFolder + name;
                if (fetching.Fetch(address, archive, DownloadKind::Tile)) {
                    fault = TileFault::NotImage;  // until a TIFF of the archive converts
                    const std::string unpack = TempFolder + name.substr(0, 6);
                    QDir().mkpath(PathToQ(unpack));
                    if (UnzipArchive(archive, unpack)) {
                        // The first TIFF that converts: an archive may hold links or damaged ones first.
                        std::vector<std::string> tiffs;
                        const int32_t count = ListFiles(unpack, "*.tif", tiffs, true);
                        // Entries are read from index 1, and the loop ends at the first file that
                        // converts.
                        for (int32_t i = 1; i <= count && i < static_cast<int32_t>(tiffs.size()) && !found; ++i)
                            found = TiffToJpeg(tiffs[i], jpeg);
                    }
                    QFile::remove(PathToQ(archive));
                    RemoveFolder(unpack);
                } else {
                    counted = true;
                }
                if (found && ToporamaMode == 1 && !cache.empty() && IsFolder(deepest)) {
                    // QFile::rename does not overwrite, so an older file has to go first. If the
                    // move fails, the sheet is used from the temporary folder.
                    QFile::remove(PathToQ(local));
                    if (!QFile::rename(PathToQ(jpeg), PathToQ(local))) local = jpeg;
                } else {
                    local = jpeg;
                }
            }
        }
        if (found) {
            SetStatusText(remembered + " " + Upper(name.substr(0, name.size() - 4)) + " ");
            SetProgress(0.01);
            // Stands unless the file loads, so a sheet that is present but unreadable is counted
            // as cut.
            fault = TileFault::Cut;
            if (IsFile(local) && LoadImagePixels(local, sheet)) {
                fault = TileFault::None;
                const double w = sheet.Width() - 1, h = sheet.Height() - 1;
                float sx[4], sy[4];
                // Tests for the final letter of jpg; a sheet under a name with another ending is
                // placed linearly by latitude and longitude below.
                if (kind == kSheetCanImage && name.back() == 'g') {
                    // A CanImage sheet is a UTM image of the zone of its middle longitude.
                    LatLonToUtm(double(lon) + lonStep / 2.0, double(lat) + walk.latStep / 2.0, -1);
                    // LatLonToUtm leaves its result in globals that the next call overwrites, so
                    // the zone is saved now. All eight corners then use it, which keeps a picture
                    // corner from a neighbouring zone in the same plane.
                    const int32_t zone = UtmZone;
                    double eMin = 1e300, eMax = -1e300, nMin = 1e300, nMax = -1e300;
                    const double cornerLat[4] = {lat + walk.latStep, lat + walk.latStep, double(lat), double(lat)};
                    const double cornerLon[4] = {double(lon), lon + double(lonStep), lon + double(lonStep), double(lon)};
                    for (int k = 0; k < 4; ++k) {
                        LatLonToUtm(cornerLon[k], cornerLat[k], zone);
                        eMin = std::min(eMin, double(UtmEasting));
                        eMax = std::max(eMax, double(UtmEasting));
                        nMin = std::min(nMin, double(UtmNorthing));
                        nMax = std::max(nMax, double(UtmNorthing));
                    }
                    for (int k = 0; k < 4; ++k) {
                        LatLonToUtm(lons[k], lats[k], zone);
                        sx[k] = static_cast<float>((UtmEasting - eMin) / (eMax - eMin) * w);
                        sy[k] = static_cast<float>((nMax - UtmNorthing) / (nMax - nMin) * h);
                    }
                } else {
                    for (int k = 0; k < 4; ++k) {
                        // Gives the sheet position under each picture corner. For a sheet at -75.5
                        // with a step of 0.5 and w = 1000, longitude -75.25 falls at 500 and -76
                        // at -1000; corners outside the sheet are normal. Rows run from the north
                        // edge, hence the 1 - term.
                        sx[k] = static_cast<float>((double(lons[k]) - lon) / lonStep * w);
                        sy[k] = static_cast<float>((1 - (double(lats[k]) - lat) / walk.latStep) * h);
                    }
                }
                TaskTotal = static_cast<float>(box.height());
                // The sheet's corners are its corner pixels' centres: sampled between centres. It
                // is laid over the sheets before it, so that the columns and rows on the edge two
                // sheets share take the operation once, from the later sheet.
                const QRect reach = composite.Lay(sheet, sx, sy, false, false, false);
                if (!reach.isEmpty()) {
                    // Each refresh starts from the untouched original, so add or multiply is not
                    // applied again to pixels merged for an earlier sheet.
                    composite.Show(pixels, original, mode, MergeContrast, MergeBrightness, false, &reach);
                    int32_t rop = 0;
                    PixelsToPicture(box.image(), pixels, rop);
                    box.Refresh();
                    drewAny = true;
                }
            }
        }
        // A sheet interrupted by Stop is not counted as left out, and one that Fetch already
        // counted is not counted twice.
        if (BusyState != 0 && !counted) tally.Add(fault);
        DoEvents();
        return BusyState != 0;
    });
    // After Stop the sheets drawn so far stay, but the labels and the keep question are skipped.
    if (!complete) return finish();
    box.Refresh();

    if (ToporamaIndex) {
        box.SetFont(UiFontName, UiFontSize, false, false);
        box.SetDrawStyle(draw::Solid);
        box.SetForeColor(0x000000);
        box.SetFontTransparent(true);
        const PictureGeoref geo = pic.Georef();
        constexpr uint32_t kYellow = 0x00FFFF;  // red 255, green 255, blue 0
        const bool labelled = walk.Each([&](float lat, float lon, float) {
            const std::string name = NtsSheetName(lat, lon, kind, sheetFolder, series, prefix);
            if (!name.empty()) {
                drewAny = true;
                const std::string label = name.substr(0, name.size() - 4);
                float px = 0, py = 0;
                LatLonToPixel(geo, lon, lat, px, py);
                const double lw = box.TextWidth(label), lh = box.TextHeight(label);
                // A corner left of or below the picture still gets a readable label: with px =
                // -40, x becomes -1; with py = 700, a height of 600 and text 12 high, the top is
                // 601 - 12 = 589.
                const double x = std::max<double>(px, -1);
                const double y = std::min<double>(py, box.ScaleHeight() + 1) - lh;
                box.Line(x, y, x + lw, y + lh, kYellow, lineflag::BoxFilled);
                // Two strokes one text height long extend the label's bottom edge to the right and
                // its left edge upward, marking the sheet's corner.
                box.Line(x + lw, y + lh, x + lw + lh, y + lh, kYellow);
                box.Line(x, y, x, y - lh, kYellow);
                box.SetCurrentX(x);
                box.SetCurrentY(y);
                box.Print(label, true);
            }
            DoEvents();
            return BusyState != 0;
        });
        if (!labelled) return finish();
        box.Refresh();
    }
    const std::string why = fetching.Told("folhas");
    // A merge that drew nothing has nothing to keep: it says so, with the count.
    if (!drewAny) {
        LangMsgBox(L("Nenhuma folha foi desenhada na imagem.") + (why.empty() ? std::string() : "\r\n" + why),
                   mb::Exclamation);
        return finish();
    }
    if (!why.empty()) LangMsgBox(why, mb::Exclamation);
    KeepResult(box, L("Toporama"));
    finish();
}

}  // namespace vantrel
