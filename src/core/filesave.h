#pragma once
// Saving files whole: a set of files replaces the old set completely or not at all.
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

// The permission bits an ordinary new file gets: 0666 less the process's umask.
unsigned NewFilePermissions();

// The same for one file.
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace vantrel
