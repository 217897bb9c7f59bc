#include "db/schema/schema.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schemaextension.h"
#include "db/schema/scriptrunner.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace stelmar::db {

QStringList schemaScripts()
{
    QStringList names;
    QDirIterator it(QStringLiteral(":/sql/schema"), {QStringLiteral("*.sql")}, QDir::Files);
    while (it.hasNext())
        names << it.next();
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

QString readResource(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("missing resource " + name).toStdString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

namespace {

// Builds the schema in the new, empty database behind `att` (forced writes off). Throws on the first
// failing statement.
void buildSchema(Attachment& att, const SchemaOptions& options)
{
    QList<QString> scripts;
    int total = 0;
    for (const QString& name : schemaScripts()) {
        scripts << readResource(name);
        total += int(ScriptRunner::split(scripts.back()).size());
    }
    Transaction tr(att);
    int done = 0;
    for (const QString& script : scripts) {
        ScriptRunner runner(att, tr);
        runner.stopOnError = true;
        std::optional<DbError> failure;
        runner.onError = [&](const ScriptStatement& st, const DbError& e) {
            failure = e;
            qWarning("schema statement at line %d failed: %s", st.line, qPrintable(e.message()));
        };
        runner.onStatement = [&](const ScriptStatement&) {
            if (options.stop.stop_requested())
                throw DbError(QStringLiteral("Przerwano zakładanie bazy danych."));
            if (options.progress)
                options.progress(++done, total);
        };
        runner.run(script);
        if (failure)
            throw *failure;
    }
    if (options.resetGuard) {
        Statement st(tr, QStringLiteral("update konfig set zeruj_dane_kod = :kod"));
        st.bind(QStringLiteral("kod"), QVariant::fromValue(*options.resetGuard));
        st.execute();
    }
    tr.commit();
    // Our own objects beyond the data model, with their own version.
    applySchemaExtension(att);
}

} // namespace

QString temporaryDatabasePath(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    for (;;) {
        const QString candidate = info.dir().filePath(
            QStringLiteral("%1.tworzenie-%2")
                .arg(info.fileName())
                .arg(QRandomGenerator::system()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

void renameIntoPlace(const QString& temporaryPath, const QString& finalPath)
{
    const QByteArray from = QFile::encodeName(temporaryPath);
    const QByteArray to = QFile::encodeName(finalPath);
    // Never over a file that appeared meanwhile.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        const int code = errno;
        throw DbError(code == EEXIST ? QStringLiteral("Plik %1 już istnieje.").arg(finalPath)
                                     : QStringLiteral("Nie mogę nadać bazie nazwy %1: %2")
                                           .arg(finalPath, QString::fromLocal8Bit(std::strerror(code))));
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(finalPath).absolutePath());
    if (const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd); // the new name survives a power cut
        ::close(fd);
    }
}

void finishDatabaseFile(const ConnectionParams& params)
{
    ConnectionParams safe = params;
    safe.forcedWrites = true;
    Attachment::connect(safe).disconnect();
}

Attachment buildDatabaseFile(const ConnectionParams& params, const SchemaOptions& options)
{
    // Every DDL statement commits on its own; with forced writes each commit waits for the disk,
    // which made building the schema take half a minute. The file is not handed out before it is
    // complete, and forced writes are switched back on before that (finishDatabaseFile).
    ConnectionParams bulk = params;
    bulk.forcedWrites = false;
    Attachment att = Attachment::createDatabase(bulk);
    try {
        buildSchema(att, options);
    } catch (...) {
        try {
            att.dropDatabase();
        } catch (...) {
            // The original failure is the one worth reporting.
        }
        if (params.isEmbedded())
            QFile::remove(params.path);
        throw;
    }
    return att;
}

Attachment createDatabase(const ConnectionParams& params, const SchemaOptions& options)
{
    if (!params.isEmbedded()) {
        // A server's files cannot be renamed from here: a failure drops the half-built file, and a
        // process killed on the way leaves a file without a version row, which every program
        // refuses as damaged.
        Attachment att = buildDatabaseFile(params, options);
        att.disconnect();
        finishDatabaseFile(params);
        return Attachment::connect(params);
    }
    // Embedded: built under a temporary name in the same folder and renamed into place only when
    // complete, with forced writes on. A process killed on the way leaves the temporary file
    // ("NAME.tworzenie-XXXXXX"), never a half-built database under the real name.
    if (QFileInfo::exists(params.path) || QFileInfo(params.path).isSymLink())
        throw DbError(QStringLiteral("Plik %1 już istnieje.").arg(params.path));
    ConnectionParams building = params;
    building.path = temporaryDatabasePath(params.path);
    try {
        buildDatabaseFile(building, options).disconnect();
        finishDatabaseFile(building);
        renameIntoPlace(building.path, params.path);
    } catch (...) {
        QFile::remove(building.path);
        throw;
    }
    return Attachment::connect(params);
}

QString damagedDatabaseText()
{
    return QStringLiteral("Baza danych jest uszkodzona: nie ma w niej numeru wersji (tabela WERSJA). "
                          "Zakładanie bazy mogło zostać przerwane. Nie używaj tej bazy: odtwórz ją z kopii "
                          "zapasowej albo załóż od nowa.");
}

int schemaVersion(Transaction& tr)
{
    std::optional<Statement> st;
    try {
        st.emplace(tr, QStringLiteral("select nr_wersji from wersja"));
    } catch (const DbError& e) {
        if (e.hasGdsCode(isc_dsql_relation_err))
            throw DbError(damagedDatabaseText(), {isc_dsql_relation_err});
        throw;
    }
    st->execute();
    std::optional<int> version;
    while (st->next())
        version = std::max(version.value_or(0), st->isNull(0) ? 0 : st->value(0).toInt());
    // Every database this program made or upgraded has its version row; one without it was left
    // behind by an interrupted creation (or damaged otherwise) and must not be used.
    if (!version)
        throw DbError(damagedDatabaseText());
    return *version;
}

QString newerSchemaMessage(int databaseVersion, int programVersion)
{
    return QStringLiteral("Baza danych jest w wersji %1, a ten program obsługuje bazy najwyżej w wersji %2. "
                          "Baza pochodzi z nowszej wersji programu: użyj tej wersji albo nowszej.")
        .arg(databaseVersion)
        .arg(programVersion);
}

int requireSupportedSchema(Transaction& tr)
{
    const int version = schemaVersion(tr);
    if (version > kSchemaVersion)
        throw DbError(newerSchemaMessage(version));
    return version;
}

ConnectionParams parseConnectionString(const QString& target)
{
    ConnectionParams p;
    // "inet://host[:port]/path" always means a server; the path after the host is absolute.
    static const QLatin1String inet("inet://");
    if (target.startsWith(inet, Qt::CaseInsensitive)) {
        const QString rest = target.mid(inet.size());
        const qsizetype slash = rest.indexOf(QLatin1Char('/'));
        if (slash > 0) {
            QString host = rest.left(slash);
            host.replace(QLatin1Char(':'), QLatin1Char('/')); // Firebird writes the port as host/port
            p.server = host;
            p.path = rest.mid(slash);
            return p;
        }
    }
    // A file that exists here is the file meant, whatever its name looks like.
    if (QFileInfo::exists(target)) {
        p.path = target;
        return p;
    }
    // "host:path" or "host/port:path": a host name (or address) and an optional numeric port before
    // the first ':'; anything else is a file path of the embedded engine.
    static const QRegularExpression hostPart(QStringLiteral("^[A-Za-z0-9_.\\-]+(/[0-9]+)?$"));
    const qsizetype colon = target.indexOf(QLatin1Char(':'));
    if (colon > 0 && hostPart.match(target.left(colon)).hasMatch()) {
        p.server = target.left(colon);
        p.path = target.mid(colon + 1);
    } else {
        p.path = target;
    }
    return p;
}

} // namespace stelmar::db
