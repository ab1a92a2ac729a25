#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRect>

#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/busy.h"
#include "core/parallel.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/pixelbuffer.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Runs warps inside a task (the warp stops at row 32 when no task runs) and restores the state.
struct TaskScope {
    TaskScope() {
        BusyState = 1;
        ScriptedUi().Clear();
        ScriptedUi().yieldAction = nullptr;
    }
    ~TaskScope() {
        BusyState = 0;
        ScriptedUi().yieldAction = nullptr;
    }
};

// Whole-buffer warp of a w x h source onto a w x h rectangle through its corner pixels.
void IdentityWarp(PixelBuffer& dst, const PixelBuffer& src, int16_t op, float contrast, float brightness,
                  bool nearest, bool skipWhite) {
    const float w = static_cast<float>(src.Width() - 1), h = static_cast<float>(src.Height() - 1);
    WarpPixels(dst, 0, 0, dst.Width(), dst.Height(), src, 0, 0, w, 0, w, h, 0, h, op, contrast, brightness, true,
               nearest, skipWhite);
}

uint32_t Bgr(int b, int g, int r, int spare = 0) {
    return static_cast<uint32_t>(spare) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

}  // namespace

TEST(PixelBuffer, AllocPixelsAcceptsSidesOneToTwelveThousand) {
    struct Case {
        int w, h;
        bool ok;
    } cases[] = {{1, 1, true},   {12000, 1, true}, {1, 12000, true},  {3, 2, true},    {0, 5, false},
                 {5, 0, false},  {12001, 1, false}, {1, 12001, false}, {-3, 4, false}, {4, -1, false}};
    for (const Case& c : cases) {
        PixelBuffer b = FilledBuffer(2, 3, 0x00ABCDEF);
        const bool ok = AllocPixels(b, c.w, c.h);
        EXPECT_EQ(ok, c.ok) << c.w << " x " << c.h;
        if (ok) {
            EXPECT_EQ(b.Width(), c.w);
            EXPECT_EQ(b.Height(), c.h);
            EXPECT_EQ(b(1, 1), 0u);
            EXPECT_EQ(b(c.w, c.h), 0u);
        } else {
            ASSERT_EQ(b.Width(), 2) << "unchanged on failure";
            ASSERT_EQ(b.Height(), 3);
            EXPECT_EQ(b(2, 3), 0x00ABCDEFu);
        }
    }
}

TEST(PixelBuffer, MemoryIsTopDownRowsOfBlueGreenRedSpare) {
    PixelBuffer b = MakeBuffer(3, 2, [](int x, int y) { return Bgr(x, y, 9, 7); });
    const auto* bytes = reinterpret_cast<const uint8_t*>(b.Data());
    // Pixel (2, 2): row 2 follows row 1 without gaps.
    const uint8_t* p = bytes + (1 * 3 + 1) * 4;
    EXPECT_EQ(p[0], 2);  // blue
    EXPECT_EQ(p[1], 2);  // green
    EXPECT_EQ(p[2], 9);  // red
    EXPECT_EQ(p[3], 7);  // spare
    EXPECT_EQ(b.Stride(), 12u);
}

TEST(PixelBuffer, SwapRgbExchangesRedAndBlue) {
    EXPECT_EQ(SwapRgb(0x00112233u), 0x00332211u);
    EXPECT_EQ(SwapRgb(SwapRgb(0x00A1B2C3u)), 0x00A1B2C3u);
    EXPECT_EQ(SwapRgb(0xFF112233u), 0x00332211u) << "the top byte is dropped";
    EXPECT_EQ(SwapRgb(0x000000FFu), 0x00FF0000u);
}

// ---------------------------------------------------------------------------------------------
// WarpPixels

TEST(WarpPixels, IdentityCopiesPixelForPixelNearestAndBilinear) {
    TaskScope task;
    const PixelBuffer src = MakeBuffer(7, 5, [](int x, int y) { return Bgr(x * 30, y * 40, x * y, 0x55); });
    for (bool nearest : {true, false}) {
        PixelBuffer dst = FilledBuffer(7, 5, Bgr(1, 2, 3, 0xAB));
        IdentityWarp(dst, src, 0, 1, 1, nearest, false);
        for (int y = 1; y <= 5; ++y)
            for (int x = 1; x <= 7; ++x)
                ASSERT_EQ(dst(x, y), (src(x, y) & 0x00FFFFFFu) | 0xAB000000u)
                    << "nearest " << nearest << " at " << x << "," << y;
    }
}

