#include "terrain/framefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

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

void SearchFolder(const std::string& folder, std::vector<std::string>& list, SearchBounds& bounds) {
    DoEvents();
    if (BusyState <= 0) return;
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    const QString qdir = QString::fromStdString(dir);
    const QString canonical = QFileInfo(qdir).canonicalFilePath();
    if (!bounds.Allows(canonical) || bounds.visited.contains(canonical)) return;
    bounds.visited.insert(canonical);
    const QFileInfoList entries = QDir(qdir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                           QDir::Name | QDir::IgnoreCase);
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
    for (const std::string& sub : subFolders) {
        if (BusyState <= 0) return;
        SearchFolder(sub, list, bounds);
    }
}

}  // namespace

void FindFrameFiles(const std::string& folder, std::vector<std::string>& list) {
    if (list.empty()) list.emplace_back();
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    SearchBounds bounds;
    bounds.root = QFileInfo(QString::fromStdString(dir)).canonicalFilePath();
    if (bounds.root.isEmpty()) return;
    SearchFolder(dir, list, bounds);
}

}  // namespace vantrel
