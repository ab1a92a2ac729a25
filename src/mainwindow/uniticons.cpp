#include "mainwindow/uniticons.h"

#include <QImageReader>
#include <cstdio>

#include "core/helpers.h"
#include "core/supportlib.h"

namespace vantrel {

std::vector<QImage> ImgIcons;

void LoadBuiltInUnitIcons(const std::string& builtInFolder) {
    ImgIcons.assign(kBuiltInUnitIcons, QImage());
    for (int i = 0; i < kBuiltInUnitIcons; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "unit%02d.png", i);
        QImage img(QString::fromStdString(builtInFolder + name));
        if (!img.isNull()) ImgIcons[static_cast<size_t>(i)] = img;
    }
}

int AddUserUnitIcons(const std::string& userFolder) {
    ImgIcons.resize(kBuiltInUnitIcons);  // user icons always start at entry 89
    std::vector<std::string> files;
    const int32_t n = ListFiles(userFolder, "*.ico", files, true);
    int added = 0;
    for (int32_t k = 1; k <= n && k < static_cast<int32_t>(files.size()); ++k) {
        if (static_cast<int>(ImgIcons.size()) > kLastUnitIconEntry) break;  // next entry would be 1023
        QImageReader reader(QString::fromStdString(files[static_cast<size_t>(k)]));
        const QImage img = reader.read();
        if (img.isNull()) continue;
        if (img.width() < kUserIconMinSize || img.width() > kUserIconMaxSize || img.height() < kUserIconMinSize ||
            img.height() > kUserIconMaxSize)
            continue;
        ImgIcons.push_back(img);
        ++added;
    }
    return added;
}

void LoadUnitIcons() {
    LoadBuiltInUnitIcons(ProgramFolder() + "icons/");
    AddUserUnitIcons(ProgramFolder() + "icon/");
}

}  // namespace vantrel
