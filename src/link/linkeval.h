#pragma once
// Link evaluation of every member pair of the networks: the direct link quality of each eligible
// pair (Longley-Rice margin over the terrain profile) and, for voice and cluster networks, the
// fewest relay units through which a pair can still talk. Results go into LinkStatus
// (network/nettables.h): for units a < b, (net, b, a) is the direct half and (net, a, b) the
// relay half.
#include <cstdint>
#include <functional>
#include <vector>

namespace vantrel {

// Long-task code of the evaluation (status "Extraindo dados de altitude e calculando enlaces de rede...").
constexpr int kLinkEvalTask = 20;
// Most relays a relay search may use.
constexpr int kMaxRelays = 40;

// Direct half for a margin in dB: 50 + the margin rounded to whole dB (halves to even), limited
// to 1..99; a margin that is not a number counts as no link (1).
uint8_t DirectHalfForMargin(double marginDb);

// Member graph of one network for the relay search. Members are numbered 0..Size()-1; a link
// joins two members whose direct margin is 0 dB or more. Links are kept as bit rows.
class RelayGraph {
public:
    RelayGraph() = default;
    explicit RelayGraph(int members) { Resize(members); }
    // members members, no links, none may relay.
    void Resize(int members);
    int Size() const { return size_; }
    // Joins members i and j (both ways); i == j is ignored.
    void Link(int i, int j);
    bool Linked(int i, int j) const;
    // Whether member i may serve as a relay.
    void SetRelay(int i, bool canRelay);
    bool CanRelay(int i) const { return relay_[static_cast<size_t>(i)] != 0; }
    // Bit row of member i's links (bit j of word j / 64).
    const uint64_t* Row(int i) const { return bits_.data() + static_cast<size_t>(i) * words_; }
    int Words() const { return words_; }

private:
    int size_ = 0;
    int words_ = 0;
    std::vector<uint64_t> bits_;
    std::vector<uint8_t> relay_;
};

// Fewest relay units on a path between every two members, breadth-first over the link bit rows:
// every hop is a link and every member between the ends may relay. Result element i * Size() + j:
// 0 for linked members, r = 1..maxRelays for a path through r relays, -1 when no path uses at most
// maxRelays relays, and for i == j. maxRelays is limited to 0..kMaxRelays.
std::vector<int8_t> FewestRelays(const RelayGraph& graph, int maxRelays);

// Evaluates the links of every network (allNets != 0) or of the visible networks only (allNets 0)
// into LinkStatus, re-created empty first (only networks that get an entry hold memory). Enters
// long task 20 with BeginTask and leaves it to the caller to call EndTask. Stop (BusyState 0) ends
// the evaluation at the next progress step of the direct pass or the next network of the relay
// pass; what was written stays. A nested call while an evaluation runs does nothing.
void EvaluateLinks(int16_t allNets);

// Terrain profile from the elevation database into PathProfile: positions in degrees, absolute
// antenna altitudes in metres (ground plus antenna height), listing mode 0; true when usable.
// The evaluation uses BuildDatabaseProfile (link/dbprofile.h) unless another builder is installed.
using DatabaseProfileBuilder =
    std::function<bool(double latA, double lonA, double altA, double latB, double lonB, double altB, int16_t mode)>;
// Installs the builder used while ElevDataMode is not 0 (tests); null restores BuildDatabaseProfile.
void SetDatabaseProfileBuilder(DatabaseProfileBuilder builder);

// Replaces the clock of the progress steps: seconds with fractions (null restores the monotonic clock).
void SetLinkEvalClock(std::function<double()> clock);

}  // namespace vantrel
