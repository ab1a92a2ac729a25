// Job files run by the built program, as a scheduler runs it on a cluster node: `vnwbra jobs.txt`
// offscreen, without a display, from a read-only copy of the program folder, with a scratch HOME,
// without a network where the system allows it, under a time limit. Nothing may wait for a
// person: every case ends by itself with its exit code and its message on standard error.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "testsupport.h"

namespace vantrel {
namespace {

constexpr int kRunLimitMs = 60000;

// Every file under folder with its size and mode, one a line.
QStringList Listing(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        lines << QDir(folder).relativeFilePath(path) + " " + QString::number(info.size()) + " " +
                     QString::number(static_cast<int>(info.permissions()));
    }
    lines.sort();
    return lines;
}

void MakeReadOnly(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext()) paths << it.next();
    paths << folder;
    for (const QString& p : paths) {
        struct stat st;
        const QByteArray b = QFile::encodeName(p);
        if (::stat(b.constData(), &st) == 0) ::chmod(b.constData(), st.st_mode & ~0222);
    }
}

// A copy of the release's files (not whatever else lies in the build's program folder), read-only,
// made once; its listing before any run.
struct ProgramCopy {
    QString folder;
    QStringList before;
    ProgramCopy() {
        folder = QString::fromStdString(test::TempDir()) + "/programa só leitura";
        // Copies: a hard link made read-only would make the build's file read-only too.
        test::MakeProgramFolder(folder.toStdString(), false);
        MakeReadOnly(folder);
        before = Listing(folder);
    }
};

const ProgramCopy& Program() {
    static ProgramCopy copy;
    return copy;
}

bool UnshareAllowed() {
    static const bool allowed = [] {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty()) return false;
        QProcess p;
        p.start(unshare, {QStringLiteral("-n"), QStringLiteral("true")});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }();
    return allowed;
}

struct RunOutcome {
    int exitCode = -1;
    bool finished = false;
    std::string out, err;
};

// The tests run as root, whom no folder's permissions stop: a run that must meet a read-only
// folder runs as the unprivileged user nobody (setpriv), which then needs a way into the test's
// private folder.
bool AsRoot() { return ::geteuid() == 0; }
constexpr int kNobody = 65534;
void LetNobodyIn() {
    if (AsRoot()) ::chmod(test::TempDir().c_str(), 0711);
}

// Sets up a scratch HOME and no display for a run of the copied program; extra adds variables
// (a display, a platform, a scheduler's job id; an empty value removes one) and arguments go
// before the job file. unprivileged: as nobody when the tests run as root.
// ownNetwork: in a network namespace of its own where the system allows it (no network at all);
// false: on the machine's loopback, where a test's listeners can see what it reaches.
void PrepareRun(QProcess& p, const std::string& jobFile, const char* threads = nullptr,
                const std::map<std::string, std::string>& extra = {}, const QStringList& arguments = {},
                bool unprivileged = false, bool ownNetwork = true) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = QString::fromStdString(test::TempDir()) + "/casa";
    QDir().mkpath(home);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "VANTREL_THREADS", "VANTREL_RUN", "VANTREL_CLOCK_MS", "SLURM_ARRAY_JOB_ID",
                             "SLURM_JOB_ID", "SLURM_STEP_ID"})
        env.remove(QString::fromUtf8(name));
    env.insert(QStringLiteral("HOME"), home);
    if (threads) env.insert(QStringLiteral("VANTREL_THREADS"), QString::fromUtf8(threads));
    for (const auto& [name, value] : extra) {
        if (value.empty())
            env.remove(QString::fromStdString(name));
        else
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
    p.setProcessEnvironment(env);
    QString program = Program().folder + "/vnwbra";
    QStringList args = QStringList(arguments) << QString::fromStdString(jobFile);
    if (unprivileged && AsRoot()) {
        LetNobodyIn();
        args = QStringList{QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} + args;
        program = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    }
    if (ownNetwork && UnshareAllowed())
        p.start(QStandardPaths::findExecutable(QStringLiteral("unshare")),
                QStringList{QStringLiteral("-n"), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
}

RunOutcome Finish(QProcess& p) {
    RunOutcome o;
    o.finished = p.waitForFinished(kRunLimitMs);
    if (!o.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = p.readAllStandardOutput().toStdString();
    o.err = p.readAllStandardError().toStdString();
    return o;
}

RunOutcome RunProgram(const std::string& jobFile) {
    QProcess p;
    PrepareRun(p, jobFile);
    RunOutcome o = Finish(p);
    EXPECT_TRUE(o.finished) << "the run waited: " << o.err;
    EXPECT_EQ(Listing(Program().folder), Program().before) << "the program folder is left as it was";
    return o;
}

// A job line: fields 1..25 joined by TABs (missing ones empty).
std::string JobLine(const std::map<int, std::string>& f) {
    std::string line;
    for (int i = 1; i <= 25; ++i) {
        if (i > 1) line += '\t';
        auto it = f.find(i);
        if (it != f.end()) line += it->second;
    }
    return line + "\r\n";
}

// A job folder with an accented name beside one flat SRTM tile (S23W044 at 300 m).
struct JobFolder {
    std::string folder, srtm;
    explicit JobFolder(const std::string& name) {
        static int run = 0;
        folder = test::TempDir() + "/Área de Trabalho/lotes " + name + std::to_string(++run) + "/";
        QDir().mkpath(QString::fromStdString(folder));
        srtm = test::TempDir() + "/Área de Trabalho/srtm plano/";
        test::WriteFlatSrtm3Tile(srtm + "S23W044.hgt", 300);
    }
    // A polar job of a quarter circle, range 5 km at 100 m, over the tile.
    std::string Job(const std::string& picture, std::map<int, std::string> extra = {}) const {
        std::map<int, std::string> f = {{1, picture},  {2, "100"},     {3, "omni.ant"}, {4, "0"},      {5, "0"},
                                        {6, "30"},     {7, "50"},      {8, "2"},        {9, "450"},    {10, "-22.5"},
                                        {11, "-43.5"}, {12, "100"},    {13, "5"},       {14, "00C000"}, {15, srtm},
                                        {23, "90"}};
        for (auto& [k, v] : extra) f[k] = v;
        return JobLine(f);
    }
    std::string Log(const std::string& name) const { return test::ReadFileBytes(folder + name + ".log"); }
    bool Exists(const std::string& name) const { return QFileInfo::exists(QString::fromStdString(folder + name)); }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void MissingJobFile() {
    const std::string missing = test::TempDir() + "/Área de Trabalho/não há lote.txt";
    const RunOutcome o = RunProgram(missing);
    EXPECT_EQ(o.exitCode, 2) << o.err;
    EXPECT_NE(o.err.find("não há lote.txt"), std::string::npos) << o.err;
}

void LineOfThreeFields() {
    JobFolder f("curta");
    test::WriteFileBytes(f.folder + "lote.txt", "Arquivo\tLimiar\tAntena\r\n" + f.Job("a.png"));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("01 - Arquivo"), std::string::npos) << o.err;
    EXPECT_FALSE(f.Exists("a.png"));
}

void SectorBetweenTwoGoodJobs() {
    JobFolder f("setor");
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("antes.png") + f.Job("setor.png", {{22, "350"}, {23, "10"}}) +
                                                    f.Job("depois.png"));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("invalid sector"), std::string::npos) << o.err;
    EXPECT_TRUE(f.Exists("antes.png"));
    EXPECT_NE(f.Log("antes").find("\r\nEND\t"), std::string::npos);
    EXPECT_FALSE(f.Exists("setor.png"));
    EXPECT_FALSE(f.Exists("depois.log")) << "the run ended at the sector";
}

void MissingTile() {
    JobFolder f("bloco");
    // Centred on the meridian -43: the map also needs S23W043, which the folder lacks.
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("meio.png", {{11, "-43"}}) + f.Job("boa.png"));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("missing tiles S23W043"), std::string::npos) << o.err;
    const std::string log = f.Log("meio");
    EXPECT_NE(log.find("ERROR\tmissing tiles S23W043\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("END\t"), std::string::npos);
    EXPECT_FALSE(f.Exists("meio.png"));
    EXPECT_TRUE(f.Exists("boa.png")) << "the next job still runs";
    // The tile's state when the job failed, for a later process to see it put in.
    EXPECT_NE(log.find("\r\nLACKS\ttile S23W043\tnone\r\nERROR\t"), std::string::npos) << log;
}

// A job naming an antenna pattern file that is not in the antenna folder fails (it would be
// drawn isotropic), saying which; the next job still runs.
void MissingAntenna() {
    JobFolder f("antena");
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("yagi.png", {{3, "não há.ant"}}) + f.Job("boa.png"));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find("\nVantrel: 2 jobs: 1 done here, 1 failed here: yagi.png (missing antenna não há.ant)\n"),
              std::string::npos)
        << o.err;
    const std::string log = f.Log("yagi");
    EXPECT_NE(log.find("\r\nLACKS\tantenna "), std::string::npos) << log;
    EXPECT_EQ(log.find("END\t"), std::string::npos);
    EXPECT_FALSE(f.Exists("yagi.png"));
    EXPECT_TRUE(f.Exists("boa.png"));
}

// The shipped sample tiles (S23W044 and S23W043, each with a 20 x 20 block of void samples around
// its middle) as a user finds them in the program folder.
std::string SampleTiles() { return Program().folder.toStdString() + "/samples/srtm/"; }

// A job over the void block of S23W044 ends with END and a WARNING naming the tile and its cells;
// a job whose map runs past the east edge of the samples (longitude -42) fails naming the tile it
// lacks. The run tells both, and its last line names the failed job and why.
void SampleTilesVoidAndMissingTile() {
    JobFolder f("amostras");
    test::WriteFileBytes(f.folder + "lote.txt",
                         f.Job("vazio.png", {{15, SampleTiles()}}) +
                             f.Job("borda.png", {{10, "-22.8"}, {11, "-42"}, {15, SampleTiles()}}));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    const std::string log = f.Log("vazio");
    const size_t warning = log.find("\r\nWARNING\tcells without data: S23W044 (");
    ASSERT_NE(warning, std::string::npos) << log;
    const int cells = std::atoi(log.c_str() + warning + std::string("\r\nWARNING\tcells without data: S23W044 (").size());
    EXPECT_GT(cells, 0) << log;
    EXPECT_NE(log.find("\r\nEND\t"), std::string::npos) << log;
    EXPECT_TRUE(f.Exists("vazio.png"));
    EXPECT_NE(o.err.find("vazio.png: WARNING cells without data: S23W044 (" + std::to_string(cells) + " cells)"),
              std::string::npos) << o.err;
    EXPECT_NE(f.Log("borda").find("ERROR\tmissing tiles S23W042\r\n"), std::string::npos) << f.Log("borda");
    EXPECT_FALSE(f.Exists("borda.png"));
    std::string last = o.err.substr(0, o.err.find_last_not_of('\n') + 1);
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, "Vantrel: 2 jobs: 1 done here, 1 failed here: borda.png (missing tiles S23W042)") << o.err;
    EXPECT_EQ(o.err.find("25 - "), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Invalid argument"), std::string::npos) << o.err;
}

// The same job alone over the void block ends 0.
void SampleTilesVoidJobEndsZero() {
    JobFolder f("amostra vazia");
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("vazio.png", {{15, SampleTiles()}}));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(f.Exists("vazio.png"));
    EXPECT_NE(o.err.find("Vantrel: 1 job: 1 done here\n"), std::string::npos) << o.err;
}

