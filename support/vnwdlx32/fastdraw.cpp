// The map picture entry fastdraw: the shaded and coloured relief of an altitude grid, written as a
// 24-bit BMP file.
//
// How a pixel is made (one pixel per grid cell, north at the top):
//
// 1. Shading. The surface gradient of each cell comes from its 3 x 3 neighbourhood after Horn
//    (1981), "Hill shading and the reflectance map", Proc. IEEE 69(1):
//        p = dz/dx = ((z_ne + 2 z_e + z_se) - (z_nw + 2 z_w + z_sw)) / (8 dx)   (x east)
//        q = dz/dy = ((z_nw + 2 z_n + z_ne) - (z_sw + 2 z_s + z_se)) / (8 dy)   (y north)
//    with neighbours beyond the edge taken as the edge cell. dx = dy is the grid step in metres
//    (map size / (rows - 1)); the altitudes are exaggerated by z = sqrt(step / 30 m), kept within
//    1..5, so that coarse grids still show their relief. The light comes from the azimuth MapLight
//    (degrees clockwise from north) at 45 degrees above the horizon; the illumination of a cell is
//    the cosine of the angle between its normal (-p, -q, 1) and the light (Lambert):
//        s = (-p Lx - q Ly + Lz) / sqrt(1 + p^2 + q^2),   0..1, flat ground sin 45 = 0.707
//    and d = s - 0.707 is the cell's shade relative to flat ground (positive toward the light).
// 2. Contrast and brightness (percent). Brightness sets the level B of flat ground; the shade
//    x = G d with the gain G = 5 x contrast / 100 moves a cell away from it, through a compressive
//    curve that follows x on gentle slopes and never passes a floor on the shadow side or a
//    ceiling on the sun side, however steep the slope and high the contrast:
//        level = B + R x / (R + |x|),   R = B - floor (x < 0) or ceiling - B (x > 0)
//    (the rational sigmoid: slope 1 at x = 0, R approached only as |x| grows without bound), so
//    that shadow and sun sides keep their colours and their detail at every contrast.
//    Grey: 255 x level, B = brightness / 100, floor 0.10, ceiling 0.95. Colour modes multiply
//    the colour of the cell's altitude by level, B = F = 1.2 x brightness / 100 kept within
//    0.4..1 (the altitude legend shows its colours with the same factor F), floor 0.4 F, ceiling
//    1.35 lowered for each colour so that its brightest component stays at or below 242.
// 3. Colour of an altitude, per draw mode:
//    0 grey              no colour (the shade alone);
//    1 colour absolute   a hypsometric tint by altitude above sea level (green lowlands, yellow
//                        and tan hills, brown mountains, grey and white high peaks); flat cells at
//                        or below 0 m are water, drawn unshaded;
//    2 colour relative   the same tint spread over the colour range MapColorMinElev..MaxElev
//                        (the grid's own range when that one is empty);
//    3 X-ray             steepness instead of light: black flat ground, bright steep slopes
//                        (1 - 1 / (1 + 3 tan(slope))), a faint lift with altitude; contrast,
//                        brightness and light are not used;
//    4 inverted X-ray    the same, white ground and dark slopes;
//    5 rainbow           the host's 12-colour scale: colour 0 below level 0, colour 11 from
//                        level 10 up; solid bands, or blended from colour i at level i-1 to
//                        colour i+1 at level i (i = 1..10). Cells at or below 0 m are water
//                        and take colour 0 (the scale's sea colour, which the legend shows
//                        under "<"), whatever the levels: a relative scale starting at 0 m
//                        would otherwise paint the sea in the first land colour;
//    6 white             white, unshaded (contours are still drawn).
//    The option bit 4 of the block forces grey.
// 4. Contour lines (the test is contours.h's, shared with the contour-line tool). A cell lies on a
//    contour of interval I when floor(z / I) differs from that of its east or north neighbour,
//    which gives lines one pixel wide; the index lines of 100 m and 500 m also look at the west
//    and south neighbours and are two pixels wide. Where the ground rises so fast that lines of a
//    family would lie closer than 3 pixels (4 for index lines), only its every 5th line is drawn
//    there, and where those would still crowd, its every 25th. The pixel is drawn toward a dark sepia: 10 m lines
//    lightly, the custom interval more, 100 m and 500 m lines most; the strongest line through a
//    cell wins.
//
// Every colour of an altitude is computed once per metre of the grid's range (a table), and so are
// the shading curve over the illumination and the contour bands of every altitude, so a pixel
// costs the gradient, a square root or two and table look-ups; rows are written as they are made.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "vnwdlx32/blockio.h"
#include "vnwdlx32/contours.h"
#include "vnwdlx32/draw.h"
#include "vnwdlx32/vnwdlx32.h"

