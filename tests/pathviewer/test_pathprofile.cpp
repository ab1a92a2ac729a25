// The path viewer's reader of path profile files (the start line, the ends, frequency and k kept
// when 0 or less, records, every way a file can end or go wrong, the regional decimal separator,
// the three line ends) and the turning of a path end for end.
#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/lang.h"
#include "core/text.h"
#include "viewerfixture.h"

namespace vantrel {
namespace {

using namespace pathview;
using test::EvenRecords;
using test::PathFileText;
using test::Rec;
using test::ScriptedUi;
using test::WritePathFile;

std::vector<std::string> ThreePoints() { return {Rec("0.000", "100.0"), Rec("1.000", "150.0"), Rec("2.000", "120.0")}; }

// The record with a fifth field of blanks that makes the line size bytes long (fields after the
// fourth are ignored).
std::string Padded(const std::string& record, size_t size) {
    std::string line = record + "\t";
    line.resize(size, ' ');
    return line;
}

PathFileRead Read(const std::string& text) {
    ResetPathProfile();
    return ReadPathFile(WritePathFile("case.txt", text));
}

TEST(PathFile, HowEachKindOfFileEnds) {
    const std::string whole = PathFileText(ThreePoints());
    const std::string head = "Start\r\nAlfa\r\n10\r\nBravo\r\n20\r\n";
    struct Case {
        const char* what;
        std::string text;
        bool message;  // "Erro no arquivo !" due
        bool draw;     // the picture is drawn
        int points;    // records whose distance was stored (slots with a distance, slot 0 included)
    };
    const std::vector<Case> cases = {
        {"a whole file", whole, false, true, 3},
        {"no start line", "Alfa\r\n10\r\n", true, false, 0},
        {"start after a blank: not a start line", " start\r\nA\r\n1\r\nB\r\n2\r\n0.3\r\n1.3\r\n" + Rec("0", "1") + "\r\n", true, false, 0},
        {"ends before the second antenna height", "Start\r\nAlfa\r\n10\r\nBravo\r\n", true, false, 0},
        {"a height that is text", "Start\r\nAlfa\r\ndez\r\nBravo\r\n20\r\n0.3\r\n1.3\r\n", true, false, 0},
        {"ends at the frequency line", head, false, true, 0},
        {"ends at the earth-factor line", head + "0.3\r\n", false, true, 0},
        {"ends at record 1", head + "0.3\r\n1.3\r\n", true, false, 0},
        {"ends at record 2", head + "0.3\r\n1.3\r\n" + Rec("0", "1") + "\r\n", true, false, 1},
        {"unreadable record 2", PathFileText({Rec("0", "1"), Rec("x", "1")}), true, false, 1},
        {"ends at record 3", PathFileText({Rec("0", "1"), Rec("1", "2")}), false, true, 2},
        {"unreadable record 3: the two before drawn", PathFileText({Rec("0", "1"), Rec("1", "2"), Rec("2", "abc")}), false, true, 3},
        {"record 4 ends the reading", PathFileText({Rec("0", "1"), Rec("1", "2"), Rec("2", "3"), "3\t1"}), false, true, 4},
        {"a record of one field", PathFileText({"0.000"}), true, false, 1},
        {"a record of three fields (no clutter)", PathFileText({"0\t100\t2"}), true, false, 1},
        {"twelve fields: the extra ones ignored", PathFileText({"0\t1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11", Rec("1", "2"), Rec("2", "2")}), false, true, 3},
        {"\"nodata\" is no number", PathFileText({Rec("0", "1"), Rec("1", "1"), Rec("2", "nodata")}), false, true, 3},
        {"NaN is no number", PathFileText({Rec("NaN", "1")}), true, false, 0},
        {"infinity is no number", PathFileText({Rec("0", "1"), Rec("1", "inf")}), true, false, 2},
        {"class -3 ends the reading", PathFileText({Rec("0", "1", "-3")}), true, false, 1},
        {"class 300 ends the reading", PathFileText({Rec("0", "1", "300")}), true, false, 1},
        {"10 MB on one record line", PathFileText({Rec("0", "1"), Rec("1", "2"), std::string(10 << 20, '7')}), false, true, 2},
        {"a first name exactly at the line cap", PathFileText(ThreePoints(), "0.3", "1.333", "\r\n", std::string(kLongestPathLine, 'n')), false, true, 3},
        {"a first name one byte over the line cap", PathFileText(ThreePoints(), "0.3", "1.333", "\r\n", std::string(kLongestPathLine + 1, 'n')), true, false, 0},
        {"record 5 exactly at the line cap", PathFileText({Rec("0", "1"), Rec("1", "2"), Rec("2", "3"), Rec("3", "4"), Padded(Rec("4", "5"), kLongestPathLine), Rec("5", "6")}), false, true, 6},
        {"record 5 one byte over the line cap", PathFileText({Rec("0", "1"), Rec("1", "2"), Rec("2", "3"), Rec("3", "4"), Padded(Rec("4", "5"), kLongestPathLine + 1), Rec("5", "6")}), false, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PathFileRead r = Read(c.text);
        EXPECT_EQ(r.MessageDue(), c.message) << r.counter;
        EXPECT_EQ(r.DrawDue(), c.draw) << r.counter;
        int stored = 0;
        for (int i = 0; i < kPathPoints; ++i)
            if (ProfileDist[static_cast<size_t>(i)] != 0 || (i == 0 && c.points > 0)) ++stored;
        if (c.points <= 1) continue;  // slot 0 sits at 0 km either way
        EXPECT_EQ(stored, c.points);
    }
}

TEST(PathFile, ATenMegabyteNameLineIsRefusedWhereItStands) {
    const std::string name(10 << 20, 'n');
    const PathFileRead r = Read(PathFileText(ThreePoints(), "0.3", "1.333", "\r\n", name));
    EXPECT_TRUE(r.MessageDue());
    EXPECT_FALSE(r.DrawDue());
    EXPECT_TRUE(EndName[0].empty()) << "the capped line is never stored";
}

TEST(PathFile, RunningOutOfMemoryIsAReadError) {
    const std::string text = PathFileText({Rec("0", "1"), Rec("1", "2"), Rec("2", "3"), Rec("3", "4"), Rec("4", "5"), Rec("5", "6")});
    struct Case {
        int record;
        bool message;
        bool draw;
        int points;
    };
    for (const Case& c : {Case{1, true, false, 1}, Case{5, false, true, 4}}) {
        SCOPED_TRACE(c.record);
        InjectAllocationFailureAtRecord(c.record);
        const PathFileRead r = Read(text);
        InjectAllocationFailureAtRecord(0);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.MessageDue(), c.message);
        EXPECT_EQ(r.DrawDue(), c.draw);
        EXPECT_EQ(CountPathPoints(), c.points);
    }
}

TEST(PathFile, OnlyRegularFilesAreRead) {
    // What cannot be opened as a file: nothing is read, nothing waits, the message is due.
    const std::string folder = test::TempDir() + "/Área de Trabalho/especiais";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    const std::string fifo = folder + "/fila";
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string toFifo = folder + "/ligação à fila";
    ::unlink(toFifo.c_str());
    ASSERT_EQ(::symlink(fifo.c_str(), toFifo.c_str()), 0);
    const std::string dangling = folder + "/ligação perdida";
    ::unlink(dangling.c_str());
    ASSERT_EQ(::symlink((folder + "/nada").c_str(), dangling.c_str()), 0);
    const std::string toFile = folder + "/ligação ao perfil";
    ::unlink(toFile.c_str());
    ASSERT_EQ(::symlink(WritePathFile("alvo.txt", PathFileText(ThreePoints())).c_str(), toFile.c_str()), 0);
    struct Case {
        const char* what;
        std::string path;
        bool read;
    };
    const std::vector<Case> cases = {
        {"a FIFO without a writer", fifo, false},  {"a link to a FIFO", toFifo, false},
        {"a dangling link", dangling, false},      {"a folder", folder, false},
        {"/dev/zero", "/dev/zero", false},         {"/dev/urandom", "/dev/urandom", false},
        {"/dev/null", "/dev/null", false},         {"a link to a profile", toFile, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetPathProfile();
        const PathFileRead got = ReadPathFile(c.path);
        EXPECT_EQ(got.DrawDue(), c.read);
        EXPECT_EQ(got.MessageDue(), !c.read);
    }
}

// A read that hands out the bytes of a text, then, when the text is spent, either blocks until
// the test lets it go or answers "no data yet" (EAGAIN) for ever: the file that never answers.
struct StallingRead {
    static inline std::mutex m;
    static inline std::condition_variable cv;
    static inline std::string text;
    static inline size_t given = 0;
    static inline bool blocks = true;
    static inline bool released = false;
    static inline int inside = 0;  // reads under way
    static ssize_t Read(int, void* buffer, size_t count) {
        std::unique_lock<std::mutex> lock(m);
        if (given < text.size()) {
            const size_t n = std::min(count, text.size() - given);
            std::memcpy(buffer, text.data() + given, n);
            given += n;
            return static_cast<ssize_t>(n);
        }
        if (!blocks) {
            errno = EAGAIN;
            return -1;
        }
        ++inside;
        cv.wait(lock, [] { return released; });
        --inside;
        cv.notify_all();
        return 0;
    }
    // Lets every blocked read go and waits until they have returned.
    static void ReleaseAll() {
        std::unique_lock<std::mutex> lock(m);
        released = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(5), [] { return inside == 0; });
    }
};

// An open that hangs (a stalled network mount) until the test lets it go.
struct HangingOpen {
    static inline std::mutex m;
    static inline std::condition_variable cv;
    static inline bool released = false;
    static inline int inside = 0;
    static int Open(const std::string&) {
        std::unique_lock<std::mutex> lock(m);
        ++inside;
        cv.wait(lock, [] { return released; });
        --inside;
        cv.notify_all();
        errno = EIO;
        return -1;
    }
    static void ReleaseAll() {
        std::unique_lock<std::mutex> lock(m);
        released = true;
        cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(5), [] { return inside == 0; });
    }
};

// A read that gives one byte a call, a pause before each: a file trickling in far slower than
// the reading's deadline allows for its whole.
ssize_t TrickleRead(int fd, void* buffer, size_t count) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return ::read(fd, buffer, std::min<size_t>(count, 1));
}

