#pragma once
// The APRS feed: one TCP connection to an APRS-IS server (TNC2 text lines) or an AGW packet
// engine (binary monitor frames), opened with the same bytes; the socket drained into lines by the
// poll timer; each line decoded into a station position (plain, compressed or Mic-E), kept in the
// heard lists and, for accepted stations, put on a unit of the APRS range of the unit table.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// The line being assembled: 512 bytes, the count stored and the byte received last. Index 0
// holds the terminator of the previous line (every line but the first of a run).
struct AprsLineBufferRecord {
    std::array<uint8_t, 512> Bytes{};
    int16_t Count = 0;
    uint8_t Previous = 0;
};
extern AprsLineBufferRecord AprsLineBuffer;

// Next unit of the feed's block offered to a newly heard station; 0 when there is no block (the
// last unit is the user's).
extern int16_t AprsFirstFree;
// Positions of packets that carried one but failed its form or the position rule (off the Earth,
// minutes of 60 or more, a character out of place); such a packet moves nothing.
extern int64_t AprsPositionsRefused;
// Lines and AGW frames decoded, and bytes taken from the feed, since the start of the run.
extern int64_t AprsLinesTaken;
extern int64_t AprsBytesTaken;

// The heard stations, five lists of one entry a station. They hold at most AprsHeardLimit
// stations: a new station beyond it takes the entry of the least recently heard one (the units the
// feed placed stay). Entries are in no particular order; AprsHeardRecentFirst gives the order.
extern std::vector<std::string> AprsHeardNames;
extern std::vector<std::string> AprsHeardInfo;
extern std::vector<float> AprsHeardLon;
extern std::vector<float> AprsHeardLat;
extern std::vector<uint8_t> AprsHeardIcon;
// Most stations the heard lists hold (setting "AprsHeardLimit", default 20000, bound into the
// start-up table by the application; below 1 counts as 1).
extern int32_t AprsHeardLimit;
// Stations dropped from the full lists since the start of the run.
extern int64_t AprsHeardDropped;
void ClearAprsHeard();
// Index of the heard entry named exactly name; -1 when none.
int AprsHeardIndex(const std::string& name);
// Takes the entry named exactly name out of the lists (the last entry moves into its place).
void RemoveAprsHeard(const std::string& name);
// The entries' indexes from the most to the least recently heard.
std::vector<int> AprsHeardRecentFirst();
// Names with their information texts, in entry order.
std::vector<std::pair<std::string, std::string>> AprsHeardList();
// True while unit u holds what the feed (or an APRS log replay) last wrote into it: the name and
// the position. A unit filled or changed since by anyone else, or never by the feed, is not.
bool AprsFeedFilledUnit(int16_t u);
// Notes unit u as filled by the feed with what it holds now.
void NoteAprsFeedUnit(int16_t u);
// Empties unit u as the feed frees it: no name, position 0, 0, no icon, no hold, no ground mark.
void EmptyAprsUnit(int16_t u);
// The unit a station named name goes to, by the decoder's rules: the unit of the APRS range
// (AprsMinUnit to the last unit) with that name (trimmed, case-insensitive, lower index first),
// else the next unit of the block's ring from AprsFirstFree (wrapping inside the block and
// passing over units filled since by anyone but the feed); -1 when the range is empty or no unit
// of the block is left (a new station without a unit is told once: AprsNoUnitText). Locked units
// are returned too. feeds (when given): whether what the station writes into the unit makes it the
// feed's (a ring unit, or one the feed filled), not for a unit the user named like the station.
int16_t AprsStationUnit(const std::string& name, bool* feeds = nullptr);
// "APRS: nenhuma unidade livre a partir da N: ..." while a new station found no unit and neither
// a station got one since nor the user changed the block; "" otherwise.
std::string AprsNoUnitText();

// ---- position formats ----

// The compressed position at the start of text (13 characters: symbol table "/", "\", A-Z or
// a-j, four latitude and four longitude digits of base 91, symbol code, two course/speed or range
// characters, compression type): the first 12 characters, or "" (both untouched) when the text is
// shorter, begins otherwise, holds a digit outside base 91 or the position is off the Earth.
std::string DecodeCompressedPos(const std::string& text, float& lat, float& lon);
// The Mic-E position from a destination call (its first 6 characters) and an information field;
// false (both untouched) when the destination is shorter than 6, the field shorter than 4 or not
// begun by "`" or "'", a destination character is out of its set, the minutes reach 60, the
// longitude characters are out of range or the position is off the Earth. An ambiguity mark ("K",
// "L", "Z") counts as the digit 0 in its place.
bool DecodeMicE(const std::string& destination, const std::string& information, float& lat, float& lon);
// The plain form with the 1-based marks of a scan (first dot, N/S, second dot, E/W); both stay 0
// when the marks are out of order, a degree text would begin before the field or the position is
// off the Earth.
void DecodePlainPos(const std::string& information, int d1, int ns, int d2, int ew, float& lat, float& lon);

