/*
 * Wraps Qt's serial port, TCP socket and UDP socket in links that a timer can poll, and turns
 * their failures into texts in the program's language. Opening, starting or binding a link first
 * closes what it held and clears its error text; closing leaves that text alone, so the reason of
 * a failure outlives the Qt object it came from. The TCP link runs in stages: Start looks a name
 * up or goes straight to ConnectTo, repeated calls of Advance settle the attempt, and only then do
 * ReadWaiting and Write work. Failures pass through the reason functions, which prefer the error
 * number found behind Qt's text to the text itself.
 */
#include "live/liveio.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <netdb.h>

#include "core/helpers.h"
#include "core/lang.h"
#include "live/livestate.h"

namespace vantrel {

// ---- Reasons ----

int ErrnoOfText(const QString& text) {
    if (text.isEmpty()) return 0;
    // Qt's own words for four numbers; its text for the others comes from the system.
    static const struct {
        int code;
        const char* text;
    } kQtTexts[] = {{EACCES, "Permission denied"},
                    {EMFILE, "Too many open files"},
                    {ENOENT, "No such file or directory"},
                    {ENOSPC, "No space left on device"}};
    for (const auto& q : kQtTexts)
        if (text == QLatin1String(q.text)) return q.code;
    // Tries the numbers 1 to 133 in turn and takes the first whose system text is exactly this
    // one, so a text in another wording gives 0 and the callers fall back on Qt's own words.
    for (int code = 1; code < 134; ++code) {
        const char* system = std::strerror(code);
        if (system && text == QString::fromLocal8Bit(system)) return code;
    }
    return 0;
}

namespace {
// The reason of an error number behind Qt's text, or Qt's text itself when none is behind it.
std::string ReasonOfText(const QString& text) {
    // Both a text without a number and a number without a reason end in Qt's text, so a known
    // failure is not lost for want of a translation.
    const int code = ErrnoOfText(text);
    const std::string reason = code > 0 ? SystemErrorText(code) : std::string();
    return reason.empty() ? FromQ(text) : reason;
}
}  // namespace

// Only the address-in-use case puts port into its text; the other cases ignore it, so a caller may
// pass whatever port it has at hand.
std::string SocketErrorReason(int socketError, const QString& qtText, int port) {
    switch (static_cast<QAbstractSocket::SocketError>(socketError)) {
    case QAbstractSocket::ConnectionRefusedError: return SystemErrorText(ECONNREFUSED);
    case QAbstractSocket::RemoteHostClosedError: return L("conexão fechada pelo outro lado");
    case QAbstractSocket::HostNotFoundError: return L("servidor não encontrado");
    case QAbstractSocket::SocketTimeoutError: return SystemErrorText(ETIMEDOUT);
    case QAbstractSocket::AddressInUseError: return L("porta ") + std::to_string(port) + L(" em uso");
    case QAbstractSocket::SocketAccessError: return SystemErrorText(EACCES);
    case QAbstractSocket::SocketAddressNotAvailableError: return L("endereço indisponível neste computador");
    case QAbstractSocket::UnknownSocketError:
        // The empty result tells the caller that nothing is known; Advance then puts the
        // refused-connection reason in its place.
        if (qtText.isEmpty()) return {};
        return ReasonOfText(qtText);
    default: return ReasonOfText(qtText);
    }
}

std::string HostLookupReason(int hostInfoError, const QString& qtText) {
    switch (static_cast<QHostInfo::HostInfoError>(hostInfoError)) {
    case QHostInfo::NoError: return L("o nome não tem endereço IPv4");
    case QHostInfo::HostNotFound: return L("nome inexistente");
    default: break;
    }
    // Qt hands the system's text on for the failures it does not name itself.
    if (qtText == QString::fromLocal8Bit(gai_strerror(EAI_AGAIN))) return L("falha temporária na resolução de nomes");
    // Keeps the reason from being empty, which Advance would otherwise show as a name that does
    // not exist.
    if (qtText.isEmpty()) return L("falha na resolução de nomes");
    return ReasonOfText(qtText);
}

std::string LookupTimedOutReason(double seconds) {
    // Rounded to the nearest whole second: a deadline of 9.6 is told as 10 s.
    return L("o servidor de nomes não respondeu em ") + std::to_string(static_cast<int>(std::lround(seconds))) + " s";
}

std::string SerialErrorReason(int serialError, const QString& qtText, bool whileOpen) {
    const auto e = static_cast<QSerialPort::SerialPortError>(serialError);
    // A port open and read that fails this way went away (unplugged, its pseudo-terminal closed).
    if (whileOpen && (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::PermissionError))
        return L("dispositivo removido");
    // Tested before Qt's error class, because the number behind the text says more exactly that
    // the path opened is no terminal device.
    if (ErrnoOfText(qtText) == ENOTTY) return L("não é uma porta serial");
    switch (e) {
    case QSerialPort::DeviceNotFoundError:
        // The class decides only when the text has no number behind it; otherwise ReasonOfText
        // below gives the more exact system reason. The permission case works the same way.
        if (ErrnoOfText(qtText) == 0) return SystemErrorText(ENOENT);
        break;
    case QSerialPort::PermissionError:
        if (ErrnoOfText(qtText) == 0) return SystemErrorText(EACCES);
        break;
    default: break;
    }
    return ReasonOfText(qtText);
}

std::vector<std::string> SerialPortLocations() {
    std::vector<std::string> list;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        list.push_back(info.systemLocation().toStdString());
    // Sorted as text, not by number: "/dev/ttyUSB10" comes before "/dev/ttyUSB2". A port number is
    // a place in this order, so it can shift when a device is plugged in or removed.
    std::sort(list.begin(), list.end());
    return list;
}

std::vector<SerialDevice> SerialDevices(const std::string& byIdFolder) {
    std::vector<SerialDevice> list;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string what = info.description().toStdString();
        const std::string maker = info.manufacturer().toStdString();
        // The maker is added only when the description does not name it already: "GPS" by "Maker"
        // becomes "GPS Maker", while "Maker GPS" stays as it is.
        if (!maker.empty() && what.find(maker) == std::string::npos) what += (what.empty() ? "" : " ") + maker;
        list.push_back({info.systemLocation().toStdString(), what});
    }
    // Sorted before the links are added, so that the links follow the devices in their own name
    // order.
    std::sort(list.begin(), list.end(), [](const SerialDevice& a, const SerialDevice& b) { return a.path < b.path; });
    const QDir folder(QString::fromStdString(byIdFolder));
    // QDir::System is needed because the links lead to device files, which QDir::Files alone
    // leaves out. A missing folder gives no entries, and the list then holds just the ports.
    for (const QFileInfo& link : folder.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::string path = link.absoluteFilePath().toStdString();
        const std::string target = link.symLinkTarget().toStdString();
        std::string what = link.fileName().toStdString();
        // A link takes over the description of the device it leads to, or keeps its file name when
        // that device is not listed or has none. With "/dev/ttyUSB0" described as "GPS", its link
        // reads "GPS (/dev/ttyUSB0)". The list grows only after this loop, as adding to it may
        // move its elements.
        for (const SerialDevice& d : list)
            if (d.path == target && !d.description.empty()) what = d.description;
        list.push_back({path, what + (target.empty() ? "" : " (" + target + ")")});
    }
    return list;
}

