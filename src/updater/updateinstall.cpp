#include "updater/updateinstall.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/lang.h"
#include "core/paths.h"

namespace vantrel {

namespace {

constexpr const char* kJournalName = ".vnupdate-journal";
constexpr const char* kPrefix = ".vnupdate-";

#ifdef VANTREL_TEST_SEAMS
std::function<void(const char*)> g_stepProbe;
#endif

// After every file operation: the point where a test build may stop the process.
void Step([[maybe_unused]] const char* what) {
#ifdef VANTREL_TEST_SEAMS
    if (g_stepProbe) g_stepProbe(what);
#endif
}

struct JournalFile {
    std::string newDigest, oldDigest, name;  // oldDigest "-": there was no old file
};

struct Journal {
    std::string staging;  // ".vnupdate-XXXXXX"
    std::string phase;    // "install", "rollback", or "done" (one whole version in place, leftovers to remove)
    std::vector<JournalFile> files;
};

bool Exists(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// SHA-256 of a regular file in small hexadecimal letters; "" when it is missing or no file.
std::string DigestOf(const std::string& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return hash.result().toHex().toStdString();
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool SyncFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

// Writes bytes to path whole: a ".part" beside it, synced, renamed over it, the folder synced.
bool WriteSynced(const std::string& path, const std::string& bytes, int& err) {
    const std::string part = path + ".part";
    ::unlink(part.c_str());
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        err = errno;
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && ::rename(part.c_str(), path.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(part.c_str());
        return false;
    }
    SyncFolder(path.substr(0, path.rfind('/') + 1));
    return true;
}

std::string JournalText(const Journal& j) {
    std::string t = "VANTREL-JOURNAL 1\nSTAGING " + j.staging + "\nPHASE " + j.phase + "\n";
    for (const JournalFile& f : j.files) t += "FILE " + f.newDigest + " " + f.oldDigest + " " + f.name + "\n";
    return t + "END\n";
}

bool IsDigestText(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A plain name of the folder: no "/", no control character, not "." or "..".
bool IsPlainName(const std::string& s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (unsigned char c : s)
        if (c < ' ' || c == '/' || c == 0x7F) return false;
    return true;
}

// Reads the journal; false when it is not a whole journal of this form.
bool ParseJournal(const std::string& text, Journal& j) {
    if (text.size() > (1 << 20)) return false;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) return false;  // a journal always ends in a line feed
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 4 || lines[0] != "VANTREL-JOURNAL 1" || lines.back() != "END") return false;
    if (lines[1].rfind("STAGING ", 0) != 0 || lines[2].rfind("PHASE ", 0) != 0) return false;
    j.staging = lines[1].substr(8);
    j.phase = lines[2].substr(6);
    if (!IsPlainName(j.staging) || j.staging.rfind(kPrefix, 0) != 0 || j.staging == kJournalName) return false;
    if (j.phase != "install" && j.phase != "rollback" && j.phase != "done") return false;
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.size() < 5 + 64 + 1 + 1 + 1 || l.rfind("FILE ", 0) != 0) return false;
        JournalFile f;
        f.newDigest = l.substr(5, 64);
        if (!IsDigestText(f.newDigest) || l[69] != ' ') return false;
        const size_t sp = l.find(' ', 70);
        if (sp == std::string::npos) return false;
        f.oldDigest = l.substr(70, sp - 70);
        if (f.oldDigest != "-" && !IsDigestText(f.oldDigest)) return false;
        f.name = l.substr(sp + 1);
        if (!IsPlainName(f.name) || f.name.rfind(kPrefix, 0) == 0) return false;
        j.files.push_back(f);
    }
    return !j.files.empty();
}

bool ReadSmallFile(const std::string& path, std::string& out) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) return false;
    out = f.readAll().toStdString();
    return true;
}

// Removes a file or a whole folder (links are removed, never followed).
void RemoveTree(const std::string& path) {
    if (!IsDirectory(path)) {
        ::unlink(path.c_str());
        return;
    }
    if (DIR* d = ::opendir(path.c_str())) {
        std::vector<std::string> names;
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        ::closedir(d);
        for (const std::string& n : names) RemoveTree(path + "/" + n);
    }
    Step("emptied");  // a file may appear here meanwhile (a network share keeps an open one so)
    ::rmdir(path.c_str());
}

