#include "pictures/picsave.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

void SetGeotifcpTimeLimit(int ms) { GeotifcpLimitMs() = ms > 0 ? ms : 120000; }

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
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(PathToQ(program), {QStringLiteral("-g"), lfTag.fileName(), PathToQ(tifPath), tmpName});
    if (!p.waitForStarted(10000)) {
        // The system's reason: missing or not executable, else what the start reported.
        const QByteArray exe = QFile::encodeName(PathToQ(program));
        const std::string why = ::access(exe.constData(), X_OK) != 0 ? SystemErrorText(errno) : FromQ(p.errorString());
        message = L("geotifcp não pôde ser iniciado") + ": " + PathShown(program);
        if (!why.empty()) message += "\r\n" + why;
        return false;
    }
    if (!p.waitForFinished(GeotifcpLimitMs())) {
        p.kill();
        p.waitForFinished(2000);
        message = L("geotifcp não terminou") + " (" + std::to_string((GeotifcpLimitMs() + 999) / 1000) + " s)";
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(tmpName).size() <= 0) {
        const std::string said = ProgramSaid(p.readAll());
        message = L("geotifcp terminou com erro ") + std::to_string(p.exitCode());
        if (!said.empty()) message += ": " + said;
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
                if (unattended) {
                    SetStatusText(text);
                    return true;  // the picture and its side files are written; only the copy is not
                }
                LangMsgBox(text, mb::Exclamation);
            }
        }
    }
    SetStatusText(PathShown(fileName) + L(" foi gravado"));
    return true;
}

}  // namespace vantrel
