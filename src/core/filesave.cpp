#include "core/filesave.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/unattended.h"

namespace vantrel {

namespace {

// The system's text for an errno value, never empty.
std::string Why(int code) {
    const std::string text = SystemErrorText(code);
    return text.empty() ? L("erro do sistema ") + std::to_string(code) : text;
}

std::string FolderOf(const std::string& fsPath) {
    const size_t slash = fsPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : fsPath.substr(0, slash);
}

// One file of the set on its way to disk.
struct Pending {
    std::string path;     // as the caller gave it, shown (for messages)
    std::string target;   // file-system name
    std::string temp;     // the complete new bytes, until renamed
    std::string backup;   // a second name of the old file while the set is renamed ("" when none)
    bool existed = false;
    bool renamed = false;
};

bool WriteBytes(int fd, const char* data, size_t size, int& code) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates the temporary file of p beside its target: fd open for writing, mode the permissions
// the complete file is to get. False with error and reason set.
bool OpenTemp(Pending& p, mode_t newMode, int& fd, mode_t& mode, std::string& error, std::string& reason) {
    struct stat st {};
    mode = newMode;
    if (::stat(p.target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            reason = Why(EISDIR);
            error = L("Impossível criar o arquivo ") + p.path + "\n" + reason;
            return false;
        }
        p.existed = true;
        mode = st.st_mode & 07777;
    }
    std::string name = FolderOf(p.target) + "/.vantrel-XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = Why(errno);
        error = L("Impossível criar o arquivo ") + p.path + "\n" + reason;
        return false;
    }
    p.temp = name;
    return true;
}

// Closes the temporary file of p after its writing (ok false: a write failed with code): flushed
// to disk, checked to hold size bytes, given mode. False with error and reason set.
bool CloseTemp(const Pending& p, int fd, mode_t mode, uint64_t size, bool ok, int code, std::string& error,
               std::string& reason) {
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        code = errno;
        ok = false;
    }
    // What is on disk must be what was meant: a file system that took fewer bytes than it said
    // would otherwise put a cut file in place of the old one.
    struct stat st {};
    if (ok && ::fstat(fd, &st) != 0) {
        code = errno;
        ok = false;
    }
    if (ok && static_cast<uint64_t>(st.st_size) != size) {
        code = ENOSPC;
        ok = false;
    }
    if (ok && ::fchmod(fd, mode) != 0) {
        code = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (!ok) {
        reason = Why(code);
        error = L("Erro ao gravar o arquivo ") + p.path + "\n" + reason;
    }
    return ok;
}

// Writes the temporary file of p; false with error and reason set.
bool WriteTemp(Pending& p, const std::string& bytes, mode_t newMode, std::string& error, std::string& reason) {
    int fd = -1;
    mode_t mode = 0;
    if (!OpenTemp(p, newMode, fd, mode, error, reason)) return false;
    int code = 0;
    const bool ok = WriteBytes(fd, bytes.data(), bytes.size(), code);
    return CloseTemp(p, fd, mode, bytes.size(), ok, code, error, reason);
}

// Writes the temporary file's bytes over the target in place: true when all went there (the
// temporary file is then removed). There is no way back from it once begun.
bool CopyTempInPlace(Pending& p) {
    struct stat st {};
    if (::lstat(p.target.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid == ::geteuid()) return false;
    const int from = ::open(p.temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return false;
    const int to = ::open(p.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    bool ok = to >= 0 && ::ftruncate(to, 0) == 0;
    char buf[65536];
    int code = 0;
    for (ssize_t n = 0; ok && (n = ::read(from, buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0 && WriteBytes(to, buf, static_cast<size_t>(n), code);
    }
    if (to >= 0 && (::fsync(to) != 0 || ::close(to) != 0)) ok = false;
    ::close(from);
    if (ok) {
        ::unlink(p.temp.c_str());
        p.renamed = true;
    }
    return ok;
}

// Renames the temporary file of p over its target; false with error and failure set. In a run
// nobody watches (a job redoing a teammate's job in a team folder with the sticky bit, where only
// a file's owner may replace it), a file of another user that this one may write is written in
// place instead.
bool PlaceTemp(Pending& p, std::string& error, SaveFailure& failure) {
    if (::rename(p.temp.c_str(), p.target.c_str()) == 0) {
        p.renamed = true;
        return true;
    }
    const int code = errno;
    if ((code == EPERM || code == EACCES) && UnattendedRun() && CopyTempInPlace(p)) return true;
    errno = code;
    failure = {p.path, Why(errno)};
    error = L("Erro ao gravar o arquivo ") + p.path + "\n" + failure.reason;
    return false;
}

void Discard(std::vector<Pending>& set) {
    for (Pending& p : set) {
        if (!p.temp.empty() && !p.renamed) ::unlink(p.temp.c_str());
        if (!p.backup.empty()) ::unlink(p.backup.c_str());
    }
}

// A save that replaces a large file leaves the old content to be freed when its last reference
// goes, which on some file systems (online discard) takes milliseconds a megabyte, inside the
// rename or unlink that drops it. A descriptor opened on the old file first keeps it alive past
// that call; it is then closed on a thread of its own. Nothing is left in the folder either way,
// and the kernel closes the descriptor should the process end first.
constexpr off_t kHoldOldFrom = 1 << 20;

int HoldOldContent(const std::string& fsPath) {
    struct stat st {};
    if (::lstat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < kHoldOldFrom) return -1;
    return ::open(fsPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

void ReleaseLater(std::vector<int> fds) {
    std::erase_if(fds, [](int fd) { return fd < 0; });
    if (fds.empty()) return;
    auto release = [](const std::vector<int>& held) {
        for (const int fd : held) ::close(fd);
    };
    try {
        std::thread(release, fds).detach();
    } catch (const std::system_error&) {
        release(fds);
    }
}

void SyncFolder(const std::string& fsPath) {
    const int fd = ::open(FolderOf(fsPath).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

unsigned NewFilePermissions() {
    // The mask as the kernel reports it: setting it to 0 and back to read it would, for that
    // moment, give a file another thread creates (a save on a thread of its own) all permissions.
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found) return 0666u & ~mask;
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666u & ~static_cast<unsigned>(mask);
}

bool WriteFilesWhole(const std::vector<FileToWrite>& files, std::string& error) {
    SaveFailure failure;
    return WriteFilesWhole(files, error, failure);
}

bool WriteFilesWhole(const std::vector<FileToWrite>& files, std::string& error, SaveFailure& failure) {
    error.clear();
    failure = {};
    const auto newMode = static_cast<mode_t>(NewFilePermissions());
    std::vector<Pending> set(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        set[i].path = PathShown(files[i].first);
        set[i].target = files[i].first;  // a path is the file system's name (core/paths.h)
        if (!WriteTemp(set[i], files[i].second, newMode, error, failure.reason)) {
            failure.path = set[i].path;
            Discard(set);
            return false;
        }
    }
    // Second names for the old files, so that a later rename that fails can put them back.
    for (Pending& p : set) {
        if (!p.existed) continue;
        const std::string backup = p.temp + ".old";
        if (::link(p.target.c_str(), backup.c_str()) == 0) p.backup = backup;
    }
    for (size_t i = 0; i < set.size(); ++i) {
        if (PlaceTemp(set[i], error, failure)) continue;
        for (size_t k = 0; k < i; ++k) {
            Pending& p = set[k];
            if (!p.backup.empty()) {
                if (::rename(p.backup.c_str(), p.target.c_str()) == 0) p.backup.clear();
            } else if (!p.existed) {
                ::unlink(p.target.c_str());
            }
        }
        Discard(set);
        return false;
    }
    std::vector<int> held;
    for (const Pending& p : set)
        if (!p.backup.empty()) held.push_back(HoldOldContent(p.backup));
    Discard(set);
    ReleaseLater(std::move(held));
    for (const Pending& p : set) SyncFolder(p.target);
    return true;
}

// ---- FileSaveStream ----

struct FileSaveStream::State {
    Pending p;
    int fd = -1;
    mode_t mode = 0;
    bool opened = false;
    std::string openError, openReason;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> parts;
    bool closing = false;
    // The writer's own, read by the owner only after it was joined.
    int code = 0;
    uint64_t written = 0, unsynced = 0;
    std::thread writer;

    void Run() {
        for (;;) {
            std::string part;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return closing || !parts.empty(); });
                if (parts.empty()) return;
                part = std::move(parts.front());
                parts.pop_front();
                last = closing && parts.empty();
            }
            if (code != 0) continue;
            if (!WriteBytes(fd, part.data(), part.size(), code)) continue;
            written += part.size();
            unsynced += part.size();
            // The bytes go to disk while the rest is made: the last flush has little left to do.
            // After the last part the commit's own flush follows at once.
            if (unsynced >= kFlushEvery && !last) {
                ::fdatasync(fd);
                unsynced = 0;
            }
        }
    }
    void Join() {
        if (!writer.joinable()) return;
        {
            std::lock_guard<std::mutex> lock(m);
            closing = true;
        }
        cv.notify_one();
        writer.join();
    }
    static constexpr uint64_t kFlushEvery = 256 * 1024;
};

FileSaveStream::FileSaveStream(const std::string& path) : s_(std::make_unique<State>()) {
    s_->p.path = PathShown(path);
    s_->p.target = path;  // a path is the file system's name (core/paths.h)
    s_->opened = OpenTemp(s_->p, static_cast<mode_t>(NewFilePermissions()), s_->fd, s_->mode, s_->openError,
                          s_->openReason);
    if (s_->opened) s_->writer = std::thread([s = s_.get()] { s->Run(); });
}

FileSaveStream::~FileSaveStream() {
    s_->Join();
    if (s_->fd >= 0) ::close(s_->fd);
    if (!s_->p.temp.empty() && !s_->p.renamed) ::unlink(s_->p.temp.c_str());
}

void FileSaveStream::Append(std::string bytes) {
    if (!s_->opened || bytes.empty()) return;
    {
        std::lock_guard<std::mutex> lock(s_->m);
        s_->parts.push_back(std::move(bytes));
    }
    s_->cv.notify_one();
}

bool FileSaveStream::Commit(std::string& error, SaveFailure& failure) {
    error.clear();
    failure = {};
    State& s = *s_;
    s.Join();
    if (!s.opened) {
        error = s.openError;
        failure = {s.p.path, s.openReason};
        return false;
    }
    const int fd = s.fd;
    s.fd = -1;
    if (!CloseTemp(s.p, fd, s.mode, s.written, s.code == 0, s.code, error, failure.reason)) {
        failure.path = s.p.path;
        return false;
    }
    const int old = HoldOldContent(s.p.target);
    const bool placed = PlaceTemp(s.p, error, failure);
    ReleaseLater({old});
    if (!placed) return false;
    SyncFolder(s.p.target);
    return true;
}

bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    return WriteFilesWhole({{path, bytes}}, error);
}

std::string SaveFailedText(const SaveFailure& failure) {
    return L("Impossível gravar ") + failure.path + "\n" + failure.reason;
}

bool SaveFileWhole(const std::string& path, const std::string& bytes, std::string& message) {
    std::string error;
    SaveFailure failure;
    if (WriteFilesWhole({{path, bytes}}, error, failure)) {
        message.clear();
        return true;
    }
    message = SaveFailedText(failure);
    return false;
}

bool SaveFileWholeOrSay(const std::string& path, const std::string& bytes, int icon) {
    std::string message;
    if (SaveFileWhole(path, bytes, message)) return true;
    LangMsgBox(message, icon);
    return false;
}

}  // namespace vantrel
