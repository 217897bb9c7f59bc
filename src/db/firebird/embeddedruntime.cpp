/*
 * Builds a private Firebird root directory and points the FIREBIRD variable at it.
 * ensureFirebirdEnvironment() does this under a mutex and remembers the outcome, success or
 * failure, for the life of the process; a FIREBIRD that is already set is taken as it is.
 * Otherwise prepare() links the system entries, copies the intl files and writes the
 * configuration, replacing what differs, so that several programs can share one root.
 */
#include "db/firebird/embeddedruntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <cstdio>
#include <mutex>

namespace stelmar::db {

namespace {

// Under Classic the page cache is not shared: 2048 pages of the default 8192 bytes come to 16 MiB
// for each attachment.
const char* const kConfig = "# Written by Stelmar: the embedded engine shared by several processes.\n"
                            "ServerMode = Classic\n"
                            "Providers = Remote, Engine12, Loopback\n"
                            "DefaultDbCachePages = 2048\n";

QString systemRoot()
{
    const QByteArray env = qgetenv("STELMAR_FIREBIRD_LIBDIR");
    return env.isEmpty() ? QStringLiteral(STELMAR_FIREBIRD_LIBDIR) : QString::fromLocal8Bit(env);
}

bool writeIfDifferent(const QString& path, const QByteArray& content, QString* error)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
        return true;
    // QSaveFile writes to a temporary file and renames it on commit(), so another process reads
    // either the old file or the complete new one, and a failed write leaves the old one in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("Nie mogę zapisać pliku %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

bool copyIfDifferent(const QString& from, const QString& to, QString* error)
{
    QFile src(from);
    if (!src.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Brak pliku %1").arg(from);
        return false;
    }
    return writeIfDifferent(to, src.readAll(), error);
}

QString prepare(QString* error)
{
    const QString root = firebirdRuntimeRoot();
    const QDir sys(systemRoot());
    if (!sys.exists(QStringLiteral("plugins"))) {
        if (error)
            *error = QStringLiteral("Nie znaleziono bibliotek Firebird w %1").arg(sys.path());
        return {};
    }
    if (!QDir().mkpath(root + QStringLiteral("/intl"))) {
        if (error)
            *error = QStringLiteral("Nie mogę utworzyć katalogu %1").arg(root);
        return {};
    }
    // Everything but the configuration and the character-set library is shared with the system by
    // links; the intl library must be a real copy or WIN1250 is reported as not installed.
    for (const QFileInfo& entry : sys.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        const QString name = entry.fileName();
        if (name == QLatin1String("firebird.conf") || name == QLatin1String("intl"))
            continue;
        const QString link = root + QLatin1Char('/') + name;
        const QFileInfo current(link);
        if (current.isSymLink() && current.symLinkTarget() == entry.absoluteFilePath())
            continue;
        // A unique temporary name and a rename keep two processes starting at once from racing.
        const QString tmp = link + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
        // The rename replaces an outdated link in one step, so the name does not vanish for a
        // process already using this root.
        if (!QFile::link(entry.absoluteFilePath(), tmp) || ::rename(QFile::encodeName(tmp), QFile::encodeName(link)) != 0) {
            QFile::remove(tmp);
            // Failing here is tolerated when the entry is there anyway, for example because
            // another process has just made it. exists() follows links, so a dangling link counts
            // as missing.
            if (!QFileInfo(link).exists()) {
                if (error)
                    *error = QStringLiteral("Nie mogę przygotować %1").arg(link);
                return {};
            }
        }
    }
    for (const char* name : {"libfbintl.so", "fbintl.conf"}) {
        const QString file = QString::fromLatin1(name);
        if (!copyIfDifferent(sys.filePath(QStringLiteral("intl/") + file), root + QStringLiteral("/intl/") + file,
                             error))
            return {};
    }
    if (!writeIfDifferent(root + QStringLiteral("/firebird.conf"), kConfig, error))
        return {};
    return root;
}

} // namespace

QString firebirdRuntimeRoot()
{
    const QByteArray env = qgetenv("STELMAR_FIREBIRD_ROOT");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString cache = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/stelmar/firebird3");
}

QString ensureFirebirdEnvironment(QString* error)
{
    static std::mutex mutex;
    static QString prepared;
    static QString failure;
    std::lock_guard lock(mutex);
    if (!prepared.isEmpty())
        return prepared;
    const QByteArray existing = qgetenv("FIREBIRD");
    if (!existing.isEmpty()) {
        prepared = QString::fromLocal8Bit(existing);
        return prepared;
    }
    // A failed preparation is not tried again in this process: later callers get the first error
    // text.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return {};
    }
    prepared = prepare(&failure);
    if (prepared.isEmpty()) {
        if (error)
            *error = failure;
        return {};
    }
    // Set after preparation has succeeded, so child processes do not inherit a path to a
    // half-built root.
    qputenv("FIREBIRD", QFile::encodeName(prepared));
    return prepared;
}

} // namespace stelmar::db
