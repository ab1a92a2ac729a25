/*
 * Keeps the table of fuzz targets, the handler for broken invariants and the scratch files that
 * targets hand to the readers. Targets enter the table during static initialisation and are looked
 * up by name afterwards. The file helpers all build their paths under one private folder that
 * lasts for the whole process, so an input written under a name used before replaces the earlier
 * one.
 */
#include "fuzz.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

namespace vantrel::fuzz {

namespace {

// A function-local static, so the map exists by the first Register call, whatever order the source
// files' static initialisers run in.
std::map<std::string, TargetFunction>& Table() {
    static std::map<std::string, TargetFunction> table;
    return table;
}

void AbortOnFailure(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

// Needs external linkage, because Check in the header declares it extern.
CheckHandler g_checkHandler = &AbortOnFailure;

int Register(const char* name, TargetFunction function) {
    Table()[name] = function;
    return 0;
}

std::vector<Target> Targets() {
    std::vector<Target> out;
    for (const auto& [name, fn] : Table()) out.push_back({name, fn});
    return out;
}

const Target* FindTarget(const std::string& name) {
    static std::vector<Target> all;
    // Rebuilt on each call, so a pointer returned earlier is no longer valid after the next
    // lookup.
    all = Targets();
    for (const Target& t : all)
        if (t.name == name) return &t;
    return nullptr;
}

// Null puts the aborting default back.
void SetCheckHandler(CheckHandler handler) { g_checkHandler = handler ? handler : &AbortOnFailure; }

void Trace(const std::string& what) {
    static const bool on = std::getenv("VANTREL_FUZZ_TRACE") != nullptr;
    if (on) std::fprintf(stderr, "trace: %s\n", what.c_str());
}

const std::string& PrivateFolder() {
    // QTemporaryDir creates the folder with mkdtemp: owner-only, a fresh unpredictable name.
    static QTemporaryDir dir(QDir::tempPath() + "/vantrel-fuzz-XXXXXX");
    static const std::string path = dir.path().toStdString();
    return path;
}

std::string FreshFolder(const std::string& name) {
    const QString path = QString::fromStdString(PrivateFolder() + "/" + name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path.toStdString();
}

std::string WriteInput(const uint8_t* data, size_t size, const std::string& name) {
    const std::string path = PrivateFolder() + "/" + name;
    // The stream closes on return, so the bytes are on file before the caller opens the path. A
    // subfolder in the name must already exist.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

size_t WriteParts(const uint8_t* data, size_t size, const std::vector<std::string>& names) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    size_t parts = 0;
    bool more = true;
    for (const std::string& name : names) {
        if (!more) {
            std::remove((PrivateFolder() + "/" + name).c_str());
            continue;
        }
        // The separator is 8 bytes with both its newlines: in "a\n--8<--\nb" cut is 1, the part is
        // "a", and dropping 1 + 8 bytes leaves "b". Without a separator the part is all that
        // remains.
        const size_t cut = rest.find("\n--8<--\n");
        const std::string_view part = rest.substr(0, cut);
        if (part.empty())
            std::remove((PrivateFolder() + "/" + name).c_str());
        else
            WriteInput(reinterpret_cast<const uint8_t*>(part.data()), part.size(), name);
        // Empty parts count too.
        ++parts;
        if (cut == std::string_view::npos)
            more = false;
        else
            rest.remove_prefix(cut + 8);
    }
    return parts;
}

std::string SparseFile(const std::string& name, int64_t bytes, const std::string& head) {
    const std::string path = PrivateFolder() + "/" + name;
    QFile f(QString::fromStdString(path));
    // A missing file has size 0 and so gets made; one already at full size is left alone, head
    // included.
    if (f.size() != bytes && f.open(QIODevice::ReadWrite)) {
        f.resize(bytes);
        f.write(head.data(), static_cast<qint64>(head.size()));
    }
    return path;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::vector<std::string> TreeListing(const std::string& folder) {
    std::vector<std::string> out;
    const QDir base(QString::fromStdString(folder));
    QDirIterator it(base.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) out.push_back(base.relativeFilePath(it.next()).toStdString());
    // Directory iteration order is not fixed; sorting lets two listings be compared.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace vantrel::fuzz
