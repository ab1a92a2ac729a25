/*
 * Draws one unit's horizontal antenna pattern as a closed curve around the unit's pixel in a
 * picture window. The unit's longitude and latitude become a pixel first, and if that fails the
 * box is left untouched. Then come the optional disc, the gain at each whole degree, and the
 * curve, stroked once or twice through the same points.
 */
#include "pictures/antpattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kYellow = 0x00FFFF;     // RGB(255, 255, 0)
constexpr uint32_t kDiscGrey = 0x808080;   // RGB(128, 128, 128)
constexpr int kMaskPen = 9;                // picture AND colour
constexpr int kCopyPen = 13;
constexpr int kSolidPen = 0, kInvisiblePen = 5;
constexpr int kSolidFill = 0;

}  // namespace

void DrawAntennaPattern(PictureBox& box, int16_t unit, const std::string& patternFile, float azimuth,
                        bool background, bool large, bool outlined) {
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return;
    frmPic* window = PictureWindowOfBox(&box);
    if (!window) return;
    float fx = 0, fy = 0;
    if (!LatLonToPixel(window->Georef(), Units[static_cast<size_t>(unit)].Lon, Units[static_cast<size_t>(unit)].Lat,
                       fx, fy))
        return;
    const double x = fx, y = fy;

    box.SetFillStyle(kSolidFill);
    box.SetDrawMode(kMaskPen);
    box.SetDrawStyle(kInvisiblePen);
    box.SetFillColor(kDiscGrey);
    const double radiusPx = large ? 60 : 30;
    if (background) box.Circle(x, y, radiusPx);

    box.SetDrawStyle(kSolidPen);
    box.SetDrawMode(kCopyPen);
    box.SetFillStyle(kSolidFill);
    box.SetFillColor(kBlack);
    box.SetDrawWidth(1);
    box.SetForeColor(kYellow);

    const int16_t slot = LoadAntennaPattern(patternFile);
    // 361 points, direction 0 up (north), 90 to the right; the last closes on the first.
    std::array<double, 361> px{}, py{};
    for (int i = 0; i <= 360; ++i) {
        const float a = static_cast<float>(i);
        const double gainDb = AntennaGain(a, 0, azimuth, 0, slot);
        // With a radius of 60, 0 dB gives 60, -10 dB gives 30, and -20 dB or less gives the
        // centre; a gain above 0 dB reaches beyond the disc.
        const double r = std::max(0.0, radiusPx + gainDb * radiusPx / 20);
        // Picture y grows downwards, so a = 0 lands at (x, y - r) and a = 90 at (x + r, y).
        const double rad = (a - 90.0) * M_PI / 180.0;
        px[static_cast<size_t>(i)] = x + std::cos(rad) * r;
        py[static_cast<size_t>(i)] = y + std::sin(rad) * r;
    }
    auto outline = [&](std::optional<uint32_t> colour) {
        box.PSet(px[0], py[0], colour);
        for (size_t i = 1; i <= 360; ++i) box.Line(px[i - 1], py[i - 1], px[i], py[i], colour);
    };
    if (outlined) {
        // The wide black stroke goes first: drawn after the yellow one, it would cover it.
        box.SetDrawWidth(3);
        outline(kBlack);
        box.SetDrawWidth(1);
        box.Circle(x, y, 1);
    }
    outline(std::nullopt);
}

}  // namespace vantrel