// A finished log whose picture was removed is done again: RESTART, one new END, the picture back.
void FinishedLogWithoutPicture() {
    JobFolder f("refeita");
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("refeita.png"));
    RunOutcome o = RunProgram(f.folder + "lote.txt");
    ASSERT_EQ(o.exitCode, 0) << o.err;
    ASSERT_TRUE(QFile::remove(QString::fromStdString(f.folder + "refeita.png")));
    o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    const std::string log = f.Log("refeita");
    EXPECT_EQ(log.rfind("RESTART\t", 0), 0u) << log;
    EXPECT_EQ(Count(log, "END\t"), 1) << log;
    EXPECT_TRUE(f.Exists("refeita.log.1"));
    EXPECT_TRUE(f.Exists("refeita.png"));
}

// A job file that is a FIFO or a folder is refused at once, without waiting for a writer.
void JobFileNoPlainFile() {
    JobFolder f("fila");
    const std::string fifo = f.folder + "fila.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QDir().mkpath(QString::fromStdString(f.folder + "pasta.txt"));
    for (const std::string& path : {fifo, f.folder + "pasta.txt"}) {
        const RunOutcome o = RunProgram(path);
        EXPECT_EQ(o.exitCode, 2) << o.err;
        EXPECT_NE(o.err.find("não é um arquivo comum"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("Permission denied"), std::string::npos) << o.err;
    }
}

void UnwritablePictureFolder() {
    JobFolder f("fechada");
    // /proc takes no new file, not even from root; for other users a folder without write
    // permission does the same.
    std::string shut = "/proc/";
    if (::geteuid() != 0) {
        shut = f.folder + "fechada/";
        QDir().mkpath(QString::fromStdString(shut));
        ::chmod(shut.c_str(), 0555);
    }
    test::WriteFileBytes(f.folder + "lote.txt", f.Job(shut + "a.png") + f.Job(f.folder + "sem pasta/b.png"));
    const RunOutcome o = RunProgram(f.folder + "lote.txt");
    if (shut != "/proc/") ::chmod(shut.c_str(), 0755);
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_NE(o.err.find(shut + "a.png: ERROR"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("sem pasta/b.png: ERROR"), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("Job completed"), std::string::npos);
}

void TwoGoodJobsThenTheSameFileAgain() {
    JobFolder f("boas");
    test::WriteFileBytes(f.folder + "lote.txt", f.Job("um.png") + f.Job("dois.png", {{22, "10"}, {23, "0"}}));
    RunOutcome o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_TRUE(f.Exists("um.png"));
    EXPECT_TRUE(f.Exists("dois.png"));
    o = RunProgram(f.folder + "lote.txt");
    EXPECT_EQ(o.exitCode, 0) << "every job already done: " << o.err;
}

// The last line of a run's standard error.
std::string LastLine(const std::string& err) {
    std::string last = err.substr(0, err.find_last_not_of('\n') + 1);
    return last.substr(last.rfind('\n') + 1);
}

// Lines of standard error that are not the program's own: its lines begin with "Vantrel: " (the
// thread count, messages, the summary) or with a picture of the job folder ("<picture>: ERROR").
std::vector<std::string> ForeignLines(const std::string& err, const std::string& folder) {
    std::vector<std::string> foreign;
    size_t at = 0;
    while (at < err.size()) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        const std::string line = err.substr(at, end - at);
        if (!line.empty() && line.rfind("Vantrel: ", 0) != 0 && line.rfind(folder, 0) != 0) foreign.push_back(line);
        at = end + 1;
    }
    return foreign;
}

// The counts of a summary line "Vantrel: 9 jobs: 3 done here, 4 done before, 1 failed here: ...":
// "jobs" and each count by its words; empty when the line is no summary.
std::map<std::string, int> SummaryCounts(const std::string& line) {
    std::map<std::string, int> counts;
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("^Vantrel: ([0-9]+) jobs?: "))) return counts;
    counts["jobs"] = std::stoi(m[1]);
    const std::regex part("(^|, |: )([0-9]+) (done here|done before|failed here|failed before|run by another process|left as it is)");
    const std::string rest = m.suffix();
    for (std::sregex_iterator it(rest.begin(), rest.end(), part), end; it != end; ++it)
        counts[(*it)[3]] += std::stoi((*it)[2]);
    return counts;
}

int CountsAdded(const std::map<std::string, int>& c) {
    int n = 0;
    for (const auto& [what, count] : c)
        if (what != "jobs") n += count;
    return n;
}

// A file without a job (empty, only blank lines, only a header of 25 fields) says so in its
// summary and ends 1; a file of failing jobs only names them all.
void NoJobOrOnlyFailingJobs() {
    JobFolder f("sem trabalho");
    std::string header;
    for (int i = 1; i <= 25; ++i) header += (i > 1 ? "\t" : "") + std::string("Campo ") + std::to_string(i);
    for (const std::string& text : {std::string(), std::string("\r\n\r\n"), header + "\r\n"}) {
        test::WriteFileBytes(f.folder + "lote.txt", text);
        const RunOutcome o = RunProgram(f.folder + "lote.txt");
        EXPECT_EQ(o.exitCode, 1) << o.err;
        EXPECT_EQ(LastLine(o.err), "Vantrel: 0 jobs: nenhum trabalho: " + f.folder + "lote.txt") << o.err;
        EXPECT_EQ(o.err.find("Invalid argument"), std::string::npos) << o.err;
    }
    test::WriteFileBytes(f.folder + "falhas.txt", f.Job("a.png", {{11, "-43"}}) + f.Job("b.png", {{10, "-22.99"}}));
    const RunOutcome o = RunProgram(f.folder + "falhas.txt");
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(LastLine(o.err),
              "Vantrel: 2 jobs: 2 failed here: a.png (missing tiles S23W043), b.png (missing tiles S24W044)")
        << o.err;
}

struct JobCase {
    const char* name;
    void (*check)();
};

const JobCase kJobCases[] = {
    {"MissingJobFile", MissingJobFile},
    {"LineOfThreeFields", LineOfThreeFields},
    {"SectorBetweenTwoGoodJobs", SectorBetweenTwoGoodJobs},
    {"MissingTile", MissingTile},
    {"MissingAntenna", MissingAntenna},
    {"UnwritablePictureFolder", UnwritablePictureFolder},
    {"TwoGoodJobsThenTheSameFileAgain", TwoGoodJobsThenTheSameFileAgain},
    {"SampleTilesVoidAndMissingTile", SampleTilesVoidAndMissingTile},
    {"SampleTilesVoidJobEndsZero", SampleTilesVoidJobEndsZero},
    {"FinishedLogWithoutPicture", FinishedLogWithoutPicture},
    {"JobFileNoPlainFile", JobFileNoPlainFile},
    {"NoJobOrOnlyFailingJobs", NoJobOrOnlyFailingJobs},
};

class JobRunCase : public ::testing::TestWithParam<JobCase> {};

}  // namespace

// Each bad case ends by itself with its exit code and says why on standard error; a good run
// ends 0 with its pictures. One case a test, so that the cases run side by side.
TEST_P(JobRunCase, EndsByItselfWithItsExitCodeAndMessage) { GetParam().check(); }

INSTANTIATE_TEST_SUITE_P(Cases, JobRunCase, ::testing::ValuesIn(kJobCases),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// Two processes on one job file of six jobs run each job once.
TEST(JobRun, TwoProcessesShareTheJobs) {
    JobFolder f("partilha");
    std::string jobs;
    for (int i = 1; i <= 6; ++i) jobs += f.Job("cobertura " + std::to_string(i) + ".png");
    test::WriteFileBytes(f.folder + "lote.txt", jobs);
    QProcess a, b;
    PrepareRun(a, f.folder + "lote.txt");
    PrepareRun(b, f.folder + "lote.txt");
    const RunOutcome oa = Finish(a), ob = Finish(b);
    EXPECT_EQ(oa.exitCode, 0) << oa.err;
    EXPECT_EQ(ob.exitCode, 0) << ob.err;
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::string log = f.Log("cobertura " + std::to_string(i));
        EXPECT_EQ(Count(log, "BEGIN\t"), 1) << log;
        EXPECT_EQ(Count(log, "END\t"), 1) << log;
        EXPECT_FALSE(f.Exists("cobertura " + std::to_string(i) + ".log.1"));
        EXPECT_TRUE(f.Exists("cobertura " + std::to_string(i) + ".png"));
    }
}

// A run killed after a job's BEGIN leaves it to the next run, which moves the log aside and does
// the job again.
TEST(JobRun, AKilledJobIsRedone) {
    // Killed while its first job runs (a larger map, so that it is still running).
    JobFolder g("morta");
    test::WriteFileBytes(g.folder + "lote.txt", g.Job("grande.png", {{12, "20"}, {13, "10"}}));
    QProcess killed;
    PrepareRun(killed, g.folder + "lote.txt");
    bool begun = false;
    for (int i = 0; i < 600 && !begun; ++i) {
        QThread::msleep(100);
        begun = g.Log("grande").find("BEGIN\t") != std::string::npos;
    }
    ASSERT_TRUE(begun);
    killed.kill();
    killed.waitForFinished(5000);
    ASSERT_EQ(g.Log("grande").find("END\t"), std::string::npos) << "killed before its end";
    const RunOutcome again = RunProgram(g.folder + "lote.txt");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const std::string log = g.Log("grande");
    EXPECT_EQ(log.rfind("RESTART\t", 0), 0u) << log;
    EXPECT_NE(log.find("grande.log.1"), std::string::npos) << log;
    EXPECT_EQ(Count(log, "END\t"), 1) << log;
    EXPECT_TRUE(g.Exists("grande.log.1"));
    EXPECT_TRUE(g.Exists("grande.png"));
}

// A job file needs no display: with DISPLAY or WAYLAND_DISPLAY set to nothing that answers, and
// QT_QPA_PLATFORM asking for those platforms, the run is done offscreen and its standard error
// holds the program's lines alone (no runtime-folder or platform warning of Qt's). "-platform
// NAME" is Qt's and no part of the job file's path.
TEST(JobRun, NoDisplayNeededAndOnlyTheProgramsLines) {
    const std::vector<std::pair<std::map<std::string, std::string>, QStringList>> cases = {
        {{{"DISPLAY", ":99"}}, {}},
        {{{"DISPLAY", ":99"}, {"QT_QPA_PLATFORM", "xcb"}}, {}},
        {{{"QT_QPA_PLATFORM", "xcb"}}, {}},
        {{{"WAYLAND_DISPLAY", "wayland-9"}, {"QT_QPA_PLATFORM", "wayland"}}, {}},
        {{{"DISPLAY", ":99"}}, {QStringLiteral("-platform"), QStringLiteral("offscreen")}},
    };
    int n = 0;
    for (const auto& [env, args] : cases) {
        SCOPED_TRACE(n);
        JobFolder f("tela");
        std::map<std::string, std::string> vars = env;
        vars["XDG_RUNTIME_DIR"] = "";  // as on a cluster node: Qt would warn about it
        test::WriteFileBytes(f.folder + "lote.txt", f.Job("tela.png"));
        QProcess p;
        PrepareRun(p, f.folder + "lote.txt", "2", vars, args);
        const RunOutcome o = Finish(p);
        ASSERT_TRUE(o.finished) << o.err;
        EXPECT_EQ(o.exitCode, 0) << o.err;
        EXPECT_TRUE(f.Exists("tela.png"));
        EXPECT_EQ(ForeignLines(o.err, f.folder), std::vector<std::string>{}) << o.err;
        EXPECT_EQ(LastLine(o.err), "Vantrel: 1 job: 1 done here") << o.err;
        EXPECT_NE(o.err.find("Vantrel: " + f.folder + "lote.txt: 2 threads\n"), std::string::npos) << o.err;
        ++n;
    }
}

