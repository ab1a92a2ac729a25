#include "geo/georef.h"

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "geo/grids.h"

namespace vantrel {

namespace {

// a / b, false when b is 0 (degenerate corners).
bool Divide(double a, double b, double& q) {
    if (b == 0) return false;
    q = a / b;
    return std::isfinite(q);
}

// Fractions of width and height (0..1 on the picture) of a position; false when a division fails.
bool PixelFractions(const CornerArray& lats, const CornerArray& lons, int kind, double lat,
                    double lon, double& fx, double& fy) {
    if (kind == 1) {
        return Divide(lon - lons[1], static_cast<double>(lons[2]) - lons[1], fx) &&
               Divide(lat - lats[1], static_cast<double>(lats[4]) - lats[1], fy);
    }
    if (kind != 2) return false;
    // How much the latitude changes down the left and right edges (a) and along the top and bottom
    // edges (b): the larger one tells which coordinate runs down the picture.
    const double a = (static_cast<double>(lats[1]) - lats[4]) + (static_cast<double>(lats[2]) - lats[3]);
    const double b = (static_cast<double>(lats[1]) - lats[2]) + (static_cast<double>(lats[4]) - lats[3]);
    double u, r, v, s;
    bool ok;
    if (std::fabs(b) <= std::fabs(a)) {
        ok = Divide(lon - lons[1], static_cast<double>(lons[2]) - lons[1], u) &&
             Divide(lon - lons[4], static_cast<double>(lons[3]) - lons[4], r) &&
             Divide(lat - lats[1], static_cast<double>(lats[4]) - lats[1], v) &&
             Divide(lat - lats[2], static_cast<double>(lats[3]) - lats[2], s);
    } else {
        ok = Divide(lat - lats[1], static_cast<double>(lats[2]) - lats[1], u) &&
             Divide(lat - lats[4], static_cast<double>(lats[3]) - lats[4], r) &&
             Divide(lon - lons[1], static_cast<double>(lons[4]) - lons[1], v) &&
             Divide(lon - lons[2], static_cast<double>(lons[3]) - lons[2], s);
    }
    if (!ok) return false;
    // Solve x = u + (r - u)·y and y = v + (s - v)·x together.
    double z;
    if (!Divide(1.0, 1.0 - (s - v) * (r - u), z)) return false;
    fx = (u + (r - u) * v) * z;
    fy = (v + (s - v) * u) * z;
    return std::isfinite(fx) && std::isfinite(fy);
}

}  // namespace

namespace {

// The position as fractions of the width and height minus 1, and whether it lies on the picture.
bool CornerFractions(const CornerArray& lats, const CornerArray& lons, int kind, float lat, float lon, double& fx,
                     double& fy) {
    if (lons[2] > 180.0f && lon < 0.0f) lon += 360.0f;
    if (lons[1] < -180.0f && lon > 0.0f) lon -= 360.0f;
    if (!PixelFractions(lats, lons, kind, lat, lon, fx, fy)) {
        fx = -1;
        fy = -1;
    }
    const float xs = static_cast<float>(fx), ys = static_cast<float>(fy);
    fx = xs;
    fy = ys;
    return xs > -0.0001 && xs < 1.0001f && ys > -0.0001 && ys < 1.0001f;
}

// A picture size as a whole number; sizes beyond any picture are treated as no picture.
int32_t WholeSize(double v) {
    const double r = RoundHalfEven(v);
    return std::isfinite(r) && std::fabs(r) < 1e9 ? static_cast<int32_t>(r) : 0;
}

}  // namespace

CornerFault CornerGeometryFault(int kind, const CornerArray& lats, const CornerArray& lons) {
    if (kind != pictype::Map && kind != pictype::FourCorners) return CornerFault::None;
    for (size_t i = 1; i <= 4; ++i)
        if (!std::isfinite(lats[i]) || !std::isfinite(lons[i])) return CornerFault::NotNumbers;
    // A picture across the 180th meridian keeps its corners beyond ±180 (up to a turn further).
    double lonLo = lons[1], lonHi = lons[1], latLo = lats[1], latHi = lats[1];
    for (size_t i = 1; i <= 4; ++i) {
        if (std::fabs(lons[i]) > 360 || std::fabs(lats[i]) > 90) return CornerFault::OffTheEarth;
        lonLo = std::min<double>(lonLo, lons[i]), lonHi = std::max<double>(lonHi, lons[i]);
        latLo = std::min<double>(latLo, lats[i]), latHi = std::max<double>(latHi, lats[i]);
    }
    if (lonHi - lonLo > 360) return CornerFault::OffTheEarth;
    // A span below a ten-millionth of a degree (about a centimetre) is none.
    constexpr double kLeastSpan = 1e-7;
    if (kind == pictype::Map) {
        const double width = double(lons[2]) - lons[1], height = double(lats[1]) - lats[4];
        if (!(std::fabs(width) > kLeastSpan && std::fabs(height) > kLeastSpan)) return CornerFault::NoWidthOrHeight;
        // North up, east to the right: corner 2 east of corner 1, corner 4 south of it.
        return width > 0 && height > 0 ? CornerFault::None : CornerFault::Anticlockwise;
    }
    // Twice the area the corners enclose, positive when they run anticlockwise (longitude east,
    // latitude north): upper-left, upper-right, lower-right, lower-left run clockwise.
    double area = 0;
    for (size_t i = 1; i <= 4; ++i) {
        const size_t j = i % 4 + 1;
        area += double(lons[i]) * lats[j] - double(lons[j]) * lats[i];
    }
    // Corners in a line written with decimals enclose the area of their rounding: a few
    // millionths of their box. A real picture, however slanted, encloses far more.
    const double box = (lonHi - lonLo) * (latHi - latLo);
    if (!(std::fabs(area) / 2 > std::max(1e-5 * box, kLeastSpan * kLeastSpan))) return CornerFault::NoArea;
    return area < 0 ? CornerFault::None : CornerFault::Anticlockwise;
}

const char* CornerFaultWhy(CornerFault fault) {
    switch (fault) {
    case CornerFault::None: return "";
    case CornerFault::NotNumbers: return "cantos ausentes, não numéricos ou infinitos";
    case CornerFault::OffTheEarth: return "cantos fora de ±90° de latitude ou ±360° de longitude";
    case CornerFault::NoWidthOrHeight: return "os cantos 1, 2 e 4 não dão largura e altura à imagem";
    case CornerFault::NoArea: return "os cantos não delimitam área (iguais ou em linha)";
    case CornerFault::Anticlockwise:
        return "os cantos estão em sentido anti-horário (a ordem é superior esquerdo, superior direito, "
               "inferior direito, inferior esquerdo)";
    }
    return "";
}

std::string CornerFaultText(CornerFault fault) { return fault == CornerFault::None ? std::string() : L(CornerFaultWhy(fault)); }

CornerFault PictureCornerFault(const PictureGeoref& pic) {
    const CornerArray lats{0, pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const CornerArray lons{0, pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    return CornerGeometryFault(pic.Pictype, lats, lons);
}

void KindCorners(int kind, CornerArray& lats, CornerArray& lons) {
    if (kind != pictype::Map) return;
    lats[2] = lats[1];
    lons[3] = lons[2];
    lats[3] = lats[4];
    lons[4] = lons[1];
}

namespace {

CornerArray Lats(const PictureGeoref& pic) { return {0, pic.lat1, pic.lat2, pic.lat3, pic.lat4}; }
CornerArray Lons(const PictureGeoref& pic) { return {0, pic.lon1, pic.lon2, pic.lon3, pic.lon4}; }

}  // namespace

bool CornerLatLonToPixel(const CornerArray& lats, const CornerArray& lons, int kind, int32_t width,
                         int32_t height, float lat, float lon, float& x, float& y) {
    double fx, fy;
    const bool inside = CornerFractions(lats, lons, kind, lat, lon, fx, fy);
    x = static_cast<float>(RoundHalfEven(fx * (static_cast<double>(width) - 1)));
    y = static_cast<float>(RoundHalfEven(fy * (static_cast<double>(height) - 1)));
    return inside;
}

bool CornerLatLonToPixelExact(const CornerArray& lats, const CornerArray& lons, int kind, int32_t width,
                              int32_t height, float lat, float lon, float& x, float& y) {
    double fx, fy;
    const bool inside = CornerFractions(lats, lons, kind, lat, lon, fx, fy);
    x = static_cast<float>(fx * (static_cast<double>(width) - 1));
    y = static_cast<float>(fy * (static_cast<double>(height) - 1));
    return inside;
}

bool LatLonToPixel(const PictureGeoref& pic, float lon, float lat, float& x, float& y) {
    return CornerLatLonToPixel(Lats(pic), Lons(pic), pic.Pictype, WholeSize(pic.ScaleWidth), WholeSize(pic.ScaleHeight),
                               lat, lon, x, y);
}

bool LatLonToPixelExact(const PictureGeoref& pic, float lon, float lat, float& x, float& y) {
    return CornerLatLonToPixelExact(Lats(pic), Lons(pic), pic.Pictype, WholeSize(pic.ScaleWidth),
                                    WholeSize(pic.ScaleHeight), lat, lon, x, y);
}

bool LatLonToPixelExact(const PictureGeoref& pic, double lon, double lat, double& x, double& y) {
    const CornerArray lats = Lats(pic), lons = Lons(pic);
    if (lons[2] > 180.0f && lon < 0.0) lon += 360.0;
    if (lons[1] < -180.0f && lon > 0.0) lon -= 360.0;
    double fx = 0, fy = 0;
    if (!PixelFractions(lats, lons, pic.Pictype, lat, lon, fx, fy)) return false;
    x = fx * (static_cast<double>(pic.ScaleWidth) - 1);
    y = fy * (static_cast<double>(pic.ScaleHeight) - 1);
    return std::isfinite(x) && std::isfinite(y);
}

bool PixelToLatLon(const PictureGeoref& pic, float x, float y, float& lon, float& lat) {
    if (pic.Pictype != pictype::Map && pic.Pictype != pictype::FourCorners) return false;
    double u, v;
    if (!Divide(x, pic.ScaleWidth - 1, u) || !Divide(y, pic.ScaleHeight - 1, v)) return false;
    const double a = (1 - u) * (1 - v), b = u * (1 - v), c = u * v, d = (1 - u) * v;
    lon = static_cast<float>(a * pic.lon1 + b * pic.lon2 + c * pic.lon3 + d * pic.lon4);
    lat = static_cast<float>(a * pic.lat1 + b * pic.lat2 + c * pic.lat3 + d * pic.lat4);
    return u >= 0 && u <= 1 && v >= 0 && v <= 1;
}

double PictureAreaKm2(const PictureGeoref& pic) {
    const double w1 = pic.ScaleWidth - 1, h1 = pic.ScaleHeight - 1;
    const float xm = static_cast<float>(RoundHalfEven(w1 / 2)), ym = static_cast<float>(RoundHalfEven(h1 / 2));
    // Ground distance between the positions of two pixels, km; false when a pixel has none.
    auto distanceKm = [&](float xa, float ya, float xb, float yb, double& km) {
        float lonA, latA, lonB, latB;
        if (!PixelToLatLon(pic, xa, ya, lonA, latA) || !PixelToLatLon(pic, xb, yb, lonB, latB))
            return false;
        double dLon = std::fabs(static_cast<double>(lonA) - lonB);
        if (dLon >= 360) dLon -= 360;
        const double dLat = static_cast<double>(latA) - latB;
        const double meanLat = (static_cast<double>(latA) + latB) / 2 * kDegToRad;
        km = std::sqrt(std::pow(std::cos(meanLat) * dLon, 2) + dLat * dLat) * 6367.0 * kDegToRad;
        return std::isfinite(km);
    };
    double heightKm = 0, widthKm = 0;
    if (!distanceKm(xm, 0, xm, static_cast<float>(h1), heightKm)) return 0;
    if (!distanceKm(0, ym, static_cast<float>(w1), ym, widthKm)) return 0;
    return heightKm * widthKm;
}

}  // namespace vantrel
