#pragma once
// Batch coverage jobs: a text file named on the command line, one job a line, TAB-separated
// fields 1..25. For each job a one-transmitter network is made in memory, an elevation map around
// the transmitter is extracted from local SRTM tiles (with land cover when a source is given), a
// map picture is composed, the polar coverage (a sector in fields 22..23) or the cartesian one runs,
// and the picture is saved with its side files where field 1 says. Each job appends its stages to a
// log beside its picture (the picture path with "log" for its last three characters). A job whose
// picture is there, or whose log another process holds, is skipped; a log without END, or with
// END but no picture, is moved aside and the job redone, so a file can be run again after an
// interruption and only the missing pictures are made. A log that ends with ERROR is a failed job:
// the processes of the run that failed it (JobRunName) skip it while its cause stays (the inputs
// its LACKS lines name, its line), a later run redoes it once, and so does the next process of
// any run once its cause is gone (JobCauseGone).
//
// Log lines end in CR LF; fields are separated by TAB; stamps are the process id, MM-DD-YYYY and
// HH:MM:SS (24 hours):
//   BEGIN <stamp> / RUN <run name> / LINE <digest of the job's line> / SRTM path <folder> / Landcover path <path> (land cover only) /
//   ELEVATION File=<n> [SRTM=<n>] Used=<n> / Landcover test <class name> / COMPUTE_COV <stamp> /
//   SAVE_PIC <stamp> / END <stamp>; a job given up after BEGIN ends with ERROR <reason>, after
//   a LACKS <input> <its state then> line for each input it lacked (a tile, an antenna pattern). A map
//   with cells left without data inside tiles that are there (voids) logs, after the SRTM path,
//   WARNING cells without data: <tile> (<n> cells), ... and the job goes on; only tiles that are
//   missing or refused give the job up. A log moved aside starts the new one with RESTART <stamp>
//   <name it was moved to>; a message shown while the job runs is a MESSAGE <text> line.
// Numbers after "File=", "SRTM=" and "Used=" carry up to 7 significant digits, with a blank in
// front when not negative.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coverage/jobrun.h"
#include "terrain/voidcells.h"

class QDateTime;

