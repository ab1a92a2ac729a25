/*
 * Carries the set-up of a cartesian coverage between the program's globals and the text of a
 * settings file. Saving goes from CurrentCovSettings, which gathers the globals into a
 * CovSettingsContent, to CovSettingsText; loading goes from ParseCovSettings to ApplyCovSettings.
 * Parsing touches no global and ends at the first bad value, so ApplyCovSettings must look at
 * notCovFile and refusal before it uses the content. Networks and units travel by name and are
 * looked up again in Nets and Units, where index 0 stands for none. Writer and reader share only
 * the line order, so a change to one needs the same change in the other.
 */
#include "coverage/covsettings.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>
#include <utility>

#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "coverage/covglobals.h"
#include "network/nettables.h"
#include "pictures/picsave.h"

namespace vantrel {

namespace {

constexpr float kMarker = 1223.1223f;
// Splits fill slots 1 to 5, so the vectors are made one longer and slot 0 stays unused.
constexpr int kUnitFields = 5;

// A name for a comma-split line: in double quotes when it holds a comma.
std::string Quoted(const std::string& name) {
    return name.find(',') == std::string::npos ? name : "\"" + name + "\"";
}

// The number of a field, "," read as ".", "" as 0.
double Number(std::string text) {
    CommaToDot(text);
    return Val(text);
}

// A whole number (halves to even) that fits 16 bits, or false.
bool Whole16(const std::string& text, int16_t& out) {
    // Halves go to the even neighbour: "2,5" gives 2 and "3,5" gives 4. The range is tested before
    // the cast, since converting a double that does not fit is undefined; out is left untouched on
    // failure.
    const double v = RoundHalfEven(Number(text));
    if (!std::isfinite(v) || v < -32768 || v > 32767) return false;
    out = static_cast<int16_t>(v);
    return true;
}

// Lines 2 and 3: quotes and control characters removed, blanks trimmed.
std::string CleanName(const std::string& text) {
    std::string s;
    // The cast matters where char is signed: accented letters of the 8-bit code page would be
    // negative there and be dropped as control characters.
    for (char c : text)
        if (c != '"' && static_cast<unsigned char>(c) >= 32) s += c;
    return TrimText(s);
}

bool SameName(const std::string& a, const std::string& b) { return LowerAscii(TrimText(a)) == LowerAscii(TrimText(b)); }

void Warn(const std::string& text) { LangMsgBox(text, mb::OKCancel | mb::Exclamation); }

}  // namespace

std::string CovSettingsText(const CovSettingsContent& c) {
    std::string s;
    auto line = [&s](const std::string& text) { s += text + "\r\n"; };
    line(PlainNumber(kMarker));
    line(Quoted(c.netName));
    line(Quoted(TrimText(c.mobileName)));
    line(std::to_string(c.unitCode));
    line(std::to_string(c.cellSize));
    for (int k = 0; k < 4; ++k) {
        line(PlainNumber(c.bounds[static_cast<size_t>(k)]));
        line(PlainNumber(c.bounds[static_cast<size_t>(k + 4)]));
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(c.colour));
    line(hex);
    line(std::to_string(c.fixed.size()));
    for (const CovFixedUnit& u : c.fixed)
        line(TrimText(u.name) + "\t" + (u.drawPattern ? "1" : "0") + "\t" + PlainNumber(u.azimuthDeg) + "\t" + u.pattern +
             "\t" + PlainNumber(u.tiltDeg) + "\t");
    line(std::to_string(c.linkDir));
    return s;
}

ParsedCovSettings ParseCovSettings(const std::string& bytes) {
    ParsedCovSettings p;
    // The lines up to each line feed (a last line without one counts); carriage returns dropped.
    std::vector<std::string> lines;
    size_t from = 0;
    // A line feed at the very end adds no empty line, because from then equals the size. Empty
    // input gives no lines at all, so the marker reads as 0 and the file is not taken for a
    // coverage file.
    while (from < bytes.size()) {
        size_t lf = bytes.find('\n', from);
        if (lf == std::string::npos) lf = bytes.size();
        std::string line = bytes.substr(from, lf - from);
        std::erase(line, '\r');
        lines.push_back(std::move(line));
        from = lf + 1;
    }
    // Fields 1..5 of line k (from 1); past the end every field reads empty.
    auto fields = [&lines](size_t k) {
        std::vector<std::string> f(kUnitFields + 1);
        if (k >= 1 && k <= lines.size()) SplitDelimitedLine(lines[k - 1], f, 1, kUnitFields, k <= 5 ? sep::Comma : sep::Tab);
        return f;
    };
    auto value = [&fields](size_t k) { return fields(k)[1]; };

    // Both sides are narrowed to float, so the text is compared at single precision. The value is
    // the marker as written, with three decimals, not kMarker itself; changing kMarker means
    // changing this number too.
    if (static_cast<float>(Number(value(1))) != static_cast<float>(1223.122)) {
        p.notCovFile = true;
        return p;
    }
    CovSettingsContent& c = p.content;
    c.netName = CleanName(value(2));
    c.mobileName = CleanName(value(3));
    const std::string bad = L("Arquivo de cobertura inválido: ");
    if (!Whole16(value(4), c.unitCode) || c.unitCode < 0 || c.unitCode > 3) {
        p.refusal = bad + L("unidade de nível fora de 0 a 3");
        return p;
    }
    if (!Whole16(value(5), c.cellSize) || c.cellSize < 1 || c.cellSize > 50) {
        p.refusal = bad + L("tamanho de célula fora de 1 a 50");
        return p;
    }
    for (int k = 0; k < 4; ++k) {
        for (const auto& [slot, line] : {std::pair{k, 6 + 2 * k}, std::pair{k + 4, 7 + 2 * k}}) {
            // A bound beyond single precision would be kept as infinity and saved as a text that
            // reads back as 0.
            const float bound = static_cast<float>(Number(value(static_cast<size_t>(line))));
            if (!std::isfinite(bound)) {
                p.refusal = bad + L("limite de nível fora da precisão simples");
                return p;
            }
            c.bounds[static_cast<size_t>(slot)] = bound;
        }
    }
    // A colour is red + 256 green + 65536 blue: digits beyond six (or a sign) would give a value
    // that saves as eight digits and reads back as another colour.
    c.colour = HexToLong(TrimText(value(14))) & 0xFFFFFF;
    const double n = RoundHalfEven(Number(value(15)));
    // The negated test also catches a count that is no number. The size is made a double before 15
    // is taken off, so a file of 10 lines gives -5 and is refused instead of wrapping round. With
    // 20 lines n may be at most 5, which keeps the index 15 + i below inside lines.
    if (!(n >= 0) || n > static_cast<double>(lines.size()) - 15) {
        p.refusal = bad + L("número de estações fora do arquivo");
        return p;
    }
    p.count = static_cast<int32_t>(n);
    for (int32_t i = 0; i < p.count; ++i) {
        std::vector<std::string> f(kUnitFields + 1);
        const int got = SplitDelimitedLine(lines[static_cast<size_t>(15 + i)], f, 1, kUnitFields, sep::Tab);
        // Cut to the number of fields the split returned, then slot 0 is dropped: the name is now
        // at 0, the drawing mark at 1, azimuth at 2, pattern at 3 and tilt at 4.
        f.resize(static_cast<size_t>(got) + 1);
        f.erase(f.begin());
        // The azimuth and the tilt go to single-precision tables, as the bounds do.
        for (size_t k : {size_t(2), size_t(4)}) {
            // Lines of two fields or fewer are not checked, because ApplyCovSettings passes over
            // them; a missing tilt is no error and later reads as 0.
            if (f.size() > 2 && k < f.size() && !std::isfinite(static_cast<float>(Number(f[k])))) {
                p.refusal = bad + L("ângulo da antena fora da precisão simples");
                return p;
            }
        }
        p.unitFields.push_back(std::move(f));
    }
    // When the unit lines reach the end of the file this line reads empty, which gives direction
    // 0.
    if (!Whole16(value(16 + static_cast<size_t>(p.count)), c.linkDir)) {
        p.refusal = bad + L("direção do enlace");
        return p;
    }
    return p;
}

CovSettingsContent CurrentCovSettings() {
    CovSettingsContent c;
    if (CombNet >= 1 && CombNet < static_cast<int>(Nets.size())) c.netName = Nets[static_cast<size_t>(CombNet)].Name;
    if (CombMobile >= 1 && CombMobile < static_cast<int>(Units.size()))
        c.mobileName = TrimText(Units[static_cast<size_t>(CombMobile)].Name);
    c.unitCode = CombUnitCode;
    c.cellSize = CombCellSize;
    c.bounds = CombBounds;
    c.colour = CombColor[0];
    for (size_t u = 1; u < Units.size(); ++u) {
        // The per-unit tables may be shorter than Units, so each is checked on its own; a unit
        // without a flags entry counts as not chosen.
        if (u >= UnitCombFlags.size() || !(UnitCombFlags[u] & 1)) continue;
        CovFixedUnit f;
        f.name = TrimText(Units[u].Name);
        f.drawPattern = (UnitCombFlags[u] & 2) != 0;
        if (u < UnitCombAntAzt.size()) f.azimuthDeg = UnitCombAntAzt[u];
        if (u < UnitCombAnt.size()) f.pattern = UnitCombAnt[u];
        if (u < UnitCombAntElv.size()) f.tiltDeg = UnitCombAntElv[u];
        c.fixed.push_back(std::move(f));
    }
    c.linkDir = CombLinkDir;
    return c;
}

void ApplyCovSettings(const ParsedCovSettings& p) {
    if (p.notCovFile) return;
    if (!p.refusal.empty()) {
        Warn(p.refusal);
        return;
    }
    const CovSettingsContent& c = p.content;
    int16_t net = 0;
    // The search runs on after a match, so among networks of the same name the last one wins; the
    // mobile unit below is found the same way.
    for (size_t n = 1; n < Nets.size(); ++n)
        if (SameName(Nets[n].Name, c.netName)) net = static_cast<int16_t>(n);
    if (net == 0) {
        Warn(L("Rede ") + c.netName + L(" não encontrada"));
        return;
    }
    // Stored before the mobile unit is looked up, so the new network stays set even when that
    // search fails.
    CombNet = net;
    int16_t mobile = 0;
    for (size_t u = 1; u < Units.size(); ++u)
        if (SameName(Units[u].Name, c.mobileName)) mobile = static_cast<int16_t>(u);
    if (mobile == 0) {
        Warn(L("Móvel ") + c.mobileName + L(" não encontrada"));
        return;
    }
    CombMobile = mobile;
    CombUnitCode = c.unitCode;
    CombCellSize = c.cellSize;
    CombBounds = c.bounds;
    CombColor[0] = c.colour;
    int found = 0;
    for (const std::vector<std::string>& f : p.unitFields) {
        if (f.size() <= 2) continue;
        auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
        for (size_t u = 1; u < Units.size(); ++u) {
            if (!SameName(Units[u].Name, f[0])) continue;
            // Doubling moves the mark to the bit with value 2: "1" gives 2 and flags 3, while "0"
            // gives flags 1, chosen without a pattern. The limit on the next line keeps the cast
            // to int defined.
            const double r = 2 * RoundHalfEven(Number(field(1)));
            const int bits = std::isfinite(r) && std::fabs(r) < 1e9 ? static_cast<int>(r) : 0;
            if (u < UnitCombFlags.size()) UnitCombFlags[u] = static_cast<int16_t>((bits & 2) | 1);
            if (u < UnitCombAntAzt.size()) UnitCombAntAzt[u] = static_cast<float>(Number(field(2)));
            if (u < UnitCombAnt.size()) UnitCombAnt[u] = TrimText(field(3));
            if (u < UnitCombAntElv.size()) UnitCombAntElv[u] = static_cast<float>(Number(field(4)));
            ++found;
        }
    }
    // count includes the lines too short to use, so they are told as missing too: 5 lines with 3
    // units found report 2.
    if (found < p.count) Warn(std::to_string(p.count - found) + L(" estações não encontradas"));
    CombLinkDir = c.linkDir;
}

}  // namespace vantrel
