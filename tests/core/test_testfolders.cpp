// The folders every test process has of its own (tests/support/testmain.cpp): the temporary
// folder, HOME, the data folder and the other per-user folders all lie in one folder made for the
// process; a program it starts inherits them; another test process, also one started with HOME or
// TMPDIR unset or with a read-only HOME, has others, and leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "testsupport.h"

namespace {

const char* const kFolderVariables[] = {"TMPDIR",         "HOME",           "XDG_DATA_HOME",  "XDG_CONFIG_HOME",
                                        "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"};

bool Inside(const std::string& path, const std::string& root) { return path.rfind(root + "/", 0) == 0; }

// The process's private folder: the one HOME lies in.
std::string PrivateRoot() {
    const char* home = std::getenv("HOME");
    const std::string h = home ? home : "";
    return h.substr(0, h.rfind('/'));
}

// "NAME=value" lines into a map.
std::map<std::string, std::string> Variables(const std::string& text) {
    std::map<std::string, std::string> vars;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) vars[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return vars;
}

}  // namespace

TEST(TestFolders, EveryFolderIsInTheProcesssOwnAndAProgramItStartsHasThem) {
    const std::string root = PrivateRoot();
    ASSERT_NE(root.find("/vantrel-test-"), std::string::npos) << root;
    struct stat st{};
    ASSERT_EQ(::stat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_EQ(st.st_mode & 0077, 0011u) << "others may pass through, never list or write";
    std::set<std::string> seen;
    for (const char* name : kFolderVariables) {
        SCOPED_TRACE(name);
        const char* value = std::getenv(name);
        ASSERT_NE(value, nullptr);
        EXPECT_TRUE(Inside(value, root)) << value;
        EXPECT_TRUE(QFileInfo(QString::fromUtf8(value)).isDir()) << value;
        EXPECT_EQ(::access(value, W_OK | X_OK), 0) << value;
        EXPECT_TRUE(seen.insert(value).second) << "a folder of its own";
    }
    // Qt's folders, this run's scratch folder, the working folder and the program's per-user data
    // folder (where a program folder it may not write in sends its logs) follow.
    for (const auto location : {QStandardPaths::TempLocation, QStandardPaths::HomeLocation,
                                QStandardPaths::GenericDataLocation, QStandardPaths::GenericConfigLocation,
                                QStandardPaths::GenericCacheLocation, QStandardPaths::RuntimeLocation}) {
        const std::string path = QStandardPaths::writableLocation(location).toStdString();
        EXPECT_TRUE(Inside(path, root)) << location << ": " << path;
    }
    EXPECT_TRUE(Inside(vantrel::test::TempDir(), root)) << vantrel::test::TempDir();
    EXPECT_TRUE(Inside(QDir::currentPath().toStdString(), root)) << QDir::currentPath().toStdString();

    // A program started by a test has the same.
    QProcess env;
    env.start(QStringLiteral("/usr/bin/env"), {});
    ASSERT_TRUE(env.waitForFinished(60000));
    const std::map<std::string, std::string> child = Variables(env.readAllStandardOutput().toStdString());
    for (const char* name : kFolderVariables) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(child.count(name));
        EXPECT_EQ(child.at(name), std::getenv(name));
    }
}

// Run by the case below in another process: names its folders.
TEST(TestFolders, NamesItsFoldersWhenAsked) {
    if (qEnvironmentVariableIsEmpty("VANTREL_NAME_TEST_FOLDERS")) GTEST_SKIP() << "run by another case";
    for (const char* name : kFolderVariables) std::printf("%s=%s\n", name, std::getenv(name));
    std::printf("WORK=%s\n", QDir::currentPath().toStdString().c_str());
    std::fflush(stdout);
}

TEST(TestFolders, AnotherTestProcessHasFoldersOfItsOwnWhateverHomeAndTmpdir) {
    const std::string root = PrivateRoot();
    const QString readOnlyHome = QString::fromStdString(vantrel::test::TempDir()) + "/casa só leitura";
    ASSERT_TRUE(QDir().mkpath(readOnlyHome));
    ::chmod(QFile::encodeName(readOnlyHome).constData(), 0555);
    const struct {
        const char* what;
        bool homeSet, tmpdirSet;
        QString home;
    } cases[] = {
        {"as this one", true, true, QString()},
        {"HOME and TMPDIR unset", false, false, QString()},
        {"a read-only HOME", true, true, readOnlyHome},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("VANTREL_NAME_TEST_FOLDERS"), QStringLiteral("1"));
        if (!c.homeSet) e.remove(QStringLiteral("HOME"));
        if (!c.tmpdirSet) e.remove(QStringLiteral("TMPDIR"));
        if (!c.home.isEmpty()) e.insert(QStringLiteral("HOME"), c.home);
        QProcess p;
        p.setProcessEnvironment(e);
        const QStringList args = {QStringLiteral("--gtest_filter=TestFolders.NamesItsFoldersWhenAsked"),
                                  QStringLiteral("--gtest_brief=1")};
        p.start(QCoreApplication::applicationFilePath(), args);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0);
        const std::map<std::string, std::string> other = Variables(p.readAllStandardOutput().toStdString());
        ASSERT_TRUE(other.count("HOME"));
        const std::string otherRoot = other.at("HOME").substr(0, other.at("HOME").rfind('/'));
        EXPECT_NE(otherRoot, root);
        EXPECT_NE(otherRoot.find("/vantrel-test-"), std::string::npos) << otherRoot;
        for (const char* name : kFolderVariables) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(other.count(name));
            EXPECT_TRUE(Inside(other.at(name), otherRoot)) << other.at(name);
            EXPECT_NE(other.at(name), std::getenv(name));
        }
        EXPECT_TRUE(Inside(other.at("WORK"), otherRoot)) << other.at("WORK");
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(otherRoot))) << "its folder went with it";
    }
    EXPECT_EQ(QDir(readOnlyHome).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0)
        << "nothing written in the read-only HOME";
    ::chmod(QFile::encodeName(readOnlyHome).constData(), 0755);
}
