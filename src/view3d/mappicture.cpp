#include "view3d/mappicture.h"

#include <cmath>
#include <string>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

constexpr double kCornerToleranceDeg = 0.0001;

// A picture window that holds the 2D map picture of the current map.
bool IsMapPicture(const frmPic* w) {
    if (!w || w->Pictype != 1 || !w->Picture1) return false;
    if (std::fabs(w->lon1 - MapCorners.lon1) >= kCornerToleranceDeg) return false;
    if (std::fabs(w->lon3 - MapCorners.lon3) >= kCornerToleranceDeg) return false;
    if (std::fabs(w->lat1 - MapCorners.lat1) >= kCornerToleranceDeg) return false;
    if (std::fabs(w->lat3 - MapCorners.lat3) >= kCornerToleranceDeg) return false;
    if (LowerAscii(w->Source.substr(0, 6)) == "stereo" || w->Source == WorldMapTitle()) return false;
    if (std::abs(ElevGrid.UBoundX() - w->Picture1->PixelWidth()) >= 2) return false;
    if (std::abs(ElevGrid.UBoundY() - w->Picture1->PixelHeight()) >= 2) return false;
    return true;
}

}  // namespace

FIBITMAP* GroundTexture(frmPic& map) { return MapGround(map); }

bool FindMapPicture() {
    CurrentPicture = nullptr;
    ComputeMapCorners(MapHeader);
    frmPic* found = nullptr;
    if (IsMapPicture(ActivePicture())) found = ActivePicture();
    if (!found)
        for (frmPic* w : PictureWindows())
            if (IsMapPicture(w)) {
                found = w;
                break;
            }
    if (found) {
        CurrentPicture = found;
        return true;
    }
    if (LangMsgBox(L("Nenhuma imagem 2D válida") + "\r\n" + L("Compor uma ?"), mb::YesNo | mb::Question) != mb::Yes)
        return false;
    frmPic* fresh = OpenPicture("", -1, false);
    if (!fresh) return false;
    // The map picture goes into this window, also when pictures are being drawn to new windows
    // (which would otherwise open a second one and leave this one empty).
    const bool toNew = DrawToNewPicture;
    DrawToNewPicture = false;
    const bool drawn = DrawMapPicture(fresh);
    DrawToNewPicture = toNew;
    return drawn;
}

}  // namespace vantrel
