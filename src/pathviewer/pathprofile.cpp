#include "pathviewer/pathprofile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <new>
#include <thread>
#include <vector>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "pathviewer/pathdraw.h"

namespace vantrel::pathview {

std::array<float, kPathPoints> ProfileDist{};
std::array<float, kPathPoints> ProfileAlt{};
std::array<uint8_t, kPathPoints> ProfileClass{};
std::array<float, kPathPoints> ProfileClutter{};
std::array<std::string, 2> EndName;
std::array<float, 2> EndHeight{};
std::array<float, 2> EndAltitude{};
double PathFrequency = 0.3;
float EarthFactor = 4.0f / 3.0f;
std::string LastPathFile;
PathViewHooks ViewHooks;
PathFileRead LastPathRead;

namespace {

// Reading stops here: end of file, or a field that is no number.
struct ReadStop {};
// A record line that the file ends in the middle of (no line end after it): the file was cut
// there, and that record is not taken.
struct CutRecord {};

PathReadFn g_read = nullptr;  // null: the system's read
PathOpenFn g_open = nullptr;  // null: OpenRegularFile
int g_readDeadlineMs = kPathReadDeadlineMs;

PathClockFn g_clock = nullptr;  // null: the steady clock

// A read that brings nothing more: a read error (error: its errno), or a file whose bytes stopped
// coming (error 0: the whole reading's deadline passed). Unlike the end of the file, it leaves the
// profile incomplete.
struct ReadFault {
    int error = 0;
};

// Milliseconds on the reader's clock: the whole reading's deadline, shared by the reading thread
// and the caller that waits for it, is kept on it.
int64_t NowMs() {
    if (g_clock) return g_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Up to n bytes of the file into out: the bytes read, 0 at the end of the file; ReadFault on a
// read error, and when a descriptor without data stays so until the deadline.
ssize_t ReadBefore(int fd, char* out, size_t n, PathReadFn read, int64_t deadline) {
    for (;;) {
        const ssize_t r = read ? read(fd, out, n) : ::read(fd, out, n);
        if (r >= 0) return r;
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK) throw ReadFault{error};
        // Nothing ready yet: wait for data until the deadline, a short sleep between tries where
        // the descriptor reports itself ready but still has nothing.
        const int64_t left = deadline - NowMs();
        if (left <= 0) throw ReadFault{};
        pollfd p{fd, POLLIN, 0};
        const int waitMs = static_cast<int>(std::min<int64_t>(left, 100));
        if (::poll(&p, 1, waitMs) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 10)));
    }
}

