/*
 * Turns stored setting texts into the program's start-up variables by walking one table of rows. A
 * row gives a key, its default, the way its text is read, the variable to fill, an optional
 * follow-up step and the batch it belongs to. ReadStartSettings takes the rows of one batch in
 * table order, fetches the stored text or the default, fills the variable, runs the follow-up and
 * then the caller's hook. Rows without a variable here get theirs from BindStartSetting, which has
 * to be called before their batch is read. Table order matters too, because some follow-ups use
 * values filled by earlier rows.
 */
#include "core/startsettings.h"

#include <QDir>
#include <QLocale>
#include <QString>

#include <cfloat>
#include <cmath>

#include "core/helpers.h"
#include "core/langtable.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settingpath.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"

namespace vantrel {

// A variable filled by the table holds the value given here, not the table's default, until its
// batch has been read: HomeLat is 0 before the Main batch and, with nothing stored, 45.5 after it.
std::string AppId;
int16_t CursLabel = 0;
float HomeLat = 0, HomeLon = 0, HomeSize = 0;
std::string NetFileName;
int16_t UnitFontLarge = 0;
bool SlaveAimsAtMaster = false;
int16_t ShowMemberUnitsOnly = 0;
int16_t RadioSysLib = 0;
std::string LandCoverPath;
bool ShowLandCoverIcon = false;
int16_t ElevDataMode = 0;
float DefaultHeightA = 0, DefaultHeightB = 0;
int16_t ExportRecords = 0;
std::string ObjectFolder;
int16_t WmapMode = 0;
std::string DrawFontName;
int16_t DrawFontSize = 0;
bool DrawFontbold = false, DrawFontItalic = false, DrawTransparent = false, DrawObjects = false;
std::string TerrainColorFile;
int16_t MapLegendPos = 0;
std::string ColorFile2;
int16_t CovLegendPos = 0, RainbowColorCount = 0, CombCellSize = 0, CovOptions = 0;
std::string AdrgFolder, MergePath, MergeFilter;
int16_t KeepMode = 0;
float MergeContrast = 0, MergeBrightness = 0;
float NetAltitude = 0;
int32_t GPSstatus = 0;
int16_t GPSserial = 0;
int32_t GPSspeed = 0;
int16_t GPSunit = 0;
std::string GPSlog, GPSudp;
int32_t GPSport = 0;
int16_t GPSTTL = 0;
float GPStx = 0, GPSdraw = 0, GPSplay = 0;
std::string LocalGPSHost;
int32_t LocalGPSport = 0;
std::string GPSdevice;
std::string AprsHost;
int32_t AprsPort = 0;
int16_t AprsMode = 0, AprsMinUnit = 0;
std::string AprsServerFilter;
int16_t AprsLog = 0;
std::string AprsAcceptCalls;
int16_t AprsServerKind = 0;
std::string OpenStreetMapFolder;
int16_t OpenStreetMapMode = 0;
std::string NationalMapFolder;
int16_t NationalMapMode = 0;
std::string ToporamaFolder;
int16_t ToporamaMode = 0, ToporamaIndex = 0;
std::string VirtualEarthFolder;
int16_t VirtualEarthMode = 0;
std::string GoogleMapFolder;
int16_t GoogleMapMode = 0;
std::string OpenStreetMapHost;
std::string VirtualEarthUrl;
std::string GoogleMapUrl;
// These three start with the same constants the table uses as defaults, so they hold a host name
// even before the Main batch is read.
std::string ToporamaWmsHost = kDefaultToporamaWmsHost;
std::string NationalMapHost = kDefaultNationalMapHost;
std::string MapSheetHost = kDefaultMapSheetHost;
std::string SrtmInternetSource, SrtmLocalFolder;
int16_t SrtmInternetMode = 0;
std::string LcvInternetSource, LcvLocalFolder;
int16_t LcvInternetMode = 0;
bool UpdateSite1 = false, UpdateSite2 = false, UpdateAtStart = false;
std::string ProxyAddress;
int16_t FtpFlags = 0;
std::string HttpUserAgent;
int32_t DownloadLowSpeedBps = kDefaultDownloadLowSpeedBps;
int32_t DownloadLowSpeedSeconds = kDefaultDownloadLowSpeedSeconds;
int32_t DownloadMaxSeconds = kDefaultDownloadMaxSeconds;
int32_t UnzipMaxMegabytes = kDefaultUnzipMaxMegabytes;

// Reads a flag: "True"/"False" in any case, or any number in the user's format (0 false).
bool ParseFlag(const std::string& text, bool& out) {
    const QString t = ToQ(text).trimmed();
    // The comma operator sets out first and then returns true; the return value says that the text
    // was readable, not what the flag is.
    if (t.compare("true", Qt::CaseInsensitive) == 0) return out = true, true;
    if (t.compare("false", Qt::CaseInsensitive) == 0) return out = false, true;
    bool ok = false;
    const double v = ParseLocaleNumber(FromQ(t), &ok);
    // An unreadable text leaves out untouched, so the caller can keep its former value.
    if (!ok || std::isnan(v)) return false;
    out = v != 0;
    return true;
}

namespace {

// Values derived right after their key is read.
void DeriveCursLabel(const SettingTarget&) {
    // 56 is 32 + 16 + 8, so a value without bit 32 gains all three bits: 5 becomes 61. A value
    // that has bit 32 already, such as 33, stays as it is.
    if ((CursLabel & 32) == 0) CursLabel = static_cast<int16_t>(CursLabel | 56);
}
// Takes one more than the number of points and holds it within 3 to 2000: 100 gives 101, 0 gives 3
// and 2000 stays 2000. The sum is made in 64 bits, so the largest 32-bit value cannot overflow,
// and the limits make the result fit 16 bits. With no 32-bit variable bound, 2000 points are
// assumed.
void DeriveExportRecords(const SettingTarget& maxProfilePoints) {
    auto p = std::get_if<int32_t*>(&maxProfilePoints);
    const int64_t points = p ? **p : 2000;
    const int64_t n = std::max<int64_t>(3, std::min<int64_t>(2000, points + 1));
    ExportRecords = static_cast<int16_t>(n);
}
void DeriveUserAgent(const SettingTarget&) {
    // Catches a stored empty text as well as a missing one, since the follow-up runs in both
    // cases.
    if (HttpUserAgent.empty()) HttpUserAgent = "Mozilla/5.0 (compatible: Vantrel)";
}
// The bit is known to be set when 2 is subtracted, so the other bits survive: 3 becomes 1, while 4
// is left alone.
void DeriveGpsStatus(const SettingTarget&) {
    if (GPSstatus & 2) GPSstatus -= 2;  // a log replay never resumes after a restart
}
// A data folder stored as a bare drive letter (the old default) or empty reads as the folder it
// stands for on this system.
void DeriveDataFolder(const SettingTarget& target) {
    if (auto p = std::get_if<std::string*>(&target)) **p = DataFolderSetting(**p, false);
}
// A follow-up is a plain function pointer that receives the target and nothing else, so the layer
// number has to be part of the function itself; hence one instance for each layer.
template <int Layer>
void DeriveLayerFolder(const SettingTarget& target) {
    // Asks the settings store rather than a variable, so it works whether or not DATASOURCE has
    // been bound. The fallback text has to match the default of the DATASOURCE rows in the table,
    // or a missing key would mean two different things.
    const bool srtm = Val(GetSettingValue("DATASOURCE" + std::to_string(Layer), Layer == 0 ? "1" : "")) == 1;
    if (auto p = std::get_if<std::string*>(&target)) **p = DataFolderSetting(**p, srtm);
}
// These two have no key of their own; they ride on the MergeFilter row and go to 1 whenever it is
// read, whatever its text.
void DeriveMerge(const SettingTarget&) {
    MergeContrast = 1.0f;
    MergeBrightness = 1.0f;
}

using K = SettingKind;
using D = DefaultKind;
using B = SettingsBatch;

std::vector<StartSetting> BuildTable() {
    std::vector<StartSetting> t;
    // The limits stay 0 and 0 for kinds that ignore them. NumClampInt, NumClampByte and
    // NumRangeLong do read them, so a row of those kinds has to give both.
    auto add = [&t](B batch, const std::string& key, D dk, const std::string& def, K kind, SettingTarget target,
                    void (*derive)(const SettingTarget&) = nullptr, double mn = 0, double mx = 0) {
        t.push_back(StartSetting{key, dk, def, kind, mn, mx, target, derive, batch});
    };
    auto clampInt = [&t](B batch, const std::string& key, const std::string& def, double mn, double mx,
                         int16_t* target) {
        t.push_back(StartSetting{key, D::Text, def, K::NumClampInt, mn, mx, target, nullptr, batch});
    };

    // An empty target matches no pointer type, so a value read for such a row is dropped until a
    // variable is bound.
    const SettingTarget U;  // defined and bound by its owner
    const B m = B::Main;
    // Kinds named Num... read their text with Val; Int, Long, Real and Flag go through
    // ParseLocaleNumber. A fractional default of the second group therefore needs D::Number, which
    // writes it in the user's format first.
    add(m, "HomeLat", D::Number, "45.5", K::Real, &HomeLat);
    add(m, "HomeLon", D::Number, "-73.5", K::Real, &HomeLon);
    add(m, "HomeSize", D::Number, "50", K::Real, &HomeSize);
    add(m, "CursLabel", D::Number, "61", K::Int, &CursLabel, DeriveCursLabel);
    add(m, "LandCoverFile", D::Text, "", K::Path, &LandCoverPath);
    add(m, "UseLandCover", D::Text, "True", K::Flag, U);
    add(m, "LandCoverIcon", D::Text, "True", K::Flag, &ShowLandCoverIcon);
    add(m, "LandHeightFile", D::ProgramFolder, "/landheight.dat", K::Path, U);
    add(m, "LastProject", D::Text, "Default.net", K::Path, &NetFileName);
    add(m, "AdrgDrive", D::Text, "", K::Path, &AdrgFolder, DeriveDataFolder);
    add(m, "ObjectDrive", D::Text, "", K::Path, &ObjectFolder, DeriveDataFolder);
    add(m, "OpenStreetMapPath", D::Text, "", K::Path, &OpenStreetMapFolder);
    clampInt(m, "OpenStreetMapSave", "0", 0, 2, &OpenStreetMapMode);
    add(m, "NationalMapPath", D::Text, "", K::Path, &NationalMapFolder);
    clampInt(m, "NationalMapSave", "0", 0, 2, &NationalMapMode);
    add(m, "ToporamaPath", D::Text, "", K::Path, &ToporamaFolder);
    clampInt(m, "ToporamaSave", "0", 0, 2, &ToporamaMode);
    clampInt(m, "ToporamaGrid", "0", 0, 1, &ToporamaIndex);
    add(m, "VirtualEarthPath", D::Text, "", K::Path, &VirtualEarthFolder);
    clampInt(m, "VirtualEarthSave", "0", 0, 2, &VirtualEarthMode);
    add(m, "GoogleMapPath", D::Text, "", K::Path, &GoogleMapFolder);
    clampInt(m, "GoogleMapSave", "0", 0, 2, &GoogleMapMode);
    add(m, "ToporamaWmsHost", D::Text, kDefaultToporamaWmsHost, K::Text, &ToporamaWmsHost);
    add(m, "NationalMapHost", D::Text, kDefaultNationalMapHost, K::Text, &NationalMapHost);
    add(m, "MapSheetHost", D::Text, kDefaultMapSheetHost, K::Text, &MapSheetHost);
    add(m, "UnitFontSize", D::Text, "0", K::Int, &UnitFontLarge);
    // A Text row keeps the stored text as it is, whereas the Path row below is converted by
    // PathFromSettingText.
    add(m, "SRTMinternetPath", D::Text, "", K::Text, &SrtmInternetSource);
    // Has to stay above the DRV rows: their follow-up may copy SrtmLocalFolder, which would
    // otherwise still be empty.
    add(m, "SRTMlocalPath", D::Text, "", K::Path, &SrtmLocalFolder);
    clampInt(m, "SRTMinternet", "1", 0, 2, &SrtmInternetMode);
    add(m, "LCVinternetPath", D::Text, "", K::Text, &LcvInternetSource);
    add(m, "LCVlocalPath", D::Text, "", K::Path, &LcvLocalFolder);
    clampInt(m, "LCVinternet", "1", 0, 2, &LcvInternetMode);
    add(m, "WmapMode", D::Text, "1", K::Int, &WmapMode);
    add(m, "DrawFontName", D::Text, "MS Sans Serif", K::Text, &DrawFontName);
    add(m, "DrawFontSize", D::Number, "8", K::Int, &DrawFontSize);
    add(m, "DrawFontbold", D::Text, "True", K::Flag, &DrawFontbold);
    add(m, "DrawFontItalic", D::Text, "False", K::Flag, &DrawFontItalic);
    add(m, "DrawTransparent", D::Text, "True", K::Flag, &DrawTransparent);
    add(m, "DrawObject", D::Text, "True", K::Flag, &DrawObjects);
    add(m, "Def_h1", D::Number, "2", K::Real, &DefaultHeightA);
    add(m, "Def_h2", D::Number, "2", K::Real, &DefaultHeightB);
    // The value itself goes to the owner's variable; the follow-up then computes ExportRecords
    // from that variable, so it has to be bound as int32_t for the stored number to count.
    add(m, "MaxPflPts", D::Number, "2000", K::Long, U, DeriveExportRecords);
    add(m, "ColorFile", D::ProgramFolder, "/colors.dat", K::Path, &TerrainColorFile);
    // The coverage scale has a file of its own: the altitude scale ends in white, which paints
    // nothing under the coverages' mask pen.
    add(m, "ColorFile2", D::ProgramFolder, "/covcolors.dat", K::Path, &ColorFile2);
    // The lower limit is 1, so a stored 0 becomes 1.
    add(m, "PngTransparency", D::Number, "255", K::NumClampByte, U, nullptr, 1, 255);
    add(m, "PngWhiteTrans", D::Text, "True", K::Flag, U);
    add(m, "PngOptPallette", D::Text, "False", K::Flag, U);
    // ParseFlag takes a number other than 0 as true, so -1 means on; a stored True or False is
    // read as well.
    add(m, "WWWsite1", D::Number, "-1", K::Flag, &UpdateSite1);
    add(m, "WWWsite2", D::Number, "-1", K::Flag, &UpdateSite2);
    add(m, "WWWstart", D::Number, "0", K::Flag, &UpdateAtStart);
    add(m, "SRTMuse", D::Number, "0", K::Int, &ElevDataMode);
    add(m, "mapNoData", D::Number, "0", K::Int, U);
    add(m, "Proxyname", D::Text, "", K::Text, &ProxyAddress);
    add(m, "ProxyFlag", D::Number, "3", K::Int, &FtpFlags);
    add(m, "UserAgent", D::Text, "", K::Text, &HttpUserAgent, DeriveUserAgent);
    add(m, "DownloadLowSpeed", D::Text, std::to_string(kDefaultDownloadLowSpeedBps), K::NumLong, &DownloadLowSpeedBps);
    add(m, "DownloadLowSpeedTime", D::Text, std::to_string(kDefaultDownloadLowSpeedSeconds), K::NumLong,
        &DownloadLowSpeedSeconds);
    add(m, "DownloadMaxTime", D::Text, std::to_string(kDefaultDownloadMaxSeconds), K::NumLong, &DownloadMaxSeconds);
    add(m, "UnzipMaxMB", D::Text, std::to_string(kDefaultUnzipMaxMegabytes), K::NumLong, &UnzipMaxMegabytes);
    add(m, "RadioSysIndex", D::Text, "0", K::NumInt, &RadioSysLib);
    add(m, "SetSlave", D::Text, "False", K::Flag, &SlaveAimsAtMaster);
    add(m, "MergePath", D::ProgramFolder, "", K::Path, &MergePath);
    add(m, "MergeFilter", D::Text, "*.png", K::Text, &MergeFilter, DeriveMerge);
    // A template argument must be known at compile time, so the loop below cannot name
    // DeriveLayerFolder<layer> and picks the instance from this array instead. A further layer
    // needs an entry here as well as a higher loop limit.
    static constexpr void (*kLayerFolder[5])(const SettingTarget&) = {DeriveLayerFolder<0>, DeriveLayerFolder<1>,
                                                                       DeriveLayerFolder<2>, DeriveLayerFolder<3>,
                                                                       DeriveLayerFolder<4>};
    for (int layer = 0; layer < 5; ++layer) {
        const std::string n = std::to_string(layer);
        add(m, "DATASOURCE" + n, D::Text, layer == 0 ? "1" : "", K::NumInt, U);
        add(m, "DRV" + n, D::Text, "", K::Path, U, kLayerFolder[layer]);
    }
    add(m, "IGNMIS", D::Text, "False", K::Flag, U);

    const B g = B::Gps;
    add(g, "GPSstatus", D::Text, "0", K::NumLong, &GPSstatus, DeriveGpsStatus);
    add(g, "GPSserial", D::Text, "1", K::NumInt, &GPSserial);
    // 32-bit: common receiver speeds (38400, 57600, 115200) do not fit 16 bits.
    add(g, "GPSspeed", D::Text, "4800", K::NumLong, &GPSspeed);
    add(g, "GPSunit", D::Text, "0", K::NumInt, &GPSunit);
    add(g, "GPSlog", D::Text, "GPS.TXT", K::Path, &GPSlog);
    add(g, "GPSudp", D::Text, "231.31.31.31", K::Text, &GPSudp);
    add(g, "GPSport", D::Text, "3500", K::NumLong, &GPSport);
    add(g, "GPSTTL", D::Text, "1", K::NumInt, &GPSTTL);
    add(g, "GPStx", D::Text, "60", K::NumReal, &GPStx);
    add(g, "GPSdraw", D::Text, "10", K::NumReal, &GPSdraw);
    add(g, "GPSplay", D::Text, "2", K::NumReal, &GPSplay);
    add(g, "LocalGPSHost", D::Text, "127.0.0.1", K::Text, &LocalGPSHost);
    add(g, "LocalGPSport", D::Text, "2222", K::NumLong, &LocalGPSport);
    add(g, "GPSdevice", D::Text, "", K::Path, &GPSdevice);
    add(g, "GPSpeers", D::Text, "", K::Text, U);  // bound by the live positions

    const B a = B::Aprs;
    add(a, "AprsHost", D::Text, "127.0.0.1", K::Text, &AprsHost);
    add(a, "AprsPort", D::Text, "8000", K::NumLong, &AprsPort);
    add(a, "AprsMode", D::Text, "2", K::NumInt, &AprsMode);
    add(a, "AprsMinUnit", D::Text, "10", K::NumInt, &AprsMinUnit);
    add(a, "APRSserverFilter", D::Text, "t/p", K::Text, &AprsServerFilter);
    add(a, "AprsLog", D::Text, "0", K::NumInt, &AprsLog);
    add(a, "AprsAcceptCalls", D::Text, "", K::Text, &AprsAcceptCalls);
    add(a, "AprsServerKind", D::Text, "0", K::NumInt, &AprsServerKind);
    // Unlike the clamped rows, a number out of range is not pulled to the nearest limit: the
    // default 20000 is used and a notice is kept.
    add(a, "AprsHeardLimit", D::Text, "20000", K::NumRangeLong, U, nullptr, 1, 1000000);  // bound by the APRS feed

    const B l = B::Late;
    add(l, "StratLegend", D::Text, "1", K::NumInt, &MapLegendPos);
    add(l, "StratLegendCov", D::Text, "2", K::NumInt, &CovLegendPos);
    // A stored 20 gives 12, and a stored 0 gives 3.
    clampInt(l, "RainbowNbCol", "12", 3, 12, &RainbowColorCount);
    clampInt(l, "CombSize", "5", 1, 50, &CombCellSize);
    add(l, "KeepChoice", D::Number, "0", K::NumInt, &KeepMode);
    add(l, "UnitShowIfMember", D::Number, "0", K::NumInt, &ShowMemberUnitsOnly);
    add(l, "NetHeight", D::Number, "2000", K::NumReal, &NetAltitude);
    add(l, "SU1", D::Number, "0", K::NumReal, U);
    add(l, "SU2", D::Number, "6", K::NumReal, U);
    add(l, "SU3", D::Number, "0", K::NumReal, U);
    add(l, "SU4", D::Number, "3", K::NumReal, U);
    add(l, "CombSav", D::Text, "32", K::NumInt, &CovOptions);
    return t;
}

// VarMin / VarMax semantics: the second argument when both are equal.
double ClampValue(double v, double lo, double hi) {
    // A NaN fails this comparison and becomes lo, so it does not reach the integer conversions. lo
    // must not exceed hi, or hi would win.
    v = v > lo ? v : lo;
    return v < hi ? v : hi;
}

// Refuses NaN, infinities and sizes beyond FLT_MAX before the cast, which is undefined for a
// finite double outside float's range. On false, out is unchanged.
bool ToFloat(double v, float& out) {
    if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return false;
    out = static_cast<float>(v);
    return true;
}

// Stores a whole number into a 16- or 32-bit target, rounding halves to even; false when out of range.
bool StoreWhole(double v, const SettingTarget& target, bool wide) {
    try {
        if (wide) {
            // The conversion runs before the assignment, so an OverflowError leaves the variable
            // with its former value and ends in the false below.
            if (auto p = std::get_if<int32_t*>(&target)) return **p = CLng(v), true;
        } else {
            if (auto p = std::get_if<int16_t*>(&target)) return **p = CInt(v), true;
            if (auto p = std::get_if<int32_t*>(&target)) return **p = CInt(v), true;
        }
    } catch (const OverflowError&) {
    }
    return false;
}

}  // namespace

namespace {
// Holds at most one message per key. ApplyStartSetting adds or removes it, and TakeSettingNotice
// removes it once it has been fetched.
std::map<std::string, std::string>& Notices() {
    static std::map<std::string, std::string> n;
    return n;
}

// The value of a text that is one number and nothing else ("." decimals, blanks around it).
bool WholeText(const std::string& text, double& value) {
    const std::string t = TrimText(text);
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    size_t digits = 0, dots = 0;
    for (; i < t.size(); ++i) {
        // One dot passes; a second raises dots to 2 and is refused, as is any other character. So
        // "12.5" and "-3" are taken, while "1.2.3", "1e5" and "20 000" are not.
        if (t[i] >= '0' && t[i] <= '9') ++digits;
        else if (t[i] == '.' && ++dots == 1) continue;
        else return false;
    }
    // A sign or a dot alone gets through the loop without a digit.
    if (digits == 0) return false;
    value = Val(t);
    return std::isfinite(value);
}

// Created at the first call, so binding does not depend on the order in which the globals of
// different source files are initialised.
std::map<std::string, SettingTarget>& Bindings() {
    static std::map<std::string, SettingTarget> b;
    return b;
}
}  // namespace

// True for an empty or blank text and for "C", "C:", "C:\" and "C:/", with blanks or tabs around
// them ignored. "C:\Data" and "/home" are real folders here and give false.
bool IsBareDriveText(const std::string& text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos) return true;
    const size_t e = text.find_last_not_of(" \t");
    const std::string t = text.substr(b, e - b + 1);
    const bool letter = (t[0] >= 'A' && t[0] <= 'Z') || (t[0] >= 'a' && t[0] <= 'z');
    if (!letter) return false;
    return t.size() == 1 || (t.size() == 2 && t[1] == ':') || (t.size() == 3 && t[1] == ':' && (t[2] == '\\' || t[2] == '/'));
}

