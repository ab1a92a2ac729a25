/*
 * Holds a picture's signal grid, carries it to and from disk, and turns a cell under the cursor
 * into level text; it also adds cursor positions to the object editor's list. A cell size of 0 in
 * the header marks a layer as absent, and both the readout and the save test it. SetSig and GetSig
 * pass the grid as an argument but its header through the global CoverageSigHeader, so that global
 * must describe the grid in hand when SetSig is called. The S-unit readout depends on a hook
 * installed beforehand.
 */
#include "pictures/siglayer.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <new>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/text.h"

namespace vantrel {

SignalGridHeader CoverageSigHeader;

namespace {

// A static inside the function is built on first use, so the hook can be installed during start-up
// whatever order the program's globals are built in.
std::function<int16_t(float, float, float)>& SUnitHook() {
    static std::function<int16_t(float, float, float)> hook;
    return hook;
}

// Shifts give the low byte first whatever the machine's own byte order: -2 is 0xFFFE and goes out
// as FE FF.
void Put16(std::string& out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}
void PutFloat(std::string& out, float f) {
    uint32_t u;
    // Copies the bit pattern rather than converting the number: 1.0f is 0x3F800000 and goes out as
    // 00 00 80 3F.
    std::memcpy(&u, &f, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
int16_t Get16(const char* p) {
    // Read as unsigned: a plain char of 0x80 or more may be negative, and its sign bits would
    // spoil the OR.
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}
float GetFloat(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    const uint32_t u = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

QString QPath(const std::string& path) { return PathToQ(path); }

}  // namespace

void SetSUnitHook(std::function<int16_t(float, float, float)> hook) { SUnitHook() = std::move(hook); }
bool SUnitHookSet() { return static_cast<bool>(SUnitHook()); }

// The order of the calls is the file layout: 2 + 2 + 5 x 4 + 3 x 2 = 30 bytes. SigHeaderFromBytes
// reads the same fields at fixed offsets, so the two must change together.
std::string SigHeaderBytes(const SignalGridHeader& h) {
    std::string b;
    b.reserve(kSigHeaderBytes);
    Put16(b, h.SigMagic);
    Put16(b, h.SigUnit);
    PutFloat(b, h.SigRefGain);
    PutFloat(b, h.SigFieldOffset);
    PutFloat(b, h.SigFrequency);
    PutFloat(b, h.SigThreshold);
    PutFloat(b, h.SigCellOffset);
    Put16(b, h.SigLastColumn);
    Put16(b, h.SigLastRow);
    Put16(b, h.SigCellSize);
    return b;
}

SignalGridHeader SigHeaderFromBytes(const char* p) {
    SignalGridHeader h;
    h.SigMagic = Get16(p + 0);
    h.SigUnit = Get16(p + 2);
    h.SigRefGain = GetFloat(p + 4);
    h.SigFieldOffset = GetFloat(p + 8);
    h.SigFrequency = GetFloat(p + 12);
    h.SigThreshold = GetFloat(p + 16);
    h.SigCellOffset = GetFloat(p + 20);
    h.SigLastColumn = Get16(p + 24);
    h.SigLastRow = Get16(p + 26);
    h.SigCellSize = Get16(p + 28);
    return h;
}

bool SigGridArray::Resize(int lastX, int lastY) {
    if (lastX < 0 || lastY < 0) return false;
    const int64_t cells = int64_t(lastX + 1) * int64_t(lastY + 1);
    if (cells > kSigMaxCells) return false;
    try {
        // Built aside and swapped in, so a failed allocation leaves cells and bounds in agreement;
        // Index uses lastX_ as the row stride.
        std::vector<int16_t> fresh(static_cast<size_t>(cells), 0);
        cells_.swap(fresh);
    } catch (const std::bad_alloc&) {
        return false;
    }
    lastX_ = lastX;
    lastY_ = lastY;
    return true;
}

bool SaveSigFile(const std::string& path, SignalGridHeader& header, const SigGridArray& grid, std::string* message) {
    if (message) message->clear();
    const QString qp = QPath(path);
    // The grid must have the bounds the header announces, or the file would lie about its cells.
    const bool layer = header.SigCellSize > 0 && header.SigLastColumn > 0 && header.SigLastRow > 0 &&
                       grid.UBoundX() == header.SigLastColumn && grid.UBoundY() == header.SigLastRow;
    if (!layer) {
        // No layer to keep: an older picture's file of that name would be read as this one's.
        if (QFileInfo(qp).isFile()) QFile::remove(qp);
        // The message stays empty here, which is how SigSavePic tells a missing layer from a
        // failed write.
        return false;
    }
    // Set before the header is turned into bytes, as LoadSigFile refuses any other magic.
    header.SigMagic = kSigMagic;
    std::string bytes = SigHeaderBytes(header);
    bytes.reserve(bytes.size() + grid.Cells().size() * 2);
    for (int16_t v : grid.Cells()) Put16(bytes, v);
    std::string why;
    if (SaveFileWhole(path, bytes, why)) return true;
    if (message) *message = why;
    return false;
}

bool LoadSigFile(const std::string& path, SignalGridHeader& header, SigGridArray& grid) {
    QFile f(QPath(path));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(kSigHeaderBytes);
    if (head.size() != kSigHeaderBytes) return false;
    const SignalGridHeader h = SigHeaderFromBytes(head.constData());
    if (h.SigMagic != kSigMagic) return false;
    // Validate the announced grid against the file before touching the caller's layer.
    if (h.SigLastColumn < 0 || h.SigLastRow < 0) return false;
    // The sums are done in int, so 32767 + 1 does not wrap. The largest header gives 32768 x 32768
    // cells, which the limit below refuses.
    const int64_t cells = int64_t(h.SigLastColumn + 1) * int64_t(h.SigLastRow + 1);
    if (cells > kSigMaxCells) return false;
    // Bytes beyond the announced cells are tolerated; a grid with bounds 0, 0 needs 30 + 2 = 32
    // bytes.
    if (f.size() < kSigHeaderBytes + 2 * cells) return false;
    const QByteArray body = f.read(2 * cells);
    if (body.size() != 2 * cells) return false;
    SigGridArray fresh;
    if (!fresh.Resize(h.SigLastColumn, h.SigLastRow)) return false;
    auto& out = fresh.Cells();
    for (int64_t i = 0; i < cells; ++i) out[static_cast<size_t>(i)] = Get16(body.constData() + 2 * i);
    header = h;
    grid = std::move(fresh);
    return true;
}

// ---- SignalLayer ----

SignalLayer::SignalLayer() {
    SigGrid.Resize(0, 0);
    SigHeader.SigCellSize = 0;
}

// The cell size goes to 0 first and is set last, so a failed Resize leaves a layer that reads as
// absent, though the header keeps the bounds asked for.
void SignalLayer::DimSig(int16_t w, int16_t h, int16_t pix) {
    SigHeader.SigCellSize = 0;
    SigGrid.Resize(0, 0);
    SigHeader.SigLastColumn = w;
    SigHeader.SigLastRow = h;
    if (!SigGrid.Resize(w, h)) return;
    SigHeader.SigCellSize = pix;
}

std::string SignalLayer::CurSig(int16_t x, int16_t y) const {
    const int pix = SigHeader.SigCellSize;
    if (pix <= 0) return {};
    // Floor, not integer division: with 4-pixel cells x = -1 gives column -1, which Inside
    // rejects, where integer division would give column 0.
    const int cx = static_cast<int>(std::floor(double(x) / pix));
    const int cy = static_cast<int>(std::floor(double(y) / pix));
    if (!SigGrid.Inside(cx, cy)) return {};
    const int16_t v = SigGrid.At(cx, cy);
    if (v >= kSigNoValue) return {};
    // The margin in dB. With reference gain 60, cell 250 and cell offset 0 it is 60 - 25 = 35; a
    // threshold of -120 then reads as -85.0dBm.
    const float level = SigHeader.SigRefGain - (float(v) + SigHeader.SigCellOffset) / 10.0f;
    switch (SigHeader.SigUnit) {
    case 1:
        return FormatNumber(level + SigHeader.SigThreshold, "0.0") + "dBm";
    case 2:
        // Adding 107 turns dBm into dB over one microvolt at 50 ohms, and the power of ten makes
        // that a voltage: -107 dBm gives 10^0 = 1.00.
        return FormatNumber(std::pow(10.0, (double(level + SigHeader.SigThreshold) + 107.0) / 20.0), "0.00") +
               MicrovoltSign;
    case 3:
        return FormatNumber(level + SigHeader.SigFieldOffset, "0.0") + "dB" + MicrovoltSign + "/m";
    default:
        if (!SUnitHook()) return {};
        return FormatNumber(SUnitHook()(level + SigHeader.SigThreshold, level, SigHeader.SigFrequency), "0") +
               "S-Unit";
    }
}

void SignalLayer::SetSig(const SigGridArray& s) {
    SigHeader = CoverageSigHeader;
    SigGrid = s;
}

bool SignalLayer::GetSig(SigGridArray& s) const {
    if (SigGrid.UBoundX() <= 0) return false;
    // The method is const for the layer, but it does overwrite the shared coverage header.
    CoverageSigHeader = SigHeader;
    s = SigGrid;
    return true;
}

bool SignalLayer::SigSavePic(const std::string& file, std::string* message) {
    std::string why;
    SaveSigFile(file, SigHeader, SigGrid, &why);
    if (message) *message = why;
    return why.empty();
}

// The result is dropped: when the file is absent or refused the earlier layer stays, so a caller
// who wants none then must empty it first with DimSig(0, 0, 0).
void SignalLayer::SigLoadPic(const std::string& file) { LoadSigFile(file, SigHeader, SigGrid); }

// ---- Waypoints ----

std::string FixNbr(double x) {
    // The value as a 32-bit float, "-" before every negative one (also where it rounds to zero).
    std::string text = FormatSigned(static_cast<float>(x), "0.00000");
    // A decimal comma would be taken for a field separator in the object lines.
    CommaToDot(text);
    return text;
}

// Builds one text line for the cursor position and places it after the selected line, or at the
// end when none is selected. It does nothing when the editor is minimised, full, or has several
// lines selected, since those give no single place to insert.
void putWaypoint(ObjectEditorAccess& ed, float cursorLon, float cursorLat, float cursorElevation) {
    if (ed.Minimised()) return;
    int selectedCount = 0, last = -1;
    for (int i = 0; i < ed.Count(); ++i)
        if (ed.Selected(i)) {
            ++selectedCount;
            last = i;
        }
    if (selectedCount > 1) return;
    if (ed.RefuseWhenFull()) return;
    const std::string pos = FixNbr(cursorLat) + "," + FixNbr(cursorLon);
    std::string line;
    if (ed.FileKind() != 0) {
        if (ed.Count() <= 1) {
            line = "FF," + pos + "," + ",0,-1";
        } else {
            const std::string first = ed.Line(1);
            const size_t c1 = first.find(',');
            size_t c3 = std::string::npos;
            if (c1 != std::string::npos) {
                const size_t c2 = first.find(',', c1 + 1);
                if (c2 != std::string::npos) c3 = first.find(',', c2 + 1);
            }
            const std::string head = c1 == std::string::npos ? first + "," : first.substr(0, c1 + 1);
            const std::string tail = c3 == std::string::npos ? std::string() : first.substr(c3);
            line = head + pos + tail;
        }
    } else {
        // A reference into the editor, so clearing it below lets only the first point of a segment
        // carry the 1.
        bool& newSegment = ed.wsns();
        line = pos + (newSegment ? ",1," : ",0,");
        newSegment = false;
        // Metres to feet for non-metric files: 304.8 m is written as 1000.
        const double alt = ed.Metric() ? double(cursorElevation) : double(cursorElevation) / 0.3048;
        line += FormatNumber(alt, "0");
    }
    for (int i = 0; i < ed.Count(); ++i) ed.SetSelected(i, false);
    if (last < 0 || last == ed.Count() - 1) {
        ed.AddLine(line);
        ed.SetSelected(ed.Count() - 1, true);
        ed.SetCurrent(ed.Count() - 1);
        return;
    }
    // A placeholder that lengthens the list by one, making room for the shift below.
    ed.AddLine("-");
    for (int i = ed.Count() - 1; i >= last + 2; --i) ed.SetLine(i, ed.Line(i - 1));
    ed.SetLine(last + 1, line);
    ed.SetSelected(last + 1, true);
}

}  // namespace vantrel
