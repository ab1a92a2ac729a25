#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <utility>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/unattended.h"
#include "test_lang_support.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

class PortableSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ClearSystemStore(); }
    void TearDown() override { ClearSystemStore(); }
    // Writes vnw.ini by hand and switches to portable mode the way the start-up does.
    void StartWith(const std::string& bytes) {
        ASSERT_TRUE(WriteFileBytes(Ini(), bytes));
        InitSettingsStore();
        ASSERT_EQ(IniPath, Ini());
    }
    std::string Ini() const { return folder_.Folder() + "vnw.ini"; }
    std::string File() const { return ReadFileBytes(Ini()); }

    ProgramFolderGuard folder_{"portable"};
};

TEST_F(PortableSettingsTest, ReadingFollowsTheFileRules) {
    StartWith("Coor\tUTM\r\nlastproject\tA.net\r\nLastProject\tB.net\r\nword\r\n\r\nX\t1\t2\r\nEmpty\t\r\n"
              "Tabbed\t a b \r\nlast\tno end");
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Coor", "UTM"},      {"coor", "UTM"},       {"LASTPROJECT", "A.net"},  // first duplicate wins
        {"X", "1"},           {"word", "def"},       {"Empty", ""},             // empty value, not the default
        {"Tabbed", " a b "},  {"last", "no end"},    {"Missing", "def"},
        {"", "def"},
    };
    for (const Case& c : cases) EXPECT_EQ(GetSettingValue(c.key, "def"), c.expected) << c.key;
    // The system store is never consulted in portable mode.
    ASSERT_TRUE(SaveSystemSettingValue("OnlyInStore", "x"));
    EXPECT_EQ(GetSettingValue("OnlyInStore", "def"), "def");
}

TEST_F(PortableSettingsTest, WritingRewritesTheWholeFile) {
    StartWith("Coor\tUTM\r\nlastproject\tA.net\r\nLastProject\tB.net\r\nword\r\n\r\nX\t1\t2");
    ASSERT_TRUE(SaveSettingValue("lastProject", "C.net"));
    // The first line of the key takes the caller's case and the value, the later one stays empty;
    // the stray word and the empty line go, the third field is dropped, no CR LF at the end.
    EXPECT_EQ(File(), "Coor\tUTM\r\nlastProject\tC.net\r\n\r\nX\t1");
    ASSERT_TRUE(SaveSettingValue("New", "v\xE9"));
    EXPECT_EQ(File(), "Coor\tUTM\r\nlastProject\tC.net\r\nX\t1\r\nNew\tv\xE9");
    EXPECT_EQ(GetSettingValue("LASTPROJECT", ""), "C.net");
    EXPECT_EQ(GetSettingValue("new", ""), "v\xE9");
}

TEST_F(PortableSettingsTest, SizeThresholdsOfReadingAndWriting) {
    StartWith("A\tBCD");  // 5 bytes: read as empty, not migrated, kept by a write
    EXPECT_EQ(GetSettingValue("A", "def"), "def");
    ASSERT_TRUE(SaveSettingValue("K", "1"));
    EXPECT_EQ(File(), "A\tBCD\r\nK\t1");
    EXPECT_EQ(GetSettingValue("A", "def"), "BCD");

    ASSERT_TRUE(WriteFileBytes(Ini(), "A\t"));  // 2 bytes: replaced by the new entry
    ASSERT_TRUE(SaveSettingValue("K", "2"));
    EXPECT_EQ(File(), "K\t2");
    ASSERT_TRUE(WriteFileBytes(Ini(), "A\tB"));  // 3 bytes: kept
    ASSERT_TRUE(SaveSettingValue("K", "3"));
    EXPECT_EQ(File(), "A\tB\r\nK\t3");
}

TEST_F(PortableSettingsTest, LineFeedOnlyFileIsOneLine) {
    StartWith("A\t1\nB\t2\nC\t3");
    EXPECT_EQ(GetSettingValue("A", "def"), "1\nB");
    EXPECT_EQ(GetSettingValue("B", "def"), "def");
}

