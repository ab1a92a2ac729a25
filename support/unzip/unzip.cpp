/*
 * Lists, tests or extracts the entries of a zip archive through libzip, reporting to the caller's
 * callbacks. Wiz_SingleEntryUnzip clears the caller's counters and makes one Run, whose Execute
 * walks the entries in archive order, filters them by name and sends each to the listing callback,
 * TestEntry or WriteEntry. The Run carries what one entry leaves for the next: the highest status
 * code, the bytes inflated so far, the overwrite answers, the last working password and the files
 * written. Size limits are applied first to the stated sizes and then to the bytes that really
 * come out; passing one ends the walk and removes the files written.
 */
#include "unzip/unzip.h"

#include <zip.h>

#include <fnmatch.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace vantrel::unzip {

namespace fs = std::filesystem;

// The caller sets structlen first. On a mismatch the structure is left untouched and the size
// expected here is returned; 0 means it was filled.
unsigned UzpVersion2(UzpVer2& v) {
    if (v.structlen != sizeof(UzpVer2)) return sizeof(UzpVer2);
    // Copies at most size - 1 characters into a zeroed field, so the text is cut when too long but
    // still ends in a zero: a field of 10 takes 9 characters.
    auto put = [](char* field, size_t size, const std::string& text) {
        std::memset(field, 0, size);
        std::memcpy(field, text.data(), std::min(size - 1, text.size()));
    };
    v.flag = 2;
    put(v.betalevel, sizeof v.betalevel, "");
    put(v.date, sizeof v.date, "libzip " + std::string(zip_libzip_version()));
    put(v.zlib_version, sizeof v.zlib_version, "libzip");
    v.unzip = {6, 0, 0, 0};
    v.zipinfo = {3, 0, 0, 0};
    v.os2dll = {0, 0, 0, 0};
    v.windll = {6, 0, 0, 0};
    return 0;
}

namespace {

// Closes the archive without writing anything back; it is opened for reading only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
// Entry handles live inside one pass of Execute's loop, so they are closed before the archive they
// came from.
struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The work of one call on one archive. It keeps references to the caller's options and callbacks,
// so both have to outlive it, and a new Run starts with no password and no overwrite answer.
class Run {
public:
    Run(const DCL& c, USERFUNCTIONS& uf) : c_(c), uf_(uf) {}

    // fQuiet 0 lets everything through, 1 only errors, 2 and above nothing. The text goes out with
    // its length.
    void Say(const std::string& text, bool isError = false) {
        if (!uf_.print) return;
        if (c_.fQuiet >= 2 || (c_.fQuiet == 1 && !isError)) return;
        uf_.print(text.data(), static_cast<unsigned long>(text.size()));
    }

    // The status only rises, so a later, lower code cannot hide an earlier one; the numeric order
    // of the codes decides.
    void Worse(int code) { status_ = std::max(status_, code); }
    int Status() const { return status_; }

    int Execute(int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv);

private:
    // How reading an entry ended.
    enum class Read { Done, ReadError, WriteError, TooLarge, Stopped };
    // The entry being inflated: its name as stored, and the compressed bytes it may come from.
    struct EntryInfo {
        std::string name;
        // Divisor of the ratio limit; users raise it to at least 1 so that an entry of 0 bytes
        // does not divide by zero.
        uint64_t compressedBytes = 0;
        int32_t compression = ZIP_CM_STORE;
        uint16_t encryption = ZIP_EM_NONE;
        unsigned execBits = 0;  // execute bits of the entry's Unix mode (0111 at most)
    };

