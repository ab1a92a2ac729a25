// The network performance report: its text against a report written by hand from the layout
// tables, the column rule, the plain number conversion, the file and KML outputs with their
// failures, the printed report and the report window.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <string>

#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "geo/grids.h"
#include "geo/postext.h"
#include "network/frmReport.h"
#include "network/netreport.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"
#include "toolkit/printer.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// The report ends its lines with CR LF, so the expected texts are put together with this and not
// with a bare line feed.
const std::string E = "\r\n";
std::string Sp(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string Dashes() { return std::string(75, '-'); }

// Two networks on a small map: "Rede Norte" (voice, members 1, 2, 3 and the disabled 4) and
// "Rede Sul" (star, members 1 and 2 with directional antennas). Unit 3 lies off the map.
void MakeReportNetwork() {
    // With this grid a position ends in its locator. Longitude 0.6° is 36 minutes, and 36 / 5 = 7
    // whole steps give "H", so the map centre reads JJ00HA.
    SelectGridSystem("QRA");
    // The degree sign and the four letters are program-wide settings that go into the positions;
    // they are set here so that the expected text does not depend on an earlier test. East is "L"
    // and west is "O".
    DegreeSign = L("°");
    NorthLetter = "N";
    SouthLetter = "S";
    EastLetter = "L";
    WestLetter = "O";
    InitNetTables(2, 4, 2);
    // Adds the bracketed interference mode to the frequency line; with 0 the bracket is missing,
    // as DirectKindAndOddFields checks.
    TwoRayMode = 1;
    struct U {
        const char* name;
        float lon, lat, elev;
        int16_t flags;
    } units[] = {{"Alfa", 0, 0, 100, 1}, {"Bravo", 1.1f, 0.55f, 250.5f, 1}, {"Charlie", 5, 0, 20, 1}, {"Delta", 0.5f, -0.5f, 30, 0}};
    // The unit tables start at 1, the array at 0. Delta's flag 0 disables it, which takes it out
    // of the unit list and out of its network's matrix although it has a role there.
    for (int i = 0; i < 4; ++i) {
        UnitRecord& u = Units[static_cast<size_t>(i + 1)];
        u.Name = FixedWidthText(units[i].name, UnitNameWidth);
        u.Lon = units[i].lon;
        u.Lat = units[i].lat;
        u.Elev = units[i].elev;
        u.Flags = units[i].flags;
    }
    // In order: power in W, receiver threshold in dBm, loss in dB, antenna gain in dBi, antenna
    // height in m and the name. The report shows them as 25.000W, -107.0dBm, 1.5dB, 3.0dBi and
    // 10.0m.
    Systems[1] = {25, -107, 1.5f, 3, 10, FixedWidthText("Sistema VHF", SystemNameWidth)};
    Systems[2] = {5, -110.5f, 2, 12.5f, 20, FixedWidthText("Sistema UHF direcional", SystemNameWidth)};
    SystemLossPerM[1] = 0.05f;
    SystemLossPerM[2] = 0;
    SystemAntenna[1] = "";
    SystemAntenna[2] = "yagi.ant";

    NetRecord& n1 = Nets[1];
    n1.Name = FixedWidthText("Rede Norte", NetNameWidth);
    n1.Flags = 0x100;
    // Equal limits print as one frequency, "150.0 MHz"; different ones, as in the second network,
    // print as "450.0 MHz a 470.0 MHz".
    n1.MinFx = n1.MaxFx = 150;
    n1.Polarization = 1;
    // Mode 1 prints the time and situation percentages but not the locations, so the 70 below must
    // not appear in the report. Mode 103 of the second network prints all three.
    n1.StatMode = 1;
    n1.PctTime = 50;
    n1.PctLocations = 70;
    n1.PctSituations = 90;
    n1.Refractivity = 301;
    n1.Conductivity = 0.005f;
    n1.Permittivity = 15;
    n1.Climate = 5;
    NetUrbanTree[1] = 0;
    // The low bits select the role name: 0 is Controle, 1 Subordinado and 2 Repetidor in this
    // voice network. In the star network 0 is Mestre and 1 is Escravo.
    NetRole(1, 1) = 0x80;
    NetRole(1, 2) = 0x82;
    NetRole(1, 3) = 0x81;
    NetRole(1, 4) = 0x80;
    for (int u = 1; u <= 4; ++u) NetSystem(1, u) = 1;
    // A height of the member's own goes before that of its system: Bravo is printed with 15.0m,
    // Alfa and Charlie with the system's 10.0m.
    NetAntHeight(1, 2) = 15;

    NetRecord& n2 = Nets[2];
    // Copies the finished first record, so it must come after the fields above; time percentage,
    // refractivity, conductivity and permittivity carry over unchanged.
    n2 = n1;
    n2.Name = FixedWidthText("Rede Sul", NetNameWidth);
    // The lowest bit makes the difference between the topologies here: 0x100 prints as Voz, 0x101
    // as Estrela.
    n2.Flags = 0x101;
    n2.MinFx = 450;
    n2.MaxFx = 470;
    n2.Polarization = 0;
    n2.StatMode = 103;
    n2.PctLocations = 50;
    n2.PctSituations = 50;
    n2.Climate = 1;
    NetUrbanTree[2] = 12.5;
    NetRole(2, 1) = 0x80;
    NetRole(2, 2) = 0x81;
    NetSystem(2, 1) = 2;
    NetSystem(2, 2) = 2;
    // Angles are in tenths of a degree: 900 prints as 090.0°, and the elevation 20 below as
    // +02.0°. An azimuth of 10000 plus a unit number means "aimed at that unit" instead.
    NetAntAzt(2, 1) = 900;
    NetAntElv(2, 1) = 0;
    NetAntAzt(2, 2) = 450;
    NetAntElv(2, 2) = 20;

    LinkStatus.Create(2, 4);
    // One table holds two qualities for a pair. With the higher unit first it is the direct one
    // (62 for 2-1), with the lower first the one with retransmissions (50 for 1-2). Kind 0 shows
    // the first, kind 1 the second. The pair 2-3 is left unset to get a blank cell.
    LinkStatus.Set(1, 2, 1, 62);
    LinkStatus.Set(1, 1, 2, 50);
    LinkStatus.Set(1, 3, 1, 45);
    LinkStatus.Set(1, 1, 3, 49);
    LinkStatus.Set(2, 2, 1, 57);

    // The map runs from -1° to 2° in longitude and from -1° to 1° in latitude, so Charlie at 5°
    // falls outside it.
    MapCorners = {};
    MapCorners.lon1 = MapCorners.lon4 = -1;
    MapCorners.lon2 = MapCorners.lon3 = 2;
    MapCorners.lat1 = MapCorners.lat2 = 1;
    MapCorners.lat3 = MapCorners.lat4 = -1;
    // The grid's shape gives the east-west size in the report: 222.4 km * 31 / 21 = 328.30.
    ElevGrid.Resize(31, 21);
    MapHeader.MapCenterLon = 0.6f;
    MapHeader.MapCenterLat = 0;
    MapHeader.MapSizeKm = 222.4f;
    NetFileName = "/dados/Rede.net";
    MapFileName = "/dados/Mapa.map";
    // The report prints its time of creation, so a fixed clock is needed to compare whole texts;
    // ReportScope takes it away again.
    SetReportClock([] { return QDateTime(QDate(2026, 12, 15), QTime(8, 5, 9)); });
}

// The part of "Rede Norte" in quality kind 1, as the tables lay it out.
std::string NorthPartKind1() {
    const std::string sys = "Sistema VHF" + Sp(7);
    // The row number stands in column 28, under the "#", and the cells follow in steps of three
    // from column 31. In Alfa's row the four blanks after "01" are a gap, its own empty cell and
    // another gap, which puts "50" in column 34 under "02". Delta has neither a row nor a column.
    return E + "Rede Norte" + Sp(20) + E + "Topologia Voz" + E + "150.0 MHz (modo de inteferência <otimista>)" + E +
           "Vertical polarização" + E + "Modo estatístico é Acidental, em" + E + " 50% do tempo,  90% de situações," +
           E + "Refratividade=  301 N-Units, condutividade=  .005 S/m, permissividade=  15" + E +
           "Temperado continental clima" + E + E +
           "Membros da rede:" + Sp(11) + "#" + Sp(2) + "01" + Sp(1) + "02" + Sp(1) + "03" + Sp(1) + "Função:" + Sp(5) +
           "Sistema:" + Sp(16) + "Antena:" + E +
           // blank diagonal; the pair 2-3 was not evaluated
           "Alfa" + Sp(16) + Sp(7) + "01" + Sp(4) + "50" + Sp(1) + "49" + Sp(1) + "Controle" + Sp(6) + sys + Sp(6) + "10.0m" + E +
           "Bravo" + Sp(15) + Sp(7) + "02" + Sp(1) + "50" + Sp(7) + "Repetidor" + Sp(5) + sys + Sp(6) + "15.0m" + E +
           "Charlie" + Sp(13) + Sp(7) + "03" + Sp(1) + "49" + Sp(7) + "Subordinado" + Sp(3) + sys + Sp(6) + "10.0m" + E +
           E + Sp(27) + "Qualidade = 50 - número de retransmissões" + E + E;
}

std::string SouthPartKind1() {
    // The member rows give a system name 18 columns and cut the rest; the table of systems in the
    // general part gives it 20, hence "direcion" there.
    const std::string sys = "Sistema UHF direci";
    // Differs from the first network in each choice the layout makes: a frequency range, three
    // percentages and the city share, the star's role names, and a pointing after the antenna
    // height.
    return E + "Rede Sul" + Sp(22) + E + "Topologia Estrela" + E +
           "450.0 MHz a 470.0 MHz (modo de inteferência <otimista>)" + E + "Horizontal polarização" + E +
           "Modo estatístico é Radiodifusão, em" + E +
           " 50% do tempo,  50% de locais,  50% de situações,,  12.5% de cidade" + E +
           "Refratividade=  301 N-Units, condutividade=  .005 S/m, permissividade=  15" + E + "Equatorial clima" + E + E +
           "Membros da rede:" + Sp(11) + "#" + Sp(2) + "01" + Sp(1) + "02" + Sp(1) + "Função:" + Sp(5) + "Sistema:" +
           Sp(16) + "Antena:" + E +
           // a star network shows the direct quality in kind 1 too
           "Alfa" + Sp(16) + Sp(7) + "01" + Sp(4) + "57" + Sp(1) + "Mestre" + Sp(8) + sys + Sp(6) + "20.0m" + Sp(3) +
           "090.0° 00.0°" + E +
           "Bravo" + Sp(15) + Sp(7) + "02" + Sp(1) + "57" + Sp(4) + "Escravo" + Sp(7) + sys + Sp(6) + "20.0m" + Sp(3) +
           "045.0° +02.0°" + E +
           E + Sp(27) + "Qualidade = 50 - número de retransmissões" + E + E;
}

std::string GeneralPart() {
    // File names are printed in capitals. Bravo's locator works out as 66 minutes / 5 = 13 steps
    // and 33 minutes / 2.5 = 13 steps, "N" both times, so JJ00NN.
    return E + "Vantrel" + E + "Relatório gerado em 08:05:09 em 12-15-2026" + E + Dashes() + E + "Informações gerais" + E +
           Dashes() + E + "Arquivo de rede /DADOS/REDE.NET" + E + "Arquivo de mapa /DADOS/MAPA.MAP" + E +
           "Centro do mapa 00°00'00\"N 000°36'00\"L JJ00HA" + E + "Tamanho do mapa 222.4 km N-S, 328.30 L-O" + E +
           Dashes() + E + "Ativar informação de estaçôes" + E + Dashes() +
           // units on the map: Charlie is off it, Delta disabled
           E + "Nome" + Sp(16) + "Local" + Sp(40) + "Altitude" + E +
           E + "Alfa" + Sp(16) + "00°00'00\"N 000°00'00\"L JJ00AA" + Sp(14) + "100.0m" +
           E + "Bravo" + Sp(15) + "00°33'00\"N 001°06'00\"L JJ00NN" + Sp(14) + "250.5m" +
           E + Dashes() + E + "Sistemas" + E + Dashes() +
           // "Limiar de Rx" runs past column 57, "Ganho Ant." past 65: each goes on at its column of the next line
           E + "Nome" + Sp(16) + "Pot. Tx" + Sp(3) + "Perda" + Sp(1) + "Perda (+)" + Sp(1) + "Limiar de Rx" + E + Sp(56) +
           "Ganho Ant." + E + Sp(64) + "Tipo Ant." + E +
           E + "Sistema VHF" + Sp(9) + "25.000W" + Sp(3) + "1.5dB" + Sp(1) + "0.050dB/m" + Sp(1) + "-107.0dBm" + Sp(1) +
           "3.0dBi" + Sp(2) + "omni.ant" +
           E + "Sistema UHF direcion" + "5.000W" + Sp(4) + "2.0dB" + Sp(1) + "0.000dB/m" + Sp(1) + "-110.5dBm" + Sp(1) +
           "12.5dBi" + Sp(1) + "yagi.ant" +
           E + Dashes() + E + "Ativar informação de redes" + E + Dashes() + E;
}

// Builds the network and the fixed settings for one test and undoes the replaced clock, printers
// and mode at its end, also when an ASSERT leaves the test early. The tables and file names stay
// as they were last set; the next scope fills them again.
struct ReportScope {
    ReportScope() {
        ScriptedUi().Clear();
        MakeReportNetwork();
    }
    ~ReportScope() {
        SetReportClock(nullptr);
        // The provider is a pointer to an object local to the test, so it must not stay set after
        // the test.
        SetPrinterProvider(nullptr);
        TwoRayMode = 0;
        ScriptedUi().Clear();
    }
};

int RunTool(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.start(program, args);
    // Also false when the program could not be started, so a missing tool gives -1 and fails the
    // checks for 0. The limit is 20 seconds.
    if (!p.waitForFinished(20000)) return -1;
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitCode();
}

}  // namespace

