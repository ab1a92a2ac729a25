#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "regionallocale.h"
#include "core/busy.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "nethost.h"
#include "network/netcsv.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;

namespace {

std::string Padded(const std::string& s, size_t width) { return FixedWidthText(s, width); }

// A fresh folder for one test's files.
std::string NewFolder() {
    static int n = 0;
    const std::string f = test::TempDir() + "/csv" + std::to_string(++n) + "/";
    QDir().mkpath(QString::fromStdString(f));
    return f;
}

// Lines of a file split at CR LF (the last, empty piece after the final CR LF dropped).
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < bytes.size()) {
        const size_t e = bytes.find("\r\n", pos);
        if (e == std::string::npos) {
            out.push_back(bytes.substr(pos));
            break;
        }
        out.push_back(bytes.substr(pos, e - pos));
        pos = e + 2;
    }
    return out;
}

// Writes lines with CR LF line ends.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& l : lines) bytes += l + "\r\n";
    ASSERT_TRUE(test::WriteFileBytes(path, bytes));
}

// Sets the regional number format for one scope.
using ScopedLocale = test::RegionalLocaleScope;

// 3 networks, 4 units, 2 systems with values in every kind of field.
NetworkData SampleNetwork() {
    NetworkData d;
    d.Tables = MakeNetTables(3, 4, 2);
    NetworkTables& t = d.Tables;
    UnitRecord& u1 = t.Units[1];
    u1.Name = Padded("Base \"Norte\"", 20);
    u1.Lat = -23.5f;
    u1.Lon = -46.625f;
    u1.Elev = 760.5f;
    u1.ForeColor = 0xFFFF;
    u1.Style = 0x8A;
    u1.BackColor = 0x123456;
    u1.Locked = 255;
    u1.Flags = 1 | 0x40;  // bit 6 is not kept by the CSV form
    EncodeIconNumber(300, u1.Flags, t.UnitIconByte[1]);
    u1.Flags |= 0x40;
    t.UnitText[1] = "linha 1\rlinha 2";
    UnitRecord& u2 = t.Units[2];
    u2.Name = Padded("Alfa; Beta, Gama", 20);
    u2.Lat = -22.75f;
    u2.Lon = -43.25f;
    u2.Elev = 12;
    u2.Flags = 0;
    EncodeIconNumber(0, u2.Flags, t.UnitIconByte[2]);
    UnitRecord& u3 = t.Units[3];  // at (0, 0): not written
    u3.Name = Padded("Fantasma", 20);
    u3.Style = 5;
    t.UnitText[3] = "some";
    UnitRecord& u4 = t.Units[4];
    u4.Lat = -22;
    u4.Lon = -45;
    u4.Elev = 1200.25f;

    SystemRecord& s2 = t.Systems[2];
    s2.Name = Padded("Sistema \"UHF\"", 30);
    s2.TxPowerW = 25;
    s2.LineLossDb = 1.5f;
    s2.AntGainDbi = 6.25f;
    s2.AntHeightM = 12;
    s2.RxThresholdDbm = -110.5f;
    t.SystemLossPerM[2] = 0.125f;
    t.SystemAntenna[2] = "Yagi6.ant";

    NetRecord& n1 = t.Nets[1];
    n1.Name = Padded("Rede; Sul, \"A\"", 30);
    n1.Flags = static_cast<int16_t>(NetVisibleFlag | 1 | 0x200);  // bit 9 is not kept
    n1.MaxHops = 3;
    t.NetUrbanTree[1] = 12.5;
    NetRecord& n2 = t.Nets[2];
    n2.Flags = 2;
    n2.MinFx = 450.125f;
    n2.MaxFx = 470;
    n2.Polarization = 0;
    n2.StatMode = 101;
    n2.PctTime = 90;

    // Network 1: unit 1 pointed (45.5 degrees, tilt -2), unit 2 aimed at unit 4 (its tilt is lost).
    t.NetRole(1, 1) = 128;
    t.NetSystem(1, 1) = 2;
    t.NetAntAzt(1, 1) = 455;
    t.NetAntElv(1, 1) = -20;
    t.NetRole(1, 2) = 128 + 1;
    t.NetAntAzt(1, 2) = 10004;
    t.NetAntElv(1, 2) = 50;
    // Network 2: unit 4 with azimuth 0 and tilt -2 (the tilt is lost), a height override.
    t.NetRole(2, 4) = 128 + 2;
    t.NetSystem(2, 4) = 2;
    t.NetAntElv(2, 4) = -20;
    t.NetAntHeight(2, 4) = 30;
    // Network 3 has no member; a non-member cell with system 2 comes back with system 1.
    t.NetSystem(3, 3) = 2;

    PlotSettings& p = d.Plot;
    p.DMax = 75.5f;
    p.DMin = 0.5f;
    p.AztMin = 10;
    p.AztMax = 350;
    p.AztInc = 0.25f;
    p.AntAzt = 45;
    p.Area = 5;
    p.ColorArea = 0xFFFF;
    p.Contour = 2;
    p.ColorContour = 0xFF;
    p.ThresholdMode = 1;
    p.VisualColor = 0xFFFF;
    p.SensorH = 1.5f;
    p.TargetH = 10;
    p.AntName = Padded("sample", 20);
    p.Threshold = -95;
    d.TwoRayMode = 2;
    return d;
}

