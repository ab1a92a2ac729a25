#pragma once
// A small file system of the test's own: a tmpfs mounted over a folder in a mount table private to
// the calling thread (unshare of the mount namespace; the superuser only), filled up to leave a
// chosen number of bytes free. Where mounting is not allowed, ok() is false and the caller falls
// back on a file size limit (ScopedFileSizeLimit), which fails the same writes with EFBIG.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace vantrel::test {

class SmallDisk {
public:
    // Mounts a tmpfs of sizeBytes over folder (a path, created when missing).
    SmallDisk(const std::string& folder, size_t sizeBytes) : folder_(folder) {
        QDir().mkpath(QString::fromStdString(folder));
        savedNs_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        // Entering the saved mount table again moves the thread to its root folder: the working
        // folder is taken back after it (relative paths would otherwise land in /).
        savedCwd_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (::unshare(CLONE_NEWNS) != 0) {
            Fail("unshare");
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            Fail("private /");
            return;
        }
        const std::string options = "size=" + std::to_string(sizeBytes);
        if (::mount("vantrel-test", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            Fail("mount");
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        if (savedNs_ >= 0) {
            ::setns(savedNs_, CLONE_NEWNS);
            ::close(savedNs_);
        }
        if (savedCwd_ >= 0) {
            if (::fchdir(savedCwd_) != 0) {
                // the folder went meanwhile: the working folder stays where setns left it
            }
            ::close(savedCwd_);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }

    // Bytes a new file may still take.
    size_t FreeBytes() const {
        struct statvfs st {};
        if (::statvfs(folder_.c_str(), &st) != 0) return 0;
        return static_cast<size_t>(st.f_bavail) * st.f_frsize;
    }
    // Fills the file system with one filler file until at most freeBytes are left (whole pages of
    // the tmpfs); false when it cannot.
    bool LeaveFree(size_t freeBytes) {
        QFile filler(QString::fromStdString(folder_ + "/.filler-" + std::to_string(++fillers_)));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        const QByteArray page(4096, 'f');
        while (FreeBytes() > freeBytes) {
            const size_t over = FreeBytes() - freeBytes;
            const qint64 n = static_cast<qint64>(std::min<size_t>(over, page.size()));
            if (filler.write(page.constData(), n) != n) break;
        }
        filler.close();
        return FreeBytes() <= freeBytes;
    }
    // Makes the file system read-only (remounted), as a folder the user may not write.
    bool MakeReadOnly() {
        return ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    void Fail(const char* step) { why_ = std::string(step) + ": " + std::strerror(errno); }
    std::string folder_;
    std::string why_;
    int savedNs_ = -1;
    int savedCwd_ = -1;
    bool mounted_ = false;
    int fillers_ = 0;
};

}  // namespace vantrel::test
