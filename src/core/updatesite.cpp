// The update site in force and the update signing key (setting with the build's default).
#include "core/updatesite.h"

#include <cctype>

#include "core/settings.h"

#ifndef VANTREL_UPDATE_PUBLIC_KEY
#define VANTREL_UPDATE_PUBLIC_KEY ""
#endif

namespace vantrel {

namespace {

std::string g_site;

bool IsKeyHex(const std::string& s) {
    if (s.size() != 64) return false;
    for (unsigned char c : s)
        if (!std::isxdigit(c)) return false;
    return true;
}

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

}  // namespace

std::string UpdateSiteAddress() { return g_site.empty() ? std::string(BuiltInUpdateSite) : g_site; }

void SetUpdateSiteAddress(const std::string& site) {
    g_site = site;
    while (!g_site.empty() && g_site.back() == '/') g_site.pop_back();
}

std::string UpdateDownloadBase() { return UpdateSiteAddress() + "/download/"; }

std::string BuiltInUpdatePublicKeyHex() { return VANTREL_UPDATE_PUBLIC_KEY; }

std::string UpdatePublicKeyHex() {
    const std::string key = Trimmed(GetSystemSettingValue("UpdatePublicKey", BuiltInUpdatePublicKeyHex()));
    return IsKeyHex(key) ? key : std::string();
}

}  // namespace vantrel
