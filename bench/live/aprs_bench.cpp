// aprs_bench [lines] [calls]: decodes generated lines (TNC2 and AGW, plain, compressed and Mic-E
// positions) through DecodeAprsLine on one thread, units taken over but no map picture to draw
// on, and prints the lines per second and the time per line for each tenth of the run as the
// heard list grows, beside the time of a linear search of the heard names at the same size.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/busy.h"
#include "core/startsettings.h"
#include "live/aprs.h"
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

std::string Info(int form, std::mt19937& rng) {
    std::uniform_int_distribution<int> d(0, 59);
    char buf[64];
    switch (form) {
    case 0:
        std::snprintf(buf, sizeof buf, "!23%02d.%02dS/046%02d.%02dW>bench", d(rng), d(rng), d(rng), d(rng));
        return buf;
    case 1:
        return "=/5L!!<*e7>7P[ bench";
    default:
        return std::string("`") + static_cast<char>(46 + 28) + static_cast<char>(d(rng) + 28) +
               static_cast<char>(d(rng) + 28) + "l\x1c-/>/]\"4V}";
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 50000;
    InitNetTables(1, 200, 1);
    AprsMinUnit = 10;
    AprsServerFilter = "t/p";
    AprsAcceptCalls = "*";
    AprsLog = 0;
    BusyState = 0;
    AprsFirstFree = 0;
    ComputeAprsFirstFree();
    ClearAprsHeard();

    std::mt19937 rng(1);
    std::vector<std::string> input;
    input.reserve(static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        const int n = i < calls ? i : static_cast<int>(rng() % static_cast<unsigned>(calls));
        const int form = i % 3;
        const std::string dest = form == 2 ? "S32U6T" : "APRS";
        const std::string info = Info(form, rng);
        input.push_back(i % 2 ? std::string(1, '\0') + Agw(Call(n), dest, info) : "\n" + Call(n) + ">" + dest + ",WIDE1-1,qAR,IGATE:" + info + "\r");
    }

    const int blocks = 10;
    const int per = std::max(1, lines / blocks);
    double total = 0;
    std::printf("%10s %10s %14s %18s\n", "lines", "heard", "us per line", "linear search us");
    for (int b = 0; b < blocks; ++b) {
        const auto t0 = Clock::now();
        for (int i = b * per; i < std::min(lines, (b + 1) * per); ++i) {
            const std::string& s = input[static_cast<size_t>(i)];
            const size_t n = std::min<size_t>(s.size(), 512);
            std::copy_n(s.begin(), n, AprsLineBuffer.Bytes.begin());
            const int16_t length = static_cast<int16_t>(n - 1);
            DecodeAprsLine(length);
        }
        const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
        total += secs;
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
    std::printf("%d lines in %.3f s: %.0f lines a second (one thread)\n", lines, total, lines / total);
    return 0;
}