// What reading the sample back gives, started from start: the losses of the CSV form applied.
NetworkData SampleAsRead(const NetworkData& start) {
    NetworkData d = SampleNetwork();
    NetworkTables& t = d.Tables;
    const NetworkTables fresh = MakeNetTables(3, 4, 2);
    // A unit at (0, 0) has no row: it keeps the defaults.
    t.Units[3] = fresh.Units[3];
    t.UnitText[3] = fresh.UnitText[3];
    t.UnitIconByte[3] = fresh.UnitIconByte[3];
    // A line break becomes the two characters "\n".
    t.UnitText[1] = "linha 1\\nlinha 2";
    // Units keep bit 0 and the icon page bits, networks bit 8 and the topology byte.
    t.Units[1].Flags &= 7;
    t.Nets[1].Flags &= 0x1FF;
    // Every member comes back with the antenna height it used as an explicit override.
    t.NetAntHeight(1, 1) = 12;
    t.NetAntHeight(1, 2) = 2;
    // No tilt for an aimed antenna or an azimuth of 0.
    t.NetAntElv(1, 2) = 0;
    t.NetAntElv(2, 4) = 0;
    // Non-member cells come back with system 1.
    t.NetSystem(3, 3) = 1;
    // Plot fields without a column are left as they were.
    d.Plot.AntName = start.Plot.AntName;
    d.Plot.Threshold = start.Plot.Threshold;
    return d;
}

NetworkData StartNetwork() {
    NetworkData s;
    s.Tables = MakeNetTables(1, 1, 1);
    s.Plot.AntName = Padded("kept", 20);
    s.Plot.Threshold = -77;
    return s;
}

const CsvNetworkExtras kExtras{"Serra Alta.map", {"/mapas/Foto Um.PNG"}, "/dados/landheight.dat"};

// Writes the sample's five files under folder with the separator and decimal point given.
CsvNetworkFiles WriteSample(const std::string& folder, char separator, char decimalPoint) {
    CsvNetworkFiles f = SerializeCsvNetwork(SampleNetwork(), kExtras, folder + "Rede.csv", separator, decimalPoint);
    EXPECT_TRUE(test::WriteFileBytes(f.mainPath, f.main));
    EXPECT_TRUE(test::WriteFileBytes(f.networkPath, f.network));
    EXPECT_TRUE(test::WriteFileBytes(f.unitPath, f.unit));
    EXPECT_TRUE(test::WriteFileBytes(f.systemPath, f.system));
    EXPECT_TRUE(test::WriteFileBytes(f.netDataPath, f.netData));
    return f;
}

const std::string kHead = "\"t\"\r\n\"$Version\"\r\n\"4000\"\r\n\";\"\r\n";

}  // namespace

TEST(CsvText, QuotingEscapingAndKeywords) {
    EXPECT_EQ(CsvQuote("  a \"b\" c  "), "\"a \"\"b\"\" c\"");
    EXPECT_EQ(CsvQuote(""), "\"\"");
    EXPECT_EQ(CsvQuote("   "), "\"\"");
    EXPECT_EQ(UnitTextEscapedOf(" um\rdois\n\ttres ", 0), "\"um\\ndoistres\"");
    EXPECT_EQ(UnitTextEscapedOf(" um\rdois ", 1), "um\\ndois");
    EXPECT_EQ(UnitTextEscapedOf(" um\rdois ", 2), "um\r\ndois");
    EXPECT_EQ(UnitTextEscapedOf("S\xE3o \"x\"", 0), "\"S\xE3o \"\"x\"\"\"");
    EXPECT_EQ(NetKeyword(1), "$Version");
    EXPECT_EQ(NetKeyword(15), "$NetAntElv");
    EXPECT_EQ(NetKeyword(0), "");
    EXPECT_EQ(NetKeyword(16), "");
    EXPECT_EQ(FindNetKeyword("$VERSION"), 1);
    EXPECT_EQ(FindNetKeyword("$netantazt "), 14);
    EXPECT_EQ(FindNetKeyword(" $version "), 0);  // the caller trims first
    EXPECT_EQ(FindNetKeyword("$Foo"), 0);
    EXPECT_EQ(FindNetKeyword("Version"), 0);
    EXPECT_EQ(FindNetKeyword(""), 0);
}

