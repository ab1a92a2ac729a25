// The stereo picture entry top3d: a red/blue anaglyph of a map picture over its altitude grid,
// its rows drawn on several threads; and drawthreads, which sets how many.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <thread>
#include <vector>

#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"

namespace {

constexpr float kMaxParallax = 64;
constexpr int32_t kMaxThreads = 64;

// Threads asked for by the host (0: the CPUs this process may run on).
std::atomic<int32_t> g_threads{0};

int32_t UsableCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = CPU_COUNT(&set);
    if (n < 1) n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp<int32_t>(n, 1, kMaxThreads);
}

uint32_t Grey(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

struct Picture {
    const int16_t* grid;
    int32_t width, height;
    const uint32_t* source;
    int32_t sourceWidth, sourceHeight, sourceStride;
    uint32_t* dest;
    int32_t destWidth, destHeight, destStride;
    float scale, base;
};

// What one thread needs to draw a row, kept from row to row.
struct RowScratch {
    std::vector<uint8_t> grey, red, cyan;
    std::vector<float> shift, nearRed, nearCyan;
    explicit RowScratch(size_t w) : grey(w), red(w), cyan(w), shift(w), nearRed(w), nearCyan(w) {}
};

// Draws one row of the stereo picture; every pixel of it is written.
void DrawRow(const Picture& p, int32_t row, RowScratch& s) {
    const size_t w = static_cast<size_t>(p.destWidth);
    const int64_t sy = static_cast<int64_t>(row) * p.sourceHeight / p.destHeight;
    const int64_t gy = p.height - 1 - static_cast<int64_t>(row) * p.height / p.destHeight;
    const uint32_t* in = p.source + sy * p.sourceStride;
    const int16_t* altitudes = p.grid + gy * p.width;
    for (size_t x = 0; x < w; ++x) {
        s.grey[x] = static_cast<uint8_t>(Grey(in[static_cast<int64_t>(x) * p.sourceWidth / p.destWidth]));
        const float par = (altitudes[static_cast<int64_t>(x) * p.width / p.destWidth] - p.base) * p.scale;
        s.shift[x] = std::clamp(par, -kMaxParallax, kMaxParallax) / 2;
    }
    // Each pixel moves by its half parallax, the nearer (higher) one winning where two meet;
    // what nothing lands on is ground uncovered beside a raised part: it takes the pixel
    // beside it away from that part (left of it for the left eye, right for the right eye).
    uint32_t* out = p.dest + static_cast<int64_t>(row) * p.destStride;
    const float none = -std::numeric_limits<float>::infinity();
    std::fill(s.nearRed.begin(), s.nearRed.end(), none);
    std::fill(s.nearCyan.begin(), s.nearCyan.end(), none);
    for (size_t x = 0; x < w; ++x) {
        const int64_t d = std::lround(s.shift[x]);
        const int64_t left = static_cast<int64_t>(x) + d, right = static_cast<int64_t>(x) - d;
        if (left >= 0 && left < p.destWidth && s.shift[x] >= s.nearRed[static_cast<size_t>(left)]) {
            s.nearRed[static_cast<size_t>(left)] = s.shift[x];
            s.red[static_cast<size_t>(left)] = s.grey[x];
        }
        if (right >= 0 && right < p.destWidth && s.shift[x] >= s.nearCyan[static_cast<size_t>(right)]) {
            s.nearCyan[static_cast<size_t>(right)] = s.shift[x];
            s.cyan[static_cast<size_t>(right)] = s.grey[x];
        }
    }
    for (size_t x = 0; x < w; ++x)
        if (s.nearRed[x] == none) s.red[x] = x > 0 ? s.red[x - 1] : s.grey[x];
    for (size_t x = w; x-- > 0;)
        if (s.nearCyan[x] == none) s.cyan[x] = x + 1 < w ? s.cyan[x + 1] : s.grey[x];
    for (size_t x = 0; x < w; ++x)
        out[x] = (uint32_t{s.red[x]} << 16) | (uint32_t{s.cyan[x]} << 8) | uint32_t{s.cyan[x]} | 0xFF000000u;
}

// Draws the picture in blocks of rows shared by the threads. Before each block the calling thread alone
// reports the rows done (while the others wait, so the host may show the picture meanwhile);
// 0 there stops the drawing. Rows are independent, so the picture does not depend on the threads.
int32_t DrawAll(const Picture& p, int32_t threads) {
    const size_t w = static_cast<size_t>(p.destWidth);
    threads = std::clamp<int32_t>(threads, 1, std::max<int32_t>(1, p.destHeight / 8));
    std::vector<RowScratch> scratch;
    scratch.reserve(static_cast<size_t>(threads));
    for (int32_t t = 0; t < threads; ++t) scratch.emplace_back(w);
    // One thread: 8 rows a block. More: at least 8 rows a thread and about 16 blocks a picture,
    // so that few meetings at the gate wait for a thread the system has put aside.
    const int32_t block = threads == 1 ? 8 : std::max(8 * threads, (p.destHeight / 16 + 7) / 8 * 8);
    std::atomic<int32_t> next{0};
    int32_t blockEnd = 0;
    bool stop = false;
    // Every thread passes the gate before a block (the calling thread having reported progress
    // and set the block) and the end after it.
    std::barrier<> gate(threads);
    auto work = [&](int32_t t) {
        for (;;) {
            gate.arrive_and_wait();
            if (stop) return;
            for (int32_t row; (row = next.fetch_add(1)) < blockEnd;) DrawRow(p, row, scratch[static_cast<size_t>(t)]);
            gate.arrive_and_wait();
        }
    };
    std::vector<std::thread> helpers;
    int32_t started = 1;
    try {
        for (int32_t t = 1; t < threads; ++t, ++started) helpers.emplace_back(work, t);
    } catch (...) {
        // Fewer threads could be started: the others leave the gate's count, the rows are shared
        // among those running.
    }
    for (int32_t t = started; t < threads; ++t) gate.arrive_and_drop();
    int32_t result = p.destHeight;
    for (int32_t start = 0;; start += block) {
        if (start >= p.destHeight) {
            stop = true;
        } else if (!vantrel::vnwdlx32::ReportProgress(start)) {
            stop = true;
            result = vantrel::vnwdlx32::kDrawStopped;
        } else {
            next.store(start);
            blockEnd = std::min(p.destHeight, start + block);
        }
        gate.arrive_and_wait();
        if (stop) break;
        for (int32_t row; (row = next.fetch_add(1)) < blockEnd;) DrawRow(p, row, scratch[0]);
        gate.arrive_and_wait();
    }
    for (std::thread& h : helpers) h.join();
    return result;
}

}  // namespace

