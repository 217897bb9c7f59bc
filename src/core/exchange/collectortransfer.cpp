#include "core/exchange/collectortransfer.h"

#include "core/app/commandline.h"
#include "core/app/systemerror.h"
#include "core/app/terminationsignals.h"
#include "core/exchange/collectormodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace stelmar::exchange {

namespace {

// Between fork and exec: the signals the program blocks are given back, and the command leads a
// process group of its own, so that ending the run ends whatever it started too.
void prepareChild()
{
    terminationsignals::unblockInChild();
    ::setpgid(0, 0);
}

QString removeFile(const QString& path)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT)
        return {};
    return QStringLiteral("Nie mogę usunąć pliku %1 z poprzedniego odczytu kolektora: %2.")
        .arg(path, systemErrorText(errno));
}

} // namespace

CollectorTransfer::CollectorTransfer(QObject* parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &CollectorTransfer::poll);
}

CollectorTransfer::~CollectorTransfer()
{
    if (m_outcome == Outcome::Running)
        endCommand();
}

qint64 CollectorTransfer::commandProcessId() const
{
    return m_process && m_process->state() != QProcess::NotRunning ? m_process->processId() : 0;
}

void CollectorTransfer::start(const Options& options)
{
    m_options = options;
    m_pollsLeft = options.polls;
    m_outcome = Outcome::Running;
    m_message.clear();
    auto failNow = [this](const QString& message) {
        QTimer::singleShot(0, this, [this, message] { finish(Outcome::StartFailed, message); });
    };
    const QDir folder(options.folder);
    for (const char* name : {kReadingsFileName, kEndMarkerFileName}) {
        const QString problem = removeFile(folder.filePath(QString::fromLatin1(name)));
        if (!problem.isEmpty())
            return failNow(problem);
    }
    if (!options.commandLine.trimmed().isEmpty()) {
        const ResolvedCommand command = resolveCommand(options.commandLine, options.folder);
        m_shownProgram = command.program;
        switch (command.problem) {
        case ResolvedCommand::Problem::None:
            break;
        case ResolvedCommand::Problem::Empty:
        case ResolvedCommand::Problem::Unclosed:
            return failNow(QStringLiteral("Polecenie kolektora „%1” (konfig.ini, [KOLEKTOR] IMPORT) ma "
                                          "niezamknięty cudzysłów.")
                               .arg(options.commandLine));
        case ResolvedCommand::Problem::NotFound:
        case ResolvedCommand::Problem::NotExecutable:
            return failNow(QStringLiteral("Nie znaleziono programu „%1” (konfig.ini, [KOLEKTOR] IMPORT).")
                               .arg(command.program));
        }
        m_process = new QProcess(this);
        m_process->setProgram(command.program);
        m_process->setArguments(command.arguments);
        m_process->setWorkingDirectory(options.folder);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->setChildProcessModifier(prepareChild);
        connect(m_process, &QProcess::finished, this,
                [this](int code, QProcess::ExitStatus status) { commandFinished(code, int(status)); });
        connect(m_process, &QProcess::errorOccurred, this,
                [this](QProcess::ProcessError error) { commandError(int(error)); });
        m_process->start();
    }
    m_timer->start(options.pollMilliseconds);
}

void CollectorTransfer::cancel()
{
    if (m_outcome == Outcome::Running)
        finish(Outcome::Cancelled, QStringLiteral("Przerwano oczekiwanie na dane z kolektora."));
}

bool CollectorTransfer::markerPresent() const
{
    return QFileInfo::exists(QDir(m_options.folder).filePath(QString::fromLatin1(kEndMarkerFileName)));
}

QString CollectorTransfer::output() const
{
    if (!m_process)
        return {};
    const QString text = QString::fromLocal8Bit(m_process->readAll()).trimmed();
    return text.isEmpty() ? QString() : u'\n' + text.right(500);
}

void CollectorTransfer::poll()
{
    if (m_outcome != Outcome::Running)
        return;
    if (markerPresent())
        return finish(Outcome::Arrived, {});
    if (--m_pollsLeft <= 0)
        return finish(Outcome::TimedOut, QStringLiteral("Kolektor nie przekazał danych w ciągu %1 s.")
                                             .arg(m_options.polls * m_options.pollMilliseconds / 1000));
    emit polled(m_pollsLeft);
}

void CollectorTransfer::commandFinished(int exitCode, int exitStatus)
{
    if (m_outcome != Outcome::Running || markerPresent())
        return; // the next poll sees the marker
    const QString shown = QFileInfo(m_shownProgram).fileName();
    if (exitStatus == QProcess::CrashExit)
        finish(
            Outcome::CommandFailed,
            QStringLiteral("Polecenie kolektora „%1” zostało przerwane, zanim przekazało dane.").arg(shown) +
                output());
    else if (exitCode != 0)
        finish(Outcome::CommandFailed,
               QStringLiteral("Polecenie kolektora „%1” zakończyło się błędem (kod wyjścia %2), zanim "
                              "przekazało dane.")
                       .arg(shown)
                       .arg(exitCode) +
                   output());
}

void CollectorTransfer::commandError(int error)
{
    if (m_outcome != Outcome::Running || error != QProcess::FailedToStart)
        return;
    finish(Outcome::StartFailed, QStringLiteral("Nie można uruchomić polecenia kolektora „%1”: %2")
                                     .arg(m_shownProgram, m_process->errorString()));
}

void CollectorTransfer::endCommand()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_process->processId();
    m_process->disconnect(this);
    if (pid > 0)
        ::kill(-pid_t(pid), SIGTERM);
    if (!m_process->waitForFinished(1000)) {
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        m_process->waitForFinished(1000);
    }
}

void CollectorTransfer::finish(Outcome outcome, const QString& message)
{
    if (m_outcome != Outcome::Running)
        return;
    m_timer->stop();
    m_outcome = outcome;
    m_message = message;
    if (outcome == Outcome::TimedOut || outcome == Outcome::Cancelled) {
        endCommand();
    } else if (m_process && m_process->state() != QProcess::NotRunning) {
        // The readings are complete; a command still tidying up is left to end on its own.
        m_process->disconnect(this);
        m_process->setParent(QCoreApplication::instance());
        connect(m_process, &QProcess::finished, m_process, &QObject::deleteLater);
        m_process = nullptr;
    }
    emit finished(outcome, message);
}

} // namespace stelmar::exchange
