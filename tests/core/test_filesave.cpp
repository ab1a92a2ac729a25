// Saving a set of files whole: the old set stays byte for byte on any failure (a file size limit,
// a full file system, a folder in a file's place), the system's own text names the cause.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/filesave.h"
#include "core/paths.h"
#include "core/text.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

std::string NewFolder(const std::string& name) {
    // A path (core/paths.h); the folder name has an accent.
    const std::string d = TempDir() + "/Área de Trabalho/" + name + "/";
    QDir(PathToQ(d)).removeRecursively();
    QDir().mkpath(PathToQ(d));
    return d;
}

QStringList Entries(const std::string& folder) {
    return QDir(PathToQ(folder)).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                                                          QDir::Name);
}

struct Set {
    std::vector<FileToWrite> files;
    explicit Set(const std::string& folder, const std::string& tag, size_t bigSize = 0) {
        for (const char* name : {"Rede.csv", "Rede_Network.csv", "Rede_Unit.csv", "Rede_System.csv", "Rede_NetData.csv"})
            files.push_back({folder + name, tag + " " + name + "\r\n"});
        if (bigSize) files[2].second.append(bigSize, 'x');  // the third file is the large one
    }
    bool OnDisk() const {
        for (const auto& [path, bytes] : files)
            if (ReadFileBytes(path) != bytes) return false;
        return true;
    }
};

}  // namespace

// The permissions of a new file follow the process's mask, and reading them never changes the
// mask: a save on a thread of its own must not let a file another thread creates meanwhile get
// all permissions.
TEST(FileSave, NewFilePermissionsLeaveTheMaskAsItIs) {
    const mode_t saved = ::umask(022);
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}, mode_t{0}}) {
        ::umask(mask);
        EXPECT_EQ(NewFilePermissions(), 0666u & ~static_cast<unsigned>(mask)) << std::oct << mask;
    }
    ::umask(027);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int k = 0; k < 3000; ++k) NewFilePermissions();
        done = true;
    });
    int wrong = 0, looks = 0;
    const std::string dir = test::TempDir() + "/umask_probe";
    QDir().mkpath(QString::fromStdString(dir));
    while (!done) {
        // A file made meanwhile gets the mask's permissions, never more.
        const std::string path = dir + "/f" + std::to_string(looks++ % 8);
        ::unlink(path.c_str());
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        ::close(fd);
        if ((st.st_mode & 0777) != 0640) ++wrong;
    }
    reader.join();
    ::umask(saved);
    EXPECT_EQ(wrong, 0) << "of " << looks << " files";
    EXPECT_GT(looks, 0);
}

