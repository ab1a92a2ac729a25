/*
 * Drives the unzip library for whole archives and answers its callbacks. UnzipArchive resets the
 * log and listing, fills UnzipOptions and hands over to CallUnzipLibrary, which wires up the user
 * functions and makes the one blocking library call. During that call the callbacks append text,
 * ask the user and pump events, leaving their results in the globals. UnzipSelected builds on
 * UnzipArchive through a staging folder. Because all state is global, one extraction must end
 * before the next starts.
 */
#include "internet/zipextract.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

bool UnzipPasswordRefused = false;
std::string UnzipMessageLog;
std::string UnzipListing;
int UnzipListCount = 0;
unzip::DCL UnzipOptions;
std::string UnzipFailedEntry;

namespace {

InputBoxFunction g_inputBox;
bool g_passwordTyped = false;  // a password was typed during the running extraction
bool g_cancellable = false;    // a task was running when the running extraction started

constexpr unsigned long kMaxMessage = 32801;  // longest message text taken at once
constexpr int kMaxPassword = 256;             // longest password copied (bytes, without the zero)

// File-system bytes (from the library) as a language text for a message (core/paths.h).
std::string FsToLang(const char* name) { return name ? PathShown(name) : std::string(); }
// A path to the library's file-system bytes: a path is those bytes already (core/paths.h).
std::string LangToFs(const std::string& path) { return path; }

// Places text into line at a 1-based column (cut at the line's end).
void PutAt(std::string& line, size_t column, const std::string& text) {
    // The replaced and inserted lengths are equal, so the line keeps its width: "abc" at column 79
    // of 80 writes "ab". A column outside the line writes nothing.
    if (column < 1 || column > line.size()) return;
    const size_t at = column - 1;
    line.replace(at, std::min(text.size(), line.size() - at), text.substr(0, line.size() - at));
}

std::string TwoDigits(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02u", v % 100);
    return b;
}

}  // namespace

void SetInputBox(InputBoxFunction inputBox) { g_inputBox = std::move(inputBox); }
bool InputBoxSet() { return static_cast<bool>(g_inputBox); }

bool UnzipDllPresent() {
    try {
        unzip::UzpVer2 v;
        v.structlen = 64;
        std::memset(v.betalevel, ' ', sizeof v.betalevel);
        std::memset(v.date, ' ', sizeof v.date);
        std::memset(v.zlib_version, ' ', sizeof v.zlib_version);
        if (unzip::UzpVersion2(v) != 0) return false;
        // The date was filled with blanks beforehand, so a non-blank character ahead of the first
        // zero shows that the library wrote to the record.
        for (char c : v.date) {
            if (c == 0) break;
            if (c != ' ') return true;
        }
        return false;
    } catch (...) {
        return false;
    }
}

bool UnzipArchive(const std::string& archivePath, const std::string& targetFolder) {
    UnzipMessageLog.clear();
    // A count of zero also makes UnzipListLine start a new listing with its header.
    UnzipListCount = 0;
    UnzipListing.clear();
    unzip::DCL o;
    o.ExtractOnlyNewer = 0;
    o.SpaceToUnderscore = 0;
    o.PromptToOverwrite = 1;
    o.fQuiet = 0;
    o.ncflag = 0;
    o.ntflag = 0;
    o.nvflag = 0;
    o.nfflag = 0;
    o.nzflag = 0;
    o.ndflag = 0;
    o.noflag = 1;
    o.naflag = 0;
    o.nZIflag = 0;
    o.C_flag = 0;
    o.fPrivilege = 0;
    o.lpszZipFN = archivePath;
    o.lpszExtractDir = targetFolder;
    o.MaxBytes = UnzipMaxBytes();
    o.MaxRatio = kUnzipMaxRatio;
    o.RatioGraceBytes = kUnzipRatioGraceBytes;
    UnzipOptions = o;
    // Must be cleared before the call: IZ_BADPWD gives a message only if a password was typed in
    // this extraction, so a declined prompt ends without one.
    g_passwordTyped = false;
    const int status = CallUnzipLibrary();
    if (status == unzip::PK_BOMB || status == unzip::IZ_UNSUP || (status == unzip::IZ_BADPWD && g_passwordTyped)) {
        const std::string name = UnzipFailedEntry.empty() ? PathShown(GetPathFileName(archivePath)) : UnzipFailedEntry;
        LangMsgBox(L("Arquivo compactado inválido ou grande demais: ") + name, mb::Exclamation);
    }
    return status == 0;
}

