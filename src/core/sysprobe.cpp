/*
 * Answers small questions about the machine and the running process: time of day, a volume
 * identifier, temporary storage and memory use. The probes that format numbers share one
 * hexadecimal writer, and the time of day feeds both the identifier's fallback and the temporary
 * names. The temporary folder and the set of issued names live in function statics, so they last
 * until the program exits.
 */
#include "core/sysprobe.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTime>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include "core/helpers.h"
#include "core/oldsem.h"
#include "core/supportlib.h"

namespace vantrel {

std::string TempFolder;

double TimerSeconds() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

bool IsWine() {
    // A native Linux program never runs under Wine; the answer is kept like a probe result.
    static const bool underWine = false;
    return underWine;
}

std::string HexText(uint32_t value) {
    // Digits are taken from the low end and put in front, so no leading zeros appear: 300 gives C,
    // then 2, then 1, hence "12C". Zero would skip the loop and needs its own answer.
    static const char digits[] = "0123456789ABCDEF";
    if (value == 0) return "0";
    std::string out;
    while (value != 0) {
        out.insert(out.begin(), digits[value & 15u]);
        value >>= 4;
    }
    return out;
}

// A zero serial is replaced by the milliseconds since midnight: 1.5 s gives 1500, hence "5DC". The
// range test comes before the cast because converting an out-of-range double to an unsigned
// integer is undefined.
std::string SerialToHex(uint32_t serial, double secondsOfDay) {
    if (serial == 0) {
        const double ms = RoundHalfEven(secondsOfDay * 1000.0);
        serial = (ms >= 0 && ms <= 4294967295.0) ? static_cast<uint32_t>(ms) : 0u;
    }
    return HexText(serial);
}

std::string VolumeSerialHex() {
    uint32_t serial = 0;
    struct statvfs st {};
    if (::statvfs(ProgramFolder().c_str(), &st) == 0) {
        const uint64_t id = static_cast<uint64_t>(st.f_fsid);
        // Folds both halves of the 64-bit id into 32 bits. When statvfs fails the serial stays 0,
        // and the result then depends on the time of the call.
        serial = static_cast<uint32_t>(id ^ (id >> 32));
    }
    return SerialToHex(serial, TimerSeconds());
}

std::string TempPath() {
    // Held in a static because QTemporaryDir removes its folder when destroyed. One attempt is
    // made per run; after a failure every call returns an empty path.
    static std::unique_ptr<QTemporaryDir> dir;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto d = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/vantrel-XXXXXX");
        // A TMPDIR this user may not write in (handed on by another user's session, say): /tmp.
        if (!d->isValid()) d = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/vantrel-XXXXXX"));
        if (d->isValid()) dir = std::move(d);
    }
    if (!dir) return {};
    return PathFromQ(dir->path()) + "/";
}

void PrivateRuntimeFolder() {
    if (const char* given = std::getenv("XDG_RUNTIME_DIR"); given && *given) return;
    const std::string folder = TempPath();
    // The variable gets the path without the trailing "/" that TempPath adds. Code that read the
    // environment earlier does not see the change.
    if (!folder.empty()) ::setenv("XDG_RUNTIME_DIR", folder.substr(0, folder.size() - 1).c_str(), 1);
}

std::string TempFileName(const std::string& extension) {
    static std::set<std::string> issued;
    static std::mt19937 gen(std::random_device{}());
    std::string ext;
    for (char c : extension)
        if (c != '/' && c != '\\') ext += c;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::string name;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const double t = RoundHalfEven(TimerSeconds() * 100.0);
        const double r = RoundHalfEven(unit(gen) * 1000.0);
        name = TempFolder + "vntmp" + HexText(static_cast<uint32_t>(r)) + HexText(static_cast<uint32_t>(t)) + "." + ext;
        // Checking the issued names as well as the disk keeps apart two names whose files have not
        // been created yet. With r = 255 and t = 4096 (40.96 s after midnight) the name starts
        // "vntmpFF1000".
        if (!issued.count(name) && !FileExists(name)) break;
    }
    issued.insert(name);
    return name;
}

int32_t HexToLong(std::string_view text) {
    int64_t value = 0;
    for (unsigned char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
        int d = static_cast<int>(c) - 48;
        if (d > 9) d -= 7;
        // "1F" gives 1, then 1 * 16 + 15 = 31. A digit that would leave the int32 range is dropped
        // and the value so far kept, so eight F digits give 268435455.
        const int64_t next = value * 16 + d;
        if (next >= INT32_MIN && next <= INT32_MAX) value = next;
    }
    return static_cast<int32_t>(value);
}

std::string MemoryStatusTextFrom(const std::string& meminfo) {
    double totalKb = -1, availKb = -1, freeKb = -1;
    std::istringstream in(meminfo);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        double* target = key == "MemTotal" ? &totalKb : key == "MemAvailable" ? &availKb : key == "MemFree" ? &freeKb : nullptr;
        if (target) *target = Val(line.substr(colon + 1));
    }
    // Without a MemAvailable line the free memory stands in for it.
    if (availKb < 0) availKb = freeKb;
    auto mb = [](double kb) {
        // A figure still at -1 was not found and prints as "0"; the negated test catches NaN too.
        // Otherwise 16384000 kB prints as "16000".
        if (!(kb >= 0)) return std::string("0");
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", RoundHalfEven(kb * 1024.0 / 1048576.0));
        return std::string(buf);
    };
    return mb(availKb) + "/" + mb(totalKb) + " MB";
}

std::string MemoryStatusText() {
    std::ifstream f("/proc/meminfo");
    std::ostringstream ss;
    if (f) ss << f.rdbuf();
    return MemoryStatusTextFrom(ss.str());
}

// The text begins with the three bytes of the UTF-8 byte order mark, so it belongs at the very
// start of a file.
std::string XmlHeader() { return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"; }

}  // namespace vantrel
