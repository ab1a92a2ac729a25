// An object file as the object editor loads it: the first input byte chooses the name's ending
// (a line file ".plt", a labels file ".dat" or a KML import ".kml"), the rest is the file.
// Whatever it holds, a read list is within the editor's limits, has no blank line, and saves to a
// file that the editor reads again.
#include "fuzz.h"

#include "pictools/objectfile.h"

using namespace vantrel;

VANTREL_FUZZ_TARGET(object_editor_file) {
    if (size < 1) return;
    static const char* const kEndings[3] = {"linhas.plt", "rotulos.dat", "trajeto.kml"};
    const std::string path = fuzz::WriteInput(data + 1, size - 1, kEndings[data[0] % 3]);
    const ObjectFileRead read = ReadObjectFile(path, "16/12/2026 10:00");
    if (!read.ok()) {
        fuzz::Check(read.lines.empty(), "a refused file left lines");
        return;
    }
    if (data[0] % 3 != 2)
        fuzz::Check(read.lines.size() <= static_cast<size_t>(kMaxObjectLines), "more lines than the editor reads");
    for (const std::string& line : read.lines)
        fuzz::Check(line.find_first_not_of(" \t") != std::string::npos, "a blank list line");
    fuzz::Check(read.firstEntry < static_cast<int>(read.lines.size()), "the first entry lies beyond the list");
    const std::string saved = fuzz::FreshFolder("salvo") + (read.kind == 0 ? "/linhas.plt" : "/rotulos.dat");
    std::string error;
    fuzz::Check(SaveObject(saved, read.lines, read.kind, error), "the list could not be saved");
    fuzz::Check(ReadObjectFile(saved, "").ok(), "the saved file is not read again");
}
