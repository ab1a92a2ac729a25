#include "pictools/objectfile.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/kmlplaces.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "terrain/dbelev.h"

namespace vantrel {

int16_t ObjectFileKind = 0;
bool ObjectPickMode = false;

namespace {

// A code-page 1252 byte lower-cased (A-Z, the accented capitals, Š Œ Ž Ÿ).
char LowerCp1252(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
    if (u == 0x8A || u == 0x8C || u == 0x8E) return static_cast<char>(u + 16);
    if (u == 0x9F) return static_cast<char>(0xFF);
    return c;
}

std::string Joined(const std::vector<std::string>& fields, int from, int count) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        if (i) line += ",";
        line += TrimText(fields[static_cast<size_t>(from + i)]);
    }
    return line;
}

}  // namespace

std::string ObjectNumberText(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    const std::string s = buf;
    if (s.find_first_of("eE") == std::string::npos) return s;
    return FormatNumber(v, "0.###############");
}

std::string ObjectField(const std::string& line, int n) {
    if (n < 1) return {};
    size_t start = 0;
    for (int k = 1; k < n; ++k) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) return {};
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    std::string field = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string out;
    for (char c : field)
        if (c != '"') out += c;
    return out;
}

std::vector<std::string> NewLineFileLines(const std::string& dateTime) {
    // "meters": the unit word other readers of the track format know ("metre" makes them refuse
    // the file); this program's readers look only for "feet".
    return {"OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in meters", "Reserved 3",
            "0,1,0," + dateTime, "0"};
}

std::string ObjectFileBytes(const std::vector<std::string>& lines, int16_t kind) {
    std::string bytes;
    auto put = [&bytes](const std::string& line) { bytes += TrimText(line) + "\r\n"; };
    const int n = static_cast<int>(lines.size());
    if (kind != 0) {
        for (const std::string& line : lines) put(line);
        return bytes;
    }
    for (int i = 0; i < std::min(n, kLineCountIndex); ++i) put(lines[static_cast<size_t>(i)]);
    put(std::to_string(std::max(0, n - kFirstLinePoint)));
    for (int i = kFirstLinePoint; i < n; ++i) put(lines[static_cast<size_t>(i)]);
    return bytes;
}

bool SaveObject(const std::string& path, const std::vector<std::string>& lines, int16_t kind, std::string& error) {
    return WriteFileWhole(path, ObjectFileBytes(lines, kind), error);
}

ObjectFileRead ReadObjectFile(const std::string& path, const std::string& dateTime) {
    const std::string ext = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    if (ext == "kml") return ImportKml(path, dateTime);
    ObjectFileRead r;
    r.kind = ext == "plt" ? 0 : 1;
    const int keep = r.kind == 0 ? 4 : 6;
    QFile file;
    if (!OpenBinaryIfExists(file, path)) {
        r.status = ObjectFileRead::Status::CannotOpen;
        return r;
    }
    std::vector<std::string> fields;
    int read = 0;
    while (!file.atEnd() && read < kMaxObjectLines) {
        const int count = ReadDelimitedLine(file, fields, 1, 10, sep::Comma);
        ++read;
        if (read == 1 && r.kind == 1) {
            if (count != 1 || !IsLabelsHeader(fields[1])) {
                r.status = ObjectFileRead::Status::NotLabelsFile;
                r.lines.clear();
                return r;
            }
        }
        if (count < 1) continue;
        if (r.kind == 0 && read == 3) r.metric = !LowerAscii(TrimText(fields[1])).ends_with("feet");
        const int kept = std::min(count, keep);
        std::string line = Joined(fields, 1, kept);
        if (r.kind == 1 && kept >= 3 && kept <= 5) {
            for (int f = kept + 1; f <= 5; ++f) line += " ,0";
            line += " ,-1";
        }
        if (TrimText(line).empty()) continue;
        if (r.kind == 1 && r.firstEntry < 0 && kept > 1) r.firstEntry = static_cast<int>(r.lines.size());
        r.lines.push_back(line);
    }
    r.truncated = read >= kMaxObjectLines && !file.atEnd();
    if (r.kind == 1 && read == 0) {
        // An empty file has no header either: taken as a labels file, the labels added to it would
        // be saved into a file that no reader takes.
        r.status = ObjectFileRead::Status::NotLabelsFile;
        return r;
    }
    if (r.kind == 0 && static_cast<int>(r.lines.size()) < kFirstLinePoint) {
        // A short line file gets the rest of a new file's header: points taken afterwards then
        // stand after the count line instead of in header places, where a save would lose them.
        const std::vector<std::string> header = NewLineFileLines(dateTime);
        r.headerAdded = kFirstLinePoint - static_cast<int>(r.lines.size());
        r.lines.insert(r.lines.end(), header.begin() + static_cast<long>(r.lines.size()), header.end());
    }
    if (r.kind == 0 && static_cast<int>(r.lines.size()) > kFirstLinePoint) r.firstEntry = kFirstLinePoint;
    return r;
}

