// BIL extraction: header rules, interpolation of one raster onto the grid, the rasters a layer
// folder yields (folder listing or the TW tile set), the recursive file search, and a cross-check
// against GDAL's reading of the same raster. Rasters and headers are written by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/bilextract.h"
#include "terrain/elevmap.h"
#include "terrain/framefiles.h"
#include "testsupport.h"

namespace vantrel {
namespace {

constexpr int16_t kUntouched = 11111;

std::string Int16Raster(int cols, int rows, const std::function<int(int, int)>& sample) {
    std::string b;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const auto u = static_cast<uint16_t>(static_cast<int16_t>(sample(c, r)));
            b += static_cast<char>(u & 0xFF);
            b += static_cast<char>(u >> 8);
        }
    return b;
}

// Map of 20E..20.5E, 10N..10.5N on a 17 x 17 grid: 1/32 degree a step.
void SetSmallMap() {
    ElevGrid.Resize(17, 17);
    ElevGrid.Fill(kUntouched);
    MapCorners = MapCornersRecord{};
    MapCorners.lon1 = MapCorners.lon4 = 20.0f;
    MapCorners.lon2 = MapCorners.lon3 = 20.5f;
    MapCorners.lat1 = MapCorners.lat2 = 10.5f;
    MapCorners.lat3 = MapCorners.lat4 = 10.0f;
}

bool GridUntouched() {
    for (size_t k = 0; k < ElevGrid.Size(); ++k)
        if (ElevGrid.Data()[k] != kUntouched) return false;
    return true;
}

// 6 x 5 samples of 1/16 degree whose first centre lies at 20.0625E 10.4375N: grid column gx sits
// at raster column gx / 2 - 1, grid row gy at raster row 7 - gy / 2.
int Base(int c, int r) { return 10 * r + c - 20; }
const char* kBaseHeader = "NROWS 5\nNCOLS 6\nNBITS 16\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n";

class BilTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ScriptedUi().Clear();
        BusyState = 17;  // a running task: the reader stops at once when it is 0
        dir = test::TempDir() + "/bil/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        SetSmallMap();
    }
    void TearDown() override { BusyState = 0; }
    std::string Write(const std::string& name, const std::string& header, const std::string& raster,
                      const char* world = nullptr) {
        const std::string stem = dir + name;
        EXPECT_TRUE(test::WriteFileBytes(stem + ".bil", raster));
        EXPECT_TRUE(test::WriteFileBytes(stem + ".hdr", header));
        if (world) {
            EXPECT_TRUE(test::WriteFileBytes(stem + ".blw", world));
        }
        return stem + ".bil";
    }
    std::string dir;
};

