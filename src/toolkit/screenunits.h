#pragma once
// Screen units of the old forms: twips (1/1440 inch) and pixels. At the usual 96 dots per inch a
// pixel is 15 twips; the factor follows the screen's logical resolution.
namespace vantrel {

// Twips per pixel across and down (1440 / logical dpi of the primary screen; 15 without a screen).
double TwipsPerPixelX();
double TwipsPerPixelY();
inline double TwipsToPixelsX(double twips) { return twips / TwipsPerPixelX(); }
inline double TwipsToPixelsY(double twips) { return twips / TwipsPerPixelY(); }
inline double PixelsToTwipsX(double pixels) { return pixels * TwipsPerPixelX(); }
inline double PixelsToTwipsY(double pixels) { return pixels * TwipsPerPixelY(); }

}  // namespace vantrel
