#include "pictools/adrg.h"

#include <QDir>
#include <QFileInfo>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/busy.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/georef.h"
#include "pictools/keepresult.h"
#include "pictools/piececomposite.h"
#include "pictools/mergetarget.h"
#include "pictures/frmPic.h"
#include "pictures/pixelbuffer.h"
#include "terrain/dbelev.h"
#include "toolkit/picturebox.h"

namespace vantrel {

AdrgHeaderRecord AdrgHeader;
TileIndexTable TileIndex;

namespace {

vnwdlx32::GetAdrgFn g_getAdrgOverride = nullptr;

vnwdlx32::GetAdrgFn GetAdrgEntry() {
    if (g_getAdrgOverride) return g_getAdrgOverride;
    return reinterpret_cast<vnwdlx32::GetAdrgFn>(Support().Entry("getadrg"));
}

constexpr char kTerminator = 0x1E;

// Anchor (offset of the identifier's first character) of the record id: the first place after a
// field terminator where the next five bytes are id; the scan stops at a byte 0. npos: none.
size_t FindRecord(const std::string& bytes, const char* id) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == 0) break;
        if (c != kTerminator) continue;
        if (bytes.size() - (i + 1) < 5) break;
        if (bytes.compare(i + 1, 5, id) == 0) return i + 1;
    }
    return std::string::npos;
}

// Field of width bytes at anchor + offset; false when it reaches past the end of the file.
bool Field(const std::string& bytes, size_t anchor, size_t offset, size_t width, std::string& out) {
    if (anchor > bytes.size() || bytes.size() - anchor < offset + width) return false;
    out = bytes.substr(anchor + offset, width);
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// A whole number of digits (blanks around them allowed); -1 for anything else.
int64_t WholeNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 12) return -1;
    int64_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool AllDigits(const std::string& s, size_t from, size_t count) {
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// "+dddmmss.ss" (degreeDigits 3) or "+ddmmss.ss" (2) to degrees; false when malformed or past limit.
bool Angle(const std::string& s, size_t degreeDigits, double limit, double& out) {
    if (s.size() != degreeDigits + 8 || (s[0] != '+' && s[0] != '-')) return false;
    const size_t m = 1 + degreeDigits;
    if (!AllDigits(s, 1, degreeDigits + 4) || s[m + 4] != '.' || !AllDigits(s, m + 5, 2)) return false;
    const double deg = std::stod(s.substr(1, degreeDigits));
    const double min = std::stod(s.substr(m, 2));
    const double sec = std::stod(s.substr(m + 2, 5));
    // GDAL writes 22.2 degrees as 22 11' 60.00".
    double v = 0;
    if (!HeaderDegrees(deg, min, sec, limit, v)) return false;
    if (s[0] == '-') v = -v;
    out = v;
    return true;
}

// A name taken from a header that may become part of a path: no separator, no "..", no control
// character or NUL.
bool SafeName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

// The file or folder name inside folder, found without regard to case; "" when missing.
std::string Inside(const std::string& folder, const std::string& name) { return FindFileNoCase(folder + name); }

struct Reason {
    std::string* out;
    std::string operator()(const std::string& utf8) const {
        if (out) *out = L(utf8);
        return "";
    }
};


// The data fields of the data records of an ISO 8211 file, each as its tag and bytes (without
// the field terminator), in file order. Records are walked through their directories; a record's
// 5-digit length is not trusted (large records do not fit in it). Reading stops at the first
// malformed record.
struct Iso8211Field {
    std::string tag;
    std::string data;
};

std::vector<Iso8211Field> Iso8211Fields(const std::string& bytes) {
    std::vector<Iso8211Field> out;
    auto digits = [&bytes](size_t at, size_t n) -> int64_t {
        if (at > bytes.size() || bytes.size() - at < n || n == 0) return -1;
        int64_t v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (bytes[i] < '0' || bytes[i] > '9') return -1;
            v = v * 10 + (bytes[i] - '0');
        }
        return v;
    };
    // The descriptive record first: its own length serves (it is small).
    const int64_t ddr = digits(0, 5);
    if (ddr < 24 || static_cast<size_t>(ddr) > bytes.size()) return out;
    size_t at = static_cast<size_t>(ddr);
    while (bytes.size() - at >= 24) {
        const int64_t base = digits(at + 12, 5);
        const int64_t lenSize = digits(at + 20, 1), posSize = digits(at + 21, 1), tagSize = digits(at + 23, 1);
        if (base < 25 || lenSize < 1 || posSize < 1 || tagSize < 1) break;
        if (static_cast<uint64_t>(base) > bytes.size() - at) break;
        const size_t entry = static_cast<size_t>(lenSize + posSize + tagSize);
        const size_t dirEnd = at + static_cast<size_t>(base) - 1;  // the directory's terminator
        size_t recordEnd = at + static_cast<size_t>(base);
        bool good = bytes[dirEnd] == kTerminator;
        for (size_t e = at + 24; good && e + entry <= dirEnd; e += entry) {
            const int64_t len = digits(e + static_cast<size_t>(tagSize), static_cast<size_t>(lenSize));
            const int64_t pos = digits(e + static_cast<size_t>(tagSize + lenSize), static_cast<size_t>(posSize));
            const size_t area = at + static_cast<size_t>(base);
            if (len < 1 || pos < 0 || static_cast<uint64_t>(pos) > bytes.size() - area ||
                static_cast<uint64_t>(len) > bytes.size() - area - static_cast<size_t>(pos)) {
                good = false;
                break;
            }
            std::string data = bytes.substr(area + static_cast<size_t>(pos), static_cast<size_t>(len));
            if (!data.empty() && data.back() == kTerminator) data.pop_back();
            out.push_back({bytes.substr(e, static_cast<size_t>(tagSize)), std::move(data)});
            recordEnd = std::max(recordEnd, area + static_cast<size_t>(pos + len));
        }
        if (!good) break;
        at = recordEnd;
    }
    return out;
}

