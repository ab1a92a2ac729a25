#include "pictools/adrg.h"

#include <QDir>
#include <QFileInfo>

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
    if (min >= 60 || sec >= 60) return false;
    double v = deg + (min + sec / 60) / 60;
    if (v > limit) return false;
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

// A value rounded halves to even into 32 bits; false when it lies outside them.
bool Round32(double v, int32_t& out) {
    if (!std::isfinite(v)) return false;
    const double r = RoundHalfEven(v);
    if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(r);
    return true;
}

}  // namespace

namespace {

// The ADRG buffer's grid: its west and north edges (degrees), the size of a pixel (degrees) and
// its pixel count. Pixel (i, j), from 0, covers west + i pixLon .. west + (i + 1) pixLon.
struct AdrgGrid {
    double west = 0, north = 0, pixLon = 0, pixLat = 0;
    int width = 0, height = 0;
};

// Whole pixels from edge to a point past the far edge; false when beyond a buffer.
bool Span(double from, double to, double pix, int& n) {
    const double v = std::ceil((to - from) / pix - 1e-9);
    if (!(v >= 1 && v <= MaxPixelSide)) return false;
    n = static_cast<int>(v);
    return true;
}

// A grid over the bounding box (corner pixels' centres at lonmin .. lonmax, latmax .. latmin) at
// about the given pixel sizes. With a distribution to align to, a tile spans a whole number of
// buffer pixels and the tile edges fall on pixel edges, so that its tiles are drawn at their exact
// place (the drawing entry places tiles at whole pixels).
bool MakeGrid(double lonmin, double lonmax, double latmin, double latmax, double pixLon, double pixLat,
              const AdrgHeaderRecord* align, AdrgGrid& g) {
    g.pixLon = pixLon;
    g.pixLat = pixLat;
    g.west = lonmin - pixLon / 2;
    g.north = latmax + pixLat / 2;
    if (align) {
        const double stepX = 128.0 / (pixLon * align->pixelsPerDegLon);
        const double stepY = 128.0 / (pixLat * align->pixelsPerDegLat);
        if (stepX >= 1 && stepY >= 1 && stepX < 1e6 && stepY < 1e6) {
            AdrgGrid a;
            a.pixLon = 128.0 / (RoundHalfEven(stepX) * align->pixelsPerDegLon);
            a.pixLat = 128.0 / (RoundHalfEven(stepY) * align->pixelsPerDegLat);
            a.west = align->originLon + std::floor((g.west - align->originLon) / a.pixLon) * a.pixLon;
            a.north = align->originLat - std::floor((align->originLat - g.north) / a.pixLat) * a.pixLat;
            if (Span(a.west, lonmax + a.pixLon / 2, a.pixLon, a.width) &&
                Span(latmin - a.pixLat / 2, a.north, a.pixLat, a.height)) {
                g = a;
                return true;
            }
        }
    }
    return Span(g.west, lonmax + pixLon / 2, pixLon, g.width) && Span(latmin - pixLat / 2, g.north, pixLat, g.height);
}

// The first pixel (from 0) whose centre lies at or past edge, edges counted in pixels.
int FirstCentreFrom(double edgePx, int limit) {
    const double v = std::ceil(edgePx - 0.5);
    return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(limit)));
}

