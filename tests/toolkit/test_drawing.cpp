// Pixel rules and raster operations of the picture box.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <cmath>
#include <functional>
#include <set>
#include <utility>

#include "core/parallel.h"
#include "toolkit/picturebox.h"
#include "testsupport.h"

namespace vantrel {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// A persistent-drawing box of w x h on white.
void Prepare(PictureBox& box, int w = 64, int h = 48) {
    box.SetPictureSize(w, h);
    box.SetAutoRedraw(true);
    box.SetBackColor(kWhite);
    box.Cls();
}

// Pixels of the bitmap that differ from `colour`.
std::set<std::pair<int, int>> PixelsNot(const QImage& img, QRgb colour) {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != (colour & 0xffffff)) s.insert({x, y});
    return s;
}

std::set<std::pair<int, int>> RectPixels(int x1, int y1, int x2, int y2) {
    std::set<std::pair<int, int>> s;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) s.insert({x, y});
    return s;
}

// Fills the bitmap with a fixed pseudo-random pattern.
void Noise(PictureBox& box) {
    QRandomGenerator rng(12345);
    QImage& img = box.image();
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) row[x] = 0xff000000u | (rng.generate() & 0xffffffu);
    }
}

TEST(PictureBoxDrawMode, SixteenModesFollowTheTruthTable) {
    // Pen 0xCC over destination 0xAA in every channel: mode n gives (n - 1) * 0x11, the binary
    // raster operation's truth table (pen, destination) = 11, 10, 01, 00 read as a number.
    PictureBox box;
    Prepare(box, 20, 2);
    for (int mode = 1; mode <= 16; ++mode) {
        box.SetDrawMode(draw::CopyPen);
        box.PSet(mode, 0, 0xAAAAAA);
        box.SetDrawMode(mode);
        box.PSet(mode, 0, 0xCCCCCC);
        const uint32_t v = uint32_t(mode - 1) * 0x11;
        EXPECT_EQ(box.Point(mode, 0), int32_t(v | v << 8 | v << 16)) << "mode " << mode;
    }
}

TEST(PictureBoxDrawMode, XorTwiceRestoresEveryPrimitive) {
    struct Case {
        const char* name;
        int width;
        int style;
        std::function<void(PictureBox&)> draw;
    };
    const std::vector<Case> cases = {
        {"line", 1, draw::Solid, [](PictureBox& b) { b.Line(3, 4, 57, 41, 0x123456); }},
        {"steep line", 1, draw::Solid, [](PictureBox& b) { b.Line(30, 45, 33, 1, 0x00FF00); }},
        {"wide line", 3, draw::Solid, [](PictureBox& b) { b.Line(5, 40, 50, 8, 0x00FFFF); }},
        {"even wide line", 4, draw::Solid, [](PictureBox& b) { b.Line(5, 5, 50, 30, 0x00FFFF); }},
        {"dotted line", 1, draw::Dot, [](PictureBox& b) { b.Line(0, 20, 63, 22, 0xFFFFFF); }},
        {"box", 1, draw::Solid, [](PictureBox& b) { b.Line(10, 10, 40, 30, 0xFF00FF, lineflag::Box); }},
        {"dashed box", 1, draw::DashDot, [](PictureBox& b) { b.Line(2, 2, 60, 44, 0xFFFFFF, lineflag::Box); }},
        {"wide box", 5, draw::Solid, [](PictureBox& b) { b.Line(10, 10, 40, 30, 0xFF00FF, lineflag::Box); }},
        {"filled box", 1, draw::Solid, [](PictureBox& b) { b.Line(40, 30, 10, 10, 0x0F0F0F, lineflag::BoxFilled); }},
        {"circle", 1, draw::Solid, [](PictureBox& b) { b.Circle(30, 24, 17, 0xFFFFFF); }},
        {"ellipse", 1, draw::Dash, [](PictureBox& b) { b.Circle(30, 24, 25, 0xFFFFFF, NAN, NAN, 0.5); }},
        {"wide circle", 3, draw::Solid, [](PictureBox& b) { b.Circle(30, 24, 12, 0xABCDEF); }},
        {"pie", 2, draw::Solid, [](PictureBox& b) { b.Circle(30, 24, 15, 0xABCDEF, -0.5, -2.5); }},
        {"clipped circle", 1, draw::Solid, [](PictureBox& b) { b.Circle(0, 0, 30, 0xFFFFFF); }},
        {"polygon", 1, draw::Solid,
         [](PictureBox& b) { b.GdiPolygon({{5, 5}, {50, 10}, {20, 40}, {30, 8}, {6, 30}}); }},
        {"polyline", 2, draw::Solid,
         [](PictureBox& b) { b.GdiPolyline({{5, 5}, {50, 10}, {20, 40}, {51, 11}}); }},
    };
    for (const Case& c : cases) {
        PictureBox box;
        Prepare(box);
        Noise(box);
        const QImage before = box.image().copy();
        box.SetDrawWidth(c.width);
        box.SetDrawStyle(c.style);
        box.SetForeColor(0x5A5A5A);
        box.SetFillColor(0x33CC99);
        box.SetFillStyle(c.name == std::string("polygon") || c.name == std::string("pie") ? draw::Cross
                                                                                           : draw::FillTransparent);
        box.SetDrawMode(draw::XorPen);
        c.draw(box);
        EXPECT_NE(box.image(), before) << c.name << " drew nothing";
        c.draw(box);
        EXPECT_EQ(box.image(), before) << c.name;
        // Invert twice restores too.
        box.SetDrawMode(draw::Invert);
        c.draw(box);
        c.draw(box);
        EXPECT_EQ(box.image(), before) << c.name << " (invert)";
    }
}