uint64_t UnzipMaxBytes() {
    const int64_t mb = UnzipMaxMegabytes > 0 ? UnzipMaxMegabytes : kDefaultUnzipMaxMegabytes;
    // The shift turns megabytes into bytes in 64 bits: 4096 becomes 4294967296, which 32 bits
    // could not hold.
    return static_cast<uint64_t>(mb) << 20;
}

int UnzipSelected(const std::string& archivePath, const std::string& targetFolder,
                  const std::function<bool(const std::string& fileName)>& wanted) {
    const std::string base = !TempFolder.empty() ? TempFolder : TempPath();
    // The name pattern is joined to base without a separator, so base has to end in one. The
    // folder is deleted with the staging object, on every return, along with the files not moved.
    QTemporaryDir staging(base.empty() ? QDir::tempPath() + "/unzip-XXXXXX" : PathToQ(base) + "unzip-XXXXXX");
    if (!staging.isValid()) return -1;
    if (!UnzipArchive(archivePath, PathFromQ(staging.path()))) return -1;
    QString dest = PathToQ(targetFolder);
    if (!dest.endsWith('/')) dest += '/';
    int moved = 0;
    // Hidden is needed for names that begin with a dot, which the listing would otherwise leave
    // out.
    for (const QFileInfo& e : QDir(staging.path()).entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!wanted(PathFromQ(e.fileName()))) continue;
        const QByteArray from = QFile::encodeName(e.absoluteFilePath());
        const QByteArray to = QFile::encodeName(dest + e.fileName());
        // rename replaces the file at once on one file system; across file systems a complete
        // copy beside the target is renamed over it.
        bool ok = std::rename(from.constData(), to.constData()) == 0;
        if (!ok) {
            // The part file sits in the target folder, so the second rename stays on one file
            // system.
            const QString part = dest + "." + e.fileName() + ".part";
            // QFile::copy refuses to overwrite, so a leftover part file would make the copy fail.
            QFile::remove(part);
            ok = QFile::copy(e.absoluteFilePath(), part) &&
                 std::rename(QFile::encodeName(part).constData(), to.constData()) == 0;
            if (!ok) QFile::remove(part);
        }
        // A file that cannot be moved is not counted and does not stop the loop, so the result can
        // be lower than the number of wanted files.
        if (ok) ++moved;
    }
    return moved;
}

int CallUnzipLibrary() {
    unzip::DCL dcl = UnzipOptions;
    dcl.lpszZipFN = LangToFs(UnzipOptions.lpszZipFN);
    dcl.lpszExtractDir = LangToFs(UnzipOptions.lpszExtractDir);
    unzip::USERFUNCTIONS uf;
    uf.print = &UnzipPrint;
    uf.sound = nullptr;
    uf.replace = &UnzipReplace;
    uf.password = &UnzipPassword;
    uf.SendApplicationMessage = &UnzipListLine;
    uf.ServCallBk = &UnzipService;
    uf.progress = &UnzipProgress;
    // Cleared ahead of the early return, so a missing library does not leave the previous
    // extraction's entry name behind.
    UnzipFailedEntry.clear();
    if (!UnzipDllPresent()) return 1;
    // Remembered because a BusyState of 0 means a cancel only if a task was running at the start;
    // otherwise UnzipProgress would stop an extraction begun while idle.
    g_cancellable = BusyState > 0;
    const char* const none[1] = {""};
    int status = unzip::PK_ERR;
    // An exception leaving the library becomes PK_ERR, and the failed entry's name is still picked
    // up afterwards.
    try {
        status = unzip::Wiz_SingleEntryUnzip(0, none, 0, none, dcl, uf);
    } catch (...) {
        status = unzip::PK_ERR;
    }
    UnzipFailedEntry = FsToLang(uf.FailedEntry.c_str());
    return status;
}

