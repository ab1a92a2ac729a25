// The composite of pieces against the way it was first built, with three warps a piece: the
// piece's samples copied over the composite, the covered pixels found by a second warp of the
// piece's marks alone, and the composite warped pixel on pixel into the picture with the
// operation. The one warp that lays samples and marks together, and the pixel-on-pixel merge,
// give the same bytes in every operation, sampling and style, for pieces that overlap, have holes
// or white to skip, and lie partly off the picture.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/busy.h"
#include "pictools/piececomposite.h"
#include "pictures/pixelbuffer.h"

using namespace vantrel;

namespace {

// The composite as first built (the reference).
struct ThreeWarpComposite {
    PixelBuffer composite;
    bool covered = false;
    void Start(int w, int h) {
        AllocPixels(composite, w, h);
        std::fill(composite.Data(), composite.Data() + size_t(w) * size_t(h), 0x00FFFFFFu);
    }
    QRect Lay(PixelBuffer& piece, const float cx[4], const float cy[4], bool masked, bool nearest, bool skipWhite) {
        const int dw = composite.Width(), dh = composite.Height();
        uint32_t* px = piece.Data();
        const size_t count = size_t(piece.Width()) * size_t(piece.Height());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = px[i];
            bool part = !masked || (p & 0xFF000000u) != 0;
            if (skipWhite && (p & 0xFFu) >= 253 && ((p >> 8) & 0xFFu) >= 253 && ((p >> 16) & 0xFFu) >= 253) part = false;
            px[i] = (p & 0x00FFFFFFu) | (part ? kCoveredPixel : 0u);
        }
        const WarpStyle style{WarpPlace::Centred, true};
        const QRect reach = WarpReach(composite, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3],
                                      cy[3], WarpPlace::Centred, nearest);
        if (reach.isEmpty()) return {};
        WarpPixels(composite, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 0, 1, 1, true,
                   nearest, false, &reach, style);
        PixelBuffer marks;
        AllocPixels(marks, reach.width(), reach.height());
        std::fill(marks.Data(), marks.Data() + size_t(reach.width()) * size_t(reach.height()), 0x00FFFFFFu);
        for (size_t i = 0; i < count; ++i) px[i] &= kCoveredPixel;
        WarpPixels(marks, -(reach.left() - 1), -(reach.top() - 1), dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2],
                   cy[2], cx[3], cy[3], 0, 1, 1, true, nearest, false, nullptr, style);
        for (int y = 0; y < reach.height(); ++y) {
            uint32_t* row = composite.Row(reach.top() + y) + (reach.left() - 1);
            for (int x = 0; x < reach.width(); ++x)
                if ((marks.Data()[size_t(y) * size_t(reach.width()) + size_t(x)] & 0x00FFFFFFu) == 0) {
                    row[x] |= kCoveredPixel;
                    covered = true;
                }
        }
        return reach;
    }
    void Show(PixelBuffer& shown, const PixelBuffer& original, int16_t mode, float contrast, float brightness,
              bool nearest, const QRect& area) const {
        const int dw = composite.Width(), dh = composite.Height();
        const QRect r = area.intersected(QRect(1, 1, dw, dh));
        if (r.isEmpty()) return;
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::memcpy(shown.Row(y) + (r.left() - 1), original.Row(y) + (r.left() - 1), size_t(r.width()) * 4);
        const float xr = float(dw - 1), yb = float(dh - 1);
        WarpPixels(shown, 0, 0, dw, dh, composite, 0, 0, xr, 0, xr, yb, 0, yb, mode, contrast, brightness, true, nearest,
                   false, &r, WarpStyle{WarpPlace::Centred, true});
    }
};

// A piece of w x h pixels of random colours, some white, some (when holed) not part of it.
PixelBuffer Piece(std::mt19937& rng, int w, int h, bool holed) {
    PixelBuffer p;
    AllocPixels(p, w, h);
    for (int y = 1; y <= h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = rng() & 0x00FFFFFFu;
            if (rng() % 7 == 0) c = 0x00FFFFFFu;
            const bool part = !holed || rng() % 5 != 0;
            p.Row(y)[x] = c | (part ? kCoveredPixel : 0u);
        }
    return p;
}

}  // namespace

TEST(PieceComposite, OneWarpAPieceAndAPixelOnPixelMergeGiveTheThreeWarpBytes) {
    const int16_t saved = BusyState;
    BusyState = 10;  // the warps run inside a task, as the merges run them
    std::mt19937 rng(164);
    const int w = 97, h = 61;
    PixelBuffer original;
    AllocPixels(original, w, h);
    for (int y = 1; y <= h; ++y)
        for (int x = 0; x < w; ++x) original.Row(y)[x] = rng() & 0x00FFFFFFu;
    int cases = 0;
    for (int16_t mode = 0; mode < 4; ++mode)
        for (bool nearest : {false, true})
            for (int style = 0; style < 3; ++style)  // plain, masked with holes, white skipped
                for (const auto& [contrast, brightness] : {std::pair{1.0f, 1.0f}, std::pair{1.3f, 0.8f}}) {
                    SCOPED_TRACE(testing::Message() << "mode " << mode << (nearest ? " nearest" : " bilinear")
                                                    << " style " << style << " contrast " << contrast);
                    const bool masked = style == 1, skipWhite = style == 2;
                    PieceComposite composite;
                    ThreeWarpComposite reference;
                    ASSERT_TRUE(composite.Start(w, h));
                    reference.Start(w, h);
                    PixelBuffer shown = original, expected = original;
                    // Three pieces: overlapping, turned a little, one partly off the picture.
                    for (int k = 0; k < 3; ++k) {
                        const int pw = 20 + int(rng() % 40), ph = 15 + int(rng() % 30);
                        PixelBuffer piece = Piece(rng, pw, ph, masked), copy = piece;
                        // The picture's corners as positions of the piece's pixel centres.
                        const float ox = float(int(rng() % 60)) - 20 + 0.5f * k, oy = float(int(rng() % 40)) - 10;
                        const float sx = 0.4f + 0.1f * k, turn = 0.05f * float(k);
                        const float cx[4] = {-ox, -ox + (w - 1) * sx, -ox + (w - 1) * sx + (h - 1) * turn,
                                             -ox + (h - 1) * turn};
                        const float cy[4] = {-oy, -oy - (w - 1) * turn, -oy - (w - 1) * turn + (h - 1) * sx,
                                             -oy + (h - 1) * sx};
                        const QRect a = composite.Lay(piece, cx, cy, masked, nearest, skipWhite);
                        const QRect b = reference.Lay(copy, cx, cy, masked, nearest, skipWhite);
                        ASSERT_EQ(a, b);
                        if (a.isEmpty()) continue;
                        composite.Show(shown, original, mode, contrast, brightness, nearest, &a);
                        reference.Show(expected, original, mode, contrast, brightness, nearest, b);
                    }
                    EXPECT_EQ(composite.Covered(), reference.covered);
                    int differ = 0, changed = 0;
                    for (int y = 1; y <= h; ++y)
                        for (int x = 0; x < w; ++x) {
                            differ += shown.Row(y)[x] != expected.Row(y)[x];
                            changed += shown.Row(y)[x] != original.Row(y)[x];
                        }
                    EXPECT_EQ(differ, 0);
                    EXPECT_GT(changed, 100) << "the pieces reached the picture";
                    ++cases;
                }
    EXPECT_EQ(cases, 48);
    BusyState = saved;
}