TEST(NetReport, TwoNetworksMatchTheReportWrittenByHand) {
    ReportScope scope;
    const std::string text = NetworkReportText(1, 2, 1, true);
    const std::string want = GeneralPart() + NorthPartKind1() + SouthPartKind1();
    EXPECT_EQ(text, want);
    // First difference, for a quicker reading of a failure.
    const auto diff = std::mismatch(text.begin(), text.end(), want.begin(), want.end());
    // The length of the common beginning is the offset of the first difference; it equals the
    // expected size when the texts match.
    EXPECT_EQ(std::string(text.begin(), diff.first).size(), want.size());
}

TEST(NetReport, OneNetworkHasNoGeneralPart) {
    ReportScope scope;
    // The general part belongs to a report over several networks; with first and last the same,
    // the text starts at once with the network.
    EXPECT_EQ(NetworkReportText(1, 1, 1, true), NorthPartKind1());
    EXPECT_EQ(NetworkReportText(2, 2, 1, true), SouthPartKind1());
}

TEST(NetReport, DirectKindAndOddFields) {
    ReportScope scope;
    TwoRayMode = 0;
    Nets[1].MaxFx = 160;
    // Role 3 and a system beyond the table leave their fields empty; an aimed unit beyond Units
    // leaves the pointing empty; the report goes on.
    NetRole(1, 3) = 0x83;
    NetSystem(1, 2) = 9;
    // Unit 77 in a table of four units.
    NetAntAzt(2, 2) = 10000 + 77;
    const std::string text = NetworkReportText(1, 2, 0, true);
    EXPECT_NE(text.find(E + "150.0 MHz a 160.0 MHz" + E), std::string::npos);
    EXPECT_EQ(text.find("inteferência"), std::string::npos);
    // Kind 0 shows the direct halves: 62 and 45 in Alfa's row.
    EXPECT_NE(text.find("Alfa" + Sp(16) + Sp(7) + "01" + Sp(4) + "62" + Sp(1) + "45" + Sp(1) + "Controle"), std::string::npos);
    EXPECT_NE(text.find("Charlie" + Sp(13) + Sp(7) + "03" + Sp(1) + "45" + Sp(7) + Sp(14) + "Sistema VHF"),
              std::string::npos)
        << "role 3 empty";
    // Bravo: system 9 unknown: no name; its height falls back to the override.
    EXPECT_NE(text.find("Repetidor" + Sp(5) + Sp(24) + "15.0m"), std::string::npos);
    EXPECT_NE(text.find("Bravo" + Sp(15) + Sp(7) + "02" + Sp(1) + "57" + Sp(4) + "Escravo" + Sp(7) + "Sistema UHF direci" +
                        Sp(6) + "20.0m" + E),
              std::string::npos)
        << "aimed at a unit beyond Units: no pointing";
    EXPECT_NE(text.find(Sp(27) + "Qualidade = 50+ margem de sinal em dB" + E + E), std::string::npos);
}

