#include "terrain/framefiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include "core/busy.h"
#include "core/helpers.h"

namespace vantrel {

namespace {

void SearchFolder(const std::string& folder, std::vector<std::string>& list, QSet<QString>& visited) {
    DoEvents();
    if (BusyState <= 0) return;
    std::string dir = NormalizePath(folder);
    if (dir.empty() || dir.back() != '/') dir += '/';
    const QString qdir = QString::fromStdString(dir);
    const QString canonical = QFileInfo(qdir).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical)) return;
    visited.insert(canonical);
    const QStringList names = QDir(qdir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                   QDir::Name | QDir::IgnoreCase);
    std::vector<std::string> subFolders;
    for (const QString& name : names) {
        if (BusyState <= 0) return;
        if (name.size() > 4 && name[name.size() - 4] == u'.') {
            list.push_back(dir + name.toStdString());
        } else if (!name.startsWith(u'.')) {
            const std::string sub = dir + name.toStdString();
            if (QFileInfo(QString::fromStdString(sub)).isDir()) subFolders.push_back(sub);
        }
    }
    for (const std::string& sub : subFolders) {
        if (BusyState <= 0) return;
        SearchFolder(sub, list, visited);
    }
}

}  // namespace

void FindFrameFiles(const std::string& folder, std::vector<std::string>& list) {
    if (list.empty()) list.emplace_back();
    QSet<QString> visited;
    SearchFolder(folder, list, visited);
}

}  // namespace vantrel
