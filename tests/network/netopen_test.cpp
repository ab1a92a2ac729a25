// Opening and saving a network: tables, names, settings, recent list and messages, also in folders
// with accents and with names the network files' 1252 text cannot hold.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/paths.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "nethost.h"
#include "network/netcsv.h"
#include "network/netopen.h"
#include "network/nettables.h"
#include "terrain/elevmap.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

bool Exists(const std::string& p) { return QFileInfo::exists(QString::fromStdString(p)); }

// Little-endian bytes put together by hand.
struct Bytes {
    std::string b;
    Bytes& u8(int v) { b.push_back(static_cast<char>(v & 0xFF)); return *this; }
    Bytes& i16(int v) { return u8(v).u8(v >> 8); }
    Bytes& i32(uint32_t v) { return i16(static_cast<int>(v & 0xFFFF)).i16(static_cast<int>(v >> 16)); }
    Bytes& f32(float v) { return i32(std::bit_cast<uint32_t>(v)); }
};

class NetOpenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedUi().Clear();
        SetNetworkHost(&host_);
        savedCwd_ = QDir::currentPath();
        savedNet_ = NetFileName;
        ClearRecentFiles();
        SetCsvSeparatorDialog(nullptr);
        BusyState = 0;
        NetOpenHooks hooks;
        hooks.screenSize = [] { return std::pair<int, int>(800, 600); };  // a 4:3 screen
        hooks.openMap = [this](const std::string& m) {
            maps_.push_back(m);  // a step of the opening's task, which goes on
            return false;
        };
        hooks.openPicture = [this](const std::string& p) { pictures_.push_back(p); };
        hooks.showNetwork = [this] { ++shows_; };
        hooks.focusFirstPicture = [this] { ++focuses_; };
        SetNetOpenHooks(std::move(hooks));
        dir_ = TempDir() + "/netopen";
        QDir().mkpath(QString::fromStdString(dir_ + "/Projetos"));
    }
    void TearDown() override {
        SetNetOpenHooks({});
        SetNetworkHost(nullptr);
        SetCsvSeparatorDialog(nullptr);
        QDir::setCurrent(savedCwd_);
        NetFileName = savedNet_;
        ClearRecentFiles();
        ScriptedUi().Clear();
        BusyState = 0;
    }

    // Three units between longitudes -47 and -45 and latitudes -23 and -22, and one at longitude 0.
    void MakeNetwork() {
        InitNetTables(1, 4, 1);
        Units[1].Lon = -47, Units[1].Lat = -23;
        Units[2].Lon = -45, Units[2].Lat = -22;
        Units[3].Lon = -46, Units[3].Lat = -22.5f;
        Units[3].Flags = 0;  // disabled units take part too
        Units[4].Lon = 0, Units[4].Lat = -30;
        Units[1].Name = FixedWidthText("Alfa", UnitNameWidth);
        NetHost().SetMapFileName("serra.map");
        host_.pictures = {"fotos/a.bmp", "  "};
    }
    // Another network in memory, with no names and nothing opened yet.
    void Forget() {
        InitNetTables(1, 1, 1);
        NetHost().SetMapFileName("");
        host_.pictures.clear();
        host_.landHeightPath.clear();
        NetFileName = "outra.net";
        maps_.clear();
        pictures_.clear();
    }
    bool HooksUntouched() const { return maps_.empty() && pictures_.empty() && shows_ == 0 && focuses_ == 0; }

    RecordingNetHost host_;
    std::vector<std::string> maps_, pictures_;
    int shows_ = 0, focuses_ = 0;
    std::string dir_, savedNet_;
    QString savedCwd_;
};

