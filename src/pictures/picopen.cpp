/*
 * Finds a picture file, picks or creates its window, and fills the window from the text files
 * beside the image. OpenPicture drives this: the side-file readers collect fields through
 * FieldReader into a SideFileValues, SideFileCornerRefusal judges the corners, and
 * ApplySideFileValues copies the result into the window. Layout, showing and the signal layer come
 * after that, in this order. The readers keep whatever they got before a bad field, so the flags
 * in SideFileValues tell which parts can be used.
 */
#include "pictures/picopen.h"

#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QString>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/settings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictures/frmPic.h"
#include "pictures/piclayout.h"

namespace vantrel {

int16_t NewPictureCount = 0;

namespace {

// Largest side file read, bytes.
constexpr qint64 kSideFileLimit = 1 << 20;

// Reads side-file fields the way the old sequential text input did: numbers separated by commas,
// blanks or line ends; whole lines; quoted text fields.
class FieldReader {
public:
    explicit FieldReader(std::string text) : s_(std::move(text)) {}

    // Returns the rest of the current line without its CR LF or LF. A last line with no line end
    // still counts; false means the text is used up.
    bool Line(std::string& out) {
        if (i_ >= s_.size()) return false;
        const size_t lf = s_.find('\n', i_);
        const size_t end = lf == std::string::npos ? s_.size() : lf;
        out = s_.substr(i_, end - i_);
        if (!out.empty() && out.back() == '\r') out.pop_back();
        i_ = lf == std::string::npos ? s_.size() : lf + 1;
        return true;
    }

    // Skips any run of separators, blank lines included, then takes characters up to the next one.
    // The whole token must be a number, so "12abc" fails. On failure out keeps its old value, but
    // the position has already moved past the token.
    bool Number(float& out) {
        SkipSeparators();
        if (i_ >= s_.size()) return false;
        const size_t start = i_;
        while (i_ < s_.size() && !IsSeparator(s_[i_])) ++i_;
        std::string token = s_.substr(start, i_ - start);
        // std::from_chars accepts a leading minus but no plus, so "+5" is read as "5".
        if (!token.empty() && token[0] == '+') token.erase(0, 1);
        double v = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        // A value no single float holds is no number here (converted it would become infinite).
        if (ec != std::errc() || ptr != token.data() + token.size() || !(std::fabs(v) <= std::numeric_limits<float>::max()))
            return false;
        out = static_cast<float>(v);
        EndField();
        return true;
    }

    // A quoted field may hold commas and blanks; without a closing quote it runs to the end of the
    // text. An unquoted one ends at a comma or line end and loses its trailing blanks.
    bool Text(std::string& out) {
        SkipSeparators();
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '"') {
            const size_t close = s_.find('"', i_ + 1);
            const size_t end = close == std::string::npos ? s_.size() : close;
            out = s_.substr(i_ + 1, end - i_ - 1);
            i_ = close == std::string::npos ? s_.size() : close + 1;
        } else {
            const size_t start = i_;
            while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '\r' && s_[i_] != '\n') ++i_;
            out = s_.substr(start, i_ - start);
            while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
        }
        EndField();
        return true;
    }

private:
    static bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    void SkipSeparators() {
        while (i_ < s_.size() && IsSeparator(s_[i_])) ++i_;
    }
    // Consumes the blanks after a field and its one delimiter (a comma or a line end).
    void EndField() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
        // Just one delimiter is taken, so that Line can follow Number: after "10\r\n\r\n" the next
        // Line returns the empty line instead of skipping it.
        if (i_ >= s_.size()) return;
        if (s_[i_] == ',') {
            ++i_;
        } else if (s_[i_] == '\r') {
            ++i_;
            if (i_ < s_.size() && s_[i_] == '\n') ++i_;
        } else if (s_[i_] == '\n') {
            ++i_;
        }
    }
    std::string s_;
    size_t i_ = 0;
};

// Takes at most kSideFileLimit bytes; a longer file is cut there without an error. err may be null
// and is set only when opening fails.
bool ReadSmallFile(const std::string& path, std::string& out, int* err) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) {
        if (err) *err = f.exists() ? EACCES : ENOENT;
        return false;
    }
    const QByteArray b = f.read(kSideFileLimit);
    out.assign(b.constData(), size_t(b.size()));
    return true;
}

