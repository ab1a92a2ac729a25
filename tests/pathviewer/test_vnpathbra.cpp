// The built program as the main program starts it: `vnpathbra <profile file>` without a display
// (it starts offscreen, draws the file and ends), under a time limit. The command line is the path
// whole: arguments joined by blanks, quotes kept.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <string>

#include "viewerfixture.h"

namespace vantrel {
namespace {

constexpr int kRunLimitMs = 30000;

struct ViewerRun {
    bool finished = false;
    int exitCode = -1;
    std::string err;
};

ViewerRun RunViewer(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromUtf8(name));
    env.insert(QStringLiteral("HOME"), QString::fromStdString(test::TempDir()) + "/casa");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(std::string(VANTREL_BIN_DIR) + "/vnpathbra"), args);
    ViewerRun r;
    r.finished = p.waitForFinished(kRunLimitMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError().toStdString();
    return r;
}

TEST(VnPathBra, DrawsTheFileItIsGivenAndEnds) {
    const QString sample = QString::fromStdString(std::string(VANTREL_TEST_DATA) + "/sample_path.txt");
    // A path with blanks in an accented folder, given as the main program gives it (one argument)
    // and as a shell splits it (two arguments joined again by a blank).
    const std::string folder = test::TempDir() + "/Área de Trabalho";
    const std::string path = folder + "/perfil do enlace.txt";
    ASSERT_TRUE(test::WriteFileBytes(path, test::ReadFileBytes(sample.toStdString())));
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        bool message;
    };
    const std::vector<Case> cases = {
        {"the sample", {sample}, 0, false},
        {"no file", {}, 0, false},
        {"a path with blanks, one argument", {QString::fromStdString(path)}, 0, false},
        {"a path with blanks, two arguments", {QString::fromStdString(folder + "/perfil"), QStringLiteral("do enlace.txt")}, 0, false},
        {"a quoted path", {QStringLiteral("\"") + sample + QStringLiteral("\"")}, 1, true},
        {"a missing file", {QString::fromStdString(folder + "/nenhum.txt")}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerRun r = RunViewer(c.args);
        ASSERT_TRUE(r.finished) << "the run waited: " << r.err;
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.err.find("Erro no arquivo !") != std::string::npos, c.message) << r.err;
    }
}

}  // namespace
}  // namespace vantrel
