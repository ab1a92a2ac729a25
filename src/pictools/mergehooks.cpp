// The two internet merges the merge dialog calls (installed by the application).
#include "pictools/mergehooks.h"

namespace vantrel {

std::function<void(int16_t, int16_t, frmPic*, int16_t)> WebTilesMerge;
std::function<void(int16_t, int16_t, frmPic*)> MapSheetsMerge;

}  // namespace vantrel