TEST(CsvWrite, SemicolonAndDecimalCommaLayout) {
    // The main program's files name it first; a window of another suite may have loaded the
    // language as the path viewer.
    struct TitleGuard {
        std::string kept = AppTitle;
        ~TitleGuard() { AppTitle = kept; }
    } guard;
    AppTitle = "Vantrel";
    const std::string folder = NewFolder();
    const CsvNetworkFiles f = WriteSample(folder, ';', ',');
    const auto main = Lines(f.main);
    ASSERT_EQ(main.size(), 15u);
    EXPECT_EQ(main[0], "\"Vantrel\"");
    EXPECT_EQ(main[1], "\"$Version\"");
    EXPECT_EQ(main[2], "\"4000\"");
    EXPECT_EQ(main[3], "\";\"");
    EXPECT_EQ(main[5], "\"Serra Alta.map\"");
    EXPECT_EQ(main[7], "\"/mapas/Foto Um.PNG\"");
    EXPECT_EQ(main[10], "\"$Include\"");
    EXPECT_EQ(main[11], "\"" + folder + "Rede_Network.csv\"");
    EXPECT_EQ(main[14], "\"" + folder + "Rede_NetData.csv\"");

    const auto net = Lines(f.network);
    EXPECT_EQ(net[3], "\"2\";\"AF\";\"B5\";\"81\"");
    EXPECT_EQ(net[6], "\"45\";\"5\";\"FFFF\";\"2\";\"FF\";\"0,5\";\"75,5\";\"10\";\"350\";\"0,25\";\"1\";\"FFFF\";"
                      "\"1,5\";\"10\"");
    EXPECT_EQ(net[9], "\"3\";\"4\";\"2\"");
    EXPECT_EQ(net[11], "\"1\";\"Rede; Sul, \"\"A\"\"\";\"1\";\"144\";\"148\";\"301\";\"0,005\";\"15\";\"1\";\"5\";"
                       "\"0\";\"50\";\"50\";\"70\";\"1\";\"3\";\"12,5\"");
    EXPECT_EQ(net[12].rfind("\"2\";\"Rede  2\";\"0\";\"450,125\";\"470\";", 0), 0u) << net[12];

    const auto unit = Lines(f.unit);
    ASSERT_EQ(unit.size(), 6u);  // title, keyword, headings, units 1, 2 and 4
    EXPECT_EQ(unit[3], "\"1\";\"Base \"\"Norte\"\"\";\"1\";\"-23,5\";\"-46,625\";\"760,5\";\"300\";\"FFFF\";\"138\";"
                       "\"123456\";\"linha 1\\nlinha 2\";\"255\"");
    EXPECT_EQ(unit[4].rfind("\"2\";\"Alfa; Beta, Gama\";\"0\";\"-22,75\";\"-43,25\";\"12\";\"0\";", 0), 0u) << unit[4];
    EXPECT_EQ(unit[5].rfind("\"4\";", 0), 0u);

    const auto sys = Lines(f.system);
    EXPECT_EQ(sys[3], "\"1\";\"Sistema   1\";\"10\";\"0,5\";\"0\";\"omni.ant\";\"2\";\"2\";\"-107\"");
    EXPECT_EQ(sys[4], "\"2\";\"Sistema \"\"UHF\"\"\";\"25\";\"1,5\";\"0,125\";\"Yagi6.ant\";\"6,25\";\"12\";\"-110,5\"");

    const std::vector<std::string> member = {
        "\"Vantrel\"",
        "\"$NetRole\"",      "\"Net/Unit\";\"1\";\"2\";\"4\"", "\"1\";\"1\";\"2\";", "\"2\";;;\"3\"",
        "\"$NetSystem\"",    "\"Net/Unit\";\"1\";\"2\";\"4\"", "\"1\";\"2\";\"1\";", "\"2\";;;\"2\"",
        "\"$NetAntHeight\"", "\"Net/Unit\";\"1\";\"2\";\"4\"", "\"1\";\"12\";\"2\";", "\"2\";;;\"30\"",
        "\"$NetAntAzt\"",    "\"Net/Unit\";\"1\";\"2\";\"4\"", "\"1\";\"45,5\";\"U4\";\"\"", "\"2\";\"\";\"\";\"\"",
        "\"$NetAntElv\"",    "\"Net/Unit\";\"1\";\"2\";\"4\"", "\"1\";\"-2\";\"U4\";\"\"", "\"2\";\"\";\"\";\"\""};
    EXPECT_EQ(Lines(f.netData), member);
    EXPECT_EQ(f.netData.substr(f.netData.size() - 2), "\r\n");
}

