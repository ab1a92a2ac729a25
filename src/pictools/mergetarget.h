#pragma once
// The picture box a merge draws into: every merge into a picture (image files, another picture,
// raster maps, land cover, map sheets, web tiles) sets it before busy mode with task code 10,
// whose progress total is its height.
#include <QPointer>

#include "toolkit/picturebox.h"

namespace vantrel {

extern QPointer<PictureBox> MergeTargetBox;

}  // namespace vantrel
