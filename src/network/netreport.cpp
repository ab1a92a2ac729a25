/*
 * Builds the network report from the open network's global tables and delivers it as print, as a
 * text file or, on request, as KML. WriteNetworkReport decides what is written: a general part
 * when the range holds several networks, then one part per network with its head text and member
 * matrix. The parts know only a ReportSink, to which they send coloured pieces of text and column
 * positions, so one layout serves a window or plain text. ReportTextSink gathers that stream into
 * a single UTF-8 string, and both printing and saving start from it. Networks, units and systems
 * count from 1; entry 0 of their tables is skipped.
 */
#include "network/netreport.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/dialogs.h"
#include "core/filesave.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/oldsem.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "core/uiservices.h"
#include "core/waitcursor.h"
#include "geo/postext.h"
#include "network/antenna.h"
#include "network/netkml.h"
#include "network/nettables.h"
#include "network/unitgeom.h"
#include "terrain/elevmap.h"
#include "toolkit/printer.h"

namespace vantrel {

namespace {

// Empty means the system clock; GeneralPart asks it for the report's date and time.
std::function<QDateTime()> g_clock;

const std::string& Dashes() {
    static const std::string d(75, '-');
    return d;
}

// A whole number with at least two digits (the "00" pattern).
std::string TwoDigits(int i) {
    // Quick path for the matrix cells: 7 gives "07". Negative numbers and those from 100 up go
    // through FormatNumber and may be wider than two characters.
    if (i >= 0 && i <= 99) return {static_cast<char>('0' + i / 10), static_cast<char>('0' + i % 10)};
    return FormatNumber(i, "00");
}

// The first n bytes of a fixed-width field, padded with blanks to n.
std::string Field(const std::string& text, size_t n) { return FixedWidthText(text, n); }

// Keeps a value read from a record inside a table of names, so an odd code shows the nearest entry
// instead of reading past the table.
int ClampIndex(int v, int lo, int hi) { return std::min(hi, std::max(lo, v)); }

// Units of network n that are enabled and members, ascending.
std::vector<int16_t> Members(int n) {
    // Ascending order is a rule the callers depend on: NetworkPart takes the last entry as the
    // highest unit and tells a pair's lower unit by its position.
    std::vector<int16_t> list;
    for (int u = 1; u < static_cast<int>(Units.size()); ++u) {
        if (!(Units[static_cast<size_t>(u)].Flags & 1)) continue;
        // The range is tested before the cell is read, so a unit that NetRole does not cover
        // counts as no member.
        if (!NetRole.InRange(n, u) || !(NetRole(n, u) & 0x80)) continue;
        list.push_back(static_cast<int16_t>(u));
    }
    return list;
}

// The pointing text of member u in network n; "" when it aims at a unit beyond Units.
std::string PointingText(int n, int16_t u) {
    double azimuth = 0, tilt = 0;
    if (!MemberPointing(static_cast<int16_t>(n), u, azimuth, tilt)) return {};
    // A positive tilt gets a written plus, while a negative one brings its own sign from
    // FormatNumber: 45 and 2.5 give "045.0" and "+02.5", each followed by DegreeSign.
    return FormatNumber(azimuth, "000.0") + DegreeSign + (tilt > 0 ? " +" : " ") + FormatNumber(tilt, "00.0") +
           DegreeSign;
}

std::string ReportTime(const QDateTime& t) { return FromQ(t.toString(QStringLiteral("HH:mm:ss"))); }
std::string ReportDate(const QDateTime& t) { return FromQ(t.toString(QStringLiteral("MM-dd-yyyy"))); }

// Raised as Unicode text through QString, so accented letters in file names change too, which a
// byte-wise ASCII conversion would miss.
std::string Upper(const std::string& lang) { return FromQ(ToQ(lang).toUpper()); }

void GeneralPart(ReportSink& s) {
    constexpr uint32_t k = reportcolour::Black;
    const std::string e = "\r\n";
    // Read once, so that the time and the date printed belong to the same moment even around
    // midnight.
    const QDateTime now = g_clock ? g_clock() : QDateTime::currentDateTime();
    const float lat = MapHeader.MapCenterLat, lon = MapHeader.MapCenterLon;
    // At least one row, since the width below divides by it and the grid may be empty.
    const double cols = ElevGrid.Width(), rows = std::max(1, ElevGrid.Height());
    const double widthKm = MapHeader.MapSizeKm * cols / rows / std::cos(lat * kDegToRad);
    s.Text(e + AppTitle + e + L("Relatório gerado em ") + ReportTime(now) + L(" em ") + ReportDate(now) + e +
               Dashes() + e + L("Informações gerais") + e + Dashes() + e + L("Arquivo de rede ") + Upper(PathShown(NetFileName)) +
               e + L("Arquivo de mapa ") + Upper(PathShown(MapFileName)) + e + L("Centro do mapa ") + LatToDms(lat) + " " +
               LonToDms(lon) + " " + PositionText(lon, lat) + e + L("Tamanho do mapa ") +
               FormatNumber(MapHeader.MapSizeKm, "0.0 km ") + NorthLetter + "-" + SouthLetter + ", " +
               FormatNumber(widthKm, "0.00 ") + EastLetter + "-" + WestLetter + e + Dashes() + e +
               L("Ativar informação de estaçôes") + e + Dashes(),
           k);

    // The units on the map.
    s.Text(e + L("Nome"), k);
    // Columns 21 and 66 are repeated in the unit rows below; heading and rows must change
    // together.
    s.Column(21);
    s.Text(L("Local"), k);
    s.Column(66);
    s.Text(L("Altitude") + e, k);
    for (size_t u = 1; u < Units.size(); ++u) {
        const UnitRecord& r = Units[u];
        if (!(r.Flags & 1)) continue;
        // Filled by the call but not printed: it serves only to leave out units off the map. The
        // altitude shown is the unit's own Elev, not the grid's.
        float x = 0, y = 0, elev = 0;
        uint8_t land = 0;
        if (!LatLonToGridCell(r.Lon, r.Lat, x, y, elev, 1, land)) continue;
        s.Text(e + TrimText(r.Name), k);
        s.Column(21);
        s.Text(LatToDms(r.Lat) + " " + LonToDms(r.Lon) + " " + PositionText(r.Lon, r.Lat), k);
        s.Column(66);
        s.Text(FormatSigned(r.Elev, "0.0m"), k);
    }

    // The radio systems.
    s.Text(e + Dashes() + e + L("Sistemas") + e + Dashes(), k);
    s.Text(e + L("Nome"), k);
    // These columns are written out again for each system's row below, so moving a heading means
    // moving its values as well.
    const std::pair<int, const char*> heads[] = {{21, "Pot. Tx"},      {31, "Perda"},      {37, "Perda (+)"},
                                                 {47, "Limiar de Rx"}, {57, "Ganho Ant."}, {65, "Tipo Ant."}};
    for (const auto& [col, text] : heads) {
        s.Column(col);
        s.Text(L(text), k);
    }
    s.Text(e, k);
    for (size_t i = 1; i < Systems.size(); ++i) {
        const SystemRecord& r = Systems[i];
        // SystemLossPerM and SystemAntenna run beside Systems but may be shorter; a missing entry
        // counts as no loss per metre and no antenna name.
        const float perM = i < SystemLossPerM.size() ? SystemLossPerM[i] : 0.0f;
        const std::string ant = i < SystemAntenna.size() ? SystemAntenna[i] : std::string();
        s.Text(e + Field(r.Name, 20), k);
        s.Column(21);
        s.Text(FormatSigned(r.TxPowerW, "0.000W"), k);
        s.Column(31);
        s.Text(FormatSigned(r.LineLossDb, "0.0dB"), k);
        s.Column(37);
        s.Text(FormatNumber(perM, "0.000dB/m"), k);
        s.Column(47);
        s.Text(FormatSigned(r.RxThresholdDbm, "0.0dBm"), k);
        s.Column(57);
        s.Text(FormatSigned(r.AntGainDbi, "0.0dBi"), k);
        s.Column(65);
        // An unnamed antenna is shown as "omni.ant", the same name for which NetworkPart leaves
        // out the pointing.
        s.Text(ant.empty() ? std::string("omni.ant") : ant, k);
    }
    s.Text(e + Dashes() + e + L("Ativar informação de redes") + e + Dashes() + e, k);
}

// The head text of network n up to the line of "Membros da rede:".
std::string HeadText(int n, bool window) {
    const NetRecord& r = Nets[static_cast<size_t>(n)];
    const std::string e = "\r\n";
    std::string t = e + Field(r.Name, NetNameWidth) + e + L("Topologia ") + NetTopologyNames() + e + FormatNumber(r.MinFx, "0.0 MHz");
    // Equal limits are a single frequency and print once; otherwise the upper limit follows as a
    // range.
    if (r.MaxFx != r.MinFx) t += L(" a ") + FormatNumber(r.MaxFx, "0.0 MHz");
    if (TwoRayMode == 1) t += L(" (modo de inteferência <otimista>)");
    t += e;
    // A window sink gets the short head; the propagation parameters appear only in the other
    // outputs.
    if (!window) {
        static const char* const pol[] = {"Horizontal", "Vertical"};
        static const char* const stat[] = {"Ponto", "Acidental", "Móvel", "Radiodifusão"};
        static const char* const climate[] = {"Equatorial",
                                              "Sub-tropical continental",
                                              "Sub-tropical marítimo",
                                              "Deserto",
                                              "Temperado continental",
                                              "Temperado marítimo sobre a terra",
                                              "Tamperado marítimo sobre o mar"};
        t += L(pol[ClampIndex(r.Polarization, 0, 1)]) + L(" polarização") + e;
        // StatMode holds two things: the last two digits give the mode, the hundreds the kind of
        // land cover named below. 203 gives mode 3 ("Radiodifusão") and, as 203 / 100 is 2, "% de
        // floresta".
        t += L("Modo estatístico é ") + L(stat[ClampIndex(r.StatMode % 100, 0, 3)]) + L(", em") + e;
        // The low two bits decide which percentages apply: 0 prints situations only, 1 or 2 add
        // time, 3 adds time and locations. Hundreds do not disturb the test, 100 being a multiple
        // of four.
        if (r.StatMode & 3) t += NumberAsText(r.PctTime, 7) + L("% do tempo, ");
        if ((r.StatMode & 3) == 3) t += NumberAsText(r.PctLocations, 7) + L("% de locais, ");
        t += NumberAsText(r.PctSituations, 7) + L("% de situações,");
        // NetUrbanTree may be shorter than Nets; a missing or zero share leaves the phrase out.
        const double urban = static_cast<size_t>(n) < NetUrbanTree.size() ? NetUrbanTree[static_cast<size_t>(n)] : 0.0;
        if (urban > 0) t += ", " + NumberAsText(urban, 15) + (r.StatMode / 100 < 2 ? L("% de cidade") : L("% de floresta"));
        t += e + L("Refratividade= ") + NumberAsText(r.Refractivity, 7) + L(" N-Units, condutividade= ") +
             NumberAsText(r.Conductivity, 7) + L(" S/m, permissividade= ") + NumberAsText(r.Permittivity, 7) + e;
        // Climate codes run from 1 to 7 while the table starts at 0, hence the minus one after
        // clamping.
        t += L(climate[ClampIndex(r.Climate, 1, 7) - 1]) + L(" clima") + e;
    }
    return t + e;
}

// Writes one network: head text, heading line, a row per member and the legend. A network without
// enabled members writes nothing at all.
void NetworkPart(ReportSink& s, int n, int16_t kind) {
    using namespace reportcolour;
    const std::vector<int16_t> members = Members(n);
    if (members.empty()) return;
    // Sets the program-wide CurrentTopology from the low byte of the network's flags. It is done
    // before the head text and the relay test below, and the value stays after the report.
    CurrentTopology = static_cast<int16_t>(Nets[static_cast<size_t>(n)].Flags & 0xFF);
    const int m = static_cast<int>(members.size());
    // Relay figures are shown only for kind 1 and a topology other than 1; in the remaining cases
    // the cells hold the direct value.
    const bool relays = kind == 1 && CurrentTopology != 1;

    s.Text(HeadText(n, s.IsWindow()), Black);
    s.MembersLine();
    s.Text(L("Membros da rede:"), Black);
    s.Column(28);
    s.Text("#", DarkBlue);
    for (int i = 1; i <= m; ++i) {
        // Each member takes three columns, two digits and a gap: member 1 stands at 31, member 12
        // at 64. The cells in the rows use the same formula.
        s.Column(3 * i + 28);
        s.Text(TwoDigits(i), DarkBlue);
    }
    // First column to the right of the matrix, from which the role, system, antenna and pointing
    // columns are measured. Ten members give 61, so the system stands at 75 and the antenna height
    // at 99.
    const int after = 3 * (m + 1) + 28;
    s.Column(after);
    s.Text(L("Função:"), Black);
    s.Column(after + 14);
    s.Text(L("Sistema:"), Black);
    s.Column(after + 38);
    s.Text(L("Antena:"), Black);

    // The status bytes among the members (row i, column j: LinkStatus(n, u_i, u_j)) and their
    // transpose, so that every row of the report reads both halves of its pairs in order.
    const size_t mm = static_cast<size_t>(m);
    // Block is called only when the table holds this network and its highest member. Otherwise all
    // bytes are zero, and the matrix prints with blank cells rather than reading outside the
    // table.
    std::vector<uint8_t> block = LinkStatus.InRange(n, 1, 1) && members.back() <= LinkStatus.Units()
                                     ? LinkStatus.Block(n, members)
                                     : std::vector<uint8_t>(mm * mm, 0);
    std::vector<uint8_t> transposed(mm * mm);
    for (size_t i = 0; i < mm; ++i)
        for (size_t j = 0; j < mm; ++j) transposed[j * mm + i] = block[i * mm + j];
    for (int i = 1; i <= m; ++i) {
        const int16_t u = members[static_cast<size_t>(i - 1)];
        const uint8_t* own = block.data() + static_cast<size_t>(i - 1) * mm;         // (u_i, u_j)
        const uint8_t* other = transposed.data() + static_cast<size_t>(i - 1) * mm;  // (u_j, u_i)
        s.MemberRow(i);
        s.Text(Field(Units[static_cast<size_t>(u)].Name, 20), Black);
        s.Column(28);
        s.Text(TwoDigits(i), DarkBlue);
        for (int j = 1; j <= m; ++j) {
            // Members ascend by unit number: for j > i the pair's lower unit is u_i.
            const size_t k = static_cast<size_t>(j - 1);
            // The direct value lies in the cell (higher unit, lower unit) and the relay value in
            // its mirror. For units 3 and 8 both rows read direct from (8, 3) and relay from (3,
            // 8), so the matrix comes out symmetric.
            const uint8_t direct = j > i ? other[k] : own[k];
            // No direct value leaves the cell blank, in the relay report too; a relay value of 0
            // beside a direct one is printed as a red "00".
            if (direct == 0) continue;
            s.Column(3 * j + 28);
            if (relays) {
                const uint8_t q = j > i ? own[k] : other[k];
                s.Text(TwoDigits(q), q != 0 ? Green : Red);
            } else {
                // The figure is 50 plus the margin in dB, so below 50 means a negative margin.
                s.Text(TwoDigits(direct), direct < 50 ? Red : Green);
            }
        }
        const int role = NetRole(n, u) & 3;
        s.Column(after);
        // The two role bits can hold 3, for which no name is looked up; the column stays blank.
        if (role <= 2) s.Text(RoleNames[static_cast<size_t>(role)], Grey);
        const int system = NetSystem(n, u);
        // System 0 or a number past the table leaves name and pointing blank, but the antenna
        // height is still printed.
        const bool known = system >= 1 && system < static_cast<int>(Systems.size());
        s.Column(after + 14);
        if (known) s.Text(Systems[static_cast<size_t>(system)].Name.substr(0, 18), Grey);
        s.Column(after + 38);
        s.Text(FormatNumber(MemberAntennaHeight(static_cast<int16_t>(n), u), "0.0m"), Grey);
        if (known && static_cast<size_t>(system) < SystemAntenna.size()) {
            const std::string ant = LowerAscii(TrimText(SystemAntenna[static_cast<size_t>(system)]));
            const std::string pointing = ant.empty() || ant == "omni.ant" ? std::string() : PointingText(n, u);
            if (!pointing.empty()) {
                s.Column(after + 46);
                s.Text(pointing, Grey);
            }
        }
    }
    s.Text("\r\n\r\n", Black);
    s.Column(28);
    s.Text(kind == 0 ? L("Qualidade = 50+ margem de sinal em dB") : L("Qualidade = 50 - número de retransmissões"),
           DarkBlue);
    s.Text("\r\n\r\n", Black);
}

}  // namespace

// Plain text has no colours, so the colour is ignored. Pure ASCII is the same in UTF-8 and skips
// the conversion.
void ReportTextSink::Text(const std::string& text, uint32_t) {
    bool ascii = true;
    for (unsigned char c : text)
        if (c >= 0x80) ascii = false;
    Append(ascii ? text : TextToUtf8(text));
}

// Moves to the 1-based column n by adding blanks; col_ counts the columns already filled. From
// col_ 20, Column(28) adds 7 blanks. Text already past the place is not overwritten: from col_ 30
// a new line starts and gets 27 blanks.
void ReportTextSink::Column(int n) {
    n = std::max(1, n);
    if (col_ > n - 1) {
        out.append("\r\n");
        col_ = 0;
    }
    out.append(static_cast<size_t>(n - 1 - col_), ' ');
    col_ = n - 1;
}

void ReportTextSink::Append(const std::string& utf8) {
    out.append(utf8);
    for (unsigned char c : utf8) {
        // With bytes_ set each byte is a column; otherwise UTF-8 continuation bytes (10xxxxxx) are
        // not counted, so "ã" advances by two or by one. A carriage return takes no column.
        if (c == '\n')
            col_ = 0;
        else if (c != '\r' && (bytes_ || (c & 0xC0) != 0x80))
            ++col_;
    }
}

// Writes the fewest significant digits, at most digits, that read back as the same value. A blank
// stands in for the plus sign and no zero precedes the point: 12.5 gives " 12.5", -0.05 gives
// "-.05". Zero, infinities and NaN give " 0".
std::string NumberAsText(double value, int digits) {
    if (!std::isfinite(value) || value == 0) return " 0";
    digits = std::clamp(digits, 1, 17);
    const bool single = digits <= 7;
    char buf[64];
    int p = 1;
    for (; p < digits; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, value);
        const double back = std::strtod(buf, nullptr);
        // Up to 7 digits the comparison is made in single precision, so a float 0.1 widened to
        // double still stops at one digit. When no shorter form matches, the loop ends with p
        // equal to digits.
        if (single ? static_cast<float>(back) == static_cast<float>(value) : back == value) break;
    }
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, value);
    const std::string s(buf);
    const size_t ePos = s.find('e');
    const int exponent = std::atoi(s.c_str() + ePos + 1);
    // Only digits are collected, which drops the sign and whatever decimal mark the C locale
    // writes.
    std::string mantissa;
    for (size_t i = 0; i < ePos; ++i)
        if (s[i] >= '0' && s[i] <= '9') mantissa += s[i];
    while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();
    std::string out;
    // With 7 digits, 15000000 has exponent 7 and becomes "1.5E+07", while 1200000 has exponent 6
    // and is written out. Small values keep plain form down to exponent -5.
    if (exponent >= digits || exponent < -5) {
        out = mantissa.substr(0, 1);
        if (mantissa.size() > 1) out += "." + mantissa.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += e;
    } else if (exponent < 0) {
        out = "." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (static_cast<int>(mantissa.size()) <= exponent + 1) {
        out = mantissa + std::string(static_cast<size_t>(exponent + 1) - mantissa.size(), '0');
    } else {
        out = mantissa.substr(0, static_cast<size_t>(exponent) + 1) + "." +
              mantissa.substr(static_cast<size_t>(exponent) + 1);
    }
    return (value < 0 ? "-" : " ") + out;
}

