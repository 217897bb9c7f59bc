#include "db/schema/schema.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/scriptrunner.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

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

Attachment createDatabase(const ConnectionParams& params, const SchemaOptions& options)
{
    // Every DDL statement commits on its own; with forced writes each commit waits for the disk,
    // which made building the schema take half a minute. The file is new, so nothing is at risk
    // until it is handed out, and forced writes are switched back on before that.
    ConnectionParams bulk = params;
    bulk.forcedWrites = false;
    Attachment att = Attachment::createDatabase(bulk);
    try {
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
            if (options.progress)
                runner.onStatement = [&](const ScriptStatement&) { options.progress(++done, total); };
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
        att.disconnect();
        ConnectionParams safe = params;
        safe.forcedWrites = true;
        att = Attachment::connect(safe);
    } catch (...) {
        try {
            att.dropDatabase();
        } catch (...) {
            // The original failure is the one worth reporting.
        }
        throw;
    }
    return att;
}

int schemaVersion(Transaction& tr)
{
    Statement st(tr, QStringLiteral("select nr_wersji from wersja"));
    st.execute();
    int version = 0;
    while (st.next())
        version = std::max(version, st.value(0).toInt());
    return version;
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
