#include "terrain/mapfile.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "core/filesave.h"
#include "core/waitcursor.h"
#include "core/busy.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/startsettings.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/elevmap.h"
#include "terrain/landgrid.h"
#include "terrain/maphistory.h"

namespace vantrel {

namespace {

MapFileHooks g_hooks;

// Cells converted per block while reading or writing the grid (bounded memory beside the grid).
constexpr size_t kBlockCells = 1 << 16;

// ---- little-endian fields ----

void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF32(uint8_t* p, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    PutU32(p, u);
}
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
float GetF32(const uint8_t* p) {
    const uint32_t u = GetU32(p);
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}

// Parameter block packed in 50 bytes, field by field.
void PackHeader(const MapHeaderRecord& h, uint8_t* b) {
    PutF32(b + 0, h.MapCenterLon);
    PutF32(b + 4, h.MapCenterLat);
    PutF32(b + 8, h.MapSizeKm);
    PutU16(b + 12, static_cast<uint16_t>(h.MapDrawMode));
    PutF32(b + 14, h.MapContrast);
    PutF32(b + 18, h.MapBrightness);
    PutF32(b + 22, h.MapColorMinElev);
    PutF32(b + 26, h.MapColorMaxElev);
    PutF32(b + 30, h.MapLight);
    b[34] = h.MapContours;
    b[35] = h.MapOptions;
    PutF32(b + 36, h.MapMinElev);
    PutF32(b + 40, h.MapMaxElev);
    PutF32(b + 44, h.MapMeanElev);
    b[48] = h.MapSpareByte;
    b[49] = static_cast<uint8_t>(h.MapSpareChar);
}

MapHeaderRecord UnpackHeader(const uint8_t* b) {
    MapHeaderRecord h;
    h.MapCenterLon = GetF32(b + 0);
    h.MapCenterLat = GetF32(b + 4);
    h.MapSizeKm = GetF32(b + 8);
    h.MapDrawMode = static_cast<int16_t>(GetU16(b + 12));
    h.MapContrast = GetF32(b + 14);
    h.MapBrightness = GetF32(b + 18);
    h.MapColorMinElev = GetF32(b + 22);
    h.MapColorMaxElev = GetF32(b + 26);
    h.MapLight = GetF32(b + 30);
    h.MapContours = b[34];
    h.MapOptions = b[35];
    h.MapMinElev = GetF32(b + 36);
    h.MapMaxElev = GetF32(b + 40);
    h.MapMeanElev = GetF32(b + 44);
    h.MapSpareByte = b[48];
    h.MapSpareChar = static_cast<char>(b[49]);
    return h;
}

// Corners in 34 bytes.
void PackCorners(const MapCornersRecord& c, uint8_t* b) {
    const float v[8] = {c.lon1, c.lon2, c.lon3, c.lon4, c.lat1, c.lat2, c.lat3, c.lat4};
    for (int i = 0; i < 8; ++i) PutF32(b + 4 * i, v[i]);
    PutU16(b + 32, static_cast<uint16_t>(c.MapShowCities));
}

MapCornersRecord UnpackCorners(const uint8_t* b) {
    MapCornersRecord c;
    float* v[8] = {&c.lon1, &c.lon2, &c.lon3, &c.lon4, &c.lat1, &c.lat2, &c.lat3, &c.lat4};
    for (int i = 0; i < 8; ++i) *v[i] = GetF32(b + 4 * i);
    c.MapShowCities = static_cast<int16_t>(GetU16(b + 32));
    return c;
}

// ---- reading ----

// A map read from a file, swapped into the model only when complete.
struct MapFileContent {
    ElevationGrid grid;
    LandCoverGrid land;
    MapHeaderRecord header;
    MapCornersRecord corners;
    bool landRead = false;
};

bool ReadExact(QFile& f, void* buffer, int64_t bytes) {
    return f.read(static_cast<char*>(buffer), bytes) == bytes;
}

// The reason of the last failure on f, read right after it (the system's error number it left):
// in the program's language where SystemErrorText has it.
std::string ReadError(const QFile& f) {
    const int code = errno;
    if (f.error() == QFileDevice::NoError) return L("Erro de leitura do arquivo de mapa");
    const std::string reason = SystemErrorText(code);
    if (!reason.empty()) return reason;
    const QString e = f.errorString();
    return e.isEmpty() ? L("Erro de leitura do arquivo de mapa") : FromQ(e);
}

// ---- the block of cells without data ----

// After the land-cover block, a map with cells without data carries them as a tagged block:
// "VOID", the byte length of what follows (u32), the grid's width and height (u32), the number of
// runs R (u32) and R run lengths (u32) over the cells in the grid's order, alternately cells with
// data and cells without, starting with cells with data (a first run of 0 when the first cell has
// none). Every run after the first is at least 1 and the runs add up to the grid's cells.
constexpr uint8_t kVoidTag[4] = {'V', 'O', 'I', 'D'};

std::string VoidBlock(const ElevationGrid& grid) {
    if (!grid.HasVoids()) return {};
    const std::vector<uint8_t>& mask = grid.VoidMask();
    std::vector<uint32_t> runs;
    uint8_t current = 0;
    uint32_t length = 0;
    for (const uint8_t v : mask) {
        if (v != current) {
            runs.push_back(length);
            current = v;
            length = 0;
        }
        ++length;
    }
    runs.push_back(length);
    std::string b(20 + 4 * runs.size(), '\0');
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    std::memcpy(p, kVoidTag, 4);
    PutU32(p + 4, static_cast<uint32_t>(12 + 4 * runs.size()));  // from the width on
    PutU32(p + 8, static_cast<uint32_t>(grid.Width()));
    PutU32(p + 12, static_cast<uint32_t>(grid.Height()));
    PutU32(p + 16, static_cast<uint32_t>(runs.size()));
    for (size_t i = 0; i < runs.size(); ++i) PutU32(p + 20 + 4 * i, runs[i]);
    return b;
}

// Reads the block at the file's position, if any; "" when it was read or when the file has none
// (a file of an older version, or bytes that are not this block), else the message to show.
std::string ReadVoidBlock(QFile& f, int64_t size, int32_t w, int32_t h, ElevationGrid& grid) {
    const std::string damaged = L("Bloco de células sem dados danificado no arquivo de mapa");
    const int64_t at = f.pos();
    if (size - at < 4) return {};
    uint8_t tag[4];
    if (!ReadExact(f, tag, 4)) return ReadError(f);
    if (std::memcmp(tag, kVoidTag, 4) != 0) return {};
    uint8_t fixed[16];
    if (size - at < 20 || !ReadExact(f, fixed, 16)) return damaged;
    const uint32_t length = GetU32(fixed);
    const uint32_t bw = GetU32(fixed + 4), bh = GetU32(fixed + 8), count = GetU32(fixed + 12);
    const int64_t cells = static_cast<int64_t>(w) * h;
    if (static_cast<int32_t>(bw) != w || static_cast<int32_t>(bh) != h) return damaged;
    if (count < 1 || count > cells + 1 || length != 12 + 4 * static_cast<int64_t>(count)) return damaged;
    if (size - at - 8 < static_cast<int64_t>(length)) return damaged;
    std::vector<uint8_t> raw(4 * static_cast<size_t>(count));
    if (!ReadExact(f, raw.data(), static_cast<int64_t>(raw.size()))) return damaged;
    std::vector<uint8_t> mask(static_cast<size_t>(cells), 0);
    int64_t done = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t run = GetU32(&raw[4 * i]);
        if ((i > 0 && run == 0) || run > cells - done) return damaged;
        if (i % 2 == 1) std::fill_n(mask.begin() + done, run, uint8_t{1});
        done += run;
    }
    if (done != cells) return damaged;
    grid.SetVoidMask(std::move(mask));
    return {};
}

// Inside a task, after each block of cells read: the progress, window events and pause, and false
// once the task was stopped. Outside one it only goes on.
bool GoOnReading(int64_t done, int64_t cells) {
    if (BusyState == 0) return true;
    TaskTotal = static_cast<float>(cells);
    SetProgress(static_cast<double>(done));
    DoEvents();
    JobYield();
    return BusyState != 0;
}

// Reads the whole file into out; "" on success (or when the task was stopped meanwhile: stopped
// is then true and out is not to be used), else the message to show.
std::string ReadMapContent(const std::string& path, MapFileContent& out, bool& stopped) {
    stopped = false;
    const bool inTask = BusyState != 0;
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) return ReadError(f);
    const int64_t size = f.size();
    const std::string truncated = L("Arquivo de mapa incompleto");
    uint8_t head[kMapFileHeaderBytes];
    if (size < 4) return truncated;
    if (!ReadExact(f, head, 4)) return ReadError(f);
    if (GetU32(head) != kMapFileMagic) return L("O arquivo não é um mapa de altitudes");
    if (size < kMapFileHeaderBytes) return truncated;
    if (!ReadExact(f, head + 4, kMapFileHeaderBytes - 4)) return ReadError(f);
    const int32_t w = static_cast<int32_t>(GetU32(head + 4));
    const int32_t h = static_cast<int32_t>(GetU32(head + 8));
    if (w < 1 || h < 1 || w > kMapFileMaxSide || h > kMapFileMaxSide)
        return L("Tamanho de grade inválido no arquivo de mapa");
    const int64_t cells = static_cast<int64_t>(w) * h;
    const int64_t gridEnd = kMapFileHeaderBytes + 2 * cells;
    if (size < gridEnd) return truncated;

