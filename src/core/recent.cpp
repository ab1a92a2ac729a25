/*
 * Keeps the eight entries in a plain array and shifts them by hand. AddRecentFile frees the first
 * slot, writes the path there and passes new captions to the installed host. Restoring goes
 * through the same function, so the order of its calls rebuilds the order of the list; saving
 * writes the slots as they stand.
 */
#include "core/recent.h"

#include <QFileInfo>
#include <QString>

#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"

namespace vantrel {

std::array<std::string, 8> RecentFiles;

namespace {

RecentHost* g_host = nullptr;

// The text after the last "\", "/" or ":".
std::string FileNamePart(const std::string& path) {
    const size_t p = path.find_last_of("\\/:");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string TrimBlanks(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

bool SameNoCase(const std::string& a, const std::string& b) {
    return PathToQ(a).compare(PathToQ(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

void SetRecentHost(RecentHost* host) { g_host = host; }

void ClearRecentFiles() {
    for (std::string& e : RecentFiles) e.clear();
}

void AddRecentFile(std::string& path) {
    path = TrimBlanks(path);
    const std::string name = FileNamePart(path);
    size_t from = RecentFiles.size() - 1;  // the oldest entry falls off unless the file is listed
    for (size_t i = 0; i < RecentFiles.size(); ++i) {
        // The folder plays no part: a file of the same name elsewhere takes the listed one's
        // place.
        if (SameNoCase(FileNamePart(RecentFiles[i]), name)) {
            from = i;
            break;
        }
    }
    // With A, B, C listed, adding C gives from = 2 and the list C, A, B. Stopping at 1 keeps j - 1
    // from wrapping below zero.
    for (size_t j = from; j >= 1; --j) RecentFiles[j] = RecentFiles[j - 1];
    RecentFiles[0] = path;

    if (!g_host) return;
    std::vector<std::string> captions(RecentFiles.size());
    for (size_t i = 0; i < RecentFiles.size(); ++i)
        if (!RecentFiles[i].empty()) captions[i] = "&" + std::to_string(i + 1) + " " + PathShown(FileNamePart(RecentFiles[i]));
    g_host->SetRecentItems(captions);
    g_host->SetCaption("..\\" + PathShown(FileNamePart(NetFileName)) + " - " + AppTitle);
}

void RestoreRecentFiles() {
    // Oldest first, since a later call lands on top: Previous0, added last, ends as entry 0.
    for (int i = 7; i >= 0; --i) {
        std::string p = GetSettingPath("Previous" + std::to_string(i), "");
        if (!p.empty() && IsFile(TrimBlanks(p))) AddRecentFile(p);
    }
}

void SaveRecentFiles() {
    // An entry the settings' text cannot hold keeps the stored value rather than naming another file.
    for (size_t i = 0; i < RecentFiles.size(); ++i) SaveSettingPath("Previous" + std::to_string(i), RecentFiles[i]);
}

}  // namespace vantrel
