#pragma once
// The sockets and the serial port of the live sources, over Qt Network and Qt SerialPort. Every
// link is polled from the poll timer: a read takes only what is already waiting and never waits,
// and nothing relies on Qt's event loop having run since the last read. A link that fails or whose
// peer went away reads nothing more; no call here shows anything.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSerialPort;
class QString;
class QTcpSocket;
class QUdpSocket;

namespace vantrel {

// Why a link failed, as a language text in the program's language. Qt's texts are the system's
// (English) ones: the error number behind them goes through the program's reason table
// (SystemErrorText), with the link's own words where Qt names the case itself.
// A socket error (QAbstractSocket::SocketError) with Qt's text; port names the port of a bind
// ("porta 3501 em uso").
std::string SocketErrorReason(int socketError, const QString& qtText, int port);
// A serial port error (QSerialPort::SerialPortError) with Qt's text; a device that went away
// while open is "dispositivo removido".
std::string SerialErrorReason(int serialError, const QString& qtText, bool whileOpen);
// The error number whose system text (or Qt's own text for it) is text; 0 when none is.
int ErrnoOfText(const QString& text);
// Why a host-name lookup gave no address (QHostInfo::HostInfoError with Qt's text, which for an
// error Qt does not name is the system's own): "nome inexistente", "falha temporária na resolução
// de nomes" (the name server could not answer now), the system's text for any other failure, or
// "o nome não tem endereço IPv4" for an answer without one. A name server that never answers is
// the caller's deadline (LookupTimedOutReason).
std::string HostLookupReason(int hostInfoError, const QString& qtText);
// "o servidor de nomes não respondeu em N s".
std::string LookupTimedOutReason(double seconds);

// Most bytes a serial or TCP link buffers and hands over in one read.
constexpr int kLinkReadBound = 64 * 1024;

// Device paths of the serial ports the system lists, ordered by their system location
// ("/dev/ttyS0", "/dev/ttyUSB0", ...); entry n - 1 is port n.
std::vector<std::string> SerialPortLocations();

// A serial device the system knows: its path and what it says it is.
struct SerialDevice {
    std::string path;
    std::string description;
};
// The serial devices the system lists, by path, then the links of byIdFolder (the stable names
// of USB receivers, "/dev/serial/by-id"), each path once.
std::vector<SerialDevice> SerialDevices(const std::string& byIdFolder = "/dev/serial/by-id");

// A serial port opened read-only: 8 data bits, no parity, 1 stop bit, no flow control.
class SerialLink {
public:
    SerialLink();
    ~SerialLink();
    // Opens device at baud bit/s; false (the link closed) when the device does not open or
    // refuses the line settings.
    bool Open(const std::string& device, int32_t baud);
    bool IsOpen() const;
    // The bytes waiting in the driver's input queue, at most maxBytes (the rest waits for the
    // next read); "" when none or closed. A device that went away or a read error closes the
    // link and keeps the system's reason.
    std::string ReadWaiting(int maxBytes = kLinkReadBound);
    void Close();
    // The reason of the last failed open or read, language text ("" when none).
    const std::string& Error() const { return error_; }

private:
    std::unique_ptr<QSerialPort> port_;
    std::string error_;
};

// A TCP client stream. Its connect never waits: Start begins it, the event loop carries it on (a
// host name is looked up first through LookUpHost, so that a failed lookup names its reason), and
// Advance, called from the poll timer, ends it once it came through, failed or passed its deadline
// (the lookup's time counted in). Times are on the caller's clock (seconds of the time of day; a
// midnight in between is counted).
class TcpLink {
public:
    TcpLink();
    ~TcpLink();
    // Starts connecting to host (IPv4 address text or host name, blanks trimmed) and port
    // (1..65535) at now, to be through within deadlineSeconds; false (the link closed, Error says
    // why) when the host is empty or the port out of range.
    bool Start(const std::string& host, int32_t port, double now, double deadlineSeconds);
    // Carries a pending connect on at now; true while it is still pending. When it ends the link
    // is open, or closed with Error saying why ("Tempo de conexão esgotado" past the deadline, a
    // lookup's reason, or LookupTimedOutReason when the name server did not answer by then).
    bool Advance(double now);
    // True while a connect is pending.
    bool Connecting() const;
    // True once connected (a link whose peer went away stays open until Close).
    bool IsOpen() const;
    // True when the peer closed the connection (rather than a reset or a local failure).
    bool ClosedByPeer() const;
    // The bytes already received, at most maxBytes (the rest waits for the next read); "" when
    // none or closed.
    std::string ReadWaiting(int maxBytes = kLinkReadBound);
    // True once the server hung up or the connection broke (the link stays open until Close).
    bool Lost() const;
    // Sends bytes; false when the link is closed or refused them.
    bool Write(const std::string& bytes);
    void Close();
    // The reason of the last failed connect or the loss, language text ("" when none).
    const std::string& Error() const { return error_; }

private:
    // The answer of the lookup under way, written by LookUpHost's callback while the link waits.
    struct Lookup {
        bool answered = false;
        std::string address, reason;
    };
    void ConnectTo(const QString& address);
    std::unique_ptr<QTcpSocket> socket_;
    std::shared_ptr<Lookup> lookup_;
    std::string error_;
    bool connecting_ = false;
    double startedAt_ = 0, deadline_ = 0;
    int32_t port_ = 0;
};

// An IPv4 datagram socket bound to a port of every interface.
class UdpLink {
public:
    UdpLink();
    ~UdpLink();
    // Binds any IPv4 interface and port (1..65535) with address reuse; false when that fails
    // (Error says why: "porta 3501 em uso" when another program holds the port).
    bool Bind(int32_t port);
    bool IsOpen() const;
    // Joins an IPv4 multicast group on the default interface; false when the system refuses
    // (Error says why) or group is no multicast address (Error "").
    bool JoinGroup(const std::string& group);
    // The reason of the last failed bind or join, language text ("" when none).
    const std::string& Error() const { return error_; }
    // Multicast time-to-live (0..255) and loopback of the own datagrams.
    void SetMulticastTtl(int ttl);
    void SetMulticastLoopback(bool on);
    // Sends bytes to address:port; false when the system refused them.
    bool SendTo(const std::string& bytes, const std::string& address, int32_t port);
    // True when a datagram waits (it is read without waiting).
    bool HasDatagram();
    // Reads one waiting datagram of at most maxBytes (a longer one is cut); false when none
    // waits. sender gets the IPv4 address of its sender as a 32-bit number (0 when not IPv4).
    bool ReadDatagram(std::string& bytes, uint32_t& sender, int maxBytes);
    void Close();

private:
    std::unique_ptr<QUdpSocket> socket_;
    std::string error_;
};

}  // namespace vantrel