TEST_F(NetOpenTest, SavedNetworkOpensUnderAnotherLetterCaseWithItsMapPicturesAndFit) {
    MakeNetwork();
    const std::string path = dir_ + "/Projetos/Demo.NET";
    NetModified = true;
    ASSERT_TRUE(SaveNetFile(path));
    EXPECT_TRUE(Exists(path));
    EXPECT_EQ(StatusText(), "Demo.NET foi gravado");
    EXPECT_EQ(NetFileName, path);
    EXPECT_EQ(GetSettingValue("LastProject", ""), path);
    EXPECT_EQ(CovFileName, dir_ + "/Projetos/Demo.cov");
    EXPECT_EQ(RecentFiles[0], path);
    EXPECT_FALSE(NetModified);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // Another network in memory, then the file by a lower-cased path (as an older list keeps it).
    const NetworkData saved = TheNetwork;
    InitNetTables(2, 5, 2);
    NetHost().SetMapFileName("");
    NetFileName = "outra.net";
    ClearRecentFiles();
    MapHeader.MapSizeKm = 1;
    NetModified = true;
    ASSERT_TRUE(OpenNetFile("  " + dir_ + "/projetos/demo.net "));
    EXPECT_EQ(Units, saved.Tables.Units);
    EXPECT_EQ(Nets, saved.Tables.Nets);
    EXPECT_EQ(NetRole, saved.Tables.NetRole);
    EXPECT_EQ(NetSystem, saved.Tables.NetSystem);
    EXPECT_EQ(NetFileName, path);  // named as the file is
    EXPECT_EQ(CovFileName, dir_ + "/Projetos/Demo.cov");
    EXPECT_EQ(TxtFileName, dir_ + "/Projetos/Demo.txt");
    EXPECT_EQ(ObjectFolder, dir_ + "/Projetos/");
    EXPECT_EQ(GetSettingValue("LastProject", ""), path);
    EXPECT_EQ(RecentFiles[0], path);
    EXPECT_FALSE(NetModified);
    EXPECT_EQ(QDir::currentPath().toStdString(), dir_ + "/Projetos");

    EXPECT_EQ(maps_, std::vector<std::string>{"serra.map"});
    EXPECT_EQ(pictures_, std::vector<std::string>{"fotos/a.bmp"});  // the blank name opens nothing
    EXPECT_EQ(shows_, 1);
    EXPECT_EQ(focuses_, 1);
    EXPECT_EQ(BusyState, 0);
    EXPECT_EQ(ElevGrid.Width(), 800);
    EXPECT_EQ(ElevGrid.Height(), 600);
    // Centre (-46, -22.5); 120 x max(1, 2 x cos 22.5° x 600 / 800) = 166.3 km.
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLon, -46);
    EXPECT_FLOAT_EQ(MapHeader.MapCenterLat, -22.5);
    EXPECT_NEAR(MapHeader.MapSizeKm, 166.3, 0.05);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

TEST(NetOpenFit, UnitsWithAZeroCoordinateTakeNoPart) {
    std::vector<UnitRecord> u(5);
    u[1].Lon = -47, u[1].Lat = -23;
    u[2].Lon = -45, u[2].Lat = -22;
    u[3].Lon = 0, u[3].Lat = -40;  // left out
    u[4].Lon = 10, u[4].Lat = 0;   // left out
    MapFit f;
    ASSERT_TRUE(FitMapToUnits(u, 1024, 768, f));
    EXPECT_DOUBLE_EQ(f.centerLon, -46);
    EXPECT_DOUBLE_EQ(f.centerLat, -22.5);
    EXPECT_NEAR(f.sizeKm, 120 * 2 * std::cos(22.5 * 0.017453292519943278) * 0.75, 1e-9);
    // A tall box: the latitude extent rules.
    std::vector<UnitRecord> tall(3);
    tall[1].Lon = 10, tall[1].Lat = 40;
    tall[2].Lon = 10.5f, tall[2].Lat = 43;
    ASSERT_TRUE(FitMapToUnits(tall, 800, 600, f));
    EXPECT_DOUBLE_EQ(f.sizeKm, 360);
    // Nothing to measure: the fit is left alone.
    std::vector<UnitRecord> none(3);
    f = MapFit{1, 2, 3};
    EXPECT_FALSE(FitMapToUnits(none, 800, 600, f));
    EXPECT_EQ(f.sizeKm, 3);
}

