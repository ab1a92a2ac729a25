// The README against the program: each menu path it names ("Ferramentas > "Cobertura" >
// "Percurso" (F6)") is an item of the main window's menus with that shortcut, each example case
// it gives to --gtest_filter is a case of that test program, each folder of src/, support/ and
// fuzz/ is in its folder table, and data/README.md names every file of data/.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>

#include <fnmatch.h>

#include <map>
#include <string>

#include "mainwindowtest.h"

namespace vantrel {
namespace {

QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QString Plain(QString caption) {
    caption.remove(QLatin1Char('&'));
    if (caption.startsWith(QLatin1Char('='))) caption.remove(0, 1);
    return caption;
}

// Every item of the menu bar by its path ("Ferramentas > Cobertura > Percurso"), with its shortcut.
void Collect(QMenu* menu, const QString& path, std::map<QString, QString>& items) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QString p = path + QStringLiteral(" > ") + Plain(a->text());
        items[p] = a->shortcut().toString(QKeySequence::PortableText);
        if (a->menu()) Collect(a->menu(), p, items);
    }
}

using Readme = test::MainWindowTest;

TEST_F(Readme, MenuPathsAndShortcutsAreTheProgramsOwn) {
    const QString readme = ReadText(QString::fromUtf8(testpaths::SourceDir()) + "/README.md");
    ASSERT_FALSE(readme.isEmpty());
    frmMain w;
    std::map<QString, QString> items;
    for (QAction* top : w.menuBar()->actions())
        if (top->menu()) Collect(top->menu(), Plain(top->text()), items);
    ASSERT_GT(items.size(), 80u);
    // A top menu's name, then one or more " > "quoted item"", then perhaps " (F6" or ", F6".
    const QRegularExpression path(QString::fromUtf8(
        "(Arquivo|Editar|Visualizar|Ferramentas|Opções|Janela|Ajuda)((?:\\s+>\\s+\"[^\"]+\")+)(?:\\s*\\((F\\d+|Ctrl\\+\\w)[,)])?"));
    const QRegularExpression step(QStringLiteral("\"([^\"]+)\""));
    int seen = 0;
    QString flat = readme;
    flat.replace(QRegularExpression(QStringLiteral("\\s*\\n\\s*")), QStringLiteral(" "));
    for (auto m = path.globalMatch(flat); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        QString p = hit.captured(1);
        for (auto s = step.globalMatch(hit.captured(2)); s.hasNext();) p += QStringLiteral(" > ") + s.next().captured(1);
        SCOPED_TRACE(p.toStdString());
        ++seen;
        const auto it = items.find(p);
        ASSERT_NE(it, items.end()) << "no such menu item";
        if (!hit.captured(3).isEmpty()) {
            EXPECT_EQ(it->second, hit.captured(3));
        }
    }
    EXPECT_GE(seen, 10);
}

TEST(ReadmeFiles, ExamplesFoldersAndDataFilesAreAllThere) {
    const QString source = QString::fromUtf8(testpaths::SourceDir());
    const QString readme = ReadText(source + "/README.md");
    ASSERT_FALSE(readme.isEmpty());
    // Each example case runs a case of its program.
    const QRegularExpression example(QStringLiteral("build/tests/(\\w+) --gtest_filter=([\\w.*/-]+)"));
    int examples = 0;
    for (auto m = example.globalMatch(readme); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        SCOPED_TRACE(hit.captured(0).toStdString());
        ++examples;
        QProcess p;
        p.start(QString::fromUtf8(testpaths::BuildDir()) + "/tests/" + hit.captured(1),
                {QStringLiteral("--gtest_list_tests"), QStringLiteral("--gtest_filter=") + hit.captured(2)});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        int cases = 0;
        for (const QString& l : lines) cases += l.startsWith(QLatin1String("  "));
        EXPECT_GE(cases, 1) << "the filter matches no case";
    }
    EXPECT_GE(examples, 1);
    // Each folder of src/ and support/, and fuzz/ itself, in the folder table.
    QStringList folders = {QStringLiteral("fuzz/")};
    for (const char* top : {"src", "support"})
        for (const QString& d : QDir(source + "/" + top).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << QString::fromUtf8(top) + "/" + d + "/";
    for (const QString& f : folders) EXPECT_TRUE(readme.contains("| `" + f + "`")) << f.toStdString() << " is not in the folder table";
    // Each file of data/ named in data/README.md, by its path, a pattern or its folder.
    const QString dataReadme = ReadText(source + "/data/README.md");
    ASSERT_FALSE(dataReadme.isEmpty());
    QStringList names;
    for (auto m = QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(dataReadme); m.hasNext();) names << m.next().captured(1);
    QDirIterator it(source + "/data", QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString rel = QDir(source + "/data").relativeFilePath(it.next());
        if (rel == QLatin1String("README.md")) continue;
        ++files;
        bool named = false;
        for (const QString& n : names) {
            const std::string pattern = n.toStdString(), file = rel.toStdString();
            if (n.endsWith('/') ? rel.startsWith(n) : fnmatch(pattern.c_str(), file.c_str(), FNM_PATHNAME) == 0) named = true;
        }
        EXPECT_TRUE(named) << rel.toStdString() << " is not named in data/README.md";
    }
    EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace vantrel