TEST(BilHeaderText, KeyRules) {
    struct Case {
        const char* text;
        bool ok;
        double lastRow, lastColumn;
        bool rowsGiven, columnsGiven;
    };
    const std::vector<Case> cases = {
        {"NROWS 3\nNCOLS 4\n", true, 2, 3, true, true},
        {"nrows   3601\r\nncols 2\r\n", true, 3600, 1, true, true},
        {"NROWS\t3\nNCOLS 4\n", true, 0, 3, false, true},  // a tab is dropped: "NROWS3" has no blank
        {"NROWS 3\nNCOLS 4", true, 2, 0, true, false},     // the last line needs its line feed
        {" NROWS 3\n", true, 2, 0, true, false},
        {"BYTEORDER M\nNROWS 3\n", false, 0, 0, false, false},
        {"BYTEORDER lsbfirst\nbyteorder I\n", true, 0, 0, false, false},
        {"LAYOUT BIP\n", false, 0, 0, false, false},
        {"NBANDS 3\n", false, 0, 0, false, false},
        {"VSCALE 0\n", false, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        BilHeader h;
        EXPECT_EQ(ParseBilHeader(c.text, h), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(h.lastRow, c.lastRow) << c.text;
        EXPECT_EQ(h.lastColumn, c.lastColumn) << c.text;
        EXPECT_EQ(h.rowsGiven, c.rowsGiven) << c.text;
        EXPECT_EQ(h.columnsGiven, c.columnsGiven) << c.text;
    }
    BilHeader h;
    ASSERT_TRUE(ParseBilHeader("VSCALE 10\nYDIM 0.5\nXDIM 0.25\nULXMAP -46.5abc\nNBITS 15.6\nCELLSIZE 2\n"
                               "XLLCENTER 3\nYLLCENTER 4\nSOMETHING else\n",
                               h));
    EXPECT_DOUBLE_EQ(h.scale, 0.1);
    EXPECT_EQ(h.yStep, -0.5);
    EXPECT_EQ(h.xStep, 0.25);
    EXPECT_EQ(h.upperLeftX, -46.5);
    EXPECT_EQ(h.bits, 16);
    EXPECT_EQ(h.cellSize, 2);
    EXPECT_EQ(h.lowerLeftX, 3);
    EXPECT_EQ(h.lowerLeftY, 4);
}

TEST_F(BilTest, InterpolatesBetweenSampleCentres) {
    ReadBilFile(Write("base", kBaseHeader, Int16Raster(6, 5, Base)));
    EXPECT_EQ(ElevGrid.At(2, 14), Base(0, 0));  // exactly on the first centre: written
    EXPECT_EQ(ElevGrid.At(3, 14), -20);         // (-20 + -19) / 2 = -19.5 -> -20
    EXPECT_EQ(ElevGrid.At(2, 13), -15);         // between rows 0 and 1
    EXPECT_EQ(ElevGrid.At(11, 7), 20);          // (14 + 15 + 24 + 25) / 4 = 19.5 -> 20
    EXPECT_EQ(ElevGrid.At(10, 8), Base(4, 3));
    // On or beyond the last centre (column 5 at gx 12, row 4 at gy 6), and outside: unchanged.
    for (int y = 0; y <= 16; ++y) {
        EXPECT_EQ(ElevGrid.At(1, y), kUntouched) << y;
        EXPECT_EQ(ElevGrid.At(12, y), kUntouched) << y;
    }
    for (int x = 0; x <= 16; ++x) {
        EXPECT_EQ(ElevGrid.At(x, 6), kUntouched) << x;
        EXPECT_EQ(ElevGrid.At(x, 15), kUntouched) << x;
    }
}

// Each variant reads the same 6 x 5 raster in another way; the cells checked are those of the
// base case, with the values the variant gives.
TEST_F(BilTest, HeaderVariants) {
    struct Case {
        const char* name;
        std::string header;
        std::string raster;
        const char* world;
        int at2x14, at11x7;  // expected cells (2, 14) and (11, 7); kUntouched when not read
    };
    std::string bytes8, floats;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            bytes8 += static_cast<char>(200 + c);  // unsigned: 200 and more
            const float v = 12.75f + c;
            char f[4];
            std::memcpy(f, &v, 4);
            floats.append(f, 4);
        }
    const std::string base = Int16Raster(6, 5, Base);
    const std::string shifted = "NROWS 5\nNCOLS 6\nNBITS 16\nULXMAP 30\nULYMAP 30\nXDIM 0.0625\nYDIM 0.0625\n";
    const std::vector<Case> cases = {
        {"eight", "NROWS 5\nNCOLS 6\nNBITS 8\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n", bytes8,
         nullptr, 200, 204},  // (204 + 205) / 2 = 204.5 -> 204
        {"float", "NROWS 5\nNCOLS 6\nNBITS 32\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n", floats,
         nullptr, 13, 17},  // 12.75 -> 13; 16.75 + 0.5 = 17.25 -> 17
        {"vscale", std::string(kBaseHeader) + "VSCALE 10\n", base, nullptr, -2, 2},  // -20 / 10, 19.5 / 10
        // Lower-left form: bits from the file size (2 bytes a sample) whatever NBITS says.
        {"lowerleft", "NROWS 5\nNCOLS 6\nNBITS 8\nCELLSIZE 0.0625\nXLLCENTER 20.0625\nYLLCENTER 10.1875\n", base,
         nullptr, -20, 20},
        // A lower-left centre of exactly 0, 0 is not that form: no steps, nothing read.
        {"lowerleftzero", "NROWS 5\nNCOLS 6\nCELLSIZE 0.0625\nXLLCENTER 0\nYLLCENTER 0\n", base, nullptr, kUntouched,
         kUntouched},
        // The world file overrides the header's steps and corner (also without its last line feed).
        {"world", shifted, base, "0.0625\n0\n0\n-0.0625\n20.0625\n10.4375\n", -20, 20},
        {"worldnolf", shifted, base, "0.0625\r\n0\r\n0\r\n-0.0625\r\n20.0625\r\n10.4375", -20, 20},
        {"bigendian", std::string(kBaseHeader) + "BYTEORDER M\n", base, nullptr, kUntouched, kUntouched},
        {"bip", std::string(kBaseHeader) + "LAYOUT BIP\n", base, nullptr, kUntouched, kUntouched},
        {"tabbed", "NROWS\t5\nNCOLS\t6\nNBITS\t16\nULXMAP\t20.0625\nULYMAP\t10.4375\nXDIM\t0.0625\nYDIM\t0.0625\n",
         base, nullptr, kUntouched, kUntouched},
        {"onerow", "NROWS 1\nNCOLS 6\nNBITS 16\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n",
         base.substr(0, 12), nullptr, kUntouched, kUntouched},
        {"bits24", "NROWS 5\nNCOLS 6\nNBITS 24\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n", base,
         nullptr, kUntouched, kUntouched},
        {"offmap", shifted, base, nullptr, kUntouched, kUntouched},
    };
    for (const Case& c : cases) {
        SetSmallMap();
        ReadBilFile(Write(c.name, c.header, c.raster, c.world));
        EXPECT_EQ(ElevGrid.At(2, 14), c.at2x14) << c.name;
        EXPECT_EQ(ElevGrid.At(11, 7), c.at11x7) << c.name;
    }
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
}

TEST_F(BilTest, NoDataSamples) {
    auto sample = [](int c, int r) {
        if (c == 2 && r == 2) return -1000;
        if (c == 4 && r == 1) return -999;
        return Base(c, r);
    };
    ReadBilFile(Write("nodata", kBaseHeader, Int16Raster(6, 5, sample)));
    // Cells whose square has (2, 2) in a corner keep their value: columns 4..7, rows 9..12.
    for (int x = 4; x <= 7; ++x)
        for (int y = 9; y <= 12; ++y) EXPECT_EQ(ElevGrid.At(x, y), kUntouched) << x << "," << y;
    EXPECT_EQ(ElevGrid.At(8, 10), Base(3, 2));
    EXPECT_EQ(ElevGrid.At(3, 12), -10);            // (-10 + -9) / 2 = -9.5 -> -10
    EXPECT_EQ(ElevGrid.At(10, 12), -999);  // on the centre of (4, 1): -999 is an altitude
}

// Row or column counts below 1, and headers announcing more samples than the file holds, are
// refused with a message; the grid is left as it was.
TEST_F(BilTest, RefusedHeadersSayWhy) {
    const std::string base = Int16Raster(6, 5, Base);
    struct Case {
        const char* name;
        std::string header;
        std::string raster;
        const char* words;
    };
    const std::vector<Case> cases = {
        {"zerorows", "NROWS 0\nNCOLS 6\nNBITS 16\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n", base,
         "menos de uma linha ou coluna"},
        {"negativecols", "NROWS 5\nNCOLS -6\nNBITS 16\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n",
         base, "menos de uma linha ou coluna"},
        {"short", kBaseHeader, base.substr(0, 58), "mais dados do que o arquivo"},
        {"huge", "NROWS 500000\nNCOLS 600000\nNBITS 16\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n",
         base, "mais dados do que o arquivo"},
    };
    for (const Case& c : cases) {
        test::ScriptedUi().Clear();
        ReadBilFile(Write(c.name, c.header, c.raster));
        EXPECT_TRUE(GridUntouched()) << c.name;
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1) << c.name;
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(c.words), std::string::npos) << c.name;
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(dir + c.name), std::string::npos) << c.name;
    }
    // A missing raster or header is passed over silently.
    test::ScriptedUi().Clear();
    ReadBilFile(dir + "nothing.bil");
    test::WriteFileBytes(dir + "lonely.bil", base);
    ReadBilFile(dir + "lonely.bil");
    ReadBilFile(dir + "noextension");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_TRUE(GridUntouched());
}