// Upper-case ASCII of a name, for comparisons without regard to case.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A name from a header (language text) as a message shows it: control characters become "?".
std::string NameShown(const std::string& name) {
    std::string t;
    for (unsigned char c : name) t += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return t;
}

// The file name found beside the transmittal header or in the subfolder of the distribution's
// name (both without regard to case); "" when neither holds it.
std::string BesideOrInSubfolder(const std::string& folder, const std::string& distribution, const std::string& name) {
    std::string f = Inside(folder, name);
    if (!f.empty() && IsFile(f)) return f;
    const std::string sub = Inside(folder, distribution);
    if (sub.empty()) return "";
    f = Inside(sub + "/", name);
    return !f.empty() && IsFile(f) ? f : "";
}

}  // namespace

bool HeaderDegrees(double degrees, double minutes, double seconds, double limit, double& out) {
    if (!(degrees >= 0 && minutes >= 0 && seconds >= 0 && minutes <= 60 && seconds <= 60)) return false;
    const double v = degrees + (minutes + seconds / 60) / 60;
    if (!(v <= limit)) return false;
    out = v;
    return true;
}

void SetGetAdrgEntry(vnwdlx32::GetAdrgFn entry) { g_getAdrgOverride = entry; }

std::string AdrgFolderPath(const std::string& folder) { return LayerFolderPath(folder); }

