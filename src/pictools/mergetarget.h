#pragma once
// The picture box a merge draws into: every merge into a picture (image files, another picture,
// raster maps, land cover, map sheets, web tiles) sets it before busy mode with task code 10,
// whose progress total is its height.
#include <QPointer>

#include "toolkit/picturebox.h"

namespace vantrel {

extern QPointer<PictureBox> MergeTargetBox;

class frmPic;
// True, after one message naming the picture and why, when the corners of a merge's target
// cannot place anything on it (CornerGeometryFault of its kind: only kinds 1 and 2 have corners).
bool RefuseMergeTarget(const frmPic& target);

}  // namespace vantrel