    bool Selected(const char* name, int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv) const;
    bool OpenEntry(zip_uint64_t index, const EntryInfo& e, std::unique_ptr<zip_file_t, FileCloser>& out);
    // True when the sizes the archive states for the entry stay inside the limits.
    bool StatedSizeAllowed(const EntryInfo& e, uint64_t statedBytes) const;
    // Inflates the entry, counting its bytes against the limits and calling the progress function;
    // out receives the bytes (null: test only).
    Read Inflate(zip_file_t* f, const EntryInfo& e, FILE* out);
    // Records a refusal by the limits: the message, PK_BOMB, and the rest of the archive is left.
    void Refuse(const std::string& name);
    // Copies an open entry into a new file beside the target and renames it over the target.
    bool WriteEntry(zip_file_t* f, const EntryInfo& e, const fs::path& target, const std::string& shown, time_t mtime);
    bool TestEntry(zip_file_t* f, const EntryInfo& e);
    // Removes every file this run wrote (a refused archive leaves none of its files).
    void RemoveWritten();

    const DCL& c_;
    USERFUNCTIONS& uf_;
    // Borrowed from the owning pointer in Execute and valid only while that runs.
    zip_t* za_ = nullptr;
    int status_ = PK_OK;
    bool replaceAll_ = false, replaceNone_ = false;
    bool stop_ = false;          // the extraction ends after the current entry
    bool refused_ = false;       // an entry went past the limits
    uint64_t totalBytes_ = 0;    // bytes inflated for all entries so far
    uint64_t archiveBytes_ = 0;  // size of the archive file: no entry can come from more
    // Targets whose rename succeeded, kept so that a refusal can take them away again.
    std::vector<fs::path> written_;
    std::string password_;  // last password that opened an entry of this archive
};

// With no usable include pattern every name is taken, and an exclude match always wins. "*.txt"
// also takes "docs/b.txt", since fnmatch without FNM_PATHNAME lets "*" cross a slash. With "*.txt"
// included and "a*" excluded, "b.txt" passes and "a.txt" does not.
bool Run::Selected(const char* name, int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv) const {
    const int flags = c_.C_flag ? FNM_CASEFOLD : 0;
    auto matches = [&](int n, const char* const* v) {
        if (n <= 0 || !v) return false;
        for (int i = 0; i < n; ++i)
            if (v[i] && *v[i] && fnmatch(v[i], name, flags) == 0) return true;
        return false;
    };
    // A list holding only null or empty patterns counts as no list, instead of one that matches
    // nothing.
    const bool anyInclude = ifnc > 0 && ifnv && std::any_of(ifnv, ifnv + ifnc, [](const char* s) { return s && *s; });
    if (anyInclude && !matches(ifnc, ifnv)) return false;
    return !matches(xfnc, xfnv);
}

// Parts of an entry name without empty, "." and ".." parts ("/" and "\" both separate);
// folderEntry tells a name ending in a separator (a folder, not a file).
std::vector<std::string> SafeParts(const std::string& entry, bool& folderEntry) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        // ".." is dropped, not resolved: "a/../b\c.txt" gives a, b, c.txt, and "/x/y" gives x, y.
        // The joined result is therefore relative and has no step upward.
        if (!part.empty() && part != "." && part != "..") parts.push_back(part);
        part.clear();
    };
    for (char ch : entry) {
        if (ch == '/' || ch == '\\') flush();
        else part += ch;
    }
    // Read before the last flush, which clears part. An empty name also gives true here, so the
    // caller tests for that itself.
    folderEntry = part.empty();
    flush();
    return parts;
}

std::string JoinParts(const std::vector<std::string>& parts) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out;
}

