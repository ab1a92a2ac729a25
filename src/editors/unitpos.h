#pragma once
// Position texts of the unit properties window: the line it copies to the clipboard and the
// reader of what it pastes (a KML placemark, a comma-separated or a TAB-separated text).
#include <string>

namespace vantrel {

// The clipboard line of a position: latitude TAB longitude TAB elevation CR LF, each a 32-bit
// float in the user's regional format (SingleText).
std::string PositionClipboardText(float lat, float lon, float elevM);

// What a pasted text holds. kind 0: nothing to do (no placemark, no TAB, nor a comma text of two
// or three parts); 1 a placemark; 2 a comma-separated text; 3 a TAB-separated text.
struct PastedPosition {
    int kind = 0;
    std::string lat, lon, alt;  // field texts (regional format for a placemark's values)
    std::string name;           // the placemark's name, "" when it has none
};
// Reads a pasted text (language text): a placemark first (tags found without regard to case, the
// first placemark only; KML order longitude, latitude, altitude; numbers with "." in which blanks,
// TABs, CRs and line feeds are ignored; the altitude to one decimal), else a text holding both
// "," and "." split at ",", else the characters in order with a TAB starting the next field and
// CR / LF skipped.
PastedPosition ParsePositionText(const std::string& text);

// A pasted latitude and longitude as degrees: false when either is no number in the user's format
// (or with "."), not finite, or outside ±90 / ±360.
bool PastedLatLon(const PastedPosition& p, float& lat, float& lon);

}  // namespace vantrel