TEST(PictureBoxDrawMode, MaskPenIsBitwiseAnd) {
    PictureBox box;
    Prepare(box, 16, 16);
    box.Line(0, 0, 15, 15, 0x3C5AF0, lineflag::BoxFilled);
    box.SetDrawMode(draw::MaskPen);
    box.Line(4, 4, 11, 11, 0x0FF0CC, lineflag::BoxFilled);
    EXPECT_EQ(box.Point(4, 4), int32_t(0x3C5AF0 & 0x0FF0CC));
    EXPECT_EQ(box.Point(11, 11), int32_t(0x3C5AF0 & 0x0FF0CC));
    EXPECT_EQ(box.Point(3, 4), int32_t(0x3C5AF0));
    // Merge pen is OR.
    box.SetDrawMode(draw::MergePen);
    box.PSet(0, 0, 0x0F0F0F);
    EXPECT_EQ(box.Point(0, 0), int32_t(0x3C5AF0 | 0x0F0F0F));
}

TEST(PictureBoxPixels, FilledBoxCoversBothCornersInclusive) {
    for (auto [x1, y1, x2, y2] : std::vector<std::array<int, 4>>{{2, 3, 7, 9}, {7, 9, 2, 3}, {7, 3, 2, 9}, {5, 5, 5, 5}}) {
        PictureBox box;
        Prepare(box, 16, 16);
        box.Line(x1, y1, x2, y2, kRed, lineflag::BoxFilled);
        EXPECT_EQ(PixelsNot(box.image(), 0xffffffff),
                  RectPixels(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)))
            << x1 << "," << y1 << "-" << x2 << "," << y2;
        EXPECT_EQ(box.CurrentX(), x2);
        EXPECT_EQ(box.CurrentY(), y2);
    }
}

TEST(PictureBoxPixels, BoxOutlineAndInteriorFill) {
    PictureBox box;
    Prepare(box, 16, 16);
    box.Line(2, 3, 7, 9, kBlue, lineflag::Box);
    std::set<std::pair<int, int>> outline = RectPixels(2, 3, 7, 9);
    for (auto p : RectPixels(3, 4, 6, 8)) outline.erase(p);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), outline);
    // With a solid fill style the interior takes the fill colour, the outline the line colour.
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kGreen);
    box.Line(2, 3, 7, 9, kBlue, lineflag::Box);
    EXPECT_EQ(box.Point(2, 3), int32_t(kBlue));
    EXPECT_EQ(box.Point(3, 4), int32_t(kGreen));
    EXPECT_EQ(box.Point(6, 8), int32_t(kGreen));
    EXPECT_EQ(box.Point(7, 9), int32_t(kBlue));
    EXPECT_EQ(box.Point(8, 9), int32_t(kWhite));
}

