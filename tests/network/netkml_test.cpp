#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <string>
#include <vector>

#include "core/text.h"
#include "network/netkml.h"
#include "network/nettables.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Two placed units and one unplaced; network 1 visible with both placed units, network 2 hidden
// with unit 1 at 25 m.
void MakeSmallNetwork() {
    InitNetTables(2, 3, 1);
    NetStyle = {175, 181, 129};
    Units[1].Name = FixedWidthText(L("A&B"), UnitNameWidth);
    Units[1].Lon = 7.5f;
    Units[1].Lat = -45;
    Units[1].Elev = 6.2f;
    Units[2].Name = FixedWidthText(L("<Tx \"2\">"), UnitNameWidth);
    Units[2].Lon = 8;
    Units[2].Lat = -45.25f;
    Units[2].Elev = 100;
    Nets[1].Name = FixedWidthText(L("Rede 'Sul'"), NetNameWidth);
    NetRole(1, 1) = 0x80;
    NetRole(1, 2) = 0x81;
    NetAntHeight(1, 2) = 10;
    Nets[2].Flags = 0;
    NetRole(2, 1) = 0x80;
    NetAntHeight(2, 1) = 25;
    LinkStatus.Create(2, 3);
    LinkStatus.Set(1, 2, 1, 60);
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

// Names of every <name> element of a document, in order (UTF-8).
std::vector<std::string> ParsedNames(const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    std::vector<std::string> names;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("name"))
            names.push_back(xml.readElementText().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return names;
}

}  // namespace

TEST(NetKml, CoordinateText) {
    EXPECT_EQ(NetKmlCoordText(7.5f, -45, 8.2f), "7.5,-45,8.2 ");
    EXPECT_EQ(NetKmlCoordText(45.123f, -0.0000001f, 0), "45.123,0,0 ");
    EXPECT_EQ(NetKmlCoordText(-122.1234567f, 10.0000004f, 1234.567f), "-122.12346,10,1234.57 ");
}

TEST(NetKml, DocumentMatchesTheLayoutByteForByte) {
    MakeSmallNetwork();
    const std::string e = "\r\n";
    const std::string want =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\">" + e +
        "<Document>" + e + "<Folder>" + e + "<name>Unidades</name>" + e +
        "<Placemark>" + e + "<name>A&amp;B" + Blanks(17) + "</name>" + e + "<visibility>1</visibility>" + e +
        "<Point>" + e + "<extrude>1</extrude>" + e + "<altitudeMode>absolute</altitudeMode>" + e +
        "<coordinates>7.5,-45,31.2 </coordinates>" + e + "</Point>" + e + "</Placemark>" + e +
        "<Placemark>" + e + "<name>&lt;Tx &quot;2&quot;&gt;" + Blanks(12) + "</name>" + e +
        "<visibility>1</visibility>" + e + "<Point>" + e + "<extrude>1</extrude>" + e +
        "<altitudeMode>absolute</altitudeMode>" + e + "<coordinates>8,-45.25,110 </coordinates>" + e + "</Point>" + e +
        "</Placemark>" + e + "</Folder>" + e + "<Folder>" + e + "<name>Redes</name>" + e +
        "<Folder>" + e + "<name>Rede &apos;Sul&apos;" + Blanks(20) + "</name>" + e +
        "<Placemark>" + e + "<name>A&amp;B - &lt;Tx &quot;2&quot;&gt;</name>" + e +
        "<Style><LineStyle><color>FF00FF00</color><width>5</width></LineStyle></Style>" + e + "<LineString>" + e +
        "<altitudeMode>absolute</altitudeMode>" + e + "<coordinates>" + e + "7.5,-45,8.2 " + e + "8,-45.25,110 " + e +
        "</coordinates>" + e + "</LineString>" + e + "</Placemark>" + e + "</Folder>" + e +
        "</Folder>" + e + "</Document>" + e + "</kml>" + e;
    EXPECT_EQ(NetworkKmlText(0), want);
}

