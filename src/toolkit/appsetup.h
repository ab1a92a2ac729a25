#pragma once
// What every one of the three programs sets up on its application object before any window:
// Qt's own texts (message-box buttons, file, colour and font dialogs) in Portuguese, and the
// program icon every window shows.
class QApplication;

namespace vantrel {

// Installs qtbase's pt_BR catalogue from Qt's translations folder (nothing when Debian's Qt
// translations are not installed) and the program icon "icons/vnwbra.png" of the program folder.
// True when the catalogue was installed.
bool PrepareApplication(QApplication& app);

}  // namespace vantrel