    out.header = UnpackHeader(head + 12);
    out.corners = UnpackCorners(head + 62);
    out.grid.Resize(w, h);
    std::vector<uint8_t> block(2 * kBlockCells);
    int16_t* dst = out.grid.Data();
    for (int64_t done = 0; done < cells;) {
        const int64_t n = std::min<int64_t>(kBlockCells, cells - done);
        if (!ReadExact(f, block.data(), 2 * n)) return ReadError(f);
        for (int64_t i = 0; i < n; ++i) dst[done + i] = static_cast<int16_t>(GetU16(&block[2 * i]));
        done += n;
        if (inTask && !GoOnReading(done, cells)) {
            stopped = true;
            return {};
        }
    }

    // Land-cover block: used only when it is complete and has the grid's size.
    out.landRead = false;
    if (size >= gridEnd + 8) {
        uint8_t sizes[8];
        if (!ReadExact(f, sizes, 8)) return {};
        const int32_t w2 = static_cast<int32_t>(GetU32(sizes));
        const int32_t h2 = static_cast<int32_t>(GetU32(sizes + 4));
        if (w2 == w && h2 == h && size >= gridEnd + 8 + cells) {
            out.land.Resize(w, h);
            if (!ReadExact(f, out.land.Data(), cells)) return ReadError(f);
            out.landRead = true;
        }
        // The cells without data follow the land-cover block (of whatever size it was saved).
        const int64_t landBytes = static_cast<int64_t>(w2) * h2;
        if (w2 >= 1 && h2 >= 1 && landBytes <= size - gridEnd - 8 && f.seek(gridEnd + 8 + landBytes))
            return ReadVoidBlock(f, size, w, h, out.grid);
    }
    return {};
}