TEST(NetReport, AimedAntennaShowsTheComputedPointing) {
    ReportScope scope;
    NetAntAzt(2, 1) = 10000 + 2;  // Alfa aims at Bravo, north-east of it and higher
    const std::string text = NetworkReportText(2, 2, 1, true);
    const size_t row = text.find("Alfa" + Sp(16));
    ASSERT_NE(row, std::string::npos);
    // Only Alfa's own row is searched, since the same digits elsewhere in the report would prove
    // nothing.
    const std::string line = text.substr(row, text.find(E, row) - row);
    // Bravo lies at about 63.4° from Alfa (1.1° east, 0.55° north near the equator).
    EXPECT_NE(line.find("063.4°"), std::string::npos) << line;
}

TEST(NetReport, NoTextWithoutEnabledMembersOrOutsideTheRange) {
    ReportScope scope;
    // Alfa and Bravo are the only members of the second network, so it has nobody left to list.
    Units[1].Flags = 0;
    Units[2].Flags = 0;
    EXPECT_EQ(NetworkReportText(2, 2, 1, true), "");
    // The ranges below begin before the first network, end after the last of two, and run
    // backwards.
    EXPECT_EQ(NetworkReportText(0, 1, 1, true), "");
    EXPECT_EQ(NetworkReportText(1, 3, 1, true), "");
    EXPECT_EQ(NetworkReportText(2, 1, 1, true), "");
}