// Three processes on one job file with a job over a missing tile: that job is begun once and
// settled for the run (no log moved aside), every good job is done once, each summary counts
// every job of the file, and the summaries add up to what was done. A later run redoes the failed
// job once; the processes of one Slurm submission, even one after the other, begin it once.
// Without a scheduler the processes of one run are those that run the file together: the first
// job is a larger map, so that the three are running at once.
TEST(JobRun, AFailedJobIsSettledForTheRun) {
    JobFolder f("tres");
    std::string jobs = f.Job("grande.png", {{12, "20"}, {13, "10"}});
    const std::vector<std::string> good = {"grande", "c1", "c2", "c3", "c4", "c5", "c6"};
    for (size_t i = 1; i < good.size(); ++i) {
        if (i == 3) jobs += f.Job("falta.png", {{11, "-43"}});
        jobs += f.Job(good[i] + ".png");
    }
    const std::string file = f.folder + "lote.txt";
    test::WriteFileBytes(file, jobs);
    const int total = static_cast<int>(good.size()) + 1;
    {
        QProcess a, b, c;
        for (QProcess* p : {&a, &b, &c}) PrepareRun(*p, file, "1");
        std::map<std::string, int> added;
        for (QProcess* p : {&a, &b, &c}) {
            const RunOutcome o = Finish(*p);
            EXPECT_EQ(ForeignLines(o.err, f.folder), std::vector<std::string>{}) << o.err;
            const std::map<std::string, int> counts = SummaryCounts(LastLine(o.err));
            // Exit 1 for a process that saw the failed job fail (here, or before it passed); one
            // that passed it while another still held it (few CPUs: the three do not keep pace)
            // counts it as run by another process and ends 0, as the README says.
            const bool sawFailure = counts.count("failed here") || counts.count("failed before");
            EXPECT_EQ(o.exitCode, sawFailure ? 1 : 0) << o.err;
            if (!sawFailure) {
                EXPECT_GE(counts.count("run by another process") ? counts.at("run by another process") : 0, 1) << o.err;
            }
            EXPECT_EQ(counts.count("jobs") ? counts.at("jobs") : -1, total) << o.err;
            EXPECT_EQ(CountsAdded(counts), total) << o.err;
            for (const auto& [what, n] : counts) added[what] += n;
        }
        EXPECT_EQ(added["done here"], static_cast<int>(good.size()));
        EXPECT_EQ(added["failed here"], 1);
    }
    const std::string failed = f.Log("falta");
    EXPECT_EQ(Count(failed, "BEGIN\t"), 1) << failed;
    EXPECT_NE(failed.find("\r\nERROR\tmissing tiles S23W043\r\n"), std::string::npos) << failed;
    EXPECT_FALSE(f.Exists("falta.log.1"));
    EXPECT_FALSE(f.Exists("falta.png"));
    for (const std::string& g : good) {
        SCOPED_TRACE(g);
        EXPECT_EQ(Count(f.Log(g), "BEGIN\t"), 1);
        EXPECT_EQ(Count(f.Log(g), "END\t"), 1);
        EXPECT_FALSE(f.Exists(g + ".log.1"));
    }

    // A new run (named, as it starts within seconds of the last) redoes the failed job once.
    RunOutcome o;
    {
        QProcess p;
        PrepareRun(p, file, nullptr, {{"VANTREL_RUN", "segunda"}});
        o = Finish(p);
    }
    EXPECT_EQ(o.exitCode, 1) << o.err;
    EXPECT_EQ(LastLine(o.err), "Vantrel: 8 jobs: 7 done before, 1 failed here: falta.png (missing tiles S23W043)");
    EXPECT_TRUE(f.Exists("falta.log.1"));
    EXPECT_FALSE(f.Exists("falta.log.2"));
    EXPECT_EQ(f.Log("falta").rfind("RESTART\t", 0), 0u) << f.Log("falta");
    EXPECT_EQ(Count(f.Log("falta"), "BEGIN\t"), 1);

    // Two tasks of one Slurm array, one after the other: the first redoes it, the second finds
    // it failed in their submission.
    for (const char* summary : {"Vantrel: 8 jobs: 7 done before, 1 failed here: falta.png (missing tiles S23W043)",
                                "Vantrel: 8 jobs: 7 done before, 1 failed before: falta.png (missing tiles S23W043); failed "
                                "before in run slurm 4242: begun again once their cause is mended; a new sbatch is a new run "
                                "and begins them again"}) {
        QProcess p;
        PrepareRun(p, file, "1", {{"SLURM_ARRAY_JOB_ID", "4242"}, {"SLURM_JOB_ID", "4243"}});
        o = Finish(p);
        EXPECT_EQ(o.exitCode, 1) << o.err;
        EXPECT_EQ(LastLine(o.err), summary) << o.err;
    }
    EXPECT_TRUE(f.Exists("falta.log.2"));
    EXPECT_FALSE(f.Exists("falta.log.3"));
    EXPECT_NE(f.Log("falta").find("\r\nRUN\tslurm 4242\r\n"), std::string::npos) << f.Log("falta");
}

// Three processes on one file, one killed in the middle of a job: the job it held is redone by
// the others in the same run (its log moved aside once), every job ends done once.
TEST(JobRun, OneOfThreeKilledMidJob) {
    JobFolder f("morta entre tres");
    std::string jobs = f.Job("grande.png", {{12, "15"}, {13, "10"}});
    for (int i = 1; i <= 4; ++i) jobs += f.Job("p" + std::to_string(i) + ".png");
    const std::string file = f.folder + "lote.txt";
    test::WriteFileBytes(file, jobs);
    QProcess victim;
    PrepareRun(victim, file, "1");
    bool begun = false;
    for (int i = 0; i < 600 && !begun; ++i) {
        QThread::msleep(50);
        begun = f.Log("grande").find("BEGIN\t") != std::string::npos;
    }
    ASSERT_TRUE(begun);
    QProcess a, b;
    PrepareRun(a, file, "1");
    PrepareRun(b, file, "1");
    QThread::msleep(50);
    victim.kill();
    victim.waitForFinished(5000);
    const RunOutcome oa = Finish(a), ob = Finish(b);
    // The two may have met grande while the victim still held it: run again to finish it then.
    const RunOutcome oc = RunProgram(file);
    EXPECT_EQ(oc.exitCode, 0) << oa.err << ob.err << oc.err;
    EXPECT_EQ(Count(f.Log("grande"), "END\t"), 1) << f.Log("grande");
    EXPECT_TRUE(f.Exists("grande.log.1"));
    EXPECT_FALSE(f.Exists("grande.log.2"));
    for (int i = 1; i <= 4; ++i) {
        const std::string log = f.Log("p" + std::to_string(i));
        EXPECT_EQ(Count(log, "BEGIN\t"), 1) << log;
        EXPECT_EQ(Count(log, "END\t"), 1) << log;
    }
}

// ---- One run however its processes start ----

std::string FirstLine(const std::string& err) { return err.substr(0, err.find('\n')); }

// Whether a line of standard error is one of the kinds the README lists: the thread line of the
// job file, an ignored VANTREL_THREADS, a job's line ("<picture in folder>: WARNING ..." or ":
// ERROR ..."), the summary.
bool ProgramLine(const std::string& line, const std::string& jobFile, const std::string& folder) {
    static const std::regex thread("^Vantrel: .*: [0-9]+ threads?$"), summary("^Vantrel: [0-9]+ jobs?: .*");
    if (line.rfind("Vantrel: " + jobFile + ": ", 0) == 0 && std::regex_match(line, thread)) return true;
    if (line.rfind("Vantrel: VANTREL_THREADS=\"", 0) == 0 && line.find("; ignored (") != std::string::npos) return true;
    if (line.rfind(folder, 0) == 0 &&
        (line.find(".png: WARNING ") != std::string::npos || line.find(".png: ERROR ") != std::string::npos))
        return true;
    return std::regex_match(line, summary);
}

std::vector<std::string> ErrLines(const std::string& err) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < err.size();) {
        size_t end = err.find('\n', at);
        if (end == std::string::npos) end = err.size();
        lines.push_back(err.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Standard error as the README shows it: the thread line first, then job lines, the summary last
// (of total jobs, its counts adding up to them); returns the summary's counts.
std::map<std::string, int> CheckStandardError(const RunOutcome& o, const std::string& jobFile, const std::string& folder,
                                              int total) {
    EXPECT_TRUE(o.finished) << o.err;
    const std::vector<std::string> lines = ErrLines(o.err);
    EXPECT_GE(lines.size(), 2u) << o.err;
    if (lines.size() < 2) return {};
    EXPECT_EQ(lines.front().rfind("Vantrel: " + jobFile + ": ", 0), 0u) << o.err;
    for (const std::string& line : lines) EXPECT_TRUE(ProgramLine(line, jobFile, folder)) << line << "\n" << o.err;
    const std::map<std::string, int> counts = SummaryCounts(lines.back());
    EXPECT_EQ(counts.count("jobs") ? counts.at("jobs") : -1, total) << o.err;
    EXPECT_EQ(CountsAdded(counts), total) << o.err;
    // A job left as it is is not done either.
    const bool sawFailure = counts.count("failed here") || counts.count("failed before") || counts.count("left as it is");
    EXPECT_EQ(o.exitCode, sawFailure ? 1 : 0) << o.err;
    return counts;
}

// Starts count processes on the file, 50 ms apart (a launcher's pace), and waits for them all.
std::vector<RunOutcome> StartApart(const std::string& file, int count, const std::map<std::string, std::string>& extra = {},
                                   bool unprivileged = false) {
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < count; ++i) {
        if (i > 0) QThread::msleep(50);
        processes.push_back(std::make_unique<QProcess>());
        PrepareRun(*processes.back(), file, "1", extra, {}, unprivileged);
    }
    std::vector<RunOutcome> outcomes;
    for (auto& p : processes) outcomes.push_back(Finish(*p));
    return outcomes;
}

// A finished study of three jobs, the middle one over a missing tile (failed), its pictures and
// logs in out (the job file's folder when empty).
struct FinishedStudy {
    JobFolder f;
    std::string file, out;
    static constexpr int kJobs = 3;
    FinishedStudy(const std::string& name, const std::string& outFolder = {}) : f(name) {
        out = outFolder.empty() ? f.folder : outFolder;
        file = f.folder + "lote.txt";
        test::WriteFileBytes(file, f.Job(out + "um.png") + f.Job(out + "falta.png", {{11, "-43"}}) + f.Job(out + "dois.png"));
    }
    std::string Log() const { return test::ReadFileBytes(out + "falta.log"); }
    bool Aside(int n) const { return QFileInfo::exists(QString::fromStdString(out + "falta.log." + std::to_string(n))); }
};

// The processes of one submission: the failed job begun once by one of them, a log moved aside
// once, and every summary as the README shows it.
void CheckSubmission(const FinishedStudy& s, const std::vector<RunOutcome>& outcomes, int submission) {
    int failedHere = 0, doneHere = 0;
    for (const RunOutcome& o : outcomes) {
        std::map<std::string, int> counts = CheckStandardError(o, s.file, s.out, FinishedStudy::kJobs);
        failedHere += counts["failed here"];
        doneHere += counts["done here"];
    }
    EXPECT_EQ(failedHere, 1) << "the failed job is begun once a run";
    EXPECT_EQ(doneHere, 0);
    EXPECT_EQ(Count(s.Log(), "BEGIN\t"), 1) << s.Log();
    EXPECT_TRUE(s.Aside(submission)) << "the run before moved aside";
    EXPECT_FALSE(s.Aside(submission + 1)) << "one aside log a run";
}

// A job run given no XDG_RUNTIME_DIR takes its private temporary folder for it: the temporary
// folder holds nothing of the run once it ended (no empty "runtime-<user>" left there).
TEST(JobRun, NoRuntimeFolderLeftInTheTemporaryFolder) {
    FinishedStudy s("sem runtime");
    const std::string tmp = test::TempDir() + "/temporária da execução";
    QDir().mkpath(QString::fromStdString(tmp));
    QProcess p;
    PrepareRun(p, s.file, "1", {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp}});
    const RunOutcome o = Finish(p);
    CheckStandardError(o, s.file, s.f.folder, FinishedStudy::kJobs);
    EXPECT_EQ(Listing(QString::fromStdString(tmp)), QStringList{}) << o.err;
}

