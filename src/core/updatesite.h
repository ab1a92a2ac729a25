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

// The public half of the Ed25519 key that signs update manifests, 64 hexadecimal digits: the key
// compiled into this build (VANTREL_UPDATE_PUBLIC_KEY at configure time), never a setting or an
// environment value, since whoever could write those could install any code. "" when the build
// holds no valid key, and then nothing verifies.
std::string UpdatePublicKeyHex();
// The build's key.
std::string BuiltInUpdatePublicKeyHex();

// Reads a version "a.b.c" (three numbers of one to four decimal digits, nothing else) into out.
bool ParseVersionText(const std::string& text, int out[3]);
// Compares two versions number by number: -1 when a is older than b, 0 equal (also when either is
// no version), 1 newer.
int CompareVersionTexts(const std::string& a, const std::string& b);
// The version of this build, "11.6.7".
std::string BuildVersionText();

// Test builds only: the key UpdatePublicKeyHex answers instead of the build's ("" restores it).
// A program built without the test suites has no such function.
void SetUpdatePublicKeyForTests(const std::string& publicKeyHex);

}  // namespace vantrel
