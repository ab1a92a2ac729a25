/*
 * Writes a whole network as a set of five CSV files and reads such a set back. For writing, the
 * tables are checked and all five texts are built in memory before the files are replaced
 * together. For reading, the main file comes first and its $Include lines queue further files;
 * each line either opens a section or is applied to the open one, filling a CsvNetworkContents.
 * The sizes given in $Net create the tables, so they must precede the rows that fill them. The
 * running network is replaced only after the whole set has been parsed.
 */
#include "network/netcsv.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <array>
#include <cfloat>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "core/busy.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "network/antenna.h"

namespace vantrel {

// Chosen anew for each save by the dialog or the stored setting; left empty by the dialog, it
// cancels the save.
std::string CsvSeparator;

namespace {

std::function<void()> g_separatorDialog;

// The position of a keyword is its Section value: FindNetKeyword returns the index and ReadFile
// uses it as the section. Both lists must keep the same order.
const std::array<const char*, 16> kKeywords = {
    "",           "$Version",   "$Map",         "$Picture",  "$Land",     "$Include",
    "$Style",     "$Coverage",  "$Net",         "$Unit",     "$System",   "$NetRole",
    "$NetSystem", "$NetAntHeight", "$NetAntAzt", "$NetAntElv"};

// The five membership sections must stay consecutive, because MembershipText loops from kNetRole
// to kNetAntElv.
enum Section : int {
    kNone = 0, kVersion = 1, kMap, kPicture, kLand, kInclude, kStyle, kCoverage, kNet, kUnit, kSystem,
    kNetRole, kNetSystem, kNetAntHeight, kNetAntAzt, kNetAntElv
};

// Most cells of one (network, unit) table a CSV set may ask for (2000 units in 2000 networks).
constexpr int64_t kMaxMatrixCells = 4'000'000;

std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Works on single bytes as Latin-1, where capitals lie 32 below their small letters: 0xC7 becomes
// 0xE7. 0xD7 is the multiplication sign in the middle of that range and stays as it is.
char LowerChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    return c;
}

std::string Lower(std::string s) {
    for (char& c : s) c = LowerChar(c);
    return s;
}

// ---- Writing ------------------------------------------------------------------------------------

std::string Hex(int32_t v) {
    static const char* digits = "0123456789ABCDEF";
    // The unsigned copy makes the right shift end at 0 for negative values as well; -1 comes out
    // as FFFFFFFF. Zero is handled apart because the loop would yield an empty string.
    auto u = static_cast<uint32_t>(v);
    if (u == 0) return "0";
    std::string out;
    while (u != 0) {
        out.insert(out.begin(), digits[u & 15]);
        u >>= 4;
    }
    return out;
}

// General number format: at most digits significant digits, no grouping, the given separator.
std::string NumberText(double v, int digits, char decimalPoint) {
    // Seven digits for a float hide the noise of its conversion to double: 0.1f gives 0.1 and not
    // 0.100000001490116. Values too large for the digits take an exponent, so 12345678 at 7 digits
    // becomes 1.234568e+07.
    std::string s = QString::number(v, 'g', digits).toStdString();
    if (decimalPoint != '.')
        for (char& c : s)
            if (c == '.') c = decimalPoint;
    return s;
}

class RowWriter {
public:
    RowWriter(char separator, char decimalPoint) : sep_(separator), dp_(decimalPoint) {}
    // One line of quoted fields joined by the separator.
    void Row(const std::vector<std::string>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) out_ += sep_;
            // Every field is quoted, so a decimal comma inside a number does not clash with a
            // comma used as separator.
            out_ += CsvQuote(fields[i]);
        }
        out_ += "\r\n";
    }
    void Line(const std::string& field) { Row({field}); }
    // Pieces of a line written as they are (already quoted, or empty cells).
    void Raw(const std::string& piece) { out_ += piece; }
    void Sep() { out_ += sep_; }
    void End() { out_ += "\r\n"; }
    std::string Single(float v) const { return NumberText(v, 7, dp_); }
    std::string Double(double v) const { return NumberText(v, 15, dp_); }
    // Gives access to the buffer itself so that the builders can move the text out at the end; the
    // writer is not used after that.
    std::string& Text() { return out_; }

private:
    char sep_, dp_;
    std::string out_;
};

std::string Whole(int64_t v) { return std::to_string(v); }

void CheckTables(const NetworkTables& t) {
    const int nets = t.NetCount(), units = t.UnitCount(), systems = t.SystemCount();
    // Tables count from 1 and keep an unused element 0, so 10 units need arrays of 11 elements.
    const auto sized = [](size_t have, int count) { return have == static_cast<size_t>(count) + 1; };
    const auto matrix = [&](const auto& m) { return m.Nets() == nets && m.Units() == units; };
    // Refuses tables whose sizes disagree, since the writers below index all of them by the same
    // counts. SerializeCsvNetwork calls this before it builds any text, and WriteCsvNetwork shows
    // the message.
    if (nets < 1 || units < 1 || systems < 1 || !matrix(t.NetRole) || !matrix(t.NetSystem) ||
        !matrix(t.NetAntHeight) || !matrix(t.NetAntAzt) || !matrix(t.NetAntElv) ||
        !sized(t.SystemAntenna.size(), systems) || !sized(t.SystemLossPerM.size(), systems) ||
        !sized(t.NetUrbanTree.size(), nets) || !sized(t.UnitIconByte.size(), units) ||
        !sized(t.UnitText.size(), units))
        throw std::runtime_error(L("As tabelas da rede estão incompletas."));
}

