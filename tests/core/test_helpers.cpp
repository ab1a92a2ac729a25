#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cmath>
#include <sstream>

#include "core/helpers.h"
#include "testsupport.h"

using namespace vantrel;

TEST(PathHelpers, FolderAndFileNameTables) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } cases[] = {
        {"C:\\maps\\a.net", "C:\\maps\\", "a.net"},
        {" a.net ", "", "a.net"},
        {"C:", "C:", ""},
        {"a/b/c.zip", "a/b/", "c.zip"},
        {"C:\\maps\\", "C:\\maps\\", ""},
        {"  /home/u/x.net", "/home/u/", "x.net"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetPathFileName(c.path), c.name) << c.path;
    }
    EXPECT_EQ(NormalizePath("C:\\maps\\sub/a.net"), "C:/maps/sub/a.net");
}

TEST(TextHelpers, CommaEscapeSignedAndErrorText) {
    std::string t = "1,5;2,25";
    CommaToDot(t);
    EXPECT_EQ(t, "1.5;2.25");

    EXPECT_EQ(EscapeXml("a<b & 'c' > \"d\""), "a&lt;b &amp; &apos;c&apos; &gt; &quot;d&quot;");
    EXPECT_EQ(EscapeXml("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeXml("S\xE3o"), "S\xE3o");
    // Control characters XML cannot hold go; TAB, LF and CR stay.
    EXPECT_EQ(EscapeXml(std::string("a\x01" "b\x1B\tc\nd\re\x1F\x7F") + std::string(1, '\0') + "<"),
              "ab\tc\nd\re\x7F&lt;");

    EXPECT_EQ(FormatSigned(-3.5, "0.0"), "-3.5");
    EXPECT_EQ(FormatSigned(0, "0.00"), "0.00");
    EXPECT_EQ(FormatSigned(-0.001, "0.00"), "-0.00");
    EXPECT_EQ(FormatSigned(12.25, "000.0"), "012.2");

    EXPECT_FALSE(SystemErrorText(ENOENT).empty());
    EXPECT_EQ(SystemErrorText(987654), "");
}

// The reasons a user meets most read in Portuguese whatever the system's language (the suites
// run under the build machine's LANG, C.UTF-8 on CI); other numbers keep the system's text, and
// 0 or a negative number is no reason.
TEST(SystemErrorText, CommonReasonsInPortuguese) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {ENOSPC, "Não há espaço livre no disco"}, {EACCES, "Permissão negada"},
        {EPERM, "Operação não permitida"},        {ENOENT, "Arquivo ou pasta inexistente"},
        {EROFS, "Sistema de arquivos somente para leitura"}, {EISDIR, "É uma pasta"},
        {ENOTDIR, "Não é uma pasta"},             {EEXIST, "O arquivo já existe"},
        {EDQUOT, "Cota de disco excedida"},       {EFBIG, "Arquivo grande demais"},
        {EIO, "Erro de entrada e saída"},         {ENAMETOOLONG, "Nome de arquivo longo demais"},
        {EBUSY, "Dispositivo ou recurso ocupado"}, {ECONNREFUSED, "Conexão recusada"},
        {ETIMEDOUT, "Tempo de conexão esgotado"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LangToUtf8(SystemErrorText(c.code)), c.text);
        EXPECT_EQ(LangToUtf8(SystemErrorText(c.code)).find("No "), std::string::npos);
    }
    EXPECT_EQ(SystemErrorText(0), "");
    EXPECT_EQ(SystemErrorText(-1), "");
    EXPECT_EQ(SystemErrorText(9999), "");
    EXPECT_FALSE(SystemErrorText(ENOEXEC).empty()) << "the system's text for the others";
}

TEST(WildcardMatch, StarQuestionAndCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"A.ico", "*.ICO", true}, {"abc", "a?c", true},   {"abc", "a*", true},  {"abc", "*d", false},
        {"", "*", true},          {"x", "", false},       {"a.b.c", "*.c", true}, {"ab", "a?c", false},
        {"Mapa\xC3\xA9.net", "MAPA\xC3\x89*", true},  // UTF-8 names fold accents too
    };
    for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

TEST(ListFiles, OrdinaryFilesSortedWithoutRegardToCase) {
    const std::string dir = test::TempDir() + "/icons";
    for (const char* n : {"b.ico", "A.ico", "c.txt", ".hidden.ico", "C.ICO"}) test::WriteFileBytes(dir + "/" + n, "x");
    QDir().mkpath(QString::fromStdString(dir + "/sub.ico"));

    std::vector<std::string> names;
    ASSERT_EQ(ListFiles(dir, "*.ico", names, false), 3);
    EXPECT_EQ(names, (std::vector<std::string>{"", "A.ico", "b.ico", "C.ICO"}));

    ASSERT_EQ(ListFiles(dir + "/", "?.ico", names, true), 3);
    EXPECT_EQ(names[1], dir + "/A.ico");
    EXPECT_EQ(names[3], dir + "/C.ICO");

    // Nothing matches: the names stay, 0 is returned.
    EXPECT_EQ(ListFiles(dir, "*.bmp", names, false), 0);
    EXPECT_EQ(names.size(), 4u);
    EXPECT_EQ(ListFiles(dir + "/missing", "*", names, false), 0);
}

