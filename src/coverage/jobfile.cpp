// The batch coverage jobs of a job file.
#include "coverage/jobfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QString>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <map>
#include <stdexcept>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/parallel.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"
#include "coverage/cartesian.h"
#include "coverage/covglobals.h"
#include "coverage/covrun.h"
#include "coverage/polar.h"
#include "link/linkbudget.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictools/keepresult.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/mapcolors.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"
#include "terrain/elevmap.h"
#include "terrain/voidcells.h"
#include "terrain/landcover.h"
#include "terrain/landgrid.h"
#include "terrain/srtmextract.h"

namespace vantrel {

namespace {

// The fields read as numbers: a "," in them is a decimal point.
constexpr int kNumericFields[] = {2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 19, 21, 22, 23, 24};

float Number(const std::string& text) { return static_cast<float>(Val(text)); }

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && LowerAscii(s.substr(s.size() - tail.size())) == tail;
}

// A job given up: the reason goes to its log when BEGIN was written.
struct JobAbandoned : std::runtime_error {
    using std::runtime_error::runtime_error;
    JobAbandoned(const std::string& what, std::vector<std::string> lacking)
        : std::runtime_error(what), lacks(std::move(lacking)) {}
    std::vector<std::string> lacks;  // the log's LACKS lines: the inputs the job lacked
};
// The whole run ends (with the warning when the job had begun).
struct RunEnded : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string Stamp();
std::string LogText(const std::string& path);

// Writes all of bytes to fd; false on any failure.
bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

}  // namespace

bool JobLogHasEnd(const std::string& log) {
    return log.compare(0, 4, "END\t") == 0 || log.find("\nEND\t") != std::string::npos;
}

std::optional<std::string> JobLogError(const std::string& log) {
    const size_t last = log.find_last_not_of("\r\n");
    if (last == std::string::npos) return std::nullopt;
    const size_t lf = log.find_last_of('\n', last);
    const size_t begin = lf == std::string::npos ? 0 : lf + 1;
    const std::string line = log.substr(begin, last + 1 - begin);
    if (line.compare(0, 6, "ERROR\t") != 0) return std::nullopt;
    return line.substr(6);
}

std::string JobLogRun(const std::string& log) {
    size_t at = log.compare(0, 4, "RUN\t") == 0 ? 0 : log.find("\nRUN\t");
    if (at == std::string::npos) return {};
    at = log.find('\t', at) + 1;
    return log.substr(at, log.find_first_of("\r\n", at) - at);
}

std::string JobLineDigest(const CoverageJob& job) {
    // FNV-1a over the fields as read, a TAB between them.
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 1; i <= 25; ++i) {
        for (const char c : (i > 1 ? "\t" : "") + job.fields[i]) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ULL;
        }
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

std::string JobLacksLine(const std::string& what, const std::string& state) {
    return "LACKS\t" + what + "\t" + (state.empty() ? std::string("none") : state);
}

bool JobCauseGone(const std::string& logText, const CoverageJob& job) {
    std::vector<std::pair<std::string, std::string>> lacks;
    std::string line;
    for (const std::string& raw : SplitText(logText, "\n")) {
        const std::string l = raw.substr(0, raw.find('\r'));
        if (l.rfind("LINE\t", 0) == 0 && line.empty()) line = l.substr(5);
        if (l.rfind("LACKS\t", 0) != 0) continue;
        const size_t tab = l.find('\t', 6);
        if (tab == std::string::npos) return false;  // a cause this process cannot read: it stays
        lacks.emplace_back(l.substr(6, tab - 6), l.substr(tab + 1));
    }
    if (!line.empty() && line != JobLineDigest(job)) return true;
    if (lacks.empty()) return false;
    for (const auto& [what, state] : lacks) {
        std::string now;
        if (what.rfind("tile ", 0) == 0)
            now = SrtmTileState(job.srtmFolder, what.substr(5));
        else if (what.rfind("antenna ", 0) == 0 && !IsIsotropicAntennaName(job.antenna))
            now = FileStateText(AntennaPatternPath(job.antenna));
        else
            return false;  // a cause this process does not know: it stays
        if (now == (state == "none" ? std::string() : state) || !FileStatesReadable(now)) return false;
    }
    return true;
}


JobLog::~JobLog() { Release(); }

void JobLog::Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unlocked_ = false;
}

bool JobLog::Append(const std::vector<std::string>& lines) { return fd_ >= 0 && WriteAll(fd_, Lines(lines)); }

