/*
 * Converts paths between Qt strings, UTF-8 bytes and language text, and finds, opens, lists and
 * reads the files they name. Both case-blind matchers, SameNameNoCase and WildcardMatch, ask
 * IsValidUtf8 first and then fold either as Unicode or as plain A-Z. Existence checks follow links
 * and report failures as plain results, since directory walks take an error_code instead of
 * throwing. Two pieces of process-wide state matter: the program folder override, read by
 * ProgramFolder and through it by ProgramWriteFolder, and the current folder, which
 * FollowChosenFolder changes and CurrentFolder and AbsolutePath read.
 */
#include "core/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/helpers.h"
#include "core/settingpath.h"
#include "core/text.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Empty means no override is set, and ProgramFolder then works the folder out again on each call.
std::string g_programFolder;

// An empty folder stays empty rather than turning into "/", the root; SetProgramFolder relies on
// this so that "" clears the override.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A name folded for comparing without regard to case: Unicode case folding of valid UTF-8.
QString Folded(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded(); }

// A name that is no valid UTF-8 would fold to replacement characters and so match unrelated
// names: such names compare A-Z folded, every other byte exactly.
bool SameNameNoCase(const std::string& a, const std::string& b) {
    // Both names must be valid for the Unicode comparison; one invalid name sends the pair to the
    // byte comparison.
    if (IsValidUtf8(a) && IsValidUtf8(b)) return Folded(a) == Folded(b);
    return LowerAscii(a) == LowerAscii(b);
}

// stat follows symbolic links, so a link whose target is gone counts as not existing, while
// folders and devices count as existing.
bool PathExists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
}

// The executable's folder as the file system names it (bytes kept), or "" when unknown.
std::string ExecutableFolder() {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    // readlink adds no terminating zero and cuts a long target without an error. A result that
    // fills the whole buffer may therefore be cut, and is treated as unknown.
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
    buf.resize(static_cast<size_t>(n));
    const size_t slash = buf.find_last_of('/');
    return slash == std::string::npos ? std::string() : buf.substr(0, slash + 1);
}

}  // namespace

// ---- The edges ----

std::string PathFromQ(const QString& path) { return path.toUtf8().toStdString(); }

QString PathToQ(std::string_view path) { return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())); }

// Utf8ToLang replaces characters the code page lacks, so the text is converted back and compared
// with the path. Any replacement shows up as a difference and gives nothing, which keeps a stored
// path from naming another file.
std::optional<std::string> PathToFileText(std::string_view path) {
    if (!IsValidUtf8(path)) return std::nullopt;
    std::string text = Utf8ToLang(path);
    if (LangToUtf8(text) != path) return std::nullopt;
    return text;
}

std::string PathFromFileText(std::string_view text) { return LangToUtf8(text); }

// The same bytes can often be read both ways: C3 A9 is "é" as UTF-8 but "Ã©" in code page 1252.
// The disk decides: the 1252 reading wins only when its file exists and the UTF-8 one does not.
// When neither exists, or both do, the UTF-8 reading stands. Bytes that are not valid UTF-8 can
// only be 1252 text.
std::string PathFromSettingText(std::string_view text) {
    std::string asCodePage = PathFromFileText(text);
    if (!IsValidUtf8(text)) return asCodePage;
    std::string asUtf8(text);
    if (asUtf8 == asCodePage) return asUtf8;
    const std::string probe = NormalizePath(asUtf8);
    if (FileExists(probe) || !FileExists(NormalizePath(asCodePage))) return asUtf8;
    return asCodePage;
}

std::string PathShown(std::string_view path) { return Utf8ToLang(path); }

std::string PathText(std::string_view path) { return PathToFileText(path).value_or(PathShown(path)); }

std::string PathNotStorableMessage(std::string_view path, std::string_view file) {
    return L("O caminho ") + PathShown(path) + L(" tem caracteres que não podem ser gravados em ") + PathShown(file);
}

std::string StoredPathText(std::string_view path, std::string_view file) {
    std::optional<std::string> text = PathToFileText(path);
    if (!text) throw PathNotStorable(PathNotStorableMessage(path, file));
    return std::move(*text);
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
        // The lead byte fixes how many bytes follow and gives the top bits of the code point.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07u;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte; a sequence cut off by the end of the
        // text is refused before anything past it is read.
        if (i + static_cast<size_t>(extra) >= n) return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((d & 0xC0u) != 0x80u) return false;
            // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82, then
            // 0x20AC, the euro sign.
            cp = (cp << 6) | (d & 0x3Fu);
        }
        // Two-byte forms need no overlong check, since C2 already starts at 0x80. E0 80 AF is
        // refused here: it decodes to 0x2F, which is below 0x800.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// ---- Paths ----

