#include "pictools/piececomposite.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

bool PieceComposite::Start(int width, int height) {
    covered_ = false;
    if (!AllocPixels(composite_, width, height)) return false;
    std::fill(composite_.Data(), composite_.Data() + size_t(width) * size_t(height), 0x00FFFFFFu);
    return true;
}

QRect PieceComposite::Lay(PixelBuffer& piece, const float cx[4], const float cy[4], bool masked, bool nearest,
                          bool skipWhite, bool quiet) {
    const int dw = composite_.Width(), dh = composite_.Height();
    if (dw < 1 || piece.Empty()) return {};
    // Every piece pixel says in its spare byte whether it is part of the piece.
    uint32_t* px = piece.Data();
    const size_t count = size_t(piece.Width()) * size_t(piece.Height());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = px[i];
        bool part = !masked || (p & 0xFF000000u) != 0;
        if (skipWhite && (p & 0xFFu) >= 253 && ((p >> 8) & 0xFFu) >= 253 && ((p >> 16) & 0xFFu) >= 253) part = false;
        px[i] = (p & 0x00FFFFFFu) | (part ? kCoveredPixel : 0u);
    }
    const WarpStyle style{WarpPlace::Centred, true};
    const QRect reach = WarpReach(composite_, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3],
                                  cy[3], WarpPlace::Centred, nearest);
    if (reach.isEmpty()) return {};
    // Copied: the piece's samples as they are, over what earlier pieces laid.
    WarpPixels(composite_, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 0, 1, 1, quiet,
               nearest, false, &reach, style);
    // The pixels that warp wrote: the same warp of the piece's pixels as black, over white, on a
    // scratch of the reach alone (the same mapping, shifted).
    PixelBuffer marks;
    if (!AllocPixels(marks, reach.width(), reach.height())) return {};
    std::fill(marks.Data(), marks.Data() + size_t(reach.width()) * size_t(reach.height()), 0x00FFFFFFu);
    for (size_t i = 0; i < count; ++i) px[i] &= kCoveredPixel;
    WarpPixels(marks, -(reach.left() - 1), -(reach.top() - 1), dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2],
               cx[3], cy[3], 0, 1, 1, true, nearest, false, nullptr, style);
    const uint32_t* m = marks.Data();
    for (int y = 0; y < reach.height(); ++y) {
        uint32_t* row = composite_.Row(reach.top() + y) + (reach.left() - 1);
        for (int x = 0; x < reach.width(); ++x)
            if ((m[size_t(y) * size_t(reach.width()) + size_t(x)] & 0x00FFFFFFu) == 0) {
                row[x] |= kCoveredPixel;
                covered_ = true;
            }
    }
    return reach;
}

void PieceComposite::Show(PixelBuffer& shown, const PixelBuffer& original, int16_t mode, float contrast,
                          float brightness, bool nearest, const QRect* area) const {
    const int dw = composite_.Width(), dh = composite_.Height();
    if (dw < 1 || shown.Width() != dw || shown.Height() != dh || original.Width() != dw || original.Height() != dh)
        return;
    const QRect whole(1, 1, dw, dh);
    const QRect r = area ? area->intersected(whole) : whole;
    if (r.isEmpty()) return;
    if (&shown != &original)
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(shown.Row(y) + (r.left() - 1), original.Row(y) + (r.left() - 1), size_t(r.width()) * 4);
    // Pixel on pixel: the composite's pixel centres are the picture's.
    const float xr = float(dw - 1), yb = float(dh - 1);
    WarpPixels(shown, 0, 0, dw, dh, composite_, 0, 0, xr, 0, xr, yb, 0, yb, mode, contrast, brightness, true, nearest,
               false, &r, WarpStyle{WarpPlace::Centred, true});
}

}  // namespace vantrel