namespace {

// A coordinate value of a KML file: an optional sign, digits with at most one ".", at least one
// digit, an optional exponent; nothing else (no "nan", "inf", blanks or hexadecimal). value gets
// the number.
bool KmlNumber(const std::string& text, double& value) {
    size_t i = 0;
    const size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    bool dot = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    // from_chars takes no leading "+" and never reads the user's locale.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [end, ec] = std::from_chars(first, text.data() + n, value);
    return ec == std::errc() && end == text.data() + n && std::isfinite(value);
}

// The scanner of the KML import: bytes in, segments out, one state across the pieces of the file.
// Every <coordinates> element opens a segment, and so does a gx:Track (of its gx:coord elements,
// values separated by blanks); the points go into the list once the whole file is read.
class KmlScanner {
public:
    explicit KmlScanner(ObjectFileRead& r) : r_(r) {}

    // Scans the next bytes of the file (all of it is read: the line limit counts what Finish keeps).
    void Scan(const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) Take(LowerCp1252(bytes[i]));
    }

    // The end of the file: a tuple never closed is left out (the file was cut there, and its last
    // number may be cut too). Then the segments go into the list: the Points a writer adds for
    // its own route and track points (core/kmlplaces.h) are left out and counted, every other
    // Point stays a one-point segment (a site on a line's vertex too); a line that repeats the
    // vertices of one already taken (a track written both as gx:Track and as a LineString) is
    // taken once and counted. The list's line limit counts what is kept: the points past it are
    // left out and the read is marked cut.
    void Finish() {
        if (tupleOpen_) ++r_.skipped;
        tupleOpen_ = false;
        std::set<std::vector<std::pair<double, double>>> lines;
        for (const Segment& s : segments_) {
            if (s.vertices.empty()) continue;
            if (s.point && s.writerPoint) {
                ++r_.writerPoints;
                continue;
            }
            if (!s.point) {
                std::vector<std::pair<double, double>> path;
                path.reserve(s.vertices.size());
                for (const Vertex& v : s.vertices) path.emplace_back(v.lon, v.lat);
                if (!lines.insert(std::move(path)).second) {
                    ++r_.repeatedLines;
                    continue;
                }
            }
            const char* code = "1";
            for (const Vertex& v : s.vertices) {
                if (static_cast<int>(r_.lines.size()) >= kMaxObjectLines) {
                    r_.truncated = true;
                    break;
                }
                r_.lines.push_back(v.line.first + code + v.line.second);
                code = "0";
                ++points;
            }
            if (r_.truncated) break;
        }
        segments_.clear();
    }

    int points = 0;

private:
    // Longest tag name or value kept; a longer one is no coordinate (and no tag the import reads).
    static constexpr size_t kMaxToken = 64;

