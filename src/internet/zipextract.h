#pragma once
// Zip extraction through the unzip library (support/unzip): presence test, one call that extracts
// every file of an archive flat into a folder, and the user functions the library calls back.
#include <cstdint>
#include <functional>
#include <string>

#include "unzip/unzip.h"

namespace vantrel {

// Set when the user gave no password; from then on no password is asked for during the run.
extern bool UnzipPasswordRefused;
// Everything the print function received since the last UnzipArchive (language text).
extern std::string UnzipMessageLog;
// Listing built by the message function, CR LF ended lines, and its line count.
extern std::string UnzipListing;
extern int UnzipListCount;
// The extraction options copied into the library's option record by CallUnzipLibrary
// (paths are language texts).
extern unzip::DCL UnzipOptions;

// Entry (language text) that made the last extraction fail or that it refused; "" when none.
extern std::string UnzipFailedEntry;

// Refusal limits of every extraction: the bytes of one archive come from the setting
// UnzipMaxMegabytes; an entry past kUnzipRatioGraceBytes may not inflate to kUnzipMaxRatio times
// its compressed size or more. The grace lies above the largest real tile (about 26 MB), since a
// tile of one class or all sea may deflate 1:1000; a zip bomb is stopped there at the latest.
constexpr unsigned kUnzipMaxRatio = 200;
constexpr uint64_t kUnzipRatioGraceBytes = 32u << 20;
// The byte limit in force (the setting, or its default when 0 or less).
uint64_t UnzipMaxBytes();

// The input box used for the zip password: prompt, title, default; returns the answer ("" on
// Cancel). The application installs the masked input box of the UI services seam; without one a
// password request is answered "none" for that entry only (nothing is latched).
using InputBoxFunction =
    std::function<std::string(const std::string& prompt, const std::string& title, const std::string& defaultText)>;
void SetInputBox(InputBoxFunction inputBox);
// True when a prompt is installed.
bool InputBoxSet();

// True when the unzip library answers its version query.
bool UnzipDllPresent();
// Extracts every file of the archive directly into targetFolder (folder names in the archive
// dropped, existing files replaced). True when every file was extracted. An archive refused by
// the limits, one using a method that cannot be read, or a wrong password typed gives the
// message "Arquivo compactado inválido ou grande demais: " + entry name; a refused archive
// leaves none of its files. Window events are let through during long entries; when a task was
// running at the start and is cancelled, the extraction stops and the partial file goes.
bool UnzipArchive(const std::string& archivePath, const std::string& targetFolder);
// Extracts the archive into a private folder under the temporary folder and moves only the files
// for which wanted(file name) is true into targetFolder (a file there is replaced only once its
// copy is complete). Returns the number of files moved, -1 when the extraction failed.
int UnzipSelected(const std::string& archivePath, const std::string& targetFolder,
                  const std::function<bool(const std::string& fileName)>& wanted);
// Runs the library with UnzipOptions and the user functions below; its status (0 success), 1
// when the library is missing.
int CallUnzipLibrary();

// User functions.
// Appends a message of the library to UnzipMessageLog; returns 0.
int UnzipPrint(const char* buffer, unsigned long size);
// Asks whether to overwrite an existing file: IDM_REPLACE_YES, _NO or _NONE (Cancel).
int UnzipReplace(const char* fileName);
// Asks for a password: 0 with the password in the buffer (zero-terminated), 1 for none.
int UnzipPassword(char* buffer, int size, const char* prompt, const char* entryName);
// Appends one listing line (80 columns) to UnzipListing; the header line first.
void UnzipListLine(uint64_t ucsize, uint64_t csize, unsigned cfactor, unsigned month, unsigned day, unsigned year,
                   unsigned hour, unsigned minute, char c, const char* fileName, const char* method, uint32_t crc,
                   char fCrypt);
// Service call before each entry: 0 (go on).
int UnzipService(const char* entryName, uint64_t size);
// Progress during a long entry: lets window events through; 1 (stop) once the task that was
// running when the extraction started has been cancelled, else 0.
int UnzipProgress(const char* entryName, uint64_t bytesDone);

}  // namespace vantrel
