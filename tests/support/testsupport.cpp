/*
 * Gives the test executables their helpers: window placement and pictures, hand-built bitmaps, a
 * disk that fills up, folders whose mode bits bind, and program folders to start from. The file
 * system and permission helpers change state of the process, the thread or a folder, so they
 * confine it to a forked child or to an object's lifetime. Program folders are filled from the
 * build's bin folder by way of the release list, which is read once and kept, as is the process's
 * own program folder.
 */
#include "testsupport.h"

#include "core/helpers.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "core/paths.h"
#include "testpaths.h"

namespace vantrel::test {

QRect SmallMainAtScreenTop(QWidget& main) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    main.setGeometry(QRect(area.topLeft(), QSize(796, 433)));
    main.show();
    return area;
}

// The text gives position and frame size: in an area of 800x600 at 0,0 a dialog of 300x200 at
// -10,0 gives "-10,0 300x200", while one of 900x400 at 0,0 gives "" because it is larger and its
// corner lies inside.
std::string PlacedOutside(const QWidget& dialog, const QRect& area) {
    const QRect placed(dialog.pos(), dialog.frameGeometry().size());
    const bool larger = placed.width() > area.width() || placed.height() > area.height();
    if (larger ? area.contains(placed.topLeft()) : area.contains(placed)) return {};
    return std::to_string(placed.x()) + "," + std::to_string(placed.y()) + " " + std::to_string(placed.width()) +
           "x" + std::to_string(placed.height());
}

QImage GrabAndSave(QWidget& w, const std::string& name) {
    const QImage shot = w.grab().toImage();
    return SaveArtifact(shot, name) ? shot : QImage();
}

bool SaveArtifact(const QImage& image, const std::string& name) {
    return image.save(QString::fromStdString(ArtifactDir() + "/" + name));
}