// Every way a file stops delivering: the open or a read that hangs, a descriptor that never has
// data, a trickle, a stall after some records. Each ends with the file told as cut short and
// nothing drawn, the points cleared (no shorter link drawn as if it were whole).
TEST(PathFile, AFileThatStopsDeliveringIsCutShortAndNeverDrawn) {
    const std::string head = "Start\r\nAlfa\r\n10\r\nBravo\r\n20\r\n0.3\r\n1.3\r\n";
    std::string threeRecords = head;
    for (const std::string& r : ThreePoints()) threeRecords += r + "\r\n";
    std::string tenRecords = head;
    for (int i = 0; i < 10; ++i) tenRecords += std::to_string(i) + "\t100\t0\t0\r\n";
    enum Kind { Stalls, OpenHangs, Trickles };
    struct Case {
        const char* what;
        Kind kind;
        std::string text;  // what the file gives before it stalls
        bool blocks;       // the read then blocks (else: EAGAIN for ever)
        int records;       // whole records read before it stopped
    };
    const std::vector<Case> cases = {
        {"the open hangs", OpenHangs, "", true, 0},
        {"blocks at the first read", Stalls, "", true, 0},
        {"no data ever on a non-blocking read", Stalls, "", false, 0},
        {"blocks inside the ends", Stalls, "Start\r\nAlfa\r\n", true, 0},
        {"blocks after one record", Stalls, head + "0\t100\t0\t0\r\n", true, 1},
        {"blocks after three records", Stalls, threeRecords, true, 3},
        {"no data after three records", Stalls, threeRecords, false, 3},
        {"blocks after ten records", Stalls, tenRecords, true, 10},
        {"a byte at a time", Trickles, "", true, -1},
    };
    std::string trickled;
    for (int i = 0; i < 200; ++i) trickled += std::to_string(i) + "\t100\t0\t0\r\n";
    const std::string path = WritePathFile("parado.txt", PathFileText(ThreePoints()));
    const std::string slow = WritePathFile("lento.txt", head + trickled);
    constexpr int kDeadlineMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard<std::mutex> lock(StallingRead::m);
            StallingRead::text = c.text;
            StallingRead::given = 0;
            StallingRead::blocks = c.blocks;
            StallingRead::released = false;
        }
        HangingOpen::released = false;
        SetPathRead(c.kind == Trickles ? &TrickleRead : &StallingRead::Read, kDeadlineMs);
        if (c.kind == OpenHangs) SetPathOpen(&HangingOpen::Open);
        ResetPathProfile();
        const PathFileRead r = ReadPathFile(c.kind == Trickles ? slow : path);
        SetPathRead(nullptr);
        SetPathOpen(nullptr);
        StallingRead::ReleaseAll();
        HangingOpen::ReleaseAll();
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.incomplete);
        EXPECT_TRUE(r.MessageDue());
        EXPECT_FALSE(r.DrawDue());
        EXPECT_EQ(CountPathPoints(), 1);
        if (c.records >= 0) {
            EXPECT_EQ(r.recordsRead, c.records);
            std::string expected = L("Erro no arquivo !") + "\n" + L("sem resposta do arquivo em") + " 0,3 s";
            if (c.records > 0) expected += "\n" + L("arquivo incompleto após o registro") + " " + std::to_string(c.records);
            EXPECT_EQ(r.Message(), expected);
            EXPECT_TRUE(r.timedOut);
        } else {
            EXPECT_LT(r.recordsRead, 200);
        }
    }
    // The system's read again: the same files read whole, an ordinary end of file after three
    // records drawn without a message.
    ResetPathProfile();
    const PathFileRead whole = ReadPathFile(path);
    EXPECT_FALSE(whole.MessageDue());
    EXPECT_TRUE(whole.DrawDue());
    EXPECT_EQ(CountPathPoints(), 3);
    ResetPathProfile();
    EXPECT_FALSE(ReadPathFile(slow).MessageDue());
    EXPECT_EQ(CountPathPoints(), 200);
}