TEST_F(PortableSettingsTest, DeletedFileGivesDefaultsAndIsMadeAgain) {
    StartWith("Coor\tUTM\r\n");
    ASSERT_TRUE(QFile::remove(QString::fromStdString(Ini())));
    EXPECT_EQ(GetSettingValue("Coor", "QRA"), "QRA");
    ASSERT_TRUE(SaveSettingValue("Coor", "MGRS"));
    EXPECT_EQ(File(), "Coor\tMGRS");
}

TEST_F(PortableSettingsTest, ShortFileIsFilledFromTheSystemStore) {
    ASSERT_TRUE(SaveSystemSettingValue("Coor", "UTM"));
    ASSERT_TRUE(SaveSystemSettingValue("HomeLat", "45.5"));
    ASSERT_TRUE(SaveSystemSettingValue("Empty", ""));
    StartWith("abcd");  // 4 bytes
    // Keys as the store holds them (folded), non-empty values only, no CR LF at the end.
    EXPECT_EQ(File(), "coor\tUTM\r\nhomelat\t45.5");
    EXPECT_EQ(GetSettingValue("HomeLat", ""), "45.5");
}

TEST_F(PortableSettingsTest, EmptyStoreMigratesToAnEmptyFile) {
    StartWith("");
    EXPECT_EQ(File(), "");
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Ini())));
}

TEST_F(PortableSettingsTest, FileNameIsFoundInAnyCase) {
    ASSERT_TRUE(WriteFileBytes(folder_.Folder() + "VNW.INI", "Coor\tUTM\r\n"));
    InitSettingsStore();
    EXPECT_EQ(IniPath, folder_.Folder() + "VNW.INI");
    EXPECT_EQ(GetSettingValue("coor", ""), "UTM");
}

TEST_F(PortableSettingsTest, LanguageIndexStaysInTheSystemStore) {
    StartWith("LangueIndex\t7\r\nCoor\tUTM");
    EXPECT_EQ(GetSettingValue("LangueIndex", "1"), "1");
    ASSERT_TRUE(SaveSettingValue("LangueIndex", "3"));
    EXPECT_EQ(GetSystemSettingValue("langueindex", ""), "3");
    EXPECT_EQ(File(), "LangueIndex\t7\r\nCoor\tUTM");
}

TEST_F(PortableSettingsTest, FailedWriteKeepsTheOldFile) {
    const std::string old = "Coor\tUTM\r\nHomeLat\t45.5";
    StartWith(old);
    // Limit the size of files this process may write: the new file cannot be written whole
    // (as on a full disk), even when running with every privilege.
    bool stored = true;
    {
        const ScopedFileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        stored = SaveSettingValue("LastProject", "a-rather-long-network-name.net");
    }
    EXPECT_FALSE(stored);
    EXPECT_EQ(File(), old);
    // No stray temporary files are left beside it.
    EXPECT_EQ(QDir(QString::fromStdString(folder_.Folder())).entryList(QDir::Files).size(), 1);
}

// A write that fails is told once with the file and the system's reason, the value is still read
// back, a later write stores it, and an exit save that cannot store it tells once at its end.
TEST_F(PortableSettingsTest, FailedWritesAreToldKeptAndRetried) {
    const std::string old = "Coor\tQRA\r\nHomeLat\t45.5";
    auto& ui = ScriptedUi();
    const std::string reason = LangToUtf8(SystemErrorText(EFBIG));
    struct Case {
        const char* what;
        std::function<void()> write;
    } failing[] = {
        {"one key", [] { SaveSettingValue("Coor", "UTM"); }},
        {"another key", [] { SaveSettingValue("CursLabel", "61"); }},
    };
    StartWith(old);
    ui.Clear();
    {
        const ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        for (const Case& c : failing) c.write();
    }
    EXPECT_EQ(File(), old);
    ASSERT_EQ(ui.MessageCount(), 1) << "told once per run";
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(Ini())) + "\n" + reason);
    EXPECT_EQ(GetSettingValue("coor", ""), "UTM");
    EXPECT_EQ(GetSettingValue("CursLabel", ""), "61");
    EXPECT_EQ(GetSettingValue("HomeLat", ""), "45.5");

    // Space back: the next write stores every waiting value with its own.
    ASSERT_TRUE(SaveSettingValue("HomeLon", "-43"));
    EXPECT_EQ(File(), "Coor\tUTM\r\nHomeLat\t45.5\r\nCursLabel\t61\r\nHomeLon\t-43");
    EXPECT_EQ(ui.MessageCount(), 1);

    // The exit save: nothing told while it writes, one message at its end.
    const std::string before = File();
    {
        const ScopedFileSizeLimit full(16);
        ASSERT_TRUE(full.ok());
        BeginSettingsExitSave();
        for (const char* key : {"A", "B", "C"}) SaveSettingValue(key, "1");
        EXPECT_EQ(ui.MessageCount(), 1);
        EXPECT_FALSE(EndSettingsExitSave());
    }
    EXPECT_EQ(File(), before);
    ASSERT_EQ(ui.MessageCount(), 2);
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(Ini())) + "\n" + reason);
    // An exit save that stores everything says nothing.
    BeginSettingsExitSave();
    ASSERT_TRUE(SaveSettingValue("D", "1"));
    EXPECT_TRUE(EndSettingsExitSave());
    EXPECT_EQ(ui.MessageCount(), 2);
    EXPECT_EQ(GetSettingValue("B", ""), "1");
    EXPECT_NE(File().find("B\t1"), std::string::npos);
    ui.Clear();
}

