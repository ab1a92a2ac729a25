#include "pictools/piececomposite.h"

namespace vantrel {

bool PieceComposite::Start(int width, int height) {
    // All 0: no pixel covered (the colour of one that is not is never read).
    return AllocPixels(composite_, width, height);
}

QRect PieceComposite::Lay(PixelBuffer& piece, const float cx[4], const float cy[4], bool masked, bool nearest,
                          bool skipWhite, bool quiet) {
    const int dw = composite_.Width(), dh = composite_.Height();
    if (dw < 1 || piece.Empty()) return {};
    // Piece pixels that are none of it: a masked warp passes over those whose spare byte is 0,
    // the nearest warp over white ones itself. Only white pixels left out of a bilinear or
    // masked piece are told in the spare bytes first; a piece all of whose pixels are part needs
    // no spare byte at all.
    const bool spare = masked || (skipWhite && !nearest);
    if (skipWhite && spare) {
        uint32_t* px = piece.Data();
        const size_t count = size_t(piece.Width()) * size_t(piece.Height());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = px[i];
            const bool white = (p & 0xFFu) >= 253 && ((p >> 8) & 0xFFu) >= 253 && ((p >> 16) & 0xFFu) >= 253;
            const bool part = !white && (!masked || (p & 0xFF000000u) != 0);
            px[i] = (p & 0x00FFFFFFu) | (part ? kCoveredPixel : 0u);
        }
    }
    const QRect reach = WarpReach(composite_, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3],
                                  cy[3], WarpPlace::Centred, nearest);
    if (reach.isEmpty()) return {};
    // Copied in one warp: the piece's samples as they are over what earlier pieces laid, each
    // pixel written marked as covered.
    WarpPixels(composite_, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 0, 1, 1, quiet,
               nearest, skipWhite && !spare, &reach, WarpStyle{WarpPlace::Centred, spare, true});
    return reach;
}

void PieceComposite::Show(PixelBuffer& shown, const PixelBuffer& original, int16_t mode, float contrast,
                          float brightness, bool nearest, const QRect* area) const {
    const int dw = composite_.Width(), dh = composite_.Height();
    if (dw < 1 || shown.Width() != dw || shown.Height() != dh || original.Width() != dw || original.Height() != dh)
        return;
    // Pixel on pixel: the composite's pixel centres are the picture's, so each picture pixel
    // takes the operation from its own composite pixel where that is covered.
    MergePixelOnPixel(shown, composite_, area ? *area : QRect(1, 1, dw, dh), mode, contrast, brightness, nearest, true,
                      &original);
}

}  // namespace vantrel