    struct Vertex {
        double lon = 0, lat = 0;
        std::pair<std::string, std::string> line;   // the list line before and after its code
    };
    struct Segment {
        bool point = false;         // the coordinates of a <Point>
        std::vector<Vertex> vertices;
        bool writerPoint = false;   // of a placemark a writer adds for its own route or track points
    };
    // Longest folder name or SchemaData tag kept.
    static constexpr size_t kMaxName = 256;

    bool InValues() const { return inCoordinates_ || inCoord_; }

    void Take(char c) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '<') {
            EndTuple();
            token_.clear();
            inTag_ = true;
            nameDone_ = false;
            return;
        }
        if (inTag_) {
            if (c == '>') {
                CloseTag();
            } else if (nameDone_ && token_ == "schemadata") {
                if (attributes_.size() < kMaxName) attributes_ += c;
            } else if (u <= ' ') {
                if (!token_.empty()) nameDone_ = true;
            } else if (!nameDone_ && token_.size() < kMaxToken) {
                token_ += c;
            }
            return;
        }
        if (inFolderName_) {
            if (folderName_.size() < kMaxName) folderName_ += c;
            return;
        }
        if (!InValues()) return;
        if (u <= ' ') {
            // Within a gx:coord blanks part the values of its one tuple.
            if (!inCoord_) EndTuple();
            else if (!token_.empty() || tokenTooLong_) PushValue();
        } else if (c == ',' && !inCoord_) {
            tupleOpen_ = true;
            PushValue();
        } else {
            tupleOpen_ = true;
            if (token_.size() < kMaxToken) token_ += c;
            else tokenTooLong_ = true;
        }
    }

    void CloseTag() {
        inTag_ = false;
        std::string name = token_;
        token_.clear();
        std::string attributes;
        attributes.swap(attributes_);
        if (!name.empty() && name.back() == '/') return;  // an empty element opens nothing
        if (!attributes.empty() && attributes.back() == '/') attributes.pop_back();
        bool closing = false;
        if (!name.empty() && name.front() == '/') {
            closing = true;
            name.erase(0, 1);
        }
        const size_t colon = name.rfind(':');
        if (colon != std::string::npos) name.erase(0, colon + 1);
        if (name == "folder" || name == "document") {
            if (!closing) folders_.emplace_back();
            else if (!folders_.empty()) folders_.pop_back();
        } else if (name == "name") {
            // A folder's or document's own name (not that of a placemark in it).
            if (!closing) {
                inFolderName_ = !inPlacemark_ && !folders_.empty() && folders_.back().empty();
                folderName_.clear();
            } else if (inFolderName_) {
                folders_.back() = folderName_.empty() ? std::string(" ") : folderName_;
                inFolderName_ = false;
            }
        } else if (name == "placemark") {
            inPlacemark_ = !closing;
            if (!closing) {
                placemarkFirst_ = segments_.size();
                schema_.clear();
            } else {
                const bool writer = KmlWriterRoutePoint(folders_, schema_);
                for (size_t k = placemarkFirst_; k < segments_.size(); ++k) segments_[k].writerPoint = writer;
            }
        } else if (name == "schemadata") {
            if (!closing && inPlacemark_) schema_ = SchemaUrl(attributes);
        } else if (name == "point") {
            inPoint_ = !closing;
        } else if (name == "coordinates") {
            inCoordinates_ = !closing;
            if (!closing) segments_.push_back({inPoint_, {}});
        } else if (name == "track") {
            inTrack_ = !closing;
            if (!closing) segments_.push_back({false, {}});
        } else if (name == "coord") {
            inCoord_ = !closing && inTrack_;
        }
    }

    void PushValue() {
        if (values_.size() < 4) values_.push_back(tokenTooLong_ ? std::string("?") : token_);
        else tooMany_ = true;
        token_.clear();
        tokenTooLong_ = false;
    }

    void EndTuple() {
        if (!tupleOpen_) return;
        if (!inCoord_ || !token_.empty() || tokenTooLong_) PushValue();
        AddPoint();
        values_.clear();
        tooMany_ = false;
        tupleOpen_ = false;
    }

    void AddPoint() {
        double lon = 0, lat = 0, alt = 0;
        const bool counted = !tooMany_ && (values_.size() == 2 || values_.size() == 3);
        if (!counted || !KmlNumber(values_[0], lon) || !KmlNumber(values_[1], lat) ||
            (values_.size() == 3 && !KmlNumber(values_[2], alt)) || std::fabs(lon) > 180 || std::fabs(lat) > 90) {
            ++r_.skipped;
            return;
        }
        if (lon == 0 && lat == 0) return;
        std::string altText = values_.size() == 3 ? values_[2] : std::string("0");
        if (alt == 0) {
            float terrainM = 0;
            if (GetDatabaseElevation(lat, lon, terrainM) >= 0) altText = ObjectNumberText(terrainM, 7);
        }
        if (segments_.empty()) segments_.push_back({});
        segments_.back().vertices.push_back({lon, lat, {values_[1] + "," + values_[0] + ",", "," + altText}});
    }

    // The schemaUrl attribute's value in a tag's attributes (lower case); "" when absent.
    static std::string SchemaUrl(const std::string& attributes) {
        const size_t at = attributes.find("schemaurl");
        if (at == std::string::npos) return "";
        size_t k = attributes.find_first_not_of(" \t\r\n", at + 9);
        if (k == std::string::npos || attributes[k] != '=') return "";
        k = attributes.find_first_not_of(" \t\r\n", k + 1);
        if (k == std::string::npos || (attributes[k] != '"' && attributes[k] != '\'')) return "";
        const size_t close = attributes.find(attributes[k], k + 1);
        return close == std::string::npos ? "" : attributes.substr(k + 1, close - k - 1);
    }

    ObjectFileRead& r_;
    std::vector<std::string> folders_;   // the folders and documents open now, outermost first
    bool inFolderName_ = false, inPlacemark_ = false;
    std::string folderName_, schema_, attributes_;
    size_t placemarkFirst_ = 0;
    std::string token_;
    bool tokenTooLong_ = false;
    bool inTag_ = false, nameDone_ = false, inCoordinates_ = false;
    bool inPoint_ = false, inTrack_ = false, inCoord_ = false;
    bool tupleOpen_ = false, tooMany_ = false;
    std::vector<std::string> values_;
    std::vector<Segment> segments_;
};

}  // namespace

