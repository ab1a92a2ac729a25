#pragma once
// Paths inside the program, and the file helpers that take them.
//
// A path is a UTF-8 std::string with "/" as separator: the bytes the Linux file system uses for
// the name. Every file helper below, and every reader and writer of the program, takes and gives
// paths in that form; a path is opened with its bytes (stat, std::ifstream) or, for Qt file
// classes, through PathToQ. A name on disk that is no valid UTF-8 keeps its bytes: the helpers that
// work on bytes open it, the listings skip it (it can be neither shown nor stored).
//
// A language text (code page 1252, core/text.h) is never a path. It is what the user reads and
// what some file formats store. A path crosses between the two forms at exactly two edges:
//   1. Qt: a path that comes from a widget, a dialog, the command line, QDir or QFileInfo enters
//      through PathFromQ; a path handed to a Qt file class or shown in a widget leaves through
//      PathToQ. Never ToQ/FromQ, which convert language texts.
//   2. Files whose format stores 1252 text (network files, map files, picture side files, the
//      settings and so the recent list and the last project): a path is written as that file's text
//      with PathToFileText or StoredPathText, which refuse a path holding a character 1252 cannot
//      hold (the caller says so in a message and writes nothing wrong), and read back with
//      PathFromFileText. A path put into a message or a status text goes through PathShown (for
//      reading only: a character 1252 lacks shows as its base letter or "?").
// Relative paths are made absolute (AbsolutePath) before they are recorded anywhere that outlives
// the current folder: the last project, the recent list, the open network's name.
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class QFile;

namespace vantrel {

// ---- The edges ----

// A path from Qt (widget text, dialog result, command-line argument, QDir, QFileInfo).
std::string PathFromQ(const QString& path);
// A path for a Qt file class or a widget.
QString PathToQ(std::string_view path);
// The language text of a path when code page 1252 holds every character of it (exactly: the text
// reads back as the same path); nothing when it does not, or when the path is no valid UTF-8.
std::optional<std::string> PathToFileText(std::string_view path);
// A path stored as language text in a file or a setting ("\" kept: readers normalise).
std::string PathFromFileText(std::string_view text);
// A path as language text for a message or a status text (lossy, for reading only).
std::string PathShown(std::string_view path);
// A path as language text kept with a picture or shown as its source: PathToFileText when code
// page 1252 holds it, otherwise PathShown.
std::string PathText(std::string_view path);

// The message refusing to store path in file: one sentence naming both.
std::string PathNotStorableMessage(std::string_view path, std::string_view file);
// Thrown by StoredPathText; what() is the message of PathNotStorableMessage.
struct PathNotStorable : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// PathToFileText, or throws PathNotStorable naming the path and the file it was to be stored in.
std::string StoredPathText(std::string_view path, std::string_view file);

// True when the bytes are valid UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// ---- Paths ----

// The path with every "\" turned into "/" (paths read from files may use either).
std::string NormalizePath(std::string path);
// The process's current folder with a trailing "/".
std::string CurrentFolder();
// Makes the folder part of path (GetPathFolder) the current folder; false (nothing changed) when
// path has no folder part or the folder cannot be entered.
bool FollowChosenFolder(const std::string& path);
// The path made absolute against the current folder, "." and ".." parts resolved without reading
// the file system; "" stays "", an absolute path only loses "." and ".." parts.
std::string AbsolutePath(const std::string& path);

// The program folder (folder of the executable), with a trailing "/".
std::string ProgramFolder();
// Overrides the program folder (tests point it at a fixture folder); "" restores the real one.
void SetProgramFolder(const std::string& folder);
// The folder for files the program keeps beside itself and writes (logs, frames, reports, the
// radio system library): the program folder when it is writable, else the per-user data folder
// (<data home>/Vantrel/Vantrel/, made when missing). With a trailing "/".
std::string ProgramWriteFolder();
// ProgramWriteFolder() followed by name.
std::string ProgramWriteFile(const std::string& name);

// ---- Files ----

// True when the path names an existing file or folder; with "*" or "?" in its last part, true when
// anything in that folder matches (without regard to case).
bool FileExists(const std::string& path);
// True when path names an existing regular file (not a folder).
bool IsFile(const std::string& path);
// What path holds now, as text that changes with it: its file name, length and modification time
// (ms), and " unreadable" when it cannot be opened for reading; "" when it names no regular file.
std::string FileStateText(const std::string& path);
// Whether states of files (FileStateText, several joined by ";") name files, every one of which
// could be read.
bool FileStatesReadable(const std::string& states);

// Largest KML file the object editor imports, in bytes (inclusive): a larger one is refused
// before any byte of it is read.
constexpr int64_t kKmlImportLimit = 64LL * 1024 * 1024;
// Opens path for reading when it names a regular file, following links: never blocks (a FIFO
// without a writer included) and never hands out anything else. Returns the descriptor (close-on-
// exec, left non-blocking: a read that would wait fails with EAGAIN) with its size in *sizeBytes
// when given; -1 otherwise, with errno set (EISDIR for a folder, EINVAL for a FIFO, device or
// socket, the system's code otherwise).
int OpenRegularFile(const std::string& path, int64_t* sizeBytes = nullptr);

// Largest file ReadWholeFile reads, in bytes (exclusive).
constexpr int64_t kReadWholeFileLimit = 10'000'000;
// The bytes of a regular file of 1 .. 9,999,999 bytes, unchanged; "" for a missing, unreadable,
// empty or too large file (callers take "" as a missing file).
std::string ReadWholeFile(const std::string& path);

// Path of an existing file or folder whose name matches path without regard to case (Unicode case
// folding: "Área" finds "área"), folder parts included ("\" taken as "/"); the path itself when it
// exists as given; "" when nothing matches. A name that is no valid UTF-8 matches only byte for byte.
std::string FindFileNoCase(const std::string& path);
// True when name matches the pattern with "*" (any run) and "?" (one character), without regard to
// case (Unicode case folding; a name that is no valid UTF-8 folds A-Z only).
bool WildcardMatch(std::string_view name, std::string_view pattern);

// Lists the ordinary files (no folders, no hidden files, no names that are no valid UTF-8) of
// folder whose names match pattern ("*", "?", without regard to case), sorted without regard to
// case, into names[1..n] (element 0 unused; earlier contents are replaced). withFolder puts the
// folder, with a trailing "/", in front of each name. Returns n; when nothing matches, names is
// left as it was and 0 is returned.
int32_t ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names,
                  bool withFolder);
// Opens path for reading bytes into file when it exists (FileExists); false when it does not exist
// or cannot be opened (file is then closed).
bool OpenBinaryIfExists(QFile& file, const std::string& path);

}  // namespace vantrel
