// The grey-map offer, completion sound, coverage log and antenna pattern drawing of coverage runs.
#include "coverage/covrun.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "coverage/covglobals.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kYellow = 0x00FFFF;     // RGB(255, 255, 0)
constexpr uint32_t kDiscGrey = 0x808080;   // RGB(128, 128, 128)
constexpr int kMaskPen = 9;                // picture AND colour
constexpr int kCopyPen = 13;
constexpr int kSolidPen = 0, kInvisiblePen = 5;
constexpr int kSolidFill = 0;

}  // namespace

void AskGreyMap() {
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic) return;
    if (Val(GetSettingValue("NotAskGray", "0")) != 0) return;
    if (pic->Mapmode == 0 || pic->Mapmode == 6) return;
    const std::string question = L("Recompor imagem em escala de cinza");
    if (LangMsgBox(question, mb::Question | mb::YesNo) == mb::Yes) {
        MapHeaderCopy = MapHeader;
        MapCornersCopy = MapCorners;
        MapHeader.MapColorMinElev = pic->minx;
        MapHeader.MapColorMaxElev = pic->maxx;
        MapHeader.MapLight = pic->light;
        MapHeader.MapContrast = pic->con;
        MapHeader.MapBrightness = pic->bri;
        MapHeader.MapContours = pic->c1;
        MapHeader.MapOptions = pic->adjust;
        MapCorners.MapShowCities = pic->city != 0 ? -1 : 0;
        MapHeader.MapDrawMode = 0;
        if (DrawMapPicture(pic.data()) && pic) pic->Mapmode = 0;
        MapHeader = MapHeaderCopy;
        MapCorners = MapCornersCopy;
        return;
    }
    if (LangMsgBox(question + "..." + "\r\n" + L("Nunca perguntar de novo ?"), mb::Question | mb::YesNo) == mb::Yes)
        SaveSettingValue("NotAskGray", "1");
}

std::string CompleteSoundPath() { return ProgramFolder() + "complete.wav"; }

void PlayComplete() {
    const std::string path = CompleteSoundPath();
    if ((CovOptions & covopt::Sound) && FileExists(path)) Ui().PlaySound(path);
}

std::string CoverageLogPath() { return ProgramWriteFile("covlog.txt"); }

std::string CoverageLogStamp(const QDateTime& when) {
    return AppTitle + " " + FromQ(when.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")));
}

void LogCoverage(const std::string& text) {
    std::ofstream log(CoverageLogPath(), std::ios::binary | std::ios::app);
    if (!log) return;
    log << CoverageLogStamp(QDateTime::currentDateTime()) << "\r\n" << text << "\r\n";
}

void DrawAntennaPattern(PictureBox& box, int16_t unit, const std::string& patternFile, float azimuth,
                        bool background, bool large) {
    if (unit < 1 || static_cast<size_t>(unit) >= Units.size()) return;
    frmPic* window = PictureWindowOfBox(&box);
    if (!window) return;
    float fx = 0, fy = 0;
    if (!LatLonToPixel(window->Georef(), Units[static_cast<size_t>(unit)].Lon, Units[static_cast<size_t>(unit)].Lat,
                       fx, fy))
        return;
    const double x = fx, y = fy;

    box.SetFillStyle(kSolidFill);
    box.SetDrawMode(kMaskPen);
    box.SetDrawStyle(kInvisiblePen);
    box.SetFillColor(kDiscGrey);
    const double radiusPx = large ? 60 : 30;
    if (background) box.Circle(x, y, radiusPx);

    box.SetDrawStyle(kSolidPen);
    box.SetDrawMode(kCopyPen);
    box.SetFillStyle(kSolidFill);
    box.SetFillColor(kBlack);
    box.SetDrawWidth(1);
    box.SetForeColor(kYellow);

    const int16_t slot = LoadAntennaPattern(patternFile);
    // 361 points, direction 0 up (north), 90 to the right; the last closes on the first.
    std::array<double, 361> px{}, py{};
    for (int i = 0; i <= 360; ++i) {
        const float a = static_cast<float>(i);
        const double gainDb = AntennaGain(a, 0, azimuth, 0, slot);
        const double r = std::max(0.0, radiusPx + gainDb * radiusPx / 20);
        const double rad = (a - 90.0) * M_PI / 180.0;
        px[static_cast<size_t>(i)] = x + std::cos(rad) * r;
        py[static_cast<size_t>(i)] = y + std::sin(rad) * r;
    }
    auto outline = [&](std::optional<uint32_t> colour) {
        box.PSet(px[0], py[0], colour);
        for (size_t i = 1; i <= 360; ++i) box.Line(px[i - 1], py[i - 1], px[i], py[i], colour);
    };
    box.SetDrawWidth(3);
    outline(kBlack);
    box.SetDrawWidth(1);
    box.Circle(x, y, 1);
    outline(std::nullopt);
}

void DrawFixedAntennas() {
    frmPic* pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    for (size_t i = 1; i < UnitCombFlags.size(); ++i) {
        const int16_t unit = static_cast<int16_t>(std::min<size_t>(i, 32767));
        if ((UnitCombFlags[i] & 3) != 3 || unit == CombMobile) continue;
        if (!NetRole.InRange(CombNet, unit) || !(NetRole(CombNet, unit) & 0x80)) continue;
        DrawAntennaPattern(*pic->Picture1, unit, i < UnitCombAnt.size() ? UnitCombAnt[i] : std::string(),
                           i < UnitCombAntAzt.size() ? UnitCombAntAzt[i] : 0.0f, !(CovOptions & covopt::NoPatternDisc),
                           !(CovOptions & covopt::SmallPattern));
    }
}

}  // namespace vantrel