// A real folder comes back unchanged. For a bare drive or an empty text, an SRTM layer takes
// SrtmLocalFolder if that names a real folder; otherwise the answer is the home folder. So "D:"
// with SrtmLocalFolder "/data/srtm" gives "/data/srtm" for such a layer and the home folder for
// another.
std::string DataFolderSetting(const std::string& stored, bool srtmLayer) {
    if (!IsBareDriveText(stored)) return stored;
    if (srtmLayer && !IsBareDriveText(SrtmLocalFolder)) return SrtmLocalFolder;
    return PathFromQ(QDir::homePath());
}

// The key must match the table letter for letter; an unknown one gives false and binds nothing.
// Binding a key again replaces the earlier variable. The pointer is kept and written through
// later, so the variable has to outlive the reads, and binding alone fills nothing.
bool BindStartSetting(const std::string& key, SettingTarget target) {
    for (const StartSetting& row : StartSettingsTable()) {
        if (row.key == key) {
            Bindings()[key] = target;
            return true;
        }
    }
    return false;
}

// The row's own target comes first, so a binding matters just for rows that have none.
SettingTarget StartSettingTarget(const StartSetting& row) {
    if (!std::holds_alternative<std::monostate>(row.target)) return row.target;
    auto it = Bindings().find(row.key);
    return it == Bindings().end() ? SettingTarget() : it->second;
}

