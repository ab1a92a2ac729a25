#include "terrain/framefiles.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "core/busy.h"
#include "core/helpers.h"

namespace vantrel {

namespace {

// Where a search may go: inside the folder it started from (as the file system resolves it) and
// never into the kernel's and devices' pseudo file systems.
struct SearchBounds {
    QString root;  // canonical path of the starting folder
    QSet<QString> visited;

    bool Allows(const QString& canonical) const {
        if (canonical.isEmpty()) return false;
        for (const char* pseudo : {"/proc", "/sys", "/dev"}) {
            const QString p = QString::fromLatin1(pseudo);
            if (canonical == p || canonical.startsWith(p + u'/')) return false;
        }
        if (root == QStringLiteral("/")) return true;
        return canonical == root || canonical.startsWith(root + u'/');
    }
};

struct SearchState {
    FrameSearchLimits limits;
    FrameSearchReport report;
    QElapsedTimer sinceEvents;
    // Lets events through when 50 ms have passed; false once Stop came.
    bool Events() {
        if (sinceEvents.elapsed() >= 50) {
            DoEvents();
            sinceEvents.restart();
        }
        return BusyState > 0;
    }
};

void SearchFolder(const std::string& folder, std::vector<std::string>& list, SearchBounds& bounds, SearchState& state,
                  int depth) {
    if (!state.Events()) return;
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    const QString qdir = QString::fromStdString(dir);
    const QString canonical = QFileInfo(qdir).canonicalFilePath();
    if (!bounds.Allows(canonical) || bounds.visited.contains(canonical)) return;
    bounds.visited.insert(canonical);
    // At most the entries the search has left are read, then put in name order.
    QFileInfoList entries;
    QDirIterator it(qdir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        if (state.report.examined >= state.limits.entries) {
            state.report.boundReached = true;
            break;
        }
        it.next();
        entries.push_back(it.fileInfo());
        ++state.report.examined;
        if ((state.report.examined & 255) == 0 && !state.Events()) return;
    }
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().compare(b.fileName(), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    std::vector<std::string> subFolders;
    for (const QFileInfo& e : entries) {
        if (BusyState <= 0) return;
        const QString name = e.fileName();
        // A link counts only when what it points to lies inside the search's folder.
        if (e.isSymLink() && !bounds.Allows(e.canonicalFilePath())) continue;
        if (name.size() > 4 && name[name.size() - 4] == u'.') {
            list.push_back(dir + name.toStdString());
        } else if (!name.startsWith(u'.') && e.isDir()) {
            subFolders.push_back(dir + name.toStdString());
        }
    }
    if (!subFolders.empty() && depth >= state.limits.depth) {
        state.report.boundReached = true;
        return;
    }
    for (const std::string& sub : subFolders) {
        if (BusyState <= 0 || state.report.examined >= state.limits.entries) return;
        SearchFolder(sub, list, bounds, state, depth + 1);
    }
}

}  // namespace

void FindFrameFiles(const std::string& folder, std::vector<std::string>& list, FrameSearchReport* report,
                    const FrameSearchLimits& limits) {
    if (report) *report = {};
    if (list.empty()) list.emplace_back();
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    SearchBounds bounds;
    bounds.root = QFileInfo(QString::fromStdString(dir)).canonicalFilePath();
    if (bounds.root.isEmpty()) return;
    SearchState state;
    state.limits = limits;
    DoEvents();
    state.sinceEvents.start();
    if (BusyState > 0) SearchFolder(dir, list, bounds, state, 0);
    if (report) *report = state.report;
}

}  // namespace vantrel