// Antenna height a member uses: its override, else its system's height.
float UsedAntennaHeight(const NetworkTables& t, int net, int unit) {
    // 0 stands for no override. A system number outside the table gives a height of 0 instead of a
    // read past the end.
    const float h = t.NetAntHeight(net, unit);
    if (h != 0) return h;
    const int s = t.NetSystem(net, unit);
    return s >= 1 && s <= t.SystemCount() ? t.Systems[static_cast<size_t>(s)].AntHeightM : 0.0f;
}

std::string NetworkTableText(const NetworkData& d, char sep, char dp) {
    const NetworkTables& t = d.Tables;
    RowWriter w(sep, dp);
    // The title precedes the first keyword, where the reader is in no section and skips the line.
    w.Line(AppTitle);
    w.Line("$Style");
    w.Row({"Prop mode", "Color 1", "Color 2", "Color 3"});
    w.Row({Whole(d.TwoRayMode), Hex(d.NetStyle[0]), Hex(d.NetStyle[1]), Hex(d.NetStyle[2])});
    w.Line("$Coverage");
    w.Row({"AntAzt", "Area", "Color area", "Contour", "Color contour", "D min", "D max", "Azt min", "Azt max",
           "Azt inc", "Threshold mode", "Visual color", "Sensor h", "Target h"});
    const PlotSettings& p = d.Plot;
    w.Row({w.Single(p.AntAzt), Whole(p.Area), Hex(p.ColorArea), Whole(p.Contour), Hex(p.ColorContour),
           w.Single(p.DMin), w.Single(p.DMax), w.Single(p.AztMin), w.Single(p.AztMax), w.Single(p.AztInc),
           Whole(p.ThresholdMode), Hex(p.VisualColor), w.Single(p.SensorH), w.Single(p.TargetH)});
    w.Line("$Net");
    w.Row({"Nbr nets", "Nbr units", "Nbr systems"});
    w.Row({Whole(t.NetCount()), Whole(t.UnitCount()), Whole(t.SystemCount())});
    w.Row({"Net ID", "Net name", "Visible", "Minimum fx", "Max Fx", "Refractivity", "Conductivity", "Permittivity",
           "Polarization", "Climate", "Stat. mode", "%Time", "%Location", "%Situation", "Topology", "Max Rebro",
           "%Urban or Tree"});
    for (int n = 1; n <= t.NetCount(); ++n) {
        const NetRecord& r = t.Nets[static_cast<size_t>(n)];
        // Flags is split over two columns: the visible bit here, the low byte under Topology.
        // ReadNetRow puts them together again.
        w.Row({Whole(n), r.Name, (r.Flags & NetVisibleFlag) ? "1" : "0", w.Single(r.MinFx), w.Single(r.MaxFx),
               w.Single(r.Refractivity), w.Single(r.Conductivity), w.Single(r.Permittivity), Whole(r.Polarization),
               Whole(r.Climate), Whole(r.StatMode), w.Single(r.PctTime), w.Single(r.PctLocations),
               w.Single(r.PctSituations), Whole(r.Flags & 255), Whole(r.MaxHops),
               w.Double(t.NetUrbanTree[static_cast<size_t>(n)])});
    }
    return std::move(w.Text());
}

std::string UnitTableText(const NetworkTables& t, char sep, char dp) {
    RowWriter w(sep, dp);
    w.Line(AppTitle);
    w.Line("$Unit");
    w.Row({"Unit ID", "Unit name", "Enabled", "Latitude", "Longitude", "Elevation", "Icon", "Forecolor", "Style",
           "Backcolor", "Text", "Locked"});
    for (int u = 1; u <= t.UnitCount(); ++u) {
        const UnitRecord& r = t.Units[static_cast<size_t>(u)];
        // A unit at exactly 0, 0 gets no row. Each row carries its own unit number, so a gap does
        // not renumber the units after it.
        if (r.Lat == 0 && r.Lon == 0) continue;
        // -1 has all bits set and would also disturb the icon number computed from the flags; it
        // is written as a plain 1, enabled.
        const int16_t flags = r.Flags == -1 ? int16_t{1} : r.Flags;
        const int16_t icon = IconNumber(flags, t.UnitIconByte[static_cast<size_t>(u)]);
        std::vector<std::string> f = {Whole(u),          r.Name,          Whole(flags & 1),   w.Single(r.Lat),
                                      w.Single(r.Lon),   w.Single(r.Elev), Whole(icon),        Hex(r.ForeColor),
                                      Whole(r.Style),    Hex(r.BackColor)};
        // These rows are put together piece by piece because the text field arrives already
        // quoted. Row would quote it again and double its quotation marks.
        for (size_t i = 0; i < f.size(); ++i) {
            if (i > 0) w.Sep();
            w.Raw(CsvQuote(f[i]));
        }
        w.Sep();
        w.Raw(UnitTextEscapedOf(t.UnitText[static_cast<size_t>(u)], 0));
        w.Sep();
        w.Raw(CsvQuote(Whole(r.Locked)));
        w.End();
    }
    return std::move(w.Text());
}

