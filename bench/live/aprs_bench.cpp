// aprs_bench [lines] [calls]: decodes generated lines (TNC2 and AGW; plain, compressed and Mic-E
// positions, objects and third-party packets) through DecodeAprsLine on one thread, with AprsMode
// 3 (paths drawn) and 200 units taken over, but no map picture to draw on. The display is held
// over each 1000 lines and shown at their end, as the poll timer's drain does. Prints the lines per
// second, the time per line for each tenth of the run as the heard list grows, and the last
// tenth's time per line over the first's.
//
// aprs_bench flood [megabytes]: a loopback server thread floods one on-map line into the real
// poll timer (the time of day as its clock) and prints the longest tick over the drain's budget of
// seconds (kDrainTickSeconds).
//
// aprs_bench distinct [lines [limit]]: every line a new call (an unfiltered APRS-IS feed), 1,000,000 by
// default, through DecodeAprsLine as above; per tenth of the run the time per line and the
// resident size, then the time to open the APRS options dialog (offscreen) over the full heard
// list. Goals: resident size flat once the list is at its limit, 100,000 lines a second, the last
// tenth within 1.3 times the first, the dialog under 200 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../../tests/support/floodserver.h"
#include "core/busy.h"
#include "core/startsettings.h"
#include "core/sysprobe.h"
#include "live/aprs.h"
#include "live/frmAPRS.h"
#include "live/livesources.h"
#include "live/livestate.h"
#include "mainwindow/polltimer.h"
#include "network/nettables.h"

using namespace vantrel;
using Clock = std::chrono::steady_clock;

namespace {

std::string Call(int n) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string c = "P";
    c += letters[n % 26];
    c += std::to_string((n / 26) % 10);
    c += letters[(n / 260) % 26];
    c += letters[(n / 6760) % 26];
    c += letters[(n / 175760) % 26];
    return c + "-" + std::to_string(n % 16);
}

std::string Info(int form, int n, std::mt19937& rng) {
    std::uniform_int_distribution<int> d(0, 59);
    char buf[96];
    switch (form) {
    case 0:
        std::snprintf(buf, sizeof buf, "!23%02d.%02dS/046%02d.%02dW>bench", d(rng), d(rng), d(rng), d(rng));
        return buf;
    case 1:
        return "=/5L!!<*e7>7P[ bench";
    case 2:
        return std::string("`") + static_cast<char>(46 + 28) + static_cast<char>(d(rng) + 28) +
               static_cast<char>(d(rng) + 28) + "l!->/]\"4V}";
    case 3:
        // An object named after the call number, placed by its sender.
        std::snprintf(buf, sizeof buf, ";OB%06d *092345z23%02d.%02dS/046%02d.%02dW-obj", n % 1000000, d(rng), d(rng),
                      d(rng), d(rng));
        return buf;
    default:
        std::snprintf(buf, sizeof buf, "}%s>APRS,TCPIP,PY2GW*:!23%02d.%02dS/046%02d.%02dW>inner", ("PT" + std::to_string(n % 100000)).c_str(),
                      d(rng), d(rng), d(rng), d(rng));
        return buf;
    }
}

std::string Agw(const std::string& from, const std::string& to, const std::string& info) {
    const std::string data = " 1:Fm " + from + " To " + to + " Via WIDE1-1 <UI pid=F0 Len=" +
                             std::to_string(info.size()) + " >[12:00:00]\r" + info + "\r";
    std::string h(36, '\0');
    h[4] = 'U';
    std::copy(from.begin(), from.end(), h.begin() + 8);
    std::copy(to.begin(), to.end(), h.begin() + 18);
    const auto len = static_cast<uint32_t>(data.size() + 1);
    h[28] = static_cast<char>(len & 0xFF);
    h[29] = static_cast<char>(len >> 8);
    return h + data;
}

// 200 units, the feed on with paths drawn, every call accepted, the heard lists empty.
void DecoderSetUp() {
    InitNetTables(1, 200, 1);
    AprsMode = 3;
    AprsMinUnit = 10;
    AprsServerFilter = "t/p";
    AprsAcceptCalls = "*";
    AprsLog = 0;
    BusyState = 0;
    ComputeAprsFirstFree();
    ClearAprsHeard();
}