TEST(PictureBoxPixels, PlainLineExcludesItsLastPoint) {
    PictureBox box;
    Prepare(box, 16, 16);
    box.Line(0, 5, 10, 5, kBlack);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(0, 5, 9, 5));
    box.Cls();
    box.Line(0, 0, 5, 5, kBlack);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff),
              (std::set<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(box.CurrentX(), 5);
    // Joined lines meet without overlap: the corner is toggled once with the XOR pen.
    box.Cls();
    box.SetDrawMode(draw::XorPen);
    box.Line(2, 2, 10, 2, kWhite);
    box.LineFromCurrent(10, 10, kWhite);
    box.LineFromCurrent(2, 10, kWhite);
    box.LineFromCurrent(2, 2, kWhite);
    std::set<std::pair<int, int>> ring = RectPixels(2, 2, 10, 10);
    for (auto p : RectPixels(3, 3, 9, 9)) ring.erase(p);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), ring);
    // The device-context pair: the end point is left for the next segment.
    box.Cls();
    box.SetDrawMode(draw::CopyPen);
    box.GdiMoveTo(0, 0);
    box.GdiLineTo(3, 0);
    EXPECT_EQ(box.GdiPosition(), QPoint(3, 0));
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(0, 0, 2, 0));
    // A zero-length line draws nothing.
    box.Cls();
    box.SetDrawMode(draw::CopyPen);
    box.Line(4, 4, 4, 4, kBlack);
    EXPECT_TRUE(PixelsNot(box.image(), 0xffffffff).empty());
}

TEST(PictureBoxPixels, WidePens) {
    PictureBox box;
    Prepare(box, 32, 32);
    box.SetDrawWidth(3);
    box.Line(10, 10, 20, 10, kBlack);
    // Round ends of radius 1.5 around both end points.
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(9, 9, 21, 11));
    box.Cls();
    box.Line(10, 10, 20, 20, kBlack, lineflag::Box);
    std::set<std::pair<int, int>> frame = RectPixels(9, 9, 21, 21);
    for (auto p : RectPixels(12, 12, 18, 18)) frame.erase(p);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), frame);
    // Inside solid keeps the frame within the corners.
    box.Cls();
    box.SetDrawStyle(draw::InsideSolid);
    box.Line(10, 10, 20, 20, kBlack, lineflag::Box);
    frame = RectPixels(10, 10, 20, 20);
    for (auto p : RectPixels(13, 13, 17, 17)) frame.erase(p);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), frame);
    // A wide dot: PSet with DrawWidth 3 covers 3 x 3.
    box.Cls();
    box.SetDrawStyle(draw::Solid);
    box.PSet(5, 5, kBlack);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(4, 4, 6, 6));
    // Dash styles of wide pens draw solid.
    box.Cls();
    box.SetDrawStyle(draw::Dot);
    box.Line(10, 10, 20, 10, kBlack);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(9, 9, 21, 11));
}

TEST(PictureBoxPixels, DashPatternsAndTransparentPen) {
    PictureBox box;
    Prepare(box, 40, 4);
    box.SetDrawStyle(draw::Dot);
    box.Line(0, 1, 40, 1, kBlack);
    for (int x = 0; x < 12; ++x) EXPECT_EQ(box.Point(x, 1), int32_t((x % 6) < 3 ? kBlack : kWhite)) << x;
    box.Cls();
    box.SetDrawStyle(draw::TransparentPen);
    box.Line(0, 1, 40, 1, kBlack);
    box.Circle(20, 2, 2, kBlack);
    EXPECT_TRUE(PixelsNot(box.image(), 0xffffffff).empty());
}

TEST(PictureBoxPixels, CircleExtentAndFill) {
    PictureBox box;
    Prepare(box, 40, 40);
    box.Circle(20, 20, 10, kBlack);
    const auto px = PixelsNot(box.image(), 0xffffffff);
    int x0 = 99, x1 = -1, y0 = 99, y1 = -1;
    for (auto [x, y] : px) {
        x0 = std::min(x0, x); x1 = std::max(x1, x);
        y0 = std::min(y0, y); y1 = std::max(y1, y);
        EXPECT_TRUE(px.count({40 - x, y}) && px.count({x, 40 - y})) << "symmetric";
    }
    EXPECT_EQ(x0, 10);
    EXPECT_EQ(x1, 30);
    EXPECT_EQ(y0, 10);
    EXPECT_EQ(y1, 30);
    EXPECT_EQ(box.Point(20, 20), int32_t(kWhite));
    // Radius 1: the ring of eight around the centre; radius 0 the centre pixel.
    box.Cls();
    box.Circle(5, 5, 1, kBlack);
    std::set<std::pair<int, int>> ring = RectPixels(4, 4, 6, 6);
    ring.erase({5, 5});
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), ring);
    box.Cls();
    box.Circle(5, 5, 0, kBlack);
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(5, 5, 5, 5));
    // Filled: interior in the fill colour, nothing outside the outline.
    box.Cls();
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kGreen);
    box.Circle(20, 20, 10, kBlack);
    EXPECT_EQ(box.Point(20, 20), int32_t(kGreen));
    EXPECT_EQ(box.Point(20, 10), int32_t(kBlack));
    EXPECT_EQ(box.Point(20, 9), int32_t(kWhite));
    EXPECT_EQ(box.Point(28, 28), int32_t(kWhite));
    EXPECT_EQ(box.Point(27, 27), int32_t(kBlack));  // 7, 7 from the centre: on the outline
}

