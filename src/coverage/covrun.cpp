// The grey-map offer, completion sound, coverage log and antenna pattern drawing of coverage runs.
#include "coverage/covrun.h"

#include <QDateTime>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/unattended.h"
#include "coverage/covglobals.h"
#include "geo/georef.h"
#include "network/antenna.h"
#include "network/nettables.h"
#include "pictures/antpattern.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/netoverlays.h"
#include "pictools/keepresult.h"
#include "pictures/mapcolors.h"
#include "pictures/piclayout.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

// A picture inside an MDI area must also be made the active subwindow; raising alone only changes
// the stacking order.
void BringPictureToFront(frmPic& pic) {
    if (QMdiSubWindow* sub = pic.SubWindow()) {
        sub->raise();
        if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
    } else {
        pic.raise();
    }
}

void AskGreyMap() {
    QPointer<frmPic> pic = CurrentPicture.data();
    if (!pic) return;
    if (Val(GetSettingValue("NotAskGray", "0")) != 0) return;
    // Mode 0 is what a successful grey redraw records below, so a picture already recomposed is
    // not asked about again.
    if (pic->Mapmode == 0 || pic->Mapmode == 6) return;
    const std::string question = L("Recompor imagem em escala de cinza");
    if (LangMsgBox(question, mb::Question | mb::YesNo) == mb::Yes) {
        // The redraw works through the global map header and corners, so both are saved here,
        // filled with the picture's own values and put back afterwards. This also overwrites
        // SavedMapDrawMode, with the draw mode still current at this point.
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
        // The picture's own scale (its contour interval among it), today's given back after.
        const MapScaleValues scale = CurrentMapScale();
        if (pic->mapScaleKept) UseMapScale(pic->mapScale);
        // The guarded pointer turns null if the picture is destroyed during the redraw, so it is
        // tested again before the mode is recorded.
        if (DrawMapPicture(pic.data()) && pic) pic->Mapmode = 0;
        UseMapScale(scale);
        MapHeader = MapHeaderCopy;
        MapCorners = MapCornersCopy;
        return;
    }
    // Reached only after a No to the first question. A Yes here stores the setting that makes
    // later calls return before asking.
    if (LangMsgBox(question + "..." + "\r\n" + L("Nunca perguntar de novo ?"), mb::Question | mb::YesNo) == mb::Yes)
        SaveSettingValue("NotAskGray", "1");
}

// Lists, in ascending order, the networks in which both units carry role bit 0x80. If units 2 and
// 5 both have it in networks 1 and 3, the result is {1, 3}. An index outside 1..size - 1, or a
// unit without flag bit 1, gives an empty list.
std::vector<int16_t> CommonNetworks(int unitA, int unitB) {
    std::vector<int16_t> nets;
    const auto valid = [](int u) { return u >= 1 && u < static_cast<int>(Units.size()); };
    if (!valid(unitA) || !valid(unitB)) return nets;
    if (!(Units[static_cast<size_t>(unitA)].Flags & 1) || !(Units[static_cast<size_t>(unitB)].Flags & 1)) return nets;
    const int16_t a = static_cast<int16_t>(unitA), b = static_cast<int16_t>(unitB);
    for (int n = 1; n < static_cast<int>(Nets.size()); ++n) {
        const int16_t net = static_cast<int16_t>(n);
        if (!NetRole.InRange(net, a) || !NetRole.InRange(net, b)) continue;
        if ((NetRole(net, a) & 0x80) && (NetRole(net, b) & 0x80)) nets.push_back(net);
    }
    return nets;
}

// Relies on SavedMapDrawMode as StartCoveragePicture stored it, so MapHeaderCopy must not be
// refilled with another draw mode in between. The mode goes back only when the result is refused.
// In that case the source picture is spared the DimSig call; source is merely compared, never
// dereferenced.
bool KeepCoverageResult(PictureBox& box, const std::string& what, const frmPic* source) {
    if (KeepResult(box, what)) {
        if (CurrentPicture) CurrentPicture->DimSig(0, 0, 0);
        return true;
    }
    MapHeader.MapDrawMode = SavedMapDrawMode;
    if (CurrentPicture && CurrentPicture.data() != source) CurrentPicture->DimSig(0, 0, 0);
    return false;
}