TEST(NetKml, HiddenColourAndSingleMemberNetworks) {
    MakeSmallNetwork();
    NetStyle[2] = 0x01;   // green off: the pair keeps its placemark with a name only
    std::string text = NetworkKmlText(0);
    EXPECT_NE(text.find("<name>A&amp;B - &lt;Tx &quot;2&quot;&gt;</name>\r\n</Placemark>"), std::string::npos);
    EXPECT_EQ(text.find("<LineString>"), std::string::npos);
    // Only one unit with a role: no folder for the network.
    NetRole(1, 2) = 0;
    text = NetworkKmlText(0);
    EXPECT_EQ(text.find("Rede &apos;Sul&apos;"), std::string::npos);
    EXPECT_NE(text.find("<name>Redes</name>\r\n</Folder>"), std::string::npos);
    // Two subordinate members: a folder without placemarks.
    NetRole(1, 1) = 0x81;
    NetRole(1, 2) = 0x81;
    text = NetworkKmlText(0);
    EXPECT_NE(text.find("<name>Rede &apos;Sul&apos;" + Blanks(20) + "</name>\r\n</Folder>"), std::string::npos);
    EXPECT_EQ(text.find(" - "), std::string::npos);
}

TEST(NetKml, RelayModeColours) {
    MakeSmallNetwork();
    LinkStatus.Set(1, 1, 2, 49);   // one relay
    EXPECT_NE(NetworkKmlText(1).find("<color>FF00FFFF</color>"), std::string::npos);
    LinkStatus.Set(1, 1, 2, 0);    // unreachable
    EXPECT_NE(NetworkKmlText(1).find("<color>FF0000FF</color>"), std::string::npos);
    LinkStatus.Create(0, 0);       // no status at all: red in either mode
    EXPECT_NE(NetworkKmlText(0).find("<color>FF0000FF</color>"), std::string::npos);
}

TEST(NetKml, WrittenFileParsesBackAndPassesXmllint) {
    MakeSmallNetwork();
    Units[2].Name = FixedWidthText(L("São & <Zé> \"1\""), UnitNameWidth);
    const std::string path = TempDir() + "/net.kml";
    ASSERT_TRUE(WriteNetworkKml(path, 0));
    const std::vector<std::string> names = ParsedNames(path);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[1], "A&B" + Blanks(17));
    EXPECT_EQ(names[2], "São & <Zé> \"1\"" + Blanks(6));
    EXPECT_EQ(names[5], "A&B - São & <Zé> \"1\"");

    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        GTEST_SKIP() << "xmllint not installed";
    }
    QProcess p;
    p.start(xmllint, {QStringLiteral("--noout"), QString::fromStdString(path)});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(NetKml, ControlCharactersInNamesAreDroppedAndTheFilePassesXmllint) {
    MakeSmallNetwork();
    Units[1].Name = FixedWidthText(std::string("A\x01" "B\x1B" "C\x1F"), UnitNameWidth);
    Nets[1].Name = FixedWidthText(std::string("Rede\x02\x7F"), NetNameWidth);
    const std::string path = TempDir() + "/controle.kml";
    ASSERT_TRUE(WriteNetworkKml(path, 0));
    const std::vector<std::string> names = ParsedNames(path);
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(names[1], "ABC" + Blanks(14));
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QString::fromStdString(path)});
    ASSERT_TRUE(p.waitForFinished(20000));
    const std::string said = p.readAllStandardError().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << said;
    EXPECT_EQ(said, "");
}

TEST(NetKml, FailedWriteKeepsTheOldFileAndEmptyPathWritesNothing) {
    MakeSmallNetwork();
    EXPECT_FALSE(WriteNetworkKml("", 0));
    const std::string path = TempDir() + "/nofolder/net.kml";
    EXPECT_FALSE(WriteNetworkKml(path, 0));
    // A good file stays as it was when the new one cannot be written (the folder is read-only).
    const std::string dir = TempDir() + "/ro";
    ASSERT_TRUE(WriteFileBytes(dir + "/old.kml", "old"));
    QFile::setPermissions(QString::fromStdString(dir), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool wrote = WriteNetworkKml(dir + "/old.kml", 0);
    QFile::setPermissions(QString::fromStdString(dir),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!wrote) {
        EXPECT_EQ(ReadFileBytes(dir + "/old.kml"), "old");
    }
}

TEST(NetKml, ExportAsksForTheFileThroughThePicker) {
    MakeSmallNetwork();
    ScriptedUi().Clear();
    EXPECT_EQ(ExportNetworkKml(0), "");   // cancelled: nothing written
    const std::string path = TempDir() + "/picked.kml";
    ScriptedUi().fileAnswers = {path};
    EXPECT_EQ(ExportNetworkKml(0), path);
    EXPECT_FALSE(ReadFileBytes(path).empty());
    ScriptedUi().fileAnswers = {TempDir() + "/missing/x.kml"};
    EXPECT_EQ(ExportNetworkKml(0), "");
    EXPECT_EQ(ScriptedUi().MessageCount(), 1);
    ScriptedUi().Clear();
}
