// Route file reading and route data writing.
#include "routes/routefiles.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/sysprobe.h"
#include "core/text.h"
#include "geo/nmea.h"
#include "geo/position.h"
#include "network/netkml.h"

namespace vantrel {

namespace {

constexpr int kFields = 10;
constexpr double kRad = 3.14159265358979 / 180;

std::string UpperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string Upper6(const std::string& s) { return UpperAscii(s.substr(0, 6)); }

// True when the field (after blanks) begins with a number: an optional sign, then a digit or a
// decimal separator and a digit.
bool BeginsWithNumber(const std::string& f) {
    size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    if (i < f.size() && (f[i] == '.' || f[i] == ',')) ++i;
    return i < f.size() && f[i] >= '0' && f[i] <= '9';
}

bool EndsKml(const std::string& path) {
    if (path.size() < 3) return false;
    return LowerAscii(path.substr(path.size() - 3)) == "kml";
}

const char* const kStyleLine = "<Style><LineStyle><color>ffff0000</color><width>5</width></LineStyle></Style>";
const char* const kLineStringLine = "<LineString><altitudeMode>absolute</altitudeMode><coordinates>";
const char* const kLineStringGroundLine = "<LineString><altitudeMode>relativeToGround</altitudeMode><coordinates>";

}  // namespace

double RouteFieldNumber(const std::string& field) {
    size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t')) ++i;
    size_t j = i;
    if (j < field.size() && (field[j] == '+' || field[j] == '-')) ++j;
    const size_t digitsFrom = j;
    while (j < field.size() && field[j] >= '0' && field[j] <= '9') ++j;
    if (j < field.size() && field[j] == '.') {
        ++j;
        while (j < field.size() && field[j] >= '0' && field[j] <= '9') ++j;
    }
    if (j == digitsFrom || (j == digitsFrom + 1 && field[digitsFrom] == '.')) return 0;
    // An exponent only when digits follow it.
    if (j < field.size() && (field[j] == 'e' || field[j] == 'E')) {
        size_t k = j + 1;
        if (k < field.size() && (field[k] == '+' || field[k] == '-')) ++k;
        if (k < field.size() && field[k] >= '0' && field[k] <= '9') {
            while (k < field.size() && field[k] >= '0' && field[k] <= '9') ++k;
            j = k;
        }
    }
    const char* from = field.data() + i;
    if (*from == '+') ++from;
    double v = 0;
    const auto r = std::from_chars(from, field.data() + j, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

bool NoAltitudeField(const std::string& field) {
    // Anything but one whole finite number is no altitude either; "-777,0" is the same mark.
    double v = 0;
    return !PositionFileNumber(field, v) || v == -777;
}

namespace {
std::string OfFilePoints(int64_t count, int64_t of) {
    return std::to_string(count) + L(" de ") + std::to_string(of) + L(" pontos do arquivo");
}
}  // namespace

std::string ImplausibleAltitudesNotice(int64_t count, int64_t of) {
    return L("Altitudes implausíveis no arquivo (mais de 100 m abaixo do terreno): ") + OfFilePoints(count, of);
}

std::string MissingAltitudesNotice(int64_t count, int64_t of) {
    return L("Pontos sem altitude no arquivo (terreno usado): ") + OfFilePoints(count, of);
}

std::string PositionFileNotice(const PositionFileCounts& c) {
    std::string notice;
    auto add = [&](const std::string& text) { notice += (notice.empty() ? "" : "; ") + text; };
    if (c.badSums > 0) add(L("Sentenças NMEA com soma de verificação errada: ") + std::to_string(c.badSums));
    if (c.tooLong > 0) add(L("Sentenças NMEA longas demais: ") + std::to_string(c.tooLong));
    if (c.refused > 0) add(L("Posições inválidas ignoradas: ") + std::to_string(c.refused));
    if (c.noFix > 0) add(L("Sentenças NMEA sem posição válida: ") + std::to_string(c.noFix));
    if (c.missingAlt > 0) add(MissingAltitudesNotice(c.missingAlt, c.points));
    if (c.implausibleAlt > 0) add(ImplausibleAltitudesNotice(c.implausibleAlt, c.points));
    return notice;
}

std::string PositionFileMissingText(const std::string& path) {
    return L("Arquivo não encontrado: ") + PathShown(path);
}

bool PositionFileNumber(const std::string& field, double& value) {
    std::string t = TrimText(field);
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    // One decimal separator, "." or ",": a comma (a Brazilian spreadsheet's, or this program's own
    // route data) is the same as a point.
    const size_t comma = t.find(',');
    if (comma != std::string::npos) {
        if (t.find('.') != std::string::npos || t.find(',', comma + 1) != std::string::npos) return false;
        t[comma] = '.';
    }
    if (t.empty()) return false;
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

std::string TwoRayModeText(int32_t mode) {
    if (mode == 0) return L("Modelo de dois raios: em visada direta");
    if (mode == 1) return L("Modelo de dois raios: modo de interferência (otimista)");
    return L("Modelo de dois raios: não usado");
}

bool RouteReader::Open(const std::string& path, std::string& error) {
    error.clear();
    *this = RouteReader{};
    if (path.empty() || !IsFile(path)) {
        error = PositionFileMissingText(path);
        return false;
    }
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) {
        error = L("Impossível abrir o arquivo ") + PathShown(path);
        return false;
    }
    if (f.size() > kRouteFileLimit) {
        error = L("Arquivo grande demais: ") + PathShown(path);
        return false;
    }
    const QByteArray all = f.readAll();
    if (all.isEmpty()) {
        error = L("Arquivo vazio: ") + PathShown(path);
        return false;
    }
    // Lines at LF; a CR before it is dropped; a last LF makes no empty line of its own.
    const std::string_view bytes(all.constData(), static_cast<size_t>(all.size()));
    size_t from = 0;
    while (from < bytes.size()) {
        size_t lf = bytes.find('\n', from);
        if (lf == std::string_view::npos) lf = bytes.size();
        size_t end = lf;
        if (end > from && bytes[end - 1] == '\r') --end;
        lines_.emplace_back(bytes.substr(from, end - from));
        from = lf + 1;
    }
    auto split = [&](size_t line, int sepCode) {
        fields_.assign(kFields + 1, std::string());
        if (line < lines_.size()) SplitDelimitedLine(lines_[line], fields_, 1, kFields, sepCode);
    };
    const std::string unknown = L("formato de arquivo não reconhecido: ") + PathShown(GetPathFileName(path));
    // A binary file is no route, whatever its first bytes read like.
    if (bytes.find('\0') != std::string_view::npos) {
        error = unknown;
        return false;
    }
    split(0, sep::Comma);
    if (Upper6(fields_[1]).rfind("OZI", 0) == 0) {
        // OziExplorer route and waypoint files share the head's first word but not the track's lines.
        const std::string head = UpperAscii(lines_[0]);
        if (head.find("ROUTE") != std::string::npos || head.find("WAYPOINT") != std::string::npos) {
            error = unknown;
            return false;
        }
        kind_ = RouteFileKind::LineFile;
        for (size_t l = 1; l <= 5; ++l) {
            split(l, sep::Comma);
            const std::string& f1 = fields_[1];
            if (f1.size() > 6) {
                const std::string t = LowerAscii(TrimText(f1));
                if (t.size() >= 4 && t.compare(t.size() - 4, 4, "feet") == 0) altFactor_ = 0.3048;
            }
        }
        split(5, sep::Comma);
        const double c = RoundHalfEven(RouteFieldNumber(fields_[1]));
        count_ = c > 9e15 ? INT64_MAX : c < -9e15 ? INT64_MIN : static_cast<int64_t>(c);
        // A head that names no count, or more points than the file holds, has every point read
        // (a count of 0 at most 99,999 of them).
        const int64_t held = std::max<int64_t>(1, static_cast<int64_t>(lines_.size()) - 6);
        if (count_ == 0) count_ = std::min<int64_t>(99999, held);
        else if (count_ > held) count_ = held;
        next_ = 6;
        return true;
    }
    bool found = false;
    for (size_t l = 0; l < lines_.size(); ++l) {
        if (l > 0) split(l, sep::Comma);
        if (fields_[1].empty()) break;
        if (!found) {
            // The log's kind is its first position sentence's, of whichever talker.
            const std::string kind = NmeaKind(lines_[l]);
            if (kind == "RMC") {
                kind_ = RouteFileKind::RmcLog;
                found = true;
            } else if (kind == "GGA") {
                kind_ = RouteFileKind::GgaLog;
                found = true;
            }
        }
        ++count_;
    }
    next_ = 0;
    if (found) return true;
    // Tab text: some line of those to read holds two numbers in its first two fields; anything
    // else (GPX, KML, comma-separated values, a log of other sentences) is not read as a route.
    std::vector<std::string> tabFields;
    for (size_t l = 0; l < lines_.size() && static_cast<int64_t>(l) < count_; ++l) {
        tabFields.assign(kFields + 1, std::string());
        SplitDelimitedLine(lines_[l], tabFields, 1, kFields, sep::Tab);
        if (BeginsWithNumber(tabFields[1]) && BeginsWithNumber(tabFields[2])) return true;
    }
    error = unknown;
    return false;
}

namespace {

// A tab text number: the leading number of the field, its decimal separator "." or "," (a
// comma between digits, as a Brazilian spreadsheet or this program's route data writes it).
double TabFieldNumber(std::string f) {
    size_t i = 0;
    while (i < f.size() && (f[i] == ' ' || f[i] == '\t')) ++i;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
    const size_t from = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i < f.size() && f[i] == ',' && (i > from || (i + 1 < f.size() && f[i + 1] >= '0' && f[i + 1] <= '9')))
        f[i] = '.';
    return RouteFieldNumber(f);
}

}  // namespace

bool RouteReader::ReadLine(RoutePoint& point) {
    if (next_ >= lines_.size()) return false;
    const bool tab = kind_ == RouteFileKind::TabText;
    const size_t lineIndex = next_++;
    lineTook_ = false;
    fields_.assign(kFields + 1, std::string());
    SplitDelimitedLine(lines_[lineIndex], fields_, 1, kFields, tab ? sep::Tab : sep::Comma);
    if (fields_[1].empty()) return false;
    // A position off the Earth never becomes a route point: the last point stays.
    auto take = [&](double lat, double lon, double alt, bool hasAlt, bool brk) {
        if (!PositionOnEarth(lat, lon)) {
            ++offEarth_;
            return;
        }
        last_.lat = lat;
        last_.lon = lon;
        last_.alt = hasAlt ? alt : 0;
        last_.hasAlt = hasAlt;
        last_.brk = brk;
        // (0, 0) is what a line without a position reads as: no point of the file, skipped.
        if (lat == 0 && lon == 0) return;
        ++positions_;
        lineTook_ = true;
        // NMEA logs carry no altitude at all: none of their points counts as missing one.
        if (hasAlt) sawAltitude_ = true;
        else if (kind_ == RouteFileKind::LineFile || kind_ == RouteFileKind::TabText) ++noAlt_;
    };
    switch (kind_) {
    case RouteFileKind::LineFile: {
        last_.brk = false;
        // -777 (in any numeric form) or nothing: the point has no altitude, not one 777 m down.
        const bool hasAlt = !NoAltitudeField(fields_[4]);
        take(RouteFieldNumber(fields_[1]), RouteFieldNumber(fields_[2]), RouteFieldNumber(fields_[4]) * altFactor_,
             hasAlt, RouteFieldNumber(fields_[3]) > 0);
        break;
    }
    case RouteFileKind::TabText:
        last_.brk = false;
        // A line without two numbers (a head of column names) is no position: it reads as (0, 0),
        // which the engine skips, and is not counted as a point without an altitude.
        if (!BeginsWithNumber(fields_[1]) || !BeginsWithNumber(fields_[2])) {
            last_ = RoutePoint{};
            last_.hasAlt = false;
            break;
        }
        take(TabFieldNumber(fields_[1]), TabFieldNumber(fields_[2]), TabFieldNumber(fields_[3]),
             !NoAltitudeField(fields_[3]), false);
        break;
    default: {
        last_.brk = false;
        const std::string& line = lines_[lineIndex];
        if (NmeaKind(line) != (kind_ == RouteFileKind::RmcLog ? "RMC" : "GGA")) break;
        // The one verdict on a sentence: one too long, spoilt on the way (its sum), without a fix
        // or without a position repeats the last point.
        NmeaFix fix;
        const NmeaVerdict verdict = JudgeNmeaLine(line, fix, true);
        if (verdict == NmeaVerdict::TooLong) {
            ++tooLong_;
            break;
        }
        if (verdict == NmeaVerdict::BadSum) {
            ++badSums_;
            break;
        }
        if (verdict == NmeaVerdict::NoFix) {
            ++noFix_;
            break;
        }
        if (verdict != NmeaVerdict::Fix) {
            ++offEarth_;
            break;
        }
        take(fix.lat, fix.lon, 0, false, false);
        break;
    }
    }
    point = last_;
    return true;
}

PositionFileCounts RouteReader::Counts() const {
    PositionFileCounts c;
    c.points = positions_;
    c.missingAlt = noAlt_;
    c.badSums = badSums_;
    c.tooLong = tooLong_;
    c.noFix = noFix_;
    c.refused = offEarth_;
    return c;
}

namespace {
// Bytes of output handed to the file at a time.
constexpr size_t kOutputPart = 256 * 1024;
}  // namespace

void RouteDataWriter::Line(const std::string& text) {
    out_ += text;
    out_ += "\r\n";
    if (streamable_ && out_.size() >= kOutputPart) {
        if (!stream_) stream_ = std::make_unique<FileSaveStream>(path_);
        stream_->Append(std::move(out_));
        out_.clear();
        out_.reserve(kOutputPart + 4096);
    }
}

void RouteDataWriter::SetTrackAltitudeMode() {
    if (trackModeSet_) return;
    trackModeSet_ = true;
    // A route without altitudes puts its track at the antenna height above the ground.
    if (fileAltitudes_) return;
    const std::string from = kLineStringLine, to = kLineStringGroundLine;
    std::string changed;
    changed.reserve(out_.size() + 64);
    size_t at = 0;
    for (size_t hit; (hit = out_.find(from, at)) != std::string::npos; at = hit + from.size())
        changed.append(out_, at, hit - at).append(to);
    changed.append(out_, at, std::string::npos);
    out_.swap(changed);
}

void RouteDataWriter::Begin(const std::string& path, const RouteDataHead& head) {
    *this = RouteDataWriter{};
    path_ = path;
    active_ = true;
    kml_ = EndsKml(path);
    if (kml_) {
        Line(XmlHeader() + "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>" +
             EscapeXml(LangToUtf8(L("Percorrer cobertura"))) + "</name>" +
             (head.twoRay.empty() ? std::string() : "<description>" + EscapeXml(LangToUtf8(head.twoRay)) + "</description>"));
        // The icons go beside the document (Finish copies them there), so that it opens elsewhere;
        // each named by a relative link, as KML readers look for it.
        for (const char* s : {"r", "g", "y"})
            Line(std::string("<Style id=\"") + s + "\"><IconStyle><Icon><href>dot_" + s +
                 ".png</href></Icon></IconStyle></Style>");
        Line("<Folder><name>" + EscapeXml(GetPathFileName(head.routePath)) + "</name>");
        Line("<Placemark><name>Segment 1</name>");
        Line(kStyleLine);
        Line(kLineStringLine);
        inTrack_ = true;
        return;
    }
    streamable_ = true;
    Line(L("Arquivo de percurso"));
    Line(Utf8ToLang(head.routePath));
    Line(L("Estação central"));
    Line(head.centralName + "\t" + SingleText(head.centralLat) + "\t" + SingleText(head.centralLon));
    Line(L("Estação móvel"));
    Line(head.mobileName);
    Line(L("Rede"));
    Line(head.netName + (head.twoRay.empty() ? std::string() : "\t" + head.twoRay));
    Line(L("Latitude") + "\t" + L("Longitude") + "\t" + L("Altitude (m)") + "\t" + L("Odômetro (km)") + "\t" +
         L("Distância (km)") + "\t" + L("Azimute") + "(" + DegreeSign + ")\t" + L("Sinal relativo (dB)") + "\t" +
         L("dBm") + "\t" + L("U(dB)") + "\t" + L("F(dB)"));
}

std::string FormatTrackRecord(const RoutePoint& p, double odometer, const RouteRecordValues& v) {
    const std::string t = "\t";
    // A point without an altitude leaves its field empty.
    std::string line = FormatSignedLocale(p.lat, "00.00000") + t + FormatSignedLocale(p.lon, "000.00000") + t +
                       (p.hasAlt ? FormatSignedLocale(p.alt, "0000.0") : std::string()) + t +
                       FormatSignedLocale(odometer, "000.000") + t + FormatSignedLocale(v.pathKm, "000.000") + t;
    // A profile through a void gives no level: the level fields say so.
    if (v.noData) {
        const std::string none = L("sem dados");
        return line + t + none + t + none + t + t;
    }
    // Without a path nothing was computed: the azimuth and level fields stay empty.
    if (!v.path) return line + t + t + t + t;
    return line + FormatSignedLocale(v.azimuth, "000.0") + t + FormatSignedLocale(v.relative, "0.0") + t +
           FormatSignedLocale(v.relative + v.threshold, "0.0") + t + FormatSignedLocale(v.urban, "0.0") + t +
           FormatSignedLocale(v.forest, "0.0");
}

double RouteOdometerStep(const RoutePoint& p, const RoutePoint& q) {
    // A leg with an end whose altitude is unknown climbs nothing: its ground distance alone.
    const double a = p.hasAlt && q.hasAlt ? (p.alt - q.alt) * 0.001 : 0;
    const double x = (p.lon - q.lon) * std::cos((p.lat + q.lat) * 0.5 * kRad) * kRad * 6367;
    const double y = (p.lat - q.lat) * kRad * 6367;
    return std::sqrt(a * a + x * x + y * y);
}

std::string RouteDataWriter::TrackLine(const RoutePoint& p, double odometer, const RouteRecordValues& v,
                                       float antennaM) const {
    if (kml_) {
        // A track relative to the ground stands at the antenna height; an absolute one puts a point
        // without an altitude on the terrain under it, and leaves it out where that is unknown.
        double alt = p.alt;
        if (!p.hasAlt && fileAltitudes_) {
            if (!v.ground) return std::string();
            alt = v.groundM;
        }
        return NetKmlCoordText(static_cast<float>(p.lon), static_cast<float>(p.lat), static_cast<float>(alt + antennaM));
    }
    return FormatTrackRecord(p, odometer, v);
}

void RouteDataWriter::WriteTrackPoint(const RoutePoint& p, bool inside, bool breakHere, const RouteRecordValues& v,
                                      float antennaM) {
    if (!active_) return;
    if (records_ >= 1 && inside) odometer_ += RouteOdometerStep(p, lastWritten_);
    WriteTrackLine(TrackLine(p, odometer_, v, antennaM), breakHere);
    lastWritten_ = p;
}

void RouteDataWriter::WriteTrackLine(const std::string& line, bool breakHere) {
    if (!active_) return;
    ++records_;
    if (kml_) {
        if (breakHere && inTrack_) {
            ++segment_;
            Line("</coordinates></LineString></Placemark>");
            Line("<Placemark><name>Segment " + std::to_string(segment_) + "</name>");
            Line(kStyleLine);
            Line(kLineStringLine);
        }
        if (inTrack_ && !line.empty()) Line(line);
    } else {
        Line(line);
    }
}

void RouteDataWriter::EndTrack() {
    if (!active_ || !kml_ || !inTrack_) return;
    Line("</coordinates></LineString></Placemark></Folder><Folder><name>Data</name>");
    inTrack_ = false;
    inData_ = true;
    SetTrackAltitudeMode();
    streamable_ = true;
}

std::string RouteDataWriter::PlacemarkLines(float lon, float lat, float alt, double level, char style, bool hasAlt) {
    std::string name = FormatSigned(level, "0.0");
    CommaToDot(name);
    return "<Placemark>\r\n<name>" + name + " dBm</name>\r\n<visibility>0</visibility><styleUrl>#" +
           std::string(1, style) + "</styleUrl>\r\n<Point>" +
           (hasAlt ? "" : "<altitudeMode>relativeToGround</altitudeMode>") + "<coordinates>" +
           NetKmlCoordText(lon, lat, alt) + "</coordinates></Point>\r\n</Placemark>";
}

void RouteDataWriter::WritePlacemark(float lon, float lat, float alt, double level, char style) {
    WritePlacemarkLines(PlacemarkLines(lon, lat, alt, level, style));
}

void RouteDataWriter::WritePlacemarkLines(const std::string& lines) {
    if (!active_ || !kml_ || !inData_) return;
    Line(lines);
}

bool RouteDataWriter::Finish(std::string& error) {
    error.clear();
    if (!active_) return true;
    active_ = false;
    streamable_ = false;
    if (kml_) {
        SetTrackAltitudeMode();
        // A stopped or failed run still leaves a well-formed document.
        std::string close;
        if (inTrack_) close = "</coordinates></LineString></Placemark></Folder>";
        if (inData_) close = "</Folder>";
        inTrack_ = inData_ = false;
        Line(close + "</Document></kml>");
    } else {
        Line(L("Número de registros") + "\t" + std::to_string(records_));
    }
    std::string detail;
    SaveFailure failure;
    bool saved = false;
    if (stream_) {
        stream_->Append(std::move(out_));
        out_.clear();
        saved = stream_->Commit(detail, failure);
        stream_.reset();
    } else {
        saved = WriteFilesWhole({{path_, out_}}, detail, failure);
    }
    if (!saved) {
        error = failure.path.empty() ? detail : SaveFailedText(failure);
        return false;
    }
    if (kml_) CopyKmlIcons();
    return true;
}

void RouteDataWriter::CopyKmlIcons() const {
    // Side files of a document that was written: an icon already beside it stays as it is, and a
    // missing program icon leaves the placemark with the viewer's own.
    const std::string folder = GetPathFolder(path_);
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* s : {"r", "g", "y"}) {
        const std::string name = std::string("dot_") + s + ".png";
        if (IsFile(folder + name)) continue;
        QFile icon(PathToQ(ProgramFolder() + name));
        if (!icon.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = icon.readAll();
        files.emplace_back(folder + name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    if (files.empty()) return;
    std::string detail;
    SaveFailure failure;
    WriteFilesWhole(files, detail, failure);
}

}  // namespace vantrel