// A job's files as the README lists them, beside the job file: the picture and its side files,
// its log and the run file; a ".tif" picture also its GeoTIFF description and copy (made by
// geotifcp, where it is installed).
TEST(JobRun, AJobsFilesAreTheReadmesList) {
    for (const char* extension : {"png", "tif"}) {
        SCOPED_TRACE(extension);
        JobFolder f(std::string("arquivos ") + extension);
        const std::string file = f.folder + "jobs.txt";
        test::WriteFileBytes(file, f.Job(std::string("vazio.") + extension));
        const RunOutcome o = RunProgram(file);
        EXPECT_EQ(o.exitCode, 0) << o.err;
        QStringList expected = {"jobs.txt", "jobs.txt.run", "vazio.dat", "vazio.geo", "vazio.inf", "vazio.kml", "vazio.log"};
        expected << QStringLiteral("vazio.") + extension;
        if (std::string(extension) == "tif" && !QStandardPaths::findExecutable(QStringLiteral("geotifcp")).isEmpty())
            expected << QStringLiteral("vazio.tag") << QStringLiteral("vazio_geo.tif");
        expected.sort();
        EXPECT_EQ(QDir(QString::fromStdString(f.folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }
}

// Four processes started 50 ms apart on a finished study with one failed job, and a fifth once
// they ended, are one run: one BEGIN for the failed job, one log moved aside. Three submissions,
// each a new run (the one before ended long ago: its run file is gone).
TEST(JobRun, FourProcessesStartedApartAreOneRun) {
    FinishedStudy s("quatro");
    const RunOutcome first = RunProgram(s.file);
    ASSERT_EQ(first.exitCode, 1) << first.err;
    ASSERT_FALSE(s.Aside(1));
    for (int submission = 1; submission <= 3; ++submission) {
        SCOPED_TRACE(submission);
        ASSERT_TRUE(QFile::remove(QString::fromStdString(s.file + ".run")));
        std::vector<RunOutcome> outcomes = StartApart(s.file, 4);
        QProcess late;
        PrepareRun(late, s.file, "1");
        outcomes.push_back(Finish(late));
        CheckSubmission(s, outcomes, submission);
        EXPECT_NE(LastLine(outcomes.back().err).find("1 failed before"), std::string::npos) << outcomes.back().err;
    }
}

// A job file in a folder its user cannot write: no run file there. Each process says so once
// with the cause, right after the thread line; named by VANTREL_RUN the processes are one run
// again, three submissions in a row each a run of their own name.
TEST(JobRun, AReadOnlyJobFolderWithTheRunNamed) {
    JobFolder outFolder("saída");
    ::chown(outFolder.folder.c_str(), kNobody, kNobody);
    FinishedStudy s("só leitura", outFolder.folder);
    {
        QProcess p;
        PrepareRun(p, s.file, "1", {}, {}, true);
        ASSERT_EQ(Finish(p).exitCode, 1);
    }
    MakeReadOnly(QString::fromStdString(s.f.folder));
    {
        QProcess p;
        PrepareRun(p, s.file, "1", {}, {}, true);
        const RunOutcome o = Finish(p);
        const std::vector<std::string> lines = ErrLines(o.err);
        ASSERT_GE(lines.size(), 3u) << o.err;
        EXPECT_EQ(lines[1], "Vantrel: " + s.file + ".run: Permissão negada: each process is a run of its own (VANTREL_RUN names a run)")
            << o.err;
        EXPECT_EQ(Count(o.err, ".run: "), 1) << o.err;
        EXPECT_EQ(o.exitCode, 1) << o.err;
        EXPECT_TRUE(s.Aside(1));
    }
    for (int submission = 2; submission <= 4; ++submission) {
        SCOPED_TRACE(submission);
        const std::vector<RunOutcome> outcomes =
            StartApart(s.file, 4, {{"VANTREL_RUN", "estudo " + std::to_string(submission)}}, true);
        CheckSubmission(s, outcomes, submission);
        EXPECT_NE(s.Log().find("\r\nRUN\testudo " + std::to_string(submission) + "\r\n"), std::string::npos) << s.Log();
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(s.file + ".run")));
    ::chmod(s.f.folder.c_str(), 0755);
}

// A job run needs no settings folder: with HOME unset, read-only or naming no folder, standard
// error is the thread line, the job lines and the summary, and nothing is written in HOME.
TEST(JobRun, NoHomeOrAReadOnlyOneLeavesStandardErrorAsTheReadmeShowsIt) {
    const QString readOnlyHome = QString::fromStdString(test::TempDir()) + "/casa só leitura";
    QDir().mkpath(readOnlyHome);
    ::chmod(QFile::encodeName(readOnlyHome).constData(), 0555);
    const std::pair<const char*, std::string> homes[] = {
        {"unset", ""},
        {"read-only", readOnlyHome.toStdString()},
        {"nowhere", "/nonexistent/casa"},
    };
    for (const auto& [what, home] : homes) {
        SCOPED_TRACE(what);
        FinishedStudy s(std::string("casa ") + what);
        if (AsRoot()) ::chown(s.f.folder.c_str(), kNobody, kNobody);
        // Pointing nowhere, with a thread cap that is no number: its line comes second.
        const bool nowhere = home.rfind("/nonexistent", 0) == 0;
        QProcess p;
        PrepareRun(p, s.file, nowhere ? "dois" : "1", {{"HOME", home}, {"XDG_RUNTIME_DIR", ""}}, {}, true);
        const RunOutcome o = Finish(p);
        const std::map<std::string, int> counts = CheckStandardError(o, s.file, s.f.folder, FinishedStudy::kJobs);
        if (nowhere) {
            const std::vector<std::string> lines = ErrLines(o.err);
            ASSERT_GE(lines.size(), 2u) << o.err;
            EXPECT_EQ(lines[1].rfind("Vantrel: VANTREL_THREADS=\"dois\" is not a positive whole number; ignored (", 0), 0u)
                << o.err;
        }
        EXPECT_EQ(counts.count("done here") ? counts.at("done here") : 0, 2) << o.err;
        EXPECT_EQ(o.err.find("Impossível gravar"), std::string::npos) << o.err;
    }
    EXPECT_EQ(Listing(readOnlyHome), QStringList{}) << "nothing written in HOME";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/nonexistent/casa")));

    // Root without HOME: the settings store would be /.config/Vantrel/Vantrel.conf; nothing is
    // written there.
    const QString rootStore = QStringLiteral("/.config/Vantrel");
    if (AsRoot() && !QFileInfo::exists(rootStore)) {
        const bool configThere = QFileInfo::exists(QStringLiteral("/.config"));
        FinishedStudy s("casa de root");
        QProcess p;
        PrepareRun(p, s.file, "1", {{"HOME", ""}});
        const RunOutcome o = Finish(p);
        CheckStandardError(o, s.file, s.f.folder, FinishedStudy::kJobs);
        EXPECT_FALSE(QFileInfo::exists(rootStore)) << o.err;
        QDir(rootStore).removeRecursively();
        if (!configThere) QDir().rmdir(QStringLiteral("/.config"));
    }
}

// The README's GNU parallel line, as typed in a shell with a display set, three times in a row on
// a fresh study with a job over a missing tile: each time one run of its own, however soon after
// the last, the failed job begun once by each (its log moved aside once a time), every
// process's standard error as the README shows it.
TEST(JobRun, TheReadmesParallelLineIsOneRunEachTime) {
    const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
    if (parallel.isEmpty()) GTEST_SKIP() << "GNU parallel is not installed (scripts/deps installs it)";
    const std::string readme = test::ReadFileBytes(std::string(testpaths::SourceDir()) + "/README.md");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(readme, m, std::regex("On one machine, `(parallel -N0 -j4 [^`]*)`")));
    std::string line = m[1];
    // The README's study folder and tree top, here the test's own.
    const std::string top = test::TempDir() + "/arvore";
    QDir().mkpath(QString::fromStdString(top + "/build"));
    QFile::link(Program().folder, QString::fromStdString(top + "/build/bin"));
    static int studies = 0;
    const std::string study = test::TempDir() + "/estudo" + std::to_string(++studies) + "/";
    ASSERT_NE(line.find("/tmp/estudo/"), std::string::npos) << line;
    line.replace(line.find("/tmp/estudo/"), 12, study);
    QDir().mkpath(QString::fromStdString(study));
    JobFolder f("paralelo");
    const std::string file = study + "jobs.txt";
    test::WriteFileBytes(file, f.Job(study + "vazio.png", {{15, SampleTiles()}}) + f.Job(study + "falta.png", {{11, "-42"}}));
    int failedHere = 0;
    for (int time = 1; time <= 3; ++time) {
        SCOPED_TRACE(time);
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"VANTREL_THREADS", "VANTREL_RUN", "VANTREL_CLOCK_MS", "SLURM_ARRAY_JOB_ID", "SLURM_JOB_ID",
                                 "SLURM_STEP_ID", "QT_QPA_PLATFORM"})
            env.remove(QString::fromUtf8(name));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
        env.insert(QStringLiteral("HOME"), QString::fromStdString(test::TempDir()) + "/casa");
        shell.setProcessEnvironment(env);
        shell.setWorkingDirectory(QString::fromStdString(top));
        shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromStdString(line)});
        RunOutcome o = Finish(shell);
        ASSERT_TRUE(o.finished) << o.err;
        // parallel groups each process's lines: four threads lines begin four processes' output.
        std::vector<std::string> lines = ErrLines(o.err + o.out);
        std::vector<std::map<std::string, int>> summaries;
        for (const std::string& l : lines) {
            if (l.empty()) continue;
            EXPECT_TRUE(ProgramLine(l, file, study)) << l << "\n" << o.err;
            if (std::map<std::string, int> c = SummaryCounts(l); !c.empty()) summaries.push_back(c);
        }
        EXPECT_EQ(Count(o.err, "Vantrel: " + file + ": " + (ThreadBudget() >= 2 ? "2 threads\n" : "1 thread\n")), 4) << o.err;
        ASSERT_EQ(summaries.size(), 4u) << o.err;
        for (const auto& c : summaries) {
            EXPECT_EQ(c.at("jobs"), 2) << o.err;
            EXPECT_EQ(CountsAdded(c), 2) << o.err;
            if (c.count("failed here")) failedHere += c.at("failed here");
        }
        EXPECT_EQ(Count(test::ReadFileBytes(study + "falta.log"), "BEGIN\t"), 1);
        if (time > 1) {
            EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(study + "falta.log." + std::to_string(time - 1))))
                << "a new run: begun again";
        }
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(study + "falta.log." + std::to_string(time))))
            << "one run: begun once";
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(study + "vazio.png")));
    }
    EXPECT_EQ(failedHere, 3);
}