std::string SystemTableText(const NetworkTables& t, char sep, char dp) {
    RowWriter w(sep, dp);
    w.Line(AppTitle);
    w.Line("$System");
    w.Row({"System ID", "System name", "Tx power(W)", "Line loss(dB)", "Supplemental Line loss(dB/m)", "Antenna type",
           "Antenna gain(dBi)", "Antenna height(m)", "Rx threshold(dBm)"});
    for (int s = 1; s <= t.SystemCount(); ++s) {
        const SystemRecord& r = t.Systems[static_cast<size_t>(s)];
        std::string ant = Trim(t.SystemAntenna[static_cast<size_t>(s)]);
        // An empty antenna name is written as the isotropic pattern; ReadSystemRow does the
        // reverse and does not store that name.
        if (ant.empty()) ant = "omni.ant";
        w.Row({Whole(s), r.Name, w.Single(r.TxPowerW), w.Single(r.LineLossDb),
               w.Single(t.SystemLossPerM[static_cast<size_t>(s)]), ant, w.Single(r.AntGainDbi), w.Single(r.AntHeightM),
               w.Single(r.RxThresholdDbm)});
    }
    return std::move(w.Text());
}

std::string MembershipText(const NetworkTables& t, char sep, char dp) {
    RowWriter w(sep, dp);
    const int nets = t.NetCount(), units = t.UnitCount();
    std::vector<int> listedNets, listedUnits;
    std::vector<bool> unitListed(static_cast<size_t>(units) + 1, false);
    // Only networks with a member and units that belong to some network get a row or column, which
    // keeps the matrix small. If units 2 and 5 are the only members, the heading is Net/Unit, 2,
    // 5.
    for (int n = 1; n <= nets; ++n) {
        bool any = false;
        for (int u = 1; u <= units; ++u)
            if (t.NetRole(n, u) & 128) {
                any = true;
                unitListed[static_cast<size_t>(u)] = true;
            }
        if (any) listedNets.push_back(n);
    }
    for (int u = 1; u <= units; ++u)
        if (unitListed[static_cast<size_t>(u)]) listedUnits.push_back(u);

    w.Line(AppTitle);
    // All five sections repeat the same rows and columns. The reader takes the units of the
    // columns from the $NetRole heading alone, so the column order must not differ between
    // sections.
    for (int section = kNetRole; section <= kNetAntElv; ++section) {
        w.Line(kKeywords[static_cast<size_t>(section)]);
        std::vector<std::string> header{"Net/Unit"};
        for (int u : listedUnits) header.push_back(Whole(u));
        w.Row(header);
        for (int n : listedNets) {
            w.Raw(CsvQuote(Whole(n)));
            for (int u : listedUnits) {
                w.Sep();
                // Bit 128 of the role marks membership; the lower seven bits hold the role itself.
                const bool member = (t.NetRole(n, u) & 128) != 0;
                const int aim = t.NetAntAzt(n, u);
                switch (section) {
                    case kNetRole:
                        // Roles are written from 1 so that an empty cell can mean no member: a
                        // stored 130 is 128 + 2 and gives 3.
                        if (member) w.Raw(CsvQuote(Whole((t.NetRole(n, u) & 127) + 1)));
                        break;
                    case kNetSystem:
                        if (member) w.Raw(CsvQuote(Whole(t.NetSystem(n, u))));
                        break;
                    case kNetAntHeight:
                        // The height in use is written, so a member without an override shows its
                        // system's height.
                        if (member) w.Raw(CsvQuote(w.Single(UsedAntennaHeight(t, n, u))));
                        break;
                    case kNetAntAzt:
                    case kNetAntElv: {
                        std::string cell;
                        // A value above 10000 names the unit aimed at, and both angle sections
                        // then show it: 10007 gives U7. Otherwise the tables hold tenths of a
                        // degree, so 1234 gives 123.4.
                        if (member && aim > 10000)
                            cell = "U" + Whole(aim - 10000);
                        else if (member && aim > 0)
                            cell = w.Double((section == kNetAntAzt ? aim : t.NetAntElv(n, u)) / 10.0);
                        w.Raw(CsvQuote(cell));
                        break;
                    }
                    default:
                        break;
                }
            }
            w.End();
        }
    }
    return std::move(w.Text());
}

// ---- Reading ------------------------------------------------------------------------------------

// A set that cannot be read: the description (language text).
struct CsvError {
    // Not derived from std::exception, so ParseCsvNetwork can tell these messages from unexpected
    // failures and pass them on unchanged.
    std::string detail;
};

// Reads the files of a set one after another. Separator, field capacity, version check and member
// columns carry over from file to file, because the included files depend on what earlier ones
// set; the section and line counters start again with each file.
class CsvSetReader {
public:
    CsvSetReader(const std::string& mainPath, CsvNetworkContents& out) : mainPath_(mainPath), out_(out) {}

    void Run() {
        const std::string first = FindFileNoCase(mainPath_);
        if (!IsFile(first)) throw CsvError{L("Arquivo não encontrado: ") + PathShown(mainPath_)};
        Enlist(first);
        // Indexed and not iterated, since $Include lines append to files_ while the loop runs.
        // Enlist refuses a repeated file, which is why the loop ends.
        for (size_t i = 0; i < files_.size(); ++i) ReadFile(files_[i]);
    }

private:
    // ---- file list ----
    static std::string Identity(const std::string& path) {
        std::error_code ec;
        // Resolves links and dots, so two spellings of one file compare equal. If that fails, the
        // path itself serves as identity.
        const std::string canon = std::filesystem::canonical(path, ec).string();
        return ec || canon.empty() ? path : canon;
    }
    void Enlist(const std::string& path) {
        // A file can join the set once. The main file is enlisted first, so an include that leads
        // back to it is caught too.
        if (!seen_.insert(Identity(path)).second)
            throw CsvError{L("O arquivo ") + PathShown(path) + L(" é incluído mais de uma vez (inclusão circular).")};
        files_.push_back(path);
    }
    // A file named in "$Include" (a path as the file's text stores it): under its own path, else
    // by its name in the main file's folder.
    std::string Resolve(const std::string& fieldText) const {
        const std::string field = PathFromFileText(fieldText);
        const auto isFile = [](const std::string& p) { return IsFile(p); };
        std::string found = FindFileNoCase(field);
        if (isFile(found)) return found;
        // The fallback lets a set be read after it was moved to another folder, when the stored
        // paths no longer lead anywhere.
        const std::string name = GetPathFileName(field);
        if (name.empty()) return {};
        found = FindFileNoCase(GetPathFolder(mainPath_) + name);
        return isFile(found) ? found : std::string();
    }

