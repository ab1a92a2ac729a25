#pragma once
// Shared pieces of the test executables.
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "core/uiservices.h"

namespace vantrel::test {

// The scripted UI services installed for the whole test run; tests Clear() it as they need.
ScriptedUiServices& ScriptedUi();
// A private folder for this test executable's run (removed at exit).
const std::string& TempDir();
// Folder for pictures a test renders, for a reviewer to look at: <build>/test-artifacts.
std::string ArtifactDir();
// Writes bytes to a file (creating folders); true on success.
bool WriteFileBytes(const std::string& path, const std::string& bytes);
// Reads a whole file ("" when missing).
std::string ReadFileBytes(const std::string& path);

// For its lifetime no file this process writes may grow past bytes, and SIGXFSZ is ignored: a
// write beyond fails with EFBIG, as on a full disk, even for the superuser.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~ScopedFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

}  // namespace vantrel::test
