#pragma once
// Fuzz targets: one function per reader, fed arbitrary bytes. The same functions run under
// libFuzzer (scripts/fuzz) and, over the committed corpus in fuzz/corpus/<target>/, as ordinary
// regression tests (tests/fuzz).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::fuzz {

using TargetFunction = void (*)(const uint8_t* data, size_t size);

struct Target {
    std::string name;
    TargetFunction function;
};

// Adds a target to the table; returns a dummy for static registration.
int Register(const char* name, TargetFunction function);
// Every registered target, sorted by name.
std::vector<Target> Targets();
const Target* FindTarget(const std::string& name);

// Reports a broken invariant. The default handler prints the text and aborts (a finding under
// libFuzzer); the regression tests install one that records a test failure.
using CheckHandler = void (*)(const char* what);
void SetCheckHandler(CheckHandler handler);
inline void Check(bool ok, const char* what) {
    extern CheckHandler g_checkHandler;
    if (!ok) g_checkHandler(what);
}

// With VANTREL_FUZZ_TRACE set, prints what a target did with an input (to check that seeds reach
// the paths they are meant for); nothing otherwise.
void Trace(const std::string& what);

// A private folder (mode 0700) for the whole run, created on first use, and a fresh empty
// subfolder of it for one input.
const std::string& PrivateFolder();
std::string FreshFolder(const std::string& name);
// Writes the bytes to <private folder>/<name> (replacing an earlier input) and returns the path.
std::string WriteInput(const uint8_t* data, size_t size, const std::string& name);

// Writes an input that holds several files, one after the other separated by a line "--8<--",
// as <private folder>/<names[i]>; an empty or missing part leaves its file out (a stale one is
// removed).
// Returns how many parts the input held.
size_t WriteParts(const uint8_t* data, size_t size, const std::vector<std::string>& names);

// A sparse file <private folder>/<name> of the given size starting with head (large elevation
// tiles whose size the readers check); made once, its path returned on every call.
std::string SparseFile(const std::string& name, int64_t bytes, const std::string& head);

// Reads whole files and lists a folder tree (relative paths, sorted), for invariants.
std::string ReadWhole(const std::string& path);
std::vector<std::string> TreeListing(const std::string& folder);

}  // namespace vantrel::fuzz

#define VANTREL_FUZZ_TARGET(name)                                                                   \
    static void name##_fuzz(const uint8_t* data, size_t size);                                      \
    [[maybe_unused]] static const int name##_registered = ::vantrel::fuzz::Register(#name, &name##_fuzz); \
    static void name##_fuzz(const uint8_t* data, size_t size)
