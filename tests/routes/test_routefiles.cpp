// Route file reading (line files, NMEA logs, tab text, bad input) and the route data outputs
// against bytes written by hand.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>

#include <cctype>
#include <cmath>

#include "core/lang.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "nmeatable.h"
#include "routes/routefiles.h"
#include "routescope.h"

namespace vantrel {
namespace {

// The reader belongs to the caller, so a test can ask it for Kind, Count, Positions or
// BadChecksums after the points are in. A failed Open gives an empty list and drops the message;
// tests that need the message call Open themselves.
std::vector<RoutePoint> ReadAll(const std::string& path, RouteReader& r) {
    std::string error;
    std::vector<RoutePoint> points;
    if (!r.Open(path, error)) return points;
    RoutePoint p;
    // Two limits end the loop: the count that Open settled and a false from ReadLine. The count is
    // tested first, so no line past it is asked for.
    for (int64_t i = 0; i < r.Count() && r.ReadLine(p); ++i) points.push_back(p);
    return points;
}

// The counter gives a new folder at each call, so a second call does not lead back to the first
// file: a test that needs the path again must keep it. The blanks and the accented letter in the
// name send each path through the conversion in PathToQ.
std::string Folder() {
    static int n = 0;
    const std::string f = test::TempDir() + "/Área de Trabalho/leitura" + std::to_string(++n) + "/";
    QDir().mkpath(PathToQ(f));
    return f;
}

}  // namespace

// Positions are degrees and minutes run together: 2330.5 is 23 + 30.5/60 = 23.508333 and S makes
// it negative; 04636.0 is 46 + 36/60 = 46.6 and W makes it negative. A sentence without a usable
// fix still yields a point, so the point count follows the lines and the last point shows what was
// carried over.
TEST(RouteReader, NmeaSentencesAndHemispheres) {
    struct Case {
        const char* text;
        RouteFileKind kind;
        size_t points;
        double lat, lon;  // of the last point
    } cases[] = {
        {"$GNRMC,1,A,2330.5,S,04636.0,W,0,0\r\n", RouteFileKind::RmcLog, 1, -23.508333, -46.6},
        // Lower case is no sentence: the first upper-case one gives the kind.
        {"$gprmc,1,A,2330.5,S,04636.0,W,0,0\r\n$GLGGA,1,2330.5,S,04636.0,W,1\r\n", RouteFileKind::GgaLog, 2,
         -23.508333, -46.6},
        {"$GPGGA,1,2330.5,N,04636.0,E,1\n$GPRMC,1,A,1000.0,S,01000.0,W\n", RouteFileKind::GgaLog, 2, 23.508333,
         46.6},
        // A hemisphere letter other than N, S, E or W refuses the sentence: no point yet.
        {"$GPRMC,1,A,4807.038,Q,01131.000,E\n", RouteFileKind::RmcLog, 1, 0, 0},
        {"$GPRMC,1,A,2330.5,S,04636.0,W\n$GPRMC,1,V,,,,\n", RouteFileKind::RmcLog, 2, -23.508333, -46.6},
        // Off the Earth: no point yet, so the last point (none) repeats.
        {"$GPRMC,1,A,9500.0,N,04636.0,W\n", RouteFileKind::RmcLog, 1, 0, 0},
        // A line without two numbers is no position: it reads as (0, 0), which the engine skips.
        {"-22.5\t-43.25\t812\n-22.6\tnan\t1e999\n", RouteFileKind::TabText, 2, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = Folder() + "log.txt";
        ASSERT_TRUE(test::WriteFileBytes(path, c.text));
        RouteReader r;
        const auto points = ReadAll(path, r);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(r.Kind(), c.kind);
        // This must stop the test on a mismatch, because back() on an empty list is undefined.
        ASSERT_EQ(points.size(), c.points);
        // The expected degrees are written with six decimals, hence a tolerance of 1e-6.
        EXPECT_NEAR(points.back().lat, c.lat, 1e-6);
        EXPECT_NEAR(points.back().lon, c.lon, 1e-6);
    }
}

// The sentence table every NMEA reader judges alike: after a first fix, the table's sentence is
// the route's second point, or the first one repeats.
TEST(RouteReader, SentenceTableAsEveryNmeaReaderJudgesIt) {
    // One file is rewritten for each table case, while the reader is new each time, so no fix or
    // count carries over from the case before.
    const std::string path = Folder() + "tabela.txt";
    for (const test::NmeaTableCase& c : test::NmeaTable()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sentence);
        // The opening sentence is of the case's own type, RMC or GGA. It settles the file kind and
        // supplies the position that a refused second sentence must repeat.
        ASSERT_TRUE(test::WriteFileBytes(path, test::NmeaTableStart(c.gga) + "\r\n" + c.sentence + "\r\n"));
        RouteReader r;
        const auto points = ReadAll(path, r);
        EXPECT_EQ(r.Kind(), c.gga ? RouteFileKind::GgaLog : RouteFileKind::RmcLog);
        ASSERT_EQ(points.size(), 2u);
        // Positions counts sentences that gave a fix, not points: a refused sentence leaves it at
        // 1 although two points were read.
        EXPECT_EQ(r.Positions(), c.position ? 2 : 1);
        EXPECT_NEAR(points[1].lat, c.position ? c.lat : test::kNmeaTableStartLat, 1e-9);
        EXPECT_NEAR(points[1].lon, c.position ? c.lon : test::kNmeaTableStartLon, 1e-9);
        EXPECT_FALSE(points[1].hasAlt);
    }
}

TEST(RouteReader, EveryLineOfALogIsRead) {
    std::string text;
    // The minutes run from 10 to 49 and start again after 40 lines, so they stay below 60 and
    // neighbouring lines differ. Latitudes do repeat along the log, and still each line must give
    // its own point.
    for (int i = 0; i < 1000; ++i)
        text += test::NmeaSentence("GPRMC,120000,A,22" + std::to_string(10 + i % 40) + ".000,S,04300.000,W,0,0,010120,,") +
                "\r\n";
    const std::string path = Folder() + "gps.txt";
    ASSERT_TRUE(test::WriteFileBytes(path, text));
    RouteReader r;
    const auto points = ReadAll(path, r);
    EXPECT_EQ(r.Count(), 1000);
    EXPECT_EQ(points.size(), 1000u);
}

// The sixth line of a line file states how many points to read. It is obeyed when the file can
// meet it, as with 2 of the 3 lines here; 0, a word, or a number above the lines present (4 or
// 2000000000) falls back to the 3 lines that are there.
TEST(RouteReader, LineFileHeadCountAndFeet) {
    const std::string head = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\nReserved 3\r\n"
                             "0,2,255,Trilha,0,0,2,8421376\r\n";
    // The third field is the break flag, set here on the second point alone, and the fourth is the
    // altitude. The head declares feet, so 100 must come out as 100 * 0.3048 = 30.48 m.
    const std::string pts = "-22.1,-43.1,0,100,0,,\r\n-22.2,-43.2,1,200,0,,\r\n-22.3,-43.3,0,300,0,,\r\n";
    struct Case {
        std::string line6;
        int64_t count;
        size_t points;
    } cases[] = {{"2", 2, 2}, {"0", 3, 3}, {"abc", 3, 3}, {"2000000000", 3, 3}, {"4", 3, 3}};
    for (const Case& c : cases) {
        const std::string path = Folder() + "t.plt";
        ASSERT_TRUE(test::WriteFileBytes(path, head + c.line6 + "\r\n" + pts));
        RouteReader r;
        const auto points = ReadAll(path, r);
        EXPECT_EQ(r.Kind(), RouteFileKind::LineFile);
        EXPECT_EQ(r.Count(), c.count) << c.line6;
        // The checks below index points 0 and 1, so a wrong size has to end the test here.
        ASSERT_EQ(points.size(), c.points) << c.line6;
        EXPECT_DOUBLE_EQ(points[0].alt, 100 * 0.3048);
        EXPECT_FALSE(points[0].brk);
        EXPECT_TRUE(points[1].brk);
    }
}

// "No altitude" is an empty field, a field that is not one number, or a number that reads -777
// ("-777", "-777.0", " -777.00 ", "-0777"), never a number that only begins like it ("-7770");
// the points without one are counted in line files and tab text alike.
TEST(RouteReader, OnlyMinus777OrNothingIsNoAltitudeAndEachSuchPointCounts) {
    // Each field is judged three ways: by NoAltitudeField directly, inside a line file and inside
    // tab text. A change to the rule in one reader alone therefore shows up as a disagreement with
    // the same table row.
    struct Field {
        const char* text;
        bool none;
        bool inLineFile = true;  // false: a text with the line file's own separator, tab text alone
    } fields[] = {
        {"", true},           {"   ", true},      {"-777", true},      {"-777.0", true},   {" -777.00 ", true},
        {"-777.", true},      {"-7770", false},   {"-7771", false},    {"-777.5", false},  {"-777.01", false},
        {"-777.0001", false}, {"-777.0.0", true}, {"-776", false},     {"-778", false},    {"-77.7", false},
        {"777", false},       {"-0777", true},    {"--777", true},     {"0", false},       {"-777x", true},
        {"-7.77e2", true},    {"-7.77E+2", true}, {"abc", true},       {"nan", true},      {"inf", true},
        {"12m", true},        {"1e999", true},    {"-776.9", false},   {"812.5", false},   {"-100", false},
        {"+45", false},       {"-777.1", false},  {"-777,0", true, false},                 {"700,5", false, false},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(::testing::Message() << "\"" << f.text << "\"");
        EXPECT_EQ(NoAltitudeField(f.text), f.none);
        // The same field in a line file (altitude in feet) and in tab text, between two points with
        // an altitude of 100.
        const std::string plt = "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in Feet\r\n"
                                "Reserved 3\r\n0,2,255,Trilha,0,0,2,8421376\r\n3\r\n-22.1,-43.1,0,100,0,,\r\n-22.2,-43.2,0," +
                                std::string(f.text) + ",0,,\r\n-22.3,-43.3,0,100,0,,\r\n";
        // In tab text the altitude is the third column and is taken in metres; the neighbours with
        // 100 make sure the file as a whole does have altitudes.
        const std::string tab = "-22.1\t-43.1\t100\n-22.2\t-43.2\t" + std::string(f.text) + "\n-22.3\t-43.3\t100\n";
        for (const auto& [name, text] : {std::pair{"t.plt", plt}, std::pair{"t.txt", tab}}) {
            SCOPED_TRACE(name);
            // A decimal comma is accepted in a field, so "-777,0" means none and "700,5" is an
            // altitude. In a line file that comma would end the field and shift the ones after it,
            // so these two rows are tried in tab text alone.
            if (!f.inLineFile && std::string(name) == "t.plt") continue;
            const std::string path = Folder() + name;
            ASSERT_TRUE(test::WriteFileBytes(path, text));
            RouteReader r;
            const auto points = ReadAll(path, r);
            ASSERT_EQ(points.size(), 3u);
            const bool tabText = std::string(name) == "t.txt";
            EXPECT_EQ(r.Kind(), tabText ? RouteFileKind::TabText : RouteFileKind::LineFile);
            // One rule in line files and tab text alike.
            const bool none = f.none;
            EXPECT_EQ(points[1].hasAlt, !none);
            EXPECT_NEAR(points[1].lat, -22.2, 1e-9) << "the point is read whatever its altitude";
            EXPECT_EQ(r.MissingAltitudes(), none ? 1 : 0);
            // True even when the middle field is none, because the points on both sides carry 100.
            EXPECT_TRUE(r.SawAltitude());
        }
    }
}

// Bad input may yield points or not, so the test fixes no number of them. What must hold is that
// there are no more points than Count says and that no coordinate is infinite or not a number.
TEST(RouteReader, JunkAndLongLinesAreNoPoints) {
    std::string junk;
    // As 37 is odd, the values run through all 256 bytes before repeating (11, 48, 85 and so on),
    // so the 4096 bytes hold 16 rounds with zero bytes, tabs and line ends among them.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 37 + 11) % 256);
    // Ten million digits make a number far beyond the range of a double, in the column where a
    // latitude is expected; an ordinary line follows it.
    const std::string longLine = std::string(10'000'000, '7') + "\t1\t2\n-22\t-43\t5\n";
    for (const std::string& text : {junk, longLine}) {
        const std::string path = Folder() + "x.txt";
        ASSERT_TRUE(test::WriteFileBytes(path, text));
        RouteReader r;
        const auto points = ReadAll(path, r);
        EXPECT_LE(points.size(), static_cast<size_t>(r.Count()));
        for (const RoutePoint& p : points) EXPECT_TRUE(std::isfinite(p.lat) && std::isfinite(p.lon));
    }
    RouteReader r;
    std::string error;
    // A file that does not exist and, below, one of zero bytes both make Open return false.
    EXPECT_FALSE(r.Open(Folder() + "nenhum.txt", error));
    EXPECT_NE(error, "");
    const std::string empty = Folder() + "vazio.txt";
    ASSERT_TRUE(test::WriteFileBytes(empty, ""));
    EXPECT_FALSE(r.Open(empty, error));
    EXPECT_NE(error, "");
}

TEST(RouteReader, GpsbabelNmeaLogReadsTheTrack) {
    const std::string f = Folder();
    std::vector<test::BabelFix> fixes;
    // Each fix moves by 0.007 degrees of latitude and 0.003 of longitude, from -22.100, -43.200 to
    // -22.233, -43.257. No two neighbours are equal, which the filtering of repeats below relies
    // on.
    for (int i = 0; i < 20; ++i) fixes.push_back({-(22 + (100 + i * 7) / 1000.0), -(43 + (200 + i * 3) / 1000.0), true});
    const std::string log = test::GpsbabelNmea(f, fixes, "track");
    if (log.empty()) GTEST_SKIP() << "gpsbabel is not installed";
    RouteReader r;
    const auto points = ReadAll(log, r);
    EXPECT_EQ(r.BadChecksums(), 0);
    std::vector<RoutePoint> distinct;
    // The log may hold more sentences than fixes, and each line gives a point. Points still at (0,
    // 0) and repeats of the previous position are dropped, which must leave the 20 fixes in their
    // order.
    for (const RoutePoint& q : points)
        if ((q.lat != 0 || q.lon != 0) &&
            (distinct.empty() || distinct.back().lat != q.lat || distinct.back().lon != q.lon))
            distinct.push_back(q);
    ASSERT_EQ(distinct.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        // A thousandth of a minute is about 1.7e-5 degrees, so the tolerance of 2e-5 leaves room
        // for positions rounded to that step.
        EXPECT_NEAR(distinct[static_cast<size_t>(i)].lat, -(22 + (100 + i * 7) / 1000.0), 2e-5);
        EXPECT_NEAR(distinct[static_cast<size_t>(i)].lon, -(43 + (200 + i * 3) / 1000.0), 2e-5);
    }
}

// A sentence whose checksum is cut, not hexadecimal or wrong, or that the receiver marked as
// without a fix, repeats the last point; the program's own log (no "*") is read as it stands.
TEST(RouteReader, ChecksumsAndFixesDecideWhichSentencesMove) {
    const std::string good = test::NmeaSentence("GPRMC,120000,A,2230.000,S,04315.000,W,0,0,010120,,");
    const std::string body = "$GPRMC,120001,A,2231.000,S,04316.000,W,0,0,010120,,";
    // The leading "$" is taken off because NmeaSentence adds its own. The result is the same text
    // as body, followed by "*" and the two digits of the right sum.
    const std::string next = test::NmeaSentence(body.substr(1));
    const std::string star = next.substr(next.size() - 3);
    const char sum0 = star[1], sum1 = star[2];
    std::string lower = next;
    for (size_t i = lower.size() - 2; i < lower.size(); ++i) lower[i] = static_cast<char>(std::tolower(lower[i]));
    // The first digit is swapped for one that surely differs: 1 when it was 0, otherwise 0. The
    // sum is then wrong whatever the sentence adds up to.
    const std::string wrong = body + "*" + (sum0 == '0' ? "1" : "0") + sum1;
    struct Case {
        std::string second;
        bool moves;
        // Counts failures of the sum alone: a sentence with a right sum but status V, a malformed
        // number, minutes of 60 or more, or a longitude of 181 degrees does not move the point and
        // leaves this at 0.
        int64_t bad;
    } cases[] = {
        {next, true, 0},
        {lower, true, 0},                        // lower-case digits of the right sum
        {body, true, 0},                         // the program's own log keeps no "*"
        {body + "*", false, 1},
        {body + "*G1", false, 1},
        {body + "*" + std::string(1, sum0), false, 1},  // a cut sum
        {wrong, false, 1},
        {test::NmeaSentence("GPRMC,120001,V,2231.000,S,04316.000,W,0,0,010120,,"), false, 0},
        {test::NmeaSentence("GPRMC,120001,A,22x1.000,S,04316.000,W,0,0,010120,,"), false, 0},
        {test::NmeaSentence("GPRMC,120001,A,2261.000,S,04316.000,W,0,0,010120,,"), false, 0},
        {test::NmeaSentence("GPRMC,120001,A,2260.000,S,04316.000,W,0,0,010120,,"), false, 0},  // minutes 60
        {test::NmeaSentence("GPRMC,120001,A,2260,S,04316.000,W,0,0,010120,,"), false, 0},
        {test::NmeaSentence("GPRMC,120001,A,2231.000,S,04360.000,W,0,0,010120,,"), false, 0},
        {test::NmeaSentence("GPRMC,120001,A,2231.000,S,18116.000,W,0,0,010120,,"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        const std::string path = Folder() + "nmea.txt";
        ASSERT_TRUE(test::WriteFileBytes(path, good + "\r\n" + c.second + "\r\n" + good + "\r\n"));
        RouteReader r;
        const auto points = ReadAll(path, r);
        ASSERT_EQ(points.size(), 3u);
        EXPECT_NEAR(points[0].lat, -22.5, 1e-9);
        // 2231.000 S is -(22 + 31/60) = -22.516667. A refused sentence leaves the second point at
        // the first one's -22.5.
        EXPECT_NEAR(points[1].lat, c.moves ? -(22 + 31.0 / 60) : -22.5, 1e-9);
        EXPECT_EQ(r.BadChecksums(), c.bad);
    }
    // GGA quality 0 is no fix.
    const std::string path = Folder() + "gga.txt";
    // The field after the W is the fix quality, 1 in the first sentence and 0 in the second. Both
    // sums are right, so the quality alone keeps the second position from being used.
    ASSERT_TRUE(test::WriteFileBytes(path, test::NmeaSentence("GPGGA,1,2230.0,S,04315.0,W,1,08") + "\n" +
                                               test::NmeaSentence("GPGGA,2,2231.0,S,04316.0,W,0,00") + "\n"));
    RouteReader r;
    const auto points = ReadAll(path, r);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[1].lat, -22.5, 1e-9);
}

TEST(RouteDataWriter, TextBytesAsWrittenByHand) {
    // A default-constructed QLocale takes the current default, so this holds the setting to put
    // back. The decimal commas expected below depend on the Brazilian locale being set before
    // Begin.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    SetRegionalLocale(&brazil);
    const std::string path = Folder() + "dados.txt";
    RouteDataWriter w;
    RouteDataHead head;
    head.routePath = "/rotas/Área/r.txt";
    // The names come padded with blanks, and the expected bytes keep that padding.
    head.centralName = "Central             ";
    head.centralLat = -22.5f;
    head.centralLon = -43.25f;
    head.mobileName = "Movel               ";
    head.netName = "Rede A";
    w.Begin(path, head);
    RoutePoint p{-22.1, -43.2, 812.34, false};
    // The dBm column is the sum of the third and fourth values: -3.04 + -107 = -110.04, written
    // -110,0. The distance 12.3456 becomes 012,346 and the azimuth 45.25 becomes 045,2. The
    // odometer is not among these values; the first record shows 000,000.
    RouteRecordValues v{12.3456, 45.25, -3.04, -107, 1.5, 0};
    w.WriteTrackPoint(p, true, false, v, 10);
    std::string error;
    ASSERT_TRUE(w.Finish(error)) << error;
    // Finish has already completed the file, so changing the locales back cannot alter its bytes.
    // Both are process-wide and would otherwise reach later tests.
    QLocale::setDefault(saved);
    SetRegionalLocale(nullptr);
    // The text output has one byte per letter: the accented capital of the route path arrives as
    // UTF-8 and must leave as the single byte C1. Latitude has two whole digits and longitude
    // three, hence -22,10000 beside -043,20000.
    const std::string expected = std::string("Arquivo de percurso\r\n/rotas/\xC1rea/r.txt\r\nEsta\xE7\xE3o central\r\n") +
                                 "Central             \t-22,5\t-43,25\r\nEsta\xE7\xE3o m\xF3vel\r\nMovel               \r\n"
                                 "Rede\r\nRede A\r\nLatitude\tLongitude\tAltitude (m)\tOd\xF4metro (km)\tDist\xE2ncia (km)\tAzimute(" +
                                 DegreeSign +
                                 ")\tSinal relativo (dB)\tdBm\tU(dB)\tF(dB)\r\n"
                                 "-22,10000\t-043,20000\t0812,3\t000,000\t012,346\t045,2\t-3,0\t-110,0\t1,5\t0,0\r\n"
                                 "N\xFAmero de registros\t1\r\n";
    EXPECT_EQ(test::ReadFileBytes(path), expected);
}

// Runs a checking tool on a file; its exit code and output (empty when the tool is missing).
bool RunTool(const char* tool, const QStringList& args, std::string& output) {
    // A missing tool gives false just as a failed check does, so a caller that must tell the two
    // apart looks the tool up first.
    const QString exe = QStandardPaths::findExecutable(tool);
    if (exe.isEmpty()) return false;
    QProcess p;
    p.start(exe, args);
    p.waitForFinished(30000);
    // Both streams are joined, so a failing test can print the tool's complaint and a passing one
    // can search its listing.
    output = p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(RouteDataWriter, KmlBytesAsWrittenByHandAlsoWhenCutShort) {
    const std::string folder = Folder();
    SetProgramFolder("/opt/vantrel/");
    RouteDataHead head;
    // The ampersand must be escaped in the folder name of the KML, and the name is the file part
    // of the path without its folders.
    head.routePath = folder + "T&1.plt";
    // KML writes colours as alpha, blue, green, red, so ffff0000 is opaque blue.
    const std::string styleLine = "<Style><LineStyle><color>ffff0000</color><width>5</width></LineStyle></Style>\r\n";
    const std::string lineString = "<LineString><altitudeMode>absolute</altitudeMode><coordinates>\r\n";
    // Holds what both outputs share, up to and including the first point. Coordinates run
    // longitude, latitude, altitude, and the track adds the antenna height passed with the point:
    // 30.48 + 10 = 40.48.
    std::string top = XmlHeader() + "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Percorrer cobertura</name>\r\n";
    for (const char* s : {"r", "g", "y"})
        top += std::string("<Style id=\"") + s + "\"><IconStyle><Icon><href>dot_" + s + ".png</href></Icon></IconStyle></Style>\r\n";
    top += "<Folder><name>T&amp;1.plt</name>\r\n<Placemark><name>Segment 1</name>\r\n" + styleLine + lineString +
           "-43.2,-22.1,40.48 \r\n";
    // The second point carries a break, in the point and in its call, so the writer closes Segment
    // 1 and opens Segment 2 before writing it.
    const RoutePoint a{-22.1, -43.2, 30.48, false}, b{-22.2, -43.3, 40, true};
    const RouteRecordValues v{1, 2, -3, -107, 0, 0};
    {
        RouteDataWriter w;
        // The upper-case extension must select the KML output just as the lower-case one does.
        w.Begin(folder + "whole.KML", head);
        w.WriteTrackPoint(a, true, false, v, 10);
        w.WriteTrackPoint(b, true, true, v, 10);
        // EndTrack closes the line string and its folder and opens the Data folder, so it has to
        // stand between the last track point and the first placemark.
        w.EndTrack();
        // Unlike a track point, a placemark's altitude is written as given, with no antenna height
        // added. The level becomes its name and the letter picks the style.
        w.WritePlacemark(-43.2f, -22.1f, 40.48f, -110, 'r');
        std::string error;
        ASSERT_TRUE(w.Finish(error)) << error;
    }
    const std::string whole = top + "</coordinates></LineString></Placemark>\r\n<Placemark><name>Segment 2</name>\r\n" +
                              styleLine + lineString + "-43.3,-22.2,50 \r\n" +
                              "</coordinates></LineString></Placemark></Folder><Folder><name>Data</name>\r\n" +
                              "<Placemark>\r\n<name>-110.0 dBm</name>\r\n<visibility>0</visibility><styleUrl>#r</styleUrl>\r\n" +
                              "<Point><coordinates>-43.2,-22.1,40.48 </coordinates></Point>\r\n</Placemark>\r\n" +
                              "</Folder></Document></kml>\r\n";
    EXPECT_EQ(test::ReadFileBytes(folder + "whole.KML"), whole);
    {
        // Without EndTrack the track is still open when Finish is called. Finish must close the
        // open elements itself, and no Data folder appears.
        RouteDataWriter w;
        w.Begin(folder + "cut.kml", head);
        w.WriteTrackPoint(a, true, false, v, 10);
        std::string error;
        ASSERT_TRUE(w.Finish(error)) << error;
    }
    EXPECT_EQ(test::ReadFileBytes(folder + "cut.kml"),
              top + "</coordinates></LineString></Placemark></Folder></Document></kml>\r\n");
    // The program folder is shared by the whole process, so it is cleared for the tests that
    // follow.
    SetProgramFolder("");
    std::string out;
    for (const char* name : {"whole.KML", "cut.kml"}) {
        if (!QStandardPaths::findExecutable("xmllint").isEmpty()) {
            EXPECT_TRUE(RunTool("xmllint", {"--noout", PathToQ(folder + name)}, out)) << name << out;
        }
    }
    if (!QStandardPaths::findExecutable("ogrinfo").isEmpty()) {
        ASSERT_TRUE(test::WriteFileBytes(folder + "whole.kml", test::ReadFileBytes(folder + "whole.KML")));
        ASSERT_TRUE(RunTool("ogrinfo", {"-ro", "-al", PathToQ(folder + "whole.kml")}, out)) << out;
        EXPECT_NE(out.find("Segment 1"), std::string::npos) << out;
        EXPECT_NE(out.find("Segment 2"), std::string::npos) << out;
        EXPECT_NE(out.find("-110.0 dBm"), std::string::npos) << out;
    }
}

// The route KML read back through GDAL's LIBKML driver (the one built on libkml, which follows
// the KML schema: an icon is named by the <href> of its <Icon>), copied by it into a KML of its
// own: the copy keeps the three level styles, each with its relative icon, and the placemarks
// that use them; the icons lie beside the route KML.
TEST(RouteDataWriter, KmlIconsReadBackThroughGdalsLibkmlDriver) {
    std::string formats;
    if (!RunTool("ogrinfo", {"--formats"}, formats) || formats.find("LIBKML") == std::string::npos)
        GTEST_SKIP() << "ogrinfo with the LIBKML driver not installed";
    const std::string folder = Folder();
    const std::string program = folder + "programa/";
    QDir().mkpath(PathToQ(program));
    for (const char* s : {"r", "g", "y"}) {
        QImage dot(8, 8, QImage::Format_RGB32);
        // The three images differ: (255, 0, 0) for r, (0, 255, 0) for g and (0, 255, 255) for y.
        // The checks below look at whether the copies exist, not at their colours.
        dot.fill(qRgb(s[0] == 'r' ? 255 : 0, s[0] == 'r' ? 0 : 255, s[0] == 'y' ? 255 : 0));
        ASSERT_TRUE(dot.save(PathToQ(program + "dot_" + s + ".png")));
    }
    // Set before Begin so that the writer can find the icons it has to place beside the KML.
    SetProgramFolder(program);
    RouteDataHead head;
    head.routePath = folder + "rota.plt";
    const std::string kml = folder + "níveis.kml";
    {
        RouteDataWriter w;
        w.Begin(kml, head);
        const RoutePoint a{-22.1, -43.2, 30, true}, b{-22.3, -43.4, 35, true};
        const RouteRecordValues v{1, 2, -3, -107, 0, 0};
        w.WriteTrackPoint(a, true, false, v, 10);
        w.WriteTrackPoint(b, true, false, v, 10);
        w.EndTrack();
        // One placemark for each style, so that all three references can be looked for in the copy
        // and in the listing.
        w.WritePlacemark(-43.2f, -22.1f, 40, -110, 'r');
        w.WritePlacemark(-43.3f, -22.2f, 40, -90, 'g');
        w.WritePlacemark(-43.4f, -22.3f, 40, -100, 'y');
        std::string error;
        ASSERT_TRUE(w.Finish(error)) << error;
    }
    SetProgramFolder("");
    for (const char* s : {"r", "g", "y"})
        EXPECT_TRUE(QFile::exists(PathToQ(folder + "dot_" + s + ".png"))) << s;
    const std::string copy = folder + "cópia.kml";
    // ogr2ogr does not replace an existing output unless told to, so a copy left by an earlier run
    // is removed first.
    QFile::remove(PathToQ(copy));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GDAL_SKIP"), QStringLiteral("KML"));  // LIBKML reads it, not the plain reader
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable("ogr2ogr"), {"-f", "LIBKML", PathToQ(copy), PathToQ(kml)});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string back = test::ReadFileBytes(copy);
    for (const char* s : {"r", "g", "y"}) {
        SCOPED_TRACE(s);
        const size_t style = back.find(std::string("<Style id=\"") + s + "\">");
        ASSERT_NE(style, std::string::npos) << back;
        // The search for the icon stays inside this style's element; otherwise another style's
        // icon link could satisfy it.
        const size_t end = back.find("</Style>", style);
        EXPECT_NE(back.substr(style, end - style).find(std::string("<href>dot_") + s + ".png</href>"), std::string::npos)
            << back.substr(style, end - style);
        EXPECT_NE(back.find(std::string("<styleUrl>#") + s + "</styleUrl>"), std::string::npos);
    }
    std::string info;
    env.insert(QStringLiteral("GDAL_SKIP"), QStringLiteral("KML"));
    QProcess q;
    q.setProcessEnvironment(env);
    q.start(QStandardPaths::findExecutable("ogrinfo"), {"-ro", "-al", PathToQ(kml)});
    ASSERT_TRUE(q.waitForFinished(60000));
    info = q.readAllStandardOutput().toStdString();
    EXPECT_NE(info.find("using driver `LIBKML'"), std::string::npos) << info;
    // GDAL shows a reference to a shared style with "@", so the placemark's #r is listed as @r.
    for (const char* s : {"@r", "@g", "@y"}) EXPECT_NE(info.find(std::string("Style = ") + s), std::string::npos) << s;
}

// Outputs of many records go to the file in parts while they are made: the bytes are those of a
// short output written whole, the KML track in the altitude mode set before its end.
TEST(RouteDataWriter, LongOutputsKeepTheirBytes) {
    // The expected text is built in memory from the short pieces and compared as a whole, so a
    // part lost, doubled or out of order at a write boundary changes the result.
    const std::string folder = Folder();
    SetProgramFolder("/opt/vantrel/");
    RouteDataHead head;
    head.routePath = folder + "longa.plt";
    const RoutePoint a{-22.1, -43.2, 30.48, false};
    const RouteRecordValues v{1, 2, -3, -107, 0, 0};
    const std::string placemark = "<Placemark>\r\n<name>-110.0 dBm</name>\r\n<visibility>0</visibility><styleUrl>#r</styleUrl>\r\n"
                                  "<Point><coordinates>-43.2,-22.1,40.48 </coordinates></Point>\r\n</Placemark>\r\n";
    const int placemarks = 4000;  // about 700 kB
    for (const bool altitudes : {true, false}) {
        SCOPED_TRACE(altitudes);
        const std::string path = folder + (altitudes ? "alt.kml" : "chao.kml");
        RouteDataWriter w;
        w.Begin(path, head);
        w.WriteTrackPoint(a, true, false, v, 10);
        // The mode is set after a point has been written, although its element stands ahead of the
        // coordinates in the file. The writer therefore must not fix that element before EndTrack.
        // The coordinate itself stays 40.48 in both modes.
        w.SetFileAltitudes(altitudes);
        w.EndTrack();
        for (int i = 0; i < placemarks; ++i) w.WritePlacemark(-43.2f, -22.1f, 40.48f, -110, 'r');
        std::string error;
        ASSERT_TRUE(w.Finish(error)) << error;
        std::string expected = XmlHeader() + "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Percorrer cobertura</name>\r\n";
        for (const char* st : {"r", "g", "y"})
            expected += std::string("<Style id=\"") + st + "\"><IconStyle><Icon><href>dot_" + st + ".png</href></Icon></IconStyle></Style>\r\n";
        expected += "<Folder><name>longa.plt</name>\r\n<Placemark><name>Segment 1</name>\r\n"
                    "<Style><LineStyle><color>ffff0000</color><width>5</width></LineStyle></Style>\r\n"
                    "<LineString><altitudeMode>" + std::string(altitudes ? "absolute" : "relativeToGround") +
                    "</altitudeMode><coordinates>\r\n-43.2,-22.1,40.48 \r\n"
                    "</coordinates></LineString></Placemark></Folder><Folder><name>Data</name>\r\n";
        for (int i = 0; i < placemarks; ++i) expected += placemark;
        expected += "</Folder></Document></kml>\r\n";
        EXPECT_EQ(test::ReadFileBytes(path), expected);
    }
    SetProgramFolder("");
    // Text: the head of an output without records, then the records and their count.
    RouteDataWriter empty;
    empty.Begin(folder + "vazio.txt", head);
    std::string error;
    ASSERT_TRUE(empty.Finish(error)) << error;
    std::string expected = test::ReadFileBytes(folder + "vazio.txt");
    const std::string count = "N\xFAmero de registros\t";
    // The output without records ends with the count label, the digit 0 and a two-byte line end.
    // Cutting off the label and those 3 bytes leaves the bare head, onto which the long output's
    // records are then added.
    ASSERT_EQ(expected.substr(expected.size() - count.size() - 3), count + "0\r\n");
    expected.resize(expected.size() - count.size() - 3);
    RouteDataWriter w;
    w.Begin(folder + "longa.txt", head);
    const int records = 12000;  // about 800 kB
    for (int i = 0; i < records; ++i) w.WriteTrackPoint(a, true, false, v, 10);
    ASSERT_TRUE(w.Finish(error)) << error;
    // The point never moves, so the odometer stays at 0 and one formatted record serves for all
    // 12000.
    const std::string record = FormatTrackRecord(a, 0, v) + "\r\n";
    for (int i = 0; i < records; ++i) expected += record;
    expected += count + std::to_string(records) + "\r\n";
    EXPECT_EQ(test::ReadFileBytes(folder + "longa.txt"), expected);
}

TEST(RouteDataWriter, UnwritableFileGivesOneMessageAndNothingElse) {
    // A short output, and a long one that goes to the file in parts: the same message.
    std::string said[2];
    // Folder creates its own folder but not the two below it, so the file cannot be created.
    const std::string path = Folder() + "nao/existe/dados.txt";
    for (const int records : {1, 20000}) {
        RouteDataWriter w;
        w.Begin(path, RouteDataHead{});
        // The points are written without a check between them: the failure is to be reported by
        // Finish, also when the 20000 records have overrun what is kept in memory.
        for (int i = 0; i < records; ++i) w.WriteTrackPoint({-22.1, -43.2, 30.48, false}, true, false, {}, 10);
        std::string& error = said[records == 1 ? 0 : 1];
        EXPECT_FALSE(w.Finish(error));
        EXPECT_NE(error, "");
        EXPECT_FALSE(FileExists(path));
    }
    EXPECT_EQ(said[0], said[1]);
}

}  // namespace vantrel