TEST(WarpPixels, MergeCases) {
    TaskScope task;
    struct Case {
        const char* name;
        uint32_t src, dst;
        int16_t op;
        float contrast, brightness;
        bool nearest, skipWhite;
        uint32_t expected;
    } cases[] = {
        {"copy nearest, spare byte kept", Bgr(0x30, 0x20, 0x10, 0x55), Bgr(0, 0, 0, 0xAB), 0, 1, 1, true, false,
         Bgr(0x30, 0x20, 0x10, 0xAB)},
        {"copy bilinear", Bgr(0x30, 0x20, 0x10, 0x55), Bgr(0, 0, 0, 0xAB), 0, 1, 1, false, false,
         Bgr(0x30, 0x20, 0x10, 0xAB)},
        {"nearest ignores contrast", Bgr(100, 150, 200), 0, 0, 2, 1, true, false, Bgr(100, 150, 200)},
        {"bilinear contrast 2 (272 clamps)", Bgr(100, 150, 200), 0, 0, 2, 1, false, false, Bgr(72, 172, 255)},
        {"bilinear -3 stores 0", Bgr(0, 0, 0), Bgr(9, 9, 9), 0, 1, 1.0f - 3.0f / 128, false, false, Bgr(0, 0, 0)},
        {"bilinear 300 stores 255", Bgr(255, 255, 255), 0, 0, 1, 1.0f + 45.0f / 128, false, false,
         Bgr(255, 255, 255)},
        {"unknown operation copies", Bgr(5, 6, 7), Bgr(50, 60, 70), 9, 1, 1, true, false, Bgr(5, 6, 7)},
        {"add weight 1 replaces", Bgr(200, 100, 150), Bgr(10, 20, 30), 1, 1, 2, true, false, Bgr(200, 100, 150)},
        {"add weight 1/2: mean, halves to even", Bgr(255, 253, 100), Bgr(0, 0, 100), 1, 1, 1, true, false,
         Bgr(128, 126, 100)},
        {"add weight 0 keeps", Bgr(200, 100, 150), Bgr(10, 20, 30), 1, 1, 0, true, false, Bgr(10, 20, 30)},
        {"add negative weight keeps", Bgr(200, 100, 150), Bgr(10, 20, 30), 1, 1, -1, true, false, Bgr(10, 20, 30)},
        {"add weight above 1 clamps", Bgr(200, 100, 150), Bgr(10, 20, 30), 1, 1, 5, true, false,
         Bgr(200, 100, 150)},
        {"multiply by white keeps", Bgr(255, 255, 255), Bgr(10, 20, 30, 0x11), 2, 1, 1, true, false,
         Bgr(10, 20, 30, 0x11)},
        {"multiply by black gives black", Bgr(0, 0, 0), Bgr(10, 20, 30), 2, 1, 1, true, false, Bgr(0, 0, 0)},
        {"multiply rounds", Bgr(128, 128, 128), Bgr(255, 3, 100), 2, 1, 1, true, false, Bgr(128, 2, 50)},
        {"bitwise AND", Bgr(0x0F, 0xFF, 0x00), Bgr(0x3C, 0x3C, 0x3C), 3, 1, 1, true, false, Bgr(0x0C, 0x3C, 0x00)},
        {"bitwise AND bilinear", Bgr(0x0F, 0xF0, 0x33), Bgr(0x3C, 0x3C, 0x3C), 3, 1, 1, false, false,
         Bgr(0x0C, 0x30, 0x30)},
        {"skip white at 253", Bgr(253, 253, 253), Bgr(1, 2, 3), 0, 1, 1, true, true, Bgr(1, 2, 3)},
        {"skip white, bilinear too", Bgr(255, 254, 253), Bgr(1, 2, 3), 0, 1, 1, false, true, Bgr(1, 2, 3)},
        {"252 is not white", Bgr(252, 255, 255), Bgr(1, 2, 3), 0, 1, 1, true, true, Bgr(252, 255, 255)},
        {"skip white off writes white", Bgr(255, 255, 255), Bgr(1, 2, 3), 0, 1, 1, true, false,
         Bgr(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const PixelBuffer src = FilledBuffer(3, 3, c.src);
        PixelBuffer dst = FilledBuffer(3, 3, c.dst);
        IdentityWarp(dst, src, c.op, c.contrast, c.brightness, c.nearest, c.skipWhite);
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x)
                ASSERT_EQ(dst(x, y), c.expected) << c.name << " at " << x << "," << y << std::hex
                                                 << " got 0x" << dst(x, y) << " want 0x" << c.expected;
    }
}

TEST(WarpPixels, InterpolatedHalvesRoundToEven) {
    TaskScope task;
    // Every destination pixel samples halfway between source columns 1 and 2: blue between
    // left and right, green between left and 0.
    struct Case {
        int left, right, blue, green;
    } cases[] = {{126, 127, 126, 63}, {127, 128, 128, 64}, {0, 1, 0, 0}, {1, 2, 2, 0}, {3, 0, 2, 2}};
    for (const Case& c : cases) {
        const PixelBuffer src =
            MakeBuffer(2, 2, [&](int x, int) { return x == 1 ? Bgr(c.left, c.left, 0) : Bgr(c.right, 0, 0); });
        PixelBuffer dst = FilledBuffer(2, 2, 0);
        WarpPixels(dst, 0, 0, 2, 2, src, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0, 0, 1, 1, true, false, false);
        EXPECT_EQ(static_cast<int>(dst(1, 1) & 0xFF), c.blue) << c.left << " / " << c.right;
        EXPECT_EQ(static_cast<int>((dst(2, 2) >> 8) & 0xFF), c.green) << c.left << " / 0";
    }
}

TEST(WarpPixels, RectangleClippedToDestination) {
    TaskScope task;
    const PixelBuffer src = MakeBuffer(6, 6, [](int x, int y) { return Bgr(x, y, 0); });
    PixelBuffer dst = FilledBuffer(4, 4, 0x00FFFFFF);
    // A 6 x 6 rectangle starting two pixels above and left of the destination.
    WarpPixels(dst, -2, -2, 6, 6, src, 0, 0, 5, 0, 5, 5, 0, 5, 0, 1, 1, true, true, false);
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x) ASSERT_EQ(dst(x, y), Bgr(x + 2, y + 2, 0)) << x << "," << y;

    // Entirely outside: nothing written.
    PixelBuffer untouched = FilledBuffer(4, 4, 0x00123456);
    WarpPixels(untouched, 4, 0, 3, 3, src, 0, 0, 5, 0, 5, 5, 0, 5, 0, 1, 1, true, true, false);
    WarpPixels(untouched, 0, -10, 3, 3, src, 0, 0, 5, 0, 5, 5, 0, 5, 0, 1, 1, true, true, false);
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x) ASSERT_EQ(untouched(x, y), 0x00123456u);
}

TEST(WarpPixels, PointsOutsideTheSourceAreNotDrawn) {
    TaskScope task;
    const PixelBuffer src = FilledBuffer(4, 4, Bgr(9, 9, 9));
    PixelBuffer dst = FilledBuffer(8, 8, 0);
    // The source quadrilateral is twice the source: only the upper-left quarter maps inside.
    WarpPixels(dst, 0, 0, 8, 8, src, 0, 0, 7, 0, 7, 7, 0, 7, 0, 1, 1, true, true, false);
    for (int y = 1; y <= 8; ++y)
        for (int x = 1; x <= 8; ++x) ASSERT_EQ(dst(x, y), (x <= 4 && y <= 4) ? Bgr(9, 9, 9) : 0u) << x << "," << y;
}

