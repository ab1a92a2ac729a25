// The altitude colour scale: built-in palette and levels, colour scale files written by hand, and
// the composition of the map bitmap through a recording fake of the library entry.
#include <gtest/gtest.h>

#include <FreeImage.h>

#include <QFile>
#include <cstring>

#include "core/busy.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "picturetest.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "terrain/elevmap.h"
#include "toolkit/raster.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Resets the colour scale and the map to a known state.
struct ColourScope {
    ColourScope() {
        MapColors = {};
        MapColorLevels = {};
        RainbowColors = {};
        MapColorScale = 0;
        MapColorBands = 0;
        ContourInterval = 0;
        MapHeader = MapHeaderRecord();
        MapCorners = MapCornersRecord();
        TerrainColorFile.clear();
        CoverageColorFile.clear();
        BusyState = 0;
    }
    ~ColourScope() {
        SetFastDrawEntry(nullptr);
        BusyState = 0;
        MapHeader = MapHeaderRecord();
        ElevGrid.Resize(1, 1);
    }
};

// A colour file as the colour scale dialog writes it: header, mode, stratified flag, 11 levels,
// 12 colours as six hexadecimal digits 0x00BBGGRR, the legend position.
std::string ColourFileText(const std::string& header, int scale, int bands) {
    std::string t = header + "\r\n" + std::to_string(scale) + "\r\n" + std::to_string(bands) + "\r\n";
    for (int i = 0; i <= 10; ++i) t += std::to_string(-50 + i * 250) + "\r\n";
    const char* colours[12] = {"CD965A", "3C7828", "469646", "50B478", "64CDB4", "78DCE6",
                               "64BEE6", "5096D2", "466EB4", "465A96", "8C96AA", "FFFFFF"};
    for (const char* c : colours) t += std::string(c) + "\r\n";
    return t + "1\r\n";
}

std::string WriteColourFile(const std::string& name, const std::string& text) {
    const std::string path = TempPath(name);
    EXPECT_TRUE(WriteFileBytes(path, text));
    return path;
}

}  // namespace

TEST(MapColors, BuiltInPaletteIsTheListedTable) {
    const auto c = BuiltinMapColors();
    EXPECT_EQ(static_cast<uint32_t>(c[0]), VbRgb(90, 150, 205));
    EXPECT_EQ(static_cast<uint32_t>(c[11]), VbRgb(255, 255, 255));
    const int table[10][3] = {{100, 100, 255}, {100, 220, 255}, {100, 255, 255}, {100, 255, 192}, {100, 255, 100},
                              {100, 255, 100}, {192, 255, 100}, {255, 255, 100}, {255, 220, 100}, {255, 100, 100}};
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(static_cast<uint32_t>(c[static_cast<size_t>(i)]), VbRgb(table[i - 1][0], table[i - 1][1], table[i - 1][2]))
            << "colour " << i;
}

TEST(MapColors, PrepareFallsBackToTheBuiltInRelativeScale) {
    ColourScope scope;
    TerrainColorFile = TempPath("missing-colors.dat");
    MapColorScale = 1;
    MapHeader.MapColorMinElev = 0;
    MapHeader.MapColorMaxElev = 1000;
    PrepareMapColors();
    EXPECT_EQ(MapColors, BuiltinMapColors());
    EXPECT_EQ(MapColorScale, 0);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(MapColorLevels[static_cast<size_t>(i)], i * 100);

    // Equal bounds leave the levels alone; halves round to even.
    MapHeader.MapColorMaxElev = 0;
    PrepareMapColors();
    EXPECT_EQ(MapColorLevels[5], 500);
    MapHeader.MapColorMinElev = 0;
    MapHeader.MapColorMaxElev = 25;  // 2.5, 5, 7.5, ... -> 2, 5, 8, 10, 12, 15, 18, 20, 22, 25
    PrepareMapColors();
    EXPECT_EQ(MapColorLevels, (std::array<int16_t, 11>{0, 2, 5, 8, 10, 12, 15, 18, 20, 22, 25}));
}