std::vector<std::string> ListAdrgDistributions(const std::string& folderText, std::vector<std::string>* problems) {
    std::vector<std::string> gens;
    const std::string folder = AdrgFolderPath(folderText);
    const std::string thf = Inside(folder, "transh01.thf");
    if (thf.empty() || !IsFile(thf)) return gens;
    auto refuse = [&](const std::string& text) {
        if (problems) problems->push_back(PathShown(thf) + ": " + text);
    };
    const std::string header = ReadWholeFile(thf);
    if (header.empty()) {
        refuse(L("transh01.thf vazio ou ilegível"));
        return gens;
    }
    // The transmittal's list of files (VFF): each general information file a distribution.
    std::vector<std::string> seen;
    bool listed = false;
    for (const Iso8211Field& f : Iso8211Fields(header)) {
        if (f.tag != "VFF") continue;
        std::string name = f.data;
        while (!name.empty() && (name.back() == ' ' || name.back() == 0x1F)) name.pop_back();
        if (name.size() < 5 || Upper(name.substr(name.size() - 4)) != ".GEN") {
            // Other listed files (the header itself, images, test patches) are no distribution;
            // a listed name that could not be a file name is refused.
            if (!SafeName(name)) {
                listed = true;
                refuse(L("nome inválido na lista de arquivos (VFF):") + " " + NameShown(name));
            }
            continue;
        }
        listed = true;
        if (!SafeName(name)) {
            refuse(L("nome inválido na lista de arquivos (VFF):") + " " + NameShown(name));
            continue;
        }
        if (std::find(seen.begin(), seen.end(), Upper(name)) != seen.end()) {
            refuse(L("arquivo listado duas vezes (VFF):") + " " + NameShown(name));
            continue;
        }
        seen.push_back(Upper(name));
        const std::string gen = BesideOrInSubfolder(folder, name.substr(0, name.size() - 4), name);
        if (gen.empty()) {
            refuse(L("arquivo listado não encontrado:") + " " + NameShown(name));
            continue;
        }
        gens.push_back(gen);
    }
    if (listed) return gens;

    // No list: the distribution named by the transmittal header record.
    const size_t vth = FindRecord(header, "VTH01");
    std::string name;
    if (vth == std::string::npos) {
        refuse(L("transh01.thf sem o registro VTH01"));
    } else if (!Field(header, vth, 245, 8, name)) {
        refuse(L("transh01.thf cortado antes do nome da distribuição"));
    } else if (!SafeName(name) || !SafeName(Trim(name))) {
        refuse(L("nome de distribuição inválido em transh01.thf"));
    } else {
        // The name as the header gives it, blanks included; a folder written without them serves too.
        std::string gen = BesideOrInSubfolder(folder, name, name + ".gen");
        if (gen.empty()) gen = BesideOrInSubfolder(folder, Trim(name), Trim(name) + ".gen");
        if (gen.empty())
            refuse(L("arquivo .gen da distribuição") + " " + NameShown(Trim(name)) + " " + L("não encontrado"));
        else
            gens.push_back(gen);
    }
    return gens;
}