// The reader's clock for a test: a quarter second later at each reading from the reading thread;
// the waiting thread (the test's) reads it without moving it. No real time decides.
struct CountedClock {
    static inline std::atomic<int64_t> now{0};
    static inline std::thread::id waiter;
    static int64_t Read() {
        if (std::this_thread::get_id() == waiter) return now.load();
        return now.fetch_add(250) + 250;
    }
};

// Reads that hand out a text, then fail with an input/output error.
struct FailingRead {
    static inline std::string text;
    static inline size_t given = 0;
    static ssize_t Read(int, void* buffer, size_t count) {
        if (given < text.size()) {
            const size_t n = std::min(count, text.size() - given);
            std::memcpy(buffer, text.data() + given, n);
            given += n;
            return static_cast<ssize_t>(n);
        }
        errno = EIO;
        return -1;
    }
};

// The message says which happened: a file that gives no answer within the 3 s (told on the
// reader's clock, moved by the reads), a read error with the system's reason, and after which
// record the file was cut.
TEST(PathFile, TheMessageSaysWhetherTheFileDidNotAnswerOrFailedAndWhereItWasCut) {
    const std::string head = "Start\r\nAlfa\r\n10\r\nBravo\r\n20\r\n0.3\r\n1.3\r\n";
    std::string threeRecords = head;
    for (const std::string& r : ThreePoints()) threeRecords += r + "\r\n";
    const std::string noAnswer = L("sem resposta do arquivo em") + " 3 s";
    // The reason in the program's language, not the system's English.
    const std::string readError = L("erro de leitura: ") + Utf8ToLang("Erro de entrada e saída");
    const std::string cutAfter3 = L("arquivo incompleto após o registro") + " 3";
    struct Case {
        const char* what;
        PathReadFn read;
        std::string text;  // what the file gives first
        bool timedOut;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no answer at all", &StallingRead::Read, "", true, L("Erro no arquivo !") + "\n" + noAnswer},
        {"no answer after three records", &StallingRead::Read, threeRecords, true,
         L("Erro no arquivo !") + "\n" + noAnswer + "\n" + cutAfter3},
        {"a read error at once", &FailingRead::Read, "", false, L("Erro no arquivo !") + "\n" + readError},
        {"a read error after three records", &FailingRead::Read, threeRecords, false,
         L("Erro no arquivo !") + "\n" + readError + "\n" + cutAfter3},
    };
    const std::string path = WritePathFile("share.txt", PathFileText(ThreePoints()));
    CountedClock::waiter = std::this_thread::get_id();
    SetPathClock(&CountedClock::Read);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            const std::lock_guard<std::mutex> lock(StallingRead::m);
            StallingRead::text = c.text;
            StallingRead::given = 0;
            StallingRead::blocks = false;  // "no data yet" for ever
        }
        FailingRead::text = c.text;
        FailingRead::given = 0;
        SetPathRead(c.read);  // the 3 s deadline
        ResetPathProfile();
        const PathFileRead r = ReadPathFile(path);
        SetPathRead(nullptr);
        EXPECT_TRUE(r.incomplete);
        EXPECT_EQ(r.timedOut, c.timedOut);
        EXPECT_TRUE(r.MessageDue());
        EXPECT_FALSE(r.DrawDue());
        EXPECT_EQ(CountPathPoints(), 1);
        EXPECT_EQ(r.Message(), c.message);
    }
    SetPathClock(nullptr);
}

