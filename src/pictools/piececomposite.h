#pragma once
// A source made of pieces (ADRG distributions, CADRG frames, map sheets, the image files of a
// folder) merged into a picture: the pieces are first laid one over another on a composite of the
// picture's size, copied, the later on top, each over the picture pixels it covers; the composite
// alone is then merged into the picture with the chosen operation. Each picture pixel so takes the
// operation once, from the last piece that covers it: where pieces overlap (frames of two series,
// the shared edge of two sheets, overlapping image files) no earlier piece shows through and no
// operation acts twice.
#include <QRect>

#include <cstdint>

#include "pictures/pixelbuffer.h"

namespace vantrel {

class PieceComposite {
public:
    // A composite of width x height picture pixels, none covered. False when it cannot be made.
    bool Start(int width, int height);

    // Lays piece over the composite in one warp. cx, cy: the picture's four corners (upper-left,
    // upper-right, lower-right, lower-left; its corner pixels' centres) as positions of the
    // piece's pixel centres (WarpPlace::Centred). A picture pixel the piece reaches takes the
    // piece's sample unchanged (nearest pixel or bilinear) and is marked covered, the pixels it
    // does not reach keep what earlier pieces gave. Piece pixels that are none of it: with masked
    // those whose spare byte is 0 (absent subframes, transparent pixels, tiles not drawn), with
    // skipWhite those whose blue, green and red are all 253 or more. The piece's pixels may be
    // used up (their spare bytes changed). Returns the picture pixels (1-based) the piece may have
    // covered; empty when it reaches none. quiet off: progress, events and Stop every 32 rows as
    // WarpPixels has them.
    QRect Lay(PixelBuffer& piece, const float cx[4], const float cy[4], bool masked, bool nearest, bool skipWhite,
              bool quiet = true);

    // The merged picture over area (1-based pixels; the whole picture when null): shown takes
    // original's pixels there, then the composite over its cover with the operation, contrast and
    // brightness (bilinear: applied to the composite's values; nearest: the values unchanged,
    // the add weight still from brightness): pixel by pixel, the bytes of the composite's
    // pixel-on-pixel warp (MergePixelOnPixel). Called after each Lay with its area, shown grows
    // into the merge of every piece laid so far. shown and original have the composite's size
    // (original may be shown itself).
    void Show(PixelBuffer& shown, const PixelBuffer& original, int16_t mode, float contrast, float brightness,
              bool nearest, const QRect* area = nullptr) const;

    int Width() const { return composite_.Width(); }
    int Height() const { return composite_.Height(); }

private:
    PixelBuffer composite_;   // spare byte kCoveredPixel where a piece was laid
};

}  // namespace vantrel