std::string NormalizePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string CurrentFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return WithSlash(ec ? PathFromQ(QDir::currentPath()) : cwd.string());
}

// chdir acts on the whole process, so every relative path used afterwards, on any thread, resolves
// against the new folder.
bool FollowChosenFolder(const std::string& path) {
    const std::string folder = GetPathFolder(NormalizePath(path));
    if (folder.empty()) return false;
    return ::chdir(folder.c_str()) == 0;
}

// With current folder "/home/u/", "../a/./b" becomes "/home/a/b". The ".." parts are removed as
// text, so where a part is a symbolic link the result can differ from the folder the system would
// reach.
std::string AbsolutePath(const std::string& path) {
    if (path.empty()) return {};
    const std::string p = NormalizePath(path);
    const std::string whole = p[0] == '/' ? p : CurrentFolder() + p;
    std::string out = fs::path(whole).lexically_normal().string();
    // A path given with a trailing "/" names a folder: keep it so.
    if (!whole.empty() && whole.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
    return out;
}

// The override comes first, then the link to the running executable. Qt is asked last, and its
// application folder is used only once an application object exists.
std::string ProgramFolder() {
    if (!g_programFolder.empty()) return g_programFolder;
    const std::string exe = ExecutableFolder();
    if (!exe.empty()) return exe;
    return WithSlash(PathFromQ(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                            : QDir::currentPath()));
}

void SetProgramFolder(const std::string& folder) { g_programFolder = WithSlash(folder); }

std::string ProgramWriteFolder() {
    const std::string program = ProgramFolder();
    // Writable, and not made read-only by its mode (access() grants root everything).
    struct stat st;
    if (::access(program.c_str(), W_OK) == 0 && ::stat(program.c_str(), &st) == 0 && (st.st_mode & 0222) != 0)
        return program;
    // GenericDataLocation carries no application name, so the program's own subfolders are
    // appended here.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Vantrel/Vantrel";
    QDir().mkpath(data);
    return WithSlash(PathFromQ(data));
}

std::string ProgramWriteFile(const std::string& name) { return ProgramWriteFolder() + name; }

// ---- Files ----

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    const size_t slash = path.find_last_of('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last part may hold wildcards; those in a folder part are taken literally. A path
    // ending in "/" has an empty last part and is checked as it stands. Backslashes are not
    // converted here, so callers normalise first.
    if (last.find_first_of("*?") == std::string::npos) return PathExists(path);
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    std::error_code ec;
    // A folder that is missing or cannot be read sets ec, which ends the loop and gives false.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (WildcardMatch(it->path().filename().string(), last)) return true;
    return false;
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileStateText(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    // Readability is tested by really opening the file, since mode bits alone do not settle it.
    // The descriptor is closed at once and only its success is kept.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    // Seconds and nanoseconds are joined into milliseconds: 12 s and 345,000,000 ns give 12345. A
    // 120-byte file "a.txt" of that time reads "a.txt 120 12345".
    const int64_t ms = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return GetPathFileName(path) + " " + std::to_string(static_cast<int64_t>(st.st_size)) + " " + std::to_string(ms) +
           (fd >= 0 ? "" : " unreadable");
}

// One unreadable entry makes the whole joined text fail, and so does an empty text.
bool FileStatesReadable(const std::string& states) {
    return !states.empty() && states.find(" unreadable") == std::string::npos;
}

int OpenRegularFile(const std::string& path, int64_t* sizeBytes) {
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Non-blocking so that opening a FIFO never waits for a writer; fstat on the descriptor, so
    // what is checked is what is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // The code is chosen before close, which may itself change errno. If fstat failed, the
        // zeroed st is no folder and the result is EINVAL.
        const int code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = code;
        return -1;
    }
    // The descriptor stays non-blocking: a regular file reads as ever, and a file whose read
    // would wait (a kernel file with nothing to say) answers EAGAIN instead of hanging the reader.
    if (sizeBytes) *sizeBytes = static_cast<int64_t>(st.st_size);
    return fd;
}

std::string ReadWholeFile(const std::string& path) {
    int64_t size = 0;
    const int fd = OpenRegularFile(path, &size);
    if (fd < 0) return {};
    std::string bytes;
    // The size is the one reported at opening, so a kernel file that reports 0 bytes gives "" even
    // if reading it would yield text.
    if (size > 0 && size < kReadWholeFileLimit) {
        bytes.assign(static_cast<size_t>(size), '\0');
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
            // A read interrupted by a signal is repeated. End of file or another error leaves the
            // loop with got short of the size.
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            got += static_cast<size_t>(r);
        }
        // A file that shrank or failed midway gives "" rather than a partial or zero-padded text.
        if (got != bytes.size()) bytes.clear();
    }
    ::close(fd);
    return bytes;
}