TEST(NetReport, ColumnsPastTheirPlaceGoOnTheNextLine) {
    // Columns count from 1, so column 66 has 65 characters before it. A line that is already
    // longer is ended, and the next one is filled with blanks up to the column; column 0 asks for
    // the start of a line.
    struct Case {
        const char* what;
        std::string before;
        int column;
        bool bytes;
        std::string want;
    } cases[] = {
        {"past 66: next line", std::string(70, 'x'), 66, true, std::string(70, 'x') + E + Sp(65) + "1.0m"},
        {"at 66 exactly", std::string(65, 'x'), 66, true, std::string(65, 'x') + "1.0m"},
        {"column 0 at a line start", "", 0, true, "1.0m"},
        {"column 0 mid-line", "ab", 0, true, "ab" + E + "1.0m"},
        {"column after a line break in the piece", "abc" + E + "d", 3, true, "abc" + E + "d" + Sp(1) + "1.0m"},
        {"two-byte letters count twice in the file", L("ção"), 5, true, "ção" + E + Sp(4) + "1.0m"},
        {"and once on the printer", L("ção"), 5, false, "ção" + Sp(1) + "1.0m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With bytes set, "ção" is 5 long in UTF-8 and has passed column 5, which allows 4 before
        // it. Counted as letters it is 3 long and needs one blank.
        ReportTextSink sink(c.bytes);
        sink.Text(c.before, 0);
        sink.Column(c.column);
        sink.Text("1.0m", 0);
        EXPECT_EQ(sink.out, c.want);
    }
}

TEST(NetReport, NumbersAsText) {
    // A number that is not negative starts with a blank in place of the minus, and a zero before
    // the point is dropped. With 7 digits 1234567 still prints plainly, while 1e7 needs eight and
    // turns to 1E+07.
    struct Case {
        double value;
        int digits;
        const char* want;
    } cases[] = {
        {0.005f, 7, " .005"}, {301, 7, " 301"},     {-2.5, 7, "-2.5"},           {0, 7, " 0"},
        {0.1f, 7, " .1"},     {-0.25, 7, "-.25"},   {123456.7f, 7, " 123456.7"}, {1234567, 7, " 1234567"},
        {1e7, 7, " 1E+07"},   {2.5e-6, 7, " 2.5E-06"}, {12.5, 15, " 12.5"},      {0.1, 15, " .1"},
        {1.0 / 3, 15, " .333333333333333"},
    };
    // The float 0.005f is slightly below 0.005 as a double; rounding to 7 digits brings back
    // ".005".
    for (const Case& c : cases) EXPECT_EQ(NumberAsText(c.value, c.digits), c.want) << c.value;
}

TEST(NetReport, FileIsWrittenWholeWithItsMarkAndOpened) {
    ReportScope scope;
    SaveSettingValue("ReportFileType", "txt");
    const std::string path = TempDir() + "/Área de Trabalho/relatório.txt";
    // An earlier file under the chosen name must be replaced completely, not appended to.
    WriteFileBytes(path, "old");
    ScriptedUi().fileAnswers = {path};
    EXPECT_EQ(SaveNetworkReport(1, 2, 1, L("Relatório de desempenho")), path);
    // The file starts with the three bytes of the UTF-8 byte order mark, which are not part of the
    // report text.
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF" + NetworkReportText(1, 2, 1, true));
    ASSERT_GE(ScriptedUi().prompts.size(), 2u);
    const auto& save = ScriptedUi().prompts[0];
    EXPECT_EQ(save.kind, "save");
    EXPECT_EQ(save.text, "/dados/Rede") << "the network file without its extension";
    EXPECT_EQ(LangToUtf8(save.title), "Gravar Relatório de desempenho");
    ASSERT_GE(save.args.size(), 2u);
    EXPECT_NE(save.args[1].find("*.txt"), std::string::npos) << "the text type first";
    // The open request is the last prompt, so it comes after the save dialog and no message
    // follows it.
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");
    EXPECT_EQ(ScriptedUi().prompts.back().text, path);
    EXPECT_EQ(GetSettingValue("ReportFileType", ""), "txt");
}

TEST(NetReport, KmlAnswerWritesKmlAndIsOfferedFirstNextTime) {
    ReportScope scope;
    SaveSettingValue("ReportFileType", "txt");
    NetFileName = "Rede.net";  // no folder: proposed in the program folder
    // The ending in capitals must still select KML.
    const std::string path = TempDir() + "/rede.KML";
    ScriptedUi().fileAnswers = {path};
    EXPECT_EQ(SaveNetworkReport(1, 2, 0, "X"), path);
    EXPECT_EQ(GetSettingValue("ReportFileType", ""), "kml");
    EXPECT_EQ(ScriptedUi().prompts[0].text, ProgramFolder() + "Rede");
    // xmllint returns 0 only for a well-formed file, and --noout keeps it from printing the
    // document.
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QString::fromStdString(path)}), 0);
    EXPECT_NE(ReadFileBytes(path).find("<kml xmlns"), std::string::npos);
    EXPECT_EQ(ScriptedUi().prompts.back().kind, "open-desktop");

    ScriptedUi().Clear();
    // Clear removed the file answers, so the dialog returns as if cancelled, but its prompt is
    // still recorded for the checks below.
    SaveNetworkReport(1, 2, 0, "X");  // cancelled
    ASSERT_FALSE(ScriptedUi().prompts.empty());
    ASSERT_GE(ScriptedUi().prompts[0].args.size(), 2u);
    EXPECT_NE(ScriptedUi().prompts[0].args[1].find("*.kml"), std::string::npos) << "KML first after a KML answer";
    EXPECT_EQ(ScriptedUi().prompts[0].args.back(), "kml") << "and as the default extension";
}