TEST(TwTiles, PathOfASquare) {
    EXPECT_EQ(TwTilePath("/data/tw", -469, -932), "/data/tw/S23/W046/TWE19S23X45W046X60.bil");
    EXPECT_EQ(TwTilePath("/data/tw/", 0, 2001), "/data/tw/N00/E100/TWE19N00X00E100X05.bil");
}

void SetMapHeader(float lon, float lat, float sizeKm, int w, int h) {
    ElevGrid.Resize(w, h);
    ElevGrid.Fill(kUntouched);
    MapHeader = MapHeaderRecord{};
    MapHeader.MapCenterLon = lon;
    MapHeader.MapCenterLat = lat;
    MapHeader.MapSizeKm = sizeKm;
}

TEST_F(BilTest, ExtractListsRastersOrReadsTheSquareSet) {
    // The layer folders must not hold the two letters by chance: a folder of its own.
    std::unique_ptr<QTemporaryDir> own;
    for (;;) {
        own = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vnbil-XXXXXX");
        ASSERT_TRUE(own->isValid());
        if (!own->path().contains("tw", Qt::CaseInsensitive)) break;
    }
    const std::string dir = own->path().toStdString() + "/";
    BusyState = 0;  // the extraction runs as its own task
    // Map around 46.575W 23.425S, about 2 km: inside the TW square 23.45S..23.40S, 46.60W..46.55W.
    auto header = [](double lon, double lat) {
        std::ostringstream h;
        h.precision(12);
        h << "NROWS 11\nNCOLS 11\nNBITS 16\nULXMAP " << lon << "\nULYMAP " << lat << "\nXDIM 0.005\nYDIM 0.005\n";
        return h.str();
    };
    const std::string raster7 = Int16Raster(11, 11, [](int, int) { return 7; });
    const std::string raster9 = Int16Raster(11, 11, [](int, int) { return 9; });
    const std::string h = header(-46.6, -23.4);
    ASSERT_TRUE(test::WriteFileBytes(dir + "plain/a/b/c/deep.bil", raster7));
    ASSERT_TRUE(test::WriteFileBytes(dir + "plain/a/b/c/deep.hdr", h));
    ASSERT_TRUE(test::WriteFileBytes(dir + "plain/UPPER.BIL", raster9));
    ASSERT_TRUE(test::WriteFileBytes(dir + "plain/UPPER.hdr", h));
    SetMapHeader(-46.575f, -23.425f, 2, 21, 21);
    EXPECT_TRUE(ExtractBil(dir + "plain"));
    EXPECT_EQ(ElevGrid.At(10, 10), 7);  // the upper-case ".BIL" is not listed as a raster
    EXPECT_EQ(BusyState, 0);

    // A folder whose last name is "tw" (any case) reads the TW set only.
    const std::string tw = dir + "tw";
    const std::string square = TwTilePath(tw, -469, -932);
    ASSERT_TRUE(test::WriteFileBytes(square, raster9));
    ASSERT_TRUE(test::WriteFileBytes(square.substr(0, square.size() - 3) + "hdr", h));
    ASSERT_TRUE(test::WriteFileBytes(tw + "/other.bil", raster7));
    ASSERT_TRUE(test::WriteFileBytes(tw + "/other.hdr", h));
    SetMapHeader(-46.575f, -23.425f, 2, 21, 21);
    EXPECT_TRUE(ExtractBil(tw + "/"));
    EXPECT_EQ(ElevGrid.At(10, 10), 9);
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);

    // "tw" inside a longer name, or in a folder above the last, is no TW set: the folder is listed.
    for (const std::string& folder : {dir + "network", dir + "TW/software"}) {
        SCOPED_TRACE(folder);
        const std::string sq = TwTilePath(folder, -469, -932);
        ASSERT_TRUE(test::WriteFileBytes(sq + ".x", raster9));  // no raster of the TW set
        ASSERT_TRUE(test::WriteFileBytes(folder + "/other.bil", raster7));
        ASSERT_TRUE(test::WriteFileBytes(folder + "/other.hdr", h));
        SetMapHeader(-46.575f, -23.425f, 2, 21, 21);
        EXPECT_TRUE(ExtractBil(folder));
        EXPECT_EQ(ElevGrid.At(10, 10), 7);
    }
    EXPECT_TRUE(IsTwFolder("/data/TW"));
    EXPECT_TRUE(IsTwFolder("c:\\mapas\\tw\\"));
    EXPECT_FALSE(IsTwFolder("/opt/software/"));
    EXPECT_FALSE(IsTwFolder("/data/tw/n23"));
}