// Unit icon bytes: from the SSID of a raw GPS sender (-1: leave the icon), from an APRS symbol.
int SsidIconTable(const std::string& source);
int SymbolIconTable(char table, char code);
// True when the call matches one of the AprsAcceptCalls patterns.
bool AprsCallAccepted(const std::string& call);

// ---- decoder ----

// Decodes buffer indexes 0..length of AprsLineBuffer (length not changed). The information field
// decides by its data type: "!" "=" a position, "/" "@" a time stamp then a position, ";" an object
// and ")" an item (their name placed, moved only when live; a killed one leaves the heard lists and
// empties the unit the feed gave it, never a unit the user named), "}" the packet relayed inside (one
// level), "`" "'" Mic-E, "$" a raw GPS sentence (RMC, GGA, GLL); anything else has no position.
// A position begun by a digit is the plain form, by a symbol table the compressed one.
void DecodeAprsLine(const int16_t& length);

// Display of decoded lines: while held, the units moved, the last station's path and the last
// status text wait, and are shown once when the hold ends (the poll timer holds them over its
// drain). Unheld, every decoder call and PollAprs shows them at its end.
void HoldAprsDisplay(bool hold);
void FlushAprsDisplay();

// ---- connection ----

// The APRS-IS login line: CR LF, "user nocall pass -1 vers vnw " + version [+ " filter " +
// filter], CR LF. Control characters of the filter are left out.
std::string AprsLoginLine();
// The 36-byte AGW monitor-on header followed by the login line (the two openings side by side;
// a link sends only one of them).
std::string AprsOpeningBytes();
// Finds the feed's block again: the units at the end of the table, from AprsMinUnit up, that the
// feed may take (position 0, 0, or still holding what the feed wrote: AprsFeedFilledUnit); the
// first unit anyone else filled, from the end, ends it, except inside the block last found on the
// same table and first unit (such a unit is passed over: the block never shrinks then; with
// AprsFirstFree 0 it is found afresh). After MoveAprsFirstUnit the block starts at AprsMinUnit,
// and the ring passes over the units in it the feed may not take. AprsFirstFree: the block's first empty unit, else where the ring stood when that
// lies in the block, else the block's first unit (0 when there is no block). ConnectAprs
// (start-up, every "Aplicar", a reconnect's start) and a change of the first unit
// (MoveAprsFirstUnit) run it; the decoder finds it again by itself when the unit table was
// replaced or resized or AprsMinUnit changed.
void ComputeAprsFirstFree();
// The user's new first unit: AprsMinUnit = first, and the block found again from it: every unit
// from first on is the block's, the ring takes those the feed may take and passes over the others.
void MoveAprsFirstUnit(int16_t first);
// Closes the feed, and with AprsMode bit 0 starts a connect to AprsHost:AprsPort (the host name
// looked up by the socket) without waiting: PollAprs sees it through within 10 s. The opening
// follows AprsServerKind: 1 (APRS-IS) the login line at once, 2 (AGW) the monitor-on frame and the
// version request at once, 0 (automatic) the login line when the server greets (text, "#"), the AGW
// requests after 2 s of silence, and the login after all when text comes late. "Ouvindo nó Packet"
// only once the peer showed what it is (an APRS-IS server's first complete line, an AGW engine's
// first frame); until then "Conectado, nada recebido há N s". A connect that fails ("Impossível
// conectar ao nó Packet: " and the reason) waits to retry like a lost link; a port out of range
// is told and not retried. The Rx lamp's look follows (RefreshLamp). A run nobody watches
// (core/unattended.h) connects nothing, whatever AprsMode says.
void ConnectAprs();
// Reads at most 4 KB of what waits and decodes every completed line or AGW frame; true when
// bytes were read. Carries a pending connect on. A hang-up, a reset, 2 min without a byte from an
// APRS-IS server or an AGW length that breaks the stream: "Erro de conexão Packet: " and the
// reason (with a hint to check the kind when the peer seems of the other one), the Rx lamp closed
// unless the position channel holds it, and a reconnect (without waiting) after 5 s, doubling up
// to 5 min.
bool PollAprs();
// Hands bytes to the line assembler (or the AGW frame assembler on an AGW link) as if read from
// the socket.
void TakeAprsBytes(const std::string& bytes);
// True while the feed is on: connecting, connected, or waiting to try again.
bool AprsConnected();
// True once the peer showed its kind after the opening ("Ouvindo"); the kind (1 APRS-IS, 2 AGW,
// 0 unknown).
bool AprsListening();
// True while connected (the peer's kind known or not); while a connect is pending.
bool AprsLinkOpen();
bool AprsLinkConnecting();
int AprsLinkKind();
// True while a lost link waits for its reconnect; the seconds of that wait.
bool AprsLinkWaiting();
double AprsRetrySeconds();
// Closes the feed socket; no reconnect follows.
void CloseAprs();
// What the link is doing, in words ("Ouvindo nó Packet" once the peer showed its kind, "Conectado,
// nada recebido há N s" before, "Nova tentativa em N s" while waiting), and its last failure told, with its time of day ("" when none).
std::string AprsLinkText();
std::string AprsLastError();

}  // namespace vantrel