// Walks the path part by part, keeping in current the real spelling found so far. For
// "/Data/X.txt" where the disk has "/data/x.txt", current grows from "/" to "/data" to
// "/data/x.txt". A part with no match ends the search with "".
std::string FindFileNoCase(const std::string& path) {
    const std::string p = NormalizePath(path);
    if (p.empty()) return {};
    if (PathExists(p)) return p;
    std::string current = p[0] == '/' ? "/" : "";
    size_t pos = 0;
    bool first = true;
    while (pos <= p.size()) {
        size_t end = p.find('/', pos);
        if (end == std::string::npos) end = p.size();
        const std::string part = p.substr(pos, end - pos);
        pos = end + 1;
        // Empty parts come from the leading "/", a doubled "/" or a trailing one, and add nothing.
        if (part.empty()) continue;
        if (!first && !current.empty() && current.back() != '/') current += '/';
        first = false;
        const std::string candidate = current + part;
        // An exact spelling wins over names that differ only in case, and spares reading the
        // folder.
        if (PathExists(candidate)) {
            current = candidate;
            continue;
        }
        // Look the part up in the folder reached so far, without regard to case.
        std::vector<std::string> matches;
        std::error_code ec;
        for (fs::directory_iterator it(current.empty() ? fs::path(".") : fs::path(current), ec), endIt;
             !ec && it != endIt; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (SameNameNoCase(name, part)) matches.push_back(name);
        }
        if (matches.empty()) return {};
        // Directory order is not fixed, so sorting makes the choice repeatable: of "Data" and
        // "data", the capital one comes first in byte order.
        std::sort(matches.begin(), matches.end());
        current += matches.front();
    }
    return current;
}

bool WildcardMatch(std::string_view name, std::string_view pattern) {
    const bool unicode = IsValidUtf8(name) && IsValidUtf8(pattern);
    // Without valid UTF-8 every byte is one character (Latin-1 keeps the byte as its code).
    const auto fold = [unicode](std::string_view s) {
        return unicode ? Folded(s)
                       : QString::fromLatin1(LowerAscii(std::string(s)).c_str(), static_cast<qsizetype>(s.size()));
    };
    const QString n = fold(name);
    const QString p = fold(pattern);
    // star is the place of the last "*" met (-1 for none) and mark the name position up to which
    // its run reaches. On a mismatch the run grows by one and matching resumes after the star. For
    // "abcb" against "a*b", the first "b" matches too early, so mark moves from 1 to 2 and then 3,
    // where the last "b" fits. Going back to the latest star is enough; earlier ones need no
    // second try.
    qsizetype i = 0, j = 0, star = -1, mark = 0;
    while (i < n.size()) {
        if (j < p.size() && (p[j] == u'?' || p[j] == n[i])) {
            ++i;
            ++j;
        } else if (j < p.size() && p[j] == u'*') {
            star = j++;
            mark = i;
        } else if (star >= 0) {
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < p.size() && p[j] == u'*') ++j;
    // The name is used up; the pattern matches only if nothing but stars was left in it.
    return j == p.size();
}

int32_t ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& names,
                  bool withFolder) {
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(dir), ec), endIt; !ec && it != endIt; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;  // hidden files
        if (!IsValidUtf8(name)) continue;              // can be neither shown nor stored
        std::error_code sec;
        // Links are followed, so a link to a regular file is listed; an entry whose type cannot be
        // read is passed over.
        if (!it->is_regular_file(sec)) continue;
        if (WildcardMatch(name, pattern)) found.push_back(name);
    }
    // This return comes before names is touched, which keeps the caller's earlier list when
    // nothing matches.
    if (found.empty()) return 0;
    std::stable_sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        const int c = QString::compare(PathToQ(a), PathToQ(b), Qt::CaseInsensitive);
        // Names equal but for case fall back to byte order, so "A.txt" comes before "a.txt" on
        // every run, whatever order the folder gave.
        return c != 0 ? c < 0 : a < b;
    });
    // Clears the old contents and leaves the unused element 0, so the first file lands at index 1.
    names.assign(1, std::string());
    for (const std::string& n : found) names.push_back(withFolder ? dir + n : n);
    return static_cast<int32_t>(found.size());
}

// Closing first matters because a QFile must not be renamed while open, and it leaves file closed
// on both false returns. A folder passes FileExists but then fails to open.
bool OpenBinaryIfExists(QFile& file, const std::string& path) {
    if (file.isOpen()) file.close();
    if (!FileExists(path)) return false;
    file.setFileName(PathToQ(path));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return true;
}

}  // namespace vantrel