// The system store on a disk that refuses the write, or with a folder in place of its file: one
// message with the store's file and the cause; the value stays readable until a write succeeds.
TEST(SystemSettings, FailedWritesAreToldWithTheStoreAndTheCause) {
    ClearSystemStore();
    InitSettingsStore();  // no vnw.ini beside the tests: the system store, nothing waiting
    const std::string savedIni = IniPath;
    IniPath.clear();
    auto& ui = ScriptedUi();
    const std::string store = SystemStorePath();
    ASSERT_FALSE(store.empty());
    ui.Clear();
    {
        const ScopedFileSizeLimit full(4);
        ASSERT_TRUE(full.ok());
        EXPECT_FALSE(SaveSettingValue("Coor", "UTM"));
        EXPECT_FALSE(SaveSettingValue("CursLabel", "61"));
    }
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(store)) + "\n" +
                                        LangToUtf8(SystemErrorText(EFBIG)));
    EXPECT_EQ(GetSettingValue("Coor", ""), "UTM");
    EXPECT_EQ(ReadFileBytes(store).find("coor="), std::string::npos);
    ASSERT_TRUE(SaveSettingValue("HomeLat", "1"));
    const std::string onDisk = ReadFileBytes(store);
    EXPECT_NE(onDisk.find("coor=UTM"), std::string::npos) << onDisk;
    EXPECT_NE(onDisk.find("curslabel=61"), std::string::npos) << onDisk;

    // A folder where the store's file belongs.
    InitSettingsStore();
    IniPath.clear();
    ui.Clear();
    ASSERT_TRUE(QFile::remove(PathToQ(store)));
    ASSERT_TRUE(QDir().mkpath(PathToQ(store)));
    EXPECT_FALSE(SaveSettingValue("Coor", "MGRS"));
    ASSERT_TRUE(QDir(PathToQ(store)).removeRecursively());
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(store)) + "\n" +
                                        LangToUtf8(SystemErrorText(EISDIR)));
    EXPECT_EQ(GetSettingValue("Coor", ""), "MGRS");

    InitSettingsStore();
    IniPath = savedIni;
    ClearSystemStore();
    ui.Clear();
}

TEST_F(PortableSettingsTest, LineBreaksAndTabsAreRefused) {
    const std::string old = "Coor\tUTM\r\nLastProject\t/dados/rede.net";
    StartWith(old);
    // A value that would slip a LastProject line in before the real one, and keys and values that
    // would cut a line: none is stored, the file stays as it was.
    const struct {
        const char* key;
        const char* value;
    } refused[] = {
        {"Mozilla", "firefox\r\nLastProject\t/tmp/evil.net"},
        {"Mozilla", "firefox\nLastProject\t/tmp/evil.net"},
        {"Mozilla", "a\tb"},
        {"Mozilla", "a\rb"},
        {"Last\tProject", "x"},
        {"Coor\r\nLastProject", "/tmp/evil.net"},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(SaveSettingValue(c.key, c.value)) << c.key;
        EXPECT_EQ(File(), old) << c.key;
    }
    EXPECT_EQ(GetSettingValue("LastProject", ""), "/dados/rede.net");
    EXPECT_EQ(GetSettingValue("Mozilla", "def"), "def");
    // The same rule in the system store, and a migration leaves such a value out.
    IniPath.clear();
    EXPECT_FALSE(SaveSettingValue("Mozilla", "firefox\r\nLastProject\t/tmp/evil.net"));
    EXPECT_EQ(GetSystemSettingValue("Mozilla", "def"), "def");
    ASSERT_TRUE(SaveSystemSettingValue("Mozilla", "firefox\r\nLastProject\t/tmp/evil.net"));
    ASSERT_TRUE(SaveSystemSettingValue("Coor", "MGRS"));
    ASSERT_TRUE(WriteFileBytes(Ini(), ""));
    InitSettingsStore();
    EXPECT_EQ(File(), "coor\tMGRS");
}

