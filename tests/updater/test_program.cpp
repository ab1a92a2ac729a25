// The built updater program, started offscreen under a time limit: one copy at a time.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "testsupport.h"

namespace {

// Runs the built updater as a child process in folders laid out under the test's temporary
// directory, and judges it from outside: by its process state, its exit code and the files it
// leaves or removes. The environment made here keeps each test's lock and settings in that test's
// own folders, so a copy started by one test doesn't block another's. An updater that opens its
// window doesn't end by itself, so the tests look at the disk every 50 ms for up to 20 s and then
// kill it.
QProcessEnvironment UpdaterEnvironment(const QString& runtime, const QString& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", config);
    return env;
}

}  // namespace

TEST(UpdaterProgram, ASecondCopyEndsAtOnceSilently) {
    const QString program = QString(VANTREL_BIN_DIR) + "/vnUpdatebra_";
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    const QString root = QString::fromStdString(vantrel::test::TempDir()) + "/Área de Trabalho/program";
    const QString runtime = root + "/runtime";
    QDir().mkpath(runtime);
    // The XDG base directory specification asks for a runtime folder only its owner can use
    // (0700), while mkpath leaves the mode to the umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(root + "/config");

    QProcess first;
    first.setProcessEnvironment(UpdaterEnvironment(runtime, root + "/config"));
    first.start(program, {"BRA,https://vantrel.example.org/download/"});
    // Started means only that the process exists. The lock file has to be waited for as well, or
    // the second copy could take the lock first.
    ASSERT_TRUE(first.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(runtime + "/vnupdatebra.lock") && t.elapsed() < 20000) QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(runtime + "/vnupdatebra.lock")) << "the first copy never took its lock";
    EXPECT_EQ(first.state(), QProcess::Running);  // its window waits for the user

    QProcess second;
    second.setProcessEnvironment(UpdaterEnvironment(runtime, root + "/config"));
    second.start(program, {});
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second copy did not end";
    // A crash would also count as finished, so the kind of exit is checked before the code.
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);

    first.kill();
    first.waitForFinished(10000);
}