namespace {

// A write lock on the whole file, held by this open file (not by the process: closing another
// descriptor of the same file keeps it, and two claims in one process exclude each other too).
// 0 when taken, else the errno (EAGAIN / EACCES: another holds it).
int DefaultJobLock(int fd) {
    struct flock lock = RecordLock(F_WRLCK, 0, 0);
#ifdef F_OFD_SETLK
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
#else
    return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
#endif
}

JobLockFunction& LockFunction() {
    static JobLockFunction fn = DefaultJobLock;
    return fn;
}

// The file system takes no record locks here (an NFS mount without its lock service, some
// network or FUSE file systems): the job goes on without one.
bool LocksRefused(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == ENOSYS; }

// What a lock call's error means for the caller: true when locked or when the file system
// refuses record locks (unlocked set); false when another holds the lock or the lock failed
// otherwise (errno set).
bool LockTaken(int error, bool& unlocked) {
    if (error == 0) return true;
    if (LocksRefused(error)) {
        unlocked = true;
        return true;
    }
    errno = error;
    return false;
}

// Locks fd for the claim, as LockTaken says.
bool LockForClaim(int fd, bool& unlocked) { return LockTaken(LockFunction()(fd), unlocked); }

// The look at a log this user may not write: a read lock on the whole file, which the process
// running the job (holding its write lock) refuses; as LockTaken says.
bool ReadLockForLook(int fd, bool& unlocked) {
    struct flock lock = RecordLock(F_RDLCK, 0, 0);
#ifdef F_OFD_SETLK
    const int error = ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
#else
    const int error = ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
#endif
    return LockTaken(error, unlocked);
}


bool SameFile(int fd, const std::string& path) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Creates the log with first as its first lines, already locked, or finds it there (EEXIST).
// The lines go into a new file under a private name first, which is then linked to the log's
// name: another process never sees the log without its lock or its first line. On a file system
// without hard links the log itself is made with O_EXCL and locked at once.
int CreateLockedLog(const std::string& path, const std::string& first, int& error, bool& unlocked) {
    static int serial = 0;
    const std::string temp = path + ".claim." + std::to_string(::getpid()) + "." + std::to_string(++serial);
    int fd = ::open(temp.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (!LockForClaim(fd, unlocked) || !WriteAll(fd, first)) {
        error = errno ? errno : EIO;
        ::close(fd);
        ::unlink(temp.c_str());
        return -1;
    }
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return fd;
    }
    error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    if (error == EEXIST) return -1;
    // No hard links here.
    fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (!LockForClaim(fd, unlocked) || !WriteAll(fd, first)) {
        error = errno ? errno : EIO;
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies the lines of the open log fd to the first free name beside path (path + ".1", ".2",
// ...), made anew with the user's umask; the name, or nullopt when no copy could be made.
std::optional<std::string> CopyLogAside(int fd, const std::string& path) {
    const std::string text = ReadWholeFd(fd);
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = path + "." + std::to_string(n);
        const int copy = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (copy < 0) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        const bool written = WriteAll(copy, text);
        if (::close(copy) == 0 && written) return aside;
        ::unlink(aside.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

// "owner ana" for the open file fd ("owner 1001" for a user the system cannot name).
std::string OwnerText(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return "owner unknown";
    if (const struct passwd* pw = ::getpwuid(st.st_uid); pw && pw->pw_name) return std::string("owner ") + pw->pw_name;
    return "owner " + std::to_string(st.st_uid);
}

// A log that no longer changes, and what it comes to: Done when it holds END (and its picture is
// there, when one is named: a finished log whose picture is gone, deleted or lost with a disk, did
// not leave what the job makes and is redone like an interrupted one); FailedHere, with why the
// ERROR text, when it ends with ERROR and names this run (given up in this run, by this process
// or another one: settled until a new run, or until its cause is gone, as causeGone says of the
// log's text). nullopt for any other log.
std::optional<JobClaim> SettledJobLog(const std::string& text, const std::string& picturePath, const std::string& run,
                                      const JobCauseCheck& causeGone, std::string& why) {
    if (JobLogHasEnd(text) && (picturePath.empty() || IsFile(picturePath))) return JobClaim::Done;
    if (const std::optional<std::string> error = JobLogError(text);
        error && JobLogRun(text) == run && !(causeGone && causeGone(text))) {
        why = *error;
        return JobClaim::FailedHere;
    }
    return std::nullopt;
}

}  // namespace

JobLockFunction SetJobLockFunction(JobLockFunction fn) {
    const JobLockFunction before = LockFunction();
    LockFunction() = fn ? fn : DefaultJobLock;
    return before;
}

JobClaim ClaimJobLog(const std::string& path, const std::string& firstLine, JobLog& log, std::string& why,
                     const std::string& picturePath, const std::string& run, const JobCauseCheck& causeGone) {
    log.Release();
    int restarts = 0;
    std::string restartLine;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int error = 0;
        bool unlocked = false;
        const int fd = CreateLockedLog(path, restartLine + firstLine + "\r\n", error, unlocked);
        if (fd >= 0) {
            log.fd_ = fd;
            log.path_ = path;
            log.unlocked_ = unlocked;
            return restarts > 0 ? JobClaim::Restarted : JobClaim::Claimed;
        }
        if (error != EEXIST) {
            why = std::strerror(error);
            return JobClaim::Failed;
        }
        // The log is there: finished, another process's, or left by a run that stopped.
        int old = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
        // One this user may not write (a teammate's) is read all the same: what it says of its
        // job does not depend on who may write it.
        const bool readOnly = old < 0 && (errno == EACCES || errno == EPERM || errno == EROFS);
        if (readOnly) old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (old < 0) {
            if (errno == ENOENT) continue;  // moved aside meanwhile
            why = std::strerror(errno);
            return JobClaim::Failed;
        }
        bool oldUnlocked = false;
        if (readOnly ? !ReadLockForLook(old, oldUnlocked) : !LockForClaim(old, oldUnlocked)) {
            // Held: by the process that runs the job, or by another one that looks at it as this
            // one does. A settled log no longer changes, so it is read all the same.
            const std::optional<JobClaim> settled = SettledJobLog(ReadWholeFd(old), picturePath, run, causeGone, why);
            ::close(old);
            return settled ? *settled : JobClaim::Busy;
        }
        if (!SameFile(old, path)) {  // moved aside between the open and the lock
            ::close(old);
            continue;
        }
        if (const std::optional<JobClaim> settled = SettledJobLog(ReadWholeFd(old), picturePath, run, causeGone, why)) {
            ::close(old);
            return *settled;
        }
        // Interrupted, or given up by an earlier run: the log goes aside as .1, .2, ... and the job
        // starts again.
        std::string aside;
        for (int n = 1; n < 10000; ++n) {
            aside = path + "." + std::to_string(n);
            struct stat st;
            if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT) break;
            aside.clear();
        }
        if (aside.empty()) {
            why = "no free name beside the log";
            ::close(old);
            return JobClaim::Failed;
        }
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            const int cause = errno;
            // A folder with the sticky bit keeps a teammate's log where it is: its lines are
            // copied aside and the log is written anew in place, when this user may write it.
            if (cause == EPERM || cause == EACCES) {
                if (!readOnly) {
                    const std::string restart = "RESTART\t" + Stamp() + "\t";
                    if (const std::optional<std::string> copy = CopyLogAside(old, path)) {
                        const std::string first =
                            restartLine + restart + LogText(GetPathFileName(*copy)) + "\r\n" + firstLine + "\r\n";
                        if (::ftruncate(old, 0) == 0 && WriteAll(old, first)) {
                            log.fd_ = old;
                            log.path_ = path;
                            log.unlocked_ = oldUnlocked;
                            return JobClaim::Restarted;
                        }
                    }
                }
                // The log could not be copied aside (the folder takes no new file), or this user
                // may not write it.
                why = std::string(readOnly ? "cannot be moved aside nor written: " : "cannot be moved aside nor copied: ") +
                      std::strerror(cause) + ", " + OwnerText(old);
                ::close(old);
                return JobClaim::LeftAlone;
            }
            why = std::strerror(cause);
            ::close(old);
            return JobClaim::Failed;
        }
        // A read lock keeps out the process that runs the job, not another that looks as this
        // one does: when that one moved the log first and made a new one, the new one went
        // aside here and goes back (a link never replaces a log made meanwhile).
        if (readOnly && !SameFile(old, aside)) {
            ::close(old);
            if (::link(aside.c_str(), path.c_str()) == 0) ::unlink(aside.c_str());
            return JobClaim::Busy;
        }
        ::close(old);
        ++restarts;
        restartLine = "RESTART\t" + Stamp() + "\t" + LogText(GetPathFileName(aside)) + "\r\n";
    }
    why = "the log kept changing";
    return JobClaim::Failed;
}

namespace {

// A path as the log's text (the language code page, like the class names beside it).
std::string LogText(const std::string& path) {
    if (std::optional<std::string> t = PathToFileText(path)) return *t;
    return PathShown(path);
}

std::string Stamp() { return JobLogStamp(QCoreApplication::applicationPid(), QDateTime::currentDateTime()); }

void CloseWindowQuietly(frmPic* p) {
    if (!p) return;
    frmPic::SetOwnerClosing(true);
    p->CloseWindow();
    frmPic::SetOwnerClosing(false);
}

}  // namespace

CoverageJob ReadCoverageJob(const std::vector<std::string>& fields, const std::string& jobFilePath,
                            const std::string& programFolder) {
    CoverageJob j;
    for (size_t i = 1; i <= 25; ++i) j.fields[i] = i < fields.size() ? fields[i] : std::string();
    std::array<std::string, 26> f = j.fields;
    for (int i : kNumericFields) CommaToDot(f[static_cast<size_t>(i)]);
    for (int i : {1, 3, 15, 16, 18, 20}) f[static_cast<size_t>(i)] = NormalizePath(f[static_cast<size_t>(i)]);

    j.picturePath = f[1];
    if (GetPathFolder(j.picturePath).empty())
        j.picturePath = GetPathFolder(NormalizePath(jobFilePath)) + GetPathFileName(j.picturePath);
    if (j.picturePath.size() >= 3) j.logPath = j.picturePath.substr(0, j.picturePath.size() - 3) + "log";
    j.thresholdDbm = -Number(f[2]);
    j.antenna = f[3];
    j.antAztDeg = Number(f[4]);
    j.antElvDeg = Number(f[5]);
    j.txHeightM = Number(f[6]);
    j.groundElevM = Number(f[7]);
    j.mobileHeightM = Number(f[8]);
    j.freqMHz = Number(f[9]);
    j.lat = Number(f[10]);
    j.lon = Number(f[11]);
    const double r = Val(f[12]);
    j.resolutionOverflow = !(std::fabs(RoundHalfEven(r)) <= 32767);
    j.resolutionM = j.resolutionOverflow ? 0 : static_cast<int32_t>(RoundHalfEven(r));
    j.rangeKm = Number(f[13]);
    j.fillColour = HexToLong(f[14]);
    j.srtmFolder = f[15];
    j.landCoverPath = f[16];
    if (j.landCoverPath.size() > 2 && !EndsWithNoCase(j.landCoverPath, "lcv") && j.landCoverPath.back() != '/')
        j.landCoverPath += '/';
    j.powerW = Number(f[17]);
    j.landHeightPath = f[18];
    j.pctSituations = Number(f[19]);
    j.colourFile = f[20];
    if (!j.colourFile.empty() && GetPathFolder(j.colourFile).empty()) j.colourFile = programFolder + j.colourFile;
    j.levelWidthGiven = !j.fields[21].empty();
    j.levelWidthDb = Number(f[21]);
    j.aztMinDeg = Number(f[22]);
    j.aztMaxDeg = Number(f[23]);
    const float twoRay = Number(f[24]);
    j.twoRayMode = twoRay > 0 ? static_cast<int32_t>(RoundHalfEven(std::min(2.0f, twoRay))) : 0;
    return j;
}

int32_t JobGridUpperBound(float mapSizeKm, int32_t resolutionM) {
    if (resolutionM <= 0) return -1;
    const double n = RoundHalfEven(static_cast<double>(mapSizeKm) * 1000.0 / resolutionM - 1.0);
    if (!std::isfinite(n) || n < -2147483648.0 || n > 2147483647.0) return -1;
    return static_cast<int32_t>(n);
}

float JobAzimuthStep(int32_t upperBound) { return static_cast<float>(360.0 / (upperBound * kPi)); }

bool JobSectorValid(float aztMinDeg, float aztMaxDeg, float aztIncDeg) {
    return aztMaxDeg <= 360 && aztMaxDeg >= aztMinDeg && static_cast<float>(aztMaxDeg - aztMinDeg) >= aztIncDeg;
}

std::string JobLogStamp(int64_t pid, const QDateTime& when) {
    return std::to_string(pid) + "\t" + when.toString(QStringLiteral("MM-dd-yyyy")).toStdString() + "\t" +
           when.toString(QStringLiteral("HH:mm:ss")).toStdString();
}

std::string JobLogNumber(float value) {
    const std::string digits = QString::number(static_cast<double>(value), 'g', 7).toStdString();
    return value >= 0 ? " " + digits : digits;
}

std::string JobElevationLine(float givenM, bool onMap, float mapM, float usedM) {
    std::string line = "ELEVATION\tFile=" + JobLogNumber(givenM);
    if (onMap) line += "\tSRTM=" + JobLogNumber(mapM);
    return line + "\tUsed=" + JobLogNumber(usedM);
}

std::string JobInvalidDataMessage(const std::string& jobFilePath, const std::vector<std::string>& fields) {
    std::string text = SystemErrorText(EINVAL) + "\r\n" + PathShown(jobFilePath) + "\r\n";
    for (size_t i = 1; i <= 25; ++i)
        text += "\r\n" + FormatNumber(static_cast<double>(i), "00") + " - " + (i < fields.size() ? fields[i] : std::string());
    return text;
}

namespace {

// The state of one run of a job file.
struct JobRun {
    JobRun(std::string jobPath, const JobRunHost& runHost) : path(std::move(jobPath)), host(runHost) {}
    std::string path;
    const JobRunHost& host;
    int counter = 0;      // lines with a positive resolution
    int outcome = 0;      // 1 after a job passed the position test or ended; 0 once a job began
    std::string runName;  // the run this process belongs to (JobRunName)
    JobRunCounts counts;  // jobs met, done, held elsewhere, failed
    std::string failedBefore;  // the ERROR text of a job found failed in this run
    std::string leftAlone;     // why a job's log was left as it is
    JobLog log;           // the log of the job running now
    bool toldUnlocked = false;  // the run said that its logs take no lock

    void Caption(const std::string& text) const {
        if (host.setCaption) host.setCaption(text);
    }

    // What became of a line that did not fail here.
    enum class LineEnd { NoJob, DoneHere, DoneBefore, Elsewhere, FailedBefore, LeftAlone };
    // Steps 6 .. 33 of one job; throws JobAbandoned or RunEnded. begun: the job holds its log.
    LineEnd Run(const CoverageJob& job, bool& begun);
    // Appends to the job's log; a log that cannot be written gives the job up.
    void Log(const std::vector<std::string>& lines) {
        if (!log.Append(lines)) throw JobAbandoned("log cannot be written");
    }
};

}  // namespace

std::vector<JobTileCells> JobCellsWithoutData(const ElevationGrid& grid, const MapCornersRecord& corners) {
    return VoidCellsByTile(grid, corners);
}

std::string JobCellsWithoutDataText(const std::vector<JobTileCells>& tiles) {
    std::string text;
    for (const JobTileCells& t : tiles)
        text += (text.empty() ? "" : ", ") + t.name + " (" + std::to_string(t.cells) + (t.cells == 1 ? " cell)" : " cells)");
    return text.empty() ? text : "cells without data: " + text;
}

std::string JobShortName(const std::string& picturePath) {
    const std::string name = GetPathFileName(PathShown(picturePath));
    constexpr size_t kHead = 22, kTail = 10;
    if (name.size() <= kHead + kTail + 3) return name;
    return name.substr(0, kHead) + "..." + name.substr(name.size() - kTail);
}

std::string JobRunSummary(const JobRunCounts& counts) {
    auto jobs = [](int n) { return std::to_string(n) + (n == 1 ? " job" : " jobs"); };
    if (counts.jobs == 0) return jobs(0) + ": nenhum trabalho";
    std::string text;
    auto count = [&text](size_t n, const char* what) {
        if (n > 0) text += (text.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    };
    constexpr size_t kNamed = 8;
    size_t named = 0;
    auto name = [&](const std::vector<std::pair<std::string, std::string>>& failed) {
        size_t shown = 0;
        for (; shown < failed.size() && named < kNamed; ++shown, ++named)
            text += (shown ? ", " : ": ") + JobShortName(failed[shown].first) + " (" + failed[shown].second + ")";
        if (shown > 0 && shown < failed.size()) text += ", and " + std::to_string(failed.size() - shown) + " more";
    };
    count(static_cast<size_t>(counts.doneHere), "done here");
    count(static_cast<size_t>(counts.doneBefore), "done before");
    count(counts.failures.size(), "failed here");
    name(counts.failures);
    count(counts.failedBefore.size(), "failed before");
    name(counts.failedBefore);
    count(static_cast<size_t>(counts.elsewhere), "run by another process");
    count(counts.leftAlone.size(), "left as it is");
    name(counts.leftAlone);
    // A job failed before is not begun again in this run while its cause stays: which run that
    // is, and how the next begins.
    if (!counts.failedBefore.empty())
        text += "; failed before in " + (counts.run.empty() ? std::string("this run") : "run " + counts.run) +
                ": begun again once their cause is mended; " +
                (counts.newRun.empty() ? JobNewRunWay(JobRunKind::Launch) : counts.newRun) +
                " is a new run and begins them again";
    return jobs(counts.jobs) + ": " + text;
}

namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// One line of a job on standard error: the picture path, the kind (ERROR, WARNING) and the text
// (UTF-8).
void TellJob(const CoverageJob& job, const char* kind, const std::string& text) {
    std::fprintf(stderr, "%s: %s %s\n", LangToUtf8(PathShown(job.picturePath)).c_str(), kind, LangToUtf8(text).c_str());
    std::fflush(stderr);
}

JobRun::LineEnd JobRun::Run(const CoverageJob& job, bool& begun) {
    Systems[1].RxThresholdDbm = job.thresholdDbm;
    UnitCombAnt[1] = job.antenna;
    UnitCombAntAzt[1] = job.antAztDeg;
    UnitCombAntElv[1] = job.antElvDeg;
    NetAntHeight(1, 1) = job.txHeightM;
    Units[1].Elev = job.groundElevM;
    NetAntHeight(1, 2) = job.mobileHeightM;
    Nets[1].MinFx = job.freqMHz;
    MapHeader.MapCenterLat = job.lat;
    MapHeader.MapCenterLon = job.lon;
    Units[1].Lat = job.lat;
    Units[1].Lon = job.lon;
    if (job.resolutionOverflow) throw JobAbandoned("resolution beyond 16 bits");
    const int32_t r = job.resolutionM;
    if (r > 0) {
        ++counter;
        Caption("Job " + std::to_string(counter) + " of " + PathShown(path));
    }
    if ((job.lat == 0 && job.lon == 0) || r <= 0) return LineEnd::NoJob;
    outcome = 1;
    if (job.logPath.empty()) throw JobAbandoned("picture path too short");
    struct stat st;
    if (::stat(job.picturePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw JobAbandoned("the picture path is not a file");
    // A picture without a log was made before (or by hand): the job is done.
    if (!FileExists(job.logPath) && IsFile(job.picturePath)) return LineEnd::DoneBefore;

    std::string why;
    const std::string first = "BEGIN\t" + Stamp() + "\r\nRUN\t" + LogText(runName) + "\r\nLINE\t" + JobLineDigest(job);
    const JobCauseCheck causeGone = [&job](const std::string& text) { return JobCauseGone(text, job); };
    switch (ClaimJobLog(job.logPath, first, log, why, job.picturePath, LogText(runName), causeGone)) {
        case JobClaim::Done:
            return LineEnd::DoneBefore;
        case JobClaim::Busy:
            return LineEnd::Elsewhere;
        case JobClaim::FailedHere:
            failedBefore = why;
            return LineEnd::FailedBefore;
        case JobClaim::LeftAlone:
            leftAlone = GetPathFileName(PathShown(job.logPath)) + " " + why;
            TellJob(job, "WARNING", "log left as it is: " + leftAlone);
            return LineEnd::LeftAlone;
        case JobClaim::Failed:
            throw JobAbandoned("log cannot be written: " + why);
        case JobClaim::Claimed:
        case JobClaim::Restarted:
            break;
    }
    begun = true;
    outcome = 0;
    if (log.Unlocked() && !toldUnlocked) {
        toldUnlocked = true;
        std::fprintf(stderr, "%s: %s: %s\n", LangToUtf8(AppTitle).c_str(),
                     LangToUtf8(PathShown(GetPathFolder(job.logPath))).c_str(),
                     "record locks refused here: processes cannot share this folder, this run goes on alone");
        std::fflush(stderr);
    }
    // Messages shown while the job runs go to its log too.
    UnattendedUiServices::SetMessageLog([this](const std::string& line) { log.Append({line}); });

    // A pattern file the job names that is not there (or cannot be read) would give an
    // isotropic coverage: the job is not done.
    if (!IsIsotropicAntennaName(job.antenna)) {
        const std::string state = FileStateText(AntennaPatternPath(job.antenna));
        if (!FileStatesReadable(state))
            throw JobAbandoned((state.empty() ? "missing antenna " : "unreadable antenna ") + PathShown(job.antenna),
                               {JobLacksLine("antenna " + LogText(job.antenna), state)});
    }

    // The map.
    Plot.DMax = job.rangeKm;
    CombColor[0] = job.fillColour;
    SourceFolders[0] = job.srtmFolder;
    LandCoverPath = job.landCoverPath;
    MapHeader.MapSizeKm = 2 * Plot.DMax;
    const int32_t n = JobGridUpperBound(MapHeader.MapSizeKm, r);
    if (n < 1 || n > kJobGridMax)
        throw JobAbandoned("grid of " + std::to_string(n) + " steps outside 1.." + std::to_string(kJobGridMax));
    // Every cell starts as no data (what the extraction leaves where no tile or a void is): made
    // so at once, in one pass over the grid.
    MapNoData = -1;
    ElevGrid.Resize(n + 1, n + 1, MapNoData);
    LandcoverOn = !LandCoverPath.empty();
    IgnoreMissingFiles = true;
    SrtmInternetMode = 0;
    MapHeader.MapBrightness = 70;
    MapHeader.MapContrast = 30;
    MapHeader.MapDrawMode = 6;
    MapHeader.MapColorMaxElev = 0;
    MapHeader.MapColorMinElev = 0;

    // The network: the transmitter (unit 1) and the mobile (unit 2) in network 1, system 1.
    Systems[1].AntGainDbi = 0;
    Systems[1].LineLossDb = 0;
    NetRole(1, 1) = 128;
    NetRole(1, 2) = 128;
    Nets[1].MaxFx = Nets[1].MinFx;
    NetSystem(1, 1) = 1;
    NetSystem(1, 2) = 1;
    CombMobile = 2;
    CombNet = 1;
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    UnitCombFlags[1] = 1;
    CombCellSize = 1;
    CovOptions = covopt::MaxRange;
    if (job.powerW > 0) {
        CovOptions = static_cast<int16_t>(CovOptions | covopt::KeepSignal);
        Systems[1].TxPowerW = job.powerW;
        Systems[1].RxThresholdDbm += static_cast<float>(10 * std::log10(static_cast<double>(job.powerW)) + 30);
    } else {
        Systems[1].TxPowerW = 0.001f;
    }
    if (!job.landHeightPath.empty()) {
        LandHeightPath = job.landHeightPath;
        GetClutterHeight(-2);
    }
    if (job.pctSituations > 0) Nets[1].PctSituations = job.pctSituations;
    CovSelectionOnly = 0;
    IntfMinSI = 0;
    Propagation.TwoRayMode = 0;
    TwoRayMode = 0;
    MaxProfilePoints = 2000;
    CombUnitCode = 1;

    // Level bounds and colours (dBm).
    float& lower = CombBounds[1];
    float& upper = CombBounds[5];
    lower = Systems[1].RxThresholdDbm;
    upper = lower + 50;
    CombRainbow = false;
    CovLegendPos = 0;
    if (!job.colourFile.empty()) {
        CovColorStyle = 1;
        if (FileExists(job.colourFile)) LoadColorFile(job.colourFile, 1);
        if (job.levelWidthGiven) upper = lower + job.levelWidthDb;
        for (int i = 0; i <= 10; ++i) RainbowLevels[static_cast<size_t>(i)] = lower + (upper - lower) * static_cast<float>(i) / 10;
    } else {
        upper = 0;
        CovColorStyle = 0;
    }

    // The sector.
    Plot.AztMin = Plot.AztMax = Plot.AztInc = 0;
    if (job.aztMinDeg > 0) Plot.AztMin = job.aztMinDeg;
    if (job.aztMaxDeg > 0) {
        Plot.AztMax = job.aztMaxDeg;
        Plot.AztInc = JobAzimuthStep(ElevGrid.UBoundX());
        if (!JobSectorValid(Plot.AztMin, Plot.AztMax, Plot.AztInc)) throw RunEnded("invalid sector");
        Plot.Area = 1;
        Plot.ColorArea = CovColorStyle == 0 ? CombColor[0] : 0;
        Plot.Contour = 0;
        Plot.ThresholdMode = CombUnitCode;
        CovLevelLow = lower;
        CovLevelHigh = upper;
        AntennaFile = UnitCombAnt[1];
        Plot.AntAzt = UnitCombAntAzt[1];
        Plot.AntName = FixedWidthText(UnitCombAnt[1], PlotAntNameWidth);
        PlotAntElv = UnitCombAntElv[1];
    }
    if (job.twoRayMode > 0) {
        Propagation.TwoRayMode = job.twoRayMode;
        TwoRayMode = job.twoRayMode;
    }

    // Map drawing and data options.
    DrawObjects = false;
    ContourInterval = 0;
    PngWhiteTransparent = true;
    PngOptimizePalette = true;
    ElevDataMode = 0;
    SrtmInternetMode = 0;
    LcvInternetMode = 0;

    // Local and zipped tiles only: the jobs never download. A tile missing or refused leaves part
    // of the map without terrain: the job is not done. Voids inside tiles that are there keep the
    // cell's former value (MapNoData) as everywhere else; they are counted and told, and the job
    // goes on.
    MarkCellsUnwritten(ElevGrid);
    if (!ExtractSrtm(SourceFolders[0], false)) throw RunEnded("SRTM extraction stopped");
    TakeUnwrittenCells(ElevGrid, MapNoData);
    if (!LastSrtmMissingTiles().empty()) {
        // What the job lacked goes to its log, so that a later process sees when it is there.
        std::vector<std::string> lacks;
        for (const std::string& tile : LastSrtmMissingTiles())
            lacks.push_back(JobLacksLine("tile " + tile, SrtmTileState(SourceFolders[0], tile)));
        throw JobAbandoned("missing tiles " + Joined(LastSrtmMissingTiles()), lacks);
    }
    const std::string voids = JobCellsWithoutDataText(JobCellsWithoutData(ElevGrid, MapCorners));
    if (LandcoverOn && !ExtractLandCover()) throw RunEnded("land cover extraction stopped");
    std::vector<std::string> lines = {"SRTM path\t" + LogText(SourceFolders[0])};
    if (LandcoverOn) lines.push_back("Landcover path\t" + LogText(LandCoverPath));
    if (!voids.empty()) {
        lines.push_back("WARNING\t" + voids);
        TellJob(job, "WARNING", voids);
    }
    Log(lines);

    float x = 0, y = 0, a = 0;
    uint8_t cls = 0;
    LatLonToGridCell(MapHeader.MapCenterLon, MapHeader.MapCenterLat, x, y, a, 0, cls);
    // The centre is lifted to the map's terrain only where it has some: over cells without data
    // the log names no map altitude, as off the map.
    float ground = 0;
    const bool onMap = MapGroundAt(MapHeader.MapCenterLon, MapHeader.MapCenterLat, 0, ground) == Ground::Terrain;
    const float given = Units[1].Elev;
    if (onMap) Units[1].Elev = std::max(given, a);
    const std::string className = cls < LandCoverNames.size() ? LandCoverNames[cls] : std::string();
    Log({JobElevationLine(given, onMap, a, Units[1].Elev), "Landcover test " + className});

    DrawToNewPicture = false;
    CurrentPicture = OpenPicture(job.picturePath, -1, false);
    frmPic* picture = CurrentPicture;
    if (!picture) throw JobAbandoned("picture window not opened");
    // The job's picture is drawn and saved from the window's box and never restored: the window
    // holds it once, without a bitmap copy beside the box.
    picture->BoxIsBitmap = true;
    DrawMapPicture(picture);
    if (!CurrentPicture) throw JobAbandoned("map picture not composed");

    Log({"COMPUTE_COV\t" + Stamp()});
    KeepSilently = true;
    LastCoverageVoidPoints = 0;
    const int modelProblems = ModelProblemCount();
    bool computed = false;
    {
        // Nobody watches the job's window (the main window is minimised): the coverage paints
        // into the box's picture, and the window's own repaints (its box every 10 radials, its
        // scroll bars) would only take the job's time.
        const QPointer<frmPic> shown(picture);
        picture->setUpdatesEnabled(false);
        if (Plot.AztInc == 0) {
            computed = host.cartesianCoverage ? host.cartesianCoverage() : CombinedCoverage();
        } else {
            computed = PolarCoverage();
        }
        if (shown) shown->setUpdatesEnabled(true);
    }
    if (!computed) throw RunEnded("coverage stopped or failed");
    // Points left without a level over cells without data: the picture is done, the log says how many.
    if (LastCoverageVoidPoints > 0) {
        const std::string unlevelled = "points without a level (profile over cells without data): " +
                                       std::to_string(LastCoverageVoidPoints);
        Log({"WARNING\t" + unlevelled});
        TellJob(job, "WARNING", unlevelled);
    }
    // Points the model gave no loss for are not covered by the picture.
    if (ModelProblemCount() != modelProblems) throw JobAbandoned("the propagation model refused the job's points");

    Log({"SAVE_PIC\t" + Stamp()});
    if (!CurrentPicture) throw JobAbandoned("picture window closed");
    // The terrain is made anew by the next job: let it go before the save, which needs the room.
    ElevGrid = ElevationGrid();
    const bool saved = SavePicture(*CurrentPicture, job.picturePath, true);
    CloseWindowQuietly(CurrentPicture);
    if (!saved || !IsFile(job.picturePath)) throw JobAbandoned("picture not saved");
    Log({"END\t" + Stamp()});
    outcome = 1;
    return LineEnd::DoneHere;
}

// True when nothing but line ends and blanks is left in the file: the end of the job list (a
// file may close with empty lines).
bool OnlyBlankLeft(QFile& file) {
    for (;;) {
        char c = 0;
        if (!file.getChar(&c)) return true;
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') return false;
    }
}

}  // namespace

int RunJobFile(const std::string& jobPath, const JobRunHost& host) {
    const std::string path = NormalizePath(jobPath);
    if (host.setCaption) host.setCaption(PathShown(path));
    if (host.prepareMainWindow) host.prepareMainWindow();
    QFile file;
    // Only a plain file is read: a pipe or a device would wait for a writer, a folder holds no
    // lines.
    struct stat st;
    const bool there = ::stat(path.c_str(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) {
        LangMsgBox(PathShown(path) + "\r\n" + L("não é um arquivo comum"), mb::Critical);
        return 2;
    }
    if (!there || !OpenBinaryIfExists(file, path)) {
        // A file that is there but cannot be read says so; a missing one says it is missing.
        LangMsgBox(PathShown(path) + "\r\n" + SystemErrorText(FileExists(path) ? EACCES : ENOENT), mb::Critical);
        return 2;
    }

    JobRun run(path, host);
    // The threads the long work of every job takes, for a scheduler's log: the first line.
    const int threads = WorkerSlots();
    std::fprintf(stderr, "%s: %s: %d %s\n", LangToUtf8(AppTitle).c_str(), LangToUtf8(PathShown(path)).c_str(),
                 threads, threads == 1 ? "thread" : "threads");
    if (const std::string warning = ThreadBudgetWarning(); !warning.empty())
        std::fprintf(stderr, "%s: %s\n", LangToUtf8(AppTitle).c_str(), warning.c_str());
    std::string notice;
    run.runName = JobRunName(path, &notice);
    run.counts.run = L(run.runName);
    run.counts.newRun = JobNewRunWay(JobRunKindNow());
    if (!notice.empty())
        std::fprintf(stderr, "%s: %s: %s\n", LangToUtf8(AppTitle).c_str(), LangToUtf8(notice).c_str(),
                     "each process is a run of its own (VANTREL_RUN names a run)");
    std::fflush(stderr);
    // The run's last touch: after each job begun here and at the end, whatever ends the run.
    struct TouchAtEnd {
        ~TouchAtEnd() { TouchJobRun(); }
    } touchAtEnd;
    std::vector<std::string> fields(26);
    bool endedByLine = false;  // a line, not the end of the file, ended the run
    for (;;) {
        const int found = ReadDelimitedLine(file, fields, 1, 25, sep::Tab);
        if (found < 15) {
            endedByLine = found > 0 || !OnlyBlankLeft(file);
            break;
        }
        DoEvents();
        const CoverageJob job = ReadCoverageJob(fields, path, ProgramFolder());
        InitNetTables(1, 2, 1);
        bool begun = false;
        bool endRun = false;
        try {
            const JobRun::LineEnd end = run.Run(job, begun);
            if (end != JobRun::LineEnd::NoJob) ++run.counts.jobs;
            switch (end) {
                case JobRun::LineEnd::DoneHere:
                    ++run.counts.doneHere;
                    break;
                case JobRun::LineEnd::DoneBefore:
                    ++run.counts.doneBefore;
                    break;
                case JobRun::LineEnd::Elsewhere:
                    ++run.counts.elsewhere;
                    break;
                case JobRun::LineEnd::FailedBefore:
                    run.counts.failedBefore.emplace_back(job.picturePath, run.failedBefore);
                    break;
                case JobRun::LineEnd::LeftAlone:
                    run.counts.leftAlone.emplace_back(job.picturePath, run.leftAlone);
                    break;
                case JobRun::LineEnd::NoJob:
                    break;
            }
        } catch (const std::exception& e) {
            // The job is given up; the next line is read unless the run ends with it. ERROR is the
            // log's last line: what closing the window says comes before it.
            endRun = dynamic_cast<const RunEnded*>(&e) != nullptr;
            CloseWindowQuietly(CurrentPicture);
            if (begun) {
                std::vector<std::string> lines;
                if (const auto* abandoned = dynamic_cast<const JobAbandoned*>(&e)) lines = abandoned->lacks;
                lines.push_back("ERROR\t" + std::string(e.what()));
                run.log.Append(lines);
            }
            TellJob(job, "ERROR", e.what());
            ++run.counts.jobs;
            run.counts.failures.emplace_back(job.picturePath, e.what());
        }
        UnattendedUiServices::SetMessageLog(nullptr);
        run.log.Release();
        if (begun) TouchJobRun();
        if (BusyState != 0) EndTask();
        if (endRun) {
            endedByLine = true;
            break;
        }
    }
    file.close();
    if (BusyState != 0) EndTask();
    if (endedByLine) {
        // The line that ended the run is shown field by field.
        LangMsgBox(JobInvalidDataMessage(path, fields), mb::Exclamation);
        return 1;
    }
    const std::string summary = JobRunSummary(run.counts);
    if (run.counts.jobs == 0) {
        // A file without a single job (empty, or only a header).
        LangMsgBox(summary + ": " + PathShown(path), mb::Exclamation);
        return 1;
    }
    if (!run.counts.failures.empty() || !run.counts.failedBefore.empty() || !run.counts.leftAlone.empty()) {
        // The closing message names the failed jobs and why.
        LangMsgBox(summary, mb::Exclamation);
        return 1;
    }
    std::fprintf(stderr, "%s: %s\n", LangToUtf8(AppTitle).c_str(), LangToUtf8(summary).c_str());
    std::fflush(stderr);
    if (host.clearStatus) host.clearStatus();
    if (host.setCaption) host.setCaption("Job completed - shutting down");
    return 0;
}

}  // namespace vantrel
