#include "pictures/picsave.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <climits>
#include <initializer_list>
#include <map>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/busy.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "geo/postext.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"

namespace vantrel {

namespace {

const char* const kCrLf = "\r\n";

std::string& GeotifcpOverride() {
    static std::string program;
    return program;
}

std::string Two(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// The extension as the saver sees it: the last four characters lower-cased, less a leading ".".
std::string PathExtension(const std::string& path) {
    std::string ext = LowerAscii(path.size() >= 4 ? path.substr(path.size() - 4) : path);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return ext;
}

struct BusyPointer {
    BusyPointer() {
        if (qGuiApp) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~BusyPointer() { Release(); }
    void Release() {
        if (held && qGuiApp) QGuiApplication::restoreOverrideCursor();
        held = false;
    }
    bool held = true;
};

// A file of the save that the disk refused: one message, and the status no longer says the
// picture was saved.
void SaveFailed(const std::string& message) {
    SetStatusText(message.substr(0, message.find('\n')));
    LangMsgBox(message, mb::Critical);
}

}  // namespace

std::string SignedBlankNumber(float v) {
    const std::string s = PlainNumber(v);
    return s[0] == '-' ? s : " " + s;
}

std::string DatSideText(const PictureMembers& p) {
    std::string t;
    auto line = [&t](const std::string& s) { t += s + kCrLf; };
    line(std::to_string(p.Pictype));
    line(PlainNumber(p.lon1) + "," + PlainNumber(p.lat1));
    line(PlainNumber(p.lon2) + "," + PlainNumber(p.lat2));
    line(PlainNumber(p.lon3) + "," + PlainNumber(p.lat3));
    line(PlainNumber(p.lon4) + "," + PlainNumber(p.lat4));
    line(p.Source);
    if (p.Pictype == 1) {
        line(std::to_string(p.Mapmode));
        for (float v : {p.maxx, p.minx, p.light, p.con, p.bri}) line(PlainNumber(v));
        line(std::to_string(p.c1));
        line(std::to_string(p.adjust));
        line(std::to_string(p.city));
        for (float v : {p.hmin, p.hmax, p.hmoy}) line(PlainNumber(v));
        // The folder is a quoted field: a quote inside would end it early when read back.
        if (p.ObjDrive.find('"') != std::string::npos) throw PathNotStorable(PathNotStorableMessage(p.ObjDrive, L(".dat")));
        line("\"" + StoredPathText(p.ObjDrive, L(".dat")) + "\"");
        if (p.mapScaleKept) {
            // The altitude scale the map was drawn with, as a colour scale file holds one.
            const MapScaleValues& s = p.mapScale;
            line("Color File");
            line(std::to_string(s.scale));
            line(std::to_string(s.bands));
            for (int16_t level : s.levels) line(std::to_string(level));
            for (int32_t colour : s.colors) {
                char hex[16];
                std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(static_cast<uint32_t>(colour)));
                line(hex);
            }
            line(PlainNumber(s.contourInterval));
        }
    } else if (p.Pictype == 3) {
        for (float v : {p.amplx, p.phi, p.theta, p.disto, p.aper, p.size, p.ofx, p.ofy, p.w3, p.h3, p.q3, p.hmoy})
            line(PlainNumber(v));
    }
    return t;
}

std::string InfLatText(float lat) {
    LatToDms(lat);
    const std::string t = LatDmsTenths;
    if (t.size() < 10) return {};
    const double s = Val(t.substr(6, 4));
    return t.substr(0, 2) + "." + t.substr(3, 2) + "." + Two(int(Int(s / 0.6))) + (lat >= 0 ? "N" : "S");
}

std::string InfLonText(float lon) {
    LonToDms(lon);
    const std::string t = LonDmsTenths;
    if (t.size() < 11) return {};
    const double s = Val(t.substr(7, 4));
    return t.substr(0, 3) + "." + t.substr(4, 2) + "." + Two(int(Int(s / 0.6))) + (lon >= 0 ? "E" : "W");
}

std::string InfSideText(const PictureMembers& p, const std::string& fileName) {
    std::string title = AppTitle + " - " + PathShown(fileName);
    const int keep = std::max(0, std::min(30, int(title.size()) - 4));
    title.resize(size_t(keep));
    return InfLatText(p.lat1) + ", " + InfLonText(p.lon1) + kCrLf + InfLatText(p.lat3) + ", " +
           InfLonText(p.lon3) + kCrLf + title + kCrLf;
}

std::string GeoSideText(const PictureMembers& p, const std::string& fileName, int width, int height) {
    std::string t;
    const std::string name = StoredPathText(fileName, L(".geo"));
    t += "#FILENAME\t" + name + kCrLf;
    t += "URL\t" + name + kCrLf;
    t += "TIEPOINT\t0\t0\t" + SignedBlankNumber(p.lon1) + "\t" + SignedBlankNumber(p.lat1) + kCrLf;
    t += "TIEPOINT\t" + std::to_string(width - 1) + "\t" + std::to_string(height - 1) + "\t" +
         SignedBlankNumber(p.lon3) + "\t" + SignedBlankNumber(p.lat3) + kCrLf;
    return t;
}

PictureEdges NorthUpEdges(const PictureMembers& p, int width, int height) {
    PictureEdges e;
    if (width > 1) e.pixelWidthDeg = (double(p.lon2) - double(p.lon1)) / double(width - 1);
    if (height > 1) e.pixelHeightDeg = (double(p.lat2) - double(p.lat3)) / double(height - 1);
    e.westDeg = double(p.lon1) - e.pixelWidthDeg / 2;
    e.eastDeg = double(p.lon3) + e.pixelWidthDeg / 2;
    e.northDeg = double(p.lat1) + e.pixelHeightDeg / 2;
    e.southDeg = double(p.lat3) - e.pixelHeightDeg / 2;
    return e;
}

std::string KmlSideText(const PictureMembers& p, const std::string& fileName, int width, int height) {
    const std::string name = EscapeXml(fileName);  // a path is UTF-8 already, as KML wants
    // The box holds the picture's outer edges as they are, also where a world picture's edge
    // pixels, centred on the poles and the antimeridian, reach half a pixel beyond: clamping them
    // would stretch every pixel of the picture.
    const PictureEdges e = NorthUpEdges(p, width, height);
    std::string t;
    auto line = [&t](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) t.append(part);
        t.append(kCrLf);
    };
    line({XmlHeader()});
    line({"<kml xmlns=\"http://www.opengis.net/kml/2.2\">"});
    line({"<GroundOverlay><name>", name, "</name><color>88ffffff</color><Icon>"});
    line({"<href>", name, "</href>"});
    line({"<viewBoundScale>0.75</viewBoundScale></Icon><LatLonBox>"});
    line({"<north>", SignedBlankNumber(float(e.northDeg)), "</north>"});
    line({"<south>", SignedBlankNumber(float(e.southDeg)), "</south>"});
    line({"<east>", SignedBlankNumber(float(e.eastDeg)), "</east>"});
    line({"<west>", SignedBlankNumber(float(e.westDeg)), "</west>"});
    line({"</LatLonBox></GroundOverlay></kml>"});
    return t;
}

std::string TagSideText(const PictureMembers& p, int width, int height) {
    const PictureEdges e = NorthUpEdges(p, width, height);
    const std::string_view gap = "    ";
    std::string t;
    auto line = [&t](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) t.append(part);
        t.append(kCrLf);
    };
    line({"Geotiff_Information:"});
    line({"Version: 1"});
    line({"Key_Revision: 1.0"});
    line({"Tagged_Information:"});
    line({"ModelTiepointTag (2,3):"});
    line({"0", gap, "0", gap, " 0"});
    line({SignedBlankNumber(float(e.westDeg)), gap, SignedBlankNumber(float(e.northDeg)), gap, " 0"});
    line({"ModelPixelScaleTag (1,3):"});
    line({SignedBlankNumber(float(e.pixelWidthDeg)), gap, SignedBlankNumber(float(e.pixelHeightDeg)), gap, " 0"});
    line({"End_Of_Tags."});
    line({"Keyed_Information:"});
    line({"GTModelTypeGeoKey (Short,1): ModelTypeGeographic"});
    line({"GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"});
    line({"GeographicTypeGeoKey (Short,1): GCS_WGS_84"});
    line({"GeogAngularUnitsGeoKey (Short,1): Angular_Degree"});
    line({"End_Of_Keys."});
    line({"End_Of_Geotiff."});
    return t;
}

