#pragma once
// The picture box a merge draws into: every merge into a picture (image files, another picture,
// raster maps, land cover, map sheets, web tiles) sets it before busy mode with task code 10,
// whose progress total is its height.
#include <QPointer>

#include <string>

#include "toolkit/picturebox.h"

namespace vantrel {

extern QPointer<PictureBox> MergeTargetBox;

class frmPic;

// The network shown over a merge's target (its unit labels and icons), taken before the merge's
// task begins (which clears them), shown again once the merge is kept.
class NetworkShownOver {
public:
    explicit NetworkShownOver(const frmPic& target);
    // The keep question for what was merged into box; then the units are shown again.
    bool Keep(PictureBox& box, const std::string& what) const;

private:
    bool shown_ = false;
};

}  // namespace vantrel