// The default layer folder "C" is a drive letter, no folder here: the layer is refused with one
// message and nothing is read, from the root or anywhere else.
TEST_F(BilTest, DriveLetterFolderIsRefused) {
    BusyState = 0;
    for (const char* folder : {"C", "c", "C:", "c:\\", " D "}) {
        SCOPED_TRACE(folder);
        test::ScriptedUi().Clear();
        SetMapHeader(-46.575f, -23.425f, 2, 21, 21);
        EXPECT_TRUE(IsBareDriveLetter(folder));
        EXPECT_TRUE(ExtractBil(folder));  // not a cancel: the other layers go on
        EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find("letra de unidade"), std::string::npos);
        EXPECT_TRUE(GridUntouched());
        EXPECT_EQ(BusyState, 0);
    }
    EXPECT_FALSE(IsBareDriveLetter("/c"));
    EXPECT_FALSE(IsBareDriveLetter("cd"));
    EXPECT_FALSE(IsBareDriveLetter("c:/mapas"));
}

// Links out of the layer folder are not followed; /proc, /sys and /dev are never entered, through
// a link or named as the folder.
TEST_F(BilTest, SearchStaysInsideTheLayerFolder) {
    const std::string outside = dir + "outside/";
    const std::string layer = dir + "layer/";
    ASSERT_TRUE(test::WriteFileBytes(outside + "foreign.bil", "x"));
    ASSERT_TRUE(test::WriteFileBytes(outside + "deep/foreign2.bil", "x"));
    ASSERT_TRUE(test::WriteFileBytes(layer + "own.bil", "x"));
    ASSERT_TRUE(test::WriteFileBytes(layer + "sub/own2.bil", "x"));
    QFile::link(QString::fromStdString(outside), QString::fromStdString(layer + "away"));
    QFile::link(QString::fromStdString(outside + "foreign.bil"), QString::fromStdString(layer + "alias.bil"));
    QFile::link(QString::fromStdString(layer + "sub"), QString::fromStdString(layer + "zinside"));  // inside: allowed, searched once
    QFile::link(QStringLiteral("/proc"), QString::fromStdString(layer + "procfs"));
    std::vector<std::string> list;
    FindFrameFiles(layer, list);
    const std::vector<std::string> want = {"", layer + "own.bil", layer + "sub/own2.bil"};
    EXPECT_EQ(list, want);

    // The pseudo file systems are not searched even when named as the layer folder.
    for (const char* pseudo : {"/proc", "/proc/self/", "/sys", "/dev/"}) {
        std::vector<std::string> none;
        FindFrameFiles(pseudo, none);
        EXPECT_EQ(none, std::vector<std::string>{""}) << pseudo;
    }
}