// A masked bilinear warp (centred placement, the one that masks) blends the covered pixels around
// a sample only: with one pixel of a 2 x 2 source uncovered (white) and the others covered (black),
// every pixel written is black, whichever corner the uncovered one is.
TEST(WarpPixels, MaskedBilinearBlendsCoveredPixelsOnly) {
    TaskScope task;
    constexpr uint32_t kUntouched = 0x5A123456u;
    struct Case {
        const char* what;
        int x, y;  // the uncovered pixel, 1-based
    } cases[] = {{"north-west", 1, 1}, {"north-east", 2, 1}, {"south-west", 1, 2}, {"south-east", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelBuffer src =
            MakeBuffer(2, 2, [&](int x, int y) { return x == c.x && y == c.y ? 0x00FFFFFFu : kCoveredPixel; });
        PixelBuffer dst = FilledBuffer(24, 24, kUntouched);
        WarpPixels(dst, 0, 0, 24, 24, src, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 1, true, false, false, nullptr,
                   WarpStyle{WarpPlace::Centred, true});
        int black = 0;
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 24; ++x) {
                const uint32_t p = dst(x, y);
                ASSERT_TRUE(p == kUntouched || p == (kUntouched & 0xFF000000u)) << x << "," << y << " " << std::hex << p;
                black += p != kUntouched;
            }
        EXPECT_GT(black, 24 * 24 / 2);
    }
}

TEST(WarpPixels, StopsAtFirstEmptyRowAfterTheShape) {
    TaskScope task;
    const PixelBuffer src = FilledBuffer(3, 3, Bgr(7, 7, 7));
    // A crossed quadrilateral: at v = 0 and v = 1 the row crosses the source, in between it misses.
    // Rows v <= 0.1 are drawn; rows v >= 0.9 would be inside too but come after an empty row.
    PixelBuffer dst = FilledBuffer(21, 21, 0);
    WarpPixels(dst, 0, 0, 21, 21, src, -1, 1, 19, 1, -1, 1, 19, 1, 0, 1, 1, true, true, false);
    auto rowDrawn = [&](int y) {
        for (int x = 1; x <= 21; ++x)
            if (dst(x, y) != 0) return true;
        return false;
    };
    EXPECT_TRUE(rowDrawn(1));
    EXPECT_TRUE(rowDrawn(3));
    EXPECT_FALSE(rowDrawn(11));
    EXPECT_FALSE(rowDrawn(21)) << "rows after the first empty row are not drawn";

    // A quadrilateral starting above the source: the empty rows before it are scanned until the
    // shape is reached (source row sy = 7 v - 4, inside from v = 5/7 on, rows 16..21).
    PixelBuffer late = FilledBuffer(21, 21, 0);
    WarpPixels(late, 0, 0, 21, 21, src, 0, -5, 2, -5, 2, 2, 0, 2, 0, 1, 1, true, true, false);
    for (int y = 1; y <= 21; ++y) {
        bool any = false;
        for (int x = 1; x <= 21; ++x) any = any || late(x, y) != 0;
        EXPECT_EQ(any, y >= 16) << "row " << y;
    }
}

TEST(WarpPixels, CancellationIsLookedAtEvery32Rows) {
    TaskScope task;
    const PixelBuffer src = FilledBuffer(4, 100, Bgr(1, 1, 1));
    PixelBuffer dst = FilledBuffer(4, 100, 0);
    int yields = 0;
    ScriptedUi().yieldAction = [&] {
        ++yields;
        BusyState = 0;  // the user stops the task
    };
    WarpPixels(dst, 0, 0, 4, 100, src, 0, 0, 3, 0, 3, 99, 0, 99, 0, 1, 1, false, true, false);
    EXPECT_EQ(dst(4, 32), Bgr(1, 1, 1));
    EXPECT_EQ(dst(1, 33), 0u) << "stopped after row 32";
    EXPECT_GE(yields, 1);

    // Without a running task the warp stops at the first check, row 32.
    BusyState = 0;
    ScriptedUi().yieldAction = nullptr;
    PixelBuffer idle = FilledBuffer(4, 100, 0);
    WarpPixels(idle, 0, 0, 4, 100, src, 0, 0, 3, 0, 3, 99, 0, 99, 0, 1, 1, true, true, false);
    EXPECT_EQ(idle(1, 32), Bgr(1, 1, 1));
    EXPECT_EQ(idle(1, 33), 0u);
}

TEST(WarpPixels, DegenerateArgumentsDoNothingOrSampleAnEdge) {
    TaskScope task;
    const PixelBuffer src = MakeBuffer(3, 3, [](int x, int y) { return Bgr(x, y, 1); });
    PixelBuffer empty;
    PixelBuffer dst = FilledBuffer(3, 3, 0);
    WarpPixels(dst, 0, 0, 3, 3, empty, 0, 0, 2, 0, 2, 2, 0, 2, 0, 1, 1, true, true, false);
    WarpPixels(empty, 0, 0, 3, 3, src, 0, 0, 2, 0, 2, 2, 0, 2, 0, 1, 1, true, true, false);
    WarpPixels(dst, 0, 0, 0, 3, src, 0, 0, 2, 0, 2, 2, 0, 2, 0, 1, 1, true, true, false);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    WarpPixels(dst, 0, 0, 3, 3, src, nan, 0, nan, 0, 2, 2, 0, 2, 0, 1, 1, true, false, false);
    EXPECT_EQ(dst(1, 1), 0u);
    // One column wide: samples the left edge.
    WarpPixels(dst, 0, 0, 1, 3, src, 0, 0, 2, 0, 2, 2, 0, 2, 0, 1, 1, true, true, false);
    EXPECT_EQ(dst(1, 3), Bgr(1, 3, 1));
    EXPECT_EQ(dst(2, 3), 0u);
}

// ---------------------------------------------------------------------------------------------
// Surfaces, bitmaps, clipboard

TEST(PixelTransfer, PictureToPixelsTopDownAndBottomUp) {
    QImage img(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) img.setPixel(x, y, qRgb(10 * x, 100 + y, 200));
    PixelBuffer b;
    ASSERT_TRUE(PictureToPixels(img, b, false));
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b(3, 1), 0x00146400u | 200u) << "0x00RRGGBB, spare byte 0";
    EXPECT_EQ(b(1, 2), 0x00006500u | 200u);
    ASSERT_TRUE(PictureToPixels(img, b, true));
    EXPECT_EQ(b(1, 1), 0x00006500u | 200u) << "row 1 is the bottom row";

    PixelBuffer keep = FilledBuffer(1, 1, 5);
    EXPECT_FALSE(PictureToPixels(QImage(12001, 1, QImage::Format_RGB32), keep, false));
    EXPECT_EQ(keep.Width(), 1);
}

