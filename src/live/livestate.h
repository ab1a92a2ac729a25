#pragma once
// What every live source shares: the bits of GPSstatus, the socket library bookkeeping, host-name
// lookup, the unit lookup by name, the clock of the poll timer and the three status lamps of the
// main window (0 GPS, 1 Tx, 2 Rx), which the application reaches through LiveHooks.
#include <cstdint>
#include <functional>
#include <string>

namespace vantrel {

// Bits of GPSstatus.
namespace gpsbit {
constexpr int32_t LogWrite = 0x1;        // write the own GPS sentences to the GPS log
constexpr int32_t Replay = 0x2;          // replay the GPS log
constexpr int32_t Receiver = 0x4;        // GPS receiver on
constexpr int32_t SendOwn = 0x8;         // send the own unit every GPStx seconds
constexpr int32_t Share = 0x10;          // receive positions; a unit the user moves is sent
constexpr int32_t PeriodicRedraw = 0x20; // networks redrawn every GPSdraw seconds
constexpr int32_t Checksum = 0x80;       // NMEA checksums checked
constexpr int32_t Track = 0x100;         // the own unit leaves a track
constexpr int32_t LogAllUdp = 0x200;     // every received datagram appended to the multicast log
constexpr int32_t Gga = 0x400;           // $GPGGA instead of $GPRMC
constexpr int32_t Tcp = 0x800;           // GPS over TCP instead of the serial port
constexpr int32_t Gpsd = 0x1000;         // with Tcp: the server is gpsd, asked to watch with NMEA
}  // namespace gpsbit

// Lamp indexes.
constexpr int kGpsLamp = 0, kTxLamp = 1, kRxLamp = 2;

// What the live sources need of the application; every member may stay empty.
struct LiveSourceHooks {
    // Shows or hides lamp i with its caption.
    std::function<void(int lamp, bool visible)> setLampVisible;
    // Fill colour of lamp i (0x00BBGGRR).
    std::function<void(int lamp, uint32_t colour)> setLampColour;
    // The poll timer's interval in ms (0 stops it).
    std::function<void(int ms)> setTimerInterval;
    // Reads the APRS feed once; true when something was read (the poll timer drains it).
    std::function<bool()> pollAprs;
    // Holds the APRS feed's drawing over the poll timer's drain, and shows it when released.
    std::function<void(bool hold)> holdAprsDisplay;
    // The tool tip of lamp i and its caption (language text, lines split by "\n").
    std::function<void(int lamp, const std::string& tip)> setLampTip;
};
LiveSourceHooks& LiveHooks();

// Time of day in seconds since midnight, the poll timer's clock. Tests install a fake one (null
// restores the time of day).
double LiveClock();
void SetLiveClock(std::function<double()> clock);
// Seconds from then to now on that clock, across midnight when now is the smaller.
inline double LiveSince(double then, double now) { return now >= then ? now - then : now + 86400 - then; }

// 1 once the socket library was started, 0 or less when not. Here the start is bookkeeping only:
// Qt's sockets need no library start.
extern int32_t WinsockStarted;
// Starts the socket library when not started; true when it is.
bool StartWinsock();

// The first IPv4 address of a host name (trimmed) as four decimal numbers joined by "."; an
// address text gives itself; "" when the name is empty or unknown. Blocks while the system looks
// the name up: nothing the poll timer or a window runs calls it (they use LookUpHost).
std::string ResolveHost(const std::string& name);

// A host name looked up without waiting: answer(address, reason) comes later, from the event
// loop, with the first IPv4 address as ResolveHost gives it, or "" and why (language text). An
// answer may never come (a name server that does not answer): the caller keeps its own deadline.
using HostAnswer = std::function<void(const std::string& address, const std::string& reason)>;
using HostLookup = std::function<void(const std::string& name, HostAnswer answer)>;
void LookUpHost(const std::string& name, HostAnswer answer);
// Tests install their own lookup; null restores the system's (QHostInfo::lookupHost).
void SetHostLookup(HostLookup lookup);

// The wait before a failed or lost link is tried again: kLinkFirstRetry seconds, doubling after
// each failure up to kLinkLastRetry (the GPS receiver, the position channel, the APRS feed).
constexpr double kLinkFirstRetry = 5;
constexpr double kLinkLastRetry = 300;
// A connect (its host lookup included) or a lookup not through by then has failed, seconds.
constexpr double kLinkConnectSeconds = 10;

// Index of the first unit whose name, blanks trimmed, equals text trimmed, without regard to case;
// -1 when none does or the table is empty.
int16_t FindUnitByName(const std::string& text);

// Lamp looks. ShowLamp shows or hides lamp i and its caption; ColourLamp fills it;
// LightLamp colours it active (RGB(0, 255, 0)) and keeps it so for seconds; ArmLamp only sets the
// time after which the poll timer turns it idle (RGB(0, 96, 0)).
void ShowLamp(int lamp, bool visible);
void ColourLamp(int lamp, uint32_t colour);
void LightLamp(int lamp, double seconds);
void ArmLamp(int lamp, double seconds);

// One owner for each lamp's look, whoever shares it. The GPS lamp belongs to the receiver; the Tx
// lamp to the position channel; the Rx lamp to the position channel (receiving) and the APRS feed
// (on, connected or waiting to retry). A GPS-log replay uses neither channel. LampInUse: some
// source uses lamp i. LampRestingColour: the colour it rests at when not lit, closed (RGB(160, 0,
// 0)) while any source in use is closed, connecting or waiting, else idle (RGB(0, 96, 0)).
bool LampInUse(int lamp);
uint32_t LampRestingColour(int lamp);
// Lamp i shown by LampInUse (the GPS lamp's showing stays the receiver's) and, unless lit or
// armed, coloured LampRestingColour. The poll timer runs it every tick, each source after it
// changed.
void RefreshLamp(int lamp);
void RefreshLamps();

// What each source last noted about itself (its state, its last failure with its reason), kept
// readable in the lamps' tool tips after the shared status text moved on: the GPS lamp shows the
// receiver's note, the Tx lamp the position channel's, the Rx lamp the channel's and the APRS
// feed's.
namespace livenote {
constexpr int Gps = 0, Udp = 1, Aprs = 2;
}
void SetSourceNote(int source, const std::string& text);
const std::string& SourceNote(int source);
// The tool tip of lamp i from the notes.
std::string LampTip(int lamp);

}  // namespace vantrel