    // ---- errors and fields ----
    [[noreturn]] void Fail(const std::string& detail) const {
        // Reports the line within the whole file and not within the section, so that the user can
        // find it in an editor.
        throw CsvError{detail + "\n" + L("Arquivo ") + PathShown(file_) + L(", linha ") + std::to_string(physLine_) + "."};
    }
    [[noreturn]] void Overflow(const std::string& field) const {
        Fail(L("Valor fora do intervalo do campo: ") + field);
    }
    // Fields count from 1. ReadFile keeps fields_ long enough for any index up to capacity_, and
    // callers must stay within that.
    const std::string& F(int j) const { return fields_[static_cast<size_t>(j)]; }
    static std::string Dotted(const std::string& s) {
        std::string t = s;
        CommaToDot(t);
        return t;
    }
    // With dotted false a decimal comma ends the number: "3,7" gives 3. Fields that may hold
    // fractions are therefore read dotted or converted beforehand.
    double Number(int j, bool dotted) const { return LeadingNumber(dotted ? Dotted(F(j)) : F(j)); }
    float Single(int j) const {
        const double v = Number(j, true);
        // The range is tested while the value is still a double, because converting a number
        // beyond the float range is undefined. Infinity and NaN are refused by the next test.
        if (std::isfinite(v) && std::fabs(v) > FLT_MAX) Overflow(F(j));
        if (!std::isfinite(v)) Overflow(F(j));
        return static_cast<float>(v);
    }
    int16_t WholeOf(double v, const std::string& text) const {
        try {
            // CInt reports a value outside 16 bits by an exception, which becomes a message with
            // the field's text, file and line.
            return CInt(v);
        } catch (const OverflowError&) {
            Overflow(text);
        }
    }
    int16_t Whole16(int j, bool dotted) const { return WholeOf(Number(j, dotted), F(j)); }
    int32_t Whole32(int j) const {
        try {
            return CLng(Number(j, false));
        } catch (const OverflowError&) {
            Overflow(F(j));
        }
    }
    uint8_t Byte(int j, bool dotted) const {
        const double r = RoundHalfEven(Number(j, dotted));
        // The range is tested after rounding: 255.4 rounds to 255 and passes, 255.6 rounds to 256
        // and fails. Written with a negation so that NaN fails as well.
        if (!(r >= 0 && r <= 255)) Overflow(F(j));
        return static_cast<uint8_t>(r);
    }
    uint8_t HexByte(int j) const {
        const int32_t v = HexToLong(Trim(F(j))) & 0xFFFFFF;
        // A style byte has at most two hex digits of value: FF passes, 1FF is 511 and is refused.
        if (v > 255) Overflow(F(j));
        return static_cast<uint8_t>(v);
    }
    int32_t Colour(int j) const { return HexToLong(Trim(F(j))) & 0xFFFFFF; }

    // ---- the reading loop ----
    void ReadFile(const std::string& path) {
        QFile f;
        if (!OpenBinaryIfExists(f, path)) return;  // a listed file that cannot be opened is skipped
        // Copied before any line is read: path refers to an element of files_, and an $Include
        // line may make that vector move its strings.
        file_ = path;
        // A section does not run on into the next file, so each file needs its own keyword before
        // its data.
        section_ = kNone;
        line_ = 0;
        physLine_ = 0;
        while (!f.atEnd()) {
            const int c = ReadDelimitedLine(f, fields_, 1, capacity_, sepCode_);
            // A short line may leave fewer fields than the section expects; the padding keeps F
            // valid for every field up to the capacity.
            fields_.resize(std::max<size_t>(fields_.size(), static_cast<size_t>(capacity_) + 1));
            ++physLine_;
            ++line_;
            const std::string key = Lower(Trim(F(1)));
            const int k = FindNetKeyword(key);
            if (k >= 1) {
                // Until a $Version section has been accepted no other section may open, which
                // stops an ordinary CSV file from being read as a network. One $Version serves the
                // whole set, so included files need none.
                if (k > 1 && !versionSeen_)
                    Fail(L("O arquivo não é uma rede CSV: falta a seção $Version antes de ") + kKeywords[static_cast<size_t>(k)] +
                         ".");
                section_ = k;
                line_ = 0;
                record_ = 0;
            } else {
                // For a data row the first field is the record number. Headings such as "Net ID"
                // give 0, and the row sections skip records below 1.
                const double r = RoundHalfEven(LeadingNumber(key));
                // The limits keep the conversion to an integer defined for huge numbers; a clamped
                // value still fails the later checks against the table sizes.
                record_ = r > 1e9 ? int64_t{1'000'000'000} : r < -1e9 ? int64_t{-1'000'000'000} : static_cast<int64_t>(r);
            }
            // Called for the keyword line as well, with line_ at 0: many sections set there how
            // many fields the following lines may have.
            Apply(c, key);
        }
        f.close();
    }