TEST(MapColors, ABlackColourTenReadsTheColourFileAgain) {
    ColourScope scope;
    const std::string path = WriteColourFile("again.dat", ColourFileText("Color File", 1, 1));
    TerrainColorFile = path;
    MapColors[10] = 0;
    PrepareMapColors();
    EXPECT_EQ(MapColorScale, 1);
    EXPECT_EQ(MapColorBands, 1);
    EXPECT_EQ(static_cast<uint32_t>(MapColors[1]), VbRgb(0x28, 0x78, 0x3C));  // "3C7828": red in the last digits
    EXPECT_EQ(MapColorLevels[10], 2450);
    // A filled scale is not read again.
    MapColors[1] = 7;
    PrepareMapColors();
    EXPECT_EQ(MapColors[1], 7);
    MapColors[10] = 0;
    PrepareMapColors();
    EXPECT_NE(MapColors[1], 7);
}

TEST(MapColors, HeaderLineInAnyCaseWithBlanks) {
    const struct {
        const char* header;
        bool accepted;
    } cases[] = {{"Color File", true}, {"  COLOR FILE  ", true}, {"color file", true}, {"\tCoLoR fIlE", true},
                 {"Colour File", false}, {"Color", false}, {"", false}};
    for (const auto& c : cases) {
        ColourScope scope;
        MapColorBands = 9;
        const std::string path = WriteColourFile("hdr.dat", ColourFileText(c.header, 0, 1));
        EXPECT_EQ(LoadColorFile(path, 0), c.accepted) << "'" << c.header << "'";
        if (c.accepted) {
            EXPECT_EQ(TerrainColorFile, path);
            EXPECT_EQ(MapColorScale, 0);
            EXPECT_EQ(MapColorBands, 1);
        } else {
            EXPECT_EQ(MapColorScale, -1);  // the only change
            EXPECT_EQ(MapColorBands, 9);
            EXPECT_EQ(MapColors, (std::array<int32_t, 12>{}));
            EXPECT_EQ(TerrainColorFile, "");
        }
    }
}

TEST(MapColors, FileValuesAsWrittenByHand) {
    ColourScope scope;
    // LF line ends, levels with fractions and trailing text, colours in lower case.
    std::string t = "Color File\n2\n0\n";
    const char* levels[11] = {"-10.5", "0", "100.5", "  250", "301.5m", "400", "x", "600", "700", "800", "32767"};
    for (const char* l : levels) t += std::string(l) + "\n";
    for (int i = 0; i < 12; ++i) t += (i == 3 ? std::string("0000ff") : std::string("102030")) + "\n";
    ASSERT_TRUE(LoadColorFile(WriteColourFile("values.dat", t), 0));
    EXPECT_EQ(MapColorScale, 2);
    EXPECT_EQ(MapColorLevels, (std::array<int16_t, 11>{-10, 0, 100, 250, 302, 400, 0, 600, 700, 800, 32767}));
    EXPECT_EQ(static_cast<uint32_t>(MapColors[3]), VbRgb(255, 0, 0));
    EXPECT_EQ(static_cast<uint32_t>(MapColors[0]), VbRgb(0x30, 0x20, 0x10));
}

TEST(MapColors, ShortFilesAndOverflowKeepWhatWasRead) {
    ColourScope scope;
    // Stops after line 5 (the second level): 16 bits overflow at line 6.
    std::string t = "Color File\n1\n0\n10\n20\n40000\n";
    MapColorLevels.fill(-1);
    EXPECT_FALSE(LoadColorFile(WriteColourFile("overflow.dat", t), 0));
    EXPECT_EQ(MapColorScale, 1);
    EXPECT_EQ(MapColorLevels[0], 10);
    EXPECT_EQ(MapColorLevels[1], 20);
    EXPECT_EQ(MapColorLevels[2], -1);
    EXPECT_EQ(TerrainColorFile, "");

    // 25 lines: every colour but the last read, the result false.
    std::string full = ColourFileText("Color File", 0, 0);
    const size_t cut = full.rfind("FFFFFF");
    ASSERT_NE(cut, std::string::npos);
    MapColors.fill(5);
    EXPECT_FALSE(LoadColorFile(WriteColourFile("short.dat", full.substr(0, cut)), 0));
    EXPECT_EQ(static_cast<uint32_t>(MapColors[10]), VbRgb(0xAA, 0x96, 0x8C));
    EXPECT_EQ(MapColors[11], 5);
    EXPECT_FALSE(LoadColorFile(TempPath("no-such-file.dat"), 0));
}

