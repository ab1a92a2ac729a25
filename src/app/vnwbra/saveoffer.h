#pragma once
// The offer to save a changed network, map or new picture before they are closed (the exit, a
// new or opened network, a recent file), and the picture save commands of the File menu.
#include <string>

#include "pictures/picsavedialog.h"  // SavePicMain, SavePicGo

namespace vantrel {

class frmPic;

// Marks the network changed when a picture window (not the world map) is new, then, when the
// network or the map changed, shows the save-network window over the main window. True when the
// user cancelled, a name dialog inside was cancelled or a save failed: nothing is closed then, so
// nothing is lost.
bool OfferToSaveChanges();


}  // namespace vantrel
