/*
 * Makes a backup by running gbak and blocking the calling thread until it ends, then turns its
 * exit into a result with a message. backup() guards the target and builds the arguments, and
 * run() does the process work with an environment made for that one call. Nothing is kept between
 * calls except the program name.
 */
#include "db/archive/gbak.h"

#include "core/app/terminationsignals.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace stelmar::db {

Gbak::Gbak(QString program) : m_program(program.isEmpty() ? QStringLiteral("gbak") : std::move(program)) {}

QStringList Gbak::backupArguments(const ConnectionParams& database, const QString& target) const
{
    // -g: no garbage collection while reading, the copy is the same and comes sooner
    return {QStringLiteral("-b"), QStringLiteral("-g"), database.databaseString(), target};
}

QStringList Gbak::environmentFor(const ConnectionParams& database) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited password is dropped first, so a database given without one is not opened with a
    // password left over from the parent's environment.
    env.remove(QStringLiteral("ISC_PASSWORD"));
    env.insert(QStringLiteral("ISC_USER"),
               database.user.isEmpty() ? QStringLiteral("SYSDBA") : database.user);
    if (!database.password.isEmpty())
        env.insert(QStringLiteral("ISC_PASSWORD"), database.password);
    return env.toStringList();
}

GbakResult Gbak::backup(const ConnectionParams& database, const QString& target, int timeoutMs) const
{
    // Refusing here leaves the existing copy untouched, and gbak is not started at all.
    if (QFileInfo::exists(target)) {
        GbakResult r;
        r.error = QStringLiteral("Plik kopii %1 już istnieje.").arg(target);
        return r;
    }
    return run(backupArguments(database, target), database, timeoutMs);
}

GbakResult Gbak::run(const QStringList& arguments, const ConnectionParams& database, int timeoutMs) const
{
    GbakResult result;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setEnvironment(environmentFor(database));
    // The programs block SIGINT/SIGTERM for their own handling; gbak must get them back.
    process.setChildProcessModifier(terminationsignals::unblockInChild);
    process.start(m_program, arguments, QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        result.error =
            QStringLiteral("Nie można uruchomić programu %1: %2").arg(m_program, process.errorString());
        return result;
    }
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end and its last output be collected. The exit
        // code keeps its initial -1 and ok stays false.
        process.kill();
        process.waitForFinished();
        result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
        result.error = QStringLiteral("Program %1 nie zakończył pracy w wyznaczonym czasie.").arg(m_program);
        return result;
    }
    result.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    // After a crash QProcess gives no meaningful exit code, so -1 stands in for it and the run
    // counts as failed even if the code happened to read 0.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.ok = result.exitCode == 0;
    // The output is inserted last, so a "%1" inside gbak's text is not taken for a placeholder by
    // a later arg().
    if (!result.ok)
        result.error = QStringLiteral("Program %1 zakończył się błędem (kod %2): %3")
                           .arg(m_program)
                           .arg(result.exitCode)
                           .arg(result.output);
    return result;
}

} // namespace stelmar::db
