#pragma once
// The radio network model: units, radio systems and networks of the open network file, the
// per (network, unit) matrices, their side tables, the coverage plot settings and the
// network-wide values. Every table is numbered from 1; element 0 exists but is never used.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/startsettings.h"  // NetFileName, ObjectFolder, RadioSysLib, HomeLat/HomeLon/HomeSize, CombCellSize

namespace vantrel {

// Width of the fixed-width name fields, in characters (single bytes of the code page).
constexpr size_t UnitNameWidth = 20;
constexpr size_t SystemNameWidth = 30;
constexpr size_t NetNameWidth = 30;
constexpr size_t PlotAntNameWidth = 20;

// text cut or padded on the right with blanks to exactly width bytes.
std::string FixedWidthText(const std::string& text, size_t width);

// What the APRS feed last wrote into a unit: its name (blanks trimmed) and its position. The unit
// is the feed's while it still holds exactly that (UnitHeldByFeed); whoever renames or moves it
// afterwards makes it the user's without having to know of the feed. Part of the unit's record, so
// every copy, reload and save of the table carries it; not part of the 44-byte record of the files
// (the network file keeps it in a section of its own).
struct FeedHold {
    bool Set = false;
    float Lon = 0, Lat = 0;
    std::string Name;
    bool operator==(const FeedHold&) const = default;
};

// One station.
struct UnitRecord {
    float Lon = 0;            // longitude, degrees, east positive
    float Lat = 0;            // latitude, degrees, north positive
    float Elev = 0;           // ground elevation, m
    int16_t Flags = 1;        // bit 0 enabled; bits 1-2 icon page
    uint8_t Style = 0;        // bit 0 transparent label; bits 1-3 label position; bit 7 no label
    uint8_t Locked = 0;       // 255: live sources leave the unit alone
    int32_t ForeColor = 0xFFFFFF;  // label text colour, red + 256 green + 65536 blue
    int32_t BackColor = 0;         // label background colour
    std::string Name;         // 20 characters, blank-padded
    FeedHold Feed;            // the APRS feed's hold on the unit
    // Placed over cells without data (moved, dragged, or by a live source): no ground there, Elev
    // is no altitude; every task from the unit refuses (network/moveunit.h). Typing an altitude
    // gives it one. Saved with the network (the unit marks section of netfile.cpp), so a network
    // reopened keeps its units without ground.
    bool NoGround = false;
    bool operator==(const UnitRecord&) const = default;
};

// The one rule of the feed's hold: true while the unit holds what the feed wrote into it last.
bool UnitHeldByFeed(const UnitRecord& r);
// The unit, as it stands now, is the feed's.
void HoldUnitForFeed(UnitRecord& r);
// The unit is no longer the feed's.
void ReleaseFeedHold(UnitRecord& r);

// One radio system.
struct SystemRecord {
    float TxPowerW = 10;         // transmitter power, W
    float RxThresholdDbm = -107; // receiver threshold, dBm
    float LineLossDb = 0.5f;     // line loss, dB
    float AntGainDbi = 2;        // antenna gain, dBi
    float AntHeightM = 2;        // antenna height above ground, m
    std::string Name;            // 30 characters, blank-padded
    bool operator==(const SystemRecord&) const = default;
};

// Bit 8 of NetRecord::Flags: the network is visible (drawn and evaluated).
constexpr int16_t NetVisibleFlag = 0x100;

// One network.
struct NetRecord {
    float MinFx = 0;          // lowest frequency, MHz
    float MaxFx = 0;          // highest frequency, MHz
    int16_t Polarization = 0; // 0 horizontal, 1 vertical
    float Permittivity = 0;   // relative ground permittivity
    float Conductivity = 0;   // ground conductivity, S/m
    float Refractivity = 0;   // surface refractivity, N-units
    int16_t Climate = 0;      // Longley-Rice radio climate 1..7
    int16_t StatMode = 0;     // variability mode 0..3, +100 urban, +200 forest loss
    float PctTime = 0;        // percentage of time
    float PctLocations = 0;   // percentage of locations
    float PctSituations = 0;  // percentage of situations
    int16_t MaxHops = 0;      // most relays of the relay pass
    int16_t Flags = 0;        // bits 0-7 topology (0 voice, 1 star, 2 cluster); bit 8 visible
    std::string Name;         // 30 characters, blank-padded
    bool operator==(const NetRecord&) const = default;
};

// Coverage plot settings, stored whole in network files.
struct PlotSettings {
    float DMax = 0;            // maximum range, km
    float AztMin = 0;          // first azimuth of the sector, degrees
    float AztMax = 0;          // last azimuth of the sector, degrees
    float AztInc = 0;          // azimuth step, degrees
    float AntAzt = 0;          // azimuth of the plot's antenna pattern, degrees
    std::string AntName;       // antenna pattern name, 20 characters
    int16_t ThresholdMode = 0; // 0 S-unit, 1 dBm, 2 uV, 3 dBuV/m
    float Threshold = 0;       // threshold level
    int16_t Area = 0;          // bits: 1 fill, 2 solid, 4 colour gradient
    int32_t ColorArea = 0;     // fill colour; 0 when the colour scale is used
    int16_t Contour = 0;       // outline: 0 none, 1 or 2
    int32_t ColorContour = 0;  // outline colour, first colour of the visual coverage
    float SensorH = 0;         // observer height above ground, m
    float TargetH = 0;         // target height, m
    float DMin = 0;            // minimum range, km
    int32_t VisualColor = 0;   // second colour of the visual coverage
    bool operator==(const PlotSettings&) const = default;
};

// A (network, unit) table: element (n, u) for n = 1..nets, u = 1..units, stored with the network
// index varying fastest (the order of network files). Indexes outside the table throw.
template <typename T>
class NetMatrix {
public:
    NetMatrix() = default;
    NetMatrix(int nets, int units, T fill) { Create(nets, units, fill); }
    // Re-creates the table with every element set to fill.
    void Create(int nets, int units, T fill) {
        if (nets < 0 || units < 0) throw std::invalid_argument("negative table size");
        nets_ = nets;
        units_ = units;
        cells_.assign(static_cast<size_t>(nets) * static_cast<size_t>(units), fill);
    }
    int Nets() const { return nets_; }
    int Units() const { return units_; }
    bool InRange(int net, int unit) const { return net >= 1 && net <= nets_ && unit >= 1 && unit <= units_; }
    T& operator()(int net, int unit) { return cells_[Offset(net, unit)]; }
    const T& operator()(int net, int unit) const { return cells_[Offset(net, unit)]; }
    // Elements in file order (all networks of unit 1, then of unit 2, ...).
    std::vector<T>& Cells() { return cells_; }
    const std::vector<T>& Cells() const { return cells_; }
    bool operator==(const NetMatrix&) const = default;

private:
    size_t Offset(int net, int unit) const {
        if (!InRange(net, unit)) throw std::out_of_range("network table index");
        return static_cast<size_t>(unit - 1) * static_cast<size_t>(nets_) + static_cast<size_t>(net - 1);
    }
    int nets_ = 0;
    int units_ = 0;
    std::vector<T> cells_;
};

// Link status bytes per (network, unit, unit), 0 where never set. Each network keeps only the
// units it has entries for: a map from unit to member index and a members x members byte block,
// so memory follows the networks that are evaluated and their member counts, not the units of
// the file.
class LinkStatusTable {
public:
    // Sizes the table for nets networks of units units, all entries 0, nothing allocated.
    void Create(int nets, int units);
    int Nets() const { return nets_; }
    int Units() const { return units_; }
    bool InRange(int net, int a, int b) const;
    // The status byte of (net, a, b); 0 when never set. Throws std::out_of_range outside the table.
    uint8_t Get(int net, int a, int b) const;
    // Sets the status byte of (net, a, b). Throws std::out_of_range outside the table.
    void Set(int net, int a, int b, uint8_t value);
    // The status bytes among the given units of network net, m x m for m units, element
    // i * m + j = Get(net, units[i], units[j]) (0 for units without entries); read row by row.
    // Throws std::out_of_range for a network or unit outside the table.
    std::vector<uint8_t> Block(int net, const std::vector<int16_t>& units) const;
    // Networks whose bytes are allocated (for memory checks).
    int AllocatedNets() const;
    // Bytes held for the entries of every network (member maps and blocks).
    size_t MemoryBytes() const;

private:
    struct NetStatus {
        // Member index of a unit: a sorted list of (unit, index) while the members are few, a
        // table over every unit once members squared outweighs it.
        std::vector<std::pair<int32_t, int32_t>> sparse;
        std::vector<int32_t> dense;  // index by unit, -1 for none
        int32_t count = 0;           // members
        std::vector<uint8_t> block;  // capacity x capacity, row a, column b
        int32_t capacity = 0;
        int Index(int unit) const;       // -1 when the unit has no entry
        int Add(int unit, int units);    // the unit's member index, growing the block as needed
    };
    void Check(int net, int a, int b) const;
    int nets_ = 0;
    int units_ = 0;
    std::vector<NetStatus> perNet_;  // index net - 1
};

// Every table of one network file.
struct NetworkTables {
    std::vector<UnitRecord> Units;        // 1..U
    std::vector<SystemRecord> Systems;    // 1..S
    std::vector<NetRecord> Nets;          // 1..N
    NetMatrix<uint8_t> NetRole;           // bit 7 member; bits 0-6 role 0..2
    NetMatrix<int16_t> NetSystem;         // system number of the member
    NetMatrix<float> NetAntHeight;        // antenna height override, m; 0 = the system's
    NetMatrix<int16_t> NetAntAzt;         // tenths of a degree; 10000 + k aims at unit k
    NetMatrix<int16_t> NetAntElv;         // tilt, tenths of a degree, positive upward
    std::vector<std::string> SystemAntenna;  // 1..S, antenna pattern file; "" isotropic
    std::vector<float> SystemLossPerM;       // 1..S, dB per m of extra antenna height
    std::vector<double> NetUrbanTree;        // 1..N, additional loss percentage
    std::vector<uint8_t> UnitIconByte;       // 1..U, low byte of the icon number
    std::vector<std::string> UnitText;       // 1..U, free description
    std::vector<int16_t> UnitCombFlags;      // 1..U, cartesian coverage bits (not stored in files)
    std::vector<std::string> UnitCombAnt;    // 1..U
    std::vector<float> UnitCombAntAzt;       // 1..U, degrees
    std::vector<float> UnitCombAntElv;       // 1..U, degrees

