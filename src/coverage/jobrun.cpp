// The run a job file's processes belong to: the scheduler's, the one VANTREL_RUN names, or the
// launch kept in the run file beside the job file.
#include "coverage/jobrun.h"

#include <QDateTime>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "core/helpers.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"

namespace vantrel {

// A record lock of len bytes from start (len 0: to the end of the file, and past it).
struct flock RecordLock(short type, off_t start, off_t len) {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = len;
    return lock;
}

std::string ReadWholeFd(int fd) {
    std::string text;
    char buf[4096];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        at += n;
    }
    return text;
}

std::string SlurmRunName(const char* arrayJobId, const char* jobId, const char* stepId) {
    if (arrayJobId && *arrayJobId) return std::string("slurm ") + arrayJobId;
    // Every srun of one allocation (salloc, or a batch script's steps) has the same job id: the
    // step tells them apart.
    if (jobId && *jobId && stepId && *stepId) return std::string("slurm ") + jobId + "." + stepId;
    return {};
}

namespace {

// A lock on one byte of fd: F_RDLCK, F_WRLCK or F_UNLCK; wait for it or not. 0 or the errno.
int LockByte(int fd, short type, off_t at, bool wait) {
    struct flock lock = RecordLock(type, at, 1);
#ifdef F_OFD_SETLK
    const int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
#else
    const int cmd = wait ? F_SETLKW : F_SETLK;
#endif
    for (;;) {
        if (::fcntl(fd, cmd, &lock) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// True when another open file holds a lock on byte at of fd.
bool ByteHeldElsewhere(int fd, off_t at) {
    struct flock probe = RecordLock(F_WRLCK, at, 1);
#ifdef F_OFD_GETLK
    if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
#else
    if (::fcntl(fd, F_GETLK, &probe) != 0) return false;
#endif
    return probe.l_type != F_UNLCK;
}

}  // namespace

std::string JobOwnRunName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::strcpy(host, "localhost");
    return std::string(host) + " " + std::to_string(::getpid()) + " " +
           QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy HH:mm:ss.zzz")).toStdString();
}

std::string JobExplicitRunName(const char* text) {
    if (!text) return {};
    std::string name = text;
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    const size_t a = name.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return name.substr(a, name.find_last_not_of(' ') - a + 1);
}

namespace {

// VANTREL_CLOCK_MS when it holds a whole number.
std::optional<int64_t> ClockOverride() {
    const char* text = std::getenv("VANTREL_CLOCK_MS");
    if (!text || !*text || std::strlen(text) > 18) return std::nullopt;
    if (std::string(text).find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(text);
}

}  // namespace

int64_t JobClockMs() {
    if (const std::optional<int64_t> fixed = ClockOverride()) return *fixed;
    return QDateTime::currentMSecsSinceEpoch();
}

int64_t JobProcessStartMs() {
    if (const std::optional<int64_t> fixed = ClockOverride()) return *fixed;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    // Field 22 of /proc/self/stat: the start in clock ticks after the boot; the clock that counts
    // from the boot gives how long ago that was.
    std::string stat;
    if (QFile f(QStringLiteral("/proc/self/stat")); f.open(QIODevice::ReadOnly)) stat = f.readAll().toStdString();
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return now;
    const std::vector<std::string> fields = SplitText(stat.substr(close + 2), " ");
    // After the name: state is field 3, so the start (field 22) is the 20th.
    const long ticks = ::sysconf(_SC_CLK_TCK);
    struct timespec boot;
    if (fields.size() < 20 || ticks <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return now;
    const double startS = std::strtod(fields[19].c_str(), nullptr) / static_cast<double>(ticks);
    const double agoMs = (static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9 - startS) * 1000.0;
    if (!(agoMs >= 0) || agoMs > 1e12) return now;
    return now - static_cast<int64_t>(agoMs);
}

std::string JobRunRecordText(const std::vector<JobRunRecord>& records) {
    std::string text;
    for (const JobRunRecord& r : records)
        text += std::to_string(r.slot) + "\t" + (r.told ? "L" : "G") + "\t" + r.launcher + "\t" +
                std::to_string(r.touchedMs) + "\t" + r.name + "\n";
    return text;
}

std::vector<JobRunRecord> ReadJobRunRecords(const std::string& text) {
    auto whole = [](const std::string& t, int64_t& n) {
        if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
        n = std::stoll(t);
        return true;
    };
    std::vector<JobRunRecord> records;
    for (const std::string& line : SplitText(text, "\n")) {
        const std::vector<std::string> f = SplitText(line, "\t");
        int64_t slot = 0, touched = 0;
        if (f.size() != 5 || !whole(f[0], slot) || slot > 4096 || (f[1] != "L" && f[1] != "G") || f[2].empty() ||
            !whole(f[3], touched) || f[4].empty())
            continue;
        if (std::any_of(records.begin(), records.end(), [&](const JobRunRecord& r) { return r.slot == slot; })) continue;
        records.push_back({static_cast<int>(slot), f[1] == "L", f[2], touched, f[4]});
    }
    return records;
}

bool JobTouchCounts(int64_t touchedMs, int64_t nowMs) { return touchedMs <= nowMs + kJobRunGraceMs; }

std::vector<std::string> JobLauncherChain(const std::string& key) { return SplitText(key, ","); }

JobRunMeeting JoinsJobRun(const JobRunRecord& record, const JobLauncher& launcher, bool memberRunning, int64_t startMs,
                          int64_t nowMs) {
    const std::vector<std::string> mine = JobLauncherChain(launcher.key), theirs = JobLauncherChain(record.launcher);
    for (size_t i = 0; i < mine.size(); ++i) {
        const auto at = std::find(theirs.begin(), theirs.end(), mine[i]);
        if (at == theirs.end()) continue;
        // The nearest process both come from. Above the run's launcher (a run of several members
        // keeps only it) no launch of the run is.
        JobRunMeeting m;
        m.at = static_cast<int>(i);
        m.told = (at + 1 != theirs.end() || record.told) && (i + 1 != mine.size() || launcher.told);
        const bool counts = JobTouchCounts(record.touchedMs, nowMs);
        // One that tells no launch apart: the grace decides.
        if (!m.told) return memberRunning || (counts && startMs <= record.touchedMs + kJobRunGraceMs) ? m : JobRunMeeting{};
        // A run of one member so far: a process that starts them one after the other (parallel
        // --delay, a script's loop) is told from one that starts a launch now and then (a
        // scheduler's daemon, a notebook's kernel) by the time between.
        if (theirs.size() == 1 || memberRunning || (counts && startMs <= record.touchedMs + kJobRunLinkMs)) return m;
        return {};
    }
    return {};
}

namespace {

// What /proc tells of a process.
struct ProcFacts {
    bool known = false;
    int64_t ppid = 0, pgid = 0, sid = 0;
    std::string comm, startTicks;
};

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "re")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() < 65536) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

ProcFacts Proc(int64_t pid) {
    ProcFacts p;
    const std::string stat = ReadSmallFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return p;
    p.comm = stat.substr(open + 1, close - open - 1);
    // After the name: state, ppid, pgrp, ... the start is field 22 of the line, the 20th here.
    const std::vector<std::string> f = SplitText(stat.substr(close + 2), " ");
    if (f.size() < 20) return p;
    p.ppid = std::strtoll(f[1].c_str(), nullptr, 10);
    p.pgid = std::strtoll(f[2].c_str(), nullptr, 10);
    p.sid = std::strtoll(f[3].c_str(), nullptr, 10);
    p.startTicks = f[19];
    p.known = true;
    return p;
}

// How many running processes of each parent there are, by the parent and the child's name: what
// /proc shows of every process this user can see.
std::map<std::pair<int64_t, std::string>, int> ChildrenByName() {
    std::map<std::pair<int64_t, std::string>, int> count;
    if (DIR* dir = ::opendir("/proc")) {
        while (const struct dirent* e = ::readdir(dir)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
            const ProcFacts p = Proc(std::strtoll(e->d_name, nullptr, 10));
            if (p.known) ++count[{p.ppid, p.comm}];
        }
        ::closedir(dir);
    }
    return count;
}

std::vector<std::string> ProcArguments(int64_t pid) {
    std::vector<std::string> args;
    const std::string text = ReadSmallFile("/proc/" + std::to_string(pid) + "/cmdline");
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\0', at);
        args.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return args;
}

bool IsShell(const std::string& comm) {
    static const char* const kShells[] = {"sh", "bash", "dash", "zsh", "ksh", "ksh93", "mksh", "pdksh", "ash",
                                          "busybox", "yash", "posh", "fish", "tcsh", "csh"};
    return std::any_of(std::begin(kShells), std::end(kShells), [&](const char* s) { return comm == s; });
}

std::string HostName() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !*host) std::strcpy(host, "localhost");
    std::string h = host;
    for (char& c : h)
        if (c == '\t' || c == ' ' || c == '\n' || c == '\r' || c == ',') c = '_';
    return h;
}

std::string BootId() {
    std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
    id = id.substr(0, id.find_first_of("\r\n -"));
    return id.empty() ? std::string("boot") : id;
}

std::string LauncherKey(int64_t pid, const std::string& startTicks) {
    return HostName() + " " + BootId() + " " + std::to_string(pid) + " " + startTicks;
}

// True when the key names a process of this host and boot, which /proc can tell of.
bool LauncherOfThisHost(const std::string& key) {
    const std::vector<std::string> f = SplitText(key, " ");
    return f.size() == 4 && f[0] == HostName() && f[1] == BootId();
}

// False when the key names a process of this host and boot that has ended (its pid gone or
// reused); true when it still runs or lives elsewhere.
bool LauncherMayRun(const std::string& key) {
    if (!LauncherOfThisHost(key)) return true;
    const std::vector<std::string> f = SplitText(key, " ");
    const ProcFacts p = Proc(std::strtoll(f[2].c_str(), nullptr, 10));
    return p.known && p.startTicks == f[3];
}

}  // namespace