namespace vantrel::vnwdlx32 {
namespace {

struct Rgb {
    float r, g, b;
};

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

Rgb Mix(const Rgb& a, const Rgb& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Hypsometric tint: (altitude in m, colour) stops, ascending.
struct Stop {
    float elevM;
    Rgb colour;
};
constexpr Stop kTint[] = {
    {0, {96, 152, 96}},       {150, {132, 182, 108}},  {400, {186, 206, 128}}, {800, {222, 210, 148}},
    {1300, {208, 172, 116}},  {2000, {176, 132, 92}},  {2800, {150, 118, 100}}, {3600, {176, 168, 164}},
    {4600, {236, 236, 236}},  {6000, {255, 255, 255}},
};
constexpr int kTintStops = sizeof(kTint) / sizeof(kTint[0]);
constexpr Rgb kBelowSeaLand = {88, 140, 92};
constexpr Rgb kWater = {150, 190, 226};
constexpr Rgb kContourInk = {78, 52, 28};

// Limits of the shading curve (file comment, step 2): grey levels as fractions of 255, colour
// factors, and the brightest component a shaded colour may reach.
constexpr float kGreyFloor = 0.10f, kGreyCeiling = 0.95f;
constexpr float kColourFloorShare = 0.4f, kColourCeiling = 1.35f, kBrightestComponent = 242.f;
// The curve is tabulated over the illumination s = 0..1 in kShadeSteps steps (at contrast 100 a
// step moves a grey by less than one level), once for grey and once for each of kSunClasses
// ceilings of the colour factor from 242 / 255 to kColourCeiling (a colour takes the class at or
// below its own ceiling, so its brightest component stays within 242).
constexpr int kShadeSteps = 2048, kSunClasses = 16;
constexpr float kLowestCeiling = kBrightestComponent / 255.f;

// The compressive curve: base + room x / (room + |x|) with the room of x's side; never past
// base - shadowRoom or base + sunRoom.
// (Branch-free: the tiny term keeps 0 / 0 away where a side has no room.)
inline float Compress(float base, float x, float shadowRoom, float sunRoom) {
    const float room = x < 0 ? shadowRoom : sunRoom;
    return base + room * x / (room + std::fabs(x) + 1e-6f);
}

Rgb TintAt(float elevM) {
    if (elevM < kTint[0].elevM) return kBelowSeaLand;
    for (int i = 1; i < kTintStops; ++i) {
        if (elevM < kTint[i].elevM) {
            const float t = (elevM - kTint[i - 1].elevM) / (kTint[i].elevM - kTint[i - 1].elevM);
            return Mix(kTint[i - 1].colour, kTint[i].colour, t);
        }
    }
    return kTint[kTintStops - 1].colour;
}

// The 12-colour scale with its 11 levels.
struct Scale {
    Rgb colour[12];
    float level[11];
    bool blended = true;
};

// Colour of the rainbow scale at an altitude (see the file comment, step 3, mode 5).
Rgb ScaleAt(const Scale& s, float z) {
    if (!s.blended) {
        int idx = 0;
        for (int i = 0; i < 11; ++i)
            if (z >= s.level[i]) idx = i + 1;
        return s.colour[idx];
    }
    if (z < s.level[0]) return s.colour[0];
    if (z >= s.level[10]) return s.colour[11];
    int band = 0;  // last i in 1..10 with level[i-1] <= z
    for (int i = 1; i <= 10; ++i)
        if (z >= s.level[i - 1]) band = i;
    if (band == 0) return s.colour[0];
    const float lo = s.level[band - 1], hi = s.level[band];
    if (!(hi > lo)) return s.colour[band];
    return Mix(s.colour[band], s.colour[band + 1], Clamp((z - lo) / (hi - lo), 0.f, 1.f));
}

// The host's built-in palette (used when the caller passes no colours).
Scale DefaultScale(float lo, float hi) {
    Scale s;
    s.colour[0] = {90, 150, 205};
    s.colour[11] = {255, 255, 255};
    for (int i = 1; i <= 10; ++i) {
        auto comp = [](double v) { return static_cast<float>(Clamp(static_cast<float>(std::nearbyint(v)), 100, 255)); };
        s.colour[i] = {comp((i - 5.5) * 128), comp((4.5 - std::fabs(i - 5.5)) * 220), comp((5.5 - i) * 128)};
    }
    for (int i = 0; i <= 10; ++i) s.level[i] = lo + (hi - lo) * i / 10.f;
    return s;
}

struct Params {
    int mode = drawmode::Grey;
    float contrast = 30, brightness = 70, light = 335;
    float colorMin = 0, colorMax = 0, stepM = 30;
    uint8_t contours = 0;
    float customInterval = 0;
};

Params ReadParams(const uint8_t* block, float customInterval, int height) {
    Params p;
    p.mode = static_cast<int16_t>(block[mapblock::kDrawMode] | block[mapblock::kDrawMode + 1] << 8);
    if (p.mode < drawmode::Grey || p.mode > drawmode::White) p.mode = drawmode::Grey;
    if ((block[mapblock::kOptions] & mapblock::kOptionForceGrey) != 0) p.mode = drawmode::Grey;
    p.contrast = Clamp(Finite(GetF32(block, mapblock::kContrast), 30), 0, 400);
    p.brightness = Clamp(Finite(GetF32(block, mapblock::kBrightness), 70), 0, 400);
    p.light = Finite(GetF32(block, mapblock::kLight), 335);
    p.colorMin = Finite(GetF32(block, mapblock::kColorMinElev), 0);
    p.colorMax = Finite(GetF32(block, mapblock::kColorMaxElev), 0);
    p.contours = block[mapblock::kContours];
    p.customInterval = Finite(customInterval, 0);
    const float sizeKm = Finite(GetF32(block, mapblock::kSizeKm), 0);
    if (sizeKm > 0 && height > 1) p.stepM = sizeKm * 1000.f / static_cast<float>(height - 1);
    if (!(p.stepM > 0.01f) || p.stepM > 1e6f) p.stepM = 30;
    return p;
}

// One contour family: interval, how strongly its pixels are inked (0 none .. 1 full ink), whether
// its lines are index lines, two pixels wide, and the bands of the grid's altitudes at each
// thinning level (made by the painter, which knows the grid's range).
struct Contour {
    float interval;
    float ink;
    bool index;
    contour::BandTable bands[3];
    Contour(float intervalM, float inkShare, bool isIndex) : interval(intervalM), ink(inkShare), index(isIndex) {}
};

// The families of the contour bits, strongest ink first (the first line found through a cell is
// the one drawn).
std::vector<Contour> ContourFamilies(const Params& p) {
    std::vector<Contour> c;
    if (p.contours & 4) c.emplace_back(500.f, 0.78f, true);
    if (p.contours & 2) c.emplace_back(100.f, 0.60f, true);
    if ((p.contours & 8) && contour::IntervalAllowed(p.customInterval))
        c.emplace_back(p.customInterval, 0.45f, false);
    if (p.contours & 1) c.emplace_back(10.f, 0.30f, false);
    return c;
}

// Writes the 54-byte header of a bottom-up 24-bit BMP.
void PutBmpHeader(uint8_t* h, int32_t width, int32_t height, uint32_t rowBytes) {
    std::memset(h, 0, 54);
    const uint32_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    h[0] = 'B';
    h[1] = 'M';
    PutU32(h + 2, 54 + imageBytes);
    PutU32(h + 10, 54);
    PutU32(h + 14, 40);
    PutU32(h + 18, static_cast<uint32_t>(width));
    PutU32(h + 22, static_cast<uint32_t>(height));
    h[26] = 1;   // planes
    h[28] = 24;  // bits per pixel
    PutU32(h + 34, imageBytes);
    PutU32(h + 38, 2835);  // 72 dpi
    PutU32(h + 42, 2835);
}

class MapPainter {
public:
    MapPainter(const int16_t* grid, int32_t w, int32_t h, const Params& p, const Scale& scale)
        : grid_(grid), w_(w), h_(h), p_(p), scale_(scale), contours_(ContourFamilies(p)) {
        ScanRange();
        for (Contour& k : contours_)
            for (int level = 0; level < 3; ++level)
                k.bands[level] = contour::BandTable(contour::Interval(k.interval * (level == 0 ? 1 : level == 1 ? 5 : 25)), lo_, hi_);
        const double az = p_.light * 3.14159265358979 / 180.0, el = 45.0 * 3.14159265358979 / 180.0;
        lx_ = static_cast<float>(std::sin(az) * std::cos(el));
        ly_ = static_cast<float>(std::cos(az) * std::cos(el));
        lz_ = static_cast<float>(std::sin(el));
        flat_ = lz_;
        const float zf = Clamp(std::sqrt(p_.stepM / 30.f), 1.f, 5.f);
        gradScale_ = zf / (8.f * p_.stepM);
        risePerGrad_ = p_.stepM / zf;
        gain_ = 5.f * p_.contrast / 100.f;
        greyLevel_ = Clamp(p_.brightness / 100.f, kGreyFloor + 0.05f, kGreyCeiling);
        colourLevel_ = Clamp(1.2f * p_.brightness / 100.f, 0.4f, 1.f);
        BuildShadeTable();
        BuildColourTable();
    }

    // Paints grid row y (south row 0) into out as blue, green, red bytes.
    void PaintRow(int32_t y, uint8_t* out) const {
        const int32_t ys = y > 0 ? y - 1 : 0, yn = y + 1 < h_ ? y + 1 : y;
        const int16_t* rs = grid_ + static_cast<size_t>(ys) * w_;
        const int16_t* rc = grid_ + static_cast<size_t>(y) * w_;
        const int16_t* rn = grid_ + static_cast<size_t>(yn) * w_;
        for (int32_t x = 0; x < w_; ++x) {
            const int32_t xw = x > 0 ? x - 1 : 0, xe = x + 1 < w_ ? x + 1 : x;
            const float zc = rc[x];
            const float p = ((rn[xe] + 2.f * rc[xe] + rs[xe]) - (rn[xw] + 2.f * rc[xw] + rs[xw])) * gradScale_;
            const float q = ((rn[xw] + 2.f * rn[x] + rn[xe]) - (rs[xw] + 2.f * rs[x] + rs[xe])) * gradScale_;
            Rgb c = Shade(zc, p, q);
            if (!contours_.empty()) Ink(c, rs, rc, rn, x, xw, xe, risePerGrad_ * contour::RisePerPx(p, q));
            out[3 * x] = static_cast<uint8_t>(Clamp(c.b, 0, 255) + 0.5f);
            out[3 * x + 1] = static_cast<uint8_t>(Clamp(c.g, 0, 255) + 0.5f);
            out[3 * x + 2] = static_cast<uint8_t>(Clamp(c.r, 0, 255) + 0.5f);
        }
    }

private:
    void ScanRange() {
        int lo = INT16_MAX, hi = INT16_MIN;
        const size_t n = static_cast<size_t>(w_) * static_cast<size_t>(h_);
        for (size_t k = 0; k < n; ++k) {
            const int v = grid_[k];
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
        lo_ = lo;
        hi_ = hi;
    }

    Rgb ColourOf(float z) const {
        switch (p_.mode) {
        case drawmode::ColourAbsolute: return TintAt(z);
        case drawmode::ColourRelative: {
            float a = p_.colorMin, b = p_.colorMax;
            if (!(b > a)) {
                a = static_cast<float>(lo_);
                b = static_cast<float>(hi_);
            }
            const float t = b > a ? Clamp((z - a) / (b - a), 0.f, 1.f) : 0.f;
            return TintAt(t * kTint[kTintStops - 2].elevM);
        }
        case drawmode::Rainbow: return z <= 0 ? scale_.colour[0] : ScaleAt(scale_, z);
        default: return {255, 255, 255};
        }
    }

    // The shading curve (file comment, step 2) over the illumination: row 0 the grey level, rows
    // 1..kSunClasses the colour factor under each ceiling class.
    void BuildShadeTable() {
        shade_.resize(static_cast<size_t>(kShadeSteps) * (1 + kSunClasses));
        for (int i = 0; i < kShadeSteps; ++i) {
            const float x = gain_ * (static_cast<float>(i) / (kShadeSteps - 1) - flat_);
            shade_[static_cast<size_t>(i)] = Compress(greyLevel_, x, greyLevel_ - kGreyFloor, kGreyCeiling - greyLevel_);
            for (int k = 0; k < kSunClasses; ++k) {
                const float sunRoom = std::max(0.f, SunClassCeiling(k) - colourLevel_);
                shade_[static_cast<size_t>((1 + k) * kShadeSteps + i)] =
                    Compress(colourLevel_, x, (1.f - kColourFloorShare) * colourLevel_, sunRoom);
            }
        }
    }

    static float SunClassCeiling(int k) {
        return kLowestCeiling + (kColourCeiling - kLowestCeiling) * static_cast<float>(k) / (kSunClasses - 1);
    }

    // The colour of every altitude of the grid with the row of the shading table its brightness
    // allows (file comment, step 2).
    void BuildColourTable() {
        table_.resize(static_cast<size_t>(hi_ - lo_ + 1));
        for (int z = lo_; z <= hi_; ++z) {
            Tint& t = table_[static_cast<size_t>(z - lo_)];
            t.colour = ColourOf(static_cast<float>(z));
            const float brightest = std::max(t.colour.r, std::max(t.colour.g, t.colour.b));
            const float ceiling = brightest > 0 ? std::min(kColourCeiling, kBrightestComponent / brightest) : kColourCeiling;
            int k = static_cast<int>((ceiling - kLowestCeiling) / (kColourCeiling - kLowestCeiling) * (kSunClasses - 1));
            k = std::max(0, std::min(kSunClasses - 1, k));
            if (SunClassCeiling(k) > ceiling && k > 0) --k;  // never above the colour's own ceiling
            t.shadeRow = static_cast<uint32_t>((1 + k) * kShadeSteps);
        }
    }

    Rgb Shade(float z, float p, float q) const {
        const float norm = 1.f / std::sqrt(1.f + p * p + q * q);
        switch (p_.mode) {
        case drawmode::White: return {255, 255, 255};
        case drawmode::XRay:
        case drawmode::XRayInverted: {
            const float tanSlope = std::sqrt(p * p + q * q);
            float v = 1.f - 1.f / (1.f + 3.f * tanSlope);
            if (hi_ > lo_) v = 0.85f * v + 0.15f * (z - static_cast<float>(lo_)) / static_cast<float>(hi_ - lo_);
            v *= 255.f;
            if (p_.mode == drawmode::XRayInverted) v = 255.f - v;
            return {v, v, v};
        }
        default: break;
        }
        const float s = Clamp((-p * lx_ - q * ly_ + lz_) * norm, 0.f, 1.f);
        const uint32_t step = static_cast<uint32_t>(s * (kShadeSteps - 1) + 0.5f);
        if (p_.mode == drawmode::Grey) {
            const float v = 255.f * shade_[step];
            return {v, v, v};
        }
        const int iz = static_cast<int>(z);
        if (p_.mode == drawmode::ColourAbsolute && iz <= 0 && p == 0.f && q == 0.f) return kWater;
        const Tint& t = table_[static_cast<size_t>(iz - lo_)];
        const float f = shade_[t.shadeRow + step];
        return {t.colour.r * f, t.colour.g * f, t.colour.b * f};
    }

    // Inks the pixel when a contour passes between the cell and its east or north neighbour (or,
    // for index lines, its west or south neighbour); risePerPxM thins the families (contours.h).
    // A neighbour beyond the edge is the cell itself and never crosses.
    void Ink(Rgb& c, const int16_t* rs, const int16_t* rc, const int16_t* rn, int32_t x, int32_t xw, int32_t xe,
             float risePerPxM) const {
        const int16_t z = rc[x];
        if (rc[xe] == z && rn[x] == z && rc[xw] == z && rs[x] == z) return;  // flat: no line
        for (const Contour& k : contours_) {
            const contour::BandTable& b = k.bands[contour::ThinningLevel(k.interval, risePerPxM, k.index ? 2 : 1)];
            const int band = b[z];
            if (b[rc[xe]] != band || b[rn[x]] != band || (k.index && (b[rc[xw]] != band || b[rs[x]] != band))) {
                c = Mix(c, kContourInk, k.ink);
                return;
            }
        }
    }

    const int16_t* grid_;
    int32_t w_, h_;
    Params p_;
    Scale scale_;
    std::vector<Contour> contours_;
    int lo_ = 0, hi_ = 0;
    struct Tint {
        Rgb colour;
        uint32_t shadeRow;  // first entry of its row in shade_
    };
    std::vector<Tint> table_;
    std::vector<float> shade_;
    float lx_ = 0, ly_ = 0, lz_ = 1, flat_ = 1, gradScale_ = 0, risePerGrad_ = 0, gain_ = 0, greyLevel_ = 0,
          colourLevel_ = 0;
};

Scale ReadScale(const int16_t* levels, const int16_t* red, const int16_t* green, const int16_t* blue, bool blended,
                const Params& p) {
    Scale s = DefaultScale(p.colorMin, p.colorMax > p.colorMin ? p.colorMax : p.colorMin + 1000.f);
    if (levels)
        for (int i = 0; i < 11; ++i) s.level[i] = levels[i];
    if (red && green && blue)
        for (int i = 0; i < 12; ++i)
            s.colour[i] = {Clamp(red[i], 0, 255), Clamp(green[i], 0, 255), Clamp(blue[i], 0, 255)};
    s.blended = blended;
    return s;
}

}  // namespace
}  // namespace vantrel::vnwdlx32

extern "C" __attribute__((visibility("default"))) int32_t fastdraw(
    uint8_t* header56, const int16_t* grid, int32_t width, int32_t height, const char* path, int32_t /*reserved4*/,
    int32_t /*reserved5*/, int16_t columns, int16_t rows, const int16_t* levels, const int16_t* red,
    const int16_t* green, const int16_t* blue, int16_t blended, float contourIntervalM) {
    using namespace vantrel::vnwdlx32;
    if (header56 == nullptr || grid == nullptr || path == nullptr || path[0] == '\0') return kDrawBadArguments;
    if (width < 1 || height < 1 || columns != width || rows != height) return kDrawBadArguments;

    const Params params = ReadParams(header56, contourIntervalM, height);
    const Scale scale = ReadScale(levels, red, green, blue, blended != 0, params);
    const MapPainter painter(grid, width, height, params, scale);

    const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3u + 3u) & ~3u;
    const std::string target(path);
    const std::string temp = target + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return kDrawWriteFailed;
    std::vector<char> ioBuffer(1 << 20);
    std::setvbuf(f, ioBuffer.data(), _IOFBF, ioBuffer.size());
    uint8_t header[54];
    PutBmpHeader(header, width, height, rowBytes);
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<uint8_t> row(rowBytes, 0);
    int32_t status = height;
    // A bottom-up BMP starts with its lowest row: the grid's south row comes first.
    for (int32_t y = 0; ok && y < height; ++y) {
        if (y % 8 == 0 && !ReportProgress(y)) {
            status = kDrawStopped;
            break;
        }
        painter.PaintRow(y, row.data());
        ok = std::fwrite(row.data(), 1, rowBytes, f) == rowBytes;
    }
    ok = (std::fclose(f) == 0) && ok;
    if (status == kDrawStopped || !ok) {
        std::remove(temp.c_str());
        return status == kDrawStopped ? kDrawStopped : kDrawWriteFailed;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return kDrawWriteFailed;
    }
    return status;
}
