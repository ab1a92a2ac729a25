#pragma once
// Point altitudes read straight from the elevation database: SRTM ".hgt" tiles and their third-
// and ninth-of-a-degree sub-tiles, DTED cells (".dt2", ".dt1", ".dt0") and GTOPO30 ".dem" tiles,
// each sampled by bilinear interpolation between the four surrounding posts. Each reader keeps,
// for each layer folder it reads, the one file it used last open; the main window's poll timer
// closes them after 5 s without use. A tile found missing (or unusable) is remembered per folder
// and tile, so the next points of a path cost no search, until the reader's files are closed or
// the remembered misses expire (CloseIdleTerrainTiles, or the poll timer through
// core/tileresolver.h): a tile copied in while the program runs is then found.
//
// The tile and cell naming helpers here are shared with the map extraction readers.
#include <cstdint>
#include <memory>
#include <string>

class QFile;

namespace vantrel {

// ---- Tile and cell names ----

// Latitude part of an SRTM tile name: "N" or "S" (by the sign of latDeg) and |latDeg| in two
// digits: "N45", "S07", "N00".
std::string SrtmLatName(int latDeg);
// SRTM tile name of the degree whose south-west corner is (latDeg, lonDeg): "N45W074", "S01E000".
std::string SrtmTileName(int latDeg, int lonDeg);
// Sub-tile name: tile, kind ('T' ninth, 'P' third of a degree), row from the south and column
// from the west without padding: "N45W074T35".
std::string SrtmSubTileName(int latDeg, int lonDeg, char kind, int row, int column);
// DTED longitude folder: "E" or "W" and |lonDeg| in three digits: "W074".
std::string DtedLonFolderName(int lonDeg);
// DTED cell file: "N" or "S", |latDeg| in two digits and ".dt0", ".dt1" or ".dt2" for level 0..2.
std::string DtedCellFileName(int latDeg, int level);
// GTOPO30 tile name from its west edge and north edge: "W100N40", "E020S10", "W180S60".
std::string Gtopo30TileName(int westEdge, int northEdge);
// A layer folder as a path ending in "/": blanks trimmed, "\" taken as "/"; a folder of one
// letter (a drive letter, with or without ":") stands for the root of the file tree.
std::string LayerFolderPath(const std::string& folder);
// True when the folder text names no data folder but the whole file tree: empty, one letter (a
// drive letter, with or without ":" and a separator) or a root (also through a link to it).
bool NamesWholeFileTree(const std::string& folder);
// Path of the regular file that matches path without regard to case (folders included); "" when
// there is none (core/tileresolver.h: one stat when the name is right as given, kept listings
// otherwise).
std::string FindTileFile(const std::string& path);

// Reads count bytes at offset of an open file with one positioned read (the file position is
// not used); false when the file does not give them all.
bool ReadAt(QFile& file, int64_t offset, uint8_t* out, int64_t count);

// ---- Size rules ----

// Samples a side of an SRTM tile or sub-tile by file size: 1201 (2,500,000 < size < 3,000,000),
// 3601 (25,000,000 < size < 30,000,000), 0 for any other size.
int SrtmSamplesForSize(int64_t bytes);
// DTED level factor by file size: 1 (6,000 < size < 40,000), 10 (600,000 < size < 4,000,000),
// 30 (6,000,000 < size < 40,000,000), 0 for any other size.
int DtedLevelFactorForSize(int64_t bytes);
// Longitude intervals per degree at DTED level 0 of the cell with south-west corner latDeg: 120
// below 50 degrees, 60 for 50..70, 40 for 70..75, 30 for 75..80, 20 from 80 (by the latitude band
// the cell lies in, north or south).
int DtedZoneIntervals(int latDeg);
// True for a GTOPO30 tile size (50,000,000 < size < 60,000,000).
bool Gtopo30SizeOk(int64_t bytes);

// Offset of the first elevation post in a DTED cell (UHL 80 + DSI 648 + ACC 2700 bytes, then
// the 8-byte header of the first data record).
constexpr int64_t kDtedHeaderBytes = 3428;
constexpr int64_t kDtedFirstPost = 3436;

// ---- Point readers ----

// Each reader sets altitude to -5000 on entry, answers true when it found an altitude above
// -5000 m in that layer folder, and keeps -5000 otherwise. Latitude and longitude in decimal
// degrees, north and east positive; the longitude is wrapped into [-180, 180) first.
bool SrtmPointElevation(double latitude, double longitude, float& altitude, const std::string& folder);
bool DtedPointElevation(double latitude, double longitude, float& altitude, const std::string& folder);
bool Gtopo30PointElevation(double latitude, double longitude, float& altitude, const std::string& folder);

// Altitude in metres from the highest layer (4 down to 0) of SourceTypes/SourceFolders whose
// reader answers, rounded to 2 decimals (halves to even); returns that layer's index, or -1 with
// altitude = MapNoData. GLOBE and BIL layers are skipped.
int16_t GetDatabaseElevation(double latitude, double longitude, float& altitude);
// GetDatabaseElevation at count positions (a profile's samples, in order): the same altitudes,
// found[k] where the position has data (else altitude[k] = MapNoData).
void GetDatabaseElevations(const double* latitude, const double* longitude, int count, float* altitude, bool* found);
// GetDatabaseElevations takes up to `lanes` samples at a time: eight with AVX-512 and four with
// AVX2 where the processor has them, else one (every way gives the same altitudes; tests compare
// them); until asked, as many as the process's chosen vector path takes. Returns the number now
// in use.
int UseDatabaseReadLanes(int lanes);
// That 2-decimal rounding (halves to even) of a float, as a float.
float RoundElevationHundredth(float e);

// ---- Open tile files ----

// Time of day (seconds since midnight) each reader last used an open file (of any layer folder),
// or kTileUsedSinceCheck: a read marks a use without reading the clock (a tile is used at every
// sample), and the idle check, once a tick, takes its own time for it (SettledTileUse).
inline constexpr double kTileUsedSinceCheck = -1;
// The time of a file's last use for the idle check at now: a use marked since the last check is
// now (and stays so until the next use).
inline double SettledTileUse(double& used, double now) {
    if (used == kTileUsedSinceCheck) used = now;
    return used;
}
extern double SrtmTileUsed;
extern double DtedTileUsed;
extern double Gtopo30TileUsed;
// True while the reader keeps a file open (for any layer folder).
bool SrtmTileOpen();
bool DtedTileOpen();
bool Gtopo30TileOpen();
// Path of the open file of the layer folder read last ("" when none).
std::string SrtmTileFilePath();
std::string DtedTileFilePath();
std::string Gtopo30TileFilePath();
// Close the reader's files (marks none open; what the reader knows of each tile stays and is
// matched again on the next query) and forget the tiles it found missing.
void CloseSrtmTile();
void CloseDtedTile();
void CloseGtopo30Tile();
// Closes the SRTM, DTED and GTOPO30 files (the extractions call it before reading tiles).
void CloseDatabaseTileFiles();
// Seconds without use after which the poll timer closes a file.
constexpr double kTileIdleLimitSeconds = 5.0;
// Closes every open SRTM, DTED, GTOPO30 and land-cover point file whose |now - last use| exceeds
// 5 s (nowSeconds: time of day in seconds) and forgets remembered misses older than that. Returns
// the number of files closed.
int CloseIdleTerrainTiles(double nowSeconds);
// Closes every file and forgets what the readers know (tests).
void ResetDatabaseReaders();

// ---- Readers of worker threads ----

// A set of point readers of its own for one worker thread: while a DatabaseReaderUse of it is
// alive on a thread, the point readers and GetDatabaseElevation on that thread read through it in
// place of the program's own readers. Its files stay open and its missing tiles are remembered
// for its whole life (the poll timer leaves it alone), and its files are read through the tile
// images of a DatabaseTileShare (its run's, or one of its own), so that the profiles of a run's
// points, which cross the same rows, reach each block of a file once for all the run's workers.
// The altitudes are those of the program's own readers. Make and destroy it on the
// user-interface thread; use it on one thread at a time.
class DatabaseTileShare;
class DatabaseReaders {
public:
    explicit DatabaseReaders(std::shared_ptr<DatabaseTileShare> share = nullptr);
    ~DatabaseReaders();
    DatabaseReaders(const DatabaseReaders&) = delete;
    DatabaseReaders& operator=(const DatabaseReaders&) = delete;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The tile files read by the workers' readers of one run: each file's 4 KiB blocks read once, by
// the first reader that asks, into memory the readers share (taken as blocks are read, at most
// the files' sizes), freed with the last reader. Thread-safe.
class DatabaseTileShare {
public:
    DatabaseTileShare();
    ~DatabaseTileShare();
    DatabaseTileShare(const DatabaseTileShare&) = delete;
    DatabaseTileShare& operator=(const DatabaseTileShare&) = delete;
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Puts readers in force on the calling thread until destroyed (the previous ones come back).
class DatabaseReaderUse {
public:
    explicit DatabaseReaderUse(DatabaseReaders& readers);
    ~DatabaseReaderUse();
    DatabaseReaderUse(const DatabaseReaderUse&) = delete;
    DatabaseReaderUse& operator=(const DatabaseReaderUse&) = delete;

private:
    DatabaseReaders::Impl* previous_;
};

}  // namespace vantrel
