// The composite of pieces laid in one marking warp and merged pixel by pixel, against the same
// composite built from plain warps alone: each piece copied by one warp, its cover found by a
// second warp of its pixels as black over white, and the composite merged by the pixel-on-pixel
// warp. One table of pieces (turned, partly off the picture, larger than it, side by side on a
// pixel centre, overlapping) in every operation, sampling, mask and level, byte for byte, on one
// thread and on every core.
#include <gtest/gtest.h>

#include <QRect>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "pictools/piececomposite.h"
#include "pictures/pixelbuffer.h"

using namespace vantrel;

namespace {

// Pixels of a made-up pattern: some near white, some with a spare byte of 0 (no part of a masked
// piece).
PixelBuffer Pattern(int w, int h, uint32_t seed) {
    PixelBuffer b;
    EXPECT_TRUE(AllocPixels(b, w, h));
    uint32_t s = seed * 2654435761u + 1;
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            s = s * 1664525u + 1013904223u;
            uint32_t p = (s >> 8) & 0x00FFFFFFu;
            if ((s & 0x70) == 0) p = 0x00FDFEFFu;            // white enough to skip
            const bool hole = (x / 7 + y / 5 + int(seed)) % 9 == 0;
            b(x, y) = p | (hole ? 0u : kCoveredPixel);
        }
    return b;
}

// The composite as plain warps make it.
struct WarpedComposite {
    PixelBuffer c;
    void Start(int w, int h) {
        AllocPixels(c, w, h);
        std::fill(c.Data(), c.Data() + size_t(w) * size_t(h), 0x00FFFFFFu);
    }
    QRect Lay(PixelBuffer piece, const float cx[4], const float cy[4], bool masked, bool nearest, bool skipWhite) {
        const int dw = c.Width(), dh = c.Height();
        uint32_t* px = piece.Data();
        const size_t count = size_t(piece.Width()) * size_t(piece.Height());
        for (size_t i = 0; i < count; ++i) {
            const uint32_t p = px[i];
            bool part = !masked || (p & 0xFF000000u) != 0;
            if (skipWhite && (p & 0xFFu) >= 253 && ((p >> 8) & 0xFFu) >= 253 && ((p >> 16) & 0xFFu) >= 253) part = false;
            px[i] = (p & 0x00FFFFFFu) | (part ? kCoveredPixel : 0u);
        }
        const WarpStyle style{WarpPlace::Centred, true};
        const QRect reach = WarpReach(c, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3],
                                      WarpPlace::Centred, nearest);
        if (reach.isEmpty()) return {};
        WarpPixels(c, 0, 0, dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2], cy[2], cx[3], cy[3], 0, 1, 1, true, nearest,
                   false, &reach, style);
        PixelBuffer marks;
        AllocPixels(marks, reach.width(), reach.height());
        std::fill(marks.Data(), marks.Data() + size_t(reach.width()) * size_t(reach.height()), 0x00FFFFFFu);
        for (size_t i = 0; i < count; ++i) px[i] &= kCoveredPixel;
        WarpPixels(marks, -(reach.left() - 1), -(reach.top() - 1), dw, dh, piece, cx[0], cy[0], cx[1], cy[1], cx[2],
                   cy[2], cx[3], cy[3], 0, 1, 1, true, nearest, false, nullptr, style);
        for (int y = 1; y <= reach.height(); ++y)
            for (int x = 1; x <= reach.width(); ++x)
                if ((marks(x, y) & 0x00FFFFFFu) == 0) c(reach.left() + x - 1, reach.top() + y - 1) |= kCoveredPixel;
        return reach;
    }
    void Show(PixelBuffer& shown, const PixelBuffer& original, int16_t mode, float contrast, float brightness,
              bool nearest, const QRect& r) const {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) shown(x, y) = original(x, y);
        const float xr = float(c.Width() - 1), yb = float(c.Height() - 1);
        WarpPixels(shown, 0, 0, c.Width(), c.Height(), c, 0, 0, xr, 0, xr, yb, 0, yb, mode, contrast, brightness, true,
                   nearest, false, &r, WarpStyle{WarpPlace::Centred, true});
    }
};

struct Piece {
    int w, h;
    float cx[4], cy[4];   // the picture's corners in the piece's pixel centres
};

