#pragma once
// Georeferenced vector objects drawn onto pictures from text files: track files ("*.plt",
// polylines or filled areas), labels files ("*.dat", the city list "cities.dat" among them) and
// text object files (styled lines, symbols and notes in sections). Everything is drawn into a
// picture box through its drawing attributes; positions become pixels through the picture's
// georeference (the caller fills PictureGeoref from the picture window: kind, the box's size in
// pixels and the four corners).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geo/georef.h"

namespace vantrel {

class PictureBox;

// The first line of labels files, as every writer puts it.
inline constexpr const char* kLabelsHeader = "Vantrel Labels";
// True when line, trimmed of blanks, is the labels header in any letter case (what the object
// editor and the unit import require of a labels file's first line).
bool IsLabelsHeader(const std::string& line);
// True when line, lower-cased, begins with the header's first five letters lower-cased ("vantr"):
// the drawing of labels files reads the longitudes of such a file east-positive, of any other
// file west-positive.
bool HasLabelsHeaderMark(const std::string& line);

// Tile folder names of a whole degree: "E" or "W" and three digits, "N" or "S" and two digits.
// Longitudes above 179 are taken minus 360, below -180 plus 360.
std::string LonTileName(int lonDeg);
std::string LatTileName(int latDeg);

// The folders searched for a pattern without a folder part, in order: the program's "object"
// folder, the object folder, then its tile folders "<base>/object/<lon>/<lat>/" for every whole
// degree the picture's corners cover (longitude outer, latitude fastest). <base> is the object
// folder with one trailing separator and a trailing "/object" removed. Folders end with "/". An
// empty or one-character object folder (a bare drive letter) names no folder here.
std::vector<std::string> ObjectSearchFolders(const PictureGeoref& geo, const std::string& objectFolder);

// Draws the track and labels files matching pattern (wildcards * and ?, without regard to case).
// A pattern with a folder part searches only that folder, handles only its first match, and is
// replaced by its file-name part. Files ending in "dat" are labels files, every other file a
// track file: filled areas when filled is true, else lines; markers non-zero marks every drawn
// point of a line. Only the search folders that exist are visited (found without regard to case,
// the tile folders from the listings of the object folder's "object" folder), with the window
// events let through between folders. Stops between files once BusyState is 0 or less;
// refreshes the box after each.
void DrawObjectFolder(PictureBox& box, const PictureGeoref& geo, const std::string& objectFolder, std::string& pattern,
                      bool filled, int16_t markers);

// One track file (the OziExplorer track text format: header, three ignored lines, line 5 with pen
// width and colour in fields 2 and 3, line 6 the point count N, then latitude, longitude, code
// lines; code 1 starts a segment). The third character of the file name, "m" in either case,
// selects the mask pen (the draw mode stays set). Points are clamped to 100 pixels around the
// picture; a segment is drawn where either end lies on it; an area is filled when it has more
// than 2 points and one of them lies on the picture. A malformed header draws nothing; a
// malformed value ends the file. At most N points are read (9999 lines when N is 0; a filled-area
// file with N = 0 draws nothing).
void DrawTrackFile(PictureBox& box, const PictureGeoref& geo, const std::string& path, bool filled, int16_t markers);

// One labels file: colour (hex 0x00BBGGRR), latitude, longitude, text, anchor code, background
// (empty, "-1" none, or hex colour). Without the "Vantrel Labels" first line longitudes are read
// west-positive. "cities..." names the city list of the program folder, whose labels never take
// the file's background, and of which a place whose cross or name would touch those of a place
// drawn before is left out (the list holds the largest places first). Labels outside the picture are skipped; the first bad number ends the
// file. commit non-zero makes the drawing permanent (CommitPicture with picSet) at the end.
void DrawLabelsFile(PictureBox& box, const PictureGeoref& geo, int16_t commit, const std::string& path,
                    const std::function<void()>& picSet = {});

// What asks whether a drawing stays (the picture tools' keep prompt), given the box and the word
// naming the drawing.
using KeepResultFn = std::function<void(PictureBox&, const std::string&)>;

// One text object file as a long task (code 1): sections BEGIN STYLE / LINE / SYMBOL / NOTE and
// END, up to the first empty line; ends with keep(box, "objects") unless an error stopped it.
// A missing file draws nothing; nothing happens while another task runs (busy mode refused).
void DrawObjectFile(PictureBox& box, const PictureGeoref& geo, const std::string& path, const KeepResultFn& keep = {});

// A straight line in a colour with the box's pen width, style and draw mode, in box pixels
// (rounded); the box's ForeColor is restored afterwards.
void DrawGdiLine(PictureBox& box, float x1, float y1, float x2, float y2, uint32_t colour);

// The overlays of a newly composed map picture, while BusyState is non-zero: with DrawObjects
// the layers 0..9 of the object folders (filled areas "F<d>*.plt" under lines "L<d>*.plt") and
// their labels files "*.dat"; with MapShowCities the city list; in draw mode 5 with MapLegendPos
// above 0 the altitude legend (bri: the picture's brightness member). True when the caller is to
// make the drawing permanent (something was due and the task was not stopped).
bool DrawMapOverlays(PictureBox& box, const PictureGeoref& geo, const std::string& objectFolder, float& bri);

}  // namespace vantrel