namespace vantrel {

class ElevationGrid;
struct MapCornersRecord;

// One job line interpreted. Numbers are read from their fields with "," taken as "."; a field
// without a leading number reads 0. Paths use "/" ("\" in the file reads as "/").
struct CoverageJob {
    std::array<std::string, 26> fields;  // 1..25 as read (element 0 unused)
    std::string picturePath;    // field 1, completed with the job file's folder when it has none
    std::string logPath;        // picturePath minus its last 3 characters + "log"; "" when too short
    float thresholdDbm = 0;     // -field 2
    std::string antenna;        // field 3, antenna pattern file
    float antAztDeg = 0;        // field 4
    float antElvDeg = 0;        // field 5
    float txHeightM = 0;        // field 6
    float groundElevM = 0;      // field 7
    float mobileHeightM = 0;    // field 8
    float freqMHz = 0;          // field 9
    float lat = 0;              // field 10, degrees north
    float lon = 0;              // field 11, degrees east
    int32_t resolutionM = 0;    // field 12 rounded halves to even (0 when beyond 16 bits)
    bool resolutionOverflow = false;  // field 12 does not fit 16 bits
    float rangeKm = 0;          // field 13
    int32_t fillColour = 0;     // field 14 as hexadecimal, red + 256 green + 65536 blue
    std::string srtmFolder;     // field 15
    std::string landCoverPath;  // field 16, a folder gets a final "/"; "" for no land cover
    float powerW = 0;           // field 17; 0 or less: none given
    std::string landHeightPath; // field 18; "" keeps the current one
    float pctSituations = 0;    // field 19; 0 or less keeps the default
    std::string colourFile;     // field 20, completed with the program folder; "" single colour
    bool levelWidthGiven = false;  // field 21 not empty
    float levelWidthDb = 0;     // field 21
    float aztMinDeg = 0;        // field 22
    float aztMaxDeg = 0;        // field 23; above 0: polar coverage
    int32_t twoRayMode = 0;     // field 24, 0..2
};

// Interprets fields 1..25 (fields[i] for i = 1..25; missing ones read as empty) of a job file at
// jobFilePath; programFolder (with its final "/") completes a colour file without folder.
CoverageJob ReadCoverageJob(const std::vector<std::string>& fields, const std::string& jobFilePath,
                            const std::string& programFolder);

// Upper grid bound n of a map mapSizeKm wide at resolutionM metres a step: (mapSizeKm 1000 /
// resolutionM - 1) rounded halves to even; -1 for a resolution of 0 or less, a result that is no
// number or one beyond 32 bits.
int32_t JobGridUpperBound(float mapSizeKm, int32_t resolutionM);
// Grids the jobs accept: upper bounds 1 .. 11999.
constexpr int32_t kJobGridMax = 11999;
// Azimuth step of the polar coverage, degrees: 360 / (n pi) in double precision stored as single,
// so neighbouring radials are one grid step apart half a map width from the centre.
float JobAzimuthStep(int32_t upperBound);
// A sector the jobs accept: end at most 360, not before the start, and at least one step wide.
bool JobSectorValid(float aztMinDeg, float aztMaxDeg, float aztIncDeg);

// The stamp of a log line: pid, TAB, MM-DD-YYYY, TAB, HH:MM:SS.
std::string JobLogStamp(int64_t pid, const QDateTime& when);
// A log number: up to 7 significant digits, "." as separator, a blank in front when not negative.
std::string JobLogNumber(float value);
// The ELEVATION line: the given elevation, the map's (when the centre lies on the map) and the
// one used.
std::string JobElevationLine(float givenM, bool onMap, float mapM, float usedM);
// The warning of a run that ended with a job not done: the invalid-data text, CR LF, the job file,
// then CR LF, "01 - " field 1, ... CR LF, "25 - " field 25 of the last line read (language text).
std::string JobInvalidDataMessage(const std::string& jobFilePath, const std::vector<std::string>& fields);

// The cells of a grid still holding noData, counted per one-degree SRTM tile under them (by the
// cell's position between the map's corners), tiles in the order met from the south-west.
using JobTileCells = TileCells;
// The grid's cells without data (its void mask) by tile (terrain/voidcells.h).
std::vector<JobTileCells> JobCellsWithoutData(const ElevationGrid& grid, const MapCornersRecord& corners);
// The text of the WARNING line: "cells without data: S23W044 (400 cells), ..."; "" for no tile.
std::string JobCellsWithoutDataText(const std::vector<JobTileCells>& tiles);

// What a run that read its job file to the end did and found, for its summary line. Every job of
// the file falls in one of the five counts.
struct JobRunCounts {
    int jobs = 0;        // lines that name a job (a position and a positive resolution)
    int doneHere = 0;    // ended here
    int doneBefore = 0;  // found done (by an earlier run, or by another process of this one)
    int elsewhere = 0;   // held by another process sharing the file
    std::vector<std::pair<std::string, std::string>> failures;      // failed here: picture path, ERROR text
    std::vector<std::pair<std::string, std::string>> failedBefore;  // found failed in this run
    std::vector<std::pair<std::string, std::string>> leftAlone;     // logs left as they are: picture path, why
    std::string run;     // the run of this process (JobRunName), named beside the failed before
    std::string newRun;  // how a new run starts (JobNewRunWay); "" for a launch's
};
// A picture's file name cut to a readable length (language text): long ones keep their start and
// their end around "...".
std::string JobShortName(const std::string& picturePath);
// "9 jobs: 3 done here, 4 done before, 1 failed here: j4.png (missing tiles S24W044), 1 run by
// another process" (language text): the counts that are not 0, in that order, "failed before"
// after "failed here"; at most eight failures are named, the rest counted. With failed before, the
// line ends with the run that failed them and how a new one starts: "; failed before in run
// slurm 4242: a new launch (or another VANTREL_RUN) is a new run and begins them again". "0 jobs:
// nenhum trabalho" for a file without a job.
std::string JobRunSummary(const JobRunCounts& counts);

// True when a log's text holds its job's "END" line.
bool JobLogHasEnd(const std::string& logText);
// The text of a log's last line when that is an "ERROR" line (the reason the job was given up);
// nullopt when the log does not end with ERROR.
std::optional<std::string> JobLogError(const std::string& logText);
// The run a log's job was begun in: the text of its "RUN" line ("" when it has none).
std::string JobLogRun(const std::string& logText);
// The digest of a job's line as read (fields 1 to 25), for its log's "LINE" line: 16 hexadecimal
// digits.
std::string JobLineDigest(const CoverageJob& job);
// A "LACKS" line of a failed job's log: what it lacked ("tile S23W043") and the state of it then
// (SrtmTileState; "none" for no file).
std::string JobLacksLine(const std::string& what, const std::string& state);
// Whether the cause of the failed job of a log is gone for job: the log's "LINE" names another
// line, or every input its "LACKS" lines name is there now, readable, and not as it was then. A
// log without either (an older one, a failure of no input) keeps its cause.
bool JobCauseGone(const std::string& logText, const CoverageJob& job);

// What claiming a job's log came to.
enum class JobClaim {
    Claimed,    // the log is new: the job is ours
    Restarted,  // a log without "END" whose lock was free (a run that stopped) was moved aside
                // (log path + ".1", ".2", ...); the new log starts with "RESTART", stamp, the
                // name it was moved to; the job is ours
    Done,       // the log holds "END" (and the picture, when one is named, is there): the job was done
    FailedHere, // the log ends with "ERROR" and names this run: the job failed in this run and is
                // not tried again in it (why gets the ERROR text); a log that ends with ERROR and
                // names another run (or none) is moved aside and Restarted: a new run redoes it once
    Busy,       // the log is locked and not settled (SettledJobLog): another process runs the
                // job; a settled log (done, or failed in this run) read while another process
                // holds it for its own look gives Done or FailedHere all the same
    Failed,     // the log cannot be made (why says the system's reason)
    LeftAlone,  // a log to redo that can neither be moved aside nor written anew (a teammate's
                // in a folder with the sticky bit, made under a umask of 022): left as it is, why
                // says so with the system's reason and the log's owner ("cannot be moved aside
                // nor written: Operation not permitted, owner ana"); no failure of the job
};
// Whether the cause of a failed job, as its log's text names it, is gone (JobCauseGone).
using JobCauseCheck = std::function<bool(const std::string& logText)>;
// A log this user may not write (a teammate's, made before the group could write it) is judged
// from a read-only open like any other: Done, FailedHere or Busy; one to redo is moved aside all
// the same (that takes the folder, not the file). New logs take the user's umask (0666 less it).
class JobLog;
// How a log is locked: takes a write lock on the whole open file fd and returns 0, or the errno of
// the refusal (EAGAIN or EACCES when another holds it; ENOLCK, EOPNOTSUPP, ENOSYS when the file
// system takes no record locks, and the job then goes on unlocked). Record locks of the open file
// by default; a test puts a refusing one in place. nullptr restores the default; the one before
// is returned.
using JobLockFunction = int (*)(int fd);
JobLockFunction SetJobLockFunction(JobLockFunction fn);
// Claims the job of the log at path: creates it (exclusively) holding firstLine and locks it, so
// that of several processes on one job file exactly one runs each job. log holds it when the
// result is Claimed or Restarted. With picturePath, a finished log whose picture is not there is
// an interrupted job too (moved aside and Restarted). run names this process's run (JobRunName);
// firstLine should carry it on a "RUN" line.
// A log that ends with ERROR and names this run whose cause is gone (causeGone says so of its
// text) is moved aside and Restarted like one of another run. Where the log cannot be moved
// aside (a folder with the sticky bit and a teammate's log), its lines are copied aside (the
// name a move would give) and the log is written anew in place; where it cannot be written
// either, the result is LeftAlone.
JobClaim ClaimJobLog(const std::string& path, const std::string& firstLine, JobLog& log, std::string& why,
                     const std::string& picturePath = {}, const std::string& run = {},
                     const JobCauseCheck& causeGone = {});

// A job's log held open, with a write lock on it, while this process runs the job: other
// processes running the same job file see the job is taken. Released (closed) at the end.
class JobLog {
public:
    JobLog() = default;
    ~JobLog();
    JobLog(const JobLog&) = delete;
    JobLog& operator=(const JobLog&) = delete;
    // Appends lines, each ended by CR LF; false when the log is not held or cannot be written.
    bool Append(const std::vector<std::string>& lines);
    bool Held() const { return fd_ >= 0; }
    // Held without a lock: the log's file system refuses record locks, so other processes
    // cannot see that this one runs the job.
    bool Unlocked() const { return fd_ >= 0 && unlocked_; }
    void Release();

private:
    friend JobClaim ClaimJobLog(const std::string&, const std::string&, JobLog&, std::string&, const std::string&,
                                const std::string&, const JobCauseCheck&);
    int fd_ = -1;
    bool unlocked_ = false;
    std::string path_;
};


// What the run needs of the main window; each may stay empty.
struct JobRunHost {
    // The main window's caption (language text).
    std::function<void(const std::string&)> setCaption;
    // At the start: View > "Matriz de altitude" unchecked, the elevation matrix closed, the main
    // window minimised.
    std::function<void()> prepareMainWindow;
    // At the end of a completed run: the status text emptied.
    std::function<void()> clearStatus;
    // In place of CombinedCoverage (tests); true when the coverage ran to its end.
    std::function<bool()> cartesianCoverage;
};

// Runs the job file and returns the program's exit code: 0 when every line was done or skipped
// ("Job completed - shutting down"; nothing waits), 1 when a job failed (here, or before in this
// run) or the file holds no job, 2 when the job file cannot be opened or is no plain file (an error
// box). It first tells its thread count on standard error ("Vantrel: <file>: 2 threads"), then
// an ignored VANTREL_THREADS and a run file that cannot be made (JobRunName), when they apply. A run
// that read its file to the end tells its summary (JobRunSummary) on standard error; when jobs
// failed, or there was none, that is the closing message. A
// line that ended the run (fewer than 15 fields, an invalid sector, a coverage stopped) gives the
// warning listing that line's fields. The caller ends the program without its exit steps (no
// question, no settings written).
int RunJobFile(const std::string& path, const JobRunHost& host);

}  // namespace vantrel