std::string ReadAdrgGen(const std::string& gen, std::string* problem) {
    if (problem) problem->clear();
    const Reason fail{problem};
    const std::string g = ReadWholeFile(gen);
    if (g.empty()) return fail("arquivo .gen vazio, ilegível ou grande demais");
    const size_t gin = FindRecord(g, "GIN01");
    if (gin == std::string::npos) return fail("arquivo .gen sem o registro GIN01");

    std::string arv, brv, lso, pso, nfl, nfc, bad, tif;
    if (!Field(g, gin, 136, 8, arv) || !Field(g, gin, 144, 8, brv) || !Field(g, gin, 152, 11, lso) ||
        !Field(g, gin, 163, 10, pso) || !Field(g, gin, 262, 3, nfl) || !Field(g, gin, 265, 3, nfc) ||
        !Field(g, gin, 285, 12, bad) || !Field(g, gin, 297, 1, tif))
        return fail("arquivo .gen cortado no registro GIN01");
    const int64_t a = WholeNumber(arv), b = WholeNumber(brv);
    if (a <= 0 || b <= 0) return fail("resolução (ARV, BRV) inválida no arquivo .gen");
    double lon = 0, lat = 0;
    if (!Angle(lso, 3, 180, lon) || !Angle(pso, 2, 90, lat)) return fail("origem (LSO, PSO) inválida no arquivo .gen");
    const int64_t rows = WholeNumber(nfl), columns = WholeNumber(nfc);
    if (rows < 0 || columns < 0) return fail("número de blocos (NFL, NFC) inválido no arquivo .gen");
    const std::string image = Trim(bad);
    if (!SafeName(image)) return fail("nome de arquivo de imagem (BAD) inválido no arquivo .gen");

    AdrgHeader.pixelsPerDegLon = static_cast<double>(a) / 360.0;
    AdrgHeader.pixelsPerDegLat = static_cast<double>(b) / 360.0;
    AdrgHeader.originLon = static_cast<float>(lon);
    AdrgHeader.originLat = static_cast<float>(lat);
    AdrgHeader.tileRows = static_cast<int16_t>(std::clamp<int64_t>(rows, 1, 999));
    AdrgHeader.tileColumns = static_cast<int16_t>(std::clamp<int64_t>(columns, 1, 999));
    // The area the image really shows (its corners SW and NE; the tiles past it are padding).
    AdrgHeader.hasExtent = false;
    std::string swo, swa, neo, nea;
    double w = 0, sLat = 0, e = 0, n = 0;
    if (Field(g, gin, 35, 11, swo) && Field(g, gin, 46, 10, swa) && Field(g, gin, 77, 11, neo) &&
        Field(g, gin, 88, 10, nea) && Angle(swo, 3, 180, w) && Angle(swa, 2, 90, sLat) && Angle(neo, 3, 180, e) &&
        Angle(nea, 2, 90, n) && e > w && n > sLat) {
        AdrgHeader.hasExtent = true;
        AdrgHeader.west = w, AdrgHeader.south = sLat, AdrgHeader.east = e, AdrgHeader.north = n;
    }
    // The image's own rows and columns: the first and last line (NUL, NLL) and sample (NLS, NUS).
    AdrgHeader.hasRange = false;
    std::string nul, nus, nll, nls;
    if (Field(g, gin, 238, 6, nul) && Field(g, gin, 244, 6, nus) && Field(g, gin, 250, 6, nll) &&
        Field(g, gin, 256, 6, nls)) {
        const int64_t ul = WholeNumber(nul), us = WholeNumber(nus), ll = WholeNumber(nll), ls = WholeNumber(nls);
        const int64_t maxRow = int64_t(AdrgHeader.tileRows) * 128 - 1, maxColumn = int64_t(AdrgHeader.tileColumns) * 128 - 1;
        if (ul >= 0 && us >= 0 && ll >= 0 && ls >= 0 && std::min(ul, ll) <= maxRow && std::min(us, ls) <= maxColumn) {
            AdrgHeader.hasRange = true;
            AdrgHeader.firstRow = static_cast<int32_t>(std::min(ul, ll));
            AdrgHeader.lastRow = static_cast<int32_t>(std::min(std::max(ul, ll), maxRow));
            AdrgHeader.firstColumn = static_cast<int32_t>(std::min(us, ls));
            AdrgHeader.lastColumn = static_cast<int32_t>(std::min(std::max(us, ls), maxColumn));
        }
    }
    const int nr = AdrgHeader.tileRows, nc = AdrgHeader.tileColumns;

    // The image beside the general information file or, for one in the subfolder of its name,
    // beside the transmittal header in the folder above.
    const size_t slash = gen.rfind('/');
    const std::string here = gen.substr(0, slash + 1);
    std::string imagePath = Inside(here, image);
    if ((imagePath.empty() || !IsFile(imagePath)) && slash != std::string::npos && slash > 0) {
        const size_t up = gen.rfind('/', slash - 1);
        const std::string folderName = gen.substr(up + 1, slash - up - 1);
        const std::string genName = gen.substr(slash + 1);
        const std::string base = genName.substr(0, genName.rfind('.'));
        if (up != std::string::npos && Upper(Trim(folderName)) == Upper(Trim(base)))
            imagePath = Inside(gen.substr(0, up + 1), image);
    }
    if (imagePath.empty() || !IsFile(imagePath))
        return fail("arquivo de imagem " + LangToUtf8(image) + " não encontrado");

    TileIndex.Resize(nr, nc);
    if (tif == "N") {
        for (int r = 0; r < nr; ++r)
            for (int c = 0; c < nc; ++c) TileIndex.At(r, c) = r * nc + c + 1;
        return imagePath;
    }
    // The index follows the second field terminator past the image file name.
    size_t at = gin + 285;
    for (int k = 0; k < 2 && at < g.size(); ++k) {
        while (at < g.size() && g[at] != kTerminator && g[at] != 0) ++at;
        if (at < g.size() && g[at] == kTerminator) ++at;
    }
    size_t end = at;
    while (end < g.size() && g[end] != kTerminator && g[end] != 0) ++end;
    const size_t need = static_cast<size_t>(nr) * static_cast<size_t>(nc) * 5;
    if (end - at < need) {
        TileIndex.Resize(1, 1);
        return fail("índice de blocos menor que NFL x NFC no arquivo .gen");
    }
    for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
            const int64_t v = WholeNumber(g.substr(at + (static_cast<size_t>(r) * nc + c) * 5, 5));
            if (v < 0) {
                TileIndex.Resize(1, 1);
                return fail("índice de blocos com texto onde deveria haver números no arquivo .gen");
            }
            TileIndex.At(r, c) = static_cast<int32_t>(v);
        }
    return imagePath;
}

std::string ReadAdrgHeader(const std::string& folderText, std::string* problem) {
    if (problem) problem->clear();
    std::vector<std::string> problems;
    const std::vector<std::string> gens = ListAdrgDistributions(folderText, &problems);
    if (gens.empty()) {
        if (problem && !problems.empty()) *problem = problems.front();
        return "";
    }
    return ReadAdrgGen(gens.front(), problem);
}

