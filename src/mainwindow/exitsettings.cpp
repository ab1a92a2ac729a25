#include "mainwindow/exitsettings.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "core/paths.h"
#include "core/recent.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "mainwindow/toolbartable.h"
#include "terrain/elevmap.h"

namespace vantrel {

std::string FlagText(bool value) { return value ? "True" : "False"; }

std::string WholeText(long long value) { return std::to_string(value); }

void NormalRectTexts(double leftTw, double topTw, double widthTw, double heightTw, std::string out[4]) {
    const double v[4] = {leftTw, topTw, widthTw, heightTw};
    for (int i = 0; i < 4; ++i) out[i] = SingleText(static_cast<float>(v[i]));
}

namespace {

using C = const ExitContext&;

std::optional<std::string> BoundText(const std::string& key, int maxWhole) {
    for (const StartSetting& row : StartSettingsTable()) {
        if (!SettingKeysEqual(row.key, key)) continue;
        const SettingTarget target = StartSettingTarget(row);
        auto whole = [maxWhole](long long v) {
            if (maxWhole >= 0) v = std::clamp<long long>(v, 0, maxWhole);
            return WholeText(v);
        };
        if (auto p = std::get_if<float*>(&target)) return SingleText(**p);
        if (auto p = std::get_if<bool*>(&target)) return FlagText(**p);
        if (auto p = std::get_if<int16_t*>(&target)) return whole(**p);
        if (auto p = std::get_if<int32_t*>(&target)) return whole(**p);
        if (auto p = std::get_if<uint8_t*>(&target)) return whole(**p);
        if (auto p = std::get_if<std::string*>(&target))
            return row.kind == SettingKind::Path ? PathToFileText(**p) : std::optional<std::string>(**p);
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<ExitSetting> BuildTable() {
    std::vector<ExitSetting> t;
    auto text = [&t](const char* key, const std::string* v) {
        t.push_back({key, [v](C) { return *v; }});
    };
    // A path: written as the settings' text, or not at all when that text cannot hold it (the
    // stored value then stays as it was rather than naming another file).
    auto path = [&t](const char* key, const std::string* v) {
        t.push_back({key, [v](C) { return PathToFileText(*v); }});
    };
    auto flag = [&t](const char* key, const bool* v) {
        t.push_back({key, [v](C) { return FlagText(*v); }});
    };
    auto whole16 = [&t](const char* key, const int16_t* v) {
        t.push_back({key, [v](C) { return WholeText(*v); }});
    };
    auto whole32 = [&t](const char* key, const int32_t* v) {
        t.push_back({key, [v](C) { return WholeText(*v); }});
    };
    auto single = [&t](const char* key, const float* v) {
        t.push_back({key, [v](C) { return SingleText(*v); }});
    };
    // A value bound into the start-up table by its owner, in the form its type gives.
    auto bound = [&t](const char* key, int maxWhole = -1) {
        t.push_back({key, [key = std::string(key), maxWhole](C) { return BoundText(key, maxWhole); }});
    };

    static const char* const rectKeys[4] = {"MainLeft", "MainTop", "MainWidth", "MainHeight"};
    for (int i = 0; i < 4; ++i) t.push_back({rectKeys[i], [i](C c) { return c.rect[i]; }});

    whole16("UnitFontSize", &UnitFontLarge);
    text("DrawFontName", &DrawFontName);
    whole16("DrawFontSize", &DrawFontSize);
    flag("DrawFontBold", &DrawFontbold);
    flag("DrawFontItalic", &DrawFontItalic);
    flag("DrawTransparent", &DrawTransparent);
    flag("DrawObject", &DrawObjects);
    path("AdrgDrive", &AdrgFolder);
    path("ObjectDrive", &ObjectFolder);

    single("Def_h1", &DefaultHeightA);
    single("Def_h2", &DefaultHeightB);

    whole32("GPSstatus", &GPSstatus);
    whole16("GPSserial", &GPSserial);
    whole32("GPSspeed", &GPSspeed);
    whole16("GPSunit", &GPSunit);
    path("GPSlog", &GPSlog);
    text("GPSudp", &GPSudp);
    whole32("GPSport", &GPSport);
    whole16("GPSTTL", &GPSTTL);
    single("GPStx", &GPStx);
    single("GPSdraw", &GPSdraw);
    single("GPSplay", &GPSplay);
    text("LocalGPSHost", &LocalGPSHost);
    whole32("LocalGPSport", &LocalGPSport);
    path("GPSdevice", &GPSdevice);
    bound("GPSpeers");
    text("AprsHost", &AprsHost);
    whole32("AprsPort", &AprsPort);
    whole16("AprsMode", &AprsMode);
    whole16("AprsMinUnit", &AprsMinUnit);
    text("AprsServerFilter", &AprsServerFilter);
    whole16("AprsLog", &AprsLog);
    text("AprsAcceptCalls", &AprsAcceptCalls);
    whole16("AprsServerKind", &AprsServerKind);
    bound("AprsHeardLimit");

    path("ColorFile", &TerrainColorFile);
    path("ColorFile2", &ColorFile2);
    bound("PngTransparency", 255);
    bound("PngWhiteTrans");
    bound("PngOptPallette");

    whole16("KeepChoice", &KeepMode);
    whole16("UnitShowIfMember", &ShowMemberUnitsOnly);
    single("NetHeight", &NetAltitude);
    bound("SU1");
    bound("SU2");
    bound("SU3");
    bound("SU4");
    single("HomeLat", &HomeLat);
    single("HomeLon", &HomeLon);
    single("HomeSize", &HomeSize);
    whole16("CombSav", &CovOptions);
    flag("UseLandCover", &LandcoverOn);
    whole16("WmapMode", &WmapMode);
    whole16("RadioSysIndex", &RadioSysLib);
    flag("SetSlave", &SlaveAimsAtMaster);
    t.push_back({"NetAutoRedraw", [](C c) { return FlagText(c.netAutoRedraw); }});
    whole16("StratLegend", &MapLegendPos);
    whole16("StratLegendCov", &CovLegendPos);
    whole16("RainbowNbCol", &RainbowColorCount);

    for (int i = 0; i < 8; ++i)
        t.push_back({"Previous" + std::to_string(i), [i](C) { return PathToFileText(RecentFiles[static_cast<size_t>(i)]); }});

    t.push_back({"ActBut", [](C) { return BuildActBut(); }});
    return t;
}

}  // namespace

const std::vector<ExitSetting>& ExitSettingsTable() {
    static const std::vector<ExitSetting> table = BuildTable();
    return table;
}

void WriteExitSettings(const ExitContext& context, const SettingWriter& writer) {
    BeginSettingsExitSave();
    for (const ExitSetting& row : ExitSettingsTable()) {
        try {
            const std::optional<std::string> value = row.value(context);
            if (!value) continue;
            if (writer)
                writer(row.key, *value);
            else
                SaveSettingValue(row.key, *value);
        } catch (...) {
            // A setting that cannot be written does not stop the exit.
        }
    }
    EndSettingsExitSave();  // tells once when values are left unsaved
}

}  // namespace vantrel