std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool EndsWithMap(const std::string& s) {
    if (s.size() < 3) return false;
    const std::string tail = s.substr(s.size() - 3);
    return LowerAscii(tail) == "map";
}

// An existing regular file for candidate, found without regard to case; "" when none.
std::string ExistingFile(const std::string& candidate) {
    if (candidate.empty()) return {};
    const std::string found = FindFileNoCase(candidate);
    if (!IsFile(found)) return {};
    return found;
}

// The map file as named, next to the open network file, or in the program folder.
std::string LocateMapFile(const std::string& name) {
    if (std::string p = ExistingFile(name); !p.empty()) return p;
    const std::string filePart = GetPathFileName(NormalizePath(name));
    const std::string netFolder = GetPathFolder(NormalizePath(NetFileName));
    if (!netFolder.empty()) {
        if (std::string p = ExistingFile(netFolder + filePart); !p.empty()) return p;
    }
    return ExistingFile(ProgramFolder() + filePart);
}

}  // namespace

void SetMapFileHooks(MapFileHooks hooks) { g_hooks = std::move(hooks); }
const MapFileHooks& CurrentMapFileHooks() { return g_hooks; }

bool OpenMapFile(std::string name, bool* messageShown) {
    if (messageShown) *messageShown = false;
    const std::string passed = name;
    if (!name.empty() && name.back() == '"') name.pop_back();
    if (!name.empty() && name.front() == '"') name.erase(0, 1);
    name = TrimBlanks(name);
    if (!EndsWithMap(name)) return false;

    // Read as a task of its own, or as a step of the running one (a network opening), which then
    // ends it; a Stop while the cells are read leaves the map in memory as it was.
    const TaskBegin begun = BusyState == 0 ? BeginTask(3) : TaskBegin{TaskStart::Nested};
    if (begun.refused()) return false;
    bool result = false;
    bool landRead = false;
    bool stopped = false;
    std::string failure;  // message of a file that was found but could not be read
    const std::string found = LocateMapFile(name);
    if (!found.empty()) {
        try {
            MapFileContent content;
            failure = ReadMapContent(found, content, stopped);
            if (failure.empty() && !stopped) {
                ElevGrid = std::move(content.grid);
                MapHeader = content.header;
                MapCorners = content.corners;
                // Without a land-cover block of its own the map has none: the previous map's
                // classes must not stay behind (nor be saved with this map).
                if (content.landRead) LandGrid = std::move(content.land);
                else LandGrid.Resize(1, 1);
                landRead = content.landRead;
                MapFileName = AbsolutePath(found);  // recorded: it outlives the current folder
                result = true;
                MapHistory(0);
            }
        } catch (const std::bad_alloc&) {
            failure = L("Memória insuficiente para abrir o mapa");
        }
        if (!failure.empty()) {
            LangMsgBox(failure + "\n" + PathShown(passed), mb::Critical);
            if (messageShown) *messageShown = true;
        }
    }

    if (g_hooks.prepareMapColors) g_hooks.prepareMapColors();
    if (!failure.empty()) NoteTaskFailure(failure);
    // A Stop is told by the status line ("Cancelado pelo usuário"): no failure message after it.
    if (stopped && messageShown) *messageShown = true;
    if (begun.started()) EndTask();
    if (result && LandcoverOn && !landRead) ExtractLandCover();
    // A file that was found but not read (or whose read was stopped) leaves the map as it was,
    // still matching its own file.
    if (result)
        MapModified = false;
    else if (found.empty())
        MapModified = true;
    return result;
}

