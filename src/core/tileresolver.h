#pragma once
// Finding data files named in a fixed letter case (elevation and land-cover tiles, object
// folders) on a file system that tells case apart, fast in folders of many thousand files. A
// path is first tried as given, with one stat; otherwise each folder on the way is listed once,
// its names folded to lower case, and the listing is kept until the folder's modification time
// changes. Lookups that found nothing can be remembered in a MissMemory, which the poll timer
// forgets after a few seconds so that a tile copied in while the program runs is found.
//
// Paths are the program's own: "/" inside ("\" accepted and turned into "/"), the bytes as the
// file system gives them.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vantrel {

// The entries of one folder, looked up without regard to case.
class FolderListing {
public:
    // The folder as found on disk, ending in "/" ("" for the current folder).
    const std::string& Folder() const { return folder_; }
    // Name of the regular file called name without regard to case, as the file system spells
    // it; "" when there is none. Where several spellings match, the smallest byte-wise.
    std::string File(std::string_view name) const;
    // Name of the sub-folder called name without regard to case; "" when there is none.
    std::string Dir(std::string_view name) const;
    // True when a regular file's name starts with prefix and ends with suffix (any case).
    bool AnyFile(std::string_view prefix, std::string_view suffix) const;
    // Number of regular files.
    size_t FileCount() const { return files_.size(); }

    // Lists folder (as spelled, ending in "/" or "" for the current folder) now.
    static std::shared_ptr<FolderListing> Read(const std::string& folder);

private:
    std::string folder_;
    std::unordered_map<std::string, std::string> files_, dirs_;  // folded name -> name on disk
};

using FolderListingPtr = std::shared_ptr<const FolderListing>;

// name folded as listings key it: ASCII letters lowered, other text by Unicode case folding.
std::string FoldNameCase(std::string_view name);

// Listing of the folder that matches folder without regard to case (each part of the path);
// null when there is none. Kept and given again while the folder's modification time stays.
FolderListingPtr ListFolderNoCase(const std::string& folder);
// Path of the regular file that matches path without regard to case: path itself (with "\"
// taken as "/") when it names a regular file as given (one stat), else the spelling on disk;
// "" when there is none.
std::string ResolveFileNoCase(const std::string& path);
// Folder that matches folder without regard to case, ending in "/"; "" when there is none.
std::string ResolveFolderNoCase(const std::string& folder);
// Forgets every kept listing (the next lookup lists again).
void ForgetFolderListings();

// Keys of lookups that found nothing, each with a note (what the lookup left behind), and the
// time of day (seconds since midnight) of the oldest one. Every memory is known to
// ExpireTileMisses, AnyTileMisses, OldestTileMiss and ForgetAllTileMisses.
class MissMemory {
public:
    MissMemory();
    ~MissMemory();
    MissMemory(const MissMemory&) = delete;
    MissMemory& operator=(const MissMemory&) = delete;

    // The note of a remembered miss for key; null when none is remembered.
    const std::string* Find(const std::string& key) const;
    // Remembers a miss for key at nowSeconds (time of day) with its note.
    void Remember(const std::string& key, double nowSeconds, std::string note = {});
    void Forget();
    bool Empty() const { return notes_.empty(); }
    size_t Size() const { return notes_.size(); }
    // Time of day the oldest remembered miss was recorded, seconds; 0 when none.
    double OldestSeconds() const { return notes_.empty() ? 0 : oldest_; }

private:
    std::unordered_map<std::string, std::string> notes_;
    double oldest_ = 0;
};

// Forgets every memory whose oldest miss is more than limitSeconds away from nowSeconds (time of
// day; a miss recorded "after" now, just before midnight, counts by the absolute difference).
// Returns the number of memories forgotten.
int ExpireTileMisses(double nowSeconds, double limitSeconds);
// True when any memory holds a miss.
bool AnyTileMisses();
// Time of day of the oldest miss over all memories (the poll timer's "last use"); 0 when none.
double OldestTileMiss();
// Forgets the misses of every memory.
void ForgetAllTileMisses();

}  // namespace vantrel