// A stray sample the grid cannot hold (3e38 in a float raster) skips only the cells it touches,
// and the header's NODATA value marks samples without data; the rest of the raster is read.
TEST_F(BilTest, OutOfRangeAndNoDataSamplesSkipOnlyTheirCells) {
    auto floatRaster = [](const std::function<float(int, int)>& sample) {
        std::string b;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) {
                const float v = sample(c, r);
                uint32_t u;
                std::memcpy(&u, &v, 4);
                for (int i = 0; i < 4; ++i) b += static_cast<char>((u >> (8 * i)) & 0xFF);
            }
        return b;
    };
    const std::string header32 = "NROWS 5\nNCOLS 6\nNBITS 32\nULXMAP 20.0625\nULYMAP 10.4375\nXDIM 0.0625\nYDIM 0.0625\n";
    ReadBilFile(Write("huge", header32, floatRaster([](int c, int r) {
        return c == 1 && r == 1 ? 3e38f : static_cast<float>(Base(c, r));
    })));
    // Raster (1, 1) sits on grid cell (4, 12). The raster covers columns 2..11 and rows 7..14;
    // the cells whose squares take (1, 1) with a weight above 0 are columns 3..5, rows 11..13.
    int written = 0, skipped = 0;
    for (int x = 2; x <= 11; ++x)
        for (int y = 7; y <= 14; ++y) {
            const bool near = x >= 3 && x <= 5 && y >= 11 && y <= 13;
            EXPECT_EQ(ElevGrid.At(x, y) == kUntouched, near) << x << "," << y;
            (ElevGrid.At(x, y) == kUntouched ? skipped : written)++;
        }
    EXPECT_EQ(skipped, 9);
    EXPECT_EQ(written, 71);
    EXPECT_EQ(ElevGrid.At(2, 14), Base(0, 0));
    EXPECT_EQ(ElevGrid.At(10, 8), Base(4, 3));

    // NODATA -55 (an altitude otherwise): cells touching it keep their value, the others are read.
    SetSmallMap();
    ReadBilFile(Write("nodata55", std::string(kBaseHeader) + "NODATA -55\n", Int16Raster(6, 5, [](int c, int r) {
        return c == 3 && r == 2 ? -55 : Base(c, r);
    })));
    // Squares holding raster (3, 2) in a corner: columns 6..9, rows 9..12.
    for (int x = 2; x <= 11; ++x)
        for (int y = 7; y <= 14; ++y)
            EXPECT_EQ(ElevGrid.At(x, y) == kUntouched, x >= 6 && x <= 9 && y >= 9 && y <= 12) << x << "," << y;
    EXPECT_EQ(ElevGrid.At(4, 12), Base(1, 1));
    EXPECT_EQ(ElevGrid.At(6, 8), Base(2, 3));
}