// Opens an entry for reading, asking for a password when it is encrypted. On failure the message,
// status and FailedEntry are already set and out is empty, so the caller only moves on to the next
// entry.
bool Run::OpenEntry(zip_uint64_t index, const EntryInfo& e, std::unique_ptr<zip_file_t, FileCloser>& out) {
    const std::string& name = e.name;
    auto fail = [&](int code, const std::string& why) {
        Say("   skipping: " + name + "  " + why + "\n", true);
        Worse(code);
        uf_.FailedEntry = name;
        return false;
    };
    // libzip keeps the archive's latest error, so this has to be read before another call on the
    // archive replaces it.
    auto reason = [&]() -> int { return zip_error_code_zip(zip_get_error(za_)); };
    if (!zip_compression_method_supported(e.compression, 0)) return fail(IZ_UNSUP, "unsupported compression method");
    if (e.encryption == ZIP_EM_NONE) {
        out.reset(zip_fopen_index(za_, index, 0));
        if (out) return true;
        const int ze = reason();
        return fail(ze == ZIP_ER_COMPNOTSUPP || ze == ZIP_ER_ENCRNOTSUPP ? IZ_UNSUP : PK_ERR,
                    zip_strerror(za_));
    }
    // Asked before any password: an unknown method (strong encryption among them) is never
    // handed to the decryption, which would fail and keep what it had set up.
    if (!zip_encryption_method_supported(e.encryption, 0)) return fail(IZ_UNSUP, "unsupported encryption method");
    // The password of an earlier entry is tried silently first, so an archive with one password
    // asks once. A failure here does not use up one of the three attempts below.
    if (!password_.empty()) {
        out.reset(zip_fopen_index_encrypted(za_, index, 0, password_.c_str()));
        if (out) return true;
    }
    // Without a password callback the loop ends at once and the entry fails with IZ_BADPWD.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!uf_.password) break;
        char buffer[IZ_PWBUFSIZE] = {};
        const std::string prompt = attempt ? "password incorrect--reenter: " : "Enter password: ";
        if (uf_.password(buffer, IZ_PWBUFSIZE, prompt.c_str(), name.c_str()) != IZ_PW_ENTERED)
            return fail(IZ_BADPWD, "no password given");
        // Guarantees an end for the string even if the callback filled the whole buffer.
        buffer[IZ_PWBUFSIZE - 1] = 0;
        const std::string pw(buffer);
        // Clears what an earlier attempt left, so that the code read below belongs to this one.
        zip_error_clear(za_);
        out.reset(zip_fopen_index_encrypted(za_, index, 0, pw.c_str()));
        if (out) {
            password_ = pw;
            return true;
        }
        const int ze = reason();
        if (ze == ZIP_ER_ENCRNOTSUPP || ze == ZIP_ER_COMPNOTSUPP) return fail(IZ_UNSUP, zip_strerror(za_));
        // Only a wrong or absent password is worth another prompt; other errors would come back
        // whatever is typed.
        if (ze != ZIP_ER_WRONGPASSWD && ze != ZIP_ER_NOPASSWD) return fail(PK_ERR, zip_strerror(za_));
    }
    return fail(IZ_BADPWD, "incorrect password");
}

// Judges the sizes before anything is inflated; a MaxBytes or MaxRatio of 0 switches that limit
// off. A missing size arrives as 0 and passes, leaving the decision to the count in Inflate.
bool Run::StatedSizeAllowed(const EntryInfo& e, uint64_t statedBytes) const {
    // The first comparison keeps the subtraction from wrapping below zero. With MaxBytes 100, 70
    // bytes already inflated and 40 stated, 70 > 100 - 40 and the entry is refused.
    if (c_.MaxBytes && (statedBytes > c_.MaxBytes || totalBytes_ > c_.MaxBytes - statedBytes)) return false;
    // Whole-number division, refusing from MaxRatio upward: with a limit of 100 and 1000
    // compressed bytes, 100000 stated bytes are refused and 99999 pass. Entries up to
    // RatioGraceBytes are exempt, as small files may compress very strongly.
    if (c_.MaxRatio && statedBytes > c_.RatioGraceBytes &&
        statedBytes / std::max<uint64_t>(e.compressedBytes, 1) >= c_.MaxRatio)
        return false;
    return true;
}