TEST(PixelTransfer, PixelsToPictureWithRasterOperations) {
    const PixelBuffer b = FilledBuffer(2, 2, 0x00F0F00F);
    struct Case {
        int32_t rop;
        uint32_t expected;
    } cases[] = {{0, 0x00F0F00F},
                 {rop::SrcCopy, 0x00F0F00F},
                 {rop::SrcAnd, 0x00F0F00F & 0x003C3C3C},
                 {rop::SrcPaint, 0x00F0F00F | 0x003C3C3C},
                 {rop::SrcInvert, (0x00F0F00F ^ 0x003C3C3C)},
                 {rop::NotSrcCopy, (~0x00F0F00Fu) & 0x00FFFFFF},
                 {rop::SrcErase, 0x00F0F00F & ~0x003C3C3Cu & 0x00FFFFFF},
                 {rop::DstInvert, (~0x003C3C3Cu) & 0x00FFFFFF},
                 {rop::Blackness, 0},
                 {rop::Whiteness, 0x00FFFFFF}};
    for (const Case& c : cases) {
        QImage surface(3, 3, QImage::Format_RGB32);
        surface.fill(0xFF3C3C3Cu);
        int32_t op = c.rop;
        ASSERT_TRUE(PixelsToPicture(surface, b, op));
        EXPECT_EQ(surface.pixel(1, 1) & 0x00FFFFFFu, c.expected) << std::hex << c.rop;
        EXPECT_EQ(surface.pixel(2, 2), 0xFF3C3C3Cu) << "outside the buffer";
        if (c.rop == 0) {
            EXPECT_EQ(op, 13369376) << "0 is written back as SRCCOPY";
        }
    }
    QImage small(1, 1, QImage::Format_RGB32);
    int32_t op = 0;
    EXPECT_TRUE(PixelsToPicture(small, b, op)) << "clipped to the surface";
    EXPECT_FALSE(PixelsToPicture(small, PixelBuffer{}, op));
}

TEST(PixelTransfer, BitmapRoundTripAndCapture) {
    QImage img(5, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(x * 50, y * 60, 7));
    // Height 0 ignores x, y and width: the whole surface.
    BitmapPtr whole(PictureToBitmap(img, nullptr, 3, 3, 1, 0));
    ASSERT_TRUE(whole);
    EXPECT_EQ(BitmapWidth(whole.get()), 5);
    EXPECT_EQ(BitmapHeight(whole.get()), 4);
    EXPECT_EQ(BitmapBpp(whole.get()), 24);
    // FreeImage keeps rows bottom-up: scan line 0 is the bottom row.
    RGBQUAD c;
    FreeImage_GetPixelColor(whole.get(), 4, 0, &c);
    EXPECT_EQ(c.rgbRed, 200);
    EXPECT_EQ(c.rgbGreen, 180);

    PixelBuffer b;
    ASSERT_TRUE(BitmapToPixels(whole.get(), b, false));
    EXPECT_EQ(b(5, 4), 0x00C8B407u);
    ASSERT_TRUE(BitmapToPixels(whole.get(), b, true));
    EXPECT_EQ(b(5, 1), 0x00C8B407u);

    QImage shown(1, 1, QImage::Format_RGB32);
    ASSERT_TRUE(BitmapToPicture(shown, whole.get()));
    EXPECT_EQ(shown.size(), img.size());
    EXPECT_EQ(shown, img);

    // A part of the surface; what lies outside stays white. The old bitmap is freed first.
    FIBITMAP* part = PictureToBitmap(img, whole.release(), 4, 3, 2, 2);
    ASSERT_NE(part, nullptr);
    QImage back = BitmapToImage(part);
    EXPECT_EQ(back.pixel(0, 0), img.pixel(4, 3));
    EXPECT_EQ(back.pixel(1, 1), 0xFFFFFFFFu);
    UnloadBitmap(part);
    EXPECT_EQ(part, nullptr);

    EXPECT_FALSE(BitmapToPicture(shown, nullptr));
    EXPECT_EQ(shown.pixel(0, 0), 0xFFFFFFFFu) << "cleared on failure";
    EXPECT_FALSE(BitmapToPixels(nullptr, b, false));
}

// A picture many rows of pieces long, whole and in parts reaching past its edges, on one thread and
// on several: every pixel where FreeImage says it is, white beyond the picture, the rows' padding
// white too (as the bitmap was before the rows were shared among threads).
TEST(PixelTransfer, ImageToBitmapOfALargePictureOnAnyNumberOfThreads) {
    const int w = 301, h = 700;  // 301 x 3 bytes: padded rows; several pieces of rows
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb((x * 7 + y) & 255, (y * 3) & 255, (x ^ y) & 255));
    struct Part {
        int x, y, width, height;
    };
    for (const Part& part : {Part{0, 0, w, h}, Part{-5, 40, 120, 690}, Part{250, -10, 80, 300}, Part{w, h, 3, 2}}) {
        for (const int threads : {1, 4}) {
            ScopedWorkerSlots workers(threads);
            BitmapPtr dib(ImageToBitmap(img, part.x, part.y, part.width, part.height));
            ASSERT_TRUE(dib);
            ASSERT_EQ(BitmapWidth(dib.get()), part.width);
            ASSERT_EQ(BitmapHeight(dib.get()), part.height);
            const unsigned pitch = FreeImage_GetPitch(dib.get());
            int wrong = 0;
            for (int r = 0; r < part.height; ++r) {
                const BYTE* line = FreeImage_GetScanLine(dib.get(), part.height - 1 - r);
                for (int c = 0; c < part.width; ++c) {
                    const int sx = part.x + c, sy = part.y + r;
                    const QRgb want = sx >= 0 && sx < w && sy >= 0 && sy < h ? img.pixel(sx, sy) : 0xFFFFFFFFu;
                    const BYTE* d = line + 3 * c;
                    wrong += d[FI_RGBA_RED] != qRed(want) || d[FI_RGBA_GREEN] != qGreen(want) ||
                             d[FI_RGBA_BLUE] != qBlue(want);
                }
                for (unsigned k = 3u * static_cast<unsigned>(part.width); k < pitch; ++k) wrong += line[k] != 255;
            }
            EXPECT_EQ(wrong, 0) << part.x << "," << part.y << " " << part.width << " x " << part.height << ", "
                                << threads << " threads";
        }
    }
}

