#pragma once
// The UDP position channel between running copies: one socket bound to GPSport on every
// interface, sending to a multicast group, a subnet broadcast address (".255") or one host.
//
// PositionDatagram: 62 bytes of code page 1252 text, positions from 1:
//   1-4 unit number "0000" | 5 TAB | 6-18 longitude ddd°mm'ss.t"H (H = EastLetter / WestLetter) |
//   19 TAB | 20-31 latitude dd°mm'ss.t"H (NorthLetter / SouthLetter) | 32 TAB |
//   33-52 the unit's 20-character name | 53 TAB | 54-61 LastFixTime or "00:00:00" | 62 TAB.
// MonitorLine: the datagram padded with "-" to 68 characters, TAB, this copy's fix time, TAB,
//   "[ddd.ddd.ddd.ddd]" of the sender, TAB, local time hh:mm:ss; then one mark: " " taken,
//   "*" rejected, none for "$" lines.
// MulticastLog: "Log_" + X + "_" + mm_dd_yyyy + ".txt" in ProgramWriteFolder(), X the own unit's
//   trimmed name or "Multicast"; one MonitorLine with its mark per line, CR LF.
//
// Only senders GPSpeers accepts move or rename units (addresses or subnets "a.b.c.d/n" separated
// by blanks, "," or ";"; "" accepts the subnets of this computer's interfaces and loopback). This
// computer's own addresses are always accepted; invalid entries are left out, so a list of none
// valid accepts only this computer (and the status text says so).
#include <QDate>

#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// Accepted senders (setting "GPSpeers", bound into the start-up table by the application).
extern std::string GPSpeers;

// The multicast monitor is open (set by its opening command, cleared when it closes).
extern bool MonitorOpen;
// What shows a line in the open monitor: change(u, text) of the window; empty when none.
std::function<void(int u, const std::string& text)>& MonitorSink();

// Largest datagram read, bytes; most bytes sent.
constexpr int kUdpMaxDatagram = 1536;
constexpr size_t kUdpMaxSend = 100;

// Opens the channel from GPSudp, GPSport and GPSTTL (closing the position sockets first); shows
// the Tx lamp (bits 0x8 or 0x10) and the Rx lamp (bit 0x10 or the APRS socket open). Never waits:
// a destination named by a host is looked up through the event loop (LookUpHost; "Resolvendo " +
// GPSudp + "...", the channel open once the answer came, "...Erro !" when the name is unknown or
// no answer came within 10 s); a port that does not bind is "Erro no canal Multicast: " and the
// reason. Either failure is tried again after the links' back-off (kLinkFirstRetry doubling up to
// kLinkLastRetry), carried on by ReceiveUnitPosition on each poll tick; a port outside 1..65535 is
// not. The Tx and Rx lamp tips tell the channel's state and its last failure.
void OpenUdpChannel();
// Closes the channel socket; a lookup or retry under way ends.
void CloseUdpChannel();
// True while the channel is open (bound, its destination known).
bool UdpChannelOpen();
// The address datagrams go to ("" when closed).
std::string UdpDestination();

// The PositionDatagram of a unit as it is stored now, always 62 bytes ("" for a unit outside the
// table, above 9999 or off the Earth).
std::string PositionDatagramOf(int16_t unit);
// Sends the unit's datagram when the channel is open; the Tx lamp lights for 1 s.
void SendUnitPosition(int16_t unit);
// Reads one waiting datagram; its MonitorLine without mark, "" when nothing waits.
std::string ReceiveUdpLine();
// Takes one datagram: moves its unit when accepted, marks, shows and logs it; false when none.
// While the channel is not open, carries its pending lookup or retry on first.
bool ReceiveUnitPosition();
// What ReceiveUnitPosition does with datagram bytes from sender (IPv4 as a number) whose
// MonitorLine (without mark, not empty) is line: the mark given, ' ' when it moved or renamed its
// unit, '*' when refused, 0 for a "$" line.
char TakeUnitDatagram(const std::string& datagram, uint32_t sender, std::string line);
// Shows a marked line in the open monitor and, with bit 0x200, appends it to today's log.
void LogUdpLine(const std::string& text);

// The MonitorLine of datagram bytes from sender (IPv4 as a number) received at local time
// (hh:mm:ss), without mark; control characters but TAB become "?".
std::string MonitorLineOf(const std::string& datagram, uint32_t sender, const std::string& receivedAt);
// The position a PositionDatagram carries (angles read by ReadDmsAngle with their tenths, then
// PositionOnEarth); false, lon and lat untouched, when either angle is unreadable or off the Earth.
bool DatagramPosition(const std::string& datagram, float& lon, float& lat);
// Why a datagram moves nothing: "" when it may move its unit (layout, numbers and ranges of a
// PositionDatagram), otherwise a short reason.
std::string DatagramFault(const std::string& datagram);
// The first entry of an "Aceitar de" text that is neither an address "a.b.c.d" nor a subnet
// "a.b.c.d/n" (n 0..32); "" when every entry is one.
std::string InvalidPeerEntry(const std::string& text);
// What an "Aceitar de" text accepts, in words: this computer always, then its valid entries as
// subnets "a.b.c.d/n"; with no entry, this computer's networks.
std::string PeersMeaning(const std::string& text);
// True when GPSpeers accepts the sender (IPv4 as a number): this computer's own addresses always.
bool PeerAccepted(uint32_t sender);
// Name of the multicast log of an own unit's name (language text) on a day.
std::string MulticastLogName(const std::string& ownName, const QDate& day);

}  // namespace vantrel
