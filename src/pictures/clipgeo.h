#pragma once
// The georeferenced clipboard: a picture copied together with its corner positions, kind and
// source, and pasted back into the active picture window or a new one. The bitmap and the
// georeference text travel in one clipboard entry; the text has its own type, so another
// program's plain text is never taken for a georeference.
#include <string>

namespace vantrel {

class frmPic;
struct PictureMembers;

// Clipboard type of the georeference text (UTF-8).
inline constexpr const char* kGeorefMimeType = "application/x-vantrel-georef";

// The georeference text: lon1, lat1, lon2, lat2, lon3, lat3, lon4, lat4 (degrees) as "0.00000"
// with the user's decimal separator, "-" from the value before rounding; the kind as "0"; the
// source as it stands; every field followed by one TAB. source is a language text.
std::string ClipboardGeoText(const float (&corners)[8], int kind, const std::string& source);

// Reads a georeference text into the picture members: the fields are the texts before each TAB
// (at most ten; text after the last TAB ignored, missing fields empty). Fields 1-8: numbers in
// the user's format, "." accepted too; one that is not a finite number leaves its corner at 0.
// Field 9: its leading number ("." decimal point, none: 0), clamped to 0..20, rounded halves to
// even. Field 10: the source. Corners start at 0, the kind at 0 and the source empty.
void ReadClipboardGeoText(const std::string& text, PictureMembers& picture);

// Edit > "&Copiar" of picture (null: the clipboard is emptied, nothing copied). With the selection
// box shown: the selection alone, kind 2, "Seleção" and its four corner pixels' positions, the box
// and the rubber band hidden first; otherwise the whole picture with its own georeference.
// BusyState is 0 afterwards.
void CopyPictureWithGeoref(frmPic* picture);
// Whether the clipboard holds a picture.
bool ClipboardHasPicture();
// Loads the clipboard's picture into the window (PicSet makes it the window's bitmap, PicCls shows
// it), kind 2, "Imagem colada", zero corners, then the georeference when the clipboard carries one.
void coor(frmPic& picture);
// Edit > "Co&lar": with a picture on the clipboard and a picture window given, that window's
// network overlays cleared (no other window changes), coor, the signal layer dropped, the window laid out. Otherwise nothing.
void PasteIntoPicture(frmPic* active);
// Edit > "Colar como &nova imagem": with a picture on the clipboard, a new picture window (kind 2)
// takes it as "Co&lar" does. Returns the window, null when nothing was pasted.
frmPic* PasteAsNewPicture();

}  // namespace vantrel
