#include "pictools/mergetarget.h"

#include "network/unitdraw.h"
#include "pictools/keepresult.h"
#include "pictures/netoverlays.h"

namespace vantrel {

QPointer<PictureBox> MergeTargetBox;

NetworkShownOver::NetworkShownOver(const frmPic& target) : shown_(!UnitMarksOf(target).empty()) {}

bool NetworkShownOver::Keep(PictureBox& box, const std::string& what) const {
    const bool kept = KeepResult(box, what);
    // Whatever the answer, the picture shows the network again as it did before the merge.
    if (shown_) DrawUnits(0, unitmode::MarksOnly);
    return kept;
}

}  // namespace vantrel
