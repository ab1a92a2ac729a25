#include "core/settings.h"

#include <QSettings>

#include "core/text.h"

namespace vantrel {

std::string GetSettingValue(const std::string& key, const std::string& def) {
    QSettings s("Vantrel", "Vantrel");
    s.beginGroup("Settings");
    const QString k = ToQ(key).toLower();
    return s.contains(k) ? FromQ(s.value(k).toString()) : def;
}

void SaveSettingValue(const std::string& key, const std::string& value) {
    QSettings s("Vantrel", "Vantrel");
    s.beginGroup("Settings");
    s.setValue(ToQ(key).toLower(), ToQ(value));
}

}  // namespace vantrel