// A file that ends inside a record (no line end after it) was cut there: the record is left
// out, the whole ones before it are drawn, and the message names the last whole one. The same
// records each with its line end say nothing.
TEST(PathFile, ARecordWithoutItsLineEndIsNamedAsTheCut) {
    struct Case {
        const char* what;
        std::string tail;  // after the three whole records
        bool message;
        int points;
    } cases[] = {
        {"cut inside the fourth record", "4.5\t1", true, 3},
        {"cut after the fourth record's fields", Rec("4.5", "130"), true, 3},
        {"the fourth record whole", Rec("4.5", "130") + "\r\n", false, 4},
        {"nothing after the third", "", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WritePathFile("cortado.txt", PathFileText(ThreePoints()) + c.tail);
        ResetPathProfile();
        const PathFileRead r = ReadPathFile(path);
        EXPECT_EQ(r.MessageDue(), c.message);
        EXPECT_TRUE(r.DrawDue());
        EXPECT_EQ(CountPathPoints(), c.points);
        if (c.message) {
            EXPECT_EQ(LangToUtf8(r.Message()), "Erro no arquivo !\narquivo incompleto após o registro 3");
        }
    }
}

// The window's load waits for a stalled file with window events going on (counted as event
// rounds let through), then tells the file as cut short once and draws nothing.
TEST(PathFile, TheLoadLetsEventsThroughWhileAStalledFileIsWaitedFor) {
    std::string text = "Start\r\nAlfa\r\n10\r\nBravo\r\n20\r\n0.3\r\n1.3\r\n";
    for (const std::string& r : ThreePoints()) text += r + "\r\n";
    {
        const std::lock_guard<std::mutex> lock(StallingRead::m);
        StallingRead::text = text;
        StallingRead::given = 0;
        StallingRead::blocks = true;
        StallingRead::released = false;
    }
    static int draws = 0;
    draws = 0;
    const PathViewHooks saved = ViewHooks;
    ViewHooks.drawPath = [] { ++draws; };
    ScriptedUiServices& ui = test::ScriptedUi();
    ui.Clear();
    const int yieldsBefore = ui.yields;
    SetPathRead(&StallingRead::Read, 300);
    ResetPathProfile();
    LoadPathFile(WritePathFile("parado2.txt", PathFileText(ThreePoints())));
    SetPathRead(nullptr);
    StallingRead::ReleaseAll();
    ViewHooks = saved;
    EXPECT_GT(ui.yields, yieldsBefore);
    EXPECT_EQ(draws, 0);
    int boxes = 0;
    for (const auto& p : ui.prompts)
        if (p.kind == "msgbox") {
            ++boxes;
            EXPECT_NE(p.text.find(L("arquivo incompleto após o registro") + " 3"), std::string::npos);
        }
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(LastPathRead.incomplete);
}

TEST(PathFile, KernelFilesAreReadAsTextWithoutAStartLine) {
    // Files of /proc the size of which is 0: read to their end, no start line, the message due.
    for (const char* file : {"/proc/self/status", "/proc/self/mounts", "/proc/self/cmdline"}) {
        SCOPED_TRACE(file);
        ResetPathProfile();
        const PathFileRead r = ReadPathFile(file);
        EXPECT_TRUE(r.MessageDue());
        EXPECT_FALSE(r.DrawDue());
    }
}

TEST(PathFile, StartLineFrequencyAndEarthFactor) {
    // Only the first five characters count, trimmed and lower-cased.
    for (const char* start : {"START", "Start of the data", "start", "  sta"}) {
        SCOPED_TRACE(start);
        std::string text = PathFileText(ThreePoints());
        text.replace(text.find("Start"), 5, start);
        const bool accepted = std::string(start) != "  sta";
        EXPECT_EQ(Read(text).DrawDue(), accepted);
    }
    // A frequency or k of 0 or less keeps the value before it: 0.3 GHz and 1.333 in a fresh viewer,
    // an earlier file's values after one. The rows are read in turn, each after the one above.
    struct Row {
        const char* what;
        const char* freq;
        const char* k;
        double freqGHz;  // expected after the row
        float earthFactor;
    };
    const Row rows[] = {
        {"no network: the fresh viewer's frequency", " 0 ", "1.333", 0.3, 1.333f},
        {"k of -1 keeps the factor", "0.450000", "-1", 0.45, 1.333f},
        {"frequency 0 keeps the earlier file's", " 0 ", "1.25", 0.45, 1.25f},
        {"k of 0 keeps the factor", "0.900000", "0", 0.9, 1.25f},
        {"k of 0.000 and a negative frequency", "-0.5", "0.000", 0.9, 1.25f},
        {"k just above 0 is taken", "1.200000", "0.001", 1.2, 0.001f},
    };
    ResetPathProfile();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(ReadPathFile(WritePathFile("row.txt", PathFileText(ThreePoints(), row.freq, row.k))).DrawDue());
        EXPECT_NEAR(PathFrequency, row.freqGHz, 1e-6);
        EXPECT_FLOAT_EQ(EarthFactor, row.earthFactor);
    }
    EXPECT_EQ(EndName[0], "Alfa");
    EXPECT_FLOAT_EQ(EndHeight[1], 20);
}