TEST(PictureBoxPixels, DashedAndPieFillsAreTheUnclippedPixelsInsideTheBox) {
    // Each figure drawn whole on a large picture and again on a small one that shows a window of
    // it: the small picture holds exactly the large one's pixels there.
    const struct {
        const char* what;
        int style;
        double start, end;
    } cases[] = {
        {"dashed filled circle", draw::Dash, std::nan(""), std::nan("")},
        {"dotted filled circle", draw::Dot, std::nan(""), std::nan("")},
        {"filled pie", draw::Solid, -0.3, -2.2},
        {"dash-dot pie", draw::DashDot, -1.2, -5.5},
    };
    const int ox = 450, oy = 150;  // the small picture's origin on the large one
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureBox big, small;
        Prepare(big, 1400, 1400);
        Prepare(small, 400, 300);
        for (PictureBox* b : {&big, &small}) {
            b->SetDrawStyle(c.style);
            b->SetFillStyle(draw::FillSolid);
            b->SetFillColor(kGreen);
        }
        big.Circle(700, 700, 600, kBlack, c.start, c.end);
        small.Circle(700 - ox, 700 - oy, 600, kBlack, c.start, c.end);
        int differ = 0, inked = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x) {
                if (small.image().pixel(x, y) != big.image().pixel(x + ox, y + oy)) ++differ;
                if ((small.image().pixel(x, y) & 0xffffff) != 0xffffff) ++inked;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked, 1000);
    }
    // A radius far beyond the picture: the fill covers it wherever the pie's angles reach.
    PictureBox huge;
    Prepare(huge, 400, 300);
    huge.SetDrawStyle(draw::Dash);
    huge.SetFillStyle(draw::FillSolid);
    huge.SetFillColor(kGreen);
    huge.Circle(200, 150, 1e7, kBlack, -0.1, -3.0);  // the upper half, from near east to near west
    EXPECT_EQ(huge.Point(200, 50), int32_t(kGreen));
    EXPECT_EQ(huge.Point(300, 100), int32_t(kGreen));
    EXPECT_EQ(huge.Point(200, 250), int32_t(kWhite));  // below the centre: outside the pie
    huge.image().save(QString::fromStdString(test::ArtifactDir() + "/huge_dashed_pie.png"));
}

TEST(PictureBoxPixels, PolygonFillRule) {
    PictureBox box;
    Prepare(box, 16, 16);
    box.SetDrawStyle(draw::TransparentPen);
    box.SetFillStyle(draw::FillSolid);
    box.SetFillColor(kBlue);
    box.GdiPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Left and top edges in, right and bottom edges out.
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(0, 0, 9, 9));
    // With a pen the outline runs through every vertex.
    box.Cls();
    box.SetDrawStyle(draw::Solid);
    box.SetForeColor(kRed);
    box.GdiPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(0, 0, 10, 10));
    EXPECT_EQ(box.Point(10, 10), int32_t(kRed));
    EXPECT_EQ(box.Point(5, 5), int32_t(kBlue));
}