    void Apply(int c, const std::string& key) {
        NetworkTables& t = out_.data.Tables;
        switch (section_) {
            case kNone:
                return;
            case kVersion:
                if (line_ == 1) {
                    if (static_cast<float>(LeadingNumber(key)) != 4000.0f)
                        Fail(L("Versão de rede CSV não suportada: ") + F(1));
                    versionSeen_ = true;
                } else if (line_ == 2) {
                    // The new separator applies from the next line on. Anything other than ";"
                    // means a comma.
                    sepCode_ = key == ";" ? sep::Semicolon : sep::Comma;
                }
                return;
            case kMap:
                // An empty line counts here: it sets an empty map name, whereas an absent $Map
                // section leaves the optional unset and the current name in place.
                if (line_ == 1) out_.mapFileName = PathFromFileText(F(1));
                return;
            case kPicture:
                if (line_ >= 1 && !key.empty()) out_.pictures.push_back(PathFromFileText(Trim(F(1))));
                return;
            case kLand:
                if (line_ >= 1 && !key.empty()) out_.landHeightPath = PathFromFileText(F(1));
                return;
            case kInclude:
                if (line_ >= 1 && !key.empty()) {
                    // The file found is only queued and is read after the current one is finished.
                    // A name that leads to no file is passed over.
                    const std::string found = Resolve(Trim(F(1)));
                    if (!found.empty()) Enlist(found);
                }
                return;
            case kStyle:
                if (line_ == 0) capacity_ = 4;
                // An incomplete or absent row changes nothing, and the values copied from the
                // starting network remain. $Coverage works the same way.
                if (line_ == 2 && c >= 4) {
                    out_.data.TwoRayMode = Whole32(1);
                    for (int i = 0; i < 3; ++i) out_.data.NetStyle[static_cast<size_t>(i)] = HexByte(2 + i);
                }
                return;
            case kCoverage:
                if (line_ == 0) capacity_ = 14;
                if (line_ == 2 && c >= 14) ReadCoverage();
                return;
            case kNet:
                if (line_ == 0) capacity_ = 3;
                if (line_ == 2) ReadSizes(c);
                if (line_ >= 3 && record_ >= 1 && c >= 17) ReadNetRow(t);
                return;
            case kUnit:
                if (line_ == 0) capacity_ = 12;
                if (line_ >= 1 && record_ >= 1 && c >= 12) ReadUnitRow(t);
                return;
            case kSystem:
                if (line_ == 0) capacity_ = 9;
                if (line_ >= 1 && record_ >= 1 && c >= 9) ReadSystemRow(t);
                return;
            case kNetRole:
                if (line_ == 0) {
                    // One field for the network number and one for each unit of the tables; the
                    // heading may reduce this.
                    capacity_ = t.UnitCount() + 1;
                    columnUnit_.clear();
                    lastColumn_ = 0;
                } else if (line_ == 1) {
                    ReadMemberHeader(t, c);
                }
                [[fallthrough]];
            case kNetSystem:
            case kNetAntHeight:
            case kNetAntAzt:
            case kNetAntElv:
                // Without a $NetRole heading lastColumn_ stays 0 and all membership rows are
                // skipped. A row that ends before the last unit column is skipped whole.
                if (line_ >= 2 && lastColumn_ >= 2 && record_ >= 1 && c >= lastColumn_) ReadMemberRow(t);
                return;
            default:
                return;
        }
    }

    void ReadCoverage() {
        // The decimal commas are converted in place, so the whole-number fields, which are read
        // undotted, accept them too.
        for (int j = 1; j <= 14; ++j) CommaToDot(fields_[static_cast<size_t>(j)]);
        PlotSettings& p = out_.data.Plot;
        p.AntAzt = Single(1);
        p.Area = Whole16(2, false);
        p.ColorArea = Colour(3);
        p.Contour = Whole16(4, false);
        p.ColorContour = Colour(5);
        p.DMin = Single(6);
        p.DMax = Single(7);
        p.AztMin = Single(8);
        p.AztMax = Single(9);
        p.AztInc = Single(10);
        p.ThresholdMode = Whole16(11, false);
        p.VisualColor = Colour(12);
        p.SensorH = Single(13);
        p.TargetH = Single(14);
    }

    void ReadSizes(int c) {
        if (c < 3) Fail(L("Linha de tamanhos da seção $Net incompleta."));
        // The first size arrives through record_, which can reach 1e9, so it gets the 16-bit limit
        // that Whole16 applies to the other two.
        if (record_ > 32767 || record_ < -32768) Overflow(F(1));
        const int nets = static_cast<int>(record_);
        const int units = Whole16(2, false), systems = Whole16(3, false);
        if (nets < 1 || units < 1 || systems < 1)
            Fail(L("Número de redes, estações ou sistemas inválido (") + std::to_string(nets) + ", " +
                 std::to_string(units) + ", " + std::to_string(systems) + ").");
        // Limits the memory that a damaged sizes line can ask for, before anything is allocated:
        // 2000 by 2000 is just accepted, 3000 by 1500 is 4.5 million cells and is refused.
        if (static_cast<int64_t>(nets) * units > kMaxMatrixCells)
            Fail(L("A rede é grande demais (") + std::to_string(nets) + L(" redes, ") + std::to_string(units) +
                 L(" estações)."));
        // Replaces the tables completely, including rows read earlier, so data for units or
        // systems has to follow this line.
        out_.data.Tables = MakeNetTables(nets, units, systems);
        capacity_ = 17;
    }

