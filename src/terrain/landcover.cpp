#include "terrain/landcover.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"

namespace vantrel {

std::array<std::string, 16> LandCoverNames;
std::array<uint32_t, 16> LandCoverColors{};
std::array<double, 16> ClutterHeight{};
std::array<double, 16> ClutterDensity{};
int32_t LandCoverK = 0;
double LandCoverM = 0, LandCoverX = 0, LandCoverY = 0;
std::string LandHeightPath;

namespace {

bool g_initialised = false;

struct ClassInfo {
    const char* name;
    int r, g, b;
    double height, density;
};

const ClassInfo kClasses[15] = {
    {"Água", 0, 30, 70, 0, 0},
    {"Evergreen Needleleaf Forest", 1, 100, 0, 15, 1},
    {"Evergreen Broadleaf Forest", 1, 130, 0, 25, 0.6},
    {"Deciduous Needleleaf Forest", 151, 191, 71, 15, 1},
    {"Deciduous Broadleaf Forest", 2, 220, 0, 15, 0.6},
    {"Floresta Mista", 0, 255, 0, 15, 0.7},
    {"Zona com árvores", 146, 174, 47, 10, 0.7},
    {"Zona com árvores e gramado", 220, 206, 0, 5, 0.1},
    {"Zona de arbustos de alta densidade", 255, 173, 0, 1, 0.1},
    {"Zona de arbustos de baixa densidade", 255, 251, 195, 1, 0.1},
    {"Gramado", 140, 72, 9, 1, 0.05},
    {"Solo cultivado", 247, 165, 255, 1, 0},
    {"Solo descoberto", 255, 199, 174, 0, 0},
    {"Urbano e edificado LO", 0, 255, 255, 10, 1},
    {"Urbano e edificado HI", 255, 0, 0, 30, 2},
};

// Numeric value read from the start of a field: blanks anywhere are skipped.
double FieldValue(const std::string& field) {
    std::string s;
    for (char c : field)
        if (c != ' ' && c != '\t') s += c;
    return Val(s);
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

void ResetAndRead(bool readFile) {
    for (int c = 0; c < 15; ++c) {
        ClutterHeight[c] = kClasses[c].height;
        ClutterDensity[c] = kClasses[c].density;
    }
    ClutterHeight[15] = 0;
    ClutterDensity[15] = 0;
    LandCoverK = 0;
    LandCoverM = LandCoverX = LandCoverY = 0;
    g_initialised = true;
    if (!readFile) return;
    if (LandHeightPath.size() < 3) return;
    std::string ext = LandHeightPath.substr(LandHeightPath.size() - 3);
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    if (ext != "dat") return;
    std::ifstream f(LandHeightPath, std::ios::binary);
    if (!f) return;
    std::string line;
    for (int c = 0; c < 15; ++c) {
        if (!std::getline(f, line)) return;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string hField, dField;
        const size_t comma = line.find(',');
        if (comma != std::string::npos) {
            hField = Trim(line.substr(0, comma));
            dField = Trim(line.substr(comma + 1));
        } else {
            hField = Trim(line);
        }
        if (!hField.empty()) ClutterHeight[c] = FieldValue(hField);
        if (!dField.empty()) ClutterDensity[c] = FieldValue(dField) / 100.0;
    }
    if (!std::getline(f, line)) return;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string part;
    while (std::getline(ss, part, ',')) fields.push_back(part);
    if (line.empty()) return;
    if (!fields.empty()) {
        const double k = RoundHalfEven(FieldValue(fields[0]));
        LandCoverK = (k >= -2147483648.0 && k <= 2147483647.0) ? static_cast<int32_t>(k) : 0;
    }
    if (fields.size() >= 4) {
        LandCoverM = std::clamp(FieldValue(fields[1]), 0.0, 5.0);
        LandCoverX = std::clamp(FieldValue(fields[2]), 0.0, 5.0);
        LandCoverY = std::clamp(FieldValue(fields[3]), 0.0, 5.0);
    }
}

}  // namespace

void InitLandCoverClasses() {
    LandCoverColors.fill(0);
    for (int c = 0; c < 15; ++c) {
        LandCoverNames[c] = L(kClasses[c].name);
        LandCoverColors[c] = static_cast<uint32_t>(kClasses[c].r) + 256u * kClasses[c].g + 65536u * kClasses[c].b;
    }
    LandCoverNames[15].clear();
}

float GetClutterHeight(int cls) {
    if (cls == -1) ResetAndRead(false);
    else if (cls < 0 || !g_initialised) ResetAndRead(true);
    return static_cast<float>(ClutterHeight[std::clamp(cls, 0, 15)]);
}

uint32_t GetLandCoverColor(int cls) {
    if (LandCoverColors[0] == 0) InitLandCoverClasses();
    if (cls < 0 || cls >= 15) return 0xFFFFFF;
    return LandCoverColors[cls];
}

void ResetLandCoverState() { g_initialised = false; }

}  // namespace vantrel
