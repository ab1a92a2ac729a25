#include "pictools/objectfile.h"

#include <QFile>

#include <cstdio>

#include "core/filesave.h"
#include "core/helpers.h"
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
    return {"OziExplorer Track Point File Version 2.1", "WGS 84", "Altitude is in metre", "Reserved 3",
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
            if (count != 1 || LowerAscii(TrimText(fields[1])) != LowerAscii(kLabelsHeader)) {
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
    if (r.kind == 0 && static_cast<int>(r.lines.size()) > kFirstLinePoint) r.firstEntry = kFirstLinePoint;
    return r;
}

ObjectFileRead ImportKml(const std::string& path, const std::string& dateTime) {
    ObjectFileRead r;
    r.kind = 0;
    if (!IsFile(path)) {
        r.status = ObjectFileRead::Status::NoKmlFile;
        return r;
    }
    QFile file(PathToQ(path));
    if (!file.open(QIODevice::ReadOnly)) {
        r.status = ObjectFileRead::Status::CannotOpen;
        return r;
    }
    const QByteArray bytes = file.readAll();
    r.lines = NewLineFileLines(dateTime);
    std::string token, lon, lat;
    bool inTag = false, inCoordinates = false;
    int values = 0, points = 0;
    std::string code = "0";
    for (const char raw : bytes) {
        const char c = LowerCp1252(raw);
        const auto u = static_cast<unsigned char>(c);
        if (c == '<') {
            token.clear();
            inTag = true;
        } else if (c == '>') {
            inTag = false;
            if (token == "coordinates") {
                code = "1";
                inCoordinates = true;
            } else {
                code = "0";
                if (token == "/coordinates") inCoordinates = false;
            }
            token.clear();
            values = 0;
        } else if (u > ' ' && c != ',') {
            token += c;
        } else if (!token.empty() && !inTag && inCoordinates) {
            ++values;
            if (values == 1) {
                lon = token;
            } else if (values == 2) {
                lat = token;
            } else {
                std::string alt = token;
                if (!(Val(lon) == 0 && Val(lat) == 0)) {
                    if (Val(alt) == 0) {
                        float terrainM = 0;
                        if (GetDatabaseElevation(Val(lat), Val(lon), terrainM) >= 0) alt = ObjectNumberText(terrainM, 7);
                    }
                    r.lines.push_back(lat + "," + lon + "," + code + "," + alt);
                    code = "0";
                    ++points;
                }
                values = 0;
            }
            token.clear();
        }
    }
    r.lines[kLineCountIndex] = std::to_string(points);
    r.metric = true;
    if (points > 0) r.firstEntry = kFirstLinePoint;
    return r;
}

}  // namespace vantrel