// ---- A run is one launch ----

namespace {

// The moment the launches' clocks start from (VANTREL_CLOCK_MS): processes seconds apart to the
// run file without waiting for them.
constexpr const char* kClockBase = "1797500000000";

// A study of its own for a table row: SRTM tiles in a folder of its own (S23W044 there, S23W043
// kept aside to be put in), three jobs (um, falta over the missing tile, dois), with a large first
// job (grande) where a member is to be killed in it.
struct LaunchStudy {
    JobFolder f;
    std::string srtm, file, out, tile;
    std::vector<std::string> good;
    // folder: where the study lies, when not in an accented folder of its name (a README line
    // takes no blank in its paths).
    LaunchStudy(const std::string& name, bool large, const std::string& folder = {}) : f("lançamento " + name) {
        if (!folder.empty()) f.folder = folder;
        srtm = f.folder + "srtm/";
        out = f.folder + "saídas/";
        QDir().mkpath(QString::fromStdString(srtm));
        QDir().mkpath(QString::fromStdString(out));
        test::WriteFlatSrtm3Tile(srtm + "S23W044.hgt", 300);
        tile = f.folder + "S23W043.hgt";
        test::WriteFlatSrtm3Tile(tile, 300);
        file = f.folder + "jobs.txt";
        std::string jobs;
        if (large) {
            jobs += f.Job("grande.png", {{12, "15"}, {13, "10"}, {15, srtm}});
            good.push_back("grande");
        }
        jobs += f.Job("um.png", {{15, srtm}}) + f.Job("falta.png", {{11, "-43"}, {15, srtm}}) + f.Job("dois.png", {{15, srtm}});
        good.push_back("um");
        good.push_back("dois");
        test::WriteFileBytes(file, jobs);
    }
    int Jobs() const { return static_cast<int>(good.size()) + 1; }
    void PutTileIn() const { ASSERT_TRUE(QFile::copy(QString::fromStdString(tile), QString::fromStdString(srtm + "S23W043.hgt"))); }
};

// The environment of a launch: a scratch HOME, no display, no scheduler or run named; V the
// program, J the job file, O the folder of each process's standard error (<tag>.err) and exit
// code (<tag>.rc), T the clock's start, TILE and SRTM the tile to put in and where, BIG and FALTA
// the logs of the large job and of the one over the missing tile.
QProcessEnvironment LaunchEnvironment(const LaunchStudy& s) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                             "XDG_CACHE_HOME", "VANTREL_THREADS", "VANTREL_RUN", "VANTREL_CLOCK_MS", "SLURM_ARRAY_JOB_ID",
                             "SLURM_JOB_ID", "SLURM_STEP_ID", "PARALLEL"})
        env.remove(QString::fromUtf8(name));
    const QString home = QString::fromStdString(test::TempDir()) + "/casa";
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("V"), Program().folder + "/vnwbra");
    env.insert(QStringLiteral("J"), QString::fromStdString(s.file));
    env.insert(QStringLiteral("O"), QString::fromStdString(s.out));
    env.insert(QStringLiteral("T"), QString::fromUtf8(kClockBase));
    env.insert(QStringLiteral("TILE"), QString::fromStdString(s.tile));
    env.insert(QStringLiteral("SRTM"), QString::fromStdString(s.srtm));
    env.insert(QStringLiteral("BIG"), QString::fromStdString(s.f.folder + "grande.log"));
    env.insert(QStringLiteral("FALTA"), QString::fromStdString(s.f.folder + "falta.log"));
    return env;
}

// count processes of the program on the job file sent to the background by the launch's shell
// (env before each, %i its number), then waited for.
std::string Background(const std::string& tag, int count, const std::string& env = {}) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        std::string e = env;
        for (size_t at = e.find("%i"); at != std::string::npos; at = e.find("%i")) e.replace(at, 2, std::to_string(i));
        text += e + " \"$V\" \"$J\" 2>\"$O/" + tag + std::to_string(i) + ".err\" & p" + std::to_string(i) + "=$!\n";
    }
    for (int i = 1; i <= count; ++i)
        text += "wait $p" + std::to_string(i) + "; echo $? >\"$O/" + tag + std::to_string(i) + ".rc\"\n";
    return text;
}

// A command line a launcher runs for each process (xargs, GNU parallel): it wraps the program
// in a shell of its own; number: the launcher's placeholder of the process's number.
std::string Wrapped(const std::string& tag, const std::string& number = "{}") {
    return "'\"$V\" \"$J\" 2>\"$O/" + tag + number + ".err\"; echo $? >\"$O/" + tag + number + ".rc\"'";
}

struct LaunchStep {
    const char* shell;   // the launcher's shell running the script; nullptr: the tile is put in
    std::string script;
};

struct LaunchRow {
    const char* name;
    bool large;                      // the study begins with a large job (a member is killed in it)
    std::vector<LaunchStep> steps;
    int missingRuns;                 // the runs that began the job over the missing tile
    bool missingDone;                // ... and one of them did it, once the tile was in
    std::vector<std::string> runs;   // the names of those runs, when known beforehand
    bool runFile;                    // the processes kept their runs in jobs.txt.run
    int failedBefore;                // processes that found it failed in their run; -1: any
    // BEGIN lines of the job over the missing tile in each launch (each step that runs a
    // script), when given; else one in each run that met it.
    std::vector<int> missingBegins = {};
};

// A site's wrapper script without exec (it runs other commands first) and a forking runner (as
// conda-style runners are), made by the launch's script in O.
const std::string kWrapper = "printf '#!/bin/sh\\nhere=$(dirname \"$0\")\\nexport VANTREL_THREADS=1\\n\"$V\" \"$@\"\\n' "
                             ">\"$O/vnw\"; chmod +x \"$O/vnw\"\n";
const std::string kRunner = "printf 'import subprocess, sys\\nsys.exit(subprocess.call(sys.argv[1:]))\\n' >\"$O/runner.py\"\n";
// A long-lived process (as a notebook's kernel) that calls the program twice, puts the tile in
// and calls it again.
const std::string kKernel =
    "import os, shutil, subprocess\n"
    "e = os.environ\n"
    "def run(tag):\n"
    "    with open(e['O'] + '/' + tag + '.err', 'w') as err:\n"
    "        rc = subprocess.call([e['V'], e['J']], stderr=err)\n"
    "    with open(e['O'] + '/' + tag + '.rc', 'w') as f:\n"
    "        f.write(str(rc))\n"
    "run('n1')\n"
    "run('n2')\n"
    "shutil.copy(e['TILE'], e['SRTM'] + '/S23W043.hgt')\n"
    "run('n3')\n";

