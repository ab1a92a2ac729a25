#include "internet/mapsheets.h"

#include <cmath>

#include "core/startsettings.h"
#include "internet/webtiles.h"

namespace vantrel {

namespace {

// Sheets numbered in rows running alternately westward and eastward from the south-east corner:
// four to a row (1:250 000 sheets south of 68°, and the 1:50 000 sheets), two to a row north of it.
constexpr char kFourToARow[] = "ABCDHGFEIJKLPONM";
constexpr char kTwoToARow[] = "ABDCEFHG";

}  // namespace

std::string NtsSheetName(double latitude, double longitude, int16_t kind, std::string& sheetFolder,
                         std::string& series, std::string& blockPrefix) {
    // The first block column ends at 48° W (St. John's lies east of 53° W).
    if (!(latitude >= 40 && latitude <= 89 && longitude >= -142 && longitude <= -48)) return {};
    // Offsets that put a sheet's own south-west corner inside that sheet; x grows westward.
    double y = latitude - 40 + 1e-6;
    double x = -longitude - 48 - 1e-6;
    const int r = static_cast<int>(std::floor(y / 4));
    const int c = static_cast<int>(std::floor(x / 8));
    x -= 8.0 * c;
    std::string prefix, block;
    if (r < 10) {
        if (c < 0 || c > 99) return {};
        prefix = std::string(1, static_cast<char>('0' + c / 10)) + static_cast<char>('0' + c % 10);
        block = prefix + static_cast<char>('0' + r);
    } else if (r == 10) {
        // 80° to 84°: blocks two columns wide.
        x /= 2;
        double offset = 0;
        switch (c) {
        case 1: prefix = "12"; break;
        case 2: prefix = "12"; offset = 4; break;
        case 3: prefix = "34"; break;
        case 4: prefix = "34"; offset = 4; break;
        case 5: prefix = "56"; break;
        case 6: prefix = "56"; offset = 4; break;
        default: return {};  // no block lies there
        }
        block = prefix + "0";
        x += offset;
    } else {
        // 84° and north: no block is numbered there, so no sheet name matches a real sheet.
        return {};
    }
    y -= 4.0 * r;
    const int s = static_cast<int>(std::floor(y));
    int t = 0;
    char letter = 0;
    if (latitude < 68) {
        t = static_cast<int>(std::floor(x / 2));
        const int i = 4 * s + t;
        if (i < 0 || i > 15) return {};
        letter = kFourToARow[i];
        x /= 2;
    } else {
        t = static_cast<int>(std::floor(x / 4));
        const int i = 2 * s + t;
        if (i < 0 || i > 7) return {};
        letter = kTwoToARow[i];
        x /= 4;
    }
    std::string name = block + static_cast<char>(letter - 'A' + 'a');
    std::string folder = "images", ser = "b250k";
    if (kind == kSheetToporama || kind == kSheetCanImage) {
        y -= s;
        x -= t;
        const int u = static_cast<int>(std::floor(4 * y));
        const int v = static_cast<int>(std::floor(4 * x));
        const int i = 4 * u + v;
        if (i < 0 || i > 15) return {};
        const int number = kFourToARow[i] - 'A' + 1;
        name += static_cast<char>('0' + number / 10);
        name += static_cast<char>('0' + number % 10);
        if (kind == kSheetToporama) {
            ser = "b50k";
        } else {
            folder = "orthoimages";
            ser = "o50k";
        }
    }
    sheetFolder = folder;
    series = ser;
    blockPrefix = prefix;
    return name + ".gif";
}

std::string MapSheetArchiveAddress(int16_t kind, const std::string& sheetName) {
    if ((kind != kSheetToporama && kind != kSheetCanImage) || sheetName.size() < 6) return {};
    const std::string folders = sheetName.substr(0, 3) + "/" + sheetName.substr(3, 1) + "/";
    const std::string six = sheetName.substr(0, 6);
    if (kind == kSheetToporama)
        return WebEndpoint(MapSheetHost) + "/pub/nrcan_rncan/raster/toporama/50k_geo_tif/" + folders + "toporama_" +
               six + "_geo.zip";
    return WebEndpoint(MapSheetHost) + "/pub/nrcan_rncan/image/canimage/50k/" + folders + "canimage_" + six +
           "_tif.zip";
}

}  // namespace vantrel
