#pragma once
// Standing in for entries of a support library: from OverrideSupportEntry on, the library's
// Entry(name) answers the given address (null: the entry is missing), whatever the library holds,
// until ClearSupportEntryOverrides. How tests replace one entry or take it away.
#include <QFunctionPointer>
#include <string>

namespace vantrel {

class SupportLibrary;

void OverrideSupportEntry(SupportLibrary& library, const std::string& name, QFunctionPointer fn);
void ClearSupportEntryOverrides();

}  // namespace vantrel