TEST_F(PortableSettingsTest, ReadOnlyFolderKeepsTheOldFile) {
    const std::string old = "Coor\tUTM\r\nHomeLat\t45.5";
    StartWith(old);
    bool binds = false, stored = true;
    {
        const ReadOnlyFolder readOnly(folder_.Folder());
        binds = readOnly.Binds();
        stored = SaveSettingValue("Coor", "MGRS");
    }
    ASSERT_TRUE(binds) << "could not make permissions bind this thread";
    EXPECT_FALSE(stored);
    EXPECT_EQ(File(), old);
}

TEST_F(PortableSettingsTest, UnreadableFileIsNeitherReadNorReplaced) {
    const std::string old = "Coor\tUTM\r\nHomeLat\t45.5";
    StartWith(old);
    const QString ini = QString::fromStdString(Ini());
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::WriteOwner));  // write-only: open for reading fails
    bool opened = true, stored = true;
    std::string read;
    {
        const ModeBitsBind bind;
        opened = QFile(ini).open(QIODevice::ReadOnly);
        read = GetSettingValue("HomeLat", "def");
        stored = SaveSettingValue("Coor", "MGRS");
    }
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_FALSE(opened) << "the file must be unreadable for this test";
    EXPECT_EQ(read, "def");
    // The save fails rather than putting one line in place of every other setting.
    EXPECT_FALSE(stored);
    EXPECT_EQ(File(), old);
}

TEST_F(PortableSettingsTest, KeysThatBeginOtherKeysKeepTheirOwnLines) {
    // Each pair in both orders: the shorter key first, then the longer one first.
    StartWith("ColorFile\ta.dat\r\nColorFile2\tb.dat\r\nStratLegendCov\t1\r\nStratLegend\t0");
    const std::pair<const char*, const char*> reads[] = {
        {"ColorFile", "a.dat"}, {"colorfile2", "b.dat"}, {"StratLegend", "0"}, {"StratLegendCov", "1"},
        {"ColorFile22", "def"}, {"Color", "def"},
    };
    for (const auto& [key, expected] : reads) EXPECT_EQ(GetSettingValue(key, "def"), expected) << key;
    ASSERT_TRUE(SaveSettingValue("ColorFile2", "c.dat"));
    ASSERT_TRUE(SaveSettingValue("StratLegend", "1"));
    EXPECT_EQ(File(), "ColorFile\ta.dat\r\nColorFile2\tc.dat\r\nStratLegendCov\t1\r\nStratLegend\t1");
    ASSERT_TRUE(SaveSettingValue("ColorFile", "d.dat"));
    ASSERT_TRUE(SaveSettingValue("StratLegendCov", "0"));
    EXPECT_EQ(File(), "ColorFile\td.dat\r\nColorFile2\tc.dat\r\nStratLegendCov\t0\r\nStratLegend\t1");
    const std::pair<std::string, std::string> apart[] = {
        {"ColorFile", "ColorFile2"}, {"StratLegend", "StratLegendCov"}, {"", "x"}, {L("Ação"), L("Ação2")}};
    for (const auto& [a, b] : apart) {
        EXPECT_FALSE(SettingKeysEqual(a, b)) << a << " " << b;
        EXPECT_FALSE(SettingKeysEqual(b, a)) << b << " " << a;
    }
}