// Fills and lines worked out as spans (away from the picture) paint exactly what the primitives
// paint: hexagons like a coverage's cells, thin and wide lines, partly or wholly off the picture,
// one-column and flat polygons, over a patterned picture with the copy and the mask pen.
TEST(PictureBoxPixels, PlannedSpansPaintWhatThePrimitivesPaint) {
    struct Shape {
        std::vector<QPoint> pts;  // two points: a line
        int width;
    };
    const std::vector<Shape> shapes = {
        {{{10, 10}, {14, 10}, {15, 12}, {14, 14}, {10, 14}, {9, 12}}, 1},  // hexagon
        {{{30, 5}, {31, 5}, {31, 6}, {31, 7}, {30, 7}, {30, 6}}, 1},        // a cell of about a pixel
        {{{-5, 40}, {8, 38}, {9, 50}, {3, 60}, {-6, 55}, {-7, 45}}, 1},     // over the left and bottom edge
        {{{20, 20}, {20, 25}, {20, 30}}, 1},                                // one column: nothing
        {{{5, 30}, {25, 30}, {40, 30}}, 1},                                 // flat
        {{{100, 100}, {110, 100}, {105, 110}}, 1},                          // off the picture
        {{{0, 0}, {50, 30}, {5, 45}, {45, 2}, {20, 40}, {30, 1}, {2, 20}, {60, 25}, {10, 5}, {55, 40},
          {25, 10}, {40, 44}, {8, 12}, {33, 20}, {12, 33}, {48, 11}, {3, 3}, {27, 27}}, 1},  // many vertices
        {{{3, 3}, {40, 17}}, 1},
        {{{40, 3}, {40, 3}}, 1},
        {{{-10, 20}, {70, 25}}, 1},
        {{{5, 44}, {30, 2}}, 2},
        {{{62, 1}, {50, 47}}, 3},
    };
    for (const int mode : {draw::CopyPen, draw::MaskPen, draw::XorPen}) {
        PictureBox direct, planned;
        Prepare(direct);
        Prepare(planned);
        Noise(direct);
        Noise(planned);
        ASSERT_TRUE(direct.image() == planned.image());
        uint32_t colour = 0x3366CC;
        std::vector<RasterSpan> spans;
        for (const Shape& shape : shapes) {
            colour = (colour * 2654435761u) & 0xFFFFFF;
            direct.SetDrawMode(mode);
            spans.clear();
            if (shape.pts.size() == 2) {
                direct.SetDrawStyle(draw::Solid);
                direct.SetDrawWidth(shape.width);
                direct.Line(shape.pts[0].x(), shape.pts[0].y(), shape.pts[1].x(), shape.pts[1].y(), colour);
                const RasterPen pen = direct.LinePen(colour);
                LineSpans(shape.pts[0].x(), shape.pts[0].y(), shape.pts[1].x(), shape.pts[1].y(), pen, false,
                          planned.DrawingRect(), spans);
            } else {
                direct.SetDrawStyle(draw::TransparentPen);
                direct.SetFillStyle(draw::FillSolid);
                direct.SetFillColor(colour);
                direct.GdiPolygon(shape.pts);
                PolygonFillSpans(shape.pts.data(), int(shape.pts.size()), planned.DrawingRect(),
                                 VbColorToQRgb(colour), spans);
            }
            planned.GdiPaintSpans(spans.data(), spans.size(), mode);
        }
        EXPECT_TRUE(direct.image() == planned.image()) << "mode " << mode;
        PictureBox untouched;
        Prepare(untouched);
        Noise(untouched);
        int changed = 0;
        for (int y = 0; y < untouched.image().height(); ++y)
            for (int x = 0; x < untouched.image().width(); ++x)
                changed += untouched.image().pixel(x, y) != planned.image().pixel(x, y);
        EXPECT_GT(changed, 300) << "mode " << mode;
    }
}

