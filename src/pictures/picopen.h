#pragma once
// Opening pictures: the only way picture windows are made. A named image opens with its
// georeference from its "dat" side file (or an ADRG "adr" calibration file) and its signal layer
// from its "sig" side file; a window already showing the same file (compared without regard to
// case) is reused; an empty name makes a new unnamed picture "Imagem" + n + "." + PicExt.
#include <cstdint>
#include <string>

#include "pictures/picsave.h"

namespace vantrel {

class frmPic;

// Unnamed pictures made in this run (never reset).
extern int16_t NewPictureCount;

// What a side file gave: kind, corners, Source, the twelve parameters and the object folder.
struct SideFileValues {
    int16_t kind = 0;
    float lon[4] = {0, 0, 0, 0};
    float lat[4] = {0, 0, 0, 0};
    bool cornersWhole = false;   // all four corners were read as numbers
    bool hasSource = false;
    std::string source;
    float params[12] = {};
    std::string objectFolder;
    // Kind 1: the altitude scale the map was drawn with, when the file holds it whole.
    bool hasMapScale = false;
    MapScaleValues mapScale;
};

// Reads a georeference side file (text). Reading stops quietly at the first missing or unreadable
// field; what was read stays. False only when the file cannot be opened.
bool ReadDatSideFile(const std::string& path, SideFileValues& v);
// Reads an ADRG calibration side file: Source, then x1, y1 and x3, y3 (longitudes counted west).
bool ReadAdrSideFile(const std::string& path, SideFileValues& v);
// Why the corners of side-file values cannot georeference a picture of the kind (1 or 2; the
// corner rule of geo/georef.h), as a language text; "" when they serve or the kind has none.
std::string SideFileCornerRefusal(int kind, const SideFileValues& v);
// Copies side-file values into a picture's members for its kind (1 map, 3 3D picture); a negative
// kind becomes 1 first. Integer members take the values rounded halves to even.
void ApplySideFileValues(PictureMembers& p, const SideFileValues& v);

// Opens path (possibly quoted; "" for a new unnamed picture) as a picture of the given kind (a
// negative kind: a map picture window named after path that loads nothing). hidden leaves the
// window unshown. Returns the window, or null when a named file is found nowhere and kind >= 0.
frmPic* OpenPicture(const std::string& path, int16_t kind, bool hidden);

}  // namespace vantrel
