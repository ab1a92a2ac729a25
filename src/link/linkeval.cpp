#include "link/linkeval.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>

#include "core/busy.h"
#include "core/oldsem.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "link/dbprofile.h"
#include "link/linkbudget.h"
#include "link/pointlink.h"
#include "link/propagation.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "network/unitgeom.h"

namespace vantrel {

namespace {

DatabaseProfileBuilder g_databaseProfile;
std::function<double()> g_clock;
bool g_evaluating = false;

constexpr uint8_t kMemberBit = 0x80;
constexpr uint8_t kRoleMask = 0x7F;
constexpr int kSubordinateRole = 1;  // "Subordinado", "Escravo", "Terminal"
constexpr int kVoiceRelayRole = 2;   // "Repetidor"
constexpr int kClusterRelayRole = 0; // "Nó"
constexpr int kTopologyVoice = 0;
constexpr int kTopologyStar = 1;
constexpr uint8_t kDirectOk = 50;    // relay half of a pair whose direct margin is 0 dB or more
constexpr double kProgressStepSeconds = 0.5;

// Seconds on a monotonic clock (cheap enough to read after every pair).
double Now() {
    if (g_clock) return g_clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Topology(const NetRecord& n) { return n.Flags & 0xFF; }
bool NetVisible(const NetRecord& n) { return n.Flags > 255; }
bool UnitEnabled(int u) { return (Units[static_cast<size_t>(u)].Flags & 1) != 0; }

// Role index 0..127 of a member of net, or -1 when the unit is not a member.
int MemberRole(int net, int unit) {
    if (!NetRole.InRange(net, unit)) return -1;
    const uint8_t r = NetRole(net, unit);
    return (r & kMemberBit) ? (r & kRoleMask) : -1;
}

// Unit x (role rx) is a slave whose directional antenna is aimed at unit y.
bool SlaveAimedAt(int net, int x, int rx, int y) {
    if (rx != kSubordinateRole) return false;
    if (!NetSystem.InRange(net, x) || !NetAntAzt.InRange(net, x)) return false;
    const int s = NetSystem(net, x);
    if (s < 1 || s >= static_cast<int>(SystemAntenna.size())) return false;
    if (SystemAntenna[static_cast<size_t>(s)].empty()) return false;
    const int azt = NetAntAzt(net, x);
    return azt > 10000 && azt == 10000 + y;
}

// Whether the pair a, b (roles ra, rb) is evaluated in net.
bool PairEligible(int net, int a, int ra, int b, int rb) {
    if (Topology(Nets[static_cast<size_t>(net)]) == kTopologyStar && SlaveAimsAtMaster)
        return SlaveAimedAt(net, a, ra, b) || SlaveAimedAt(net, b, rb, a);
    return !(ra == kSubordinateRole && rb == kSubordinateRole);
}

// Builds the terrain profile of the pair into PathProfile; returns the number of intervals
// (0: no usable profile). PathVoidSamples tells the samples without terrain data.
int BuildPairProfile(int net, int a, int b) {
    PathVoidSamples = 0;
    if (ElevDataMode != 0) {
        UnitAzimuths(static_cast<int16_t>(a), static_cast<int16_t>(b), AzimuthAB, AzimuthBA);
        const UnitRecord& ua = Units[static_cast<size_t>(a)];
        const UnitRecord& ub = Units[static_cast<size_t>(b)];
        const double altA = static_cast<double>(ua.Elev) + MemberAntennaHeight(static_cast<int16_t>(net), static_cast<int16_t>(a));
        const double altB = static_cast<double>(ub.Elev) + MemberAntennaHeight(static_cast<int16_t>(net), static_cast<int16_t>(b));
        const bool usable = g_databaseProfile ? g_databaseProfile(ua.Lat, ua.Lon, altA, ub.Lat, ub.Lon, altB, pflmode::Profile)
                                              : BuildDatabaseProfile(ua.Lat, ua.Lon, altA, ub.Lat, ub.Lon, altB, 0, pflmode::Profile);
        if (!usable) return 0;
        const double n = RoundHalfEven(PathProfile[1]);
        // A count the path arrays cannot hold is no usable profile.
        if (!(n >= 1 && n <= kMaxPathIntervals)) return 0;
        return static_cast<int>(n);
    }
    const int n = BuildPathProfile(static_cast<int16_t>(a), static_cast<int16_t>(b));
    return (n >= 1 && n <= kMaxPathIntervals) ? n : 0;
}

// Lets pending window events through, honouring pause and slow-down; false once cancelled.
bool LetEventsThrough() {
    DoEvents();
    JobYield(false);
    return BusyState != 0;
}

// Relay search of one network over the relay halves written by the direct pass.
void RelayPass(int net) {
    const NetRecord& rec = Nets[static_cast<size_t>(net)];
    const int topology = Topology(rec);
    if (topology == kTopologyStar) return;
    // Any topology other than voice and star is a cluster network.
    const bool voice = topology == kTopologyVoice;
    const int maxRelays = voice ? 1 : rec.MaxHops;
    const int relayRole = voice ? kVoiceRelayRole : kClusterRelayRole;
    if (maxRelays < 1 || maxRelays > kMaxRelays) return;

    std::vector<int> members;
    std::vector<int> roles;
    const int unitCount = static_cast<int>(Units.size()) - 1;
    for (int u = 1; u <= unitCount; ++u) {
        const int r = MemberRole(net, u);
        if (r < 0 || !UnitEnabled(u)) continue;
        members.push_back(u);
        roles.push_back(r);
    }
    const int n = static_cast<int>(members.size());
    if (n < 3) return;

    RelayGraph graph(n);
    for (int i = 0; i < n; ++i) {
        graph.SetRelay(i, roles[static_cast<size_t>(i)] == relayRole);
        for (int j = i + 1; j < n; ++j)
            if (LinkStatus.Get(net, members[static_cast<size_t>(i)], members[static_cast<size_t>(j)]) >= kDirectOk)
                graph.Link(i, j);
    }
    const std::vector<int8_t> relays = FewestRelays(graph, maxRelays);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int r = relays[static_cast<size_t>(i) * n + j];
            if (r >= 1)
                LinkStatus.Set(net, members[static_cast<size_t>(i)], members[static_cast<size_t>(j)],
                               static_cast<uint8_t>(kDirectOk - r));
        }
}

void Evaluate(int16_t allNets) {
    BeginTask(kLinkEvalTask);
    if (BusyState != kLinkEvalTask) {
        // Cancelled while entering the task: an empty table. Another task running: its table stays.
        if (BusyState == 0) LinkStatus.Create(static_cast<int>(Nets.size()) - 1, static_cast<int>(Units.size()) - 1);
        return;
    }
    const int unitCount = std::max(0, static_cast<int>(Units.size()) - 1);
    const int netCount = std::max(0, static_cast<int>(Nets.size()) - 1);
    const double pairs = static_cast<double>(unitCount) * (unitCount - 1) / 2;
    TaskTotal = static_cast<float>(allNets == 0 ? 2 * pairs : pairs);
    LinkStatus.Create(netCount, unitCount);
    double pairCounter = 0;
    double lastStep = Now();
    int64_t noDataPairs = 0;  // pairs refused over cells without data

    auto evaluated = [&](int net) { return allNets != 0 || NetVisible(Nets[static_cast<size_t>(net)]); };

    std::array<double, kPathArraySize> savedProfile{};
    std::array<uint8_t, kPathArraySize> savedLandCover{};
    size_t savedPoints = 0;
    for (int a = 1; a < unitCount; ++a) {
        if (!UnitEnabled(a)) continue;
        for (int b = a + 1; b <= unitCount; ++b) {
            if (!UnitEnabled(b)) continue;
            pairCounter += 1;
            bool profileBuilt = false;
            for (int net = 1; net <= netCount; ++net) {
                if (!evaluated(net)) continue;
                const int ra = MemberRole(net, a);
                const int rb = MemberRole(net, b);
                if (ra < 0 || rb < 0) continue;
                if (!PairEligible(net, a, ra, b, rb)) continue;
                if (!profileBuilt) {
                    profileBuilt = true;
                    const int intervals = BuildPairProfile(net, a, b);
                    if (intervals < 1) break;  // no profile: the pair has no entry in any network
                    // No level over terrain that is not there: no entry either.
                    if (VoidsRefuseLevel(PathVoidSamples)) {
                        ++noDataPairs;
                        break;
                    }
                    PathProfile[3] = Units[static_cast<size_t>(a)].Elev;
                    PathProfile[3 + static_cast<size_t>(intervals)] = Units[static_cast<size_t>(b)].Elev;
                    savedPoints = 4 + static_cast<size_t>(intervals);  // elements 0 .. 3 + n
                    std::copy_n(PathProfile.begin(), savedPoints, savedProfile.begin());
                    std::copy_n(PathLandCover.begin(), savedPoints, savedLandCover.begin());
                } else {
                    // The same profile for every network of the pair, whatever the model left in it.
                    std::copy_n(savedProfile.begin(), savedPoints, PathProfile.begin());
                    std::copy_n(savedLandCover.begin(), savedPoints, PathLandCover.begin());
                }
                SetLinkBudget(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(net));
                const double margin = RoundHalfEven(
                    ComputeLinkMargin(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(net), 1));
                // A link the model gave no loss for (its inputs refused) stays not computed (0).
                if (LastLinkRefused()) continue;
                LinkStatus.Set(net, b, a, DirectHalfForMargin(margin));
                if (margin >= 0) LinkStatus.Set(net, a, b, kDirectOk);
            }
            const double now = Now();
            if (std::fabs(now - lastStep) > kProgressStepSeconds) {
                lastStep = now;
                SetProgress(pairCounter);
                if (!LetEventsThrough()) return;
            }
        }
    }
    SetProgress(pairCounter);

    for (int net = 1; net <= netCount; ++net) {
        if (!LetEventsThrough()) return;
        if (!evaluated(net)) continue;
        RelayPass(net);
    }
    if (noDataPairs > 0)
        NoteTaskNotice(L("Enlaces sem dados de elevação no perfil (sem nível): ") + std::to_string(noDataPairs));
}

}  // namespace

uint8_t DirectHalfForMargin(double marginDb) {
    if (std::isnan(marginDb)) return 1;
    const double v = 50 + RoundHalfEven(marginDb);
    return static_cast<uint8_t>(std::clamp(v, 1.0, 99.0));
}

void RelayGraph::Resize(int members) {
    size_ = std::max(0, members);
    words_ = (size_ + 63) / 64;
    bits_.assign(static_cast<size_t>(size_) * static_cast<size_t>(words_), 0);
    relay_.assign(static_cast<size_t>(size_), 0);
}

void RelayGraph::Link(int i, int j) {
    if (i == j || i < 0 || j < 0 || i >= size_ || j >= size_) return;
    bits_[static_cast<size_t>(i) * words_ + static_cast<size_t>(j / 64)] |= uint64_t{1} << (j % 64);
    bits_[static_cast<size_t>(j) * words_ + static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);
}

bool RelayGraph::Linked(int i, int j) const {
    if (i < 0 || j < 0 || i >= size_ || j >= size_) return false;
    return (Row(i)[j / 64] >> (j % 64)) & 1;
}

void RelayGraph::SetRelay(int i, bool canRelay) {
    if (i >= 0 && i < size_) relay_[static_cast<size_t>(i)] = canRelay ? 1 : 0;
}

std::vector<int8_t> FewestRelays(const RelayGraph& graph, int maxRelays) {
    const int n = graph.Size();
    const int words = graph.Words();
    maxRelays = std::clamp(maxRelays, 0, kMaxRelays);
    std::vector<int8_t> result(static_cast<size_t>(n) * static_cast<size_t>(n), -1);
    if (n == 0) return result;

    std::vector<uint64_t> relayMask(static_cast<size_t>(words), 0);
    for (int i = 0; i < n; ++i)
        if (graph.CanRelay(i)) relayMask[static_cast<size_t>(i / 64)] |= uint64_t{1} << (i % 64);

    std::vector<uint64_t> visited(static_cast<size_t>(words));
    std::vector<uint64_t> frontier(static_cast<size_t>(words));
    std::vector<uint64_t> next(static_cast<size_t>(words));
    for (int s = 0; s < n; ++s) {
        int8_t* out = result.data() + static_cast<size_t>(s) * n;
        // Level 0: the members linked to s.
        const uint64_t* row = graph.Row(s);
        std::copy(row, row + words, frontier.begin());
        std::copy(row, row + words, visited.begin());
        visited[static_cast<size_t>(s / 64)] |= uint64_t{1} << (s % 64);
        for (int r = 0;; ++r) {
            bool any = false;
            for (int w = 0; w < words; ++w) {
                uint64_t bits = frontier[static_cast<size_t>(w)];
                while (bits) {
                    const int j = w * 64 + std::countr_zero(bits);
                    bits &= bits - 1;
                    out[j] = static_cast<int8_t>(r);
                }
                // Only relays carry the path further.
                frontier[static_cast<size_t>(w)] &= relayMask[static_cast<size_t>(w)];
                any = any || frontier[static_cast<size_t>(w)] != 0;
            }
            if (r >= maxRelays || !any) break;
            std::fill(next.begin(), next.end(), 0);
            for (int w = 0; w < words; ++w) {
                uint64_t bits = frontier[static_cast<size_t>(w)];
                while (bits) {
                    const int k = w * 64 + std::countr_zero(bits);
                    bits &= bits - 1;
                    const uint64_t* rk = graph.Row(k);
                    for (int v = 0; v < words; ++v) next[static_cast<size_t>(v)] |= rk[v];
                }
            }
            bool grew = false;
            for (int w = 0; w < words; ++w) {
                const uint64_t fresh = next[static_cast<size_t>(w)] & ~visited[static_cast<size_t>(w)];
                frontier[static_cast<size_t>(w)] = fresh;
                visited[static_cast<size_t>(w)] |= fresh;
                grew = grew || fresh != 0;
            }
            if (!grew) break;
        }
    }
    return result;
}

void EvaluateLinks(int16_t allNets) {
    if (g_evaluating) return;
    g_evaluating = true;
    try {
        Evaluate(allNets);
    } catch (...) {
        // A failing step ends the evaluation; the entries written so far stay.
    }
    g_evaluating = false;
}

void SetDatabaseProfileBuilder(DatabaseProfileBuilder builder) { g_databaseProfile = std::move(builder); }

void SetLinkEvalClock(std::function<double()> clock) { g_clock = std::move(clock); }

}  // namespace vantrel