ObjectFileRead ImportKml(const std::string& path, const std::string& dateTime) {
    ObjectFileRead r;
    r.kind = 0;
    if (!IsFile(path)) {
        r.status = ObjectFileRead::Status::NoKmlFile;
        return r;
    }
    QFile file(PathToQ(path));
    if (file.size() > kKmlImportLimit) {
        r.status = ObjectFileRead::Status::TooLarge;
        return r;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        r.status = ObjectFileRead::Status::CannotOpen;
        return r;
    }
    r.lines = NewLineFileLines(dateTime);
    KmlScanner scanner(r);
    // In pieces: the file is never held whole, and a file grown past the limit since its size was
    // asked is read no further than the limit.
    std::vector<char> piece(1 << 20);
    int64_t total = 0;
    while (total < kKmlImportLimit) {
        const qint64 got = file.read(piece.data(), static_cast<qint64>(piece.size()));
        if (got <= 0) break;
        total += got;
        scanner.Scan(piece.data(), static_cast<size_t>(got));
    }
    scanner.Finish();
    if (scanner.points == 0) {
        const int skipped = r.skipped;
        r = ObjectFileRead{};
        r.status = ObjectFileRead::Status::NoCoordinates;
        r.skipped = skipped;
        return r;
    }
    r.lines[kLineCountIndex] = std::to_string(scanner.points);
    r.metric = true;
    r.firstEntry = kFirstLinePoint;
    return r;
}

}  // namespace vantrel
