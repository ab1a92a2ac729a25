#pragma once
// The modeless tool windows that opening any top-level menu, a toolbar click, minimising the main
// window and CleanNet close first. The windows do not exist here: each registers its own closer
// in its slot, and the slots run in the order of the enum.
#include <functional>

namespace vantrel {

enum class ToolWindow {
    ElevationMatrix = 0,  // frmGrid
    RadioLink,            // frmLink
    MapProperties,        // frmMapPro
    CustomGeoref,         // frmCustom
    ObjectEditor,         // frmObject, closed by the menus only while it picks points
    MulticastMonitor,     // frmDebug
    Count
};

// Installs (or with a null close, removes) the closer of a tool window. onlyWhen, when given, is
// asked first by CloseToolWindows: false keeps the window open (the object editor passes its
// point-pick mode). A closer must do nothing when its window is not open.
void SetToolWindowCloser(ToolWindow window, std::function<void()> close, std::function<bool()> onlyWhen = {});

// Runs the closers in slot order; menuIndex (the top-level menu 1..7, 0 for direct calls) is not
// used.
void CloseToolWindows(int menuIndex);

// Closes one tool window whatever its condition (CleanNet closes the object editor this way).
void CloseToolWindow(ToolWindow window);

// Removes every closer (tests).
void ClearToolWindowClosers();

}  // namespace vantrel