TEST(CsvRoundTrip, DecimalCommaAndDotLocalesGiveTheSameTables) {
    test::ScopedNetHost h;
    h.host.pictures = kExtras.pictures;
    h.host.landHeightPath = kExtras.landHeightPath;
    const NetworkData start = StartNetwork();
    const NetworkData expected = SampleAsRead(start);
    NetworkData saved = TheNetwork;

    std::vector<NetworkData> reads;
    const std::pair<QLocale, std::string> runs[] = {{QLocale(QLocale::Portuguese, QLocale::Brazil), ";"},
                                                    {QLocale(QLocale::Portuguese, QLocale::Brazil), ","},
                                                    {QLocale::c(), ","},
                                                    {QLocale(QLocale::English, QLocale::UnitedStates), ";"}};
    for (const auto& [locale, separator] : runs) {
        ScopedLocale scoped(locale);
        const std::string folder = NewFolder();
        TheNetwork = SampleNetwork();
        NetHost().SetMapFileName(kExtras.mapFileName);
        SetCsvSeparatorDialog([s = separator] { CsvSeparator = s; });
        ASSERT_EQ(WriteCsvNetwork(folder + "Rede.csv"), CsvWriteResult::Written);
        SetCsvSeparatorDialog(nullptr);
        EXPECT_EQ(NetFileName, folder + "Rede.csv");
        const std::string net = test::ReadFileBytes(folder + "Rede_Network.csv");
        const bool comma = locale.decimalPoint() == ",";
        EXPECT_NE(net.find(comma ? "\"0,005\"" : "\"0.005\""), std::string::npos) << net;

        CsvNetworkContents out;
        std::string error;
        ASSERT_TRUE(ParseCsvNetwork(folder + "Rede.csv", start, out, error)) << error;
        EXPECT_EQ(out.mapFileName, kExtras.mapFileName);
        EXPECT_EQ(out.landHeightPath, kExtras.landHeightPath);
        EXPECT_EQ(out.pictures, kExtras.pictures);  // case kept
        reads.push_back(out.data);
    }
    for (size_t i = 0; i < reads.size(); ++i) {
        EXPECT_EQ(reads[i].Tables.Units, expected.Tables.Units) << i;
        EXPECT_EQ(reads[i].Tables.Nets, expected.Tables.Nets) << i;
        EXPECT_EQ(reads[i].Tables.Systems, expected.Tables.Systems) << i;
        EXPECT_EQ(reads[i].Tables.NetAntHeight, expected.Tables.NetAntHeight) << i;
        EXPECT_EQ(reads[i].Tables.NetAntElv, expected.Tables.NetAntElv) << i;
        EXPECT_EQ(reads[i].Plot, expected.Plot) << i;
        EXPECT_TRUE(reads[i] == expected) << i;
    }
    TheNetwork = saved;
}

