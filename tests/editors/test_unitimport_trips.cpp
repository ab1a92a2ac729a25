// Unit import and export over two trips: names and texts the readers once read otherwise after
// one export (a quote in a labels name, a line feed inside a KML reference or before its blanks, a
// control byte in a description, an elevation beyond single precision) read the same every trip;
// the quoted labels name against a line written by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "editors/unitexport.h"
#include "editors/unitimport.h"
#include "network/nettables.h"

using namespace vantrel;

namespace {

enum Format { Text = 0, Labels = 1, Kml = 2 };

ImportRead Read(const std::string& bytes, int format) {
    return format == Kml ? ParseUnitKml(bytes, "u.kml") : ParseUnitFile(bytes, format == Labels, "u.txt");
}

// The entries read, exported as the program writes them.
std::string Exported(const ImportRead& r, int format) {
    NetworkTables t;
    const size_t n = r.Entries.size();
    t.Units.assign(n + 1, UnitRecord());
    t.UnitIconByte.assign(n + 1, 0);
    t.UnitText.assign(n + 1, std::string());
    std::vector<int> units;
    for (size_t i = 0; i < n; ++i) {
        t.Units[i + 1] = r.Entries[i].Record;
        t.UnitIconByte[i + 1] = r.Entries[i].IconByte;
        t.UnitText[i + 1] = r.Entries[i].Text;
        units.push_back(int(i + 1));
    }
    if (format == Kml) return UnitKmlDocument(t, units);
    std::string s = (format == Text ? UnitTextHeader() : std::string("Vantrel Labels")) + "\r\n";
    for (int u : units) s += (format == Text ? UnitTextLine(t, u) : UnitLabelLine(t, u)) + "\r\n";
    return s;
}

const std::string kTextHeader =
    "Unit name\tEnabled\tLatitude\tLongitude\tElevation(m)\tIcon\tForecolor\tStyle\tBackcolor\tText\r\n";
const std::string kKmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml><Document>";
std::string Placemark(const std::string& name) {
    return "<Placemark><name>" + name + "</name><Point><coordinates>-43.2,-22.9,10</coordinates></Point></Placemark>";
}

}  // namespace

TEST(UnitImportTrips, NamesAndTextsReadTheSameOnEveryTrip) {
    struct Case {
        const char* what;
        int format;
        std::string bytes;
        size_t entries;     // stations read
        std::string name;   // the first one's name, blanks after it trimmed
        std::string text;   // and its description
    };
    const Case cases[] = {
        {"a labels name with a quote", Labels, "Vantrel Labels\r\nFF,-22.5,-43.25,\"Cdo\"\"\",0,-1\r\n", 1, "Cdo\"", ""},
        {"a labels name with quotes inside and at its ends", Labels,
         "Vantrel Labels\r\nFF,-22.5,-43.25,\"\"\"a\"\"b\"\"\",0,-1\r\n", 1, "\"a\"b\"", ""},
        {"a labels name opening a quote it never closes", Labels, "Vantrel Labels\r\nFF,-22.5,-43.25,Cdo\",0,-1\r\n", 1,
         "Cdo\",0,-1", ""},
        {"a KML reference cut by a line feed", Kml, kKmlHead + Placemark("P&am\np;D\xC3\x81rea") + "</Document></kml>", 1,
         "P&D" + L("Á") + "rea", ""},
        {"a KML line feed before the name's blanks", Kml, kKmlHead + Placemark("\n  Morro") + "</Document></kml>", 1,
         "Morro", ""},
        {"a control byte in a description, after a blank", Text,
         kTextHeader + "Alto\t1\t-22,5\t-43,25\t812.5\t3\tFF\t2\t-1\tlinha 1\\nlinha \x10\r\n", 1, "Alto",
         "linha 1\r\nlinha "},
        {"a control byte between a backslash and an n", Text,
         kTextHeader + "Alto\t1\t-22,5\t-43,25\t812.5\t3\tFF\t2\t-1\ta\\\x01nb\r\n", 1, "Alto", "a\r\nb"},
        {"an elevation beyond single precision", Text,
         kTextHeader + "Alto\t1\t-22,5\t-43,25\t8121E40.5\t3\tFF\t2\t-1\t\r\nBaixo\t1\t-22,5\t-43,5\t10\t3\tFF\t2\t-1\t\r\n",
         1, "Baixo", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImportRead first = Read(c.bytes, c.format);
        ASSERT_FALSE(first.Refused) << first.Label;
        ASSERT_EQ(first.Entries.size(), c.entries) << first.Label;
        EXPECT_EQ(TrimText(first.Entries[0].Record.Name), c.name);
        EXPECT_EQ(first.Entries[0].Text, c.text);
        for (const ImportEntry& e : first.Entries) EXPECT_TRUE(std::isfinite(e.Record.Elev));
        // Written out and read in twice: the same stations, the same bytes.
        const std::string once = Exported(first, c.format);
        const ImportRead second = Read(once, c.format);
        ASSERT_EQ(second.Entries.size(), c.entries) << once;
        const std::string twice = Exported(second, c.format);
        EXPECT_EQ(twice, once);
        const ImportRead third = Read(twice, c.format);
        ASSERT_EQ(third.Entries.size(), c.entries) << twice;
        EXPECT_EQ(third.Entries[0].Record.Name, second.Entries[0].Record.Name);
        EXPECT_EQ(third.Entries[0].Text, second.Entries[0].Text);
    }
}

TEST(UnitImportTrips, ALabelsNameWithAQuoteIsWrittenQuotedItsQuotesDoubled) {
    NetworkTables t = MakeNetTables(1, 2, 1);
    for (int u = 1; u <= 2; ++u) {
        t.Units[size_t(u)].Lat = -22.5f;
        t.Units[size_t(u)].Lon = -43.25f;
        t.Units[size_t(u)].ForeColor = 0xFF;
        t.Units[size_t(u)].BackColor = 0;
        t.Units[size_t(u)].Style = 1;
    }
    t.Units[1].Name = FixedWidthText("Cdo\"", UnitNameWidth);
    t.Units[2].Name = FixedWidthText("Morro, alto", UnitNameWidth);
    EXPECT_EQ(UnitLabelLine(t, 1), "FF,-22.5,-43.25,\"Cdo\"\"\",0,-1");
    // A name without a quote is written as before: its commas as points, no quotes.
    EXPECT_EQ(UnitLabelLine(t, 2), "FF,-22.5,-43.25,Morro. alto,0,-1");
}