    void CheckRecord(int count, const std::string& what) const {
        // Must run before the record number is used as an index. Element 0 is unused, so the valid
        // range is 1 to count.
        if (record_ < 1 || record_ > count)
            Fail(what + " " + std::to_string(record_) + L(" fora da tabela (1 a ") + std::to_string(count) + ").");
    }

    void ReadNetRow(NetworkTables& t) {
        CheckRecord(t.NetCount(), L("Rede"));
        // Starts at field 4 so that a comma in the network's name is kept.
        for (int j = 4; j <= 17; ++j) CommaToDot(fields_[static_cast<size_t>(j)]);
        NetRecord& r = t.Nets[static_cast<size_t>(record_)];
        r.Name = FixedWidthText(F(2), NetNameWidth);
        r.Flags = Number(3, false) > 0 ? NetVisibleFlag : int16_t{0};
        r.MinFx = Single(4);
        r.MaxFx = Single(5);
        r.Refractivity = Single(6);
        r.Conductivity = Single(7);
        r.Permittivity = Single(8);
        r.Polarization = Whole16(9, false);
        r.Climate = Whole16(10, false);
        r.StatMode = Whole16(11, false);
        r.PctTime = Single(12);
        r.PctLocations = Single(13);
        r.PctSituations = Single(14);
        // Adds the topology byte to the visible bit set above. The sum is the same as joining the
        // bits as long as NetVisibleFlag lies outside the low byte.
        r.Flags = static_cast<int16_t>(r.Flags + (Whole16(15, false) & 255));
        r.MaxHops = Whole16(16, false);
        // Kept as a double, so there is no float limit to test, only that the value is finite.
        const double urban = Number(17, false);
        if (!std::isfinite(urban)) Overflow(F(17));
        t.NetUrbanTree[static_cast<size_t>(record_)] = urban;
    }

    void ReadUnitRow(NetworkTables& t) {
        CheckRecord(t.UnitCount(), L("Estação"));
        // Only latitude, longitude and elevation are converted; the commas in the unit's name and
        // text belong to the user.
        for (int j = 4; j <= 6; ++j) CommaToDot(fields_[static_cast<size_t>(j)]);
        const auto u = static_cast<size_t>(record_);
        UnitRecord& r = t.Units[u];
        r.Name = FixedWidthText(F(2), UnitNameWidth);
        r.Flags = Whole16(3, false);
        r.Lat = Single(4);
        r.Lon = Single(5);
        r.Elev = Single(6);
        // The icon number is encoded with the help of Flags, so the flags must have been read
        // before this call.
        EncodeIconNumber(Whole16(7, false), r.Flags, t.UnitIconByte[u]);
        r.ForeColor = Colour(8);
        r.Style = Byte(9, false);
        r.BackColor = Colour(10);
        t.UnitText[u] = F(11);
        r.Locked = Byte(12, false);
    }

    void ReadSystemRow(NetworkTables& t) {
        CheckRecord(t.SystemCount(), L("Sistema"));
        // Field 6 is a file name: its commas stay.
        for (int j = 3; j <= 9; ++j)
            if (j != 6) CommaToDot(fields_[static_cast<size_t>(j)]);
        const auto s = static_cast<size_t>(record_);
        SystemRecord& r = t.Systems[s];
        r.Name = FixedWidthText(F(2), SystemNameWidth);
        r.TxPowerW = Single(3);
        r.LineLossDb = Single(4);
        t.SystemLossPerM[s] = Single(5);
        const std::string ant = Trim(F(6));
        // For the isotropic name the entry stays as MakeNetTables made it, the counterpart of what
        // SystemTableText writes.
        if (Lower(ant) != "omni.ant") t.SystemAntenna[s] = ant;
        r.AntGainDbi = Single(7);
        r.AntHeightM = Single(8);
        r.RxThresholdDbm = Single(9);
    }

    // Header of "$NetRole": which unit each column holds. A column whose header is empty or not a
    // positive number holds no unit, and the columns after it keep their own units.
    void ReadMemberHeader(const NetworkTables& t, int c) {
        const int units = t.UnitCount();
        // Sized by the fields actually present, with 0 for a column without a unit.
        columnUnit_.assign(static_cast<size_t>(std::max(c, 1)) + 1, 0);
        for (int j = 2; j <= std::min(units + 1, c); ++j) {
            // With the heading Net/Unit, 2, empty, 5 the columns 2 and 4 get units 2 and 5, column
            // 3 gets none, and lastColumn_ becomes 4.
            const double v = RoundHalfEven(Number(j, false));
            if (v >= 1) {
                if (v > units)
                    Fail(L("A coluna ") + std::to_string(j) + L(" do cabeçalho nomeia a estação ") + Trim(F(j)) +
                         L(", que não existe."));
                columnUnit_[static_cast<size_t>(j)] = static_cast<int>(v);
                lastColumn_ = j;
            }
        }
        // Rows need no fields beyond the last unit column, so the capacity shrinks to it.
        if (lastColumn_ >= 2) capacity_ = lastColumn_;
    }