TEST(CsvRead, FilesWrittenByHandInEveryAcceptedForm) {
    const std::string folder = NewFolder();
    // The table paths name another folder: they are found by name beside the main file.
    WriteLines(folder + "hand.csv", {"\"Outro programa\"", " $VERSION ", "\"4000.0\"", "\";\"", "\"$map\"",
                                     "\"Serra.map\"", "\"$Picture\"", "\"Foto1.PNG\"", "\"\"", "\"$Land\"", "\"\"",
                                     "\"$Include\"", "\"C:\\antigo\\hand_Network.csv\"", "\"/longe/HAND_unit.csv\"",
                                     "\"hand_System.csv\"", "\"hand_NetData.csv\"", "\"/nao/existe.csv\""});
    WriteLines(folder + "hand_Network.csv",
               {"\"t\"", "\"$Style\"", "\"a\";\"b\";\"c\";\"d\"", "\"1\";\"ff\";\"0\";\"80\"", "\"$Coverage\"",
                "\"h\"", "\"12,5\";\"1\";\"FFFF\";\"0\";\"1FF0000\";\"0,5\";\"60\";\"0\";\"360\";\"1,5\";\"2\";\"FF00\";"
                "\"2\";\"1e1\"",
                "\"$Net\"", "\"Nbr nets\";\"Nbr units\";\"Nbr systems\"", "\"2\";\"6\";\"3\"", "\"h\"",
                "\"1\";\"Rede A\";\"1\";\"144,5\";\"148\";\"301\";\"0,005\";\"15\";\"1\";\"5\";\"0\";\"50\";\"50\";"
                "\"70\";\"1\";\"2\";\"7,25\"",
                "\"2\";\"Curta\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\"",
                "\"0\";\"Zero\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\""});
    WriteLines(folder + "hand_Unit.csv",
               {"\"t\"", "\"$Unit\"", "\"h\"",
                "\"2\";\"Alfa\";\"1\";\"-23,5\";\"-46,25\";\"700\";\"257\";\"FF\";\"3\";\"0\";\"a;b \"\"c\"\"\";\"0\"",
                "\"$Foo\";\"x\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\";\"1\""});
    WriteLines(folder + "hand_System.csv",
               {"\"t\"", "\"$System\"", "\"h\"", "\"1\";\"Sis\";\"10\";\"0,5\";\"0,1\";\"OMNI.ANT\";\"2\";\"3\";\"-100\"",
                "\"3\";\"X\";\"5\";\"1\";\"0\";\" Dipolo,2.ANT \";\"0\";\"10\";\"-90\""});
    // Header: unit 2, an empty column, unit 5. Each value stays under its own header column.
    WriteLines(folder + "hand_NetData.csv",
               {"\"t\"", "\"$NetRole\"", "\"Net/Unit\";\"2\";;\"5\"", "\"1\";\"1\";\"9\";\"3\"", "\"2\";\"2\"",
                "\"$NetSystem\"", "\"Net/Unit\";\"2\";;\"5\"", "\"1\";\"2\";;\"3\"", "\"$NetAntHeight\"", "\"x\"",
                "\"1\";\"15,5\";;\"\"", "\"$NetAntAzt\"", "\"x\"", "\"1\";\"u5\";;\"45,5\"", "\"$NetAntElv\"", "\"x\"",
                "\"1\";\"U5\";;\"-2,5\""});

    CsvNetworkContents out;
    std::string error;
    ASSERT_TRUE(ParseCsvNetwork(folder + "HAND.CSV", StartNetwork(), out, error)) << error;
    const NetworkData& d = out.data;
    const NetworkTables& t = d.Tables;
    EXPECT_EQ(out.mapFileName, "Serra.map");
    EXPECT_EQ(out.pictures, std::vector<std::string>{"Foto1.PNG"});
    EXPECT_FALSE(out.landHeightPath.has_value());  // an empty field names nothing
    EXPECT_EQ(d.TwoRayMode, 1);
    EXPECT_EQ(d.NetStyle, (std::array<uint8_t, 3>{255, 0, 128}));
    EXPECT_EQ(d.Plot.AntAzt, 12.5f);
    EXPECT_EQ(d.Plot.ColorContour, 0xFF0000);  // low 24 bits
    EXPECT_EQ(d.Plot.VisualColor, 0xFF00);
    EXPECT_EQ(d.Plot.AztInc, 1.5f);
    EXPECT_EQ(d.Plot.TargetH, 10);
    EXPECT_EQ(d.Plot.AntName, Padded("kept", 20));
    ASSERT_EQ(t.NetCount(), 2);
    ASSERT_EQ(t.UnitCount(), 6);
    ASSERT_EQ(t.SystemCount(), 3);
    EXPECT_EQ(t.Nets[1].Name, Padded("Rede A", 30));
    EXPECT_EQ(t.Nets[1].Flags, NetVisibleFlag + 1);
    EXPECT_EQ(t.Nets[1].MinFx, 144.5f);
    EXPECT_EQ(t.Nets[1].MaxHops, 2);
    EXPECT_EQ(t.NetUrbanTree[1], 7.25);
    EXPECT_EQ(t.Nets[2].Name, MakeNetTables(2, 6, 3).Nets[2].Name);  // its short row was ignored
    EXPECT_EQ(t.Units[2].Name, Padded("Alfa", 20));
    EXPECT_EQ(t.Units[2].Lat, -23.5f);
    EXPECT_EQ(t.Units[2].Lon, -46.25f);
    EXPECT_EQ(IconNumber(t.Units[2].Flags, t.UnitIconByte[2]), 257);
    EXPECT_EQ(t.Units[2].Flags & 1, 1);
    EXPECT_EQ(t.Units[2].Style, 3);
    EXPECT_EQ(t.UnitText[2], "a;b \"c\"");
    EXPECT_EQ(t.SystemAntenna[1], "");
    EXPECT_FLOAT_EQ(t.SystemLossPerM[1], 0.1f);
    EXPECT_EQ(t.SystemAntenna[3], "Dipolo,2.ANT");
    EXPECT_EQ(t.Systems[3].AntHeightM, 10);
    EXPECT_EQ(t.NetRole(1, 2), 128);
    EXPECT_EQ(t.NetRole(1, 5), 128 + 2);
    EXPECT_EQ(t.NetRole(2, 2), 0);  // short row ignored
    EXPECT_EQ(t.NetSystem(1, 2), 2);
    EXPECT_EQ(t.NetSystem(1, 5), 3);
    EXPECT_EQ(t.NetAntHeight(1, 2), 15.5f);
    EXPECT_EQ(t.NetAntHeight(1, 5), 0);
    EXPECT_EQ(t.NetAntAzt(1, 2), 10005);
    EXPECT_EQ(t.NetAntAzt(1, 5), 455);
    EXPECT_EQ(t.NetAntElv(1, 2), 0);
    EXPECT_EQ(t.NetAntElv(1, 5), -25);
}

