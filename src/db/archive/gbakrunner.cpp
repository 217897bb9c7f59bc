/*
 * Drives one gbak child process at a time. backup and restore build an argument list, start
 * launches it, and the process signals come back through readOutput, processFinished and
 * processError as the line and finished signals. m_pending holds the bytes after the last newline
 * and m_output the decoded text; both are reset at each start. m_reported keeps finished to one
 * emission per run, whichever end handler comes first. kill drops the process without a finished
 * signal, so a caller that stops a run does its own follow-up.
 */
#include "db/archive/gbakrunner.h"

#include "core/app/terminationsignals.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace stelmar::db {

GbakRunner::GbakRunner(QString gbakPath, GbakCredentials credentials, QObject* parent)
    : QObject(parent), m_gbak(std::move(gbakPath)), m_credentials(std::move(credentials))
{}

GbakRunner::~GbakRunner()
{
    kill();
}

QString GbakRunner::resolve(const QString& configured)
{
    if (configured.isEmpty())
        return {};
    // A slash decides the case: "./gbak" is checked as a file relative to the working directory,
    // "gbak" is looked up on PATH.
    if (configured.contains(QLatin1Char('/'))) {
        const QFileInfo fi(configured);
        return fi.isFile() && fi.isExecutable() ? fi.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(configured);
}

void GbakRunner::backup(const QString& database, const QString& file)
{
    start({QStringLiteral("-b"), QStringLiteral("-v"), database, file});
}

void GbakRunner::restore(const QString& file, const QString& database)
{
    start({QStringLiteral("-c"), QStringLiteral("-v"), file, database});
}

void GbakRunner::start(const QStringList& arguments)
{
    // The previous run is ended first and its signals are cut off, so no late output of it lands
    // in the fields reset below.
    kill();
    m_output.clear();
    m_pending.clear();
    m_reported = false;
    m_process = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), m_credentials.user);
    // An ISC_PASSWORD inherited from the program's own environment would otherwise reach gbak in
    // place of the empty one configured here.
    if (m_credentials.password.isEmpty())
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), m_credentials.password);
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // With the null device as input gbak reads end of file instead of waiting for an answer.
    m_process->setStandardInputFile(QProcess::nullDevice());
    // The programs block SIGINT and SIGTERM for their own use; gbak must get them back.
    m_process->setChildProcessModifier(terminationsignals::unblockInChild);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &GbakRunner::readOutput);
    connect(m_process, &QProcess::finished, this, &GbakRunner::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, &GbakRunner::processError);
    connect(m_process, &QProcess::started, this, &GbakRunner::started);
    m_process->start(m_gbak, arguments);
}

bool GbakRunner::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 GbakRunner::processId() const
{
    return m_process ? m_process->processId() : 0;
}

void GbakRunner::kill()
{
    if (!m_process)
        return;
    // The pointer is cleared and the signals cut before the wait: waitForFinished can emit
    // finished, which would run processFinished for a run already given up.
    QProcess* p = m_process;
    m_process = nullptr;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
    }
    p->deleteLater();
}

QString GbakRunner::outputTail(int lines) const
{
    QStringList all = m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(QLatin1Char('\n'));
}

void GbakRunner::readOutput()
{
    if (!m_process)
        return;
    m_pending += m_process->readAllStandardOutput();
    qsizetype nl;
    // Only whole lines are decoded, since a read can end inside a line or a multi-byte character:
    // "ab\ncd" emits "ab" and keeps "cd" for the next read.
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QString text = QString::fromLocal8Bit(m_pending.left(nl)).trimmed();
        m_pending.remove(0, nl + 1);
        m_output += text + QLatin1Char('\n');
        if (!text.isEmpty())
            emit line(text);
    }
}

void GbakRunner::processFinished(int exitCode, QProcess::ExitStatus status)
{
    // What is still in the pipe and a last line without a newline are handed on before finished is
    // emitted.
    readOutput();
    if (!m_pending.isEmpty()) {
        const QString text = QString::fromLocal8Bit(m_pending).trimmed();
        m_output += text + QLatin1Char('\n');
        m_pending.clear();
        if (!text.isEmpty())
            emit line(text);
    }
    if (m_reported)
        return;
    m_reported = true;
    if (status == QProcess::NormalExit && exitCode == 0)
        emit finished(true, {});
    else if (status != QProcess::NormalExit)
        emit finished(false, QStringLiteral("Program gbak został przerwany."));
    else
        emit finished(false, QStringLiteral("Program gbak zakończył się błędem (kod %1).").arg(exitCode));
}

void GbakRunner::processError(QProcess::ProcessError error)
{
    // A failed start brings no finished signal from QProcess, so it is reported here; a crash also
    // arrives in processFinished and is reported there.
    if (error != QProcess::FailedToStart || m_reported)
        return;
    m_reported = true;
    emit finished(false, QStringLiteral("Nie można uruchomić programu %1: %2")
                             .arg(m_gbak, m_process ? m_process->errorString() : QString()));
}

} // namespace stelmar::db