TEST(UpdaterProgram, ItsStartFinishesAnInterruptedInstallation) {
    const QString program = QString(VANTREL_BIN_DIR) + "/vnUpdatebra_";
    const QString root = QString::fromStdString(vantrel::test::TempDir()) + "/Área de Trabalho/restart";
    // QFile::copy doesn't overwrite, so a folder left by an earlier run would fail the copy below.
    QDir(root).removeRecursively();
    const QString folder = root + "/program";
    QDir().mkpath(folder + "/.vnupdate-x1/new");
    QDir().mkpath(folder + "/.vnupdate-x1/old");
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(root + "/config");
    // The updater copied into the program folder it installs into, as the hand-over leaves it.
    ASSERT_TRUE(QFile::copy(program, folder + "/vnupdatebra"));
    auto sha = [](const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex(); };
    // Killed after the old main program was linked into the backup, before its move.
    const std::string f = folder.toStdString();
    vantrel::test::WriteFileBytes(f + "/vnwbra", "old");
    vantrel::test::WriteFileBytes(f + "/.vnupdate-x1/old/vnwbra", "old");
    vantrel::test::WriteFileBytes(f + "/.vnupdate-x1/new/vnwbra", "new");
    // The FILE line gives the digest of the new file, then that of the old one, then the name. All
    // three copies written above match it, and PHASE install with a whole staged file means the
    // recovery goes forward, hence "new" below. Without the END line the journal would count as
    // cut and nothing would be moved.
    vantrel::test::WriteFileBytes(f + "/.vnupdate-journal", "VANTREL-JOURNAL 1\nSTAGING .vnupdate-x1\nPHASE install\nFILE " +
                                                              sha("new").toStdString() + " " + sha("old").toStdString() +
                                                              " vnwbra\nEND\n");
    QProcess p;
    p.setProcessEnvironment(UpdaterEnvironment(root + "/runtime", root + "/config"));
    p.start(folder + "/vnupdatebra", {"BRA,https://vantrel.example.org/download/"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    // The pattern covers the journal and the staging folder but not the lasting ".vnupdate.lock",
    // which has a dot where they have a hyphen. Hidden is needed because the names begin with a
    // dot.
    auto clean = [&] { return QDir(folder).entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden).isEmpty(); };
    while (!clean() && t.elapsed() < 20000) QThread::msleep(50);
    // Asked again because the loop also ends when its time runs out.
    EXPECT_TRUE(clean());
    EXPECT_EQ(vantrel::test::ReadFileBytes(f + "/vnwbra"), "new");
    EXPECT_EQ(p.state(), QProcess::Running);  // then its window waits for the user
    p.kill();
    p.waitForFinished(10000);
}

// Updaters killed mid-download leave their temporary folders with the archive: the next updater
// removes them as it starts, and only its own kind (not the main program's, no link, no other name).
TEST(UpdaterProgram, ItsStartRemovesTheFoldersOfKilledUpdatersOnly) {
    const QString program = QString(VANTREL_BIN_DIR) + "/vnUpdatebra_";
    const QString root = QString::fromStdString(vantrel::test::TempDir()) + "/Área de Trabalho/killed updaters";
    QDir(root).removeRecursively();
    const QString tmp = root + "/tmp";
    // Only the first two have the updater's prefix followed by exactly six characters;
    // "not-six-chars" has thirteen.
    for (const char* d : {"vnupdate-AbC123", "vnupdate-x7y8z9", "vantrel-AbC123", "vnupdate-not-six-chars", "target"})
        QDir().mkpath(tmp + "/" + d);
    const std::string t = tmp.toStdString();
    vantrel::test::WriteFileBytes(t + "/vnupdate-AbC123/vnw1168bra.zip", std::string(1 << 20, 'z'));
    vantrel::test::WriteFileBytes(t + "/vnupdate-x7y8z9/version.html", "Version 11.6.8");
    vantrel::test::WriteFileBytes(t + "/vantrel-AbC123/vntmp1.html", "the main program's");
    vantrel::test::WriteFileBytes(t + "/target/precious.txt", "not the updater's");
    // "link12" has six characters, so the name fits and only its being a link spares it. The file
    // in the target shows whether the link was followed.
    ASSERT_TRUE(QFile::link(tmp + "/target", tmp + "/vnupdate-link12"));
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(root + "/config");

    QProcess p;
    QProcessEnvironment env = UpdaterEnvironment(root + "/runtime", root + "/config");
    // Points the updater's temporary folder at the prepared one, so the clean-up works on these
    // folders and not on the system's.
    env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    p.start(program, {"BRA,https://vantrel.example.org/download/"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer timer;
    timer.start();
    auto gone = [&] { return !QFileInfo::exists(tmp + "/vnupdate-AbC123") && !QFileInfo::exists(tmp + "/vnupdate-x7y8z9"); };
    while (!gone() && timer.elapsed() < 20000) QThread::msleep(50);
    EXPECT_TRUE(gone());
    EXPECT_EQ(p.state(), QProcess::Running);  // its window waits for the user
    p.kill();
    // The process must be gone before the next start, since the clean-up spares the folder of an
    // updater that still runs.
    p.waitForFinished(10000);
    EXPECT_EQ(vantrel::test::ReadFileBytes(t + "/vantrel-AbC123/vntmp1.html"), "the main program's");
    EXPECT_TRUE(QFileInfo(tmp + "/vnupdate-not-six-chars").isDir());
    EXPECT_TRUE(QFileInfo(tmp + "/vnupdate-link12").isSymLink());
    EXPECT_EQ(vantrel::test::ReadFileBytes(t + "/target/precious.txt"), "not the updater's");
    // The killed one left its own folder: the next start takes it too.
    QStringList left = QDir(tmp).entryList({"vnupdate-??????"}, QDir::Dirs | QDir::NoSymLinks);
    // The six wildcards leave out the longer name and NoSymLinks the link, so at most the killed
    // updater's own folder remains.
    EXPECT_LE(left.size(), 1) << left.join(",").toStdString();
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(program, {"BRA,https://vantrel.example.org/download/"});
    ASSERT_TRUE(next.waitForStarted(10000));
    timer.restart();
    // The next updater makes a matching folder of its own, so an empty list can't be expected;
    // only the names noted before its start must be gone. With none noted this holds at once.
    auto onlyOwn = [&] {
        const QStringList now = QDir(tmp).entryList({"vnupdate-??????"}, QDir::Dirs | QDir::NoSymLinks);
        for (const QString& n : left)
            if (now.contains(n)) return false;
        return true;
    };
    while (!onlyOwn() && timer.elapsed() < 20000) QThread::msleep(50);
    EXPECT_TRUE(onlyOwn());
    next.kill();
    next.waitForFinished(10000);
}