// Spans painted in bands on several threads give the pixels of painting them one after another:
// overlapping spans of many runs in the copy, mask and xor modes, over a patterned picture with
// AutoRedraw on and off, for one, three and eight threads.
TEST(PictureBoxPixels, SpansPaintedInBandsPaintWhatTheyPaintInOrder) {
    QRandomGenerator rng(777);
    const int w = 200, h = 157;
    std::vector<std::vector<RasterSpan>> runs(60);
    std::vector<int> modes;
    for (size_t r = 0; r < runs.size(); ++r) {
        modes.push_back(r % 3 == 0 ? draw::XorPen : (r % 3 == 1 ? draw::MaskPen : draw::CopyPen));
        for (int k = 0; k < 200; ++k) {
            const int y = int(rng.bounded(h + 20)) - 10, x0 = int(rng.bounded(w + 20)) - 10;
            runs[r].push_back({y, x0, x0 + int(rng.bounded(40)), 0xff000000u | (rng.generate() & 0xffffffu)});
        }
    }
    std::vector<PictureBox::SpanRun> spanRuns;
    for (size_t r = 0; r < runs.size(); ++r) spanRuns.push_back({runs[r].data(), runs[r].size(), modes[r]});
    for (const bool autoRedraw : {true, false}) {
        PictureBox inOrder;
        Prepare(inOrder, w, h);
        Noise(inOrder);
        inOrder.SetAutoRedraw(autoRedraw);
        for (const PictureBox::SpanRun& run : spanRuns) inOrder.GdiPaintSpans(run.spans, run.count, run.mode);
        for (const int threads : {1, 3, 8}) {
            ScopedWorkerSlots workers(threads);
            PictureBox banded;
            Prepare(banded, w, h);
            Noise(banded);
            banded.SetAutoRedraw(autoRedraw);
            banded.GdiPaintSpanRuns(spanRuns);
            EXPECT_TRUE(banded.image() == inOrder.image()) << threads << " threads, AutoRedraw " << autoRedraw;
            EXPECT_TRUE(banded.screenImage() == inOrder.screenImage()) << threads << " threads, AutoRedraw " << autoRedraw;
        }
    }
}

TEST(PictureBoxPixels, PSetAndPoint) {
    PictureBox box;
    Prepare(box, 10, 8);
    box.PSet(3, 4, 0x123456);
    EXPECT_EQ(box.Point(3, 4), 0x123456);
    EXPECT_EQ(box.CurrentX(), 3);
    EXPECT_EQ(box.Point(-1, 0), -1);
    EXPECT_EQ(box.Point(10, 0), -1);
    EXPECT_EQ(box.Point(0, 8), -1);
    EXPECT_EQ(box.Point(NAN, 0), box.Point(0, 0));  // not finite: clamped, no crash
    box.PSet(1e30, -1e30, kBlack);                    // far outside: nothing drawn
    box.Line(-1e12, -1e12, 1e12, 1e12, kBlack);
    EXPECT_EQ(box.Point(5, 5), int32_t(kBlack));
}

TEST(PictureBoxScale, UserScaleMapsYUpward) {
    PictureBox box;
    Prepare(box, 100, 100);
    box.Scale(0, 100, 100, 0);
    EXPECT_EQ(box.ScaleLeft(), 0);
    EXPECT_EQ(box.ScaleTop(), 100);
    EXPECT_EQ(box.ScaleWidth(), 100);
    EXPECT_EQ(box.ScaleHeight(), -100);
    EXPECT_EQ(box.ToDevice(0, 100), QPoint(0, 0));
    EXPECT_EQ(box.ToDevice(50, 25), QPoint(50, 75));
    box.Line(10, 10, 10, 90, kBlack);  // device (10, 90) up to (10, 10), the end excluded
    EXPECT_EQ(PixelsNot(box.image(), 0xffffffff), RectPixels(10, 11, 10, 90));
    box.Line(20, 20, 30, 30, kRed, lineflag::BoxFilled);
    EXPECT_EQ(box.Point(25, 25), int32_t(kRed));
    EXPECT_EQ(QColor(box.image().pixel(20, 80)).rgb() & 0xffffff, 0xff0000u);
    EXPECT_EQ(QColor(box.image().pixel(30, 70)).rgb() & 0xffffff, 0xff0000u);
    EXPECT_EQ(box.ScaleY(10), -10);  // ten units are ten pixels upward
    // Twice the pixel density: 200 units across 100 pixels.
    box.Scale(0, 0, 200, 50);
    EXPECT_EQ(box.ToDevice(100, 25), QPoint(50, 50));
    EXPECT_DOUBLE_EQ(box.ToScaleX(50), 100);
    box.ScalePixels();
    EXPECT_EQ(box.ScaleWidth(), 100);
    EXPECT_EQ(box.ScaleMode(), scalemode::Pixels);
    // Twips at 96 dpi: 15 a pixel.
    EXPECT_DOUBLE_EQ(box.ScaleX(150, scalemode::Twips, scalemode::Pixels), 10);
    EXPECT_DOUBLE_EQ(box.ScaleY(2, scalemode::Pixels, scalemode::Twips), 30);
    box.SetScaleMode(scalemode::Twips);
    EXPECT_DOUBLE_EQ(box.ScaleWidth(), 1500);
    EXPECT_EQ(box.ToDevice(150, 300), QPoint(10, 20));
    // A degenerate scale is refused.
    box.Scale(0, 0, 0, 10);
    EXPECT_EQ(box.ScaleMode(), scalemode::Twips);
}

