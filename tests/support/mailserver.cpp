/*
 * Runs a Python mail server script as a child process and reads the mails it leaves as numbered
 * JSON files in a temporary folder.
 */
#include "support/mailserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>

namespace stelmar::test {

quint16 freeLocalPort()
{
    // Port 0 lets the system choose; the probe closes on return, which frees the port for the
    // server.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("no free port on 127.0.0.1");
    return probe.serverPort();
}

MailServer::MailServer()
{
    m_port = freeLocalPort();
    const QString script = QDir(qEnvironmentVariable("STELMAR_SOURCE_DIR"))
                               .filePath(QStringLiteral("tests/db/mail/smtpsink.py"));
    // Debian's interpreter: the package installs the module for it, not for another python3 on PATH.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python, {script, QString::number(m_port), m_dir.path()});
    // Output is collected because READY may arrive in pieces. The 30 seconds apply to each wait,
    // not to the whole start.
    QByteArray output;
    while (m_process.waitForReadyRead(30000)) {
        output += m_process.readAllStandardOutput();
        if (output.contains("READY"))
            return;
    }
    qFatal("the test mail server did not start (is python3-aiosmtpd installed?)");
}

MailServer::~MailServer()
{
    // Closes the script's input, then allows ten seconds before killing it.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

QJsonObject MailServer::mail(int n) const
{
    QFile file(QDir(m_dir.path()).filePath(QStringLiteral("%1.json").arg(n)));
    // A mail that has not arrived gives an empty object.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace stelmar::test
