// Pixel-buffer transfers and picture saves on toolkit picture boxes: each reads or writes the box's persistent image
// through the plain surface forms of pixelbuffer.cpp.
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

// Pixel scale, persistent image on: the state every transfer leaves the box in.
void PixelState(PictureBox& box) {
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    box.SetAutoRedraw(true);
}

// What the box's device context shows: the persistent image, or the screen with its drawing layer
// while AutoRedraw is off.
QImage Surface(PictureBox& box) { return box.AutoRedraw() ? box.image() : box.screenImage(false); }

}  // namespace

// Reads the box as it stands, then leaves it in pixel scale with AutoRedraw on; the copying itself
// is done by the surface form.
bool PictureToPixels(PictureBox& box, PixelBuffer& buffer, bool bottomUp) {
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    // Taken before AutoRedraw is switched on: Surface chooses by that flag, so the other order
    // would read the persistent image even when the box was showing its screen.
    const QImage surface = Surface(box);
    box.SetAutoRedraw(true);
    return PictureToPixels(surface, buffer, bottomUp);
}

bool PixelsToPicture(PictureBox& box, const PixelBuffer& buffer, int32_t& rasterOp) {
    PixelState(box);
    return PixelsToPicture(box.image(), buffer, rasterOp);
}

// Puts the bitmap in the box at the bitmap's own size. It first draws over the box's image in
// place, and if that fails it swaps in a converted copy. On failure the box ends cleared.
bool BitmapToPicture(PictureBox& box, FIBITMAP* bitmap) {
    bool ok = false;
    const int w = BitmapWidth(bitmap), h = BitmapHeight(bitmap);
    if (w > 0 && h > 0) {
        if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
        if (!box.Picture().isNull()) box.SetPicture(QImage());
        if (box.PixelWidth() != w || box.PixelHeight() != h) box.SetPictureSize(w, h);
        box.SetAutoRedraw(true);
        // A reference, so the assignment in the fallback replaces the box's own image. It is taken
        // after the resizing, which may change that image.
        QImage& target = box.image();
        if (BitmapOverImage(bitmap, target)) {
            box.Refresh();
            ok = true;
        } else {
            QImage shown = BitmapToImage(bitmap);
            // The resize above may not have given the size asked for; an image of another size
            // must not replace the box's.
            if (!shown.isNull() && target.size() == shown.size()) {
                target = shown;
                box.Refresh();
                ok = true;
            }
        }
    }
    // Repeated for an empty bitmap, which skips the block above, so that Cls below runs with
    // AutoRedraw on in every case.
    box.SetAutoRedraw(true);
    if (!ok) box.Cls();
    return ok;
}

bool WhitePicture(PictureBox& box, int width, int height) {
    if (width < 1 || height < 1) {
        box.SetAutoRedraw(true);
        box.Cls();
        return false;
    }
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    if (!box.Picture().isNull()) box.SetPicture(QImage());
    if (box.PixelWidth() != width || box.PixelHeight() != height) box.SetPictureSize(width, height);
    box.SetAutoRedraw(true);
    QImage& target = box.image();
    // Checks what the box really holds after the resize, so true means a white image of exactly
    // width x height.
    if (target.width() != width || target.height() != height) {
        box.Cls();
        return false;
    }
    // All bits set is opaque white in a 32-bit pixel format.
    target.fill(0xFFFFFFFFu);
    box.Refresh();
    return true;
}

FIBITMAP* PictureToBitmap(PictureBox& box, FIBITMAP* toFree, int x, int y, int width, int height) {
    PixelState(box);
    return PictureToBitmap(box.image(), toFree, x, y, width, height);
}

bool PictureOverBitmap(PictureBox& box, FIBITMAP* bitmap) {
    PixelState(box);
    return ImageOverBitmap(box.image(), bitmap);
}

void StretchPicture(PictureBox& source, PictureBox& destination, int sx, int sy, int sw, int sh, int dx, int dy,
                    int dw, int dh, int32_t rasterOp) {
    // Held by value: Qt images copy on write, so stretching a box onto itself still reads the
    // pixels from before the draw.
    const QImage from = Surface(source);
    StretchPicture(from, destination.image(), sx, sy, sw, sh, dx, dy, dw, dh, rasterOp);
    destination.Refresh();
}

// With picSet the callback is handed on and background is dropped; without it, background becomes
// the box's Picture.
void CommitPicture(PictureBox& box, const std::function<void()>& picSet) {
    QImage background;
    CommitPicture(box.image(), background, picSet);
    if (!picSet) box.SetPicture(background);
}

void CopyPictureToClipboard(PictureBox& box, int x, int y, int width, int height) {
    // Only the scale is changed here. AutoRedraw stays as it is, so Surface copies what the box is
    // showing.
    if (box.ScaleMode() != scalemode::Pixels) box.ScalePixels();
    CopyPictureToClipboard(Surface(box), x, y, width, height);
}

bool PasteClipboardPicture(PictureBox& box, const std::function<void()>& picSet,
                           const std::function<void()>& picCls) {
    QImage pasted;
    if (!PasteClipboardPicture(pasted)) return false;
    // AutoSize is on only while the pasted picture goes in and picSet runs. It goes off before the
    // Picture is emptied, so the empty picture is not set with automatic sizing on.
    box.SetAutoSize(true);
    box.SetPicture(pasted);
    if (picSet) picSet();
    box.SetAutoSize(false);
    box.SetPicture(QImage());
    if (picCls) picCls();
    return true;
}

bool SaveImageFile(PictureBox& box, FIBITMAP* windowDib, const std::string& path, bool capture) {
    // Without a capture, or with an extension of no known format, the box's image is not needed,
    // so its scale and AutoRedraw are left alone.
    if (!capture || ImageFormatForPath(path).format == fif::Unknown)
        return SaveImageFile(QImage(), windowDib, path, capture);
    PixelState(box);
    return SaveImageFile(box.image(), windowDib, path, true);
}

void PaintIcon(PictureBox& box, const QImage& icon, double x, double y) {
    if (icon.isNull()) return;
    box.PaintPicture(icon, x, y);
}

}  // namespace vantrel
