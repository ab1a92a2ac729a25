#pragma once
// The network performance report: per network, the matrix of link qualities of every two members
// (read from LinkStatus, which the caller fills), each member's role, radio system, antenna height
// and pointing; for a range of several networks a general part first (network and map files, the
// map's centre and size, the units on the map, the radio systems). One writer produces it piece by
// piece for a sink: the text of the printed and saved reports, or the report window's drawing.
#include <QDateTime>
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// Colours of the report window's drawing (0x00BBGGRR).
namespace reportcolour {
constexpr uint32_t Black = 0x000000, DarkBlue = 0x800000, Red = 0x0000C8, Green = 0x008500, Grey = 0x505050;
}

// Receives the report piece by piece.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    // A text piece (language text, may hold CR LF line breaks) in a colour (0x00BBGGRR).
    virtual void Text(const std::string& text, uint32_t colour) = 0;
    // Moves to column n of the current line (columns from 1 after the last line break); past it,
    // to column n of the next line; n below 1 counts as 1, so column 0 starts a new line unless
    // the position is at a line start.
    virtual void Column(int n) = 0;
    // The line of "Membros da rede:" begins now (the window places the member rows below it).
    virtual void MembersLine() {}
    // Member row i (1..m) begins: the text outputs start a new line.
    virtual void MemberRow(int i) {
        (void)i;
        Column(0);
    }
    // The window shows one network without the propagation parameters of its head text.
    virtual bool IsWindow() const { return false; }
};

// The text outputs' sink: UTF-8 (language texts converted piece by piece), CR LF line breaks,
// columns counted in bytes (the saved file) or in characters (the printer's fixed-pitch font).
class ReportTextSink final : public ReportSink {
public:
    explicit ReportTextSink(bool byteColumns) : bytes_(byteColumns) {}
    void Text(const std::string& text, uint32_t colour) override;
    void Column(int n) override;
    std::string out;

private:
    void Append(const std::string& utf8);
    bool bytes_;
    int col_ = 0;  // bytes or characters since the last line break
};

// Quality kinds: 0 direct paths only (50 + margin in dB), 1 with relays (50 - relays).
// Writes the report of networks first..last into the sink. Nothing when the range is not within
// Nets; a network without enabled members writes nothing; the general part only when first and
// last differ. A role index above 2, a system beyond Systems or an aimed unit beyond Units leave
// that field empty.
void WriteNetworkReport(ReportSink& sink, int16_t first, int16_t last, int16_t kind);

// The report as UTF-8 text with CR LF line ends (no byte-order mark). byteColumns: columns count
// bytes, as in the saved file; otherwise characters, as on the printer in a fixed-pitch font.
std::string NetworkReportText(int16_t first, int16_t last, int16_t kind, bool byteColumns);

// A number as the plain conversion of the network parameters: a blank before a value that is not
// negative, "-" before a negative one, the shortest digits that give the value (at most digits
// significant digits), no zero before the point below 1 (0.005 gives " .005"); exponent form
// ("1E+07", "2.5E-06") from 10^digits on and below 0.00001.
std::string NumberAsText(double value, int digits);

// Prints the report of networks first..last on the current printer in "Courier New" 12 points,
// a new page when one is full. A printer that fails gives one message; true when printed.
bool PrintNetworkReport(int16_t first, int16_t last, int16_t kind);

// The report to a file the user picks (text, or KML through the network KML export); title is the
// report window's caption. The proposed name is the network file without its extension (in the
// program folder when it has no folder); KML is offered first when the setting ReportFileType is
// "kml". The text file (byte-order mark, then the text) is written whole through a temporary file;
// after a successful write ReportFileType takes the last three letters of the name and the file is
// opened with the desktop's viewer. A failed write gives one message and opens nothing; a cancel
// writes nothing. Returns the path written, "" otherwise.
std::string SaveNetworkReport(int16_t first, int16_t last, int16_t kind, const std::string& title);

// Replaces the clock of the report's time and date (null: the system clock).
void SetReportClock(std::function<QDateTime()> clock);

}  // namespace vantrel