TEST(CsvRead, FileWithoutKeywordsChangesNothing) {
    const std::string folder = NewFolder();
    WriteLines(folder + "vazio.csv", {"\"nada\"", "\"1\";\"2\""});
    CsvNetworkContents out;
    std::string error;
    const NetworkData start = StartNetwork();
    ASSERT_TRUE(ParseCsvNetwork(folder + "vazio.csv", start, out, error));
    EXPECT_TRUE(out.data == start);
    EXPECT_FALSE(out.mapFileName.has_value());
}

TEST(CsvRead, BadSetsStopWithAMessageAndLeaveTheNetwork) {
    test::ScopedNetHost h;
    struct Case {
        const char* what;
        std::string main;     // after the title line
        std::string table;    // the included file "<name>_T.csv" ("" none)
        const char* message;  // part of the message (UTF-8)
    };
    const std::string inc = "\"$Include\"\r\n\"T.csv\"\r\n";
    const std::string sizes = "\"$Net\"\r\n\"h\"\r\n\"2\";\"3\";\"2\"\r\n";
    const Case cases[] = {
        {"version 3000", "\"$Version\"\r\n\"3000\"\r\n" + inc, sizes, "Versão"},
        {"table file alone", "\"$Unit\"\r\n\"h\"\r\n", "", "$Version"},
        {"unit row outside", kHead + inc,
         sizes + "\"$Unit\"\r\n\"h\"\r\n\"4\";\"a\";\"1\";\"1\";\"1\";\"1\";\"0\";\"0\";\"0\";\"0\";\"\";\"0\"\r\n",
         "fora da tabela"},
        {"membership row beyond the networks", kHead + inc,
         sizes + "\"$NetRole\"\r\n\"Net/Unit\";\"1\"\r\n\"3\";\"1\"\r\n", "Rede 3 inexistente"},
        {"header unit above the units", kHead + inc, sizes + "\"$NetRole\"\r\n\"Net/Unit\";\"1\";\"9\"\r\n",
         "estação 9"},
        {"system cell above the systems", kHead + inc,
         sizes + "\"$NetRole\"\r\n\"Net/Unit\";\"1\"\r\n\"1\";\"1\"\r\n\"$NetSystem\"\r\n\"h\"\r\n\"1\";\"7\"\r\n",
         "sistema 7"},
        {"system cell one past the systems", kHead + inc,
         sizes + "\"$NetRole\"\r\n\"Net/Unit\";\"1\"\r\n\"1\";\"1\"\r\n\"$NetSystem\"\r\n\"h\"\r\n\"1\";\"3\"\r\n",
         "sistema 3"},
        {"style byte above 255", kHead + inc, "\"$Style\"\r\n\"h\"\r\n\"0\";\"1FF\";\"0\";\"0\"\r\n", "1FF"},
        {"locked above 255", kHead + inc,
         sizes + "\"$Unit\"\r\n\"h\"\r\n\"1\";\"a\";\"1\";\"1\";\"1\";\"1\";\"0\";\"0\";\"0\";\"0\";\"\";\"300\"\r\n",
         "300"},
        {"16-bit overflow", kHead + inc,
         sizes + "\"$Net\"\r\n\"h\"\r\n\"2\";\"40000\";\"2\"\r\n", "40000"},
        {"sizes below 1", kHead + inc, "\"$Net\"\r\n\"h\"\r\n\"2\";\"0\";\"2\"\r\n", "inválido"},
        {"sizes line too short", kHead + inc, "\"$Net\"\r\n\"h\"\r\n\"2\";\"3\"\r\n", "incompleta"},
        {"tables too large", kHead + inc, "\"$Net\"\r\n\"h\"\r\n\"32767\";\"32767\";\"1\"\r\n", "grande demais"},
        {"self include", kHead + "\"$Include\"\r\n\"M.csv\"\r\n", "", "circular"},
        {"include cycle", kHead + inc, "\"$Include\"\r\n\"M.csv\"\r\n", "circular"},
    };
    for (const Case& c : cases) {
        const std::string folder = NewFolder();
        ASSERT_TRUE(test::WriteFileBytes(folder + "M.csv", "\"t\"\r\n" + c.main));
        if (!c.table.empty()) {
            ASSERT_TRUE(test::WriteFileBytes(folder + "T.csv", "\"t\"\r\n" + c.table));
        }
        InitNetTables(1, 2, 1);
        Units[1].Name = "intacta";
        const NetworkData before = TheNetwork;
        NetHost().SetMapFileName("antes.map");
        test::ScriptedUi().Clear();
        std::vector<std::string> pictures{"x"};
        EXPECT_FALSE(ReadCsvNetwork(folder + "M.csv", pictures)) << c.what;
        EXPECT_TRUE(TheNetwork == before) << c.what;
        EXPECT_EQ(NetHost().MapFileName(), "antes.map");
        ASSERT_EQ(test::ScriptedUi().MessageCount(), 1) << c.what;
        EXPECT_EQ(test::ScriptedUi().prompts.back().flags & mb::Critical, mb::Critical);
        EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(c.message), std::string::npos)
            << c.what << ": " << test::ScriptedUi().LastMessageUtf8();
    }
}