const LaunchRow kLaunchRows[] = {
    {"ResubmittedHalfASecondLater", false,
     {{"sh", Background("a", 2, "VANTREL_CLOCK_MS=$T")}, {nullptr, {}},
      {"sh", Background("b", 2, "VANTREL_CLOCK_MS=$((T + 500))")}},
     2, true, {}, true, -1},
    {"ResubmittedTwoSecondsLaterByXargs", false,
     {{"sh", "printf '%s\\n' 1 2 | VANTREL_CLOCK_MS=$T xargs -P2 -I{} sh -c " + Wrapped("x")}, {nullptr, {}},
      {"sh", "printf '%s\\n' 1 2 | VANTREL_CLOCK_MS=$((T + 2000)) xargs -P2 -I{} sh -c " + Wrapped("y")}},
     2, true, {}, true, -1},
    {"ResubmittedTenSecondsLaterByParallel", false,
     {{"sh", "VANTREL_CLOCK_MS=$T parallel -N0 -j2 " + Wrapped("p", "{#}") + " ::: 1 2"},
      {nullptr, {}},
      {"sh", "VANTREL_CLOCK_MS=$((T + 10000)) parallel -N0 -j2 " + Wrapped("q", "{#}") + " ::: 1 2"}},
     2, true, {}, true, -1},
    // One process at a time, each six seconds after the one before by its clock.
    {"ParallelDelay", false,
     {{"sh", "parallel -N0 -j1 --delay 0.2 'VANTREL_CLOCK_MS=$((T + {#} * 6000)) \"$V\" \"$J\" 2>\"$O/d{#}.err\"; echo $? "
             ">\"$O/d{#}.rc\"' ::: 1 2 3 4"}},
     1, false, {}, true, 3},
    {"TwoSrunStepsWithAFixBetween", false,
     {{"sh", Background("s", 2, "SLURM_JOB_ID=77 SLURM_STEP_ID=0")}, {nullptr, {}},
      {"sh", Background("t", 2, "SLURM_JOB_ID=77 SLURM_STEP_ID=1")}},
     2, true, {"slurm 77.0", "slurm 77.1"}, false, -1},
    // A script running the program through timeout, one process after the other, seven seconds
    // apart by their clocks: one launch, the failed job begun once.
    {"AScriptThroughTimeoutSevenSecondsApart", false,
     {{"sh", "VANTREL_CLOCK_MS=$T timeout 600 \"$V\" \"$J\" 2>\"$O/w1.err\"; echo $? >\"$O/w1.rc\"\n"
             "VANTREL_CLOCK_MS=$((T + 7000)) timeout 600 \"$V\" \"$J\" 2>\"$O/w2.err\"; echo $? >\"$O/w2.rc\"\n"}},
     1, false, {}, true, 1},
    // A shell with job control tells no launch apart: 2 s after, its next process joins the run;
    // 8 s after that one's last touch, the tile put in, it begins a new one.
    {"AShellWithJobControlTwoAndTenSeconds", false,
     {{"bash", "set -m\n" + Background("a", 1, "VANTREL_CLOCK_MS=$T") + Background("b", 1, "VANTREL_CLOCK_MS=$((T + 2000))") +
                   "cp \"$TILE\" \"$SRTM/S23W043.hgt\"\n" + Background("c", 1, "VANTREL_CLOCK_MS=$((T + 10000))")}},
     2, true, {}, true, 1},
    // Its run touched by a machine an hour ahead: a minute later the shell's next process is
    // a new run all the same.
    {"ARunFileTouchedAnHourAhead", false,
     {{"bash", "set -m\n" + Background("a", 1, "VANTREL_CLOCK_MS=$T") +
                   "sed -i \"s/^\\([0-9]*\\tG\\t[^\\t]*\\t\\)[0-9]*/\\1$((T + 3600000))/\" \"$J.run\"\n"
                   "grep -q \"$((T + 3600000))\" \"$J.run\" || exit 9\n"
                   "cp \"$TILE\" \"$SRTM/S23W043.hgt\"\n" +
                   Background("b", 1, "VANTREL_CLOCK_MS=$((T + 60000))")}},
     2, true, {}, true, 0},
    // A member killed -9 in the large job; the launcher's next members, a minute and two later
    // by their clocks, are the same run: the large job is redone in it, the failed one begun once.
    {"AMemberKilled", true,
     {{"sh", "VANTREL_THREADS=1 VANTREL_CLOCK_MS=$T \"$V\" \"$J\" 2>\"$O/k0.err\" & v=$!\n"
             "n=0; until grep -qs BEGIN \"$BIG\" || [ $n -ge 2400 ]; do sleep 0.05; n=$((n + 1)); done\n"
             "kill -9 $v; wait $v\n" +
                 Background("k", 1, "VANTREL_CLOCK_MS=$((T + 60000))") + Background("m", 1, "VANTREL_CLOCK_MS=$((T + 120000))")}},
     1, false, {}, true, 1},
    // A function and a subshell sent to the background by a script's loop (the subshells started
    // apart, so each finds the job the one before failed): forks of the script, one run of it;
    // the same script again, the tile put in, a new one.
    {"AFunctionInTheBackground", false,
     {{"sh", "run() { \"$V\" \"$J\" 2>\"$O/f$1.err\"; echo $? >\"$O/f$1.rc\"; }\nfor i in 1 2 3; do run $i & done; wait\n"},
      {nullptr, {}},
      {"sh", "run() { \"$V\" \"$J\" 2>\"$O/g$1.err\"; echo $? >\"$O/g$1.rc\"; }\nfor i in 1 2 3; do run $i & done; wait\n"}},
     2, true, {}, true, -1, {1, 1}},
    {"ASubshellInTheBackground", false,
     {{"sh", "for i in 1 2 3; do ( cd \"$O\" && \"$V\" \"$J\" 2>\"$O/s$i.err\"; echo $? >\"$O/s$i.rc\" ) & sleep 0.2; done; wait\n"},
      {nullptr, {}},
      {"bash", "for i in 1 2 3; do ( cd \"$O\" && \"$V\" \"$J\" 2>\"$O/t$i.err\"; echo $? >\"$O/t$i.rc\" ) & sleep 0.2; done; wait\n"}},
     2, true, {}, true, -1, {1, 1}},
    // A wrapper script without exec, and a forking runner, each under the README's parallel line.
    {"AWrapperWithoutExecUnderParallel", false,
     {{"sh", kWrapper + "parallel -N0 -j3 '\"$O/vnw\" \"$J\" 2>\"$O/w{#}.err\"; echo $? >\"$O/w{#}.rc\"' ::: 1 2 3\n"},
      {nullptr, {}},
      {"sh", kWrapper + "parallel -N0 -j3 '\"$O/vnw\" \"$J\" 2>\"$O/x{#}.err\"; echo $? >\"$O/x{#}.rc\"' ::: 1 2 3\n"}},
     2, true, {}, true, -1, {1, 1}},
    {"AForkingRunnerUnderParallel", false,
     {{"sh", kRunner + "parallel -N0 -j4 'python3 \"$O/runner.py\" \"$V\" \"$J\" 2>\"$O/r{#}.err\"; echo $? >\"$O/r{#}.rc\"' ::: 1 2 3 4\n"},
      {nullptr, {}},
      {"sh", kRunner + "parallel -N0 -j4 'python3 \"$O/runner.py\" \"$V\" \"$J\" 2>\"$O/q{#}.err\"; echo $? >\"$O/q{#}.rc\"' ::: 1 2 3 4\n"}},
     2, true, {}, true, -1, {1, 1}},
    // A script that runs the program, puts the tile in and runs it again: one run, in which the
    // mended job is begun again.
    {"AScriptPutsTheTileInAndRunsAgain", false,
     {{"sh", "\"$V\" \"$J\" 2>\"$O/a1.err\"; echo $? >\"$O/a1.rc\"\ncp \"$TILE\" \"$SRTM/S23W043.hgt\"\n"
             "\"$V\" \"$J\" 2>\"$O/a2.err\"; echo $? >\"$O/a2.rc\"\n"}},
     1, true, {}, true, 0, {2}},
    // until ... done: the second try finds the job failed in its run, the third (the tile put in)
    // begins it again and ends the loop.
    {"UntilItEnds", false,
     {{"sh", "n=0\nuntil \"$V\" \"$J\" 2>\"$O/u$n.err\"; do echo 1 >\"$O/u$n.rc\"; n=$((n + 1))\n"
             "  [ $n = 2 ] && cp \"$TILE\" \"$SRTM/S23W043.hgt\"; [ $n -ge 5 ] && exit 9\ndone\necho 0 >\"$O/u$n.rc\"\n"}},
     1, true, {}, true, 1, {2}},
    {"ALongLivedProcessCallsItTwice", false, {{"python3", kKernel}}, 1, true, {}, true, 1, {2}},
    // Two launches of one study from one script, the second while the first may still run: each
    // subshell runs two processes at once and is a launch of its own.
    {"TwoLaunchesFromOneScript", false,
     {{"sh", "( " + Background("a", 2) + ") &\n"
             "n=0; until grep -qs ERROR \"$FALTA\" || [ $n -ge 1200 ]; do sleep 0.05; n=$((n + 1)); done\n"
             "( " + Background("b", 2) + ") &\nwait\n"}},
     2, false, {}, true, -1, {2}},
    // A process that lives on and calls the program now and then (a scheduler's daemon): an hour
    // apart by their clocks, each call is a new run and begins the job whose tile is missing.
    {"ADaemonCallsItAnHourApart", false,
     {{"python3", "import os, subprocess\n"
                  "e = dict(os.environ)\n"
                  "for tag, t in (('h1', 0), ('h2', 3600000)):\n"
                  "    e['VANTREL_CLOCK_MS'] = str(int(e['T']) + t)\n"
                  "    with open(e['O'] + '/' + tag + '.err', 'w') as err:\n"
                  "        rc = subprocess.call([e['V'], e['J']], stderr=err, env=e)\n"
                  "    with open(e['O'] + '/' + tag + '.rc', 'w') as f:\n"
                  "        f.write(str(rc))\n"}},
     2, false, {}, true, 0, {2}},
};

// What the logs of one job (<name>.log and those moved aside, <name>.log.N) say: BEGIN lines
// by the run named on each log's RUN line, END lines in all.
struct JobBegins {
    std::map<std::string, int> byRun;
    int ends = 0;
};
JobBegins BeginsOf(const std::string& folder, const std::string& name) {
    JobBegins b;
    const QStringList logs =
        QDir(QString::fromStdString(folder)).entryList({QString::fromStdString(name) + ".log", QString::fromStdString(name) + ".log.*"}, QDir::Files);
    for (const QString& log : logs) {
        const std::string text = test::ReadFileBytes(folder + log.toStdString());
        std::string run;
        if (const size_t at = text.find("\r\nRUN\t"); at != std::string::npos)
            run = text.substr(at + 6, text.find("\r\n", at + 6) - at - 6);
        b.byRun[run] += Count(text, "BEGIN\t");
        b.ends += Count(text, "\r\nEND\t");
    }
    return b;
}

void PrintTo(const LaunchRow& row, std::ostream* os) { *os << row.name; }

class JobLaunchCase : public ::testing::TestWithParam<LaunchRow> {};

}  // namespace