TEST(PictureBoxLayers, AutoRedrawOffDrawsOnTheVolatileLayer) {
    PictureBox box;
    Prepare(box, 20, 20);
    box.SetAutoRedraw(false);
    box.Line(0, 10, 20, 10, kRed);
    EXPECT_EQ(box.image().pixel(5, 10) & 0xffffff, 0xffffffu);
    EXPECT_EQ(box.screenImage().pixel(5, 10) & 0xffffff, 0xff0000u);
    EXPECT_EQ(box.Point(5, 10), int32_t(kRed));
    EXPECT_TRUE(box.HasVolatile());
    // The bitmap shows through where the layer holds nothing.
    box.image().setPixel(3, 3, 0xff00ff00);
    EXPECT_EQ(box.screenImage().pixel(3, 3) & 0xffffff, 0x00ff00u);
    // XOR on the layer works against what is shown, and twice restores the view.
    box.SetDrawMode(draw::XorPen);
    box.Line(0, 3, 20, 3, kWhite);
    EXPECT_EQ(box.screenImage().pixel(3, 3) & 0xffffff, 0xff00ffu);
    box.Line(0, 3, 20, 3, kWhite);
    EXPECT_EQ(box.screenImage().pixel(3, 3) & 0xffffff, 0x00ff00u);
    // Cls clears both.
    box.Cls();
    EXPECT_FALSE(box.HasVolatile());
    EXPECT_TRUE(PixelsNot(box.image(), 0xffffffff).empty());
    EXPECT_TRUE(PixelsNot(box.screenImage(), 0xffffffff).empty());
    // ClearVolatile drops the layer only; Refresh with AutoRedraw on too.
    box.SetDrawMode(draw::CopyPen);
    box.PSet(1, 1, kBlack);
    box.ClearVolatile();
    EXPECT_EQ(box.screenImage().pixel(1, 1) & 0xffffff, 0xffffffu);
    box.PSet(1, 1, kBlack);
    box.SetAutoRedraw(true);
    box.PSet(2, 2, kBlack);
    EXPECT_EQ(box.screenImage().pixel(1, 1) & 0xffffff, 0u);
    box.Refresh();
    EXPECT_EQ(box.screenImage().pixel(1, 1) & 0xffffff, 0xffffffu);
    EXPECT_EQ(box.screenImage().pixel(2, 2) & 0xffffff, 0u);
}

TEST(PictureBoxLayers, ResizeKeepsTopLeftAndOverlaysStayAbove) {
    PictureBox box;
    Prepare(box, 20, 20);
    box.Line(0, 0, 19, 19, kBlue, lineflag::BoxFilled);
    box.SetPictureSize(30, 10);
    EXPECT_EQ(box.image().size(), QSize(30, 10));
    EXPECT_EQ(box.Point(19, 9), int32_t(kBlue));
    EXPECT_EQ(box.Point(20, 0), int32_t(kWhite));
    EXPECT_EQ(box.ScaleWidth(), 30);
    // A line control and the overlay painter show in the screen picture only.
    LineControl& l = box.LineCtl(1);
    l = LineControl{25, 0, 25, 9, kRed, 1, draw::Solid, draw::CopyPen, true};
    bool painted = false;
    box.SetOverlayPainter([&](QPainter& p) {
        painted = true;
        p.fillRect(QRect(27, 2, 2, 2), Qt::green);
    });
    const QImage shown = box.screenImage(true);
    EXPECT_TRUE(painted);
    EXPECT_EQ(shown.pixel(25, 9) & 0xffffff, 0xff0000u);  // end point included
    EXPECT_EQ(shown.pixel(27, 2) & 0xffffff, 0x00ff00u);
    EXPECT_EQ(box.image().pixel(25, 5) & 0xffffff, 0xffffffu);
    EXPECT_EQ(box.screenImage(false).pixel(25, 5) & 0xffffff, 0xffffffu);
    // An XOR shape control over the picture.
    ShapeControl& s = box.ShapeCtl(0);
    s = ShapeControl{};
    s.left = 2; s.top = 2; s.width = 5; s.height = 4;
    s.borderColour = kWhite; s.drawMode = draw::XorPen; s.visible = true;
    EXPECT_EQ(box.screenImage(true).pixel(2, 2) & 0xffffff, 0xffff00u);  // blue ^ white
    EXPECT_EQ(box.screenImage(true).pixel(6, 5) & 0xffffff, 0xffff00u);
    EXPECT_EQ(box.screenImage(true).pixel(4, 4) & 0xffffff, 0x0000ffu);
    // Bad indexes give a scratch control, never a crash.
    box.LineCtl(-3).visible = true;
    EXPECT_EQ(box.LineCtlCount(), 2);
}

