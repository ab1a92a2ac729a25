#pragma once
// The maker's update site shared by the main program's version check and the updater: its
// address (HTTPS), the download base under it, and the public key that signs update archives.
#include <string>

namespace vantrel {

// The update site of this build (the maker's web site, no trailing "/").
inline constexpr const char* BuiltInUpdateSite = "https://vantrel.example.org";

// The update site in force: BuiltInUpdateSite unless a test pointed it elsewhere.
std::string UpdateSiteAddress();
// Points the update site at another address (tests: a loopback server); "" restores the build's.
void SetUpdateSiteAddress(const std::string& site);
// The download base: the update site + "/download/".
std::string UpdateDownloadBase();

// The public half of the Ed25519 key that signs update archives, 64 hexadecimal digits: the
// setting UpdatePublicKey of the system store, whose default is the key of this build
// (VANTREL_UPDATE_PUBLIC_KEY at configure time). "" when neither holds 64 hexadecimal digits,
// and then no archive verifies.
std::string UpdatePublicKeyHex();
// The build's key (the setting's default).
std::string BuiltInUpdatePublicKeyHex();

}  // namespace vantrel
