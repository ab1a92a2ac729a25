#include "pictools/mergetarget.h"

namespace vantrel {

QPointer<PictureBox> MergeTargetBox;

}  // namespace vantrel