TEST(NetReport, CancelOrUnwritableFolderWritesNothingAndKeepsTheType) {
    ReportScope scope;
    SaveSettingValue("ReportFileType", "kml");
    EXPECT_EQ(SaveNetworkReport(1, 2, 1, "X"), "");
    EXPECT_EQ(GetSettingValue("ReportFileType", ""), "kml");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // One name for each of the two formats, as both must report the failure in the same way.
    for (const std::string& name : {std::string("/relatorio.txt"), std::string("/relatorio.kml")}) {
        ScriptedUi().Clear();
        const std::string path = TempDir() + "/sem pasta" + name;
        ScriptedUi().fileAnswers = {path};
        EXPECT_EQ(SaveNetworkReport(1, 2, 1, "X"), "") << name;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
        EXPECT_EQ(ScriptedUi().MessageCount(), 1) << name;
        for (const auto& p : ScriptedUi().prompts) EXPECT_NE(p.kind, "open-desktop") << name;
        // The .txt answer must not change the setting either: the type is kept only from a save
        // that succeeded.
        EXPECT_EQ(GetSettingValue("ReportFileType", ""), "kml") << name;
    }
}

TEST(NetReport, PrintedReportGoesOnPagesInAFixedPitchFont) {
    ReportScope scope;
    const std::string pdf = TempDir() + "/relatorio.pdf";
    PdfPrinters printers;
    // Each printer here is a name and the PDF file that its output goes to.
    printers.printers = {{"PDF", pdf}};
    SetPrinterProvider(&printers);
    // Many members in several networks make the report longer than one page (a wider member
    // matrix alone shrinks the font to the page's width, and its rows with it).
    InitNetTables(4, 80, 1);
    // Four networks with 80 rows each make 320 member rows.
    for (int n = 1; n <= 4; ++n)
        for (int u = 1; u <= 80; ++u) {
            NetRole(n, u) = 0x80;
            NetSystem(n, u) = 1;
        }
    for (int u = 1; u <= 80; ++u)
        Units[static_cast<size_t>(u)].Name = FixedWidthText("U" + std::to_string(u), UnitNameWidth);
    ASSERT_TRUE(PrintNetworkReport(1, 4, 1));
    QString info;
    ASSERT_EQ(RunTool(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)}, &info), 0);
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    ASSERT_TRUE(pages.hasMatch()) << info.toStdString();
    EXPECT_GE(pages.captured(1).toInt(), 2);
    QString text;
    RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf), QStringLiteral("-")}, &text);
    EXPECT_TRUE(text.contains(QStringLiteral("Membros da rede:")));
    // The last unit's name shows that the rows were not cut off at the end of a page.
    EXPECT_TRUE(text.contains(QStringLiteral("U80")));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // A printer that cannot write: one message.
    printers.printers = {{"PDF", TempDir() + "/sem pasta/x.pdf"}};
    SetPrinterProvider(&printers);
    // The folder of the output file does not exist, so the print job cannot begin.
    EXPECT_FALSE(PrintNetworkReport(1, 1, 1));
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    // No printer at all.
    printers.printers.clear();
    SetPrinterProvider(&printers);
    EXPECT_FALSE(PrintNetworkReport(1, 1, 1));
    EXPECT_EQ(LangToUtf8(ScriptedUi().prompts.back().text), "Impressora não encontrada");
}

