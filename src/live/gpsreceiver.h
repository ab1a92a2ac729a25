#pragma once
// The own GPS receiver: a serial port or a TCP connection to a local server delivering NMEA 0183,
// the sentence assembly with its checksum, the RMC / GGA parser (the sentence rules of geo/nmea.h:
// the talkers GP, GN, GL, GA, GB, BD, GQ and GI) that moves the own unit (GPSunit), the time of the last fix, the status text of a fix,
// and the GPS log. A receiver that vanishes, fails, hangs up or stays silent is shown closed and,
// once lost, tried again after 5 s, the wait doubling up to 5 min; gpsd is asked to watch with
// its NMEA sentences.
//
// GpsLog (text, lines ended by CR LF): the header "Iniciar arquivo de registro " + local time + " " +
// local date (regional formats), then one line per sentence that gave a valid fix, as it came:
// from "$" through its "*hh", without the blanks after it. (Older logs left the "*" out, the two
// digits glued to the last field; the replay and the route reader read both.)
#include <cstdint>
#include <string>

#include "geo/nmea.h"

namespace vantrel {

// The sentence being assembled, kept between reads so that a sentence may arrive in pieces: the
// bytes from its "$" to the line's end, as they came, handed to the one NMEA reader (geo/nmea.h)
// whole, "*hh" included.
struct NmeaBufferRecord {
    std::string text;       // from "$" on, "*" and sum included, at most kNmeaMaxText characters
    uint16_t checksum = 0;  // exclusive-or of every byte after "$" up to "*"
    // 0 while no "*" was seen in this sentence, then the length of text before it; -1 once the
    // line ended, the sentence was refused as too long, and before the first "$". Only a value
    // above 0 lets a line end hand the sentence on; any line end ends it.
    int16_t starPosition = -1;
};
extern NmeaBufferRecord NmeaBuffer;
// Longest sentence kept, characters from "$" through the sum: one more (blanks after the sum
// aside) refuses the sentence whole, as every reader of sentences refuses it.
constexpr size_t kNmeaMaxText = kNmeaMostChars;

// hh:mm:ss of the UTC time field of the last valid fix; "" until the first.
extern std::string LastFixTime;

// Opens the serial receiver: GPSdevice by its path, or ("" there) port 1..256 as the port-th device
// of SerialPortLocations(); speed 4800..9600 bit/s. Shows the GPS lamp (closed); on success it
// turns idle after 1 s. Outside those ranges nothing is opened; a device that does not open shows
// "Erro de conexão GPS: " and the reason (the program's reason table; "dispositivo removido" for
// one that went away while open) and is tried again by PollGps.
void OpenGpsPort(int16_t port, int32_t speed);
// Colours the GPS lamp closed, closes the serial port, hides the GPS lamp.
void CloseGpsPort();
// True while the serial port is open.
bool GpsPortOpen();
// (Re)connects to LocalGPSHost:LocalGPSport without waiting: PollGps sees the connect through
// within 10 s; on failure the status text "Erro de conexão GPS: " and the reason, tried again
// after the lost source's wait. With bit 0x1000 (gpsd) it then
// sends ?WATCH={"enable":true,"nmea":true}; a plain server that greets as gpsd gets the same, the
// greeting found in the stream across reads; either way once per connection. Shows the GPS lamp.
void ConnectGpsTcp();
// Closes the GPS TCP connection.
void CloseGpsSocket();
// True while a connect to the GPS server is pending.
bool GpsSocketConnecting();
// True while the receiver (serial port or TCP) is open and not silent: its lamp may rest idle.
bool GpsReceiverOpen();
// True while the GPS TCP connection is open.
bool GpsSocketOpen();

// Reads what the receiver holds, at most 64 KB (nothing unless bit 0x4 is set), and assembles
// sentences; true when at least one complete sentence passed the checksum test and was handed to
// ParseNmea. Notices a lost or silent source and tries a lost one again when its wait is over;
// a silent one tells it in the GPS lamp's tip, as the APRS feed does ("GPS: Conectado, nada
// recebido há N s" over TCP, "GPS: Porta aberta, nada recebido há N s" on a serial port).
bool PollGps();
// Feeds bytes to the sentence assembly as PollGps does; true as PollGps.
bool TakeNmeaBytes(const std::string& bytes);
// One sentence (from "$", with or without its "*hh"; the sum checked with bit 0x80): true when it is the chosen kind (RMC, or GGA with bit
// 0x400, of a known talker; never a proprietary "$P" sentence) with a valid fix (ReadNmeaFix); then LastFixTime,
// the own unit and the status text follow it.
bool ParseNmea(const std::string& sentence);

// Opens the GPS log at path for appending (created when missing) and writes its header; false
// when it cannot be opened.
bool OpenGpsLogForWriting(const std::string& path);
// Opens the GPS log at path for reading (the replay); false when it is missing or unreadable.
bool OpenGpsLogForReading(const std::string& path);
// Closes the GPS log, whichever way it is open.
void CloseGpsLog();
// True while the log is open for reading; at its end; its next line without its line end.
bool GpsLogReading();
bool GpsLogAtEnd();
std::string ReadGpsLogLine();
// The header line of a new log section, without its line end.
std::string GpsLogHeader();

}  // namespace vantrel