// Counts the bytes that really come out, because the stated sizes are only the archive's word. The
// result tells the caller what to report; no message or status is set here.
Run::Read Run::Inflate(zip_file_t* f, const EntryInfo& e, FILE* out) {
    std::vector<char> buf(65536);
    uint64_t done = 0, nextProgress = kProgressBytes;
    const uint64_t ratioBase = std::max<uint64_t>(e.compressedBytes, 1);
    Read r = Read::Done;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buf.data(), buf.size());
        // A wrong checksum also arrives here: libzip compares it when the end of the data is
        // reached.
        if (n < 0) {
            r = Read::ReadError;
            break;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
        // Tested before the write, so the block that passes a limit never reaches the file.
        if ((c_.MaxBytes && (done > c_.MaxBytes || totalBytes_ > c_.MaxBytes - done)) ||
            (c_.MaxRatio && done > c_.RatioGraceBytes && done / ratioBase >= c_.MaxRatio)) {
            r = Read::TooLarge;
            break;
        }
        if (out && std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            r = Read::WriteError;
            break;
        }
        if (done >= nextProgress) {
            // Counted from the bytes done now, so two progress calls lie at least kProgressBytes
            // apart.
            nextProgress = done + kProgressBytes;
            if (uf_.progress && uf_.progress(e.name.c_str(), done) != 0) {
                r = Read::Stopped;
                break;
            }
        }
    }
    // Added on every way out, so entries that failed halfway use up the total limit too.
    totalBytes_ += done;
    return r;
}

// stop_ ends the loop in Execute, and refused_ makes it call RemoveWritten afterwards.
void Run::Refuse(const std::string& name) {
    Say("   skipping: " + name + "  too large for its archive (possible zip bomb)\n", true);
    Worse(PK_BOMB);
    uf_.FailedEntry = name;
    stop_ = refused_ = true;
}

// Errors are ignored, so one file that cannot be removed does not keep the others. Folders made
// during the run stay.
void Run::RemoveWritten() {
    std::error_code ec;
    for (const fs::path& p : written_) fs::remove(p, ec);
    written_.clear();
}

// A damaged entry is reported and the walk goes on to the next; only a limit or a stop by the user
// sets stop_.
bool Run::TestEntry(zip_file_t* f, const EntryInfo& e) {
    const Read r = Inflate(f, e, nullptr);
    if (r == Read::TooLarge) {
        Refuse(e.name);
        return false;
    }
    if (r == Read::Stopped) {
        Say("user abort\n", true);
        Worse(IZ_CTRLC);
        stop_ = true;
        return false;
    }
    if (r != Read::Done) {
        Say("    testing: " + e.name + "   bad (" + zip_file_strerror(f) + ")\n", true);
        Worse(PK_ERR);
        uf_.FailedEntry = e.name;
        return false;
    }
    Say("    testing: " + e.name + "   OK\n");
    return true;
}

bool Run::WriteEntry(zip_file_t* f, const EntryInfo& e, const fs::path& target, const std::string& shown,
                     time_t mtime) {
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system and an existing target keeps its content until the new one is complete. "b.txt" is
    // first written as ".b.txt." plus six characters chosen by mkstemp.
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp writes the chosen name into its argument, which therefore has to be a writable,
    // zero-terminated buffer.
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        Say("error:  cannot create " + shown + "\n", true);
        Worse(PK_DISK);
        uf_.FailedEntry = e.name;
        return false;
    }
    const std::string tmp(name.data());
    FILE* out = fdopen(fd, "wb");
    // The descriptor passes to the stream only when fdopen succeeds; on failure it is still open
    // and has to be closed here.
    if (!out) {
        ::close(fd);
        std::remove(tmp.c_str());
        Worse(PK_DISK);
        uf_.FailedEntry = e.name;
        return false;
    }
    const Read r = Inflate(f, e, out);
    bool ok = r == Read::Done;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The stream
    // is closed whatever Inflate returned.
    if (std::fclose(out) != 0) ok = false;
    if (ok) {
        std::error_code ec;
        // mkstemp makes the file for its owner alone, so the usual 0644 is set. With KeepExecBits
        // an entry of mode 0755 adds 0111 and becomes 0755 again; failing to set mode or time does
        // not fail the entry.
        fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
        if (c_.KeepExecBits) mode |= static_cast<fs::perms>(e.execBits & 0111u);
        fs::permissions(tmp, mode, ec);
        if (mtime > 0)
            fs::last_write_time(tmp, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(mtime)), ec);
        // rename replaces a file (or a link) of that name itself, never what a link points to.
        if (std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    }
    if (ok) {
        written_.push_back(target);
        return true;
    }
    std::remove(tmp.c_str());
    // The default case also takes Read::Done, when the data was read well but closing or renaming
    // the file failed.
    switch (r) {
        case Read::TooLarge: Refuse(e.name); break;
        case Read::Stopped:
            Say("user abort\n", true);
            Worse(IZ_CTRLC);
            stop_ = true;
            break;
        case Read::ReadError:
            Say("  error:  " + shown + "  (" + zip_file_strerror(f) + ")\n", true);
            Worse(PK_ERR);
            uf_.FailedEntry = e.name;
            break;
        default:
            Say("error:  cannot write " + shown + "\n", true);
            Worse(PK_DISK);
            uf_.FailedEntry = e.name;
            break;
    }
    return false;
}

