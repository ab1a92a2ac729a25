#pragma once
// Where a dialog opens over the window that owns it.
class QWidget;

namespace vantrel {

// Centres the dialog (not yet shown, or shown) on its owner, then moves it wholly into the
// available area of the owner's screen (the desktop less its panels): a dialog larger than that
// area keeps its top-left corner, and so its title bar, inside it.
void PlaceOverOwner(QWidget& dialog, const QWidget& owner);

}  // namespace vantrel
