// The built program as the main program starts it: `vnpathbra <profile file>` without a display
// (it starts offscreen, draws the file and ends), under a time limit. The command line is the path
// whole: arguments joined by blanks, quotes kept.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <utility>
#include <vector>

#include "viewerfixture.h"

namespace vantrel {
namespace {

constexpr int kRunLimitMs = 30000;

struct ViewerRun {
    bool finished = false;
    int exitCode = -1;
    std::string err;
};

// addressLimitBytes > 0: the run's address space is limited to it (as a small machine or a
// container limits it), so a reader that holds a whole endless file fails as it would there.
// extra: variables set for the run (an empty value removes one).
ViewerRun RunViewer(const QStringList& args, rlim_t addressLimitBytes = 0,
                    const std::vector<std::pair<QString, QString>>& extra = {}) {
    QProcess p;
    if (addressLimitBytes > 0)
        p.setChildProcessModifier([addressLimitBytes] {
            const rlimit limit{addressLimitBytes, addressLimitBytes};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromUtf8(name));
    // Folders of its own: its home, temporary, settings, data, cache and runtime folders.
    const QString own = QString::fromStdString(test::TempDir()) + "/visor";
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = own + "/" + QString::fromUtf8(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QString::fromUtf8(name), folder);
    }
    for (const auto& [name, value] : extra) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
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

// A display named that nobody can reach (a forwarded display that is gone, a Wayland socket that
// is not there), or none at all, with or without a runtime folder: the viewer draws the file
// offscreen and ends 0 with nothing on standard error, where Qt would abort or say its own lines.
TEST(VnPathBra, ADisplayThatDoesNotAnswerIsNoDisplay) {
    const QString sample = QString::fromStdString(std::string(VANTREL_TEST_DATA) + "/sample_path.txt");
    // A display number whose socket is not there.
    int n = 90;
    while (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) ++n;
    const QString dead = QStringLiteral(":%1").arg(n);
    const QString noRuntime;  // an empty value removes the variable
    const std::vector<std::pair<const char*, std::vector<std::pair<QString, QString>>>> cases = {
        {"no display", {}},
        {"no display, no runtime folder", {{"XDG_RUNTIME_DIR", noRuntime}}},
        {"a display that does not answer", {{"DISPLAY", dead}}},
        {"it and no runtime folder", {{"DISPLAY", dead}, {"XDG_RUNTIME_DIR", noRuntime}}},
        {"the X platform asked for", {{"DISPLAY", dead}, {"QT_QPA_PLATFORM", "xcb"}}},
        {"a Wayland display that is not there", {{"WAYLAND_DISPLAY", "wayland-97"}, {"DISPLAY", dead}}},
    };
    for (const auto& [what, extra] : cases) {
        SCOPED_TRACE(what);
        const ViewerRun r = RunViewer({sample}, 0, extra);
        ASSERT_TRUE(r.finished) << "the run waited: " << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
    // A file it cannot read still says so, alone, with exit code 1.
    const ViewerRun bad = RunViewer({QString::fromStdString(test::TempDir() + "/nenhum perfil.txt")}, 0, {{"DISPLAY", dead}});
    ASSERT_TRUE(bad.finished);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("Erro no arquivo !"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("qt."), std::string::npos) << bad.err;
}

TEST(VnPathBra, FilesThatAreNoProfileEndTheRunWithTheMessage) {
    // Under a 1.2 GB address limit, as a small machine has it: nothing here may be held whole,
    // and nothing may wait for a writer.
    const std::string folder = test::TempDir() + "/Área de Trabalho/não perfis";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string fifo = folder + "/fila sem escritor";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = folder + "/600 MB sem fim de linha.txt";
    {
        QFile f(QString::fromStdString(sparse));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(600LL << 20));
    }
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"a FIFO without a writer", fifo},
        {"/dev/zero", "/dev/zero"},
        {"a 600 MB sparse file without a line end", sparse},
        {"a folder", folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ViewerRun r = RunViewer({QString::fromStdString(c.path)}, 1200ULL << 20);
        ASSERT_TRUE(r.finished) << "the run waited: " << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find("Erro no arquivo !"), std::string::npos) << r.err;
    }
    QFile::remove(QString::fromStdString(sparse));
}

}  // namespace
}  // namespace vantrel
