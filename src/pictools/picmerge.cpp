#include "pictools/picmerge.h"

#include <QRect>

#include <cmath>
#include <limits>
#include <vector>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictools/keepresult.h"
#include "pictools/mergetarget.h"
#include "pictools/piececomposite.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// Whether the point lies within the four-corner area (the inside test of the corner solution).
bool Within(const CornerArray& lats, const CornerArray& lons, float lat, float lon) {
    float x = 0, y = 0;
    return CornerLatLonToPixel(lats, lons, pictype::FourCorners, 0, 0, lat, lon, x, y);
}

// The corners of B, then its centre, tested within A.
bool AnyWithin(const CornerArray& latsA, const CornerArray& lonsA, const CornerArray& latsB, const CornerArray& lonsB) {
    for (int i = 1; i <= 4; ++i)
        if (Within(latsA, lonsA, latsB[size_t(i)], lonsB[size_t(i)])) return true;
    const float latC = (latsB[1] + latsB[2] + latsB[3] + latsB[4]) / 4;
    const float lonC = (lonsB[1] + lonsB[2] + lonsB[3] + lonsB[4]) / 4;
    return Within(latsA, lonsA, latC, lonC);
}

void PictureCorners(const frmPic& pic, CornerArray& lats, CornerArray& lons) {
    lats = {0, pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    lons = {0, pic.lon1, pic.lon2, pic.lon3, pic.lon4};
}

// The side file of an image: its last four characters replaced by "dat" after a ".".
std::string SideFilePath(const std::string& imagePath) {
    std::string base = imagePath.size() >= 4 ? imagePath.substr(0, imagePath.size() - 4) : std::string();
    if (base.empty() || base.back() != '.') base += '.';
    return base + "dat";
}

// The whole target as the destination of one warp, from the source's pixel positions of its
// corners. Both pictures' corners are their corner pixels' centres, so the positions stay
// unrounded and the source is sampled about its pixel centres.
void WarpInto(PixelBuffer& destination, const PixelBuffer& source, const float sx[4], const float sy[4], int16_t mode,
              float contrast, float brightness, bool nearest, bool skipWhite) {
    WarpPixels(destination, 0, 0, destination.Width(), destination.Height(), source, sx[0], sy[0], sx[1], sy[1], sx[2],
               sy[2], sx[3], sy[3], mode, contrast, brightness, false, nearest, skipWhite, nullptr,
               WarpStyle{WarpPlace::Centred, false});
}

// Why the side file of an image keeps it out of the merge: "" when its corners serve; skip set
// (and no reason) when the image is no georeferenced picture of kind 1 or 2 (no side file, another
// kind): such files are left out without a word.
std::string SideFileRefusal(const std::string& imagePath, bool& skip) {
    skip = false;
    const std::string side = FindFileNoCase(SideFilePath(imagePath));
    if (side.empty()) {
        skip = true;
        return "";
    }
    SideFileValues v;
    const float unread = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 4; ++i) v.lon[i] = v.lat[i] = unread;
    if (!ReadDatSideFile(side, v)) return L("arquivo de georreferência ilegível");
    if (v.kind != 1 && v.kind != 2) {
        skip = true;
        return "";
    }
    return SideFileCornerRefusal(v.kind, v);
}

}  // namespace

bool QuadsOverlap(const CornerArray& latsA, const CornerArray& lonsA, const CornerArray& latsB,
                  const CornerArray& lonsB) {
    return AnyWithin(latsA, lonsA, latsB, lonsB) || AnyWithin(latsB, lonsB, latsA, lonsA);
}

int16_t ReadPictureCorners(const std::string& imagePath, CornerArray& lats, CornerArray& lons) {
    SideFileValues v;
    const float unread = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 4; ++i) v.lon[i] = v.lat[i] = unread;
    const std::string side = FindFileNoCase(SideFilePath(imagePath));
    if (side.empty() || !ReadDatSideFile(side, v)) return 0;
    bool whole = true;
    for (int i = 0; i < 4; ++i) {
        lons[size_t(i + 1)] = v.lon[i];
        lats[size_t(i + 1)] = v.lat[i];
        whole = whole && std::isfinite(v.lon[i]) && std::isfinite(v.lat[i]);
    }
    // A side file cut short or holding text where a corner belongs is taken as none.
    return whole ? v.kind : 0;
}

