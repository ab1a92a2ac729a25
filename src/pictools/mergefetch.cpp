#include "pictools/mergefetch.h"

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/uiservices.h"

namespace vantrel {

namespace {

// Waits the seconds a server asked for in tenths, letting window events through after each;
// false when the task was stopped meanwhile.
bool WaitAsked(long seconds) {
    for (long tenth = 0; tenth < 10 * seconds; ++tenth) {
        Ui().Sleep(100);
        DoEvents();
        if (BusyState <= 0) return false;
    }
    return BusyState > 0;
}

// The scheme, host and port a piece is asked from (the engine's holds go by it).
std::string HostOf(const std::string& address) {
    const size_t scheme = address.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    return LowerAscii(address.substr(0, address.find('/', start)));
}

}  // namespace

TileFault DownloadMissFault(DownloadMiss miss) {
    switch (miss) {
    case DownloadMiss::Rejected: return TileFault::NotImage;
    case DownloadMiss::TooLarge: return TileFault::TooLarge;
    case DownloadMiss::Empty: return TileFault::Empty;
    default: return TileFault::NotFound;
    }
}

MergeFetched FetchForMerge(const std::string& address, const std::string& destination, DownloadKind kind,
                           bool feminine, std::set<std::string>* waited) {
    MergeFetched f;
    std::set<std::string> own;
    std::set<std::string>& hosts = waited ? *waited : own;
    for (;;) {
        f.result = DownloadQuietly(address, destination, {}, false, true, kind);
        f.outcome = LastDownloadOutcome;
        const bool shortWait = f.outcome.end == TransferEnd::Busy && f.outcome.retryAfter >= 0 &&
                               f.outcome.retryAfter <= kMergeRetryMaxSeconds;
        // The wait is the host's that answered (a redirect may have led elsewhere).
        const std::string answered = f.outcome.answeredBy.empty() ? address : f.outcome.answeredBy;
        if (f.result == 1 || !shortWait || !hosts.insert(HostOf(answered)).second) break;
        if (!WaitAsked(f.outcome.retryAfter)) break;
        // Waited as asked: the host may be asked again.
        ReleaseHostHold(answered);
    }
    if (f.result == 1) return f;
    if (f.result == 2) {
        f.fault = DownloadMissFault(LastDownloadMiss);
    } else if (f.outcome.end == TransferEnd::Cut) {
        f.fault = TileFault::Cut;
    } else {
        f.named = TransferBrief(f.outcome, feminine);
    }
    return f;
}

void MergeFetching::Count(const MergeFetched& f) {
    if (f.result == 1) return;
    // A failure no other piece can get past stops the fetching; it is named once at the end.
    if (f.outcome.Blocking()) {
        failure = LastDownloadFailure.empty() ? "*** " + L("Falha de conexão à internet") + " ***" : LastDownloadFailure;
        NoteTaskFailure(failure);
        return CountUnfetched();
    }
    if (f.named.empty()) tally.Add(f.fault);
    else tally.AddNamed(f.named);
}

void MergeFetching::CountUnfetched() { tally.AddNamed(L("sem conexão")); }

bool MergeFetching::Fetch(const std::string& address, const std::string& destination, DownloadKind kind) {
    if (Stopped()) {
        CountUnfetched();
        return false;
    }
    const MergeFetched f = FetchForMerge(address, destination, kind, feminine, &waited);
    if (f.result == 1) return true;
    // A stop during the fetch is no piece left out.
    if (f.outcome.end == TransferEnd::Stopped || BusyState <= 0) return false;
    Count(f);
    return false;
}

std::string MergeFetching::Told(const std::string& noun) const {
    const std::string counts = tally.Text(noun, feminine);
    if (failure.empty()) return counts;
    return counts.empty() ? failure : counts + "\r\n" + failure;
}

}  // namespace vantrel