bool IsNorthUp(const PictureMembers& p) {
    const float eps = 0.0001f;
    return std::fabs(p.lat1 - p.lat2) < eps && std::fabs(p.lat3 - p.lat4) < eps && std::fabs(p.lon1 - p.lon4) < eps &&
           std::fabs(p.lon2 - p.lon3) < eps;
}

bool WriteSideFile(const std::string& path, const std::string& bytes, std::string* message) {
    std::string why;
    const bool ok = SaveFileWhole(path, bytes, why);
    if (message) *message = why;
    return ok;
}

std::string GeotifcpProgram() {
    if (!GeotifcpOverride().empty()) return GeotifcpOverride();
    const QFileInfo local(PathToQ(ProgramFolder() + "geotifcp"));
    if (local.isFile() && local.isExecutable()) return PathFromQ(local.absoluteFilePath());
    return PathFromQ(QStandardPaths::findExecutable(QStringLiteral("geotifcp")));
}

void SetGeotifcpProgram(const std::string& program) { GeotifcpOverride() = program; }

namespace {

int& GeotifcpLimitMs() {
    static int limitMs = 120000;
    return limitMs;
}

// What a failed geotifcp printed, as one line of language text: its last line, control bytes (a
// program printing binary) turned into "?", at most 200 characters.
std::string ProgramSaid(const QByteArray& output) {
    QString said = QString::fromLocal8Bit(output).trimmed().section(QLatin1Char('\n'), -1).trimmed();
    for (QChar& c : said)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control ||
            c == QChar::ReplacementCharacter)
            c = QLatin1Char('?');
    if (said.size() > 200) said = said.left(200) + QStringLiteral("...");
    return FromQ(said);
}

