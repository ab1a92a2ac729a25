// Web map tiles and internet.dat. The first input byte: bit 7 the rest is an internet.dat read for
// its "srtm" and "land" sources; otherwise bits 0-4 the source code (0..17 by remainder), byte 1
// the zoom, bytes 2-9 a box (four 16-bit numbers, hundredths of a degree), and the rest a tile
// answer lying flat in the cache folder. Invariants: a tile's file name is one plain name, its
// cache path lies in the cache folder, and the cached answer keeps its bytes when it is moved into
// place; every source read from internet.dat has an address.
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/paths.h"
#include "core/startsettings.h"
#include "editors/frmPreferences.h"
#include "fuzz.h"
#include "internet/webtiles.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(web_tiles) {
    if (size < 1) return;
    if (data[0] & 0x80) {
        std::vector<InternetSourceLine> srtm, land;
        ReadInternetSources(std::string(reinterpret_cast<const char*>(data + 1), size - 1), srtm, land);
        const auto lines = static_cast<size_t>(std::count(data + 1, data + size, '\n')) + 1;
        fuzz::Check(srtm.size() + land.size() <= lines, "at most one source a line");
        for (const auto* list : {&srtm, &land})
            for (const InternetSourceLine& l : *list) fuzz::Check(!l.address.empty(), "a source has an address");
        return;
    }
    if (size < 10) return;
    const auto code = static_cast<int16_t>((data[0] & 31) % 18);
    const int zoom = data[1] % 31;
    auto number = [&](int i) {
        int16_t v = 0;
        std::memcpy(&v, data + 2 + 2 * i, 2);
        return v / 100.0;
    };
    const double west = number(0), south = number(1), east = number(2), north = number(3);
    const std::string cache = fuzz::FreshFolder("tiles");
    VirtualEarthFolder = ToporamaFolder = GoogleMapFolder = OpenStreetMapFolder = NationalMapFolder = cache;
    const WebTileSpan span = WebTileRange(west, south, east, north, zoom);
    if (!(span.firstColumn <= span.lastColumn) || !(span.firstRow <= span.lastRow)) return;
    const auto column = static_cast<int64_t>(span.firstColumn);
    const auto row = static_cast<int64_t>(span.firstRow);
    const int64_t wrapped = WebTileWrappedColumn(column, zoom);
    fuzz::Check(zoom > 62 || (wrapped >= 0 && wrapped < (int64_t{1} << zoom)), "the wrapped column lies on the zoom's columns");
    const std::string name = WebTileFileName(code, WebTileKey(code, wrapped, row, zoom));
    fuzz::Trace("tile " + name);
    fuzz::Check(name.find('/') == std::string::npos && name.find("..") == std::string::npos, "a tile's name is one plain name");
    const WebTileBox edges = WebTileEdges(static_cast<double>(column), static_cast<double>(row), zoom);
    fuzz::Check(std::isfinite(edges.west) && std::isfinite(edges.south), "a tile's edges are numbers");
    WebTileAddress(code, column, wrapped, row, zoom, name, edges);
    // The answer fetched earlier lies flat in the cache: the cache path moves it into place.
    const std::string answer(reinterpret_cast<const char*>(data + 10), size - 10);
    const std::string flat = cache + "/" + name;
    fuzz::WriteInput(data + 10, size - 10, "answer");
    QFile::copy(PathToQ(fuzz::PrivateFolder() + "/answer"), PathToQ(flat));
    const std::string path = WebTileCachePath(code, zoom, wrapped, name);
    if (code != 7 && code != 8) {  // the sources without a cache
        const std::string folder = NormalizePath(cache);
        fuzz::Check(path.rfind(folder, 0) == 0 && path.find("/../") == std::string::npos,
                    "the cache path lies in the cache folder");
        fuzz::Check(fuzz::ReadWhole(path) == answer, "the cached answer keeps its bytes");
    }
    WebTileCacheTest(code, static_cast<int64_t>(answer.size()), answer.rfind("\x89PNG", 0) == 0,
                     answer.rfind("\xFF\xD8", 0) == 0);
    VirtualEarthFolder = ToporamaFolder = GoogleMapFolder = OpenStreetMapFolder = NationalMapFolder = "";
}