    // Counts N, U, S (0 for empty tables).
    int NetCount() const { return Nets.empty() ? 0 : static_cast<int>(Nets.size()) - 1; }
    int UnitCount() const { return Units.empty() ? 0 : static_cast<int>(Units.size()) - 1; }
    int SystemCount() const { return Systems.empty() ? 0 : static_cast<int>(Systems.size()) - 1; }
    bool operator==(const NetworkTables&) const = default;
};

// One whole network: its tables and the network-wide values a network file stores beside them.
struct NetworkData {
    NetworkTables Tables;
    PlotSettings Plot;
    std::array<uint8_t, 3> NetStyle{175, 181, 129};  // link colour classes
    int32_t TwoRayMode = 0;                    // 0 two-ray on line of sight, 1 interference, 2 off
    bool operator==(const NetworkData&) const = default;
};

// The open network. The names below are its members, under the names the rest of the program uses.
extern NetworkData TheNetwork;
extern std::vector<UnitRecord>& Units;
extern std::vector<SystemRecord>& Systems;
extern std::vector<NetRecord>& Nets;
extern NetMatrix<uint8_t>& NetRole;
extern NetMatrix<int16_t>& NetSystem;
extern NetMatrix<float>& NetAntHeight;
extern NetMatrix<int16_t>& NetAntAzt;
extern NetMatrix<int16_t>& NetAntElv;
extern std::vector<std::string>& SystemAntenna;
extern std::vector<float>& SystemLossPerM;
extern std::vector<double>& NetUrbanTree;
extern std::vector<uint8_t>& UnitIconByte;
extern std::vector<std::string>& UnitText;
extern std::vector<int16_t>& UnitCombFlags;
extern std::vector<std::string>& UnitCombAnt;
extern std::vector<float>& UnitCombAntAzt;
extern std::vector<float>& UnitCombAntElv;
extern PlotSettings& Plot;
extern std::array<uint8_t, 3>& NetStyle;
extern int32_t& TwoRayMode;

// Link status of every member pair, filled by the link evaluation.
extern LinkStatusTable LinkStatus;

// Network-wide values (NetFileName, ObjectFolder and RadioSysLib are the start-up's working
// values of core/startsettings.h; MapFileName belongs to the terrain data, reached through the host).
extern std::string CovFileName;   // NetFileName with "cov" in place of its last three characters
extern std::string TxtFileName;   // NetFileName with "txt" in place of its last three characters
extern bool NetModified;          // the network changed since opened, created or saved
extern int16_t CurrentUnit;       // the selected unit
extern int16_t CurrentNet;        // the network selected in the editor and report
extern int16_t CurrentTopology;   // 0 voice, 1 star, other cluster: picks RoleNames
extern std::array<std::string, 3> RoleNames;  // role names of CurrentTopology
extern int16_t LinkUnitA, LinkUnitB, LinkNet; // units and network of the link window and coverages
extern bool RouteWindowOpen;      // the route-coverage window is loaded
extern int16_t NewNetCount;       // new networks made in this run
extern std::string NewNetFolder;  // folder new networks are made in ("" until the first)

// Tables for nets networks, units units and systems systems with their default contents.
// Throws std::invalid_argument for a count below 1.
NetworkTables MakeNetTables(int nets, int units, int systems);
// Re-creates every table with defaults (previous contents discarded); CurrentUnit = 1; the link
// status is emptied. Throws std::invalid_argument for a count below 1 (nothing changes then).
void InitNetTables(int16_t nets, int16_t units, int16_t systems);
// Replaces the open network whole (tables and file values); CurrentUnit = 1; link status emptied.
void InstallNetwork(NetworkData&& data);
// Propagation defaults of network net of tables; nothing for a number outside the table.
void SetNetDefaults(NetworkTables& tables, int net);
// The same on the open network.
void SetNetDefaults(int16_t net);

// Default names: "Estação" + unit right-aligned in 5, "Sistema" + number in 4, "Rede" + number
// in 3 (never cut), fitted to the field width.
std::string DefaultUnitName(int unit);
std::string DefaultSystemName(int system);
std::string DefaultNetName(int net);

// Icon number 0..1023 of a unit from its Flags (page = bits 1-2) and icon byte, and back.
int16_t IconNumber(int16_t flags, uint8_t iconByte);
// Flags and icon byte for icon number icon; bit 0 of flags is kept, bits 1-2 set, others cleared.
void EncodeIconNumber(int16_t icon, int16_t& flags, uint8_t& iconByte);
// Icon number of a unit of the open network (a Flags of -1 first becomes 1); 1 outside the table.
int16_t GetUnitIcon(int16_t unit);
// Sets the icon number of a unit of the open network; a unit outside the table is passed over.
void SetUnitIcon(int16_t unit, int16_t icon);

// True when the unit's Flags is not 0 and it is not at exactly (0, 0); false outside the table.
bool UnitPlaced(int16_t unit);

// Topology name of CurrentTopology; fills RoleNames.
std::string NetTopologyNames();

// Names of a network's polarisation (0 "Horizontal", 1 and above "Vertical"), statistics mode
// (StatMode modulo 100, limited to 0..3: "Ponto", "Acidental", "Móvel", "Radiodifusão") and radio
// climate (limited to 1..7, "Equatorial" .. "Tamperado marítimo sobre o mar"), as language texts:
// the captions of the network properties window's options and the texts of the network report.
std::string NetPolarizationName(int polarization);
std::string NetStatModeName(int statMode);
std::string NetClimateName(int climate);

// DMax of a new network for a home map size in km: round-half-even(size / 10) * 10, in 50..1000.
float DefaultPlotRange(double homeSizeKm);
// Plot settings of a new network (AntName and ThresholdMode taken from keep).
PlotSettings DefaultPlotSettings(double homeSizeKm, const PlotSettings& keep);

// Companion names: CovFileName, TxtFileName from NetFileName, ObjectFolder = folder of CovFileName.
void SetCompanionNames();

// Geometry of the main window that sizes a new network's map grid; sizes in twips.
struct MainWindowGeometry {
    bool toolbarVisible = false;
    double toolbarWidth = 0, toolbarHeight = 0;
    bool statusVisible = false;
    double statusWidth = 0, statusHeight = 0, statusTop = 0;
    double windowWidth = 0, windowHeight = 0;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
};
// Pixel width and height of a new map grid for that geometry (at least 400 and 200).
int32_t DefaultPicWidth(const MainWindowGeometry& g);
int32_t DefaultPicHeight(const MainWindowGeometry& g);
// The same for the main window through the host.
int32_t DefaultPicWidth();
int32_t DefaultPicHeight();

// Map parameters given to a new network's map.
struct NewMapParameters {
    float contrast = 30, brightness = 70, light = 335;
    int16_t drawMode = 5;
    float sizeKm = 0, centerLon = 0, centerLat = 0;
};

// What the network model needs of the subsystems above it. Each subsystem's start-up code installs
// a host that forwards to it; the default host does nothing and answers the settings' defaults.
class NetworkHost {
public:
    virtual ~NetworkHost() = default;
    // Main window strips and size, for the default picture size.
    virtual MainWindowGeometry MainWindow() { return {}; }
    // Re-creates the elevation grid empty as (0..maxColumn, 0..maxRow).
    virtual void ResetElevGrid(int32_t /*maxColumn*/, int32_t /*maxRow*/) {}
    // The elevation map file named by the network (MapFileName of the terrain data), and its change.
    virtual std::string MapFileName() { return mapFileName_; }
    virtual void SetMapFileName(const std::string& name) { mapFileName_ = name; }
    // Re-creates the land-cover grid with the elevation grid's bounds (or 0..0 when land cover is off).
    virtual void ResetLandGrid() {}
    // Sets the map parameter block's drawing fields, size and centre.
    virtual void SetNewMapParameters(const NewMapParameters&) {}
    // Gives the 3D views their defaults (Set3DParams false, flight and stereo values).
    virtual void Set3DDefaults() {}
    // Gives the coverage values of a new network their defaults (PlotAntElv, VisualAngleMin/Max,
    // VisualAboveGround, CombColor(0) = colorArea, CombBounds); colorArea is Plot.ColorArea.
    virtual void SetCoverageDefaults(int32_t /*colorArea*/) {}
    // Sets the single fill colour of the cartesian coverage, CombColor(0) (read from a network file).
    virtual void SetCoverageFillColor(int32_t /*colour*/) {}
    // File names of the open map pictures in window order, the world map left out.
    virtual std::vector<std::string> OpenPictureFiles() { return {}; }
    // The land-cover heights file in use (LandHeightPath of the terrain data).
    virtual std::string LandHeightPath() { return {}; }
    // Makes path the land-cover heights file and reloads the clutter tables (GetClutterHeight -2).
    virtual void UseLandHeightPath(const std::string& /*path*/) {}
    // What an opening changes beyond the network and its map, kept before it: the coverage values
    // and the 3D views' values a network file sets, the land-height path and the picture windows.
    // The function returned puts it all back (the picture windows opened since are closed), for an
    // opening that was stopped; null when there is nothing to keep.
    virtual std::function<void()> KeepProgramState() { return {}; }

private:
    std::string mapFileName_;  // kept while no terrain data is installed
};
// The host in force (never null).
NetworkHost& NetHost();
// Installs a host (not owned); null restores the default one.
void SetNetworkHost(NetworkHost* host);

// Sets up the start-up network (isNew false) or a network the user just sized with the new-network
// dialog (isNew true; the tables are already made).
void NewNetwork(bool isNew);

}  // namespace vantrel
