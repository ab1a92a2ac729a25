/*
 * Copies a picture, or its visible selection, to the clipboard with a tab-separated georeference
 * text, and pastes such an entry into an existing or a new picture window. The copy puts the image
 * and the text into one clipboard entry. Both pastes run coor, which takes the image and resets
 * the georeference before reading the text, if there is one; they then mark the picture as unsaved
 * and lay out a window.
 */
#include "pictures/clipgeo.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <algorithm>
#include <cmath>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/text.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictures/piclayout.h"
#include "pictures/picopen.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// The number is formatted from its magnitude and the sign put in front by hand: -3.5 with pattern
// "0" and five decimals becomes "-" followed by 3.50000 in the locale's notation.
std::string SignedLocale(double x, const std::string& pattern) {
    return (x < 0 ? "-" : "") + FormatNumberLocale(std::fabs(x), pattern);
}

// The clipboard owns the returned data, so callers must not delete it or keep it past a change of
// the clipboard. Null when there is no GUI application.
const QMimeData* ClipboardData() { return qGuiApp ? QGuiApplication::clipboard()->mimeData() : nullptr; }

}  // namespace

// Writes ten fields: four longitude and latitude pairs, the kind and the source. Each ends with a
// tab, the last one too, because the reader accepts only fields closed by a tab.
std::string ClipboardGeoText(const float (&corners)[8], int kind, const std::string& source) {
    std::string text;
    for (float c : corners) text += SignedLocale(c, "0.00000") + "\t";
    text += SignedLocale(kind, "0") + "\t";
    return text + source + "\t";
}

// Reads the fields in the order ClipboardGeoText writes them. A text that ends early leaves the
// remaining fields empty, and text after the tenth tab is ignored.
void ReadClipboardGeoText(const std::string& text, PictureMembers& picture) {
    std::string fields[10];
    size_t start = 0;
    for (int i = 0; i < 10; ++i) {
        const size_t tab = text.find('\t', start);
        if (tab == std::string::npos) break;
        fields[i] = text.substr(start, tab - start);
        start = tab + 1;
    }
    float* corners[8] = {&picture.lon1, &picture.lat1, &picture.lon2, &picture.lat2,
                         &picture.lon3, &picture.lat3, &picture.lon4, &picture.lat4};
    for (int i = 0; i < 8; ++i) {
        *corners[i] = 0;
        bool ok = false;
        const double v = ParseLocaleNumber(fields[i], &ok);
        // The bound lies just below the largest float, so the cast cannot overflow; a value that
        // fails the test leaves its corner at 0.
        if (ok && std::isfinite(v) && std::fabs(v) <= 3.4e38) *corners[i] = static_cast<float>(v);
    }
    double kind = Val(fields[8]);
    // A NaN would pass through the clamp unchanged and has no integer value, so it becomes 0 here.
    // Finite kinds are clamped: 25 becomes 20 and -3 becomes 0.
    if (!std::isfinite(kind)) kind = 0;
    picture.Pictype = static_cast<int16_t>(RoundHalfEven(std::clamp(kind, 0.0, 20.0)));
    picture.Source = fields[9];
}

