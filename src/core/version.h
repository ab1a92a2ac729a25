#pragma once
// The program's version numbers (major, minor, revision), shown in the splash and the about
// window and written into exported path profiles.

namespace vantrel {

inline constexpr int AppVersionMajor = 11;
inline constexpr int AppVersionMinor = 6;
inline constexpr int AppVersionRevision = 7;

}  // namespace vantrel
