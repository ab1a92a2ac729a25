#include "pathviewer/pathprofile.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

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

PathReadFn g_read = nullptr;  // null: the system's read
int g_readDeadlineMs = kPathReadDeadlineMs;

// One read handed to a helper thread, shared between it and the reader, which may stop waiting
// for it: the helper reads its own duplicate of the descriptor into its own buffer and closes it.
struct PendingRead {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    ssize_t result = -1;
    int error = 0;
    std::vector<char> bytes;
};

// Up to n bytes of the file into out within the deadline: the bytes read, 0 at the end of the
// file, -1 on a read error or when nothing came before the deadline (a read that blocks, or a
// non-blocking descriptor that stays without data).
ssize_t ReadWithDeadline(int fd, char* out, size_t n) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, g_readDeadlineMs));
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return -1;
    auto job = std::make_shared<PendingRead>();
    try {
        job->bytes.resize(n);
        const PathReadFn read = g_read;
        std::thread([job, own, n, deadline, read] {
            ssize_t r = -1;
            int error = 0;
            for (;;) {
                r = read ? read(own, job->bytes.data(), n) : ::read(own, job->bytes.data(), n);
                error = r < 0 ? errno : 0;
                if (r >= 0 || error == EINTR) {
                    if (r >= 0) break;
                    continue;
                }
                if (error != EAGAIN && error != EWOULDBLOCK) break;
                // Nothing ready yet: wait for data until the deadline, a short sleep between tries
                // where the descriptor reports itself ready but still has nothing.
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0) {
                    error = ETIMEDOUT;
                    break;
                }
                pollfd p{own, POLLIN, 0};
                const int waitMs = static_cast<int>(std::min<long long>(left.count(), 100));
                if (::poll(&p, 1, waitMs) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(waitMs, 10)));
            }
            ::close(own);
            const std::lock_guard<std::mutex> lock(job->m);
            job->result = r;
            job->error = error;
            job->done = true;
            job->cv.notify_all();
        }).detach();
    } catch (const std::exception&) {
        ::close(own);
        return -1;
    }
    std::unique_lock<std::mutex> lock(job->m);
    // A little beyond the helper's own deadline, so that its last answer is taken when it has one.
    if (!job->cv.wait_until(lock, deadline + std::chrono::milliseconds(50), [&] { return job->done; })) {
        errno = ETIMEDOUT;
        return -1;  // the helper finishes on its own, with nothing left to deliver to
    }
    if (job->result > 0) std::memcpy(out, job->bytes.data(), static_cast<size_t>(job->result));
    errno = job->error;
    return job->result;
}

// Text lines of a file read through its descriptor: a line ends at CR (a following LF joins it),
// or at a lone LF, as files edited on Linux end their lines. A line longer than kLongestPathLine
// stops the reading where it stands, so no file holds more than one capped line in memory.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // The next line without its end; ReadStop at the end of the file, on a read error or on a
    // line over the cap.
    std::string Next() {
        std::string line;
        int c = Get();
        if (c < 0) throw ReadStop{};
        while (c >= 0) {
            if (c == '\r') {
                if (Peek() == '\n') Get();
                return line;
            }
            if (c == '\n') return line;
            if (line.size() >= kLongestPathLine) throw ReadStop{};
            line += static_cast<char>(c);
            c = Get();
        }
        return line;
    }

private:
    // The next byte, or -1 at the end of the file; ReadStop on a read error.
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
        const ssize_t r = ReadWithDeadline(fd_, buf_.data(), buf_.size());
        if (r < 0) throw ReadStop{};
        pos_ = 0;
        len_ = static_cast<size_t>(r);
        return r > 0;
    }

    int fd_;
    std::array<char, 64 * 1024> buf_{};
    size_t pos_ = 0, len_ = 0;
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

// One record into slot: distance, altitude ("NODATA" keeps 0), class, clutter height. Fields
// stored before a failing one stay.
void ReadRecord(const std::string& line, int slot, bool& hasClutter) {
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
    ProfileDist[s] = SingleNumber(field[0]);
    if (field[1] != "NODATA") ProfileAlt[s] = SingleNumber(field[1]);
    const double cls = RoundHalfEven(Number(field[2]));
    if (cls < 0 || cls > 255) throw ReadStop{};
    ProfileClass[s] = static_cast<uint8_t>(cls);
    ProfileClutter[s] = SingleNumber(field[3]);
    if (ProfileClutter[s] > 0) hasClutter = true;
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

PathFileRead ReadPathFile(const std::string& path) {
    PathFileRead r;
    ProfileDist.fill(0);
    ProfileAlt.fill(0);
    ProfileClass.fill(0);
    ProfileClutter.fill(0);
    ClearPathDrawingValues();
    LastPathFile = path;
    // Only a regular file is read: a FIFO, device, socket or folder is a file that cannot be
    // opened. Any failure while reading, memory included, ends the reading as an error does, and
    // so does a read that brings nothing within its deadline (a file whose read blocks).
    const int fd = OpenRegularFile(path);
    const FileCloser closer{fd};
    try {
        if (fd < 0) throw ReadStop{};
        auto lines = std::make_unique<LineReader>(fd);
        std::string line;
        while (!IsStartLine(line)) line = lines->Next();
        for (int end = 0; end < 2; ++end) {
            r.counter = end + 1;
            EndName[static_cast<size_t>(end)] = lines->Next();
            EndHeight[static_cast<size_t>(end)] = SingleNumber(lines->Next());
        }
        r.counter = 3;
        const float frequency = SingleNumber(lines->Next());
        if (frequency > 0) PathFrequency = frequency;
        const float k = SingleNumber(lines->Next());
        if (k > 0) EarthFactor = k;
        for (r.counter = 1; r.counter <= kPathPoints; ++r.counter) {
            if (r.counter == g_allocationFailureAt) throw std::bad_alloc();
            ReadRecord(lines->Next(), r.counter - 1, r.hasClutter);
        }
    } catch (const ReadStop&) {
        r.failed = true;
    } catch (const std::exception&) {
        r.failed = true;
    }
    return r;
}

void LoadPathFile(const std::string& path) {
    PathFileRead r;
    {
        WaitCursor busy;
        r = ReadPathFile(path);
    }
    LastPathRead = r;
    if (r.MessageDue()) LangMsgBox(L("Erro no arquivo !"), mb::Exclamation);
    if (ViewHooks.setLandCoverEnabled) ViewHooks.setLandCoverEnabled(r.hasClutter);
    if (r.DrawDue() && ViewHooks.drawPath) ViewHooks.drawPath();
}

void InjectAllocationFailureAtRecord(int record) { g_allocationFailureAt = record; }

void SetPathRead(PathReadFn read, int deadlineMs) {
    g_read = read;
    g_readDeadlineMs = deadlineMs;
}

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