// True-colour bitmaps are read row by row on several threads: every pixel lands where FreeImage
// says it is, for padded 24-bit rows and 32-bit ones (alpha dropped), either way up.
TEST(PixelTransfer, BitmapToPixelsReadsTrueColourBitmapsWhole) {
    for (const unsigned bpp : {24u, 32u}) {
        const int w = 301, h = 700;  // 301 x 3 bytes: rows padded; several pieces of rows
        FIBITMAP* bmp = FreeImage_Allocate(w, h, static_cast<int>(bpp));
        ASSERT_NE(bmp, nullptr);
        uint32_t seed = 12345;
        for (int y = 0; y < h; ++y) {
            BYTE* line = FreeImage_GetScanLine(bmp, y);
            for (unsigned i = 0; i < static_cast<unsigned>(w) * (bpp / 8); ++i) {
                seed = seed * 1664525u + 1013904223u;
                line[i] = static_cast<BYTE>(seed >> 24);
            }
        }
        for (const bool bottomUp : {false, true}) {
            PixelBuffer b;
            ASSERT_TRUE(BitmapToPixels(bmp, b, bottomUp));
            ASSERT_EQ(b.Width(), w);
            ASSERT_EQ(b.Height(), h);
            int wrong = 0;
            for (int y = 1; y <= h; ++y)
                for (int x = 1; x <= w; ++x) {
                    RGBQUAD c;
                    const int line = bottomUp ? y - 1 : h - y;
                    FreeImage_GetPixelColor(bmp, static_cast<unsigned>(x - 1), static_cast<unsigned>(line), &c);
                    const uint32_t want = (uint32_t{c.rgbRed} << 16) | (uint32_t{c.rgbGreen} << 8) | c.rgbBlue;
                    wrong += b(x, y) != want;
                }
            EXPECT_EQ(wrong, 0) << bpp << " bits, bottomUp " << bottomUp;
        }
        FreeImage_Unload(bmp);
    }
}

TEST(PixelTransfer, BitmapToPixelsConvertsPaletteBitmaps) {
    FIBITMAP* pal = FreeImage_Allocate(2, 1, 8);
    ASSERT_NE(pal, nullptr);
    RGBQUAD* p = FreeImage_GetPalette(pal);
    p[0] = {10, 20, 30, 0};  // blue, green, red
    p[1] = {200, 100, 50, 0};
    BYTE* line = FreeImage_GetScanLine(pal, 0);
    line[0] = 1;
    line[1] = 0;
    PixelBuffer b;
    ASSERT_TRUE(BitmapToPixels(pal, b, false));
    EXPECT_EQ(b(1, 1), 0x003264C8u);
    EXPECT_EQ(b(2, 1), 0x001E140Au);
    FreeImage_Unload(pal);
}