TEST(FrmReport, ShowsTheCurrentNetworkAndRedrawsOnEveryChoice) {
    ReportScope scope;
    // The window takes its first choice from this global, so it must be set before the window is
    // made. Network 2 is item 1 of the list, which counts from 0.
    CurrentNet = 2;
    frmReport w;
    w.show();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Relatório de desempenho"));
    ASSERT_EQ(w.Combo1->count(), 2);
    EXPECT_EQ(w.Combo1->itemText(0), QStringLiteral("Rede Norte"));
    EXPECT_EQ(w.Combo1->currentIndex(), 1);
    EXPECT_EQ(w.QualityKind, 1);
    EXPECT_TRUE(w.Option1(1)->isChecked());

    // Counts the drawn pixels of one colour. The report colours keep red in the lowest byte and
    // blue in the third, the reverse of QRgb, so they are turned round first; the masks leave the
    // alpha byte out. The image is fetched at each call, so a count after a click sees the new
    // drawing.
    auto count = [&](uint32_t bgr) {
        const QImage img = w.Surface->image();
        const QRgb want = qRgb(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (want & 0xFFFFFF);
        return n;
    };
    // The star network: green direct cells (57), dark blue numbers, no red.
    EXPECT_GT(count(reportcolour::Green), 0);
    EXPECT_GT(count(reportcolour::DarkBlue), 0);
    EXPECT_EQ(count(reportcolour::Red), 0);

    w.Combo1->setCurrentIndex(0);
    // The choice in the list changes the program's current network, not only the window's view.
    EXPECT_EQ(CurrentNet, 1);
    w.Option1(0)->click();
    EXPECT_EQ(w.QualityKind, 0);
    // The quality kind decides this cell: 45 is the direct value of the pair 3-1, while kind 1
    // shows 49 for it.
    EXPECT_GT(count(reportcolour::Red), 0) << "the direct 45 of Rede Norte is below 50";
    EXPECT_GT(count(reportcolour::Grey), 0);
    w.grab().save(QString::fromStdString(ArtifactDir() + "/frmReport.png"));

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// A wide member matrix: the page turns, then the font shrinks, and no column is lost. The antenna
// column ("Antena:" over each member's antenna height) is read back from the PDF on every row.
TEST(NetReport, AWideReportTurnsThePageAndShrinksItsFontRatherThanLoseAColumn) {
    for (int members : {12, 60}) {
        SCOPED_TRACE(members);
        // Made anew for each round, so the second size starts with an empty list of messages.
        ReportScope scope;
        const std::string pdf = TempDir() + "/Área de Trabalho/relatório " + std::to_string(members) + ".pdf";
        // A file that is no PDF already holds the name; pdfinfo can read it below only if printing
        // replaced it.
        ASSERT_TRUE(WriteFileBytes(pdf, "old"));
        PdfPrinters printers;
        printers.printers = {{"PDF", pdf}};
        SetPrinterProvider(&printers);
        InitNetTables(1, static_cast<int16_t>(members), 1);
        for (int u = 1; u <= members; ++u) {
            NetRole(1, u) = 0x80;
            NetSystem(1, u) = 1;
            // Adding 100 gives each name three digits and the same length, and the fixed beginning
            // lets the rows be found in the extracted text.
            Units[static_cast<size_t>(u)].Name = FixedWidthText("Estacao" + std::to_string(100 + u), UnitNameWidth);
        }
        ASSERT_TRUE(PrintNetworkReport(1, 1, 1));
        EXPECT_EQ(ScriptedUi().MessageCount(), 0);
        QString info;
        ASSERT_EQ(RunTool(QStringLiteral("pdfinfo"), {PathToQ(pdf)}, &info), 0);
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(info);
        ASSERT_TRUE(size.hasMatch()) << info.toStdString();
        // A page wider than it is high has been turned.
        EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";
        QString text;
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), PathToQ(pdf), QStringLiteral("-")}, &text);
        const QStringList lines = text.split(QLatin1Char('\n'));
        bool header = false;
        int rows = 0;
        for (const QString& line : lines) {
            if (line.contains(QStringLiteral("Membros da rede:"))) {
                header = true;
                EXPECT_TRUE(line.contains(QStringLiteral("Antena:"))) << line.toStdString();
                // The matrix heading numbers its columns, so the highest number shows that the
                // last column is there.
                EXPECT_TRUE(line.contains(QString::number(members))) << "the last member's column";
            }
            if (!line.contains(QStringLiteral("Estacao"))) continue;
            ++rows;
            // The antenna height is the rightmost field, for example "15.0m"; a row that ends with
            // it has lost nothing on its right side.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\d+\\.\\dm\\s*$")).match(line).hasMatch())
                << "the antenna column on " << line.toStdString();
        }
        // Without this the checks inside the loop could pass by never having run.
        EXPECT_TRUE(header);
        // Exactly one row for each member: none lost and none printed twice.
        EXPECT_EQ(rows, members);
    }
}

// Accented network and map file paths are named in the report as written, in capitals.
TEST(NetReport, AccentedFilePathsAreNamedAsWritten) {
    ReportScope scope;
    const std::string net = NetFileName, map = MapFileName;
    NetFileName = "/dados/Área de Trabalho/rede ção.net";
    MapFileName = "/dados/Área de Trabalho/mapa é.map";
    const std::string text = NetworkReportText(1, 2, 1, true);
    // The capitals must reach the accented letters too: "ção" becomes "ÇÃO", not only the ASCII
    // letters around it.
    EXPECT_NE(text.find("Arquivo de rede /DADOS/ÁREA DE TRABALHO/REDE ÇÃO.NET"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("Arquivo de mapa /DADOS/ÁREA DE TRABALHO/MAPA É.MAP"), std::string::npos);
    NetFileName = net;
    MapFileName = map;
}
