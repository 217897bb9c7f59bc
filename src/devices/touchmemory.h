#pragma once

#include "core/employees/badgecode.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>

class QThread;

namespace stelmar::devices {

// The 1-Wire adapter of the touch-memory reader ("dallas"), reduced to what one read attempt
// needs. The program's adapter is OwfsAdapter (the owfs client library); tests may give their own.
class OneWireAdapter
{
public:
    virtual ~OneWireAdapter();
    // Starts an attempt's session on the port and sets the port up; false when the port cannot be
    // reached now (the attempt then reads nothing).
    virtual bool setUp(const QString& port) = 0;
    // The registration numbers of the devices on the probe, in the order the bus search finds them.
    virtual QList<TouchMemoryRom> devices() = 0;
    // Ends the attempt's session.
    virtual void close() = 0;
};

// The touch-memory reader's state, kept once for the program: the default port and the set-up flag.
struct DallasState
{
    QString port;
    bool setUp = false;
};

// DallasInit: clears the set-up flag and takes the default port. False when no default port is
// configured (the caller shows "Proszę ustawić najpier numer portu" and goes on without the reader).
bool dallasInit(DallasState& state, const QString& defaultPort);

// DallasRead: one attempt. The 16-digit code of the first button of the badge family on the probe
// (family compared on its low seven bits), else empty. Until a port set-up has succeeded since
// dallasInit nothing is read.
QString dallasRead(DallasState& state, OneWireAdapter& adapter);

// The adapter of the 1-Wire file system (owfs): the port is the device string given to OW_init
// ("localhost:4304" for an owserver, "/dev/ttyUSB0" for a DS9097U, "u" for a USB adapter). The
// library keeps one connection per process; every adapter shares it. An owserver address is
// probed first with a short TCP connect, because the library waits seconds for a server that is
// not there.
class OwfsAdapter : public OneWireAdapter
{
public:
    bool setUp(const QString& port) override;
    QList<TouchMemoryRom> devices() override;
    void close() override;
};

// Polls a touch-memory reader continuously on a thread of its own (so a slow or absent adapter
// never holds up the window) and keeps the code of the latest attempt, empty when it found no
// button, replacing what was there. A screen picks it up with its own timer.
class TouchMemoryPoller : public QObject
{
    Q_OBJECT

public:
    TouchMemoryPoller(const DallasState& state, std::unique_ptr<OneWireAdapter> adapter,
                      QObject* parent = nullptr);
    ~TouchMemoryPoller() override;

    void start();
    // Stops polling and waits for the attempt in progress.
    void stop();
    bool isRunning() const;

    QString latestCode() const;
    void clearLatestCode();
    // Attempts made since start (lets a test wait for the next one).
    quint64 attempts() const { return m_attempts.load(); }

private:
    void run();

    DallasState m_state;
    std::unique_ptr<OneWireAdapter> m_adapter;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_attempts{0};
    mutable QMutex m_mutex;
    QString m_latest;
};

} // namespace stelmar::devices
