#include "core/kmlplaces.h"

namespace vantrel {

namespace {

std::string Plain(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    std::string out = s.substr(a, b - a + 1);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool GdalLayer(const std::string& name) { return name == "route_points" || name == "track_points"; }

}  // namespace

bool KmlWriterRoutePoint(const std::vector<std::string>& folders, const std::string& schemaUrl) {
    std::string schema = Plain(schemaUrl);
    if (!schema.empty() && schema[0] == '#') {
        schema.erase(0, 1);
        const std::string suffix = ".schema";
        if (schema.size() > suffix.size() && schema.compare(schema.size() - suffix.size(), suffix.size(), suffix) == 0)
            schema.resize(schema.size() - suffix.size());
        if (GdalLayer(schema)) return true;
    }
    if (folders.empty()) return false;
    const std::string own = Plain(folders.back());
    if (GdalLayer(own)) return true;
    if (own == "points" && folders.size() >= 3) {
        const std::string top = Plain(folders[folders.size() - 3]);
        return top == "routes" || top == "tracks";
    }
    return false;
}

}  // namespace vantrel
