// The support library as the main program binds it: libvnwdlx32.so loaded by name from the
// program folder, entries resolved by name.
#pragma once

#include <QLibrary>
#include <QString>

namespace vantrel::vnwdlx32::testing {

inline QLibrary& SupportLib() {
  static QLibrary lib(QString(VANTREL_BIN_DIR) + "/libvnwdlx32.so");
  if (!lib.isLoaded()) lib.load();
  return lib;
}

template <class Fn>
Fn Entry(const char* name) {
  return reinterpret_cast<Fn>(SupportLib().resolve(name));
}

}  // namespace vantrel::vnwdlx32::testing
