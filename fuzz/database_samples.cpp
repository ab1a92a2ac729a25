// Database samples of an SRTM tile read the three ways the program reads them: the program's own
// point reader one position at a time, and a worker's readers a batch at a time, four samples at
// once where the processor can and one at a time. All three must give the same altitude, bit for
// bit, and the same "no data". Byte 0 is the kind (bit 0 the 1" size class, bit 1 a ninth, bit 2
// a third sub-tile), bytes 1-16 four 32-bit floats: the path's start (x east, y south, in the
// file's side from its north-west corner) and its step, byte 17 the sample count less one; the
// rest are the first bytes of the file, which is made as long as its class (the rest zeros).
#include "fuzz.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/oldsem.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(database_samples) {
    if (size < 18) return;
    const uint8_t kind = data[0];
    float v[4];
    std::memcpy(v, data + 1, sizeof v);
    const int count = 1 + data[17];
    const bool oneSecond = (kind & 1) != 0, ninth = (kind & 2) != 0, third = !ninth && (kind & 4) != 0;
    const std::string name = ninth ? "N45W074T35.hgt" : third ? "N45W074P12.hgt" : "N45W074.hgt";
    const std::string folder = fuzz::FreshFolder("database_samples");
    const std::string path = folder + "/" + name;
    {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(reinterpret_cast<const char*>(data + 18), static_cast<qint64>(size - 18));
        f.close();
        QFile::resize(QString::fromStdString(path), oneSecond ? 3601LL * 3601 * 2 : 1201LL * 1201 * 2);
    }
    // The file's corner and side in degrees; positions x, y of its side from the north-west corner.
    const double side = ninth ? 1.0 / 9 : third ? 1.0 / 3 : 1.0;
    const double west = -74 + (ninth ? 4.0 / 9 : third ? 1.0 / 3 : 0);
    const double north = 45 + (ninth ? 3.0 / 9 : third ? 1.0 / 3 : 1);
    std::vector<double> lats(static_cast<size_t>(count)), lons(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        lons[static_cast<size_t>(k)] = west + side * (static_cast<double>(v[0]) + k * static_cast<double>(v[2]));
        lats[static_cast<size_t>(k)] = north - side * (static_cast<double>(v[1]) + k * static_cast<double>(v[3]));
    }

    const auto savedTypes = SourceTypes;
    const auto savedFolders = SourceFolders;
    SourceTypes.fill(0);
    SourceFolders.fill("");
    SourceTypes[0] = 1;
    SourceFolders[0] = folder;
    ResetDatabaseReaders();
    std::vector<float> want(static_cast<size_t>(count));
    std::unique_ptr<bool[]> wantFound(new bool[static_cast<size_t>(count)]);
    for (int k = 0; k < count; ++k)
        wantFound[k] = GetDatabaseElevation(lats[static_cast<size_t>(k)], lons[static_cast<size_t>(k)], want[static_cast<size_t>(k)]) >= 0;
    int found = 0;
    int ways = 0;
    for (int lanes : {8, 4, 1}) {
        if (UseDatabaseReadLanes(lanes) != lanes) continue;
        ++ways;
        DatabaseReaders readers;
        const DatabaseReaderUse use(readers);
        std::vector<float> got(static_cast<size_t>(count), 0);
        std::unique_ptr<bool[]> gotFound(new bool[static_cast<size_t>(count)]);
        GetDatabaseElevations(lats.data(), lons.data(), count, got.data(), gotFound.get());
        for (int k = 0; k < count; ++k) {
            fuzz::Check(gotFound[k] == wantFound[k], "a batch finds data where the point reader does not, or none where it does");
            fuzz::Check(std::memcmp(&got[static_cast<size_t>(k)], &want[static_cast<size_t>(k)], sizeof(float)) == 0,
                        "a batch's altitude differs from the point reader's");
            found += gotFound[k];
        }
    }
    UseDatabaseReadLanes(8);
    ResetDatabaseReaders();
    SourceTypes = savedTypes;
    SourceFolders = savedFolders;
    fuzz::Trace(std::to_string(count) + " samples, " + std::to_string(found / std::max(1, ways)) + " with data");
}
