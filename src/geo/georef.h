#pragma once
// Georeference of a map picture: position to pixel and back from the four corner positions, and
// the ground area the picture covers.
#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

// Kinds of picture (the picture window's Pictype).
namespace pictype {
constexpr int16_t Plain = 0;         // no georeference
constexpr int16_t Map = 1;           // north-up rectangle
constexpr int16_t FourCorners = 2;   // georeferenced by four corners
constexpr int16_t View3D = 3;
constexpr int16_t UnitView = 4;
}  // namespace pictype

// What the transforms read of a picture window: its kind, its size in pixels (ScaleWidth,
// ScaleHeight) and the positions (degrees) of corner 1 upper-left, 2 upper-right, 3 lower-right,
// 4 lower-left.
struct PictureGeoref {
    int16_t Pictype = pictype::Plain;
    double ScaleWidth = 0;
    double ScaleHeight = 0;
    float lon1 = 0, lat1 = 0;
    float lon2 = 0, lat2 = 0;
    float lon3 = 0, lat3 = 0;
    float lon4 = 0, lat4 = 0;
};

// Corner values in corner order: elements 1..4 are corners 1..4, element 0 is unused.
using CornerArray = std::array<float, 5>;

// Pixel (x right, y down, whole numbers) of a position on a picture; true when the position lies
// on it (0.0001 of the size tolerated). For kinds 1 and 2 x, y are always written, beyond the edges
// for positions off the picture; other kinds give -(width - 1), -(height - 1) and false.
bool LatLonToPixel(const PictureGeoref& pic, float lon, float lat, float& x, float& y);
// The worker behind LatLonToPixel with explicit corners (width = height = 0 when only the inside
// test matters). Pictures across the 180th meridian keep corners beyond ±180.
bool CornerLatLonToPixel(const CornerArray& lats, const CornerArray& lons, int kind, int32_t width,
                         int32_t height, float lat, float lon, float& x, float& y);
// The same positions unrounded (fractions of a pixel; corner pixels' centres at 0 and size - 1),
// for merges that place pixels at their true position.
bool LatLonToPixelExact(const PictureGeoref& pic, float lon, float lat, float& x, float& y);
bool CornerLatLonToPixelExact(const CornerArray& lats, const CornerArray& lons, int kind, int32_t width,
                              int32_t height, float lat, float lon, float& x, float& y);
// The same place unrounded, in doubles, for drawing that follows a curve: kinds 1 and 2, true when
// x, y are numbers (positions off the picture included).
bool LatLonToPixelExact(const PictureGeoref& pic, double lon, double lat, double& x, double& y);
// Position (degrees) of a pixel by bilinear interpolation of the corners; true when the pixel lies
// on the picture. lon, lat written for kinds 1 and 2 only.
bool PixelToLatLon(const PictureGeoref& pic, float x, float y, float& lon, float& lat);
// What keeps four corners from georeferencing a picture of kind 1 or 2, judged by the geometry
// that kind uses: corners that are no finite numbers; corners beyond ±90° of latitude or ±360° of
// longitude, or more than a turn apart (a picture across the 180th meridian keeps corners beyond
// ±180); a kind-1 (north-up) picture whose corners 1, 2 and 4 span no width or no height (its
// corner 3 is not used), or whose corner 2 is not east of corner 1 or corner 4 not south of it; a
// kind-2 picture whose corners enclose an area negligible against their extent (all equal, or in
// a line up to the error of their decimals), or that run anticlockwise (mirrored: moving right
// across the picture would run along the latitude). Kinds other than 1 and 2: None. Every place a
// georeference comes in (picture side files, image files of a merge, CADRG frames, merge targets)
// asks this one rule.
enum class CornerFault { None, NotNumbers, OffTheEarth, NoWidthOrHeight, NoArea, Anticlockwise };
CornerFault CornerGeometryFault(int kind, const CornerArray& lats, const CornerArray& lons);
// The fault of a picture's own kind and corners.
CornerFault PictureCornerFault(const PictureGeoref& pic);
// Why, as a language text for a message ("" for None), and as the UTF-8 literal it is made from.
std::string CornerFaultText(CornerFault fault);
const char* CornerFaultWhy(CornerFault fault);
// The four corners a picture of the kind stands on: for kind 1 the rectangle that corners 1, 2 and
// 4 span (corner 3 taken from them), for other kinds the corners as given.
void KindCorners(int kind, CornerArray& lats, CornerArray& lons);

// Ground area of the picture, km², on a sphere of radius 6367 km; 0 without georeference.
double PictureAreaKm2(const PictureGeoref& pic);

}  // namespace vantrel
