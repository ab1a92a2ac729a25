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
// Each file: the old one is linked into the backup, then rename(new, target), an atomic step. The
// recovery (RecoverInterruptedUpdate) finishes an "install" journal when every file not yet in
// place still has its staged copy with the digest of the journal, else (or in phase "rollback")
// puts every backup back; then it removes the journal and every ".vnupdate-*". A journal that
// cannot be read (cut or overwritten by something else: it is only ever written whole) says
// nothing of which files moved, so the recovery leaves it and the backups as they are and tells
// why. Without a journal no file had moved, or every one had: the leftovers are only removed.
#include <functional>
#include <string>
#include <vector>

namespace vantrel {

// How an installation ended.
enum class InstallEnd {
    Installed,  // every file is new
    RolledBack,  // a step failed: every file is old again (reason says which step)
    DiskFull,    // a step failed for want of space: every file is old again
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

// The lock that one updater holds while it runs (the user's runtime folder, the temporary folder
// when there is none): the main program recovers an interrupted installation only when it can
// take it.
std::string UpdaterLockPath();

// Test builds only, a fault-injection probe: probe is called with a short name after every file
// operation of an installation and of a recovery ("journal", "backup", "move", ...), so that a
// test can kill the process there. No build the user runs has it.
void SetInstallStepProbe(std::function<void(const char* step)> probe);

}  // namespace vantrel