// Decodes lines from, through DecodeAprsLine, showing the display once a poll tick's worth (1000
// lines); the seconds it took.
double DecodeLines(const std::vector<std::string>& input, size_t from, size_t to) {
    const auto t0 = Clock::now();
    HoldAprsDisplay(true);
    for (size_t i = from; i < to; ++i) {
        const std::string& s = input[i];
        const size_t n = std::min<size_t>(s.size(), 512);
        std::copy_n(s.begin(), n, AprsLineBuffer.Bytes.begin());
        const int16_t length = static_cast<int16_t>(n - 1);
        DecodeAprsLine(length);
        if (i % 1000 == 999) {
            HoldAprsDisplay(false);
            HoldAprsDisplay(true);
        }
    }
    HoldAprsDisplay(false);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int Decode(int lines, int calls) {
    DecoderSetUp();

    std::mt19937 rng(1);
    std::vector<std::string> input;
    input.reserve(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const int n = i < calls ? i : static_cast<int>(rng() % static_cast<unsigned>(calls));
        const int form = i % 5;
        const std::string dest = form == 2 ? "S32U6T" : "APRS";
        const std::string info = Info(form, n, rng);
        input.push_back(i % 2 ? std::string(1, '\0') + Agw(Call(n), dest, info)
                              : "\n" + Call(n) + ">" + dest + ",WIDE1-1,qAR,IGATE:" + info + "\r");
    }

    const int blocks = 10;
    const int per = std::max(1, lines / blocks);
    double total = 0, first = 0, last = 0;
    std::printf("%10s %10s %14s %18s\n", "lines", "heard", "us per line", "linear search us");
    for (int b = 0; b < blocks; ++b) {
        const double secs = DecodeLines(input, static_cast<size_t>(b * per), static_cast<size_t>(std::min(lines, (b + 1) * per)));
        total += secs;
        if (b == 0) first = secs / per;
        if (b == blocks - 1) last = secs / per;
        // The reference: a front-to-back search of the heard names for a name not in the list.
        const auto s0 = Clock::now();
        size_t hits = 0;
        const int probes = 200;
        for (int p = 0; p < probes; ++p)
            hits += static_cast<size_t>(std::find(AprsHeardNames.begin(), AprsHeardNames.end(), "NOSUCH-" + std::to_string(p)) != AprsHeardNames.end());
        const double linear = std::chrono::duration<double>(Clock::now() - s0).count() / probes;
        std::printf("%10d %10zu %14.3f %18.3f%s\n", (b + 1) * per, AprsHeardNames.size(), secs / per * 1e6, linear * 1e6,
                    hits ? " ?" : "");
    }
    std::printf("%d lines in %.3f s: %.0f lines a second (one thread; goal 100000)\n", lines, total, lines / total);
    std::printf("last tenth over first tenth, time per line: %.2f (goal 1.3 at most)\n", first > 0 ? last / first : 0);
    return 0;
}

double ResidentMegabytes() {
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long size = 0, resident = 0;
    const int n = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return n == 2 ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Call n: "D" and n in six base-36 digits.
std::string DistinctCall(int n) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string call(7, 'D');
    for (int i = 6; i >= 1; --i, n /= 36) call[static_cast<size_t>(i)] = digits[n % 36];
    return call;
}

int Distinct(int lines) {
    DecoderSetUp();
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> d(0, 59);
    std::printf("heard list limit %d\n", AprsHeardLimit);
    std::printf("%10s %10s %14s %14s\n", "lines", "heard", "us per line", "resident MB");
    const int blocks = 10;
    const int per = std::max(1, lines / blocks);
    double total = 0, first = 0, last = 0, residentAtLimit = 0, residentEnd = 0;
    char info[64];
    for (int b = 0; b < blocks; ++b) {
        // The block's lines made first, so that only the decoding is timed.
        std::vector<std::string> input;
        input.reserve(static_cast<size_t>(per));
        for (int i = b * per; i < std::min(lines, (b + 1) * per); ++i) {
            std::snprintf(info, sizeof info, "!23%02d.%02dS/046%02d.%02dW>distinct", d(rng), d(rng), d(rng), d(rng));
            input.push_back(i % 2 ? "\n" + DistinctCall(i) + ">APRS,TCPIP*,qAC,T2TEST:" + info + "\r"
                                  : std::string(1, '\0') + Agw(DistinctCall(i), "APRS", info));
        }
        const double secs = DecodeLines(input, 0, input.size());
        total += secs;
        if (b == 0) first = secs / per;
        if (b == blocks - 1) last = secs / per;
        const double resident = ResidentMegabytes();
        if (b == 0) residentAtLimit = resident;
        residentEnd = resident;
        std::printf("%10d %10zu %14.3f %14.1f\n", (b + 1) * per, AprsHeardNames.size(), secs / per * 1e6, resident);
    }
    std::printf("%d lines in %.3f s: %.0f lines a second (one thread; goal 100000)\n", lines, total, lines / total);
    std::printf("last tenth over first tenth, time per line: %.2f (goal 1.3 at most)\n", first > 0 ? last / first : 0);
    std::printf("resident size after the first tenth %.1f MB, at the end %.1f MB (goal: flat)\n", residentAtLimit,
                residentEnd);
    // The options dialog over the full list: built, shown and painted once.
    double quickest = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer open;
        open.start();
        frmAPRS dialog(nullptr);
        dialog.show();
        QApplication::processEvents();
        (void)dialog.grab();
        quickest = std::min(quickest, open.nsecsElapsed() / 1e6);
    }
    std::printf("APRS dialog over %zu heard stations: %.1f ms, the quickest of five (goal under 200 ms)\n",
                AprsHeardNames.size(), quickest);
    return 0;
}