TEST_F(NetOpenTest, FailedOpenKeepsTheNetworkTheNamesAndTheLastProject) {
    MakeNetwork();
    const std::string good = dir_ + "/Boa.net";
    ASSERT_TRUE(SaveNetFile(good));
    NetModified = true;  // changed since
    const NetworkData before = TheNetwork;
    const auto recent = RecentFiles;
    const std::string cov = CovFileName;

    // Version 4000, 1 network, 2 units, 1 system; the file ends inside the second unit record.
    Bytes truncated;
    truncated.f32(4000).i16(1).i16(2).i16(1);
    truncated.f32(-46).f32(-23).f32(700).i16(1).u8(0).u8(0).i32(0xFFFFFF).i32(0);
    truncated.b += std::string(20, 'A');
    truncated.f32(-45).f32(-22);
    const std::string bad = dir_ + "/Cortada.net";
    ASSERT_TRUE(WriteFileBytes(bad, truncated.b));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/notas.txt", "texto"));
    ASSERT_TRUE(WriteFileBytes(dir_ + "/Vazia.csv", "$Version,2000\r\n$Net,0,0,0\r\n"));

    struct Case {
        std::string path;
        bool message;
    } cases[] = {
        {bad, true},
        {dir_ + "/Vazia.csv", true},     // sizes outside the tables
        {dir_ + "/naoexiste.net", false},
        {dir_ + "/notas.txt", false},    // neither "net" nor "csv"
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ScriptedUi().Clear();
        EXPECT_FALSE(OpenNetFile(c.path));
        EXPECT_EQ(TheNetwork, before);
        EXPECT_EQ(NetFileName, good);
        EXPECT_EQ(CovFileName, cov);
        EXPECT_EQ(GetSettingValue("LastProject", ""), good);
        EXPECT_EQ(RecentFiles, recent);
        EXPECT_TRUE(NetModified);
        EXPECT_TRUE(HooksUntouched());
        EXPECT_EQ(BusyState, 0);
        if (c.message) {
            ASSERT_EQ(ScriptedUi().MessageCount(), 1);
            EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Critical);
            EXPECT_NE(ScriptedUi().LastMessageUtf8().find(c.path), std::string::npos) << ScriptedUi().LastMessageUtf8();
        } else {
            EXPECT_EQ(ScriptedUi().MessageCount(), 0);
        }
    }
}

// Stop while the new network's map is read: the previous network comes back whole, with its
// names and the current folder it had (the opening had entered the new network's folder).
TEST_F(NetOpenTest, AStoppedOpeningPutsBackTheNetworkAndTheCurrentFolder) {
    MakeNetwork();
    const std::string first = dir_ + "/Projetos/Primeira.net";
    ASSERT_TRUE(SaveNetFile(first));
    const std::string otherDir = dir_ + "/Área de Trabalho/outra rede";
    QDir().mkpath(QString::fromStdString(otherDir));
    Units[1].Name = FixedWidthText("Beta", UnitNameWidth);
    const std::string second = otherDir + "/Segunda.net";
    ASSERT_TRUE(SaveNetFile(second));
    ASSERT_TRUE(OpenNetFile(first));
    const NetworkData before = TheNetwork;
    const std::string folder = CurrentFolder();
    ASSERT_EQ(folder, dir_ + "/Projetos/");
    NetOpenHooks hooks = CurrentNetOpenHooks();
    int stops = 0;
    hooks.openMap = [&](const std::string&) {
        EXPECT_EQ(CurrentFolder(), otherDir + "/") << "the opening works in the new network's folder";
        BusyState = 0;  // the user's Stop while the map is read
        ++stops;
        return false;
    };
    SetNetOpenHooks(std::move(hooks));
    EXPECT_FALSE(OpenNetFile(second));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(TheNetwork, before);
    EXPECT_EQ(NetFileName, first);
    EXPECT_EQ(CurrentFolder(), folder);
    EXPECT_EQ(GetSettingValue("LastProject", ""), first);
    EXPECT_EQ(BusyState, 0);
}

