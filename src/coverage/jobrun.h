#pragma once
// The run of a job file: the processes of one launch share it, and a job that failed in a run is
// not begun again in it. The scheduler's job (Slurm), the name VANTREL_RUN gives, or the launch
// kept in "<job file>.run" beside the job file tell the run.
#include <fcntl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// A record lock of len bytes from start (len 0: to the end of the file, and past it).
struct flock RecordLock(short type, off_t start, off_t len);
// The whole content of the open file fd, read from its start.
std::string ReadWholeFd(int fd);

// The name of the run this process belongs to: the processes of one launch share it, and a failed
// job is begun at most once a run. In this order:
// - under Slurm, in an array, the array's job id (SLURM_ARRAY_JOB_ID): "slurm 1234"; outside an
//   array, within a step (srun), the job id and the step (SLURM_JOB_ID, SLURM_STEP_ID): "slurm
//   1234.0", so that each srun of one allocation is a run of its own;
// - else the run the user names in the environment variable VANTREL_RUN (JobExplicitRunName);
// - else the run of this process's launch kept in "<job file>.run" beside the job file
//   (JobRunFile): the launcher is the process the run's members come from, passed over whatever
//   only runs one of them and waits (a wrapper script, a forked subshell, a runner, timeout), so
//   every process one launcher starts is one run however far apart they start, and another
//   launcher's processes, however soon after, are another run; where no launcher can be told (a
//   process started by an interactive shell), a process joins a run of the same shell while a
//   member still runs, or when it started at most kJobRunGraceMs after the run's last touch;
// - else (that file cannot be made or locked) the process is a run of its own, and *notice (when
//   given) gets why, once: "<job file>.run: Permissão negada".
// Fixed on the first call.
std::string JobRunName(const std::string& jobFilePath, std::string* notice = nullptr);
// What kind of run JobRunName gave, and how a new one of that kind starts (for the summary of a
// job found failed in the run): "a new sbatch" (a Slurm array), "a new srun step" (a step),
// "another VANTREL_RUN" (a named run), "a new launch (or another VANTREL_RUN)" (a launch kept in
// the run file), "a new process" (a run of its own).
enum class JobRunKind { SlurmArray, SlurmStep, Named, Launch, Own };
JobRunKind JobRunKindNow();
std::string JobNewRunWay(JobRunKind kind);
// The Slurm part of it: "slurm " + the array's job id; else, with a step, + the job id, "." and
// the step; "" outside Slurm and for a job without a step outside an array (a batch script
// running the program itself is then told by its launcher, the script).
std::string SlurmRunName(const char* arrayJobId, const char* jobId, const char* stepId = nullptr);
// The run named by VANTREL_RUN's text: blanks at its ends dropped, a TAB, CR, LF or other control
// character a blank (the name goes on a log line); "" when unset or blank.
std::string JobExplicitRunName(const char* text);
// A new run's own name: host, process id and the time, "host 4321 12-17-2026 21:40:35.123".
std::string JobOwnRunName();
// The clock the run file is kept by, ms since the epoch: the system's, or, when the environment
// variable VANTREL_CLOCK_MS holds a whole number, that number (the start of this process and
// every moment of its run, for tests that need processes seconds apart without waiting).
int64_t JobClockMs();
// When this process started, in ms since the epoch (the kernel's start of the process, so that a
// process that took long to load still counts from when its launcher started it); the time of
// the call where the system does not tell; VANTREL_CLOCK_MS when it is set.
int64_t JobProcessStartMs();

// The processes above this one, as the run file knows them.
struct JobLauncher {
    // Its parent, the parent's parent, and so on, joined by ",", each "<host> <boot id> <pid>
    // <start in clock ticks after the boot>": one process of one boot of one host, never the same
    // for a later process however its pid is reused.
    std::string key;
    // True when the last of them tells its launches apart. False where the chain ends at a shell
    // that puts each command in a process group of its own (an interactive shell, set -m) or at
    // init: a run met there is told by the grace.
    bool told = false;
};
// The processes above this one, up to the first that tells no launch apart (an interactive
// shell, a shell with job control, init or systemd), the first that runs several processes like
// the one below it on the line at once (the same name: a loop's background commands, parallel's
// jobs, forked subshells), or kJobLauncherDepth of them, whatever they are: which of them
// launched the run is told by where the members' chains meet (JoinsJobRun), not by what they are
// called.
JobLauncher FindJobLauncher();
constexpr int kJobLauncherDepth = 16;
// The processes of a launcher's key (or of a record's), nearest first.
std::vector<std::string> JobLauncherChain(const std::string& key);
// Whether a shell's arguments (argv[0] first) make it read commands from its terminal: a login
// shell ("-bash"), -i or -s, or no script and no -c.
bool InteractiveShellArguments(const std::vector<std::string>& args);

