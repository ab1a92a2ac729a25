#pragma once
// The one way the web-tile and map-sheet merges fetch a piece and count it: a piece the server
// refused for now (429, 5xx), cut, stalled or hung up is left out and counted by its cause, and
// the merge goes on; only a failure no other piece can get past (no connection, refused, name
// not found, certificate, proxy) stops the fetching, and the merge still draws what its cache
// holds, then tells the count, the failure and asks the keep question.
#include <set>
#include <string>

#include "internet/download.h"
#include "pictures/tileimage.h"

namespace vantrel {

// The longest Retry-After a merge waits for before asking once more, in seconds.
constexpr long kMergeRetryMaxSeconds = 5;

// How one fetch of a merge ended.
struct MergeFetched {
    int result = 0;           // DownloadToFile's: 1 the piece is at the destination
    TransferOutcome outcome;  // how the transfer ended
    // Why the piece is not there (result not 1): a fault of the piece, else a named cause.
    TileFault fault = TileFault::None;
    std::string named;
};

// Fetches address into destination through the download engine without any message of its own
// (kind as DownloadToFile). A host that asked to wait (429 or 5xx with a Retry-After, held back
// by the engine for every address of it) is waited for once when the wait is at most
// kMergeRetryMaxSeconds (window events go on during it, Stop ends it), then asked again; waited
// holds the hosts already waited for in this merge, which are never waited for again: a server
// that answers every piece so costs one wait, and its other pieces are counted unasked.
MergeFetched FetchForMerge(const std::string& address, const std::string& destination, DownloadKind kind,
                           bool feminine = false, std::set<std::string>* waited = nullptr);

// Why the download engine left a tile or sheet out (its result 2), as the merges count it.
TileFault DownloadMissFault(DownloadMiss miss);

// The fetching state of one merge: what it counted, and the failure that stopped its fetching.
struct MergeFetching {
    TileTally tally;
    std::string failure;  // "*** Falha de conexão à internet: <cause> ***" once fetching stopped
    std::set<std::string> waited;  // hosts whose Retry-After this merge has waited for
    bool feminine = false;
    bool Stopped() const { return !failure.empty(); }
    // Counts a piece that could not be fetched (also one never asked for once fetching stopped).
    void Count(const MergeFetched& f);
    void CountUnfetched();
    // The fetch of a piece not in the cache: false (counted) when it is not there.
    bool Fetch(const std::string& address, const std::string& destination, DownloadKind kind);
    // What the merge tells at its end: the count, then the failure, on lines of their own.
    std::string Told(const std::string& noun) const;
};

}  // namespace vantrel
