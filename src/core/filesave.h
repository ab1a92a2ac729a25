#pragma once
// Saving files whole: a set of files replaces the old set completely or not at all.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// One file to write: its path (core/paths.h) and its bytes.
using FileToWrite = std::pair<std::string, std::string>;

// Writes every file of the set: each first goes to a new temporary file in its own folder, written
// out and flushed to disk; only when all are complete are they renamed over their targets. A rename
// that fails puts back the files already replaced (through a second name of each old file, made
// where the file system allows hard links). True when the whole set is in place. On failure
// every target holds what it held before (missing stays missing), no temporary file is left, and
// error holds one description (language text): "Impossível criar o arquivo <path>" or "Erro ao
// gravar o arquivo <path>", a line feed, and the system's own text for the cause ("No space left on
// device"). New files get the permissions of an ordinary new file (0666 less the umask); a file
// replaced keeps its permissions.
bool WriteFilesWhole(const std::vector<FileToWrite>& files, std::string& error);

// Which file of a set failed and why: the path as shown to the user and the system's own text
// for the cause ("No space left on device"); both empty after a success.
struct SaveFailure {
    std::string path;
    std::string reason;
};
// The same, also telling which file failed and why.
bool WriteFilesWhole(const std::vector<FileToWrite>& files, std::string& error, SaveFailure& failure);

// The one message of a save that did not happen (language text): "Impossível gravar <path>",
// a line feed and the system's reason.
std::string SaveFailedText(const SaveFailure& failure);

// Writes one file whole, the way every writer of the program saves: the bytes go to a temporary
// beside the target, are flushed to disk, checked for errors and for their size, and only then
// renamed over the target. On failure the old file stays byte-identical (missing stays missing),
// message holds SaveFailedText and false is returned; nothing is shown.
bool SaveFileWhole(const std::string& path, const std::string& bytes, std::string& message);
// The same, showing the message through the one message box with the icon (mb:: flags) on failure.
bool SaveFileWholeOrSay(const std::string& path, const std::string& bytes, int icon);

// The permission bits an ordinary new file gets: 0666 less the process's umask.
unsigned NewFilePermissions();

// One file saved as WriteFilesWhole saves it, its bytes handed over in parts while they are made:
// a thread of its own writes them to the temporary file beside the target and flushes them to disk
// as it goes (so that little is left to flush at the end), and Commit puts the complete file in
// place of the old one. A stream destroyed without Commit, or whose writing failed, leaves the
// target as it was and no temporary file. For one owning thread.
class FileSaveStream {
public:
    explicit FileSaveStream(const std::string& path);
    ~FileSaveStream();
    FileSaveStream(const FileSaveStream&) = delete;
    FileSaveStream& operator=(const FileSaveStream&) = delete;
    // The next bytes of the file.
    void Append(std::string bytes);
    // Waits for the parts handed over, flushes, checks the size and renames: true when the file is
    // in place; else error and failure as WriteFilesWhole gives them, and the target as it was.
    bool Commit(std::string& error, SaveFailure& failure);

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The same for one file.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace vantrel