TEST(MapColors, CoverageReadChangesOnlyTheCoverageScale) {
    ColourScope scope;
    MapColorScale = 3;
    MapColorBands = 1;
    MapColorLevels.fill(77);
    const std::string path = WriteColourFile("cov.dat", ColourFileText("color file", 0, 0));
    ASSERT_TRUE(LoadColorFile(path, 1));
    EXPECT_EQ(CoverageColorFile, path);
    EXPECT_EQ(ColorFile2, path);
    EXPECT_EQ(TerrainColorFile, "");
    EXPECT_EQ(MapColorScale, 3);
    EXPECT_EQ(MapColorBands, 1);
    EXPECT_EQ(MapColorLevels[4], 77);
    EXPECT_EQ(MapColors, (std::array<int32_t, 12>{}));
    EXPECT_EQ(static_cast<uint32_t>(RainbowColors[0]), VbRgb(90, 150, 205));
    EXPECT_EQ(static_cast<uint32_t>(RainbowColors[11]), 0xFFFFFFu);
}

TEST(MapColors, ShippedColourFileLoads) {
    ColourScope scope;
    ASSERT_TRUE(LoadColorFile(std::string(VANTREL_BIN_DIR) + "/colors.dat", 0));
    EXPECT_EQ(MapColorScale, 0);
    EXPECT_NE(MapColors[10], 0);
    for (int i = 1; i <= 10; ++i) EXPECT_GT(MapColorLevels[static_cast<size_t>(i)], MapColorLevels[static_cast<size_t>(i - 1)]);
}

TEST(MapColors, SplitColoursTruncateTowardZero) {
    ColourScope scope;
    MapColors[0] = static_cast<int32_t>(VbRgb(1, 2, 3));
    MapColors[1] = -1;  // every byte 255
    MapColors[2] = 0x00FFFFFF;
    const MapColorComponents s = SplitMapColors();
    EXPECT_EQ(s.red[0], 1);
    EXPECT_EQ(s.green[0], 2);
    EXPECT_EQ(s.blue[0], 3);
    EXPECT_EQ(s.red[1], 255);
    EXPECT_EQ(s.green[1], 0);  // -1 / 256 is 0 toward zero
    EXPECT_EQ(s.blue[1], 0);
    EXPECT_EQ(s.blue[2], 255);
}

// ---- the library call, through a recording fake ----

namespace {

struct Recorded {
    int calls = 0;
    std::array<uint8_t, 56> block{};
    const int16_t* grid = nullptr;
    int32_t width = 0, height = 0, a4 = -9, a5 = -9;
    int16_t columns = 0, rows = 0, blended = 0;
    std::string path;
    bool pathExisted = true;
    std::array<int16_t, 11> levels{};
    std::array<int16_t, 12> red{}, green{}, blue{};
    float contour = 0;
    bool writeFile = true;
} g_rec;

// A 2 x 1 24-bit BMP written by hand: blue pixel, red pixel, padded to 8 bytes.
std::string HandBmp() {
    std::string b(54 + 8, '\0');
    auto put = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 255);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, 62);
    put(10, 54);
    put(14, 40);
    put(18, 2);
    put(22, 1);
    b[26] = 1;
    b[28] = 24;
    put(34, 8);
    b[54] = static_cast<char>(255);  // B G R of pixel 1: blue
    b[59] = static_cast<char>(255);  // pixel 2: red
    return b;
}

int32_t FakeFastDraw(uint8_t* block, const int16_t* grid, int32_t w, int32_t h, const char* path, int32_t a4,
                     int32_t a5, int16_t cols, int16_t rows, const int16_t* levels, const int16_t* r, const int16_t* g,
                     const int16_t* b, int16_t blended, float contour) {
    ++g_rec.calls;
    std::memcpy(g_rec.block.data(), block, 56);
    g_rec.grid = grid;
    g_rec.width = w;
    g_rec.height = h;
    g_rec.path = path;
    g_rec.pathExisted = QFile::exists(QString::fromUtf8(path));
    g_rec.a4 = a4;
    g_rec.a5 = a5;
    g_rec.columns = cols;
    g_rec.rows = rows;
    std::memcpy(g_rec.levels.data(), levels, 22);
    std::memcpy(g_rec.red.data(), r, 24);
    std::memcpy(g_rec.green.data(), g, 24);
    std::memcpy(g_rec.blue.data(), b, 24);
    g_rec.blended = blended;
    g_rec.contour = contour;
    // The library may change the block: a new highest altitude comes back into MapHeader.
    const float newMax = 1234.5f;
    std::memcpy(block + 44, &newMax, 4);
    if (g_rec.writeFile) WriteFileBytes(path, HandBmp());
    return h;
}

