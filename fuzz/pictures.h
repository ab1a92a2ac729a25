#pragma once
// Helpers of the picture targets: the side-file round trip, and a small map picture to draw
// object files onto.
#include <string>

#include "core/busy.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "fuzz.h"
#include "geo/georef.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"
#include "toolkit/picturebox.h"

namespace vantrel::fuzz {

// Side-file values as a picture of the given kind takes them, and as its ".dat" side file saves
// them; "" when the values hold a path the side file cannot store (the save refuses it).
inline std::string SavedSideText(const SideFileValues& v, int16_t kind) {
    PictureMembers p;
    p.Pictype = kind;
    ApplySideFileValues(p, v);
    try {
        return DatSideText(p);
    } catch (const PathNotStorable&) {
        return {};
    }
}

// A side file read as the picture opening reads it is saved as a ".dat" side file; that file read
// back saves the same text again.
inline void CheckSideFileRoundTrip(const SideFileValues& v, int16_t kind) {
    const std::string first = SavedSideText(v, kind);
    Trace("side file kind " + std::to_string(v.kind) + ", saved " + std::to_string(first.size()) + " bytes");
    if (first.empty()) return;
    const std::string path = WriteInput(reinterpret_cast<const uint8_t*>(first.data()), first.size(), "again.dat");
    SideFileValues again;
    Check(ReadDatSideFile(path, again), "a saved side file reads back");
    const std::string second = SavedSideText(again, again.kind);
    if (second != first) Trace("saved first:\n" + first + "saved again:\n" + second);
    Check(second == first, "a saved side file reads back equal");
}

// A 200 x 100 map picture over 44..42 W, 22..23 S, white, with the drawing settings of a new run.
struct MapPicture {
    PictureBox box;
    PictureGeoref geo;
    MapPicture() {
        box.SetAutoRedraw(true);
        box.SetPictureSize(200, 100);
        box.SetBackColor(0xFFFFFF);
        box.Cls();
        geo.Pictype = pictype::Map;
        geo.ScaleWidth = 200;
        geo.ScaleHeight = 100;
        geo.lon1 = geo.lon4 = -44;
        geo.lon2 = geo.lon3 = -42;
        geo.lat1 = geo.lat2 = -22;
        geo.lat3 = geo.lat4 = -23;
        DrawTransparent = true;
        DrawFontName = "Arial";
        DrawFontSize = 10;
        DrawFontbold = false;
        DrawFontItalic = false;
    }
};

}  // namespace vantrel::fuzz