void WriteNetworkReport(ReportSink& sink, int16_t first, int16_t last, int16_t kind) {
    const int count = static_cast<int>(Nets.size()) - 1;
    if (first < 1 || last > count || first > last) return;
    // A report on a single network goes without the general part.
    if (first != last) GeneralPart(sink);
    // The counter is an int, so a last of 32767 cannot overflow it.
    for (int n = first; n <= last; ++n) NetworkPart(sink, n, kind);
}

std::string NetworkReportText(int16_t first, int16_t last, int16_t kind, bool byteColumns) {
    ReportTextSink sink(byteColumns);
    // Room for the member matrices (three columns a member in every row, and past 999 members
    // the member numbers wider than their columns, which wrap) and the rest. Room reserved and not
    // written costs no memory pages.
    size_t room = 8192;
    const int count = static_cast<int>(Nets.size()) - 1;
    // Guards only the estimate; WriteNetworkReport tests the range again and leaves the text empty
    // when it is wrong.
    if (first >= 1 && last <= count)
        for (int n = first; n <= last; ++n) {
            const size_t m = Members(n).size();
            room += m * (3 * m + 160) + (m > 999 ? (m - 999) * (3 * m + 40) : 0);
        }
    sink.out.reserve(room);
    WriteNetworkReport(sink, first, last, kind);
    // A member of a local object is not moved by a plain return; this hands over the large text
    // without a copy.
    return std::move(sink.out);
}