bool InteractiveShellArguments(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    if (!args[0].empty() && args[0][0] == '-') return true;  // a login shell
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") return i + 1 >= args.size();
        if (a.size() < 2 || a[0] != '-' || a[1] == '-') {
            if (a.rfind("--", 0) == 0) continue;  // a long option (--norc, --login)
            return false;                          // a script of its own
        }
        if (a.find('c') != std::string::npos) return false;  // -c: one command line
        if (a.find('i') != std::string::npos || a.find('s') != std::string::npos) return true;
    }
    return true;  // no script: commands read from the terminal
}

namespace {

// Programs that put themselves in a process group of their own, as a shell with job control
// puts each of its commands.
bool MakesItsOwnGroup(const std::string& comm) { return comm == "timeout" || comm == "setsid"; }

}  // namespace

JobLauncher FindJobLauncher() {
    int64_t child = ::getpid();
    ProcFacts below = Proc(child);
    int64_t pid = ::getppid();
    ProcFacts p = Proc(pid);
    JobLauncher l;
    const std::map<std::pair<int64_t, std::string>, int> children = ChildrenByName();
    // Every process above this one, whatever it does: which of them launched the run is told by
    // where the chains of the run's members meet (JoinsJobRun).
    for (int depth = 0; depth < kJobLauncherDepth && p.known && pid > 1; ++depth) {
        l.key += (l.key.empty() ? "" : ",") + LauncherKey(pid, p.startTicks);
        // An interactive shell, or one with job control (each command in a process group of its
        // own, which the command did not make itself), keeps no launch apart from the next, as a
        // process manager (init, systemd) does not: the chain ends there.
        const bool shell = IsShell(p.comm);
        const bool interactive = shell && InteractiveShellArguments(ProcArguments(pid));
        const bool ownGroup = below.known && below.pgid == child && p.pgid != child;
        const bool jobControl = shell && ownGroup && below.sid != child && !MakesItsOwnGroup(below.comm);
        if (interactive || jobControl || p.comm == "systemd" || p.comm == "init") return l;
        // One that runs several processes like the one on this line at once (a loop's background
        // commands, parallel's jobs) is a launcher: a launch of its own, whatever is above it.
        const auto like = children.find({pid, below.comm});
        if (like != children.end() && like->second >= 2) {
            l.told = true;
            return l;
        }
        child = pid;
        below = p;
        pid = p.ppid;
        p = Proc(pid);
    }
    if (!p.known || pid <= 1) {
        l.key += (l.key.empty() ? "" : ",") + HostName() + " " + BootId() + " 1 0";
        return l;
    }
    l.told = true;
    return l;
}

