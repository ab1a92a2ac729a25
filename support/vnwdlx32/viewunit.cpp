// The view from a unit toward another (drawpic3D): a ray per output column over the altitude grid.
#include "vnwdlx32/viewunit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"
#include "vnwdlx32/workers.h"

namespace {

// Effective earth radius factor in force (drawcurvature); 4/3 until the host sets one.
std::atomic<double> g_earthFactor{4.0 / 3.0};
constexpr double kEarthRadiusM = 6375000.0;  // the radius of the link profile's bulge (12.75 = 2 R in 1000 km)
constexpr int32_t kBlock = 16;                // cells a side of the blocks skipped when too low to show

// A window-system colour 0x00BBGGRR as a pixel 0x00RRGGBB.
uint32_t Pixel(int32_t colour) {
    const uint32_t c = static_cast<uint32_t>(colour);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

struct View {
    const int16_t* grid;
    int32_t gw, gh;
    const uint32_t* texture;
    int32_t tw, th;
    uint32_t* out;
    int32_t ow, oh;
    double cellM;                   // metres per grid cell
    double pixelPerCol, pixelPerRow;  // texture pixels per grid cell
    double ox, oy, oalt;            // observer in grid units (row from the south), m
    double dx, dy;                  // unit direction of the view in grid units
    double focal, horizon;          // pixels
    double dropPerCell2;            // earth bulge, m per squared grid unit of distance: cellM² / (2 k R)
    uint32_t sky, beyond, mask;
    // Highest altitude of each block of kBlock x kBlock cells (its edge points included), m.
    int32_t bw, bh;
    std::vector<double> blockTop;
    double gridTop;  // the grid's highest altitude, m
};

double At(const View& v, int32_t cx, int32_t cy) {
    const int16_t h = v.grid[static_cast<int64_t>(cy) * v.gw + cx];
    return h <= -32000 ? 0.0 : static_cast<double>(h);
}

// Altitude at a point of the grid (column x from the west, row y from the south), bilinear between
// the four points around it; points outside take the edge.
double Altitude(const View& v, double x, double y) {
    const int32_t x0 = static_cast<int32_t>(std::clamp(std::floor(x), 0.0, v.gw - 1.0));
    const int32_t y0 = static_cast<int32_t>(std::clamp(std::floor(y), 0.0, v.gh - 1.0));
    const int32_t x1 = std::min(x0 + 1, v.gw - 1), y1 = std::min(y0 + 1, v.gh - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    const double south = At(v, x0, y0) + (At(v, x1, y0) - At(v, x0, y0)) * fx;
    const double north = At(v, x0, y1) + (At(v, x1, y1) - At(v, x0, y1)) * fx;
    return south + (north - south) * fy;
}

// The same on a grid line (a column line: x a whole number but for rounding; else a row line: y):
// linear between the two grid points around the point.
double AltitudeOnLine(const View& v, double x, double y, bool columnLine) {
    const double whole = columnLine ? x : y, part = columnLine ? y : x;
    const double wholeMax = columnLine ? v.gw - 1.0 : v.gh - 1.0, partMax = columnLine ? v.gh - 1.0 : v.gw - 1.0;
    const int32_t w = static_cast<int32_t>(std::clamp(std::nearbyint(whole), 0.0, wholeMax));
    const int32_t p0 = static_cast<int32_t>(std::clamp(std::floor(part), 0.0, partMax));
    const int32_t p1 = std::min(p0 + 1, static_cast<int32_t>(partMax));
    auto at = [&](int32_t p) { return columnLine ? At(v, w, p) : At(v, p, w); };
    const double a = at(p0);
    return a + (at(p1) - a) * std::clamp(part - p0, 0.0, 1.0);
}

// The highest altitude of each block (its edge points included, voids as 0 m) and of the grid; the
// rows of blocks are shared by `threads` worker threads.
void BuildBlocks(View& v, int32_t threads) {
    v.bw = (v.gw - 2) / kBlock + 1;
    v.bh = (v.gh - 2) / kBlock + 1;
    v.blockTop.assign(static_cast<size_t>(v.bw) * v.bh, 0.0);
    std::vector<int32_t> rowTop(static_cast<size_t>(v.bh), std::numeric_limits<int32_t>::min());
    std::atomic<int32_t> next{0};
    vantrel::vnwdlx32::RunOnWorkers(threads, [&](int32_t) {
        for (int32_t by; (by = next.fetch_add(1)) < v.bh;) {
            const int32_t y0 = by * kBlock, y1 = std::min(y0 + kBlock, v.gh - 1);
            int32_t highest = std::numeric_limits<int32_t>::min();
            for (int32_t bx = 0; bx < v.bw; ++bx) {
                const int32_t x0 = bx * kBlock, x1 = std::min(x0 + kBlock, v.gw - 1);
                int32_t top = std::numeric_limits<int32_t>::min();
                for (int32_t y = y0; y <= y1; ++y) {
                    const int16_t* line = v.grid + static_cast<int64_t>(y) * v.gw;
                    for (int32_t x = x0; x <= x1; ++x) top = std::max<int32_t>(top, line[x] <= -32000 ? 0 : line[x]);
                }
                v.blockTop[static_cast<size_t>(by) * v.bw + bx] = top;
                highest = std::max(highest, top);
            }
            rowTop[static_cast<size_t>(by)] = highest;
        }
    });
    v.gridTop = *std::max_element(rowTop.begin(), rowTop.end());
}

// The texture's pixel nearest to a point of the grid.
uint32_t Ground(const View& v, double x, double y) {
    const int32_t tx = static_cast<int32_t>(std::clamp(std::nearbyint(x * v.pixelPerCol), 0.0, v.tw - 1.0));
    const int32_t ty = static_cast<int32_t>(std::clamp(std::nearbyint(y * v.pixelPerRow), 0.0, v.th - 1.0));
    const uint32_t c = v.texture[static_cast<int64_t>(ty) * v.tw + tx] & 0xFFFFFFu;
    if (v.mask == 0) return c;
    const uint32_t grey = (299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF) + 500) / 1000;
    return ((grey * ((v.mask >> 16) & 0xFF) / 255) << 16) | ((grey * ((v.mask >> 8) & 0xFF) / 255) << 8) |
           (grey * (v.mask & 0xFF) / 255);
}

// The picture row of a point at depth z (grid units along the view) and horizontal distance s
// (grid units) with altitude h (m), the earth's bulge taken off.
double RowOf(const View& v, double h, double z, double s) {
    const double row = v.horizon - v.focal * (h - s * s * v.dropPerCell2 - v.oalt) / (z * v.cellM);
    return std::clamp(row, -1.0e9, 1.0e9);
}

// The ground between two samples of a ray, both in one cell, as a function of the fraction t
// (0 at the first, 1 at the second): altitude - bulge - observer's altitude = g0 + g1 t + g2 t²
// (m), and the depth z0 + dz t (grid units).
struct Stretch {
    double g0, g1, g2, z0, dz;
};

Stretch MakeStretch(const View& v, double x0, double y0, double z0, double x1, double y1, double z1, double sPerZ) {
    const int32_t cx = std::clamp(static_cast<int32_t>(std::floor((x0 + x1) / 2)), 0, std::max(0, v.gw - 2));
    const int32_t cy = std::clamp(static_cast<int32_t>(std::floor((y0 + y1) / 2)), 0, std::max(0, v.gh - 2));
    const int32_t cx1 = std::min(cx + 1, v.gw - 1), cy1 = std::min(cy + 1, v.gh - 1);
    // a(fx, fy) = A + B fx + C fy + D fx fy over the cell, fx and fy linear in t.
    const double a00 = At(v, cx, cy), a10 = At(v, cx1, cy), a01 = At(v, cx, cy1), a11 = At(v, cx1, cy1);
    const double A = a00, B = a10 - a00, C = a01 - a00, D = a11 - a10 - a01 + a00;
    const double fx = x0 - cx, fy = y0 - cy, dfx = x1 - x0, dfy = y1 - y0;
    const double dz = z1 - z0;
    const double q = sPerZ * sPerZ * v.dropPerCell2;  // bulge per squared unit of depth
    Stretch s{};
    s.g0 = A + B * fx + C * fy + D * fx * fy - q * z0 * z0 - v.oalt;
    s.g1 = B * dfx + C * dfy + D * (fx * dfy + fy * dfx) - 2 * q * z0 * dz;
    s.g2 = D * dfx * dfy - q * dz * dz;
    s.z0 = z0;
    s.dz = dz;
    return s;
}

// The first fraction t in 0..1 at which the ground of the stretch reaches the line of sight whose
// rise is k metres per unit of depth: f(t) = g(t) - k z(t) >= 0; 1 when none is found.
double FirstReach(const Stretch& s, double k) {
    const double c0 = s.g0 - k * s.z0, c1 = s.g1 - k * s.dz, c2 = s.g2;
    if (c0 >= 0) return 0;
    auto f = [&](double t) { return c0 + t * (c1 + t * c2); };
    double best = 1;
    if (std::fabs(c2) < 1e-12) {
        if (c1 > 0) best = -c0 / c1;
    } else {
        const double disc = c1 * c1 - 4 * c2 * c0;
        if (disc >= 0) {
            const double root = std::sqrt(disc);
            // The roots in a form that does not cancel.
            const double qq = -0.5 * (c1 + (c1 >= 0 ? root : -root));
            double t1 = qq / c2, t2 = qq != 0 ? c0 / qq : HUGE_VAL;
            if (t1 > t2) std::swap(t1, t2);
            for (double t : {t1, t2})
                if (t >= 0 && t <= 1 && f(std::min(1.0, t + 1e-9)) >= -1e-9) {
                    best = t;
                    break;
                }
        }
    }
    return std::isfinite(best) ? std::clamp(best, 0.0, 1.0) : 1.0;
}

// One output column: a ray over the grid from the observer outward, sampled at every crossing of a
// grid line (cell by cell), each part of the ground above what is already drawn, every pixel in the
// colour of the ground point its own line of sight meets between two samples; blocks whose highest
// point cannot rise above it are stepped over. Then the ground beyond the grid up to the horizon,
// then the sky.
void DrawColumn(const View& v, int32_t column, uint32_t* pixels) {
    const double u = (column + 0.5 - v.ow / 2.0) / v.focal;
    const double rx = v.dx + u * v.dy, ry = v.dy - u * v.dx;  // the column's step per unit of depth
    const double sPerZ = std::sqrt(1 + u * u);                // horizontal distance per unit of depth
    const double zPerX = rx != 0 ? 1 / std::fabs(rx) : HUGE_VAL, zPerY = ry != 0 ? 1 / std::fabs(ry) : HUGE_VAL;
    const double xMax = v.gw - 1.0, yMax = v.gh - 1.0;
    int32_t lowest = v.oh;  // rows lowest.. are drawn
    // The next crossings of a column line and of a row line after depth z.
    double zx = HUGE_VAL, zy = HUGE_VAL;
    auto aim = [&](double z) {
        const double x = v.ox + z * rx, y = v.oy + z * ry;
        zx = rx > 0 ? (std::floor(x) + 1 - v.ox) / rx : rx < 0 ? (std::ceil(x) - 1 - v.ox) / rx : HUGE_VAL;
        zy = ry > 0 ? (std::floor(y) + 1 - v.oy) / ry : ry < 0 ? (std::ceil(y) - 1 - v.oy) / ry : HUGE_VAL;
        if (zx <= z) zx = z + zPerX;
        if (zy <= z) zy = z + zPerY;
    };
    aim(0);
    // The depth at which the ray leaves the grid.
    const double zLeave = std::min(rx > 0 ? (xMax - v.ox) / rx : rx < 0 ? -v.ox / rx : HUGE_VAL,
                                   ry > 0 ? (yMax - v.oy) / ry : ry < 0 ? -v.oy / ry : HUGE_VAL);
    int32_t blockX = -1, blockY = -1;
    // The last point of the grid the ray passed (where the ground beyond it begins).
    double edgeZ = 0, edgeAlt = 0;
    // The sample before the present one (depth and point), from the observer's feet on: each pixel
    // row shows the point of the stretch between two samples that its line of sight meets.
    double prevZ = 0, prevX = v.ox, prevY = v.oy;
    auto remember = [&](double z, double x, double y) { prevZ = z, prevX = x, prevY = y; };
    bool onGrid = false, hidden = false;
    for (int guard = 0; guard < 1 << 24; ++guard) {
        const bool columnLine = zx <= zy;  // the sample lies on a column line (else on a row line)
        const double z = columnLine ? zx : zy;
        if (!(z < HUGE_VAL)) break;
        if (columnLine) zx += zPerX;
        else zy += zPerY;
        const double x = v.ox + z * rx, y = v.oy + z * ry;
        if (x < -1e-9 || y < -1e-9 || x > xMax + 1e-9 || y > yMax + 1e-9) break;
        edgeZ = z;
        onGrid = true;
        // Nothing from here on can rise above the drawn ground, the ground beyond the grid neither.
        const double topRise = v.gridTop - v.oalt;
        if (std::ceil(std::clamp(v.horizon - v.focal * (topRise > 0 ? topRise / (z * v.cellM) : 0.0), -1.0e9, 1.0e9)) >=
            lowest) {
            hidden = true;
            break;
        }
        // Entering another block: step over it when even its highest point stays below the drawn ground.
        const int32_t bx = std::clamp(static_cast<int32_t>((x + (rx > 0 ? 1e-9 : -1e-9)) / kBlock), 0, v.bw - 1);
        const int32_t by = std::clamp(static_cast<int32_t>((y + (ry > 0 ? 1e-9 : -1e-9)) / kBlock), 0, v.bh - 1);
        if (bx != blockX || by != blockY) {
            blockX = bx, blockY = by;
            // Where the ray leaves the block.
            const double ex = rx > 0 ? ((bx + 1.0) * kBlock - v.ox) / rx : rx < 0 ? (bx * double(kBlock) - v.ox) / rx : HUGE_VAL;
            const double ey = ry > 0 ? ((by + 1.0) * kBlock - v.oy) / ry : ry < 0 ? (by * double(kBlock) - v.oy) / ry : HUGE_VAL;
            const double zOut = std::min(ex, ey);
            const double rise = v.blockTop[static_cast<size_t>(by) * v.bw + bx] - z * sPerZ * z * sPerZ * v.dropPerCell2 - v.oalt;
            const double best = rise >= 0 ? rise / z : rise / zOut;  // the highest rise per depth in the block
            const double row = v.horizon - v.focal * best / v.cellM;
            if (zOut < HUGE_VAL && zOut > z && std::ceil(std::clamp(row, -1.0e9, 1.0e9)) >= lowest) {
                edgeZ = std::min(zOut, zLeave);
                edgeAlt = Altitude(v, v.ox + edgeZ * rx, v.oy + edgeZ * ry);
                remember(edgeZ, v.ox + edgeZ * rx, v.oy + edgeZ * ry);
                if (zOut >= zLeave) break;
                aim(zOut);
                continue;
            }
        }
        const double altitude = AltitudeOnLine(v, x, y, columnLine);
        edgeAlt = altitude;
        const double row = RowOf(v, altitude, z, z * sPerZ);
        if (row < lowest) {
            const int32_t top = static_cast<int32_t>(std::max(0.0, std::ceil(row)));
            if (top < lowest) {
                // Row r shows the first point of the stretch from the sample before where the
                // ground reaches row r. The stretch lies in one cell, so along it (fraction t)
                // the ground is the cell's bilinear surface, quadratic in t, as is the bulge;
                // the row is reached where f(t) = ground - bulge - observer's altitude
                // - (horizon - r) cellM / focal x depth turns from below 0 to 0.
                const Stretch st = MakeStretch(v, prevX, prevY, prevZ, x, y, z, sPerZ);
                for (int32_t r = top; r < lowest; ++r) {
                    const double t = FirstReach(st, (v.horizon - r) * v.cellM / v.focal);
                    pixels[static_cast<size_t>(r)] = Ground(v, prevX + (x - prevX) * t, prevY + (y - prevY) * t);
                }
                lowest = top;
                if (lowest == 0) break;
            }
        }
        remember(z, x, y);
    }
    // The ground beyond the grid goes on at the altitude of its edge over the curved earth: it rises
    // highest at the edge, or where the eye's line grazes the bulge when that lies farther.
    double beyondRow = hidden ? HUGE_VAL : v.horizon;
    if (!hidden && (onGrid || v.dropPerCell2 > 0)) {
        const double c = v.dropPerCell2 / (v.cellM * v.cellM);  // per m²
        const double a = (onGrid ? edgeAlt : 0.0) - v.oalt;
        const double edgeM = std::max(edgeZ * sPerZ * v.cellM, 1e-6);
        const double bestM = a < 0 && c > 0 ? std::max(edgeM, std::sqrt(-a / c)) : edgeM;
        if (a < 0 && c == 0) beyondRow = v.horizon;  // a flat earth: the plain meets the eye's level far away
        else beyondRow = std::clamp(v.horizon - v.focal * (a - c * bestM * bestM) / (bestM / sPerZ), -1.0e9, 1.0e9);
    }
    if (!hidden && lowest > 0 && beyondRow < lowest) {
        const int32_t top = static_cast<int32_t>(std::clamp(std::ceil(beyondRow), 0.0, double(lowest)));
        for (int32_t r = top; r < lowest; ++r) pixels[static_cast<size_t>(r)] = v.beyond;
        lowest = std::min(lowest, top);
    }
    for (int32_t r = 0; r < lowest; ++r) pixels[static_cast<size_t>(r)] = v.sky;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double drawcurvature(double k) {
    if (k > 0) g_earthFactor.store(k);  // NaN, 0 and below keep the factor in force
    return g_earthFactor.load();
}

extern "C" __attribute__((visibility("default"))) int32_t drawpic3D(
    const int16_t* grid, int32_t gridWidth, int32_t gridHeight, const uint32_t* texture, int32_t textureWidth,
    int32_t textureHeight, uint32_t* output, int32_t outputWidth, int32_t outputHeight, float mapSizeKm, float angle,
    float /*constant*/, float observerX, float observerY, float observerAltitude, float targetX, float targetY,
    float targetAltitude, int32_t colour1, int32_t colour2, int32_t colour3) {
    using namespace vantrel::vnwdlx32;
    if (!grid || !texture || !output || gridWidth < 2 || gridHeight < 2 || textureWidth < 1 || textureHeight < 1 ||
        outputWidth < 1 || outputHeight < 1)
        return kDrawBadArguments;
    auto finite = [](float f, float otherwise) { return std::isfinite(f) ? static_cast<double>(f) : otherwise; };
    View v{};
    v.grid = grid, v.gw = gridWidth, v.gh = gridHeight;
    v.texture = texture, v.tw = textureWidth, v.th = textureHeight;
    v.out = output, v.ow = outputWidth, v.oh = outputHeight;
    v.cellM = std::max(1e-3, finite(mapSizeKm, 1) * 1000.0 / (gridHeight - 1));
    // Pixels 0 .. width - 1 of the map picture span the columns 0 .. gridWidth - 1 of the grid, pixel
    // rows 0 (top) .. height - 1 the grid rows gridHeight - 1 (north) .. 0.
    const double colPerPixel = textureWidth > 1 ? (gridWidth - 1.0) / (textureWidth - 1) : 0.0;
    const double rowPerPixel = textureHeight > 1 ? (gridHeight - 1.0) / (textureHeight - 1) : 0.0;
    v.pixelPerCol = (textureWidth - 1.0) / (gridWidth - 1);
    v.pixelPerRow = (textureHeight - 1.0) / (gridHeight - 1);
    auto column = [&](float px) { return std::clamp(finite(px, 0) * colPerPixel, -1.0e7, 1.0e7); };
    auto row = [&](float py) { return std::clamp((textureHeight - 1 - finite(py, 0)) * rowPerPixel, -1.0e7, 1.0e7); };
    v.ox = column(observerX);
    v.oy = row(observerY);
    v.oalt = finite(observerAltitude, 0);
    const double tx = column(targetX), ty = row(targetY);
    const double talt = finite(targetAltitude, 0);
    const double distance = std::hypot(tx - v.ox, ty - v.oy);
    v.dx = distance > 1e-9 ? (tx - v.ox) / distance : 1.0;
    v.dy = distance > 1e-9 ? (ty - v.oy) / distance : 0.0;
    const double fov = std::clamp(finite(angle, 0.7), 0.001, 3.1);
    v.focal = outputWidth / 2.0 / std::tan(fov / 2);
    const double k = g_earthFactor.load();
    v.dropPerCell2 = std::isfinite(k) ? v.cellM * v.cellM / (2 * k * kEarthRadiusM) : 0.0;
    const double distanceM = distance * v.cellM;
    const double drop = distance * distance * v.dropPerCell2;
    // The target's antenna on the centre row: the horizon shifted by the view's pitch.
    v.horizon = outputHeight / 2.0 +
                (distanceM > 1e-9 ? std::clamp(v.focal * (talt - drop - v.oalt) / distanceM, -1.0e9, 1.0e9) : 0.0);
    v.sky = Pixel(colour1), v.beyond = Pixel(colour2), v.mask = colour3 == 0 ? 0 : Pixel(colour3);
    // At least 16 columns a thread: handing out fewer costs more than drawing them.
    const int32_t threads = std::clamp<int32_t>(DrawThreadCount(), 1, std::max(1, outputWidth / 16));
    try {
        BuildBlocks(v, threads);
    } catch (...) {
        return kDrawNoMemory;
    }

    // The columns go out in groups of kGroup side by side, drawn into a tile of the thread's own
    // and written to the picture a row of the group at a time.
    constexpr int32_t kGroup = 16;
    std::atomic<int32_t> next{0}, done{0};
    std::atomic<bool> stop{false}, failed{false};
    bool stopped = false;  // written by slot 0 only
    RunOnWorkers(threads, [&](int32_t slot) {
        try {
            std::vector<uint32_t> tile(static_cast<size_t>(outputHeight) * kGroup);
            for (int32_t g; !stop.load(std::memory_order_relaxed) && (g = next.fetch_add(kGroup)) < outputWidth;) {
                const int32_t n = std::min(kGroup, outputWidth - g);
                int32_t drawn = 0;
                for (; drawn < n && !stop.load(std::memory_order_relaxed); ++drawn) {
                    DrawColumn(v, g + drawn, tile.data() + static_cast<size_t>(drawn) * outputHeight);
                    const int32_t count = done.fetch_add(1) + 1;
                    // Progress and Stop from the calling thread alone.
                    if (slot == 0 && !ReportProgress(count)) {
                        stop.store(true);
                        stopped = true;
                    }
                }
                for (int32_t r = 0; r < outputHeight; ++r) {
                    uint32_t* row = output + static_cast<int64_t>(r) * outputWidth + g;
                    for (int32_t k = 0; k < drawn; ++k) row[k] = tile[static_cast<size_t>(k) * outputHeight + r];
                }
            }
        } catch (...) {
            failed.store(true);
            stop.store(true);
        }
    });
    if (failed.load()) return kDrawNoMemory;
    if (stopped) return kDrawStopped;
    if (distanceM <= 1e-9) return -1;
    const double groundRow = v.horizon - v.focal * (Altitude(v, tx, ty) - drop - v.oalt) / distanceM;
    return static_cast<int32_t>(std::lround(std::clamp(groundRow, -1.0e6, 1.0e6)));
}
