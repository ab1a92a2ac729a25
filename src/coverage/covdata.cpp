// Coverage data files of the grid layout: the line writers and DrawSignalFile.
// Draws into a picture window's box and asks the keep question, so it works with widgets.
#include "coverage/covdata.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
#include "coverage/covcells.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "geo/georef.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/frmPic.h"
#include "pictures/legend.h"
#include "pictures/netoverlays.h"
#include "toolkit/picturebox.h"

namespace vantrel {

// Writes the text lines of grid coverage files and paints such a file back onto the current
// picture. The writers only build strings, tab separated and ended by CR LF, and their column
// widths are what the parsers count on. DrawSignalFile takes the range from the first line, then
// turns each data line into one square whose colour follows CovOptions, CovColorStyle and
// NetStyle. It runs on the user-interface thread and lets events in between lines, so the window
// may vanish while it works. The counts and time of the last drawing stay in LastSignalDrawStats.
SignalDrawStats LastSignalDrawStats;

namespace {

// Red sits in the lowest byte (0x00BBGGRR), so yellow is 0x00FFFF.
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0x00FFFF, kRed = 0x0000FF;

}  // namespace

// The blank stands where a negative number has its minus sign, so columns keep one width for both
// signs.
std::string PaddedSigned(double x, const std::string& pattern) {
    return (x < 0 ? std::string() : std::string(" ")) + FormatSigned(x, pattern);
}

// SignalFileRange reads the span back from between the first tab and the "d" of "dB", so this
// order and the unit must stay.
std::string GridRangeLine(double spanDb, double lowerLevelDbm) {
    return L("Limite") + "\t" + FormatSigned(spanDb, "0.0") + "dB\t" + FormatSigned(lowerLevelDbm, "0.0") + "dBm\r\n";
}

// A kind that begins with a letter makes DrawSignalFile pass over the line, as it only parses
// lines whose first character is below code 58.
std::string GridUnitLine(const std::string& kind, int unit, const std::string& name, float latDeg, float lonDeg,
                         float elevM) {
    return kind + "\t" + std::to_string(unit) + "\t" + TrimText(name) + "\t" + PaddedSigned(latDeg, "00.00000") + "\t" +
           PaddedSigned(lonDeg, "000.00000") + "\t" + FormatSigned(elevM, "0.0") + "\r\n";
}

std::string GridHeadingLine() { return "Latitude\tLongitude\t" + L("Rx (dB)") + "\t" + L("Melhor estação") + "\r\n"; }

// The level must fill six characters, sign or blank included, because ParseSignalDataLine cuts
// exactly six: 12.5 is written as " 012.5". Appending to the caller's string lets many cells
// gather in one buffer.
void AppendGridCellLine(std::string& out, float latDeg, float lonDeg, double levelDb, int bestUnit) {
    out += PaddedSigned(latDeg, "00.00000");
    out += '\t';
    out += PaddedSigned(lonDeg, "000.00000");
    out += '\t';
    out += PaddedSigned(levelDb, "000.0");
    out += '\t';
    out += std::to_string(bestUnit);
    out += "\r\n";
}

bool SignalFileRange(const std::string& firstLine, double& rangeTopDb) {
    const size_t tab = firstLine.find('\t');
    // Searching only after the tab keeps a "d" in the translated label from being taken for the
    // unit.
    const std::string after = tab == std::string::npos ? firstLine : firstLine.substr(tab + 1);
    const size_t d = after.find('d');
    if (d == std::string::npos) return false;
    std::string cut = LowerAscii(after.substr(0, d));
    CommaToDot(cut);
    rangeTopDb = Val(cut);
    // A range of 0 or less is refused because the colour index divides by it.
    return rangeTopDb > 0;
}

// With fewer than two tabs the cell is left untouched and false comes back. A line that ends with
// the level gives unit 0, meaning no best unit.
bool ParseSignalDataLine(const std::string& line, SignalFileCell& cell) {
    const size_t t1 = line.find('\t');
    if (t1 == std::string::npos) return false;
    const size_t t2 = line.find('\t', t1 + 1);
    if (t2 == std::string::npos) return false;
    cell.latDeg = Val(line.substr(0, t1));
    cell.lonDeg = Val(line.substr(t1 + 1, t2 - t1 - 1));
    cell.levelDb = Val(line.substr(t2 + 1, 6));
    // The level takes t2 + 1 to t2 + 6, so the rest starts at the tab before the unit number.
    cell.unit = t2 + 7 < line.size() ? Val(line.substr(t2 + 7)) : 0;
    return true;
}

void DrawSignalFile(const std::string& path) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    // Cleared before the early returns, so a refused call does not leave the numbers of an earlier
    // drawing.
    LastSignalDrawStats = SignalDrawStats{};
    // A QPointer turns null when its window is destroyed, which can happen during DoEvents; hence
    // the repeated tests of pic and box below.
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    BringPictureToFront(*pic);
    const NetDrawingHold netDrawing;  // the network drawing, given back when the drawing ends
    QPointer<PictureBox> box = pic->Picture1;
    const TaskBegin begun = BeginTask(11);
    if (begun.refused() || !box) return;
    const bool solid = (CovOptions & covopt::Solid) != 0;
    SetCellPen(*box, solid);
    SetStatusText(StatusText() + L(" (lendo dados do arquivo)"));

