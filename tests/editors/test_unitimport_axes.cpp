// Unit import of stations on the equator and on the prime meridian: (0, -50) and (51.5, 0) are
// kept in each of the three formats, only (0, 0) is dropped; files written by hand from the
// formats and files exported by the program both.
#include <gtest/gtest.h>

#include <vector>

#include "core/helpers.h"
#include "core/text.h"
#include "editors/unitexport.h"
#include "editors/unitimport.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

struct Place {
    const char* name;
    float lat, lon;
};
// Each of the first two has one zero coordinate, so a reader that drops a station when either is
// zero loses them; Origem has both at zero and is the one expected to go.
const Place kPlaces[] = {{"Equador", 0, -50}, {"Greenwich", 51.5f, 0}, {"Origem", 0, 0}};

// Format numbers are shared with Read, Exported and the test's label array: 0 unit text, 1 labels,
// anything else KML. std::to_string gives six decimals, so 51.5 is written as 51.500000.
std::string Written(int format) {
    std::string s;
    switch (format) {
    case 0:
        s = "Unit name\tEnabled\tLatitude\tLongitude\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n";
        for (const Place& p : kPlaces)
            s += std::string(p.name) + "\t1\t" + std::to_string(p.lat) + "\t" + std::to_string(p.lon) +
                 "\t10\t1\tFFFFFF\t0\t0\t\r\n";
        return s;
    case 1:
        s = "Vantrel Labels\r\n";
        for (const Place& p : kPlaces)
            s += "FF," + std::to_string(p.lat) + "," + std::to_string(p.lon) + "," + p.name + ",0,0\r\n";
        return s;
    default:
        s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<kml><Document>\r\n";
        // KML puts longitude before latitude, the reverse of the other two formats: Equador
        // becomes -50.000000,0.000000,10.
        for (const Place& p : kPlaces)
            s += std::string("<Placemark><name>") + p.name + "</name><Point><coordinates>" + std::to_string(p.lon) +
                 "," + std::to_string(p.lat) + ",10</coordinates></Point></Placemark>\r\n";
        return s + "</Document></kml>\r\n";
    }
}

ImportRead Read(const std::string& bytes, int format) {
    return format == 2 ? ParseUnitKml(bytes, "u.kml") : ParseUnitFile(bytes, format == 1, "u.txt");
}

// The same stations as the program exports them.
std::string Exported(int format) {
    NetworkTables t;
    // Stations are numbered from 1, so three of them need four rows, and row 0 stays blank. The
    // icon and text tables get the same length so that one index fits all three.
    t.Units.assign(4, UnitRecord());
    t.UnitIconByte.assign(4, 0);
    t.UnitText.assign(4, std::string());
    std::vector<int> units;
    for (int u = 1; u <= 3; ++u) {
        t.Units[size_t(u)].Name = FixedWidthText(kPlaces[u - 1].name, UnitNameWidth);
        t.Units[size_t(u)].Lat = kPlaces[u - 1].lat;
        t.Units[size_t(u)].Lon = kPlaces[u - 1].lon;
        units.push_back(u);
    }
    if (format == 2) return UnitKmlDocument(t, units);
    // The header and line functions return text without a line end, so it is added here; the KML
    // function returns the whole document.
    std::string s = (format == 0 ? UnitTextHeader() : std::string("Vantrel Labels")) + "\r\n";
    for (int u : units) s += (format == 0 ? UnitTextLine(t, u) : UnitLabelLine(t, u)) + "\r\n";
    return s;
}

}  // namespace

TEST(UnitImportAxes, EquatorAndPrimeMeridianKeptOriginDropped) {
    const char* const formats[] = {"unit text", "labels", "KML"};
    for (int format = 0; format < 3; ++format) {
        for (bool byHand : {true, false}) {
            SCOPED_TRACE(std::string(formats[format]) + (byHand ? ", written by hand" : ", exported"));
            const ImportRead r = Read(byHand ? Written(format) : Exported(format), format);
            ASSERT_FALSE(r.Refused);
            // Must stop the test on failure, since entries 0 and 1 are indexed below. Three
            // stations go in and two come out, in their original order.
            ASSERT_EQ(r.Entries.size(), 2u);
            // Names are stored at a fixed width, so they are trimmed before comparing.
            EXPECT_EQ(TrimText(r.Entries[0].Record.Name), "Equador");
            EXPECT_FLOAT_EQ(r.Entries[0].Record.Lat, 0);
            EXPECT_FLOAT_EQ(r.Entries[0].Record.Lon, -50);
            EXPECT_EQ(TrimText(r.Entries[1].Record.Name), "Greenwich");
            EXPECT_FLOAT_EQ(r.Entries[1].Record.Lat, 51.5f);
            EXPECT_FLOAT_EQ(r.Entries[1].Record.Lon, 0);
        }
    }
}
