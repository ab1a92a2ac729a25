#pragma once
// ADRG raster maps laid over a georeferenced picture: the distributions of the ADRG folder (the
// folder itself or its direct subfolders) are read from their transmittal header and general
// information file, their tiles inside the picture's bounding box are drawn by the support
// library into one white buffer, and the buffer is warped once onto the picture.
#include <cstdint>
#include <string>
#include <vector>

#include "vnwdlx32/adrg.h"

namespace vantrel {

class frmPic;

// The distribution read last.
struct AdrgHeaderRecord {
    float originLon = 0;        // north-west corner of the image, degrees east
    float originLat = 0;        // degrees north
    double pixelsPerDegLon = 0;  // along a parallel
    double pixelsPerDegLat = 0;  // along a meridian
    int16_t tileRows = 0;        // 1..999
    int16_t tileColumns = 0;     // 1..999
    // The area the image shows (its south-west and north-east corners in the general information
    // record), degrees; hasExtent false when the record holds none (the whole tiles count then).
    bool hasExtent = false;
    double west = 0, south = 0, east = 0, north = 0;
    // The image's own rows and columns (from 0 at the origin, inclusive) as the general
    // information record gives them (NUL/NLL and NLS/NUS); hasRange false when it gives none.
    // Everything past them in the tiles is padding.
    bool hasRange = false;
    int32_t firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
};
extern AdrgHeaderRecord AdrgHeader;

// 1-based tile numbers of the image file by tile row (top first) and column (west first); 0: no
// tile at that position. Numbers are 32-bit: an image may hold more than 32767 tiles.
class TileIndexTable {
public:
    void Resize(int rows, int columns) {
        rows_ = rows;
        columns_ = columns;
        cells_.assign(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    }
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    int32_t& At(int row, int column) { return cells_[static_cast<size_t>(row) * columns_ + column]; }
    int32_t At(int row, int column) const { return cells_[static_cast<size_t>(row) * columns_ + column]; }

private:
    int rows_ = 1, columns_ = 1;
    std::vector<int32_t> cells_ = std::vector<int32_t>(1, 0);
};
extern TileIndexTable TileIndex;

// The folder path of a distribution folder or drive text, ending in "/": one letter is a drive,
// the root of the file tree.
std::string AdrgFolderPath(const std::string& folder);

// The general information files of the distributions of folder, in the order of the transmittal
// header's list of files (VFF; each listed ".GEN" a distribution, found beside "transh01.thf" or in
// the subfolder of its name, without regard to case); without such a list the one the header
// record VTH01 names. Empty when the folder holds no "transh01.thf". Listed names that could be no
// file name ("..", a separator, a control character), names listed twice and listed files that
// are missing are left out, each with one line in problems (language texts, naming the file).
std::vector<std::string> ListAdrgDistributions(const std::string& folder, std::vector<std::string>* problems = nullptr);

// Degrees, minutes and seconds as ADRG and CADRG headers give them, into degrees. Producers round
// 59.995 seconds up to 60 (and a minute of 60 follows), so minutes and seconds of 60 are carried
// into the next unit; false for negative parts, parts past 60 or a sum past limit.
bool HeaderDegrees(double degrees, double minutes, double seconds, double limit, double& out);

// Reads the general information file gen: fills AdrgHeader and TileIndex and returns the path of
// the image file (BAD, beside gen or beside the transmittal header); "" with the reason in problem
// when the distribution cannot be used.
std::string ReadAdrgGen(const std::string& gen, std::string* problem = nullptr);

// Reads the (first) distribution in folder: fills AdrgHeader and TileIndex and returns the path of its
// image file; "" when the folder holds no "transh01.thf" or the distribution cannot be used. In
// that last case (a header file present but damaged: a record missing, a field past the end of
// its file, text where digits belong, corners out of range, a name from the header holding a
// separator, "..", or a control character, an index shorter than its tiles) problem receives the
// reason as a language text. Every offset and count is checked against the file's size first.
std::string ReadAdrgHeader(const std::string& folder, std::string* problem = nullptr);

// Merges the ADRG distributions of AdrgFolder into picture (kinds 0..2; anything else or null:
// nothing) with merge operation mode (0 copy, 1 add, 2 multiply, 3 bitwise), MergeContrast and
// MergeBrightness, as task 10 on the picture; then the keep question for "ADRG". Stop while the
// tiles are drawn leaves the picture as it was. Damaged distributions are named, with the reason,
// in one message at the end.
void MergeAdrg(int16_t mode, frmPic* picture);

// Stands in for the support library's getadrg (tests); null: the library's entry.
void SetGetAdrgEntry(vnwdlx32::GetAdrgFn entry);

}  // namespace vantrel
