// The built updater program, started offscreen under a time limit: one copy at a time.
#include <gtest/gtest.h>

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