TEST(FindFileNoCase, FoldersAndNamesInAnyCase) {
    const std::string root = test::TempDir() + "/CaseRoot";
    ASSERT_TRUE(test::WriteFileBytes(root + "/Sub/Colors.DAT", "c"));
    EXPECT_EQ(FindFileNoCase(root + "/Sub/Colors.DAT"), root + "/Sub/Colors.DAT");
    EXPECT_EQ(FindFileNoCase(test::TempDir() + "/caseroot/SUB/colors.dat"), root + "/Sub/Colors.DAT");
    EXPECT_EQ(FindFileNoCase(test::TempDir() + "\\caseroot\\sub\\COLORS.dat"), root + "/Sub/Colors.DAT");
    EXPECT_EQ(FindFileNoCase(test::TempDir() + "/caseroot/sub"), root + "/Sub");
    EXPECT_EQ(FindFileNoCase(test::TempDir() + "/caseroot/sub/none.dat"), "");
    EXPECT_EQ(FindFileNoCase(""), "");
}

TEST(Angles, AngleDegArcSinTable) {
    struct Case {
        double x, y, deg;
    } cases[] = {{1, 1, 45}, {-1, 0, 180}, {0, -1, 270}, {0, 0, 0}, {1, 0, 0}, {0, 1, 90}, {-1, -1, 225}, {1, -1, 315}};
    for (const Case& c : cases) EXPECT_NEAR(AngleDeg(c.x, c.y), c.deg, 1e-9) << c.x << "," << c.y;
    EXPECT_LT(AngleDeg(1, -1e-18), 360.0);
    EXPECT_NEAR(ArcSin(0.5), std::asin(0.5), 1e-12);
    EXPECT_NEAR(ArcSin(-0.3), std::asin(-0.3), 1e-12);
    EXPECT_NEAR(ArcSin(1), 2 * std::atan(1 / 1.001), 1e-12);
    EXPECT_LT(ArcSin(1), kPi / 2);
    EXPECT_TRUE(std::isfinite(ArcSin(1.0000001)));
}

TEST(Angles, DestinationPointAcrossTheAntimeridianAndAtPoles) {
    float lat2 = -999, lon2 = -999;
    ASSERT_TRUE(DestinationPoint(0, 179.5, 111.13, 90, lat2, lon2));
    EXPECT_NEAR(lon2, -179.5, 0.001);
    EXPECT_NEAR(lat2, 0, 1e-6);

    // One degree of arc on the 6367 km sphere is 6367·π/180 km.
    const double oneDegKm = kSphereRadiusKm * kDegToRad;
    ASSERT_TRUE(DestinationPoint(10, 20, oneDegKm, 0, lat2, lon2));
    EXPECT_NEAR(lat2, 11, 1e-5);
    EXPECT_NEAR(lon2, 20, 1e-5);
    ASSERT_TRUE(DestinationPoint(-45, -170, oneDegKm, 180, lat2, lon2));
    EXPECT_NEAR(lat2, -46, 1e-5);
    EXPECT_NEAR(lon2, -170, 1e-4);
    // West across the antimeridian from the other side.
    ASSERT_TRUE(DestinationPoint(0, -179.5, oneDegKm, 270, lat2, lon2));
    EXPECT_NEAR(lon2, 179.5, 1e-4);

    lat2 = 1.5f;
    lon2 = 2.5f;
    EXPECT_FALSE(DestinationPoint(90, 0, 111.13, 90, lat2, lon2));
    EXPECT_FALSE(DestinationPoint(-90, 10, 50, 0, lat2, lon2));
    EXPECT_FALSE(DestinationPoint(std::nan(""), 0, 10, 0, lat2, lon2));
    EXPECT_EQ(lat2, 1.5f);
    EXPECT_EQ(lon2, 2.5f);
}

namespace {

// Reads one line of bytes into fields 1..10, returning the count.
int ReadOne(const std::string& bytes, int code, std::vector<std::string>& f, int lower = 1, int upper = 10) {
    std::istringstream in(bytes);
    return ReadDelimitedLine(in, f, lower, upper, code);
}

}  // namespace

