/*
 * Turns points of the elevation grid into picture pixels by a perspective projection. Set3DParams
 * reads View3D and the upper bounds of ElevGrid and writes the constants of Proj3D, which
 * Project3D then applies to a column, row and altitude. A change to View3D, including one made by
 * LoadView3D, therefore has no effect on the projection until Set3DParams runs again.
 * LatLonToPixel3D follows that order for an existing picture, then puts the picture's own grid
 * values over those of the open map.
 */
#include "view3d/view3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/oldsem.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "terrain/elevmap.h"

namespace vantrel {

View3DParams View3D;
Projection3D Proj3D;
bool New3DPicture = false;
int16_t Pic3DCount = 0;
int16_t ViewCount = 0;

namespace {

constexpr double kDegToRad = 0.017453292519943278;

float Within(float v, float low, float high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;  // NaN stays NaN: nothing in the program writes one
}

int16_t PictureSide(int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, 1, 32767)); }

// A real pixel position as a whole pixel, halves to even, kept inside the 32-bit range.
int32_t WholePixel(double v) {
    // Out-of-range values are caught before the cast, which would be undefined for them; the
    // negated test also sends NaN to the lowest value.
    const double r = RoundHalfEven(v);
    if (!(r > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    if (r > 2147483647.0) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

}  // namespace

void Set3DParams(bool clampOnly) {
    View3DParams& v = View3D;
    if (clampOnly) {
        v.aper = Within(v.aper, 1, 5);
        v.amplx = Within(v.amplx, 0.001f, 10);
        v.disto = Within(v.disto, 200, 3000);
        v.phi = Within(v.phi, 0, 89);
        v.theta = Within(v.theta, 0, 359);
        // The lower limit keeps the division by size in heightScale away from zero, even while
        // View3D is still all zero.
        v.size = Within(v.size, 0.1f, 4000);
    } else {
        v.amplx = 1;
        v.phi = 40;
        v.theta = 10;
        v.disto = 850;
        v.aper = 1;
        v.size = 10;
        v.width = PictureSide(DefaultPicWidth());
        v.height = PictureSide(DefaultPicHeight());
        // Must follow width and height; the float division keeps a half pixel, so a width of 1025
        // gives 512.5.
        v.ofx = static_cast<float>(v.width) / 2;
        v.ofy = static_cast<float>(v.height) / 2;
    }
    const double theta = v.theta * kDegToRad, phi = v.phi * kDegToRad;
    const double ct = std::cos(theta), st = std::sin(theta), cp = std::cos(phi), sp = std::sin(phi);
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    Projection3D& p = Proj3D;
    p.cosTheta = static_cast<float>(ct);
    p.sinTheta = static_cast<float>(st);
    p.baseHeight = v.hmoy;
    // The up and depth factors are sines and cosines only. The height terms carry the sign for
    // height counted downwards, so Project3D subtracts them: higher ground moves up the picture
    // and nearer the eye.
    p.upEast = static_cast<float>(st * cp);
    p.upSouth = static_cast<float>(-ct * cp);
    p.upHeight = static_cast<float>(-sp);
    p.depthEast = static_cast<float>(st * sp);
    p.depthSouth = static_cast<float>(-ct * sp);
    p.depthHeight = static_cast<float>(cp);
    p.originX = v.ofx;
    p.originY = v.ofy;
    // Halves go to the even number: an upper bound of 1201 gives 600, 1203 gives 602.
    // LatLonToPixel3D rounds the same way, and the two must agree.
    p.midCol = static_cast<float>(RoundHalfEven(W / 2.0));
    p.midRow = static_cast<float>(RoundHalfEven(H / 2.0));
    // aper multiplies both focal and eyeDist, so the scale at the grid centre stays 1000 / disto,
    // about 1.18 pixels a unit by default, while a larger aper flattens the perspective.
    p.focal = v.aper * 1000;
    p.eyeDist = v.disto * v.aper;
    // Grid units per metre: amplx 1, size 10 and H 1200 give 0.12.
    p.heightScale = static_cast<float>(static_cast<double>(v.amplx) / v.size * H / 1000);
}

// With the default angles and distance, a point 100 units above the centre has depth 850 - 76.6 =
// 773.4 and k 1.293, and so lands about 83 pixels above originY.
bool Project3D(const Projection3D& p, float col, float row, float altitude, Pixel3D& point) {
    const float e = col - p.midCol;
    const float s = p.midRow - row;
    const float u = (altitude - p.baseHeight) * p.heightScale;
    const double depth = static_cast<double>(p.depthEast) * e + static_cast<double>(p.depthSouth) * s -
                         static_cast<double>(p.depthHeight) * u + p.eyeDist;
    // Also refuses a NaN depth, and keeps the division below from growing without bound near the
    // eye.
    if (!(depth > 1)) return false;
    const double k = p.focal / depth;
    const double x = (static_cast<double>(p.cosTheta) * e + static_cast<double>(p.sinTheta) * s) * k + p.originX;
    const double y = p.originY - k * (static_cast<double>(p.upEast) * e + static_cast<double>(p.upSouth) * s -
                                      static_cast<double>(p.upHeight) * u);
    point.x = WholePixel(x);
    point.y = WholePixel(y);
    return true;
}

bool Project3D(float col, float row, float altitude, Pixel3D& point) {
    return Project3D(Proj3D, col, row, altitude, point);
}

void LoadView3D(const PictureMembers& p) {
    View3D.amplx = p.amplx;
    View3D.phi = p.phi;
    View3D.theta = p.theta;
    View3D.disto = p.disto;
    View3D.aper = p.aper;
    View3D.size = p.size;
    View3D.ofx = p.ofx;
    View3D.ofy = p.ofy;
    View3D.hmoy = p.hmoy;
}

void StoreView3D(PictureMembers& p) {
    p.amplx = View3D.amplx;
    p.phi = View3D.phi;
    p.theta = View3D.theta;
    p.disto = View3D.disto;
    p.aper = View3D.aper;
    p.size = View3D.size;
    p.ofx = View3D.ofx;
    p.ofy = View3D.ofy;
    p.hmoy = View3D.hmoy;
}

bool LatLonToPixel3D(frmPic& window, float lon, float lat, float altitude, float& x, float& y) {
    if (window.Pictype != pictype::View3D) return false;
    const float fx = (lon - window.lon1) / (window.lon2 - window.lon1);
    const float fy = (lat - window.lat4) / (window.lat1 - window.lat4);
    // Written so that NaN, as from corners that coincide, fails too.
    if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) return false;
    LoadView3D(window);
    Set3DParams(true);
    // The grid the picture was drawn from, whatever map is open now.
    Proj3D.midCol = static_cast<float>(RoundHalfEven(0.5 * window.w3));
    // These overrides must come after Set3DParams, which fills the same fields from the open
    // ElevGrid.
    Proj3D.midRow = static_cast<float>(RoundHalfEven(0.5 * window.h3));
    Proj3D.heightScale = window.q3;
    Pixel3D p;
    if (!Project3D(window.w3 * fx, window.h3 * fy, altitude, p)) return false;
    x = static_cast<float>(p.x);
    y = static_cast<float>(p.y);
    return true;
}

}  // namespace vantrel