enum class GeotifcpWait { Finished, Stopped, Late };

// Waits for geotifcp in steps of 20 ms, letting window events through between them. Inside a
// running task it is a step of that task; otherwise a task of its own (code 8, which draws
// nothing on the pictures) with the status "Gravando cópia GeoTIFF <name>...".
GeotifcpWait WaitForGeotifcp(QProcess& p, const std::string& copyName) {
    const std::string status = StatusText();
    SetStatusText(L("Gravando cópia GeoTIFF ") + PathShown(copyName) + "...");
    const TaskBegin task = BusyState == 0 ? BeginTask(kOutsideProgramTask) : TaskBegin{TaskStart::Nested};
    QElapsedTimer clock;
    clock.start();
    GeotifcpWait outcome = GeotifcpWait::Finished;
    for (;;) {
        if (p.waitForFinished(20) || p.state() == QProcess::NotRunning) break;
        DoEvents();
        JobYield(false);
        if (BusyState == 0 && !task.refused()) {
            outcome = GeotifcpWait::Stopped;
            break;
        }
        if (clock.elapsed() >= GeotifcpLimitMs()) {
            outcome = GeotifcpWait::Late;
            break;
        }
    }
    if (task.started()) {
        if (outcome == GeotifcpWait::Late) NoteTaskFailure(L("geotifcp não terminou"));
        EndTask();
    }
    if (outcome == GeotifcpWait::Finished) SetStatusText(status);
    return outcome;
}

}  // namespace

void SetGeotifcpTimeLimit(int ms) { GeotifcpLimitMs() = ms > 0 ? ms : 120000; }

