#include "db/archive/gbakrunner.h"

#include "core/app/terminationsignals.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <sys/stat.h>

namespace stelmar::db {

QString refusedArgumentText()
{
    return QStringLiteral("Nazwa serwera bazy danych nie może zaczynać się od znaku „-”.");
}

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

std::optional<QString> GbakRunner::pathArgument(const QString& path)
{
    if (!path.startsWith(QLatin1Char('-')))
        return path;
    // "-kopia.gbk" is a file here; "-serwer:/baza.fdb" would be a server gbak takes for a switch.
    if (path.contains(QLatin1Char(':')) && !QFileInfo::exists(path))
        return std::nullopt;
    return QDir::current().absoluteFilePath(path);
}

QStringList GbakRunner::backupArguments(const QString& database, const QString& file,
                                        bool skipGarbageCollection)
{
    const std::optional<QString> db = pathArgument(database);
    const std::optional<QString> target = pathArgument(file);
    if (!db || !target)
        return {};
    QStringList args{QStringLiteral("-b")};
    if (skipGarbageCollection)
        args << QStringLiteral("-g");
    args << QStringLiteral("-v") << *db << *target;
    return args;
}

QStringList GbakRunner::restoreArguments(const QString& file, const QString& database)
{
    const std::optional<QString> source = pathArgument(file);
    const std::optional<QString> db = pathArgument(database);
    if (!source || !db)
        return {};
    return {QStringLiteral("-c"), QStringLiteral("-v"), *source, *db};
}

QStringList GbakRunner::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"),
               m_credentials.user.isEmpty() ? QStringLiteral("SYSDBA") : m_credentials.user);
    if (m_credentials.password.isEmpty())
        env.remove(QStringLiteral("ISC_PASSWORD"));
    else
        env.insert(QStringLiteral("ISC_PASSWORD"), m_credentials.password);
    return env.toStringList();
}

void GbakRunner::prepare(QProcess& process) const
{
    process.setEnvironment(environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // The programs block SIGINT and SIGTERM for their own use; gbak must get them back. The files
    // gbak creates never have more permissions than asked for, not even while it writes them.
    const mode_t mask = mode_t(~m_createdMode & 0777);
    process.setChildProcessModifier([mask] {
        terminationsignals::unblockInChild();
        ::umask(mask);
    });
}

void GbakRunner::backup(const QString& database, const QString& file)
{
    start(backupArguments(database, file));
}

void GbakRunner::restore(const QString& file, const QString& database)
{
    start(restoreArguments(file, database));
}

void GbakRunner::start(const QStringList& arguments)
{
    kill();
    m_output.clear();
    m_pending.clear();
    m_reported = false;
    if (arguments.isEmpty()) {
        // Reported after the caller connected to the outcome, as every other failure is.
        QTimer::singleShot(0, this, [this] { report(false, refusedArgumentText()); });
        return;
    }
    m_process = new QProcess(this);
    prepare(*m_process);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &GbakRunner::readOutput);
    connect(m_process, &QProcess::finished, this, &GbakRunner::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, &GbakRunner::processError);
    connect(m_process, &QProcess::started, this, &GbakRunner::started);
    m_process->start(m_gbak, arguments);
}

GbakResult GbakRunner::runToEnd(const QStringList& arguments, int timeoutMs)
{
    GbakResult result;
    if (arguments.isEmpty()) {
        result.error = refusedArgumentText();
        return result;
    }
    QProcess process;
    prepare(process);
    process.start(m_gbak, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.error =
            QStringLiteral("Nie można uruchomić programu %1: %2").arg(m_gbak, process.errorString());
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
        result.error = QStringLiteral("Program %1 nie zakończył pracy w wyznaczonym czasie.").arg(m_gbak);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.ok = result.exitCode == 0;
    if (!result.ok)
        result.error = QStringLiteral("Program %1 zakończył się błędem (kod %2): %3")
                           .arg(m_gbak)
                           .arg(result.exitCode)
                           .arg(result.output);
    return result;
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
    readOutput();
    if (!m_pending.isEmpty()) {
        const QString text = QString::fromLocal8Bit(m_pending).trimmed();
        m_output += text + QLatin1Char('\n');
        m_pending.clear();
        if (!text.isEmpty())
            emit line(text);
    }
    if (status == QProcess::NormalExit && exitCode == 0)
        report(true, {});
    else if (status != QProcess::NormalExit)
        report(false, QStringLiteral("Program gbak został przerwany."));
    else
        report(false, QStringLiteral("Program gbak zakończył się błędem (kod %1).").arg(exitCode));
}

void GbakRunner::processError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    report(false, QStringLiteral("Nie można uruchomić programu %1: %2")
                      .arg(m_gbak, m_process ? m_process->errorString() : QString()));
}

void GbakRunner::report(bool ok, const QString& error)
{
    if (m_reported)
        return;
    m_reported = true;
    emit finished(ok, error);
}

} // namespace stelmar::db