struct Layout {
    const char* name;
    int w, h;                  // the picture
    std::vector<Piece> pieces;
};

std::vector<Layout> Layouts() {
    return {
        {"one piece inside, turned", 53, 37, {{40, 30, {-10.3f, 45.2f, 52.7f, -3.1f}, {-8.6f, -14.1f, 40.4f, 45.9f}}}},
        {"a piece larger than the picture", 41, 29, {{90, 70, {12.5f, 70.25f, 70.25f, 12.5f}, {8.5f, 8.5f, 50.75f, 50.75f}}}},
        {"pieces side by side, the seam on a pixel centre",
         61,
         21,
         {{31, 21, {0, 60, 60, 0}, {0, 0, 20, 20}}, {31, 21, {-30, 30, 30, -30}, {0, 0, 20, 20}}}},
        {"pieces overlapping, partly off the picture",
         47,
         33,
         {{25, 25, {-4.4f, 36.1f, 36.1f, -4.4f}, {-6.2f, -6.2f, 30.3f, 30.3f}},
          {30, 18, {-20.6f, 27.9f, 27.9f, -20.6f}, {2.2f, 2.2f, 24.8f, 24.8f}},
          {1, 1, {-0.4f, 0.4f, 0.4f, -0.4f}, {-0.4f, -0.4f, 0.4f, 0.4f}}}},
        {"a picture one pixel high", 23, 1, {{9, 4, {-2.5f, 12.5f, 12.5f, -2.5f}, {1.5f, 1.5f, 1.5f, 1.5f}}}},
        // Rows enough for the warp to share them among threads.
        {"tall pieces overlapping",
         90,
         150,
         {{70, 120, {-5.5f, 80.2f, 74.1f, -12.3f}, {-9.1f, -2.6f, 131.7f, 125.4f}},
          {50, 160, {-30.5f, 48.5f, 48.5f, -30.5f}, {3.5f, 3.5f, 150.5f, 150.5f}}}},
    };
}

}  // namespace

TEST(PieceComposite, OneMarkingWarpAndAPixelPassGiveThePlainWarpsBytes) {
    struct Level {
        float contrast, brightness;
    };
    const Level levels[] = {{1, 1}, {1.35f, 0.6f}};
    int compared = 0;
    for (int threads : {1, 0}) {
        ScopedWorkerSlots threadScope(threads);
        for (const Layout& lay : Layouts())
            for (int flags = 0; flags < 8; ++flags) {
                const bool nearest = flags & 1, masked = flags & 2, skipWhite = flags & 4;
                for (int16_t mode : {int16_t(0), int16_t(1), int16_t(2), int16_t(3)})
                    for (const Level& lv : levels) {
                        SCOPED_TRACE(std::string(lay.name) + (nearest ? ", nearest" : ", bilinear") +
                                     (masked ? ", masked" : "") + (skipWhite ? ", white skipped" : "") + ", mode " +
                                     std::to_string(mode) + ", contrast " + std::to_string(lv.contrast) +
                                     ", threads " + std::to_string(threads));
                        const PixelBuffer original = Pattern(lay.w, lay.h, 99);
                        PieceComposite now;
                        ASSERT_TRUE(now.Start(lay.w, lay.h));
                        WarpedComposite then;
                        then.Start(lay.w, lay.h);
                        PixelBuffer shownNow = original, shownThen = original;
                        uint32_t seed = 1;
                        for (const Piece& p : lay.pieces) {
                            PixelBuffer piece = Pattern(p.w, p.h, seed++);
                            const QRect reachThen = then.Lay(piece, p.cx, p.cy, masked, nearest, skipWhite);
                            const QRect reachNow = now.Lay(piece, p.cx, p.cy, masked, nearest, skipWhite);
                            ASSERT_EQ(reachNow, reachThen);
                            if (reachNow.isEmpty()) continue;
                            now.Show(shownNow, original, mode, lv.contrast, lv.brightness, nearest, &reachNow);
                            then.Show(shownThen, original, mode, lv.contrast, lv.brightness, nearest, reachThen);
                        }
                        // The whole picture once more, merged over itself as ADRG merges it.
                        PixelBuffer selfNow = original, selfThen = original;
                        now.Show(selfNow, selfNow, mode, lv.contrast, lv.brightness, nearest);
                        then.Show(selfThen, selfThen, mode, lv.contrast, lv.brightness, nearest,
                                  QRect(1, 1, lay.w, lay.h));
                        int differ = 0, changed = 0;
                        for (int y = 1; y <= lay.h; ++y)
                            for (int x = 1; x <= lay.w; ++x) {
                                differ += shownNow(x, y) != shownThen(x, y);
                                differ += selfNow(x, y) != selfThen(x, y);
                                changed += selfNow(x, y) != original(x, y);
                            }
                        EXPECT_EQ(differ, 0);
                        EXPECT_GT(changed, 0) << "the pieces changed nothing: the comparison means nothing";
                        ++compared;
                    }
            }
    }
    EXPECT_EQ(compared, 2 * 6 * 8 * 4 * 2);
}

