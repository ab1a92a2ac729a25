/*
 * Turns ground distances and azimuths around a centre into pixel polylines and label boxes on a
 * georeferenced picture, and works out the figures of a distance scale. Rings and radials both run
 * through Trace, which asks Destination for the pixel of each point; the ring labels use
 * Destination directly and then pass through KeepClearLabels. A reach such as RingReachM gives
 * bounds the loops of RadialPolyline and RingLabels. No function here keeps state between calls,
 * so results depend on the arguments alone.
 */
#include "pictools/overlaygeom.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/helpers.h"
#include "core/oldsem.h"

namespace vantrel {

namespace {

// Pixels farther out than this are pulled in: the picture clips them anyway.
constexpr float kFarPixel = 1.0e6f;
// In metres. Half the circumference of the 6367 km sphere is about 20 002 km, so a reach cut to
// this ends just short of the antipode.
constexpr double kMostReachM = 20000000.0;

// The pixel of a destination point, false when the destination cannot be computed or the pixel
// is no number.
bool Destination(const PictureGeoref& pic, double lat, double lon, double distM, double az, float& x, float& y,
                 float& lon2, bool* inside = nullptr) {
    float lat2 = 0;
    if (!DestinationPoint(lat, lon, distM / 1000.0, az, lat2, lon2)) return false;
    if (!std::isfinite(lat2) || !std::isfinite(lon2)) return false;
    // The longitude goes first here, while DestinationPoint takes the latitude first. A point off
    // the picture still counts as computed, so a line can run out over the edge; inside has a
    // meaning only when the function returns true.
    const bool on = LatLonToPixel(pic, lon2, lat2, x, y);
    if (inside) *inside = on;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    x = std::clamp(x, -kFarPixel, kFarPixel);
    y = std::clamp(y, -kFarPixel, kFarPixel);
    return true;
}

// The polyline through count points, point i at distance(i) and azimuth(i).
template <class Dist, class Az>
std::vector<PolyVertex> Trace(const PictureGeoref& pic, double lat, double lon, int count, Dist dist, Az az) {
    std::vector<PolyVertex> out;
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    bool down = false;
    float prevLon = 0;
    for (int i = 0; i < count; ++i) {
        PolyVertex v;
        float lon2 = 0;
        // A point that cannot be computed is dropped and lifts the pen, so that the next good
        // point starts a new stroke instead of bridging the gap.
        if (!Destination(pic, lat, lon, dist(i), az(i), v.x, v.y, lon2)) {
            down = false;
            continue;
        }
        // A jump of more than 180 degrees means the 180th meridian was crossed: 179.5 to -179.5
        // differs by 359 and lifts the pen, which avoids a line right across the picture.
        v.penDown = down && std::fabs(lon2 - prevLon) <= 180.0f;
        out.push_back(v);
        down = true;
        prevLon = lon2;
    }
    return out;
}

}  // namespace

LengthUnit LengthUnitAt(int index) {
    switch (index) {
        case 1: return {1, "m"};
        case 2: return {1000, "km"};
        case 3: return {1852, "NM"};
        case 4: return {0.3048, "'"};
        case 5: return {1609, "mi"};
        default: return {1, ""};
    }
}

uint32_t ContrastColour(uint32_t colour) {
    uint32_t out = 0;
    // Each channel is judged alone: 0x2080FF has red 255 and green 128, both giving 0, and blue
    // 32, giving 255, so the result is 0xFF0000. Bits above the 24 colour bits are dropped.
    for (int shift = 0; shift <= 16; shift += 8)
        if (((colour >> shift) & 0xFF) < 128) out |= 0xFFu << shift;
    return out;
}

double PictureReachM(const PictureGeoref& pic, double lon, double lat) {
    const double lons[] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    const double lats[] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    const double lonMin = *std::min_element(lons, lons + 4), lonMax = *std::max_element(lons, lons + 4);
    const double latMin = *std::min_element(lats, lats + 4), latMax = *std::max_element(lats, lats + 4);
    const double mean = (latMin + latMax) / 2;
    // Takes the farther side of the box in degrees. For corners at 10..12 east and 59..61 north
    // seen from (11, 60), this is 1 x cos 60 = 0.5 against 1 in latitude; together 1.118 degrees,
    // about 124 km.
    const double lonReach = std::max(std::fabs(lon - lonMax), std::fabs(lon - lonMin)) * std::cos(mean * kPi / 180);
    const double latReach = std::max(std::fabs(lat - latMax), std::fabs(lat - latMin));
    const double r = std::sqrt(lonReach * lonReach + latReach * latReach) * kSphereRadiusKm * kPi / 180 * 1000;
    return std::isfinite(r) ? r : 0;
}

double RingReachM(double pictureReachM, double stepM, double maximumM) {
    double reach = pictureReachM;
    if (!std::isfinite(reach) || !std::isfinite(stepM)) return 0;
    // With step 10 000 and maximum 3 000 the reach stays 10 000 at most, so the first ring
    // survives if the picture reaches that far. The added centimetre keeps a ring lying exactly on
    // the maximum from being lost to rounding.
    if (maximumM > 0) reach = std::min(reach, std::max(stepM, std::min(maximumM, kMostReachM) + 0.01));
    return std::clamp(reach, 0.0, kMostReachM);
}

std::vector<PolyVertex> RingPolyline(const PictureGeoref& pic, double lat, double lon, double radiusM) {
    // 361 points, because azimuth 360 repeats azimuth 0 and closes the ring.
    return Trace(pic, lat, lon, 361, [radiusM](int) { return radiusM; }, [](int i) { return double(i); });
}

double RadialSpacingM(double reachM, double stepM) { return std::min(reachM * 0.01, stepM / 2); }

std::vector<PolyVertex> RadialPolyline(const PictureGeoref& pic, double lat, double lon, double azimuthDeg,
                                       double reachM, double spacingM) {
    // Written as a negated comparison so that a spacing that is no number is refused along with
    // zero and negative ones.
    if (!(spacingM > 0) || !std::isfinite(reachM) || reachM < 0) return {};
    // Whole steps from the centre, counted so that no drift leaves the last one out.
    // Beyond 100 000 points the spacing widens: the points then lie far below a pixel apart.
    spacingM = std::max(spacingM, reachM / 100000);
    // In doubles 0.3 / 0.1 comes out just below 3, and the small addition brings it back to 3
    // steps, hence 4 points. A remainder shorter than one spacing is not drawn. The widening above
    // keeps the count within an int.
    const double steps = std::floor(reachM / spacingM + 1e-9);
    const int count = static_cast<int>(steps) + 1;
    return Trace(pic, lat, lon, count, [spacingM](int i) { return i * spacingM; },
                 [azimuthDeg](int) { return azimuthDeg; });
}

std::string RingLabelText(int64_t ring, float step, const std::string& suffix) {
    const float value = static_cast<float>(ring) * step;
    return SingleText(value) + suffix;
}

std::vector<PolyVertex> RingLabelPoints(const PictureGeoref& pic, double lat, double lon, double radiusM) {
    std::vector<PolyVertex> out;
    for (int az = 0; az < 360; az += 90) {
        PolyVertex v;
        float lon2 = 0;
        bool inside = false;
        if (Destination(pic, lat, lon, radiusM, az, v.x, v.y, lon2, &inside) && inside) out.push_back(v);
    }
    return out;
}

bool BoxesMeet(const LabelBox& a, const LabelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Goes through the boxes in list order, so an earlier box wins over a later one, and a box that
// was dropped blocks nobody. A non-empty axis list needs an entry for every box.
std::vector<bool> KeepClearLabels(const std::vector<LabelBox>& boxes, const std::vector<int>& axis, size_t fixed) {
    // Kept boxes by 64-pixel cell, so that each label looks only at its neighbours; boxes over
    // many cells (or off any sensible picture) are looked at by every label.
    constexpr double kCell = 64;
    constexpr double kFar = 1.0e6;
    std::vector<bool> keep(boxes.size(), false);
    std::unordered_map<int64_t, std::vector<size_t>> cells;
    std::vector<size_t> wide;
    auto span = [&](const LabelBox& b, int64_t& x0, int64_t& x1, int64_t& y0, int64_t& y1) {
        // The negated test also sends coordinates that are no numbers to the false branch, before
        // they could be converted to integers.
        if (!(std::fabs(b.left) < kFar && std::fabs(b.right) < kFar && std::fabs(b.top) < kFar &&
              std::fabs(b.bottom) < kFar))
            return false;
        x0 = static_cast<int64_t>(std::floor(b.left / kCell));
        x1 = static_cast<int64_t>(std::floor(b.right / kCell));
        y0 = static_cast<int64_t>(std::floor(b.top / kCell));
        y1 = static_cast<int64_t>(std::floor(b.bottom / kCell));
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= 16;
    };
    // Unique for each cell: local boxes give cell numbers within about 15 625 either way, far less
    // than the multiplier.
    auto key = [](int64_t x, int64_t y) { return x * 4000003 + y; };
    for (size_t i = 0; i < boxes.size(); ++i) {
        const LabelBox& b = boxes[i];
        // Such a box is not kept even among the fixed ones, and it blocks no other.
        if (!(b.right > b.left && b.bottom > b.top)) continue;   // no box: nothing to draw
        auto meets = [&](size_t j) { return (axis.empty() || axis[j] == axis[i]) && BoxesMeet(b, boxes[j]); };
        bool clear = i < fixed || std::none_of(wide.begin(), wide.end(), meets);
        int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        const bool local = span(b, x0, x1, y0, y1);
        if (i >= fixed && clear && local) {
            for (int64_t x = x0; x <= x1 && clear; ++x)
                for (int64_t y = y0; y <= y1 && clear; ++y) {
                    const auto it = cells.find(key(x, y));
                    if (it != cells.end()) clear = std::none_of(it->second.begin(), it->second.end(), meets);
                }
        } else if (i >= fixed && clear) {
            // A box over many cells cannot use the grid, so it is compared with every box kept so
            // far.
            for (size_t j = 0; j < i && clear; ++j) clear = !(keep[j] && meets(j));
        }
        if (!clear) continue;
        keep[i] = true;
        if (!local) {
            wide.push_back(i);
            continue;
        }
        // Entered in every cell it covers, so two local boxes sharing a pixel also share a cell
        // and are found.
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) cells[key(x, y)].push_back(i);
    }
    return keep;
}

std::vector<RingLabel> RingLabels(const PictureGeoref& pic, double lat, double lon, double stepM, double reachM,
                                  float step, const std::string& suffix, const TextMeasure& measure,
                                  const std::vector<LabelBox>& taken) {
    std::vector<RingLabel> all;
    // A step of 0 would leave r at 0 and the loop below would never end.
    if (!(stepM > 0) || !std::isfinite(reachM)) return all;
    for (int64_t k = 1;; ++k) {
        // Multiplied afresh for each ring, so no rounding error builds up. stepM places the ring
        // while step writes its text, so both must stand for the same length: 10 000 and 10 with
        // "km".
        const double r = static_cast<double>(k) * stepM;
        if (!(r <= reachM)) break;
        const std::string text = RingLabelText(k, step, suffix);
        double w = 0, h = 0;
        measure(text, w, h);
        w = std::round(w);
        h = std::round(h);
        for (int az = 0; az < 360; az += 90) {
            float x = 0, y = 0, lon2 = 0;
            bool inside = false;
            if (!Destination(pic, lat, lon, r, az, x, y, lon2, &inside) || !inside) continue;
            double left = x - w / 2, top = y - h / 2;
            // Inside the picture (a label larger than the picture stays at its left or top edge).
            if (pic.ScaleWidth > 0 && pic.ScaleHeight > 0) {
                // On a picture 400 wide, a label 50 wide at x = 390 moves from left 365 to 349,
                // and its box then ends at 400, just outside the last pixel.
                left = std::max(0.0, std::min(left, pic.ScaleWidth - w - 1));
                top = std::max(0.0, std::min(top, pic.ScaleHeight - h - 1));
            }
            // The filled box covers its right and bottom edge pixels too.
            all.push_back({k, az, text, {left, top, left + w + 1, top + h + 1}});
        }
    }
    std::vector<LabelBox> boxes(taken);
    boxes.reserve(taken.size() + all.size());
    for (const RingLabel& l : all) boxes.push_back(l.box);
    // The taken boxes stand first, as the fixed ones, so label i has index taken.size() + i.
    // Labels were collected from the innermost ring outwards, so inner rings win, and all azimuths
    // compete with each other.
    const std::vector<bool> keep = KeepClearLabels(boxes, {}, taken.size());
    std::vector<RingLabel> kept;
    for (size_t i = 0; i < all.size(); ++i)
        if (keep[taken.size() + i]) kept.push_back(std::move(all[i]));
    return kept;
}

ScaleProposal ProposeScale(double lengthKm, int savedUnit, double savedValue) {
    ScaleProposal p;
    if (savedUnit < 3) {
        double d = lengthKm;
        if (d < 0.75) {
            d *= 1000;
            p.unit = 1;
        } else {
            p.unit = 2;
        }
        // 0.5 km becomes 500 m, wants 750 and gets 1000 m; 0.75 km stays in kilometres, wants
        // 1.125 and gets 2 km.
        const double want = 1.5 * d;
        static const double kValues[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000};
        p.value = 5000;
        for (double v : kValues)
            if (v > want) {
                p.value = v;
                break;
            }
    } else {
        p.unit = savedUnit;
        // A saved value that is no finite number becomes 0; halves go to the even neighbour in the
        // default rounding mode (2.5 gives 2).
        p.value = std::isfinite(savedValue) ? std::nearbyint(savedValue) : 0;
    }
    return p;
}

// The same units as in LengthUnitAt, in kilometres, so a change to one table belongs in the other
// too. An unknown index gives 0 here but 1 there.
double ScaleKmPerUnit(int index) {
    switch (index) {
        case 1: return 0.001;
        case 2: return 1;
        case 3: return 1.852;
        case 4: return 0.0003048;
        case 5: return 1.609;
        default: return 0;
    }
}

double ScaleSpanKm(double lonA, double latA, double lonB, double latB) {
    const double dLon = (lonB - lonA) * std::cos((latA + latB) / 2 * kPi / 180);
    const double dLat = latB - latA;
    return std::sqrt(dLon * dLon + dLat * dLat) * kPi / 180 * kSphereRadiusKm;
}

// For L = 100 and h = 20 on an 800 x 600 picture, corner 4 gives (692, 572).
void ScaleBoxCorner(int corner, double W, double H, double L, double h, double& x, double& y) {
    x = y = 0;
    switch (corner) {
        case 1: x = 8; y = 8; break;
        case 2: x = W - 8 - L; y = 8; break;
        case 3: x = 8; y = H - 8 - h; break;
        case 4: x = W - 8 - L; y = H - 8 - h; break;
        default: break;
    }
}

}  // namespace vantrel