TEST(CsvRead, ReadingInstallsTheNetworkAndHandsTheMapAndLandCoverToTheHost) {
    test::ScopedNetHost h;
    const std::string folder = NewFolder();
    ASSERT_TRUE(test::WriteFileBytes(folder + "landheight.dat", "0"));
    CsvNetworkExtras extras = kExtras;
    extras.landHeightPath = folder + "LANDHEIGHT.DAT";
    const CsvNetworkFiles f = SerializeCsvNetwork(SampleNetwork(), extras, folder + "Rede.csv", ',', '.');
    for (const auto& [p, b] : {std::pair{f.mainPath, f.main}, {f.networkPath, f.network}, {f.unitPath, f.unit},
                               {f.systemPath, f.system}, {f.netDataPath, f.netData}})
        ASSERT_TRUE(test::WriteFileBytes(p, b));
    InitNetTables(1, 1, 1);
    const NetworkData expected = SampleAsRead(TheNetwork);
    CurrentUnit = 3;
    std::vector<std::string> pictures;
    test::ScriptedUi().Clear();
    ASSERT_TRUE(ReadCsvNetwork(folder + "Rede.csv", pictures));
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_TRUE(TheNetwork == expected);
    EXPECT_EQ(CurrentUnit, 1);
    EXPECT_EQ(NetHost().MapFileName(), "Serra Alta.map");
    EXPECT_EQ(pictures, kExtras.pictures);
    EXPECT_EQ(h.host.landHeightPath, folder + "landheight.dat");
    EXPECT_EQ(h.host.clutterReloads, 1);
}

TEST(CsvWrite, CancelledDialogWritesNothing) {
    const std::string folder = NewFolder();
    NetFileName = "antes.net";
    BusyState = 3;
    test::ScriptedUi().Clear();
    SetCsvSeparatorDialog([] { CsvSeparator.clear(); });
    EXPECT_EQ(WriteCsvNetwork(folder + "Rede.csv"), CsvWriteResult::Cancelled);
    SetCsvSeparatorDialog(nullptr);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(NetFileName, "antes.net");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 0);
    EXPECT_TRUE(QDir(QString::fromStdString(folder)).isEmpty());
}

