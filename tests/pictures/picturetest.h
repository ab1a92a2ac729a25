#pragma once
// Helpers shared by the picture tests.
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

#include "pictures/pixelbuffer.h"
#include "testsupport.h"

namespace vantrel::test {

// A buffer w x h whose pixels come from f(x, y) (1-based).
template <class F>
PixelBuffer MakeBuffer(int w, int h, F f) {
    PixelBuffer b;
    AllocPixels(b, w, h);
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) b(x, y) = f(x, y);
    return b;
}

// A buffer w x h filled with one value.
inline PixelBuffer FilledBuffer(int w, int h, uint32_t value) {
    return MakeBuffer(w, h, [value](int, int) { return value; });
}

// What file(1) says of a file (its brief form).
inline std::string FileKind(const std::string& path) {
    QProcess p;
    p.start(QStringLiteral("file"), {QStringLiteral("-b"), QString::fromStdString(path)});
    if (!p.waitForFinished(10000)) return {};
    return p.readAllStandardOutput().trimmed().toStdString();
}

// A path inside the test run's private folder.
inline std::string TempPath(const std::string& name) { return TempDir() + "/" + name; }

}  // namespace vantrel::test
