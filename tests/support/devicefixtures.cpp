#include "support/devicefixtures.h"

#include "support/mailserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QThread>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace stelmar::test {

PtyPair::PtyPair() = default;

PtyPair::~PtyPair()
{
    stop();
}

QString PtyPair::readerPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("ttyReader"));
}

QString PtyPair::devicePath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("ttyDevice"));
}

bool PtyPair::start()
{
    stop();
    m_socat.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + readerPath(),
                                            QStringLiteral("pty,raw,echo=0,link=") + devicePath()});
    if (!m_socat.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    // A started process is not enough: socat makes the links a little later, and open() below
    // needs the device one.
    while (!(QFileInfo::exists(readerPath()) && QFileInfo::exists(devicePath()))) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    m_fd = ::open(QFile::encodeName(devicePath()).constData(), O_RDWR | O_NOCTTY);
    return m_fd >= 0;
}

void PtyPair::stop()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        // With -1 a second stop() closes nothing and send() returns false.
        m_fd = -1;
    }
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(5000)) {
            m_socat.kill();
            m_socat.waitForFinished(5000);
        }
    }
}

bool PtyPair::send(const QByteArray& bytes)
{
    return m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

bool PtyPair::sendAtBaud(const QByteArray& bytes, int baud)
{
    // 8N1: a start bit, eight data bits and a stop bit per byte.
    const long nanosPerByte = 10L * 1000000000L / baud;
    for (const char c : bytes) {
        if (!send(QByteArray(1, c)))
            return false;
        timespec pause{0, nanosPerByte};
        while (::nanosleep(&pause, &pause) != 0) {
        }
    }
    return true;
}

FakeOwServer::FakeOwServer() : m_port(freeLocalPort()) {}

FakeOwServer::~FakeOwServer()
{
    stop();
}

QString FakeOwServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

bool FakeOwServer::start(const QString& fakeDevices)
{
    stop();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("owserver"),
                    {QStringLiteral("--fake=") + fakeDevices, QStringLiteral("-p"), address(),
                     QStringLiteral("--foreground"), QStringLiteral("--no_persistence")});
    if (!m_process.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A fresh socket for each try, so a refused connection leaves no state behind.
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void FakeOwServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace stelmar::test
