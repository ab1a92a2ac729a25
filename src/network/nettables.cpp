/*
 * Holds the open network, builds, replaces and resets its tables, and keeps the link status matrix
 * of each network. MakeNetTables fills a fresh set of tables; InitNetTables and InstallNetwork
 * move a set into TheNetwork, announce the new unit table and size LinkStatus to match, which
 * drops the old status. NewNetwork resets file names, host grids, map and plot values. The rest
 * converts stored numbers to icons, names and picture sizes. Units, networks and systems count
 * from 1, entry 0 being unused.
 */
#include "network/nettables.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/recent.h"
#include "core/supportlib.h"
#include "network/unitnames.h"

namespace vantrel {

// ---- The open network and the network-wide values ------------------------------------------------

NetworkData TheNetwork;
// These names stay bound when TheNetwork or its Tables is assigned, since assignment replaces the
// contents and not the members. References to single elements, such as a UnitRecord&, do not
// survive that.
std::vector<UnitRecord>& Units = TheNetwork.Tables.Units;
std::vector<SystemRecord>& Systems = TheNetwork.Tables.Systems;
std::vector<NetRecord>& Nets = TheNetwork.Tables.Nets;
NetMatrix<uint8_t>& NetRole = TheNetwork.Tables.NetRole;
NetMatrix<int16_t>& NetSystem = TheNetwork.Tables.NetSystem;
NetMatrix<float>& NetAntHeight = TheNetwork.Tables.NetAntHeight;
NetMatrix<int16_t>& NetAntAzt = TheNetwork.Tables.NetAntAzt;
NetMatrix<int16_t>& NetAntElv = TheNetwork.Tables.NetAntElv;
std::vector<std::string>& SystemAntenna = TheNetwork.Tables.SystemAntenna;
std::vector<float>& SystemLossPerM = TheNetwork.Tables.SystemLossPerM;
std::vector<double>& NetUrbanTree = TheNetwork.Tables.NetUrbanTree;
std::vector<uint8_t>& UnitIconByte = TheNetwork.Tables.UnitIconByte;
std::vector<std::string>& UnitText = TheNetwork.Tables.UnitText;
std::vector<int16_t>& UnitCombFlags = TheNetwork.Tables.UnitCombFlags;
std::vector<std::string>& UnitCombAnt = TheNetwork.Tables.UnitCombAnt;
std::vector<float>& UnitCombAntAzt = TheNetwork.Tables.UnitCombAntAzt;
std::vector<float>& UnitCombAntElv = TheNetwork.Tables.UnitCombAntElv;
PlotSettings& Plot = TheNetwork.Plot;
std::array<uint8_t, 3>& NetStyle = TheNetwork.NetStyle;
int32_t& TwoRayMode = TheNetwork.TwoRayMode;

LinkStatusTable LinkStatus;

std::string CovFileName;
std::string TxtFileName;
bool NetModified = false;
int16_t CurrentUnit = 1;
int16_t CurrentNet = 1;
int16_t CurrentTopology = 0;
std::array<std::string, 3> RoleNames;
int16_t LinkUnitA = 1, LinkUnitB = 2, LinkNet = 1;
bool RouteWindowOpen = false;
int16_t NewNetCount = 0;
std::string NewNetFolder;

namespace {

// Stored UI texts (hexadecimal UTF-16) of the default names and the topology names.
const char* const kUnitWord = "004500730074006100E700E3006F";        // Estação
const char* const kSystemWord = "00530069007300740065006D0061";      // Sistema
const char* const kNetWord = "0052006500640065";                     // Rede
const char* const kVoice = "0056006F007A";                           // Voz
const char* const kControl = "0043006F006E00740072006F006C0065";     // Controle
const char* const kSubordinate = "005300750062006F007200640069006E00610064006F";  // Subordinado
const char* const kRepeater = "0052006500700065007400690064006F0072";             // Repetidor
const char* const kStar = "00450073007400720065006C0061";            // Estrela
const char* const kMaster = "004D00650073007400720065";              // Mestre
const char* const kSlave = "004500730063007200610076006F";           // Escravo
const char* const kNode = "004E00F3";                                // Nó

// base followed by number right-aligned in at least width characters.
std::string NumberedName(const std::string& base, int number, size_t width) {
    // Width 5 turns 12 into three blanks and "12"; a number with more digits than width is not
    // cut.
    std::string digits = std::to_string(number);
    if (digits.size() < width) digits.insert(0, width - digits.size(), ' ');
    return base + digits;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// path less its last three characters ("" when shorter).
std::string Stem3(const std::string& path) { return path.size() >= 3 ? path.substr(0, path.size() - 3) : std::string(); }

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
    if (prefix.size() > s.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// Nearest 32-bit whole number, halves to even, limited to the 32-bit range (NaN gives 0).
int64_t RoundClamped(double x) {
    // NaN would pass both limit tests below, and converting it to an integer is undefined. The
    // limits are applied while the value is still a double for the same reason: 3e9 becomes
    // 2147483647.
    if (std::isnan(x)) return 0;
    const double r = RoundHalfEven(x);
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483648LL;
    return static_cast<int64_t>(r);
}

int64_t FloorClamped(double x) {
    if (std::isnan(x)) return 0;
    const double r = std::floor(x);
    if (r > 2147483647.0) return 2147483647;
    if (r < -2147483648.0) return -2147483648LL;
    return static_cast<int64_t>(r);
}

// Runs one independent step of a sequence; a failing step leaves its values as they were.
template <typename F>
void Step(F&& f) {
    // Lets NewNetwork go on when one step fails. Exceptions not derived from std::exception still
    // pass through.
    try {
        f();
    } catch (const std::exception&) {
    }
}

NetworkHost g_defaultHost;
NetworkHost* g_host = nullptr;

}  // namespace

std::string FixedWidthText(const std::string& text, size_t width) {
    std::string out = text.substr(0, std::min(text.size(), width));
    out.resize(width, ' ');
    return out;
}

namespace {
// Returns a view into s, so s must outlive the result.
std::string_view TrimmedUnitName(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return std::string_view(s).substr(a, s.find_last_not_of(' ') - a + 1);
}
}  // namespace

// The hold ends by itself: a unit moved or renamed since HoldUnitForFeed no longer matches the
// remembered values. Coordinates are compared exactly, names without outer blanks, so the padding
// of fixed-width names does not count.
bool UnitHeldByFeed(const UnitRecord& r) {
    return r.Feed.Set && r.Lon == r.Feed.Lon && r.Lat == r.Feed.Lat && TrimmedUnitName(r.Name) == r.Feed.Name;
}

void HoldUnitForFeed(UnitRecord& r) {
    r.Feed.Set = true;
    r.Feed.Lon = r.Lon;
    r.Feed.Lat = r.Lat;
    r.Feed.Name.assign(TrimmedUnitName(r.Name));
}

void ReleaseFeedHold(UnitRecord& r) { r.Feed = FeedHold{}; }

// ---- Link status ----------------------------------------------------------------------------------

void LinkStatusTable::Create(int nets, int units) {
    nets_ = std::max(0, nets);
    units_ = std::max(0, units);
    // Drops the earlier status; a network's block is allocated when its first non-zero value is
    // set.
    perNet_.assign(static_cast<size_t>(nets_), {});
}

bool LinkStatusTable::InRange(int net, int a, int b) const {
    return net >= 1 && net <= nets_ && a >= 1 && a <= units_ && b >= 1 && b <= units_;
}

// Guards the unchecked perNet_ and dense accesses that follow in Get, Set and Block.
void LinkStatusTable::Check(int net, int a, int b) const {
    if (!InRange(net, a, b)) throw std::out_of_range("link status index");
}

namespace {
bool UnitBefore(const std::pair<int32_t, int32_t>& m, int unit) { return m.first < unit; }
}  // namespace

// Maps a unit to its row and column in block, -1 when it has none. Once dense is filled it is
// indexed by unit; until then the pairs in sparse serve, which must stay sorted by unit for the
// binary search.
int LinkStatusTable::NetStatus::Index(int unit) const {
    if (!dense.empty()) return dense[static_cast<size_t>(unit)];
    auto it = std::lower_bound(sparse.begin(), sparse.end(), unit, UnitBefore);
    return it != sparse.end() && it->first == unit ? it->second : -1;
}

// Gives a unit its index, in order of first use and fixed from then on, and makes room for it in
// block.
int LinkStatusTable::NetStatus::Add(int unit, int units) {
    const int known = Index(unit);
    if (known >= 0) return known;
    const int index = count++;
    if (!dense.empty()) {
        dense[static_cast<size_t>(unit)] = index;
    } else {
        sparse.insert(std::lower_bound(sparse.begin(), sparse.end(), unit, UnitBefore), {unit, index});
        // Changes to the direct map once the squared member count reaches four times that map's
        // length. With 50 units the bound is 4 * 51 = 204, so the 15th member (225) triggers it
        // and the 14th (196) does not.
        if (static_cast<int64_t>(count) * count >= 4LL * (units + 1)) {
            dense.assign(static_cast<size_t>(units) + 1, -1);
            for (const auto& [u, i] : sparse) dense[static_cast<size_t>(u)] = i;
            std::vector<std::pair<int32_t, int32_t>>().swap(sparse);
        }
    }
    // capacity is the side of a square block. From 0 it goes 4, 6, 9, 13: 4 * 1.415 = 5.66 is cut
    // to 5, plus 1 gives 6.
    if (index >= capacity) {
        // Grows by about the square root of 2, so the block stays within twice members squared
        // while the copies add up to about twice the final block.
        const int32_t grown = std::max<int32_t>({4, index + 1, static_cast<int32_t>(capacity * 1.415) + 1});
        std::vector<uint8_t> bigger(static_cast<size_t>(grown) * static_cast<size_t>(grown), 0);
        // The row length changes, so rows are copied one at a time: entry (r, c) moves from r *
        // capacity + c to r * grown + c. New cells stay 0, the value for not evaluated.
        for (int32_t r = 0; r < capacity; ++r)
            std::copy_n(block.begin() + static_cast<ptrdiff_t>(r) * capacity, capacity,
                        bigger.begin() + static_cast<ptrdiff_t>(r) * grown);
        block.swap(bigger);
        capacity = grown;
    }
    return index;
}

// A unit without an index reads as 0, the same as a stored 0. (a, b) and (b, a) are separate
// entries. Numbers out of range throw std::out_of_range.
uint8_t LinkStatusTable::Get(int net, int a, int b) const {
    Check(net, a, b);
    const NetStatus& n = perNet_[static_cast<size_t>(net - 1)];
    if (n.count == 0) return 0;
    const int ia = n.Index(a);
    if (ia < 0) return 0;
    const int ib = a == b ? ia : n.Index(b);
    if (ib < 0) return 0;
    return n.block[static_cast<size_t>(ia) * static_cast<size_t>(n.capacity) + static_cast<size_t>(ib)];
}

void LinkStatusTable::Set(int net, int a, int b, uint8_t value) {
    Check(net, a, b);
    NetStatus& n = perNet_[static_cast<size_t>(net - 1)];
    // When both units are known the 0 must still be written, as it may replace an earlier value.
    if (value == 0 && (n.Index(a) < 0 || n.Index(b) < 0)) return;  // a zero needs no storage
    const int ia = n.Add(a, units_);
    // This second Add can enlarge the block and change capacity, so the position is worked out
    // after both; ia stays valid because indexes do not move.
    const int ib = n.Add(b, units_);
    n.block[static_cast<size_t>(ia) * static_cast<size_t>(n.capacity) + static_cast<size_t>(ib)] = value;
}

// Copies the entries among units into an m by m matrix, row i and column j standing for units[i]
// and units[j] in the caller's order. Looking up the indexes once saves the searches that Get
// would repeat for each entry.
std::vector<uint8_t> LinkStatusTable::Block(int net, const std::vector<int16_t>& units) const {
    const size_t m = units.size();
    for (int16_t u : units) Check(net, u, u);
    std::vector<uint8_t> out(m * m, 0);
    // With no units the loop above has not checked net, so this return must come before perNet_ is
    // indexed.
    if (m == 0) return out;
    const NetStatus& n = perNet_[static_cast<size_t>(net - 1)];
    if (n.count == 0) return out;
    std::vector<int> index(m);
    for (size_t i = 0; i < m; ++i) index[i] = n.Index(units[i]);
    for (size_t i = 0; i < m; ++i) {
        if (index[i] < 0) continue;
        const uint8_t* row = n.block.data() + static_cast<size_t>(index[i]) * static_cast<size_t>(n.capacity);
        uint8_t* to = out.data() + i * m;
        for (size_t j = 0; j < m; ++j)
            if (index[j] >= 0) to[j] = row[index[j]];
    }
    return out;
}

int LinkStatusTable::AllocatedNets() const {
    return static_cast<int>(
        std::count_if(perNet_.begin(), perNet_.end(), [](const NetStatus& n) { return n.count > 0; }));
}

// Counts reserved capacity, not used size; the NetStatus objects themselves are left out.
size_t LinkStatusTable::MemoryBytes() const {
    size_t bytes = 0;
    for (const NetStatus& n : perNet_)
        bytes += n.sparse.capacity() * sizeof(n.sparse[0]) + n.dense.capacity() * sizeof(int32_t) + n.block.capacity();
    return bytes;
}

// ---- Tables and defaults --------------------------------------------------------------------------

std::string DefaultUnitName(int unit) {
    return FixedWidthText(NumberedName(DecodeText(kUnitWord), unit, 5), UnitNameWidth);
}
std::string DefaultSystemName(int system) {
    return FixedWidthText(NumberedName(DecodeText(kSystemWord), system, 4), SystemNameWidth);
}
std::string DefaultNetName(int net) {
    return FixedWidthText(NumberedName(DecodeText(kNetWord), net, 3), NetNameWidth);
}

NetworkTables MakeNetTables(int nets, int units, int systems) {
    if (nets < 1 || units < 1 || systems < 1 || nets > 32767 || units > 32767 || systems > 32767)
        throw std::invalid_argument("network table count outside 1..32767");
    NetworkTables t;
    const size_t n = static_cast<size_t>(nets) + 1, u = static_cast<size_t>(units) + 1,
                 s = static_cast<size_t>(systems) + 1;
    t.NetRole.Create(nets, units, 0);
    t.NetSystem.Create(nets, units, 1);
    t.NetAntHeight.Create(nets, units, 0.0f);
    t.NetAntAzt.Create(nets, units, 0);
    t.NetAntElv.Create(nets, units, 0);
    t.SystemAntenna.assign(s, {});
    t.Units.assign(u, UnitRecord{});
    t.UnitIconByte.assign(u, 0);
    t.UnitText.assign(u, {});
    t.Nets.assign(n, NetRecord{});
    t.NetUrbanTree.assign(n, 0.0);
    t.Systems.assign(s, SystemRecord{});
    t.UnitCombFlags.assign(u, 0);
    t.UnitCombAntAzt.assign(u, 0.0f);
    t.UnitCombAntElv.assign(u, 0.0f);
    t.UnitCombAnt.assign(u, {});
    t.SystemLossPerM.assign(s, 0.0f);

    const std::string unitWord = DecodeText(kUnitWord), systemWord = DecodeText(kSystemWord),
                      netWord = DecodeText(kNetWord);
    for (int i = 1; i <= units; ++i) {
        UnitRecord& r = t.Units[static_cast<size_t>(i)];
        r.Name = FixedWidthText(NumberedName(unitWord, i, 5), UnitNameWidth);
        r.ForeColor = 0xFFFFFF;
        r.BackColor = 0;
        r.Style = 0;
        r.Flags = 1;
    }
    for (int i = 1; i <= systems; ++i)
        t.Systems[static_cast<size_t>(i)].Name = FixedWidthText(NumberedName(systemWord, i, 4), SystemNameWidth);
    for (int i = 1; i <= nets; ++i) {
        t.Nets[static_cast<size_t>(i)].Name = FixedWidthText(NumberedName(netWord, i, 3), NetNameWidth);
        SetNetDefaults(t, i);
    }
    return t;
}

void InitNetTables(int16_t nets, int16_t units, int16_t systems) {
    // Built completely before the open network is touched: bad counts throw here and leave the old
    // tables in place. Plot, NetStyle and TwoRayMode are kept, unlike in InstallNetwork.
    NetworkTables t = MakeNetTables(nets, units, systems);
    TheNetwork.Tables = std::move(t);
    UnitTableReplaced();
    LinkStatus.Create(nets, units);
    CurrentUnit = 1;
}

void InstallNetwork(NetworkData&& data) {
    TheNetwork = std::move(data);
    UnitTableReplaced();
    LinkStatus.Create(TheNetwork.Tables.NetCount(), TheNetwork.Tables.UnitCount());
    CurrentUnit = 1;
}

// Resets the radio values but keeps the name. Flags becomes NetVisibleFlag alone, which also sets
// the topology in the low byte to 0. A number outside 1..NetCount changes nothing.
void SetNetDefaults(NetworkTables& tables, int net) {
    if (net < 1 || net > tables.NetCount()) return;
    NetRecord& r = tables.Nets[static_cast<size_t>(net)];
    r.Flags = NetVisibleFlag;
    r.MinFx = 144;
    r.MaxFx = 148;
    r.Polarization = 1;
    r.Permittivity = 15;
    r.Conductivity = 0.005f;
    r.Refractivity = 301;
    r.Climate = 5;
    r.StatMode = 0;
    r.PctTime = 50;
    r.PctLocations = 50;
    r.PctSituations = 70;
}

void SetNetDefaults(int16_t net) { SetNetDefaults(TheNetwork.Tables, net); }

// ---- Icons, placement, names ----------------------------------------------------------------------

int16_t IconNumber(int16_t flags, uint8_t iconByte) {
    // Bits 1 and 2 of flags select a page of 256 icons: flags 5 and byte 9 give page 2 and icon 2
    // * 256 + 9 + 1 = 522. Byte 255 on page 0 would come out as 256, but that pair stands for icon
    // 0, so 256 is stored as byte 255 on page 3.
    const int page = (flags / 2) & 3;
    if (iconByte == 255 && page == 0) return 0;
    if (iconByte == 255 && page == 3) return 256;
    return static_cast<int16_t>(page * 256 + iconByte + 1);
}

// Works back through IconNumber's formula: 522 gives page 521 / 256 = 2 and byte 521 & 255 = 9.
// Icon 0 keeps the initial page 0 and byte 255. Of the old flags only bit 0 survives.
void EncodeIconNumber(int16_t icon, int16_t& flags, uint8_t& iconByte) {
    int page = 0, b = 255;
    if (icon == 256) {
        page = 3;
    } else if (icon != 0) {
        page = ((icon - 1) / 256) & 3;
        b = (icon - 1) & 255;
    }
    flags = static_cast<int16_t>(page * 2 + (flags & 1));
    iconByte = static_cast<uint8_t>(b);
}

int16_t GetUnitIcon(int16_t unit) {
    if (unit < 1 || unit > TheNetwork.Tables.UnitCount() || static_cast<size_t>(unit) >= UnitIconByte.size())
        return 1;
    UnitRecord& r = Units[static_cast<size_t>(unit)];
    // Changes the stored record, not a copy, so reading an icon can alter the unit's Flags.
    if (r.Flags == -1) r.Flags = 1;
    return IconNumber(r.Flags, UnitIconByte[static_cast<size_t>(unit)]);
}

void SetUnitIcon(int16_t unit, int16_t icon) {
    if (unit < 1 || unit > TheNetwork.Tables.UnitCount() || static_cast<size_t>(unit) >= UnitIconByte.size())
        return;
    EncodeIconNumber(icon, Units[static_cast<size_t>(unit)].Flags, UnitIconByte[static_cast<size_t>(unit)]);
}

bool UnitPlaced(int16_t unit) {
    if (unit < 1 || unit > TheNetwork.Tables.UnitCount()) return false;
    const UnitRecord& r = Units[static_cast<size_t>(unit)];
    // Position 0, 0 counts as not set, so a unit exactly there is not placed.
    return r.Flags != 0 && !(r.Lon == 0 && r.Lat == 0);
}

// Also sets RoleNames to match CurrentTopology, so the call matters even when the returned name is
// not used. Topologies with two roles leave the third name empty; a value other than 0 and 1 is
// treated as cluster.
std::string NetTopologyNames() {
    if (CurrentTopology == 0) {
        RoleNames = {DecodeText(kControl), DecodeText(kSubordinate), DecodeText(kRepeater)};
        return DecodeText(kVoice);
    }
    if (CurrentTopology == 1) {
        RoleNames = {DecodeText(kMaster), DecodeText(kSlave), std::string()};
        return DecodeText(kStar);
    }
    RoleNames = {DecodeText(kNode), std::string("Terminal"), std::string()};
    return "Cluster";
}

std::string NetPolarizationName(int polarization) {
    return polarization >= 1 ? L("Vertical") : L("Horizontal");
}

std::string NetStatModeName(int statMode) {
    static const char* const names[4] = {"Ponto", "Acidental", "Móvel", "Radiodifusão"};
    // Hundreds are dropped first: 102 gives 2, "Móvel". Remainders above 3 give the last name,
    // negative ones the first.
    return L(names[std::clamp(statMode % 100, 0, 3)]);
}

std::string NetClimateName(int climate) {
    // The empty entry lets climates 1 to 7 index directly; 0 gives the first name and 8 the last.
    static const char* const names[8] = {"",
                                          "Equatorial",
                                          "Sub-tropical continental",
                                          "Sub-tropical marítimo",
                                          "Deserto",
                                          "Temperado continental",
                                          "Temperado marítimo sobre a terra",
                                          "Tamperado marítimo sobre o mar"};
    return L(names[std::clamp(climate, 1, 7)]);
}

float DefaultPlotRange(double homeSizeKm) {
    if (std::isnan(homeSizeKm)) return 50;
    // Rounds to tens: 234 gives 23.4, 23 and 230; a half goes to the even ten, so 125 gives 120.
    // The limits then turn 30 into 50 and 5000 into 1000.
    const double range = RoundHalfEven(homeSizeKm / 10) * 10;
    return static_cast<float>(std::clamp(range, 50.0, 1000.0));
}

// Takes AntName and ThresholdMode from keep; fields not set here have the defaults of
// PlotSettings. Building a separate p lets NewNetwork pass the very Plot it then overwrites.
PlotSettings DefaultPlotSettings(double homeSizeKm, const PlotSettings& keep) {
    PlotSettings p;
    p.AntName = keep.AntName;
    p.ThresholdMode = keep.ThresholdMode;
    p.AztMin = 0;
    p.AztMax = 360;
    p.AztInc = 1;
    p.AntAzt = 0;
    p.DMin = 0.01f;
    p.DMax = DefaultPlotRange(homeSizeKm);
    p.Threshold = -107;
    p.Contour = 0;
    p.ColorContour = 0;
    p.Area = 1;
    p.ColorArea = 0x00FFFF;  // yellow: red 255, green 255
    p.SensorH = 2;
    p.TargetH = 2;
    p.VisualColor = 0xFFFF;
    return p;
}

// Must follow a change of NetFileName. Stem3 leaves the dot, so "net1.net" gives "net1.cov" and
// "net1.txt"; this relies on a three-letter extension. ObjectFolder goes back to the network's
// folder, losing a subfolder added earlier.
void SetCompanionNames() {
    const std::string stem = Stem3(NetFileName);
    CovFileName = stem + "cov";
    TxtFileName = stem + "txt";
    ObjectFolder = GetPathFolder(CovFileName);
}

// ---- Default picture size -------------------------------------------------------------------------

int32_t DefaultPicWidth(const MainWindowGeometry& g) {
    // The status bar's width takes precedence over the toolbar's, and 0 stands for no width found.
    // With neither shown and 15 twips per pixel, a window of 12000 twips gives 11700, then (11700
    // - 300) / 15 = 760 pixels.
    double w = 0;
    if (g.toolbarVisible) w = g.toolbarWidth;
    if (g.statusVisible) w = g.statusWidth;
    if (w == 0) w = static_cast<double>(RoundClamped(g.windowWidth - 300));
    const double tpp = g.twipsPerPixelX > 0 ? g.twipsPerPixelX : 15;
    return static_cast<int32_t>(std::max<int64_t>(400, RoundClamped((w - 300) / tpp)));
}

int32_t DefaultPicHeight(const MainWindowGeometry& g) {
    // With a toolbar of 600, no status bar and a window of 9000 twips, h is 9000 - 500 - 600 =
    // 7900, and (7900 - 500) / 15 = 493.3 gives 493 pixels: unlike the width, the height is
    // rounded down.
    const double t = g.toolbarVisible ? g.toolbarHeight : 0;
    double h = 0;
    if (g.statusVisible) h = static_cast<double>(RoundClamped(g.statusTop - g.statusHeight - t));
    if (h == 0) h = static_cast<double>(RoundClamped(g.windowHeight - 500 - t));
    const double tpp = g.twipsPerPixelY > 0 ? g.twipsPerPixelY : 15;
    return static_cast<int32_t>(std::max<int64_t>(200, FloorClamped((h - 500) / tpp)));
}

int32_t DefaultPicWidth() { return DefaultPicWidth(NetHost().MainWindow()); }
int32_t DefaultPicHeight() { return DefaultPicHeight(NetHost().MainWindow()); }

// ---- Host -----------------------------------------------------------------------------------------

NetworkHost& NetHost() { return g_host ? *g_host : g_defaultHost; }
void SetNetworkHost(NetworkHost* host) { g_host = host; }

// ---- New network ----------------------------------------------------------------------------------

void NewNetwork(bool isNew) {
    // With isNew the file gets a numbered name and InitNetTables is not called; otherwise the
    // tables are rebuilt for 25 networks, 50 units and 25 systems. A Step that fails does not stop
    // the ones after it.
    NetworkHost& host = NetHost();
    Step([&] {
        if (NewNetFolder.empty()) NewNetFolder = QDir::currentPath().toStdString();
    });
    if (isNew) {
        Step([&] { host.ResetElevGrid(DefaultPicWidth(), DefaultPicHeight()); });
        Step([&] {
            NewNetCount = static_cast<int16_t>(NewNetCount + 1);
            std::string folder = NewNetFolder;
            // With folder "nets" the first new network becomes "nets/net1.net"; an empty folder
            // gives a name relative to the current one.
            if (!folder.empty() && !IsSeparator(folder.back())) folder += '/';
            NetFileName = folder + "net" + std::to_string(NewNetCount) + ".net";
        });
        Step([&] { QDir::setCurrent(QString::fromStdString(NewNetFolder)); });
        Step([&] { AddRecentFile(NetFileName); });
    } else {
        Step([&] { host.ResetElevGrid(513, 513); });
        InitNetTables(25, 50, 25);
        NetFileName = "default.net";
    }
    Step([&] { host.Set3DDefaults(); });
    Step([&] {
        NewMapParameters m;
        m.sizeKm = HomeSize;
        m.centerLon = HomeLon;
        m.centerLat = HomeLat;
        host.SetNewMapParameters(m);
    });
    Step([&] { Plot = DefaultPlotSettings(HomeSize, Plot); });
    CombCellSize = 5;
    // Follows the reset of Plot, whose fresh ColorArea it passes on.
    Step([&] { host.SetCoverageDefaults(Plot.ColorArea); });
    TwoRayMode = 0;
    // 128 + 47, 128 + 53 and 128 + 1: DecodeNetStyle reads these as all three colours shown, t0 =
    // 47, t1 = 53 and the outline on.
    NetStyle = {175, 181, 129};
    CurrentNet = 1;
    LinkUnitA = 1;
    LinkUnitB = 2;
    LinkNet = 1;
    NetModified = false;
    Step([&] { host.SetMapFileName(Stem3(GetPathFileName(NetFileName)) + "map"); });
    SetCompanionNames();
    Step([&] {
        // Runs after SetCompanionNames, which has just reset ObjectFolder, so "object/" is added
        // once. The test for an empty program folder matters because StartsWithNoCase accepts an
        // empty prefix and would match any folder.
        const std::string program = ProgramFolder();
        if (!program.empty() && StartsWithNoCase(Trimmed(ObjectFolder), program) &&
            QFileInfo(QString::fromStdString(program + "object")).isDir())
            ObjectFolder += "object/";
    });
    Step([&] { host.ResetLandGrid(); });
}

}  // namespace vantrel