namespace {

// Writes the records over the whole file; 0 or the errno.
int WriteRunRecords(int fd, const std::vector<JobRunRecord>& records) {
    const std::string text = JobRunRecordText(records);
    if (::ftruncate(fd, 0) != 0) return errno;
    if (!text.empty() && ::pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
        return errno ? errno : EIO;
    return 0;
}

// The byte the members of a run hold.
off_t MemberByte(int slot) { return 1 + static_cast<off_t>(slot); }

// The most runs a file keeps: the ones touched last stay.
constexpr size_t kRunsKept = 64;
// A run of a launcher on another host (whose end this one cannot see), untouched this long, is
// over.
constexpr int64_t kForeignRunKeptMs = 86400000;

}  // namespace

bool JobRunOver(const JobRunRecord& record, int64_t nowMs) {
    if (!JobTouchCounts(record.touchedMs, nowMs)) return true;
    const std::vector<std::string> chain = JobLauncherChain(record.launcher);
    for (size_t i = 0; i < chain.size(); ++i) {
        // The last one, where it tells no launch apart, keeps the run for the grace; those of a
        // run of one member for the time a process may join there.
        if (i + 1 == chain.size() && !record.told) {
            if (nowMs <= record.touchedMs + kJobRunGraceMs) return false;
            continue;
        }
        if (chain.size() > 1 && nowMs > record.touchedMs + kJobRunLinkMs) continue;
        if (LauncherOfThisHost(chain[i]) ? LauncherMayRun(chain[i]) : nowMs - record.touchedMs <= kForeignRunKeptMs)
            return false;
    }
    return true;
}

JobRunFile::~JobRunFile() {
    if (fd_ >= 0) ::close(fd_);  // as a killed member: its last touch stays
}

bool JobRunFile::Join(const std::string& path, const JobLauncher& launcher, int64_t startMs, int64_t nowMs,
                      const std::string& ownName, std::string& why) {
    Leave(nowMs);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = SystemErrorText(errno);
        return false;
    }
    int error = LockByte(fd, F_WRLCK, 0, true);
    if (error == 0) {
        std::vector<JobRunRecord> records = ReadJobRunRecords(ReadWholeFd(fd));
        std::vector<bool> running;
        for (const JobRunRecord& r : records) running.push_back(ByteHeldElsewhere(fd, MemberByte(r.slot)));
        // The run met nearest above this process.
        int joined = -1;
        JobRunMeeting meeting;
        for (size_t i = 0; i < records.size(); ++i) {
            const JobRunMeeting m = JoinsJobRun(records[i], launcher, running[i], startMs, nowMs);
            if (m && (joined < 0 || m.at < meeting.at)) {
                joined = static_cast<int>(i);
                meeting = m;
            }
        }
        // The runs no process can join any more, with no member running, are dropped.
        std::vector<JobRunRecord> kept;
        for (size_t i = 0; i < records.size(); ++i)
            if (static_cast<int>(i) == joined || running[i] || !JobRunOver(records[i], nowMs)) kept.push_back(records[i]);
        JobRunRecord mine;
        if (joined >= 0) {
            const int slot = records[static_cast<size_t>(joined)].slot;
            auto it = std::find_if(kept.begin(), kept.end(), [slot](const JobRunRecord& r) { return r.slot == slot; });
            if (!JobTouchCounts(it->touchedMs, nowMs) || it->touchedMs < nowMs) it->touchedMs = nowMs;
            // Two members: the process they both come from is the run's launcher.
            it->launcher = JobLauncherChain(launcher.key)[static_cast<size_t>(meeting.at)];
            it->told = meeting.told;
            mine = *it;
        } else {
            mine = {0, launcher.told, launcher.key, nowMs, ownName};
            while (std::any_of(kept.begin(), kept.end(), [&](const JobRunRecord& r) { return r.slot == mine.slot; }))
                ++mine.slot;
            kept.push_back(mine);
        }
        if (kept.size() > kRunsKept) {
            std::stable_sort(kept.begin(), kept.end(),
                             [](const JobRunRecord& a, const JobRunRecord& b) { return a.touchedMs > b.touchedMs; });
            auto mineAt =
                std::find_if(kept.begin(), kept.end(), [&](const JobRunRecord& r) { return r.slot == mine.slot; });
            if (mineAt - kept.begin() >= static_cast<std::ptrdiff_t>(kRunsKept))
                std::iter_swap(mineAt, kept.begin() + static_cast<std::ptrdiff_t>(kRunsKept) - 1);
            kept.resize(kRunsKept);
        }
        error = WriteRunRecords(fd, kept);
        if (error == 0) error = LockByte(fd, F_RDLCK, MemberByte(mine.slot), false);
        if (error == 0) {
            LockByte(fd, F_UNLCK, 0, false);
            fd_ = fd;
            slot_ = mine.slot;
            name_ = mine.name;
            return true;
        }
    }
    why = SystemErrorText(error);
    ::close(fd);
    return false;
}