TEST(PathFile, RecordFields) {
    const PathFileRead r = Read(PathFileText({Rec(" 0.000 ", "NODATA", " 14.5 ", " 0 "), Rec("1.000", "150.5", "15.5", "12"),
                                             Rec("2.000", " 120 ", "2.5", "0"), Rec("3.000", "Nodata")}));
    EXPECT_FALSE(r.MessageDue());
    EXPECT_TRUE(r.DrawDue());
    EXPECT_TRUE(r.hasClutter);
    EXPECT_FLOAT_EQ(ProfileAlt[0], 0) << "NODATA: altitude 0";
    EXPECT_EQ(ProfileClass[0], 14) << "14.5 rounds to the even 14";
    EXPECT_EQ(ProfileClass[1], 16) << "15.5 rounds to the even 16";
    EXPECT_EQ(ProfileClass[2], 2);
    EXPECT_FLOAT_EQ(ProfileAlt[1], 150.5f);
    EXPECT_FLOAT_EQ(ProfileClutter[1], 12);
    EXPECT_FLOAT_EQ(ProfileAlt[2], 120);
    // "Nodata" is no number: the distance of that record stays, its altitude is not read.
    EXPECT_FLOAT_EQ(ProfileDist[3], 3);
    EXPECT_FLOAT_EQ(ProfileAlt[3], 0);
    EXPECT_FALSE(Read(PathFileText(ThreePoints())).hasClutter);
}

