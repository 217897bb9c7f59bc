/*
 * Reads the code of a touch memory through the OWFS library and polls for it on a separate thread.
 * dallasRead makes one attempt as setUp, devices and close on an adapter. OwfsAdapter takes a
 * process-wide lock in setUp and gives it back in close, so the two must be paired on one thread.
 * TouchMemoryPoller repeats the attempts and keeps the newest result under its own mutex for other
 * threads.
 */
#include "devices/touchmemory.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <cstdlib>
#include <owcapi.h>

namespace stelmar::devices {

namespace {

constexpr int kPollPauseMs = 20;
constexpr int kServerProbeMs = 300;

// The library holds one connection per process.
QMutex g_owfsMutex;
// Both describe the library's one connection and are used between setUp and close, while
// g_owfsMutex is held.
QString g_owfsPort;
bool g_owfsOpen = false;

// "host:port" of an owserver, as opposed to a local adapter ("/dev/ttyUSB0", "u").
bool isServerAddress(const QString& port, QString* host, quint16* tcpPort)
{
    // "host1:4304" matches; "/dev/ttyUSB0" and "u" have no colon and do not.
    static const QRegularExpression re(QStringLiteral("^([A-Za-z0-9_.-]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = re.match(port);
    if (!m.hasMatch())
        return false;
    *host = m.captured(1);
    *tcpPort = quint16(m.captured(2).toUInt());
    return true;
}

// A bare TCP connection that sends nothing; it limits the wait for a silent server to 300 ms
// before OW_init is tried.
bool serverAnswers(const QString& host, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool ok = socket.waitForConnected(kServerProbeMs);
    socket.abort();
    return ok;
}

// OW_get allocates the buffer and leaves freeing it to the caller, so the bytes are copied first.
// An error or an empty answer gives an empty array.
QByteArray owGet(const QByteArray& path)
{
    char* buffer = nullptr;
    size_t length = 0;
    const ssize_t got = OW_get(path.constData(), &buffer, &length);
    QByteArray result;
    if (got > 0 && buffer)
        result = QByteArray(buffer, qsizetype(got));
    std::free(buffer);
    return result;
}

} // namespace

OneWireAdapter::~OneWireAdapter() = default;

bool dallasInit(DallasState& state, const QString& defaultPort)
{
    state.setUp = false;
    state.port = defaultPort.trimmed();
    return !state.port.isEmpty();
}

QString dallasRead(DallasState& state, OneWireAdapter& adapter)
{
    if (state.port.isEmpty())
        return {};
    // The flag is raised here but not lowered: after one success, later attempts ask for devices
    // even when setUp fails. OwfsAdapter then returns an empty list while no connection is open.
    if (adapter.setUp(state.port))
        state.setUp = true;
    QString code;
    if (state.setUp) {
        for (const TouchMemoryRom& rom : adapter.devices()) {
            code = touchMemoryCode(rom);
            if (!code.isEmpty())
                break;
        }
    }
    // Needed after a failed setUp as well, since OwfsAdapter holds its lock by then and the next
    // attempt would block.
    adapter.close();
    return code;
}

bool OwfsAdapter::setUp(const QString& port)
{
    // Held for the whole attempt, released by close(): one attempt at a time uses the library.
    g_owfsMutex.lock();
    if (g_owfsOpen && g_owfsPort == port)
        return true;
    // A different port was asked for, so the old connection must end before the library is
    // initialised again.
    if (g_owfsOpen) {
        OW_finish();
        g_owfsOpen = false;
    }
    QString host;
    quint16 tcpPort = 0;
    if (isServerAddress(port, &host, &tcpPort) && !serverAnswers(host, tcpPort))
        return false;
    if (OW_init(port.toLocal8Bit().constData()) == 0) {
        g_owfsOpen = true;
        g_owfsPort = port;
    }
    return g_owfsOpen;
}

QList<TouchMemoryRom> OwfsAdapter::devices()
{
    QList<TouchMemoryRom> roms;
    if (!g_owfsOpen)
        return roms;
    // Keeps device directories such as "01.0000001A2B3C" and skips the other entries of the
    // listing.
    static const QRegularExpression device(QStringLiteral("^[0-9A-Fa-f]{2}\\.[0-9A-Fa-f]{12}$"));
    const QList<QByteArray> entries = owGet(QByteArrayLiteral("/uncached/")).split(',');
    for (QByteArray entry : entries) {
        entry = entry.trimmed();
        if (entry.endsWith('/'))
            entry.chop(1);
        if (!device.match(QString::fromLatin1(entry)).hasMatch())
            continue;
        TouchMemoryRom rom{};
        if (parseTouchMemoryAddress(owGet("/uncached/" + entry + "/address"), &rom))
            roms.append(rom);
    }
    return roms;
}

void OwfsAdapter::close()
{
    // The connection stays for the next attempt; the attempt's lock is released.
    g_owfsMutex.unlock();
}

TouchMemoryPoller::TouchMemoryPoller(const DallasState& state, std::unique_ptr<OneWireAdapter> adapter,
                                     QObject* parent)
    : QObject(parent), m_state(state), m_adapter(std::move(adapter))
{}

TouchMemoryPoller::~TouchMemoryPoller()
{
    stop();
}

void TouchMemoryPoller::start()
{
    if (m_thread)
        return;
    m_stop.store(false);
    clearLatestCode();
    m_thread = QThread::create([this] { run(); });
    m_thread->start();
}

// Waits for the attempt in progress and its pause to end; the thread object may be deleted only
// after that.
void TouchMemoryPoller::stop()
{
    if (!m_thread)
        return;
    m_stop.store(true);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

bool TouchMemoryPoller::isRunning() const
{
    return m_thread != nullptr;
}

QString TouchMemoryPoller::latestCode() const
{
    QMutexLocker lock(&m_mutex);
    return m_latest;
}

void TouchMemoryPoller::clearLatestCode()
{
    QMutexLocker lock(&m_mutex);
    m_latest.clear();
}

void TouchMemoryPoller::run()
{
    while (!m_stop.load()) {
        const QString code = dallasRead(m_state, *m_adapter);
        {
            QMutexLocker lock(&m_mutex);
            // An attempt that finds nothing stores empty text, so a code disappears once the touch
            // memory is taken away.
            m_latest = code;
        }
        ++m_attempts;
        QThread::msleep(kPollPauseMs);
    }
}

} // namespace stelmar::devices
