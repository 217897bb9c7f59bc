#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace stelmar::test {

// A connected pair of pseudo-terminals made by socat: the program opens readerPath() as its serial
// port, the test plays the reader by writing to the other end. Stopping socat is the reader being
// unplugged; start() again plugs it back under the same path.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();

    QString readerPath() const;
    QString devicePath() const;
    bool start();
    void stop();
    // Writes the bytes in one write() on the device side.
    bool send(const QByteArray& bytes);
    // Writes them one by one as a reader on a serial line at `baud` (8N1) sends them: a byte
    // every 10 bit times (1.04 ms at 9600 baud).
    bool sendAtBaud(const QByteArray& bytes, int baud = 9600);

private:
    QTemporaryDir m_dir;
    QProcess m_socat;
    int m_fd = -1;
};

// A simulated 1-Wire bus: owserver with fake devices ("01.0000DEADBEEF", comma-separated) on a free
// port of 127.0.0.1. Restarting it with another list is a button touched or taken away.
class FakeOwServer
{
public:
    FakeOwServer();
    ~FakeOwServer();

    quint16 port() const { return m_port; }
    QString address() const; // "127.0.0.1:<port>", the device string of the 1-Wire library
    bool start(const QString& fakeDevices);
    void stop();

private:
    quint16 m_port;
    QProcess m_process;
};

} // namespace stelmar::test