float F32(const std::array<uint8_t, 56>& b, int off) {
    const uint32_t u = b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

void SetUpMap() {
    ElevGrid.Resize(5, 3);
    MapHeader.MapCenterLon = -47.25f;
    MapHeader.MapCenterLat = -15.5f;
    MapHeader.MapSizeKm = 12.5f;
    MapHeader.MapDrawMode = 2;
    MapHeader.MapContrast = 31;
    MapHeader.MapBrightness = 72;
    MapHeader.MapColorMinElev = -3;
    MapHeader.MapColorMaxElev = 1500;
    MapHeader.MapLight = 300;
    MapHeader.MapContours = 0x0B;
    MapHeader.MapOptions = 0x05;
    MapHeader.MapMinElev = 10;
    MapHeader.MapMaxElev = 900;
    MapHeader.MapMeanElev = 420.25f;
    MapHeader.MapSpareByte = 0xA7;
    MapHeader.MapSpareChar = 'Q';
    for (int i = 0; i <= 10; ++i) MapColorLevels[static_cast<size_t>(i)] = static_cast<int16_t>(i * 10 - 5);
    for (int i = 0; i < 12; ++i) MapColors[static_cast<size_t>(i)] = static_cast<int32_t>(VbRgb(i, 100 + i, 200 + i));
    ContourInterval = 25.5f;
}

}  // namespace

TEST(MapComposition, BlockLayoutAndArgumentsAsTheLibraryReceivesThem) {
    ColourScope scope;
    SetUpMap();
    g_rec = Recorded();
    SetFastDrawEntry(&FakeFastDraw);
    BusyState = 1;
    FIBITMAP* dib = ComposeMapBitmap();
    ASSERT_EQ(g_rec.calls, 1);
    const auto& b = g_rec.block;
    EXPECT_EQ(F32(b, 0), -47.25f);
    EXPECT_EQ(F32(b, 4), -15.5f);
    EXPECT_EQ(F32(b, 8), 12.5f);
    EXPECT_EQ(b[12], 2);
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(b[14], 0);
    EXPECT_EQ(b[15], 0);
    EXPECT_EQ(F32(b, 16), 31.f);
    EXPECT_EQ(F32(b, 20), 72.f);
    EXPECT_EQ(F32(b, 24), -3.f);
    EXPECT_EQ(F32(b, 28), 1500.f);
    EXPECT_EQ(F32(b, 32), 300.f);
    EXPECT_EQ(b[36], 0x0B);
    EXPECT_EQ(b[37], 0x05);
    EXPECT_EQ(b[38], 0);
    EXPECT_EQ(b[39], 0);
    EXPECT_EQ(F32(b, 40), 10.f);
    EXPECT_EQ(F32(b, 44), 900.f);
    EXPECT_EQ(F32(b, 48), 420.25f);
    EXPECT_EQ(b[52], 0xA7);
    EXPECT_EQ(b[53], 'Q');
    EXPECT_EQ(b[54], 0);
    EXPECT_EQ(b[55], 0);

    EXPECT_EQ(g_rec.grid, ElevGrid.Data());
    EXPECT_EQ(g_rec.width, 5);
    EXPECT_EQ(g_rec.height, 3);
    EXPECT_EQ(g_rec.a4, 0);
    EXPECT_EQ(g_rec.a5, 0);
    EXPECT_EQ(g_rec.columns, 5);
    EXPECT_EQ(g_rec.rows, 3);
    EXPECT_EQ(g_rec.levels[0], -5);
    EXPECT_EQ(g_rec.levels[10], 95);
    EXPECT_EQ(g_rec.red[7], 7);
    EXPECT_EQ(g_rec.green[7], 107);
    EXPECT_EQ(g_rec.blue[7], 207);
    EXPECT_EQ(g_rec.blended, -1);  // MapColorBands 0: blended
    EXPECT_EQ(g_rec.contour, 25.5f);
    // The bitmap path: a fresh "vntmp...bmp" in the private temporary folder, no stale file.
    const std::string folder = TempFolder.empty() ? vantrel::TempPath() : TempFolder;
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(g_rec.path.rfind(folder, 0), 0u) << g_rec.path;
    EXPECT_NE(g_rec.path.find("vntmp"), std::string::npos);
    EXPECT_EQ(g_rec.path.substr(g_rec.path.size() - 4), ".bmp");
    EXPECT_FALSE(g_rec.pathExisted);

    // The block came back into MapHeader; the file was loaded and deleted.
    EXPECT_EQ(MapHeader.MapMaxElev, 1234.5f);
    EXPECT_EQ(MapHeader.MapSpareChar, 'Q');
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(BitmapWidth(dib), 2);
    EXPECT_EQ(BitmapHeight(dib), 1);
    const QImage img = BitmapToImage(dib);
    EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0xFF0000u);
    UnloadBitmap(dib);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g_rec.path)));
    EXPECT_EQ(BusyState, 1);

    // Stratified bands go as false.
    MapColorBands = 1;
    g_rec.writeFile = false;
    ComposeMapBitmap();
    EXPECT_EQ(g_rec.blended, 0);
}