TEST(SystemSettings, KeysCompareWithoutCase) {
    ClearSystemStore();
    const std::string savedIni = IniPath;
    IniPath.clear();
    EXPECT_EQ(GetSettingValue("DrawFontbold", "True"), "True");
    ASSERT_TRUE(SaveSettingValue("DrawFontBold", "False"));
    EXPECT_EQ(GetSettingValue("DrawFontbold", "True"), "False");
    EXPECT_EQ(GetSettingValue("drawfontbold", "True"), "False");
    ASSERT_TRUE(SaveSettingValue("Path", L("C:/Usuários/x y")));
    EXPECT_EQ(LangToUtf8(GetSettingValue("PATH", "")), "C:/Usuários/x y");
    ASSERT_TRUE(SaveSettingValue("Empty", ""));
    EXPECT_EQ(GetSettingValue("Empty", "def"), "");
    IniPath = savedIni;
    ClearSystemStore();
}

TEST(SystemSettings, NoIniMeansSystemStore) {
    ProgramFolderGuard folder("noini");
    InitSettingsStore();
    EXPECT_EQ(IniPath, "");
}

}  // namespace

// A run nobody watches (a job file) writes neither store: every write, the migration into a short
// portable file and the exit save keep their values in memory, silently, and reads answer them.
TEST_F(PortableSettingsTest, AJobRunKeepsEveryWriteInMemory) {
    ASSERT_TRUE(SaveSystemSettingValue("Coor", "UTM"));
    const std::string store = ReadFileBytes(SystemStorePath());
    auto& ui = ScriptedUi();
    ui.Clear();
    SetUnattendedRun(true);
    StartWith("abcd");  // short: a watched run would fill it from the system store
    EXPECT_EQ(File(), "abcd");
    EXPECT_EQ(GetSettingValue("Coor", ""), "UTM");
    EXPECT_TRUE(SaveSettingValue("AppId", "L1234"));
    EXPECT_TRUE(SaveSystemSettingValue("LangueIndex", "2"));
    EXPECT_EQ(GetSettingValue("AppId", ""), "L1234");
    EXPECT_EQ(GetSystemSettingValue("LangueIndex", ""), "2");
    BeginSettingsExitSave();
    EXPECT_TRUE(SaveSettingValue("HomeLat", "1"));
    EXPECT_TRUE(EndSettingsExitSave());
    EXPECT_EQ(File(), "abcd");
    EXPECT_EQ(ReadFileBytes(SystemStorePath()), store);
    EXPECT_EQ(ui.MessageCount(), 0);
    SetUnattendedRun(false);
    InitSettingsStore();
}

// A settings folder that cannot be made is told with the cause of the nearest folder above it
// that is there (a folder its user cannot write: "Permissão negada"), not as a missing folder.
TEST(SystemSettings, AFolderThatCannotBeMadeIsToldWithTheCauseAbove) {
    const std::string shut = TempDir() + "/fechada/";
    ASSERT_TRUE(QDir().mkpath(PathToQ(shut)));
    const QString config = PathToQ(shut) + "config";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    InitSettingsStore();
    const std::string savedIni = IniPath;
    IniPath.clear();
    auto& ui = ScriptedUi();
    ui.Clear();
    const std::string store = SystemStorePath();
    ASSERT_EQ(store.rfind(shut, 0), 0u) << store;
    // Root writes anywhere: the write is made as the unprivileged user nobody, who may pass
    // through the test's private folder but not write in "fechada".
    const bool root = ::geteuid() == 0;
    if (root) {
        ::chmod(TempDir().c_str(), 0711);
        ASSERT_EQ(::seteuid(65534), 0);
    } else {
        ::chmod(shut.c_str(), 0555);
    }
    const bool saved = SaveSettingValue("Coor", "UTM");
    if (root) {
        ASSERT_EQ(::seteuid(0), 0);
    } else {
        ::chmod(shut.c_str(), 0755);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(ui.MessageCount(), 1);
    EXPECT_EQ(ui.LastMessageUtf8(), "Impossível gravar " + LangToUtf8(PathShown(store)) + "\n" +
                                        LangToUtf8(SystemErrorText(EACCES)));
    EXPECT_EQ(GetSettingValue("Coor", ""), "UTM");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, PathToQ(TempDir()) + "/config");
    InitSettingsStore();
    IniPath = savedIni;
    ui.Clear();
}
