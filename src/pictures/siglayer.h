#pragma once
// The signal layer of a picture: a grid of 16-bit cells (tenths of a dB below the coverage's
// reference), one cell per square of pix x pix pixels, with the header that turns a cell into a
// received level; the ".sig" file that carries it beside a saved picture; and the waypoint command
// that adds the cursor position to the object editor's list.
//
// ".sig" file: the 30-byte header, then the cells, column index fastest, row 0 (top) first, each a
// little-endian signed 16-bit value. Header bytes: magic 0 (23130, 5A 5A), unit 2, reference gain
// 4, field-strength offset 8, frequency 12, threshold 16, cell offset 20 (IEEE singles), last
// column 24, last row 26, cell size 28 (signed 16-bit).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

struct SignalGridHeader {
    int16_t SigMagic = 0;          // 23130 in every ".sig" file
    int16_t SigUnit = 0;           // 1 dBm, 2 µV, 3 dBµV/m, any other value S-units
    float SigRefGain = 0;          // dB: margin = SigRefGain - (cell + SigCellOffset) / 10
    float SigFieldOffset = 0;      // dB added to the margin for dBµV/m
    float SigFrequency = 0;        // MHz, chooses the S-meter scale
    float SigThreshold = 0;        // dBm added to the margin for the received level
    float SigCellOffset = 0;       // tenths of a dB added to every cell
    int16_t SigLastColumn = 0;     // highest column index of the grid
    int16_t SigLastRow = 0;        // highest row index of the grid
    int16_t SigCellSize = 0;       // pixels per cell side; 0 or less: no layer
};

constexpr int16_t kSigMagic = 23130;
constexpr int kSigHeaderBytes = 30;
// Cells at or above this value hold no level.
constexpr int16_t kSigNoValue = 19000;
// Largest grid a ".sig" file may announce, in cells (a picture of 12000 x 12000 pixels at 1 pixel
// a cell would be 144 M cells; files from a coverage are far smaller).
constexpr int64_t kSigMaxCells = 64LL * 1024 * 1024;

// The 30 header bytes, field by field little-endian, and back (bytes must hold 30).
std::string SigHeaderBytes(const SignalGridHeader& h);
SignalGridHeader SigHeaderFromBytes(const char* bytes);

// Grid of 16-bit cells with indexes (0..UBoundX, 0..UBoundY); x (column) fastest in memory.
class SigGridArray {
public:
    SigGridArray() { Resize(0, 0); }
    // Makes the grid (0..lastX, 0..lastY), all cells 0; false (grid unchanged) for negative bounds
    // or more than kSigMaxCells cells, or when memory is short.
    bool Resize(int lastX, int lastY);
    int UBoundX() const { return lastX_; }
    int UBoundY() const { return lastY_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x <= lastX_ && y <= lastY_; }
    int16_t& At(int x, int y) { return cells_[Index(x, y)]; }
    int16_t At(int x, int y) const { return cells_[Index(x, y)]; }
    std::vector<int16_t>& Cells() { return cells_; }
    const std::vector<int16_t>& Cells() const { return cells_; }
    bool operator==(const SigGridArray& o) const {
        return lastX_ == o.lastX_ && lastY_ == o.lastY_ && cells_ == o.cells_;
    }

private:
    size_t Index(int x, int y) const {
        return static_cast<size_t>(y) * static_cast<size_t>(lastX_ + 1) + static_cast<size_t>(x);
    }
    int lastX_ = 0, lastY_ = 0;
    std::vector<int16_t> cells_;
};

// The header of the last coverage's grid: what SetSig copies into a picture and GetSig fills.
extern SignalGridHeader CoverageSigHeader;

