#pragma once
// The picture save-as dialog with the seven picture types (the picture's own first) and the save
// that offers a new type as the default of new pictures (setting PicExt).
#include <string>

namespace vantrel {

class frmPic;

// The save dialog of a picture, proposing name with the picture's own type first among the seven
// types; "" on cancel. Changes no file.
std::string SavePicMain(frmPic& picture, const std::string& name);
// Saves the picture to path with its side files, then offers the type as the default of new
// pictures when it is neither the picture's own nor the current default.
void SavePicGo(frmPic& picture, const std::string& path);

}  // namespace vantrel
