// The view from a unit toward another (drawpic3D): a ray per output column over the altitude grid.
#include "vnwdlx32/viewunit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"

namespace {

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
    double cellM;            // metres per grid cell
    double pixelToCol, pixelToRow;  // grid cells per picture pixel
    double ox, oy, oalt;     // observer in grid units (row from the south), m
    double dx, dy;           // unit direction of the view in grid units
    double focal, horizon;   // pixels
    uint32_t sky, beyond, mask;
};

double Altitude(const View& v, double x, double y) {
    const int32_t x0 = std::clamp(static_cast<int32_t>(x), 0, v.gw - 1);
    const int32_t y0 = std::clamp(static_cast<int32_t>(y), 0, v.gh - 1);
    const int32_t x1 = std::min(x0 + 1, v.gw - 1), y1 = std::min(y0 + 1, v.gh - 1);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    auto at = [&](int32_t cx, int32_t cy) {
        const int16_t h = v.grid[static_cast<int64_t>(cy) * v.gw + cx];
        return h <= -32000 ? 0.0 : static_cast<double>(h);
    };
    const double south = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
    const double north = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
    return south + (north - south) * fy;
}

uint32_t Ground(const View& v, double x, double y) {
    const int32_t tx = std::clamp(static_cast<int32_t>(x / v.pixelToCol), 0, v.tw - 1);
    const int32_t ty = std::clamp(static_cast<int32_t>(y / v.pixelToRow), 0, v.th - 1);
    const uint32_t c = v.texture[static_cast<int64_t>(ty) * v.tw + tx] & 0xFFFFFFu;
    if (v.mask == 0) return c;
    const uint32_t grey = (299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF) + 500) / 1000;
    return ((grey * ((v.mask >> 16) & 0xFF) / 255) << 16) | ((grey * ((v.mask >> 8) & 0xFF) / 255) << 8) |
           (grey * (v.mask & 0xFF) / 255);
}

// One output column: the ground from near to far, each part above what is already drawn, then the
// ground beyond the grid up to the horizon, then the sky.
void DrawColumn(const View& v, int32_t column, std::vector<uint32_t>& pixels) {
    const double u = (column + 0.5 - v.ow / 2.0) / v.focal;
    const double rx = v.dx + u * v.dy, ry = v.dy - u * v.dx;  // the column's step per unit of depth
    int32_t lowest = v.oh;  // rows lowest.. are drawn
    double z = 0.5;
    for (;;) {
        const double x = v.ox + z * rx, y = v.oy + z * ry;
        if (x < 0 || y < 0 || x > v.gw - 1 || y > v.gh - 1) break;
        const double row = v.horizon - v.focal * (Altitude(v, x, y) - v.oalt) / (z * v.cellM);
        if (row < lowest) {
            const int32_t top = static_cast<int32_t>(std::max(0.0, std::ceil(row)));
            if (top < lowest) {
                const uint32_t c = Ground(v, x, y);
                for (int32_t r = top; r < lowest; ++r) pixels[static_cast<size_t>(r)] = c;
                lowest = top;
                if (lowest == 0) break;
            }
        }
        z += std::max(0.5, z * 0.006);
    }
    if (lowest > 0 && v.horizon < lowest) {
        const int32_t top = static_cast<int32_t>(std::max(0.0, std::ceil(v.horizon)));
        for (int32_t r = top; r < lowest; ++r) pixels[static_cast<size_t>(r)] = v.beyond;
        lowest = std::min(lowest, top);
    }
    for (int32_t r = 0; r < lowest; ++r) pixels[static_cast<size_t>(r)] = v.sky;
    for (int32_t r = 0; r < v.oh; ++r) v.out[static_cast<int64_t>(r) * v.ow + column] = pixels[static_cast<size_t>(r)];
}

}  // namespace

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
    v.pixelToCol = static_cast<double>(gridWidth - 1) / textureWidth;
    v.pixelToRow = static_cast<double>(gridHeight - 1) / textureHeight;
    // Picture pixels to grid units, rows counted from the south.
    v.ox = finite(observerX, 0) * v.pixelToCol;
    v.oy = (textureHeight - finite(observerY, 0)) * v.pixelToRow;
    v.oalt = finite(observerAltitude, 0);
    const double tx = finite(targetX, 0) * v.pixelToCol, ty = (textureHeight - finite(targetY, 0)) * v.pixelToRow;
    const double talt = finite(targetAltitude, 0);
    const double distance = std::hypot(tx - v.ox, ty - v.oy);
    v.dx = distance > 1e-9 ? (tx - v.ox) / distance : 1.0;
    v.dy = distance > 1e-9 ? (ty - v.oy) / distance : 0.0;
    const double fov = std::clamp(finite(angle, 0.7), 0.001, 3.1);
    v.focal = outputWidth / 2.0 / std::tan(fov / 2);
    const double distanceM = distance * v.cellM;
    // The target's antenna on the centre row: the horizon shifted by the view's pitch.
    v.horizon = outputHeight / 2.0 + (distanceM > 0 ? v.focal * (talt - v.oalt) / distanceM : 0.0);
    v.sky = Pixel(colour1), v.beyond = Pixel(colour2), v.mask = colour3 == 0 ? 0 : Pixel(colour3);

    // At least 64 columns a thread: starting one costs more than drawing fewer.
    const int32_t threads = std::clamp<int32_t>(DrawThreadCount(), 1, std::max(1, outputWidth / 64));
    std::atomic<int32_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        std::vector<uint32_t> pixels(static_cast<size_t>(outputHeight));
        for (int32_t c; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < outputWidth;) {
            DrawColumn(v, c, pixels);
            done.fetch_add(1);
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (int32_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    } catch (...) {
        // Fewer threads: the columns are shared among those running.
    }
    bool stopped = false;
    try {
        std::vector<uint32_t> pixels(static_cast<size_t>(outputHeight));
        for (int32_t c; !stop.load() && (c = next.fetch_add(1)) < outputWidth;) {
            DrawColumn(v, c, pixels);
            if (!ReportProgress(done.fetch_add(1) + 1)) {
                stop.store(true);
                stopped = true;
            }
        }
    } catch (...) {
        stop.store(true);
        for (std::thread& h : helpers) h.join();
        return kDrawNoMemory;
    }
    for (std::thread& h : helpers) h.join();
    if (stopped) return kDrawStopped;
    if (distanceM <= 0) return -1;
    const double row = v.horizon - v.focal * (Altitude(v, tx, ty) - v.oalt) / distanceM;
    return static_cast<int32_t>(std::lround(std::clamp(row, -1.0e6, 1.0e6)));
}
