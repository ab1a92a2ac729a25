// Networks in folders with accents: saved and opened again as .net and CSV with their map, picture
// and land-cover names; recorded paths absolute; a name the files' 1252 text cannot hold refused.
#include <gtest/gtest.h>

#include <QDir>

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

// Four names hold letters outside ASCII that 1252 can hold; "plain" is the control without them.
const std::vector<std::string> kFolders = {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"};

// Puts a recording host, recording hooks and a fixed separator in place of the program's own, so
// that a save and an open run without windows and leave the names they passed on in host_, maps_
// and pictures_. The usual path of a test is MakeNetwork, SaveNetFile, Forget, OpenNetFile, then a
// comparison of what came back.
class NetPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptedUi().Clear();
        SetNetworkHost(&host_);
        savedCwd_ = QDir::currentPath();
        savedNet_ = NetFileName;
        ClearRecentFiles();
        // A CSV run would otherwise need an answer from the separator dialog; here it is a comma
        // each time.
        SetCsvSeparatorDialog([] { CsvSeparator.assign(1, ','); });
        BusyState = 0;
        NetOpenHooks hooks;
        hooks.screenSize = [] { return std::pair<int, int>(800, 600); };
        // Notes the map's name and loads nothing. The false it returns does not make the open
        // fail: the tests expect OpenNetFile to return true with this hook in place.
        hooks.openMap = [this](const std::string& m) {
            maps_.push_back(m);
            EndTask();
            return false;
        };
        hooks.openPicture = [this](const std::string& p) { pictures_.push_back(p); };
        SetNetOpenHooks(std::move(hooks));
    }
    void TearDown() override {
        // The hooks capture this and the host is a member, so both must be unhooked before the
        // fixture is destroyed.
        SetNetOpenHooks({});
        SetNetworkHost(nullptr);
        SetCsvSeparatorDialog(nullptr);
        QDir::setCurrent(savedCwd_);
        NetFileName = savedNet_;
        ClearRecentFiles();
        ScriptedUi().Clear();
        BusyState = 0;
    }
    // The result ends with a slash, so callers append a file name directly.
    static std::string Folder(const std::string& name) {
        const std::string dir = TempDir() + "/netpaths/" + name + "/";
        QDir().mkpath(PathToQ(dir));
        return dir;
    }
    // The map and the picture are names without a file behind them; only the land-cover file is
    // really written. Each name begins with dir, so the letters of the folder end up in the text
    // of the saved network too.
    void MakeNetwork(const std::string& dir) {
        InitNetTables(1, 2, 1);
        Units[1].Lon = -47, Units[1].Lat = -23;
        Units[2].Lon = -45, Units[2].Lat = -22;
        NetHost().SetMapFileName(dir + "Mapa São Tomé.map");
        host_.pictures = {dir + "Imagens/Vista ÇÃÕ.bmp"};
        // A fatal assertion here leaves this helper alone; the calling test still goes on.
        ASSERT_TRUE(WriteFileBytes(dir + "Clima área.dat", "x"));
        host_.landHeightPath = dir + "Clima área.dat";
    }
    // Overwrites what MakeNetwork and the save left behind, so a value found after the next open
    // must have come from the file.
    void Forget() {
        InitNetTables(1, 1, 1);
        NetHost().SetMapFileName("");
        host_.pictures.clear();
        host_.landHeightPath.clear();
        NetFileName = "outra.net";
        maps_.clear();
        pictures_.clear();
    }

    RecordingNetHost host_;
    std::vector<std::string> maps_, pictures_;
    std::string savedNet_;
    QString savedCwd_;
};

TEST_F(NetPathsTest, SaveAndReopenInAccentedFolders) {
    for (const std::string& name : kFolders) {
        for (const char* ending : {".net", ".csv"}) {
            SCOPED_TRACE(name + ending);
            ScriptedUi().Clear();
            const std::string dir = Folder(name);
            MakeNetwork(dir);
            const std::string path = dir + "Rede " + name + ending;
            // A copy, since Forget lays out the tables anew before the comparison.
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
            // Forget emptied the list, so this also shows that the map was asked for exactly once.
            EXPECT_EQ(maps_, std::vector<std::string>{dir + "Mapa São Tomé.map"});
            EXPECT_EQ(pictures_, std::vector<std::string>{dir + "Imagens/Vista ÇÃÕ.bmp"});
            EXPECT_EQ(host_.landHeightPath, dir + "Clima área.dat");
            EXPECT_EQ(GetSettingPath("LastProject", ""), path);
            // Opening a network makes its folder the current one; the "/" is added because
            // Folder's names end with it.
            EXPECT_EQ(PathFromQ(QDir::currentPath()) + "/", dir);
        }
    }
}

TEST_F(NetPathsTest, NetFileStoresNamesAs1252Bytes) {
    const std::string dir = Folder("São Paulo");
    MakeNetwork(dir);
    ASSERT_TRUE(SaveNetFile(dir + "bytes.net"));
    const std::string bytes = ReadFileBytes(dir + "bytes.net");
    // The map name as the file's text: "S" 0xE3 "o Paulo/Mapa S" 0xE3 "o Tom" 0xE9 ".map".
    const std::string map1252 = *PathToFileText(dir + "Mapa São Tomé.map");
    // A \x escape takes in every hex digit that follows; "o" and "." are none, so each escape here
    // stays one byte.
    EXPECT_NE(map1252.find("S\xE3o Paulo/Mapa S\xE3o Tom\xE9.map"), std::string::npos);
    EXPECT_NE(bytes.find(map1252), std::string::npos);
    EXPECT_EQ(bytes.find("São"), std::string::npos);  // no UTF-8 in the file
}

TEST_F(NetPathsTest, RelativePathIsRecordedAbsolute) {
    const std::string dir = Folder("joão");
    MakeNetwork(dir);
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
    // The test makes no folder "sub"; the recorded name must come out without the "./" and
    // "sub/.." steps.
    ASSERT_TRUE(SaveNetFile("./sub/../rel2.net"));
    EXPECT_EQ(NetFileName, dir + "rel2.net");
    EXPECT_EQ(GetSettingPath("LastProject", ""), dir + "rel2.net");
}

TEST_F(NetPathsTest, NameThat1252CannotHoldIsRefusedNotWrittenWrongly) {
    const std::string dir = Folder("路径");
    for (const char* ending : {".net", ".csv"}) {
        SCOPED_TRACE(ending);
        ScriptedUi().Clear();
        MakeNetwork(dir);  // the map and picture names hold "路径"
        // The target's own path is plain, so the refusal can only come from the map, picture and
        // land-cover names stored inside the file.
        const std::string path = TempDir() + "/netpaths/plain/refused" + ending;
        // A known value, so that a refused save which still recorded its path would show.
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
    // Now the other way round: the stored names fit 1252 and only the folder of the network file
    // does not.
    MakeNetwork(TempDir() + "/netpaths/plain/");
    const std::string inside = dir + "rede.net";
    ASSERT_TRUE(SaveNetFile(inside));
    // Still the value set in the loop above: the save succeeded, but a path that 1252 cannot hold
    // leaves the setting as it was.
    EXPECT_EQ(GetSettingPath("LastProject", ""), "/before.net");
    Forget();
    ASSERT_TRUE(OpenNetFile(inside));
    EXPECT_EQ(NetFileName, inside);
    EXPECT_EQ(GetSettingPath("LastProject", ""), "/before.net");
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
}

}  // namespace
