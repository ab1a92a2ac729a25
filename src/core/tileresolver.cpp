/*
 * Finds files and folders whose spelling on disk may differ in letter case from the path asked
 * for, and keeps a list of the memories that hold failed lookups. A path that exists as given is
 * settled by stat; otherwise the search climbs to a parent that can be found and matches each part
 * below it against a folder listing. Listings sit in one cache behind a lock and are checked
 * against the folder's current stat at each use. The resolving functions do not consult the miss
 * memories: callers ask and fill those themselves. The list of memories has no lock, so its use
 * must not overlap between threads.
 */
#include "core/tileresolver.h"

#include <QString>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/helpers.h"

namespace vantrel {

namespace fs = std::filesystem;

namespace {

// Listings kept beyond this many folders are all dropped (the next lookups list again).
constexpr size_t kMaxKeptFolders = 512;
// A memory holding more misses than this starts afresh.
constexpr size_t kMaxMisses = 100000;

// A listing with the stat values that vouch for it. The inode catches a folder replaced by another
// one with the same modification time.
struct KeptListing {
    FolderListingPtr listing;
    struct timespec mtime {};
    ino_t inode = 0;
};

struct ListingCache {
    std::mutex lock;
    std::unordered_map<std::string, KeptListing> folders;
};
ListingCache& Cache() {
    static ListingCache c;
    return c;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The kept listing of folder (spelled as on disk, "" or ending in "/"), whose stat is st; listed
// again when the folder changed since.
FolderListingPtr Kept(const std::string& folder, const struct stat& st) {
    ListingCache& c = Cache();
    // Held during the reading too, so a second thread wanting the same folder waits and then finds
    // it kept.
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.folders.find(folder);
    if (it != c.folders.end() && SameTime(it->second.mtime, st.st_mtim) && it->second.inode == st.st_ino)
        return it->second.listing;
    // Only a new folder can make the map grow, so listing a known one again does not empty the
    // cache. Callers still holding a dropped listing keep it alive through their shared pointer.
    if (it == c.folders.end() && c.folders.size() >= kMaxKeptFolders) c.folders.clear();
    KeptListing k;
    k.listing = FolderListing::Read(folder);
    // This time was taken before the reading. A time taken afterwards could cover up a change made
    // while the folder was being read.
    k.mtime = st.st_mtim;
    k.inode = st.st_ino;
    FolderListingPtr out = k.listing;
    c.folders[folder] = std::move(k);
    return out;
}

// folder normalised: "/" separators, one trailing "/" ("" stays "": the current folder).
std::string FolderForm(const std::string& folder) {
    std::string f = NormalizePath(folder);
    // Gives "data" and "data/" the same cache key, and lets names be appended directly.
    if (!f.empty() && f.back() != '/') f += '/';
    return f;
}

// Listing of folder (normal form) found without regard to case.
FolderListingPtr Find(const std::string& folder) {
    struct stat st;
    // stat fails on an empty path, so the current folder is asked for as ".".
    const std::string asGiven = folder.empty() ? std::string(".") : folder;
    if (::stat(asGiven.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Kept(folder, st);
    // The recursion ends here: neither of these has a parent to search.
    if (folder.empty() || folder == "/") return nullptr;
    // The last part looked up in its parent folder, itself found the same way.
    const size_t end = folder.size() - 1;  // the trailing "/"
    // Example: for "data/Tiles/" end is 10 and cut is 4, giving the parent "data/" and the name
    // "Tiles".
    size_t cut = folder.find_last_of('/', end - 1);
    const std::string parent = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
    const std::string name = folder.substr(cut == std::string::npos ? 0 : cut + 1,
                                           end - (cut == std::string::npos ? 0 : cut + 1));
    if (name.empty()) return Find(parent);  // "a//": the same folder as "a/"
    const FolderListingPtr up = Find(parent);
    if (!up) return nullptr;
    const std::string real = up->Dir(name);
    if (real.empty()) return nullptr;
    const std::string found = up->Folder() + real + "/";
    // The parent's listing may name a folder that has gone since, and Kept needs this folder's own
    // stat.
    if (::stat(found.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return Kept(found, st);
}

bool Ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool StartsWith(const std::string& s, std::string_view p) { return s.size() >= p.size() && s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, std::string_view p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

struct MissRegistry {
    std::vector<MissMemory*> memories;
};
// The first MissMemory constructor creates this list before it finishes, so the list is destroyed
// after any static memory, whose destructor still needs it.
MissRegistry& Misses() {
    static MissRegistry r;
    return r;
}

}  // namespace

std::string FoldNameCase(std::string_view name) {
    // Plain ASCII names skip the detour through QString, which counts in folders of many thousand
    // files. Both ways give the same key for ASCII text.
    if (Ascii(name)) return LowerAscii(std::string(name));
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

std::shared_ptr<FolderListing> FolderListing::Read(const std::string& folder) {
    auto l = std::make_shared<FolderListing>();
    l->folder_ = folder;
    // With an error code the iteration does not throw: a folder that cannot be opened gives an
    // empty listing, and an error midway ends it with the names read so far.
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), endIt;
         !ec && it != endIt; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code tec;
        // Links are followed, so a link to a file counts as a file. The separate error code keeps
        // one unreadable entry from ending the loop.
        auto* map = it->is_regular_file(tec) ? &l->files_ : (it->is_directory(tec) ? &l->dirs_ : nullptr);
        if (!map) continue;
        std::string key = FoldNameCase(name);
        auto [at, fresh] = map->try_emplace(std::move(key), name);
        // Directory order is arbitrary, so keeping the smaller name makes the choice repeatable:
        // of "n45.hgt" and "N45.hgt" the second stays.
        if (!fresh && name < at->second) at->second = std::move(name);
    }
    return l;
}

std::string FolderListing::File(std::string_view name) const {
    auto it = files_.find(FoldNameCase(name));
    return it == files_.end() ? std::string() : it->second;
}

std::string FolderListing::Dir(std::string_view name) const {
    auto it = dirs_.find(FoldNameCase(name));
    return it == dirs_.end() ? std::string() : it->second;
}

bool FolderListing::AnyFile(std::string_view prefix, std::string_view suffix) const {
    const std::string p = FoldNameCase(prefix), s = FoldNameCase(suffix);
    for (const auto& [key, name] : files_) {
        (void)name;
        // The length test keeps prefix and suffix from overlapping: "ab" and "bc" do not match
        // "abc".
        if (key.size() >= p.size() + s.size() && StartsWith(key, p) && EndsWith(key, s)) return true;
    }
    return false;
}

FolderListingPtr ListFolderNoCase(const std::string& folder) { return Find(FolderForm(folder)); }

std::string ResolveFolderNoCase(const std::string& folder) {
    const std::string f = FolderForm(folder);
    if (f.empty()) return {};
    const FolderListingPtr l = Find(f);
    return l ? l->Folder() : std::string();
}

std::string ResolveFileNoCase(const std::string& path) {
    const std::string p = NormalizePath(path);
    if (p.empty() || p.back() == '/') return {};
    struct stat st;
    // The usual case ends here, without listing a folder.
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    const size_t cut = p.find_last_of('/');
    const std::string folder = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    const FolderListingPtr l = Find(folder);
    if (!l) return {};
    // Only the last part is matched here; Find has already settled the spelling of the folders
    // before it.
    const std::string name = l->File(std::string_view(p).substr(cut == std::string::npos ? 0 : cut + 1));
    return name.empty() ? name : l->Folder() + name;
}

void ForgetFolderListings() {
    ListingCache& c = Cache();
    std::lock_guard<std::mutex> guard(c.lock);
    c.folders.clear();
}

// ---- Remembered misses ----

MissMemory::MissMemory() { Misses().memories.push_back(this); }

MissMemory::~MissMemory() {
    auto& m = Misses().memories;
    m.erase(std::remove(m.begin(), m.end(), this), m.end());
}

// The pointer leads into the map: it is good until Forget, and a later Remember for the same key
// changes the text behind it.
const std::string* MissMemory::Find(const std::string& key) const {
    auto it = notes_.find(key);
    return it == notes_.end() ? nullptr : &it->second;
}

void MissMemory::Remember(const std::string& key, double nowSeconds, std::string note) {
    if (notes_.size() >= kMaxMisses) Forget();
    // Must follow the possible Forget above. Only the first miss sets the time, so the whole
    // memory ages with it.
    if (notes_.empty()) oldest_ = nowSeconds;
    notes_[key] = std::move(note);
}

void MissMemory::Forget() {
    notes_.clear();
    oldest_ = 0;
}

int ExpireTileMisses(double nowSeconds, double limitSeconds) {
    int n = 0;
    // Example: with misses at 100 and 104 and a limit of 5, both go at 106. A miss at 86399 seen
    // at 1, after midnight, differs by 86398 and goes at once.
    for (MissMemory* m : Misses().memories)
        if (!m->Empty() && std::fabs(nowSeconds - m->OldestSeconds()) > limitSeconds) {
            m->Forget();
            ++n;
        }
    return n;
}

bool AnyTileMisses() {
    const auto& m = Misses().memories;
    return std::any_of(m.begin(), m.end(), [](const MissMemory* x) { return !x->Empty(); });
}

double OldestTileMiss() {
    // A flag is needed because 0 is also a real time of day, midnight.
    bool any = false;
    double oldest = 0;
    for (const MissMemory* m : Misses().memories) {
        if (m->Empty()) continue;
        if (!any || m->OldestSeconds() < oldest) oldest = m->OldestSeconds();
        any = true;
    }
    return oldest;
}

void ForgetAllTileMisses() {
    // The memories stay registered and can be filled again.
    for (MissMemory* m : Misses().memories) m->Forget();
}

}  // namespace vantrel