// Sentinel of the drawing area: a pixel the entry writes gets the spare byte 0.
constexpr uint32_t kNotDrawn = 0x01FFFFFFu;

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
    auto damageText = [&damaged] {
        std::string t = L("Distribuições ADRG danificadas, ignoradas:");
        for (const std::string& d : damaged) t += "\r\n" + d;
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
    // The grid follows the first distribution, the others are placed to the nearest pixel.
    if (ReadAdrgGen(usable.front()).empty()) return finish();
    const AdrgHeaderRecord first = AdrgHeader;
    AdrgGrid grid;
    if (!MakeGrid(lonmin, lonmax, latmin, latmax, pixLon, pixLat, &first, grid)) return finish();
    const int W = grid.width, H = grid.height;
    PixelBuffer adrg;
    if (!AllocPixels(adrg, W, H)) return finish();
    std::fill(adrg.Data(), adrg.Data() + static_cast<size_t>(W) * H, 0x00FFFFFFu);

    const vnwdlx32::GetAdrgFn getadrg = GetAdrgEntry();
    bool drawn = false;
    int64_t rowsDone = 0;
    for (const std::string& gen : usable) {
        const std::string image = ReadAdrgGen(gen, &problem);
        if (image.empty() || !getadrg) continue;
        const AdrgHeaderRecord& h = AdrgHeader;
        // Image pixels per buffer pixel, and a tile's span in buffer pixels.
        const float sx = static_cast<float>(grid.pixLon * h.pixelsPerDegLon);
        const float sy = static_cast<float>(grid.pixLat * h.pixelsPerDegLat);
        if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) continue;
        const double tileLon = 128.0 / h.pixelsPerDegLon, tileLat = 128.0 / h.pixelsPerDegLat;
        // The buffer pixels the image shows (centres inside its area): only those are drawn.
        double ew = h.originLon, ee = h.originLon + h.tileColumns * tileLon;
        double en = h.originLat, es = h.originLat - h.tileRows * tileLat;
        if (h.hasExtent) {
            ew = std::max(ew, h.west), ee = std::min(ee, h.east);
            en = std::min(en, h.north), es = std::max(es, h.south);
        }
        const int rx0 = FirstCentreFrom((ew - grid.west) / grid.pixLon, W);
        const int rx1 = FirstCentreFrom((ee - grid.west) / grid.pixLon, W);
        const int ry0 = FirstCentreFrom((grid.north - en) / grid.pixLat, H);
        const int ry1 = FirstCentreFrom((grid.north - es) / grid.pixLat, H);
        if (rx0 >= rx1 || ry0 >= ry1) continue;  // the image does not meet the picture
        const int aw = rx1 - rx0, ah = ry1 - ry0;
        std::vector<uint32_t> area(static_cast<size_t>(aw) * static_cast<size_t>(ah), kNotDrawn);
        // Tile rows and columns that meet the area.
        const int c0 = std::max(0, static_cast<int>(std::floor((grid.west + rx0 * grid.pixLon - h.originLon) / tileLon)));
        const int c1 = std::min(h.tileColumns - 1,
                                static_cast<int>(std::floor((grid.west + rx1 * grid.pixLon - h.originLon) / tileLon)));
        const int r0 = std::max(0, static_cast<int>(std::floor((h.originLat - (grid.north - ry0 * grid.pixLat)) / tileLat)));
        const int r1 = std::min(h.tileRows - 1,
                                static_cast<int>(std::floor((h.originLat - (grid.north - ry1 * grid.pixLat)) / tileLat)));
        int failed = 0, read = 0;
        for (int row = r0; row <= r1; ++row) {
            int32_t y = 0;
            if (!Round32((grid.north - (h.originLat - row * tileLat)) / grid.pixLat - ry0, y)) break;
            for (int col = c0; col <= c1; ++col) {
                int32_t x = 0;
                if (!Round32((h.originLon + col * tileLon - grid.west) / grid.pixLon - rx0, x)) break;
                const int32_t n = TileIndex.At(row, col);
                if (n > 0) {
                    // 0: the tile lies past the area; below 0: the image does not yield it.
                    const int32_t got = getadrg(image.c_str(), area.data(), aw, ah, n - 1, x, y, sy, sx);
                    if (got > 0) ++read;
                    else if (got < 0) ++failed;
                }
                DoEvents();
                if (BusyState == 0) return finish();
            }
            rowsDone = std::max<int64_t>(rowsDone, static_cast<int64_t>(y) + ry0);
            SetProgress(static_cast<double>(rowsDone));
        }
        // What the entry drew goes into the buffer, marked as covered.
        for (int j = 0; j < ah; ++j) {
            const uint32_t* from = area.data() + static_cast<size_t>(j) * aw;
            uint32_t* to = adrg.Row(ry0 + j + 1) + rx0;
            for (int i = 0; i < aw; ++i)
                if ((from[i] >> 24) == 0) to[i] = from[i] | kCoveredPixel;
        }
        if (read > 0) {
            drawn = true;
        } else if (failed > 0) {
            damaged.push_back(PathShown(gen) + ": " + L("nenhum bloco legível no arquivo de imagem") + " " +
                              PathShown(image));
        }
    }

    if (drawn) {
        // The picture's corners (its corner pixels' centres) as buffer positions of pixel centres.
        float cx[4], cy[4];
        for (int k = 0; k < 4; ++k) {
            cx[k] = static_cast<float>((double(lons[k]) - grid.west) / grid.pixLon - 0.5);
            cy[k] = static_cast<float>((grid.north - double(lats[k])) / grid.pixLat - 0.5);
        }
        WarpPixels(destination, 0, 0, destination.Width(), destination.Height(), adrg, cx[0], cy[0], cx[1], cy[1],
                   cx[2], cy[2], cx[3], cy[3], mode, MergeContrast, MergeBrightness, false, false, false, nullptr,
                   WarpStyle{WarpPlace::Centred, true});
        int32_t rop = 0;
        PixelsToPicture(box.image(), destination, rop);
        box.update();
        TaskProgressCallback(H + 1);
    }
    if (!damaged.empty()) LangMsgBox(damageText(), mb::Exclamation);
    if (drawn) KeepResult(box, L("ADRG"));
    finish();
}

}  // namespace vantrel
