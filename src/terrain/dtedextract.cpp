/*
 * Copies elevation files into ElevGrid for the current map. Both extractions refresh MapCorners,
 * walk the whole-degree cells or fixed tiles that the map overlaps, build each file name, and pass
 * the grid's own memory to a support library entry with the file's position and sample step in
 * grid units. The grid must have its final size before either is called, since positions and steps
 * are worked out from it. BusyState is the shared cancel signal: Abort in a message sets it to 0,
 * and the loops test it after each file. A file that is passed over leaves its part of ElevGrid as
 * it was.
 */
#include "terrain/dtedextract.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/oldsem.h"
#include "core/supportlib.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "terrain/dbelev.h"
#include "terrain/elevmap.h"

namespace vantrel {

namespace {

vnwdlx32::GetDtedFn g_dtedForTest = nullptr;
vnwdlx32::GetTopo30Fn g_topoForTest = nullptr;

// Looks the entry up at each call unless a test has set its own; the caller tests the result for
// null before calling through it.
vnwdlx32::GetDtedFn DtedEntry() {
    if (g_dtedForTest) return g_dtedForTest;
    return reinterpret_cast<vnwdlx32::GetDtedFn>(Support().Entry("getdted"));
}

vnwdlx32::GetTopo30Fn Topo30Entry() {
    if (g_topoForTest) return g_topoForTest;
    return reinterpret_cast<vnwdlx32::GetTopo30Fn>(Support().Entry("gettopo30"));
}

// Why a reader refused a file, as the message names it.
std::string RefusalReason(int32_t code) {
    switch (code) {
    case vnwdlx32::kReadCannotOpen: return L("o arquivo não pode ser aberto");
    case vnwdlx32::kReadBadHeader: return L("o cabeçalho não é do formato");
    case vnwdlx32::kReadTruncated: return L("o arquivo é mais curto do que o formato exige");
    case vnwdlx32::kReadFailed: return L("a leitura falhou no meio do arquivo");
    default: return L("o arquivo não pôde ser lido");
    }
}

// Drops the sign, so the caller must add the hemisphere letter itself: both 7 and -7 give "07"
// with two digits. A longer number is not cut.
std::string Padded(int value, int digits) {
    char b[16];
    std::snprintf(b, sizeof b, "%0*d", digits, value < 0 ? -value : value);
    return b;
}

// The folder the DTED cell folders hang from: the layer folder without a trailing "dted" part
// (so that .../maps and .../maps/dted read the same cells), followed by "dted/".
std::string DtedCellFolder(const std::string& folder) {
    // For ".../maps/dted/" the slash goes first, then "/dted", and the return adds "/dted/" again.
    // Lower case serves only the comparison, so the folder keeps the case it was given. A bare "/"
    // is emptied so that the result does not start with two slashes.
    std::string f = LayerFolderPath(folder);  // ends in "/"
    if (f.size() > 1) f.pop_back();
    if (f.size() > 5 && LowerText(f.substr(f.size() - 5)) == "/dted") f.erase(f.size() - 5);
    if (f == "/") f.clear();
    return f + "/dted/";
}

}  // namespace

// Works byte by byte, 0xC0 becoming 0xE0 for example, so it must not be given UTF-8 text: a lead
// byte such as 0xC3 would be changed too.
std::string LowerText(const std::string& text) {
    std::string out = text;
    for (char& ch : out) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) ch = static_cast<char>(c + 0x20);
    }
    return out;
}

// Equal edges are refused as well as reversed ones because the extractions divide by both extents.
bool MapSpanUsable(double west, double east, double south, double north) {
    if (!std::isfinite(west) || !std::isfinite(east) || !std::isfinite(south) || !std::isfinite(north)) return false;
    return east > west && north > south && east - west < 1000 && north - south < 1000;
}

int AskAboutDamagedFile(const std::string& kind, const std::string& path, int32_t code) {
    if (IgnoreMissingFiles) return mb::Ignore;
    const int answer = LangMsgBox(L("Arquivo ") + kind + L(" danificado: ") + RefusalReason(code) + ".\n" + PathShown(path),
                                  mb::AbortRetryIgnore | mb::Exclamation);
    if (answer == mb::Abort) BusyState = 0;
    return answer;
}

void SetDtedEntryForTest(vnwdlx32::GetDtedFn fn) { g_dtedForTest = fn; }
void SetGtopo30EntryForTest(vnwdlx32::GetTopo30Fn fn) { g_topoForTest = fn; }

int DtedLonZoneSamples(int cellLat) { return vnwdlx32::DtedZoneSamples(cellLat); }

