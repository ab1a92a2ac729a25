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

// The input box used for the zip password: prompt, title, default; returns the answer ("" on
// Cancel). Installed by the application; without one every request is answered "" (no password).
using InputBoxFunction =
    std::function<std::string(const std::string& prompt, const std::string& title, const std::string& defaultText)>;
void SetInputBox(InputBoxFunction inputBox);
// True when a prompt is installed.
bool InputBoxSet();

// True when the unzip library answers its version query.
bool UnzipDllPresent();
// Extracts every file of the archive directly into targetFolder (folder names in the archive
// dropped, existing files replaced). True when every file was extracted.
bool UnzipArchive(const std::string& archivePath, const std::string& targetFolder);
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

}  // namespace vantrel