// The text need not end in a zero: reading stops at size, at kMaxMessage or at the first zero,
// whichever comes first.
int UnzipPrint(const char* buffer, unsigned long size) {
    if (!buffer) return 0;
    const unsigned long limit = std::min(size, kMaxMessage);
    unsigned long n = 0;
    while (n < limit && buffer[n] != 0) ++n;
    std::string text = Utf8ToLang(std::string_view(buffer, n));
    if (!text.empty() && text[0] == '\n') text = "\r\n";
    UnzipMessageLog += text;
    return 0;
}

int UnzipReplace(const char* fileName) {
    const int answer = LangMsgBox(L("Sobrescrever ") + FsToLang(fileName) + "?", mb::YesNoCancel + mb::Exclamation);
    if (answer == mb::Yes) return unzip::IDM_REPLACE_YES;
    if (answer == mb::No) return unzip::IDM_REPLACE_NO;
    return unzip::IDM_REPLACE_NONE;
}

int UnzipPassword(char* buffer, int size, const char*, const char*) {
    if (UnzipPasswordRefused) return 1;
    if (!g_inputBox) return 1;  // nobody to ask: this entry goes without, and nothing is latched
    const std::string answer = g_inputBox(L("Digite a senha, por favor."), "", "");
    if (answer.empty()) {
        // UnzipArchive does not reset this, so the refusal also holds for later archives.
        UnzipPasswordRefused = true;
        return 1;
    }
    g_passwordTyped = true;
    if (!buffer || size < 2) return 1;
    // Supplies the terminating zero, which the copy below does not write. With size 81, a 100-byte
    // answer is cut to 80 bytes and the last byte stays zero.
    std::memset(buffer, 0, static_cast<size_t>(size));
    // One byte per character of the language text; cut to what the buffer holds with its zero.
    const size_t n = std::min({answer.size(), static_cast<size_t>(size - 1), static_cast<size_t>(kMaxPassword)});
    std::memcpy(buffer, answer.data(), n);
    return 0;
}

// Fixed columns: name 1-50, size right-aligned in 51-57, date from 60, time from 70. For 1234
// bytes on 5 March 2024 at 9:07 these hold "   1234", "03/05/24" and " 9:07". Sizes of eight or
// nine digits run on to the right and still end before the date.
void UnzipListLine(uint64_t ucsize, uint64_t, unsigned, unsigned month, unsigned day, unsigned year, unsigned hour,
                   unsigned minute, char, const char* fileName, const char*, uint32_t, char) {
    if (UnzipListCount == 0) {
        std::string header(80, ' ');
        PutAt(header, 1, "Filename:");
        PutAt(header, 53, "Size");
        PutAt(header, 62, "Date");
        PutAt(header, 71, "Time");
        UnzipListing = header + "\r\n";
    }
    std::string line(80, ' ');
    PutAt(line, 1, FsToLang(fileName).substr(0, 50));
    std::string size = std::to_string(ucsize);
    if (size.size() < 7) size.insert(0, 7 - size.size(), ' ');
    PutAt(line, 51, size);
    PutAt(line, 60, TwoDigits(month) + "/");
    PutAt(line, 63, TwoDigits(day) + "/");
    PutAt(line, 66, TwoDigits(year));
    std::string h = std::to_string(hour % 100);
    if (h.size() < 2) h.insert(0, 1, ' ');
    PutAt(line, 70, h + ":");
    PutAt(line, 73, TwoDigits(minute));
    UnzipListing += line + "\r\n";
    ++UnzipListCount;
}

int UnzipService(const char*, uint64_t) { return 0; }

int UnzipProgress(const char*, uint64_t) {
    // Events go first, since handling them is what can let a cancel change BusyState; tested the
    // other way round, it would be noticed one call later.
    DoEvents();
    return g_cancellable && BusyState <= 0 ? 1 : 0;
}

}  // namespace vantrel