TEST_F(NetOpenTest, SaveByEndingWithTheMessagesOfEachOutcome) {
    MakeNetwork();
    // Another ending writes nothing.
    const std::string txt = dir_ + "/x.txt";
    NetModified = true;
    EXPECT_FALSE(SaveNetFile(txt));
    EXPECT_FALSE(Exists(txt));
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + txt);
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
    EXPECT_TRUE(NetModified);

    // A folder that does not exist: the reason, then the failure.
    ScriptedUi().Clear();
    const std::string nowhere = dir_ + "/nao/existe/r.net";
    EXPECT_FALSE(SaveNetFile(nowhere));
    ASSERT_EQ(ScriptedUi().MessageCount(), 2);
    EXPECT_EQ(ScriptedUi().prompts[0].flags, mb::Critical);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Impossível gravar " + nowhere);
    EXPECT_TRUE(NetModified);

    // CSV separator dialog cancelled: nothing, BusyState 0 for the caller.
    ScriptedUi().Clear();
    SetCsvSeparatorDialog([] { CsvSeparator.clear(); });
    BusyState = 1;
    EXPECT_FALSE(SaveNetFile(dir_ + "/c.csv"));
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(Exists(dir_ + "/c.csv"));
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_TRUE(NetModified);

    // CSV with ";": the set is written, and it opens again.
    SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ';'); });
    const std::string csv = dir_ + "/Rede1.csv";
    ASSERT_TRUE(SaveNetFile(csv));
    EXPECT_TRUE(Exists(dir_ + "/Rede1_Unit.csv"));
    EXPECT_EQ(StatusText(), "Rede1.csv foi gravado");
    EXPECT_EQ(NetFileName, csv);
    EXPECT_EQ(TxtFileName, dir_ + "/Rede1.txt");
    EXPECT_EQ(GetSettingValue("LastProject", ""), csv);
    EXPECT_FALSE(NetModified);
    const NetworkData saved = TheNetwork;
    InitNetTables(1, 10, 10);
    ASSERT_TRUE(OpenNetFile(csv));
    EXPECT_EQ(TheNetwork.Tables.Units, saved.Tables.Units);
    EXPECT_EQ(maps_, std::vector<std::string>{"serra.map"});
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);

    // x.NET is a binary network file.
    ASSERT_TRUE(SaveNetFile(dir_ + "/x.NET"));
    EXPECT_EQ(ReadFileBytes(dir_ + "/x.NET").substr(0, 4), std::string("\x00\x00\x7A\x45", 4));
    EXPECT_EQ(StatusText(), "x.NET foi gravado");
}


// ---- Folders with accents ----

const std::vector<std::string> kAccentedFolders = {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"};

std::string AccentedFolder(const std::string& name) {
    const std::string dir = TempDir() + "/netpaths/" + name + "/";
    QDir().mkpath(PathToQ(dir));
    return dir;
}

// A network whose map, picture and land-cover names lie in dir.
void MakeNetworkIn(RecordingNetHost& host, const std::string& dir) {
    InitNetTables(1, 2, 1);
    Units[1].Lon = -47, Units[1].Lat = -23;
    Units[2].Lon = -45, Units[2].Lat = -22;
    NetHost().SetMapFileName(dir + "Mapa São Tomé.map");
    host.pictures = {dir + "Imagens/Vista ÇÃÕ.bmp"};
    ASSERT_TRUE(WriteFileBytes(dir + "Clima área.dat", "x"));
    host.landHeightPath = dir + "Clima área.dat";
}

TEST_F(NetOpenTest, SaveAndReopenInAccentedFolders) {
    SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ','); });
    for (const std::string& name : kAccentedFolders) {
        for (const char* ending : {".net", ".csv"}) {
            SCOPED_TRACE(name + ending);
            ScriptedUi().Clear();
            const std::string dir = AccentedFolder(name);
            MakeNetworkIn(host_, dir);
            const std::string path = dir + "Rede " + name + ending;
            const NetworkData saved = TheNetwork;
            ASSERT_TRUE(SaveNetFile(path)) << ScriptedUi().LastMessageUtf8();
            EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
            EXPECT_TRUE(IsFile(path));
            EXPECT_EQ(NetFileName, path);
            EXPECT_EQ(GetSettingPath("LastProject", ""), path);
            EXPECT_EQ(RecentFiles[0], path);
            EXPECT_EQ(LangToUtf8(StatusText()), "Rede " + name + ending + " foi gravado");

            Forget();
            ASSERT_TRUE(OpenNetFile(path)) << ScriptedUi().LastMessageUtf8();
            EXPECT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
            EXPECT_EQ(Units, saved.Tables.Units);
            EXPECT_EQ(NetFileName, path);
            EXPECT_EQ(maps_, std::vector<std::string>{dir + "Mapa São Tomé.map"});
            EXPECT_EQ(pictures_, std::vector<std::string>{dir + "Imagens/Vista ÇÃÕ.bmp"});
            EXPECT_EQ(host_.landHeightPath, dir + "Clima área.dat");
            EXPECT_EQ(GetSettingPath("LastProject", ""), path);
            EXPECT_EQ(PathFromQ(QDir::currentPath()) + "/", dir);
        }
    }
}

