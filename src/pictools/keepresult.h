#pragma once
// What becomes of a drawing made into a picture window's box: kept in the picture, moved to a new
// picture window, left on screen only, or discarded. The user chooses in frmKeep, reached through
// one chooser (tests install a scripted one); KeepSilently keeps without asking.
#include <string>

#include "core/startsettings.h"  // KeepMode: 0 keep, 1 new picture, 2 volatile, 3 discard

namespace vantrel {

class PictureBox;

// When set, the next KeepResult keeps the drawing in the picture without asking. Every
// KeepResult clears it, also when it does nothing else.
extern bool KeepSilently;

// Asks the keep question and leaves the choice in KeepMode.
class KeepChooser {
public:
    virtual ~KeepChooser() = default;
    // question: the window caption, a language text ("Manter cobertura na imagem ?").
    virtual void Choose(const std::string& question) = 0;
};
// Installs the chooser (not owned); null restores frmKeep shown modally over the main window.
void SetKeepChooser(KeepChooser* chooser);
KeepChooser& CurrentKeepChooser();

// After a drawing into box (the Picture1 of a picture window) while a task runs: asks
// "Manter " + what + " na imagem ?" (unless KeepSilently) and acts on KeepMode:
//  0 the drawing becomes the window's bitmap (PicSet) and the picture is marked changed: true;
//  1 a clone of the window (same source, kind and corners) takes the drawing and becomes
//    CurrentPicture with a copy of the signal layer, the source shows its bitmap again: false;
//  2 nothing is committed: false;  3 or any other value: the source shows its bitmap again: false.
// With BusyState 0 or less it asks nothing, touches nothing and returns false. BusyState is the
// same afterwards as before.
bool KeepResult(PictureBox& box, const std::string& what);

}  // namespace vantrel