void CopyPictureWithGeoref(frmPic* picture) {
    // Cleared before the checks, so a call without a usable picture leaves the clipboard empty.
    if (qGuiApp) QGuiApplication::clipboard()->clear();
    if (!picture || !picture->Picture1) {
        BusyState = 0;
        return;
    }
    PictureBox& box = *picture->Picture1;
    int x = 0, y = 0, w = 0, h = 0;
    float c[8] = {picture->lon1, picture->lat1, picture->lon2, picture->lat2,
                  picture->lon3, picture->lat3, picture->lon4, picture->lat4};
    int kind = picture->Pictype;
    std::string source = picture->Source;
    if (picture->Shape2().visible) {
        picture->Shape2().visible = false;
        picture->Line3().visible = false;
        picture->Line5().visible = false;
        box.UpdateOverlays();
        x = picture->Shape2().left;
        y = picture->Shape2().top;
        w = picture->Shape2().width;
        h = picture->Shape2().height;
        const PictureGeoref g = picture->Georef();
        // Corners run clockwise from the top left, and the far ones are the last pixels inside the
        // box: x = 10 with w = 100 gives 109.
        const int px[4] = {x, x + w - 1, x + w - 1, x}, py[4] = {y, y, y + h - 1, y + h - 1};
        for (int i = 0; i < 4; ++i) PixelToLatLon(g, static_cast<float>(px[i]), static_cast<float>(py[i]), c[2 * i], c[2 * i + 1]);
        kind = 2;
        source = L("Seleção");
    }
    const std::string text = ClipboardGeoText(c, kind, source);
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    const QImage part = ClipboardRegion(box.AutoRedraw() ? box.image() : box.screenImage(false), x, y, w, h);
    if (qGuiApp) {
        // One entry holding both, so that no other program's text can pair with this bitmap.
        auto* data = new QMimeData;
        if (!part.isNull()) data->setImageData(part);
        // The text travels as UTF-8; coor converts it back before parsing.
        data->setData(QString::fromLatin1(kGeorefMimeType), QByteArray::fromStdString(LangToUtf8(text)));
        // The clipboard takes ownership of data, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }
    BusyState = 0;
}

bool ClipboardHasPicture() {
    const QMimeData* data = ClipboardData();
    return data && data->hasImage();
}

void coor(frmPic& picture) {
    const QMimeData* data = ClipboardData();
    const QImage image = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
    // A side beyond what every picture loader takes is refused: the image stays as it was.
    const bool fits = !image.isNull() && image.width() <= MaxPixelSide && image.height() <= MaxPixelSide;
    if (picture.Picture1 && fits) {
        picture.Picture1->SetAutoSize(true);
        // The pasted bitmap becomes the window's own (PicSet) and is shown again once the box's
        // background picture is dropped (PicCls): save, print and copy then take these pixels.
        PasteClipboardPicture(*picture.Picture1, [&picture] { picture.PicSet(); }, [&picture] { picture.PicCls(); });
    }
    // These defaults stand when the clipboard carries no georeference text; otherwise the read
    // below replaces them all.
    picture.Pictype = 2;
    picture.Source = L("Imagem colada");
    picture.lon1 = picture.lat1 = picture.lon2 = picture.lat2 = 0;
    picture.lon3 = picture.lat3 = picture.lon4 = picture.lat4 = 0;
    const QString type = QString::fromLatin1(kGeorefMimeType);
    if (!data || !data->hasFormat(type)) return;
    ReadClipboardGeoText(Utf8ToLang(data->data(type).toStdString()), picture);
}

void PasteIntoPicture(frmPic* active) {
    if (!ClipboardHasPicture() || !active) return;
    // Only the target changes: the other pictures keep their units, links and selections.
    ClearNetOverlays(*active);
    coor(*active);
    active->DimSig(0, 0, 0);
    // The pasted picture is unsaved work: the exit and the update hand-over offer to save it.
    active->PicIsNew = true;
    LayoutPictureWindow(*active);
    // Turns off the automatic sizing that coor switched on, once the layout is done.
    if (active->Picture1) active->Picture1->SetAutoSize(false);
}

frmPic* PasteAsNewPicture() {
    // Checked before opening, so that a clipboard without an image does not leave an empty window
    // behind.
    if (!ClipboardHasPicture()) return nullptr;
    frmPic* picture = OpenPicture("", 2, false);
    if (!picture) return nullptr;
    coor(*picture);
    picture->DimSig(0, 0, 0);
    picture->PicIsNew = true;
    frmPic* active = ActivePicture();
    if (!active) active = picture;
    LayoutPictureWindow(*active);
    if (active->Picture1) active->Picture1->SetAutoSize(false);
    return picture;
}

}  // namespace vantrel
