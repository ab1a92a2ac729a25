// Web map tile services and Canadian map-sheet names: the tile grid against values worked out by
// hand from the Mercator formulas, keys, file names and addresses of every source, the cache test
// and the cache layout (flat tiles moved, folders made, a folder that is a file), and the sheet
// names of the National Topographic System.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "internet/mapsheets.h"
#include "internet/webtiles.h"

using namespace vantrel;

namespace {

// Settings the tile functions read, restored at the end.
struct EndpointScope {
    // The members copy the globals at construction, so a test declares this object before it
    // assigns any setting; declared later, it would save and restore the test's own values.
    std::string osm = OpenStreetMapHost, ve = VirtualEarthUrl, google = GoogleMapUrl, wms = ToporamaWmsHost,
                nm = NationalMapHost, sheets = MapSheetHost;
    std::string osmFolder = OpenStreetMapFolder, nmFolder = NationalMapFolder, veFolder = VirtualEarthFolder;
    // Also runs when a failed ASSERT returns early from the test body, so the next test starts
    // from the saved values.
    ~EndpointScope() {
        OpenStreetMapHost = osm, VirtualEarthUrl = ve, GoogleMapUrl = google, ToporamaWmsHost = wms;
        NationalMapHost = nm, MapSheetHost = sheets;
        OpenStreetMapFolder = osmFolder, NationalMapFolder = nmFolder, VirtualEarthFolder = veFolder;
    }
};

// Makes an empty folder and returns its path with a trailing slash. The counter gives each call in
// one process its own name, so a first call with "ve" ends in "ve1/"; the recursive removal clears
// what an earlier process left under the same number. The accent and the spaces take the path
// conversions beyond plain ASCII.
std::string Folder(const std::string& name) {
    static int run = 0;
    const std::string f = TempPath() + "Área de Trabalho/" + name + std::to_string(++run) + "/";
    QDir(PathToQ(f)).removeRecursively();
    QDir().mkpath(PathToQ(f));
    return f;
}

// QFile creates the file but not its parent folder, so the folder must exist first. A failed
// ASSERT returns from this helper alone: the test is marked as failed, yet the caller goes on with
// its next line.
void Write(const std::string& path, const std::string& bytes) {
    QFile f(PathToQ(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path;
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

}  // namespace

// The arguments run west, south, east, north. The box is a single point here, so first and last
// must agree. Before the floor the column is 2.33 and the row 2.88; rounding would give row 3.
TEST(WebTileGrid, RangeAndEdgesOfTheTileOverOttawaAtZoom3) {
    // Column floor(8 x 105 / 360) = 2; row floor(8 x 256 x (2π - L) / 1024 / π) = 2 with
    // L = ln((1 + sin 45°) / (1 - sin 45°)).
    const WebTileSpan r = WebTileRange(-75, 45, -75, 45, 3);
    EXPECT_EQ(r.firstColumn, 2);
    EXPECT_EQ(r.lastColumn, 2);
    EXPECT_EQ(r.firstRow, 2);
    EXPECT_EQ(r.lastRow, 2);
    const WebTileBox e = WebTileEdges(2, 2, 3);
    // South plus height is the north edge. Rows count from the north and differ in height: row 2
    // of 8 starts at atan(sinh(π / 2)) = 66.513° and ends at atan(sinh(π / 4)) = 40.980°. Columns
    // are an even 45° wide, so west is 2 x 45 - 180 = -90.
    EXPECT_NEAR(e.south + e.height, 66.51326, 1e-4);
    EXPECT_NEAR(e.south, 40.97990, 1e-4);
    EXPECT_FLOAT_EQ(e.west, -90);
    EXPECT_FLOAT_EQ(e.width, 45);
    // Column 2 and row 2 are both 010 in binary. Each digit is the column bit plus twice the row
    // bit, giving 0, 3, 0. Codes 5 and 17 write q for 0 and s for 3, and code 6 uses the row
    // number alone.
    EXPECT_EQ(WebTileKey(1, 2, 2, 3), "030");
    EXPECT_EQ(WebTileKey(5, 2, 2, 3), "qsq");
    EXPECT_EQ(WebTileKey(17, 2, 2, 3), "qsq");
    EXPECT_EQ(WebTileKey(6, 2, 2, 3), "2");
}

// Near the poles the returned rows fall outside 0 to 2^z - 1, so a caller must not take each row
// for an existing tile. Columns stay inside while the east edge is short of 180°: a tile at zoom
// 30 is about 3.4e-7° wide, and the 1e-8° left out here still falls in the last one.
TEST(WebTileGrid, ClampedLatitudesReachPastTheGridAndZoomZeroHasNoQuadkey) {
    for (int z : {0, 1, 5, 18, 30}) {
        SCOPED_TRACE(z);
        const WebTileSpan r = WebTileRange(-180, -90, 179.99999999, 90, z);
        EXPECT_LT(r.firstRow, 0);
        EXPECT_GT(r.lastRow, std::ldexp(1.0, z) - 1);
        EXPECT_EQ(r.firstColumn, 0);
        EXPECT_EQ(r.lastColumn, std::ldexp(1.0, z) - 1);
    }
    // A quadkey has one digit per zoom level, hence none at zoom 0. Codes 6, 15 and 16 use a plain
    // number, which is 0 here.
    EXPECT_EQ(WebTileKey(1, 0, 0, 0), "");
    EXPECT_EQ(WebTileKey(5, 0, 0, 0), "");
    EXPECT_EQ(WebTileKey(6, 0, 0, 0), "0");
    EXPECT_EQ(WebTileKey(15, 0, 0, 0), "0");
    EXPECT_EQ(WebTileKey(16, 0, 0, 0), "0");
    // Zoom 30: thirty characters, the most significant bit first.
    EXPECT_EQ(WebTileKey(1, (int64_t{1} << 30) - 1, 0, 30), std::string(30, '1'));
    // Bit 29 of the row is the top one of the thirty, so it alone fills the first digit, with
    // weight 2.
    EXPECT_EQ(WebTileKey(1, 0, int64_t{1} << 29, 30), "2" + std::string(29, '0'));
    // Zoom outside the grid: an empty range.
    const WebTileSpan bad = WebTileRange(-75, 45, -75, 45, 31);
    // Last before first makes a loop over the rows run zero times.
    EXPECT_LT(bad.lastRow, bad.firstRow);
}

TEST(WebTileGrid, WrappedColumnsForKeysAndUnwrappedOnesForGoogleAndNationalMap) {
    EndpointScope scope;
    OpenStreetMapHost = "tiles.example.org";
    GoogleMapUrl = "google.example";
    NationalMapHost = "nm.example.gov";
    // Wrapping must give 0 to 2^zoom - 1 for negative columns too: -17 at zoom 3 is -17 + 24 = 7,
    // whereas the C++ remainder -17 % 8 is -1.
    EXPECT_EQ(WebTileWrappedColumn(9, 3), 1);
    EXPECT_EQ(WebTileWrappedColumn(-1, 3), 7);
    EXPECT_EQ(WebTileWrappedColumn(-17, 3), 7);
    EXPECT_EQ(WebTileWrappedColumn(0, 0), 0);
    // The edges follow from the column as given, without wrapping: 9 x 45 - 180 = 225.
    const WebTileBox e = WebTileEdges(9, 2, 3);
    EXPECT_FLOAT_EQ(e.west, 225);  // the picture's own side of 180°
    const int64_t x = 9, w = WebTileWrappedColumn(x, 3);
    // Code 6 puts the wrapped column in its path and ends it with the file name passed in, so that
    // name must be built from the key first. Codes 5, 15, 16 and 17 form a full address from an
    // empty name and the unwrapped 9.
    EXPECT_EQ(WebTileAddress(6, x, w, 2, 3, WebTileFileName(6, WebTileKey(6, w, 2, 3)), e),
              "https://tiles.example.org/3/1/2.png");
    EXPECT_EQ(WebTileAddress(5, x, w, 2, 3, "", e), "https://mt.google.example/vt/lyrs=s&x=9&y=2&z=3");
    EXPECT_EQ(WebTileAddress(17, x, w, 2, 3, "", e), "https://mt0.google.example/vt/lyrs=r&x=9&y=2&z=3");
    // The path order here is zoom, row, column, unlike the zoom, column, row of code 6.
    EXPECT_EQ(WebTileAddress(15, x, w, 2, 3, "", e),
              "https://nm.example.gov/arcgis/rest/services/USGSTopo/MapServer/tile/3/2/9");
    EXPECT_EQ(WebTileAddress(16, x, w, 2, 3, "", e),
              "https://nm.example.gov/arcgis/rest/services/USGSImageryOnly/MapServer/tile/3/2/9");
    // A value with a scheme is the whole server part.
    OpenStreetMapHost = "http://127.0.0.1:8080/";
    // The slash ending the setting must not be doubled, and a setting without one, as in the next
    // case, must gain it. A scheme also switches off the host prefix that code 5 otherwise gets.
    EXPECT_EQ(WebTileAddress(6, x, w, 2, 3, "2.png", e), "http://127.0.0.1:8080/3/1/2.png");
    GoogleMapUrl = "http://127.0.0.1:8081";
    EXPECT_EQ(WebTileAddress(5, x, w, 2, 3, "", e), "http://127.0.0.1:8081/vt/lyrs=s&x=9&y=2&z=3");
    // No endpoint for the further provider.
    EXPECT_EQ(WebTileAddress(7, x, w, 2, 3, "030.jpeg", e), "");
    EXPECT_EQ(WebTileAddress(8, x, w, 2, 3, "030.png", e), "");
}

TEST(WebTileGrid, FileNamesExtensionsKeepWordsAndCacheTestsByCode) {
    struct Case {
        int16_t code;
        const char* file;  // of key "0231"
        const char* word;
        int64_t smallest;  // fewest bytes that pass the cache test with both flags set (0: never)
        bool needsPng, needsJpeg;
    };
    const std::vector<Case> cases = {
        {1, "r0231.png", "VirtualEarth", 51, true, false},   {2, "h0231.jpeg", "VirtualEarth", 1100, false, false},
        {3, "a0231.jpeg", "VirtualEarth", 1100, false, false}, {4, "0231.gif", "Toporama", 1100, false, false},
        {5, "0231.jpeg", "GoogleMap", 1100, false, false},   {6, "0231.png", "OpenStreetMap", 51, true, false},
        {7, "0231.jpeg", "YahooMap", 1100, false, false},    {8, "0231.png", "YahooMap", 51, true, false},
        {9, "0231.jpeg", "Toporama", 1100, false, false},    {10, "a0231.jpeg", "VirtualEarth", 1100, false, false},
        {14, "a0231.jpeg", "VirtualEarth", 1100, false, false}, {15, "0231.jpg", "NationalMap", 51, false, true},
        {16, "0231.jpg", "NationalMap", 51, false, true},    {17, "0231.png", "GoogleMap", 51, true, false},
        {18, "a0231.jpeg", "VirtualEarth", 1100, false, false}, {0, "a0231.jpeg", "VirtualEarth", 0, false, false},
        {-3, "a0231.jpeg", "VirtualEarth", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(WebTileFileName(c.code, "0231"), c.file);
        EXPECT_EQ(WebTileKeepWord(c.code), c.word);
        if (c.smallest == 0) {
            // Codes 0 and -3 borrow the file name and word of code 3, yet even 1 MiB with both
            // flags set does not pass. Without the continue, the checks below would demand a pass
            // at 0 bytes.
            EXPECT_FALSE(WebTileCacheTest(c.code, 1 << 20, true, true));
            continue;
        }
        // This pair pins the limit exactly: 51 bytes pass and 50 fail for codes that need a flag,
        // 1100 pass and 1099 fail for the others.
        EXPECT_TRUE(WebTileCacheTest(c.code, c.smallest, true, true));
        EXPECT_FALSE(WebTileCacheTest(c.code, c.smallest - 1, true, true));
        // Each flag is switched off in turn. Code 6 must fail the first call and pass the second,
        // code 15 the reverse, and code 2 passes both.
        EXPECT_EQ(WebTileCacheTest(c.code, c.smallest, false, true), !c.needsPng);
        EXPECT_EQ(WebTileCacheTest(c.code, c.smallest, true, false), !c.needsJpeg);
    }
}

TEST(WebTileGrid, WmsAddressesCarryTheBoxInSevenDigitsAndTheToponymLayerByZoom) {
    EndpointScope scope;
    ToporamaWmsHost = "wms.example.ca";
    const WebTileBox e = WebTileEdges(2, 2, 3);
    const std::string gif = WebTileAddress(4, 2, 2, 2, 3, "030.gif", e);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the
    // address starts with this text.
    EXPECT_EQ(gif.rfind("https://wms.example.ca/wms-bin/wms.cgi?VERSION=1.1.2&REQUEST=GetMap&SRS=EPSG:4326&"
                        "WIDTH=256&HEIGHT=256&FORMAT=image/gif&LAYERS=VEGETATION_2:BNDT_50K/NTDB_50K,",
                        0),
              0u)
        << gif;
    // Seven significant digits with trailing zeros dropped: 40.97990 becomes 40.9799, and -90 has
    // no decimal point. The box runs west, south, east, north.
    EXPECT_NE(gif.find(",LIGN_TRANSMISSION_1:BNDT_50K/NTDB_50K&BBOX=-90,40.9799,-45,66.51326&BGCOLOR=0xFFFFFF&"
                       "TRANSPARENT=FALSE&QUALITY=HIGH"),
              std::string::npos)
        << gif;
    // Zoom 13 over Ottawa: column 2389, row 2929 (box worked out in single precision).
    const WebTileBox o = WebTileEdges(2389, 2929, 13);
    // West is 2389 x 360 / 8192 - 180 = -75.01465; one tile width of 0.0439453° further east is
    // -74.97070, printed without its last zero.
    const std::string at13 = WebTileAddress(4, 2389, 2389, 2929, 13, "", o);
    EXPECT_NE(at13.find("LIGN_TRANSMISSION_1:BNDT_50K/NTDB_50K,TOPONYME_0:BNDT_250K/NTDB_250K&BBOX="
                        "-75.01465,45.52174,-74.9707,45.55252&"),
              std::string::npos)
        << at13;
    struct Layer {
        int zoom;
        const char* toponyms;
    };
    for (const Layer& l : {Layer{10, ""}, Layer{11, ",TOPONYME_0:BNDT_250K/NTDB_250K"},
                           Layer{13, ",TOPONYME_0:BNDT_250K/NTDB_250K"}, Layer{14, ",TOPONYME_0:BNDT_50K/NTDB_50K"},
                           Layer{18, ",TOPONYME_0:BNDT_50K/NTDB_50K"}}) {
        SCOPED_TRACE(l.zoom);
        const std::string a = WebTileAddress(4, 0, 0, 0, l.zoom, "", e);
        // The pattern runs from the last fixed layer right up to the box, so at zoom 10 a toponym
        // layer slipping in between would break the match.
        EXPECT_NE(a.find(std::string("LIGN_TRANSMISSION_1:BNDT_50K/NTDB_50K") + l.toponyms + "&BBOX="),
                  std::string::npos);
        const std::string ortho = WebTileAddress(9, 0, 0, 0, l.zoom, "", e);
        EXPECT_NE(ortho.find("FORMAT=image/jpeg&LAYERS=CANIMAGE:CANIMAGE/CANIMAGE&BBOX="), std::string::npos);
        EXPECT_EQ(ortho.find("TOPONYME"), std::string::npos);
    }
}

// The setting holds either a domain, which becomes part of a server name, or a local folder, which
// yields a file path in place of a web address. The box plays no part, hence the zeroed one.
TEST(WebTileGrid, VirtualEarthDomainOrLocalFolderFlatFirst) {
    EndpointScope scope;
    const WebTileBox e{};
    VirtualEarthUrl = "Virtualearth.example.net";
    EXPECT_EQ(WebTileAddress(1, 5, 5, 9, 4, "r0231.png", e),
              "https://r0.ortho.tiles.Virtualearth.example.net/tiles/r0231.png?g=1");
    const std::string local = Folder("ve");
    VirtualEarthUrl = local.substr(0, local.size() - 1);
    // No tile has been written yet: the path of zoom, column and name comes back whether or not
    // the file is there.
    EXPECT_EQ(WebTileAddress(3, 5, 5, 9, 4, "a0231.jpeg", e), local + "4/5/a0231.jpeg");
    Write(local + "a0231.jpeg", "x");
    EXPECT_EQ(WebTileAddress(3, 5, 5, 9, 4, "a0231.jpeg", e), local + "a0231.jpeg");
    VirtualEarthUrl.clear();
    EXPECT_EQ(WebTileAddress(3, 5, 5, 9, 4, "a0231.jpeg", e), "") << "no folder: the tile is missing";
}

// WebTileCachePath does more than name a file: it makes the zoom and column folders and moves a
// flat tile into them, so asking for a path changes the disk.
TEST(WebTileCache, FoldersAreMadeWhateverThePolicyAndAFlatTileMovesIn) {
    EndpointScope scope;
    const std::string root = Folder("osm");
    OpenStreetMapFolder = root.substr(0, root.size() - 1);  // without the trailing separator
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1500.png"), root + "12/1190/1500.png");
    EXPECT_TRUE(QDir(PathToQ(root + "12/1190")).exists());
    Write(root + "1501.png", "flat tile");
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1501.png"), root + "12/1190/1501.png");
    // Both checks are needed: a copy would leave the flat file behind, and a bare delete would
    // lose the bytes.
    EXPECT_FALSE(FileExists(root + "1501.png"));
    EXPECT_EQ(ReadWholeFile(root + "12/1190/1501.png"), "flat tile");
    // A flat copy of a tile already in its folder: the flat one goes, the foldered one stays.
    Write(root + "1501.png", "older flat copy");
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1501.png"), root + "12/1190/1501.png");
    EXPECT_FALSE(FileExists(root + "1501.png"));
    EXPECT_EQ(ReadWholeFile(root + "12/1190/1501.png"), "flat tile");

    // NationalMap keeps its two layers apart.
    NationalMapFolder = root;
    // Codes 15 and 16 give the same file name for the same tile, so without the r and a folders
    // one layer would overwrite the other's 7.jpg.
    EXPECT_EQ(WebTileCachePath(15, 9, 3, "7.jpg"), root + "r/9/3/7.jpg");
    EXPECT_EQ(WebTileCachePath(16, 9, 3, "7.jpg"), root + "a/9/3/7.jpg");

    // A folder that does not exist, or that is a file, or no setting: the flat path, nothing made.
    OpenStreetMapFolder = root + "nenhuma";
    // Zoom and column folders are made only inside an existing root; the root itself is not
    // created.
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1500.png"), root + "nenhuma/1500.png");
    EXPECT_FALSE(FileExists(root + "nenhuma"));
    Write(root + "arquivo", "not a folder");
    OpenStreetMapFolder = root + "arquivo";
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1500.png"), root + "arquivo/1500.png");
    EXPECT_EQ(ReadWholeFile(root + "arquivo"), "not a folder");
    OpenStreetMapFolder.clear();
    // The separator is added even to an empty setting, so the result is a path at the file system
    // root and not an empty string.
    EXPECT_EQ(WebTileCachePath(6, 12, 1190, "1500.png"), "/1500.png");
    // Codes without a cache.
    EXPECT_EQ(WebTileCacheFolder(7), "");
    EXPECT_EQ(WebTilePolicy(8), 0);
}

// Traced for 45.42, -75.70: blocks of 8° by 4° count from 48° W and 40° N, so column 3 and row 1
// give 031. Inside, sheets of 2° by 1° run A to D westward, then E to H back eastward; second row,
// second from the east is G. Kinds 1 and 2 split that into sixteen in the same winding order,
// which gives 05.
TEST(MapSheetNames, SheetsFoldersAndBlocks) {
    struct Case {
        double lat, lon;
        int16_t kind;
        const char* name;
        const char* folder;
        const char* series;
        const char* prefix;
    };
    // A west edge belongs to the sheet east of it and a south edge to the sheet north of it, as
    // -76.0 and 45.25 show. By the same rule 48° W itself lies outside.
    const std::vector<Case> cases = {
        {45.42, -75.70, 1, "031g05.gif", "images", "b50k", "03"},
        {45.42, -75.70, 0, "031g.gif", "images", "b250k", "03"},
        {45.42, -75.70, 2, "031g05.gif", "orthoimages", "o50k", "03"},
        {45.25, -76.0, 1, "031g05.gif", "images", "b50k", "03"},  // the sheet's own south-west corner
        {40, -53, 0, "000c.gif", "images", "b250k", "00"},        // both bounds inside
        // East of 53° W the first block column reaches 48° W: St. John's.
        {47.56, -52.71, 1, "001n10.gif", "images", "b50k", "00"},
        {45, -52.9, 0, "001f.gif", "images", "b250k", "00"},
        // North of 68°: two sheets to a row (A B, D C, E F, H G).
        {68.5, -65, 0, "027a.gif", "images", "b250k", "02"},
        {69.5, -65, 0, "027d.gif", "images", "b250k", "02"},
        {69.5, -69, 0, "027c.gif", "images", "b250k", "02"},
        // 80° to 84°: blocks 120, 340 and 560 over two block columns each.
        {80.5, -57, 0, "120a.gif", "images", "b250k", "12"},
        {80.5, -71.9, 0, "120b.gif", "images", "b250k", "12"},
        {80.5, -72.1, 0, "340a.gif", "images", "b250k", "34"},
        {83.9, -100, 0, "560g.gif", "images", "b250k", "56"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.lon) + " kind " + std::to_string(c.kind));
        // Starting from "x" shows that each output is really assigned.
        std::string folder = "x", series = "x", prefix = "x";
        EXPECT_EQ(NtsSheetName(c.lat, c.lon, c.kind, folder, series, prefix), c.name);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(series, c.series);
        EXPECT_EQ(prefix, c.prefix);
    }
    // Outside the covered area (84° and north included, and the columns of 80° to 84° beyond the
    // three blocks: no block lies there): empty, outputs kept.
    for (auto [lat, lon] : std::vector<std::pair<double, double>>{
             {39.99, -75}, {45, -48.0}, {45, -47.9}, {45, -142.1}, {84, -75}, {86.5, -75}, {89, -100},
             {82.5, -141.5}, {82.5, -120}, {NAN, -75}}) {
        SCOPED_TRACE(std::to_string(lat) + " " + std::to_string(lon));
        std::string folder = "kept", series = "kept", prefix = "kept";
        EXPECT_EQ(NtsSheetName(lat, lon, 1, folder, series, prefix), "");
        // The joined text covers the three outputs at once: a rejected position must leave the
        // caller's values alone.
        EXPECT_EQ(folder + series + prefix, "keptkeptkept");
    }
}

// The address is derived from the sheet's file name: the extension is dropped, be it jpg or gif,
// and 031g05 is split into the folders 031 and g.
TEST(MapSheetNames, ArchiveAddresses) {
    EndpointScope scope;
    MapSheetHost = "sheets.example.ca";
    EXPECT_EQ(MapSheetArchiveAddress(1, "031g05.jpg"),
              "https://sheets.example.ca/pub/nrcan_rncan/raster/toporama/50k_geo_tif/031/g/toporama_031g05_geo.zip");
    EXPECT_EQ(MapSheetArchiveAddress(2, "031g05.jpg"),
              "https://sheets.example.ca/pub/nrcan_rncan/image/canimage/50k/031/g/canimage_031g05_tif.zip");
    MapSheetHost = "http://127.0.0.1:9000";
    EXPECT_EQ(MapSheetArchiveAddress(1, "031g05.gif"),
              "http://127.0.0.1:9000/pub/nrcan_rncan/raster/toporama/50k_geo_tif/031/g/toporama_031g05_geo.zip");
    EXPECT_EQ(MapSheetArchiveAddress(0, "031g.gif"), "") << "1:250 000 sheets are local only";
}
