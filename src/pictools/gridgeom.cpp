#include "pictools/gridgeom.h"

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
            if (latSpan <= 1) return {1.0 / 24, 1.0 / 12, 24, 24, G::DegreesMinutesSeconds};
            return {1, 2, 1, 2, G::DegreesMinutesSeconds};
        default: return {1, 1, 10, 10, G::DegreesMinutes};
    }
}

std::vector<GridLine> GridLines(double least, double greatest, double step, int boldEvery, double maxLines) {
    std::vector<GridLine> out;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(least) || !std::isfinite(greatest)) return out;
    const double first = std::floor(least / step + 1e-9);
    const double last = std::floor(greatest / step + 1e-9);
    if (last < first || last - first > maxLines) return out;
    for (double k = first; k <= last; ++k) {
        GridLine line;
        line.value = k * step;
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
    if (kind == GridLabel::DegreesMinutesSeconds || dms.size() < 5) return dms;
    return dms.substr(0, dms.size() - 4) + dms.back();
}

bool LongitudeLabelClear(double r, double h, double columnLeft, double columnRight) {
    return r < columnLeft || r - h > columnRight;
}

}  // namespace vantrel
