// drawpic3D over the shipped sample map against a brute-force line of sight: from several places
// of the map toward targets on the diagonal and other azimuths, every pixel of ground shows, within
// one texture pixel, a point of the ground that its own line of sight meets between the pixel's top
// and bottom edges (the texture coded by pixel address).
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "test_entries_support.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/viewunit.h"

namespace vantrel::vnwdlx32 {
namespace {

using testing::Entry;

// The sample map as its file holds it: magic, columns, rows, the 50-byte block (size in km at its
// byte 8), 34 bytes of corners, then the grid, southern row first.
struct SampleGrid {
    int32_t w = 0, h = 0;
    float sizeKm = 0;
    std::vector<int16_t> grid;
    bool Read() {
        QFile f(QString(VANTREL_BIN_DIR) + "/samples/sample.map");
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray b = f.readAll();
        if (b.size() < 96) return false;
        std::memcpy(&w, b.constData() + 4, 4);
        std::memcpy(&h, b.constData() + 8, 4);
        std::memcpy(&sizeKm, b.constData() + 20, 4);
        if (w < 2 || h < 2 || b.size() < 96 + qsizetype(w) * h * 2) return false;
        grid.resize(size_t(w) * h);
        std::memcpy(grid.data(), b.constData() + 96, grid.size() * 2);
        return true;
    }
    double At(int x, int y) const {
        const int16_t v = grid[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)];
        return v <= -32000 ? 0.0 : double(v);
    }
    // Bilinear between the four grid points around (x, y).
    double Ground(double x, double y) const {
        const int x0 = std::clamp(int(std::floor(x)), 0, w - 1), y0 = std::clamp(int(std::floor(y)), 0, h - 1);
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
        const double s = At(x0, y0) + (At(x1, y0) - At(x0, y0)) * fx, n = At(x0, y1) + (At(x1, y1) - At(x0, y1)) * fx;
        return s + (n - s) * fy;
    }
};

// Distance from p to the segment a..b.
double ToSegment(double px, double py, double ax, double ay, double bx, double by) {
    const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
    const double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

TEST(DrawPic3DSample, EveryPixelShowsThePointItsLineOfSightMeets) {
    SampleGrid m;
    ASSERT_TRUE(m.Read()) << "samples/sample.map";
    auto draw = Entry<DrawPic3DFn>("drawpic3D");
    auto curvature = Entry<DrawCurvatureFn>("drawcurvature");
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(curvature, nullptr);
    const double k = 4.0 / 3.0, R = 6375000.0;
    curvature(k);
    const int gw = m.w, gh = m.h, tw = gw, th = gh;  // one picture pixel a grid point
    std::vector<uint32_t> texture(size_t(tw) * th);  // rows from the south; the colour names the pixel
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) texture[size_t(y) * tw + x] = uint32_t(y) << 12 | uint32_t(x);
    const double cellM = m.sizeKm * 1000.0 / (gh - 1);
    auto drop = [&](double sCells) { return sCells * cellM * sCells * cellM / (2 * k * R); };
    struct Case {
        double ox, oy;  // observer, grid units from the west and the south
        double azDeg;   // toward the target, clockwise from north
        double reach;   // target distance, cells
        double fovDeg;
    };
    const Case cases[] = {
        {72, 63, 225, 90, 40},  {72, 63, 45, 50, 40},  {50, 40, 45, 120, 20},  {190, 140, 225, 150, 40},
        {30, 150, 135, 160, 30}, {200, 30, 315, 160, 30}, {120, 90, 30, 70, 60}, {120, 90, 200, 70, 60},
        {60, 60, 100, 150, 40},  {170, 120, 290, 140, 40}, {120, 20, 0, 150, 40}, {20, 90, 90, 200, 40},
    };
    const int w = 320, h = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.ox << "," << c.oy << " at " << c.azDeg << " degrees");
        const double az = c.azDeg * 0.017453292519943278;
        const double tx = std::clamp(c.ox + c.reach * std::sin(az), 0.0, gw - 1.0);
        const double ty = std::clamp(c.oy + c.reach * std::cos(az), 0.0, gh - 1.0);
        const double oalt = m.Ground(c.ox, c.oy) + 30, talt = m.Ground(tx, ty) + 30;
        std::vector<uint32_t> out(size_t(w) * h);
        const float fov = static_cast<float>(c.fovDeg * 0.017453292519943278);
        // Picture pixels: column x, row counted from the top.
        const int32_t result = draw(m.grid.data(), gw, gh, texture.data(), tw, th, out.data(), w, h, m.sizeKm, fov,
                                    0.5f, float(c.ox), float(th - 1 - c.oy), float(oalt), float(tx),
                                    float(th - 1 - ty), float(talt), 166 + 256 * 202 + 65536 * 240,
                                    20 + 256 * 100 + 65536 * 20, 0);
        ASSERT_NE(result, kDrawStopped);
        ASSERT_NE(result, kDrawBadArguments);
        const double dist = std::hypot(tx - c.ox, ty - c.oy);
        const double dx = (tx - c.ox) / dist, dy = (ty - c.oy) / dist;
        const double focal = w / 2.0 / std::tan(fov / 2.0);
        const double horizon = h / 2.0 + focal * (talt - drop(dist) - oalt) / (dist * cellM);
        int seen = 0, off = 0, unseen = 0;
        double worst = 0;
        for (int column = 0; column < w; ++column) {
            const double u = (column + 0.5 - w / 2.0) / focal;
            const double rx = dx + u * dy, ry = dy - u * dx, sPerZ = std::sqrt(1 + u * u);
            // For each pixel row the first and the last point of the ray that it sees: points of
            // the ground standing above all the ground before them (each a new skyline of the
            // column) whose row lies within the pixel's own top and bottom edges, r - 0.5 .. r +
            // 0.5; a point that rises over several rows at once is seen by all of them.
            std::vector<double> firstX(size_t(h), -1e9), firstY(size_t(h), -1e9), lastX(size_t(h), 0.0), lastY(size_t(h), 0.0);
            double skyline = h + 0.5;
            for (double z = 0.01;; z += 0.01) {
                const double x = c.ox + z * rx, y = c.oy + z * ry;
                if (x < 0 || y < 0 || x > gw - 1 || y > gh - 1) break;
                const double r = horizon - focal * (m.Ground(x, y) - drop(z * sPerZ) - oalt) / (z * cellM);
                if (!(r < skyline)) continue;
                const int from = std::max(0, int(std::floor(r + 0.5))), to = std::min(h - 1, int(std::floor(skyline + 0.5)));
                for (int p = from; p <= to; ++p) {
                    if (firstX[size_t(p)] < -1e8) firstX[size_t(p)] = x, firstY[size_t(p)] = y;
                    lastX[size_t(p)] = x, lastY[size_t(p)] = y;
                }
                skyline = r;
            }
            for (int r = 0; r < h; ++r) {
                const uint32_t p = out[size_t(r) * w + column];
                if (p == 0xA6CAF0u || p == 0x146414u) continue;  // sky, ground beyond the map
                if (firstX[size_t(r)] < -1e8) {
                    ++unseen;  // ground the line of sight never meets on the map
                    continue;
                }
                ++seen;
                const double sx = p & 0xFFF, sy = p >> 12;
                const double d = ToSegment(sx, sy, firstX[size_t(r)], firstY[size_t(r)], lastX[size_t(r)], lastY[size_t(r)]);
                worst = std::max(worst, d);
                if (d > 1.0 && off++ < 5)
                    ADD_FAILURE() << "column " << column << " row " << r << " shows " << sx << "," << sy << " sees "
                                  << firstX[size_t(r)] << "," << firstY[size_t(r)] << " .. " << lastX[size_t(r)] << ","
                                  << lastY[size_t(r)];
            }
        }
        EXPECT_GT(seen, w * h / 8);
        EXPECT_EQ(off, 0) << "of " << seen << ", worst " << worst << " px";
        EXPECT_LT(unseen, w) << "ground where the line of sight meets none: at most a pixel a column";
        std::printf("[ figures  ] from %.0f,%.0f at %.0f degrees: %d pixels of ground, worst %.3f px, %d over 1 px\n", c.ox,
                    c.oy, c.azDeg, seen, worst, off);
    }
}

}  // namespace
}  // namespace vantrel::vnwdlx32