TEST(PathFile, AFullExportIsReadWhole) {
    for (int records : {2001, 2003}) {
        SCOPED_TRACE(records);
        const PathFileRead r = Read(PathFileText(EvenRecords(records - 1, 40.0, [](int i) { return 100 + i % 50; })));
        EXPECT_TRUE(r.DrawDue());
        EXPECT_FALSE(r.MessageDue());
        EXPECT_EQ(CountPathPoints(), records);
        EXPECT_NEAR(ProfileDist[static_cast<size_t>(records - 1)], 40.0, 1e-4);
    }
    // Records after the profile's room are not read.
    const PathFileRead r = Read(PathFileText(EvenRecords(2100, 42.0, [](int) { return 100; })));
    EXPECT_EQ(r.counter, kPathPoints + 1);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(CountPathPoints(), kPathPoints);
}

TEST(PathFile, LineEndsCrCrLfAndLf) {
    std::vector<float> first;
    for (const char* eol : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(eol)));
        const PathFileRead r = Read(PathFileText(ThreePoints(), "0.3", "1.333", eol));
        EXPECT_TRUE(r.DrawDue());
        EXPECT_EQ(r.counter, 4) << "the end of the file after the third record ends the reading";
        EXPECT_EQ(EndName[1], "Bravo");
        EXPECT_FLOAT_EQ(ProfileAlt[1], 150);
        EXPECT_FLOAT_EQ(ProfileDist[2], 2);
    }
}

