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
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(root + "/config");

    QProcess first;
    first.setProcessEnvironment(UpdaterEnvironment(runtime, root + "/config"));
    first.start(program, {"BRA,https://vantrel.example.org/download/"});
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
    vantrel::test::WriteFileBytes(f + "/.vnupdate-journal", "VANTREL-JOURNAL 1\nSTAGING .vnupdate-x1\nPHASE install\nFILE " +
                                                              sha("new").toStdString() + " " + sha("old").toStdString() +
                                                              " vnwbra\nEND\n");
    QProcess p;
    p.setProcessEnvironment(UpdaterEnvironment(root + "/runtime", root + "/config"));
    p.start(folder + "/vnupdatebra", {"BRA,https://vantrel.example.org/download/"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    auto clean = [&] { return QDir(folder).entryList({".vnupdate-*"}, QDir::AllEntries | QDir::Hidden).isEmpty(); };
    while (!clean() && t.elapsed() < 20000) QThread::msleep(50);
    EXPECT_TRUE(clean());
    EXPECT_EQ(vantrel::test::ReadFileBytes(f + "/vnwbra"), "new");
    EXPECT_EQ(p.state(), QProcess::Running);  // then its window waits for the user
    p.kill();
    p.waitForFinished(10000);
}
