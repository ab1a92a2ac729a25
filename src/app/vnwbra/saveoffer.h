#pragma once
// The offer to save a changed network, map or new picture before they are closed (the exit, a
// new or opened network, a recent file), and the picture save commands of the File menu.
#include <string>

namespace vantrel {

class frmPic;

// Marks the network changed when a picture window (not the world map) is new, then, when the
// network or the map changed, asks "Gravar alterações ?" with Yes, No and Cancel. Yes saves the
// map and the new pictures (asking for names where they have none) and then the network. True
// when the user cancelled, or when a save failed or a name dialog was cancelled: nothing is
// closed then, so nothing is lost.
bool OfferToSaveChanges();

// The save dialog of a picture, proposing name with the picture's own type first among the seven
// types; "" on cancel. Changes no file.
std::string SavePicMain(frmPic& picture, const std::string& name);
// Saves the picture to path with its side files, then offers the type as the default of new
// pictures when it is neither the picture's own nor the current default.
void SavePicGo(frmPic& picture, const std::string& path);

}  // namespace vantrel