// The pixel pass alone against the pixel-on-pixel warp, over areas that meet the picture's edges,
// of pictures one pixel wide or high too.
TEST(PieceComposite, ThePixelPassIsThePixelOnPixelWarp) {
    for (QSize size : {QSize(37, 23), QSize(1, 9), QSize(9, 1), QSize(1, 1)})
        for (QRect area : {QRect(1, 1, 40, 30), QRect(3, 2, 5, 4), QRect(-2, -3, 6, 9)})
            for (int flags = 0; flags < 8; ++flags)
                for (int16_t mode : {int16_t(0), int16_t(1), int16_t(2), int16_t(3), int16_t(7)}) {
                    const bool nearest = flags & 1, masked = flags & 2;
                    // Values as they are (the pass then merges as nearest samples do) or not.
                    const float contrast = flags & 4 ? 1.0f : 0.8f, brightness = flags & 4 ? 1.0f : 1.3f;
                    SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " mode " +
                                 std::to_string(mode) + (nearest ? " nearest" : " bilinear") + (masked ? " masked" : "") +
                                 " contrast " + std::to_string(contrast));
                    const PixelBuffer source = Pattern(size.width(), size.height(), 5);
                    const PixelBuffer under = Pattern(size.width(), size.height(), 6);
                    PixelBuffer warped = under, passed = under;
                    const float xr = float(size.width() - 1), yb = float(size.height() - 1);
                    WarpPixels(warped, 0, 0, size.width(), size.height(), source, 0, 0, xr, 0, xr, yb, 0, yb, mode,
                               contrast, brightness, true, nearest, false, &area, WarpStyle{WarpPlace::Centred, masked});
                    MergePixelOnPixel(passed, source, area, mode, contrast, brightness, nearest, masked);
                    for (int y = 1; y <= size.height(); ++y)
                        for (int x = 1; x <= size.width(); ++x) ASSERT_EQ(passed(x, y), warped(x, y)) << x << "," << y;
                }
}

// Stop (BusyState 0) before the composite is shown, as a merge stopped while laying a piece shows
// what it laid: every pixel of the area takes the merge, none below the first 32 rows is left
// with the picture's own pixels over the pieces laid before.
TEST(PieceComposite, AStoppedMergeShowsTheWholeArea) {
    const int saved = BusyState;
    BusyState = 1;
    const PixelBuffer original = Pattern(80, 120, 3);
    PieceComposite composite;
    ASSERT_TRUE(composite.Start(80, 120));
    PixelBuffer piece = Pattern(60, 100, 4);
    const float cx[4] = {-5.5f, 70.5f, 70.5f, -5.5f}, cy[4] = {-4.5f, -4.5f, 110.5f, 110.5f};
    const QRect reach = composite.Lay(piece, cx, cy, false, false, false);
    ASSERT_GT(reach.height(), 64);
    PixelBuffer running = original, stopped = original;
    composite.Show(running, original, 2, 1, 1, false, &reach);
    BusyState = 0;
    composite.Show(stopped, original, 2, 1, 1, false, &reach);
    BusyState = saved;
    int differ = 0, changed = 0;
    for (int y = 1; y <= 120; ++y)
        for (int x = 1; x <= 80; ++x) {
            differ += stopped(x, y) != running(x, y);
            changed += y > 40 && running(x, y) != original(x, y);
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(changed, 1000);
}