    std::ifstream file(path, std::ios::binary);
    std::string line;
    double T = 0;
    bool drawLegend = false;
    if (file && std::getline(file, line)) {
        TaskTotal = 1;
        file.seekg(0, std::ios::end);
        const double length = std::max<double>(1, static_cast<double>(file.tellg()));
        // Reading a file of a single line may already have set the end mark; it is cleared before
        // going back to the start. The first line is then read again as the range line.
        file.clear();
        file.seekg(0);
        std::getline(file, line);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        if (SignalFileRange(line, T)) {
            const int cell = CombCellSize;
            // Centres the square on its point: a cell of 5 pixels starts 2 pixels to the left and
            // above.
            const int half = static_cast<int>(std::floor(cell * 0.5));
            const PictureGeoref georef = pic->Georef();
            // At least 3 colours, so that top - 2 in the index formula below stays above 0.
            const int top = std::clamp<int>(RainbowColorCount, 3, 12);
            const bool upper = (CovOptions & covopt::UpperBound) != 0;
            // The low seven bits hold a level in dB plus 50, so 70 means 20 dB; bit 0x80 of each
            // entry switches its colour on.
            const int greenFrom = (NetStyle[1] & 127) - 50, yellowAbove = (NetStyle[0] & 127) - 50;
            int counter = 0;
            bool stopped = false;
            SignalFileCell c;
            drawLegend = true;
            while (std::getline(file, line)) {
                ++counter;
                ++LastSignalDrawStats.lines;
                line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
                if (line.empty()) {  // a line without a first character ends the drawing
                    drawLegend = false;
                    break;
                }
                // Digits, signs and the leading blank lie below code 58, while heading and unit
                // lines start with letters and are skipped. Without the unsigned cast, bytes above
                // 127 could count as negative and pass.
                if (static_cast<unsigned char>(line[0]) < 58) {
                    CommaToDot(line);
                    if (!ParseSignalDataLine(line, c)) {
                        drawLegend = false;
                        break;
                    }
                    float px = 0, py = 0;
                    // A point that cannot be placed on the picture is skipped and the drawing goes
                    // on.
                    if (LatLonToPixel(georef, static_cast<float>(c.lonDeg), static_cast<float>(c.latDeg), px, py)) {
                        const double x = RoundHalfEven(px - half), y = RoundHalfEven(py - half);
                        const double L = c.levelDb;
                        bool draw = false;
                        uint32_t colour = 0;
                        // The network style wins over best station, which wins over the colour
                        // style. It ignores the upper bound option.
                        if (CovOptions & covopt::NetworkStyle) {
                            if (L >= greenFrom) {
                                draw = (NetStyle[2] & 0x80) != 0;
                                colour = kGreen;
                            } else if (L > yellowAbove) {
                                draw = (NetStyle[1] & 0x80) != 0;
                                colour = kYellow;
                            } else {
                                draw = (NetStyle[0] & 0x80) != 0;
                                colour = kRed;
                            }
                        } else if (CovOptions & covopt::BestStation) {
                            if (L >= 0 && (L < T || !upper) && std::isfinite(c.unit)) {
                                // Limiting the number before the comparison and the index keeps a
                                // huge value in the file from overflowing; only units from 1 to
                                // the end of the table are painted.
                                const double n = RoundHalfEven(std::clamp(c.unit, -1.0e9, 1.0e9));
                                if (n >= 1 && n < static_cast<double>(Units.size())) {
                                    draw = true;
                                    colour = static_cast<uint32_t>(Units[static_cast<size_t>(n)].BackColor);
                                }
                            }
                        } else if (CovColorStyle == 1) {
                            // Entry 0 is for levels below the range and the last entry for its
                            // top: with T 40 and 12 colours, 20 dB gives 0.5 * 10 + 1 = 6, 40 dB
                            // gives 11 and -1 dB gives 0. A solid pen leaves entry 0 unpainted, so
                            // the map shows there.
                            const double raw = std::floor(L / T * (top - 2) + 1);
                            const int k = std::isfinite(raw) ? static_cast<int>(std::clamp(raw, 0.0, top - 1.0)) : 0;
                            if ((k > 0 || !solid) && (L < T || !upper)) {
                                draw = true;
                                colour = static_cast<uint32_t>(RainbowColors[static_cast<size_t>(k)]);
                            }
                        } else if (L >= 0 && (L < T || !upper)) {
                            draw = true;
                            colour = static_cast<uint32_t>(CombColor[0]);
                        }
                        if (draw && box) {
                            box->Line(x, y, x + cell, y + cell, colour, lineflag::BoxFilled);
                            ++LastSignalDrawStats.boxes;
                        }
                    }
                }
                // Events are handled on every 21st line, not on each one, which would slow the
                // reading.
                if (counter > 20) {
                    JobYield(false);
                    const std::streamoff at = file.tellg();
                    // tellg gives -1 when the stream has no position to report, as after its end;
                    // the bar then shows full.
                    SetProgress(at >= 0 ? static_cast<double>(at) / length : 1.0);
                    DoEvents();
                    counter = 0;
                    // Must follow DoEvents, since that is where a stop or a closed window takes
                    // effect.
                    if (BusyState == 0 || !box || !pic) {
                        stopped = true;
                        break;
                    }
                }
            }
            if (stopped) drawLegend = false;
        }
    }
    // After the last line (not after a failure or a stop): the legend.
    if (drawLegend && CovLegendPos > 0 && box && pic) {
        if (!(CovOptions & covopt::BestStation) && CovColorStyle == 1) {
            // Labels the legend from the file's own range: T 40 gives 0, 4, 8 up to 40.
            // ThresholdMode is changed for the call only, while RainbowLevels keeps these values.
            for (int i = 0; i <= 10; ++i) RainbowLevels[static_cast<size_t>(i)] = static_cast<float>(T * i / 10);
            const int16_t mode = Plot.ThresholdMode;
            Plot.ThresholdMode = 4;
            DrawLegend(*box, pic->bri);
            CovColorStyle = 1;
            Plot.ThresholdMode = mode;
        }
        if (CovOptions & covopt::NetworkStyle) {
            const int16_t style = CovColorStyle;
            // Style 3 is set just for this legend, and the user's choice is put back.
            CovColorStyle = 3;
            DrawLegend(*box, pic->bri);
            CovColorStyle = style;
        }
    }
    file.close();
    // Reached after a stop or an unreadable file too, so what was painted so far can still be
    // kept. The time measured below includes the wait for the answer.
    if (box) KeepResult(*box, L("desenho do sinal"));
    // Only a task that this call started is ended here.
    if (begun.started()) EndTask();
    LastSignalDrawStats.seconds = std::chrono::duration<double>(Clock::now() - started).count();
}

}  // namespace vantrel
