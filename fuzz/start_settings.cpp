// The portable settings file vnw.ini in the program folder, read at start-up as the program does:
// the store is chosen, then the four batches of start-up settings are read into their working
// values. Every clamped setting ends within its limits, and storing back what was read keeps
// every setting as it was (the file is rewritten whole by each store).
#include "fuzz.h"

#include <variant>
#include <vector>

#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"

using namespace vantrel;

namespace {

double WorkingNumber(const SettingTarget& t) {
    if (auto p = std::get_if<int16_t*>(&t)) return **p;
    if (auto p = std::get_if<int32_t*>(&t)) return **p;
    if (auto p = std::get_if<float*>(&t)) return **p;
    if (auto p = std::get_if<uint8_t*>(&t)) return **p;
    return 0;
}

}  // namespace

VANTREL_FUZZ_TARGET(start_settings) {
    const std::string folder = fuzz::FreshFolder("ini");
    fuzz::WriteInput(data, size, "ini/vnw.ini");
    SetProgramFolder(folder + "/");
    InitSettingsStore();
    fuzz::Check(!IniPath.empty(), "vnw.ini in the program folder is the store");
    for (SettingsBatch b : {SettingsBatch::Main, SettingsBatch::Gps, SettingsBatch::Aprs, SettingsBatch::Late})
        ReadStartSettings(b);
    for (const StartSetting& row : StartSettingsTable()) {
        if (row.kind != SettingKind::NumClampInt && row.kind != SettingKind::NumClampByte) continue;
        const SettingTarget t = StartSettingTarget(row);
        if (std::holds_alternative<std::monostate>(t)) continue;
        const double v = WorkingNumber(t);
        fuzz::Check(v >= row.min && v <= row.max, ("clamped setting outside its limits: " + row.key).c_str());
    }
    // Store back a few of what was read (every store rewrites the whole file).
    static const std::string kNone(1, '\0');
    std::vector<std::pair<std::string, std::string>> before;
    for (const StartSetting& row : StartSettingsTable()) before.emplace_back(row.key, GetSettingValue(row.key, kNone));
    int stored = 0;
    for (const auto& [key, value] : before) {
        if (value == kNone || SettingKeysEqual(key, "LangueIndex")) continue;
        if (!SaveSettingValue(key, value)) continue;
        if (++stored == 3) break;
    }
    for (const auto& [key, value] : before)
        if (!SettingKeysEqual(key, "LangueIndex"))
            fuzz::Check(GetSettingValue(key, kNone) == value, ("a setting changed when another was stored: " + key).c_str());
    // Back to the defaults, so that the working values read here do not carry into other readers.
    const std::string empty = "-\t-\r\n";
    fuzz::WriteInput(reinterpret_cast<const uint8_t*>(empty.data()), empty.size(), "ini/vnw.ini");
    for (SettingsBatch b : {SettingsBatch::Main, SettingsBatch::Gps, SettingsBatch::Aprs, SettingsBatch::Late})
        ReadStartSettings(b);
    SetProgramFolder("");
    IniPath.clear();
}