TEST(MapComposition, WhiteModeMakesAWhitePictureWithoutTheLibrary) {
    ColourScope scope;
    SetUpMap();
    ElevGrid.Resize(37, 21);
    MapHeader.MapDrawMode = 6;
    g_rec = Recorded();
    SetFastDrawEntry(&FakeFastDraw);
    BusyState = 1;
    FIBITMAP* dib = ComposeMapBitmap();
    EXPECT_EQ(g_rec.calls, 0);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(BitmapWidth(dib), 37);
    EXPECT_EQ(BitmapHeight(dib), 21);
    EXPECT_EQ(BitmapBpp(dib), 24);
    const QImage img = BitmapToImage(dib);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) ASSERT_EQ(img.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
    UnloadBitmap(dib);
    EXPECT_EQ(BusyState, 1);
}

TEST(MapComposition, NoFileFromTheLibraryCountsAsStopped) {
    ColourScope scope;
    SetUpMap();
    g_rec = Recorded();
    g_rec.writeFile = false;
    SetFastDrawEntry(&FakeFastDraw);
    ASSERT_TRUE(BeginTask(1));
    EXPECT_EQ(ComposeMapBitmap(), nullptr);
    EXPECT_EQ(g_rec.calls, 1);
    EXPECT_EQ(BusyState, 0);
    EndTask();
    EXPECT_EQ(StatusText(), L("Cancelado pelo usuário"));
    // The header still came back from the call.
    EXPECT_EQ(MapHeader.MapMaxElev, 1234.5f);
}

TEST(MapComposition, AFileThatDoesNotLoadAlsoCountsAsStoppedAndIsDeleted) {
    ColourScope scope;
    SetUpMap();
    g_rec = Recorded();
    SetFastDrawEntry([](uint8_t*, const int16_t*, int32_t, int32_t, const char* path, int32_t, int32_t, int16_t, int16_t,
                        const int16_t*, const int16_t*, const int16_t*, const int16_t*, int16_t, float) -> int32_t {
        g_rec.path = path;
        WriteFileBytes(path, "BM not a bitmap");
        return 0;
    });
    BusyState = 1;
    EXPECT_EQ(ComposeMapBitmap(), nullptr);
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(g_rec.path)));
}

TEST(MapComposition, TheRealLibraryComposesTheCurrentMap) {
    ColourScope scope;
    ASSERT_TRUE(Support().Load(std::string(VANTREL_BIN_DIR) + "/"));
    SetUpMap();
    ElevGrid.Resize(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ElevGrid.At(x, y) = static_cast<int16_t>(x * 10 + y * 5);
    MapHeader.MapDrawMode = 5;
    MapHeader.MapOptions = 0;
    MapColors = BuiltinMapColors();
    BusyState = 1;
    FIBITMAP* dib = ComposeMapBitmap();
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(BitmapWidth(dib), 64);
    EXPECT_EQ(BitmapHeight(dib), 48);
    UnloadBitmap(dib);
    EXPECT_EQ(BusyState, 1);
    const PictureGeoref geo = MapPictureGeoref();
    EXPECT_EQ(geo.Pictype, pictype::Map);
    EXPECT_EQ(geo.ScaleWidth, 64);
    EXPECT_EQ(geo.ScaleHeight, 48);
}
