#pragma once
// A stand-in for the Info-ZIP UnZip library's programming interface, over libzip: the version
// query UzpVersion2 and the one-call extraction Wiz_SingleEntryUnzip with its option record (DCL)
// and user-function record (USERFUNCTIONS). Records keep the library's field order and meaning;
// callbacks are std::function instead of bare function pointers.
//
// Paths and names are file-system bytes (UTF-8 on Linux). Entry names are taken from the archive
// (libzip guesses CP437 or UTF-8) and are never allowed to leave the extraction folder: with folder
// recreation off every entry lands directly in the folder ("/" and "\" both separate folders), and
// "." / ".." components are dropped.
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel::unzip {

// Status codes of Wiz_SingleEntryUnzip (0 is success, everything else a failure of some kind).
enum : int {
    PK_OK = 0,       // all entries done
    PK_WARN = 1,     // some entries skipped (unsafe name, not overwritten, ...)
    PK_ERR = 2,      // an entry failed (CRC or read error)
    PK_BADERR = 3,   // damaged archive
    PK_NOZIP = 9,    // archive missing or not a zip file
    PK_PARAM = 10,   // unsupported option
    PK_FIND = 11,    // no entry matched the include list
    PK_DISK = 50,    // the extraction folder or a file could not be written
    PK_BOMB = 12,    // an entry or the whole archive inflates beyond the size or ratio limits
    IZ_CTRLC = 80,   // the service or progress function asked to stop
    IZ_UNSUP = 81,   // compression or encryption method not supported
    IZ_BADPWD = 82,  // an encrypted entry was skipped: no or wrong password
    PK_SPECIAL = 83, // FilesAndFoldersOnly: an entry is a link, device, pipe or socket
};

// Answers of the replace function.
enum : int {
    IDM_REPLACE_NO = 100,
    IDM_REPLACE_TEXT = 101,
    IDM_REPLACE_YES = 102,
    IDM_REPLACE_ALL = 103,
    IDM_REPLACE_NONE = 104,
};

// Answer of the password function when a password was written into the buffer; any other value
// means none was given and the entry is skipped.
constexpr int IZ_PW_ENTERED = 0;
// Size of the password buffer handed to the password function (80 characters and a zero byte).
constexpr int IZ_PWBUFSIZE = 81;

// Version record. The caller sets structlen to sizeof(UzpVer2) (64 bytes); the three texts are
// zero-terminated when they fit.
struct UzpVer2 {
    uint32_t structlen = 0;
    uint32_t flag = 0;          // bit 0 beta, bit 1 zlib in use
    char betalevel[10] = {};
    char date[20] = {};
    char zlib_version[10] = {};
    struct Version {
        uint8_t major = 0, minor = 0, patchlevel = 0, not_used = 0;
    } unzip, zipinfo, os2dll, windll;
};
static_assert(sizeof(UzpVer2) == 64);

// Fills the version record. Returns 0, or the record size expected when structlen is wrong (the
// record is then left untouched).
unsigned UzpVersion2(UzpVer2& version);

// Extraction options, in the library's order. Flags are 0 (off) or non-zero (on).
struct DCL {
    int ExtractOnlyNewer = 0;   // only entries newer than the existing file (or missing)
    int SpaceToUnderscore = 0;  // blanks in names become "_"
    int PromptToOverwrite = 0;  // ask the replace function before overwriting (unless noflag)
    int fQuiet = 0;             // 0 all messages, 1 errors only, 2 none
    int ncflag = 0;             // write to standard output (not supported: PK_PARAM)
    int ntflag = 0;             // test only: read and check every entry, write nothing
    int nvflag = 0;             // list: one message-function call per entry, nothing written
    int nfflag = 0;             // freshen: only entries whose file exists and is older
    int nzflag = 0;             // print the archive comment
    int ndflag = 0;             // recreate the archive's folders (0: every entry lands flat)
    int noflag = 0;             // always overwrite existing files without asking
    int naflag = 0;             // end-of-line conversion (not supported: PK_PARAM)
    int nZIflag = 0;            // extended information (not supported: PK_PARAM)
    int C_flag = 0;             // include and exclude names match without regard to case
    int fPrivilege = 0;         // privilege restore (no meaning here, ignored)
    std::string lpszZipFN;      // archive path
    std::string lpszExtractDir; // extraction folder (created when missing); "" = current folder
    // Limits against archives that inflate far beyond their size (0 = no limit). MaxBytes bounds
    // the bytes written (or tested) for all entries together, so every single entry too; MaxRatio
    // bounds an entry's bytes over its compressed size once it passed RatioGraceBytes. Sizes
    // stated in the archive are never trusted: the bytes are counted while they inflate.
    uint64_t MaxBytes = 0;
    unsigned MaxRatio = 0;
    uint64_t RatioGraceBytes = 0;
    // Files are written rw-r--r--; with this on, an entry stored with Unix mode bits also keeps
    // its execute bits (owner, group, others). Set-id and sticky bits are never set.
    int KeepExecBits = 0;
    // With this on, an entry whose stored Unix type is neither a plain file nor a folder (a link,
    // a device, a pipe, a socket) stops the whole run with PK_SPECIAL, in list mode too; off, such
    // an entry's stored bytes are written as a plain file.
    int FilesAndFoldersOnly = 0;
};

// User functions, in the library's order. Any may be empty.
struct USERFUNCTIONS {
    // Message text of len bytes (not zero-terminated). Returns the bytes taken.
    std::function<int(const char* buffer, unsigned long len)> print;
    std::function<void()> sound;
    // An existing file is about to be overwritten: IDM_REPLACE_* answer.
    std::function<int(const char* fileName)> replace;
    // Password for an encrypted entry: writes at most size bytes (zero byte included) into buffer
    // and returns IZ_PW_ENTERED, or anything else for none.
    std::function<int(char* buffer, int size, const char* prompt, const char* entryName)> password;
    // One listing line (list mode): sizes in bytes, compression factor in percent, date and time
    // of the entry (year with four digits), its name, method text, CRC-32, encrypted flag.
    std::function<void(uint64_t ucsize, uint64_t csize, unsigned cfactor, unsigned month, unsigned day,
                       unsigned year, unsigned hour, unsigned minute, char c, const char* fileName,
                       const char* method, uint32_t crc, char fCrypt)>
        SendApplicationMessage;
    // Before every entry: its name and size; non-zero stops the extraction (IZ_CTRLC).
    std::function<int(const char* entryName, uint64_t size)> ServCallBk;
    // During an entry, after every kProgressBytes bytes inflated: its name and the bytes so far;
    // non-zero stops the extraction (IZ_CTRLC) and the entry's partial file is removed.
    std::function<int(const char* entryName, uint64_t bytesDone)> progress;
    // Totals filled in by the extraction.
    uint64_t TotalSizeComp = 0;
    uint64_t TotalSize = 0;
    unsigned CompFactor = 0;
    unsigned NumMembers = 0;
    unsigned cchComment = 0;
    // Name of the last entry that failed or was refused ("" when none), as stored in the archive.
    std::string FailedEntry;
};

// Bytes inflated between two calls of the progress function.
constexpr uint64_t kProgressBytes = 1u << 20;

// Extracts (or tests, or lists) the archive C.lpszZipFN into C.lpszExtractDir. ifnc/ifnv: names or
// shell patterns of the entries to take (0 = all); xfnc/xfnv: entries to leave out. Returns a PK_*
// status: 0 only when every selected entry was done.
int Wiz_SingleEntryUnzip(int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv, const DCL& C,
                         USERFUNCTIONS& lpUserFunc);

}  // namespace vantrel::unzip