// Text lines of a file read through its descriptor: a line ends at CR (a following LF joins it),
// or at a lone LF, as files edited on Linux end their lines. A line longer than kLongestPathLine
// stops the reading where it stands, so no file holds more than one capped line in memory.
class LineReader {
public:
    LineReader(int fd, PathReadFn read, int64_t deadline) : fd_(fd), read_(read), deadline_(deadline) {}
    // The next line without its end; ReadStop at the end of the file or on a line over the cap,
    // ReadFault on a read error or when the bytes stop coming before the deadline. Ended() tells
    // whether the line had its line end (false: the file ended in it).
    std::string Next() {
        std::string line;
        ended_ = false;
        int c = Get();
        if (c < 0) throw ReadStop{};
        while (c >= 0) {
            if (c == '\r') {
                if (Peek() == '\n') Get();
                ended_ = true;
                return line;
            }
            if (c == '\n') {
                ended_ = true;
                return line;
            }
            if (line.size() >= kLongestPathLine) throw ReadStop{};
            line += static_cast<char>(c);
            c = Get();
        }
        return line;
    }
    bool Ended() const { return ended_; }

private:
    // The next byte, or -1 at the end of the file; ReadFault on a read error.
    int Get() {
        const int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    int Peek() {
        if (pos_ == len_ && !Fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    bool Fill() {
        if (NowMs() >= deadline_) throw ReadFault{};
        const ssize_t r = ReadBefore(fd_, buf_.data(), buf_.size(), read_, deadline_);
        pos_ = 0;
        len_ = static_cast<size_t>(r);
        return r > 0;
    }

    int fd_;
    PathReadFn read_;
    int64_t deadline_;
    std::array<char, 64 * 1024> buf_{};
    size_t pos_ = 0, len_ = 0;
    bool ended_ = false;
};

// A file descriptor closed when the reading ends, whatever ends it.
struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

// The record at which the next reading fails as if memory ran out (0: none).
int g_allocationFailureAt = 0;

// Longest number text taken, blanks around it not counted: no number the export writes comes near.
constexpr size_t kLongestNumber = 400;

// A number of the file in the regional format (blanks around allowed); ReadStop for anything
// else, a number that is not finite (NaN, infinity) or longer than kLongestNumber included.
double Number(const std::string& text) {
    const size_t a = text.find_first_not_of(' ');
    const size_t b = text.find_last_not_of(' ');
    if (a != std::string::npos && b - a + 1 > kLongestNumber) throw ReadStop{};
    bool ok = false;
    const double v = ParseLocaleNumber(text, &ok);
    if (!ok || !std::isfinite(v)) throw ReadStop{};
    return v;
}

// The number as a 32-bit float; ReadStop when it does not fit one.
float SingleNumber(const std::string& text) {
    const double v = Number(text);
    if (std::fabs(v) > std::numeric_limits<float>::max()) throw ReadStop{};
    return static_cast<float>(v);
}

// The first five characters, trimmed of blanks and lower-cased, are "start".
bool IsStartLine(const std::string& line) {
    std::string head = line.substr(0, 5);
    const size_t a = head.find_first_not_of(' ');
    if (a == std::string::npos) return false;
    head = head.substr(a, head.find_last_not_of(' ') - a + 1);
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return head == "start";
}

// What a reading fills: the profile's points and the values of its head. The reading thread
// fills its own copy; the profile takes it once the reading is over.
struct PathValues {
    std::array<float, kPathPoints> dist{};
    std::array<float, kPathPoints> alt{};
    std::array<uint8_t, kPathPoints> cls{};
    std::array<float, kPathPoints> clutter{};
    std::array<std::string, 2> name;
    std::array<float, 2> height{};
    double frequency = 0.3;
    float k = 4.0f / 3.0f;
};

// One record into slot: distance, altitude ("NODATA" keeps 0), class, clutter height. Fields
// stored before a failing one stay.
void ReadRecord(const std::string& line, int slot, bool& hasClutter, PathValues& v) {
    std::array<std::string, 4> field;
    size_t f = 0;
    for (char c : line) {
        if (c == '\t') {
            if (++f >= field.size()) break;
            continue;
        }
        field[f] += c;
    }
    const auto s = static_cast<size_t>(slot);
    v.dist[s] = SingleNumber(field[0]);
    if (field[1] != "NODATA") v.alt[s] = SingleNumber(field[1]);
    const double cls = RoundHalfEven(Number(field[2]));
    if (cls < 0 || cls > 255) throw ReadStop{};
    v.cls[s] = static_cast<uint8_t>(cls);
    v.clutter[s] = SingleNumber(field[3]);
    if (v.clutter[s] > 0) hasClutter = true;
}

// One reading of a file, shared between the thread that reads and the caller that waits for it;
// a caller that stops waiting leaves the thread to finish on its own, with nothing to deliver to.
struct PathReading {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    PathFileRead result;
    PathValues values;
    std::atomic<int> records{0};  // records read so far, for the caller that stops waiting
};

// The reading itself, on its own thread: the open and its fstat, then every line, all under the
// one deadline.
void ReadInto(PathReading& job, const std::string& path, PathReadFn read, PathOpenFn open, int64_t deadline) {
    PathFileRead& r = job.result;
    PathValues& v = job.values;
    // Only a regular file is read: a FIFO, device, socket or folder is a file that cannot be
    // opened. Any failure while reading, memory included, ends the reading as an error does.
    const int fd = open ? open(path) : OpenRegularFile(path);
    const FileCloser closer{fd};
    try {
        if (fd < 0) throw ReadStop{};
        auto lines = std::make_unique<LineReader>(fd, read, deadline);
        std::string line;
        while (!IsStartLine(line)) line = lines->Next();
        for (int end = 0; end < 2; ++end) {
            r.counter = end + 1;
            v.name[static_cast<size_t>(end)] = lines->Next();
            v.height[static_cast<size_t>(end)] = SingleNumber(lines->Next());
        }
        r.counter = 3;
        const float frequency = SingleNumber(lines->Next());
        if (frequency > 0) v.frequency = frequency;
        const float k = SingleNumber(lines->Next());
        if (k > 0) v.k = k;
        for (r.counter = 1; r.counter <= kPathPoints; ++r.counter) {
            if (r.counter == g_allocationFailureAt) throw std::bad_alloc();
            const std::string record = lines->Next();
            if (!lines->Ended()) throw CutRecord{};
            ReadRecord(record, r.counter - 1, r.hasClutter, v);
            job.records.store(r.counter, std::memory_order_relaxed);
        }
    } catch (const ReadStop&) {
        r.failed = true;
    } catch (const CutRecord&) {
        r.failed = true;
        r.cutRecord = true;
    } catch (const ReadFault& fault) {
        r.failed = true;
        r.incomplete = true;
        if (fault.error != 0) {
            r.readError = SystemErrorText(fault.error);
            if (r.readError.empty()) r.readError = L("erro do sistema") + " " + std::to_string(fault.error);
        } else {
            r.timedOut = true;
        }
    } catch (const std::exception&) {
        r.failed = true;
    }
    r.recordsRead = job.records.load(std::memory_order_relaxed);
}

// The pieces of waiting: between slices of waitSliceMs, letEvents (when given) lets window
// events through.
constexpr int kWaitSliceMs = 20;
bool g_reading = false;  // a reading is being waited for

PathFileRead RunReading(const std::string& path, const std::function<void()>& letEvents) {
    ProfileDist.fill(0);
    ProfileAlt.fill(0);
    ProfileClass.fill(0);
    ProfileClutter.fill(0);
    ClearPathDrawingValues();
    LastPathFile = path;
    const int deadlineMs = std::max(0, g_readDeadlineMs);
    const int64_t deadline = NowMs() + deadlineMs;
    std::shared_ptr<PathReading> job;
    try {
        job = std::make_shared<PathReading>();
        job->values.name = EndName;
        job->values.height = EndHeight;
        job->values.frequency = PathFrequency;
        job->values.k = EarthFactor;
        const PathReadFn read = g_read;
        const PathOpenFn open = g_open;
        std::thread([job, path, read, open, deadline] {
            ReadInto(*job, path, read, open, deadline);
            const std::lock_guard<std::mutex> lock(job->m);
            job->done = true;
            job->cv.notify_all();
        }).detach();
    } catch (const std::exception&) {
        PathFileRead r;
        r.failed = true;
        return r;
    }
    std::unique_lock<std::mutex> lock(job->m);
    // A little beyond the thread's own deadline, so that its last answer is taken when it has one.
    const int64_t giveUp = deadline + 50;
    for (;;) {
        const int64_t left = giveUp - NowMs();
        const auto slice = std::chrono::milliseconds(std::clamp<int64_t>(left, 0, kWaitSliceMs));
        if (job->cv.wait_for(lock, slice, [&] { return job->done; })) break;
        if (NowMs() >= giveUp) {
            // The file stopped answering (an open or a read that hangs): what it gave is not a
            // whole profile, and nothing of it is kept.
            PathFileRead r;
            r.failed = true;
            r.incomplete = true;
            r.timedOut = true;
            r.deadlineMs = deadlineMs;
            r.counter = 0;
            r.recordsRead = job->records.load(std::memory_order_relaxed);
            return r;
        }
        if (letEvents) {
            lock.unlock();
            letEvents();
            lock.lock();
        }
    }
    PathFileRead r = job->result;
    r.deadlineMs = deadlineMs;
    if (r.incomplete) return r;  // a file cut short is not drawn: the points stay cleared
    const PathValues& v = job->values;
    ProfileDist = v.dist;
    ProfileAlt = v.alt;
    ProfileClass = v.cls;
    ProfileClutter = v.clutter;
    EndName = v.name;
    EndHeight = v.height;
    PathFrequency = v.frequency;
    EarthFactor = v.k;
    return r;
}

}  // namespace

void ResetPathProfile() {
    ProfileDist.fill(0);
    ProfileAlt.fill(0);
    ProfileClass.fill(0);
    ProfileClutter.fill(0);
    EndName = {};
    EndHeight = {};
    EndAltitude = {};
    PathFrequency = 0.3;
    EarthFactor = 4.0f / 3.0f;
    LastPathFile.clear();
    ClearPathDrawingValues();
}

std::string PathFileRead::Message() const {
    std::string text = L("Erro no arquivo !");
    if (cutRecord) return text + "\n" + L("arquivo incompleto após o registro") + " " + std::to_string(recordsRead);
    if (!incomplete) return text;
    if (timedOut) {
        // The deadline in whole seconds, or with its tenths ("0,3 s").
        const int tenths = (std::max(0, deadlineMs) + 99) / 100;
        const std::string seconds =
            tenths % 10 == 0 ? std::to_string(tenths / 10) : std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
        text += "\n" + L("sem resposta do arquivo em") + " " + seconds + " s";
    } else if (!readError.empty()) {
        text += "\n" + L("erro de leitura: ") + readError;
    }
    // Where the file was cut: after which whole record (no reason known: just cut short).
    if (recordsRead > 0) text += "\n" + L("arquivo incompleto após o registro") + " " + std::to_string(recordsRead);
    else if (!timedOut && readError.empty()) text += "\n" + L("arquivo incompleto");
    return text;
}

PathFileRead ReadPathFile(const std::string& path) { return RunReading(path, nullptr); }

void LoadPathFile(const std::string& path) {
    // A second file asked for while one is being waited for (its window events let through) is
    // not started: the first one's outcome comes first.
    if (g_reading) return;
    g_reading = true;
    PathFileRead r;
    {
        WaitCursor busy;
        r = RunReading(path, [] { Ui().Yield(); });
    }
    g_reading = false;
    LastPathRead = r;
    if (r.MessageDue()) LangMsgBox(r.Message(), mb::Exclamation);
    if (ViewHooks.setLandCoverEnabled) ViewHooks.setLandCoverEnabled(r.hasClutter);
    if (r.DrawDue() && ViewHooks.drawPath) ViewHooks.drawPath();
}

void InjectAllocationFailureAtRecord(int record) { g_allocationFailureAt = record; }

void SetPathClock(PathClockFn clock) { g_clock = clock; }

void SetPathRead(PathReadFn read, int deadlineMs) {
    g_read = read;
    g_readDeadlineMs = deadlineMs;
}

void SetPathOpen(PathOpenFn open) { g_open = open; }

int CountPathPoints() {
    int n = 1;
    while (n < kPathPoints && ProfileDist[static_cast<size_t>(n)] > 0) ++n;
    return n;
}

void ReversePathProfile() {
    std::swap(EndName[0], EndName[1]);
    std::swap(EndHeight[0], EndHeight[1]);
    const int n = CountPathPoints();
    // A distance d becomes first + last - d: the profile keeps its span, and a second reversal
    // gives every distance back, also when the first one is not 0.
    const float sum = ProfileDist[0] + ProfileDist[static_cast<size_t>(n - 1)];
    for (int j = 1; j <= n / 2; ++j) {
        const auto a = static_cast<size_t>(j - 1), b = static_cast<size_t>(n - j);
        std::swap(ProfileAlt[a], ProfileAlt[b]);
        std::swap(ProfileClass[a], ProfileClass[b]);
        std::swap(ProfileClutter[a], ProfileClutter[b]);
        const float da = ProfileDist[a], db = ProfileDist[b];
        ProfileDist[a] = sum - db;
        ProfileDist[b] = sum - da;
    }
    if (n % 2 == 1) {
        const auto m = static_cast<size_t>((n - 1) / 2);
        ProfileDist[m] = sum - ProfileDist[m];
    }
}

void InvertPath() {
    ReversePathProfile();
    if (ViewHooks.drawPath) ViewHooks.drawPath();
}

}  // namespace vantrel::pathview