    void ReadMemberRow(NetworkTables& t) {
        if (record_ > t.NetCount())
            Fail(L("Rede ") + std::to_string(record_) + L(" inexistente (a rede tem ") + std::to_string(t.NetCount()) +
                 L(" redes)."));
        const int net = static_cast<int>(record_);
        for (int j = 2; j <= lastColumn_; ++j) {
            const int unit = columnUnit_[static_cast<size_t>(j)];
            if (unit < 1) continue;
            const std::string& cell = F(j);
            switch (section_) {
                case kNetRole: {
                    const int16_t v = Whole16(j, false);
                    // The reverse of the writer: 3 gives 128 + 2 = 130. Empty cells and values
                    // below 1 leave the unit outside the network.
                    if (v >= 1) t.NetRole(net, unit) = static_cast<uint8_t>(128 + ((v - 1) & 127));
                    break;
                }
                case kNetSystem: {
                    const int16_t v = Whole16(j, false);
                    if (v >= 1) {
                        // Other code uses this number as an index into the systems, so an unknown
                        // system stops the reading here.
                        if (v > t.SystemCount())
                            Fail(L("A estação ") + std::to_string(unit) + L(" usa na rede ") + std::to_string(net) +
                                 L(" o sistema ") + std::to_string(v) + L(", que não existe."));
                        t.NetSystem(net, unit) = v;
                    }
                    break;
                }
                case kNetAntHeight: {
                    const double h = LeadingNumber(Dotted(Trim(cell)));
                    // An empty cell, 0 or a negative height leaves the member without an override.
                    if (h > 0) {
                        if (h > FLT_MAX) Overflow(cell);
                        t.NetAntHeight(net, unit) = static_cast<float>(h);
                    }
                    break;
                }
                case kNetAntAzt: {
                    const std::string s = Dotted(Trim(cell));
                    if (s.empty()) break;
                    if (s[0] == 'u' || s[0] == 'U') {
                        // "U7" is stored as 10007. The sum has to fit 16 bits, so 22767 is the
                        // highest unit number that can be aimed at.
                        const int32_t target = WholeOf(LeadingNumber(s.substr(1)), cell) + 10000;
                        if (target > 32767) Overflow(cell);
                        t.NetAntAzt(net, unit) = static_cast<int16_t>(target);
                    } else {
                        // Degrees become tenths of a degree: 123.4 is stored as 1234.
                        t.NetAntAzt(net, unit) = WholeOf(LeadingNumber(s) * 10, cell);
                    }
                    break;
                }
                case kNetAntElv: {
                    const std::string s = Dotted(Trim(cell));
                    // A cell with U has no tilt of its own; the target unit was already taken from
                    // $NetAntAzt.
                    if (!s.empty() && s[0] != 'u' && s[0] != 'U')
                        t.NetAntElv(net, unit) = WholeOf(LeadingNumber(s) * 10, cell);
                    break;
                }
                default:
                    break;
            }
        }
    }

    std::string mainPath_;
    CsvNetworkContents& out_;
    std::vector<std::string> files_;
    std::set<std::string> seen_;
    // For the whole set.
    int capacity_ = 1;
    int sepCode_ = sep::Comma;
    bool versionSeen_ = false;
    std::vector<int> columnUnit_;  // unit of each field of a membership row, 0 none
    int lastColumn_ = 0;           // last field that holds a unit
    // For one file.
    std::string file_;
    int section_ = kNone;
    int64_t line_ = 0;      // lines since the section's keyword
    int64_t physLine_ = 0;  // lines of the file
    int64_t record_ = 0;
    std::vector<std::string> fields_;
};

}  // namespace

void SetCsvSeparatorDialog(std::function<void()> dialog) { g_separatorDialog = std::move(dialog); }

// Drops outer spaces and doubles inner quotation marks: a "b" becomes "a ""b""". Blank text gives
// a pair of quotation marks, never a missing field.
std::string CsvQuote(std::string_view text) {
    const size_t b = text.find_first_not_of(' ');
    std::string out = "\"";
    if (b != std::string_view::npos) {
        const size_t e = text.find_last_not_of(' ');
        for (char c : text.substr(b, e - b + 1)) {
            if (c == '"') out += '"';
            out += c;
        }
    }
    out += '"';
    return out;
}

// Keeps the text on one line of the file: each carriage return becomes the two characters \n, or a
// real line break in mode 2. Line feeds and other control characters are dropped, so a CR LF pair
// gives one mark. Mode 0 adds the CSV quoting.
std::string UnitTextEscapedOf(std::string_view text, int16_t mode) {
    const size_t b = text.find_first_not_of(' ');
    std::string out;
    if (b != std::string_view::npos) {
        const size_t e = text.find_last_not_of(' ');
        for (char c : text.substr(b, e - b + 1)) {
            const auto u = static_cast<unsigned char>(c);
            if (u >= 32)
                out += c;
            else if (c == '\r')
                out += mode == 2 ? "\r\n" : "\\n";
        }
    }
    return mode == 0 ? CsvQuote(out) : out;
}

std::string UnitTextEscaped(int16_t unit, int16_t mode) {
    const bool inTable = unit >= 1 && static_cast<size_t>(unit) < UnitText.size();
    return UnitTextEscapedOf(inTable ? UnitText[static_cast<size_t>(unit)] : std::string(), mode);
}

std::string NetKeyword(int16_t n) {
    if (n < 1 || n > 15) return {};
    return kKeywords[static_cast<size_t>(n)];
}

int16_t FindNetKeyword(std::string_view text) {
    // The first character must be the dollar sign itself, so leading blanks are for the caller to
    // remove; trailing ones are trimmed here.
    if (text.empty() || text[0] != '$') return 0;
    const std::string key = Lower(Trim(text));
    for (int16_t n = 1; n <= 15; ++n)
        if (key == Lower(kKeywords[static_cast<size_t>(n)])) return n;
    return 0;
}

