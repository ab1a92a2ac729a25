#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "testsupport.h"
#include "testpaths.h"

namespace vantrel::test {

namespace {
QTemporaryDir* g_tmp = nullptr;
std::string g_tmpPath;
ScriptedUiServices g_ui;
}  // namespace

ScriptedUiServices& ScriptedUi() { return g_ui; }
const std::string& TempDir() { return g_tmpPath; }

std::string ArtifactDir() {
    const std::string d = std::string(VANTREL_BUILD_DIR) + "/test-artifacts";
    QDir().mkpath(QString::fromStdString(d));
    return d;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string Srtm3Tile(const std::function<int16_t(int row, int col)>& height) {
    constexpr int kSide = 1201;
    std::string bytes(static_cast<size_t>(kSide) * kSide * 2, '\0');
    for (int row = 0; row < kSide; ++row)
        for (int col = 0; col < kSide; ++col) {
            const uint16_t v = static_cast<uint16_t>(height(row, col));
            const size_t at = (static_cast<size_t>(row) * kSide + col) * 2;
            bytes[at] = static_cast<char>(v >> 8);
            bytes[at + 1] = static_cast<char>(v & 0xff);
        }
    return bytes;
}

bool WriteFlatSrtm3Tile(const std::string& path, int16_t heightM) {
    if (QFileInfo::exists(QString::fromStdString(path))) return true;
    return WriteFileBytes(path, Srtm3Tile([heightM](int, int) { return heightM; }));
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return {};
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

}  // namespace vantrel::test

namespace {

// The folders of this test process, private to it and to every program it starts (they inherit
// the environment): the temporary folder, HOME, and the data, settings, cache, state and runtime
// folders, all under one new folder of the system's temporary folder (TMPDIR when it names a
// folder this user may write in, else /tmp). Two test processes side by side, a HOME that is
// unset or read-only, a TMPDIR that is unset: the same folders of their own for every test.
std::string MakePrivateFolders() {
    std::string base;
    if (const char* t = std::getenv("TMPDIR"); t && *t && ::access(t, W_OK | X_OK) == 0) base = t;
    if (base.empty()) base = "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string templ = base + "/vantrel-test-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        std::perror("vantrel tests: no private folder in the temporary folder");
        std::exit(2);
    }
    const std::string root = templ;
    // The root and the temporary folder may be passed through (not listed) by other users: a
    // test may run a program as an unprivileged user in a folder of its own below them.
    ::chmod(root.c_str(), 0711);
    const struct {
        const char* variable;
        const char* sub;
    } folders[] = {{"TMPDIR", "tmp"},           {"HOME", "home"},           {"XDG_DATA_HOME", "data"},
                   {"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
        const std::string path = root + "/" + f.sub;
        // 0700 (the temporary folder 0711, above): the runtime folder must be so.
        if (::mkdir(path.c_str(), 0700) != 0) {
            std::perror(("vantrel tests: " + path).c_str());
            std::exit(2);
        }
        if (std::string(f.sub) == "tmp") ::chmod(path.c_str(), 0711);
        ::setenv(f.variable, path.c_str(), 1);
    }
    ::mkdir((root + "/work").c_str(), 0700);
    return root;
}

// Every entry under folder (by its path below it) with its kind, mode and, for all but folders,
// size and modification time in nanoseconds: a file written in place, replaced, made read-only
// through a hard link or removed shows.
using FolderState = std::map<std::string, std::string>;
void ReadFolderState(const std::string& folder, const std::string& below, FolderState& state) {
    DIR* d = ::opendir((folder + below).c_str());
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = below + name;
        struct stat st;
        if (::lstat((folder + path).c_str(), &st) != 0) continue;
        std::string& what = state[path];
        what = std::to_string(st.st_mode);
        if (S_ISDIR(st.st_mode)) {
            ReadFolderState(folder, path + "/", state);
        } else {
            what += " " + std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
        }
    }
    ::closedir(d);
}

// The program folder <build>/bin is the build's: a test that needs a program folder makes its own
// (OwnProgramFolder). Each case fails when an entry there is new, changed or gone after it; run
// side by side with other test processes, the writer may be one of those (the message says so),
// and scripts/folder-watch names the same files for the whole run.
class ProgramFolderGuard final : public ::testing::EmptyTestEventListener {
public:
    ProgramFolderGuard() : bin_(std::string(VANTREL_BIN_DIR) + "/") {}
    void OnTestStart(const ::testing::TestInfo&) override { before_ = State(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const FolderState after = State();
        if (after == before_) return;
        std::string said;
        for (const auto& [path, what] : after) {
            const auto was = before_.find(path);
            if (was == before_.end())
                said += "\n  new: " + path;
            else if (was->second != what)
                said += "\n  changed: " + path;
        }
        for (const auto& [path, what] : before_)
            if (!after.count(path)) said += "\n  gone: " + path;
        before_ = after;
        ADD_FAILURE() << "the program folder " << bin_
                      << " changed during this case (this test or a program it started wrote there, or a test "
                         "process running beside it did):"
                      << said;
    }

private:
    FolderState State() const {
        FolderState state;
        ReadFolderState(bin_, "", state);
        return state;
    }
    std::string bin_;
    FolderState before_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string root = MakePrivateFolders();
    int rc = 0;
    {
        QTemporaryDir tmp;
        vantrel::test::g_tmp = &tmp;
        vantrel::test::g_tmpPath = tmp.path().toStdString();
        // The system settings store of tests lives in the private folder, never the user's.
        const QString cfg = QString::fromStdString(root) + "/config";
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, cfg);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, cfg);
        QApplication app(argc, argv);
        // Relative paths of a test or of a program it starts land in the private folder too (the
        // platform has read its options, which may name a file relative to the folder ctest ran
        // the test in).
        QDir::setCurrent(QString::fromStdString(root) + "/work");
        vantrel::SetUiServices(&vantrel::test::g_ui);
        ::testing::InitGoogleTest(&argc, argv);
        // Appended last, it sees each case's end before the printer does, so the case's own line
        // tells the failure.
        ::testing::UnitTest::GetInstance()->listeners().Append(new ProgramFolderGuard);
        rc = RUN_ALL_TESTS();
        vantrel::SetUiServices(nullptr);
        vantrel::test::g_tmp = nullptr;
    }
    // VANTREL_KEEP_TEST_FOLDERS=1 keeps them for a look after a failure.
    if (qEnvironmentVariableIsEmpty("VANTREL_KEEP_TEST_FOLDERS")) {
        QDir::setCurrent(QDir::rootPath());
        // By bytes: a test may leave a name that is no UTF-8, which Qt's removal passes over.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    } else {
        std::fprintf(stderr, "vantrel tests: folders kept in %s\n", root.c_str());
    }
    return rc;
}
