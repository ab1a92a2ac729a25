#include "mainwindow/mainrect.h"

#include "core/oldsem.h"
#include "core/settings.h"

namespace vantrel {

int32_t RectValueFromText(const std::string& text, int32_t def) {
    bool ok = false;
    const double v = ParseLocaleNumber(text, &ok);
    if (!ok) return def;
    try {
        return CLng(v);
    } catch (const OverflowError&) {
        return def;
    }
}

bool MainRectValid(const MainRect& r, double screenWidthTw, double screenHeightTw) {
    return r.width >= 1 && r.height >= 1 && r.left >= 0 && r.top >= 0 && r.left < screenWidthTw &&
           r.height < screenHeightTw;
}

int16_t ReadMainRect(MainRect& r, double screenWidthTw, double screenHeightTw) {
    r.left = RectValueFromText(GetSettingValue("MainLeft", "1000"), kDefaultMainRect.left);
    r.top = RectValueFromText(GetSettingValue("MainTop", "1000"), kDefaultMainRect.top);
    r.width = RectValueFromText(GetSettingValue("MainWidth", "6500"), kDefaultMainRect.width);
    r.height = RectValueFromText(GetSettingValue("MainHeight", "6500"), kDefaultMainRect.height);
    if (MainRectValid(r, screenWidthTw, screenHeightTw)) return 0;
    r = kDefaultMainRect;
    return 2;
}

}  // namespace vantrel
