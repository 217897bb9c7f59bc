#include "support/fiscalprinterfixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace stelmar::test {

FiscalPrinterSimulator::FiscalPrinterSimulator() = default;

FiscalPrinterSimulator::~FiscalPrinterSimulator()
{
    stop();
}

bool FiscalPrinterSimulator::start(const QStringList& answers, bool noise)
{
    stop();
    QFile::remove(m_dir.filePath(QStringLiteral("printer.log")));
    if (!m_pty.start())
        return false;
    QStringList args{m_pty.devicePath(), m_dir.filePath(QStringLiteral("printer.log"))};
    if (noise)
        args << QStringLiteral("--noise");
    args << answers;
    m_simulator.setProcessChannelMode(QProcess::ForwardedChannels);
    m_simulator.start(qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/fiscal_printer_simulator"),
                      args);
    if (!m_simulator.waitForStarted(5000))
        return false;
    QDeadlineTimer deadline(5000);
    while (!logLines().contains(QStringLiteral("READY"))) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    if (noise) // the junk is on its way through socat before the program opens the port
        QThread::msleep(200);
    QFile ini(workstationFile());
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(QStringLiteral("[DRUKARKA_FISKALNA]\nPORT=%1\n").arg(portPath()).toUtf8());
    return true;
}

void FiscalPrinterSimulator::stop()
{
    if (m_simulator.state() != QProcess::NotRunning) {
        m_simulator.kill();
        m_simulator.waitForFinished(5000);
    }
    m_pty.stop();
}

void FiscalPrinterSimulator::unplug()
{
    m_pty.stop();
}

bool FiscalPrinterSimulator::waitForExit(int ms)
{
    return m_simulator.state() == QProcess::NotRunning || m_simulator.waitForFinished(ms);
}

QStringList FiscalPrinterSimulator::logLines() const
{
    QFile f(m_dir.filePath(QStringLiteral("printer.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QList<QByteArray> FiscalPrinterSimulator::frames() const
{
    QList<QByteArray> list;
    for (const QString& line : logLines())
        if (line.startsWith(QLatin1String("FRAME ")))
            list << QByteArray::fromHex(line.mid(6).remove(u' ').toLatin1());
    return list;
}

QList<int> FiscalPrinterSimulator::sequences() const
{
    QList<int> list;
    for (const QByteArray& frame : frames())
        list << int(static_cast<unsigned char>(frame.at(1)));
    return list;
}

QStringList FiscalPrinterSimulator::faults() const
{
    QStringList list;
    for (const QString& line : logLines())
        if (line.startsWith(QLatin1String("ERROR")) || line.startsWith(QLatin1String("STRAY")))
            list << line;
    return list;
}

QString FiscalPrinterSimulator::workstationFile() const
{
    return m_dir.filePath(QStringLiteral("stanowisko.ini"));
}

QByteArray expectedFiscalFrame(quint8 sequence, quint8 mode, const QByteArray& data)
{
    QByteArray body;
    body.append(char(sequence));
    body.append(char(mode));
    body.append(char(data.size() % 256));
    body.append(char(data.size() / 256));
    body.append(data);
    char bcc = 0;
    for (const char c : body)
        bcc = char(bcc ^ c);
    return QByteArray(1, '\x02') + body + QByteArray(1, bcc) + QByteArray(1, '\x03');
}

} // namespace stelmar::test
