#pragma once
// Coverage data files of the grid layout, written by the cartesian coverage and drawn again on a
// map picture by DrawSignalFile. Text in the UI code page, CR LF line ends, one TAB between
// fields, "." as decimal separator:
//   1. "Limite" TAB span "0.0" + "dB" TAB lower level "0.0" + "dBm" (span: upper minus lower
//      display bound, dB; lower level: the received level the lower bound stands for, dBm);
//   2. one line per listed unit: kind ("Estação móvel", "Estação fixa", "Não selecionado"), unit
//      number, trimmed name, latitude " 00.00000", longitude " 000.00000" (padded: a blank in front
//      of a non-negative value, "-" in front of a negative one), ground elevation "0.0" (m);
//   3. "Latitude" TAB "Longitude" TAB "Rx (dB)" TAB "Melhor estação";
//   4. one line per cell with a value, rows from the top, cells left to right: latitude and
//      longitude of the cell centre (padded as above), level over the lower bound padded
//      " 000.0" (exactly 6 characters from -999.9 to 999.9, dB), best unit (0 none).
#include <cstdint>
#include <string>

namespace vantrel {

// "-" + |x| or " " + x with a number pattern: the padded fields of the grid layout.
std::string PaddedSigned(double x, const std::string& pattern);
// The lines of the grid layout, each with its CR LF.
std::string GridRangeLine(double spanDb, double lowerLevelDbm);
std::string GridUnitLine(const std::string& kind, int unit, const std::string& name, float latDeg, float lonDeg,
                         float elevM);
std::string GridHeadingLine();
// Appends a cell line to out (no allocation once out has room).
void AppendGridCellLine(std::string& out, float latDeg, float lonDeg, double levelDb, int bestUnit);

// The range top T (dB) of a data file's first line: the text after its first TAB (the whole line
// without one), cut before its first lower-case "d", lower-cased, "," read as "."; false when no
// "d" follows, or T is not above 0.
bool SignalFileRange(const std::string& firstLine, double& rangeTopDb);
// One data line (first character below ":"; "," already read as "."): latitude up to the first
// TAB, longitude up to the second, the level in the next six characters, the unit number in the
// rest. False when the line has fewer than two TABs.
struct SignalFileCell {
    double latDeg = 0, lonDeg = 0, levelDb = 0;
    double unit = 0;
};
bool ParseSignalDataLine(const std::string& line, SignalFileCell& cell);

// Draws a grid-layout data file on CurrentPicture in CombCellSize boxes centred on each cell's
// position, coloured by CovOptions (0x2000 network style, 0x200 best station, 0x400 upper bound,
// 0x80 solid), CovColorStyle (1 rainbow) and CombColor(0); with CovLegendPos a legend. A long
// task (code 11) with progress, pause and Stop every 21 lines; the keep question "desenho do sinal"
// at the end. A missing or unreadable file, an empty line or a data line with fewer than two TABs
// ends the drawing silently (what was drawn goes to the keep question).
void DrawSignalFile(const std::string& path);

// Lines read by the last DrawSignalFile and its seconds (for the benchmark).
struct SignalDrawStats {
    int64_t lines = 0;
    int64_t boxes = 0;
    double seconds = 0;
};
extern SignalDrawStats LastSignalDrawStats;

}  // namespace vantrel