namespace {

// Reads a TIFF by offsets without holding it whole: bytes at an offset, in the file's byte order.
class TiffBytes {
public:
    explicit TiffBytes(const QString& path) : file_(path) {}
    bool Open() {
        if (!file_.open(QIODevice::ReadOnly)) return false;
        size_ = file_.size();
        return true;
    }
    qint64 Size() const { return size_; }
    void SetBigEndian(bool big) { big_ = big; }
    // True when [offset, offset + count) lies inside the file.
    bool Inside(uint64_t offset, uint64_t count) const {
        return offset <= static_cast<uint64_t>(size_) && count <= static_cast<uint64_t>(size_) - offset;
    }
    bool Read(uint64_t offset, void* out, size_t count) {
        if (!Inside(offset, count) || !file_.seek(static_cast<qint64>(offset))) return false;
        return file_.read(static_cast<char*>(out), static_cast<qint64>(count)) == static_cast<qint64>(count);
    }
    bool U16(uint64_t offset, uint32_t& v) {
        unsigned char b[2];
        if (!Read(offset, b, 2)) return false;
        v = big_ ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return true;
    }
    bool U32(uint64_t offset, uint32_t& v) {
        unsigned char b[4];
        if (!Read(offset, b, 4)) return false;
        v = big_ ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                 : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        return true;
    }

private:
    QFile file_;
    qint64 size_ = 0;
    bool big_ = false;
};

// Bytes of one value of a TIFF field type (0 for a type this reader does not know).
uint32_t TiffTypeSize(uint32_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: return 8;
    default: return 0;
    }
}

}  // namespace

namespace {

constexpr uint32_t kTiffShort = 3, kTiffLong = 4, kTiffDouble = 12;

// One field of an image directory: its values start at data (inside the field when they fit in
// its four bytes), and lie inside the file.
struct TiffField {
    uint32_t type = 0, count = 0;
    uint64_t data = 0;
};

// a * b, or UINT64_MAX when that does not fit.
uint64_t SaturatedProduct(uint64_t a, uint64_t b) {
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}
uint64_t CeilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

// The fields that say where the image is and what it holds: read only as SHORT or LONG (offsets,
// counts, sizes) or DOUBLE (the georeference), the GeoTIFF key directory as SHORT.
bool TiffTagRead(uint32_t tag) {
    switch (tag) {
    case 256: case 257: case 258: case 259: case 273: case 277: case 278: case 279: case 284:
    case 322: case 323: case 324: case 325: case 33550: case 33922: case 34264: case 34735: return true;
    default: return false;
    }
}

}  // namespace