int Flood(double megabytes) {
    InitNetTables(1, 200, 1);
    AprsMinUnit = 10;
    AprsServerFilter = "t/p";
    AprsAcceptCalls = "*";
    AprsLog = 0;
    BusyState = 0;
    GPSstatus = 0;
    ClearAprsHeard();

    std::string line = "PY2FLD>APRS,WIDE1-1:!2330.00S/04630.00W>";
    line += std::string(1000 - line.size() - 2, 'x') + "\r\n";
    const auto total = static_cast<int64_t>(megabytes * 1024 * 1024);
    test::FloodServer server(line, total);
    if (server.port == 0) {
        std::fprintf(stderr, "no loopback listener\n");
        return 1;
    }

    SetLivePositionSources(&TheLivePositions());
    LiveHooks().pollAprs = [] { return PollAprs(); };
    LiveHooks().holdAprsDisplay = [](bool hold) { HoldAprsDisplay(hold); };
    AprsHost = "127.0.0.1";
    AprsPort = server.port;
    AprsMode = 1;
    AprsServerKind = 1;
    ConnectAprs();
    // The connect comes through in the event loop, as between two ticks of the program.
    QElapsedTimer connecting;
    connecting.start();
    while (AprsLinkConnecting() && connecting.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        PollAprs();
    }
    if (!AprsLinkOpen()) {
        std::fprintf(stderr, "no connection to the loopback listener\n");
        return 1;
    }
    PollHost host;
    PollTimer timer(host);
    double longest = 0;
    int ticks = 0;
    const int64_t taken0 = AprsBytesTaken;
    QElapsedTimer wall;
    wall.start();
    while (!(server.done && AprsBytesTaken - taken0 >= server.sent) && wall.elapsed() < 600000) {
        QElapsedTimer tick;
        tick.start();
        timer.Tick();
        longest = std::max(longest, tick.nsecsElapsed() / 1e9);
        ++ticks;
        QThread::usleep(2000);
    }
    CloseAprs();
    std::printf("%.0f MB in %d ticks (%.1f s); longest tick %.4f s, budget %.3f s: %.2f of the budget (goal 1.5 at most)\n",
                (AprsBytesTaken - taken0) / 1048576.0, ticks, wall.elapsed() / 1000.0, longest, kDrainTickSeconds,
                longest / kDrainTickSeconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The dialog of the distinct case is drawn offscreen when no platform is chosen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "flood") == 0) return Flood(argc > 2 ? std::atof(argv[2]) : 500);
    if (argc > 1 && std::strcmp(argv[1], "distinct") == 0) {
        // A third argument sets the heard list's limit (a limit above the lines: lists that only grow).
        if (argc > 3) AprsHeardLimit = std::atoi(argv[3]);
        return Distinct(argc > 2 ? std::atoi(argv[2]) : 1000000);
    }
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 50000;
    return Decode(lines, calls);
}