// Each launch through the built program: every job begun once a run (the large one again after
// its member was killed), the failed job begun again by the next run once its tile is there,
// and every process's summary adding up, a "failed before" one naming its run and how a new one
// starts.
TEST_P(JobLaunchCase, EachJobOnceARunAndTheFixedJobRetried) {
    const LaunchRow& row = GetParam();
    if (QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty() &&
        std::any_of(row.steps.begin(), row.steps.end(), [](const LaunchStep& st) { return st.script.find("parallel") != std::string::npos; }))
        GTEST_SKIP() << "GNU parallel is not installed (scripts/deps installs it)";
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty() &&
        std::any_of(row.steps.begin(), row.steps.end(), [](const LaunchStep& st) {
            return st.script.find("python3") != std::string::npos || (st.shell && std::string(st.shell) == "python3");
        }))
        GTEST_SKIP() << "python3 is not installed";
    const LaunchStudy s(row.name, row.large);
    int step = 0;
    // The BEGIN lines of each job after each launch.
    std::vector<std::map<std::string, int>> begunBy;
    auto begins = [&s](const std::string& name) {
        int n = 0;
        for (const auto& [run, count] : BeginsOf(s.f.folder, name).byRun) n += count;
        return n;
    };
    for (const LaunchStep& st : row.steps) {
        if (!st.shell) {
            s.PutTileIn();
            continue;
        }
        const std::string script = s.f.folder + "lançar" + std::to_string(++step) + ".sh";
        test::WriteFileBytes(script, st.script);
        QProcess p;
        p.setProcessEnvironment(LaunchEnvironment(s));
        p.start(QStandardPaths::findExecutable(QString::fromUtf8(st.shell)), {QString::fromStdString(script)});
        const RunOutcome o = Finish(p);
        ASSERT_TRUE(o.finished) << st.script << o.err;
        ASSERT_EQ(o.exitCode, 0) << st.script << o.out << o.err;
        std::map<std::string, int> now;
        for (const std::string& g : s.good) now[g] = begins(g);
        now["falta"] = begins("falta");
        begunBy.push_back(now);
    }

    // Every job once a run, all in the first launch; the one over the missing tile once in each
    // run that met it, and once more in a run that saw its tile put in.
    for (const std::string& g : s.good) {
        SCOPED_TRACE(g);
        const JobBegins b = BeginsOf(s.f.folder, g);
        EXPECT_EQ(b.ends, 1);
        EXPECT_EQ(b.byRun.size(), 1u);
        // The large job: begun by the member killed, and once more in the same run.
        EXPECT_EQ(b.byRun.empty() ? 0 : b.byRun.begin()->second, g == "grande" ? 2 : 1);
        EXPECT_EQ(begunBy.front()[g], begunBy.back()[g]) << "begun in a later launch";
    }
    const JobBegins missing = BeginsOf(s.f.folder, "falta");
    EXPECT_EQ(static_cast<int>(missing.byRun.size()), row.missingRuns);
    int missingBegins = 0;
    for (const auto& [run, count] : missing.byRun) missingBegins += count;
    if (row.missingBegins.empty()) {
        for (const auto& [run, count] : missing.byRun) EXPECT_EQ(count, 1) << run;
    } else {
        ASSERT_EQ(row.missingBegins.size(), begunBy.size());
        for (size_t i = 0; i < begunBy.size(); ++i)
            EXPECT_EQ(begunBy[i]["falta"] - (i > 0 ? begunBy[i - 1]["falta"] : 0), row.missingBegins[i]) << "launch " << i + 1;
    }
    EXPECT_EQ(missing.ends, row.missingDone ? 1 : 0);
    EXPECT_EQ(s.f.Exists("falta.png"), row.missingDone);
    if (!row.runs.empty()) {
        std::vector<std::string> runs;
        for (const auto& [run, begins] : missing.byRun) runs.push_back(run);
        EXPECT_EQ(runs, row.runs);
    }
    EXPECT_EQ(s.f.Exists("jobs.txt.run"), row.runFile);

    // Every process's summary (those that ended) adds up to the file's jobs and says why.
    const QStringList codes = QDir(QString::fromStdString(s.out)).entryList({QStringLiteral("*.rc")}, QDir::Files);
    int failedHere = 0, doneHere = 0, failedBefore = 0;
    for (const QString& rc : codes) {
        SCOPED_TRACE(rc.toStdString());
        const std::string tag = rc.chopped(3).toStdString();
        RunOutcome o;
        o.finished = true;
        o.exitCode = std::atoi(test::ReadFileBytes(s.out + tag + ".rc").c_str());
        o.err = test::ReadFileBytes(s.out + tag + ".err");
        std::map<std::string, int> counts = CheckStandardError(o, s.file, s.f.folder, s.Jobs());
        failedHere += counts["failed here"];
        doneHere += counts["done here"];
        failedBefore += counts["failed before"] > 0 ? 1 : 0;
        if (counts["failed before"] > 0) {
            const std::string last = LastLine(o.err);
            const std::regex named("; failed before in run (.+): begun again once their cause is mended; (.+) is a new "
                                   "run and begins them again$");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(last, m, named)) << last;
            EXPECT_EQ(missing.byRun.count(m[1]), 1u) << "the run that failed it: " << last;
            // The way to a new run is the kind of run's: a step's under Slurm, where VANTREL_RUN is not read.
            EXPECT_EQ(m[2], std::string(m[1]).rfind("slurm ", 0) == 0 ? "a new srun step" : "a new launch (or another VANTREL_RUN)")
                << last;
        }
    }
    EXPECT_GE(codes.size(), 1);
    EXPECT_EQ(failedHere, missingBegins - (row.missingDone ? 1 : 0));
    EXPECT_EQ(doneHere, static_cast<int>(s.good.size()) + (row.missingDone ? 1 : 0));
    if (row.failedBefore >= 0) {
        EXPECT_EQ(failedBefore, row.failedBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Launches, JobLaunchCase, ::testing::ValuesIn(kLaunchRows),
                         [](const ::testing::TestParamInfo<LaunchRow>& info) { return std::string(info.param.name); });

// A team's study folder (the group's, of the mode given) and a teammate's launch in it: a shell of
// its own running the program as the user, with the team's group, under a umask of 002.
struct TeamLaunch {
    const LaunchStudy& s;
    QString setpriv, script;
    int team;
    TeamLaunch(const LaunchStudy& study, const QString& setprivPath, int teamGroup, mode_t mode)
        : s(study), setpriv(setprivPath), script(QString::fromStdString(study.out + "lançar.sh")), team(teamGroup) {
        LetNobodyIn();
        EXPECT_EQ(::chown(s.f.folder.c_str(), 0, static_cast<gid_t>(team)), 0);
        EXPECT_EQ(::chmod(s.f.folder.c_str(), mode), 0);
        EXPECT_EQ(::chmod(s.out.c_str(), 0777), 0);
        test::WriteFileBytes(script.toStdString(), "umask 002\n\"$V\" \"$J\"\n");
    }
    RunOutcome operator()(int uid) const {
        QProcess p;
        p.setProcessEnvironment(LaunchEnvironment(s));
        p.start(setpriv, {QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                          QStringLiteral("--groups=%1").arg(team), QStringLiteral("--"), QStringLiteral("/bin/sh"), script});
        return Finish(p);
    }
};

// A team's study folder (the group's, setgid, group-writable): what one teammate's run makes
// (logs, the run file, the picture and its side files) is the group's and writable by it under a
// umask of 002; a log a teammate cannot write (made under a umask of 022) is read all the same:
// the finished job is done before, the failed one is moved aside and redone by the next launch.
TEST(JobRun, AGroupsStudyFolderStaysTheGroups) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to act as two users of one group";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    constexpr int kTeam = 65530, kAna = 65531, kBia = 65532;
    LaunchStudy s("grupo", false);
    // Two jobs: one done by the first teammate, one over the missing tile.
    test::WriteFileBytes(s.file, s.f.Job("um.png", {{15, s.srtm}}) + s.f.Job("falta.png", {{11, "-43"}, {15, s.srtm}}));
    const TeamLaunch launch(s, setpriv, kTeam, 02775);
    const RunOutcome first = launch(kAna);
    ASSERT_TRUE(first.finished) << first.err;
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_EQ(LastLine(first.err), "Vantrel: 2 jobs: 1 done here, 1 failed here: falta.png (missing tiles S23W043)") << first.err;
    // Everything the run made is the group's and the group may write it.
    const QStringList made = QDir(QString::fromStdString(s.f.folder)).entryList(QDir::Files | QDir::Hidden);
    for (const char* name : {"um.png", "um.log", "um.dat", "um.geo", "um.inf", "um.kml", "falta.log", "jobs.txt.run"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(made.contains(QString::fromUtf8(name))) << made.join(' ').toStdString();
        struct stat st;
        ASSERT_EQ(::stat((s.f.folder + name).c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, static_cast<uid_t>(kAna));
        EXPECT_EQ(st.st_gid, static_cast<gid_t>(kTeam));
        EXPECT_EQ(st.st_mode & 0777, 0664u);
    }
    // The logs as a umask of 022 would have made them: the second teammate may not write them.
    for (const char* name : {"um.log", "falta.log"}) ASSERT_EQ(::chmod((s.f.folder + name).c_str(), 0644), 0);
    s.PutTileIn();
    const RunOutcome second = launch(kBia);
    ASSERT_TRUE(second.finished) << second.err;
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(LastLine(second.err), "Vantrel: 2 jobs: 1 done here, 1 done before") << second.err;
    EXPECT_EQ(second.err.find("cannot be written"), std::string::npos) << second.err;
    EXPECT_EQ(second.err.find(".run: "), std::string::npos) << second.err;
    EXPECT_TRUE(s.f.Exists("falta.png"));
    EXPECT_TRUE(s.f.Exists("falta.log.1"));
    EXPECT_EQ(s.f.Log("falta").rfind("RESTART\t", 0), 0u) << s.f.Log("falta");
    EXPECT_EQ(Count(s.f.Log("um"), "BEGIN\t"), 1);
    struct stat st;
    ASSERT_EQ(::stat((s.f.folder + "falta.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, static_cast<uid_t>(kBia));
    EXPECT_EQ(st.st_gid, static_cast<gid_t>(kTeam));
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    // A finished log that cannot be written is done, and a new launch by the first teammate
    // finds both done.
    ASSERT_EQ(::chmod((s.f.folder + "falta.log").c_str(), 0644), 0);
    const RunOutcome third = launch(kAna);
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(LastLine(third.err), "Vantrel: 2 jobs: 2 done before") << third.err;
}

// A team folder with the sticky bit (mode 3775), two teammates on a umask of 002: a log of the one
// cannot be moved aside by the other. A failed job whose tile was put in is redone all the same
// (its lines copied aside, the log written anew in place); one whose log the other may not write
// either (made under a umask of 022) is named once with its cause and owner, left as it is and not
// counted as failed; its owner's next launch redoes it.
TEST(JobRun, AStickyTeamFolderAsTwoUsers) {
    if (!AsRoot()) GTEST_SKIP() << "needs root to act as two users of one group";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    constexpr int kTeam = 65520, kAna = 65521, kBia = 65522;
    LaunchStudy s("pegajosa", false);
    const std::string far = s.f.folder + "S23W042.hgt";
    test::WriteFlatSrtm3Tile(far, 300);
    test::WriteFileBytes(s.file, s.f.Job("um.png", {{15, s.srtm}}) + s.f.Job("falta.png", {{11, "-43"}, {15, s.srtm}}) +
                                     s.f.Job("longe.png", {{11, "-41.5"}, {15, s.srtm}}));
    const TeamLaunch launch(s, setpriv, kTeam, 03775);
    auto owner = [&](const std::string& name) {
        struct stat st;
        return ::stat((s.f.folder + name).c_str(), &st) == 0 ? static_cast<int>(st.st_uid) : -1;
    };
    const RunOutcome first = launch(kAna);
    ASSERT_TRUE(first.finished) << first.err;
    EXPECT_EQ(first.exitCode, 1) << first.err;
    EXPECT_EQ(LastLine(first.err), "Vantrel: 3 jobs: 1 done here, 2 failed here: falta.png (missing tiles S23W043), "
                                   "longe.png (missing tiles S23W042)")
        << first.err;
    // The second log as a umask of 022 would have made it; both tiles put in.
    ASSERT_EQ(::chmod((s.f.folder + "longe.log").c_str(), 0644), 0);
    s.PutTileIn();
    ASSERT_TRUE(QFile::copy(QString::fromStdString(far), QString::fromStdString(s.srtm + "S23W042.hgt")));

    const RunOutcome second = launch(kBia);
    ASSERT_TRUE(second.finished) << second.err;
    CheckStandardError(second, s.file, s.f.folder, 3);
    EXPECT_EQ(second.exitCode, 1) << second.err;
    const std::string left = "longe.log cannot be moved aside nor written: Operation not permitted, owner " +
                             std::to_string(kAna);
    EXPECT_EQ(LastLine(second.err), "Vantrel: 3 jobs: 1 done here, 1 done before, 1 left as it is: longe.png (" + left + ")")
        << second.err;
    EXPECT_EQ(Count(second.err, "longe.log cannot be moved aside"), 2) << "named once, and in the summary: " << second.err;
    EXPECT_EQ(second.err.find("cannot be written"), std::string::npos) << second.err;
    // The teammate's log stays hers, holding the new run's lines; its old lines are the second
    // teammate's copy beside it.
    EXPECT_TRUE(s.f.Exists("falta.png"));
    EXPECT_EQ(owner("falta.log"), kAna);
    EXPECT_EQ(owner("falta.log.1"), kBia);
    EXPECT_EQ(s.f.Log("falta").rfind("RESTART\t", 0), 0u) << s.f.Log("falta");
    EXPECT_EQ(Count(s.f.Log("falta"), "\r\nEND\t"), 1) << s.f.Log("falta");
    EXPECT_NE(test::ReadFileBytes(s.f.folder + "falta.log.1").find("\r\nERROR\tmissing tiles S23W043"), std::string::npos);
    EXPECT_FALSE(s.f.Exists("longe.log.1"));
    EXPECT_FALSE(s.f.Exists("longe.png"));

    // Its owner's next launch moves her log aside and redoes the job.
    const RunOutcome third = launch(kAna);
    ASSERT_TRUE(third.finished) << third.err;
    EXPECT_EQ(third.exitCode, 0) << third.err;
    EXPECT_EQ(LastLine(third.err), "Vantrel: 3 jobs: 1 done here, 2 done before") << third.err;
    EXPECT_TRUE(s.f.Exists("longe.log.1"));
    EXPECT_TRUE(s.f.Exists("longe.png"));
    for (const char* name : {"um", "falta", "longe"}) EXPECT_EQ(Count(s.f.Log(name), "\r\nEND\t"), 1) << name;

    // A finished job of the one whose picture is gone: the other redoes it, over her side files.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(s.f.folder + "um.png")));
    const RunOutcome fourth = launch(kBia);
    ASSERT_TRUE(fourth.finished) << fourth.err;
    EXPECT_EQ(fourth.exitCode, 0) << fourth.err;
    EXPECT_EQ(LastLine(fourth.err), "Vantrel: 3 jobs: 1 done here, 2 done before") << fourth.err;
    EXPECT_TRUE(s.f.Exists("um.png"));
}

// Each launcher's line of the README, given twice on a study with a job over a missing tile, the
// tile put in between: each time one run (the failed job begun once), the second begins it
// again and does it.
TEST(JobRun, TheReadmesLauncherLinesAreARunEachTime) {
    const std::string readme = test::ReadFileBytes(std::string(testpaths::SourceDir()) + "/README.md");
    const char* const launchers[] = {"GNU parallel", "xargs", "a shell loop"};
    for (const char* launcher : launchers) {
        SCOPED_TRACE(launcher);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(readme, m, std::regex("\n  - " + std::string(launcher) + ": `([^`]*)`"))) << launcher;
        std::string line = m[1];
        if (line.rfind("parallel", 0) == 0 && QStandardPaths::findExecutable(QStringLiteral("parallel")).isEmpty()) continue;
        static int n = 0;
        const LaunchStudy s(launcher, false, test::TempDir() + "/estudo-" + std::to_string(++n) + "/");
        // The README's study folder and tree top, here the test's own.
        const std::string top = s.f.folder + "arvore";
        QDir().mkpath(QString::fromStdString(top + "/build"));
        QFile::link(Program().folder, QString::fromStdString(top + "/build/bin"));
        for (size_t at = line.find("/tmp/estudo/"); at != std::string::npos; at = line.find("/tmp/estudo/"))
            line.replace(at, 12, s.f.folder);
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(time);
            if (time == 2) s.PutTileIn();
            QProcess shell;
            shell.setProcessEnvironment(LaunchEnvironment(s));
            shell.setWorkingDirectory(QString::fromStdString(top));
            shell.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromStdString(line)});
            const RunOutcome o = Finish(shell);
            ASSERT_TRUE(o.finished) << line << o.err;
            EXPECT_EQ(Count(o.err + o.out, "Vantrel: 3 jobs: "), 4) << line << o.err << o.out;
            const JobBegins missing = BeginsOf(s.f.folder, "falta");
            EXPECT_EQ(static_cast<int>(missing.byRun.size()), time) << line;
            for (const auto& [run, begins] : missing.byRun) EXPECT_EQ(begins, 1) << run;
            EXPECT_EQ(missing.ends, time == 2 ? 1 : 0);
            for (const std::string& g : s.good) EXPECT_EQ(Count(s.f.Log(g), "BEGIN\t"), 1) << g;
        }
        EXPECT_TRUE(s.f.Exists("falta.png"));
    }
}

namespace {

// A loopback socket the test holds while a run goes on: a TCP listener (connections queue in its
// backlog whether or not anyone accepts them) or a UDP socket (datagrams queue likewise).
struct LoopbackListener {
    int fd = -1;
    int port = 0;
    explicit LoopbackListener(bool tcp) {
        fd = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (tcp && ::listen(fd, 16) != 0) ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        if (fd >= 0) ::close(fd);
    }
    // Connections made to it (TCP) or datagrams sent to it (UDP), all taken now.
    int Reached() const {
        int n = 0;
        for (;;) {
            char byte;
            const int got = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (got >= 0) {
                ::close(got);
                ++n;
                continue;
            }
            if (errno == ENOTSOCK || errno == EOPNOTSUPP || errno == EINVAL) {
                if (::recv(fd, &byte, 1, MSG_DONTWAIT) >= 0) {
                    ++n;
                    continue;
                }
            }
            return n;
        }
    }
};

// Every file under folder with its bytes' digest, one a line (folders by name).
QStringList ContentListing(const QString& folder) {
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString line = QDir(folder).relativeFilePath(path);
        if (QFileInfo(path).isFile()) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                line += " " + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

}  // namespace

// A desktop user's settings switching on everything that reaches out (GPS over TCP with its log,
// the UDP channel sending and receiving, the APRS feed, the start-up version check through a
// proxy, the completion sound), each pointed at a loopback listener of the test, and a program
// folder it cannot write: a job run of them connects to none, sends no datagram, and writes
// nothing outside the job's own files (no GPS log, no covlog.txt, no folder for either, no
// setting), and its standard error is as the README shows it.
TEST(JobRun, ADesktopUsersSettingsStartNothing) {
    LoopbackListener gps(true), aprs(true), proxy(true), udp(false);
    for (const LoopbackListener* l : {&gps, &aprs, &proxy, &udp}) ASSERT_GT(l->port, 0) << std::strerror(errno);
    const QString own = QString::fromStdString(test::TempDir()) + "/usuário de mesa";
    QDir(own).removeRecursively();
    std::map<std::string, std::string> env;
    for (const char* name : {"HOME", "TMPDIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = own + "/" + QString::fromUtf8(name).toLower();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env[name] = folder.toStdString();
    }
    const std::string gpsLog = own.toStdString() + "/registro gps/GPS.TXT";
    const std::string settings = std::string("[Settings]\n") +
                                 "gpsstatus=" + std::to_string(0x1 | 0x4 | 0x8 | 0x10 | 0x800) + "\n" +
                                 "localgpshost=127.0.0.1\nlocalgpsport=" + std::to_string(gps.port) + "\n" +
                                 "gpsudp=127.0.0.1\ngpsport=" + std::to_string(udp.port) + "\n" +
                                 "gpsunit=1\ngpstx=0.01\ngpslog=" + gpsLog + "\n" +
                                 "aprshost=127.0.0.1\naprsport=" + std::to_string(aprs.port) + "\naprsmode=1\n" +
                                 "wwwstart=1\nwwwsite2=-1\nproxyname=127.0.0.1:" + std::to_string(proxy.port) + "\n" +
                                 "combsav=" + std::to_string(0x100 | 32) + "\n";
    ASSERT_TRUE(test::WriteFileBytes(env["XDG_CONFIG_HOME"] + "/Vantrel/Vantrel.conf", settings));
    const std::string before = ContentListing(own).join("\n").toStdString();

    JobFolder f("mesa");
    const std::string file = f.folder + "lote.txt";
    test::WriteFileBytes(file, f.Job("mesa.png"));
    QProcess p;
    PrepareRun(p, file, "1", env, {}, false, false);
    const RunOutcome o = Finish(p);
    ASSERT_TRUE(o.finished) << o.err;
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err, "Vantrel: " + file + ": 1 thread\nVantrel: 1 job: 1 done here\n");
    EXPECT_EQ(gps.Reached(), 0) << "the GPS server";
    EXPECT_EQ(aprs.Reached(), 0) << "the APRS-IS server";
    EXPECT_EQ(proxy.Reached(), 0) << "the proxy of the version check";
    EXPECT_EQ(udp.Reached(), 0) << "the UDP channel";
    EXPECT_EQ(ContentListing(own).join("\n").toStdString(), before) << "nothing written in the home, settings, data, cache, temporary or runtime folder";
    EXPECT_EQ(Listing(Program().folder), Program().before);
    QStringList jobFiles = QDir(QString::fromStdString(f.folder)).entryList(QDir::Files | QDir::Hidden);
    jobFiles.sort();
    EXPECT_EQ(jobFiles.join(" ").toStdString(), "lote.txt lote.txt.run mesa.dat mesa.geo mesa.inf mesa.kml mesa.log mesa.png");
}

// The font library's configuration (FONTCONFIG_FILE) names a cache folder nobody but its owner
// may write, and its cache there is empty, or stale (a font added after it was made): a job run
// as another user, with HOME unset, read-only or naming no folder, rebuilds the cache in a folder
// of its own, and standard error still holds the program's lines alone.
TEST(JobRun, AFontCacheThatCannotBeWrittenLeavesStandardErrorToTheProgram) {
    QStringList fonts;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files, QDirIterator::Subdirectories);
    while (fonts.size() < 2 && it.hasNext()) fonts << it.next();
    if (fonts.size() < 2) GTEST_SKIP() << "fewer than two fonts in /usr/share/fonts";
    if (!AsRoot()) GTEST_SKIP() << "the cache folder must belong to another user than the run's";
    const QString root = QString::fromStdString(test::TempDir()) + "/fontes da tarefa";
    const QString fontFolder = root + "/fontes", cache = root + "/cache só leitura", config = root + "/fonts.conf";
    QDir().mkpath(fontFolder);
    QDir().mkpath(cache);
    ASSERT_TRUE(QFile::copy(fonts[0], fontFolder + "/primeira.ttf"));
    ASSERT_TRUE(test::WriteFileBytes(config.toStdString(),
                                     "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                                     "<fontconfig>\n  <dir>" + fontFolder.toStdString() + "</dir>\n  <cachedir>" +
                                         cache.toStdString() + "</cachedir>\n</fontconfig>\n"));
    ::chmod(QFile::encodeName(cache).constData(), 0555);
    const QString readOnlyHome = root + "/casa só leitura";
    QDir().mkpath(readOnlyHome);
    ::chmod(QFile::encodeName(readOnlyHome).constData(), 0555);
    const auto cacheFiles = [&] { return QDir(cache).entryList(QDir::Files | QDir::Hidden); };

    const struct {
        const char* what;
        std::string home;
        bool stale;
    } rows[] = {
        {"an empty cache, HOME unset", "", false},
        {"a stale cache, HOME read-only", readOnlyHome.toStdString(), true},
        {"a stale cache, HOME naming no folder", "/nonexistent/casa", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        JobFolder f("fontes");
        ::chown(f.folder.c_str(), kNobody, kNobody);
        const std::string file = f.folder + "lote.txt";
        test::WriteFileBytes(file, f.Job("fontes.png"));
        if (row.stale && cacheFiles().isEmpty()) {
            // The cache made by its owner, whom the folder's mode does not stop; then one more font.
            QProcess owner;
            PrepareRun(owner, file, "1", {{"FONTCONFIG_FILE", config.toStdString()}});
            const RunOutcome made = Finish(owner);
            ASSERT_EQ(made.exitCode, 0) << made.err;
            ASSERT_FALSE(cacheFiles().isEmpty()) << "the owner's run made the cache";
            QFile::remove(QString::fromStdString(f.folder + "fontes.png"));
            QFile::remove(QString::fromStdString(f.folder + "fontes.log"));
            QFile::remove(QString::fromStdString(file + ".run"));
            ASSERT_TRUE(QFile::copy(fonts[1], fontFolder + "/segunda.ttf"));
            // Its folder well after the cache, whatever the file system's time resolution.
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(fontFolder).constData(), &st), 0);
            const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 100, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(fontFolder).constData(), times, 0), 0);
        }
        const QStringList cacheBefore = cacheFiles();
        EXPECT_EQ(cacheBefore.isEmpty(), !row.stale);
        QProcess p;
        PrepareRun(p, file, "1", {{"HOME", row.home}, {"XDG_RUNTIME_DIR", ""}, {"FONTCONFIG_FILE", config.toStdString()}},
                   {}, true);
        const RunOutcome o = Finish(p);
        const std::map<std::string, int> counts = CheckStandardError(o, file, f.folder, 1);
        EXPECT_EQ(counts.count("done here") ? counts.at("done here") : 0, 1) << o.err;
        EXPECT_EQ(o.err.find("ontconfig"), std::string::npos) << o.err;
        EXPECT_EQ(cacheFiles(), cacheBefore) << "the read-only cache folder is left as it was";
    }
    EXPECT_EQ(Listing(readOnlyHome), QStringList{}) << "nothing written in HOME";
    ::chmod(QFile::encodeName(cache).constData(), 0755);
    ::chmod(QFile::encodeName(readOnlyHome).constData(), 0755);
}

}  // namespace vantrel