// ---- Serial ----

SerialLink::SerialLink() = default;
// Defined here and not in the header, where QSerialPort is only declared: the unique_ptr needs the
// complete type to delete it.
SerialLink::~SerialLink() { Close(); }

// The port is set up in a local pointer and handed to port_ only once each setting was taken, so a
// failure on the way leaves the link closed.
bool SerialLink::Open(const std::string& device, int32_t baud) {
    Close();
    error_.clear();
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromStdString(device));
    port->setReadBufferSize(kLinkReadBound);
    if (!port->open(QIODevice::ReadOnly)) {
        error_ = SerialErrorReason(port->error(), port->errorString(), false);
        return false;
    }
    // The chain stops at the first setting refused, so the error read below belongs to that
    // setting.
    const bool settled = port->setBaudRate(baud) && port->setDataBits(QSerialPort::Data8) &&
                         port->setParity(QSerialPort::NoParity) && port->setStopBits(QSerialPort::OneStop) &&
                         port->setFlowControl(QSerialPort::NoFlowControl);
    if (!settled) {
        // Read before close(), which resets the port's error text.
        error_ = SerialErrorReason(port->error(), port->errorString(), false);
        port->close();
        return false;
    }
    port_ = std::move(port);
    return true;
}

bool SerialLink::IsOpen() const { return port_ && port_->isOpen(); }

std::string SerialLink::ReadWaiting(int maxBytes) {
    if (!IsOpen()) return {};
    port_->waitForReadyRead(0);  // takes what the driver holds into the port's buffer, no wait
    const QByteArray bytes = port_->read(std::max(0, maxBytes));
    // Looked at after the read, so bytes that came in before a failure are still returned, even
    // when the link closes below.
    const QSerialPort::SerialPortError e = port_->error();
    if (e == QSerialPort::ResourceError || e == QSerialPort::ReadError || e == QSerialPort::PermissionError) {
        // Must come before Close, which destroys the port that the text is taken from.
        error_ = SerialErrorReason(e, port_->errorString(), true);  // the device went away or broke
        Close();
    } else if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError) {
        // A wait of 0 with nothing there ends in TimeoutError, which is the normal idle case and
        // is left alone. Other errors that do not end the link are cleared, since the port would
        // go on reporting them at later reads.
        port_->clearError();
    }
    return bytes.toStdString();
}