// Writes a ".sig" file. Nothing is written unless SigCellSize, SigLastColumn and SigLastRow are
// all above 0 and the grid has those bounds; an existing file of that name is then removed (a
// stale layer of an older picture). Sets the header's magic to 23130 when it writes. The file is
// saved whole (core/filesave.h): when the disk refuses it the old file stays as it was and
// *message (when given) holds "Impossível gravar <path>" and the system's reason; it stays empty
// for every other outcome. True when a file was written.
bool SaveSigFile(const std::string& path, SignalGridHeader& header, const SigGridArray& grid,
                 std::string* message = nullptr);
// Reads a ".sig" file into header and grid. Header and grid change only when the file has the
// magic number, a header whose bounds are 0 or more, a cell count within kSigMaxCells and a length
// that holds every announced cell; otherwise both stay as they were. True when read.
bool LoadSigFile(const std::string& path, SignalGridHeader& header, SigGridArray& grid);

// The S-meter reading of a level (dBm), the same level over the threshold (dB) and the frequency
// (MHz): 0..9, or 10..60 for dB over S9. The link subsystem installs it at start-up; without it the
// readout has no S-units (empty text).
void SetSUnitHook(std::function<int16_t(float levelDbm, float levelRel, float frequencyMhz)> hook);
// True when that hook is installed.
bool SUnitHookSet();

// A picture's layer: header and grid.
class SignalLayer {
public:
    SignalLayer();
    SignalGridHeader SigHeader;
    SigGridArray SigGrid;

    // Sizes the layer (0..w, 0..h) with all cells 0 and cell size pix; the cell size is 0 until the
    // grid exists, and stays 0 when it cannot be made. DimSig(0, 0, 0) empties the layer.
    void DimSig(int16_t w, int16_t h, int16_t pix);
    // The level text at a picture pixel: "" without layer, outside the grid or for a cell without
    // value; otherwise "-85.0dBm", "1.00µV", "40.0dBµV/m" or "5S-Unit" (language text).
    std::string CurSig(int16_t x, int16_t y) const;
    // Header from CoverageSigHeader, grid a copy of s.
    void SetSig(const SigGridArray& s);
    // False (nothing changed) when the grid's first upper bound is 0 or less; otherwise
    // CoverageSigHeader takes the header, s a copy of the grid, and true.
    bool GetSig(SigGridArray& s) const;
    // Writes / reads the layer as a ".sig" file. The save is false only when the disk refused
    // the file (message set as by SaveSigFile); a picture without a layer saves nothing, true.
    bool SigSavePic(const std::string& file, std::string* message = nullptr);
    void SigLoadPic(const std::string& file);
};

// ---- Waypoints ----

// What the waypoint command needs of the object editor (the object editor installs it).
class ObjectEditorAccess {
public:
    virtual ~ObjectEditorAccess() = default;
    virtual bool Minimised() const = 0;
    // The lines of its list, from 0; selection per line; the current line.
    virtual int Count() const = 0;
    virtual std::string Line(int i) const = 0;
    virtual void SetLine(int i, const std::string& text) = 0;
    virtual void AddLine(const std::string& text) = 0;
    virtual bool Selected(int i) const = 0;
    virtual void SetSelected(int i, bool on) = 0;
    virtual void SetCurrent(int i) = 0;
    // FileKind: not 0 a labels file, 0 a line file. wsns: the next point starts a new segment.
    // Metric: line-file altitudes in metres, else feet.
    virtual int16_t FileKind() const = 0;
    virtual bool& wsns() = 0;
    virtual bool Metric() const = 0;
    // True when the list already holds every line a load of its file takes: the editor has then
    // told the user (the load's message) and no point is added.
    virtual bool RefuseWhenFull() { return false; }
};

// The coordinate text of object files: x taken as a 32-bit float, "-" when it is negative (also
// where it rounds to zero), then its absolute value as "0.00000" with "." (the object editor's FixNbr).
std::string FixNbr(double x);
// Adds the cursor position (degrees; altitude in metres) as a point to the editor's list.
void putWaypoint(ObjectEditorAccess& editor, float cursorLon, float cursorLat, float cursorElevation);

}  // namespace vantrel
