// The font library's configuration of a run nobody watches: the configuration it would read, and
// after its cache folders one of the run's own. Read back by the font library's own tool
// (fc-match), which writes its cache there when the configuration's own cache folder cannot be
// written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core/unattended.h"
#include "testsupport.h"

using namespace vantrel;

// Checks the text by searching for the whole elements, so a name must appear escaped exactly as
// the row gives it: & as &amp;, < as &lt;, the quotes as &apos; and &quot;. Rows with an empty
// include expect an empty text, which is how a name that cannot be put into the configuration is
// refused.
TEST(FontConfigWithCacheFolder, IncludesTheConfigurationAndAddsTheFolderLast) {
    const struct {
        const char* what;
        std::string config, cache, include, cachedir;  // include, cachedir: "" when refused
    } rows[] = {
        {"the default name", "fonts.conf", "/tmp/vantrel-1/fontconfig", "fonts.conf", "/tmp/vantrel-1/fontconfig"},
        {"an accented path with XML's characters", "/home/joão/R&D <fontes>.conf", "/tmp/Área de Trabalho/f'c\"",
         "/home/joão/R&amp;D &lt;fontes&gt;.conf", "/tmp/Área de Trabalho/f&apos;c&quot;"},
        {"a home-relative name", "~/.fonts.conf", "/tmp/x", "~/.fonts.conf", "/tmp/x"},
        {"a line break in the cache folder", "fonts.conf", "/tmp/a\nb", "", ""},
        {"a name that is no UTF-8", "/etc/\xe9.conf", "/tmp/x", "", ""},
        {"no name", "", "/tmp/x", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string text = FontConfigWithCacheFolder(row.config, row.cache);
        if (row.include.empty()) {
            EXPECT_EQ(text, "");
            continue;
        }
        const size_t include = text.find("<include>" + row.include + "</include>");
        const size_t cachedir = text.find("<cachedir>" + row.cachedir + "</cachedir>");
        EXPECT_NE(include, std::string::npos) << text;
        // This one must stop the row: npos is the largest size_t, so with the cache element
        // missing the order check below would pass for nothing.
        ASSERT_NE(cachedir, std::string::npos) << text;
        EXPECT_LT(include, cachedir) << "the own folder comes after the configuration's";
    }
}

// Builds a base configuration whose cache folder is read-only, wraps it with
// FontConfigWithCacheFolder, runs fc-match on the result and looks at which of the two folders got
// files.
TEST(FontConfigWithCacheFolder, TheFontLibraryWritesItsCacheThereWhenItsOwnFolderCannotBe) {
    const QString match = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (match.isEmpty()) GTEST_SKIP() << "fc-match is not installed (fontconfig)";
    // The superuser writes any folder: the tool then runs as the user nobody.
    const bool asRoot = ::geteuid() == 0;
    // Needed only as root, where the mode 0555 set below would not stop a write and the cache
    // would land in the base configuration's folder.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (asRoot && setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    const std::string root = test::TempDir() + "/fontes/";
    QDir().mkpath(QString::fromStdString(root + "cache só leitura"));
    QDir().mkpath(QString::fromStdString(root + "próprio"));
    // The tool runs as user 65534 here, so it needs search permission on the temporary folder
    // (0711 lets it pass through without listing) and ownership of the one folder it is meant to
    // write.
    if (asRoot) {
        ::chmod(test::TempDir().c_str(), 0711);
        ASSERT_EQ(::chown((root + "próprio").c_str(), 65534, 65534), 0);
    }
    // Names the read-only folder as the only cache folder, so a cache written elsewhere must come
    // from the folder added by the wrapping configuration.
    ASSERT_TRUE(test::WriteFileBytes(root + "base.conf",
                                     "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                     "<fontconfig>\n  <dir>/usr/share/fonts</dir>\n  <cachedir>" + root +
                                         "cache só leitura</cachedir>\n</fontconfig>\n"));
    ::chmod((root + "cache só leitura").c_str(), 0555);
    ASSERT_TRUE(test::WriteFileBytes(root + "fonts.conf", FontConfigWithCacheFolder(root + "base.conf", root + "próprio")));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Takes the per-user folders out of the environment, so that the cache cannot depend on the
    // home of whoever runs the tests.
    env.remove(QStringLiteral("HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString(root + "fonts.conf"));
    p.setProcessEnvironment(env);
    // User, group and supplementary groups are all dropped, as any of them left over could still
    // grant access; the "--" ends setpriv's own options before the command.
    if (asRoot)
        p.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QStringLiteral("--"), match, QStringLiteral("sans")});
    else
        p.start(match, {QStringLiteral("sans")});
    // Also false when the tool could not be started, so the exit code below is read only from a
    // run that ended.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    // Both halves are needed: files in the added folder show that it was used, and the empty
    // read-only folder shows that the permissions really held.
    EXPECT_FALSE(QDir(QString::fromStdString(root + "próprio")).isEmpty()) << "the cache was written there";
    EXPECT_TRUE(QDir(QString::fromStdString(root + "cache só leitura")).isEmpty());
    ::chmod((root + "cache só leitura").c_str(), 0755);
}

// Without FONTCONFIG_FILE the run's configuration includes the library's default by its name, which
// the library finds where it finds its own: the fonts matched are the same.
TEST(FontConfigWithCacheFolder, TheDefaultNameGivesTheLibrarysOwnConfiguration) {
    const QString match = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
    if (match.isEmpty()) GTEST_SKIP() << "fc-match is not installed (fontconfig)";
    const std::string root = test::TempDir() + "/fontes padrão/";
    ASSERT_TRUE(test::WriteFileBytes(root + "fonts.conf", FontConfigWithCacheFolder("fonts.conf", root + "cache")));
    // Runs fc-match with the given configuration file and returns its output. An empty argument
    // leaves FONTCONFIG_FILE unset, even if the test's own environment has it, so the library
    // picks its default.
    const auto matched = [&](const std::string& config) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("FONTCONFIG_FILE"));
        if (!config.empty()) env.insert(QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString(config));
        p.setProcessEnvironment(env);
        // With -s the tool prints the sorted list of fonts rather than the single best match, so a
        // difference further down the list shows too.
        p.start(match, {QStringLiteral("-s"), QStringLiteral("sans:bold")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.readAllStandardError().toStdString(), "");
        return p.readAllStandardOutput().toStdString();
    };
    const std::string own = matched("");
    // Two empty outputs would compare equal and prove nothing.
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(matched(root + "fonts.conf"), own);
}