// The five files of a CSV set at folder + "Rede", as bytes (a missing one gives "").
std::vector<std::string> SetBytes(const std::string& folder) {
    std::vector<std::string> out;
    for (const char* name : {"Rede.csv", "Rede_Network.csv", "Rede_Unit.csv", "Rede_System.csv", "Rede_NetData.csv"})
        out.push_back(test::ReadFileBytes(folder + name));
    return out;
}

TEST(CsvWrite, FailureIsReportedAndKeepsTheOldFile) {
    test::ScopedNetHost h;
    InitNetTables(1, 2, 1);
    const std::string folder = NewFolder();
    NetFileName = "antes.net";
    SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ','); });
    test::ScriptedUi().Clear();
    EXPECT_EQ(WriteCsvNetwork(folder + "nao/existe/Rede.csv"), CsvWriteResult::Failed);
    EXPECT_EQ(NetFileName, "antes.net");
    EXPECT_EQ(test::ScriptedUi().MessageCount(), 1);

    // A table file that cannot be replaced (a folder in its place): nothing of the new set is
    // written, the files of the old set stay as they were, the failure is reported.
    ASSERT_EQ(WriteCsvNetwork(folder + "Rede.csv"), CsvWriteResult::Written);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "Rede_Unit.csv")));
    QDir().mkpath(QString::fromStdString(folder + "Rede_Unit.csv"));
    const std::vector<std::string> old = SetBytes(folder);
    NetFileName = "antes.net";
    InitNetTables(2, 3, 1);
    test::ScriptedUi().Clear();
    EXPECT_EQ(WriteCsvNetwork(folder + "Rede.csv"), CsvWriteResult::Failed);
    SetCsvSeparatorDialog(nullptr);
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    EXPECT_NE(test::ScriptedUi().LastMessageUtf8().find(test::ReasonText(EISDIR)), std::string::npos)
        << test::ScriptedUi().LastMessageUtf8();
    EXPECT_EQ(SetBytes(folder), old);
    EXPECT_EQ(Lines(old[0]).size(), 14u);
    EXPECT_EQ(NetFileName, "antes.net");
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 5);
}

TEST(CsvWrite, FullDiskKeepsTheOldFiveFilesByteForByte) {
    test::ScopedNetHost h;
    const std::string folder = NewFolder();
    SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ','); });
    InitNetTables(1, 2, 1);
    ASSERT_EQ(WriteCsvNetwork(folder + "Rede.csv"), CsvWriteResult::Written);
    const std::vector<std::string> old = SetBytes(folder);
    for (const std::string& b : old) ASSERT_FALSE(b.empty());

    // A bigger network whose unit table no longer fits under the file size limit, while the main
    // file and the network table still do: the save stops in the middle of the set.
    InitNetTables(3, 40, 2);
    for (int u = 1; u <= 40; ++u) {
        Units[u].Lon = -46.0f + 0.01f * u;
        Units[u].Lat = -23.0f - 0.01f * u;
        Units[u].Elev = 700.0f + u;
    }
    NetFileName = "antes.net";
    CsvNetworkExtras extras;
    extras.mapFileName = NetHost().MapFileName();
    extras.pictures = NetHost().OpenPictureFiles();
    extras.landHeightPath = NetHost().LandHeightPath();
    const CsvNetworkFiles planned = SerializeCsvNetwork(TheNetwork, extras, folder + "Rede.csv", ',', CsvDecimalPoint());
    const size_t limit = std::max(planned.main.size(), planned.network.size()) + 1;
    ASSERT_GT(planned.unit.size(), limit);
    test::ScriptedUi().Clear();
    CsvWriteResult result = CsvWriteResult::Written;
    {
        test::ScopedFileSizeLimit full(limit);
        ASSERT_TRUE(full.ok());
        result = WriteCsvNetwork(folder + "Rede.csv");
    }
    SetCsvSeparatorDialog(nullptr);
    EXPECT_EQ(result, CsvWriteResult::Failed);
    EXPECT_EQ(SetBytes(folder), old);
    EXPECT_EQ(NetFileName, "antes.net");
    ASSERT_EQ(test::ScriptedUi().MessageCount(), 1);
    const std::string message = test::ScriptedUi().LastMessageUtf8();
    EXPECT_NE(message.find("Erro ao gravar o arquivo " + folder + "Rede_Unit.csv"), std::string::npos) << message;
    EXPECT_NE(message.find(test::ReasonText(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(message.find("Unknown error"), std::string::npos) << message;
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(), 5);
}