TiffFacts ReadTiffFacts(const std::string& path) {
    TiffFacts facts;
    TiffBytes f(PathToQ(path));
    if (!f.Open()) {
        facts.problem = SystemErrorText(errno != 0 ? errno : ENOENT);
        return facts;
    }
    char magic[4];
    if (!f.Read(0, magic, 4) || !((magic[0] == 'I' && magic[1] == 'I') || (magic[0] == 'M' && magic[1] == 'M'))) {
        facts.problem = L("não é um arquivo TIFF");
        return facts;
    }
    f.SetBigEndian(magic[0] == 'M');
    uint32_t version = 0, ifd = 0, entries = 0;
    f.U16(2, version);
    if (version != 42) {
        facts.problem = L("não é um arquivo TIFF");
        return facts;
    }
    const std::string incomplete = L("arquivo incompleto: "), invalid = L("arquivo inválido: ");
    auto fail = [&facts](const std::string& problem) {
        facts.problem = problem;
        facts.geoKeys = false;
        return facts;
    };
    // The directory of the first image, whole inside the file.
    if (!f.U32(4, ifd) || ifd < 8 || !f.U16(ifd, entries) || entries == 0 || !f.Inside(ifd + 2, uint64_t(entries) * 12 + 4))
        return fail(incomplete + L("o diretório da imagem passa do fim do arquivo"));
    const uint64_t directoryEnd = ifd + 2 + uint64_t(entries) * 12 + 4;
    // Each field's values inside the file (a field of a type this reader does not know is
    // skipped, unless it is one the image's layout or georeference is read from).
    std::map<uint32_t, TiffField> fields;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint64_t at = ifd + 2 + uint64_t(i) * 12;
        uint32_t tag = 0, type = 0, count = 0, word = 0;
        f.U16(at, tag);
        f.U16(at + 2, type);
        f.U32(at + 4, count);
        f.U32(at + 8, word);
        const uint32_t size = TiffTypeSize(type);
        if (size == 0) {
            if (TiffTagRead(tag)) return fail(invalid + L("um campo da imagem tem um tipo desconhecido"));
            continue;
        }
        const uint64_t bytes = uint64_t(size) * count;
        const uint64_t data = bytes <= 4 ? at + 8 : word;
        if (bytes > 4 && !f.Inside(data, bytes)) return fail(incomplete + L("um campo da imagem passa do fim do arquivo"));
        fields.emplace(tag, TiffField{type, count, data});
    }
    const std::string badField = invalid + L("um campo da imagem tem tipo ou contagem errados");
    auto field = [&fields](uint32_t tag) -> const TiffField* {
        const auto it = fields.find(tag);
        return it == fields.end() ? nullptr : &it->second;
    };
    auto integer = [&f](const TiffField& fl, uint64_t k) -> uint64_t {
        uint32_t v = 0;
        if (fl.type == kTiffShort) f.U16(fl.data + k * 2, v);
        else f.U32(fl.data + k * 4, v);
        return v;
    };
    auto integral = [](const TiffField* fl) { return fl && (fl->type == kTiffShort || fl->type == kTiffLong); };
    // A field of one SHORT or LONG value: its value, fallback when the field is missing; false
    // when it is there with another type or count.
    auto single = [&](uint32_t tag, uint64_t fallback, uint64_t& v) {
        const TiffField* fl = field(tag);
        if (!fl) {
            v = fallback;
            return true;
        }
        if (!integral(fl) || fl->count != 1) return false;
        v = integer(*fl, 0);
        return true;
    };
    uint64_t width = 0, height = 0, compression = 1, samples = 1, planar = 1;
    if (!single(256, 0, width) || !single(257, 0, height) || !single(259, 1, compression) || !single(277, 1, samples) ||
        !single(284, 1, planar) || samples == 0 || (planar != 1 && planar != 2))
        return fail(badField);
    if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX)
        return fail(L("a imagem não tem tamanho ou dados"));
    facts.width = static_cast<int>(width);
    facts.height = static_cast<int>(height);
    // Bits of each sample (one value for all, or one a sample).
    std::vector<uint64_t> bits(static_cast<size_t>(std::min<uint64_t>(samples, 65535)), 1);
    if (const TiffField* fl = field(258)) {
        if (fl->type != kTiffShort || (fl->count != 1 && fl->count != samples)) return fail(badField);
        for (uint64_t k = 0; k < bits.size(); ++k) bits[k] = integer(*fl, fl->count == 1 ? 0 : k);
    }
    if (samples > bits.size()) return fail(badField);
    uint64_t pixelBits = 0;
    for (const uint64_t b : bits) {
        if (b == 0) return fail(badField);
        pixelBits += b;
    }
    // The pieces the image needs: strips of RowsPerStrip rows, or tiles, once for all samples or
    // once a sample (planar configuration 2).
    const bool tiled = field(322) || field(323) || field(324) || field(325);
    uint64_t pieceWidth = width, pieceRows = height, perPlane = 1;
    if (tiled) {
        if (!single(322, 0, pieceWidth) || !single(323, 0, pieceRows) || pieceWidth == 0 || pieceRows == 0)
            return fail(badField);
        perPlane = SaturatedProduct(CeilDiv(width, pieceWidth), CeilDiv(height, pieceRows));
    } else {
        if (!single(278, UINT32_MAX, pieceRows) || pieceRows == 0) return fail(badField);
        pieceRows = std::min(pieceRows, height);
        perPlane = CeilDiv(height, pieceRows);
    }
    const uint64_t planes = planar == 2 ? samples : 1;
    const uint64_t needed = SaturatedProduct(perPlane, planes);
    const TiffField* offsets = field(tiled ? 324 : 273);
    const TiffField* counts = field(tiled ? 325 : 279);
    if (!offsets || !counts) return fail(L("a imagem não tem tamanho ou dados"));
    if (!integral(offsets) || !integral(counts)) return fail(badField);
    if (offsets->count != needed || counts->count != needed)
        return fail(invalid + L("as partes da imagem não cobrem a imagem"));
    // Every piece non-empty, inside the file, clear of the header and the directory, and (when
    // uncompressed) holding its rows.
    for (uint64_t k = 0; k < needed; ++k) {
        const uint64_t at = integer(*offsets, k), bytes = integer(*counts, k);
        if (bytes == 0) return fail(invalid + L("uma parte da imagem está vazia"));
        if (!f.Inside(at, bytes)) return fail(incomplete + L("os dados da imagem passam do fim do arquivo"));
        if (at < 8 || (at < directoryEnd && at + bytes > ifd))
            return fail(invalid + L("uma parte da imagem cai sobre o cabeçalho ou o diretório"));
        if (compression != 1) continue;
        const uint64_t sampleBits = planar == 2 ? bits[static_cast<size_t>(k / perPlane)] : pixelBits;
        const uint64_t rowBytes = CeilDiv(SaturatedProduct(pieceWidth, sampleBits), 8);
        const uint64_t rows = tiled ? pieceRows : std::min(pieceRows, height - (k % perPlane) * pieceRows);
        if (bytes < SaturatedProduct(rows, rowBytes))
            return fail(invalid + L("uma parte da imagem não tem todas as suas linhas"));
    }
    // The georeference: a whole key directory (version 1, as many keys as it says), with one tie
    // point and its pixel scale, or a transformation.
    auto doubles = [&field](uint32_t tag, uint32_t count) {
        const TiffField* fl = field(tag);
        return fl && fl->type == kTiffDouble && fl->count == count;
    };
    bool keys = false;
    if (const TiffField* fl = field(34735); fl && fl->type == kTiffShort && fl->count >= 4)
        keys = integer(*fl, 0) == 1 && fl->count >= 4 + 4 * integer(*fl, 3);
    facts.geoKeys = keys && ((doubles(33922, 6) && doubles(33550, 3)) || doubles(34264, 16));
    return facts;
}

