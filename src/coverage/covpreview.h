#pragma once
// The plot-style preview of the polar coverage dialog: a random star-shaped coverage of twelve
// bands over a small grey shaded relief, drawn with the dialog's fill, outline, colour and raster
// choices. The shape changes at every call.
#include <QImage>

#include <cstdint>

namespace vantrel {

class PictureBox;

// Side of the preview box, pixels (1095 twips at 15 twips a pixel).
constexpr int kPreviewSide = 73;

// The dialog's choices the preview shows.
struct PreviewStyle {
    bool solid = false;         // "Sólido": copy pen; otherwise the colours are ANDed (mask pen)
    bool networkStyle = false;  // red, yellow and green link classes
    bool rainbow = false;       // the coverage colour scale
    bool outline = false;       // an outline is wanted (ring 1 in contourColor)
    bool fill = false;          // a fill is wanted
    uint32_t contourColor = 0;  // window-system colours 0x00BBGGRR
    uint32_t areaColor = 0;
};

// The background picture of the preview: 73 x 73 grey shaded relief (a few smooth hills lit from
// the north-west, Lambert shading), made here.
QImage PreviewTerrainPicture();

// The next number of the process's random generator, 0 <= u < 1 (one sequence for the run, never
// reseeded).
float CoverageRandom();

// Redraws the preview into box from its terrain picture: 72 radials of random length
// R = (u + 1) x half, 13 rings at (13 - k) R / 24; bands 0..11 filled when wanted (network style:
// red, five yellow, six green; rainbow: RainbowColors(min(count - 1, c)); otherwise white then
// areaColor); then ring 1 as the outline when wanted.
void DrawCov(PictureBox& box, const PreviewStyle& style);

}  // namespace vantrel