namespace {

double Distance(float ax, float ay, float bx, float by) { return std::hypot(double(ax) - bx, double(ay) - by); }

}  // namespace

namespace {

// Sentinel of a drawing buffer: a pixel the entry writes gets the spare byte 0.
constexpr uint32_t kNotDrawn = 0x01FFFFFFu;

// The largest power of two, 1 to 128, not above image pixels per picture pixel: a buffer pixel
// then takes one image pixel in k, and a tile spans a whole number of buffer pixels.
int Decimation(double imagePerPicture) {
    int k = 1;
    while (k < 128 && 2.0 * k <= imagePerPicture) k *= 2;
    return k;
}

// One axis of a distribution's buffer: the image pixels first, first + k, ... (each buffer pixel
// taking the image pixel k / 2 past its first), count of them; first is a multiple of k.
struct AdrgAxis {
    int64_t first = 0;
    int count = 0;
    int k = 1;
    // The buffer position (of pixel centres) of an image coordinate (pixel c covers c .. c + 1).
    double Position(double image) const { return (image - double(first) - k / 2 - 0.5) / k; }
};

// The axis over the image pixels cover0 .. cover1 (its own, inclusive) that meet from .. to
// (image coordinates) with a margin, one image pixel in k (more where a buffer would grow past its
// largest side); false when none does.
bool MakeAxis(int64_t cover0, int64_t cover1, double from, double to, double margin, int k, AdrgAxis& axis) {
    if (!(std::isfinite(from) && std::isfinite(to))) return false;
    const double lo = std::max<double>(double(cover0), std::floor(from - margin));
    const double hi = std::min<double>(double(cover1), std::ceil(to + margin));
    if (!(lo <= hi)) return false;
    for (;; k *= 2) {
        int64_t first = static_cast<int64_t>(lo);
        first = (first + k - 1) / k * k;  // up to a multiple of k (first >= 0), never before the cover
        const int64_t n = (static_cast<int64_t>(hi) - first + 1) / k;
        if (n > MaxPixelSide && k < 128) continue;
        if (n < 1 || n > MaxPixelSide) return false;
        axis.first = first;
        axis.count = static_cast<int>(n);
        axis.k = k;
        return true;
    }
}

}  // namespace

