#include "network/netfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <cstring>
#include <stdexcept>

#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/text.h"
#include "core/uiservices.h"

namespace vantrel {

namespace {

// A damaged file: the description (language text) of what is wrong.
struct NetFileError {
    std::string detail;
};

std::string TruncatedText() { return L("O arquivo termina antes do fim dos dados."); }

// Little-endian reads over the bytes of a file; every read checks that its bytes are there.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : b_(bytes) {}
    bool AtEnd() const { return pos_ >= b_.size(); }
    size_t Remaining() const { return b_.size() - pos_; }
    void Need(uint64_t n) const {
        if (Remaining() < n) throw NetFileError{TruncatedText()};
    }
    uint8_t U8() {
        Need(1);
        return static_cast<uint8_t>(b_[pos_++]);
    }
    uint16_t U16() {
        Need(2);
        const uint16_t v = static_cast<uint16_t>(Byte(0) | (Byte(1) << 8));
        pos_ += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        Need(4);
        const uint32_t v = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (Byte(3) << 24);
        pos_ += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() {
        const uint64_t lo = U32();
        const uint64_t hi = U32();
        return std::bit_cast<double>(lo | (hi << 32));
    }
    std::string Bytes(size_t n) {
        Need(n);
        std::string s(b_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A 16-bit length L and L bytes; L = 0 is the empty text.
    std::string VarText() {
        const int16_t len = I16();
        if (len < 0) throw NetFileError{L("Comprimento de texto inválido no arquivo.")};
        return Bytes(static_cast<size_t>(len));
    }

private:
    uint32_t Byte(size_t i) const { return static_cast<unsigned char>(b_[pos_ + i]); }
    std::string_view b_;
    size_t pos_ = 0;
};

// Little-endian writes.
class ByteWriter {
public:
    void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
    void I16(int16_t v) {
        const auto u = static_cast<uint16_t>(v);
        U8(static_cast<uint8_t>(u & 0xFF));
        U8(static_cast<uint8_t>(u >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
    }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    void F64(double v) {
        const auto u = std::bit_cast<uint64_t>(v);
        U32(static_cast<uint32_t>(u & 0xFFFFFFFFu));
        U32(static_cast<uint32_t>(u >> 32));
    }
    void Fixed(const std::string& text, size_t width) { out_ += FixedWidthText(text, width); }
    // A 16-bit length and the text; what names the text in the refusal of one that is too long
    // (called only then).
    template <class What>
    void VarText(const std::string& text, What what) {
        if (text.size() > MaxNetFileText)
            throw std::runtime_error(L("Texto longo demais para o arquivo de rede: ") + what() + " (" +
                                     std::to_string(text.size()) + L(" caracteres, no máximo ") +
                                     std::to_string(MaxNetFileText) + ").");
        I16(static_cast<int16_t>(text.size()));
        out_ += text;
    }
    std::string& Bytes() { return out_; }

private:
    std::string out_;
};

// ---- Records ----------------------------------------------------------------------------------

void ReadUnit(ByteReader& r, UnitRecord& u) {
    u.Lon = r.F32();
    u.Lat = r.F32();
    u.Elev = r.F32();
    u.Flags = r.I16();
    u.Style = r.U8();
    u.Locked = r.U8();
    u.ForeColor = r.I32();
    u.BackColor = r.I32();
    u.Name = r.Bytes(UnitNameWidth);
}

void WriteUnit(ByteWriter& w, const UnitRecord& u) {
    w.F32(u.Lon);
    w.F32(u.Lat);
    w.F32(u.Elev);
    w.I16(u.Flags);
    w.U8(u.Style);
    w.U8(u.Locked);
    w.I32(u.ForeColor);
    w.I32(u.BackColor);
    w.Fixed(u.Name, UnitNameWidth);
}

void ReadSystem(ByteReader& r, SystemRecord& s) {
    s.TxPowerW = r.F32();
    s.RxThresholdDbm = r.F32();
    s.LineLossDb = r.F32();
    s.AntGainDbi = r.F32();
    s.AntHeightM = r.F32();
    s.Name = r.Bytes(SystemNameWidth);
}

void WriteSystem(ByteWriter& w, const SystemRecord& s) {
    w.F32(s.TxPowerW);
    w.F32(s.RxThresholdDbm);
    w.F32(s.LineLossDb);
    w.F32(s.AntGainDbi);
    w.F32(s.AntHeightM);
    w.Fixed(s.Name, SystemNameWidth);
}

void ReadNet(ByteReader& r, NetRecord& n) {
    n.MinFx = r.F32();
    n.MaxFx = r.F32();
    n.Polarization = r.I16();
    n.Permittivity = r.F32();
    n.Conductivity = r.F32();
    n.Refractivity = r.F32();
    n.Climate = r.I16();
    n.StatMode = r.I16();
    n.PctTime = r.F32();
    n.PctLocations = r.F32();
    n.PctSituations = r.F32();
    n.MaxHops = r.I16();
    n.Flags = r.I16();
    n.Name = r.Bytes(NetNameWidth);
}

void WriteNet(ByteWriter& w, const NetRecord& n) {
    w.F32(n.MinFx);
    w.F32(n.MaxFx);
    w.I16(n.Polarization);
    w.F32(n.Permittivity);
    w.F32(n.Conductivity);
    w.F32(n.Refractivity);
    w.I16(n.Climate);
    w.I16(n.StatMode);
    w.F32(n.PctTime);
    w.F32(n.PctLocations);
    w.F32(n.PctSituations);
    w.I16(n.MaxHops);
    w.I16(n.Flags);
    w.Fixed(n.Name, NetNameWidth);
}

void ReadPlot(ByteReader& r, PlotSettings& p) {
    p.DMax = r.F32();
    p.AztMin = r.F32();
    p.AztMax = r.F32();
    p.AztInc = r.F32();
    p.AntAzt = r.F32();
    p.AntName = r.Bytes(PlotAntNameWidth);
    p.ThresholdMode = r.I16();
    p.Threshold = r.F32();
    p.Area = r.I16();
    p.ColorArea = r.I32();
    p.Contour = r.I16();
    p.ColorContour = r.I32();
    p.SensorH = r.F32();
    p.TargetH = r.F32();
    p.DMin = r.F32();
    p.VisualColor = r.I32();
}

void WritePlot(ByteWriter& w, const PlotSettings& p) {
    w.F32(p.DMax);
    w.F32(p.AztMin);
    w.F32(p.AztMax);
    w.F32(p.AztInc);
    w.F32(p.AntAzt);
    w.Fixed(p.AntName, PlotAntNameWidth);
    w.I16(p.ThresholdMode);
    w.F32(p.Threshold);
    w.I16(p.Area);
    w.I32(p.ColorArea);
    w.I16(p.Contour);
    w.I32(p.ColorContour);
    w.F32(p.SensorH);
    w.F32(p.TargetH);
    w.F32(p.DMin);
    w.I32(p.VisualColor);
}

// ---- Reading ------------------------------------------------------------------------------------

bool HasVersion(std::string_view bytes, float version) {
    if (bytes.size() < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return v == std::bit_cast<uint32_t>(version);
}

// A member's system must exist; a cell outside the network (NetRole bit 7 clear) holds no system in
// use, and a number there outside 1..S (0 in a network never edited) becomes 1.
void CheckSystems(NetworkTables& t) {
    const int nets = t.NetCount(), units = t.UnitCount(), systems = t.SystemCount();
    for (int u = 1; u <= units; ++u)
        for (int n = 1; n <= nets; ++n) {
            const int s = t.NetSystem(n, u);
            if ((s < 1 || s > systems) && !(t.NetRole(n, u) & 0x80)) {
                t.NetSystem(n, u) = 1;
                continue;
            }
            if (s < 1 || s > systems)
                throw NetFileError{L("A estação ") + std::to_string(u) + L(" usa na rede ") + std::to_string(n) +
                                   L(" o sistema ") + std::to_string(s) + L(", que não existe.")};
        }
}

// The marks that travel with a unit, after the last item older copies read (which stop there and
// so read the file as ever, these units as ordinary ones): the 16-bit marker UnitMarksMarker, the
// 16-bit unit count U, then U bytes, bit 0 set for a unit the APRS feed holds, bit 1 for a unit
// standing without ground (placed over cells without data: its altitude is none). Written only
// when some unit has a mark. A section that is not this one, or not whole, is passed over: the
// units are then the user's, with the altitudes written, as an older copy's file gives them.
constexpr int16_t UnitMarksMarker = 4100;
constexpr uint8_t FeedHoldMark = 1, NoGroundMark = 2;

uint8_t UnitMarks(const UnitRecord& rec) {
    return static_cast<uint8_t>((UnitHeldByFeed(rec) ? FeedHoldMark : 0) | (rec.NoGround ? NoGroundMark : 0));
}

void ReadUnitMarks(ByteReader& r, NetworkTables& t) {
    const int units = t.UnitCount();
    if (r.Remaining() < 4 + static_cast<size_t>(units)) return;
    if (r.I16() != UnitMarksMarker || r.I16() != units) return;
    for (int u = 1; u <= units; ++u) {
        UnitRecord& rec = t.Units[static_cast<size_t>(u)];
        const uint8_t marks = r.U8();
        if (marks & FeedHoldMark) HoldUnitForFeed(rec);
        else ReleaseFeedHold(rec);
        rec.NoGround = (marks & NoGroundMark) != 0;
    }
}

void WriteUnitMarks(ByteWriter& w, const NetworkTables& t) {
    const int units = t.UnitCount();
    bool any = false;
    for (int u = 1; u <= units && !any; ++u) any = UnitMarks(t.Units[static_cast<size_t>(u)]) != 0;
    if (!any) return;
    w.I16(UnitMarksMarker);
    w.I16(static_cast<int16_t>(units));
    for (int u = 1; u <= units; ++u) w.U8(UnitMarks(t.Units[static_cast<size_t>(u)]));
}

// Items from Plot to the end of the file (versions 4000, 3000 and 2000).
void ReadTail(ByteReader& r, BinaryNetworkContents& out) {
    NetworkData& d = out.data;
    NetworkTables& t = d.Tables;
    const int nets = t.NetCount(), units = t.UnitCount(), systems = t.SystemCount();

    ReadPlot(r, d.Plot);
    out.extras.mapFileName = r.VarText();
    // Picture list: names until an empty one or the end of the file.
    while (!r.AtEnd()) {
        const std::string name = r.VarText();
        if (name.empty()) break;
        out.extras.pictures.push_back(name);
    }

    // Optional items, each read only when the file goes on; an item the file holds only in part
    // is damage.
    if (r.AtEnd()) return;
    r.Need(4ULL * t.NetAntHeight.Cells().size());
    for (float& v : t.NetAntHeight.Cells()) v = r.F32();
    if (r.AtEnd()) return;
    for (int u = 1; u <= units; ++u) t.UnitIconByte[static_cast<size_t>(u)] = r.U8();
    if (r.AtEnd()) return;
    for (int s = 1; s <= systems; ++s) t.SystemLossPerM[static_cast<size_t>(s)] = r.F32();
    if (r.AtEnd()) return;
    r.Need(7);
    for (uint8_t& b : d.NetStyle) b = r.U8();
    d.TwoRayMode = r.I32();
    if (r.AtEnd()) return;
    for (int n = 1; n <= nets; ++n) t.NetUrbanTree[static_cast<size_t>(n)] = r.F64();

    if (r.AtEnd()) return;
    if (r.I16() == systems) {
        for (int s = 1; s <= systems; ++s) t.SystemAntenna[static_cast<size_t>(s)] = r.VarText();
        r.Need(2ULL * t.NetAntAzt.Cells().size());
        for (int16_t& v : t.NetAntAzt.Cells()) v = r.I16();
    }
    if (r.AtEnd()) return;
    if (r.I16() == units)
        for (int u = 1; u <= units; ++u) t.UnitText[static_cast<size_t>(u)] = r.VarText();
    if (r.AtEnd()) return;
    if (r.I16() == nets && r.I16() == units) {
        r.Need(2ULL * t.NetAntElv.Cells().size());
        for (int16_t& v : t.NetAntElv.Cells()) v = r.I16();
    }
    if (r.AtEnd()) return;
    if (r.I16() == 4000) {
        const int16_t lib = r.I16();
        // The library number names a file "Radiosys" + two digits: other values keep the old one.
        if (lib >= 0 && lib <= 99) out.extras.radioSysLib = lib;
    }
    if (r.AtEnd()) return;
    out.extras.landHeightPath = r.VarText();
    ReadUnitMarks(r, t);
}

void ParseVersioned(ByteReader& r, int version, BinaryNetworkContents& out) {
    r.U32();  // the version float
    const int nets = r.I16(), units = r.I16(), systems = r.I16();
    if (nets < 1 || units < 1 || systems < 1)
        throw NetFileError{L("Número de redes, estações ou sistemas inválido (") + std::to_string(nets) + ", " +
                           std::to_string(units) + ", " + std::to_string(systems) + ")."};
    // The file must hold every table before any is made: counts far beyond the file are damage.
    const uint64_t nu = static_cast<uint64_t>(nets) * static_cast<uint64_t>(units);
    const uint64_t tables = UnitRecordBytes * units + SystemRecordBytes * systems + nu +
                            (version == 3000 ? 1 : 2) * nu + NetRecordBytes * nets + PlotRecordBytes + 2;
    r.Need(tables);

    out.data.Tables = MakeNetTables(nets, units, systems);
    NetworkTables& t = out.data.Tables;
    for (int u = 1; u <= units; ++u) ReadUnit(r, t.Units[static_cast<size_t>(u)]);
    for (int s = 1; s <= systems; ++s) ReadSystem(r, t.Systems[static_cast<size_t>(s)]);
    for (uint8_t& v : t.NetRole.Cells()) v = r.U8();
    if (version == 3000)
        for (int16_t& v : t.NetSystem.Cells()) v = r.U8();
    else
        for (int16_t& v : t.NetSystem.Cells()) v = r.I16();
    for (int n = 1; n <= nets; ++n) ReadNet(r, t.Nets[static_cast<size_t>(n)]);
    CheckSystems(t);
    ReadTail(r, out);
}

void ParseVersion2000(ByteReader& r, BinaryNetworkContents& out) {
    constexpr int nets = 25, units = 50, systems = 25;
    r.U32();
    r.Need(UnitRecordBytes * units + SystemRecordBytes * systems + nets * (2 * units + NetRecordBytes) +
           PlotRecordBytes + 2);
    out.data.Tables = MakeNetTables(nets, units, systems);
    NetworkTables& t = out.data.Tables;
    for (int u = 1; u <= units; ++u) ReadUnit(r, t.Units[static_cast<size_t>(u)]);
    for (int s = 1; s <= systems; ++s) ReadSystem(r, t.Systems[static_cast<size_t>(s)]);
    for (int n = 1; n <= nets; ++n) {
        for (int u = 1; u <= units; ++u) t.NetRole(n, u) = r.U8();
        for (int u = 1; u <= units; ++u) t.NetSystem(n, u) = r.U8();
        ReadNet(r, t.Nets[static_cast<size_t>(n)]);
    }
    CheckSystems(t);
    ReadTail(r, out);
}

// True when every byte of a stored name is a printable character of the code page, a blank or the
// NUL some old writers padded with.
bool PlausibleText(std::string_view text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b != 0 && (b < 0x20 || b == 0x7F)) return false;
    }
    return true;
}

bool Finite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The layout without a version has no mark of its own: what was decoded must look like a network
// (text where names are, coordinates on the globe, flag and style bits the program sets) before
// the file is taken for one.
bool PlausibleUnversioned(const std::string& map, const NetworkTables& t) {
    if (!PlausibleText(map)) return false;
    for (int u = 1; u <= t.UnitCount(); ++u) {
        const UnitRecord& r = t.Units[static_cast<size_t>(u)];
        if (!Finite({r.Lon, r.Lat, r.Elev}) || std::fabs(r.Lon) > 180 || std::fabs(r.Lat) > 90) return false;
        if (r.Flags < -1 || r.Flags > 7) return false;                       // enabled bit, icon page
        if ((r.Style & 0x70) != 0 || ((r.Style >> 1) & 7) > 2) return false;  // label position 0..2
        if (r.Locked != 0 && r.Locked != 255) return false;
        if (!PlausibleText(r.Name)) return false;
    }
    for (int s = 1; s <= t.SystemCount(); ++s) {
        const SystemRecord& r = t.Systems[static_cast<size_t>(s)];
        if (!Finite({r.TxPowerW, r.RxThresholdDbm, r.LineLossDb, r.AntGainDbi, r.AntHeightM})) return false;
        if (!PlausibleText(r.Name)) return false;
    }
    for (int n = 1; n <= t.NetCount(); ++n) {
        const NetRecord& r = t.Nets[static_cast<size_t>(n)];
        if (!Finite({r.MinFx, r.MaxFx, r.Permittivity, r.Conductivity, r.Refractivity, r.PctTime, r.PctLocations,
                     r.PctSituations}))
            return false;
        if ((r.Flags & ~0x1FF) != 0 || (r.Flags & 0xFF) > 2) return false;  // topology 0..2, visible bit
        if (!PlausibleText(r.Name)) return false;
    }
    return true;
}

std::string UnknownFormatText() { return L("Formato de arquivo desconhecido"); }

void ParseUnversioned(ByteReader& r, BinaryNetworkContents& out) {
    constexpr int nets = 25, units = 50, systems = 25;
    // Without a version there is nothing to tell a damaged old file from another kind of file.
    try {
        const std::string map = r.VarText();
        r.Need(UnitRecordBytes * units + SystemRecordBytes * systems + NetRecordBytes * nets);
        out.data.Tables = MakeNetTables(nets, units, systems);
        NetworkTables& t = out.data.Tables;
        for (int u = 1; u <= units; ++u) {
            UnitRecord& rec = t.Units[static_cast<size_t>(u)];
            ReadUnit(r, rec);
            rec.Lon = -rec.Lon;  // stored west-positive
        }
        for (int s = 1; s <= systems; ++s) ReadSystem(r, t.Systems[static_cast<size_t>(s)]);
        for (int n = 1; n <= nets; ++n) ReadNet(r, t.Nets[static_cast<size_t>(n)]);
        if (!PlausibleUnversioned(map, t)) throw NetFileError{UnknownFormatText()};
        out.extras.mapFileName = map;
    } catch (const NetFileError&) {
        throw NetFileError{UnknownFormatText()};
    }
}

std::string FileMessage(const std::string& path, const std::string& detail) {
    return L("Arquivo de rede inválido: ") + PathShown(path) + "\n" + detail;
}

}  // namespace

// ---- Public -------------------------------------------------------------------------------------

std::string SerializeBinaryNetwork(const NetworkData& data, const NetFileExtras& extras) {
    const NetworkTables& t = data.Tables;
    const int nets = t.NetCount(), units = t.UnitCount(), systems = t.SystemCount();
    const auto sized = [](size_t have, int count) { return have == static_cast<size_t>(count) + 1; };
    const auto matrix = [&](const auto& m) { return m.Nets() == nets && m.Units() == units; };
    if (nets < 1 || units < 1 || systems < 1 || nets > 32767 || units > 32767 || systems > 32767 ||
        !matrix(t.NetRole) || !matrix(t.NetSystem) || !matrix(t.NetAntHeight) || !matrix(t.NetAntAzt) ||
        !matrix(t.NetAntElv) || !sized(t.SystemAntenna.size(), systems) || !sized(t.SystemLossPerM.size(), systems) ||
        !sized(t.NetUrbanTree.size(), nets) || !sized(t.UnitIconByte.size(), units) ||
        !sized(t.UnitText.size(), units))
        throw std::runtime_error(L("As tabelas da rede estão incompletas."));

    ByteWriter w;
    w.F32(NetFileVersion4000);
    w.I16(static_cast<int16_t>(nets));
    w.I16(static_cast<int16_t>(units));
    w.I16(static_cast<int16_t>(systems));
    for (int u = 1; u <= units; ++u) WriteUnit(w, t.Units[static_cast<size_t>(u)]);
    for (int s = 1; s <= systems; ++s) WriteSystem(w, t.Systems[static_cast<size_t>(s)]);
    for (uint8_t v : t.NetRole.Cells()) w.U8(v);
    for (int16_t v : t.NetSystem.Cells()) w.I16(v);
    for (int n = 1; n <= nets; ++n) WriteNet(w, t.Nets[static_cast<size_t>(n)]);
    WritePlot(w, data.Plot);
    w.VarText(extras.mapFileName, [] { return L("o caminho do mapa"); });
    // An empty name would end the list early on reading: such windows are left out.
    for (const std::string& p : extras.pictures)
        if (!p.empty()) w.VarText(p, [&p] { return L("o caminho da imagem ") + p.substr(0, 80) + "..."; });
    w.I16(0);
    for (float v : t.NetAntHeight.Cells()) w.F32(v);
    for (int u = 1; u <= units; ++u) w.U8(t.UnitIconByte[static_cast<size_t>(u)]);
    for (int s = 1; s <= systems; ++s) w.F32(t.SystemLossPerM[static_cast<size_t>(s)]);
    for (uint8_t b : data.NetStyle) w.U8(b);
    w.I32(data.TwoRayMode);
    for (int n = 1; n <= nets; ++n) w.F64(t.NetUrbanTree[static_cast<size_t>(n)]);
    w.I16(static_cast<int16_t>(systems));
    for (int s = 1; s <= systems; ++s)
        w.VarText(t.SystemAntenna[static_cast<size_t>(s)], [&t, s] {
            return L("o arquivo de antena do sistema ") + std::to_string(s) + " (" +
                   TrimText(t.Systems[static_cast<size_t>(s)].Name) + ")";
        });
    for (int16_t v : t.NetAntAzt.Cells()) w.I16(v);
    w.I16(static_cast<int16_t>(units));
    for (int u = 1; u <= units; ++u)
        w.VarText(t.UnitText[static_cast<size_t>(u)], [&t, u] {
            return L("a descrição da estação ") + std::to_string(u) + " (" + TrimText(t.Units[static_cast<size_t>(u)].Name) +
                   ")";
        });
    w.I16(static_cast<int16_t>(nets));
    w.I16(static_cast<int16_t>(units));
    for (int16_t v : t.NetAntElv.Cells()) w.I16(v);
    w.I16(4000);
    w.I16(extras.radioSysLib);
    w.VarText(extras.landHeightPath, [] { return L("o caminho do arquivo de alturas da cobertura do solo"); });
    WriteUnitMarks(w, t);
    return std::move(w.Bytes());
}

bool ParseBinaryNetwork(std::string_view bytes, const PlotSettings& plot, int16_t radioSysLib,
                        BinaryNetworkContents& out, std::string& error) {
    out = BinaryNetworkContents{};
    out.data.Plot = plot;
    out.extras.radioSysLib = radioSysLib;
    ByteReader r(bytes);
    try {
        if (HasVersion(bytes, MapFileMagic)) {
            out.version = 5000;
        } else if (HasVersion(bytes, NetFileVersion4000)) {
            out.version = 4000;
            ParseVersioned(r, 4000, out);
        } else if (HasVersion(bytes, NetFileVersion3000)) {
            out.version = 3000;
            ParseVersioned(r, 3000, out);
        } else if (HasVersion(bytes, NetFileVersion2000)) {
            out.version = 2000;
            ParseVersion2000(r, out);
        } else {
            out.version = 0;
            ParseUnversioned(r, out);
        }
    } catch (const NetFileError& e) {
        error = e.detail;
        return false;
    } catch (const std::exception&) {
        error = L("Erro ao ler o arquivo de rede.");
        return false;
    }
    return true;
}

bool ReadBinaryNetwork(const std::string& path, std::vector<std::string>& pictures) {
    QFile f(PathToQ(path));
    if (!f.open(QIODevice::ReadOnly)) {
        LangMsgBox(L("Impossível abrir o arquivo de rede ") + PathShown(path), mb::Critical);
        return false;
    }
    // What the file holds, up to one byte more than the largest network file; read in pieces so
    // that a small file costs a small buffer and a device or pipe, which has no size, stays bounded.
    QByteArray bytes;
    if (!f.isSequential()) bytes.reserve(static_cast<qsizetype>(std::min<qint64>(f.size(), MaxNetFileBytes) + 1));
    char piece[64 * 1024];
    while (bytes.size() <= MaxNetFileBytes) {
        const qint64 want = std::min<qint64>(sizeof piece, MaxNetFileBytes + 1 - bytes.size());
        const qint64 got = f.read(piece, want);
        if (got <= 0) break;
        bytes.append(piece, static_cast<qsizetype>(got));
    }
    const bool readFailed = f.error() != QFileDevice::NoError;
    f.close();
    if (readFailed) {
        LangMsgBox(L("Impossível ler o arquivo de rede ") + PathShown(path), mb::Critical);
        return false;
    }
    if (bytes.size() > MaxNetFileBytes) {
        LangMsgBox(FileMessage(path, L("O arquivo é grande demais para um arquivo de rede.")), mb::Critical);
        return false;
    }
    return LoadBinaryNetwork(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path, pictures);
}

bool LoadBinaryNetwork(std::string_view bytes, const std::string& path, std::vector<std::string>& pictures) {
    BinaryNetworkContents c;
    std::string error;
    if (!ParseBinaryNetwork(bytes, Plot, RadioSysLib, c, error)) {
        LangMsgBox(FileMessage(path, error), mb::Critical);
        return false;
    }
    if (c.version == 5000) {
        // An elevation map file: the network stays; only the link display values start afresh.
        NetStyle = {175, 181, 129};
        TwoRayMode = 0;
        pictures.clear();
        return true;
    }
    const int32_t colorArea = c.data.Plot.ColorArea;
    const bool hasPlot = c.version != 0;
    InstallNetwork(std::move(c.data));
    RadioSysLib = c.extras.radioSysLib;
    // The file stores its paths as language text; the program works with paths.
    NetHost().SetMapFileName(PathFromFileText(c.extras.mapFileName));
    pictures.clear();
    for (const std::string& p : c.extras.pictures) pictures.push_back(PathFromFileText(p));
    if (hasPlot && colorArea > 0) NetHost().SetCoverageFillColor(colorArea);
    if (!c.extras.landHeightPath.empty()) {
        const std::string found = FindFileNoCase(PathFromFileText(c.extras.landHeightPath));
        if (IsFile(found)) NetHost().UseLandHeightPath(found);
    }
    return true;
}

bool WriteBinaryNetwork(const std::string& path) {
    std::string bytes;
    try {
        NetFileExtras extras;
        for (const std::string& p : NetHost().OpenPictureFiles()) {
            const size_t b = p.find_first_not_of(' ');
            const size_t e = p.find_last_not_of(' ');
            // A path the file's text cannot hold is refused (PathNotStorable) rather than written wrongly.
            extras.pictures.push_back(b == std::string::npos ? std::string() : StoredPathText(p.substr(b, e - b + 1), path));
        }
        extras.mapFileName = StoredPathText(NetHost().MapFileName(), path);
        extras.landHeightPath = StoredPathText(NetHost().LandHeightPath(), path);
        extras.radioSysLib = RadioSysLib;
        bytes = SerializeBinaryNetwork(TheNetwork, extras);
    } catch (const std::exception& e) {
        LangMsgBox(e.what(), mb::Critical);
        return false;
    }
    std::string error;
    if (!WriteFileWhole(path, bytes, error)) {
        LangMsgBox(error, mb::Critical);
        return false;
    }
    return true;
}

}  // namespace vantrel