// Returns early only for turned-down options, an archive that does not open or a folder that
// cannot be made; after that, each entry's outcome is gathered in status_.
int Run::Execute(int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv) {
    if (c_.ncflag || c_.naflag || c_.nZIflag) return PK_PARAM;
    int ze = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and refuse to open
    // it when they disagree.
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(c_.lpszZipFN.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &ze));
    if (!za) {
        Say("error:  cannot open zipfile [ " + c_.lpszZipFN + " ]\n", true);
        return ze == ZIP_ER_NOENT || ze == ZIP_ER_NOZIP || ze == ZIP_ER_OPEN ? PK_NOZIP : PK_BADERR;
    }
    za_ = za.get();
    {
        std::error_code ec;
        const auto n = fs::file_size(fs::path(c_.lpszZipFN), ec);
        // If the size cannot be read, the largest value stands in, so that it never lowers an
        // entry's stated size below.
        archiveBytes_ = ec ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(n);
    }
    Say("Archive:  " + c_.lpszZipFN + "\n");
    if (c_.nzflag) {
        int len = 0;
        if (const char* comment = zip_get_archive_comment(za_, &len, ZIP_FL_ENC_GUESS)) {
            uf_.cchComment = static_cast<unsigned>(std::max(len, 0));
            Say(std::string(comment, static_cast<size_t>(std::max(len, 0))) + "\n");
        }
    }

    // When both flags are set, listing wins over testing, since the loop looks at nvflag first.
    const bool writing = !c_.ntflag && !c_.nvflag;
    const fs::path folder = c_.lpszExtractDir.empty() ? fs::path(".") : fs::path(c_.lpszExtractDir);
    if (writing) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        // This test decides, not the result of the creation, so a folder that already exists is
        // accepted.
        if (!fs::is_directory(folder, ec)) {
            Say("error:  cannot create extraction directory: " + folder.string() + "\n", true);
            return PK_DISK;
        }
    }

    const zip_int64_t count = zip_get_num_entries(za_, 0);
    int selected = 0;
    for (zip_int64_t i = 0; i < count && !stop_; ++i) {
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry whose data or name cannot be read marks the run with PK_BADERR, but the entries
        // after it are still handled.
        if (zip_stat_index(za_, index, ZIP_FL_ENC_GUESS, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !st.name) {
            Worse(PK_BADERR);
            continue;
        }
        const std::string entry = st.name;
        if (!Selected(entry.c_str(), ifnc, ifnv, xfnc, xfnv)) continue;
        ++selected;
        const uint64_t usize = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        const uint64_t csize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        const bool encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        const time_t mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        // The entry cannot inflate from more than its stated compressed size, nor from more than
        // the whole archive when that size is missing or larger.
        EntryInfo info;
        info.name = entry;
        info.compressedBytes = (st.valid & ZIP_STAT_COMP_SIZE) ? std::min<uint64_t>(csize, archiveBytes_) : archiveBytes_;
        if (st.valid & ZIP_STAT_COMP_METHOD) info.compression = st.comp_method;
        if (encrypted) info.encryption = st.encryption_method;
        {
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_file_get_external_attributes(za_, index, 0, &opsys, &attributes) == 0 && opsys == ZIP_OPSYS_UNIX) {
                // The upper 16 bits hold the Unix mode: 0x81ED0000 gives 0100755, a regular file
                // with execute bits 0111.
                info.execBits = (attributes >> 16) & 0111u;
                const unsigned type = (attributes >> 16) & S_IFMT;
                // Type 0 means the archive recorded none and is let through. A symbolic link, mode
                // 0120777, ends the whole walk here; files already written stay, as refused_ is
                // not set.
                if (c_.FilesAndFoldersOnly && type != 0 && type != S_IFREG && type != S_IFDIR) {
                    Say("error:  " + entry + " is neither a file nor a folder\n", true);
                    uf_.FailedEntry = entry;
                    Worse(PK_SPECIAL);
                    break;
                }
            }
        }
        // Totals cover each selected entry that gets this far, even if it is skipped or fails
        // later.
        uf_.TotalSize += usize;
        uf_.TotalSizeComp += csize;
        ++uf_.NumMembers;

        // Called for listing, testing and writing alike, folders included; a non-zero answer ends
        // the walk.
        if (uf_.ServCallBk && uf_.ServCallBk(entry.c_str(), usize) != 0) {
            Say("user abort\n", true);
            Worse(IZ_CTRLC);
            break;
        }

        if (c_.nvflag) {
            if (uf_.SendApplicationMessage) {
                std::tm tmv{};
                // An entry without a time is listed as 1 January 1980, as tm_mon stays 0.
                if (mtime > 0) localtime_r(&mtime, &tmv);
                else tmv.tm_year = 80, tmv.tm_mday = 1;
                // Percentage saved: 25 bytes from 100 give 75. Encryption can make an entry larger
                // than its content, and 112 from 100 would give -12, so the result is held at 0.
                const unsigned factor = usize ? static_cast<unsigned>(
                                                    std::max<int64_t>(0, 100 - static_cast<int64_t>(csize * 100 / usize)))
                                              : 0;
                const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
                uf_.SendApplicationMessage(usize, csize, factor, static_cast<unsigned>(tmv.tm_mon + 1),
                                           static_cast<unsigned>(tmv.tm_mday), static_cast<unsigned>(tmv.tm_year + 1900),
                                           static_cast<unsigned>(tmv.tm_hour), static_cast<unsigned>(tmv.tm_min),
                                           encrypted ? 'E' : ' ', entry.c_str(), stored ? "Stored" : "Defl:N",
                                           (st.valid & ZIP_STAT_CRC) ? st.crc : 0, encrypted ? 'E' : ' ');
            }
            continue;
        }

        bool folderEntry = false;
        const std::vector<std::string> parts = SafeParts(entry, folderEntry);
        // Folder entries never reach the file steps; they are made only when paths are kept and
        // the run writes.
        if (folderEntry && !entry.empty()) {
            std::error_code ec;
            if (c_.ndflag && writing && !parts.empty()) fs::create_directories(folder / JoinParts(parts), ec);
            continue;
        }
        // Left with nothing when the name is empty or consists of dots alone, such as "..".
        if (parts.empty()) {
            Say("   skipping: " + entry + "  unsafe name\n", true);
            Worse(PK_WARN);
            continue;
        }
        // Without ndflag only the last part counts, so "a/x.txt" and "b/x.txt" meet at one target,
        // where the overwrite rules below decide.
        std::string rel = c_.ndflag ? JoinParts(parts) : parts.back();
        if (c_.SpaceToUnderscore) std::replace(rel.begin(), rel.end(), ' ', '_');

        // Comes before opening, so a refused entry asks for no password and creates no file.
        if (!StatedSizeAllowed(info, usize)) {
            Refuse(entry);
            break;
        }
        if (!writing) {
            std::unique_ptr<zip_file_t, FileCloser> f;
            if (OpenEntry(index, info, f)) TestEntry(f.get(), info);
            continue;
        }

        const fs::path target = folder / fs::path(rel);
        std::error_code ec;
        // An error is not checked here; a folder that is still missing shows when WriteEntry
        // cannot create its temporary file.
        if (c_.ndflag) fs::create_directories(target.parent_path(), ec);
        // Does not follow links: a link at the target counts as an existing file even when it
        // points to a folder, and the rename later replaces the link itself.
        const fs::file_status ts = fs::symlink_status(target, ec);
        const bool exists = fs::exists(ts);
        if (exists && fs::is_directory(ts)) {
            Say("error:  " + rel + " is a folder\n", true);
            Worse(PK_WARN);
            continue;
        }
        if (exists) {
            // Stays true when the entry has no time or the file's time cannot be read, so such an
            // entry counts as newer. Equal times count as not newer and the file is kept.
            bool older = true;
            if ((c_.ExtractOnlyNewer || c_.nfflag) && mtime > 0) {
                struct stat sb;
                if (lstat(target.c_str(), &sb) == 0) older = sb.st_mtime < mtime;
            }
            if ((c_.ExtractOnlyNewer || c_.nfflag) && !older) continue;
            if (!c_.noflag && !replaceAll_) {
                // If nobody may or can be asked, the existing file is kept.
                if (replaceNone_ || !c_.PromptToOverwrite || !uf_.replace) continue;
                const int answer = uf_.replace(target.c_str());
                if (answer == IDM_REPLACE_ALL) replaceAll_ = true;
                else if (answer == IDM_REPLACE_NONE) {
                    replaceNone_ = true;
                    continue;
                } else if (answer != IDM_REPLACE_YES) continue;
            }
        } else if (c_.nfflag) {
            continue;
        }

        std::unique_ptr<zip_file_t, FileCloser> f;
        // Opened only after the overwrite decision, so no password is asked for a file that is
        // kept.
        if (!OpenEntry(index, info, f)) continue;
        const bool stored = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_STORE;
        if (WriteEntry(f.get(), info, target, rel, mtime))
            Say(std::string(stored ? " extracting: " : "  inflating: ") + rel + "\n");
    }
    // Skipped when no bytes were stated, which avoids dividing by zero and leaves CompFactor at
    // the 0 set before the run. 300 bytes from 1200 give 75.
    if (uf_.TotalSize) {
        const int64_t pct = 100 - static_cast<int64_t>(uf_.TotalSizeComp * 100 / uf_.TotalSize);
        uf_.CompFactor = static_cast<unsigned>(std::max<int64_t>(0, pct));
    }
    // Finding nothing is reported only when patterns were passed; an empty archive without any
    // ends normally.
    if (selected == 0 && ifnc > 0) Worse(PK_FIND);
    // Runs after the loop, when no entry is open any more; the status keeps the code set by
    // Refuse.
    if (refused_) RemoveWritten();
    za_ = nullptr;
    return Status();
}

}  // namespace

int Wiz_SingleEntryUnzip(int ifnc, const char* const* ifnv, int xfnc, const char* const* xfnv, const DCL& C,
                         USERFUNCTIONS& lpUserFunc) {
    // Execute adds to these counters, so values from an earlier call would otherwise run on into
    // this one.
    lpUserFunc.TotalSizeComp = lpUserFunc.TotalSize = 0;
    lpUserFunc.CompFactor = lpUserFunc.NumMembers = lpUserFunc.cchComment = 0;
    lpUserFunc.FailedEntry.clear();
    try {
        Run run(C, lpUserFunc);
        return run.Execute(ifnc, ifnv, xfnc, xfnv);
    } catch (...) {
        return PK_ERR;
    }
}

}  // namespace vantrel::unzip
