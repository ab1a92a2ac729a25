#include "testpaths.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace vantrel::testpaths {

namespace {

std::string Dirname(const std::string& p) {
    const auto slash = p.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

// The build folder: the parent of the folder holding this executable (build/tests/<exe>), or,
// for an executable in the program folder (build/bin/<exe>), the same parent.
std::string FindBuildDir() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    return Dirname(Dirname(std::string(buf, static_cast<size_t>(n))));
}

// The source folder, as the build folder's CMakeCache.txt records it.
std::string FindSourceDir(const std::string& build) {
    std::ifstream cache(build + "/CMakeCache.txt");
    std::string line;
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    while (std::getline(cache, line)) {
        if (line.rfind(key, 0) == 0) return line.substr(key.size());
    }
    std::fprintf(stderr, "test paths: no source folder recorded in %s/CMakeCache.txt\n", build.c_str());
    return build + "/..";
}

struct Paths {
    std::string build, bin, source, shared, corpus;
    std::map<std::string, std::string> data;
    std::mutex lock;
    Paths() {
        build = FindBuildDir();
        bin = build + "/bin";
        source = FindSourceDir(build);
        shared = source + "/../shared";
        corpus = source + "/fuzz/corpus";
    }
};

Paths& P() {
    static Paths p;
    return p;
}

}  // namespace

const char* BuildDir() { return P().build.c_str(); }
const char* BinDir() { return P().bin.c_str(); }
const char* SourceDir() { return P().source.c_str(); }
const char* SharedDir() { return P().shared.c_str(); }
const char* FuzzCorpus() { return P().corpus.c_str(); }

const char* TestData(const char* folder) {
    Paths& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    auto it = p.data.find(folder);
    if (it == p.data.end()) it = p.data.emplace(folder, p.source + "/tests/" + folder + "/data").first;
    return it->second.c_str();  // map nodes never move
}

}  // namespace vantrel::testpaths