namespace {

// The report's font on the page: Courier New 12 when its widest line fits a portrait page; else the
// page turns to landscape and, when that is not enough, the font shrinks in half points to the
// largest size that holds the widest line (the member matrix grows three columns a member), so no
// column is cut off.
void FitReportToPage(PrintJob& job, const QString& text) {
    constexpr double kReportFontPt = 12, kSmallestFontPt = 1, kFontStepPt = 0.5;
    job.SetFont("Courier New", kReportFontPt);
    double widest = job.TextWidth(text);
    if (widest <= job.ScaleWidth()) return;
    // Changes the page width but not the measured text, so only ScaleWidth is asked again.
    job.SetOrientation(orientation::Landscape);
    if (widest <= job.ScaleWidth()) return;
    // Text width grows roughly with font size, which gives a first guess: a line of 1000 on a page
    // of 700 gives 8.4, rounded down to 8 points.
    double sizePt = std::floor(kReportFontPt * job.ScaleWidth() / widest / kFontStepPt) * kFontStepPt;
    // Measures the guess and steps down while the line is still too wide. It ends at the smallest
    // size even if the text does not fit, so the loop cannot run on.
    for (sizePt = std::max(kSmallestFontPt, sizePt);; sizePt -= kFontStepPt) {
        job.SetFont("Courier New", sizePt);
        widest = job.TextWidth(text);
        if (widest <= job.ScaleWidth() || sizePt - kFontStepPt < kSmallestFontPt) break;
    }
}

}  // namespace

