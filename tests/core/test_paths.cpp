// The path convention: paths are UTF-8, converted to 1252 text only for files that store it (with
// refusal), found without regard to case also with accents, names that are no UTF-8 handled.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <fstream>
#include <vector>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/settingpath.h"
#include "core/settings.h"
#include "core/text.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Folder names Portuguese users keep their work in, and a plain one.
const std::vector<std::string> kFolders = {"Área de Trabalho", "joão", "São Paulo", "ÇÃÕ", "plain"};

std::string MakeFolder(const std::string& name) {
    const std::string dir = TempDir() + "/paths/" + name + "/";
    QDir().mkpath(PathToQ(dir));
    return dir;
}

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
    return bool(f);
}

TEST(Paths, FileTextTable) {
    struct Case {
        const char* what;
        std::string path;
        bool storable;
        std::string text;  // the 1252 bytes when storable
    };
    const std::vector<Case> cases = {
        {"plain", "/tmp/plain/rede.net", true, "/tmp/plain/rede.net"},
        {"acute capital", "/tmp/Área de Trabalho/rede.net", true, "/tmp/\xC1rea de Trabalho/rede.net"},
        {"tilde", "/home/joão/São Paulo.bmp", true, "/home/jo\xE3o/S\xE3o Paulo.bmp"},
        {"capitals", "/x/ÇÃÕ/a.map", true, "/x/\xC7\xC3\xD5/a.map"},
        {"euro sign (1252 only)", "/x/€.net", true, "/x/\x80.net"},
        {"Chinese", "/x/路径/a.net", false, ""},
        {"Polish letter folded by the lossy form", "/x/Łódź.net", false, ""},
        {"invalid UTF-8", std::string("/x/\xE9t\xE9.net"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::string> text = PathToFileText(c.path);
        ASSERT_EQ(text.has_value(), c.storable);
        if (!c.storable) {
            EXPECT_THROW(StoredPathText(c.path, "/x/a.net"), PathNotStorable);
            continue;
        }
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(PathFromFileText(*text), c.path);
        EXPECT_EQ(StoredPathText(c.path, "/x/a.net"), c.text);
    }
    // The refusal names both paths in the message (language text).
    try {
        StoredPathText("/x/路径/a.map", "/tmp/São/rede.net");
        FAIL();
    } catch (const PathNotStorable& e) {
        const std::string msg = LangToUtf8(e.what());
        EXPECT_NE(msg.find("/x/"), std::string::npos) << msg;
        EXPECT_NE(msg.find("/tmp/São/rede.net"), std::string::npos) << msg;
    }
    EXPECT_EQ(PathShown("/tmp/São"), L("/tmp/São"));
}

TEST(Paths, Utf8Validity) {
    EXPECT_TRUE(IsValidUtf8("Área ÇÃÕ 路径 😀"));
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_FALSE(IsValidUtf8("\xC1rea"));          // 1252 byte alone
    EXPECT_FALSE(IsValidUtf8("\xC3"));             // cut sequence
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")); // above U+10FFFF
}

TEST(Paths, AccentedFoldersAreFoundReadAndListed) {
    for (const std::string& name : kFolders) {
        SCOPED_TRACE(name);
        const std::string dir = MakeFolder(name);
        ASSERT_TRUE(Write(dir + "Rede.NET", "abc"));
        EXPECT_TRUE(FileExists(dir + "Rede.NET"));
        EXPECT_TRUE(FileExists(dir + "*.net"));
        EXPECT_TRUE(IsFile(dir + "Rede.NET"));
        EXPECT_FALSE(IsFile(dir));
        EXPECT_EQ(ReadWholeFile(dir + "Rede.NET"), "abc");
        QFile f;
        ASSERT_TRUE(OpenBinaryIfExists(f, dir + "Rede.NET"));
        EXPECT_EQ(f.readAll(), QByteArray("abc"));
        std::vector<std::string> names;
        ASSERT_EQ(ListFiles(dir, "*.net", names, true), 1);
        EXPECT_EQ(names[1], dir + "Rede.NET");
        // Another letter case of the folder and of the name finds the file as it is named.
        const QString lower = PathToQ(dir + "rede.net").toLower();
        EXPECT_EQ(FindFileNoCase(PathFromQ(lower)), dir + "Rede.NET");
        EXPECT_EQ(FindFileNoCase(PathFromQ(PathToQ(dir).toUpper()) + "REDE.net"), dir + "Rede.NET");
    }
    // "Área" found as "área" and "ÇÃÕ" as "çãõ".
    EXPECT_EQ(FindFileNoCase(TempDir() + "/paths/área de trabalho/rede.net"),
              TempDir() + "/paths/Área de Trabalho/Rede.NET");
    EXPECT_EQ(FindFileNoCase(TempDir() + "/paths/çãõ"), TempDir() + "/paths/ÇÃÕ");
    EXPECT_TRUE(WildcardMatch("São Paulo.BMP", "são*.bmp"));
    EXPECT_FALSE(WildcardMatch("Sao Paulo.bmp", "são*.bmp"));
}

TEST(Paths, NamesThatAreNoUtf8AreSkippedOrMatchedByTheirBytes) {
    const std::string dir = MakeFolder("bytes");
    const std::string e1252 = dir + "\xE9.net";  // "é" as a 1252 byte: no UTF-8
    const std::string e8 = dir + "\xE8.net";     // "è" as a 1252 byte
    ASSERT_TRUE(Write(e1252, "one"));
    ASSERT_TRUE(Write(dir + "b.net", "two"));
    // Openable by its bytes.
    EXPECT_TRUE(IsFile(e1252));
    EXPECT_EQ(ReadWholeFile(e1252), "one");
    EXPECT_EQ(FindFileNoCase(e1252), e1252);
    // Another such name never matches it (both would fold to a replacement character).
    EXPECT_EQ(FindFileNoCase(e8), "");
    EXPECT_FALSE(WildcardMatch("\xE9.net", "\xE8.net"));
    EXPECT_TRUE(WildcardMatch("\xE9.NET", "\xE9.net"));
    // Listings skip it; no crash, the other file listed.
    std::vector<std::string> names;
    ASSERT_EQ(ListFiles(dir, "*.net", names, false), 1);
    EXPECT_EQ(names[1], "b.net");
}

TEST(Paths, RelativePathsBecomeAbsolute) {
    const QString saved = QDir::currentPath();
    const std::string dir = MakeFolder("São Paulo");
    ASSERT_TRUE(FollowChosenFolder(dir + "x.net"));
    EXPECT_EQ(CurrentFolder(), dir);
    EXPECT_EQ(AbsolutePath("rede.net"), dir + "rede.net");
    EXPECT_EQ(AbsolutePath("./sub/../rede.net"), dir + "rede.net");
    EXPECT_EQ(AbsolutePath("sub\\rede.net"), dir + "sub/rede.net");
    EXPECT_EQ(AbsolutePath("/a/./b/../c.net"), "/a/c.net");
    EXPECT_EQ(AbsolutePath("sub/"), dir + "sub/");
    EXPECT_EQ(AbsolutePath(""), "");
    QDir::setCurrent(saved);
}

TEST(Paths, PathSettingsRoundTripAndRefuseWhat1252CannotHold) {
    const std::string savedIni = IniPath;
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "vnw.ini" : "system store");
        IniPath = portable ? MakeFolder("ini") + "vnw.ini" : std::string();
        if (portable) {
            ASSERT_TRUE(Write(IniPath, "Other\tx"));
        }
        const std::string path = TempDir() + "/paths/Área de Trabalho/rede.net";
        ASSERT_TRUE(SaveSettingPath("LastProject", path));
        EXPECT_EQ(GetSettingValue("LastProject", ""), *PathToFileText(path));  // stored as 1252 text
        EXPECT_EQ(GetSettingPath("LastProject", ""), path);
        // A path 1252 cannot hold leaves the stored value as it was.
        EXPECT_FALSE(SaveSettingPath("LastProject", "/x/路径/rede.net"));
        EXPECT_EQ(GetSettingPath("LastProject", ""), path);
        EXPECT_EQ(GetSettingPath("NoSuchKey", "Default.net"), "Default.net");
        if (portable) {
            EXPECT_NE(ReadFileBytes(IniPath).find("\xC1rea"), std::string::npos);
        }
    }
    IniPath = savedIni;
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
}

