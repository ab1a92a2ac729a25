#pragma once
// The one choice of vector path for every wide loop of the model and of the terrain readers: the
// model's single call and its loss at every point, delta h, the map's profile line, the database
// readers and profiles, the extraction and the terrain tools. Every path gives the same bits; the
// choice is a matter of speed alone.
//
// The widest path the processor has is the limit. Within it, VANTREL_SIMD=portable|avx2|avx512
// forces a path (a path the processor lacks falls back to the widest it has; a name that is no
// path is ignored; each said once on standard error). Without the variable, the path comes from a
// table by processor kind whose source is measurement: the eight-lane paths ran faster than the
// four-lane ones on AMD processors with AVX-512 (Zen 4), and slower on an Intel Xeon with AVX-512,
// so AVX-512 is taken on AMD and AVX2 on every other processor.
//
// Compiled into each module that uses it (the support library and the program each make the same
// choice from the same inputs).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vantrel::simd {

enum class SimdPath : int { Portable = 0, Avx2 = 1, Avx512 = 2 };

inline const char* SimdPathName(SimdPath p) {
    switch (p) {
    case SimdPath::Avx512: return "avx512";
    case SimdPath::Avx2: return "avx2";
    default: return "portable";
    }
}

// The widest path this processor runs: AVX-512 needs F, VL, BW and DQ (what every eight- and
// sixteen-lane loop here uses), AVX2 needs AVX2 and FMA's register set (AVX2 alone is asked).
inline SimdPath WidestSimdPath() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const SimdPath widest = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2")) return SimdPath::Portable;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
            __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
            return SimdPath::Avx512;
        return SimdPath::Avx2;
    }();
    return widest;
#else
    return SimdPath::Portable;
#endif
}

// The processor's kind for the table: "amd", "intel" or "" (other or unknown).
inline const char* ProcessorVendor() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_is("amd")) return "amd";
    if (__builtin_cpu_is("intel")) return "intel";
#endif
    return "";
}

// The table's path for a processor kind whose widest path is `widest` (see the file's head).
inline SimdPath TableSimdPath(const std::string& vendor, SimdPath widest) {
    if (widest == SimdPath::Avx512 && vendor != "amd") return SimdPath::Avx2;
    return widest;
}

// The path for an override text (VANTREL_SIMD's value; null or empty: none), the widest path and
// the table's. notice takes what is to be said on standard error ("" for nothing).
inline SimdPath ResolveSimdPath(const char* override, SimdPath widest, SimdPath table, std::string* notice) {
    if (notice) notice->clear();
    if (!override || !*override) return table;
    std::string name(override);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    SimdPath asked;
    if (name == "portable") asked = SimdPath::Portable;
    else if (name == "avx2") asked = SimdPath::Avx2;
    else if (name == "avx512") asked = SimdPath::Avx512;
    else {
        if (notice)
            *notice = std::string("Vantrel: VANTREL_SIMD=") + override + " is no vector path (portable, avx2, avx512): " +
                      SimdPathName(table) + " is used";
        return table;
    }
    if (static_cast<int>(asked) > static_cast<int>(widest)) {
        if (notice)
            *notice = std::string("Vantrel: VANTREL_SIMD=") + override + ": this processor has no " + SimdPathName(asked) +
                      ", " + SimdPathName(widest) + " is used";
        return widest;
    }
    return asked;
}

namespace detail {
// -1: no path forced by a caller (the choice below holds).
inline std::atomic<int> forcedPath{-1};
}  // namespace detail

// The path chosen for this process: the override or the table, made once (and told once).
inline SimdPath ChosenSimdPath() {
    const int forced = detail::forcedPath.load(std::memory_order_relaxed);
    if (forced >= 0) return static_cast<SimdPath>(forced);
    static const SimdPath chosen = [] {
        const SimdPath widest = WidestSimdPath();
        std::string notice;
        const SimdPath p = ResolveSimdPath(std::getenv("VANTREL_SIMD"), widest, TableSimdPath(ProcessorVendor(), widest), &notice);
        if (!notice.empty()) std::fprintf(stderr, "%s\n", notice.c_str());
        return p;
    }();
    return chosen;
}

// Forces a path for the model's calls that follow (delta h, the horizon scan, the loss at every
// point: benches and tests compare the paths), never wider than the processor has; a negative
// value gives the choice back. The terrain readers take the choice once, as their default lane
// count, and are asked for other counts through their own lane settings.
inline void ForceSimdPath(int path) {
    if (path < 0) {
        detail::forcedPath.store(-1, std::memory_order_relaxed);
        return;
    }
    const int widest = static_cast<int>(WidestSimdPath());
    detail::forcedPath.store(path < widest ? path : widest, std::memory_order_relaxed);
}

inline bool UseAvx2() { return static_cast<int>(ChosenSimdPath()) >= static_cast<int>(SimdPath::Avx2); }
inline bool UseAvx512() { return ChosenSimdPath() == SimdPath::Avx512; }

// The processor's name as the system tells it ("" when it cannot be read).
inline std::string ProcessorName() {
    std::FILE* f = std::fopen("/proc/cpuinfo", "r");
    if (!f) return {};
    char line[512];
    std::string name;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "model name", 10) != 0) continue;
        const char* colon = std::strchr(line, ':');
        if (!colon) continue;
        name = colon + 1;
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(name.begin());
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
        break;
    }
    std::fclose(f);
    return name;
}

}  // namespace vantrel::simd