// Removes every ".vnupdate-*" of the folder, the journal last and only once all the others are
// gone: a journal is what tells a start that leftovers of an installation are its own. False
// (the journal kept) when one could not be removed; left gets the first of them.
bool RemoveLeftovers(const std::string& folder, std::string* left = nullptr) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind(kPrefix, 0) == 0 && n != kJournalName) names.push_back(n);
        }
        ::closedir(d);
    }
    bool gone = true;
    for (const std::string& n : names) {
        RemoveTree(folder + n);
        Step("leftover");
        if (Exists(folder + n)) {
            if (gone && left) *left = folder + n;
            gone = false;
        }
    }
    if (gone && Exists(folder + kJournalName)) {
        ::unlink((folder + kJournalName).c_str());
        Step("journal removed");
    }
    SyncFolder(folder);
    return gone;
}

// A second name for the old file in the backup: a hard link, or a synced copy with its mode.
bool Backup(const std::string& target, const std::string& backup, int& err) {
    ::unlink(backup.c_str());
    if (::link(target.c_str(), backup.c_str()) == 0) return true;
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0) {
        err = errno;
        return false;
    }
    const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        err = errno;
        return false;
    }
    const int out = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        err = errno;
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            ok = false;
            break;
        }
        ssize_t done = 0;
        while (ok && done < n) {
            const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                err = errno;
                ok = false;
            } else {
                done += w;
            }
        }
        if (!ok) break;
    }
    if (ok && ::fsync(out) != 0 && errno != EINVAL && errno != EROFS) {
        err = errno;
        ok = false;
    }
    ::fchmod(out, st.st_mode & 0777);
    if (::close(out) != 0 && ok) {
        err = errno;
        ok = false;
    }
    ::close(in);
    if (!ok) ::unlink(backup.c_str());
    return ok;
}

// Puts every file of the journal back to its old bytes (files that had none go). True when each
// file now holds its old bytes.
bool RollBack(const std::string& folder, const Journal& j) {
    const std::string old = folder + j.staging + "/old/";
    bool ok = true;
    for (auto it = j.files.rbegin(); it != j.files.rend(); ++it) {
        const std::string target = folder + it->name;
        const std::string now = DigestOf(target);
        if (it->oldDigest == "-") {
            if (now == it->newDigest) {
                ::unlink(target.c_str());
                Step("remove new");
            } else if (!now.empty() || IsDirectory(target)) {
                // Something else than the new file stands there: it was not ours.
            }
            continue;
        }
        if (now == it->oldDigest) continue;
        if (DigestOf(old + it->name) == it->oldDigest && ::rename((old + it->name).c_str(), target.c_str()) == 0) {
            Step("restore");
            continue;
        }
        ok = false;
    }
    SyncFolder(folder);
    return ok;
}

// Moves every staged file not yet in place over its target. True when every file is new.
bool RollForward(const std::string& folder, const Journal& j) {
    const std::string fresh = folder + j.staging + "/new/";
    bool ok = true;
    for (const JournalFile& f : j.files) {
        const std::string target = folder + f.name;
        if (DigestOf(target) == f.newDigest) continue;
        if (::rename((fresh + f.name).c_str(), target.c_str()) != 0) {
            ok = false;
            continue;
        }
        Step("move");
    }
    SyncFolder(folder);
    return ok;
}

// True when every file of the journal is new or has its staged copy whole and nothing but a file
// (the old one) stands at its name: a folder, a FIFO or a dangling link there is not ours, and the
// installation itself would have stopped at it.
bool CanFinish(const std::string& folder, const Journal& j) {
    const std::string fresh = folder + j.staging + "/new/";
    for (const JournalFile& f : j.files) {
        const std::string target = folder + f.name;
        const std::string now = DigestOf(target);
        if (now == f.newDigest) continue;
        if (now.empty() && Exists(target)) return false;
        if (DigestOf(fresh + f.name) != f.newDigest) return false;
    }
    return true;
}

bool IsOwnedLeftover(const std::string& name) { return name.rfind(kPrefix, 0) == 0; }

}  // namespace

#ifdef VANTREL_TEST_SEAMS
void SetInstallStepProbe(std::function<void(const char*)> probe) { g_stepProbe = std::move(probe); }
#endif

std::string UpdaterLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return PathFromQ(dir + "/vnupdatebra.lock");
}