namespace vantrel::vnwdlx32 {
int32_t DrawThreadCount() { return g_threads.load() > 0 ? g_threads.load() : UsableCpus(); }
}  // namespace vantrel::vnwdlx32

extern "C" __attribute__((visibility("default"))) int32_t drawthreads(int32_t threads) {
    g_threads.store(std::clamp<int32_t>(threads, 0, kMaxThreads));
    return g_threads.load() > 0 ? g_threads.load() : UsableCpus();
}

extern "C" __attribute__((visibility("default"))) int32_t top3d(const int16_t* grid, int32_t width, int32_t height,
                                                                const uint32_t* source, int32_t sourceWidth,
                                                                int32_t sourceHeight, int32_t sourceStride,
                                                                uint32_t* dest, int32_t destWidth, int32_t destHeight,
                                                                int32_t destStride, float scale, float base) {
    using namespace vantrel::vnwdlx32;
    if (!grid || !source || !dest || width < 1 || height < 1 || sourceWidth < 1 || sourceHeight < 1 ||
        sourceStride < sourceWidth || destWidth < 1 || destHeight < 1 || destStride < destWidth)
        return kDrawBadArguments;
    if (!std::isfinite(scale)) scale = 0;
    if (!std::isfinite(base)) base = 0;
    const Picture p{grid, width, height, source, sourceWidth, sourceHeight, sourceStride, dest, destWidth,
                    destHeight, destStride, scale, base};
    const int32_t threads = g_threads.load() > 0 ? g_threads.load() : UsableCpus();
    try {
        return DrawAll(p, threads);
    } catch (...) {
        return kDrawNoMemory;
    }
}
