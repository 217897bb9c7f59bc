#include "devices/tcom.h"

#include "core/employees/badgecode.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QSerialPort>
#include <QThread>
#include <future>

namespace stelmar::devices {

namespace {

// The receive buffer: more bytes than this queued at once are a burst of noise.
constexpr qint64 kReceiveBuffer = 256;
constexpr int kPollMs = 10;
// How often a port that went away is tried again.
constexpr int kReopenMs = 250;

bool openPort(QSerialPort& port)
{
    if (!port.open(QIODevice::ReadWrite))
        return false;
    const bool set = port.setBaudRate(QSerialPort::Baud9600) && port.setDataBits(QSerialPort::Data8) &&
                     port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
                     port.setFlowControl(QSerialPort::NoFlowControl);
    if (!set) {
        port.close();
        return false;
    }
    // What reached the port while nobody read it (the reader was off) is an old badge: dropped.
    port.clear(QSerialPort::Input);
    port.clearError();
    return true;
}

bool portFailed(const QSerialPort& port)
{
    const QSerialPort::SerialPortError e = port.error();
    return e != QSerialPort::NoError && e != QSerialPort::TimeoutError;
}

} // namespace

class TCom::ReadingThread : public QThread
{
public:
    ReadingThread(TCom* owner, QString portName, quint64 generation)
        : m_owner(owner), m_portName(std::move(portName)), m_generation(generation)
    {}

    std::future<bool> opened() { return m_opened.get_future(); }
    void stop() { m_stop.store(true); }

protected:
    void run() override
    {
        QSerialPort port;
        port.setPortName(m_portName);
        if (!openPort(port)) {
            m_opened.set_value(false);
            return;
        }
        m_opened.set_value(true);
        // A code is delivered whole: up to its end of line, or after a pause (readers that end
        // their codes with nothing). At 9600 baud a byte takes about a millisecond, so the first
        // read of a code holds only its first byte or two.
        SerialCodeAssembler assembler;
        QElapsedTimer clock;
        clock.start();
        while (!m_stop.load()) {
            if (!port.isOpen()) {
                // The device went away: try it again now and then until it is back.
                assembler.clear();
                QThread::msleep(kReopenMs);
                if (!m_stop.load())
                    openPort(port);
                continue;
            }
            if (port.bytesAvailable() == 0)
                port.waitForReadyRead(kPollMs);
            if (portFailed(port)) {
                port.close();
                port.clearError();
                continue;
            }
            if (port.bytesAvailable() > kReceiveBuffer) {
                m_owner->m_discarded += quint64(port.readAll().size());
                port.clear(QSerialPort::Input);
                assembler.clear();
                continue;
            }
            QStringList codes = assembler.feed(port.readAll(), clock.elapsed());
            codes << assembler.flushIfQuiet(clock.elapsed());
            for (const QString& code : std::as_const(codes)) {
                if (m_stop.load())
                    break;
                deliver(code);
            }
        }
        port.close();
    }

private:
    // Runs the delivery on the owner's thread and waits until it has finished, unless the reader
    // is being stopped meanwhile (the owner's thread may be the one waiting for this thread).
    void deliver(const QString& code)
    {
        auto done = std::make_shared<QSemaphore>(0);
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            m_owner,
            [owner = m_owner, generation, code, done] {
                owner->deliver(generation, code);
                done->release();
            },
            Qt::QueuedConnection);
        while (!done->tryAcquire(1, kPollMs)) {
            if (m_stop.load())
                return;
        }
    }

    TCom* m_owner;
    QString m_portName;
    quint64 m_generation;
    std::atomic<bool> m_stop{false};
    std::promise<bool> m_opened;
};

TCom::TCom(const QString& portName, QObject* parent) : QObject(parent), m_portName(portName) {}

TCom::~TCom()
{
    setActive(false);
}

QString TCom::portErrorText(const QString& portName)
{
    return QStringLiteral("Niewłaściwa nazwa portu ") + portName + QStringLiteral(" lub jest on aktywny ");
}

bool TCom::setActive(bool active)
{
    m_received.clear();
    if (m_thread) {
        m_thread->stop();
        m_thread->wait();
        m_thread.reset();
    }
    ++m_generation;
    m_active = false;
    if (!active)
        return true;
    auto thread = std::make_unique<ReadingThread>(this, m_portName, m_generation);
    std::future<bool> opened = thread->opened();
    thread->start();
    if (!opened.get()) {
        thread->wait();
        return false;
    }
    m_thread = std::move(thread);
    m_active = true;
    return true;
}

void TCom::deliver(quint64 generation, const QString& code)
{
    if (generation != m_generation || !m_active)
        return;
    m_received = code;
    if (m_onCardRead) {
        // A copy: the handler may replace itself (a wait dialog hands the reader back).
        const CardReadHandler handler = m_onCardRead;
        handler(this, code);
    }
}

} // namespace stelmar::devices
