/*
 * Checks a signal layer from pixel lookup to its file form, and the editing of waypoint lists. A
 * layer pairs a header with a grid of 16-bit cells; `DimSig` sizes both, `CurSig` turns a pixel
 * into a cell and then into text, and `SetSig` and `GetSig` exchange the pair with the global
 * `CoverageSigHeader` and a caller's grid. File tests compare saved bytes with headers assembled
 * by hand, so a reader and writer sharing the same mistake would still be caught. The S-unit hook
 * and the coverage header outlive a test, so tests set them before relying on them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/lang.h"
#include "core/sysprobe.h"
#include "picturetest.h"
#include "pictures/siglayer.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Low byte first, whatever the machine's order. Masking also gives negative values their two's
// complement bytes: -190 becomes 42 FF.
std::string Le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string LeFloat(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char((u >> 24) & 0xFF)};
}
// A ".sig" header written byte by byte from the layout: magic, unit, five singles, three shorts.
std::string HeaderBytes(int magic, int unit, float ref, float field, float freq, float thr, float cellOff,
                        int lastCol, int lastRow, int cell) {
    // The sizes add up to 2 + 2 + 5 * 4 + 3 * 2 = 30 bytes, so the first cell of a file starts at
    // offset 30.
    return Le16(magic) + Le16(unit) + LeFloat(ref) + LeFloat(field) + LeFloat(freq) + LeFloat(thr) +
           LeFloat(cellOff) + Le16(lastCol) + Le16(lastRow) + Le16(cell);
}

}  // namespace

TEST(SigLayer, DimSigSizesGridAndCellsMapToPixels) {
    SignalLayer l;
    EXPECT_EQ(l.SigHeader.SigCellSize, 0);
    EXPECT_EQ(l.CurSig(0, 0), "");
    // The arguments are the last column and last row, not counts, so the grid has 101 by 81 cells.
    l.DimSig(100, 80, 4);
    EXPECT_EQ(l.SigGrid.UBoundX(), 100);
    EXPECT_EQ(l.SigGrid.UBoundY(), 80);
    EXPECT_EQ(l.SigGrid.Cells().size(), 101u * 81u);
    l.SigHeader.SigUnit = 1;
    l.SigGrid.At(100, 80) = 850;
    l.SigGrid.At(0, 0) = 100;
    // With 4-pixel cells, 403 / 4 = 100 and 323 / 4 = 80, the last cell. Its 850 counts tenths of
    // a dB below zero, hence -85.0.
    EXPECT_EQ(l.CurSig(403, 323), "-85.0dBm");
    EXPECT_EQ(l.CurSig(3, 3), "-10.0dBm");
    // Pixels whose cell lies beyond the grid, or before it, have no level.
    EXPECT_EQ(l.CurSig(404, 0), "");
    // Integer division truncates -1 / 4 to 0, so division alone would take this pixel for column
    // 0.
    EXPECT_EQ(l.CurSig(-1, 0), "");
    // A grid that cannot be made leaves the layer empty.
    l.DimSig(-5, 3, 4);
    EXPECT_EQ(l.SigHeader.SigCellSize, 0);
    EXPECT_EQ(l.CurSig(0, 0), "");
}

// The table varies one correction or limit at a time. In the fourth row all of them add up: cell
// 100 gives -10.0, the reference gain adds 10, the threshold adds -100 and the cell offset of 50
// tenths takes off 5, leaving -105.0. A cell of 18999 still yields text while 19000 yields none.
TEST(SigLayer, CurSigTextsByUnit) {
    SetSUnitHook([](float dbm, float, float) { return int16_t(dbm > -100 ? 5 : 1); });
    struct Case {
        int16_t unit;
        int16_t cell;
        float ref, field, thr, cellOff;
        std::string want;
    } cases[] = {
        {1, 850, 0, 0, 0, 0, "-85.0dBm"},
        {1, 19000, 0, 0, 0, 0, ""},
        {1, 18999, 2000, 0, 0, 0, "100.1dBm"},
        {1, 100, 10, 0, -100, 50, "-105.0dBm"},
        {2, 0, 0, 0, -107, 0, "1.00" + MicrovoltSign},
        {3, 200, 0, 35.5, 0, 0, "15.5dB" + MicrovoltSign + "/m"},
        {0, 100, 0, 0, -80, 0, "5S-Unit"},
    };
    for (const Case& c : cases) {
        SignalLayer l;
        l.DimSig(2, 2, 1);
        l.SigHeader.SigUnit = c.unit;
        l.SigHeader.SigRefGain = c.ref;
        l.SigHeader.SigFieldOffset = c.field;
        l.SigHeader.SigThreshold = c.thr;
        l.SigHeader.SigCellOffset = c.cellOff;
        l.SigGrid.At(1, 1) = c.cell;
        EXPECT_EQ(l.CurSig(1, 1), c.want) << "unit " << c.unit << " cell " << c.cell;
    }
    // The hook is global, so it is cleared both for the check below and for the tests that run
    // after this one.
    SetSUnitHook({});
    SignalLayer l;
    l.DimSig(2, 2, 1);
    EXPECT_EQ(l.CurSig(1, 1), "");   // S-units need the S-meter
}

TEST(SigLayer, GetSigAndSetSig) {
    SignalLayer never;
    CoverageSigHeader = SignalGridHeader{};
    CoverageSigHeader.SigRefGain = 12.5f;
    SigGridArray out;
    EXPECT_FALSE(never.GetSig(out));
    // A layer that was never sized must not overwrite the shared header when it has nothing to
    // give.
    EXPECT_EQ(CoverageSigHeader.SigRefGain, 12.5f);

    SigGridArray g;
    ASSERT_TRUE(g.Resize(9, 4));
    g.At(9, 4) = 321;
    // `SetSig` receives only the grid and takes the header from the global, so the global has to
    // describe the grid before the call.
    CoverageSigHeader.SigLastColumn = 9;
    CoverageSigHeader.SigLastRow = 4;
    CoverageSigHeader.SigCellSize = 3;
    SignalLayer l;
    l.SetSig(g);
    EXPECT_EQ(l.SigHeader.SigCellSize, 3);
    EXPECT_EQ(l.SigGrid, g);
    // Wiping the global first proves that the values checked below come from the layer's own copy.
    // The gain of 12.5 set at the start has travelled through the layer and back.
    CoverageSigHeader = SignalGridHeader{};
    ASSERT_TRUE(l.GetSig(out));
    EXPECT_EQ(out, g);
    EXPECT_EQ(CoverageSigHeader.SigRefGain, 12.5f);
    EXPECT_EQ(CoverageSigHeader.SigCellSize, 3);
}

TEST(SigFile, LayerOf200By150Is60030BytesAndRoundTrips) {
    SignalLayer l;
    l.DimSig(199, 149, 2);
    l.SigHeader.SigUnit = 3;
    l.SigHeader.SigRefGain = -3.25f;
    l.SigHeader.SigFieldOffset = 11;
    l.SigHeader.SigFrequency = 450.5f;
    l.SigHeader.SigThreshold = -110;
    l.SigHeader.SigCellOffset = 7;
    // Values change by 10 per column and by -3 per row, so swapped axes or a shifted row would
    // show in the comparison.
    for (int y = 0; y <= 149; ++y)
        for (int x = 0; x <= 199; ++x) l.SigGrid.At(x, y) = int16_t(x * 10 - y * 3 - 200);
    const std::string path = TempPath("layer.sig");
    l.SigSavePic(path);
    const std::string bytes = ReadFileBytes(path);
    // 200 * 150 cells of 2 bytes, plus the 30-byte header.
    ASSERT_EQ(bytes.size(), 60030u);
    // The magic 23130 is 0x5A5A. Both its bytes are equal, so it cannot reveal a wrong byte order;
    // the cell check below does.
    EXPECT_EQ(uint8_t(bytes[0]), 0x5A);
    EXPECT_EQ(uint8_t(bytes[1]), 0x5A);
    // Cell (1, 0) is the second value after the header, little-endian: 10 - 200 = -190.
    EXPECT_EQ(bytes.substr(32, 2), Le16(-190));
    EXPECT_EQ(bytes.substr(0, 30), HeaderBytes(23130, 3, -3.25f, 11, 450.5f, -110, 7, 199, 149, 2));

    SignalLayer back;
    back.SigLoadPic(path);
    EXPECT_EQ(back.SigGrid, l.SigGrid);
    EXPECT_EQ(SigHeaderBytes(back.SigHeader), SigHeaderBytes(l.SigHeader));
}

TEST(SigFile, ReadsBytesWrittenByHand) {
    // 3 columns x 2 rows, column fastest: cells 0..5 = 850, 19000, -20, 1, 2, 3.
    std::string f = HeaderBytes(23130, 1, 0, 0, 100, 0, 0, 2, 1, 10);
    for (int v : {850, 19000, -20, 1, 2, 3}) f += Le16(v);
    const std::string path = TempPath("hand.sig");
    ASSERT_TRUE(WriteFileBytes(path, f));
    SignalLayer l;
    l.SigLoadPic(path);
    EXPECT_EQ(l.SigGrid.UBoundX(), 2);
    EXPECT_EQ(l.SigGrid.UBoundY(), 1);
    EXPECT_EQ(l.SigGrid.At(2, 0), -20);
    EXPECT_EQ(l.SigGrid.At(0, 1), 1);
    // Cells are 10 pixels wide: (5, 5) falls in cell (0, 0), (15, 5) in cell (1, 0) with the
    // no-level value 19000, and (29, 19) in cell (2, 1), whose 3 reads as -0.3.
    EXPECT_EQ(l.CurSig(5, 5), "-85.0dBm");
    EXPECT_EQ(l.CurSig(15, 5), "");
    EXPECT_EQ(l.CurSig(29, 19), "-0.3dBm");
}

TEST(SigFile, HostileFilesLeaveTheLayerUnchanged) {
    const std::string ok = HeaderBytes(23130, 1, 0, 0, 0, 0, 0, 2, 1, 10);
    // Bounds 2 and 1 need 3 * 2 cells, or 12 bytes. The truncated case supplies 10 of them, and
    // the huge one claims 32768 * 32768 cells, 2 GiB of data.
    const std::string sixCells = Le16(1) + Le16(2) + Le16(3) + Le16(4) + Le16(5) + Le16(6);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"wrong magic", HeaderBytes(0x1234, 1, 0, 0, 0, 0, 0, 2, 1, 10) + sixCells},
        {"short header", ok.substr(0, 20)},
        {"cells beyond the file", ok + sixCells.substr(0, 10)},
        {"negative columns", HeaderBytes(23130, 1, 0, 0, 0, 0, 0, -3, 1, 10) + sixCells},
        {"negative rows", HeaderBytes(23130, 1, 0, 0, 0, 0, 0, 2, -1, 10) + sixCells},
        {"huge grid", HeaderBytes(23130, 1, 0, 0, 0, 0, 0, 32767, 32767, 1) + sixCells},
        {"empty file", ""},
    };
    for (const Case& c : cases) {
        SignalLayer l;
        l.DimSig(4, 4, 2);
        // A marker in the far corner shows whether a failed load resized or cleared the grid.
        l.SigGrid.At(4, 4) = 77;
        const std::string before = SigHeaderBytes(l.SigHeader);
        const std::string path = TempPath("hostile.sig");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        // The header goes in as a copy but the grid is the layer's own, so the checks below also
        // catch a direct load that touches the grid before it fails.
        SignalGridHeader h = l.SigHeader;
        EXPECT_FALSE(LoadSigFile(path, h, l.SigGrid)) << c.name;
        l.SigLoadPic(path);
        EXPECT_EQ(SigHeaderBytes(l.SigHeader), before) << c.name;
        EXPECT_EQ(l.SigGrid.UBoundX(), 4) << c.name;
        EXPECT_EQ(l.SigGrid.At(4, 4), 77) << c.name;
    }
    SignalLayer l;
    l.DimSig(4, 4, 2);
    l.SigLoadPic(TempPath("missing.sig"));
    EXPECT_EQ(l.SigHeader.SigCellSize, 2);
}

TEST(SigFile, NothingWrittenWithoutALayer) {
    const std::string path = TempPath("stale.sig");
    ASSERT_TRUE(WriteFileBytes(path, "old"));
    SignalLayer empty;   // cell size 0: the stale file goes, nothing is written
    empty.SigSavePic(path);
    EXPECT_FALSE(FileExists(path));
    SignalLayer row;     // a single row is not written either
    row.DimSig(5, 0, 2);
    row.SigSavePic(path);
    EXPECT_FALSE(FileExists(path));

    // A grid whose bounds differ from the header's is not written (and the old file is gone).
    struct Case { const char* what; int headX, headY, gridX, gridY; };
    // Swapped sides hold the same number of cells, 5 * 7 = 35, so comparing totals would miss that
    // case; each bound has to match.
    const Case cases[] = {{"one column fewer", 4, 4, 3, 4}, {"one column more", 4, 4, 5, 4},
                          {"one row fewer", 4, 4, 4, 3},    {"one row more", 4, 4, 4, 5},
                          {"sides swapped", 4, 6, 6, 4}};
    for (const Case& c : cases) {
        SignalGridHeader h{};
        h.SigLastColumn = static_cast<int16_t>(c.headX);
        h.SigLastRow = static_cast<int16_t>(c.headY);
        h.SigCellSize = 2;
        SigGridArray g;
        ASSERT_TRUE(g.Resize(c.gridX, c.gridY));
        // The old file is put back in each round, so its absence afterwards is the work of this
        // very call.
        ASSERT_TRUE(WriteFileBytes(path, "old"));
        EXPECT_FALSE(SaveSigFile(path, h, g)) << c.what;
        EXPECT_FALSE(FileExists(path)) << c.what;
    }
    SignalGridHeader h{};
    h.SigLastColumn = 4;
    h.SigLastRow = 3;
    h.SigCellSize = 2;
    SigGridArray g;
    ASSERT_TRUE(g.Resize(4, 3));
    EXPECT_TRUE(SaveSigFile(path, h, g));
    EXPECT_EQ(ReadFileBytes(path).size(), 30u + 2 * 5 * 4);
}

namespace {

// An in-memory list editor. `lines` and `sel` run in parallel and grow together in `AddLine`; a
// test may overwrite a line directly but must not push one, or the indexes would part. Indexes are
// not checked.
class FakeEditor : public ObjectEditorAccess {
public:
    std::vector<std::string> lines;
    std::vector<bool> sel;
    bool minimised = false, metric = true, newSeg = false;
    int16_t kind = 0;
    int current = -1;
    bool Minimised() const override { return minimised; }
    int Count() const override { return int(lines.size()); }
    std::string Line(int i) const override { return lines[size_t(i)]; }
    void SetLine(int i, const std::string& t) override { lines[size_t(i)] = t; }
    void AddLine(const std::string& t) override {
        lines.push_back(t);
        sel.push_back(false);
    }
    bool Selected(int i) const override { return sel[size_t(i)]; }
    void SetSelected(int i, bool on) override { sel[size_t(i)] = on; }
    void SetCurrent(int i) override { current = i; }
    int16_t FileKind() const override { return kind; }
    // Returned by reference, because `putWaypoint` clears the flag once it has used it.
    bool& wsns() override { return newSeg; }
    bool Metric() const override { return metric; }
};

}  // namespace

TEST(Waypoint, LabelsAndLinesLists) {
    FakeEditor labels;
    labels.kind = 1;
    labels.AddLine("Vantrel Labels");
    putWaypoint(labels, -43.5f, -22.25f, 0);
    ASSERT_EQ(labels.Count(), 2);
    // The second coordinate argument is written first. With no earlier label to copy, the other
    // fields get their defaults.
    EXPECT_EQ(labels.lines[1], "FF,-22.25000,-43.50000,,0,-1");
    EXPECT_TRUE(labels.sel[1]);
    EXPECT_EQ(labels.current, 1);
    // Later labels copy the first label's colour, text, position code and background.
    labels.lines[1] = "FF00,1.00000,2.00000,Morro,3,FFFFFF";
    putWaypoint(labels, 5, 6, 0);
    EXPECT_EQ(labels.lines[2], "FF00,6.00000,5.00000,Morro,3,FFFFFF");

    FakeEditor track;
    for (const char* l : {"a", "b", "c", "d", "e"}) track.AddLine(l);
    track.sel[2] = true;
    track.metric = false;
    track.newSeg = true;
    putWaypoint(track, 1, 2, 100);
    // The new line goes right after the selected one, at index 3. The interface has no insert, so
    // the later lines must be moved down through `AddLine` and `SetLine`, and "d" and "e" must
    // survive that.
    ASSERT_EQ(track.Count(), 6);
    // The third field is 1 because a new segment was pending. The height of 100 becomes 328 since
    // the editor is not metric: 100 m is about 328.08 ft.
    EXPECT_EQ(track.lines[3], "2.00000,1.00000,1,328");
    EXPECT_EQ(track.lines[4], "d");
    EXPECT_EQ(track.lines[5], "e");
    EXPECT_TRUE(track.sel[3]);
    EXPECT_FALSE(track.sel[2]);
    EXPECT_FALSE(track.newSeg);

    // Two selected lines, or a minimised editor: nothing happens.
    track.sel[0] = true;
    putWaypoint(track, 1, 2, 100);
    EXPECT_EQ(track.Count(), 6);
    FakeEditor hidden;
    hidden.minimised = true;
    putWaypoint(hidden, 1, 2, 3);
    EXPECT_EQ(hidden.Count(), 0);
}