// Built once, at the first call, and constant afterwards. The order of the rows is the order in
// which a batch is read.
const std::vector<StartSetting>& StartSettingsTable() {
    static const std::vector<StartSetting> table = BuildTable();
    return table;
}

std::string StartSettingDefaultPath(const StartSetting& row) {
    if (row.defaultKind != DefaultKind::ProgramFolder) return PathFromFileText(row.defaultText);
    std::string folder = ProgramFolder();
    // The default texts bring their own leading slash, so a trailing one is dropped here:
    // "/opt/app/" and "/colors.dat" give "/opt/app/colors.dat".
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder + row.defaultText;
}

// Gives the default in the form a stored text would have, so that ApplyStartSetting can read it
// like any other value.
std::string StartSettingDefault(const StartSetting& row) {
    switch (row.defaultKind) {
        case DefaultKind::Text:
            return row.defaultText;
        case DefaultKind::ProgramFolder: {
            const std::string path = StartSettingDefaultPath(row);
            return PathText(path);
        }
        case DefaultKind::Number: {
            QLocale loc = QLocale::system();
            // Without this, 2000 could come out with a group separator in it.
            loc.setNumberOptions(QLocale::OmitGroupSeparator);
            const std::string text = FromQ(loc.toString(Val(row.defaultText), 'g', 15));
            bool ok = false;
            // The text is read back as a check. Where the locale's own form cannot be parsed, the
            // table's text is returned instead. In a locale with a decimal comma, 45.5 becomes
            // "45,5".
            ParseLocaleNumber(text, &ok);
            return ok ? text : row.defaultText;
        }
    }
    return row.defaultText;
}

