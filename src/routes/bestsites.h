#pragma once
// The best-sites search: a grid of square cells of CombCellSize pixels over the current map
// picture, the central unit put at every cell centre in turn and the link evaluated toward every
// mobile position (the enabled members of a network, or up to 1024 positions of a ".plt", ".dat"
// or ".txt" file), one terrain profile and one end-to-end Longley-Rice call per cell and
// position. A cell's score is the percentage of the evaluated positions it reaches; the scores
// are painted as a 12-step colour scale with the coverage legend, and the keep question decides
// what becomes of the painting. Optionally one frame picture per position and the combined
// picture are saved in a numbered "frames" folder.
//
// The cells of one position are computed on worker threads in rows (coverage/covcells.h); the
// counts, the frame painting, progress and Stop are taken in row order on the user-interface
// thread, so every thread count gives the same counts and pictures.
#include <cstdint>
#include <string>
#include <vector>

#include "routes/routefiles.h"

namespace vantrel {

// Most positions a position file may hold.
constexpr int kBestSitesMaxPositions = 1024;

// One mobile position of a position file.
struct BestSitePosition {
    float lat = 0;  // degrees, north positive
    float lon = 0;  // degrees, east positive
    float alt = 0;  // m above sea level (0 where the file gives none)
    bool hasAlt = true;  // false: the file gave no altitude here; the mobile stands on the terrain
};

// How reading a position file ended.
enum class PositionFileEnd {
    Read,       // positions holds the file's positions in file order
    TooMany,    // more than kBestSitesMaxPositions positions
    Failed,     // the file cannot be read, is of no kind read, holds no position, or a unit
                // exchange field is no number
};
struct PositionFileRead {
    PositionFileEnd end = PositionFileEnd::Failed;
    bool altitudes = false;  // the file kind carries altitudes (all but ".dat" and NMEA logs)
    std::string message;     // the one message for TooMany and Failed (names file and line)
    PositionFileCounts counts;  // the file points read, those without altitude, what was refused
};

// Reads a whole position file, by the last three characters of its name, lower-cased:
//  "dat": every line from line 2 with at least 3 fields: latitude field 2, longitude field 3
//         ("." numbers, a field that is no number reads as 0);
//  "txt": an NMEA log (the GPS log among them) by the route window's reader; otherwise the unit
//         exchange text: TAB fields, line 1 skipped; every line with at least 7 TABs: latitude
//         field 3, longitude field 4, altitude field 5 (PositionFileNumber: "." or ","; an empty
//         or -777 altitude is none, as NoAltitudeField says); a file without such a line is the
//         route window's tab text, or says why it is none;
//  anything else: what the route window's reader (routes/routefiles.h) makes of it, with its
//         verdict: line files, NMEA logs, tab text, their positions in file order and their
//         missing altitudes as such; any other file is refused with the reader's
//         "formato de arquivo não reconhecido: <name>".
// A file that holds no position is refused too, saying so.
PositionFileRead ReadBestSitesPositions(const std::string& path, std::vector<BestSitePosition>& positions);

// Colour step 0..11 of a cell's score (percent) between the lowest and highest percentages:
// (score - lowest) / (highest - lowest) x 10 + 1, limited to 0..11 and rounded halves to even.
// Equal bounds: 11 where the score reaches them, else 0.
int BestSitesColourStep(double score, double lowest, double highest);

class PictureBox;
// The pen the colour pass paints the classes with: each cell in its step's own colour, whatever
// the map's colours under it (so that every pair of steps stays as far apart as the scale's
// colours are, on any map), the legend in the same colours.
void SetBestSitesPen(PictureBox& box);

// What the last search came to (tests, the benchmark).
struct BestSitesRun {
    int nx = -1, ny = -1;            // last column and row of the grid (-1: no cells)
    int cellPx = 0;                  // cell size used, pixels (CombCellSize limited to 1..50)
    int32_t evaluated = 0;           // k: positions evaluated
    std::vector<uint16_t> hits;      // positions reached per cell, x fastest: (nx + 1) x (ny + 1)
    std::vector<uint8_t> steps;      // colour step per cell of the colour pass (255: not painted)
    int64_t pairs = 0;               // cell-position pairs with a model call
    int64_t voidPairs = 0;           // pairs refused: their profile rests on cells without data
    std::vector<uint16_t> noLevel;   // per cell, its pairs refused (no level), as hits
    // cells of the colour pass left without a class: their refused pairs could change it
    int64_t noLevelCells = 0;
    std::string framesFolder;        // with a trailing "/", "" without frames
    bool completed = false;          // the run reached the keep question
    bool failed = false;             // the run ended at a failure (a message was shown)
    int64_t missingAltitudes = 0;    // file positions without a file altitude (on the terrain)
    int64_t implausibleAltitudes = 0;  // file positions whose file altitude lies far below the map's terrain
    std::string notice;              // what the task's end says of the file's reading ("" none)
    uint16_t Hits(int x, int y) const {
        return hits[static_cast<size_t>(y) * static_cast<size_t>(nx + 1) + static_cast<size_t>(x)];
    }
};
extern BestSitesRun LastBestSites;

// Runs the search on CurrentPicture. source "net" (any name ending in "net", any case): the
// members of LinkNet; otherwise the path of a position file, the mobile unit LinkUnitB moved to
// each position. Reads LinkUnitA (the central unit), LinkNet, CovLinkDir (0 the centre transmits,
// 1 it receives, 2 the worse direction), CombCellSize, CovSelectionOnly, Plot.ColorArea (frames),
// RainbowColors, CovLegendPos, CovFileName and the setting PicExt. lowest and highest are
// percentages with highest not below lowest. The central and mobile units' positions are the same
// bit for bit after every ending.
void BestSites(const std::string& source, float lowest, float highest, bool saveFrames, bool useFileAltitude);

}  // namespace vantrel