std::string Gtopo30MapTileName(int westEdge, int northEdge) {
    return std::string(westEdge <= 0 ? "W" : "E") + Padded(westEdge, 3) + (northEdge < 0 ? "S" : "N") +
           Padded(northEdge, 2);
}

bool ExtractDted(const std::string& folder) {
    TaskFileIndex = 0;
    // This also raises a MapSizeKm below 0.5 to 0.5 in MapHeader itself, and it depends on the
    // current size of ElevGrid.
    ComputeMapCorners(MapHeader);
    const float west = MapCorners.lon1, east = MapCorners.lon3;
    const float north = MapCorners.lat1, south = MapCorners.lat3;
    const bool usable = MapSpanUsable(west, east, south, north);
    // The empty ranges stand when the span is unusable and give a file count of 0.
    int latLo = 0, latHi = -1, lonLo = 0, lonHi = -1;
    if (usable) {
        // A cell is named by its south-west corner, so 89 is the northernmost. A map from 45.3 to
        // 46.1 north and 11.4 to 13.2 east takes latitudes 45..46 and longitudes 11..13, six
        // cells.
        latLo = std::max(-90, static_cast<int>(std::floor(south)));
        latHi = std::min(89, static_cast<int>(std::floor(north)));
        lonLo = static_cast<int>(std::floor(west));
        lonHi = static_cast<int>(std::floor(east));
    }
    TaskFileCount = latHi >= latLo && lonHi >= lonLo ? (latHi - latLo + 1) * (lonHi - lonLo + 1) : 0;
    const float latExtent = north - south, lonExtent = east - west;
    const bool own = BeginTask(6);
    CloseDtedTile();
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    if (usable && W > 0 && H > 0) {
        // Steps are in level-1 samples per grid interval, whatever level is found later. Two
        // degrees over 400 rows give 2 * 1200 / 400 = 6.
        const float latStep = latExtent * 1200.0f / static_cast<float>(H);
        const std::string cellFolder = DtedCellFolder(folder);
        bool stop = false;
        for (int lam = lonLo; lam <= lonHi && !stop; ++lam) {
            for (int phi = latLo; phi <= latHi; ++phi) {
                DoEvents();
                // The cell's edges where they fall, between grid columns and rows.
                const double x0 = (lam - static_cast<double>(west)) / lonExtent * W;
                // Rows count from the south edge here, while ExtractGtopo30 measures from the
                // north. Either offset is negative for a cell that begins outside the map: with
                // west 11.5, an extent of 2 and W = 400, cell 11 starts at column -100 and cell 12
                // at 100.
                const double y0 = (phi - static_cast<double>(south)) / latExtent * H;
                const float zone = static_cast<float>(DtedLonZoneSamples(phi));
                const float lonStep = lonExtent * zone / static_cast<float>(W);
                int nameLon = lam;
                // The map may run past the 180 degree meridian. Only the name is wrapped (180
                // becomes -180); x0 keeps the unwrapped degree, so the cell stays in its place on
                // the grid.
                if (nameLon > 179) nameLon -= 360;
                if (nameLon < -180) nameLon += 360;
                const std::string e = DtedLonFolderName(nameLon);
                const std::string n = std::string(phi < 0 ? "S" : "N") + Padded(phi, 2);
                // Order matters: the first match wins, so the finest level comes first. The
                // entries of layouts go with these by index, and both must be changed together.
                const std::string forms[4] = {
                    cellFolder + e + "/" + n + ".DT2",
                    cellFolder + e + "/" + n + ".DT1",
                    cellFolder + e + "0000/" + n + "0000.DT1",
                    cellFolder + e + "/" + n + ".DT0",
                };
                const int32_t layouts[4] = {0, 0, -1, 0};
                // Each Retry searches all four names again, so a file added or replaced while the
                // message is up can be found, even at another level.
                for (;;) {
                    int found = -1;
                    std::string path;
                    for (int k = 0; k < 4 && found < 0; ++k) {
                        path = FindTileFile(forms[k]);
                        if (!path.empty()) found = k;
                    }
                    if (found >= 0) {
                        int32_t got = 0;
                        if (auto fn = DtedEntry())
                            got = fn(ElevGrid.Data(), ElevGrid.Width(), ElevGrid.Height(), path.c_str(),
                                     layouts[found], x0, y0, lonStep, latStep);
                        // Only a negative result counts as a refusal. When the task was cancelled
                        // meanwhile, no question is asked.
                        if (got < 0 && BusyState != 0 && AskAboutDamagedFile("DTED", path, got) == mb::Retry)
                            continue;
                        break;
                    }
                    if (IgnoreMissingFiles) break;
                    // The path as the user typed it: a lower-cased path may name another folder here.
                    const std::string text =
                        L("Arquivo DTED não encontrado.") + "\n" + PathShown(cellFolder + e + "/" + n + ".DT0/1/2");
                    const int answer = LangMsgBox(text, mb::AbortRetryIgnore | mb::Exclamation);
                    if (answer == mb::Abort) {
                        BusyState = 0;
                        break;
                    }
                    if (answer == mb::Retry) continue;
                    DoEvents();
                    break;
                }
                // The breaks above leave only the retry loop; this test carries a cancel out of
                // both cell loops.
                if (BusyState == 0) {
                    stop = true;
                    break;
                }
                ++TaskFileIndex;
            }
        }
    }
    // Read before EndTask, so the result does not depend on what that does to BusyState. A task
    // begun by the caller is left for the caller to end.
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

bool ExtractGtopo30(const std::string& folder) {
    const bool own = BeginTask(2);
    CloseGtopo30Tile();
    ComputeMapCorners(MapHeader);
    const double west = MapCorners.lon1, east = MapCorners.lon3;
    const double north = MapCorners.lat1, south = MapCorners.lat3;
    const int W = ElevGrid.UBoundX(), H = ElevGrid.UBoundY();
    if (MapSpanUsable(west, east, south, north) && W > 0 && H > 0) {
        const double lonExtent = east - west, latExtent = north - south;
        // GTOPO30 has 120 samples per degree both ways: 2 degrees over 400 columns give a step of
        // 0.6.
        const double colStep = lonExtent / W * 120.0, rowStep = latExtent / H * 120.0;
        const std::string base = LayerFolderPath(folder);
        // Tile rows have their north edges at 90, 40, -10 and -60. A map edge at 30 north gives 90
        // - 1 * 50 = 40; one beyond the pole would give 140 and is brought back to 90.
        int rowNorth = 90 - static_cast<int>(std::floor((90.0 - north) / 50.0)) * 50;
        if (rowNorth > 90) rowNorth = 90;
        bool stop = false;
        // A row whose north edge only touches the map's south edge is not read, and the bound of
        // -90 ends the walk after the -60 row.
        while (!stop && rowNorth > std::max(-90.0, south)) {
            // The southernmost row has tiles 60 degrees wide instead of 40, so the first west edge
            // is found anew for each row: a map edge at -75 starts at -100 in the upper rows and
            // at -120 in the last.
            const int width = rowNorth > -60 ? 40 : 60;
            const uint8_t kind = rowNorth > -60 ? 0 : 1;
            int tileWest = static_cast<int>(std::floor((west + 180.0) / width)) * width - 180;
            while (tileWest < east) {
                // The tile's edges where they fall, between grid columns and rows.
                const double x0 = (tileWest - west) * W / lonExtent;
                DoEvents();
                const double y0 = (north - rowNorth) * H / latExtent;
                // As with DTED, only the name is wrapped; tileWest goes on unwrapped because x0
                // and the loop's end compare it with the map's edges.
                int nameLon = tileWest;
                while (nameLon >= 180) nameLon -= 360;
                while (nameLon < -180) nameLon += 360;
                const std::string tile = Gtopo30MapTileName(nameLon, rowNorth);
                const std::string wanted = base + tile + "/" + tile + ".dem";
                for (;;) {
                    const std::string path = FindTileFile(wanted);
                    if (!path.empty()) {
                        int32_t got = 0;
                        if (auto fn = Topo30Entry())
                            got = fn(ElevGrid.Data(), ElevGrid.Width(), ElevGrid.Height(), path.c_str(), x0, y0,
                                     colStep, rowStep, kind);
                        DoEvents();
                        if (got < 0 && BusyState != 0 && AskAboutDamagedFile("GTOPO30", path, got) == mb::Retry)
                            continue;
                        break;
                    }
                    if (IgnoreMissingFiles) break;
                    const std::string text = L("Arquivo GTOPO30 não encontrado.") + "\n" + wanted;
                    const int answer = LangMsgBox(text, mb::AbortRetryIgnore | mb::Exclamation);
                    if (answer == mb::Abort) {
                        BusyState = 0;
                        break;
                    }
                    if (answer != mb::Retry) break;
                    DoEvents();
                }
                if (BusyState == 0) {
                    stop = true;
                    break;
                }
                tileWest += width;
            }
            rowNorth -= 50;
        }
    }
    const bool done = BusyState != 0;
    if (own) EndTask();
    return done;
}

}  // namespace vantrel