// Converts one text according to the row's kind and writes it if the target has the matching type.
// A text that cannot be read leaves the variable with its former value, except for NumRangeLong,
// which falls back to the default.
void ApplyStartSetting(const StartSetting& row, const std::string& stored) {
    const SettingTarget target = StartSettingTarget(row);
    switch (row.kind) {
        case SettingKind::Text:
            if (auto p = std::get_if<std::string*>(&target)) **p = stored;
            break;
        case SettingKind::Path:
            if (auto p = std::get_if<std::string*>(&target)) **p = PathFromSettingText(stored);
            break;
        case SettingKind::Flag: {
            bool v = false;
            if (auto p = std::get_if<bool*>(&target); p && ParseFlag(stored, v)) **p = v;
            break;
        }
        case SettingKind::Int:
        case SettingKind::Long:
        case SettingKind::Real: {
            bool ok = false;
            const double v = ParseLocaleNumber(stored, &ok);
            // An unreadable number leaves the switch but not the function, so the follow-up at the
            // end still runs.
            if (!ok || std::isnan(v)) break;
            if (row.kind == SettingKind::Real) {
                float f = 0;
                if (auto p = std::get_if<float*>(&target); p && ToFloat(v, f)) **p = f;
            } else {
                StoreWhole(v, target, row.kind == SettingKind::Long);
            }
            break;
        }
        case SettingKind::NumInt:
        case SettingKind::NumLong:
            StoreWhole(Val(stored), target, row.kind == SettingKind::NumLong);
            break;
        case SettingKind::NumReal: {
            float f = 0;
            if (auto p = std::get_if<float*>(&target); p && ToFloat(Val(stored), f)) **p = f;
            break;
        }
        case SettingKind::NumClampInt:
            // Clamping comes before the conversion, so a huge number meets the upper limit instead
            // of overflowing: 99999 in a row of 0 to 2 stores 2.
            StoreWhole(ClampValue(Val(stored), row.min, row.max), target, false);
            break;
        case SettingKind::NumRangeLong: {
            double v = 0;
            // The half on either side admits values that lie next to a limit and clamps them to
            // it: with limits 1 and 1000000, 0.5 is stored as 1, while 0.4 is refused. A store
            // that fails counts as out of range too, so the target has to be bound as int32_t
            // before the row is read.
            const bool inRange = WholeText(stored, v) && v >= row.min - 0.5 && v <= row.max + 0.5 &&
                                 StoreWhole(ClampValue(v, row.min, row.max), target, true);
            if (inRange) {
                // A good value clears the message left by an earlier bad one.
                Notices().erase(row.key);
                break;
            }
            const std::string fallback = StartSettingDefault(row);
            StoreWhole(Val(fallback), target, true);
            // For a stored "0" in the AprsHeardLimit row, the untranslated message names the key,
            // the text "0", the range 1 to 1000000 and the 20000 used instead.
            Notices()[row.key] = L("Configuração ") + row.key + " = \"" + stored + L("\" inválida (de ") +
                                 FormatNumber(row.min, "0") + L(" a ") + FormatNumber(row.max, "0") +
                                 L("): usado ") + fallback;
            break;
        }
        case SettingKind::NumClampByte:
            try {
                const int v = CInt(ClampValue(Val(stored), row.min, row.max));
                // Guards the cast to a byte should a row be given limits wider than 0 to 255.
                if (v < 0 || v > 255) break;
                if (auto p = std::get_if<uint8_t*>(&target)) **p = static_cast<uint8_t>(v);
                else StoreWhole(v, target, true);
            } catch (const OverflowError&) {
            }
            break;
    }
    // Runs even when the text was unreadable or the row has no variable, so a follow-up has to
    // check the target before using it.
    if (row.derive) row.derive(target);
}