TEST_F(NetOpenTest, NetFileStoresNamesAs1252Bytes) {
    const std::string dir = AccentedFolder("São Paulo");
    MakeNetworkIn(host_, dir);
    ASSERT_TRUE(SaveNetFile(dir + "bytes.net"));
    const std::string bytes = ReadFileBytes(dir + "bytes.net");
    // The map name as the file's text: "S" 0xE3 "o Paulo/Mapa S" 0xE3 "o Tom" 0xE9 ".map".
    const std::string map1252 = *PathToFileText(dir + "Mapa São Tomé.map");
    EXPECT_NE(map1252.find("S\xE3o Paulo/Mapa S\xE3o Tom\xE9.map"), std::string::npos);
    EXPECT_NE(bytes.find(map1252), std::string::npos);
    EXPECT_EQ(bytes.find("São"), std::string::npos);  // no UTF-8 in the file
}

TEST_F(NetOpenTest, RelativePathIsRecordedAbsolute) {
    const std::string dir = AccentedFolder("joão");
    MakeNetworkIn(host_, dir);
    ASSERT_TRUE(SaveNetFile(dir + "rel.net"));
    Forget();
    ClearRecentFiles();
    // Started in the network's folder, named relatively; the open moves the current folder.
    ASSERT_TRUE(FollowChosenFolder(dir));
    ASSERT_TRUE(OpenNetFile("rel.net"));
    EXPECT_EQ(NetFileName, dir + "rel.net");
    EXPECT_EQ(GetSettingPath("LastProject", ""), dir + "rel.net");
    EXPECT_EQ(RecentFiles[0], dir + "rel.net");
    // From any other folder the recorded path still opens.
    ASSERT_TRUE(FollowChosenFolder(TempDir() + "/"));
    Forget();
    EXPECT_TRUE(OpenNetFile(GetSettingPath("LastProject", "")));
    // A relative save is recorded absolute too.
    ASSERT_TRUE(FollowChosenFolder(dir));
    ASSERT_TRUE(SaveNetFile("./sub/../rel2.net"));
    EXPECT_EQ(NetFileName, dir + "rel2.net");
    EXPECT_EQ(GetSettingPath("LastProject", ""), dir + "rel2.net");
}

TEST_F(NetOpenTest, NameThat1252CannotHoldIsRefusedNotWrittenWrongly) {
    SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ','); });
    const std::string dir = AccentedFolder("路径");
    for (const char* ending : {".net", ".csv"}) {
        SCOPED_TRACE(ending);
        ScriptedUi().Clear();
        MakeNetworkIn(host_, dir);  // the map and picture names hold "路径"
        const std::string path = TempDir() + "/netpaths/plain/refused" + ending;
        ASSERT_TRUE(SaveSettingPath("LastProject", "/before.net"));
        EXPECT_FALSE(SaveNetFile(path));
        EXPECT_FALSE(FileExists(path));
        ASSERT_GE(ScriptedUi().MessageCount(), 1);
        // The reason names the refused name and the file.
        EXPECT_NE(LangToUtf8(ScriptedUi().prompts.front().text).find("refused"), std::string::npos)
            << LangToUtf8(ScriptedUi().prompts.front().text);
        EXPECT_EQ(GetSettingPath("LastProject", ""), "/before.net");
    }
    // A network in such a folder is read and opened fully; only its name is not recorded.
    ScriptedUi().Clear();
    MakeNetworkIn(host_, TempDir() + "/netpaths/plain/");
    const std::string inside = dir + "rede.net";
    ASSERT_TRUE(SaveNetFile(inside));
    EXPECT_EQ(GetSettingPath("LastProject", ""), "/before.net");
    Forget();
    ASSERT_TRUE(OpenNetFile(inside));
    EXPECT_EQ(NetFileName, inside);
    EXPECT_EQ(GetSettingPath("LastProject", ""), "/before.net");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

}  // namespace
