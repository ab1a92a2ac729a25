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

// Next unit offered to a newly heard station; 0 while not computed or when the last unit is in use.
extern int16_t AprsFirstFree;

// The heard stations, five lists grown together.
extern std::vector<std::string> AprsHeardNames;
extern std::vector<std::string> AprsHeardInfo;
extern std::vector<float> AprsHeardLon;
extern std::vector<float> AprsHeardLat;
extern std::vector<uint8_t> AprsHeardIcon;
void ClearAprsHeard();
// Index of the first heard entry named exactly name; -1 when none.
int AprsHeardIndex(const std::string& name);
// Names with their information texts, in heard order.
std::vector<std::pair<std::string, std::string>> AprsHeardList();
// The unit a station named name goes to, by the decoder's rules: the unit of the APRS range
// (AprsMinUnit to the last unit) with that name (trimmed, case-insensitive), else the next unit of
// the ring from AprsFirstFree (which advances, wrapping to AprsMinUnit); -1 when the range is
// empty or no free block was left at the end of the table. Locked units are returned too.
int16_t AprsStationUnit(const std::string& name);

// ---- position formats ----

// The 12-character compressed block of an information field ("" when the field does not begin
// as a compressed position, the block runs past the field, or the position is out of range).
std::string DecodeCompressedPos(const std::string& information, float& lat, float& lon);
// The Mic-E position from a destination call and an information field; false (both untouched)
// when the destination is shorter than 6, the field shorter than 4 or not begun by "`" or "'".
bool DecodeMicE(const std::string& destination, const std::string& information, float& lat, float& lon);
// The plain form with the 1-based marks of the decoder's scan (first dot, N/S, second dot, E/W);
// both stay 0 when the marks are out of order, a degree text would begin before the field.
void DecodePlainPos(const std::string& information, int d1, int ns, int d2, int ew, float& lat, float& lon);

// Unit icon bytes: from the SSID of a raw GPS sender (-1: leave the icon), from an APRS symbol.
int SsidIconTable(const std::string& source);
int SymbolIconTable(char table, char code);
// True when the call matches one of the AprsAcceptCalls patterns.
bool AprsCallAccepted(const std::string& call);

// ---- decoder ----

// Decodes buffer indexes 0..length of AprsLineBuffer (length not changed).
void DecodeAprsLine(const int16_t& length);

// ---- connection ----

// The opening bytes: the 36-byte AGW monitor-on header, then the APRS-IS login line
// (CR LF, "user nocall pass -1 vers vnw " + version [+ " filter " + filter], CR LF). Control
// characters of the filter are left out.
std::string AprsOpeningBytes();
// The first unit of the block of empty units at the end of the table, from AprsMinUnit up (0 when
// the last unit is in use); computed only while AprsFirstFree is 0.
void ComputeAprsFirstFree();
// Closes the feed, and with AprsMode bit 0 connects to AprsHost:AprsPort (at most 5 s) and sends
// the opening bytes; the Rx lamp shown while the feed or the position channel is open.
void ConnectAprs();
// Reads what waits and decodes every completed line; true when bytes were waiting.
bool PollAprs();
// Hands bytes to the line assembler as if read from the socket.
void TakeAprsBytes(const std::string& bytes);
// True while the feed socket is open.
bool AprsConnected();
// Closes the feed socket.
void CloseAprs();

}  // namespace vantrel
