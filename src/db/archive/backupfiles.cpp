#include "db/archive/backupfiles.h"

#include "core/app/filelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <sys/stat.h>

namespace stelmar::db {

QString backupFileName(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1String(kBackupSuffix);
}

QString backupLogPath(const QString& backupPath)
{
    return backupPath + QStringLiteral(".log");
}

QList<BackupFileInfo> listBackups(const QString& directory)
{
    QList<BackupFileInfo> list;
    const QDir dir(directory);
    const QFileInfoList files =
        dir.entryInfoList({QStringLiteral("*") + QLatin1String(kBackupSuffix)}, QDir::Files, QDir::Name);
    for (const QFileInfo& fi : files) {
        BackupFileInfo b;
        b.name = fi.fileName();
        b.size = fi.size();
        b.modified = fi.lastModified();
        QFile log(backupLogPath(fi.absoluteFilePath()));
        // Without a readable log the verdict stays empty and the copy counts as unverified. The
        // comparison below needs the whole line to match, so text added after the verdict would
        // also make it unverified.
        if (log.open(QIODevice::ReadOnly))
            b.verdict = QString::fromUtf8(log.readLine()).trimmed();
        b.verified = b.verdict == QLatin1String(kVerifiedText);
        list.append(b);
    }
    return list;
}

QString withTrailingSlash(const QString& directory)
{
    QString d = directory;
    // "/kopie//" is cut to "/kopie" and gets one slash back; the size test keeps the root "/" from
    // being cut to nothing.
    while (d.size() > 1 && d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/');
}

bool ensureArchiveDirectory(const QString& directory)
{
    QDir dir(directory);
    if (dir.exists())
        return true;
    // cleanPath drops a trailing slash, after which fileName() would be empty and mkdir would have
    // no name to create.
    const QFileInfo fi(QDir::cleanPath(dir.absolutePath()));
    QDir parent = fi.dir();
    // mkdir also fails when the directory already exists, so the second look accepts one that
    // another process created in the meantime.
    return parent.exists() && (parent.mkdir(fi.fileName()) || dir.exists());
}

uint backupFileMode(const QString& databasePath)
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(databasePath).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return uint(st.st_mode) & 0666;
    return 0600;
}

int removeAbandonedCheckFolders(const QString& directory)
{
    int removed = 0;
    const QDir dir(directory);
    const QFileInfoList folders =
        dir.entryInfoList({QStringLiteral(".sprawdzanie-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        // A run that is still checking holds a lock on its folder.
        const std::unique_ptr<HeldFileLock> lock = HeldFileLock::tryLockFolder(folder.absoluteFilePath());
        if (!lock)
            continue;
        if (QDir(folder.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

qint64 freeBytes(const QString& directory)
{
    const QStorageInfo storage(directory);
    return storage.isValid() ? storage.bytesAvailable() : -1;
}

} // namespace stelmar::db