void SerialLink::Close() {
    if (port_ && port_->isOpen()) port_->close();
    port_.reset();
}

// ---- TCP ----

TcpLink::TcpLink() = default;
TcpLink::~TcpLink() { Close(); }

// Returning true means only that the attempt is under way; a refused connection or a failed lookup
// shows later, through Advance.
bool TcpLink::Start(const std::string& host, int32_t port, double now, double deadlineSeconds) {
    Close();
    error_.clear();
    const QString name = QString::fromStdString(host).trimmed();
    if (name.isEmpty()) {
        error_ = L("servidor não encontrado");
        return false;
    }
    if (port < 1 || port > 65535) {
        error_ = L("porta ") + std::to_string(port) + L(" inválida");
        return false;
    }
    connecting_ = true;
    startedAt_ = now;
    deadline_ = deadlineSeconds;
    port_ = port;
    // An address in figures needs no lookup and starts connecting at once.
    if (QHostAddress literal; literal.setAddress(name)) {
        ConnectTo(name);
        return true;
    }
    // A name: looked up first, so that a failure names its reason and a silent name server the
    // deadline. An address found starts the connect at once; an answer that comes after the link
    // gave up, closed or started again (its lookup let go) is dropped.
    lookup_ = std::make_shared<Lookup>();
    // The callback holds the record weakly, and lookup_ is its lasting owner. After Close or the
    // destructor lock() gives null and the callback returns before it touches this; after a new
    // Start the comparison with lookup_ turns the old answer away.
    LookUpHost(name.toStdString(), [this, weak = std::weak_ptr<Lookup>(lookup_)](const std::string& address,
                                                                                 const std::string& reason) {
        const std::shared_ptr<Lookup> l = weak.lock();
        if (!l || l != lookup_) return;
        l->answered = true;
        l->address = address;
        l->reason = reason;
        if (address.empty()) return;  // Advance tells why
        // Let go before connecting, because Advance takes an answered record still in lookup_ for
        // a failed lookup. The local l keeps the record alive until the callback ends.
        lookup_.reset();
        ConnectTo(QString::fromStdString(address));
    });
    return true;
}

void TcpLink::ConnectTo(const QString& address) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->setReadBufferSize(kLinkReadBound);
    // Returns at once; Advance follows the socket's state from here.
    socket->connectToHost(address, static_cast<quint16>(port_), QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
    socket_ = std::move(socket);
}

// One deadline covers both stages, counted from Start: with 10 s allowed and 4 s spent on the
// lookup, 6 s remain for the connect. Once the attempt is settled, further calls return false and
// change nothing.
bool TcpLink::Advance(double now) {
    if (!connecting_) return false;
    if (lookup_) {
        if (lookup_->answered) {
            // Copied out first, since Close lets go of the record that holds it.
            const std::string reason = lookup_->reason.empty() ? L("nome inexistente") : lookup_->reason;
            Close();
            error_ = reason;
            return false;
        }
        if (LiveSince(startedAt_, now) < deadline_) return true;
        const std::string reason = LookupTimedOutReason(deadline_);
        Close();
        error_ = reason;
        return false;
    }
    if (!socket_) return false;
    // The event loop carries the handshake on between calls; a wait here, even of 0, would call a
    // handshake still under way failed.
    const QAbstractSocket::SocketState state = socket_->state();
    if (state == QAbstractSocket::ConnectedState) {
        connecting_ = false;
        return false;
    }
    const double waited = LiveSince(startedAt_, now);
    // Tested before the deadline, so a connect that failed is told with its own reason even when
    // time has also run out.
    if (state == QAbstractSocket::UnconnectedState) {
        error_ = SocketErrorReason(socket_->error(), socket_->errorString(), port_);
        if (error_.empty()) error_ = SystemErrorText(ECONNREFUSED);
    } else if (waited >= deadline_) {
        error_ = SystemErrorText(ETIMEDOUT);
    } else {
        return true;
    }
    const std::string reason = error_;
    Close();
    error_ = reason;
    return false;
}

bool TcpLink::Connecting() const { return connecting_ && (socket_ || lookup_); }

// Does not ask for the socket's state, so that bytes received before a hang-up can still be read.
bool TcpLink::IsOpen() const { return socket_ != nullptr && !connecting_; }

bool TcpLink::ClosedByPeer() const { return socket_ && socket_->error() == QAbstractSocket::RemoteHostClosedError; }