TEST(PathFile, RegionalDecimalSeparator) {
    const std::string dotted = PathFileText({Rec("0.000", "100.5"), Rec("1.250", "150.25"), Rec("2.500", "120.0")}, "0.450000", "1.333000000");
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::Portuguese, QLocale::Brazil)}) {
        SCOPED_TRACE(l.name().toStdString());
        test::LocaleScope scope(l);
        ASSERT_TRUE(Read(dotted).DrawDue());
        EXPECT_FLOAT_EQ(ProfileDist[1], 1.25f);
        EXPECT_FLOAT_EQ(ProfileAlt[1], 150.25f);
        EXPECT_NEAR(PathFrequency, 0.45, 1e-6);
        EXPECT_FLOAT_EQ(EarthFactor, 1.333f);
    }
    test::LocaleScope brazil(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ASSERT_TRUE(Read(PathFileText({Rec("0,000", "100,5"), Rec("1,250", "150,25"), Rec("2,500", "120,0")}, "0,450000", "1,333")).DrawDue());
    EXPECT_FLOAT_EQ(ProfileDist[1], 1.25f);
    EXPECT_FLOAT_EQ(ProfileAlt[0], 100.5f);
    // A group separator is no decimal point: "1.250,5" is no number.
    EXPECT_TRUE(Read(PathFileText({Rec("1.250,5", "1")})).MessageDue());
}

TEST(PathFile, AccentedFolderAndTheMessage) {
    const std::string folder = test::TempDir() + "/Área de Trabalho";
    const std::string path = folder + "/perfil São João.txt";
    ASSERT_TRUE(test::WriteFileBytes(path, PathFileText(ThreePoints(), "0.3", "1.333", "\r\n", L("Estação Ré"))));
    ResetPathProfile();
    ScriptedUi().Clear();
    LoadPathFile(path);
    EXPECT_EQ(ScriptedUi().MessageCount(), 0);
    EXPECT_EQ(LangToUtf8(EndName[0]), "Estação Ré");
    EXPECT_EQ(LastPathFile, path);
    EXPECT_TRUE(LastPathRead.DrawDue());
    LoadPathFile(folder + "/não existe.txt");
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), "Erro no arquivo !");
    EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Exclamation);
    EXPECT_EQ(CountPathPoints(), 1) << "a failed load leaves the profile cleared";
}

TEST(InvertPath, FivePointsAndBack) {
    Read(PathFileText({Rec("0", "100", "1", "5"), Rec("1", "110", "2", "6"), Rec("2", "120", "3", "7"),
                       Rec("3", "130", "4", "8"), Rec("5", "140", "5", "9")}));
    ReversePathProfile();
    const float dist[] = {0, 2, 3, 4, 5};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(ProfileDist[i], dist[i]);
        EXPECT_FLOAT_EQ(ProfileAlt[i], 140 - 10 * static_cast<float>(i));
        EXPECT_EQ(ProfileClass[i], 5 - i);
        EXPECT_FLOAT_EQ(ProfileClutter[i], 9 - static_cast<float>(i));
    }
    EXPECT_EQ(EndName[0], "Bravo");
    EXPECT_FLOAT_EQ(EndHeight[0], 20);
    ReversePathProfile();
    const float back[] = {0, 1, 2, 3, 5};
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(ProfileDist[i], back[i]);
    EXPECT_EQ(EndName[0], "Alfa");
    EXPECT_EQ(ProfileClass[4], 5);
    // A profile that does not start at 0 keeps its span, and two reversals give it back.
    Read(PathFileText({Rec("2", "100", "1", "5"), Rec("3", "110", "2", "6"), Rec("5", "120", "3", "7"),
                       Rec("9.5", "130", "4", "8")}));
    ReversePathProfile();
    const float turned[] = {2, 6.5f, 8.5f, 9.5f};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ProfileDist[i], turned[i]) << i;
    ReversePathProfile();
    const float again[] = {2, 3, 5, 9.5f};
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ProfileDist[i], again[i]) << i;
    EXPECT_FLOAT_EQ(ProfileAlt[0], 100);
    // An empty profile only swaps the ends.
    ResetPathProfile();
    EndName = {"a", "b"};
    ReversePathProfile();
    EXPECT_EQ(EndName[0], "b");
    EXPECT_EQ(CountPathPoints(), 1);
}

}  // namespace
}  // namespace vantrel