InstallEnd InstallStagedFiles(const std::string& folder, const std::string& stagingDir,
                              const std::vector<std::string>& names, std::string* reason) {
    int err = 0;
    auto fail = [&](const Journal* j, bool journalWritten) {
        if (journalWritten && j) {
            Journal back = *j;
            back.phase = "rollback";
            int ignored = 0;
            if (WriteSynced(folder + kJournalName, JournalText(back), ignored)) Step("journal");
            // A file that could not be put back keeps the journal for the next start's recovery.
            if (!RollBack(folder, back)) {
                if (reason) *reason = err ? std::strerror(err) : std::string();
                return InstallEnd::Unfinished;
            }
            RemoveLeftovers(folder);
        } else {
            RemoveLeftovers(folder);
        }
        if (reason) *reason = err ? std::strerror(err) : std::string();
        return err == ENOSPC || err == EDQUOT ? InstallEnd::DiskFull : InstallEnd::RolledBack;
    };
    const size_t slash = stagingDir.find_last_of('/');
    Journal j;
    j.staging = stagingDir.substr(slash == std::string::npos ? 0 : slash + 1);
    j.phase = "install";
    if (!IsOwnedLeftover(j.staging) || names.empty()) return fail(nullptr, false);
    const std::string fresh = stagingDir + "/new/";
    const std::string old = stagingDir + "/old/";
    ::mkdir(old.c_str(), 0700);
    for (const std::string& n : names) {
        if (!IsPlainName(n) || IsOwnedLeftover(n)) return fail(nullptr, false);
        JournalFile f;
        f.name = n;
        if (!SyncFile(fresh + n)) {
            err = errno;
            return fail(nullptr, false);
        }
        f.newDigest = DigestOf(fresh + n);
        if (f.newDigest.empty()) return fail(nullptr, false);
        const std::string target = folder + n;
        f.oldDigest = Exists(target) ? DigestOf(target) : std::string("-");
        if (f.oldDigest.empty()) f.oldDigest = "-";  // a folder or link in the way: found at its turn
        j.files.push_back(f);
    }
    SyncFolder(fresh);
    SyncFolder(folder);
    Step("staged");
    if (!WriteSynced(folder + kJournalName, JournalText(j), err)) return fail(nullptr, false);
    Step("journal");

    for (const JournalFile& f : j.files) {
        const std::string target = folder + f.name;
        if (IsDirectory(target)) {
            err = EISDIR;
            return fail(&j, true);
        }
        if (f.oldDigest != "-") {
            if (!Backup(target, old + f.name, err)) return fail(&j, true);
            Step("backup");
        } else if (Exists(target)) {
            err = EEXIST;  // something that is no readable file stands in the way
            return fail(&j, true);
        }
        if (::rename((fresh + f.name).c_str(), target.c_str()) != 0) {
            err = errno;
            return fail(&j, true);
        }
        Step("move");
    }
    SyncFolder(folder);
    // The backups go before the journal: backups without a journal are never an installation's
    // normal leftover.
    RemoveTree(stagingDir);
    Step("staging removed");
    SyncFolder(folder);
    if (Exists(stagingDir)) {
        // Something holds a file of the staging folder (a running copy's old file on a network
        // share): every file is new, and the journal says so, so that the next start removes the
        // rest without taking it for an interrupted installation. Told once, here.
        j.phase = "done";
        int ignored = 0;
        if (WriteSynced(folder + kJournalName, JournalText(j), ignored)) Step("journal");
        if (reason)
            *reason = L("Não foi possível apagar ") + PathShown(stagingDir) +
                      L("; a próxima abertura do programa tentará de novo.");
        return InstallEnd::Installed;
    }
    ::unlink((folder + kJournalName).c_str());
    Step("journal removed");
    SyncFolder(folder);
    if (reason) reason->clear();
    return InstallEnd::Installed;
}

namespace {

// True when the folder holds anything but "." and "..".
bool HoldsAnything(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return false;
    bool any = false;
    while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") {
            any = true;
            break;
        }
    }
    ::closedir(d);
    return any;
}

// The ".vnupdate-*" folders of the folder; withBackups: only those whose "old" folder holds a
// backup.
std::vector<std::string> StagingFolders(const std::string& folder, bool withBackups) {
    std::vector<std::string> found;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.rfind(kPrefix, 0) == 0 && n != kJournalName && IsDirectory(folder + n) &&
                (!withBackups || HoldsAnything(folder + n + "/old")))
                found.push_back(folder + n);
        }
        ::closedir(d);
    }
    return found;
}

// Where the backups of the old files are, as the user is told: "As cópias dos arquivos antigos
// estão em:" and the folders, or that none was found.
std::string BackupsShown(const std::string& folder) {
    const std::vector<std::string> kept = StagingFolders(folder, true);
    if (kept.empty()) return L("Nenhuma cópia dos arquivos antigos foi encontrada.");
    std::string shown = L("As cópias dos arquivos antigos estão em:");
    for (const std::string& f : kept) shown += "\r\n" + PathShown(f);
    return shown;
}

// True when the folder holds anything of an installation: the journal or a ".vnupdate-*".
bool HoldsInstallLeftovers(const std::string& folder) {
    bool any = false;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name).rfind(kPrefix, 0) == 0) {
                any = true;
                break;
            }
        ::closedir(d);
    }
    return any;
}

}  // namespace

