/*
 * Holds the box that merges draw into, and turns away a target picture whose corners are faulty.
 */
#include "pictools/mergetarget.h"

#include "core/lang.h"
#include "core/paths.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"

namespace vantrel {

// A QPointer becomes null by itself when the box is destroyed.
QPointer<PictureBox> MergeTargetBox;

bool RefuseMergeTarget(const frmPic& target) {
    const CornerFault fault = PictureCornerFault(target.Georef());
    if (fault == CornerFault::None) return false;
    LangMsgBox(L("Nada mesclado em") + " " + PathShown(target.filename) + "\r\n" + CornerFaultText(fault),
               mb::Exclamation);
    return true;
}

}  // namespace vantrel
