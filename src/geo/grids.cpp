#include "geo/grids.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

std::string GridName = "QRA";
double EllipsoidA = kWgs84A;
double EllipsoidB = kWgs84B;
int16_t GridRowOffset = 10;
double GridFalseEasting = 0;
double GridFalseNorthing = 0;
GridSeriesConstants GridSeries;

namespace {

std::string CommaToDotLocal(std::string s) {
    CommaToDot(s);
    return s;
}

// True when the text (after leading blanks) starts with a number that Val would read.
bool HasLeadingNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i < s.size() && s[i] == '.') ++i;
    return i < s.size() && s[i] >= '0' && s[i] <= '9';
}

// The whole text (blanks around it allowed) as a number; false when anything else is in it.
bool WholeNumber(const std::string& s, double& value) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    if (b == e) return false;
    const std::string t = s.substr(b, e - b);
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(value);
}

// The path of a file in the program folder whose name equals name without regard to case;
// "" when there is none or the name is not a plain file name.
std::string FindInProgramFolder(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name == "." || name == "..")
        return {};
    const QString folder = PathToQ(ProgramFolder());
    const QString wanted = PathToQ(name);
    QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Readable | QDir::Hidden);
    for (const QString& e : entries)
        if (e.compare(wanted, Qt::CaseInsensitive) == 0) return PathFromQ(dir.filePath(e));
    return {};
}

// Up to the first four lines of a small text file, without line-end characters.
bool ReadFirstLines(const std::string& path, std::vector<std::string>& lines) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(64 * 1024);
    std::string text(head.constData(), static_cast<size_t>(head.size()));
    size_t pos = 0;
    while (lines.size() < 4 && pos < text.size()) {
        size_t nl = text.find('\n', pos);
        const bool last = nl == std::string::npos;
        std::string line = text.substr(pos, last ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (last) break;
        pos = nl + 1;
    }
    return true;
}

void GridFileMessage(const std::string& name, int line, const std::string& what) {
    std::string msg = L("Arquivo do sistema de coordenadas inválido: ") + PathShown(name);
    if (line > 0) msg += L(", linha ") + std::to_string(line);
    msg += L(" (") + L(what) + L(").\nUsando QRA.");
    LangMsgBox(msg, mb::Exclamation);
}

bool UsableAxes(double a, double b) {
    // a * a must stay finite too: the series constants square the major axis.
    return std::isfinite(a * a) && std::isfinite(b) && a > 0 && b > 0 && b <= a;
}

// Reads the user grid file into the grid state; false (with a message) when it cannot be used.
bool ReadUserGrid(const std::string& name) {
    const std::string path = FindInProgramFolder(name);
    std::vector<std::string> lines;
    if (path.empty() || !ReadFirstLines(path, lines)) {
        LangMsgBox(L("Arquivo do sistema de coordenadas não encontrado: ") + PathShown(name) + L(".\nUsando QRA."),
                   mb::Exclamation);
        return false;
    }
    if (lines.empty()) {
        GridFileMessage(name, 1, "arquivo vazio");
        return false;
    }
    GridName = lines[0];
    if (lines.size() < 2) {
        GridFileMessage(name, 2, "linha ausente");
        return false;
    }
    EllipsoidA = Val(CommaToDotLocal(lines[1]));
    if (lines.size() < 3) {
        // The major axis read so far stays only when it makes an ellipsoid with the minor one.
        if (!UsableAxes(EllipsoidA, EllipsoidB)) EllipsoidA = kWgs84A;
        GridFileMessage(name, 3, "linha ausente");
        return false;
    }
    EllipsoidB = Val(CommaToDotLocal(lines[2]));
    if (!UsableAxes(EllipsoidA, EllipsoidB)) {
        // Axes that give no usable ellipsoid are not kept.
        EllipsoidA = kWgs84A;
        EllipsoidB = kWgs84B;
        GridFileMessage(name, 2, "semieixos do elipsoide inválidos");
        return false;
    }
    if (lines.size() < 4) {
        GridFileMessage(name, 4, "linha ausente");
        return false;
    }
    const std::string line4 = CommaToDotLocal(lines[3]);
    const size_t tab = line4.find('\t');
    try {
        if (tab == std::string::npos) {
            if (!HasLeadingNumber(line4)) {
                GridFileMessage(name, 4, "deslocamento de linhas não numérico");
                return false;
            }
            GridRowOffset = CInt(Val(line4));
        } else {
            double row = 0;
            if (!WholeNumber(line4.substr(0, tab), row)) {
                GridFileMessage(name, 4, "deslocamento de linhas não numérico");
                return false;
            }
            GridRowOffset = CInt(row);
            const std::string rest = line4.substr(tab + 1);
            const size_t tab2 = rest.find('\t');
            if (tab2 != std::string::npos) {
                const double fe = Val(rest.substr(0, tab2));
                const double fn = Val(rest.substr(tab2 + 1));
                if (!std::isfinite(fe) || !std::isfinite(fn)) {
                    GridFileMessage(name, 4, "falso leste ou falso norte inválido");
                    return false;
                }
                GridFalseEasting = fe;
                GridFalseNorthing = fn;
            }
        }
    } catch (const OverflowError&) {
        GridFileMessage(name, 4, "deslocamento de linhas fora da faixa");
        return false;
    }
    return true;
}

// Derives the eccentricities and meridian-arc coefficients; a value whose formula would divide by
// zero keeps its previous value.
void DeriveConstants() {
    const double a = EllipsoidA, b = EllipsoidB;
    GridSeriesConstants& g = GridSeries;
    if (a != 0) g.e2 = (a * a - b * b) / (a * a);
    if (g.e2 != 1) g.ep2 = g.e2 / (1 - g.e2);
    if (a + b != 0) g.n = (a - b) / (a + b);
    const double n = g.n, n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    g.A = a * (1 - n + 5.0 / 4.0 * (n2 - n3) + 81.0 / 64.0 * (n4 - n5));
    g.B = 3.0 / 2.0 * a * (n - n2 + 7.0 / 8.0 * (n3 - n4) + 55.0 / 64.0 * n5);
    g.C = 15.0 / 16.0 * a * (n2 - n3 + 3.0 / 4.0 * (n4 - n5));
    g.D = 35.0 / 48.0 * a * (n3 - n4 + 11.0 / 16.0 * n5);
    g.E = 315.0 / 512.0 * a * (n4 - n5);
}

struct InitialConstants {
    InitialConstants() { DeriveConstants(); }
} initialConstants;

}  // namespace

void SelectGridSystem(std::string& name) {
    if (name.empty()) name = "QRA";
    EllipsoidA = kWgs84A;
    EllipsoidB = kWgs84B;
    GridRowOffset = 10;
    GridFalseEasting = 0;
    GridFalseNorthing = 0;
    if (name == "QRA" || name == "UTM" || name == "MGRS") {
        GridName = name;
    } else if (!ReadUserGrid(name)) {
        GridName = "QRA";
    }
    DeriveConstants();
}

void SelectGridSystem(const std::string& name) {
    std::string copy = name;
    SelectGridSystem(copy);
}

void SelectGridFromSettings() { SelectGridSystem(GetSettingValue("Coor", "QRA")); }

}  // namespace vantrel
