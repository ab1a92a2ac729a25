/*
 * Works out which grid lines cross a picture and where their labels go. GridSpacingAt supplies the
 * steps and the label kind, GridLines turns a step into line values, and GridLabels turns those
 * lines into texts and pixel boxes. Parallels are handled before meridians, because the last
 * latitude label kept defines the column that longitude labels must avoid. The functions share no
 * state; everything passes through arguments and results.
 */
#include "pictools/gridgeom.h"

#include <algorithm>
#include <cmath>

#include "core/lang.h"
#include "core/oldsem.h"
#include "geo/postext.h"

namespace vantrel {

GridSpacing GridSpacingAt(int index, double latSpan) {
    using G = GridLabel;
    switch (index) {
        case 0: return {10, 10, 0, 0, G::DegreesMinutes};
        case 2: return {0.25, 0.25, 4, 4, G::DegreesMinutes};
        case 3: return {1.0 / 60, 1.0 / 60, 60, 60, G::DegreesMinutes};
        case 4: return {0.1, 0.1, 10, 10, G::Tenths};
        case 5: return {0.01, 0.01, 100, 100, G::Hundredths};
        case 6:
            // The fine grid steps 2.5' by 5', so 24 steps make a bold line at each degree of
            // latitude and every second degree of longitude. In the coarse grid below, every
            // parallel is bold and every second meridian, that is each 4°.
            if (latSpan <= 1) return {1.0 / 24, 1.0 / 12, 24, 24, G::DegreesMinutesSeconds};
            return {1, 2, 1, 2, G::DegreesMinutesSeconds};
        default: return {1, 1, 10, 10, G::DegreesMinutes};
    }
}

std::vector<GridLine> GridLines(double least, double greatest, double step, int boldEvery, double maxLines) {
    std::vector<GridLine> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(least) || !std::isfinite(greatest)) return out;
    // The small addition catches quotients that fall just under a whole number: 0.3 / 0.1 gives
    // 2.9999999999999996 in doubles and must count as 3. The first line may lie below least: 10.3
    // to 12 with step 1 gives 10, 11 and 12.
    const double first = std::floor(least / step + 1e-9);
    const double last = std::floor(greatest / step + 1e-9);
    if (last < first || last - first > maxLines) return out;
    for (double k = first; k <= last; ++k) {
        GridLine line;
        // Multiplying instead of adding up the step keeps rounding errors from growing along the
        // grid.
        line.value = k * step;
        // k counts from zero degrees, not from the first line, so bold lines stay put when the
        // picture's range changes. With step 0.25 and boldEvery 4, k = -8 is the bold line at -2°.
        if (boldEvery > 0) line.bold = std::fmod(std::fabs(k), static_cast<double>(boldEvery)) == 0;
        out.push_back(line);
    }
    return out;
}

std::string GridLabelText(double value, bool latitude, GridLabel kind) {
    switch (kind) {
        case GridLabel::Tenths: return FormatNumberLocale(value, "0.0") + DegreeSign;
        case GridLabel::Hundredths: return FormatNumberLocale(value, "0.00") + DegreeSign;
        default: break;
    }
    const std::string dms = latitude ? LatToDms(static_cast<float>(value)) : LonToDms(static_cast<float>(value));
    // Texts under five characters are returned whole, which also keeps size() - 4 from wrapping
    // below zero.
    if (kind == GridLabel::DegreesMinutesSeconds || dms.size() < 5) return dms;
    return dms.substr(0, dms.size() - 4) + dms.back();
}

bool LongitudeLabelClear(double r, double h, double columnLeft, double columnRight) {
    // Touching the column counts as a clash: with a column 0..40 and h 12, r = 52 is refused and r
    // = 53 accepted.
    return r < columnLeft || r - h > columnRight;
}

void ClampedPixel(const PictureGeoref& geo, double lon, double lat, float& x, float& y) {
    LatLonToPixel(geo, static_cast<float>(lon), static_cast<float>(lat), x, y);
    // Non-finite values are replaced first, since clamp would let a NaN through.
    if (!std::isfinite(x)) x = 0;
    if (!std::isfinite(y)) y = 0;
    x = std::clamp(x, -1.0e6f, 1.0e6f);
    y = std::clamp(y, -1.0e6f, 1.0e6f);
}

std::vector<GridLabelPlace> GridLabels(const PictureGeoref& geo, const std::vector<GridLine>& parallels,
                                       const std::vector<GridLine>& meridians, GridLabel kind,
                                       const TextMeasure& measure) {
    const float lons[] = {geo.lon1, geo.lon2, geo.lon3, geo.lon4};
    const float lats[] = {geo.lat1, geo.lat2, geo.lat3, geo.lat4};
    const double midLon = (double(*std::min_element(lons, lons + 4)) + *std::max_element(lons, lons + 4)) / 2;
    const double midLat = (double(*std::min_element(lats, lats + 4)) + *std::max_element(lats, lats + 4)) / 2;
    const bool map = geo.Pictype == pictype::Map;
    std::vector<GridLabelPlace> out;
    // Keeps the labels of one axis that stay clear of each other.
    auto keepClear = [&out](std::vector<GridLabelPlace>& row) {
        std::vector<LabelBox> boxes;
        for (const GridLabelPlace& l : row) boxes.push_back(l.box);
        const std::vector<bool> keep = KeepClearLabels(boxes);
        for (size_t i = 0; i < row.size(); ++i)
            if (keep[i]) out.push_back(std::move(row[i]));
    };

    std::vector<GridLabelPlace> row;
    for (const GridLine& p : parallels) {
        GridLabelPlace l;
        l.value = p.value;
        l.text = GridLabelText(p.value, true, kind);
        double w = 0, h = 0;
        measure(l.text, w, h);
        w = std::round(w);
        h = std::round(h);
        float ax = 0, ay = 0;
        ClampedPixel(geo, midLon, p.value, ax, ay);
        l.anchorX = ax;
        l.anchorY = ay;
        const double left = map ? 0 : ax - w / 2, top = ay - h / 2;
        l.box = {left, top, left + w + 1, top + h};
        row.push_back(std::move(l));
    }
    keepClear(row);
    double columnLeft = 0, columnRight = 0;
    // Only latitude labels are in out at this point. The 1 taken off the right edge undoes the
    // pixel added to the box above. With no label kept, the column shrinks to the single position
    // 0.
    if (!out.empty()) {
        columnLeft = std::round(out.back().box.left);
        columnRight = std::round(out.back().box.right - 1);
    }

    row.clear();
    for (const GridLine& m : meridians) {
        GridLabelPlace l;
        l.value = m.value;
        l.latitude = false;
        l.text = GridLabelText(m.value, false, kind);
        double w = 0, h = 0;
        measure(l.text, w, h);
        w = std::round(w);
        h = std::round(h);
        // A label without extent is dropped before it can take part in the clash test.
        if (w <= 0 || h <= 0) continue;
        float ax = 0, ay = 0;
        ClampedPixel(geo, m.value, midLat, ax, ay);
        l.anchorX = ax;
        l.anchorY = ay;
        // The turned text is h wide and w tall. With ax = 100 and h = 12, r is 106 and the box
        // runs from 95 to 107.
        const double r = std::round(ax + h / 2.0);
        const double top = map ? 0 : std::round(ay - w / 2.0);
        if (!LongitudeLabelClear(r, h, columnLeft, columnRight)) continue;
        l.box = {r - h + 1, top + 2, r + 1, top + w + 2};
        row.push_back(std::move(l));
    }
    keepClear(row);
    return out;
}

}  // namespace vantrel
