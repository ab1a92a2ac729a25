#pragma once
// The coordinate entry window on the exchange fields of the map parameters' working copy: the
// centre of MapHeaderCopy goes in, and on OK the edited position comes back into it with
// BusyState set to 1 (the opener reads it and sets it back to 0).
class QWidget;

namespace vantrel {

// Shows frmDMS modally over owner on MapHeaderCopy's MapCenterLon, MapCenterLat. OK writes the
// position into those two fields, sets BusyState to 1 and returns true; Cancel and Esc change
// nothing and return false.
bool EditMapCopyCentre(QWidget* owner);

}  // namespace vantrel
