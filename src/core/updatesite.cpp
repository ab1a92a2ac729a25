// The update site in force and the update signing key compiled into the build.
#include "core/updatesite.h"

#include "core/version.h"

#include <cctype>


#ifndef VANTREL_UPDATE_PUBLIC_KEY
// Keeps the update site address and the key for checking update archives, and reads and compares
// version texts. An address that was set wins over the built-in one, and the download base is
// built from whichever is in force. The key is trimmed and must then be 64 hexadecimal digits,
// otherwise callers get an empty text.
#define VANTREL_UPDATE_PUBLIC_KEY ""
#endif

namespace vantrel {

namespace {

std::string g_site;
#ifdef VANTREL_TEST_SEAMS
std::string g_testKey;
#endif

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
    // Trailing slashes go because UpdateDownloadBase adds "/download/" itself. An address of
    // nothing but slashes ends up empty and so brings back the built-in site.
    g_site = site;
    while (!g_site.empty() && g_site.back() == '/') g_site.pop_back();
}

std::string UpdateDownloadBase() { return UpdateSiteAddress() + "/download/"; }

std::string BuiltInUpdatePublicKeyHex() { return VANTREL_UPDATE_PUBLIC_KEY; }

std::string UpdatePublicKeyHex() {
    std::string key = BuiltInUpdatePublicKeyHex();
#ifdef VANTREL_TEST_SEAMS
    if (!g_testKey.empty()) key = g_testKey;
#endif
    key = Trimmed(key);
    return IsKeyHex(key) ? key : std::string();
}

bool ParseVersionText(const std::string& text, int out[3]) {
    int part = 0, digits = 0, value = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text closes the last number as a dot does: "1.2" ends with two parts and
        // fails, "1..2" fails on its empty number.
        if (i == text.size() || text[i] == '.') {
            if (digits == 0 || part > 2) return false;
            out[part++] = value;
            digits = value = 0;
            continue;
        }
        // A fifth digit is refused before it is added, so value stays at 9999 or less and cannot
        // overflow.
        if (text[i] < '0' || text[i] > '9' || ++digits > 4) return false;
        value = value * 10 + (text[i] - '0');
    }
    return part == 3;
}

int CompareVersionTexts(const std::string& a, const std::string& b) {
    int x[3], y[3];
    if (!ParseVersionText(a, x) || !ParseVersionText(b, y)) return 0;
    for (int i = 0; i < 3; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

std::string BuildVersionText() {
    return std::to_string(AppVersionMajor) + "." + std::to_string(AppVersionMinor) + "." +
           std::to_string(AppVersionRevision);
}

#ifdef VANTREL_TEST_SEAMS
void SetUpdatePublicKeyForTests(const std::string& publicKeyHex) { g_testKey = publicKeyHex; }
#endif

}  // namespace vantrel