std::string GeoTiffCopyProblem(const std::string& copyPath, int width, int height) {
    const TiffFacts copy = ReadTiffFacts(copyPath);
    if (!copy.problem.empty()) return copy.problem;
    if (copy.width != width || copy.height != height)
        return L("a cópia tem ") + std::to_string(copy.width) + " x " + std::to_string(copy.height) +
               L(" pixels, a imagem ") + std::to_string(width) + " x " + std::to_string(height);
    if (!copy.geoKeys) return L("a cópia não tem as chaves GeoTIFF");
    return {};
}

bool RunGeotifcp(const std::string& tagPath, const std::string& tifPath, const std::string& outPath,
                 std::string& message) {
    const std::string program = GeotifcpProgram();
    const QString out = PathToQ(outPath);
    // geotifcp writes a new file beside the old copy; only a complete one replaces it (rename(2)
    // replaces in one step), so a failure at any point leaves the old copy as it was.
    QTemporaryFile tmp(QFileInfo(out).absolutePath() + QStringLiteral("/.vngeoXXXXXX.tif"));
    if (!tmp.open()) {
        message = SaveFailedText({PathShown(GetPathFolder(outPath)), SystemErrorText(errno != 0 ? errno : EACCES)});
        return false;
    }
    const QString tmpName = tmp.fileName();
    tmp.close();
    // The tag side file keeps its CR LF line ends; geotifcp on this system reads a CR as part of
    // the key value, so it gets a copy with LF line ends from the private temporary folder.
    QFile tagFile(PathToQ(tagPath));
    if (!tagFile.open(QIODevice::ReadOnly)) {
        message = PathShown(tagPath) + ": " + SystemErrorText(errno != 0 ? errno : ENOENT);
        return false;
    }
    QByteArray tagText = tagFile.readAll();
    tagText.replace("\r\n", "\n");
    const std::string privateDir = TempPath();
    QTemporaryFile lfTag((privateDir.empty() ? QDir::tempPath() + QLatin1Char('/') : PathToQ(privateDir)) +
                         QStringLiteral("geotagXXXXXX.txt"));
    errno = 0;
    if (!lfTag.open() || lfTag.write(tagText) != tagText.size() || !lfTag.flush()) {
        message = SaveFailedText({PathShown(PathFromQ(lfTag.fileName())), SystemErrorText(errno != 0 ? errno : EIO)});
        return false;
    }
    lfTag.close();
    // The copy is proven against the picture just written: its size, read from that TIFF.
    const TiffFacts picture = ReadTiffFacts(tifPath);
    if (!picture.problem.empty()) {
        message = PathShown(tifPath) + ": " + picture.problem;
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, so that what it leaves running ends with it.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(PathToQ(program), {QStringLiteral("-g"), lfTag.fileName(), PathToQ(tifPath), tmpName});
    if (!p.waitForStarted(10000)) {
        // The system's reason: missing or not executable, else what the start reported.
        const QByteArray exe = QFile::encodeName(PathToQ(program));
        const std::string why = ::access(exe.constData(), X_OK) != 0 ? SystemErrorText(errno) : FromQ(p.errorString());
        message = L("geotifcp não pôde ser iniciado") + ": " + PathShown(program);
        if (!why.empty()) message += "\r\n" + why;
        return false;
    }
    const qint64 group = p.processId();
    // Its whole group ends with it, also what it left running after its own end.
    struct GroupEnd {
        qint64 id;
        ~GroupEnd() {
            if (id > 0) ::kill(-static_cast<pid_t>(id), SIGKILL);
        }
    } groupEnd{group};
    // The wait is a long task (one of its own when none runs): the windows keep painting and Stop
    // ends it.
    const GeotifcpWait waited = WaitForGeotifcp(p, GetPathFileName(outPath));
    if (waited != GeotifcpWait::Finished) {
        ::kill(-static_cast<pid_t>(group), SIGKILL);
        p.waitForFinished(2000);
        message = waited == GeotifcpWait::Stopped
                      ? L("geotifcp interrompido pelo usuário")
                      : L("geotifcp não terminou") + " (" + std::to_string((GeotifcpLimitMs() + 999) / 1000) + " s)";
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const std::string said = ProgramSaid(p.readAll());
        message = L("geotifcp terminou com erro ") + std::to_string(p.exitCode());
        if (!said.empty()) message += ": " + said;
        return false;
    }
    // An exit status of 0 proves nothing: the copy is read back before it replaces the old one.
    const std::string problem = QFileInfo(tmpName).size() <= 0
                                    ? L("nenhum arquivo gravado")
                                    : GeoTiffCopyProblem(PathFromQ(tmpName), picture.width, picture.height);
    if (!problem.empty()) {
        message = L("geotifcp não gravou uma cópia válida: ") + problem;
        return false;
    }
    // The temporary file was made private; the copy is an ordinary file like the other side files.
    const QByteArray from = QFile::encodeName(tmpName), to = QFile::encodeName(out);
    ::chmod(from.constData(), static_cast<mode_t>(NewFilePermissions()));
    if (::rename(from.constData(), to.constData()) != 0) {
        message = SaveFailedText({PathShown(outPath), SystemErrorText(errno)});
        return false;
    }
    tmp.setAutoRemove(false);  // its name is gone: the file is the copy now
    return true;
}

bool SavePicture(frmPic& win, const std::string& path, bool unattended) {
    if (!win.dib) win.PicSet();
    win.PicIsNew = false;
    const std::string fileName = GetPathFileName(path);
    std::string pending = PathShown(fileName) + L(" foi gravada");
    const std::string ext = PathExtension(path);

    if (ext != "dat") {
        if ((ext == "png" || ext == "gif" || ext == "tif" || ext == "tiff") && !unattended) ShowPngOptions();
        BusyPointer hourglass;
        const bool saved = SaveImageFile(*win.Picture1, win.dib, path, unattended);
        if (!saved && LastImageWriteFailed()) {
            // The disk refused the picture: the old one stays, and so do its side files.
            hourglass.Release();
            SaveFailed(LastImageError());
            return false;
        }
        if (!saved) {
            hourglass.Release();
            const int answer = LangMsgBox(PathShown(path) + L(" imagem não reconhecida") + kCrLf +
                                              L("Gravar arquivo .dat assim mesmo ?"),
                                          mb::YesNo + mb::Question);
            if (answer != mb::Yes) return false;
            pending.clear();
        }
    }
    SetStatusText(pending);
    if (ext != "dat" && !unattended) {
        win.SetCaption("..\\" + PathShown(fileName));
        win.filename = path;
    }

    const std::string base = path.substr(0, path.size() - ext.size());
    std::string sigMessage;
    if (!win.SigSavePic(base + "sig", &sigMessage)) {
        SaveFailed(sigMessage);
        return false;
    }

    const std::string dat = base + "dat";
    if (FileExists(dat) && !unattended) {
        if (LangMsgBox(L("Sobrescrever ") + PathShown(dat) + "?", mb::YesNo + mb::Question) != mb::Yes) return false;
    }

    BusyPointer hourglass;
    const int width = win.Picture1->width(), height = win.Picture1->height();
    auto write = [&hourglass](const std::string& p, const std::string& bytes) {
        std::string message;
        if (WriteSideFile(p, bytes, &message)) return true;
        hourglass.Release();
        SaveFailed(message);
        return false;
    };
    // The .dat and .geo texts hold paths as 1252 text: a name it cannot hold is refused whole.
    std::string datText, geoText;
    try {
        datText = DatSideText(win);
        if (win.Pictype == 1) geoText = GeoSideText(win, fileName, width, height);
    } catch (const PathNotStorable& e) {
        hourglass.Release();
        LangMsgBox(e.what(), mb::Exclamation);
        return false;
    }
    if (!write(dat, datText)) return false;
    if (win.Pictype == 1) {
        if (!write(base + "inf", InfSideText(win, fileName))) return false;
        if (!write(base + "geo", geoText)) return false;
    }
    if (IsNorthUp(win)) {
        if (!write(base + "kml", KmlSideText(win, fileName, width, height))) return false;
        const std::string last4 = LowerAscii(path.size() >= 4 ? path.substr(path.size() - 4) : path);
        if (last4.find("tif") != std::string::npos && !GeotifcpProgram().empty()) {
            const std::string tag = base + "tag";
            if (!write(tag, TagSideText(win, width, height))) return false;
            const std::string copy = tag.substr(0, tag.size() - 4) + "_geo.tif";
            std::string why;
            if (!RunGeotifcp(tag, path, copy, why)) {
                const std::string text = L("Cópia GeoTIFF não gravada: ") + PathShown(copy) + kCrLf + why;
                hourglass.Release();
                // The picture and its side files are written; only the copy is not, and the status
                // says so instead of " foi gravado".
                SetStatusText(text.substr(0, text.find_first_of(kCrLf)));
                if (!unattended) LangMsgBox(text, mb::Exclamation);
                return true;
            }
        }
    }
    SetStatusText(PathShown(fileName) + L(" foi gravado"));
    return true;
}

}  // namespace vantrel