TEST_F(BilTest, FindFrameFilesOrderAndRules) {
    const std::string r = dir + "tree/";
    for (const char* f : {"b.txt", "A.bil", "x.tiff", "abc", ".hidden.bil", "sub/zz.dem", "sub/deeper/q.bil",
                          "sub2/w.xyz", ".dot/h.bil"})
        ASSERT_TRUE(test::WriteFileBytes(r + f, "x"));
    QFile::link(QString::fromStdString(r), QString::fromStdString(r + "sub/loop"));  // a cycle

    std::vector<std::string> list{"keep"};
    BusyState = 0;
    FindFrameFiles(r, list);  // no task running: nothing
    EXPECT_EQ(list, std::vector<std::string>{"keep"});

    BusyState = 17;
    FindFrameFiles(dir + "tree", list);
    const std::vector<std::string> want = {"keep", r + "A.bil", r + "b.txt", r + "sub/zz.dem", r + "sub/deeper/q.bil",
                                           r + "sub2/w.xyz"};
    EXPECT_EQ(list, want);

    // Stopping during the search ends it.
    std::vector<std::string> stopped;
    test::ScriptedUi().yieldAction = [] { BusyState = 0; };
    FindFrameFiles(r, stopped);
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(stopped, std::vector<std::string>{""});
}

// The search is bounded in depth and in entries, and says so with the entries it examined.
TEST_F(BilTest, FindFrameFilesIsBounded) {
    std::string deep = dir + "deep/";
    for (int level = 0; level < 20; ++level) {
        ASSERT_TRUE(test::WriteFileBytes(deep + "f" + std::to_string(level) + ".bil", "x"));
        deep += "d/";
    }
    std::vector<std::string> list;
    FrameSearchReport report;
    FindFrameFiles(dir + "deep", list, &report);
    EXPECT_TRUE(report.boundReached);
    EXPECT_EQ(list.size(), 1u + 17u) << "the folder and 16 levels below it";
    EXPECT_EQ(report.examined, 34);
    FindFrameFiles(dir + "deep", list, &report, {30, 7});
    EXPECT_TRUE(report.boundReached);
    EXPECT_EQ(report.examined, 7);
    std::vector<std::string> whole;
    FindFrameFiles(dir + "deep", whole, &report, {30, 1000});
    EXPECT_FALSE(report.boundReached);
    EXPECT_EQ(whole.size(), 21u);
    EXPECT_EQ(report.examined, 39);
}