TEST(Paths, SettingTextIsReadAsUtf8WhenAnEditorWroteIt) {
    const std::string dir = MakeFolder("São Paulo");
    ASSERT_TRUE(Write(dir + "rede.net", "x"));
    const std::string utf8 = dir + "rede.net";
    const std::string cp1252 = *PathToFileText(utf8);
    const std::string missing = TempDir() + "/paths/Área de Trabalho/sumiu.net";
    const struct {
        const char* what;
        std::string stored;
        std::string path;
    } cases[] = {
        {"1252 text as this program writes it", cp1252, utf8},
        {"UTF-8 written by an editor", utf8, utf8},
        {"ASCII is both", "/tmp/plain/rede.net", "/tmp/plain/rede.net"},
        {"UTF-8 naming nothing stays UTF-8", missing, missing},
        {"1252 naming nothing stays 1252", *PathToFileText(missing), missing},
        {"no UTF-8: read as 1252", "/tmp/\xC7\xC3\xD5/rede.net", "/tmp/ÇÃÕ/rede.net"},
        {"a folder", dir, dir},
        {"backslashes kept", "C:\\dados\\rede.net", "C:\\dados\\rede.net"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PathFromSettingText(c.stored), c.path);
    }
    // Through the settings store: a value an editor put into vnw.ini.
    const std::string savedIni = IniPath;
    IniPath = MakeFolder("ini editado") + "vnw.ini";
    ASSERT_TRUE(Write(IniPath, "LastProject\t" + utf8 + "\r\n"));
    EXPECT_EQ(GetSettingPath("LastProject", ""), utf8);
    IniPath = savedIni;
}

}  // namespace