void SaveMapFile(const std::string& path) {
    WaitCursor cursor;
    // The whole file in memory, then saved whole (core/filesave.h): a full disk leaves the old map.
    std::string bytes;
    bytes.reserve(kMapFileHeaderBytes + 2 * ElevGrid.Size() + 8 + LandGrid.Size());
    auto put = [&bytes](const void* data, size_t n) { bytes.append(static_cast<const char*>(data), n); };

    uint8_t head[kMapFileHeaderBytes];
    PutU32(head, kMapFileMagic);
    PutU32(head + 4, static_cast<uint32_t>(ElevGrid.Width()));
    PutU32(head + 8, static_cast<uint32_t>(ElevGrid.Height()));
    PackHeader(MapHeader, head + 12);
    PackCorners(MapCorners, head + 62);
    put(head, kMapFileHeaderBytes);

    std::vector<uint8_t> block(2 * kBlockCells);
    const int16_t* src = ElevGrid.Data();
    const size_t cells = ElevGrid.Size();
    for (size_t done = 0; done < cells;) {
        const size_t n = std::min(kBlockCells, cells - done);
        for (size_t i = 0; i < n; ++i) PutU16(&block[2 * i], static_cast<uint16_t>(src[done + i]));
        put(block.data(), 2 * n);
        done += n;
    }
    uint8_t sizes[8];
    PutU32(sizes, static_cast<uint32_t>(LandGrid.Width()));
    PutU32(sizes + 4, static_cast<uint32_t>(LandGrid.Height()));
    put(sizes, 8);
    put(LandGrid.Data(), LandGrid.Size());
    bytes += VoidBlock(ElevGrid);

    if (!SaveFileWholeOrSay(path, bytes, mb::Critical)) return;
    MapFileName = AbsolutePath(path);
    MapModified = false;
    SetStatusText(PathShown(GetPathFileName(path)) + L(" foi gravado"));
}

}  // namespace vantrel