std::string CompleteSoundPath() { return ProgramFolder() + "complete.wav"; }

void PlayComplete() {
    const std::string path = CompleteSoundPath();
    if (RunStarts(WatchedOnly::Sound) && (CovOptions & covopt::Sound) && FileExists(path)) Ui().PlaySound(path);
}

std::string CoverageLogPath() { return ProgramWriteFile("covlog.txt"); }

std::string CoverageLogStamp(const QDateTime& when) {
    return AppTitle + " " + FromQ(when.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")));
}

int64_t LastCoverageVoidPoints = 0;

std::string CoverageVoidText(int64_t points) {
    if (points <= 0) return {};
    return L("Pontos sem nível (perfil sobre células sem dados): ") + std::to_string(points);
}

void TellCoverageVoids(int64_t points) {
    // Stored before the early return, so a run without such points clears the count of the
    // previous one; negative input is recorded as 0.
    LastCoverageVoidPoints = std::max<int64_t>(0, points);
    if (points <= 0) return;
    // While a task is running the text goes in as a task notice; otherwise it is written straight
    // to the status line.
    if (BusyState != 0) NoteTaskNotice(CoverageVoidText(points));
    else SetStatusText(CoverageVoidText(points));
}

void LogCoverage(const std::string& text) {
    // The log is the interactive program's: the processes of a job run neither append to it nor
    // make a folder for it.
    if (!RunStarts(WatchedOnly::CoverageLog)) return;
    // Binary mode keeps the explicit CR LF as written; text mode on Windows would add a second CR.
    // A log that cannot be opened is skipped without a message.
    std::ofstream log(CoverageLogPath(), std::ios::binary | std::ios::app);
    if (!log) return;
    log << CoverageLogStamp(QDateTime::currentDateTime()) << "\r\n" << text << "\r\n";
}

// Saves the draw mode before anything can redraw the map, then offers the grey version. The
// current picture is read again at the end because it may have changed meanwhile, so callers must
// go on with the returned pointer, and stop on null, instead of using pic.
frmPic* StartCoveragePicture(frmPic& pic) {
    SavedMapDrawMode = MapHeader.MapDrawMode;
    BringPictureToFront(pic);
    AskGreyMap();
    frmPic* now = CurrentPicture.data();
    return now && now->Picture1 ? now : nullptr;
}

bool KeepCoverageResult(PictureBox& box, const frmPic* source) {
    return KeepCoverageResult(box, L("cobertura"), source);
}

void DrawFixedAntennas() {
    frmPic* pic = CurrentPicture.data();
    if (!pic || !pic->Picture1) return;
    for (size_t i = 1; i < UnitCombFlags.size(); ++i) {
        // Limits the index to the int16_t range before the cast, which could otherwise give a
        // negative unit number.
        const int16_t unit = static_cast<int16_t>(std::min<size_t>(i, 32767));
        // Both low flag bits are required: a value of 2 or 1 alone is skipped, as is the mobile
        // unit of the cartesian set-up.
        if ((UnitCombFlags[i] & 3) != 3 || unit == CombMobile) continue;
        if (!NetRole.InRange(CombNet, unit) || !(NetRole(CombNet, unit) & 0x80)) continue;
        // Units beyond the end of the antenna tables get an empty string and 0. The two option
        // bits are negative, so with both clear the last two arguments are true: disc drawn, large
        // size.
        DrawAntennaPattern(*pic->Picture1, unit, i < UnitCombAnt.size() ? UnitCombAnt[i] : std::string(),
                           i < UnitCombAntAzt.size() ? UnitCombAntAzt[i] : 0.0f, !(CovOptions & covopt::NoPatternDisc),
                           !(CovOptions & covopt::SmallPattern));
    }
}

}  // namespace vantrel
