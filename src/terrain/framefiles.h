#pragma once
// Recursive search for data files with a three-letter extension under a folder (map frames,
// BIL rasters).
#include <cstdint>
#include <string>
#include <vector>

namespace vantrel {

// Appends to list, from element 1 on (element 0 is left as it is; an empty list first gets an
// empty element 0), the full path of every file in folder and, depth first, in its sub-folders
// whose name is longer than four characters with "." as its fourth character from the end. A
// folder's own files come before those of its sub-folders; names are listed in name order without
// regard to case; hidden entries and names beginning with "." are skipped, and a folder reached a
// second time (through a link) is not searched again. The search stays inside folder: a link
// whose target lies outside it is passed over, and /proc, /sys and /dev are never entered. Lets pending events through once per
// folder; lists nothing when no long task runs (BusyState 0) and stops as soon as it becomes 0.
//
// The search is bounded: folders deeper than limits.depth below folder are not entered, and
// after limits.entries folder entries it stops; report (when given) receives the entries
// examined and whether a bound was reached. Pending events are let through when it starts and
// then at most every 50 ms.
struct FrameSearchLimits {
    int depth = 16;
    int64_t entries = 200000;
};
struct FrameSearchReport {
    int64_t examined = 0;       // folder entries looked at
    bool boundReached = false;  // a folder past the depth, or the entries, left the search short
};
void FindFrameFiles(const std::string& folder, std::vector<std::string>& list, FrameSearchReport* report = nullptr,
                    const FrameSearchLimits& limits = {});

}  // namespace vantrel
