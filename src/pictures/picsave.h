#pragma once
// Saving a picture window and its side files. Every side file sits beside the picture with the
// picture's base name (the path less its extension, keeping the "."): "dat" georeference, "inf"
// corner information, "geo" tie points, "kml" ground overlay, "tag" GeoTIFF description, "sig"
// signal layer; "_geo.tif" is the GeoTIFF copy made by geotifcp. Text side files end every line in
// CR LF; each is written to a temporary file and renamed over the old one when complete.
#include <cstdint>
#include <string>
#include <vector>

#include "core/oldsem.h"
#include "pictures/mapcolors.h"

namespace vantrel {

class frmPic;

// What a picture window keeps about its picture (the members the side files carry).
struct PictureMembers {
    std::string Source;                // where the picture comes from (status text)
    std::string filename;              // the picture's path, or its given name
    int16_t Pictype = 0;               // 0 plain, 1 map, 2 four corners, 3 3D, 4 view from a unit
    // Corners in degrees, east and north positive: 1 upper-left, 2 upper-right, 3 lower-right,
    // 4 lower-left.
    float lon1 = 0, lat1 = 0, lon2 = 0, lat2 = 0, lon3 = 0, lat3 = 0, lon4 = 0, lat4 = 0;
    // 3D view parameters the picture was made with; w3, h3 the grid bounds; q3 a projection value.
    float amplx = 0, phi = 0, theta = 0, disto = 0, aper = 0, size = 0, ofx = 0, ofy = 0;
    float w3 = 0, h3 = 0, q3 = 0;
    // Map drawing parameters: draw mode 0..6, city names, light azimuth (degrees), brightness and
    // contrast (%), contour bits, option bits, grid altitudes and colour range (m).
    int16_t Mapmode = 0;
    uint8_t city = 0;
    float light = 0, bri = 0, con = 0;
    uint8_t c1 = 0, adjust = 0;
    float hmin = 0, hmax = 0, hmoy = 0;
    float minx = 0, maxx = 0;
    bool inFocus = false;
    bool PicIsNew = false;             // made or changed and not saved
    std::string ObjDrive;              // object folder of the objects drawn on it
    // The altitude scale the map was composed with (kind 1); mapScaleKept false when it is not
    // known (a picture this program did not compose, a side file written before it was kept).
    bool mapScaleKept = false;
    MapScaleValues mapScale;
};

// Number forms of the side files: PlainNumber (core/oldsem.h: "." separator, at most 7
// significant digits, no blanks); the signed-blank form puts one blank before values >= 0.
std::string SignedBlankNumber(float v);

// The side-file texts (language texts, lines ending in CR LF; the KML text is UTF-8). fileName and
// the object folder are paths (core/paths.h); DatSideText and GeoSideText throw PathNotStorable
// for a path that 1252 text cannot hold (DatSideText also for an object folder holding a double
// quote, which its quoted field cannot hold).
// Georeference: 6 lines; 18 for kind 3; 19 for kind 1, followed, when the picture keeps the
// altitude scale it was composed with, by that scale in the colour scale file's layout ("Color
// File", scale mode, banding, 11 levels, 12 colours as six hexadecimal digits; lines 20 to 45)
// and the custom contour interval (line 46). A reader that stops after line 19 reads the file as
// before.
std::string DatSideText(const PictureMembers& p);
// Corner information of a map picture: corner 1 and corner 3 as "dd.mm.hhN, ddd.mm.hhE", then the
// title AppTitle - file name (at most 30 characters, the extension dropped).
std::string InfSideText(const PictureMembers& p, const std::string& fileName);
// "dd.mm.hh" + N/S of a latitude and "ddd.mm.hh" + E/W of a longitude (hundredths of a minute).
std::string InfLatText(float lat);
std::string InfLonText(float lon);
// Tie points of a map picture: the file name and the two diagonal corners with their pixels.
std::string GeoSideText(const PictureMembers& p, const std::string& fileName, int width, int height);
// The outer edges of a north-up picture of width x height pixels, degrees. Corner 1 (lon1, lat1)
// is the centre of pixel (0, 0) and corner 3 the centre of pixel (width - 1, height - 1), so a
// pixel spans (lon2 - lon1) / (width - 1) by (lat2 - lat3) / (height - 1) degrees and each edge lies
// half a pixel beyond its corner (no margin for a picture one pixel wide or high).
struct PictureEdges {
    double westDeg = 0, eastDeg = 0, northDeg = 0, southDeg = 0;
    double pixelWidthDeg = 0, pixelHeightDeg = 0;  // both >= 0 for a picture whose corner 1 is north-west
};
PictureEdges NorthUpEdges(const PictureMembers& p, int width, int height);
// KML 2.2 ground overlay of a north-up picture of width x height pixels: its LatLonBox holds the
// outer edges that NorthUpEdges gives.
std::string KmlSideText(const PictureMembers& p, const std::string& fileName, int width, int height);
// The 17-line description that geotifcp reads: the outer north-west corner tied to pixel corner
// (0, 0), the pixel size as NorthUpEdges gives it, pixels as areas.
std::string TagSideText(const PictureMembers& p, int width, int height);
// True when the four corners make a north-up rectangle (within 0.0001 degree).
bool IsNorthUp(const PictureMembers& p);

// Saves a side file whole (core/filesave.h). False (target untouched) on failure, with message
// (when given) holding "Impossível gravar <path>" and the system's reason.
bool WriteSideFile(const std::string& path, const std::string& bytes, std::string* message = nullptr);

// The task code of a wait for another program (geotifcp): no status text of its own, and the
// network drawn on the pictures stays.
constexpr int kOutsideProgramTask = 8;

// The geotifcp program: the program folder's copy when there is one, else the one on the PATH;
// "" when none is found. Tests may override it ("" restores the search).
std::string GeotifcpProgram();
void SetGeotifcpProgram(const std::string& program);
// How long RunGeotifcp waits for geotifcp, in milliseconds (120000 unless a test shortens it; 0
// or less restores it).
void SetGeotifcpTimeLimit(int ms);
// What the first image directory of a TIFF says: its size in pixels, whether it carries the
// GeoTIFF keys (a whole key directory with one tie point and its pixel scale, or a
// transformation), and the problem ("" for none, else a language text) when it is not a TIFF, is
// cut short (the directory, a field or a piece of the image data beyond the end of the file) or
// does not hold its image: the layout's fields (sizes, offsets and counts only SHORT or LONG) of
// another type or count, fewer or more strips or tiles than the image needs, a piece that is
// empty, lies on the header or the directory, or (uncompressed) holds less than its rows.
struct TiffFacts {
    int width = -1, height = -1;
    bool geoKeys = false;
    std::string problem;
};
TiffFacts ReadTiffFacts(const std::string& path);
// Why a GeoTIFF copy cannot stand in for the picture of width x height pixels (language text), ""
// when it is a complete TIFF of that size with its GeoTIFF keys.
std::string GeoTiffCopyProblem(const std::string& copyPath, int width, int height);

// Runs geotifcp -g tag tif into a temporary file beside out and renames the result over out in one
// step once it is read back as a complete GeoTIFF of the picture's size (an old out is replaced
// only by such a copy). geotifcp runs in a process group of its own that ends with it, what it left
// running included. The wait lets window events through: it is a long task of its own (code 8)
// when none runs, else a step of the running one; Stop ends it. False, with a language text in
// message giving the cause, when it cannot start, fails, is stopped, outlives its time limit or
// writes no valid copy; out is then as it was and no temporary file is left.
bool RunGeotifcp(const std::string& tagPath, const std::string& tifPath, const std::string& outPath,
                 std::string& message);

// Saves a picture window to path (the extension chooses the format; "dat" writes only the side
// files) with its side files. unattended: no dialogs, side files overwritten without asking, caption
// and filename unchanged, pixels from the picture box. Every file is saved whole (core/filesave.h):
// when the disk refuses one (full, read-only, a folder in its place) that file stays as it was,
// nothing after it is written (the side files follow only a picture that was written), one message
// "Impossível gravar <path>" with the system's reason is shown with the error icon, and the status
// line takes its first line instead of " foi gravada". True when the picture and its side files
// were written (a GeoTIFF copy that geotifcp could not make does not count).
bool SavePicture(frmPic& window, const std::string& path, bool unattended);

}  // namespace vantrel
