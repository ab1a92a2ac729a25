#pragma once
// Installing a set of staged files over the program folder so that a crash, a kill or a power cut
// at any instant leaves each file whole old or whole new, and the next start finishes or undoes
// what was begun.
//
// In the program folder, everything of an installation is named ".vnupdate-*":
//   .vnupdate-XXXXXX/new/<name>   the staged new files (extracted and synced before anything moves)
//   .vnupdate-XXXXXX/old/<name>   the backup of each old file (a hard link, a synced copy where
//                                 links fail)
//   .vnupdate-journal             the journal, written whole (synced, renamed into place) before
//                                 the first file moves and removed when the last one is in place:
//
//     VANTREL-JOURNAL 1
//     STAGING .vnupdate-XXXXXX
//     PHASE install               ("rollback" once undoing has begun)
//     FILE <sha256 new> <sha256 old, "-" when there was none> <name>
//     ...
//     END
//
//   .vnupdate.lock                the install's lock (below); never removed
//
// Each file: the old one is linked into the backup, then rename(new, target), an atomic step. The
// recovery (RecoverInterruptedUpdate) finishes an "install" journal when every file not yet in
// place still has its staged copy with the digest of the journal, else (or in phase "rollback")
// puts every backup back; then it removes every ".vnupdate-*" and the journal last. A journal that
// cannot be read (cut or overwritten by something else: it is only ever written whole) says
// nothing of which files moved, so the recovery leaves it and the backups as they are and tells
// why. Without a journal no file had moved, or every one had and the staging folder went before
// the journal: a staging folder without a journal that still holds backups is no such leftover
// (the journal was deleted by hand), so it is kept and told; the other leftovers are removed.
//
// The install's lock is ".vnupdate.lock" in the program folder, an open-file-description lock
// that the kernel holds for its descriptor and drops when the holder ends, whoever started it
// and from wherever the folder is shared. An installation holds it alone from before its staging
// folder is made until its journal is removed; every start of the main program or the updater
// takes it shared to look at the folder, and alone only to put it right.
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// The install's lock file in the program folder; it stays there once made (it is never removed, so
// that every process locks the same file).
inline constexpr const char* kInstallLockName = ".vnupdate.lock";

// How an installation ended.
enum class InstallEnd {
    Installed,  // every file is new
    RolledBack,  // a step failed: every file is old again (reason says which step)
    DiskFull,    // a step failed for want of space: every file is old again
    Unfinished,  // a step failed and not every old file could be put back: the journal and the
                 // backups stay for the next start's recovery
};

// Moves the staged files stagingDir + "/new/" + name over folder + name for every name, as above
// (folder and stagingDir are file-system paths; folder ends in "/", stagingDir lies inside folder
// and is named ".vnupdate-*"). On failure every old file is put back; reason (may be null) gets
// the system's text of the failed step. The staging folder is removed in every case.
InstallEnd InstallStagedFiles(const std::string& folder, const std::string& stagingDir,
                              const std::vector<std::string>& names, std::string* reason = nullptr);

// Completes or undoes an installation that a crash interrupted in folder (trailing "/"), then
// removes every ".vnupdate-*" there. True when the folder was left clean (also when there was
// nothing to do); false when the journal cannot be read or a file could not be put right: the
// folder then holds what it held, the journal and backups included, and why (may be null) gets
// the text that tells the user (language text naming the journal and the backup folders).
bool RecoverInterruptedUpdate(const std::string& folder, std::string* why = nullptr);

// The install's lock of a program folder (above).
class InstallLock {
public:
    enum class Take { Taken, Busy, Absent, Unavailable };
    InstallLock() = default;
    ~InstallLock() { Release(); }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;
    // Takes the lock of folder (trailing "/") without waiting: alone (an installation, a
    // recovery; the lock file is made when missing) or shared with other starts (a look: Absent
    // when there is no lock file, so nothing ever held it). Busy when another holder excludes
    // it; Unavailable when the lock file can neither be made nor opened.
    Take TryTake(const std::string& folder, bool alone);
    // Takes the lock alone, waiting out the looks of other starts (a look lasts a moment: up to
    // 40 tries 50 ms apart). Busy only when it stayed held all that time (an installation).
    Take TakeAlone(const std::string& folder);
    void Release();

private:
    int fd_ = -1;
};

// The text of a start that found an installation holding the lock: "Uma atualização está em
// andamento em <pasta>" and that the folder was left alone (language text).
std::string UpdateRunningText(const std::string& folder);

// What every start of either program does before anything else: looks at folder under the
// install's lock and, when an installation was interrupted there, finishes or undoes it
// (RecoverInterruptedUpdate) holding the lock alone. False with why (language text) when an
// installation holds the lock (the folder is left as it is) or the folder could not be put right.
bool RecoverAtStart(const std::string& folder, std::string* why = nullptr);

// The lock that keeps one updater window open at a time (the user's runtime folder, the
// temporary folder when there is none). It guards no file of the program folder.
std::string UpdaterLockPath();

// Test builds only, a fault-injection probe: probe is called with a short name after every file
// operation of an installation and of a recovery ("journal", "backup", "move", ...), so that a
// test can kill the process there. No build the user runs has it.
void SetInstallStepProbe(std::function<void(const char* step)> probe);

}  // namespace vantrel