void MergeAdrg(int16_t mode, frmPic* picture) {
    if (!picture || picture->Pictype > pictype::FourCorners || !picture->Picture1) return;
    frmPic& pic = *picture;
    PictureBox& box = *pic.Picture1;
    CurrentPicture = picture;
    MergeTargetBox = &box;
    const TaskBegin task = BeginTask(10);
    if (task.refused()) return;
    auto finish = [&task] {
        TileIndex.Resize(1, 1);
        if (task.started()) EndTask();
    };
    DoEvents();
    box.ScalePixels();
    TaskTotal = static_cast<float>(box.height());

    // The distributions: those of the folder itself, or of its direct subfolders.
    std::vector<std::string> list;
    std::vector<std::string> damaged;
    const std::string root = AdrgFolderPath(AdrgFolder);
    // A drive letter, nothing or a root names the whole file tree: nothing is searched there.
    const bool wholeTree = NamesWholeFileTree(AdrgFolder);
    if (!wholeTree) list = ListAdrgDistributions(AdrgFolder, &damaged);
    if (!wholeTree && list.empty() && damaged.empty()) {
        QDir dir(PathToQ(root));
        const QFileInfoList entries =
            dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo& e : entries) {
            const std::string name = PathFromQ(e.fileName());
            if (name.empty() || name[0] == '.') continue;
            const std::vector<std::string> found = ListAdrgDistributions(root + name, &damaged);
            list.insert(list.end(), found.begin(), found.end());
        }
    }
    // Each distribution read once: those that cannot be used are named now.
    std::vector<std::string> usable;
    std::string problem;
    for (const std::string& gen : list) {
        if (!ReadAdrgGen(gen, &problem).empty())
            usable.push_back(gen);
        else
            damaged.push_back(PathShown(gen) + ": " + problem);
    }
    std::vector<std::string> partial;   // drawn, but with tiles that could not be read
    auto damageText = [&damaged, &partial] {
        std::string t;
        auto part = [&t](const char* heading, const std::vector<std::string>& names) {
            if (names.empty()) return;
            if (!t.empty()) t += "\r\n\r\n";
            t += L(heading);
            for (const std::string& d : names) t += "\r\n" + d;
        };
        part("Distribuições ADRG danificadas, ignoradas:", damaged);
        part("Distribuições ADRG danificadas, desenhadas em parte:", partial);
        return t;
    };
    if (usable.empty()) {
        std::string text = L("Nenhum arquivo ADRG encontrado em") + "\r\n" + PathShown(AdrgFolder);
        if (!damaged.empty()) text += "\r\n\r\n" + damageText();
        LangMsgBox(text, mb::Exclamation);
        return finish();
    }

    PixelBuffer destination;
    if (!BitmapToPixels(pic.dib, destination)) return finish();
    const float lons[4] = {pic.lon1, pic.lon2, pic.lon3, pic.lon4};
    const float lats[4] = {pic.lat1, pic.lat2, pic.lat3, pic.lat4};
    if (RefuseMergeTarget(pic)) return finish();
    for (int k = 0; k < 4; ++k)
        if (!std::isfinite(lons[k]) || !std::isfinite(lats[k])) return finish();
    const float lonmin = *std::min_element(lons, lons + 4), lonmax = *std::max_element(lons, lons + 4);
    const float latmin = *std::min_element(lats, lats + 4), latmax = *std::max_element(lats, lats + 4);
    const double dLon = double(lonmax) - lonmin, dLat = double(latmax) - latmin;
    // Corners that enclose no area end the task with the picture as it was.
    if (!(dLon > 0 && dLat > 0)) return finish();

    // About the picture's own resolution: the box's corners as picture pixels (centres).
    const PictureGeoref geo = pic.Georef();
    float nwx, nwy, nex, ney, sex, sey, swx, swy;
    LatLonToPixelExact(geo, lonmin, latmax, nwx, nwy);
    LatLonToPixelExact(geo, lonmax, latmax, nex, ney);
    LatLonToPixelExact(geo, lonmax, latmin, sex, sey);
    LatLonToPixelExact(geo, lonmin, latmin, swx, swy);
    const double wd = (Distance(swx, swy, sex, sey) + Distance(nwx, nwy, nex, ney)) / 2;
    const double hd = (Distance(nwx, nwy, swx, swy) + Distance(nex, ney, sex, sey)) / 2;
    if (!(std::isfinite(wd) && std::isfinite(hd) && wd <= MaxPixelSide && hd <= MaxPixelSide)) return finish();
    const double pixLon = dLon / std::max(1.0, wd), pixLat = dLat / std::max(1.0, hd);
    // Each distribution is drawn into a buffer of its own, on its own tile grid, over its own
    // image pixels only (never the padding of its last tiles). Those buffers are laid one over
    // another onto a composite of the picture's size (copied, the later on top, each over its
    // cover only), and the composite alone is merged into the picture with the chosen operation:
    // where distributions overlap the operation still acts once.
    const vnwdlx32::GetAdrgFn getadrg = GetAdrgEntry();
    bool drawn = false;
    const int dw = destination.Width(), dh = destination.Height();
    PieceComposite composite;
    if (!composite.Start(dw, dh)) return finish();
    const double perDistribution = double(TaskTotal) / double(usable.size());
    for (size_t d = 0; d < usable.size(); ++d) {
        const std::string& gen = usable[d];
        const std::string image = ReadAdrgGen(gen, &problem);
        if (image.empty() || !getadrg) continue;
        const AdrgHeaderRecord h = AdrgHeader;
        int64_t rows0 = 0, rows1 = int64_t(h.tileRows) * 128 - 1, cols0 = 0, cols1 = int64_t(h.tileColumns) * 128 - 1;
        if (h.hasRange) {
            rows0 = h.firstRow, rows1 = h.lastRow, cols0 = h.firstColumn, cols1 = h.lastColumn;
        } else if (h.hasExtent) {
            // Only the corners of what the image shows: the pixels whose centres lie inside them.
            rows0 = std::max<int64_t>(rows0, int64_t(std::ceil((h.originLat - h.north) * h.pixelsPerDegLat - 0.5)));
            rows1 = std::min<int64_t>(rows1, int64_t(std::floor((h.originLat - h.south) * h.pixelsPerDegLat - 0.5)));
            cols0 = std::max<int64_t>(cols0, int64_t(std::ceil((h.west - h.originLon) * h.pixelsPerDegLon - 0.5)));
            cols1 = std::min<int64_t>(cols1, int64_t(std::floor((h.east - h.originLon) * h.pixelsPerDegLon - 0.5)));
        }
        // The picture's bounding box in image coordinates, with a picture pixel and an image pixel
        // around it for the sampling at its edges.
        const double perPixX = pixLon * h.pixelsPerDegLon, perPixY = pixLat * h.pixelsPerDegLat;
        AdrgAxis ax, ay;
        if (!MakeAxis(cols0, cols1, (double(lonmin) - h.originLon) * h.pixelsPerDegLon,
                      (double(lonmax) - h.originLon) * h.pixelsPerDegLon, perPixX + 1, Decimation(perPixX), ax) ||
            !MakeAxis(rows0, rows1, (h.originLat - double(latmax)) * h.pixelsPerDegLat,
                      (h.originLat - double(latmin)) * h.pixelsPerDegLat, perPixY + 1, Decimation(perPixY), ay))
            continue;  // the image does not meet the picture
        PixelBuffer buffer;
        if (!AllocPixels(buffer, ax.count, ay.count)) return finish();
        uint32_t* px = buffer.Data();
        const size_t count = static_cast<size_t>(ax.count) * static_cast<size_t>(ay.count);
        std::fill(px, px + count, kNotDrawn);
        const int c0 = static_cast<int>(ax.first / 128), c1 = static_cast<int>((ax.first + int64_t(ax.count) * ax.k - 1) / 128);
        const int r0 = static_cast<int>(ay.first / 128), r1 = static_cast<int>((ay.first + int64_t(ay.count) * ay.k - 1) / 128);
        int failed = 0, read = 0;
        for (int row = r0; row <= std::min(r1, h.tileRows - 1); ++row) {
            // Whole buffer pixels: first and 128 are multiples of k.
            const int32_t y = static_cast<int32_t>((int64_t(row) * 128 - ay.first) / ay.k);
            for (int col = c0; col <= std::min(c1, h.tileColumns - 1); ++col) {
                const int32_t x = static_cast<int32_t>((int64_t(col) * 128 - ax.first) / ax.k);
                const int32_t n = TileIndex.At(row, col);
                if (n > 0) {
                    const int32_t got = getadrg(image.c_str(), px, ax.count, ay.count, n - 1, x, y, ay.k, ax.k);
                    if (got > 0) ++read;
                    else if (got < 0) ++failed;
                }
                DoEvents();
                if (BusyState == 0) return finish();
            }
            SetProgress(perDistribution * (double(d) + double(row - r0 + 1) / double(r1 - r0 + 1)));
        }
        if (failed > 0)
            (read > 0 ? partial : damaged)
                .push_back(PathShown(gen) + ": " + std::to_string(failed) + " " + L("de") + " " +
                           std::to_string(failed + read) + " " + L("blocos ilegíveis no arquivo de imagem") + " " +
                           PathShown(image));
        if (read == 0) continue;
        // The picture's corners (its corner pixels' centres) as positions in this buffer.
        float cx[4], cy[4];
        for (int k = 0; k < 4; ++k) {
            cx[k] = static_cast<float>(ax.Position((double(lons[k]) - h.originLon) * h.pixelsPerDegLon));
            cy[k] = static_cast<float>(ay.Position((h.originLat - double(lats[k])) * h.pixelsPerDegLat));
        }
        // What the entry drew is the piece; the rest (tiles missing or unreadable) is none.
        for (size_t i = 0; i < count; ++i) px[i] = (px[i] >> 24) == 0 ? (px[i] | kCoveredPixel) : 0x00FFFFFFu;
        if (composite.Lay(buffer, cx, cy, true, false, false).isEmpty()) continue;
        drawn = true;
        DoEvents();
        if (BusyState == 0) return finish();
    }
    if (drawn) {
        // The composite over its cover, merged once.
        composite.Show(destination, destination, mode, MergeContrast, MergeBrightness, false);
        int32_t rop = 0;
        PixelsToPicture(box.image(), destination, rop);
        box.update();
        TaskProgressCallback(box.height() + 1);
    }
    if (!damaged.empty() || !partial.empty()) LangMsgBox(damageText(), mb::Exclamation);
    if (drawn) KeepResult(box, L("ADRG"));
    finish();
}

}  // namespace vantrel
