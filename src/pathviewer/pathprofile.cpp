#include "pathviewer/pathprofile.h"

#include <cmath>
#include <fstream>
#include <limits>

#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "pathviewer/pathdraw.h"

namespace vantrel::pathview {

std::array<float, kPathPoints> ProfileDist{};
std::array<float, kPathPoints> ProfileAlt{};
std::array<uint8_t, kPathPoints> ProfileClass{};
std::array<float, kPathPoints> ProfileClutter{};
std::array<std::string, 2> EndName;
std::array<float, 2> EndHeight{};
std::array<float, 2> EndAltitude{};
double PathFrequency = 0.3;
float EarthFactor = 4.0f / 3.0f;
std::string LastPathFile;
PathViewHooks ViewHooks;
PathFileRead LastPathRead;

namespace {

// Reading stops here: end of file, or a field that is no number.
struct ReadStop {};

// Text lines of a file: a line ends at CR (a following LF joins it), or at a lone LF, as files
// edited on Linux end their lines.
class LineReader {
public:
    explicit LineReader(std::ifstream& in) : in_(in) {}
    // The next line without its end; ReadStop at the end of the file.
    std::string Next() {
        std::string line;
        int c = in_.get();
        if (c == std::char_traits<char>::eof()) throw ReadStop{};
        while (c != std::char_traits<char>::eof()) {
            if (c == '\r') {
                if (in_.peek() == '\n') in_.get();
                return line;
            }
            if (c == '\n') return line;
            line += static_cast<char>(c);
            c = in_.get();
        }
        return line;
    }

private:
    std::ifstream& in_;
};

// Longest number text taken, blanks around it not counted: no number the export writes comes near.
constexpr size_t kLongestNumber = 400;

// A number of the file in the regional format (blanks around allowed); ReadStop for anything
// else, a number that is not finite (NaN, infinity) or longer than kLongestNumber included.
double Number(const std::string& text) {
    const size_t a = text.find_first_not_of(' ');
    const size_t b = text.find_last_not_of(' ');
    if (a != std::string::npos && b - a + 1 > kLongestNumber) throw ReadStop{};
    bool ok = false;
    const double v = ParseLocaleNumber(text, &ok);
    if (!ok || !std::isfinite(v)) throw ReadStop{};
    return v;
}

// The number as a 32-bit float; ReadStop when it does not fit one.
float SingleNumber(const std::string& text) {
    const double v = Number(text);
    if (std::fabs(v) > std::numeric_limits<float>::max()) throw ReadStop{};
    return static_cast<float>(v);
}

// The first five characters, trimmed of blanks and lower-cased, are "start".
bool IsStartLine(const std::string& line) {
    std::string head = line.substr(0, 5);
    const size_t a = head.find_first_not_of(' ');
    if (a == std::string::npos) return false;
    head = head.substr(a, head.find_last_not_of(' ') - a + 1);
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return head == "start";
}

// One record into slot: distance, altitude ("NODATA" keeps 0), class, clutter height. Fields
// stored before a failing one stay.
void ReadRecord(const std::string& line, int slot, bool& hasClutter) {
    std::array<std::string, 4> field;
    size_t f = 0;
    for (char c : line) {
        if (c == '\t') {
            if (++f >= field.size()) break;
            continue;
        }
        field[f] += c;
    }
    const auto s = static_cast<size_t>(slot);
    ProfileDist[s] = SingleNumber(field[0]);
    if (field[1] != "NODATA") ProfileAlt[s] = SingleNumber(field[1]);
    const double cls = RoundHalfEven(Number(field[2]));
    if (cls < 0 || cls > 255) throw ReadStop{};
    ProfileClass[s] = static_cast<uint8_t>(cls);
    ProfileClutter[s] = SingleNumber(field[3]);
    if (ProfileClutter[s] > 0) hasClutter = true;
}

}  // namespace

void ResetPathProfile() {
    ProfileDist.fill(0);
    ProfileAlt.fill(0);
    ProfileClass.fill(0);
    ProfileClutter.fill(0);
    EndName = {};
    EndHeight = {};
    EndAltitude = {};
    PathFrequency = 0.3;
    EarthFactor = 4.0f / 3.0f;
    LastPathFile.clear();
    ClearPathDrawingValues();
}

PathFileRead ReadPathFile(const std::string& path) {
    PathFileRead r;
    ProfileDist.fill(0);
    ProfileAlt.fill(0);
    ProfileClass.fill(0);
    ProfileClutter.fill(0);
    ClearPathDrawingValues();
    std::ifstream in(path, std::ios::binary);
    LastPathFile = path;
    try {
        if (!in) throw ReadStop{};
        LineReader lines(in);
        std::string line;
        while (!IsStartLine(line)) line = lines.Next();
        for (int end = 0; end < 2; ++end) {
            r.counter = end + 1;
            EndName[static_cast<size_t>(end)] = lines.Next();
            EndHeight[static_cast<size_t>(end)] = SingleNumber(lines.Next());
        }
        r.counter = 3;
        const float frequency = SingleNumber(lines.Next());
        if (frequency > 0) PathFrequency = frequency;
        const float k = SingleNumber(lines.Next());
        if (k > 0) EarthFactor = k;
        for (r.counter = 1; r.counter <= kPathPoints; ++r.counter) ReadRecord(lines.Next(), r.counter - 1, r.hasClutter);
    } catch (const ReadStop&) {
        r.failed = true;
    }
    return r;
}

void LoadPathFile(const std::string& path) {
    PathFileRead r;
    {
        WaitCursor busy;
        r = ReadPathFile(path);
    }
    LastPathRead = r;
    if (r.MessageDue()) LangMsgBox(L("Erro no arquivo !"), mb::Exclamation);
    if (ViewHooks.setLandCoverEnabled) ViewHooks.setLandCoverEnabled(r.hasClutter);
    if (r.DrawDue() && ViewHooks.drawPath) ViewHooks.drawPath();
}

int CountPathPoints() {
    int n = 1;
    while (n < kPathPoints && ProfileDist[static_cast<size_t>(n)] > 0) ++n;
    return n;
}

void ReversePathProfile() {
    std::swap(EndName[0], EndName[1]);
    std::swap(EndHeight[0], EndHeight[1]);
    const int n = CountPathPoints();
    // A distance d becomes first + last - d: the profile keeps its span, and a second reversal
    // gives every distance back, also when the first one is not 0.
    const float sum = ProfileDist[0] + ProfileDist[static_cast<size_t>(n - 1)];
    for (int j = 1; j <= n / 2; ++j) {
        const auto a = static_cast<size_t>(j - 1), b = static_cast<size_t>(n - j);
        std::swap(ProfileAlt[a], ProfileAlt[b]);
        std::swap(ProfileClass[a], ProfileClass[b]);
        std::swap(ProfileClutter[a], ProfileClutter[b]);
        const float da = ProfileDist[a], db = ProfileDist[b];
        ProfileDist[a] = sum - db;
        ProfileDist[b] = sum - da;
    }
    if (n % 2 == 1) {
        const auto m = static_cast<size_t>((n - 1) / 2);
        ProfileDist[m] = sum - ProfileDist[m];
    }
}

void InvertPath() {
    ReversePathProfile();
    if (ViewHooks.drawPath) ViewHooks.drawPath();
}

}  // namespace vantrel::pathview