void MergeImageFiles(frmPic* target, int16_t mode) {
    if (!target || !target->Picture1) return;
    frmPic& pic = *target;
    PictureBox& box = *pic.Picture1;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    auto finish = [&task] {
        if (task.started()) EndTask();
    };
    if (RefuseMergeTarget(pic)) return finish();
    PixelBuffer destination;
    if (!BitmapToPixels(pic.dib, destination)) return finish();
    CornerArray lats{}, lons{};
    PictureCorners(pic, lats, lons);

    // The scan reads only the side files.
    std::vector<std::string> names;
    const int32_t count = ListFiles(MergePath, MergeFilter, names, true);
    for (int32_t n = 1; n <= count; ++n) {
        DoEvents();
        if (BusyState == 0) return finish();
    }
    TaskTotal = static_cast<float>(count);
    std::vector<std::string> listed;
    std::vector<std::string> leftOut;  // "file: reason", for the one message before the question
    for (int32_t n = 1; n <= count && BusyState > 0; ++n) {
        DoEvents();
        SetProgress(n);
        const std::string& name = names[size_t(n)];
        bool skip = false;
        const std::string refusal = SideFileRefusal(name, skip);
        if (skip) continue;
        if (!refusal.empty()) {
            leftOut.push_back(PathShown(GetPathFileName(name)) + ": " + refusal);
            continue;
        }
        CornerArray fileLats{}, fileLons{};
        const int16_t kind = ReadPictureCorners(name, fileLats, fileLons);
        // The area the image stands on as its kind reads the corners.
        KindCorners(kind, fileLats, fileLons);
        if ((kind == 1 || kind == 2) && QuadsOverlap(lats, lons, fileLats, fileLons)) {
            listed.push_back(name);
            SetStatusText(std::to_string(listed.size()) + "/" + std::to_string(count) + " - " + PathShown(name));
        }
    }
    if (BusyState == 0) return finish();
    BeginTask(10);
    const std::string status = StatusText();

    // The files are laid one over another on a composite (the later on top), merged once.
    const PixelBuffer original = destination;
    PieceComposite composite;
    if (!composite.Start(destination.Width(), destination.Height())) return finish();
    PixelBuffer source;
    int merged = 0;
    for (size_t b = 0; b < listed.size(); ++b) {
        if (!LoadImagePixels(listed[b], source)) {
            leftOut.push_back(PathShown(GetPathFileName(listed[b])) + ": " + L("imagem ilegível"));
            continue;
        }
        SetProgress(2);
        SetStatusText(status + " " + std::to_string(b + 1) + "/" + std::to_string(listed.size()));
        CornerArray fileLats{}, fileLons{};
        const int16_t kind = ReadPictureCorners(listed[b], fileLats, fileLons);
        if (kind != 1 && kind != 2) continue;  // the side file changed since the scan
        float sx[4], sy[4];
        const float cLats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
        const float cLons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
        for (int i = 0; i < 4; ++i)
            CornerLatLonToPixelExact(fileLats, fileLons, kind, source.Width(), source.Height(), cLats[i], cLons[i], sx[i],
                                     sy[i]);
        // Laid over the files before it: where files overlap the later one alone is merged.
        // Areas that meet by the overlap test's tolerance alone may leave every pixel untouched.
        const QRect reach = composite.Lay(source, sx, sy, false, true, PngWhiteTransparent, false);
        if (reach.isEmpty()) {
            leftOut.push_back(PathShown(GetPathFileName(listed[b])) + ": " +
                              L("nenhuma parte da imagem cai sobre a imagem aberta"));
            continue;
        }
        composite.Show(destination, original, mode, MergeContrast, MergeBrightness, true, &reach);
        ++merged;
        if (BusyState <= 0) break;
        SetProgress(TaskTotal);
        int32_t rop = 0;
        PixelsToPicture(box.image(), destination, rop);
        box.update();
    }
    if (BusyState > 0) {
        if (!leftOut.empty()) {
            std::string text = L("Arquivos não mesclados:");
            for (const std::string& f : leftOut) text += "\r\n" + f;
            LangMsgBox(text, mb::Exclamation);
        }
        // With nothing merged the picture is as it was: there is nothing to keep.
        if (merged > 0) KeepResult(box, L("imagem mesclada"));
    }
    finish();
}

std::string MergeSourceRefusal(const frmPic& source) {
    const PictureGeoref from = source.Georef();
    if (from.Pictype != pictype::Map && from.Pictype != pictype::FourCorners)
        return L("a imagem não tem georreferência");
    return CornerFaultText(PictureCornerFault(from));
}

void MergePicture(frmPic* source, frmPic* target, int16_t mode, bool useContrast, bool whiteTransparent) {
    if (!source || !target || !source->Picture1 || !target->Picture1) return;
    // A source without corners to place it by is refused by name, before anything is drawn or asked.
    const std::string why = MergeSourceRefusal(*source);
    if (!why.empty()) {
        KeepSilently = false;  // the keep this call was to make silently never comes
        LangMsgBox(L("Imagem não mesclada:") + " " + PathShown(source->filename) + "\r\n" + why, mb::Exclamation);
        return;
    }
    // A target whose corners cannot place anything is refused as every merge refuses it.
    if (RefuseMergeTarget(*target)) {
        KeepSilently = false;
        return;
    }
    frmPic& pic = *target;
    PictureBox& box = *pic.Picture1;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    auto finish = [&task] {
        if (task.started()) EndTask();
    };
    SetProgress(2);
    DoEvents();
    const PictureGeoref from = source->Georef();
    const float cLats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const float cLons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    float sx[4], sy[4];
    for (int i = 0; i < 4; ++i) LatLonToPixelExact(from, cLons[i], cLats[i], sx[i], sy[i]);
    const float contrast = useContrast ? MergeContrast : 1.0f;
    const float brightness = useContrast ? MergeBrightness : 1.0f;
    if (!pic.dib) pic.PicSet();
    PixelBuffer sourcePixels, destination;
    if (!BitmapToPixels(source->dib, sourcePixels) || !BitmapToPixels(pic.dib, destination)) return finish();
    WarpInto(destination, sourcePixels, sx, sy, mode, contrast, brightness, whiteTransparent, whiteTransparent);
    sourcePixels = PixelBuffer();
    if (BusyState > 0) {
        SetProgress(TaskTotal);
        int32_t rop = 0;
        PixelsToPicture(box.image(), destination, rop);
        box.update();
        KeepResult(box, "merged picture");
    }
    finish();
}

}  // namespace vantrel