TEST(ReadDelimitedLine, QuotesSeparatorsAndBounds) {
    std::vector<std::string> f(11, "junk");
    const std::string line = "alpha,\"b,c\",\"say \"\"hi\"\"\",\n";
    ASSERT_EQ(ReadOne(line, sep::Comma, f), 4);
    EXPECT_EQ(f[1], "alpha");
    EXPECT_EQ(f[2], "b,c");
    EXPECT_EQ(f[3], "say \"hi\"");
    EXPECT_EQ(f[4], "");
    EXPECT_EQ(f[5], "") << "fields beyond the line are cleared";

    ASSERT_EQ(ReadOne(line, sep::Tab, f), 1);
    EXPECT_EQ(f[1], "alpha,\"b,c\",\"say \"\"hi\"\"\",");

    ASSERT_EQ(ReadOne("1,2,3,4,5,6,7,8,9,10,11,12", sep::Comma, f), 10);
    EXPECT_EQ(f[10], "10");

    std::vector<std::string> g;
    ASSERT_EQ(ReadOne("x,\"y\"\r\n", sep::Comma, g), 2);
    EXPECT_EQ(g, (std::vector<std::string>{"", "x", "y", "", "", "", "", "", "", "", ""}));

    ASSERT_EQ(ReadOne("\n", sep::Comma, f), 0);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(f[k], "");
    EXPECT_EQ(ReadOne("", sep::Comma, f), 0);

    ASSERT_EQ(ReadOne("1,5;2", sep::Semicolon, f), 2);
    EXPECT_EQ(f[1], "1,5");
    EXPECT_EQ(f[2], "2");

    ASSERT_EQ(ReadOne("a\t\"b\"\tc;d", sep::Tab, f), 3);
    EXPECT_EQ(f[2], "\"b\"") << "TAB lines keep quotes";
    EXPECT_EQ(f[3], "c;d");

    // "" becomes empty, """" one quote; a quoted separator on a ";" line stays.
    ASSERT_EQ(ReadOne("\"\";\"\"\"\";\"a;b\"", sep::Semicolon, f), 3);
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[2], "\"");
    EXPECT_EQ(f[3], "a;b");

    // Other lower bounds, and bounds that make no range.
    ASSERT_EQ(ReadOne("p,q,r", sep::Comma, f, 0, 1), 2);
    EXPECT_EQ(f[0], "p");
    EXPECT_EQ(f[1], "q");
    EXPECT_EQ(ReadOne("p,q", sep::Comma, f, 3, 2), 0);
    EXPECT_EQ(ReadOne("p,q", sep::Comma, f, -1, 2), 0);
}

TEST(ReadDelimitedLine, SuccessiveLinesOfAFile) {
    const std::string path = test::TempDir() + "/lines.csv";
    // Three lines written by hand: CR LF, a quoted field over a separator, last line without LF.
    ASSERT_TRUE(test::WriteFileBytes(path, "name,lat\r\n\"S\xE3o Paulo, SP\",-23.5\r\n\nlast,1"));
    QFile file;
    ASSERT_TRUE(OpenBinaryIfExists(file, path));
    std::vector<std::string> f;
    EXPECT_EQ(ReadDelimitedLine(file, f, 1, 5, sep::Comma), 2);
    EXPECT_EQ(f[2], "lat");
    EXPECT_EQ(ReadDelimitedLine(file, f, 1, 5, sep::Comma), 2);
    EXPECT_EQ(f[1], "S\xE3o Paulo, SP");
    EXPECT_EQ(f[2], "-23.5");
    EXPECT_EQ(ReadDelimitedLine(file, f, 1, 5, sep::Comma), 0);
    EXPECT_EQ(ReadDelimitedLine(file, f, 1, 5, sep::Comma), 2);
    EXPECT_EQ(f[1], "last");
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(ReadDelimitedLine(file, f, 1, 5, sep::Comma), 0);

    QFile none;
    EXPECT_FALSE(OpenBinaryIfExists(none, test::TempDir() + "/none.csv"));
    EXPECT_FALSE(none.isOpen());
    EXPECT_EQ(ReadDelimitedLine(none, f, 1, 5, sep::Comma), 0) << "a closed file reads nothing";
}

TEST(Angles, DestinationPointsUpToThePoles) {
    // GeodSolve -e 6367000 0 (GeographicLib on the 6367 km sphere): lat1 lon1 azi1 s12 -> lat2 lon2.
    struct Case {
        double lat, lon, azi, km, lat2, lon2;
    } cases[] = {
        {45, -100, 0, 5000, 89.99432975740719, -100},
        {89.9, 0, 0, 100, 89.20011340485185, 180},
        {-89.5, 30, 180, 200, -88.70022680970371, -150},
        {-80, 10, 180, 1110, -89.98874120614440, 10},
        {89.99, 50, 90, 5, 89.95390781313756, 127.46966581167923},
        {88, -120, 30, 400, 87.88192910579164, 1.85815212802063},
        {-88.5, 150, 200, 300, -88.61168553069425, 11.67445789774834},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.azi) + " " + std::to_string(c.km));
        float lat2 = 0, lon2 = 0;
        ASSERT_TRUE(DestinationPoint(c.lat, c.lon, c.km, c.azi, lat2, lon2));
        // Metres between the two points on the sphere.
        const double p1 = lat2 * kDegToRad, p2 = c.lat2 * kDegToRad, dl = (lon2 - c.lon2) * kDegToRad;
        const double h = std::pow(std::sin((p2 - p1) / 2), 2) + std::cos(p1) * std::cos(p2) * std::pow(std::sin(dl / 2), 2);
        EXPECT_LT(2 * std::asin(std::sqrt(h)) * kSphereRadiusKm * 1000, 1.0) << lat2 << " " << lon2;
    }
    float lat2 = 0, lon2 = 0;
    ASSERT_TRUE(DestinationPoint(45, -100, 5000, 0, lat2, lon2));
    EXPECT_NEAR(lat2, 89.9943, 1e-4);
}