void JobRunFile::Touch(int64_t nowMs) {
    if (fd_ < 0 || LockByte(fd_, F_WRLCK, 0, true) != 0) return;
    std::vector<JobRunRecord> records = ReadJobRunRecords(ReadWholeFd(fd_));
    // The record of this run, while a member holds it; one made anew meanwhile is left alone.
    for (JobRunRecord& r : records) {
        if (r.slot != slot_ || r.name != name_) continue;
        // A touch from a clock ahead is no touch: it is not kept.
        if (!JobTouchCounts(r.touchedMs, nowMs) || r.touchedMs < nowMs) {
            r.touchedMs = nowMs;
            WriteRunRecords(fd_, records);
        }
        break;
    }
    LockByte(fd_, F_UNLCK, 0, false);
}

void JobRunFile::Leave(int64_t nowMs) {
    if (fd_ < 0) return;
    Touch(nowMs);
    ::close(fd_);  // byte 1 goes with it
    fd_ = -1;
}

namespace {

// The membership of this process's run when a run file keeps it.
JobRunFile& TheRunFile() {
    static JobRunFile file;
    return file;
}

}  // namespace

void TouchJobRun() { TheRunFile().Touch(JobClockMs()); }

namespace {

JobRunKind& KindNow() {
    static JobRunKind kind = JobRunKind::Own;
    return kind;
}

}  // namespace