TEST(PixelTransfer, StretchPictureCopiesAndShrinks) {
    QImage src(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.setPixel(x, y, qRgb(x * 60, y * 60, 0));
    QImage dst(4, 4, QImage::Format_RGB32);
    dst.fill(Qt::white);
    StretchPicture(src, dst, 0, 0, 4, 4, 0, 0, 4, 4, rop::SrcCopy);
    EXPECT_EQ(dst, src);
    QImage half(2, 2, QImage::Format_RGB32);
    half.fill(Qt::white);
    StretchPicture(src, half, 0, 0, 4, 4, 0, 0, 2, 2, rop::SrcCopy);
    EXPECT_EQ(half.pixel(1, 1), src.pixel(2, 2));
    StretchPicture(src, half, 0, 0, 4, 4, 5, 5, 2, 2, rop::SrcCopy);  // outside: ignored
}

TEST(PixelTransfer, CommitPictureMakesTheDrawingPermanent) {
    QImage drawn(3, 3, QImage::Format_RGB32);
    drawn.fill(Qt::red);
    QImage background;
    CommitPicture(drawn, background);
    EXPECT_EQ(background, drawn);

    // The picture window's own rebuild runs instead.
    int picSets = 0;
    QImage other;
    CommitPicture(drawn, other, [&] { ++picSets; });
    EXPECT_EQ(picSets, 1);
    EXPECT_TRUE(other.isNull());
}

TEST(PixelTransfer, ClipboardCopyKeepsTextAndPasteNeedsABitmap) {
    QClipboard* cb = QGuiApplication::clipboard();
    cb->setText(QStringLiteral("georeferência"));

    // Only text on the clipboard: paste changes nothing.
    QImage surface(2, 2, QImage::Format_RGB32);
    surface.fill(Qt::blue);
    int calls = 0;
    EXPECT_FALSE(PasteClipboardPicture(surface, [&] { ++calls; }, [&] { ++calls; }));
    EXPECT_EQ(surface.pixel(0, 0), QColor(Qt::blue).rgb());
    EXPECT_EQ(calls, 0);

    QImage picture(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) picture.setPixel(x, y, qRgb(x * 40, y * 40, 99));
    CopyPictureToClipboard(picture, 2, 2, 3, 0);  // height 0: the whole surface
    EXPECT_EQ(cb->text(), QStringLiteral("georeferência")) << "the text stays";
    ASSERT_TRUE(cb->mimeData()->hasImage());
    EXPECT_EQ(cb->image().convertToFormat(QImage::Format_RGB32), picture);

    EXPECT_TRUE(PasteClipboardPicture(surface, [&] { ++calls; }, [&] { ++calls; }));
    EXPECT_EQ(surface, picture) << "the box takes the bitmap's size";
    EXPECT_EQ(calls, 2);

    CopyPictureToClipboard(picture, 1, 1, 2, 2);
    EXPECT_EQ(cb->image().size(), QSize(2, 2));
    EXPECT_EQ(cb->image().pixel(0, 0), picture.pixel(1, 1));
    cb->clear();
}

TEST(PixelTransfer, PaintIconDrawsAtItsOwnSize) {
    QImage surface(8, 8, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QImage icon(2, 2, QImage::Format_RGB32);
    icon.fill(Qt::black);
    PaintIcon(surface, icon, 3, 4);
    EXPECT_EQ(surface.pixel(3, 4), QColor(Qt::black).rgb());
    EXPECT_EQ(surface.pixel(4, 5), QColor(Qt::black).rgb());
    EXPECT_EQ(surface.pixel(5, 4), QColor(Qt::white).rgb());
}

// ---------------------------------------------------------------------------------------------
// The picture-box forms

TEST(PictureBoxTransfer, BufferBitmapAndClipboardThroughABox) {
    PictureBox box;
    box.resize(6, 4);
    box.Scale(0, 0, 100, 100);  // a user scale: the transfers go back to pixels
    const PixelBuffer b = MakeBuffer(6, 4, [](int x, int y) { return Bgr(x * 20, y * 30, 5); });
    int32_t op = 0;
    ASSERT_TRUE(PixelsToPicture(box, b, op));
    EXPECT_EQ(op, rop::SrcCopy);
    EXPECT_EQ(box.ScaleMode(), scalemode::Pixels);
    EXPECT_TRUE(box.AutoRedraw());
    PixelBuffer back;
    ASSERT_TRUE(PictureToPixels(box, back, false));
    EXPECT_EQ(back.Width(), 6);
    EXPECT_EQ(back(6, 4), b(6, 4));

    // Capture, then show a bitmap of another size: the box takes its size.
    BitmapPtr capture(PictureToBitmap(box, nullptr, 0, 0, 0, 0));
    ASSERT_TRUE(capture);
    EXPECT_EQ(BitmapWidth(capture.get()), 6);
    BitmapPtr other(AllocBitmap(9, 7));
    ASSERT_TRUE(BitmapToPicture(box, other.get()));
    EXPECT_EQ(box.PixelWidth(), 9);
    EXPECT_EQ(box.PixelHeight(), 7);
    EXPECT_EQ(box.image().pixel(8, 6), 0xFFFFFFFFu);
    EXPECT_FALSE(BitmapToPicture(box, nullptr));

    // Commit: the drawn image becomes the background picture.
    ASSERT_TRUE(BitmapToPicture(box, capture.get()));
    CommitPicture(box);
    EXPECT_EQ(box.Picture().size(), QSize(6, 4));
    EXPECT_EQ(box.Picture().pixel(5, 3), box.image().pixel(5, 3));

    // Clipboard round trip through the box.
    const std::string saved = TempPath("box.bmp");
    ASSERT_TRUE(SaveImageFile(box, nullptr, saved, true));
    BitmapPtr reread(LoadImageFile(saved));
    EXPECT_EQ(BitmapToImage(reread.get()), box.image());

    CopyPictureToClipboard(box, 0, 0, 0, 0);
    PictureBox target;
    target.resize(2, 2);
    int picSets = 0, picCls = 0;
    ASSERT_TRUE(PasteClipboardPicture(target, [&] {
        ++picSets;
        EXPECT_EQ(target.image().size(), QSize(6, 4)) << "the box has the pasted size when PicSet runs";
    }, [&] { ++picCls; }));
    EXPECT_EQ(picSets, 1);
    EXPECT_EQ(picCls, 1);
    EXPECT_FALSE(target.AutoSize());
    EXPECT_TRUE(target.Picture().isNull());
    QGuiApplication::clipboard()->clear();
}

// A warp clipped to what its quadrilateral reaches gives the very pixels of the whole warp, for
// quadrilaterals inside, across and outside the source, rotated, mirrored and degenerate.
TEST(WarpReach, ClippedWarpEqualsTheWholeWarp) {
    const PixelBuffer source = MakeBuffer(121, 121, [](int x, int y) { return uint32_t(x * 977 + y * 131) & 0xFFFFFF; });
    const PixelBuffer base = MakeBuffer(300, 200, [](int x, int y) { return uint32_t(x ^ (y << 8)) & 0xFFFFFF; });
    struct Case {
        const char* what;
        float q[8];
    } cases[] = {
        {"the source spread over the picture", {0, 0, 120, 0, 120, 120, 0, 120}},
        {"one degree of ten", {-240, -120, 960, -110, 970, 1080, -230, 1090}},
        {"rotated", {-300, 40, 500, -200, 700, 600, -100, 800}},
        {"mirrored", {120, 0, 0, 0, 0, 120, 120, 120}},
        {"entirely outside", {500, 500, 900, 500, 900, 900, 500, 900}},
        {"a line", {0, 60, 120, 60, 120, 60, 0, 60}},
    };
    BusyState = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool nearest : {true, false}) {
            PixelBuffer whole = base, clipped = base;
            const float* q = c.q;
            WarpPixels(whole, 0, 0, 300, 200, source, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0, 1, 1, true,
                       nearest, false);
            const QRect reach = WarpReach(clipped, 0, 0, 300, 200, source, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]);
            WarpPixels(clipped, 0, 0, 300, 200, source, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 0, 1, 1, true,
                       nearest, false, &reach);
            int differing = 0, outside = 0;
            for (int y = 1; y <= 200; ++y)
                for (int x = 1; x <= 300; ++x) {
                    differing += whole(x, y) != clipped(x, y);
                    outside += whole(x, y) != base(x, y) && !reach.contains(x, y);
                }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(outside, 0);
        }
    }
    BusyState = 0;
}

