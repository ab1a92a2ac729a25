// Coverage data files of the grid layout: the lines against bytes written by hand, the range and
// data-line reading, and DrawSignalFile on a map picture (colour rules, box placement, legend
// levels, hostile files), with a rendering under test-artifacts.
#include <gtest/gtest.h>

#include <QImage>

#include "core/oldsem.h"
#include "core/text.h"
#include "coverage/covdata.h"
#include "covscope.h"

namespace vantrel {
namespace {

using test::GridScope;
using test::ScriptedUi;

// Compares the lines of a coverage data file with bytes written by hand, reads range and data
// lines back, and then draws whole files onto a map picture. A drawing test builds a DrawScope,
// which sets the colour scale and the options; Cell turns a pixel of its picture into a data line,
// and Draw writes the file and passes its path to DrawSignalFile. Results are read from the
// pixels, LastSignalDrawStats, the recorded questions and BusyState. Options that differ from
// those of the scope have to be set after it is built and before Draw.
TEST(CovDataLines, MatchBytesWrittenByHand) {
    EXPECT_EQ(GridRangeLine(40, -107), L("Limite") + "\t40.0dB\t-107.0dBm\r\n");
    EXPECT_EQ(GridRangeLine(12.25, 3.5), L("Limite") + "\t12.2dB\t3.5dBm\r\n");
    EXPECT_EQ(GridUnitLine(L("Estação fixa"), 3, "  Alto da Serra      ", -22.5f, -43.25f, 812.5f),
              "Esta\xE7\xE3o fixa\t3\tAlto da Serra\t-22.50000\t-043.25000\t812.5\r\n");
    EXPECT_EQ(GridUnitLine(L("Estação móvel"), 12, "M", 5.5f, 7.125f, -3),
              "Esta\xE7\xE3o m\xF3vel\t12\tM\t 05.50000\t 007.12500\t-3.0\r\n");
    EXPECT_EQ(GridHeadingLine(), "Latitude\tLongitude\tRx (dB)\tMelhor esta\xE7\xE3o\r\n");
    std::string cells;
    AppendGridCellLine(cells, 45.1f, -5.5f, 20, 2);
    AppendGridCellLine(cells, -5.5f, 120.25f, -3.4, 0);
    EXPECT_EQ(cells, " 45.10000\t-005.50000\t 020.0\t2\r\n-05.50000\t 120.25000\t-003.4\t0\r\n");
    // The level field takes exactly six characters for both signs.
    EXPECT_EQ(PaddedSigned(999.9, "000.0").size(), 6u);
    EXPECT_EQ(PaddedSigned(-999.9, "000.0").size(), 6u);
}

TEST(CovDataLines, RangeAndDataLinesRead) {
    struct Range {
        const char* what;
        std::string line;
        bool ok;
        double T;
    };
    // The span is the number between the first TAB and the next lower-case d, and only a value
    // above zero is accepted. In the polar heading that d is the one inside "Latitude", so the
    // text read is no number.
    const Range ranges[] = {
        {"grid range line", "Limite\t40.0dB\t-107.0dBm", true, 40},
        {"comma decimal", "Limite\t12,5dB\t-90,0dBm", true, 12.5},
        {"no TAB: the whole line", "25dB", true, 25},
        {"polar heading: Distance(Km) and Latitu read 0",
         "Azimuth(deg)\tDistance(Km)\tLatitude(deg)\tLongitude(deg)", false, 0},
        {"no lower-case d", "Limite\t40.0DB", false, 0},
        {"zero span", "Limite\t0.0dB\t-107dBm", false, 0},
        {"negative span", "Limite\t-5dB", false, 0},
        {"empty", "", false, 0},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.what);
        // T is compared for accepted lines only; what a refused line leaves in it is not fixed by
        // this test.
        double T = -1;
        EXPECT_EQ(SignalFileRange(r.line, T), r.ok);
        if (r.ok) {
            EXPECT_DOUBLE_EQ(T, r.T);
        }
    }
    SignalFileCell c;
    ASSERT_TRUE(ParseSignalDataLine(" 45.10000\t-005.50000\t 020.0\t2", c));
    EXPECT_DOUBLE_EQ(c.latDeg, 45.1);
    EXPECT_DOUBLE_EQ(c.lonDeg, -5.5);
    EXPECT_DOUBLE_EQ(c.levelDb, 20);
    EXPECT_DOUBLE_EQ(c.unit, 2);
    // The level is the next six characters whatever follows them.
    ASSERT_TRUE(ParseSignalDataLine("1\t2\t-003.47", c));
    // The six characters are "-003.4"; the 7 left over is then read as the unit.
    EXPECT_DOUBLE_EQ(c.levelDb, -3.4);
    EXPECT_DOUBLE_EQ(c.unit, 7);
    EXPECT_FALSE(ParseSignalDataLine("1\t2", c));
    EXPECT_FALSE(ParseSignalDataLine("no tabs at all", c));
}

// A picture of side pixels with a 12-colour scale; the position of a pixel as data-line text.
struct DrawScope : GridScope {
    DrawScope() : GridScope(201, 3, "draw") {
        // Entry i is the grey (i + 1) * 10, so a pixel tells which index was used: grey 70 is
        // index 6, grey 120 the last one.
        for (int i = 0; i < 12; ++i) RainbowColors[static_cast<size_t>(i)] = 0x010101 * (i + 1) * 10;
        RainbowColorCount = 12;
        CombCellSize = 5;
        CombColor[0] = 0x00C000;
        CovOptions = covopt::Solid;
        CovColorStyle = 0;
        CovLegendPos = 0;
        // Differs from the greys and from CombColor[0], so a best-station box can be told from the
        // other colour rules.
        Units[2].BackColor = 0xFF0000;
    }
    // The position goes through the georeference of this picture, so the line fits only the scope
    // that made it. The level is taken as text and unchecked, which lets a case pass a comma or a
    // sign of its own.
    std::string Cell(int x, int y, const std::string& level, const std::string& unit = "0") const {
        float lon = 0, lat = 0;
        PixelToLatLon(pic->Georef(), static_cast<float>(x), static_cast<float>(y), lon, lat);
        return FormatSigned(lat, "0.0000000") + "\t" + FormatSigned(lon, "0.0000000") + "\t" + level + "\t" + unit +
               "\r\n";
    }
    // Each call overwrites the same dados.txt in the folder of the scope, so a file holds just the
    // bytes of the latest call.
    std::string Draw(const std::string& bytes) {
        const std::string path = folder + "dados.txt";
        test::WriteFileBytes(path, bytes);
        DrawSignalFile(path);
        return path;
    }
};

// The first line gives the span T = 40 dB that the cases below count on. The other two start with
// a letter and are passed over, so cells can follow directly.
const std::string kHead = "Limite\t40.0dB\t-107.0dBm\r\n" + std::string("Estação fixa\t1\tA\t 00.0\t 000.0\t0.0\r\n") +
                          "Latitude\tLongitude\tRx (dB)\tMelhor estação\r\n";

TEST(DrawSignalFile, CellBoxesFollowTheColourRules) {
    DrawScope s;
    // One colour: a point at (100, 50) with cell 5 fills (98, 48) to (103, 53).
    s.Draw(kHead + s.Cell(100, 50, " 010.0"));
    // The box starts 2 pixels before the point and ends 3 after it. Both edges are painted, so a
    // cell size of 5 covers 6 pixels each way.
    EXPECT_EQ(s.At(98, 48), 0x00C000);
    EXPECT_EQ(s.At(103, 53), 0x00C000);
    EXPECT_EQ(s.At(97, 48), 0xFFFFFF);
    EXPECT_EQ(s.At(104, 53), 0xFFFFFF);
    EXPECT_EQ(s.At(98, 54), 0xFFFFFF);
    ASSERT_EQ(s.keep.questions.size(), 1u);
    EXPECT_EQ(s.keep.questions[0], L("Manter desenho do sinal na imagem ?"));
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(LastSignalDrawStats.boxes, 1);

    struct Case {
        const char* what;
        int16_t options;
        int16_t style;
        std::string level, unit;
        int32_t colour;  // -1: nothing drawn
    };
    // The rainbow index is level * colours / T: 20 * 12 / 40 = 6. At the level T it would be 12,
    // one past the scale, and is held at 11, which is grey 120.
    const Case cases[] = {
        {"rainbow: level 20 of 40 with 12 colours is index 6", covopt::Solid, 1, " 020.0", "0", 0x010101 * 70},
        {"rainbow: a negative level is index 0, not drawn when solid", covopt::Solid, 1, "-005.0", "0", -1},
        {"rainbow: index 0 drawn without solid (ANDed into white)", 0, 1, "-005.0", "0", 0x010101 * 10},
        {"rainbow: at T with 0x400 not drawn", covopt::Solid | covopt::UpperBound, 1, " 040.0", "0", -1},
        {"rainbow: at T without 0x400 the top colour", covopt::Solid, 1, " 040.0", "0", 0x010101 * 120},
        {"one colour: negative not drawn", covopt::Solid, 0, "-000.1", "0", -1},
        {"one colour: at T with 0x400 not drawn", covopt::Solid | covopt::UpperBound, 0, " 040.0", "0", -1},
        {"best station: unit 2's label colour", covopt::Solid | covopt::BestStation, 0, " 001.0", "2", 0xFF0000},
        {"best station: unit 0 lies outside the table", covopt::Solid | covopt::BestStation, 0, " 001.0", "0", -1},
        {"best station: unit 99 lies outside the table", covopt::Solid | covopt::BestStation, 0, " 001.0", "99", -1},
        {"best station: at T with 0x400 not drawn", covopt::Solid | covopt::BestStation | covopt::UpperBound, 0,
         " 040.0", "2", -1},
        {"network style: green from (181 & 127) - 50 = 3 dB", covopt::Solid | covopt::NetworkStyle, 0, " 003.0", "0",
         0x00FF00},
        {"network style: yellow above (175 & 127) - 50 = -3 dB", covopt::Solid | covopt::NetworkStyle, 0, "-002.9",
         "0", 0x00FFFF},
        {"network style: red at -3 dB", covopt::Solid | covopt::NetworkStyle, 0, "-003.0", "0", 0x0000FF},
        {"network style: at T drawn even with 0x400", covopt::Solid | covopt::NetworkStyle | covopt::UpperBound, 0,
         " 040.0", "0", 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new scope for each case gives a white picture again; its constructor also sets the
        // options, so the values of the case must come after it.
        DrawScope d;
        CovOptions = c.options;
        CovColorStyle = c.style;
        // 181 is 128 + 53 and 175 is 128 + 47, so the bounds come out at 53 - 50 = 3 dB and 47 -
        // 50 = -3 dB.
        NetStyle = {175, 181, 129};
        d.Draw(kHead + d.Cell(60, 60, c.level, c.unit));
        EXPECT_EQ(d.At(60, 60), c.colour < 0 ? 0xFFFFFF : c.colour);
    }
}

TEST(DrawSignalFile, LegendLevelsAndHostileFiles) {
    {
        DrawScope s;
        CovColorStyle = 1;
        CovLegendPos = 1;
        Plot.ThresholdMode = 1;
        s.Draw(kHead + s.Cell(100, 100, " 020.0"));
        // The span of 40 dB is cut into ten steps of 4 dB, so the eleven levels run from 0 to 40.
        for (int i = 0; i <= 10; ++i) EXPECT_FLOAT_EQ(RainbowLevels[static_cast<size_t>(i)], 4.0f * i);
        // The threshold mode and the colour style must read the same after the legend as before
        // it.
        EXPECT_EQ(Plot.ThresholdMode, 1);
        EXPECT_EQ(CovColorStyle, 1);
        s.pic->Picture1->image().save(QString::fromStdString(test::ArtifactDir() + "/coverage_signal_file.png"));
        EXPECT_EQ(s.At(100, 100), 0x010101 * 70);
    }
    {
        // Without a legend position the levels stay.
        DrawScope s;
        CovColorStyle = 1;
        // The legend would write levels from 0 up, so a -1 that is still there proves that nothing
        // was written.
        RainbowLevels.fill(-1);
        s.Draw(kHead + s.Cell(100, 100, " 020.0"));
        EXPECT_FLOAT_EQ(RainbowLevels[10], -1);
    }
    struct Case {
        const char* what;
        // A function and not a string, because Cell needs the picture of a scope that is built
        // only inside the loop.
        std::function<std::string(DrawScope&)> bytes;
        int boxes;
    };
    // One case captures this string by reference, so it has to outlive the loop over the cases.
    std::string tenMb(10'000'000, '7');
    const Case cases[] = {
        {"a polar data file draws nothing",
         [](DrawScope& s) {
             // The cell after the heading is a good one; it stays undrawn because the first line
             // gives no range.
             return "Azimuth(deg)\tDistance(Km)\tLatitude(deg)\tLongitude(deg)\tElevation(m)\tRx(dBm)\tMargin(dB)\r\n" +
                    s.Cell(50, 50, " 010.0");
         },
         0},
        {"comma decimals read as dots",
         [](DrawScope& s) {
             std::string line = s.Cell(50, 50, " 010,0");
             // The commas go into latitude and longitude as well, so all the numbers of the line
             // are read that way.
             for (char& ch : line)
                 if (ch == '.') ch = ',';
             return "Limite\t40,0dB\t-107,0dBm\r\n" + line;
         },
         1},
        {"an empty line in the middle ends the drawing",
         [](DrawScope& s) { return kHead + s.Cell(50, 50, " 010.0") + "\r\n" + s.Cell(80, 80, " 010.0"); }, 1},
        {"a data line without TABs ends the drawing",
         [](DrawScope& s) { return kHead + s.Cell(50, 50, " 010.0") + "12345\r\n" + s.Cell(80, 80, " 010.0"); }, 1},
        {"lines starting with a letter are passed over",
         [](DrawScope& s) { return kHead + "Texto qualquer\r\n" + s.Cell(80, 80, " 010.0"); }, 1},
        {"a point off the picture adds nothing and the drawing goes on",
         [](DrawScope& s) { return kHead + "-89.0\t-43.0\t 010.0\t0\r\n" + s.Cell(80, 80, " 010.0"); }, 1},
        {"a 10 MB data line",
         [&tenMb](DrawScope& s) { return kHead + "1\t2\t" + tenMb + "\r\n" + s.Cell(80, 80, " 010.0"); }, 1},
        {"binary bytes",
         [](DrawScope&) {
             std::string b = "Limite\t40.0dB\r\n";
             // 7919 is odd, so the products run through all 256 byte values, 16 times each, line
             // ends and zero bytes included.
             for (int i = 0; i < 4096; ++i) b.push_back(static_cast<char>((i * 7919) & 0xFF));
             return b;
         },
         -1},
        {"an empty file", [](DrawScope&) { return std::string(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DrawScope s;
        s.Draw(c.bytes(s));
        // A count of -1 leaves the boxes open: for binary bytes only the orderly end of the task
        // is checked.
        if (c.boxes >= 0) {
            EXPECT_EQ(LastSignalDrawStats.boxes, c.boxes);
        }
        EXPECT_EQ(BusyState, 0);
        // The question comes once per call, also when nothing was drawn.
        EXPECT_EQ(s.keep.questions.size(), 1u);
    }
    {
        // A missing file: the keep question and the end of the task still follow.
        DrawScope s;
        DrawSignalFile(s.folder + "nada.txt");
        EXPECT_EQ(LastSignalDrawStats.lines, 0);
        EXPECT_EQ(BusyState, 0);
    }
}

TEST(DrawSignalFile, StopIsSeenEvery21Lines) {
    DrawScope s;
    std::string bytes = kHead;
    // Rows of 30 cells, 5 pixels apart: x runs from 10 to 155 and y from 10 to 40, so the points
    // stay inside the picture.
    for (int i = 0; i < 200; ++i) bytes += s.Cell(10 + (i % 30) * 5, 10 + (i / 30) * 5, " 010.0");
    int yields = 0;
    // Only yields during the task count, and the third one stops it, well before the 200 cells are
    // used up.
    ScriptedUi().yieldAction = [&] {
        if (BusyState != 0 && ++yields == 3) StopTask();
    };
    CovLegendPos = 1;
    CovColorStyle = 1;
    RainbowLevels.fill(-1);
    s.Draw(bytes);
    // The action refers to the local variable yields, so it must be taken away before this test
    // returns.
    ScriptedUi().yieldAction = nullptr;
    EXPECT_LT(LastSignalDrawStats.lines, 200);
    EXPECT_EQ(LastSignalDrawStats.lines % 21, 0);
    EXPECT_FLOAT_EQ(RainbowLevels[10], -1);  // stopped: no legend
    EXPECT_EQ(BusyState, 0);
}

}  // namespace
}  // namespace vantrel
