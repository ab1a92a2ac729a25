#pragma once
// The settings the start-up reads into working values, as one table: key, default, conversion,
// limits and the working value it sets. The working values are the globals below, grouped by the
// subsystem that uses them and writes the key back (from its options dialog or at exit).
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace vantrel {

// ---- Application core (src/core) ----
extern std::string AppId;  // installation identifier (made and saved by the start-up when empty)

// ---- Main window (src/mainwindow) ----
extern int16_t CursLabel;  // cursor readout fields: bit 0 position, 1 grid, 2 X Y, 3 altitude, 4 land cover; 32 marker

// ---- Radio network model (src/network) ----
extern float HomeLat;                  // centre latitude of a new network's map, degrees
extern float HomeLon;                  // centre longitude, degrees
extern float HomeSize;                 // size of that map, km
extern std::string NetFileName;        // path of the open network file (the recent list reads it)
extern int16_t UnitFontLarge;          // unit labels in the larger font when non-zero
extern bool SlaveAimsAtMaster;         // star network: a pair counts only when the slave aims at the master
extern int16_t ShowMemberUnitsOnly;    // only units of a visible network are drawn

// ---- Network and unit editors (src/editors) ----
extern int16_t RadioSysLib;  // number of the radio system library file

// ---- Elevation maps and terrain data (src/terrain) ----
// Defined by terrain and bound into the table (BindStartSetting): UseLandCover -> LandcoverOn,
// LandHeightFile -> LandHeightPath, mapNoData -> MapNoData, DATASOURCE0..4 -> SourceTypes[0..4],
// DRV0..4 -> SourceFolders[0..4], IGNMIS -> IgnoreMissingFiles.
extern std::string LandCoverPath;               // land-cover file
extern bool ShowLandCoverIcon;                  // dialogs show the land-cover icon
extern int16_t ElevDataMode;                    // 0 map in memory, 1 elevation database, 2 database and skip links without data

// ---- Radio link analysis (src/link) ----
// Defined by link and bound into the table: MaxPflPts -> MaxProfilePoints, SU1..SU4 ->
// SUnitRefLow, SUnitStepLow, SUnitRefHigh, SUnitStepHigh.
extern float DefaultHeightA;      // antenna height of a link's first unit without a network, m
extern float DefaultHeightB;      // the same for the second unit, m
extern int16_t ExportRecords;     // records of an exported path profile, 3..2000

// ---- Map pictures (src/pictures) ----
// Defined by pictures and bound into the table: PngTransparency -> PngOpacity, PngWhiteTrans ->
// PngWhiteTransparent, PngOptPallette -> PngOptimizePalette.
extern std::string ObjectFolder;      // folder of the object files drawn on maps
extern int16_t WmapMode;              // world map picture: 1 "wmap.bmp", 2 "wmap.jpg"
extern std::string DrawFontName;      // font of texts drawn on pictures
extern int16_t DrawFontSize;          // its size, points
extern bool DrawFontbold;
extern bool DrawFontItalic;
extern bool DrawTransparent;          // texts without a background box
extern bool DrawObjects;              // object files are drawn on new map pictures
extern std::string TerrainColorFile;  // altitude colour file
extern int16_t MapLegendPos;          // corner of the altitude legend, 0 none, 1..4

// ---- Coverage plots (src/coverage) ----
extern std::string ColorFile2;      // coverage colour file
extern int16_t CovLegendPos;        // corner of the coverage legend, 0 none, 1..4
extern int16_t RainbowColorCount;   // colours of the coverage scale used, 3..12
extern int16_t CombCellSize;        // cell size of the grid coverages, pixels
extern int16_t CovOptions;          // coverage option bits

// ---- Picture tools and overlays (src/pictools) ----
extern std::string AdrgFolder;   // drive or folder of ADRG and CADRG data
extern std::string MergePath;    // folder of the image files merged into pictures
extern std::string MergeFilter;  // file pattern of those files
extern int16_t KeepMode;         // last choice of the keep prompt
extern float MergeContrast;      // 1.0 at start
extern float MergeBrightness;    // 1.0 at start

// ---- 3D views (src/view3d) ----
extern float NetAltitude;  // altitude at which networks are drawn on 3D pictures, m

// ---- Live positions (src/live) ----
extern int32_t GPSstatus;  // option bits (2 = replay the GPS log, cleared at start)
extern int16_t GPSserial;  // serial port number of the GPS receiver
extern int32_t GPSspeed;   // its speed, bit/s
extern int16_t GPSunit;    // own unit moved by the GPS, 0 none
extern std::string GPSlog;
extern std::string GPSudp;  // destination address of position datagrams
extern int32_t GPSport;
extern int16_t GPSTTL;      // multicast time-to-live
extern float GPStx;         // seconds between sends of the own position
extern float GPSdraw;       // seconds between network redraws when units moved
extern float GPSplay;       // seconds between GPS-log replay steps
extern std::string LocalGPSHost;
extern int32_t LocalGPSport;
extern std::string GPSdevice;  // device path of the serial receiver; "" takes port GPSserial
extern std::string AprsHost;
extern int32_t AprsPort;
extern int16_t AprsMode;     // bit 0 APRS feed on, bit 1 draw digipeater paths
extern int16_t AprsMinUnit;  // lowest unit index that heard stations may take
extern std::string AprsServerFilter;
extern int16_t AprsLog;      // record every decoded station
// Calls whose APRS stations may move or take over units, blank or comma separated, a final "*"
// matching any tail; empty: stations on the map in memory may.
extern std::string AprsAcceptCalls;
extern int16_t AprsServerKind;  // 0 automatic, 1 APRS-IS server, 2 AGW packet engine

// ---- Internet data access and data source options (src/internet) ----
// Download policies: 0 download when not in the folder, 1 download and keep a copy, 2 folder only.
extern std::string OpenStreetMapFolder;
extern int16_t OpenStreetMapMode;
extern std::string NationalMapFolder;
extern int16_t NationalMapMode;
extern std::string ToporamaFolder;
extern int16_t ToporamaMode;
extern int16_t ToporamaIndex;  // draw the Toporama sheet index
extern std::string VirtualEarthFolder;
extern int16_t VirtualEarthMode;
extern std::string GoogleMapFolder;
extern int16_t GoogleMapMode;
// Web map endpoints read from "Map_Link.txt" at start-up (empty when the file does not name them).
extern std::string OpenStreetMapHost;  // tile host of the OpenStreetMap service
extern std::string VirtualEarthUrl;    // domain of the VirtualEarth tile servers, or a local tile folder
extern std::string GoogleMapUrl;       // domain of the Google tile servers
// Host of the public OpenStreetMap tile service, used when "Map_Link.txt" names none.
inline constexpr const char* kBuiltInOpenStreetMapHost = "tile.openstreetmap.org";
// Endpoints of the government map servers (settings; a value without a scheme is reached over
// HTTPS, one with a scheme as given): the WMS server of the Toporama and CanImage tiles
// ("ToporamaWmsHost"), the ArcGIS tile server of NationalMap ("NationalMapHost") and the server
// of the Canadian map-sheet archives ("MapSheetHost").
extern std::string ToporamaWmsHost;
extern std::string NationalMapHost;
extern std::string MapSheetHost;
inline constexpr const char* kDefaultToporamaWmsHost = "wms.ess-ws.nrcan.gc.ca";
inline constexpr const char* kDefaultNationalMapHost = "basemap.nationalmap.gov";
inline constexpr const char* kDefaultMapSheetHost = "ftp.maps.canada.ca";
extern std::string SrtmInternetSource;  // base address of SRTM tile archives, "" = built-in
extern std::string SrtmLocalFolder;
extern int16_t SrtmInternetMode;        // 0 download and use once, 1 download and keep, 2 local only
extern std::string LcvInternetSource;
extern std::string LcvLocalFolder;
extern int16_t LcvInternetMode;
extern bool UpdateSite1;    // version check on the first site
extern bool UpdateSite2;    // version check on the second site
extern bool UpdateAtStart;  // silent version check at every start
extern std::string ProxyAddress;  // [user:password@]name:port, "" = system setting
extern int16_t FtpFlags;          // bit 0 passive FTP, bit 1 direct FTP connection
extern std::string HttpUserAgent;
// Limits of every download (a value of 0 or less takes the default): a transfer slower than
// DownloadLowSpeedBps bytes/s for DownloadLowSpeedSeconds seconds, or running longer than
// DownloadMaxSeconds seconds in all, fails like a broken connection.
extern int32_t DownloadLowSpeedBps;      // "DownloadLowSpeed", default 1024 bytes/s
extern int32_t DownloadLowSpeedSeconds;  // "DownloadLowSpeedTime", default 30 s
extern int32_t DownloadMaxSeconds;       // "DownloadMaxTime", default 1800 s
// Largest number of bytes one archive may unzip to, in MiB ("UnzipMaxMB", default 400; 0 or
// less takes the default). The largest real tile is about 26 MB.
extern int32_t UnzipMaxMegabytes;
constexpr int32_t kDefaultDownloadLowSpeedBps = 1024;
constexpr int32_t kDefaultDownloadLowSpeedSeconds = 30;
constexpr int32_t kDefaultDownloadMaxSeconds = 1800;
constexpr int32_t kDefaultUnzipMaxMegabytes = 400;

// Reads a stored flag: "True"/"False" in any case, or a number in the user's format (0 false).
// False, out unchanged, for any other text.
bool ParseFlag(const std::string& text, bool& out);

// ---- The table ----

// How a stored text becomes the working value. Int/Long/Real read the whole text in the user's
// number format and round halves to even; Num* read the leading number with "." (no number: 0);
// NumClamp* limit to min..max before rounding. A text that does not convert leaves the value.
// NumRangeLong takes a text that is a whole number in min..max (blanks around it, "." decimals
// rounded); any other text gives the default and leaves a notice (SettingNotice).
// Path reads the stored language text as a path (core/paths.h).
enum class SettingKind { Text, Flag, Int, Long, Real, NumInt, NumLong, NumReal, NumClampInt, NumClampByte, NumRangeLong, Path };

// How the default is passed: as written, as a number in the user's number format, or the
// program folder (without its trailing "/") followed by the text.
enum class DefaultKind { Text, Number, ProgramFolder };

// The working value a row sets; std::monostate for a value that another subsystem defines and
// binds with BindStartSetting (an unbound row is read and its value dropped).
using SettingTarget = std::variant<std::monostate, std::string*, bool*, int16_t*, int32_t*, float*, uint8_t*>;

// The four batches of the start-up: the main settings, the GPS and the APRS settings of the live
// positions, and the legend, coverage and S-meter settings read last.
enum class SettingsBatch { Main, Gps, Aprs, Late };

struct StartSetting {
    std::string key;
    DefaultKind defaultKind;
    std::string defaultText;
    SettingKind kind;
    double min = 0, max = 0;       // NumClamp* and NumRangeLong only
    SettingTarget target;
    void (*derive)(const SettingTarget&) = nullptr;  // runs right after the value is read
    SettingsBatch batch;
};

// True when text is empty or a bare drive letter ("C", "C:", "C:\", "C:/", blanks around), the old
// defaults of the data folders, which name no folder here.
bool IsBareDriveText(const std::string& text);
// The folder a data-folder setting (a database layer, ADRG, objects) stands for: the stored text
// itself, unless IsBareDriveText: then, for an SRTM layer with a local SRTM folder set
// (SRTMlocalPath), that folder, else the home folder.
std::string DataFolderSetting(const std::string& stored, bool srtmLayer);

// Every setting of the start-up, in reading order.
const std::vector<StartSetting>& StartSettingsTable();
// The default text of a row as GetSettingValue receives it.
std::string StartSettingDefault(const StartSetting& row);
// The default of a Path row as a path (the program folder kept whole, whatever 1252 can hold).
std::string StartSettingDefaultPath(const StartSetting& row);
// Binds the working value of a row whose value another subsystem defines (key as in the table);
// false for a key the table does not hold.
bool BindStartSetting(const std::string& key, SettingTarget target);
// The working value a row sets (its own or the bound one; std::monostate when unbound).
SettingTarget StartSettingTarget(const StartSetting& row);
// Converts a stored text into the row's working value (unchanged when the text does not convert).
void ApplyStartSetting(const StartSetting& row, const std::string& stored);

// Called after the key of the same name is read (for example "LandHeightFile" -> reset the clutter
// tables and make the start-up network).
using StartSettingsHooks = std::map<std::string, std::function<void()>>;
// Reads one batch through GetSettingValue into the working values.
void ReadStartSettings(SettingsBatch batch, const StartSettingsHooks& hooks = {});
// The notice of a setting whose stored text was refused and replaced by its default ("" when
// none): the key, what was stored, the limits and the value used, as a language text. Taken
// once: TakeSettingNotice gives it and forgets it, so that a dialog says it a single time.
std::string SettingNotice(const std::string& key);
std::string TakeSettingNotice(const std::string& key);
// Reads LanguageIndex from LangueIndex of the system store (leading number, default 1).
void ReadLanguageIndex();

}  // namespace vantrel
