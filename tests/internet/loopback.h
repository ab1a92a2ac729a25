#pragma once
// Loopback servers (tests/internet/data/servers.py) started and stopped by the tests.
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace vantrel::test {

// A python3 that can import the module ("" for the standard library only); "" when none can.
inline QString PythonWith(const QString& module) {
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", module.isEmpty() ? QStringLiteral("pass") : "import " + module});
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished();
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return py;
    }
    return {};
}

// A self-signed certificate for 127.0.0.1 (one day) written by openssl as cert.pem and key.pem
// into folder (made when missing); false when openssl is not there or fails.
inline bool MakeSelfSignedCertificate(const std::string& folder) {
    const QString dir = QString::fromStdString(folder);
    QDir().mkpath(dir);
    QProcess ssl;
    ssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-days", "1",
                          "-keyout", dir + "/key.pem", "-out", dir + "/cert.pem"});
    return ssl.waitForFinished(60000) && ssl.exitStatus() == QProcess::NormalExit && ssl.exitCode() == 0;
}

class LoopbackServer {
public:
    ~LoopbackServer() { Stop(); }
    // Starts servers.py with the arguments; true once it printed its port.
    bool Start(const QString& python, const QStringList& args) {
        if (python.isEmpty()) return false;
        proc_ = std::make_unique<QProcess>();
        proc_->setProcessChannelMode(QProcess::SeparateChannels);
        // The servers live beside the internet tests; other suites start them from there too.
        proc_->start(python, QStringList{QString(::vantrel::testpaths::TestData("internet")) + "/servers.py"} + args);
        if (!proc_->waitForStarted(10000)) return false;
        while (!proc_->canReadLine()) {
            if (!proc_->waitForReadyRead(15000)) return false;
        }
        port_ = QString::fromUtf8(proc_->readLine()).trimmed().toInt();
        return port_ > 0;
    }
    void Stop() {
        if (!proc_) return;
        proc_->kill();
        proc_->waitForFinished(5000);
        proc_.reset();
    }
    int Port() const { return port_; }
    std::string Base(const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_);
    }

private:
    std::unique_ptr<QProcess> proc_;
    int port_ = 0;
};

}  // namespace vantrel::test