bool PrintNetworkReport(int16_t first, int16_t last, int16_t kind) {
    const int count = static_cast<int>(Nets.size()) - 1;
    if (first < 1 || last > count || first > last) return false;
    const WaitCursor wait;
    Ui().Yield();
    const std::string printer = CurrentPrinter();
    if (printer.empty()) {
        LangMsgBox(L("Impressora não encontrada"), mb::Exclamation);
        return false;
    }
    // Columns count characters here, which is what lines up in the fixed-pitch font.
    const std::string text = NetworkReportText(first, last, kind, false);
    PrintJob job(printer, PdfNameFor(NetFileName));
    if (job.Cancelled()) return false;
    QString page = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // The line feeds alone remain as line ends for measuring and printing.
    page.remove(QLatin1Char('\r'));
    FitReportToPage(job, page);
    job.PrintText(page);
    if (!job.End()) {
        LangMsgBox(job.ErrorText().empty() ? L("Falha ao imprimir em ") + printer : job.ErrorText(), mb::Exclamation);
        return false;
    }
    return true;
}

std::string SaveNetworkReport(int16_t first, int16_t last, int16_t kind, const std::string& title) {
    const int count = static_cast<int>(Nets.size()) - 1;
    if (first < 1 || last > count || first > last) return {};
    const WaitCursor wait;
    Ui().Yield();
    const std::string remembered = LowerAscii(GetSettingValue("ReportFileType", "txt"));
    // Built by length, because a "\0" literal would end at once and add nothing; it parts the
    // filter's label from its pattern.
    const std::string nul(1, '\0');
    const std::string txt = L("Arquivo texto (TXT)") + nul + "*.txt";
    const std::string kml = L("Arquivo Kml (KML)") + nul + "*.kml";
    std::string proposed = NetFileName;
    // Takes off a three-letter extension, so "rede.net" is proposed as "rede"; other names stay as
    // they are.
    if (proposed.size() >= 4 && proposed[proposed.size() - 4] == '.') proposed.resize(proposed.size() - 4);
    if (GetPathFolder(proposed).empty()) proposed = ProgramFolder() + proposed;
    const bool kmlFirst = remembered == "kml";
    const std::string path = PickSaveFile(proposed, kmlFirst ? kml : txt, kmlFirst ? txt : kml,
                                          L("Gravar") + " " + title, remembered);
    if (path.empty()) return {};
    // The ending of the chosen path decides the format, not the filter picked: "kml" in any case
    // writes KML, anything else the text report.
    const std::string type = LowerAscii(path.size() >= 3 ? path.substr(path.size() - 3) : path);
    if (type == "kml") {
        std::string why;
        // The KML takes the whole open network; first and last do not narrow it, and kind only
        // selects the colouring.
        if (!WriteNetworkKml(path, kind, &why)) {
            LangMsgBox(why, mb::Exclamation);
            return {};
        }
    } else {
        std::string error;
        // The byte-order mark marks the file as UTF-8. Columns count bytes in this form, unlike
        // the printed one.
        if (!SaveFileWhole(path, "\xEF\xBB\xBF" + NetworkReportText(first, last, kind, true), error)) {
            LangMsgBox(error, mb::Exclamation);
            return {};
        }
    }
    // Reached only after a successful write, so a cancelled or failed save keeps the remembered
    // type.
    SaveSettingValue("ReportFileType", type);
    OpenOnDesktop(path);
    return path;
}

// An empty function brings back the system clock.
void SetReportClock(std::function<QDateTime()> clock) { g_clock = std::move(clock); }

}  // namespace vantrel