char CsvDecimalPoint() { return RegionalLocale().decimalPoint() == QStringLiteral(",") ? ',' : '.'; }

CsvNetworkFiles SerializeCsvNetwork(const NetworkData& data, const CsvNetworkExtras& extras,
                                    const std::string& mainPath, char separator, char decimalPoint) {
    const NetworkTables& t = data.Tables;
    CheckTables(t);
    CsvNetworkFiles files;
    // Cuts four characters, the length of ".csv": net.csv leads to net_Unit.csv and its siblings.
    // A shorter path is used whole.
    const std::string base = mainPath.size() >= 4 ? mainPath.substr(0, mainPath.size() - 4) : mainPath;
    files.mainPath = mainPath;
    files.networkPath = base + "_Network.csv";
    files.unitPath = base + "_Unit.csv";
    files.systemPath = base + "_System.csv";
    files.netDataPath = base + "_NetData.csv";

    RowWriter m(separator, decimalPoint);
    m.Line(AppTitle);
    m.Line("$Version");
    m.Line("4000");
    m.Line(std::string(1, separator));
    // Paths go into the file as its text; one that text cannot hold refuses the save.
    const auto text = [&mainPath](const std::string& path) { return StoredPathText(path, mainPath); };
    m.Line("$Map");
    m.Line(text(extras.mapFileName));
    m.Line("$Picture");
    for (const std::string& p : extras.pictures)
        if (!Trim(p).empty()) m.Line(text(p));
    m.Line("$Land");
    m.Line(text(extras.landHeightPath));
    m.Line("$Include");
    // The order matters: the reader queues the files as listed, and the network file must come
    // first because its $Net section creates the tables that the other three fill.
    m.Line(text(files.networkPath));
    m.Line(text(files.unitPath));
    m.Line(text(files.systemPath));
    m.Line(text(files.netDataPath));
    files.main = std::move(m.Text());
    files.network = NetworkTableText(data, separator, decimalPoint);
    files.unit = UnitTableText(t, separator, decimalPoint);
    files.system = SystemTableText(t, separator, decimalPoint);
    files.netData = MembershipText(t, separator, decimalPoint);
    return files;
}

CsvWriteResult WriteCsvNetwork(const std::string& path) {
    if (g_separatorDialog)
        g_separatorDialog();
    else
        CsvSeparator = GetSettingValue("NetSaveType", ",");
    // No separator means that the user left the dialog without a choice; nothing has been built or
    // written at this point.
    if (CsvSeparator.empty()) {
        BusyState = 0;
        return CsvWriteResult::Cancelled;
    }
    const char separator = CsvSeparator == ";" ? ';' : ',';
    DoEvents();

    CsvNetworkFiles files;
    // Incomplete tables or a path that cannot be stored end the save here, while the old files are
    // still untouched.
    try {
        CsvNetworkExtras extras;
        extras.mapFileName = NetHost().MapFileName();
        extras.pictures = NetHost().OpenPictureFiles();
        extras.landHeightPath = NetHost().LandHeightPath();
        files = SerializeCsvNetwork(TheNetwork, extras, path, separator, CsvDecimalPoint());
    } catch (const std::exception& e) {
        LangMsgBox(e.what(), mb::Critical);
        return CsvWriteResult::Failed;
    }
    // The five files replace the old set together: a failure on any leaves the old set as it was.
    std::string error;
    if (!WriteFilesWhole({{files.mainPath, files.main},
                          {files.networkPath, files.network},
                          {files.unitPath, files.unit},
                          {files.systemPath, files.system},
                          {files.netDataPath, files.netData}},
                         error)) {
        LangMsgBox(error, mb::Critical);
        return CsvWriteResult::Failed;
    }
    // Set only after all files are written, so a failed save leaves the network under its former
    // name.
    NetFileName = (path.size() >= 4 ? path.substr(0, path.size() - 4) : path) + ".csv";
    return CsvWriteResult::Written;
}

bool ParseCsvNetwork(const std::string& path, const NetworkData& start, CsvNetworkContents& out,
                     std::string& error) {
    out = CsvNetworkContents{};
    // Reading starts from a copy of the given network, so sections that the set lacks keep their
    // present values.
    out.data = start;
    try {
        CsvSetReader reader(path, out);
        reader.Run();
    } catch (const CsvError& e) {
        error = e.detail;
        return false;
    } catch (const std::exception&) {
        // Failures without a message of their own, such as a lack of memory, get this general
        // text.
        error = L("Erro ao ler a rede CSV ") + PathShown(path);
        return false;
    }
    return true;
}

bool ReadCsvNetwork(const std::string& path, std::vector<std::string>& pictures) {
    CsvNetworkContents c;
    std::string error;
    // Parses into a local copy; on failure the running network and the caller's picture list stay
    // as they were.
    if (!ParseCsvNetwork(path, TheNetwork, c, error)) {
        LangMsgBox(L("Impossível ler a rede CSV ") + PathShown(path) + "\n" + error, mb::Critical);
        return false;
    }
    InstallNetwork(std::move(c.data));
    if (c.mapFileName) NetHost().SetMapFileName(*c.mapFileName);
    if (c.landHeightPath && !c.landHeightPath->empty()) {
        const std::string found = FindFileNoCase(*c.landHeightPath);
        // The stored folder may not exist on this computer; the current height path is then kept.
        if (IsFile(found)) NetHost().UseLandHeightPath(found);
    }
    pictures = std::move(c.pictures);
    return true;
}

}  // namespace vantrel