// Reads one batch, leaving rows of the others alone. Variables bound to its rows have to be in
// place by now, since a later binding does not bring the value back.
void ReadStartSettings(SettingsBatch batch, const StartSettingsHooks& hooks) {
    for (const StartSetting& row : StartSettingsTable()) {
        if (row.batch != batch) continue;
        // A path row without a stored value takes its default as a path, so that a program folder
        // that 1252 cannot hold still gives whole default paths.
        static const std::string kNone(1, '\0');
        // The marker tells a missing key from one stored as an empty text: the first takes the
        // default, the second is applied as empty.
        const std::string stored = GetSettingValue(row.key, kNone);
        if (stored != kNone) {
            ApplyStartSetting(row, stored);
        } else if (row.kind == SettingKind::Path) {
            const SettingTarget target = StartSettingTarget(row);
            if (auto p = std::get_if<std::string*>(&target)) **p = StartSettingDefaultPath(row);
            // ApplyStartSetting is bypassed on this branch, so the follow-up has to be called
            // here; the data folder rows rely on it to replace their empty default.
            if (row.derive) row.derive(target);
        } else {
            ApplyStartSetting(row, StartSettingDefault(row));
        }
        // The hook comes last for its key, so it sees the finished value and those of earlier rows
        // in the batch, but not yet those of later ones.
        auto it = hooks.find(row.key);
        if (it != hooks.end() && it->second) it->second();
    }
}

std::string SettingNotice(const std::string& key) {
    const auto it = Notices().find(key);
    return it == Notices().end() ? std::string() : it->second;
}

// Copies the message before erasing it, so a second call gives an empty text. SettingNotice looks
// without removing.
std::string TakeSettingNotice(const std::string& key) {
    std::string notice = SettingNotice(key);
    Notices().erase(key);
    return notice;
}

// Kept out of the table because the language index lives in the system store even when a portable
// file is in use. A missing key gives 1; a number too large for CInt leaves LanguageIndex as it
// was.
void ReadLanguageIndex() {
    try {
        LanguageIndex = CInt(Val(GetSystemSettingValue("LangueIndex", "1")));
    } catch (const OverflowError&) {
    }
}

}  // namespace vantrel