// The warp on several threads writes exactly the bytes of one thread: every operation and
// sampling, a crossed shape (its rows after the first empty row stay untouched), a shape
// starting below the first rows, a clipped warp, events let through as often.
TEST(WarpPixels, AllCoresGiveTheBytesOfOneThread) {
    const PixelBuffer source = MakeBuffer(97, 83, [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; });
    const PixelBuffer base = MakeBuffer(311, 407, [](int x, int y) { return uint32_t(x * 131 + (y << 9)) | 0x5A000000u; });
    struct Case {
        const char* what;
        float q[8];
    } cases[] = {
        {"spread over the picture", {0, 0, 96, 0, 96, 82, 0, 82}},
        {"rotated and partly outside", {-60, 20, 120, -40, 150, 100, -20, 130}},
        {"crossed: rows after the empty band stay", {-1, 1, 119, 1, -1, 1, 119, 1}},
        {"starting far below the top", {0, -300, 96, -300, 96, 82, 0, 82}},
        {"mirrored", {96, 82, 0, 82, 0, 0, 96, 0}},
    };
    const QRect clip(40, 30, 200, 300);
    TaskScope task;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float* q = c.q;
        for (int op = 0; op <= 4; ++op)
            for (int mode = 0; mode < 4; ++mode) {
                const bool nearest = mode & 1, skip = mode & 2;
                int yieldsOne = 0, yieldsAll = 0;
                auto run = [&](int threadCount, const QRect* r, int& yields) {
                    ScopedWorkerSlots threads(threadCount);
                    PixelBuffer out = base;
                    ScriptedUi().yieldAction = [&] { ++yields; };
                    WarpPixels(out, 0, 0, 311, 407, source, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7],
                               static_cast<int16_t>(op), 1.3f, 0.8f, true, nearest, skip, r);
                    ScriptedUi().yieldAction = nullptr;
                    return out;
                };
                for (const QRect* r : {static_cast<const QRect*>(nullptr), &clip}) {
                    yieldsOne = yieldsAll = 0;
                    const PixelBuffer one = run(1, r, yieldsOne);
                    const PixelBuffer all = run(4, r, yieldsAll);
                    ASSERT_EQ(0, std::memcmp(one.Data(), all.Data(), size_t(311) * 407 * 4))
                        << "op " << op << " nearest " << nearest << " skipWhite " << skip << " clip " << (r != nullptr);
                    EXPECT_EQ(yieldsOne, yieldsAll);
                }
            }
    }
}

namespace {

// Jobs over a 311 x 407 picture that overlap one another: spread, turned and partly outside,
// crossed (its rows after the empty band stay untouched), starting far above the picture,
// mirrored, a rectangle partly off the picture and a small one inside the others.
std::vector<WarpJob> OverlappingJobs(const PixelBuffer& a, const PixelBuffer& b) {
    auto job = [](const PixelBuffer& s, int32_t l, int32_t t, int32_t w, int32_t h, std::initializer_list<float> q,
                  bool reach) {
        WarpJob j;
        j.source = &s;
        j.left = l, j.top = t, j.width = w, j.height = h;
        const float* c = q.begin();
        j.x1 = c[0], j.y1 = c[1], j.x2 = c[2], j.y2 = c[3], j.x3 = c[4], j.y3 = c[5], j.x4 = c[6], j.y4 = c[7];
        j.clipToReach = reach;
        return j;
    };
    return {job(a, 0, 0, 311, 407, {0, 0, 96, 0, 96, 82, 0, 82}, false),
            job(b, 0, 0, 311, 407, {-60, 20, 120, -40, 150, 100, -20, 130}, true),
            job(a, 0, 0, 311, 407, {-1, 1, 300, 1, -1, 1, 300, 1}, false),
            job(b, 0, 0, 311, 407, {0, -300, 60, -300, 60, 50, 0, 50}, true),
            job(a, 0, 0, 311, 407, {96, 82, 0, 82, 0, 0, 96, 0}, true),
            job(b, -40, 200, 200, 300, {0, 0, 60, 0, 60, 50, 0, 50}, false),
            job(a, 120, 150, 30, 20, {10, 10, 40, 10, 40, 30, 10, 30}, true)};
}

// What WarpPixels gives for the jobs one after another on one thread.
PixelBuffer WarpedInTurn(const PixelBuffer& base, const std::vector<WarpJob>& jobs, int16_t op, bool nearest,
                         bool skip, WarpStyle style) {
    ScopedWorkerSlots one(1);
    PixelBuffer out = base;
    for (const WarpJob& j : jobs) {
        const QRect reach = WarpReach(out, j.left, j.top, j.width, j.height, *j.source, j.x1, j.y1, j.x2, j.y2, j.x3,
                                      j.y3, j.x4, j.y4, style.place, nearest);
        if (j.clipToReach && reach.isEmpty()) continue;
        WarpPixels(out, j.left, j.top, j.width, j.height, *j.source, j.x1, j.y1, j.x2, j.y2, j.x3, j.y3, j.x4, j.y4, op,
                   1.3f, 0.8f, true, nearest, skip, j.clipToReach ? &reach : nullptr, style);
    }
    return out;
}

bool SamePixels(const PixelBuffer& a, const PixelBuffer& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::memcmp(a.Data(), b.Data(), size_t(a.Width()) * a.Height() * 4) == 0;
}

}  // namespace

// Overlapping warps in one batch leave the bytes of each warp done in turn on one thread, for every
// operation, sampling and placement and on 1, 2 and 4 threads; the spare bytes stay.
TEST(WarpPixelsInOrder, GivesTheBytesOfTheWarpsInTurnOnAnyNumberOfThreads) {
    const PixelBuffer a = MakeBuffer(97, 83, [](int x, int y) { return uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFF; });
    // A masked source: every fifth pixel uncovered.
    const PixelBuffer b = MakeBuffer(61, 51, [](int x, int y) {
        return (uint32_t(x * 977 + y * 131) & 0xFFFFFF) | ((x + y) % 5 ? kCoveredPixel : 0u);
    });
    const PixelBuffer base = MakeBuffer(311, 407, [](int x, int y) { return uint32_t(x * 131 + (y << 9)) | 0x5A000000u; });
    const std::vector<WarpJob> jobs = OverlappingJobs(a, b);
    TaskScope task;
    for (const WarpStyle style : {WarpStyle{}, WarpStyle{WarpPlace::Centred, false}, WarpStyle{WarpPlace::Centred, true}})
        for (int op = 0; op <= 4; ++op)
            for (int mode = 0; mode < 4; ++mode) {
                const bool nearest = mode & 1, skip = mode & 2;
                const PixelBuffer expected = WarpedInTurn(base, jobs, static_cast<int16_t>(op), nearest, skip, style);
                for (int threads : {1, 2, 4}) {
                    ScopedWorkerSlots workers(threads);
                    PixelBuffer out = base;
                    EXPECT_TRUE(WarpPixelsInOrder(RowsOf(out), jobs, static_cast<int16_t>(op), 1.3f, 0.8f, nearest,
                                                  skip, style));
                    ASSERT_TRUE(SamePixels(out, expected))
                        << "op " << op << " nearest " << nearest << " skipWhite " << skip << " centred "
                        << (style.place == WarpPlace::Centred) << " masked " << style.masked << " threads " << threads;
                }
            }
    // The order counts: the same jobs the other way round give other pixels.
    const std::vector<WarpJob> reversed(jobs.rbegin(), jobs.rend());
    PixelBuffer out = base;
    WarpPixelsInOrder(RowsOf(out), reversed, 0, 1.3f, 0.8f, true, false);
    EXPECT_FALSE(SamePixels(out, WarpedInTurn(base, jobs, 0, true, false, {})));
}

