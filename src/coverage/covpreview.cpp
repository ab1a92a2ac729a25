// The plot-style preview drawing and its terrain picture.
#include "coverage/covpreview.h"

#include <QPoint>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "pictures/mapcolors.h"
#include "toolkit/picturebox.h"
#include "toolkit/raster.h"

namespace vantrel {

namespace {

// 72 radials stand 5 degrees apart, and 13 rings bound 12 bands: band c lies between rings c and c
// + 1.
constexpr int kRadials = 72, kRings = 13;
constexpr uint32_t kRed = 0x0000FF, kYellow = 0x00FFFF, kGreen = 0x00FF00, kWhite = 0xFFFFFF;

}  // namespace

QImage PreviewTerrainPicture() {
    QImage img(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    auto height = [](double x, double y) {
        return 30 * std::exp(-((x - 20) * (x - 20) + (y - 25) * (y - 25)) / 180.0) +
               22 * std::exp(-((x - 52) * (x - 52) + (y - 48) * (y - 48)) / 260.0) + 6 * std::sin(x * 0.21) * std::cos(y * 0.17);
    };
    // Light from the north-west, 45 degrees up.
    const double lx = -0.5, ly = -0.5, lz = std::sqrt(0.5);
    for (int y = 0; y < kPreviewSide; ++y)
        for (int x = 0; x < kPreviewSide; ++x) {
            // Slopes come from central differences over two pixels. The height is a formula, so
            // the border pixels can ask for points outside the picture without a special case.
            const double dzdx = (height(x + 1, y) - height(x - 1, y)) / 2, dzdy = (height(x, y + 1) - height(x, y - 1)) / 2;
            const double n = std::sqrt(dzdx * dzdx + dzdy * dzdy + 1);
            // Dot product of the unit surface normal and the light vector, whose length is already
            // 1 (0.25 + 0.25 + 0.5). Slopes turned away from the light would go negative and are
            // cut to 0.
            const double shade = std::clamp((-dzdx * lx - dzdy * ly + lz) / n, 0.0, 1.0);
            // Grey runs from 90 to 230; level ground has shade 0.707 and gives 90 + 99 = 189.
            const int g = static_cast<int>(RoundHalfEven(90 + 140 * shade));
            img.setPixel(x, y, qRgb(g, g, g));
        }
    return img;
}

float CoverageRandom() {
    // The seed is fixed and the generator static, so every program run yields the same sequence,
    // while successive calls within a run go on through it.
    static std::mt19937 generator(20250101u);
    static std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    float u = uniform(generator);
    // Rounding to float can make the distribution return exactly 1; that value becomes 0 to keep
    // the result below 1.
    return u < 1.0f ? u : 0.0f;
}

void DrawCov(PictureBox& box, const PreviewStyle& style) {
    box.Cls();
    const float half = 0.5f * static_cast<float>(box.PixelWidth());
    std::array<std::array<QPoint, kRings>, kRadials + 1> pt{};
    for (int r = 0; r < kRadials; ++r) {
        // R lies between half and twice half. In a box 73 pixels wide the outer ring, 13 R / 24,
        // is therefore about 20 to 39.5 pixels from the centre, and the longest radials pass the
        // edge.
        const float R = (CoverageRandom() + 1) * half;
        const double a = r * 5 * kDegToRad;
        for (int k = 0; k < kRings; ++k) {
            const double d = (13 - k) * static_cast<double>(R) / 24;
            pt[static_cast<size_t>(r)][static_cast<size_t>(k)] =
                QPoint(static_cast<int>(RoundHalfEven(half + d * std::cos(a))),
                       static_cast<int>(RoundHalfEven(half + d * std::sin(a))));
        }
    }
    // Radial 72 repeats radial 0, so the quads and the outline close without wrapping the index r
    // + 1.
    pt[kRadials] = pt[0];
    box.SetDrawStyle(5);  // no outline while filling
    if (style.fill) {
        box.SetDrawMode(style.solid ? 13 : 9);
        box.SetFillStyle(draw::FillSolid);
        std::vector<QPoint> quad(4);
        for (int c = 0; c <= 11; ++c) {
            uint32_t colour = 0;
            // Network style wins over rainbow when both are set. With rainbow, bands beyond the
            // colour count repeat the last colour: a count of 4 gives bands 3 to 11 colour 3. The
            // clamp keeps the index at 0 for a count of 0.
            if (style.networkStyle) colour = c == 0 ? kRed : (c <= 5 ? kYellow : kGreen);
            else if (style.rainbow)
                colour = static_cast<uint32_t>(
                    RainbowColors[static_cast<size_t>(std::clamp(std::min<int>(RainbowColorCount - 1, c), 0, 11))]);
            else colour = c == 0 ? kWhite : style.areaColor;
            box.SetFillColor(colour);
            for (int r = 0; r < kRadials; ++r) {
                quad[0] = pt[static_cast<size_t>(r)][static_cast<size_t>(c)];
                quad[1] = pt[static_cast<size_t>(r + 1)][static_cast<size_t>(c)];
                quad[2] = pt[static_cast<size_t>(r + 1)][static_cast<size_t>(c + 1)];
                quad[3] = pt[static_cast<size_t>(r)][static_cast<size_t>(c + 1)];
                box.GdiPolygon(quad);
            }
        }
    }
    // Fill, draw mode and pen are all reset before the outline: a solid fill would cover the
    // bands, and the pen style used for filling draws no line.
    box.SetFillStyle(draw::FillTransparent);
    box.SetDrawMode(13);
    box.SetDrawStyle(0);
    box.SetForeColor(style.contourColor);
    if (style.outline) {
        std::vector<QPoint> ring(kRadials + 1);
        // Ring 1 separates band 0 from band 1, so the outermost band stays outside the outline.
        for (int r = 0; r <= kRadials; ++r) ring[static_cast<size_t>(r)] = pt[static_cast<size_t>(r)][1];
        box.GdiPolygon(ring);
    }
    box.Refresh();
}

}  // namespace vantrel