JobRunKind JobRunKindNow() { return KindNow(); }

std::string JobNewRunWay(JobRunKind kind) {
    switch (kind) {
        case JobRunKind::SlurmArray:
            return "a new sbatch";
        case JobRunKind::SlurmStep:
            return "a new srun step";
        case JobRunKind::Named:
            return "another VANTREL_RUN";
        case JobRunKind::Launch:
            return "a new launch (or another VANTREL_RUN)";
        case JobRunKind::Own:
            break;
    }
    return "a new process";
}

std::string JobRunName(const std::string& jobFilePath, std::string* notice) {
    static std::string why;
    static const std::string name = [&jobFilePath] {
        const char* array = std::getenv("SLURM_ARRAY_JOB_ID");
        std::string n = SlurmRunName(array, std::getenv("SLURM_JOB_ID"), std::getenv("SLURM_STEP_ID"));
        KindNow() = array && *array ? JobRunKind::SlurmArray : JobRunKind::SlurmStep;
        if (n.empty()) {
            n = JobExplicitRunName(std::getenv("VANTREL_RUN"));
            KindNow() = JobRunKind::Named;
        }
        if (n.empty()) {
            const std::string path = jobFilePath + ".run";
            std::string cause;
            KindNow() = JobRunKind::Launch;
            if (TheRunFile().Join(path, FindJobLauncher(), JobProcessStartMs(), JobClockMs(), JobOwnRunName(), cause))
                n = TheRunFile().Name();
            else
                why = PathShown(path) + ": " + cause;
        }
        if (n.empty()) {
            n = JobOwnRunName();
            KindNow() = JobRunKind::Own;
        }
        return n;
    }();
    if (notice) {
        *notice = why;
        why.clear();  // said once
    }
    return name;
}

}  // namespace vantrel
