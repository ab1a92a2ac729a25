#pragma once
// Shared pieces of the path viewer suites: profile files written by hand in the export's form,
// and one viewer window built offscreen and shown at a chosen client size.
#include <QApplication>
#include <QDir>
#include <QLocale>

#include <memory>
#include <string>
#include <vector>

#include "regionallocale.h"
#include "pathviewer/Form1.h"
#include "pathviewer/pathdraw.h"
#include "pathviewer/pathprofile.h"
#include "testsupport.h"
#include "toolkit/picturebox.h"

namespace vantrel::test {

// A path profile file's text: header, "Start", the two ends, frequency, k, then the records (each
// a whole line without its end), every line ended by eol.
inline std::string PathFileText(const std::vector<std::string>& records, const std::string& freq = "0.300000",
                                const std::string& k = "1.333", const std::string& eol = "\r\n",
                                const std::string& nameA = "Alfa", const std::string& nameB = "Bravo") {
    std::string s = "Visualizador\r\n** Perfil **" + eol + "Start" + eol + nameA + eol + "10.000" + eol + nameB + eol +
                    "20.000" + eol + freq + eol + k + eol;
    for (const std::string& r : records) s += r + eol;
    return s;
}

// A record line: distance, altitude, class, clutter, loss, TAB apart.
inline std::string Rec(const std::string& dist, const std::string& alt, const std::string& cls = " 0 ",
                       const std::string& clutter = " 0 ") {
    return dist + "\t" + alt + "\t" + cls + "\t" + clutter + "\t080.0";
}

// n + 1 records from 0 to lengthKm, altitudes from alt(i).
template <typename F>
std::vector<std::string> EvenRecords(int n, double lengthKm, F alt) {
    std::vector<std::string> out;
    for (int i = 0; i <= n; ++i)
        out.push_back(Rec(std::to_string(lengthKm * i / n), std::to_string(alt(i))));
    return out;
}

// Writes text to TempDir()/name and returns the path.
inline std::string WritePathFile(const std::string& name, const std::string& text) {
    const std::string path = TempDir() + "/" + name;
    WriteFileBytes(path, text);
    return path;
}

// The locale for a scope.
using LocaleScope = RegionalLocaleScope;

// One viewer window, shown offscreen with its client area clientW x clientH.
struct Viewer {
    std::unique_ptr<pathview::Form1> w;
    explicit Viewer(int clientW = 600, int clientH = 360, const std::string& commandLine = {}) {
        ScriptedUi().Clear();
        QDir().mkpath(QString::fromStdString(ArtifactDir() + "/pathviewer"));
        w = std::make_unique<pathview::Form1>(commandLine);
        w->show();
        QApplication::processEvents();
        Resize(clientW, clientH);
    }
    ~Viewer() {
        w->hide();
        w.reset();
        QApplication::processEvents();
    }
    void Resize(int clientW, int clientH) {
        const int menuH = w->height() - w->Client->height();
        w->resize(clientW, clientH + menuH);
        QApplication::processEvents();
    }
    PictureBox& Pic() { return *w->Picture1; }
    QImage Image() { return w->Picture1->image(); }
};

}  // namespace vantrel::test