std::string TcpLink::ReadWaiting(int maxBytes) {
    if (!IsOpen()) return {};
    if (socket_->state() == QAbstractSocket::ConnectedState) socket_->waitForReadyRead(0);
    // After a hang-up: what came before it, then nothing.
    const std::string bytes = socket_->read(std::max(0, maxBytes)).toStdString();
    // Keeps the first reason only; Start clears it for the next connection.
    if (Lost() && error_.empty()) error_ = SocketErrorReason(socket_->error(), socket_->errorString(), socket_->peerPort());
    return bytes;
}

// A hang-up counts only once the buffer is empty. If the peer leaves with 5000 bytes waiting and
// reads take 4096, the first read leaves 904 and Lost stays false; the second takes them and Lost
// turns true.
bool TcpLink::Lost() const {
    return IsOpen() && socket_->state() != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0;
}

// True means that the socket took all the bytes, not that the peer received them. flush() hands
// them to the system now instead of leaving them to the event loop.
bool TcpLink::Write(const std::string& bytes) {
    if (!IsOpen() || socket_->state() != QAbstractSocket::ConnectedState) return false;
    const qint64 n = socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
    return n == static_cast<qint64>(bytes.size());
}

// abort() drops unsent bytes instead of waiting for them. Letting go of lookup_ also disarms a
// callback still to come.
void TcpLink::Close() {
    if (socket_) socket_->abort();
    socket_.reset();
    lookup_.reset();
    connecting_ = false;
}

// ---- UDP ----

UdpLink::UdpLink() = default;
UdpLink::~UdpLink() { Close(); }

bool UdpLink::Bind(int32_t port) {
    Close();
    error_.clear();
    if (port < 1 || port > 65535) {
        error_ = L("porta ") + std::to_string(port) + L(" inválida");
        return false;
    }
    auto socket = std::make_unique<QUdpSocket>();
    // Sharing lets several sockets hold the same port, provided the others allow it too.
    if (!socket->bind(QHostAddress::AnyIPv4, static_cast<quint16>(port),
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        error_ = SocketErrorReason(socket->error(), socket->errorString(), port);
        return false;
    }
    socket_ = std::move(socket);
    return true;
}

bool UdpLink::IsOpen() const { return socket_ != nullptr; }

bool UdpLink::JoinGroup(const std::string& group) {
    QHostAddress address;
    // Cleared before the tests, so false with an empty Error means an unbound link or an address
    // that is no multicast group, and false with a text means the system refused.
    error_.clear();
    if (!socket_ || !address.setAddress(QString::fromStdString(group)) || !address.isMulticast()) return false;
    if (socket_->joinMulticastGroup(address)) return true;
    error_ = SocketErrorReason(socket_->error(), socket_->errorString(), socket_->localPort());
    return false;
}

// Values are brought into range: 300 becomes 255 and -1 becomes 0. The setting belongs to the
// current socket, so it has no effect before Bind and must be made again after each new one; the
// loopback setting follows the same rule.
void UdpLink::SetMulticastTtl(int ttl) {
    if (socket_) socket_->setSocketOption(QAbstractSocket::MulticastTtlOption, std::clamp(ttl, 0, 255));
}

void UdpLink::SetMulticastLoopback(bool on) {
    if (socket_) socket_->setSocketOption(QAbstractSocket::MulticastLoopbackOption, on ? 1 : 0);
}

// address must be in figures, as no name is looked up here. A datagram only partly taken counts as
// a failure.
bool UdpLink::SendTo(const std::string& bytes, const std::string& address, int32_t port) {
    QHostAddress host;
    if (!socket_ || port < 1 || port > 65535 || !host.setAddress(QString::fromStdString(address))) return false;
    return socket_->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), host,
                                  static_cast<quint16>(port)) == static_cast<qint64>(bytes.size());
}

bool UdpLink::HasDatagram() { return socket_ && socket_->hasPendingDatagrams(); }

bool UdpLink::ReadDatagram(std::string& bytes, uint32_t& sender, int maxBytes) {
    bytes.clear();
    sender = 0;
    if (!HasDatagram()) return false;
    const QNetworkDatagram datagram = socket_->receiveDatagram(std::max(0, maxBytes));
    // Both outputs were emptied at the start, so a failed receive leaves no data of an earlier
    // datagram behind.
    if (!datagram.isValid()) return false;
    const QByteArray data = datagram.data();
    bytes.assign(data.constData(), static_cast<size_t>(std::min<qsizetype>(data.size(), maxBytes)));
    bool ipv4 = false;
    // The number has the first octet in its top byte: the octets 10, 0, 0, 5 give 0x0A000005.
    const quint32 from = datagram.senderAddress().toIPv4Address(&ipv4);
    sender = ipv4 ? from : 0;
    return true;
}

void UdpLink::Close() {
    if (socket_) socket_->close();
    socket_.reset();
}

}  // namespace vantrel