// How long a run outlives its last touch for a process that starts later, where no launcher
// can be told: long enough for a shell loop to start its next process on a busy machine.
constexpr int64_t kJobRunGraceMs = 5000;
// How long a run of one member so far outlives its last touch (the member ended) for a process
// that meets it: long enough for a launcher's spacing of its starts, or a loop's next try.
constexpr int64_t kJobRunLinkMs = 60000;

// One run kept in "<job file>.run": a line "<slot> TAB <L|G> TAB <processes> TAB <last touch, ms
// since the epoch> TAB <name>" LF. The processes: those above the run's first member, as its
// JobLauncher key, until a second member joins; from then on the one both come from, the run's
// launcher. L: the last of them tells its launches apart, G: the grace decides there. The
// members of a run hold byte 1 + slot of the file shared.
struct JobRunRecord {
    int slot = 0;
    bool told = false;
    std::string launcher;
    int64_t touchedMs = 0;
    std::string name;
};
std::string JobRunRecordText(const std::vector<JobRunRecord>& records);
// The records of a run file's text; lines that are no record (an older file's) are left out.
std::vector<JobRunRecord> ReadJobRunRecords(const std::string& text);
// A touch counts unless it lies beyond now plus the grace (made by a machine whose clock is
// ahead): such a touch is no touch.
bool JobTouchCounts(int64_t touchedMs, int64_t nowMs);
// Where a process joins a run: at, the place in its launcher's chain of the nearest process it
// shares with the run (-1: it does not join), and whether that one tells its launches apart.
struct JobRunMeeting {
    int at = -1;
    bool told = false;
    explicit operator bool() const { return at >= 0; }
};
// Whether a process with the launcher chain, started at startMs, joins the run of the record at
// nowMs: the nearest process of its chain the record holds (a run of several members holds only
// its launcher, so a process that comes from above it does not join); where that one tells no
// launch apart (the grace decides), only while a member still runs or with a start at most
// kJobRunGraceMs after the run's last touch (a touch that counts); a run of one member so far,
// only while that member runs or with a start at most kJobRunLinkMs after.
JobRunMeeting JoinsJobRun(const JobRunRecord& record, const JobLauncher& launcher, bool memberRunning, int64_t startMs,
                          int64_t nowMs);
// Whether no process can join the run any more: its touch does not count, and no process of its
// chain still runs (on this host; one of another host for a day after the last touch), and the
// grace of the last one, where it tells no launch apart, has passed.
bool JobRunOver(const JobRunRecord& record, int64_t nowMs);

// This process's membership of a run kept in "<job file>.run". The file is opened and, for as
// long as the process is a member, byte 1 + its run's slot is held shared by it; byte 0 is held
// alone for the moment a member reads or writes the file. Members touch the run when they join,
// after each job and when they leave, so the last touch of a member that was killed stays. A
// run whose launcher has ended (on this host) or whose grace has passed, without a member
// running, is dropped from the file when another process joins.
class JobRunFile {
public:
    JobRunFile() = default;
    // Leaves without a touch, as a member that was killed.
    ~JobRunFile();
    JobRunFile(const JobRunFile&) = delete;
    JobRunFile& operator=(const JobRunFile&) = delete;
    // Joins the run of the launcher in the file at path, or begins one named ownName; startMs:
    // when this process started, nowMs: the time now (both ms since the epoch). False, with why
    // (the system's reason), when the file cannot be made, read, written or locked. The file is
    // made with the user's umask (0666 less it), so a group's folder stays the group's.
    bool Join(const std::string& path, const JobLauncher& launcher, int64_t startMs, int64_t nowMs,
              const std::string& ownName, std::string& why);
    const std::string& Name() const { return name_; }
    bool Joined() const { return fd_ >= 0; }
    // The run's last touch becomes nowMs (never earlier than a touch that counts).
    void Touch(int64_t nowMs);
    // Touches the run and leaves it.
    void Leave(int64_t nowMs);

private:
    int fd_ = -1;
    int slot_ = 0;
    std::string name_;
};
// Touches the run of this process when it is kept in a run file (after each job).
void TouchJobRun();

}  // namespace vantrel
