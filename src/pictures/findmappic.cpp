/*
 * Finds the picture window that tools for the map in memory draw into and leaves it in
 * CurrentPicture. One function tests a single window; the other applies that test to the active
 * window, then to the open ones in list order, and as a last resort asks the user and composes a
 * new picture, which has to pass the same test.
 */
#include "pictures/findmappic.h"

#include <cmath>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "pictures/drawmap.h"
#include "pictures/frmPic.h"
#include "terrain/elevmap.h"
#include "toolkit/picturebox.h"

namespace vantrel {

namespace {

bool Near(float a, float b) { return std::fabs(static_cast<double>(a) - b) <= 0.0001; }

}  // namespace

bool IsMapPictureOfMap(const frmPic* pic) {
    if (!pic || !pic->Picture1 || pic->Pictype != 1) return false;
    if (!Near(pic->lon1, MapCorners.lon1) || !Near(pic->lon3, MapCorners.lon3) || !Near(pic->lat1, MapCorners.lat1) ||
        !Near(pic->lat3, MapCorners.lat3))
        return false;
    if (pic->Source == WorldMapTitle() || LowerAscii(pic->Source).starts_with("stereo")) return false;
    // With an upper bound of 1200 a box width strictly between 1198 and 1202 passes, so both 1200
    // and 1201 are accepted.
    return std::fabs(pic->Picture1->ScaleWidth() - ElevGrid.UBoundX()) < 2 &&
           std::fabs(pic->Picture1->ScaleHeight() - ElevGrid.UBoundY()) < 2;
}

bool FindMapPicture() {
    // Cleared first so that answering No leaves null here, not a picture of some other map.
    CurrentPicture = nullptr;
    if (frmPic* active = ActivePicture(); IsMapPictureOfMap(active)) {
        CurrentPicture = active;
        return true;
    }
    for (frmPic* pic : PictureWindows())
        if (IsMapPictureOfMap(pic)) {
            CurrentPicture = pic;
            return true;
        }
    if (LangMsgBox(L("Nenhuma imagem 2D válida") + "\r\n" + L("Compor uma ?"), mb::Question | mb::YesNo) != mb::Yes)
        return false;
    // Composing into a new window leaves DrawToNewPicture true; the caller's value is put back so
    // that a later composition is not diverted to a new window.
    const bool newBefore = DrawToNewPicture;
    const bool drawn = DrawMapPicture(nullptr);  // no picture window given: a new one
    DrawToNewPicture = newBefore;
    return drawn && IsMapPictureOfMap(CurrentPicture.data());
}

}  // namespace vantrel