// Rounds, then holds the result in the int16_t range, as casting a double outside it is undefined.
// The negated comparison also catches NaN, which becomes -32768.
int16_t ClampedRound(double v) {
    const double r = RoundHalfEven(v);
    if (!(r >= -32768.0)) return -32768;
    if (r > 32767.0) return 32767;
    return static_cast<int16_t>(r);
}
// As ClampedRound, for 0 to 255: 2.5 gives 2, 300 gives 255, and NaN gives 0.
uint8_t ByteRound(float v) {
    const double r = RoundHalfEven(v);
    if (!(r >= 0.0)) return 0;
    if (r > 255.0) return 255;
    return static_cast<uint8_t>(r);
}

// The hourglass for the time of a call.
struct BusyPointer {
    // Qt stacks override cursors, so each one set here needs its restore in the destructor, on
    // every way out of the caller. Without a GUI application neither call is made.
    BusyPointer() {
        if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() {
        if (qGuiApp) QGuiApplication::restoreOverrideCursor();
    }
};

bool SamePath(const std::string& a, const std::string& b) {
    return QString::compare(PathToQ(a), PathToQ(b), Qt::CaseInsensitive) == 0;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

}  // namespace

namespace {
// The altitude scale after a kind-1 side file's object folder: "Color File", scale mode, banding,
// 11 levels, 12 hexadecimal colours, the contour interval. Taken only when all of it reads.
void ReadMapScaleLines(FieldReader& r, SideFileValues& v) {
    std::string line;
    if (!r.Line(line) || LowerAscii(TrimText(line)) != "color file") return;
    MapScaleValues s;
    // Reads one line as a whole number. The character test comes first because Val alone would not
    // show that a line holds other text; the range test keeps the cast defined.
    const auto whole = [&r, &line](int16_t& out) {
        if (!r.Line(line)) return false;
        const std::string t = TrimText(line);
        if (t.empty() || t.find_first_not_of("-0123456789") != std::string::npos) return false;
        const double n = Val(t);
        if (n < INT16_MIN || n > INT16_MAX) return false;
        out = static_cast<int16_t>(n);
        return true;
    };
    if (!whole(s.scale) || !whole(s.bands)) return;
    for (int16_t& level : s.levels)
        if (!whole(level)) return;
    for (int32_t& colour : s.colors) {
        if (!r.Line(line)) return;
        const std::string t = TrimText(line);
        // Eight digits at most keep the value within 32 bits and the character test keeps
        // std::stoul from throwing. "FF8000" gives 16744448.
        if (t.empty() || t.size() > 8 || t.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return;
        colour = static_cast<int32_t>(std::stoul(t, nullptr, 16));
    }
    float interval = 0;
    if (!r.Number(interval)) return;
    s.contourInterval = interval;
    v.mapScale = s;
    v.hasMapScale = true;
}
}  // namespace

// The fields have no names, so the order of reads is the file format and must match what
// DatSideText writes: kind, four longitude and latitude pairs, Source, then the parameters by
// kind.
bool ReadDatSideFile(const std::string& path, SideFileValues& v) {
    std::string text;
    if (!ReadSmallFile(path, text, nullptr)) return false;
    FieldReader r(text);
    std::string first;
    if (!r.Line(first)) return true;
    v.kind = ClampedRound(Val(first));
    for (int c = 0; c < 4; ++c) {
        if (!r.Number(v.lon[c])) return true;
        if (!r.Number(v.lat[c])) return true;
    }
    // Set only after all eight numbers were read; an earlier return leaves it false, and
    // SideFileCornerRefusal then rejects the corners of kinds that need them.
    v.cornersWhole = true;
    std::string source;
    // The last latitude's line end is already consumed, so this reads the line after it, even when
    // that is an empty Source.
    if (!r.Line(source)) return true;
    v.source = source;
    v.hasSource = true;
    if (v.kind != 1 && v.kind != 3) return true;
    for (float& p : v.params)
        if (!r.Number(p)) return true;
    std::string folder;
    if (!r.Text(folder)) return true;
    v.objectFolder = folder;
    if (v.kind == 1) ReadMapScaleLines(r, v);
    return true;
}

// Two opposite corners are spread over four: 0 and 1 share y1, 2 and 3 share y3, 0 and 3 share x1,
// 1 and 2 share x3. Longitudes change sign, so x1 = 46 becomes -46.
bool ReadAdrSideFile(const std::string& path, SideFileValues& v) {
    std::string text;
    if (!ReadSmallFile(path, text, nullptr)) return false;
    FieldReader r(text);
    std::string source;
    if (!r.Line(source)) return true;
    v.source = source;
    v.hasSource = true;
    float x1 = 0, y1 = 0, x3 = 0, y3 = 0;
    if (!r.Number(x1) || !r.Number(y1)) return true;
    // When the second corner is missing, its places stay 0 and cornersWhole stays false, so the
    // zeros are not taken for a real position.
    const bool second = r.Number(x3) && r.Number(y3);
    v.cornersWhole = second;
    v.lon[0] = -x1;
    v.lat[0] = y1;
    v.lat[1] = y1;
    v.lon[3] = -x1;
    if (second) {
        v.lon[1] = -x3;
        v.lon[2] = -x3;
        v.lat[2] = y3;
        v.lat[3] = y3;
    }
    return true;
}

std::string SideFileCornerRefusal(int kind, const SideFileValues& v) {
    if (kind != pictype::Map && kind != pictype::FourCorners) return "";
    // Corners missing or written as no number (nan, a word) are none, whatever was read before.
    if (!v.cornersWhole) return CornerFaultText(CornerFault::NotNumbers);
    // CornerArray is filled from index 1, while the side-file arrays start at 0.
    CornerArray lats{}, lons{};
    for (size_t c = 0; c < 4; ++c) {
        lons[c + 1] = v.lon[c];
        lats[c + 1] = v.lat[c];
    }
    return CornerFaultText(CornerGeometryFault(kind, lats, lons));
}

// Corners are copied for every kind, so values never read reset the picture's corners to 0. The
// parameters go only to kinds 1 and 3.
void ApplySideFileValues(PictureMembers& p, const SideFileValues& v) {
    if (p.Pictype < 0) p.Pictype = 1;
    if (v.hasSource) p.Source = v.source;
    p.lon1 = v.lon[0];
    p.lat1 = v.lat[0];
    p.lon2 = v.lon[1];
    p.lat2 = v.lat[1];
    p.lon3 = v.lon[2];
    p.lat3 = v.lat[2];
    p.lon4 = v.lon[3];
    p.lat4 = v.lat[3];
    // The same twelve places mean different members for each kind, in the order DatSideText writes
    // them; a change there must be made here too.
    const float* q = v.params;
    if (p.Pictype == 1) {
        p.Mapmode = ClampedRound(q[0]);
        p.maxx = q[1];
        p.minx = q[2];
        p.light = q[3];
        p.con = q[4];
        p.bri = q[5];
        p.c1 = ByteRound(q[6]);
        p.adjust = ByteRound(q[7]);
        p.city = ByteRound(q[8]);
        p.hmin = q[9];
        p.hmax = q[10];
        p.hmoy = q[11];
        p.ObjDrive = PathFromFileText(v.objectFolder);  // the side file's text
        // Assigned even when false, so a reused window does not keep the scale of the file it
        // showed before.
        p.mapScaleKept = v.hasMapScale;
        if (v.hasMapScale) p.mapScale = v.mapScale;
    } else if (p.Pictype == 3) {
        p.amplx = q[0];
        p.phi = q[1];
        p.theta = q[2];
        p.disto = q[3];
        p.aper = q[4];
        p.size = q[5];
        p.ofx = q[6];
        p.ofy = q[7];
        p.w3 = q[8];
        p.h3 = q[9];
        p.q3 = q[10];
        p.hmoy = q[11];
    }
}

// Steps depend on each other: the path is settled before open windows are compared with it,
// Pictype is final before the values are applied, and these are in place before layout. A new
// window starts with a default Source, which a side file's Source replaces.
frmPic* OpenPicture(const std::string& givenPath, int16_t kind, bool hidden) {
    std::string path = givenPath;
    if (!path.empty()) {
        if (path.back() == '"') path.pop_back();
        if (!path.empty() && path.front() == '"') path.erase(0, 1);
        path = Trimmed(path);
    }
    if (!path.empty()) {
        // Paths from files may use "\"; names are found without regard to case, and the path
        // keeps the case the file has on disk.
        const std::string asGiven = NormalizePath(path);
        const std::string name = GetPathFileName(asGiven);
        // Searched in order: the path as given, the bare name in the folder of the host's net
        // file, then in the program folder. The first hit wins.
        std::string found = FindFileNoCase(asGiven);
        if (found.empty()) {
            const std::string netFolder =
                GetPictureHost() ? GetPathFolder(NormalizePath(GetPictureHost()->NetFileName())) : std::string();
            if (!netFolder.empty()) found = FindFileNoCase(netFolder + name);
        }
        if (found.empty()) found = FindFileNoCase(ProgramFolder() + name);
        if (found.empty()) {
            // A negative kind needs no file, so the bare name goes on as the window's name.
            if (kind >= 0) return nullptr;
            path = name;
        } else {
            path = AbsolutePath(found);  // the window's name outlives the current folder
        }
    }

    BusyPointer hourglass;
    frmPic* win = nullptr;
    bool isNew = false;
    if (!path.empty()) {
        for (frmPic* w : PictureWindows()) {
            // The world map window is passed over, so it is never reused for a file, even one with
            // the same name.
            if (w->Caption() == WorldMapTitle()) continue;
            if (SamePath(Trimmed(w->filename), path)) {
                win = w;
                break;
            }
        }
    } else {
        // With PicExt unset and the text untranslated, the first such picture is "Imagem1.bmp".
        // The number grows with each call, so names do not repeat while it stays in range.
        ++NewPictureCount;
        path = L("Imagem") + std::to_string(NewPictureCount) + "." + GetSettingValue("PicExt", "bmp");
        isNew = true;
    }
    if (!win) {
        win = new frmPic();
        win->Source = L("Imagem personalizada");
    }
    win->Pictype = kind;
    win->filename = path;
    win->SetCaption("..\\" + PathShown(GetPathFileName(path)));

    SideFileValues values;
    std::string base;
    // base stays empty on this path, so neither side files nor a signal file are looked for.
    if (kind < 0 || isNew) {
        win->PicLoad("");
    } else {
        // The extension is the last four characters less a leading dot: "a.bmp" gives "bmp" and
        // "a.jpeg" gives "jpeg". base keeps its dot, "a.", so adding "dat" gives "a.dat".
        std::string ext = LowerAscii(path.size() >= 4 ? path.substr(path.size() - 4) : path);
        if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
        win->PicLoad(path);
        base = path.substr(0, path.size() - ext.size());
        // Kind 2 needs corners, which come from a side file; without one the picture is plain.
        if (win->Pictype == 2) win->Pictype = 0;
        std::string side = FindFileNoCase(base + "dat");
        // The "dat" file goes first, and an "adr" file is looked for only when there is none.
        if (!side.empty()) {
            ReadDatSideFile(side, values);
            win->Pictype = values.kind;
        } else {
            side = FindFileNoCase(base + "adr");
            if (!side.empty()) {
                win->Pictype = 2;
                if (!ReadAdrSideFile(side, values)) {
                    LangMsgBox(SystemErrorText(EACCES) + "\r\n" + PathShown(givenPath), mb::Critical);
                    return win;
                }
            }
        }
        // Corners that cannot georeference the picture leave it a plain picture, and say why.
        if (!side.empty()) {
            // A negative kind is judged as a map because ApplySideFileValues will turn it into 1.
            const std::string why = SideFileCornerRefusal(win->Pictype < 0 ? pictype::Map : win->Pictype, values);
            if (!why.empty()) {
                LangMsgBox(PathShown(side) + ": " + why + "\r\n" + L("A imagem foi aberta sem georreferência."),
                           mb::Exclamation);
                win->Pictype = pictype::Plain;
                // Cleared so that refused corners do not reach the window; Source and the other
                // values are still applied.
                for (int c = 0; c < 4; ++c) values.lon[c] = values.lat[c] = 0;
            }
        }
    }
    // Runs for unnamed pictures too, with values still at their defaults, which clears any
    // georeference.
    ApplySideFileValues(*win, values);

    LayoutPictureWindow(*win);
    // A new picture shown to the user has never been saved: the exit and the update hand-over
    // offer to save it.
    if (isNew && !hidden) win->PicIsNew = true;
    if (!hidden) {
        win->PicCentre();
        // DoEvents can let the window be closed and destroyed. The QPointer then turns null, and
        // the function returns without touching win again.
        QPointer<frmPic> guard(win);
        DoEvents();
        if (!guard) return nullptr;
        win->ShowWindow();
    }
    if (kind >= 0 && !isNew && !base.empty()) {
        const std::string sig = FindFileNoCase(base + "sig");
        if (!sig.empty()) win->SigLoadPic(sig);
    }
    return win;
}

}  // namespace vantrel