// A batch larger than one run lets window events through between runs and ends there on Stop,
// rows of later runs untouched; the work alongside is done once whatever happens, with or without
// jobs. From another thread than the window's the batch runs whole there, with no events, even
// with no task running; WarpPixels there neither stops at row 32 nor yields.
TEST(WarpPixelsInOrder, EventsAndStopBetweenRunsAndWorkAlongside) {
    const PixelBuffer source = MakeBuffer(64, 64, [](int x, int y) { return uint32_t(x * 4 + (y << 10)) & 0xFFFFFF; });
    const PixelBuffer base = FilledBuffer(1500, 1500, 0x00123456u);
    WarpJob whole;
    whole.source = &source;
    whole.width = whole.height = 1500;
    whole.x2 = whole.x3 = whole.y3 = whole.y4 = 63;
    const std::vector<WarpJob> jobs(3, whole);  // 6.75 million visits: several runs
    TaskScope task;
    const PixelBuffer expected = WarpedInTurn(base, jobs, 0, true, false, {});
    int yields = 0;
    std::vector<int> done(5, 0);
    auto alongside = [&done](int item) { ++done[size_t(item)]; };
    ScriptedUi().yieldAction = [&] { ++yields; };
    PixelBuffer out = base;
    EXPECT_TRUE(WarpPixelsInOrder(RowsOf(out), jobs, 0, 1, 1, true, false, {}, 5, alongside));
    EXPECT_TRUE(SamePixels(out, expected));
    EXPECT_GE(yields, 2);
    EXPECT_EQ(done, std::vector<int>(5, 1));

    // Stop at the first look: the first run is done, the last row is not.
    ScriptedUi().yieldAction = [] { BusyState = 0; };
    out = base;
    EXPECT_FALSE(WarpPixelsInOrder(RowsOf(out), jobs, 0, 1, 1, true, false, {}, 5, alongside));
    EXPECT_EQ(out(1, 1), expected(1, 1));
    EXPECT_EQ(out(1500, 1500), 0x00123456u);
    EXPECT_EQ(done, std::vector<int>(5, 2));
    ScriptedUi().yieldAction = [&] { ++yields; };
    BusyState = 1;

    // No jobs (or none reaching the picture): the work alongside alone.
    EXPECT_TRUE(WarpPixelsInOrder(RowsOf(out), {}, 0, 1, 1, true, false, {}, 5, alongside));
    WarpJob away = whole;
    away.left = 5000;
    EXPECT_TRUE(WarpPixelsInOrder(RowsOf(out), {away}, 0, 1, 1, true, false, {}, 5, alongside));
    EXPECT_EQ(done, std::vector<int>(5, 4));

    // On a thread of its own, with no task running.
    BusyState = 0;
    yields = 0;
    PixelBuffer fromThread = base, single = base;
    bool finished = false;
    std::thread worker([&] {
        finished = WarpPixelsInOrder(RowsOf(fromThread), jobs, 0, 1, 1, true, false);
        WarpPixels(single, 0, 0, 1500, 1500, source, 0, 0, 63, 0, 63, 63, 0, 63, 0, 1, 1, false, true, false);
    });
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(SamePixels(fromThread, expected));
    EXPECT_EQ(single(1500, 1500), expected(1500, 1500)) << "no stop at row 32 away from the window's thread";
    EXPECT_EQ(yields, 0);
    BusyState = 1;
}

// A bitmap copied over rows of its size gives BitmapToPixels's pixels with the spare byte asked
// for, true colour and palette alike; rows of another size stay as they were.
TEST(PixelTransfer, BitmapToRowsGivesTheBufferPixelsWithTheirSpareByte) {
    for (int bpp : {24, 32, 8}) {
        SCOPED_TRACE(bpp);
        FIBITMAP* bitmap = FreeImage_Allocate(37, 23, bpp);
        ASSERT_NE(bitmap, nullptr);
        if (bpp == 8) {
            RGBQUAD* palette = FreeImage_GetPalette(bitmap);
            for (int i = 0; i < 256; ++i)
                palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
        }
        const unsigned step = bpp / 8;
        for (unsigned y = 0; y < 23; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, int(y));
            for (unsigned x = 0; x < 37 * step; ++x) line[x] = BYTE(x * 11 + y * 29);
        }
        PixelBuffer pixels;
        ASSERT_TRUE(BitmapToPixels(bitmap, pixels));
        QImage surface(37, 23, QImage::Format_RGB32);
        surface.fill(0);
        ASSERT_TRUE(BitmapToRows(bitmap, RowsOf(surface), 0xFF000000u));
        for (int y = 1; y <= 23; ++y)
            for (int x = 1; x <= 37; ++x)
                ASSERT_EQ(surface.pixel(x - 1, y - 1), pixels(x, y) | 0xFF000000u) << x << "," << y;
        QImage other(36, 23, QImage::Format_RGB32);
        other.fill(0xFF010203u);
        EXPECT_FALSE(BitmapToRows(bitmap, RowsOf(other), 0xFF000000u));
        EXPECT_EQ(other.pixel(0, 0), 0xFF010203u);
        QImage wrongFormat(37, 23, QImage::Format_RGB888);
        EXPECT_TRUE(RowsOf(wrongFormat).Empty());
        FreeImage_Unload(bitmap);
    }
}