TEST(PictureBoxPicture, PaintPictureStretchesAndCombines) {
    QImage src(2, 2, QImage::Format_RGB32);
    src.setPixel(0, 0, 0xffff0000);
    src.setPixel(1, 0, 0xff00ff00);
    src.setPixel(0, 1, 0xff0000ff);
    src.setPixel(1, 1, 0xff000000);
    PictureBox box;
    Prepare(box, 8, 8);
    box.PaintPicture(src, 0, 0, 4, 4);
    EXPECT_EQ(box.Point(1, 1), int32_t(kRed));
    EXPECT_EQ(box.Point(2, 1), int32_t(kGreen));
    EXPECT_EQ(box.Point(3, 3), int32_t(kBlack));
    EXPECT_EQ(box.Point(4, 0), int32_t(kWhite));
    // At its own size, mirrored.
    box.Cls();
    box.PaintPicture(src, 2, 0, -2, 2);
    EXPECT_EQ(box.Point(0, 0), int32_t(kGreen));
    EXPECT_EQ(box.Point(1, 0), int32_t(kRed));
    // Source rectangle.
    box.Cls();
    box.PaintPicture(src, 5, 5, NAN, NAN, 1, 1, 1, 1);
    EXPECT_EQ(box.Point(5, 5), int32_t(kBlack));
    EXPECT_EQ(box.Point(6, 5), int32_t(kWhite));
    // XOR copy twice restores; AND copy masks.
    Noise(box);
    const QImage before = box.image().copy();
    box.PaintPicture(src, 1, 1, 6, 6, 0, 0, -1, -1, draw::SrcInvert);
    EXPECT_NE(box.image(), before);
    box.PaintPicture(src, 1, 1, 6, 6, 0, 0, -1, -1, draw::SrcInvert);
    EXPECT_EQ(box.image(), before);
    box.PaintPicture(src, 0, 0, NAN, NAN, 0, 0, -1, -1, draw::SrcAnd);
    EXPECT_EQ(uint32_t(box.Point(0, 0)), QRgbToVbColor(before.pixel(0, 0)) & 0x0000FF);
    // Bad source rectangles are ignored.
    box.PaintPicture(src, 0, 0, 4, 4, 5, 5);
    box.PaintPicture(QImage(), 0, 0);
}

TEST(PictureBoxPicture, BackgroundPictureComesBackWithCls) {
    QImage pic(4, 4, QImage::Format_RGB32);
    pic.fill(0xff0000ff);
    PictureBox box;
    Prepare(box, 8, 8);
    box.SetPicture(pic);
    EXPECT_EQ(box.Point(3, 3), int32_t(kBlue));
    EXPECT_EQ(box.Point(5, 5), int32_t(kWhite));
    box.Line(0, 0, 7, 7, kBlack, lineflag::BoxFilled);
    box.Cls();
    EXPECT_EQ(box.Point(3, 3), int32_t(kBlue));
    box.SetAutoSize(true);
    box.SetPicture(pic);
    EXPECT_EQ(box.image().size(), QSize(4, 4));
}

TEST(PictureBoxColours, ProgramColoursAndSystemColours) {
    EXPECT_EQ(VbColorToQRgb(0x0000FF), 0xffff0000u);  // red is the low byte
    EXPECT_EQ(VbColorToQRgb(0xFF0000), 0xff0000ffu);
    EXPECT_EQ(QRgbToVbColor(0xff123456), 0x563412u);
    EXPECT_EQ(VbColorToQRgb(0x80000005), 0xffffffffu);  // window background
    EXPECT_EQ(VbColorToQRgb(0x80000012), 0xff000000u);  // button text
    EXPECT_EQ(VbColorToQRgb(0x800000FF), 0xff000000u);  // unknown system colour
    EXPECT_EQ(VbRgb(1, 2, 3), 0x030201u);
}

}  // namespace
}  // namespace vantrel
