// A job file's run file ("<job file>.run") as the processes of a run keep it: its records read
// and written back unchanged, where a process with a line of parents taken from them (its
// launcher told apart or not) meets each run at start and touch times around the records' own,
// and a process joining, touching and leaving a file of that text. The file stays a file of
// records, each slot once, at most 64 of them, the joining process's run among them.
#include "fuzz.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "coverage/jobrun.h"

using namespace vantrel;

namespace {

bool RunRecordsSame(const std::vector<JobRunRecord>& a, const std::vector<JobRunRecord>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].slot != b[i].slot || a[i].told != b[i].told || a[i].launcher != b[i].launcher ||
            a[i].touchedMs != b[i].touchedMs || a[i].name != b[i].name)
            return false;
    return true;
}

void CheckRunFile(const std::string& path, const char* what) {
    const std::vector<JobRunRecord> records = ReadJobRunRecords(fuzz::ReadWhole(path));
    std::set<int> seenSlots;
    for (const JobRunRecord& r : records) seenSlots.insert(r.slot);
    fuzz::Check(seenSlots.size() == records.size(), what);
    fuzz::Check(records.size() <= 64, "a run file of more than 64 runs");
    // Every line of the file is a record: what a process writes, the next one reads whole.
    fuzz::Check(JobRunRecordText(records) == fuzz::ReadWhole(path), "a run file with lines that are no record");
}

}  // namespace

VANTREL_FUZZ_TARGET(run_file) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<JobRunRecord> records = ReadJobRunRecords(text);
    std::set<int> seenSlots;
    for (const JobRunRecord& r : records) {
        fuzz::Check(r.slot >= 0 && r.slot <= 4096 && r.touchedMs >= 0, "a record out of its ranges");
        fuzz::Check(!r.launcher.empty() && !r.name.empty(), "a record without its processes or name");
        fuzz::Check(seenSlots.insert(r.slot).second, "a slot read twice");
    }
    fuzz::Check(RunRecordsSame(ReadJobRunRecords(JobRunRecordText(records)), records), "records not read back as written");

    // Processes whose lines of parents are a record's, its tail, or one of the record's
    // processes under a parent of its own, told apart or not, at times around its touch.
    const int64_t kTimes[] = {-kJobRunGraceMs - 1, -1, 0, 1, kJobRunGraceMs, kJobRunGraceMs + 1, 3600000};
    for (const JobRunRecord& r : records) {
        const std::vector<std::string> chain = JobLauncherChain(r.launcher);
        std::vector<std::string> keys = {r.launcher, "outro 0 1 1," + r.launcher};
        if (chain.size() > 1) keys.push_back(r.launcher.substr(r.launcher.find(',') + 1));
        for (const std::string& key : keys) {
            for (const bool told : {true, false}) {
                const JobLauncher launcher{key, told};
                const size_t mine = JobLauncherChain(key).size();
                for (const int64_t d : kTimes) {
                    const int64_t start = r.touchedMs + d;
                    for (const bool running : {true, false}) {
                        const JobRunMeeting m = JoinsJobRun(r, launcher, running, start, start);
                        fuzz::Check(m.at >= -1 && m.at < static_cast<int>(mine), "a meeting outside the process's line");
                        // The same line of parents, told apart: the same run, but for a run of one
                        // member that ended longer ago than a launcher spaces its starts.
                        const bool recent = JobTouchCounts(r.touchedMs, start) && start <= r.touchedMs + kJobRunLinkMs;
                        if (key == r.launcher && told && r.told && (chain.size() == 1 || running || recent))
                            fuzz::Check(m && m.at == 0 && m.told, "a process not joining its own launcher's run");
                        // Where the grace decides, a member running lets every later process join.
                        if (m && !m.told && !running)
                            fuzz::Check(static_cast<bool>(JoinsJobRun(r, launcher, true, start, start)),
                                        "a running member keeping a process out");
                    }
                }
            }
        }
        (void)JobRunOver(r, r.touchedMs);
        (void)JobTouchCounts(r.touchedMs, r.touchedMs - kJobRunGraceMs - 1);
    }
    // A process sharing nothing with any record joins none.
    for (const JobRunRecord& r : records) {
        const std::vector<std::string> chain = JobLauncherChain(r.launcher);
        fuzz::Check(!JoinsJobRun(r, JobLauncher{"nenhum b 1 1", true}, true, 0, 0) ||
                        std::find(chain.begin(), chain.end(), std::string("nenhum b 1 1")) != chain.end(),
                    "a process joining a run it shares no process with");
    }

    // A process joining a file of that text, touching it and leaving: the file stays records.
    const std::string path = fuzz::WriteInput(data, size, "jobs.txt.run");
    int64_t now = 1797500000000;
    for (const JobRunRecord& r : records) now = std::max(now, r.touchedMs);
    const bool told = size > 0 && (data[0] & 1);
    const std::string key = records.empty() ? std::string("vm b 7 7,vm b 1 0") : records.front().launcher;
    JobRunFile file;
    std::string why;
    const bool joined = file.Join(path, JobLauncher{key, told}, now, now, "processo novo", why);
    fuzz::Check(joined, "a run file that could not be joined");
    if (!joined) return;
    fuzz::Check(!file.Name().empty(), "a run without a name");
    CheckRunFile(path, "a run file with a slot twice after a join");
    const std::vector<JobRunRecord> after = ReadJobRunRecords(fuzz::ReadWhole(path));
    fuzz::Check(std::any_of(after.begin(), after.end(), [&](const JobRunRecord& r) { return r.name == file.Name(); }),
                "the joined run not kept");
    file.Touch(now + 1000);
    file.Leave(now + 2000);
    CheckRunFile(path, "a run file with a slot twice after a touch");
    fuzz::Trace(std::to_string(records.size()) + " runs read, joined " + file.Name());
}