// Cross-check against GDAL (tests/terrain/data/bil_gdal.txt): a signed 16-bit raster of 40 x 30
// samples of 1/32 degree, first centre at 46.96875W 23.03125S, read onto a map of 47W..45.75W,
// 24S..23S with 41 x 33 cells, so that grid cell (gx, gy) lies on the centre of raster column
// gx - 1 and row 31 - gy. The table holds, for every such cell, the value of
//   gdallocationinfo -valonly -geoloc cross.bil <-47 + gx / 32> <-24 + gy / 32>
// run once on the fixture this test writes to test-artifacts/bil/ (the header's PIXELTYPE line,
// which our reader ignores, tells GDAL the samples are signed).
TEST_F(BilTest, AgreesWithGdal) {
    auto sample = [](int c, int r) { return (r * 53 + c * 29) % 1500 - 200; };
    const std::string header =
        "BYTEORDER I\nLAYOUT BIL\nNROWS 30\nNCOLS 40\nNBANDS 1\nNBITS 16\nPIXELTYPE SIGNEDINT\n"
        "ULXMAP -46.96875\nULYMAP -23.03125\nXDIM 0.03125\nYDIM 0.03125\n";
    const std::string art = test::ArtifactDir() + "/bil/";
    ASSERT_TRUE(test::WriteFileBytes(art + "cross.bil", Int16Raster(40, 30, sample)));
    ASSERT_TRUE(test::WriteFileBytes(art + "cross.hdr", header));
    ElevGrid.Resize(41, 33);
    ElevGrid.Fill(kUntouched);
    MapCorners.lon1 = MapCorners.lon4 = -47.0f;
    MapCorners.lon2 = MapCorners.lon3 = -45.75f;
    MapCorners.lat1 = MapCorners.lat2 = -23.0f;
    MapCorners.lat3 = MapCorners.lat4 = -24.0f;
    ReadBilFile(art + "cross.bil");
    std::ifstream table(std::string(VANTREL_TEST_DATA) + "/bil_gdal.txt");
    ASSERT_TRUE(table.good());
    std::string line;
    int rows = 0;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        int gx = 0, gy = 0, value = 0;
        in >> gx >> gy >> value;
        EXPECT_EQ(ElevGrid.At(gx, gy), value) << gx << "," << gy;
        ++rows;
    }
    EXPECT_EQ(rows, 39 * 29);
    // Outside the sample centres (column 0, column 40 on the last centre, rows below 3): unchanged.
    EXPECT_EQ(ElevGrid.At(0, 10), kUntouched);
    EXPECT_EQ(ElevGrid.At(40, 10), kUntouched);
    EXPECT_EQ(ElevGrid.At(10, 2), kUntouched);
}

// A raster in an accented folder: the status line names its path as the user reads it, accents
// and all, never the bytes of its UTF-8 read as another code page.
TEST_F(BilTest, TheStatusLineNamesAnAccentedPathAsWritten) {
    const std::string dir = test::TempDir() + "/Mapas ação/bil é/";
    std::ostringstream h;
    h.precision(12);
    h << "NROWS 11\nNCOLS 11\nNBITS 16\nULXMAP -46.6\nULYMAP -23.4\nXDIM 0.005\nYDIM 0.005\n";
    ASSERT_TRUE(test::WriteFileBytes(dir + "serra.bil", Int16Raster(11, 11, [](int, int) { return 5; })));
    ASSERT_TRUE(test::WriteFileBytes(dir + "serra.hdr", h.str()));
    BusyState = 0;
    SetMapHeader(-46.575f, -23.425f, 2, 21, 21);
    std::vector<std::string> shown;
    test::ScriptedUi().yieldAction = [&shown] { shown.push_back(LangToUtf8(StatusText())); };
    EXPECT_TRUE(ExtractBil(dir));
    test::ScriptedUi().yieldAction = nullptr;
    EXPECT_EQ(ElevGrid.At(10, 10), 5);
    EXPECT_NE(std::find(shown.begin(), shown.end(), dir + "serra.bil"), shown.end());
    for (const std::string& s : shown) EXPECT_EQ(s.find("Ã"), std::string::npos) << s;
}

}  // namespace
}  // namespace vantrel