TEST(FileSave, NewSetReplacesTheOldOneWithTheirPermissions) {
    const std::string d = NewFolder("novo");
    const Set old(d, "velho");
    std::string error;
    ASSERT_TRUE(WriteFilesWhole(old.files, error)) << error;
    EXPECT_TRUE(old.OnDisk());
    EXPECT_EQ(error, "");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(PathToQ(old.files[0].first)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    // A file replaced keeps the permissions it had.
    ::chmod(QFile::encodeName(PathToQ(old.files[1].first)).constData(), 0640);
    const Set fresh(d, "novo");
    ASSERT_TRUE(WriteFilesWhole(fresh.files, error)) << error;
    EXPECT_TRUE(fresh.OnDisk());
    ASSERT_EQ(::stat(QFile::encodeName(PathToQ(old.files[1].first)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Entries(d).size(), 5);  // no temporary or backup file left
}

TEST(FileSave, FailuresKeepTheOldSetByteForByte) {
    struct Case {
        const char* what;
        bool folderInPlace;  // a folder stands where the third file goes
        size_t bigSize;      // extra bytes of the third new file
        rlim_t limit;        // file size limit while saving
        int errnoCode;       // whose system text the message carries
        const char* start;   // message start (UTF-8)
    };
    const Case cases[] = {
        {"third file over the size limit", false, 4096, 1024, EFBIG, "Erro ao gravar o arquivo "},
        {"third file is a folder", true, 0, RLIM_INFINITY, EISDIR, "Impossível criar o arquivo "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = NewFolder("falha");
        Set old(d, "velho");
        if (c.folderInPlace) {
            QDir().mkpath(PathToQ(old.files[2].first));
            old.files.erase(old.files.begin() + 2);
        }
        std::string error;
        ASSERT_TRUE(WriteFilesWhole(old.files, error)) << error;
        const QStringList before = Entries(d);
        const Set fresh(d, "novo", c.bigSize);
        bool written = true;
        {
            ScopedFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.ok());
            written = WriteFilesWhole(fresh.files, error);
        }
        EXPECT_FALSE(written);
        EXPECT_TRUE(old.OnDisk());
        EXPECT_EQ(Entries(d), before);
        const std::string message = LangToUtf8(error);
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
        EXPECT_NE(message.find(fresh.files[2].first), std::string::npos) << message;
        EXPECT_NE(message.find(test::ReasonText(c.errnoCode)), std::string::npos) << message;
    }
}

TEST(FileSave, FullFileSystemSaysSo) {
    // A small file system of its own, filled up after the old set is in place.
    const std::string d = NewFolder("cheio");
    const ChildOutcome outcome = OnSmallFileSystem(d, 64, [&]() -> ChildOutcome {
        const Set old(d, "velho");
        std::string error;
        if (!WriteFilesWhole(old.files, error)) return {1, "old set: " + LangToUtf8(error)};
        // Fill what is left of the file system.
        QFile filler(PathToQ(d + "filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return {2, "filler"};
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        const Set fresh(d, "novo", 200);
        if (WriteFilesWhole(fresh.files, error)) return {3, "written on a full file system"};
        if (!old.OnDisk()) return {4, "old set changed"};
        return {0, LangToUtf8(error)};
    });
    const std::string& said = outcome.said;
    ASSERT_NE(outcome.code, -1) << "the child did not end normally: " << said;
    if (outcome.code == kNoSmallFileSystem) GTEST_SKIP() << "no private tmpfs here: " << said;
    ASSERT_EQ(outcome.code, 0) << said;
    EXPECT_EQ(said.rfind("Erro ao gravar o arquivo ", 0), 0u) << said;
    EXPECT_NE(said.find(test::ReasonText(ENOSPC)), std::string::npos) << said;
}

// A file handed over in parts (more than its writer flushes at a time) replaces the old one only
// at Commit, with the old file's permissions; a failing one, or one given up, leaves the old file
// and its folder as they were, with the message a whole save gives.
TEST(FileSaveStream, PartsReplaceTheOldFileOnlyWhenComplete) {
    struct Case {
        const char* what;
        bool folderInPlace;  // a folder stands where the file goes
        bool missingFolder;  // the file's folder does not exist
        rlim_t limit;        // file size limit while writing
        bool commit;         // false: the stream is given up
        const char* start;   // message start (UTF-8); "" for a success
        int errnoCode;
    };
    const Case cases[] = {
        {"complete", false, false, RLIM_INFINITY, true, "", 0},
        {"given up", false, false, RLIM_INFINITY, false, "", 0},
        {"over the size limit", false, false, 100000, true, "Erro ao gravar o arquivo ", EFBIG},
        {"a folder in its place", true, false, RLIM_INFINITY, true, "Impossível criar o arquivo ", EISDIR},
        {"no folder", false, true, RLIM_INFINITY, true, "Impossível criar o arquivo ", ENOENT},
    };
    std::string bytes;
    std::vector<std::string> parts;
    for (int i = 0; i < 24; ++i) {
        parts.push_back(std::string(100000 + i, static_cast<char>('a' + i)) + "\r\n");
        bytes += parts.back();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string d = NewFolder("partes");
        const std::string path = c.missingFolder ? d + "nao/existe/rota.kml" : d + "rota.kml";
        if (c.folderInPlace) {
            QDir().mkpath(PathToQ(path));
        } else if (!c.missingFolder) {
            std::string error;
            ASSERT_TRUE(WriteFileWhole(path, "velho\r\n", error)) << error;
            ::chmod(QFile::encodeName(PathToQ(path)).constData(), 0640);
        }
        const QStringList before = Entries(d);
        std::string error;
        SaveFailure failure;
        bool committed = false;
        {
            ScopedFileSizeLimit limit(c.limit);
            ASSERT_TRUE(limit.ok());
            FileSaveStream stream(path);
            for (const std::string& p : parts) stream.Append(p);
            if (!c.folderInPlace && !c.missingFolder) {
                EXPECT_EQ(ReadFileBytes(path), "velho\r\n");
            }
            if (c.commit) committed = stream.Commit(error, failure);
        }
        const bool replaced = c.commit && *c.start == 0;
        EXPECT_EQ(committed, replaced);
        EXPECT_EQ(Entries(d), before);  // nothing beside the file, before or after
        if (replaced) {
            EXPECT_EQ(ReadFileBytes(path), bytes);
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(PathToQ(path)).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0640u);
            EXPECT_EQ(error, "");
            continue;
        }
        if (!c.folderInPlace && !c.missingFolder) {
            EXPECT_EQ(ReadFileBytes(path), "velho\r\n");
        }
        if (!c.commit) continue;
        const std::string message = LangToUtf8(error);
        EXPECT_EQ(message.rfind(c.start, 0), 0u) << message;
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_NE(message.find(test::ReasonText(c.errnoCode)), std::string::npos) << message;
        EXPECT_EQ(failure.path, PathShown(path));
        EXPECT_NE(failure.reason, "");
        // A whole save of the same bytes says the same.
        std::string wholeError;
        SaveFailure wholeFailure;
        if (c.limit == RLIM_INFINITY) {
            EXPECT_FALSE(WriteFilesWhole({{path, bytes}}, wholeError, wholeFailure));
            EXPECT_EQ(wholeError, error);
            EXPECT_EQ(wholeFailure.reason, failure.reason);
        }
    }
}

namespace {
// Open descriptors of this process.
int OpenDescriptors() {
    return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size());
}
}  // namespace

// A save over a large file frees the old content off the save's own path (a descriptor closed on
// a thread of its own): the new bytes are in place, nothing stands beside the file, a reader that
// had the old file open still reads the old bytes, and the descriptor does not stay open.
TEST(FileSave, ALargeOldFileIsReplacedWholeAndItsContentReleased) {
    const std::string oldBytes(3 << 20, 'o');
    for (const bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "whole");
        const std::string d = NewFolder("grande");
        const std::string path = d + "rota grande.kml";
        std::string error;
        ASSERT_TRUE(WriteFileWhole(path, oldBytes, error)) << error;
        QFile reader(PathToQ(path));
        ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
        const QStringList before = Entries(d);
        const int open = OpenDescriptors();
        const std::string fresh(2 << 20, 'n');
        if (stream) {
            FileSaveStream s(path);
            s.Append(fresh.substr(0, 1 << 20));
            s.Append(fresh.substr(1 << 20));
            SaveFailure failure;
            ASSERT_TRUE(s.Commit(error, failure)) << error;
        } else {
            ASSERT_TRUE(WriteFileWhole(path, fresh, error)) << error;
        }
        EXPECT_EQ(ReadFileBytes(path), fresh);
        EXPECT_EQ(Entries(d), before);
        EXPECT_EQ(reader.readAll().toStdString(), oldBytes);
        // The old content's descriptor goes within a moment (the thread closing it is not waited for).
        for (int k = 0; k < 200 && OpenDescriptors() > open; ++k) ::usleep(10000);
        EXPECT_EQ(OpenDescriptors(), open);
    }
}
