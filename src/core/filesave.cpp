#include "core/filesave.h"

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"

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

bool WriteAll(int fd, const std::string& bytes, int& code) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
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
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        code = errno;
        return false;
    }
    // What is on disk must be what was meant: a file system that took fewer bytes than it said
    // would otherwise put a cut file in place of the old one.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        code = errno;
        return false;
    }
    if (static_cast<uint64_t>(st.st_size) != bytes.size()) {
        code = ENOSPC;
        return false;
    }
    return true;
}

// Writes the temporary file of p; false with error and reason set.
bool WriteTemp(Pending& p, const std::string& bytes, mode_t newMode, std::string& error, std::string& reason) {
    struct stat st {};
    mode_t mode = newMode;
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
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        reason = Why(errno);
        error = L("Impossível criar o arquivo ") + p.path + "\n" + reason;
        return false;
    }
    p.temp = name;
    int code = 0;
    bool ok = WriteAll(fd, bytes, code);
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

void Discard(std::vector<Pending>& set) {
    for (Pending& p : set) {
        if (!p.temp.empty() && !p.renamed) ::unlink(p.temp.c_str());
        if (!p.backup.empty()) ::unlink(p.backup.c_str());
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
        if (::rename(set[i].temp.c_str(), set[i].target.c_str()) == 0) {
            set[i].renamed = true;
            continue;
        }
        failure = {set[i].path, Why(errno)};
        error = L("Erro ao gravar o arquivo ") + set[i].path + "\n" + failure.reason;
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
    Discard(set);
    for (const Pending& p : set) SyncFolder(p.target);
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