bool RecoverInterruptedUpdate(const std::string& folderIn, std::string* why) {
    if (why) why->clear();
    std::string folder = folderIn;
    if (folder.empty()) return true;
    if (folder.back() != '/') folder += '/';
    const std::string journalPath = folder + kJournalName;
    std::string text;
    Journal j;
    if (Exists(journalPath)) {
        // A journal that cannot be read tells nothing of which files moved: nothing is guessed,
        // and the backups stay where they are.
        if (!ReadSmallFile(journalPath, text) || !ParseJournal(text, j)) {
            if (why)
                *why = L("Uma atualização interrompida deixou a pasta do programa sem registro legível: ") +
                       PathShown(journalPath) + "\r\n" + L("Nada foi desfeito nem apagado.") + "\r\n" +
                       BackupsShown(folder);
            return false;
        }
        bool ok = true;
        if (j.phase == "done") {
            // One whole version is in place; only what could not be removed is left. It is tried
            // again at every start, and said nothing of: the installation told it once.
            RemoveLeftovers(folder);
            return true;
        }
        if (j.phase == "install" && CanFinish(folder, j)) {
            ok = RollForward(folder, j);
        } else {
            if (j.phase != "rollback") {
                j.phase = "rollback";
                int err = 0;
                if (WriteSynced(journalPath, JournalText(j), err)) Step("journal");
            }
            ok = RollBack(folder, j);
        }
        if (!ok) {  // the journal stays for another try; nothing is guessed
            if (why)
                *why = L("Uma atualização interrompida não pôde ser concluída nem desfeita em ") + PathShown(folder) +
                       "\r\n" + BackupsShown(folder);
            return false;
        }
    } else if (!StagingFolders(folder, true).empty()) {
        // Backups without a journal: no installation leaves them so (its staging folder goes
        // before its journal), so the journal was removed by hand and nothing tells which files
        // moved. They stay until the user has looked.
        if (why)
            *why = L("Uma atualização interrompida deixou cópias dos arquivos antigos sem o seu registro em ") +
                   PathShown(folder) + "\r\n" + L("Nada foi apagado.") + "\r\n" + BackupsShown(folder);
        return false;
    }
    // One whole version is in place (or no file had moved): the leftovers go. One that cannot go
    // keeps a journal that says so, for the next start.
    if (!RemoveLeftovers(folder) && !j.files.empty()) {
        j.phase = "done";
        int ignored = 0;
        if (WriteSynced(journalPath, JournalText(j), ignored)) Step("journal");
    }
    return true;
}

InstallLock::Take InstallLock::TryTake(const std::string& folderIn, bool alone) {
    Release();
    std::string folder = folderIn;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string path = folder + kInstallLockName;
    // A look never makes the file: a folder no installation touched keeps its files as they are.
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (alone ? O_CREAT : 0), 0644);
    if (fd < 0 && !alone && errno != ENOENT) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return !alone && errno == ENOENT ? Take::Absent : Take::Unavailable;
    struct flock fl{};
    fl.l_type = alone ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EACCES || err == EAGAIN ? Take::Busy : Take::Unavailable;
    }
    fd_ = fd;
    return Take::Taken;
}

InstallLock::Take InstallLock::TakeAlone(const std::string& folder) {
    constexpr int kTries = 40;
    for (int attempt = 1;; ++attempt) {
        const Take t = TryTake(folder, true);
        if (t != Take::Busy || attempt >= kTries) return t;
        Step("lock busy");
        ::usleep(50 * 1000);
    }
}

void InstallLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);  // the kernel drops the lock with the last descriptor of its open file
    fd_ = -1;
}

std::string UpdateRunningText(const std::string& folder) {
    return L("Uma atualização está em andamento em ") + PathShown(folder) + "\r\n" +
           L("A pasta do programa não foi mexida.");
}

bool RecoverAtStart(const std::string& folderIn, std::string* why) {
    if (why) why->clear();
    std::string folder = folderIn;
    if (folder.empty()) return true;
    if (folder.back() != '/') folder += '/';
    // A look shared with every other start (processes of one job run start together).
    InstallLock look;
    const InstallLock::Take taken = look.TryTake(folder, false);
    if (taken == InstallLock::Take::Busy) {
        if (why) *why = UpdateRunningText(folder);
        return false;
    }
    if (!HoldsInstallLeftovers(folder)) return true;
    look.Release();
    // Putting it right needs the lock alone: other starts only look for a moment, an installation
    // holds it to its end.
    // No lock file can be made (Unavailable): nobody can install here either, and the recovery
    // tells what it cannot change.
    InstallLock alone;
    if (alone.TakeAlone(folder) == InstallLock::Take::Busy) {
        if (why) *why = UpdateRunningText(folder);
        return false;
    }
    return RecoverInterruptedUpdate(folder, why);
}

}  // namespace vantrel
