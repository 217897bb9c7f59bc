#include "archivecommands.h"

#include "core/app/konfig.h"
#include "db/archive/archivedb.h"
#include "db/archive/backupfiles.h"
#include "db/archive/backupjob.h"
#include "db/firebird/dberror.h"

#include <QDir>
#include <QFileInfo>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// The program given in the options wins; konfig.ini is read only when there is none. An empty
// result means failure, already reported here, so callers just return 1.
QString resolveGbak(const ArchiveCommandOptions& options, QTextStream& err)
{
    const QString configured =
        options.gbak.isEmpty() ? Konfig::load(KonfigReader::BackupProgram).archiwizer : options.gbak;
    const QString gbak = GbakRunner::resolve(configured);
    if (gbak.isEmpty())
        err << "Brak pliku archiwizera gbak.exe! (" << configured << ")" << Qt::endl;
    return gbak;
}

bool databaseFileMissing(const ConnectionParams& db)
{
    return !QFileInfo::exists(db.path);
}

// Success goes to the output stream alone; a failure goes to the error stream, followed by gbak's
// own output when there is some.
void report(const ArchiveResult& r, QTextStream& out, QTextStream& err)
{
    if (r.ok) {
        out << r.message << Qt::endl;
        return;
    }
    err << r.message << Qt::endl;
    if (!r.gbakOutput.isEmpty())
        err << r.gbakOutput << Qt::endl;
}

} // namespace

int runBackupCommand(const ArchiveCommandOptions& options, const QString& directory, QTextStream& out,
                     QTextStream& err)
{
    const QString gbak = resolveGbak(options, err);
    if (gbak.isEmpty())
        return 1;
    const ConnectionParams& db = options.database;
    if (databaseFileMissing(db)) {
        err << "Brak bazy danych : " << db.path << Qt::endl;
        return 1;
    }
    if (!ensureArchiveDirectory(directory)) {
        err << "Nie można utworzyć katalogu archiwum " << directory << Qt::endl;
        return 1;
    }
    // The name depends on the date alone, so a second backup on the same day meets the first one's
    // file and needs --overwrite.
    const QString name = backupFileName(QDate::currentDate());
    if (QFileInfo::exists(QDir(directory).filePath(name)) && !options.overwrite) {
        err << "Kopia z dzisiejszego dnia została już wykonana: " << QDir(directory).filePath(name)
            << " (--overwrite zastępuje ją)." << Qt::endl;
        return 1;
    }
    try {
        Attachment att = Attachment::connect(db);
        if (countOtherAttachments(att) > 0) {
            err << "Wykryto zalogowanych innych użytkowników. Operacja archiwizacji zostaje przerwana!"
                << Qt::endl;
            return 1;
        }
        if (!enoughFreeSpace(freeBytes(directory), readSpaceThresholdMb(att))) {
            err << "Za mało wolnego miejsca na dysku z katalogiem archiwum aby wykonać archiwizacje. Proszę "
                   "zwolnić miejsce!"
                << Qt::endl;
            return 1;
        }
        // The attachment served the checks only and is closed before the job starts.
        att.disconnect();
    } catch (const DbError& e) {
        err << "Nie mogę połączyć się z serwerem baz danych: " << e.message() << Qt::endl;
        return 1;
    }
    BackupJob job({gbak, {db.user, db.password}, db.databaseString(), directory, name, true});
    const ArchiveResult r = runToEnd(job);
    report(r, out, err);
    if (r.ok)
        out << r.file << " (archiwizacja " << r.gbakMs << " ms, sprawdzenie " << r.verifyMs << " ms)"
            << Qt::endl;
    return r.ok ? 0 : 1;
}

int runRestoreCommand(const ArchiveCommandOptions& options, const QString& backupFile, QTextStream& out,
                      QTextStream& err)
{
    const QString gbak = resolveGbak(options, err);
    if (gbak.isEmpty())
        return 1;
    const ConnectionParams& db = options.database;
    if (!QFileInfo(backupFile).isFile()) {
        err << "Brak pliku kopii " << backupFile << Qt::endl;
        return 1;
    }
    // The job refuses a target that is not a database it can open and shut down, and other users.
    RestoreJob job({gbak, {db.user, db.password}, QFileInfo(backupFile).absoluteFilePath(), db});
    const ArchiveResult r = runToEnd(job);
    report(r, out, err);
    if (r.ok)
        out << r.file << " (odtworzenie " << r.gbakMs << " ms, sprawdzenie " << r.verifyMs << " ms)"
            << Qt::endl;
    return r.ok ? 0 : 1;
}