std::string Bmp24(int width, int height, const std::function<uint32_t(int x, int row)>& rgb) {
    // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, so
    // with a height of 2 the file has 54 + 32 = 86 bytes. The string starts as zeros, so padding
    // and unset header fields need no writing.
    const int row = (width * 3 + 3) / 4 * 4;
    std::string b(54 + static_cast<size_t>(row) * height, '\0');
    // Stores v as four bytes, lowest first, whatever the byte order of the machine.
    auto put = [&](size_t off, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[off + i] = static_cast<char>((v >> (8 * i)) & 255);
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, static_cast<uint32_t>(b.size()));
    put(10, 54);
    put(14, 40);
    put(18, static_cast<uint32_t>(width));
    put(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put(34, static_cast<uint32_t>(row * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = rgb(x, y);
            const size_t off = 54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3;
            b[off] = static_cast<char>(c & 255);             // blue
            b[off + 1] = static_cast<char>((c >> 8) & 255);  // green
            b[off + 2] = static_cast<char>((c >> 16) & 255); // red
        }
    return b;
}

// The child hands its text back through a pipe and its code as exit status; what body changes in
// memory stays in the child. A failed pipe or fork gives code -1 and the reason.
ChildOutcome OnSmallFileSystem(const std::string& folder, int sizeKb, const std::function<ChildOutcome()>& body) {
    int pipeFd[2];
    if (pipe(pipeFd) != 0) return {-1, std::string("pipe: ") + std::strerror(errno)};
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeFd[0]);
        close(pipeFd[1]);
        return {-1, std::string("fork: ") + std::strerror(errno)};
    }
    if (pid == 0) {
        close(pipeFd[0]);
        auto report = [&](const ChildOutcome& o) {
            ssize_t n = write(pipeFd[1], o.said.data(), o.said.size());
            (void)n;
            // _exit skips destructors and exit handlers, so the child doesn't clean up folders the
            // parent still uses.
            _exit(o.code);
        };
        const QByteArray mountPoint = QFile::encodeName(PathToQ(folder));
        const std::string options = "size=" + std::to_string(sizeKb) + "k";
        // The order matters: first a mount table of its own, then private propagation for the
        // whole tree, and only then the tmpfs, so that the mount doesn't reach the parent's view.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("vantrel-test", mountPoint.constData(), "tmpfs", 0, options.c_str()) != 0)
            report({kNoSmallFileSystem, std::strerror(errno)});
        report(body());
    }
    // While the parent held this write end open, the read loop below would never see the end of
    // the data.
    close(pipeFd[1]);
    ChildOutcome outcome;
    char buf[512];
    // Reads to the end before waiting: a child with more text than the pipe holds would block in
    // write, and waitpid would never return.
    for (ssize_t n; (n = read(pipeFd[0], buf, sizeof buf)) > 0;) outcome.said.append(buf, static_cast<size_t>(n));
    close(pipeFd[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return {-1, outcome.said};
    // An exit status carries only the low 8 bits: a body code of -1 arrives here as 255.
    outcome.code = WEXITSTATUS(status);
    return outcome;
}

namespace {
__user_cap_header_struct CapHeader() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }
}  // namespace

// Lowers only the effective bits; the permitted set stays, which lets the destructor raise them
// again. When reading or setting the capabilities fails, dropped_ stays false and the destructor
// does nothing.
ModeBitsBind::ModeBitsBind() {
    static_assert(sizeof saved_ == 2 * sizeof(__user_cap_data_struct));
    __user_cap_header_struct head = CapHeader();
    __user_cap_data_struct caps[2]{};
    if (syscall(SYS_capget, &head, caps) != 0) return;
    std::memcpy(saved_, caps, sizeof saved_);
    // Each block holds 32 capabilities: number 1 is bit 1 of block 0, number 2 is bit 2 of the
    // same block.
    for (unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) caps[cap / 32].effective &= ~(1u << (cap % 32));
    dropped_ = syscall(SYS_capset, &head, caps) == 0;
}

ModeBitsBind::~ModeBitsBind() {
    if (!dropped_) return;
    __user_cap_header_struct head = CapHeader();
    __user_cap_data_struct caps[2]{};
    std::memcpy(caps, saved_, sizeof saved_);
    syscall(SYS_capset, &head, caps);
}

bool ModeBitsBind::Binds() const { return dropped_ || geteuid() != 0; }

// bind_ is a member, so the capabilities are already lowered when this body runs, and they come
// back only after the destructor has restored the folder's mode.
ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : folder_(folder) {
    QFile::setPermissions(PathToQ(folder_), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

ReadOnlyFolder::~ReadOnlyFolder() {
    QFile::setPermissions(PathToQ(folder_),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void PrepareProgramStart(const std::string& programFolder) {
    QApplication::setQuitOnLastWindowClosed(false);
    SetProgramFolder(programFolder);
    QSettings s("Vantrel", "Vantrel");
    s.remove("Settings");
}

// The name is appended as is, so programFolder must end in "/"; the same holds for both folders of
// CopySamples.
bool HasPortableSettings(const std::string& programFolder) {
    return QFile::exists(PathToQ(programFolder + "vnw.ini"));
}

bool CopySamples(const std::string& programFolder, const std::string& folder) {
    QDir().mkpath(PathToQ(folder));
    for (const char* f : {"sample.net", "sample.map", "sample.bmp", "sample.dat"}) {
        // QFile::copy refuses an existing target, so an older copy has to go first.
        QFile::remove(PathToQ(folder + f));
        if (!QFile::copy(PathToQ(programFolder + "samples/" + f), PathToQ(folder + f))) return false;
    }
    return true;
}

const std::vector<std::string>& ReleaseFiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> names;
        std::istringstream list(ReadFileBytes(std::string(VANTREL_BUILD_DIR) + "/release-files.txt"));
        for (std::string line; std::getline(list, line);)
            if (!line.empty()) names.push_back(line);
        return names;
    }();
    return files;
}

// Stops at the first file that can't be placed and leaves those before it; an empty or missing
// release list counts as failure.
bool MakeProgramFolder(const std::string& folder, bool linkPrograms) {
    const std::string bin = std::string(VANTREL_BIN_DIR) + "/";
    const std::string into = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (ReleaseFiles().empty()) return false;
    for (const std::string& name : ReleaseFiles()) {
        const QString from = PathToQ(bin + name);
        const QString to = PathToQ(into + name);
        QDir().mkpath(QFileInfo(to).absolutePath());
        // Removing drops only this name: where an earlier call left a hard link, the file in bin
        // keeps its contents. Both link and copy need the name free.
        QFile::remove(to);
        const bool program = linkPrograms && QFileInfo(from).isExecutable();
        if (program && ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) continue;
        if (!QFile::copy(from, to)) return false;
    }
    return true;
}

// The first call decides for the whole process: a failure is kept as "" and not tried again.
const std::string& OwnProgramFolder() {
    static const std::string folder = [] {
        const std::string f = TempDir() + "/programa próprio/";
        return MakeProgramFolder(f) ? f : std::string();
    }();
    return folder;
}

std::string ReasonText(int code) { return LangToUtf8(SystemErrorText(code)); }

}  // namespace vantrel::test
